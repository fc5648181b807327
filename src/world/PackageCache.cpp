/*
 * Keeps each package loaded once per path string and hands out the same pointer on later requests.
 * The cache owns the packages until PackageCacheClear deletes them. GetEntryName looks up an
 * entry's object name with bounds checks on both tables.
 */
#include "world/PackageCache.h"

Package* PackageCacheGetOrLoad(PackageCache& cache, const char* path) {
    // A null path becomes the empty key, so every null request shares one entry.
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
        // Each value is nulled before the table is emptied.
        cache.EntryAt(i).value = nullptr;
    }
    cache.Clear();
}

String GetEntryName(const Package& package, int entry) {
    if (entry < 0 || entry >= package.entries.Count()) {
        return String("");
    }
    uint32_t name = package.entries[entry].objectNameIndex;
    if (name >= static_cast<uint32_t>(package.names.Count())) {
        return String("");
    }
    return package.names[static_cast<int>(name)];
}
