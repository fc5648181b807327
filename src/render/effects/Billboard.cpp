// Billboard save section (little-endian, after the creation header: u32 type
// 8, String file name, String entity name, f32 scale, u8 0):
//   u16 token 24208
//   Entity section
//   f32 x 3 position, f32 x 4 rotation x, y, z, w
//   u32 flags, u32 blend mode
//   u32 count including the NUL, then the texture name's bytes
//   u32 colour, packed ARGB
//   f32 x 12 fade timer, fade-in time, fade-out time, intensity, maximum
//            intensity, distance, far distance, near distance, far size,
//            near size, maximum distance, trace offset
//   i32 x 2 was visible, occluded
//   f32 x 2 frame time, trace timer
// The spawn-parameter record is the Entity's followed by the rows from the
// flags on.
#include "render/effects/Billboard.h"

#include "core/LogFile.h"
#include "core/SaveToken.h"
#include "math/AABB.h"
#include "math/TransformCoord.h"
#include "physics/world/PhysicsWorld.h"
#include "render/Renderer.h"
#include "render/device/ApplyTextureTransform.h"
#include "render/device/RenderDevice.h"
#include "render/device/RenderState.h"
#include "render/device/TextureTransformState.h"
#include "render/effects/DynamicVertexBuffer.h"
#include "render/effects/EffectHelpers.h"
#include "render/effects/EffectVertex.h"
#include "render/materials/MaterialSystem.h"
#include "render/materials/Texture.h"
#include "world/Camera.h"
#include "world/Environment.h"
#include "world/RecordReader.h"
#include "world/RecordWriter.h"
#include "world/World.h"
#include "world/WorldHost.h"
#include "world/WorldRender.h"

namespace {
// Plain billboards and coronas draw in different render passes; SetCorona switches between them.
constexpr int32_t kPassPlain = 4;
constexpr int32_t kPassCorona = 6;
// Stands in for zero or negative fade times and maximum intensity, because UpdateFade divides by
// all three.
constexpr float kMinimumFade = 0.0001f;
// Smallest bounds radius, so a tiny or zero-sized billboard still gets a box of radius 0.2.
constexpr float kMinimumRadius = 0.2f;
// Texture-stage operations and arguments of the shader scripts.
constexpr uint8_t kOpModulate = 5;
constexpr uint8_t kArgDiffuse = 2;
constexpr uint8_t kFilterBilinear = 3;
}  // namespace

// Starts as opaque white in the plain pass, sized from farSize, with a zero-radius local box.
Billboard::Billboard() : Entity(ENTITY_BILLBOARD)
{
    colour.Set(255, 255, 255, 255);
    size = farSize;
    localBox.Reset();
    AddRadius(localBox, 0.0f);
    renderPass = kPassPlain;
}

void Billboard::SetCorona(bool on)
{
    billboardFlags = on ? (billboardFlags | kFlagCorona) : (billboardFlags & ~kFlagCorona);
    // The pass follows the flag, so the two stay matched only when set through this method.
    renderPass = on ? kPassCorona : kPassPlain;
}

void Billboard::SetTexture(const char* newName, uint32_t textureFlags)
{
    MaterialSystem* materials = HostMaterialSystem();
    // A non-null name replaces textureName and loads that texture when a material system exists;
    // without a material system the texture pointer is left as it was.
    if (newName) {
        textureName = String(newName);
        if (materials)
            texture = materials->LoadTexture(textureName, textureFlags, 0);
        return;
    }
    // A null name releases the current texture and clears the pointer; textureName keeps its old
    // text.
    if (texture && materials)
        materials->ReleaseTexture(texture, false);
    texture = nullptr;
}

void Billboard::UpdateBounds()
{
    // The radius is half the size; e.g. size 0.3 gives 0.15, which is raised to 0.2.
    float radius = size / 2.0f;
    if (radius < kMinimumRadius)
        radius = kMinimumRadius;
    localBox.Reset();
    AddRadius(localBox, radius);
    // The world box is derived from the local box and the entity matrix, so the matrix must be
    // current when this runs.
    worldBox = AABB(localBox, matrix);
}

