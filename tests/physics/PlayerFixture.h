#pragma once

#include <memory>
#include <vector>

#include "physics/kit/KitBody.h"
#include "physics/kit/KitGroupFilter.h"
#include "physics/kit/KitShape.h"
#include "physics/kit/KitWorld.h"
#include "physics/world/PhysicsTuning.h"
#include "physics/movement/PlayerController.h"
#include "physics/movement/PlayerControllerPhantom.h"

// A kit world with a floor of level geometry (its top at y = 0) and one
// size-1.0 player controller standing on it: a box of half extents
// (0.4, 1.1, 0.4), so the box centre rests at y = 1.1.
class PlayerWorld {
public:
    static constexpr float kHalfHeight = 1.1f;

    PlayerWorld() : world(KitWorldInfo{})
    {
        world.GetFilter().DisableLevelPairs();
        AddBox(Vector3(-50.0f, -1.0f, -50.0f), Vector3(50.0f, 0.0f, 50.0f));
    }

    ~PlayerWorld()
    {
        controllers.clear();
        for (KitBody* b : bodies) {
            world.RemoveBody(b);
            delete b;
        }
    }

    // A fixed box of level geometry (group 1) from lo to hi.
    KitBody* AddBox(const Vector3& lo, const Vector3& hi, uint32_t group = 1, int motion = KIT_MOTION_FIXED)
    {
        KitBodyInfo info;
        info.shape = KitShape::CreateBox((hi - lo) * 0.5f);
        info.position = (lo + hi) * 0.5f;
        info.motionType = motion;
        info.mass = motion == KIT_MOTION_FIXED ? 0.0f : 10.0f;
        info.filterInfo = MakeCollisionFilterInfo(group, 0);
        KitBody* body = new KitBody(info);
        world.AddBody(body);
        bodies.push_back(body);
        return body;
    }

    // A player whose box centre is at the point (feet at y - 1.1).
    PlayerController& AddPlayer(const Vector3& centre)
    {
        KitBody* body = AddBox(centre - Vector3(0.4f, kHalfHeight, 0.4f), centre + Vector3(0.4f, kHalfHeight, 0.4f),
                               23, KIT_MOTION_KEYFRAMED);
        PlayerControllerSetup setup;
        setup.startPoint = centre;
        setup.extent = Vector3(0.4f, kHalfHeight, 0.4f);
        controllers.emplace_back(new PlayerController(setup, &world, body, tuning));
        return *controllers.back();
    }

    // One input through the controller, as a client's frame runs it.
    static void Run(PlayerController& c, uint32_t actions, int ms, int16_t yaw = 0)
    {
        c.liveInput.milliseconds = static_cast<uint8_t>(ms);
        c.liveInput.actions = actions;
        c.liveInput.yaw = static_cast<uint16_t>(yaw);
        c.liveInput.pitch = 0;
        c.playerMove(true);
    }

    // Inputs of ms each for the given time.
    static void Hold(PlayerController& c, uint32_t actions, int totalMs, int ms = 22, int16_t yaw = 0)
    {
        for (int t = 0; t < totalMs; t += ms)
            Run(c, actions, ms, yaw);
    }

    PhysicsTuning tuning;
    KitWorld world;
    std::vector<KitBody*> bodies;
    std::vector<std::unique_ptr<PlayerController>> controllers;
};
