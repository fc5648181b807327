/*
 * Declares the hook set the level world calls into for physics objects. It covers the sub-step and
 * frame walks over active objects, objects for movable level meshes and single-object operations.
 * It also covers ragdoll step hooks and joint lookups, plus saving and loading an object to a
 * stream. Most object operations accept a null object and then do nothing, return false or return
 * a zero vector.
 */
#pragma once

#include "physics/world/PhysicsObjectHooks.h"

// The level world's road to the physics objects: their steps and per-frame
// updates, the movable level meshes' objects, and the object operations the
// world's mesh groups, blasts and sight tests use.
class PhysicsObjectLink : public PhysicsObjectHooks {
public:
    static PhysicsObjectLink* Get();

    void AfterSubStep(HavokWorld& world, float subDt, int msPerStep) override;
    void AfterSubSteps(HavokWorld& world, float dt) override;
    void UpdateObjects(HavokWorld& world, float fraction) override;

    PhysicsObject* CreateMeshPhysicsObject(PhysicsWorld& world, WorldMesh* mesh, int kind, int group) override;
    KitBody* GetBody(PhysicsObject* object) override;
    void Enable(PhysicsObject* object, bool enable) override;
    void DeleteObject(PhysicsObject* object) override;
    void Activate(PhysicsObject* object, bool active) override;
    void SetVelocity(PhysicsObject* object, const Vector3& velocity) override;
    void ApplyImpulse(PhysicsObject* object, const Vector3& impulse, const Vector3* point) override;
    void EnableCollisions(PhysicsObject* object, bool on, float a, float b, float c) override;
    void ScaleMass(PhysicsObject* object, float factor) override;
    void SetMaterial(PhysicsObject* object, float friction, float restitution) override;
    void SetAngularDamping(PhysicsObject* object, float damping) override;
    void EnableGravity(PhysicsObject* object, bool on) override;
    bool IsPlayer(PhysicsObject* object) override;
    bool GetSightParams(PhysicsObject* object, SightParams& out) override;
    Vector3 GetPawnHeadPos(PhysicsObject* object) override;
    bool HasCollisionListener(PhysicsObject* object) override;
    bool DisableObjectOfBody(KitBody* body) override;
    // Ragdolls (rag), in PhysicsObjectLinkRagdolls.cpp.
    void BeforeSubStep(HavokWorld& world) override;
    // InterpolateRagdolls and the other stepping hooks act only on ragdolls that are enabled and
    // not frozen. AfterRagdollSteps instead works on the ragdolls that are not enabled.
    void InterpolateRagdolls(HavokWorld& world, float fraction) override;
    void CopyRagdollsToJoints(HavokWorld& world) override;
    void AfterRagdollSteps(HavokWorld& world) override;
    bool GetRagdollJoint(Entity* model, KitBody* body, int& joint) override;
    void GetConstraintJoints(Entity* entity, KitConstraint* constraint, int& a, int& b) override;

    // These return the object's own save or load result, and false for a null object.
    bool SaveObject(PhysicsObject* object, Stream& stream) override;
    bool LoadObject(PhysicsObject* object, Stream& stream) override;
};
