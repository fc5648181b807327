#pragma once

#include "models/AnimatedMesh.h"

// The animated mesh skinned by bone palettes on the graphics device; the
// skinned-mesh manager always makes this class. Without a device it behaves
// exactly as its base.
class AnimatedMeshMatPal : public AnimatedMesh {
public:
    static Object* CreateInstance();
    const char* GetClassName() const override { return "AnimatedMeshMatPal"; }
};

// Registers "AnimatedMesh" and "AnimatedMeshMatPal" in the class registry;
// runs at start-up and may run again.
void RegisterAnimatedMeshClasses();
