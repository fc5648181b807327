/*
 * Runs the same floor-generation cases through a typed suite against two generators: the
 * Pathfinder's FloorGenerator and the waypoint-set graph's WaypointFloorGenerator. Both turn
 * triangle soups into floors made of corner lists and boundary contours. The cases cover stored
 * corner order, byte-exact welding, the walkable slope limit, closed surfaces, damaged index
 * lists, a refused third triangle on an edge, the long-walk limit and random soups checked for
 * edge consistency. The last test drives FloorSet::Generate over a World's registered meshes and a
 * zone.
 */
#include "FloorGenFixture.h"
#include "world/World.h"
#include "world/Zone.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

// The cases both generators answer alike.
template <class Gen>
class FloorGenerators : public ::testing::Test {};
using Generators = ::testing::Types<PathfinderFloorGen, WaypointFloorGen>;
// Each TYPED_TEST below runs once for each adapter in Generators, with TypeParam naming that
// adapter.
TYPED_TEST_SUITE(FloorGenerators, Generators);

// The unit square's corners at y = 0, taken in order around it; most cases build from these.
const Vector3 A(0, 0, 0), B(1, 0, 0), C(1, 0, 1), D(0, 0, 1);

TYPED_TEST(FloorGenerators, OneTriangleGivesOneFloorWithOneOuterLoop)
{
    // Given from its middle corner: stored from the first-welded corner.
    const auto floors = Generate<TypeParam>({ { { B, D, A } } });
    ASSERT_EQ(floors.size(), 1u);
    EXPECT_EQ(floors[0].vertices, (std::vector<Vector3>{ B, D, A }));
    ASSERT_EQ(floors[0].contours.size(), 1u);
    EXPECT_EQ(floors[0].contours[0].points.size(), 3u);
    EXPECT_EQ(floors[0].contours[0].outer, 1);
}

TYPED_TEST(FloorGenerators, TheFlatSquareHasOneFourPointLoop)
{
    const auto floors = Generate<TypeParam>({ { { A, B, C }, { A, C, D } } });
    ASSERT_EQ(floors.size(), 1u);
    // The floor keeps three corners per triangle even where they weld, so 2 triangles give 6; the
    // contour still walks only the four outer corners.
    EXPECT_EQ(floors[0].vertices.size(), 6u);
    ASSERT_EQ(floors[0].contours.size(), 1u);
    EXPECT_EQ(floors[0].contours[0], (ContourResult{ { D, C, B, A }, 1 }));
}

TYPED_TEST(FloorGenerators, TheGridWithoutItsCentreHasAHoleThenAnOuterLoop)
{
    const auto floors = Generate<TypeParam>({ GridWithoutCentre() });
    ASSERT_EQ(floors.size(), 1u);
    // 8 squares of 2 triangles with 3 corners each give 48.
    EXPECT_EQ(floors[0].vertices.size(), 48u);
    ASSERT_EQ(floors[0].contours.size(), 2u);
    // The hole around the missing centre comes first with outer 0. The 12-point outer loop
    // follows: the 4 corners plus 2 inner grid points on each side.
    EXPECT_EQ(floors[0].contours[0].points.size(), 4u);
    EXPECT_EQ(floors[0].contours[0].outer, 0);
    EXPECT_EQ(floors[0].contours[1].points.size(), 12u);
    EXPECT_EQ(floors[0].contours[1].outer, 1);
}

