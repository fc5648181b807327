#pragma once

#include "core/Array.h"
#include "math/Quaternion.h"
#include "math/Vector3.h"

#include <cstdint>
#include <map>

class HavokWorld;
class Glass;
class PhysicsEngine;
class World;
class WorldMesh;
class Entity;
class KitBody;
class KitRayCollector;
class RegionPhantom;
class Model;
class PhysicsObject;
class Stream;
struct TraceResult;

// The per-level physics handle the World holds: level defaults, pause state,
// the level's bodies from its meshes, traces and region phantoms.
class PhysicsWorld {
public:
    PhysicsWorld(PhysicsEngine* engine, float deactivationPeriod, float minimumMovementSq);
    ~PhysicsWorld();
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    // A new physics object for the entity (none for null): a primitive body
    // by kind (100 a player), or a level mesh's body for the mesh kinds.
    // Unless notAdded, its body is in the kit world and it is active.
    PhysicsObject* CreatePhysicsObject(const Vector3& position, const Quaternion& rotation, int kind, Entity* entity,
                                       float size, int group, bool notAdded);
    // A movable level mesh's object, attached to the mesh in place of its old one.
    PhysicsObject* CreateMeshPhysicsObject(const Vector3& position, const Quaternion& rotation, int kind,
                                           WorldMesh* mesh, int group, bool notAdded);
    // An object whose one body joins the hulls of the model's scene-file
    // template (kind 15); null when the model gives no body.
    PhysicsObject* CreateModelPhysicsObject(const Vector3& position, const Quaternion& rotation, Model* model,
                                            float size, int group, bool notAdded);

    void Start(bool keepActive);
    bool Step(float dt);
    void StepAll(float dt);
    void UpdateObjects(uint32_t elapsedMs);
    void WarmUp(float seconds);
    int GetStepCount() const;
    KitBody* FindMeshBody(Entity* entity);
    // The entity of the movable level mesh whose object has that index (the
    // index comes from a datagram: one outside the list, or naming no
    // object, gives null).
    Entity* GetActiveMeshEntity(int16_t index) const;
    bool SetMeshCollisionGroup(Entity* entity, bool onlyInWorld, int group);
    void Release();

    // The level's bodies from the owner World's meshes. With a network
    // manager (always on the server) decal meshes are skipped.
    void BuildLevelPhysics(bool haveNetwork = true);
    void AddLevelMesh(WorldMesh* mesh, float friction, float restitution, bool haveNetwork = true);
    // The level's bodies from a physics scene file instead (the owner
    // World's level scale applies); the world is left paused.
    void LoadHkeScene(const char* path);
    // The mass factor of a movable level mesh from the script function
    // Level_GetActiveMeshesData; never 0 or less.
    float GetMeshMassFactor(const char* meshName);

    bool LineTrace(const Vector3& from, const Vector3& to, TraceResult& result);
    bool LineTraceHitPlayerBalls(const Vector3& from, const Vector3& to, TraceResult& result);
    bool LineTraceFixedGeom(const Vector3& from, const Vector3& to, TraceResult& result);
    bool LineTraceFirstHit(const Vector3& from, const Vector3& to);

    // Sight tests: a cone and range test, the portal walk between the zones
    // and a line trace.
    bool SeesPoint(PhysicsObject* viewer, const Vector3& point);
    bool SeesEntity(PhysicsObject* viewer, PhysicsObject* target);
    bool PortalPathExists(const Vector3& from, const Vector3& to, int zoneA, int zoneB);
    int ClearPortalMarks();
    void SetPortalMarks(int value);

    KitBody* BuildRegionFromPoint(const Array<Vector3>& points, Entity* region, float mass);
    void DestroyRegionPhantom(KitBody* body);
    void SetPhantomPosition(KitBody* body, const Vector3& position);
    Vector3 GetPhantomPosition(KitBody* body);

