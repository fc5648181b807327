/*
 * Implements the kit's force elements on the physics library's rigid bodies: point springs and
 * dashpots, an angular dashpot between rotations, and a spin motor. Each Apply reads current point
 * positions and velocities through PointState or the native body, then computes a force or torque.
 * It hands the result to PushAt or Turn, which skip the ground and fixed bodies and wake the
 * target. The factories refuse a null first body; a null second body stands for the ground.
 */
#include "physics/kit/KitAction.h"

#include "physics/kit/KitBody.h"
#include "physics/kit/KitConvert.h"
#include "physics/kit/KitWorld.h"

#include <btBulletDynamicsCommon.h>

#include <cmath>

namespace {

// World position and velocity of a body-local point; the ground's points
// are world points at rest.
void PointState(KitBody* body, const btVector3& local, btVector3& position, btVector3& velocity)
{
    // Without a body the point is already in world space and never moves.
    if (!body) {
        position = local;
        velocity = btVector3(0, 0, 0);
        return;
    }
    btRigidBody* rb = body->GetNative();
    // The world point is the body frame position plus the rotated offset. Velocity is read
    // relative to the native centre of mass, which need not be the body frame origin.
    Vector3 world = body->GetPosition() + body->RotateToWorld(FromKit(local));
    position = ToKit(world);
    velocity = rb->getVelocityInLocalPoint(position - rb->getCenterOfMassPosition());
}

void PushAt(KitBody* body, const btVector3& force, const btVector3& at)
{
    if (!body || body->IsFixed())
        return;
    btRigidBody* rb = body->GetNative();
    // Activation keeps a sleeping body from ignoring the force. The lever arm from the centre of
    // mass adds the matching torque.
    rb->activate();
    rb->applyForce(force, at - rb->getCenterOfMassPosition());
}

void Turn(KitBody* body, const btVector3& torque)
{
    if (!body || body->IsFixed())
        return;
    body->GetNative()->activate();
    body->GetNative()->applyTorque(torque);
}

btQuaternion KitRotation(KitBody* body)
{
    return body ? body->GetNative()->getWorldTransform().getRotation() : btQuaternion::getIdentity();
}

btVector3 Spin(KitBody* body)
{
    return body ? body->GetNative()->getAngularVelocity() : btVector3(0, 0, 0);
}

class SpringAction : public KitAction {
public:
    SpringAction(KitBody* a, KitBody* b, const Vector3& pa, const Vector3& pb, float rest, float k, float d,
                 bool compress, bool extend)
        : KitAction(a, b), pointA(ToKit(pa)), pointB(ToKit(pb)), restLength(rest), strength(k), damping(d),
          onCompression(compress), onExtension(extend)
    {
    }
    void Apply(float) override
    {
        btVector3 pa, va, pb, vb;
        PointState(bodyA, pointA, pa, va);
        PointState(bodyB, pointB, pb, vb);
        btVector3 d = pb - pa;
        btScalar length = d.length();
        // Coincident points give no direction, so no force is applied.
        if (length < SIMD_EPSILON)
            return;
        btVector3 dir = d / length;
        btScalar stretch = length - restLength;
        // This makes one-sided springs possible. With compression off, a squeezed spring does
        // nothing; with extension off, a stretched one does nothing.
        if ((stretch < 0 && !onCompression) || (stretch > 0 && !onExtension))
            return;
        // Example: rest 1, length 1.5, strength 10 and no relative motion give f=5. A is pulled
        // along dir towards B, and B back towards A, with 5 each.
        btScalar f = strength * stretch + damping * (vb - va).dot(dir);
        PushAt(bodyA, dir * f, pa);
        PushAt(bodyB, -dir * f, pb);
    }

private:
    btVector3 pointA, pointB;
    btScalar restLength, strength, damping;
    bool onCompression, onExtension;
};

class DashpotAction : public KitAction {
public:
    DashpotAction(KitBody* a, KitBody* b, const Vector3& pa, const Vector3& pb, float k, float d)
        : KitAction(a, b), pointA(ToKit(pa)), pointB(ToKit(pb)), strength(k), damping(d)
    {
    }
    void Apply(float) override
    {
        btVector3 pa, va, pb, vb;
        PointState(bodyA, pointA, pa, va);
        PointState(bodyB, pointB, pb, vb);
        // Acts as a zero-length spring on each axis plus damping. The equal and opposite forces
        // leave the pair's total momentum unchanged.
        btVector3 f = (pb - pa) * strength + (vb - va) * damping;
        PushAt(bodyA, f, pa);
        PushAt(bodyB, -f, pb);
    }
    bool GetPivots(Vector3& a, Vector3& b) const override
    {
        a = FromKit(pointA);
        b = FromKit(pointB);
        return true;
    }
    bool SetPivots(const Vector3& a, const Vector3& b) override
    {
        pointA = ToKit(a);
        pointB = ToKit(b);
        return true;
    }

private:
    btVector3 pointA, pointB;
    btScalar strength, damping;
};

class AngularDashpotAction : public KitAction {
public:
    // The target's w is negated to match the kit's quaternion convention.
    AngularDashpotAction(KitBody* a, KitBody* b, const Quaternion& t, float k, float d)
        : KitAction(a, b), target(t.x, t.y, t.z, -t.w), strength(k), damping(d)
    {
    }
    void Apply(float) override
    {
        // The rotation still needed to bring B to A's rotation times the target.
        btQuaternion wanted = KitRotation(bodyA) * target;
        btQuaternion error = wanted * KitRotation(bodyB).inverse();
        // q and -q are the same rotation. Choosing w >= 0 keeps the angle below at most pi, so the
        // body turns the short way round.
        if (error.w() < 0)
            error = -error;
        btVector3 axis(error.x(), error.y(), error.z());
        btScalar sinHalf = axis.length();
        btVector3 torque(0, 0, 0);
        if (sinHalf > SIMD_EPSILON)
            torque = axis / sinHalf * (2.0f * std::atan2(sinHalf, error.w()) * strength);
        torque += (Spin(bodyA) - Spin(bodyB)) * damping;
        // B is turned towards the target and A receives the reaction.
        Turn(bodyB, torque);
        Turn(bodyA, -torque);
    }

private:
    btQuaternion target;
    btScalar strength, damping;
};

class MotorAction : public KitAction {
public:
    MotorAction(KitBody* body, const Vector3& ax, float speed, float g)
        : KitAction(body, nullptr), axis(ToKit(ax)), angularSpeed(speed), gain(g)
    {
        // A zero axis is left as it is, which makes every later torque zero.
        if (axis.length2() > 0)
            axis.normalize();
    }
    void Apply(float) override
    {
        // bodyA is never null here, because CreateMotor refuses a null body.
        btRigidBody* rb = bodyA->GetNative();
        // The motor only looks at the spin component along the axis; spin about other axes is left
        // alone.
        btScalar now = rb->getAngularVelocity().dot(axis);
        // Scaled by the inertia about the axis, so the gain is a rate.
        btVector3 inertia = rb->getInvInertiaTensorWorld().inverse() * axis;
        Turn(bodyA, inertia * ((angularSpeed - now) * gain));
    }

private:
    btVector3 axis;
    btScalar angularSpeed, gain;
};

} // namespace

