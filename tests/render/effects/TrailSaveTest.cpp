/*
 * Writes a trail to a buffer stream and reads it back with an independent little-endian reader,
 * checking the entity section and the smaller state record. SavedTrail builds a ring of four steps
 * of three points whose live steps wrap around the end. It saves the trail, walks the creation
 * header, and leaves the stream at the section body, where LoadEntity starts. Other tests patch
 * the saved counts to values outside the ring and expect the load to fail without allocating. They
 * also check that a state record with a different points-per-step count resets the ring.
 */
#include "SaveBytesReader.h"

#include "render/effects/Trail.h"
#include "render/effects/TrailType.h"
#include "world/WorldTestUtil.h"

#include <cstring>

namespace {

// A band trail of three points with three live steps that wrap around the
// end of a ring of four.
struct SavedTrail {
    SavedTrail() : trail(&type)
    {
        type.name = String("sword");
        trail.name = String("blade");
        trail.pointsPerStep = 3;
        // The ring has four steps of three points each; the loops below fill all twelve point
        // slots and the four lengths.
        trail.Allocate(4, 3);
        trail.colour = 0x80FF0000u;
        trail.total = 7.5f;
        trail.trailScale = 2.0f;
        // With tail 2 and head 1, the live steps are 2, 3 and 0, wrapping past the end, so step 1
        // is not saved.
        trail.head = 1;
        trail.tail = 2;
        for (int i = 0; i < 3; i++) {
            trail.joints[i] = 5 + i;
            trail.currentPoints[i] = Vector3(static_cast<float>(i), 1.0f, 2.0f);
            trail.lastPoints[i] = Vector3(3.0f, static_cast<float>(i), 4.0f);
        }
        for (int s = 0; s < 4; s++) {
            trail.lengths[s] = static_cast<float>(s) + 0.5f;
            for (int j = 0; j < 3; j++)
                trail.points[s * 3 + j] = Vector3(static_cast<float>(s), static_cast<float>(j), 9.0f);
        }
        EXPECT_TRUE(trail.SaveEntity(stream.file));
        size = stream.Written();
        stream.Rewind();
        // Past the creation header that the World's loader reads.
        LeReader head(stream.buffer, static_cast<size_t>(size));
        // The header fields are read in order only to find where the body begins.
        EXPECT_EQ(head.U32(), 10u);
        EXPECT_EQ(head.Str(), "sword");
        EXPECT_EQ(head.Str(), "blade");
        head.F32();
        head.U8();
        EXPECT_FALSE(head.overrun);
        // LoadEntity is handed the stream at the body, as the World's loader would leave it.
        stream.file.Seek(static_cast<int>(head.at), SEEK_SET);
        bodyStart = stream.file.Tell();
    }

    // Offset of the capacity field: the step records (3 live steps of
    // 4 + 36 bytes), the joint and point arrays (3 x 28) and the four counts
    // end the section.
    int CountsOffset() const { return size - 3 * 40 - 3 * 28 - 16; }

    // Overwrites four bytes in place; callers add 4 · field to CountsOffset to pick capacity,
    // points per step, head or tail.
    void Patch(int offset, uint32_t value) { std::memcpy(stream.buffer.data() + offset, &value, 4); }

    TrailType type;
    Trail trail;
    BufferStream stream{8192};
    int bodyStart = 0;
    int size = 0;
};

TEST(TrailSave, SectionRoundTripsTheLiveSteps)
{
    SavedTrail saved;
    TrailType type;
    Trail back(&type);
    ASSERT_TRUE(back.LoadEntity(saved.stream.file));
    // The load consumes exactly the bytes that were saved.
    EXPECT_EQ(saved.stream.file.Tell(), saved.size);
    EXPECT_EQ(back.capacity, 4);
    EXPECT_EQ(back.pointsPerStep, 3);
    EXPECT_EQ(back.head, 1);
    EXPECT_EQ(back.tail, 2);
    EXPECT_EQ(back.colour, 0x80FF0000u);
    EXPECT_FLOAT_EQ(back.total, 7.5f);
    EXPECT_FLOAT_EQ(back.trailScale, 2.0f);
    EXPECT_EQ(back.renderPass, 4);
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(back.joints[i], 5 + i);
        EXPECT_FLOAT_EQ(back.currentPoints[i].x, static_cast<float>(i));
        EXPECT_FLOAT_EQ(back.lastPoints[i].y, static_cast<float>(i));
    }
    // Only the live steps 2, 3 and 0 are compared, since step 1 was not written.
    for (int s : {2, 3, 0}) {
        SCOPED_TRACE(s);
        EXPECT_FLOAT_EQ(back.lengths[s], static_cast<float>(s) + 0.5f);
        // Point 2 of step s was saved as (s, 2, 9).
        EXPECT_FLOAT_EQ(back.Step(s)[2].x, static_cast<float>(s));
        EXPECT_FLOAT_EQ(back.Step(s)[2].y, 2.0f);
    }
}

