// Where the lower-case rule applies: below the working directory, never to an
// absolute path as given (a checkout or a temporary directory with capitals).
#include "FsTestUtil.h"

#include "fs/FileSystem.h"
#include "fs/PakArchive.h"

namespace {

bool Write(FileSystem& fs, const std::string& path, const std::string& bytes)
{
    Stream* out = fs.OpenForWrite(path.c_str(), "wb");
    if (!out)
        return false;
    bool ok = out->Write(bytes.data(), static_cast<int>(bytes.size())) == 1;
    fs.Close(out);
    return ok;
}

} // namespace

TEST(PathCase, AbsolutePathsKeepTheirCase)
{
    TempDir dir;
    ASSERT_NE(dir.path.find("FsTests"), std::string::npos);
    FileSystem fs;
    const std::string cache = dir / "Cache";
    ASSERT_TRUE(fs.MakeDirectory(cache.c_str()));
    EXPECT_TRUE(std::filesystem::is_directory(cache));
    EXPECT_TRUE(fs.DirectoryExists(cache.c_str()));

    const std::string file = cache + "/Level.MOPP";
    ASSERT_TRUE(Write(fs, file, "mesh"));
    EXPECT_EQ(ReadBytes(file), "mesh");
    EXPECT_EQ(ReadAll(fs, file), "mesh");
    EXPECT_TRUE(fs.FileExists(file.c_str()));
    EXPECT_EQ(fs.GetFileSize(file.c_str()), 4);
    EXPECT_NE(fs.GetFileTimeString(file.c_str()).Length(), 0);
    // The case matters on this disk: another spelling is another file.
    EXPECT_FALSE(fs.FileExists((cache + "/level.mopp").c_str()));

    Array<String> names;
    fs.FindFiles((cache + "/*.mopp").c_str(), names, kFindFiles);
    ASSERT_EQ(names.Count(), 1);
    EXPECT_STREQ(names[0].c_str(), "Level.MOPP");

    EXPECT_TRUE(fs.ExtractFile(file.c_str(), (dir / "Copy.BIN").c_str()));
    EXPECT_EQ(ReadBytes(dir / "Copy.BIN"), "mesh");
    fs.DeleteFiles(cache.c_str());
    EXPECT_TRUE(std::filesystem::is_empty(cache));
}

TEST(PathCase, RelativePathsAreLowerCasedBelowTheWorkingDirectory)
{
    TempDir dir;
    WorkingDirectory cwd(dir.path);
    FileSystem fs;
    ASSERT_TRUE(fs.MakeDirectory("Maps"));
    ASSERT_TRUE(Write(fs, "Maps/Level.DAT", "level"));
    EXPECT_EQ(ReadBytes(dir / "maps/level.dat"), "level");
    EXPECT_EQ(ReadAll(fs, "MAPS\\level.Dat"), "level");
    EXPECT_EQ(fs.GetFileSize("maps/LEVEL.dat"), 5);
    // The same file by its absolute name is found only as it lies on disk.
    EXPECT_EQ(ReadAll(fs, dir / "maps/level.dat"), "level");
    EXPECT_EQ(ReadAll(fs, dir / "Maps/Level.DAT"), "<missing>");
}

TEST(PathCase, PacksUnderCapitalsMountAndWrite)
{
    TempDir dir;
    // A pack file and its mount path with capitals: the pack opens as named,
    // its entries answer to any case below the mount path.
    WriteBytes(dir / "Packs/Levels.PAK", BuildPack({ { "Demo/Map.DAT", "map" } }, false));
    FileSystem fs;
    PakArchive* pack = fs.RegisterPack(new PakArchive(), (dir / "Packs/Levels.PAK").c_str(),
        (dir / "Data/Levels/").c_str(), false);
    ASSERT_NE(pack, nullptr);
    EXPECT_EQ(ReadAll(fs, dir / "Data/Levels/demo/map.dat"), "map");
    EXPECT_EQ(ReadAll(fs, dir / "data/levels/DEMO/Map.dat"), "map");
    EXPECT_EQ(fs.FindPack((dir / "Data/Levels/x").c_str()), pack);

    // A loose file wins when it lies at the absolute path as given.
    WriteBytes(dir / "Data/Levels/Demo/Map.DAT", "loose");
    EXPECT_EQ(ReadAll(fs, dir / "Data/Levels/Demo/Map.DAT"), "loose");
    EXPECT_EQ(ReadAll(fs, dir / "Data/Levels/demo/map.dat"), "map");

    Array<String> names;
    fs.FindFiles((dir / "Data/Levels/Demo/*").c_str(), names, kFindFiles);
    ASSERT_EQ(names.Count(), 1);  // the loose file shadows the entry
    EXPECT_STREQ(names[0].c_str(), "Map.DAT");

    // Packs written entry by entry land at the path as given.
    gFileSystem.CreatePAK((dir / "Written.PAK").c_str());
    ASSERT_TRUE(gFileSystem.IsWritingPack());
    WriteArchiveMember("wp", "One.txt", "one");
    gFileSystem.ClosePAK();
    ASSERT_NE(fs.RegisterPack(new PakArchive(), (dir / "Written.PAK").c_str(), "w/", false), nullptr);
    EXPECT_EQ(ReadAll(fs, "w/one.txt"), "one");
}
