/*
 * Checks WorldMesh behaviour: flags derived from a mesh's name and lightmap, geometry helpers,
 * texture time and specular light slots, the entity section round trip, FogVolume copying, and
 * creation from a package file with and without the entity cache. It ends with the Mesh record
 * round trip and SetMapName. Most tests build meshes with the box helper from the test utilities.
 * The factory tests write a one-object package in SetUp and read it back through
 * World::CreateEntity.
 */
#include "WorldTestUtil.h"

#include "core/StreamValue.h"
#include "world/FogVolume.h"
#include "world/WorldHost.h"

#include <gtest/gtest.h>

namespace {

// Each row gives a mesh name and the flags, render pass and water registration the name alone
// should produce. "Water_pool" expects no flags while "deepwaterhole_physics" expects the water
// flag, so the table expects keyword matching to be case-sensitive.
TEST(WorldMeshFlags, NameKeywordsTable) {
    struct Case {
        const char* name;
        uint32_t flags;
        int pass;
        bool water;
    } cases[] = {
        {"glass_trans_decal", MESH_FLAG_TRANSPARENT, 2, false},
        {"pane_trans", MESH_FLAG_TRANSPARENT, 4, false},
        {"Water_pool", 0, 1, false},
        {"deepwaterhole_physics", MESH_FLAG_WATER | MESH_FLAG_MOVABLE | MESH_FLAG_PHYSICAL, 1, true},
        {"tele_noclip_2sided_atest_nolight",
         MESH_FLAG_TELEPORTER | MESH_FLAG_NOCLIP | MESH_FLAG_TWOSIDED | MESH_FLAG_ALPHATEST | MESH_FLAG_UNLIT, 1,
         false},
    };
    for (const Case& c : cases) {
        World world;
        WorldMesh mesh;
        mesh.name = String(c.name);
        world.AddEntity(&mesh);
        // Masking with ~before keeps only the bits SetFlagsFromName added, so flags the mesh
        // already had after AddEntity do not spoil the comparison.
        uint32_t before = mesh.flags;
        mesh.SetFlagsFromName();
        EXPECT_EQ(mesh.flags & ~before, c.flags) << c.name;
        EXPECT_EQ(mesh.renderPass, c.pass) << c.name;
        EXPECT_EQ(world.waterMesh == &mesh, c.water) << c.name;
        // RemoveEntity leaves the table slot pointing at the mesh, so the slot is cleared by hand
        // before the stack mesh goes out of scope at the end of the iteration.
        world.RemoveEntity(&mesh);
        world.entities[mesh.index] = nullptr;
    }
}

// Only a mesh with a non-empty lightmap name and without MESH_FLAG_NTU gains
// MESH_FLAG_LIGHTMAPPED.
TEST(WorldMeshFlags, LightmapNameMarksTu2MeshesOnly) {
    WorldMesh tu2, ntu, none;
    tu2.lightmap.name = String("x");
    ntu.lightmap.name = String("x");
    ntu.flags |= MESH_FLAG_NTU;
    none.lightmap.name = String("");
    for (WorldMesh* m : {&tu2, &ntu, &none}) {
        m->SetFlagsFromName();
    }
    EXPECT_TRUE(tu2.flags & MESH_FLAG_LIGHTMAPPED);
    EXPECT_FALSE(ntu.flags & MESH_FLAG_LIGHTMAPPED);
    EXPECT_FALSE(none.flags & MESH_FLAG_LIGHTMAPPED);
}

// The box spans (0,0,0) to (4,2,6), so its centre is (2,1,3). Centring moves the vertices by that
// amount, leaving a local box from (-2,-1,-3) to (2,1,3).
TEST(WorldMeshGeometry, CentreScaleAndNearestVertex) {
    WorldMesh* mesh = MakeBoxMesh("m", 0, 0, 0, 4, 2, 6);
    Vector3 centre;
    mesh->CenterVertices(centre);
    EXPECT_EQ(centre, Vector3(2, 1, 3));
    EXPECT_EQ(mesh->worldBox.min, Vector3(-2, -1, -3));
    EXPECT_EQ(mesh->localBox.max, Vector3(2, 1, 3));
    EXPECT_TRUE(mesh->flags & MESH_FLAG_CENTRED);

    // The box minimum is spoiled on purpose: a scale of 1 leaves it at -100, while a scale of 2
    // rebuilds the box from the vertices as (-4,-2,-6) rather than doubling -100.
    mesh->worldBox.min.x = -100.0f;
    mesh->ApplyScale(1.0f);
    EXPECT_EQ(mesh->worldBox.min.x, -100.0f);
    mesh->ApplyScale(2.0f);
    EXPECT_EQ(mesh->worldBox.min, Vector3(-4, -2, -6));

    // Vertices 0 and 1 are equally near the point: the lower index wins.
    mesh->matrix = Matrix4::MakeTranslation(10, 0, 0);
    float distance;
    Vector3 vertex;
    // After scaling, vertex 0 is at local (-4,-2,-6) and vertex 1 at (4,-2,-6). Moved by 10 in x,
    // they lie at (6,-2,-6) and (14,-2,-6), and both are 4 from the query point (10,-2,-6).
    mesh->FindNearestVertex(Vector3(10, -2, -6), distance, vertex);
    EXPECT_EQ(vertex, Vector3(6, -2, -6));
    EXPECT_FLOAT_EQ(distance, 4.0f);
    delete mesh;
}

TEST(WorldMeshGeometry, TextureTimeWrapsAt256AndSpecularSlotsFill) {
    WorldMesh mesh;
    for (int i = 0; i < 3; i++) {
        // Three ticks of 100 add up to 300, which wraps past 256 to 44.
        mesh.Tick(100.0f);
    }
    EXPECT_FLOAT_EQ(mesh.textureTime, 44.0f);
    Light* a = reinterpret_cast<Light*>(0x10);
    Light* b = reinterpret_cast<Light*>(0x20);
    // Three lights are offered; the second still holds slot 1 afterwards. These pointers are
    // compared, never followed.
    mesh.AddSpecularLight(a);
    mesh.AddSpecularLight(b);
    mesh.AddSpecularLight(reinterpret_cast<Light*>(0x30));
    EXPECT_EQ(mesh.specularLights[1], b);
    mesh.specularLights[0] = mesh.specularLights[1] = nullptr;
    // With both slots emptied and MESH_FLAG_UNLIT set, the offered light is not stored.
    mesh.flags |= MESH_FLAG_UNLIT;
    mesh.AddSpecularLight(a);
    EXPECT_EQ(mesh.specularLights[0], nullptr);
}

TEST(WorldMeshSection, WorldMeshSectionRefusesEntityToken) {
    WorldMesh mesh;
    mesh.fileName = String("items.dat");
    mesh.name = String("crate");
    BufferStream s;
    // SaveEntity writes a creation header ahead of the section that LoadEntity reads. The header
    // is read field by field below so that the section start can be found.
    ASSERT_TRUE(mesh.SaveEntity(s.file));
    s.Rewind();
    // Skip the creation header (type, two names, scale, centred byte).
    uint32_t type = 0;
    String file, name;
    float scale = 0;
    uint8_t centred = 1;
    ReadValue(s.file, type);
    ReadValue(s.file, file);
    ReadValue(s.file, name);
    ReadValue(s.file, scale);
    ReadValue(s.file, centred);
    EXPECT_EQ(type, 1u);
    EXPECT_STREQ(name.c_str(), "crate");
    // The mesh was never centred, so the header's centred byte is 0, overwriting the 1 it was
    // initialised with.
    EXPECT_EQ(centred, 0);
    int sectionStart = s.file.Tell();
    WorldMesh back;
    // The position is set to something other than the saved zero, so that a successful load can be
    // seen to overwrite it.
    back.SetPosition(Vector3(1, 1, 1));
    ASSERT_TRUE(back.LoadEntity(s.file));
    EXPECT_EQ(back.position, Vector3(0, 0, 0));

    s.buffer[sectionStart] = 0x53;  // 24147, the Entity token
    s.file.Seek(sectionStart, 0);
    // The same bytes, with the section token overwritten, are now rejected by LoadEntity.
    EXPECT_FALSE(back.LoadEntity(s.file));
}

TEST(FogVolume, CopiesTheMeshAndLeavesListedMeshesAlive) {
    WorldMesh* source = MakeBoxMesh("vollight_hall", 0, 0, 0, 2, 2, 2);
    // The source is deleted right after the copy. All the checks that follow therefore read data
    // the volume holds itself.
    FogVolume* volume = new FogVolume(*source, 0);
    delete source;
    EXPECT_STREQ(volume->name.c_str(), "vollight_hall");
    EXPECT_EQ(volume->type, ENTITY_FOGVOLUME);
    EXPECT_EQ(volume->vertices.Count(), 8);
    EXPECT_EQ(volume->worldBox.max, Vector3(2, 2, 2));
    EXPECT_TRUE(volume->flags & MESH_FLAG_NOCLIP);
    EXPECT_EQ(volume->renderPass, 5);
    EXPECT_STREQ(volume->GetClassName(), "WorldMesh");
    // A stack mesh in staticMeshes must survive the volume's deletion; calling it afterwards shows
    // it was not destroyed with the volume.
    WorldMesh kept;
    volume->staticMeshes.Push(&kept);
    delete volume;
    EXPECT_STREQ(kept.GetClassName(), "WorldMesh");
}

// SetUp writes a package holding one box named "crate" from (1,1,1) to (3,3,3) with a translated
// matrix. The caller's copy is then deleted, so every later load comes from the file.
class FactoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        WorldMesh* crate = MakeBoxMesh("crate", 1, 1, 1, 3, 3, 3);
        crate->matrix = Matrix4::MakeTranslation(1, 0, 0);
        WritePackage(path, {crate});
        delete crate;
    }
    // Reset so that one test enabling the entity cache does not change how the next one creates
    // meshes.
    void TearDown() override { gEntityCacheEnabled = false; }

    TempDir dir;
    std::string path = dir.File("items.dat");
    World world;
};

