#pragma once

class KitBody;

// Told when a body wakes up or falls asleep.
class KitActivationListener {
public:
    virtual ~KitActivationListener() = default;
    virtual void BodyActivated(KitBody* body) = 0;
    virtual void BodyDeactivated(KitBody* body) = 0;
};
