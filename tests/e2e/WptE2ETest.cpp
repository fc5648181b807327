/*
 * Writes waypoint fixture files into data/wpt, appends a Lua script that on level load drives the
 * WPT and PATH calls against them, and matches one "WPT <label>: ..." line per step, with the
 * results of its calls split by "|" and each call's values by ",". The script also brackets two
 * loads with "mark" lines, so the test can check that the old-format warning is printed only
 * around the load of old.wpm.
 */
#include "e2e/ServerProcess.h"
#include "e2e/WorldFixtureScript.h"
#include "nav/WpsFileWriter.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// After the level has loaded: loads of the fixture levels below ../data/wpt/
// and one report line per step, "WPT <label>: <values>" (Show joins results
// with commas, Walk the points of a path with "|").
const char* const kScript = R"(
function Show(...)
    local t = {}
    for i = 1, select('#', ...) do
        local v = select(i, ...)
        t[i] = type(v) == 'number' and string.format('%.6g', v) or tostring(v)
    end
    return table.concat(t, ',')
end
function Walk(p)
    local t = {}
    for i = 1, 20 do
        if PATH.IsFinished(p) == 1 then break end
        t[i] = Show(PATH.GetNextPoint(p))
    end
    return table.concat(t, '|')
end
function Say(label, ...) MsgBox("WPT " .. label .. ": " .. table.concat({...}, "|")) end

local loadLevel = Game.LoadLevel
function Game:LoadLevel(name)
    loadLevel(self, name)
    local dir = "../data/wpt/"

    Say("mark", "silent load next")
    WPT.Load(dir .. "one.wpm")
    Say("mark", "silent load done")
    local p = PATH.Create()
    Say("one set", type(p), Show(WPT.GetClosest(9, 0, 1)), Show(WPT.GetPosition(0, 2)),
        Show(WPT.GetPathsNumber(0, 1)), Show(WPT.GetWaypointByPathNumber(0, 1, 1)),
        Show(WPT.GetLength(0, 5, 0, 16, 0, 8)))
    Say("one set walk", Show(PATH.GetShortest(p, 0, 5, 0, 16, 0, 8)), Walk(p))
    PATH.Release(p)

    WPT.Load(dir .. "two.wps")
    p = PATH.Create()
    Say("two sets", Show(WPT.GetLength(0, 0, 0, 30, 0, 0)), Show(PATH.GetShortest(p, 0, 5, 0, 30, 0, 0)), Walk(p))

    WPT.Load(dir .. "long.wpm")
    Say("long edge", Show(WPT.GetLength(0, 0, 0, 1000, 0, 0)), Show(PATH.GetShortest(p, 0, 5, 0, 1000, 0, 0)),
        Walk(p))

    WPT.Load(dir .. "single.wpm")
    Say("random", Show(WPT.GetRandomPoint()))

    Say("editing", Show(WPT.Add()), Show(WPT.SetPos(0, 1, 2, 3)), Show(WPT.GetPos(0)), Show(WPT.Pick(1, 2, 30)),
        Show(WPT.Select(0, 0, 640, 480, 5, 1)), Show(WPT.SelectFloors(0, 0, 640, 480, 1)),
        Show(WPT.MoveSelected(1, 1, 1)), Show(WPT.DeleteSelected()), Show(WPT.FastPickCurrentSet(1, 1, 9)),
        Show(WPT.EnableDisableSet(1, 1, 9)), Show(WPT.RecalculateSelected()), Show(WPT.UnselectAll()),
        Show(WPT.GetPosition(0, 0)))

    Say("forged slots", Show(PATH.GetShortest(99, 0, 0, 0, 5, 0, 0)), Show(PATH.IsFinished(-1)),
        Show(PATH.GetNextPoint(12345)), Show(PATH.Release(7)), Show(PATH.Release(p)), Show(PATH.Release(p)),
        Show(PATH.Create()), Show(PATH.Create()))

    WPT.Load(dir .. "cut.wps")
    Say("cut file", Show(WPT.GetClosest(0, 0, 0)), Show(WPT.GetLength(0, 0, 0, 16, 0, 8)),
        Show(WPT.GetRandomPoint()))
    WPT.Load(dir .. "junk.wps")
    Say("junk file", Show(WPT.GetClosest(0, 0, 0)), type(PATH.Create()))

    Say("mark", "old format next")
    WPT.Load(dir .. "old.wpm")
    Say("mark", "old format done")
    local q = PATH.Create()
    Say("pathfinder", type(q), Show(WPT.GetLength(0, 0, 0, 5, 0, 0)), Show(WPT.GetPathsNumber(0, 0)),
        Show(WPT.GetRandomPoint()), Show(PATH.GetShortest(q, 0, 0, 0, 5, 0, 0)), Show(PATH.IsFinished(q)))
    PATH.Release(q)
    PATH.Release(q)
    Say("forged handles", Show(PATH.IsFinished(q)), Show(PATH.IsFinished(ToLightUD(12345))),
        Show(PATH.GetShortest(ToLightUD(99), 0, 0, 0, 5, 0, 0)), Show(PATH.GetNextPoint("x")),
        Show(PATH.Release(ToLightUD(5))), Show(PATH.IsFinished(7)))
    Say("mark", "done")
