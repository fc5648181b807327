-- The demo level's patrolling bot: a model that walks the navigation route
-- from hall A to hall B and back (Nav.Route), replicated to the clients with
-- its animations ("bot" tells their scripts what it is). Without a route it
-- walks up and down a line in hall A. The console command "bot" sends it
-- away or brings it back. The level's movable crate and the players are
-- replicated too.

Bot = {
    entity = nil,
    time = 0,
    -- Ground points ({x, z}) of the walk and its length.
    route = {},
    length = 0,
    -- The line in hall A, clear of the crate and the pillar, when the level
    -- has no route.
    line = { { 2, 12 }, { 14, 12 } },
    speed = 2,
}

-- The route's points on the ground: the start, then the path's points.
function Bot:PlanRoute()
    local _, points = Nav.Route(Nav.hallA, Nav.hallB)
    local route = {}
    if table.getn(points) > 0 then
        table.insert(route, { Nav.hallA[1], Nav.hallA[3] })
        for _, p in ipairs(points) do
            table.insert(route, { p[1], p[3] })
        end
    else
        route = { self.line[1], self.line[2] }
    end
    self.route = route
    self.length = 0
    for i = 2, table.getn(route) do
        self.length = self.length + math.sqrt((route[i][1] - route[i - 1][1]) ^ 2 + (route[i][2] - route[i - 1][2]) ^ 2)
    end
end

-- The ground point the given distance along the route.
function Bot:PointAt(distance)
    local route = self.route
    for i = 2, table.getn(route) do
        local a, b = route[i - 1], route[i]
        local step = math.sqrt((b[1] - a[1]) ^ 2 + (b[2] - a[2]) ^ 2)
        if distance <= step and step > 0 then
            local t = distance / step
            return a[1] + (b[1] - a[1]) * t, a[2] + (b[2] - a[2]) * t
        end
        distance = distance - step
    end
    local last = route[table.getn(route)]
    return last[1], last[2]
end

function Bot:Create()
    local bot = ENTITY.Create(4, "player", "bot")
    if not bot or bot == 0 then
        return
    end
    self.entity = bot
    self.time = 0
    self:PlanRoute()
    ENTITY.SetPosition(bot, self.route[1][1], 0, self.route[1][2])
    ENTITY.SetSynchroString(bot, "bot")
    ENTITY.EnableNetworkSynchronization(bot, true, true)
end

function Bot:Release()
    if self.entity then
        ENTITY.Release(self.entity)
        self.entity = nil
    end
end

-- Along the route and back at a steady pace.
function Bot:Tick(delta)
    if not self.entity then
        return
    end
    self.time = self.time + delta
    local travelled = 0
    if self.length > 0 then
        travelled = math.fmod(self.time * self.speed, 2 * self.length)
        if travelled > self.length then
            travelled = 2 * self.length - travelled
        end
    end
    local x, z = self:PointAt(travelled)
    ENTITY.SetPosition(self.entity, x, 0, z)
end

-- Level meshes join only with a physics object: a client finds its own copy
-- of the mesh by the object's id.
local function SynchroniseLevelMesh(name)
    local mesh = WORLD.FindEntityByName(name)
    if mesh and mesh ~= 0 and ENTITY.PO_IsEnabled(mesh) then
        ENTITY.SetSynchroString(mesh, name)
        ENTITY.EnableNetworkSynchronization(mesh, true)
    end
end

local loadLevel = Game.LoadLevel
function Game:LoadLevel(name)
    Bot.entity = nil
    loadLevel(self, name)
    if not self.levelFailed then
        SynchroniseLevelMesh("crate_phys")
        Bot:Create()
    end
end

local tick = Game_Tick
function Game_Tick(delta)
    tick(delta)
    Bot:Tick(delta)
end

table.insert(ConsoleCommands, { name = "bot", text = "sends the patrolling bot away, or brings it back" })

local onCommand = Hud_OnConsoleCommand
function Hud_OnConsoleCommand(text)
    local _, _, name = string.find(text, "^%s*(%S+)")
    if name and string.lower(name) == "bot" then
        Hud.lastCommand = text
        if Bot.entity then
            Bot:Release()
            DSConsole_AddMessage("Bot sent away")
        else
            Bot:Create()
            DSConsole_AddMessage("Bot is back")
        end
        return
    end
    onCommand(text)
end

-- A player's model, once the rules give the client one, is replicated.
local afterConnected = Game.AfterNewClientConnected
function Game:AfterNewClientConnected(clientId)
    afterConnected(self, clientId)
    local player = self.players[clientId]
    if player and player.entity and player.entity ~= 0 then
        ENTITY.SetSynchroString(player.entity, "player")
        ENTITY.EnableNetworkSynchronization(player.entity, true)
    end
end
