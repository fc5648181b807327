/*
 * Drives a skinned Model: it binds a mesh from the MeshManager, plays animations through the
 * mixer, computes joint matrices at most once per world frame, and keeps an optional ragdoll from
 * gRagdollHooks in step with the pose. SetMesh sizes the per-bone arrays and builds the ragdoll.
 * Tick advances the mixer, and joint queries recompute the skeleton on demand. Bounds come from
 * the mesh, or, when a ragdoll exists, from per-joint boxes carried by the current joint matrices.
 */
#include "models/Model.h"

#include "core/LogFile.h"
#include "models/AnimatedMesh.h"
#include "models/Animation.h"
#include "models/MeshManager.h"
#include "models/ModelLink.h"
#include "models/ModelRenderContext.h"
#include "models/RagdollHooks.h"
#include "render/materials/MaterialSystem.h"
#include "world/FogVolume.h"
#include "world/World.h"
#include "world/WorldHost.h"

#include <cstring>

RagdollHooks* gRagdollHooks = nullptr;

namespace {

bool InDedicatedServerState()
{
    // With no host at all, the Model behaves as it does on a dedicated server.
    return !gWorldHost || gWorldHost->IsDedicatedServer();
}

const WaterImpact kDefaultImpacts[4] = {
    {Vector3(-10.0f, 60.0f, 10.0f), {0.0f, 1.0f, 20.0f, 6.0f}, 0.0f},
    {Vector3(-10.0f, 60.0f, -10.0f), {0.0f, 1.0f, 20.0f, 6.0f}, 0.0f},
    {Vector3(10.0f, 60.0f, -10.0f), {0.0f, 1.0f, 20.0f, 6.0f}, 0.0f},
    {Vector3(10.0f, 60.0f, 10.0f), {0.0f, 1.0f, 20.0f, 6.0f}, 0.0f},
};

} // namespace

Model::Model() : Entity(ENTITY_MODEL)
{
    lightingMode = 1;
    for (int i = 0; i < 4; i++)
        waterImpacts[i] = kDefaultImpacts[i];
}

Model::~Model()
{
    // The ragdoll is released through the hooks before the Model goes away.
    RemoveRagdoll();
}

void Model::RemoveRagdoll()
{
    if (ragdollHolder && gRagdollHooks)
        gRagdollHooks->Delete(ragdollHolder);
    ragdollHolder = nullptr;
}

bool Model::SetMesh(const char* meshName, float meshScale, MeshManager* manager)
{
    // A failed load returns before anything changes, so the current mesh and arrays stay as they
    // were.
    AnimatedMesh* found = manager ? manager->GetMesh(meshName, meshScale) : nullptr;
    if (!found)
        return false;
    mesh = found;

    const int bones = mesh->BoneCount();
    // Every per-bone array is sized to the new mesh and reset: joint and skin matrices to
    // identity, and ragdoll joints to the bind-local matrix with no body.
    ragdollJoints.Resize(bones);
    skinMatrices.Resize(bones);
    jointMatrices.Resize(bones);
    for (int b = 0; b < bones; b++) {
        ragdollJoints[b].matrix = mesh->GetBone(b).local;
        ragdollJoints[b].hasBody = 0;
        skinMatrices[b] = Matrix4::Identity();
        jointMatrices[b] = Matrix4::Identity();
    }
    subMeshStates.Resize(mesh->SubMeshCount());
    for (int s = 0; s < mesh->SubMeshCount(); s++)
        subMeshStates[s].textureSlots.Resize(mesh->GetSubMesh(s).groups.Count());

    localBox = mesh->bounds;
    UpdateTransform(true);

    // The old ragdoll must be removed first, because RecreateRagdollIfNone does nothing while one
    // is held.
    RemoveRagdoll();
    RecreateRagdollIfNone();
    rootJoint = GetJointIndex("root");
    renderPass = mesh->renderPass;

    for (int s = 0; s < mesh->SubMeshCount(); s++) {
        SkinnedSubMesh& sub = mesh->GetSubMesh(s);
        const char* text = sub.name.c_str();
        if (!text || !strstr(text, "warp"))
            continue;
        customMaterial = 1;
        sub.warp = 1;
        // The fifth character of the name selects the slot, so "warp2" gives 2. A name of exactly
        // four characters maps to slot 0, and other characters that fall outside 0 to 3 are
        // skipped, though the submesh is still flagged as warp.
        const int slot = sub.name.Length() > 4 ? text[4] - '0' : 0;
        if (slot < 0 || slot > 3)
            continue;
        mesh->warpSlots[slot] = s;
        // The warp materials are the renderer's, which the server never has.
        if (MaterialSystem* materials = ModelRenderContext::Current().materials) {
            const String warpName = Format("palskinned_warp%d", slot);
            mesh->warpMaterials[slot] = materials->FindMaterial(warpName);
            mesh->warpFakeMaterials[slot] = materials->FindMaterial(warpName + "_fake");
        }
    }
    return true;
}

