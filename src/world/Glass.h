#pragma once

#include "core/Array.h"
#include "core/String.h"
#include "math/Vector3.h"

#include <cstdint>

class KitBody;
class PolygonSoup;
class Stream;
class World;
class WorldMesh;
class havokCollisionListener;

// One prepared fragment of a pane: its mesh and when it is let go (seconds
// after the first break; below 0 means at once).
struct GlassFragment {
    WorldMesh* mesh = nullptr;
    float activationTime = 0.0f;
};

// Tuning of every pane, from the script table Tweak.Glass (read by each
// Glass construction; the defaults stand until then).
extern float gGlassActivationDelay;
extern float gGlassActivationSpeed;
extern float gGlassTimeToDelete;
extern float gGlassTimeToDeleteRnd;
extern float gGlassExplosionRangeModifier;

// A breakable glass pane: a world mesh cut into fragments at level start,
// replaced by them at its first impact. Fragments near an impact fly off at
// once, the others stay pinned and are let go nearest first.
class Glass {
public:
    // A pane is cut at most this many times.
    static constexpr int kMaxCuts = 10;
    // A replayed cut that no longer divides its piece is retried with random
    // normals at most this many times.
    static constexpr int kMaxReplayTries = 100;

    Glass(World& world, WorldMesh* owner);
    Glass(const Glass&) = delete;
    Glass& operator=(const Glass&) = delete;
    ~Glass();

    // Reads Tweak.Glass; a missing table keeps the current tuning.
    static void ReadTuning();

    void Tick(float seconds);
    // An impact for the next tick; a later one before it replaces it.
    void QueueImpact(const Vector3& position, float radius, const Vector3& direction);
    void Break(const Vector3& position, float radius, const Vector3& direction);
    // Lets the pending fragment whose body this is go with the impulse.
    void ReleaseFragment(KitBody* body, const Vector3& point, const Vector3& impulse);
    // A fragment mesh is going away: the pane forgets it.
    void RemoveFragmentMesh(WorldMesh* mesh);
    void ReleaseFragments();

    // Fragment preparation (at level start) and the save-stream section.
    void PrecreateFragments();
    bool RecreateFragments(Stream& stream);
    bool SaveGlass(Stream& stream);
    bool LoadGlass(Stream& stream);

    // The pane's own mesh; null once the World has destroyed it.
    WorldMesh* GetMesh() const { return owner; }
    // The pane whose own mesh this is, or null.
    static Glass* OfPaneMesh(const WorldMesh* mesh);
    // The pane's mesh is going away: the pane keeps its fragments but never
    // reaches the mesh again.
    void ForgetPaneMesh();
    // The pane that holds the mesh in its fragment slots, or null.
    static Glass* OwnerOfFragment(const WorldMesh* mesh);
    // Appends a fragment slot (null for a piece without a fragment); the
    // mesh is recorded as this pane's.
    void AddFragmentSlot(WorldMesh* mesh);
    void SetCollisionListener(havokCollisionListener* listener) { collisionListener = listener; }
    World& GetWorld() const { return *world; }

    WorldMesh* owner;
    KitBody* paneBody = nullptr;
    uint8_t broken = 0;
    uint8_t done = 0;
    float timeSinceBreak = 0.0f;
    Array<GlassFragment*> pendingFragments;
    uint8_t impactPending = 0;
    Vector3 impactPosition{0.0f, 0.0f, 0.0f};
    float impactRadius = 0.0f;
    Vector3 impactDirection{0.0f, 0.0f, 0.0f};
    Array<GlassFragment*> unreleasedFragments;
    Array<Vector3> cutNormals;
    Array<int> cutIndices;
    Array<WorldMesh*> fragments;

private:
    void Shatter(const Vector3& position, float radius, const Vector3& direction);
    bool BreakMore(const Vector3& position, float radius, const Vector3& direction);
    // Sends the fragment flying from the impact and deletes its record.
    void LetGoAtOnce(GlassFragment* fragment, float distance, const Vector3& position, const Vector3& direction,
                     bool unpin);
    void SetTimeToDie(WorldMesh* mesh);
    void SortPending();
    // The pane's geometry as one soup, with the pane body looked up.
    void PrepareSoup(Array<PolygonSoup>& soups, Vector3& paneAxis);
    // One fragment mesh per soup, appended to fragments.
    void BuildFragmentMeshes(const Array<PolygonSoup>& soups);
    // The texture folder of the level: "Levels/<name>/", empty without a
    // level name.
    String TexturePrefix() const;
    // The pane's first group texture with "_broken" appended when the
    // renderer finds that texture; empty otherwise (and without a renderer).
    String BrokenMaterialName() const;
    // The fragment's device buffers and materials; it keeps its local box.
    // Nothing without a renderer.
    void CreateFragmentRenderData(WorldMesh* mesh);
    void ClearFragmentSlot(int slot);
    void ClearFragmentSlots();
    // Deletes a fragment mesh the World does not hold.
    void DeleteFragmentMesh(WorldMesh* mesh);
    // Takes a fragment out of the lists it is in (its record is deleted).
    void ForgetFragment(WorldMesh* mesh);
    // True when the World holds the mesh (active, or in its entity table).
    bool HeldByWorld(const WorldMesh* mesh) const;
    // The fragment entries of a save-stream section.
    bool LoadFragmentEntries(Stream& stream);
    // After a load: drops empty list entries.
    void DropUnusableFragments();

    World* world;
    havokCollisionListener* collisionListener = nullptr;
};

// Distance from a point to the nearest point of a fragment mesh (corners,
// box centre, and the segments between any two vertices), in world space.
float GlassFragmentDistance(const WorldMesh& mesh, const Vector3& point);
// When a fragment at that distance from an impact of that radius is let go.
float GlassActivationTime(float distance, float radius);
// A random unit vector from up to two draws of rand().
Vector3 GlassRandomUnit();
