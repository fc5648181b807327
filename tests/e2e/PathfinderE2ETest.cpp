#include "e2e/ServerProcess.h"
#include "e2e/WorldFixtureScript.h"
#include "nav/WpsFileWriter.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <set>
#include <sstream>
#include <string>
#include <vector>

// Zone/portal navigation files for the demo level, written byte by byte
// (little-endian) from the layout:
//   plain form: i32 zone count N, i32 portal count P
//   named form: i32 -1, i32 -1, i32 N, i32 P, then N zone names and P portal
//               names, each i32 length with the 0 byte, the bytes, 0
//   N zone records: i32 n; n x (3 x f32); i32 restricted word count w (0
//     here, so no pair words); u8 has links 1; i32 link count L; L x f32
//     value; L x i32 target; n x i32 first link; n x i32 link count; u8 has
//     portal costs; i32 portal count k; k x i32 file portal number; when k is
//     not 0: k x k x f32 crossing costs and i32 pair word count
//   P portal records: i32 point count m; a row of m x i32 waypoint numbers
//     per zone of the portal; u8 wide

namespace {

struct Point3 {
    float x, y, z;
};

struct ZoneRecord {
    std::vector<Point3> points;
    std::vector<std::vector<int>> links; // per waypoint, ascending targets
    std::vector<int> portals;
};

void WriteZone(NavFileBytes& b, const ZoneRecord& z)
{
    b.I32(int32_t(z.points.size()));
    for (const Point3& p : z.points)
        b.Point(p.x, p.y, p.z);
    b.I32(0).U8(1);
    int total = 0;
    for (const auto& list : z.links)
        total += int(list.size());
    b.I32(total);
    for (int i = 0; i < total; i++)
        b.F32(1.0f);
    for (const auto& list : z.links)
        for (int t : list)
            b.I32(t);
    int first = 0;
    for (const auto& list : z.links) {
        b.I32(first);
        first += int(list.size());
    }
    for (const auto& list : z.links)
        b.I32(int32_t(list.size()));
    const int k = int(z.portals.size());
    b.U8(k != 0 ? 1 : 0).I32(k);
    for (int p : z.portals)
        b.I32(p);
    if (k != 0) {
        for (int i = 0; i < k * k; i++)
            b.F32(FLT_MAX);
        b.I32(0);
    }
}

void WriteName(NavFileBytes& b, const std::string& name)
{
    b.I32(int32_t(name.size() + 1));
    for (char c : name)
        b.U8(uint8_t(c));
    b.U8(0);
}

// The doorway's point: hall a's waypoint 2 and hall b's waypoint 0.
void WriteDoor(NavFileBytes& b, int pointA, int pointB)
{
    b.I32(1).I32(pointA).I32(pointB).U8(0);
}

// Hall a (x 0..16): a0 (4,1,8) - a1 (10,1,8) - a2 (16,1,8) at the doorway.
// Hall b (x 16..32): b0 (16,1,8) - b1 (22,1,8) - b2 (28,1,8), and b3
// (28,1,14) linked to nothing.
ZoneRecord HallA()
{
    return {{{4, 1, 8}, {10, 1, 8}, {16, 1, 8}}, {{1}, {0, 2}, {1}}, {0}};
}

ZoneRecord HallB()
{
    return {{{16, 1, 8}, {22, 1, 8}, {28, 1, 8}, {28, 1, 14}}, {{1}, {0, 2}, {1}, {}}, {0}};
}

std::string PlainWpm(bool doorHasPoints = true)
{
    NavFileBytes b;
    b.I32(2).I32(1);
    WriteZone(b, HallA());
    WriteZone(b, HallB());
    if (doorHasPoints)
        WriteDoor(b, 2, 0);
    else
        b.I32(0).U8(0);
    return b.bytes;
}

// Zone records in the other order than the World's, matched by name.
std::string NamedWpmSwapped()
{
    NavFileBytes b;
    b.I32(-1).I32(-1).I32(2).I32(1);
    WriteName(b, "zone_hall_b");
    WriteName(b, "zone_hall_a");
    WriteName(b, "door_portal");
    WriteZone(b, HallB());
    WriteZone(b, HallA());
    WriteDoor(b, 2, 0);
    return b.bytes;
}

const char* const kScript = R"(
function Show(...)
    local t = {}
    for i = 1, select('#', ...) do
        local v = select(i, ...)
        t[i] = type(v) == 'number' and string.format('%.8g', v) or tostring(v)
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
function Say(label, ...) MsgBox("PF " .. label .. ": " .. table.concat({...}, "|")) end
function Queries(label)
    Say(label .. " lengths", Show(WPT.GetLength(4, 1, 8, 10, 1, 8)), Show(WPT.GetLength(4, 1, 8, 28, 1, 8)),
        Show(WPT.GetLength(4, 1, 8, 28, 1, 14)))
    Say(label .. " queries", Show(WPT.GetClosest(27, 1, 13)), Show(WPT.GetClosest(5, 1, 8)),
        Show(WPT.GetPosition(1, 2)), Show(WPT.GetPathsNumber(1, 1)), Show(WPT.GetWaypointByPathNumber(1, 1, 1)),
        Show(WPT.GetWaypointByPathNumber(1, 1, 2)), Show(WPT.GetWaypointByPathNumber(1, 1, 3)))
    local p = PATH.Create()
    Say(label .. " walk", type(p), Show(PATH.GetShortest(p, 4, 1, 8, 28, 1, 8)), Walk(p))
    PATH.Release(p)
end

local loadLevel = Game.LoadLevel
function Game:LoadLevel(name)
    loadLevel(self, name)
    local dir = "../data/wpt/"
    Say("mark", "plain next")
    WPT.Load(dir .. "plain.wpm")
    Say("mark", "plain done")
    Queries("plain")
    WPT.Load(dir .. "named.wpm")
    Queries("named")

