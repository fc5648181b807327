/*
 * Owns the process's physics worlds and the convex-hull cache, and keeps the tuning record that
 * scripts, network messages and saves all fill. ApplyTweaks copies script tables into tuning
 * through key lists and clamps a few fields. WriteMoveSettings and ReadMoveSettings share one
 * field order, so a block that is sent and a block that is received line up. Tick steps every
 * world and then updates their objects. Worlds made through CreateWorld are pushed into Worlds,
 * and the destructor deletes any still listed; SavePhysics and LoadPhysics write and read a
 * tokened section whose world count must match on load.
 */
#include "physics/world/PhysicsEngine.h"

#include "core/SaveToken.h"
#include "core/StreamValue.h"
#include "net/channel/NetMessage.h"
#include "physics/kit/ConvexHullCache.h"
#include "physics/kit/HavokErrorHandler.h"
#include "physics/kit/KitBody.h"
#include "physics/kit/KitHull.h"
#include "physics/world/PhysicsObjectHooks.h"
#include "physics/world/PhysicsWorld.h"
#include "world/Entity.h"
#include "script/CfgSetting.h"
#include "script/Script.h"

#include <cmath>
#include <cstddef>
#include <vector>

namespace {

// Marks the start of this object's section in a save; LoadPhysics refuses a stream whose next
// token differs.
const uint16_t kPhysicsEngineToken = 24135;

// One key of a script table and the field it fills.
struct TweakKey {
    const char* name;
    char type; // 'f' f32, 'i' i32 (truncated), 'b' bool
    // Points into tuning; ReadKeys casts it by the type letter, so the pointer's real type must
    // match that letter.
    void* field;
};

// The array reference lets N come from the key list itself, so adding a key needs no count. Any
// type letter other than 'f' or 'i' falls through to the bool case.
template <size_t N>
void ReadKeys(const ScriptValue& table, const TweakKey (&keys)[N])
{
    for (const TweakKey& key : keys) {
        // The field is written for each key in the list; nothing here checks whether the table
        // actually holds the key.
        ScriptValue v = table.GetField(key.name);
        switch (key.type) {
        case 'f':
            *static_cast<float*>(key.field) = v.ToFloat();
            break;
        case 'i':
            *static_cast<int32_t*>(key.field) = v.ToInt();
            break;
        default:
            *static_cast<bool*>(key.field) = v.ToBool();
            break;
        }
    }
}

// <= 0 becomes 0.00001; NaN stays.
void FloorPositive(float& v)
{
    // Example: -3 and 0 both become 0.00001, while 0.2 stays as it is.
    if (v <= 0.0f)
        v = 0.00001f;
}

// Into 0..1; NaN stays.
void ClampUnit(float& v)
{
    // Example: 1.7 becomes 1, -0.2 becomes 0, and 0.4 stays.
    if (v > 1.0f)
        v = 1.0f;
    else if (v < 0.0f)
        v = 0.0f;
}

// Below 1 becomes 1; NaN stays.
void AtLeastOne(float& v)
{
    // Example: 0.5 becomes 1, and 2.5 stays.
    if (v < 1.0f)
        v = 1.0f;
}

} // namespace

// The cache is owned here and deleted in the destructor. The current speed starts equal to the
// default PlayerSpeed, so it holds a value before ApplyTweaks runs.
PhysicsEngine::PhysicsEngine() : HullCache(new ConvexHullCache())
{
    tuning.playerMove.CurrentPlayerSpeed = tuning.playerMove.PlayerSpeed;
}

PhysicsEngine::~PhysicsEngine()
{
    // The cache goes first and is nulled, so later code finds null rather than a freed pointer.
    delete HullCache;
    HullCache = nullptr;
    // Each deleted world must call RemoveWorld and take itself out of Worlds. That shrinking is
    // what ends this loop, which would otherwise delete index 0 again.
    while (Worlds.Count() > 0)
        delete Worlds[0];
    // Uninstalls the handler that StartHavok set, once the worlds are gone.
    HavokErrorHandler::SetInstance(nullptr);
}

void PhysicsEngine::StartHavok()
{
    // The handler is made on the heap, and two kit messages, each given by class name and number,
    // are turned off before it is installed.
    HavokErrorHandler* handler = new HavokErrorHandler();
    handler->DisableMessage("hkKeyframedRigidMotion", 91);
    handler->DisableMessage("hkCollidable", 21);
    HavokErrorHandler::SetInstance(handler);
}

