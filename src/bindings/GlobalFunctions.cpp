#include "bindings/ScriptLibraries.h"

#include "script/Script.h"

#include <cstdint>
#include <cstdio>

namespace {

int Alert(lua_State* L)
{
    Script script(L, 0);
    fprintf(stderr, "Script Message: %s\n", script.GetString(1, ""));
    return 0;
}

} // namespace

const luaL_Reg gGlobalFunctions[] = {
    {"_ALERT", Alert},
    {"MsgBox", Alert},
    {nullptr, nullptr},
};
