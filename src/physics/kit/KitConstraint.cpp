/*
 * Builds kit joints on top of the physics library's constraints and manages their lifetime. Each
 * factory turns world-space pivots and axes into per-body local points or frames and then wraps
 * the native constraint. A null second body is replaced by the library's shared fixed body. A
 * breakable wrapper shares the native constraint of its joint and holds a reference on that joint,
 * so the reference counts decide when the wrapper, the joint and the native constraint are freed.
 */
#include "physics/kit/KitConstraint.h"

#include "physics/kit/KitBody.h"
#include "physics/kit/KitConvert.h"
#include "physics/kit/KitJoints.h"
#include "physics/kit/KitWorld.h"

#include <btBulletDynamicsCommon.h>

#include <cmath>

namespace {

// The world's fixed body for joints that hold one body in place.
btRigidBody& FixedBody()
{
    return btTypedConstraint::getFixedBody();
}

btRigidBody& NativeOf(KitBody* body)
{
    // A missing body stands for the world, which the library models as its fixed body.
    return body ? *body->GetNative() : FixedBody();
}

// A frame at a world point with the given world axis as its column
// `along` (0 = x, 2 = z), in the body's local space (world space for none).
btTransform LocalFrame(KitBody* body, const btVector3& pivot, const btVector3& axis, int along)
{
    btVector3 columns[3];
    // Only the column given by along is fixed; btPlaneSpace1 fills the other two with
    // perpendicular unit vectors. For example, along = 2 gives z = axis, and the x and y axes are
    // chosen by the library.
    columns[along] = axis.normalized();
    btPlaneSpace1(columns[along], columns[(along + 1) % 3], columns[(along + 2) % 3]);
    btTransform world;
    world.setBasis(btMatrix3x3(columns[0].x(), columns[1].x(), columns[2].x(), columns[0].y(), columns[1].y(),
                               columns[2].y(), columns[0].z(), columns[1].z(), columns[2].z()));
    world.setOrigin(pivot);
    if (!body)
        return world;
    // The body's inverse world transform brings the world frame into the body's local space, which
    // is where the library expects joint frames. Without a body the frame stays in world space.
    return body->GetNative()->getWorldTransform().inverse() * world;
}

// A joint of type T built from the two bodies' frames at the pivot.
template <class T, class... Extra>
T* MakeFramed(KitBody* a, KitBody* b, const Vector3& pivot, const Vector3& axis, int along, Extra... extra)
{
    btVector3 p = ToKit(pivot), ax = ToKit(axis);
    // Both bodies get a frame at the same world pivot and axis, so the joint starts out satisfied
    // at the poses the bodies have at creation.
    return new T(NativeOf(a), NativeOf(b), LocalFrame(a, p, ax, along), LocalFrame(b, p, ax, along), extra...);
}

// Keeps |pB - pA| at a fixed length: one solver row along the line between
// the two points.
class StiffSpringConstraint : public btTypedConstraint {
public:
    StiffSpringConstraint(btRigidBody& a, btRigidBody& b, const btVector3& localA, const btVector3& localB, float length)
        : btTypedConstraint(POINT2POINT_CONSTRAINT_TYPE, a, b), localA(localA), localB(localB), length(length)
    {
    }

    void getInfo1(btConstraintInfo1* info) override
    {
        // There is a single row, for the distance along the line joining the two points; all other
        // motion stays free.
        info->m_numConstraintRows = 1;
        info->nub = 5;
    }

    void getInfo2(btConstraintInfo2* info) override
    {
        const btTransform& ta = m_rbA.getCenterOfMassTransform();
        const btTransform& tb = m_rbB.getCenterOfMassTransform();
        btVector3 ra = ta.getBasis() * localA;
        btVector3 rb = tb.getBasis() * localB;
        // d runs from A's attachment point to B's, both in world space.
        btVector3 d = (tb.getOrigin() + rb) - (ta.getOrigin() + ra);
        btScalar len = d.length();
        // When the two points coincide, the direction is undefined, so the world x axis is used
        // instead of dividing by zero.
        btVector3 n = len > SIMD_EPSILON ? d / len : btVector3(1, 0, 0);
        btVector3 angularA = ra.cross(n);
        btVector3 angularB = rb.cross(n);
        for (int k = 0; k < 3; ++k) {
            info->m_J1linearAxis[k] = n[k];
            info->m_J1angularAxis[k] = angularA[k];
            // The second body's linear row may be absent, so it is written only when the pointer
            // is set.
            if (info->m_J2linearAxis)
                info->m_J2linearAxis[k] = -n[k];
            info->m_J2angularAxis[k] = -angularB[k];
        }
        // The error grows with the stretch and is scaled by the solver's rate and error reduction.
        // For example, length 1, a current distance of 1.2, fps 60 and erp 0.2 give an error of
        // 2.4; a compressed spring gives a negative error.
        info->m_constraintError[0] = info->fps * info->erp * (len - length);
    }

    // Solver parameters are not supported: setting one does nothing, and reading one gives 0.
    void setParam(int, btScalar, int) override {}
    btScalar getParam(int, int) const override { return 0; }

private:
    // Pivots relative to the centres of mass.
    btVector3 localA;
    btVector3 localB;
    btScalar length;
};

btVector3 LocalPoint(btRigidBody& body, const btVector3& world)
{
    // This turns a world point into the body's centre-of-mass space, which is where the library
    // stores pivots.
    return body.getCenterOfMassTransform().inverse() * world;
}

} // namespace

