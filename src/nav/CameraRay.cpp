#include "nav/CameraRay.h"

#include "math/Vector4.h"
#include "world/Camera.h"

#include <cmath>

Ray CameraRay(const Camera& camera, int x, int y)
{
    // Of the projection only the x and y scales (elements 0 and 5) matter.
    const float* projection = camera.projection.Data();
    const Vector3 d((2.0f * float(x) / float(camera.viewportWidth) - 1.0f) / projection[0],
                    -((2.0f * float(y) / float(camera.viewportHeight) - 1.0f) / projection[5]), 1.0f);
    const Matrix4 inverse = camera.view.Inverse();
    return Ray(inverse.GetTranslation(), inverse.TransformVector(d));
}

float DistanceToRayLine(const Ray& ray, const Vector3& p)
{
    return Vector3::Cross(p - ray.origin, ray.direction).Length() / ray.direction.Length();
}

bool ProjectsIntoRect(const Camera& camera, const Vector3& p, const int* rect)
{
    const Vector4 t = camera.viewProjection.TransformVector4(Vector4(p, 1.0f));
    // Only points in front of the viewer.
    if (!(t.z > 0.0f))
        return false;
    // Pixels truncated toward zero, compared as floats so that a point
    // projected far off the screen cannot overflow an integer.
    const float r = 1.0f / t.w;
    const float sx = std::trunc((t.x * r + 1.0f) * float(camera.viewportWidth) / 2.0f);
    const float sy = std::trunc((1.0f - t.y * r) * float(camera.viewportHeight) / 2.0f);
    return float(rect[0]) <= sx && sx < float(rect[1]) && float(rect[2]) <= sy && sy < float(rect[3]);
}
