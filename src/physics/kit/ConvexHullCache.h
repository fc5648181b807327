#pragma once

#include "core/Array.h"
#include "core/HashMap.h"
#include "core/String.h"
#include "math/Vector3.h"
#include "math/Vector4.h"

#include <cstdint>
#include <vector>

// Convex hulls of mesh objects by "file:mesh" (":C" appended for the second
// variant), with the scale they were built at. Meshes made outside a mesh
// file can share a file and mesh name while their vertices differ (level
// meshes keep theirs in world space, so two crates of one name are two
// shapes): their key also carries a checksum of the unscaled vertices, so a
// hull is served only to a mesh of the same geometry. 0 leaves it out.
class ConvexHullCache {
public:
    struct Entry {
        std::vector<Vector4> planes;
        std::vector<Vector3> vertices;
        float scale;
    };

    ConvexHullCache() = default;
    ConvexHullCache(const ConvexHullCache&) = delete;
    ConvexHullCache& operator=(const ConvexHullCache&) = delete;

    const Entry* Find(const char* fileName, const char* meshName, bool variant, uint32_t geometry = 0) const;
    void Add(const char* fileName, const char* meshName, const std::vector<Vector4>& planes,
             const std::vector<Vector3>& vertices, float scale, bool variant, uint32_t geometry = 0);
    int Count() const { return static_cast<int>(entries.size()); }

private:
    static String MakeKey(const char* fileName, const char* meshName, bool variant, uint32_t geometry);

    std::vector<Entry> entries;
    HashMap<String, int, 32> index;
};
