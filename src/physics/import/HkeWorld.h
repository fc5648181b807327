#pragma once

#include <memory>
#include <vector>

#include "physics/kit/KitCollisionFilter.h"
#include "physics/import/HkeObject.h"

class KitWorld;
class HkeTokenizer;
class HkeErrorContext;
class HkeSubspace;
class HkeGeometry;
class HkeMarkerList;
class HkeMarker;
class HkeRigidBody;
class HkeAction;
class HkeConstraint;
class HkePairFilter;
class HkeGroupFilter;
class KitGeometry;

// The root of an imported scene file. It reads the world block and owns
// the subspace, the geometries and the marker lists; the kit bodies,
// actions and joints it builds go into the kit world given at construction,
// and it takes them out again when it is destroyed. Import worlds install
// the scene's pair filter followed by its group-mask filter.
class HkeWorld : public HkeObject {
public:
    explicit HkeWorld(KitWorld* kitWorld);
    ~HkeWorld() override;
    const char* GetTypeName() const override { return "World"; }

    // Reads one world block; true when something was reported while the
    // world's error-context level was open.
    bool Import(HkeTokenizer& tokenizer, HkeErrorContext& context);

    int GetRigidBodyCount() const;
    HkeRigidBody* GetRigidBody(int index) const;
    int GetActionCount() const;
    HkeAction* GetAction(int index) const;
    // Constraints held by FastConstraintSolver actions, in order.
    int GetConstraintCount() const;
    HkeConstraint* GetConstraint(int index) const;

    HkeGeometry* FindGeometry(const char* geometryName) const;
    HkeMarker* FindMarker(const char* markerName) const;
    int GetGeometryCount() const { return static_cast<int>(geometries.size()); }
    int GetMarkerListCount() const { return static_cast<int>(markerLists.size()); }
    HkeMarkerList* GetMarkerList(int i) const { return markerLists[i].get(); }
    HkeSubspace* GetSubspace() const { return subspaces.empty() ? nullptr : subspaces[0].get(); }
    // The first subspace's gravity (x, y, z), or (0, 0, -9.8) without one.
    void GetGravity(float out[3]) const;
    float GetTolerance() const;

    float GetWorldScale() const { return worldScale; }
    KitWorld* GetKitWorld() const { return kitWorld; }
    HkePairFilter& GetPairFilter() const { return *pairFilter; }
    HkeGroupFilter& GetGroupFilter() const { return *groupFilter; }

    static int instanceCount;

private:
    void Clear();
    // Reads past a display world; false when the input ended inside it.
    bool SkipDisplayWorld(HkeTokenizer& tokenizer);

    std::vector<std::unique_ptr<HkeSubspace>> subspaces;
    std::vector<std::unique_ptr<HkeGeometry>> geometries;
    std::vector<std::unique_ptr<HkeMarkerList>> markerLists;
    KitWorld* kitWorld;
    float worldScale = 1.0f;
    std::unique_ptr<HkePairFilter> pairFilter;
    std::unique_ptr<HkeGroupFilter> groupFilter;
    KitCollisionFilterList filterList;
};