    WPT.Load(dir .. "nopoints.wpm")
    Say("no door points", Show(WPT.GetLength(4, 1, 8, 10, 1, 8)), Show(WPT.GetLength(4, 1, 8, 28, 1, 8)))

    WPT.Load(dir .. "cut.wpm")
    Say("cut", Show(WPT.GetClosest(4, 1, 8)), Show(WPT.GetLength(4, 1, 8, 10, 1, 8)), type(PATH.Create()))
    WPT.Load(dir .. "junk.wpm")
    Say("junk", Show(WPT.GetClosest(4, 1, 8)), Show(WPT.GetLength(4, 1, 8, 10, 1, 8)))

    WPT.Load(dir .. "plain.wpm")
    local q = PATH.Create()
    PATH.Release(q)
    Say("forged", Show(PATH.IsFinished(q)), Show(PATH.IsFinished(ToLightUD(12345))),
        Show(PATH.GetShortest(ToLightUD(99), 4, 1, 8, 10, 1, 8)), Show(PATH.GetNextPoint("x")),
        Show(PATH.Release(ToLightUD(5))), Show(PATH.IsFinished(7)))
    Say("mark", "done")
end
)";

TEST(PathfinderE2E, ZonePortalFilesLoadAnswerQueriesAndSurviveDamageAndForgedHandles)
{
    ServerProcess server;
    server.WriteFile("data/wpt/plain.wpm", PlainWpm());
    server.WriteFile("data/wpt/named.wpm", NamedWpmSwapped());
    server.WriteFile("data/wpt/nopoints.wpm", PlainWpm(false));
    std::string cut = PlainWpm();
    cut.resize(cut.size() - 6);
    server.WriteFile("data/wpt/cut.wpm", cut);
    // Counts far past the bytes that follow.
    server.WriteFile("data/wpt/junk.wpm", std::string("\x02\0\0\0\xff\xff\xff\x7f", 8) + std::string(40, '\x55'));
    server.AppendToLoader(std::string(kWorldFixtureHelpers) + kScript);
    server.Start({"+interface", "127.0.0.1"});

    // Lengths: a0 to a1 is 6 within hall a; a0 to b2 is 12 to the doorway
    // plus 12 beyond it; b3 has no link, so no goal leg is left and the
    // search gives 0. Path numbers count from 1, the value is the link's
    // mark (1), and past the last link there is no neighbour (-1, -1). The
    // walk drops a1, which lies on the line from the start to the doorway,
    // and the doorway's point is not repeated by hall b's leg.
    const std::vector<std::string> answers = {
        "lengths: 6|24|0",
        "queries: 1,3|0,0|28,1,8|2|0,1|2,1|-1,-1",
        "walk: userdata|24|16,1,8,1,0,0|22,1,8,1,0,0|28,1,8,1,0,0",
    };
    for (const char* form : {"plain", "named"})
        for (const std::string& answer : answers) {
            const std::string line = std::string("Script Message: PF ") + form + " " + answer;
            ASSERT_TRUE(server.WaitForOutput(line)) << line << "\n" << server.Output();
        }
    const std::vector<std::string> lines = {
        // Within a zone the doorway is not needed; across it, a door without
        // points gives the greatest float.
        "no door points: 6|3.4028235e+38",
        // Refused files leave no zones: no waypoint, no length.
        "cut: -1,-1|0|userdata",
        "junk: -1,-1|0",
        "forged: 1|1|0|0,0,0,0,0,0||1",
        "mark: done",
    };
    for (const std::string& line : lines)
        ASSERT_TRUE(server.WaitForOutput("Script Message: PF " + line)) << line << "\n" << server.Output();

    // The first .wpm load without a .wps beside it warns that the old format
    // is not saved with games.
    const std::string& out = server.Output();
    const size_t a = out.find("PF mark: plain next"), b = out.find("PF mark: plain done");
    ASSERT_LT(a, b);
    EXPECT_NE(out.substr(a, b - a).find("Warning! Old waypoint format don't work with savegame!!"),
              std::string::npos)
        << out;
    server.Type("quit\r");
    EXPECT_EQ(server.WaitForExit(), 0) << server.Output();
}

