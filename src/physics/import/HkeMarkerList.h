/*
 * Declares a scene file's marker, a named rigid frame read from its block, and the marker list
 * that owns its markers in file order and finds them by name.
 */
#pragma once

#include <memory>
#include <vector>

#include "physics/kit/KitTransform.h"
#include "physics/import/HkeObject.h"

class HkeTokenizer;
class HkeErrorContext;
class HkeWorld;

// A named reference frame of the scene.
class HkeMarker : public HkeObject {
public:
    HkeMarker();
    const char* GetTypeName() const override { return "Marker"; }
    void Import(HkeTokenizer& tokenizer);
    const KitTransform& GetTransform() const { return transform; }

    static int instanceCount;

private:
    KitTransform transform;
};

class HkeMarkerList : public HkeObject {
public:
    explicit HkeMarkerList(HkeWorld* parent);
    const char* GetTypeName() const override { return "MarkerList"; }
    void Import(HkeTokenizer& tokenizer, HkeErrorContext& context);

    HkeMarker* FindMarker(const char* markerName) const;
    int GetMarkerCount() const { return static_cast<int>(markers.size()); }
    // i must lie from 0 to GetMarkerCount() - 1; it is not checked.
    HkeMarker* GetMarker(int i) const { return markers[i].get(); }

    static int instanceCount;

private:
    // Owned by the list, so pointers from FindMarker and GetMarker last only as long as the list
    // does.
    std::vector<std::unique_ptr<HkeMarker>> markers;
};
