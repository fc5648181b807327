#pragma once

#include "core/Array.h"
#include "core/HashMap.h"
#include "core/String.h"
#include "render/RendererSystem.h"
#include "render/effects/DynamicVertexBuffer.h"
#include "render/effects/EmitterDefinition.h"
#include "render/effects/ParticlePool.h"

#include <cstdint>
#include <memory>
#include <vector>

class MaterialSystem;
struct Camera;
struct ParticleBeam;
struct ParticleSprite;
class RenderDevice;

// The renderer's particle service: emitter definitions cached by name, the
// instances handed to particle effects, the pool of all particles and the
// buffers particles are drawn through.
class ParticleSystem : public RendererSystem {
public:
    static constexpr int kVertexCount = 20000;
    static constexpr int kVertexSize = 24;
    static constexpr int kQuadCount = 5000;
    static constexpr int kIndexCount = 30000;
    static constexpr uint32_t kNoBuffer = 0xFFFFFFFF;
    static constexpr const char* kEmitterFolder = "../Data/Scripts/Emitters/";

    // Definition entry: the definition and the instances made from it.
    struct Entry {
        std::unique_ptr<EmitterDefinition> definition;
        Array<EmitterDefinition*> instances;
    };

    ParticleSystem();
    ~ParticleSystem() override;
    ParticleSystem(const ParticleSystem&) = delete;
    ParticleSystem& operator=(const ParticleSystem&) = delete;

    // Creates the vertex and index buffers on the device; the failure goes to
    // the log.
    bool Init(RenderDevice* renderDevice, MaterialSystem* materials);
    // The same on the Renderer's device, with its material system.
    bool Init(Renderer& renderer) override;
    void Release() override;

    // An instance of the named definition, reading the file the first time
    // (or when reload is asked) and reusing a free instance before making one.
    EmitterDefinition* GetEmitter(const char* name, bool reload);
    EmitterDefinition* FindDefinition(const String& name);
    // Pushes an edited definition into its live instances.
    void ApplyDefinition(const EmitterDefinition& edited);

    static bool ReadEmitter(EmitterDefinition& record, const String& path);
    static bool WriteEmitter(const EmitterDefinition& record, const String& path);

    ParticlePool& GetPool() { return *pool; }
    uint32_t GetVertexBuffer() const { return vertexRing.GetHandle(); }
    // The 20,000-vertex ring every particle quad is written into.
    DynamicVertexBuffer* GetVertexRing() override { return &vertexRing; }
    uint32_t GetIndexBuffer() const { return indexBuffer; }
    EmitterDefinition* GetInstanceList() const { return instanceList; }
    RenderDevice* GetDevice() const { return device; }
    MaterialSystem* GetMaterialSystem() const { return materialSystem; }

    // Drawing (ParticleDrawing*.cpp). BeginRender prepares the stages,
    // buffer, programs and fog every particle pass shares; EndRender turns
    // the fog off again. DrawSprite and DrawBeam draw on their own.
    void BeginRender();
    void EndRender();
    void DrawSprite(const Camera& camera, const ParticleSprite& sprite, bool oriented);
    void DrawBeam(const Camera& camera, const ParticleBeam& beam);

    int32_t detailLevel = 2;

private:
    std::unique_ptr<ParticlePool> pool;
    EmitterDefinition* instanceList = nullptr;
    DynamicVertexBuffer vertexRing{kVertexCount};
    uint32_t indexBuffer = kNoBuffer;
    uint16_t indexData[kIndexCount] = {};
    HashMap<String, Entry*, 16> cache;
    std::vector<std::unique_ptr<Entry>> entries;  // owns what the cache points at
    RenderDevice* device = nullptr;
    MaterialSystem* materialSystem = nullptr;
};

// Lets every Renderer made afterwards own a particle system and the World's
// factory make particle effects (entity type 3).
void InstallParticleSystem();
