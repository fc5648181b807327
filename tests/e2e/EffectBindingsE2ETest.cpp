// The effect and drawing entries on the real server, which has no renderer:
// decals, visibility, textures and particle effects answer "none", while the
// level's fog volumes take and give back their settings.
#include "e2e/ServerProcess.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The hooked Game:LoadLevel runs the saved original first, so the level's named entities exist,
// then adds one key=value entry per check to out and joins them into a single MsgBox; the expected
// string below must list the keys in the order of the table.insert calls.
TEST(EffectBindingsE2E, ServerAnswersWithoutARendererAndFogVolumesWork)
{
    ServerProcess server;
    // Fog.Setup becomes an empty function before the level loads, so the first read of
    // hall_a_volfog is expected at 255,255,255,20 rather than the colour 160 128 96 and density 12
    // the demo game reports in the next test.
    server.AppendToLoader(R"(
Fog.Setup = function() end
local loadLevel = Game.LoadLevel
function Game:LoadLevel(name)
    loadLevel(self, name)
    local out = {}
    local floor = WORLD.FindEntityByName("hall_a_floor")
    local decal = ENTITY.SpawnDecal(floor, "blood", 1, 0, 1, 0, 1, 0)
    table.insert(out, "decal=" .. tostring(decal))
    table.insert(out, "oriented=" .. tostring(ENTITY.SpawnOrientedDecal(floor, "blood", 1, 0, 1, 0, 1, 0, 1, 0, 0)))
    table.insert(out, "static=" .. tostring(ENTITY.SpawnStaticDecal(floor, "notex", 1, 0, 1, 0, 1, 0, 1, 0, 0, 0, 0, 1)))
    table.insert(out, "visible=" .. tostring(ENTITY.PortalVisibilityTest(floor)))
    local texture = MATERIAL.Create("hud/crosshair", 0)
    table.insert(out, "texture=" .. tostring(texture))
    local w, h = MATERIAL.Size()
    local fw, fh = MATERIAL.Size(ToLightUD(12345))
    table.insert(out, string.format("size=%d,%d forged=%d,%d", w, h, fw, fh))
    MATERIAL.Release(ToLightUD(12345))
    MATERIAL.SetPriority(ToLightUD(12345), 3)
    MATERIAL.Replace("hud/crosshair", "hud/other")
    local fx = ENTITY.Create(0)
    table.insert(out, "emitter=" .. tostring(PARTICLE.AddEmitter(fx, "sparks")) .. "," ..
                      tostring(PARTICLE.AddEmitter(0, "sparks")))
    PARTICLE.SetParentOffset(fx, 0, 1, 0, "head", 0, 0, 0, 0.1, 0.2, 0.3)
    PARTICLE.Die(fx)
    PARTICLE.SetupEmitter(fx, 0, 1, 0, 0, 0, 0, 0, 0)
    PARTICLE.Restart(fx)
    BILLBOARD.SetupCorona(fx, 1, 0.5, 0.5, 1, 2, 3, 20, 80, 1, "flare", 0, 3, true, true)
    BILLBOARD.SetupCorona(floor)
    ENTITY.UpdateDecal(floor, fx, 1, 0, 1, 0, 1, 0)
    ENTITY.ReloadDecalSystem()
    ENTITY.Draw(floor)
    ENTITY.RenderBBox(floor)
    ENTITY.AttachTrailToBones(fx, floor, "a", nil, "b")
    ENTITY.UpdatePart(fx)
    local volume = WORLD.FindEntityByName("hall_a_volfog")
    local r, g, b, d = FOGVOL.GetProperties(volume)
    table.insert(out, string.format("fog=%d,%d,%d,%g", r, g, b, d))
    -- Packed 0xAARRGGBB: red 16, green 32, blue 48.
    FOGVOL.Setup(volume, 0x7F102030, 7.5)
    r, g, b, d = FOGVOL.GetProperties(volume)
    table.insert(out, string.format("set=%d,%d,%d,%g", r, g, b, d))
    -- Index 0, a plain entity and the floor are no fog volumes: no results.
    local count0 = select("#", FOGVOL.GetProperties(0))
    local countPlain = select("#", FOGVOL.GetProperties(fx))
    FOGVOL.Setup(fx, 0x7F102030, 7.5)
    table.insert(out, "none=" .. count0 .. "," .. countPlain .. "," .. select("#", FOGVOL.GetProperties(floor)))
    -- The light entries find no light on the server and change nothing.
    LIGHT.SetFalloff(volume, 4, 8, 60)
    LIGHT.SetIntensity(volume, 3)
    r, g, b, d = FOGVOL.GetProperties(volume)
    table.insert(out, string.format("after=%d,%d,%d,%g", r, g, b, d))
    MsgBox("Effects: " .. table.concat(out, " "))
end
)");
    server.Start({"+interface", "127.0.0.1"});
    // Traced values: 0x7F102030 packs the bytes 0x10, 0x20 and 0x30, read back as 16, 32, 48, with
    // density 7.5 unchanged; none=0,0,0 counts zero results for index 0, the plain entity and the
    // floor; after= equal to set= shows the LIGHT calls left the volume as it was; size=-1,-1
    // holds for the nil texture and the forged handle alike.
    const std::string expected = "Script Message: Effects: decal=nil oriented=nil static=0 visible=false "
                                 "texture=nil size=-1,-1 forged=-1,-1 emitter=0,0 fog=255,255,255,20 "
                                 "set=16,32,48,7.5 none=0,0,0 after=16,32,48,7.5";
    ASSERT_TRUE(server.WaitForOutput(expected)) << server.Output();
    ASSERT_TRUE(server.WaitForOutput("Map DM_Sacred")) << server.Output();
    server.Type("quit\r");
    // Exit code 0 after quit shows that the calls with the forged handle 12345 and the nil texture
    // left the server able to end normally.
    EXPECT_EQ(server.WaitForExit(), 0) << server.Output();
}

