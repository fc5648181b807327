#include "render/visibility/OccluderFixtures.h"
#include "render/visibility/VisibilityFixture.h"

#include "render/visibility/PortalVisibility.h"
#include "world/Portal.h"
#include "world/Zone.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

TEST(VisibleEntityHeap, SortsAscendingAndRefusesPastItsCapacity)
{
    struct Case {
        std::vector<float> keys;
    } cases[] = {
        {{5, 1, 4, 2, 3}},
        {{1, 1, 0, 1, 0}},
        {{9, 8, 7, 6, 5, 4, 3, 2, 1, 0}},
        {{0.5f}},
        {{}},
    };
    static VisibleEntityHeap heap;
    for (const Case& c : cases) {
        heap.Clear();
        for (float k : c.keys)
            ASSERT_TRUE(heap.Push(nullptr, k));
        heap.Sort();
        ASSERT_EQ(static_cast<int>(c.keys.size()), heap.Count());
        for (int i = 1; i < heap.Count(); i++)
            EXPECT_LE(heap[i - 1].key, heap[i].key);
    }
    heap.Clear();
    for (int i = 0; i < VisibleEntityHeap::kCapacity; i++)
        ASSERT_TRUE(heap.Push(nullptr, static_cast<float>(i % 97)));
    EXPECT_FALSE(heap.Push(nullptr, 1000.0f));
    EXPECT_EQ(VisibleEntityHeap::kCapacity, heap.Count());
    heap.Sort();
    EXPECT_EQ(96.0f, heap[VisibleEntityHeap::kCapacity - 1].key);
}

// Two 10-unit rooms along x joined by a doorway at x = 10 (y and z 2..8).
class TwoRooms : public ClientWorldTest {
protected:
    void SetUp() override
    {
        ClientWorldTest::SetUp();
        doorway = level.AddTwoRooms();
    }

    // How often the entity is on the list.
    int Listed(const PortalVisibility& vis, const Entity* e) const
    {
        int n = 0;
        for (int i = 0; i < vis.Visible().Count(); i++)
            n += vis.Visible()[i].entity == e;
        return n;
    }

    Portal* doorway = nullptr;
};

TEST_F(TwoRooms, AnEyeAtThePortalLooksThroughWithItsOwnVolume)
{
    Entity* ahead = AddBox("ahead", Vector3(15, 5, 5));
    Entity* aside = AddBox("aside", Vector3(15, 5, 9.5f));
    PortalVisibility vis(camera, &world);
    // In the portal's plane (the first room holds it) and 0.05 before it,
    // with a near plane close enough to leave the portal's box in view: edge
    // planes through such an eye would cut the second room away.
    camera.projection = TestPerspective(1.5707964f, 1.0f, 0.01f, 100.0f);
    for (float x : {10.0f, 9.95f}) {
        LookFrom(Vector3(x, 5, 5), AlongX());
        vis.Update(true, false);
        EXPECT_EQ(world.zones[0], vis.CameraZone()) << x;
        EXPECT_EQ(1, vis.PortalsPassed()) << x;
        EXPECT_EQ(1, Listed(vis, ahead)) << x;
        EXPECT_EQ(1, Listed(vis, aside)) << x;
    }
    // 0.3 before it, the near plane 0.02 past it (crossing the portal's box,
    // which is 0.05 thick either way, but not its outline): the near plane
    // must not cut the outline away.
    camera.projection = TestPerspective(1.5707964f, 1.0f, 0.32f, 100.0f);
    LookFrom(Vector3(9.7f, 5, 5), AlongX());
    vis.Update(true, false);
    EXPECT_EQ(1, vis.PortalsPassed());
    EXPECT_EQ(1, Listed(vis, ahead));
}

TEST_F(TwoRooms, EntitiesInTwoZonesAreListedOnceUnlessAlwaysVisible)
{
    Entity* straddling = AddBox("straddling", Vector3(10, 5, 5), 0.5f);
    Entity* always = AddBox("always", Vector3(10, 5, 5), 0.5f);
    always->flags |= ENTITY_FLAG_ALWAYSVISIBLE;
    Entity* hidden = AddBox("hidden", Vector3(5, 5, 5));
    hidden->flags |= ENTITY_FLAG_NODRAW;
    LookFrom(Vector3(2, 5, 5), AlongX());
    PortalVisibility vis(camera, &world);
    vis.Update(true, false);
    EXPECT_EQ(2, vis.ZoneVisits());
    EXPECT_EQ(1, Listed(vis, straddling));
    EXPECT_EQ(2, Listed(vis, always));
    EXPECT_EQ(0, Listed(vis, hidden));
    EXPECT_EQ(gVisFrame, straddling->visibilityStamp);
    EXPECT_EQ(gVisFrame, always->visibilityStamp);
}

