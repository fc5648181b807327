#pragma once

#include "core/Array.h"
#include "core/Object.h"
#include "core/String.h"
#include "math/AABB.h"
#include "math/Matrix4.h"
#include "math/Quaternion.h"
#include "math/Vector3.h"
#include "math/Vector4.h"

#include <cstdint>

class Stream;
class World;
class Zone;
class Light;
class Environment;
class PhysicsObject;
class WorldMesh;
class Model;
class Entity;
class ColorARGB;

// Entity type numbers.
enum EntityType {
    ENTITY_PLAIN = 0,
    ENTITY_WORLDMESH = 1,
    ENTITY_LIGHT = 2,
    ENTITY_PARTICLEFX = 3,
    ENTITY_MODEL = 4,
    ENTITY_REGION = 5,
    ENTITY_DECAL = 6,
    ENTITY_FOGVOLUME = 7,
    ENTITY_BILLBOARD = 8,
    ENTITY_ENVIRONMENT = 9,
    ENTITY_TRAIL = 10,
};

// Flag bits of the base class and the World.
enum : uint32_t {
    ENTITY_FLAG_NOTICK = 0x8,
    ENTITY_FLAG_DYING = 0x10,
    // Listed by every visibility update without a test.
    ENTITY_FLAG_ALWAYSVISIBLE = 0x20,
    ENTITY_FLAG_NODRAW = 0x40,
    ENTITY_FLAG_FROMMAP = 0x200,
};

// Membership of an entity in the member list of the zone of one index.
struct ZoneLink {
    Zone* zone = nullptr;
    Entity* next = nullptr;
    Entity** backLink = nullptr;
};

const int kEntityZoneLinks = 64;

// Ambient and own-light fading state of an entity.
struct EntityLighting {
    uint8_t lightingSet = 0;
    uint8_t fixedAmbient = 0;
    Environment* environment = nullptr;
    float fadePeriod = 0.0f;
    float fadeProgress = 1.0f;
    float fadeStep = 0.0f;
    Light* ownLight = nullptr;
    Vector3 ambient{0.0f, 0.0f, 0.0f};
    Vector3 lightColour{0.0f, 0.0f, 0.0f};
};

// What drawing hands the shaders for one chosen light: the direction towards
// it, its colour and the half vector towards the camera.
struct LightShading {
    Vector4 v[3];
};

// The base of everything placed in the World.
class Entity : public Object {
public:
    explicit Entity(int type = ENTITY_PLAIN);
    Entity(const Entity&) = delete;
    // Member-wise copy used by world-mesh cloning (pointers copied as they are).
    Entity& operator=(const Entity& other);
    ~Entity() override;

    Stream& Load(Stream& stream) override;
    Stream& Save(Stream& stream) override;

    virtual void CreateRenderData(void* device, void* materials, const char* textureDir) {
        (void)device, (void)materials, (void)textureDir;
    }
    virtual void ReleaseRenderData(void* device, void* materials) { (void)device, (void)materials; }
    virtual void Render(void* device, int passFlags) { (void)device, (void)passFlags; }
    virtual void Tick(float seconds);
    virtual void Reset();
    virtual void EnableDraw(bool draw);
    virtual bool OnParentRelease() { return true; }
    virtual void AddToFogVolumes() {}
    virtual bool LoadEntity(Stream& stream);
    virtual bool SaveEntity(Stream& stream);
    virtual bool LoadState(Stream& stream);
    virtual bool SaveState(Stream& stream);
    virtual bool LoadSpawnParams(Stream& stream) { (void)stream; return true; }
    virtual bool SaveSpawnParams(Stream& stream);
    virtual void SetPosition(const Vector3& p);
    virtual void SetRotation(float angle);
    virtual void SetRotationQ(const Quaternion& q);
    virtual void SetPosRot(const Vector3& p, const Quaternion& q);
    virtual void SetScale(float s);
    virtual void SetMatrix(const Matrix4& m);
    virtual void UpdateTransform(bool updateWorld);
    virtual float GetScale();
    virtual Vector3 GetCenter();

