// The core library's loaders (object packages, ini files) reading through the
// real path space: a pack mounted in gFileSystem, loose files beside it.
#include "FsTestUtil.h"

#include "core/ClassRegistry.h"
#include "core/IniFile.h"
#include "core/Object.h"
#include "core/Package.h"
#include "core/StreamValue.h"
#include "fs/FileSystem.h"
#include "fs/PakArchive.h"

#include <cstring>

namespace {

int gCratesCreated = 0;

class Crate : public Object {
public:
    int32_t weight = 0;
    Crate() { ++gCratesCreated; }
    Stream& Load(Stream& stream) override { return ReadValue(Object::Load(stream), weight); }
    Stream& Save(Stream& stream) override { return WriteValue(Object::Save(stream), weight); }
    const char* GetClassName() const override { return "Crate"; }
};

const bool gCrateRegistered = [] {
    GetClassRegistry().Register("Crate", [] { return static_cast<Object*>(new Crate); });
    return true;
}();

// Writes a package file with the engine's own disk stream and typed writers:
// names "Crates", "Crate", "Lid", "Base", then two local entries of class
// Crate whose offsets are patched once the objects are written.
void WritePackage(const std::string& path)
{
    Stream* out = gFileSystem.OpenForWrite(path.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    WriteValue(*out, uint32_t(4));
    for (const char* name : { "Crates", "Crate", "Lid", "Base" })
        WriteValue(*out, String(name));
    WriteValue(*out, uint32_t(2));
    int offsetAt[2];
    for (uint32_t i = 0; i < 2; ++i) {
        WriteValue(*out, uint32_t(0));      // link: this file
        WriteValue(*out, uint32_t(1));      // class name
        WriteValue(*out, uint32_t(2 + i));  // object name
        WriteValue(*out, uint32_t(8));      // size, kept as read
        offsetAt[i] = out->Tell();
        WriteValue(*out, uint32_t(0));      // offset, patched below
    }
    const int32_t weights[2] = { 7, 1200 };
    for (int i = 0; i < 2; ++i) {
        const int at = out->Tell();
        Crate crate;
        crate.name = String(i == 0 ? "Lid" : "Base");
        crate.weight = weights[i];
        crate.Save(*out);
        const int end = out->Tell();
        ASSERT_EQ(out->Seek(offsetAt[i], 0), 0);
        WriteValue(*out, uint32_t(at));
        ASSERT_EQ(out->Seek(end, 0), 0);
    }
    gFileSystem.Close(out);
}

// Mounts a pack in the process-wide path space for the life of a test.
struct MountedPack {
    PakArchive* archive = nullptr;
    MountedPack(const std::string& pack, const std::string& mount)
        : archive(gFileSystem.RegisterPack(new PakArchive(), pack.c_str(), mount.c_str(), false))
    {
    }
    ~MountedPack() { gFileSystem.UnregisterPack(archive); }
};

} // namespace

TEST(DataFiles, PackageAndIniFileReadFromAMountedPack)
{
    TempDir dir;
    // The source tree keeps the authors' case; the pack stores it as it is.
    std::filesystem::create_directories(dir / "src/models");
    WritePackage(dir / "src/models/crates.dhmdl");
    std::filesystem::rename(dir / "src/models", dir / "src/Models");
    std::filesystem::rename(dir / "src/Models/crates.dhmdl", dir / "src/Models/Crates.DHMDL");
    WriteBytes(dir / "src/Scripts/Decals/Blood.INI",
        "// decal\n[Decal]\nTexture = Blood01\nSize = 2\nsize = 3\n\n[Fade]\r\nTime=1.5\r\n");
    ASSERT_EQ(CreatePackFromDirectory((dir / "data.pak").c_str(), (dir / "src").c_str(), true), 5);

    // The game's own data paths: relative, lower-cased below the working directory.
    WorkingDirectory cwd(dir.path);
    MountedPack mounted(dir / "data.pak", "data/");
    ASSERT_NE(mounted.archive, nullptr);

    // A package found by a path of any case, read lazily entry by entry.
    const std::string packagePath = "Data/MODELS/crates.dhmdl";
    Package package(packagePath.c_str());
    EXPECT_STREQ(package.GetName().c_str(), "crates.dhmdl");
    ASSERT_EQ(package.GetObjectCount(), 2);
    const int before = gCratesCreated;
    auto* base = static_cast<Crate*>(package.FindObject("Crate", "Base"));
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(gCratesCreated, before + 1);  // only the object asked for
    EXPECT_STREQ(base->name.c_str(), "Base");
    EXPECT_EQ(base->weight, 1200);
    EXPECT_EQ(base->package, &package);
    EXPECT_EQ(package.LoadObject(1), base);
    EXPECT_EQ(package.entries[1].refCount, 2);
    auto* lid = static_cast<Crate*>(package.LoadObject(0));
    ASSERT_NE(lid, nullptr);
    EXPECT_EQ(lid->weight, 7);
    EXPECT_EQ(package.FindObject("Crate", "lid"), nullptr);  // object names match exactly
    package.deleteObjects = 1;

    Package missing("data/models/none.dhmdl");
    EXPECT_STREQ(missing.GetName().c_str(), "data/models/none.dhmdl");
    EXPECT_EQ(missing.GetObjectCount(), 0);

    // An ini file from the pack: lower case, duplicate keys kept.
    IniFile decal;
    ASSERT_TRUE(decal.Load("data/scripts/decals/BLOOD.ini"));
    EXPECT_STREQ(decal.GetValue("DECAL", "texture"), "blood01");
    EXPECT_EQ(decal.GetInt("decal", "Size"), 3);
    EXPECT_STREQ(decal.GetValue("fade", "time"), "1.5");
    ASSERT_EQ(decal.SectionCount(), 2);
    EXPECT_EQ(decal.SectionAt(0).keys.EntryCount(), 3);

    // A loose file of the same path wins over the pack.
    WriteBytes(dir / "data/scripts/decals/blood.ini", "[decal]\ntexture = loose\n");
    IniFile loose;
    ASSERT_TRUE(loose.Load("data/Scripts/Decals/Blood.ini"));
    EXPECT_STREQ(loose.GetValue("decal", "texture"), "loose");
    EXPECT_EQ(loose.GetValue("decal", "size"), nullptr);

    // Saved to disk and read back through the path space by the same
    // mixed-case name, duplicates in order.
    const std::string saved = "Data\\Saved.INI";
    ASSERT_TRUE(decal.Save(saved.c_str()));
    EXPECT_TRUE(std::filesystem::is_regular_file(dir / "data/saved.ini"));
    IniFile back;
    ASSERT_TRUE(back.Load(saved.c_str()));
    ASSERT_EQ(back.SectionCount(), 2);
    const StringMap& keys = back.SectionAt(0).keys;
    ASSERT_EQ(keys.EntryCount(), 3);
    EXPECT_STREQ(keys.EntryAt(1).value.c_str(), "2");
    EXPECT_STREQ(keys.EntryAt(2).value.c_str(), "3");
    EXPECT_EQ(back.GetInt("decal", "size"), 3);
}

// Broken files inside a good pack: a package whose tables are cut is refused
// whole, one cut after its tables yields no objects, and an entry whose
// stream does not inflate reads as missing.
TEST(DataFiles, BrokenPackEntriesGiveNoObjects)
{
    TempDir dir;
    WritePackage(dir / "pkg.bin");
    const std::string bytes = ReadBytes(dir / "pkg.bin");
    std::string pack = BuildPack({ { "whole.dhmdl", bytes }, { "cut.dhmdl", bytes.substr(0, 40) },
                                     { "short.dhmdl", bytes.substr(0, 90) },
                                     { "bad.ini", "[a]\nk=v\n" } },
        true);
    // Damage the zlib stream of the ini entry (the last data before the directory).
    pack[GetU32(pack, 1) - 3] = static_cast<char>(pack[GetU32(pack, 1) - 3] ^ 0x55);
    WriteBytes(dir / "p.pak", pack);
    MountedPack mounted(dir / "p.pak", dir / "m/");
    ASSERT_NE(mounted.archive, nullptr);

    Package whole((dir / "m/whole.dhmdl").c_str());
    EXPECT_EQ(whole.GetObjectCount(), 2);
    Package cut((dir / "m/cut.dhmdl").c_str());
    EXPECT_EQ(cut.GetObjectCount(), 0);
    EXPECT_STREQ(cut.GetName().c_str(), (dir / "m/cut.dhmdl").c_str());
    Package shortened((dir / "m/short.dhmdl").c_str());
    EXPECT_EQ(shortened.GetObjectCount(), 2);
    EXPECT_EQ(shortened.FindObject("Crate", "Lid"), nullptr);
    EXPECT_EQ(shortened.LoadObject(1), nullptr);
    IniFile ini;
    EXPECT_FALSE(ini.Load((dir / "m/bad.ini").c_str()));
    EXPECT_EQ(ini.SectionCount(), 0);
    auto* lid = static_cast<Crate*>(whole.FindObject("Crate", "Lid"));
    ASSERT_NE(lid, nullptr);
    EXPECT_EQ(lid->weight, 7);
    whole.deleteObjects = 1;
}
