#pragma once

#include "core/String.h"
#include "math/ColorARGB.h"
#include "math/ConvexVolume.h"
#include "math/Matrix4.h"
#include "math/Vector3.h"
#include "world/Entity.h"

#include <cstdint>

class Texture;

// Light kinds.
enum LightType {
    LIGHT_NONE = 0,
    LIGHT_DIRECTIONAL = 1,
    LIGHT_POINT = 2,
    LIGHT_PROJECTOR = 3,
};

// Light flag bits (other entity kinds use these bits for other things).
enum : uint32_t {
    LIGHT_FLAG_DYNAMIC = 0x400000,
    LIGHT_FLAG_LITPARENT = 0x800000,
    LIGHT_FLAG_FAKESPECULAR = 0x1000000,
};

// A directional light, a point light or a projector. On the server only the
// lights embedded in environments exist; the rest serves drawing.
class Light : public Entity {
public:
    Light();
    ~Light() override;

    void EnableDraw(bool draw) override { (void)draw; }
    bool LoadEntity(Stream& stream) override;
    bool SaveEntity(Stream& stream) override;
    bool LoadSpawnParams(Stream& stream) override;
    bool SaveSpawnParams(Stream& stream) override;
    void UpdateTransform(bool updateWorld) override;

    void SetType(int t);
    void SetDirection(const Vector3& v) { direction = v; }
    void SetRange(float r);
    void SetFalloffStart(float s) { falloffStart = s; }
    void SetFalloffParam(float c) { outerCone = c; }
    void SetDynamic(bool on);
    void SetFakeSpecular(bool on);
    void SetProjector(const String& textureName);
    void UpdateProjector();

    // How strongly the light reaches an entity's centre (0 = not at all).
    float GetInfluence(Entity* e);
    // Drawing data for an entity: the direction towards the light (w 1) and
    // the colour scaled by intensity and reach. Other kinds fill nothing.
    void ComputeShading(Entity* e, Vector4 out[2]);
    Matrix4 GetProjectorMatrix() const { return projectorMatrix; }

    ColorARGB colour;
    float intensity = 1.0f;
    float innerCone = 0.0f;
    int32_t environmentCount = 0;
    int32_t dynamicSlot = -1;
    ConvexVolume projectorVolume;
    Matrix4 projectorMatrix;
    // Held through the renderer's material system; null without one.
    Texture* projectorTexture = nullptr;
    String projectorTextureName;
    uint8_t important = 0;
    Vector3 direction{0.0f, -1.0f, 0.0f};
    float outerCone = 0.0f;
    int32_t lightType = LIGHT_NONE;
    float range = 8.0f;
    float falloffStart = 4.0f;

private:
    // The share of the light that reaches an entity's centre, before the
    // intensity: 1 for directional lights, by distance and cone otherwise.
    float Reach(Entity* e);
    // The fields after the type, shared by the entity section and the spawn
    // parameters.
    void WriteSettings(class RecordWriter& out);
    bool ReadSettings(class RecordReader& in, uint32_t& typeOut, int32_t& colourOut);
    void ApplyLoaded(uint32_t loadedFlags, uint32_t loadedType, int32_t packedColour);
};

Matrix4 MakeLookAt(const Vector3& eye, const Vector3& target, const Vector3& up);
Matrix4 MakePerspective(float angle, float w, float h, float nearPlane, float farPlane);
