/*
 * Checks a scene loader hook that fills a physics world's level bodies from an .hke file under
 * bin/levels. The fixture installs the loader and makes that folder in a temporary work directory.
 * Each test writes a scene, creates a world through the engine at a chosen level scale, loads it
 * through the level hooks, and then checks the bodies and the loader's record of the last load:
 * name, vertex and triangle counts, and whether the tree was read or built. Each test then removes
 * the world from the engine before deleting it.
 */
#include "physics/world/HavokWorld.h"
#include "physics/kit/KitBody.h"
#include "physics/kit/KitGroupFilter.h"
#include "physics/kit/KitShape.h"
#include "physics/links/LevelPhysicsHooks.h"
#include "physics/world/PhysicsEngine.h"
#include "physics/world/PhysicsWorld.h"
#include "physics/scene/HkeSceneLoader.h"
#include "world/World.h"

#include "SceneBlocks.h"
#include "SceneFixtures.h"
#include "physics/PhysicsTestUtil.h"

#include <sys/stat.h>

#include <fstream>

namespace {

// stat answering 0 means the path exists; the tests use this to see which cache files were written
// and which were not.
bool Exists(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A level whose physics come from a scene file, as the World's
// initialisation loads it.
class HkeSceneLoaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        InstallHkeSceneLoader();
        ASSERT_NO_THROW(std::filesystem::create_directories(dir.Path("bin/levels")));
    }
    // Clearing the hook keeps the installed loader from reaching any test that runs later.
    void TearDown() override { PhysicsSceneHooks::Set(nullptr); }

    // The scale goes on the World before the physics world is created and loaded, because the
    // scale test shows the loader applying it to every vertex. The hook must answer true even for
    // a scene file that does not exist.
    PhysicsWorld* Load(const char* path, float scale = 1.0f)
    {
        world.levelScale = scale;
        PhysicsWorld* pw = engine.CreateWorld(&world, 5.0f, 0.3f);
        EXPECT_TRUE(LevelPhysicsHooks::Get()->LoadHkeScene(pw, path));
        return pw;
    }
    // This returns a reference to the loader's records of its latest load, so each call after a
    // Load sees that load's bodies.
    const std::vector<HkeSceneLevelBody>& Made() const { return HkeSceneLoader::Get()->GetLastLoad(); }

    TempWorkDir dir;
    PhysicsEngine engine;
    World world;
};

// Turns the enum into a word so a failed check prints something readable; any value other than
// read or built reads as "none".
std::string MoppName(HkeSceneMopp m)
{
    return m == HKE_SCENE_MOPP_READ ? "read" : m == HKE_SCENE_MOPP_BUILT ? "built" : "none";
}

} // namespace

// test.hke: two fixed group-1 bodies at the origin and their cache files;
// a second load reads the files and builds nothing.
TEST_F(HkeSceneLoaderTest, TestSceneGivesTwoFixedBodiesAndTheirCacheFiles)
{
    for (bool binary : {false, true}) {
        SCOPED_TRACE(binary ? "binary" : "ascii");
        // Clearing the cache folder for each format makes that format's first load build the trees
        // and write the files, and its second load read them back.
        ASSERT_NO_THROW(std::filesystem::remove_all(dir.Path("data")));
        WriteFile(dir.Path("bin/levels/test.hke"), TestScene(binary));
        for (const char* expected : {"built", "read"}) {
            SCOPED_TRACE(expected);
            PhysicsWorld* pw = Load("levels/test.hke");
            HavokWorld& level = *pw->GetLevel();
            ASSERT_EQ(level.levelBodies.Count(), 2);
            ASSERT_EQ(Made().size(), 2u);
            const struct {
                const char* name;
                int vertices;
            } bodies[2] = {{"rock", 120}, {"wall", 8}};
            for (int i = 0; i < 2; ++i) {
                KitBody* b = level.levelBodies[i];
                EXPECT_TRUE(b->IsFixed());
                EXPECT_TRUE(b->IsInWorld());
                // Every level body is in collision group 1, with 0 as the second argument.
                EXPECT_EQ(b->GetFilterInfo(), MakeCollisionFilterInfo(1, 0));
                EXPECT_EQ(b->GetPosition().Length(), 0.0f);
                EXPECT_EQ(b->GetShape()->GetKind(), KIT_SHAPE_BV_TREE);
                EXPECT_EQ(Made()[i].name, bodies[i].name);
                EXPECT_EQ(Made()[i].vertices, bodies[i].vertices);
                EXPECT_EQ(MoppName(Made()[i].mopp), expected);
            }
            // The wall is a box: 6 faces of 2 triangles each give 12.
            EXPECT_EQ(Made()[1].triangles, 12);
            // A cache file is named after the body and its vertex count, e.g. rock with 120
            // vertices gives rock120.mopp.
            EXPECT_TRUE(Exists(dir.Path("data/maps/moppcode/test.hke/rock120.mopp")));
            EXPECT_TRUE(Exists(dir.Path("data/maps/moppcode/test.hke/wall8.mopp")));
            EXPECT_TRUE(pw->Paused);
            EXPECT_TRUE(pw->DeactivateOnStart);
            engine.RemoveWorld(pw);
            LevelPhysicsHooks::Get()->DeletePhysicsWorld(pw);
        }
    }
}