void Billboard::UpdateFade(bool visible, float dt)
{
    // Zero or negative settings are raised to a tiny positive value before they are used as
    // divisors.
    if (fadeOutTime <= 0.0f)
        fadeOutTime = kMinimumFade;
    if (fadeInTime <= 0.0f)
        fadeInTime = kMinimumFade;
    if (maxIntensity <= 0.0f)
        maxIntensity = kMinimumFade;
    // A change of direction continues from the current intensity.
    if (static_cast<int32_t>(visible) != wasVisible)
        fadeTimer = intensity / maxIntensity * (visible ? fadeInTime : fadeOutTime);
    // fadeTimer climbs to fadeInTime while visible and falls to 0 while hidden. E.g. turning
    // visible at intensity 0.5, with maxIntensity 1 and fadeInTime 2, sets fadeTimer to 1; dt 0.5
    // then gives 1.5, so intensity is 0.75.
    if (visible) {
        fadeTimer += dt;
        intensity = fadeTimer / fadeInTime * maxIntensity;
        // Clamping at both ends keeps intensity between 0 and maxIntensity.
        if (fadeTimer >= fadeInTime) {
            intensity = maxIntensity;
            fadeTimer = fadeInTime;
        }
    } else {
        fadeTimer -= dt;
        intensity = fadeTimer / fadeOutTime * maxIntensity;
        if (fadeTimer <= 0.0f) {
            intensity = 0.0f;
            fadeTimer = 0.0f;
        }
    }
    wasVisible = visible;
}

// Loads the texture by its stored name with no flags; the device and texture directory are not
// used.
void Billboard::CreateRenderData(void* /*device*/, void* materials, const char* /*textureDir*/)
{
    if (materials)
        texture = static_cast<MaterialSystem*>(materials)->LoadTexture(textureName, 0, 0);
}

// Releases only through the given material system, but the pointer is cleared either way.
void Billboard::ReleaseRenderData(void* /*device*/, void* materials)
{
    if (texture && materials)
        static_cast<MaterialSystem*>(materials)->ReleaseTexture(texture, false);
    texture = nullptr;
}

void Billboard::UpdateCorona(World* host, const Vector3& cameraPosition, const Vector3& p)
{
    const Renderer* renderer = HostRenderer();
    distance = (p - cameraPosition).Length();
    // With secondOption 0 the distance is forced to maxDistance, which fails the range test below,
    // so the corona fades out.
    if (renderer && renderer->secondOption == 0)
        distance = maxDistance;
    bool visible = false;
    if (distance < maxDistance) {
        // Occlusion is retested only when the trace timer runs out, which restarts it at
        // kTraceInterval; between tests the last result stands.
        traceTimer -= frameTime;
        if (traceTimer <= 0.0f) {
            const Vector3 dir = (p - cameraPosition).Normalized();
            // The ray starts 0.3 units in front of the camera and ends traceOffset short of the
            // billboard's position.
            const Vector3 start = cameraPosition + dir * 0.3f;
            const Vector3 end = p - dir * traceOffset;
            const Camera* camera = renderer ? renderer->GetCamera() : nullptr;
            // An end point the view volume classifies as 0 counts as occluded with no trace.
            // Otherwise, or with no camera, the physics trace decides; without a host or physics
            // world, occluded becomes 0.
            if (camera && camera->viewVolume.ClassifyBox(end, Vector3(0.0f, 0.0f, 0.0f)) == 0)
                occluded = 1;
            else
                occluded = host && host->physicsWorld && host->physicsWorld->LineTraceFirstHit(start, end);
            traceTimer = kTraceInterval;
        }
        visible = occluded == 0;
    }
    // The fade runs on every Render, using the frameTime stored by Tick, whether or not a trace
    // ran.
    UpdateFade(visible, frameTime);
    if (intensity > 0.0f) {
        // Size interpolates linearly from nearSize at nearDistance to farSize at farDistance; e.g.
        // distances 10 and 30 with sizes 1 and 3 give size 2 at distance 20.
        if (distance >= farDistance)
            size = farSize;
        else if (distance <= nearDistance)
            size = nearSize;
        else
            size = nearSize + (distance - nearDistance) * (farSize - nearSize) / (farDistance - nearDistance);
        // Bounds follow the new size only while the corona has some intensity.
        UpdateBounds();
    }
}

