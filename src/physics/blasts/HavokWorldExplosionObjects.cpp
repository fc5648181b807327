// A blast's pass over the level's physics objects: reach, falloff, the
// multiplayer sight test, players' shock, pushes and the hit list.
#include "physics/blasts/HavokWorldExplosion.h"

#include "engine/Engine.h"
#include "models/Model.h"
#include "net/manager/NetManager.h"
#include "physics/ragdolls/HavokRagdoll.h"
#include "physics/world/HavokWorld.h"
#include "physics/kit/KitBody.h"
#include "physics/kit/KitWorld.h"
#include "physics/world/LineTraceCollector.h"
#include "physics/objects/Missile.h"
#include "physics/world/PhysicsEngine.h"
#include "physics/objects/PhysicsObject.h"
#include "physics/movement/PlayerController.h"
#include "world/Entity.h"
#include "world/WorldMesh.h"

#include <cmath>

namespace {

constexpr int kPlayerType = 100;
constexpr float kPi = 3.14159265f;
// Impulse to controller velocity.
constexpr float kControllerDivisor = 160.0f;
// Joints a multiplayer blast must see one of, in test order.
const char* const kSightJoints[] = {"k_head", "r_l_lok", "r_p_lok", "K_ogo", "n_p_kol", "n_l_kol"};

bool SamePoint(const Vector3& a, const Vector3& b)
{
    return std::fabs(a.x - b.x) <= 0.001f && std::fabs(a.y - b.y) <= 0.001f && std::fabs(a.z - b.z) <= 0.001f;
}

// Whether a ray from the blast reaches one of the model's named joints. The
// object's body and its ragdoll's bodies stay out of the rays, and are put
// back into line traces afterwards only if they were in before.
bool SeenFromBlast(HavokWorld& level, PhysicsObject& object, Model& model, const Vector3& p)
{
    RagdollHolder* ragdoll = model.ragdollHolder;
    const bool objectTraced = object.CanLineTraceCollision();
    const bool ragdollTraced = ragdoll && ragdoll->CanLineTraceCollision();
    object.EnableLineTraceCollisions(false);
    if (ragdoll)
        ragdoll->EnableLineTraceCollisions(false);
    bool seen = false;
    for (const char* name : kSightJoints) {
        // The root (0) stands for no joint; so does a joint the model lacks.
        const int joint = model.GetJointIndex(name);
        if (joint == 0 || joint == -1)
            continue;
        const Vector3 target = model.GetJointMatrix(joint).GetTranslation();
        const Vector3 toJoint = target - p;
        const float length = toJoint.Length();
        if (length < 0.001f) {
            seen = true;
            break;
        }
        const Vector3 from = p + toJoint * (0.1f / length);
        KitRayHit hit;
        LineTraceCollector collector(from, target, hit);
        level.GetKitWorld()->CastRay(from, target, collector);
        if (!collector.GetHitBody()) {
            seen = true;
            break;
        }
    }
    if (objectTraced)
        object.EnableLineTraceCollisions(true);
    if (ragdollTraced)
        ragdoll->EnableLineTraceCollisions(true);
    return seen;
}

const PhysicsTuning& TuningOf(HavokWorld& level)
{
    static const PhysicsTuning defaults;
    return level.GetEngine() ? level.GetEngine()->tuning : defaults;
}

// What one call reads of the tuning, and the owner's player entity, asked of
// the scripts before the pass.
class ObjectPass {
public:
    ObjectPass(HavokWorld& level, const ExplosionBlast& blast, Entity* ownerPlayer, std::vector<ExplosionHit>& hits)
        : level(level), blast(blast), hits(hits), tuning(TuningOf(level)), ownerPlayer(ownerPlayer)
    {
    }

    void Run()
    {
        hits.clear();
        // Objects only move here: no script runs in this loop (the owner was
        // asked before it), handlers run in the message step.
        for (int i = 0; i < level.activeObjects.Count(); ++i)
            if (PhysicsObject* o = level.activeObjects[i])
                Reach(*o);
    }

private:
    void Reach(PhysicsObject& o)
    {
        KitBody* body = o.GetPhysicsBody();
        if (!body || (!blast.multiplayer && !body->IsInWorld()))
            return;
        const Vector3& p = blast.position;
        const float r = blast.radius;
        Entity* entity = o.GetEntity();
        const int type = o.GetType();
        Vector3 reference;
        if (type == 7 || type == 12) {
            if (!entity)
                return;
            reference = entity->worldBox.GetCenter();
        } else {
            reference = body->GetCenterOfMass();
        }
        Vector3 pushPoint = reference;
        Vector3 d = reference - p;
        float dist = d.Length();
        if (dist < 3.0f * r && entity)
            if (WorldMesh* mesh = entity->AsWorldMesh())
                NearestVertexPush(mesh, p, dist, pushPoint, d);
        if (!(dist < r))
            return;

        float f = 0.0f;
        float damage = 0.0f;
        if (blast.multiplayer) {
            f = 1.0f - (dist / r) * (1.0f - tuning.multiPlayerMove.MinimalExplosionImpulse);
            damage = blast.damage * f;
        } else {
            f = 1.0f - dist / r;
            damage = blast.damage * std::sin(f * kPi / 2.0f);
        }
        const float m = blast.strength * f;

        const bool player = type == kPlayerType;
        if (blast.multiplayer && player && entity)
            if (Model* model = entity->AsModel())
                if (!SeenFromBlast(level, o, *model, p))
                    return;
        if (blast.multiplayer ? player : o.playerState != nullptr)
            Shock(o);

        // A missile's body is pinned while its flight moves it: a multiplayer
        // blast adds to the flight instead.
        const bool free = !body->IsPinned() || (blast.multiplayer && o.missile);
        if (free && static_cast<double>(dist) > 0.0001)
            Push(o, *body, d, m, reference, pushPoint);
        else if (o.playerState && o.controller)
            o.AddVelocity(ControllerPush(o, d, m, entity));

        if (entity)
            hits.push_back(ExplosionHit{entity->index, damage});
    }

