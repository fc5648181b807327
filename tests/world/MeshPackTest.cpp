/*
 * Tests the World's mesh pack format and the loaders built on it. SaveMeshList writes the meshes
 * as records followed by a trailer of record offsets, a count and a magic value, and LoadMeshList
 * reads them back into a heap array. LoadMeshPakFile also uses each record's name to send it to
 * the level meshes, zones, portals, anti-portals, special zones or fog volumes. Corrupted,
 * truncated or reordered packs must load nothing, and whatever a damaged pack does load must index
 * only its own vertices. The second group loads object packages with LoadMeshPak, up to
 * World::kMaxPackages of them.
 */
#include "WorldTestUtil.h"

#include "world/AntiPortal.h"
#include "world/FogVolume.h"
#include "world/PackageCache.h"
#include "world/Portal.h"
#include "world/Zone.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// One triangle in z = 0 with +z normals, one group with two texture layers (the second scaled by 8
// in u), and mesh texture and lightmap names, giving a round trip several fields to compare; ntu
// sets MESH_FLAG_NTU.
WorldMesh* MakeTriangleMesh(const char* name, bool ntu) {
    WorldMesh* mesh = new WorldMesh();
    mesh->name = String(name);
    mesh->vertices.Resize(3);
    SetVertex(*mesh, 0, 0, 0, 0);
    SetVertex(*mesh, 1, 1, 0, 0);
    SetVertex(*mesh, 2, 0, 1, 0);
    mesh->normals.Resize(3);
    for (int i = 0; i < 3; i++) {
        mesh->normals[i] = MeshNormal{0, 0, 1};
    }
    mesh->indices.Push(0);
    mesh->indices.Push(1);
    mesh->indices.Push(2);
    mesh->groups.Resize(1);
    mesh->groups[0].textureName = String("brick");
    mesh->groups[0].layers[0].name = String("brick");
    mesh->groups[0].layers[1].name = String("detail");
    mesh->groups[0].layers[1].scaleU = 8.0f;
    mesh->groups[0].primitiveCount = 1;
    mesh->textureName = String("walls");
    mesh->lightmap.name = String("lm0");
    if (ntu) {
        mesh->flags |= MESH_FLAG_NTU;
    }
    mesh->ComputeBounds();
    return mesh;
}

// Saves the meshes to path and then deletes them, so callers hand over ownership and must not use
// the pointers afterwards.
void SaveList(const std::string& path, std::initializer_list<WorldMesh*> list) {
    Array<WorldMesh*> meshes;
    for (WorldMesh* m : list) {
        meshes.Push(m);
    }
    ASSERT_TRUE(World::SaveMeshList(path.c_str(), meshes));
    for (WorldMesh* m : list) {
        delete m;
    }
}

class MeshPackTest : public ::testing::Test {
protected:
    TempDir dir;
    // Initialised after dir because dir is declared first, so dir.File can already be called here.
    std::string pack = dir.File("level.mpk");
};

