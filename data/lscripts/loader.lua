-- The demo game: a small deathmatch. The engine calls the functions below;
-- later data adds levels and rules to them.

DuskMenu = {
    host = "",
    playerName = "Player",
    speed = 0,
    port = 3455,
    mapsOnServer = {},
}

Hud = {
    lastCommand = "",
}

Game = {
    levelName = "",
    state = 0,
    time = 0,
    players = {},
    playerCount = 0,
    frags = {},
}

local function Say(text)
    DSConsole_AddMessage(text)
end

-- The listing mode: waiting (1) while nobody plays, playing (2) once
-- somebody does; the server starts closed (mode 0) until the first join.
local function UpdateListingMode()
    GAMESPY.SetGameMode(Game.playerCount > 0 and 2 or 1)
end

DoFile("../Data/LScripts/Main/Players.lua")
DoFile("../Data/LScripts/Main/Showcase.lua")

function Game:Init()
    self.time = 0
    self.players = {}
    self.playerCount = 0
    self.frags = {}
end

-- Where a level's movable meshes stand, by level and mesh name. Such a mesh
-- is made about its own origin, which a level file leaves at the level's
-- origin; a missile flies that origin with a box around it, so the mesh
-- must be centred on it to fly and collide where it is drawn.
Game.stands = {
    dm_sacred = {
        crate_phys = { 4.5, 0.5, 4.5 },
    },
}

local function PlaceStands(level)
    for name, at in pairs(Game.stands[level] or {}) do
        local entity = WORLD.FindEntityByName(name)
        if entity and entity ~= 0 then
            ENTITY.SetPosition(entity, at[1], at[2], at[3])
        end
    end
end

-- Levels live in levels.pak as <name>/<name>.mpk.
function Game:LoadLevel(name)
    self.levelName = name
    self.levelFailed = false
    if WORLD and WORLD.LoadMap then
        local level = string.lower(name)
        -- The movement tuning that the map message hands to every client.
        WORLD.ApplyTweaks()
        WORLD.Release()
        self.levelFailed = WORLD.LoadMap("../Data/Levels/" .. level .. "/" .. level .. ".mpk", name) == false
        -- Placed before the level's physics is built, so that their bodies
        -- are made where they stand and rest there until something moves them.
        PlaceStands(level)
        WORLD.Init()
        -- The level's waypoint-set navigation, named after its .wpm: the
        -- .wps beside the level in levels.pak, the .fls at the same path on
        -- the disk.
        if not self.levelFailed and WPT and WPT.Load then
            WPT.Load("../data/levels/" .. level .. "/" .. level .. ".wpm")
        end
        -- Settle the level's bodies before anyone sees them.
        PHYSICS.WarmUp()
    end
    if self.levelFailed then
        Say("Map " .. name .. " failed to load (" .. tostring(Cfg.GameMode) .. ")")
    else
        Say("Map " .. name .. " (" .. tostring(Cfg.GameMode) .. ")")
        Showcase.Start()
        Players.RespawnAll()
    end
end

-- The map as status shows it: its name, and whether its level file failed.
local function MapStatus()
    if Game.levelFailed then
        return Game.levelName .. " (failed to load)"
    end
    return Game.levelName
end

function Game:Close()
    self.players = {}
    self.playerCount = 0
end

function Game:OnSwitchToState(state)
end

function Game:BeforeChangeGameType(state)
end

function Game:AfterChangeGameType()
end

function Game:AfterWorldSynchronization(fileName, mapName)
    if mapName and mapName ~= "" then
        self.levelName = mapName
    end
end

function Game:OnPlay(started)
    self.time = 0
    self.frags = {}
end

function Game:AfterNewClientConnected(clientId)
    if not self.players[clientId] then
        self.playerCount = self.playerCount + 1
    end
    Players.OnDisconnect(self.players[clientId])
    self.players[clientId] = { frags = 0 }
    Say("Player " .. tostring(clientId) .. " joined")
    Players.OnConnect(clientId)
    Showcase.UpdateListing()
    UpdateListingMode()
end

function Game:AfterClientDisconnected(clientId)
    if self.players[clientId] then
        Players.OnDisconnect(self.players[clientId])
        self.players[clientId] = nil
        self.playerCount = self.playerCount - 1
        Say("Player " .. tostring(clientId) .. " left")
        Showcase.UpdateListing()
        UpdateListingMode()
    end
end

function Game_Tick(delta)
    Game.time = Game.time + delta
    Showcase.Tick(delta)
end

function Game_Tick2(delta)
end

-- The collector paces itself by what the scripts allocate; a forced step on
-- every frame only kept it sweeping an idle server's unchanged heap.
function Game_GC()
end

