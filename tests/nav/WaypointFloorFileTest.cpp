/*
 * Round-trips waypoint floor files through WaypointFloorSet::Read and Write. Each test builds the
 * exact bytes with FloorsBytes, writes them to a temporary directory and reads them back to check
 * the floors, or it saves the set and compares the bytes. The layout the tests spell out is a
 * floor count, then for each floor a corner count and that many points, a contour count, and for
 * each contour a point count, its points and one outer byte. Load and Save share the fixture's
 * set, so a Save sees whatever the last Load left.
 */
#include "nav/WaypointFloorSet.h"

#include "FloorsFixture.h"

#include <gtest/gtest.h>

namespace {

class FloorsFile : public ::testing::Test {
protected:
    // Writes the bytes to a file and reads it into the set.
    bool Load(const FloorsBytes& bytes, float scale = 1.0f)
    {
        const std::string path = dir / "level.fls";
        bytes.WriteTo(path);
        FILE* file = fopen(path.c_str(), "rb");
        // EXPECT rather than ASSERT, because gtest's ASSERT macros need a function returning void.
        // The early return keeps a null handle from reaching Read.
        EXPECT_NE(file, nullptr);
        if (!file)
            return false;
        const bool ok = set.Read(file, scale);
        fclose(file);
        return ok;
    }

    std::string Save(float scale = 1.0f)
    {
        const std::string path = dir / "saved.fls";
        FILE* file = fopen(path.c_str(), "wb");
        EXPECT_NE(file, nullptr);
        if (!file)
            return {};
        EXPECT_TRUE(set.Write(file, scale));
        fclose(file);
        // Returns the bytes Write actually produced, so tests can compare them with the
        // FloorsBytes they loaded.
        return ReadBytes(path);
    }

    NavTempDir dir;
    WaypointFloorSet set;
};

TEST_F(FloorsFile, OneTriangleAndOneContourIs89Bytes)
{
    FloorsBytes file;
    file.I32(1).TriangleFloor(2.0f);
    // 89 is made of 4 for the floor count, then 4 + 3 × 12 for the corner count and three points
    // of three floats, then 4 + 4 + 3 × 12 + 1 for the contour count, its point count, its points
    // and its outer byte.
    ASSERT_EQ(file.Bytes().size(), 89u);
    ASSERT_TRUE(Load(file));
    ASSERT_EQ(set.Count(), 1);
    const WaypointFloor& floor = *set.GetFloor(0);
    EXPECT_EQ(floor.GetTriangleCount(), 1);
    EXPECT_TRUE(floor.GetVertex(1) == Vector3(4, 2, 0));
    ASSERT_EQ(floor.GetContourCount(), 1);
    EXPECT_EQ(floor.contours[0]->points.Count(), 3);
    EXPECT_TRUE(floor.contours[0]->points[2] == Vector3(0, 2, 4));
    EXPECT_EQ(floor.contours[0]->outer, 1);
}

struct ReadCase {
    const char* name;
    FloorsBytes file;
    bool ok;
    int floorsLeft;
};

TEST_F(FloorsFile, ReadsOrRefusesEachRecordShape)
{
    const FloorsBytes twoFloors = FloorsBytes().I32(2).TriangleFloor(1).TriangleFloor(2);
    FloorsBytes cutInSecond;
    // The two floors take 4 + 85 + 85 = 174 bytes. Dropping the last 30 leaves 144, which ends
    // inside the second floor, since that floor starts at byte 89.
    cutInSecond.out.bytes = twoFloors.Bytes().substr(0, twoFloors.Bytes().size() - 30);
    FloorsBytes trailing = FloorsBytes().I32(1).TriangleFloor(1).I32(5).U8(9);
    ReadCase cases[] = {
        { "empty file", FloorsBytes(), false, 0 },
        { "count only, zero", FloorsBytes().I32(0), true, 0 },
        { "negative count", FloorsBytes().I32(-4), true, 0 },
        { "two floors", twoFloors, true, 2 },
        { "trailing bytes ignored", trailing, true, 1 },
        // The reader keeps what it completed; the graph's loader clears it.
        { "cut inside the second floor", cutInSecond, false, 1 },
        { "three corners missing their last byte", FloorsBytes().I32(1).I32(3).Point(0, 0, 0).Point(1, 0, 0).F32(0).F32(0), false, 0 },
        { "corner count not a multiple of 3", FloorsBytes().I32(1).I32(2).Point(0, 0, 0).Point(1, 0, 0).I32(0), false, 0 },
        { "negative corner count", FloorsBytes().I32(1).I32(-1).I32(0), false, 0 },
        { "contour without points", FloorsBytes().I32(1).I32(0).I32(1).I32(0).U8(1), false, 0 },
        { "contour with a negative count", FloorsBytes().I32(1).I32(0).I32(1).I32(-2).U8(1), false, 0 },
        { "contour missing its outer byte", FloorsBytes().I32(1).I32(0).I32(1).I32(1).Point(0, 0, 0), false, 0 },
        { "huge floor count", FloorsBytes().I32(0x7FFFFFFF).TriangleFloor(1), false, 1 },
        { "floor without corners or contours", FloorsBytes().I32(1).I32(0).I32(0), true, 1 },
    };
    // A floor is added before every Load to check that Read discards it; the cases expecting 0
    // floors left would otherwise find one.
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Earlier floors never survive a read.
        set.AddFloor(new WaypointFloor);
        EXPECT_EQ(Load(c.file), c.ok);
        EXPECT_EQ(set.Count(), c.floorsLeft);
    }
}