TEST_F(MeshPackTest, FourRecordPackIsSortedByNameWithRunningMeshIds) {
    // Record order is floor_a, zone_hall, wall_b, glass_pane, and ids follow that order, including
    // the records that do not become level meshes.
    SaveList(pack, {MakeTriangleMesh("floor_a", false), MakeBoxMesh("zone_hall", 0, 0, 0, 4, 4, 4),
                    MakeTriangleMesh("wall_b", false), MakeTriangleMesh("glass_pane", false)});
    World world;
    ASSERT_TRUE(world.LoadMeshPakFile(pack.c_str()));

    ASSERT_EQ(world.meshes.Count(), 2);
    EXPECT_STREQ(world.meshes[0]->name.c_str(), "floor_a");
    EXPECT_STREQ(world.meshes[1]->name.c_str(), "wall_b");
    // The zone's record took id 1; the discarded glass took id 3.
    EXPECT_EQ(world.meshes[0]->mapId, 0);
    EXPECT_EQ(world.meshes[1]->mapId, 2);
    // One past the last id handed out, which was 3.
    EXPECT_EQ(world.nextMeshNumber, 4);
    EXPECT_EQ(world.meshes[0]->packIndex, 0);
    // Meshes loaded from a pack do not carry ENTITY_FLAG_FROMMAP.
    EXPECT_EQ(world.meshes[0]->flags & ENTITY_FLAG_FROMMAP, 0u);
    // Level meshes are active entities with indices 1 and 2.
    EXPECT_EQ(world.meshes[0]->index, 1);
    EXPECT_EQ(world.meshes[1]->index, 2);
    EXPECT_EQ(world.GetEntityByIndex(2), world.meshes[1]);
    // The active entity list starts with the mesh added last.
    EXPECT_EQ(world.activeEntities, world.meshes[1]);

    ASSERT_EQ(world.zones.Count(), 1);
    EXPECT_EQ(world.zones[0]->index, 0);
    // The zone keeps the box's 8 corners and is marked ZONE_BOXSHAPED.
    EXPECT_TRUE(world.zones[0]->flags & ZONE_BOXSHAPED);
    EXPECT_EQ(world.zones[0]->vertices.Count(), 8);
    // world.glasses stays empty, and glass_pane is not among the level meshes either.
    EXPECT_EQ(world.glasses.Count(), 0);
    ASSERT_EQ(world.meshPackNames.Count(), 1);
    // Only the file name is kept, without the temporary directory.
    EXPECT_STREQ(world.meshPackNames[0].c_str(), "level.mpk");
}

TEST_F(MeshPackTest, ZoneWeldsEqualPositionsInOrderOfFirstAppearance) {
    // A box whose every triangle corner is a vertex of its own (36), some
    // written as -0.0: the zone keeps the 8 distinct corners.
    WorldMesh* box = MakeBoxMesh("zone_weld", 0, 0, 0, 2, 2, 2);
    // loose keeps its box shape but gets 36 separate vertices, one per triangle corner, copied
    // through box's indices, with indices that simply count from 0 to 35.
    WorldMesh* loose = MakeBoxMesh("zone_weld", 0, 0, 0, 1, 1, 1);
    loose->vertices.Resize(36);
    for (int i = 0; i < 36; i++) {
        Vector3 p = box->VertexPosition(box->indices[i]);
        // x values of 0 are stored as -0.0; since -0.0 == 0.0 in float comparison, a weld that
        // compares values still finds 8 corners, while one that compared bits would find more.
        SetVertex(*loose, i, p.x == 0.0f ? -0.0f : p.x, p.y, p.z);
        loose->indices[i] = static_cast<uint16_t>(i);
    }
    loose->ComputeBounds();
    delete box;
    SaveList(pack, {loose});
    World world;
    ASSERT_TRUE(world.LoadMeshPakFile(pack.c_str()));
    ASSERT_EQ(world.zones.Count(), 1);
    const Zone& zone = *world.zones[0];
    EXPECT_EQ(zone.vertices.Count(), 8);
    EXPECT_TRUE(zone.flags & ZONE_BOXSHAPED);
    ASSERT_EQ(zone.indices.Count(), 36);
    // The first triangle's corners come first, in order.
    EXPECT_EQ(zone.indices[0], 0);
    EXPECT_EQ(zone.indices[1], 1);
    EXPECT_EQ(zone.indices[2], 2);
    for (int i = 0; i < 36; i++) {
        ASSERT_LT(zone.indices[i], 8);
    }
    EXPECT_TRUE(zone.ContainsPoint(Vector3(1, 1, 1)));
    EXPECT_FALSE(zone.ContainsPoint(Vector3(3, 1, 1)));
}

