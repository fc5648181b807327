// The demo level's navigation on the real server: the build's navgen lays it
// out in both forms (dm_sacred.wps and dm_sacred_zones.wpm packed into
// levels.pak, their floors dm_sacred.fls and dm_sacred_zones.flm loose beside
// the level), Game:LoadLevel loads the waypoint sets, the console command
// "nav zones" / "nav sets" switches between the two, "path" prints the route
// from hall A to hall B by the navigation in use and the patrolling bot walks
// it.
//
// The demo level (tools/levelgen): halls A (x 0..16) and B (x 16..32), both
// z 0..16 with the floor's top at y 0, parted by a wall at x 15.5..16.5 with
// a doorway at z 6..10 (the portal between the halls' zones, in the plane
// x = 16). Navigation points stand 0.75 above the floor.
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "NetworkHooks.h"
#include "ServerProcess.h"
#include "TestClient.h"
#include "net/channel/NetPeer.h"
#include "support/RunProgram.h"

namespace fs = std::filesystem;

namespace {

struct Point {
    float x = 0, y = 0, z = 0;
};

constexpr float kWaypointHeight = 0.75f;
// navgen joins grid neighbours up to this far apart.
constexpr float kLongestEdge = 2.6f;
// The route's ends, as the demo scripts give them.
const Point kHallA{ 2.0f, kWaypointHeight, 12.0f };
const Point kHallB{ 28.0f, kWaypointHeight, 4.0f };

struct Route {
    float length = 0;
    int count = 0;
    std::vector<Point> points;
};

constexpr const char* kSets = "waypoint sets";
constexpr const char* kZones = "zones and portals";

// The last whole "path" answer of the output by the given navigation: its
// head line, its point lines and "Path end". The console repaints its lines
// again and again, so the answer is read back from its last end.
bool ParseRoute(const std::string& output, const std::string& mode, Route& route)
{
    const std::string head = "Path from hall A to hall B by " + mode + ": length ";
    const size_t end = output.rfind("Path end");
    const size_t at = end == std::string::npos ? end : output.rfind(head, end);
    if (at == std::string::npos || output.find("Path from", at + head.size()) < end ||
        std::sscanf(output.c_str() + at + head.size(), "%f, %d points", &route.length, &route.count) != 2)
        return false;
    size_t from = at;
    route.points.clear();
    for (int i = 1; i <= route.count; ++i) {
        const std::string wanted = "Path point " + std::to_string(i) + ": ";
        from = output.find(wanted, from);
        Point p;
        if (from == std::string::npos || from > end ||
            std::sscanf(output.c_str() + from + wanted.size(), "%f,%f,%f", &p.x, &p.y, &p.z) != 3)
            return false;
        route.points.push_back(p);
    }
    return true;
}

// Distance in x/z from p to the segment a-b.
float DistanceToSegment(const Point& p, const Point& a, const Point& b)
{
    const float dx = b.x - a.x, dz = b.z - a.z;
    const float squared = dx * dx + dz * dz;
    float t = squared > 0 ? ((p.x - a.x) * dx + (p.z - a.z) * dz) / squared : 0;
    t = t < 0 ? 0 : (t > 1 ? 1 : t);
    return std::hypot(p.x - (a.x + t * dx), p.z - (a.z + t * dz));
}

std::string EnvOr(const char* name, const char* fallback)
{
    const char* value = std::getenv(name);
    return value && *value ? value : fallback;
}

std::string FileBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A little-endian reader over the bytes of a floors file: an i32 floor
// count, then per floor an i32 corner count and the corners (three f32
// each), an i32 contour count and per contour an i32 point count, the points
// and an outer byte.
class FloorsReader {
public:
    explicit FloorsReader(std::string bytes) : data(std::move(bytes)) {}

