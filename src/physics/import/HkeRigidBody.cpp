/*
 * Reads a rigid body record and, when it is valid, creates its kit body. Surface values, pose,
 * velocities, flags and displacement come in a fixed order, then an optional display body and any
 * number of BEGIN_PRIMITIVE blocks; each primitive's shape is placed by the displacement frame and
 * its own transform, and primitives with positive mass add a mass element. BuildBodyShape merges
 * the shapes and CombineMassElements the mass elements. Every failure goes through Drop, which
 * skips to END_RIGID_BODY and pops the context pushed at the start.
 */
#include "physics/import/HkeRigidBody.h"

#include "physics/kit/KitShape.h"
#include "physics/kit/KitWorld.h"
#include "physics/import/HkeBodyShape.h"
#include "physics/import/HkeErrorContext.h"
#include "physics/import/HkeMassProperties.h"
#include "physics/import/HkePrimitive.h"
#include "physics/import/HkeTokenizer.h"

#include <cmath>
#include <cstring>

// Starts at 1; used only for default names.
int HkeRigidBody::instanceCount = 1;

HkeRigidBody::HkeRigidBody(HkeRigidBodyCollection* p) : parent(p)
{
    MakeDefaultName(instanceCount);
    ++instanceCount;
}

HkeRigidBody::~HkeRigidBody()
{
    // The kit body leaves its world (with its joints and actions) first.
    kitBody.reset();
    // Primitives release their own shape references only after the kit body is gone.
    primitives.clear();
}

HkePrimitive* HkeRigidBody::FindPrimitive(const char* primitiveName) const
{
    // Linear search by name; the first match wins when names repeat. primitiveName must not be
    // null.
    for (const auto& p : primitives)
        if (std::strcmp(p->GetName(), primitiveName) == 0)
            return p.get();
    return nullptr;
}

void HkeRigidBody::Drop(HkeTokenizer& tokenizer, HkeErrorContext& context, const char* message)
{
    // When current already holds END_RIGID_BODY the record is fully read and only the message is
    // reported; otherwise SkipTo reports it and consumes tokens up to that keyword.
    if (current.Is("END_RIGID_BODY"))
        context.Report(message);
    else
        tokenizer.SkipTo(message, "END_RIGID_BODY", context, true);
    context.Pop();
}

