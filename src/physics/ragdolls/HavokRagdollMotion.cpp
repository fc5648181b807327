// The ragdoll between animation and simulation: following the animated
// joints, enabling and disabling, and the step hooks that hand the bodies'
// poses back to the joints.
#include "physics/ragdolls/HavokRagdoll.h"

#include "models/Model.h"
#include "physics/world/HavokWorld.h"
#include "physics/kit/KitAction.h"
#include "physics/kit/KitBody.h"
#include "physics/kit/KitConstraint.h"
#include "physics/kit/KitGroupFilter.h"
#include "physics/kit/KitJoints.h"
#include "physics/kit/KitWorld.h"
#include "physics/world/PhysicsEngine.h"
#include "physics/objects/PhysicsObject.h"
#include "physics/world/PhysicsTuning.h"

namespace {

// A body's pose as an engine matrix (rows are the kit rotation's columns,
// the translation in the last row).
Matrix4 BodyMatrix(const KitBody* body, const Vector3& position)
{
    // Only the rotation comes from the body; the position is the caller's, so an interpolated
    // position can be paired with the body's current rotation.
    Matrix4 m(body->GetRotation());
    m.SetTranslation(position);
    return m;
}

void PlaceBody(KitBody* body, const Matrix4& m)
{
    // A product of joint matrices need not hold an exact unit rotation, so the quaternion is
    // normalized before the body takes it.
    Quaternion q(m);
    q.SafeNormalize();
    body->SetRotationThenPosition(q, m.GetTranslation());
}

// Both pivots of a joint moved to the middle of where they are now, so that
// a joint between bodies posed apart pulls nothing together.
void CentrePivots(KitBody* a, KitBody* b, Vector3& pivotA, Vector3& pivotB)
{
    // A null body stands for the world side of a joint, whose pivot is already in world space. For
    // example, world pivots at (0,0,0) and (2,0,0) both become their body's local form of (1,0,0),
    // so the joint starts with no error.
    const Vector3 worldA = a ? a->RotateToWorld(pivotA) + a->GetPosition() : pivotA;
    const Vector3 worldB = b ? b->RotateToWorld(pivotB) + b->GetPosition() : pivotB;
    const Vector3 middle = (worldA + worldB) * 0.5f;
    pivotA = a ? a->PointToLocal(middle) : middle;
    pivotB = b ? b->PointToLocal(middle) : middle;
}

void CentreConstraintPivots(const RagdollConstraint& record)
{
    // Only these four kinds have their pivots moved; every other kind keeps the pivots it was
    // built with.
    switch (record.BaseKind()) {
    case RAGDOLL_CONSTRAINT_RAGDOLL:
    case RAGDOLL_CONSTRAINT_LIMITED_HINGE:
    case RAGDOLL_CONSTRAINT_HINGE:
    case RAGDOLL_CONSTRAINT_POINT_TO_POINT:
        break;
    default:
        return;
    }
    // Without a construction record there are no pivots to read, so the constraint is left as it
    // is.
    const KitJointRecord* data = record.constraint->GetRecord();
    if (!data)
        return;
    Vector3 pivotA = data->pivotA, pivotB = data->pivotB;
    CentrePivots(data->bodyA, data->bodyB, pivotA, pivotB);
    KitJoints::SetPivots(record.constraint, pivotA, pivotB);
}

void CentreActionPivots(const RagdollAction& record)
{
    KitAction* action = record.action;
    Vector3 pivotA, pivotB;
    // Only a dashpot that joins two bodies and gives back its pivots is centred; GetPivots is not
    // called unless the first two tests pass.
    if (record.kind != RAGDOLL_ACTION_DASHPOT || !action->GetBodyB() || !action->GetPivots(pivotA, pivotB))
        return;
    CentrePivots(action->GetBodyA(), action->GetBodyB(), pivotA, pivotB);
    action->SetPivots(pivotA, pivotB);
}

} // namespace

void HavokRagdoll::SetPoseFromJoints(const Array<Matrix4>& jointMatrices)
{
    // While the ragdoll is simulated or frozen, the bodies keep their own poses and animation does
    // not move them.
    if (flags & (RAGDOLL_ENABLED | RAGDOLL_FROZEN))
        return;
    if (flags & RAGDOLL_BODY_COLLISIONS_OFF)
        RestoreBodyCollisions();
    for (int i = 0; i < bodies.Count(); ++i) {
        const RagdollBody& record = bodies[i];
        // Bodies with no joint, or with a joint past the end of the given array, keep their
        // current pose.
        if (record.joint < 0 || record.joint >= jointMatrices.Count())
            continue;
        KitBody* b = record.body;
        // With row vectors, inverseOffset is applied before the joint matrix. This is the reverse
        // of CopyBodiesToJoints, which multiplies the body pose by offset.
        PlaceBody(b, record.inverseOffset * jointMatrices[record.joint]);
        // A body in the world is woken so that the kit takes up the new pose; a body outside the
        // world is only moved.
        if (!b->IsActive() && b->IsInWorld())
            b->Activate();
    }
}