TEST_F(FactoryTest, WorldMeshFromPackageIsMovableAndLocal) {
    // The arguments are type 1, file, object name, scale and the unique flag.
    Entity* e = world.CreateEntity(1, path.c_str(), "crate", 1.0f, false);
    ASSERT_NE(e, nullptr);
    WorldMesh* mesh = e->AsWorldMesh();
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->index, 1);
    EXPECT_EQ(mesh->flags & (MESH_FLAG_MOVABLE | MESH_FLAG_PHYSICAL | ENTITY_FLAG_FROMMAP),
              MESH_FLAG_MOVABLE | MESH_FLAG_PHYSICAL | ENTITY_FLAG_FROMMAP);
    EXPECT_STREQ(mesh->fileName.c_str(), path.c_str());
    // The package object's world matrix is the identity after loading, so
    // the vertices stay where they were stored.
    EXPECT_EQ(mesh->localBox.min, Vector3(1, 1, 1));
    EXPECT_EQ(world.meshes.Count(), 1);
    // CreateEntity registers the mesh in world.meshes but does not link it into the active list;
    // AddEntity does that.
    EXPECT_EQ(world.activeEntities, nullptr);  // made, not added
    world.AddEntity(mesh);

    // A unique request returns a centred mesh. The stored box centre (2,2,2) moves to the origin,
    // so the local minimum is (-1,-1,-1), and the scale of 2 is kept in scale rather than applied
    // to localBox.
    Entity* unique = world.CreateEntity(1, path.c_str(), "crate", 2.0f, true);
    ASSERT_NE(unique, nullptr);
    EXPECT_TRUE(unique->flags & MESH_FLAG_CENTRED);
    EXPECT_EQ(unique->AsWorldMesh()->localBox.min, Vector3(-1, -1, -1));
    EXPECT_EQ(unique->scale, 2.0f);
    world.AddEntity(unique);

    testing::internal::CaptureStderr();
    // An object name the package lacks gives null and prints the path on stderr; a null file name
    // also gives null.
    EXPECT_EQ(world.CreateEntity(1, path.c_str(), "barrel", 1.0f, false), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Missing mesh: " + path + "\n");
    EXPECT_EQ(world.CreateEntity(1, nullptr, "crate", 1.0f, false), nullptr);
}

