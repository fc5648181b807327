#pragma once

#include "core/Array.h"
#include "math/Vector3.h"
#include "physics/world/PhysicsTuning.h"

#include <cstdint>

class NetMessage;
class PhysicsWorld;
class ConvexHullCache;
class KitBody;
class Stream;
class World;
class Entity;

// The one process-wide physics object: tuning, step rate, the per-level
// worlds and the convex-hull cache. The Engine owns it.
class PhysicsEngine {
public:
    PhysicsEngine();
    ~PhysicsEngine();
    PhysicsEngine(const PhysicsEngine&) = delete;
    PhysicsEngine& operator=(const PhysicsEngine&) = delete;

    // Starts the kit and installs the game's error handler.
    static void StartHavok();

    // Reads the tuning record from the script tables Tweak and Cfg; a table
    // that is missing keeps the current values of its fields.
    void ApplyTweaks();
    // The movement settings block of the map-load message (151 bytes).
    void WriteMoveSettings(NetMessage& message);
    // Reads a block; never reads past the message or past the block's length.
    void ReadMoveSettings(NetMessage& message);

    // The per-frame physics tick; true when some world ran a simulation step.
    bool Tick(float dt, bool skipObjectUpdate);
    // Steps every world once by the whole dt (no caller in the server).
    void StepAllWorlds(float dt);

    PhysicsWorld* CreateWorld(World* owner, float deactivationPeriod, float minimumMovementSq);
    // A world (5.0, 0.3) whose level bodies come from a scene file.
    PhysicsWorld* CreateWorldFromHke(World* owner, const char* scenePath);
    // Called by a world that is going away.
    void RemoveWorld(PhysicsWorld* world);

    // The world whose kit world holds the body; null for none.
    PhysicsWorld* FindWorldOfBody(KitBody* body) const;

    // 1 (with the owner) when the body is its owner's physics object, 2 (with
    // the owner and the joint) when it is a body of the owner model's ragdoll,
    // else 0.
    int GetHavokBodyInfo(KitBody* body, Entity*& entity, int& joint) const;
    // 0 for a null body or one that is not fixed; for a fixed body 1 when its
    // filter info is 22, 2 when it is 27, else 0.
    int GetHavokBodyBarrierInfo(KitBody* body) const;

    // Convex hull of a point set: vertices and three u16 indices per triangle
    // (first, third, second of each hull triangle). False (outputs untouched)
    // when the points span no hull.
    bool BuildConvexHull(const Array<Vector3>& points, Array<Vector3>& vertices, Array<uint16_t>& indices) const;

    bool SavePhysics(Stream& stream);
    bool LoadPhysics(Stream& stream);

    PhysicsTuning tuning;
    int32_t StepsPerSecond = 45;
    Array<PhysicsWorld*> Worlds;
    ConvexHullCache* HullCache;
};