TEST_F(MeshPackTest, SpecialMeshesGoToTheirLists) {
    // Name parts decide each record's list; the cases include a zone tagged both death and ice, a
    // mixed-case ladder zone, two anti-portal kinds, and two _actgrp meshes.
    SaveList(pack, {MakeQuadMesh("door_portal_zone", 2.0f), MakeBoxMesh("pillar_antyp", 0, 0, 0, 1, 1, 1),
                    MakeBoxMesh("gate_antypswitch", 0, 0, 0, 1, 2, 1),
                    MakeBoxMesh("zone_death_ice", 0, 0, 0, 1, 1, 1), MakeBoxMesh("zone_ice", 0, 0, 0, 1, 1, 1),
                    MakeBoxMesh("zone_LADDER", 0, 0, 0, 1, 1, 1), MakeBoxMesh("zone_lift_switch", 0, 0, 0, 1, 1, 1),
                    MakeBoxMesh("zone_a", 0, 0, 0, 1, 1, 1), MakeBoxMesh("zone_b", 1, 0, 0, 2, 1, 1),
                    MakeBoxMesh("hall_volfog", 0, 0, 0, 3, 3, 3), MakeBoxMesh("lamp_vollight", 0, 0, 0, 1, 1, 1),
                    MakeTriangleMesh("crate_barrier_actgrp3", false), MakeTriangleMesh("wall_actgrpx", false),
                    MakeTriangleMesh("window_glass", true)});
    World world;
    ASSERT_TRUE(world.LoadMeshPakFile(pack.c_str()));

    ASSERT_EQ(world.portals.Count(), 1);
    EXPECT_EQ(world.portals[0]->outline.count, 4);
    EXPECT_EQ(world.portals[0]->backOutline.count, 4);
    EXPECT_EQ(world.portals[0]->planeIndex, 0);
    // The plain anti-portal gets "_antyp0" appended to its name; the _antypswitch one starts
    // disabled.
    ASSERT_EQ(world.antiPortals.Count(), 2);
    EXPECT_STREQ(world.antiPortals[0]->name.c_str(), "pillar_antyp_antyp0");
    EXPECT_FALSE(world.antiPortals[0]->disabled);
    EXPECT_TRUE(world.antiPortals[1]->disabled);
    // zone_death_ice counts as a death zone only, since iceZones holds just zone_ice; zone_LADDER
    // shows the ladder tag is matched regardless of case.
    EXPECT_EQ(world.deathZones.Count(), 1);
    EXPECT_EQ(world.iceZones.Count(), 1);
    EXPECT_EQ(world.ladderZones.Count(), 1);
    EXPECT_EQ(world.switchZones.Count(), 1);
    // Special zones get index -1; only plain zones are numbered: zone_a 0 and zone_b 1.
    EXPECT_EQ(world.deathZones[0]->index, -1);
    ASSERT_EQ(world.zones.Count(), 2);
    EXPECT_EQ(world.zones[1]->index, 1);
    ASSERT_EQ(world.fogVolumes.Count(), 2);
    // Fog volumes keep pack order: _volfog gives kind 1 and _vollight kind 0, each with a default
    // density of 20 and the box's 8 corners.
    EXPECT_EQ(world.fogVolumes[0]->kind, 1);
    EXPECT_EQ(world.fogVolumes[1]->kind, 0);
    EXPECT_EQ(world.fogVolumes[0]->type, ENTITY_FOGVOLUME);
    EXPECT_EQ(world.fogVolumes[0]->density, 20.0f);
    EXPECT_EQ(world.fogVolumes[0]->colour.GetValue(), 0x00FFFFFFu);
    EXPECT_EQ(world.fogVolumes[0]->vertices.Count(), 8);
    ASSERT_EQ(world.meshes.Count(), 3);
    // crate_barrier_actgrp3 gets meshGroup 3 and is not drawn; wall_actgrpx, with no digit, gets
    // group 0.
    EXPECT_EQ(world.meshes[0]->flags & ENTITY_FLAG_NODRAW, ENTITY_FLAG_NODRAW);
    EXPECT_EQ(world.meshes[0]->meshGroup, 3);
    EXPECT_EQ(world.meshes[1]->meshGroup, 0);
    // Without a glass unit the pane stays a level mesh.
    EXPECT_STREQ(world.meshes[2]->name.c_str(), "window_glass");

    // Release empties every list and the index table, leaving the single entity that a new World
    // also holds.
    world.Release();
    EXPECT_EQ(world.meshes.Count(), 0);
    EXPECT_EQ(world.zones.Count() + world.deathZones.Count() + world.switchZones.Count(), 0);
    EXPECT_EQ(world.GetEntityByIndex(1), nullptr);
    EXPECT_EQ(world.entities.Count(), 1);
}

