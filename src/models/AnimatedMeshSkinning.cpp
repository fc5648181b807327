// Processor skinning and the bind pose: both write the Model's pose into the
// device's vertex streams, so one shared mesh serves every Model drawn after
// another.
#include "models/AnimatedMeshMatPal.h"
#include "models/Model.h"
#include "render/device/RenderDevice.h"
#include "render/Renderer.h"
#include "world/WorldRender.h"

#include <cstring>

namespace {

// Sums each influence's rotated vector scaled by its weight. Influences that name a bone past the
// end of the matrix array are skipped, so their share of the weight is dropped.
Vector3 RotateByWeights(const Vector3& v, const Array<BoneInfluence>& list, const Array<Matrix4>& skin)
{
    Vector3 sum(0.0f, 0.0f, 0.0f);
    for (int i = 0; i < list.Count(); i++)
        if (list[i].bone < skin.Count())
            sum = sum + skin[list[i].bone].TransformVector(v) * list[i].weight;
    return sum;
}

// The same weighted sum for points, so bone translations are included. Weights that do not add up
// to 1 scale the result.
Vector3 TransformByWeights(const Vector3& p, const Array<BoneInfluence>& list, const Array<Matrix4>& skin)
{
    Vector3 sum(0.0f, 0.0f, 0.0f);
    for (int i = 0; i < list.Count(); i++)
        if (list[i].bone < skin.Count())
            sum = sum + skin[list[i].bone].TransformPoint(p) * list[i].weight;
    return sum;
}

// One vertex's skinned position and normal. A single influence moves the
// vertex rigidly (its weight is not applied).
void SkinVertex(const MeshVertex& in, const Array<BoneInfluence>& list, const Array<Matrix4>& skin,
                MeshVertex& out)
{
    out = in;
    const Vector3 p(in.x, in.y, in.z);
    // The normal is read from rest[0..2] and the skinned normal is written back there.
    const Vector3 n(in.rest[0], in.rest[1], in.rest[2]);
    Vector3 sp = p, sn = n;
    // Example: a single influence of weight 0.5 still moves the vertex the full way with its bone,
    // while two influences of 0.5 each average the two transformed points. With no influences, or
    // one out-of-range bone, the rest values are kept.
    if (list.Count() == 1) {
        if (list[0].bone < skin.Count()) {
            sp = skin[list[0].bone].TransformPoint(p);
            sn = skin[list[0].bone].TransformVector(n);
        }
    } else if (list.Count() > 1) {
        sp = TransformByWeights(p, list, skin);
        sn = RotateByWeights(n, list, skin);
    }
    out.x = sp.x;
    out.y = sp.y;
    out.z = sp.z;
    out.rest[0] = sn.x;
    out.rest[1] = sn.y;
    out.rest[2] = sn.z;
}

// Vertices past the end of the influence list get an empty list, which SkinVertex treats as
// unskinned.
const Array<BoneInfluence>& InfluencesOf(const SkinnedSubMesh& sub, int v)
{
    static const Array<BoneInfluence> none;
    return v < sub.influences.Count() ? sub.influences[v] : none;
}

// The whole vertex stream of a sub-mesh, or null.
MeshVertex* LockVertices(RenderDevice* device, const SkinnedSubMesh& sub)
{
    // Returns null for a sub-mesh with no vertices or with no stream handle in slot 0.
    const uint32_t handle = static_cast<uint32_t>(sub.deviceBuffers[0]);
    if (handle == RenderDevice::kNoHandle || sub.VertexCount() == 0)
        return nullptr;
    return static_cast<MeshVertex*>(device->LockVertexBuffer(handle, 0, 0));
}

// Fills every sub-mesh's locked vertex stream; nothing without a device.
template <typename Fill>
void WriteVertexStreams(const Array<SkinnedSubMesh>& subMeshes, Fill fill)
{
    RenderDevice* device = HostRenderDevice();
    if (!device)
        return;
    for (int s = 0; s < subMeshes.Count(); s++) {
        const SkinnedSubMesh& sub = subMeshes[s];
        MeshVertex* out = LockVertices(device, sub);
        if (!out)
            continue;
        // Each stream is unlocked as soon as it is filled. A sub-mesh whose lock returns null is
        // skipped and never unlocked.
        fill(sub, out);
        device->UnlockVertexBuffer(static_cast<uint32_t>(sub.deviceBuffers[0]));
    }
}

} // namespace