TEST(TrailSave, WrongTokenFails)
{
    BufferStream wrong;
    // The two bytes are the token's low byte then its high byte, the order the reader expects.
    const uint8_t decalToken[2] = {24192 & 0xFF, 24192 >> 8};
    wrong.file.Write(decalToken, 2);
    wrong.Rewind();
    TrailType type;
    Trail back(&type);
    EXPECT_FALSE(back.LoadEntity(wrong.file));
}

TEST(TrailSave, CountsOutsideTheRingFailTheLoad)
{
    struct Case {
        const char* what;
        int field;  // 0 capacity, 1 points per step, 2 head, 3 tail
        uint32_t value;
    } cases[] = {
        {"capacity 0", 0, 0},          {"capacity above 2000", 0, 2001}, {"capacity huge", 0, 0xFFFFFFFFu},
        {"17 points per step", 1, 17}, {"head at capacity", 2, 4},       {"tail past capacity", 3, 9},
        {"more steps than bytes", 0, 2000},  // head 1, tail 2 now span 1999 steps
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SavedTrail saved;
        // Each case starts from a clean save and changes one count; capacity 2000 with tail 2 and
        // head 1, for example, means 1999 live steps, far more step records than remain in the
        // buffer.
        saved.Patch(saved.CountsOffset() + 4 * c.field, c.value);
        TrailType type;
        Trail back(&type);
        EXPECT_FALSE(back.LoadEntity(saved.stream.file));
        // A rejected load leaves the point storage unallocated.
        EXPECT_EQ(back.points, nullptr);
    }
}

TEST(TrailSave, StateRecordIs54BytesOr60WithAParentThenPointsPerStep)
{
    for (bool withParent : {false, true}) {
        SCOPED_TRACE(withParent);
        TrailType type;
        Entity parent;
        Trail trail(&type);
        if (withParent)
            Entity::RegisterChild(&parent, &trail, true, -1);
        trail.pointsPerStep = 2;
        BufferStream s;
        ASSERT_TRUE(trail.SaveState(s.file));
        const int written = s.Written();
        // The record is a length word, 50 body bytes (56 with a parent), then the four-byte
        // points-per-step count.
        EXPECT_EQ(written, 4 + (withParent ? 56 : 50) + 4);
        s.Rewind();
        LeReader in(s.buffer, static_cast<size_t>(written));
        // The length word counts the body plus the trailing count: 50 + 4 = 54, or 56 + 4 = 60.
        EXPECT_EQ(in.U32(), withParent ? 60u : 54u);
        in.Skip(static_cast<size_t>(written - 8));
        EXPECT_EQ(in.U32(), 2u);
        EXPECT_FALSE(in.overrun);

        Trail back(&type);
        // LoadState starts just after the length word.
        s.file.Seek(4, SEEK_SET);
        ASSERT_TRUE(back.LoadState(s.file));
        EXPECT_EQ(back.pointsPerStep, 2);
        if (withParent)
            parent.UnregisterChild(&trail);
    }
}

TEST(TrailSave, AStateRecordWithWiderStepsStartsTheRingAgain)
{
    TrailType type;
    Trail wide(&type);
    wide.pointsPerStep = 16;
    BufferStream s;
    ASSERT_TRUE(wide.SaveState(s.file));
    s.Rewind();
    s.file.Seek(4, SEEK_SET);

    Trail narrow(&type);
    // The ring holds 4 steps of 2 points, with head 3 and tail 1, so it has live steps before the
    // load.
    narrow.Allocate(4, 2);
    narrow.head = 3;
    narrow.tail = 1;
    ASSERT_TRUE(narrow.LoadState(s.file));
    EXPECT_EQ(narrow.pointsPerStep, 16);
    EXPECT_EQ(narrow.capacity, 4);
    // Head meets tail, so the steps laid out for two points are not carried over.
    EXPECT_EQ(narrow.head, narrow.tail);
    // Every step of the ring now holds 16 points.
    for (int i = 0; i < 4 * 16; i++)
        narrow.points[i] = Vector3(1.0f, 2.0f, 3.0f);
}

}  // namespace