TEST_F(MeshPackTest, MeshListRoundTripsByteForByte) {
    SaveList(pack, {MakeTriangleMesh("a", false), MakeTriangleMesh("b", true), MakeBoxMesh("c", 0, 0, 0, 1, 2, 3)});
    // The first save is the reference: loading it and saving again must give the same bytes.
    std::vector<uint8_t> first = ReadFileBytes(pack);
    ASSERT_GT(first.size(), 100u);

    // LoadMeshList returns a heap array; the caller deletes the meshes and then the array.
    Array<WorldMesh*>* loaded = World::LoadMeshList(pack.c_str());
    ASSERT_EQ(loaded->Count(), 3);
    EXPECT_TRUE((*loaded)[1]->flags & MESH_FLAG_NTU);
    EXPECT_STREQ((*loaded)[0]->textureName.c_str(), "walls");
    EXPECT_STREQ((*loaded)[0]->lightmap.name.c_str(), "lm0");
    EXPECT_EQ((*loaded)[0]->groups[0].layers[1].scaleU, 8.0f);
    std::string again = dir.File("again.mpk");
    ASSERT_TRUE(World::SaveMeshList(again.c_str(), *loaded));
    EXPECT_EQ(ReadFileBytes(again), first);
    for (WorldMesh* m : *loaded) {
        delete m;
    }
    delete loaded;
}

TEST_F(MeshPackTest, WrongMagicOrCountLoadsNoMeshes) {
    SaveList(pack, {MakeTriangleMesh("a", false)});
    std::vector<uint8_t> good = ReadFileBytes(pack);
    // Each case overwrites one 4-byte field counted from the end: the magic is the last 4 bytes,
    // the record count is the 4 before it, and with one record its only offset is the 4 before
    // that.
    struct Case {
        const char* what;
        size_t offset;  // from the end
        uint32_t value;
    } cases[] = {
        {"wrong magic", 4, 0xDEADBEEE},
        {"count zero", 8, 0},
        {"negative count", 8, 0xFFFFFFFF},
        {"count past the file", 8, 4096},
        {"count above the limit", 8, 5000},
        {"offset past the table", 12, 0x7FFFFFF0},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = good;
        size_t at = bytes.size() - c.offset;
        std::memcpy(&bytes[at], &c.value, 4);
        WriteFileBytes(pack, bytes, bytes.size());
        World world;
        // Stderr is captured only to keep the loader's complaints out of the test output.
        testing::internal::CaptureStderr();
        world.LoadMeshPakFile(pack.c_str());
        testing::internal::GetCapturedStderr();
        // A refused pack adds no meshes and no entities beyond the one a new World holds.
        EXPECT_EQ(world.meshes.Count(), 0) << c.what;
        EXPECT_EQ(world.entities.Count(), 1) << c.what;
        // LoadMeshList returns an array even then, and it is empty.
        Array<WorldMesh*>* list = World::LoadMeshList(pack.c_str());
        EXPECT_EQ(list->Count(), 0) << c.what;
        delete list;
    }
}

