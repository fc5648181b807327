// The object's per-step actions and gravity: filled by the action list module
// (until then no object holds an action, and gravity is the world's).
#include "physics/PhysicsObject.h"

#include "physics/HavokWorld.h"
#include "physics/KitWorld.h"

void PhysicsObject::ClearActions()
{
    // Filled by the action list: ClearActions.
}

void PhysicsObject::AddActionsToWorld()
{
    // Filled by the action list: AddActionsToWorld.
}

void PhysicsObject::MoveActionsToBody(KitBody* newBody)
{
    // Filled by the action list: a new action per listed type for newBody.
    (void)newBody;
}

void PhysicsObject::EnableGravity(bool on)
{
    // Filled by the action list: SetGravity with the world's gravity or zero.
    (void)on;
}

void PhysicsObject::SetGravity(const Vector3& gravity)
{
    // Filled by the action list: the gravity action.
    (void)gravity;
}

Vector3 PhysicsObject::GetGravity() const
{
    // Filled by the action list: the world's gravity minus the action's offset.
    return havokWorld ? havokWorld->GetKitWorld()->GetGravity() : Vector3(0.0f, 0.0f, 0.0f);
}

void PhysicsObject::EnableSpeedDamping(bool on, float maxSpeed, float dampingSpeed, float damping)
{
    // Filled by the action list: the speed damping action.
    (void)on, (void)maxSpeed, (void)dampingSpeed, (void)damping;
}

void PhysicsObject::MaintainLinearMovement(bool on, const Vector3& direction, bool byImpulses)
{
    // Filled by the action list: the maintain-linear-movement action.
    (void)on, (void)direction, (void)byImpulses;
}

void PhysicsObject::MaintainPosition(bool on, const Vector3& position, float strength)
{
    // Filled by the action list: the maintain-position action.
    (void)on, (void)position, (void)strength;
}

void PhysicsObject::MaintainVelocity(bool on, const Vector3& velocity, float strength)
{
    // Filled by the action list: the maintain-velocity action.
    (void)on, (void)velocity, (void)strength;
}

void PhysicsObject::MaintainAngularVelocity(bool on, const Vector3& velocity, float strength)
{
    // Filled by the action list: the maintain-angular-velocity action.
    (void)on, (void)velocity, (void)strength;
}

void PhysicsObject::SetAsTransporter(bool on, const Vector3& velocity, float strength)
{
    // Filled by the action list: the transporter action.
    (void)on, (void)velocity, (void)strength;
}
