#pragma once

class PhysicsWorld;

// The road from the level physics to the scene-file reader, which sits
// above this library: the reader's side installs the loader
// (InstallHkeSceneLoader). Until it does, a scene file gives no bodies.
class PhysicsSceneHooks {
public:
    virtual ~PhysicsSceneHooks() = default;

    static PhysicsSceneHooks* Get();
    // Null puts the do-nothing default back.
    static void Set(PhysicsSceneHooks* hooks);

    // Adds one fixed level body per rigid body of the scene file to the
    // world's level, every vertex multiplied by the scale.
    virtual void LoadScene(PhysicsWorld& world, const char* path, float scale)
    {
        (void)world, (void)path, (void)scale;
    }
};