void HkeRigidBody::Import(HkeTokenizer& tokenizer, HkeErrorContext& context)
{
    tokenizer.ReadString(nameBuffer);
    SetName(nameBuffer);
    context.Push("RIGIDBODY", GetName());
    int nonFiniteBefore = tokenizer.GetNonFiniteCount();

    float restitution = 0.0f, friction = 0.0f, unusedFriction = 0.0f;
    HkeQuaternion q;
    float translation[3], linearVelocity[3], angularVelocity[3], displacement[3];
    bool active = true;
    tokenizer.Expect("ELLASTICITY");
    tokenizer.ReadFloat(restitution);
    tokenizer.Expect("STATIC_FRICTION");
    tokenizer.ReadFloat(friction);
    tokenizer.Expect("DYNAMIC_FRICTION");
    // Dynamic friction is read to stay in step with the file, then discarded.
    tokenizer.ReadFloat(unusedFriction);
    tokenizer.Expect("ROTATION");
    tokenizer.ReadRotation(q);
    tokenizer.Expect("TRANSLATION");
    tokenizer.ReadVector(translation);
    tokenizer.Expect("LINEAR_VELOCITY");
    tokenizer.ReadVector(linearVelocity);
    tokenizer.Expect("ANGULAR_VELOCITY");
    tokenizer.ReadVector(angularVelocity);
    tokenizer.Expect("COLLISIONS_DISABLED");
    tokenizer.ReadBool(collisionsDisabled);
    tokenizer.Expect("ACTIVE");
    tokenizer.ReadBool(active);
    tokenizer.Expect("DISPLACEMENT");
    tokenizer.ReadVector(displacement);
    const Vector3 d(displacement[0], displacement[1], displacement[2]);
    // frame has no rotation: it only offsets primitives by the displacement.
    frame = KitTransform();
    frame.t = d;

    tokenizer.ReadWord(current);
    if (current.Is("DISPLAY_BODY")) {
        // The display body name overwrites nameBuffer after the body's name was already set;
        // CASTS_SHADOWS appears only above version 159 and is discarded.
        tokenizer.ReadString(nameBuffer);
        if (tokenizer.GetVersion() > 159) {
            bool unused = false;
            tokenizer.Expect("CASTS_SHADOWS");
            tokenizer.ReadBool(unused);
        }
        tokenizer.ReadWord(current);
    }

    info = KitBodyInfo();
    info.friction = friction;
    info.restitution = restitution;
    info.linearDamping = 0.0f;
    info.angularDamping = 0.05f;
    info.mass = 0.0f;
    // The kit body's origin lies at T - rotate(q, D), the rotation normalised.
    KitTransform rotation = KitTransform::FromQuaternion(q.x, q.y, q.z, q.w, Vector3(0.0f, 0.0f, 0.0f));
    // Example: T = (0, 0, 5), identity rotation and D = (0, 0, 1) put the origin at (0, 0, 4);
    // frame adds D back to each placement, so a primitive at its body's origin lands at T.
    info.position = Vector3(translation[0], translation[1], translation[2]) - rotation.Rotate(d);
    float qn[4];
    rotation.ToQuaternion(qn);
    // The engine's order is (w, x, y, z), and every conversion negates w.
    info.rotation = Quaternion(-qn[3], qn[0], qn[1], qn[2]);

    std::vector<KitShape*> shapes;
    std::vector<KitTransform> placements;
    std::vector<HkeMassElement> masses;
    std::vector<KitTransform> massPlacements;
    float totalMass = 0.0f;
    uint32_t filterInfo = 0;
    while (current.Is("BEGIN_PRIMITIVE")) {
        tokenizer.ReadWord(current);
        std::unique_ptr<HkePrimitive> primitive = HkePrimitive::Create(current, this, context);
        // An unknown type is skipped to END_PRIMITIVE. A known primitive is kept even without a
        // shape, so it can be found by name and its mask still counts.
        if (!primitive) {
            context.Report("Primitive not imported.");
            tokenizer.SkipTo("Unknown primitive type in rigid body", "END_PRIMITIVE", context, true);
        } else {
            primitive->Import(tokenizer, context);
            if (primitive->GetShape()) {
                KitTransform placement = frame * primitive->GetTransform();
                // Massless primitives collide but add no mass element, so a body made only of them
                // is fixed.
                if (primitive->GetMass() > 0.0f) {
                    masses.push_back(primitive->GetMassElement());
                    massPlacements.push_back(placement);
                    totalMass += primitive->GetMass();
                }
                shapes.push_back(primitive->GetShape());
                placements.push_back(placement);
            }
            filterInfo |= primitive->GetCollisionMask();
            primitives.push_back(std::move(primitive));
        }
        tokenizer.ReadWord(current);
    }

    // Bit 31 of the filter stands for disable-all-collisions; a primitive mask already using it is
    // reported but kept.
    if (filterInfo & 0x80000000u) {
        context.Report("You are using collision group 32 for one or more of your rigid bodies. This has been "
                       "reserved for havok 2 import of disable all collisions.");
        context.Report("This could cause some unexpected behavior.");
    }
    if (collisionsDisabled) {
        context.Report("In hkexport2, the disable all collions option is handled using bit 32 of the group "
                       "collision filter.");
        filterInfo |= 0x80000000u;
    }
    info.filterInfo = filterInfo;
    // NaN and infinity never reach the physics library.
    if (tokenizer.GetNonFiniteCount() != nonFiniteBefore || !std::isfinite(totalMass)) {
        Drop(tokenizer, context, "Invalid number in rigid body, this body will be ignored.");
        return;
    }
    if (shapes.empty()) {
        Drop(tokenizer, context, "No primitives found, this body will be ignored.");
        return;
    }
    // Only positive masses were summed, so the body is dynamic when at least one primitive has
    // positive mass.
    bool dynamic = totalMass != 0.0f;
    info.motionType = dynamic ? KIT_MOTION_BOX_INERTIA : KIT_MOTION_FIXED;
    if (dynamic) {
        HkeMassElement combined = CombineMassElements(masses, massPlacements);
        // combined.mass can fall below totalMass when a primitive's shape encloses no volume,
        // since its element is all zero. A non-positive first diagonal entry or any NaN rejects
        // the body.
        bool usable = combined.inertia[0][0] > 0.0f;
        for (const auto& row : combined.inertia)
            for (float v : row)
                if (std::isnan(v))
                    usable = false;
        if (!usable) {
            Drop(tokenizer, context, "Invalid inertial tensor for rigid body, this body will be ignored.");
            return;
        }
        info.mass = combined.mass;
        info.centerOfMass = combined.center;
        info.hasInertiaTensor = true;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                info.inertiaTensor[i * 3 + j] = combined.inertia[i][j];
    } else {
        info.hasInertiaTensor = false;
        info.inertia = Vector3(-1.0f, -1.0f, -1.0f);
    }
    // A null result drops the body with the same message as a body without shapes.
    KitShape* bodyShape = BuildBodyShape(shapes, placements);
    if (!bodyShape) {
        Drop(tokenizer, context, "No primitives found, this body will be ignored.");
        return;
    }
    // The record keeps the fixed body's (-1, -1, -1); the library takes no
    // inertia for a body that never moves.
    KitBodyInfo build = info;
    if (!dynamic)
        build.inertia = Vector3(0.0f, 0.0f, 0.0f);
    // The body takes over the reference BuildBodyShape gave.
    build.shape = bodyShape;
    kitBody = std::make_unique<KitBody>(build);
    // An unexpected closing token is only printed; the body is still kept and the context popped.
    if (!current.Is("END_RIGID_BODY"))
        HkePrintLine("Unexpected token importing rigidbody");
    // Velocities are applied only to dynamic bodies; a fixed body ignores the file's values.
    if (dynamic) {
        kitBody->SetLinearVelocity(Vector3(linearVelocity[0], linearVelocity[1], linearVelocity[2]));
        kitBody->SetAngularVelocity(Vector3(angularVelocity[0], angularVelocity[1], angularVelocity[2]));
    }
    inactive = !active;
    context.Pop();
}
