// Cost of writing and reading script-message values from a Lua loop of 1000
// calls (NET.MsgWriteVar / NET.MsgReadVar), by value kind, against an empty
// Lua loop. Each call checks the message handle in the handle table; the
// message is rewound between iterations so its buffer never fills up.
#include "bindings/ScriptHandles.h"
#include "net/channel/NetMessage.h"
#include "net/manager/NetScriptLibrary.h"
#include "script/Script.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int kCalls = 1000;

// Runs `body` kCalls times per iteration on the message M, which is the
// script's own (writing) or the one lent to a received-message callback
// (reading, pre-filled with `fill`).
void RunLoop(benchmark::State& state, const char* body, ScriptHandles::Kind kind, void (*fill)(NetMessage&))
{
    InstallNetScriptLibraries();
    gScript.Init();
    NetMessage message(65536);
    if (fill) {
        for (int i = 0; i < kCalls; ++i)
            fill(message);
        // As the network hands over a received message: all bytes readable.
        message.SetReceived(message.GetPosition());
    }
    void* handle = ScriptHandles::Add(&message, kind);
    lua_State* L = gScript.GetState();
    lua_pushlightuserdata(L, handle);
    lua_setglobal(L, "M");
    gScript.DoString("F = ToLightUD(123456789) function Loop() for i = 1, %d do %s end end", kCalls, body);
    for (auto _ : state) {
        message.Rewind();
        lua_getglobal(L, "Loop");
        lua_call(L, 0, 0);
    }
    state.SetItemsProcessed(state.iterations() * kCalls);
    ScriptHandles::Remove(handle, kind);
    gScript.Close();
}

void BM_EmptyLoop(benchmark::State& state)
{
    RunLoop(state, "local x = i", ScriptHandles::KindNetMessage, nullptr);
}

void BM_MsgWriteVarInt(benchmark::State& state)
{
    RunLoop(state, "NET.MsgWriteVar(M, 'i', i)", ScriptHandles::KindNetMessage, nullptr);
}

void BM_MsgWriteVarFloat(benchmark::State& state)
{
    RunLoop(state, "NET.MsgWriteVar(M, 'f', i * 0.5)", ScriptHandles::KindNetMessage, nullptr);
}

void BM_MsgWriteVarText(benchmark::State& state)
{
    RunLoop(state, "NET.MsgWriteVar(M, 's', 'player')", ScriptHandles::KindNetMessage, nullptr);
}

void BM_MsgReadVarInt(benchmark::State& state)
{
    RunLoop(state, "local v = NET.MsgReadVar(M, 'i')", ScriptHandles::KindReceivedNetMessage,
            [](NetMessage& m) { m.WriteI32(7); });
}

void BM_MsgReadVarFloat(benchmark::State& state)
{
    RunLoop(state, "local v = NET.MsgReadVar(M, 'f')", ScriptHandles::KindReceivedNetMessage,
            [](NetMessage& m) { m.WriteFloat(0.5f); });
}

void BM_MsgReadVarText(benchmark::State& state)
{
    RunLoop(state, "local v = NET.MsgReadVar(M, 's')", ScriptHandles::KindReceivedNetMessage,
            [](NetMessage& m) { m.WriteString("player"); });
}

// A forged handle: the check fails and the entry answers nil.
void BM_MsgReadVarForged(benchmark::State& state)
{
    RunLoop(state, "local v = NET.MsgReadVar(F, 'i')", ScriptHandles::KindReceivedNetMessage,
            [](NetMessage& m) { m.WriteI32(7); });
}

BENCHMARK(BM_EmptyLoop);
BENCHMARK(BM_MsgWriteVarInt);
BENCHMARK(BM_MsgWriteVarFloat);
BENCHMARK(BM_MsgWriteVarText);
BENCHMARK(BM_MsgReadVarInt);
BENCHMARK(BM_MsgReadVarFloat);
BENCHMARK(BM_MsgReadVarText);
BENCHMARK(BM_MsgReadVarForged);

} // namespace

BENCHMARK_MAIN();
