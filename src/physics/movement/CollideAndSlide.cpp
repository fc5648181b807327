// Collide-and-slide of the player box: sweeps against what the controller's
// phantom tracks, slides along what it hits, climbs steps, keeps off other
// players' bodies and applies gravity; beside it the floor ray, the repair
// of a stuck position and the prediction of a remote player between inputs.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/LogFile.h"
#include "core/SystemInfo.h"
#include "math/Quaternion.h"
#include "physics/world/FloorCheckCollector.h"
#include "physics/kit/KitBody.h"
#include "physics/kit/KitVector.h"
#include "physics/kit/KitWorld.h"
#include "physics/world/PhysicsTuning.h"
#include "physics/movement/PlayerController.h"
#include "physics/movement/PlayerControllerPhantom.h"

namespace {

// Units per second squared. Each use subtracts kGravity times milliseconds over 1000 from
// velocity.y, so 25 ms lowers it by 0.73575.
constexpr float kGravity = 29.43f;
// Removing slightly more than the into-surface component leaves the velocity pointing a little
// away from the surface.
constexpr float kOverbounce = 1.01f;
constexpr int kSweepPasses = 4;
constexpr float kLadderBackOff = 0.7f;
// Parts are capped at 25 ms, which also keeps moveTime within its uint8_t.
constexpr int kLongestPart = 25;
// Only positions above this height are stored as the last known good position.
constexpr float kLowestGoodHeight = -397.0f;
constexpr float kPi = 3.1415927f;
// A sweep stops this far short of what it hits: the cast may end a hair
// inside a surface, and a box left inside would count as stuck.
constexpr float kSkin = 0.002f;

// Example: velocity (0,-10,0) and normal (0,1,0) give a dot of -10, so velocity becomes (0,0.1,0).
void Slide(Vector3& velocity, const Vector3& normal)
{
    velocity -= normal * (velocity.Dot(normal) * kOverbounce);
}

// Only x and z count, so a climbed step does not count as distance covered.
float HorizontalDistanceSq(const Vector3& a, const Vector3& b)
{
    float dx = a.x - b.x;
    float dz = a.z - b.z;
    return dx * dx + dz * dz;
}

// The box the phantom must cover for a move by disp: the path widened by
// the margin, then by the player's half extents.
void SweptBox(const Vector3& position, const Vector3& disp, float margin, float extraUp, const Vector3& halfExtents,
              Vector3& lo, Vector3& hi)
{
    // Each axis grows only on the side the move goes. Example: x 0, disp.x -2, margin 0.1 gives
    // lo.x -2.1 and hi.x 0 before the half extents are added. A zero displacement widens hi.
    lo = position;
    hi = position;
    for (int i = 0; i < 3; ++i) {
        if (disp[i] < 0.0f)
            lo[i] += disp[i] - margin;
        else
            hi[i] += disp[i] + margin;
    }
    hi.y += extraUp;
    lo -= halfExtents;
    hi += halfExtents;
}

// Example: a diff of 40000 becomes -25535, and -40000 becomes 25535.
int16_t WrapYaw(int diff)
{
    if (diff >= 32768)
        diff -= 65535;
    else if (diff < -32768)
        diff += 65535;
    return static_cast<int16_t>(diff);
}

} // namespace

void PlayerController::SetSweepBox(const Vector3& lo, const Vector3& hi)
{
    // Sweeps see only what the phantom covers, so this must come before Sweep.
    phantom->SetBox(lo, hi);
}

int PlayerController::Sweep(const Vector3& from, const Vector3& to, float& fraction, Vector3& normal)
{
    // A negative record means no hit; otherwise fraction is the fraction of from-to travelled
    // before the hit.
    int record = phantom->FindClosestHit(halfExtents, from, to, fraction, normal);
    float length = (to - from).Length();
    // The skin is turned into a fraction of this sweep, floored at 0. For a length of 0.5, 0.004
    // is taken off. A zero-length sweep keeps its fraction.
    if (record >= 0 && length > 0.0f)
        fraction = std::max(0.0f, fraction - kSkin / length);
    return record;
}

