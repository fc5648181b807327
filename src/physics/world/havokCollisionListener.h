#pragma once

#include "physics/kit/KitCollisionListener.h"

#include <cstdint>

class KitBody;

// Turns the contacts of one body into COLLISION_WITH_OTHER_ENTITY, at most
// once per minimum interval, and guards against contact floods. Registered
// with its body at construction; the body's deletion deletes it.
class havokCollisionListener : public KitCollisionListener {
public:
    havokCollisionListener(KitBody* body, float minInterval, float minSpeed, float glassMass);
    ~havokCollisionListener() override;

    void ContactProcess(const KitContactEvent& event) override;
    void BodyDeleted(KitBody* body) override;
    void GetParameters(float& interval, float& speed, float& mass) const;
    // Detaches from the body and deletes the listener.
    void Release();

    // Seconds on a clock that does not wrap; tests may install their own.
    typedef double (*Clock)();
    static void SetClock(Clock clock);
    static double Now();

    KitBody* body;
    double lastReportTime;
    double minInterval;
    double minSpeed;
    double glassMass;
    uint8_t isGlass;
    uint8_t rejectContacts = 0;
};