    bool Int(int32_t& out)
    {
        uint32_t v = 0;
        if (!Bytes(4, [&](int i, uint8_t b) { v |= uint32_t(b) << (8 * i); }))
            return false;
        out = int32_t(v);
        return true;
    }
    bool Float(float& out)
    {
        int32_t bits = 0;
        if (!Int(bits))
            return false;
        std::memcpy(&out, &bits, 4);
        return true;
    }
    bool Vec(Point& p) { return Float(p.x) && Float(p.y) && Float(p.z); }
    bool Byte(uint8_t& out)
    {
        return Bytes(1, [&](int, uint8_t b) { out = b; });
    }
    size_t Left() const { return data.size() - at; }

private:
    template <typename F> bool Bytes(size_t n, F take)
    {
        if (Left() < n)
            return false;
        for (size_t i = 0; i < n; ++i)
            take(int(i), uint8_t(data[at + i]));
        at += n;
        return true;
    }
    std::string data;
    size_t at = 0;
};

struct Floor {
    std::vector<Point> corners;
    std::vector<std::vector<Point>> contours;
    std::vector<uint8_t> outer;
};

// A floor-set record: an i32 floor count and the floors.
bool ReadFloorSet(FloorsReader& in, std::vector<Floor>& floors)
{
    int32_t count = 0;
    if (!in.Int(count))
        return false;
    for (int32_t f = 0; f < count; ++f) {
        Floor floor;
        int32_t corners = 0, contours = 0;
        if (!in.Int(corners))
            return false;
        for (int32_t i = 0; i < corners; ++i) {
            Point p;
            if (!in.Vec(p))
                return false;
            floor.corners.push_back(p);
        }
        if (!in.Int(contours))
            return false;
        for (int32_t c = 0; c < contours; ++c) {
            int32_t points = 0;
            if (!in.Int(points))
                return false;
            floor.contours.emplace_back();
            for (int32_t i = 0; i < points; ++i) {
                Point p;
                if (!in.Vec(p))
                    return false;
                floor.contours.back().push_back(p);
            }
            uint8_t outer = 0;
            if (!in.Byte(outer))
                return false;
            floor.outer.push_back(outer);
        }
        floors.push_back(floor);
    }
    return true;
}

// The waypoint sets' floors file: one floor-set record.
bool ReadFloors(const std::string& bytes, std::vector<Floor>& floors)
{
    FloorsReader in(bytes);
    return ReadFloorSet(in, floors) && in.Left() == 0;
}

// The zones' floors file as navgen writes it: an i32 -1, an i32 zone count
// Z, Z names (an i32 byte count with the closing zero, the bytes), then Z
// floor-set records in the names' order.
bool ReadZoneFloors(const std::string& bytes, std::vector<std::pair<std::string, std::vector<Floor>>>& zones)
{
    FloorsReader in(bytes);
    int32_t marker = 0, count = 0;
    if (!in.Int(marker) || marker != -1 || !in.Int(count) || count < 0)
        return false;
    for (int32_t z = 0; z < count; ++z) {
        int32_t length = 0;
        if (!in.Int(length) || length < 1)
            return false;
        std::string name;
        for (int32_t i = 0; i < length; ++i) {
            uint8_t c = 0;
            if (!in.Byte(c))
                return false;
            if (i + 1 < length)
                name.push_back(char(c));
            else if (c != 0)
                return false;
        }
        zones.emplace_back(name, std::vector<Floor>());
    }
    for (auto& zone : zones)
        if (!ReadFloorSet(in, zone.second))
            return false;
    return in.Left() == 0;
}

// Generated floors hold together: every floor has corners (whole triangles)
// and an outer contour, and every contour point is one of its floor's
// corners.
void ExpectGeneratedFloors(const std::vector<Floor>& floors)
{
    for (size_t f = 0; f < floors.size(); ++f) {
        SCOPED_TRACE("floor " + std::to_string(f));
        const Floor& floor = floors[f];
        EXPECT_FALSE(floor.corners.empty());
        EXPECT_EQ(floor.corners.size() % 3, 0u);
        EXPECT_NE(std::find(floor.outer.begin(), floor.outer.end(), 1), floor.outer.end());
        for (const auto& contour : floor.contours)
            for (const Point& p : contour)
                EXPECT_TRUE(std::any_of(floor.corners.begin(), floor.corners.end(), [&](const Point& c) {
                    return c.x == p.x && c.y == p.y && c.z == p.z;
                })) << p.x << "," << p.y << "," << p.z;
    }
}

// Whether one of the floors is ground (every corner at y 0) whose outer
// contour reaches over x from..to and z 0..16.
bool HasGroundOver(const std::vector<Floor>& floors, float from, float to)
{
    for (const Floor& floor : floors) {
        if (!std::all_of(floor.corners.begin(), floor.corners.end(), [](const Point& p) { return p.y == 0.0f; }))
            continue;
        for (size_t c = 0; c < floor.contours.size(); ++c) {
            if (floor.outer[c] != 1)
                continue;
            float minX = 1e9f, maxX = -1e9f, minZ = 1e9f, maxZ = -1e9f;
            for (const Point& p : floor.contours[c]) {
                minX = std::min(minX, p.x);
                maxX = std::max(maxX, p.x);
                minZ = std::min(minZ, p.z);
                maxZ = std::max(maxZ, p.z);
            }
            if (minX <= from && maxX >= to && minZ <= 0.0f && maxZ >= 16.0f)
                return true;
        }
    }
    return false;
}

class NavDemoE2E : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Room for a whole route on the console at once.
        server.SetTerminalSize(120, 100);
        server.WriteConfig("MaxPlayers = 8\n");
    }

    void StartServer()
    {
        server.Start({ "+interface", "127.0.0.1" });
        ASSERT_TRUE(server.WaitForOutput("Map DM_Sacred")) << server.Output();
    }

    // Types "path" and reads its answer by the given navigation.
    Route AskRoute(const std::string& mode = kSets)
    {
        Route route;
        server.Type("path\r");
        bool answered = server.WaitForOutput("Path end") && ParseRoute(server.Output(), mode, route);
        // An earlier answer by the other navigation may end the output so
        // far: read on until this one is whole.
        for (int wait = 0; wait < 50 && !answered; ++wait) {
            server.WaitForOutput("text the server never prints", 200);
            answered = ParseRoute(server.Output(), mode, route);
        }
        EXPECT_TRUE(answered) << mode << "\n" << server.Output();
        return route;
    }

    // Types "nav <kind>" and waits for the navigation it reports.
    void SwitchTo(const std::string& kind, const std::string& mode)
    {
        server.Type("nav " + kind + "\r");
        ASSERT_TRUE(server.WaitForOutput("Navigation: " + mode)) << server.Output();
    }

    // A client that has joined the game and reads the replicated entities.
    TestClient& JoinClient()
    {
        client = std::make_unique<TestClient>(NetAddress(htonl(INADDR_LOOPBACK), uint16_t(server.Port())));
        EXPECT_TRUE(client->Handshake(kNetworkTestVersion, kNetworkTestNetVersion, "")) << server.Output();
        client->Open();
        EXPECT_TRUE(client->WaitForPlaying(20000)) << server.Output();
        return *client;
    }

    ServerProcess server;
    std::unique_ptr<TestClient> client;
};

