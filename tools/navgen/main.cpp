// navgen <level.mpk> <out.wps> <out.fls> <out.wpm> <out.flm>: lays out the
// demo level's navigation in both forms the server reads.
//
// Waypoint sets: grid waypoints on each hall's floor (one set per hall),
// neighbours joined, the edges walls block cut; saved with the graph's
// automatic structures (the .wps) and the floors generated from every level
// mesh (the .fls).
//
// Zones and portals: the Pathfinder's floors generated per World zone (the
// .flm), grid waypoints on them joined and cut the same way, and the
// doorway's portal built from them (the .wpm).
//
// Each file is read back and a path from the first hall to the last is
// searched on it as a check.
#include "HallNavigation.h"
#include "ZoneNavigation.h"

#include "nav/FloorSet.h"
#include "nav/Pathfinder.h"
#include "nav/WaypointGPath2.h"
#include "nav/WaypointSetGraph.h"
#include "world/World.h"
#include "world/WorldHost.h"
#include "world/WorldMesh.h"

#include <cfloat>
#include <cstdio>
#include <filesystem>
#include <string>

namespace {

// The path as given, whatever its case: made absolute, the path space keeps
// it as it is rather than lower-casing it as a game data path.
std::string AsGiven(const char* path)
{
    std::error_code error;
    const std::string absolute = std::filesystem::absolute(path, error).string();
    return error ? std::string(path) : absolute;
}

Vector3 CentreAbove(const WorldMesh& floor, float height)
{
    const Vector3 centre = floor.worldBox.GetCenter();
    return Vector3(centre.x, floor.worldBox.max.y + height, centre.z);
}

// The World's zones keep their members, which the zone floors and the cuts
// through level geometry go by, only outside the dedicated-server state. The
// host stands while it lives; the World goes after it without one.
class LayoutHost : public WorldHost {
public:
    explicit LayoutHost(World& world) : world(world) { gWorldHost = this; }
    ~LayoutHost() override { gWorldHost = nullptr; }
    LayoutHost(const LayoutHost&) = delete;
    LayoutHost& operator=(const LayoutHost&) = delete;
    World* GetWorld() override { return &world; }
    bool IsDedicatedServer() override { return false; }

private:
    World& world;
};

bool Reachable(float length)
{
    return length > 0.0f && length < FLT_MAX;
}

// Lays the zones out, saves them and reads them back into a fresh
// Pathfinder; the route's length from one point to the other, 0 on failure.
float WriteZones(World& world, const HallLayout& body, const std::string& wpm, const std::string& flm,
                 const Vector3& from, const Vector3& to)
{
    Pathfinder pathfinder(world);
    if (LayOutZones(pathfinder, world, body) < 0) {
        std::fprintf(stderr, "navgen: a zone of the level has no room for a waypoint\n");
        return 0.0f;
    }
    if (!pathfinder.Save(wpm.c_str(), 1.0f) || !pathfinder.SaveFloors(flm.c_str(), 1.0f)) {
        std::fprintf(stderr, "navgen: cannot write %s or %s\n", wpm.c_str(), flm.c_str());
        return 0.0f;
    }
    Pathfinder written(world);
    if (!written.Load(wpm.c_str(), 1.0f, false) || !written.LoadFloors(flm.c_str(), 1.0f) ||
        written.GetZoneCount() != pathfinder.GetZoneCount() ||
        written.GetPortalCount() != pathfinder.GetPortalCount()) {
        std::fprintf(stderr, "navgen: %s or %s does not load back as written\n", wpm.c_str(), flm.c_str());
        return 0.0f;
    }
    PathfinderPath path;
    path.Init(&written, PathfinderHeuristic, false);
    const float length = written.FindShortestPath(from, to, PathfinderHeuristic, path, false);
    // Walked out, the path ends at the goal's waypoint, within a grid step of
    // the goal.
    int points = 0;
    Vector3 last = from;
    for (Vector3 direction; !path.IsFinished() && points < 10000; points++)
        path.GetNextPoint(last, direction);
    int waypoints = 0, floors = 0;
    for (int z = 0; z < written.GetZoneCount(); z++) {
        waypoints += written.GetWaypointCount(z);
        floors += written.GetZone(z)->floorSet ? written.GetZone(z)->floorSet->Count() : 0;
    }
    std::printf("navgen: %s: %d waypoints in %d zones, %d portals; %s: %d floors; zone route: %.2f, %d points\n",
                wpm.c_str(), waypoints, written.GetZoneCount(), written.GetPortalCount(), flm.c_str(), floors,
                double(length), points);
    return Reachable(length) && points > 0 && (last - to).Length() < body.gridStep ? length : 0.0f;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 6) {
        std::fprintf(stderr, "usage: navgen <level.mpk> <out.wps> <out.fls> <out.wpm> <out.flm>\n");
        return 2;
    }
    const std::string level = AsGiven(argv[1]);
    const std::string wps = AsGiven(argv[2]);
    const std::string fls = AsGiven(argv[3]);
    const std::string wpm = AsGiven(argv[4]);
    const std::string flm = AsGiven(argv[5]);

