/*
 * Tests the script-facing WPT and PATH libraries on small fixture levels. The cases cover the
 * order of their entries and how WPT.Load chooses between the waypoint graph and the pathfinder
 * from the file name, and what it prints. They also cover the graph queries, and how the editing
 * entries behave with and without a renderer. Each test drives the libraries through script text
 * (Run, Shown, StderrOf), then reads world.useWaypointGraph and Graph() directly. Tests that swap
 * gPathfinderFactory, engine.world or engine.renderer put them back before the end, so later tests
 * see the fixture's own objects again.
 */
#include "bindings/WptFixture.h"

#include "render/Renderer.h"
#include "world/Camera.h"

#include "bindings/ScriptLibraries.h"

#include "core/SystemInfo.h"

#include <cstdlib>
#include <memory>

namespace {

// Tests compare the whole of standard error, so this text must match the printed warning byte for
// byte.
const char* const kOldFormatWarning = "Warning! Old waypoint format don't work with savegame!!\n";

TEST(WptRegistration, EntriesInRegistrationOrder)
{
    const std::vector<std::string> wpt = {
        "Add", "SetPos", "GetPos", "Pick", "Select", "SelectFloors", "MoveSelected", "DeleteSelected",
        "FastPickCurrentSet", "EnableDisableSet", "RecalculateSelected", "GetLength", "UnselectAll", "Load",
        "FlipZ", "GetRandomPoint", "GetClosest", "GetPosition", "GetPathsNumber", "GetWaypointByPathNumber"};
    const std::vector<std::string> path = {"Create", "Release", "GetShortest", "GetNextPoint", "IsFinished"};
    // Each pair is a registration table and the names expected in it. The inner loop stops at the
    // entry with a null name, so an added, dropped or reordered entry in either library fails the
    // comparison.
    for (auto [table, names] : {std::pair{&gLibWPT[0], wpt}, std::pair{&gLibPATH[0], path}}) {
        std::vector<std::string> got;
        for (const luaL_Reg* e = table; e->name; e++)
            got.push_back(e->name);
        EXPECT_EQ(got, names);
    }
}

// ---- WPT.Load ---------------------------------------------------------------

struct LoadCase {
    const char* what;
    const char* files;   // which fixture files exist: "wps", "bad" (cut after the edges), ""
    const char* name;    // the name given, below the temporary directory
    // The expected world.useWaypointGraph after the load: 1 keeps the waypoint graph, 0 switches
    // to the pathfinder.
    int useWaypointGraph;
    // The expected waypoint count. It also sets the expected floor count: one when any waypoint
    // loaded, zero otherwise.
    int waypoints;
    bool warns;
    bool damagedNamed;  // the cut level.wps is named on standard error
};

class WptLoadTest : public WptFixture, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(WptLoadTest, SwitchGraphAndWarning)
{
    const LoadCase& c = GetParam();
    // Something loaded before, which every load empties first.
    LoadLevel(OneSetL(), "previous");
    const std::string files = c.files;
    if (files == "wps") {
        Write("level.wps", OneSetL());
        Write("level.fls", OneFloorFileBytes());
    } else if (files == "bad") {
        std::string cut = OneSetL();
        cut.pop_back(); // the automatic flag byte
        Write("level.wps", cut);
    }
    // The level is always named by its full path under the temporary directory, and everything the
    // call writes to standard error is captured.
    const std::string err = StderrOf("WPT.Load('" + PathOf(c.name) + "')");
    const std::string damaged = "Navigation file damaged: " + PathOf("level.wps") +
                                ": its data is cut short or does not fit the format\n";
    // When both lines appear, as in WpmWithDamagedWpsFallsBack, the damaged-file line comes before
    // the old-format warning.
    EXPECT_EQ(err, (c.damagedNamed ? damaged : "") + (c.warns ? kOldFormatWarning : ""));
    EXPECT_EQ(world.useWaypointGraph, c.useWaypointGraph);
    EXPECT_EQ(Graph().waypoints.Count(), c.waypoints);
    EXPECT_EQ(Graph().floors.Count(), c.waypoints > 0 ? 1 : 0);
}

// In these cases a .wpm name loads the .wps of the same base when it is there and stays in graph
// mode. Without it, or when it is cut, the result is pathfinder mode with the warning. A .wps name
// stays in graph mode even when the file is missing or damaged. A name with neither extension
// loads nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, WptLoadTest,
    ::testing::Values(LoadCase{"WpmWithWps", "wps", "level.wpm", 1, 3, false, false},
                      LoadCase{"WpmWithoutWps", "", "level.wpm", 0, 0, true, false},
                      LoadCase{"TextAfterWpmDropped", "wps", "level.wpm.old", 1, 3, false, false},
                      LoadCase{"WpsName", "wps", "level.wps", 1, 3, false, false},
                      LoadCase{"WpsUnreadable", "", "level.wps", 1, 0, false, false},
                      LoadCase{"WpsDamaged", "bad", "level.wps", 1, 0, false, true},
                      LoadCase{"WpmWithDamagedWpsFallsBack", "bad", "level.wpm", 0, 0, true, true},
                      LoadCase{"NeitherExtension", "wps", "level.dat", 1, 0, false, false}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(WptFixture, LoadWithoutNameDoesNothingAndLongNamesLoad)
{
    LoadLevel(OneSetL());
    world.useWaypointGraph = 1;
    // A missing name and a nil name with a second argument both leave the three loaded waypoints
    // in place, so nothing was emptied.
    Run("WPT.Load() WPT.Load(nil, true)");
    EXPECT_EQ(Graph().waypoints.Count(), 3);

    // No fixed buffer: a base name of 5000 bytes is tried whole.
    const std::string longBase = PathOf(std::string(5000, 'a'));
    // No .wps lies beside this long name, so the expected result is the warning alone, pathfinder
    // mode and no waypoints.
    EXPECT_EQ(StderrOf("WPT.Load('" + longBase + ".wpm')"), kOldFormatWarning);
    EXPECT_EQ(world.useWaypointGraph, 0);
    EXPECT_EQ(Graph().waypoints.Count(), 0);
}

TEST_F(WptFixture, LoadEmptiesLivePaths)
{
    LoadLevel(OneSetL());
    // On the L this search finds a route, so the path starts unfinished.
    Run("P = PATH.Create() PATH.GetShortest(P, 0, 5, 0, 16, 0, 8)");
    EXPECT_EQ(Shown("PATH.IsFinished(P)"), "0");
    // Reloading must reset the live path: it reads as finished and hands out zeros.
    LoadLevel(OneSetL());
    EXPECT_EQ(Shown("PATH.IsFinished(P)"), "1");
    EXPECT_EQ(Shown("PATH.GetNextPoint(P)"), "0,0,0,0,0,0");
}

// ---- Queries ----------------------------------------------------------------

struct QueryCase {
    const char* call;
    const char* shown;
};

class WptQueryTest : public WptFixture, public ::testing::WithParamInterface<QueryCase> {};

// On the one-set L: (0,0,0) - (10,0,0) - (16,0,8).
TEST_P(WptQueryTest, OnOneSet)
{
    LoadLevel(OneSetL());
    EXPECT_EQ(Shown(GetParam().call), GetParam().shown) << GetParam().call;
}

// GetClosest answers "set,index": (9,0,1) is nearest waypoint 1 at (10,0,0).
// GetWaypointByPathNumber(0,1,1) gives neighbour 2 with edge length 10, since from (10,0,0) to
// (16,0,8) is sqrt(36+64). GetLength from (0,5,0) to (16,0,8) is 10+10 = 20, the two edges from
// waypoint 0, with no leg from the query points. Out-of-range indices give zeros or "-1,0".
INSTANTIATE_TEST_SUITE_P(
    Cases, WptQueryTest,
    ::testing::Values(QueryCase{"WPT.GetClosest(9, 0, 1)", "0,1"}, QueryCase{"WPT.GetClosest(15, 0, 9)", "0,2"},
                      QueryCase{"WPT.GetPosition(7, 2)", "16,0,8"}, QueryCase{"WPT.GetPosition(0, 3)", "0,0,0"},
                      QueryCase{"WPT.GetPosition(0, -1)", "0,0,0"}, QueryCase{"WPT.GetPathsNumber(0, 1)", "2"},
                      QueryCase{"WPT.GetPathsNumber(0, 9)", "0"},
                      QueryCase{"WPT.GetWaypointByPathNumber(0, 1, 1)", "2,10"},
                      QueryCase{"WPT.GetWaypointByPathNumber(0, 1, 2)", "-1,0"},
                      QueryCase{"WPT.GetWaypointByPathNumber(0, 0, -1)", "-1,0"},
                      QueryCase{"WPT.GetWaypointByPathNumber(0, 5, 0)", "-1,0"},
                      QueryCase{"WPT.GetLength(0, 5, 0, 16, 0, 8)", "20"},
                      QueryCase{"WPT.GetLength(1, 1, 1, 1, 1, 1)", "0"}));

TEST_F(WptFixture, GetLengthLeavesEdgesOfTheWindowLimitOut)
{
    LoadLevel(LongEdge());
    // The length of the search, 0 for no route: an edge of 1000 is outside
    // GetLength's window, inside PATH's default one.
    EXPECT_EQ(Shown("WPT.GetLength(0, 0, 0, 1000, 0, 0)"), "0");
    Run("P = PATH.Create()");
    EXPECT_EQ(Shown("PATH.GetShortest(P, 0, 0, 0, 1000, 0, 0)"), "1000");
    // The two trailing arguments give an explicit window that leaves the 1000-long edge out, so no
    // route is found.
    EXPECT_EQ(Shown("PATH.GetShortest(P, 0, 0, 0, 1000, 0, 0, 0, 1000)"), "0");
}

TEST_F(WptFixture, TwoSetsJoinedByOneLinkCountBothLegs)
{
    LoadLevel(TwoSetsOneLink());
    // The start leg to the link in set 0 and the end leg from it in set 1.
    EXPECT_EQ(Shown("WPT.GetLength(0, 0, 0, 30, 0, 0)"), "20");
    EXPECT_EQ(Shown("WPT.GetClosest(21, 0, 0)"), "0,2");
}

TEST_F(WptFixture, FlipZNegatesTheGraphsZ)
{
    LoadLevel(OneSetL());
    // Only z changes sign: waypoint 2 goes from (16,0,8) to (16,0,-8).
    Run("WPT.FlipZ()");
    EXPECT_EQ(Shown("WPT.GetPosition(0, 2)"), "16,0,-8");
}

TEST_F(WptFixture, RandomPointIsAWaypointShiftedOrNothing)
{
    // With nothing loaded, both modes return no values at all.
    world.useWaypointGraph = 1;
    EXPECT_EQ(Shown("WPT.GetRandomPoint()"), "");
    world.useWaypointGraph = 0;
    EXPECT_EQ(Shown("WPT.GetRandomPoint()"), "");
    // The single waypoint at (5,6,7) comes back as (6,6,6): x plus one, y kept, z minus one.
    LoadLevel(WpsFileBytes({{5, 6, 7, 0}}, {}));
    EXPECT_EQ(Shown("WPT.GetRandomPoint()"), "6,6,6");
}

TEST_F(WptFixture, RandomPointIsSeededByTheWholeSecond)
{
    std::vector<FixtureWaypoint> line;
    for (int i = 0; i < 10; i++)
        line.push_back({float(i), 0, 0, 0});
    LoadLevel(WpsFileBytes(line, {}));
    // Two calls in one second give the same point: the waypoint of the first
    // rand() after seeding with that second.
    for (int attempt = 0; attempt < 5; attempt++) {
        const uint32_t second = GetTime() / 1000;
        const std::string first = Shown("WPT.GetRandomPoint()");
        const std::string again = Shown("WPT.GetRandomPoint()");
        if (GetTime() / 1000 != second)
            continue; // a second boundary fell between the calls
        // This reproduces the seeding: the whole second is the seed, and the first rand() modulo
        // the ten waypoints picks the index.
        srand(second);
        const int expected = rand() % 10;
        // Waypoint i sits at (i,0,0), so with the same shift as above it is reported as
        // (i+1,0,-1).
        EXPECT_EQ(first, std::to_string(expected + 1) + ",0,-1");
        EXPECT_EQ(again, first);
        return;
    }
    FAIL() << "no two calls within one second";
}

// Records what WPT.Load hands the zone/portal pathfinder.
class RecordingPathfinder : public NavPathfinder {
public:
    using NavPathfinder::NavPathfinder;
    // Records the arguments instead of reading any file, and reports success so the load goes on
    // to the floors.
    bool Load(const char* file, float scale, bool dropPortals) override
    {
        Calls().push_back("Load " + std::string(file) + " " + std::to_string(scale) + " " +
                          std::to_string(dropPortals));
        return true;
    }
    bool LoadFloors(const char* file, float scale) override
    {
        Calls().push_back("LoadFloors " + std::string(file) + " " + std::to_string(scale));
        return true;
    }
    void Clear() override { Calls().push_back("Clear"); }
    // A function-local static, so the list outlives each pathfinder the factory builds. The test
    // clears it before use.
    static std::vector<std::string>& Calls()
    {
        static std::vector<std::string> calls;
        return calls;
    }
};

TEST_F(WptFixture, OldFormatFallbackLoadsWpmAndFlmOfTheBaseName)
{
    // Every pathfinder WPT.Load creates becomes a recorder. The factory is reset to nullptr right
    // after the load, so later tests get the default pathfinder.
    gPathfinderFactory = [](World& w) -> std::unique_ptr<NavPathfinder> {
        return std::make_unique<RecordingPathfinder>(w);
    };
    RecordingPathfinder::Calls().clear();
    const std::string base = PathOf("old");
    // The expected calls show that text after ".wpm" is dropped from the base name, that Clear
    // runs before both loads, and that the .wpm is loaded before the .flm, each with scale 1.
    StderrOf("WPT.Load('" + base + ".wpm.sav', 1)");
    gPathfinderFactory = nullptr;
    EXPECT_EQ(RecordingPathfinder::Calls(),
              (std::vector<std::string>{"Clear", "Load " + base + ".wpm 1.000000 1",
                                        "LoadFloors " + base + ".flm 1.000000"}));
}

TEST_F(WptFixture, PathfinderModeAnswersAsTheEmptyPathfinder)
{
    // A .wpm without .wps: the pathfinder, which loads nothing here.
    Run(("WPT.Load('" + PathOf("none.wpm") + "')").c_str());
    // The answers below hold only in pathfinder mode, so the test stops here if the load chose the
    // graph.
    ASSERT_EQ(world.useWaypointGraph, 0);
    for (auto [call, shown] : std::vector<std::pair<const char*, const char*>>{
             {"WPT.GetLength(0, 0, 0, 5, 0, 0)", "0"},
             {"WPT.GetClosest(1, 2, 3)", "-1,-1"},
             {"WPT.GetPosition(0, 0)", "0,0,0"},
             {"WPT.GetPathsNumber(0, 0)", "0"},
             {"WPT.GetWaypointByPathNumber(0, 0, 0)", "-1,0"},
             {"WPT.FlipZ()", ""}})
        EXPECT_EQ(Shown(call), shown) << call;
}

// ---- Editing entries on the server ---------------------------------------------

TEST_F(WptFixture, EditingEntriesWithoutRendererGiveDefaultsAndChangeNothing)
{
    LoadLevel(OneSetL());
    // Waypoint 1 is selected beforehand, so a MoveSelected or DeleteSelected that acted would show
    // in the checks at the end.
    Graph().SetSelected(1, true);
    // Runs every entry once in graph mode and once in pathfinder mode.
    for (int mode : {1, 0}) {
        world.useWaypointGraph = uint8_t(mode);
        for (auto [call, shown] : std::vector<std::pair<const char*, const char*>>{
                 {"WPT.Add()", "-1"},
                 {"WPT.SetPos(0, 5, 5, 5)", ""},
                 {"WPT.GetPos(0)", ""},
                 {"WPT.Pick(10, 10, 50)", "-1"},
                 {"WPT.Select(0, 0, 640, 480, 5, 1)", "-1"},
                 {"WPT.SelectFloors(0, 0, 640, 480, 1)", ""},
                 {"WPT.MoveSelected(1, 1, 1)", ""},
                 {"WPT.DeleteSelected()", ""},
                 {"WPT.FastPickCurrentSet(1, 1, 9)", ""},
                 {"WPT.EnableDisableSet(1, 1, 9)", ""},
                 {"WPT.RecalculateSelected()", ""},
                 {"WPT.UnselectAll()", ""}})
            EXPECT_EQ(Shown(call), shown) << call;
    }
    // After all the calls the graph must be unchanged: its count, first position, selection,
    // current set and enabled set.
    ASSERT_EQ(Graph().waypoints.Count(), 3);
    EXPECT_EQ(Graph().waypoints[0].position.x, 0.0f);
    EXPECT_EQ(Graph().waypoints[1].selected, 1);
    EXPECT_EQ(Graph().currentSet, 0);
    EXPECT_TRUE(Graph().IsSetEnabled(0));
}

// With a renderer the camera's editing flag picks the structure: set, the
// graph is edited; clear, the pathfinder, which has no edit zone without a
// viewer.
TEST_F(WptFixture, EditingEntriesWithARendererEditByTheCamerasFlag)
{
    LoadLevel(OneSetL());
    Camera camera;
    camera.viewportWidth = 640;
    camera.viewportHeight = 480;
    Renderer renderer;
    renderer.SetCamera(&camera);
    engine.renderer = &renderer;

    // With the editing flag clear, the pathfinder answers. It has no edit zone here, so Add gives
    // -1 and the graph keeps three waypoints.
    camera.flags = 0;
    EXPECT_EQ(Shown("WPT.Add()"), "-1");
    EXPECT_EQ(Shown("WPT.GetPos(0)"), "");
    EXPECT_EQ(Graph().waypoints.Count(), 3);

    camera.flags = Camera::kEditing;
    // With the flag set, Add appends to the graph after the three loaded waypoints, so the new
    // index is 3.
    EXPECT_EQ(Shown("WPT.Add()"), "3");
    Run("WPT.SetPos(3, 4, 5, 6)");
    EXPECT_EQ(Shown("WPT.GetPos(3)"), "4,5,6");
    EXPECT_EQ(Graph().waypoints.Count(), 4);
    // The renderer is a local. Clearing the pointer keeps later tests from reaching it after it is
    // destroyed.
    engine.renderer = nullptr;
}

TEST_F(WptFixture, WrongArgumentTypeIsTheScriptError)
{
    // Called through DoString directly. A table where a number is expected raises a script error,
    // which shows up as exactly one alert.
    gScript.DoString("WPT.GetPosition({}, 0)");
    EXPECT_EQ(Alerts().size(), 1u);
}

// ---- GetLength across a replaced World ----------------------------------------

TEST_F(WptFixture, GetLengthPathsFollowTheLiveWorld)
{
    // For each mode, a GetLength runs on a temporary World that is then destroyed. The later query
    // on the fixture's world must still give 20 in graph mode and 0 in pathfinder mode.
    for (int mode : {1, 0}) {
        auto other = std::make_unique<World>();
        other->useWaypointGraph = uint8_t(mode);
        engine.world = other.get();
        Run("WPT.GetLength(0, 0, 0, 5, 0, 0)");
        // engine.world points back at the fixture's world before the temporary one is destroyed,
        // so no call can reach it afterwards.
        engine.world = &world;
        other.reset();
        LoadLevel(OneSetL());
        world.useWaypointGraph = uint8_t(mode);
        EXPECT_EQ(Shown("WPT.GetLength(0, 5, 0, 16, 0, 8)"), mode ? "20" : "0");
    }
}

} // namespace