void PlayerController::MoveSplit(PlayerMoveRecord& record, uint32_t ms)
{
    // Example: 51 ms splits into 25 and 26, and the 26 splits into 13 and 13.
    if (ms > static_cast<uint32_t>(kLongestPart)) {
        MoveSplit(record, ms >> 1);
        MoveSplit(record, ms - (ms >> 1));
        return;
    }
    record.moveTime = static_cast<uint8_t>(ms);
    // Ladder movement applies only inside a ladder zone, and only while bit 32 of the actions is
    // clear.
    if (!(savedInput.actions & 32) && InLadderZone())
        MoveOnLadder(record);
    else
        MoveAndSlide(record);
}

void PlayerController::MoveAndSlide(PlayerMoveRecord& record)
{
    const PhysicsTuning::MultiPlayerMove& mp = tuning.multiPlayerMove;
    Vector3 disp = record.velocity * (static_cast<float>(record.moveTime) / 1000.0f);
    // StepUp and StepDown read maximumStep, so it is set before any sweep of this part.
    maximumStep = falling ? mp.MaxStepHeightWhileInAir : mp.MaxStepHeight;
    Vector3 lo, hi;
    // One box per part serves every pass and step, so it includes the step headroom.
    SweptBox(record.position, disp, mp.PhantomTolerance, maximumStep, halfExtents, lo, hi);
    SetSweepBox(lo, hi);

    SweepRecord start;
    start.moveTime = record.moveTime;
    start.position = record.position;
    start.velocity = record.velocity;
    start.cameraFix = record.cameraFix;
    // stepHeight is in hundredths. Example: stepHeight 30 at y 5 gives stepBase 4.7.
    start.stepBase = record.position.y - static_cast<float>(record.stepHeight) * 0.01f;

    SweepRecord result = start;
    // After a step, the move is retried without stepping. The flat result wins unless the stepped
    // one went strictly farther horizontally, so ties go to flat.
    if (SweepAndSlide(result, true)) {
        SweepRecord flat = start;
        SweepAndSlide(flat, false);
        if (!(HorizontalDistanceSq(flat.position, start.position) < HorizontalDistanceSq(result.position, start.position)))
            result = flat;
    }

    record.moveTime = result.moveTime;
    record.position = result.position;
    record.velocity = result.velocity;
    record.cameraFix = result.cameraFix;
    // Example: y 5.0 over stepBase 4.7 gives rise 30, so stepHeight is 30. The value is capped at
    // 255 and is 0 when not above the base.
    float rise = (result.position.y - result.stepBase) * 100.0f;
    record.stepHeight = result.position.y > result.stepBase ? static_cast<uint8_t>(std::min(255.0f, std::floor(rise)))
                                                            : 0;
    UpdateCameraFix(record);
}

