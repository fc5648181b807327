/*
 * Checks that World::CreateEntity makes the renderer-dependent entity types only when the
 * installed host hands back a renderer. The fixture installs a host whose GetRenderer returns a
 * pointer the test sets, so one test can run first as the server (null) and then with a renderer.
 * Each test starts from an empty world wired to that host, and TearDown releases the world before
 * unhooking the global host.
 */
#include "WorldTestUtil.h"

#include "render/Renderer.h"
#include "world/Environment.h"
#include "world/Light.h"

#include <gtest/gtest.h>

namespace {

// A host whose renderer is whatever pointer the test stores; leaving it null makes the world
// behave as on the server.
class RendererWorldHost : public TestWorldHost {
public:
    Renderer* GetRenderer() override { return renderer; }
    Renderer* renderer = nullptr;
};

class WorldFactoryRenderer : public ::testing::Test {
protected:
    // The host must point at this world and be installed as gWorldHost before any World call
    // reaches through it.
    void SetUp() override
    {
        host.world = &world;
        gWorldHost = &host;
    }
    // Release runs while the host is still installed; clearing the global afterwards leaves no
    // pointer to a host that is destroyed with the fixture.
    void TearDown() override
    {
        world.Release();
        gWorldHost = nullptr;
    }

    World world;
    RendererWorldHost host;
    // Only reachable by the world once a test copies its address into host.renderer; it starts
    // null.
    Renderer renderer;
};

// The types that need a renderer: none is made on the server, and with a
// renderer only lights and environments (the effect systems do not exist).
TEST_F(WorldFactoryRenderer, OnlyLightsAndEnvironmentsComeWithARenderer)
{
    // withRenderer is whether the type is expected to be made when a renderer is present; none is
    // made without one.
    const struct {
        int type;
        bool withRenderer;
    } cases[] = {
        {ENTITY_LIGHT, true},      {ENTITY_ENVIRONMENT, true}, {ENTITY_PARTICLEFX, false},
        {ENTITY_DECAL, false},     {ENTITY_BILLBOARD, false},  {ENTITY_TRAIL, false},
    };
    // The server pass runs first, so every count seen on the second pass comes from the renderer
    // pass alone.
    for (bool present : {false, true}) {
        host.renderer = present ? &renderer : nullptr;
        for (const auto& c : cases) {
            const int before = world.entities.Count();
            Entity* e = world.CreateEntity(c.type, "file", "name", 1.0f, false);
            // For example, ENTITY_DECAL with a renderer gives false, so the entity count must stay
            // unchanged.
            const bool made = present && c.withRenderer;
            EXPECT_EQ(e != nullptr, made) << "type " << c.type << (present ? " with" : " without") << " a renderer";
            EXPECT_EQ(world.entities.Count(), before + (made ? 1 : 0)) << "type " << c.type;
            if (!e)
                continue;
            EXPECT_EQ(e->type, c.type);
            EXPECT_TRUE(e->flags & ENTITY_FLAG_FROMMAP);
            EXPECT_STREQ(e->name.Text(), "name");
            EXPECT_STREQ(e->fileName.Text(), "file");
            EXPECT_EQ(e->world, nullptr);  // made, not added
        }
    }
    // Twelve create calls in all, but only the light and the environment of the renderer pass were
    // made.
    EXPECT_EQ(world.lights.Count(), 1);
    EXPECT_EQ(world.environments.Count(), 1);
}

// The environment list is kept in name order whatever the creation order, and null file and name
// arguments become empty texts.
TEST_F(WorldFactoryRenderer, EnvironmentsStaySortedByName)
{
    host.renderer = &renderer;
    Entity* b = world.CreateEntity(ENTITY_ENVIRONMENT, nullptr, "B", 1.0f, false);
    Entity* a = world.CreateEntity(ENTITY_ENVIRONMENT, nullptr, "a", 1.0f, false);
    Entity* light = world.CreateEntity(ENTITY_LIGHT, nullptr, nullptr, 1.0f, false);
    ASSERT_EQ(world.environments.Count(), 2);
    // "a" sorts before "B" although 'B' is below 'a' in ASCII, so the ordering ignores case.
    EXPECT_EQ(world.environments[0], a);
    EXPECT_EQ(world.environments[1], b);
    EXPECT_STREQ(b->fileName.Text(), "");
    EXPECT_STREQ(light->name.Text(), "");
    EXPECT_NE(dynamic_cast<Light*>(light), nullptr);
    EXPECT_NE(dynamic_cast<Environment*>(a), nullptr);
}

}