// A route from hall A's end to hall B's end: on the waypoints' height, inside
// the halls, in steps of at most two edges, crossing the wall once, through
// the doorway, and round the wall rather than straight.
void ExpectRouteThroughTheDoorway(const Route& route)
{
    ASSERT_GT(route.count, 1);
    ASSERT_EQ(int(route.points.size()), route.count);
    EXPECT_GT(route.length, 0.0f);
    EXPECT_LT(route.length, 100.0f);
    const Point& first = route.points.front();
    const Point& last = route.points.back();
    EXPECT_LT(std::hypot(first.x - kHallA.x, first.z - kHallA.z), kLongestEdge) << "starts by hall A's end";
    EXPECT_LT(std::hypot(last.x - kHallB.x, last.z - kHallB.z), kLongestEdge) << "ends by hall B's end";
    int crossings = 0;
    float walked = 0;
    for (size_t i = 0; i < route.points.size(); ++i) {
        const Point& p = route.points[i];
        SCOPED_TRACE("point " + std::to_string(i + 1));
        EXPECT_NEAR(p.y, kWaypointHeight, 0.01f);
        EXPECT_TRUE(p.x > 0 && p.x < 32 && p.z > 0 && p.z < 16) << "inside the halls";
        if (i == 0)
            continue;
        const Point& q = route.points[i - 1];
        const float step = std::hypot(p.x - q.x, p.z - q.z);
        walked += step;
        // Grid neighbours, one edge apart; where the path enters hall B's
        // set or zone it skips the entry waypoint, so that step may span two.
        EXPECT_GT(step, 0.0f);
        EXPECT_LE(step, 2 * kLongestEdge + 0.01f);
        if ((q.x < 16) != (p.x < 16)) {
            ++crossings;
            // Through the doorway.
            const float z = q.z + (p.z - q.z) * (16.0f - q.x) / (p.x - q.x);
            EXPECT_GT(z, 6.0f);
            EXPECT_LT(z, 10.0f);
        }
    }
    EXPECT_EQ(crossings, 1);
    // The route goes round the wall: longer than the straight line.
    EXPECT_GT(walked, std::hypot(last.x - first.x, last.z - first.z));
}

