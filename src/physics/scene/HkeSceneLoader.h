#pragma once

#include <string>
#include <vector>

#include "physics/world/PhysicsSceneHooks.h"

// Where a scene body's compiled tree came from.
enum HkeSceneMopp {
    HKE_SCENE_MOPP_READ,  // the cache file
    HKE_SCENE_MOPP_BUILT, // compiled and written to the cache file
    HKE_SCENE_MOPP_NONE,  // compiled; the names allow no cache file
};

// One fixed level body made from a scene body.
struct HkeSceneLevelBody {
    std::string name;
    int vertices = 0;
    int triangles = 0;
    HkeSceneMopp mopp = HKE_SCENE_MOPP_NONE;
};

// Level physics from a physics scene file: every rigid body of the scene
// whose first primitive has geometry becomes one fixed tree-mesh body of the
// level (group 1, at the origin, the vertices scaled), its compiled tree
// cached under "../Data/Maps/MOPPCode/<scene file name>/<body><V>.mopp". The
// scene's own placements, masses, joints and actions are not used.
class HkeSceneLoader : public PhysicsSceneHooks {
public:
    static HkeSceneLoader* Get();

    void LoadScene(PhysicsWorld& world, const char* path, float scale) override;

    // The bodies the last load made, in order.
    const std::vector<HkeSceneLevelBody>& GetLastLoad() const { return lastLoad; }

private:
    std::vector<HkeSceneLevelBody> lastLoad;
};

// Puts the loader behind PhysicsWorld::LoadHkeScene, and the scene-file
// reader behind the ragdoll templates.
void InstallHkeSceneLoader();