void Model::UpdateTransform(bool updateWorld)
{
    Entity::UpdateTransform(updateWorld);
    if (rootJoint == -1)
        pivot = worldBox.GetCenter();
}

// Recomputes out at most once per world frame, tracked in skeletonFrame. A second call in the same
// frame returns false and leaves out untouched, which is why callers pass the stored
// jointMatrices. Without a host world, it recomputes on every call.
bool Model::UpdateSkeleton(Array<Matrix4>& out, Matrix4 root)
{
    // Moving attached children asks for joints again from inside the update.
    if (!mesh || inSkeletonUpdate)
        return false;
    if (World* w = GetHostWorld()) {
        const int32_t frame = static_cast<int32_t>(w->frameCounter);
        if (frame == skeletonFrame)
            return false;
        skeletonFrame = frame;
    }
    inSkeletonUpdate = true;
    mixer.ComputePose(out, mesh, this, root);
    if (rootJoint != -1 && rootJoint < out.Count())
        pivot = out[rootJoint].GetTranslation();
    else
        pivot = worldBox.GetCenter();
    // Bounds are refreshed from the new joints before UpdateTransform, so the world box follows
    // the pose.
    UpdateBoundsFromJoints();
    UpdateTransform(true);
    inSkeletonUpdate = false;
    return true;
}

Matrix4 Model::GetJointMatrix(int joint)
{
    // The Model's own matrix serves as the root of the pose.
    UpdateSkeleton(jointMatrices, matrix);
    if (joint < 0 || joint >= jointMatrices.Count())
        return Matrix4::Identity();
    return jointMatrices[joint];
}

int Model::GetJointIndex(const char* jointName) const
{
    if (!mesh)
        return -1;
    return mesh->skeleton.FindBone(String(jointName ? jointName : ""));
}

String Model::GetJointName(int joint) const
{
    if (!mesh || joint < 0 || joint >= mesh->BoneCount())
        return String("<none>");
    return mesh->GetBone(joint).name;
}

// Bones are matched by name, so the two skeletons may differ; bones the other mesh lacks are
// skipped. The copied pose is then pushed into the other Model's ragdoll.
void Model::CopyPoseTo(Model* other)
{
    if (!other || !mesh || !other->mesh)
        return;
    UpdateSkeleton(jointMatrices, matrix);
    other->UpdateSkeleton(other->jointMatrices, other->matrix);
    for (int b = 0; b < mesh->BoneCount() && b < jointMatrices.Count(); b++) {
        const int target = other->mesh->skeleton.FindBone(mesh->GetBone(b).name);
        if (target >= 0 && target < other->jointMatrices.Count())
            other->jointMatrices[target] = jointMatrices[b];
    }
    if (other->ragdollHolder && gRagdollHooks)
        gRagdollHooks->SetPoseFromJoints(other->ragdollHolder, other->jointMatrices);
}

void Model::Tick(float dt)
{
    Entity::Tick(dt);
    for (WaterImpact& impact : waterImpacts)
        impact.elapsed += dt;
    timeSinceDrawn += dt;

    // A timeToDie of -1 means none. Inside fadeOutTime, alpha falls linearly: a timeToDie of 0.5
    // with a fadeOutTime of 2 gives 0.25, and the Model switches to renderPass 4 and the blend
    // material.
    if (timeToDie != -1.0f && timeToDie < fadeOutTime) {
        blendAlpha = timeToDie / fadeOutTime;
        renderPass = 4;
        SetMaterial(String("blendpalskinned"));
    }

    // The skeleton is recomputed here only in the dedicated-server state; otherwise this tick
    // leaves jointMatrices as last computed.
    if (mixer.IsPlaying()) {
        mixer.Update(dt);
        if (InDedicatedServerState())
            UpdateSkeleton(jointMatrices, matrix);
        PoseRagdollOnce(GetHostWorld());
    }
    // The shadow matrix is drawing data: only a Model holding a shadow
    // target (never on the server) needs it.
    if (shadowTarget && !(flags & ENTITY_FLAG_NODRAW))
        UpdateShadowMatrix();
}

