/*
 * Defines the one global through which script bindings reach the effect hooks.
 */
#include "render/EffectScriptHooks.h"

EffectScriptHooks* gEffectScriptHooks = nullptr;
