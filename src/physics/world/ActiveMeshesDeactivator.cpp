/*
 * Tracks registered kit bodies in three arrays kept in step (bodies, slow counts, last positions)
 * and deactivates whole islands once they have stopped. Update advances two timers. The position
 * pass compares each active body's center of mass with the one stored at the previous pass. The
 * velocity pass counts consecutive slow checks per body. Each pass gathers one body per island and
 * deactivates all its non-fixed members only if the whole island qualifies. RemoveBody swaps the
 * last entry into the gap, so registration order is not kept.
 */
#include "physics/world/ActiveMeshesDeactivator.h"

#include "physics/kit/KitBody.h"
#include "physics/kit/KitWorld.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Bodies of one world that share an island tag with one of the given bodies.
std::vector<KitBody*> IslandMembers(KitBody* member)
{
    std::vector<KitBody*> out;
    KitWorld* w = member->GetWorld();
    if (!w)
        return out;
    int tag = member->GetIslandTag();
    // A negative tag matches only the body itself. Fixed bodies are never included, so a fixed
    // member gives an empty list, and an empty list is never deactivated.
    for (KitBody* b : w->GetBodies())
        if (!b->IsFixed() && (b == member || (tag >= 0 && b->GetIslandTag() == tag)))
            out.push_back(b);
    return out;
}

void Wrap(float& timer, float period)
{
    // Leftover time carries over. For example, a timer of 0.7 with a period of 0.3 becomes 0.7 -
    // 2*0.3 = 0.1.
    timer = timer - std::floor(timer / period) * period;
}

} // namespace

ActiveMeshesDeactivator::ActiveMeshesDeactivator(float positionPeriod_, float minMoveSq_)
    : positionPeriod(positionPeriod_), minMoveSq(minMoveSq_)
{
}

void ActiveMeshesDeactivator::AddBody(KitBody* body)
{
    bodies.Push(body);
    slowCounts.Push(0);
    lastPositions.Push(body->GetCenterOfMass());
}

void ActiveMeshesDeactivator::RemoveBody(KitBody* body)
{
    int i = bodies.Find(body);
    if (i < 0)
        return;
    bodies.RemoveAtSwap(i);
    slowCounts.RemoveAtSwap(i);
    lastPositions.RemoveAtSwap(i);
}

void ActiveMeshesDeactivator::Update(float dt)
{
    positionTimer += dt;
    // A period of zero or less turns the position pass off, and this check also keeps Wrap from
    // dividing by zero.
    if (positionTimer >= positionPeriod && positionPeriod > 0.0f) {
        Wrap(positionTimer, positionPeriod);
        PositionPass();
    }
    velocityTimer += dt;
    if (velocityTimer >= velocityPeriod) {
        Wrap(velocityTimer, velocityPeriod);
        VelocityPass();
    }
}

void ActiveMeshesDeactivator::PositionPass()
{
    std::vector<KitBody*> slow;
    std::vector<KitBody*> islands; // one member per island
    for (int i = 0; i < bodies.Count(); ++i) {
        KitBody* b = bodies[i];
        if (!b->IsInWorld())
            continue;
        Vector3 c = b->GetCenterOfMass();
        // A body is slow when it is active and its center of mass moved less than sqrt(minMoveSq)
        // since the last pass. Every body in the world gets its stored position refreshed below,
        // slow or not.
        if (b->IsActive() && (c - lastPositions[i]).LengthSquared() < minMoveSq) {
            slow.push_back(b);
            bool known = false;
            // Bodies with a negative tag never match an earlier entry, so each one is checked on
            // its own.
            for (KitBody* m : islands)
                known = known || (m->GetWorld() == b->GetWorld() && m->GetIslandTag() == b->GetIslandTag() &&
                                  b->GetIslandTag() >= 0);
            if (!known)
                islands.push_back(b);
        }
        lastPositions[i] = c;
    }
    for (KitBody* m : islands) {
        std::vector<KitBody*> members = IslandMembers(m);
        bool asleep = !members.empty();
        for (KitBody* e : members)
            if (!e->IsKeyframed() && std::find(slow.begin(), slow.end(), e) == slow.end())
                asleep = false;
        if (asleep)
            for (KitBody* e : members)
                e->Deactivate();
    }
}

void ActiveMeshesDeactivator::VelocityPass()
{
    std::vector<KitBody*> islands;
    for (int i = 0; i < bodies.Count(); ++i) {
        KitBody* b = bodies[i];
        if (!b->IsInWorld())
            continue;
        if (!b->IsActive()) {
            slowCounts[i] = 0;
            continue;
        }
        if (b->GetAngularVelocity().LengthSquared() < maxAngularSpeedSq &&
            b->GetLinearVelocity().LengthSquared() < maxLinearSpeedSq) {
            // The count runs 1, 2, 3 over the first three slow checks. On the fourth it is 3, so
            // the body is queued and the count is set to 2 and then bumped back to 3. From then
            // on, each further slow check queues it again.
            if (slowCounts[i] == 3) {
                islands.push_back(b);
                slowCounts[i] = 2;
            }
            slowCounts[i] = static_cast<uint8_t>(slowCounts[i] + 1);
        } else {
            slowCounts[i] = 0;
        }
    }
    for (KitBody* m : islands) {
        std::vector<KitBody*> members = IslandMembers(m);
        bool asleep = !members.empty();
        for (KitBody* e : members) {
            float mass = e->GetMass();
            // A member keeps its island awake when its squared speed times 30/mass exceeds
            // 10*maxLinearSpeedSq. For mass 30 and the default limit, that means a squared speed
            // above 0.025. A member with mass of zero or less never blocks.
            if (mass > 0.0f && e->GetLinearVelocity().LengthSquared() * 30.0f / mass > 10.0f * maxLinearSpeedSq)
                asleep = false;
        }
        if (asleep)
            for (KitBody* e : members)
                e->Deactivate();
    }
}
