// How the object's body reacts: mass and inertia, rotation freedom, centre of
// mass, material, damping (raised while the world is underwater), collision
// group, line-trace exclusion, the debris deactivator and the glass link.
#include "physics/objects/PhysicsObject.h"

#include "physics/world/ActiveMeshesDeactivator.h"
#include "physics/world/HavokWorld.h"
#include "physics/kit/KitBody.h"
#include "physics/objects/Missile.h"
#include "physics/kit/KitGroupFilter.h"
#include "physics/kit/KitWorld.h"
#include "physics/world/PhysicsEngine.h"
#include "physics/kit/KitMassProperties.h"

#include <cfloat>
#include <cmath>

namespace {

// A NaN or an infinity in a body's mass properties spreads through its
// island: such factors are refused.
bool IsFinite(float v)
{
    // std::isfinite rejects NaN and both infinities.
    return std::isfinite(v);
}

// Mass and local inertia tensor multiplied by k (the centre of mass stays).
void ScaleMassProperties(KitBody* body, float mass, float k)
{
    // The mass comes from the caller, not from the body, so SetMass's clamped mass is the one that
    // gets scaled.
    KitMassProperties properties;
    properties.mass = mass;
    properties.inertiaTensor = body->GetInertiaLocal();
    properties.Scale(k);
    body->SetMass(properties.mass);
    body->SetInertiaLocal(properties.inertiaTensor);
}

} // namespace

// Returns 0 without a body, so a caller cannot tell this apart from a massless body.
float PhysicsObject::GetMass() const
{
    return body ? body->GetMass() : 0.0f;
}

// !(m > 0) also refuses NaN. Only modes 2 and 3 scale the inertia together with the mass; any
// other mode changes the mass alone.
void PhysicsObject::SetMass(float m)
{
    if (!body || !(m > 0.0f) || !IsFinite(m))
        return;
    if (rotationMode != 2 && rotationMode != 3) {
        if (originalMass == -1.0f)
            originalMass = body->GetMass();
        body->SetMass(m);
        return;
    }
    // Example: a current mass of 2 and a wanted mass of 6 give k = 3. The mass becomes 6, the
    // inertia triples and inertiaScale is multiplied by 3.
    float c = body->GetMass();
    if (originalMass == -1.0f)
        originalMass = c;
    // A near-zero current mass is first raised to 0.0001, which keeps m / c finite.
    if (c < 0.0001f) {
        c = 0.0001f;
        body->SetMass(c);
    }
    float k = m / c;
    if (k == 1.0f)
        return;
    ScaleMassProperties(body, c, k);
    inertiaScale *= k;
}

// Outside modes 2 and 3, k multiplies the mass directly. Inside them, k is clamped to at least
// 0.0001 and scales mass and inertia together.
void PhysicsObject::ScaleMass(float k)
{
    if (!body || k == 1.0f || !IsFinite(k))
        return;
    if (rotationMode != 2 && rotationMode != 3) {
        // A mass of 0 or below would make a moving body fixed, or break it.
        if (!(k > 0.0f))
            return;
        float m = body->GetMass();
        if (originalMass == -1.0f)
            originalMass = m;
        body->SetMass(m * k);
        return;
    }
    if (k < 0.0001f)
        k = 0.0001f;
    if (originalMass == -1.0f)
        originalMass = body->GetMass();
    ScaleMassProperties(body, body->GetMass(), k);
    inertiaScale *= k;
}

// Only modes 2 and 3 accept an inertia scale. Factors below 1e-8 are raised to 1e-8, and
// inertiaScale keeps the product of every factor applied.
void PhysicsObject::ScaleInertiaTensor(float k)
{
    if (!body || k == 1.0f || !IsFinite(k) || (rotationMode != 2 && rotationMode != 3))
        return;
    if (k < 1e-8f)
        k = 1e-8f;
    body->SetInertiaLocal(body->GetInertiaLocal().Scaled(k));
    inertiaScale *= k;
}

