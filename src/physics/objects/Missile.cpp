/*
 * Flies a pinned physics body as a projectile with its own integrator. The velocity lives in
 * MissileFlight as 16-bit scaled words. Each physics step, Step pulls the position out of any
 * obstacle, advances the flight in pieces of at most 25 ms, and writes the result to the body.
 * SweepAndCollide does each piece: it stretches the MissilePhantom box over the piece's path,
 * box-casts against its pairs, then sticks or reflects the velocity and reports each hit to
 * scripts. Update runs the same advance on a copy between steps, so the body shows a predicted
 * position while the real flight stays unchanged.
 */
#include "physics/objects/Missile.h"

#include "core/LogFile.h"
#include "core/SystemInfo.h"
#include "engine/Engine.h"
#include "math/Matrix4.h"
#include "math/Quaternion.h"
#include "net/manager/NetManager.h"
#include "physics/world/HavokWorld.h"
#include "physics/kit/KitBody.h"
#include "physics/kit/KitCast.h"
#include "physics/kit/KitWorld.h"
#include "physics/objects/MissilePhantom.h"
#include "physics/objects/PhysicsObject.h"
#include "physics/objects/PhysicsObjectWatch.h"
#include "script/Script.h"
#include "world/Entity.h"
#include "world/World.h"
#include "world/WorldHost.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// Kind -> flags and elasticity.
struct MissileKind {
    uint8_t flags;
    float elasticity;
};
constexpr MissileKind kKinds[] = {
    {8, 1.0f},      // 0 sticks at the first hit
    {4 | 8, 1.0f},  // 1 faces its flight, falls after 200 ms, sticks
    {1, 1.0f},      // 2 falls and bounces
    {8 | 16, 1.0f}, // 3 sticks
    {1 | 32, 1.5f}, // 4 falls, bounces back faster
    {1 | 64, 0.0f}, // 5 falls and slides
    {0, 0.0f},      // 6 slides
};

// The frame number comes from the world that owns the level, else from the host world; it is 0
// when there is neither.
uint32_t FrameCounter(const HavokWorld* level)
{
    World* w = level && level->GetOwnerWorld() ? level->GetOwnerWorld() : GetHostWorld();
    return w ? w->frameCounter : 0;
}

// Scales a component to a velocity word, clamped to the int16 range and truncated toward zero,
// with NaN giving 0. For example, 1.0 gives 172.46, stored as 172; 200.0 gives about 34493,
// clamped to 32767.
int16_t ToWord(float component)
{
    const double s = static_cast<double>(component) * static_cast<double>(Missile::kVelocityScale);
    if (std::isnan(s))
        return 0;
    return static_cast<int16_t>(std::trunc(std::clamp(s, -32768.0, 32767.0)));
}

// The rotation whose third row is n (n as given; the first two rows are
// made from the axis along n's smallest component).
Quaternion RotationFromNormalZ(const Vector3& n)
{
    // x is perpendicular to n because it is a cross product with n. The three rows form an
    // orthonormal frame only when n is unit length, which FaceFlight ensures by normalising first.
    Vector3 x = Vector3::LeastAxis(n).Cross(n);
    x.Normalize();
    Vector3 y = n.Cross(x);
    y.Normalize();
    Matrix4 m = Matrix4::Identity();
    const Vector3* rows[3] = {&x, &y, &n};
    for (int r = 0; r < 3; ++r) {
        m(r, 0) = rows[r]->x;
        m(r, 1) = rows[r]->y;
        m(r, 2) = rows[r]->z;
    }
    return Quaternion(m);
}

} // namespace

