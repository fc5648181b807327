/*
 * Checks that the level's physics world can be deleted while World entities, regions and meshes
 * still point into it: when a level is set up a second time, and when the World is released.
 * BoxObjects acts as the PhysicsObjectHooks. Each object is a heap Box record cast to
 * PhysicsObject*, and every Box is tracked in `live`, so deleting one twice, or deleting one that
 * was never made, fails the test. SetUp installs the level physics hooks, a one-world host and
 * BoxObjects as globals. TearDown destroys the World first and only then restores the globals.
 * SetUpLevelPhysics repeats the script's level set-up: delete the old physics world, then create,
 * build and start a new one.
 */
#include "physics/world/HavokWorld.h"
#include "physics/kit/KitWorld.h"
#include "physics/links/LevelPhysicsHooks.h"
#include "physics/world/PhysicsEngine.h"
#include "physics/links/PhysicsEngineLink.h"
#include "physics/world/PhysicsObjectHooks.h"
#include "physics/world/PhysicsWorld.h"
#include "world/Region.h"
#include "world/World.h"
#include "world/WorldHost.h"

#include "physics/PhysicsTestUtil.h"

#include <algorithm>
#include <memory>

// A physics world goes while the World's entities and meshes hold things in
// it: on a second level set-up (entities stay) and on the World's release
// (meshes are already freed). Run under the address sanitizer.

namespace {

// An object module in miniature: each object is one box body; enabled
// objects are in their level's active list, as the real module keeps them.
class BoxObjects : public PhysicsObjectHooks {
public:
    // A Box keeps its level so that Enable and DeleteObject can reach that level's kit world and
    // active list.
    struct Box {
        KitBody* body;
        HavokWorld* level;
    };

    // Frees every Box the World never deleted before the fixture ends.
    ~BoxObjects() override
    {
        for (Box* b : live) {
            delete b->body;
            delete b;
        }
    }
    // The owner is stored as a body property so a test can go from a body back to its entity.
    // AsBox turns the returned pointer back into the Box.
    PhysicsObject* Make(HavokWorld& level, Entity* owner)
    {
        Box* b = new Box{MakeBox(owner->position), &level};
        b->body->SetProperty(KIT_PROPERTY_OWNER, reinterpret_cast<uintptr_t>(owner));
        live.push_back(b);
        return reinterpret_cast<PhysicsObject*>(b);
    }
    // The mesh's object is made on the level of the given physics world, and the mesh's pointer is
    // set here.
    PhysicsObject* CreateMeshPhysicsObject(PhysicsWorld& world, WorldMesh* mesh, int, int) override
    {
        PhysicsObject* o = Make(*world.GetLevel(), mesh);
        mesh->physicsObject = o;
        return o;
    }
    KitBody* GetBody(PhysicsObject* object) override { return AsBox(object)->body; }
    // Disabling does nothing. Enabling a body that is already in a world returns early, so an
    // object enters the active list at most once.
    void Enable(PhysicsObject* object, bool enable) override
    {
        Box* b = AsBox(object);
        if (!enable || b->body->IsInWorld())
            return;
        b->level->GetKitWorld()->AddBody(b->body);
        b->level->activeObjects.Push(object);
    }
    // The object is taken out of the active list and out of its kit world before the body is
    // freed, so the level keeps no pointer to freed memory. `deleted` counts each deletion.
    void DeleteObject(PhysicsObject* object) override
    {
        Box* b = AsBox(object);
        auto it = std::find(live.begin(), live.end(), b);
        ASSERT_NE(it, live.end()) << "deleted twice or never made";
        live.erase(it);
        int at = b->level->activeObjects.Find(object);
        if (at >= 0)
            b->level->activeObjects.RemoveAtSwap(at);
        if (b->body->IsInWorld())
            b->body->GetWorld()->RemoveBody(b->body);
        delete b->body;
        delete b;
        ++deleted;
    }

    std::vector<Box*> live;
    int deleted = 0;

private:
    static Box* AsBox(PhysicsObject* object) { return reinterpret_cast<Box*>(object); }
};

// Gives gWorldHost the fixture's World, which is set in SetUp.
class OneWorldHost : public WorldHost {
public:
    World* GetWorld() override { return world; }
    World* world = nullptr;
};

class WorldTeardownTest : public ScriptedTest {
protected:
    void SetUp() override
    {
        ScriptedTest::SetUp();
        // Defines Level_GetActiveMeshesData to answer 1 for any name, before any level physics is
        // built.
        gScript.DoString("function Level_GetActiveMeshesData(name) return 1 end");
        engine = PhysicsEngineLink::Get()->CreatePhysicsEngine();
        oldHooks = gPhysicsHooks;
        gPhysicsHooks = hooks;
        host.world = world.get();
        oldHost = gWorldHost;
        gWorldHost = &host;
        PhysicsObjectHooks::SetInstance(&objects);
    }
    void TearDown() override
    {
        // The World is destroyed while the hooks and host are still installed; the globals are
        // then restored in reverse order, and the engine is deleted last.
        world.reset();
        PhysicsObjectHooks::SetInstance(nullptr);
        gWorldHost = oldHost;
        gPhysicsHooks = oldHooks;
        PhysicsEngineLink::Get()->DeletePhysicsEngine(engine);
        ScriptedTest::TearDown();
    }
    WorldMesh* AddMesh(const char* name, uint32_t flags = 0)
    {
        WorldMesh* m = MakeFloorMesh(name);
        m->flags |= flags;
        world->AddEntity(m);
        world->RegisterMesh(m);
        return m;
    }
    // What the script call that sets a level up does with the physics world.
    void SetUpLevelPhysics()
    {
        // As in the script, the old physics world is deleted first; the World's entities and
        // meshes stay.
        if (world->physicsWorld)
            hooks->DeletePhysicsWorld(world->physicsWorld);
        world->physicsWorld = hooks->CreatePhysicsWorld(world.get(), 5.0f, 0.3f);
        ASSERT_TRUE(world->physicsWorld);
        ASSERT_TRUE(hooks->BuildLevelPhysics(world->physicsWorld));
        hooks->StartPhysicsWorld(world->physicsWorld, false);
    }
    Region* AddRegion()
    {
        Region* r = new Region();
        world->AddEntity(r);
        // Corners of the box from (-1,1,-1) to (1,3,1). Building from them gives the region a
        // phantom in the current physics world.
        Array<Vector3> corners = BoxCorners(Vector3(-1.0f, 1.0f, -1.0f), Vector3(1.0f, 3.0f, 1.0f));
        EXPECT_TRUE(r->BuildFromPoint(corners, 1.0f));
        return r;
    }

