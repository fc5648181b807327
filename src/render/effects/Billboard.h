#pragma once

#include "core/String.h"
#include "math/ColorARGB.h"
#include "math/Vector3.h"
#include "world/Entity.h"

#include <cstdint>

class MaterialSystem;
class RecordReader;
class RecordWriter;
class Texture;
class World;

// A camera-facing textured square at the entity's position. A corona
// measures its distance to the camera, casts a ray every 0.1 s to learn
// whether anything stands in front of it, fades in and out over set times
// and grows or shrinks between a near and a far size.
class Billboard : public Entity {
public:
    static constexpr uint32_t kFlagCorona = 0x1;
    static constexpr float kTraceInterval = 0.1f;

    Billboard();
    ~Billboard() override = default;

    void SetCorona(bool on);
    // With a name: remembers it and loads the texture (a texture held
    // before is not released). Without: releases the held texture.
    void SetTexture(const char* textureName, uint32_t textureFlags);
    // A box of radius size / 2, at least 0.2, about the position.
    void UpdateBounds();
    // One step of the fade towards visible or invisible.
    void UpdateFade(bool visible, float dt);

    void CreateRenderData(void* device, void* materials, const char* textureDir) override;
    void ReleaseRenderData(void* device, void* materials) override;
    void Render(void* device, int renderFlags) override;
    void Tick(float seconds) override;
    bool LoadEntity(Stream& stream) override;
    bool SaveEntity(Stream& stream) override;
    bool LoadState(Stream& stream) override;
    bool SaveState(Stream& stream) override;
    bool LoadSpawnParams(Stream& stream) override;
    bool SaveSpawnParams(Stream& stream) override;

    uint32_t billboardFlags = 0;
    int32_t blendMode = 1;
    String textureName{""};
    Texture* texture = nullptr;
    ColorARGB colour;
    float fadeTimer = 0.0f;
    float fadeInTime = 0.5f;
    float fadeOutTime = 0.5f;
    float intensity = 0.0f;
    float maxIntensity = 0.4f;
    float distance = 1.0f;
    float farDistance = 10.0f;
    float nearDistance = 1.0f;
    float farSize = 4.0f;
    float nearSize = 0.5f;
    float maxDistance = 80.0f;
    float traceOffset = 1.0f;
    int32_t wasVisible = 0;
    int32_t occluded = 1;
    Vector3 drawPosition;
    uint32_t drawColour = 0;
    float size = 4.0f;
    float rotationAngle = 0.0f;
    uint32_t textureHandle = 0xFFFFFFFF;
    float frameTime = 0.0f;
    float traceTimer = kTraceInterval;

private:
    // Rows 6 to 12 of the save section, shared with the spawn parameters.
    void WriteSettings(RecordWriter& out) const;
    bool ReadSettings(RecordReader& in);
    // What every load ends with.
    void AfterLoad();
    // Corona steps of Render: distance, ray, fade and size.
    void UpdateCorona(World* world, const Vector3& cameraPosition, const Vector3& p);
};

// The factory's maker of type 8; installed by InstallEffectMakers.
Entity* MakeBillboard(World& world, const char* fileName, const char* entityName);