void PhysicsEngine::ApplyTweaks()
{
    ScriptValue globals = gScript.GetGlobals();
    // Tweak holds every section read below except Cfg, which is a global of its own.
    ScriptValue tweak = globals.GetField("Tweak");
    // When Tweak is not a table, each lookup yields a default ScriptValue instead of indexing a
    // non-table.
    auto subTable = [&tweak](const char* name) {
        return tweak.IsTable() ? tweak.GetField(name) : ScriptValue();
    };

    PhysicsTuning::PlayerMove& pm = tuning.playerMove;
    ScriptValue t = subTable("PlayerMove");
    if (t.IsTable()) {
        // Key strings must match the script's names exactly, and each type letter must match the
        // field its entry points at.
        const TweakKey keys[] = {
            {"AbsoluteVerticalVelocityBelowWhichDoubleJumpHappens", 'f',
             &pm.AbsoluteVerticalVelocityBelowWhichDoubleJumpHappens},
            {"SecondsWhenYouCanBunnyHopAfterLanding", 'f', &pm.SecondsWhenYouCanBunnyHopAfterLanding},
            {"SecondsWhenYouCanBunnyHopBeforeLanding", 'f', &pm.SecondsWhenYouCanBunnyHopBeforeLanding},
            {"PlayerSpeed", 'f', &pm.PlayerSpeed},
            {"BunnyHopAcceleration", 'f', &pm.BunnyHopAcceleration},
            {"JumpStrength", 'f', &pm.JumpStrength},
            {"StairsUpSpeed", 'f', &pm.StairsUpSpeed},
            {"StairsDownSpeed", 'f', &pm.StairsDownSpeed},
            {"MaximalItemPushMass", 'f', &pm.MaximalItemPushMass},
            {"MaximalBunnyHopSpeed", 'f', &pm.MaximalBunnyHopSpeed},
            {"SlowdownDuringJump", 'f', &pm.SlowdownDuringJump},
            {"StrongAirControl", 'f', &pm.StrongAirControl},
            {"WeakAirControl", 'f', &pm.WeakAirControl},
            {"IceSlideModifier", 'f', &pm.IceSlideModifier},
            {"IceSlideAngleModifier", 'f', &pm.IceSlideAngleModifier},
            {"PlayerSpeedIce", 'f', &pm.PlayerSpeedIce},
            {"SlopeAngleToSlide", 'f', &pm.SlopeAngleToSlide},
            {"ShockedTime", 'f', &pm.ShockedTime},
            {"ExplosionShockedTime", 'f', &pm.ExplosionShockedTime},
        };
        ReadKeys(t, keys);
        // Applied after reading, so a zero or negative ShockedTime from the script is stored as
        // 0.00001; the multiplayer block gets the same rule.
        FloorPositive(pm.ShockedTime);
    }

    PhysicsTuning::MultiPlayerMove& mp = tuning.multiPlayerMove;
    // t is reused for each section, and each section is tested on its own, so one missing table
    // does not stop the others.
    t = subTable("MultiPlayerMove");
    if (t.IsTable()) {
        const TweakKey keys[] = {
            {"AbsoluteVerticalVelocityBelowWhichDoubleJumpHappens", 'f',
             &mp.AbsoluteVerticalVelocityBelowWhichDoubleJumpHappens},
            {"SecondsWhenYouCanBunnyHopAfterLanding", 'f', &mp.SecondsWhenYouCanBunnyHopAfterLanding},
            {"SecondsWhenYouCanBunnyHopBeforeLanding", 'f', &mp.SecondsWhenYouCanBunnyHopBeforeLanding},
            {"PlayerSpeed", 'f', &mp.PlayerSpeed},
            {"AccelerationWhenWalking", 'f', &mp.AccelerationWhenWalking},
            {"DecelerationWhenWalking", 'f', &mp.DecelerationWhenWalking},
            {"BunnyHopAcceleration", 'f', &mp.BunnyHopAcceleration},
            {"JumpStrength", 'f', &mp.JumpStrength},
            {"StairsUpSpeed", 'f', &mp.StairsUpSpeed},
            {"StairsDownSpeed", 'f', &mp.StairsDownSpeed},
            {"MaximalItemPushMass", 'f', &mp.MaximalItemPushMass},
            {"MaximalBunnyHopSpeed", 'f', &mp.MaximalBunnyHopSpeed},
            {"SlowdownDuringJump", 'f', &mp.SlowdownDuringJump},
            {"StrongAirControl", 'f', &mp.StrongAirControl},
            {"WeakAirControl", 'f', &mp.WeakAirControl},
            {"SlopeAngleToSlide", 'f', &mp.SlopeAngleToSlide},
            {"MinimalTimeBetweenBunnyHops", 'f', &mp.MinimalTimeBetweenBunnyHops},
            {"BunnyHopDifficulty", 'f', &mp.BunnyHopDifficulty},
            {"ShockedTime", 'f', &mp.ShockedTime},
            {"ExplosionShockedTime", 'f', &mp.ExplosionShockedTime},
            {"MinimalExplosionImpulse", 'f', &mp.MinimalExplosionImpulse},
            {"KnockbackMultiplier", 'f', &mp.KnockbackMultiplier},
            {"MaxStepHeightWhileInAir", 'f', &mp.MaxStepHeightWhileInAir},
            {"MaxStepHeight", 'f', &mp.MaxStepHeight},
            {"PhantomTolerance", 'f', &mp.PhantomTolerance},
            {"Overbounce", 'f', &mp.Overbounce},
            {"MaxTimeToZeroCamera", 'i', &mp.MaxTimeToZeroCamera},
            {"MinCameraCatchup", 'f', &mp.MinCameraCatchup},
            {"MaxCameraDiff", 'f', &mp.MaxCameraDiff},
            {"MaxCorrectPosSearchDist", 'f', &mp.MaxCorrectPosSearchDist},
            {"AlternateRocketJump", 'b', &mp.AlternateRocketJump},
            {"AlternateRocketJumpOnlyMyRockets", 'b', &mp.AlternateRocketJumpOnlyMyRockets},
            {"AlternateRocketJumpWorkAboveThisStrength", 'f', &mp.AlternateRocketJumpWorkAboveThisStrength},
        };
        ReadKeys(t, keys);
        // DecelerationWhenWalking is kept in 0..1; for example, a script value of 1.5 is stored as
        // 1.
        ClampUnit(mp.DecelerationWhenWalking);
        FloorPositive(mp.ShockedTime);
    }

    // Cfg is looked up in the globals directly, not under Tweak.
    t = globals.GetField("Cfg");
    if (t.IsTable()) {
        const TweakKey keys[] = {
            {"NetcodeEnemyPredictionInterpolation", 'b', &tuning.cfg.NetcodeEnemyPredictionInterpolation},
        };
        ReadKeys(t, keys);
        // The factor comes from ReadCfgNumber rather than from the table, and the cast narrows the
        // result to float.
        tuning.cfg.NetcodeEnemyPredictionInterpolationFactor =
            static_cast<float>(ReadCfgNumber({"NetcodeEnemyPredictionInterpolationFactor", 0, 1, 0, true}));
    }

    t = subTable("GlobalData");
    if (t.IsTable()) {
        const TweakKey keys[] = {
            {"Gravity", 'f', &tuning.globalData.Gravity},
            {"MinimalFallSpeedToDisableJump", 'f', &tuning.globalData.MinimalFallSpeedToDisableJump},
        };
        ReadKeys(t, keys);
    }

    PhysicsTuning::PromodePlayerMove& pr = tuning.promodePlayerMove;
    t = subTable("PromodePlayerMove");
    if (t.IsTable()) {
        const TweakKey keys[] = {
            {"PlayerSpeed", 'f', &pr.PlayerSpeed},
            {"StrafeSpeedModifier", 'f', &pr.StrafeSpeedModifier},
            {"JumpStrength", 'f', &pr.JumpStrength},
            {"MinimalFallSpeedToDisableJump", 'f', &pr.MinimalFallSpeedToDisableJump},
            {"GroundFriction", 'f', &pr.GroundFriction},
            {"StopSpeedFactor", 'f', &pr.StopSpeedFactor},
            {"GroundFrictionModifierNearFalls", 'f', &pr.GroundFrictionModifierNearFalls},
            {"AirAcceleration", 'f', &pr.AirAcceleration},
            {"GroundAcceleration", 'f', &pr.GroundAcceleration},
            {"AirMaxAccelerationSpeedModifier", 'f', &pr.AirMaxAccelerationSpeedModifier},
            {"Gravity", 'f', &pr.Gravity},
            {"DoubleJump", 'b', &pr.DoubleJump},
            {"SecondsYouHaveSameSpeedAfterLanding", 'f', &pr.SecondsYouHaveSameSpeedAfterLanding},
            {"HorizontalSpeedAfterLandingMultiplier", 'f', &pr.HorizontalSpeedAfterLandingMultiplier},
        };
        ReadKeys(t, keys);
    }

    PhysicsTuning::Underwater& uw = tuning.underwater;
    t = subTable("Underwater");
    if (t.IsTable()) {
        const TweakKey keys[] = {
            {"Gravity", 'f', &uw.Gravity},
            {"RaiseLinear", 'f', &uw.RaiseLinear},
            {"RaiseAngular", 'f', &uw.RaiseAngular},
            {"UnderwaterSpeed", 'f', &uw.UnderwaterSpeed},
            {"SpeedOfDecelerationUnderwater", 'f', &uw.SpeedOfDecelerationUnderwater},
            {"NormalizeMovementVectorUnderwater", 'b', &uw.NormalizeMovementVectorUnderwater},
        };
        ReadKeys(t, keys);
        // Both raise factors are kept at 1 or more; for example, 0.8 is stored as 1.
        AtLeastOne(uw.RaiseLinear);
        AtLeastOne(uw.RaiseAngular);
    }

    PhysicsTuning::ActiveMeshesDeactivator& de = tuning.activeMeshesDeactivator;
    t = subTable("ActiveMeshesDeactivator");
    if (t.IsTable()) {
        const TweakKey keys[] = {
            {"HighFrequencyMinimalLinearVelocity", 'f', &de.HighFrequencyMinimalLinearVelocity},
            {"HighFrequencyMinimalAngularVelocity", 'f', &de.HighFrequencyMinimalAngularVelocity},
            {"LowFrequencyMinimalLinearVelocity", 'f', &de.LowFrequencyMinimalLinearVelocity},
            {"LowFrequencyMinimalAngularVelocity", 'f', &de.LowFrequencyMinimalAngularVelocity},
        };
        ReadKeys(t, keys);
    }

    t = subTable("Glass");
    if (t.IsTable()) {
        const TweakKey keys[] = {
            {"MinimalGlassBreakMass", 'f', &tuning.glass.MinimalGlassBreakMass},
            {"MinimalGlassBreakSpeed", 'f', &tuning.glass.MinimalGlassBreakSpeed},
        };
        ReadKeys(t, keys);
    }

    // Runs whether or not any table was found, so every ApplyTweaks call resets the current speed
    // to PlayerSpeed.
    pm.CurrentPlayerSpeed = pm.PlayerSpeed;
}

