// The FS, LANG, MESH and PLAYER libraries on the running server, and the
// demo's console texts from its language file.
#include "e2e/FixtureScripts.h"
#include "e2e/ServerProcess.h"

#include <gtest/gtest.h>

namespace {

// The fixture's table of cases calls every entry of the four libraries with
// good and bad arguments (missing, nil, index 0, -1, 2^31, other entity
// types, open, closed, forged and unregistered handles, NaN, 10,000-character
// texts): nothing but the argument error is raised, wrong value types name
// their argument, files, packs and missing entities answer as they should,
// and the server then quits with status 0.
TEST(ScriptBindings2FilesE2E, EveryEntrySurvivesGoodAndBadArguments)
{
    const std::string fixture = FixtureText("binding_cases_files.lua");
    ASSERT_NE(fixture.find("RunFileCases"), std::string::npos);
    ServerProcess server;
    server.AppendToLoader(fixture);
    server.Start();
    ASSERT_TRUE(server.WaitForOutput("Map DM_Sacred")) << server.Output();
    server.Type("filecases\r");
    const std::string expected = "Script Message: File cases: FS=18 LANG=1 MESH=16 PLAYER=14 types=5/5 "
                                 "answers=14/14 failures=0 calls=";
    ASSERT_TRUE(server.WaitForOutput(expected, 300000)) << OutputTail(server.Output());
    // What the pack writer made is on disk below the tree, by the path rule.
    EXPECT_TRUE(server.FileExists("Bin/fileanswers/cases.pak"));
    EXPECT_TRUE(server.FileExists("Bin/fileanswers/made"));
    server.Type("quit\r");
    EXPECT_EQ(server.WaitForExit(30000), 0) << OutputTail(server.Output());
}

// The demo reads its language file at start-up and "help" shows its texts.
TEST(ScriptBindings2FilesE2E, ConsoleTextsComeFromTheLanguageFile)
{
    ServerProcess server;
    server.Start();
    ASSERT_TRUE(server.WaitForOutput("English console texts loaded from the language file")) << server.Output();
    ASSERT_TRUE(server.WaitForOutput("Map DM_Sacred")) << server.Output();
    server.Type("help\r");
    EXPECT_TRUE(server.WaitForOutput("help - lists the commands with their English texts")) << OutputTail(server.Output());
    server.Type("quit\r");
    EXPECT_EQ(server.WaitForExit(30000), 0) << OutputTail(server.Output());
}

} // namespace
