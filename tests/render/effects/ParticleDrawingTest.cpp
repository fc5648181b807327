/*
 * Checks how a particle effect's Render draws its emitters through the shared particle vertex
 * ring, reading the device calls from the fixture's log. A pass sets up shared state once. Each
 * active emitter with live particles then gets its render state, world transform and texture
 * before its quads are written and drawn, and EndRender restores shaders and sets fog to 0. Plain
 * emitters draw indexed batches of up to 5,000 particles, animated textures draw each particle as
 * its own strip, and materials draw once per material pass with the transform in vertex shader
 * constants. Vertex colours come from each particle's colour and alpha, scaled for bloom only when
 * the renderer enables it.
 */
#include "ParticleDrawingTestUtil.h"

#include "render/device/RenderState.h"
#include "render/materials/Material.h"
#include "render/materials/MaterialSystem.h"
#include "render/materials/Texture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST_F(ParticleDrawingTest, ThreeParticlesLockedAtFortyWriteVerticesFortyToFiftyOneAndDrawFromIndexSixty)
{
    FillRow(*emitter, 3);
    UseRingUpTo(40);
    fx->Render(nullptr, kPass);

    EXPECT_EQ(Device().Log().Args("LockVertexBuffer"), std::vector<std::string>{RingHandle() + " 40 12"});
    EXPECT_EQ(Device().Log().Args("DrawPrimitive"), std::vector<std::string>{"1 60 6 40 12 0"});
    // Particle i's corners 0..3 are vertices 40 + 4i .. 43 + 4i.
    const Vector3 right = camera.GetRightVector() * 0.5f;
    const Vector3 up = camera.GetUpVector() * 0.5f;
    const float u[4] = {0, 1, 1, 0};
    const float v[4] = {1, 1, 0, 0};
    for (int i = 0; i < 3; ++i) {
        // FillRow places particle i at (i, 0, 10).
        const Vector3 at(float(i), 0, 10);
        const Vector3 corners[4] = {at - right + up, at + right + up, at + right - up, at - right - up};
        for (int c = 0; c < 4; ++c) {
            SCOPED_TRACE(testing::Message() << "particle " << i << " corner " << c);
            StoredVertex vertex = RingVertex(40 + 4 * i + c);
            ExpectNear(vertex.position, corners[c]);
            // Full alpha and white colour pack to 0xFFFFFFFF.
            EXPECT_EQ(vertex.colour, 0xFFFFFFFFu);
            EXPECT_EQ(vertex.u, u[c]);
            EXPECT_EQ(vertex.v, v[c]);
        }
    }
    EXPECT_TRUE(Device().Errors().empty());
}

TEST_F(ParticleDrawingTest, AFullRingStartsAgainAtVertexZeroWithoutWaiting)
{
    FillRow(*emitter, 2);
    // Only 4 vertices are left and two particles need 8. So the lock goes to 0, and the ring's
    // used count ends at 8.
    UseRingUpTo(19996);
    fx->Render(nullptr, kPass);
    EXPECT_EQ(Device().Log().Args("LockVertexBuffer"), std::vector<std::string>{RingHandle() + " 0 8"});
    EXPECT_EQ(Device().Log().Args("DrawPrimitive"), std::vector<std::string>{"1 0 4 0 8 0"});
    EXPECT_EQ(Particles().GetVertexRing()->GetUsed(), 8);
}

TEST_F(ParticleDrawingTest, OverFiveThousandLiveParticlesDrawInBatchesOfFiveThousand)
{
    FillRow(*emitter, 5001);
    UseRingUpTo(40);
    // 5,001 quads need 20,004 vertices. A first batch of 5,000 fills the ring from 0, and the last
    // quad starts it again, so vertex 0 ends up holding particle index 5,000.
    fx->Render(nullptr, kPass);
    // No lock above the ring's 20,000 vertices: the first batch restarts the
    // ring at 0, the last quad follows it.
    EXPECT_EQ(Device().Log().Args("LockVertexBuffer"),
              (std::vector<std::string>{RingHandle() + " 0 20000", RingHandle() + " 0 4"}));
    EXPECT_EQ(Device().Log().Args("DrawPrimitive"),
              (std::vector<std::string>{"1 0 10000 0 20000 0", "1 0 2 0 4 0"}));
    // The second batch starts with the 5,001st particle.
    ExpectNear(RingVertex(0).position, Vector3(5000, 0, 10) - camera.GetRightVector() * 0.5f +
                                           camera.GetUpVector() * 0.5f);
    EXPECT_TRUE(Device().Errors().empty());
}

