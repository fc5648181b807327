#include "bindings/ScriptLibraries.h"

// NET and GAMESPY: the network module installs the real tables
// (InstallScriptLibrary); these stand in where it is not linked.
const luaL_Reg gLibNET[] = {{nullptr, nullptr}};
const luaL_Reg gLibGAMESPY[] = {{nullptr, nullptr}};
