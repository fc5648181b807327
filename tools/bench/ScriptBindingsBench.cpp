// Cost of the script entries the game calls every tick, from a Lua loop of
// 1000 calls: ENTITY.GetPosition and SetPosition (an index look-up each) and
// VARRAY.GetBezierPoint on a live handle (the handle-table check), against
// an empty Lua loop.
#include "BenchScriptWorld.h"

namespace {

// Runs the loop body 1000 times per iteration inside one script chunk.
void RunLoop(benchmark::State& state, const char* body)
{
    BenchScriptWorld bench;
    gScript.DoString("E = ENTITY.Create(0); A = VARRAY.Create(); VARRAY.AddPoint(A, 1, 2, 3); "
                     "function Loop() for i = 1, 1000 do %s end end",
                     body);
    bench.RunLoop(state);
}

void BM_EmptyLoop(benchmark::State& state)
{
    RunLoop(state, "local x = i");
}

void BM_EntityGetPosition(benchmark::State& state)
{
    RunLoop(state, "local x, y, z = ENTITY.GetPosition(E)");
}

void BM_EntitySetPosition(benchmark::State& state)
{
    RunLoop(state, "ENTITY.SetPosition(E, i, 2, 3)");
}

void BM_HandleCheck(benchmark::State& state)
{
    RunLoop(state, "local x, y, z = VARRAY.GetBezierPoint(A, 0.5)");
}

BENCHMARK(BM_EmptyLoop);
BENCHMARK(BM_EntityGetPosition);
BENCHMARK(BM_EntitySetPosition);
BENCHMARK(BM_HandleCheck);

} // namespace

BENCHMARK_MAIN();
