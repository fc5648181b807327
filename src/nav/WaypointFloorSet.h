#pragma once

#include "core/Array.h"
#include "math/Vector3.h"
#include "nav/WaypointFloor.h"

#include <cstdio>

struct Camera;

// The walkable floors of a whole level, as the waypoint-set graph keeps them,
// with the editor's selection of floors (indices into the list, each at most
// once, in the order selected). The selection survives Clear, so entries may
// name no floor after the list was replaced; those are skipped.
class WaypointFloorSet {
public:
    WaypointFloorSet() = default;
    WaypointFloorSet(const WaypointFloorSet&) = delete;
    WaypointFloorSet& operator=(const WaypointFloorSet&) = delete;
    ~WaypointFloorSet() { Clear(); }

    // Deletes every floor; the selection stays.
    void Clear();

    int Count() const { return floors.Count(); }
    WaypointFloor* GetFloor(int i) const { return floors[i]; }
    // The set takes ownership.
    void AddFloor(WaypointFloor* floor) { floors.Push(floor); }

    bool IsSelected(int i) const { return selection.Find(i) >= 0; }
    // Nothing for -1. Selecting appends i unless it is selected already;
    // unselecting moves the last entry into i's slot.
    void SetSelected(int i, bool select);
    // Empties the selection; when selecting, then selects every floor in order.
    void SelectAll(bool select);
    // The floor whose triangle the camera ray through screen point (x, y) hits
    // nearest in front of the camera (ties keep the lower index); -1 when the
    // ray meets none or there is no camera.
    int PickByRay(const Camera* camera, int x, int y) const;
    // Without a rectangle (left x, right x, top y, bottom y): SelectAll.
    // With one: SetSelected on the floor picked at its left-top corner.
    void SelectByRay(const Camera* camera, const int* rect, bool select);
    // SetSelected on every floor whose area is strictly below (smaller) or
    // strictly above the threshold.
    void SelectByArea(bool select, bool smaller, float threshold);
    // Deletes the selected floors; the last floor moves into each freed slot.
    void DeleteSelected();
    // The grid points of every selected floor, in selection order.
    void SampleSelected(float step, Array<Vector3>& out) const;
    // The next selected floor from cursor on (advancing cursor past it), or
    // null when the selection is exhausted.
    WaypointFloor* NextSelected(int& cursor) const;
    // Each floor through the debug line buffer, coloured by its state.
    void DebugDraw() const;

    // The floors file body (see WaypointFloorFile.cpp).
    bool Read(FILE* file, float scale);
    bool Write(FILE* file, float scale) const;

    // Debug colours (0x00RRGGBB) of a selected floor, one with contours and
    // one without.
    static constexpr uint32_t kSelectedColour = 0xA00000;
    static constexpr uint32_t kContourColour = 0xA0A0FF;
    static constexpr uint32_t kPlainColour = 0xFFA0A0;

    Array<WaypointFloor*> floors;
    Array<int> selection;

private:
    bool NamesFloor(int entry) const { return entry >= 0 && entry < floors.Count(); }
};