TEST_F(MeshPackTest, OffsetsThatNameARecordAgainAreRefused) {
    SaveList(pack, {MakeTriangleMesh("a", false), MakeTriangleMesh("b", false)});
    std::vector<uint8_t> good = ReadFileBytes(pack);
    // A two-record pack ends in 16 bytes: two offsets, then the count and the magic; records is
    // where the offset table starts.
    const size_t records = good.size() - 16;  // two offsets, count, magic
    uint32_t second;
    // The second record's offset, as saved.
    std::memcpy(&second, &good[records + 4], 4);
    // Offsets must rise in file order, and each must start at or after the end of the previous
    // record. A repeated offset, a backwards pair or an offset 4 bytes into the first record each
    // load nothing rather than a partial list.
    struct Case {
        const char* what;
        std::vector<uint32_t> offsets;
        int loaded;
    } cases[] = {
        {"in file order", {0, second}, 2},
        {"one record three times", {0, 0, 0}, 0},
        {"backwards", {second, 0}, 0},
        {"inside the first record", {0, 4}, 0},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes(good.begin(), good.begin() + records);
        // Appends v least significant byte first, the order the saved trailer uses, as the "in
        // file order" case loading both records shows.
        auto u32 = [&bytes](uint32_t v) {
            for (int i = 0; i < 4; i++) {
                bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
            }
        };
        for (uint32_t o : c.offsets) {
            u32(o);
        }
        u32(static_cast<uint32_t>(c.offsets.size()));
        u32(0xDEADBEEF);
        WriteFileBytes(pack, bytes, bytes.size());
        Array<WorldMesh*>* list = World::LoadMeshList(pack.c_str());
        EXPECT_EQ(list->Count(), c.loaded) << c.what;
        for (int i = 0; i < list->Count(); i++) {
            delete (*list)[i];
        }
        delete list;
        World world;
        testing::internal::CaptureStderr();
        // LoadMeshPakFile reports success only when some meshes were loaded.
        EXPECT_EQ(world.LoadMeshPakFile(pack.c_str()), c.loaded > 0) << c.what;
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(world.meshes.Count(), c.loaded) << c.what;
    }
}

TEST_F(MeshPackTest, MissingOrDamagedPackReportsFailure) {
    World world;
    testing::internal::CaptureStderr();
    // A missing pack fails and names the file on stderr.
    EXPECT_FALSE(world.LoadMeshPakFile(dir.File("none.mpk").c_str()));
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("none.mpk"), std::string::npos);

    SaveList(pack, {MakeTriangleMesh("a", false)});
    std::vector<uint8_t> bytes = ReadFileBytes(pack);
    // The last byte belongs to the magic, so zeroing it makes the trailer unrecognised.
    bytes[bytes.size() - 1] = 0;
    WriteFileBytes(pack, bytes, bytes.size());
    testing::internal::CaptureStderr();
    EXPECT_FALSE(world.LoadMeshPakFile(pack.c_str()));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("level.mpk"), std::string::npos);
}

TEST_F(MeshPackTest, EveryTruncationFailsCleanly) {
    SaveList(pack, {MakeTriangleMesh("floor", false), MakeBoxMesh("zone_a", 0, 0, 0, 1, 1, 1)});
    std::vector<uint8_t> good = ReadFileBytes(pack);
    // Cut the records short but keep a valid trailer (the worst case), and
    // also cut the file itself short.
    const size_t trailer = 4 * 2 + 8;
    // The records are cut to their first cut bytes and followed by the original trailer, so the
    // records the trailer describes run past what is left.
    for (size_t cut = 0; cut + trailer < good.size(); cut++) {
        std::vector<uint8_t> bytes(good.begin(), good.begin() + cut);
        bytes.insert(bytes.end(), good.end() - trailer, good.end());
        WriteFileBytes(pack, bytes, bytes.size());
        World world;
        testing::internal::CaptureStderr();
        bool ok = world.LoadMeshPakFile(pack.c_str());
        testing::internal::GetCapturedStderr();
        EXPECT_FALSE(ok) << "cut " << cut;
        // Nothing from a failed load stays in the World, zones included.
        EXPECT_EQ(world.meshes.Count() + world.zones.Count(), 0) << "cut " << cut;
    }
    // Plain truncation: every shorter length, including the empty file, must fail.
    for (size_t len = 0; len < good.size(); len++) {
        WriteFileBytes(pack, good, len);
        World world;
        testing::internal::CaptureStderr();
        bool ok = world.LoadMeshPakFile(pack.c_str());
        testing::internal::GetCapturedStderr();
        EXPECT_FALSE(ok) << "length " << len;
        EXPECT_EQ(world.meshes.Count() + world.zones.Count(), 0) << "length " << len;
    }
}

