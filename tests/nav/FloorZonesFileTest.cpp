/*
 * Checks LoadFloorZonesFile and SaveFloorZonesFile against .flm bytes built by hand. FlmBytes
 * chains records into a WpsBytes buffer. The fixture pairs a list of World zones, matched by name,
 * with one optional FloorSet per Pathfinder zone. Its Load and Save pass callbacks that read a
 * zone's floors into its set, creating the set on demand, or hand out the set to write. Heights
 * reduces the sets to one number per floor, so a whole level compares as nested vectors. Table
 * cases clear owned and reset worldZones before SetUpLevel, because SetUpLevel only appends World
 * zones.
 */
#include "WpsFixture.h"
#include "nav/FloorSet.h"
#include "nav/FloorZonesFile.h"
#include "world/Zone.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

// Bytes of a .flm file, written by hand from its layout: the named form's
// marker -1, the zone count and name records (i32 length including the
// zero byte, the bytes); then per zone an i32 floor count and the floors
// (i32 corner count, corners as 3 x f32, i32 contour count, contours as i32
// point count, points, u8 outer).
struct FlmBytes {
    // Each writer returns *this, so a whole file can be written as one chained expression.
    FlmBytes& I32(int32_t v)
    {
        out.I32(v);
        return *this;
    }
    FlmBytes& Point(float x, float y, float z)
    {
        out.F32(x).F32(y).F32(z);
        return *this;
    }
    FlmBytes& Named(int zones) { return I32(-1).I32(zones); }
    FlmBytes& Name(const std::string& name)
    {
        // The length counts the closing zero byte: "a" is written as 2 followed by 'a' and 0,
        // which is six bytes with the length word.
        I32(int32_t(name.size() + 1));
        out.bytes += name;
        out.bytes.push_back('\0');
        return *this;
    }
    FlmBytes& RawName(int32_t length, const std::string& bytes)
    {
        // The length is written as given and is not checked against the bytes that follow. This
        // lets cases write lengths that run past the file, negative lengths, or names without a
        // zero byte.
        I32(length);
        out.bytes += bytes;
        return *this;
    }
    // One floor of one triangle at height y with one outer contour of the
    // same corners.
    FlmBytes& TriangleFloor(float y)
    {
        // The corner list comes first, then a contour count of 1 and the same three corners as the
        // contour. Each floor is 4 + 36 + 4 + 4 + 36 + 1 = 85 bytes.
        I32(3).Point(0, y, 0).Point(4, y, 0).Point(0, y, 4);
        I32(1).I32(3).Point(0, y, 0).Point(4, y, 0).Point(0, y, 4);
        out.U8(1);
        return *this;
    }
    // One zone's record: a triangle floor at each height.
    FlmBytes& Zone(std::vector<float> heights)
    {
        // The floor count leads the zone record, so a zone of n floors takes 4 + 85·n bytes.
        I32(int32_t(heights.size()));
        for (float y : heights)
            TriangleFloor(y);
        return *this;
    }

    WpsBytes out;
};

// A level's zones (by name) and the Pathfinder's zone floor sets; zone 0
// starts with one floor at height 99, to show what a load leaves alone.
class FloorZonesFile : public ::testing::Test {
protected:
    // Zone 0's floor at height 99 is a marker: a load that replaces zone 0's floors removes it,
    // and a load that skips zone 0 leaves it.
    void SetUpLevel(std::vector<std::string> worldNames, int pathfinderZones)
    {
        for (const std::string& name : worldNames) {
            auto zone = std::make_unique<Zone>();
            // The text "<unnamed>" leaves the zone's name at its default instead of setting it.
            if (name != "<unnamed>")
                zone->name = String(name.c_str());
            // worldZones holds raw pointers and owned keeps the zones alive, so the two must be
            // emptied together.
            worldZones.Push(zone.get());
            owned.push_back(std::move(zone));
        }
        sets.clear();
        // Zones past 0 start with no set at all. Heights shows such a zone as {}, and Load's
        // callback creates its set only if the file has a record for it.
        sets.resize(size_t(pathfinderZones));
        if (pathfinderZones > 0) {
            sets[0] = std::make_unique<FloorSet>();
            sets[0]->AddFloor(TriangleFloor(99));
        }
    }