// The body mass is recorded lazily on first use. A recorded 0 becomes 1, so callers never divide
// by zero.
float PhysicsObject::GetOriginalMass()
{
    if (originalMass == -1.0f && body) {
        originalMass = body->GetMass();
        if (originalMass == 0.0f)
            originalMass = 1.0f;
    }
    return originalMass;
}

void PhysicsObject::SetFreedomOfRotation(int mode, float factor)
{
    if (!body)
        return;
    // Modes outside 0..6 change nothing, nor do the mass-following modes on
    // a body without mass (they would give it no inertia at all).
    if (mode < 0 || mode > 6)
        return;
    // Modes 2 and 3 both get the inertia and centre of mass of a unit-radius sphere of the body's
    // mass. Both record mode 3, so later checks for 2 or 3 both match.
    if (mode == 2 || mode == 3) {
        KitMassProperties sphere;
        if (!KitMassProperties::ComputeSphere(1.0f, body->GetMass(), sphere))
            return;
        body->SetInertiaLocal(sphere.inertiaTensor);
        body->SetCenterOfMassLocal(sphere.centerOfMass);
        rotationMode = 3;
        return;
    }
    KitMatrix3 t;
    // An inertia of FLT_MAX on an axis leaves rotation about it practically impossible. Mode 0
    // locks every axis, while modes 1, 5 and 6 leave one diagonal entry at 10.
    const float locked = FLT_MAX;
    switch (mode) {
    case 0:
        t = KitMatrix3::Filled(locked);
        break;
    case 1:
        t = KitMatrix3::Filled(locked);
        t(1, 1) = 10.0f;
        break;
    case 4:
        // Mode 4 frees all three axes equally, with a diagonal inertia of factor * 10. For
        // example, factor 0.5 gives 5 on each axis.
        t = KitMatrix3::Diagonal(Vector3(factor * 10.0f, factor * 10.0f, factor * 10.0f));
        break;
    case 5:
        t = KitMatrix3::Filled(locked);
        t(0, 0) = 10.0f;
        break;
    default: // 6
        t = KitMatrix3::Filled(locked);
        t(2, 2) = 10.0f;
        break;
    }
    body->SetInertiaLocal(t);
    rotationMode = static_cast<uint8_t>(mode);
    // A fixed tensor replaces any scaled one, so the recorded scale returns to 1.
    inertiaScale = 1.0f;
}

void PhysicsObject::MoveCenterOfMass(const Vector3& d)
{
    if (!body)
        return;
    Vector3 c = body->GetCenterOfMassLocal();
    const float m = body->GetMass();
    // Parallel-axis shift: to the body's origin, then to the new centre.
    KitMatrix3 inertia = KitShiftInertia(body->GetInertiaLocal(), m, c);
    c += d;
    // The negative mass removes the parallel-axis term for the new centre.
    inertia = KitShiftInertia(inertia, -m, c);
    body->SetCenterOfMassLocal(c);
    body->SetInertiaLocal(inertia);
}

float PhysicsObject::GetFriction() const
{
    return body ? body->GetFriction() : 0.0f;
}

void PhysicsObject::SetFriction(float friction)
{
    if (body)
        body->SetFriction(friction);
}

float PhysicsObject::GetRestitution() const
{
    return body ? body->GetRestitution() : 0.0f;
}

void PhysicsObject::SetRestitution(float restitution)
{
    if (body)
        body->SetRestitution(restitution);
}

namespace {

// The raise factors of the underwater tuning, or none above water.
bool UnderwaterRaise(const HavokWorld* world, float& linear, float& angular)
{
    if (!world || !world->IsUnderwater() || !world->GetEngine())
        return false;
    linear = world->GetEngine()->tuning.underwater.RaiseLinear;
    angular = world->GetEngine()->tuning.underwater.RaiseAngular;
    return true;
}

} // namespace

