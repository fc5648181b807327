#pragma once

#include <cstdint>

#include "math/Quaternion.h"
#include "math/Vector3.h"

class Entity;
class Glass;
class HavokWorld;
class KitAction;
class KitBody;
class Missile;
class PhysicsObjectActionList;
class PhysicsWorld;
class Stream;
class PhysicsObject;
class World;
class PlayerController;
class ProbePhantom;
class havokCollisionListener;
struct PlayerInput;
struct TraceResult;

// Deleting what the action list and the player controller modules own; each
// module defines its own (PhysicsObjectSeams.cpp holds stand-ins).
void DestroyActionList(PhysicsObjectActionList* list);
void DestroyPlayerController(PlayerController* controller);

// An impulse remainder still to be applied, newest first.
struct PendingImpulse {
    float remaining = 0.0f;
    Vector3 direction{0.0f, 0.0f, 0.0f};
    Vector3 point{0.0f, 0.0f, 0.0f};
    uint8_t hasPoint = 0;
    PendingImpulse* next = nullptr;
};

// The per-player movement record, present exactly for players.
struct PlayerMoveState {
    // Seconds of physics steps since the last single-player move.
    float stepTimeAccumulator = 0.0f;
    // Gravity action of the single-player move; owned.
    KitAction* timeScaleGravity = nullptr;
    // Bit 0 on a step, 1 in the air, 2 bunny-hop window, 3 double jump used,
    // 4 knocked, 5 attach requested, 6 attached to the under-body.
    uint8_t flags = 0x2;
    KitBody* underBody = nullptr; // not owned
    Vector3 underBodyOffset{0.0f, 0.0f, 0.0f};
    float jumpKeyTimer = 0.0f;
    float timeSinceJump = 1.0f;
    float timeSinceLanding = 0.0f;
    Vector3 airDirection{0.0f, 0.0f, 0.0f};
    uint32_t airActionBits = 0;
    float flyingTimer = 0.0f;
    float shockedTimer = 10.0f;
    Vector3 previousVelocity{0.0f, 0.0f, 0.0f};
    // Where the player's last move started (the object's position form).
    Vector3 lastPosition{0.0f, 0.0f, 0.0f};
    uint32_t lastWallCheckFrame = 0;
    // The single-player move's own state.
    uint8_t restoreFlag = 0;
    float storedFallSpeed = 0.0f;
    float moveSpeed = 0.0f;
    uint8_t slopeCounter = 0;
    float lastTimeScale = 1.0f;
    uint8_t jumpHeld = 0;
    uint8_t flung = 0;
    // The older multiplayer step's own: its last non-zero movement bits and
    // the seconds since its last bunny hop.
    uint32_t lastMoveBits = 0;
    float timeSinceBunnyHop = 10.0f;
    // Values only the save stream carries, in their section's order.
    int32_t savedInt = 2;
    uint32_t savedAfterShock = 0;
    float savedMinus100 = -100.0f;
    uint32_t savedWord = 0;
    uint8_t savedByte = 0;
    float savedFloats[2] = {0.0f, 0.0f};

    // The landing detector of the single-player move: the fall speed of a
    // landing (above 0) once, in the step after the impact; 0 otherwise.
    float TakeLandingSpeed(float verticalVelocity);

    // The save-stream section (PhysicsObjectSave.cpp). Load answers false,
    // with nothing applied, when the stream ends inside the section.
    void Save(Stream& stream, const PhysicsObject& owner) const;
    bool Load(Stream& stream, PhysicsObject& owner);
};

// The physical body of one entity: the kit body with what the game keeps
// beside it (pivot, creation kind and size, rotation freedom, queued
// impulses, monster movement, sight) and, for players, the movement state
// and controller. The entity owns the object; the object owns its body, its
// contact listener, its action list and its controller. Only
// PhysicsWorld::CreatePhysicsObject makes objects.
class PhysicsObject {
public:
    static constexpr uint32_t FLAG_PLAYER = 0x1;
    static constexpr uint32_t FLAG_MONSTER = 0x2;
    static constexpr uint32_t FLAG_COLLISIONS = 0x8;
    static constexpr uint32_t FLAG_DERIVED_SIZE = 0x10;
    static constexpr uint32_t FLAG_GRENADE = 0x20;
    static constexpr uint32_t FLAG_ENTITY_STEERED = 0x400;
    static constexpr uint32_t FLAG_FLYING = 0x800;
    static constexpr uint32_t FLAG_NOT_MOVED_BY_EXPLOSIONS = 0x1000;
    static constexpr uint32_t FLAG_HARD_DEACTIVATOR = 0x2000;

