// Blasts after the object pass: mesh groups with their chain, ragdolls, and
// script handlers that start blasts, destroy what was hit or end the level.
#include "physics/ExplosionTestUtil.h"

#include "physics/RagdollTestUtil.h"
#include "physics/world/ActiveMeshGroup.h"

#include <algorithm>
#include <set>

namespace {

class ExplosionSceneTest;
// The running fixture; Boom, Destroy and EndLevel are plain Lua C functions and reach the world
// and level through this pointer.
ExplosionSceneTest* gScene = nullptr;

class ExplosionSceneTest : public ExplosionTest {
protected:
    void SetUp() override
    {
        ExplosionTest::SetUp();
        gScene = this;
        // Registered after the base SetUp has set up gScript, and again in every test, so each
        // test's script can call them.
        lua_register(gScript.GetState(), "Boom", Boom);
        lua_register(gScript.GetState(), "Destroy", Destroy);
        lua_register(gScript.GetState(), "EndLevel", EndLevel);
    }
    void TearDown() override
    {
        gScene = nullptr;
        ExplosionTest::TearDown();
    }

    // A "statdest" group of the number over the box, with parameters that
    // make its activation send "EXPLODEMESH".
    ActiveMeshGroup* Group(uint8_t number, const Vector3& lo, const Vector3& hi)
    {
        WorldMesh* mesh = new WorldMesh();
        mesh->name = String("wall_statdest");
        mesh->meshGroup = number;
        mesh->worldBox = AABB(lo, hi);
        world.AddEntity(mesh);
        ActiveMeshGroup* g = new ActiveMeshGroup();
        g->Mesh = mesh;
        g->Center = (lo + hi) * 0.5f;
        g->Radius = (hi - lo).Length() / 4.0f;
        Level().meshGroups.Push(g);
        ActiveMeshGroupParams params;
        params.Notify = 1;
        Level().ActiveMeshGroupSetActivationParams(number, params);
        // Returned so a test can set flags on the group after it is added.
        return g;
    }

    std::set<int> ExplodedNumbers()
    {
        std::set<int> out;
        for (const std::string& m : Messages()) {
            int n = 0;
            // Only messages that match "EXPLODEMESH,<number>" count; every other message is
            // ignored.
            if (std::sscanf(m.c_str(), "EXPLODEMESH,%d", &n) == 1)
                out.insert(n);
        }
        return out;
    }

    // Script entries for the handlers: another blast at the origin, the
    // destruction of an entity (with its object), the end of the level.
    static int Boom(lua_State*)
    {
        // A second Explosion2 at the origin, owner 7 and user 8, started from inside a handler.
        gScene->Level().Explosion2(Vector3(0.0f, 0.0f, 0.0f), 10.0f, 10.0f, 7, 8, 1.0f);
        return 0;
    }
    static int Destroy(lua_State* L)
    {
        Script script(L, 0);
        // GetInt reads the entity index from the first argument; when no entity comes back,
        // nothing is done.
        if (Entity* e = gScene->world.GetEntityByIndex(script.GetInt(1, 0))) {
            // The object is deleted and the pointer nulled before the entity is destroyed, so the
            // entity never holds a dangling object.
            delete e->physicsObject;
            e->physicsObject = nullptr;
            gScene->world.DestroyEntity(e);
        }
        return 0;
    }
    static int EndLevel(lua_State*)
    {
        World& w = gScene->world;
        for (int i = 1; i < w.entities.Count(); ++i)
            if (Entity* e = w.entities[i])
                delete e->physicsObject, e->physicsObject = nullptr;
        // The world's pointer to the physics world is cleared before the fixture's physics is
        // deleted; the test later checks that physics is null.
        w.physicsWorld = nullptr;
        delete gScene->physics;
        gScene->physics = nullptr;
        return 0;
    }
};

} // namespace

