// The ragdoll's constraints and actions seen from its joints: the bodies
// linked to a joint, breaking a joint loose, the lookups from a kit body or
// constraint back to the ragdoll's joints, and the breaking thresholds.
#include "physics/ragdolls/HavokRagdoll.h"

#include "physics/kit/KitAction.h"
#include "physics/kit/KitBody.h"
#include "physics/kit/KitConstraint.h"
#include "physics/kit/KitWorld.h"

#include <algorithm>
#include <vector>

namespace {

using BodySet = std::vector<KitBody*>;

bool Contains(const BodySet& set, const KitBody* body)
{
    return std::find(set.begin(), set.end(), body) != set.end();
}

// One link of a pass: when one end is in the set the other joins it. True
// when a body was added.
bool Join(BodySet& set, KitBody* a, KitBody* b)
{
    if (!a || !b)
        return false;
    if (Contains(set, a) && !Contains(set, b))
        set.push_back(b);
    else if (Contains(set, b) && !Contains(set, a))
        set.push_back(a);
    else
        return false;
    return true;
}

// The bodies reached from start through the ragdoll's constraints and
// two-body actions, pass by pass until one adds nothing; the passes stop
// early once target has joined.
BodySet LinkedBodies(const HavokRagdoll& r, KitBody* start, const KitBody* target)
{
    BodySet set{start};
    for (bool grew = true; grew && !(target && Contains(set, target));) {
        grew = false;
        for (int i = 0; i < r.constraints.Count(); ++i) {
            const KitConstraint* c = r.constraints[i].constraint;
            grew |= Join(set, c->GetBodyA(), c->GetBodyB());
        }
        for (int i = 0; i < r.actions.Count(); ++i) {
            const KitAction* a = r.actions[i].action;
            grew |= Join(set, a->GetBodyA(), a->GetBodyB());
        }
    }
    return set;
}

} // namespace

void HavokRagdoll::ApplyVelocitiesToJointLinked(int joint, const Vector3& linear, const Vector3& angular)
{
    const RagdollBody* record = FindBody(joint);
    if (!record)
        return;
    for (KitBody* body : LinkedBodies(*this, record->body, nullptr)) {
        body->SetLinearVelocity(linear);
        body->SetAngularVelocity(angular);
    }
}

bool HavokRagdoll::JointsLinked(int jointA, int jointB) const
{
    if (jointA == jointB)
        return true;
    const RagdollBody* a = FindBody(jointA);
    const RagdollBody* b = FindBody(jointB);
    return a && b && Contains(LinkedBodies(*this, a->body, b->body), b->body);
}

// Everything in the kit world attached to the body leaves it, the ragdoll's
// own and anyone else's; the records stay so that enabling adds them back.
void HavokRagdoll::BreakConstraintsForJoint(int joint)
{
    const RagdollBody* record = FindBody(joint);
    if (!record || !record->body->IsInWorld())
        return;
    KitBody* body = record->body;
    KitWorld* kit = body->GetWorld();
    std::vector<KitConstraint*> attachedConstraints;
    for (KitConstraint* c : kit->GetConstraints())
        if (c->GetBodyA() == body || c->GetBodyB() == body)
            attachedConstraints.push_back(c);
    std::vector<KitAction*> attachedActions;
    for (KitAction* a : kit->GetActions())
        if (a->GetBodyA() == body || a->GetBodyB() == body)
            attachedActions.push_back(a);
    for (KitConstraint* c : attachedConstraints)
        kit->RemoveConstraint(c);
    for (KitAction* a : attachedActions)
        kit->RemoveAction(a);
}

int HavokRagdoll::GetJointFromBody(const KitBody* body) const
{
    for (int i = 0; i < bodies.Count(); ++i)
        if (bodies[i].body == body)
            return bodies[i].joint;
    return -1;
}

// A plain joint's wrapped joint is null, which must not match a null argument.
int HavokRagdoll::FindConstraint(const KitConstraint* constraint) const
{
    for (int i = 0; i < constraints.Count(); ++i) {
        const KitConstraint* c = constraints[i].constraint;
        if (c == constraint || (c && c->GetWrapped() && c->GetWrapped() == constraint))
            return i;
    }
    return -1;
}

bool HavokRagdoll::GetConstraintJoints(const KitConstraint* constraint, int& jointA, int& jointB) const
{
    jointA = jointB = -1;
    const int i = FindConstraint(constraint);
    if (i < 0)
        return false;
    const KitConstraint* c = constraints[i].constraint;
    jointA = GetJointFromBody(c->GetBodyA());
    jointB = GetJointFromBody(c->GetBodyB());
    return true;
}

// The wrapper keeps the square of the impulse it stands for.
void HavokRagdoll::SetRagdollBreakablesThreshold(float threshold)
{
    for (int i = 0; i < constraints.Count(); ++i)
        if (constraints[i].IsWrapped())
            constraints[i].constraint->SetBreakingThreshold(threshold * threshold);
}
