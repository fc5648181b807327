#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "ServerProcess.h"

namespace {

// Render data the server must never read: shader scripts that break the
// parser, effects and programs that are no compiled code, textures that are
// no images; loose and packed.
void AddBrokenRenderData(ServerProcess& server)
{
    const std::string longWord(600, 'w');
    server.WriteFile("data/shaders/scripts/default.shader",
                     "hall_a_floor\n{\n  pass\n  {\n    map " + longWord + "\n    blend {{{\n");
    server.WriteFile("data/shaders/scripts/broken.shader", "}}}} pass pass pass texop[ 99999999999999999999\n");
    server.WriteFile("data/shaders/effects/broken.fxo", std::string("\x01\x02\x03 not an effect", 18));
    server.WriteFile("data/shaders/ntu.vso", "not a program");
    server.WriteFile("data/shaders/palskin.vso", std::string(20000, '\xff'));
    server.WriteFile("data/textures/special/notex.tga", "not an image");
    server.WriteFile("data/textures/hall_a_floor.dds", std::string(7, '\0'));
    ASSERT_TRUE(server.WritePack("data/shaders.pak", "scripts/packed.shader", "{ { { unterminated"));
    ASSERT_TRUE(server.WritePack("data/textures.pak", "special/white.tga", "\xff\xd8 truncated"));
}

bool AnyShaderLog(const std::string& root)
{
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
        if (entry.path().filename() == "shader.log")
            return true;
    return false;
}

// The server has no renderer: with broken render data beside the demo level
// it loads the level and runs as always, makes no light (which would need
// the renderer) and writes no shader log.
TEST(BrokenRenderDataE2E, TheServerLoadsItsLevelWithoutReadingRenderData)
{
    ServerProcess server;
    AddBrokenRenderData(server);
    server.AppendToLoader(R"(
local loadLevel = Game.LoadLevel
function Game:LoadLevel(name)
    loadLevel(self, name)
    MsgBox("Level " .. name .. " light=" .. ENTITY.Create(2, "l", "l") .. " environment=" .. ENTITY.Create(9, "e", "e"))
end
)");
    server.Start();
    ASSERT_TRUE(server.WaitForOutput("Script Message: Level DM_Sacred light=0 environment=0")) << server.Output();
    ASSERT_TRUE(server.WaitForOutput("Map DM_Sacred")) << server.Output();
    server.Type("quit\r");
    EXPECT_EQ(server.WaitForExit(), 0) << server.Output();
    EXPECT_FALSE(AnyShaderLog(server.Root()));
}

} // namespace
