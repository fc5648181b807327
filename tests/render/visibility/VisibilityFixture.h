#pragma once

#include "render/visibility/ZoneLevelFixture.h"
#include "world/Camera.h"
#include "world/Entity.h"
#include "world/PerspectiveFixture.h"
#include "world/World.h"
#include "world/WorldHost.h"

#include <gtest/gtest.h>

// A host outside the dedicated-server state, as a client runs the World:
// entities are linked into the zones their boxes touch.
class ClientWorldHost : public WorldHost {
public:
    World* GetWorld() override { return world; }
    bool IsDedicatedServer() override { return false; }
    World* world = nullptr;
};

// A World hosted as on a client (level data loaded or built by hand through
// the zone level) and a camera 90 degrees wide seeing from 0.5 to 100; the
// World is released after each test.
class ClientWorldTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        host.world = &world;
        gWorldHost = &host;
        camera.projection = TestPerspective(1.5707964f, 1.0f, 0.5f, 100.0f);
    }
    void TearDown() override
    {
        world.Release();
        gWorldHost = nullptr;
    }

    // Places the eye and turns it by the camera's angles (degrees).
    void LookFrom(const Vector3& eye, const Vector3& angles)
    {
        camera.position = eye;
        camera.angles = angles;
        camera.Update();
    }

    // A plain entity of the World with a box of the half size about the
    // centre, linked into the zones it touches.
    Entity* AddBox(const char* name, const Vector3& centre, float half = 0.25f)
    {
        Entity* e = world.CreateEntity(0, nullptr, name, 1.0f, false);
        e->name = String(name);
        e->localBox = AABB(Vector3(-half, -half, -half), Vector3(half, half, half));
        e->position = centre;
        e->UpdateTransform(false);
        world.AddEntity(e);
        return e;
    }

    ZoneLevel level;
    World& world = level.world;
    ClientWorldHost host;
    Camera camera;
};

// Angles that turn the camera to look along +x.
inline Vector3 AlongX() { return Vector3(90, 0, 0); }
