/*
 * Tests how PathfinderZone reads zone records from a memory file and writes them back. Each record
 * is built by WriteWpmZone, copied into a RecordFile and passed to Load, which scales positions,
 * link values and crossing costs and keeps the file's portal numbers unresolved. ResolvePortals
 * later turns those numbers, optionally mapped through a translation table, into pointers into an
 * array of portal records, and only then does GetPortalCost answer. Damaged or cut-short records
 * must make Load return false, and Save output must load back unchanged.
 */
#include "WpmFixture.h"
#include "ZoneFixture.h"

#include "fs/MemFile.h"

#include <cstdlib>
#include <cstring>

namespace {

using Ints = std::vector<int>;

// A memory file over a copy of the bytes.
class RecordFile {
public:
    explicit RecordFile(const std::string& bytes, size_t keep = std::string::npos)
    {
        // Copying at most keep bytes lets a test hand Load a record cut short at any point.
        const size_t size = std::min(bytes.size(), keep);
        // A zero-length copy still allocates one byte, so Attach is never given a null block.
        void* block = malloc(size > 0 ? size : 1);
        memcpy(block, bytes.data(), size);
        file.Attach(block, int(size), true);
    }
    MemFile file;
};

// filePortals is how many portals the file holds; every portal number in the record must be below
// it. scale multiplies positions, link values and crossing costs as they are read.
bool LoadRecord(PathfinderZone& zone, const WpmZone& record, const int32_t* translation = nullptr,
                int filePortals = 4, float scale = 1.0f)
{
    WpsBytes b;
    WriteWpmZone(b, record);
    RecordFile f(b.bytes);
    const bool ok = zone.Load(f.file, translation, filePortals, scale);
    // On failure the expectation compares Tell with itself, so only a successful load is held to
    // ending exactly at the record's last byte.
    EXPECT_EQ(f.file.Tell(), ok ? int(b.bytes.size()) : f.file.Tell()) << "a good record is read to its end";
    return ok;
}

// Three waypoints in a row, linked both ways, with portals 2 and 0 of the
// file and their crossing costs.
WpmZone RowWithPortals()
{
    WpmZone z;
    z.positions = { Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(2, 0, 0) };
    z.Chain(0, 2);
    // Bits 0 and 2 are set, so waypoints 0 and 2 are restricted and waypoint 1 is not.
    z.restrictedWords = { 0x5 };
    z.portals = { 2, 0 };
    // A 2 x 2 row-major matrix over the zone's portal slots: slot 0 to slot 1 costs 3, slot 1 to
    // slot 0 costs 4, and the diagonal is FLT_MAX.
    z.costs = { FLT_MAX, 3.0f, 4.0f, FLT_MAX };
    // The bit index of a pair is from * k + to, with k portals; here bit 2 = 1 * 2 + 0.
    z.pairWords = { 0x4 }; // pair (1, 0)
    return z;
}

} // namespace

TEST(PathfinderZoneFile, ARecordLoadsScaledWithItsPortalsWaitingToBeResolved)
{
    PathfinderZone zone;
    ASSERT_TRUE(LoadRecord(zone, RowWithPortals(), nullptr, 3, 2.0f));
    ASSERT_EQ(zone.GetWaypointCount(), 3);
    // With scale 2, the file position (2, 0, 0) is read as (4, 0, 0).
    EXPECT_EQ(*zone.GetWaypointPos(2), Vector3(4, 0, 0));
    ASSERT_TRUE(zone.IsSparse());
    EXPECT_EQ(Neighbours(zone, 1), Ints({ 0, 2 }));
    int cursor = 0;
    float value;
    zone.NextNeighbourIndex(0, cursor, value);
    EXPECT_EQ(value, 2.0f) << "link values are scaled";
    EXPECT_TRUE(zone.IsRestricted(0));
    EXPECT_FALSE(zone.IsRestricted(1));
    EXPECT_TRUE(zone.IsRestricted(2));
    EXPECT_TRUE(zone.zonePortals.Count() == 0) << "numbers wait for the portal records";

    PathfinderPortal records[3];
    // Portal numbers 2 and 0 are kept in file order, so slot 0 becomes records[2] and slot 1
    // becomes records[0].
    ASSERT_TRUE(zone.ResolvePortals(records, 3));
    ASSERT_EQ(zone.zonePortals.Count(), 2);
    EXPECT_EQ(zone.zonePortals[0], &records[2]);
    EXPECT_EQ(zone.zonePortals[1], &records[0]);
    float cost;
    EXPECT_EQ(zone.GetPortalCost(&records[2], 1, cost, false), &records[0]);
    // The crossing cost from slot 0 to slot 1 is stored as 3 and read as 3 x 2 = 6.
    EXPECT_EQ(cost, 6.0f) << "crossing costs are scaled";
    EXPECT_EQ(zone.GetPortalCost(&records[2], 1, cost, true), &records[0]);
    EXPECT_EQ(cost, FLT_MAX) << "pair (0, 1) is not restricted-passable";
    zone.GetPortalCost(&records[0], 0, cost, true);
    // Pair (1, 0) has its bit set, so a restricted lookup returns the scaled cost 4 x 2 = 8.
    EXPECT_EQ(cost, 8.0f);
}

