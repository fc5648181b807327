/*
 * Checks LineBuf against a RecordingDevice that logs every device call with its arguments. Init
 * creates a dynamic vertex buffer of positions only, holding 1024 vertices. Lock and Unlock hand
 * out ranges of that ring, restarting at 0 when a lock does not fit and refusing any lock larger
 * than the ring. Each drawing locks and fills its vertices, then issues the same sequence of
 * transform, shader and state calls before one DrawPrimitive. SetUp turns device errors into test
 * failures and clears the log after Init, so each test sees only its own calls.
 */
#include "RecordingDevice.h"

#include "math/AABB.h"
#include "math/ConvexPolygon.h"
#include "render/LineBuf.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class LineBufTest : public testing::Test {
protected:
    void SetUp() override
    {
        device.SetErrorHandler([](const std::string& e) { ADD_FAILURE() << e; });
        ASSERT_TRUE(lines.Init(&device));
        device.Log().Clear();
    }

    std::vector<std::string> Draws() const { return device.Log().Args("DrawPrimitive"); }

    RecordingDevice device;
    LineBuf lines;
};

TEST_F(LineBufTest, TheBufferHoldsPositionsOnlyAndGoesWithTheLineBuf)
{
    uint32_t handle;
    {
        RecordingDevice other;
        LineBuf own;
        ASSERT_TRUE(own.Init(&other));
        handle = own.GetBuffer();
        // The logged arguments include 1024 vertices of 12 bytes each, which is three floats and
        // no colour.
        EXPECT_EQ(other.Log().Args("CreateDynamicVertexBuffer")[0], std::to_string(handle) + " 2 1024 12");
        own.Release();
        EXPECT_FALSE(other.IsLiveBuffer(handle));
        EXPECT_EQ(own.GetBuffer(), LineBuf::kNoBuffer);
        // A second Release finds kNoBuffer and releases nothing, so the device logs
        // ReleaseResources once.
        own.Release();
        EXPECT_EQ(other.Log().Count("ReleaseResources"), 1);
    }
    RecordingDevice failing;
    // When buffer creation fails, Init returns false.
    failing.FailNext("CreateDynamicVertexBuffer");
    LineBuf none;
    EXPECT_FALSE(none.Init(&failing));
}

// Each step locks count vertices and expects the lock's first vertex, or
// -1 for a refused lock.
TEST_F(LineBufTest, TheRingRestartsWhenALockDoesNotFit)
{
    struct Step {
        int count;
        int start;
    };
    const std::vector<std::vector<Step>> sequences = {
        {{1000, 0}, {30, 0}},                 // 1030 does not fit: restart at 0
        {{1000, 0}, {24, 1000}, {1, 0}},      // exactly full, then restart
        {{1024, 0}, {1024, 0}},               // a whole ring always fits
        {{10, 0}, {1025, -1}, {5, 0}},        // a refused lock leaves the ring overfull
    };
    // A fresh ring for each sequence, so every sequence starts at vertex 0.
    for (size_t s = 0; s < sequences.size(); s++) {
        LineBuf ring;
        ASSERT_TRUE(ring.Init(&device));
        for (const Step& step : sequences[s]) {
            Vector3* v = ring.Lock(step.count);
            if (step.start < 0) {
                EXPECT_EQ(v, nullptr) << "sequence " << s;
                continue;
            }
            ASSERT_NE(v, nullptr) << "sequence " << s;
            EXPECT_EQ(ring.Unlock(), step.start) << "sequence " << s << " count " << step.count;
        }
    }
}

// Wireframes fill the whole buffer in batches of at most 170 triangles.
TEST_F(LineBufTest, MeshWireframesDrawInBatches)
{
    // Each triangle becomes 3 lines, or 6 vertices. So 170 triangles fill 1020 of the 1024
    // vertices, and the 171st needs a second batch: 510 lines, then 3.
    const int triangles = 171;
    std::vector<Vector3> positions;
    std::vector<uint16_t> indices;
    for (int i = 0; i < triangles * 3; i++) {
        positions.emplace_back(static_cast<float>(i), 0.0f, 0.0f);
        indices.push_back(static_cast<uint16_t>(i));
    }
    lines.DrawMeshDebug(reinterpret_cast<const uint8_t*>(positions.data()), 12, indices.data(),
                        static_cast<int>(indices.size()), nullptr, 0x00FF0000);
    EXPECT_EQ(Draws(), (std::vector<std::string>{"4 0 510 -1 -1 0", "4 0 3 -1 -1 0"}));
    const auto draws = device.Log().Named("DrawPrimitive");
    // Triangle 0's three edges open the first batch; the last triangle is
    // the whole second one.
    const std::vector<Vector3> first = draws[0]->Positions();
    ASSERT_EQ(first.size(), 1020u);
    // Triangle 0's edges are 0-1, 1-2 and 2-0, read from each vertex's x, which equals its index.
    const float expected[6] = {0, 1, 1, 2, 2, 0};
    for (int i = 0; i < 6; i++)
        EXPECT_EQ(first[i].x, expected[i]) << i;
    const std::vector<Vector3> last = draws[1]->Positions();
    ASSERT_EQ(last.size(), 6u);
    // The last triangle starts at index 170 * 3 = 510, so its first edge starts and its closing
    // edge ends at x 510.
    EXPECT_EQ(last[0].x, 510.0f);
    EXPECT_EQ(last[5].x, 510.0f);
    // Mesh drawings use the identity world transform.
    EXPECT_EQ(device.Log().Last("SetWorldTransform")->args, "1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1");
}

