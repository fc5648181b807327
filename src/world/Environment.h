#pragma once

#include "core/Array.h"
#include "math/ColorARGB.h"
#include "math/ConvexVolume.h"
#include "math/Vector3.h"
#include "world/Entity.h"
#include "world/Light.h"

#include <cstdint>

class WorldMesh;

// Bits of Environment::environmentFlags: what of its own applies to members.
enum : uint32_t {
    ENVIRONMENT_OWN_LIGHT = 0x1,
    ENVIRONMENT_OWN_AMBIENT = 0x2,
    ENVIRONMENT_OWN_FOG = 0x4,
};

struct FogParams {
    uint8_t mode = 0;
    float start = 0.0f;
    float end = 50.0f;
    float density = 0.0f;
    uint32_t colour = 0x00FFFFFF;
    float start2 = 0.0f;
    float end2 = 50.0f;
    uint32_t colour2 = 0x00FFFFFF;

    // The record with fog off (mode 0), for drawing without fog.
    static FogParams CopyDisabled(const FogParams& fog)
    {
        FogParams copy = fog;
        copy.mode = 0;
        return copy;
    }
};

struct Vector2f {
    float x, y;
};

// Water settings, read only by drawing code.
struct WaterParams {
    float scalar0 = 0.0f;
    float scalar1 = 1.0f;
    Vector3 colour0{0.0f, 0.0f, 0.0f};
    Vector3 colour1{0.0f, 0.0f, 0.0f};
    float scalar2 = 0.0f;
    float scalar3 = 0.0f;
    float scalar4 = 1.0f;
    float scalar5 = 1.0f;
    float scalar6 = 1.0f;
    float scalar7 = 1.0f;
    float scalar8 = 0.0f;
    uint32_t waterFlags = 0;
    float scalar9 = 0.25f;
    float scalar10 = 0.25f;
    float scalar11 = 0.2f;
    float scalar12 = 1024.0f;
    float scalar13 = 256.0f;
    uint8_t switch0 = 0;
    Vector2f vectorsA[2] = {{0.0f, 0.0f}, {0.0f, 0.0f}};
    Vector2f vectorsB[2] = {{1.0f, 1.0f}, {1.0f, 1.0f}};
    Array<WorldMesh*> reflectMeshes;
};

// A stretch of the level with lighting of its own. Members fade their
// lighting towards it on entry and back on exit. The World embeds one as the
// level-wide default (never a member holder, not in the entity table).
class Environment : public Entity {
public:
    Environment();
    ~Environment() override;

    void EnableDraw(bool draw) override { (void)draw; }
    void UpdateTransform(bool updateZones) override;

    void AddEntity(Entity* e);
    void RemoveEntity(Entity* e);
    void AddLight(Light* light);
    void RemoveLight(Light* light);
    void RemoveLights();
    // Drops a light from the extra lights without touching its count (the
    // light is going away).
    void ForgetLight(Light* light);
    bool ContainsPoint(const Vector3& p) const;

    uint32_t environmentFlags = 0;
    Light light;
    ColorARGB ambient;
    FogParams fog;
    float fadeTime = 1.0f;
    ConvexVolume volume;
    WaterParams water;
    Array<Entity*> members;
    Array<Light*> extraLights;
};

// A colour component given as 0..255, stored as its byte over 255.
float QuantisedColourComponent(float value255);
