/*
 * Wraps a library rigid body for the kit. The kit works with a body frame, while the library body
 * sits at the centre of mass on the principal inertia axes. The seven floats in principal hold
 * that offset. BodyTransform and SetBodyTransform convert between the two frames. ApplyMassFrame
 * rebuilds the offset whenever mass, inertia or centre of mass change, and moves the shape into a
 * compound when the offset is not identity. A registry of live addresses lets raw handles be
 * checked, and a small key/value list carries properties.
 */
#include "physics/kit/KitBody.h"

#include "physics/kit/KitCollisionListener.h"
#include "physics/kit/KitConvert.h"
#include "physics/kit/KitShape.h"
#include "physics/kit/KitWorld.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <unordered_set>

namespace {

// Holds the addresses of every body constructed and not yet destroyed. IsLive and FromHandle
// consult it.
std::unordered_set<const void*>& LiveBodies()
{
    static std::unordered_set<const void*> live;
    return live;
}

// Every conversion between the engine's (w, x, y, z) and the kit's rotation
// negates w.
btQuaternion RotationToKit(const Quaternion& q)
{
    return btQuaternion(q.x, q.y, q.z, -q.w);
}

Quaternion RotationFromKit(const btQuaternion& q)
{
    // Example: kit (x, y, z, w) = (0, 0, 0, 1) becomes engine (w, x, y, z) = (-1, 0, 0, 0), and
    // RotationToKit turns it back.
    return Quaternion(-q.w(), q.x(), q.y(), q.z());
}

// The principal frame kept as rotation x, y, z, w, then origin x, y, z.
btTransform PrincipalFrame(const float p[7])
{
    return btTransform(btQuaternion(p[0], p[1], p[2], p[3]), btVector3(p[4], p[5], p[6]));
}

} // namespace

KitBody::KitBody(const KitBodyInfo& info)
    : shape(info.shape), filterInfo(info.filterInfo), motionType(info.motionType),
      restingMotionType(info.motionType)
{
    bool isStatic = info.motionType == KIT_MOTION_FIXED;
    // A fixed body gets mass 0, which the library treats as static, and its inertia is never set.
    float mass = isStatic ? 0.0f : info.mass;
    btCollisionShape* native = shape ? shape->GetNative() : nullptr;
    // Local inertia starts at zero here; ApplyMassFrame supplies the real moments afterwards.
    btRigidBody::btRigidBodyConstructionInfo ci(mass, nullptr, native, btVector3(0, 0, 0));
    ci.m_startWorldTransform = btTransform(RotationToKit(info.rotation), ToKit(info.position));
    ci.m_linearDamping = info.linearDamping;
    ci.m_angularDamping = info.angularDamping;
    ci.m_friction = info.friction;
    ci.m_restitution = info.restitution;
    body = new btRigidBody(ci);
    body->setUserPointer(this);
    if (!isStatic) {
        KitMatrix3 tensor;
        btMatrix3x3 axes;
        btVector3 moments;
        if (info.hasInertiaTensor) {
            // The tensor arrives row-major, so index 5 goes to m[1][2].
            for (int i = 0; i < 9; ++i)
                tensor.m[i / 3][i % 3] = info.inertiaTensor[i];
        }
        // The tensor is chosen in this order: a usable given tensor, else the given diagonal, else
        // the shape's inertia for this mass when that diagonal is all zero.
        if (!info.hasInertiaTensor || !PrincipalAxes(tensor, axes, moments)) {
            Vector3 diagonal = info.inertia;
            if (diagonal == Vector3(0.0f, 0.0f, 0.0f) && shape)
                diagonal = shape->ComputeInertia(mass);
            tensor = KitMatrix3::Diagonal(diagonal);
        }
        inertiaLocal = tensor;
        // A non-finite centre of mass is ignored, and the stored default is kept.
        if (std::isfinite(info.centerOfMass.x) && std::isfinite(info.centerOfMass.y) &&
            std::isfinite(info.centerOfMass.z))
            centerOfMassLocal = info.centerOfMass;
        ApplyMassFrame();
    }
    // Keyframed bodies are pinned, so they move only when their pose is set.
    if (info.motionType == KIT_MOTION_KEYFRAMED)
        SetPinned(true);
    LiveBodies().insert(this);
}

