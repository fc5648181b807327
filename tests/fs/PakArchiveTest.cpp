/*
 * Tests the pack format: the entry-by-entry writer on gFileSystem, the reader behind RegisterPack,
 * packing a directory tree, extracting to disk, and name scrambling. Packs are either written by
 * the engine or built by hand with BuildPack. They are then read straight from their bytes with
 * ReadDirectory, or mounted on a local FileSystem and read back. Hand-built packs are patched at
 * offsets derived from the layout: a flag byte, a little-endian directory offset at byte 1, entry
 * data from byte 5, then a count and, for each entry, a name length, the scrambled name, offset,
 * unpacked size and packed size.
 */
#include "FsTestUtil.h"

#include "fs/FileSystem.h"
#include "fs/MemFile.h"
#include "fs/PakArchive.h"

#include <cstdlib>
#include <cstring>
#include <random>

namespace {

// Bytes from a seeded Mersenne Twister, so each seed gives the same contents on every run; zlib
// cannot shrink such bytes, so their packed size stays at or above their plain size.
std::string Incompressible(size_t size, unsigned seed)
{
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes)
        c = static_cast<char>(random());
    return bytes;
}

// One directory record as stored in the pack, with its name already unscrambled.
struct DirectoryEntry {
    std::string name;
    uint32_t offset, unpacked, packed;
};

// Reads a pack's directory straight from its bytes.
std::vector<DirectoryEntry> ReadDirectory(const std::string& pack)
{
    std::vector<DirectoryEntry> entries;
    // Byte 1 holds where the directory starts; its first word is the entry count, and the records
    // follow it.
    size_t at = GetU32(pack, 1);
    uint32_t count = GetU32(pack, at);
    at += 4;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t length = GetU32(pack, at);
        std::string name = pack.substr(at + 4, length);
        // Names are scrambled with their entry index, so the same index must be passed back to
        // undo them.
        UnscramblePakName(name.data(), length, i);
        at += 4 + length;
        entries.push_back({ name, GetU32(pack, at), GetU32(pack, at + 4), GetU32(pack, at + 8) });
        at += 12;
    }
    // The directory must end exactly at the last byte of the pack; a short or overlong directory
    // fails here.
    EXPECT_EQ(at, pack.size());
    return entries;
}

} // namespace

TEST(PakNames, ScramblingKeepsLengthAndReverses)
{
    const std::string name = "Textures/Walls/Brick01.dds";
    std::string first = name;
    std::string second = name;
    ScramblePakName(first.data(), static_cast<uint32_t>(first.size()), 0);
    ScramblePakName(second.data(), static_cast<uint32_t>(second.size()), 1);
    // The same name scrambled under different indexes must give different bytes.
    EXPECT_NE(first, name);
    EXPECT_NE(first, second);
    UnscramblePakName(first.data(), static_cast<uint32_t>(first.size()), 0);
    EXPECT_EQ(first, name);
}

TEST(PakWriter, EntryByEntryLayout)
{
    TempDir dir;
    const std::string one = "first file, first file, first file";
    const std::string two = Incompressible(3000, 1);
    gFileSystem.CreatePAK((dir / "Written.PAK").c_str());
    ASSERT_TRUE(gFileSystem.IsWritingPack());
    WriteArchiveMember("wp", dir / "sub/Two.bin", two);  // closed first, so stored first
    WriteArchiveMember("wp", "maps\\test\\One.txt", one);
    gFileSystem.ClosePAK();
    ASSERT_FALSE(gFileSystem.IsWritingPack());

    const std::string pack = ReadBytes(dir / "Written.PAK");  // an absolute path keeps its case
    ASSERT_GT(pack.size(), 5u);
    // Flag byte 1: members written with "wp" are stored zlib-compressed.
    EXPECT_EQ(pack[0], 1);
    auto entries = ReadDirectory(pack);
    ASSERT_EQ(entries.size(), 2u);
    // Only the last component of the path is kept, whether the separators were slashes or
    // backslashes.
    EXPECT_EQ(entries[0].name, "Two.bin");
    EXPECT_EQ(entries[1].name, "One.txt");
    EXPECT_EQ(entries[0].offset, 5u);
    // Data runs back to back from byte 5, and the directory offset at byte 1 points just past the
    // last entry's packed bytes.
    EXPECT_EQ(entries[1].offset, 5u + entries[0].packed);
    EXPECT_EQ(GetU32(pack, 1), 5u + entries[0].packed + entries[1].packed);
    EXPECT_EQ(entries[0].unpacked, two.size());
    EXPECT_EQ(entries[1].unpacked, one.size());
    EXPECT_EQ(Inflate(pack.substr(entries[0].offset, entries[0].packed), two.size()), two);
    EXPECT_EQ(Inflate(pack.substr(entries[1].offset, entries[1].packed), one.size()), one);

    // A "wp" file closed after its pack is dropped.
    gFileSystem.CreatePAK((dir / "late.pak").c_str());
    Stream* late = gFileSystem.OpenForWrite("late.txt", "wp");
    gFileSystem.ClosePAK();
    // Writing and closing after ClosePAK must leave the finished pack with an empty directory.
    late->Write("x", 1);
    gFileSystem.Close(late);
    EXPECT_TRUE(ReadDirectory(ReadBytes(dir / "late.pak")).empty());
}

