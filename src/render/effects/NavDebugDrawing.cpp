#include "render/effects/NavDebugDrawing.h"

#include "math/AABB.h"
#include "math/Matrix4.h"
#include "nav/Floor.h"
#include "nav/PathfinderZone.h"
#include "nav/WaypointFloor.h"
#include "render/LineBuf.h"
#include "render/device/RenderDevice.h"
#include "render/device/RenderState.h"

#include <algorithm>

namespace {

// Marker colours by (selected, restricted), in drawing order.
struct MarkerPass {
    bool selected;
    bool restricted;
    uint32_t colour;
};
constexpr MarkerPass kMarkerPasses[] = {
    {false, false, 0x000000FF},
    {true, false, 0x0000FF00},
    {false, true, 0x00A00000},
    {true, true, 0x00FF0000},
};
constexpr uint32_t kZoneEdgeColour = 0x00FF0000;

RenderState ColouredState(uint32_t colour, bool depth)
{
    RenderState state;
    state.SetConstColor(colour);
    const uint8_t bits = RenderState::kDepthTest | RenderState::kDepthWrite;
    state.switches = static_cast<uint8_t>(depth ? state.switches | bits : state.switches & ~bits);
    return state;
}

}

void NavDebugDrawing::Begin()
{
    RenderDevice* device = lines.GetDevice();
    lines.Begin(device);
    device->SetWorldTransform(&gIdentityMatrix);
}

void NavDebugDrawing::DrawMarker(const Vector3& p, uint32_t colour)
{
    const Vector3 half(kMarkerHalfSize, kMarkerHalfSize, kMarkerHalfSize);
    lines.DrawSolidBox(AABB(p - half, p + half), colour, true);
}

void NavDebugDrawing::DrawPathfinderZone(const PathfinderZone& zone)
{
    if (!lines.GetDevice())
        return;
    Begin();
    const int n = zone.GetWaypointCount();
    for (const MarkerPass& pass : kMarkerPasses)
        for (int i = 0; i < n; i++)
            if (zone.IsSelected(i) == pass.selected && zone.IsRestricted(i) == pass.restricted)
                DrawMarker(*zone.GetWaypointPos(i), pass.colour);

    RenderDevice* device = lines.GetDevice();
    const RenderState state = ColouredState(kZoneEdgeColour, false);
    device->SetRenderStates(&state);
    if (!zone.HasLinkStorage())
        return;

    // Walk the links in order (row order of the matrix, or the lists), one
    // line list per full batch.
    int from = 0, cursor = 0;
    auto next = [&](int& a, int& b) {
        while (from < n) {
            float value;
            const int to = zone.NextNeighbourIndex(from, cursor, value);
            if (to >= 0) {
                a = from;
                b = to;
                return true;
            }
            from++;
            cursor = 0;
        }
        return false;
    };
    int a = 0, b = 0;
    bool have = next(a, b);
    while (have) {
        Vector3* v = lines.Lock(kEdgeBatch);
        if (!v)
            return;
        int written = 0;
        while (have && written < kEdgeBatch) {
            v[written++] = *zone.GetWaypointPos(a);
            v[written++] = *zone.GetWaypointPos(b);
            have = next(a, b);
        }
        const int start = lines.Unlock();
        Begin();
        device->SetRenderStates(&state);
        device->DrawPrimitive(LineBuf::kLineList, start, written / 2, -1, -1, 0);
    }
}

void NavDebugDrawing::DrawFloorTriangles(const Vector3* vertices, int count, uint32_t colour)
{
    RenderDevice* device = lines.GetDevice();
    if (!device)
        return;
    Begin();
    const RenderState state = ColouredState(colour, true);
    for (int done = 0; done < count;) {
        const int batch = std::min(count - done, kFloorBatch);
        Vector3* v = lines.Lock(batch);
        if (!v)
            return;
        for (int k = 0; k < batch; k++) {
            v[k] = vertices[done + k];
            v[k].y += kFloorLift;
        }
        const int start = lines.Unlock();
        device->SetRenderStates(&state);
        device->DrawPrimitive(LineBuf::kTriangleList, start, batch / 3, -1, -1, 0);
        done += batch;
    }
}

void NavDebugDrawing::DrawFloor(const Floor& floor, uint32_t colour)
{
    DrawFloorTriangles(floor.vertices.Count() ? &floor.vertices[0] : nullptr, floor.GetTriangleCount() * 3, colour);
}

void NavDebugDrawing::DrawWaypointFloor(const WaypointFloor& floor, uint32_t colour)
{
    DrawFloorTriangles(floor.vertices.Count() ? &floor.vertices[0] : nullptr, floor.GetTriangleCount() * 3, colour);
}

void NavDebugDrawing::DrawWaypointGraph(const WaypointSetGraph& graph)
{
    (void)graph;
}

NavDebugDrawingInstall::NavDebugDrawingInstall(LineBuf& lines) : drawing(lines), previous(gNavLineBuffer)
{
    gNavLineBuffer = &drawing;
}

NavDebugDrawingInstall::~NavDebugDrawingInstall()
{
    gNavLineBuffer = previous;
}
