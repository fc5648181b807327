/*
 * Pins the wire form of the channel's value codecs by writing into a NetMessage and, in most
 * cases, finishing, rewinding and reading the same message back. Positions, quaternions,
 * rotations, compact vectors, mini-floats, varints and entity references are each checked for
 * exact bytes or round-trip error. The inputs include zero, negative zero, NaN, infinity and
 * values past the clamp. A message must be finished and rewound before it is read, and reading
 * past the written bytes sets its error flag.
 */
#include "net/channel/NetCodecs.h"

#include <gtest/gtest.h>

#include <cmath>

#include "net/FakeNetHost.h"
#include "net/NetTestUtil.h"

namespace {

// Gives the bytes written for one position without finishing the message, so the whole byte table
// can be compared.
std::vector<uint8_t> PackPosition(float x, float y, float z)
{
    NetMessage msg(16);
    WritePackedPosition(msg, Vector3(x, y, z));
    return Written(msg);
}

// Finish then Rewind switch the same message from writing to reading at its first byte, so the
// result shows what precision survives.
Vector3 RoundTripPosition(float x, float y, float z)
{
    NetMessage msg(16);
    WritePackedPosition(msg, Vector3(x, y, z));
    msg.Finish();
    msg.Rewind();
    return ReadPackedPosition(msg);
}

} // namespace