KitAction::~KitAction()
{
    // KitWorld sets world while the action is registered, so destroying the action unregisters it.
    if (world)
        world->RemoveAction(this);
}

KitAction* KitAction::CreateSpring(KitBody* a, KitBody* b, const Vector3& pointA, const Vector3& pointB,
                                   float restLength, float strength, float damping, bool onCompression,
                                   bool onExtension)
{
    // Body A is required; body B may be null for the ground.
    return a ? new SpringAction(a, b, pointA, pointB, restLength, strength, damping, onCompression, onExtension)
             : nullptr;
}

KitAction* KitAction::CreateDashpot(KitBody* a, KitBody* b, const Vector3& pointA, const Vector3& pointB,
                                    float strength, float damping)
{
    return a ? new DashpotAction(a, b, pointA, pointB, strength, damping) : nullptr;
}

KitAction* KitAction::CreateAngularDashpot(KitBody* a, KitBody* b, const Quaternion& target, float strength,
                                           float damping)
{
    return a ? new AngularDashpotAction(a, b, target, strength, damping) : nullptr;
}

KitAction* KitAction::CreateMotor(KitBody* body, const Vector3& axis, float angularSpeed, float gain)
{
    return body ? new MotorAction(body, axis, angularSpeed, gain) : nullptr;
}
