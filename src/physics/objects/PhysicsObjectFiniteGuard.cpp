// Keeps a body on the finite numbers. A NaN or an infinity in a body's pose
// or velocity would spread through its entity's box into zones, blasts and
// the replicated records; such a body is put back where its entity last
// stood, at rest, and the administrator is told once per object.
#include "physics/objects/PhysicsObject.h"

#include "core/AdminMessages.h"
#include "physics/kit/KitBody.h"
#include "world/Entity.h"

#include <cmath>

namespace {

bool Finite(const Vector3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

bool Finite(const Quaternion& q)
{
    return std::isfinite(q.w) && std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z);
}

} // namespace

bool PhysicsObject::BodyIsFinite() const
{
    return !body || (Finite(body->GetPosition()) && Finite(body->GetRotation()) &&
                     Finite(body->GetLinearVelocity()) && Finite(body->GetAngularVelocity()));
}

bool PhysicsObject::RestoreFiniteBody(Entity* owner)
{
    if (BodyIsFinite())
        return false;
    const Vector3 e = owner->GetPosition();
    const Quaternion q = owner->GetRotation();
    if (!Finite(e) || !Finite(q))
        return false;
    if (!nonFiniteReported) {
        nonFiniteReported = 1;
        PrintAdminMessage(stderr, "WARNING: The body of '%s' left the finite numbers; put back at %.2f,%.2f,%.2f\n",
                          owner->name.c_str(), static_cast<double>(e.x), static_cast<double>(e.y),
                          static_cast<double>(e.z));
    }
    PutBodyAtRest(e, q);
    return true;
}