TEST_F(TwoRooms, AnAntiPortalAcrossTheDoorwayHidesWhatIsBehindItInTheNextRoom)
{
    // A block in the first room covering the lower half of the doorway as
    // seen from the eye; it touches only the first room.
    AntiPortal* block = BoxAntiPortal(Vector3(8, 2, 2), Vector3(9, 8, 5)).release();
    world.antiPortals.Push(block);
    world.zones[0]->antiPortals.Push(block);
    Entity* behind = AddBox("behind", Vector3(15, 5, 3.5f));
    Entity* above = AddBox("above", Vector3(15, 5, 7.5f));
    LookFrom(Vector3(2, 5, 3.5f), AlongX());
    PortalVisibility vis(camera, &world);
    vis.Update(true, false);
    EXPECT_EQ(1, vis.PortalsPassed());
    EXPECT_EQ(0, Listed(vis, behind));
    EXPECT_EQ(1, Listed(vis, above));
    // Skipping anti-portals shows both.
    vis.Update(true, true);
    EXPECT_EQ(1, Listed(vis, behind));
}

TEST_F(TwoRooms, KillDistanceFlagsAndCountsFollowTheWalk)
{
    LookFrom(Vector3(2, 5, 5), AlongX());
    Entity* far = AddBox("far", Vector3(7, 5, 5));
    far->killDistance = 4.0f; // two units; it is five away
    std::vector<Entity*> marked;
    for (int i = 0; i < 20; i++) {
        marked.push_back(AddBox("marked", Vector3(4 + 0.1f * i, 5, 5), 0.01f));
        marked.back()->waterMode = 1;
    }
    PortalVisibility vis(camera, &world);
    vis.Update(true, false);
    EXPECT_EQ(0, Listed(vis, far));
    ASSERT_EQ(PortalVisibility::kMaxFlagged, vis.FlaggedCount());
    EXPECT_EQ(nullptr, vis.Flagged(0)); // plain entities are no world meshes
    // Zone members run newest first: the last one made is flagged.
    EXPECT_NEAR(3.9f * 3.9f, marked.back()->squaredEyeDistance, 1e-3f);
    EXPECT_EQ(0.0f, marked.front()->squaredEyeDistance);
    // The portal walk counts drawn meshes and models only.
    EXPECT_EQ(0, vis.VisibleCount());

    // The flat walk has no distance limit and counts every acceptance.
    vis.Update(false, false);
    EXPECT_EQ(1, Listed(vis, far));
    EXPECT_EQ(21, vis.VisibleCount());
    EXPECT_EQ(PortalVisibility::kMaxFlagged, vis.FlaggedCount());
}

TEST_F(TwoRooms, TheFrameNumberCountsAndWraps)
{
    LookFrom(Vector3(2, 5, 5), AlongX());
    PortalVisibility vis(camera, &world);
    gVisFrame = 0;
    vis.Update(true, false);
    EXPECT_EQ(1, gVisFrame);
    vis.Update(true, false);
    EXPECT_EQ(2, gVisFrame);
    gVisFrame = 0x7FFFFFFE;
    vis.Update(true, false);
    EXPECT_EQ(0, gVisFrame);
}

TEST_F(ClientWorldTest, EntitiesPastTheListsRoomAreLeftOut)
{
    LookFrom(Vector3(0, 0, 0), AlongX());
    for (int i = 0; i < VisibleEntityHeap::kCapacity + 10; i++)
        AddBox("crowd", Vector3(5, 0, 0), 0.1f)->flags |= (i % 2) ? uint32_t(ENTITY_FLAG_ALWAYSVISIBLE) : 0u;
    PortalVisibility vis(camera, &world);
    vis.Update(true, false);
    EXPECT_EQ(nullptr, vis.CameraZone());
    EXPECT_EQ(VisibleEntityHeap::kCapacity, vis.Visible().Count());
}