bool KitBody::PrincipalAxes(const KitMatrix3& tensor, btMatrix3x3& axes, btVector3& moments)
{
    bool locked = false;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            // Any NaN element rejects the whole tensor.
            if (std::isnan(tensor.m[i][j]))
                return false;
            // A single element at or above kLockedInertia switches to the locked path below.
            locked = locked || tensor.m[i][j] >= kLockedInertia;
        }
    axes = btMatrix3x3::getIdentity();
    if (locked) {
        // Only the diagonal counts; a huge element stops that axis.
        for (int k = 0; k < 3; ++k) {
            float d = tensor.m[k][k];
            // Example: diagonal (2, kLockedInertia, 3) gives moments (2, 0, 3). Off-diagonal
            // elements are ignored, and a non-positive free moment rejects the tensor.
            if (d >= kLockedInertia)
                moments[k] = 0.0f;
            else if (d > 0.0f)
                moments[k] = d;
            else
                return false;
        }
        return true;
    }
    btMatrix3x3 t(tensor.m[0][0], tensor.m[0][1], tensor.m[0][2], tensor.m[1][0], tensor.m[1][1], tensor.m[1][2],
                  tensor.m[2][0], tensor.m[2][1], tensor.m[2][2]);
    // An exactly diagonal tensor keeps identity axes and its own diagonal, without going through
    // the iterative solver.
    bool diagonal = t[0][1] == 0.0f && t[0][2] == 0.0f && t[1][0] == 0.0f && t[1][2] == 0.0f && t[2][0] == 0.0f &&
                    t[2][1] == 0.0f;
    if (!diagonal)
        t.diagonalize(axes, btScalar(0.00001), 20); // t = axes * diagonal * axes^T
    moments = btVector3(t[0][0], t[1][1], t[2][2]);
    // Every moment must be positive and finite; NaN already fails the first test.
    for (int k = 0; k < 3; ++k)
        if (!(moments[k] > 0.0f) || !std::isfinite(moments[k]))
            return false;
    return true;
}

void KitBody::ApplyMassFrame()
{
    btMatrix3x3 axes;
    btVector3 moments;
    if (!PrincipalAxes(inertiaLocal, axes, moments)) {
        // Only a zero tensor gets here (from the shape of a massless body):
        // rotation stays stopped until a usable tensor is given.
        axes = btMatrix3x3::getIdentity();
        moments = btVector3(0, 0, 0);
    }
    // This frame places the library body at the centre of mass on the principal axes, expressed in
    // the body frame.
    btTransform frame(axes, ToKit(centerOfMassLocal));
    // The body frame pose must be read while principal still holds the old frame. After the copy
    // below it would be computed with the new one.
    const btTransform pose = BodyTransform();
    const Vector3 newCentre = FromKit(pose * frame.getOrigin());
    // The velocity of the point that becomes the new centre is taken before anything changes. It
    // is set again at the end, so moving the centre does not change how the body moves.
    const Vector3 velocity = GetPointVelocity(newCentre);
    btQuaternion q = frame.getRotation();
    float next[7] = {q.x(), q.y(), q.z(), q.w(), frame.getOrigin().x(), frame.getOrigin().y(), frame.getOrigin().z()};
    bool identity = frame.getOrigin().isZero() && q == btQuaternion::getIdentity();
    std::copy(next, next + 7, principal);
    bool reinsert = false;
    // Once created, the compound is kept and only its child's transform is updated, even if the
    // frame later becomes identity.
    if (offsetShape) {
        if (offsetShape->getNumChildShapes() > 0)
            offsetShape->updateChildTransform(0, frame.inverse(), true);
    } else if (!identity) {
        // The library simulates about the centre of mass on the principal
        // axes: the shape moves into that frame inside a compound.
        offsetShape = new btCompoundShape(false, 1);
        if (shape)
            offsetShape->addChildShape(frame.inverse(), shape->GetNative());
        body->setCollisionShape(offsetShape);
        reinsert = true;
    }
    body->setWorldTransform(pose * frame);
    body->setInterpolationWorldTransform(pose * frame);
    // Fixed or massless bodies keep inverse mass 0; only dynamic bodies take the new moments.
    if (body->getInvMass() > 0.0f) {
        body->setMassProps(1.0f / body->getInvMass(), moments);
        body->updateInertiaTensor(); // from the new axes
    }
    // The library's gyroscopic term inverts the tensor: a locked axis
    // (moment 0) would make it divide by zero.
    bool locked = moments.x() == 0.0f || moments.y() == 0.0f || moments.z() == 0.0f;
    int flags = body->getFlags();
    body->setFlags(locked ? flags & ~BT_ENABLE_GYROSCOPIC_FORCE_IMPLICIT_BODY
                          : flags | BT_ENABLE_GYROSCOPIC_FORCE_IMPLICIT_BODY);
    body->setLinearVelocity(ToKit(velocity));
    // Swapping in a compound changes the shape type, so the world must redo its pairs. Otherwise
    // only the bounds need refreshing.
    if (world && reinsert)
        world->UpdateCollisionFilterOnBody(this); // new shape type: pairs are rebuilt
    else if (world)
        world->UpdateBodyBounds(this);
}

