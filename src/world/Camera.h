#pragma once

#include "math/ConvexVolume.h"
#include "math/Matrix4.h"
#include "math/Vector3.h"

#include <cstdint>

// The viewing camera of a renderer: what the scripts drive (position,
// angles, view matrix), what drawing, picking and visibility read. The
// server has no renderer and so no camera.
struct Camera {
    // Bits of flags.
    static constexpr uint32_t kHideGame = 0x1;
    // The sky is being loaded.
    static constexpr uint32_t kSky = 0x2;
    static constexpr uint32_t kOcclusion = 0x4;
    static constexpr uint32_t kNetworkStats = 0x10;
    // The level editor is active.
    static constexpr uint32_t kEditing = 0x200000;
    static constexpr uint32_t kNoAntiPortalOcclusion = 0x400000;
    // No per-pixel or water techniques for this camera.
    static constexpr uint32_t kNoPerPixel = 0x800000;

    // Degrees to radians, as the camera converts its angles.
    static constexpr float kDegreesToRadians = 0.017453292f;

    Vector3 position = Vector3(0.0f, 0.0f, 0.0f);
    // Added to the position and to the angles whenever they are read.
    Vector3 positionDisplacement = Vector3(0.0f, 0.0f, 0.0f);
    Vector3 rotationDisplacement = Vector3(0.0f, 0.0f, 0.0f);
    // Degrees; see Update for how each turns the view.
    Vector3 angles = Vector3(0.0f, 0.0f, 0.0f);
    // Viewport in pixels.
    int32_t viewportWidth = 0;
    int32_t viewportHeight = 0;
    // World to view; of the projection only elements 0 and 5 matter to
    // picking; view-projection maps world to clip space (points as rows).
    Matrix4 view = Matrix4::Identity();
    Matrix4 projection = Matrix4::Identity();
    Matrix4 viewProjection = Matrix4::Identity();
    // Particles and billboards take their axes from it when a pass asks.
    Matrix4 secondView = Matrix4::Identity();
    // Six planes; 4 is the near plane, 5 the far one.
    ConvexVolume viewVolume;
    uint32_t flags = 0;
    uint8_t interpolate = 0;
    // A Model whose level of detail exceeds it draws with the one-bone shader.
    float lodThreshold = 0.0f;
    // From the tweak table: how far detail textures and skin shaders reach.
    float detailTextureDistance = 0.0f;
    float skinShaderLodDistance = 0.0f;

    Vector3 GetPosition() const { return position + positionDisplacement; }
    Vector3 GetAngles() const { return angles + rotationDisplacement; }
    const Vector3& GetRawAngles() const { return angles; }
    // Columns 0, 1 and 2 of the view matrix.
    Vector3 GetRightVector() const { return Column(0); }
    Vector3 GetUpVector() const { return Column(1); }
    Vector3 GetForwardVector() const { return Column(2); }

    // The turn of the angles: Ry(x) * Rz(z) * Rx(y), each angle in radians
    // (the x angle turns about Y, the y angle about X).
    static Matrix4 AngleRotation(const Vector3& radians);
    // view = translation(-position) * AngleRotation * scale(1, 1, -1), from
    // GetPosition and GetAngles; then UpdateViewVolume.
    void Update();
    // viewProjection = view * projection and the view volume from it: the
    // clip-space bounds -w <= x, y <= w and 0 <= z <= w as world planes,
    // facing out, in the order left, right, bottom, top, near, far. Whoever
    // sets the view or the projection calls it.
    void UpdateViewVolume();
    // view = translation(-position) * transposed rotation of q *
    // AngleRotation * scale(1, 1, -1), with its view volume; the next Update
    // drops the extra turn.
    void SetAdditionalRotation(const Quaternion& q);

private:
    Vector3 Column(int c) const { return Vector3(view(0, c), view(1, c), view(2, c)); }
};
