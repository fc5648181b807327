/*
 * Reads hinge, prismatic and wheel constraints from a scene file and turns each into a kit joint
 * record for KitJoints::Create. Each Import opens with Begin and ReadTwoBodied, looks up its
 * bodies (returning at once when a lookup fails), reads its fields in file order, builds the
 * record and ends with Finish. Older files give world-space values, while files from version 1370
 * on give body-frame values plus a breakable tail, so each reader branches on the tokenizer's
 * version. Plain joints are held through Keep; the limited hinge keeps its joint in limitedJoint,
 * which Drop releases.
 */
#include "physics/import/HkeConstraintTypes.h"

#include "physics/kit/KitBody.h"
#include "physics/kit/KitConstraint.h"
#include "physics/kit/KitJoints.h"
#include "physics/import/HkeRigidBody.h"
#include "physics/import/HkeTokenizer.h"

namespace {

Vector3 Unit(const Vector3& v)
{
    return v.Normalized();
}

KitTransform Inverse(const KitTransform& t)
{
    KitTransform out;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            out.r[i][j] = t.r[j][i];
    out.t = out.Rotate(t.t) * -1.0f;
    return out;
}

// The largest finite single-precision magnitude: a travel without limits.
constexpr float kFullRange = 3.4028235e38f;

} // namespace

HkeHingeConstraint::~HkeHingeConstraint()
{
    // The joint leaves the kit world before Drop releases the joints.
    RemoveFromKitWorld();
    Drop();
}

void HkeHingeConstraint::Import(HkeTokenizer& tokenizer, HkeErrorContext& context)
{
    const char* unknown = "Unknown Rigidbody in Hinge: %s";
    Begin(tokenizer, context, "HINGE CONSTRAINT");
    const bool two = ReadTwoBodied(tokenizer);
    if (!LookUp(tokenizer, context, "RIGID_BODY_A", unknown, first))
        return;
    if (two && !LookUp(tokenizer, context, "RIGID_BODY_B", unknown, second))
        return;
    // Body-frame files: pivots, axes and perpendiculars in A and B; older
    // files: the pivot and the axis in the world.
    Vector3 values[6];
    // Versions below 1370 give only a world pivot and axis and no breakable tail; Build then makes
    // up the perpendicular.
    const bool worldValues = tokenizer.GetVersion() < 1370;
    if (worldValues) {
        values[0] = HkeReadVector(tokenizer, "WORLD_HINGE_POS");
        values[1] = HkeReadVector(tokenizer, "WORLD_HINGE_DIR");
    } else {
        const char* names[6] = {"HINGE_POS_IN_A", "HINGE_POS_IN_B",      "HINGE_DIR_IN_A",
                                "HINGE_DIR_IN_B", "HINGE_DIR_PERP_IN_A", "HINGE_DIR_PERP_IN_B"};
        for (int i = 0; i < 6; ++i)
            values[i] = HkeReadVector(tokenizer, names[i]);
        ReadBreakableTail(tokenizer);
    }
    isLimited = HkeReadBool(tokenizer, "IS_LIMITED");
    float minimum = 0.0f, maximum = 0.0f;
    if (isLimited) {
        minimum = HkeReadFloat(tokenizer, "LIMIT_MIN_ANGLE");
        maximum = HkeReadFloat(tokenizer, "LIMIT_MAX_ANGLE");
        HkeReadFloat(tokenizer, "LIMIT_FRICTION"); // the kit's limited hinge has no friction
    }
    // Build needs isLimited already set, since it picks both the frame vectors and the joint kind
    // from it.
    Build(values, worldValues, minimum, maximum);
    Finish(tokenizer, context);
}

void HkeHingeConstraint::Drop()
{
    HkeKitConstraint::Drop();
    // The limited joint is held apart from Keep, so its reference is released here in addition to
    // what the base releases.
    if (limitedJoint)
        limitedJoint->RemoveReference();
    limitedJoint = nullptr;
}

