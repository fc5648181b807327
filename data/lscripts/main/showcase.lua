-- What the demo level shows off besides the players: a marker that flies
-- along a Bezier path, the listing record for the server browsers, and the
-- "entities" console command.

Showcase = {
    -- Control points of the marker's path and the time one lap takes.
    path = { { -6, 3, -6 }, { -2, 9, 4 }, { 4, 1, 6 }, { 6, 3, -4 } },
    lapSeconds = 8,
    listingSeconds = 5,
    marker = nil,
    sinceListing = 0,
}

function Showcase.Start()
    Showcase.marker = ENTITY.Create(0)
    if Showcase.marker == 0 then
        Showcase.marker = nil
    else
        ENTITY.EnableNetworkSynchronization(Showcase.marker, true)
    end
    Showcase.UpdateListing()
end

-- The point of the path at lap fraction t (0..1). The point array lives for
-- the one call: the server may stop without the game closing, and an array
-- kept between ticks would then never be freed.
function Showcase.PathPoint(t)
    local array = VARRAY.Create()
    for _, p in ipairs(Showcase.path) do
        VARRAY.AddPoint(array, p[1], p[2], p[3])
    end
    local x, y, z = VARRAY.GetBezierPoint(array, t)
    VARRAY.Delete(array)
    return x, y, z
end

function Showcase.Tick(delta)
    if Showcase.marker then
        local lap = math.fmod(Game.time, Showcase.lapSeconds) / Showcase.lapSeconds
        ENTITY.SetPosition(Showcase.marker, Showcase.PathPoint(lap))
    end
    Showcase.sinceListing = Showcase.sinceListing + delta
    if Showcase.sinceListing >= Showcase.listingSeconds then
        Showcase.UpdateListing()
    end
end

-- The record the server listings report: the server, its limits and map,
-- and one slot per player. A limit the configuration leaves out (nil) keeps
-- the record's own.
function Showcase.UpdateListing()
    Showcase.sinceListing = 0
    GAMESPY.SetServerInfo(tostring(DH_VERSION or ""), Cfg.ServerName, Cfg.ServerPassword or "", Game.levelName,
                          Cfg.GameMode, Cfg.MaxPlayers, Cfg.MaxSpectators, Cfg.FragLimit, Cfg.TimeLimit,
                          math.floor(Game.time / 60), "", 0, 0)
    GAMESPY.RemoveAllPlayers()
    local slot = 0
    for clientId, record in pairs(Game.players) do
        if slot < 16 then
            GAMESPY.SetPlayerInfo(slot, "Player " .. tostring(clientId), record.frags, NET.GetClientPing(clientId), 0, 0)
            slot = slot + 1
        end
    end
end

-- Lists the Models of the World: index, name (or file) and position.
function Showcase.ListEntities()
    local models = WORLD.GetEntityList(4)
    local indices = {}
    for index in pairs(models) do
        table.insert(indices, index)
    end
    table.sort(indices)
    DSConsole_AddMessage("Models: " .. table.getn(indices))
    for _, index in ipairs(indices) do
        local name = models[index]
        if name == "" then
            name = ENTITY.GetFileName(index)
        end
        local x, y, z = ENTITY.GetPosition(index)
        DSConsole_AddMessage(string.format("  %d %s (%.1f, %.1f, %.1f)", index, name, x, y, z))
    end
end
