/*
 * Reads and writes a portal's record, scales it, and builds its outline from the open boundary of
 * a mesh. BuildFromMesh fills the outline, then registers its plane with the World and derives the
 * reversed back outline. Besides what Object::Load reads, Load restores only the box and outline;
 * the plane index and back outline are set only by AddOutlinePlane and MakeBackPolygon.
 */
#include "world/Portal.h"

#include "world/RecordReader.h"
#include "world/RecordWriter.h"
#include "world/World.h"
#include "world/WorldMesh.h"

#include <unordered_map>

Stream& Portal::Load(Stream& stream) {
    Object::Load(stream);
    RecordReader in(stream);
    AABB readBox;
    in.Box(readBox);
    int32_t n = in.I32();
    // A short record changes nothing here: the box and the old outline stay.
    if (!in.Ok()) {
        return stream;
    }
    box = readBox;
    outline.count = 0;
    if (n < 1) {
        return stream;
    }
    // Each vertex takes 12 bytes (three floats), so Count rejects a count whose vertices cannot
    // fit in what remains.
    if (n > ConvexPolygon::MaxVertices || !in.Count(static_cast<uint32_t>(n), 12)) {
        return stream;
    }
    for (int32_t i = 0; i < n; i++) {
        outline.AddVertex(in.Vec3());
    }
    return stream;
}

Stream& Portal::Save(Stream& stream) {
    Object::Save(stream);
    RecordWriter out(stream);
    out.Box(box);
    out.I32(outline.count);
    for (int i = 0; i < outline.count; i++) {
        out.Vec3(outline.vertices[i]);
    }
    return stream;
}

void Portal::Prepare(float scale) {
    if (scale == 1.0f) {
        return;
    }
    // Scales about the origin and rebuilds the box from the outline alone; the plane index and
    // back outline are left as they were.
    box.Reset();
    for (int i = 0; i < outline.count; i++) {
        outline.vertices[i] *= scale;
        box.AddPoint(outline.vertices[i]);
    }
}

void Portal::AddOutlinePlane(World& world) {
    if (outline.count >= 3) {
        planeIndex = world.AddPlane(outline.vertices[0], outline.vertices[1], outline.vertices[2]);
    }
}

void Portal::MakeBackPolygon() {
    backOutline = outline;
    backOutline.Reverse();
}

bool Portal::BuildFromMesh(World& world, const WorldMesh& mesh) {
    name = mesh.name;
    box = mesh.worldBox;
    outline.count = 0;

    // Boundary edges: those no other triangle shares, in either direction.
    // Each edge is looked up by its two vertex numbers (a mesh from a level
    // file may be large, so no pair of triangles is compared).
    Array<Vector3> points;
    const Array<uint16_t>& idx = mesh.indices;
    const int triangles = idx.Count() / 3;
    auto key = [](int a, int b) {
        // The smaller number goes in the high half, so a-b and b-a share a key; indices are 16
        // bits, so both numbers fit.
        return a < b ? (static_cast<uint32_t>(a) << 16) | static_cast<uint32_t>(b)
                     : (static_cast<uint32_t>(b) << 16) | static_cast<uint32_t>(a);
    };
    std::unordered_multimap<uint32_t, int> edges;
    edges.reserve(static_cast<size_t>(triangles) * 3);
    for (int i = 0; i < triangles * 3; i++) {
        // Edge i runs from corner i to the next corner of the same triangle: for i = 5 that is
        // corner 3.
        edges.emplace(key(idx[i], idx[i - i % 3 + (i % 3 + 1) % 3]), i / 3);
    }
    for (int i = 0; i < triangles * 3; i++) {
        const int a = idx[i], b = idx[i - i % 3 + (i % 3 + 1) % 3];
        bool shared = false;
        auto range = edges.equal_range(key(a, b));
        // An edge is shared when any entry under its key belongs to another triangle; its own
        // entry never counts.
        for (auto it = range.first; it != range.second && !shared; ++it) {
            shared = it->second != i / 3;
        }
        if (!shared) {
            // Each unshared edge adds its start vertex; more points than a polygon holds ends the
            // build with the outline still empty.
            points.Push(mesh.VertexPosition(a));
            if (points.Count() > ConvexPolygon::MaxVertices) {
                return false;
            }
        }
    }

    // Keep the first two points; then repeatedly take the pool point that
    // continues the current direction best.
    Array<Vector3> pool;
    for (int i = 0; i < points.Count(); i++) {
        if (i < 2) {
            outline.AddVertex(points[i]);
        } else {
            pool.Push(points[i]);
        }
    }
    while (pool.Count() > 0 && outline.count >= 2) {
        Vector3 last = outline.vertices[outline.count - 1];
        Vector3 dir = (last - outline.vertices[outline.count - 2]).Normalized();
        // The largest cosine between the current direction and the direction to a candidate wins;
        // starting at -1 with index 0, a point is taken on every pass.
        float best = -1.0f;
        int bestIndex = 0;
        for (int i = 0; i < pool.Count(); i++) {
            float dot = dir.Dot((pool[i] - last).Normalized());
            if (dot > best) {
                best = dot;
                bestIndex = i;
            }
        }
        outline.AddVertex(pool[bestIndex]);
        pool.RemoveAtSwap(bestIndex);
    }
    AddOutlinePlane(world);
    MakeBackPolygon();
    return true;
}