// The server ends through exit() on many roads; a pack still being written
// then is finished by the file system's destructor, with the entry of a "wp"
// file that was never closed.
TEST(PakWriterDeathTest, PackLeftOpenAtExitIsFinished)
{
    TempDir dir;
    const std::string path = dir / "atexit.pak";
    // EXPECT_EXIT runs the block in a child process; the parent only checks for exit status 0,
    // then reads the pack the child left on disk.
    EXPECT_EXIT(
        {
            gFileSystem.CreatePAK(path.c_str());
            WriteArchiveMember("wp", "closed.txt", "closed before exit");
            Stream* open = gFileSystem.OpenForWrite("open.txt", "wp");
            open->Write("left open", 9);
            std::exit(0);
        },
        testing::ExitedWithCode(0), "");
    auto entries = ReadDirectory(ReadBytes(path));
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].name, "closed.txt");
    EXPECT_EQ(entries[1].name, "open.txt");
    // The member that was never closed still holds its 9 written bytes, compressed like the other.
    EXPECT_EQ(Inflate(ReadBytes(path).substr(entries[1].offset, entries[1].packed), 9), "left open");
}

TEST(PakWriter, LargeIncompressibleEntryRoundTrips)
{
    TempDir dir;
    // Its compressed form is larger than the staging buffer and than its plain form.
    const std::string big = Incompressible(kFileDataBufferSize, 2);
    gFileSystem.CreatePAK((dir / "big.pak").c_str());
    Stream* out = gFileSystem.OpenForWrite("big.bin", "wp");
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->Write(big.data(), static_cast<int>(big.size())), static_cast<int>(big.size()));
    EXPECT_EQ(out->Write("x", 1), 0);  // the shared buffer is full
    gFileSystem.Close(out);
    gFileSystem.ClosePAK();

    FileSystem fs;
    // Mounted on "mnt/" in a fresh FileSystem, apart from gFileSystem that wrote it.
    ASSERT_NE(fs.RegisterPack(new PakArchive(), (dir / "big.pak").c_str(), "mnt/", false), nullptr);
    Stream* in = fs.Open("mnt/big.bin", "rb");
    ASSERT_NE(in, nullptr);
    EXPECT_NE(static_cast<MemFile*>(in)->GetData(), gFileDataBuffer);  // 6,000,000 bytes: a block of its own
    EXPECT_TRUE(ReadStream(in) == big);
    fs.Close(in);
}

TEST(PakReader, SharedBufferBelowSixMillionBytes)
{
    TempDir dir;
    // One entry one byte short of the shared buffer and one exactly its size, both compressed.
    WriteBytes(dir / "p.pak", BuildPack({ { "a.bin", std::string(kFileDataBufferSize - 1, 'a') },
                                          { "b.bin", std::string(kFileDataBufferSize, 'b') } },
                                  true));
    FileSystem fs;
    PakArchive* pack = fs.RegisterPack(new PakArchive(), (dir / "p.pak").c_str(), "", false);
    ASSERT_NE(pack, nullptr);
    auto* a = static_cast<MemFile*>(fs.Open("a.bin", "rb"));
    ASSERT_NE(a, nullptr);
    // The shorter entry is served from gFileDataBuffer, with a zero byte left just after its data.
    EXPECT_EQ(a->GetData(), gFileDataBuffer);
    EXPECT_EQ(a->GetSize(), kFileDataBufferSize - 1);
    EXPECT_EQ(gFileDataBuffer[kFileDataBufferSize - 1], 0);
    fs.Close(a);
    auto* b = static_cast<MemFile*>(fs.Open("b.bin", "rb"));
    ASSERT_NE(b, nullptr);
    // An entry of exactly kFileDataBufferSize bytes gets a separate block, so the shared buffer
    // only takes sizes below it.
    EXPECT_NE(b->GetData(), gFileDataBuffer);
    EXPECT_EQ(b->GetSize(), kFileDataBufferSize);
    fs.Close(b);

    // With the flag cleared, even the small entry gets a block of its own.
    pack->useStaticBuffer = false;
    auto* own = static_cast<MemFile*>(fs.Open("a.bin", "rb"));
    ASSERT_NE(own, nullptr);
    EXPECT_NE(own->GetData(), gFileDataBuffer);
    fs.Close(own);
}

