/*
 * Runs WORLD, ENVIRONMENT and ENTITY script entries against the real World that BindingFixture's
 * Engine holds, then reads the World, Engine and entities directly. Number wraps an expression so
 * its value can be compared in C++, and Place adds an entity to the world. RecordingPhysics,
 * installed through gPhysicsHooks, logs the level's physics set-up as strings so their order can
 * be compared; each test that installs it clears gPhysicsHooks before it ends. EnvironmentLibrary
 * adds an environment, a directional light and a plain entity in SetUp for the environment and
 * lighting entries.
 */
#include "bindings/BindingFixture.h"

#include "engine/Engine.h"

#include <cstdio>
#include <string>
#include <vector>
#include "world/Entity.h"
#include "world/Environment.h"
#include "world/Light.h"
#include "world/PhysicsHooks.h"
#include "world/World.h"
#include "world/WorldHost.h"
#include "world/WorldMesh.h"
#include "world/Zone.h"

namespace {

// A real script state over an Engine that holds a World.
class WorldLibrary : public BindingFixture {
protected:
    // DoString formats like printf, so the expression goes in through %s and any percent signs in
    // it stay as written; the result is read back as a float.
    double Number(const char* expression)
    {
        gScript.DoString("NUMBER_RESULT = (%s)", expression);
        return Global("NUMBER_RESULT").ToFloat();
    }

