#pragma once

#include <cstdint>
#include <vector>

#include "math/Quaternion.h"
#include "math/Vector3.h"

class btRigidBody;
class btCompoundShape;
class btTransform;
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
    // Full inertia tensor (row-major, body frame) used instead of the
    // diagonal when set, and the centre of mass in the body frame.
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
    void SetPinned(bool pinned);

    KitWorld* GetWorld() const { return world; }
    bool IsInWorld() const { return world != nullptr; }
    KitShape* GetShape() const { return shape; }

    Vector3 GetPosition() const;
    void SetPosition(const Vector3& p);
    Quaternion GetRotation() const; // engine order
    void SetRotation(const Quaternion& q);
    // Rotates a direction from the body's frame into the world.
    Vector3 RotateToWorld(const Vector3& v) const;
    Vector3 GetCenterOfMass() const;
    Vector3 GetLinearVelocity() const;
    void SetLinearVelocity(const Vector3& v);
    Vector3 GetAngularVelocity() const;
    void SetAngularVelocity(const Vector3& v);
    void ApplyLinearImpulse(const Vector3& impulse);
    void ApplyImpulseAt(const Vector3& impulse, const Vector3& point);
    float GetMass() const;
    void SetMass(float mass);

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
    // State the world keeps between steps.
    bool outsideBorder = false;
    bool wasActive = true;
    std::vector<KitBody*> overlaps;
    bool hasProbeRay = false;
    Vector3 probeFrom{0.0f, 0.0f, 0.0f};
    Vector3 probeTo{0.0f, 0.0f, 0.0f};
};
