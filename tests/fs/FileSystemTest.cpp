/*
 * Tests the FileSystem path space: path normalization, lookup order among loose files and stacked
 * packs, sizes, lower-case disk operations, file time strings, pack registration warnings, writes
 * without a pack, extraction, and the lifetime of open streams and of gFileSystem at exit.
 * Normalized and Resolved copy a literal into a buffer because NormalizePath and ResolveParentDirs
 * edit it in place. Mount registers a fresh PakArchive with warnings off and returns null when
 * registration fails.
 */
#include "FsTestUtil.h"

#include "fs/FileSystem.h"
#include "fs/MemFile.h"
#include "fs/PakArchive.h"

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <sys/stat.h>
#include <utime.h>

namespace {

std::string Normalized(const char* text)
{
    // strcpy does not check length, so each input must fit in 256 bytes, terminator included.
    char buffer[256];
    std::strcpy(buffer, text);
    NormalizePath(buffer);
    return buffer;
}

std::string Resolved(const char* text)
{
    char buffer[256];
    std::strcpy(buffer, text);
    ResolveParentDirs(buffer);
    return buffer;
}

PakArchive* Mount(FileSystem& fs, const std::string& pack, const std::string& mount)
{
    return fs.RegisterPack(new PakArchive(), pack.c_str(), mount.c_str(), false);
}

// A process-wide object of another unit that reads a file through the path
// space while it is destroyed at exit, as the script host may when it closes
// its state. Armed by the death test below; ends the process with status 3
// when the file cannot be read.
struct ExitTimeReader {
    std::string path;
    ~ExitTimeReader()
    {
        // An empty path means the reader was never armed, so ordinary test runs exit without
        // reading.
        if (path.empty())
            return;
        // The read runs during static destruction, so it succeeds only if gFileSystem is still
        // alive then. Exit status 3 marks a failed read, distinct from the expected 0.
        if (ReadAll(gFileSystem, path) != "late")
            std::_Exit(3);
    }
} gExitTimeReader;

} // namespace

TEST(PathNames, NormalizeAndResolve)
{
    // Existing pairs of forward slashes collapse to one, so four become two. Backslashes turn into
    // slashes without collapsing, so "/\\x" keeps two. GetPackIndexKey also lower-cases the path
    // and collapses the double slash.
    EXPECT_EQ(Normalized("Data\\Maps\\\\Foo.DAT"), "Data/Maps//Foo.DAT");
    EXPECT_EQ(Normalized("Data/Maps//Foo.DAT"), "Data/Maps/Foo.DAT");
    EXPECT_EQ(Normalized("a////b"), "a//b");
    EXPECT_EQ(Normalized("/\\x"), "//x");
    EXPECT_EQ(GetPackIndexKey("Data/Maps//Foo.DAT"), "data/maps/foo.dat");

    // A "name/.." pair is removed only when the name is not the first component: "a/../b" stays,
    // and "x/a/../../b" stops at "x/../b". Leading ".." components are never removed.
    EXPECT_EQ(Resolved("../data/x/../y"), "../data/y");
    EXPECT_EQ(Resolved("a/../b"), "a/../b");
    EXPECT_EQ(Resolved("../../x"), "../../x");
    EXPECT_EQ(Resolved("p/a/b/../../c"), "p/c");
    EXPECT_EQ(Resolved("x/a/../../b"), "x/../b");
}

TEST(FileSystem, LooseFileWinsAndLaterPackOverrides)
{
    TempDir dir;
    WriteBytes(dir / "one.pak", BuildPack({ { "Shared.txt", "from one" }, { "only1.txt", "one only" } }, true));
    // The two packs are built with different BuildPack flags and store the shared name in
    // different case. Lookup through the mixed-case mount "Data/" finds both.
    WriteBytes(dir / "two.pak", BuildPack({ { "shared.TXT", "from two" } }, false));
    // The game's own data paths: relative, lower-cased below the working directory.
    WorkingDirectory cwd(dir.path);
    const std::string mount = "Data/";
    FileSystem fs;
    PakArchive* one = Mount(fs, dir / "one.pak", mount);
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(ReadAll(fs, mount + "shared.txt"), "from one");
    PakArchive* two = Mount(fs, dir / "two.pak", mount);
    ASSERT_NE(two, nullptr);
    // The pack mounted later overrides the earlier one for the name they share. Names only in the
    // earlier pack are still found.
    EXPECT_EQ(ReadAll(fs, mount + "SHARED.txt"), "from two");
    EXPECT_EQ(ReadAll(fs, mount + "only1.txt"), "one only");
    EXPECT_EQ(fs.FindPack((mount + "x").c_str()), one);

    WriteBytes(dir / "data/shared.txt", "loose");
    // A loose file at the lower-case disk path wins over both packs.
    EXPECT_EQ(ReadAll(fs, mount + "Shared.txt"), "loose");
    std::filesystem::remove(dir / "data/shared.txt");

    // The replaced entry is gone for good once the later pack leaves.
    fs.UnregisterPack(two);
    EXPECT_FALSE(fs.FileExists((mount + "shared.txt").c_str()));
    EXPECT_EQ(ReadAll(fs, mount + "only1.txt"), "one only");
    fs.UnregisterPack(one);
    EXPECT_FALSE(fs.FileExists((mount + "only1.txt").c_str()));
}

