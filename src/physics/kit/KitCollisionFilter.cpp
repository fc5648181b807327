/*
 * Merges several filters into one: a pair collides only when no filter rejects it (so an empty
 * list allows every pair), and each filter hears of every removal.
 */
#include "physics/kit/KitCollisionFilter.h"

bool KitCollisionFilterList::IsCollisionEnabled(const KitBody& a, const KitBody& b) const
{
    for (const KitCollisionFilter* f : filters)
        if (!f->IsCollisionEnabled(a, b))
            return false;
    return true;
}

void KitCollisionFilterList::OnBodyRemoved(KitBody* body)
{
    for (KitCollisionFilter* f : filters)
        f->OnBodyRemoved(body);
}
