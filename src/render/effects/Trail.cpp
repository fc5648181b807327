/*
 * Keeps a ring of sampled attachment positions for a trail entity and drops them by age.
 * UpdateTransform samples currentPoints from the parent's origin (plus the offset in position) or
 * from its joints. Tick then advances total: UpdatePoints writes the sample as a new step or over
 * the newest one, and UpdateLife drops old steps and refits the boxes. head is the next slot to
 * write and tail the oldest kept step; head == tail means empty, and a write that reaches tail
 * pushes tail on, so at most capacity - 1 steps live. lengths[i] holds total when step i was
 * written, so a step's age is (total - lengths[i]) / lifeTime.
 */
#include "render/effects/Trail.h"

#include "math/TransformCoord.h"
#include "models/Model.h"
#include "render/effects/EffectHelpers.h"
#include "render/effects/TrailType.h"
#include "world/World.h"

#include <cstdlib>

namespace {

// Moves every face of a box out by r.
void Widen(AABB& box, float r)
{
    box.min = box.min - Vector3(r, r, r);
    box.max = box.max + Vector3(r, r, r);
}

}  // namespace

Trail::Trail(TrailType* type) : Entity(kEntityType), trailType(type)
{
    for (int i = 0; i < kMaxPoints; i++) {
        currentPoints[i] = Vector3(0.0f, 0.0f, 0.0f);
        lastPoints[i] = Vector3(0.0f, 0.0f, 0.0f);
    }
    renderPass = 4;
    localBox.Reset();
    AddRadius(localBox, type->width * trailScale);
    worldBox = AABB(localBox, matrix);
}

Trail::~Trail() { FreeBuffers(); }

void Trail::SetScale(float s) { trailScale = s; }

// The pointers are reset after free, so a second call, or the destructor after an Allocate, frees
// nothing twice.
void Trail::FreeBuffers()
{
    free(points);
    free(lengths);
    points = nullptr;
    lengths = nullptr;
}

void Trail::Allocate(int32_t steps, int32_t n)
{
    FreeBuffers();
    capacity = steps;
    // The layout is steps × n vectors, n per step in order. calloc zeroes every step, so unwritten
    // lengths read 0.
    points = static_cast<Vector3*>(calloc(static_cast<size_t>(steps) * n, sizeof(Vector3)));
    lengths = static_cast<float*>(calloc(static_cast<size_t>(steps), sizeof(float)));
}

void Trail::AttachToBones(Entity* model, const Array<String>& boneNames)
{
    RegisterChild(model, this, true, -1);
    if (Model* m = model->AsModel()) {
        // The joint arrays hold kMaxPoints; further names are ignored.
        pointsPerStep = boneNames.Count() < kMaxPoints ? boneNames.Count() : kMaxPoints;
        // Steps are StepWidth wide, at least 2, so a one-bone list still has room for a position
        // and a direction.
        Allocate(kRingSteps, StepWidth());
        for (int i = 0; i < pointsPerStep; i++) {
            joints[i] = m->GetJointIndex(boneNames[i].Text());
            jointIndex = static_cast<int8_t>(joints[i]);
        }
    } else {
        // pointsPerStep 0 sends UpdateTransform down its first branch, which follows the parent's
        // matrix origin.
        pointsPerStep = 0;
        Allocate(kRingSteps, 2);
    }
}

void Trail::UpdateTransform(bool updateWorld)
{
    if (!parent || !followParent)
        return;
    Model* model = parent->AsModel();
    // With zero or one point, the first point is the parent's origin, or its joint when exactly
    // one bone was named and the parent is a model.
    if (pointsPerStep <= 1) {
        Matrix4 base = parent->matrix;
        if (pointsPerStep == 1 && model)
            base = model->GetJointMatrix(joints[0]);
        currentPoints[0] = base.GetTranslation();
        // The offset is carried through the rigid matrix built from base and then added. A zero
        // offset skips that matrix work.
        if (position.x != 0.0f || position.y != 0.0f || position.z != 0.0f) {
            Matrix4 rigid;
            rigid.SetRigid(base);
            currentPoints[0] = currentPoints[0] + TransformCoord(rigid, position);
        }
    } else if (model) {
        for (int i = 0; i < pointsPerStep; i++)
            currentPoints[i] = model->GetJointMatrix(joints[i]).GetTranslation();
    }
    // World zones are refreshed only when asked and only while the trail is in a world.
    if (updateWorld && world)
        world->UpdateEntityZones(this);
}