    void InitTransform();
    WorldMesh* AsWorldMesh();
    // The entity as a Model when it is one (type 4), else null; defined with
    // the models.
    Model* AsModel();
    // The rotation of the world matrix with its scale taken out.
    Quaternion GetMatrixRotation() const;
    Vector3 GetWorldPosition() const;
    float GetScaleFactor() const { return scale; }
    Vector3 GetPosition() const { return position; }
    Quaternion GetRotation() const { return rotation; }

    static void RegisterChild(Entity* parent, Entity* child, bool followParent, int jointIndex);
    void UnregisterChild(Entity* child);
    void UnregisterAllChildren(int type);
    void KillAllChildren(int type);
    bool KillAllChildrenByName(const String& text);
    Entity* GetChildByName(const String& text);

    void CreatePhysicsObject(int kind, float size, int group, uint8_t notAdded);
    void DeletePhysicsObject();
    bool SeesPoint(const Vector3& point);
    bool SeesEntity(Entity* other);

    // Lighting bookkeeping (drawing reads the results).
    void SetAmbient(bool fixed, const ColorARGB& colour);
    void AddLight(Light* light);
    // Empties the light choice: no slot counted, every influence -1.0.
    void ResetLights();
    // Takes a light out of the choice (it is going away).
    void ForgetLight(Light* light);
    ColorARGB GetAmbientColor();
    Light* GetDirLight();
    // Drawing only: fills lightShading for the four slots and returns the
    // smaller of lightCount and lightIndex.
    int PrepareLights(int lightIndex);

    // Drawing only (no renderer: 0 and nothing drawn).
    float GetDistanceToCamera();
    // The local box under the entity's matrix, then the identity again.
    void RenderBBox(uint32_t colour);
    void RenderWorldBBox(uint32_t colour);

    void EnableNetworkSynchronization(int mode);
    void SetSynchroString(const char* text);
    const char* GetSynchroString() const { return synchroString; }

    int32_t index = 0;
    uint32_t flags = 0;
    int32_t lightingMode = 0;
    int32_t type;
    int32_t renderPass = 1;
    uint8_t demonic = 0;
    uint32_t customMaterial = 0;
    uint32_t customWater = 0;
    // Non-zero puts the entity on the visibility walk's short list of
    // flagged meshes.
    uint32_t waterMode = 0;
    AABB worldBox;
    AABB localBox;
    Matrix4 matrix;
    PhysicsObject* physicsObject = nullptr;
    float timeToDie = -1.0f;
    float fadeOutTime = 0.5f;
    float cameraDistance = 0.0f;
    // Squared distance beyond which the portal walk drops the entity; 0 is
    // no limit.
    float killDistance = 0.0f;
    // Written by the visibility update: the view-space depth of the box's
    // nearest corner, the update that last listed the entity, and for a
    // flagged entity its squared distance from the eye.
    float viewDepth = 0.0f;
    int32_t visibilityStamp = 0;
    float squaredEyeDistance = 0.0f;
    World* world = nullptr;
    Entity* nextActive = nullptr;
    Entity** activeBackLink = nullptr;
    String fileName{""};
    EntityLighting lighting;
    Array<Entity*> children;
    Entity* parent = nullptr;
    int8_t jointIndex = -1;
    uint8_t followParent = 1;
    uint8_t killByParent = 1;
    uint8_t deathZoneTest = 0;
    ZoneLink zoneLinks[kEntityZoneLinks];
    Light* lights[4] = {nullptr, nullptr, nullptr, nullptr};
    float lightInfluence[4] = {-1.0f, -1.0f, -1.0f, -1.0f};
    // Number of chosen lights; while a save stream loads, the pending parent
    // index (see LoadEntity).
    int32_t lightCount = 0;
    LightShading lightShading[4];
    float scale = 1.0f;
    Quaternion rotation;
    Vector3 position;
    uint8_t netSyncMode = 0;
    char* synchroString = nullptr;

protected:
    // The releases shared by Reset and the destructor.
    void ReleaseLinks();
};
