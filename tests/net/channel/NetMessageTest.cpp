/*
 * Checks NetMessage, a fixed-capacity byte buffer with a single cursor. Writes advance the cursor.
 * Finish turns the cursor into the message size, and Rewind brings the cursor back for reading.
 * Values are little-endian and strings end in a zero byte. A read or write that does not fit sets
 * a sticky error flag and leaves the cursor where it was. Finish reports messages over 1400 bytes
 * on stderr, tagged with gNetMessageTag. Messages can also be saved to and loaded from files.
 */
#include "net/channel/NetMessage.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "net/NetTestUtil.h"

TEST(NetMessage, WritesLittleEndianValuesBackToBack)
{
    NetMessage msg(64);
    msg.WriteU8(0xAB);
    msg.WriteU16(0x1234);
    msg.WriteU32(0xDEADBEEF);
    msg.WriteFloat(1.0f);
    msg.WriteBool(true);
    msg.WriteString("hi");
    // A null string is written as a lone terminator, the same as an empty string.
    msg.WriteString(nullptr);
    msg.Finish();
    // 0xDEADBEEF goes out low byte first as EF BE AD DE, and 1.0f (bits 0x3F800000) as 00 00 80
    // 3F.
    std::vector<uint8_t> expected = {0xAB, 0x34, 0x12, 0xEF, 0xBE, 0xAD, 0xDE, 0x00, 0x00, 0x80, 0x3F,
                                     0x01, 'h',  'i',  0x00, 0x00};
    EXPECT_EQ(Bytes(msg), expected);
    EXPECT_FALSE(msg.HasError());
}

TEST(NetMessage, ReadsSignedAndUnsignedForms)
{
    NetMessage msg(16);
    // The same bits read two ways: FF FF is 65535 unsigned or -1 signed, and 0x80 is 128 or -128.
    Load(msg, {0xFF, 0xFF, 0xFF, 0xFF, 0x80, 0x80});
    EXPECT_EQ(msg.ReadU16(), 65535);
    EXPECT_EQ(msg.ReadI16(), -1);
    EXPECT_EQ(msg.ReadU8(), 128);
    EXPECT_EQ(msg.ReadI8(), -128);
    EXPECT_TRUE(msg.IsAtEnd());
    EXPECT_FALSE(msg.HasError());
}

TEST(NetMessage, EmptyStringRoundTripsAsOneZeroByte)
{
    NetMessage msg(16);
    msg.WriteString("");
    msg.Finish();
    EXPECT_EQ(msg.GetSize(), 1);
    msg.Rewind();
    String s = msg.ReadString();
    EXPECT_EQ(s.Length(), 0);
    EXPECT_EQ(msg.GetPosition(), 1);
}

TEST(NetMessage, EmptyMessageIsAtEndAfterFinish)
{
    NetMessage msg(16);
    msg.Finish();
    EXPECT_EQ(msg.GetSize(), 0);
    EXPECT_TRUE(msg.IsAtEnd());
}

TEST(NetMessage, ReadsPastTheSizeFailWithoutMoving)
{
    NetMessage msg(16);
    Load(msg, {1, 2, 3});
    // Four bytes are asked for but only three are held, so the read returns 0 and the cursor stays
    // at 0.
    EXPECT_EQ(msg.ReadU32(), 0u);
    EXPECT_TRUE(msg.HasError());
    EXPECT_EQ(msg.GetPosition(), 0);
    // The error is sticky but single reads that fit still work.
    EXPECT_EQ(msg.ReadU16(), 0x0201);
    EXPECT_TRUE(msg.HasError());
}

TEST(NetMessage, UnterminatedStringIsAnError)
{
    NetMessage msg(16);
    Load(msg, {'a', 'b', 'c'});
    String s = msg.ReadString();
    EXPECT_TRUE(msg.HasError());
    EXPECT_EQ(s.Length(), 0);
    EXPECT_EQ(msg.GetPosition(), 0);
}

TEST(NetMessage, WritesPastTheCapacityAreRefused)
{
    // A U16 fills 2 of the 4 bytes. The U32 would need 6, so it is refused at position 2, and the
    // two bytes then fill exactly to 4.
    NetMessage msg(4);
    msg.WriteU16(1);
    msg.WriteU32(2);
    EXPECT_TRUE(msg.HasError());
    EXPECT_EQ(msg.GetPosition(), 2);
    msg.WriteBytes("xx", 2);
    EXPECT_EQ(msg.GetPosition(), 4);
    msg.Skip(-1);
    msg.Seek(5);
    // A negative skip does not move the cursor, and neither does a seek past the capacity.
    EXPECT_EQ(msg.GetPosition(), 4);
}

