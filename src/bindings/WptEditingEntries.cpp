// The WPT editing entries. They pick through the renderer's camera, whose
// editing flag chooses the structure: the World's waypoint-set graph when
// set, the zone/portal pathfinder's edit zone when clear. Without a renderer
// (always on the server) each does nothing and gives its default.
#include "bindings/RendererCamera.h"
#include "bindings/NavBindings.h"
#include "bindings/ScriptLibraries.h"
#include "render/Renderer.h"
#include "bindings/WptEntries.h"

#include "engine/Engine.h"
#include "script/Script.h"
#include "world/Camera.h"

#include <utility>

namespace {

// The renderer's current camera, through which the editing entries pick and
// whose editing flag tells them the structure being edited; null without a
// renderer, as always on the server.
const Camera* EditingCamera()
{
    return RendererCamera();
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

// Screen point and pick radius from arguments 1-3.
struct PickArgs {
    int x, y;
    float radius;
};

PickArgs PickArgsOf(Script& script)
{
    const int x = script.GetInt(1, 0);
    const int y = script.GetInt(2, 0);
    return {x, y, script.GetFloat(3, 0.0f)};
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

// DeleteSelected and RecalculateSelected: the same operation on either
// structure's selection.
template <void (WaypointSetGraph::*OnGraph)(), void (NavPathfinder::*OnPathfinder)()>
int OnSelection(lua_State* L)
{
    (void)L;
    if (EditTarget target = EditingTarget()) {
        if (target.graph)
            (target.graph->*OnGraph)();
        else
            (target.pathfinder->*OnPathfinder)();
    }
    return 0;
}

} // namespace

int WptAdd(lua_State* L)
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

int WptSetPos(lua_State* L)
{
    Script script(L, 0);
    const int index = script.GetInt(1, 0);
    const Vector3 p = PointArg(script, 2);
    if (EditTarget target = EditingTarget()) {
        if (!target.graph)
            target.pathfinder->SetPos(index, p, false);
        else if (GraphWaypoint(*target.graph, index))
            target.graph->SetPos(index, p, true);
    }
    return 0;
}

int WptGetPos(lua_State* L)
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

int WptPick(lua_State* L)
{
    Script script(L, 0);
    const PickArgs a = PickArgsOf(script);
    int index = -1;
    if (EditTarget target = EditingTarget()) {
        index = target.graph ? target.graph->Pick(target.camera, a.x, a.y, a.radius, false)
                             : target.pathfinder->Pick(a.x, a.y, a.radius);
    }
    script.PushInt(index);
    return 1;
}

int WptSelect(lua_State* L)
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

int WptSelectFloors(lua_State* L)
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

int WptMoveSelected(lua_State* L)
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

// The picked waypoint's set becomes the current set; no pick starts a new
// set with the next Add.
int WptFastPickCurrentSet(lua_State* L)
{
    Script script(L, 0);
    const PickArgs a = PickArgsOf(script);
    EditTarget target = EditingTarget();
    if (!target.graph)
        return 0;
    WaypointSetGraph& graph = *target.graph;
    const int i = graph.Pick(target.camera, a.x, a.y, a.radius, false);
    graph.currentSet = i != -1 ? graph.waypoints[i].setId : graph.setCount;
    return 0;
}

// Switches the picked waypoint's set (disabled sets can be picked): an
// enabled set is disabled and its waypoints unselected.
int WptEnableDisableSet(lua_State* L)
{
    Script script(L, 0);
    const PickArgs a = PickArgsOf(script);
    EditTarget target = EditingTarget();
    if (!target.graph)
        return 0;
    WaypointSetGraph& graph = *target.graph;
    const int i = graph.Pick(target.camera, a.x, a.y, a.radius, true);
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

int WptUnselectAll(lua_State* L)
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

int WptDeleteSelected(lua_State* L)
{
    return OnSelection<&WaypointSetGraph::DeleteSelected, &NavPathfinder::DeleteSelected>(L);
}

int WptRecalculateSelected(lua_State* L)
{
    return OnSelection<&WaypointSetGraph::RecalculateSelected, &NavPathfinder::RecalculateSelected>(L);
}
