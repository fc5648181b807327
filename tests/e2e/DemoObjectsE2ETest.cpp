// The demo level's movable objects and players under real play, on the
// real server: the crate's box follows its body through pushes, blasts and
// its launch, so "boom" finds it where it is; what the clients receive of
// it stays finite; and a script movement step on a client's player leaves
// the client in control of it.
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "DemoServerFixture.h"
#include "math/Vector3.h"

namespace {

// Console commands of the test: "probe" prints where the crate's box is
// centred and how many blasts reached it so far, each report numbered (the
// console redraws old lines); "execaction" runs one script movement step
// (forward) of client 0's player.
const char* const kProbeCommands = R"(
local probe = { reports = 0, blasts = 0 }
local getMsg = Game_GetMsg
function Game_GetMsg(name, a, b, c, d, e, f, g, h, i, j)
    if name == "EXPLOSION" and a == WORLD.FindEntityByName("crate_phys") then
        probe.blasts = probe.blasts + 1
    end
    getMsg(name, a, b, c, d, e, f, g, h, i, j)
end
local onCommand = Hud_OnConsoleCommand
function Hud_OnConsoleCommand(text)
    if text == "probe" then
        probe.reports = probe.reports + 1
        local x, y, z = ENTITY.GetCenter(WORLD.FindEntityByName("crate_phys"))
        DSConsole_AddMessage(string.format("Probe %d: centre %.2f,%.2f,%.2f blasts %d", probe.reports, x, y, z,
            probe.blasts))
        return
    elseif text == "execaction" then
        local record = Game.players[0]
        ENTITY.PO_SetAction(record.entity, 2)
        PLAYER.ExecAction(record.entity, 0, 0, 0, 1, 1, 0, 0)
        DSConsole_AddMessage("ExecAction done")
        return
    end
    onCommand(text)
end
)";

// The load-test client's walk: forward, strafe along, back, strafe against,
// a second each at 45 inputs a second, yaw 0, a jump at the start of each
// round.
uint32_t WalkActions(long tick)
{
    static const uint32_t legs[4] = {2u, 16u, 4u, 8u};
    const long second = tick / 45;
    uint32_t actions = legs[second % 4];
    if (second % 4 == 0 && tick % 45 < 4)
        actions |= 32u;
    return actions;
}

class DemoObjectsE2E : public DemoServerFixture {
protected:
    void Start() { StartDemo(kProbeCommands); }

    // Every client walks (or stands, with no actions) for the time.
    void Walk(int ms, bool walking = true)
    {
        PlayerInput input;
        input.milliseconds = 22;
        for (int t = 0; t < ms; t += 22, ++ticks) {
            input.actions = walking ? WalkActions(ticks) : 0u;
            for (auto& c : clients)
                c->Tick(input);
            usleep(22000);
        }
    }

    struct Probe {
        Vector3 centre;
        int blasts = 0;
    };

    // The crate's box centre and the blasts that reached it, by "probe".
    bool ProbeCrate(Probe& out)
    {
        const std::string head = "Probe " + std::to_string(++probes) + ": centre ";
        server.Type("probe\r");
        if (!server.WaitForOutput(head, 5000))
            return false;
        server.WaitForOutput("\x01never", 100); // the rest of the line
        const std::string& text = server.Output();
        const size_t at = text.rfind(head);
        return std::sscanf(text.c_str() + at + head.size(), "%f,%f,%f blasts %d", &out.centre.x, &out.centre.y,
                           &out.centre.z, &out.blasts) == 4;
    }

    // A command, then a wait of the time while the clients stay connected.
    void Command(const std::string& text, int waitMs)
    {
        server.Type(text + "\r");
        Walk(waitMs, false);
    }


    long ticks = 0;
    int probes = 0;
};

} // namespace

// With no client, two blasts in a row: the first moves (and turns) the
// crate, the second still finds its box at a finite place near where it
// stood, and reaches it.
TEST_F(DemoObjectsE2E, BoomTwiceFindsTheCrateWhereItIs)
{
    Start();
    Probe start, afterFirst, afterSecond;
    ASSERT_TRUE(ProbeCrate(start)) << server.Output();
    EXPECT_NEAR(start.centre.x, 4.5f, 0.01f);
    EXPECT_NEAR(start.centre.y, 0.5f, 0.01f);
    EXPECT_NEAR(start.centre.z, 4.5f, 0.01f);
    Command("boom", 1500);
    ASSERT_TRUE(ProbeCrate(afterFirst)) << server.Output();
    EXPECT_TRUE(Finite(afterFirst.centre)) << server.Output();
    EXPECT_GT(afterFirst.blasts, 0) << server.Output();
    Command("boom", 1000);
    ASSERT_TRUE(ProbeCrate(afterSecond)) << server.Output();
    EXPECT_TRUE(Finite(afterSecond.centre)) << server.Output();
    EXPECT_LT((afterSecond.centre - start.centre).Length(), 10.0f) << server.Output();
    EXPECT_GT(afterSecond.blasts, afterFirst.blasts) << server.Output();
}

