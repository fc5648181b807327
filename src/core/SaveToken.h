#pragma once

#include <cstdint>

class Stream;

// Save-stream section tokens: each stateful class writes its token before its
// section and checks it on load. A subclass's section opens with its own
// token, and the base class's section (with the base's token) comes first
// inside it.
enum SaveToken : uint16_t {
    kTokenWaypointGPath2 = 24132,
    kTokenWorldEntities = 24133,
    kTokenPhysicsObject = 24134,
    kTokenPhysicsEngine = 24135,
    kTokenRagdoll = 24137,
    kTokenPhysicsWorld = 24144,
    kTokenPhysicsPartActions = 24145,
    kTokenEntity = 24147,
    kTokenWorldMesh = 24148,
    kTokenModel = 24149,
    kTokenGlass = 24176,
    kTokenDecal = 24192,
    kTokenTrail = 24197,
    kTokenBillboard = 24208,
    kTokenParticleFX = 24211,
    kTokenLight = 24224,
};

// The message each section hands to the log when its token does not match.
inline constexpr const char kTokenFailWaypointGPath2[] = "Token test failure: WaypointGPath2::Load()\n";
inline constexpr const char kTokenFailWorldEntities[] = "Token test failure: World::LoadEntities()\n";
inline constexpr const char kTokenFailPhysicsObject[] = "Token test failure: PhysicsObject::LoadPO()\n";
inline constexpr const char kTokenFailPhysicsEngine[] = "Token test failure: PhysicsEngine::LoadPhysics()\n";
inline constexpr const char kTokenFailRagdoll[] = "Token test failure: HavokRagdoll::LoadRagdoll()\n";
inline constexpr const char kTokenFailRagdollCollisionGroups[] =
    "Token test failure: HavokRagdoll::LoadRagdollCollisionGroups()\n";
inline constexpr const char kTokenFailPhysicsWorld[] = "Token test failure: HavokWorld::LoadWorld()\n";
inline constexpr const char kTokenFailPhysicsPartActions[] = "Token test failure: POHavokPart::LoadActions()\n";
inline constexpr const char kTokenFailEntity[] = "Token test failure: Entity::LoadEntity()\n";
inline constexpr const char kTokenFailWorldMesh[] = "Token test failure: WorldMesh::LoadEntity()\n";
inline constexpr const char kTokenFailModel[] = "Token test failure: Model::LoadEntity()\n";
inline constexpr const char kTokenFailGlass[] = "Token test failure: Glass::LoadGlass()\n";
inline constexpr const char kTokenFailDecal[] = "Token test failure: Decal::LoadEntity()\n";
inline constexpr const char kTokenFailTrail[] = "Token test failure: Trail::LoadEntity()\n";
inline constexpr const char kTokenFailBillboard[] = "Token test failure: Billboard::LoadEntity()\n";
inline constexpr const char kTokenFailParticleFX[] = "Token test failure: ParticleFX::LoadEntity()\n";
inline constexpr const char kTokenFailLight[] = "Token test failure: Light::LoadEntity()\n";

// Writes the token's 2 bytes, low byte first; true when the write reported
// more than 0 bytes.
bool WriteToken(Stream& stream, uint16_t token);

// Reads 2 bytes; true only when both were read and they hold the expected token.
bool ReadToken(Stream& stream, uint16_t expected);

// The load side of every section: ReadToken, and on a mismatch the section's
// message goes to the log. Returns what ReadToken returned.
bool CheckToken(Stream& stream, uint16_t expected, const char* failureMessage);
