/*
 * Stores hull entries in a vector and maps a string key to each entry's index. The key is built
 * from file, mesh, an optional geometry checksum and the variant flag.
 */
#include "physics/kit/ConvexHullCache.h"

#include <cstdio>

// Null names become empty. For example, file "a", mesh "b", geometry 0x1f and variant give
// "a:b#0000001f:C".
String ConvexHullCache::MakeKey(const char* fileName, const char* meshName, bool variant, uint32_t geometry)
{
    String key(fileName ? fileName : "");
    key.Append(":");
    key.Append(meshName ? meshName : "");
    if (geometry != 0) {
        char text[16];
        std::snprintf(text, sizeof text, "#%08x", static_cast<unsigned>(geometry));
        key.Append(text);
    }
    if (variant)
        key.Append(":C");
    return key;
}

const ConvexHullCache::Entry* ConvexHullCache::Find(const char* fileName, const char* meshName, bool variant,
                                                    uint32_t geometry) const
{
    const int* i = index.Find(MakeKey(fileName, meshName, variant, geometry));
    // The returned pointer points into the vector, so a later Add may move the entry it refers to.
    return i ? &entries[static_cast<size_t>(*i)] : nullptr;
}

void ConvexHullCache::Add(const char* fileName, const char* meshName, const std::vector<Vector4>& planes,
                          const std::vector<Vector3>& vertices, float scale, bool variant, uint32_t geometry)
{
    // Entries are always appended, so Count grows on every Add, even for a key already present.
    entries.push_back(Entry{planes, vertices, scale});
    *index.Set(MakeKey(fileName, meshName, variant, geometry)) = static_cast<int>(entries.size() - 1);
}
