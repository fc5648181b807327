// The navigation code's line buffer in a running program: each drawing goes
// to the line buffer of the Renderer the World's host has at that moment.
#include "render/effects/NavDebugDrawing.h"

#include "render/Renderer.h"
#include "world/WorldRender.h"

namespace {

class HostNavDrawing : public NavLineBuffer {
public:
    void DrawWaypointGraph(const WaypointSetGraph& graph) override
    {
        With([&](NavDebugDrawing& d) { d.DrawWaypointGraph(graph); });
    }
    void DrawWaypointFloor(const WaypointFloor& floor, uint32_t colour) override
    {
        With([&](NavDebugDrawing& d) { d.DrawWaypointFloor(floor, colour); });
    }
    void DrawFloor(const Floor& floor, uint32_t colour) override
    {
        With([&](NavDebugDrawing& d) { d.DrawFloor(floor, colour); });
    }
    void DrawPathfinderZone(const PathfinderZone& zone) override
    {
        With([&](NavDebugDrawing& d) { d.DrawPathfinderZone(zone); });
    }
    void DrawPointList(const PointList& points) override
    {
        With([&](NavDebugDrawing& d) { d.DrawPointList(points); });
    }
    void DrawPathfinderPath(const PathfinderPath& path) override
    {
        With([&](NavDebugDrawing& d) { d.DrawPathfinderPath(path); });
    }

private:
    // The server has no Renderer: nothing is drawn there.
    template <class Draw>
    static void With(const Draw& draw)
    {
        Renderer* renderer = HostRenderer();
        if (!renderer)
            return;
        NavDebugDrawing drawing(renderer->GetLineBuf(), renderer);
        draw(drawing);
    }
};

HostNavDrawing gHostNavDrawing;

}

void InstallNavDebugDrawing()
{
    gNavLineBuffer = &gHostNavDrawing;
}
