#pragma once

#include "math/Vector4.h"
#include "world/Camera.h"

// A viewer at `eye` looking along +z with a 640 x 480 viewport and unit
// projection scales: screen point (320, 240) looks straight ahead and
// (480, 240) along (0.5, 0, 1). Its view-projection keeps x and y and sets
// w = z, so a point in front projects to (x / z, y / z) and lands on pixel
// ((x / z + 1) * 320, (1 - y / z) * 240) (positions relative to the eye).
inline Camera TestCamera(const Vector3& eye = Vector3(0, 0, 0))
{
    Camera camera;
    camera.position = eye;
    camera.viewportWidth = 640;
    camera.viewportHeight = 480;
    camera.view = Matrix4::MakeTranslation(-eye.x, -eye.y, -eye.z);
    camera.projection = Matrix4::Identity();
    const Matrix4 perspective(Vector4(1, 0, 0, 0), Vector4(0, 1, 0, 0), Vector4(0, 0, 1, 1), Vector4(0, 0, 0, 0));
    camera.viewProjection = camera.view * perspective;
    return camera;
}
