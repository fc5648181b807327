/*
 * Sorts a level mesh into no collision, movable, statdest or fixed from its flag bits and words in
 * its name, setting object kind, debris flags, collision group and tracing.
 */
#include "physics/world/LevelMeshClass.h"

#include <cstring>

namespace {

const uint32_t kFlagNoCollision = 0x400000;
const uint32_t kFlagPhysical = 0x1000000;
const uint32_t kFlagWater = 0x8000000;

} // namespace

LevelMeshClass LevelMeshClass::Classify(const char* name, uint32_t flags, bool haveNetwork)
{
    LevelMeshClass c;
    if (!name)
        name = "";
    auto has = [name](const char* word) { return strstr(name, word) != nullptr; };
    // The no-collision bit drops the mesh unless the water bit is also set.
    if ((flags & kFlagNoCollision) && !(flags & kFlagWater))
        return c;
    if (haveNetwork && has("decal"))
        return c;
    if (flags & kFlagPhysical) {
        c.kind = MOVABLE;
        c.objectKind = has("concave") ? 8 : 7;
        // Only the first of "physdest", "pinned" and "autodelete" found applies.
        if (has("physdest"))
            c.debris = true;
        else if (has("pinned"))
            c.pinned = true;
        else
            c.autodelete = has("autodelete");
        return c;
    }
    if (has("statdest")) {
        c.kind = STATDEST;
        return c;
    }
    c.kind = FIXED;
    // "barrier" with "monster" is tested first; water and groundmesh groups apply only to
    // non-barriers.
    if (has("barrier") && has("monster")) {
        c.group = 27;
        c.noTrace = true;
    } else if (has("barrier")) {
        c.group = 22;
        c.noTrace = true;
    } else if (has("water")) {
        c.group = 7;
    } else if (has("groundmesh")) {
        c.group = 24;
    }
    if (has("notrace"))
        c.noTrace = true;
    return c;
}
