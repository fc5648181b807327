#pragma once

#include <vector>

class KitBody;

// A collision filter object a kit world can take in place of its group
// table. The world asks it about every pair of bodies and tells it when a
// body leaves the world.
class KitCollisionFilter {
public:
    virtual ~KitCollisionFilter() = default;
    virtual bool IsCollisionEnabled(const KitBody& a, const KitBody& b) const = 0;
    virtual void OnBodyRemoved(KitBody* /*body*/) {}
};

// Filters asked in order: a pair collides when every one lets it; a body
// that leaves is told to every one. The filters are not owned.
class KitCollisionFilterList : public KitCollisionFilter {
public:
    void Add(KitCollisionFilter* filter) { filters.push_back(filter); }
    bool IsCollisionEnabled(const KitBody& a, const KitBody& b) const override;
    void OnBodyRemoved(KitBody* body) override;

private:
    std::vector<KitCollisionFilter*> filters;
};