KitConstraint::KitConstraint(btTypedConstraint* c, KitBody* a, KitBody* b) : constraint(c), bodyA(a), bodyB(b) {}

KitConstraint::~KitConstraint()
{
    // The joint leaves its world before its native constraint is freed or released.
    if (world)
        world->RemoveConstraint(this);
    // A wrapper's solver rows are its joint's.
    if (wrapped)
        wrapped->RemoveReference();
    else
        delete constraint;
}

void KitConstraint::RemoveReference()
{
    // The creator's reference starts the count at 1, so one release without an AddReference
    // deletes the joint.
    if (--references <= 0)
        delete this;
}

const KitJointRecord* KitConstraint::GetRecord() const
{
    // A wrapper has no record of its own and reports the record of the joint it holds.
    return wrapped ? wrapped->GetRecord() : record.get();
}

KitConstraint* KitConstraint::CreateBreakable(KitConstraint* joint)
{
    if (!joint)
        return nullptr;
    // The wrapper reuses the joint's native constraint and bodies. The reference it adds keeps the
    // joint, and so the native constraint, alive for as long as the wrapper exists.
    KitConstraint* wrapper = new KitConstraint(joint->constraint, joint->bodyA, joint->bodyB);
    joint->AddReference();
    wrapper->wrapped = joint;
    return wrapper;
}

KitConstraint* KitConstraint::CreateBallAndSocket(KitBody* a, KitBody* b, const Vector3& pivot)
{
    if (!a)
        return nullptr;
    btRigidBody& ra = NativeOf(a);
    btRigidBody& rb = NativeOf(b);
    btVector3 p = ToKit(pivot);
    // Without a second body, the world point itself serves as the fixed body's pivot.
    auto* c = new btPoint2PointConstraint(ra, rb, LocalPoint(ra, p), b ? LocalPoint(rb, p) : p);
    return new KitConstraint(c, a, b);
}

KitConstraint* KitConstraint::CreateStiffSpring(KitBody* a, KitBody* b, const Vector3& pivotA, const Vector3& pivotB,
                                                float length)
{
    if (!a)
        return nullptr;
    btRigidBody& ra = NativeOf(a);
    btRigidBody& rb = NativeOf(b);
    // The transposed basis undoes the body's rotation, so each pivot becomes an offset from the
    // centre of mass in the body frame, as StiffSpringConstraint expects.
    auto* c = new StiffSpringConstraint(ra, rb, ra.getCenterOfMassTransform().getBasis().transpose() *
                                                    (ToKit(pivotA) - ra.getCenterOfMassPosition()),
                                        rb.getCenterOfMassTransform().getBasis().transpose() *
                                            (ToKit(pivotB) - rb.getCenterOfMassPosition()),
                                        length);
    return new KitConstraint(c, a, b);
}

KitConstraint* KitConstraint::CreateHinge(KitBody* a, KitBody* b, const Vector3& pivot, const Vector3& axis,
                                          float minAngle, float maxAngle)
{
    if (!a)
        return nullptr;
    // The hinge turns about its frames' z axes.
    auto* c = MakeFramed<btHingeConstraint>(a, b, pivot, axis, 2);
    // When min is greater than max, no limit is set and the hinge turns freely.
    if (minAngle <= maxAngle)
        c->setLimit(minAngle, maxAngle);
    return new KitConstraint(c, a, b);
}

KitConstraint* KitConstraint::CreatePrismatic(KitBody* a, KitBody* b, const Vector3& pivot, const Vector3& axis,
                                              float minDistance, float maxDistance)
{
    if (!a)
        return nullptr;
    // The slider moves along its frames' x axes.
    auto* c = MakeFramed<btSliderConstraint>(a, b, pivot, axis, 0, true);
    if (minDistance <= maxDistance) {
        c->setLowerLinLimit(minDistance);
        c->setUpperLinLimit(maxDistance);
    } else {
        // Free along the axis: lower above upper.
        c->setLowerLinLimit(1.0f);
        c->setUpperLinLimit(-1.0f);
    }
    // Zero angular limits stop turning about the slide axis, so the slider only translates.
    c->setLowerAngLimit(0.0f);
    c->setUpperAngLimit(0.0f);
    return new KitConstraint(c, a, b);
}

KitConstraint* KitConstraint::CreateRagdoll(KitBody* a, KitBody* b, const Vector3& pivot, const Vector3& twistAxis,
                                            float coneAngle, float twistAngle)
{
    if (!a)
        return nullptr;
    // The cone twists about its frames' x axes.
    auto* c = MakeFramed<btConeTwistConstraint>(a, b, pivot, twistAxis, 0);
    // The same angle is used for both swing spans, so the cone is circular.
    c->setLimit(coneAngle, coneAngle, twistAngle);
    return new KitConstraint(c, a, b);
}

void KitConstraint::SetBreakingThreshold(float impulse)
{
    threshold = impulse;
    // A wrapper shares its joint's native constraint, so this value replaces any threshold set on
    // the joint. A wrapper given 400 breaks above 20.
    const float limit = wrapped ? std::sqrt(impulse) : impulse;
    constraint->setBreakingImpulseThreshold(impulse > 0.0f ? limit : SIMD_INFINITY);
}

bool KitConstraint::IsBroken() const
{
    // A joint counts as broken exactly when its native constraint is disabled, whether the solver
    // or SetBroken disabled it.
    return !constraint->isEnabled();
}

void KitConstraint::SetBroken(bool broken)
{
    constraint->setEnabled(!broken);
    // The reported flag is kept in step with the state just set.
    reportedBroken = broken;
}