KitBody::~KitBody()
{
    // Leaving the registry first makes handles to this body fail from now on.
    LiveBodies().erase(this);
    if (world)
        world->RemoveBody(this);
    std::vector<KitCollisionListener*> listeners;
    // The list is moved out before notifying, so a listener that removes itself during BodyDeleted
    // does not disturb the loop.
    listeners.swap(collisionListeners);
    for (KitCollisionListener* l : listeners)
        l->BodyDeleted(this);
    // The native body is deleted before the compound it points to.
    delete body;
    delete offsetShape;
    // A shape handed over by ReleaseShape took the body's reference with it.
    if (shape && ownsShape)
        shape->RemoveReference();
}

btTransform KitBody::BodyTransform() const
{
    // The library pose is the body frame times the principal frame F, so the body frame is that
    // pose times F inverse.
    return body->getWorldTransform() * PrincipalFrame(principal).inverse();
}

void KitBody::SetBodyTransform(const btTransform& t)
{
    // This is the reverse of BodyTransform: the kit pose becomes the library's centre-of-mass
    // pose.
    const btTransform pose = t * PrincipalFrame(principal);
    body->setWorldTransform(pose);
    body->setInterpolationWorldTransform(pose);
    if (body->getInvMass() > 0.0f)
        body->updateInertiaTensor(); // the world tensor turns with the body
    if (world)
        world->UpdateBodyBounds(this);
}

bool KitBody::IsLive(const void* handle)
{
    // Null is never live. Other addresses are only looked up, not dereferenced.
    return handle && LiveBodies().count(handle) != 0;
}

KitBody* KitBody::FromHandle(void* handle)
{
    return IsLive(handle) ? static_cast<KitBody*>(handle) : nullptr;
}

void KitBody::SetProperty(uint32_t key, uintptr_t value)
{
    // Setting an existing key overwrites its value, so each key appears only once.
    for (auto& p : properties) {
        if (p.first == key) {
            p.second = value;
            return;
        }
    }
    properties.emplace_back(key, value);
}

uintptr_t KitBody::GetProperty(uint32_t key) const
{
    for (const auto& p : properties)
        if (p.first == key)
            return p.second;
    // A missing key reads as 0, the same as a stored 0; HasProperty tells the two apart.
    return 0;
}

bool KitBody::HasProperty(uint32_t key) const
{
    for (const auto& p : properties)
        if (p.first == key)
            return true;
    return false;
}

void KitBody::RemoveProperty(uint32_t key)
{
    properties.erase(std::remove_if(properties.begin(), properties.end(),
                                    [key](const std::pair<uint32_t, uintptr_t>& p) { return p.first == key; }),
                     properties.end());
}

void KitBody::SetPinned(bool pinned)
{
    // Fixed bodies can be neither pinned nor released.
    if (IsFixed())
        return;
    int flags = body->getCollisionFlags();
    if (pinned) {
        motionType = KIT_MOTION_KEYFRAMED;
        body->setCollisionFlags(flags | btCollisionObject::CF_KINEMATIC_OBJECT);
        // Pinned bodies are kinematic and never fall asleep.
        body->setActivationState(DISABLE_DEACTIVATION);
    } else {
        // A body created keyframed returns to the default motion type when released.
        motionType = restingMotionType == KIT_MOTION_KEYFRAMED ? KIT_MOTION_DEFAULT : restingMotionType;
        body->setCollisionFlags(flags & ~btCollisionObject::CF_KINEMATIC_OBJECT);
        body->forceActivationState(ACTIVE_TAG);
        // A body added to a world while pinned was given no gravity there.
        if (world)
            body->setGravity(ToKit(world->GetGravity()));
    }
}

Vector3 KitBody::GetPosition() const
{
    return FromKit(BodyTransform().getOrigin());
}

void KitBody::WakeIfInWorld()
{
    // Only sleeping, non-fixed bodies in a world are woken before being changed.
    if (world && !IsFixed() && !body->isActive())
        body->activate(true);
}

