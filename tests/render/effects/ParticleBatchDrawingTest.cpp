/*
 * Checks DrawParticleQuads, which writes linked particles as quads into a dynamic vertex ring and
 * draws them as indexed triangle lists through a shared quad index buffer. The fixture fills a
 * 16-bit index buffer with two triangles per quad for 5,000 quads. That is exactly the 20,000
 * vertices the ring holds, so one batch is at most 5,000 particles. The return value counts the
 * draws made, and the tests read the lock and draw arguments from the device log.
 */
#include "RecordingDevice.h"

#include "render/effects/DynamicVertexBuffer.h"
#include "render/effects/ParticleBatchDrawing.h"
#include "render/effects/ParticlePool.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// The particle ring (20,000 vertices) and the static quad index buffer on a
// recording device, with n particles linked in list order.
class ParticleBatchDrawingTest : public testing::Test {
protected:
    void SetUp() override
    {
        device.SetErrorHandler([](const std::string& e) { ADD_FAILURE() << e; });
        ASSERT_TRUE(ring.Create(&device));
        std::vector<uint16_t> indices;
        // Quad q uses vertices 4q to 4q + 3 as the triangles (0, 1, 2) and (0, 2, 3).
        for (int q = 0; q < 5000; ++q)
            for (int corner : {0, 1, 2, 0, 2, 3})
                indices.push_back(uint16_t(4 * q + corner));
        indexBuffer = device.CreateDynamicVertexBuffer(indices.data(), RenderDevice::kIndexBuffer16,
                                                       int(indices.size()), 2);
        context.axes = {Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, 1)};
    }

    // Earlier drawing has taken the ring's first n vertices.
    void UseRingUpTo(int n)
    {
        // Locking and unlocking n vertices moves the ring's write position to n without drawing
        // anything.
        ring.Lock(n);
        ring.Unlock();
        device.Log().Clear();
    }

    const Particle* Link(int n)
    {
        particles.resize(n);
        for (int i = 0; i < n; ++i) {
            std::memset(&particles[i], 0, sizeof(Particle));
            particles[i].position = Vector3(float(i), 0, 0);
            particles[i].size = 0.5f;
            particles[i].alpha = 1.0f;
            particles[i].next = i + 1 < n ? &particles[i + 1] : nullptr;
        }
        return particles.data();
    }

    RecordingDevice device;
    DynamicVertexBuffer ring{20000};
    uint32_t indexBuffer = 0;
    ParticleQuadContext context;
    std::vector<Particle> particles;
};

TEST_F(ParticleBatchDrawingTest, ThreeParticlesAtVertexFortyDrawSixTrianglesFromIndexSixty)
{
    UseRingUpTo(40);
    const Particle* first = Link(3);
    // The 12 vertices are locked at 40. Drawing starts at index 40 / 4 * 6 = 60 and covers 6
    // triangles, one draw in all.
    EXPECT_EQ(DrawParticleQuads(device, ring, indexBuffer, context, 1, first, 3), 1);
    std::string handle = std::to_string(ring.GetHandle());
    EXPECT_EQ(device.Log().Args("LockVertexBuffer"), std::vector<std::string>{handle + " 40 12"});
    EXPECT_EQ(device.Log().Args("DrawPrimitive"), std::vector<std::string>{"1 60 6 40 12 0"});
    // The draw read its six triangles' corners through the index buffer.
    const DeviceCall* draw = device.Log().Last("DrawPrimitive");
    ASSERT_NE(draw, nullptr);
    // 6 triangles * 3 corners = 18 vertices read through the index buffer.
    EXPECT_EQ(draw->VertexCount(), 18);
}

TEST_F(ParticleBatchDrawingTest, OverFiveThousandParticlesDrawInFullBatches)
{
    UseRingUpTo(40);
    const Particle* first = Link(5001);
    // 5,000 quads need all 20,000 vertices, more than the 19,960 left after vertex 40. So the
    // first batch restarts the ring at 0, and the now-full ring restarts again for the last quad.
    EXPECT_EQ(DrawParticleQuads(device, ring, indexBuffer, context, 1, first, 5001), 2);
    // The first batch fills the whole ring from 0; the last quad restarts it.
    EXPECT_EQ(device.Log().Args("DrawPrimitive"),
              (std::vector<std::string>{"1 0 10000 0 20000 0", "1 0 2 0 4 0"}));
}

TEST_F(ParticleBatchDrawingTest, EmptyListDrawsNothing)
{
    device.Log().Clear();
    // A null list with a count of 0 returns 0 without ever locking the ring.
    EXPECT_EQ(DrawParticleQuads(device, ring, indexBuffer, context, 1, nullptr, 0), 0);
    EXPECT_EQ(device.Log().Count("LockVertexBuffer"), 0);
    EXPECT_EQ(device.Log().Count("DrawPrimitive"), 0);
}

} // namespace
