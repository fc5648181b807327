#include "OccluderFixtures.h"

#include "render/visibility/AntiPortalOcclusion.h"
#include "render/visibility/PlaneList.h"
#include "world/World.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

bool Inside(const Array<Plane*>& planes, const Vector3& p)
{
    return PointInsidePlanes(planes, p);
}

void CheckBoxOccluder(AntiPortal& box);

TEST(OccluderPlanes, BoxSeenFromFrontEdgeCornerAndInside)
{
    // The box as a hand-built hull and as the World builds it from a level
    // mesh (its own hull triangles, representatives and neighbours).
    auto handBuilt = BoxAntiPortal(Vector3(0, 0, 0), Vector3(2, 2, 2));
    World world;
    std::unique_ptr<WorldMesh> mesh(MakeBoxMesh("pillar_antyp", 0, 0, 0, 2, 2, 2));
    ASSERT_TRUE(world.AddAntiPortalFromMesh(*mesh, false));
    for (AntiPortal* box : {handBuilt.get(), world.antiPortals[0]}) {
        SCOPED_TRACE(box == handBuilt.get() ? "hand-built hull" : "level hull");
        CheckBoxOccluder(*box);
    }
}

void CheckBoxOccluder(AntiPortal& box)
{
    struct Case {
        const char* view;
        Vector3 eye;
        int planes;
        std::vector<Vector3> hidden, seen;
    } cases[] = {
        // One face plane and the four planes through its edges. The shadow
        // widens with distance: at x = 5 it reaches z = 2.5.
        {"face-on", Vector3(-10, 1, 1), 5, {Vector3(5, 1, 1), Vector3(5, 1, 2.4f), Vector3(1, 1, 1)},
         {Vector3(5, 1, 2.6f), Vector3(-1, 1, 1), Vector3(5, -1, 1)}},
        // Two face planes and the six silhouette edges around them.
        {"across an edge", Vector3(-10, -10, 1), 8, {Vector3(3, 3, 1), Vector3(20, 20, 1)},
         {Vector3(3, 3, 10), Vector3(-1, -1, 1), Vector3(5, -5, 1)}},
        {"at a corner", Vector3(-10, -10, -10), 9, {Vector3(4, 4, 4)}, {Vector3(4, 4, -4), Vector3(-1, 1, 1)}},
    };
    for (const Case& c : cases) {
        PlaneList planes;
        planes.Append(Plane(0, 0, 1, 0));  // a stale entry the build must drop
        BuildOccluderPlanes(box, c.eye, planes);
        ASSERT_EQ(planes.Count(), c.planes) << c.view;
        for (const Vector3& p : c.hidden)
            EXPECT_TRUE(Inside(planes, p)) << c.view << " hides " << p.x << "," << p.y << "," << p.z;
        for (const Vector3& p : c.seen)
            EXPECT_FALSE(Inside(planes, p)) << c.view << " shows " << p.x << "," << p.y << "," << p.z;
    }

    // Face-on: the front face's own plane, then silhouette planes through the eye.
    PlaneList front;
    BuildOccluderPlanes(box, Vector3(-10, 1, 1), front);
    ASSERT_EQ(front.Count(), 5);
    EXPECT_EQ(front[0]->Normal(), Vector3(-1, 0, 0));
    for (int i = 1; i < 5; i++)
        EXPECT_NEAR(front[i]->Distance(Vector3(-10, 1, 1)), 0.0f, 1e-4f) << i;

    // An eye inside faces no plane: the empty set hides everything.
    PlaneList inside;
    BuildOccluderPlanes(box, Vector3(1, 1, 1), inside);
    EXPECT_EQ(inside.Count(), 0);
}

TEST(OccluderPlanes, CacheHoldsUntilReleased)
{
    auto box = BoxAntiPortal(Vector3(0, 0, 0), Vector3(2, 2, 2));
    const Array<Plane*>& first = CachedOccluderPlanes(*box, Vector3(-10, 1, 1));
    EXPECT_EQ(first.Count(), 5);
    // Another eye without a release still gets the planes of the first.
    const Array<Plane*>& again = CachedOccluderPlanes(*box, Vector3(-10, -10, -10));
    EXPECT_EQ(&again, &first);
    EXPECT_EQ(again.Count(), 5);

    Array<AntiPortal*> list;
    list.Push(box.get());
    ReleaseOccluderPlanes(list);
    EXPECT_EQ(box->occluderPlanes, nullptr);
    EXPECT_EQ(CachedOccluderPlanes(*box, Vector3(-10, -10, -10)).Count(), 9);
    // The anti-portal deletes a cache it still holds (the sanitizer checks).
}

// Anti-portals seen from the origin looking along +x, inside a large view volume.
class AntiPortalSelection : public ::testing::Test {
protected:
    void SetUp() override
    {
        view.SetFromBox(AABB(Vector3(-50, -50, -50), Vector3(50, 50, 50)));
        near = Add(Vector3(10, -2, -2), Vector3(12, 2, 2));
        hidden = Add(Vector3(20, -1, -1), Vector3(21, 1, 1));  // in near's shadow
        side = Add(Vector3(20, 10, -1), Vector3(21, 12, 1));
        outside = Add(Vector3(60, 0, 0), Vector3(61, 1, 1));
        off = Add(Vector3(5, 5, 5), Vector3(6, 6, 6));
        off->disabled = true;
    }
    AntiPortal* Add(const Vector3& min, const Vector3& max)
    {
        owned.push_back(BoxAntiPortal(min, max));
        list.Push(owned.back().get());
        return owned.back().get();
    }

