/*
 * Draws navigation debug views as coloured boxes, lines and triangles through a LineBuf. Each
 * drawing calls Begin to set up the buffer with the identity world transform, then locks vertex
 * space, fills it, unlocks to learn the start vertex and issues a DrawPrimitive under a render
 * state carrying a constant colour. Long inputs are split into batches of kEdgeBatch or
 * kFloorBatch vertices, and a failed lock ends that drawing early. NavDebugDrawingInstall points
 * the global gNavLineBuffer at its drawing for its lifetime and restores the previous buffer
 * afterwards.
 */
#include "render/effects/NavDebugDrawing.h"

#include "math/AABB.h"
#include "math/Matrix4.h"
#include "nav/Floor.h"
#include "nav/PathfinderPath.h"
#include "nav/PathfinderPortal.h"
#include "nav/PathfinderZone.h"
#include "nav/WaypointSetGraph.h"
#include "nav/WaypointFloor.h"
#include "render/LineBuf.h"
#include "render/Renderer.h"
#include "render/device/RenderDevice.h"
#include "render/device/RenderState.h"
#include "world/Camera.h"

#include <algorithm>
#include <vector>

namespace {

// Marker colours by (selected, restricted), in drawing order.
struct MarkerPass {
    bool selected;
    bool restricted;
    uint32_t colour;
};
// Each waypoint matches exactly one pass, so it is drawn once, and the groups go out in this order
// with selected restricted waypoints last.
constexpr MarkerPass kMarkerPasses[] = {
    {false, false, 0x000000FF},
    {true, false, 0x0000FF00},
    {false, true, 0x00A00000},
    {true, true, 0x00FF0000},
};
constexpr uint32_t kZoneEdgeColour = 0x00FF0000;
constexpr uint32_t kPointListColour = 0x0000FF00;
constexpr uint32_t kPathColour = 0x0000FFFF;
constexpr uint32_t kRouteColour = 0x0000A000;

// depth true sets both depth test and depth write, false clears both; every caller in this file
// passes true.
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
    // Markers are solid cubes of side 2 * kMarkerHalfSize centred on the point.
    lines.DrawSolidBox(AABB(p - half, p + half), colour, true);
}

