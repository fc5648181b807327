// The PATH library: path objects that a script creates, fills with a shortest
// path and walks point by point. On the waypoint-set graph a handle is a slot
// number of the graph's path table; on the zone/portal pathfinder it is a
// handle of the script handle table (light userdata), so a forged, foreign
// or released handle acts as nil.
#include "bindings/NavBindings.h"
#include "bindings/ScriptHandles.h"
#include "bindings/ScriptLibraries.h"

#include "script/Script.h"

#include <memory>

namespace {

// A pathfinder path with the World navigation that made it: a path of a
// World the Engine has since replaced acts as nil (it can still be released).
struct PathfinderPathRecord {
    std::unique_ptr<NavPathfinderPath> path;
    NavigationWatch maker;
};

void DestroyRecord(void* record)
{
    delete static_cast<PathfinderPathRecord*>(record);
}

// The path in the slot given as argument 1 (int, default 0); null for a
// slot that holds none.
WaypointGPath2* SlotPath(Script& script, WorldNavigation& navigation)
{
    const int slot = script.GetInt(1, 0);
    const Array<WaypointGPath2*>& paths = navigation.graph.paths;
    return slot >= 0 && slot < paths.Count() ? paths[slot] : nullptr;
}

// The live path of the handle given as argument 1 (light userdata, default
// nil), made by this World's pathfinder; null otherwise.
NavPathfinderPath* HandlePath(Script& script, WorldNavigation& navigation)
{
    auto* record = static_cast<PathfinderPathRecord*>(
        ScriptHandles::Resolve(script.GetPointer(1, nullptr), ScriptHandles::KindPathfinderPath));
    return record && record->maker.Watches(navigation) ? record->path.get() : nullptr;
}

int Create(lua_State* L)
{
    Script script(L, 0);
    World* world = EngineWorld();
    if (!world) {
        script.PushNil();
        return 1;
    }
    WorldNavigation& navigation = NavigationOf(*world);
    if (UsesWaypointGraph(*world)) {
        WaypointSetGraph& graph = navigation.graph;
        auto* path = new WaypointGPath2;
        path->SetGraph(&graph);
        int slot;
        if (graph.freePathSlots.Count() > 0) {
            // The most recently freed slot first.
            slot = graph.freePathSlots[graph.freePathSlots.Count() - 1];
            graph.freePathSlots.PopBack();
            graph.paths[slot] = path;
        } else {
            slot = graph.paths.Count();
            graph.paths.Push(path);
        }
        script.PushInt(slot);
        return 1;
    }
    auto* record = new PathfinderPathRecord;
    record->path = navigation.pathfinder->CreatePath();
    record->maker.Watch(navigation);
    void* handle = ScriptHandles::Add(record, ScriptHandles::KindPathfinderPath, DestroyRecord);
    if (!handle)
        delete record;
    script.PushLightUserData(handle);
    return 1;
}

int Release(lua_State* L)
{
    Script script(L, 0);
    World* world = EngineWorld();
    if (!world || script.IsNil(1))
        return 0;
    if (!UsesWaypointGraph(*world)) {
        DestroyRecord(ScriptHandles::Remove(script.GetPointer(1, nullptr), ScriptHandles::KindPathfinderPath));
        return 0;
    }
    WaypointSetGraph& graph = NavigationOf(*world).graph;
    const int slot = script.GetInt(1, 0);
    // A slot that holds no path changes nothing, so releasing twice frees
    // the slot once.
    if (slot < 0 || slot >= graph.paths.Count() || !graph.paths[slot])
        return 0;
    delete graph.paths[slot];
    graph.paths[slot] = nullptr;
    graph.freePathSlots.Push(slot);
    return 0;
}

int GetShortest(lua_State* L)
{
    Script script(L, 0);
    const Vector3 from = PointArg(script, 2);
    const Vector3 to = PointArg(script, 5);
    World* world = EngineWorld();
    float length = 0.0f;
    if (world && UsesWaypointGraph(*world)) {
        const float minEdge = script.GetFloat(8, 0.0f);
        const float maxEdge = script.GetFloat(9, 10000.0f);
        WorldNavigation& navigation = NavigationOf(*world);
        if (WaypointGPath2* path = SlotPath(script, navigation)) {
            path->Clear();
            path->SetEdgeWindow(minEdge, maxEdge);
            length = navigation.graph.FindShortestPath(from, to, path);
        }
    } else if (world) {
        WorldNavigation& navigation = NavigationOf(*world);
        if (NavPathfinderPath* path = HandlePath(script, navigation)) {
            path->Clear();
            length = navigation.pathfinder->FindShortestPath(from, to, *path);
        }
    }
    script.PushFloat(length);
    return 1;
}

// Point 0 and the direction there, the point then removed; false when the
// path has no next point.
template <typename Path> bool TakeNextPoint(Path& path, Vector3& point, Vector3& direction)
{
    if (!path.GetPoint(0, point))
        return false;
    path.SmoothPoint(0, direction);
    path.PopPoint();
    return true;
}

int GetNextPoint(lua_State* L)
{
    Script script(L, 0);
    World* world = EngineWorld();
    Vector3 point(0.0f, 0.0f, 0.0f);
    Vector3 direction(0.0f, 0.0f, 0.0f);
    bool taken = false;
    if (world && UsesWaypointGraph(*world)) {
        if (WaypointGPath2* path = SlotPath(script, NavigationOf(*world)))
            taken = TakeNextPoint(*path, point, direction);
    } else if (world) {
        if (NavPathfinderPath* path = HandlePath(script, NavigationOf(*world)))
            taken = TakeNextPoint(*path, point, direction);
    }
    if (!taken) {
        point = Vector3(0.0f, 0.0f, 0.0f);
        direction = Vector3(0.0f, 0.0f, 0.0f);
    }
    for (float v : {point.x, point.y, point.z, direction.x, direction.y, direction.z})
        script.PushFloat(v);
    return 6;
}

int IsFinished(lua_State* L)
{
    Script script(L, 0);
    World* world = EngineWorld();
    Vector3 point;
    bool hasNext = false;
    if (world && UsesWaypointGraph(*world)) {
        if (WaypointGPath2* path = SlotPath(script, NavigationOf(*world)))
            hasNext = path->GetPoint(0, point);
    } else if (world) {
        if (NavPathfinderPath* path = HandlePath(script, NavigationOf(*world)))
            hasNext = path->GetPoint(0, point);
    }
    script.PushInt(hasNext ? 0 : 1);
    return 1;
}

} // namespace

const luaL_Reg gLibPATH[] = {
    {"Create", Create},
    {"Release", Release},
    {"GetShortest", GetShortest},
    {"GetNextPoint", GetNextPoint},
    {"IsFinished", IsFinished},
    {nullptr, nullptr},
};
