// The physics object: life cycle, the world and active list, and the pose of
// the body seen through the pivot between the entity's origin and the body's.
#include "physics/objects/PhysicsObject.h"

#include "physics/world/ActiveMeshesDeactivator.h"
#include "physics/world/HavokWorld.h"
#include "physics/kit/KitAction.h"
#include "physics/kit/KitBody.h"
#include "physics/kit/KitRayCollector.h"
#include "physics/kit/KitShape.h"
#include "physics/kit/KitWorld.h"
#include "physics/objects/Missile.h"
#include "physics/movement/ProbePhantom.h"
#include "physics/world/TraceResult.h"
#include "physics/world/havokCollisionListener.h"

#include <cmath>

PhysicsObject::PhysicsObject() = default;

// Teardown runs in a fixed order: the missile and probe box, the queued impulses, the level-object
// slot, the listener, the actions, the body, the active list, and then what the player state owns.
PhysicsObject::~PhysicsObject()
{
    delete missile;
    missile = nullptr;
    // The probe box leaves the kit world with the object.
    delete probePhantom;
    probePhantom = nullptr;
    ClearPendingImpulses();
    if (havokWorld) {
        // The net id is the object's slot in levelObjects. The slot is set to null rather than
        // removed, so the other objects keep their indices and ids.
        if (int* id = havokWorld->levelObjectIndex.Find(this)) {
            int slot = *id;
            havokWorld->levelObjectIndex.Remove(this);
            if (slot >= 0 && slot < havokWorld->levelObjects.Count())
                havokWorld->levelObjects[slot] = nullptr;
        }
    }
    flags &= ~FLAG_COLLISIONS;
    if (listener) {
        listener->Release();
        listener = nullptr;
    }
    // This runs while the body still exists, before it is taken out of its world and deleted.
    ClearActions();
    if (body) {
        if ((flags & FLAG_HARD_DEACTIVATOR) && havokWorld && havokWorld->GetDeactivator())
            havokWorld->GetDeactivator()->RemoveBody(body);
        if (body->IsKeyframed())
            body->SetPinned(false);
        if (body->IsInWorld())
            body->GetWorld()->RemoveBody(body);
        delete body;
        body = nullptr;
    }
    // This needs only havokWorld and activeIndex, so it still works after the body is gone.
    LeaveActiveList();
    if (playerState) {
        // The time-scale gravity action is owned through the player state, so it leaves its world
        // and is deleted here, before the player state itself.
        if (KitAction* gravity = playerState->timeScaleGravity) {
            if (gravity->GetWorld())
                gravity->GetWorld()->RemoveAction(gravity);
            delete gravity;
            playerState->timeScaleGravity = nullptr;
        }
    }
    DestroyActionList(actions);
    actions = nullptr;
    DestroyPlayerController(controller);
    controller = nullptr;
    delete playerState;
    playerState = nullptr;
}

// activeIndex mirrors this object's slot in havokWorld->activeObjects, or is -1 when the object is
// not listed.
void PhysicsObject::LeaveActiveList()
{
    if (activeIndex == -1 || !havokWorld)
        return;
    Array<PhysicsObject*>& list = havokWorld->activeObjects;
    int i = activeIndex;
    // A stale or out-of-range index removes nothing, so another object's entry is never taken out
    // by mistake.
    if (i >= 0 && i < list.Count() && list[i] == this) {
        // Swap-removal moves the last entry into slot i, so that object's index is rewritten. For
        // example, removing A at 0 from [A,B,C] leaves [C,B], and C.activeIndex becomes 0.
        list.RemoveAtSwap(i);
        if (i < list.Count())
            list[i]->activeIndex = i;
    }
    activeIndex = -1;
}

void PhysicsObject::Enable(bool on)
{
    if (!body || !havokWorld)
        return;
    // Both branches test the body's world membership, so repeated calls neither push a second
    // active-list entry nor remove twice.
    if (on && !body->IsInWorld()) {
        havokWorld->GetKitWorld()->AddBody(body);
        AddActionsToWorld();
        activeIndex = havokWorld->activeObjects.Push(this);
    } else if (!on && body->IsInWorld()) {
        body->GetWorld()->RemoveBody(body);
        // The probe box stays in the kit world only while the body is there.
        if (probePhantom)
            probePhantom->RemoveFromWorld();
        LeaveActiveList();
    }
}

bool PhysicsObject::IsEnabled() const
{
    return body && body->IsInWorld();
}

void PhysicsObject::Activate(bool on)
{
    if (!body)
        return;
    if (on)
        body->Activate();
    else
        body->Deactivate();
}