void NavDebugDrawing::DrawPathfinderZone(const PathfinderZone& zone)
{
    // Without a device nothing is drawn, not even the markers.
    if (!lines.GetDevice())
        return;
    Begin();
    const int n = zone.GetWaypointCount();
    // Passes are the outer loop, so the zone's waypoints are scanned four times, once per marker
    // group.
    for (const MarkerPass& pass : kMarkerPasses)
        for (int i = 0; i < n; i++)
            if (zone.IsSelected(i) == pass.selected && zone.IsRestricted(i) == pass.restricted)
                DrawMarker(*zone.GetWaypointPos(i), pass.colour);

    RenderDevice* device = lines.GetDevice();
    const RenderState state = ColouredState(kZoneEdgeColour, true);
    device->SetRenderStates(&state);
    // Zones without link storage get markers only; the edge state has still been set on the
    // device.
    if (!zone.HasLinkStorage())
        return;

    // Walk the links in order (row order of the matrix, or the lists), one
    // line list per full batch.
    int from = 0, cursor = 0;
    // next yields the following (from, to) link: a negative answer from NextNeighbourIndex moves
    // to the next row with cursor reset to 0, and false means every row is exhausted; from and
    // cursor persist across calls through the capture.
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
        // Each batch locks a full kEdgeBatch vertices; a failed lock drops all remaining links.
        Vector3* v = lines.Lock(kEdgeBatch);
        if (!v)
            return;
        int written = 0;
        // Two vertices per link and an even batch size keep written even and at most kEdgeBatch.
        while (have && written < kEdgeBatch) {
            v[written++] = *zone.GetWaypointPos(a);
            v[written++] = *zone.GetWaypointPos(b);
            have = next(a, b);
        }
        const int start = lines.Unlock();
        // Begin and the edge state are applied again before each batch's draw.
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
        // kFloorBatch is a multiple of 3, so batches hold whole triangles: 2,400 vertices go out
        // as 1,023, 1,023 and 354, that is 341, 341 and 118 triangles.
        const int batch = std::min(count - done, kFloorBatch);
        Vector3* v = lines.Lock(batch);
        if (!v)
            return;
        for (int k = 0; k < batch; k++) {
            v[k] = vertices[done + k];
            // Only the copy is raised by kFloorLift on y; the caller's vertices are unchanged.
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
    // An empty vertex array passes null; the batching loop reads vertices only while the count is
    // above zero.
    DrawFloorTriangles(floor.vertices.Count() ? &floor.vertices[0] : nullptr, floor.GetTriangleCount() * 3, colour);
}

void NavDebugDrawing::DrawWaypointFloor(const WaypointFloor& floor, uint32_t colour)
{
    DrawFloorTriangles(floor.vertices.Count() ? &floor.vertices[0] : nullptr, floor.GetTriangleCount() * 3, colour);
}

template <class Pairs>
void NavDebugDrawing::DrawEdgePass(const RenderState& state, int pairCount, const Pairs& pair)
{
    RenderDevice* device = lines.GetDevice();
    // perBatch counts pairs of two vertices: 1,100 pairs go out as 512, 512 and 76 lines.
    const int perBatch = kEdgeBatch / 2;
    int done = 0;
    // A do/while, so zero pairs still issue one draw of zero lines from start 0.
    do {
        const int batch = std::min(pairCount - done, perBatch);
        // An empty pass locks nothing: its draw of no lines reads nothing.
        int start = 0;
        if (batch > 0) {
            Vector3* v = lines.Lock(2 * batch);
            if (!v)
                return;
            for (int k = 0; k < batch; k++)
                pair(done + k, v[2 * k], v[2 * k + 1]);
            start = lines.Unlock();
        }
        device->SetRenderStates(&state);
        device->DrawPrimitive(LineBuf::kLineList, start, batch, -1, -1, 0);
        done += batch;
    } while (done < pairCount);
}

void NavDebugDrawing::DrawWaypointGraph(const WaypointSetGraph& graph)
{
    // The graph is drawn around the camera, so without a renderer or a camera nothing is drawn.
    const Camera* camera = renderer ? renderer->GetCamera() : nullptr;
    if (!lines.GetDevice() || !camera)
        return;
    Begin();
    const Vector3 centre = camera->GetPosition();
    const float r = graph.drawRange;
    // Only waypoints inside the cube of half-size drawRange around the camera get markers or
    // outgoing edges.
    const AABB range(centre - Vector3(r, r, r), centre + Vector3(r, r, r));
    std::vector<int> visible;
    for (int i = 0; i < graph.waypoints.Count(); i++)
        if (range.Contains(graph.waypoints[i].position))
            visible.push_back(i);

    const int chosen = graph.currentSet;
    for (int i : visible) {
        const Waypoint& w = graph.waypoints[i];
        // Selected wins; enabled sets take the chosen set's colour or one of six by setId % 6;
        // disabled sets get a marker only with showDisabledSets; others get none.
        if (w.selected)
            DrawMarker(w.position, graph.selectedColour.GetValue());
        else if (graph.IsSetEnabled(w.setId))
            DrawMarker(w.position, w.setId == chosen ? graph.chosenSetColour.GetValue()
                                                     : graph.setColours[w.setId % 6].GetValue());
        else if (graph.showDisabledSets)
            DrawMarker(w.position, graph.disabledColour.GetValue());
    }

    // Every outgoing edge of a visible waypoint, as (from, to).
    struct Edge {
        const Waypoint* from;
        const Waypoint* to;
    };
    std::vector<Edge> edges;
    for (int i : visible) {
        const Waypoint& w = graph.waypoints[i];
        // Edges come from visible waypoints only, but their targets may lie outside the range.
        for (int k = 0; k < w.edgeCount; k++)
            edges.push_back({ &w, &graph.waypoints[graph.edgeTargets[w.firstEdge + k]] });
    }
    // Each pass gathers the edges its predicate takes and draws them in one colour; the pointers
    // into edges stay valid because edges no longer changes, and the state is a fresh RenderState
    // with only the colour set.
    auto pass = [&](uint32_t colour, auto&& takes) {
        std::vector<const Edge*> chosenEdges;
        for (const Edge& e : edges)
            if (takes(*e.from, *e.to))
                chosenEdges.push_back(&e);
        RenderState state;
        state.SetConstColor(colour);
        DrawEdgePass(state, static_cast<int>(chosenEdges.size()), [&](int k, Vector3& a, Vector3& b) {
            a = chosenEdges[k]->from->position;
            b = chosenEdges[k]->to->position;
        });
    };
    auto unselected = [](const Waypoint& a, const Waypoint& b) { return !a.selected && !b.selected; };
    // Later passes draw over earlier ones: edges between sets, each enabled set by colour slot,
    // disabled sets, the chosen set, then any edge touching a selected waypoint.
    pass(graph.borderColour.GetValue(),
         [&](const Waypoint& a, const Waypoint& b) { return unselected(a, b) && a.setId != b.setId; });
    for (int c = 0; c < 6; c++)
        pass(graph.setColours[c].GetValue(), [&](const Waypoint& a, const Waypoint& b) {
            return unselected(a, b) && a.setId == b.setId && a.setId % 6 == c && graph.IsSetEnabled(a.setId) &&
                   a.setId != chosen;
        });
    // This pass does not exclude selected ends, so such an edge is drawn here and again in the
    // selected pass.
    if (graph.showDisabledSets)
        pass(graph.disabledColour.GetValue(),
             [&](const Waypoint& a, const Waypoint& b) { return a.setId == b.setId && !graph.IsSetEnabled(a.setId); });
    pass(graph.chosenSetColour.GetValue(), [&](const Waypoint& a, const Waypoint& b) {
        return unselected(a, b) && a.setId == b.setId && a.setId == chosen;
    });
    pass(graph.selectedColour.GetValue(), [](const Waypoint& a, const Waypoint& b) { return a.selected || b.selected; });
}

template <class Position>
void NavDebugDrawing::DrawStrip(const RenderState& state, int count, const Position& position)
{
    Vector3* v = lines.Lock(count);
    if (!v)
        return;
    for (int k = 0; k < count; k++)
        v[k] = position(k);
    const int start = lines.Unlock();
    RenderDevice* device = lines.GetDevice();
    device->SetRenderStates(&state);
    // count points give count - 1 segments.
    device->DrawPrimitive(LineBuf::kLineStrip, start, count - 1, -1, -1, 0);
}

void NavDebugDrawing::DrawPointList(const PointList& points)
{
    if (!lines.GetDevice() || points.Count() <= 1)
        return;
    Begin();
    const Vector3 lift(0.0f, kPathLift, 0.0f);
    // Points are held by pointer and lifted by kPathLift on y.
    DrawStrip(ColouredState(kPointListColour, true), points.Count(), [&](int k) { return *points[k] + lift; });
}

void NavDebugDrawing::DrawPathfinderPath(const PathfinderPath& path)
{
    if (!lines.GetDevice() || !path.initialised)
        return;
    const Vector3 lift(0.0f, kPathLift, 0.0f);
    const int n = path.points.Count();
    if (n > 0) {
        Begin();
        // The strip ends at the last point of the leg still to be walked; a
        // path without one repeats its own last point.
        const Vector3 legEnd = path.legPoints ? GetLastPoint(*path.legPoints) : Vector3(0.0f, 0.0f, 0.0f);
        // A zero-length legEnd counts as no leg end, so the last path point is repeated and the
        // final segment has zero length.
        const Vector3 last = legEnd.Length() != 0.0f ? legEnd : path.points[n - 1];
        DrawStrip(ColouredState(kPathColour, true), n + 1,
                  [&](int k) { return (k < n ? path.points[k] : last) + lift; });
    }
    if (path.legPoints)
        DrawPointList(*path.legPoints);
    const int portals = path.route.Count();
    // The route strip joins portal centres, needs at least two portals and uses a state with only
    // the colour set.
    if (portals > 1) {
        Begin();
        RenderState state;
        state.SetConstColor(kRouteColour);
        DrawStrip(state, portals, [&](int k) { return path.route[k]->Centre(); });
    }
}

// Each installer restores the buffer it replaced, so nested installers must be destroyed in
// reverse order of construction.
NavDebugDrawingInstall::NavDebugDrawingInstall(LineBuf& lines, const Renderer* renderer)
    : drawing(lines, renderer), previous(gNavLineBuffer)
{
    gNavLineBuffer = &drawing;
}

NavDebugDrawingInstall::~NavDebugDrawingInstall()
{
    gNavLineBuffer = previous;
}
