// The HUD library: screen text and shapes. The server draws nothing; only
// the text functions answer, and those that measure or prepare text for the
// screen answer only where a renderer exists.
#include "bindings/HudText.h"
#include "bindings/ScriptStubs.h"

#include "engine/Engine.h"
#include "script/Script.h"

namespace {

using namespace ScriptStub;

bool HasRenderer()
{
    return gEngine && gEngine->renderer;
}

int TextSize(lua_State* L)
{
    return HasRenderer() ? Numbers<0>(L) : 0;
}

int PrepareString(lua_State* L)
{
    Script script(L, 0);
    const char* text = script.GetString(1, "");
    if (!HasRenderer())
        return 0;
    script.PushString(text);
    return 1;
}

// The text comes back as it is, colour codes included.
int StripColorInfo(lua_State* L)
{
    Script script(L, 0);
    script.PushString(script.GetString(1, ""));
    return 1;
}

int ColorSubstrEntry(lua_State* L)
{
    Script script(L, 0);
    const char* text = script.GetString(1, "");
    int count = script.GetInt(2, 100);
    script.PushString(ColorSubstr(text, count).c_str());
    return 1;
}

} // namespace

const luaL_Reg gLibHUD[] = {
    {"PrintXY", Nothing},
    {"DrawRect", Nothing},
    {"DrawQuad", Nothing},
    {"DrawQuadRGBA", Nothing},
    {"DrawQuadRotated", Nothing},
    {"SetTransparency", Nothing},
    {"GetTransparency", Numbers<0>},
    {"DrawBossHealth", Nothing},
    {"DrawBorder", Nothing},
    {"GetTextWidth", TextSize},
    {"GetTextHeight", TextSize},
    {"SetFont", Nothing},
    {"PrepareString", PrepareString},
    {"StripColorInfo", StripColorInfo},
    {"ColorSubstr", ColorSubstrEntry},
    {nullptr, nullptr},
};
