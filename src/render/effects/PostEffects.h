#pragma once

class DynamicVertexBuffer;
class MaterialSystem;
class RenderDevice;
class Texture;

// What the screen passes work on: the World's frame-buffer texture and its
// two extra ones, its two bloom parameters (brightness threshold, weight
// scale), and the Renderer's device, materials and shared vertex ring.
struct PostEffectTargets {
    RenderDevice* device = nullptr;
    MaterialSystem* materials = nullptr;
    DynamicVertexBuffer* ring = nullptr;
    Texture* frameBuffer = nullptr;
    Texture* extra1 = nullptr;
    Texture* extra2 = nullptr;
    float bloomThreshold = 0.0f;
    float bloomScale = 0.0f;
};

// Screen-space glow and blur: a bright pass that keeps the light parts of
// the image and a separable Gaussian blur between the two extra frame-buffer
// textures, with the shader constants those passes read.
class PostEffects {
public:
    static constexpr int kTaps = 7;

    PostEffects() = default;

    // weights[i] = scale x G(i, 0, sigma) for the centre tap and the six
    // beyond it; nothing happens when both values are the ones stored.
    void UpdateWeights(float scale, float sigma);
    // Fragment-program constants 0 to 6 = (w, w, w, 1).
    void SendWeights(RenderDevice& device) const;
    // Tap offsets 1.25 / size x i for i = 1 to 6 along x (or y): vertex
    // constants 20-22 take taps 1-3, fragment constants 7-9 and vertex
    // constants 40-42 taps 4-6.
    static void SetHorizontalOffsets(RenderDevice& device, int width);
    static void SetVerticalOffsets(RenderDevice& device, int height);
    // Half-texel box taps from the first fragment register on.
    static void SetBoxOffsets2x2(RenderDevice& device, int firstRegister, int width, int height);
    static void SetBoxOffsets4x4(RenderDevice& device, int firstRegister, int width, int height);
    // A pass of a material from a source into a target; draws nothing yet.
    static void RunPass(const char* material, Texture* source, Texture* target);
    // Binds the first pass of the named material (one more reference to it).
    static void ApplyMaterial(MaterialSystem& materials, const char* name);
    // The full-screen quad in the ring with half-texel shifted coordinates,
    // the ring bound; its first vertex, or -1 when the ring gives no room.
    static int SetupScreenQuad(const PostEffectTargets& targets, int width, int height);

    // One draw of the quad set up above.
    static void DrawQuad(RenderDevice& device, int first);

    void RenderBloom(const PostEffectTargets& targets);
    void RenderBlur(const PostEffectTargets& targets);
    void RenderBloomPasses(const PostEffectTargets& targets);

    float GetScale() const { return scale; }
    float GetSigma() const { return sigma; }
    const float* GetWeights() const { return weights; }

private:
    static void SetOffsets(RenderDevice& device, float dx, float dy);

    float scale = 1.0f;
    float sigma = 1.0f;
    float weights[kTaps] = {};
};