bool PhysicsObject::IsActive() const
{
    return body && body->IsActive();
}

bool PhysicsObject::IsFixed() const
{
    return body && body->IsFixed();
}

void PhysicsObject::SetPinned(bool pinned)
{
    if (body)
        body->SetPinned(pinned);
}

bool PhysicsObject::IsPinned() const
{
    return body && body->IsKeyframed();
}

Entity* PhysicsObject::GetEntity() const
{
    return body ? body->GetPropertyPointer<Entity>(KIT_PROPERTY_OWNER) : nullptr;
}

int16_t PhysicsObject::GetNetId() const
{
    if (!havokWorld)
        return -1;
    const int* id = havokWorld->levelObjectIndex.Find(const_cast<PhysicsObject*>(this));
    return id ? static_cast<int16_t>(*id) : static_cast<int16_t>(-1);
}

float PhysicsObject::GetMaxSphereRay() const
{
    const float r = size * 0.2f;
    // r is a fifth of the size. For example, size 2 with type 2 gives 3 × 0.4 = 1.2, and an
    // unlisted type gives 11 × 0.4 = 4.4.
    switch (type) {
    case 0:
    case 3:
    case 100:
        return 2.0f * r;
    case 1:
    case 9:
        return 5.5f * r;
    case 2:
    case 10:
        return 3.0f * r;
    default:
        return 11.0f * r;
    }
}

Vector3 PhysicsObject::GetPivotOffset() const
{
    // pivotOffset is kept in the body's local frame, so it turns with the body. The object's
    // position is the body origin plus this rotated offset.
    return body ? body->RotateToWorld(pivotOffset) : pivotOffset;
}

Vector3 PhysicsObject::GetPosition() const
{
    return body ? body->GetPosition() + GetPivotOffset() : Vector3(0.0f, 0.0f, 0.0f);
}

void PhysicsObject::SetPosition(const Vector3& p, bool)
{
    if (!body)
        return;
    // This converts to the body origin. With identity rotation and pivot (0,1,0), p = (5,5,5) puts
    // the body at (5,4,5). The missile and the controller get this body-origin form, while
    // lastPosition keeps p.
    Vector3 q = p - GetPivotOffset();
    if (missile)
        missile->SetPosition(q);
    body->SetPosition(q);
    if (playerState) {
        playerState->lastPosition = p;
        if (controller)
            ControllerTeleport(q);
    }
}

Quaternion PhysicsObject::GetRotation() const
{
    return body ? body->GetRotation() : Quaternion(1.0f, 0.0f, 0.0f, 0.0f);
}

void PhysicsObject::SetRotation(const Quaternion& rotation)
{
    if (body)
        body->SetRotation(rotation);
}

void PhysicsObject::SetPositionAndRotation(const Vector3& p, const Quaternion& rotation)
{
    if (!body)
        return;
    // The rotation must be set before the position because GetPivotOffset reads the body's
    // rotation. In the other order, the pivot would be subtracted with the old rotation.
    body->SetRotation(rotation);
    body->SetPosition(p - GetPivotOffset());
    if (playerState)
        playerState->lastPosition = p;
}

Vector3 PhysicsObject::GetMassCenterPosition() const
{
    return body ? body->GetCenterOfMass() + GetPivotOffset() : Vector3(0.0f, 0.0f, 0.0f);
}

Vector3 PhysicsObject::GetForwardVector() const
{
    return body ? body->RotateToWorld(Vector3(0.0f, 0.0f, 1.0f)).Normalized() : Vector3(0.0f, 0.0f, 0.0f);
}

Vector3 PhysicsObject::GetSideVector() const
{
    return body ? body->RotateToWorld(Vector3(1.0f, 0.0f, 0.0f)).Normalized() : Vector3(0.0f, 0.0f, 0.0f);
}

void PhysicsObject::SetOrientation(float angle)
{
    if (!body)
        return;
    // A turn by the angle about +y.
    Quaternion q;
    q.FromAxisAngle(angle, Vector3(0.0f, 1.0f, 0.0f));
    // The body's rotation is read back in the engine's form, the conjugate
    // of the turn it applies to directions.
    body->SetRotation(Quaternion(q.w, -q.x, -q.y, -q.z));
}

float PhysicsObject::GetOrientation() const
{
    if (!body)
        return 0.0f;
    // The body's local -z axis is turned into world space. With identity rotation, d = (0,0,-1)
    // and the result is -atan2(0,1) = 0.
    Vector3 d = body->RotateToWorld(Vector3(0.0f, 0.0f, -1.0f));
    return -std::atan2(d.x, -d.z);
}

