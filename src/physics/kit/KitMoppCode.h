#pragma once

#include <cstdint>
#include <vector>

#include <BulletCollision/CollisionShapes/btOptimizedBvh.h>

class btStridingMeshInterface;

// The compiled bounding-volume tree of a triangle mesh (the kit's "MOPP
// code"): built once from the triangles, or restored from the versioned blob
// that the cache files hold. A blob is checked against the mesh it is for
// (magic, version, pointer size, triangle count, a checksum of the triangle
// data, and every node index) and refused when anything is off.
class KitMoppCode : public btOptimizedBvh {
public:
    KitMoppCode();

    // Compiles the tree over a mesh interface (quantised nodes).
    void Build(btStridingMeshInterface* mesh);

    // Our own serialised form of the tree.
    std::vector<uint8_t> ToBlob(uint32_t triangleCount, uint32_t meshChecksum) const;
    // Restores the tree; false (tree unusable) for a short, foreign or stale blob.
    bool FromBlob(const uint8_t* data, size_t size, uint32_t triangleCount, uint32_t meshChecksum);

    // The four floats in front of the code in a cache file: the tree's box
    // minimum and its quantisation scale.
    void GetOffset(float out[4]) const;
    int GetNodeCount() const { return m_curNodeIndex; }

private:
    bool HasConsistentShape(int nodes) const;

public:
    static constexpr uint32_t kMagic = 0x4250504Du; // "MPPB"
    static constexpr uint32_t kVersion = 1;
};
