/*
 * Forwards opens to the one installed opener; the result is null without an opener or a path.
 */
#include "core/DataFile.h"

namespace {
constinit DataFileOpener gOpener = nullptr;
}

void SetDataFileOpener(DataFileOpener opener)
{
    gOpener = opener;
}

Stream* OpenDataFile(const char* path, const char* mode)
{
    return gOpener && path ? gOpener(path, mode) : nullptr;
}
