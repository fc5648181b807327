/*
 * Floor-check filter: optionally fixed bodies only, then glass and a listed set of groups are
 * skipped.
 */
#include "physics/world/FloorCheckCollector.h"

#include "physics/kit/KitBody.h"

bool FloorCheckCollector::Accepts(KitBody* candidate)
{
    if (fixedOnly && !candidate->IsFixed())
        return false;
    uint32_t info = candidate->GetFilterInfo();
    // Excluded bodies bypass the group list and pass only in the subclass's group, 22 here or 27
    // when flying.
    if (candidate->GetProperty(KIT_PROPERTY_NO_TRACE) != 0)
        return info == ExcludedGroupSeen();
    if (candidate->GetProperty(KIT_PROPERTY_GLASS) != 0)
        return false;
    switch (info) {
    case 5: case 6: case 7: case 8: case 9: case 21: case 25:
        return false;
    default:
        return true;
    }
}
