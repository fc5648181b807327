/*
 * Frees the planes a plane list owns through Array's DeleteAll.
 */
#include "render/visibility/PlaneList.h"

void DeletePlanes(Array<Plane*>& list)
{
    list.DeleteAll();
}
