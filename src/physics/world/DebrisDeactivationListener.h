#pragma once

#include "physics/kit/KitActivationListener.h"

// Gives level-mesh debris that falls asleep a time to die of 10 to 19 s.
class DebrisDeactivationListener : public KitActivationListener {
public:
    void BodyActivated(KitBody* body) override { (void)body; }
    void BodyDeactivated(KitBody* body) override;
};