TEST_F(FactoryTest, CachedMeshComesBackWithANewIndex) {
    gEntityCacheEnabled = true;
    Entity* first = world.CreateEntity(1, path.c_str(), "crate", 1.0f, false);
    world.AddEntity(first);
    // With the cache on, the delayed deletion parks the mesh in gEntityCache. Its table slot and
    // mesh list entry are cleared but it is not freed.
    world.DeleteEntityDelayed(first);
    world.DeleteDelayedEntities();
    EXPECT_EQ(world.GetEntityByIndex(1), nullptr);
    ASSERT_EQ(gEntityCache.Count(), 1);
    // While cached it is out of the mesh list.
    EXPECT_EQ(world.meshes[0], nullptr);

    // Made without unique: not handed to a unique request.
    Entity* other = world.CreateEntity(1, path.c_str(), "crate", 1.0f, true);
    ASSERT_NE(other, first);
    world.AddEntity(other);

    // A non-unique request takes the cached mesh back under index 3, because indices 1 and 2 have
    // already been handed out. It is registered again, so the cache empties and two meshes are
    // listed.
    Entity* again = world.CreateEntity(1, path.c_str(), "crate", 1.0f, false);
    EXPECT_EQ(again, first);
    EXPECT_EQ(again->index, 3);
    EXPECT_EQ(gEntityCache.Count(), 0);
    EXPECT_EQ(world.meshes.Count(), 2);
    world.AddEntity(again);

    // Release also empties the cache and turns caching off.
    world.Release();
    EXPECT_FALSE(gEntityCacheEnabled);
    EXPECT_EQ(gEntityCache.Count(), 0);
}

}  // namespace