bool PlayerController::AvoidBlockingBodies(SweepRecord& s)
{
    const std::vector<KitBody*>& blocking = phantom->GetBlockingBodies();
    // No blocking bodies leaves the velocity unchanged.
    if (blocking.empty())
        return true;
    Vector3 dir = KitNormalize3(Vector3(s.velocity.x, 0.0f, s.velocity.z));
    bool haveNegative = false, havePositive = false;
    float negativeBest = 0.0f, positiveBest = 0.0f;
    Vector3 blockNormal(0.0f, 0.0f, 0.0f);
    bool above = false;
    for (KitBody* other : blocking) {
        Vector3 d = other->GetPosition() - s.position;
        float dy = d.y;
        d.y = 0.0f;
        // Bodies beyond two half widths horizontally, or not ahead of the horizontal motion, are
        // skipped.
        if (d.Length() > 2.0f * halfExtents.x || dir.Dot(d) <= 0.0f)
            continue;
        bool isAbove = dy >= 0.0f;
        d = KitNormalize3(d);
        // The sign of the cross product's y tells which side of the motion a body lies on. On each
        // side the body nearest straight ahead is kept.
        Vector3 c = Vector3::Cross(dir, d);
        if (c.y < 0.0f) {
            if (!haveNegative || c.y > negativeBest) {
                haveNegative = true;
                negativeBest = c.y;
                blockNormal = d;
                above = isAbove;
            }
        } else if (!havePositive || c.y <= positiveBest) {
            havePositive = true;
            positiveBest = c.y;
            blockNormal = d;
            above = isAbove;
        }
        if (haveNegative && havePositive) {
            // Wedged between two players: no move in this part.
            ++externalInfluence;
            // The sweep then returns false with time and position untouched.
            return false;
        }
    }
    if (haveNegative || havePositive) {
        // blockNormal points from the player toward the last chosen body, so sliding removes the
        // approach toward it. A body above stops rising, and one below stops falling.
        Slide(s.velocity, blockNormal);
        ++externalInfluence;
        if (above && s.velocity.y > 0.0f)
            s.velocity.y = 0.0f;
        if (!above && s.velocity.y < 0.0f)
            s.velocity.y = 0.0f;
    }
    return true;
}

bool PlayerController::SweepPass(SweepRecord& s, float& spent, Vector3& normal)
{
    Vector3 disp = s.velocity * (static_cast<float>(s.moveTime) / 1000.0f);
    Vector3 target = s.position + disp;
    float t;
    if (Sweep(s.position, target, t, normal) < 0) {
        s.position = target;
        return false;
    }
    // Example: moveTime 20 and t 0.37 give spent 7.4, and moveTime drops by floor(7.4) to 13.
    spent = static_cast<float>(s.moveTime) * t;
    s.moveTime = static_cast<uint8_t>(s.moveTime - static_cast<int>(std::floor(spent)));
    s.position = s.position + disp * t;
    return true;
}

bool PlayerController::SweepAndSlide(SweepRecord& s, bool allowStep)
{
    if (s.moveTime == 0)
        return false;
    const Vector3 startVel = s.velocity;
    float climbed = 0.0f;
    if (!AvoidBlockingBodies(s))
        return false;
    for (int pass = 0; pass < kSweepPasses; ++pass) {
        float spent;
        Vector3 n;
        if (!SweepPass(s, spent, n))
            break;
        // Gravity here covers only the time spent up to the hit. The rest is added after the loop,
        // including the whole remaining time of a pass that missed.
        s.velocity.y -= kGravity * spent / 1000.0f;
        // A normal whose |y| is below slideCosine counts as a wall. Only walls trigger a step.
        bool steep = std::fabs(n.y) < slideCosine;
        // At most one step per sweep. A failed step disables stepping for later passes.
        if (allowStep && climbed == 0.0f && steep) {
            climbed = StepUp(s);
            if (climbed > 0.0f)
                continue;
            allowStep = false;
        }
        Slide(s.velocity, n);
        // The loop stops once sliding has turned the velocity against its starting direction, so a
        // corner cannot bounce the player back.
        if (startVel.Dot(s.velocity) < 0.0f)
            break;
    }
    // A climb is always undone by StepDown, which settles the box on the step or back down.
    if (climbed != 0.0f)
        StepDown(s, climbed);
    s.velocity.y -= kGravity * static_cast<float>(s.moveTime) / 1000.0f;
    s.moveTime = 0;
    // The result tells MoveAndSlide whether a flat retry is needed.
    return climbed != 0.0f;
}

