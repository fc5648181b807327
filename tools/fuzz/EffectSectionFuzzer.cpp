// Effect entity save sections through the World's entity loader with a
// Renderer on the recording device: the particle effect, decal, billboard
// and trail sections, one per input, behind a well-formed billboard that
// the fuzzed entity may name as its parent. What loads then ticks, draws
// and is saved; a World that saved must load back.
//
// Input: byte 0 picks the entity type (3, 6, 8 or 10, by value mod 4); the
// rest is that entity's section from its u16 token on, followed by the
// World's u8 active flag. The fuzzer frames it (little-endian):
//   u16 24133, u8 0, u8 0, u8 0, u32 2,
//   the holder billboard: u32 8, String "", String "holder", f32 1, u8 0,
//     its section, u8 1;
//   u32 type, String definition name, String "fuzz", f32 1, u8 0, the input.
// A String is a u32 count including the NUL, then the bytes.
//
// Seeds: one section per type, written by this file's own small writer.

#include "FuzzFiles.h"

#include "RecordingDevice.h"
#include "fs/MemFile.h"
#include "render/Renderer.h"
#include "render/effects/EffectInstall.h"
#include "world/Camera.h"
#include "world/Entity.h"
#include "world/World.h"
#include "world/WorldHost.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

namespace {

constexpr uint32_t kTypes[4] = {ENTITY_PARTICLEFX, ENTITY_DECAL, ENTITY_BILLBOARD, ENTITY_TRAIL};
constexpr const char* kDefinitions[4] = {"", "scorch", "", "sword"};
constexpr int32_t kHolderIndex = 1;
constexpr int32_t kFuzzIndex = 2;

// Little-endian bytes, field by field.
struct Writer {
    FuzzBytes bytes;
    Writer& Le(uint32_t v, int width)
    {
        for (int i = 0; i < width; i++)
            bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
        return *this;
    }
    Writer& U8(uint32_t v) { return Le(v, 1); }
    Writer& U16(uint32_t v) { return Le(v, 2); }
    Writer& U32(uint32_t v) { return Le(v, 4); }
    Writer& F32(float f)
    {
        uint32_t bits;
        std::memcpy(&bits, &f, 4);
        return U32(bits);
    }
    Writer& Vec(float x, float y, float z) { return F32(x).F32(y).F32(z); }
    Writer& Str(const char* s)
    {
        const uint32_t n = static_cast<uint32_t>(std::strlen(s)) + 1;
        U32(n);
        bytes.insert(bytes.end(), s, s + n);
        return *this;
    }
    Writer& Append(const FuzzBytes& more)
    {
        bytes.insert(bytes.end(), more.begin(), more.end());
        return *this;
    }
    // The Entity section: token, index, times, pass, flags, materials and
    // the parent record when there is a parent.
    Writer& EntitySection(int32_t index, int32_t renderPass, int32_t parent)
    {
        U16(24147).U32(static_cast<uint32_t>(index)).F32(-1.0f).F32(0.0f).U8(0);
        U32(static_cast<uint32_t>(renderPass)).U8(0).U32(0).U32(0).U32(0).U32(0);
        U8(parent ? 1 : 0);
        if (parent)
            U32(static_cast<uint32_t>(parent)).U8(0xFF).U8(1).U8(1);
        return *this;
    }
};

FuzzBytes BillboardSection(int32_t index)
{
    Writer w;
    w.U16(24208).EntitySection(index, 6, 0);
    w.Vec(1.0f, 2.0f, 3.0f).F32(0.0f).F32(0.0f).F32(0.0f).F32(1.0f);
    w.U32(1).U32(2).Str("flare").U32(0x80FF4020u);
    for (float v : {0.1f, 0.5f, 0.5f, 0.2f, 0.4f, 1.0f, 10.0f, 1.0f, 4.0f, 0.5f, 80.0f, 1.0f})
        w.F32(v);
    w.U32(1).U32(0).F32(0.05f).F32(0.1f);
    return w.bytes;
}

FuzzBytes DecalSection()
{
    Writer w;
    w.U16(24192).EntitySection(kFuzzIndex, 3, 0);
    w.Str("burn").F32(1.5f).U32(0xFFFFFFFFu).F32(2.0f).U8(0);
    for (int r = 0; r < 4; r++)
        for (int c = 0; c < 4; c++)
            w.F32(r == c ? 1.0f : 0.0f);
    w.U32(3);
    for (int i = 0; i < 3; i++)
        w.Vec(static_cast<float>(i), 0.0f, static_cast<float>(i % 2)).U32(0xFFFFFFFFu).F32(0.5f * i).F32(0.25f);
    return w.bytes;
}

// A trail on the holder, one point per step, three live steps.
FuzzBytes TrailSection()
{
    Writer w;
    w.U16(24197).EntitySection(kFuzzIndex, 4, kHolderIndex);
    w.Str("streak").Vec(0.0f, 0.0f, 0.0f).F32(1.0f).U32(0xFFFFFFFFu).F32(3.0f).U8(0);
    w.U32(8).U32(1).U32(3).U32(0);  // capacity, points per step, head, tail
    w.U32(0).U32(0);
    w.Vec(1.0f, 2.0f, 3.0f).Vec(0.0f, 0.0f, 0.0f);
    w.Vec(1.0f, 2.0f, 3.0f).Vec(0.0f, 0.0f, 0.0f);
    for (int s = 0; s < 3; s++)
        w.F32(static_cast<float>(s)).Vec(static_cast<float>(s), 0.0f, 0.0f).Vec(1.0f, 0.0f, 0.0f);
    return w.bytes;
}

// A particle effect with two emitters of a definition that has no file.
FuzzBytes ParticleSection()
{
    Writer w;
    w.U16(24211).EntitySection(kFuzzIndex, 4, 0);
    w.U32(0).Vec(0.0f, 1.0f, 0.0f).F32(0.0f).F32(0.0f).F32(0.0f).F32(1.0f);
    w.Vec(0.0f, 0.0f, 0.0f).U8(0).F32(0.0f).F32(0.0f).F32(0.0f).F32(1.0f).Vec(0.0f, 0.0f, 0.0f);
    w.U8(1).U8(0).U8(0);
    w.U32(2);
    for (int i = 0; i < 2; i++) {
        w.Str("fuzz").F32(0.0f).F32(0.0f).F32(0.0f).F32(1.0f).Vec(0.0f, 1.0f, 0.0f).Vec(0.0f, 1.0f, 0.0f);
        w.U8(1).U8(0).U8(1).U8(0).U8(0);
        w.Vec(static_cast<float>(i), 0.0f, 0.0f).Vec(0.0f, 90.0f, 0.0f).F32(1.0f);
    }
    return w.bytes;
}

// Selector byte, section, active flag.
FuzzBytes Seed(uint8_t selector, const FuzzBytes& section)
{
    Writer w;
    w.U8(selector).Append(section).U8(1);
    return w.bytes;
}

class Host : public WorldHost {
public:
    World* GetWorld() override { return world; }
    Renderer* GetRenderer() override { return renderer; }
    World* world = nullptr;
    Renderer* renderer = nullptr;
};

// The program works from a data tree of its own while it runs engine code,
// and goes back after, so that libFuzzer's artifacts land where it was started.
class InTree {
public:
    InTree() : previous(std::filesystem::current_path())
    {
        const std::string bin = FuzzScratchDir() + "tree/bin";
        std::error_code error;
        std::filesystem::create_directories(bin, error);
        std::filesystem::current_path(bin);
    }
    ~InTree() { std::filesystem::current_path(previous); }
    InTree(const InTree&) = delete;
    InTree& operator=(const InTree&) = delete;

private:
    std::filesystem::path previous;
};

// Made once: the Renderer with its effect systems.
struct Rendering {
    RecordingDeviceFactory factory;
    Camera camera;
    std::unique_ptr<Renderer> renderer;
    Host host;

