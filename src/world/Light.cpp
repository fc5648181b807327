/*
 * A light entity that sizes its bounds from its range or, for a projector, from its view frustum,
 * and rates how strongly it reaches an entity for lighting and shading. Range, type and position
 * feed UpdateTransform, which rebuilds localBox and the projector's planes and texture matrix
 * before the base entity update. A dynamic light also holds a slot in the host world's
 * dynamicLights list, and a projector holds a texture from the material system; the destructor
 * gives both back. Save records and spawn parameters share one settings layout, read into locals
 * and applied through ApplyLoaded.
 */
#include "world/Light.h"

#include "core/SaveToken.h"
#include "render/materials/MaterialSystem.h"
#include "world/WorldRender.h"
#include "world/RecordReader.h"
#include "world/RecordWriter.h"
#include "world/World.h"
#include "world/WorldHost.h"

#include <cmath>

namespace {

// Gives the projector texture back to the material system and forgets it.
void ReleaseProjectorTexture(Light& light) {
    if (!light.projectorTexture) {
        return;
    }
    if (MaterialSystem* materials = HostMaterialSystem()) {
        materials->ReleaseTexture(light.projectorTexture, false);
    }
    light.projectorTexture = nullptr;
}

}

Light::Light() : Entity(ENTITY_LIGHT) {
    colour.SetPacked(0xFFFFFFFFu);
    projectorVolume.SetFromBox(AABB(Vector3(-1.0f, -1.0f, -1.0f), Vector3(1.0f, 1.0f, 1.0f)));
    projectorMatrix = Matrix4::Identity();
    flags |= ENTITY_FLAG_NODRAW;
    renderPass = 4;
    localBox = AABB(Vector3(-range, -range, -range), Vector3(range, range, range));
    worldBox = localBox;
}

Light::~Light() {
    if (flags & LIGHT_FLAG_DYNAMIC) {
        // Clears this light's entry in the host world's dynamic list before the light is
        // forgotten.
        SetDynamic(false);
    }
    // No list may keep a light that is gone (environments and the lights
    // chosen by entities hold plain pointers). Lights embedded in
    // environments have no index and are never listed.
    if (index > 0) {
        if (World* w = GetHostWorld()) {
            w->ForgetLight(this);
        }
        // The light's own world is asked separately only when it differs from the host world, so
        // no world is asked twice.
        if (world && world != GetHostWorld()) {
            world->ForgetLight(this);
        }
    }
    ReleaseProjectorTexture(*this);
}

void Light::SetType(int t) {
    lightType = t;
    flags |= ENTITY_FLAG_NODRAW;
}

void Light::SetRange(float r) {
    range = r;
    UpdateTransform(true);
}

void Light::SetDynamic(bool on) {
    // Returning on an unchanged state keeps a dynamic light from taking a second slot.
    if (on == ((flags & LIGHT_FLAG_DYNAMIC) != 0)) {
        return;
    }
    World* w = GetHostWorld();
    if (on) {
        flags |= LIGHT_FLAG_DYNAMIC;
        if (w) {
            // Without a host world the flag is set but no slot is taken.
            dynamicSlot = w->dynamicLights.PushToFreeSlot(this);
        }
    } else {
        flags &= ~LIGHT_FLAG_DYNAMIC;
        // The slot is cleared only while it still holds this light, so a stale index never empties
        // another light's entry.
        if (w && dynamicSlot >= 0 && dynamicSlot < w->dynamicLights.Count() &&
            w->dynamicLights[dynamicSlot] == this) {
            w->dynamicLights[dynamicSlot] = nullptr;
        }
        dynamicSlot = -1;
    }
}

void Light::SetFakeSpecular(bool on) {
    if (on) {
        flags |= LIGHT_FLAG_FAKESPECULAR;
    } else {
        flags &= ~LIGHT_FLAG_FAKESPECULAR;
    }
}

