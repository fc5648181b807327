#include "e2e/FixtureScripts.h"
#include "e2e/ServerProcess.h"

#include <gtest/gtest.h>

namespace {

// The fixture's table of cases calls every entry of the global functions,
// VARRAY, ENTITY, NET and GAMESPY on the real server with good and bad
// arguments (missing, nil, index 0, -1, 2^31, released entities, other entity
// types, forged and stale handles, NaN, 10,000-character texts): nothing but
// the argument error is raised, wrong value types name their argument, null
// handles answer as null, and the server then quits with status 0.
TEST(BindingCasesE2E, EveryEntrySurvivesGoodAndBadArguments)
{
    const std::string fixture = FixtureText("binding_cases.lua");
    ASSERT_NE(fixture.find("RunBindingCases"), std::string::npos);
    ServerProcess server;
    server.AppendToLoader(fixture);
    server.Start();
    ASSERT_TRUE(server.WaitForOutput("Map DM_Sacred")) << server.Output();
    server.Type("cases\r");
    const std::string expected = "Script Message: Binding cases: globals=44 VARRAY=4 ENTITY=142 NET=42 GAMESPY=4 "
                                 "types=14/14 answers=11/11 failures=0 calls=";
    ASSERT_TRUE(server.WaitForOutput(expected, 300000)) << OutputTail(server.Output());
    // The last case reloaded the demo level.
    ASSERT_TRUE(server.WaitForOutput("Script Message: Binding cases", 1000));
    server.Type("quit\r");
    EXPECT_EQ(server.WaitForExit(30000), 0) << OutputTail(server.Output());
}

} // namespace
