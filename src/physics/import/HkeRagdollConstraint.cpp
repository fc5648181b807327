/*
 * Reads a ragdoll constraint and builds a kit ragdoll joint between a reference body and an
 * attached body. Versions from 1370 give joint frames as columns relative to each body's file
 * frame, moved into kit body frames after reading; older versions give a world pivot and axes,
 * converted into each kit body at its current pose. Asymmetric cone limits are folded into one
 * symmetric cone by turning the reference twist axis, and the angular limits are stored as cosines
 * or sines in the kit record.
 */
#include "physics/import/HkeConstraintTypes.h"

#include "physics/kit/KitJoints.h"
#include "physics/import/HkeErrorContext.h"
#include "physics/import/HkeRigidBody.h"
#include "physics/import/HkeTokenizer.h"

#include <cmath>
#include <cstdio>

namespace {

// The direction turned by the angle about the axis.
Vector3 Turn(const Vector3& v, const Vector3& axis, float angle)
{
    // Half-angle quaternion about axis, which must be unit length; turning (1,0,0) by π about
    // (0,0,1) gives (-1,0,0).
    const float s = std::sin(angle * 0.5f);
    return KitTransform::FromQuaternion(axis.x * s, axis.y * s, axis.z * s, std::cos(angle * 0.5f),
                                        Vector3(0.0f, 0.0f, 0.0f))
        .Rotate(v);
}

} // namespace

void HkeRagdollConstraint::Import(HkeTokenizer& tokenizer, HkeErrorContext& context)
{
    Begin(tokenizer, context, "RAGDOLL CONSTRAINT");
    const bool two = ReadTwoBodied(tokenizer);
    // The reference body is read only for two-bodied constraints; the attached body always.
    if (two && !LookUp(tokenizer, context, "RIGID_BODY_REFERENCE", "Unknown Reference Rigidbody in Ragdoll: %s",
                       first))
        return;
    if (!LookUp(tokenizer, context, "RIGID_BODY_ATTACHED", "Unknown Attached Rigidbody in Ragdoll: %s", second))
        return;
    KitJointRecord r;
    r.kind = KIT_JOINT_RAGDOLL;
    r.bodyA = Kit(first);
    r.bodyB = Kit(second);
    const bool bodyFrames = tokenizer.GetVersion() >= 1370;
    if (!bodyFrames) {
        // World values, taken into each kit body where it stands now.
        const Vector3 pivot = HkeReadVector(tokenizer, "WORLD_PIVOT_POINT");
        const Vector3 twist = HkeReadVector(tokenizer, "TWIST_AXIS");
        const Vector3 plane = HkeReadVector(tokenizer, "PLANE_AXIS");
        // The same world pivot and directions are expressed separately in each body's kit frame.
        r.pivotA = WorldPointIn(r.bodyA, pivot);
        r.pivotB = WorldPointIn(r.bodyB, pivot);
        r.axisA = WorldDirectionIn(r.bodyA, twist);
        r.axisB = WorldDirectionIn(r.bodyB, twist);
        r.perpendicularA = WorldDirectionIn(r.bodyA, plane);
        r.perpendicularB = WorldDirectionIn(r.bodyB, plane);
    } else {
        // Joint frames: column 0 the twist axis, 2 the plane axis, 3 the pivot.
        Vector3 ref[4], att[4];
        const char* refNames[4] = {"CS_TO_REF_TM_COL0", "CS_TO_REF_TM_COL1", "CS_TO_REF_TM_COL2",
                                   "CS_TO_REF_TM_COL3"};
        const char* attNames[4] = {"CS_TO_ATT_TM_COL0", "CS_TO_ATT_TM_COL1", "CS_TO_ATT_TM_COL2",
                                   "CS_TO_ATT_TM_COL3"};
        for (int i = 0; i < 4; ++i)
            ref[i] = HkeReadVector(tokenizer, refNames[i]);
        for (int i = 0; i < 4; ++i)
            att[i] = HkeReadVector(tokenizer, attNames[i]);
        // In this layout the breakable tail comes before the limits; the older layout reads none.
        ReadBreakableTail(tokenizer);
        // COL1 is read to keep the tokenizer in step but is not used.
        r.axisA = ref[0];
        r.perpendicularA = ref[2];
        r.pivotA = ref[3];
        r.axisB = att[0];
        r.perpendicularB = att[2];
        r.pivotB = att[3];
    }
    float limits[6];
    const char* names[6] = {"TWIST_MIN", "TWIST_MAX", "CONE_MIN", "CONE_MAX", "PLANE_MIN", "PLANE_MAX"};
    for (int i = 0; i < 6; ++i) {
        tokenizer.Expect(names[i]);
        tokenizer.ReadFloat(limits[i]);
    }
    const float coneMin = limits[2], coneMax = limits[3];
    // centre is the cone's midpoint. For CONE_MIN −0.2 and CONE_MAX 0.6 it is 0.2, the twist axis
    // turns by −0.2 about the plane axis, and the half-width 0.4 is stored below as cos 0.4.
    const float centre = (coneMin + coneMax) * 0.5f;
    if (std::fabs(centre) > 0.001f) {
        char message[200];
        std::snprintf(message, sizeof(message),
                      "Cone limits are non symmetrical, the reference twist axis will be rotated by (%f rads) to "
                      "center the limits.",
                      centre);
        context.Report(message);
        context.Report("This should not adversely affect the behavior of the constraint but explains the "
                       "conversion to a single cone limit.");
        // Only the reference twist axis is turned; in the body-frame layout this happens before
        // the move into kit frames, so axis and plane are in the same frame.
        r.axisA = Turn(r.axisA, r.perpendicularA, -centre);
    }
    if (bodyFrames) {
        r.pivotA = PointIn(first, r.pivotA);
        r.axisA = DirectionIn(first, r.axisA);
        r.perpendicularA = DirectionIn(first, r.perpendicularA);
        r.pivotB = PointIn(second, r.pivotB);
        r.axisB = DirectionIn(second, r.axisB);
        r.perpendicularB = DirectionIn(second, r.perpendicularB);
    }
    // Normalised after the frame change, so file axes of any length end up as unit directions.
    r.axisA = r.axisA.Normalized();
    r.axisB = r.axisB.Normalized();
    r.perpendicularA = r.perpendicularA.Normalized();
    r.perpendicularB = r.perpendicularB.Normalized();
    // The cosine of the cone's half-width; cos is even, so the sign of min − max does not matter.
    r.cone = std::cos((coneMin - coneMax) * 0.5f);
    // Plane and twist limits are stored as sines of the file angles.
    r.minimum = std::sin(limits[4]);
    r.maximum = std::sin(limits[5]);
    r.twistMinimum = std::sin(limits[0]);
    r.twistMaximum = std::sin(limits[1]);
    r.friction = 0.0f;
    Keep(KitJoints::Create(r));
    Finish(tokenizer, context);
}
