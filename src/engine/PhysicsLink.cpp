/*
 * Points gPhysicsLink at a built-in link whose methods do nothing.
 */
#include "engine/PhysicsLink.h"

namespace {

PhysicsLink gAbsentPhysicsLink;

} // namespace

PhysicsLink* gPhysicsLink = &gAbsentPhysicsLink;
