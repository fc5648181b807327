/*
 * Registers the script libraries into gScript: the global functions first, then each kLibraries
 * entry in table order, then the four menu-side libraries. A library a module installed by name
 * registers the installed entries in place of its built-in table. The same tables map a native
 * function back to the name a script calls it by, for messages. Small shared helpers look up the
 * entity named by an index argument and give stub entries that only answer.
 */
#include "bindings/ScriptLibraries.h"

#include "engine/Engine.h"
#include "script/Script.h"
#include "world/World.h"

#include <cstring>
#include <map>
#include <string>

namespace {

// A library's script name paired with its built-in entry table.
struct LibraryRecord {
    const char* name;
    const luaL_Reg* entries;
};

// Registered constant, in this order.
const LibraryRecord kLibraries[] = {
    {"INP", gLibINP},           {"MOUSE", gLibMOUSE},       {"MDL", gLibMDL},
    {"MESH", gLibMESH},         {"ENTITY", gLibENTITY},     {"ENVIRONMENT", gLibENVIRONMENT},
    {"WORLD", gLibWORLD},       {"R3D", gLibR3D},           {"LIGHT", gLibLIGHT},
    {"BILLBOARD", gLibBILLBOARD}, {"FS", gLibFS},           {"SOUND", gLibSOUND},
    {"SOUND3D", gLibSOUND3D},   {"SOUND2D", gLibSOUND2D},   {"SND", gLibSND},
    {"PLAYER", gLibPLAYER},     {"NET", gLibNET},           {"HUD", gLibHUD},
    {"CAM", gLibCAM},           {"WPT", gLibWPT},           {"PATH", gLibPATH},
    {"MATERIAL", gLibMATERIAL}, {"REGION", gLibREGION},     {"PARTICLE", gLibPARTICLE},
    {"PHYSICS", gLibPHYSICS},   {"FOGVOL", gLibFOGVOL},     {"GAMESPY", gLibGAMESPY},
    {"LANG", gLibLANG},         {"VARRAY", gLibVARRAY},
};

// RegisterLibrary leaves the table on the stack; the registrars drop it.
void RegisterAndPop(const char* name, const luaL_Reg* entries, bool constant)
{
    // Registers nothing while the script state is closed.
    if (!gScript.IsOpen())
        return;
    // Restoring the top keeps the library tables from piling up on the stack across registrations.
    int top = gScript.GetTop();
    gScript.RegisterLibrary(name, entries, constant);
    gScript.SetTop(top);
}

// Libraries whose entries a module above the bindings installs, by name.
std::map<std::string, const luaL_Reg*>& InstalledLibraries()
{
    // Created on first use, so it already exists whenever InstallScriptLibrary is first called.
    static std::map<std::string, const luaL_Reg*> installed;
    return installed;
}

const luaL_Reg* EntriesOf(const LibraryRecord& library)
{
    auto found = InstalledLibraries().find(library.name);
    // Installed entries replace the built-in table whole. Only names in kLibraries are looked up,
    // so an install under any other name is never registered here.
    return found != InstalledLibraries().end() ? found->second : library.entries;
}

} // namespace

void InstallScriptLibrary(const char* name, const luaL_Reg* entries)
{
    // A second install under the same name replaces the first.
    InstalledLibraries()[name] = entries;
}

int ScriptReturnNothing(lua_State*)
{
    return 0;
}

int ScriptReturnZero(lua_State* L)
{
    lua_pushnumber(L, 0);
    return 1;
}

int ScriptReturnFalse(lua_State* L)
{
    lua_pushboolean(L, 0);
    return 1;
}

int ScriptReturnTrue(lua_State* L)
{
    lua_pushboolean(L, 1);
    return 1;
}

World* EngineWorld()
{
    return gEngine ? gEngine->world : nullptr;
}

Entity* EntityArg(Script& script, int position)
{
    World* world = EngineWorld();
    // A missing argument reads as index 0.
    return world ? world->GetEntityByIndex(script.GetInt(position, 0)) : nullptr;
}

Entity* EntityArgOfType(Script& script, int position, int type)
{
    Entity* e = EntityArg(script, position);
    return e && e->type == type ? e : nullptr;
}

void RegisterDMenuLibrary()
{
    RegisterAndPop("DMENU", gLibDMENU, true);
}

void RegisterMBoardLibrary()
{
    RegisterAndPop("MBOARD", gLibMBOARD, true);
}

void RegisterMPStatsLibrary()
{
    RegisterAndPop("MPSTATS", gLibMPSTATS, true);
}

void RegisterConsoleLibrary()
{
    // CONSOLE is the only library registered as not constant.
    RegisterAndPop("CONSOLE", gLibCONSOLE, false);
}

namespace {

bool SameName(const char* a, const char* b)
{
    return a && b && std::strcmp(a, b) == 0;
}

} // namespace

// Example: one function listed as A.Foo and B.Bar. Called as "Bar", it gives "B.Bar"; with
// calledAs null, it gives "A.Foo". Called as "Baz", it gives the first match, "A.Foo".
std::string ScriptEntryName(lua_CFunction function, const char* calledAs)
{
    std::string firstMatch;
    for (const LibraryRecord& library : kLibraries) {
        for (const luaL_Reg* entry = EntriesOf(library); entry->name; ++entry) {
            if (entry->func != function)
                continue;
            const std::string name = std::string(library.name) + "." + entry->name;
            // A null calledAs accepts the first library entry found.
            if (!calledAs || SameName(entry->name, calledAs))
                return name;
            if (firstMatch.empty())
                firstMatch = name;
        }
    }
    // A global wins when no library listed the function, or when its own name equals calledAs.
    for (const luaL_Reg* global = gGlobalFunctions; global->name; ++global)
        if (global->func == function && (firstMatch.empty() || SameName(global->name, calledAs)))
            return global->name;
    // A function found nowhere gives "?".
    return firstMatch.empty() ? "?" : firstMatch;
}

void RegisterScriptLibraries()
{
    if (!gScript.IsOpen())
        return;
    // Globals are registered before any library.
    for (const luaL_Reg* global = gGlobalFunctions; global->name; ++global)
        gScript.RegisterFunction(global->name, global->func);
    for (const LibraryRecord& library : kLibraries)
        RegisterAndPop(library.name, EntriesOf(library), true);
    // The menu-side libraries come after every kLibraries entry; each of these registrars checks
    // for an open state itself.
    RegisterDMenuLibrary();
    RegisterMBoardLibrary();
    RegisterMPStatsLibrary();
    RegisterConsoleLibrary();
}