    // Kit body property: hidden from the network's prediction.
    static constexpr uint32_t PROPERTY_HIDDEN_FROM_PREDICTION = 4;

    PhysicsObject();
    virtual ~PhysicsObject();
    PhysicsObject(const PhysicsObject&) = delete;
    PhysicsObject& operator=(const PhysicsObject&) = delete;

    // --- Body, world and pose --------------------------------------------
    // Puts the body (and its actions) into the kit world and the object into
    // the active list, or takes both out.
    virtual void Enable(bool on);
    bool IsEnabled() const;
    void Activate(bool on);
    bool IsActive() const;
    bool IsFixed() const;
    void SetPinned(bool pinned);
    bool IsPinned() const;
    KitBody* GetPhysicsBody() const { return body; }
    HavokWorld* GetHavokWorld() const { return havokWorld; }
    Entity* GetEntity() const;
    int GetType() const { return type; }
    float GetSize() const { return size; }
    int16_t GetNetId() const;
    float GetMaxSphereRay() const;

    Vector3 GetPivotOffset() const;
    Vector3 GetPosition() const;
    void SetPosition(const Vector3& position, bool unused = false);
    Quaternion GetRotation() const;
    void SetRotation(const Quaternion& rotation);
    void SetPositionAndRotation(const Vector3& position, const Quaternion& rotation);
    Vector3 GetMassCenterPosition() const;
    Vector3 GetForwardVector() const;
    Vector3 GetSideVector() const;
    void SetOrientation(float angle);
    float GetOrientation() const;
    void SetPawnHeadPos(const Vector3& head);
    Vector3 GetPawnHeadPos() const;
    Vector3 GetPawnFloorPos() const;

    Vector3 GetVelocity() const;
    void SetVelocity(const Vector3& velocity);
    Vector3 GetAngularVelocity() const;
    void SetAngularVelocity(const Vector3& velocity);
    void StopLinearMotion();
    void StopAngularMotion();

    // Replaces the missile; a player gets none.
    void SetMissile(int kind);
    void EnableCollisions(bool on, float interval, float speed, float mass);
    // A ray against this object's own shape only.
    bool LineTrace(const Vector3& from, const Vector3& to, TraceResult& out) const;
    // A ray against one body's shape only: no world, no filter, no trace
    // property; the owner is the body's entity.
    static bool LineTraceBody(KitBody* body, const Vector3& from, const Vector3& to, TraceResult& out);
    bool IsPlayer() const { return playerState != nullptr; }
    bool HasCollisionListener() const { return (flags & FLAG_COLLISIONS) != 0; }

    // --- Mass and material -----------------------------------------------
    float GetMass() const;
    void SetMass(float mass);
    void ScaleMass(float factor);
    void ScaleInertiaTensor(float factor);
    float GetOriginalMass();
    void SetFreedomOfRotation(int mode, float factor);
    uint8_t GetFreedomOfRotation() const { return rotationMode; }
    void MoveCenterOfMass(const Vector3& offset);
    float GetFriction() const;
    void SetFriction(float friction);
    float GetRestitution() const;
    void SetRestitution(float restitution);
    float GetLinearDamping() const;
    void SetLinearDamping(float damping);
    float GetAngularDamping() const;
    void SetAngularDamping(float damping);
    uint32_t GetCollisionGroup() const;
    void SetCollisionGroup(uint32_t group);
    void EnableLineTraceCollisions(bool on);
    bool CanLineTraceCollision() const;
    void SetHardDeactivator();
    void SetGlass(Glass* glass);
    Glass* GetGlass() const;

    // Gravity and the per-step actions (bodies in PhysicsObjectActionSeams.cpp
    // until the action list fills them).
    void EnableGravity(bool on);
    void SetGravity(const Vector3& gravity);
    Vector3 GetGravity() const;
    void EnableSpeedDamping(bool on, float maxSpeed, float dampingSpeed, float damping);
    void MaintainLinearMovement(bool on, const Vector3& direction, bool byImpulses);
    void MaintainPosition(bool on, const Vector3& position, float strength);
    void MaintainVelocity(bool on, const Vector3& velocity, float strength);
    void MaintainAngularVelocity(bool on, const Vector3& velocity, float strength);
    void SetAsTransporter(bool on, const Vector3& velocity, float strength);

