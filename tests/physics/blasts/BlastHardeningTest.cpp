// Blasts against script handlers that change the level under them and
// against arguments that are not finite numbers.
#include "physics/ExplosionTestUtil.h"

#include "engine/Engine.h"
#include "net/manager/NetManager.h"
#include "physics/world/ActiveMeshGroup.h"
#include "physics/kit/KitWorld.h"
#include "physics/world/PhysicsEngine.h"
#include "physics/world/PhysicsWorld.h"
#include "physics/movement/PlayerController.h"
#include "physics/links/ScriptWorldPhysicsLink.h"

#include <cmath>
#include <limits>

#include <set>

namespace {

class BlastHardeningTest;
// The fixture of the running test, set in SetUp and cleared in TearDown; the static Lua entries
// DeleteGroup and DropAll take only a lua_State, so they reach the fixture's world and level
// through this pointer.
BlastHardeningTest* gBlast = nullptr;

class BlastHardeningTest : public ExplosionTest {
protected:
    void SetUp() override
    {
        // The base SetUp runs first, so gScript's state exists before DeleteGroup is registered
        // into it.
        ExplosionTest::SetUp();
        gBlast = this;
        lua_register(gScript.GetState(), "DeleteGroup", DeleteGroup);
    }
    void TearDown() override
    {
        // Cleared before the base teardown, so gBlast is null once the fixture is being taken
        // apart.
        gBlast = nullptr;
        ExplosionTest::TearDown();
    }

    // A "statdest" group of the number over the box that sends "EXPLODEMESH".
    void Group(uint8_t number, const Vector3& lo, const Vector3& hi)
    {
        WorldMesh* mesh = new WorldMesh();
        mesh->name = String("wall_statdest");
        mesh->meshGroup = number;
        mesh->worldBox = AABB(lo, hi);
        world.AddEntity(mesh);
        ActiveMeshGroup* g = new ActiveMeshGroup();
        g->Mesh = mesh;
        g->Center = (lo + hi) * 0.5f;
        // For the box (1,-1,-1) to (3,1,1) the diagonal is (2,2,2), about 3.46 long, which gives a
        // radius of about 0.87 around the centre (2,0,0).
        g->Radius = (hi - lo).Length() / 4.0f;
        Level().meshGroups.Push(g);
        ActiveMeshGroupParams params;
        // Notify = 1 is what makes this group's activation send the "EXPLODEMESH" message that the
        // handlers react to.
        params.Notify = 1;
        Level().ActiveMeshGroupSetActivationParams(number, params);
    }
    // Takes the ball out of the world before the next case.
    void Drop(PhysicsObject* ball)
    {
        // Starts at index 1, so entity 0 is never looked at; the comma keeps both the delete and
        // the nulling inside the if, so the entity holds no dangling pointer.
        for (int i = 1; i < world.entities.Count(); ++i)
            if (Entity* e = world.entities[i]; e && e->physicsObject == ball)
                delete ball, e->physicsObject = nullptr;
    }
    // Collects the numbers of the groups still in the level's list; a set makes the comparison
    // independent of list order.
    std::set<int> GroupsLeft()
    {
        std::set<int> out;
        for (int i = 0; i < Level().meshGroups.Count(); ++i)
            out.insert(Level().meshGroups[i]->Mesh->meshGroup);
        return out;
    }

    // What a script's WORLD.SetTimeToDeleteMeshGroup(n, 0) does.
    static int DeleteGroup(lua_State* L)
    {
        Script script(L, 0);
        // GetInt(1, 0) reads the first script argument, or 0 if it is absent; the uint8_t cast
        // wraps the value, so 257 becomes 1; both times are zero.
        gBlast->Level().SetTimeToDeleteMeshGroup(static_cast<uint8_t>(script.GetInt(1, 0)), 0.0f, 0.0f);
        return 0;
    }
    // Destroys every entity's object, the owner's player's too.
    static int DropAll(lua_State*)
    {
        // Deletes the physics object of every entity from index 1 on and nulls the pointer, which
        // includes the player the owner lookup returns.
        World& w = gBlast->world;
        for (int i = 1; i < w.entities.Count(); ++i)
            if (Entity* e = w.entities[i])
                delete e->physicsObject, e->physicsObject = nullptr;
        return 0;
    }
};

} // namespace