TEST(NetCodecs, PackedPositionBytes)
{
    EXPECT_EQ(PackPosition(1, 0, 0), (std::vector<uint8_t>{0xC8, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(PackPosition(1, 2, -3), (std::vector<uint8_t>{0xC8, 0x00, 0x00, 0x64, 0x00, 0x60, 0x09, 0x80}));
    EXPECT_EQ(PackPosition(0, 0, 0), std::vector<uint8_t>(8, 0));
    // Negative zero, and NaN below, pack to the same eight zero bytes as the origin.
    EXPECT_EQ(PackPosition(-0.0f, 0, 0), std::vector<uint8_t>(8, 0));
    EXPECT_EQ(PackPosition(NAN, 0, 0), std::vector<uint8_t>(8, 0));
}

TEST(NetCodecs, PackedPositionClampsAndTruncates)
{
    // Out-of-range axes clamp to their largest magnitude: 0x1FFFFF/200 = 10485.755 for x and z,
    // but 524287/200 = 2621.435 for y, so y has the narrower range. Negative infinity clamps like
    // any large negative value.
    Vector3 big = RoundTripPosition(20000.0f, 3000.0f, -INFINITY);
    EXPECT_NEAR(big.x, 10485.755f, 0.001f);
    EXPECT_NEAR(big.y, 2621.435f, 0.001f);
    EXPECT_NEAR(big.z, -10485.755f, 0.001f);
    NetMessage msg(16);
    WritePackedPosition(msg, Vector3(20000.0f, 0, 0));
    msg.Finish();
    msg.Rewind();
    EXPECT_EQ(msg.ReadU32() & 0x1FFFFF, 0x1FFFFFu);
    // Positive values are truncated, not rounded: 123.4567 comes back no higher, and less than one
    // 0.005 step below.
    Vector3 small = RoundTripPosition(0, -1.0f, 123.4567f);
    EXPECT_NEAR(small.y, -1.0f, 0.005f);
    EXPECT_LE(small.z, 123.4567f);
    EXPECT_GT(small.z, 123.4567f - 0.005f);
}

TEST(NetCodecs, PackedQuaternion)
{
    NetMessage msg(16);
    Quaternion identity(1, 0, 0, 0);
    WritePackedQuaternion(msg, identity);
    EXPECT_EQ(Written(msg), (std::vector<uint8_t>{0x80, 0x00, 0x00, 0x00, 0x00, 0x00}));
    msg.Finish();
    msg.Rewind();
    Quaternion back = ReadPackedQuaternion(msg);
    EXPECT_EQ(back.w, 1.0f);
    EXPECT_EQ(back.x, 0.0f);
    EXPECT_EQ(back.y, 0.0f);
    EXPECT_EQ(back.z, 0.0f);

    Quaternion negative(-0.5f, 0.5f, -0.5f, 0.5f);
    NetMessage m2(16);
    WritePackedQuaternion(m2, negative);
    // The writer takes the quaternion by reference and, here where w is negative, negates it in
    // place. Because q and -q are the same rotation, the read-back carries the flipped signs.
    EXPECT_EQ(negative.w, 0.5f); // caller's copy is negated
    EXPECT_EQ(negative.y, 0.5f);
    m2.Finish();
    m2.Rewind();
    Quaternion q = ReadPackedQuaternion(m2);
    EXPECT_NEAR(q.w, 0.5f, 1e-3f);
    EXPECT_NEAR(q.x, -0.5f, 1e-3f);
    EXPECT_NEAR(q.y, 0.5f, 1e-3f);
    EXPECT_NEAR(q.z, -0.5f, 1e-3f);
}

TEST(NetCodecs, RotationAboutYTakesOneByte)
{
    const float half = std::sqrt(0.5f);
    // Rotations about Y alone fit in one byte: identity is 0, +90 degrees is 31 and -90 degrees is
    // 95.
    struct Case {
        Quaternion q;
        int byte;
    } cases[] = {
        {Quaternion(1, 0, 0, 0), 0},
        {Quaternion(half, 0, half, 0), 31},
        {Quaternion(half, 0, -half, 0), 95},
    };
    for (Case& c : cases) {
        NetMessage msg(16);
        WriteRotation(msg, c.q);
        ASSERT_EQ(msg.GetPosition(), 1);
        EXPECT_EQ(msg.GetData()[0], c.byte);
    }
    NetMessage msg(16);
    msg.WriteU8(31);
    msg.Finish();
    msg.Rewind();
    // Byte 31 decodes to 1.5337 rad rather than the encoded pi/2 (about 1.5708), so the one-byte
    // form loses precision.
    Quaternion q = ReadRotation(msg);
    float angle;
    Vector3 axis;
    QuaternionToAxisAngle(q, angle, axis);
    EXPECT_NEAR(angle, 1.5337f, 1e-4f);
    EXPECT_NEAR(axis.y, 1.0f, 1e-5f);

    // A rotation off the Y axis takes six bytes and still round-trips to about three decimals.
    Quaternion tilted(half, half, 0, 0);
    NetMessage m2(16);
    WriteRotation(m2, tilted);
    EXPECT_EQ(m2.GetPosition(), 6);
    m2.Finish();
    m2.Rewind();
    Quaternion back = ReadRotation(m2);
    EXPECT_NEAR(back.x, half, 1e-3f);
}

TEST(NetCodecs, CompactVector)
{
    struct Case {
        Vector3 v;
        int bytes;
        Vector3 back;
    } cases[] = {
        {Vector3(0, 5, 0), 5, Vector3(0, 5, 0)},
        {Vector3(0.00005f, 0, 0.00005f), 1, Vector3(0, 0, 0)},
        {Vector3(1, 2, 3), 13, Vector3(1, 2, 3)},
        {Vector3(NAN, 0, 0), 13, Vector3(0, 0, 0)},
    };
    for (const Case& c : cases) {
        NetMessage msg(16);
        WriteCompactVector(msg, c.v);
        EXPECT_EQ(msg.GetPosition(), c.bytes);
        msg.Finish();
        msg.Rewind();
        Vector3 back = ReadCompactVector(msg);
        // NaN never equals itself, so this check skips the NaN case, whose read-back is not
        // compared.
        if (c.v.x == c.v.x) {
            EXPECT_TRUE(back == c.back);
        }
    }
    NetMessage bad(4);
    // A lead byte of 7 is not accepted: the reader returns zero after consuming only that byte.
    Load(bad, {7, 1, 2});
    EXPECT_TRUE(ReadCompactVector(bad) == Vector3(0, 0, 0));
    EXPECT_EQ(bad.GetPosition(), 1);
}

TEST(NetCodecs, MiniFloat)
{
    // 0.0063 and 0.0064 differ by one 0.0001 step yet encode to very different codes, and 1.0
    // decodes to 0.992, so the format is lossy.
    EXPECT_EQ(EncodeMiniFloat(0.0063f, 0.0001f, 6, 4), 0x7E0u);
    EXPECT_EQ(EncodeMiniFloat(0.0064f, 0.0001f, 6, 4), 0x002u);
    EXPECT_EQ(EncodeMiniFloat(1.0f, 0.0001f, 6, 4), 0x1CEu);
    EXPECT_NEAR(DecodeMiniFloat(0x1CE, 0.0001f, 6, 4), 0.992f, 1e-6f);
    EXPECT_EQ(EncodeMiniFloat(0.0f, 0.0001f, 6, 4), 0u);
    EXPECT_EQ(EncodeMiniFloat(-0.0f, 0.0001f, 6, 4), 0u);
    EXPECT_EQ(EncodeMiniFloat(NAN, 0.0001f, 6, 4), 0u);
    // -1 differs from +1 only in the lowest bit, while zero, negative zero and NaN all encode to
    // 0.
    EXPECT_EQ(EncodeMiniFloat(-1.0f, 0.0001f, 6, 4), 0x1CFu);

    NetMessage msg(8);
    // 500 and negative infinity saturate to different limits on x and y, so the velocity axes are
    // not packed alike.
    WritePackedVelocity(msg, Vector3(500.0f, -INFINITY, 1.0f));
    msg.Finish();
    msg.Rewind();
    Vector3 v = ReadPackedVelocity(msg);
    EXPECT_NEAR(v.x, 416.1472f, 1e-3f);
    EXPECT_NEAR(v.y, -206.4352f, 1e-3f);
    EXPECT_NEAR(v.z, 0.992f, 1e-5f);
}

TEST(NetCodecs, VarUInt)
{
    struct Case {
        uint32_t value;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {0, {0x00}},
        {127, {0x7F}},
        {128, {0x80, 0x01}},
        {300, {0xAC, 0x02}},
        {1u << 28, {0x80, 0x80, 0x80, 0x80, 0x01}},
        {0xFFFFFFFFu, {0xFF, 0xFF, 0xFF, 0xFF, 0x0F}},
    };
    for (const Case& c : cases) {
        NetMessage msg(8);
        // WriteVarUInt returns the number of bytes it wrote.
        EXPECT_EQ(WriteVarUInt(msg, c.value), static_cast<int>(c.bytes.size()));
        EXPECT_EQ(Written(msg), c.bytes);
        msg.Finish();
        msg.Rewind();
        EXPECT_EQ(ReadVarUInt(msg), c.value);
    }
    NetMessage truncated(8);
    // Both bytes promise more, so the value never ends and the message's error is set.
    Load(truncated, {0x80, 0x80});
    ReadVarUInt(truncated);
    EXPECT_TRUE(truncated.HasError());
}

TEST(NetCodecs, EntityReferences)
{
    // The fake host knows one world mesh, id 5, at a made-up address that these overrides only
    // compare.
    class Host : public FakeNetHost {
    public:
        int GetWorldMeshId(Entity* e) override { return e == mesh ? 5 : -1; }
        Entity* FindWorldMesh(uint16_t id) override { return id == 5 ? mesh : nullptr; }
        Entity* mesh = reinterpret_cast<Entity*>(0x1000);
    } host;
    NetMessage msg(16);
    WriteEntityRef(msg, host, nullptr);
    WriteEntityRef(msg, host, host.mesh);
    EXPECT_EQ(Written(msg), (std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFF, 0x05, 0x00, 0x00, 0x80}));
    msg.Finish();
    msg.Rewind();
    EXPECT_EQ(ReadEntityRef(msg, host), nullptr);
    EXPECT_EQ(ReadEntityRef(msg, host), host.mesh);
    // A third read runs past the eight written bytes, giving nullptr and the error flag.
    EXPECT_EQ(ReadEntityRef(msg, host), nullptr);
    EXPECT_TRUE(msg.HasError());
}

TEST(NetCodecs, CrcBufferIsCksum)
{
    EXPECT_EQ(CrcBuffer("123456789", 9), 0x377A6011u);
    EXPECT_EQ(CrcBuffer("", 0), 0xFFFFFFFFu);
}
