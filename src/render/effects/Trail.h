#pragma once

#include "core/SaveToken.h"
#include "core/String.h"
#include "math/Vector3.h"
#include "world/Entity.h"

#include <cstdint>

struct TrailType;
class Texture;

// A fading ribbon behind joints of its parent (or the parent's origin). Steps
// live in a ring; the stored points are world positions, so the trail's own
// matrix stays the identity.
class Trail : public Entity {
public:
    static constexpr int kEntityType = 10;
    static constexpr int kMaxPoints = 16;
    static constexpr int kRingSteps = 2000;
    static constexpr uint16_t kSaveToken = kTokenTrail;

    explicit Trail(TrailType* type);
    ~Trail() override;

    Trail(const Trail&) = delete;
    Trail& operator=(const Trail&) = delete;

    void SetScale(float s) override;
    void Render(void* device, int renderFlags) override;
    bool LoadEntity(Stream& stream) override;
    bool SaveEntity(Stream& stream) override;
    bool LoadState(Stream& stream) override;
    bool SaveState(Stream& stream) override;
    bool LoadSpawnParams(Stream& stream) override;
    bool SaveSpawnParams(Stream& stream) override;

    // Draws with this texture of "Trails/" instead of the definition's.
    void SetTexture(const String& name);
    void UpdateTransform(bool updateWorld) override;
    void Tick(float seconds) override;

    // Follows the named joints of a model parent; any other parent is
    // followed by its origin.
    void AttachToBones(Entity* model, const Array<String>& boneNames);
    // New buffers of capacity steps of n vectors each; head and tail stay.
    void Allocate(int32_t capacity, int32_t n);
    void FreeBuffers();

    // Stores a step once the attachment moved far enough.
    void UpdatePoints();
    // Drops expired steps, refits the boxes, and deletes a detached trail
    // that has at most one step left.
    void UpdateLife();

    // Vectors per stored step: the position and direction of a one-point
    // trail, or the attachment points.
    int32_t StepWidth() const { return pointsPerStep > 2 ? pointsPerStep : 2; }
    int32_t LiveSteps() const { return (head - tail + capacity) % capacity; }
    const Vector3* Step(int32_t i) const { return points + i * StepWidth(); }

    int32_t capacity = 1;
    Vector3* points = nullptr;
    float* lengths = nullptr;
    float trailScale = 1.0f;
    int32_t head = 0;
    int32_t tail = 0;
    int32_t joints[kMaxPoints] = {};
    Vector3 currentPoints[kMaxPoints];
    Vector3 lastPoints[kMaxPoints];
    int32_t pointsPerStep = 1;
    uint32_t colour = 0xFFFFFFFFu;
    TrailType* trailType;
    String textureName{""};
    Texture* texture = nullptr;
    // Seconds, or travelled length when the definition measures by length.
    float total = 0.0f;

private:
    // The trail's own part of the save section, after the Entity part.
    bool ReadBody(Stream& stream);
    bool WriteBody(Stream& stream);
    void WriteMultiPointStep(float moved);
    void WriteSinglePointStep(float moved);
};
