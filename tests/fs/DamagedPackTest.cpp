#include "FsTestUtil.h"

#include "core/AdminMessages.h"

namespace {

// Collects what the server would show on its console.
struct CollectingSink : AdminMessageSink {
    void ShowAdminMessage(const char* text) override { shown += text; }
    std::string shown;
};

} // namespace

// A pack file that is there but unreadable is named, whatever the warning
// flag says: on the console while it runs, on standard error again when it
// ends (or at once when none runs); a missing one stays quiet.
TEST(DamagedPack, IsReportedWhileAMissingOneIsNot)
{
    TempDir dir;
    FileSystem fs;
    CollectingSink sink;
    InstallAdminMessageSink(&sink);
    const std::string damaged = dir / "scripts.pak";
    const std::string missing = dir / "none.pak";
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"one blank", " "},
        {"text", "this is no pack at all, only some words"},
        {"truncated header", std::string("\x01\x00\x00", 3)},
    };
    for (const auto& c : cases) {
        WriteBytes(damaged, c.bytes);
        sink.shown.clear();
        for (bool warn : {false, true}) {
            testing::internal::CaptureStderr();
            EXPECT_EQ(fs.RegisterPack(new PakArchive(), damaged.c_str(), (dir.path + "/").c_str(), warn), nullptr);
            EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << c.name;
        }
        EXPECT_EQ(sink.shown, "Pack damaged: " + damaged + "\nPack damaged: " + damaged + "\n") << c.name;
    }

    sink.shown.clear();
    testing::internal::CaptureStderr();
    EXPECT_EQ(fs.RegisterPack(new PakArchive(), missing.c_str(), (dir.path + "/").c_str(), false), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(sink.shown, "");

    testing::internal::CaptureStderr();
    InstallAdminMessageSink(nullptr);
    std::string repeated = testing::internal::GetCapturedStderr();
    std::string expected;
    for (int i = 0; i < 6; ++i)
        expected += "Pack damaged: " + damaged + "\n";
    EXPECT_EQ(repeated, expected);

    testing::internal::CaptureStderr();
    EXPECT_EQ(fs.RegisterPack(new PakArchive(), damaged.c_str(), (dir.path + "/").c_str(), false), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Pack damaged: " + damaged + "\n");
}
