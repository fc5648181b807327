#pragma once

#include "bindings/ScriptPhysicsHooks.h"

// The physics module's answers to the script bindings: the player movement
// tuning of the Engine's physics engine. Physics objects join when their
// module does; until then the bindings' defaults stand.
class ScriptPhysicsLink : public ScriptPhysicsHooks {
public:
    static ScriptPhysicsLink* Get();

    bool GetPlayerSpeed(float& speed, float& jump) override;
    void SetPlayerSpeed(float speed, float jump) override;
    bool IsLiveBody(const void* body) override;
};
