#include "bindings/PlayerEntries.h"

int PlayerRecordMovement(lua_State*) { return 0; }
int PlayerTestMovement(lua_State*) { return 0; }