KitBodyInfo KitBody::GetInfo() const
{
    KitBodyInfo info;
    info.shape = shape;
    info.filterInfo = filterInfo;
    info.position = GetPosition();
    info.rotation = GetRotation();
    // The stored local tensor and centre are always returned, so a body rebuilt from this info
    // gets the same inertia.
    info.hasInertiaTensor = true;
    for (int i = 0; i < 9; ++i)
        info.inertiaTensor[i] = inertiaLocal.m[i / 3][i % 3];
    info.centerOfMass = centerOfMassLocal;
    info.mass = GetMass();
    info.linearDamping = GetLinearDamping();
    info.angularDamping = GetAngularDamping();
    info.friction = GetFriction();
    info.restitution = GetRestitution();
    info.motionType = motionType;
    return info;
}

KitShape* KitBody::ReleaseShape()
{
    // The shape pointer is kept and still used; only the reference drop in the destructor is given
    // up.
    ownsShape = false;
    return shape;
}

void KitBody::SetPosition(const Vector3& p)
{
    // The body is woken before the CanBeMoved check, so it wakes even when the move is refused.
    WakeIfInWorld();
    if (!CanBeMoved())
        return;
    // Only the origin changes; the body frame keeps its rotation.
    btTransform t = BodyTransform();
    t.setOrigin(ToKit(p));
    SetBodyTransform(t);
}

Quaternion KitBody::GetRotation() const
{
    return RotationFromKit(BodyTransform().getRotation());
}

void KitBody::SetRotation(const Quaternion& q)
{
    WakeIfInWorld();
    if (!CanBeMoved())
        return;
    btTransform t = BodyTransform();
    t.setRotation(RotationToKit(q));
    SetBodyTransform(t);
}

void KitBody::SetRotationThenPosition(const Quaternion& q, const Vector3& p)
{
    WakeIfInWorld();
    if (!CanBeMoved())
        return;
    // After SetRotation the body frame's basis is R; SetPosition reads it back
    // through the principal frame F as (R * F) * F^T and keeps only the
    // basis. That product is formed here exactly so, without the poses and
    // box refreshes in between.
    const btMatrix3x3 frame = PrincipalFrame(principal).getBasis();
    const btMatrix3x3 basis = (btMatrix3x3(RotationToKit(q)) * frame) * frame.transpose();
    SetBodyTransform(btTransform(basis, ToKit(p)));
}

Vector3 KitBody::RotateToWorld(const Vector3& v) const
{
    return FromKit(BodyTransform().getBasis() * ToKit(v));
}

Vector3 KitBody::PointToLocal(const Vector3& p) const
{
    return FromKit(BodyTransform().invXform(ToKit(p)));
}

Vector3 KitBody::GetPointVelocity(const Vector3& point) const
{
    return FromKit(body->getVelocityInLocalPoint(ToKit(point) - body->getCenterOfMassPosition()));
}

void KitBody::GetAabb(Vector3& min, Vector3& max) const
{
    // The library's own shape and pose are used, including the compound when there is one, so the
    // box covers the shape where it really sits.
    const btCollisionShape* native = body->getCollisionShape();
    if (!native) {
        // Without a shape, the box is the single point at the body frame position.
        min = max = GetPosition();
        return;
    }
    btVector3 a, b;
    native->getAabb(body->getWorldTransform(), a, b);
    min = FromKit(a);
    max = FromKit(b);
}

Vector3 KitBody::GetCenterOfMass() const
{
    // The library body's origin is the centre of mass, unlike the position GetPosition returns.
    return FromKit(body->getCenterOfMassPosition());
}

Vector3 KitBody::GetLinearVelocity() const
{
    return FromKit(body->getLinearVelocity());
}

void KitBody::SetLinearVelocity(const Vector3& v)
{
    WakeIfInWorld();
    body->setLinearVelocity(ToKit(v));
}

Vector3 KitBody::GetAngularVelocity() const
{
    return FromKit(body->getAngularVelocity());
}

void KitBody::SetAngularVelocity(const Vector3& v)
{
    WakeIfInWorld();
    body->setAngularVelocity(ToKit(v));
}

void KitBody::ApplyLinearImpulse(const Vector3& impulse)
{
    WakeIfInWorld();
    body->applyCentralImpulse(ToKit(impulse));
}

void KitBody::ApplyImpulseAt(const Vector3& impulse, const Vector3& point)
{
    WakeIfInWorld();
    // The lever arm is measured from the centre of mass, so an off-centre impulse also spins the
    // body.
    body->applyImpulse(ToKit(impulse), ToKit(point) - body->getCenterOfMassPosition());
}

void KitBody::ApplyAngularImpulse(const Vector3& impulse)
{
    WakeIfInWorld();
    body->applyTorqueImpulse(ToKit(impulse));
}

void KitBody::ApplyForce(const Vector3& force)
{
    WakeIfInWorld();
    body->applyCentralForce(ToKit(force));
}