TEST(PakReader, FlagByteAndRawPacks)
{
    TempDir dir;
    std::string pack = BuildPack({ { "x.txt", "compressed" } }, true);
    // A flag byte of 2 still marks the pack as compressed, so any nonzero flag counts.
    pack[0] = 2;
    WriteBytes(dir / "two.pak", pack);
    WriteBytes(dir / "raw.pak", BuildPack({ { "y.txt", "raw bytes" }, { "dir/", "" } }, false));
    FileSystem fs;
    PakArchive* two = fs.RegisterPack(new PakArchive(), (dir / "two.pak").c_str(), "m/", false);
    ASSERT_NE(two, nullptr);
    EXPECT_TRUE(two->IsCompressed());
    EXPECT_EQ(ReadAll(fs, "m/x.txt"), "compressed");
    // A second pack on the same mount prefix: entries of both packs answer.
    ASSERT_NE(fs.RegisterPack(new PakArchive(), (dir / "raw.pak").c_str(), "m/", false), nullptr);
    EXPECT_EQ(ReadAll(fs, "m/y.txt"), "raw bytes");
    // A name with a trailing slash and no bytes opens as an empty stream rather than being
    // missing.
    EXPECT_EQ(ReadAll(fs, "m/dir/"), "");
}

TEST(PakDirectory, PackedTreeReadsBackThroughThePathSpace)
{
    TempDir dir;
    const std::string tree = dir / "Tree";
    const std::vector<std::pair<std::string, std::string>> files = {
        { "Scripts/Main.lua", "print('hello')\n" },
        { "Scripts/Sub/Deep.TXT", Incompressible(70000, 3) },
        { "empty.dat", "" },
        { "Textures/Walls/Brick.dds", std::string(100000, 'b') },
    };
    for (auto& [name, bytes] : files)
        WriteBytes(tree + "/" + name, bytes);
    // An empty directory still gets an entry of its own.
    std::filesystem::create_directories(tree + "/Textures/Empty");

    for (bool compress : { true, false }) {
        const std::string pack = dir / (compress ? "tree_z.pak" : "tree_raw.pak");
        // Entries: 4 files and 5 directories; a trailing slash on the root changes nothing.
        EXPECT_EQ(CreatePackFromDirectory(pack.c_str(), (tree + "//").c_str(), compress), 9);
        EXPECT_EQ(ReadBytes(pack)[0], compress ? 1 : 0);
        FileSystem fs;
        ASSERT_NE(fs.RegisterPack(new PakArchive(), pack.c_str(), "../data/", false), nullptr);
        for (auto& [name, bytes] : files) {
            std::string lower = name;
            for (char& c : lower)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            // Lookups by the lower-cased name find every file.
            EXPECT_TRUE(ReadAll(fs, "../data/" + lower) == bytes) << name;
            // GetFileSize finds the same entry under its mixed-case spelling.
            EXPECT_EQ(fs.GetFileSize(("../data/" + name).c_str()), static_cast<int>(bytes.size()));
        }
        // Stored names keep their case.
        PakEntry* entry = fs.FindPackEntry("../data/scripts/main.lua");
        ASSERT_NE(entry, nullptr);
        EXPECT_STREQ(entry->name, "Scripts/Main.lua");
        EXPECT_NE(fs.FindPackEntry("../data/textures/empty/"), nullptr);
    }
    // The pack's parent directory does not exist, so nothing is written and the count is 0.
    EXPECT_EQ(CreatePackFromDirectory((dir / "no/dir/x.pak").c_str(), tree.c_str(), true), 0);
}

