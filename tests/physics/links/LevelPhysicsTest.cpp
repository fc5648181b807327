/*
 * Builds level physics from floor meshes and checks what the level makes of them. It covers which
 * meshes get bodies, and with which filter, trace and barrier settings, and how line traces report
 * hits. It also covers the on-disk cache of compiled trees, named by map pack and mesh and kept in
 * step with the map file's time. Destructible groups are checked too: pairing with debris, saving
 * and loading, and activation with its chain. AddMesh registers meshes with the World before Build
 * creates, builds and starts the physics world.
 */
#include "fs/FileSystem.h"
#include "physics/world/HavokWorld.h"
#include "physics/kit/KitWorld.h"
#include "physics/world/PhysicsEngine.h"
#include "physics/world/PhysicsWorld.h"
#include "physics/world/TraceResult.h"
#include "world/World.h"

#include "physics/PhysicsTestUtil.h"

#include <sys/stat.h>
#include <utime.h>

#include <fstream>

namespace {

class LevelPhysicsTest : public ScriptedTest {
protected:
    // Each mesh is a square floor of the given half size at the given height, and extra flags are
    // ORed onto those it already has.
    WorldMesh* AddMesh(const char* name, uint32_t flags = 0, float half = 10.0f, float height = 0.0f)
    {
        WorldMesh* m = MakeFloorMesh(name, half, height);
        m->flags |= flags;
        world.AddEntity(m);
        world.RegisterMesh(m);
        return m;
    }
    PhysicsWorld* Build()
    {
        PhysicsWorld* pw = engine.CreateWorld(&world, 5.0f, 0.3f);
        // Each call builds a new world from the same World, so a test can build, delete and build
        // again to watch the cache.
        pw->BuildLevelPhysics();
        pw->Start(false);
        return pw;
    }

    TempWorkDir dir;
    PhysicsEngine engine;
    World world;
};

long ModTime(const std::string& path)
{
    struct stat st;
    // -1 marks a path that cannot be stat-ed, which the tests use to check that a file is absent.
    return stat(path.c_str(), &st) == 0 ? static_cast<long>(st.st_mtime) : -1;
}

long FileSize(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? static_cast<long>(st.st_size) : -1;
}

void SetModTime(const std::string& path, long t)
{
    // Access and modification times are both set to t.
    struct utimbuf times{static_cast<time_t>(t), static_cast<time_t>(t)};
    ASSERT_EQ(utime(path.c_str(), &times), 0) << path;
}

} // namespace

TEST_F(LevelPhysicsTest, FloorTraceAndNoTraceBodies)
{
    WorldMesh* floor = AddMesh("floor");
    WorldMesh* pane = AddMesh("pane_notrace", 0, 10.0f, 5.0f);
    PhysicsWorld* pw = Build();
    KitBody* floorBody = pw->FindMeshBody(floor);
    ASSERT_NE(floorBody, nullptr);
    EXPECT_EQ(floorBody->GetFilterInfo(), 1u);
    EXPECT_TRUE(floorBody->IsFixed());
    // After the build, the floor mesh carries the dying flag.
    EXPECT_TRUE(floor->flags & ENTITY_FLAG_DYING);

    TraceResult r{};
    ASSERT_TRUE(pw->LineTrace(Vector3(0.0f, 10.0f, 0.0f), Vector3(0.0f, -10.0f, 0.0f), r));
    // Distance is measured along the ray in world units: 10 from y = 10 down to the floor at 0.
    EXPECT_NEAR(r.distance, 10.0f, 1e-4f);
    EXPECT_NEAR(r.point.y, 0.0f, 1e-4f);
    EXPECT_NEAR(r.normal.x, 0.0f, 1e-6f);
    EXPECT_NEAR(r.normal.y, 1.0f, 1e-6f);
    EXPECT_EQ(r.body, floorBody);
    EXPECT_EQ(r.owner, floor);

    // The pane at y = 5 is excluded from the plain trace but not from the fixed-geometry trace.
    ASSERT_TRUE(pw->LineTraceFixedGeom(Vector3(0.0f, 10.0f, 0.0f), Vector3(0.0f, -10.0f, 0.0f), r));
    EXPECT_EQ(r.owner, pane);
    EXPECT_NEAR(r.distance, 5.0f, 1e-4f);
    EXPECT_TRUE(pw->LineTraceFirstHit(Vector3(0.0f, 10.0f, 0.0f), Vector3(0.0f, -10.0f, 0.0f)));
    // From y = 10 to 6, the segment ends above both the pane at 5 and the floor, so nothing is
    // hit.
    EXPECT_FALSE(pw->LineTraceFirstHit(Vector3(0.0f, 10.0f, 0.0f), Vector3(0.0f, 6.0f, 0.0f)));

    TraceResult untouched{};
    untouched.distance = -1.0f;
    // x = 50 lies beyond the floor's half size of 10, so the trace misses and leaves the result as
    // it was.
    EXPECT_FALSE(pw->LineTrace(Vector3(50.0f, 10.0f, 0.0f), Vector3(50.0f, -10.0f, 0.0f), untouched));
    EXPECT_EQ(untouched.distance, -1.0f);
    EXPECT_EQ(engine.GetHavokBodyBarrierInfo(floorBody), 0);
    delete pw;
}

