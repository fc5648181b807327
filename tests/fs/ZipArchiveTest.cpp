/*
 * Checks the zip support end to end. Archives written through the global file system are inspected
 * with the external unzip tool. Zips built directly with minizip are registered as packs in a
 * local FileSystem and read back through its path space. The broken-zip test rewrites one file
 * over and over with truncated, bit-flipped and hand-edited bytes, and gives each attempt a fresh
 * FileSystem so that no earlier registration carries over.
 */
#include "FsTestUtil.h"

#include "fs/FileSystem.h"
#include "fs/MemFile.h"
#include "fs/ZipArchive.h"

#include "support/RunProgram.h"

#include <zip.h>

#include <string>
#include <vector>

namespace {

// What unzip prints on standard output.
std::string Unzip(const std::vector<std::string>& arguments)
{
    // Only the captured standard output is returned. The program's exit status is not looked at
    // here, so callers must check the text itself.
    RunOptions options;
    options.captureOutput = true;
    return RunProgram("unzip", arguments, options).output;
}

// A zip with directories in its member names, written with minizip directly.
void WriteZip(const std::string& path, const std::vector<TestEntry>& members, int method = Z_DEFLATED)
{
    zipFile zip = zipOpen(path.c_str(), APPEND_STATUS_CREATE);
    // The ASSERTs in this helper return only from the helper, so the calling test records the
    // failure but keeps running.
    ASSERT_NE(zip, nullptr);
    for (const TestEntry& member : members) {
        // A nonzero method deflates at the default level. Method 0 stores the bytes unchanged,
        // which lets a test find member data verbatim in the file.
        ASSERT_EQ(zipOpenNewFileInZip(zip, member.name.c_str(), nullptr, nullptr, 0, nullptr, 0, nullptr, method,
                      method ? Z_DEFAULT_COMPRESSION : 0),
            ZIP_OK);
        zipWriteInFileInZip(zip, member.bytes.data(), static_cast<unsigned>(member.bytes.size()));
        zipCloseFileInZip(zip);
    }
    zipClose(zip, nullptr);
}

} // namespace

TEST(ZipWriter, MembersListedByUnzip)
{
    TempDir dir;
    const std::string info = "level information\n";
    gFileSystem.CreateZIP((dir / "First.zip").c_str());
    ASSERT_TRUE(gFileSystem.IsWritingZip());
    // Members go to the zip opened last. The directory part of a member name, whether written with
    // a forward slash or a backslash, must be dropped, as the listing checks below show.
    WriteArchiveMember("wz", "maps/test/info.txt", info);
    WriteArchiveMember("wz", "maps\\Other.TXT", std::string(5000, 'o'));
    // Starting a second zip finishes the first.
    gFileSystem.CreateZIP((dir / "second.zip").c_str());
    WriteArchiveMember("wz", "only.txt", "x");
    gFileSystem.CloseZIP();
    EXPECT_FALSE(gFileSystem.IsWritingZip());

    const std::string first = dir / "First.zip";  // an absolute path keeps its case
    const std::string listing = Unzip({"-l", first});
    EXPECT_NE(listing.find(" info.txt\n"), std::string::npos) << listing;
    EXPECT_NE(listing.find(" Other.TXT\n"), std::string::npos) << listing;
    // No listed name may contain the directory. Exactly the two members written before the second
    // CreateZIP belong to First.zip.
    EXPECT_EQ(listing.find("maps"), std::string::npos) << listing;
    EXPECT_NE(listing.find("2 files"), std::string::npos) << listing;
    EXPECT_EQ(Unzip({"-p", first, "info.txt"}), info);
    EXPECT_NE(Unzip({"-t", first}).find("No errors detected"), std::string::npos);
    EXPECT_NE(Unzip({"-l", dir / "second.zip"}).find(" only.txt\n"), std::string::npos);
}

