/*
 * Wraps a kit box phantom whose listener accepts only bodies that pass IsObstacle, so the box's
 * overlap set holds just the bodies that block a player. The constructor makes this object the
 * box's listener. AddToWorld and RemoveFromWorld move the box between worlds, and the destructor
 * takes it out. CastRay then tests a ray against that kept set alone and returns the nearest body
 * it hits.
 */
#include "physics/movement/ProbePhantom.h"

#include "physics/kit/KitBody.h"
#include "physics/kit/KitCast.h"
#include "physics/kit/KitWorld.h"

ProbePhantom::ProbePhantom(const Vector3& min, const Vector3& max, float minimumMass_)
    : minimumMass(minimumMass_), box(min, max)
{
    box.SetListener(this);
}

ProbePhantom::~ProbePhantom()
{
    RemoveFromWorld();
}

void ProbePhantom::AddToWorld(KitWorld& world)
{
    // Adding to the world it is already in does nothing; otherwise the box leaves its old world
    // first, so it is in at most one.
    if (box.GetWorld() == &world)
        return;
    RemoveFromWorld();
    world.AddPhantom(&box);
}

void ProbePhantom::RemoveFromWorld()
{
    // A kit world that ended first has already let the box go.
    if (KitWorld* world = box.GetWorld())
        world->RemovePhantom(&box);
}

bool ProbePhantom::IsObstacle(const KitBody& body, float minimumMass)
{
    if (body.IsPhantom())
        return false;
    const uint32_t info = body.GetFilterInfo();
    // Fixed bodies block whatever their mass, except those of info 27.
    if (body.IsFixed())
        return info != 27;
    // Loose bodies block only in the listed groups, and only when keyframed or heavier than
    // minimumMass. For example, with minimumMass 10, a loose body of info 3 and mass 5 is skipped,
    // while a keyframed body of the same info blocks.
    const bool blockingGroup = info == 1 || info == 3 || (info >= 10 && info <= 21);
    return blockingGroup && (body.IsKeyframed() || body.GetMass() > minimumMass);
}

bool ProbePhantom::OverlapStarted(KitBoxPhantom&, KitBody* body)
{
    return body && IsObstacle(*body, minimumMass);
}

void ProbePhantom::OverlapStopped(KitBoxPhantom&, KitBody*)
{
    // The box keeps the set; nothing of ours hangs on a body.
}

KitBody* ProbePhantom::CastRay(const Vector3& from, const Vector3& to, const KitBody* skip, KitRayHit& hit) const
{
    KitBody* found = nullptr;
    for (KitBody* body : box.GetOverlaps()) {
        // The skipped body and bodies without a shape are never cast against.
        if (body == skip || !body->GetShape())
            continue;
        KitRayHit candidate;
        if (!KitCastRay(from, to, *body, candidate))
            continue;
        // The first hit is taken whatever `hit` held on entry; later ones replace it only with a
        // strictly smaller fraction, so ties keep the earlier body in overlap order.
        if (!found || candidate.fraction < hit.fraction) {
            found = body;
            hit = candidate;
        }
    }
    return found;
}
