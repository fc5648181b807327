/*
 * Serialises a quantized BVH built over a triangle mesh to a little-endian blob and reads it back
 * under checks. ToBlob writes a header (magic, version, pointer size, triangle count, mesh
 * checksum, box, quantization, counts, traversal mode), then the nodes, then the subtree headers.
 * FromBlob requires the header to match the caller's mesh and validates sizes, indices and tree
 * shape, so walks over the loaded tree stay inside its arrays. BlobReader's ok flag never resets:
 * once a read runs short, every later read yields zero.
 */
#include "physics/kit/KitMoppCode.h"

#include <BulletCollision/CollisionShapes/btStridingMeshInterface.h>

#include <cstring>

namespace {

class BlobWriter {
public:
    explicit BlobWriter(std::vector<uint8_t>& out) : out(out) {}
    void U16(uint16_t v)
    {
        // Low byte first.
        out.push_back(static_cast<uint8_t>(v));
        out.push_back(static_cast<uint8_t>(v >> 8));
    }
    void U32(uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    void F32(float f)
    {
        uint32_t bits;
        // The bit copy keeps the float's exact value, NaN included; FromBlob rejects non-finite
        // vectors on the way back.
        memcpy(&bits, &f, 4);
        U32(bits);
    }
    void Vec(const btVector3& v)
    {
        F32(static_cast<float>(v.x()));
        F32(static_cast<float>(v.y()));
        F32(static_cast<float>(v.z()));
    }

private:
    std::vector<uint8_t>& out;
};

class BlobReader {
public:
    BlobReader(const uint8_t* data, size_t size) : data(data), size(size) {}
    bool Ok() const { return ok; }
    size_t Left() const { return size - at; }
    uint16_t U16()
    {
        if (!Need(2))
            return 0;
        uint16_t v = static_cast<uint16_t>(data[at] | (data[at + 1] << 8));
        at += 2;
        return v;
    }
    uint32_t U32()
    {
        if (!Need(4))
            return 0;
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v |= static_cast<uint32_t>(data[at + i]) << (8 * i);
        at += 4;
        return v;
    }
    float F32()
    {
        uint32_t bits = U32();
        float f;
        memcpy(&f, &bits, 4);
        return f;
    }
    btVector3 Vec()
    {
        float x = F32(), y = F32(), z = F32();
        return btVector3(x, y, z);
    }

private:
    bool Need(size_t n)
    {
        // at never passes size, so size - at cannot wrap.
        if (!ok || size - at < n) {
            ok = false;
            return false;
        }
        return true;
    }
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    bool ok = true;
};

// A node is six 16-bit box coordinates plus one 32-bit index (16 bytes); a subtree header adds a
// second 32-bit value (20 bytes).
const size_t kNodeBytes = 16;
const size_t kSubtreeBytes = 20;

bool IsFiniteVector(const btVector3& v)
{
    for (int i = 0; i < 3; ++i)
        if (!(v[i] == v[i]) || v[i] > 1e30f || v[i] < -1e30f)
            return false;
    return true;
}

} // namespace

KitMoppCode::KitMoppCode() = default;

bool KitMoppCode::HasConsistentShape(int nodes) const
{
    // Every internal node covers itself and its two child subtrees exactly,
    // and the root covers the whole array; walks then stay inside it.
    std::vector<std::pair<int, int>> pending; // (node, size it must have)
    pending.emplace_back(0, nodes);
    while (!pending.empty()) {
        auto [i, size] = pending.back();
        pending.pop_back();
        // Checked before the node is read, so the index always lies inside the array.
        if (i < 0 || size < 1 || i + size > nodes)
            return false;
        const btQuantizedBvhNode& n = m_quantizedContiguousNodes[i];
        if (n.isLeafNode()) {
            if (size != 1)
                return false;
            continue;
        }
        // An internal node's negated escape index is its subtree size, at least 3 (itself and two
        // children). For example, with 3 nodes the root has escape -3 and leaves at 1 and 2 of
        // size 1 each.
        if (-static_cast<int64_t>(n.m_escapeIndexOrTriangleIndex) != size || size < 3)
            return false;
        const btQuantizedBvhNode& left = m_quantizedContiguousNodes[i + 1];
        int64_t leftSize = left.isLeafNode() ? 1 : -static_cast<int64_t>(left.m_escapeIndexOrTriangleIndex);
        // At least one node must remain for the right child.
        if (leftSize < 1 || leftSize > size - 2)
            return false;
        pending.emplace_back(i + 1, static_cast<int>(leftSize));
        // Each pushed size is smaller than its parent's, so the loop ends.
        pending.emplace_back(i + 1 + static_cast<int>(leftSize), size - 1 - static_cast<int>(leftSize));
    }
    return true;
}

void KitMoppCode::Build(btStridingMeshInterface* mesh)
{
    btVector3 aabbMin, aabbMax;
    mesh->calculateAabbBruteForce(aabbMin, aabbMax);
    // true selects quantized nodes, the only layout ToBlob and FromBlob handle.
    build(mesh, true, aabbMin, aabbMax);
}

std::vector<uint8_t> KitMoppCode::ToBlob(uint32_t triangleCount, uint32_t meshChecksum) const
{
    std::vector<uint8_t> out;
    BlobWriter w(out);
    w.U32(kMagic);
    w.U32(kVersion);
    // The pointer size is in the header so that a blob from a build with another word size is
    // refused.
    w.U32(static_cast<uint32_t>(sizeof(void*)));
    w.U32(triangleCount);
    w.U32(meshChecksum);
    w.Vec(m_bvhAabbMin);
    w.Vec(m_bvhAabbMax);
    w.Vec(m_bvhQuantization);
    w.U32(static_cast<uint32_t>(m_curNodeIndex));
    w.U32(static_cast<uint32_t>(m_subtreeHeaderCount));
    w.U32(static_cast<uint32_t>(m_traversalMode));
    for (int i = 0; i < m_curNodeIndex; ++i) {
        const btQuantizedBvhNode& n = m_quantizedContiguousNodes[i];
        for (int k = 0; k < 3; ++k)
            w.U16(n.m_quantizedAabbMin[k]);
        for (int k = 0; k < 3; ++k)
            w.U16(n.m_quantizedAabbMax[k]);
        w.U32(static_cast<uint32_t>(n.m_escapeIndexOrTriangleIndex));
    }
    for (int i = 0; i < m_subtreeHeaderCount; ++i) {
        const btBvhSubtreeInfo& s = m_SubtreeHeaders[i];
        for (int k = 0; k < 3; ++k)
            w.U16(s.m_quantizedAabbMin[k]);
        for (int k = 0; k < 3; ++k)
            w.U16(s.m_quantizedAabbMax[k]);
        w.U32(static_cast<uint32_t>(s.m_rootNodeIndex));
        w.U32(static_cast<uint32_t>(s.m_subtreeSize));
    }
    return out;
}

bool KitMoppCode::FromBlob(const uint8_t* data, size_t size, uint32_t triangleCount, uint32_t meshChecksum)
{
    BlobReader r(data, size);
    // The header fields are compared in order and the first mismatch stops the load; a blob too
    // short is caught at the r.Ok() check below at the latest.
    if (r.U32() != kMagic || r.U32() != kVersion || r.U32() != sizeof(void*) || r.U32() != triangleCount ||
        r.U32() != meshChecksum)
        return false;
    btVector3 aabbMin = r.Vec();
    btVector3 aabbMax = r.Vec();
    btVector3 quantization = r.Vec();
    uint32_t nodeCount = r.U32();
    uint32_t subtreeCount = r.U32();
    uint32_t traversal = r.U32();
    if (!r.Ok() || !IsFiniteVector(aabbMin) || !IsFiniteVector(aabbMax) || !IsFiniteVector(quantization))
        return false;
    // A tree over n triangles has 2n - 1 nodes; the sizes must fill the blob exactly.
    if (triangleCount == 0 || nodeCount == 0 || nodeCount > 2 * triangleCount || traversal > 2)
        return false;
    // For example, 4 triangles with 7 nodes and 1 subtree need exactly 7 * 16 + 20 = 132 bytes
    // after the 68-byte header.
    if (r.Left() != nodeCount * kNodeBytes + static_cast<size_t>(subtreeCount) * kSubtreeBytes)
        return false;

    // These members and the node array change before the node checks, so a false return can leave
    // them altered; m_curNodeIndex and m_subtreeHeaderCount are set only at the very end.
    m_bvhAabbMin = aabbMin;
    m_bvhAabbMax = aabbMax;
    m_bvhQuantization = quantization;
    m_useQuantization = true;
    m_traversalMode = static_cast<btTraversalMode>(traversal);
    btQuantizedBvhNode blankNode;
    memset(&blankNode, 0, sizeof(blankNode));
    m_quantizedContiguousNodes.resize(static_cast<int>(nodeCount), blankNode);
    const int nodes = static_cast<int>(nodeCount);
    for (int i = 0; i < nodes; ++i) {
        btQuantizedBvhNode& n = m_quantizedContiguousNodes[i];
        for (int k = 0; k < 3; ++k)
            n.m_quantizedAabbMin[k] = r.U16();
        for (int k = 0; k < 3; ++k)
            n.m_quantizedAabbMax[k] = r.U16();
        n.m_escapeIndexOrTriangleIndex = static_cast<int>(r.U32());
        if (n.isLeafNode()) {
            // A leaf must name part 0 and a triangle inside the caller's mesh.
            if (n.getPartId() != 0 || n.getTriangleIndex() >= static_cast<int>(triangleCount))
                return false;
        } else {
            // Escape indices skip whole subtrees and must land inside the array.
            int64_t escape = -static_cast<int64_t>(n.m_escapeIndexOrTriangleIndex);
            if (escape < 2 || escape > nodes - i)
                return false;
        }
    }
    btBvhSubtreeInfo blankSubtree;
    blankSubtree.m_rootNodeIndex = 0;
    blankSubtree.m_subtreeSize = 0;
    for (int k = 0; k < 3; ++k)
        blankSubtree.m_quantizedAabbMin[k] = blankSubtree.m_quantizedAabbMax[k] = 0;
    // Run once every node is read, before the subtree headers.
    if (!HasConsistentShape(nodes))
        return false;
    m_SubtreeHeaders.resize(static_cast<int>(subtreeCount), blankSubtree);
    for (int i = 0; i < static_cast<int>(subtreeCount); ++i) {
        btBvhSubtreeInfo& s = m_SubtreeHeaders[i];
        for (int k = 0; k < 3; ++k)
            s.m_quantizedAabbMin[k] = r.U16();
        for (int k = 0; k < 3; ++k)
            s.m_quantizedAabbMax[k] = r.U16();
        s.m_rootNodeIndex = static_cast<int>(r.U32());
        s.m_subtreeSize = static_cast<int>(r.U32());
        // Each subtree must start and end inside the node array.
        if (s.m_rootNodeIndex < 0 || s.m_subtreeSize < 1 || s.m_rootNodeIndex >= nodes ||
            s.m_subtreeSize > nodes - s.m_rootNodeIndex)
            return false;
    }
    // Catches a short read anywhere above.
    if (!r.Ok())
        return false;
    m_curNodeIndex = nodes;
    m_subtreeHeaderCount = static_cast<int>(subtreeCount);
    return true;
}

void KitMoppCode::GetOffset(float out[4]) const
{
    out[0] = static_cast<float>(m_bvhAabbMin.x());
    out[1] = static_cast<float>(m_bvhAabbMin.y());
    out[2] = static_cast<float>(m_bvhAabbMin.z());
    // Four floats: the box minimum and the x quantization factor.
    out[3] = static_cast<float>(m_bvhQuantization.x());
}
