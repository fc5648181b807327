/*
 * Points the hooks at a default instance, so gNetPhysicsHooks starts non-null and answers with the
 * base class defaults until replaced.
 */
#include "net/replication/NetPhysicsHooks.h"

namespace {

NetPhysicsHooks gAbsentNetPhysicsHooks;

} // namespace

NetPhysicsHooks* gNetPhysicsHooks = &gAbsentNetPhysicsHooks;