TEST_F(LevelPhysicsTest, GroupsAndBarriers)
{
    WorldMesh* barrier = AddMesh("monster_barrier");
    WorldMesh* water = AddMesh("lake_water", 0x8000000 | 0x400000);
    AddMesh("ghost", 0x400000);
    AddMesh("wall_decal");
    PhysicsWorld* pw = Build();
    // Of the four meshes, only the barrier and the water get level bodies.
    EXPECT_EQ(pw->GetLevel()->levelBodies.Count(), 2);
    KitBody* b = pw->FindMeshBody(barrier);
    ASSERT_NE(b, nullptr);
    // The barrier goes to group 27, is kept out of plain traces and has barrier info 2, against 0
    // for an ordinary floor.
    EXPECT_EQ(b->GetFilterInfo(), 27u);
    EXPECT_EQ(b->GetProperty(KIT_PROPERTY_NO_TRACE), 1u);
    EXPECT_EQ(engine.GetHavokBodyBarrierInfo(b), 2);
    KitBody* w = pw->FindMeshBody(water);
    ASSERT_NE(w, nullptr);
    // Water with flags 0x8000000 | 0x400000 lands in group 7 and stays traceable, while 0x400000
    // alone gave the ghost no body.
    EXPECT_EQ(w->GetFilterInfo(), 7u);
    EXPECT_EQ(w->GetProperty(KIT_PROPERTY_NO_TRACE), 0u);
    // Moving the body to another group replaces its filter value.
    EXPECT_TRUE(pw->SetMeshCollisionGroup(water, true, 24));
    EXPECT_EQ(w->GetFilterInfo(), 24u);
    delete pw;
}

TEST_F(LevelPhysicsTest, MoppCacheIsWrittenReusedAndRebuilt)
{
    // The pack name is upper case, but the cache path below is all lower case.
    world.meshPackNames.Push(String("Level.MPK"));
    WorldMesh* floor = AddMesh("Floor");
    floor->packIndex = 0;
    const std::string map = dir.Path("data/maps/level.mpk");
    ASSERT_NO_THROW(std::filesystem::create_directories(dir.Path("data/maps")));
    // The map file only has to exist and carry a time.
    std::ofstream(map) << "map";
    SetModTime(map, 1000000000);
    const std::string cache = dir.Path("data/maps/moppcode/level.mpk/floor4.mopp");

    // The first build finds no cache and writes one.
    delete Build();
    long size = FileSize(cache);
    ASSERT_GT(size, 20) << cache;

    // Second start: read, nothing written.
    SetModTime(cache, 1100000000);
    // The cache time of 1100000000 is later than the map's 1000000000, so the build reads the
    // file; the unchanged time shows nothing was written.
    PhysicsWorld* pw = Build();
    EXPECT_EQ(ModTime(cache), 1100000000);
    TraceResult r{};
    EXPECT_TRUE(pw->LineTrace(Vector3(1.0f, 10.0f, 1.0f), Vector3(1.0f, -10.0f, 1.0f), r));
    delete pw;

    // A truncated file is rebuilt and rewritten.
    ASSERT_EQ(truncate(cache.c_str(), 30), 0);
    // The time is set again so that the cache is newer than the map before the next build.
    SetModTime(cache, 1100000000);
    pw = Build();
    EXPECT_EQ(FileSize(cache), size);
    EXPECT_TRUE(pw->LineTrace(Vector3(1.0f, 10.0f, 1.0f), Vector3(1.0f, -10.0f, 1.0f), r));
    delete pw;

    // A map newer than the cache empties the set's folder.
    const std::string other = dir.Path("data/maps/moppcode/level.mpk/other9.mopp");
    // A stray file in the same folder shows whether the folder gets cleared.
    std::ofstream(other) << "x";
    SetModTime(cache, 1100000000);
    // The map now dates from 1200000000, newer than the cache. The build removes the folder's
    // files, then compiles and writes the cache again with a fresh time.
    SetModTime(map, 1200000000);
    delete Build();
    EXPECT_EQ(FileSize(other), -1);
    EXPECT_EQ(FileSize(cache), size);
    EXPECT_NE(ModTime(cache), 1100000000);
}

