-- The demo's players and chat. A connecting client gets a player entity and
-- a welcome; what one client says reaches everybody and the console.
--
-- Script messages start with their kind as text ("s"), then:
--   welcome  server -> client: text
--   say      client -> server: text
--            server -> clients: the speaker's client id ("b"), text
--   notice   server -> client: text

Players = {
    model = "player",
    spawn = { 0, 2, 0 },
    -- Where the players' feet stand, by client id (modulo their count):
    -- clear lanes along +z in the first hall, off the crate and the pillar.
    spots = { { 3, 0, 1.5 }, { 6.5, 0, 1.5 }, { 11, 0, 1.5 }, { 13.5, 0, 1.5 } },
    -- A player's head is 2.0 above its feet (size 1.0); placed a little
    -- higher, the feet clear the floor's skin and the player drops onto it.
    headHeight = 2.1,
    -- The longest chat line relayed.
    maxSay = 200,
    -- Lines relayed per client: a burst, then a few a second; the rest are
    -- dropped, and the sender is told once per run of dropped lines.
    sayBurst = 5,
    sayPerSecond = 2,
}

local function Say(text)
    DSConsole_AddMessage(text)
end

-- Makes the client's player: the entity, its body in the physics world,
-- synchronised with its bones, named in its synchro string and watched for
-- falling into a death zone. Nil when no player could be made. Movement and
-- the rest of a player's life build on this.
function Players.Spawn(clientId)
    local player = CreatePlayer(Players.model, true)
    if not player then
        Say("Player " .. tostring(clientId) .. " has no body")
        return nil
    end
    ENTITY.SetPosition(player, Players.spawn[1], Players.spawn[2], Players.spawn[3])
    ENTITY.PO_Enable(player, true)
    Players.Place(player, clientId)
    ENTITY.EnableNetworkSynchronization(player, true, true)
    ENTITY.SetSynchroString(player, "player " .. tostring(clientId))
    ENTITY.EnableDeathZoneTest(player, true)
    return player
end

-- Stands the player on its spot; the movement controller takes it from there.
function Players.Place(player, clientId)
    local spot = Players.spots[math.fmod(clientId, table.getn(Players.spots)) + 1]
    ENTITY.PO_SetPawnHeadPos(player, spot[1], spot[2] + Players.headHeight, spot[3])
end

local function Send(clientId, kind, ...)
    local message = NET.MsgCreate()
    NET.MsgWriteVar(message, "s", kind)
    for i = 1, select("#", ...), 2 do
        NET.MsgWriteVar(message, select(i, ...), (select(i + 1, ...)))
    end
    -- 255 reaches every client; another id only that one.
    NET.MsgSend(message, true, clientId ~= 255, clientId)
end

function Players.OnConnect(clientId)
    local record = Game.players[clientId]
    if record then
        record.entity = Players.Spawn(clientId)
    end
    Send(clientId, "welcome", "s", "Welcome to " .. tostring(Game.levelName) .. ", player " .. tostring(clientId))
end

function Players.OnDisconnect(record)
    if record and record.entity then
        ENTITY.Release(record.entity)
    end
end

-- A new level took the old entities with it.
function Players.RespawnAll()
    for clientId, record in pairs(Game.players) do
        record.entity = Players.Spawn(clientId)
    end
end

-- A player that fell into a death zone starts again at the spawn point.
function Players.OnDeathZone(entity)
    for clientId, record in pairs(Game.players) do
        if record.entity == entity then
            Players.Place(entity, clientId)
            ENTITY.EnableDeathZoneTest(entity, true)
            Say("Player " .. tostring(clientId) .. " fell")
        end
    end
end

local Received = {}

-- Takes one line from the client's budget (refilled by game time); false
-- when the line is to be dropped.
local function MaySay(record)
    local now = Game.time
    local tokens = (record.sayTokens or Players.sayBurst) + (now - (record.sayTime or now)) * Players.sayPerSecond
    record.sayTokens = math.min(tokens, Players.sayBurst)
    record.sayTime = now
    if record.sayTokens < 1 then
        return false
    end
    record.sayTokens = record.sayTokens - 1
    return true
end

function Received.say(message, clientId)
    local text = NET.MsgReadVar(message, "s")
    local record = Game.players[clientId]
    if not text or text == "" or not record then
        return
    end
    if not MaySay(record) then
        if not record.sayDropped then
            record.sayDropped = true
            Send(clientId, "notice", "s", "Too many lines: the rest are dropped")
        end
        return
    end
    record.sayDropped = false
    -- Control characters (C0, and C1 as 0x80-0x9F, which some terminals take
    -- as escapes too) would steer the consoles that show the line.
    text = string.gsub(string.sub(text, 1, Players.maxSay), "[%c\128-\159]", "?")
    Say("Player " .. tostring(clientId) .. " says: " .. text)
    Send(255, "say", "b", clientId, "s", text)
end

function Players.OnScriptMessage(message, clientId)
    local kind = NET.MsgReadVar(message, "s")
    local handler = kind and Received[kind]
    if handler then
        handler(message, clientId)
    end
end