float PhysicsObject::GetLinearDamping() const
{
    if (!body)
        return 0.0f;
    // Underwater the stored damping is raised, and the value reported is 1 - (1 - b) * raise,
    // which inverts the setter.
    float b = body->GetLinearDamping(), raise = 1.0f, unused = 1.0f;
    return UnderwaterRaise(havokWorld, raise, unused) ? 1.0f - (1.0f - b) * raise : b;
}

void PhysicsObject::SetLinearDamping(float d)
{
    if (!body)
        return;
    float raise = 1.0f, unused = 1.0f;
    const bool underwater = UnderwaterRaise(havokWorld, raise, unused);
    // Example: with raise 2 and d 0.2 the body stores 1 - 0.8 / 2 = 0.6, and GetLinearDamping then
    // reports 1 - 0.4 * 2 = 0.2.
    body->SetDamping(underwater ? 1.0f - (1.0f - d) / raise : d, body->GetAngularDamping());
    // The missile is not told underwater.
    if (missile && !underwater)
        missile->SetLinearDamping(d);
}

float PhysicsObject::GetAngularDamping() const
{
    if (!body)
        return 0.0f;
    float b = body->GetAngularDamping(), unused = 1.0f, raise = 1.0f;
    return UnderwaterRaise(havokWorld, unused, raise) ? 1.0f - (1.0f - b) * raise : b;
}

void PhysicsObject::SetAngularDamping(float d)
{
    if (!body)
        return;
    float unused = 1.0f, raise = 1.0f;
    float value = UnderwaterRaise(havokWorld, unused, raise) ? 1.0f - (1.0f - d) / raise : d;
    body->SetDamping(body->GetLinearDamping(), value);
}

uint32_t PhysicsObject::GetCollisionGroup() const
{
    // Returns the whole filter word built by MakeCollisionFilterInfo rather than the group passed
    // in; without a body it returns 1.
    return body ? body->GetFilterInfo() : 1u;
}

void PhysicsObject::SetCollisionGroup(uint32_t group)
{
    if (!body)
        return;
    body->SetFilterInfo(MakeCollisionFilterInfo(group, 0));
    // The world is asked to re-apply the filter only while the body is in one.
    if (body->IsInWorld())
        body->GetWorld()->UpdateCollisionFilterOnBody(body);
}

void PhysicsObject::EnableLineTraceCollisions(bool on)
{
    if (!body)
        return;
    // Having the no-trace property means the body is excluded from line traces. The property is
    // touched only when its state differs from the request.
    if (on && body->HasProperty(KIT_PROPERTY_NO_TRACE))
        body->RemoveProperty(KIT_PROPERTY_NO_TRACE);
    else if (!on && !body->HasProperty(KIT_PROPERTY_NO_TRACE))
        body->SetProperty(KIT_PROPERTY_NO_TRACE, 1);
}

bool PhysicsObject::CanLineTraceCollision() const
{
    return body && !body->HasProperty(KIT_PROPERTY_NO_TRACE);
}

void PhysicsObject::SetHardDeactivator()
{
    // The flag stops a body from being added twice. When there is no deactivator the flag stays
    // clear, so a later call can still add the body.
    if ((flags & FLAG_HARD_DEACTIVATOR) || !body || !havokWorld || !havokWorld->GetDeactivator())
        return;
    havokWorld->GetDeactivator()->AddBody(body);
    flags |= FLAG_HARD_DEACTIVATOR;
}

void PhysicsObject::SetGlass(Glass* glass)
{
    // The glass pointer lives as a body property, so it is lost when the body is replaced.
    if (body)
        body->SetProperty(KIT_PROPERTY_GLASS, reinterpret_cast<uintptr_t>(glass));
}

Glass* PhysicsObject::GetGlass() const
{
    return body ? body->GetPropertyPointer<Glass>(KIT_PROPERTY_GLASS) : nullptr;
}