TEST(FileSystem, ParentDirectoriesAndSizes)
{
    TempDir dir;
    WriteBytes(dir / "p.pak", BuildPack({ { "b.txt", "12345" } }, true));
    FileSystem fs;
    ASSERT_NE(Mount(fs, dir / "p.pak", dir / "data/"), nullptr);
    // The ".." is resolved before the pack lookup, so the directory "a" does not need to exist.
    const std::string viaParent = dir / "data/a/../b.txt";
    EXPECT_TRUE(fs.FileExists(viaParent.c_str()));
    EXPECT_EQ(ReadAll(fs, viaParent), "12345");
    EXPECT_EQ(fs.GetFileSize(viaParent.c_str()), 5);
    // A missing file reports size 0, not an error value.
    EXPECT_EQ(fs.GetFileSize((dir / "data/missing.txt").c_str()), 0);

    WriteBytes(dir / "loose.bin", std::string(1234, 'x'));
    {
        WorkingDirectory cwd(dir.path);
        // The relative name is lower-cased before the disk lookup, so "LOOSE.bin" finds loose.bin.
        // The scope restores the working directory before the Open checks.
        EXPECT_EQ(fs.GetFileSize("LOOSE.bin"), 1234);
    }
    EXPECT_EQ(fs.Open(nullptr, "rb"), nullptr);
    EXPECT_EQ(fs.Open("", "rb"), nullptr);
    // Null, empty and over-long names each give null.
    EXPECT_EQ(fs.Open(std::string(5000, 'a').c_str(), "rb"), nullptr);
}

TEST(FileSystem, DiskOperationsShareTheLowerCasePath)
{
    TempDir dir;
    WorkingDirectory cwd(dir.path);
    FileSystem fs;
    const std::string mixed = "Cache/Level1";
    EXPECT_TRUE(fs.MakeDirectory("Cache"));
    // The directories are made one level at a time, and the mixed-case name is created in lower
    // case on disk.
    EXPECT_TRUE(fs.MakeDirectory(mixed.c_str()));
    EXPECT_TRUE(std::filesystem::is_directory(dir / "cache/level1"));
    EXPECT_TRUE(fs.DirectoryExists(mixed.c_str()));
    EXPECT_FALSE(fs.DirectoryExists("nothing"));

    Stream* out = fs.OpenForWrite((mixed + "/Mesh.MOPP").c_str(), "wb");
    ASSERT_NE(out, nullptr);
    // Write returns 1 when the whole 4-byte block is written.
    EXPECT_EQ(out->Write("data", 4), 1);
    fs.Close(out);
    EXPECT_EQ(ReadBytes(dir / "cache/level1/mesh.mopp"), "data");
    EXPECT_TRUE(fs.FileExists((mixed + "/MESH.mopp").c_str()));
    EXPECT_EQ(ReadAll(fs, mixed + "/mesh.Mopp"), "data");
    EXPECT_FALSE(fs.GetFileTimeString((mixed + "/Mesh.MOPP").c_str()).Length() == 0);

    WriteBytes(dir / "cache/level1/other", "x");
    // A trailing slash deletes the files inside the directory but keeps the directory.
    fs.DeleteFiles((mixed + "/").c_str());
    EXPECT_TRUE(std::filesystem::is_empty(dir / "cache/level1"));
}

TEST(FileSystem, FileTimeDigitsUseTheDayOfTheMonth)
{
    TempDir dir;
    FileSystem fs;
    const std::string path = dir / "stamp.txt";
    WriteBytes(path, "x");
    struct Case {
        int year, month, day, hour, minute, second;
        const char* digits;
    };
    // Wednesday 5 May 2004 and Sunday 9 May 2004.
    const Case cases[] = { { 2004, 5, 5, 13, 7, 9, "20040505130709" }, { 2004, 5, 9, 0, 0, 0, "20040509000000" } };
    for (const Case& c : cases) {
        struct tm local = {};
        local.tm_year = c.year - 1900;
        local.tm_mon = c.month - 1;
        local.tm_mday = c.day;
        local.tm_hour = c.hour;
        local.tm_min = c.minute;
        local.tm_sec = c.second;
        // A tm_isdst of -1 lets mktime decide daylight saving, so the local time set here is the
        // local time read back.
        local.tm_isdst = -1;
        struct utimbuf times = { mktime(&local), mktime(&local) };
        ASSERT_EQ(utime(path.c_str(), &times), 0);
        EXPECT_STREQ(fs.GetFileTimeString(path.c_str()).c_str(), c.digits);
    }
    EXPECT_EQ(fs.GetFileTimeString((dir / "missing").c_str()).Length(), 0);
}

