#pragma once

#include "math/Vector3.h"

#include <cstdint>

class AABB;
class ConvexPolygon;
class Matrix4;
class Plane;
class RenderDevice;
class RenderState;
class Renderer;

// Debug geometry (lines, box outlines, filled boxes, polygons, wireframes,
// circles) drawn through one dynamic buffer of bare positions: colour comes
// from the render state's constant colour, and no texture is bound. Small
// drawings take their vertices from a ring of 1,024; wireframes fill the
// whole buffer in batches. Colours are 0xAARRGGBB.
class LineBuf {
public:
    static constexpr int kCapacity = 1024;
    static constexpr uint32_t kNoBuffer = 0xFFFFFFFF;
    // Primitive kinds handed to the device.
    static constexpr int kTriangleList = 1;
    static constexpr int kTriangleFan = 3;
    static constexpr int kLineList = 4;
    static constexpr int kLineStrip = 5;

    // The owner lends its camera and its material system's programs.
    explicit LineBuf(const Renderer* owner = nullptr) : owner(owner) {}
    ~LineBuf() { Release(); }
    LineBuf(const LineBuf&) = delete;
    LineBuf& operator=(const LineBuf&) = delete;

    // Create on the renderer's device; logs and fails when the device makes
    // no buffer.
    bool Init(RenderDevice* device);
    bool Create(RenderDevice* device);
    void Release();

    // Reserves count consecutive vertices of the ring and locks them; null
    // when count exceeds the whole ring. Unlock returns the first vertex of
    // that lock, where the draw starts.
    Vector3* Lock(int count);
    int Unlock();

    RenderDevice* GetDevice() const { return device; }
    uint32_t GetBuffer() const { return buffer; }
    int GetCapacity() const { return kCapacity; }

    // The set-up every drawing does first: constant colour on stage 0 and
    // stage 1 off, no textures, the camera's view and projection, this
    // buffer, the position-only vertex program and no fragment program. The
    // world transform stays as it is.
    void Begin(RenderDevice* device);

    void DrawBox(const AABB& box, uint32_t color);
    void DrawTranslucentBox(const AABB& box, uint32_t color);
    void DrawSolidBox(const AABB& box, uint32_t color, bool depth);
    void DrawPlane(const Plane& plane);
    void DrawTriangle(const Vector3& a, const Vector3& b, const Vector3& c, uint32_t color);
    void DrawPolygon(const ConvexPolygon& polygon, uint32_t color);
    void DrawFilledPolygon(const ConvexPolygon& polygon, uint32_t color);
    // The triangles of an indexed mesh, filled with additive blending and no
    // depth test (the visible-zone and antiportal views); nothing when the
    // mesh has more indices than the ring holds.
    void DrawMeshTriangles(const uint8_t* positions, int stride, const uint16_t* indices, int indexCount,
                           uint32_t color);
    // Wireframe of an indexed mesh (positions every stride bytes), drawn with
    // the world matrix, or the identity for null; the identity afterwards.
    void DrawMeshDebug(const uint8_t* positions, int stride, const uint16_t* indices, int indexCount,
                       const Matrix4* world, uint32_t color);
    // Wireframe of consecutive triangles of 24-byte records, position first.
    void DrawTriangleWireframe(const uint8_t* records, int triangleCount, const Matrix4& world, uint32_t color);
    void DrawLine(const Vector3& from, const Vector3& to, uint32_t color, bool depth);
    void DrawSphere(float radius, uint32_t color, const Vector3* centre, bool depth);
    void DrawEllipse(uint32_t color, const Vector3& centre, const Vector3& a, const Vector3& b);
    void DrawArcs(float radius, uint32_t color, float angle, const Matrix4& matrix);
    void DrawDirectionMarker(uint32_t color, const Vector3& origin, const Vector3& direction);

private:
    // Unlocks, sets the state and draws the locked vertices from the ring.
    void Finish(const RenderState& state, int kind, int primitiveCount);
    // Draws triangles as line batches filling the whole buffer; corner(i)
    // gives corner i of the triangles in order.
    template <class Corner>
    void DrawWireframeBatches(int triangleCount, const Corner& corner, const RenderState& state);
    void DrawBoxTriangles(const AABB& box, const RenderState& state);

    const Renderer* owner;
    RenderDevice* device = nullptr;
    uint32_t buffer = kNoBuffer;
    int used = 0;
    int lockStart = 0;
};