TEST_F(MeshPackTest, FlippedBytesNeverReadOutOfBounds) {
    SaveList(pack, {MakeTriangleMesh("floor", false), MakeBoxMesh("zone_a", 0, 0, 0, 1, 1, 1)});
    std::vector<uint8_t> good = ReadFileBytes(pack);
    for (size_t at = 0; at < good.size(); at++) {
        std::vector<uint8_t> bytes = good;
        // Each byte in turn is inverted; a load may still succeed, but only with consistent data.
        bytes[at] ^= 0xFF;
        WriteFileBytes(pack, bytes, bytes.size());
        World world;
        testing::internal::CaptureStderr();
        bool ok = world.LoadMeshPakFile(pack.c_str());
        testing::internal::GetCapturedStderr();
        if (ok) {
            // Whatever loaded is consistent: every index names a vertex.
            for (int i = 0; i < world.meshes.Count(); i++) {
                EXPECT_TRUE(world.meshes[i]->IndicesInRange()) << "byte " << at;
            }
        }
    }
}

TEST_F(MeshPackTest, IndexPastTheVerticesIsRefused) {
    WorldMesh* bad = MakeTriangleMesh("floor", false);
    // Index 3 with only vertices 0 to 2 makes the whole pack fail.
    bad->indices[2] = 3;
    SaveList(pack, {bad});
    World world;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(world.LoadMeshPakFile(pack.c_str()));
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(world.meshes.Count(), 0);
}

TEST(MeshRecord, ReaderKeepsFirstMeshTextureAndLastLightmapAndIdentityMatrix) {
    WorldMesh mesh;
    mesh.name = String("m");
    mesh.groups.Resize(2);
    mesh.textureName = String("t");
    mesh.lightmap.name = String("lm");
    // The matrix is written, but the reader resets it to identity, as the zero translation shows.
    mesh.matrix = Matrix4::MakeTranslation(5, 6, 7);
    BufferStream s;
    // A single record on its own, with no pack trailer.
    ASSERT_TRUE(mesh.WriteRecord(s.file));
    s.Rewind();
    WorldMesh back;
    ASSERT_TRUE(back.ReadRecord(s.file));
    EXPECT_STREQ(back.textureName.c_str(), "t");
    EXPECT_STREQ(back.lightmap.name.c_str(), "lm");
    EXPECT_EQ(back.matrix.GetTranslation(), Vector3(0, 0, 0));
    EXPECT_EQ(back.groups.Count(), 2);
    EXPECT_EQ(back.groups[0].textureName.Size(), 0);

    // A wrong magic leaves the mesh as it was.
    uint8_t zero[8] = {};
    MemFile junk;
    junk.Attach(zero, 8, false);
    // Eight zero bytes do not start a record, so ReadRecord fails and the name read earlier is
    // untouched.
    EXPECT_FALSE(back.ReadRecord(junk));
    EXPECT_STREQ(back.name.c_str(), "m");
}

}  // namespace

