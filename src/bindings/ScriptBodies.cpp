#include "bindings/ScriptBodies.h"

#include "bindings/ScriptPhysicsHooks.h"
#include "script/Script.h"

void PushBody(Script& script, void* body)
{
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
