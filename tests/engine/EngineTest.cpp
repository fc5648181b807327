/*
 * Runs the Engine against a Lua state whose Game table, Cfg:Save and tick callbacks only append
 * their names to CALLS, so a test can read back which script calls were made and in what order.
 * SetUp opens the script state, routes _ALERT into lastAlert, installs GameFactory and publishes a
 * new Engine through gEngine. TearDown undoes these steps, closing the script state last.
 * TakeCalls reads CALLS and clears it, so each check sees only the calls made since the previous
 * one.
 */
#include <gtest/gtest.h>

#include <string>
#include <unistd.h>

#include "engine/Engine.h"
#include "engine/EngineWorldLink.h"
#include "engine/Game.h"
#include "engine/ServerGame.h"
#include "script/Script.h"
#include "world/World.h"

namespace {

// A script state whose Game table and callbacks record every call the Engine
// makes, in order, into the global text CALLS.
class EngineFixture : public ::testing::Test {
protected:
    // lua_tostring gives null for a value that is neither a string nor a number, and that case is
    // stored as an empty message. SetUp requires the message to stay empty, so an error in the
    // fixture's Lua fails the test.
    static int IgnoreAlert(lua_State* L)
    {
        lastAlert = lua_tostring(L, 1) ? lua_tostring(L, 1) : "";
        return 0;
    }

    void SetUp() override
    {
        lastAlert.clear();
        ASSERT_TRUE(gScript.Init());
        gScript.RegisterFunction("_ALERT", IgnoreAlert);
        // The script is passed as an argument to "%s" so that characters in the Lua text are not
        // read as format directives.
        gScript.DoString("%s", R"(
CALLS = ""
local function Record(text) CALLS = CALLS .. text .. ";" end
DuskMenu = {}
Cfg = { ServerFPS = 60 }
function Cfg:Save() Record("Save") end
Game = {}
function Game:Init() Record("Init") end
function Game:Close() Record("Close") end
function Game:LoadLevel(name) Record("LoadLevel " .. name) end
function Game:OnSwitchToState(state) Record("OnSwitch " .. state) end
function Game:BeforeChangeGameType(state) Record("Before " .. state) end
function Game:AfterChangeGameType() Record("After") end
function Game_Tick(step) Record("Tick") STEP = step end
function Game_Tick2(step) Record("Tick2") end
function Game_GC() Record("GC") end
)");
        ASSERT_EQ(lastAlert, "");
        gGameFactory = GameFactory;
        engine = new Engine();
        gEngine = engine;
    }

    void TearDown() override
    {
        delete engine;
        gEngine = nullptr;
        gGameFactory = nullptr;
        gScript.Close();
    }

    std::string TakeCalls()
    {
        // The field is read before CALLS is reset, so no call made in between is lost.
        std::string calls = gScript.GetGlobals().GetField("CALLS").ToString();
        gScript.DoString("CALLS = \"\"");
        return calls;
    }

