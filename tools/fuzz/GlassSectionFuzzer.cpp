// Feeds arbitrary bytes to a prepared glass pane as its save-stream section
// (from the token on, as the World's glass loader hands it over), in a real
// level with physics. Whatever was loaded then ticks, takes impacts and is
// saved; a section that loaded is saved again and must load back. Every
// input gets a fresh level, released at the end, so the sanitizers see any
// fragment or record the pane lost track of.
//
// Seeds: sections of a prepared pane written by the pane's own writer, intact
// and broken.

#include "FuzzFiles.h"

#include "fs/MemFile.h"
#include "physics/links/GlassPhysicsLink.h"
#include "physics/links/LevelPhysicsHooks.h"
#include "physics/links/PhysicsEngineLink.h"
#include "physics/world/PhysicsObjectHooks.h"
#include "physics/links/PhysicsObjectLink.h"
#include "script/Script.h"
#include "world/Glass.h"
#include "world/GlassLink.h"
#include "world/World.h"
#include "world/WorldHost.h"
#include "world/WorldMesh.h"

#include <cstdlib>
#include <memory>
#include <vector>

namespace {

class Host : public WorldHost {
public:
    World* GetWorld() override { return world; }
    World* world = nullptr;
};

Host gHost;

void SetUpOnce()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    gScript.Init();
    gScript.DoString("function Game_GetMsg() end\nfunction Level_GetActiveMeshesData() return 1 end");
    PhysicsEngineLink::Get()->CreatePhysicsEngine();
    gPhysicsHooks = LevelPhysicsHooks::Get();
    PhysicsObjectHooks::SetInstance(PhysicsObjectLink::Get());
    InstallGlassPhysicsLink();
    InstallGlassHooks();
    gWorldHost = &gHost;
}

// A level with one 2 x 2 pane of eight triangles, cut with a fixed seed.
struct Level {
    World world;
    Glass* pane = nullptr;

    Level()
    {
        gHost.world = &world;
        WorldMesh* m = new WorldMesh();
        m->name = String("glass_fuzz");
        m->flags |= MESH_FLAG_NTU;
        m->groups.Resize(1);
        for (int r = 0; r <= 2; ++r)
            for (int c = 0; c <= 2; ++c)
                m->vertices.Push(MeshVertex{static_cast<float>(c) - 1.0f, 1.0f, static_cast<float>(r) - 1.0f,
                                            {0.0f, 1.0f, 0.0f, c * 0.5f, r * 0.5f}});
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < 2; ++c) {
                const int a = r * 3 + c, b = a + 1, d = a + 3, e = d + 1;
                for (int i : {a, d, e, a, e, b})
                    m->indices.Push(static_cast<uint16_t>(i));
            }
        m->ComputeBounds();
        world.AddEntity(m);
        world.RegisterMesh(m);
        pane = gGlassHooks->CreateGlass(world, m);
        world.glasses.Push(pane);
        world.physicsWorld = gPhysicsHooks->CreatePhysicsWorld(&world, 5.0f, 0.3f);
        gPhysicsHooks->BuildLevelPhysics(world.physicsWorld);
        gPhysicsHooks->StartPhysicsWorld(world.physicsWorld, false);
        std::srand(3);
        world.PrecreateGlasses();
    }
    ~Level()
    {
        world.Release();
        gHost.world = nullptr;
    }
};

FuzzBytes Save(Glass* glass, bool& ok)
{
    // A section of this pane takes a few kilobytes.
    FuzzBytes buffer(1 << 16);
    MemFile out;
    out.Attach(buffer.data(), 0, false, static_cast<int>(buffer.size()));
    ok = glass->SaveGlass(out);
    buffer.resize(static_cast<size_t>(out.GetSize()));
    return buffer;
}

bool Load(Glass* glass, FuzzBytes bytes)
{
    MemFile in;
    in.Attach(bytes.data(), static_cast<int>(bytes.size()), false);
    return glass->LoadGlass(in);
}

std::vector<std::pair<std::string, FuzzBytes>> Seeds()
{
    bool ok = false;
    Level intact;
    FuzzBytes a = Save(intact.pane, ok);
    Level broken;
    broken.pane->Break(Vector3(-1.0f, 1.0f, -1.0f), 0.5f, Vector3(0.0f, -1.0f, 0.0f));
    broken.world.Tick(0.5f);
    FuzzBytes b = Save(broken.pane, ok);
    return {{"writer_intact", a}, {"writer_broken", b}};
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    SetUpOnce();
    FuzzWriteSeeds(*argc, *argv, Seeds());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 65536)
        return 0;
    Level level;
    Glass* pane = level.pane;
    const bool loaded = Load(pane, FuzzBytes(data, data + size));
    for (int i = 0; i < 3; ++i) {
        level.world.Tick(0.4f);
        level.world.DeleteDelayedEntities();
    }
    pane->Break(Vector3(0.0f, 1.0f, 0.0f), 0.3f, Vector3(1.0f, 0.0f, 0.0f));
    level.world.Tick(0.4f);
    bool saved = false;
    FuzzBytes again = Save(pane, saved);
    if (loaded && saved && !Load(pane, again))
        std::abort();
    return 0;
}
