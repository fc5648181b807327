/*
 * Implements the debug drawing buffer. Most drawings reserve vertices from a 1,024-slot ring with
 * Lock and write positions straight into the locked memory. Finish then unlocks, runs the shared
 * Begin set-up, applies a state built from ColoredState and draws from the slot Unlock returns.
 * Finish reads lockStart, so each Lock is finished before the next one. Wireframes bypass the ring
 * and refill the buffer from slot 0 in batches.
 */
#include "render/LineBuf.h"

#include "core/LogFile.h"
#include "math/AABB.h"
#include "math/ConvexPolygon.h"
#include "math/Matrix4.h"
#include "math/Plane.h"
#include "render/Renderer.h"
#include "render/device/ApplyTextureTransform.h"
#include "render/device/RenderDevice.h"
#include "render/device/RenderState.h"
#include "render/device/TextureTransformState.h"
#include "render/materials/MaterialSystem.h"
#include "world/Camera.h"

#include <cmath>
#include <cstring>

namespace {

constexpr int kVertexSize = 12;
// Blend modes.
constexpr uint8_t kBlendNone = 0;
constexpr uint8_t kBlendAdd = 2;
// Stage colour operations.
constexpr uint8_t kConstantColor = 4;

// The block every drawing starts from: defaults and its colour.
RenderState ColoredState(uint32_t color)
{
    RenderState state;
    state.SetConstColor(color);
    return state;
}

void SetSwitch(RenderState& state, uint8_t bit, bool on)
{
    // Sets or clears one bit of the state's switch byte, leaving the other switches as they are.
    state.switches = static_cast<uint8_t>(on ? state.switches | bit : state.switches & ~bit);
}

void SetDepth(RenderState& state, bool test, bool write)
{
    SetSwitch(state, RenderState::kDepthTest, test);
    SetSwitch(state, RenderState::kDepthWrite, write);
}

Vector3 PositionAt(const uint8_t* base, int stride, int index)
{
    Vector3 p;
    // Reads the position from the first bytes of element index, copied with memcpy so the source
    // need not be aligned for Vector3.
    std::memcpy(&p, base + static_cast<size_t>(index) * static_cast<size_t>(stride), sizeof p);
    return p;
}

}

bool LineBuf::Init(RenderDevice* renderDevice)
{
    if (Create(renderDevice))
        return true;
    gLog.Printf("ERROR Failed to create line vertex buffer\n");
    return false;
}

bool LineBuf::Create(RenderDevice* renderDevice)
{
    device = renderDevice;
    used = 0;
    lockStart = 0;
    // Without a device no buffer is made, so Create reports failure instead of calling through
    // null.
    buffer = device ? device->CreateDynamicVertexBuffer(nullptr, 2, kCapacity, kVertexSize) : kNoBuffer;
    return buffer != kNoBuffer;
}

void LineBuf::Release()
{
    // The guard and the reset to kNoBuffer make a second Release, such as the destructor's after
    // an explicit one, do nothing.
    if (buffer == kNoBuffer)
        return;
    device->ReleaseResources(RenderDevice::kBuffers, &buffer, 1);
    buffer = kNoBuffer;
}

Vector3* LineBuf::Lock(int count)
{
    lockStart = used;
    used += count;
    // Past the end the ring wraps: with used at 1000, Lock(48) starts over at slot 0 and leaves
    // used at 48. A fill ending exactly at 1024 does not wrap.
    if (used > kCapacity) {
        // A request larger than the whole ring can never fit, so the caller gets null and draws
        // nothing.
        if (count > kCapacity)
            return nullptr;
        lockStart = 0;
        used = count;
    }
    return static_cast<Vector3*>(device->LockVertexBuffer(buffer, lockStart, count));
}

int LineBuf::Unlock()
{
    device->UnlockVertexBuffer(buffer);
    return lockStart;
}

void LineBuf::Begin(RenderDevice* target)
{
    // Stage 0 outputs the state's constant colour and stage 1 is disabled, so ColoredState's
    // colour is what appears.
    TextureTransformState stages[2] = {TextureTransformState(0), TextureTransformState(1)};
    stages[0].colorOp = kConstantColor;
    stages[1].colorOp = TextureTransformState::kDisable;
    target->SetTextureTransform(stages, 2);
    ApplyTextureTransform(target, 0, -1);
    ApplyTextureTransform(target, 1, -1);
    // Without an owner or camera, identity matrices are used, so positions pass through view and
    // projection unchanged.
    const Camera* camera = owner ? owner->GetCamera() : nullptr;
    target->SetViewTransform(camera ? &camera->view : &gIdentityMatrix);
    target->SetProjectionTransform(camera ? &camera->projection : &gIdentityMatrix);
    target->SetVertexBuffer(&buffer, 1, RenderDevice::kNoHandle, 0);
    const MaterialSystem* materials = owner ? owner->GetMaterialSystem() : nullptr;
    target->SetShader(materials ? materials->fixedPos : RenderDevice::kNoHandle, RenderDevice::kVertexProgram);
    target->SetShader(RenderDevice::kNoHandle, RenderDevice::kFragmentProgram);
}