TEST_F(ExplosionSceneTest, GroupsInReachSetOffTouchingGroupsAlongTheChain)
{
    Level().recursiveActivationDistance = 5.0f;
    Group(1, Vector3(1.0f, -1.0f, -1.0f), Vector3(3.0f, 1.0f, 1.0f));   // in reach
    Group(2, Vector3(3.0f, -1.0f, -1.0f), Vector3(5.0f, 1.0f, 1.0f));   // touches 1
    // Group centres: 1 at 2, 2 at 4, 3 at 6, 4 at -2, 5 at -4, 6 at (0, 2.5, 0); each has radius
    // about 0.87.
    Group(3, Vector3(5.0f, -1.0f, -1.0f), Vector3(7.0f, 1.0f, 1.0f));   // touches 2, 6 off
    ActiveMeshGroup* quiet = Group(4, Vector3(-3.0f, -1.0f, -1.0f), Vector3(-1.0f, 1.0f, 1.0f)); // in reach
    quiet->Flags |= MESH_GROUP_NO_RECURRENT_ACTIVATION;
    Group(5, Vector3(-5.0f, -1.0f, -1.0f), Vector3(-3.0f, 1.0f, 1.0f)); // touches 4 only
    ActiveMeshGroup* off = Group(6, Vector3(-1.0f, 1.5f, -1.0f), Vector3(1.0f, 3.5f, 1.0f)); // in reach
    off->Flags |= MESH_GROUP_DISABLED;

    // Radius 2 reaches groups 1, 4 and 6. The chain adds 2, but not 3, whose centre lies beyond
    // the chain distance of 5. Group 4 does not pass the blast on to 5, and disabled group 6 is
    // not set off.
    Level().Explosion2(Vector3(0.0f, 0.0f, 0.0f), 0.0f, 2.0f, -1, 0, 0.0f);
    EXPECT_EQ(ExplodedNumbers(), (std::set<int>{1, 2, 4}));
    std::set<int> left;
    for (int i = 0; i < Level().meshGroups.Count(); ++i)
        left.insert(Level().meshGroups[i]->Mesh->meshGroup);
    // Groups that were set off leave the level's list, so only the three groups that were not
    // remain.
    EXPECT_EQ(left, (std::set<int>{3, 5, 6}));

    // Radius 0 still sets off a group whose own radius reaches the point.
    ClearMessages();
    // Group 3's centre at 6 is 0.5 from the point, within its own radius of about 0.87.
    Level().MultiplayerExplosion(Vector3(5.5f, 0.0f, 0.0f), 0.0f, 0.0f, -1, 0, 0.0f, 1.0f);
    EXPECT_EQ(ExplodedNumbers(), (std::set<int>{3}));
}

TEST_F(ExplosionSceneTest, RagdollsGetTheBlastThroughATemporaryBody)
{
    Model* doll = BuildTestRagdoll(Level(), world, Vector3(0.0f, 0.0f, 0.0f));
    EnableTestRagdoll(RagdollOf(doll));
    // The body count before the blast; an equal count after it shows the temporary body was
    // removed again.
    const size_t bodies = Level().GetKitWorld()->GetBodies().size();
    Level().Explosion2(Vector3(-1.0f, 0.0f, 0.0f), 100.0f, 3.0f, 2, 9, 10.0f);
    EXPECT_EQ(Level().GetKitWorld()->GetBodies().size(), bodies);
    const std::vector<ExplosionMessage> got = Explosions();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].entity, doll->index);
    EXPECT_EQ(got[0].owner, 2);
    EXPECT_EQ(got[0].user, 9);
    // The ragdoll's first body is pushed along +x, away from the blast at x = -1.
    EXPECT_GT(RagdollOf(doll)->bodies[0].body->GetLinearVelocity().x, 0.0f);
    DeleteTestRagdoll(world, doll);
}

