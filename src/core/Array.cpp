/*
 * Byte fill and copy helpers that do nothing when the count is zero or negative.
 */
#include "core/Array.h"

void MemZero(void* dest, int n)
{
    if (n > 0)
        memset(dest, 0, static_cast<size_t>(n));
}

void MemCopy(void* dest, const void* src, int n)
{
    if (n > 0)
        memcpy(dest, src, static_cast<size_t>(n));
}
