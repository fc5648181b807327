/*
 * Keeps a region's physics phantom in step with the entity: the phantom is made, moved, read back
 * and destroyed through the global physics hooks in the host world's physics world. Entry and exit
 * reports become script messages.
 */
#include "world/Region.h"

#include "script/Script.h"
#include "world/PhysicsHooks.h"
#include "world/World.h"
#include "world/WorldHost.h"

namespace {

PhysicsWorld* LevelPhysicsWorld() {
    World* w = GetHostWorld();
    return w ? w->physicsWorld : nullptr;
}

}  // namespace

Region::Region() : Entity(ENTITY_REGION) {
    flags |= ENTITY_FLAG_NODRAW;
}

Region::~Region() {
    DestroyPhantom();
}

void Region::DestroyPhantom() {
    if (!phantom) {
        return;
    }
    if (gPhysicsHooks) {
        gPhysicsHooks->DestroyRegionPhantom(LevelPhysicsWorld(), phantom);
    }
    // Cleared even without hooks, so the pointer does not outlive this call.
    phantom = nullptr;
}

bool Region::BuildFromPoint(const Array<Vector3>& points, float value) {
    DestroyPhantom();
    PhysicsWorld* physicsWorld = LevelPhysicsWorld();
    if (gPhysicsHooks && physicsWorld) {
        phantom = gPhysicsHooks->BuildRegionFromPoint(physicsWorld, points, this, value);
    }
    return phantom != nullptr;
}

void Region::OnPhantomEvent(Region* region, bool entered, Entity* other) {
    gScript.SendGameMessage(entered ? "REGION_ENTERED" : "REGION_LEFT", "%e,%e", static_cast<Entity*>(region),
                            other);
}

void Region::SetPosition(const Vector3& p) {
    // An unchanged position skips both the transform update and the phantom move.
    if (p == position) {
        return;
    }
    position = p;
    UpdateTransform(true);
    if (phantom && gPhysicsHooks) {
        gPhysicsHooks->SetRegionPhantomPosition(LevelPhysicsWorld(), phantom, p);
    }
}

Vector3 Region::GetPhantomPosition() {
    if (phantom && gPhysicsHooks) {
        // The physics position overwrites the entity's own position.
        position = gPhysicsHooks->GetRegionPhantomPosition(LevelPhysicsWorld(), phantom);
    }
    return position;
}

void InstallRegionCreator() {
    gRegionCreator = []() -> Entity* { return new Region(); };
}