void Light::SetProjector(const String& textureName) {
    // Returns when the name is unchanged, including empty to empty; any other name releases the
    // old texture and loads the new one.
    if (textureName.Length() == projectorTextureName.Length() &&
        (textureName.Length() == 0 || textureName == projectorTextureName)) {
        return;
    }
    projectorTextureName = textureName;
    ReleaseProjectorTexture(*this);
    if (textureName.Length() > 0) {
        if (MaterialSystem* materials = HostMaterialSystem()) {
            // Without a material system the name is kept but projectorTexture stays null.
            projectorTexture = materials->LoadTexture(textureName, 0, 0);
        }
    }
}

void Light::UpdateTransform(bool updateWorld) {
    if (lightType == LIGHT_PROJECTOR) {
        UpdateProjector();
    } else {
        // Non-projector lights get a cube of half-size range: range 5 gives -5..5 on each axis.
        localBox = AABB(Vector3(-range, -range, -range), Vector3(range, range, range));
    }
    Entity::UpdateTransform(updateWorld);
}

Matrix4 MakeLookAt(const Vector3& eye, const Vector3& target, const Vector3& up) {
    // z points from target to eye, and the final scale flips it so the viewing direction maps to
    // +z; the translation sits in the fourth row.
    Vector3 z = (eye - target).Normalized();
    Vector3 x = Vector3::Cross(up, z).Normalized();
    Vector3 y = Vector3::Cross(z, x);
    Matrix4 m(Vector4(x.x, y.x, z.x, 0.0f), Vector4(x.y, y.y, z.y, 0.0f), Vector4(x.z, y.z, z.z, 0.0f),
              Vector4(-x.Dot(eye), -y.Dot(eye), -z.Dot(eye), 1.0f));
    return m * Matrix4::MakeScale(Vector3(1.0f, 1.0f, -1.0f));
}

Matrix4 MakePerspective(float angle, float w, float h, float nearPlane, float farPlane) {
    float t = std::tan(angle);
    float q = farPlane / (farPlane - nearPlane);
    // Depth maps the near plane to 0 and the far plane to 1 after the divide by w: z = far gives q
    // * (far - near) = far, divided by far is 1.
    return Matrix4(Vector4(1.0f / t, 0.0f, 0.0f, 0.0f), Vector4(0.0f, (w / t) / h, 0.0f, 0.0f),
                   Vector4(0.0f, 0.0f, q, 1.0f), Vector4(0.0f, 0.0f, -nearPlane * q, 0.0f));
}