    Entity* Place(Entity* e)
    {
        world.AddEntity(e);
        return e;
    }
};

TEST_F(WorldLibrary, AmbientColourOfANewWorldAndAfterSetting)
{
    // A new world's ambient reads 51, 51, 51 with a scalar of 1.0, and AmbientColor changes the
    // three colours while leaving the scalar at 1.0.
    EXPECT_TRUE(Eval("(function() local r, g, b, s = WORLD.GetAmbientColor() "
                     "return r == 51 and g == 51 and b == 51 and s == 1.0 end)()"));
    Run("WORLD.AmbientColor(255, 128, 0)");
    EXPECT_TRUE(Eval("(function() local r, g, b, s = WORLD.GetAmbientColor() "
                     "return r == 255 and g == 128 and b == 0 and s == 1.0 end)()"));
    // 16777215 is 0xFFFFFF; the colour, direction and intensity land in the default environment's
    // light as given.
    Run("WORLD.SetDirLight(0, -1, 0, 16777215, 0.75)");
    EXPECT_EQ(world.defaultEnvironment.light.direction, Vector3(0, -1, 0));
    EXPECT_EQ(world.defaultEnvironment.light.colour.GetValue(), 0x00FFFFFFu);
    EXPECT_EQ(world.defaultEnvironment.light.intensity, 0.75f);
}

TEST_F(WorldLibrary, LoadMapKeepsTheNamesEvenWhenNothingLoads)
{
    // GetFileName keeps only the part after the last directory separator, and mapName takes the
    // second argument, even though no file loads.
    Run("WORLD.LoadMap('levels/x.txt', 'x')");
    EXPECT_TRUE(Eval("WORLD.GetFileName() == 'x.txt'"));
    EXPECT_STREQ(world.mapName.c_str(), "x");
    testing::internal::CaptureStderr();
    // levelName drops only the last extension: 'arena.mpk' gives 'arena' and 'duel.v2.dat' gives
    // 'duel.v2'. The third argument sets levelScale, and the missing files must write something to
    // stderr.
    Run("WORLD.LoadMap('missing/dir/arena.mpk', 'Arena', 2.5)");
    EXPECT_STREQ(world.levelName.c_str(), "arena");
    EXPECT_TRUE(Eval("WORLD.GetFileName() == 'arena.mpk'"));
    EXPECT_EQ(world.levelScale, 2.5f);
    // The four backslashes in this C++ literal become one escaped backslash in the script, so the
    // path is also split at a backslash.
    Run("WORLD.LoadMap('levels\\\\duel.v2.dat', 'Duel')");
    EXPECT_NE(testing::internal::GetCapturedStderr(), "");
    EXPECT_STREQ(world.levelName.c_str(), "duel.v2");
    EXPECT_TRUE(Eval("WORLD.GetFileName() == 'duel.v2.dat'"));
    Run("WORLD.Release()");
    EXPECT_TRUE(Eval("WORLD.GetFileName() == ''"));
}

TEST_F(WorldLibrary, InitWithoutAPhysicsEngineReadiesTheLevel)
{
    // Without physics hooks Init creates no physics world but still turns the entity cache on;
    // Release turns it off.
    Run("WORLD.Init()");
    EXPECT_EQ(world.physicsWorld, nullptr);
    EXPECT_TRUE(gEntityCacheEnabled);
    Run("WORLD.Release()");
    EXPECT_FALSE(gEntityCacheEnabled);
}

TEST_F(WorldLibrary, EngineAndFrameSettings)
{
    Run("WORLD.SetMaxFPS(30)");
    EXPECT_DOUBLE_EQ(engine.frameInterval, 1.0 / 30.0);
    Run("WORLD.SetMaxFPS()");
    EXPECT_EQ(engine.frameInterval, 0.0);
    Run("WORLD.SetWorldSpeed(0.5)");
    EXPECT_EQ(engine.timeScale, 0.5);
    EXPECT_EQ(Number("WORLD.GetFrameCounter()"), 0);
    Run("WORLD.AdvanceFrameCounter()");
    EXPECT_EQ(Number("WORLD.GetFrameCounter()"), 1);
    // No game object: the pause flag reads false.
    Run("WORLD.SetGamePaused(true)");
    EXPECT_TRUE(Eval("WORLD.IsGamePaused() == false"));
}

// Writes down what the level set-up asks of the physics world.
class RecordingPhysics : public NullPhysicsHooks {
public:
    // Logs both arguments and returns the address of steps, a non-null pointer that no recorder
    // method reads through.
    PhysicsWorld* CreatePhysicsWorld(World*, float a, float b) override
    {
        calls.push_back("create " + Text(a) + " " + Text(b));
        return reinterpret_cast<PhysicsWorld*>(&steps);
    }
    void GetPhysicsWorldSettings(PhysicsWorld*, float values[3]) override
    {
        values[0] = 9.0f;
        values[1] = 0.25f;
        values[2] = 0.75f;
    }
    void SetPhysicsWorldSettings(PhysicsWorld*, const float values[3]) override
    {
        calls.push_back("settings " + Text(values[0]) + " " + Text(values[1]) + " " + Text(values[2]));
    }
    bool BuildLevelPhysics(PhysicsWorld*) override
    {
        calls.push_back("level meshes");
        return true;
    }
    bool LoadHkeScene(PhysicsWorld*, const char* scene) override
    {
        calls.push_back(std::string("scene ") + scene);
        return true;
    }
    void StartPhysicsWorld(PhysicsWorld*, bool keepActive) override
    {
        calls.push_back(keepActive ? "start keep" : "start");
    }
    void DeletePhysicsWorld(PhysicsWorld*) override { calls.push_back("delete"); }
    // %g prints 0.3f as 0.3 and 5 as 5, which keeps the expected log strings short.
    static std::string Text(float v)
    {
        char text[32];
        snprintf(text, sizeof(text), "%g", v);
        return text;
    }
    void SetStepsPerSecond(int value) override { steps = value; }
    int steps = 0;
    std::vector<std::string> calls;
};

TEST_F(WorldLibrary, PhysicsStepsAreClamped)
{
    Run("WORLD.SetPhysicsFPS(60)");  // no physics engine: nothing to set
    RecordingPhysics physics;
    gPhysicsHooks = &physics;
    struct Case {
        const char* call;
        int steps;
    } cases[] = {{"WORLD.SetPhysicsFPS(10)", 30}, {"WORLD.SetPhysicsFPS(500)", 120}, {"WORLD.SetPhysicsFPS()", 45}};
    // Rates are clamped to 30..120 per second: 10 becomes 30, 500 becomes 120, and no argument
    // gives 45.
    for (const Case& c : cases) {
        Run(c.call);
        EXPECT_EQ(physics.steps, c.steps) << c.call;
    }
    gPhysicsHooks = nullptr;
}

TEST_F(WorldLibrary, InitBuildsTheLevelPhysicsInOrder)
{
    RecordingPhysics physics;
    gPhysicsHooks = &physics;
    Run("WORLD.Init()");
    // With no arguments: create with 5 and 0.3, settings with 1 in place of the reported 9, then
    // the level meshes and a plain start.
    std::vector<std::string> expected = {"create 5 0.3", "settings 1 0.25 0.75", "level meshes", "start"};
    EXPECT_EQ(physics.calls, expected);
    physics.calls.clear();
    world.sceneFileName = String("arena.hke");
    // A second Init deletes the existing world first. Then 6 and 0.5 go to create, 2 and 0.5
    // replace the first two settings while nil keeps 0.75, the scene file loads in place of the
    // level meshes, and true reaches start as keepActive.
    Run("WORLD.Init(2, 0.5, nil, 6, 0.5, true)");
    expected = {"delete", "create 6 0.5", "settings 2 0.5 0.75", "scene arena.hke", "start keep"};
    EXPECT_EQ(physics.calls, expected);
    physics.calls.clear();
    Run("WORLD.Release()");
    EXPECT_EQ(physics.calls, std::vector<std::string>{"delete"});
    EXPECT_EQ(world.physicsWorld, nullptr);
    gPhysicsHooks = nullptr;
}

TEST_F(WorldLibrary, EntityListQueries)
{
    Entity* a = Place(world.CreateEntity(0, nullptr, nullptr, 1.0f, false));
    a->name = String("Door");
    Entity* b = Place(world.CreateEntity(0, nullptr, nullptr, 1.0f, false));
    // The name lookup ignores case: 'door' finds the entity named Door, and an unknown name gives
    // 0.
    EXPECT_EQ(Number("WORLD.FindEntityByName('door')"), a->index);
    EXPECT_EQ(Number("WORLD.FindEntityByName('window')"), 0);
    Run("L = WORLD.GetEntityList()");
    // The list holds each entity's name in index order, with an empty string for an unnamed one;
    // with 4 as argument it comes back empty.
    EXPECT_TRUE(Eval("L[1] == 'Door' and L[2] == ''"));
    Run("L = WORLD.GetEntityList(4)");
    EXPECT_TRUE(Eval("next(L) == nil"));
    Run("WORLD.RemoveEntity(2)");
    EXPECT_EQ(b->world, nullptr);
    // Re-adding with true puts the entity back in this world and sets at least one of the two
    // flags tested below.
    Run("WORLD.AddEntity(2, true)");
    EXPECT_EQ(b->world, &world);
    EXPECT_TRUE(b->flags & (0x20 | ENTITY_FLAG_NODRAW));
    EXPECT_TRUE(Eval("WORLD.FindEnvironmentAtPoint(0, 0, 0) == nil"));
}

TEST_F(WorldLibrary, EnableDeathZoneIsCaseSensitive)
{
    Zone* zone = new Zone();
    zone->name = String("Death1");
    world.deathZones.Push(zone);
    // Names match with case: 'death1' misses Death1, so the zone stays enabled, while the exact
    // name with no second argument disables it.
    Run("WORLD.EnableDeathZone('death1', false)");
    EXPECT_TRUE(zone->flags & ZONE_ENABLED);
    Run("WORLD.EnableDeathZone('Death1')");
    EXPECT_FALSE(zone->flags & ZONE_ENABLED);
}

TEST_F(WorldLibrary, ServerSkyEntriesDoNothing)
{
    // The sky and fog entries return 0 or nothing and leave the sky's flash end at -1.
    EXPECT_EQ(Number("WORLD.LoadSky('Skies/day.mpk', 1, 90)"), 0);
    EXPECT_EQ(Number("WORLD.LoadLowQualitySky('Skies/day.mpk')"), 0);
    Run("WORLD.SetupSkyLayer(0, 'a') WORLD.InitSky() WORLD.FlashSkyTexture(0.2, 3) WORLD.SetupFog(1, 2, 3, 4, 5)");
    EXPECT_EQ(world.sky.flashEnd, -1.0f);
}

// Environments exist only with a renderer; the tests place them as its
// factory would.
class EnvironmentLibrary : public WorldLibrary {
protected:
    // The environment and the light are pushed into their world lists and given the returned slot
    // before being placed. Placement order gives the environment, light and crate the indices 1, 2
    // and 3 that the tests use.
    void SetUp() override
    {
        WorldLibrary::SetUp();
        env = new Environment();
        world.SetSlot(env, world.environments.Push(env));
        Place(env);
        light = new Light();
        light->SetType(LIGHT_DIRECTIONAL);
        world.SetSlot(light, world.lights.Push(light));
        Place(light);
        plain = Place(world.CreateEntity(0, nullptr, nullptr, 1.0f, false));
        plain->name = String("crate");
    }
    Environment* env = nullptr;
    Light* light = nullptr;
    Entity* plain = nullptr;
};

TEST_F(EnvironmentLibrary, SettersWriteTheEnvironment)
{
    Run("ENVIRONMENT.SetAmbient(1, true, 16711680)");
    EXPECT_EQ(env->environmentFlags, ENVIRONMENT_OWN_AMBIENT);
    EXPECT_EQ(env->ambient.GetValue(), 0x00FF0000u);
    Run("ENVIRONMENT.SetDirLight(1, true, 1, 0, 0, 255, 0.5)");
    EXPECT_EQ(env->environmentFlags, ENVIRONMENT_OWN_AMBIENT | ENVIRONMENT_OWN_LIGHT);
    EXPECT_EQ(env->light.direction, Vector3(1, 0, 0));
    EXPECT_EQ(env->fadeTime, 0.0f);
    Run("ENVIRONMENT.SetFog(1, false, 1, 2, 3, 4)");
    EXPECT_EQ(env->fog.end, 2.0f);
    EXPECT_EQ(env->fog.mode, 0);
    EXPECT_EQ(env->fog.colour, 4u);

    Run("ENVIRONMENT.SetWater(1)");
    EXPECT_EQ(env->water.scalar1, 0.0f);
    EXPECT_EQ(env->water.scalar12, 0.0f);
    EXPECT_EQ(env->water.vectorsB[1].y, 0.0f);
    EXPECT_EQ(env->water.waterFlags, 0u);
    // The 255 lands in colour0 as 1, so this colour is scaled by 1/255. The three true flags give
    // waterFlags 5 and switch0 1, and the later call with only the second flag true leaves 4. The
    // eight trailing numbers fill pairs in turn: vectorsA[0] gets 1, 2; vectorsB[0] 3, 4;
    // vectorsA[1] 5, 6; and vectorsB[1] 7, 8.
    Run("ENVIRONMENT.SetWater(1, 0, 0, 0, 0, 0, 255, 0, 0, 0, 0, 0, 0, 0, 0, 0, true, true, "
        "0, 0, 0, 0, 0, true, 1, 2, 3, 4, 5, 6, 7, 8)");
    EXPECT_EQ(env->water.colour0, Vector3(1, 0, 0));
    EXPECT_EQ(env->water.waterFlags, 5u);
    EXPECT_EQ(env->water.switch0, 1);
    EXPECT_EQ(env->water.vectorsA[0].y, 2.0f);
    EXPECT_EQ(env->water.vectorsB[0].x, 3.0f);
    EXPECT_EQ(env->water.vectorsA[1].x, 5.0f);
    EXPECT_EQ(env->water.vectorsB[1].y, 8.0f);
    Run("ENVIRONMENT.SetWater(1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, false, true)");
    EXPECT_EQ(env->water.waterFlags, 4u);
}

TEST_F(EnvironmentLibrary, OnlyEnvironmentsAndLightsAreTouched)
{
    // Entity 3 is a plain entity: nothing may be written into it.
    uint32_t flagsBefore = plain->flags;
    Run("ENVIRONMENT.SetAmbient(3, true, -1) ENVIRONMENT.SetDirLight(3, true, 1, 2, 3, -1, 9, 9) "
        "ENVIRONMENT.SetWater(3, 1, 2, 3) ENVIRONMENT.RemoveLights(3) ENVIRONMENT.SetFog(3, true, 1, 2, 3, 4)");
    EXPECT_EQ(plain->flags, flagsBefore);
    // Adding light 2 counts on both sides, in the environment's extra-light list and in the
    // light's environmentCount, and removing it undoes both.
    Run("ENVIRONMENT.AddLight(1, 3)");  // not a light
    EXPECT_EQ(env->extraLights.Count(), 0);
    Run("ENVIRONMENT.AddLight(1, 2)");
    ASSERT_EQ(env->extraLights.Count(), 1);
    EXPECT_EQ(light->environmentCount, 1);
    Run("ENVIRONMENT.RemoveLight(1, 2)");
    EXPECT_EQ(env->extraLights.Count(), 0);
    EXPECT_EQ(light->environmentCount, 0);

    // A light that is destroyed leaves the environment's list.
    Run("ENVIRONMENT.AddLight(1, 2)");
    world.DestroyEntity(light);
    EXPECT_EQ(env->extraLights.Count(), 0);
}

TEST_F(EnvironmentLibrary, ReflectMeshesMustBeWorldMeshes)
{
    // A plain entity's name, an unknown name and a missing name all add nothing; only a registered
    // world mesh found by name is taken.
    Run("ENVIRONMENT.AddReflectMesh(1, 'crate') ENVIRONMENT.AddReflectMesh(1, 'nothing') "
        "ENVIRONMENT.AddReflectMesh(1)");
    EXPECT_EQ(env->water.reflectMeshes.Count(), 0);
    WorldMesh* mesh = new WorldMesh();
    mesh->name = String("pool");
    world.RegisterMesh(mesh);
    world.AddEntity(mesh);
    Run("ENVIRONMENT.AddReflectMesh(1, 'pool')");
    ASSERT_EQ(env->water.reflectMeshes.Count(), 1);
    Run("ENVIRONMENT.ResetReflectList(1)");
    EXPECT_EQ(env->water.reflectMeshes.Count(), 0);
    // A mesh that goes leaves the list.
    Run("ENVIRONMENT.AddReflectMesh(1, 'pool')");
    world.DestroyEntity(mesh);
    EXPECT_EQ(env->water.reflectMeshes.Count(), 0);
    // Without a name even an unnamed world mesh is not added.
    WorldMesh* unnamed = new WorldMesh();
    world.RegisterMesh(unnamed);
    world.AddEntity(unnamed);
    Run("ENVIRONMENT.AddReflectMesh(1)");
    EXPECT_EQ(env->water.reflectMeshes.Count(), 0);
}

TEST_F(EnvironmentLibrary, EntityLightingEntries)
{
    plain->AddLight(light);
    ASSERT_EQ(plain->lightCount, 1);
    // ResetLights empties the list and sets every influence slot to -1.
    Run("ENTITY.ResetLights(3)");
    EXPECT_EQ(plain->lightCount, 0);
    for (float influence : plain->lightInfluence)
        EXPECT_EQ(influence, -1.0f);
    Run("ENTITY.AddLight(3, 1)");  // an environment is not a light
    EXPECT_EQ(plain->lightCount, 0);
    Run("ENTITY.AddLight(3, 2)");
    EXPECT_EQ(plain->lightCount, 1);
    Run("ENTITY.SetAmbient(3, true, 255, 0, 0)");
    // 255, 0, 0 reads back as 0xFFFF0000, with full alpha above red.
    EXPECT_EQ(plain->GetAmbientColor().GetValue(), 0xFFFF0000u);
    // An index with no entity and a missing index must both pass without failing the run.
    Run("ENTITY.ResetLights(99) ENTITY.ResetLights()");
}

} // namespace