    static std::string lastAlert;
    Engine* engine = nullptr;
};

std::string EngineFixture::lastAlert;

TEST_F(EngineFixture, LastOccurrenceOfAnOptionWins)
{
    // Each later "+map" and "+port" overrides the earlier one, and the final port is also written
    // into DuskMenu.port for scripts.
    engine->ParseCommandLine(" +port 1000 +map First +dedicatedserver +map Second +port 2000 -game editorgame");
    EXPECT_TRUE(engine->dedicated);
    EXPECT_STREQ(engine->mapName.c_str(), "Second");
    EXPECT_EQ(engine->port, 2000);
    EXPECT_EQ(gScript.GetGlobals().GetField("DuskMenu").GetField("port").ToInt(), 2000);
}

TEST_F(EngineFixture, OptionValueRules)
{
    struct Case {
        const char* line;
        int speed;
        int port;
        int hwClass;
    };
    // A speed outside the accepted range, a missing value and an unknown hwclass name leave the
    // earlier value in place, while an unknown option is skipped and the next one still parses.
    const Case cases[] = {
        {"+speed 7", 255, 3455, 0},   {"+speed -1", 255, 3455, 0},    {"+speed 3", 3, 3455, 0},
        {"+port 70000", 255, 4464, 0}, {"+hwclass NV30", 255, 3455, 5}, {"+hwclass tnl +hwclass xyz", 255, 3455, 1},
        {"+port", 255, 3455, 0},       {"+unknown +port 12", 255, 12, 0},
    };
    for (const Case& c : cases) {
        Engine parsed;
        parsed.ParseCommandLine(c.line);
        EXPECT_EQ(parsed.connectionSpeed, c.speed) << c.line;
        EXPECT_EQ(parsed.port, c.port) << c.line;
        EXPECT_EQ(parsed.hwClass, c.hwClass) << c.line;
    }
}

TEST_F(EngineFixture, NameAndTextValues)
{
    Engine shortName;
    // A two-letter name is rejected and leaves playerName empty.
    shortName.ParseCommandLine("+name ab");
    EXPECT_EQ(shortName.playerName.Length(), 0);

    Engine quoted;
    quoted.ParseCommandLine("+name 'abc' +connect 10.0.0.1 +interface 127.0.0.1 +private");
    EXPECT_STREQ(quoted.playerName.c_str(), "abc");
    EXPECT_STREQ(quoted.host.c_str(), "10.0.0.1");
    EXPECT_TRUE(quoted.connect);
    EXPECT_STREQ(quoted.interfaceAddress.c_str(), "127.0.0.1");
    EXPECT_TRUE(quoted.privateServer);

    // Double quotes keep blanks inside one word and are stripped from a name.
    Engine spaced;
    spaced.ParseCommandLine("+name \"Big Hall\" +maxfps 0");
    EXPECT_STREQ(spaced.playerName.c_str(), "Big Hall");
    EXPECT_EQ(spaced.frameInterval, 0.0);
    // Parsing a second line on the same Engine updates only the options that line contains.
    spaced.ParseCommandLine("+maxfps 50");
    EXPECT_DOUBLE_EQ(spaced.frameInterval, 1.0 / 50);
}

TEST_F(EngineFixture, ValuesReachScriptsAsStringsAndThePasswordDoesNot)
{
    // Quotes, brackets and backslashes reach DuskMenu unchanged and raise no alert, so the values
    // are stored as plain strings and never run as script. The password stays only on the Engine.
    engine->ParseCommandLine("+name x\"]]..Evil()..[[\" +password secret7 +connect a'b\\");
    ScriptValue menu = gScript.GetGlobals().GetField("DuskMenu");
    EXPECT_STREQ(menu.GetField("playerName").ToString(), "x\"]]..Evil()..[[\"");
    EXPECT_STREQ(menu.GetField("host").ToString(), "a'b\\");
    EXPECT_TRUE(menu.GetField("passwd").IsNil());
    EXPECT_STREQ(engine->password.c_str(), "secret7");
    EXPECT_EQ(lastAlert, "");
}

// Entering the server state calls, in order, OnSwitch, BeforeChangeGameType, Game:Init and
// AfterChangeGameType. Shutting down also saves Cfg and deletes the game.
TEST_F(EngineFixture, EnteringTheServerStateCreatesTheGameAndRunsItsScripts)
{
    engine->SwitchToState(Engine::StateDedicatedServer);
    EXPECT_EQ(TakeCalls(), "OnSwitch 3;Before 3;Init;After;");
    EXPECT_EQ(engine->state, Engine::StateDedicatedServer);
    EXPECT_TRUE(engine->running);
    ASSERT_NE(engine->game, nullptr);
    EXPECT_TRUE(engine->game->initialised);

    // A switch to the current state only reports it.
    engine->SwitchToState(Engine::StateDedicatedServer);
    EXPECT_EQ(TakeCalls(), "OnSwitch 3;");

    // State 2 is accepted without work: the state stays, the interval goes.
    engine->frameInterval = 0.5;
    // State 2 keeps the current state but resets frameInterval to 0. State 9 keeps the state but
    // clears running.
    engine->SwitchToState(2);
    EXPECT_EQ(TakeCalls(), "OnSwitch 2;Before 2;After;");
    EXPECT_EQ(engine->state, Engine::StateDedicatedServer);
    EXPECT_EQ(engine->frameInterval, 0.0);

    engine->SwitchToState(9);
    EXPECT_EQ(TakeCalls(), "OnSwitch 9;Before 9;After;");
    EXPECT_FALSE(engine->running);
    EXPECT_EQ(engine->state, Engine::StateDedicatedServer);

    engine->SwitchToState(Engine::StateShutdown);
    EXPECT_EQ(TakeCalls(), "OnSwitch 0;Before 0;Save;After;");
    EXPECT_EQ(engine->game, nullptr);
    EXPECT_EQ(engine->state, Engine::StateShutdown);
}

TEST_F(EngineFixture, ServerStateHoldsAWorldFromTheWorldModule)
{
    EngineWorldLink worldLink;
    // The global link is saved here and put back at the end so that other tests see gWorldLink
    // unchanged.
    WorldLink* absent = gWorldLink;
    gWorldLink = &worldLink;
    engine->packageCache = worldLink.CreatePackageCache();
    engine->SwitchToState(Engine::StateDedicatedServer);
    ASSERT_NE(engine->world, nullptr);
    // Each game step ticks the World once.
    engine->game->Tick(false, 0.02f);
    EXPECT_EQ(engine->world->frameCounter, 1u);
    // No model module yet: the player cannot be created and says so.
    EXPECT_EQ(engine->game->CreatePlayer("player", false), nullptr);
    // Shutdown releases both the World and the package cache.
    engine->SwitchToState(Engine::StateShutdown);
    EXPECT_EQ(engine->world, nullptr);
    EXPECT_EQ(engine->packageCache, nullptr);
    gWorldLink = absent;
}

TEST_F(EngineFixture, InitStartsTheServerAndLoadsTheMap)
{
    // A rate of 200 is held at 120, giving an interval of 1/120 s.
    gScript.DoString("Cfg.ServerFPS = 200");
    ASSERT_TRUE(engine->Init(nullptr, " +dedicatedserver +map Arena +port 4000 -game editorgame"));
    EXPECT_EQ(TakeCalls(), "OnSwitch 3;Before 3;Init;After;LoadLevel Arena;");
    // The configured tick rate is held to 30..120.
    EXPECT_DOUBLE_EQ(engine->frameInterval, 1.0 / 120);
}

// The first Tick has no elapsed time and so only collects garbage. With a 1000 s interval nothing
// runs at all. After 3 ms with a 0.1 ms interval, both script ticks and the collection run, and
// the step passed lies in (0, 1] and is kept as lastStep.
TEST_F(EngineFixture, TickRunsAStepOnlyWhenMoreThanAnIntervalAccumulated)
{
    engine->SwitchToState(Engine::StateDedicatedServer);
    TakeCalls();

    // The first pass sees no time: with no interval it counts a frame only.
    engine->Tick(false);
    EXPECT_EQ(TakeCalls(), "GC;");

    // A long interval: passes idle (after a wait) and call nothing.
    engine->frameInterval = 1000.0;
    engine->Tick(false);
    EXPECT_EQ(TakeCalls(), "");

    engine->frameInterval = 0.0001;
    usleep(3000);
    engine->Tick(false);
    EXPECT_EQ(TakeCalls(), "Tick;Tick2;GC;");
    double step = gScript.GetGlobals().GetField("STEP").ToFloat();
    EXPECT_GT(step, 0.0);
    EXPECT_LE(step, 1.0);
    EXPECT_FLOAT_EQ(engine->lastStep, static_cast<float>(step));
}

TEST_F(EngineFixture, StepsInTheWaitingStateAreCut)
{
    // State 2 with running cleared: the first Tick only starts the timer.
    engine->state = 2;
    engine->running = 0;
    engine->Tick(false); // starts the frame timer
    usleep(40000);
    engine->Tick(false);
    // Forty milliseconds pass, yet the step reported is 1/29 s, about 34 ms, so in this state the
    // step is capped below the time that really passed.
    EXPECT_FLOAT_EQ(engine->lastStep, static_cast<float>(1.0 / 29.0));
}

TEST_F(EngineFixture, GameTicksScriptsOnlyOnceInitialised)
{
    engine->state = Engine::StateDedicatedServer;
    ServerGame game;
    // Before Init, Tick makes no script calls.
    game.Tick(false, 0.1f);
    EXPECT_EQ(TakeCalls(), "");
    game.Init();
    // ServerGame's Tick makes no GC call; that call comes only from Engine::Tick.
    game.Tick(false, 0.1f);
    EXPECT_EQ(TakeCalls(), "Init;Tick;Tick2;");
    // The step arrives with float32 precision.
    EXPECT_EQ(gScript.GetGlobals().GetField("STEP").ToFloat(), 0.1f);
    // Without a World, CreatePlayer returns null.
    EXPECT_EQ(game.CreatePlayer("player", false), nullptr); // no World
}

} // namespace