namespace {

// The fields of the movement settings block in wire order (after the u16
// length): 34 floats, the bool, 3 floats.
template <class F>
void ForEachMoveField(PhysicsTuning& t, F f)
{
    // This order is the wire format. WriteMoveSettings and ReadMoveSettings both walk it, so
    // inserting, removing or moving an entry changes the block for both sides at once. The
    // callback returns false to stop the walk early.
    PhysicsTuning::MultiPlayerMove& mp = t.multiPlayerMove;
    PhysicsTuning::PromodePlayerMove& pr = t.promodePlayerMove;
    // 34 floats at 4 bytes each are 136 bytes. With the one-byte bool, the three tail floats and
    // the u16 length, the block is 2 + 136 + 1 + 12 = 151 bytes.
    float* floats[] = {
        &mp.AbsoluteVerticalVelocityBelowWhichDoubleJumpHappens,
        &mp.SecondsWhenYouCanBunnyHopAfterLanding,
        &mp.SecondsWhenYouCanBunnyHopBeforeLanding,
        &mp.PlayerSpeed,
        &mp.AccelerationWhenWalking,
        &mp.BunnyHopAcceleration,
        &mp.JumpStrength,
        &mp.StairsUpSpeed,
        &mp.StairsDownSpeed,
        &mp.MaximalItemPushMass,
        &mp.MaximalBunnyHopSpeed,
        &t.globalData.Gravity,
        &mp.MultiPlayerMinimalFallSpeedToDisableJump,
        &mp.SlowdownDuringJump,
        &mp.StrongAirControl,
        &mp.WeakAirControl,
        &t.playerMove.IceSlideModifier,
        &mp.SlopeAngleToSlide,
        &mp.MinimalTimeBetweenBunnyHops,
        &mp.BunnyHopDifficulty,
        &mp.ShockedTime,
        &mp.ExplosionShockedTime,
        &mp.MinimalExplosionImpulse,
        &pr.PlayerSpeed,
        &pr.StrafeSpeedModifier,
        &pr.JumpStrength,
        &pr.MinimalFallSpeedToDisableJump,
        &pr.GroundFriction,
        &pr.StopSpeedFactor,
        &pr.GroundFrictionModifierNearFalls,
        &pr.AirAcceleration,
        &pr.GroundAcceleration,
        &pr.AirMaxAccelerationSpeedModifier,
        &pr.Gravity,
    };
    // A false from f ends the walk at once, and the remaining fields are not visited.
    for (float* p : floats)
        if (!f(p, nullptr))
            return;
    // This is the only call where f receives a null float pointer and a bool pointer.
    if (!f(nullptr, &pr.DoubleJump))
        return;
    float* tail[] = {&pr.SecondsYouHaveSameSpeedAfterLanding, &pr.HorizontalSpeedAfterLandingMultiplier,
                     &mp.DecelerationWhenWalking};
    for (float* p : tail)
        if (!f(p, nullptr))
            return;
}

} // namespace