TEST(PakExtract, RoundTripAndEntryKinds)
{
    TempDir dir;
    WriteBytes(dir / "src/Maps/Level.DAT", "level");
    WriteBytes(dir / "src/Maps/empty.txt", "");
    std::filesystem::create_directories(dir / "src/Maps/Nothing");
    // Entries: Maps, Maps/Nothing and the two files.
    ASSERT_EQ(CreatePackFromDirectory((dir / "x.pak").c_str(), (dir / "src").c_str(), true), 4);

    // Without its target directory nothing can be written: reported.
    EXPECT_FALSE(ExtractPackToDirectory((dir / "x.pak").c_str(), (dir / "Out").c_str()));
    std::filesystem::create_directories(dir / "Out");
    // A loose file named like an entry (relative to the working directory)
    // must not be what gets extracted.
    WriteBytes(dir / "maps/level.dat", "loose impostor");
    const std::filesystem::path cwd = std::filesystem::current_path();
    // Relative names now resolve from the temporary directory, where the impostor lies at the
    // lower-cased entry path.
    std::filesystem::current_path(dir.path);
    EXPECT_TRUE(ExtractPackToDirectory("x.pak", "Out"));
    std::filesystem::current_path(cwd);
    // Extracted names come out lower-cased under Out.
    EXPECT_EQ(ReadBytes(dir / "Out/maps/level.dat"), "level");
    EXPECT_TRUE(std::filesystem::is_regular_file(dir / "Out/maps/empty.txt"));
    EXPECT_EQ(std::filesystem::file_size(dir / "Out/maps/empty.txt"), 0u);
    EXPECT_TRUE(std::filesystem::is_directory(dir / "Out/maps/nothing"));

    // A pack that does not exist fails.
    EXPECT_FALSE(ExtractPackToDirectory((dir / "missing.pak").c_str(), (dir / "Out").c_str()));
}

TEST(PakExtract, HostileNamesAreRefused)
{
    // Names that climb out of the target, are absolute, contain an empty component or are empty,
    // in both separator styles.
    const std::vector<std::string> hostile = { "../escape.txt", "..\\escape.txt", "/tmp/absolute.txt",
        "a/../../escape.txt", "a//b.txt", "a/..", "", "/", "\\abs.txt", "a\\..\\..\\escape.txt" };
    for (const std::string& name : hostile) {
        TempDir dir;
        // target/a exists, so names routed through "a" reach a real directory.
        std::filesystem::create_directories(dir / "target/a");
        WriteBytes(dir / "h.pak", BuildPack({ { name, "evil" }, { "good.txt", "good" } }, true));
        // One refused name makes the whole run report failure, yet the good entry after it is
        // still extracted.
        EXPECT_FALSE(ExtractPackToDirectory((dir / "h.pak").c_str(), (dir / "target").c_str())) << name;
        EXPECT_EQ(ReadBytes(dir / "target/good.txt"), "good") << name;
        EXPECT_FALSE(std::filesystem::exists(dir / "escape.txt")) << name;
        EXPECT_FALSE(std::filesystem::exists("/tmp/absolute.txt")) << name;
        size_t files = 0;
        for (auto& item : std::filesystem::recursive_directory_iterator(dir.path))
            files += item.is_regular_file() ? 1 : 0;
        EXPECT_EQ(files, 2u) << name;  // the pack and good.txt
    }
}

TEST(PakReader, BrokenDirectoriesAreRefused)
{
    TempDir dir;
    // One entry, "a.txt" holding "abc"; each case below patches one byte of a copy of it.
    const std::string good = BuildPack({ { "a.txt", "abc" } }, true);
    auto refuse = [&](const std::string& bytes, const char* why) {
        WriteBytes(dir / "bad.pak", bytes);
        FileSystem fs;
        EXPECT_EQ(fs.RegisterPack(new PakArchive(), (dir / "bad.pak").c_str(), "", false), nullptr) << why;
        EXPECT_FALSE(fs.FileExists("a.txt")) << why;
    };
    // Names are limited to 255 bytes; a single longer name refuses the whole pack.
    std::string longName = BuildPack({ { std::string(256, 'n'), "x" } }, true);
    refuse(longName, "name of 256 bytes");
    std::string count = good;
    // The low byte of the count becomes 2 while only one record follows.
    count[GetU32(good, 1)] = 2;
    refuse(count, "count past the file");
    std::string huge = good;
    // The count's top byte becomes 0x7f, a count of at least 0x7f000000.
    huge[GetU32(good, 1) + 3] = '\x7f';
    refuse(huge, "enormous count");
    std::string directory = good;
    // The directory offset's low byte becomes 127, beyond the end of this pack.
    directory[1] = '\x7f';
    refuse(directory, "directory offset past the file");
    // The offset field of the only record: past the count (4), the name length (4) and the 5 name
    // bytes.
    size_t record = GetU32(good, 1) + 4 + 4 + 5;
    std::string offset = good;
    // A low byte of 0x70 = 112 puts the entry's data beyond the end of the file.
    offset[record] = '\x70';
    refuse(offset, "entry offset past the file");
    std::string packed = good;
    // The packed size lies 8 bytes on, after the offset and the unpacked size.
    packed[record + 8] = '\x70';
    refuse(packed, "packed size past the file");
    std::string unpacked = good;
    // The unpacked size's top byte becomes 0x80, so the size is at least 2^31.
    unpacked[record + 4 + 3] = '\x80';
    refuse(unpacked, "unpacked size beyond 2 GB");
    // A flag and a directory offset of 5, but no bytes for the count.
    refuse(std::string("\1\5\0\0\0", 5), "no count");
    refuse("", "empty file");

    // A name of exactly 255 bytes is fine.
    WriteBytes(dir / "ok.pak", BuildPack({ { std::string(255, 'n'), "x" } }, true));
    FileSystem fs;
    EXPECT_NE(fs.RegisterPack(new PakArchive(), (dir / "ok.pak").c_str(), "", false), nullptr);
    EXPECT_EQ(ReadAll(fs, std::string(255, 'n')), "x");
}

