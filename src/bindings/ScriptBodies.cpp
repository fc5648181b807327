/*
 * Hands physics bodies to the scripts and reads them back, passing each address through the
 * live-body registry both ways; PushTraceHit builds on PushBody.
 */
#include "bindings/ScriptBodies.h"

#include "bindings/ScriptMath.h"
#include "bindings/ScriptPhysicsHooks.h"
#include "bindings/ScriptPhysicsObjectHooks.h"
#include "script/Script.h"

void PushBody(Script& script, void* body)
{
    // A null body skips the registry lookup and goes straight to nil.
    if (body && ScriptPhysicsHooks::Get().IsLiveBody(body))
        script.PushLightUserData(body);
    else
        script.PushNil();
}

void* BodyArg(Script& script, int position)
{
    void* body = script.GetPointer(position, nullptr);
    return body && ScriptPhysicsHooks::Get().IsLiveBody(body) ? body : nullptr;
}

int PushTraceHit(Script& script, const ScriptTraceHit& hit)
{
    script.PushFloat(hit.distance);
    PushVector(script, hit.point);
    PushVector(script, hit.normal);
    PushBody(script, hit.body);
    if (hit.owner)
        script.PushInt(Script::EntityIndex(hit.owner));
    else
        script.PushNil();
    // One distance, three point and three normal components, one body and one owner value make
    // nine.
    return 9;
}
