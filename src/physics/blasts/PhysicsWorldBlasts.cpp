// Single-body strikes and the simple blasts of the scripts. The blasts set
// velocities directly; their random draws come from the C library's rand, in
// a fixed order, so that a seeded run repeats.
#include "physics/world/HavokWorld.h"
#include "physics/kit/KitBody.h"
#include "physics/kit/KitHull.h"
#include "physics/kit/KitWorld.h"
#include "physics/objects/PhysicsObject.h"
#include "physics/world/PhysicsWorld.h"

#include <cstdlib>

namespace {

// A draw of rand as a fraction in [0, 1).
float DrawFraction()
{
    return static_cast<float>(static_cast<double>(rand()) / 2147483648.0);
}

// A draw in [-1, 1).
float DrawSigned()
{
    return 2.0f * DrawFraction() - 1.0f;
}

// The spin every thrown object gets: three draws, z first, then y, then x.
Vector3 DrawSpin()
{
    float z = DrawSigned();
    float y = DrawSigned();
    float x = DrawSigned();
    return Vector3(x, y, z);
}

// A blast's reach over the active objects: the bodies in the kit world that
// explosions may move, within the radius, resting vertically, not players.
// The callback gets the object's body and its centre of mass.
template <class Call>
void ForEachRestingObject(HavokWorld& level, const Vector3& centre, float radius, Call call)
{
    for (int i = 0; i < level.activeObjects.Count(); ++i) {
        PhysicsObject* object = level.activeObjects[i];
        KitBody* body = object ? object->GetPhysicsBody() : nullptr;
        if (!body || !body->IsInWorld() || (object->flags & PhysicsObject::FLAG_NOT_MOVED_BY_EXPLOSIONS))
            continue;
        Vector3 c = body->GetCenterOfMass();
        if (!((c - centre).Length() < radius))
            continue;
        float vy = body->GetLinearVelocity().y;
        if (!(-0.5f < vy && vy < 0.5f) || object->IsPlayer())
            continue;
        call(body, c);
    }
}

void Throw(KitBody* body, const Vector3& velocity, const Vector3& spin)
{
    // Extreme arguments can overflow; the body is then left alone.
    if (!KitHull::IsFinite(velocity))
        return;
    body->SetLinearVelocity(velocity);
    body->SetAngularVelocity(spin);
}

} // namespace

void PhysicsWorld::HitPhysicObject(KitBody* body, const Vector3& point, const Vector3& impulse)
{
    if (!body || body->GetWorld() != Level->GetKitWorld() || body->IsFixed() || body->IsPinned())
        return;
    if (!KitHull::IsFinite(point) || !KitHull::IsFinite(impulse))
        return;
    body->ApplyImpulseAt(impulse, point);
    if (!body->IsActive() && body->IsInWorld())
        body->Activate();
}

void PhysicsWorld::ApplyRadialImpulse(const Vector3& centre, float strength, float radius,
                                      const Array<PhysicsObject*>& objects)
{
    for (int i = 0; i < objects.Count(); ++i) {
        PhysicsObject* object = objects[i];
        KitBody* body = object ? object->GetPhysicsBody() : nullptr;
        if (!body)
            continue;
        Vector3 c = body->GetCenterOfMass();
        Vector3 d = c - centre;
        float dist = d.Length();
        if (!(dist < radius) || !(dist > 0.001f))
            continue;
        Vector3 impulse = d * ((1.0f - dist / radius) * strength / dist);
        if (KitHull::IsFinite(impulse))
            object->ApplyImpulse(impulse, &c);
    }
}

void PhysicsWorld::ExplosionUp(const Vector3& centre, float strength, float radius, float maxSpeed,
                               float randomness)
{
    ForEachRestingObject(*Level, centre, radius, [&](KitBody* body, const Vector3& c) {
        float speed = (1.0f - (c - centre).Length() / radius) * strength;
        if (speed > maxSpeed)
            speed = maxSpeed;
        speed *= 1.0f + DrawSigned() * randomness;
        float jz = DrawSigned() * 0.05f;
        float jx = DrawSigned() * 0.05f;
        if (!body->IsActive())
            body->Activate();
        Vector3 velocity = Vector3(jx, 1.0f, jz) * speed;
        Throw(body, velocity, DrawSpin());
    });
}

void PhysicsWorld::ExplosionParabolic(const Vector3& centre, float flightTime, float radius, const Vector3& target)
{
    // No flight time (the scripts' default is 0) gives no throw at all.
    if (!(flightTime > 0.0f))
        return;
    const float t = flightTime;
    const Vector3 g = Level->GetKitWorld()->GetGravity();
    ForEachRestingObject(*Level, centre, radius, [&](KitBody* body, const Vector3& c) {
        Vector3 v((target.x - c.x) * 1.25f / t, (target.y - c.y) / t - (g.y / 2.0f) * t,
                  (target.z - c.z) * 1.25f / t);
        if (!body->IsActive())
            body->Activate();
        v.y *= 1.0f + DrawFraction() * 0.15f;
        Throw(body, v, DrawSpin());
    });
}
