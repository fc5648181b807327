/*
 * Loads the sky as layers picked out of a mesh list by name and keeps each layer's mesh registered
 * in the World's slots. It also drives per-frame texture animation values and a timed texture
 * flash. Load releases render data and old layers first; render data for the new meshes is created
 * only by Init or SetupLayer.
 */
#include "world/Sky.h"

#include "render/materials/Texture.h"
#include "world/World.h"
#include "world/WorldMesh.h"
#include "world/WorldRender.h"

#include <cstdio>
#include <cstring>

SkyLayer::~SkyLayer() {
    // The layer owns its mesh and deletes it along with itself.
    delete mesh;
}

void SkyLayer::Update() {
    if (!mesh) {
        return;
    }
    for (int i = 0; i < mesh->groups.Count(); i++) {
        TextureRef* t = mesh->groups[i].layers;
        // Offsets, scales and the animation value go to texture layers 0 and 1 of every group,
        // each frame from Tick.
        t[0].offsetU = firstPairA[0];
        t[0].offsetV = firstPairA[1];
        t[0].scaleU = firstPairB[0];
        t[0].scaleV = firstPairB[1];
        t[0].animValue = firstValue;
        t[1].offsetU = secondPairA[0];
        t[1].offsetV = secondPairA[1];
        t[1].scaleU = secondPairB[0];
        t[1].scaleV = secondPairB[1];
        t[1].animValue = secondValue;
    }
}

Sky::~Sky() {
    DestroyLayers();
}

void Sky::DestroyLayers() {
    for (int i = 0; i < layers.Count(); i++) {
        // The mesh leaves the World's slots before the layer deletes it.
        if (world && layers[i]->mesh) {
            world->entitySlots.Remove(layers[i]->mesh);
        }
        delete layers[i];
    }
    layers.Reset(0);
}

int Sky::Load(const char* path) {
    flashEnd = -1.0f;
    // Render data is released before the layers go, while their meshes still exist.
    ReleaseRenderData(HostRenderDevice(), HostMaterialSystem());
    DestroyLayers();
    Array<WorldMesh*>* meshes = World::LoadMeshList(path);
    Array<bool> used;
    for (int i = 0; i < meshes->Count(); i++) {
        used.Push(false);
    }
    for (int k = 0; k < kMaxLayerNumber; k++) {
        char key[16];
        // %.2d pads to two digits: k = 3 gives layer03. Layer numbers 0-99 are tried in order, so
        // a layer's index follows its number's rank, not the mesh order.
        std::snprintf(key, sizeof(key), "layer%.2d", k);
        for (int i = 0; i < meshes->Count(); i++) {
            WorldMesh* mesh = (*meshes)[i];
            // A record may leave the name without text.
            if (mesh->name.Size() == 0 || !std::strstr(mesh->name.c_str(), key)) {
                continue;
            }
            // A mesh naming two layer numbers serves only the first: a layer
            // owns its mesh, and there are never more layers than meshes.
            if (!used[i]) {
                used[i] = true;
                mesh->flags |= MESH_FLAG_SKY;
                SkyLayer* layer = new SkyLayer();
                layer->mesh = mesh;
                int index = layers.Push(layer);
                if (world) {
                    world->SetSlot(mesh, index);
                }
            }
            // The first mesh whose name holds the key ends the search even when it is already
            // used, so that layer number gets no layer.
            break;
        }
    }
    for (int i = 0; i < meshes->Count(); i++) {
        if (!used[i]) {
            // Meshes no layer took are deleted with the list; the taken ones now belong to their
            // layers.
            delete (*meshes)[i];
        }
    }
    delete meshes;
    return layers.Count();
}

SkyLayer* Sky::GetLayer(int index) {
    if (index < 0 || index >= layers.Count()) {
        return nullptr;
    }
    return layers[index];
}

void Sky::SetupLayer(SkyLayer* layer, void* device, void* materials) {
    if (!layer || !layer->mesh) {
        return;
    }
    WorldMesh* mesh = layer->mesh;
    mesh->ReleaseRenderData(device, materials);
    mesh->textureName = layer->meshTextureName;
    mesh->objectName = layer->meshNameText;
    for (int i = 0; i < mesh->groups.Count(); i++) {
        mesh->groups[i].textureName = layer->groupTextureName;
        // Every group gets the layer's texture names, and the mesh is rebuilt from them under the
        // Skies/ prefix.
        mesh->groups[i].layers[1].name = layer->secondTextureName;
    }
    mesh->CreateRenderData(device, materials, "Skies/");
}

void Sky::Init(void* device, void* materials) {
    for (int i = 0; i < layers.Count(); i++) {
        if (layers[i]->mesh) {
            layers[i]->mesh->CreateRenderData(device, materials, "Skies/");
        }
    }
}

void Sky::ReleaseRenderData(void* device, void* materials) {
    for (int i = 0; i < layers.Count(); i++) {
        if (layers[i]->mesh) {
            layers[i]->mesh->ReleaseRenderData(device, materials);
        }
    }
}

Texture* Sky::FirstTexture() {
    if (layers.Count() == 0 || !layers[0]->mesh || layers[0]->mesh->groups.Count() == 0) {
        return nullptr;
    }
    return layers[0]->mesh->groups[0].textures[0];
}

namespace {

void ShowFrame(Texture* texture, int frame) {
    texture->handle = texture->frames[frame];
}

} // namespace

void Sky::Tick(float seconds) {
    clock += seconds;
    for (int i = 0; i < layers.Count(); i++) {
        layers[i]->Update();
    }
    // -1 means no flash. With clock 10 and duration 0.5, flashEnd is 10.5, and the first Tick past
    // it shows frame 0 again.
    if (flashEnd != -1.0f && clock > flashEnd) {
        Texture* texture = FirstTexture();
        if (texture && texture->frameCount > 0) {
            ShowFrame(texture, 0);
        }
        flashEnd = -1.0f;
    }
}

void Sky::FlashTexture(float duration, int frame) {
    Texture* texture = FirstTexture();
    if (!texture) {
        return;
    }
    // A frame outside the texture's frames (negative ones included) cancels
    // any flash and leaves the texture alone.
    if (frame >= 0 && frame < texture->frameCount && frame < Texture::kMaxFrames) {
        flashEnd = clock + duration;
        ShowFrame(texture, frame);
    } else {
        flashEnd = -1.0f;
    }
}

void Sky::Clear() {
    flashEnd = -1.0f;
    DestroyLayers();
}
