-- The console command "boom": a blast by the level's glass pane, then one by
-- the crate, on the side of the destructible column. The console shows the
-- game messages the blasts raise, as the scripts receive them: EXPLOSION
-- for every entity reached, BROKEN_GLASS for the pane, EXPLODEMESH for a
-- column whose mesh group asks for it.

Boom = {
    pane = "glass_skylight",
    crate = "crate_phys",
    -- From the crate's centre towards the column in hall A's west corner,
    -- so that the column's group is within the blast's reach.
    crateOffset = { -1, 0, 1 },
    strength = 200,
    radius = 4,
    damage = 50,
}

local function Say(text)
    DSConsole_AddMessage(text)
end

local function NameOf(entity)
    local name = entity and entity ~= 0 and ENTITY.GetName(entity) or ""
    if name == "" then
        return "#" .. tostring(entity)
    end
    return name
end

-- A blast at the centre of the named entity moved by the offset.
function Boom.By(name, offset)
    local entity = WORLD.FindEntityByName(name)
    if entity == 0 then
        Say("Boom: no " .. name)
        return
    end
    local x, y, z = ENTITY.GetCenter(entity)
    x, y, z = x + offset[1], y + offset[2], z + offset[3]
    Say(string.format("Boom by %s at %.2f,%.2f,%.2f", name, x, y, z))
    WORLD.Explosion2(x, y, z, Boom.strength, Boom.radius, -1, 0, Boom.damage)
end

function Boom.Fire()
    Boom.By(Boom.pane, { 0, 0, 0 })
    Boom.By(Boom.crate, Boom.crateOffset)
end

local getMsg = Game_GetMsg
function Game_GetMsg(name, a, b, c, d, e, f, g, h, i, j)
    getMsg(name, a, b, c, d, e, f, g, h, i, j)
    if name == "EXPLOSION" then
        Say(string.format("EXPLOSION: %s at %.2f,%.2f,%.2f serial %d owner %d value %d damage %.2f", NameOf(a),
            b, c, d, e, f, g, h))
    elseif name == "BROKEN_GLASS" then
        Say(string.format("BROKEN_GLASS at %.2f,%.2f,%.2f frame %d", a, b, c, d))
    elseif name == "EXPLODEMESH" then
        Say(string.format("EXPLODEMESH: group %d at %.2f,%.2f,%.2f", a, b, c, d))
    end
end

table.insert(ConsoleCommands, { name = "boom", text = "sets off a blast by the glass pane and one by the crate" })

local onCommand = Hud_OnConsoleCommand
function Hud_OnConsoleCommand(text)
    local _, _, name = string.find(text, "^%s*(%S+)")
    if name and string.lower(name) == "boom" then
        Hud.lastCommand = text
        Boom.Fire()
        return
    end
    onCommand(text)
end
