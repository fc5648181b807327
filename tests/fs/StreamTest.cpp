/*
 * Tests the stream classes: MemFile over caller memory or a whole disk file, and StdioFile on
 * disk. Line reading runs against both with the same expectations, and ComputeCrc is checked
 * against the CRC printed by the cksum program.
 */
#include "FsTestUtil.h"

#include "fs/FileSystem.h"
#include "fs/MemFile.h"
#include "fs/StdioFile.h"
#include "support/RunProgram.h"

#include <cstdio>
#include <cstring>
#include <memory>

namespace {

// Attach makes the file work on the string's own bytes (writes in a later test land in the
// attached block), so the string must outlive the returned file.
std::unique_ptr<MemFile> MemOver(std::string& bytes)
{
    auto file = std::make_unique<MemFile>();
    file->Attach(bytes.data(), static_cast<int>(bytes.size()), false);
    return file;
}

std::vector<std::string> ReadLines(Stream& stream, int max)
{
    std::vector<std::string> lines;
    // One byte beyond max leaves room for the terminator that the strlen check relies on.
    std::vector<char> buffer(static_cast<size_t>(max) + 1);
    // ReadLine returns the count of bytes stored; 0 ends the loop, at end of input or when a full
    // buffer holds no line end.
    while (int n = stream.ReadLine(buffer.data(), max)) {
        EXPECT_EQ(std::strlen(buffer.data()), static_cast<size_t>(n));
        lines.emplace_back(buffer.data(), static_cast<size_t>(n));
    }
    return lines;
}

} // namespace

TEST(ReadLine, LineEndsOnMemoryAndDisk)
{
    struct Case {
        std::string bytes;
        int max;
        std::vector<std::string> lines;
    };
    // With max 4, "abc\n" fits exactly, while "abcd" with no line end yields no line at all.
    const Case cases[] = {
        { "ab\r\ncd", 100, { "ab\n", "cd" } },
        { "ab\rcd", 100, { "ab\n", "d" } },  // the byte after a lone CR goes
        { "a\n\nb\n", 100, { "a\n", "\n", "b\n" } },
        { "abcd", 4, {} },                    // a full buffer without a line end ends the loop
        { "abc\nxyz", 4, { "abc\n", "xyz" } },
        { "", 10, {} },
    };
    TempDir dir;
    for (const Case& c : cases) {
        std::string bytes = c.bytes;
        auto mem = MemOver(bytes);
        EXPECT_EQ(ReadLines(*mem, c.max), c.lines) << "memory: " << c.bytes;

        WriteBytes(dir / "lines.txt", c.bytes);
        StdioFile disk;
        ASSERT_TRUE(disk.Open((dir / "lines.txt").c_str(), "rb"));
        EXPECT_EQ(ReadLines(disk, c.max), c.lines) << "disk: " << c.bytes;
    }
}

TEST(MemFile, SeekPastEndAndNegative)
{
    std::string bytes = "abcd";
    auto file = MemOver(bytes);
    // Seek returns 0 on success and -1 on refusal; origins 0, 1 and 2 count from the start, the
    // current position and the end. A seek past the end is allowed, and reads there get nothing.
    EXPECT_EQ(file->Seek(10, 0), 0);
    char c;
    EXPECT_EQ(file->Read(&c, 1), 0);
    EXPECT_EQ(file->Tell(), 10);
    EXPECT_EQ(file->GetC(), -1);

    EXPECT_EQ(file->Seek(-1, 0), -1);
    // From position 10, -11 would land at -1; from the end of 4 bytes, -5 would as well.
    EXPECT_EQ(file->Seek(-11, 1), -1);
    EXPECT_EQ(file->Seek(-5, 2), -1);
    EXPECT_EQ(file->Tell(), 10);  // refused seeks leave the position
    // 4 - 1 = 3, the last byte.
    EXPECT_EQ(file->Seek(-1, 2), 0);
    EXPECT_EQ(file->GetC(), 'd');
    EXPECT_EQ(file->Seek(0, 7), -1);
}