TEST_F(ParticleDrawingTest, WithTheFullPoolAlmostTakenOnlyTheParticlesEmittedAreDrawn)
{
    // 40,950 particles alive elsewhere: of 20 due, 10 get through.
    ParticlePool& pool = Particles().GetPool();
    for (int i = 0; i < 40950; ++i)
        pool.Alloc();
    pool.liveCount = 40950;
    // The tick takes the timer to 1.95 + 0.05 = 2.0, which at 0.1 per particle makes 20 due.
    emitter->spawnTimer = 1.95f;
    emitter->spawnInterval = 0.1f;
    fx->Tick(0.05f);
    ASSERT_EQ(emitter->liveCount, 10);
    Device().Log().Clear();
    fx->Render(nullptr, kPass);
    // Only the 10 that were allocated are drawn: 20 triangles over 40 vertices from ring position
    // 0.
    EXPECT_EQ(Device().Log().Args("DrawPrimitive"), std::vector<std::string>{"1 0 20 0 40 0"});
}

TEST_F(ParticleDrawingTest, APassSetsUpSharedStateDrawsAndTurnsFogOff)
{
    FillRow(*emitter, 1);
    // A non-zero fog mode shows the pass setting fog from the environment at the start and to 0 at
    // the end.
    world.defaultEnvironment.fog.mode = 3;
    Device().Log().Clear();
    fx->Render(nullptr, kPass);
    const DeviceCallLog& log = Device().Log();
    EXPECT_EQ(log.Names(),
              "SetTextureTransform SetVertexBuffer SetShader SetShader SetFog "  // BeginRender
              "SetRenderStates SetWorldTransform SetShader SetShader SetTextureTransform "
              "SetTextureTransform LockVertexBuffer UnlockVertexBuffer SetVertexBuffer DrawPrimitive "
              "SetShader SetShader SetFog");  // EndRender
    const auto stages = log.Named("SetTextureTransform");
    // Three calls: the shared stage set-up in BeginRender, then two from the emitter's plain
    // texture path.
    ASSERT_EQ(stages.size(), 3u);
    // Shared: stage 0 modulates texture by vertex colour and alpha, bilinear;
    // stage 1 off.
    ASSERT_EQ(stages[0]->stages.size(), 2u);
    const TextureTransformState& zero = stages[0]->stages[0];
    EXPECT_EQ(zero.stage, 0);
    EXPECT_EQ(zero.colorOp, 5);
    EXPECT_EQ(zero.colorArg, 2);
    EXPECT_EQ(zero.alphaOp, 5);
    EXPECT_EQ(zero.alphaArg, 2);
    EXPECT_EQ(zero.filter, 3);
    EXPECT_EQ(stages[0]->stages[1].stage, 1);
    EXPECT_EQ(stages[0]->stages[1].colorOp, 1);
    EXPECT_EQ(stages[0]->stages[1].alphaOp, 1);
    // The plain path turns stage 1 off again, then selects the texture.
    ASSERT_EQ(stages[1]->stages.size(), 1u);
    EXPECT_EQ(stages[1]->stages[0].stage, 1);
    EXPECT_EQ(stages[1]->stages[0].colorOp, 1);
    ASSERT_EQ(stages[2]->stages.size(), 1u);
    EXPECT_EQ(stages[2]->stages[0].texture, int32_t(emitter->texture->handle));
    const auto fogs = log.Args("SetFog");
    EXPECT_EQ(fogs, (std::vector<std::string>{"3", "0"}));
    const std::string fixed = std::to_string(renderer->GetMaterialSystem()->fixedSimple);
    // BeginRender, the emitter and EndRender each set the same pair of shaders, in that order.
    EXPECT_EQ(log.Args("SetShader"), (std::vector<std::string>{fixed + " 1", "4294967295 2", fixed + " 1",
                                                               "4294967295 2", fixed + " 1", "4294967295 2"}));
    EXPECT_EQ(log.Args("SetVertexBuffer").front(), RingHandle() + " 4294967295");
}

