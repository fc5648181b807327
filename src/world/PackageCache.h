#pragma once

#include "core/Package.h"

// The Engine's cache of object packages by path (exact, case-sensitive keys).

// The package of the path, loaded and inserted on the first request; never
// null (a file that cannot be read gives a package without entries).
Package* PackageCacheGetOrLoad(PackageCache& cache, const char* path);

// Deletes every cached package and empties the cache.
void PackageCacheClear(PackageCache& cache);

// A copy of the object name of a package entry (the empty text for an index
// outside the table or a name index outside the name table).
String GetEntryName(const Package& package, int entry);