Missile::Missile(HavokWorld& w, KitBody* b, float radius, int kind)
    : halfExtents(radius, radius, radius), world(&w), body(b)
{
    flight.position = body->GetPosition();
    flight.lastFreePosition = flight.position;
    StoreVelocity(flight, body->GetLinearVelocity());
    damping = body->GetLinearDamping();
    bounceFriction = 0.2f * body->GetFriction();

    uint32_t info = body->GetFilterInfo();
    // On a connected network client, a body of filter info 7 gives its phantom info 8 instead.
    if (info == 7 && gEngine && gEngine->netManager && gEngine->netManager->IsConnectedClient())
        info = 8;
    phantom = std::make_unique<MissilePhantom>(*world->GetKitWorld(), body, flight.position - halfExtents,
                                               flight.position + halfExtents, info);
    body->SetPinned(true);
    if (kind >= 0 && kind < static_cast<int>(std::size(kKinds))) {
        flight.flags = kKinds[kind].flags;
        elasticity = kKinds[kind].elasticity;
    }
    // Stamping the current frame makes Update do nothing until a later frame.
    StampStep();
}

// The phantom leaves the kit world with the missile.
Missile::~Missile() = default;

Vector3 Missile::ReadVelocity(const MissileFlight& state)
{
    // The inverse of StoreVelocity up to truncation: word 172 reads back as about 0.997 units per
    // second.
    return Vector3(state.velocity[0] / kVelocityScale, state.velocity[1] / kVelocityScale,
                   state.velocity[2] / kVelocityScale);
}

void Missile::StoreVelocity(MissileFlight& state, const Vector3& v)
{
    state.velocity[0] = ToWord(v.x);
    state.velocity[1] = ToWord(v.y);
    state.velocity[2] = ToWord(v.z);
}

Entity* Missile::GetEntity() const
{
    return body->GetPropertyPointer<Entity>(KIT_PROPERTY_OWNER);
}

Vector3 Missile::GetAngularVelocity() const
{
    return body ? body->GetAngularVelocity() : Vector3(0.0f, 0.0f, 0.0f);
}

void Missile::SetAngularVelocity(const Vector3& v)
{
    if (body)
        body->SetAngularVelocity(v);
}

void Missile::StampStep()
{
    lastStepTime = GetTime();
    lastStepFrame = FrameCounter(world);
}

bool Missile::Step(int ms)
{
    // A body out of the world is left alone, and true still means the missile exists.
    if (!body->IsInWorld())
        return true;
    // Fixing first means a flight left in an obstacle, for instance by SetPosition, restarts from
    // a free point.
    FixPosition(flight);
    // With realStep set, SweepAndCollide reports hits; Update clears it for prediction.
    realStep = 1;
    // On false the missile may already be deleted, so no member is touched after this.
    if (!Advance(flight, ms))
        return false;
    if (flight.flags & FLAG_STUCK)
        body->SetAngularVelocity(Vector3(0.0f, 0.0f, 0.0f));
    body->SetPosition(flight.position);
    if (flight.flags & FLAG_FACES_FLIGHT)
        FaceFlight(flight);
    body->SetPinned(true);
    StampStep();
    return true;
}

void Missile::Update()
{
    // Skips the frame in which Step already ran, since the body already stands at the stepped
    // position.
    if (!body->IsInWorld() || FrameCounter(world) == lastStepFrame)
        return;
    // The elapsed time is a signed 32-bit difference, so a wrapped timer still gives the right
    // gap. Negative values become 0, and gaps over 500 ms are treated as 1 ms.
    const int32_t since = static_cast<int32_t>(GetTime() - lastStepTime);
    int elapsed = since > 0 ? since : 0;
    if (elapsed > 500)
        elapsed = 1;
    if (elapsed == 0)
        return;
    FixPosition(flight);
    // The advance runs on a copy so prediction never changes the real flight; only the body is
    // moved.
    MissileFlight copy = flight;
    // realStep 0 keeps predicted hits away from scripts, so Advance cannot report a deletion here
    // and its result can be ignored.
    realStep = 0;
    Advance(copy, elapsed);
    body->SetPosition(copy.position);
    if (copy.flags & FLAG_FACES_FLIGHT)
        FaceFlight(copy);
}

