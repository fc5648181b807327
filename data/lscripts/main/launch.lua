-- The console command "launch": the level's movable crate becomes a
-- missile that sticks at the first thing it meets (kind 0) and flies west
-- across hall A into the west wall, where it stays. Its hit comes back as
-- COLLISION_WITH_OTHER_ENTITY and is printed on the console.
--
-- A missile flies its body's origin with a box of the object's size (1, so
-- 2 across) around it. The crate is made centred on its origin (see
-- Game.stands), so the box it flies, the box blasts find and the crate a
-- client draws stay together. It is first put where it has a clear way
-- west: 2 above the floor, between the pillar and the north wall.

Launch = {
    crate = nil,
    start = { x = 10, y = 2, z = 10.5 },
    -- Units per second along x: west, towards the wall at x = 0.
    speed = -20,
}

function Launch:Fire()
    local crate = WORLD.FindEntityByName("crate_phys")
    if not crate or crate == 0 or not ENTITY.PO_Exist(crate) then
        DSConsole_AddMessage("No crate to launch")
        return
    end
    self.crate = crate
    ENTITY.SetPosition(crate, self.start.x, self.start.y, self.start.z)
    -- The hit is reported only while the object listens for collisions.
    ENTITY.EnableCollisions(crate, true)
    ENTITY.PO_SetMissile(crate, 0)
    ENTITY.SetVelocity(crate, self.speed, 0, 0)
    DSConsole_AddMessage("Crate launched")
end

local getMsg = Game_GetMsg
function Game_GetMsg(name, a, b, c, d, e, f, g, h, i, j)
    getMsg(name, a, b, c, d, e, f, g, h, i, j)
    if name == "COLLISION_WITH_OTHER_ENTITY" and Launch.crate and a == Launch.crate then
        local other = h and h ~= 0 and ENTITY.GetName(h) or "nothing"
        DSConsole_AddMessage(string.format("COLLISION_WITH_OTHER_ENTITY: crate_phys hit %s at %.1f,%.1f,%.1f",
            tostring(other), b, c, d))
    end
end

table.insert(ConsoleCommands, { name = "launch", text = "fires the crate at the west wall, where it sticks" })

local onCommand = Hud_OnConsoleCommand
function Hud_OnConsoleCommand(text)
    local _, _, name = string.find(text, "^%s*(%S+)")
    if name and string.lower(name) == "launch" then
        Hud.lastCommand = text
        Launch:Fire()
        return
    end
    onCommand(text)
end
