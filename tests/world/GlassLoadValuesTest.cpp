// Glass sections whose values no running pane holds: non-finite times,
// points and radii, a fragment in both lists, a pending list out of order.
#include "GlassSectionWriter.h"

#include <cmath>
#include <cstdlib>
#include <limits>

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

class GlassLoadValuesTest : public GlassSectionTest {
protected:
    static void PutF32(Bytes& b, size_t at, float f)
    {
        uint32_t v;
        std::memcpy(&v, &f, 4);
        PutU32(b, at, v);
    }
    static float GetF32(const Bytes& b, size_t at)
    {
        float f;
        std::memcpy(&f, &b[at], 4);
        return f;
    }
    static int32_t GetI32(const Bytes& b, size_t at)
    {
        int32_t v;
        std::memcpy(&v, &b[at], 4);
        return v;
    }
    // Where the pane's state fields start (after token and name).
    static size_t StateAt(const char* name) { return CutCountAt(name) - 35; }
};

} // namespace

TEST_F(GlassLoadValuesTest, NonFiniteStateOrAFragmentInBothListsIsRefused)
{
    auto [a, b] = TwinPanes();
    // A seed whose pieces all got bodies, so that the last entry is present.
    for (unsigned seed = 1;; ++seed) {
        ASSERT_LT(seed, 100u);
        std::srand(seed);
        a->PrecreateFragments();
        if (a->fragments.Find(nullptr) < 0 && a->cutNormals.Count() >= 1)
            break;
        a->ReleaseFragments();
    }
    const Bytes intact = Save(a);
    ASSERT_TRUE(Load(b, intact));
    const size_t state = StateAt("glass_a");
    // broken, done, seconds, impact pending, position, radius, direction.
    const size_t seconds = state + 2, position = state + 7, radius = state + 19, direction = state + 23;
    // The last entry ends with its list positions: unreleased n, pending -1.
    const size_t lastUnreleased = intact.size() - 8;

    struct Case {
        const char* what;
        Bytes bytes;
    };
    std::vector<Case> cases;
    auto withFloat = [&](size_t at, float f) {
        Bytes bytes = intact;
        PutF32(bytes, at, f);
        return bytes;
    };
    cases.push_back({"infinite seconds since the break", withFloat(seconds, kInf)});
    cases.push_back({"NaN seconds since the break", withFloat(seconds, kNaN)});
    cases.push_back({"NaN impact point", withFloat(position + 4, kNaN)});
    cases.push_back({"infinite impact radius", withFloat(radius, kInf)});
    cases.push_back({"NaN impact direction", withFloat(direction + 8, kNaN)});
    // The last fragment pending at position 0 as well as unreleased.
    Bytes both = intact;
    PutU32(both, lastUnreleased + 4, 0);
    SectionWriter time;
    time.F32(2.0f);
    both.insert(both.end(), time.bytes.begin(), time.bytes.end());
    cases.push_back({"a fragment in both lists", both});
    // Only pending, with a time that orders nothing.
    Bytes never = intact;
    PutU32(never, lastUnreleased, static_cast<uint32_t>(-1));
    PutU32(never, lastUnreleased + 4, 0);
    SectionWriter nan;
    nan.F32(kNaN);
    never.insert(never.end(), nan.bytes.begin(), nan.bytes.end());
    cases.push_back({"a NaN activation time", never});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(Load(b, c.bytes));
        EXPECT_EQ(b->pendingFragments.Find(nullptr), -1);
        b->Tick(1.0f);
    }
    // The same pending entry with a finite time loads, and so does one too
    // far from the impact ever to come loose by time, as a running pane
    // holds it.
    for (float time : {2.0f, kInf}) {
        Bytes later = never;
        later[state] = 1; // broken, so that the tick lets fragments go
        PutF32(later, later.size() - 4, time);
        ASSERT_TRUE(Load(b, later)) << time;
        ASSERT_EQ(b->pendingFragments.Count(), 1);
        EXPECT_EQ(b->pendingFragments[0]->activationTime, time);
        b->Tick(1000.0f);
        EXPECT_EQ(b->pendingFragments.Count(), time == kInf ? 1 : 0);
    }
}

