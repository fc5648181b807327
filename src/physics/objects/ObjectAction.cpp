/*
 * Implements the per-step rules of the physics object actions and their conversion to and from
 * flat records. CreatePOAction builds an action with zero parameters, and SetRecord then
 * overwrites them. Each type's GetRecord and SetRecord pair fixes its layout: vectors at float
 * offsets 0 and 3, and the strength at offset 3 for target-strength actions. POActionFloatCount
 * and POActionHasFlag tell a reader how many floats, and whether a flag byte, a record of each
 * type carries.
 */
#include "physics/objects/ObjectAction.h"

#include "physics/kit/KitBody.h"
#include "physics/kit/KitVector.h"

namespace {

Vector3 RecordVector(const POActionRecord& r, int first)
{
    return Vector3(r.values[first], r.values[first + 1], r.values[first + 2]);
}

void PutVector(POActionRecord& r, int first, const Vector3& v)
{
    r.values[first] = v.x;
    r.values[first + 1] = v.y;
    r.values[first + 2] = v.z;
}

} // namespace

bool IsPOActionType(int type)
{
    // Type 6 lies inside 0..7 but is not an action type.
    return type >= PO_ACTION_GRAVITY && type <= PO_ACTION_TRANSPORTER && type != 6;
}

int POActionFloatCount(int type)
{
    // These counts match what each GetRecord writes: three for gravity and speed damping, six for
    // linear movement, four for each target-strength action.
    switch (type) {
    case PO_ACTION_GRAVITY:
    case PO_ACTION_SPEED_DAMPING:
        return 3;
    case PO_ACTION_LINEAR_MOVEMENT:
        return 6;
    case PO_ACTION_POSITION:
    case PO_ACTION_VELOCITY:
    case PO_ACTION_ANGULAR_VELOCITY:
    case PO_ACTION_TRANSPORTER:
        return 4;
    default:
        return 0;
    }
}

bool POActionHasFlag(int type)
{
    return type == PO_ACTION_LINEAR_MOVEMENT;
}

POAction* CreatePOAction(int type, KitBody* body, const POActionRecord& record)
{
    // With a null body no action is made; the linear-movement constructor reads the body's
    // position.
    if (!body)
        return nullptr;
    POAction* action = nullptr;
    const Vector3 zero(0.0f, 0.0f, 0.0f);
    switch (type) {
    case PO_ACTION_GRAVITY:
        action = new GravityAction(body, zero);
        break;
    case PO_ACTION_SPEED_DAMPING:
        action = new SpeedDampingAction(body, 0.0f, 0.0f, 0.0f);
        break;
    case PO_ACTION_LINEAR_MOVEMENT:
        action = new MaintainLinearMovementAction(body, zero, false);
        break;
    case PO_ACTION_POSITION:
        action = new MaintainPositionAction(body, zero, 0.0f);
        break;
    case PO_ACTION_VELOCITY:
        action = new MaintainVelocityAction(body, zero, 0.0f);
        break;
    case PO_ACTION_ANGULAR_VELOCITY:
        action = new MaintainAngularVelocityAction(body, zero, 0.0f);
        break;
    case PO_ACTION_TRANSPORTER:
        action = new TransporterAction(body, zero, 0.0f);
        break;
    default:
        return nullptr;
    }
    action->SetRecord(record);
    return action;
}

void GravityAction::ApplyAction()
{
    if (bodyA->IsKeyframed())
        return;
    // The force is -offset × mass. For example, offset (0, -5, 0) and mass 2 give a force of (0,
    // 10, 0).
    bodyA->ApplyForce(offset * -bodyA->GetMass());
}

void GravityAction::GetRecord(POActionRecord& out) const
{
    PutVector(out, 0, offset);
}

void GravityAction::SetRecord(const POActionRecord& record)
{
    offset = RecordVector(record, 0);
}