namespace {

// Save and Load strip the directory and extension from texture names, under both backslash and
// slash paths. Each group's vertex range is found from its indices. Group 0 uses indices
// 4,5,6,4,6,7, giving a minimum of 4 and a count of 7-4+1=4; group 1 starts at index 6 with
// 10,11,12, giving 10 and 3.
TEST(MeshRecordPackage, GroupNamesLoseDirectoryAndExtension) {
    Mesh mesh;
    mesh.objectName = String("sub");
    mesh.textureName = String("textures\\walls\\brick01.dds");
    mesh.groups.Resize(2);
    mesh.groups[0].textureName = String("textures\\walls\\brick01.dds");
    mesh.groups[1].textureName = String("maps/metal.tga");
    mesh.groups[1].firstIndex = 6;
    mesh.vertices.Resize(13);
    const uint16_t list[9] = {4, 5, 6, 4, 6, 7, 10, 11, 12};
    for (uint16_t i : list) {
        mesh.indices.Push(i);
    }
    BufferStream s(8192);
    ASSERT_TRUE(mesh.Save(s.file));
    s.Rewind();
    Mesh back;
    ASSERT_TRUE(back.Load(s.file));
    EXPECT_STREQ(back.groups[0].textureName.c_str(), "brick01");
    EXPECT_STREQ(back.groups[1].textureName.c_str(), "metal");
    EXPECT_STREQ(back.textureName.c_str(), "brick01");
    EXPECT_EQ(back.groups[0].minVertex, 4u);
    EXPECT_EQ(back.groups[0].vertexCount, 4u);
    EXPECT_EQ(back.groups[1].minVertex, 10u);
    EXPECT_EQ(back.groups[1].vertexCount, 3u);

    // Cut short or with an index past the vertices: refused, mesh unchanged.
    for (int cut : {10, s.Written() - 1}) {
        // The stream is reattached with only cut bytes readable. A load at 10 bytes or one byte
        // short must fail without touching objectName.
        s.file.Attach(s.buffer.data(), cut, false);
        Mesh m;
        m.objectName = String("keep");
        EXPECT_FALSE(m.Load(s.file)) << cut;
        EXPECT_STREQ(m.objectName.c_str(), "keep");
    }
    // With 13 vertices, the valid indices are 0 to 12, so an index of 13 makes Load fail.
    mesh.indices[8] = 13;
    BufferStream bad(8192);
    mesh.Save(bad.file);
    bad.Rewind();
    Mesh m;
    EXPECT_FALSE(m.Load(bad.file));
}

// Kind 3 is ignored, while kinds 2 and 8 each set their own value as a bit, giving 2|8=10.
TEST(MeshRecordPackage, SetMapNameKinds) {
    Mesh mesh;
    mesh.SetMapName(3, String("x"));
    EXPECT_EQ(mesh.mapFlags, 0u);
    mesh.SetMapName(2, String("n"));
    mesh.SetMapName(8, String("d"));
    EXPECT_EQ(mesh.mapFlags, 10u);
    EXPECT_STREQ(mesh.normalMapName.c_str(), "n");
    EXPECT_STREQ(mesh.detailMap.name.c_str(), "d");
}

}  // namespace