void HkeHingeConstraint::Build(const Vector3 values[6], bool worldValues, float minimum, float maximum)
{
    KitJointRecord r;
    r.bodyA = Kit(first);
    r.bodyB = Kit(second);
    if (worldValues) {
        const Vector3 axis = Unit(values[1]);
        r.pivotA = WorldPointIn(r.bodyA, values[0]);
        r.pivotB = WorldPointIn(r.bodyB, values[0]);
        r.axisA = WorldDirectionIn(r.bodyA, axis);
        r.axisB = WorldDirectionIn(r.bodyB, axis);
        if (!isLimited) {
            r.perpendicularA = HkePerpendicular(r.axisA);
            r.thirdA = r.axisA.Cross(r.perpendicularA);
        } else {
            // For a limited hinge both bodies need the same zero-angle reference, so A's
            // perpendicular is carried out to the world through body A and then into body B.
            const Vector3 p = Unit(HkePerpendicular(r.axisA));
            r.perpendicularA = r.axisA.Cross(p);
            const Vector3 world = r.bodyA ? r.bodyA->RotateToWorld(r.perpendicularA) : r.perpendicularA;
            r.perpendicularB = WorldDirectionIn(r.bodyB, world);
            r.thirdA = p;
        }
    } else {
        r.pivotA = PointIn(first, values[0]);
        r.pivotB = PointIn(second, values[1]);
        r.axisA = Unit(DirectionIn(first, Unit(values[2])));
        r.axisB = Unit(DirectionIn(second, values[3]));
        if (!isLimited) {
            r.perpendicularA = Unit(HkePerpendicular(r.axisA));
            r.thirdA = r.axisA.Cross(r.perpendicularA);
        } else {
            r.perpendicularA = Unit(DirectionIn(first, Unit(values[4])));
            r.perpendicularB = Unit(DirectionIn(second, values[5]));
            // Here the third vector is perpendicular × axis, the opposite order from the unlimited
            // branches.
            r.thirdA = r.perpendicularA.Cross(r.axisA);
        }
    }
    if (!isLimited) {
        r.kind = KIT_JOINT_HINGE;
        Keep(KitJoints::Create(r));
        return;
    }
    r.kind = KIT_JOINT_LIMITED_HINGE;
    r.minimum = minimum;
    r.maximum = maximum;
    r.friction = 0.0f;
    limitedJoint = KitJoints::Create(r);
}

void HkePrismaticConstraint::Import(HkeTokenizer& tokenizer, HkeErrorContext& context)
{
    Begin(tokenizer, context, "PRISMATIC CONSTRAINT");
    // The reference body is optional and comes first; the attached body is always required.
    const bool two = ReadTwoBodied(tokenizer, true);
    if (two && !LookUp(tokenizer, context, "RIGID_BODY_REFERENCE", "Unknown Reference Rigidbody in Prismatic: %s",
                       first))
        return;
    if (!LookUp(tokenizer, context, "RIGID_BODY_ATTACHED", "Unknown Attached Rigidbody in Prismatic: %s", second))
        return;
    HkeQuaternion q;
    tokenizer.Expect("B_TO_A_ROTATION");
    tokenizer.ReadRotation(q);
    const Vector3 translation = HkeReadVector(tokenizer, "B_TO_A_TRANSLATION");
    Vector3 slide = HkeReadVector(tokenizer, "SLIDE_DIRECTION_RELATIVE_TO_A");
    KitJointRecord r;
    r.kind = KIT_JOINT_PRISMATIC;
    // Without a limit the travel spans the whole float range, so the slider is free in both
    // directions.
    r.minimum = -kFullRange;
    r.maximum = kFullRange;
    if (tokenizer.GetVersion() >= 1370) {
        ReadBreakableTail(tokenizer);
        if (HkeReadBool(tokenizer, "IS_LIMITED")) {
            r.minimum = HkeReadFloat(tokenizer, "LIMIT_MIN");
            r.maximum = HkeReadFloat(tokenizer, "LIMIT_MAX");
            r.friction = HkeReadFloat(tokenizer, "LIMIT_FRICTION");
        }
    }
    // T takes the attached body's kit frame into the reference body's (or
    // the world for a single-bodied joint).
    KitTransform t = KitTransform::FromQuaternion(q.x, q.y, q.z, q.w, translation);
    if (first) {
        t = first->GetFrame() * t;
        slide = first->GetFrame().Rotate(slide);
    }
    t = t * Inverse(second->GetFrame());
    // Kit body A is the attached body and body B the reference, the reverse of the file. pivotA is
    // the attached body's origin and pivotB that origin seen from the reference (T's translation),
    // while the A axes are B's carried back through T's transposed rotation.
    r.bodyA = Kit(second);
    r.bodyB = Kit(first);
    r.axisB = Unit(slide);
    r.perpendicularB = Unit(HkePerpendicular(r.axisB));
    r.axisA = t.RotateTransposed(slide);
    r.perpendicularA = t.RotateTransposed(r.perpendicularB);
    r.pivotA = Vector3(0.0f, 0.0f, 0.0f);
    r.pivotB = t.t;
    Keep(KitJoints::Create(r));
    Finish(tokenizer, context);
}

