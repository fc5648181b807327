/*
 * Calls every ENTITY entry whose name starts with PO_ from a LoadLevel hook on the real server,
 * with a live entity, a released one, out-of-range, NaN, huge and string indices and arguments of
 * each type, counting the calls and any error other than Lua's argument error. All results go into
 * one MsgBox line matched verbatim, after which the console's quit must end the server with exit
 * code 0.
 */
#include "e2e/ServerProcess.h"

#include <gtest/gtest.h>

namespace {

// Every physics-object entry on the real server, with good and bad entities
// and arguments: until entities get physics objects each answers as for an
// absent one, wrong value types raise the argument error, and the server
// quits cleanly.
TEST(EntityPhysicsE2E, PhysicsObjectEntriesRunOnTheServer)
{
    ServerProcess server;
    // The calls made without pcall must not raise at all: an error there would end the hook before
    // MsgBox, and the expected line would never appear.
    server.AppendToLoader(R"(
local loadLevel = Game.LoadLevel
function Game:LoadLevel(name)
    loadLevel(self, name)
    local out = {}
    local a = ENTITY.Create(0)
    local gone = ENTITY.Create(0)
    ENTITY.SetPosition(a, 1, 2, 3)
    ENTITY.Release(gone)
    ENTITY.PO_Create(a, 100, -1, -1, false)
    ENTITY.PO_Enable(a)
    ENTITY.PO_SetSightParams(a, 30, 2, 90)
    ENTITY.PO_Impulse(a, 0, 0, 0, 10000, 0, 0)
    ENTITY.PO_SetCollisionGroup(a, 0)
    ENTITY.PO_AddAction(a, 4)
    table.insert(out, "exist=" .. tostring(ENTITY.PO_Exist(a)))
    table.insert(out, "type=" .. ENTITY.PO_GetType(a) .. " fixed=" .. tostring(ENTITY.PO_IsFixed(a)))
    local onFloor, nx, ny, nz = ENTITY.PO_IsOnFloor(a)
    table.insert(out, string.format("floor=%s,%g,%g,%g", tostring(onFloor), nx, ny, nz))
    table.insert(out, string.format("feet=%g,%g,%g", ENTITY.PO_GetPawnFloorPos(a)))
    table.insert(out, "trace=" .. select('#', ENTITY.PO_LineTrace(a, 0, 0, -5, 0, 0, 5)))
    -- Every entry with every kind of entity, and with arguments of each kind.
    local long = string.rep("7", 10000)
    local entities = {a, 0, -1, 2147483648, gone, 0/0, 1e300, "7"}
    local calls, failures = 0, 0
    local function try(...)
        local ok, err = pcall(...)
        if not ok and not string.find(err, "bad argument #%d") then failures = failures + 1 end
    end
    for name, entry in pairs(ENTITY) do
        if string.sub(name, 1, 3) == "PO_" then
            for _, e in ipairs(entities) do
                entry(e)
                entry(e, 1, 2, 3, 4, 5, 6, 7)
                entry(e, 0/0, 1e300, -1, 0.01, 10000, 0, 0)
                -- Booleans where numbers are read raise the argument error.
                try(entry, e, true, 0/0, 1e300, -1, 0, 0, 0)
                try(entry, e, false, 10000, 0.01, 0, 0, 0)
                calls = calls + 5
            end
            entry()
            entry(nil, nil, nil)
            entry(a, long, long, long)
            try(entry, a, long .. "x", {}, "y")
            local ok, err = pcall(entry, {})
            if ok or not string.find(err, "bad argument #1") then failures = failures + 1 end
        end
    end
    table.insert(out, "calls=" .. calls .. " failures=" .. failures)
    local ok, err = pcall(ENTITY.PO_Impulse, a, 1, 2, 3, 0, "x")
    table.insert(out, "bad=" .. tostring(ok) .. "," .. tostring(string.find(err, "bad argument #6") ~= nil))
    ENTITY.PO_Remove(a)
    MsgBox("Bodies: " .. table.concat(out, " "))
end
)");
    server.Start();
    // calls=2560 is 40 per PO_ entry, 8 entity values times 5 counted calls, so the test expects
    // 64 such entries in ENTITY and this number moves with each one added or removed; the order
    // pairs visits them in does not change it. feet=1,2,3 is the position set before PO_Create,
    // and trace=1 the number of values PO_LineTrace returns.
    const std::string expected = "Script Message: Bodies: exist=false type=-1 fixed=true floor=false,0,1,0 "
                                 "feet=1,2,3 trace=1 calls=2560 failures=0 bad=false,true";
    ASSERT_TRUE(server.WaitForOutput(expected)) << server.Output();
    ASSERT_TRUE(server.WaitForOutput("Map DM_Sacred")) << server.Output();
    server.Type("quit\r");
    EXPECT_EQ(server.WaitForExit(), 0) << server.Output();
}

} // namespace