float PlayerController::StepUp(SweepRecord& s)
{
    // In the air, the climb is measured from the current height. On the ground, nothing more is
    // climbed once the box is maximumStep above stepBase.
    if (!onGround)
        s.stepBase = s.position.y;
    else if (s.position.y >= s.stepBase + maximumStep)
        return 0.0f;
    Vector3 up = s.position;
    up.y = s.stepBase + maximumStep;
    float t;
    Vector3 n;
    // Example: stepBase 4.7, maximumStep 0.5 and y 5.0 target 5.2. With the way clear, the box
    // climbs 0.2.
    if (Sweep(s.position, up, t, n) < 0)
        t = 1.0f;
    if (t <= 0.0f)
        return 0.0f;
    // StepDown restores these, so the climb itself uses no vertical speed or time.
    stepVerticalVelocity = s.velocity.y;
    stepMoveTime = s.moveTime;
    if (s.velocity.y < 0.0f)
        s.velocity.y = 0.0f;
    float old = s.position.y;
    s.position = s.position + (up - s.position) * t;
    return s.position.y - old;
}

void PlayerController::StepDown(SweepRecord& s, float rise)
{
    Vector3 down = s.position;
    down.y -= rise;
    float t;
    Vector3 n;
    // With nothing below, the full rise is dropped again.
    if (Sweep(s.position, down, t, n) < 0) {
        s.position = down;
    } else {
        s.position = s.position + (down - s.position) * t;
        // stepBase follows a lower landing or any non-steep surface landed on.
        if (s.position.y < s.stepBase)
            s.stepBase = s.position.y;
        else if (std::fabs(n.y) > slideCosine)
            s.stepBase = s.position.y;
        // Example: rise 0.2 stopped after 0.05 keeps 0.15, which is added to cameraFix.
        float kept = s.position.y - down.y;
        if (kept > 0.0f)
            s.cameraFix += kept;
    }
    s.velocity.y = stepVerticalVelocity;
    s.moveTime = stepMoveTime;
}

void PlayerController::MoveOnLadder(PlayerMoveRecord& record)
{
    const PhysicsTuning::MultiPlayerMove& mp = tuning.multiPlayerMove;
    Vector3 disp = record.velocity * (static_cast<float>(record.moveTime) / 1000.0f);
    Vector3 lo, hi;
    // The box includes the back-off distance so StepAwayFromWall's sweep stays inside it. No
    // headroom is added, because the ladder does not step up.
    SweptBox(record.position, disp, mp.PhantomTolerance + kLadderBackOff, 0.0f, halfExtents, lo, hi);
    SetSweepBox(lo, hi);
    for (;;) {
        uint8_t prevTime = record.moveTime;
        SweepRecord start;
        start.moveTime = record.moveTime;
        start.position = record.position;
        start.velocity = record.velocity;
        start.cameraFix = record.cameraFix;
        start.stepBase = record.position.y;
        SweepRecord result = start;
        if (SweepOnLadder(result, true)) {
            SweepRecord flat = start;
            SweepOnLadder(flat, false);
            // Here the stepped result is kept unless the flat one goes farther by at least 0.005
            // in squared 3D distance, so ties favour the step.
            if (!((flat.position - start.position).LengthSquared() <
                  0.005f + (result.position - start.position).LengthSquared()))
                result = flat;
        }
        record.moveTime = result.moveTime;
        record.position = result.position;
        record.velocity = result.velocity;
        // A ladder keeps no step base.
        record.stepHeight = 0;
        if (record.moveTime == 0)
            break;
        // A part that spent no time zeroes the velocity and ends the loop, so it cannot spin
        // forever.
        if (record.moveTime >= prevTime) {
            record.velocity = Vector3(0.0f, 0.0f, 0.0f);
            break;
        }
    }
    UpdateCameraFix(record);
}

bool PlayerController::SweepOnLadder(SweepRecord& s, bool allowStep)
{
    if (s.moveTime == 0)
        return false;
    const Vector3 startVel = s.velocity;
    bool stepped = false;
    Vector3 offset(0.0f, 0.0f, 0.0f);
    if (!AvoidBlockingBodies(s))
        return false;
    for (int pass = 0; pass < kSweepPasses; ++pass) {
        float spent;
        Vector3 n;
        // A miss has used the whole time, so moveTime is cleared. No gravity is applied on a
        // ladder.
        if (!SweepPass(s, spent, n)) {
            s.moveTime = 0;
            break;
        }
        bool steep = std::fabs(n.y) < slideCosine;
        if (allowStep && !stepped && steep) {
            if (StepAwayFromWall(s.position, s.velocity, offset)) {
                stepped = true;
                continue;
            }
            allowStep = false;
        }
        Slide(s.velocity, n);
        if (startVel.Dot(s.velocity) < 0.0f)
            break;
    }
    if (stepped)
        StepBackToWall(s.position, offset);
    return stepped;
}

