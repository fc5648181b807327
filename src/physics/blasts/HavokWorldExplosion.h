#pragma once

// The passes of the level's spherical blasts (HavokWorld::Explosion2 and
// HavokWorld::MultiplayerExplosion), shared by both operations.
#include "math/Vector3.h"
#include "physics/world/BlastGeometry.h"

#include <cstdint>
#include <vector>

class Entity;
class HavokWorld;
class World;

// One blast: its arguments, the serial its operation gave it and the rules
// that set the two operations apart.
struct ExplosionBlast {
    Vector3 position{0.0f, 0.0f, 0.0f};
    float strength = 0.0f;
    float radius = 0.0f;
    int ownerClient = -1;
    int userValue = 0;
    float damage = 0.0f;
    float upFactor = 1.0f;
    bool multiplayer = false;
    int serial = 0;
};

// An entity the object pass reached, by its index in the World's table: a
// handler of an earlier "EXPLOSION" may destroy it before its own message.
struct ExplosionHit {
    int32_t entityIndex = 0;
    float damage = 0.0f;
};

// The hit list of one call. A handler may start another blast while the
// outer one still reads its list, so each call leases a list of its own;
// leased lists keep their storage for later calls.
class ExplosionHitLease {
public:
    ExplosionHitLease();
    ~ExplosionHitLease();
    ExplosionHitLease(const ExplosionHitLease&) = delete;
    ExplosionHitLease& operator=(const ExplosionHitLease&) = delete;

    std::vector<ExplosionHit>& Hits() { return *hits; }

private:
    std::vector<ExplosionHit>* hits;
};

// Whether the level a blast runs in is still its World's: a script handler
// may release the level in the middle of the blast, which then stops.
class ExplosionLevelWatch {
public:
    explicit ExplosionLevelWatch(HavokWorld& level);
    bool LevelAlive() const;

private:
    World* world;
    HavokWorld* level;
    bool linked;
};

// The passes, in the order the operations run them. Each answers false when
// a handler released the level, after which nothing of it may be touched.
// The player of the blast's owner, asked of the scripts only when the
// rocket-jump rule needs it; the caller checks the level afterwards.
Entity* ExplosionOwnerPlayer(HavokWorld& level, const ExplosionBlast& blast);
void ExplosionObjectPass(HavokWorld& level, const ExplosionBlast& blast, Entity* ownerPlayer,
                         std::vector<ExplosionHit>& hits);
bool ExplosionMessageStep(HavokWorld& level, const ExplosionBlast& blast, const std::vector<ExplosionHit>& hits,
                          const ExplosionLevelWatch& watch);
bool ExplosionGlassPass(HavokWorld& level, const ExplosionBlast& blast, const ExplosionLevelWatch& watch);
bool ExplosionMeshGroupPass(HavokWorld& level, const ExplosionBlast& blast, const ExplosionLevelWatch& watch);
void ExplosionRagdollPass(HavokWorld& level, const ExplosionBlast& blast, const ExplosionLevelWatch& watch);
