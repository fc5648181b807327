// Items broken into the parts of their package and damaged items, on real
// physics objects in a real level world.
#include "engine/Engine.h"

#include "physics/ItemPackageFixture.h"
#include "physics/LinkedWorldFixture.h"

namespace {

// SetUp writes crate.pkg with four entries. The one of class "Zone" yields no mesh, so every
// explosion makes three parts. The lid is offset 1 up, side_pinned 1 along x and the floorboard 1
// down; the item's scale of 2 puts the lid's and floorboard's centres 2 above and 2 below the
// item.
class WorldItems : public LinkedWorldTest {
protected:
    void SetUp() override
    {
        LinkedWorldTest::SetUp();
        package = dir.Path("crate.pkg");
        ASSERT_TRUE(WriteItemPackage(package, {{"lid", {0.0f, 1.0f, 0.0f}, 0.5f},
                                               {"notamesh", {0.0f, 0.0f, 0.0f}, 0.5f, "Zone"},
                                               {"side_pinned", {1.0f, 0.0f, 0.0f}, 0.5f},
                                               {"floorboard", {0.0f, -1.0f, 0.0f}, 0.25f}}));
    }

    // A moving item with a primitive body, its mass doubled.
    Entity* NewItem(const Vector3& position)
    {
        // The entity is added to the world before its physics object is made. The mass is doubled
        // so the tests can see the item's mass ratio of 2 carried into the parts. The velocity
        // (1,2,3) and spin 0.5 about y are what the parts and the damaged mesh must inherit.
        Entity* item = new Entity(ENTITY_PLAIN);
        item->position = position;
        item->rotation = Quaternion(1.0f, 0.0f, 0.0f, 0.0f);
        item->scale = 2.0f;
        world.AddEntity(item);
        item->CreatePhysicsObject(1, 1.0f, -1, 0);
        PhysicsObject* o = item->physicsObject;
        // EXPECT rather than ASSERT, since gtest's ASSERT can only be used in functions returning
        // void.
        EXPECT_TRUE(o);
        if (o) {
            o->SetMass(o->GetOriginalMass() * 2.0f);
            o->SetVelocity(Vector3(1.0f, 2.0f, 3.0f));
            o->SetAngularVelocity(Vector3(0.0f, 0.5f, 0.0f));
        }
        return item;
    }
    void TearDown() override
    {
        // The script test points these at fixture members; they are cleared here before those
        // members are destroyed.
        engine.world = nullptr;
        gEngine = nullptr;
        LinkedWorldTest::TearDown();
    }
    Entity* Part(const char* name) { return world.FindEntityByName(String(name)); }

