#include "bindings/PlayerEntries.h"

int PlayerExecAction(lua_State*) { return 0; }
int PlayerAttachToUnderBody(lua_State*) { return 0; }
int PlayerDetachFromUnderBody(lua_State*) { return 0; }
