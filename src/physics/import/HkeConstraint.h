#pragma once

#include <memory>
#include <vector>

#include "physics/import/HkeObject.h"

class HkeTokenizer;
class HkeErrorContext;
class HkeFastConstraintSolver;
class HkeSubspace;
class HkeRigidBody;
class KitConstraint;
class KitWorld;

// Base of the joint records of a FastConstraintSolver block. A record reads
// its block from its name up to END_CONSTRAINT and builds its kit joint,
// holding one reference on it (a record without one is deleted by the
// solver). The solver hands the record's joint, or its breakable wrapper, to
// the kit world with AddToKitWorld.
class HkeConstraint : public HkeObject {
public:
    HkeConstraint(HkeFastConstraintSolver* owner, bool limited);
    ~HkeConstraint() override;

    virtual void Import(HkeTokenizer& tokenizer, HkeErrorContext& context) = 0;
    // The joint to keep, or null after a failed read.
    virtual KitConstraint* GetKitConstraint() const = 0;
    // Adds the joint (its breakable form when there is one) to the world.
    virtual void AddToKitWorld(KitWorld& world);
    // Takes the joint out of its world again (the record is going).
    virtual void RemoveFromKitWorld();

    // The breakable wrapper around the joint, one reference held; null when
    // the block did not ask for one. Its threshold is the square of the
    // file's LINEAR_STRENGTH.
    KitConstraint* GetBreakableConstraint() const { return breakableConstraint; }
    void SetBreakableConstraint(KitConstraint* wrapper);
    bool IsBreakable() const { return breakable && breakableConstraint; }
    // 1 for a LimitedPointToPoint record.
    bool IsLimited() const { return limited; }
    HkeFastConstraintSolver* GetOwner() const { return owner; }
    HkeSubspace* GetSubspace() const;
    HkeRigidBody* GetFirstBody() const { return first; }
    HkeRigidBody* GetSecondBody() const { return second; }

protected:
    HkeFastConstraintSolver* owner;
    bool limited;
    HkeRigidBody* first = nullptr;
    HkeRigidBody* second = nullptr;
    KitWorld* addedTo = nullptr;
    bool breakable = false;
    KitConstraint* breakableConstraint = nullptr;
};

// Makes the record for a type keyword, or null when the keyword is not its
// type. Asked in registration order; the first answer wins.
using HkeConstraintFactory = std::unique_ptr<HkeConstraint> (*)(const HkeToken& type, HkeFastConstraintSolver* owner,
                                                                HkeErrorContext& context);

// The process-wide constraint registry, created on first use.
//
// How a joint type registers its reader: write a factory function of the
// HkeConstraintFactory form and add it, in the order the types are asked
// (PointToPoint/FatPointToPoint, Ragdoll, Hinge, Carwheel,
// LimitedPointToPoint, StiffSpring, Prismatic), to HkeRegisterConstraintTypes
// in HkeConstraintTypes.cpp. Nothing registers from static initialisers:
// objects of a static library that nothing references are not linked.
class HkeConstraintRegistry {
public:
    static HkeConstraintRegistry& Get();
    void Add(HkeConstraintFactory factory) { factories.push_back(factory); }
    std::unique_ptr<HkeConstraint> TryCreate(const HkeToken& type, HkeFastConstraintSolver* owner,
                                             HkeErrorContext& context) const;

private:
    std::vector<HkeConstraintFactory> factories;
};

// Enters every joint type in its place; called once by the registry.
void HkeRegisterConstraintTypes(HkeConstraintRegistry& registry);