end
)";

// Returns the output from the first occurrence of from up to, not including, the first occurrence
// of to; when either is missing or to comes first the slice is empty, so the silent-load check
// then passes and the old-format check fails.
std::string Between(const std::string& output, const std::string& from, const std::string& to)
{
    const size_t a = output.find(from);
    const size_t b = output.find(to);
    if (a == std::string::npos || b == std::string::npos || b < a)
        return "";
    return output.substr(a, b - a);
}

TEST(WptE2E, LoadsQueriesWalksAndSurvivesDamagedFilesAndForgedHandles)
{
    using P = FixtureWaypoint;
    ServerProcess server;
    // Waypoints are x, y, z and a fourth field that two.wps sets to 0 for its first two points and
    // 1 for the last two; the links are pairs of waypoint indices. In one.wps the path from
    // waypoint 0 runs 10 to (10,0,0) and then sqrt(6*6+8*8) = 10 to (16,0,8), the 20 that the
    // expected "one set" line ends with.
    server.WriteFile("data/wpt/one.wps", WpsFileBytes({P{0, 0, 0, 0}, P{10, 0, 0, 0}, P{16, 0, 8, 0}},
                                                         {{0, 1}, {1, 2}}));
    server.WriteFile("data/wpt/one.fls", OneFloorFileBytes());
    server.WriteFile("data/wpt/two.wps",
                     WpsFileBytes({P{0, 0, 0, 0}, P{10, 0, 0, 0}, P{20, 0, 0, 1}, P{30, 0, 0, 1}},
                                     {{0, 1}, {1, 2}, {2, 3}}));
    server.WriteFile("data/wpt/long.wps", WpsFileBytes({P{0, 0, 0, 0}, P{1000, 0, 0, 0}}, {{0, 1}}));
    server.WriteFile("data/wpt/single.wps", WpsFileBytes({P{5, 6, 7, 0}}, {}));
    // The cut file is one.wps's bytes less the last one, a whole file but for a single byte.
    std::string cut = WpsFileBytes({P{0, 0, 0, 0}, P{10, 0, 0, 0}, P{16, 0, 8, 0}}, {{0, 1}, {1, 2}});
    cut.pop_back();
    server.WriteFile("data/wpt/cut.wps", cut);
    // A waypoint count far past the bytes that follow.
    server.WriteFile("data/wpt/junk.wps", std::string("\xff\xff\xff\x7f", 4) + std::string(40, '\x55'));
    server.AppendToLoader(std::string(kWorldFixtureHelpers) + kScript);
    server.Start({"+interface", "127.0.0.1"});

    // An empty field is a call that returned nothing, since Show with no values joins an empty
    // table to "": in the editing line WPT.Add gives -1 and the SetPos and GetPos after it give
    // nothing. Walk stops after 20 points, so a path that never finishes still ends its line.
    const std::vector<std::string> lines = {
        "WPT one set: number|0,1|16,0,8|2|2,10|20",
        "WPT one set walk: 20|10,0,0,0.894427,0,0.447214|16,0,8,0.894427,0,0.447214",
        "WPT two sets: 20|20|10,0,0,1,0,0|30,0,0,1,0,0",
        "WPT long edge: 0|1000|1000,0,0,1,0,0",
        "WPT random: 6,6,6",
        "WPT editing: -1|||-1|-1||||||||5,6,7",
        "WPT forged slots: 0|1|0,0,0,0,0,0||||0|1",
        "WPT cut file: 0,-1|0|",
        "WPT junk file: 0,-1|number",
        "WPT pathfinder: userdata|0|0||0|1",
        "WPT forged handles: 1|1|0|0,0,0,0,0,0||1",
        "WPT mark: done",
    };
    for (const std::string& line : lines)
        ASSERT_TRUE(server.WaitForOutput("Script Message: " + line)) << line << "\n" << server.Output();

    // The text must match the server's message character for character.
    const std::string warning = "Warning! Old waypoint format don't work with savegame!!";
    const std::string& out = server.Output();
    EXPECT_EQ(Between(out, "silent load next", "silent load done").find(warning), std::string::npos) << out;
    EXPECT_NE(Between(out, "old format next", "old format done").find(warning), std::string::npos) << out;

    server.Type("quit\r");
    EXPECT_EQ(server.WaitForExit(), 0) << server.Output();
}

} // namespace