    void Shock(PhysicsObject& o)
    {
        const float t = blast.multiplayer
                            ? tuning.multiPlayerMove.ShockedTime - tuning.multiPlayerMove.ExplosionShockedTime
                            : tuning.playerMove.ShockedTime - tuning.playerMove.ExplosionShockedTime;
        if (o.controller)
            o.SetShockedTimer(static_cast<uint16_t>(SaturateToInt32(t * 1000.0f)));
        else if (o.playerState)
            o.playerState->shockedTimer = t;
    }

    void Push(PhysicsObject& o, KitBody& body, const Vector3& d, float m, const Vector3& reference,
              const Vector3& pushPoint)
    {
        Vector3 impulse = UnitOrZero(d) * m;
        if (!blast.multiplayer && o.playerState) {
            const bool airborne = o.IsAirborne() || (o.playerState->flags & 0x2);
            const float vy = o.GetVelocity().y;
            if (airborne && vy > 1.0f)
                impulse *= vy * 0.28f;
        }
        if (o.flags & PhysicsObject::FLAG_NOT_MOVED_BY_EXPLOSIONS)
            return;
        if (blast.multiplayer) {
            if (impulse.y > 0.0f)
                impulse.y *= blast.upFactor;
            if (o.missile) {
                o.missile->AddVelocity(impulse);
                return;
            }
        }
        if (body.IsInWorld())
            body.Activate();
        if (SamePoint(pushPoint, reference))
            o.ApplyImpulse(impulse, nullptr);
        else
            o.ApplyImpulse(impulse, &pushPoint);
    }

    Vector3 ControllerPush(PhysicsObject& o, const Vector3& d, float m, Entity* entity)
    {
        Vector3 v = UnitOrZero(d) * (m / kControllerDivisor);
        const Vector3 current = o.controller->GetVelocity();
        if (!blast.multiplayer) {
            if (o.IsAirborne() && current.y > 1.0f)
                v *= current.y * 0.28f;
            return v;
        }
        if (v.y > 0.0f)
            v.y *= blast.upFactor;
        const PhysicsTuning::MultiPlayerMove& mp = tuning.multiPlayerMove;
        if (!mp.AlternateRocketJump)
            return v;
        if (mp.AlternateRocketJumpOnlyMyRockets && ownerPlayer != entity)
            return v;
        if (!(m / kControllerDivisor > mp.AlternateRocketJumpWorkAboveThisStrength))
            return v;
        // Pushed against the run: the run's speed along the push is added.
        const Vector3 h(current.x, 0.0f, current.z);
        const Vector3 k(v.x, 0.0f, v.z);
        const float hl = h.Length();
        const float kl = k.Length();
        if (hl > 0.001f && kl > 0.001f) {
            const float c = h.Dot(k) / hl / kl;
            if (c < 0.0f)
                v -= h * c;
        }
        return v;
    }

    HavokWorld& level;
    const ExplosionBlast& blast;
    std::vector<ExplosionHit>& hits;
    const PhysicsTuning& tuning;
    Entity* const ownerPlayer;
};

} // namespace

Entity* ExplosionOwnerPlayer(HavokWorld& level, const ExplosionBlast& blast)
{
    const PhysicsTuning::MultiPlayerMove& mp = TuningOf(level).multiPlayerMove;
    if (!blast.multiplayer || !mp.AlternateRocketJump || !mp.AlternateRocketJumpOnlyMyRockets)
        return nullptr;
    // The network asks the scripts, which may change the level.
    return gEngine && gEngine->netManager ? gEngine->netManager->GetPlayerEntityByClient(blast.ownerClient)
                                          : nullptr;
}

void ExplosionObjectPass(HavokWorld& level, const ExplosionBlast& blast, Entity* ownerPlayer,
                         std::vector<ExplosionHit>& hits)
{
    ObjectPass(level, blast, ownerPlayer, hits).Run();
}