    // Single kit bodies for the scripts (bodies may be null: the getters then
    // give the values shown, the setters do nothing). Values that are not
    // finite never reach the kit: such a setter keeps the body as it is.
    static Vector3 GetHavokBodyPosition(KitBody* body);             // (0, 0, 0)
    static void SetHavokBodyPosition(KitBody* body, const Vector3& position);
    static Quaternion GetHavokBodyRotation(KitBody* body);          // (1, 0, 0, 0)
    // A rotation of length 0 keeps the old one; others are normalised.
    static void SetHavokBodyRotation(KitBody* body, const Quaternion& rotation);
    static Vector3 GetHavokBodyVelocity(KitBody* body);             // (0, 0, 0)
    // A pinned body keeps its velocity.
    static void SetHavokBodyVelocity(KitBody* body, const Vector3& velocity);
    static void PinHavokBody(KitBody* body, bool pinned);
    static bool IsHavokBodyPinned(KitBody* body);                   // true
    static bool IsHavokBodyInWorld(KitBody* body);                  // false
    // exclude: the body leaves line traces; otherwise it is traced again.
    static void RemoveHavokBodyFromIS(KitBody* body, bool exclude);
    // The group byte of the world mesh that owns the body; else 0.
    static int GetHavokBodyActiveGroup(KitBody* body);
    // Takes the body out of its kit world when it is in one.
    void RemoveBody(KitBody* body);

    // Level meshes in and out of the simulation: the level bodies of the
    // meshes of a group (their meshes hidden while out), or of one mesh.
    void StaticMeshGroupEnable(uint8_t group, bool enable);
    void StaticMeshEnable(Entity* mesh, bool enable);
    // Collision listeners for a random share of the objects whose mass lies
    // strictly between minMass and maxMass (of one mesh group, or of all
    // with group -1); the number of objects changed.
    int EnableCollisionsToAll(bool enable, float t1, float t2, float minMass, float maxMass, float percent,
                              int group);
    // For the first active object, else the first mesh group, of that name;
    // false when there is none.
    bool EnableCollisionsToMesh(bool enable, const char* name, float t1, float t2);

    // Single bodies and simple blasts for the scripts (bodies may be null).
    // The impulse at the point on a movable body in the kit world, woken up.
    void HitPhysicObject(KitBody* body, const Vector3& point, const Vector3& impulse);
    // Pushes each object away from the centre, falling off to 0 at the radius.
    void ApplyRadialImpulse(const Vector3& centre, float strength, float radius,
                            const Array<PhysicsObject*>& objects);
    // Throws the resting objects within the radius upwards.
    void ExplosionUp(const Vector3& centre, float strength, float radius, float maxSpeed, float randomness);
    // Throws the resting objects within the radius onto a target in flightTime.
    void ExplosionParabolic(const Vector3& centre, float flightTime, float radius, const Vector3& target);

    // The level's mesh groups of a group number: timed deletion (a time of 0
    // deletes them now) and their collision group; the latter returns the
    // number of groups.
    void SetTimeToDeleteMeshGroup(uint8_t group, float time, float spread);
    int SetCollisionGroupMeshGroup(uint8_t group, uint32_t collisionGroup);

    bool Load(Stream& stream);
    bool Save(Stream& stream);

    HavokWorld* GetLevel() const { return Level; }

    float MassScale = 1.0f;
    float LevelFriction = 0.5f;
    float LevelRestitution = 0.5f;
    HavokWorld* Level;
    World* Owner = nullptr;
    bool Paused = true;
    bool DeactivateOnStart = true;

private:
    void PlaceNewObject(PhysicsObject* object, KitBody* body, const Vector3& position, const Quaternion& rotation,
                        const Vector3& pivot, bool notAdded);
    bool PortalWalkAllows(const Vector3& from, const Vector3& to, int zoneA, int zoneB);
    // The first pane of the World whose mesh this is, or null.
    Glass* FindGlassOf(WorldMesh* mesh) const;
    void AddMeshGroup(WorldMesh* mesh, PhysicsObject* object, float friction, float restitution, bool pinned);

    PhysicsEngine* engine;
    std::map<KitBody*, RegionPhantom*> regionPhantoms;
};
