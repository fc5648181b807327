/*
 * Each test runs the dedicated server as a child process through ServerProcess, in its own copied
 * tree with its own UDP port, and checks what it prints or how it exits. A test may write
 * Bin/config.ini or append Lua to the loader before Start. It then either waits for a console text
 * and types "quit", or lets a script call Exit() and waits for the exit status. Its checks search
 * the collected output for "Script Message:" lines from MsgBox and "Script Error:" lines from
 * failures, and expect a status of zero only on a clean end.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "ServerProcess.h"

namespace {

// Reports what the Engine received, then ends the server deliberately.
const char* const ReportLevelAndExit = R"(
function Game:LoadLevel(name)
    MsgBox("map=" .. name .. " port=" .. tostring(DuskMenu.port) .. " passwd=" .. tostring(DuskMenu.passwd))
    Exit()
end
)";

// Reads the whole file as bytes; a file that cannot be opened gives an empty string, so the find
// checks that follow fail with the text shown.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(ServerE2E, QuitOnTheConsoleSavesTheConfigurationAndEndsCleanly)
{
    ServerProcess server;
    server.Start();
    // The console shows the loaded map once start-up (and its save) is done.
    ASSERT_TRUE(server.WaitForOutput("Map DM_Sacred")) << server.Output();
    // Start already wrote a config holding the test's port, so removing it here means that finding
    // the file after exit proves the quit command wrote it.
    server.RemoveFile("Bin/config.ini");
    server.Type("quit\r");
    EXPECT_EQ(server.WaitForExit(), 0) << server.Output();
    ASSERT_TRUE(server.FileExists("Bin/config.ini"));
    std::string config = ReadFile(server.Root() + "/Bin/config.ini");
    // The expected port is the one ServerProcess picked and wrote into the first config, so the
    // saved file must carry that value forward.
    EXPECT_NE(config.find("ServerPort = " + std::to_string(server.Port())), std::string::npos) << config;
}

TEST(ServerE2E, DemoLevelLoadsIntoTheWorld)
{
    ServerProcess server;
    server.AppendToLoader(R"(
local loadLevel = Game.LoadLevel
function Game:LoadLevel(name)
    loadLevel(self, name)
    MsgBox("level file=" .. WORLD.GetFileName())
    Exit()
end
)");
    server.Start();
    EXPECT_EQ(server.WaitForExit(), 0);
    EXPECT_NE(server.Output().find("Script Message: level file=dm_sacred.mpk"), std::string::npos) << server.Output();
}

TEST(ServerE2E, MissingLevelsPackIsReported)
{
    ServerProcess server;
    // Without the levels pack the loader only calls Exit(), so the server ends on its own after
    // reporting the missing pack.
    server.RemoveFile("data/levels.pak");
    server.AppendToLoader("Exit()");
    server.Start();
    EXPECT_EQ(server.WaitForExit(), 0);
    EXPECT_NE(server.Output().find("levels not registered"), std::string::npos) << server.Output();
}

TEST(ServerE2E, ConfiguredMapAndPortWinOverTypedOnes)
{
    ServerProcess server;
    server.WriteConfig("ServerMapsFFA = { \"Arena\", \"Hall\" }\n");
    server.AppendToLoader(ReportLevelAndExit);
    // Start writes no config of its own here because WriteConfig already did, and that config
    // holds the test's port. The typed port 1234 and map Typed must lose to it and to the first
    // configured map, Arena.
    server.Start({"+port", "1234", "+map", "Typed", "+password", "secret7"});
    EXPECT_EQ(server.WaitForExit(), 0) << server.Output();
    // The password reached the Engine but not the script state.
    std::string expected = "Script Message: map=Arena port=" + std::to_string(server.Port()) + " passwd=nil";
    EXPECT_NE(server.Output().find(expected), std::string::npos) << server.Output();
}

TEST(ServerE2E, NoArgumentsStartTheDefaults)
{
    ServerProcess server;
    // An empty FFA map list leaves no configured map, so the level falls back to DM_Sacred.
    server.WriteConfig("ServerMapsFFA = {}\n");
    server.AppendToLoader(ReportLevelAndExit);
    server.Start();
    EXPECT_EQ(server.WaitForExit(), 0) << server.Output();
    EXPECT_NE(server.Output().find("Script Message: map=DM_Sacred port=" + std::to_string(server.Port())),
              std::string::npos)
        << server.Output();
}

TEST(ServerE2E, UnknownGameModeKeepsTheConfiguredMapList)
{
    ServerProcess server;
    // With a game mode other than the known ones, the server keeps the plain ServerMaps list, so
    // its only entry "Own" becomes the map.
    server.WriteConfig("GameMode = \"Custom\"\nServerMaps = { \"Own\" }\n");
    server.AppendToLoader(ReportLevelAndExit);
    server.Start();
    EXPECT_EQ(server.WaitForExit(), 0) << server.Output();
    EXPECT_NE(server.Output().find("Script Message: map=Own"), std::string::npos) << server.Output();
}

TEST(ServerE2E, TypedPasswordReachesTheServerStart)
{
    ServerProcess server;
    // Only letters and digits make a valid password: the start fails.
    server.Start({"+password", "bad!pw"});
    // Only a nonzero status is required, since the exact failure code is not checked.
    EXPECT_NE(server.WaitForExit(), 0);
    EXPECT_NE(server.Output().find("Server initialization failed!"), std::string::npos) << server.Output();
}

TEST(ServerE2E, ValuesFromTheCommandLineStayStrings)
{
    ServerProcess server;
    server.AppendToLoader(R"(
function Game:LoadLevel(name)
    MsgBox("name=" .. DuskMenu.playerName)
    Exit()
end
)");
    // The name closes a Lua long string and calls Exit(), so if the value were ever spliced into
    // script source it would run as code. Finding it printed verbatim shows it arrived as a plain
    // string.
    server.Start({"+name", "x\"]]..Exit()..[[\""});
    EXPECT_EQ(server.WaitForExit(), 0) << server.Output();
    EXPECT_NE(server.Output().find("Script Message: name=x\"]]..Exit()..[[\""), std::string::npos)
        << server.Output();
}

TEST(ServerE2E, ExtraPacksBesideTheDataAreMountedOverIt)
{
    ServerProcess server;
    // The pak tool packs the stock loader plus two extra lines into data/extra.dhm. The message
    // can only appear if the pack's loader is used in place of the tree's own copy.
    ASSERT_TRUE(server.WritePack("data/extra.dhm", "lscripts/loader.lua",
                                 ServerProcess::LoaderText() + "\nMsgBox(\"from the extra pack\")\nExit()\n"));
    server.Start();
    EXPECT_EQ(server.WaitForExit(), 0);
    EXPECT_NE(server.Output().find("Script Message: from the extra pack"), std::string::npos) << server.Output();
}

TEST(ServerE2E, MsgBoxPrintsAScriptMessage)
{
    ServerProcess server;
    server.AppendToLoader("MsgBox(\"x\")\nExit()");
    server.Start();
    EXPECT_EQ(server.WaitForExit(), 0);
    EXPECT_NE(server.Output().find("Script Message: x"), std::string::npos) << server.Output();
}

TEST(ServerE2E, ScriptErrorEndsTheServerWithAFailure)
{
    ServerProcess server;
    // The error is raised at the loader's top level, so it fails during start-up, before any level
    // loads.
    server.AppendToLoader("error(\"broken rule\")");
    server.Start();
    EXPECT_NE(server.WaitForExit(), 0);
    EXPECT_NE(server.Output().find("Script Error: "), std::string::npos) << server.Output();
    EXPECT_NE(server.Output().find("broken rule"), std::string::npos) << server.Output();
}

TEST(ServerE2E, ErrorInATickCallbackEndsTheServerThroughThePanicRoad)
{
    ServerProcess server;
    // Indexing a nil local fails on the first tick, after start-up has gone through.
    server.AppendToLoader("function Game_Tick(delta) local t = nil; t.x = 1 end");
    server.Start();
    EXPECT_NE(server.WaitForExit(), 0);
    EXPECT_NE(server.Output().find("Script Error: "), std::string::npos) << server.Output();
}

TEST(ServerE2E, StoreIntoAnEngineLibraryEndsTheServer)
{
    ServerProcess server;
    server.AppendToLoader(R"(
local function StoreIntoLibrary()
    ENTITY.MyFunction = function() end
end
StoreIntoLibrary()
MsgBox("survived")
Exit()
)");
    server.Start();
    EXPECT_NE(server.WaitForExit(), 0);
    // The panic road prints the call stack (source:line:function), not a
    // Lua error message.
    const std::string& output = server.Output();
    size_t error = output.find("Script Error: ");
    ASSERT_NE(error, std::string::npos) << output;
    // The frame is searched only after the error marker, so a "Loader.lua:" text printed earlier
    // cannot satisfy the check.
    size_t frame = output.find("Loader.lua:", error);
    ASSERT_NE(frame, std::string::npos) << output;
    EXPECT_NE(output.find(":StoreIntoLibrary", frame), std::string::npos) << output;
    // A missing "survived" shows that the store stopped the script before its MsgBox ran.
    EXPECT_EQ(output.find("survived"), std::string::npos);
}

TEST(ServerE2E, DemoScriptsDefineEveryCallbackOfTheEngine)
{
    ServerProcess server;
    // Each engine callback that is not a function adds its name to the list. "missing:." therefore
    // means every name was defined, along with the DuskMenu and Hud tables.
    server.AppendToLoader(R"(
local missing = ""
local methods = { "Init", "LoadLevel", "Close", "OnSwitchToState", "BeforeChangeGameType",
    "AfterChangeGameType", "AfterWorldSynchronization", "OnPlay", "AfterNewClientConnected",
    "AfterClientDisconnected" }
for i = 1, table.getn(methods) do
    if type(Game[methods[i]]) ~= "function" then missing = missing .. " Game:" .. methods[i] end
end
local globals = { "Game_Tick", "Game_Tick2", "Game_GC", "Game_GetMsg", "Game_GetLevelMapSize",
    "Game_InterpretVariable", "Game_SetupCustomGameSpyVariables", "CPlayer_SetupAction", "GetNetEvent",
    "DuskMenu_MultiplayerErrorCallback", "Hud_OnConsoleCommand", "Hud_OnConsoleTab",
    "Game_BackupServerSettings" }
for i = 1, table.getn(globals) do
    if type(_G[globals[i]]) ~= "function" then missing = missing .. " " .. globals[i] end
end
if type(DuskMenu) ~= "table" then missing = missing .. " DuskMenu" end
if type(Hud) ~= "table" then missing = missing .. " Hud" end
MsgBox("missing:" .. missing .. ".")
Exit()
)");
    server.Start();
    EXPECT_EQ(server.WaitForExit(), 0) << server.Output();
    EXPECT_NE(server.Output().find("Script Message: missing:."), std::string::npos) << server.Output();
}

TEST(ServerE2E, ConstantLibrariesAndTheEngineRandom)
{
    ServerProcess server;
    // Two hundred draws of math.random(3) must all be whole numbers from 1 to 3. The reversed
    // range 5, 4 must raise an error whose message pcall returns. INP is expected to be a constant
    // table and CONSOLE not.
    server.AppendToLoader(R"(
local ok = true
for i = 1, 200 do
    local r = math.random(3)
    if r < 1 or r > 3 or r ~= math.floor(r) then ok = false end
end
local _, message = pcall(math.random, 5, 4)
MsgBox("INP=" .. tostring(table.isconstant(INP)) .. " CONSOLE=" .. tostring(table.isconstant(CONSOLE)) ..
       " range=" .. tostring(ok) .. " empty=" .. tostring(string.find(message, "interval is empty") ~= nil))
Exit()
)");
    server.Start();
    EXPECT_EQ(server.WaitForExit(), 0) << server.Output();
    EXPECT_NE(server.Output().find("Script Message: INP=true CONSOLE=false range=true empty=true"),
              std::string::npos)
        << server.Output();
}

TEST(ServerE2E, HelpAndStatusAnswerOnTheConsole)
{
    ServerProcess server;
    server.Start();
    ASSERT_TRUE(server.WaitForOutput("Map DM_Sacred")) << server.Output();
    server.Type("status\r");
    EXPECT_TRUE(server.WaitForOutput("Map: DM_Sacred")) << server.Output();
    // Tab completes the command through the scripts.
    server.Type("he\t\r");
    EXPECT_TRUE(server.WaitForOutput("quit - saves")) << server.Output();
    server.Type("quit\r");
    EXPECT_EQ(server.WaitForExit(), 0);
}

} // namespace