// Scale 2 doubles every vertex; the bodies stay at the origin.
TEST_F(HkeSceneLoaderTest, LevelScaleDoublesTheVertices)
{
    WriteFile(dir.Path("bin/levels/test.hke"), TestScene(false));
    Vector3 lo[2], hi[2];
    // Pass 0 loads at scale 1 and pass 1 at scale 2, so each pass builds a tree for its own mesh.
    for (int pass = 0; pass < 2; ++pass) {
        PhysicsWorld* pw = Load("levels/test.hke", pass == 0 ? 1.0f : 2.0f);
        ASSERT_EQ(pw->GetLevel()->levelBodies.Count(), 2);
        KitBody* wall = pw->GetLevel()->levelBodies[1];
        wall->GetShape()->GetBounds(lo[pass], hi[pass]);
        EXPECT_EQ(wall->GetPosition().Length(), 0.0f);
        // The cache of the other scale is another mesh's tree: not used.
        EXPECT_EQ(MoppName(Made()[1].mopp), "built");
        engine.RemoveWorld(pw);
        LevelPhysicsHooks::Get()->DeletePhysicsWorld(pw);
    }
    // The wall box runs from (-4, -0.5, 0) to (4, 0.5, 3); bounds carry the 0.05 radius.
    EXPECT_NEAR(hi[0].x, 4.0f, 0.06f);
    // At scale 2 the wall's far corner, (4, 0.5, 3), moves to (8, 1, 6) and its near y of -0.5 to
    // -1. A tolerance of 0.06 covers the 0.05 radius.
    EXPECT_NEAR(hi[1].x, 8.0f, 0.06f);
    EXPECT_NEAR(hi[1].z, 6.0f, 0.06f);
    EXPECT_NEAR(lo[1].y, -1.0f, 0.06f);
}

// A body whose first primitive is a sphere has no geometry and gives no
// level body; names that would lead out of the cache folder give a body
// without a cache file; a missing scene gives nothing.
TEST_F(HkeSceneLoaderTest, SpheresEscapingNamesAndMissingFiles)
{
    SceneCollection c;
    SceneBody ball;
    ball.name = "ball";
    // A primitive left at its defaults is the sphere, and putting it first is what drops the ball
    // body.
    ScenePrimitive sphere;
    ball.primitives.push_back(sphere);
    ScenePrimitive box;
    box.type = "GeometricPrimitive";
    box.name = "ball_box";
    box.geometry = "cube";
    ball.primitives.push_back(box);
    c.bodies.push_back(ball);
    SceneBody escape;
    escape.name = "../../../escape";
    escape.primitives.push_back(box);
    c.bodies.push_back(escape);
    SceneBody slab;
    slab.name = "slab";
    slab.primitives.push_back(box);
    c.bodies.push_back(slab);
    WriteFile(dir.Path("bin/levels/odd.hke"), WriteScene(false, 1370, {BoxGeometry("cube", {-1, -1, -1}, {1, 1, 1})}, c));

    PhysicsWorld* pw = Load("levels/odd.hke");
    // With the ball dropped, the two bodies left are escape and then slab, in scene order.
    ASSERT_EQ(pw->GetLevel()->levelBodies.Count(), 2);
    ASSERT_EQ(Made().size(), 2u);
    EXPECT_EQ(Made()[0].name, "../../../escape");
    EXPECT_EQ(MoppName(Made()[0].mopp), "none");
    EXPECT_EQ(MoppName(Made()[1].mopp), "built");
    EXPECT_TRUE(Exists(dir.Path("data/maps/moppcode/odd.hke/slab8.mopp")));
    // From data/maps/moppcode/odd.hke, three steps up lead to data/. These checks look for a stray
    // escape8.mopp at each depth up to the work directory.
    EXPECT_FALSE(Exists(dir.Path("escape8.mopp")));
    EXPECT_FALSE(Exists(dir.Path("data/maps/escape8.mopp")));
    EXPECT_FALSE(Exists(dir.Path("data/escape8.mopp")));
    engine.RemoveWorld(pw);
    LevelPhysicsHooks::Get()->DeletePhysicsWorld(pw);

    // A missing scene still gives a paused world, deactivated on start, with no level bodies.
    PhysicsWorld* missing = Load("levels/none.hke");
    EXPECT_EQ(missing->GetLevel()->levelBodies.Count(), 0);
    EXPECT_TRUE(missing->Paused);
    EXPECT_TRUE(missing->DeactivateOnStart);
    engine.RemoveWorld(missing);
    LevelPhysicsHooks::Get()->DeletePhysicsWorld(missing);
}