void Light::UpdateProjector() {
    // outerCone holds the cosine of the cone's half angle: 0.5 gives 60 degrees, and tan(60
    // degrees) about 1.73 sets the frustum width.
    float h = std::acos(outerCone);
    Matrix4 view = MakeLookAt(position, position + direction, Vector3(0.0f, 1.0f, 0.0f));
    Matrix4 proj = MakePerspective(h, 1.0f, 1.0f, 0.1f, range);
    Matrix4 m = view * proj;
    auto e = [&m](int r, int c) { return m(r, c); };
    // Each plane pairs the fourth column of the combined matrix with another column: left and
    // right from column 0, bottom and top from column 1, near from column 2 alone and far from
    // column 3 minus column 2.
    Plane p[6] = {
        Plane(-e(0, 3) - e(0, 0), -e(1, 3) - e(1, 0), -e(2, 3) - e(2, 0), e(3, 3) + e(3, 0)),
        Plane(e(0, 0) - e(0, 3), e(1, 0) - e(1, 3), e(2, 0) - e(2, 3), e(3, 3) - e(3, 0)),
        Plane(e(0, 1) - e(0, 3), e(1, 1) - e(1, 3), e(2, 1) - e(2, 3), e(3, 3) - e(3, 1)),
        Plane(-e(0, 3) - e(0, 1), -e(1, 3) - e(1, 1), -e(2, 3) - e(2, 1), e(3, 3) + e(3, 1)),
        Plane(-e(0, 2), -e(1, 2), -e(2, 2), e(3, 2)),
        Plane(e(0, 2) - e(0, 3), e(1, 2) - e(1, 3), e(2, 2) - e(2, 3), e(3, 3) - e(3, 2)),
    };
    projectorVolume.count = 6;
    for (int i = 0; i < 6; i++) {
        p[i].Normalize();
        projectorVolume.planes[i] = p[i];
    }
    AABB box;
    // One plane from each pair is intersected, giving the eight frustum corners; a triple whose
    // normals are close to coplanar is skipped.
    for (int i = 0; i < 2; i++) {
        for (int j = 2; j < 4; j++) {
            for (int k = 4; k < 6; k++) {
                Vector3 ni = p[i].Normal(), nj = p[j].Normal(), nk = p[k].Normal();
                Vector3 jk = Vector3::Cross(nj, nk);
                float t = ni.Dot(jk);
                if (std::fabs(t) >= 1e-7f) {
                    Vector3 point = (jk * p[i].w + Vector3::Cross(nk, ni) * p[j].w +
                                     Vector3::Cross(ni, nj) * p[k].w) *
                                    (1.0f / t);
                    box.AddPoint(point);
                }
            }
        }
    }
    // The corners are made relative to the light's position; an empty box is left unshifted.
    if (!box.IsEmpty()) {
        box.min = box.min - position;
        box.max = box.max - position;
    }
    localBox = box;
    // Maps x and y from -1..1 to 0..1 after the divide by w, with y flipped: x = -1 gives 0, and y
    // = 1 gives 0.
    Matrix4 bias = Matrix4::MakeScale(Vector3(0.5f, -0.5f, 0.0f)) * Matrix4::MakeTranslation(0.5f, 0.5f, 1.0f);
    projectorMatrix = m * bias;
}

float Light::Reach(Entity* e) {
    Vector3 toEntity = e->GetCenter() - GetWorldPosition();
    float d = toEntity.Length();
    float k = 1.0f;
    // Directional lights always reach fully, and unknown types never reach.
    switch (lightType) {
    case LIGHT_DIRECTIONAL:
        return 1.0f;
    case LIGHT_POINT:
        break;
    case LIGHT_PROJECTOR: {
        // An entity at the light's own position gets cosine 0.
        float c = d > 0.0f ? direction.Dot(toEntity * (1.0f / d)) : 0.0f;
        if (outerCone > c) {
            return 0.0f;
        }
        // Between the cones the factor runs from 0 at outerCone to 1 at innerCone: outer 0.8,
        // inner 0.9 and c 0.85 give 0.5.
        k = c > innerCone ? 1.0f : (outerCone - c) / (outerCone - innerCone);
        break;
    }
    default:
        return 0.0f;
    }
    if (d > range) {
        return 0.0f;
    }
    if (d > falloffStart) {
        // Linear falloff from falloffStart to range: range 10, falloffStart 6 and d 8 give (8 -
        // 10) / (6 - 10) = 0.5.
        return k * (d - range) / (falloffStart - range);
    }
    return k;
}

float Light::GetInfluence(Entity* e) {
    return e ? Reach(e) * intensity : 0.0f;
}

void Light::ComputeShading(Entity* e, Vector4 out[2]) {
    // A null entity or a type outside the known range leaves out untouched.
    if (!e || lightType < LIGHT_DIRECTIONAL || lightType > LIGHT_PROJECTOR) {
        return;
    }
    Vector3 towards = direction * -1.0f;
    if (lightType != LIGHT_DIRECTIONAL) {
        towards = GetWorldPosition() - e->GetCenter();
        float length = towards.Length();
        if (length > 0.0f) {
            towards = towards * (1.0f / length);
        }
    }
    out[0] = Vector4(towards.x, towards.y, towards.z, 1.0f);
    // The colour components are divided by 255: r 255, intensity 1 and reach 0.5 give 0.5.
    float scale = intensity * Reach(e) / 255.0f;
    out[1] = Vector4(colour.r * scale, colour.g * scale, colour.b * scale, colour.a * scale);
}

