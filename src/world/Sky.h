#pragma once

#include "core/Array.h"
#include "core/String.h"

#include <cstdint>

class World;
class Texture;
class WorldMesh;

// One layer of the sky: a mesh and the texture animation values it hands
// to every material group of that mesh each frame.
class SkyLayer {
public:
    SkyLayer() = default;
    SkyLayer(const SkyLayer&) = delete;
    SkyLayer& operator=(const SkyLayer&) = delete;
    ~SkyLayer();

    void Update();

    WorldMesh* mesh = nullptr;
    float firstValue = 0.0f;
    float secondValue = 0.0f;
    float firstPairA[2] = {0.0f, 0.0f};
    float secondPairA[2] = {0.0f, 0.0f};
    float firstPairB[2] = {1.0f, 1.0f};
    float secondPairB[2] = {1.0f, 1.0f};
    String groupTextureName;
    String secondTextureName;
    String meshTextureName;
    String meshNameText;
};

// The World's sky: ordered layers, a clock and a short texture flash.
class Sky {
public:
    static constexpr int kMaxLayerNumber = 100;

    explicit Sky(World* owner = nullptr) : world(owner) {}
    Sky(const Sky&) = delete;
    Sky& operator=(const Sky&) = delete;
    ~Sky();

    // Reads the layers from a mesh list; returns how many were found.
    int Load(const char* path);
    SkyLayer* GetLayer(int index);
    int LayerCount() const { return layers.Count(); }
    void SetupLayer(SkyLayer* layer, void* device, void* materials);
    void Init(void* device, void* materials);
    void ReleaseRenderData(void* device, void* materials);
    void Tick(float seconds);
    void FlashTexture(float duration, int frame);
    void Clear();

    uint8_t lowQuality = 0;
    float firstParameter = 0.0f;
    float secondParameter = 0.0f;
    float flashEnd = -1.0f;
    float clock = 0.0f;

private:
    // The texture of the first group of layer 0; null for none (always on
    // the server, where no renderer loads textures).
    Texture* FirstTexture();
    void DestroyLayers();

    World* world;
    Array<SkyLayer*> layers;
};
