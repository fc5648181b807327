/*
 * Loads the pathfinder debug colours from the script table Tweak.PathfinderColors, draws the graph
 * and floors, and keeps the list of waypoint moves that UndoMoves can revert.
 */
#include "nav/WaypointSetGraph.h"

#include "nav/ConfigColours.h"
#include "nav/NavLineBuffer.h"
#include "script/Script.h"
#include "script/ScriptValue.h"

#include <cstdio>

namespace {

void ReadColour(const ScriptValue& table, const char* prefix, ColorARGB& colour)
{
    // Only the low 24 bits of the current colour are passed as the default, and the colour is
    // written only when ReadConfigColour reports success.
    uint32_t packed = colour.GetValue() & 0xFFFFFF;
    if (ReadConfigColour(table, prefix, packed))
        colour.SetPacked(packed);
}

} // namespace

// From Tweak.PathfinderColors; a colour whose keys are missing keeps its
// default.
void WaypointSetGraph::ReadColours()
{
    const ScriptValue table = gScript.GetGlobals().GetField("Tweak").GetField("PathfinderColors");
    ReadColour(table, "Selected", selectedColour);
    ReadColour(table, "ChosenSet", chosenSetColour);
    ReadColour(table, "Disabled", disabledColour);
    ReadColour(table, "Border", borderColour);
    // The keys SetColor1 to SetColor6 fill setColours[0] to setColours[5].
    for (int i = 0; i < 6; i++) {
        char prefix[16];
        snprintf(prefix, sizeof(prefix), "SetColor%d", i + 1);
        ReadColour(table, prefix, setColours[i]);
    }
}

void WaypointSetGraph::DrawDebug(bool graph, bool withFloors)
{
    if (graph) {
        RecalculateBorders();
        // The colours may have been tweaked since the graph was built.
        ReadColours();
        // Without a line buffer nothing is drawn, but borders and colours are still refreshed.
        if (gNavLineBuffer)
            gNavLineBuffer->DrawWaypointGraph(*this);
    }
    if (withFloors)
        floors.DebugDraw();
}

void WaypointSetGraph::RecordMoveUndo(int i, const Vector3& position)
{
    // Only the first recorded position of a waypoint is kept, so undo returns it to where it stood
    // before its first move.
    for (const MoveUndoEntry& entry : moveUndo)
        if (entry.waypoint == i)
            return;
    MoveUndoEntry entry;
    entry.waypoint = i;
    entry.oldPosition = position;
    moveUndo.Push(entry);
}

void WaypointSetGraph::UndoMoves()
{
    for (const MoveUndoEntry& entry : moveUndo) {
        // Out-of-range entries are skipped; each restored waypoint has its edges refreshed.
        if (entry.waypoint < 0 || entry.waypoint >= waypoints.Count())
            continue;
        waypoints[entry.waypoint].position = entry.oldPosition;
        RefreshEdgesOf(entry.waypoint);
    }
    moveUndo.Reset(0);
}