TEST(FileSystem, RegisterPackWarnings)
{
    TempDir dir;
    FileSystem fs;
    testing::internal::CaptureStderr();
    // With warnings on, a missing pack is reported only when its mount directory is also missing.
    // The first call mounts on the existing temporary directory and stays quiet.
    EXPECT_EQ(fs.RegisterPack(new PakArchive(), (dir / "none.pak").c_str(), (dir.path + "/").c_str(), true), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    testing::internal::CaptureStderr();
    const std::string missing = dir / "none.pak";
    EXPECT_EQ(fs.RegisterPack(new PakArchive(), missing.c_str(), (dir / "nodir/").c_str(), true), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Pack or directory not found: " + missing + "\n");
    testing::internal::CaptureStderr();
    EXPECT_EQ(fs.RegisterPack(new PakArchive(), missing.c_str(), (dir / "nodir/").c_str(), false), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    // A null archive gives null without any output check.
    EXPECT_EQ(fs.RegisterPack(nullptr, missing.c_str(), "", true), nullptr);
}

TEST(FileSystem, ArchiveModesWithoutAnArchiveWriteToDisk)
{
    TempDir dir;
    WorkingDirectory cwd(dir.path);
    // Precondition: no pack is being written, so "wp" and "wz" fall back to ordinary disk files
    // under the lower-cased name.
    ASSERT_FALSE(gFileSystem.IsWritingPack());
    for (const char* mode : { "wp", "wz" }) {
        const std::string path = std::string("Plain_") + mode + ".txt";
        Stream* out = gFileSystem.OpenForWrite(path.c_str(), mode);
        ASSERT_NE(out, nullptr);
        EXPECT_FALSE(out->IsInMemory());
        EXPECT_EQ(out->Write("abc", 3), 1);
        gFileSystem.Close(out);
        EXPECT_EQ(ReadBytes(dir / (std::string("plain_") + mode + ".txt")), "abc");
    }
    // A missing parent directory or an empty name gives null.
    EXPECT_EQ(gFileSystem.OpenForWrite((dir / "no/such/dir/x").c_str(), "wb"), nullptr);
    EXPECT_EQ(gFileSystem.OpenForWrite("", "wb"), nullptr);
}

TEST(FileSystem, ExtractFile)
{
    TempDir dir;
    WriteBytes(dir / "p.pak", BuildPack({ { "inner.bin", std::string("a\0b", 3) } }, true));
    FileSystem fs;
    ASSERT_NE(Mount(fs, dir / "p.pak", dir / "m/"), nullptr);
    EXPECT_TRUE(fs.ExtractFile((dir / "m/inner.bin").c_str(), (dir / "out.bin").c_str()));
    EXPECT_EQ(ReadBytes(dir / "out.bin"), std::string("a\0b", 3));
    // Extraction fails when the destination directory or the source entry is missing.
    EXPECT_FALSE(fs.ExtractFile((dir / "m/inner.bin").c_str(), (dir / "no/dir/out.bin").c_str()));
    EXPECT_FALSE(fs.ExtractFile((dir / "m/missing").c_str(), (dir / "out2.bin").c_str()));
}

TEST(FileSystem, OpenFilesAreClosedWithTheFileSystem)
{
    TempDir dir;
    WriteBytes(dir / "a.txt", "a");
    Stream* kept = nullptr;
    {
        FileSystem fs;
        // This stream is left open on purpose so the destructor of fs must close it.
        kept = fs.Open((dir / "a.txt").c_str(), "rb");
        ASSERT_NE(kept, nullptr);
        // A stream deleted by its user leaves the list by itself.
        delete fs.Open((dir / "a.txt").c_str(), "rb");
    }
    (void)kept;  // deleted by the file system's destructor (ASan reports a leak otherwise)
}

// The path spaces are built before, and torn down after, the process-wide
// objects of every other unit, whatever order the linker gives the units.
TEST(FileSystemDeathTest, OutlivesTheProcessWideObjectsOfOtherUnits)
{
    // EXPECT_EXIT runs the block in a child process. The first read gives the open-file list
    // storage, then arming gExitTimeReader makes std::exit's static destructors read the file
    // again. The child exits with 0 only if that late read succeeds.
    TempDir dir;
    WriteBytes(dir / "late.txt", "late");
    EXPECT_EXIT(
        {
            // Give the open-file list storage, then leave it empty.
            EXPECT_EQ(ReadAll(gFileSystem, dir / "late.txt"), "late");
            gExitTimeReader.path = dir / "late.txt";
            std::exit(0);
        },
        testing::ExitedWithCode(0), "");
}