void LineBuf::Finish(const RenderState& state, int kind, int primitiveCount)
{
    const int start = Unlock();
    // Begin runs for each drawing after the unlock, so every draw has this buffer and the
    // position-only program bound, whatever was bound before.
    Begin(device);
    device->SetRenderStates(&state);
    device->DrawPrimitive(kind, start, primitiveCount, -1, -1, 0);
}

void LineBuf::DrawBox(const AABB& box, uint32_t color)
{
    Vector3* v = Lock(48);
    if (!v)
        return;
    static constexpr int kCorners[8] = {0, 1, 2, 3, 6, 4, 5, 7};
    for (int corner : kCorners) {
        const Vector3 p = box.GetCorner(corner);
        // For each of the three index bits, a line runs from the corner 0.3 of the way toward the
        // corner whose index differs in that bit. Eight corners by three lines give the 24 lines
        // of 48 vertices.
        for (int axis = 0; axis < 3; axis++) {
            const Vector3 neighbour = box.GetCorner(corner ^ (1 << axis));
            *v++ = p;
            *v++ = p + (neighbour - p) * 0.3f;
        }
    }
    RenderState state = ColoredState(color);
    // Testing without writing depth lets scene geometry hide the outline without the outline
    // hiding later drawings.
    SetDepth(state, true, false);
    state.SetAlphaTest(false);
    Finish(state, kLineList, 24);
}

void LineBuf::DrawBoxTriangles(const AABB& box, const RenderState& state)
{
    Vector3* v = Lock(36);
    if (!v)
        return;
    // Twelve triangles, two per face, listed as corner indices into the box: 36 vertices in all.
    static constexpr int kTriangles[36] = {0, 1, 2, 1, 3, 2, 1, 5, 3, 5, 7, 3, 5, 4, 7, 4, 6, 7,
                                           4, 0, 6, 0, 2, 6, 4, 5, 0, 5, 1, 0, 2, 3, 6, 3, 7, 6};
    for (int corner : kTriangles)
        *v++ = box.GetCorner(corner);
    Finish(state, kTriangleList, 12);
}

void LineBuf::DrawTranslucentBox(const AABB& box, uint32_t color)
{
    RenderState state = ColoredState(color);
    state.SetCull(0);
    state.SetBlend(kBlendAdd);
    // Depth is tested but not written, so the translucent faces do not hide what is drawn after
    // them.
    SetDepth(state, true, false);
    DrawBoxTriangles(box, state);
}

void LineBuf::DrawSolidBox(const AABB& box, uint32_t color, bool depth)
{
    RenderState state = ColoredState(color);
    SetDepth(state, depth, depth);
    DrawBoxTriangles(box, state);
}

void LineBuf::DrawPlane(const Plane& plane)
{
    const Vector3 normal(plane.x, plane.y, plane.z);
    const Vector3 centre = normal * plane.w;
    // The cross product with normal.LeastAxis() is perpendicular to the normal. u and v are set to
    // length 30, so the square is 60 units on a side.
    Vector3 u = normal.Cross(normal.LeastAxis());
    u.Normalize();
    u *= 30.0f;
    Vector3 v = normal.Cross(u);
    v.Normalize();
    v *= 30.0f;
    device->SetWorldTransform(&gIdentityMatrix);
    const Vector3 quads[2][4] = {{centre + u + v, centre + u - v, centre - u - v, centre - u + v},
                                 {centre + u + v, centre - u + v, centre - u - v, centre + u - v}};
    // The two quads hold the same corners in opposite winding orders. Under the 0xAARRGGBB layout
    // the first is drawn half green and the second half red, both additively.
    const uint32_t colors[2] = {0x00007F00, 0x007F0000};
    for (int q = 0; q < 2; q++) {
        Vector3* out = Lock(4);
        if (!out)
            return;
        std::memcpy(static_cast<void*>(out), quads[q], sizeof quads[q]);
        RenderState state = ColoredState(colors[q]);
        state.SetBlend(kBlendAdd);
        Finish(state, kTriangleFan, 2);
    }
}

void LineBuf::DrawTriangle(const Vector3& a, const Vector3& b, const Vector3& c, uint32_t color)
{
    Vector3* v = Lock(4);
    if (!v)
        return;
    v[0] = a;
    v[1] = b;
    v[2] = c;
    v[3] = a;
    Finish(ColoredState(color), kLineStrip, 3);
}

