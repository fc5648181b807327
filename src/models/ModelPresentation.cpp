/*
 * Changes how a Model looks and draws. Visibility is kept per Model in subMeshStates, while
 * lighting and material parameters are written into the sub-meshes of the shared AnimatedMesh, so
 * they affect every Model using that mesh. Material and texture swaps need a renderer. The shadow
 * map takes a manager slot plus a hidden "shadow" decal child. Render checks the pass flags, then
 * either skins the vertices from the animated joints or sets the bind pose, and draws with an
 * identity world transform.
 */
#include "models/AnimatedMesh.h"
#include "models/MeshManager.h"
#include "models/Model.h"
#include "models/ModelLink.h"
#include "models/ModelRenderContext.h"
#include "render/Renderer.h"
#include "render/device/RenderDevice.h"
#include "render/materials/MaterialSystem.h"
#include "world/World.h"
#include "world/WorldHost.h"

namespace {

bool HasRenderer()
{
    return gWorldHost && gWorldHost->HasRenderer();
}

// The values ResetMaterialSpecular writes back into every sub-mesh's colour and first three
// params.
const float kDefaultMaterialColour[3] = {0.5f, 0.5f, 0.5f};
const float kDefaultMaterialParams[3] = {20.0f, 1.1f, 0.3f};

void SetColour(float* out, const Vector3& c)
{
    out[0] = c.x;
    out[1] = c.y;
    out[2] = c.z;
}

} // namespace

void Model::SetMeshVisibility(const String& subName, uint8_t visible)
{
    if (!mesh)
        return;
    // Two reserved names. "-all-" sets every state, and "-invert-" flips each state and ignores
    // visible. Any other name sets only the first sub-mesh whose name matches.
    if (subName == String("-all-")) {
        for (int s = 0; s < subMeshStates.Count(); s++)
            subMeshStates[s].visible = visible;
    } else if (subName == String("-invert-")) {
        for (int s = 0; s < subMeshStates.Count(); s++)
            subMeshStates[s].visible = subMeshStates[s].visible ? 0 : 1;
    } else {
        // Bounded by both counts, so an index is never used past either the mesh's sub-mesh list
        // or the state array.
        for (int s = 0; s < mesh->SubMeshCount() && s < subMeshStates.Count(); s++) {
            if (mesh->GetSubMesh(s).name == subName) {
                subMeshStates[s].visible = visible;
                return;
            }
        }
    }
}

void Model::SetMeshLighting(const String& subName, uint8_t lit, const Vector3& colour)
{
    if (!mesh)
        return;
    // The colour is stored even when no sub-mesh matches. "*" selects every sub-mesh, and the lit
    // flag is set on the shared mesh.
    lightColour = colour;
    const bool all = subName == String("*");
    for (int s = 0; s < mesh->SubMeshCount(); s++)
        if (all || mesh->GetSubMesh(s).name == subName)
            mesh->GetSubMesh(s).lit = lit;
}

void Model::SetMaterialSpecular(const String& subName, const Vector3& colour, float power)
{
    SkinnedSubMesh* sub = mesh ? mesh->FindSubMesh(subName) : nullptr;
    if (!sub)
        return;
    SetColour(sub->materialColour, colour);
    // Only param 0 (power) is set here; params 1 and 2 are SetMaterialRefractFresnel's.
    sub->materialParams[0] = power;
}

void Model::SetMaterialRefractFresnel(const String& subName, float a, float b, const Vector3& c1, const Vector3& c2)
{
    SkinnedSubMesh* sub = mesh ? mesh->FindSubMesh(subName) : nullptr;
    if (!sub)
        return;
    sub->materialParams[1] = a;
    sub->materialParams[2] = b;
    // c1 goes to materialColour3 and c2 to materialColour2.
    SetColour(sub->materialColour3, c1);
    SetColour(sub->materialColour2, c2);
}

void Model::ResetMaterialSpecular()
{
    if (!mesh)
        return;
    for (int s = 0; s < mesh->SubMeshCount(); s++) {
        SkinnedSubMesh& sub = mesh->GetSubMesh(s);
        for (int i = 0; i < 3; i++) {
            sub.materialColour[i] = kDefaultMaterialColour[i];
            sub.materialParams[i] = kDefaultMaterialParams[i];
            sub.materialColour2[i] = 1.0f;
            sub.materialColour3[i] = 1.0f;
        }
    }
}

