// The tests' way of starting programs: arguments reach the program as they
// are (no shell reads them), its output is read whole, and its status is
// the one it ended with.
#include "support/RunProgram.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

// Copies the options and turns captureOutput on, so callers can still pass their own working
// directory, environment or error handling and read the output.
ProgramRun Captured(const std::string& program, const std::vector<std::string>& arguments,
                    RunOptions options = {})
{
    options.captureOutput = true;
    return RunProgram(program, arguments, options);
}

TEST(RunProgram, ArgumentsArriveAsGiven)
{
    for (const std::string& argument : {std::string("/tmp/New User/My Server"), std::string("a'b\"c"),
                                        std::string("x; rm -rf y"), std::string("$HOME *"), std::string("")}) {
        // printf with the fixed format [%s] echoes its one argument, so an exact match proves the
        // spaces, quotes, semicolon, $HOME, * and the empty string each arrived as one untouched
        // argument.
        const ProgramRun run = Captured("printf", {"[%s]", argument});
        EXPECT_EQ(run.status, 0) << argument;
        EXPECT_EQ(run.output, "[" + argument + "]");
    }
}

TEST(RunProgram, StatusOfTheProgram)
{
    EXPECT_EQ(RunProgram("true", {}).status, 0);
    EXPECT_EQ(RunProgram("false", {}).status, 1);
    // A program that cannot be found reports 127, the shell's status for a missing command.
    EXPECT_EQ(RunProgram("/no/such program", {}).status, 127);
    // Ended by a signal: 128 + its number, as a shell reports it.
    EXPECT_EQ(RunProgram("perl", {"-e", "kill 'TERM', $$"}).status, 128 + 15);
}

TEST(RunProgram, LongOutputIsReadWholeWithErrorsWhenAsked)
{
    // A mebibyte of zeros must arrive in full, so the output is expected to be read until the
    // program's output ends.
    const ProgramRun big = Captured("head", {"-c", "1048576", "/dev/zero"});
    EXPECT_EQ(big.status, 0);
    EXPECT_EQ(big.output.size(), 1048576u);

    RunOptions errors;
    errors.errors = ErrorOutput::Capture;
    // Capture folds the program's error text into output, so the complaint from ls naming the
    // folder appears, while Discard drops it and leaves output empty.
    EXPECT_NE(Captured("ls", {"/no/such folder"}, errors).output.find("/no/such folder"), std::string::npos);
    errors.errors = ErrorOutput::Discard;
    EXPECT_EQ(Captured("ls", {"/no/such folder"}, errors).output, "");
}

TEST(RunProgram, WorkingDirectoryAndEnvironment)
{
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "Run Program Test";
    std::filesystem::create_directories(folder);
    RunOptions options;
    options.workingDirectory = folder.string();
    options.environment = {{"RUN_PROGRAM_TEST", "a b"}, {"HOME", "/elsewhere"}};
    // pwd -P prints the physical path, so the expectation goes through canonical in case the
    // temporary folder lies behind a symbolic link.
    EXPECT_EQ(Captured("pwd", {"-P"}, options).output,
              std::filesystem::canonical(folder).string() + "\n");
    EXPECT_EQ(Captured("printenv", {"RUN_PROGRAM_TEST", "HOME"}, options).output, "a b\n/elsewhere\n");
    std::filesystem::remove_all(folder);
}

} // namespace