TEST_F(ExplosionSceneTest, HandlerMayStartAnotherBlastOrDestroyALaterHit)
{
    PhysicsObject* a = Ball(Vector3(1.0f, 0.0f, 0.0f));
    PhysicsObject* b = Ball(Vector3(-1.0f, 0.0f, 0.0f));
    PhysicsObject* c = Ball(Vector3(0.0f, 0.0f, 3.0f));
    const int ia = a->GetEntity()->index, ib = b->GetEntity()->index, ic = c->GetEntity()->index;
    // The first "EXPLOSION" destroys b and starts another blast.
    gScript.DoString(("local record = Game_GetMsg\n"
                      "function Game_GetMsg(name, ...)\n"
                      "  record(name, unpack(arg))\n"
                      "  if name == 'EXPLOSION' and not DONE then DONE = 1; Destroy(" +
                      std::to_string(ib) + "); Boom() end\n"
                      "end")
                         .c_str());
    // The outer blast reports a first. Its handler destroys b and runs Boom, which reports a and
    // c. The outer pass then goes on: b is gone, and c is reported last.
    Level().Explosion2(Vector3(0.0f, 0.0f, 0.0f), 10.0f, 10.0f, 1, 2, 1.0f);
    const std::vector<ExplosionMessage> got = Explosions();
    ASSERT_EQ(got.size(), 4u);
    // Outer a, then the inner blast's a and c, then the outer's c; b is gone.
    EXPECT_EQ(got[0].entity, ia);
    EXPECT_EQ(got[1].entity, ia);
    EXPECT_EQ(got[2].entity, ic);
    EXPECT_EQ(got[3].entity, ic);
    // Both blasts are Explosion2, so the inner one takes the next serial of the same counter.
    EXPECT_EQ(got[1].serial, got[0].serial + 1);
    EXPECT_EQ(got[2].serial, got[1].serial);
    // The hit reported after the handler still carries the outer blast's serial and owner.
    EXPECT_EQ(got[3].serial, got[0].serial);
    EXPECT_EQ(got[3].owner, 1);
    EXPECT_EQ(got[1].owner, 7);
}

TEST_F(ExplosionSceneTest, HandlerDeletingALaterRagdollLeavesItOut)
{
    Model* first = BuildTestRagdoll(Level(), world, Vector3(0.0f, 0.0f, 0.0f));
    Model* second = BuildTestRagdoll(Level(), world, Vector3(0.0f, 0.0f, 1.0f));
    EnableTestRagdoll(RagdollOf(first));
    EnableTestRagdoll(RagdollOf(second));
    ASSERT_EQ(Level().ragdolls[0], RagdollOf(first));
    // Static, because the capture-less lambda below has to convert to a plain lua_CFunction.
    static Model* gSecond = nullptr;
    static World* gWorld = nullptr;
    gSecond = second;
    gWorld = &world;
    lua_register(gScript.GetState(), "DropSecond", [](lua_State*) -> int {
        if (gSecond)
            DeleteTestRagdoll(*gWorld, gSecond);
        // Nulled, so only the first message deletes the second ragdoll; later calls do nothing.
        gSecond = nullptr;
        return 0;
    });
    gScript.DoString("local record = Game_GetMsg\n"
                     "function Game_GetMsg(name, ...) record(name, unpack(arg)) DropSecond() end");
    Level().Explosion2(Vector3(-1.0f, 0.0f, 0.5f), 100.0f, 3.0f, -1, 0, 10.0f);
    EXPECT_EQ(Explosions().size(), 1u);
    // The deleted second ragdoll is neither reported nor left in the level's list.
    EXPECT_EQ(Level().ragdolls.Count(), 1);
    DeleteTestRagdoll(world, first);
}

TEST_F(ExplosionSceneTest, HandlerThatEndsTheLevelEndsTheBlast)
{
    Ball(Vector3(1.0f, 0.0f, 0.0f));
    Ball(Vector3(-1.0f, 0.0f, 0.0f));
    Group(1, Vector3(1.0f, -1.0f, -1.0f), Vector3(3.0f, 1.0f, 1.0f));
    gScript.DoString("local record = Game_GetMsg\n"
                     "function Game_GetMsg(name, ...) record(name, unpack(arg)) EndLevel() end");
    // Reached through physics, which the handler deletes during the call.
    physics->GetLevel()->Explosion2(Vector3(0.0f, 0.0f, 0.0f), 10.0f, 4.0f, -1, 0, 1.0f);
    EXPECT_EQ(physics, nullptr);
    // The first hit's handler ends the level, so no later ball is reported.
    EXPECT_EQ(Explosions().size(), 1u);
    // The group pass after the objects never ran, so group 1 is not set off.
    EXPECT_TRUE(ExplodedNumbers().empty());
}