// The demo game sets hall a's fog volume at level load and shows it read back.
TEST(EffectBindingsE2E, DemoGameSetsTheLevelFogVolumeAtLoad)
{
    ServerProcess server;
    server.SetTerminalSize(24, 200);
    // Nothing is appended to the loader here, so the fog line can only come from the demo game's
    // own scripts.
    server.Start({"+interface", "127.0.0.1"});
    ASSERT_TRUE(server.WaitForOutput("Fog volume hall_a_volfog: colour 160 128 96, density 12")) << server.Output();
    server.Type("quit\r");
    EXPECT_EQ(server.WaitForExit(), 0) << server.Output();
}

// A wrong argument type is a script error, whose report ends the server,
// whether or not the entity is a fog volume.
TEST(EffectBindingsE2E, WrongArgumentTypeEndsTheServer)
{
    // Each call passes a value of the wrong type; the first two give FOGVOL.Setup a real fog
    // volume and index 0, so the error is expected on both paths.
    const char* calls[] = {
        "FOGVOL.Setup(WORLD.FindEntityByName('hall_a_volfog'), {})",
        "FOGVOL.Setup(0, 1, {})",
        "LIGHT.SetFalloff(0, 'far')",
        "MATERIAL.Create({})",
        "PARTICLE.AddEmitter(0, {})",
        "ENTITY.SpawnStaticDecal(0, {})",
        "BILLBOARD.SetupCorona(0, 1, 0.5, 0.5, 1, 2, 3, 20, 80, 1, {})",
        "PARTICLE.SetParentOffset(0, 0, 0, 0, {})",
    };
    // A fresh server per call, because the error report ends the process and so each run can test
    // only one call.
    for (const char* call : calls) {
        ServerProcess server;
        server.AppendToLoader(std::string("local loadLevel = Game.LoadLevel\n"
                                          "function Game:LoadLevel(name)\n"
                                          "    loadLevel(self, name)\n    ") +
                              call + "\nend\n");
        server.Start();
        // A nonzero exit code is the sign that the script error ended the server rather than being
        // passed over.
        EXPECT_NE(server.WaitForExit(), 0) << call << "\n" << server.Output();
        const std::string& output = server.Output();
        EXPECT_NE(output.find("Script Error: "), std::string::npos) << call << "\n" << output;
        // Lua's standard argument error text, so the failure came from the argument check and not
        // from some other script error.
        EXPECT_NE(output.find("bad argument #"), std::string::npos) << call << "\n" << output;
    }
}

} // namespace
