#pragma once

#include <cstdint>
#include <memory>

#include "math/Vector3.h"

class Entity;
class HavokWorld;
class KitBody;
class MissilePhantom;

// What a prediction copies of a missile: where it is, how fast it goes (16
// bits per axis), its kind flags and how long it has flown.
struct MissileFlight {
    // Milliseconds of the piece of time the sweep works on.
    uint8_t piece = 0;
    Vector3 position{0.0f, 0.0f, 0.0f};
    int16_t velocity[3] = {0, 0, 0};
    uint8_t flags = 0;
    uint16_t flightTime = 0;
    // The last position found free of obstacles.
    Vector3 lastFreePosition{0.0f, 0.0f, 0.0f};
};

// A physics object flying as a projectile. Its body is keyframed: every
// physics step the missile sweeps a box of the object's size along its
// velocity, stops, sticks or bounces at the first thing it meets, falls
// under its own gravity and reports the hit as COLLISION_WITH_OTHER_ENTITY;
// between steps the body shows where the missile would be by then. The
// object owns its missile.
class Missile {
public:
    // Flags of the flight state.
    static constexpr uint8_t FLAG_FALLS = 1;
    static constexpr uint8_t FLAG_STUCK = 2;
    static constexpr uint8_t FLAG_FACES_FLIGHT = 4;
    static constexpr uint8_t FLAG_STICKS = 8;
    // Velocity words per unit per second.
    static constexpr float kVelocityScale = 172.46317f;
    // Fall acceleration of missiles, whatever the world's gravity.
    static constexpr float kGravity = 29.43f;

    // Pins the body and starts the flight from its position and velocity;
    // radius: the object's size. Kinds 0..6 (see the kind table in
    // Missile.cpp); any other flies straight and bounces.
    Missile(HavokWorld& world, KitBody* body, float radius, int kind);
    ~Missile();
    Missile(const Missile&) = delete;
    Missile& operator=(const Missile&) = delete;

    // One physics step of ms milliseconds. False when a message handler
    // deleted the missile (nothing of it may be touched then).
    bool Step(int ms);
    // Between physics steps: shows the body where the missile will be.
    void Update();
    // False (and a log line) when the point is blocked; the point is kept.
    bool SetPosition(const Vector3& position);

    Vector3 GetVelocity() const { return ReadVelocity(flight); }
    void SetVelocity(const Vector3& v) { StoreVelocity(flight, v); }
    void AddVelocity(const Vector3& v) { SetVelocity(GetVelocity() + v); }
    void SetLinearDamping(float d) { damping = d; }
    float GetLinearDamping() const { return damping; }
    Vector3 GetAngularVelocity() const;
    void SetAngularVelocity(const Vector3& v);
    // The entity owning the body (body property 1).
    Entity* GetEntity() const;

    const MissileFlight& GetFlight() const { return flight; }
    MissileFlight& GetFlight() { return flight; }
    float GetBounceFriction() const { return bounceFriction; }
    void SetBounceFriction(float f) { bounceFriction = f; }
    float GetElasticity() const { return elasticity; }
    void SetElasticity(float e) { elasticity = e; }
    MissilePhantom* GetPhantom() const { return phantom.get(); }

    // Advances a flight state by ms in pieces of at most 25 ms. False when
    // a message handler deleted the missile.
    bool Advance(MissileFlight& state, int ms);

    static Vector3 ReadVelocity(const MissileFlight& state);
    static void StoreVelocity(MissileFlight& state, const Vector3& v);

private:
    bool SweepAndCollide(MissileFlight& state);
    // Reports a hit; false when the handler deleted the missile.
    bool ReportHit(const Vector3& at, const Vector3& normal, KitBody* hitBody);
    bool IsFree(const Vector3& position);
    void FixPosition(MissileFlight& state);
    // Stops the spin and turns the body's z axis along the velocity.
    void FaceFlight(const MissileFlight& state);
    void StampStep();

    MissileFlight flight;
    Vector3 halfExtents;
    float damping;
    float bounceFriction;
    float elasticity = 1.0f;
    HavokWorld* world;
    std::unique_ptr<MissilePhantom> phantom;
    KitBody* body; // not owned
    uint32_t lastStepTime = 0;
    uint32_t lastStepFrame = 0;
    uint8_t realStep = 0;
};
