/*
 * Turns a KitJointRecord, whose points and directions are in each kit body's own frame, into a
 * Bullet constraint. BodyFrame and ToNative carry a body-local frame into the frame of the library
 * body's centre of mass, and Frame builds the orthonormal bases each joint kind needs. Create
 * picks the builder by kind, wraps the result in a KitConstraint and stores a copy of the record
 * on it; SetPivots later edits that copy in step with the live constraint. KitConstructionKit
 * collects generic-joint commands into its own record and hands it to Create at End.
 */
#include "physics/kit/KitJoints.h"

#include "physics/kit/KitBody.h"
#include "physics/kit/KitConstraint.h"
#include "physics/kit/KitConvert.h"

#include <btBulletDynamicsCommon.h>
#include <BulletDynamics/ConstraintSolver/btHinge2Constraint.h>

#include <algorithm>
#include <cmath>

namespace {

constexpr float kHalfPi = 1.5707964f;
constexpr float kPi = 3.1415927f;
// Beyond this a travel limit stands for "none".
constexpr float kUnlimited = 1e30f;

// A null kit body stands for the library's shared fixed body, so a joint given only one body is
// held to the world.
btRigidBody& NativeOf(KitBody* body)
{
    return body ? *body->GetNative() : btTypedConstraint::getFixedBody();
}

// The body's own frame in the world (the world itself for the fixed body).
btTransform BodyFrame(KitBody* body)
{
    if (!body)
        return btTransform::getIdentity();
    // Rotating the three unit axes gives the world directions of the body's axes, which become the
    // columns of the basis.
    const btVector3 x = ToKit(body->RotateToWorld(Vector3(1.0f, 0.0f, 0.0f)));
    const btVector3 y = ToKit(body->RotateToWorld(Vector3(0.0f, 1.0f, 0.0f)));
    const btVector3 z = ToKit(body->RotateToWorld(Vector3(0.0f, 0.0f, 1.0f)));
    btMatrix3x3 basis(x.x(), y.x(), z.x(), x.y(), y.y(), z.y(), x.z(), y.z(), z.z());
    return btTransform(basis, ToKit(body->GetPosition()));
}

// A frame given in the body's own frame, as the library's body sees it
// (its centre of mass on the principal axes).
btTransform ToNative(KitBody* body, const btTransform& local)
{
    // With no body the local frame is already a world frame, since the fixed body sits at the
    // identity.
    if (!body)
        return local;
    // Body-local to world through the kit frame, then world to the library body's frame through
    // the inverse of its centre-of-mass transform. The two frames differ whenever the centre of
    // mass or the principal axes lie off the kit frame.
    return body->GetNative()->getCenterOfMassTransform().inverse() * BodyFrame(body) * local;
}

btVector3 ToNativePoint(KitBody* body, const Vector3& p)
{
    return ToNative(body, btTransform(btMatrix3x3::getIdentity(), ToKit(p))).getOrigin();
}

btMatrix3x3 FromColumns(const btVector3& x, const btVector3& y, const btVector3& z)
{
    return btMatrix3x3(x.x(), y.x(), z.x(), x.y(), y.y(), z.y(), x.z(), y.z(), z.z());
}

// An orthonormal frame whose column `first` is along `a`, with column
// (first + 1) % 3 as close to `b` as it can be (any when b is along a).
btMatrix3x3 Frame(const btVector3& a, const btVector3& b, int first)
{
    btVector3 c[3];
    // A zero a falls back to the world x axis, so normalizing never divides by zero.
    btVector3 u = a.fuzzyZero() ? btVector3(1, 0, 0) : a.normalized();
    // v is b with its part along u removed.
    btVector3 v = b - u * u.dot(b);
    btVector3 w;
    // When b is zero or parallel to a, btPlaneSpace1 picks some direction perpendicular to u
    // instead.
    if (v.fuzzyZero())
        btPlaneSpace1(u, v, w);
    else
        v.normalize();
    // w is recomputed from u and v in both branches, so whatever btPlaneSpace1 wrote into w is not
    // kept.
    w = u.cross(v);
    // Placing u, v and w at first, first+1 and first+2 is a cyclic shift, which keeps the basis
    // right-handed. With first = 2 the columns are (v, w, u), so z lies along a and x lies near b.
    c[first] = u;
    c[(first + 1) % 3] = v;
    c[(first + 2) % 3] = w;
    return FromColumns(c[0], c[1], c[2]);
}

btTransform LocalFrame(KitBody* body, const btMatrix3x3& basis, const Vector3& pivot)
{
    return ToNative(body, btTransform(basis, ToKit(pivot)));
}

bool Finite(float f)
{
    return std::isfinite(f);
}

bool Finite(const Vector3& v)
{
    return Finite(v.x) && Finite(v.y) && Finite(v.z);
}

bool IsFinite(const KitJointRecord& r)
{
    for (const Vector3* v : {&r.pivotA, &r.pivotB, &r.axisA, &r.axisB, &r.perpendicularA, &r.perpendicularB,
                             &r.thirdA, &r.thirdB, &r.suspensionB, &r.suspensionPerpendicularB})
        if (!Finite(*v))
            return false;
    for (float f : {r.minimum, r.maximum, r.twistMinimum, r.twistMaximum, r.cone, r.friction, r.strength,
                    r.damping, r.restLength})
        if (!Finite(f))
            return false;
    // Only the first count values of each command are checked; a construction-kit command has
    // zeros beyond them, written by Add.
    for (const KitJointCommand& c : r.commands)
        for (int i = 0; i < c.count; ++i)
            if (!Finite(c.values[i]))
                return false;
    return true;
}

float Asin(float s)
{
    // Clamping keeps a sine slightly outside [-1, 1] from giving NaN; for example, 1.0000001 gives
    // pi/2.
    return std::asin(std::clamp(s, -1.0f, 1.0f));
}

btTypedConstraint* MakeBallAndSocket(const KitJointRecord& r)
{
    // Each pivot becomes a point in its library body's centre-of-mass frame.
    return new btPoint2PointConstraint(NativeOf(r.bodyA), NativeOf(r.bodyB), ToNativePoint(r.bodyA, r.pivotA),
                                       ToNativePoint(r.bodyB, r.pivotB));
}

btTypedConstraint* MakeHinge(const KitJointRecord& r)
{
    // The library's hinge turns about its frames' z axes, angles measured
    // from their x axes. A's axis is u x w.
    const btVector3 u = ToKit(r.perpendicularA);
    const btVector3 axisA = u.cross(ToKit(r.thirdA));
    btTransform a = LocalFrame(r.bodyA, Frame(axisA, u, 2), r.pivotA);
    // The zero second argument makes Frame fall back to btPlaneSpace1, so B's x axis is any
    // direction across axisB.
    btTransform b = LocalFrame(r.bodyB, Frame(ToKit(r.axisB), btVector3(0, 0, 0), 2), r.pivotB);
    return new btHingeConstraint(NativeOf(r.bodyA), NativeOf(r.bodyB), a, b);
}

btTypedConstraint* MakeLimitedHinge(const KitJointRecord& r)
{
    btTransform a = LocalFrame(r.bodyA, Frame(ToKit(r.axisA), ToKit(r.perpendicularA), 2), r.pivotA);
    btTransform b = LocalFrame(r.bodyB, Frame(ToKit(r.axisB), ToKit(r.perpendicularB), 2), r.pivotB);
    auto* hinge = new btHingeConstraint(NativeOf(r.bodyA), NativeOf(r.bodyB), a, b);
    // The angles are in radians, measured about each frame's z axis from its x axis.
    hinge->setLimit(r.minimum, r.maximum);
    return hinge;
}

btTypedConstraint* MakePrismatic(const KitJointRecord& r)
{
    // The slider moves along its frames' x axes, measured in B's frame.
    btTransform a = LocalFrame(r.bodyA, Frame(ToKit(r.axisA), ToKit(r.perpendicularA), 0), r.pivotA);
    btTransform b = LocalFrame(r.bodyB, Frame(ToKit(r.axisB), ToKit(r.perpendicularB), 0), r.pivotB);
    auto* slider = new btSliderConstraint(NativeOf(r.bodyA), NativeOf(r.bodyB), a, b, false);
    // A reversed range, or one unlimited at both ends, becomes lower 1 and upper -1, which the
    // library's slider takes as free travel. For example, minimum -1e31 with maximum 1e31 is free,
    // while minimum -1e31 with maximum 2 gives -1e30 to 2.
    if (r.minimum > r.maximum || (r.minimum <= -kUnlimited && r.maximum >= kUnlimited)) {
        slider->setLowerLinLimit(1.0f);
        slider->setUpperLinLimit(-1.0f);
    } else {
        slider->setLowerLinLimit(std::max(r.minimum, -kUnlimited));
        slider->setUpperLinLimit(std::min(r.maximum, kUnlimited));
    }
    // Zero angular limits keep the slider from turning about its axis.
    slider->setLowerAngLimit(0.0f);
    slider->setUpperAngLimit(0.0f);
    return slider;
}

btTypedConstraint* MakeRagdoll(const KitJointRecord& r)
{
    // The cone twists about its frames' x axes; y is the plane axis, so the
    // plane limits bound the swing about z. The library's limits are
    // symmetric: the reference frame is turned to the middle of each range.
    const float planeMin = Asin(r.minimum), planeMax = Asin(r.maximum);
    const float twistMin = Asin(r.twistMinimum), twistMax = Asin(r.twistMaximum);
    // cone is the cosine of the half angle, so acos recovers it; for example, 0.866 gives about
    // 0.5236 rad.
    const float coneHalf = std::acos(std::clamp(r.cone, -1.0f, 1.0f));
    btMatrix3x3 basisA = Frame(ToKit(r.axisA), ToKit(r.perpendicularA), 0);
    btMatrix3x3 centre;
    // A's frame is turned about z to the middle of the plane range. With planeMin -0.2 and
    // planeMax 0.6 it turns 0.2 rad, so a symmetric limit of 0.4 covers -0.2 to 0.6.
    centre.setEulerZYX(0.0f, 0.0f, (planeMin + planeMax) * 0.5f);
    btMatrix3x3 twist;
    // The same centring for the twist, about x.
    twist.setEulerZYX((twistMin + twistMax) * 0.5f, 0.0f, 0.0f);
    basisA = basisA * centre * twist;
    btTransform a = LocalFrame(r.bodyA, basisA, r.pivotA);
    btTransform b = LocalFrame(r.bodyB, Frame(ToKit(r.axisB), ToKit(r.perpendicularB), 0), r.pivotB);
    auto* cone = new btConeTwistConstraint(NativeOf(r.bodyA), NativeOf(r.bodyB), a, b);
    const float planeHalf = std::fabs(planeMax - planeMin) * 0.5f;
    // The first swing span is the plane half range capped by the cone half angle, the second is
    // the cone half angle, and the twist span is half the twist range.
    cone->setLimit(std::min(coneHalf, planeHalf), coneHalf, std::fabs(twistMax - twistMin) * 0.5f);
    return cone;
}

btTypedConstraint* MakeWheel(const KitJointRecord& r)
{
    // The library's wheel joint: z of its frames the suspension (and
    // steering) axis, x the axle. A is the chassis there.
    KitBody* wheel = r.bodyA;
    KitBody* chassis = r.bodyB;
    const btVector3 suspension = ToKit(r.suspensionB);
    // Chassis frame: z along the suspension, x as near the chassis axle as it can be.
    btTransform inChassis = LocalFrame(chassis, Frame(suspension, ToKit(r.axisB), 2), r.pivotB);
    // The suspension axis as the wheel sees it now.
    const btVector3 worldSuspension = BodyFrame(chassis).getBasis() * suspension;
    // The transpose of the orthonormal basis is its inverse, so this takes the world direction
    // into the wheel's own frame and both frames share a z axis when the joint is built.
    const btVector3 wheelSuspension = BodyFrame(wheel).getBasis().transpose() * worldSuspension;
    btTransform inWheel = LocalFrame(wheel, Frame(wheelSuspension, ToKit(r.axisA), 2), r.pivotA);
    // The constructor wants a world anchor and world axes. inWheel is already relative to the
    // library body's centre of mass, so the centre-of-mass transform places its origin in the
    // world.
    btVector3 anchor = NativeOf(wheel).getCenterOfMassTransform() * inWheel.getOrigin();
    // A zero suspension axis falls back to world y.
    btVector3 axis1 = worldSuspension.fuzzyZero() ? btVector3(0, 1, 0) : worldSuspension;
    btVector3 axis2 = NativeOf(wheel).getCenterOfMassTransform().getBasis() * inWheel.getBasis().getColumn(0);
    auto* joint = new btHinge2Constraint(NativeOf(chassis), NativeOf(wheel), anchor, axis1, axis2);
    // Replaces the frames the constructor derived with the two built above, so the limits below
    // are measured in these.
    joint->setFrames(inChassis, inWheel);
    // Linear x and y are held at 0, and z travels from minimum to maximum along the suspension
    // (-0.5 to 0.5 with WheelDefaults).
    joint->setLinearLowerLimit(btVector3(0.0f, 0.0f, r.minimum));
    joint->setLinearUpperLimit(btVector3(0.0f, 0.0f, r.maximum));
    // Axle free, steering held.
    joint->setAngularLowerLimit(btVector3(1.0f, 0.0f, 0.0f));
    joint->setAngularUpperLimit(btVector3(-1.0f, 0.0f, 0.0f));
    // The spring on degree 2 (the z travel) is enabled only for a positive strength; stiffness and
    // damping are written even when it stays off.
    joint->enableSpring(2, r.strength > 0.0f);
    joint->setStiffness(2, r.strength);
    joint->setDamping(2, r.damping);
    return joint;
}

btTypedConstraint* MakeGeneric(const KitJointRecord& r)
{
    // With no commands the pivots sit at each body's origin, the bases are the identity and every
    // degree is free.
    Vector3 pivotA(0.0f, 0.0f, 0.0f), pivotB(0.0f, 0.0f, 0.0f);
    btMatrix3x3 basisA = btMatrix3x3::getIdentity(), basisB = btMatrix3x3::getIdentity();
    bool lockLinear = false;
    float lower[3] = {1.0f, 1.0f, 1.0f}, upper[3] = {-1.0f, -1.0f, -1.0f}; // free
    // Commands apply in list order, so a later pivot, basis or limit of the same kind overrides an
    // earlier one; once set, the linear lock stays.
    for (const KitJointCommand& c : r.commands) {
        const float* v = c.values;
        switch (c.kind) {
        case KIT_COMMAND_PIVOT_A:
            pivotA = Vector3(v[0], v[1], v[2]);
            break;
        case KIT_COMMAND_PIVOT_B:
            pivotB = Vector3(v[0], v[1], v[2]);
            break;
        case KIT_COMMAND_LOCK_LINEAR:
            lockLinear = true;
            break;
        case KIT_COMMAND_BASIS_A:
        case KIT_COMMAND_BASIS_B: {
            // The nine values are read as three columns, the layout Flatten writes.
            btMatrix3x3 m = FromColumns(btVector3(v[0], v[1], v[2]), btVector3(v[3], v[4], v[5]),
                                        btVector3(v[6], v[7], v[8]));
            // A rotation of the library must be orthonormal.
            m = Frame(m.getColumn(0), m.getColumn(1), 0);
            (c.kind == KIT_COMMAND_BASIS_A ? basisA : basisB) = m;
            break;
        }
        case KIT_COMMAND_ANGULAR_LIMIT: {
            // The axis arrives as a float, and a value outside 0..2 drops the command without
            // effect.
            const int axis = static_cast<int>(v[0]);
            if (axis < 0 || axis > 2)
                break;
            // The library's middle angle must stay off its poles.
            const float bound = axis == 1 ? kHalfPi - 0.01f : kPi;
            lower[axis] = std::clamp(v[1], -bound, bound);
            upper[axis] = std::clamp(v[2], -bound, bound);
            break;
        }
        }
    }
    btTransform a = LocalFrame(r.bodyA, basisA, pivotA);
    btTransform b = LocalFrame(r.bodyB, basisB, pivotB);
    // The true argument takes A's frame as the linear reference frame.
    auto* joint = new btGeneric6DofConstraint(NativeOf(r.bodyA), NativeOf(r.bodyB), a, b, true);
    if (lockLinear) {
        joint->setLinearLowerLimit(btVector3(0, 0, 0));
        joint->setLinearUpperLimit(btVector3(0, 0, 0));
    } else {
        // Lower above upper leaves each translation free.
        joint->setLinearLowerLimit(btVector3(1, 1, 1));
        joint->setLinearUpperLimit(btVector3(-1, -1, -1));
    }
    joint->setAngularLowerLimit(btVector3(lower[0], lower[1], lower[2]));
    joint->setAngularUpperLimit(btVector3(upper[0], upper[1], upper[2]));
    return joint;
}

} // namespace

