/*
 * Checks the World's entity table: slot 0 stays empty, indices start at 1 and grow until Release,
 * and the active list runs newest first. Further tests cover the delayed-deletion queue, dying and
 * child entities, the selective release paths, factory failures, StoreEntityAt bounds, shared
 * planes and zone unlinking. Spawn creates and links a plain entity, and ActiveCount walks the
 * active list. The last test shows that re-registering a churned mesh does not grow the slot map.
 */
#include "WorldTestUtil.h"

#include "world/Entity.h"
#include "world/Zone.h"

#include <gtest/gtest.h>

namespace {

// Type 0 with no file or name creates a plain entity; AddEntity then links it into the active
// list.
Entity* Spawn(World& world) {
    Entity* e = world.CreateEntity(0, nullptr, nullptr, 1.0f, false);
    world.AddEntity(e);
    return e;
}

int ActiveCount(const World& world) {
    int n = 0;
    for (Entity* e = world.activeEntities; e; e = e->nextActive) {
        n++;
    }
    return n;
}

// A fresh table holds only the null slot 0, so indices 0, 1 and -1 all give null.
TEST(WorldTable, NewWorldHasOnlyTheEmptySlot) {
    World world;
    EXPECT_EQ(world.entities.Count(), 1);
    EXPECT_EQ(world.entities[0], nullptr);
    EXPECT_EQ(world.GetEntityByIndex(0), nullptr);
    EXPECT_EQ(world.GetEntityByIndex(1), nullptr);
    EXPECT_EQ(world.GetEntityByIndex(-1), nullptr);
    EXPECT_EQ(world.fileName.Size(), 0);
    EXPECT_STREQ(world.currentSwitchZoneName.c_str(), "(none)");
}

TEST(WorldTable, IndicesStartAtOneAndAreNeverReusedUntilRelease) {
    World world;
    Entity* a = Spawn(world);
    EXPECT_EQ(a->index, 1);
    // Index 1 is not reused after its entity is destroyed: the next entities get 2 and then 3, and
    // 4 is still empty.
    world.DestroyEntity(a);
    EXPECT_EQ(world.GetEntityByIndex(1), nullptr);
    Entity* b = Spawn(world);
    EXPECT_EQ(b->index, 2);
    Spawn(world);
    EXPECT_EQ(world.GetEntityByIndex(3)->index, 3);
    EXPECT_EQ(world.GetEntityByIndex(4), nullptr);

    // Release shrinks the table back to the single empty slot, so numbering restarts at 1.
    world.Release();
    EXPECT_EQ(world.entities.Count(), 1);
    EXPECT_EQ(world.activeEntities, nullptr);
    EXPECT_STREQ(world.fileName.c_str(), "");
    EXPECT_EQ(Spawn(world)->index, 1);
    // Release twice, then the destructor: nothing is freed twice.
    world.Release();
    world.Release();
}

TEST(WorldTable, AddedTwiceIsListedOnceAndQueuedTwiceIsDestroyedOnce) {
    World world;
    Entity* e = Spawn(world);
    // A second AddEntity does not list the entity twice; the table holds slot 0 plus e.
    world.AddEntity(e);
    EXPECT_EQ(ActiveCount(world), 1);
    EXPECT_EQ(world.entities.Count(), 2);

    world.DeleteEntityDelayed(e);
    world.DeleteEntityDelayed(e);
    EXPECT_EQ(world.pendingDeletions.Count(), 1);
    // Destroying a queued entity directly waits for the queue.
    world.DestroyEntity(e);
    EXPECT_EQ(ActiveCount(world), 1);
    world.DeleteDelayedEntities();
    EXPECT_EQ(ActiveCount(world), 0);
    EXPECT_EQ(world.pendingDeletions.Count(), 0);
    EXPECT_EQ(world.GetEntityByIndex(1), nullptr);
}

// Spawned a, b and c give the active list c, b, a. Removing b relinks c to a, clears b's world and
// keeps slot 2, and re-adding b puts it at the head.
TEST(WorldTable, RemovedEntityKeepsItsIndex) {
    World world;
    Entity* a = Spawn(world);
    Entity* b = Spawn(world);
    Entity* c = Spawn(world);
    EXPECT_EQ(world.activeEntities, c);  // newest first
    world.RemoveEntity(b);
    EXPECT_EQ(ActiveCount(world), 2);
    EXPECT_EQ(b->world, nullptr);
    EXPECT_EQ(world.GetEntityByIndex(2), b);
    EXPECT_EQ(c->nextActive, a);
    world.AddEntity(b);
    EXPECT_EQ(b->index, 2);
    EXPECT_EQ(world.activeEntities, b);
}

TEST(WorldTable, DyingEntitiesAreQueuedUnlessSpared) {
    World world;
    Entity* dying = Spawn(world);
    Entity* spared = Spawn(world);
    Spawn(world);
    // Only the entity with timeToDie 0 is queued. The one with time left and ENTITY_FLAG_DYING is
    // spared, as is the untouched third.
    dying->timeToDie = 0.0f;
    spared->timeToDie = 1.0f;
    spared->flags |= ENTITY_FLAG_DYING;
    world.DeleteDyingEntities();
    ASSERT_EQ(world.pendingDeletions.Count(), 1);
    EXPECT_EQ(world.pendingDeletions[0], dying);
}

TEST(WorldTable, ChildrenDieWithTheirParentUnlessKept) {
    World world;
    Entity* parent = Spawn(world);
    Entity* killed = Spawn(world);
    Entity* kept = Spawn(world);
    // With killByParent 0 the child outlives its parent and loses its parent link. The other child
    // is destroyed with the parent, leaving only kept active.
    kept->killByParent = 0;
    Entity::RegisterChild(parent, killed, true, -1);
    Entity::RegisterChild(parent, kept, true, -1);
    world.DestroyEntity(parent);
    EXPECT_EQ(world.GetEntityByIndex(2), nullptr);
    EXPECT_EQ(world.GetEntityByIndex(3), kept);
    EXPECT_EQ(kept->parent, nullptr);
    EXPECT_EQ(ActiveCount(world), 1);
}

TEST(WorldTable, PickedAndLastExplodedEntitiesForgetOneThatGoes) {
    World world;
    Entity* e = Spawn(world);
    Entity* kept = Spawn(world);
    // Destroying e clears pickedEntity and removes e from lastExploded, keeping the other entry.
    world.pickedEntity = e;
    world.lastExploded.Push(e);
    world.lastExploded.Push(kept);
    world.DestroyEntity(e);
    EXPECT_EQ(world.pickedEntity, nullptr);
    ASSERT_EQ(world.lastExploded.Count(), 1);
    EXPECT_EQ(world.lastExploded[0], kept);
}

TEST(WorldTable, ReleaseMapEntitiesKeepsScriptEntities) {
    World world;
    Entity* fromMap = Spawn(world);
    // ReleaseMapEntities destroys only entities flagged ENTITY_FLAG_FROMMAP.
    fromMap->flags |= ENTITY_FLAG_FROMMAP;
    Entity* kept = Spawn(world);
    world.ReleaseMapEntities();
    EXPECT_EQ(world.GetEntityByIndex(1), nullptr);
    EXPECT_EQ(world.GetEntityByIndex(2), kept);
    EXPECT_EQ(ActiveCount(world), 1);
}

TEST(WorldTable, FactoryTypesWithoutTheirUnitGiveNothing) {
    World world;
    // None of these type numbers creates an entity.
    for (int type : {2, 3, 6, 7, 8, 9, 10, 11, 12, -1}) {
        EXPECT_EQ(world.CreateEntity(type, "x", "y", 1.0f, false), nullptr) << type;
    }
    testing::internal::CaptureStderr();
    // A missing model file gives null and a message naming the path, with no slot taken.
    EXPECT_EQ(world.CreateEntity(4, "models/none.dhmdl", "m", 1.0f, false), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Missing model: models/none.dhmdl\n");
    EXPECT_EQ(world.entities.Count(), 1);
    // A scale of exactly 0 becomes 1.
    Entity* e = world.CreateEntity(0, nullptr, nullptr, 0.0f, false);
    EXPECT_EQ(e->scale, 1.0f);
    world.AddEntity(e);
}

TEST(WorldTable, StoreEntityAtKeepsToItsBounds) {
    World world;
    Entity e;
    // Index 0, negative indices and a huge index are refused. Index 3 grows the table to four
    // entries, 0 to 3.
    EXPECT_FALSE(world.StoreEntityAt(0, &e));
    EXPECT_FALSE(world.StoreEntityAt(-5, &e));
    EXPECT_FALSE(world.StoreEntityAt(1 << 30, &e));
    EXPECT_EQ(world.entities.Count(), 1);
    EXPECT_TRUE(world.StoreEntityAt(3, &e));
    EXPECT_EQ(world.entities.Count(), 4);
    EXPECT_EQ(world.GetEntityByIndex(3), &e);
    // Cleared because e lives on the stack.
    world.entities[3] = nullptr;
}

TEST(WorldPlanes, AddPlaneSnapsAndShares) {
    World world;
    // The points at x=3.004 give normal (1,0,0) with w snapped to 3.0. Points at exactly 3.0 share
    // plane 0, while 3.02 makes plane 1 with w kept as 3.02.
    int a = world.AddPlane(Vector3(3.004f, 0, 0), Vector3(3.004f, 1, 0), Vector3(3.004f, 0, 1));
    EXPECT_EQ(a, 0);
    EXPECT_EQ(world.planes[0].x, 1.0f);
    EXPECT_EQ(world.planes[0].w, 3.0f);
    EXPECT_EQ(world.AddPlane(Vector3(3.0f, 0, 0), Vector3(3.0f, 1, 0), Vector3(3.0f, 0, 1)), 0);
    int c = world.AddPlane(Vector3(3.02f, 0, 0), Vector3(3.02f, 1, 0), Vector3(3.02f, 0, 1));
    EXPECT_EQ(c, 1);
    EXPECT_FLOAT_EQ(world.planes[1].w, 3.02f);
    // Release leaves the plane list as it was.
    world.Release();
    EXPECT_EQ(world.planes.Count(), 2);
}

TEST(WorldZones, ReleaseTakesEntitiesOutOfZoneMemberLists) {
    World world;
    Zone* zone = new Zone();
    zone->index = world.zones.Push(zone);
    Entity* e = Spawn(world);
    zone->AddEntity(e);
    // RemoveEntity unlinks the entity from its zone, so the zone's first member and the entity's
    // zone link are both null.
    world.RemoveEntity(e);
    EXPECT_EQ(zone->firstMember, nullptr);
    EXPECT_EQ(e->zoneLinks[0].zone, nullptr);
    world.AddEntity(e);
}

}  // namespace

namespace {

// Each round registers a mesh twice, adds it and destroys it. The list stays at one entry, freed
// each time, and the slot map ends with at most 2 entries.
TEST(WorldTable, SlotMapDoesNotGrowWithChurn) {
    World world;
    for (int i = 0; i < 100; i++) {
        WorldMesh* mesh = new WorldMesh();
        world.RegisterMesh(mesh);
        world.RegisterMesh(mesh);  // re-registering takes the first free slot again
        world.AddEntity(mesh);
        EXPECT_EQ(world.meshes.Count(), 1);
        EXPECT_EQ(world.meshes[0], mesh);
        world.DestroyEntity(mesh);
        EXPECT_EQ(world.meshes[0], nullptr);
    }
    EXPECT_LE(world.entitySlots.EntryCount(), 2);
}

}  // namespace