// After "launch" the crate's origin (its centre, which its missile flies)
// sticks by the west wall at 1.0,2.0,10.5; its box follows: the mesh's own
// box moved there, not a box spanning all space.
TEST_F(DemoObjectsE2E, AfterLaunchTheCratesBoxIsAtTheWall)
{
    Start();
    server.Type("launch\r");
    ASSERT_TRUE(server.WaitForOutput("COLLISION_WITH_OTHER_ENTITY: crate_phys hit wall_west")) << server.Output();
    Walk(500, false);
    Probe at;
    ASSERT_TRUE(ProbeCrate(at)) << server.Output();
    EXPECT_NEAR(at.centre.x, 1.0f, 0.3f) << server.Output();
    EXPECT_NEAR(at.centre.y, 2.0f, 0.3f) << server.Output();
    EXPECT_NEAR(at.centre.z, 10.5f, 0.3f) << server.Output();
}

// The demo under real play: two clients walk the load test's square for
// 20 s (the first pushes the crate), then the crate is launched and blasts
// are set off. The crate's box stays finite, the blasts reach it, nothing
// on the console reads NaN, and every crate record the clients received
// is finite.
TEST_F(DemoObjectsE2E, TwoWalkingClientsThenLaunchAndBoomStayFinite)
{
    Start();
    Join();
    Join();
    Walk(20000);
    Probe walked;
    ASSERT_TRUE(ProbeCrate(walked)) << server.Output();
    EXPECT_TRUE(Finite(walked.centre)) << server.Output();
    Command("launch", 2000);
    Command("boom", 1000);
    Probe blasted;
    ASSERT_TRUE(ProbeCrate(blasted)) << server.Output();
    EXPECT_TRUE(Finite(blasted.centre)) << server.Output();
    EXPECT_GT(blasted.blasts, walked.blasts) << server.Output();
    ASSERT_TRUE(server.WaitForOutput("EXPLOSION: crate_phys")) << server.Output();
    for (const char* notANumber : {"nan,", ",nan", "-nan", "inf,", ",inf"})
        EXPECT_EQ(server.Output().find(notANumber), std::string::npos) << notANumber << server.Output();

    for (const auto& c : clients) {
        int32_t crate = -1;
        int updates = 0;
        for (const DecodedRecord& r : c->records) {
            if (r.create && r.entityName == "crate_phys")
                crate = r.netId;
            if (crate < 0 || r.netId != crate)
                continue;
            if (!r.create)
                ++updates;
            if (r.hasPosition) {
                EXPECT_TRUE(Finite(r.position)) << "crate record " << updates;
            }
            if (r.hasMovement) {
                EXPECT_TRUE(Finite(r.movementPosition)) << "crate record " << updates;
            }
        }
        EXPECT_GE(crate, 0);
        EXPECT_GT(updates, 0);
    }
}

// A script movement step on a client's player does not take the player from
// its client: it walks on afterwards.
TEST_F(DemoObjectsE2E, ExecActionLeavesTheClientInControlOfItsPlayer)
{
    Start();
    Join();
    Walk(1500);
    server.Type("execaction\r");
    ASSERT_TRUE(server.WaitForOutput("ExecAction done")) << server.Output();
    Walk(300, false);
    Vector3 before;
    ASSERT_TRUE(PlayerPosition(0, before)) << server.Output();
    // A second of walking back (the walk's first leg took it forward to the
    // hall's wall): the player moves by metres.
    for (int t = 0; t < 1000; t += 22) {
        PlayerInput input;
        input.milliseconds = 22;
        input.actions = 4u;
        clients[0]->Tick(input);
        usleep(22000);
    }
    Walk(300, false);
    Vector3 after;
    ASSERT_TRUE(PlayerPosition(0, after)) << server.Output();
    EXPECT_GT((after - before).Length(), 3.0f) << server.Output();
}
