-- What the demo shows of the level and its players: the level's portals
-- when it loads, players running, and the console command "trace", which
-- casts a line through the level and tells what it hits first.
--
--   trace                 straight down onto hall a's floor
--   trace x y z x2 y2 z2  from the first point to the second

Survey = {
    -- Clear of the players' spots, the crate and the pillar.
    trace = { 12, 3, 3, 12, -3, 3 },
    run = "run",
}

local function Say(text)
    DSConsole_AddMessage(text)
end

local function NameOf(entity)
    local name = entity and ENTITY.GetName(entity) or ""
    if name == "" then
        return "#" .. tostring(entity)
    end
    return name
end

function Survey.ListPortals()
    local portals = WORLD.EnumeratePortals()
    local antiPortals = WORLD.EnumerateAntiPortals()
    Say("Portals (" .. table.getn(portals) .. "): " .. table.concat(portals, ", "))
    Say("Anti-portals (" .. table.getn(antiPortals) .. "): " .. table.concat(antiPortals, ", "))
end

-- The text of one trace, hit or miss.
function Survey.Trace(x, y, z, x2, y2, z2)
    local from = string.format("%.2f,%.2f,%.2f to %.2f,%.2f,%.2f", x, y, z, x2, y2, z2)
    local hit, distance, hx, hy, hz, nx, ny, nz, body, owner = WORLD.LineTrace(x, y, z, x2, y2, z2)
    if not hit then
        return "Trace " .. from .. " hits nothing"
    end
    local what = owner and (NameOf(owner) .. " (entity " .. owner .. ")") or "a body of no entity"
    return string.format("Trace %s hits %s at %.2f,%.2f,%.2f distance %.2f normal %.2f,%.2f,%.2f", from, what,
        hx, hy, hz, distance, nx, ny, nz)
end

local function TraceCommand(text)
    local numbers = {}
    local at = 1
    while true do
        local s, e = string.find(text, "%S+", at)
        if not s then break end
        local value = tonumber(string.sub(text, s, e))
        if value then table.insert(numbers, value) end
        at = e + 1
    end
    local line = Survey.trace
    if table.getn(numbers) == 6 then
        line = numbers
    elseif table.getn(numbers) > 0 then
        Say("Usage: trace [x y z x2 y2 z2]")
        return
    end
    Say(Survey.Trace(line[1], line[2], line[3], line[4], line[5], line[6]))
end

local loadLevel = Game.LoadLevel
function Game:LoadLevel(name)
    loadLevel(self, name)
    if not self.levelFailed then
        Survey.ListPortals()
    end
end

-- Every player's Model plays the run, looping.
local spawn = Players.Spawn
function Players.Spawn(clientId)
    local player = spawn(clientId)
    if player then
        local animation = MDL.SetAnim(player, Survey.run, true)
        Say("Player " .. tostring(clientId) .. " plays " .. Survey.run .. " (animation " .. animation .. ")")
    end
    return player
end

table.insert(ConsoleCommands, { name = "trace", text = "casts a line through the level: trace [x y z x2 y2 z2]" })

local onCommand = Hud_OnConsoleCommand
function Hud_OnConsoleCommand(text)
    local _, _, name = string.find(text, "^%s*(%S+)")
    if name and string.lower(name) == "trace" then
        Hud.lastCommand = text
        TraceCommand(string.sub(text, string.find(text, name, 1, true) + string.len(name)))
        return
    end
    onCommand(text)
end