    // --- Impulses, floor tests, per-frame and per-step work ---------------
    void ApplyImpulse(const Vector3& impulse, const Vector3* point);
    void ApplyPendingImpulses();
    void ClearPendingImpulses();
    // The largest impulse applied at once (grows with the mass above 80; a
    // player's shrinks with the engine's time scale).
    float GetImpulseCap() const;
    void Impulse(const Vector3& point, const Vector3& impulse);
    void Hit(const Vector3& point, const Vector3& impulse);
    void Rotate(const Vector3& angularImpulse);
    void AccumulateRotation(const Vector3& point, const Vector3& direction);
    void ApplyAccumulatedRotation();
    bool FloorCheck(float low, float high, float* fraction, bool fixedOnly, bool useController);
    bool FlyingCheck(float low, float high, float* fraction, bool fixedOnly);
    KitBody* FindUnderBody(float extraDepth);
    bool JitterFloorCheck(float low, float high);
    void Update();
    void PostStepUpdate(float dt);
    void GrenadeTrace(Entity* owner);
    void PreventWallPassing(Entity* owner);
    bool CheckPosition();
    // False when the body's pose or velocity holds a NaN or an infinity.
    bool BodyIsFinite() const;
    // A body off the finite numbers is put back at rest at its entity's
    // pose (the last finite one it was given); the first time, the
    // administrator is told. True when it was put back.
    bool RestoreFiniteBody(Entity* owner);
    void FixPositionByBruteForce();

    // --- Save stream (PhysicsObjectSave.cpp) -------------------------------
    // The object block from its type and size to the action-list section.
    bool SavePO(Stream& stream);
    // From the token on; false on a wrong token, a stream that ends inside
    // the block (nothing applied then), a player section for an object
    // without player state, or a failed action-list section.
    bool LoadPO(Stream& stream);

    // --- Player operations (bodies in PhysicsObjectPlayerSeams.cpp until the
    // player controller fills them) ----------------------------------------
    bool FloorCheckMP(float depth);
    void SetPlayerFlying(float seconds);
    void HideFromPrediction();
    void RunPlayerInput(float yaw, float pitch, float frameSeconds);
    void RunNetPlayerInput(const PlayerInput* input, bool setCameraYaw, bool stampTime);
    void SetPlayerInputTime(uint32_t ms);
    void SyncPlayerController();
    int GetPitch() const;
    void SetMPByte(uint8_t value);
    uint8_t GetMPByte() const;
    void MarkPlayerInfluenced();
    float GetDistanceFromPoint(const Vector3& point) const;
    float GetCameraFix() const;
    // Explosions, items and glass: ms of shock (influence + 1), the falling
    // flag, a velocity push.
    void SetShockedTimer(uint16_t ms);
    bool IsAirborne() const;
    void AddVelocity(const Vector3& velocity);

    // --- Single-player movement (PhysicsObjectSinglePlayer*.cpp, step probe
    // and ladder in PhysicsObjectStepProbe.cpp and PhysicsObjectLadder.cpp) --
    // One script-driven movement step from the action bits: `first` is the
    // look direction (used on ladders), `second` the sideways direction.
    void ExecAction(const Vector3& first, const Vector3& second);
    // The older multiplayer form of the step, on the MultiPlayerMove tuning;
    // noHitMessage keeps landings unreported.
    void ExecActionMultiPlayerOld(const Vector3& first, const Vector3& second, bool noHitMessage);
    // The swimming step: the bits steer along the full look and side
    // directions; without input the body brakes.
    void ExecUnderwaterAction(const Vector3& first, const Vector3& second);
    void SetPlayerShocked();
    bool JumpedInLastAction() const;
    void AttachToUnderBody();
    void DetachFromUnderBody();
    // What stands in front of the player along the direction: 0 nothing,
    // 1 low, 2 middle, 3 high step, 4 wall.
    int ProbeStep(const Vector3& direction, float scale);
    // Undoes sinking into the floor or a ceiling; puts a fast body that
    // cannot be corrected back to its last position.
    void StickToFloor();
    // The movement step inside a ladder zone.
    void ClimbStairs(const Vector3& first, const Vector3& second);

