// The projection a Model's shadow map is drawn with: an orthographic view
// along the light that frames the Model's box.
#include "models/Model.h"
#include "world/Light.h"
#include "world/World.h"
#include "world/WorldHost.h"

namespace {

// The direction the light falls along.
Vector3 ShadowLightDirection(Model& model)
{
    World* w = model.world ? model.world : GetHostWorld();
    Vector3 direction = w ? w->defaultEnvironment.light.direction : Vector3(0.0f, -1.0f, 0.0f);
    if (model.lightCount > 0 && model.lights[0]) {
        direction = model.lights[0]->direction.Negated();
        if (model.lightCount > 1 && model.lights[1]) {
            // Towards the second light as the lighting fade goes on.
            const Vector3 second = model.lights[1]->direction.Negated();
            float t = model.lighting.fadeProgress;
            if (t > 1.0f)
                t = 1.0f;
            direction.x += (second.x - direction.x) * t;
            direction.z += (second.z - direction.z) * t;
        }
    }
    if (direction.Normalize() <= 1e-7f)
        direction = Vector3(0.0f, -1.0f, 0.0f);
    return direction;
}

} // namespace

void Model::UpdateShadowMatrix()
{
    const Vector3 centre = worldBox.GetCenter();
    const Vector3 forward = ShadowLightDirection(*this);
    const Vector3 right = forward.LeastAxis().Cross(forward).Normalized();
    const Vector3 up = forward.Cross(right);
    Vector3 extent = (worldBox.max - worldBox.min) * 0.5f;
    float radius = worldBox.min.IsValid() && worldBox.max.IsValid() ? extent.Length() : 1.0f;
    if (radius <= 1e-7f)
        radius = 1.0f;
    const float s = 1.0f / radius;
    // World to light space with the box centre at the origin, scaled so the
    // box fits the unit square.
    Matrix4 m = Matrix4::Identity();
    for (int r = 0; r < 3; r++) {
        m(r, 0) = right[r] * s;
        m(r, 1) = up[r] * s;
        m(r, 2) = forward[r] * s;
    }
    m(3, 0) = -right.Dot(centre) * s;
    m(3, 1) = -up.Dot(centre) * s;
    m(3, 2) = -forward.Dot(centre) * s;
    shadowMatrix = m;
}
