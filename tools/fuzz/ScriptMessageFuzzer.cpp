// Reads arbitrary bytes as a script message received from a peer, with
// NET.MsgReadVar as the scripts call it during GetNetEvent.
//
// Input: byte 0 gives the number of reads n (low 5 bits); the next n bytes
// pick their type letters (over the table below, so that every letter and
// an unknown one come up); the rest is the message. After the reads the
// handle is retired and one more read must give nil.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "bindings/ScriptHandles.h"
#include "net/channel/NetMessage.h"
#include "net/manager/NetScriptLibrary.h"
#include "script/Script.h"

namespace {

const char kLetters[] = "BbcefistuzX";

lua_State* State()
{
    static bool ready = [] {
        InstallNetScriptLibraries();
        return gScript.Init();
    }();
    if (!ready)
        std::abort();
    return gScript.GetState();
}

// NET.MsgReadVar(handle, letter) in protected mode; false when it raised an
// error. Leaves the stack as it found it.
bool ReadVar(lua_State* L, void* handle, char letter, bool& gotNil)
{
    int top = lua_gettop(L);
    lua_getglobal(L, "NET");
    lua_pushstring(L, "MsgReadVar");
    lua_gettable(L, -2);
    lua_pushlightuserdata(L, handle);
    char type[2] = {letter, 0};
    lua_pushstring(L, type);
    bool ok = lua_pcall(L, 2, 1, 0) == 0;
    gotNil = ok && lua_isnil(L, -1);
    lua_settop(L, top);
    return ok;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    lua_State* L = State();
    size_t reads = data[0] & 31;
    if (size < 1 + reads)
        return 0;
    const uint8_t* letters = data + 1;
    const uint8_t* body = data + 1 + reads;
    int length = static_cast<int>(size - 1 - reads);

    NetMessage message(length > 0 ? length : 1);
    message.WriteBytes(body, length);
    message.Finish();
    message.Rewind();
    void* handle = ScriptHandles::Add(&message, ScriptHandles::KindReceivedNetMessage);
    bool gotNil = false;
    for (size_t i = 0; i < reads; ++i)
        if (!ReadVar(L, handle, kLetters[letters[i] % (sizeof(kLetters) - 1)], gotNil))
            std::abort();
    if (message.GetPosition() > message.GetSize())
        std::abort();
    ScriptHandles::Remove(handle, ScriptHandles::KindReceivedNetMessage);
    if (!ReadVar(L, handle, 'i', gotNil) || !gotNil)
        std::abort();
    return 0;
}
