#include "net/listing/ListingGameKey.h"

// Volatile stores keep each character a store of its own: an optimiser
// would otherwise fold them into one immediate that holds the key whole.
ListingGameKey::ListingGameKey()
{
    volatile char* out = text;
    out[0] = 'q';
    out[3] = 'T';
    out[1] = '7';
    out[5] = 'x';
    out[2] = 'm';
    out[4] = '2';
    out[kLength] = '\0';
}

ListingGameKey::~ListingGameKey()
{
    volatile char* out = text;
    for (size_t i = 0; i <= kLength; ++i)
        out[i] = '\0';
}
