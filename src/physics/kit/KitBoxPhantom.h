#pragma once

#include <cstdint>
#include <vector>

#include "math/Vector3.h"

class KitBody;
class KitBoxPhantom;
class KitWorld;

// The owner of a box phantom decides which overlapping bodies it keeps.
class KitBoxPhantomListener {
public:
    virtual ~KitBoxPhantomListener() = default;
    // A body's box started to overlap the phantom's box; answer true to keep
    // it in the overlap set. Asked once per overlap (again only after the
    // body left the box).
    virtual bool OverlapStarted(KitBoxPhantom& phantom, KitBody* body) = 0;
    // A kept body stopped overlapping: it left the box, left the world (or
    // was deleted), or the phantom left the world.
    virtual void OverlapStopped(KitBoxPhantom& phantom, KitBody* body) = 0;
};

// An axis-aligned box in a world's broadphase that keeps the set of bodies
// overlapping it. The set is current as soon as the box is set (the world's
// broadphase is asked at once), and after every world step; group filters
// play no part, only the listener's choice (no listener keeps every body).
// Phantom bodies are offered like any other (KitBody::IsPhantom). The
// phantom is owned by its creator; deleting it takes it out of its world.
class KitBoxPhantom {
public:
    KitBoxPhantom(const Vector3& min, const Vector3& max, uint32_t filterInfo = 0);
    ~KitBoxPhantom();
    KitBoxPhantom(const KitBoxPhantom&) = delete;
    KitBoxPhantom& operator=(const KitBoxPhantom&) = delete;

    // Not owned; set it before the phantom enters a world.
    void SetListener(KitBoxPhantomListener* l) { listener = l; }
    KitBoxPhantomListener* GetListener() const { return listener; }

    // Moves the box; in a world the overlap set is brought up to date now.
    // A box with a NaN corner, or min above max on an axis, overlaps nothing.
    void SetBox(const Vector3& min, const Vector3& max);
    const Vector3& GetMin() const { return boxMin; }
    const Vector3& GetMax() const { return boxMax; }

    uint32_t GetFilterInfo() const { return filterInfo; }
    void SetFilterInfo(uint32_t info) { filterInfo = info; }

    // The kept bodies, in the order they entered.
    const std::vector<KitBody*>& GetOverlaps() const { return kept; }
    bool IsOverlapping(const KitBody* body) const;

    KitWorld* GetWorld() const { return world; }
    bool IsInWorld() const { return world != nullptr; }

private:
    friend class KitWorld;

    // Asks the world for the bodies in the box and reports the changes.
    void Refresh();
    // Drops a body from both sets, telling the listener when it was kept.
    void Drop(KitBody* body);
    // Empties both sets, telling the listener about every kept body.
    void DropAll();
    // True when the last query found exactly the bodies seen, in any order.
    bool FoundTheSeenBodies();

    Vector3 boxMin;
    Vector3 boxMax;
    uint32_t filterInfo;
    KitBoxPhantomListener* listener = nullptr;
    KitWorld* world = nullptr;
    std::vector<KitBody*> seen; // every body overlapping the box
    std::vector<KitBody*> kept; // those the listener kept
    std::vector<KitBody*> found; // the last query's answer (kept for its room)
    std::vector<KitBody*> sortedFound, sortedSeen; // FoundTheSeenBodies' room
};
