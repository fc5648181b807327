#include "e2e/ServerProcess.h"

#include <gtest/gtest.h>

namespace {

// Point arrays and script messages that the scripts still hold when the admin
// quits are freed with the server: the quit stays clean (status 0, and the
// sanitizer build reports no leak).
TEST(ScriptHandlesAtQuitE2E, ObjectsHeldByScriptsAreFreedOnQuit)
{
    ServerProcess server;
    server.AppendToLoader(R"(
HeldPoints = VARRAY.Create()
VARRAY.AddPoint(HeldPoints, 1, 2, 3)
HeldMessage = NET.MsgCreate()
NET.MsgWriteVar(HeldMessage, "s", "kept until the end")
MsgBox("handles held")
)");
    server.Start();
    ASSERT_TRUE(server.WaitForOutput("handles held")) << server.Output();
    ASSERT_TRUE(server.WaitForOutput("Map DM_Sacred")) << server.Output();
    server.Type("quit\r");
    EXPECT_EQ(server.WaitForExit(30000), 0) << server.Output();
}

} // namespace