const KitJointCommand* KitJointRecord::GetCommand(int handle) const
{
    // Handles are indices into commands, so a negative one or one past the end gives null.
    if (handle < 0 || handle >= static_cast<int>(commands.size()))
        return nullptr;
    return &commands[static_cast<size_t>(handle)];
}

KitConstraint* KitJoints::Create(const KitJointRecord& record)
{
    // Either body may be null, but not both. Non-finite values are refused before any library
    // object is made.
    if ((!record.bodyA && !record.bodyB) || !IsFinite(record))
        return nullptr;
    KitConstraint* joint = nullptr;
    if (record.kind == KIT_JOINT_STIFF_SPRING) {
        // The layer's own stiff spring takes world points.
        const btTransform a = BodyFrame(record.bodyA), b = BodyFrame(record.bodyB);
        joint = KitConstraint::CreateStiffSpring(record.bodyA, record.bodyB, FromKit(a * ToKit(record.pivotA)),
                                                 FromKit(b * ToKit(record.pivotB)), record.restLength);
    } else {
        btTypedConstraint* c = nullptr;
        switch (record.kind) {
        case KIT_JOINT_BALL_AND_SOCKET:
            c = MakeBallAndSocket(record);
            break;
        case KIT_JOINT_HINGE:
            c = MakeHinge(record);
            break;
        case KIT_JOINT_LIMITED_HINGE:
            c = MakeLimitedHinge(record);
            break;
        case KIT_JOINT_PRISMATIC:
            c = MakePrismatic(record);
            break;
        case KIT_JOINT_RAGDOLL:
            c = MakeRagdoll(record);
            break;
        case KIT_JOINT_WHEEL:
            c = MakeWheel(record);
            break;
        case KIT_JOINT_GENERIC:
            c = MakeGeneric(record);
            break;
        case KIT_JOINT_STIFF_SPRING:
            break;
        }
        // c stays null for a kind value outside the switch, and Create then returns null.
        if (c)
            joint = new KitConstraint(c, record.bodyA, record.bodyB);
    }
    // The record is copied, so later changes to the caller's record do not reach the joint;
    // SetPivots edits this copy.
    if (joint)
        joint->record = std::make_unique<KitJointRecord>(record);
    return joint;
}

