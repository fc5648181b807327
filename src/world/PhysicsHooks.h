#pragma once

class World;
class Entity;
class WorldMesh;
class Glass;
class Stream;
class PhysicsObject;
class PhysicsWorld;
class Vector3;
class Quaternion;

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
};

extern PhysicsHooks* gPhysicsHooks;