TEST(PathfinderZoneFile, TranslationDropsPortalsAndCompactsTheMatrix)
{
    WpmZone record = RowWithPortals();
    record.portals = { 0, 1, 2 };
    record.costs = { FLT_MAX, 1, 2, 3, FLT_MAX, 5, 6, 7, FLT_MAX };
    record.pairWords = { 1u << 6 | 1u << 2 }; // pairs (2, 0) and (0, 2)
    // File portal 0 maps to record 4, portal 1 is dropped and portal 2 maps to record 1, so only
    // rows and columns 0 and 2 of the 3 x 3 matrix survive.
    const int32_t dropMiddle[3] = { 4, -1, 1 };
    PathfinderZone zone;
    ASSERT_TRUE(LoadRecord(zone, record, dropMiddle, 3));
    PathfinderPortal records[5];
    ASSERT_TRUE(zone.ResolvePortals(records, 5));
    ASSERT_EQ(zone.zonePortals.Count(), 2);
    EXPECT_EQ(zone.zonePortals[0], &records[4]);
    EXPECT_EQ(zone.zonePortals[1], &records[1]);
    float cost;
    zone.GetPortalCost(&records[4], 1, cost, true);
    // The kept entry [0][2] = 2 becomes [0][1]. The pair bit for (0, 2) moves along with it, so
    // the restricted lookup still passes.
    EXPECT_EQ(cost, 2.0f);
    zone.GetPortalCost(&records[1], 0, cost, true);
    // The kept entry [2][0] = 6 becomes [1][0].
    EXPECT_EQ(cost, 6.0f);

    const int32_t dropAll[3] = { -1, -1, -1 };
    PathfinderZone bare;
    ASSERT_TRUE(LoadRecord(bare, record, dropAll, 3)) << "missing every portal still loads";
    // When no portal survives, the cost matrix and the restricted pair set are left empty even
    // though the record carried them.
    EXPECT_EQ(bare.portalCosts, nullptr);
    EXPECT_EQ(bare.portalRestrictedSet.GetWordCount(), 0);
    ASSERT_TRUE(bare.ResolvePortals(records, 5));
    EXPECT_EQ(bare.zonePortals.Count(), 0);
    EXPECT_EQ(bare.GetWaypointCount(), 3);
}

TEST(PathfinderZoneFile, PairWordsFollowOnlyWhenTheRestrictedSetHasWords)
{
    // k > 0 and w1 = 0: the pair count is there, its words are not; every
    // pair then reads as not restricted-passable.
    WpmZone record = RowWithPortals();
    // With no restricted words, the all-ones pair words below are not applied. If they were, the
    // restricted lookup would not give FLT_MAX.
    record.restrictedWords.clear();
    record.pairWords = { 0xFFFFFFFF, 0xFFFFFFFF };
    PathfinderZone zone;
    ASSERT_TRUE(LoadRecord(zone, record, nullptr, 3));
    PathfinderPortal records[3];
    ASSERT_TRUE(zone.ResolvePortals(records, 3));
    float cost;
    zone.GetPortalCost(&records[2], 1, cost, true);
    EXPECT_EQ(cost, FLT_MAX);
    EXPECT_FALSE(zone.IsRestricted(0)) << "no restricted words: no waypoint is restricted";

    // k = 0: neither matrix nor pair words.
    WpmZone plain = RowWithPortals();
    // With no portals at all, no cost matrix is built.
    plain.portals.clear();
    PathfinderZone noPortals;
    ASSERT_TRUE(LoadRecord(noPortals, plain));
    EXPECT_EQ(noPortals.portalCosts, nullptr);
}