TEST_F(BlastHardeningTest, ExplodeMeshHandlerThatDeletesItsGroupLeavesTheOthers)
{
    // Keeps the recording Game_GetMsg as record, so each message is still recorded before the
    // handler deletes the group it names.
    gScript.DoString("local record = Game_GetMsg\n"
                     "function Game_GetMsg(name, n, ...)\n"
                     "  record(name, n)\n"
                     "  if name == 'EXPLODEMESH' then DeleteGroup(n) end\n"
                     "end");
    Group(1, Vector3(1.0f, -1.0f, -1.0f), Vector3(3.0f, 1.0f, 1.0f));
    Group(2, Vector3(10.0f, -1.0f, -1.0f), Vector3(12.0f, 1.0f, 1.0f));
    Group(3, Vector3(20.0f, -1.0f, -1.0f), Vector3(22.0f, 1.0f, 1.0f));
    // The groups' centres are 2, 11 and 21 from the origin; with reach 5 only group 1 is set off,
    // and its handler deletes it during the blast.
    Level().ExplodeMesh(0, Vector3(0.0f, 0.0f, 0.0f), 5.0f, 1.0f, 0, 0, 0.0f, 0);
    EXPECT_EQ(GroupsLeft(), (std::set<int>{2, 3}));
    // One message means only group 1 was set off: removing it from the list inside the handler
    // neither skipped nor repeated a group.
    EXPECT_EQ(Messages().size(), 1u);
}

namespace {

const float kInf = std::numeric_limits<float>::infinity();
const float kNaN = std::numeric_limits<float>::quiet_NaN();

bool FiniteVelocity(PhysicsObject* o)
{
    const Vector3 v = o->GetPhysicsBody()->GetLinearVelocity();
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

} // namespace

TEST_F(BlastHardeningTest, ScriptBlastsWithANonFiniteArgumentAreRefused)
{
    struct Case {
        const char* what;
        Vector3 position;
        float strength, radius, upFactor;
    };
    // Each case has exactly one argument that is not finite, so a refusal can only come from that
    // argument.
    const Case cases[] = {
        {"infinite strength", Vector3(0.0f, 0.0f, 0.0f), kInf, 5.0f, 1.0f},
        {"NaN strength", Vector3(0.0f, 0.0f, 0.0f), kNaN, 5.0f, 1.0f},
        {"infinite radius", Vector3(0.0f, 0.0f, 0.0f), 100.0f, kInf, 1.0f},
        {"NaN position", Vector3(kNaN, 0.0f, 0.0f), 100.0f, 5.0f, 1.0f},
        {"infinite position", Vector3(0.0f, -kInf, 0.0f), 100.0f, 5.0f, 1.0f},
        {"infinite up factor", Vector3(0.0f, 0.0f, 0.0f), 100.0f, 5.0f, kInf},
    };
    ScriptWorldPhysicsHooks* link = ScriptWorldPhysicsLink::Get();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The ball sits 1 from the origin, inside radius 5, so any blast that went off would move
        // it and report it.
        PhysicsObject* ball = Ball(Vector3(1.0f, 0.0f, 0.0f));
        ClearMessages();
        // Explosion2 takes no up factor, so the infinite-up-factor case has nothing to pass it and
        // runs only the multiplayer blast.
        if (std::isfinite(c.upFactor))
            link->Explosion2(&world, c.position, c.strength, c.radius, -1, 0, 1.0f);
        link->MultiplayerExplosion(&world, c.position, c.strength, c.radius, -1, 0, 1.0f, c.upFactor);
        EXPECT_TRUE(FiniteVelocity(ball));
        EXPECT_TRUE(Explosions().empty());
        Drop(ball);
    }
    // A finite blast still goes off.
    PhysicsObject* ball = Ball(Vector3(1.0f, 0.0f, 0.0f));
    // The control case: strength 100 and radius 5 reach the ball at x = 1 and push it along +x,
    // away from the origin.
    link->Explosion2(&world, Vector3(0.0f, 0.0f, 0.0f), 100.0f, 5.0f, -1, 0, 1.0f);
    EXPECT_EQ(Explosions().size(), 1u);
    EXPECT_GT(ball->GetPhysicsBody()->GetLinearVelocity().x, 0.0f);
    Drop(ball);
}

TEST_F(BlastHardeningTest, AnInfiniteImpulseIsDropped)
{
    PhysicsObject* ball = Ball(Vector3(1.0f, 0.0f, 0.0f));
    // Each of these impulses carries an infinite component; the second one's finite x part must
    // not give a non-finite velocity either.
    ball->ApplyImpulse(Vector3(kInf, 0.0f, 0.0f), nullptr);
    ball->ApplyImpulse(Vector3(1.0f, kInf, 0.0f), nullptr);
    EXPECT_TRUE(FiniteVelocity(ball));
    // A finite impulse is still applied afterwards, so the refusal of the earlier ones left the
    // body usable.
    ball->ApplyImpulse(Vector3(80.0f, 0.0f, 0.0f), nullptr);
    EXPECT_GT(ball->GetPhysicsBody()->GetLinearVelocity().x, 0.0f);
    Drop(ball);
}

