/*
 * Points gMaterialWorldHooks at a built-in default until the World installs its own.
 */
#include "render/materials/MaterialWorldHooks.h"

namespace {
MaterialWorldHooks gNoWorld;
}

MaterialWorldHooks* gMaterialWorldHooks = &gNoWorld;
