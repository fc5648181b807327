// The REGION library: a trigger region's shape from a script list of points.
#include "bindings/ScriptFiniteArgs.h"
#include "bindings/ScriptLibraries.h"

#include "script/Script.h"
#include "world/Region.h"
#include "world/World.h"

namespace {

// A number field of the table at the wrapper's index (raw access); 0 when
// it is missing or not a number. The stack is left as it was.
float PointField(Script& table, const char* name)
{
    lua_State* L = table.GetState();
    int top = lua_gettop(L);
    Script field = table.RawGetField(name);
    float value = static_cast<float>(lua_tonumber(L, field.GetStackIndex()));
    lua_settop(L, top);
    return value;
}

// Elements are tables {X =, Y =, Z =} (upper-case keys); an element that is
// not a table gives the point (0, 0, 0). The list is argument 2.
Vector3 PointAt(Script& points, int i, FiniteArgs& args)
{
    lua_State* L = points.GetState();
    int top = lua_gettop(L);
    Script element = points.RawGetIndex(i);
    Vector3 p(0.0f, 0.0f, 0.0f);
    if (lua_type(L, element.GetStackIndex()) == LUA_TTABLE) {
        p.x = args.Checked(PointField(element, "X"), 2);
        p.y = args.Checked(PointField(element, "Y"), 2);
        p.z = args.Checked(PointField(element, "Z"), 2);
    }
    lua_settop(L, top);
    return p;
}

int BuildFromPoint(lua_State* L)
{
    Script script(L, 0);
    Entity* e = EntityArg(script, 1);
    if (script.GetType(2) != LUA_TTABLE)
        return Script::TypeError(L, 2, "table");
    World* world = EngineWorld();
    if (!e || e->type != ENTITY_REGION || !world || !world->physicsWorld)
        return 0;
    Script points(L, 2);
    int n = script.GetN(2);
    FiniteArgs args(script);
    Array<Vector3> list;
    for (int i = 1; i <= n; ++i)
        list.Push(PointAt(points, i, args));
    if (!args.AllFinite())
        return 0;
    static_cast<Region*>(e)->BuildFromPoint(list, 1.0f);
    return 0;
}

} // namespace

const luaL_Reg gLibREGION[] = {
    {"BuildFromPoint", BuildFromPoint},
    {nullptr, nullptr},
};