// The owner's player is asked of the scripts, which may destroy the objects
// the blast reaches: it is asked before the pass over the objects.
TEST_F(BlastHardeningTest, OwnerLookupThatDestroysAnObjectRunsBeforeThePass)
{
    Engine host;
    // The Engine calls this script method when it is destroyed at the end of the test, so it has
    // to exist.
    gScript.DoString("Game = {} function Game:OnSwitchToState(state) end");
    host.world = &world;
    host.netManager = new NetManager();
    gEngine = &host;
    PhysicsTuning::MultiPlayerMove& mp = engine.tuning.multiPlayerMove;
    // Only-my-rockets with a threshold of 1, far below strength 1600, makes the multiplayer blast
    // look up the owner's player through the scripts.
    mp.AlternateRocketJump = true;
    mp.AlternateRocketJumpOnlyMyRockets = true;
    mp.AlternateRocketJumpWorkAboveThisStrength = 1.0f;

    Entity* playerEntity = NewEntity(Vector3(0.0f, 0.0f, 0.0f));
    playerEntity->physicsObject =
        physics->CreatePhysicsObject(playerEntity->position, playerEntity->rotation, 100, playerEntity, 1.0f, -1, false);
    ASSERT_TRUE(playerEntity->physicsObject && playerEntity->physicsObject->controller);
    Ball(Vector3(0.0f, 0.0f, 3.0f));
    lua_register(gScript.GetState(), "DropAll", DropAll);
    // The lookup counts its calls, deletes every object, then returns the player's index as the
    // owner's entity.
    gScript.DoString(("ASKED = 0 function GetPlayerEntityByClient(c) ASKED = ASKED + 1 DropAll() return " +
                      std::to_string(playerEntity->index) + " end")
                         .c_str());
    // Owner 3 triggers the lookup. With no reported explosion, the lookup ran once and before the
    // pass, so the pass found no objects left to reach.
    Level().MultiplayerExplosion(Vector3(2.0f, 0.0f, 1.5f), 1600.0f, 6.0f, 3, 0, 0.0f, 1.0f);
    EXPECT_EQ(gScript.GetGlobals().GetField("ASKED").ToInt(), 1);
    EXPECT_TRUE(Explosions().empty());

    // A plain blast does not ask.
    gScript.DoString("ASKED = 0");
    // Explosion2 has no rocket-jump rule, so the lookup is never asked and ASKED stays 0.
    Level().Explosion2(Vector3(2.0f, 0.0f, 1.5f), 100.0f, 6.0f, 3, 0, 0.0f);
    EXPECT_EQ(gScript.GetGlobals().GetField("ASKED").ToInt(), 0);
    // Unwires the stack Engine before it goes out of scope, so gEngine never points to a destroyed
    // object.
    gEngine = nullptr;
    delete host.netManager;
    host.netManager = nullptr;
    host.world = nullptr;
}

// A script's warm-up time: the step count follows the time up to a minute of
// steps; a time that is not finite or is negative warms nothing.
TEST(WarmUpHardening, StepsFollowTheTimeUpToAMinute)
{
    PhysicsEngine engine;
    PhysicsWorld* pw = engine.CreateWorld(nullptr, 5.0f, 0.3f);
    struct Case {
        float seconds;
        int steps;
    };
    // 2 s gives 120 steps, so 60 steps a second; 0.01 s still gives one step; anything from 60 s
    // up, including 4e9, stops at 3600.
    const Case cases[] = {{2.0f, 120}, {0.5f, 30},  {0.01f, 1},           {0.0f, 0},    {-1.0f, 0},
                          {kNaN, 0},   {-kInf, 0},  {60.0f, 3600},        {100.0f, 3600},
                          {kInf, 0},    {4.0e9f, 3600}};
    for (const Case& c : cases) {
        // The step count adds up over the cases in the same world, so each case measures only its
        // own difference.
        const int before = pw->GetLevel()->GetKitWorld()->GetStepCount();
        pw->WarmUp(c.seconds);
        EXPECT_EQ(pw->GetLevel()->GetKitWorld()->GetStepCount() - before, c.steps) << c.seconds;
    }
    delete pw;
}
