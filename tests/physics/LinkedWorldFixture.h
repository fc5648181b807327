/*
 * Builds a World that gWorldHost hosts, backed by a physics world from the engine link, with the
 * level, object and item hooks installed as globals. SetUp opens the script before it installs the
 * hooks and the host, then creates and starts the physics world. TearDown releases the World
 * before it clears those globals and deletes the engine, and closes the script last.
 */
#pragma once

// A World joined to a real level physics world through the links the server
// installs, hosted as the Engine's World, with the script host recording
// game messages.
#include "physics/world/HavokWorld.h"
#include "physics/links/ItemPhysicsLink.h"
#include "physics/kit/KitBody.h"
#include "physics/links/LevelPhysicsHooks.h"
#include "physics/world/PhysicsEngine.h"
#include "physics/links/PhysicsEngineLink.h"
#include "physics/objects/PhysicsObject.h"
#include "physics/world/PhysicsObjectHooks.h"
#include "physics/links/PhysicsObjectLink.h"
#include "physics/world/PhysicsWorld.h"
#include "world/World.h"
#include "world/WorldHost.h"
#include "world/WorldMesh.h"

#include "PhysicsTestUtil.h"

class LinkedWorldHost : public WorldHost {
public:
    World* GetWorld() override { return world; }
    World* world = nullptr;
};

class LinkedWorldTest : public ScriptedTest {
protected:
    void SetUp() override
    {
        ScriptedTest::SetUp();
        // Script gives nil active-mesh data for any level name.
        gScript.DoString("function Level_GetActiveMeshesData(name) return nil end");
        physicsEngine = PhysicsEngineLink::Get()->CreatePhysicsEngine();
        gPhysicsHooks = LevelPhysicsHooks::Get();
        PhysicsObjectHooks::SetInstance(PhysicsObjectLink::Get());
        ItemPhysicsHooks::Set(ItemPhysicsLink::GetLink());
        host.world = &world;
        gWorldHost = &host;
        world.physicsWorld = physicsEngine->CreateWorld(&world, 5.0f, 0.3f);
        world.physicsWorld->Start(true);
    }
    void TearDown() override
    {
        world.Release();
        gWorldHost = nullptr;
        ItemPhysicsHooks::Set(nullptr);
        PhysicsObjectHooks::SetInstance(nullptr);
        gPhysicsHooks = nullptr;
        PhysicsEngineLink::Get()->DeletePhysicsEngine(physicsEngine);
        ScriptedTest::TearDown();
    }
    HavokWorld& Level() { return *world.physicsWorld->GetLevel(); }
    int LiveEntities() const
    {
        int n = 0;
        // Slot 0 is skipped, so the count covers only the non-null slots from 1 up.
        for (int i = 1; i < world.entities.Count(); ++i)
            n += world.entities[i] != nullptr;
        return n;
    }

    // Declared first, so the working directory changes before world is built and is restored only
    // after world and host are destroyed.
    TempWorkDir dir;
    PhysicsEngine* physicsEngine = nullptr;
    World world;
    LinkedWorldHost host;
};