TEST_F(TwoRooms, APortalOfManyEdgesKeepsItsFirstFourteenEdgePlanes)
{
    LookFrom(Vector3(2, 5, 5), AlongX());
    // A 20-sided doorway of radius 2 about (10, 5, 5).
    doorway->outline.count = 0;
    for (int i = 0; i < 20; i++) {
        const float a = static_cast<float>(2 * M_PI * i / 20);
        doorway->outline.AddVertex(Vector3(10, 5 + 2 * std::cos(a), 5 + 2 * std::sin(a)));
    }
    PortalVisibility vis(camera, &world);
    vis.Update(true, false);
    ConvexVolume through;
    vis.BuildPortalVolume(camera.viewVolume, *doorway, through);
    ASSERT_EQ(ConvexVolume::MaxPlanes, through.count);
    EXPECT_EQ(camera.viewVolume.planes[5].w, through.planes[15].w);
    // Beyond the doorway is inside, before it outside; the volume is larger
    // than the doorway's cone, never smaller.
    EXPECT_TRUE(through.ContainsPoint(Vector3(12, 5, 5)));
    EXPECT_FALSE(through.ContainsPoint(Vector3(8, 5, 5)));
    for (int i = 0; i < 20; i++) {
        const float a = static_cast<float>(2 * M_PI * (i + 0.5) / 20);
        EXPECT_TRUE(through.ContainsPoint(Vector3(18, 5 + 3.5f * std::cos(a), 5 + 3.5f * std::sin(a)))) << i;
    }
}

TEST(PortalVisibilityClip, ClippingStopsAtAPlaneThePolygonLiesBeyond)
{
    ConvexPolygon square;
    square.AddVertex(Vector3(0, 0, 0));
    square.AddVertex(Vector3(2, 0, 0));
    square.AddVertex(Vector3(2, 2, 0));
    square.AddVertex(Vector3(0, 2, 0));
    ConvexVolume v;
    v.planes[0] = Plane(1, 0, 0, 1);   // x <= 1 clips it
    v.planes[1] = Plane(-1, 0, 0, -5); // x >= 5: wholly in front, stop here
    v.planes[2] = Plane(0, 1, 0, 0.5f); // not applied
    v.count = 3;
    PortalVisibility::ClipPolygonToVolume(v, square);
    ASSERT_EQ(4, square.count);
    for (int i = 0; i < 4; i++) {
        EXPECT_LE(square.vertices[i].x, 1.0f);
        EXPECT_GE(square.vertices[i].y, 0.0f);
    }
    float maxY = 0;
    for (int i = 0; i < 4; i++)
        maxY = std::max(maxY, square.vertices[i].y);
    EXPECT_EQ(2.0f, maxY);
}

} // namespace

namespace {

TEST_F(TwoRooms, CollectingInABoxAddsToTheListWithoutStamping)
{
    LookFrom(Vector3(2, 5, 5), AlongX());
    Entity* inBox = AddBox("inBox", Vector3(6, 5, 5));
    Entity* outside = AddBox("outside", Vector3(6, 5, 9));
    Entity* always = AddBox("always", Vector3(-50, 5, 5));
    always->flags |= ENTITY_FLAG_ALWAYSVISIBLE;
    Entity* behind = AddBox("behind", Vector3(1, 5, 5));
    PortalVisibility vis(camera, &world);
    vis.Update(true, false);
    const int listed = vis.Visible().Count();
    const int frame = gVisFrame;
    const int stamp = inBox->visibilityStamp;

    // The box holds inBox and behind (out of view), not outside.
    vis.CollectInBox(nullptr, 0, Plane(1, 0, 0, 100), AABB(Vector3(0, 0, 0), Vector3(8, 10, 7)));
    EXPECT_EQ(frame + 1, gVisFrame);
    // Added to the list (pushed into it as into a heap): inBox once more and
    // the always-visible entity.
    ASSERT_EQ(listed + 2, vis.Visible().Count());
    int inBoxCount = 0, alwaysCount = 0;
    for (int i = 0; i < vis.Visible().Count(); i++) {
        inBoxCount += vis.Visible()[i].entity == inBox;
        alwaysCount += vis.Visible()[i].entity == always;
    }
    EXPECT_EQ(2, inBoxCount);
    EXPECT_EQ(1, alwaysCount);
    EXPECT_EQ(stamp, inBox->visibilityStamp);
    (void)outside;
    (void)behind;
}

} // namespace
