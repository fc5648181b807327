// A blast's passes after the objects: its messages, the glass panes, the
// destructible mesh groups with their chain, and the ragdolls.
#include "physics/blasts/HavokWorldExplosion.h"

#include "physics/world/ActiveMeshGroup.h"
#include "physics/ragdolls/HavokRagdoll.h"
#include "physics/world/HavokWorld.h"
#include "physics/kit/KitBody.h"
#include "physics/kit/KitGroupFilter.h"
#include "physics/kit/KitShape.h"
#include "physics/kit/KitWorld.h"
#include "physics/world/PhysicsGlassHooks.h"
#include "physics/world/PhysicsWorld.h"
#include "script/Script.h"
#include "world/World.h"
#include "world/WorldMesh.h"

#include <memory>

namespace {

// Box touch tolerance of the activation chain.
constexpr float kChainTolerance = 0.005f;
// Glass push scale.
constexpr float kGlassPush = 50.0f;

// Hit lists that no running call holds, kept with their storage.
std::vector<std::unique_ptr<std::vector<ExplosionHit>>>& SpareHitLists()
{
    static std::vector<std::unique_ptr<std::vector<ExplosionHit>>> spare;
    return spare;
}

} // namespace

ExplosionHitLease::ExplosionHitLease()
{
    auto& spare = SpareHitLists();
    if (spare.empty()) {
        hits = new std::vector<ExplosionHit>();
    } else {
        hits = spare.back().release();
        spare.pop_back();
    }
    hits->clear();
}

ExplosionHitLease::~ExplosionHitLease()
{
    SpareHitLists().emplace_back(hits);
}

ExplosionLevelWatch::ExplosionLevelWatch(HavokWorld& level)
    : world(level.GetOwnerWorld()), level(&level),
      linked(world && world->physicsWorld && world->physicsWorld->GetLevel() == &level)
{
}

bool ExplosionLevelWatch::LevelAlive() const
{
    return !linked || (world->physicsWorld && world->physicsWorld->GetLevel() == level);
}

bool ExplosionMessageStep(HavokWorld& level, const ExplosionBlast& blast, const std::vector<ExplosionHit>& hits,
                          const ExplosionLevelWatch& watch)
{
    World* world = level.GetOwnerWorld();
    const Vector3& p = blast.position;
    for (const ExplosionHit& hit : hits) {
        // An earlier handler may have destroyed the entity.
        Entity* entity = world ? world->GetEntityByIndex(hit.entityIndex) : nullptr;
        if (!entity)
            continue;
        gScript.SendGameMessage("EXPLOSION", "%e,%f,%f,%f,%d,%d,%d,%f", entity, static_cast<double>(p.x),
                                static_cast<double>(p.y), static_cast<double>(p.z), blast.serial, blast.ownerClient,
                                blast.userValue, static_cast<double>(hit.damage));
        if (!watch.LevelAlive())
            return false;
    }
    return true;
}

bool ExplosionGlassPass(HavokWorld& level, const ExplosionBlast& blast, const ExplosionLevelWatch& watch)
{
    World* world = level.GetOwnerWorld();
    if (!world)
        return true;
    PhysicsGlassHooks* panes = PhysicsGlassHooks::GetInstance();
    const Vector3& p = blast.position;
    const float r = blast.radius;
    const float reach = r * panes->GetExplosionRangeModifier();
    for (int i = 0; i < world->glasses.Count(); ++i) {
        Glass* glass = world->glasses[i];
        WorldMesh* mesh = glass ? panes->GetMesh(glass) : nullptr;
        if (!mesh)
            continue;
        const Vector3 centre = mesh->GetCenter();
        float dist = (centre - p).Length();
        // Panes far off are never searched vertex by vertex.
        if (!(dist < 3.0f * reach))
            continue;
        float nearest = 0.0f;
        Vector3 point(0.0f, 0.0f, 0.0f);
        mesh->FindNearestVertex(p, nearest, point);
        if (nearest < dist)
            dist = nearest;
        else
            point = centre;
        if (!(dist < reach))
            continue;
        const Vector3 push = UnitOrZero(point - p) * (kGlassPush * ((r - dist) / r));
        panes->Break(glass, p, reach, push);
        if (!watch.LevelAlive())
            return false;
    }
    return true;
}

