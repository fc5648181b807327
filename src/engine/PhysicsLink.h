#pragma once

class PhysicsEngine;

// The Engine's road to the physics engine. The physics module installs its own
// link in gPhysicsLink; until then no physics engine exists and the game step
// runs without physics.
class PhysicsLink {
public:
    virtual ~PhysicsLink() = default;

    // A new physics engine with its kit started.
    virtual PhysicsEngine* CreatePhysicsEngine() { return nullptr; }
    virtual void DeletePhysicsEngine(PhysicsEngine* engine) { (void)engine; }
    // Back to the default of 45 physics steps per second.
    virtual void ResetStepsPerSecond(PhysicsEngine* engine) { (void)engine; }
    virtual void Tick(PhysicsEngine* engine, float step, bool skipObjectUpdate)
    {
        (void)engine;
        (void)step;
        (void)skipObjectUpdate;
    }
};

extern PhysicsLink* gPhysicsLink;
