/*
 * Welds walkable triangles into one graph of vertices, triangles and edges, then cuts it into
 * floors bounded by loops of open edges. Each kind is found through a multimap from a byte hash of
 * its key to its array index, so collisions are settled by comparing stored keys.
 * AddWalkableTriangle enters a triangle with all three of its edges or takes it back whole; the
 * later floor walks only read the graph, apart from the visited flags.
 */
#include "nav/FloorGeneratorBase.h"

#include "world/WorldMesh.h"

#include <cmath>
#include <cstring>

namespace {

constexpr float kPi = 3.1415927f;

// GCC 12 at -O2 mixes up the key sizes it inlines here and warns of reads
// past a smaller key (-Warray-bounds); every index stays below 4 * N.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Warray-bounds"
#endif

// The little-endian bytes of 32-bit words, as the map keys hash them.
template <size_t N>
struct KeyBytes {
    // Four bytes per word, low byte first, so keys and hashes come out the same whatever the
    // host's byte order.
    uint8_t bytes[4 * N];

    void Put(size_t i, uint32_t word)
    {
        bytes[4 * i] = uint8_t(word);
        bytes[4 * i + 1] = uint8_t(word >> 8);
        bytes[4 * i + 2] = uint8_t(word >> 16);
        bytes[4 * i + 3] = uint8_t(word >> 24);
    }
    uint32_t Hash() const { return FloorGenHash(bytes, sizeof(bytes)); }
    bool operator==(const KeyBytes& other) const { return memcmp(bytes, other.bytes, sizeof(bytes)) == 0; }
};

KeyBytes<3> PositionKey(const Vector3& p)
{
    KeyBytes<3> key;
    const float xyz[3] = { p.x, p.y, p.z };
    for (size_t i = 0; i < 3; i++) {
        uint32_t word;
        memcpy(&word, &xyz[i], sizeof(word));
        key.Put(i, word);
    }
    return key;
}

template <size_t N>
KeyBytes<N> IndexKey(const int32_t (&indices)[N])
{
    KeyBytes<N> key;
    for (size_t i = 0; i < N; i++)
        key.Put(i, uint32_t(indices[i]));
    return key;
}

// Erases only the entry that holds this index; other indices under the same hash stay, and nothing
// happens when none matches.
void EraseEntry(std::unordered_multimap<uint32_t, int32_t>& map, uint32_t hash, int32_t index)
{
    auto range = map.equal_range(hash);
    for (auto it = range.first; it != range.second; ++it) {
        if (it->second == index) {
            map.erase(it);
            return;
        }
    }
}

} // namespace

// Each byte shifts in four bits above the last; whenever the top four bits are set, they are XORed
// into bits 4 to 7 so early bytes keep mixing in. Empty input hashes to 0.
uint32_t FloorGenHash(const uint8_t* bytes, size_t count)
{
    uint32_t h = 0;
    for (size_t i = 0; i < count; i++) {
        h = (h << 4) + bytes[i];
        const uint32_t g = h & 0xF0000000u;
        if (g != 0)
            h ^= g >> 24;
    }
    return h;
}

Vector3 TriangleNormal(const Vector3& a, const Vector3& b, const Vector3& c)
{
    return Vector3::Cross(b - a, c - a);
}

void FloorGeneratorBase::AddMesh(const WorldMesh& mesh, int slopeDegrees)
{
    const int vertexCount = mesh.vertices.Count();
    // An incomplete last triangle is no triangle.
    const int indexCount = mesh.indices.Count() - mesh.indices.Count() % 3;
    // One bad index rejects the whole mesh before anything is added, so no part of it reaches the
    // maps.
    for (int k = 0; k < indexCount; k++)
        if (mesh.indices[k] >= vertexCount)
            return;
    const float angle = float(slopeDegrees) * kPi / 180.0f;
    // At 45 degrees the limit is about -0.707: a flat triangle with n.y = -1 passes, while a wall
    // with n.y = 0 fails, as does one exactly at the limit.
    const float limit = float(-std::cos(double(angle)));
    for (int k = 0; k < indexCount; k += 3) {
        const Vector3 p0 = mesh.VertexPosition(mesh.indices[k]);
        const Vector3 p1 = mesh.VertexPosition(mesh.indices[k + 1]);
        const Vector3 p2 = mesh.VertexPosition(mesh.indices[k + 2]);
        Vector3 n = TriangleNormal(p0, p1, p2);
        n.Normalize();
        if (n.y < limit)
            AddWalkableTriangle(p0, p1, p2);
    }
}