TEST_F(ParticleDrawingTest, EachEmitterGetsThePassStateWithItsDepthTestAndBlend)
{
    const struct {
        int pass;
        uint8_t demonic;
        bool depthTest;
        int32_t blend;
        bool alphaWrite;
    } cases[] = {
        {kPass, 0, true, 2, false},
        {kPass | 0x4000000, 1, false, 5, true},
    };
    // The second case adds a pass bit and the demonic flag, with depth test off and another blend.
    // Alpha write is on only in that case. Cull, depth write and the alpha test of greater than 4
    // are the same in both.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pass);
        ParticleFX* effect = Spawn();
        EmitterDefinition* e = Attach(*effect, "still");
        FillRow(*e, 1);
        effect->demonic = c.demonic;
        e->SetFlag(EmitterDefinition::kDepthTest, c.depthTest);
        e->blendMode = c.blend;
        Device().Log().Clear();
        effect->Render(nullptr, c.pass);
        const DeviceCall* call = Device().Log().Last("SetRenderStates");
        ASSERT_NE(call, nullptr);
        const RenderState& state = *call->state;
        EXPECT_EQ(state.cullMode, 0);
        EXPECT_EQ((state.switches & RenderState::kDepthWrite) != 0, false);
        EXPECT_EQ((state.switches & RenderState::kDepthTest) != 0, c.depthTest);
        EXPECT_EQ((state.switches & RenderState::kAlphaTest) != 0, true);
        EXPECT_EQ((state.switches & RenderState::kAlphaWrite) != 0, c.alphaWrite);
        EXPECT_EQ(state.alphaFunc, RenderState::kGreater);
        EXPECT_EQ(state.alphaRef, 4);
        EXPECT_EQ(state.blendMode, c.blend);
    }
}

TEST_F(ParticleDrawingTest, AFixedTransformEffectIsDrawnTranslatedByItsPosition)
{
    FillRow(*emitter, 1);
    fx->fixedTransform = 1;
    fx->SetPosition(Vector3(3, 4, 5));
    Device().Log().Clear();
    fx->Render(nullptr, kPass);
    const DeviceCall* world = Device().Log().Last("SetWorldTransform");
    ASSERT_NE(world, nullptr);
    EXPECT_EQ(world->matrix->GetTranslation(), Vector3(3, 4, 5));
}

TEST_F(ParticleDrawingTest, OnlyActiveEmittersWithLiveParticlesAreDrawn)
{
    // Two more emitters: one that is never filled, and one that is filled and then marked
    // inactive.
    EmitterDefinition* idle = Attach(*fx, "still");
    EmitterDefinition* finished = Attach(*fx, "still");
    FillRow(*emitter, 2);
    FillRow(*finished, 1);
    finished->SetFlag(EmitterDefinition::kActive, false);
    ASSERT_EQ(idle->liveCount, 0);
    Device().Log().Clear();
    fx->Render(nullptr, kPass);
    // Only the first emitter's 2 quads are drawn: 4 triangles over 8 vertices.
    EXPECT_EQ(Device().Log().Args("DrawPrimitive"), std::vector<std::string>{"1 0 4 0 8 0"});

    // Nothing active at all: not even the shared set-up.
    emitter->SetFlag(EmitterDefinition::kActive, false);
    idle->SetFlag(EmitterDefinition::kActive, false);
    Device().Log().Clear();
    fx->Render(nullptr, kPass);
    // With no active emitter the pass makes no device call, so even BeginRender is skipped.
    EXPECT_EQ(Device().Log().Names(), "");
}

TEST_F(ParticleDrawingTest, AnimatedParticlesAreStripsThatSelectTheirFrameOnlyWhenItChanges)
{
    Texture animated;
    animated.frameCount = 3;
    animated.frames[0] = 101;
    animated.frames[1] = 102;
    animated.frames[2] = 103;
    emitter->texture = &animated;
    std::vector<Particle*> ps = FillRow(*emitter, 4);
    // Frames 1, 1, 2, 1 select frames[1], frames[2], frames[1]. The second particle repeats its
    // frame and selects nothing.
    const int frames[4] = {1, 1, 2, 1};
    for (int i = 0; i < 4; ++i)
        ps[i]->frame = frames[i];
    UseRingUpTo(8);
    fx->Render(nullptr, kPass);

    std::vector<int> selected;
    for (const DeviceCall* call : Device().Log().Named("SetTextureTransform"))
        if (call->stages.size() == 1 && call->stages[0].stage == 0)
            selected.push_back(call->stages[0].texture);
    EXPECT_EQ(selected, (std::vector<int>{102, 103, 102}));
    // Each particle is its own strip draw of 2 triangles, starting at its first vertex: 8, 12, 16,
    // 20.
    EXPECT_EQ(Device().Log().Args("DrawPrimitive"),
              (std::vector<std::string>{"2 8 2 -1 -1 0", "2 12 2 -1 -1 0", "2 16 2 -1 -1 0", "2 20 2 -1 -1 0"}));
    // Strip order: corners 0, 1, 3, 2.
    const float u[4] = {0, 1, 0, 1};
    const float v[4] = {1, 1, 0, 0};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(RingVertex(8 + k).u, u[k]);
        EXPECT_EQ(RingVertex(8 + k).v, v[k]);
    }
    // animated goes out of scope at the end of the test, so the emitter must not keep pointing at
    // it.
    emitter->texture = nullptr;
}

