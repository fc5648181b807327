#pragma once

#include "nav/NavLineBuffer.h"

#include <cstdint>

class LineBuf;
class RenderDevice;
class RenderState;
class Renderer;
class Vector3;

// Draws the navigation structures through the renderer's line buffer: the
// navigation code calls it through gNavLineBuffer. Each drawing starts from
// the line buffer's set-up with the identity world transform. Colours are
// 0xAARRGGBB with alpha 0.
class NavDebugDrawing : public NavLineBuffer {
public:
    static constexpr float kMarkerHalfSize = 0.1f;
    static constexpr float kFloorLift = 0.1f;
    static constexpr float kPathLift = 0.5f;
    // Edges go out in line lists of at most this many vertices, floors in
    // triangle lists of at most kFloorBatch vertices (whole triangles).
    static constexpr int kEdgeBatch = 1024;
    static constexpr int kFloorBatch = 1023;

    // The waypoint graph is drawn around the renderer's camera; without one
    // it is not drawn.
    explicit NavDebugDrawing(LineBuf& lines, const Renderer* renderer = nullptr) : lines(lines), renderer(renderer) {}

    void DrawWaypointGraph(const WaypointSetGraph& graph) override;
    void DrawWaypointFloor(const WaypointFloor& floor, uint32_t colour) override;
    void DrawFloor(const Floor& floor, uint32_t colour) override;
    void DrawPathfinderZone(const PathfinderZone& zone) override;
    // Nothing for fewer than two points.
    void DrawPointList(const PointList& points) override;
    // Nothing for a path that is not valid.
    void DrawPathfinderPath(const PathfinderPath& path) override;

private:
    void Begin();
    void DrawFloorTriangles(const Vector3* vertices, int count, uint32_t colour);
    void DrawMarker(const Vector3& position, uint32_t colour);
    // One line strip through count positions; position(k) gives vertex k.
    template <class Position>
    void DrawStrip(const RenderState& state, int count, const Position& position);
    // Line lists of the pairs of positions, kEdgeBatch vertices at most each.
    // With no pairs still one draw of no lines.
    template <class Pairs>
    void DrawEdgePass(const RenderState& state, int pairCount, const Pairs& pair);

    LineBuf& lines;
    const Renderer* renderer;
};

// Makes the navigation code draw through the line buffer of whichever
// Renderer the World's host has at the time of each drawing; with none (the
// server) every drawing returns at once. The effects library's installer
// calls it.
void InstallNavDebugDrawing();

// Makes the drawing the navigation code's line buffer while it lives.
class NavDebugDrawingInstall {
public:
    explicit NavDebugDrawingInstall(LineBuf& lines, const Renderer* renderer = nullptr);
    ~NavDebugDrawingInstall();
    NavDebugDrawingInstall(const NavDebugDrawingInstall&) = delete;
    NavDebugDrawingInstall& operator=(const NavDebugDrawingInstall&) = delete;

private:
    NavDebugDrawing drawing;
    NavLineBuffer* previous;
};
