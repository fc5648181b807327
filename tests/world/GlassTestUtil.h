/*
 * Builds a World with a live physics engine and the glass hooks installed, for tests that break
 * glass panes. SetUp saves the five glass tuning globals and the previous gGlassBodyHooks. It then
 * creates the engine, installs the physics and glass links, and points gWorldHost at a Host that
 * wraps the fixture's World. TearDown undoes each of these steps and writes the saved values back.
 * Tests add panes with AddPane and then build and start the physics world with StartPhysics.
 */
#pragma once

#include "physics/links/GlassPhysicsLink.h"
#include "physics/PhysicsTestUtil.h"
#include "physics/links/LevelPhysicsHooks.h"
#include "physics/world/PhysicsEngine.h"
#include "physics/links/PhysicsEngineLink.h"
#include "physics/objects/PhysicsObject.h"
#include "physics/world/PhysicsObjectHooks.h"
#include "physics/links/PhysicsObjectLink.h"
#include "physics/world/PhysicsWorld.h"
#include "script/Script.h"
#include "world/Glass.h"
#include "world/GlassBodyHooks.h"
#include "world/GlassLink.h"
#include "world/World.h"
#include "world/WorldHost.h"
#include "world/WorldMesh.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// A level with real physics and the glass installed as the server installs
// it; game messages land in the script table MSGS as "NAME,arg,...".
class GlassLevelTest : public ScriptedTest {
protected:
    // Hands the physics and glass code the fixture's World through gWorldHost; world stays null
    // until SetUp fills it in.
    class Host : public WorldHost {
    public:
        World* GetWorld() override { return world; }
        World* world = nullptr;
    };

    void SetUp() override
    {
        ScriptedTest::SetUp();
        // Defines the script function Level_GetActiveMeshesData so that it answers 1 for any mesh
        // name.
        gScript.DoString("function Level_GetActiveMeshesData(name) return 1 end");
        // Saved in this order and written back by index in TearDown, so a test may change any of
        // the five globals freely.
        tuning = {gGlassActivationDelay, gGlassActivationSpeed, gGlassTimeToDelete, gGlassTimeToDeleteRnd,
                  gGlassExplosionRangeModifier};
        oldBodies = gGlassBodyHooks;
        // The engine is created before the hooks go in and is deleted only after they have been
        // cleared in TearDown.
        engine = PhysicsEngineLink::Get()->CreatePhysicsEngine();
        gPhysicsHooks = LevelPhysicsHooks::Get();
        PhysicsObjectHooks::SetInstance(PhysicsObjectLink::Get());
        InstallGlassPhysicsLink();
        InstallGlassHooks();
        host.world = &world;
        gWorldHost = &host;
    }

    void TearDown() override
    {
        // The World is released first, while gGlassHooks, the physics hooks and the engine it was
        // set up with are still in place; the globals are then cleared in roughly the reverse
        // order of SetUp.
        world.Release();
        gWorldHost = nullptr;
        gGlassHooks = nullptr;
        gGlassBodyHooks = oldBodies;
        PhysicsGlassHooks::SetInstance(nullptr);
        PhysicsObjectHooks::SetInstance(nullptr);
        gPhysicsHooks = nullptr;
        PhysicsEngineLink::Get()->DeletePhysicsEngine(engine);
        ScriptedTest::TearDown();
        // The tuning values are restored only after the base TearDown, from the copy taken in
        // SetUp.
        gGlassActivationDelay = tuning[0];
        gGlassActivationSpeed = tuning[1];
        gGlassTimeToDelete = tuning[2];
        gGlassTimeToDeleteRnd = tuning[3];
        gGlassExplosionRangeModifier = tuning[4];
    }

    // A flat pane of columns x rows quads (two triangles each) in the plane
    // y = height, from (x0, z0) to (x0 + width, z0 + depth), put into the
    // level as the mesh-pack loader does.
    Glass* AddPane(const char* name, int columns = 1, int rows = 1, float width = 2.0f, float depth = 2.0f,
                   float x0 = -1.0f, float z0 = -1.0f, float height = 1.0f)
    {
        // Vertices are laid out row by row, (columns + 1) per row, so the vertex at row r, column
        // c has index r * (columns + 1) + c. Columns and rows must be at least 1 because u and v
        // divide by them, and the vertex count must fit a uint16_t index.
        WorldMesh* m = new WorldMesh();
        m->name = String(name);
        m->flags |= MESH_FLAG_NTU;
        m->groups.Resize(1);
        for (int r = 0; r <= rows; ++r) {
            for (int c = 0; c <= columns; ++c) {
                const float u = static_cast<float>(c) / static_cast<float>(columns);
                const float v = static_cast<float>(r) / static_cast<float>(rows);
                m->vertices.Push(MeshVertex{x0 + u * width, height, z0 + v * depth, {0.0f, 1.0f, 0.0f, u, v}});
            }
        }
        for (int r = 0; r < rows; ++r) {
            for (int c = 0; c < columns; ++c) {
                // a and b are neighbours along a row, and d and e sit one row further on. With one
                // column and one row the vertices are 0..3, and the quad becomes the triangles (0,
                // 2, 3) and (0, 3, 1).
                const int a = r * (columns + 1) + c, b = a + 1, d = a + columns + 1, e = d + 1;
                for (int i : {a, d, e, a, e, b})
                    m->indices.Push(static_cast<uint16_t>(i));
            }
        }
        // A single group covers the whole pane: 2 * columns * rows triangles.
        m->groups[0].primitiveCount = static_cast<uint32_t>(m->indices.Count() / 3);
        m->ComputeBounds();
        world.AddEntity(m);
        world.RegisterMesh(m);
        // gGlassHooks is set by InstallGlassHooks in SetUp, so AddPane can only be used after
        // SetUp has run.
        Glass* glass = gGlassHooks->CreateGlass(world, m);
        world.glasses.Push(glass);
        return glass;
    }

    // The level's physics world, with a body for every level mesh.
    void StartPhysics()
    {
        world.physicsWorld = gPhysicsHooks->CreatePhysicsWorld(&world, 5.0f, 0.3f);
        // ASSERT_NE returns from StartPhysics only; the calling test goes on unless it checks for
        // a fatal failure itself.
        ASSERT_NE(world.physicsWorld, nullptr);
        gPhysicsHooks->BuildLevelPhysics(world.physicsWorld);
        gPhysicsHooks->StartPhysicsWorld(world.physicsWorld, false);
    }

    World world;
    Host host;
    PhysicsEngine* engine = nullptr;
    GlassBodyHooks* oldBodies = nullptr;
    std::vector<float> tuning;
};
