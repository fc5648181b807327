/*
 * Caches hull planes, vertices and scale per mesh in a vector, indexed by the key "file:mesh",
 * with ":C" appended for the variant. A pointer from Find may be invalidated by a later Add, since
 * the push can reallocate the entries.
 */
#include "physics/ConvexHullCache.h"

String ConvexHullCache::MakeKey(const char* fileName, const char* meshName, bool variant)
{
    // Null names count as empty, e.g. (null, "box", true) gives ":box:C".
    String key(fileName ? fileName : "");
    key.Append(":");
    key.Append(meshName ? meshName : "");
    if (variant)
        key.Append(":C");
    return key;
}

const ConvexHullCache::Entry* ConvexHullCache::Find(const char* fileName, const char* meshName, bool variant) const
{
    const int* i = index.Find(MakeKey(fileName, meshName, variant));
    return i ? &entries[static_cast<size_t>(*i)] : nullptr;
}

void ConvexHullCache::Add(const char* fileName, const char* meshName, const std::vector<Vector4>& planes,
                          const std::vector<Vector3>& vertices, float scale, bool variant)
{
    entries.push_back(Entry{planes, vertices, scale});
    *index.Set(MakeKey(fileName, meshName, variant)) = static_cast<int>(entries.size() - 1);
}
