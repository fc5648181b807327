#include "net/NetPhysicsHooks.h"

namespace {

NetPhysicsHooks gAbsentNetPhysicsHooks;

} // namespace

NetPhysicsHooks* gNetPhysicsHooks = &gAbsentNetPhysicsHooks;