bool PassesThrough(const Route& route, const Point& point)
{
    return std::any_of(route.points.begin(), route.points.end(), [&](const Point& p) {
        return std::fabs(p.x - point.x) < 0.01f && std::fabs(p.y - point.y) < 0.01f && std::fabs(p.z - point.z) < 0.01f;
    });
}

TEST_F(NavDemoE2E, PathRunsFromHallAThroughTheDoorwayToHallB)
{
    StartServer();
    const Route route = AskRoute();
    ExpectRouteThroughTheDoorway(route);
    // The .wps loaded as the level's waypoint sets: no fallback to the old
    // format.
    EXPECT_EQ(server.Output().find("Old waypoint format"), std::string::npos) << server.Output();

    server.Type("quit\r");
    EXPECT_EQ(server.WaitForExit(), 0) << server.Output();
}

// "nav zones" loads the level's zones and portals in place of its waypoint
// sets (the zone file has no .wps of its name, so the old format's warning
// comes with it), "path" then runs by them through the doorway's portal
// point, and "nav sets" brings the waypoint sets back, whose route has no
// waypoint in the doorway.
TEST_F(NavDemoE2E, NavZonesAndNavSetsSwitchTheNavigationThePathTakes)
{
    const Point doorway{ 16.0f, kWaypointHeight, 8.0f };
    StartServer();
    EXPECT_EQ(server.Output().find("Old waypoint format"), std::string::npos) << server.Output();
    SwitchTo("zones", kZones);
    EXPECT_NE(server.Output().find("Warning! Old waypoint format don't work with savegame!!"), std::string::npos)
        << server.Output();
    const Route zones = AskRoute(kZones);
    ExpectRouteThroughTheDoorway(zones);
    EXPECT_TRUE(PassesThrough(zones, doorway)) << server.Output();
    // The length runs from the start's waypoint, which the walk drops when
    // the start lies on the line to the next point: at most one step more
    // than the walk.
    float walked = 0;
    for (size_t i = 1; i < zones.points.size(); ++i)
        walked += std::hypot(zones.points[i].x - zones.points[i - 1].x, zones.points[i].z - zones.points[i - 1].z);
    EXPECT_GE(zones.length, walked - 0.01f);
    EXPECT_LE(zones.length, walked + kLongestEdge);

    SwitchTo("sets", kSets);
    const Route sets = AskRoute(kSets);
    ExpectRouteThroughTheDoorway(sets);
    EXPECT_FALSE(PassesThrough(sets, doorway)) << server.Output();

    server.Type("nav portals\r");
    EXPECT_TRUE(server.WaitForOutput("Usage: nav zones | nav sets")) << server.Output();
    server.Type("quit\r");
    EXPECT_EQ(server.WaitForExit(), 0) << server.Output();
}

