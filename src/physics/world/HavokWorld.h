#pragma once

#include "core/Array.h"
#include "core/HashMap.h"
#include "core/String.h"
#include "math/AABB.h"
#include "math/Vector3.h"
#include "physics/world/ActiveMeshGroup.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

class KitWorld;
class KitBody;
class KitMoppCode;
class KitShape;
class PhysicsEngine;
class PhysicsObject;
class WorldMesh;
class World;
class Entity;
class Stream;
class DeathZoneBorder;
class ActiveMeshesDeactivator;
class DebrisDeactivationListener;
class BreakableConstraintListener;
class HavokRagdoll;
class Model;
class RagdollTemplate;
struct RagdollJoint;
struct TraceResult;

// The level's physics world: the kit world with its filter, border and
// listeners, the lists the step walks, and the fixed-rate stepping.
class HavokWorld {
public:
    HavokWorld(PhysicsEngine* engine, float deactivationPeriod, float minimumMovementSq);
    ~HavokWorld();
    HavokWorld(const HavokWorld&) = delete;
    HavokWorld& operator=(const HavokWorld&) = delete;

    // The server's step: whole 1/StepsPerSecond sub-steps, none when more
    // than 15 are due. True when at least one sub-step ran.
    bool Step(float dt);
    bool StepVariant(float dt, bool engineRunning);
    void StepAll(float dt);
    void AfterStep();
    void UpdateObjects(uint32_t ms);

    // A fixed body over the mesh's triangles (with its cached tree), added to
    // the kit world and to levelBodies; null without vertices or indices.
    KitBody* CreateMeshBody(WorldMesh* mesh, float friction, float restitution, int group);
    // The cache path of a mesh, below the MOPPCode folder; empty when the
    // names would leave it.
    String GetMoppFilePath(WorldMesh* mesh, String* setDirectory, String* mapFile) const;
    // The cache path of a scene body: the scene file's name is the folder,
    // the body's name and vertex count the file. Empty when a name would
    // lead out of the MOPPCode folder.
    static String GetSceneMoppFilePath(const char* scenePath, const char* bodyName, int vertexCount,
                                       String* directory);
    // Null for a missing, short, foreign or stale file (wrong shape).
    static KitMoppCode* ReadMoppFile(const String& path, const KitShape& shape);
    static void WriteMoppFile(const String& path, const KitShape& shape, const KitMoppCode& code);

    // The body of a physics object by type and size (not added to the world).
    KitBody* CreateBodyForPhysicsObject(Vector3& pivot, float size, int type, int group);
    // The body of a movable mesh object (not added); out mass as the mass
    // rules give it. Null for meshes without the data the type needs.
    KitBody* CreateLevelMeshBody(WorldMesh* mesh, float& mass, int type, int group);

    KitBody* FindMeshBody(Entity* entity, bool onlyInWorld) const;
    bool SetMeshBodyCollisionGroup(Entity* entity, bool onlyInWorld, int group);
    void RemoveBodyFromWorld(KitBody* body);
    void MakeUnderwater(bool on);
    bool IsUnderwater() const { return underwater != 0; }

    // Mesh groups.
    void ReorganizePinnedMeshes();
    // The name key of a "statdest" mesh ("physdest..." with "Shape" cut out).
    static String MakeDebrisKey(const char* statdestName);
    void ExplodeMesh(int index, const Vector3& position, float radius, float strength, int ownerClient,
                     int userValue, float damage, int serial);
    void ActiveMeshGroupActivate(uint8_t group);
    int ActiveMeshGroupEnable(uint8_t group, bool enable);
    int ActiveMeshGroupStaticMeshEnable(uint8_t group, bool enable);
    int ActiveMeshGroupRecurrentActivationEnable(uint8_t group, bool enable);
    void ActiveMeshGroupSetActivationParams(uint8_t group, const ActiveMeshGroupParams& params);
    int SetCollisionGroupMeshGroup(uint8_t group, uint32_t collisionGroup);
    void SetTimeToDeleteMeshGroup(uint8_t group, float time, float spread);
    void DeleteMeshGroup(int index, uint8_t flag);
    // The two spherical blasts: objects, players, messages, glass, mesh
    // groups and ragdolls, in that order.
    void Explosion2(const Vector3& position, float strength, float radius, int ownerClient, int userValue,
                    float damage);
    void MultiplayerExplosion(const Vector3& position, float strength, float radius, int ownerClient,
                              int userValue, float damage, float upFactor);
    // Breaks the pane that owns the body; a movable fragment is released too.
    // False for a body of no pane.
    bool CheckStartGlass(KitBody* body, const Vector3& position, float range, const Vector3& push);
    bool POLineTrace(Entity* entity, const Vector3& from, const Vector3& to, TraceResult* result);