void PhysicsEngine::WriteMoveSettings(NetMessage& message)
{
    // The length slot is written as 0 here and patched once the size is known.
    int start = message.GetPosition();
    message.WriteU16(0);
    ForEachMoveField(tuning, [&message](float* f, bool* b) {
        if (f)
            message.WriteFloat(*f);
        else
            message.WriteU8(*b ? 1 : 0);
        // Always continues, so every field is written.
        return true;
    });
    // The stored length counts from start, so it includes its own two bytes: 151 for this layout.
    // The mask keeps only the low 16 bits.
    message.PatchU16(start, static_cast<uint16_t>((message.GetPosition() - start) & 0xFFFF));
}

void PhysicsEngine::ReadMoveSettings(NetMessage& message)
{
    int start = message.GetPosition();
    // Without room for the length, nothing is read and the position is left unchanged.
    if (message.GetRemaining() < 2)
        return;
    // end is where the block says it stops. Because the length includes its own two bytes, a
    // length of 151 puts end just after the last field.
    int end = start + message.ReadU16();
    ForEachMoveField(tuning, [&message, end](float* f, bool* b) {
        // A field the message does not hold whole is not read.
        if (message.GetRemaining() < (f ? 4 : 1))
            return false;
        if (f)
            *f = message.ReadFloat();
        else
            *b = message.ReadU8() != 0;
        // Stops once the position reaches end, so a shorter block updates only its leading fields.
        // Example: a length of 10 gives end = start + 10. After two floats the position is start +
        // 10, so the walk stops and the rest of tuning is unchanged.
        return message.GetPosition() < end;
    });
    // A block longer than the fields read, or a walk cut short, leaves bytes before end. These are
    // skipped, but the seek never goes past the message size.
    if (message.GetPosition() < end)
        message.Seek(end < message.GetSize() ? end : message.GetSize());
}

