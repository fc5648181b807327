-- The demo level's second bot, the climber: a player-like model driven by
-- the script movement step (PLAYER.ExecAction). It walks from hall B's east
-- side to the ladder on the east wall, climbs to its top, climbs back down,
-- backs off to its spot and starts again. The console tells each stage with the bot's
-- position. The console command "climber" brings it in, or sends it away: it
-- steps every tick, so it only runs when asked for.

Climber = {
    entity = nil,
    model = "player",
    -- Its spot, facing the ladder ("zone_ladder_east", x 31..32, z 2..3,
    -- 6 high) along +x; head 2.1 above the feet as the players'.
    spot = { 26, 0, 2.5 },
    headHeight = 2.1,
    -- How far up the climb goes before turning back, above the start.
    climbHeight = 4.0,
    -- The longest any stage may take before the bot starts over.
    stageSeconds = 10,
    stage = nil,
    time = 0,
    startY = 0,
}

-- Action bits of the movement step.
local FORWARD = 2
local BACK = 4

-- The sideways vector (0, 0, 1) makes +x the forward direction.
local SIDE = { 0, 0, 1 }

-- Where it looks in each stage: ahead, up the ladder, down it.
local LOOK = {
    walk = { 1, 0, 0 },
    climb = { 1, 1, 0 },
    descend = { 1, -1, 0 },
    back = { 1, 0, 0 },
}
local ACTIONS = { walk = FORWARD, climb = FORWARD, descend = FORWARD, back = BACK }

local function Say(text)
    DSConsole_AddMessage(text)
end

local function Report(what)
    local x, y, z = ENTITY.GetPosition(Climber.entity)
    Say(string.format("Climber %s at %.2f,%.2f,%.2f", what, x, y, z))
end

function Climber:Enter(stage)
    self.stage = stage
    self.time = 0
end

function Climber:Create()
    local bot = CreatePlayer(self.model)
    if not bot then
        return
    end
    self.entity = bot
    ENTITY.PO_Enable(bot, true)
    self:Place()
    ENTITY.SetSynchroString(bot, "climber")
    ENTITY.EnableNetworkSynchronization(bot, true, true)
end

function Climber:Place()
    ENTITY.PO_SetPawnHeadPos(self.entity, self.spot[1], self.spot[2] + self.headHeight, self.spot[3])
    local x, y = ENTITY.GetPosition(self.entity)
    self.startY = y
    self:Enter("walk")
    Report("starts")
end

-- One movement step in the stage's direction, then the stage's end test.
function Climber:Tick(delta)
    if not self.entity then
        return
    end
    self.time = self.time + delta
    local look = LOOK[self.stage]
    ENTITY.PO_SetAction(self.entity, ACTIONS[self.stage])
    PLAYER.ExecAction(self.entity, 0, look[1], look[2], look[3], SIDE[1], SIDE[2], SIDE[3])

    local x, y = ENTITY.GetPosition(self.entity)
    local onLadder = ENTITY.PO_IsOnLadder(self.entity)
    if self.stage == "walk" and onLadder then
        Report("is on the ladder")
        self:Enter("climb")
    elseif self.stage == "climb" and y >= self.startY + self.climbHeight then
        Report("is at the top of the ladder")
        self:Enter("descend")
    elseif self.stage == "descend" and y <= self.startY + 0.1 then
        Report("is back down")
        self:Enter("back")
    elseif self.stage == "back" and x <= self.spot[1] then
        self:Enter("walk")
    elseif self.time >= self.stageSeconds then
        Report("is stuck and starts over")
        self:Place()
    end
end

-- A new level took the old bot with it.
local loadLevel = Game.LoadLevel
function Game:LoadLevel(name)
    Climber.entity = nil
    loadLevel(self, name)
end

local tick = Game_Tick
function Game_Tick(delta)
    tick(delta)
    Climber:Tick(delta)
end

table.insert(ConsoleCommands, { name = "climber", text = "brings in the climbing bot, or sends it away" })

local onCommand = Hud_OnConsoleCommand
function Hud_OnConsoleCommand(text)
    local _, _, name = string.find(text, "^%s*(%S+)")
    if name and string.lower(name) == "climber" then
        Hud.lastCommand = text
        if Climber.entity then
            ENTITY.Release(Climber.entity)
            Climber.entity = nil
            Say("Climber sent away")
        else
            Climber:Create()
        end
        return
    end
    onCommand(text)
end
