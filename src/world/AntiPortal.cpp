/*
 * Builds the convex hull of an occluder, either from a mesh's vertices through BuildConvexHull or
 * from a saved record of vertices and 16-bit indices. BuildPlanes turns each hull triangle into a
 * heap-owned plane, and BuildEdgeNeighbours finds for each triangle edge the triangle that runs it
 * the other way. Load reads into copies and checks them before replacing the hull, so a bad record
 * leaves the old hull and LoadedClosed false. Prepare scales the hull and rebuilds its box and
 * planes.
 */
#include "world/AntiPortal.h"

#include "world/ConvexHull.h"
#include "world/RecordReader.h"
#include "world/RecordWriter.h"
#include "world/WorldMesh.h"

#include <cstdio>
#include <unordered_map>

int gAntiPortalCounter = 0;

AntiPortal::AntiPortal(const WorldMesh& mesh) {
    // Built by appending, so a long mesh name cannot overflow a buffer.
    char number[16];
    // The counter rises once per mesh-built anti-portal; the first one built is named
    // "<mesh>_antyp0".
    std::snprintf(number, sizeof number, "_antyp%d", gAntiPortalCounter++);
    name = String(mesh.name.Text());
    name.Append(number);

    Array<Vector3> points;
    // A mesh at the origin gives its vertices unchanged; any other mesh has z scaled by 0.9 before
    // its matrix moves each vertex into the world.
    const bool atOrigin = mesh.position.LengthSquared() == 0.0f;
    for (int i = 0; i < mesh.vertices.Count(); i++) {
        Vector3 p = mesh.VertexPosition(i);
        if (!atOrigin) {
            p.z *= 0.9f;
            p = mesh.matrix.TransformPoint(p);
        }
        points.Push(p);
    }
    // On failure, or with too many triangles, the hull is emptied and neither the box nor the
    // planes are built.
    if (!BuildConvexHull(points, hullVertices, hullIndices) || hullIndices.Count() / 3 >= kMaxHullTriangles) {
        hullVertices.Reset(0);
        hullIndices.Reset(0);
        // "WARNING: degenerate mesh '%s' used to make an antiportal!!!!\n" goes
        // to the log; the empty hull then fails the closed-shape test.
        return;
    }
    box = mesh.worldBox;
    BuildPlanes();
}

AntiPortal::~AntiPortal() {
    DeletePlanes();
    DeleteOccluderPlanes();
}

void AntiPortal::DeleteOccluderPlanes() {
    // The pointer is nulled, so a second call does nothing.
    if (occluderPlanes) {
        occluderPlanes->DeleteAll();
        delete occluderPlanes;
        occluderPlanes = nullptr;
    }
}

void AntiPortal::DeletePlanes() {
    for (int i = 0; i < planes.Count(); i++) {
        delete planes[i];
    }
    planes.Reset(0);
}

void AntiPortal::BuildPlanes() {
    DeletePlanes();
    trianglePlanes.Reset(0);
    const int n = hullVertices.Count();
    for (int i = 0; i + 2 < hullIndices.Count(); i += 3) {
        // The triangle's corners go to FromPoints in the order first, third, second.
        int a = hullIndices[i], b = hullIndices[i + 2], c = hullIndices[i + 1];
        // A triangle with an index past the vertices is skipped, so trianglePlanes may be shorter
        // than the triangle count.
        if (a >= n || b >= n || c >= n) {
            continue;
        }
        Plane* plane = new Plane(Plane::FromPoints(hullVertices[a], hullVertices[b], hullVertices[c]));
        // Every plane is pushed, duplicates too, and j names the first equal one; with coplanar
        // triangles 0 and 1, trianglePlanes is [0, 0] and planes holds two entries.
        int j = planes.Count();
        for (int k = 0; k < planes.Count(); k++) {
            if (Plane::IsEqual(*planes[k], *plane)) {
                j = k;
                break;
            }
        }
        trianglePlanes.Push(j);
        planes.Push(plane);
    }
}

