#pragma once

#include <memory>
#include <vector>

#include "physics/kit/KitBody.h"
#include "physics/kit/KitTransform.h"
#include "physics/import/HkeObject.h"

class HkeTokenizer;
class HkeErrorContext;
class HkeRigidBodyCollection;
class HkePrimitive;

// One BEGIN_RIGID_BODY block: its primitives and the kit body built from
// them. A body without a usable shape or inertia gets no kit body and is
// dropped by its collection. The kit body is owned here and taken out of its
// world when the record goes.
class HkeRigidBody : public HkeObject {
public:
    explicit HkeRigidBody(HkeRigidBodyCollection* parent);
    ~HkeRigidBody() override;
    const char* GetTypeName() const override { return "RigidBody"; }

    void Import(HkeTokenizer& tokenizer, HkeErrorContext& context);

    HkeRigidBodyCollection* GetCollection() const { return parent; }
    int GetPrimitiveCount() const { return static_cast<int>(primitives.size()); }
    HkePrimitive* GetPrimitive(int i) const { return primitives[i].get(); }
    HkePrimitive* FindPrimitive(const char* primitiveName) const;
    KitBody* GetKitBody() const { return kitBody.get(); }
    // The construction record the kit body was made from (shape excepted).
    const KitBodyInfo& GetBodyInfo() const { return info; }
    bool IsInactive() const { return inactive; }
    bool AreCollisionsDisabled() const { return collisionsDisabled; }
    // Takes points of the file's body frame into the kit body's frame.
    const KitTransform& GetFrame() const { return frame; }

    static int instanceCount;

private:
    void Drop(HkeTokenizer& tokenizer, HkeErrorContext& context, const char* message);

    HkeRigidBodyCollection* parent;
    std::vector<std::unique_ptr<HkePrimitive>> primitives;
    std::unique_ptr<KitBody> kitBody;
    KitBodyInfo info;
    bool collisionsDisabled = false;
    bool inactive = false;
    KitTransform frame;
};
