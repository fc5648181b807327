// The WPT library: loads a level's navigation files and answers queries on
// whichever structure the level uses (the World's useWaypointGraph switch):
// the waypoint-set graph, where a waypoint is one index and a zone argument
// is ignored, or the zone/portal pathfinder, where it is a zone and a
// waypoint of that zone. The editing entries (WptEditingEntries.cpp) work
// through the renderer's camera and so do nothing on the server.
#include "bindings/NavBindings.h"
#include "bindings/ScriptLibraries.h"
#include "bindings/WptEntries.h"

#include "core/AdminMessages.h"
#include "engine/Engine.h"
#include "fs/FileSystem.h"
#include "script/Script.h"

#include <cfloat>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

// GetLength's own paths, one of each kind, kept for the process and bound to
// the live World's structures: a World the Engine replaced unbinds the graph
// path as its graph goes, and the pathfinder path is made again for the new
// World's pathfinder.
WaypointGPath2& GraphLengthPath(WaypointSetGraph& graph)
{
    static WaypointGPath2 path;
    if (path.GetGraph() != &graph)
        path.SetGraph(&graph);
    return path;
}

NavPathfinderPath& PathfinderLengthPath(WorldNavigation& navigation)
{
    static std::unique_ptr<NavPathfinderPath> path;
    static NavigationWatch maker;
    if (!path || !maker.Watches(navigation)) {
        path = navigation.pathfinder->CreatePath();
        maker.Watch(navigation);
    }
    return *path;
}

int GetLength(lua_State* L)
{
    Script script(L, 0);
    const Vector3 from = PointArg(script, 1);
    const Vector3 to = PointArg(script, 4);
    World* world = EngineWorld();
    float length = 0.0f;
    if (world) {
        WorldNavigation& navigation = NavigationOf(*world);
        if (UsesWaypointGraph(*world)) {
            WaypointGPath2& path = GraphLengthPath(navigation.graph);
            path.Clear();
            length = navigation.graph.FindShortestPath(from, to, &path);
        } else {
            NavPathfinderPath& path = PathfinderLengthPath(navigation);
            path.Clear();
            length = navigation.pathfinder->FindShortestPath(from, to, path);
        }
    }
    script.PushFloat(length);
    return 1;
}

// A navigation file that is there but did not load is named on the console,
// with why, as a damaged level is; the level goes on with what did load. A
// missing file is no news here: the fallback below says so, or the level
// simply has none.
void ReportUnloadedFile(const std::string& file)
{
    if (!gFileSystem.FileExists(file.c_str()))
        return;
    const char* why = gFileSystem.GetFileSize(file.c_str()) == 0 ? "the file is empty"
                                                                  : "its data is cut short or does not fit the format";
    PrintAdminMessage(stderr, "Navigation file damaged: %s: %s\n", file.c_str(), why);
}

// The graph's file, then its floors under the same base name; a failed load
// leaves the graph empty rather than holding what the file gave before it
// broke off.
bool LoadGraph(WaypointSetGraph& graph, const std::string& file, const std::string& base, bool skipAutomatic)
{
    if (!graph.Load(file.c_str(), 1.0f, skipAutomatic)) {
        graph.Clear();
        ReportUnloadedFile(file);
        return false;
    }
    if (!graph.LoadFloors((base + ".fls").c_str(), 1.0f))
        ReportUnloadedFile(base + ".fls");
    return true;
}

int Load(lua_State* L)
{
    Script script(L, 0);
    if (script.IsNil(1))
        return 0;
    const std::string name = script.GetString(1, "");
    const bool skipAutomatic = script.GetBool(2, false);
    World* world = EngineWorld();
    if (!world)
        return 0;
    WorldNavigation& navigation = NavigationOf(*world);
    navigation.graph.Clear();
    navigation.pathfinder->Clear();
    world->useWaypointGraph = 1;

    const size_t wpm = name.find(".wpm");
    if (wpm != std::string::npos) {
        // Text after the extension is dropped.
        const std::string base = name.substr(0, wpm);
        if (LoadGraph(navigation.graph, base + ".wps", base, skipAutomatic))
            return 0;
        PrintAdminMessage(stderr, "Warning! Old waypoint format don't work with savegame!!\n");
        world->useWaypointGraph = 0;
        if (!navigation.pathfinder->Load((base + ".wpm").c_str(), 1.0f, skipAutomatic))
            ReportUnloadedFile(base + ".wpm");
        if (!navigation.pathfinder->LoadFloors((base + ".flm").c_str(), 1.0f))
            ReportUnloadedFile(base + ".flm");
        return 0;
    }
    const size_t wps = name.find(".wps");
    if (wps != std::string::npos)
        LoadGraph(navigation.graph, name, name.substr(0, wps), skipAutomatic);
    return 0;
}

