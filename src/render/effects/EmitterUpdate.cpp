// How an emitter emits its particles and evolves them every tick.
#include "render/effects/EmitterDefinition.h"

#include "render/effects/ParticlePool.h"
#include "render/materials/Texture.h"
#include "world/Entity.h"

#include <climits>
#include <cstdlib>

namespace {

// The process-wide rand(), so that a seeded run repeats.
float Draw(const FloatRange& r)
{
    // Equal bounds return at once without calling rand(), so a fixed range takes no value from the
    // sequence.
    if (r.min == r.max)
        return r.min;
    // t grows with rand() from 0, and the result runs from max toward min; t = 0 gives max.
    const float t = float(double(rand()) / 2147483648.0);
    return r.max + t * (r.min - r.max);
}

Vector3 Draw(const VectorRange& r)
{
    Vector3 v;
    // Axes are drawn z, then y, then x, so a seeded run depends on this order.
    v.z = Draw(FloatRange{r.min.z, r.max.z});
    v.y = Draw(FloatRange{r.min.y, r.max.y});
    v.x = Draw(FloatRange{r.min.x, r.max.x});
    return v;
}

float Lerp(float a, float b, float t)
{
    return a + (b - a) * t;
}

Vector3 Lerp(const Vector3& a, const Vector3& b, float t)
{
    return a + (b - a) * t;
}

// Truncation toward zero kept inside the int range (also for NaN, which gives 0).
int ClampedInt(double value)
{
    if (!(value > double(INT_MIN)))
        return value != value ? 0 : INT_MIN;
    if (value >= double(INT_MAX))
        return INT_MAX;
    return int(value);
}

// One correction per axis: a coordinate past one side re-enters from the other.
float Wrap(float v, float low, float high)
{
    // Only one width is added or subtracted: with low 0 and high 10, 12 becomes 2 but 25 becomes
    // 15.
    if (v > high)
        return v - (high - low);
    if (v < low)
        return v + (high - low);
    return v;
}

}  // namespace

// Fills every per-particle field from the definition's ranges; the order of the Draw calls fixes
// which rand() values each field takes, and both velocities are turned by the emitter's rotation.
void EmitterDefinition::SpawnParticle(Particle& p)
{
    p.endVelocity = rotation.RotateVector(Draw(endVelocity));
    p.startVelocity = rotation.RotateVector(Draw(startVelocity));
    p.velocity = p.startVelocity;
    p.acceleration = Draw(acceleration);
    p.accumulatedAcceleration = Vector3(0.0f, 0.0f, 0.0f);
    // With colour over life, Update sets the colour each tick from color.min to color.max, so no
    // draw is spent here.
    if (!HasFlag(kColorOverLife))
        p.color = Draw(color);
    p.rotationSpeed = Draw(rotationSpeed);
    p.rotationAngle = 0.0f;
    p.lifetime = Draw(lifetime);
    p.age = 0.0f;
    p.animationTime = 0.0f;
    p.sizeAtDeath = Draw(endSize);
    p.sizeAtBirth = Draw(startSize);
    p.frame = 0;
    if (type == kSparkType) {
        p.thickness = Draw(thickness);
        p.length = Draw(length);
    }
}

