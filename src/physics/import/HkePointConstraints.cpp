/*
 * Reads point-to-point, stiff spring and limited point-to-point constraint records and turns each
 * into a kit joint. Each Import runs Begin, the body look-ups and body-relative values, joint
 * creation handed to Keep, the breakable tail, then Finish; a failed look-up returns at once,
 * skipping the rest. Pivots and frames arrive in a body's file frame and are moved into that
 * body's kit frame before the joint is built.
 */
#include "physics/import/HkeConstraintTypes.h"

#include "physics/kit/KitJoints.h"
#include "physics/import/HkeRigidBody.h"
#include "physics/import/HkeTokenizer.h"

#include <algorithm>

namespace {

// A joint frame given by a position and a rotation in a body's file frame,
// in the body's kit frame (as read for the fixed body).
KitTransform ReadFrame(HkeTokenizer& tokenizer, const char* position, const char* rotation, const HkeRigidBody* body)
{
    Vector3 p = HkeReadVector(tokenizer, position);
    HkeQuaternion q;
    tokenizer.Expect(rotation);
    tokenizer.ReadRotation(q);
    KitTransform frame = KitTransform::FromQuaternion(q.x, q.y, q.z, q.w, p);
    // A null body leaves the frame as read; otherwise the frame is composed after the body's
    // frame, expressing it in the body's kit frame.
    return body ? body->GetFrame() * frame : frame;
}

void SkipTau(HkeTokenizer& tokenizer)
{
    // Files with a version below 1320 carry a TAU value here; it is read and thrown away.
    if (tokenizer.GetVersion() < 1320)
        HkeReadFloat(tokenizer, "TAU");
}

} // namespace

bool HkeKitConstraint::ReadPointPair(HkeTokenizer& tokenizer, HkeErrorContext& context, const char* unknown,
                                     KitJointRecord& r)
{
    // Body B and its look-up are optional, but LOCAL_POINT_B is read either way so the tokenizer
    // stays in step. With one body, second keeps whatever it held before.
    const bool two = ReadTwoBodied(tokenizer);
    if (!LookUp(tokenizer, context, "RIGID_BODY_A", unknown, first))
        return false;
    const Vector3 pointA = HkeReadVector(tokenizer, "LOCAL_POINT_A");
    if (two && !LookUp(tokenizer, context, "RIGID_BODY_B", unknown, second))
        return false;
    const Vector3 pointB = HkeReadVector(tokenizer, "LOCAL_POINT_B");
    r.bodyA = Kit(first);
    r.bodyB = Kit(second);
    r.pivotA = PointIn(first, pointA);
    r.pivotB = PointIn(second, pointB);
    return true;
}

void HkePointToPointConstraint::Import(HkeTokenizer& tokenizer, HkeErrorContext& context)
{
    Begin(tokenizer, context, "POINT TO POINT CONSTRAINT");
    SkipTau(tokenizer);
    KitJointRecord r;
    r.kind = KIT_JOINT_BALL_AND_SOCKET;
    if (!ReadPointPair(tokenizer, context, "Unknown Rigidbody in Point to Point: %s", r))
        return;
    // Here the joint is kept before the breakable tail is read; the stiff spring below reads its
    // rest length first and keeps the joint after the tail.
    Keep(KitJoints::Create(r));
    ReadBreakableTail(tokenizer);
    Finish(tokenizer, context);
}

void HkeStiffSpringConstraint::Import(HkeTokenizer& tokenizer, HkeErrorContext& context)
{
    Begin(tokenizer, context, "STIFF SPRING CONSTRAINT");
    KitJointRecord r;
    r.kind = KIT_JOINT_STIFF_SPRING;
    if (!ReadPointPair(tokenizer, context, "Unknown Rigidbody in Stiff Spring: %s", r))
        return;
    r.restLength = HkeReadFloat(tokenizer, "SPRING_LENGTH");
    ReadBreakableTail(tokenizer);
    Keep(KitJoints::Create(r));
    Finish(tokenizer, context);
}

void HkeLimitedPointToPointConstraint::Import(HkeTokenizer& tokenizer, HkeErrorContext& context)
{
    const char* unknown = "Unknown Rigidbody in Point to Point: %s";
    Begin(tokenizer, context, "POINT TO POINT CONSTRAINT");
    SkipTau(tokenizer);
    const bool two = ReadTwoBodied(tokenizer);
    if (!LookUp(tokenizer, context, "RIGID_BODY_A", unknown, first))
        return;
    const KitTransform frameA = ReadFrame(tokenizer, "LOCAL_POS_A", "LOCAL_ROT_A", first);
    if (two && !LookUp(tokenizer, context, "RIGID_BODY_B", unknown, second))
        return;
    const KitTransform frameB = ReadFrame(tokenizer, "LOCAL_POS_B", "LOCAL_ROT_B", second);
    float limits[6];
    // Read as min/max pairs per angular axis: limits[0..1] twist for axis 0, [2..3] parallel for
    // axis 1, [4..5] perpendicular for axis 2.
    const char* names[6] = {"TWIST_MIN",    "TWIST_MAX",         "PARALLEL_MIN",
                            "PARALLEL_MAX", "PERPENDICULAR_MIN", "PERPENDICULAR_MAX"};
    for (int i = 0; i < 6; ++i)
        limits[i] = HkeReadFloat(tokenizer, names[i]);

    KitConstructionKit kit(Kit(first), Kit(second));
    // built holds the kit handles as pivot A, pivot B, basis A, basis B, then one limit per axis;
    // they reach handles only when kit.End() produced a joint.
    int built[7];
    built[0] = kit.SetPivotA(frameA.t);
    built[1] = kit.SetPivotB(frameB.t);
    kit.ConstrainAllLinear();
    Vector3 basisA[3], basisB[3];
    // The rotation's columns are the frame's axes, already in the body's kit frame.
    for (int c = 0; c < 3; ++c) {
        basisA[c] = Vector3(frameA.r[0][c], frameA.r[1][c], frameA.r[2][c]);
        basisB[c] = Vector3(frameB.r[0][c], frameB.r[1][c], frameB.r[2][c]);
    }
    built[2] = kit.SetAngularBasisA(basisA);
    built[3] = kit.SetAngularBasisB(basisB);
    for (int axis = 0; axis < 3; ++axis)
        built[4 + axis] = kit.SetAngularLimit(axis, limits[axis * 2], limits[axis * 2 + 1]);
    Keep(kit.End());
    if (joint)
        std::copy(built, built + 7, handles);
    ReadBreakableTail(tokenizer);
    Finish(tokenizer, context);
    // Without a joint every handle is set to -1 after Finish, so no earlier handle values remain.
    if (!joint)
        std::fill(handles, handles + 7, -1);
}
