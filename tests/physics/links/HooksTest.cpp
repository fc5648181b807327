/*
 * Follows the path from the engine link through LevelPhysicsHooks. No world can be made before the
 * engine exists. A level is then built, started, stepped, traced, given a region phantom and taken
 * apart, and the engine is deleted last. A second test checks how a level script's per-mesh answer
 * becomes a mass factor.
 */
#include "physics/world/HavokWorld.h"
#include "physics/links/LevelPhysicsHooks.h"
#include "physics/world/PhysicsEngine.h"
#include "physics/links/PhysicsEngineLink.h"
#include "physics/world/PhysicsWorld.h"
#include "physics/kit/KitWorld.h"
#include "world/Region.h"
#include "world/World.h"

#include "physics/PhysicsTestUtil.h"

class HooksTest : public ScriptedTest {};

TEST_F(HooksTest, EngineRoadBuildsStartsAndStepsALevel)
{
    TempWorkDir dir;
    PhysicsLink* link = PhysicsEngineLink::Get();
    PhysicsHooks* hooks = LevelPhysicsHooks::Get();
    EXPECT_FALSE(hooks->HasPhysicsEngine());
    // Without an engine, the hooks report none and create no world.
    EXPECT_EQ(hooks->CreatePhysicsWorld(nullptr, 5.0f, 0.3f), nullptr);

    PhysicsEngine* engine = link->CreatePhysicsEngine();
    ASSERT_NE(engine, nullptr);
    EXPECT_TRUE(hooks->HasPhysicsEngine());
    {
        World world;
        WorldMesh* floor = MakeFloorMesh("floor");
        world.AddEntity(floor);
        world.RegisterMesh(floor);
        PhysicsWorld* pw = hooks->CreatePhysicsWorld(&world, 5.0f, 0.3f);
        ASSERT_NE(pw, nullptr);
        const float settings[3] = {2.0f, 0.7f, 0.1f};
        // The second setting, 0.7, ends up as the floor body's friction.
        hooks->SetPhysicsWorldSettings(pw, settings);
        ASSERT_TRUE(hooks->BuildLevelPhysics(pw));
        hooks->StartPhysicsWorld(pw, false);
        EXPECT_EQ(pw->FindMeshBody(floor)->GetFriction(), 0.7f);
        // One tick of 1/45 s makes exactly one world step.
        link->Tick(engine, 1.0f / 45.0f, false);
        EXPECT_EQ(pw->GetStepCount(), 1);
        EXPECT_EQ(hooks->LineTraceEntity(pw, Vector3(0, 5, 0), Vector3(0, -5, 0)), floor);

        // Regions get their phantom through the hooks; events reach the region class.
        Region region;
        region.index = 12;
        Array<Vector3> corners = BoxCorners(Vector3(-1.0f, 1.0f, -1.0f), Vector3(1.0f, 3.0f, 1.0f));
        void* phantom = hooks->BuildRegionFromPoint(pw, corners, &region, 1.0f);
        ASSERT_NE(phantom, nullptr);
        hooks->SetRegionPhantomPosition(pw, phantom, Vector3(0.0f, 1.0f, 0.0f));
        EXPECT_EQ(hooks->GetRegionPhantomPosition(pw, phantom).y, 1.0f);
        int forged = 0;
        // A pointer that is not a phantom is ignored; only the real one, destroyed next, stops
        // being live.
        hooks->DestroyRegionPhantom(pw, &forged);
        hooks->DestroyRegionPhantom(pw, phantom);
        EXPECT_FALSE(KitBody::IsLive(phantom));

        hooks->RemoveMesh(pw, floor);
        EXPECT_FALSE(pw->FindMeshBody(floor));
        hooks->DeletePhysicsWorld(pw);
        EXPECT_EQ(engine->Worlds.Count(), 0);
    }
    link->DeletePhysicsEngine(engine);
    EXPECT_FALSE(hooks->HasPhysicsEngine());
}

TEST_F(HooksTest, MassFactorFromTheLevelScriptIsNeverZero)
{
    PhysicsEngine engine;
    PhysicsWorld* pw = engine.CreateWorld(nullptr, 5.0f, 0.3f);
    // MassScale 3 is the factor used when the script's answer is not taken.
    pw->MassScale = 3.0f;
    gScript.DoString("function Level_GetActiveMeshesData(name)\n"
                     "  if name == 'one' then return 1.0 end\n"
                     "  if name == 'two' then return 2.0 end\n"
                     "  if name == 'neg' then return -4 end\n"
                     "end");
    // An answer of 1.0 yields the world's MassScale of 3, while 2.0 is used as given.
    EXPECT_EQ(pw->GetMeshMassFactor("one"), 3.0f);
    EXPECT_EQ(pw->GetMeshMassFactor("two"), 2.0f);
    // Nothing and negative answers would make a massless body.
    EXPECT_EQ(pw->GetMeshMassFactor("none"), 3.0f);
    EXPECT_EQ(pw->GetMeshMassFactor("neg"), 3.0f);
    // The script calls leave nothing on the stack.
    EXPECT_EQ(gScript.GetTop(), 0);
    delete pw;
}