void HkeWheelConstraint::Import(HkeTokenizer& tokenizer, HkeErrorContext& context)
{
    Begin(tokenizer, context, "Wheel CONSTRAINT");
    const bool two = ReadTwoBodied(tokenizer);
    if (two && !LookUp(tokenizer, context, "RIGID_BODY_CHASSIS", "Unknown Chassis Rigidbody in Wheel Constraint: %s",
                       first))
        return;
    if (!LookUp(tokenizer, context, "RIGID_BODY_WHEEL", "Unknown Wheel Rigidbody in Wheel Constraint: %s", second))
        return;
    // Older files give world values without the steering axis; such a
    // wheel is read through and dropped.
    const bool bodyFrames = tokenizer.GetVersion() >= 1370;
    Vector3 v[6];
    if (!bodyFrames) {
        const char* names[3] = {"WORLD_CONSTRAINT_POS", "WORLD_SPIN_AXIS", "WORLD_SUSPENSION_AXIS"};
        for (int i = 0; i < 3; ++i)
            v[i] = HkeReadVector(tokenizer, names[i]);
    } else {
        const char* names[6] = {"POINT_IN_CHASSIS", "POINT_IN_WHEEL",      "HINGE_IN_CHASSIS",
                                "HINGE_IN_WHEEL",   "STEERING_IN_CHASSIS", "SUSPENSION_IN_CHASSIS"};
        for (int i = 0; i < 6; ++i)
            v[i] = HkeReadVector(tokenizer, names[i]);
        ReadBreakableTail(tokenizer);
    }
    // Only the suspension limits replace the wheel defaults; the other defaults stay.
    KitJointRecord r = KitJoints::WheelDefaults();
    r.minimum = HkeReadFloat(tokenizer, "SUSPENSION_MIN");
    r.maximum = HkeReadFloat(tokenizer, "SUSPENSION_MAX");
    // Read and not used: the kit's wheel has no suspension friction or spin drive.
    for (const char* unused : {"SUSPENSION_FRICTION", "SPIN_VELOCITY", "SPIN_GAIN", "SPIN_FRICTION"})
        HkeReadFloat(tokenizer, unused);
    // Only body-frame files build a joint; older ones still reach Finish so that the block is
    // closed.
    if (bodyFrames) {
        // Kit body A is the wheel and body B the chassis, the reverse of the file's order.
        r.bodyA = Kit(second);
        r.bodyB = Kit(first);
        r.pivotA = PointIn(second, v[1]);
        r.pivotB = PointIn(first, v[0]);
        r.axisA = DirectionIn(second, v[3]);
        r.axisB = DirectionIn(first, v[2]);
        r.perpendicularB = DirectionIn(first, v[4]);
        // The third chassis vector is hinge × steering; the suspension's perpendicular is the
        // suspension axis crossed with its own normalised perpendicular.
        r.thirdB = r.axisB.Cross(r.perpendicularB);
        r.suspensionB = DirectionIn(first, v[5]);
        r.suspensionPerpendicularB = r.suspensionB.Cross(Unit(HkePerpendicular(r.suspensionB)));
        Keep(KitJoints::Create(r));
    }
    Finish(tokenizer, context);
}