// Floors files (.flm) beside plain.wpm, each damaged another way. Layout:
// named form i32 -1, i32 zone count Z, Z names (i32 byte count with the
// closing zero, the bytes), Z floor sets; positional form i32 Z (not -1), Z
// floor sets. A floor set: i32 floor count; per floor i32 corner count, the
// corners (3 x f32), i32 contour count, per contour i32 point count, the
// points and a u8 outer flag.
std::vector<std::string> DamagedFlms()
{
    NavFileBytes hugeCount;
    hugeCount.I32(-1).I32(0x7fffffff);
    NavFileBytes hugeName;
    hugeName.I32(-1).I32(1).I32(0x7fffffff).U8('z');
    NavFileBytes brokenTriangle;
    brokenTriangle.I32(-1).I32(1);
    WriteName(brokenTriangle, "zone_hall_a");
    brokenTriangle.I32(1).I32(2).Point(0, 0, 0).Point(1, 0, 0).I32(0);
    NavFileBytes emptyContour;
    emptyContour.I32(2).I32(1).I32(3).Point(0, 0, 0).Point(1, 0, 0).Point(0, 0, 1).I32(1).I32(0).U8(1).I32(0);
    NavFileBytes cut;
    cut.I32(-1).I32(2);
    WriteName(cut, "zone_hall_a");
    WriteName(cut, "zone_hall_b");
    cut.I32(1).I32(3).Point(0, 0, 0);
    NavFileBytes positionalPastTheZones;
    positionalPastTheZones.I32(5).I32(0).I32(0).I32(0).I32(0).I32(0);
    return {"", hugeCount.bytes, hugeName.bytes, brokenTriangle.bytes, emptyContour.bytes, cut.bytes,
            positionalPastTheZones.bytes, std::string(64, '\xee')};
}

