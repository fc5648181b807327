#pragma once

#include "math/Vector3.h"

class Entity;
class HavokWorld;
class KitBody;
class KitConstraint;
class PhysicsObject;
class PhysicsWorld;
class WorldMesh;
class Stream;
class Quaternion;

// The level world's road to the physics objects, missiles and ragdolls of
// entities, which live in their own module: it installs its implementation
// with SetInstance. Until then no object exists, so the lists that hold
// objects stay empty and none of these is reached with an object.
// A viewer's sight: range, near distance, horizontal half-angle and vertical
// limit (radians), and the object's size.
struct SightParams {
    float range = 40.0f;
    float nearDistance = 1.0f;
    float horizontalHalfAngle = 1.5707963f;
    float verticalLimit = 3.14159265f;
    float size = 1.0f;
};

class PhysicsObjectHooks {
public:
    virtual ~PhysicsObjectHooks() = default;

    static PhysicsObjectHooks* GetInstance();
    // Null restores the default (no objects).
    static void SetInstance(PhysicsObjectHooks* hooks);

    // Stepping, around the kit steps of one frame (n > 0 sub-steps).
    virtual void BeginSubSteps(HavokWorld& world) { (void)world; }
    virtual void BeforeSubStep(HavokWorld& world) { (void)world; }
    // Players' post-step update and missiles' flight step.
    virtual void AfterSubStep(HavokWorld& world, float subDt, int msPerStep)
    {
        (void)world, (void)subDt, (void)msPerStep;
    }
    // The other objects, once per frame with the frame time.
    virtual void AfterSubSteps(HavokWorld& world, float dt) { (void)world, (void)dt; }
    virtual void InterpolateRagdolls(HavokWorld& world, float fraction) { (void)world, (void)fraction; }
    virtual void UpdateObjects(HavokWorld& world, float fraction) { (void)world, (void)fraction; }

    // A movable object for a level mesh (kind 7 or 8), not yet in the world.
    virtual PhysicsObject* CreateMeshPhysicsObject(PhysicsWorld& world, WorldMesh* mesh, int kind, int group)
    {
        (void)world, (void)mesh, (void)kind, (void)group;
        return nullptr;
    }
    virtual KitBody* GetBody(PhysicsObject* object) { (void)object; return nullptr; }
    virtual void Enable(PhysicsObject* object, bool enable) { (void)object, (void)enable; }
    virtual void DeleteObject(PhysicsObject* object) { (void)object; }
    virtual void Activate(PhysicsObject* object, bool active) { (void)object, (void)active; }
    virtual void SetVelocity(PhysicsObject* object, const Vector3& velocity) { (void)object, (void)velocity; }
    // At most a share of the impulse at once, the rest later (the object's rule).
    virtual void ApplyImpulse(PhysicsObject* object, const Vector3& impulse, const Vector3* point)
    {
        (void)object, (void)impulse, (void)point;
    }
    virtual void EnableCollisions(PhysicsObject* object, bool on, float a, float b, float c)
    {
        (void)object, (void)on, (void)a, (void)b, (void)c;
    }
    virtual void ScaleMass(PhysicsObject* object, float factor) { (void)object, (void)factor; }
    virtual void SetMaterial(PhysicsObject* object, float friction, float restitution)
    {
        (void)object, (void)friction, (void)restitution;
    }
    virtual void SetAngularDamping(PhysicsObject* object, float damping) { (void)object, (void)damping; }
    // Off: the object no longer falls (a player under water); on: the
    // world's gravity again.
    virtual void EnableGravity(PhysicsObject* object, bool on) { (void)object, (void)on; }
    virtual bool IsPlayer(PhysicsObject* object) { (void)object; return false; }
    // False when the object has no sight (no object module).
    virtual bool GetSightParams(PhysicsObject* object, SightParams& out) { (void)object, (void)out; return false; }
    // Body position + size x 4.5 x 0.2 upwards.
    virtual Vector3 GetPawnHeadPos(PhysicsObject* object);
    virtual bool HasCollisionListener(PhysicsObject* object) { (void)object; return false; }
    // The owner entity's object, when its body is this body, is disabled
    // (true); false leaves the body to the caller.
    virtual bool DisableObjectOfBody(KitBody* body) { (void)body; return false; }
    // False when the model has no ragdoll; else the ragdoll's joint of the
    // body (-1 when none).
    virtual bool GetRagdollJoint(Entity* model, KitBody* body, int& joint)
    {
        (void)model, (void)body, (void)joint;
        return false;
    }
    // The joints of the entity's ragdoll that a joint of its ragdoll joins;
    // both stay -1 without a ragdoll.
    virtual void GetConstraintJoints(Entity* entity, KitConstraint* constraint, int& a, int& b)
    {
        (void)entity, (void)constraint, (void)a, (void)b;
    }
    // Ragdolls (rag): after the steps of the variable-step routine the
    // enabled ragdolls' joints take their bodies' poses; after the steps of
    // a frame, animated models' idle ragdolls may lose their body collisions.
    virtual void CopyRagdollsToJoints(HavokWorld& world) { (void)world; }
    virtual void AfterRagdollSteps(HavokWorld& world) { (void)world; }

    virtual bool SaveObject(PhysicsObject* object, Stream& stream) { (void)object, (void)stream; return false; }
    virtual bool LoadObject(PhysicsObject* object, Stream& stream) { (void)object, (void)stream; return false; }
};