bool PlayerController::StepAwayFromWall(Vector3& position, const Vector3& velocity, Vector3& offsetOut)
{
    Vector3 d = KitNormalize3(Vector3(velocity.x, 0.0f, velocity.z));
    // Without horizontal motion there is no way to back off.
    if (d.LengthSquared() == 0.0f)
        return false;
    // The back-off is against the horizontal motion, and is cut short by any hit.
    Vector3 off = d * -kLadderBackOff;
    float t;
    Vector3 n;
    if (Sweep(position, position + off, t, n) < 0)
        t = 1.0f;
    position += off * t;
    offsetOut = off * t;
    // Any distance backed off counts as a step.
    return t > 0.0f;
}

void PlayerController::StepBackToWall(Vector3& position, const Vector3& offset)
{
    float t;
    Vector3 n;
    if (Sweep(position, position - offset, t, n) < 0)
        t = 1.0f;
    // The box returns along the same offset, stopping at a hit.
    position -= offset * t;
}

void PlayerController::UpdateCameraFix(PlayerMoveRecord& record) const
{
    const PhysicsTuning::MultiPlayerMove& mp = tuning.multiPlayerMove;
    if (record.cameraFix > 0.0f) {
        // Example: MaxTimeToZeroCamera 100, moveTime 20 and cameraFix 0.3 give a catch-up of 0.06,
        // raised to MinCameraCatchup if that is larger.
        if (static_cast<int32_t>(record.moveTime) >= mp.MaxTimeToZeroCamera) {
            record.cameraFix = 0.0f;
        } else {
            float catchUp = record.cameraFix * static_cast<float>(record.moveTime) /
                            static_cast<float>(mp.MaxTimeToZeroCamera);
            if (catchUp < mp.MinCameraCatchup)
                catchUp = mp.MinCameraCatchup;
            record.cameraFix = record.cameraFix > catchUp ? record.cameraFix - catchUp : 0.0f;
        }
    }
    if (record.cameraFix > mp.MaxCameraDiff)
        record.cameraFix = mp.MaxCameraDiff;
}

void PlayerController::CheckFloor(Vector3& normalOut)
{
    if (!body || !world)
        return;
    // The body is hidden from its own ray. The mark is removed only when this call added it, so an
    // existing mark stays.
    bool marked = !body->HasProperty(KIT_PROPERTY_NO_TRACE);
    if (marked)
        body->SetProperty(KIT_PROPERTY_NO_TRACE, 1);
    // Example: halfExtents.y 0.55 casts from 0.45 above the centre to 0.75 below.
    Vector3 from = state.position + Vector3(0.0f, 4.5f / 5.5f * halfExtents.y, 0.0f);
    Vector3 to = state.position - Vector3(0.0f, 7.5f / 5.5f * halfExtents.y, 0.0f);
    KitRayHit hit;
    FloorCheckCollector collector(from, to, hit);
    world->CastRay(from, to, collector);
    // normalOut is unchanged when the ray hits nothing.
    if (collector.GetHitBody())
        normalOut = KitNormalize3(hit.normal);
    if (marked)
        body->RemoveProperty(KIT_PROPERTY_NO_TRACE);
}

bool PlayerController::IsPositionFree()
{
    SetSweepBox(state.position - halfExtents, state.position + halfExtents);
    float t;
    Vector3 n;
    // With a box exactly the player's size, a zero-length sweep finds anything overlapping the
    // box.
    return Sweep(state.position, state.position, t, n) < 0;
}