// Skins each vertex from the bind-pose copy kept in sub.vertices into the device stream, so the
// source data is never overwritten between Models.
void AnimatedMesh::SkinVertices(const Array<Matrix4>& skinMatrices)
{
    WriteVertexStreams(subMeshes, [&skinMatrices](const SkinnedSubMesh& sub, MeshVertex* out) {
        for (int v = 0; v < sub.VertexCount(); v++)
            SkinVertex(sub.vertices[v], InfluencesOf(sub, v), skinMatrices, out[v]);
    });
}

// Rotates each tangent and binormal by the weighted bones of the vertex with the same index,
// copying the two extra words unchanged, into the stream in slot 1.
void AnimatedMesh::SkinTangents(const Array<Matrix4>& skinMatrices)
{
    RenderDevice* device = HostRenderDevice();
    if (!device)
        return;
    for (int s = 0; s < subMeshes.Count(); s++) {
        const SkinnedSubMesh& sub = subMeshes[s];
        const uint32_t handle = static_cast<uint32_t>(sub.deviceBuffers[1]);
        if (handle == RenderDevice::kNoHandle)
            return;
        auto* out = static_cast<TangentFrame*>(device->LockVertexBuffer(handle, 0, 0));
        if (!out)
            return;
        for (int t = 0; t < sub.tangents.Count(); t++) {
            const TangentFrame& in = sub.tangents[t];
            const Array<BoneInfluence>& list = InfluencesOf(sub, t);
            const Vector3 tangent =
                RotateByWeights(Vector3(in.tangent[0], in.tangent[1], in.tangent[2]), list, skinMatrices);
            const Vector3 binormal =
                RotateByWeights(Vector3(in.binormal[0], in.binormal[1], in.binormal[2]), list, skinMatrices);
            TangentFrame& o = out[t];
            o.tangent[0] = tangent.x, o.tangent[1] = tangent.y, o.tangent[2] = tangent.z;
            o.binormal[0] = binormal.x, o.binormal[1] = binormal.y, o.binormal[2] = binormal.z;
            o.words[0] = in.words[0];
            o.words[1] = in.words[1];
        }
        device->UnlockVertexBuffer(handle);
    }
}

// Copies the unskinned vertices straight into every stream; the Model is not used.
void AnimatedMesh::SetBindPose(Model* model)
{
    (void)model;
    WriteVertexStreams(subMeshes, [](const SkinnedSubMesh& sub, MeshVertex* out) {
        memcpy(out, sub.vertices.Data(), sizeof(MeshVertex) * static_cast<size_t>(sub.VertexCount()));
    });
}

// Only class 1 skins on the processor. Other classes skin on the device from the palette and
// weight streams, so the call does nothing there.
void AnimatedMeshMatPal::SkinVertices(const Array<Matrix4>& skinMatrices)
{
    RenderDevice* device = HostRenderDevice();
    if (device && device->hwClass == 1)
        AnimatedMesh::SkinVertices(skinMatrices);
}

void AnimatedMeshMatPal::SetBindPose(Model* model)
{
    RenderDevice* device = HostRenderDevice();
    if (!device || !model)
        return;
    // Every skin matrix becomes the model matrix, so the bind pose is placed where the Model
    // stands.
    for (int b = 0; b < model->skinMatrices.Count(); b++)
        model->skinMatrices[b] = model->matrix;
    // Without vertex shaders the streams hold what is drawn, and they were
    // made empty: the pose goes there on the processor as well.
    if (device->hwClass == 1)
        AnimatedMesh::SkinVertices(model->skinMatrices);
}