    // Ragdolls and their templates (one per model file name and scene file).
    // The template found or built, then an instance; null without either.
    HavokRagdoll* CreateRagdoll(Model* model, Array<RagdollJoint>& joints, const char* path, float scale, int group);
    RagdollTemplate* FindRagdollTemplate(Model* model, const char* path) const;
    // Builds and lists a template; null for a missing or refused scene file.
    RagdollTemplate* CreateRagdollTemplate(Model* model, const char* path);
    RagdollTemplate* GetRagdollTemplate(Model* model, const char* path);
    HavokRagdoll* CreateRagdollInstance(RagdollTemplate* ragdollTemplate, Model* model, Array<RagdollJoint>& joints,
                                        float scale, int group);
    // One body over all template bodies of the model's scene file (not added).
    KitBody* CreatePhysicsObjectFromHke(Model* model, float& totalMass, float scale, int group);
    KitBody* CreatePhysicsObjectFromRagdoll(RagdollTemplate* ragdollTemplate, float scale, float& totalMass,
                                            int group);
    // Releases the ragdoll's kit objects and takes it off the list.
    void ReleaseRagdoll(HavokRagdoll* ragdoll);

    bool SaveWorld(Stream& stream);
    bool LoadWorld(Stream& stream);

    void QueueRemoval(KitBody* body);
    // A mesh that leaves the level: its bodies leave the kit world and it
    // leaves the groups and the debris lists.
    void ForgetMesh(WorldMesh* mesh);

    KitWorld* GetKitWorld() const { return kitWorld; }
    PhysicsEngine* GetEngine() const { return engine; }
    World* GetOwnerWorld() const { return ownerWorld; }
    void SetOwnerWorld(World* world) { ownerWorld = world; }
    ActiveMeshesDeactivator* GetDeactivator() const { return deactivator; }
    DebrisDeactivationListener* GetDebrisListener() const { return debrisListener; }

    uint8_t underwater = 0;
    float lastSubstep = 0.1f;
    Array<KitBody*> levelBodies;
    int32_t meshGroupSlots = 0;
    Array<ActiveMeshGroup*> meshGroups;
    Array<WorldMesh*> pendingDebris;
    float recursiveActivationDistance = 3000.0f;
    std::map<uint8_t, ActiveMeshGroupParams> meshGroupParams;
    Array<KitBody*> pendingRemovals;
    float stepAccumulator = 0.0f;
    int32_t stepCounter = 0;
    Array<PhysicsObject*> activeObjects;
    HashMap<PhysicsObject*, int, 16> levelObjectIndex;
    Array<PhysicsObject*> levelObjects;
    Array<RagdollTemplate*> ragdollTemplates;
    Array<HavokRagdoll*> ragdolls;

private:
    void TickMeshGroupTimers(float dt, float& timer);
    void UnderwaterDamping(float& linear, float& angular) const;
    float DebrisTimeToDie(uint8_t group) const;
    void ApplyListenerRule(PhysicsObject* object, uint8_t group);
    // Explodes group i with the blast of an activation and collects its box
    // for the chain unless the group passes nothing on.
    void ActivateGroupAt(int index, std::vector<AABB>& boxes);
    void RemoveGroupAt(int index);
    // Sets or clears a flag on every group of the number; the group count.
    int SetGroupFlag(uint8_t group, uint8_t flag, bool set);

    PhysicsEngine* engine;
    World* ownerWorld = nullptr;
    KitWorld* kitWorld;
    BreakableConstraintListener* breakableListener;
    DeathZoneBorder* border;
    ActiveMeshesDeactivator* deactivator;
    DebrisDeactivationListener* debrisListener;
    float groupTimer = 0.0f;
    float variantGroupTimer = 0.0f;
};