    World world;
    const LayoutHost host(world);
    if (!world.LoadMeshPakFile(level.c_str())) {
        std::fprintf(stderr, "navgen: cannot load %s\n", level.c_str());
        return 1;
    }
    // Readied as the server readies it: the zones learn their members and
    // portals.
    world.Init(1.0f);
    const std::vector<const WorldMesh*> halls = FindHallFloors(world);
    if (halls.size() < 2) {
        std::fprintf(stderr, "navgen: %s has %zu hall floors, two or more are needed\n", level.c_str(), halls.size());
        return 1;
    }
    const HallLayout layout;
    WaypointSetGraph graph;
    if (!LayOutHalls(graph, world, halls, layout)) {
        std::fprintf(stderr, "navgen: a hall of %s has no room for a waypoint\n", level.c_str());
        return 1;
    }
    graph.floors.Generate(&world);
    if (!graph.Save(wps.c_str(), 1.0f, true) || !graph.SaveFloors(fls.c_str(), 1.0f)) {
        std::fprintf(stderr, "navgen: cannot write %s or %s\n", wps.c_str(), fls.c_str());
        return 1;
    }

    WaypointSetGraph written;
    if (!written.Load(wps.c_str(), 1.0f, false) || !written.automaticPresent ||
        written.waypoints.Count() != graph.waypoints.Count() || !written.LoadFloors(fls.c_str(), 1.0f) ||
        written.floors.Count() != graph.floors.Count()) {
        std::fprintf(stderr, "navgen: %s or %s does not load back as written\n", wps.c_str(), fls.c_str());
        return 1;
    }
    const Vector3 from = CentreAbove(*halls.front(), layout.waypointHeight);
    const Vector3 to = CentreAbove(*halls.back(), layout.waypointHeight);
    WaypointGPath2 path;
    path.SetGraph(&written);
    const float length = written.FindShortestPath(from, to, &path);
    if (!Reachable(length)) {
        std::fprintf(stderr, "navgen: no path from %s to %s\n", halls.front()->name.Text(), halls.back()->name.Text());
        return 1;
    }
    std::printf("navgen: %s: %d waypoints in %d sets, %d edges, %d set links; %s: %d floors; "
                "%s to %s: %.2f\n",
                wps.c_str(), written.waypoints.Count(), int(written.setCount), int(written.edgeTotal),
                written.setLinks.Count(), fls.c_str(), written.floors.Count(), halls.front()->name.Text(),
                halls.back()->name.Text(), double(length));

    if (WriteZones(world, layout, wpm, flm, from, to) == 0.0f) {
        std::fprintf(stderr, "navgen: no zone route from %s to %s\n", halls.front()->name.Text(),
                     halls.back()->name.Text());
        return 1;
    }
    return 0;
}