void PhysicsObject::SetPawnHeadPos(const Vector3& head)
{
    if (!body)
        return;
    // The head sits 0.9 × size above the body origin (4.5 × 0.2), measured on the body origin
    // without the pivot. The pivot is added back only for lastPosition.
    Vector3 b(head.x, head.y - 4.5f * size * 0.2f, head.z);
    body->SetPosition(b);
    if (playerState) {
        playerState->lastPosition = b + GetPivotOffset();
        if (controller)
            ControllerTeleport(b);
    }
}

Vector3 PhysicsObject::GetPawnHeadPos() const
{
    if (!body)
        return Vector3(0.0f, 0.0f, 0.0f);
    return body->GetPosition() + Vector3(0.0f, 4.5f * size * 0.2f, 0.0f);
}

Vector3 PhysicsObject::GetPawnFloorPos() const
{
    if (!body)
        return Vector3(0.0f, 0.0f, 0.0f);
    // The floor sits 1.1 × size below the body origin (5.5 × 0.2).
    return body->GetPosition() - Vector3(0.0f, 5.5f * size * 0.2f, 0.0f);
}

Vector3 PhysicsObject::GetVelocity() const
{
    if (!body)
        return Vector3(0.0f, 0.0f, 0.0f);
    // A missile's velocity wins, then a player's controller, and only then the body's own
    // velocity.
    if (missile)
        return missile->GetVelocity();
    if (playerState && controller)
        return ControllerGetVelocity();
    return body->GetLinearVelocity();
}

void PhysicsObject::SetVelocity(const Vector3& velocity)
{
    if (!body)
        return;
    // A dynamic body takes the velocity directly and is woken only when it is in a world. A
    // keyframed body passes it to its missile or controller, and without either the call has no
    // effect.
    if (!body->IsKeyframed()) {
        body->SetLinearVelocity(velocity);
        if (body->IsInWorld())
            body->Activate();
    } else if (missile) {
        missile->SetVelocity(velocity);
    } else if (controller) {
        ControllerSetVelocity(velocity);
    }
}

Vector3 PhysicsObject::GetAngularVelocity() const
{
    return body ? body->GetAngularVelocity() : Vector3(0.0f, 0.0f, 0.0f);
}

void PhysicsObject::SetAngularVelocity(const Vector3& velocity)
{
    if (!body)
        return;
    body->SetAngularVelocity(velocity);
    if (body->IsInWorld())
        body->Activate();
}

void PhysicsObject::StopLinearMotion()
{
    // Unlike SetVelocity and SetAngularVelocity, the stop methods do not wake the body.
    if (body)
        body->SetLinearVelocity(Vector3(0.0f, 0.0f, 0.0f));
}

void PhysicsObject::StopAngularMotion()
{
    if (body)
        body->SetAngularVelocity(Vector3(0.0f, 0.0f, 0.0f));
}

void PhysicsObject::SetMissile(int kind)
{
    // The old missile is deleted even when no new one can be made, so a player, a bodiless object
    // or a worldless object is left with none.
    delete missile;
    missile = nullptr;
    if (!playerState && body && havokWorld)
        missile = new Missile(*havokWorld, body, size, kind);
}

void PhysicsObject::EnableCollisions(bool on, float interval, float speed, float mass)
{
    if (!body)
        return;
    if (on) {
        // A listener is made only once. Later calls with other interval, speed or mass values keep
        // the first listener's values and only set the flag.
        if (!listener)
            listener = new havokCollisionListener(body, interval, speed, mass);
        flags |= FLAG_COLLISIONS;
    } else if (listener) {
        flags &= ~FLAG_COLLISIONS;
        // A monster's or player's listener stays; the cleared flag silences it.
        if (!(flags & FLAG_MONSTER) && !playerState) {
            listener->Release();
            listener = nullptr;
        }
    }
}

bool PhysicsObject::LineTrace(const Vector3& from, const Vector3& to, TraceResult& out) const
{
    return body && LineTraceBody(body, from, to, out);
}

bool PhysicsObject::LineTraceBody(KitBody* target, const Vector3& from, const Vector3& to, TraceResult& out)
{
    KitRayHit hit;
    KitRayCollector collector(from, to, hit);
    // The target is the collector's only broadphase candidate, so no other body can be hit. On a
    // miss, out is left untouched.
    collector.AddBroadphaseCandidate(target);
    if (!collector.GetHitBody())
        return false;
    out.SetHit(from, to, hit, target, target->GetPropertyPointer<Entity>(KIT_PROPERTY_OWNER));
    return true;
}