namespace {

class ObjectPackageTest : public ::testing::Test {
protected:
    TempDir dir;
    std::string path = dir.File("level.dat");
};

// The package's six entries, in order: plain zone, death zone, portal, anti-portal, floor mesh,
// ladder zone; the zones are told apart by name.
TEST_F(ObjectPackageTest, ZonesPortalsAndMeshesComeFromThePackage) {
    Zone plain, death, ladder;
    plain.name = String("zone_hall");
    plain.box = AABB(Vector3(0, 0, 0), Vector3(4, 4, 4));
    death.name = String("zone_pit_DEATH");
    ladder.name = String("zone_ladder");
    Portal portal;
    portal.name = String("door_portal");
    portal.outline.AddVertex(Vector3(4, 0, 0));
    portal.outline.AddVertex(Vector3(4, 2, 0));
    portal.outline.AddVertex(Vector3(4, 2, 2));
    WorldMesh* box = MakeBoxMesh("pillar", 0, 0, 0, 1, 1, 1);
    AntiPortal anti(*box);
    WorldMesh* floor = MakeQuadMesh("floor", 0.0f);
    // The mesh objects are deleted only after WritePackage has used them.
    WritePackage(path, {&plain, &death, &portal, &anti, floor, &ladder});
    delete box;
    delete floor;

    World world;
    ASSERT_TRUE(world.LoadMeshPak(path.c_str()));
    EXPECT_EQ(world.packageCount, 1);
    // GetEntryName counts from 0, so entry 1 is the death zone, and entry 6, one past the end,
    // gives an empty name.
    EXPECT_STREQ(GetEntryName(*world.packages[0], 1).c_str(), "zone_pit_DEATH");
    EXPECT_STREQ(GetEntryName(*world.packages[0], 6).c_str(), "");
    ASSERT_EQ(world.zones.Count(), 1);
    EXPECT_EQ(world.zones[0]->index, 0);
    EXPECT_EQ(world.zones[0]->box.max, Vector3(4, 4, 4));
    EXPECT_EQ(world.deathZones.Count(), 1);
    EXPECT_EQ(world.ladderZones.Count(), 1);
    ASSERT_EQ(world.portals.Count(), 1);
    EXPECT_EQ(world.portals[0]->planeIndex, 0);
    // The back outline runs the front one backwards: its first vertex is the last one added, (4,
    // 2, 2).
    EXPECT_EQ(world.portals[0]->backOutline.vertices[0], Vector3(4, 2, 2));
    EXPECT_EQ(world.antiPortals.Count(), 0);  // walked, not kept
    ASSERT_EQ(world.meshes.Count(), 1);
    // A mesh from a package records the package's path as its fileName.
    EXPECT_STREQ(world.meshes[0]->fileName.c_str(), path.c_str());
    EXPECT_EQ(world.meshes[0]->mapId, 0);
    EXPECT_EQ(world.meshes[0]->vertices.Count(), 4);
    // As with mesh packs, the first level mesh gets entity index 1.
    EXPECT_EQ(world.GetEntityByIndex(1), world.meshes[0]);
    world.Release();
    EXPECT_EQ(world.packageCount, 0);
}

TEST_F(ObjectPackageTest, SeventeenthPackageAndMissingFileAreRefused) {
    WorldMesh* floor = MakeQuadMesh("floor", 0.0f);
    WritePackage(path, {floor});
    delete floor;
    World world;
    // Each load of the one-mesh package succeeds until World::kMaxPackages are held, adding one
    // mesh each time.
    for (int i = 0; i < World::kMaxPackages; i++) {
        ASSERT_TRUE(world.LoadMeshPak(path.c_str())) << i;
    }
    testing::internal::CaptureStderr();
    // One more package and a missing file both fail, each naming its file on stderr, and neither
    // changes packageCount or the mesh count.
    EXPECT_FALSE(world.LoadMeshPak(path.c_str()));
    EXPECT_FALSE(world.LoadMeshPak(dir.File("missing.dat").c_str()));
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("level.dat"), std::string::npos);
    EXPECT_NE(err.find("missing.dat"), std::string::npos);
    EXPECT_EQ(world.packageCount, World::kMaxPackages);
    EXPECT_EQ(world.meshes.Count(), World::kMaxPackages);
}

}  // namespace