void LineBuf::DrawPolygon(const ConvexPolygon& polygon, uint32_t color)
{
    const int n = polygon.count;
    if (n <= 0)
        return;
    Vector3* v = Lock(2 * n);
    if (!v)
        return;
    // Each edge gets its own pair of vertices, and (i + 1) % n joins the last vertex back to the
    // first, so a square takes 8 vertices for 4 lines.
    for (int i = 0; i < n; i++) {
        *v++ = polygon.vertices[i];
        *v++ = polygon.vertices[(i + 1) % n];
    }
    Finish(ColoredState(color), kLineList, n);
}

void LineBuf::DrawFilledPolygon(const ConvexPolygon& polygon, uint32_t color)
{
    const int n = polygon.count;
    // A fan needs at least 3 vertices. Fanning from vertex 0 covers a convex polygon, so a
    // pentagon gives 3 triangles.
    if (n < 3)
        return;
    Vector3* v = Lock(n);
    if (!v)
        return;
    std::memcpy(static_cast<void*>(v), polygon.vertices, sizeof(Vector3) * static_cast<size_t>(n));
    Finish(ColoredState(color), kTriangleFan, n - 2);
}

void LineBuf::DrawMeshTriangles(const uint8_t* positions, int stride, const uint16_t* indices, int indexCount,
                                uint32_t color)
{
    Vector3* v = Lock(indexCount);
    if (!v)
        return;
    for (int i = 0; i < indexCount; i++)
        v[i] = PositionAt(positions, stride, indices[i]);
    RenderState state = ColoredState(color);
    state.SetBlend(kBlendAdd);
    SetDepth(state, false, false);
    // The triangle count rounds down: 10 indices give 3 triangles, and the tenth vertex is written
    // but not drawn.
    Finish(state, kTriangleList, indexCount / 3);
}

template <class Corner>
void LineBuf::DrawWireframeBatches(int triangleCount, const Corner& corner, const RenderState& state)
{
    // Locks from slot 0 without touching the ring's used or lockStart; each batch below reuses the
    // buffer from its start.
    Vector3* v = static_cast<Vector3*>(device->LockVertexBuffer(buffer, 0, 0));
    if (!v)
        return;
    Begin(device);
    device->SetRenderStates(&state);
    int count = 0;
    for (int t = 0; t < triangleCount; t++) {
        // count is raised before the triangle's six vertices are written, so reaching capacity
        // means this triangle no longer fits. Counts step by 6, so a batch holds 170 triangles:
        // the 171st gives 1026, 1020 vertices (510 lines) are drawn, and it starts the next batch
        // at slot 0.
        count += 6;
        if (count >= kCapacity) {
            device->UnlockVertexBuffer(buffer);
            device->DrawPrimitive(kLineList, 0, (count - 6) / 2, -1, -1, 0);
            v = static_cast<Vector3*>(device->LockVertexBuffer(buffer, 0, 0));
            if (!v)
                return;
            count = 6;
        }
        const Vector3 p[3] = {corner(3 * t), corner(3 * t + 1), corner(3 * t + 2)};
        Vector3* out = v + count - 6;
        for (int e = 0; e < 3; e++) {
            out[2 * e] = p[e];
            out[2 * e + 1] = p[(e + 1) % 3];
        }
    }
    device->UnlockVertexBuffer(buffer);
    if (count > 0)
        device->DrawPrimitive(kLineList, 0, count / 2, -1, -1, 0);
    device->SetWorldTransform(&gIdentityMatrix);
}

void LineBuf::DrawMeshDebug(const uint8_t* positions, int stride, const uint16_t* indices, int indexCount,
                            const Matrix4* world, uint32_t color)
{
    RenderState state = ColoredState(color);
    SetDepth(state, false, false);
    state.SetAlphaTest(false);
    SetSwitch(state, RenderState::kLighting, false);
    state.SetBlend(kBlendAdd);
    device->SetWorldTransform(world ? world : &gIdentityMatrix);
    // Corner i reads index i, so each run of three indices makes one triangle; leftover indices
    // beyond a multiple of 3 are ignored.
    DrawWireframeBatches(indexCount / 3, [&](int i) { return PositionAt(positions, stride, indices[i]); }, state);
}

void LineBuf::DrawTriangleWireframe(const uint8_t* records, int triangleCount, const Matrix4& world,
                                    uint32_t color)
{
    RenderState state = ColoredState(color);
    state.SetBlend(kBlendAdd);
    SetSwitch(state, RenderState::kDepthWrite, false);
    device->SetWorldTransform(&world);
    // Corner i is record i, so the records are consecutive triangle corners with the position in
    // each record's first 12 bytes.
    DrawWireframeBatches(triangleCount, [&](int i) { return PositionAt(records, 24, i); }, state);
}

