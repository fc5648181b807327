#pragma once

struct KitContactEvent;
class KitBody;

// Receives the contacts of one body, once per step and pair in contact.
class KitCollisionListener {
public:
    virtual ~KitCollisionListener() = default;
    virtual void ContactProcess(const KitContactEvent& event) = 0;
    // The body goes away: the listener is released by its owner here.
    virtual void BodyDeleted(KitBody* body) = 0;
};
