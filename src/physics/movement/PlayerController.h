#pragma once

#include <cstdint>

#include "math/Vector3.h"
#include "net/channel/PlayerInput.h"

class Entity;
class KitBody;
class KitWorld;
class LogFile;
class PlayerControllerPhantom;
class Stream;
class World;
struct PhysicsTuning;

// Velocity words per unit a second: the float nearest 32768 / 190.
constexpr float kVelocityQuantum = 172.46317f;

// Saturating float-to-integer conversions of the move: truncation toward
// zero, clamped to the type's range; NaN gives 0. A client predicting the
// move converts the same way, so both sides agree on every word.
int32_t SaturateToInt32(float value);
int16_t SaturateToInt16(float value);
uint16_t SaturateToUInt16(float value);

// Construction record of a controller, filled by its creator.
struct PlayerControllerSetup {
    Vector3 startPoint{0.0f, 0.0f, 0.0f};
    Vector3 extent{0.5f, 0.5f, 1.0f};
};

// The move state: what one move reads and writes.
struct PlayerMoveRecord {
    uint8_t moveTime = 0;
    Vector3 position{0.0f, 0.0f, 0.0f};
    Vector3 velocity{0.0f, 0.0f, 0.0f};
    // Rise above the step base height, in hundredths of a unit.
    uint8_t stepHeight = 0;
    // Height by which the view lags behind a climbed step.
    float cameraFix = 0.0f;
};

// The record the sweeps work on: the step height as the base it rises from.
struct SweepRecord {
    uint8_t moveTime = 0;
    Vector3 position{0.0f, 0.0f, 0.0f};
    Vector3 velocity{0.0f, 0.0f, 0.0f};
    float stepBase = 0.0f;
    float cameraFix = 0.0f;
};

class PlayerController;

// What made a controller (the player's physics object) keeps the controller's
// last position in its own form; the controller hands it each move's start.
class PlayerControllerOwner {
public:
    virtual void StoreLastPosition(PlayerController& controller, const Vector3& bodyPosition) = 0;

protected:
    ~PlayerControllerOwner() = default;
};

// The multiplayer movement controller of one player: turns one input into
// one deterministic move of an upright box through the level. The server
// runs it for every input a client sends and a predicting client runs the
// same code, so every value that crosses the wire is kept in the same
// integer form on both sides.
class PlayerController {
public:
    // The tuning record is read at every move (the scripts may change it).
    PlayerController(const PlayerControllerSetup& setup, KitWorld* world, KitBody* body, const PhysicsTuning& tuning);
    ~PlayerController();
    PlayerController(const PlayerController&) = delete;
    PlayerController& operator=(const PlayerController&) = delete;

    void SetBody(KitBody* body);
    // Null: the last position is kept nowhere.
    void SetOwner(PlayerControllerOwner* owner_) { owner = owner_; }
    KitBody* GetBody() const { return body; }
    // The entity that owns the body (its owner property), or null.
    Entity* GetEntity() const;

    // Input.
    void AddFrameTime(float seconds);
    void SetActions(uint32_t bits) { savedInput.actions = bits; }
    void SetViewAngles(float yaw, float pitch);
    void SetActionTime(uint32_t ms) { actionTime = ms; }
    int16_t GetPitch() const { return static_cast<int16_t>(liveInput.pitch); }
    void SetCameraYaw(bool useLive);
    void SetLiveInput(const PlayerInput& input) { liveInput = input; }

    // Velocity.
    void QuantizeVelocity();
    Vector3 DequantizeVelocity() const;
    const Vector3& GetVelocity() const { return state.velocity; }
    void SetVelocity(const Vector3& v);
    void AddVelocity(const Vector3& v);
    void MarkInfluenced() { ++externalInfluence; }
    bool IsOnGround() const { return onGround != 0; }

    // Position.
    void Teleport(const Vector3& position);
    const Vector3& GetPosition() const { return state.position; }

    // The move step.
    void playerMove(bool fromNetwork);
    void internalPlayerMove();
    bool TestLoweredCapsule(Vector3& normalOut);
    bool FloorCheckMP(float depthSteps);