void SpeedDampingAction::ApplyAction()
{
    // The test is written as !(max > 0) so that a NaN maximum also does nothing.
    if (!(maxSpeed > 0.0f))
        return;
    Vector3 v = bodyA->GetLinearVelocity();
    float speed = v.Length();
    // A NaN speed passes neither test and is left alone.
    if (speed >= maxSpeed)
        bodyA->SetLinearVelocity(v * (maxSpeed / speed));
    else if (speed >= dampingSpeed)
        bodyA->SetLinearVelocity(v * (1.0f - dampingFactor));
}

void SpeedDampingAction::GetRecord(POActionRecord& out) const
{
    GetParameters(out.values[0], out.values[1], out.values[2]);
}

void SpeedDampingAction::SetRecord(const POActionRecord& record)
{
    SetParameters(record.values[0], record.values[1], record.values[2]);
}

void SpeedDampingAction::GetParameters(float& max, float& damping, float& factor) const
{
    max = maxSpeed;
    damping = dampingSpeed;
    factor = dampingFactor;
}

void SpeedDampingAction::SetParameters(float max, float damping, float factor)
{
    maxSpeed = max;
    dampingSpeed = damping;
    dampingFactor = factor;
}

MaintainLinearMovementAction::MaintainLinearMovementAction(KitBody* body, const Vector3& dir, bool impulses)
    : POAction(body), direction(KitNormalize3(dir)), startPoint(body->GetPosition()), useImpulses(impulses ? 1 : 0)
{
}

void MaintainLinearMovementAction::ApplyAction()
{
    Vector3 p = bodyA->GetPosition();
    // Projects the position onto the line. With start (0,0,0), direction (1,0,0) and position
    // (3,2,0), the nearest point is (3,0,0).
    Vector3 nearest = startPoint + direction * (p - startPoint).Dot(direction);
    if (KitEquals3(nearest, p, 0.005f))
        return;
    if (useImpulses)
        bodyA->ApplyLinearImpulse((nearest - p) * (bodyA->GetMass() * 15.0f));
    else
        bodyA->SetPosition(nearest);
}

void MaintainLinearMovementAction::GetRecord(POActionRecord& out) const
{
    PutVector(out, 0, direction);
    PutVector(out, 3, startPoint);
    out.flag = useImpulses;
}

void MaintainLinearMovementAction::SetRecord(const POActionRecord& record)
{
    direction = RecordVector(record, 0);
    startPoint = RecordVector(record, 3);
    useImpulses = record.flag;
}

void MaintainLinearMovementAction::GetParameters(Vector3& dir, Vector3& start, bool& impulses) const
{
    dir = direction;
    start = startPoint;
    impulses = useImpulses != 0;
}

void MaintainLinearMovementAction::SetParameters(const Vector3& dir, const Vector3& start, bool impulses)
{
    direction = dir;
    startPoint = start;
    useImpulses = impulses ? 1 : 0;
}

void MaintainLinearMovementAction::SetDirection(const Vector3& dir)
{
    direction = KitNormalize3(dir);
    // A new direction restarts the line from where the body is now.
    startPoint = bodyA->GetPosition();
}

void TargetStrengthAction::GetRecord(POActionRecord& out) const
{
    PutVector(out, 0, target);
    out.values[3] = strength;
}

void TargetStrengthAction::SetRecord(const POActionRecord& record)
{
    target = RecordVector(record, 0);
    strength = record.values[3];
}

void MaintainPositionAction::ApplyAction()
{
    // For example, a target 1 unit away with mass 2 and strength 0.5 gives an impulse of 1 toward
    // it.
    bodyA->ApplyLinearImpulse((target - bodyA->GetPosition()) * (bodyA->GetMass() * strength));
}

void MaintainVelocityAction::ApplyAction()
{
    bodyA->Activate();
    // The velocity error is scaled the same way, and the body is activated first on every step.
    bodyA->ApplyLinearImpulse((target - bodyA->GetLinearVelocity()) * (bodyA->GetMass() * strength));
}

void MaintainAngularVelocityAction::ApplyAction()
{
    bodyA->ApplyAngularImpulse((target - bodyA->GetAngularVelocity()) * (bodyA->GetMass() * strength));
}
