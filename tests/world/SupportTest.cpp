/*
 * Tests Ray-box intersection, PackageCache keying, the order in which World teardown and
 * DestroyEntity reach the physics and model hooks, joint-following children, and anti-portal
 * naming. HooksTest installs FakePhysics and FakeModels as the global hooks for each test.
 * Teardown and removal calls append to gCalls, so each test compares the exact sequence.
 */
#include "WorldTestUtil.h"

#include "world/Entity.h"
#include "world/AntiPortal.h"
#include "world/ModelHooks.h"
#include "world/PackageCache.h"
#include "world/PhysicsHooks.h"
#include "world/Ray.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(Ray, IntersectsAABBTable) {
    const AABB box(Vector3(0, 0, 0), Vector3(2, 2, 2));
    struct Case {
        const char* what;
        Vector3 origin, direction;
        bool hit;
    } cases[] = {
        {"inside, any direction", Vector3(1, 1, 1), Vector3(0, 0, 0), true},
        {"towards the box", Vector3(-5, 1, 1), Vector3(1, 0, 0), true},
        {"away from the box", Vector3(-5, 1, 1), Vector3(-1, 0, 0), false},
        {"parallel outside the slab", Vector3(-5, 3, 1), Vector3(1, 0, 0), false},
        {"diagonal hit", Vector3(-1, -1, -1), Vector3(1, 1, 1), true},
        {"diagonal miss", Vector3(-1, 5, -1), Vector3(1, 0.1f, 1), false},
        {"touching an edge counts", Vector3(-2, 2, 1), Vector3(1, 0, 0), true},
        {"far away still hits", Vector3(-1e6f, 1, 1), Vector3(1, 0, 0), true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Ray(c.origin, c.direction).IntersectsAABB(box), c.hit) << c.what;
    }
}

TEST(PackageCache, SamePathGivesTheSamePackageAndCaseMatters) {
    PackageCache cache;
    // A path with no file still yields a package, one with zero objects; later lookups return it
    // by exact, case-sensitive path.
    Package* a = PackageCacheGetOrLoad(cache, "/tmp/none_here.dat");
    EXPECT_EQ(PackageCacheGetOrLoad(cache, "/tmp/none_here.dat"), a);
    EXPECT_NE(PackageCacheGetOrLoad(cache, "/tmp/NONE_here.dat"), a);
    EXPECT_EQ(a->GetObjectCount(), 0);
    PackageCacheClear(cache);
    EXPECT_EQ(cache.Find(String("/tmp/none_here.dat")), nullptr);
}

// Records the order in which the World reaches physics and models.
std::vector<std::string> gCalls;

struct FakePhysicsObject {};

// Physics objects are FakePhysicsObject instances behind the opaque PhysicsObject pointer, cast
// back on delete. Only deletion and mesh removal are logged, since only their order is checked.
class FakePhysics : public PhysicsHooks {
public:
    bool HasPhysicsEngine() override { return true; }
    PhysicsObject* CreatePhysicsObject(World*, Entity*, const Vector3&, const Quaternion&, int, float, int,
                                       bool) override {
        return reinterpret_cast<PhysicsObject*>(new FakePhysicsObject());
    }
    void DeletePhysicsObject(PhysicsObject* object) override {
        gCalls.push_back("delete object");
        delete reinterpret_cast<FakePhysicsObject*>(object);
    }
    bool SavePhysicsObject(PhysicsObject*, Stream&) override { return true; }
    bool LoadPhysicsObject(PhysicsObject*, Stream&) override { return true; }
    Glass* GetGlass(PhysicsObject*) override { return nullptr; }
    bool SeesPoint(World*, PhysicsObject*, const Vector3&) override { return true; }
    bool SeesEntity(World*, PhysicsObject*, PhysicsObject*) override { return true; }
    void DeletePhysicsWorld(PhysicsWorld*) override { gCalls.push_back("delete physics world"); }
    void RemoveMesh(PhysicsWorld*, WorldMesh*) override { gCalls.push_back("remove mesh"); }
};

class FakeModels : public ModelHooks {
public:
    Entity* CreateModel(World&, const char*, float) override { return new Entity(ENTITY_MODEL); }
    void ClearMeshCache(World&) override { gCalls.push_back("clear mesh cache"); }
    // Every joint is a translation by (0,5,0), so a child on any joint lands there.
    Matrix4 GetJointMatrix(Entity*, int) override { return Matrix4::MakeTranslation(0, 5, 0); }
};

class HooksTest : public ::testing::Test {
protected:
    void SetUp() override {
        gCalls.clear();
        gPhysicsHooks = &physics;
        gModelHooks = &models;
    }
    void TearDown() override {
        // The hooks are globals, so they are cleared after each test so that no other test reaches
        // these fakes.
        gPhysicsHooks = nullptr;
        gModelHooks = nullptr;
    }
    FakePhysics physics;
    FakeModels models;
};

