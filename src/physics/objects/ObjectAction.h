#pragma once

#include "math/Vector3.h"
#include "physics/kit/KitAction.h"

#include <cstdint>

class KitBody;

// Action type numbers; they are also the type bytes of the saved and sent
// records. No type 6 exists.
enum POActionType : int {
    PO_ACTION_GRAVITY = 0,
    PO_ACTION_SPEED_DAMPING = 1,
    PO_ACTION_LINEAR_MOVEMENT = 2,
    PO_ACTION_POSITION = 3,
    PO_ACTION_VELOCITY = 4,
    PO_ACTION_ANGULAR_VELOCITY = 5,
    PO_ACTION_TRANSPORTER = 7,
};

// True for the seven numbers above.
bool IsPOActionType(int type);

// The values of one action as its saved record carries them: the floats in
// record order and, for the linear-movement action only, the flag byte.
struct POActionRecord {
    float values[7] = {0, 0, 0, 0, 0, 0, 0};
    uint8_t flag = 0;
};

// Number of floats in a record of the type (0 for an unknown type).
int POActionFloatCount(int type);
// Whether the record of the type ends with the flag byte.
bool POActionHasFlag(int type);

// A per-step controller of one body. The kit world runs it once per physics
// step while it is in the world; it is in the world only while its body is
// (the body takes its actions out when it leaves). Deleting an action takes
// it out of its world. The body must outlive the action.
class POAction : public KitAction {
public:
    virtual int GetActionType() const = 0;
    // The per-step rule; no rule uses the step length.
    virtual void ApplyAction() = 0;
    void Apply(float) override { ApplyAction(); }

    virtual void GetRecord(POActionRecord& out) const = 0;
    // Replaces the values exactly as given (no normalising, the start point
    // of a linear movement as given).
    virtual void SetRecord(const POActionRecord& record) = 0;

    KitBody* GetBody() const { return bodyA; }

protected:
    explicit POAction(KitBody* body) : KitAction(body, nullptr) {}
};

// A new action of the type for the body, holding the record's values; null
// for an unknown type.
POAction* CreatePOAction(int type, KitBody* body, const POActionRecord& record);

// Pushes the body with -offset x mass each step, so that with offset =
// world gravity - wanted gravity it falls as under the wanted gravity.
// Keyframed bodies are left alone.
class GravityAction : public POAction {
public:
    GravityAction(KitBody* body, const Vector3& offset) : POAction(body), offset(offset) {}
    int GetActionType() const override { return PO_ACTION_GRAVITY; }
    void ApplyAction() override;
    void GetRecord(POActionRecord& out) const override;
    void SetRecord(const POActionRecord& record) override;

    const Vector3& GetOffset() const { return offset; }
    void SetOffset(const Vector3& o) { offset = o; }

private:
    Vector3 offset;
};

// Caps the speed at the maximum and takes a share off above the damping
// speed. A maximum of 0 or less does nothing.
class SpeedDampingAction : public POAction {
public:
    SpeedDampingAction(KitBody* body, float maxSpeed, float dampingSpeed, float dampingFactor)
        : POAction(body), maxSpeed(maxSpeed), dampingSpeed(dampingSpeed), dampingFactor(dampingFactor)
    {
    }
    int GetActionType() const override { return PO_ACTION_SPEED_DAMPING; }
    void ApplyAction() override;
    void GetRecord(POActionRecord& out) const override;
    void SetRecord(const POActionRecord& record) override;

    void GetParameters(float& max, float& damping, float& factor) const;
    void SetParameters(float max, float damping, float factor);

private:
    float maxSpeed;
    float dampingSpeed;
    float dampingFactor;
};

// Keeps the body on the line through the start point along the direction:
// moved onto it, or pushed with impulses.
class MaintainLinearMovementAction : public POAction {
public:
    // The direction is stored normalised (a zero one stays zero: the start
    // point is then the whole line); the start point is the body's position.
    MaintainLinearMovementAction(KitBody* body, const Vector3& direction, bool useImpulses);
    int GetActionType() const override { return PO_ACTION_LINEAR_MOVEMENT; }
    void ApplyAction() override;
    void GetRecord(POActionRecord& out) const override;
    void SetRecord(const POActionRecord& record) override;

    void GetParameters(Vector3& dir, Vector3& start, bool& impulses) const;
    void SetParameters(const Vector3& dir, const Vector3& start, bool impulses);
    // Normalised direction; the start point becomes the body's position.
    void SetDirection(const Vector3& dir);

private:
    Vector3 direction;
    Vector3 startPoint;
    uint8_t useImpulses;
};

// The common shape of the four actions with a target vector and a strength.
class TargetStrengthAction : public POAction {
public:
    void GetRecord(POActionRecord& out) const override;
    void SetRecord(const POActionRecord& record) override;

    void GetParameters(Vector3& t, float& s) const { t = target, s = strength; }
    void SetParameters(const Vector3& t, float s) { target = t, strength = s; }
    void SetTarget(const Vector3& t) { target = t; }

protected:
    TargetStrengthAction(KitBody* body, const Vector3& target, float strength)
        : POAction(body), target(target), strength(strength)
    {
    }

    Vector3 target;
    float strength;
};

// Impulse (target position - position) x mass x strength each step.
class MaintainPositionAction : public TargetStrengthAction {
public:
    MaintainPositionAction(KitBody* body, const Vector3& position, float strength)
        : TargetStrengthAction(body, position, strength)
    {
    }
    int GetActionType() const override { return PO_ACTION_POSITION; }
    void ApplyAction() override;
};

// Impulse (target velocity - velocity) x mass x strength each step.
class MaintainVelocityAction : public TargetStrengthAction {
public:
    MaintainVelocityAction(KitBody* body, const Vector3& velocity, float strength)
        : TargetStrengthAction(body, velocity, strength)
    {
    }
    int GetActionType() const override { return PO_ACTION_VELOCITY; }
    void ApplyAction() override;
};

// Angular impulse (target spin - spin) x mass x strength each step (the
// mass, not the inertia, scales it).
class MaintainAngularVelocityAction : public TargetStrengthAction {
public:
    MaintainAngularVelocityAction(KitBody* body, const Vector3& spin, float strength)
        : TargetStrengthAction(body, spin, strength)
    {
    }
    int GetActionType() const override { return PO_ACTION_ANGULAR_VELOCITY; }
    void ApplyAction() override;
};

// Carries the movable entity bodies that touch this one along the carrying
// velocity; the transporter itself is not moved.
class TransporterAction : public TargetStrengthAction {
public:
    TransporterAction(KitBody* body, const Vector3& velocity, float strength)
        : TargetStrengthAction(body, velocity, strength)
    {
    }
    int GetActionType() const override { return PO_ACTION_TRANSPORTER; }
    void ApplyAction() override;
};
