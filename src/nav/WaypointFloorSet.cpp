/*
 * Draws every floor of the set through the shared debug line buffer.
 */
#include "nav/WaypointFloorSet.h"

#include "nav/NavLineBuffer.h"

void WaypointFloorSet::DebugDraw() const
{
    if (!gNavLineBuffer)
        return;
    for (int i = 0; i < floors.Count(); i++)
        gNavLineBuffer->DrawWaypointFloor(*floors[i], ColourOf(i));
}
