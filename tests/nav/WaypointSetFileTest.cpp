/*
 * Tests loading, saving and merging of the waypoint-set file by building files byte by byte with
 * WpsBytes, writing them into a temporary directory and reading them back with
 * WaypointSetGraph::Load. The file holds a waypoint count and fixed-size records, then an edge
 * count, a length array and a target array, then a flag byte. When the flag is set, the automatic
 * part follows: one record per set (a waypoint list, a link list and a cost matrix) and then a
 * list of links. MakeTwoSetFile gives a valid file plus the byte offsets that the truncating and
 * patching tests cut or overwrite. Damaged input must either make Load return false or load with
 * the automatic part dropped.
 */
#include "WpsFixture.h"

#include "fs/FileSystem.h"
#include "fs/PakArchive.h"

#include <cfloat>

namespace {

// Two sets of two waypoints on the x axis joined in a chain 0-1-2-3, with
// the automatic part as the generator makes it: one link between waypoints 1
// and 2. The offsets let tests cut the file at chosen places.
struct TwoSetFile {
    // Complete file bytes; the offsets below index into them.
    WpsBytes file;
    // Offset of the flag byte, so cutting here keeps the edges but loses the flag.
    size_t afterEdges = 0;
    // Two bytes into the first set's single cost float.
    size_t insideFirstMatrix = 0;
    // Six bytes into the first link's waypoint list, past its count and partway through its first
    // index.
    size_t insideLinkList = 0;
    // Offset of the set-record count; it stays 0 when the automatic part is not written.
    size_t setRecordCountAt = 0;
};

// With automatic false the file ends at a flag byte of 0, and every offset except afterEdges stays
// 0.
TwoSetFile MakeTwoSetFile(bool automatic = true)
{
    TwoSetFile f;
    WpsBytes& b = f.file;
    b.I32(4);
    // Arguments are x, y, z, set id, flags, first edge and edge count, as the other tests read
    // them. Waypoint 0 owns edge 0, waypoint 1 owns edges 1-2, waypoint 2 owns edges 3-4 and
    // waypoint 3 owns edge 5. Waypoint 1 has flag bit 0 set.
    b.Record(0, 0, 0, 0, 0, 0, 1);
    b.Record(1, 0, 0, 0, 1, 1, 2);
    b.Record(2, 0, 0, 1, 0, 3, 2);
    b.Record(3, 0, 0, 1, 0, 5, 1);
    b.I32(6);
    for (float len : { 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f })
        b.F32(len);
    // Targets follow those slices: 0->1, 1->0 and 2, 2->1 and 3, 3->2, so each link of the chain
    // is stored in both directions.
    for (int t : { 1, 0, 2, 1, 3, 2 })
        b.I32(t);
    f.afterEdges = b.bytes.size();
    b.U8(automatic ? 1 : 0);
    if (!automatic)
        return f;
    f.setRecordCountAt = b.bytes.size();
    // Set 0 record: waypoints 0 and 1, link 0, and a 1x1 cost matrix holding FLT_MAX.
    b.I32(2);
    b.List({ 0, 1 }).List({ 0 });
    f.insideFirstMatrix = b.bytes.size() + 2;
    b.F32(FLT_MAX);
    // Set 1 record: waypoints 2 and 3, the same link 0 and its FLT_MAX cost; then a link count of
    // 1.
    b.List({ 2, 3 }).List({ 0 }).F32(FLT_MAX);
    b.I32(1);
    f.insideLinkList = b.bytes.size() + 6;
    // The one link: waypoints 1 and 2, sets 0 and 1, center (1.5, 0, 0), width 1, ends 1 and 2.
    b.List({ 1, 2 }).I32(0).I32(1).F32(1.5f).F32(0).F32(0).F32(1.0f).I32(1).I32(2);
    return f;
}

// Keeps the first at bytes, so the file ends exactly at that offset.
std::string Cut(const std::string& bytes, size_t at)
{
    return bytes.substr(0, at);
}

class WaypointSetFileTest : public ::testing::Test {
protected:
    // Writes the bytes over level.wps in the temporary directory, then forwards scale and
    // skipAutomatic to Load and returns its result.
    bool LoadBytes(const std::string& bytes, float scale = 1.0f, bool skipAutomatic = false)
    {
        WpsBytes b;
        b.bytes = bytes;
        b.WriteTo(dir / "level.wps");
        return graph.Load((dir / "level.wps").c_str(), scale, skipAutomatic);
    }

