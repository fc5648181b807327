// The WORLD library's portal listings, script-made anti-portals, switch
// zones and presentation settings, on a real World.
#include "bindings/BindingFixture.h"

#include "bindings/ScriptLibraries.h"
#include "world/AntiPortal.h"
#include "world/Portal.h"
#include "world/WorldMesh.h"
#include "world/Zone.h"

#include <string>
#include <vector>

namespace {

class WorldQueries : public BindingFixture {
protected:
    // A level mesh in the World's table and active list, its index in the
    // script global of that name.
    WorldMesh* LevelMesh(WorldMesh* mesh, const char* global)
    {
        // The mesh goes both onto the World's entity list and into its mesh table; a mesh in only
        // one of them is not treated as a level mesh by the anti-portal entry.
        world.AddEntity(mesh);
        world.RegisterMesh(mesh);
        // Scripts refer to the mesh by the index held in this global, not by a pointer.
        gScript.DoString("%s = %d", global, mesh->index);
        return mesh;
    }
    // Returns the zone so a test can check how many anti-portals it gained.
    Zone* BoxZone(const Vector3& min, const Vector3& max)
    {
        Zone* zone = new Zone();
        zone->box = AABB(min, max);
        world.zones.Push(zone);
        return zone;
    }
};

TEST_F(WorldQueries, PortalsAndAntiPortalsAreListedByNameInTheWorldsOrder)
{
    // Shown joins a chunk's results with commas. Before anything is pushed, the portal table has
    // length 0 and the anti-portal table has no first key.
    EXPECT_EQ(Shown("table.getn(WORLD.EnumeratePortals()), next(WORLD.EnumerateAntiPortals())"), "0,nil");
    // The listing is expected in push order.
    for (const char* name : {"door_portal", "hall_portal"}) {
        Portal* p = new Portal();
        p->name = String(name);
        world.portals.Push(p);
    }
    AntiPortal* wall = new AntiPortal();
    wall->name = String("wall_antyp");
    world.antiPortals.Push(wall);
    EXPECT_EQ(Shown("unpack(WORLD.EnumeratePortals())"), "door_portal,hall_portal");
    EXPECT_EQ(Shown("unpack(WORLD.EnumerateAntiPortals())"), "wall_antyp");
}

TEST_F(WorldQueries, AClosedMeshBecomesAnEnabledAntiPortalOfTheZonesItTouches)
{
    // Resetting the counter makes the expected name below end in 0.
    gAntiPortalCounter = 0;
    // The near zone, -1 to 5 on each axis, encloses the pillar built at the origin. The far zone,
    // 50 to 60, does not touch it, so only the near zone should list the new anti-portal.
    Zone* near = BoxZone(Vector3(-1, -1, -1), Vector3(5, 5, 5));
    Zone* far = BoxZone(Vector3(50, 50, 50), Vector3(60, 60, 60));
    LevelMesh(MakeBoxMesh("pillar", 0, 0, 0, 2, 2, 2), "BOX");
    // The call returns the name it gave the new anti-portal.
    EXPECT_EQ(Shown("WORLD.CreateEnabledAntiPortalFromClosedConvexMesh(BOX)"), "pillar_antyp0");
    ASSERT_EQ(world.antiPortals.Count(), 1);
    EXPECT_FALSE(world.antiPortals[0]->disabled);
    EXPECT_EQ(near->antiPortals.Count(), 1);
    EXPECT_EQ(far->antiPortals.Count(), 0);
    EXPECT_EQ(Shown("WORLD.IsAntiPortalEnabled('pillar_antyp0')"), "true");
}

// Anything but a closed level mesh makes nothing: a flat mesh, a plain
// entity, a Model-less index, no index at all.
TEST_F(WorldQueries, NoAntiPortalFromAnOpenMeshOrAnEntityThatIsNoLevelMesh)
{
    // This zone is large enough to hold every candidate, so each failure below comes from the
    // candidate and not from a lack of zones.
    BoxZone(Vector3(-10, -10, -10), Vector3(10, 10, 10));
    LevelMesh(MakeQuadMesh("sheet", 0), "QUAD");
    // A plain entity has an index but is never registered as a level mesh.
    gScript.DoString("PLAIN = %d", NewEntity()->index);
    // The empty entry makes a call with no argument. Every call must return nothing, and the
    // counts after the loop show nothing was made.
    for (const char* call : {"QUAD", "PLAIN", "0", "-1", "9999", ""}) {
        EXPECT_EQ(Shown(std::string("WORLD.CreateEnabledAntiPortalFromClosedConvexMesh(") + call + ")"), "")
            << call;
    }
    EXPECT_EQ(world.antiPortals.Count(), 0);
    EXPECT_EQ(world.zones[0]->antiPortals.Count(), 0);
}

TEST_F(WorldQueries, SwitchZonesAndEffectSwitchesFollowTheirArguments)
{
    // A pointer to member names the World byte each case sets, so one loop checks all four calls.
    const struct {
        const char* call;
        uint8_t World::*field;
        int expected;
    } cases[] = {
        {"WORLD.UseSwitchZones(false)", &World::switchZonesOff, 1},
        {"WORLD.UseSwitchZones()", &World::switchZonesOff, 0},
        {"WORLD.EnableGhostsFX(2)", &World::ghostsFx, 1},
        {"WORLD.EnableGhostsFX()", &World::ghostsFx, 0},
    };
    for (const auto& c : cases) {
        Run(c.call);
        EXPECT_EQ(world.*c.field, c.expected) << c.call;
    }
    // A boolean and a number both store 1.
    Run("WORLD.EnableDemonFX(true) WORLD.EnableSuperDemonFX(1)");
    EXPECT_EQ(world.demonFx.on, 1);
    EXPECT_EQ(world.demonFx.superOn, 1);
    // No argument and false both store 0.
    Run("WORLD.EnableDemonFX() WORLD.EnableSuperDemonFX(false)");
    EXPECT_EQ(world.demonFx.on, 0);
    EXPECT_EQ(world.demonFx.superOn, 0);
}

TEST_F(WorldQueries, PresentationSettingsAreStoredWithTheirDefaults)
{
    // The adjacent literals join as ")WORLD" with no space, which Lua still reads as separate
    // statements.
    Run("WORLD.SetFarClipDist(900) WORLD.SetDynamicSpecular(255, 51, 0, 12)"
        "WORLD.DemonFXParams() WORLD.DemonFXWarp(0.5) WORLD.BloomFXParams(nil, 2, -1)");
    EXPECT_FLOAT_EQ(world.farClipDistance, 900.0f);
    // Colour channels are scaled from bytes: 255/255 gives 1 and 51/255 gives 0.2. The fourth
    // argument, 12, is stored unscaled in w.
    EXPECT_FLOAT_EQ(world.dynamicSpecular.x, 1.0f);
    EXPECT_FLOAT_EQ(world.dynamicSpecular.y, 0.2f);
    EXPECT_FLOAT_EQ(world.dynamicSpecular.w, 12.0f);
    // DemonFXParams with no arguments leaves the first four defaults. The fifth matches the 0.5
    // given to DemonFXWarp.
    const float demon[5] = {1.0f, 0.0f, 0.3f, 0.7f, 0.5f};
    for (int i = 0; i < 5; i++)
        EXPECT_FLOAT_EQ(world.demonFx.values[i], demon[i]) << i;
    // The nil first argument takes the default 0.25. The -1 is stored as the all-ones 32-bit
    // colour, and the missing last argument gives 0.8.
    EXPECT_FLOAT_EQ(world.bloomParams.a, 0.25f);
    EXPECT_FLOAT_EQ(world.bloomParams.b, 2.0f);
    EXPECT_EQ(world.bloomParams.colour, 0xFFFFFFFFu);
    EXPECT_FLOAT_EQ(world.bloomParams.c, 0.8f);
    // A missing distance stores 0 rather than keeping 900.
    Run("WORLD.SetFarClipDist()");
    EXPECT_FLOAT_EQ(world.farClipDistance, 0.0f);
}

// Five numbers, two colours, four numbers, two flags, four numbers.
TEST_F(WorldQueries, SetupWaterStoresItsArgumentsInOrder)
{
    Run("WORLD.SetupWater(1, 2, 3, 4, 5, 255, 0, 51, 0, 255, 0, 12, 13, 14, 15, true, true, 18, 19, 20, 21)");
    const WaterSettings& w = world.water;
    EXPECT_FLOAT_EQ(w.first[0], 1.0f);
    EXPECT_FLOAT_EQ(w.first[4], 5.0f);
    // Colours keep bytes: 0..255 in, opaque.
    EXPECT_EQ(w.colour.r, 255);
    EXPECT_EQ(w.colour.g, 0);
    EXPECT_EQ(w.colour.b, 51);
    EXPECT_EQ(w.colour.a, 255);
    EXPECT_EQ(w.secondColour.r, 0);
    EXPECT_EQ(w.secondColour.g, 255);
    EXPECT_FLOAT_EQ(w.second[0], 12.0f);
    EXPECT_FLOAT_EQ(w.second[3], 15.0f);
    // The two true flags set bits 0 and 2, giving 0x5.
    EXPECT_EQ(w.flags, 0x5u);
    EXPECT_FLOAT_EQ(w.third[0], 18.0f);
    EXPECT_FLOAT_EQ(w.third[3], 21.0f);
    // The nils store 0. A false first flag with a second flag of 1 leaves only bit 2, giving 0x4.
    Run("WORLD.SetupWater(nil, nil, nil, nil, nil, nil, nil, nil, nil, nil, nil, nil, nil, nil, nil, false, 1)");
    EXPECT_EQ(world.water.flags, 0x4u);
    EXPECT_FLOAT_EQ(world.water.first[0], 0.0f);
}

// No renderer: the dynamic lights store only their mode (the per-pixel
// flag, which needs a device to judge, stays as it was), and the camera and
// render-target entries only read their arguments.
TEST_F(WorldQueries, WithoutARendererOnlyTheStoredPartsChange)
{
    // Each stored per-pixel value is tried with both modes, so the flag is shown to be untouched
    // whatever it held before.
    for (const uint8_t perPixel : {0, 1}) {
        for (const int mode : {0, 2}) {
            world.dynamicLightsPerPixel = perPixel;
            Run(("WORLD.SetDrawDynLights(" + std::to_string(mode) + ")").c_str());
            EXPECT_EQ(world.dynamicLightsMode, mode);
            EXPECT_EQ(world.dynamicLightsPerPixel, perPixel) << "mode " << mode;
        }
    }
    for (const char* call : {"WORLD.SetGameVisible(true)", "WORLD.SetupSky(1)", "WORLD.EnableOcclude(false)",
                             "WORLD.EnableOccludeAntiPortals()", "WORLD.SetRenderTarget(2, 3, 1, 0.5, 2, 0.5, 3, 1)",
                             "WORLD.SetRenderTarget(1, 99)"})
        EXPECT_EQ(Shown(call), "") << call;
    // pcall catches the error raised for the table given as the fifth argument. Arguments are
    // checked even with no renderer.
    gScript.DoString("OK, ERR = pcall(WORLD.SetRenderTarget, 1, 2, 1, 0.5, {}, 1)");
    EXPECT_FALSE(Global("OK").ToBool());
    EXPECT_NE(std::string(Global("ERR").ToString()).find("bad argument #5"), std::string::npos);
}

TEST_F(WorldQueries, WithoutAWorldTheListingsAreEmptyAndNothingIsMade)
{
    // With no World, the listings return empty tables and the setters change nothing.
    engine.world = nullptr;
    EXPECT_EQ(Shown("next(WORLD.EnumeratePortals()), next(WORLD.EnumerateAntiPortals())"), "nil,nil");
    EXPECT_EQ(Shown("WORLD.CreateEnabledAntiPortalFromClosedConvexMesh(1)"), "");
    Run("WORLD.SetFarClipDist(5) WORLD.SetupWater(1) WORLD.UseSwitchZones(false)");
    // 4096 is the fixture World's starting value, so SetFarClipDist(5) did not reach it.
    EXPECT_FLOAT_EQ(world.farClipDistance, 4096.0f);
    // The World is restored so the fixture's teardown finds it again.
    engine.world = &world;
}

} // namespace