    // The in-memory twin of FlmBytes::TriangleFloor, so a saved zone can be compared byte for byte
    // with hand-written bytes.
    static Floor* TriangleFloor(float y)
    {
        auto* floor = new Floor;
        floor->AddTriangle(Vector3(0, y, 0), Vector3(4, y, 0), Vector3(0, y, 4));
        auto* contour = new FloorContour;
        contour->AddPoint(Vector3(0, y, 0));
        contour->AddPoint(Vector3(4, y, 0));
        contour->AddPoint(Vector3(0, y, 4));
        contour->outer = 1;
        floor->AddContour(contour);
        return floor;
    }

    bool Load(const std::string& path, float scale = 1.0f)
    {
        // The Pathfinder zone count is the set count. The callback's result is FloorSet::Read's
        // result, so a damaged floor record makes the whole load fail.
        return LoadFloorZonesFile(path.c_str(), scale, worldZones, int(sets.size()), [&](int zone, FILE* file) {
            if (!sets[size_t(zone)])
                sets[size_t(zone)] = std::make_unique<FloorSet>();
            return sets[size_t(zone)]->Read(file, scale);
        });
    }

    bool Save(const std::string& path, float scale = 1.0f)
    {
        // The callback may return null for a zone without a set.
        // SavesNothingWithoutFloorsInZoneZero shows how that ends a save.
        return SaveFloorZonesFile(path.c_str(), scale, worldZones, int(sets.size()),
                                  [&](int zone) { return sets[size_t(zone)].get(); });
    }

    // The height of every floor of every zone; {} for a zone without a set.
    std::vector<std::vector<float>> Heights() const
    {
        // Every test floor is flat, so the y of vertex 0 stands for the floor's height.
        std::vector<std::vector<float>> heights;
        for (const auto& set : sets) {
            heights.emplace_back();
            if (set)
                for (const Floor* floor : set->floors)
                    heights.back().push_back(floor->GetVertex(0).y);
        }
        return heights;
    }

