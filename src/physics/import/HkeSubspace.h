#pragma once

#include <memory>
#include <vector>

#include "physics/import/HkeObject.h"

class HkeTokenizer;
class HkeErrorContext;
class HkeWorld;
class HkeRigidBody;
class HkeAction;
class HkeConstraint;
class HkeRigidBodyCollection;

// The simulation settings of the scene (gravity, tolerance) and what moves
// or holds: body collections, actions (the FastConstraintSolver holds the
// joints) and the collision groups. It keeps its default name.
class HkeSubspace : public HkeObject {
public:
    explicit HkeSubspace(HkeWorld* parent);
    ~HkeSubspace() override;
    const char* GetTypeName() const override { return "Subspace"; }

    void Import(HkeTokenizer& tokenizer, HkeErrorContext& context);

    HkeWorld* GetWorld() const { return parent; }
    // First body over the collections whose name matches (exactly, or the
    // query lowered), or null.
    HkeRigidBody* FindRigidBody(const char* bodyName) const;
    int GetRigidBodyCount() const;
    HkeRigidBody* GetRigidBody(int index) const;
    int GetActionCount() const { return static_cast<int>(actions.size()); }
    HkeAction* GetAction(int index) const { return actions[index].get(); }
    int GetConstraintCount() const;
    HkeConstraint* GetConstraint(int index) const;
    HkeConstraint* FindConstraint(const char* constraintName) const;
    int GetCollectionCount() const { return static_cast<int>(collections.size()); }
    HkeRigidBodyCollection* GetCollection(int i) const { return collections[i].get(); }

    const float* GetGravity() const { return gravity; }
    float GetTolerance() const { return tolerance; }

    static int instanceCount;

private:
    void ReadEnabledCollisionGroups(HkeTokenizer& tokenizer, HkeErrorContext& context);
    void ReadAction(HkeTokenizer& tokenizer, HkeErrorContext& context);

    HkeWorld* parent;
    float gravity[3] = {0.0f, 0.0f, 0.0f};
    float tolerance = 0.0f;
    std::vector<std::unique_ptr<HkeAction>> actions;
    std::vector<std::unique_ptr<HkeRigidBodyCollection>> collections;
};

// The "RBCollection" block: the bodies that got a kit body, in file order,
// and the body pairs that must not collide.
class HkeRigidBodyCollection : public HkeObject {
public:
    explicit HkeRigidBodyCollection(HkeSubspace* parent);
    ~HkeRigidBodyCollection() override;
    const char* GetTypeName() const override { return "RigidBodyCollection"; }

    void Import(HkeTokenizer& tokenizer, HkeErrorContext& context);

    HkeSubspace* GetSubspace() const { return parent; }
    HkeRigidBody* FindRigidBody(const char* bodyName) const;
    int GetBodyCount() const { return static_cast<int>(bodies.size()); }
    HkeRigidBody* GetBody(int i) const { return bodies[i].get(); }

    static int instanceCount;

private:
    HkeSubspace* parent;
    std::vector<std::unique_ptr<HkeRigidBody>> bodies;
};