// Pushes the joints into the ragdoll at most once per world frame, tracked in ragdollPoseFrame.
void Model::PoseRagdollOnce(World* w)
{
    if (!ragdollHolder || !gRagdollHooks || !w || static_cast<int32_t>(w->frameCounter) == ragdollPoseFrame)
        return;
    gRagdollHooks->SetPoseFromJoints(ragdollHolder, jointMatrices);
    ragdollPoseFrame = static_cast<int32_t>(w->frameCounter);
}

void Model::AddToFogVolumes()
{
    World* w = world ? world : GetHostWorld();
    if (!w)
        return;
    // Adds the Model to every fog volume whose box touches or overlaps its world box.
    for (int i = 0; i < w->fogVolumes.Count(); i++) {
        FogVolume* volume = w->fogVolumes[i];
        if (volume && volume->worldBox.IntersectsOrTouches(worldBox))
            volume->entities.Push(this);
    }
}

int Model::LoadAnim(const char* animName, uint8_t loopFlag, int slot)
{
    // The network's notification of a synchronised Model's animation sends
    // nothing, so it is not made.
    if (!mesh)
        return -1;
    return mesh->LoadAnim(String(animName ? animName : ""), loopFlag, slot);
}

int Model::SetAnim(int index, uint8_t loopFlag, float timeScale, float blendTime, uint8_t wait)
{
    if (mesh && index >= 0 && index < mesh->AnimCount()) {
        // Animation index 0 starts with no blend; any other index blends over blendTime.
        mixer.Play(mesh->GetAnim(index), loopFlag, wait, timeScale, index == 0 ? 0.0f : blendTime);
        return index;
    }
    // An out-of-range index still reaches the mixer, as a null animation, and the call returns -1.
    mixer.Play(nullptr, loopFlag, wait, timeScale, blendTime);
    return -1;
}

Animation* Model::AnimAt(int index) const
{
    return mesh ? mesh->GetAnim(index) : nullptr;
}

float Model::GetAnimTime(int index)
{
    Animation* a = AnimAt(index);
    return a ? mixer.GetTime(a) : 0.0f;
}

void Model::SetAnimTime(int index, float time)
{
    if (Animation* a = AnimAt(index))
        mixer.SetTime(a, time);
}

float Model::GetAnimTimeScale(int index)
{
    Animation* a = AnimAt(index);
    return a ? mixer.GetTimeScale(a) : 1.0f;
}

void Model::SetAnimTimeScale(int index, float timeScale)
{
    if (Animation* a = AnimAt(index))
        mixer.SetTimeScale(a, timeScale);
}

float Model::GetAnimLength(int index)
{
    Animation* a = AnimAt(index);
    return a ? a->length : 0.0f;
}

bool Model::SetAnimMovementCurve(int index, const String& trackName, uint32_t flags)
{
    Animation* a = AnimAt(index);
    if (!a)
        return false;
    a->SetMovementCurve(trackName, flags);
    return true;
}

Vector3 Model::GetAnimMovement(int index, float dt)
{
    Animation* a = AnimAt(index);
    return a ? mixer.GetMovement(a, dt) : Vector3(0.0f, 0.0f, 0.0f);
}

const JointRotationOverride* Model::FindJointOverride(int bone) const
{
    for (int i = 0; i < jointOverrides.Count(); i++)
        if (jointOverrides[i].bone == bone)
            return &jointOverrides[i];
    return nullptr;
}

// Keeps at most one override per bone. All-zero angles remove the entry by swap-removal, which
// changes the order. Otherwise the angles become rotations about X, Z and Y, multiplied in that
// order, and replace or add the entry that EvaluateBone applies on top of the animated rotation.
void Model::ApplyJointRotation(int bone, float a, float b, float c)
{
    const JointRotationOverride* existing = FindJointOverride(bone);
    // The index is recovered from the pointer's offset into jointOverrides.
    const int found = existing ? static_cast<int>(existing - &jointOverrides[0]) : -1;
    if (a == 0.0f && b == 0.0f && c == 0.0f) {
        if (found >= 0)
            jointOverrides.RemoveAtSwap(found);
        return;
    }
    Quaternion qa, qb, qc;
    qa.FromAxisAngle(a, Vector3(1.0f, 0.0f, 0.0f));
    qb.FromAxisAngle(b, Vector3(0.0f, 0.0f, 1.0f));
    qc.FromAxisAngle(c, Vector3(0.0f, 1.0f, 0.0f));
    const Quaternion r = qa * qb * qc;
    if (found >= 0)
        jointOverrides[found].rotation = r;
    else
        jointOverrides.Push(JointRotationOverride{bone, r});
}