int FlipZ(lua_State* L)
{
    (void)L;
    World* world = EngineWorld();
    if (!world)
        return 0;
    WorldNavigation& navigation = NavigationOf(*world);
    if (UsesWaypointGraph(*world))
        navigation.graph.FlipZ();
    else
        navigation.pathfinder->FlipZ();
    return 0;
}

int GetRandomPoint(lua_State* L)
{
    Script script(L, 0);
    World* world = EngineWorld();
    if (!world)
        return 0;
    // Seeded from the Engine's timer in whole seconds on every call, so two
    // calls in the same second give the same point.
    srand(gEngine->systemInfo.GetMilliseconds() / 1000);
    WorldNavigation& navigation = NavigationOf(*world);
    Vector3 p;
    if (UsesWaypointGraph(*world)) {
        const int n = navigation.graph.waypoints.Count();
        if (n <= 0)
            return 0;
        p = navigation.graph.waypoints[rand() % n].position;
    } else {
        const int zones = world->zones.Count();
        if (zones <= 0)
            return 0;
        const int zone = rand() % zones;
        const int n = navigation.pathfinder->GetWaypointCount(zone);
        if (n <= 0 || !navigation.pathfinder->GetWaypointPosition(zone, rand() % n, p))
            return 0;
    }
    PushPoint(script, Vector3(p.x + 1.0f, p.y, p.z - 1.0f));
    return 3;
}

int GetClosest(lua_State* L)
{
    Script script(L, 0);
    const Vector3 point = PointArg(script, 1);
    World* world = EngineWorld();
    int zone = -1;
    int waypoint = -1;
    float distance = FLT_MAX;
    if (world && UsesWaypointGraph(*world)) {
        zone = 0;
        NavigationOf(*world).graph.GetClosest(point, waypoint, distance);
    } else if (world) {
        NavigationOf(*world).pathfinder->GetClosest(point, zone, waypoint, distance);
    }
    script.PushInt(zone);
    script.PushInt(waypoint);
    return 2;
}

int GetPosition(lua_State* L)
{
    Script script(L, 0);
    const int zone = script.GetInt(1, 0);
    const int waypoint = script.GetInt(2, 0);
    World* world = EngineWorld();
    Vector3 p(0.0f, 0.0f, 0.0f);
    if (world && UsesWaypointGraph(*world)) {
        if (const Waypoint* w = GraphWaypoint(NavigationOf(*world).graph, waypoint))
            p = w->position;
    } else if (world && !NavigationOf(*world).pathfinder->GetWaypointPosition(zone, waypoint, p)) {
        p = Vector3(0.0f, 0.0f, 0.0f);
    }
    PushPoint(script, p);
    return 3;
}

int GetPathsNumber(lua_State* L)
{
    Script script(L, 0);
    const int zone = script.GetInt(1, 0);
    const int waypoint = script.GetInt(2, 0);
    World* world = EngineWorld();
    int count = 0;
    if (world && UsesWaypointGraph(*world)) {
        if (const Waypoint* w = GraphWaypoint(NavigationOf(*world).graph, waypoint))
            count = w->edgeCount;
    } else if (world) {
        count = NavigationOf(*world).pathfinder->GetPathsNumber(zone, waypoint);
    }
    script.PushInt(count);
    return 1;
}

int GetWaypointByPathNumber(lua_State* L)
{
    Script script(L, 0);
    const int zone = script.GetInt(1, 0);
    const int waypoint = script.GetInt(2, 0);
    const int number = script.GetInt(3, 0);
    World* world = EngineWorld();
    int target = -1;
    float length = 0.0f;
    if (world && UsesWaypointGraph(*world))
        NavigationOf(*world).graph.GetWaypointByPathNumber(waypoint, number, target, length);
    else if (world)
        NavigationOf(*world).pathfinder->GetWaypointByPathNumber(zone, waypoint, number, target, length);
    script.PushInt(target);
    script.PushFloat(length);
    return 2;
}

} // namespace

const luaL_Reg gLibWPT[] = {
    {"Add", WptAdd},
    {"SetPos", WptSetPos},
    {"GetPos", WptGetPos},
    {"Pick", WptPick},
    {"Select", WptSelect},
    {"SelectFloors", WptSelectFloors},
    {"MoveSelected", WptMoveSelected},
    {"DeleteSelected", WptDeleteSelected},
    {"FastPickCurrentSet", WptFastPickCurrentSet},
    {"EnableDisableSet", WptEnableDisableSet},
    {"RecalculateSelected", WptRecalculateSelected},
    {"GetLength", GetLength},
    {"UnselectAll", WptUnselectAll},
    {"Load", Load},
    {"FlipZ", FlipZ},
    {"GetRandomPoint", GetRandomPoint},
    {"GetClosest", GetClosest},
    {"GetPosition", GetPosition},
    {"GetPathsNumber", GetPathsNumber},
    {"GetWaypointByPathNumber", GetWaypointByPathNumber},
    {nullptr, nullptr},
};