TYPED_TEST(FloorGenerators, WhichTrianglesAreWalkable)
{
    // The third corner rises from edge A-B along (0, sin, cos), so the triangle's slope equals the
    // angle, measured against the default 45 degree limit.
    const double rad44 = 44.0 * M_PI / 180.0;
    const Vector3 rise44(0, float(std::sin(rad44)), float(std::cos(rad44)));
    const double rad44half = 44.5 * M_PI / 180.0;
    const Vector3 rise44half(0, float(std::sin(rad44half)), float(std::cos(rad44half)));
    // Exactly 45 degrees is refused, so a walkable triangle must be strictly under the limit. The
    // reversed winding A, D, B faces up and is refused, and so is a triangle with two equal
    // corners.
    struct Case {
        const char* name;
        std::vector<Vector3> triangle;
        bool walkable;
    } cases[] = {
        { "flat, facing down", { A, B, D }, true },
        { "rising 44 degrees", { A, B, rise44 }, true },
        { "rising 44.5 degrees, just below the limit", { A, B, rise44half }, true },
        { "rising 45 degrees, exactly the limit", { A, B, Vector3(0, 1, 1) }, false },
        { "vertical", { A, B, Vector3(0, 1, 0) }, false },
        { "flat, facing up", { A, D, B }, false },
        { "two corners at one place", { A, B, B }, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every triangle is checked both through a generator directly and through the World's
        // driver, and the two must give the same answer.
        EXPECT_EQ(Generate<TypeParam>({ { c.triangle } }).size(), c.walkable ? 1u : 0u);
        EXPECT_EQ(GenerateInWorld<TypeParam>({ c.triangle }).size(), c.walkable ? 1u : 0u) << "the World's driver";
    }
}

TYPED_TEST(FloorGenerators, WeldsByExactBytes)
{
    // The same triangle twice, once from another corner: one triangle.
    auto floors = Generate<TypeParam>({ { { A, B, D }, { B, D, A } }, { { D, A, B } } });
    // Three copies of A, B, D, in rotated orders and spread over two meshes, weld into one
    // triangle of three corners.
    ASSERT_EQ(floors.size(), 1u);
    EXPECT_EQ(floors[0].vertices.size(), 3u);
    // -0.0 equals 0.0 but is another corner: the square's halves only touch.
    floors = Generate<TypeParam>({ { { A, B, C }, { Vector3(-0.0f, 0, 0), C, D } } });
    // The two halves share only corner C and no edge, because A and (-0.0, 0, 0) differ byte for
    // byte.
    EXPECT_EQ(floors.size(), 2u);
    // Two triangles touching at a corner: two floors, in triangle order.
    floors = Generate<TypeParam>({ { { Vector3(5, 0, 5), Vector3(6, 0, 5), Vector3(5, 0, 6) }, { A, B, D } } });
    ASSERT_EQ(floors.size(), 2u);
    EXPECT_EQ(floors[0].vertices[0], Vector3(5, 0, 5));
}

TYPED_TEST(FloorGenerators, AClosedSurfaceHasNoContours)
{
    // A tetrahedron wound outwards, with every face walkable at a 180 degree
    // limit: every edge joins two triangles.
    const Vector3 top(0, 1, 0);
    // A limit of 180 admits every face whatever its slope, so the closed shape stays whole.
    const auto floors = Generate<TypeParam>({ { { A, B, D }, { A, top, B }, { A, D, top }, { B, top, D } } }, 180);
    ASSERT_EQ(floors.size(), 1u);
    // 4 faces with 3 corners each give 12.
    EXPECT_EQ(floors[0].vertices.size(), 12u);
    EXPECT_TRUE(floors[0].contours.empty());
}

TYPED_TEST(FloorGenerators, DamagedMeshesAddWhatTheyCan)
{
    // An index past the vertices: that mesh adds nothing, the others do.
    auto bad = SoupMesh({ { A, B, D } });
    // Index 3 is one past the three vertices, so the whole mesh is dropped, including its valid
    // first triangle.
    bad->indices.Push(0);
    bad->indices.Push(1);
    bad->indices.Push(3);
    // An incomplete last triangle is ignored.
    auto cut = SoupMesh({ { Vector3(5, 0, 5), Vector3(6, 0, 5), Vector3(5, 0, 6) } });
    // Two extra indices make a 5-index list whose last two don't form a triangle.
    cut->indices.Push(0);
    cut->indices.Push(1);
    typename TypeParam::Generator generator;
    generator.AddMesh(*bad, 45);
    generator.AddMesh(*cut, 45);
    const auto floors = TypeParam::Produce(generator);
    // Only cut's triangle survives; its first corner identifies it.
    ASSERT_EQ(floors.size(), 1u);
    EXPECT_EQ(floors[0].vertices[0], Vector3(5, 0, 5));
}

// Every edge names existing triangles, and every triangle's slots name edges
// that name it back.
template <class Generator>
void ExpectConsistentEdges(const Generator& generator)
{
    for (const FloorGenEdge& edge : generator.edges) {
        // triangleA must always be set, and triangleB is -1 exactly when the edge has a single
        // triangle.
        ASSERT_GE(edge.triangleA, 0);
        ASSERT_LT(edge.triangleA, generator.triangles.Count());
        ASSERT_LT(edge.triangleB, generator.triangles.Count());
        EXPECT_EQ(edge.triangleB == -1, edge.triangleCount == 1);
    }
    // Each of a triangle's three edge slots must name an edge that points back to it. This would
    // fail if a refused triangle had left edges behind.
    for (int t = 0; t < generator.triangles.Count(); t++) {
        for (int k = 0; k < 3; k++) {
            const FloorGenEdge& edge = generator.edges[generator.triangles[t].edge[k]];
            EXPECT_TRUE(edge.triangleA == t || edge.triangleB == t);
        }
    }
}

TYPED_TEST(FloorGenerators, ARefusedTriangleLeavesNoEdgeBehind)
{
    // Two triangles share A-C; a third whose first edge is new and whose
    // second is A-C would be the third on it and is refused.
    typename TypeParam::Generator generator;
    // The square's two triangles share edge A-C.
    generator.AddMesh(*SoupMesh({ { A, B, C }, { A, C, D } }), 45);
    const int edgesBefore = generator.edges.Count();
    // A-C already has two triangles, so this one is refused. The edge count must then return to
    // its value from before the call, even though the new first edge was met first.
    generator.AddMesh(*SoupMesh({ { Vector3(0.5f, 0, -1), A, C } }), 45);
    EXPECT_EQ(generator.triangles.Count(), 2);
    EXPECT_EQ(generator.edges.Count(), edgesBefore);
    ExpectConsistentEdges(generator);
    // The next triangle takes the refused one's index without inheriting
    // its edges.
    generator.AddMesh(*SoupMesh({ { Vector3(0.5f, 0, -1), B, A } }), 45);
    ExpectConsistentEdges(generator);
    const auto floors = TypeParam::Produce(generator);
    ASSERT_EQ(floors.size(), 1u);
    ASSERT_EQ(floors[0].contours.size(), 1u);
    // Five points: the square's four corners plus (0.5, 0, -1) below edge A-B.
    EXPECT_EQ(floors[0].contours[0].points.size(), 5u);
}

TYPED_TEST(FloorGenerators, AWalkAroundMoreThan128EdgesLosesItsFloor)
{
    // A fan of thin triangles around the centre, open on one side: the loop
    // turns around the centre through every spoke.
    auto fan = [](int triangles) {
        std::vector<std::vector<Vector3>> soup;
        auto rim = [&](int k) {
            // The spokes span 5/3 pi (300 degrees), so the fan stays open on one side; n triangles
            // have n + 1 rim points.
            const double a = 5.0 * M_PI / 3.0 * k / triangles;
            return Vector3(float(std::cos(a)), 0, float(std::sin(a)));
        };
        for (int k = 0; k < triangles; k++)
            soup.push_back({ A, rim(k), rim(k + 1) });
        return soup;
    };
    const auto small = Generate<TypeParam>({ fan(100) });
    ASSERT_EQ(small.size(), 1u);
    ASSERT_EQ(small[0].contours.size(), 1u);
    // 100 triangles give 101 rim points, and the centre A makes 102.
    EXPECT_EQ(small[0].contours[0].points.size(), 102u);
    // 130 triangles give a 132-point walk, past the limit, so the whole floor is dropped.
    EXPECT_TRUE(Generate<TypeParam>({ fan(130) }).empty());
}

TYPED_TEST(FloorGenerators, RandomSoupsNeverBreakTheGenerator)
{
    // The fixed seed keeps every round reproducible. Coordinates drawn from 0, -0.0, 1 and 2, with
    // y quartered, produce both exact welds and byte-distinct near-duplicates.
    std::mt19937 random(23);
    const float values[] = { 0.0f, -0.0f, 1.0f, 2.0f };
    std::uniform_int_distribution<int> pick(0, 3);
    std::uniform_int_distribution<int> size(1, 40);
    for (int round = 0; round < 300; round++) {
        SCOPED_TRACE(round);
        auto mesh = std::make_unique<WorldMesh>();
        const int vertexCount = size(random);
        for (int v = 0; v < vertexCount; v++)
            mesh->vertices.Push(MeshVertex{ values[pick(random)], values[pick(random)] * 0.25f, values[pick(random)], {} });
        // Every seventh round adds a stray index after the whole triangles.
        const int indexCount = size(random) * 3 + (round % 7 == 0 ? 1 : 0);
        // Every eleventh round lets indices reach vertexCount, one past the last vertex.
        std::uniform_int_distribution<int> index(0, vertexCount - (round % 11 == 0 ? 0 : 1));
        for (int k = 0; k < indexCount; k++)
            mesh->indices.Push(uint16_t(index(random)));
        typename TypeParam::Generator generator;
        generator.AddMesh(*mesh, 45);
        ExpectConsistentEdges(generator);
        for (const FloorResult& floor : TypeParam::Produce(generator))
            for (const ContourResult& contour : floor.contours)
                for (const Vector3& p : contour.points) {
                    // memcmp rather than == makes -0.0 and 0.0 count as different corners,
                    // matching byte welding.
                    bool corner = false;
                    for (const Vector3& v : floor.vertices)
                        corner = corner || memcmp(&v, &p, sizeof(Vector3)) == 0;
                    EXPECT_TRUE(corner);
                }
    }
}

TEST(FloorSetGenerate, TakesAllMeshesWithoutZonesOrTheZonesMembers)
{
    World world;
    WorldMesh* square = SoupMesh({ { A, B, C }, { A, C, D } }).release();
    WorldMesh* apart = SoupMesh({ { Vector3(5, 0, 5), Vector3(6, 0, 5), Vector3(5, 0, 6) } }).release();
    world.RegisterMesh(square);
    world.RegisterMesh(apart);
    FloorSet set;
    // With index -1 and no zones, each registered mesh yields its own floor: the square and the
    // separate triangle.
    set.Generate(&world, -1);
    EXPECT_EQ(set.Count(), 2);
    // A null World leaves the floors from the previous call in place.
    set.Generate(nullptr, -1);
    EXPECT_EQ(set.Count(), 2);

    auto* zone = new Zone;
    zone->index = 0;
    world.zones.Push(zone);
    zone->AddEntity(apart);
    // Zone 0 holds only apart, so only its triangle forms a floor.
    set.Generate(&world, 0);
    ASSERT_EQ(set.Count(), 1);
    EXPECT_EQ(set.GetFloor(0)->GetVertex(0), Vector3(5, 0, 5));
    // An index that names no World zone leaves the set as it is.
    set.Generate(&world, 1);
    // With the World now holding a zone, index -1 also ends with one floor.
    set.Generate(&world, -1);
    EXPECT_EQ(set.Count(), 1);
    zone->RemoveEntity(apart);
}

} // namespace
