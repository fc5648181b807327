/*
 * Runs entity, player-speed and point-array script entries inside a LoadLevel hook on the real
 * server, joins each result into one MsgBox line that is matched verbatim, then quits through the
 * console and expects exit code 0. The hook calls the saved original LoadLevel first, so the level
 * is loaded before any entry runs.
 */
#include "e2e/ServerProcess.h"

#include <gtest/gtest.h>

namespace {

// Game scripts on the real server: entities made, moved, turned and parented,
// the player speed set on the physics engine, point arrays with forged and
// deleted handles; then the server quits cleanly.
TEST(EntityBindingsE2E, ScriptEntriesRunOnTheServer)
{
    ServerProcess server;
    server.AppendToLoader(R"(
local loadLevel = Game.LoadLevel
function Game:LoadLevel(name)
    loadLevel(self, name)
    local out = {}
    local a = ENTITY.Create(0)
    local b, b2 = ENTITY.Create(0)
    table.insert(out, "next=" .. tostring(b == a + 1 and b2 == b))
    table.insert(out, "light=" .. ENTITY.Create(2))
    ENTITY.SetPosition(a, 1, 2, 3)
    ENTITY.SetRotation(a, 0, 0.5, 0)
    local x, y, z = ENTITY.GetPosition(a)
    table.insert(out, string.format("pos=%g,%g,%g", x, y, z))
    local rx, ry, rz = ENTITY.GetRotation(a)
    table.insert(out, string.format("rot=%.3f", ry))
    ENTITY.RegisterChild(a, b)
    ENTITY.RegisterChild(b, a)
    table.insert(out, string.format("child=%g,%g,%g", ENTITY.TransformLocalPointToWorld(b, 0, 0, 0)))
    ENTITY.SetVelocity(a, 9999, 0, 0)
    SetPlayerSpeed(12)
    local speed, jump = GetPlayerSpeed()
    table.insert(out, string.format("speed=%g jumpkept=%s", speed, tostring(jump > 0)))
    local p = VARRAY.Create()
    VARRAY.AddPoint(p, 0, 0, 0)
    VARRAY.AddPoint(p, 2, 4, 6)
    VARRAY.AddPoint(ToLightUD(12345), 1, 1, 1)
    local bx, by, bz = VARRAY.GetBezierPoint(p, 0.5)
    table.insert(out, string.format("bezier=%g,%g,%g", bx, by, bz))
    VARRAY.Delete(p)
    VARRAY.Delete(p)
    table.insert(out, "deleted=" .. VARRAY.GetBezierPoint(p, 0.5))
    local angle = VectorAngle(3, 3, 3, 3, 3, 3)
    table.insert(out, "angle=" .. tostring(angle == angle and angle < 0.01))
    for _, index in ipairs({0, -1, 2147483648, 99999}) do
        ENTITY.SetPosition(index, 1, 1, 1)
        ENTITY.RegisterChild(index, a)
    end
    ENTITY.SetSynchroString(a, "abc")
    ENTITY.EnableNetworkSynchronization(a, true, true)
    ENTITY.EnableDeathZoneTest(a)
    ENTITY.Tick(a)
    table.insert(out, "synchro=" .. ENTITY.GetSynchroString(a) .. "," .. tostring(ENTITY.IsWater(a)) .. "," ..
                      tostring(ENTITY.ExplodeItem(a, "parts")) .. "," .. ENTITY.DamageItem(a) .. "," ..
                      ENTITY.EnableCollisionsToAll())
    -- Bad arguments: missing entities answer with defaults, wrong types raise
    -- the argument error.
    local long = string.rep("x", 10000)
    local bad = 0
    for _, index in ipairs({0, -1, 2147483648, 0/0, 1e300}) do
        ENTITY.SetPosition(index, 0/0, 1, 1)
        ENTITY.SetSynchroString(index, long)
        if ENTITY.GetType(index) ~= 0 or ENTITY.IsDrawEnabled(index) ~= true then bad = bad + 1 end
    end
    ENTITY.SetSynchroString(a, long)
    local ok, err = pcall(ENTITY.SetPosition, a, {})
    table.insert(out, "bad=" .. bad .. "," .. tostring(ok) .. "," .. tostring(string.find(err, "bad argument #2") ~= nil))
    ENTITY.Release(b)
    table.insert(out, "released=" .. tostring(ENTITY.Exist(b)))
    MsgBox("Entities: " .. table.concat(out, " "))
end
)");
    server.Start();
    // Traced values: next=true needs the second Create to give a+1 and to return it twice;
    // child=1,2,3 is b's local origin in the world after a, at 1,2,3, became its parent, despite
    // the reverse registration; bezier=1,2,3 is the midpoint of (0,0,0) and (2,4,6) at 0.5, so the
    // point sent to the forged handle 12345 was not added; deleted=0 follows the double Delete;
    // bad=0,false,true means no bad index changed the type or draw defaults and the table argument
    // failed as argument #2.
    const std::string expected = "Script Message: Entities: next=true light=0 pos=1,2,3 rot=0.500 child=1,2,3 "
                                 "speed=12 jumpkept=true bezier=1,2,3 deleted=0 angle=true "
                                 "synchro=abc,false,nil,0,0 bad=0,false,true released=true";
    ASSERT_TRUE(server.WaitForOutput(expected)) << server.Output();
    ASSERT_TRUE(server.WaitForOutput("Map DM_Sacred")) << server.Output();
    server.Type("quit\r");
    // Exit code 0 shows the negative, huge and NaN indices and the 10000-character synchro strings
    // left the server able to quit normally.
    EXPECT_EQ(server.WaitForExit(), 0) << server.Output();
}

} // namespace
