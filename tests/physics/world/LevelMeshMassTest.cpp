// Movable level meshes turn about the centre of their solid: a level file
// gives their corners in level space, so the body's origin (the level's
// origin) may lie far outside the mesh.
#include "physics/kit/KitMassProperties.h"

#include "physics/PhysicsObjectTestUtil.h"

#include <vector>

namespace {

const uint32_t kMeshFlagPhysical = 0x1000000;

struct Box {
    Vector3 lo, hi;
};

// The eight corners and twelve triangles of a box, wound one way (or the
// other when flipped).
void BoxSolid(const Box& b, bool flipped, std::vector<Vector3>& points, std::vector<uint32_t>& triangles)
{
    points.clear();
    for (int i = 0; i < 8; ++i)
        points.push_back(Vector3(i & 1 ? b.hi.x : b.lo.x, i & 2 ? b.hi.y : b.lo.y, i & 4 ? b.hi.z : b.lo.z));
    triangles = {0, 1, 3, 0, 3, 2, 4, 6, 7, 4, 7, 5, 0, 4, 5, 0, 5, 1,
                 2, 3, 7, 2, 7, 6, 0, 2, 6, 0, 6, 4, 1, 5, 7, 1, 7, 3};
    if (flipped)
        for (size_t t = 0; t < triangles.size(); t += 3)
            std::swap(triangles[t + 1], triangles[t + 2]);
}

} // namespace

TEST(SolidMassProperties, BoxesGiveTheirCentreAndTheBoxInertiaWhateverTheWinding)
{
    struct Case {
        Box box;
        bool flipped;
        bool convex;
    };
    const Case cases[] = {
        {{Vector3(4.0f, 0.0f, 4.0f), Vector3(5.0f, 1.0f, 5.0f)}, false, false},
        {{Vector3(4.0f, 0.0f, 4.0f), Vector3(5.0f, 1.0f, 5.0f)}, true, false},
        {{Vector3(4.0f, 0.0f, 4.0f), Vector3(5.0f, 1.0f, 5.0f)}, true, true},
        {{Vector3(-3.0f, 2.0f, 10.0f), Vector3(-1.0f, 3.0f, 13.0f)}, false, true},
    };
    for (const Case& c : cases) {
        std::vector<Vector3> points;
        std::vector<uint32_t> triangles;
        BoxSolid(c.box, c.flipped, points, triangles);
        KitMassProperties p;
        ASSERT_TRUE(KitMassProperties::ComputeSolid(points, triangles, c.convex, 6.0f, p));
        const Vector3 size = c.box.hi - c.box.lo;
        const Vector3 centre = (c.box.lo + c.box.hi) * 0.5f;
        EXPECT_NEAR(p.volume, size.x * size.y * size.z, 1e-4f);
        EXPECT_EQ(p.mass, 6.0f);
        for (int a = 0; a < 3; ++a)
            EXPECT_NEAR(p.centerOfMass[a], centre[a], 1e-4f) << a;
        // m (b^2 + c^2) / 12 on the diagonal, nothing off it.
        const float sq[3] = {size.x * size.x, size.y * size.y, size.z * size.z};
        for (int a = 0; a < 3; ++a)
            for (int b = 0; b < 3; ++b) {
                float expected = a == b ? 6.0f * (sq[(a + 1) % 3] + sq[(a + 2) % 3]) / 12.0f : 0.0f;
                EXPECT_NEAR(p.inertiaTensor.m[a][b], expected, 1e-3f) << a << "," << b;
            }
    }

    // A flat set, a bad index or no mass computes nothing.
    std::vector<Vector3> flat = {Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 0, 1), Vector3(1, 0, 1)};
    KitMassProperties untouched;
    EXPECT_FALSE(KitMassProperties::ComputeSolid(flat, {0, 1, 2, 1, 3, 2}, true, 1.0f, untouched));
    std::vector<Vector3> points;
    std::vector<uint32_t> triangles;
    BoxSolid({Vector3(0, 0, 0), Vector3(1, 1, 1)}, false, points, triangles);
    EXPECT_FALSE(KitMassProperties::ComputeSolid(points, {0, 1, 8}, false, 1.0f, untouched));
    EXPECT_FALSE(KitMassProperties::ComputeSolid(points, triangles, false, 0.0f, untouched));
    EXPECT_EQ(untouched.mass, 0.0f);
}

class LevelMeshMassTest : public PhysicsObjectTest {
protected:
    void SetUp() override
    {
        PhysicsObjectTest::SetUp();
        gScript.DoString("function Level_GetActiveMeshesData(name) return nil end");
        KitBodyInfo info;
        info.shape = KitShape::CreateBox(Vector3(50.0f, 0.5f, 50.0f));
        info.position = Vector3(0.0f, -0.5f, 0.0f);
        info.motionType = KIT_MOTION_FIXED;
        info.filterInfo = 1;
        floor = new KitBody(info);
        Level().GetKitWorld()->AddBody(floor);
    }
    void TearDown() override
    {
        PhysicsObjectTest::TearDown();
        delete floor;
    }

