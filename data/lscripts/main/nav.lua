-- The demo level's navigation: the route from hall A to hall B that the
-- console command "path" prints and the patrolling bot walks.
-- Game:LoadLevel loads the level's waypoint sets (WPT.Load); the console
-- command "nav zones" loads its zones and portals instead, "nav sets" the
-- waypoint sets again.

Nav = {
    -- The route's ends, at the waypoints' height: navgen lays the waypoints
    -- out this high above the floor.
    height = 0.75,
    hallA = { 2, 0.75, 12 },
    hallB = { 28, 0.75, 4 },
    -- A path hands out each of its points once; this bounds the walk.
    maxPoints = 1000,
}

local function Say(text)
    DSConsole_AddMessage(text)
end

-- Whether the path libraries are there to ask.
function Nav.Available()
    return PATH ~= nil and PATH.Create ~= nil and PATH.GetShortest ~= nil and PATH.GetNextPoint ~= nil and
        PATH.IsFinished ~= nil and PATH.Release ~= nil
end

-- The navigation in use: a path handle is a number with waypoint sets and a
-- userdata with zones and portals.
function Nav.Mode()
    if not Nav.Available() then
        return "none"
    end
    local path = PATH.Create()
    local mode = type(path) == "number" and "waypoint sets" or "zones and portals"
    PATH.Release(path)
    return mode
end

-- The level's navigation files, named after its .wpm: "sets" the waypoint
-- sets (the .wps in levels.pak, the .fls loose beside the level), "zones"
-- the zones and portals (the _zones.wpm in levels.pak, the _zones.flm loose),
-- which WPT.Load falls back to when no .wps goes by that name.
function Nav.Load(kind)
    if not (WPT and WPT.Load) or Game.levelName == "" then
        return false
    end
    local level = string.lower(Game.levelName)
    local name = level
    if kind == "zones" then
        name = level .. "_zones"
    end
    WPT.Load("../data/levels/" .. level .. "/" .. name .. ".wpm")
    return true
end

-- The length of the shortest path between two points and its points, walked
-- out of a path object; 0 and no points when there is no route.
function Nav.Route(from, to)
    if not Nav.Available() then
        return 0, {}
    end
    local path = PATH.Create()
    local length = PATH.GetShortest(path, from[1], from[2], from[3], to[1], to[2], to[3])
    local points = {}
    while PATH.IsFinished(path) == 0 and table.getn(points) < Nav.maxPoints do
        local x, y, z = PATH.GetNextPoint(path)
        table.insert(points, { x, y, z })
    end
    PATH.Release(path)
    -- No route: a length of 0 (or the largest float), or a path without points.
    if not (length > 0 and length < 1e30) or table.getn(points) == 0 then
        return 0, {}
    end
    return length, points
end

local function Point(p)
    return string.format("%.2f,%.2f,%.2f", p[1], p[2], p[3])
end

-- The console command "path": the navigation in use, the length of the
-- route from hall A to hall B (Nav.hallA to Nav.hallB) and its points in
-- walking order.
function Nav.PrintRoute()
    local head = "Path from hall A to hall B by " .. Nav.Mode() .. ": "
    local length, points = Nav.Route(Nav.hallA, Nav.hallB)
    if table.getn(points) == 0 then
        Say(head .. "no route")
        return
    end
    Say(head .. string.format("length %.2f, %d points", length, table.getn(points)))
    for i, p in ipairs(points) do
        Say("Path point " .. i .. ": " .. Point(p))
    end
    Say("Path end")
end

-- The console command "nav": "nav zones" or "nav sets" loads that
-- navigation of the level and says which is in use.
function Nav.Switch(kind)
    if kind ~= "zones" and kind ~= "sets" then
        Say("Usage: nav zones | nav sets")
        return
    end
    Nav.Load(kind)
    Say("Navigation: " .. Nav.Mode())
end

table.insert(ConsoleCommands, { name = "path", text = "prints the route from hall A to hall B" })
table.insert(ConsoleCommands, { name = "nav", text = "nav zones | nav sets: the navigation the level uses" })

local onCommand = Hud_OnConsoleCommand
function Hud_OnConsoleCommand(text)
    local _, _, name, argument = string.find(text, "^%s*(%S+)%s*(%S*)")
    name = name and string.lower(name)
    if name == "path" then
        Hud.lastCommand = text
        Nav.PrintRoute()
        return
    elseif name == "nav" then
        Hud.lastCommand = text
        Nav.Switch(string.lower(argument))
        return
    end
    onCommand(text)
end
