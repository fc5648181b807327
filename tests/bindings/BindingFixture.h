#pragma once

#include "script/ScriptFixture.h"
#include "world/WorldTestUtil.h"

#include "bindings/ScriptPhysicsHooks.h"
#include "engine/Engine.h"
#include "world/Entity.h"
#include "world/World.h"

#include <string>

// A real script state over an Engine that holds a World, with a Lua helper
// Show(...) that turns results into one text ("0,0,0", "nil", "" for none).
class BindingFixture : public ScriptFixture {
protected:
    void SetUp() override
    {
        ScriptFixture::SetUp();
        engine.world = &world;
        gEngine = &engine;
        host.world = &world;
        gWorldHost = &host;
        Run("function Show(...) local t = {} for i = 1, select('#', ...) do "
            "local v = select(i, ...) t[i] = type(v) == 'number' and string.format('%.6g', v) or tostring(v) "
            "end return table.concat(t, ',') end");
    }
    void TearDown() override
    {
        world.Release();
        engine.world = nullptr;
        gEngine = nullptr;
        gWorldHost = nullptr;
        ScriptPhysicsHooks::Set(nullptr);
        ScriptFixture::TearDown();
    }

    // Show(<call>) as a text.
    std::string Shown(const std::string& call)
    {
        gScript.DoString("SHOWN = Show(%s)", call.c_str());
        return Global("SHOWN").ToString();
    }

    Entity* Entity_(int index) { return world.GetEntityByIndex(index); }

    // A new plain entity in the World's table and active list.
    Entity* NewEntity()
    {
        Entity* e = world.CreateEntity(ENTITY_PLAIN, nullptr, nullptr, 1.0f, false);
        world.AddEntity(e);
        return e;
    }

    Engine engine;
    World world;
    TestWorldHost host;
};
