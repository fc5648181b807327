#pragma once

// A World whose host has a renderer on the recording device: what a client
// program has and the server never does.

#include "RecordingDevice.h"
#include "RenderingWorldHost.h"
#include "StartedRenderer.h"
#include "WorldTestUtil.h"
#include "render/Renderer.h"
#include "render/materials/Material.h"
#include "render/materials/MaterialSystem.h"
#include "render/materials/Texture.h"
#include "world/Camera.h"

#include <memory>
#include <string>

class RenderedWorldTest : public ::testing::Test {
protected:
    void SetUp() override {
        started.Start();
        if (HasFatalFailure()) {
            return;
        }
        renderer = started.renderer.get();
        device = started.device;
        renderer->SetCamera(&camera);
        materials = renderer->GetMaterialSystem();
        // What the renderer itself holds (its line buffer, special textures).
        baseBuffers = device->LiveBufferCount();
        baseTextures = device->LiveTextureCount();
        device->Log().Clear();
        host.world = &world;
        host.renderer = renderer;
        gWorldHost = &host;
    }
    void TearDown() override {
        world.Release();
        gWorldHost = nullptr;
    }

    // A material of that name with the number of passes, registered.
    Material* AddMaterial(const char* name, int passes = 1, uint32_t flags = 0) {
        Material* m = new Material();
        m->passCount = passes;
        m->flags = flags;
        materials->RegisterMaterial(String(name), m);
        return m;
    }

    // A mesh of n vertices on a fan, one group over all its triangles,
    // normals for every vertex.
    static WorldMesh* MakeMesh(const char* name, int vertexCount = 4, uint32_t extraFlags = 0) {
        WorldMesh* mesh = new WorldMesh();
        mesh->name = String(name);
        mesh->flags |= extraFlags;
        mesh->vertices.Resize(vertexCount);
        mesh->normals.Resize(vertexCount);
        for (int i = 0; i < vertexCount; i++) {
            SetVertex(*mesh, i, static_cast<float>(i), 0.0f, static_cast<float>(i % 2));
            mesh->normals[i] = MeshNormal{0.0f, 1.0f, 0.0f};
        }
        for (int i = 1; i + 1 < vertexCount; i++) {
            for (int v : {0, i, i + 1}) {
                mesh->indices.Push(static_cast<uint16_t>(v));
            }
        }
        MaterialGroup group;
        group.primitiveCount = static_cast<uint32_t>(mesh->indices.Count() / 3);
        mesh->groups.Push(group);
        mesh->GetGroupIndexRange();
        return mesh;
    }

    // Such a mesh, placed in the World as a level mesh.
    WorldMesh* AddMesh(const char* name, int vertexCount = 4, uint32_t extraFlags = 0) {
        WorldMesh* mesh = MakeMesh(name, vertexCount, extraFlags);
        world.AddEntity(mesh);
        world.SetSlot(mesh, world.meshes.Push(mesh));
        return mesh;
    }

    void CreateRenderData(WorldMesh* mesh) { mesh->CreateRenderData(device, materials, ""); }

    StartedRenderer started;
    Camera camera;
    Renderer* renderer = nullptr;
    RecordingDevice* device = nullptr;
    MaterialSystem* materials = nullptr;
    int baseBuffers = 0;
    int baseTextures = 0;
    World world;
    RenderingWorldHost host;
};