bool AntiPortal::BuildEdgeNeighbours() {
    const int triangles = hullIndices.Count() / 3;
    // A neighbour is a 16-bit triangle number and 65535 marks an open edge.
    if (triangles == 0 || triangles >= kMaxHullTriangles) {
        return false;
    }
    triangleFlags.Resize(triangles);
    for (int t = 0; t < triangles; t++) {
        triangleFlags[t] = 0;
    }
    // Edge i of triangle t = i / 3 runs from hullIndices[i] to the next corner, wrapping; for i =
    // 8 that is hullIndices[8] to hullIndices[6]. The key puts the start vertex in the upper 16
    // bits.
    edgeNeighbours.Resize(triangles * 3);
    // Each directed edge, keyed by its two vertex numbers, finds the triangle
    // that runs it the other way by one lookup; a hull from a level file may
    // be large, so no pair of triangles is compared.
    std::unordered_multimap<uint32_t, int> edges;
    edges.reserve(static_cast<size_t>(triangles) * 3);
    auto key = [](uint16_t from, uint16_t to) { return (static_cast<uint32_t>(from) << 16) | to; };
    for (int i = 0; i < triangles * 3; i++) {
        const int t = i / 3;
        edges.emplace(key(hullIndices[i], hullIndices[3 * t + (i % 3 + 1) % 3]), t);
    }
    bool closed = true;
    for (int i = 0; i < triangles * 3; i++) {
        const int t = i / 3;
        edgeNeighbours[i] = 65535;
        // The reverse edge is looked up, skipping the triangle itself, and the first match wins;
        // every edge gets a value even after an open edge turns the result false.
        auto range = edges.equal_range(key(hullIndices[3 * t + (i % 3 + 1) % 3], hullIndices[i]));
        for (auto it = range.first; it != range.second; ++it) {
            if (it->second != t) {
                edgeNeighbours[i] = static_cast<uint16_t>(it->second);
                break;
            }
        }
        if (edgeNeighbours[i] == 65535) {
            closed = false;
        }
    }
    return closed;
}

void AntiPortal::Prepare(float scale) {
    // Vertices are scaled about the origin and the box is rebuilt from them; planes are rebuilt at
    // any scale.
    if (scale != 1.0f) {
        box.Reset();
        for (int i = 0; i < hullVertices.Count(); i++) {
            hullVertices[i] *= scale;
            box.AddPoint(hullVertices[i]);
        }
    }
    BuildPlanes();
}

Stream& AntiPortal::Load(Stream& stream) {
    Object::Load(stream);
    // Cleared first, so every early return reports an unclosed load.
    loadedClosed = false;
    RecordReader in(stream);
    uint32_t n = in.U32();
    Array<Vector3> verts = hullVertices;
    // A count whose int32 reading is below 1 is refused, and the record must hold 12 bytes, three
    // 4-byte floats, per vertex; a refused count leaves the copy as the current hull.
    if (in.Ok() && static_cast<int32_t>(n) >= 1 && in.Count(n, 12)) {
        verts.Resize(static_cast<int>(n));
        for (uint32_t i = 0; i < n; i++) {
            float x = in.F32(), y = in.F32(), z = in.F32();
            verts[static_cast<int>(i)] = Vector3(x, y, z);
        }
    }
    uint32_t m = in.U32();
    Array<uint16_t> idx = hullIndices;
    if (in.Ok() && static_cast<int32_t>(m) >= 1 && in.Count(m, 2)) {
        idx.Resize(static_cast<int>(m));
        for (uint32_t i = 0; i < m; i++) {
            idx[static_cast<int>(i)] = in.U16();
        }
    }
    // Each return below leaves the hull, box and planes untouched.
    if (!in.Ok()) {
        return stream;
    }
    if (idx.Count() / 3 >= kMaxHullTriangles) {
        return stream;
    }
    for (int i = 0; i < idx.Count(); i++) {
        if (idx[i] >= verts.Count()) {
            return stream;
        }
    }
    // Only after every check are the arrays replaced and the box rebuilt from the new vertices.
    hullVertices = verts;
    hullIndices = idx;
    box.Reset();
    for (int i = 0; i < hullVertices.Count(); i++) {
        box.AddPoint(hullVertices[i]);
    }
    BuildPlanes();
    loadedClosed = BuildEdgeNeighbours();
    return stream;
}

// Written in the order Load reads: vertex count, x y z floats, index count, 16-bit indices.
Stream& AntiPortal::Save(Stream& stream) {
    Object::Save(stream);
    RecordWriter out(stream);
    out.U32(static_cast<uint32_t>(hullVertices.Count()));
    for (int i = 0; i < hullVertices.Count(); i++) {
        out.F32(hullVertices[i].x);
        out.F32(hullVertices[i].y);
        out.F32(hullVertices[i].z);
    }
    out.U32(static_cast<uint32_t>(hullIndices.Count()));
    for (int i = 0; i < hullIndices.Count(); i++) {
        out.U16(hullIndices[i]);
    }
    return stream;
}