namespace {

// Activates the blast's groups and then the chain of groups whose boxes touch
// an activated one. Activating group i moves the last group into its place,
// so index i is examined again.
class MeshGroupPass {
public:
    MeshGroupPass(HavokWorld& level, const ExplosionBlast& blast, const ExplosionLevelWatch& watch)
        : level(level), blast(blast), watch(watch)
    {
    }

    bool Run()
    {
        Array<ActiveMeshGroup*>& groups = level.meshGroups;
        for (int i = 0; i < groups.Count();) {
            const ActiveMeshGroup* g = groups[i];
            if (!(g->Flags & MESH_GROUP_DISABLED) && (g->Center - blast.position).Length() < blast.radius + g->Radius) {
                if (!Activate(i))
                    return false;
                continue;
            }
            ++i;
        }
        size_t processed = 0;
        while (boxes.size() > processed) {
            processed = boxes.size();
            for (int i = 0; i < groups.Count();) {
                if (!InChainReach(*groups[i]) || !TouchesChain(*groups[i])) {
                    ++i;
                    continue;
                }
                if (!Activate(i))
                    return false;
            }
        }
        return true;
    }

private:
    bool InChainReach(const ActiveMeshGroup& g) const
    {
        if (g.Flags & MESH_GROUP_DISABLED)
            return false;
        Vector3 h = g.Center - blast.position;
        h.y = 0.0f;
        return !(h.Length() > level.recursiveActivationDistance);
    }

    // Boxes added while this pass runs count too.
    bool TouchesChain(const ActiveMeshGroup& g) const
    {
        if (!g.Mesh)
            return false;
        for (size_t j = 0; j < boxes.size(); ++j)
            if (BoxesTouchWithin(g.Mesh->worldBox, boxes[j], kChainTolerance))
                return true;
        return false;
    }

    bool Activate(int index)
    {
        const ActiveMeshGroup* g = level.meshGroups[index];
        if (!(g->Flags & MESH_GROUP_NO_RECURRENT_ACTIVATION) && g->Mesh)
            boxes.push_back(g->Mesh->worldBox);
        level.ExplodeMesh(index, blast.position, blast.radius, blast.strength, blast.ownerClient, blast.userValue,
                          blast.damage, blast.serial);
        return watch.LevelAlive();
    }

    HavokWorld& level;
    const ExplosionBlast& blast;
    const ExplosionLevelWatch& watch;
    std::vector<AABB> boxes;
};

} // namespace

bool ExplosionMeshGroupPass(HavokWorld& level, const ExplosionBlast& blast, const ExplosionLevelWatch& watch)
{
    return MeshGroupPass(level, blast, watch).Run();
}

void ExplosionRagdollPass(HavokWorld& level, const ExplosionBlast& blast, const ExplosionLevelWatch& watch)
{
    KitBody* blastBody = AddBlastBody(*level.GetKitWorld(), blast.position);
    // A handler may delete ragdolls (with their models) or make new ones:
    // the ragdolls listed at the start that are still listed get the blast.
    const Array<HavokRagdoll*> ragdolls = level.ragdolls;
    for (int i = 0; i < ragdolls.Count(); ++i) {
        HavokRagdoll* ragdoll = ragdolls[i];
        if (level.ragdolls.Find(ragdoll) < 0)
            continue;
        ragdoll->RagdollSelfExplosion(blast.position, blast.strength, blast.radius, blast.ownerClient,
                                      blast.userValue, blast.damage, blast.serial, blastBody);
        if (!watch.LevelAlive()) {
            // The ending level took every body out of its kit world.
            delete blastBody;
            return;
        }
    }
    level.GetKitWorld()->RemoveBody(blastBody);
    delete blastBody;
}
