#pragma once

#include <memory>
#include <vector>

#include "math/Vector3.h"
#include "physics/kit/KitCollisionFilter.h"
#include "physics/kit/KitGroupFilter.h"

class btDiscreteDynamicsWorld;
class btDefaultCollisionConfiguration;
class btCollisionDispatcher;
class btBroadphaseInterface;
class btSequentialImpulseConstraintSolver;
class KitBody;
class KitRayCollector;
class KitBorderListener;
class KitConstraint;
class KitAction;
class KitBoxPhantom;
struct KitClosestPoint;
class KitConstraintListener;
class KitWorldFilterCallback;
struct btCollisionAlgorithmCreateFunc;

// Construction record of a world.
struct KitWorldInfo {
    Vector3 gravity{0.0f, -9.8f, 0.0f};
    // The broadphase (and border) box runs from -extent to +extent on every axis.
    float broadphaseHalfExtent = 1500.0f;
    float collisionTolerance = 0.1f;
    int solverIterations = 4;
};

// A simulation world of the kit layer. Bodies are added and removed by their
// owners (the world does not own them). After each step the world reports,
// in this order: contacts to the bodies' collision listeners, overlap changes
// to phantom bodies, bodies that left the border box, and activation changes.
class KitWorld {
public:
    explicit KitWorld(const KitWorldInfo& info);
    ~KitWorld();
    KitWorld(const KitWorld&) = delete;
    KitWorld& operator=(const KitWorld&) = delete;

    void SetGravity(const Vector3& g);
    Vector3 GetGravity() const;

    // One simulation step of exactly dt seconds.
    void Step(float dt);

    void AddBody(KitBody* body);
    void RemoveBody(KitBody* body);
    const std::vector<KitBody*>& GetBodies() const { return bodies; }

    // Joints between bodies in this world (not owned).
    void AddConstraint(KitConstraint* constraint);
    void RemoveConstraint(KitConstraint* constraint);
    const std::vector<KitConstraint*>& GetConstraints() const { return constraints; }
    // Told once when a breakable joint gives way; not owned.
    void SetConstraintListener(KitConstraintListener* listener) { constraintListener = listener; }

    // Force elements applied before every step (not owned).
    void AddAction(KitAction* action);
    void RemoveAction(KitAction* action);
    const std::vector<KitAction*>& GetActions() const { return actions; }

    // Box phantoms (not owned). A phantom's overlap set is filled when it is
    // added and emptied (with reports) when it is removed.
    void AddPhantom(KitBoxPhantom* phantom);
    void RemovePhantom(KitBoxPhantom* phantom);
    const std::vector<KitBoxPhantom*>& GetBoxPhantoms() const { return boxPhantoms; }

    // Every body whose broadphase box overlaps the box, in the broadphase's
    // order (filters play no part).
    void QueryBox(const Vector3& min, const Vector3& max, std::vector<KitBody*>& out) const;

    // Distance below which two shapes count as touching.
    float GetCollisionTolerance() const { return collisionTolerance; }

    KitGroupFilter& GetFilter() { return filter; }
    // A filter object that decides in place of the group table (null: the
    // table again); told when a body leaves. Not owned.
    void SetCollisionFilter(KitCollisionFilter* object) { filterObject = object; }
    KitCollisionFilter* GetCollisionFilter() const { return filterObject; }
    // Re-reads the body's filter info after a change.
    void UpdateCollisionFilterOnBody(KitBody* body);
    // Moves the body's broadphase box after it was placed by hand.
    void UpdateBodyBounds(KitBody* body);

    // Hands every body whose box the segment crosses to the collector.
    void CastRay(const Vector3& from, const Vector3& to, KitRayCollector& collector);

    // Not owned; null for none.
    void SetBorderListener(KitBorderListener* listener) { borderListener = listener; }
    float GetBorderHalfExtent() const { return borderExtent; }

    // Deactivation periods of the kit's own sleeping test (kept as numbers).
    void SetLowFrequencyDeactivationPeriod(float seconds) { lowFrequencyPeriod = seconds; }
    float GetLowFrequencyDeactivationPeriod() const { return lowFrequencyPeriod; }
    float GetHighFrequencyDeactivationPeriod() const { return highFrequencyPeriod; }

    int GetStepCount() const { return stepCount; }

private:
    friend bool KitClosestPoints(KitWorld&, const KitBody&, const KitBody&, float, KitClosestPoint&);

    void ApplyProbeRays();
    void SweepFastBodies();
    void ReportContacts();
    void ReportPhantoms();
    void ReportBorder();
    void ReportActivation();
    void ReportBrokenConstraints();
    void DropFromPhantoms(KitBody* body);
    void RefreshBoxPhantoms();

    KitGroupFilter filter;
    KitCollisionFilter* filterObject = nullptr;
    std::unique_ptr<btDefaultCollisionConfiguration> configuration;
    std::unique_ptr<btCollisionDispatcher> dispatcher;
    std::unique_ptr<btBroadphaseInterface> broadphase;
    std::unique_ptr<btSequentialImpulseConstraintSolver> solver;
    std::unique_ptr<KitWorldFilterCallback> filterCallback;
    std::unique_ptr<btCollisionAlgorithmCreateFunc> sphereTriangleAgents;
    std::unique_ptr<btDiscreteDynamicsWorld> world;
    std::vector<KitBody*> bodies;
    std::vector<KitBody*> phantoms;
    std::vector<KitBoxPhantom*> boxPhantoms;
    std::vector<KitConstraint*> constraints;
    std::vector<KitAction*> actions;
    KitConstraintListener* constraintListener = nullptr;
    KitBorderListener* borderListener = nullptr;
    float borderExtent;
    float collisionTolerance;
    float lowFrequencyPeriod = 10.0f;
    float highFrequencyPeriod = 0.2f;
    // Bodies faster than this (units a second) are swept along their path
    // so that they cannot pass through thin geometry in one step.
    float sweepSpeed = 15.0f;
    int stepCount = 0;
};