void Model::SetMaterial(const String& newName)
{
    // Materials are the renderer's; without one nothing is looked up or kept.
    MaterialSystem* materials = ModelRenderContext::Current().materials;
    // Repeating the current name returns before any lookup. The lookup uses the lowercased name,
    // while materialName keeps the name as given, and every sub-mesh state gets the same material.
    if (!mesh || !HasRenderer() || !materials || newName == materialName)
        return;
    Material* material = materials->FindMaterial(ToLower(newName));
    materialName = newName;
    for (int s = 0; s < subMeshStates.Count(); s++)
        subMeshStates[s].material = material;
}

namespace {

// Swaps a held texture for the file, giving the old one back.
void ReplaceTexture(MaterialSystem& materials, AnimatedMesh& mesh, Texture*& held, const String& file,
                    uint32_t flagA)
{
    // The old texture is given back before the new one is loaded; held then keeps whatever
    // LoadTexture returns.
    materials.ReleaseTexture(held, false);
    held = mesh.LoadTexture(file, flagA, 0);
}

} // namespace

void Model::SetTexture(const String& textureName, const String& file)
{
    // Textures are loaded only by a renderer.
    MaterialSystem* materials = ModelRenderContext::Current().materials;
    if (!mesh || !HasRenderer() || !materials)
        return;
    for (int s = 0; s < mesh->SubMeshCount() && s < subMeshStates.Count(); s++) {
        SkinnedSubMesh& sub = mesh->GetSubMesh(s);
        SubMeshState& state = subMeshStates[s];
        // Names compare without case. One name can match the normal map, a group's base texture,
        // or a group's additive texture through the group name plus "_add". Every match in every
        // sub-mesh is replaced; for example, "skin_add" replaces the add slot of each group named
        // "skin".
        if (sub.normalMapName.EqualsNoCase(textureName))
            ReplaceTexture(*materials, *mesh, state.texture, file, 1);
        for (int g = 0; g < sub.groups.Count() && g < state.textureSlots.Count(); g++) {
            const String& groupName = sub.groups[g].textureName;
            if (groupName.EqualsNoCase(textureName))
                ReplaceTexture(*materials, *mesh, state.textureSlots[g].base, file, 2);
            if ((groupName + "_add").EqualsNoCase(textureName))
                ReplaceTexture(*materials, *mesh, state.textureSlots[g].add, file, 2);
        }
    }
}

void Model::CreateShadowMap(uint8_t enable)
{
    shadowEnabled = enable;
    // A "shadow" definition with a life of its own ends the decal by itself;
    // its destruction took it out of our children, so forget it then.
    if (shadowEntity && children.Find(shadowEntity) < 0)
        shadowEntity = nullptr;
    const ModelRenderContext context = ModelRenderContext::Current();
    if (!context.renderer)
        return;
    MeshManager* manager = FindMeshManager(world);
    // Any held slot goes back to the manager first, so a repeated enable swaps slots rather than
    // keeping two.
    if (shadowTarget && manager)
        manager->FreeShadowSlot(shadowTarget);
    shadowTarget = nullptr;
    sharedShadowTarget = nullptr;
    if (!mesh || mesh->SubMeshCount() == 0)
        return;
    // Needs both enable and the device's shadow-map bit. Otherwise an existing decal is deleted
    // after a delay and forgotten.
    if (enable && context.device && (context.device->capabilityFlags & RenderDevice::kShadowMaps)) {
        // The "shadow" decal follows the Model without drawing in the normal
        // passes; the World's save leaves it out.
        if (!shadowEntity && world) {
            shadowEntity = world->CreateEntity(ENTITY_DECAL, "shadow", "", 1.0f, false);
            if (shadowEntity) {
                world->AddEntity(shadowEntity);
                shadowEntity->EnableDraw(false);
                // Registered as a child, which is what the children check above relies on to
                // notice that the decal has gone.
                Entity::RegisterChild(this, shadowEntity, false, -1);
            }
        }
        if (manager) {
            shadowTarget = manager->AllocShadowSlot();
            sharedShadowTarget = manager->extraShadowTarget;
        }
    } else if (shadowEntity) {
        if (shadowEntity->world)
            shadowEntity->world->DeleteEntityDelayed(shadowEntity);
        shadowEntity = nullptr;
    }
}

