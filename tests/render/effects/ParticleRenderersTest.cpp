/*
 * Compares the pluggable particle renderers with the effect's own drawing, using the shared
 * drawing fixture that records device calls and exposes the vertex ring. The quad renderer is
 * checked for centred sparks and for drawing with no bloom scaling, no visibility timer update and
 * no pass close. Both renderers are checked for the same Begin sequence. The shader renderer is
 * checked for writing particle centres with per-corner data, for skipping spark emitters and for
 * splitting a large emitter across draws.
 */
#include "ParticleDrawingTestUtil.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using ParticleRenderersTest = ParticleDrawingTest;

TEST_F(ParticleRenderersTest, TheQuadRendererDrawsSparksTwiceAsLongCentredOnTheParticle)
{
    emitter->type = EmitterDefinition::kSparkType;
    std::vector<Particle*> ps = Fill(*emitter, {Vector3(0, 0, 10)});
    // Velocity (2,0,0) times length 0.5 gives a spark direction of (1,0,0), and the thickness 0.25
    // sets the side.
    ps[0]->velocity = Vector3(2, 0, 0);
    ps[0]->length = 0.5f;
    ps[0]->thickness = 0.25f;

    // The effect draws first and the renderer second, and each read starts at the ring's last
    // start, so each read sees only that draw's quad.
    fx->Render(nullptr, kPass);
    std::vector<Vector3> own;
    for (int k = 0; k < 4; ++k)
        own.push_back(RingVertex(Particles().GetVertexRing()->GetLastStart() + k).position);
    QuadParticleRenderer quads(kPass);
    quads.Render(*fx);
    std::vector<Vector3> pluggable;
    for (int k = 0; k < 4; ++k)
        pluggable.push_back(RingVertex(Particles().GetVertexRing()->GetLastStart() + k).position);

    // The effect's spark runs from the particle along velocity * length.
    ExpectNear(own[3], Vector3(0, 0, 10));
    ExpectNear(own[2], Vector3(1, 0, 10));
    // The renderer's reaches as far both ways.
    ExpectNear(pluggable[0] - own[0], Vector3(-1, 0, 0));
    ExpectNear(pluggable[1], own[1]);
    ExpectNear(pluggable[2], Vector3(1, 0, 10) - (own[0] - own[3]));
    ExpectNear((pluggable[0] + pluggable[1] + pluggable[2] + pluggable[3]) * 0.25f, Vector3(0, 0, 10));
}

TEST_F(ParticleRenderersTest, TheQuadRendererIgnoresBloomPassFlagsAndTheVisibilityTimer)
{
    std::vector<Particle*> ps = Fill(*emitter, {Vector3(0, 0, 10)});
    ps[0]->color = Vector3(1.0f, 0.5f, 0.0f);
    ps[0]->alpha = 0.5f;
    // Under ParticleColorScale these settings would halve the colour; the expected 0x7FFF7F00 is
    // the unscaled colour at half alpha.
    renderer->options = Renderer::kOptionBit3;
    world.bloomParams.b = 1.25f;
    world.bloomParams.c = 0.5f;
    emitter->blendMode = 3;
    fx->fixedTransform = 1;
    fx->SetPosition(Vector3(0, 0, 5));
    // The timer starts at 0, so any update by the renderer would show.
    fx->visibilityTimer = 0.0f;

    QuadParticleRenderer quads(0);
    quads.Render(*fx);
    const DeviceCallLog& log = Device().Log();
    EXPECT_EQ(RingVertex(Particles().GetVertexRing()->GetLastStart()).colour, 0x7FFF7F00u);
    EXPECT_FLOAT_EQ(fx->visibilityTimer, 0.0f);
    // Only depth test and blend differ from the defaults.
    const RenderState& state = *log.Last("SetRenderStates")->state;
    RenderState expected = EmitterRenderState(RenderState(), *emitter);
    // Field by field: the two padding bytes after fillMode hold anything.
    const auto fields = [](const RenderState& r) {
        return std::vector<uint32_t>{r.switches,   r.moreSwitches,  r.depthFunc,         r.alphaFunc,   r.alphaRef,
                                     r.stencilFunc, r.stencilRef,   r.stencilMask,       r.stencilFailOp,
                                     r.stencilDepthFailOp,          r.stencilPassOp,     r.blendMode,   r.cullMode,
                                     r.fillMode,   r.constColor,    r.ambientColor,      r.lastWord};
    };
    EXPECT_EQ(fields(state), fields(expected));
    EXPECT_EQ(state.blendMode, 3);
    // The plain path hands the emitter's full transform to the device, and
    // the pass is not closed.
    EXPECT_EQ(log.Last("SetWorldTransform")->matrix->GetTranslation(), Vector3(0, 0, 5));
    EXPECT_EQ(log.All().back().name, "DrawPrimitive");
}