void Missile::FaceFlight(const MissileFlight& state)
{
    body->SetAngularVelocity(Vector3(0.0f, 0.0f, 0.0f));
    Vector3 v = ReadVelocity(state);
    // A zero velocity gives no direction, so the current rotation stays.
    if (v.LengthSquared() == 0.0f)
        return;
    v.Normalize();
    body->SetRotation(RotationFromNormalZ(v));
}

bool Missile::Advance(MissileFlight& state, int ms)
{
    // Long spans are halved until every piece is at most 25 ms. For example, 60 ms becomes 30 +
    // 30, and each 30 becomes 15 + 15, giving four 15 ms pieces. This also keeps the piece within
    // its uint8_t field.
    if (ms > 25) {
        const int half = ms / 2;
        return Advance(state, half) && Advance(state, ms - half);
    }
    // Kinds that face their flight begin to fall once they have flown over 200 ms; the flag then
    // stays set in this state.
    if ((state.flags & FLAG_FACES_FLIGHT) && state.flightTime > 200)
        state.flags |= FLAG_FALLS;
    state.piece = static_cast<uint8_t>(ms);
    if (!SweepAndCollide(state))
        return false;
    state.flightTime = static_cast<uint16_t>(state.flightTime + ms);
    return true;
}

bool Missile::SweepAndCollide(MissileFlight& state)
{
    const uint8_t stuck = FLAG_STICKS | FLAG_STUCK;
    // A zero piece has nothing to sweep, and a sticking missile that is already stuck no longer
    // moves.
    if (state.piece == 0 || (state.flags & stuck) == stuck)
        return true;
    Vector3 v = ReadVelocity(state);
    phantom->SetIncludeAll(state.flightTime > 50);
    // Damping scales the velocity once per piece by 1 - piece × damping / 1000. For example,
    // damping 2 over a 20 ms piece keeps 96%.
    if (damping > 0.0f)
        v *= 1.0f - state.piece * damping / 1000.0f;

    // The box the whole piece may sweep, 0.1 wider on the leading side.
    const Vector3 d = v * (state.piece / 1000.0f);
    Vector3 lo = state.position, hi = state.position;
    // Each axis widens only toward the motion. With d.x = -0.5, lo.x moves by -0.6 and hi.x stays;
    // with d.x = 0, hi.x gains 0.1.
    for (int axis = 0; axis < 3; ++axis) {
        if (d[axis] < 0.0f)
            lo[axis] += d[axis] - 0.1f;
        else
            hi[axis] += d[axis] + 0.1f;
    }
    // Growing the box by the half extents brings in every body the swept box could touch, so they
    // are paired before the casts.
    phantom->SetBox(lo - halfExtents, hi + halfExtents);

    // At most five hits are handled within one piece.
    for (int pass = 0; pass < 5; ++pass) {
        if ((state.flags & stuck) == stuck)
            return true;
        const Vector3 end = state.position + v * (state.piece / 1000.0f);
        KitCastHit hit;
        KitBody* hitBody = phantom->BestHit(halfExtents, state.position, end, hit);
        // With no hit, the missile covers the rest of the piece, gravity acts over that whole
        // remainder, and the velocity is stored back.
        if (!hitBody) {
            state.position = end;
            if (state.flags & FLAG_FALLS)
                v.y -= kGravity * state.piece / 1000.0f;
            StoreVelocity(state, v);
            return true;
        }
        const float f = std::max(hit.fraction, 0.0f);
        Vector3 n = hit.normal;
        n.Normalize();
        const float pieceBefore = state.piece;
        // The time used up to the hit is taken off the piece, rounded down. For example, piece 20
        // with f 0.37 gives floor(7.4) = 7, leaving 13 ms for the next pass.
        state.piece = static_cast<uint8_t>(state.piece - static_cast<int>(std::floor(state.piece * f)));
        state.position += (end - state.position) * f;
        if (state.flags & FLAG_STICKS) {
            // A sticking kind stops at the hit point; the next pass returns at the stuck test.
            state.flags |= FLAG_STUCK;
        } else {
            if (state.flags & FLAG_FALLS)
                v.y -= kGravity * (pieceBefore * f) / 1000.0f;
            // The normal component is reflected with factor elasticity + 1.01. Elasticity 1 sends
            // it back at 1.01 times its speed along n, while 0 almost removes it and leaves a
            // slide. Bounce friction then cuts the whole velocity.
            v -= n * (v.Dot(n) * (elasticity + 1.01f));
            v *= 1.0f - bounceFriction;
        }
        // Only real steps report hits; a handler that deleted the missile ends the sweep at once.
        if (realStep && !ReportHit(state.position, n, hitBody))
            return false;
    }
    return true;
}