void PlayerController::ValidatePosition()
{
    if (IsPositionFree()) {
        if (state.position.y > kLowestGoodHeight)
            lastKnownGoodPosition = state.position;
        return;
    }
    ++externalInfluence;
    const Vector3 stuck = state.position;
    const Vector3 diff = state.position - lastKnownGoodPosition;
    // The last good position is tried only when it differs by more than 0.001 on some axis.
    if (std::fabs(diff.x) > 0.001f || std::fabs(diff.y) > 0.001f || std::fabs(diff.z) > 0.001f) {
        state.position = lastKnownGoodPosition;
        if (IsPositionFree()) {
            gLog.Printf("Moved from position (%f,%f,%f) to last known good: (%f,%f,%f)\n", stuck.x, stuck.y, stuck.z,
                        state.position.x, state.position.y, state.position.z);
            return;
        }
    }
    const float radius = tuning.multiPlayerMove.MaxCorrectPosSearchDist;
    for (int attempt = 0; attempt < 3; ++attempt) {
        Vector3 jitter;
        for (int i = 0; i < 3; ++i)
            jitter[i] = (2.0f * static_cast<float>(rand()) / 2147483648.0f - 1.0f) * radius;
        state.position = lastKnownGoodPosition + jitter;
        if (IsPositionFree()) {
            gLog.Printf("Moved randomly from position (%f,%f,%f) to last known good: (%f,%f,%f)\n", stuck.x, stuck.y,
                        stuck.z, state.position.x, state.position.y, state.position.z);
            // A free jittered spot becomes the new last good position.
            lastKnownGoodPosition = state.position;
            return;
        }
    }
    // When every attempt fails, the player goes back to the last good position even though it is
    // blocked.
    state.position = lastKnownGoodPosition;
    gLog.Printf("Position validation problem!!!\n");
}

void PlayerController::PredictMove(bool interpolate)
{
    PredictMove(interpolate, GetTime());
}

void PlayerController::PredictMove(bool interpolate, uint32_t now)
{
    if (actionTime == 0 || !body || !body->IsInWorld())
        return;
    // An age on the wrapping clock: a stamp ahead of now predicts nothing.
    const int32_t since = static_cast<int32_t>(now - actionTime);
    // Example: now 1000 and actionTime 1200 give since -200, so nothing is predicted. Ages over
    // 500 ms count as 1 ms.
    uint32_t elapsed = since > 0 ? static_cast<uint32_t>(since) : 0;
    if (elapsed > 500)
        elapsed = 1;
    if (elapsed == 0)
        return;
    // The copy is moved so state stays untouched. Only its cameraFix is used, through
    // scriptCameraFix.
    PlayerMoveRecord copy = state;
    MoveSplit(copy, elapsed);
    Vector3 p = state.position;
    float gap = (displayPosition - p).Length();
    // Gaps between 0.003 and 3 blend toward the old display position with weight f.
    if (interpolate && gap > 0.003f && gap < 3.0f) {
        float f = tuning.cfg.NetcodeEnemyPredictionInterpolationFactor;
        p = p * (1.0f - f) + displayPosition * f;
    }
    displayPosition = p;
    int diff = cameraYaw - smoothedYaw;
    if (diff != 0) {
        diff = WrapYaw(diff);
        // Each call covers a third of the gap. Example: cameraYaw 1000 and smoothedYaw 0 give 330.
        smoothedYaw = WrapYaw(smoothedYaw + static_cast<int>(static_cast<float>(diff) * 0.33f));
    }
    Quaternion rotation;
    // 32768 yaw units map to π radians, so 16384 is π/2.
    rotation.FromAxisAngle(static_cast<float>(smoothedYaw) * kPi / 32768.0f, Vector3(0.0f, 1.0f, 0.0f));
    scriptCameraFix = copy.cameraFix;
    body->SetRotation(rotation);
    body->SetPosition(p);
}