bool PhysicsEngine::Tick(float dt, bool skipObjectUpdate)
{
    bool stepped = false;
    // Every world is stepped even after one reports a step; stepped records whether any did.
    for (int i = 0; i < Worlds.Count(); ++i)
        if (Worlds[i]->Step(dt))
            stepped = true;
    // Object updates run only after all worlds have stepped, and each world is passed 0.
    if (!skipObjectUpdate)
        for (int i = 0; i < Worlds.Count(); ++i)
            Worlds[i]->UpdateObjects(0);
    // ResetPlayerSpeed is a one-shot request: it is honoured on the next tick and then cleared.
    if (tuning.playerMove.ResetPlayerSpeed) {
        tuning.playerMove.CurrentPlayerSpeed = tuning.playerMove.PlayerSpeed;
        tuning.playerMove.ResetPlayerSpeed = false;
    }
    return stepped;
}

void PhysicsEngine::StepAllWorlds(float dt)
{
    for (int i = 0; i < Worlds.Count(); ++i)
        Worlds[i]->StepAll(dt);
}

PhysicsWorld* PhysicsEngine::CreateWorld(World* owner, float deactivationPeriod, float minimumMovementSq)
{
    // The world gets this engine and its settings. Worlds keeps the pointer so the destructor can
    // delete any world still listed.
    PhysicsWorld* w = new PhysicsWorld(this, deactivationPeriod, minimumMovementSq);
    w->Owner = owner;
    Worlds.Push(w);
    return w;
}

PhysicsWorld* PhysicsEngine::CreateWorldFromHke(World* owner, const char* scenePath)
{
    // A plain world with deactivation period 5.0 and minimum movement 0.3, listed before the
    // scene's bodies are added.
    PhysicsWorld* w = CreateWorld(owner, 5.0f, 0.3f);
    w->LoadHkeScene(scenePath);
    return w;
}

