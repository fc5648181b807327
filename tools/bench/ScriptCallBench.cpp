// Cost of one engine call into a script function through the script host,
// beside the same call made directly on the Lua state.
#include "script/Script.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

const char* const Callbacks = "function Bench_Tick(delta) end\n"
                              "function Bench_Four(a, b, c, d) end\n";

// Opens the host's state with the two callbacks for one benchmark run.
struct OpenScript {
    OpenScript()
    {
        if (!gScript.Init())
            abort();
        gScript.DoString("%s", Callbacks);
    }
    ~OpenScript() { gScript.Close(); }
};

void CallFunctionOneFloat(benchmark::State& state)
{
    OpenScript open;
    for (auto _ : state)
        gScript.CallFunction("Bench_Tick", 0, "%f", 0.022);
}
BENCHMARK(CallFunctionOneFloat);

void CallFunctionFourInts(benchmark::State& state)
{
    OpenScript open;
    for (auto _ : state)
        gScript.CallFunction("Bench_Four", 0, "%d,%d,%d,%d", 1, 2, 3, 4);
}
BENCHMARK(CallFunctionFourInts);

// The same calls made directly on the Lua state, with as many numbers.
void RawCall(benchmark::State& state)
{
    OpenScript open;
    lua_State* L = gScript.GetState();
    const int count = static_cast<int>(state.range(0));
    const char* name = count == 1 ? "Bench_Tick" : "Bench_Four";
    for (auto _ : state) {
        lua_getglobal(L, name);
        for (int i = 1; i <= count; ++i)
            lua_pushnumber(L, static_cast<float>(0.022 * i));
        if (lua_pcall(L, count, 0, 0) != 0)
            abort();
    }
}
BENCHMARK(RawCall)->Arg(1)->Arg(4);

} // namespace

BENCHMARK_MAIN();