void EmitterDefinition::Update(float dt)
{
    // Without a detail level the emitter runs at 2; 0 stops spawning and lets immortal particles
    // expire, 1 halves the particle cap.
    const int detail = detailLevel ? *detailLevel : 2;
    bounds.Reset();
    int max = maxParticles;
    spawnTimer += dt;
    if (detail == 1 && max > 1)
        max /= 2;

    int due = 0;
    if (detail != 0 && spawnTimer >= spawnInterval) {
        // The due count is the number of intervals, rounded: spawnTimer 0.25 with spawnInterval
        // 0.1 gives 2.5 + 0.5 = 3.
        due = ClampedInt(double(spawnTimer) / double(spawnInterval) + 0.5);
        // The count is cut first to the emitter's cap, then to the shared pool's capacity.
        if (int64_t(due) + liveCount >= max)
            due = max - liveCount;
        if (int64_t(due) + pool->liveCount > ParticlePool::kCapacity - 1)
            due = ParticlePool::kCapacity - pool->liveCount;
        // Only the spawned intervals leave the timer: 0.25 - 0.3 leaves -0.05, and a cut count
        // leaves the surplus for later ticks.
        spawnTimer -= float(due) * spawnInterval;
    }
    // Without kEvolve the emitter is a burst: once it has spawned max particles it spawns no more.
    const bool burstDone = !HasFlag(kEvolve) && spawnedCount >= max;
    if (HasFlag(kDying) || burstDone)
        due = 0;

    for (int i = 0; i < due; i++) {
        Particle* p = pool->Alloc();
        // A failed allocation is skipped without touching the list or the counts.
        if (!p)
            continue;
        p->previous = lastParticle;
        p->next = nullptr;
        if (lastParticle)
            lastParticle->next = p;
        else
            firstParticle = p;
        lastParticle = p;
        // Spawn points are spread along the emitter's move this tick: with due 4, t is 0.25, 0.5,
        // 0.75 and 1 from previousPosition to position.
        const float t = float(i + 1) / float(due);
        p->position = Lerp(previousPosition, position, t) + rotation.RotateVector(Draw(positionRange));
        SpawnParticle(*p);
        pool->liveCount++;
        liveCount++;
        spawnedCount++;
        // The first update advances a new particle by only part of the tick: with dt 0.1 and due 4
        // the steps are 0, 0.025, 0.05 and 0.075.
        p->firstStep = float(i) * (dt / float(due));
    }

    for (Particle* p = firstParticle; p;) {
        Particle* next = p->next;
        // Any firstStep above -1 is a fresh particle's first step; the -2 written at the end of
        // the loop makes later ticks use dt.
        const float step = p->firstStep > -1.0f ? p->firstStep : dt;
        p->age += step;
        if (p->age > p->lifetime) {
            // Immortal particles restart their life instead of dying, unless the emitter is dying
            // or detail is 0.
            if (immortal != 0 && !HasFlag(kDying) && detail != 0) {
                p->age = 0.0f;
            } else {
                (p->previous ? p->previous->next : firstParticle) = p->next;
                (p->next ? p->next->previous : lastParticle) = p->previous;
                // The particle has been unlinked just above, with the head or tail pointer patched
                // when it sat at an end.
                pool->Free(p);
                pool->liveCount--;
                liveCount--;
                p = next;
                continue;
            }
        }
        const float f = p->age / p->lifetime;
        const float percent = f * 100.0f;

        // Velocity holds startVelocity before velocityBlend.min percent of life, blends up to
        // velocityBlend.max, then holds endVelocity: with lifetime 2 and blend 20..60, age 0.8
        // gives u = (0.8 - 0.4) / 0.8 = 0.5.
        if (percent < velocityBlend.min) {
            p->velocity = p->startVelocity;
        } else if (percent < velocityBlend.max) {
            const float u = (p->age - p->lifetime * velocityBlend.min * 0.01f) /
                            ((velocityBlend.max - velocityBlend.min) * 0.01f * p->lifetime);
            p->velocity = Lerp(p->startVelocity, p->endVelocity, u);
        } else {
            p->velocity = p->endVelocity;
        }
        // The acceleration sum is kept apart and added after the blend resets velocity, so its
        // effect grows with age.
        p->accumulatedAcceleration += p->acceleration * step;
        p->velocity += p->accumulatedAcceleration;

        // Alpha ramps from alphaStart to alphaMiddle before fadeTimes.min percent, holds, then
        // ramps to alphaEnd: with lifetime 1, fadeTimes 10..80 and alphas 0, 1, 0, ages 0.05 and
        // 0.9 both give 0.5.
        if (percent < fadeTimes.min) {
            p->alpha = alphaStart + (alphaMiddle - alphaStart) * p->age / (p->lifetime * fadeTimes.min * 0.01f);
        } else if (percent < fadeTimes.max) {
            p->alpha = alphaMiddle;
        } else {
            const float b = p->lifetime * fadeTimes.max * 0.01f;
            p->alpha = alphaMiddle + (alphaEnd - alphaMiddle) * (p->age - b) / (p->lifetime - b);
        }

        p->position += p->velocity * step;
        // An immortal emitter with an owner pins every particle to the owner's position,
        // overriding the motion above.
        if (immortal != 0 && owner)
            p->position = owner->GetPosition();
        if (HasFlag(kWarp)) {
            const Vector3 low = position + positionRange.min;
            const Vector3 high = position + positionRange.max;
            p->position.x = Wrap(p->position.x, low.x, high.x);
            p->position.y = Wrap(p->position.y, low.y, high.y);
            p->position.z = Wrap(p->position.z, low.z, high.z);
        }
        p->size = Lerp(p->sizeAtBirth, p->sizeAtDeath, f);
        if (p->rotationSpeed != 0.0f)
            p->rotationAngle += p->rotationSpeed * step;
        if (HasFlag(kColorOverLife))
            p->color = Lerp(color.min, color.max, f);
        // Nearly invisible particles stay out of the bounds; each visible one adds a cube of
        // half-size size around it.
        if (p->alpha > 0.001f) {
            const Vector3 extent(p->size, p->size, p->size);
            bounds.AddPoint(p->position - extent);
            bounds.AddPoint(p->position + extent);
        }
        if (texture && texture->frameCount != 0) {
            p->animationTime += step;
            // Kept a valid frame index even for a negative rate.
            const int count = texture->frameCount;
            // With animationTime 0.5, rate -6 and 4 frames, -3 % 4 is -3, and adding 4 gives frame
            // 1.
            p->frame = (ClampedInt(double(p->animationTime) * double(textureAnimationRate)) % count + count) % count;
        }
        p->firstStep = -2.0f;
        p = next;
    }

    // The emitter switches itself off once no particle is left and it is dying or has finished its
    // burst.
    if (liveCount <= 0 && (HasFlag(kDying) || (!HasFlag(kEvolve) && spawnedCount >= max)))
        SetFlag(kActive, false);
}
