// The FS library run by real Lua on real files in a temporary working
// directory, through the process-wide path space.
#include "fs/FsTestUtil.h"
#include "script/ScriptFixture.h"

#include "bindings/ScriptHandles.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fsys = std::filesystem;

// A pack's entries as a reader written from the pack layout sees them:
// flag byte (non-zero: zlib entries), u32 directory offset, data, then u32
// count and per entry u32 name length, the scrambled name, u32 offset,
// u32 unpacked size, u32 packed size (all little-endian).
struct PackEntryRead {
    std::string name;
    std::string bytes;
};

std::vector<PackEntryRead> ReadPack(const std::string& path)
{
    const std::string pack = ReadBytes(path);
    std::vector<PackEntryRead> entries;
    if (pack.size() < 9)
        return entries;
    const bool compressed = pack[0] != 0;
    size_t at = GetU32(pack, 1);
    const uint32_t count = GetU32(pack, at);
    at += 4;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t length = GetU32(pack, at);
        std::string name = pack.substr(at + 4, length);
        UnscramblePakName(name.data(), length, i);
        at += 4 + length;
        const uint32_t offset = GetU32(pack, at);
        const uint32_t unpacked = GetU32(pack, at + 4);
        const uint32_t packed = GetU32(pack, at + 8);
        at += 12;
        const std::string stored = pack.substr(offset, packed);
        entries.push_back({name, compressed ? Inflate(stored, unpacked) : stored});
    }
    return entries;
}

class FsLibrary : public ScriptFixture {
protected:
    void SetUp() override
    {
        ScriptFixture::SetUp();
        cwd = std::make_unique<WorkingDirectory>(dir.path);
        liveHandles = ScriptHandles::LiveCount();
    }
    void TearDown() override
    {
        gFileSystem.ClosePAK();
        cwd.reset();
        ScriptFixture::TearDown();
    }
    std::string Text(const char* expression)
    {
        gScript.DoString("TEXT_RESULT = tostring(%s)", expression);
        return Global("TEXT_RESULT").ToString();
    }

    TempDir dir;
    std::unique_ptr<WorkingDirectory> cwd;
    int liveHandles = 0;
};

TEST_F(FsLibrary, FileWriteEndsALineWithCarriageReturnAndLineFeed)
{
    struct Case {
        const char* call;
        std::string bytes;
    };
    const Case cases[] = {
        {"FS.File_Write(f, 'abc\\n')", std::string("\x61\x62\x63\x0D\x0A")},
        {"FS.File_Write(f, 'abc')", "abc"},
        {"FS.File_Write(f, 'abc\\r\\n')", "abc\r\r\n"},
        {"FS.File_Write(f, 'abc\\r')", "abc\r\n"},
        {"FS.File_Write(f, '\\n')", "\r\n"},
        {"FS.File_Write(f, '')", ""},
        {"FS.File_Write(f)", ""},
        {"FS.File_Write(f, nil)", ""},
        {"FS.File_Write(nil, 'abc\\n')", ""},
        {"FS.File_Write(ToLightUD(12345), 'abc\\n')", ""},
        {"FS.File_Write(f, 12)", "12"},
    };
    for (const Case& c : cases) {
        Run("f = FS.File_Open('out.txt')");
        ASSERT_TRUE(Eval("f ~= nil")) << c.call;
        Run(c.call);
        Run("FS.File_Close(f)");
        EXPECT_EQ(ReadBytes(dir / "out.txt"), c.bytes) << c.call;
    }
    EXPECT_EQ(ScriptHandles::LiveCount(), liveHandles);
}