// The light type is not written here; callers write it just before, since ReadSettings reads it
// first.
void Light::WriteSettings(RecordWriter& out) {
    out.I32(static_cast<int32_t>(colour.GetValue()));
    out.F32(intensity);
    out.Vec3(direction);
    out.F32(outerCone);
    out.F32(innerCone);
    out.F32(range);
    out.F32(falloffStart);
    out.Str(projectorTextureName);
}

bool Light::ReadSettings(RecordReader& in, uint32_t& typeOut, int32_t& colourOut) {
    typeOut = in.U32();
    colourOut = in.I32();
    float inten = in.F32();
    Vector3 dir = in.Vec3();
    float outer = in.F32(), inner = in.F32(), r = in.F32(), fs = in.F32();
    String texture("");
    in.Str(texture);
    // Every field is read into a local first, so a short stream leaves the light unchanged.
    if (!in.Ok()) {
        return false;
    }
    intensity = inten;
    direction = dir;
    outerCone = outer;
    innerCone = inner;
    range = r;
    falloffStart = fs;
    // The name is cleared first so that SetProjector does not take the loaded name as already
    // applied.
    projectorTextureName = String("");
    if (texture.Length() > 0) {
        SetProjector(texture);
    }
    return true;
}

void Light::ApplyLoaded(uint32_t loadedFlags, uint32_t loadedType, int32_t packedColour) {
    lightType = static_cast<int32_t>(loadedType);
    colour.SetPacked(static_cast<uint32_t>(packedColour));
    if (loadedFlags & LIGHT_FLAG_DYNAMIC) {
        // The dynamic bit is cleared first so that SetDynamic(true) is not a no-op and takes a
        // slot in the host world's list.
        flags &= ~LIGHT_FLAG_DYNAMIC;
        SetDynamic(true);
    }
    // Rebuilds the bounds, and for a projector its frustum, from the loaded range and type.
    SetRange(range);
}

bool Light::SaveEntity(Stream& stream) {
    RecordWriter out(stream);
    out.U32(ENTITY_LIGHT);
    out.Str(fileName);
    out.Str(name);
    out.F32(scale);
    out.U8(0);
    if (!out.U16(kTokenLight)) {
        return false;
    }
    if (!Entity::SaveEntity(stream)) {
        return false;
    }
    out.I32(static_cast<int32_t>(flags));
    out.Vec3(position);
    out.U32(static_cast<uint32_t>(lightType));
    WriteSettings(out);
    return out.Ok();
}

bool Light::LoadEntity(Stream& stream) {
    // The stream starts at the token; whoever creates the entity reads the creation header that
    // SaveEntity writes first.
    if (!CheckToken(stream, kTokenLight, kTokenFailLight)) {
        return false;
    }
    if (!Entity::LoadEntity(stream)) {
        return false;
    }
    RecordReader in(stream);
    uint32_t f = static_cast<uint32_t>(in.I32());
    Vector3 p = in.Vec3();
    uint32_t t = 0;
    int32_t packed = 0;
    if (!in.Ok() || !ReadSettings(in, t, packed)) {
        return false;
    }
    flags = f;
    // The position is set before ApplyLoaded, so the projector frustum is built at the loaded
    // position.
    SetPosition(p);
    ApplyLoaded(f, t, packed);
    return true;
}

bool Light::SaveSpawnParams(Stream& stream) {
    if (!Entity::SaveSpawnParams(stream)) {
        return false;
    }
    RecordWriter out(stream);
    out.U32(static_cast<uint32_t>(lightType));
    WriteSettings(out);
    return out.Ok();
}

bool Light::LoadSpawnParams(Stream& stream) {
    if (!Entity::LoadSpawnParams(stream)) {
        return false;
    }
    RecordReader in(stream);
    uint32_t t = 0;
    int32_t packed = 0;
    if (!ReadSettings(in, t, packed)) {
        return false;
    }
    // The flags the light holds now decide whether it registers as dynamic.
    ApplyLoaded(flags, t, packed);
    return true;
}