void Billboard::Render(void* deviceArgument, int renderFlags)
{
    Renderer* renderer = HostRenderer();
    const Camera* camera = renderer ? renderer->GetCamera() : nullptr;
    // Without a renderer or a camera nothing happens, not even the corona update.
    if (!renderer || !camera)
        return;
    World* host = world ? world : GetHostWorld();
    const Vector3 p = matrix.GetTranslation();
    // Plain billboards skip fading and draw at maxIntensity.
    if (billboardFlags & kFlagCorona)
        UpdateCorona(host, camera->GetPosition(), p);
    else
        intensity = maxIntensity;
    if (intensity <= 0.0f)
        return;

    drawPosition = p;
    // Intensity becomes the alpha, so fading shows as transparency; the colour channels are scaled
    // from 0..255 to 0..1.
    float rgba[4] = {colour.r / 255.0f, colour.g / 255.0f, colour.b / 255.0f, intensity};
    // With option bit 3 set and a positive bloomParams.b, the three colour channels are multiplied
    // by bloomParams.c; alpha is not touched.
    if ((renderer->options & Renderer::kOptionBit3) && host && host->bloomParams.b > 0.0f) {
        for (int i = 0; i < 3; ++i)
            rgba[i] *= host->bloomParams.c;
    }
    drawColour = ColorToBGRA(rgba).GetValue();
    // Without a texture the handle is 0xFFFFFFFF, the same value as kNoHandle.
    textureHandle = texture ? texture->handle : 0xFFFFFFFF;

    // The vertices are built in world space, hence the identity world transform on the device
    // passed in.
    if (deviceArgument)
        static_cast<RenderDevice*>(deviceArgument)->SetWorldTransform(&gIdentityMatrix);
    RenderDevice* device = renderer->GetDevice();
    DynamicVertexBuffer* ring = GetDecalVertexRing(renderer);
    // Drawing uses the decal system's vertex ring; without a device or a ring, nothing further is
    // set or drawn.
    if (!device || !ring)
        return;

    // Stage 0 modulates the texture by the vertex colour for both colour and alpha; stage 1 is
    // disabled so the result stops there.
    TextureTransformState stages[2] = {TextureTransformState(0), TextureTransformState(1)};
    SetTextureStage(stages[0], 0, kOpModulate, kArgDiffuse, kFilterBilinear, 0);
    stages[0].alphaOp = kOpModulate;
    stages[0].alphaArg = kArgDiffuse;
    stages[1].stage = 1;
    stages[1].colorOp = TextureTransformState::kDisable;
    device->SetTextureTransform(stages, 2);

    const uint32_t flags = static_cast<uint32_t>(renderFlags);
    // The quad spans from d - right to d + right and from d - up to d + up around the draw
    // position.
    Vector3 right = EffectRightVector(*camera, flags) * size;
    Vector3 up = EffectUpVector(*camera, flags) * size;
    // The quad turns by rotationAngle about its own normal, right x up, so it stays in the
    // camera-facing plane.
    const Vector3 axis = right.Cross(up);
    const Matrix4 turn = RotationAxis(rotationAngle, axis.x, axis.y, axis.z);
    right = TransformCoord(turn, right);
    up = TransformCoord(turn, up);

    // Six vertices form two triangles: top-left, top-right, bottom-right, then bottom-right,
    // bottom-left, top-left, with texture coordinates running from 0 to 1 across the quad.
    auto* v = static_cast<EffectVertex*>(ring->Lock(6));
    if (v) {
        const Vector3& d = drawPosition;
        v[0].Set(d - right + up, drawColour, 0.0f, 0.0f);
        v[1].Set(d + right + up, drawColour, 1.0f, 0.0f);
        v[2].Set(d + right - up, drawColour, 1.0f, 1.0f);
        v[3].Set(d + right - up, drawColour, 1.0f, 1.0f);
        v[4].Set(d - right - up, drawColour, 0.0f, 1.0f);
        v[5].Set(d - right + up, drawColour, 0.0f, 0.0f);
    }

    ApplyTextureTransform(device, 0, static_cast<int>(textureHandle));
    const uint32_t ringHandle = ring->GetHandle();
    // No index buffer is bound, which is why DrawPrimitive gets -1 for the vertex range.
    device->SetVertexBuffer(&ringHandle, 1, RenderDevice::kNoHandle, 0);
    MaterialSystem* materials = renderer->GetMaterialSystem();
    // Uses the material system's fixedSimple vertex program, or kNoHandle when there is no
    // material system, and no fragment program.
    device->SetShader(materials ? materials->fixedSimple : RenderDevice::kNoHandle, RenderDevice::kVertexProgram);
    device->SetShader(RenderDevice::kNoHandle, RenderDevice::kFragmentProgram);
    // Fog comes from the world's default environment and is turned off after the draw by setting a
    // disabled copy.
    const FogParams* fog = host ? &host->defaultEnvironment.fog : nullptr;
    if (fog)
        device->SetFog(fog);

    // Culling is off, depth writes are off, and coronas skip the depth test, their visibility
    // having come from the trace.
    RenderState state;
    state.SetCull(0);
    SetDepthTest(state, (billboardFlags & kFlagCorona) == 0);
    SetDepthWrite(state, false);
    state.SetBlend(static_cast<uint8_t>(blendMode));
    device->SetRenderStates(&state);

    // Unlock gives the first vertex of the locked range; the draw call asks for 2 primitives from
    // it.
    const int start = ring->Unlock();
    device->DrawPrimitive(1, start, 2, -1, -1, 0);
    if (fog) {
        const FogParams off = FogParams::CopyDisabled(*fog);
        device->SetFog(&off);
    }
}

// Only stores the frame time, which the next Render uses for fading and trace timing.
void Billboard::Tick(float seconds) { frameTime = seconds; }

