-- The console command "kill <client>": the client's player drops where it
-- stands as a ragdoll (built from the player model's player.hke and
-- player.rde), and once it lies still the console tells where its pelvis and
-- head came to rest.

Kill = {
    -- The player model's joints that carry ragdoll bodies, by index in its
    -- skeleton (root 0, pelvis 1, spine 2, head 3, leg_l 4, leg_r 5).
    pelvis = 1,
    head = 3,
    -- The group of falling ragdolls: they land on the level, and unlike the
    -- default group 6 (a ragdoll following its animation) do not pass
    -- through it.
    group = 10,
    -- A sideways nudge to the head, so the body topples rather than stands.
    nudge = 1.5,
    -- Still: the pelvis moved less than this over one check period.
    stillDistance = 0.1,
    checkSeconds = 0.5,
    -- A ragdoll still moving after this long is reported as it is.
    maxSeconds = 10,
    -- The players being watched until they lie still, by client id.
    falling = {},
}

local function Say(text)
    DSConsole_AddMessage(text)
end

local function JointText(entity, joint)
    local x, y, z = MDL.GetRagdollJointPos(entity, joint)
    return string.format("%.2f,%.2f,%.2f", x, y, z), x, y, z
end

function Kill.Player(clientId)
    local record = clientId and Game.players[clientId]
    local entity = record and record.entity
    if not entity or entity == 0 then
        Say("No player for client " .. tostring(clientId))
        return
    end
    -- Group 0 means the model has no ragdoll at all.
    if MDL.GetRagdollCollisionGroup(entity) == 0 then
        Say("Player " .. clientId .. " has no ragdoll")
        return
    end
    if record.down == entity then
        Say("Player " .. clientId .. " is down already")
        return
    end
    -- The movement body would hold the ragdoll up from inside.
    ENTITY.PO_Enable(entity, false)
    MDL.EnableRagdoll(entity, true, Kill.group)
    record.down = entity
    MDL.ApplyVelocitiesToJoint(entity, Kill.head, Kill.nudge, 0, 0, 0, 0, 0)
    local _, x, y, z = JointText(entity, Kill.pelvis)
    Kill.falling[clientId] = { entity = entity, time = 0, sinceCheck = 0, x = x, y = y, z = z }
    Say("Player " .. clientId .. " falls as a ragdoll")
end

function Kill.Tick(delta)
    for clientId, watch in pairs(Kill.falling) do
        local record = Game.players[clientId]
        if not record or record.entity ~= watch.entity then
            -- Gone with its client or replaced by a new player.
            Kill.falling[clientId] = nil
        else
            watch.time = watch.time + delta
            watch.sinceCheck = watch.sinceCheck + delta
            if watch.sinceCheck >= Kill.checkSeconds then
                watch.sinceCheck = 0
                local pelvis, x, y, z = JointText(watch.entity, Kill.pelvis)
                local moved = math.sqrt((x - watch.x) ^ 2 + (y - watch.y) ^ 2 + (z - watch.z) ^ 2)
                watch.x, watch.y, watch.z = x, y, z
                if moved < Kill.stillDistance or watch.time >= Kill.maxSeconds then
                    Kill.falling[clientId] = nil
                    Say("Player " .. clientId .. " lies at pelvis " .. pelvis .. " head " ..
                        JointText(watch.entity, Kill.head))
                end
            end
        end
    end
end

local tick = Game_Tick
function Game_Tick(delta)
    tick(delta)
    Kill.Tick(delta)
end

table.insert(ConsoleCommands, { name = "kill", text = "kill <client>: drops the client's player as a ragdoll" })

local onCommand = Hud_OnConsoleCommand
function Hud_OnConsoleCommand(text)
    local _, _, name, argument = string.find(text, "^%s*(%S+)%s*(%S*)")
    if name and string.lower(name) == "kill" then
        Hud.lastCommand = text
        local clientId = tonumber(argument)
        if clientId then
            Kill.Player(clientId)
        else
            Say("Usage: kill <client>")
        end
        return
    end
    onCommand(text)
end
