#pragma once

#include "core/Array.h"
#include "math/Vector3.h"

#include <cstdint>

class World;
class Entity;
class WorldMesh;
class Glass;
class Stream;
class PhysicsObject;
class PhysicsWorld;
class Quaternion;
class Region;

// The World's road to physics: the physics issue installs an implementation
// in gPhysicsHooks. Until it does, no entity gets a physics object and no
// level has a physics world, so none of these is ever reached with an object.
class PhysicsHooks {
public:
    virtual ~PhysicsHooks() = default;

    // True when the Engine holds a physics engine.
    virtual bool HasPhysicsEngine() = 0;
    // PhysicsWorld::CreatePhysicsObject on the world's physics world.
    virtual PhysicsObject* CreatePhysicsObject(World* world, Entity* entity, const Vector3& position,
                                               const Quaternion& rotation, int kind, float size,
                                               int group, bool notAdded) = 0;
    // The deleting destructor of a physics object (takes its body out).
    virtual void DeletePhysicsObject(PhysicsObject* object) = 0;
    virtual bool SavePhysicsObject(PhysicsObject* object, Stream& stream) = 0;
    virtual bool LoadPhysicsObject(PhysicsObject* object, Stream& stream) = 0;
    // The glass pane that owns the object's body, or null.
    virtual Glass* GetGlass(PhysicsObject* object) = 0;
    virtual bool SeesPoint(World* world, PhysicsObject* from, const Vector3& point) = 0;
    virtual bool SeesEntity(World* world, PhysicsObject* from, PhysicsObject* to) = 0;
    // PhysicsWorld::Release, then its deletion.
    virtual void DeletePhysicsWorld(PhysicsWorld* physicsWorld) = 0;
    // A mesh that leaves the level (kept in the entity cache) leaves the
    // mesh-group walks and the physics world with it.
    virtual void RemoveMesh(PhysicsWorld* physicsWorld, WorldMesh* mesh) = 0;

    // The level's physics world and its set-up (the script call WORLD.Init).
    // Without a physics world every one of these does nothing: the defaults
    // stand for "no physics world".
    virtual PhysicsWorld* CreatePhysicsWorld(World* world, float deactivatorA, float deactivatorB)
    {
        (void)world, (void)deactivatorA, (void)deactivatorB;
        return nullptr;
    }
    // The first setting, level-mesh friction and level-mesh restitution.
    virtual void GetPhysicsWorldSettings(PhysicsWorld* physicsWorld, float values[3])
    {
        (void)physicsWorld;
        values[0] = 1.0f;
        values[1] = 0.5f;
        values[2] = 0.5f;
    }
    virtual void SetPhysicsWorldSettings(PhysicsWorld* physicsWorld, const float values[3])
    {
        (void)physicsWorld, (void)values;
    }
    // Level bodies from the level meshes, or from the level's scene file.
    virtual bool BuildLevelPhysics(PhysicsWorld* physicsWorld) { (void)physicsWorld; return false; }
    virtual bool LoadHkeScene(PhysicsWorld* physicsWorld, const char* sceneFile)
    {
        (void)physicsWorld, (void)sceneFile;
        return false;
    }
    virtual void StartPhysicsWorld(PhysicsWorld* physicsWorld, bool keepActive)
    {
        (void)physicsWorld, (void)keepActive;
    }
    // The physics engine's steps per second and its tuning tables.
    virtual void SetStepsPerSecond(int steps) { (void)steps; }
    virtual void ApplyTweaks() {}

    // Region phantoms; a null handle means no phantom was made.
    virtual void* BuildRegionFromPoint(PhysicsWorld* physicsWorld, const Array<Vector3>& points, Region* region,
                                       float value)
    {
        (void)physicsWorld, (void)points, (void)region, (void)value;
        return nullptr;
    }
    virtual void DestroyRegionPhantom(PhysicsWorld* physicsWorld, void* phantom)
    {
        (void)physicsWorld, (void)phantom;
    }
    virtual void SetRegionPhantomPosition(PhysicsWorld* physicsWorld, void* phantom, const Vector3& position)
    {
        (void)physicsWorld, (void)phantom, (void)position;
    }
    virtual Vector3 GetRegionPhantomPosition(PhysicsWorld* physicsWorld, void* phantom)
    {
        (void)physicsWorld, (void)phantom;
        return Vector3(0.0f, 0.0f, 0.0f);
    }

    // Where an entity's physics object is.
    virtual Vector3 GetPhysicsObjectPosition(PhysicsObject* object)
    {
        (void)object;
        return Vector3(0.0f, 0.0f, 0.0f);
    }
    // The mesh groups of a group number in the physics world: timed deletion
    // (time 0 deletes them now) and their collision group.
    virtual void SetTimeToDeleteMeshGroup(PhysicsWorld* physicsWorld, uint8_t group, float time, float spread)
    {
        (void)physicsWorld, (void)group, (void)time, (void)spread;
    }
    virtual void SetCollisionGroupMeshGroup(PhysicsWorld* physicsWorld, uint8_t group, int collisionGroup)
    {
        (void)physicsWorld, (void)group, (void)collisionGroup;
    }

    // The collision group of one level mesh's body.
    virtual void SetMeshCollisionGroup(PhysicsWorld* physicsWorld, WorldMesh* mesh, int collisionGroup)
    {
        (void)physicsWorld, (void)mesh, (void)collisionGroup;
    }

    // The entity hit by a line from a point to a point, or null.
    virtual Entity* LineTraceEntity(PhysicsWorld* physicsWorld, const Vector3& from, const Vector3& to)
    {
        (void)physicsWorld, (void)from, (void)to;
        return nullptr;
    }
};

extern PhysicsHooks* gPhysicsHooks;
