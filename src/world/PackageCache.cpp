#include "world/PackageCache.h"

Package* PackageCacheGetOrLoad(PackageCache& cache, const char* path) {
    String key(path ? path : "");
    if (Package** found = cache.Find(key)) {
        return *found;
    }
    Package* package = new Package(key.c_str());
    *cache.Set(key) = package;
    return package;
}

void PackageCacheClear(PackageCache& cache) {
    // Entries are never removed from the cache, so every entry is live.
    for (int i = 0; i < cache.EntryCount(); i++) {
        delete cache.EntryAt(i).value;
        cache.EntryAt(i).value = nullptr;
    }
    cache.Clear();
}