TEST(PathfinderZoneFile, SetsHoldABitForEveryWaypointWhateverTheFileCarries)
{
    WpmZone record;
    // Forty waypoints need at least two 32-bit words in each set, but the record supplies only one
    // restricted word.
    for (int i = 0; i < 40; i++)
        record.positions.push_back(Vector3(float(i), 0, 0));
    record.restrictedWords = { 0x1 }; // one word for 40 waypoints
    PathfinderZone zone;
    ASSERT_TRUE(LoadRecord(zone, record));
    // The restricted, blocked and selected sets are all sized from the waypoint count, not from
    // the word count stored in the file.
    EXPECT_GE(zone.restrictedSet.GetWordCount(), 2);
    EXPECT_TRUE(zone.IsRestricted(0));
    EXPECT_FALSE(zone.IsRestricted(39)) << "missing words read clear";
    EXPECT_GE(zone.blockedSet.GetWordCount(), 2);
    EXPECT_GE(zone.selectedSet.GetWordCount(), 2);
}

TEST(PathfinderZoneFile, DamagedRecordsAreRefused)
{
    // filePortals defaults to 3, matching RowWithPortals' highest portal number 2. Each case's
    // label names its defect, and the loop below only requires Load to return false.
    struct Case {
        const char* what;
        WpsBytes bytes;
        int filePortals = 3;
    };
    std::vector<Case> cases;
    const auto withRecord = [](WpmZone z) {
        WpsBytes b;
        WriteWpmZone(b, z);
        return b;
    };
    cases.push_back({ "waypoint count past the bytes", WpsBytes().I32(1000000).I32(0) });
    cases.push_back({ "negative waypoint count", WpsBytes().I32(-1) });
    cases.push_back({ "restricted words past the bytes", WpsBytes().I32(0).I32(0x40000000) });
    {
        WpmZone z = RowWithPortals();
        // The link target is 3, but the zone has waypoints 0 to 2 only.
        z.links.push_back({ 0, 3 });
        cases.push_back({ "link target past the zone", withRecord(z) });
    }
    // With only 2 file portals, the record's portal number 2 is out of range.
    cases.push_back({ "portal number past the file's portals", withRecord(RowWithPortals()), 2 });
    {
        WpmZone z = RowWithPortals();
        z.portals = { -1, 0 };
        cases.push_back({ "negative portal number", withRecord(z) });
    }
    {
        // Two waypoints, two links; waypoint 1's list starts inside 0's.
        WpsBytes b;
        b.I32(2).F32(0).F32(0).F32(0).F32(1).F32(0).F32(0).I32(0).U8(1);
        b.I32(2).F32(1).F32(1).I32(1).I32(0).I32(0).I32(0).I32(2).I32(1);
        b.U8(0).I32(0);
        cases.push_back({ "overlapping link lists", b });
    }
    {
        WpsBytes b;
        b.I32(2).F32(0).F32(0).F32(0).F32(1).F32(0).F32(0).I32(0).U8(1);
        b.I32(2).F32(1).F32(1).I32(1).I32(0).I32(0).I32(1).I32(1).I32(0);
        b.U8(0).I32(0);
        cases.push_back({ "links not covered by the lists", b });
    }
    {
        WpsBytes b;
        b.I32(1).F32(0).F32(0).F32(0).I32(0).U8(1);
        b.I32(1).F32(1).I32(0).I32(0).I32(-1);
        b.U8(0).I32(0);
        cases.push_back({ "negative link count", b });
    }
    cases.push_back({ "link count past the bytes", WpsBytes().I32(0).I32(0).U8(1).I32(0x20000000) });
    cases.push_back({ "portal count past the bytes", WpsBytes().I32(0).I32(0).U8(0).U8(1).I32(1000) });
    {
        // k = 30000: the matrix cannot be in the file.
        WpsBytes b;
        // The 30000 zeros follow as portal numbers, all valid with one file portal, so the record
        // fails on the k x k matrix that should come after them.
        b.I32(0).I32(0).U8(0).U8(1).I32(30000);
        for (int i = 0; i < 30000; i++)
            b.I32(0);
        cases.push_back({ "crossing matrix past the bytes", b, 1 });
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RecordFile f(c.bytes.bytes);
        PathfinderZone zone;
        EXPECT_FALSE(zone.Load(f.file, nullptr, c.filePortals, 1.0f));
    }
}