    // Reads the whole file in binary mode. A missing file gives an empty string.
    static std::string ReadAll(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // Paths are built as dir / "name" and passed on as strings.
    NavTempDir dir;
    std::vector<std::unique_ptr<Zone>> owned;
    Array<Zone*> worldZones;
    std::vector<std::unique_ptr<FloorSet>> sets;
};

using ZoneHeights = std::vector<std::vector<float>>;

TEST_F(FloorZonesFile, WritesTheNamedFormByteForByte)
{
    struct Case {
        const char* name;
        size_t size;
    } cases[] = {
        // 4 marker + 4 Z + 6 name record + 4 F + 4 N + 36 + 4 K + 4 P + 36 + 1 outer.
        { "a", 103 },
        // L = 6: five name bytes and the zero byte.
        { "hallo", 107 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // These two resets must come before SetUpLevel, which only appends World zones.
        owned.clear();
        worldZones.Reset(0);
        SetUpLevel({ c.name }, 1);
        const std::string path = dir / "out.flm";
        ASSERT_TRUE(Save(path));
        const std::string bytes = ReadAll(path);
        EXPECT_EQ(bytes.size(), c.size);
        // Zone 0 holds only its marker floor, so the expected file is one name record and one zone
        // record with a single floor at 99.
        EXPECT_EQ(bytes, FlmBytes().Named(1).Name(c.name).Zone({ 99 }).out.bytes);
    }
}

TEST_F(FloorZonesFile, LoadsEachFileShape)
{
    // 2000 bytes is well past 1024, so a long name must still be read whole and matched.
    const std::string longName(2000, 'q');
    struct Case {
        const char* name;
        std::vector<std::string> worldNames;
        int pathfinderZones;
        FlmBytes file;
        bool loads;
        // The expected heights after the load. For a failed load they show what was read before
        // the failure: in "cut in the third floor", zone 0 already holds {1} and zone 1 keeps its
        // two complete floors {2, 3}.
        ZoneHeights heights;
    } cases[] = {
        { "the single word 0", { "a", "b" }, 2, FlmBytes().I32(0), true, { { 99 }, {} } },
        { "named with no records", { "a", "b" }, 2, FlmBytes().Named(0), true, { { 99 }, {} } },
        { "positional", { "a", "b" }, 2, FlmBytes().I32(2).Zone({ 1, 2 }).Zone({ 3 }), true, { { 1, 2 }, { 3 } } },
        { "names in another order", { "a", "b" }, 2, FlmBytes().Named(2).Name("b").Name("a").Zone({ 1 }).Zone({ 2 }),
          true, { { 2 }, { 1 } } },
        { "a name of no zone is read past", { "a", "b" }, 2,
          FlmBytes().Named(2).Name("x").Name("b").Zone({ 1 }).Zone({ 2 }), true, { { 99 }, { 2 } } },
        { "the later of two zones of one name", { "a", "a" }, 2, FlmBytes().Named(1).Name("a").Zone({ 1 }), true,
          { { 99 }, { 1 } } },
        { "records past the zone count are not read", { "a" }, 1,
          FlmBytes().I32(2).Zone({ 1 }).I32(5).I32(4), true, { { 1 } } },
        { "a World zone the Pathfinder lacks", { "a", "b", "c" }, 2,
          FlmBytes().Named(2).Name("c").Name("a").Zone({ 1 }).Zone({ 2 }), true, { { 2 }, {} } },
        { "a level without zones reads nothing", {}, 0, FlmBytes().I32(1).I32(7), true, {} },
        { "a name of length 0 is empty", { "a", "<unnamed>" }, 2, FlmBytes().Named(1).RawName(0, "").Zone({ 1 }),
          true, { { 99 }, { 1 } } },
        { "an empty text names an unnamed zone", { "<unnamed>" }, 1, FlmBytes().Named(1).Name("").Zone({ 1 }), true,
          { { 1 } } },
        { "a name past 1024 bytes", { "a", longName }, 2, FlmBytes().Named(1).Name(longName).Zone({ 1 }), true,
          { { 99 }, { 1 } } },
        { "the text ends at the first zero byte", { "a", "b" }, 2,
          FlmBytes().Named(1).RawName(4, std::string("b\0zz", 4)).Zone({ 1 }), true, { { 99 }, { 1 } } },
        { "a name without a zero byte", { "ab", "b" }, 2, FlmBytes().Named(1).RawName(2, "ab").Zone({ 1 }), true,
          { { 1 }, {} } },
        { "a name running past the file", { "a" }, 1, FlmBytes().Named(1).RawName(100, "a"), false, { { 99 } } },
        { "a negative name length", { "a" }, 1, FlmBytes().Named(1).RawName(-2, "a"), false, { { 99 } } },
        { "cut in the third floor", { "a", "b" }, 2,
          FlmBytes().I32(2).Zone({ 1 }).I32(3).TriangleFloor(2).TriangleFloor(3).I32(3).Point(0, 0, 0), false,
          { { 1 }, { 2, 3 } } },
        { "corners not a multiple of 3", { "a" }, 1, FlmBytes().I32(1).I32(1).I32(4), false, { {} } },
        { "a contour without points", { "a" }, 1, FlmBytes().I32(1).I32(1).I32(0).I32(1).I32(0), false, { {} } },
        { "a damaged record of no zone", { "a" }, 1, FlmBytes().Named(1).Name("x").I32(1).I32(2), false, { { 99 } } },
        { "an empty file", { "a" }, 1, FlmBytes(), false, { { 99 } } },
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        owned.clear();
        worldZones.Reset(0);
        SetUpLevel(c.worldNames, c.pathfinderZones);
        const std::string path = dir / "level.flm";
        // Every case overwrites the same level.flm, so no earlier case's bytes survive.
        c.file.out.WriteTo(path);
        // Both the result and the heights are checked, because a failing load can still have
        // changed earlier zones.
        EXPECT_EQ(Load(path), c.loads);
        EXPECT_EQ(Heights(), c.heights);
    }
}

TEST_F(FloorZonesFile, FailsWithoutAFile)
{
    SetUpLevel({ "a" }, 1);
    // A missing file and an empty path both fail before any zone is touched, so the marker floor
    // at 99 remains.
    EXPECT_FALSE(Load(dir / "missing.flm"));
    EXPECT_FALSE(Load(""));
    EXPECT_FALSE(Save(""));
    EXPECT_EQ(Heights(), (ZoneHeights{ { 99 } }));
}

TEST_F(FloorZonesFile, RoundTripsByNameAndScalesTwice)
{
    // The save is written with "hall" as zone 0 and "cellar" as zone 1.
    SetUpLevel({ "hall", "cellar" }, 2);
    sets[0]->AddFloor(TriangleFloor(5));
    // Floor 1 of hall (height 5) gets outer 0, so the round trip must carry a 0 flag as well as a
    // 1.
    sets[0]->GetFloor(1)->contours[0]->outer = 0;
    sets[1] = std::make_unique<FloorSet>();
    sets[1]->AddFloor(TriangleFloor(7));
    const std::string path = dir / "level.flm";
    ASSERT_TRUE(Save(path));

    // The same zones listed the other way round in the level.
    owned.clear();
    worldZones.Reset(0);
    // The World lists the zones in the opposite order, so only matching by name puts each record
    // back in the right zone: hall's {99, 5} goes to zone 1 and cellar's {7} to zone 0.
    SetUpLevel({ "cellar", "hall" }, 2);
    // Empties cellar's set so that the marker 99 does not stand in for the data read from the
    // file. Hall's set is null and is created by Load's callback.
    sets[0]->Clear();
    ASSERT_TRUE(Load(path));
    EXPECT_EQ(Heights(), (ZoneHeights{ { 7 }, { 99, 5 } }));
    EXPECT_EQ(sets[1]->GetFloor(1)->contours[0]->outer, 0);
    EXPECT_EQ(sets[1]->GetFloor(1)->contours[0]->points[1], Vector3(4, 5, 0));

    // Written with scale 3 and read with scale 3: nine times the coordinates.
    ASSERT_TRUE(Save(path, 3.0f));
    ASSERT_TRUE(Load(path, 3.0f));
    EXPECT_EQ(sets[1]->GetFloor(1)->GetVertex(1), Vector3(36, 45, 0));
    EXPECT_EQ(sets[1]->GetFloor(1)->contours[0]->points[2], Vector3(0, 45, 36));
}

TEST_F(FloorZonesFile, SavesNothingWithoutFloorsInZoneZero)
{
    const std::string path = dir / "level.flm";
    SetUpLevel({}, 0);
    // With no zones, the save succeeds and writes no file.
    EXPECT_TRUE(Save(path));
    EXPECT_FALSE(std::filesystem::exists(path));

    SetUpLevel({ "a", "b" }, 2);
    // Zone 0 has no set and zone 1 has an empty one, so again no file is written and the save
    // succeeds.
    sets[0].reset();
    sets[1] = std::make_unique<FloorSet>();
    EXPECT_TRUE(Save(path));
    EXPECT_FALSE(std::filesystem::exists(path));

    // Zone 0 has floors, zone 1 none: a partial file and a failure.
    SetUpLevel({ "a", "b" }, 2);
    // Zone 1 has no set here. The expected bytes hold the header, both names and zone 0's record:
    // all names are written before any zone record, and writing stops at the zone without a set.
    EXPECT_FALSE(Save(path));
    EXPECT_EQ(ReadAll(path), FlmBytes().Named(2).Name("a").Name("b").Zone({ 99 }).out.bytes);
}

} // namespace
