/*
 * Declares the World's PhysicsHooks implementation. Its overrides cover object calls,
 * physics-world lifetime and settings, region phantoms, mesh groups and traces. Each override that
 * takes a PhysicsWorld pointer does nothing, or returns a default, when that pointer is null.
 */
#pragma once

#include "world/PhysicsHooks.h"

// The World's road to the level physics and the entities' physics objects
// (installed by InstallPhysicsLink).
class LevelPhysicsHooks : public PhysicsHooks {
public:
    // Also installs the region phantom event handler, so phantom events reach regions once the
    // hooks have been fetched.
    static LevelPhysicsHooks* Get();

    bool HasPhysicsEngine() override;
    PhysicsObject* CreatePhysicsObject(World* world, Entity* entity, const Vector3& position,
                                       const Quaternion& rotation, int kind, float size, int group,
                                       bool notAdded) override;
    void DeletePhysicsObject(PhysicsObject* object) override;
    bool SavePhysicsObject(PhysicsObject* object, Stream& stream) override;
    bool LoadPhysicsObject(PhysicsObject* object, Stream& stream) override;
    Glass* GetGlass(PhysicsObject* object) override;
    bool SeesPoint(World* world, PhysicsObject* from, const Vector3& point) override;
    bool SeesEntity(World* world, PhysicsObject* from, PhysicsObject* to) override;
    // Detaches the owning World's entities before releasing and deleting the world; a null world
    // is ignored.
    void DeletePhysicsWorld(PhysicsWorld* physicsWorld) override;
    void RemoveMesh(PhysicsWorld* physicsWorld, WorldMesh* mesh) override;

    PhysicsWorld* CreatePhysicsWorld(World* world, float deactivatorA, float deactivatorB) override;
    // values must have room for three floats: mass scale, friction and restitution.
    void GetPhysicsWorldSettings(PhysicsWorld* physicsWorld, float values[3]) override;
    void SetPhysicsWorldSettings(PhysicsWorld* physicsWorld, const float values[3]) override;
    bool BuildLevelPhysics(PhysicsWorld* physicsWorld) override;
    bool LoadHkeScene(PhysicsWorld* physicsWorld, const char* sceneFile) override;
    void StartPhysicsWorld(PhysicsWorld* physicsWorld, bool keepActive) override;
    void SetStepsPerSecond(int steps) override;
    void ApplyTweaks() override;

    // Returns the phantom as an untyped handle. The region calls below turn it back into a body
    // with KitBody::FromHandle.
    void* BuildRegionFromPoint(PhysicsWorld* physicsWorld, const Array<Vector3>& points, Region* region,
                               float value) override;
    void DestroyRegionPhantom(PhysicsWorld* physicsWorld, void* phantom) override;
    void SetRegionPhantomPosition(PhysicsWorld* physicsWorld, void* phantom, const Vector3& position) override;
    Vector3 GetRegionPhantomPosition(PhysicsWorld* physicsWorld, void* phantom) override;

    void SetTimeToDeleteMeshGroup(PhysicsWorld* physicsWorld, uint8_t group, float time, float spread) override;
    void SetCollisionGroupMeshGroup(PhysicsWorld* physicsWorld, uint8_t group, int collisionGroup) override;

    Vector3 GetPhysicsObjectPosition(PhysicsObject* object) override;
    Entity* LineTraceEntity(PhysicsWorld* physicsWorld, const Vector3& from, const Vector3& to) override;
};
