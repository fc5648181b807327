/*
 * Exercises a PhysicsWorld that PhysicsEngine::CreateWorld builds without a World. Step does
 * nothing until Start has been called. WarmUp advances the level's kit world by a number of steps
 * worked out from seconds. GetHavokBodyInfo resolves bodies through whichever PhysicsObjectHooks
 * instance SetInstance installed, so a test must clear that instance before its hooks object goes
 * out of scope. A level mesh group given a delete time is removed after enough stepping, and its
 * mesh is then hidden.
 */
#include "physics/world/HavokWorld.h"
#include "physics/kit/KitWorld.h"
#include "physics/world/PhysicsEngine.h"
#include "physics/world/PhysicsObjectHooks.h"
#include "physics/world/PhysicsWorld.h"
#include "physics/world/TraceResult.h"

#include "physics/PhysicsTestUtil.h"

#include <memory>

namespace {

class PhysicsWorldTest : public ::testing::Test {
protected:
    PhysicsEngine engine;
    // The fixture has no TearDown, so every test in this file deletes pw itself at its end.
    PhysicsWorld* pw = engine.CreateWorld(nullptr, 5.0f, 0.3f);
};

// Hands out one body as the owner's physics object.
class OwnerHooks : public PhysicsObjectHooks {
public:
    KitBody* GetBody(PhysicsObject*) override { return body; }
    bool GetRagdollJoint(Entity*, KitBody* b, int& joint) override
    {
        // Only the limb body gets joint 3, which the ragdoll lookup below expects. Every other
        // body gets -1, yet the call still reports success.
        joint = b == ragdollBody ? 3 : -1;
        return true;
    }
    KitBody* body = nullptr;
    KitBody* ragdollBody = nullptr;
};

} // namespace

TEST_F(PhysicsWorldTest, PausedUntilStartAndWarmUpCounts)
{
    // Before Start the world is paused, so Step returns false and the step count stays at 0.
    EXPECT_FALSE(pw->Step(1.0f / 45.0f));
    EXPECT_EQ(pw->GetStepCount(), 0);
    pw->Start(true);
    EXPECT_FALSE(pw->Paused);
    EXPECT_FALSE(pw->DeactivateOnStart);
    pw->Start(false);
    EXPECT_TRUE(pw->Step(1.0f / 45.0f));
    EXPECT_EQ(pw->GetStepCount(), 1);

    struct Case {
        float seconds;
        int steps;
    };
    // The expected counts mean that one second warms up in 60 kit steps. A hundredth of a second
    // still costs one step, and zero seconds costs none.
    for (const Case& c : {Case{1.0f, 60}, Case{0.01f, 1}, Case{0.0f, 0}}) {
        // Each case is measured as a difference on the kit world's own counter, so steps taken
        // earlier in the test do not matter.
        int before = pw->GetLevel()->GetKitWorld()->GetStepCount();
        pw->WarmUp(c.seconds);
        EXPECT_EQ(pw->GetLevel()->GetKitWorld()->GetStepCount() - before, c.steps) << c.seconds;
    }
    delete pw;
}

TEST_F(PhysicsWorldTest, BodyInfoForObjectsRagdollsAndBarriers)
{
    OwnerHooks hooks;
    PhysicsObjectHooks::SetInstance(&hooks);
    Entity player;
    Entity model(ENTITY_MODEL);
    int marker = 0;
    // This points at a local int. OwnerHooks::GetBody ignores the pointer it is given and returns
    // hooks.body.
    player.physicsObject = reinterpret_cast<PhysicsObject*>(&marker);
    std::unique_ptr<KitBody> own(MakeBox(Vector3(0.0f, 0.0f, 0.0f)));
    std::unique_ptr<KitBody> limb(MakeBox(Vector3(0.0f, 0.0f, 0.0f)));
    std::unique_ptr<KitBody> loose(MakeBox(Vector3(0.0f, 0.0f, 0.0f)));
    hooks.body = own.get();
    hooks.ragdollBody = limb.get();
    own->SetProperty(KIT_PROPERTY_OWNER, reinterpret_cast<uintptr_t>(&player));
    limb->SetProperty(KIT_PROPERTY_OWNER, reinterpret_cast<uintptr_t>(&model));
    Entity* e = nullptr;
    int joint = -7;
    // The owner's own physics body gives 1 and the owner entity. A ragdoll limb gives 2 plus the
    // joint from GetRagdollJoint. A body with no owner, or null, gives 0.
    EXPECT_EQ(engine.GetHavokBodyInfo(own.get(), e, joint), 1);
    EXPECT_EQ(e, &player);
    EXPECT_EQ(engine.GetHavokBodyInfo(limb.get(), e, joint), 2);
    EXPECT_EQ(e, &model);
    EXPECT_EQ(joint, 3);
    EXPECT_EQ(engine.GetHavokBodyInfo(loose.get(), e, joint), 0);
    EXPECT_EQ(engine.GetHavokBodyInfo(nullptr, e, joint), 0);
    EXPECT_EQ(engine.GetHavokBodyBarrierInfo(own.get()), 0);
    // This is cleared before hooks is destroyed at the end of scope.
    PhysicsObjectHooks::SetInstance(nullptr);
    delete pw;
}

TEST_F(PhysicsWorldTest, MeshGroupTimersCountOncePerSecond)
{
    pw->Start(true);
    HavokWorld* h = pw->GetLevel();
    WorldMesh* mesh = MakeFloorMesh("wall_statdest1Shape");
    mesh->meshGroup = 1;
    ActiveMeshGroup* g = new ActiveMeshGroup();
    g->Mesh = mesh;
    g->StaticBody = h->CreateMeshBody(mesh, 0.5f, 0.5f, -1);
    h->meshGroups.Push(g);
    // Spread 0 leaves the delete time at exactly the 1.0 asked for.
    h->SetTimeToDeleteMeshGroup(1, 1.0f, 0.0f);
    EXPECT_FLOAT_EQ(g->DeleteTime, 1.0f);
    // One frame's time comes off about once a second: some 45 checks, not 1 s.
    int frames = 0;
    // The cap of 45 * 60 frames ends the loop if the group is never removed. The bounds below, 45
    // * 44 = 1980 and 45 * 49 = 2205 frames, bracket roughly 45 seconds at 45 steps a second.
    while (h->meshGroups.Count() > 0 && frames < 45 * 60) {
        pw->Step(1.0f / 45.0f);
        ++frames;
    }
    EXPECT_GT(frames, 45 * 44);
    EXPECT_LT(frames, 45 * 49);
    // Removing the group also hides its mesh.
    EXPECT_TRUE(mesh->flags & ENTITY_FLAG_NODRAW);

    // POLineTrace casts against the entity's own level body only.
    TraceResult r{};
    r.distance = -1.0f;
    // A hit at y 0, halfway down the 6-unit line, gives distance 3. So the distance is in world
    // units, not a fraction of the line.
    EXPECT_TRUE(h->POLineTrace(mesh, Vector3(0.0f, 3.0f, 0.0f), Vector3(0.0f, -3.0f, 0.0f), &r));
    EXPECT_NEAR(r.distance, 3.0f, 1e-4f);
    EXPECT_EQ(r.owner, mesh);
    Entity other;
    TraceResult untouched{};
    untouched.distance = -1.0f;
    // An entity with no level body misses, and the result is left untouched at -1.
    EXPECT_FALSE(h->POLineTrace(&other, Vector3(0.0f, 3.0f, 0.0f), Vector3(0.0f, -3.0f, 0.0f), &untouched));
    EXPECT_EQ(untouched.distance, -1.0f);
    delete pw;
    delete mesh;
}