TEST_F(FloorsFile, OuterByteIsKeptAsRead)
{
    FloorsBytes file;
    file.I32(1).I32(0).I32(1).I32(3).Point(0, 0, 0).Point(1, 0, 0).Point(0, 0, 1).U8(7);
    ASSERT_TRUE(Load(file));
    EXPECT_EQ(set.GetFloor(0)->contours[0]->outer, 7);
    // The value 7 is neither 0 nor 1, yet it is written back unchanged.
    EXPECT_EQ(Save(), file.Bytes());
}

TEST_F(FloorsFile, SaveAfterLoadGivesTheSameBytes)
{
    FloorsBytes file;
    file.I32(3).TriangleFloor(1.25f);
    // Two triangles, a contour and a hole.
    file.I32(6).Point(0, 0, 0).Point(3, 0, 0).Point(3, 0.5f, 3).Point(0, 0, 0).Point(3, 0.5f, 3).Point(0, -1e-3f, 3);
    // Two contours follow: the outer square with outer byte 1 and a triangular hole with 0. The
    // third floor then has no corners and no contours.
    file.I32(2).I32(4).Point(0, 0, 0).Point(3, 0, 0).Point(3, 0, 3).Point(0, 0, 3).U8(1);
    file.I32(3).Point(1, 0, 1).Point(2, 0, 1).Point(1.5f, 0, 2).U8(0);
    file.I32(0).I32(0);
    ASSERT_TRUE(Load(file));
    EXPECT_EQ(Save(), file.Bytes());
}

TEST_F(FloorsFile, ScaleMultipliesOnReadAndOnWrite)
{
    FloorsBytes file;
    file.I32(1).TriangleFloor(1.5f);
    ASSERT_TRUE(Load(file, 2.0f));
    // The file's (3, 1.5, 0) multiplied by the read scale 2.
    EXPECT_TRUE(set.GetFloor(0)->GetVertex(1) == Vector3(8, 3, 0));
    EXPECT_TRUE(set.GetFloor(0)->contours[0]->points[2] == Vector3(0, 3, 8));

    FloorsBytes fourTimes;
    // Write multiplies the in-memory (8, 3, 0) by 2 again, so the saved points are four times the
    // file's.
    fourTimes.I32(1).I32(3).Point(0, 6, 0).Point(16, 6, 0).Point(0, 6, 16);
    fourTimes.I32(1).I32(3).Point(0, 6, 0).Point(16, 6, 0).Point(0, 6, 16).U8(1);
    EXPECT_EQ(Save(2.0f), fourTimes.Bytes());
    // The floors in memory stay as read.
    EXPECT_TRUE(set.GetFloor(0)->GetVertex(1) == Vector3(8, 3, 0));
}

} // namespace