TEST_F(LevelPhysicsTest, CacheNamesStayInsideTheCacheFolder)
{
    // A pack named .. would put the cache at data/maps/moppcode/../floor4.mopp, which is
    // data/maps/floor4.mopp; a mesh name starting with .. is the second case.
    world.meshPackNames.Push(String(".."));
    WorldMesh* evil = AddMesh("floor");
    evil->packIndex = 0;
    WorldMesh* dots = AddMesh("..floor");
    PhysicsWorld* pw = Build();
    // Bodies are made; their trees are simply not cached.
    EXPECT_NE(pw->FindMeshBody(evil), nullptr);
    EXPECT_NE(pw->FindMeshBody(dots), nullptr);
    // No path is produced for the .. pack, and no file appears where it would have led.
    EXPECT_EQ(pw->GetLevel()->GetMoppFilePath(evil, nullptr, nullptr).Length(), 0);
    EXPECT_EQ(FileSize(dir.Path("data/maps/floor4.mopp")), -1);
    delete pw;
}

TEST_F(LevelPhysicsTest, DestructibleGroupsPairWithTheirDebrisByKey)
{
    const uint32_t phys = 0x1000000;
    // These make two static groups, with keys physdest3 and physdest31. All three debris names
    // begin with physdest3, and barrel_physdest9 matches neither key.
    WorldMesh* stat3 = AddMesh("crate_statdest3Shape");
    WorldMesh* stat31 = AddMesh("crate_statdest31Shape");
    WorldMesh* a = AddMesh("crate_physdest3_a", phys);
    WorldMesh* b = AddMesh("crate_physdest3_b", phys);
    WorldMesh* c = AddMesh("crate_physdest31_a", phys);
    WorldMesh* lost = AddMesh("barrel_physdest9", phys);
    PhysicsWorld* pw = Build();
    HavokWorld* h = pw->GetLevel();
    // Each static mesh makes a group and takes a slot.
    ASSERT_EQ(h->meshGroups.Count(), 2);
    EXPECT_EQ(h->meshGroupSlots, 2);
    EXPECT_EQ(h->meshGroups[0]->Mesh, stat3);
    EXPECT_EQ(h->meshGroups[1]->Mesh, stat31);
    EXPECT_NE(h->meshGroups[0]->StaticBody, nullptr);
    // Debris leaves the World; it is taken first, then from the back.
    EXPECT_EQ(a->world, nullptr);
    // Unmatched debris leaves the World too, and none stays pending.
    EXPECT_EQ(lost->world, nullptr);
    const Array<WorldMesh*>& debris = h->meshGroups[0]->Debris;
    ASSERT_EQ(debris.Count(), 3);
    EXPECT_EQ(debris[0], a);
    // c, named physdest31_a, goes to group 0 because its name begins with that group's key
    // physdest3, which leaves group 1 with nothing.
    EXPECT_EQ(debris[1], c);
    EXPECT_EQ(debris[2], b);
    EXPECT_EQ(h->meshGroups[1]->Debris.Count(), 0);
    EXPECT_EQ(h->pendingDebris.Count(), 0);

    // The key is the name from statdest on, with statdest turned into physdest and a closing Shape
    // removed: crate_statdest3Shape gives physdest3.
    EXPECT_STREQ(HavokWorld::MakeDebrisKey("crate_statdest3Shape").c_str(), "physdest3");
    // Only the closing Shape goes; the lower-case shape_ inside stays.
    EXPECT_STREQ(HavokWorld::MakeDebrisKey("x_statdest_shape_Shape").c_str(), "physdest_shape_");
    // Without a closing Shape, nothing is removed.
    EXPECT_STREQ(HavokWorld::MakeDebrisKey("x_statdest_tail").c_str(), "physdest_tail");
    delete pw;
}

