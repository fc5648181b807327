// Box phantoms brought up to date among N bodies, as the players' overlap
// trackers are every step: 64 phantoms of a walking player's sweep box, each
// moved by one step's walk and refreshed, among N resting boxes on a grid
// (a few inside each phantom's box). Ours (KitBoxPhantom::SetBox, which asks
// the world's broadphase and reports the changes) beside the library's own
// box query of the same boxes into a reused list, so the ratio is read from
// one run.
#include "physics/kit/KitBody.h"
#include "physics/kit/KitBoxPhantom.h"
#include "physics/kit/KitShape.h"
#include "physics/kit/KitWorld.h"

#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr int kPhantoms = 64;
constexpr int kSteps = 64;
const Vector3 kSweepHalfExtents(1.0f, 1.5f, 1.0f);
constexpr float kSpacing = 2.0f;
constexpr float kBodyHalf = 0.5f;

Vector3 BodyPosition(int i, int side)
{
    return Vector3(static_cast<float>(i % side) * kSpacing, 0.0f, static_cast<float>(i / side) * kSpacing);
}

// Where phantom p stands on the step: spread over the grid, walking along x.
// One benchmark iteration is the whole walk of kSteps steps.
Vector3 PhantomCentre(int p, int step, int side)
{
    float span = static_cast<float>(side) * kSpacing;
    float x = std::fmod(static_cast<float>(p * 7 % side) * kSpacing + static_cast<float>(step) * 0.3f, span);
    return Vector3(x, 0.0f, static_cast<float>(p * 5 % side) * kSpacing + 0.5f);
}

// Hands every phantom's box of the whole walk to f, step by step.
template <class F>
void WalkAllBoxes(int side, F&& f)
{
    for (int step = 1; step <= kSteps; ++step)
        for (int p = 0; p < kPhantoms; ++p) {
            Vector3 c = PhantomCentre(p, step, side);
            f(p, c - kSweepHalfExtents, c + kSweepHalfExtents);
        }
}

int GridSide(int bodies)
{
    return static_cast<int>(std::ceil(std::sqrt(static_cast<float>(bodies))));
}

void KitPhantomsRefresh(benchmark::State& state)
{
    const int bodies = static_cast<int>(state.range(0));
    const int side = GridSide(bodies);
    KitWorldInfo info;
    info.gravity = Vector3(0, 0, 0);
    KitWorld world(info);
    std::vector<std::unique_ptr<KitBody>> owned;
    for (int i = 0; i < bodies; ++i) {
        KitBodyInfo b;
        b.shape = KitShape::CreateBox(Vector3(kBodyHalf, kBodyHalf, kBodyHalf));
        b.position = BodyPosition(i, side);
        b.motionType = KIT_MOTION_FIXED;
        b.filterInfo = 1;
        owned.push_back(std::make_unique<KitBody>(b));
        world.AddBody(owned.back().get());
    }
    std::vector<std::unique_ptr<KitBoxPhantom>> phantoms;
    for (int p = 0; p < kPhantoms; ++p) {
        Vector3 c = PhantomCentre(p, 0, side);
        phantoms.push_back(std::make_unique<KitBoxPhantom>(c - kSweepHalfExtents, c + kSweepHalfExtents));
        world.AddPhantom(phantoms.back().get());
    }
    size_t overlaps = 0;
    for (auto _ : state) {
        overlaps = 0;
        WalkAllBoxes(side, [&](int p, const Vector3& lo, const Vector3& hi) {
            phantoms[p]->SetBox(lo, hi);
            overlaps += phantoms[p]->GetOverlaps().size();
        });
    }
    state.counters["overlaps"] = static_cast<double>(overlaps);
    state.counters["refreshes/s"] =
        benchmark::Counter(static_cast<double>(kPhantoms * kSteps) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
    phantoms.clear();
    for (auto& b : owned)
        world.RemoveBody(b.get());
}

struct Collect : btBroadphaseAabbCallback {
    bool process(const btBroadphaseProxy* proxy) override
    {
        found.push_back(proxy->m_clientObject);
        return true;
    }
    std::vector<void*> found;
};

// The library's broadphase holding the same boxes, asked the same boxes, the
// answers gathered in one reused list (no listener, nothing compared).
void RawBulletBoxQueries(benchmark::State& state)
{
    const int bodies = static_cast<int>(state.range(0));
    const int side = GridSide(bodies);
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher(&configuration);
    btDbvtBroadphase broadphase;
    btCollisionWorld world(&dispatcher, &broadphase, &configuration);
    btBoxShape shape(btVector3(kBodyHalf, kBodyHalf, kBodyHalf));
    std::vector<std::unique_ptr<btCollisionObject>> objects;
    for (int i = 0; i < bodies; ++i) {
        objects.push_back(std::make_unique<btCollisionObject>());
        Vector3 at = BodyPosition(i, side);
        objects.back()->setCollisionShape(&shape);
        objects.back()->getWorldTransform().setOrigin(btVector3(at.x, at.y, at.z));
        world.addCollisionObject(objects.back().get(), btBroadphaseProxy::StaticFilter,
                                 btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
    }
    world.updateAabbs();
    Collect collect;
    size_t overlaps = 0;
    for (auto _ : state) {
        overlaps = 0;
        WalkAllBoxes(side, [&](int, const Vector3& lo, const Vector3& hi) {
            collect.found.clear();
            broadphase.aabbTest(btVector3(lo.x, lo.y, lo.z), btVector3(hi.x, hi.y, hi.z), collect);
            overlaps += collect.found.size();
        });
        benchmark::DoNotOptimize(collect.found.data());
    }
    state.counters["overlaps"] = static_cast<double>(overlaps);
    state.counters["refreshes/s"] =
        benchmark::Counter(static_cast<double>(kPhantoms * kSteps) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
    for (auto& o : objects)
        world.removeCollisionObject(o.get());
}

} // namespace

BENCHMARK(KitPhantomsRefresh)->Arg(256)->Arg(1024)->Arg(4096)->Unit(benchmark::kMillisecond);
BENCHMARK(RawBulletBoxQueries)->Arg(256)->Arg(1024)->Arg(4096)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
