/*
 * Defines the global host, hook and navigation-factory pointers, each starting null so unset ones
 * read as absent.
 */
#include "world/WorldHost.h"

#include "world/GlassHooks.h"
#include "world/ModelHooks.h"
#include "world/PhysicsHooks.h"
#include "world/WorldNavigationSlot.h"

WorldHost* gWorldHost = nullptr;
PhysicsHooks* gPhysicsHooks = nullptr;
GlassHooks* gGlassHooks = nullptr;
ModelHooks* gModelHooks = nullptr;
WorldNavigationFactory gWorldNavigationFactory = nullptr;
