#pragma once

class Script;
struct ScriptTraceHit;

// Physics bodies reach the scripts as light userdata holding the kit body,
// which scripts hand back to other entries. Both ways go through the
// live-body registry (ScriptPhysicsHooks::IsLiveBody): a body that is gone,
// or an address that never was one (forged with ToLightUD), is pushed as nil
// and read back as null, so the entries give their answer for "no body".
void PushBody(Script& script, void* body);
void* BodyArg(Script& script, int position);

// The nine values of a trace hit after its leading true: distance, point,
// normal, body (as PushBody) and the owner's entity index or nil. Returns 9.
int PushTraceHit(Script& script, const ScriptTraceHit& hit);
