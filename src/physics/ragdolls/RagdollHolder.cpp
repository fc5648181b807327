/*
 * Holds at most one ragdoll. Create frees any previous one, builds a new one in the engine's
 * current level world, links it back to the holder and maps its joints. The destructor deletes it.
 */
#include "physics/ragdolls/HavokRagdoll.h"

#include "engine/Engine.h"
#include "physics/world/HavokWorld.h"
#include "physics/world/PhysicsWorld.h"
#include "world/World.h"

RagdollHolder::~RagdollHolder()
{
    delete ragdoll;
    ragdoll = nullptr;
}

bool RagdollHolder::Create(Model* model, Array<RagdollJoint>& joints, const char* hkePath, float scale, int group)
{
    delete ragdoll;
    ragdoll = nullptr;
    // A missing engine, world, physics world or level leaves no ragdoll, and Create returns false.
    World* world = gEngine ? gEngine->world : nullptr;
    HavokWorld* level = world && world->physicsWorld ? world->physicsWorld->GetLevel() : nullptr;
    if (level)
        ragdoll = level->CreateRagdoll(model, joints, hkePath, scale, group);
    if (!ragdoll)
        return false;
    ragdoll->holder = this;
    ragdoll->BuildJointIndexMap(joints.Count());
    return true;
}
