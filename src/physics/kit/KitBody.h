#pragma once

#include <cstdint>
#include <vector>

#include "math/Quaternion.h"
#include "math/Vector3.h"
#include "physics/kit/KitMassProperties.h"

class btRigidBody;
class btCompoundShape;
class btTransform;
class btMatrix3x3;
class btVector3;
class KitShape;
class KitWorld;
class KitCollisionListener;
class KitPhantomListener;
class KitActivationListener;

// Motion types, valued as the kit's own motion-type codes.
enum KitMotionType {
    KIT_MOTION_DYNAMIC = 0,
    KIT_MOTION_BOX_INERTIA = 3,
    KIT_MOTION_KEYFRAMED = 4,
    KIT_MOTION_FIXED = 5,
    KIT_MOTION_DEFAULT = 6,
};

// Body property keys.
enum KitPropertyKey : uint32_t {
    KIT_PROPERTY_OWNER = 1,
    KIT_PROPERTY_NO_TRACE = 2,
    KIT_PROPERTY_GLASS = 3,
    KIT_PROPERTY_RAGDOLL = 6,
};

// Construction record of a body.
struct KitBodyInfo {
    KitShape* shape = nullptr; // owned by the body from construction
    uint32_t filterInfo = 0;
    Vector3 position{0.0f, 0.0f, 0.0f};
    Quaternion rotation{1.0f, 0.0f, 0.0f, 0.0f}; // engine order (w, x, y, z)
    Vector3 inertia{0.0f, 0.0f, 0.0f};           // diagonal; zero: from the shape
    // Full inertia tensor (row-major, body frame, about the centre of mass)
    // used instead of the diagonal when set, and the centre of mass in the
    // body frame. Tensor rules as for KitBody::SetInertiaLocal.
    bool hasInertiaTensor = false;
    float inertiaTensor[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};
    Vector3 centerOfMass{0.0f, 0.0f, 0.0f};
    float mass = 1.0f;
    float linearDamping = 0.0f;
    float angularDamping = 0.05f;
    float friction = 0.5f;
    float restitution = 0.4f;
    int motionType = KIT_MOTION_DEFAULT;
};

// A rigid body of the kit layer. Handles that reach scripts are checked with
// IsLive: a body that was deleted (or a pointer that never was a body) acts
// as no body.
class KitBody {
public:
    explicit KitBody(const KitBodyInfo& info);
    ~KitBody();
    KitBody(const KitBody&) = delete;
    KitBody& operator=(const KitBody&) = delete;

    static bool IsLive(const void* handle);
    // The body behind a handle from outside, or null when it is not a live body.
    static KitBody* FromHandle(void* handle);

    // Properties: 32-bit keys to pointer-sized values; 0 when absent.
    void SetProperty(uint32_t key, uintptr_t value);
    uintptr_t GetProperty(uint32_t key) const;
    bool HasProperty(uint32_t key) const;
    void RemoveProperty(uint32_t key);
    template <class T>
    T* GetPropertyPointer(uint32_t key) const
    {
        return reinterpret_cast<T*>(GetProperty(key));
    }

    uint32_t GetFilterInfo() const { return filterInfo; }
    // Takes effect in a world after KitWorld::UpdateCollisionFilterOnBody.
    void SetFilterInfo(uint32_t info) { filterInfo = info; }

    int GetMotionType() const { return motionType; }
    bool IsFixed() const { return motionType == KIT_MOTION_FIXED; }
    bool IsKeyframed() const { return motionType == KIT_MOTION_KEYFRAMED; }
    // Pinned bodies move only when placed (keyframed motion).
    bool IsPinned() const { return IsKeyframed(); }
    void SetPinned(bool pinned);

    KitWorld* GetWorld() const { return world; }
    bool IsInWorld() const { return world != nullptr; }
    KitShape* GetShape() const { return shape; }
    // A body that reports overlaps instead of colliding (SetPhantomListener).
    bool IsPhantom() const { return phantomListener != nullptr; }

    // The construction record of the live body: motion type, local inertia
    // tensor (always as a full tensor), mass, local centre of mass, friction,
    // restitution, damping, shape, position, rotation and filter info. The
    // shape stays the body's unless ReleaseShape hands it over first.
    KitBodyInfo GetInfo() const;
    // The body stops owning its shape (it keeps using it until it is
    // deleted) and returns it, so that a rebuilt body can own it.
    KitShape* ReleaseShape();

    // Setters of pose, velocity and impulses first wake the body when it is
    // asleep in a world. A fixed body in a world is not moved (outside any
    // world it is).
    Vector3 GetPosition() const;
    void SetPosition(const Vector3& p);
    Quaternion GetRotation() const; // engine order
    void SetRotation(const Quaternion& q);
    // SetRotation (q) and then SetPosition (p), to the last bit, with one
    // refresh of the body's broadphase box instead of two.
    void SetRotationThenPosition(const Quaternion& q, const Vector3& p);
    // Rotates a direction from the body's frame into the world.
    Vector3 RotateToWorld(const Vector3& v) const;
    // A world point into the body's frame (inverse rotation of p - position).
    Vector3 PointToLocal(const Vector3& p) const;
    Vector3 GetCenterOfMass() const; // world
    Vector3 GetLinearVelocity() const;
    void SetLinearVelocity(const Vector3& v);
    Vector3 GetAngularVelocity() const;
    void SetAngularVelocity(const Vector3& v);
    // Velocity of a world point moving with the body; does not wake it.
    Vector3 GetPointVelocity(const Vector3& point) const;
    void ApplyLinearImpulse(const Vector3& impulse);
    void ApplyImpulseAt(const Vector3& impulse, const Vector3& point);
    void ApplyAngularImpulse(const Vector3& impulse);
    // A force at the centre of mass for the next step only.
    void ApplyForce(const Vector3& force);
    // 1 / inverse mass; 0 for a fixed body (inverse mass 0).
    float GetMass() const;
    // Sets the mass alone: the local inertia tensor stays. Ignored for a
    // fixed body and for a mass that is not finite or not above 0.
    void SetMass(float mass);