TEST_F(NavDemoE2E, TheBotWalksTheRoute)
{
    // The versions the test client speaks.
    server.AppendToLoader("DH_VERSION = \"1.4\"\nDH_NETVERSION = \"dn7\"");
    StartServer();
    const Route route = AskRoute();
    ASSERT_GT(route.count, 1) << server.Output();
    // The bot starts at hall A's end and follows the path's points.
    std::vector<Point> walk = { kHallA };
    walk.insert(walk.end(), route.points.begin(), route.points.end());

    TestClient& joined = JoinClient();
    int32_t botId = -1;
    for (const DecodedRecord& r : joined.records)
        if (r.create && r.entityName == "bot")
            botId = r.netId;
    ASSERT_NE(botId, -1) << server.Output();

    // The client's world frames, while it sends input, show where the bot
    // is: on the floor, on the route, moving along it and off the straight
    // line (z = 12) it walks when the level has no route.
    std::set<std::pair<int, int>> seen;
    bool offTheOldLine = false;
    size_t read = 0;
    PlayerInput input;
    input.milliseconds = 22;
    for (int tick = 0; tick < 300 && (seen.size() < 5 || !offTheOldLine); ++tick) {
        joined.Tick(input);
        for (; read < joined.records.size(); ++read) {
            const DecodedRecord& r = joined.records[read];
            if (r.create || r.netId != botId || !r.hasPosition)
                continue;
            const Point bot{ r.position.x, r.position.y, r.position.z };
            EXPECT_NEAR(bot.y, 0.0f, 0.01f);
            float nearest = 1e9f;
            for (size_t i = 1; i < walk.size(); ++i)
                nearest = std::min(nearest, DistanceToSegment(bot, walk[i - 1], walk[i]));
            EXPECT_LT(nearest, 0.01f) << bot.x << "," << bot.z;
            seen.insert({ int(std::lround(bot.x * 10)), int(std::lround(bot.z * 10)) });
            offTheOldLine = offTheOldLine || std::fabs(bot.z - 12.0f) > 0.3f;
        }
        usleep(22000);
    }
    EXPECT_GE(seen.size(), 5u) << "the bot moves";
    EXPECT_TRUE(offTheOldLine) << server.Output();

    server.Type("quit\r");
    EXPECT_EQ(server.WaitForExit(), 0) << server.Output();
}

// Both navigations come out of levels.pak: there is no loose .wps or
// _zones.wpm, the pack holds both, and a loose one put in its place is what
// the server then reads (a damaged .wps: refused, with the old format's
// warning, and the fallback finds no zones of that name, so no route).
TEST_F(NavDemoE2E, TheNavigationFilesComeFromTheLevelsPack)
{
    const std::string wps = "data/levels/dm_sacred/dm_sacred.wps";
    EXPECT_FALSE(server.FileExists(wps));
    EXPECT_FALSE(server.FileExists("data/levels/dm_sacred/dm_sacred_zones.wpm"));
    const fs::path extracted = fs::path(server.Root() + "-levels");
    const std::string pak = EnvOr("ENGINE_BUILD_DIR", ENGINE_BUILD_DIR_DEFAULT) + "/tools/pak/pak";
    ASSERT_EQ(RunProgram(pak, {"extract", server.Root() + "/data/levels.pak", extracted}).status, 0);
    const std::string packed = FileBytes(extracted / "dm_sacred/dm_sacred.wps");
    const std::string zones = FileBytes(extracted / "dm_sacred/dm_sacred_zones.wpm");
    fs::remove_all(extracted);
    // At least the waypoint count and the edge count.
    EXPECT_GT(packed.size(), 8u);
    // The named form: its marker, the zone and portal counts of the level.
    ASSERT_GT(zones.size(), 16u);
    EXPECT_EQ(zones.substr(0, 16), std::string("\xff\xff\xff\xff\xff\xff\xff\xff\x02\0\0\0\x01\0\0\0", 16));

    server.WriteFile(wps, "damaged");
    StartServer();
    server.Type("path\r");
    EXPECT_TRUE(server.WaitForOutput(std::string("Path from hall A to hall B by ") + kZones + ": no route"))
        << server.Output();
    EXPECT_NE(server.Output().find("Warning! Old waypoint format don't work with savegame!!"), std::string::npos)
        << server.Output();
    server.Type("quit\r");
    EXPECT_EQ(server.WaitForExit(), 0) << server.Output();
}