void LineBuf::DrawLine(const Vector3& from, const Vector3& to, uint32_t color, bool depth)
{
    Vector3* v = Lock(2);
    if (!v)
        return;
    v[0] = from;
    v[1] = to;
    RenderState state = ColoredState(color);
    SetDepth(state, depth, depth);
    device->SetWorldTransform(&gIdentityMatrix);
    Finish(state, kLineList, 1);
}

void LineBuf::DrawSphere(float radius, uint32_t color, const Vector3* centre, bool depth)
{
    Vector3* v = Lock(192);
    if (!v)
        return;
    const Vector3 offset = centre ? *centre : Vector3(0.0f, 0.0f, 0.0f);
    Vector3 circles[3][32];
    // Three circles lie in the YZ, XZ and XY planes through the centre. The angle steps 0.2
    // radians, so the 32 points reach 6.2 radians, and the closing segment back to point 0 spans
    // the last 0.08 radians of the turn.
    for (int i = 0; i < 32; i++) {
        const float t = static_cast<float>(i) / 5.0f;
        const float s = radius * std::sin(t);
        const float c = radius * std::cos(t);
        circles[0][i] = Vector3(0.0f, s, c) + offset;
        circles[1][i] = Vector3(s, 0.0f, c) + offset;
        circles[2][i] = Vector3(s, c, 0.0f) + offset;
    }
    for (const auto& circle : circles) {
        for (int i = 0; i < 32; i++) {
            *v++ = circle[i];
            *v++ = circle[(i + 1) % 32];
        }
    }
    RenderState state = ColoredState(color);
    state.SetBlend(kBlendNone);
    SetDepth(state, depth, depth);
    state.SetAlphaTest(false);
    Finish(state, kLineList, 96);
}

void LineBuf::DrawEllipse(uint32_t color, const Vector3& centre, const Vector3& a, const Vector3& b)
{
    Vector3* v = Lock(64);
    if (!v)
        return;
    Vector3 points[32];
    for (int i = 0; i < 32; i++) {
        const float t = static_cast<float>(i) / 5.0f;
        // a and b are the half-axes along cosine and sine, so perpendicular a and b of equal
        // length r give a circle of radius r; the steps match DrawSphere.
        points[i] = centre + a * std::cos(t) + b * std::sin(t);
    }
    for (int i = 0; i < 32; i++) {
        *v++ = points[i];
        *v++ = points[(i + 1) % 32];
    }
    Finish(ColoredState(color), kLineList, 32);
}

void LineBuf::DrawArcs(float radius, uint32_t color, float angle, const Matrix4& matrix)
{
    Vector3* v = Lock(124);
    if (!v)
        return;
    for (int arc = 0; arc < 2; arc++) {
        Vector3 points[32];
        for (int i = 0; i < 32; i++) {
            // Each arc is centred on angle zero: an angle of 1.0 runs t from -0.5 to 0.5 in 31
            // equal steps.
            const float t = -angle / 2.0f + static_cast<float>(i) * angle / 31.0f;
            const float s = radius * std::sin(t);
            const float c = radius * std::cos(t);
            // Arc 0 lies in the local YZ plane and arc 1 in XZ. Points are transformed by matrix
            // here, and the device world transform is left as it is.
            points[i] = matrix.TransformPoint(arc == 0 ? Vector3(0.0f, s, c) : Vector3(s, 0.0f, c));
        }
        for (int i = 0; i < 31; i++) {
            *v++ = points[i];
            *v++ = points[i + 1];
        }
    }
    Finish(ColoredState(color), kLineList, 62);
}

void LineBuf::DrawDirectionMarker(uint32_t color, const Vector3& origin, const Vector3& direction)
{
    const Vector3 d = direction.Normalized();
    // u and w are unit vectors perpendicular to the direction, so the 12 arrows stand on a circle
    // of radius 1 around origin.
    const Vector3 u = direction.Cross(direction.LeastAxis()).Normalized();
    const Vector3 w = u.Cross(direction).Normalized();
    for (int k = 0; k < 12; k++) {
        const float a = 2.0f * 3.14159265f * static_cast<float>(k) / 12.0f;
        const Vector3 p = origin + u * std::sin(a) + w * std::cos(a);
        const Vector3 t = (w * std::sin(a) - u * std::cos(a)) * 0.1f;
        Vector3* v = Lock(6);
        if (!v)
            return;
        // One strip per arrow. The shaft runs from one unit behind to halfway ahead, then out to a
        // barb, to the tip one unit ahead, to the other barb and back to the shaft: 6 vertices
        // give 5 segments.
        v[0] = p - d;
        v[1] = p + d * 0.5f;
        v[2] = p + d * 0.5f + t;
        v[3] = p + d;
        v[4] = p + d * 0.5f - t;
        v[5] = p + d * 0.5f;
        Finish(ColoredState(color), kLineStrip, 5);
    }
}
