// The look-ahead of the single-player step (what stands in front of the
// player) and the floor snapping that undoes sinking into geometry.
#include "physics/objects/PhysicsObject.h"
#include "physics/objects/PhysicsObjectSinglePlayer.h"

#include "physics/kit/KitBody.h"
#include "physics/kit/KitWorld.h"
#include "physics/movement/ProbePhantom.h"

namespace {

// One horizontal probe ray: its height above the body position and its
// length (in r), and the class a hit gives. A scaled ray is `length` x
// scale long; a ray with a `shortLength` is that x scale long while this
// stays below 3.8, else 3.8.
struct ProbeRay {
    double height;
    double length;
    bool scaled;
    double shortLength;
    int result;
};

constexpr double kReach = 3.8;

const ProbeRay kProbeRays[] = {
    {static_cast<double>(-2.3f), kReach, false, 0.0, 4},
    {-1.2, kReach, false, 0.0, 4},
    {0.0, kReach, true, 0.0, 4},
    {1.2, kReach, false, 0.0, 4},
    {2.4, kReach, false, 0.0, 4},
    {3.6, kReach, false, 0.0, 4},
    {4.8, kReach, false, 0.0, 4},
    {-3.4, kReach, false, 3.23, 3},
    {-4.8, kReach, false, 2.66, 2},
    {-5.48, kReach, false, 2.1, 1},
};

double RayLength(const ProbeRay& ray, float scale)
{
    if (ray.scaled)
        return ray.length * scale;
    if (ray.shortLength > 0.0 && kReach > ray.shortLength * scale)
        return ray.shortLength * scale;
    return ray.length;
}

} // namespace

int PhysicsObject::ProbeStep(const Vector3& direction, float scale)
{
    if (!body)
        return 0;
    const float r = size * 0.2f;
    const float e = 10.0f * r * scale;
    const Vector3 p = body->GetPosition();
    const Vector3 lo = p - Vector3(e, e, e);
    const Vector3 hi = p + Vector3(e, e, e);
    if (!probePhantom)
        probePhantom = new ProbePhantom(lo, hi, single_player::TuningOf(*this).playerMove.MaximalItemPushMass);
    else
        probePhantom->SetBox(lo, hi);
    // The box follows the body into its world (it left with it).
    if (body->GetWorld())
        probePhantom->AddToWorld(*body->GetWorld());

    Vector3 d(direction.x, 0.0f, direction.z);
    if (d.Length() == 0.0f)
        return 0;
    d.Normalize();
    // The player's own body never is in the box's set, whatever its group.
    for (const ProbeRay& ray : kProbeRays) {
        const Vector3 from = p + Vector3(0.0f, static_cast<float>(ray.height * r), 0.0f);
        const Vector3 to = from + d * static_cast<float>(RayLength(ray, scale) * r);
        KitRayHit hit;
        if (probePhantom->CastRay(from, to, body, hit))
            return ray.result;
    }
    return 0;
}

void PhysicsObject::StickToFloor()
{
    if (!playerState || !body)
        return;
    PlayerMoveState& state = *playerState;
    // A controller answers the floor test with its on-ground state and no
    // fraction: nothing to snap by.
    float f = 0.0f;
    if (controller || !FloorCheck(-5.4f, 5.4f, &f, true, true)) {
        state.lastPosition = GetPosition();
        return;
    }
    const uint8_t restored = state.restoreFlag;
    state.restoreFlag = 0;
    Vector3 p = body->GetPosition();
    const Vector3 v = body->GetLinearVelocity();
    const float r = size * 0.2f;
    // How far the surface hit lies above -5.4 r, and that less 11 r (a
    // ceiling sunk into is put at +5.6 r).
    const float up = (1.0f - f) * 10.8f;
    const float down = up - 11.0f;
    if (v.y < 3.0f && f > 0.4f && !FloorCheck(up - 5.3f, up + 5.4f, nullptr, true, true)) {
        p.y += up * r;
        body->SetPosition(p);
        state.lastPosition = GetPosition();
        return;
    }
    if (v.y > -3.0f && f < 0.6f && !FloorCheck(down - 5.4f, down + 5.3f, nullptr, true, true)) {
        p.y += down * r;
        body->SetPosition(p);
        state.lastPosition = GetPosition();
        return;
    }
    // Stuck and fast: back to where the last step started, but never twice
    // in a row.
    const float speed = single_player::TuningOf(*this).playerMove.PlayerSpeed;
    if (!restored && v.Length() > 1.5f * speed) {
        if (v.y < speed)
            body->SetLinearVelocity(Vector3(0.0f, 0.0f, 0.0f));
        SetPosition(state.lastPosition);
        state.restoreFlag = 1;
    }
    state.lastPosition = GetPosition();
}
