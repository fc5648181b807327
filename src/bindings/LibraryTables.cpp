#include "bindings/ScriptLibraries.h"

// Libraries whose entries have not been bound yet: empty tables, so the
// global tables exist with their flags. Each moves to its own file when bound.
const luaL_Reg gLibBILLBOARD[] = {{nullptr, nullptr}};
// NET and GAMESPY: the network module installs the real tables
// (InstallScriptLibrary); these stand in where it is not linked.
const luaL_Reg gLibNET[] = {{nullptr, nullptr}};
const luaL_Reg gLibGAMESPY[] = {{nullptr, nullptr}};
