/*
 * Runs each test inside a fresh mkdtemp directory that is the working directory, restored and
 * removed in TearDown. LogFile is checked to leave no file behind, even when opened and written
 * through its full interface. CrashLog is checked for its output format on stderr and in
 * crash.log, its newest-first order and its name limit.
 */
#include "core/CrashLog.h"
#include "core/LogFile.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdlib.h>
#include <string>
#include <unistd.h>

namespace {

// Runs a test body inside a fresh temporary directory.
class InTempDir : public ::testing::Test {
protected:
    void SetUp() override
    {
        char templ[] = "/tmp/logfile-test-XXXXXX";
        ASSERT_NE(mkdtemp(templ), nullptr);
        dir = templ;
        // The old working directory is saved before chdir so TearDown can return to it before
        // removing the directory.
        ASSERT_NE(getcwd(oldCwd, sizeof(oldCwd)), nullptr);
        ASSERT_EQ(chdir(dir.c_str()), 0);
    }
    void TearDown() override
    {
        ASSERT_EQ(chdir(oldCwd), 0);
        std::error_code error;
        std::filesystem::remove_all(dir, error);
        ASSERT_FALSE(error) << error.message();
    }
    // Counts what the test created in the temporary directory, leaving out "." and "..".
    int EntriesInDir()
    {
        int n = 0;
        DIR* d = opendir(".");
        while (dirent* e = readdir(d))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
                ++n;
        closedir(d);
        return n;
    }
    std::string dir;
    char oldCwd[4096];
};

std::string ReadFile(const char* path)
{
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

} // namespace

using LogFileTest = InTempDir;
using CrashLogTest = InTempDir;

TEST_F(LogFileTest, PrintingLeavesNoFileBehind)
{
    LogFile log(0);
    log.Open("dh.log");
    for (int i = 0; i < 1000; ++i)
        log.Printf("line %d %s\n", i, "text");
    log.PrintBox("%s", "box");
    log.Flush();
    log.EndEntry();
    log.Close();
    gLog.Open("dh.log");
    gLog.Printf("%s", "dropped\n");
    // Neither the local log nor gLog created any file in the working directory.
    EXPECT_EQ(EntriesInDir(), 0);
}

TEST_F(CrashLogTest, WritesNamesNewestFirstAndIgnoresPushesPastTheLimit)
{
    // The stack only grows within a process, so one test covers it.
    ASSERT_EQ(CrashLog::Count(), 0);
    CrashLog::Push("a");
    CrashLog::Push("b");
    CrashLog::Push("c");

    testing::internal::CaptureStderr();
    CrashLog::Write();
    // Names are printed newest first, each followed by ": ", then a single newline.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "c: b: a: \n");
    EXPECT_EQ(ReadFile("crash.log"), "SHIT HIT THE FAN\n\nc: b: a: \n");

    static const std::string longName(100, 'x');   // 125 of them overflow the 4095-character text
    for (int i = 3; i < CrashLog::kMaxNames; ++i)
        CrashLog::Push(longName.c_str());
    EXPECT_EQ(CrashLog::Count(), CrashLog::kMaxNames);
    CrashLog::Push("overflow");
    EXPECT_EQ(CrashLog::Count(), CrashLog::kMaxNames);

    testing::internal::CaptureStderr();
    CrashLog::Write();
    const std::string text = testing::internal::GetCapturedStderr();
    EXPECT_EQ(text.find("overflow"), std::string::npos);
    // Each long name takes 102 characters, so the text is cut to 4095 characters and the newline
    // makes 4096; the newest name comes first.
    ASSERT_EQ(text.size(), 4096u);
    EXPECT_EQ(text.substr(0, 102), longName + ": ");
    EXPECT_EQ(text.back(), '\n');
}