TEST_F(FsLibrary, AFileOpenedWhileAPackIsWrittenBecomesItsEntry)
{
    Run("FS.CreatePAK('Built.pak') "
        "local f = FS.File_Open('Docs/Note.txt') FS.File_Write(f, 'in the pack\\n') FS.File_Close(f) "
        "f = FS.File_Open('Second.txt') FS.File_Write(f, 'two') FS.File_Close(f) "
        "FS.ClosePAK()");
    // The pack's name follows the path rule; the entries keep their last
    // component as written.
    const std::vector<PackEntryRead> entries = ReadPack(dir / "built.pak");
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].name, "Note.txt");
    EXPECT_EQ(entries[0].bytes, "in the pack\r\n");
    EXPECT_EQ(entries[1].name, "Second.txt");
    EXPECT_EQ(entries[1].bytes, "two");
    EXPECT_FALSE(fsys::exists(dir / "docs"));

    // The same calls outside a pack make a disk file.
    Run("local f = FS.File_Open('Plain.TXT') FS.File_Write(f, 'on disk\\n') FS.File_Close(f)");
    EXPECT_EQ(ReadBytes(dir / "plain.txt"), "on disk\r\n");
    EXPECT_TRUE(Eval("FS.File_Exist('Plain.TXT')"));
    EXPECT_EQ(Text("FS.File_GetSize('Plain.TXT')"), "9");
}

// A handle closed or unregistered once, one of the other kind, and one a
// script made up all act as the null handle: nothing is freed twice.
TEST_F(FsLibrary, DeadAndForgedHandlesActAsNull)
{
    fsys::create_directories(dir / "src");
    WriteBytes(dir / "src/a.txt", "alpha");
    ASSERT_EQ(CreatePackFromDirectory((dir / "one.pak").c_str(), (dir / "src").c_str(), true), 1);

    Run("p = FS.RegisterPack('one.pak', 'mounted/')");
    EXPECT_TRUE(Eval("p ~= nil and FS.File_Exist('mounted/a.txt')"));
    EXPECT_EQ(Text("FS.File_GetSize('Mounted/A.txt')"), "5");
    Run("f = FS.File_Open('kept.txt')");
    // Each kind's entry ignores the other kind's handle.
    Run("FS.UnregisterPack(f) FS.File_Close(p)");
    EXPECT_TRUE(Eval("FS.File_Exist('mounted/a.txt')"));
    Run("FS.File_Write(f, 'still open') FS.File_Close(f)");
    EXPECT_EQ(ReadBytes(dir / "kept.txt"), "still open");

    Run("FS.UnregisterPack(p)");
    EXPECT_FALSE(Eval("FS.File_Exist('mounted/a.txt')"));
    // Twice, nil, forged: nothing.
    Run("FS.UnregisterPack(p) FS.UnregisterPack(nil) FS.UnregisterPack() FS.UnregisterPack(ToLightUD(12345))");
    Run("FS.File_Close(f) FS.File_Close(nil) FS.File_Close(ToLightUD(12345))");
    Run("FS.File_Write(f, 'late')");
    EXPECT_EQ(ReadBytes(dir / "kept.txt"), "still open");
    EXPECT_EQ(ScriptHandles::LiveCount(), liveHandles);

    // A pack that cannot be mounted gives the null handle, silently.
    Run("bad = FS.RegisterPack('missing.pak', 'elsewhere/')");
    EXPECT_TRUE(Eval("type(bad) == 'userdata' and bad == ToLightUD(0)"));
    Run("FS.UnregisterPack(bad)");
    EXPECT_TRUE(Alerts().empty());
}

