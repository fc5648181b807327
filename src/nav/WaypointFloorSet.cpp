#include "nav/WaypointFloorSet.h"

#include "nav/NavLineBuffer.h"

void WaypointFloorSet::Clear()
{
    floors.DeleteAll();
    floors.Reset(0);
}

void WaypointFloorSet::SetSelected(int i, bool select)
{
    if (i == -1)
        return;
    const int at = selection.Find(i);
    if (select) {
        if (at < 0)
            selection.Push(i);
    } else if (at >= 0) {
        selection.RemoveAtSwap(at);
    }
}

void WaypointFloorSet::SelectAll(bool select)
{
    selection.Reset(0);
    if (select)
        for (int i = 0; i < floors.Count(); i++)
            selection.Push(i);
}

void WaypointFloorSet::SelectByArea(bool select, bool smaller, float threshold)
{
    for (int i = 0; i < floors.Count(); i++) {
        const float area = floors[i]->GetArea();
        if (smaller ? area < threshold : area > threshold)
            SetSelected(i, select);
    }
}

void WaypointFloorSet::DeleteSelected()
{
    // Downwards: the floor moved into a freed slot comes from a higher index,
    // which was already passed and kept.
    for (int i = floors.Count() - 1; i >= 0; i--) {
        if (!IsSelected(i))
            continue;
        delete floors[i];
        floors.RemoveAtSwap(i);
        SetSelected(i, false);
    }
}

void WaypointFloorSet::SampleSelected(float step, Array<Vector3>& out) const
{
    for (int entry : selection)
        if (NamesFloor(entry))
            floors[entry]->SamplePoints(step, out);
}

WaypointFloor* WaypointFloorSet::NextSelected(int& cursor) const
{
    while (cursor >= 0 && cursor < selection.Count()) {
        const int entry = selection[cursor++];
        if (NamesFloor(entry))
            return floors[entry];
    }
    return nullptr;
}

void WaypointFloorSet::DebugDraw() const
{
    if (!gNavLineBuffer)
        return;
    for (int i = 0; i < floors.Count(); i++) {
        uint32_t colour = kPlainColour;
        if (IsSelected(i))
            colour = kSelectedColour;
        else if (floors[i]->GetContourCount() > 0)
            colour = kContourColour;
        gNavLineBuffer->DrawWaypointFloor(*floors[i], colour);
    }
}