void Model::SetWaterImpact(int index, const Vector3& where, float p1, float p2, float p3, float p4)
{
    // Only the four slots 0 to 3 exist; any other index and a Model without a mesh are ignored.
    if (!mesh || index < 0 || index > 3)
        return;
    // Setting restarts the slot's elapsed time, whereas UpdateWaterImpact moves the slot and
    // changes its parameters without resetting it.
    waterImpacts[index].elapsed = 0.0f;
    UpdateWaterImpact(index, where, p1, p2, p3, p4);
}

void Model::UpdateWaterImpact(int index, const Vector3& where, float p1, float p2, float p3, float p4)
{
    if (!mesh || index < 0 || index > 3)
        return;
    WaterImpact& impact = waterImpacts[index];
    impact.position = where;
    impact.params[0] = p1;
    impact.params[1] = p2;
    impact.params[2] = p3;
    impact.params[3] = p4;
}

void Model::ReleaseRenderData(void* device, void* materials)
{
    (void)device;
    // The shadow slot is freed only if the World still has a manager, but the pointer is cleared
    // either way.
    if (shadowTarget) {
        if (MeshManager* manager = FindMeshManager(world))
            manager->FreeShadowSlot(shadowTarget);
        shadowTarget = nullptr;
    }
    auto* system = static_cast<MaterialSystem*>(materials);
    if (!system)
        return;
    for (int s = 0; s < subMeshStates.Count(); s++)
        for (int g = 0; g < subMeshStates[s].textureSlots.Count(); g++) {
            system->ReleaseTexture(subMeshStates[s].textureSlots[g].base, false);
            subMeshStates[s].textureSlots[g].base = nullptr;
        }
}

void Model::DrawSkeleton(void* device)
{
    // The joints are brought up to date before any line drawing starts.
    UpdateSkeleton(jointMatrices, matrix);
    // The line batch starts; the bone lines and markers themselves are empty
    // in this build.
    Renderer* renderer = ModelRenderContext::Current().renderer;
    if (renderer && device)
        renderer->GetLineBuf().Begin(static_cast<RenderDevice*>(device));
}

void Model::Render(void* device, int passFlags)
{
    // Reset before any early return, so it counts time since the last Render call, not since the
    // last visible draw.
    timeSinceDrawn = 0.0f;
    if (!device || !mesh)
        return;
    const uint32_t flags = static_cast<uint32_t>(passFlags);
    // A pass is skipped unless bit 0x1000 is set. Bits 0x40000000 and 0x80000000 confine drawing
    // to, or keep it away from, render pass 4. Bit 0x10000000 needs a shadow slot. Without
    // 0x10000000, a demonic Model draws only when one of the 0x0C000000 bits is set.
    if (!(flags & 0x1000u) || ((flags & 0x40000000u) && renderPass != 4) ||
        ((flags & 0x80000000u) && renderPass == 4) || ((flags & 0x10000000u) && !shadowTarget) ||
        (!(flags & 0x10000000u) && demonic && !(flags & 0x0C000000u)))
        return;
    // These two bits return without touching the pose: a plain mesh draw, or the skeleton.
    if (flags & 0x40000u) {
        mesh->Draw(this, flags);
        return;
    }
    if (flags & 0x200u) {
        DrawSkeleton(device);
        return;
    }
    // While the mixer plays, each skin matrix is the inverse bind matrix times the joint matrix of
    // that bone; for example, 30 bones give 30 products. The array is resized only when the bone
    // count changed. With nothing playing, the bind pose is used instead.
    if (mixer.IsPlaying()) {
        UpdateSkeleton(jointMatrices, matrix);
        // Several passes in one World frame pose the ragdoll only once.
        PoseRagdollOnce(world);
        const int bones = mesh->skeleton.inverseBind.Count();
        if (skinMatrices.Count() != bones)
            skinMatrices.Resize(bones);
        for (int b = 0; b < bones && b < jointMatrices.Count(); b++)
            skinMatrices[b] = mesh->skeleton.inverseBind[b] * jointMatrices[b];
        mesh->SkinVertices(skinMatrices);
    } else {
        mesh->SetBindPose(this);
    }
    const Matrix4 identity = Matrix4::Identity();
    // The world transform is identity; the Model's matrix enters only as the root handed to
    // UpdateSkeleton.
    static_cast<RenderDevice*>(device)->SetWorldTransform(&identity);
    mesh->Draw(this, flags);
}
