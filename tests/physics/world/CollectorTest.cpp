/*
 * Tests which bodies each ray-trace collector accepts and where the first-hit collector stops.
 * Each case makes one slab and feeds it straight to the collector's AddBroadphaseCandidate, with
 * no world involved. A slab counts as seen only if it becomes the collector's hit body. The cases
 * mix motion type, filter info and the trace exclusion.
 */
#include "physics/world/FirstHitCollector.h"
#include "physics/world/FixedGeometryTraceCollector.h"
#include "physics/world/FloorCheckCollector.h"
#include "physics/world/FlyingCheckCollector.h"
#include "physics/world/GrenadeTraceCollector.h"
#include "physics/world/LineTraceCollector.h"
#include "physics/world/PlayerBallsTraceCollector.h"
#include "physics/world/WallThroughTraceCollector.h"

#include "physics/PhysicsTestUtil.h"

#include <memory>

namespace {

// A fixed or movable slab at y = 0 with the given filter info and exclusion.
std::unique_ptr<KitBody> Slab(bool fixed, uint32_t info, bool noTrace)
{
    KitBodyInfo bi;
    bi.shape = KitShape::CreateBox(Vector3(5.0f, 0.5f, 5.0f));
    // Anything not fixed is made dynamic, so the table covers only these two motion types.
    bi.motionType = fixed ? KIT_MOTION_FIXED : KIT_MOTION_DYNAMIC;
    bi.filterInfo = info;
    std::unique_ptr<KitBody> b(new KitBody(bi));
    if (noTrace)
        b->SetProperty(KIT_PROPERTY_NO_TRACE, 1);
    return b;
}

// The ray runs from y 5 to y -5 through the slab at y 0; extra arguments go to the collector's
// constructor after the hit record.
template <class C, class... Extra>
bool Sees(KitBody* body, Extra... extra)
{
    KitRayHit hit;
    C c(Vector3(0.0f, 5.0f, 0.0f), Vector3(0.0f, -5.0f, 0.0f), hit, extra...);
    c.AddBroadphaseCandidate(body);
    return c.GetHitBody() == body;
}

} // namespace

TEST(CollectorTest, EachTraceSeesItsBodies)
{
    struct Case {
        bool fixed;
        uint32_t info;
        bool noTrace;
        bool line, fixedGeom, wall, floor, flying, grenade;
    };
    // Each row reads: fixed, filter info, excluded from traces, then whether the line,
    // fixed-geometry, wall-through, floor, flying and grenade traces see the slab.
    const Case cases[] = {
        {true, 1, false, true, true, true, true, true, true},
        {true, 22, true, false, true, true, true, false, false},
        {true, 27, true, false, true, false, false, true, false},
        {true, 7, false, true, true, false, false, false, false},
        {false, 4, false, true, false, false, true, true, false},
        {false, 3, false, true, false, false, true, true, true},
        {false, 6, false, true, false, false, false, false, true},
    };
    for (const Case& c : cases) {
        auto b = Slab(c.fixed, c.info, c.noTrace);
        EXPECT_EQ(Sees<LineTraceCollector>(b.get()), c.line) << c.info;
        EXPECT_EQ(Sees<FixedGeometryTraceCollector>(b.get()), c.fixedGeom) << c.info;
        EXPECT_EQ(Sees<WallThroughTraceCollector>(b.get()), c.wall) << c.info;
        // These three collectors take a bool, passed here as false.
        EXPECT_EQ(Sees<FloorCheckCollector>(b.get(), false), c.floor) << c.info;
        EXPECT_EQ(Sees<FlyingCheckCollector>(b.get(), false), c.flying) << c.info;
        EXPECT_EQ(Sees<GrenadeTraceCollector>(b.get(), false), c.grenade) << c.info;
    }
    // Group 6 only when the grenade trace does not ignore it; fixed-only floor checks.
    auto six = Slab(false, 6, false);
    // With its bool true the grenade trace ignores filter info 6, which it saw in the table.
    EXPECT_FALSE(Sees<GrenadeTraceCollector>(six.get(), true));
    auto box = Slab(false, 1, false);
    // With its bool true the floor check sees only fixed bodies, so this movable slab is missed.
    EXPECT_FALSE(Sees<FloorCheckCollector>(box.get(), true));
}

TEST(CollectorTest, FirstHitStopsAtAnyHitAndSkipsGlass)
{
    auto far = Slab(true, 1, false);
    far->SetPosition(Vector3(0.0f, -3.0f, 0.0f));
    auto near = Slab(true, 1, false);
    near->SetPosition(Vector3(0.0f, 3.0f, 0.0f));
    KitRayHit hit;
    LineTraceCollector line(Vector3(0.0f, 5.0f, 0.0f), Vector3(0.0f, -5.0f, 0.0f), hit);
    line.AddBroadphaseCandidate(far.get());
    line.AddBroadphaseCandidate(near.get());
    // The line trace keeps the nearest hit: the slab at y 3 wins although it came second.
    EXPECT_EQ(line.GetHitBody(), near.get());

    KitRayHit first;
    FirstHitCollector any(Vector3(0.0f, 5.0f, 0.0f), Vector3(0.0f, -5.0f, 0.0f), first);
    // Returning 0 on its first hit, the collector keeps the far slab even after the nearer one is
    // offered.
    EXPECT_EQ(any.AddBroadphaseCandidate(far.get()), 0.0f);
    any.AddBroadphaseCandidate(near.get());
    EXPECT_EQ(any.GetHitBody(), far.get());

    int pane = 0;
    // The property holds an address; a body carrying it is skipped by the first-hit trace.
    near->SetProperty(KIT_PROPERTY_GLASS, reinterpret_cast<uintptr_t>(&pane));
    KitRayHit glassHit;
    // This shorter ray stops at y 2 and still crosses the slab at y 3.
    FirstHitCollector glass(Vector3(0.0f, 5.0f, 0.0f), Vector3(0.0f, 2.0f, 0.0f), glassHit);
    glass.AddBroadphaseCandidate(near.get());
    EXPECT_EQ(glass.GetHitBody(), nullptr);
}