void PhysicsEngine::RemoveWorld(PhysicsWorld* world)
{
    // Only the first match is removed and nothing is deleted; a pointer not in the list is
    // ignored.
    for (int i = 0; i < Worlds.Count(); ++i) {
        if (Worlds[i] == world) {
            Worlds.RemoveAt(i);
            return;
        }
    }
}

int PhysicsEngine::GetHavokBodyInfo(KitBody* body, Entity*& entity, int& joint) const
{
    // The owner comes from the body's owner property. A null body, or a body without an owner,
    // gives 0 and leaves both outputs untouched.
    Entity* owner = body ? body->GetPropertyPointer<Entity>(KIT_PROPERTY_OWNER) : nullptr;
    if (!owner)
        return 0;
    PhysicsObjectHooks* objects = PhysicsObjectHooks::GetInstance();
    // The owner's own physics object is checked first, so a body that is that object reports 1
    // even for a model.
    if (owner->physicsObject && objects->GetBody(owner->physicsObject) == body) {
        entity = owner;
        return 1;
    }
    // joint is written only on the ragdoll path; when 0 is returned, the caller's values stay as
    // they were.
    int j = -1;
    if (owner->type == ENTITY_MODEL && objects->GetRagdollJoint(owner, body, j)) {
        entity = owner;
        joint = j;
        return 2;
    }
    return 0;
}

int PhysicsEngine::GetHavokBodyBarrierInfo(KitBody* body) const
{
    if (!body || !body->IsFixed())
        return 0;
    if (body->GetFilterInfo() == 22)
        return 1;
    if (body->GetFilterInfo() == 27)
        return 2;
    return 0;
}

bool PhysicsEngine::BuildConvexHull(const Array<Vector3>& points, Array<Vector3>& vertices,
                                    Array<uint16_t>& indices) const
{
    KitHull hull;
    // Fewer than four faces cannot close a solid, and more than 65536 vertices would not fit the
    // u16 indices, whose highest value is 65535. These checks come before any output is reset, so
    // a failure leaves both arrays as they were.
    if (!hull.Compute(points.Data(), points.Count()) || hull.GetFaces().size() < 4 ||
        hull.GetVertices().size() > 65536)
        return false;
    vertices.Reset(0);
    for (const Vector3& v : hull.GetVertices())
        vertices.Push(v);
    indices.Reset(0);
    // Each hull face is a convex polygon: a fan of triangles.
    for (const std::vector<int>& face : hull.GetFaces()) {
        // A face of n vertices yields n - 2 triangles. For example, face [a,b,c,d] gives (a,c,b)
        // and (a,d,c), with the winding reversed from the face's own order.
        for (size_t k = 2; k < face.size(); ++k) {
            indices.Push(static_cast<uint16_t>(face[0]));
            indices.Push(static_cast<uint16_t>(face[k]));
            indices.Push(static_cast<uint16_t>(face[k - 1]));
        }
    }
    return true;
}

bool PhysicsEngine::SavePhysics(Stream& stream)
{
    // Layout is the token, the world count, each world's section in list order, then PlayerSpeed
    // and JumpStrength; LoadPhysics reads in the same order.
    if (!WriteToken(stream, kPhysicsEngineToken))
        return false;
    WriteValue(stream, static_cast<int32_t>(Worlds.Count()));
    for (int i = 0; i < Worlds.Count(); ++i)
        if (!Worlds[i]->Save(stream))
            return false;
    WriteValue(stream, tuning.playerMove.PlayerSpeed);
    WriteValue(stream, tuning.playerMove.JumpStrength);
    return true;
}

bool PhysicsEngine::LoadPhysics(Stream& stream)
{
    if (!ReadToken(stream, kPhysicsEngineToken))
        return false;
    int32_t count = 0;
    ReadValue(stream, count);
    // A section for another number of worlds belongs to another game.
    if (count != Worlds.Count())
        return false;
    // Worlds are matched by index, so the list must be in the same order as when the section was
    // saved.
    for (int i = 0; i < count; ++i)
        if (!Worlds[i]->Load(stream))
            return false;
    // Only these two tuning fields are restored; all others keep what ApplyTweaks or the network
    // set.
    ReadValue(stream, tuning.playerMove.PlayerSpeed);
    ReadValue(stream, tuning.playerMove.JumpStrength);
    return true;
}
