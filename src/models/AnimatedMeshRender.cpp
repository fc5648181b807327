// The main pass of processor-skinned meshes: the vertices are already in
// world space, the lights are handed over one per material pass.
#include "models/AnimatedMesh.h"
#include "models/Model.h"
#include "models/SkinnedMeshDrawing.h"
#include "render/materials/Material.h"
#include "world/Camera.h"
#include "world/Light.h"

namespace {

const uint32_t kWarpPass = 0x40000u;
const int kLightRegister = 13;
const int kHalfVectorRegister = 14;

} // namespace

// Each drawable sub-mesh is drawn with one material pass per light. View and light directions are
// moved into model space with the inverse of the model matrix, so they match the vertices' frame.
void AnimatedMesh::Render(Model* model, uint32_t passFlags)
{
    const ModelRenderContext context = ModelRenderContext::Current();
    if (!context.Ready() || !model)
        return;
    SkinnedMeshDrawing draw(context, *this, *model);
    const Matrix4 toModel = model->matrix.Inverse();
    Vector3 view(0.0f, 0.0f, 0.0f);
    if (context.camera)
        view = toModel.TransformVector(context.camera->GetPosition() - model->GetWorldPosition()).Normalized();
    const Vector4 zero(0.0f, 0.0f, 0.0f, 0.0f);
    const Vector4 ambient = draw.AmbientColour();

    for (int s = 0; s < subMeshes.Count(); s++) {
        if (!draw.Draws(s, (passFlags & kWarpPass) != 0))
            continue;
        SkinnedSubMesh& sub = subMeshes[s];
        Material* material = sub.material;
        if (!material)
            continue;
        draw.BindVertexStream(sub);
        // Example: a 3-pass material on a Model with 2 lights draws 2 passes. With 0 lights it
        // still draws 1 pass, lit only by ambient.
        int passes = material->passCount < model->lightCount ? material->passCount : model->lightCount;
        if (passes < 1)
            passes = 1;
        for (int p = 0; p < passes && p < Material::kMaxPasses; p++) {
            Vector4 colour = zero;
            // Only lights 0 to 3 are read. A pass without a light gets a zero colour, and the
            // light and half-vector registers are not set for it.
            if (model->lightCount != 0 && p < 4 && model->lights[p]) {
                Vector4 shading[2] = {zero, zero};
                model->lights[p]->ComputeShading(model, shading);
                const Vector3 light = toModel.TransformVector(shading[0].XYZ()).Normalized();
                colour = shading[1];
                draw.SetVertex(kLightRegister, Vector4(light, 1.0f));
                draw.SetVertex(kHalfVectorRegister, Vector4((light + view).Normalized(), 1.0f));
            }
            draw.SetPixel(1, colour);
            // Ambient goes into pass 0 only, so it counts once across all the passes.
            draw.SetPixel(0, p == 0 ? ambient : zero);
            material->passes[p].Apply();
            draw.DrawGroups(s, material->passes[p], GroupTextureSet::DiffuseDefaultNormal);
        }
    }
}