TEST_F(LevelPhysicsTest, SaveSectionKeepsGroupSlots)
{
    for (int i = 0; i < 4; ++i) {
        WorldMesh* m = AddMesh(Format("wall_statdest%dShape", i).c_str());
        // Groups are numbered 0 to 3 through meshGroup.
        m->meshGroup = static_cast<uint8_t>(i);
    }
    PhysicsWorld* pw = Build();
    HavokWorld* h = pw->GetLevel();
    ActiveMeshGroupParams p;
    p.Notify = 1;
    p.DeleteTime = 3.0f;
    h->ActiveMeshGroupSetActivationParams(2, p);
    h->ActiveMeshGroupEnable(1, false);
    // A delete time of zero removes group 2 at once, leaving three groups.
    h->SetTimeToDeleteMeshGroup(2, 0.0f, 0.0f);
    ASSERT_EQ(h->meshGroups.Count(), 3);

    Stream* out = gFileSystem.OpenForWrite("save.bin", "wb");
    ASSERT_NE(out, nullptr);
    ASSERT_TRUE(engine.SavePhysics(*out));
    gFileSystem.Close(out);
    delete pw;

    // The fresh build makes all four groups again, so loading must remove group 2 and disable
    // group 1 as saved.
    PhysicsWorld* fresh = Build();
    Stream* in = gFileSystem.Open("save.bin", "rb");
    ASSERT_NE(in, nullptr);
    EXPECT_TRUE(engine.LoadPhysics(*in));
    gFileSystem.Close(in);
    HavokWorld* f = fresh->GetLevel();
    ASSERT_EQ(f->meshGroups.Count(), 3);
    // Only group 2's parameters were set, and they come back even though that group is gone.
    EXPECT_EQ(f->meshGroupParams.size(), 1u);
    EXPECT_EQ(f->meshGroupParams[2].DeleteTime, 3.0f);
    for (int i = 0; i < f->meshGroups.Count(); ++i) {
        EXPECT_NE(f->meshGroups[i]->Index, 2);
        EXPECT_EQ((f->meshGroups[i]->Flags & MESH_GROUP_DISABLED) != 0, f->meshGroups[i]->Index == 1);
    }
    delete fresh;
}

TEST_F(LevelPhysicsTest, ActivationShowsDebrisAndRunsTheChain)
{
    const uint32_t phys = 0x1000000;
    // Group 5 at x in [-1, 1]; group 6 touches it; group 7 stands apart.
    WorldMesh* five = AddMesh("wall_statdest5Shape", 0, 1.0f);
    five->meshGroup = 5;
    WorldMesh* six = AddMesh("wall_statdest6Shape", 0, 1.0f);
    six->meshGroup = 6;
    six->worldBox = AABB(Vector3(1.0f, 0.0f, -1.0f), Vector3(3.0f, 0.0f, 1.0f));
    WorldMesh* seven = AddMesh("wall_statdest7Shape", 0, 1.0f);
    seven->meshGroup = 7;
    seven->worldBox = AABB(Vector3(10.0f, 0.0f, -1.0f), Vector3(12.0f, 0.0f, 1.0f));
    // The piece, named physdest5, is debris for group 5 and leaves the World at build.
    WorldMesh* piece = AddMesh("wall_physdest5_a", phys, 0.5f);
    Entity child;
    five->children.Push(&child);
    PhysicsWorld* pw = Build();
    HavokWorld* h = pw->GetLevel();
    ASSERT_EQ(h->meshGroups.Count(), 3);
    EXPECT_EQ(piece->world, nullptr);
    ActiveMeshGroupParams notify;
    notify.Notify = 1;
    h->ActiveMeshGroupSetActivationParams(5, notify);
    // Group 5 is disabled here, yet the activation below still runs.
    h->ActiveMeshGroupEnable(5, false);

    // Activating group 5 also takes group 6, whose box touches it, and leaves group 7, nine units
    // past the shared edge.
    h->ActiveMeshGroupActivate(5);
    ASSERT_EQ(h->meshGroups.Count(), 1);
    EXPECT_EQ(h->meshGroups[0]->Mesh, seven);
    EXPECT_EQ(five->world, nullptr);
    EXPECT_EQ(six->world, nullptr);
    EXPECT_EQ(seven->world, &world);
    // Children of an activated mesh are hidden, not removed.
    EXPECT_TRUE(child.flags & ENTITY_FLAG_NODRAW);
    EXPECT_EQ(piece->world, &world);
    // Released debris gets a time to die between 10 and 20.
    EXPECT_GE(piece->timeToDie, 10.0f);
    EXPECT_LE(piece->timeToDie, 20.0f);
    EXPECT_FALSE(h->levelBodies[0]->IsInWorld());
    std::vector<std::string> msgs = Messages();
    ASSERT_EQ(msgs.size(), 1u);
    // With Notify set, the activation posts one message naming group 5 followed by zeros.
    EXPECT_EQ(msgs[0], "EXPLODEMESH,5,0,0,0");
    // The child lives on this stack frame, so it is taken off the mesh before the world is
    // deleted.
    five->children.Reset(0);
    delete pw;
}