TEST(MemFile, ClosedFileResults)
{
    MemFile file;
    char c;
    EXPECT_EQ(file.Read(&c, 1), 0);
    EXPECT_EQ(file.Write("x", 1), 0);
    EXPECT_EQ(file.Tell(), 0);
    EXPECT_EQ(file.Seek(0, 0), -1);
    EXPECT_EQ(file.GetC(), -1);
    // An attach without memory fails.
    EXPECT_FALSE(file.Attach(nullptr, 4, false));
    EXPECT_TRUE(file.IsInMemory());
    EXPECT_EQ(file.GetHandle(), nullptr);
}

TEST(MemFile, WritesStopAtTheEndOfTheBlock)
{
    std::vector<char> block(8, 'z');
    MemFile file;
    // The fourth argument, 6, caps the file inside the 8-byte block, which starts out empty.
    ASSERT_TRUE(file.Attach(block.data(), 0, false, 6));
    EXPECT_EQ(file.Write("abcd", 4), 4);
    EXPECT_EQ(file.Write("efgh", 4), 2);  // short write, never past the block
    EXPECT_EQ(file.Write("i", 1), 0);
    EXPECT_EQ(file.GetSize(), 6);
    // The last two bytes of the block stay untouched.
    EXPECT_EQ(std::string(block.data(), 8), "abcdefzz");

    // A gap left by a seek past the end reads back as zeros.
    ASSERT_TRUE(file.Attach(block.data(), 0, false, 8));
    ASSERT_EQ(file.Seek(3, 0), 0);
    EXPECT_EQ(file.Write("q", 1), 1);
    // The zeros overwrite the "abc" left from the first attach.
    EXPECT_EQ(std::string(block.data(), 4), std::string("\0\0\0q", 4));
}

TEST(StdioFile, WriteReportsOneAndClosedResults)
{
    TempDir dir;
    StdioFile file;
    EXPECT_EQ(file.Write("abc", 3), 0);
    EXPECT_EQ(file.Seek(0, 0), -1);
    EXPECT_EQ(file.GetC(), -1);
    EXPECT_FALSE(file.Open((dir / "missing/x").c_str(), "rb"));
    ASSERT_TRUE(file.Open((dir / "w.bin").c_str(), "wb"));
    // StdioFile::Write reports 1 for a complete write rather than a byte count; while closed it
    // reports 0.
    EXPECT_EQ(file.Write("abc", 3), 1);
    EXPECT_EQ(file.GetSize(), 3);
    EXPECT_EQ(file.Tell(), 3);
    file.Close();
    EXPECT_EQ(ReadBytes(dir / "w.bin"), "abc");

    MemFile whole;
    // MemFile::Open loads a whole disk file into memory.
    ASSERT_TRUE(whole.Open((dir / "w.bin").c_str(), "rb"));
    EXPECT_EQ(whole.GetSize(), 3);
    EXPECT_EQ(whole.GetC(), 'a');
}

TEST(ComputeCrc, EqualsCksumAndKeepsPosition)
{
    TempDir dir;
    std::string big;
    for (int i = 0; i < 5000; ++i)
        big.push_back(static_cast<char>(i * 7 + i / 13));
    const std::string contents[] = { "abc", "", big };
    for (size_t i = 0; i < 3; ++i) {
        std::string path = dir / ("crc" + std::to_string(i) + ".bin");
        WriteBytes(path, contents[i]);
        RunOptions options;
        options.captureOutput = true;
        const ProgramRun cksum = RunProgram("cksum", {path}, options);
        ASSERT_EQ(cksum.status, 0) << cksum.output;
        unsigned long expected = 0;
        // cksum prints the CRC first, then the size and the name.
        ASSERT_EQ(std::sscanf(cksum.output.c_str(), "%lu", &expected), 1);

        StdioFile disk;
        ASSERT_TRUE(disk.Open(path.c_str(), "rb"));
        // Starts at byte 1 (0 for the empty file): the CRC must still cover the whole file, and
        // the position must be unchanged afterwards.
        ASSERT_EQ(disk.Seek(contents[i].empty() ? 0 : 1, 0), 0);
        EXPECT_EQ(disk.ComputeCrc(), expected) << path;
        EXPECT_EQ(disk.Tell(), contents[i].empty() ? 0 : 1);

        std::string bytes = contents[i];
        auto mem = MemOver(bytes);
        EXPECT_EQ(mem->ComputeCrc(), expected) << path;
    }
}