TEST(PathfinderZoneFile, EveryCutOfARecordIsRefused)
{
    WpsBytes b;
    WriteWpmZone(b, RowWithPortals());
    // Every proper prefix is tried, including the empty file (keep 0), and each one must be
    // refused.
    for (size_t keep = 0; keep < b.bytes.size(); keep++) {
        RecordFile f(b.bytes, keep);
        PathfinderZone zone;
        EXPECT_FALSE(zone.Load(f.file, nullptr, 3, 1.0f)) << keep << " bytes";
    }
}

TEST(PathfinderZoneFile, SaveWritesWhatLoadReads)
{
    // Built in memory, dense, with portals; saved at scale 0.5 and read back
    // at scale 2.
    PathfinderZone zone;
    // Join and MakeDense make the saved zone dense. The link between waypoints 1 and 2 is 4 long.
    FillZone(zone, { Vector3(0, 0, 0), Vector3(4, 0, 0), Vector3(4, 0, 4) });
    Join(zone, 0, 1);
    Join(zone, 1, 2);
    zone.restrictedSet.Set(1);
    zone.MakeDense();
    PathfinderPortal records[2];
    // records[0] gets no points. The zone lists records[1] first and records[0] second.
    records[0].pointCount = 0;
    Array<PathfinderPortal*> portals;
    portals.Push(&records[1]);
    portals.Push(&records[0]);
    Array<int> slots;
    slots.Push(0);
    slots.Push(0);
    zone.BuildPortalCosts(portals, slots); // portals without points: FLT_MAX everywhere

    MemFile out;
    ASSERT_TRUE(out.Attach(calloc(4096, 1), 0, true, 4096));
    // Save is given the base of the records array, and the pointers are written as their record
    // numbers, 1 and then 0. Saving at scale 0.5 and loading at scale 2 brings positions and link
    // values back to their built size.
    ASSERT_TRUE(zone.Save(records, out, 0.5f));
    const int size = out.Tell();
    std::string bytes(reinterpret_cast<const char*>(out.GetData()), size_t(size));

    RecordFile in(bytes);
    PathfinderZone copy;
    ASSERT_TRUE(copy.Load(in.file, nullptr, 2, 2.0f));
    EXPECT_EQ(in.file.Tell(), size);
    ASSERT_EQ(copy.GetWaypointCount(), 3);
    EXPECT_EQ(*copy.GetWaypointPos(2), Vector3(4, 0, 4));
    EXPECT_EQ(Neighbours(copy, 1), Ints({ 0, 2 }));
    int cursor = 0;
    float value;
    copy.NextNeighbourIndex(2, cursor, value);
    // A link value of 4 is written as 2 and read back as 4.
    EXPECT_EQ(value, 4.0f);
    EXPECT_TRUE(copy.IsRestricted(1));
    ASSERT_TRUE(copy.ResolvePortals(records, 2));
    ASSERT_EQ(copy.zonePortals.Count(), 2);
    EXPECT_EQ(copy.zonePortals[0], &records[1]);
    // The saved numbers resolve to the same records in the same slot order.
    EXPECT_EQ(copy.zonePortals[1], &records[0]);
}

TEST(PathfinderZoneFile, ResolvingRefusesNumbersPastThePortals)
{
    PathfinderZone zone;
    ASSERT_TRUE(LoadRecord(zone, RowWithPortals(), nullptr, 3));
    PathfinderPortal records[2];
    // Portal number 2 has no record when only two exist. The failed resolve leaves no zone portals
    // and no cost matrix.
    EXPECT_FALSE(zone.ResolvePortals(records, 2));
    EXPECT_EQ(zone.zonePortals.Count(), 0);
    EXPECT_EQ(zone.portalCosts, nullptr);
}