void Trail::Tick(float seconds)
{
    // Time-measured trails age by seconds here; length-measured ones add the distance moved
    // whenever a step is written.
    if (!trailType->constLen)
        total += seconds;
    UpdatePoints();
    UpdateLife();
}

void Trail::UpdatePoints()
{
    if (!points)
        return;
    // Movement is measured on the first point only, against its position at the last step written.
    const float moved = (currentPoints[0] - lastPoints[0]).Length();
    if (pointsPerStep >= 2)
        WriteMultiPointStep(moved);
    else
        WriteSinglePointStep(moved);
    worldBox = localBox;
}

void Trail::WriteMultiPointStep(float moved)
{
    const float w = trailType->width * trailScale;
    int32_t next;
    // An empty ring takes its first sample as a new step: refreshing "the
    // newest step" there would revive never-written steps.
    if (moved >= w * 0.25f || head == tail) {
        if (trailType->constLen)
            total += moved;
        lastPoints[0] = currentPoints[0];
        // For example, with width 2 and scale 1, a move of 0.5 or more starts a step. With
        // capacity 2000, head 1999 wraps next to 0.
        next = (head + 1) % capacity;
    } else {
        // A shorter move rewrites the newest step: head steps back one, the write lands there, and
        // head = next restores it. For example, head 5 writes step 4 and stays at 5.
        next = head;
        head = (head + capacity - 1) % capacity;
    }
    Vector3* step = points + head * StepWidth();
    for (int i = 0; i < pointsPerStep; i++) {
        step[i] = currentPoints[i];
        localBox.AddPoint(currentPoints[i]);
    }
    lengths[head] = total;
    head = next;
    // The ring is full when head catches tail, and the oldest step is dropped.
    if (head == tail)
        tail = (tail + 1) % capacity;
}

void Trail::WriteSinglePointStep(float moved)
{
    const float w = trailType->width * trailScale;
    // One-point trails need half the width of travel, twice the multi-point threshold.
    if (moved < w * 0.5f)
        return;
    if (trailType->constLen)
        total += moved;
    lastPoints[0] = currentPoints[0];
    const int32_t next = (head + 1) % capacity;
    Vector3* step = points + head * 2;
    step[0] = currentPoints[0];
    Vector3 direction(0.0f, 0.0f, 0.0f);
    // Direction points from the previous step. The first step of an empty ring skips this and
    // stores the zero vector.
    if (head != tail) {
        const Vector3* previous = points + ((head + capacity - 1) % capacity) * 2;
        direction = currentPoints[0] - previous[0];
        // A move too short to give a direction reuses the previous step's stored direction.
        if (direction.Length() < 1e-7f)
            direction = previous[1];
        direction.Normalize();
    }
    // Render crosses this direction with the view ray to set the ribbon's sides.
    step[1] = direction;
    lengths[head] = total;
    head = next;
    if (head == tail)
        tail = (tail + 1) % capacity;
    localBox.AddPoint(currentPoints[0]);
}

void Trail::UpdateLife()
{
    const float life = trailType->lifeTime;
    if (points) {
        // Stops at the first unexpired step, so tail ends on the newest expired step. For example,
        // with life 1 and total 10, lengths 8.0, 8.5 and 9.2 have ages 2, 1.5 and 0.8, so tail
        // moves to the 8.5 step.
        for (int32_t i = tail; i != head; i = (i + 1) % capacity) {
            if ((total - lengths[i]) / life > 1.0f)
                tail = i;
            else
                break;
        }
        // One more step is dropped when the newest and oldest kept steps were written more than
        // two lifetimes apart.
        if (tail != head && lengths[(head + capacity - 1) % capacity] - lengths[tail] > 2.0f * life)
            tail = (tail + 1) % capacity;

        worldBox.Reset();
        const int32_t n = pointsPerStep >= 2 ? pointsPerStep : 1;
        // The box is rebuilt from kept steps only: n points per step, or just the stored position
        // for a one-point trail.
        for (int32_t i = tail; i != head; i = (i + 1) % capacity)
            for (int j = 0; j < n; j++)
                worldBox.AddPoint(Step(i)[j]);
        // A one-point trail stores only its centre line, so the box grows by half the drawn width.
        if (pointsPerStep <= 1 && !worldBox.IsEmpty())
            Widen(worldBox, trailType->width * trailScale * 0.5f);
        localBox = worldBox;
    }
    // Zero or one kept step draws nothing, so such a trail counts as finished, but only a detached
    // trail in a world is deleted.
    const bool finished = tail == head || (tail + 1) % capacity == head;
    if (finished && !parent && world)
        world->DeleteEntityDelayed(this);
}