TEST(ZipReader, MembersJoinThePathSpace)
{
    TempDir dir;
    // The sizes one below and exactly at kFileDataBufferSize straddle the point where a member
    // stops being served from the shared gFileDataBuffer. The "Scripts/" entry is a bare directory
    // member with no data.
    WriteZip(dir / "z.zip", { { "Scripts/Main.lua", "main()" }, { "Scripts/", "" },
                                { "big/a.bin", std::string(kFileDataBufferSize - 1, 'a') },
                                { "big/b.bin", std::string(kFileDataBufferSize, 'b') } });
    FileSystem fs;
    ZipArchive* zip = static_cast<ZipArchive*>(
        fs.RegisterPack(new ZipArchive(), (dir / "z.zip").c_str(), "../data/", false));
    ASSERT_NE(zip, nullptr);
    // Lookup ignores case and goes through the mount prefix given to RegisterPack, while the entry
    // keeps its stored spelling.
    EXPECT_EQ(ReadAll(fs, "../data/scripts/main.lua"), "main()");
    EXPECT_EQ(fs.GetFileSize("../data/Scripts/Main.lua"), 6);
    PakEntry* entry = fs.FindPackEntry("../data/scripts/main.lua");
    ASSERT_NE(entry, nullptr);
    EXPECT_STREQ(entry->name, "Scripts/Main.lua");

    auto* a = static_cast<MemFile*>(fs.Open("../data/big/a.bin", "rb"));
    ASSERT_NE(a, nullptr);
    // A member smaller than kFileDataBufferSize is read into the shared buffer, so the returned
    // MemFile points straight at it.
    EXPECT_EQ(a->GetData(), gFileDataBuffer);
    EXPECT_EQ(a->GetSize(), kFileDataBufferSize - 1);
    fs.Close(a);
    auto* b = static_cast<MemFile*>(fs.Open("../data/big/b.bin", "rb"));
    ASSERT_NE(b, nullptr);
    // A member of exactly kFileDataBufferSize gets storage of its own, and its last byte is still
    // filled.
    EXPECT_NE(b->GetData(), gFileDataBuffer);
    EXPECT_EQ(b->GetData()[kFileDataBufferSize - 1], 'b');
    fs.Close(b);

    // Members are read again in any order.
    EXPECT_EQ(ReadAll(fs, "../data/scripts/main.lua"), "main()");
    fs.UnregisterPack(zip);
    EXPECT_FALSE(fs.FileExists("../data/scripts/main.lua"));
}

TEST(ZipReader, BrokenZipsFailCleanly)
{
    TempDir dir;
    const std::string path = dir / "c.zip";
    WriteZip(path, { { "a.txt", "first member, first member, first member" }, { "b.txt", "second" } });
    const std::string good = ReadBytes(path);
    // Returns true only when registration succeeds and both members exist and read back. A ReadAll
    // result of "<missing>" counts as a failed read.
    auto exercise = [&](const std::string& bytes) {
        WriteBytes(path, bytes);
        FileSystem fs;
        if (!fs.RegisterPack(new ZipArchive(), path.c_str(), "", false))
            return false;
        bool all = true;
        for (const char* name : { "a.txt", "b.txt" }) {
            bool opened = fs.FileExists(name) && ReadAll(fs, name) != "<missing>";
            all = all && opened;
        }
        return all;
    };
    ASSERT_TRUE(exercise(good));
    // Cutting into the end record's trailing comment length leaves a readable
    // zip; any deeper cut must fail.
    for (size_t length = 0; length + 4 < good.size(); ++length)
        EXPECT_FALSE(exercise(good.substr(0, length))) << "truncated to " << length;
    for (size_t at = 0; at < good.size(); ++at) {
        std::string bad = good;
        bad[at] = static_cast<char>(bad[at] ^ 0x5A);
        // The result is not checked, so each flipped byte only has to be survived, whether the zip
        // is rejected or read.
        exercise(bad);
    }
    // Corrupted member data is caught by the CRC, not served as good data.
    WriteZip(path, { { "a.txt", "stored member" } }, 0);
    // Method 0 keeps the text verbatim, so it can be found and changed in place. The size stays
    // the same and only the CRC stops matching, so registration succeeds and only the open fails.
    std::string stored = ReadBytes(path);
    size_t where = stored.find("stored member");
    ASSERT_NE(where, std::string::npos);
    stored[where] = 'S';
    WriteBytes(path, stored);
    FileSystem fs;
    ASSERT_NE(fs.RegisterPack(new ZipArchive(), path.c_str(), "", false), nullptr);
    EXPECT_EQ(fs.Open("a.txt", "rb"), nullptr);

    // A member claiming a size its data cannot inflate to is refused.
    WriteZip(path, { { "a.txt", "abc" } });
    std::string claim = ReadBytes(path);
    size_t central = claim.find("PK\1\2");
    ASSERT_NE(central, std::string::npos);
    // Offset 24 of a central header holds the 32-bit little-endian uncompressed size. Writing 0x40
    // into its top byte makes the claim at least 0x40000000, while the data still inflates to
    // three bytes.
    claim[central + 24 + 3] = '\x40';  // uncompressed size: about 1 GB
    WriteBytes(path, claim);
    EXPECT_EQ(fs.RegisterPack(new ZipArchive(), path.c_str(), "", false), nullptr);

    // A zip without members does not join the path space.
    zipClose(zipOpen((dir / "empty.zip").c_str(), APPEND_STATUS_CREATE), nullptr);
    EXPECT_EQ(fs.RegisterPack(new ZipArchive(), (dir / "empty.zip").c_str(), "", false), nullptr);
}