TEST_F(HooksTest, ReleaseFreesModelsOutsideTheLevelBeforeWhatTheyPointInto) {
    World world;
    // The fakes never use the handle; it only has to be non-null so that Release calls
    // DeletePhysicsWorld.
    world.physicsWorld = reinterpret_cast<PhysicsWorld*>(&world);  // any non-null handle
    Entity* model = world.CreateEntity(ENTITY_MODEL, "models/soldier.dhmdl", "bob", 1.0f, false);
    ASSERT_NE(model, nullptr);
    EXPECT_STREQ(model->name.c_str(), "bob");
    EXPECT_EQ(world.models.Count(), 1);
    model->CreatePhysicsObject(100, 1.0f, -1, 1);
    // Never added to the level: Release must still free it first.
    world.Release();
    // The model's physics object must go before the physics world, and the mesh cache is cleared
    // last.
    const std::vector<std::string> expected = {"delete object", "delete physics world", "clear mesh cache"};
    EXPECT_EQ(gCalls, expected);
    // Release leaves the model's slot in the models array as null.
    EXPECT_EQ(world.models[0], nullptr);
}

TEST_F(HooksTest, ReleaseFreesEveryIndexedEntityBeforeThePhysicsWorld) {
    World world;
    world.physicsWorld = reinterpret_cast<PhysicsWorld*>(&world);
    // Made and never added; added and then removed; a dying one that expired
    // (out of the active list, still indexed); its child outside the level.
    Entity* never = world.CreateEntity(ENTITY_PLAIN, nullptr, nullptr, 1.0f, false);
    Entity* removed = world.CreateEntity(ENTITY_PLAIN, nullptr, nullptr, 1.0f, false);
    world.AddEntity(removed);
    world.RemoveEntity(removed);
    Entity* dying = world.CreateEntity(ENTITY_PLAIN, nullptr, nullptr, 1.0f, false);
    world.AddEntity(dying);
    dying->flags |= ENTITY_FLAG_DYING;
    dying->timeToDie = 0.0f;
    Entity* child = world.CreateEntity(ENTITY_PLAIN, nullptr, nullptr, 1.0f, false);
    Entity::RegisterChild(never, child, true, -1);
    // Three entities get physics objects; dying gets none, so Release should log exactly three
    // deletes.
    for (Entity* e : {never, removed, child}) {
        e->CreatePhysicsObject(100, 1.0f, -1, 1);
    }
    // The tick expires the dying entity: the active list is empty, but it keeps index 3.
    world.Tick(0.05f);
    ASSERT_EQ(world.activeEntities, nullptr);
    ASSERT_EQ(world.GetEntityByIndex(3), dying);
    // Only the calls made by Release are compared.
    gCalls.clear();
    world.Release();
    const std::vector<std::string> expected = {"delete object", "delete object", "delete object",
                                               "delete physics world", "clear mesh cache"};
    EXPECT_EQ(gCalls, expected);
    EXPECT_EQ(world.entities.Count(), 1);
}

TEST_F(HooksTest, ChildFollowsTheJointOfAParentModel) {
    World world;
    Entity* model = world.CreateEntity(ENTITY_MODEL, "m", "m", 1.0f, false);
    world.AddEntity(model);
    Entity child;
    Entity::RegisterChild(model, &child, true, 2);
    child.UpdateTransform(false);
    EXPECT_EQ(child.GetWorldPosition(), Vector3(0, 5, 0));
    // The child is a local destroyed before the World, so the model lets go of it first.
    model->UnregisterAllChildren(-1);
}

TEST_F(HooksTest, CachedMeshLeavesThePhysicsWorld) {
    World world;
    world.physicsWorld = reinterpret_cast<PhysicsWorld*>(&world);
    gEntityCacheEnabled = true;
    WorldMesh* mesh = MakeBoxMesh("crate", 0, 0, 0, 1, 1, 1);
    mesh->fileName = String("items.dat");
    world.RegisterMesh(mesh);
    world.AddEntity(mesh);
    mesh->CreatePhysicsObject(13, 1.0f, -1, 1);
    // With the cache on and a file name set, the mesh goes to gEntityCache instead of being freed.
    // It leaves the physics world before its object is deleted, and its meshes slot is nulled.
    world.DestroyEntity(mesh);
    EXPECT_EQ(gEntityCache.Count(), 1);
    EXPECT_EQ(world.meshes[0], nullptr);
    const std::vector<std::string> expected = {"remove mesh", "delete object"};
    EXPECT_EQ(gCalls, expected);
    world.Release();
    // Release empties the entity cache.
    EXPECT_EQ(gEntityCache.Count(), 0);
}

TEST(AntiPortalNames, LongMeshNamesAreKeptWhole) {
    World world;
    std::string name(5000, 'n');
    WorldMesh* box = MakeBoxMesh(name.c_str(), 0, 0, 0, 1, 1, 1);
    ASSERT_TRUE(world.AddAntiPortalFromMesh(*box, false));
    // The full 5000-character name is kept, with "_antyp" and the anti-portal's index 0 appended.
    EXPECT_EQ(std::string(world.antiPortals[0]->name.c_str()), name + "_antyp0");
    delete box;
}

}  // namespace