TEST(GlassActivationTime, FragmentBeyondTheFloatRangeNeverComesLooseByTime)
{
    // Squared distances of a fragment that far overflow: its time is
    // infinite, and a saved section must take it back.
    EXPECT_EQ(GlassActivationTime(kInf, 0.3f), kInf);
    EXPECT_LT(GlassActivationTime(0.1f, 0.3f), 0.0f);
}

TEST_F(GlassLoadValuesTest, PendingListTakesTheRunningPanesOrder)
{
    auto [a, b] = TwinPanes();
    // A broken pane whose last fragment waits with at least one other.
    Bytes saved;
    for (unsigned seed = 1;; ++seed) {
        ASSERT_LT(seed, 200u);
        std::srand(seed);
        a->PrecreateFragments();
        WorldMesh* last = a->fragments.Count() > 0 ? a->fragments[a->fragments.Count() - 1] : nullptr;
        a->Break(Vector3(-1.0f, 1.0f, -1.0f), 0.0f, Vector3(0.0f, -1.0f, 0.0f));
        bool lastPending = false;
        for (int i = 0; i < a->pendingFragments.Count(); ++i)
            lastPending |= last && a->pendingFragments[i]->mesh == last;
        if (lastPending && a->pendingFragments.Count() >= 2) {
            saved = Save(a);
            break;
        }
        a->ReleaseFragments();
        a->broken = 0;
        a->done = 0;
        world.AddEntity(a->owner);
    }
    const int k = a->pendingFragments.Count();
    // The last entry: pending position, then its time. Move its time past
    // every other, or before every other when it sits first already.
    const int32_t at = GetI32(saved, saved.size() - 8);
    const float forged = at == 0 ? -100.0f : 1000.0f;
    PutF32(saved, saved.size() - 4, forged);
    ASSERT_TRUE(Load(b, saved));
    ASSERT_EQ(b->pendingFragments.Count(), k);
    for (int i = 1; i < k; ++i)
        EXPECT_GE(b->pendingFragments[i - 1]->activationTime, b->pendingFragments[i]->activationTime);
    EXPECT_EQ(b->pendingFragments[forged > 0.0f ? 0 : k - 1]->activationTime, forged);

    // Past every genuine time, only a forged late entry is still waiting.
    b->Tick(100.0f);
    EXPECT_EQ(b->pendingFragments.Count(), forged > 0.0f ? 1 : 0);
}

// A fragment saved without a body (a script took it away) keeps its place
// on load, with a time to die of 0: the World deletes it at its next tick,
// and the pane lets go of it then.
TEST_F(GlassLoadValuesTest, AFragmentLoadedWithoutABodyStaysUntilTheWorldDeletesIt)
{
    auto [a, b] = TwinPanes();
    for (unsigned seed = 1;; ++seed) {
        ASSERT_LT(seed, 200u);
        std::srand(seed);
        a->PrecreateFragments();
        if (a->fragments.Find(nullptr) < 0) {
            a->Break(Vector3(-1.0f, 1.0f, -1.0f), 0.0f, Vector3(0.0f, -1.0f, 0.0f));
            if (a->pendingFragments.Count() >= 2)
                break;
        }
        a->ReleaseFragments();
        a->broken = 0;
        a->done = 0;
        world.AddEntity(a->owner);
    }
    a->pendingFragments[0]->mesh->DeletePhysicsObject();
    const int pending = a->pendingFragments.Count();
    ASSERT_TRUE(Load(b, Save(a)));
    ASSERT_EQ(b->pendingFragments.Count(), pending);
    int bodiless = 0;
    for (int i = 0; i < pending; ++i) {
        WorldMesh* m = b->pendingFragments[i]->mesh;
        EXPECT_NE(m->world, nullptr);
        if (!m->physicsObject) {
            ++bodiless;
            EXPECT_EQ(m->timeToDie, 0.0f);
        }
    }
    EXPECT_EQ(bodiless, 1);
    auto slotsHeld = [&b = b] {
        int n = 0;
        for (int i = 0; i < b->fragments.Count(); ++i)
            n += b->fragments[i] ? 1 : 0;
        return n;
    };
    const int held = slotsHeld();
    // A tick of no time: no fragment comes loose by time.
    world.Tick(0.0f);
    world.DeleteDelayedEntities();
    EXPECT_EQ(b->pendingFragments.Count(), pending - 1);
    EXPECT_EQ(slotsHeld(), held - 1);
    b->Tick(1000.0f);
}