// A drawing whose vertices cannot be locked draws nothing at all.
TEST_F(LineBufTest, ALockOverTheRingDrawsNothing)
{
    std::vector<Vector3> positions(3, Vector3(1.0f, 2.0f, 3.0f));
    // 1026 indices need more than the 1024-vertex ring, so the lock is refused before the device
    // is touched.
    std::vector<uint16_t> indices(1026, 0);
    lines.DrawMeshTriangles(reinterpret_cast<const uint8_t*>(positions.data()), 12, indices.data(),
                            static_cast<int>(indices.size()), 0x00FFFFFF);
    EXPECT_EQ(device.Log().Count("DrawPrimitive"), 0);
    EXPECT_EQ(device.Log().Count("LockVertexBuffer"), 0);

    // The ring starts over for the next drawing.
    indices.resize(6);
    // Six indices make two triangles, drawn from vertex 0 of the restarted ring.
    lines.DrawMeshTriangles(reinterpret_cast<const uint8_t*>(positions.data()), 12, indices.data(), 6, 0);
    EXPECT_EQ(Draws(), (std::vector<std::string>{"1 0 2 -1 -1 0"}));
}

TEST_F(LineBufTest, EveryDrawingSetsUpTheSameWay)
{
    lines.DrawTriangle(Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0), 0x00112233);
    EXPECT_EQ(device.Log().Names(),
              "LockVertexBuffer UnlockVertexBuffer SetTextureTransform SetTextureTransform SetTextureTransform "
              "SetViewTransform SetProjectionTransform SetVertexBuffer SetShader SetShader SetRenderStates "
              "DrawPrimitive");
    // Stage 0 gets one setting and stages 1 and 2 get -1, which the colour-op checks below show is
    // a disable.
    EXPECT_EQ(device.Log().Args("SetTextureTransform"), (std::vector<std::string>{"0:0 1:0", "0:-1", "1:-1"}));
    const DeviceCall* stages = device.Log().Named("SetTextureTransform")[0];
    EXPECT_EQ(stages->stages[0].colorOp, 4);
    EXPECT_EQ(stages->stages[1].colorOp, TextureTransformState::kDisable);
    EXPECT_EQ(device.Log().Args("SetShader")[1], "4294967295 2");
    // The drawing's colour reaches the device as the render state's constant colour.
    EXPECT_EQ(device.Log().Last("SetRenderStates")->state->constColor, 0x00112233u);
    // A closed strip: back to the first corner.
    const std::vector<Vector3> strip = device.Log().Last("DrawPrimitive")->Positions();
    ASSERT_EQ(strip.size(), 4u);
    EXPECT_EQ(strip[3].x, strip[0].x);
    EXPECT_EQ(strip[3].y, strip[0].y);
}

TEST_F(LineBufTest, BoxCornersAreBracketsOfThreeTenths)
{
    // Each of the 8 corners gets 3 bracket lines, giving 24 lines and 48 vertices. Each bracket is
    // 0.3 of the box's size on its axis: 3, 6 and 9 for a 10 by 20 by 30 box.
    lines.DrawBox(AABB(Vector3(0, 0, 0), Vector3(10, 20, 30)), 0x00FFFFFF);
    EXPECT_EQ(Draws()[0], "4 0 24 -1 -1 0");
    const std::vector<Vector3> v = device.Log().Last("DrawPrimitive")->Positions();
    ASSERT_EQ(v.size(), 48u);
    // Corner 0 (the minimum) along x, y and z.
    const Vector3 ends[3] = {{3, 0, 0}, {0, 6, 0}, {0, 0, 9}};
    for (int axis = 0; axis < 3; axis++) {
        // The first vertex of every bracket at corner 0 is the origin, so its coordinates sum to
        // 0.
        EXPECT_EQ(v[2 * axis].x + v[2 * axis].y + v[2 * axis].z, 0.0f);
        EXPECT_NEAR(v[2 * axis + 1].x, ends[axis].x, 1e-5f);
        EXPECT_NEAR(v[2 * axis + 1].y, ends[axis].y, 1e-5f);
        EXPECT_NEAR(v[2 * axis + 1].z, ends[axis].z, 1e-5f);
    }
    const RenderState& state = *device.Log().Last("SetRenderStates")->state;
    // Lines are depth-tested but do not write depth.
    EXPECT_TRUE(state.switches & RenderState::kDepthTest);
    EXPECT_FALSE(state.switches & RenderState::kDepthWrite);

    device.Log().Clear();
    // An empty box collapses every bracket to its single point.
    lines.DrawBox(AABB(Vector3(4, 5, 6), Vector3(4, 5, 6)), 0);
    for (const Vector3& p : device.Log().Last("DrawPrimitive")->Positions())
        EXPECT_TRUE(p.x == 4 && p.y == 5 && p.z == 6);
}

TEST_F(LineBufTest, PolygonsDrawOutlinesAndFans)
{
    ConvexPolygon triangle;
    triangle.AddVertex(Vector3(0, 0, 0));
    triangle.AddVertex(Vector3(1, 0, 0));
    triangle.AddVertex(Vector3(0, 1, 0));
    // The fan for a triangle is one primitive at vertex 0. The outline that follows starts at
    // vertex 3, right after the fan's three vertices, and draws 3 lines.
    lines.DrawFilledPolygon(triangle, 0);
    lines.DrawPolygon(triangle, 0);
    EXPECT_EQ(Draws(), (std::vector<std::string>{"3 0 1 -1 -1 0", "4 3 3 -1 -1 0"}));
    const std::vector<Vector3> outline = device.Log().Last("DrawPrimitive")->Positions();
    ASSERT_EQ(outline.size(), 6u);
    // The closing edge runs from (0, 1, 0) back to the first corner at x 0.
    EXPECT_EQ(outline[5].x, 0.0f);
    EXPECT_EQ(outline[4].y, 1.0f);
}

}