bool Missile::ReportHit(const Vector3& at, const Vector3& n, KitBody* hitBody)
{
    Entity* entity = GetEntity();
    PhysicsObject* object = entity ? entity->physicsObject : nullptr;
    // No message is sent unless the body's entity has a physics object with a collision listener.
    if (!object || !object->HasCollisionListener())
        return true;
    Entity* other = hitBody->GetPropertyPointer<Entity>(KIT_PROPERTY_OWNER);
    // The watch is taken before the message so the code can tell afterwards whether the object
    // survived.
    PhysicsObjectWatch watch(entity, object);
    gScript.SendGameMessage("COLLISION_WITH_OTHER_ENTITY", "%e,%f,%f,%f,%f,%f,%f,%e,%p,%p", entity,
                            static_cast<double>(at.x), static_cast<double>(at.y), static_cast<double>(at.z),
                            static_cast<double>(n.x), static_cast<double>(n.y), static_cast<double>(n.z), other,
                            static_cast<void*>(body), static_cast<void*>(hitBody));
    // The handler may have deleted the entity, its object or this missile.
    return watch.ObjectAlive() && object->missile == this;
}

bool Missile::IsFree(const Vector3& p)
{
    // The box is first shrunk to the missile's own size at p, so only bodies overlapping that
    // point are paired before the zero-length cast.
    phantom->SetBox(p - halfExtents, p + halfExtents);
    KitCastHit hit;
    return phantom->BestHit(halfExtents, p, p, hit) == nullptr;
}

void Missile::FixPosition(MissileFlight& state)
{
    // A free position becomes the new fallback.
    if (IsFree(state.position)) {
        state.lastFreePosition = state.position;
        return;
    }
    const Vector3 diff = state.position - state.lastFreePosition;
    // The fallback is tried only when it differs from the tested point by more than 0.001 on some
    // axis; otherwise it is the same point just found blocked.
    if (std::fabs(diff.x) > 0.001f || std::fabs(diff.y) > 0.001f || std::fabs(diff.z) > 0.001f) {
        state.position = state.lastFreePosition;
        if (IsFree(state.position))
            return;
    }
    // Next come up to three small random offsets around the fallback. If all are blocked, the
    // fallback is used anyway.
    for (int i = 0; i < 3; ++i) {
        Vector3 offset;
        for (int axis = 0; axis < 3; ++axis)
            offset[axis] = static_cast<float>(std::rand()) / 2147483648.0f * 0.2f - 0.1f;
        state.position = state.lastFreePosition + offset;
        if (IsFree(state.position))
            return;
    }
    state.position = state.lastFreePosition;
}

bool Missile::SetPosition(const Vector3& p)
{
    const Vector3 diff = p - flight.position;
    // A change of at most 0.001 on every axis counts as no move and succeeds without a test.
    if (std::fabs(diff.x) <= 0.001f && std::fabs(diff.y) <= 0.001f && std::fabs(diff.z) <= 0.001f)
        return true;
    // The new position is kept even when blocked; the next Step's FixPosition then moves it to a
    // free point.
    flight.position = p;
    const bool free = IsFree(p);
    if (!free)
        gLog.Printf("Missile SetPosition to invalid position!\n");
    return free;
}