void FloorGeneratorBase::AddWalkableTriangle(const Vector3& p0, const Vector3& p1, const Vector3& p2)
{
    int i0 = GetOrAddVertex(p0);
    int i1 = GetOrAddVertex(p1);
    int i2 = GetOrAddVertex(p2);
    // The smallest index first, the cyclic order kept.
    if (i1 < i0 && i1 < i2) {
        const int first = i1;
        i1 = i2;
        i2 = i0;
        i0 = first;
    } else if (i2 <= i0 && i2 <= i1) {
        const int first = i2;
        i2 = i1;
        i1 = i0;
        i0 = first;
    }
    const int t = AddTriangle(i0, i1, i2);
    // A stored triple means this triangle came before; it is dropped before any edge is touched.
    if (t < 0)
        return;
    const int corners[3] = { i0, i1, i2 };
    // Edge slot k gets side (k + 1) % 3, the slot NextOpenEdge turns to after it.
    static constexpr int kSides[3] = { 1, 2, 0 };
    int edgeOf[3];
    EdgeUndo undo[3];
    int entered = 0;
    for (; entered < 3; entered++) {
        edgeOf[entered] = AddEdge(corners[entered], corners[(entered + 1) % 3], t, kSides[entered], undo[entered]);
        if (edgeOf[entered] < 0)
            break;
    }
    if (entered < 3) {
        // Refused: the edges entered for it forget it again.
        while (entered > 0)
            UndoEdge(undo[--entered]);
        RemoveLastTriangle();
        return;
    }
    for (int k = 0; k < 3; k++)
        triangles[t].edge[k] = edgeOf[k];
}

int FloorGeneratorBase::GetOrAddVertex(const Vector3& p)
{
    const KeyBytes<3> key = PositionKey(p);
    const uint32_t hash = key.Hash();
    auto range = vertexMap.equal_range(hash);
    for (auto it = range.first; it != range.second; ++it)
        if (PositionKey(vertices[it->second]) == key)
            return it->second;
    const int index = vertices.Push(p);
    vertexMap.emplace(hash, index);
    return index;
}

int FloorGeneratorBase::AddTriangle(int i0, int i1, int i2)
{
    const int32_t triple[3] = { i0, i1, i2 };
    const uint32_t hash = IndexKey(triple).Hash();
    auto range = triangleMap.equal_range(hash);
    for (auto it = range.first; it != range.second; ++it) {
        const FloorGenTriangle& other = triangles[it->second];
        if (other.vertex[0] == i0 && other.vertex[1] == i1 && other.vertex[2] == i2)
            return -1;
    }
    const int index = triangles.Push(FloorGenTriangle{ { i0, i1, i2 }, { -1, -1, -1 }, 0 });
    triangleMap.emplace(hash, index);
    return index;
}

void FloorGeneratorBase::RemoveLastTriangle()
{
    const int last = triangles.Count() - 1;
    const FloorGenTriangle& tri = triangles[last];
    const int32_t triple[3] = { tri.vertex[0], tri.vertex[1], tri.vertex[2] };
    EraseEntry(triangleMap, IndexKey(triple).Hash(), last);
    triangles.PopBack();
}

int FloorGeneratorBase::AddEdge(int a, int b, int triangle, int side, EdgeUndo& undo)
{
    // Ordering the pair makes a->b and b->a one edge, so neighbours wound opposite ways along it
    // meet here.
    if (a > b) {
        const int swap = a;
        a = b;
        b = swap;
    }
    const int32_t pair[2] = { a, b };
    const uint32_t hash = IndexKey(pair).Hash();
    auto range = edgeMap.equal_range(hash);
    for (auto it = range.first; it != range.second; ++it) {
        FloorGenEdge& edge = edges[it->second];
        if (edge.vertexA != a || edge.vertexB != b)
            continue;
        // A triangle that meets its own edge again, as one with a repeated corner does, leaves the
        // edge unchanged.
        if (edge.triangleCount == 1 && edge.triangleA == triangle) {
            undo = { it->second, EdgeEntry::Unchanged };
            return it->second;
        }
        if (edge.triangleCount == 1) {
            edge.triangleB = triangle;
            edge.sideB = side;
            edge.triangleCount = 2;
            undo = { it->second, EdgeEntry::Joined };
            return it->second;
        }
        // A third triangle on an edge is refused; the caller then undoes the edges it entered.
        return -1;
    }
    const int index = edges.Push(FloorGenEdge{ a, b, 1, triangle, -1, side, -1 });
    edgeMap.emplace(hash, index);
    undo = { index, EdgeEntry::Created };
    return index;
}