KitJointRecord KitJoints::WheelDefaults()
{
    KitJointRecord r;
    r.kind = KIT_JOINT_WHEEL;
    r.minimum = -0.5f;
    r.maximum = 0.5f;
    return r;
}

bool KitJoints::SetPivots(KitConstraint* joint, const Vector3& pivotA, const Vector3& pivotB)
{
    // A breakable wrapper is swapped for the joint it holds, whose record and constraint are then
    // edited.
    if (joint && joint->GetWrapped())
        joint = joint->GetWrapped();
    if (!joint || !joint->record || !Finite(pivotA) || !Finite(pivotB))
        return false;
    KitJointRecord& r = *joint->record;
    const btVector3 a = ToNativePoint(r.bodyA, pivotA), b = ToNativePoint(r.bodyB, pivotB);
    switch (r.kind) {
    case KIT_JOINT_BALL_AND_SOCKET: {
        // The record's kind decides the cast, which holds because Create built the constraint from
        // that same kind.
        auto* c = static_cast<btPoint2PointConstraint*>(joint->constraint);
        c->setPivotA(a);
        c->setPivotB(b);
        break;
    }
    case KIT_JOINT_HINGE:
    case KIT_JOINT_LIMITED_HINGE: {
        auto* c = static_cast<btHingeConstraint*>(joint->constraint);
        // The hinge frames are edited in place through the references that getAFrame and getBFrame
        // return.
        c->getAFrame().setOrigin(a);
        c->getBFrame().setOrigin(b);
        break;
    }
    case KIT_JOINT_RAGDOLL: {
        auto* c = static_cast<btConeTwistConstraint*>(joint->constraint);
        // The cone-twist frames are copied, moved and handed back through setFrames.
        btTransform frameA = c->getAFrame(), frameB = c->getBFrame();
        frameA.setOrigin(a);
        frameB.setOrigin(b);
        c->setFrames(frameA, frameB);
        break;
    }
    default:
        return false;
    }
    // The record changes only after the live joint does, and not at all for a kind that returned
    // false.
    r.pivotA = pivotA;
    r.pivotB = pivotB;
    return true;
}