    // The Engine the script entries find the World through (unused elsewhere).
    Engine engine;
    // Path of the package written in SetUp, passed to every ExplodeItem and DamageItem.
    std::string package;
};

TEST_F(WorldItems, PartsTakeTheItemsMotionMassRatioAndLifetime)
{
    Entity* item = NewItem(Vector3(5.0f, 3.0f, 0.0f));
    // The arguments are push 0, radius 5, lifetime 12, scale factor 1.5, no own group, report name
    // "lid" and a zero offset. The answer is the index of the part named by the report name.
    const int before = LiveEntities();
    // No push: the parts keep the item's motion exactly.
    const int index = world.ExplodeItem(item, package.c_str(), 0.0f, 5.0f, 12.0f, 1.5f, false, "lid",
                                        Vector3(0.0f, 0.0f, 0.0f));

    // The entry of another class yields no mesh and is skipped.
    ASSERT_EQ(world.lastExploded.Count(), 3);
    EXPECT_EQ(LiveEntities(), before + 3);
    Entity* lid = Part("lid");
    ASSERT_TRUE(lid);
    EXPECT_EQ(index, lid->index);
    EXPECT_EQ(world.lastExploded[0], lid);
    EXPECT_EQ(item->world, &world) << "the item stays for the scripts to release";
    for (int i = 0; i < world.lastExploded.Count(); ++i) {
        Entity* part = world.lastExploded[i];
        PhysicsObject* o = part->physicsObject;
        ASSERT_TRUE(o) << part->name.c_str();
        EXPECT_EQ(part->type, ENTITY_WORLDMESH);
        EXPECT_TRUE(part->flags & ENTITY_FLAG_FROMMAP);
        // Item scale 2 times factor 1.5 gives 3.
        EXPECT_EQ(part->scale, 3.0f) << "the item's scale times the factor";
        EXPECT_EQ(o->GetType(), 7);
        EXPECT_EQ(o->GetCollisionGroup(), 3u) << "the default group of a movable mesh";
        // Each part's mass is twice its original mass, the same ratio as the item's.
        EXPECT_NEAR(o->GetMass(), 2.0f * o->GetOriginalMass(), 1e-3f * o->GetMass());
        EXPECT_EQ(o->GetFriction(), 1.0f);
        EXPECT_TRUE(o->flags & PhysicsObject::FLAG_HARD_DEACTIVATOR);
        EXPECT_EQ(part->position.x, 5.0f);
        EXPECT_EQ(part->position.y, 3.0f);
    }
    Entity* pinned = Part("side_pinned");
    ASSERT_TRUE(pinned);
    // side_pinned ignores the lifetime 12 that the other two parts receive.
    EXPECT_EQ(pinned->timeToDie, -1.0f) << "a pinned part never expires";
    EXPECT_TRUE(pinned->physicsObject->IsPinned());
    for (Entity* part : {lid, Part("floorboard")}) {
        EXPECT_EQ(part->timeToDie, 12.0f);
        EXPECT_FALSE(part->physicsObject->IsPinned());
        const Vector3 v = part->physicsObject->GetVelocity();
        EXPECT_NEAR(v.x, 1.0f, 1e-4f);
        EXPECT_NEAR(v.y, 2.0f, 1e-4f);
        EXPECT_NEAR(v.z, 3.0f, 1e-4f);
        EXPECT_NEAR(part->physicsObject->GetAngularVelocity().y, 0.5f, 1e-4f);
        EXPECT_TRUE(part->physicsObject->IsActive());
    }
}

// The parts are pushed away from the item's centre of mass plus the offset,
// only within the radius.
TEST_F(WorldItems, PartsArePushedAwayFromTheOffsetCentre)
{
    Entity* item = NewItem(Vector3(0.0f, 20.0f, 0.0f));
    // The motion is zeroed, so any velocity a part has comes from the push alone.
    item->physicsObject->SetVelocity(Vector3(0.0f, 0.0f, 0.0f));
    item->physicsObject->SetAngularVelocity(Vector3(0.0f, 0.0f, 0.0f));
    // With a zero offset the centre is the item's, at y 20. The lid, 2 above, is pushed up; the
    // floorboard, 2 below, is pushed down.
    world.ExplodeItem(item, package.c_str(), 10.0f, 5.0f, 5.0f, 1.0f, false, nullptr, Vector3(0.0f, 0.0f, 0.0f));
    EXPECT_GT(Part("lid")->physicsObject->GetVelocity().y, 0.0f);
    EXPECT_LT(Part("floorboard")->physicsObject->GetVelocity().y, 0.0f);

    // Lifted 4 up (the parts' centres lie 2 above and 2 below the item): the
    // lid goes down, the floorboard is out of reach.
    world.ExplodeItem(item, package.c_str(), 10.0f, 5.0f, 5.0f, 1.0f, false, nullptr, Vector3(0.0f, 4.0f, 0.0f));
    // The centre is now at y 24. The lid at 22 is 2 below it and goes down. The floorboard at 18
    // is 6 away, beyond the radius of 5, and keeps a velocity of 0.
    EXPECT_LT(Part("lid")->physicsObject->GetVelocity().y, 0.0f);
    EXPECT_EQ(Part("floorboard")->physicsObject->GetVelocity().y, 0.0f);
}

TEST_F(WorldItems, ReportNameMatchesOnlyTheWholeNameAndOwnGroupIs26)
{
    Entity* item = NewItem(Vector3(0.0f, 3.0f, 0.0f));
    const Vector3 none(0.0f, 0.0f, 0.0f);
    // A prefix, a case change, a suffix and an empty name all give 0, so only the exact name "lid"
    // matches.
    for (const char* report : {"li", "LID", "lid2", ""})
        EXPECT_EQ(world.ExplodeItem(item, package.c_str(), 0.0f, 1.0f, 5.0f, 1.0f, false, report, none), 0)
            << report;
    // With the own-group flag and no report name, the answer is 0 and all three parts get group 26
    // instead of the default 3.
    EXPECT_EQ(world.ExplodeItem(item, package.c_str(), 0.0f, 1.0f, 5.0f, 1.0f, true, nullptr, none), 0);
    // The list holds the latest explosion only.
    ASSERT_EQ(world.lastExploded.Count(), 3);
    for (int i = 0; i < world.lastExploded.Count(); ++i)
        EXPECT_EQ(world.lastExploded[i]->physicsObject->GetCollisionGroup(), 26u);
}

// A life time of 0 makes every part and destroys it at once: nothing is
// left, listed or pushed, and even a matching report name gives 0.
TEST_F(WorldItems, LifetimeZeroMakesAndDestroysEveryPart)
{
    Entity* item = NewItem(Vector3(0.0f, 3.0f, 0.0f));
    // The item is put in the list beforehand, to show that the call empties it even when no part
    // survives.
    world.lastExploded.Push(item);
    const int slots = world.entities.Count();
    const int live = LiveEntities();
    // If the active list is unchanged afterwards, the destroyed parts left no objects behind.
    const int objects = Level().activeObjects.Count();
    EXPECT_EQ(world.ExplodeItem(item, package.c_str(), 100.0f, 50.0f, 0.0f, 1.0f, false, "lid",
                                Vector3(0.0f, 0.0f, 0.0f)),
              0);
    EXPECT_EQ(world.lastExploded.Count(), 0);
    EXPECT_EQ(world.entities.Count(), slots + 3) << "each mesh part was made";
    EXPECT_EQ(LiveEntities(), live);
    EXPECT_EQ(Level().activeObjects.Count(), objects);
    // The push of 100 within radius 50 did not touch the item itself; its velocity is still
    // (1,2,…).
    const Vector3 v = item->physicsObject->GetVelocity();
    EXPECT_EQ(v.x, 1.0f);
    EXPECT_EQ(v.y, 2.0f);
}

TEST_F(WorldItems, MissingPackageGivesNoParts)
{
    Entity* item = NewItem(Vector3(0.0f, 3.0f, 0.0f));
    EXPECT_EQ(world.ExplodeItem(item, dir.Path("none.pkg").c_str(), 1.0f, 1.0f, 5.0f, 1.0f, false, "lid",
                                Vector3(0.0f, 0.0f, 0.0f)),
              0);
    EXPECT_EQ(world.lastExploded.Count(), 0);
}

TEST_F(WorldItems, DamagedItemIsReplacedByAMovingMesh)
{
    Entity* item = NewItem(Vector3(2.0f, 4.0f, 0.0f));
    PhysicsObject* old = item->physicsObject;
    // "nothing" names no entry. The answer is null, the item's object stays enabled and nothing is
    // queued.
    EXPECT_EQ(world.DamageItem(item, package.c_str(), "nothing"), nullptr);
    EXPECT_TRUE(old->IsEnabled()) << "a failed replacement leaves the item alone";
    EXPECT_EQ(world.pendingDeletions.Count(), 0);

    // The damaged mesh takes the item's position and its scale of 2 (no factor here). The item's
    // own object is disabled and the item queued for deletion.
    WorldMesh* mesh = world.DamageItem(item, package.c_str(), "lid");
    ASSERT_TRUE(mesh);
    EXPECT_EQ(mesh->world, &world);
    EXPECT_TRUE(mesh->flags & ENTITY_FLAG_FROMMAP);
    EXPECT_EQ(mesh->position.x, 2.0f);
    EXPECT_EQ(mesh->position.y, 4.0f);
    EXPECT_EQ(mesh->scale, 2.0f);
    EXPECT_FALSE(old->IsEnabled());
    ASSERT_EQ(world.pendingDeletions.Count(), 1);
    EXPECT_EQ(world.pendingDeletions[0], item);
    PhysicsObject* o = mesh->physicsObject;
    ASSERT_TRUE(o);
    EXPECT_EQ(o->GetType(), 4);
    EXPECT_TRUE(o->IsActive());
    EXPECT_TRUE(o->flags & PhysicsObject::FLAG_HARD_DEACTIVATOR);
    EXPECT_NEAR(o->GetVelocity().z, 3.0f, 1e-4f);
    EXPECT_NEAR(o->GetAngularVelocity().y, 0.5f, 1e-4f);
    // Both boxes come from the vertices (the mesh's own frame).
    EXPECT_EQ(mesh->localBox.min.y, 0.5f);
    EXPECT_EQ(mesh->worldBox.max.y, 1.5f);
}

// The script entries reach the World's item operations.
TEST_F(WorldItems, ScriptEntriesBreakAndDamageItems)
{
    // The script entries find the World through gEngine->world, so both are set here; TearDown
    // clears them.
    engine.world = &world;
    gEngine = &engine;
    Entity* item = NewItem(Vector3(0.0f, 3.0f, 0.0f));
    // A gives a report name of 'floorboard' and answers that part's index. B passes only the item
    // and the package, so it has no report name and answers 0. C damages the same item, which is
    // still in the world after both explosions.
    gScript.DoString("A = ENTITY.ExplodeItem(%d, '%s', 1, 2, 30, 1, 'floorboard')\n"
                     "B = ENTITY.ExplodeItem(%d, '%s')\n"
                     "C = ENTITY.DamageItem(%d, '%s', 'lid')",
                     item->index, package.c_str(), item->index, package.c_str(), item->index, package.c_str());
    ScriptValue globals = gScript.GetGlobals();
    Entity* floorboard = world.GetEntityByIndex(globals.GetField("A").ToInt());
    ASSERT_TRUE(floorboard);
    EXPECT_STREQ(floorboard->name.c_str(), "floorboard");
    EXPECT_EQ(globals.GetField("B").ToInt(), 0);
    Entity* damaged = world.GetEntityByIndex(globals.GetField("C").ToInt());
    ASSERT_TRUE(damaged);
    EXPECT_STREQ(damaged->name.c_str(), "lid");
}

} // namespace