void FloorGeneratorBase::UndoEdge(const EdgeUndo& undo)
{
    FloorGenEdge& edge = edges[undo.edge];
    switch (undo.entry) {
    case EdgeEntry::Created: {
        // Entries are taken back newest first, so a created edge is the last.
        const int32_t pair[2] = { edge.vertexA, edge.vertexB };
        EraseEntry(edgeMap, IndexKey(pair).Hash(), undo.edge);
        edges.PopBack();
        break;
    }
    case EdgeEntry::Joined:
        edge.triangleCount = 1;
        edge.triangleB = -1;
        edge.sideB = -1;
        break;
    case EdgeEntry::Unchanged:
        break;
    }
}

// Each step enters the triangle across the current edge from the one just left and takes its edge
// at slot side, the slot after the current edge's. Shared edges are crossed, so with consistently
// wound neighbours the walk fans around one vertex until an open edge appears.
int FloorGeneratorBase::NextOpenEdge(int e) const
{
    int history[kWalkHistory];
    int passed = 0;
    history[passed++] = e;
    int triangle = -1;
    int current = e;
    for (;;) {
        const FloorGenEdge& edge = edges[current];
        int side;
        if (edge.triangleCount == 1 || triangle != edge.triangleA) {
            triangle = edge.triangleA;
            side = edge.sideA;
        } else {
            triangle = edge.triangleB;
            side = edge.sideB;
        }
        current = triangles[triangle].edge[(side + 1) % 3];
        // Meeting an edge already passed means the fan closed around the vertex without reaching
        // an open edge.
        for (int i = 0; i < passed; i++)
            if (history[i] == current)
                return -1;
        if (passed == kWalkHistory)
            return -1;
        history[passed++] = current;
        if (edges[current].triangleCount == 1)
            return current;
    }
}

int FloorGeneratorBase::SharedVertex(int e1, int e2) const
{
    const FloorGenEdge& a = edges[e1];
    const FloorGenEdge& b = edges[e2];
    // When a's first vertex is not in b, a's second is returned without checking b.
    return a.vertexA == b.vertexA || a.vertexA == b.vertexB ? a.vertexA : a.vertexB;
}

void FloorGeneratorBase::CollectFloor(int& scan, int& remaining, Array<int>& taken, Array<int>& open)
{
    // scan only moves forward and every triangle below it is visited, so floors come out in order
    // of their lowest triangle; remaining > 0 ensures that an unvisited one exists.
    while (triangles[scan].visited)
        scan++;
    Array<int> stack;
    stack.Push(scan);
    // Marking on push keeps a triangle off the stack twice and keeps remaining exact.
    triangles[scan].visited = 1;
    remaining--;
    while (stack.Count() > 0) {
        const int t = stack[stack.Count() - 1];
        stack.PopBack();
        taken.Push(t);
        for (int k = 0; k < 3; k++) {
            const int e = triangles[t].edge[k];
            const FloorGenEdge& edge = edges[e];
            if (edge.triangleCount == 1) {
                open.Push(e);
                continue;
            }
            const int neighbour = edge.triangleA == t ? edge.triangleB : edge.triangleA;
            if (!triangles[neighbour].visited) {
                stack.Push(neighbour);
                triangles[neighbour].visited = 1;
                remaining--;
            }
        }
    }
}

FloorGeneratorBase::LoopWalk FloorGeneratorBase::WalkLoop(Array<int>& open, Array<Vector3>& points) const
{
    // first leaves open now, so it is not found there at the end; that is why the closing check
    // comes before the at < 0 test.
    const int first = open[open.Count() - 1];
    open.PopBack();
    int current = first;
    for (;;) {
        const int next = NextOpenEdge(current);
        if (next < 0)
            return LoopWalk::Failed;
        // One point per step, at the corner between consecutive edges: a lone triangle with three
        // open edges yields three points.
        points.Push(vertices[SharedVertex(current, next)]);
        const int at = open.Find(next);
        if (at >= 0)
            open.RemoveAtSwap(at);
        current = next;
        if (current == first)
            return LoopWalk::Closed;
        // An edge reached that is neither first nor still in open was taken already, so this loop
        // cannot close on its own.
        if (at < 0)
            return LoopWalk::Failed;
    }
}