    ConvexVolume view;
    Vector3 eye{0, 0, 0};
    std::vector<std::unique_ptr<AntiPortal>> owned;
    Array<AntiPortal*> list;
    AntiPortal *near = nullptr, *hidden = nullptr, *side = nullptr, *outside = nullptr, *off = nullptr;
};

TEST_F(AntiPortalSelection, NearestFirstDroppingHiddenDisabledAndOutOfView)
{
    // Listed farthest first, so the order comes from the sort.
    Array<AntiPortal*> reversed;
    for (int i = list.Count() - 1; i >= 0; i--)
        reversed.Push(list[i]);
    OccluderList selected;
    SelectAntiPortals(reversed, view, eye, nullptr, selected);
    ASSERT_EQ(selected.Count(), 2);
    EXPECT_EQ(selected[0], near->occluderPlanes);
    EXPECT_EQ(selected[1], side->occluderPlanes);
    // Only the selected ones built planes; the hidden one was never needed.
    EXPECT_EQ(hidden->occluderPlanes, nullptr);
    EXPECT_EQ(outside->occluderPlanes, nullptr);
    EXPECT_EQ(off->occluderPlanes, nullptr);
}

TEST_F(AntiPortalSelection, EqualDistancesKeepListOrder)
{
    AntiPortal* right = Add(Vector3(10, 10, -1), Vector3(11, 11, 1));
    AntiPortal* left = Add(Vector3(10, -11, -1), Vector3(11, -10, 1));
    Array<AntiPortal*> pair;
    pair.Push(right);
    pair.Push(left);
    OccluderList selected;
    SelectAntiPortals(pair, view, eye, nullptr, selected);
    ASSERT_EQ(selected.Count(), 2);
    EXPECT_EQ(selected[0], right->occluderPlanes);
    EXPECT_EQ(selected[1], left->occluderPlanes);
}

TEST_F(AntiPortalSelection, StackSkipsItsOwnAndWhatItHides)
{
    OccluderList stack;
    stack.Push(&CachedOccluderPlanes(*near, eye));
    OccluderList selected;
    SelectAntiPortals(list, view, eye, &stack, selected);
    ASSERT_EQ(selected.Count(), 1);
    EXPECT_EQ(selected[0], side->occluderPlanes);
    EXPECT_EQ(hidden->occluderPlanes, nullptr);
}

// Occluders in the plane of a unit square at x = 20 (y, z in -1..1).
ConvexPolygon Square()
{
    ConvexPolygon square;
    square.AddVertex(Vector3(20, -1, -1));
    square.AddVertex(Vector3(20, 1, -1));
    square.AddVertex(Vector3(20, 1, 1));
    square.AddVertex(Vector3(20, -1, 1));
    return square;
}

TEST(PolygonVisibility, UnionsOfOccluders)
{
    // Half-spaces: what lies behind the plane is hidden.
    PlaneList belowHalf, aboveMinusHalf, belowFar, belowFive, none;
    belowHalf.Append(Plane(0, 1, 0, 0.5f));         // y <= 0.5
    aboveMinusHalf.Append(Plane(0, -1, 0, 0.5f));   // y >= -0.5
    belowFar.Append(Plane(0, 1, 0, -5));            // y <= -5
    belowFive.Append(Plane(0, 1, 0, 5));            // y <= 5
    struct Case {
        const char* what;
        std::vector<const Array<Plane*>*> occluders;
        bool visible;
    } cases[] = {
        {"no occluder", {}, true},
        {"half covered", {&belowHalf}, true},
        {"covered by the union, by neither alone", {&belowHalf, &aboveMinusHalf}, false},
        {"the same in the other order", {&aboveMinusHalf, &belowHalf}, false},
        {"wholly outside the one occluder", {&belowFar}, true},
        {"wholly inside", {&belowFive}, false},
        {"outside the first, inside the second", {&belowFar, &belowFive}, false},
        {"an occluder of no planes (eye inside it)", {&none}, false},
    };
    for (const Case& c : cases) {
        OccluderList occluders;
        for (const Array<Plane*>* o : c.occluders)
            occluders.Push(o);
        EXPECT_EQ(IsPolygonVisible(Square(), occluders), c.visible) << c.what;
    }
}

TEST(PolygonVisibility, TooManyFragmentsCountAsVisible)
{
    // Planes through the square's centre at many angles: each cuts it, so
    // each leaves a fragment pending for the next occluder, which hides all.
    PlaneList fan, behind;
    const float pi = 3.14159265f;
    auto fanOf = [&](int planes) {
        DeletePlanes(fan);
        for (int i = 0; i < planes; i++) {
            const float a = 2.0f * pi * static_cast<float>(i) / static_cast<float>(planes);
            fan.Append(Plane(0, std::cos(a), std::sin(a), 0));
        }
    };
    behind.Append(Plane(1, 0, 0, 100));  // x <= 100: hides the square
    OccluderList occluders;
    occluders.Push(&fan);
    occluders.Push(&behind);

    fanOf(100);
    EXPECT_FALSE(IsPolygonVisible(Square(), occluders));
    fanOf(101);
    EXPECT_TRUE(IsPolygonVisible(Square(), occluders));
}

}  // namespace