    // A 1 x 1 x 1 crate resting on the floor with its corners from lo, in
    // level space as a level file has them.
    WorldMesh* AddCrate(const char* name, const Vector3& lo)
    {
        WorldMesh* m = MakeBoxMesh(name, 1.0f, 1.0f, 1.0f);
        for (int i = 0; i < m->vertices.Count(); ++i) {
            m->vertices[i].x += lo.x + 0.5f;
            m->vertices[i].y += lo.y + 0.5f;
            m->vertices[i].z += lo.z + 0.5f;
        }
        m->ComputeBounds();
        m->flags |= kMeshFlagPhysical;
        world.AddEntity(m);
        world.RegisterMesh(m);
        physics->AddLevelMesh(m, 0.5f, 0.5f);
        return m;
    }

    KitBody* floor = nullptr;
    TempWorkDir dir;
};

// A crate far from the level's origin, as a hull (kind 7) and as a
// triangle mesh (kind 8), turns about its own centre: it rests where it
// stands, and its object keeps the level's origin as its position.
TEST_F(LevelMeshMassTest, CrateFarFromTheOriginRestsWhereItStands)
{
    struct Case {
        const char* name;
        int kind;
        Vector3 lo;
    };
    const Case cases[] = {
        {"crate_phys", 7, Vector3(4.0f, 0.0f, 4.0f)},
        {"crate_phys_concave", 8, Vector3(-12.0f, 0.0f, 9.0f)},
    };
    std::vector<PhysicsObject*> objects;
    for (const Case& c : cases) {
        WorldMesh* m = AddCrate(c.name, c.lo);
        ASSERT_NE(m->physicsObject, nullptr) << c.name;
        EXPECT_EQ(m->physicsObject->GetType(), c.kind);
        const Vector3 centre = c.lo + Vector3(0.5f, 0.5f, 0.5f);
        const Vector3 com = m->physicsObject->GetPhysicsBody()->GetCenterOfMass();
        for (int a = 0; a < 3; ++a)
            EXPECT_NEAR(com[a], centre[a], 1e-3f) << c.name << " axis " << a;
        objects.push_back(m->physicsObject);
    }
    for (int i = 0; i < 3 * 45; ++i)
        Step();
    for (size_t k = 0; k < objects.size(); ++k) {
        const Case& c = cases[k];
        const Vector3 centre = c.lo + Vector3(0.5f, 0.5f, 0.5f);
        const Vector3 com = objects[k]->GetPhysicsBody()->GetCenterOfMass();
        for (int a = 0; a < 3; ++a)
            EXPECT_NEAR(com[a], centre[a], 0.05f) << c.name << " axis " << a;
        // A settling tilt of well under a degree moves the far origin a little.
        EXPECT_LT(objects[k]->GetPosition().Length(), 0.15f) << c.name;
        EXPECT_LT(objects[k]->GetPhysicsBody()->GetAngularVelocity().Length(), 0.05f) << c.name;
    }
}

// Meshes made outside a mesh file share the hull cache. Three crates of one
// name in three places are three shapes: each comes to rest where it
// stands, not where the first one's hull lies.
TEST_F(LevelMeshMassTest, CratesOfOneNameOutsideAMeshFileRestAtTheirOwnPlaces)
{
    const Vector3 places[] = {Vector3(4.0f, 0.0f, 4.0f), Vector3(-10.0f, 0.0f, 2.0f), Vector3(3.0f, 0.0f, -15.0f)};
    std::vector<WorldMesh*> crates;
    for (const Vector3& lo : places) {
        WorldMesh* m = AddCrate("crate_phys", lo);
        ASSERT_NE(m->physicsObject, nullptr);
        ASSERT_EQ(m->packIndex, -1);
        crates.push_back(m);
    }
    for (int i = 0; i < 3 * 45; ++i)
        Step();
    for (size_t k = 0; k < crates.size(); ++k) {
        const Vector3 centre = places[k] + Vector3(0.5f, 0.5f, 0.5f);
        const Vector3 com = crates[k]->physicsObject->GetPhysicsBody()->GetCenterOfMass();
        for (int a = 0; a < 3; ++a)
            EXPECT_NEAR(com[a], centre[a], 0.05f) << "crate " << k << " axis " << a;
        // The entity's box is where the crate stands, too.
        const Vector3 boxCentre = crates[k]->GetCenter();
        for (int a = 0; a < 3; ++a)
            EXPECT_NEAR(boxCentre[a], centre[a], 0.05f) << "crate " << k << " axis " << a;
    }
}
