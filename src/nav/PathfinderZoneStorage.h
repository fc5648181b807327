#pragma once

#include <cstdlib>

// Link and portal arrays of a zone are malloc blocks. An empty list still
// gets a block: link storage exists exactly while linkCosts is not null.
template <class T>
T* AllocateZoneArray(int n)
{
    return static_cast<T*>(malloc(sizeof(T) * static_cast<size_t>(n > 0 ? n : 1)));
}
