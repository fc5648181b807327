/*
 * Runs the real server with a loader script that wraps Game.LoadLevel. After the level loads, the
 * wrapper makes a ball entity with a physics object and calls the PHYSICS body entries on its
 * handle. Every result goes into one MsgBox line. Show prints each number to two decimals, so the
 * results compare as plain text. The test waits for that exact line and then the map line, types
 * quit and expects exit status 0.
 */
#include "e2e/ServerProcess.h"

#include <gtest/gtest.h>

namespace {

// The PHYSICS entries on the real server's demo level: a ball's body handed
// out by ENTITY.PO_GetPhysicsBody is read and moved, WarmUp steps the level
// (30 steps of 1/60 s make a free fall of 9.81 m/s under the demo's gravity
// of 19.62), and nil, forged and stale handles give the defaults.
TEST(PhysicsLibraryE2E, BodyEntriesOnTheDemoLevel)
{
    ServerProcess server;
    // The wrapper calls the saved LoadLevel first, so the level and its physics world exist before
    // the ball is made. The script must be appended before Start.
    server.AppendToLoader(R"(
local function Show(...)
    local t = {}
    for i = 1, select('#', ...) do
        local v = select(i, ...)
        t[i] = type(v) == 'number' and string.format('%.2f', v + 0) or tostring(v)
    end
    return table.concat(t, ',')
end
local loadLevel = Game.LoadLevel
function Game:LoadLevel(name)
    loadLevel(self, name)
    local out = {}
    local ball = ENTITY.Create(0)
    ENTITY.SetPosition(ball, 0, 300, 0)
    ENTITY.PO_Create(ball, 1, 1)
    local body = ENTITY.PO_GetPhysicsBody(ball)
    local kind, index = PHYSICS.GetHavokBodyInfo(body)
    table.insert(out, "info=" .. kind .. "," .. tostring(index == ball))
    table.insert(out, "rot=" .. Show(PHYSICS.GetHavokBodyRotation(body)))
    PHYSICS.SetHavokBodyPosition(body, 5, 300, 5)
    table.insert(out, "pos=" .. Show(PHYSICS.GetHavokBodyPosition(body)))
    PHYSICS.SetHavokBodyVelocity(body, 0, 0, 0)
    PHYSICS.WarmUp(0)
    PHYSICS.WarmUp(0.5)
    local vx, vy, vz = PHYSICS.GetHavokBodyVelocity(body)
    table.insert(out, "fall=" .. Show(vx, vy, vz))
    PHYSICS.PinHavokBody(body)
    PHYSICS.SetHavokBodyVelocity(body, 1, 1, 1)
    local kept = select(2, PHYSICS.GetHavokBodyVelocity(body))
    table.insert(out, "pinned=" .. Show(PHYSICS.IsHavokBodyPinned(body), kept))
    local forged = ToLightUD(4096)
    table.insert(out, "nil=" .. Show(PHYSICS.GetHavokBodyInfo(nil)) .. "/" .. Show(PHYSICS.IsHavokBodyPinned(nil)))
    table.insert(out, "forged=" .. Show(PHYSICS.GetHavokBodyInfo(forged)) .. "/"
        .. Show(PHYSICS.IsHavokBodyPinned(forged)) .. "/" .. Show(PHYSICS.GetHavokBodyPosition(forged)) .. "/"
        .. Show(PHYSICS.IsHavokBodyInWorld(forged)))
    ENTITY.PO_Remove(ball)
    table.insert(out, "stale=" .. Show(PHYSICS.GetHavokBodyInfo(body)) .. "/"
        .. Show(PHYSICS.GetHavokBodyRotation(body)))
    PHYSICS.SetMaxRecursiveActivationDistance(-5)
    PHYSICS.StaticMeshGroupEnable(200, false)
    PHYSICS.ActiveMeshGroupActivate(200)
    MsgBox("Bodies: " .. table.concat(out, " "))
end
)");
    server.Start();
    // The fall of -9.81 is 19.62 times the 0.5 s that WarmUp(0.5) steps. The pinned body keeps
    // that -9.81 although its velocity was then set to 1,1,1. The forged and stale handles read
    // back defaults, such as a kind of 0 and a zero position.
    const std::string expected = "Script Message: Bodies: info=1,true rot=-1.00,0.00,0.00,0.00 "
                                 "pos=5.00,300.00,5.00 fall=0.00,-9.81,0.00 pinned=true,-9.81 nil=0.00/true "
                                 "forged=0.00/true/0.00,0.00,0.00/false stale=0.00/1.00,0.00,0.00,0.00";
    ASSERT_TRUE(server.WaitForOutput(expected)) << server.Output();
    ASSERT_TRUE(server.WaitForOutput("Map DM_Sacred")) << server.Output();
    // The carriage return ends the console command the way Enter would.
    server.Type("quit\r");
    EXPECT_EQ(server.WaitForExit(), 0) << server.Output();
}

} // namespace