    // --- Fields ----------------------------------------------------------
    Vector3 pivotOffset{0.0f, 0.0f, 0.0f};
    uint8_t rotationMode = 2;
    int32_t activeIndex = -1;
    float inertiaScale = 1.0f;
    int32_t type = 0;
    float size = 1.0f;
    float sightRange = 40.0f;
    float sightNearDistance = 1.0f;
    float sightHorizontalHalfAngle = 1.5707964f;
    float sightVerticalAngle = 3.1415927f;
    Vector3 monsterMoveVelocity{0.0f, 0.0f, 0.0f};
    float spin = 0.0f;
    PendingImpulse* pendingImpulses = nullptr;
    float originalMass = -1.0f;
    Vector3 previousMonsterMoveVelocity{0.0f, 0.0f, 0.0f};
    PlayerMoveState* playerState = nullptr; // owned
    Vector3 floorNormal{0.0f, 1.0f, 0.0f};
    float monsterMovementConst = 0.95f;
    uint8_t monsterAlwaysOnFloor = 0;
    uint8_t monsterOnFloor = 0;
    uint32_t flags = 0;
    uint32_t actionBits = 0;
    // Set by the movement code while the player is in a ladder zone.
    uint8_t onLadder = 0;
    // Set once the administrator was told of a non-finite body.
    uint8_t nonFiniteReported = 0;

    // The kit side: the world, the body and what hangs on it (all owned but
    // the world).
    HavokWorld* havokWorld = nullptr;
    KitBody* body = nullptr;
    havokCollisionListener* listener = nullptr;
    PhysicsObjectActionList* actions = nullptr;
    PlayerController* controller = nullptr;
    Missile* missile = nullptr; // owned
    // The step probe's box, made by the first probe; owned, and in the kit
    // world only while the body is.
    ProbePhantom* probePhantom = nullptr;

private:
    friend class PhysicsWorld;

    // Places the body at the entity pose e, q (less the pivot) at rest,
    // taking it out of its kit world and back with its actions.
    void PutBodyAtRest(const Vector3& e, const Quaternion& q);
    // Takes the object off the HavokWorld's active list.
    void LeaveActiveList();
    // Casts a ray for the floor tests with the body left out of traces.
    template <class Collector>
    bool CastFloorRay(const Vector3& from, const Vector3& to, float* fraction, bool fixedOnly, KitBody** hitBody);

    // Action list seams (PhysicsObjectActionSeams.cpp; filled by the action
    // list module).
    // Empties the action list, taking its actions out of the kit world.
    void ClearActions();
    // Adds the listed actions that are in no world to the body's world.
    void AddActionsToWorld();
    // Replaces every listed action by one of the same type and parameters for
    // newBody (which is in the world when the old body was).
    void MoveActionsToBody(KitBody* newBody);

    // Player controller seams (PhysicsObjectPlayerSeams.cpp; filled by the
    // player controller module). Each is reached only with a controller.
    // Creates the controller of a new player at its position.
    void CreatePlayerController(const Vector3& position);
    Vector3 ControllerGetVelocity() const;
    void ControllerSetVelocity(const Vector3& velocity);
    void ControllerTeleport(const Vector3& bodyPosition);
    void ControllerAddVelocity(const Vector3& velocity);
    bool ControllerIsOnGround() const;
    // The prediction of a remote player between inputs.
    void ControllerPredictMove(bool interpolate);

    // Single-player movement helpers (PhysicsObjectSinglePlayer*.cpp).
    // Slowed or sped-up time: extra gravity so that falls keep their
    // real-time look (the body falls with g / ts^2).
    void ApplyTimeScaleGravity(double ts);
    // Cancels the time-scale gravity action.
    void DropTimeScaleGravity();
    // The ladder step (in a ladder zone without jump) or the flying count
    // down; true when it was this step's whole work.
    bool LadderOrFlyingStep(const Vector3& first, const Vector3& second, const Vector3& v, bool inLadderZone,
                            bool reportLandings);
    // Whether the feet or the head are in a ladder zone of the World.
    bool InLadderZone(World* world);
    // Counts steps on floors steeper than the angle; true while sliding.
    bool CountSlope(bool onGround, float slideAngle);
    // Raises PLAYER_HIT_GROUND when the landing speed (TakeLandingSpeed's)
    // at real-time speed exceeds 20.
    void ReportLanding(float landingSpeed, double timeScale);
    // The step time accumulated since the last step (0.05 after a pause).
    float TakeStepTime();
};
