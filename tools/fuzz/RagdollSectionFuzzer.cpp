// Feeds arbitrary bytes to a live ragdoll as its save-stream section (from
// the token on, as the model's loader calls it): the full section or the
// collision-group section, on a hand-built ragdoll of five bodies with
// constraints and actions in a real level world. The world then steps with
// whatever was applied, and the ragdoll's own save must load back into a
// fresh ragdoll of the same build.
//
// Input: byte 0 bit 0 picks the collision-group section over the full one;
// bit 1 switches the ragdoll on before the load. The rest is the section.
// Seeds: sections written by the ragdoll's own writers.

#include "FuzzFiles.h"

#include "fs/MemFile.h"
#include "physics/world/PhysicsEngine.h"
#include "physics/world/PhysicsObjectHooks.h"
#include "physics/links/PhysicsObjectLink.h"
#include "physics/world/PhysicsWorld.h"

#include "RagdollTestUtil.h"

#include <cstdlib>

namespace {

struct Scene {
    PhysicsEngine engine;
    World world;
    PhysicsWorld* physics;

    Scene()
    {
        PhysicsObjectHooks::SetInstance(PhysicsObjectLink::Get());
        physics = engine.CreateWorld(&world, 5.0f, 0.3f);
        physics->GetLevel()->SetOwnerWorld(&world);
        physics->Start(true);
    }
    Model* NewRagdoll() { return BuildTestRagdoll(*physics->GetLevel(), world, Vector3(0.0f, 5.0f, 0.0f)); }
};

Scene& GetScene()
{
    static Scene* scene = new Scene();
    return *scene;
}

FuzzBytes Save(HavokRagdoll* r, bool groups)
{
    FuzzBytes buffer(8192);
    MemFile out;
    out.Attach(buffer.data(), 0, false, static_cast<int>(buffer.size()));
    if (groups)
        r->SaveRagdollCollisionGroups(out);
    else
        r->SaveRagdoll(out);
    buffer.resize(static_cast<size_t>(out.GetSize()));
    return buffer;
}

bool Load(HavokRagdoll* r, bool groups, FuzzBytes bytes)
{
    MemFile in;
    in.Attach(bytes.data(), static_cast<int>(bytes.size()), false);
    return groups ? r->LoadRagdollCollisionGroups(in) : r->LoadRagdoll(in);
}

std::vector<std::pair<std::string, FuzzBytes>> Seeds()
{
    Scene& scene = GetScene();
    Model* model = scene.NewRagdoll();
    HavokRagdoll* r = RagdollOf(model);
    EnableTestRagdoll(r);
    r->EnableCollisionsToRagdoll(TestRagdollJoint(1), 0.25f, 2.0f, 30.0f);
    r->SetPinnedJoint(TestRagdollJoint(0), true);
    r->ApplyVelocitiesToJoint(TestRagdollJoint(2), Vector3(1.0f, 2.0f, 3.0f), Vector3(0.0f, 0.5f, 0.0f));
    r->SetRagdollGravity(Vector3(0.0f, 0.0f, 0.0f));
    FuzzBytes full = Save(r, false);
    full.insert(full.begin(), 2);
    FuzzBytes groups = Save(r, true);
    groups.insert(groups.begin(), 1);
    DeleteTestRagdoll(scene.world, model);
    return {{"writer_full", full}, {"writer_groups", groups}};
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    FuzzWriteSeeds(*argc, *argv, Seeds());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 4096)
        return 0;
    FuzzQuietStderr quiet;
    Scene& scene = GetScene();
    const bool groups = data[0] & 1;
    Model* model = scene.NewRagdoll();
    HavokRagdoll* r = RagdollOf(model);
    if (data[0] & 2)
        EnableTestRagdoll(r);
    Load(r, groups, FuzzBytes(data + 1, data + size));
    scene.physics->Step(1.0f / 45.0f + 1e-6f);
    scene.physics->UpdateObjects(0);

    // Whatever the ragdoll holds now saves as a section that loads back.
    Model* again = scene.NewRagdoll();
    if (!Load(RagdollOf(again), groups, Save(r, groups)))
        std::abort();
    DeleteTestRagdoll(scene.world, again);
    DeleteTestRagdoll(scene.world, model);
    return 0;
}
