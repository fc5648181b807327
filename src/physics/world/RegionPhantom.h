#pragma once

#include "physics/kit/KitPhantomListener.h"

class Entity;

// The overlap reporter of a trigger region's phantom body.
class RegionPhantom : public KitPhantomListener {
public:
    explicit RegionPhantom(Entity* region) : region(region) {}

    void OverlapStarted(KitBody* phantom, KitBody* other) override;
    void OverlapStopped(KitBody* phantom, KitBody* other) override;

    // The region's side of an event; by default the game messages
    // REGION_ENTERED and REGION_LEFT. The region class may install its own.
    typedef void (*EventHandler)(Entity* region, bool entered, Entity* other);
    static void SetEventHandler(EventHandler handler);
    static void SendRegionMessage(Entity* region, bool entered, Entity* other);

    Entity* GetRegion() const { return region; }

private:
    void Report(KitBody* other, bool entered);

    Entity* region;
};
