#pragma once

#include "core/Array.h"
#include "math/Plane.h"

// Visibility code keeps its plane sets as arrays of plane pointers that own
// their planes: whoever empties or drops such a list deletes the planes.

// Deletes every plane of the list and empties it.
void DeletePlanes(Array<Plane*>& list);

// An owned plane list for the span of one walk step: its planes go with it.
class PlaneList : public Array<Plane*> {
public:
    PlaneList() = default;
    PlaneList(const PlaneList&) = delete;
    PlaneList& operator=(const PlaneList&) = delete;
    ~PlaneList() { DeletePlanes(*this); }

    // Appends a new copy of the plane.
    void Append(const Plane& plane) { Push(new Plane(plane)); }
};