function Game_GetMsg(name, a, b, c, d)
    if name == "IN_DEATH_ZONE" then
        Players.OnDeathZone(a)
    end
    if name == "FRAG" and Game.players[a] then
        Game.players[a].frags = Game.players[a].frags + 1
        if Cfg.FragLimit > 0 and Game.players[a].frags >= Cfg.FragLimit then
            Say("Player " .. tostring(a) .. " wins the round")
            Game.rounds = (Game.rounds or 0) + 1
            NET.SetGameSpyVariable("rounds", tostring(Game.rounds))
            Game:OnPlay(true)
        end
    end
end

function Game_GetLevelMapSize()
    return 0, 0
end

function Game_InterpretVariable(name, value)
end

-- The demo's own listing key: rounds won since the server started.
function Game_SetupCustomGameSpyVariables()
    NET.SetupGameSpyVariable("rounds", false, tostring(Game.rounds or 0))
end

function Game_BackupServerSettings()
    Game.backup = {
        GameMode = Cfg.GameMode,
        FragLimit = Cfg.FragLimit,
        TimeLimit = Cfg.TimeLimit,
        MaxPlayers = Cfg.MaxPlayers,
    }
end

function CPlayer_SetupAction(entity, actions)
end

function GetNetEvent(message, clientId)
    Players.OnScriptMessage(message, clientId)
end

function AcknowledgeNetMsgDelivery(id)
end

-- The entity index of a client's player, 0 while it has none.
function GetPlayerEntityByClient(clientId)
    local player = Game.players[clientId]
    return player and player.entity or 0
end

-- The mass factor of an active level mesh; nil keeps the default.
function Level_GetActiveMeshesData(meshName)
    return nil
end

-- The network's notices (kind 0) and errors (1, 2 a password is wanted),
-- shown as the engine words them, one console line per line of the text.
function DuskMenu_MultiplayerErrorCallback(kind, text)
    Say(tostring(text))
end

local ConsoleActions = {}

function ConsoleActions.help()
    for i = 1, table.getn(ConsoleCommands) do
        local command = ConsoleCommands[i]
        Say(command.name .. " - " .. command.text)
    end
end

function ConsoleActions.status()
    Say("Map: " .. MapStatus() .. "  Mode: " .. tostring(Cfg.GameMode))
    Say("Players: " .. Game.playerCount .. "/" .. tostring(Cfg.MaxPlayers) ..
        "  Uptime: " .. math.floor(Game.time) .. " s  FPS: " .. R3D.GetFPS())
end

-- Where every client's player stands, by client id, between a numbered
-- head line and the count.
function ConsoleActions.players()
    Game.playerListings = (Game.playerListings or 0) + 1
    Say("Players, listing " .. Game.playerListings .. ":")
    local ids = {}
    for clientId, player in pairs(Game.players) do
        if player.entity and player.entity ~= 0 then
            table.insert(ids, clientId)
        end
    end
    table.sort(ids)
    for i = 1, table.getn(ids) do
        local x, y, z = ENTITY.GetPosition(Game.players[ids[i]].entity)
        Say(string.format("Player %d at %.2f,%.2f,%.2f", ids[i], x, y, z))
    end
    Say(table.getn(ids) .. " players listed")
end

function ConsoleActions.entities()
    Showcase.ListEntities()
end

-- A save that failed ends the server with a failure status: what the run
-- changed in the settings is lost, and a service manager should see it.
function ConsoleActions.quit()
    if Cfg:Save() == false then Exit(1) end
    Exit()
end

function Hud_OnConsoleCommand(text)
    Hud.lastCommand = text
    local _, _, name = string.find(text, "^%s*(%S+)")
    local action = name and ConsoleActions[string.lower(name)]
    if action then
        action()
    elseif name then
        Say("Unknown command: " .. name .. " (type help)")
    end
end

function Hud_OnConsoleTab(text)
    local found = nil
    for i = 1, table.getn(ConsoleCommands) do
        local name = ConsoleCommands[i].name
        if string.sub(name, 1, string.len(text)) == text then
            if found then return end
            found = name
        end
    end
    if found then DSConsole_SetCurrText(found) end
end

-- The demo level's navigation ("path"), which its bot walks.
DoFile("../Data/LScripts/Main/Nav.lua")
-- The demo level's bot and replicated entities.
DoFile("../Data/LScripts/Main/Bot.lua")
DoFile("../Data/LScripts/Main/Launch.lua")
-- The demo's ragdolls ("kill") and its climbing bot.
DoFile("../Data/LScripts/Main/Kill.lua")
DoFile("../Data/LScripts/Main/Climber.lua")
-- The console's blasts ("boom").
DoFile("../Data/LScripts/Main/Boom.lua")
-- Console texts from the language file.
DoFile("../Data/LScripts/Main/Lang.lua")
-- The level's portals at load, running players and the console's "trace".
DoFile("../Data/LScripts/Main/Survey.lua")
-- The level's fog volume, set at load.
DoFile("../Data/LScripts/Main/Fog.lua")
