/*
 * Tests the graph's settings and persistence: colours read from the script's
 * Tweak.PathfinderColors table when a graph is constructed, floor files loaded and saved byte for
 * byte, debug drawing sent through the global line buffer, and the table of path slots written to
 * and read from a byte stream. File cases write bytes built with FloorsBytes or WpsBytes into a
 * temporary directory. They check what comes back, including failures that must keep or clear the
 * earlier state.
 */
#include "FloorsFixture.h"
#include "WpsFixture.h"

#include "core/SaveToken.h"
#include "nav/NavLineBuffer.h"
#include "nav/WaypointGPath2.h"
#include "script/Script.h"

#include "core/ByteStream.h"

#include <memory>

namespace {

TEST(WaypointSetSettings, ColoursComeFromTweakPathfinderColors)
{
    ASSERT_TRUE(gScript.Init());
    // Colours are read when a graph is made, so Tweak must be set before each graph. Components
    // are clamped to 0..255: SelectedR 300 gives FF and SelectedB -1 gives 00.
    gScript.DoString("Tweak = { PathfinderColors = { SelectedR = 300, SelectedG = 0, SelectedB = -1,"
                     " BorderR = 1, BorderG = 2, BorderB = 3,"
                     " SetColor6R = 16, SetColor6G = 32, SetColor6B = 48,"
                     " DisabledR = 5 } }");
    {
        WaypointSetGraph graph;
        EXPECT_EQ(graph.selectedColour.GetValue(), 0xFF00FFu);
        EXPECT_EQ(graph.borderColour.GetValue(), 0x010203u);
        // SetColor6 fills setColours[5], because the script's names count from 1.
        EXPECT_EQ(graph.setColours[5].GetValue(), 0x102030u);
        // Missing keys keep the defaults.
        EXPECT_EQ(graph.disabledColour.GetValue(), 0x404040u);
        EXPECT_EQ(graph.chosenSetColour.GetValue(), 0xFF0000u);
        EXPECT_EQ(graph.setColours[0].GetValue(), 0xFFFFFFu);
    }
    // With Tweak emptied, a new graph falls back to the default selected colour.
    gScript.DoString("Tweak = {}");
    {
        WaypointSetGraph graph;
        EXPECT_EQ(graph.selectedColour.GetValue(), 0x00FF00u);
    }
    gScript.Close();
}

class FloorsOfTheGraph : public ::testing::Test {
protected:
    // The graph starts with one floor so that keeping and clearing show.
    void SetUp() override { graph.floors.AddFloor(new WaypointFloor); }
    // Writes the bytes under the temporary directory and returns the full path for LoadFloors.
    std::string Write(const char* name, const FloorsBytes& bytes)
    {
        const std::string path = dir / name;
        bytes.WriteTo(path);
        return path;
    }
    NavTempDir dir;
    WaypointSetGraph graph;
};

TEST_F(FloorsOfTheGraph, LoadFloorsKeepsTheFloorsOnlyWhenNoFileOpens)
{
    const FloorsBytes good = FloorsBytes().I32(2).TriangleFloor(1).TriangleFloor(2);
    FloorsBytes cut;
    cut.out.bytes = good.Bytes().substr(0, good.Bytes().size() - 10);
    struct Case {
        const char* name;
        std::string path;
        bool ok;
        int floors;
    } cases[] = {
        { "empty path", "", false, 1 },
        { "missing file", dir / "none.fls", false, 1 },
        { "empty file", Write("empty.fls", FloorsBytes()), false, 0 },
        { "cut inside the second floor", Write("cut.fls", cut), false, 0 },
        // Opened as given: the mixed-case name is not lower-cased.
        { "good file", Write("Hall.FLS", good), true, 2 },
        { "good file, lower-cased name", dir / "hall.fls", false, 1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case resets to exactly one floor, so keeping (1) can be told apart from clearing
        // (0).
        graph.floors.Clear();
        graph.floors.AddFloor(new WaypointFloor);
        // A path that cannot be opened keeps the existing floor. A file that opens but is empty or
        // cut short clears the floors and fails. Only a whole file replaces them, here with its
        // two floors.
        EXPECT_EQ(graph.LoadFloors(c.path.c_str(), 1.0f), c.ok);
        EXPECT_EQ(graph.floors.Count(), c.floors);
    }
}

TEST_F(FloorsOfTheGraph, SaveFloorsWritesBackTheBytesItRead)
{
    FloorsBytes file = FloorsBytes().I32(2).TriangleFloor(-2.5f);
    // The second floor is built by hand, an I32 of 6 followed by six points. Saving must reproduce
    // every byte read.
    file.I32(6).Point(0, 0, 0).Point(1, 0, 0).Point(1, 0, 1).Point(0, 0, 0).Point(1, 0, 1).Point(0, 0, 1);
    file.I32(0);
    ASSERT_TRUE(graph.LoadFloors(Write("in.fls", file).c_str(), 1.0f));
    const std::string out = dir / "out.fls";
    ASSERT_TRUE(graph.SaveFloors(out.c_str(), 1.0f));
    EXPECT_EQ(ReadBytes(out), file.Bytes());
    // An empty path, or a file in a directory that does not exist, fails to save.
    EXPECT_FALSE(graph.SaveFloors("", 1.0f));
    EXPECT_FALSE(graph.SaveFloors((dir / "no/such/dir.fls").c_str(), 1.0f));
}

// Records what the graph hands to the line buffer.
class RecordingLineBuffer : public NavLineBuffer {
public:
    // Counts graph draws and records the colour of each floor draw in call order.
    void DrawWaypointGraph(const WaypointSetGraph&) override { graphs++; }
    void DrawWaypointFloor(const WaypointFloor&, uint32_t colour) override { colours.push_back(colour); }
    int graphs = 0;
    std::vector<uint32_t> colours;
};

TEST(WaypointSetSettings, DebugDrawingReachesOnlyAnInstalledLineBuffer)
{
    WaypointSetGraph graph;
    const int a = AddPoint(graph, 0, 0, 0, 0);
    graph.currentSet = graph.setCount;
    graph.NewSet();
    const int b = AddPoint(graph, 1, 0, 0, 1);
    Join(graph, a, b);
    auto* plain = new WaypointFloor;
    auto* withContour = new WaypointFloor;
    withContour->AddContour(new WaypointFloorContour);
    graph.floors.AddFloor(plain);
    graph.floors.AddFloor(withContour);
    graph.floors.AddFloor(new WaypointFloor);
    graph.floors.SetSelected(2, true);

    // Even with no buffer installed, the call recalculates the borders.
    graph.DrawDebug(true, true); // nothing installed: nothing drawn, no crash
    EXPECT_EQ(graph.bordersValid, 1);

    RecordingLineBuffer lines;
    gNavLineBuffer = &lines;
    graph.DrawDebug(true, true);
    graph.DrawDebug(false, false);
    gNavLineBuffer = nullptr;
    // Across both installed calls, the graph is drawn once and three floor colours are recorded,
    // in this order.
    EXPECT_EQ(lines.graphs, 1);
    EXPECT_EQ(lines.colours, (std::vector<uint32_t>{ 0xFFA0A0, 0xA0A0FF, 0xA00000 }));
    // Waypoint a's only edge leads into set 1, so the border recalculation marks it.
    EXPECT_TRUE(graph.waypoints[a].border);
}

// A path slot section written from the layout: token 24132, point 0, goal.
void PathSection(WpsBytes& bytes, const Vector3& point, const Vector3& goal)
{
    bytes.U16(24132).F32(point.x).F32(point.y).F32(point.z).F32(goal.x).F32(goal.y).F32(goal.z);
}

// Builds a path with a start and goal but no search. SavePaths writes those two vectors into the
// slot's section.
WaypointGPath2* UnsearchedPath(const Vector3& start, const Vector3& goal)
{
    auto* path = new WaypointGPath2;
    path->start = start;
    path->goal = goal;
    return path;
}

TEST(WaypointSetPathTable, ThreeSlotsWithTheMiddleOneFree)
{
    WaypointSetGraph graph;
    graph.paths.Push(UnsearchedPath(Vector3(1, 2, 3), Vector3(4, 5, 6)));
    graph.paths.Push(nullptr);
    graph.paths.Push(UnsearchedPath(Vector3(7, 8, 9), Vector3(10, 11, 12)));
    ByteStream stream;
    ASSERT_TRUE(graph.SavePaths(stream));

    WpsBytes expected;
    // The layout is an I32 slot count, then for each slot a U8 flag: 1 followed by the path's
    // section, or 0 for an empty slot.
    expected.I32(3).U8(1);
    PathSection(expected, Vector3(1, 2, 3), Vector3(4, 5, 6));
    expected.U8(0).U8(1);
    PathSection(expected, Vector3(7, 8, 9), Vector3(10, 11, 12));
    EXPECT_EQ(std::string(stream.data.begin(), stream.data.end()), expected.bytes);
    graph.paths.DeleteAll();

    WaypointSetGraph loaded;
    // Rewinds the stream so that LoadPaths reads from the first byte.
    stream.pos = 0;
    // Loading rebinds each path to the loading graph and records the empty slot 1 in
    // freePathSlots.
    ASSERT_TRUE(loaded.LoadPaths(stream));
    ASSERT_EQ(loaded.paths.Count(), 3);
    EXPECT_EQ(loaded.paths[1], nullptr);
    ASSERT_NE(loaded.paths[0], nullptr);
    ASSERT_NE(loaded.paths[2], nullptr);
    EXPECT_EQ(loaded.paths[0]->GetGraph(), &loaded);
    EXPECT_EQ(loaded.paths[2]->GetGraph(), &loaded);
    ASSERT_EQ(loaded.freePathSlots.Count(), 1);
    EXPECT_EQ(loaded.freePathSlots[0], 1);
    loaded.paths.DeleteAll();
}

TEST(WaypointSetPathTable, LoadingStopsAtTheFirstBadSlot)
{
    struct Case {
        const char* name;
        WpsBytes bytes;
        int slotsKept;
    } cases[] = {
        { "no count", WpsBytes().U8(3), 0 },
        { "count beyond the slots", WpsBytes().I32(4).U8(0).U8(0), 2 },
        { "wrong token", WpsBytes().I32(2).U8(0).U8(1).U16(24131), 1 },
        { "section cut short", WpsBytes().I32(1).U8(1).U16(24132).F32(1), 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WaypointSetGraph graph;
        graph.paths.Push(new WaypointGPath2); // replaced by the load
        ByteStream stream(std::vector<uint8_t>(c.bytes.bytes.begin(), c.bytes.bytes.end()));
        // Loading fails at the first bad slot but keeps the slots read before it, in place of what
        // the graph held. A count of 4 with two empty slots keeps 2, and a wrong token after one
        // empty slot keeps 1. A missing count or a cut section keeps none.
        EXPECT_FALSE(graph.LoadPaths(stream));
        EXPECT_EQ(graph.paths.Count(), c.slotsKept);
        graph.paths.DeleteAll();
    }
}

} // namespace
