// The entities of one type around a box, through the zones' member lists.
#include "world/Entity.h"
#include "world/World.h"
#include "world/Zone.h"

// Writes up to capacity distinct entities of this type whose world box meets or touches box, taken
// from zones with a nonzero ClassifyBox result, and returns how many.
int World::CollectEntitiesInBox(int type, const AABB& box, Entity** out, int capacity)
{
    int count = 0;
    for (int z = 0; z < zones.Count() && count < capacity; z++) {
        Zone* zone = zones[z];
        if (!zone || zone->ClassifyBox(box) == 0) {
            continue;
        }
        for (Entity* e = zone->firstMember; e && count < capacity; e = zone->GetNextEntity(e)) {
            if (e->type != type || !e->worldBox.IntersectsOrTouches(box)) {
                continue;
            }
            // An entity may belong to several zones, so this search of the earlier entries keeps
            // it only once.
            bool listed = false;
            for (int k = 0; k < count && !listed; k++) {
                listed = out[k] == e;
            }
            if (!listed) {
                out[count++] = e;
            }
        }
    }
    return count;
}
