// The object's per-step actions and its own gravity, kept in its action list.
// The list is made with the first action; every switch does nothing without
// a body.
#include "physics/objects/PhysicsObject.h"

#include "physics/world/HavokWorld.h"
#include "physics/kit/KitBody.h"
#include "physics/kit/KitWorld.h"
#include "physics/objects/ObjectAction.h"
#include "physics/objects/PhysicsObjectActionList.h"

namespace {

// The object's list for its current body, made when missing.
PhysicsObjectActionList& ListOf(PhysicsObject& object)
{
    if (!object.actions)
        object.actions = new PhysicsObjectActionList(object.body);
    object.actions->SetBody(object.body);
    return *object.actions;
}

Vector3 WorldGravity(const PhysicsObject& object)
{
    return object.havokWorld ? object.havokWorld->GetKitWorld()->GetGravity() : Vector3(0.0f, 0.0f, 0.0f);
}

// on: a fresh action (made only then) replaces any of its type at the end
// of the list; off: the action of the type leaves.
template <class Make>
void Switch(PhysicsObject& object, int type, bool on, Make make)
{
    if (!object.body)
        return;
    ListOf(object).SwitchAction(type, on ? make(object.body) : nullptr);
}

} // namespace

void DestroyActionList(PhysicsObjectActionList* list)
{
    delete list;
}

void PhysicsObject::ClearActions()
{
    if (actions)
        actions->ClearActions();
}

void PhysicsObject::AddActionsToWorld()
{
    if (actions)
        actions->AddActionsToWorld();
}

void PhysicsObject::MoveActionsToBody(KitBody* newBody)
{
    if (actions)
        actions->MoveActionsTo(newBody);
}

void PhysicsObject::EnableGravity(bool on)
{
    SetGravity(on ? WorldGravity(*this) : Vector3(0.0f, 0.0f, 0.0f));
}

void PhysicsObject::SetGravity(const Vector3& gravity)
{
    if (body)
        ListOf(*this).SetGravity(WorldGravity(*this), gravity);
}

Vector3 PhysicsObject::GetGravity() const
{
    return actions ? actions->GetGravity(WorldGravity(*this)) : WorldGravity(*this);
}

void PhysicsObject::EnableSpeedDamping(bool on, float maxSpeed, float dampingSpeed, float damping)
{
    Switch(*this, PO_ACTION_SPEED_DAMPING, on,
           [&](KitBody* b) { return new SpeedDampingAction(b, maxSpeed, dampingSpeed, damping); });
}

void PhysicsObject::MaintainLinearMovement(bool on, const Vector3& direction, bool byImpulses)
{
    Switch(*this, PO_ACTION_LINEAR_MOVEMENT, on,
           [&](KitBody* b) { return new MaintainLinearMovementAction(b, direction, byImpulses); });
}

void PhysicsObject::MaintainPosition(bool on, const Vector3& position, float strength)
{
    // The action holds the body's origin where the entity's would be at position.
    Switch(*this, PO_ACTION_POSITION, on,
           [&](KitBody* b) { return new MaintainPositionAction(b, position - GetPivotOffset(), strength); });
}

void PhysicsObject::MaintainVelocity(bool on, const Vector3& velocity, float strength)
{
    Switch(*this, PO_ACTION_VELOCITY, on,
           [&](KitBody* b) { return new MaintainVelocityAction(b, velocity, strength); });
}

void PhysicsObject::MaintainAngularVelocity(bool on, const Vector3& velocity, float strength)
{
    Switch(*this, PO_ACTION_ANGULAR_VELOCITY, on,
           [&](KitBody* b) { return new MaintainAngularVelocityAction(b, velocity, strength); });
}

void PhysicsObject::SetAsTransporter(bool on, const Vector3& velocity, float strength)
{
    Switch(*this, PO_ACTION_TRANSPORTER, on,
           [&](KitBody* b) { return new TransporterAction(b, velocity, strength); });
}
