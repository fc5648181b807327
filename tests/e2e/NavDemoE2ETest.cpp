// The demo level's waypoint-set navigation on the real server: the build's
// navgen lays it out (dm_sacred.wps packed into levels.pak, dm_sacred.fls
// loose beside the level), Game:LoadLevel loads it, the console command
// "path" prints the route from hall A to hall B and the patrolling bot walks
// it.
//
// The demo level (tools/levelgen): halls A (x 0..16) and B (x 16..32), both
// z 0..16 with the floor's top at y 0, parted by a wall at x 15.5..16.5 with
// a doorway at z 6..10. Navigation points stand 0.75 above the floor.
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
#include "net/NetPeer.h"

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

// The last whole "path" answer of the output: its head line, its point lines
// and "Path end". The console repaints its lines again and again, so the
// answer is read back from its last end.
bool ParseRoute(const std::string& output, Route& route)
{
    const std::string head = "Path from hall A to hall B: length ";
    const size_t end = output.rfind("Path end");
    const size_t at = end == std::string::npos ? end : output.rfind(head, end);
    if (at == std::string::npos ||
        std::sscanf(output.c_str() + at + head.size(), "%f, %d points", &route.length, &route.count) != 2)
        return false;
    size_t from = at;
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

bool ReadFloors(const std::string& bytes, std::vector<Floor>& floors)
{
    FloorsReader in(bytes);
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
    return in.Left() == 0;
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

    // Types "path" and reads its answer.
    Route AskRoute()
    {
        Route route;
        server.Type("path\r");
        EXPECT_TRUE(server.WaitForOutput("Path end")) << server.Output();
        EXPECT_TRUE(ParseRoute(server.Output(), route)) << server.Output();
        return route;
    }

    // A client that has joined the game and reads the replicated entities.
    TestClient& JoinClient()
    {
        client = std::make_unique<TestClient>(NetAddress(htonl(INADDR_LOOPBACK), uint16_t(server.Port())));
        EXPECT_TRUE(client->Handshake(kNetworkTestVersion, kNetworkTestNetVersion, "")) << server.Output();
        client->Open();
        EXPECT_TRUE(client->WaitForPlaying(5000)) << server.Output();
        return *client;
    }

    ServerProcess server;
    std::unique_ptr<TestClient> client;
};

TEST_F(NavDemoE2E, PathRunsFromHallAThroughTheDoorwayToHallB)
{
    StartServer();
    const Route route = AskRoute();
    ASSERT_GT(route.count, 1) << server.Output();
    ASSERT_EQ(int(route.points.size()), route.count);
    EXPECT_GT(route.length, 0.0f);
    EXPECT_LT(route.length, 100.0f);
    // The .wps loaded as the level's waypoint sets: no fallback to the old
    // format.
    EXPECT_EQ(server.Output().find("Old waypoint format"), std::string::npos) << server.Output();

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
        // set it skips the entry waypoint, so that step may span two.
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

// The waypoint sets come out of levels.pak: there is no loose .wps, the pack
// holds it, and a loose one put in its place is what the server then reads
// (a damaged one: refused, with the old format's warning, and no route).
TEST_F(NavDemoE2E, TheWaypointSetsComeFromTheLevelsPack)
{
    const std::string wps = "data/levels/dm_sacred/dm_sacred.wps";
    EXPECT_FALSE(server.FileExists(wps));
    const fs::path extracted = fs::path(server.Root() + "-levels");
    const std::string pak = EnvOr("ENGINE_BUILD_DIR", ENGINE_BUILD_DIR_DEFAULT) + "/tools/pak/pak";
    const std::string command =
        "'" + pak + "' extract '" + server.Root() + "/data/levels.pak' '" + extracted.string() + "' > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::string packed = FileBytes(extracted / "dm_sacred/dm_sacred.wps");
    fs::remove_all(extracted);
    // At least the waypoint count and the edge count.
    EXPECT_GT(packed.size(), 8u);

    server.WriteFile(wps, "damaged");
    StartServer();
    server.Type("path\r");
    EXPECT_TRUE(server.WaitForOutput("Path from hall A to hall B: no route")) << server.Output();
    EXPECT_NE(server.Output().find("Warning! Old waypoint format don't work with savegame!!"), std::string::npos)
        << server.Output();
    server.Type("quit\r");
    EXPECT_EQ(server.WaitForExit(), 0) << server.Output();
}

// The floors lie loose at the level's path, where the server opens them from
// the disk: one per hall, its top face (two triangles at y 0) and its
// outline, an outer contour.
TEST_F(NavDemoE2E, TheHallFloorsLieLooseBesideTheLevel)
{
    const std::string path = "data/levels/dm_sacred/dm_sacred.fls";
    ASSERT_TRUE(server.FileExists(path));
    std::vector<Floor> floors;
    ASSERT_TRUE(ReadFloors(FileBytes(fs::path(server.Root()) / path), floors));
    ASSERT_EQ(floors.size(), 2u);
    const float hallMinX[2] = { 0.0f, 16.0f };
    for (size_t f = 0; f < floors.size(); ++f) {
        SCOPED_TRACE("hall " + std::to_string(f));
        const Floor& floor = floors[f];
        EXPECT_EQ(floor.corners.size(), 6u);
        for (const Point& p : floor.corners) {
            EXPECT_EQ(p.y, 0.0f);
            EXPECT_TRUE(p.x == hallMinX[f] || p.x == hallMinX[f] + 16.0f);
            EXPECT_TRUE(p.z == 0.0f || p.z == 16.0f);
        }
        ASSERT_EQ(floor.contours.size(), 1u);
        EXPECT_EQ(floor.outer[0], 1);
        ASSERT_EQ(floor.contours[0].size(), 4u);
        float minX = 1e9f, maxX = -1e9f;
        for (const Point& p : floor.contours[0]) {
            minX = std::min(minX, p.x);
            maxX = std::max(maxX, p.x);
        }
        EXPECT_EQ(minX, hallMinX[f]);
        EXPECT_EQ(maxX, hallMinX[f] + 16.0f);
    }
}

} // namespace
