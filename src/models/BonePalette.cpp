// Bone palettes: the device skins each vertex from at most four palette
// matrices, so every vertex keeps its four strongest influences and refers to
// bones by their position in the sub-mesh's palette.
#include "models/AnimatedMeshMatPal.h"

#include <cstdio>

namespace {

const int kMaxVertexInfluences = 4;

// Largest weight first; an entry moves forward only when strictly heavier,
// so equal weights keep their stored order.
void SortByWeight(Array<BoneInfluence>& list)
{
    for (int i = 0; i < list.Count(); i++)
        for (int j = i + 1; j < list.Count(); j++)
            if (list[j].weight > list[i].weight) {
                const BoneInfluence t = list[i];
                list[i] = list[j];
                list[j] = t;
            }
}

uint8_t PalettePosition(Array<uint16_t>& palette, uint16_t bone)
{
    int at = palette.Find(bone);
    if (at < 0)
        at = palette.Push(bone);
    // The weight record holds positions as bytes; the draw passes upload
    // only the first 23 matrices anyway.
    return static_cast<uint8_t>(at);
}

} // namespace

void AnimatedMeshMatPal::BuildBonePalettes(SkinnedSubMesh& sub)
{
    sub.maxInfluences = 0;
    const int vertices = sub.VertexCount();
    sub.paletteWeights.Resize(vertices);
    for (int v = 0; v < vertices; v++) {
        Array<BoneInfluence> kept;
        if (v < sub.influences.Count())
            kept = sub.influences[v];
        SortByWeight(kept);
        int count = kept.Count();
        if (count > kMaxVertexInfluences) {
            count = kMaxVertexInfluences;
            float sum = 0.0f;
            for (int i = 0; i < count; i++)
                sum += kept[i].weight;
            if (sum != 0.0f)
                for (int i = 0; i < count; i++)
                    kept[i].weight /= sum;
        }
        PaletteWeights& out = sub.paletteWeights[v];
        if (count == 0) {
            // The record stays zeroed: no weight, every index palette 0.
            fprintf(stderr, "Model Error: Bad skining in mesh: %s\n", sub.name.c_str() ? sub.name.c_str() : "");
            continue;
        }
        float* weights[3] = {&out.w0, &out.w1, &out.w2};
        uint8_t* indices[4] = {&out.i0, &out.i1, &out.i2, &out.i3};
        for (int i = 0; i < count; i++) {
            *indices[i] = PalettePosition(sub.palette, kept[i].bone);
            if (i < 3)
                *weights[i] = kept[i].weight;
        }
        if (count > sub.maxInfluences)
            sub.maxInfluences = count;
    }
}