    // Local inertia tensor: body axes, about the centre of mass, exactly as
    // last given (or computed from the shape at construction). Elements of
    // 1e30 or more (up to infinity) lock rotation: a tensor holding any is
    // used by its diagonal only, and each such diagonal element stops
    // rotation about that axis. Other tensors are used by their principal
    // axes. A tensor with a NaN, a negative diagonal element, or a zero one
    // on an axis that is not locked is refused (nothing changes, false).
    KitMatrix3 GetInertiaLocal() const { return inertiaLocal; }
    bool SetInertiaLocal(const KitMatrix3& tensor);
    // Centre of mass in the body frame. A non-finite one is refused.
    Vector3 GetCenterOfMassLocal() const { return centerOfMassLocal; }
    bool SetCenterOfMassLocal(const Vector3& c);
    // World box of the shape at the body's current pose.
    void GetAabb(Vector3& min, Vector3& max) const;

    float GetLinearDamping() const;
    float GetAngularDamping() const;
    void SetDamping(float linear, float angular);
    void SetFriction(float friction);
    void SetRestitution(float restitution);
    float GetFriction() const;
    float GetRestitution() const;
    // Contacts are reported but not resolved.
    void SetReportOnlyResponse();

    bool IsActive() const;
    void Activate();
    void Deactivate();
    void SetNeverDeactivate();
    // Reference size of the body's deactivation test (ragdolls' hardness);
    // kept as a number, 0 until set.
    void SetDeactivationReferenceSize(float size) { deactivationSize = size; }
    float GetDeactivationReferenceSize() const { return deactivationSize; }
    // Simulation island of the body (a number; bodies that touch share it).
    int GetIslandTag() const;

    // A probe ray in the body's frame that holds the body off whatever it
    // touches, like a stiff contact along the ray (the stepping ray of the
    // sphere stacks).
    void SetProbeRay(const Vector3& localFrom, const Vector3& localTo);
    bool HasProbeRay() const { return hasProbeRay; }

    // Listeners are not owned.
    void AddCollisionListener(KitCollisionListener* listener);
    void RemoveCollisionListener(KitCollisionListener* listener);
    const std::vector<KitCollisionListener*>& GetCollisionListeners() const { return collisionListeners; }
    void AddActivationListener(KitActivationListener* listener);
    const std::vector<KitActivationListener*>& GetActivationListeners() const { return activationListeners; }
    // Makes the body a phantom reporting overlaps to the listener (not owned).
    void SetPhantomListener(KitPhantomListener* listener) { phantomListener = listener; }
    KitPhantomListener* GetPhantomListener() const { return phantomListener; }

    btRigidBody* GetNative() const { return body; }

private:
    friend class KitWorld;

    // The body's frame as the library sees it: the centre of mass on the
    // principal axes. Identity unless an offset or a full tensor was given.
    btTransform BodyTransform() const;
    void SetBodyTransform(const btTransform& t);

    btRigidBody* body;
    KitShape* shape;
    btCompoundShape* offsetShape = nullptr;
    float principal[7] = {0, 0, 0, 1, 0, 0, 0}; // rotation x, y, z, w; origin x, y, z
    KitWorld* world = nullptr;
    uint32_t filterInfo;
    int motionType;
    int restingMotionType;
    std::vector<std::pair<uint32_t, uintptr_t>> properties;
    std::vector<KitCollisionListener*> collisionListeners;
    std::vector<KitActivationListener*> activationListeners;
    KitPhantomListener* phantomListener = nullptr;
    // Moves the library's body onto the principal axes of the local inertia
    // tensor and centre of mass, keeping its pose.
    void ApplyMassFrame();
    // Principal axes (columns) and moments of a tensor under the rules of
    // SetInertiaLocal (a locked axis gets moment 0); false when refused.
    static bool PrincipalAxes(const KitMatrix3& tensor, btMatrix3x3& axes, btVector3& moments);
    static constexpr float kLockedInertia = 1e30f;
    void WakeIfInWorld();
    bool CanBeMoved() const { return !(IsFixed() && world); }

    bool ownsShape = true;
    KitMatrix3 inertiaLocal;
    Vector3 centerOfMassLocal{0.0f, 0.0f, 0.0f};
    // State the world keeps between steps.
    bool outsideBorder = false;
    bool wasActive = true;
    std::vector<KitBody*> overlaps;
    float deactivationSize = 0.0f;
    bool hasProbeRay = false;
    Vector3 probeFrom{0.0f, 0.0f, 0.0f};
    Vector3 probeTo{0.0f, 0.0f, 0.0f};
};