float KitBody::GetMass() const
{
    float inv = body->getInvMass();
    // Fixed and massless bodies report a mass of 0.
    return inv > 0.0f ? 1.0f / inv : 0.0f;
}

void KitBody::SetMass(float mass)
{
    // Rejects fixed bodies, and masses that are zero, negative, NaN or infinite.
    if (IsFixed() || !(mass > 0.0f) || !std::isfinite(mass))
        return;
    bool wasMassless = !(body->getInvMass() > 0.0f);
    // Moments are passed as zero here and set properly by ApplyMassFrame below.
    body->setMassProps(mass, btVector3(0, 0, 0));
    // A body that had no mass and no tensor takes the shape's inertia for the new mass.
    if (wasMassless && inertiaLocal == KitMatrix3() && shape)
        inertiaLocal = KitMatrix3::Diagonal(shape->ComputeInertia(mass));
    // The tensor stays as it was; only the library's copy is rebuilt.
    ApplyMassFrame();
}

bool KitBody::SetInertiaLocal(const KitMatrix3& tensor)
{
    btMatrix3x3 axes;
    btVector3 moments;
    // The tensor is checked before it is stored, so a rejected tensor leaves the old one in place.
    if (IsFixed() || !PrincipalAxes(tensor, axes, moments))
        return false;
    inertiaLocal = tensor;
    ApplyMassFrame();
    return true;
}

bool KitBody::SetCenterOfMassLocal(const Vector3& c)
{
    // A non-finite centre is rejected, and the old one is kept.
    if (IsFixed() || !std::isfinite(c.x) || !std::isfinite(c.y) || !std::isfinite(c.z))
        return false;
    centerOfMassLocal = c;
    ApplyMassFrame();
    return true;
}

float KitBody::GetLinearDamping() const
{
    return body->getLinearDamping();
}

float KitBody::GetAngularDamping() const
{
    return body->getAngularDamping();
}

void KitBody::SetDamping(float linear, float angular)
{
    body->setDamping(linear, angular);
}

void KitBody::SetFriction(float friction)
{
    body->setFriction(friction);
}

void KitBody::SetRestitution(float restitution)
{
    body->setRestitution(restitution);
}

float KitBody::GetFriction() const
{
    return body->getFriction();
}

float KitBody::GetRestitution() const
{
    return body->getRestitution();
}

void KitBody::SetReportOnlyResponse()
{
    body->setCollisionFlags(body->getCollisionFlags() | btCollisionObject::CF_NO_CONTACT_RESPONSE);
}

bool KitBody::IsActive() const
{
    return !IsFixed() && body->isActive();
}

void KitBody::Activate()
{
    if (!IsFixed())
        body->activate(true);
}

void KitBody::Deactivate()
{
    // Bodies set never to sleep are left awake. Others are put to sleep with their velocities
    // cleared, so they hold still.
    if (!IsFixed() && body->getActivationState() != DISABLE_DEACTIVATION) {
        body->setActivationState(ISLAND_SLEEPING);
        body->setLinearVelocity(btVector3(0, 0, 0));
        body->setAngularVelocity(btVector3(0, 0, 0));
    }
}

void KitBody::SetNeverDeactivate()
{
    // Unlike setActivationState, forceActivationState changes the state even when the body is
    // already in a disabled state.
    if (!IsFixed())
        body->forceActivationState(DISABLE_DEACTIVATION);
}

int KitBody::GetIslandTag() const
{
    return body->getIslandTag();
}

void KitBody::AddCollisionListener(KitCollisionListener* listener)
{
    // Null and duplicate listeners are ignored, so each listener is notified once.
    if (listener && std::find(collisionListeners.begin(), collisionListeners.end(), listener) ==
                        collisionListeners.end())
        collisionListeners.push_back(listener);
}

void KitBody::RemoveCollisionListener(KitCollisionListener* listener)
{
    // Removing a listener that is not registered does nothing.
    collisionListeners.erase(std::remove(collisionListeners.begin(), collisionListeners.end(), listener),
                             collisionListeners.end());
}

void KitBody::AddActivationListener(KitActivationListener* listener)
{
    // Same rules as for collision listeners: null and duplicate listeners are skipped.
    if (listener && std::find(activationListeners.begin(), activationListeners.end(), listener) ==
                        activationListeners.end())
        activationListeners.push_back(listener);
}

void KitBody::SetProbeRay(const Vector3& localFrom, const Vector3& localTo)
{
    // The ray ends are stored in body-local space, and the flag marks that a ray has been set.
    hasProbeRay = true;
    probeFrom = localFrom;
    probeTo = localTo;
}