// Writes the fields in the order the header lists from the flags on; ReadSettings must read them
// in exactly this order.
void Billboard::WriteSettings(RecordWriter& out) const
{
    out.U32(billboardFlags);
    out.U32(static_cast<uint32_t>(blendMode));
    out.Str(textureName);
    out.U32(colour.GetValue());
    for (float value : {fadeTimer, fadeInTime, fadeOutTime, intensity, maxIntensity, distance, farDistance,
                        nearDistance, farSize, nearSize, maxDistance, traceOffset})
        out.F32(value);
    out.I32(wasVisible);
    out.I32(occluded);
    out.F32(frameTime);
    out.F32(traceTimer);
}

bool Billboard::ReadSettings(RecordReader& in)
{
    // Every field is read into locals and committed only once the reader reports no error, so a
    // short record leaves the billboard unchanged.
    const uint32_t flags = in.U32();
    // The blend mode is written as U32 and read back as I32, which keeps its bits.
    const int32_t blend = in.I32();
    String name("");
    in.Str(name);
    const uint32_t packed = in.U32();
    float values[12];
    for (float& value : values)
        value = in.F32();
    const int32_t visible = in.I32();
    const int32_t wasOccluded = in.I32();
    const float frame = in.F32();
    const float trace = in.F32();
    if (!in.Ok())
        return false;
    billboardFlags = flags;
    blendMode = blend;
    textureName = name;
    colour.SetPacked(packed);
    // The same twelve fields, in the same order, as the list WriteSettings writes.
    float* fields[12] = {&fadeTimer, &fadeInTime, &fadeOutTime, &intensity, &maxIntensity, &distance,
                         &farDistance, &nearDistance, &farSize, &nearSize, &maxDistance, &traceOffset};
    for (int i = 0; i < 12; ++i)
        *fields[i] = values[i];
    wasVisible = visible;
    occluded = wasOccluded;
    frameTime = frame;
    traceTimer = trace;
    return true;
}

// Runs after every load: resets size to farSize, rebuilds the transform, reloads the texture by
// name and recomputes bounds.
void Billboard::AfterLoad()
{
    size = farSize;
    UpdateTransform(true);
    SetTexture(textureName.Text(), 0);
    UpdateBounds();
}

bool Billboard::SaveEntity(Stream& stream)
{
    RecordWriter out(stream);
    // The creation header (type, file name, entity name, scale and a zero byte) comes before the
    // token.
    out.U32(ENTITY_BILLBOARD);
    out.Str(fileName);
    out.Str(name);
    out.F32(scale);
    out.U8(0);
    // Only the token write is checked here; the later writes are checked once, through out.Ok at
    // the end.
    if (!out.U16(kTokenBillboard))
        return false;
    if (!Entity::SaveEntity(stream))
        return false;
    out.Vec3(position);
    for (float value : {rotation.x, rotation.y, rotation.z, rotation.w})
        out.F32(value);
    WriteSettings(out);
    return out.Ok();
}

bool Billboard::LoadEntity(Stream& stream)
{
    // Expects the stream to be at the token, already past the creation header that SaveEntity
    // writes.
    if (!CheckToken(stream, kTokenBillboard, kTokenFailBillboard))
        return false;
    if (!Entity::LoadEntity(stream))
        return false;
    RecordReader in(stream);
    const Vector3 p = in.Vec3();
    Quaternion q;
    q.x = in.F32();
    q.y = in.F32();
    q.z = in.F32();
    q.w = in.F32();
    // Position and rotation are committed only after the settings read succeeds; AfterLoad then
    // rebuilds the transform, texture and bounds.
    if (!in.Ok() || !ReadSettings(in))
        return false;
    position = p;
    rotation = q;
    AfterLoad();
    return true;
}

// Saved state adds nothing to the Entity's.
bool Billboard::SaveState(Stream& stream) { return Entity::SaveState(stream); }

bool Billboard::LoadState(Stream& stream) { return Entity::LoadState(stream); }

// Spawn parameters are the Entity's record followed by the settings, with no position or rotation.
bool Billboard::SaveSpawnParams(Stream& stream)
{
    if (!Entity::SaveSpawnParams(stream))
        return false;
    RecordWriter out(stream);
    WriteSettings(out);
    return out.Ok();
}

bool Billboard::LoadSpawnParams(Stream& stream)
{
    if (!Entity::LoadSpawnParams(stream))
        return false;
    RecordReader in(stream);
    if (!ReadSettings(in))
        return false;
    AfterLoad();
    return true;
}

// Ignores all three arguments and returns a default-constructed billboard.
Entity* MakeBillboard(World& /*world*/, const char* /*fileName*/, const char* /*entityName*/)
{
    return new Billboard();
}