TEST(PakReader, EntriesOpenOnlyWithTheirExactSize)
{
    TempDir dir;
    const std::string text = "sixteen bytes!!!";
    std::string base = BuildPack({ { "e.txt", text } }, true);
    // The unpacked-size field: the record's offset field plus 4.
    size_t unpackedAt = GetU32(base, 1) + 4 + 4 + 5 + 4;
    // One short, one long, zero and far too large, each different from the real 16.
    for (uint32_t claimed : { 15u, 17u, 0u, 100000u }) {
        std::string pack = base;
        for (int i = 0; i < 4; ++i)
            pack[unpackedAt + static_cast<size_t>(i)] = static_cast<char>(claimed >> (8 * i));
        WriteBytes(dir / "s.pak", pack);
        for (bool shared : { true, false }) {
            FileSystem fs;
            PakArchive* archive = fs.RegisterPack(new PakArchive(), (dir / "s.pak").c_str(), "", false);
            ASSERT_NE(archive, nullptr);
            // Both the shared-buffer path and the own-block path must refuse the entry.
            archive->useStaticBuffer = shared;
            EXPECT_EQ(fs.Open("e.txt", "rb"), nullptr) << claimed;
        }
    }
}

// Every truncation and a sweep of corrupted bytes must open or fail cleanly;
// whatever opens must read back within its size.
TEST(PakReader, TruncatedAndCorruptedPacksFailCleanly)
{
    TempDir dir;
    // Three entries, one of them a directory entry, all compressed.
    const std::string good = BuildPack({ { "Dir/", "" }, { "Dir/one.txt", "the first entry, some text" },
                                           { "two.bin", Incompressible(300, 4) } },
        true);
    const std::string path = dir / "c.pak";
    // Returns true only when the pack registers and all three entries open; every stream that
    // opens must read back exactly GetSize bytes.
    auto exercise = [&](const std::string& bytes) {
        WriteBytes(path, bytes);
        FileSystem fs;
        if (!fs.RegisterPack(new PakArchive(), path.c_str(), "m/", false))
            return false;
        bool all = true;
        for (const char* name : { "m/dir/", "m/dir/one.txt", "m/two.bin" }) {
            Stream* in = fs.Open(name, "rb");
            if (!in) {
                all = false;
                continue;
            }
            std::string bytes = ReadStream(in);
            EXPECT_EQ(static_cast<int>(bytes.size()), in->GetSize());
            fs.Close(in);
        }
        return all;
    };
    ASSERT_TRUE(exercise(good));
    // Every prefix shorter than the whole pack must fail to register or fail to open some entry.
    for (size_t length = 0; length < good.size(); ++length)
        EXPECT_FALSE(exercise(good.substr(0, length))) << "truncated to " << length;
    // Flips the low bit, the high bit and all bits at each byte; the outcome is not checked, only
    // that whatever opens reads within its size.
    for (size_t at = 0; at < good.size(); ++at) {
        for (uint8_t flip : { 0x01, 0x80, 0xFF }) {
            std::string bad = good;
            bad[at] = static_cast<char>(bad[at] ^ flip);
            exercise(bad);
        }
    }
}