    NavTempDir dir;
    WaypointSetGraph graph;
};

TEST_F(WaypointSetFileTest, EmptyFileLoadsIntoAnEmptyGraph)
{
    WpsBytes b;
    // Zero waypoints, zero edges and the flag off form the smallest accepted file; with no edges,
    // edgeLengths stays null and the default single set remains.
    b.I32(0).I32(0).U8(0);
    EXPECT_TRUE(LoadBytes(b.bytes));
    EXPECT_EQ(graph.waypoints.Count(), 0);
    EXPECT_EQ(graph.setCount, 1);
    EXPECT_EQ(graph.setEnabled.Count(), 1);
    EXPECT_EQ(graph.edgeLengths, nullptr);
}

TEST_F(WaypointSetFileTest, SetIdsZeroAndFiveGiveSixEnabledSets)
{
    WpsBytes b;
    // The set count becomes the highest set id plus one (5 + 1 = 6), and every set in that range
    // starts enabled, including the unused ids 1 to 4.
    b.I32(2).Record(0, 0, 0, 0, 0, 0, 0).Record(1, 0, 0, 5, 0, 0, 0).I32(0).U8(0);
    ASSERT_TRUE(LoadBytes(b.bytes));
    EXPECT_EQ(graph.setCount, 6);
    ASSERT_EQ(graph.setEnabled.Count(), 6);
    for (int s = 0; s < 6; s++)
        EXPECT_TRUE(graph.IsSetEnabled(s));
}

TEST_F(WaypointSetFileTest, HighSetBitsAreIgnoredAndFlagBitZeroIsRestricted)
{
    WpsBytes b;
    // From 0xF003 the set id read is 3, so the high bits are dropped. Flags 3 and 2 show that only
    // bit 0 turns on restricted, and bit 1 sets none of the fields checked.
    b.I32(2).Record(0, 0, 0, 0xF003, 3, 0, 0).Record(1, 0, 0, 0x0001, 2, 0, 0).I32(0).U8(0);
    ASSERT_TRUE(LoadBytes(b.bytes));
    const Waypoint& w = graph.waypoints[0];
    EXPECT_EQ(w.setId, 3);
    EXPECT_EQ(w.restricted, 1);
    EXPECT_EQ(w.blocked, 0);
    EXPECT_EQ(w.selected, 0);
    EXPECT_EQ(w.border, 0);
    EXPECT_EQ(graph.waypoints[1].restricted, 0);
}

TEST_F(WaypointSetFileTest, FileEndingAfterTheEdgesIsRefused)
{
    const TwoSetFile f = MakeTwoSetFile();
    // A file that stops right before the flag byte is refused rather than read as having no
    // automatic part.
    EXPECT_FALSE(LoadBytes(Cut(f.file.bytes, f.afterEdges)));
}

TEST_F(WaypointSetFileTest, WholeAutomaticPartIsKept)
{
    const TwoSetFile f = MakeTwoSetFile();
    ASSERT_TRUE(LoadBytes(f.file.bytes));
    // A kept automatic part comes with sortedByX set, one set info per set, and the single link
    // ending at waypoint 2.
    EXPECT_EQ(graph.automaticPresent, 1);
    EXPECT_EQ(graph.sortedByX, 1);
    ASSERT_EQ(graph.setInfos.Count(), 2);
    ASSERT_EQ(graph.setLinks.Count(), 1);
    EXPECT_EQ(graph.setLinks[0]->endB, 2);
    EXPECT_EQ(graph.setInfos[1].linkCosts[0], FLT_MAX);
}

TEST_F(WaypointSetFileTest, SkipAutomaticReadsNothingAfterTheFlag)
{
    const TwoSetFile f = MakeTwoSetFile();
    // Garbage after the flag is never looked at.
    EXPECT_TRUE(LoadBytes(Cut(f.file.bytes, f.afterEdges + 1) + "xyz", 1.0f, true));
    EXPECT_EQ(graph.automaticPresent, 0);
    // Skipping leaves automaticPresent and sortedByX at 0 while all four waypoints still load.
    EXPECT_EQ(graph.sortedByX, 0);
    EXPECT_EQ(graph.waypoints.Count(), 4);
}

TEST_F(WaypointSetFileTest, AutomaticPartCutInTheLinksIsDiscarded)
{
    const TwoSetFile f = MakeTwoSetFile();
    // A cut inside the link list still loads. The waypoints and all six edges survive, and the
    // whole automatic part is dropped rather than half kept.
    EXPECT_TRUE(LoadBytes(Cut(f.file.bytes, f.insideLinkList)));
    EXPECT_EQ(graph.automaticPresent, 0);
    EXPECT_EQ(graph.setInfos.Count(), 0);
    EXPECT_EQ(graph.setLinks.Count(), 0);
    EXPECT_EQ(graph.waypoints.Count(), 4);
    EXPECT_EQ(graph.edgeTotal, 6);
    // Rebuilt on demand.
    graph.GenerateAutomatic();
    EXPECT_EQ(graph.automaticPresent, 1);
    EXPECT_EQ(graph.setLinks.Count(), 1);
}

TEST_F(WaypointSetFileTest, AutomaticPartCutInAMatrixFailsTheLoad)
{
    const TwoSetFile f = MakeTwoSetFile();
    // Unlike a cut in the links, a cut inside a cost matrix makes Load return false, and no
    // automatic data is left behind.
    EXPECT_FALSE(LoadBytes(Cut(f.file.bytes, f.insideFirstMatrix)));
    EXPECT_EQ(graph.automaticPresent, 0);
    EXPECT_EQ(graph.setLinks.Count(), 0);
}

TEST_F(WaypointSetFileTest, StoredSetRecordCountDoesNotChangeWhatIsRead)
{
    TwoSetFile f = MakeTwoSetFile();
    // Overwrites the low byte of the stored count 2 with 7. The reader still builds two set infos,
    // one for each set the waypoints use.
    f.file.bytes[f.setRecordCountAt] = 7;
    ASSERT_TRUE(LoadBytes(f.file.bytes));
    EXPECT_EQ(graph.automaticPresent, 1);
    EXPECT_EQ(graph.setInfos.Count(), 2);
}

TEST_F(WaypointSetFileTest, ScaleAppliesToPositionsAndEdgesOnly)
{
    const TwoSetFile f = MakeTwoSetFile();
    // Scale 2 doubles positions (waypoint 3 moves from x 3 to 6) and edge lengths (1 becomes 2).
    // The link center stays at 1.5, the width stays 1 and the costs stay FLT_MAX.
    ASSERT_TRUE(LoadBytes(f.file.bytes, 2.0f));
    EXPECT_EQ(graph.waypoints[3].position, Vector3(6.0f, 0.0f, 0.0f));
    for (int k = 0; k < graph.edgeTotal; k++)
        EXPECT_EQ(graph.edgeLengths[k], 2.0f);
    EXPECT_EQ(graph.setLinks[0]->center, Vector3(1.5f, 0.0f, 0.0f));
    EXPECT_EQ(graph.setLinks[0]->width, 1.0f);
    EXPECT_EQ(graph.setInfos[0].linkCosts[0], FLT_MAX);
}

TEST_F(WaypointSetFileTest, SaveWritesTheBytesItLoaded)
{
    // With and without the automatic part, saving at scale 1 reproduces the input bytes, and the
    // saved file loads again.
    for (bool automatic : { true, false }) {
        const TwoSetFile f = MakeTwoSetFile(automatic);
        ASSERT_TRUE(LoadBytes(f.file.bytes));
        ASSERT_TRUE(graph.Save((dir / "again.wps").c_str(), 1.0f, false));
        EXPECT_EQ(ReadBytes(dir / "again.wps"), f.file.bytes) << automatic;
        WaypointSetGraph reloaded;
        ASSERT_TRUE(reloaded.Load((dir / "again.wps").c_str(), 1.0f, false));
        EXPECT_EQ(reloaded.waypoints.Count(), 4);
    }
}

TEST_F(WaypointSetFileTest, SaveScalesPositionsAndLengthsBack)
{
    const TwoSetFile f = MakeTwoSetFile();
    ASSERT_TRUE(LoadBytes(f.file.bytes, 2.0f));
    // Loading at 2 and saving at 0.5 divides back (3 * 2 * 0.5 = 3 and 1 * 2 * 0.5 = 1), so the
    // bytes match the source exactly.
    ASSERT_TRUE(graph.Save((dir / "half.wps").c_str(), 0.5f, false));
    EXPECT_EQ(ReadBytes(dir / "half.wps"), f.file.bytes);
}

// Damaged files the reader refuses (or whose automatic part it discards).
TEST_F(WaypointSetFileTest, DamagedFiles)
{
    struct Case {
        const char* name;
        std::string bytes;
        bool loads;
        bool automaticKept;
    };
    // Builds a fresh two-set file and applies one patch to its bytes.
    auto twoSets = [](auto patch) {
        TwoSetFile f = MakeTwoSetFile();
        patch(f.file.bytes);
        return f.file.bytes;
    };
    // Writes v over four bytes starting at at, least significant byte first.
    auto putI32 = [](std::string& s, size_t at, int32_t v) {
        for (int i = 0; i < 4; i++)
            s[at + i] = char(uint8_t(uint32_t(v) >> (8 * i)));
    };
    // Layout of the two-set file: a 4-byte waypoint count, four 23-byte records, then the edge
    // count, six lengths, six targets and the flag byte.
    const size_t records = 4;
    const size_t edgeCountAt = records + 4 * 23;
    const size_t lengthsAt = edgeCountAt + 4;
    const size_t targetsAt = lengthsAt + 6 * 4;
    const size_t autoAt = targetsAt + 6 * 4 + 1; // set-record count
    const size_t set0LinksAt = autoAt + 4 + 12;  // after W = [0, 1]
    // Each set record is 24 bytes (a 12-byte waypoint list, an 8-byte link list and one 4-byte
    // cost). The extra 4 skips the link count, so linkAt is the start of the first link's waypoint
    // list.
    const size_t linkAt = autoAt + 4 + 2 * (12 + 8 + 4) + 4;
    // Record offset 15 holds the first edge and offset 19 the edge count. Within a link, +4 is its
    // first waypoint, +16 its second set and +40 its second end. The first ten cases must fail to
    // load; the last six load with the automatic part dropped.
    const Case cases[] = {
        { "waypoint count beyond the file", twoSets([&](std::string& s) { putI32(s, 0, 1000000); }), false, false },
        { "negative waypoint count", twoSets([&](std::string& s) { putI32(s, 0, -1); }), false, false },
        { "edge count beyond the file", twoSets([&](std::string& s) { putI32(s, edgeCountAt, 0x10000000); }), false,
          false },
        { "slice gap", twoSets([&](std::string& s) { putI32(s, 4 + 23 + 15, 2); }), false, false },
        { "slice overlap", twoSets([&](std::string& s) { putI32(s, 4 + 2 * 23 + 15, 2); }), false, false },
        { "slices short of the arrays", twoSets([&](std::string& s) { putI32(s, 4 + 3 * 23 + 19, 0); }), false,
          false },
        { "first slice not at 0", twoSets([&](std::string& s) { putI32(s, 4 + 15, 1); }), false, false },
        { "edge target past the waypoints", twoSets([&](std::string& s) { putI32(s, targetsAt + 4, 4); }), false,
          false },
        { "negative edge target", twoSets([&](std::string& s) { putI32(s, targetsAt, -1); }), false, false },
        { "negative edge length", twoSets([&](std::string& s) {
              // Writes the bit pattern of -1.0f as the first edge length.
              float m = -1.0f;
              int32_t v;
              memcpy(&v, &m, 4);
              putI32(s, lengthsAt, v);
          }),
          false, false },
        { "set lists a link that does not exist", twoSets([&](std::string& s) { putI32(s, set0LinksAt + 4, 1); }),
          true, false },
        { "link waypoint past the waypoints", twoSets([&](std::string& s) { putI32(s, linkAt + 4, 9); }), true,
          false },
        { "link end past the waypoints", twoSets([&](std::string& s) { putI32(s, linkAt + 12 + 28, 4); }), true,
          false },
        { "link set past the sets", twoSets([&](std::string& s) { putI32(s, linkAt + 16, 2); }), true, false },
        { "set waypoint count beyond the file", twoSets([&](std::string& s) { putI32(s, autoAt + 4, 0x7FFFFFFF); }),
          true, false },
        { "link count beyond the file", twoSets([&](std::string& s) { putI32(s, linkAt - 4, 5); }), true, false },
    };
    // Each case loads into a new graph, so no state carries from one case to the next.
    for (const Case& c : cases) {
        WaypointSetGraph fresh;
        WpsBytes b;
        b.bytes = c.bytes;
        b.WriteTo(dir / "bad.wps");
        EXPECT_EQ(fresh.Load((dir / "bad.wps").c_str(), 1.0f, false), c.loads) << c.name;
        // Whether or not the load succeeds, no links or set infos may remain.
        EXPECT_EQ(fresh.automaticPresent != 0, c.automaticKept) << c.name;
        EXPECT_EQ(fresh.setLinks.Count(), 0) << c.name;
        EXPECT_EQ(fresh.setInfos.Count(), 0) << c.name;
        // Whatever loaded stays usable.
        for (int i = 0; i < fresh.waypoints.Count(); i++) {
            const Waypoint& w = fresh.waypoints[i];
            EXPECT_TRUE(w.edgeCount == 0 || fresh.edgeLengths != nullptr) << c.name;
            EXPECT_LT(int(w.setId), int(fresh.setEnabled.Count())) << c.name;
        }
        // Rebuilds the automatic part from whatever state each case left behind.
        fresh.GenerateAutomatic();
    }
}

TEST_F(WaypointSetFileTest, LinkNotListedByOneOfItsSetsIsDiscarded)
{
    // A second link 0|1 that set 1 lists but set 0 does not.
    TwoSetFile f = MakeTwoSetFile(false);
    WpsBytes& b = f.file;
    // The last byte is the flag; turning it on and appending bytes adds an automatic part.
    b.bytes.back() = 1;
    b.I32(2);
    b.List({ 0, 1 }).List({ 0 }).F32(FLT_MAX);
    // Set 1 lists links 0 and 1 and carries a 2x2 matrix of four costs.
    b.List({ 2, 3 }).List({ 0, 1 }).F32(FLT_MAX).F32(FLT_MAX).F32(FLT_MAX).F32(FLT_MAX);
    b.I32(2);
    // Two identical links between waypoints 1 and 2, joining sets 0 and 1.
    for (int k = 0; k < 2; k++)
        b.List({ 1, 2 }).I32(0).I32(1).F32(1.5f).F32(0).F32(0).F32(1.0f).I32(1).I32(2);
    EXPECT_TRUE(LoadBytes(b.bytes));
    // One link that a set does not list drops the whole automatic part, yet the file still loads
    // with its six edges.
    EXPECT_EQ(graph.automaticPresent, 0);
    EXPECT_EQ(graph.setLinks.Count(), 0);
    EXPECT_EQ(graph.edgeTotal, 6);
}

TEST_F(WaypointSetFileTest, LoadsFromAPack)
{
    const TwoSetFile f = MakeTwoSetFile();
    std::filesystem::create_directories(dir / "tree/levels");
    f.file.WriteTo(dir / "tree/levels/level.wps");
    ASSERT_GT(CreatePackFromDirectory((dir / "nav.pak").c_str(), (dir / "tree/").c_str(), true), 0);
    // Mounts the pack under the prefix navpacktest/.
    PakArchive* pack = gFileSystem.RegisterPack(new PakArchive(), (dir / "nav.pak").c_str(), "navpacktest/", false);
    ASSERT_NE(pack, nullptr);
    // Pack paths are lower-cased on the way in.
    EXPECT_TRUE(graph.Load("NavPackTest/Levels/Level.wps", 1.0f, false));
    // The pack is unregistered before the checks, which read only the graph already loaded.
    gFileSystem.UnregisterPack(pack);
    EXPECT_EQ(graph.waypoints.Count(), 4);
    EXPECT_EQ(graph.automaticPresent, 1);
}

TEST_F(WaypointSetFileTest, MissingOrUnnamedFileIsFalse)
{
    // An empty name and an absent file both return false.
    EXPECT_FALSE(graph.Load("", 1.0f, false));
    EXPECT_FALSE(graph.Load((dir / "none.wps").c_str(), 1.0f, false));
}

TEST_F(WaypointSetFileTest, MergeAppendsWithNewSetIdsAndShiftedEdges)
{
    // Merging the file into a graph loaded from it doubles everything. Set ids are offset by the
    // old set count 2 (0 becomes 2, 1 becomes 3). Targets are offset by the old waypoint count 4,
    // so waypoint 5 gets {0, 2} + 4 = {4, 6}. The merged copy of waypoint 1 is expected to be
    // selected.
    const TwoSetFile f = MakeTwoSetFile(false);
    ASSERT_TRUE(LoadBytes(f.file.bytes));
    ASSERT_TRUE(graph.Merge((dir / "level.wps").c_str(), 1.0f));
    ASSERT_EQ(graph.waypoints.Count(), 8);
    EXPECT_EQ(graph.edgeTotal, 12);
    EXPECT_EQ(graph.waypoints[4].setId, 2);
    EXPECT_EQ(graph.waypoints[7].setId, 3);
    EXPECT_EQ(graph.waypoints[5].selected, 1);
    EXPECT_EQ(TargetsOf(graph, 5), (std::vector<int>{ 4, 6 }));
    EXPECT_EQ(graph.setCount, 4);
    EXPECT_EQ(graph.setEnabled.Count(), 4);
}

} // namespace
