// A script handing the demo's crate a position, a turn and a velocity that
// are not numbers, on the real server: the console names each refused call
// and argument, the crate stays where it was, and what a client receives
// of it stays finite.
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <string>

#include "DemoServerFixture.h"

namespace {

// "nanpos" prints where the crate is, hands it NaNs and infinities, and
// prints it again; "wherecrate" prints it once more later.
const char* const kCommands = R"(
local function Where(label)
    local crate = WORLD.FindEntityByName("crate_phys")
    local x, y, z = ENTITY.GetPosition(crate)
    local cx, cy, cz = ENTITY.GetCenter(crate)
    DSConsole_AddMessage(string.format("%s: position %.2f,%.2f,%.2f centre %.2f,%.2f,%.2f;", label, x, y, z,
        cx, cy, cz))
end
local onCommand = Hud_OnConsoleCommand
function Hud_OnConsoleCommand(text)
    if text == "nanpos" then
        local crate = WORLD.FindEntityByName("crate_phys")
        Where("Crate before")
        ENTITY.SetPosition(crate, 0/0, 0, 0)
        ENTITY.SetPosition(crate, 1, 1/0, 1)
        ENTITY.SetPosition(crate, 1, 1, -1/0)
        ENTITY.SetRotation(crate, 0, 0/0, 0)
        ENTITY.SetVelocity(crate, 0, 0/0, 0)
        Where("Crate after")
        return
    elseif text == "wherecrate" then
        Where("Crate later")
        return
    end
    onCommand(text)
end
)";

class ScriptNonFiniteE2E : public DemoServerFixture {};

// The rest of the console line after the last `head`, up to its ';'.
std::string After(const std::string& output, const std::string& head)
{
    const size_t at = output.rfind(head);
    if (at == std::string::npos)
        return "";
    const size_t end = output.find(';', at);
    return output.substr(at + head.size(), end == std::string::npos ? std::string::npos : end - at - head.size());
}

TEST_F(ScriptNonFiniteE2E, TheCrateRefusesNonFiniteNumbersAndStaysWhereItWas)
{
    StartDemo(kCommands);
    TestClient& client = Join();

    // The client stays connected, standing, while the server works.
    auto stand = [&](int ms) {
        PlayerInput input;
        input.milliseconds = 22;
        for (int t = 0; t < ms; t += 22) {
            client.Tick(input);
            usleep(22000);
        }
    };
    stand(500);
    server.Type("nanpos\r");
    ASSERT_TRUE(server.WaitForOutput("Crate after: ")) << server.Output();
    stand(1500);
    server.Type("wherecrate\r");
    ASSERT_TRUE(server.WaitForOutput("Crate later: ")) << server.Output();
    server.WaitForOutput("\x01never", 200); // the rest of the line

    const std::string& output = server.Output();
    for (const char* named : {"Script call ENTITY.SetPosition refused: argument 2 is not a number",
                              "Script call ENTITY.SetPosition refused: argument 3 is infinite or out of range",
                              "Script call ENTITY.SetPosition refused: argument 4 is infinite or out of range",
                              "Script call ENTITY.SetRotation refused: argument 3 is not a number",
                              "Script call ENTITY.SetVelocity refused: argument 3 is not a number"})
        EXPECT_NE(output.find(named), std::string::npos) << named << output;
    const std::string before = After(output, "Crate before: ");
    EXPECT_FALSE(before.empty()) << output;
    EXPECT_EQ(After(output, "Crate after: "), before) << output;
    EXPECT_EQ(After(output, "Crate later: "), before) << output;
    for (const char* notANumber : {"nan,", ",nan", "-nan", "inf,", ",inf"})
        EXPECT_EQ(output.find(notANumber), std::string::npos) << notANumber << output;

    int32_t crate = -1;
    for (const DecodedRecord& r : client.records) {
        if (r.create && r.entityName == "crate_phys")
            crate = r.netId;
        if (crate < 0 || r.netId != crate)
            continue;
        if (r.hasPosition) {
            EXPECT_TRUE(Finite(r.position));
        }
        if (r.hasMovement) {
            EXPECT_TRUE(Finite(r.movementPosition));
        }
    }
    EXPECT_GE(crate, 0);
}

} // namespace
