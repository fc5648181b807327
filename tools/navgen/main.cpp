// navgen <level.mpk> <out.wps> <out.fls>: lays out the demo level's
// waypoint-set navigation. It loads the level into a World, lays grid
// waypoints on each hall's floor (one set per hall), joins neighbours, cuts
// the edges walls block, and saves the graph with its automatic structures
// (the .wps) and the halls' floors (the .fls). Both are read back and a path
// from the first hall to the last is searched on them as a check.
#include "HallNavigation.h"

#include "nav/WaypointGPath2.h"
#include "nav/WaypointSetGraph.h"
#include "world/World.h"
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

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: navgen <level.mpk> <out.wps> <out.fls>\n");
        return 2;
    }
    const std::string level = AsGiven(argv[1]);
    const std::string wps = AsGiven(argv[2]);
    const std::string fls = AsGiven(argv[3]);

    World world;
    if (!world.LoadMeshPakFile(level.c_str())) {
        std::fprintf(stderr, "navgen: cannot load %s\n", level.c_str());
        return 1;
    }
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
    if (!graph.Save(wps.c_str(), 1.0f, true) || !graph.SaveFloors(fls.c_str(), 1.0f)) {
        std::fprintf(stderr, "navgen: cannot write %s or %s\n", wps.c_str(), fls.c_str());
        return 1;
    }

    WaypointSetGraph written;
    if (!written.Load(wps.c_str(), 1.0f, false) || !written.automaticPresent ||
        written.waypoints.Count() != graph.waypoints.Count() || !written.LoadFloors(fls.c_str(), 1.0f) ||
        written.floors.Count() != int(halls.size())) {
        std::fprintf(stderr, "navgen: %s or %s does not load back as written\n", wps.c_str(), fls.c_str());
        return 1;
    }
    WaypointGPath2 path;
    path.SetGraph(&written);
    const float length = written.FindShortestPath(CentreAbove(*halls.front(), layout.waypointHeight),
                                                  CentreAbove(*halls.back(), layout.waypointHeight), &path);
    if (!(length > 0.0f && length < FLT_MAX)) {
        std::fprintf(stderr, "navgen: no path from %s to %s\n", halls.front()->name.Text(), halls.back()->name.Text());
        return 1;
    }
    std::printf("navgen: %s: %d waypoints in %d sets, %d edges, %d set links; %s: %d floors; "
                "%s to %s: %.2f\n",
                wps.c_str(), written.waypoints.Count(), int(written.setCount), int(written.edgeTotal),
                written.setLinks.Count(), fls.c_str(), written.floors.Count(), halls.front()->name.Text(),
                halls.back()->name.Text(), double(length));
    return 0;
}