// Does nothing when the state is unchanged. Turning off plays animation 1 and restores the mesh
// bounds. Turning on computes the current pose, hands it to the ragdoll, then plays animation 0,
// which starts with no blend.
void Model::EnableRagdoll(uint8_t on, int argument)
{
    if (on == ragdollActive)
        return;
    ragdollActive = on;
    if (!on) {
        SetAnim(1, 0, 1.0f, 0.5f, 0);
        if (ragdollHolder && mesh) {
            if (gRagdollHooks)
                gRagdollHooks->DisableRagdoll(ragdollHolder);
            localBox = mesh->bounds;
            UpdateTransform(true);
        }
        return;
    }
    UpdateSkeleton(jointMatrices, matrix);
    if (ragdollHolder && gRagdollHooks) {
        for (int i = 0; i < jointMatrices.Count(); i++) {
            const float first = jointMatrices[i].Data()[0];
            // Only the first matrix whose first element is NaN or beyond one million is logged;
            // the pose is passed on either way.
            if (!(first >= -1000000.0f && first <= 1000000.0f)) {
                gLog.Printf("Bad matrix during ragdoll activate, model name: %s, filename: %s\n",
                            name.Text(), fileName.Text());
                break;
            }
        }
        gRagdollHooks->SetPoseFromJoints(ragdollHolder, jointMatrices);
        gRagdollHooks->EnableRagdoll(ragdollHolder, jointMatrices, argument);
    }
    SetAnim(0, 0, 1.0f, 0.5f, 0);
    UpdateBoundsFromJoints();
    UpdateTransform(true);
}

void Model::RecreateRagdollIfNone()
{
    if (ragdollHolder || !mesh || !gRagdollHooks)
        return;
    // The ragdoll description is read from a .hke file named after the mesh, in the models folder.
    const String path = String("../Data/Models/") + mesh->meshName + ".hke";
    ragdollHolder = gRagdollHooks->Create(this, ragdollJoints, path.c_str(), mesh->scale, -1);
    if (ragdollHolder)
        BuildJointBounds();
}

// For each vertex influence, walks up from the bone to the nearest ancestor that has a ragdoll
// body and grows that body's box by the vertex in bind space, using the inverse of the bone's
// absolute bind matrix. Bodies no vertex reaches get a box holding just the origin, so none stays
// empty.
void Model::BuildJointBounds()
{
    if (!mesh)
        return;
    const int bones = mesh->BoneCount() < ragdollJoints.Count() ? mesh->BoneCount() : ragdollJoints.Count();
    Array<Matrix4> inverse;
    inverse.Resize(bones);
    for (int b = 0; b < bones; b++)
        inverse[b] = mesh->GetBone(b).absolute.Inverse();
    for (int s = 0; s < mesh->SubMeshCount(); s++) {
        const SkinnedSubMesh& sub = mesh->GetSubMesh(s);
        const int vertices = sub.vertices.Count() < sub.influences.Count() ? sub.vertices.Count()
                                                                          : sub.influences.Count();
        for (int v = 0; v < vertices; v++) {
            const MeshVertex& vertex = sub.vertices[v];
            const Array<BoneInfluence>& list = sub.influences[v];
            for (int k = 0; k < list.Count(); k++) {
                int b = list[k].bone;
                // Parents precede their children, so the walk always ends.
                while (b >= 0 && b < bones && !ragdollJoints[b].hasBody)
                    b = mesh->GetBone(b).parent < b ? mesh->GetBone(b).parent : -1;
                if (b >= 0 && b < bones)
                    ragdollJoints[b].box.AddPoint(inverse[b].TransformPoint(Vector3(vertex.x, vertex.y, vertex.z)));
            }
        }
    }
    for (int b = 0; b < ragdollJoints.Count(); b++)
        if (ragdollJoints[b].hasBody && ragdollJoints[b].box.IsEmpty())
            ragdollJoints[b].box.AddPoint(Vector3(0.0f, 0.0f, 0.0f));
}

// Rebuilds localBox from each body's box, placed by its current joint matrix and brought back into
// the Model's space by the inverse of matrix. Without a ragdoll, the bounds are left as they are.
void Model::UpdateBoundsFromJoints()
{
    if (!ragdollHolder)
        return;
    localBox.Reset();
    const Matrix4 toLocal = matrix.Inverse();
    for (int b = 0; b < ragdollJoints.Count() && b < jointMatrices.Count(); b++)
        if (ragdollJoints[b].hasBody)
            localBox.Merge(AABB(ragdollJoints[b].box, jointMatrices[b] * toLocal));
}
