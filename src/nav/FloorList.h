#pragma once

#include "core/Array.h"
#include "math/Vector3.h"
#include "nav/CameraRay.h"
#include "nav/NavGeometry.h"

#include <cfloat>
#include <cstdint>

struct Camera;

// What the floor sets of both families share: the floors (FloorT, owned) and
// the editor's selection of floors (indices into the list, each at most
// once, in the order selected). The selection survives Clear, so entries may
// name no floor after the list was replaced; those are skipped.
template <class FloorT>
class FloorList {
public:
    FloorList() = default;
    FloorList(const FloorList&) = delete;
    FloorList& operator=(const FloorList&) = delete;
    ~FloorList() { Clear(); }

    // Deletes every floor; the selection stays.
    void Clear()
    {
        floors.DeleteAll();
        floors.Reset(0);
    }

    int Count() const { return floors.Count(); }
    FloorT* GetFloor(int i) const { return floors[i]; }
    // The set takes ownership.
    void AddFloor(FloorT* floor) { floors.Push(floor); }

    bool IsSelected(int i) const { return selection.Find(i) >= 0; }
    // Nothing for -1. Selecting appends i unless it is selected already;
    // unselecting moves the last entry into i's slot.
    void SetSelected(int i, bool select)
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

    // Empties the selection; when selecting, then selects every floor in order.
    void SelectAll(bool select)
    {
        selection.Reset(0);
        if (select)
            for (int i = 0; i < floors.Count(); i++)
                selection.Push(i);
    }

    // The floor whose triangle the camera ray through screen point (x, y) hits
    // nearest in front of the camera (ties keep the lower index); -1 when the
    // ray meets none or there is no camera.
    int PickByRay(const Camera* camera, int x, int y) const
    {
        if (!camera)
            return -1;
        const Ray ray = CameraRay(*camera, x, y);
        float best = FLT_MAX;
        int result = -1;
        for (int i = 0; i < floors.Count(); i++) {
            const FloorT& floor = *floors[i];
            const int triangles = floor.GetTriangleCount();
            for (int k = 0; k < triangles; k++) {
                float t;
                if (IntersectSegmentTriangle(ray, floor.vertices[3 * k], floor.vertices[3 * k + 1],
                                             floor.vertices[3 * k + 2], t)
                    && t >= 0.0f && t < best) {
                    best = t;
                    result = i;
                }
            }
        }
        return result;
    }

    // Without a rectangle (left x, right x, top y, bottom y): SelectAll.
    // With one: SetSelected on the floor picked at its left-top corner.
    void SelectByRay(const Camera* camera, const int* rect, bool select)
    {
        if (!rect) {
            SelectAll(select);
            return;
        }
        SetSelected(PickByRay(camera, rect[0], rect[2]), select);
    }

    // SetSelected on every floor whose area is strictly below (smaller) or
    // strictly above the threshold.
    void SelectByArea(bool select, bool smaller, float threshold)
    {
        for (int i = 0; i < floors.Count(); i++) {
            const float area = floors[i]->GetArea();
            if (smaller ? area < threshold : area > threshold)
                SetSelected(i, select);
        }
    }

    // Deletes the selected floors; the last floor moves into each freed slot.
    void DeleteSelected()
    {
        // Downwards: the floor moved into a freed slot comes from a higher
        // index, which was already passed and kept.
        for (int i = floors.Count() - 1; i >= 0; i--) {
            if (!IsSelected(i))
                continue;
            delete floors[i];
            floors.RemoveAtSwap(i);
            SetSelected(i, false);
        }
    }

    // The grid points of every selected floor, in selection order.
    void SampleSelected(float step, Array<Vector3>& out) const
    {
        for (int entry : selection)
            if (NamesFloor(entry))
                floors[entry]->SamplePoints(step, out);
    }

    // The next selected floor from cursor on (advancing cursor past it), or
    // null when the selection is exhausted.
    FloorT* NextSelected(int& cursor) const
    {
        while (cursor >= 0 && cursor < selection.Count()) {
            const int entry = selection[cursor++];
            if (NamesFloor(entry))
                return floors[entry];
        }
        return nullptr;
    }

    // Debug colours (0x00RRGGBB) of a selected floor, one with contours and
    // one without.
    static constexpr uint32_t kSelectedColour = 0xA00000;
    static constexpr uint32_t kContourColour = 0xA0A0FF;
    static constexpr uint32_t kPlainColour = 0xFFA0A0;

    // The debug colour of floor i by its state.
    uint32_t ColourOf(int i) const
    {
        if (IsSelected(i))
            return kSelectedColour;
        return floors[i]->GetContourCount() > 0 ? kContourColour : kPlainColour;
    }

    Array<FloorT*> floors;
    Array<int> selection;

protected:
    bool NamesFloor(int entry) const { return entry >= 0 && entry < floors.Count(); }
};