    Rendering()
    {
        InTree tree;
        factory.SetErrorHandler([](const std::string&) { std::abort(); });
        InstallEffects();
        renderer = std::make_unique<Renderer>();
        if (!renderer->CreateDevice(1, 0, 0, 0, 0) || !renderer->Init(0, 0, 0, 0))
            std::abort();
        camera.Update();
        renderer->SetCamera(&camera);
        host.renderer = renderer.get();
        gWorldHost = &host;
    }
};

Rendering& Setup()
{
    static Rendering* rendering = new Rendering;
    return *rendering;
}

bool Load(World& world, FuzzBytes bytes)
{
    Setup().host.world = &world;
    MemFile in;
    in.Attach(bytes.data(), static_cast<int>(bytes.size()), false, static_cast<int>(bytes.size()));
    return world.LoadEntities(in);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    FuzzWriteSeeds(*argc, *argv,
                   {{"particlefx.bin", Seed(0, ParticleSection())},
                    {"decal.bin", Seed(1, DecalSection())},
                    {"billboard.bin", Seed(2, BillboardSection(kFuzzIndex))},
                    {"trail.bin", Seed(3, TrailSection())}});
    Setup();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const int pick = data[0] % 4;
    Writer stream;
    stream.U16(24133).U8(0).U8(0).U8(0).U32(2);
    stream.U32(ENTITY_BILLBOARD).Str("").Str("holder").F32(1.0f).U8(0).Append(BillboardSection(kHolderIndex)).U8(1);
    stream.U32(kTypes[pick]).Str(kDefinitions[pick]).Str("fuzz").F32(1.0f).U8(0);
    stream.bytes.insert(stream.bytes.end(), data + 1, data + size);

    Rendering& rendering = Setup();
    InTree tree;
    World world;
    if (Load(world, stream.bytes)) {
        RenderDevice* device = rendering.renderer->GetDevice();
        for (int tick = 0; tick < 3; tick++) {
            world.Tick(0.05f);
            for (int i = 0; i < world.entities.Count(); i++)
                if (Entity* e = world.entities[i])
                    e->Render(device, 0x40000000 | 0x4000000);
        }
        // A section saves no larger than it loaded, less a dropped tail.
        FuzzBytes saved(2 * stream.bytes.size() + 4096);
        MemFile out;
        out.Attach(saved.data(), 0, false, static_cast<int>(saved.size()));
        if (world.SaveEntities(out)) {
            saved.resize(static_cast<size_t>(out.Tell()));
            World again;
            if (!Load(again, saved))
                std::abort();
            again.Release();
        }
    }
    world.Release();
    rendering.host.world = nullptr;
    return 0;
}