    TempWorkDir dir;
    PhysicsHooks* hooks = LevelPhysicsHooks::Get();
    PhysicsEngine* engine = nullptr;
    BoxObjects objects;
    // Made when the fixture is constructed, before SetUp, so host.world can point at it.
    std::unique_ptr<World> world = std::make_unique<World>();
    OneWorldHost host;
    PhysicsHooks* oldHooks = nullptr;
    WorldHost* oldHost = nullptr;
};

// The flag added to the meshes that the tests expect to carry a physics object, such as the crate.
const uint32_t kPhysical = 0x1000000;

} // namespace

TEST_F(WorldTeardownTest, SettingALevelUpAgainLeavesNothingPointingIntoTheOldWorld)
{
    AddMesh("floor");
    WorldMesh* crateMesh = AddMesh("crate", kPhysical);
    SetUpLevelPhysics();
    ASSERT_TRUE(crateMesh->physicsObject);
    Region* region = AddRegion();
    Entity* ball = new Entity();
    world->AddEntity(ball);
    // Made by hand and enabled, so the ball's object sits in the old level's active list when the
    // level is set up again.
    ball->physicsObject = objects.Make(*world->physicsWorld->GetLevel(), ball);
    objects.Enable(ball->physicsObject, true);
    // Kept so the test can check after the rebuild that this body is no longer live.
    void* oldPhantom = region->phantom;

    SetUpLevelPhysics();
    EXPECT_EQ(region->phantom, nullptr);
    EXPECT_FALSE(KitBody::IsLive(oldPhantom));
    EXPECT_EQ(ball->physicsObject, nullptr);
    // The level mesh holds the object the new world made for it.
    ASSERT_TRUE(crateMesh->physicsObject);
    EXPECT_EQ(objects.GetBody(crateMesh->physicsObject)->GetPropertyPointer<Entity>(KIT_PROPERTY_OWNER), crateMesh);

    // Phantoms made in the new world belong to their regions alone.
    Region* other = AddRegion();
    ASSERT_TRUE(other->phantom);
    // The first region lost its phantom; an empty corner list makes BuildFromPoint answer false.
    // Destroying the region must leave the other region's phantom alive.
    EXPECT_TRUE(region->BuildFromPoint(Array<Vector3>(), 1.0f) == false);
    world->DestroyEntity(region);
    EXPECT_TRUE(KitBody::IsLive(other->phantom));
    // Moves the surviving phantom to y 2 and reads the position back through the region.
    hooks->SetRegionPhantomPosition(world->physicsWorld, other->phantom, Vector3(0.0f, 2.0f, 0.0f));
    EXPECT_EQ(other->GetPhantomPosition().y, 2.0f);

    world->Release();
    EXPECT_EQ(world->physicsWorld, nullptr);
    EXPECT_EQ(engine->Worlds.Count(), 0);
}

TEST_F(WorldTeardownTest, ReleaseFreesMeshesBeforeThePhysicsWorldReadsNone)
{
    // Every kind of level-mesh record: fixed, water, barrier, a destructible
    // group with its debris, a pinned group, a free movable object.
    AddMesh("floor");
    AddMesh("pool_water");
    AddMesh("monster_barrier");
    AddMesh("crate_statdest3Shape");
    AddMesh("crate_physdest3_a", kPhysical);
    AddMesh("beam_pinned", kPhysical);
    AddMesh("barrel", kPhysical);
    SetUpLevelPhysics();
    HavokWorld* level = world->physicsWorld->GetLevel();
    // The level built two mesh groups and some active objects, so Release has both groups and
    // objects to free after the meshes are gone.
    ASSERT_EQ(level->meshGroups.Count(), 2);
    ASSERT_GT(level->activeObjects.Count(), 0);
    AddRegion();
    // One step at 1/45 s, so the physics world has run before it is released.
    world->physicsWorld->Step(1.0f / 45.0f);

    world->Release();
    EXPECT_EQ(world->physicsWorld, nullptr);
    EXPECT_EQ(engine->Worlds.Count(), 0);
}