const char* const kLeftoverScript = R"(
local loadLevel = Game.LoadLevel
function Game:LoadLevel(name)
    loadLevel(self, name)
    local dir = "../data/wpt/"
    WPT.Load(dir .. "plain.wpm", true)
    local p = PATH.Create()
    Say("skipped", Show(WPT.GetLength(4, 1, 8, 10, 1, 8)), Show(WPT.GetLength(22, 1, 8, 28, 1, 8)),
        Show(WPT.GetLength(4, 1, 8, 28, 1, 8)), Show(PATH.GetShortest(p, 4, 1, 8, 28, 1, 8)), Show(PATH.IsFinished(p)))
    PATH.Release(p)

    WPT.Load(dir .. "plain.wpm")
    local points = {}
    for i = 1, 8 do points[i] = Show(WPT.GetRandomPoint()) end
    Say("random", unpack(points))
    WPT.Load(dir .. "junk.wpm")
    Say("random without zones", tostring(select('#', WPT.GetRandomPoint())))

    for i = 1, FLM_COUNT do
        WPT.Load(dir .. "floors" .. i .. ".wpm")
        Say("floors " .. i, Show(WPT.GetLength(4, 1, 8, 10, 1, 8)), Show(WPT.GetLength(4, 1, 8, 28, 1, 8)))
    end
    Say("mark", "done")
end
)";

// What the first test leaves out: skipping portals on load, random points of
// the zones, and floors files that cannot be read.
TEST(PathfinderE2E, SkippedPortalsRandomPointsAndDamagedFloorsFiles)
{
    ServerProcess server;
    server.WriteFile("data/wpt/plain.wpm", PlainWpm());
    server.WriteFile("data/wpt/junk.wpm", std::string("\x02\0\0\0\xff\xff\xff\x7f", 8) + std::string(40, '\x55'));
    const std::vector<std::string> flms = DamagedFlms();
    for (size_t i = 0; i < flms.size(); i++) {
        const std::string base = "data/wpt/floors" + std::to_string(i + 1);
        server.WriteFile(base + ".wpm", PlainWpm());
        server.WriteFile(base + ".flm", flms[i]);
    }
    server.AppendToLoader(std::string(kWorldFixtureHelpers) + kScript + "FLM_COUNT = " +
                          std::to_string(flms.size()) + "\n" + kLeftoverScript);
    server.Start({"+interface", "127.0.0.1"});

    // Without portals each zone still finds its own paths (a0 to a1, b1 to
    // b2: 6), but no zone can be left: the greatest float, and a path
    // without points.
    ASSERT_TRUE(server.WaitForOutput("Script Message: PF skipped: 6|6|3.4028235e+38|3.4028235e+38|1"))
        << server.Output();

    // Each random point is a waypoint of a zone moved by (1, 0, -1).
    const std::set<std::string> shifted = {"5,1,7", "11,1,7", "17,1,7", "23,1,7", "29,1,7", "29,1,13"};
    const std::string head = "Script Message: PF random: ";
    ASSERT_TRUE(server.WaitForOutput("PF random without zones")) << server.Output();
    const std::string& out = server.Output();
    const size_t at = out.find(head);
    ASSERT_NE(at, std::string::npos) << out;
    std::istringstream points(out.substr(at + head.size(), out.find_first_of("\r\n", at) - at - head.size()));
    int count = 0;
    for (std::string point; std::getline(points, point, '|'); count++)
        EXPECT_EQ(shifted.count(point), 1u) << point;
    EXPECT_EQ(count, 8);
    // With no zones there is no point to give.
    ASSERT_TRUE(server.WaitForOutput("Script Message: PF random without zones: 0")) << server.Output();

    // A floors file that cannot be read leaves the zones as loaded.
    for (size_t i = 0; i < flms.size(); i++) {
        const std::string line = "Script Message: PF floors " + std::to_string(i + 1) + ": 6|24";
        EXPECT_TRUE(server.WaitForOutput(line)) << line << "\n" << server.Output();
    }
    ASSERT_TRUE(server.WaitForOutput("Script Message: PF mark: done")) << server.Output();
    server.Type("quit\r");
    EXPECT_EQ(server.WaitForExit(), 0) << server.Output();
}

} // namespace
