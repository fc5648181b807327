// The WPT library: loads a level's navigation files and answers queries on
// whichever structure the level uses (the World's useWaypointGraph switch):
// the waypoint-set graph, where a waypoint is one index and a zone argument
// is ignored, or the zone/portal pathfinder, where it is a zone and a
// waypoint of that zone. The editing entries work through the renderer's
// camera and so do nothing on the server.
#include "bindings/NavBindings.h"
#include "bindings/ScriptLibraries.h"

#include "engine/Engine.h"
#include "script/Script.h"
#include "world/Camera.h"

#include <cfloat>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>

namespace {

Vector3 PointArg(Script& script, int first)
{
    return Vector3(script.GetFloat(first, 0.0f), script.GetFloat(first + 1, 0.0f), script.GetFloat(first + 2, 0.0f));
}

void PushPoint(Script& script, const Vector3& p)
{
    script.PushFloat(p.x);
    script.PushFloat(p.y);
    script.PushFloat(p.z);
}

// ---- Queries -------------------------------------------------------------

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

// The graph's file, then its floors under the same base name; a failed load
// leaves the graph empty rather than holding what the file gave before it
// broke off.
bool LoadGraph(WaypointSetGraph& graph, const std::string& file, const std::string& base, bool skipAutomatic)
{
    if (!graph.Load(file.c_str(), 1.0f, skipAutomatic)) {
        graph.Clear();
        return false;
    }
    graph.LoadFloors((base + ".fls").c_str(), 1.0f);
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
        fputs("Warning! Old waypoint format don't work with savegame!!\n", stderr);
        world->useWaypointGraph = 0;
        navigation.pathfinder->Load((base + ".wpm").c_str(), 1.0f, skipAutomatic);
        navigation.pathfinder->LoadFloors((base + ".flm").c_str(), 1.0f);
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

// The graph's waypoint i; null for an index that names none.
const Waypoint* GraphWaypoint(const WaypointSetGraph& graph, int i)
{
    return i >= 0 && i < graph.waypoints.Count() ? &graph.waypoints[i] : nullptr;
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

// ---- Editing ---------------------------------------------------------------

// The renderer's current camera, through which the editing entries pick and
// whose editing flag tells them the structure being edited; null without a
// renderer, as always on the server.
const Camera* EditingCamera()
{
    if (!gEngine || !gEngine->renderer)
        return nullptr;
    // The renderer does not hand out its camera yet.
    return nullptr;
}

// What an editing entry works on: the camera and, by its editing flag, the
// World's graph or its pathfinder. Without a camera or a World, nothing.
struct EditTarget {
    const Camera* camera = nullptr;
    WaypointSetGraph* graph = nullptr;
    NavPathfinder* pathfinder = nullptr;

    explicit operator bool() const { return camera != nullptr; }
};

EditTarget EditingTarget()
{
    EditTarget target;
    const Camera* camera = EditingCamera();
    World* world = EngineWorld();
    if (!camera || !world)
        return target;
    target.camera = camera;
    WorldNavigation& navigation = NavigationOf(*world);
    if (camera->flags & Camera::kEditing)
        target.graph = &navigation.graph;
    else
        target.pathfinder = navigation.pathfinder.get();
    return target;
}

// Screen rectangle x1, y1, x2, y2 from arguments 1-4, put in order.
struct ScreenRect {
    int x1, y1, x2, y2;
};

ScreenRect RectangleArg(Script& script)
{
    int x1 = script.GetInt(1, 0);
    int y1 = script.GetInt(2, 0);
    int x2 = script.GetInt(3, 0);
    int y2 = script.GetInt(4, 0);
    if (x2 < x1)
        std::swap(x1, x2);
    if (y2 < y1)
        std::swap(y1, y2);
    return {x1, y1, x2, y2};
}

const Vector3 kNewWaypointPosition(0.5f, 0.5f, 0.5f);

int Add(lua_State* L)
{
    Script script(L, 0);
    int index = -1;
    if (EditTarget target = EditingTarget()) {
        if (target.graph) {
            Waypoint w{};
            w.position = kNewWaypointPosition;
            w.setId = uint16_t(target.graph->NewSet());
            index = target.graph->AddWaypoint(w);
        } else {
            index = target.pathfinder->AddWaypoint(kNewWaypointPosition);
        }
    }
    script.PushInt(index);
    return 1;
}

int SetPos(lua_State* L)
{
    Script script(L, 0);
    const int index = script.GetInt(1, 0);
    const Vector3 p = PointArg(script, 2);
    if (EditTarget target = EditingTarget()) {
        if (!target.graph)
            target.pathfinder->SetPos(index, p);
        else if (GraphWaypoint(*target.graph, index))
            target.graph->SetPos(index, p, true);
    }
    return 0;
}

int GetPos(lua_State* L)
{
    Script script(L, 0);
    const int index = script.GetInt(1, 0);
    EditTarget target = EditingTarget();
    if (!target)
        return 0;
    Vector3 p(0.0f, 0.0f, 0.0f);
    if (target.graph) {
        if (const Waypoint* w = GraphWaypoint(*target.graph, index))
            p = w->position;
    } else if (!target.pathfinder->GetEditWaypointPosition(index, p)) {
        return 0;
    }
    PushPoint(script, p);
    return 3;
}

int Pick(lua_State* L)
{
    Script script(L, 0);
    const int x = script.GetInt(1, 0);
    const int y = script.GetInt(2, 0);
    const float radius = script.GetFloat(3, 0.0f);
    int index = -1;
    if (EditTarget target = EditingTarget()) {
        index = target.graph ? target.graph->Pick(target.camera, x, y, radius, false)
                             : target.pathfinder->Pick(x, y, radius);
    }
    script.PushInt(index);
    return 1;
}

int Select(lua_State* L)
{
    Script script(L, 0);
    const ScreenRect r = RectangleArg(script);
    const float radius = script.GetFloat(5, 0.0f);
    const bool select = script.GetInt(6, 0) != 0;
    int result = -1;
    if (EditTarget target = EditingTarget()) {
        if (target.graph) {
            const int rect[4] = {r.x1, r.x2, r.y1, r.y2};
            result = target.graph->Select(target.camera, radius, rect, select);
        } else {
            const int rect[4] = {r.x1, r.y1, r.x2, r.y2};
            result = target.pathfinder->Select(radius, rect, select);
        }
    }
    script.PushInt(result);
    return 1;
}

int SelectFloors(lua_State* L)
{
    Script script(L, 0);
    const ScreenRect r = RectangleArg(script);
    const bool flag = script.GetInt(5, 0) != 0;
    if (EditTarget target = EditingTarget()) {
        if (target.graph) {
            const int rect[4] = {r.x1, r.x2, r.y1, r.y2};
            target.graph->floors.SelectByRay(target.camera, rect, flag);
        } else {
            const int rect[4] = {r.x1, r.y1, r.x2, r.y2};
            target.pathfinder->SelectFloors(rect, flag);
        }
    }
    return 0;
}

int MoveSelected(lua_State* L)
{
    Script script(L, 0);
    const Vector3 offset = PointArg(script, 1);
    if (EditTarget target = EditingTarget()) {
        if (target.graph)
            target.graph->MoveSelected(offset);
        else
            target.pathfinder->MoveSelected(offset);
    }
    return 0;
}

int DeleteSelected(lua_State* L)
{
    (void)L;
    if (EditTarget target = EditingTarget()) {
        if (target.graph)
            target.graph->DeleteSelected();
        else
            target.pathfinder->DeleteSelected();
    }
    return 0;
}

int RecalculateSelected(lua_State* L)
{
    (void)L;
    if (EditTarget target = EditingTarget()) {
        if (target.graph)
            target.graph->RecalculateSelected();
        else
            target.pathfinder->RecalculateSelected();
    }
    return 0;
}

// The picked waypoint's set becomes the current set; no pick starts a new
// set with the next Add.
int FastPickCurrentSet(lua_State* L)
{
    Script script(L, 0);
    const int x = script.GetInt(1, 0);
    const int y = script.GetInt(2, 0);
    const float radius = script.GetFloat(3, 0.0f);
    EditTarget target = EditingTarget();
    if (!target.graph)
        return 0;
    WaypointSetGraph& graph = *target.graph;
    const int i = graph.Pick(target.camera, x, y, radius, false);
    graph.currentSet = i != -1 ? graph.waypoints[i].setId : graph.setCount;
    return 0;
}

// Switches the picked waypoint's set (disabled sets can be picked): an
// enabled set is disabled and its waypoints unselected.
int EnableDisableSet(lua_State* L)
{
    Script script(L, 0);
    const int x = script.GetInt(1, 0);
    const int y = script.GetInt(2, 0);
    const float radius = script.GetFloat(3, 0.0f);
    EditTarget target = EditingTarget();
    if (!target.graph)
        return 0;
    WaypointSetGraph& graph = *target.graph;
    const int i = graph.Pick(target.camera, x, y, radius, true);
    if (i == -1)
        return 0;
    const uint16_t set = graph.waypoints[i].setId;
    if (!graph.IsSetEnabled(set)) {
        graph.setEnabled[set] = 1;
        return 0;
    }
    graph.setEnabled[set] = 0;
    for (Waypoint& w : graph.waypoints) {
        if (w.setId == set)
            w.selected = 0;
    }
    if (graph.currentSet == set)
        graph.currentSet = graph.setCount;
    return 0;
}

int UnselectAll(lua_State* L)
{
    (void)L;
    if (EditTarget target = EditingTarget()) {
        if (target.graph) {
            target.graph->SelectAll(false);
            target.graph->floors.SelectAll(false);
        } else {
            target.pathfinder->Select(0.0f, nullptr, false);
            target.pathfinder->SelectFloors(nullptr, false);
        }
    }
    return 0;
}

} // namespace

const luaL_Reg gLibWPT[] = {
    {"Add", Add},
    {"SetPos", SetPos},
    {"GetPos", GetPos},
    {"Pick", Pick},
    {"Select", Select},
    {"SelectFloors", SelectFloors},
    {"MoveSelected", MoveSelected},
    {"DeleteSelected", DeleteSelected},
    {"FastPickCurrentSet", FastPickCurrentSet},
    {"EnableDisableSet", EnableDisableSet},
    {"RecalculateSelected", RecalculateSelected},
    {"GetLength", GetLength},
    {"UnselectAll", UnselectAll},
    {"Load", Load},
    {"FlipZ", FlipZ},
    {"GetRandomPoint", GetRandomPoint},
    {"GetClosest", GetClosest},
    {"GetPosition", GetPosition},
    {"GetPathsNumber", GetPathsNumber},
    {"GetWaypointByPathNumber", GetWaypointByPathNumber},
    {nullptr, nullptr},
};
