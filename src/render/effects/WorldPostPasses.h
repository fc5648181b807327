#pragma once

class Material;
class Texture;
struct PostEffectTargets;

// The World's full-screen passes and target clearing: renderer work that
// draws through the shared vertex ring and the device of the targets given.
// Each pass draws into the render target that is current.
namespace world_post {

constexpr int kMaxComposeSources = 4;

// Blends up to four sources (more are cut to four), source i bound to
// texture stage i and its weight in fragment constant i as (w, w, w, w),
// through "compose2" (one or two sources) or "compose4" (three or four).
void ComposePass(const PostEffectTargets& targets, Texture* const* sources, const float* weights, int count);
// Blurs the source through "blur_color" (keepColour) or "blur"; fragment
// constant 0 holds the texel size, divided by scale when it exceeds 1e-7.
void BlurPass(const PostEffectTargets& targets, Texture* source, bool keepColour, float scale);
// The source on stage 0 as a full-screen quad through every pass of the
// material.
void DrawTexturePass(const PostEffectTargets& targets, Texture* source, Material& material);

}

// Lets the World run these passes with its host's Renderer (the World's
// ComposePass, BlurPass and DrawTexturePass).
void InstallWorldPostPasses();