void HavokRagdoll::EnableRagdoll(const Array<Matrix4>& jointMatrices, int group)
{
    // The flag is set even when there are no bodies or no world, so SetPoseFromJoints stops posing
    // either way.
    flags |= RAGDOLL_ENABLED;
    if (bodies.Count() == 0 || !world)
        return;
    // Underwater, the angular damping on the bodies is raised while the angularDamping field is
    // left unchanged. For example, 0.2 with RaiseAngular 2 gives 1 - 0.8 / 2 = 0.6.
    float angular = angularDamping;
    if (world->IsUnderwater())
        angular = 1.0f - (1.0f - angular) / world->GetEngine()->tuning.underwater.RaiseAngular;

    // The first body's owner supplies the velocity the ragdoll starts with.
    Entity* owner = bodies[0].body->GetPropertyPointer<Entity>(KIT_PROPERTY_OWNER);
    PhysicsObject* object = owner ? owner->physicsObject : nullptr;
    if (object)
        object->ApplyAccumulatedRotation();
    KitWorld* kit = world->GetKitWorld();

    for (int i = 0; i < bodies.Count(); ++i) {
        RagdollBody& record = bodies[i];
        KitBody* b = record.body;
        if (!b->IsInWorld())
            kit->AddBody(b);
        if (!record.IsPinned())
            b->SetPinned(false);
        Vector3 velocity(0.0f, 0.0f, 0.0f);
        // Each body takes the owner body's velocity at its own centre of mass, so a spinning owner
        // hands out different velocities to different parts.
        if (object && object->body)
            velocity = object->body->GetPointVelocity(b->GetCenterOfMass());
        // A body without a valid joint keeps its pose but still gets the velocities and damping
        // below.
        if (record.joint >= 0 && record.joint < jointMatrices.Count())
            PlaceBody(b, record.inverseOffset * jointMatrices[record.joint]);
        b->SetAngularVelocity(Vector3(0.0f, 0.0f, 0.0f));
        // Pinned bodies start at rest.
        b->SetLinearVelocity(record.IsPinned() ? Vector3(0.0f, 0.0f, 0.0f) : velocity);
        b->SetDamping(linearDamping, angular);
        if (record.IsPinned()) {
            // A pinned body weighs what the first body it is joined to weighs.
            for (int c = 0; c < constraints.Count(); ++c) {
                const KitConstraint* joint = constraints[c].constraint;
                KitBody* other = joint->GetBodyA() == b ? joint->GetBodyB()
                                 : joint->GetBodyB() == b ? joint->GetBodyA()
                                                          : nullptr;
                if (!other)
                    continue;
                // Only the first constraint that touches the body counts: when the other body's
                // mass is 0, the pinned body keeps its own mass and the search still stops.
                if (other->GetMass() != 0.0f)
                    b->SetMass(other->GetMass());
                break;
            }
        }
    }
    // This runs after every body is posed, because centring reads the bodies' current positions.
    for (int i = 0; i < constraints.Count(); ++i) {
        CentreConstraintPivots(constraints[i]);
        kit->AddConstraint(constraints[i].constraint);
    }
    for (int i = 0; i < actions.Count(); ++i) {
        CentreActionPivots(actions[i]);
        kit->AddAction(actions[i].action);
    }
    SetCollisionGroup(group);
    // The joints take the bodies' poses at once, including bodies that no joint matrix placed.
    CopyBodiesToJoints();
}

void HavokRagdoll::DisableRagdoll()
{
    flags &= ~RAGDOLL_ENABLED;
    // Actions and constraints leave only the world they are in; one in no world is skipped. The
    // bodies themselves stay in the world.
    for (int i = 0; i < actions.Count(); ++i)
        if (KitWorld* w = actions[i].action->GetWorld())
            w->RemoveAction(actions[i].action);
    for (int i = 0; i < constraints.Count(); ++i)
        if (KitWorld* w = constraints[i].constraint->GetWorld())
            w->RemoveConstraint(constraints[i].constraint);
    for (int i = 0; i < bodies.Count(); ++i) {
        KitBody* b = bodies[i].body;
        if (bodies[i].IsPinned())
            b->SetPinned(false);
        // The filter is rebuilt from the record's group, and a body in a world has that world
        // update it so the new group takes effect.
        b->SetFilterInfo(MakeCollisionFilterInfo(static_cast<uint32_t>(bodies[i].Group()), 0));
        if (b->IsInWorld())
            b->GetWorld()->UpdateCollisionFilterOnBody(b);
        // Every body ends pinned, which EnableRagdoll undoes for records that are not pinned.
        b->SetPinned(true);
    }
}

void HavokRagdoll::StorePreviousPositions()
{
    // Only positions are kept; the interpolation uses the bodies' rotations as they are when it
    // runs.
    for (int i = 0; i < bodies.Count(); ++i)
        bodies[i].previousPosition = bodies[i].body->GetPosition();
}

void HavokRagdoll::InterpolateBodiesToJoints(float fraction)
{
    if (!joints)
        return;
    for (int i = 0; i < bodies.Count(); ++i) {
        const RagdollBody& record = bodies[i];
        if (record.joint < 0 || record.joint >= joints->Count())
            continue;
        const Vector3 now = record.body->GetPosition();
        // A fraction of 0 gives the stored position and 1 the current one. For example, (0,0,0) to
        // (1,0,0) at 0.25 gives (0.25,0,0).
        const Vector3 at = record.previousPosition + (now - record.previousPosition) * fraction;
        (*joints)[record.joint].matrix = record.offset * BodyMatrix(record.body, at);
    }
}

void HavokRagdoll::CopyBodiesToJoints()
{
    if (!joints)
        return;
    for (int i = 0; i < bodies.Count(); ++i) {
        const RagdollBody& record = bodies[i];
        // Bodies with no joint, or one past the joints array, leave the joints untouched.
        if (record.joint >= 0 && record.joint < joints->Count())
            (*joints)[record.joint].matrix = record.offset * BodyMatrix(record.body, record.body->GetPosition());
    }
}
