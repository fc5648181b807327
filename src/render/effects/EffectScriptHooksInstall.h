#pragma once

// Lets the script bindings write particle effects, decals, billboards and
// trails (gEffectScriptHooks).
void InstallEffectScriptHooks();
