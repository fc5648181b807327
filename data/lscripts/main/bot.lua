-- The demo level's patrolling bot: a model that walks up and down hall A,
-- replicated to the clients with its animations ("bot" tells their scripts
-- what it is). The console command "bot" sends it away or brings it back.
-- The level's movable crate and the players are replicated too.

Bot = {
    entity = nil,
    time = 0,
    -- The patrol line along x in hall A, clear of the crate and the pillar.
    fromX = 2,
    toX = 14,
    z = 12,
    speed = 2,
}

function Bot:Create()
    local bot = ENTITY.Create(4, "player", "bot")
    if not bot or bot == 0 then
        return
    end
    self.entity = bot
    self.time = 0
    ENTITY.SetPosition(bot, self.fromX, 0, self.z)
    ENTITY.SetSynchroString(bot, "bot")
    ENTITY.EnableNetworkSynchronization(bot, true, true)
end

function Bot:Release()
    if self.entity then
        ENTITY.Release(self.entity)
        self.entity = nil
    end
end

-- Back and forth along the line at a steady pace.
function Bot:Tick(delta)
    if not self.entity then
        return
    end
    self.time = self.time + delta
    local length = self.toX - self.fromX
    local travelled = math.fmod(self.time * self.speed, 2 * length)
    if travelled > length then
        travelled = 2 * length - travelled
    end
    ENTITY.SetPosition(self.entity, self.fromX + travelled, 0, self.z)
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