KitConstructionKit::KitConstructionKit(KitBody* a, KitBody* b)
{
    record.kind = KIT_JOINT_GENERIC;
    record.bodyA = a;
    record.bodyB = b;
}

int KitConstructionKit::Add(KitJointCommandKind kind, int count, const float* values)
{
    // Values past count stay zero, and count must lie in 0..9 to fit the nine slots.
    KitJointCommand c{kind, count, {0, 0, 0, 0, 0, 0, 0, 0, 0}};
    std::copy(values, values + count, c.values);
    record.commands.push_back(c);
    // The handle is the index of the new command.
    return static_cast<int>(record.commands.size()) - 1;
}

int KitConstructionKit::SetPivotA(const Vector3& p)
{
    const float v[3] = {p.x, p.y, p.z};
    return Add(KIT_COMMAND_PIVOT_A, 3, v);
}

int KitConstructionKit::SetPivotB(const Vector3& p)
{
    const float v[3] = {p.x, p.y, p.z};
    return Add(KIT_COMMAND_PIVOT_B, 3, v);
}

int KitConstructionKit::ConstrainAllLinear()
{
    return Add(KIT_COMMAND_LOCK_LINEAR, 0, nullptr);
}

namespace {

// Column i goes to out[3i] through out[3i+2]; for example, columns[1].y lands in out[4], which is
// where MakeGeneric reads it back.
void Flatten(const Vector3 columns[3], float out[9])
{
    for (int i = 0; i < 3; ++i) {
        out[i * 3] = columns[i].x;
        out[i * 3 + 1] = columns[i].y;
        out[i * 3 + 2] = columns[i].z;
    }
}

} // namespace

int KitConstructionKit::SetAngularBasisA(const Vector3 columns[3])
{
    float v[9];
    Flatten(columns, v);
    return Add(KIT_COMMAND_BASIS_A, 9, v);
}

int KitConstructionKit::SetAngularBasisB(const Vector3 columns[3])
{
    float v[9];
    Flatten(columns, v);
    return Add(KIT_COMMAND_BASIS_B, 9, v);
}

int KitConstructionKit::SetAngularLimit(int axis, float minimum, float maximum)
{
    const float v[3] = {static_cast<float>(axis), minimum, maximum};
    return Add(KIT_COMMAND_ANGULAR_LIMIT, 3, v);
}

KitConstraint* KitConstructionKit::End()
{
    // Create copies the record, so End can be called again to build another joint from the same
    // commands.
    return KitJoints::Create(record);
}