// The zones' floors are read from the disk beside the level, and whatever
// they hold never stops the server: with a damaged .flm in their place the
// zones still load and the route still runs; with a damaged .wpm as well
// there are no zones and no route.
TEST_F(NavDemoE2E, DamagedZoneFilesNeverStopTheServer)
{
    const std::string flm = "data/levels/dm_sacred/dm_sacred_zones.flm";
    const std::string good = FileBytes(fs::path(server.Root()) / flm);
    ASSERT_GT(good.size(), 40u);
    // The floor count of the first zone's record turned huge, the rest kept:
    // past the marker, the zone count and the two names.
    size_t firstSet = 8;
    for (int name = 0; name < 2; ++name) {
        uint32_t length = 0;
        for (int i = 0; i < 4; ++i)
            length |= uint32_t(uint8_t(good[firstSet + i])) << (8 * i);
        firstSet += 4 + length;
    }
    ASSERT_LT(firstSet + 4, good.size());
    std::string damaged = good;
    damaged.replace(firstSet, 4, std::string("\xff\xff\xff\x7f", 4));
    server.WriteFile(flm, damaged);
    StartServer();
    SwitchTo("zones", kZones);
    ExpectRouteThroughTheDoorway(AskRoute(kZones));

    for (const std::string& junk : { good.substr(0, good.size() / 2), std::string("\xff\xff\xff\xff\x02", 5) }) {
        server.WriteFile(flm, junk);
        // A sets answer between, so that the zones answer read is the new one.
        SwitchTo("sets", kSets);
        ExpectRouteThroughTheDoorway(AskRoute(kSets));
        SwitchTo("zones", kZones);
        ExpectRouteThroughTheDoorway(AskRoute(kZones));
    }
    // A loose .wpm wins over the packed one.
    server.WriteFile("data/levels/dm_sacred/dm_sacred_zones.wpm", std::string("\xff\xff\xff\xff\xff\xff\xff\xff\x02", 9));
    SwitchTo("sets", kSets);
    SwitchTo("zones", kZones);
    server.Type("path\r");
    EXPECT_TRUE(server.WaitForOutput(std::string("Path from hall A to hall B by ") + kZones + ": no route"))
        << server.Output();
    server.Type("quit\r");
    EXPECT_EQ(server.WaitForExit(), 0) << server.Output();
}

// The floors lie loose at the level's path, where the server opens them from
// the disk: the waypoint sets' floors generated from every level mesh, the
// zones' floors from each zone's meshes, named after the zones. Among them
// is the halls' ground, which spans both halls (their floors meet at the
// doorway's line).
TEST_F(NavDemoE2E, TheGeneratedFloorsLieLooseBesideTheLevel)
{
    const fs::path levels = fs::path(server.Root()) / "data/levels/dm_sacred";
    std::vector<Floor> floors;
    ASSERT_TRUE(ReadFloors(FileBytes(levels / "dm_sacred.fls"), floors));
    ExpectGeneratedFloors(floors);
    EXPECT_TRUE(HasGroundOver(floors, 0.0f, 32.0f));

    std::vector<std::pair<std::string, std::vector<Floor>>> zones;
    ASSERT_TRUE(ReadZoneFloors(FileBytes(levels / "dm_sacred_zones.flm"), zones));
    ASSERT_EQ(zones.size(), 2u);
    std::set<std::string> names;
    for (const auto& [name, zoneFloors] : zones) {
        SCOPED_TRACE(name);
        names.insert(name);
        ExpectGeneratedFloors(zoneFloors);
        const float hallMinX = name == "zone_hall_a" ? 0.0f : 16.0f;
        EXPECT_TRUE(HasGroundOver(zoneFloors, hallMinX, hallMinX + 16.0f));
    }
    EXPECT_EQ(names, (std::set<std::string>{ "zone_hall_a", "zone_hall_b" }));
}

} // namespace
