/*
 * Installs the .hke scene loader, makes a physics world for a World at the given scale, and loads
 * the scene into it through the level physics hooks. It prints a LEVELBODY line per level body,
 * paired by index with the loader's record of its last load, then the body count. Teardown removes
 * the world from the engine before deleting it through the hooks.
 */
#include "HkeToolCommands.h"

#include "physics/world/HavokWorld.h"
#include "physics/kit/KitBody.h"
#include "physics/links/LevelPhysicsHooks.h"
#include "physics/world/PhysicsEngine.h"
#include "physics/world/PhysicsWorld.h"
#include "physics/scene/HkeSceneLoader.h"
#include "world/World.h"

#include <cstdio>

namespace {

// Values other than read and built print "none".
const char* MoppName(HkeSceneMopp mopp)
{
    switch (mopp) {
    case HKE_SCENE_MOPP_READ:
        return "read";
    case HKE_SCENE_MOPP_BUILT:
        return "built";
    default:
        return "none";
    }
}

} // namespace

int LoadSceneLevel(const char* path, float scale)
{
    InstallHkeSceneLoader();
    // As the World's initialisation: a physics world for the level, then
    // its bodies from the World's scene file at the level's scale.
    PhysicsEngine engine;
    World world;
    world.levelScale = scale;
    PhysicsWorld* physicsWorld = engine.CreateWorld(&world, 5.0f, 0.3f);
    LevelPhysicsHooks::Get()->LoadHkeScene(physicsWorld, path);
    const HavokWorld& level = *physicsWorld->GetLevel();
    const std::vector<HkeSceneLevelBody>& made = HkeSceneLoader::Get()->GetLastLoad();
    // The loop stops at the shorter of the two lists, so LEVELBODIES can be larger than the number
    // of LEVELBODY lines. Group is the low 16 bits of the filter info, so 0x00050003 prints 3.
    for (int i = 0; i < level.levelBodies.Count() && i < static_cast<int>(made.size()); ++i)
        std::printf("LEVELBODY %d vertices=%d triangles=%d group=%u mopp=%s\n", i, made[i].vertices,
                    made[i].triangles, level.levelBodies[i]->GetFilterInfo() & 0xFFFFu, MoppName(made[i].mopp));
    std::printf("LEVELBODIES %d\n", level.levelBodies.Count());
    engine.RemoveWorld(physicsWorld);
    LevelPhysicsHooks::Get()->DeletePhysicsWorld(physicsWorld);
    return 0;
}
