#include "nav/CameraRay.h"

#include "world/Camera.h"

Ray CameraRay(const Camera& camera, int x, int y)
{
    // Of the projection only the x and y scales (elements 0 and 5) matter.
    const float* projection = camera.projection.Data();
    const Vector3 d((2.0f * float(x) / float(camera.viewportWidth) - 1.0f) / projection[0],
                    -((2.0f * float(y) / float(camera.viewportHeight) - 1.0f) / projection[5]), 1.0f);
    const Matrix4 inverse = camera.view.Inverse();
    return Ray(inverse.GetTranslation(), inverse.TransformVector(d));
}
