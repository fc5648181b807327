#pragma once

#include "core/Array.h"
#include "math/Vector3.h"

#include <cstdint>

class KitBody;

// Puts slow registered bodies to sleep, island by island: a position check
// every deactivation period and a velocity check every 0.3 s.
class ActiveMeshesDeactivator {
public:
    ActiveMeshesDeactivator(float positionPeriod, float minMoveSq);

    void AddBody(KitBody* body);
    void RemoveBody(KitBody* body);
    void Update(float dt);
    int GetBodyCount() const { return bodies.Count(); }

    float velocityTimer = 0.0f;
    float velocityPeriod = 0.3f;
    float positionTimer = 0.0f;
    float positionPeriod;
    Array<KitBody*> bodies;
    Array<uint8_t> slowCounts;
    Array<Vector3> lastPositions;
    float maxLinearSpeedSq = 0.0025f;
    float maxAngularSpeedSq = 0.000001f;
    float minMoveSq;

private:
    void PositionPass();
    void VelocityPass();
};
