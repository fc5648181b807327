#pragma once

extern "C" {
#include <lua.h>
#include <lauxlib.h>
}

#include <string>

// Entry tables of the script libraries: {name, native function} pairs ending
// with a null name, in the order the scripts expect.
extern const luaL_Reg gLibINP[];
extern const luaL_Reg gLibMOUSE[];
extern const luaL_Reg gLibMDL[];
extern const luaL_Reg gLibMESH[];
extern const luaL_Reg gLibENTITY[];
extern const luaL_Reg gLibENVIRONMENT[];
extern const luaL_Reg gLibWORLD[];
extern const luaL_Reg gLibR3D[];
extern const luaL_Reg gLibLIGHT[];
extern const luaL_Reg gLibBILLBOARD[];
extern const luaL_Reg gLibFS[];
extern const luaL_Reg gLibSOUND[];
extern const luaL_Reg gLibSOUND3D[];
extern const luaL_Reg gLibSOUND2D[];
extern const luaL_Reg gLibSND[];
extern const luaL_Reg gLibPLAYER[];
extern const luaL_Reg gLibNET[];
extern const luaL_Reg gLibHUD[];
extern const luaL_Reg gLibCAM[];
extern const luaL_Reg gLibWPT[];
extern const luaL_Reg gLibPATH[];
extern const luaL_Reg gLibMATERIAL[];
extern const luaL_Reg gLibREGION[];
extern const luaL_Reg gLibPARTICLE[];
extern const luaL_Reg gLibPHYSICS[];
extern const luaL_Reg gLibFOGVOL[];
extern const luaL_Reg gLibGAMESPY[];
extern const luaL_Reg gLibLANG[];
extern const luaL_Reg gLibVARRAY[];
extern const luaL_Reg gLibDMENU[];
extern const luaL_Reg gLibMBOARD[];
extern const luaL_Reg gLibMPSTATS[];
extern const luaL_Reg gLibCONSOLE[];

class Entity;
class Script;
class World;

// The Engine's World; null without an Engine or a World.
World* EngineWorld();

// The World's entity whose index is the script argument at the position;
// null without a World or for an index that names no entity.
Entity* EntityArg(Script& script, int position);
// The same when the entity is of that type; null for an entity of any other,
// which the libraries treat exactly like a missing one.
Entity* EntityArgOfType(Script& script, int position, int type);

// Entries that only answer, shared by the libraries' stubs.
int ScriptReturnNothing(lua_State* L);
int ScriptReturnZero(lua_State* L);
int ScriptReturnFalse(lua_State* L);
int ScriptReturnTrue(lua_State* L);

// Global script functions, in registration order.
extern const luaL_Reg gGlobalFunctions[];

// Registrars of the menu-side libraries (DMENU, MBOARD and MPSTATS constant,
// CONSOLE not).
void RegisterDMenuLibrary();
void RegisterMBoardLibrary();
void RegisterMPStatsLibrary();
void RegisterConsoleLibrary();

// A module above the bindings that owns a library's objects (the network:
// NET and GAMESPY) installs its entries before the scripts open; until then
// the library registers its table here.
void InstallScriptLibrary(const char* name, const luaL_Reg* entries);

// Registers the global functions and the libraries into gScript's state.
void RegisterScriptLibraries();

// The name a script knows a native function by, "LIBRARY.Entry" or a global's
// name, for messages about a call. calledAs (the name the call used, may be
// null) picks among libraries sharing one function; "?" for a function that
// is not registered.
std::string ScriptEntryName(lua_CFunction function, const char* calledAs);