TEST(NetMessage, SkipAndCopyAreBoundedBySize)
{
    NetMessage src(16);
    Load(src, {1, 2, 3, 4});
    src.Skip(1);
    NetMessage dst(16);
    // CopyFrom takes the 3 bytes after the skip but leaves the source cursor at 1. Asking for 4
    // from there would pass the size of 4 and fails.
    dst.CopyFrom(src, 3);
    EXPECT_FALSE(dst.HasError());
    EXPECT_EQ(src.GetPosition(), 1);
    dst.CopyFrom(src, 4);
    EXPECT_TRUE(dst.HasError());
    src.Skip(4);
    EXPECT_TRUE(src.HasError());
    EXPECT_EQ(src.GetPosition(), 1);
}

TEST(NetMessage, PeekI32TellsOutOfBandDatagrams)
{
    NetMessage msg(16);
    Load(msg, {0xFF, 0xFF, 0xFF, 0xFF, 0x01});
    EXPECT_EQ(msg.PeekI32(), -1);
    EXPECT_EQ(msg.GetPosition(), 0);
}

namespace {

std::string CaptureFinishReport(int bytes, int tag)
{
    NetMessage msg(2000);
    // Fill only advances the cursor, so Finish turns the fill length into the size.
    msg.Fill(0, static_cast<uint16_t>(bytes));
    testing::internal::CaptureStderr();
    gNetMessageTag = tag;
    msg.Finish();
    std::string out = testing::internal::GetCapturedStderr();
    EXPECT_EQ(msg.GetSize(), bytes);
    // Finish clears the tag whether or not it reports.
    EXPECT_EQ(gNetMessageTag, 0);
    return out;
}

} // namespace

TEST(NetMessage, FinishReportsOversizeMessagesWithTheirTag)
{
    // Exactly 1400 bytes is still within the limit, so nothing is printed.
    EXPECT_EQ(CaptureFinishReport(1400, 7), "");
    EXPECT_EQ(CaptureFinishReport(1401, 13),
              "Bug!!! Message bigger than MAX_UDP_PACKET_SIZE!!! Size = 1401, nr = 13\n");
    EXPECT_EQ(CaptureFinishReport(1401, 0), "Bug!!! Message bigger than MAX_UDP_PACKET_SIZE!!! Size = 1401, nr = 0\n");
}

namespace {

std::string TempPath(const char* name)
{
    return testing::TempDir() + name;
}

} // namespace

TEST(NetMessage, FileSaveAndLoadKeepTheBytesOnly)
{
    std::string path = TempPath("netmessage_roundtrip.bin");
    NetMessage out(64);
    out.WriteU32(0xCAFEBABE);
    out.WriteString("abc");
    ASSERT_TRUE(out.WriteToFile(path.c_str()));
    // The size of 8 (4 for the U32, then "abc" plus its terminator) comes from the cursor without
    // a Finish call.
    EXPECT_EQ(out.GetSize(), 8);

    NetMessage in(4);
    // Loading into a 4-byte message still yields all 8 bytes. The cursor is left at the end, so
    // the Rewind below is needed before reading.
    ASSERT_TRUE(in.ReadFromFile(path.c_str()));
    EXPECT_EQ(in.GetSize(), 8);
    EXPECT_EQ(in.GetPosition(), 8);
    EXPECT_EQ(Bytes(in), Bytes(out));
    in.Rewind();
    EXPECT_EQ(in.ReadU32(), 0xCAFEBABEu);
    EXPECT_STREQ(in.ReadString().c_str(), "abc");
    EXPECT_FALSE(in.HasError());
    std::remove(path.c_str());
}

TEST(NetMessage, FileFailuresReportFalse)
{
    NetMessage msg(16);
    EXPECT_FALSE(msg.WriteToFile(""));
    EXPECT_FALSE(msg.ReadFromFile(""));
    EXPECT_FALSE(msg.ReadFromFile(TempPath("no_such_netmessage.bin").c_str()));

    std::string path = TempPath("netmessage_empty.bin");
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::fclose(f);
    // A file that exists but is empty counts as a failure and leaves the size at 0.
    EXPECT_FALSE(msg.ReadFromFile(path.c_str()));
    EXPECT_EQ(msg.GetSize(), 0);
    std::remove(path.c_str());
}
