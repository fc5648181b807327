#pragma once

#include "core/Array.h"
#include "math/Vector3.h"
#include "world/Entity.h"

// An invisible trigger volume: its shape is a phantom in the level's physics
// world, which reports entities entering and leaving it; the region passes
// each report to the scripts as a game message.
class Region : public Entity {
public:
    Region();
    ~Region() override;

    void Render(void* device, int passFlags) override { (void)device, (void)passFlags; }
    void Tick(float seconds) override { (void)seconds; }
    void EnableDraw(bool draw) override { (void)draw; }
    void SetPosition(const Vector3& p) override;
    virtual Vector3 GetPhantomPosition();

    // Replaces the shape by the hull of the points; false (and no shape)
    // when the physics world makes no phantom.
    bool BuildFromPoint(const Array<Vector3>& points, float value);
    // From the physics world's phantom listener.
    static void OnPhantomEvent(Region* region, bool entered, Entity* other);

    void* phantom = nullptr;

private:
    void DestroyPhantom();
};

// Installs Region as the factory's maker of type 5.
void InstallRegionCreator();
