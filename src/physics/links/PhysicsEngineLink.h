#pragma once

#include "engine/PhysicsLink.h"

// The physics module's side of the Engine's road to physics.
class PhysicsEngineLink : public PhysicsLink {
public:
    static PhysicsEngineLink* Get();

    PhysicsEngine* CreatePhysicsEngine() override;
    void DeletePhysicsEngine(PhysicsEngine* engine) override;
    void ResetStepsPerSecond(PhysicsEngine* engine) override;
    void Tick(PhysicsEngine* engine, float step, bool skipObjectUpdate) override;

    // The engine this link made for the Engine (null before and after).
    PhysicsEngine* GetEngine() const { return current; }

private:
    PhysicsEngine* current = nullptr;
};

// Joins the physics module to the program: the Engine's link, the World's
// hooks and the network's hooks. The server's main calls it before start-up.
void InstallPhysicsLink();
