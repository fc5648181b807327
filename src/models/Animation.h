#pragma once

#include "core/Array.h"
#include "core/String.h"
#include "math/Matrix4.h"
#include "math/Quaternion.h"
#include "math/Vector3.h"

#include <cstdint>

class AnimatedMesh;
class Model;
class Stream;

// Turns a time into one world matrix per bone of its mesh's skeleton.
// Animations belong to their animated mesh and are shared by its Models.
class Animation {
public:
    Animation(const String& animName, AnimatedMesh* ownerMesh);
    Animation(const Animation&) = delete;
    Animation& operator=(const Animation&) = delete;
    virtual ~Animation() = default;

    // The bind pose with root applied to the roots.
    virtual void ComputePose(Array<Matrix4>& out, float time, Model* model, const Matrix4& root);
    // Reads the file body after its tag; false for a file that cannot be
    // used (the caller then drops the animation).
    virtual bool Load(Stream& stream, uint8_t loopFlag, float scale) = 0;
    virtual void SetMovementCurve(const String& trackName, uint32_t axisFlags) = 0;
    virtual Vector3 GetMovement(float time) = 0;
    virtual Quaternion GetMovementRotation(float time) = 0;
    // Non-zero when the animation has a movement curve.
    virtual uint32_t GetMovementCurveFlags() const { return 0; }

    String name;
    float length = 0.0f;
    uint8_t loop = 0;
    AnimatedMesh* owner;
};