    // Collide-and-slide, position checks and prediction.
    void MoveSplit(PlayerMoveRecord& record, uint32_t ms);
    void MoveAndSlide(PlayerMoveRecord& record);
    bool SweepAndSlide(SweepRecord& s, bool allowStep);
    float StepUp(SweepRecord& s);
    void StepDown(SweepRecord& s, float rise);
    void MoveOnLadder(PlayerMoveRecord& record);
    bool SweepOnLadder(SweepRecord& s, bool allowStep);
    bool StepAwayFromWall(Vector3& position, const Vector3& velocity, Vector3& offsetOut);
    void StepBackToWall(Vector3& position, const Vector3& offset);
    void UpdateCameraFix(PlayerMoveRecord& record) const;
    void CheckFloor(Vector3& normalOut);
    bool IsPositionFree();
    void ValidatePosition();
    // Places a remote player's body between its inputs; now is the engine's
    // millisecond clock.
    void PredictMove(bool interpolate);
    void PredictMove(bool interpolate, uint32_t now);

    // Movement recording and replay (MovementRecording.cpp). A recording
    // appends an input record before every move and a state record after
    // it; a replay runs the recorded inputs through the move and takes the
    // recorded state after each, so it continues from exactly what was
    // recorded. Replays return the number of differences they hand to the
    // test log (which itself writes nothing); a frame influenced from
    // outside reports none.
    void StartRecording(const char* name);
    // Writes the end marker and closes the file; nothing when not recording.
    void EndRecording();
    void RecordInput();
    void RecordState();
    // False, with the saved input unchanged, when the record is cut short.
    bool ReadRecordedInput(Stream& stream);
    // Differences reported; nothing is applied when the record is cut short.
    uint32_t CompareRecordedState(LogFile& log, Stream& stream, uint32_t& frame);
    uint32_t TestMovement(const char* name);
    // The replay of an open recording, up to its end marker or its end.
    uint32_t ReplayRecording(Stream& stream);

    const PhysicsTuning& GetTuning() const { return tuning; }
    KitWorld* GetWorld() const { return world; }
    PlayerControllerPhantom* GetPhantom() const { return phantom; }

    // Fields, in the order of the controller's record.
    PlayerInput liveInput;
    uint8_t mpByte = 0;
    Vector3 displayPosition;
    Stream* recording = nullptr;
    PlayerMoveRecord state;
    float slideCosine;
    Vector3 halfExtents;
    float frameTimeRemainder = 0.0f;
    PlayerInput savedInput;
    int32_t lastNonZeroAction = 2;
    int32_t jumpAction = 0;
    float previousVerticalVelocity = 0.0f;
    uint8_t jumpInvalidation = 0;
    uint8_t falling = 1;
    uint8_t canBunnyHop = 0;
    uint8_t hasJumpVector = 0;
    uint8_t onGround = 0;
    uint32_t externalInfluence = 0;
    uint16_t sinceExplosion = 10000;
    uint8_t sinceJumped = 0;
    uint8_t sinceLanded = 0;
    uint16_t speed = 0;
    int16_t quantizedVelocity[3] = {0, 0, 0};
    float stepVerticalVelocity = 0.0f;
    uint8_t stepMoveTime = 0;
    Vector3 lastKnownGoodPosition;
    float maximumStep = 0.0f;
    int16_t cameraYaw = 0;
    int16_t smoothedYaw = 0;
    float scriptCameraFix = 0.0f;
    uint32_t actionTime = 0;

private:
    // One move of at most 25 ms of the saved input.
    void MoveOnce();
    // One sweep of a pass along the record's velocity for its move time:
    // false (the record at the end) without a hit; else the record at the
    // hit, its move time less the part spent, and the hit's normal.
    bool SweepPass(SweepRecord& s, float& spent, Vector3& normal);
    // Sets the phantom's and the sweep shape's box.
    void SetSweepBox(const Vector3& lo, const Vector3& hi);
    // Sweeps the box from a to b within the set box: the overlap record hit
    // first, or -1; its fraction and normal.
    int Sweep(const Vector3& from, const Vector3& to, float& fraction, Vector3& normal);
    // The part of a sweep and slide that other players' bodies decide: false
    // when the player is wedged and does not move.
    bool AvoidBlockingBodies(SweepRecord& s);
    World* GetLevel() const;
    bool InLadderZone() const;
    // The owner's last-position record.
    void StoreLastPosition();

    const PhysicsTuning& tuning;
    KitWorld* world;
    PlayerControllerPhantom* phantom = nullptr;
    KitBody* body;
    PlayerControllerOwner* owner = nullptr;
};
