/*
 * Wraps a library rigid body as a kit body. The constructor turns a KitBodyInfo into a
 * btRigidBody, moving the shape into a compound when a centre-of-mass offset or a full inertia
 * tensor places the library's frame away from the body's frame, and records that principal frame.
 * Position and rotation reads and writes go through BodyTransform and SetBodyTransform, which
 * remove or reapply the frame, so callers see only the body's own frame. A process-wide set of
 * live addresses, filled by the constructor and emptied by the destructor, lets IsLive and
 * FromHandle reject stale pointers.
 */
#include "physics/KitBody.h"

#include "physics/KitCollisionListener.h"
#include "physics/KitConvert.h"
#include "physics/KitShape.h"
#include "physics/KitWorld.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <unordered_set>

namespace {

// Function-local static, so the set is built on first use whatever order other globals start in;
// it holds addresses only and never dereferences them.
std::unordered_set<const void*>& LiveBodies()
{
    static std::unordered_set<const void*> live;
    return live;
}

// Every conversion between the engine's (w, x, y, z) and the kit's rotation
// negates w.
btQuaternion RotationToKit(const Quaternion& q)
{
    // Engine (w, x, y, z) goes into the library's (x, y, z, w) constructor; identity (1, 0, 0, 0)
    // becomes (0, 0, 0, -1), still the identity since q and -q give one rotation, and
    // RotationFromKit undoes it exactly.
    return btQuaternion(q.x, q.y, q.z, -q.w);
}

Quaternion RotationFromKit(const btQuaternion& q)
{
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
    // Fixed bodies get zero mass, which the library treats as static, and skip both the inertia
    // estimate and the principal-frame setup.
    bool isStatic = info.motionType == KIT_MOTION_FIXED;
    float mass = isStatic ? 0.0f : info.mass;
    btVector3 inertia = ToKit(info.inertia);
    // A nonzero given diagonal is kept; a zero one comes from the shape, except when a full tensor
    // is given, whose diagonalised values replace it below.
    if (!isStatic && inertia.isZero() && shape && !info.hasInertiaTensor)
        inertia = ToKit(shape->ComputeInertia(mass));
    btCollisionShape* native = shape ? shape->GetNative() : nullptr;
    btTransform frame = btTransform::getIdentity();
    // Example: centerOfMass (0, 1, 0) with no tensor gives frame = translation (0, 1, 0); the
    // shape is added at (0, -1, 0) so its geometry stays put while the library's origin sits one
    // unit up the body's y axis.
    if (!isStatic && (info.hasInertiaTensor || !ToKit(info.centerOfMass).isZero())) {
        // The library simulates about the centre of mass on the principal
        // axes: the shape moves into that frame inside a compound.
        btMatrix3x3 axes = btMatrix3x3::getIdentity();
        if (info.hasInertiaTensor) {
            const float* t = info.inertiaTensor;
            btMatrix3x3 tensor(t[0], t[1], t[2], t[3], t[4], t[5], t[6], t[7], t[8]);
            // Rotates the tensor in place towards diagonal form, with tolerance 1e-5 and at most
            // 20 sweeps, and accumulates that rotation into axes.
            tensor.diagonalize(axes, btScalar(0.00001), 20);
            // tensor = axes * diagonal * axes^T: the axes are its columns.
            inertia = btVector3(tensor[0][0], tensor[1][1], tensor[2][2]);
        }
        frame = btTransform(axes, ToKit(info.centerOfMass));
        // If there is no shape, the compound stays empty; the destructor deletes it.
        offsetShape = new btCompoundShape(false, 1);
        if (native)
            offsetShape->addChildShape(frame.inverse(), native);
        native = offsetShape;
    }
    // Stored as x, y, z, w and then origin, the order PrincipalFrame reads back; this is the
    // identity when no offset was set up.
    btQuaternion q = frame.getRotation();
    principal[0] = q.x();
    principal[1] = q.y();
    principal[2] = q.z();
    principal[3] = q.w();
    principal[4] = frame.getOrigin().x();
    principal[5] = frame.getOrigin().y();
    principal[6] = frame.getOrigin().z();
    btTransform start(RotationToKit(info.rotation), ToKit(info.position));
    // No motion state, so the library's world transform is the only pose store.
    btRigidBody::btRigidBodyConstructionInfo ci(mass, nullptr, native, inertia);
    // The body pose followed by the principal frame, the same composition SetBodyTransform
    // applies.
    ci.m_startWorldTransform = start * frame;
    ci.m_linearDamping = info.linearDamping;
    ci.m_angularDamping = info.angularDamping;
    ci.m_friction = info.friction;
    ci.m_restitution = info.restitution;
    body = new btRigidBody(ci);
    // Lets library callbacks that only see the btRigidBody get back to this KitBody.
    body->setUserPointer(this);
    // restingMotionType also stays KEYFRAMED here, so a later SetPinned(false) falls back to
    // KIT_MOTION_DEFAULT.
    if (info.motionType == KIT_MOTION_KEYFRAMED)
        SetPinned(true);
    // Registered last, so the handle turns live only once the body is fully built.
    LiveBodies().insert(this);
}

KitBody::~KitBody()
{
    // Unregistered first, so IsLive already fails while the body is torn down and its listeners
    // are notified.
    LiveBodies().erase(this);
    if (world)
        world->RemoveBody(this);
    std::vector<KitCollisionListener*> listeners;
    // Loops over a swapped-out copy, so a listener that calls RemoveCollisionListener from
    // BodyDeleted cannot disturb the loop.
    listeners.swap(collisionListeners);
    for (KitCollisionListener* l : listeners)
        l->BodyDeleted(this);
    // The rigid body goes before the compound it points at; the kit shape's reference is dropped
    // last.
    delete body;
    delete offsetShape;
    if (shape)
        shape->RemoveReference();
}

btTransform KitBody::BodyTransform() const
{
    // With the identity principal frame this is just the library's pose.
    return body->getWorldTransform() * PrincipalFrame(principal).inverse();
}

void KitBody::SetBodyTransform(const btTransform& t)
{
    const btTransform frame = PrincipalFrame(principal);
    // The interpolation transform is set too, so the next interpolated pose does not blend from
    // the old place; a body in a world then gets its bounds refreshed.
    body->setWorldTransform(t * frame);
    body->setInterpolationWorldTransform(t * frame);
    if (world)
        world->UpdateBodyBounds(this);
}

bool KitBody::IsLive(const void* handle)
{
    // Null is never live; any other pointer is live only while a constructed, not yet destroyed
    // KitBody has that address.
    return handle && LiveBodies().count(handle) != 0;
}

KitBody* KitBody::FromHandle(void* handle)
{
    return IsLive(handle) ? static_cast<KitBody*>(handle) : nullptr;
}

// Keys stay unique: an existing key is overwritten in place, otherwise a new pair is appended.
void KitBody::SetProperty(uint32_t key, uintptr_t value)
{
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
    // An absent key reads as 0, the same as a stored 0; HasProperty tells them apart.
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
    // Fixed bodies ignore pinning and keep their motion type.
    if (IsFixed())
        return;
    int flags = body->getCollisionFlags();
    if (pinned) {
        motionType = KIT_MOTION_KEYFRAMED;
        // The kinematic flag plus no deactivation: the body moves only by the poses it is given
        // and never sleeps.
        body->setCollisionFlags(flags | btCollisionObject::CF_KINEMATIC_OBJECT);
        body->setActivationState(DISABLE_DEACTIVATION);
    } else {
        motionType = restingMotionType == KIT_MOTION_KEYFRAMED ? KIT_MOTION_DEFAULT : restingMotionType;
        body->setCollisionFlags(flags & ~btCollisionObject::CF_KINEMATIC_OBJECT);
        // forceActivationState, because the library's setActivationState leaves
        // DISABLE_DEACTIVATION in place.
        body->forceActivationState(ACTIVE_TAG);
    }
}

Vector3 KitBody::GetPosition() const
{
    return FromKit(BodyTransform().getOrigin());
}

void KitBody::SetPosition(const Vector3& p)
{
    // Read-modify-write keeps the rotation while the origin changes; SetRotation keeps the origin
    // the same way.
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
    btTransform t = BodyTransform();
    t.setRotation(RotationToKit(q));
    SetBodyTransform(t);
}

Vector3 KitBody::RotateToWorld(const Vector3& v) const
{
    return FromKit(BodyTransform().getBasis() * ToKit(v));
}

Vector3 KitBody::GetCenterOfMass() const
{
    // The library's origin, which is the centre of mass when a principal frame is set, so it can
    // differ from GetPosition.
    return FromKit(body->getCenterOfMassPosition());
}

Vector3 KitBody::GetLinearVelocity() const
{
    return FromKit(body->getLinearVelocity());
}

void KitBody::SetLinearVelocity(const Vector3& v)
{
    body->setLinearVelocity(ToKit(v));
}

Vector3 KitBody::GetAngularVelocity() const
{
    return FromKit(body->getAngularVelocity());
}

void KitBody::SetAngularVelocity(const Vector3& v)
{
    body->setAngularVelocity(ToKit(v));
}

void KitBody::ApplyLinearImpulse(const Vector3& impulse)
{
    // Wakes a sleeping body so the impulse changes its motion.
    body->activate(true);
    body->applyCentralImpulse(ToKit(impulse));
}

void KitBody::ApplyImpulseAt(const Vector3& impulse, const Vector3& point)
{
    body->activate(true);
    // The library wants the point relative to the centre of mass, in world axes.
    body->applyImpulse(ToKit(impulse), ToKit(point) - body->getCenterOfMassPosition());
}

float KitBody::GetMass() const
{
    float inv = body->getInvMass();
    return inv > 0.0f ? 1.0f / inv : 0.0f;
}

void KitBody::SetMass(float mass)
{
    // Fixed bodies and zero, negative or NaN masses are ignored.
    if (IsFixed() || !(mass > 0.0f))
        return;
    // The inertia scales with the mass; the shape of the distribution stays.
    float old = GetMass();
    btVector3 inverse = body->getInvInertiaDiagLocal();
    btVector3 inertia(0, 0, 0);
    // Each local inertia is 1/inverse scaled by mass/old; e.g. old 2, inverse 0.25 (inertia 4),
    // new mass 6 gives 6 / (2 * 0.25) = 12, three times 4. Zero inverse entries stay 0.
    for (int k = 0; k < 3; ++k)
        inertia[k] = inverse[k] > 0.0f && old > 0.0f ? mass / (old * inverse[k]) : 0.0f;
    // With no previous mass there is nothing to scale, so the shape supplies the inertia when
    // there is one.
    if (old <= 0.0f && shape)
        inertia = ToKit(shape->ComputeInertia(mass));
    body->setMassProps(mass, inertia);
    // Recomputes the world-space inverse inertia from the new local values.
    body->updateInertiaTensor();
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
    // Bodies that never deactivate, pinned ones included, are left awake.
    if (!IsFixed() && body->getActivationState() != DISABLE_DEACTIVATION) {
        body->setActivationState(ISLAND_SLEEPING);
        body->setLinearVelocity(btVector3(0, 0, 0));
        body->setAngularVelocity(btVector3(0, 0, 0));
    }
}

void KitBody::SetNeverDeactivate()
{
    if (!IsFixed())
        body->forceActivationState(DISABLE_DEACTIVATION);
}

int KitBody::GetIslandTag() const
{
    return body->getIslandTag();
}

void KitBody::AddCollisionListener(KitCollisionListener* listener)
{
    // Null and already-listed listeners are ignored, so each is listed at most once.
    if (listener && std::find(collisionListeners.begin(), collisionListeners.end(), listener) ==
                        collisionListeners.end())
        collisionListeners.push_back(listener);
}

void KitBody::RemoveCollisionListener(KitCollisionListener* listener)
{
    collisionListeners.erase(std::remove(collisionListeners.begin(), collisionListeners.end(), listener),
                             collisionListeners.end());
}

void KitBody::AddActivationListener(KitActivationListener* listener)
{
    if (listener && std::find(activationListeners.begin(), activationListeners.end(), listener) ==
                        activationListeners.end())
        activationListeners.push_back(listener);
}

void KitBody::SetProbeRay(const Vector3& localFrom, const Vector3& localTo)
{
    hasProbeRay = true;
    probeFrom = localFrom;
    probeTo = localTo;
}
