#pragma once

class Script;

// Physics bodies reach the scripts as light userdata holding the kit body,
// which scripts hand back to other entries. Both ways go through the
// live-body registry (ScriptPhysicsHooks::IsLiveBody): a body that is gone,
// or an address that never was one (forged with ToLightUD), is pushed as nil
// and read back as null, so the entries give their answer for "no body".
void PushBody(Script& script, void* body);
void* BodyArg(Script& script, int position);
