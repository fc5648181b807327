#pragma once

#include <cstdint>
#include <memory>

#include "physics/kit/KitShape.h"
#include "physics/kit/KitTransform.h"
#include "physics/import/HkeMassProperties.h"
#include "physics/import/HkeObject.h"

class HkeTokenizer;
class HkeErrorContext;
class HkeRigidBody;
struct HkeMesh;

// One primitive of a rigid body: a shape with a mass and an offset in the
// body's frame. The primitive holds one reference on its shape.
class HkePrimitive : public HkeObject {
public:
    explicit HkePrimitive(HkeRigidBody* parent);
    ~HkePrimitive() override;

    // The primitive for a type keyword ("GeometricPrimitive",
    // "SphericalPrimitive"), or null; "PlanarPrimitive" is reported and
    // refused.
    static std::unique_ptr<HkePrimitive> Create(const HkeToken& type, HkeRigidBody* parent,
                                                HkeErrorContext& context);

    // Reads from the primitive's name up to END_PRIMITIVE and builds the shape.
    virtual void Import(HkeTokenizer& tokenizer, HkeErrorContext& context) = 0;

    // The shape built, or null.
    KitShape* GetShape() const { return shape; }
    // The geometry block's mesh (geometric primitives), or null.
    HkeMesh* GetGeometry() const { return geometry; }
    float GetMass() const { return mass; }
    // Mass properties of the shape for the primitive's mass, in the shape's
    // own frame; all zero when the shape encloses no volume.
    const HkeMassElement& GetMassElement() const { return massElement; }
    const KitTransform& GetTransform() const { return transform; }
    uint32_t GetCollisionMask() const { return collisionMask; }

protected:
    void ImportCommon(HkeTokenizer& tokenizer);
    void ImportCollisionsDisabled(HkeTokenizer& tokenizer);
    void SetShape(KitShape* s);

    HkeRigidBody* parent;
    float mass = 0.0f;
    KitTransform transform;
    uint32_t collisionMask = 0;
    bool collisionsDisabled = false;
    KitShape* shape = nullptr;
    HkeMesh* geometry = nullptr;
    HkeMassElement massElement;
};

class HkeSphericalPrimitive : public HkePrimitive {
public:
    explicit HkeSphericalPrimitive(HkeRigidBody* parent);
    const char* GetTypeName() const override { return "SphericalPrimitive"; }
    void Import(HkeTokenizer& tokenizer, HkeErrorContext& context) override;
    static int instanceCount;
};

// A box, convex hull or concave mesh from a geometry block of the world.
class HkeGeometricPrimitive : public HkePrimitive {
public:
    explicit HkeGeometricPrimitive(HkeRigidBody* parent);
    const char* GetTypeName() const override { return "GeometricPrimitive"; }
    void Import(HkeTokenizer& tokenizer, HkeErrorContext& context) override;

    // True when the mesh is a rectangular box (eight corners in any order);
    // then the half extents and the box's placement in the mesh's frame.
    static bool MatchBox(const HkeMesh& mesh, Vector3& halfExtents, KitTransform& placement, float tolerance);

    static int instanceCount;
};
