#pragma once

// An Engine with a World and an open script state, for timing script entries
// from a Lua loop: the chunk a benchmark runs defines Loop(), 1000 calls of
// the entry under test.
#include "engine/Engine.h"
#include "script/Script.h"
#include "world/World.h"
#include "world/WorldHost.h"

#include <benchmark/benchmark.h>

class BenchScriptWorld : public WorldHost {
public:
    BenchScriptWorld()
    {
        gWorldHost = this;
        engine.world = &world;
        gEngine = &engine;
        gScript.Init();
    }
    ~BenchScriptWorld() override
    {
        gScript.Close();
        world.Release();
        gEngine = nullptr;
        gWorldHost = nullptr;
    }
    World* GetWorld() override { return &world; }

    // Calls Loop() once per iteration; each counts 1000 items.
    void RunLoop(benchmark::State& state)
    {
        lua_State* L = gScript.GetState();
        for (auto _ : state) {
            lua_getglobal(L, "Loop");
            lua_call(L, 0, 0);
        }
        state.SetItemsProcessed(state.iterations() * 1000);
    }

    Engine engine;
    World world;
};