TEST_F(ParticleDrawingTest, AnAnimatedEmitterOnOneFrameSelectsItOnce)
{
    Texture animated;
    animated.frameCount = 2;
    animated.frames[0] = 7;
    animated.frames[1] = 8;
    emitter->texture = &animated;
    // All three particles share one frame, so it is selected once, yet each particle still gets
    // its own strip draw.
    FillRow(*emitter, 3);
    Device().Log().Clear();
    fx->Render(nullptr, kPass);
    int selections = 0;
    for (const DeviceCall* call : Device().Log().Named("SetTextureTransform"))
        selections += call->stages.size() == 1 && call->stages[0].stage == 0;
    EXPECT_EQ(selections, 1);
    EXPECT_EQ(Device().Log().Count("DrawPrimitive"), 3);
    emitter->texture = nullptr;
}

TEST_F(ParticleDrawingTest, AMaterialDrawsTheEmitterOncePerPassWithItsTransformInRegisters)
{
    Material material;
    // Two material passes give two draws of the same quads.
    material.passCount = 2;
    emitter->material = &material;
    FillRow(*emitter, 1);
    // With the fixed transform at (10, 0, 0) and a view-projection translating by (1, 2, 3), the
    // combined translation is (11, 2, 3).
    camera.viewProjection = Matrix4::MakeTranslation(1, 2, 3);
    fx->fixedTransform = 1;
    fx->SetPosition(Vector3(10, 0, 0));
    Device().Log().Clear();
    fx->Render(nullptr, kPass);

    // transpose(translation(10, 0, 0) * translation(1, 2, 3)): the
    // translation lands in the fourth column.
    const auto constants = Device().Log().Args("SetVertexShaderConstants");
    ASSERT_EQ(constants.size(), 1u);
    // Register 0 and count 4, then the 16 values row by row. The transpose puts 11, 2 and 3 at the
    // ends of the first three rows.
    EXPECT_EQ(constants[0], "0 4 1 0 0 11 0 1 0 2 0 0 1 3 0 0 0 1");
    EXPECT_EQ(Device().Log().Count("DrawPrimitive"), 2);
    // Material drawing takes its transform from the constants, so no world transform is set.
    EXPECT_EQ(Device().Log().Count("SetWorldTransform"), 0);
    emitter->material = nullptr;
}

TEST_F(ParticleDrawingTest, ColoursScaleByBloomBrightnessOnlyWhenBloomIsOn)
{
    const struct {
        uint8_t options;
        float bloomWeight;
        uint32_t colour;
    } cases[] = {
        // (1, 0.5, 0) at alpha 0.5.
        {0, 1.25f, 0x7FFF7F00u},
        {Renderer::kOptionBit3, 0.0f, 0x7FFF7F00u},
        // 255 * 0.8 = 204, 127.5 * 0.8 = 102.
        {Renderer::kOptionBit3, 1.25f, 0x7FCC6600u},
    };
    std::vector<Particle*> ps = FillRow(*emitter, 1);
    ps[0]->color = Vector3(1.0f, 0.5f, 0.0f);
    ps[0]->alpha = 0.5f;
    // c is the scale; the second case shows that the option bit with a b of 0.0 still leaves
    // colours unscaled. Alpha stays 0x7F in every case.
    world.bloomParams.c = 0.8f;
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.options));
        renderer->options = c.options;
        world.bloomParams.b = c.bloomWeight;
        fx->Render(nullptr, kPass);
        // GetLastStart is the first vertex of the latest lock, so this reads corner 0 of the
        // particle from this Render.
        EXPECT_EQ(RingVertex(Particles().GetVertexRing()->GetLastStart()).colour, c.colour);
    }
}

} // namespace