TEST_F(ParticleRenderersTest, BothRenderersBeginWithTheSharedSetUp)
{
    QuadParticleRenderer quads(kPass);
    ShaderParticleRenderer centres(kPass);
    for (ParticleRenderer* r : {static_cast<ParticleRenderer*>(&quads), static_cast<ParticleRenderer*>(&centres)}) {
        // The log is cleared for each renderer, so the five calls checked belong to that Begin
        // alone.
        Device().Log().Clear();
        r->Begin();
        EXPECT_EQ(Device().Log().Names(), "SetTextureTransform SetVertexBuffer SetShader SetShader SetFog");
    }
}

TEST_F(ParticleRenderersTest, TheShaderRendererWritesCentresWithCornerAndSize)
{
    // UseRingUpTo(40) makes writing start at ring vertex 40, which is where the vertices are read
    // back below.
    std::vector<Particle*> ps = Fill(*emitter, {Vector3(1, 2, 3), Vector3(4, 5, 6)});
    ps[1]->size = 2.5f;
    ps[1]->color = Vector3(0, 1, 0);
    EmitterDefinition* sparks = Attach(*fx, "still");
    sparks->type = EmitterDefinition::kSparkType;
    Fill(*sparks, {Vector3(0, 0, 10)});
    UseRingUpTo(40);

    ShaderParticleRenderer centres(kPass);
    centres.Render(*fx);
    // Sparks have no centre form: only the point emitter is drawn.
    EXPECT_EQ(Device().Log().Args("DrawPrimitive"), std::vector<std::string>{"1 60 4 40 8 0"});
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        StoredVertex first = RingVertex(40 + k);
        StoredVertex second = RingVertex(44 + k);
        EXPECT_EQ(first.position, Vector3(1, 2, 3));
        EXPECT_EQ(second.position, Vector3(4, 5, 6));
        // u holds the corner index 0 to 3 and v holds the size, while all four vertices keep the
        // centre position. The second particle's green at full alpha packs as 0xFF00FF00.
        EXPECT_EQ(first.u, float(k));
        EXPECT_EQ(second.u, float(k));
        EXPECT_EQ(first.v, 0.5f);
        EXPECT_EQ(second.v, 2.5f);
        EXPECT_EQ(second.colour, 0xFF00FF00u);
    }
}

TEST_F(ParticleRenderersTest, TheShaderRendererBatchesOverFiveThousandParticles)
{
    // 5002 particles come out as two draw calls, and the empty error list shows that the device
    // reported no error for either.
    FillRow(*emitter, 5002);
    UseRingUpTo(40);
    ShaderParticleRenderer centres(kPass);
    centres.Render(*fx);
    EXPECT_EQ(Device().Log().Args("DrawPrimitive"),
              (std::vector<std::string>{"1 0 10000 0 20000 0", "1 0 4 0 8 0"}));
    EXPECT_TRUE(Device().Errors().empty());
}

} // namespace
