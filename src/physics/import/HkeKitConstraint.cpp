/*
 * Shared steps of the joint readers. Begin opens a named error level and records the tokenizer's
 * non-finite count. LookUp resolves a body; on failure it skips to END_CONSTRAINT and closes the
 * level itself, so the reader must return at once. Otherwise the reader reads its fields and
 * ReadBreakableTail, then calls Finish. Finish drops the joints if any non-finite float arrived
 * since Begin, wraps the surviving joint when the tail asked for that, and closes the level.
 */
#include "physics/import/HkeConstraintTypes.h"

#include "physics/kit/KitBody.h"
#include "physics/kit/KitConstraint.h"
#include "physics/import/HkeErrorContext.h"
#include "physics/import/HkeRigidBody.h"
#include "physics/import/HkeSubspace.h"
#include "physics/import/HkeTokenizer.h"

#include <cmath>
#include <cstdio>

Vector3 HkePerpendicular(const Vector3& v)
{
    // A NaN defeats the comparisons below and would index past the axes.
    if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z))
        return Vector3(0.0f, 0.0f, 0.0f);
    const float c[3] = {v.x, v.y, v.z};
    const float a[3] = {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)};
    // s is the index of the smallest magnitude. Example v=(3,1,2): s=1, l=0, o=2, giving
    // r=(2,0,-3), whose dot product with v is 6+0-6=0.
    int s = a[1] < a[0] ? 1 : 0;
    if (a[2] < a[0] && a[2] < a[1])
        s = 2;
    // l is never s: when s is 0 or 1, l is the larger of x and y; when s is 2, either of them will
    // do.
    const int l = a[0] <= a[1] ? 1 : 0;
    const int o = 3 - s - l;
    float r[3];
    r[s] = 0.0f;
    r[l] = c[o];
    r[o] = -c[l];
    return Vector3(r[0], r[1], r[2]);
}

HkeKitConstraint::~HkeKitConstraint()
{
    // The record leaves its world before its joint reference is released.
    RemoveFromKitWorld();
    if (joint)
        joint->RemoveReference();
}

void HkeKitConstraint::Begin(HkeTokenizer& tokenizer, HkeErrorContext& context, const char* kind)
{
    tokenizer.ReadString(nameBuffer);
    SetName(nameBuffer);
    context.Push(kind, GetName());
    nonFiniteBefore = tokenizer.GetNonFiniteCount();
}

bool HkeKitConstraint::ReadTwoBodied(HkeTokenizer& tokenizer, bool always)
{
    // Files of version 1329 and earlier have no TWO_BODIED field and are read as two-bodied.
    return always || tokenizer.GetVersion() > 1329 ? HkeReadBool(tokenizer, "TWO_BODIED") : true;
}

bool HkeKitConstraint::LookUp(HkeTokenizer& tokenizer, HkeErrorContext& context, const char* keyword,
                              const char* format, HkeRigidBody*& slot)
{
    tokenizer.Expect(keyword);
    tokenizer.ReadString(nameBuffer);
    // Without a subspace every lookup fails.
    slot = GetSubspace() ? GetSubspace()->FindRigidBody(nameBuffer.c_str()) : nullptr;
    if (slot && slot->GetKitBody())
        return true;
    char message[320];
    // The record's name goes into the format, and the message is cut to fit 320 bytes.
    std::snprintf(message, sizeof(message), format, GetName());
    tokenizer.SkipTo(message, "END_CONSTRAINT", context, false);
    // Closes the level Begin opened, so the caller must not call Finish after a false return.
    context.Pop();
    return false;
}

void HkeKitConstraint::ReadBreakableTail(HkeTokenizer& tokenizer)
{
    if (tokenizer.GetVersion() < 1370)
        return;
    wantsBreakable = HkeReadBool(tokenizer, "IS_BREAKABLE");
    if (wantsBreakable) {
        linearStrength = HkeReadFloat(tokenizer, "LINEAR_STRENGTH");
        HkeReadFloat(tokenizer, "ANGULAR_STRENGTH"); // the kit's wrapper has one threshold
    }
    // Read and not used.
    HkeReadFloat(tokenizer, "STRENGTH");
    HkeReadFloat(tokenizer, "TAU");
}

void HkeKitConstraint::Keep(KitConstraint* built)
{
    // The old reference is released first, so Keep(nullptr) gives up the joint entirely.
    if (joint)
        joint->RemoveReference();
    joint = built;
}

void HkeKitConstraint::Finish(HkeTokenizer& tokenizer, HkeErrorContext& context)
{
    // A NaN or infinity in any field read since Begin counts here.
    if (tokenizer.GetNonFiniteCount() != nonFiniteBefore) {
        // NaN and infinity never reach the kit.
        Drop();
        // No wrapper is built around a dropped joint.
        wantsBreakable = false;
    }
    // Through Wrappable, a limited hinge wraps the joint it keeps rather than the plain field.
    KitConstraint* inner = Wrappable();
    if (wantsBreakable && inner) {
        char message[160];
        std::snprintf(message, sizeof(message),
                      "Havok 2 breakable constraint has only one tolerance value, this will be taken from the "
                      "linear strength parameter: %f.",
                      linearStrength);
        context.Report(message);
        KitConstraint* wrapper = KitConstraint::CreateBreakable(inner);
        SetBreakableConstraint(wrapper);
        // The threshold is the square of the strength: LINEAR_STRENGTH 2.5 gives 6.25.
        wrapper->SetBreakingThreshold(linearStrength * linearStrength);
        // The record holds its one reference through SetBreakableConstraint; the reference from
        // creation is released here.
        wrapper->RemoveReference();
    }
    tokenizer.Expect("END_CONSTRAINT");
    context.Pop();
}

KitBody* HkeKitConstraint::Kit(const HkeRigidBody* body)
{
    return body ? body->GetKitBody() : nullptr;
}

Vector3 HkeKitConstraint::PointIn(const HkeRigidBody* body, const Vector3& p)
{
    // Applies the body's file-to-kit frame; the fixed body (null) leaves the value as read.
    return body ? body->GetFrame().Apply(p) : p;
}

Vector3 HkeKitConstraint::DirectionIn(const HkeRigidBody* body, const Vector3& d)
{
    return body ? body->GetFrame().Rotate(d) : d;
}

namespace {

// The three columns of a kit body's rotation.
void Axes(const KitBody* body, Vector3 axes[3])
{
    // Each unit axis rotated to world gives one column of the body's rotation.
    axes[0] = body->RotateToWorld(Vector3(1.0f, 0.0f, 0.0f));
    axes[1] = body->RotateToWorld(Vector3(0.0f, 1.0f, 0.0f));
    axes[2] = body->RotateToWorld(Vector3(0.0f, 0.0f, 1.0f));
}

} // namespace

Vector3 HkeKitConstraint::WorldDirectionIn(const KitBody* body, const Vector3& d)
{
    if (!body)
        return d;
    Vector3 axes[3];
    Axes(body, axes);
    // Dotting with each column applies the transposed rotation, which is the inverse of a pure
    // rotation, so d ends up in body coordinates.
    return Vector3(axes[0].Dot(d), axes[1].Dot(d), axes[2].Dot(d));
}

Vector3 HkeKitConstraint::WorldPointIn(const KitBody* body, const Vector3& p)
{
    // The point is first made relative to the body's position, then rotated into its frame.
    return body ? WorldDirectionIn(body, p - body->GetPosition()) : p;
}