TEST_F(FsLibrary, DiskEntriesFollowThePathRule)
{
    // What CreateDirectory makes is found again through the path space.
    EXPECT_EQ(Text("FS.CreateDirectory('Saves')"), "0");
    EXPECT_TRUE(fsys::is_directory(dir / "saves"));
    EXPECT_EQ(Text("FS.CreateDirectory('SAVES')"), "-1");
    EXPECT_EQ(Text("FS.CreateDirectory()"), "-1");
    Run("local f = FS.File_Open('Saves/Slot1.sav') FS.File_Write(f, 'x') FS.File_Close(f)");
    EXPECT_EQ(ReadBytes(dir / "saves/slot1.sav"), "x");

    // A pack made from a directory and taken apart into another.
    Run("FS.CreateDirectory('Saves/Sub')");
    WriteBytes(dir / "saves/sub/deep.txt", "deep");
    Run("FS.CreatePack('Saves.PAK', 'Saves', true) FS.CreateDirectory('Copy') FS.ExtractPack('Saves.PAK', 'Copy')");
    EXPECT_TRUE(fsys::exists(dir / "saves.pak"));
    EXPECT_EQ(ReadBytes(dir / "copy/slot1.sav"), "x");
    EXPECT_EQ(ReadBytes(dir / "copy/sub/deep.txt"), "deep");

    // Files only, directories only; never "." or "..".
    EXPECT_EQ(Text("table.concat(FS.FindFiles('Saves/*', 1, 0), ',')"), "slot1.sav");
    EXPECT_EQ(Text("table.concat(FS.FindFiles('Saves/*', 0, 1), ',')"), "sub");
    EXPECT_EQ(Text("table.getn(FS.FindFiles('Saves/*'))"), "0");
    EXPECT_EQ(Text("table.getn(FS.FindFiles('Saves/*', 1, 1))"), "2");

    // The files whose names hold a dot go; others and directories stay.
    WriteBytes(dir / "saves/readme", "no dot");
    Run("FS.DeleteFiles('Saves/')");
    EXPECT_FALSE(fsys::exists(dir / "saves/slot1.sav"));
    EXPECT_TRUE(fsys::exists(dir / "saves/readme"));
    EXPECT_TRUE(fsys::is_directory(dir / "saves/sub"));

    // Without a directory nothing is deleted (not the working directory's).
    WriteBytes(dir / "keep.cfg", "kept");
    Run("FS.DeleteFiles() FS.DeleteFiles(nil)");
    EXPECT_TRUE(fsys::exists(dir / "keep.cfg"));

    Run("FS.RemoveDirectory('Copy/Sub')");
    EXPECT_TRUE(fsys::exists(dir / "copy/sub")) << "not empty";
    fsys::remove(dir / "copy/sub/deep.txt");
    Run("FS.RemoveDirectory('Copy/SUB') FS.RemoveDirectory()");
    EXPECT_FALSE(fsys::exists(dir / "copy/sub"));
    EXPECT_TRUE(Alerts().empty());
}

TEST_F(FsLibrary, BaseObjInfoRunsOnlyTheFirstLineThatNamesIt)
{
    WriteBytes(dir / "info.txt", "first = 1\n"
                                 "BaseObj = string.format('%d%s', 7, 'x')\r\n"
                                 "BaseObj = 'second'\n");
    Run("FS.GetBaseObjInfo('Info.txt')");
    EXPECT_EQ(Text("BaseObj"), "7x");
    EXPECT_EQ(Text("first"), "nil");

    // A line that does not fit the buffer ends the reading.
    WriteBytes(dir / "long.txt", std::string(1100, '-') + "\nBaseObj = 'after'\n");
    Run("BaseObj = nil FS.GetBaseObjInfo('long.txt') FS.GetBaseObjInfo('missing.txt') FS.GetBaseObjInfo()");
    EXPECT_EQ(Text("BaseObj"), "nil");
    EXPECT_TRUE(Alerts().empty());
}

TEST_F(FsLibrary, MissingTextsGiveTheFailureAnswers)
{
    EXPECT_TRUE(Eval("FS.File_Open() == ToLightUD(0)"));
    EXPECT_EQ(Text("FS.File_Exist()"), "false");
    EXPECT_EQ(Text("FS.File_GetSize()"), "0");
    EXPECT_EQ(Text("FS.File_GetSize('missing')"), "0");
    Run("FS.CreatePAK() FS.ClosePAK() FS.CreateZIP() FS.CloseZIP() FS.CreatePack() FS.ExtractPack('x')");
    EXPECT_TRUE(fsys::is_empty(dir.path));
    // A table where a text belongs is the argument error.
    // Also after a path that is read first (nothing made of it may leak).
    struct Case {
        const char* call;
        const char* error;
    };
    for (const Case& c : {Case{"FS.File_Exist({})", "bad argument #1"}, Case{"FS.CreatePack('a', {})", "bad argument #2"},
                          Case{"FS.ExtractPack('a', {})", "bad argument #2"}}) {
        const size_t before = Alerts().size();
        gScript.DoString("%s", c.call);
        ASSERT_EQ(Alerts().size(), before + 1) << c.call;
        EXPECT_NE(Alerts().back().find(c.error), std::string::npos) << Alerts().back();
    }
}

} // namespace
