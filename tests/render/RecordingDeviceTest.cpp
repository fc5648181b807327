/*
 * Exercises the recording test device: its handle allocation, bounds-checked buffer locks, the log
 * of each draw with the vertex positions it read, texture and effect creation, one-shot injected
 * failures, and the factory that installs recording devices behind CreateRenderDevice. Every test
 * builds a StrictDevice, whose error handler turns each reported misuse into a test failure until
 * expectErrors is set, after which misuses are counted through Errors(). Calls are checked through
 * the device's Log: by name, by the newest entry of a name, by argument strings and by count.
 */
#include "RecordingDevice.h"

#include "core/Array.h"
#include "render/materials/FXTechnique.h"
#include "render/materials/Texture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

// A device whose every misuse fails the test, unless the test expects it.
struct StrictDevice : RecordingDevice {
    // The handler is installed at construction, so an error from the very first device call is
    // caught; the lambda reads expectErrors on every error, so a test can switch it on midway.
    StrictDevice()
    {
        SetErrorHandler([this](const std::string& e) {
            if (!expectErrors)
                ADD_FAILURE() << e;
        });
    }
    // Off by default, so any error fails the test; a test sets it once misuse is the point and
    // then counts Errors().
    bool expectErrors = false;
};

// The stride of 12 bytes per vertex and the element count both come from here; the count is the
// vector's size.
uint32_t MakeBuffer(RecordingDevice& device, const std::vector<Vector3>& vertices)
{
    return device.CreateDynamicVertexBuffer(vertices.data(), 2, static_cast<int>(vertices.size()), 12);
}

// Four creations of three sorts (vertex buffer, shaders of both program kinds, 16-bit index
// buffer) must give four distinct handles, none 0 and none kNoHandle; the fragment shader's text
// "ps" of length 2 stays readable by its handle.
TEST(RecordingDevice, HandlesAreNeverZeroOrNone)
{
    StrictDevice device;
    std::vector<uint32_t> handles = {
        device.CreateDynamicVertexBuffer(nullptr, 2, 4, 12),
        device.CreateShader(RenderDevice::kVertexProgram, nullptr, 0, nullptr, 0),
        device.CreateShader(RenderDevice::kFragmentProgram, "ps", 2, nullptr, 0),
        device.CreateDynamicVertexBuffer(nullptr, RenderDevice::kIndexBuffer16, 6, 2),
    };
    // Each handle is compared with every earlier one: for 4 handles that is 6 comparisons.
    for (size_t i = 0; i < handles.size(); i++) {
        EXPECT_NE(handles[i], 0u);
        EXPECT_NE(handles[i], RenderDevice::kNoHandle);
        for (size_t j = 0; j < i; j++)
            EXPECT_NE(handles[i], handles[j]);
    }
    EXPECT_EQ(device.ProgramText(handles[2]), "ps");
}

// Locks inside the buffer hand out its real memory; every lock past an end
// is refused and reported.
TEST(RecordingDevice, LocksStayInsideTheBuffer)
{
    StrictDevice device;
    // Ten vertices of 12 bytes: 120 bytes, with vertex indices 0 to 9 valid.
    const uint32_t buffer = device.CreateDynamicVertexBuffer(nullptr, 2, 10, 12);
    // A count of 0 locks the whole buffer from vertex 0, which gives the base address the later
    // lock is measured against.
    auto* whole = static_cast<uint8_t*>(device.LockVertexBuffer(buffer, 0, 0));
    ASSERT_NE(whole, nullptr);
    device.UnlockVertexBuffer(buffer);
    // One vertex at index 9 must start at base + 9 * 12 = base + 108, the buffer's own memory
    // rather than a separate copy.
    auto* tail = static_cast<uint8_t*>(device.LockVertexBuffer(buffer, 9, 1));
    EXPECT_EQ(tail, whole + 9 * 12);
    std::memset(tail, 0xAB, 12);
    device.UnlockVertexBuffer(buffer);
    // Byte 119, the last byte of vertex 9, shows the write landed in the stored bytes.
    EXPECT_EQ((*device.BufferBytes(buffer))[9 * 12 + 11], 0xAB);

    device.expectErrors = true;
    const struct {
        int first, count;
    } outside[] = {{9, 2}, {-1, 1}, {10, 1}, {0, 11}, {5, -1}};
    for (auto lock : outside)
        EXPECT_EQ(device.LockVertexBuffer(buffer, lock.first, lock.count), nullptr) << lock.first << "+" << lock.count;
    // One error per refused lock, five in all.
    EXPECT_EQ(device.Errors().size(), std::size(outside));
    // A handle that was never created also gives null.
    EXPECT_EQ(device.LockVertexBuffer(buffer + 100, 0, 0), nullptr);
}

TEST(RecordingDevice, DrawsRecordTheVerticesTheyRead)
{
    StrictDevice device;
    // Each point's x equals its index, so the x values read back name the vertices a draw used.
    const std::vector<Vector3> points = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}};
    const uint32_t buffer = MakeBuffer(device, points);
    device.SetVertexBuffer(&buffer, 1, RenderDevice::kNoHandle, 0);

    // For instance kind 1, a triangle list, from vertex 2 with one triangle reads 3 vertices, 2 to
    // 4; kind 3, a fan, with 3 triangles reads 3 + 2 = 5 vertices, 0 to 4.
    struct Case {
        int kind, start, count;
        std::vector<float> xs;
    } cases[] = {
        {4, 1, 2, {1, 2, 3, 4}},     // line list: two per line
        {5, 0, 3, {0, 1, 2, 3}},     // line strip: one more than lines
        {1, 2, 1, {2, 3, 4}},        // triangle list
        {3, 0, 3, {0, 1, 2, 3, 4}},  // fan: two more than triangles
    };
    for (const Case& c : cases) {
        device.DrawPrimitive(c.kind, c.start, c.count, -1, -1, 0);
        // Last gives the newest logged call of that name, so each loop step reads its own draw.
        const DeviceCall* draw = device.Log().Last("DrawPrimitive");
        std::vector<float> xs;
        for (const Vector3& p : draw->Positions())
            xs.push_back(p.x);
        EXPECT_EQ(xs, c.xs) << "kind " << c.kind;
    }
    // Args lists every DrawPrimitive in order; the first is the line-list case, its six arguments
    // joined by spaces.
    EXPECT_EQ(device.Log().Args("DrawPrimitive")[0], "4 1 2 -1 -1 0");
}

TEST(RecordingDevice, IndexedDrawsFollowTheIndices)
{
    StrictDevice device;
    const uint32_t buffer = MakeBuffer(device, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}});
    // Entries 3 to 5 hold 0, 2, 1, which is what the draw from index 3 must read.
    const uint16_t indices[] = {3, 1, 2, 0, 2, 1};
    const uint32_t index = device.CreateDynamicVertexBuffer(indices, RenderDevice::kIndexBuffer16, 6, 2);
    device.SetVertexBuffer(&buffer, 1, index, 0);
    // Triangle list from index 3, one triangle, with a stated range of 3 vertices from 0, so valid
    // index values are 0 to 2.
    device.DrawPrimitive(1, 3, 1, 0, 3, 0);
    std::vector<float> xs;
    for (const Vector3& p : device.Log().Last("DrawPrimitive")->Positions())
        xs.push_back(p.x);
    EXPECT_EQ(xs, (std::vector<float>{0, 2, 1}));

    // An index outside the stated range, or indices past the buffer's end.
    device.expectErrors = true;
    // Entries 0 to 2 hold 3, 1, 2; the value 3 lies outside the three vertices stated from 0.
    device.DrawPrimitive(1, 0, 1, 0, 3, 0);
    EXPECT_EQ(device.Errors().size(), 1u);
    // The range now covers four vertices, but a triangle from entry 4 needs entries 4 to 6 of a
    // six-entry buffer.
    device.DrawPrimitive(1, 4, 1, 0, 4, 0);
    EXPECT_EQ(device.Errors().size(), 2u);
}

// Four misuses each add one error: drawing with nothing bound, a line reading past a two-vertex
// buffer, drawing while the buffer is locked, and releasing a handle a second time.
TEST(RecordingDevice, DrawingMisusesAreErrors)
{
    StrictDevice device;
    device.expectErrors = true;
    device.DrawPrimitive(4, 0, 1, -1, -1, 0);  // nothing bound
    const uint32_t buffer = MakeBuffer(device, {{0, 0, 0}, {1, 1, 1}});
    device.SetVertexBuffer(&buffer, 1, RenderDevice::kNoHandle, 0);
    device.DrawPrimitive(4, 1, 1, -1, -1, 0);  // reads vertex 2 of 2
    // The lock's result is ignored; the buffer stays locked until the unlock below.
    device.LockVertexBuffer(buffer, 0, 0);
    device.DrawPrimitive(4, 0, 1, -1, -1, 0);  // draws from a locked buffer
    device.UnlockVertexBuffer(buffer);
    // The first release is valid; the second names a handle already gone, and the buffer is no
    // longer live.
    device.ReleaseResources(RenderDevice::kBuffers, &buffer, 1);
    device.ReleaseResources(RenderDevice::kBuffers, &buffer, 1);  // twice
    EXPECT_EQ(device.Errors().size(), 4u);
    EXPECT_FALSE(device.IsLiveBuffer(buffer));
}

// Textures are handles only: no texel is looked at, and a failed creation
// leaves handle 0.
TEST(RecordingDevice, TexturesAreHandlesOnly)
{
    StrictDevice device;
    Texture texture;
    texture.width = 64;
    texture.height = 32;
    // No file data is given, so creation cannot depend on reading any texel.
    texture.fileData = nullptr;
    device.CreateTexture(&texture);
    EXPECT_NE(texture.handle, 0u);
    EXPECT_NE(texture.handle, RenderDevice::kNoHandle);
    // Logged as handle, width, height and a trailing 0.
    EXPECT_EQ(device.Log().Last("CreateTexture")->args, std::to_string(texture.handle) + " 64 32 0");
    EXPECT_TRUE(device.IsLiveTexture(texture.handle));
    device.ReleaseResources(RenderDevice::kTextures, &texture.handle, 1);
    EXPECT_FALSE(device.IsLiveTexture(texture.handle));

    Texture failed;
    // FailNext arms a one-shot failure for the named call; the failed texture keeps handle 0.
    device.FailNext("CreateTexture");
    device.CreateTexture(&failed);
    EXPECT_EQ(failed.handle, 0u);
}

// Failures are armed per call name and are used up by the next call of that name: the first buffer
// creation gives kNoHandle, the second succeeds, and Init gives 0 and then nonzero. Failed calls
// are still logged, as all four names show.
TEST(RecordingDevice, FailsTheNextCallItIsAskedTo)
{
    StrictDevice device;
    device.FailNext("CreateDynamicVertexBuffer");
    device.FailNext("Init");
    EXPECT_EQ(device.CreateDynamicVertexBuffer(nullptr, 2, 4, 12), RenderDevice::kNoHandle);
    EXPECT_NE(device.CreateDynamicVertexBuffer(nullptr, 2, 4, 12), RenderDevice::kNoHandle);
    EXPECT_EQ(device.Init(0, 0, 0, 0), 0);
    EXPECT_NE(device.Init(0, 0, 0, 0), 0);
    EXPECT_EQ(device.Log().Names(),
              "CreateDynamicVertexBuffer CreateDynamicVertexBuffer Init Init");
}

TEST(RecordingDevice, RecordsWhatTheCallsHandOver)
{
    StrictDevice device;
    RenderState state;
    // An unchanged state logs as empty text because no field differs from its default; after
    // SetBlend(2) the entry holds the changed-field line.
    device.SetRenderStates(&state);
    state.SetBlend(2);
    device.SetRenderStates(&state);
    EXPECT_EQ(device.Log().Args("SetRenderStates"),
              (std::vector<std::string>{"", "\t\tSetBlendMode: add\n"}));
    // Besides its text, the entry exposes the state object, so fields can be checked directly.
    EXPECT_EQ(device.Log().Last("SetRenderStates")->state->blendMode, 2);

    // Stage 0 with texture 7 and stage 1 with texture -1, logged as stage:texture pairs separated
    // by spaces.
    const TextureTransformState stages[] = {TextureTransformState(0, 7), TextureTransformState(1, -1)};
    device.SetTextureTransform(stages, 2);
    EXPECT_EQ(device.Log().Last("SetTextureTransform")->args, "0:7 1:-1");
    EXPECT_EQ(device.Log().Last("SetTextureTransform")->stages.size(), 2u);

    // The matrix is logged as its 16 numbers in order; the identity shows 1 at every fifth place.
    device.SetWorldTransform(&gIdentityMatrix);
    EXPECT_EQ(device.Log().Last("SetWorldTransform")->args, "1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1");
}

// The text format is a first line FXTEXT, '#' comment lines, "technique name passCount",
// "annotation Key value", and "pass name vs file ps file". Techniques come back in file order, and
// a pass's program pointer and size give the file name's text.
TEST(RecordingEffect, ReadsTechniquesAnnotationsAndPrograms)
{
    StrictDevice device;
    const std::string text = "FXTEXT\n"
                             "# water for the better cards\n"
                             "technique Water_NV30 2\n"
                             "annotation Material water base\n"
                             "annotation HWClass NV30\n"
                             "pass p0 vs water.vs ps water.ps\n"
                             "technique empty 0\n";
    std::unique_ptr<FXEffect> effect(device.CreateEffect(0, text.data(), static_cast<uint32_t>(text.size())));
    ASSERT_NE(effect, nullptr);
    Array<FXTechnique> techniques;
    ASSERT_TRUE(effect->GetTechniques(techniques));
    ASSERT_EQ(techniques.Count(), 2);
    const FXTechnique& water = techniques[0];
    EXPECT_STREQ(water.name.Text(), "Water_NV30");
    // The pass count is the declared 2, even though only one pass line follows.
    EXPECT_EQ(water.passCount, 2);
    EXPECT_EQ(std::string(static_cast<const char*>(water.passes[0].vertexProgram), water.passes[0].vertexProgramSize),
              "water.vs");
    EXPECT_EQ(techniques[1].passCount, 0);
    // A technique declaring no passes still has a first pass slot, with null programs.
    EXPECT_EQ(techniques[1].passes[0].pixelProgram, nullptr);

    String value;
    // The value is the rest of the line after the key, inner space kept: "water base".
    EXPECT_TRUE(effect->GetAnnotation(water.handle, "Material", &value));
    EXPECT_STREQ(value.Text(), "water base");
    // A key not given, and a technique with no annotations, both give false.
    EXPECT_FALSE(effect->GetAnnotation(water.handle, "StreamDef", &value));
    EXPECT_FALSE(effect->GetAnnotation(techniques[1].handle, "Material", &value));
}

TEST(RecordingEffect, OtherTextYieldsNoEffect)
{
    StrictDevice device;
    // Empty text, text without the FXTEXT marker, and four malformed FXTEXT bodies must each give
    // null.
    for (const char* text : {"", "binary\x01\x02", "FXTEXT\npass p0\n", "FXTEXT\ntechnique t x\n",
                             "FXTEXT\ntechnique t\nshader x\n", "FXTEXT\ntechnique t\npass p vs\n"}) {
        EXPECT_EQ(device.CreateEffect(0, text, static_cast<uint32_t>(std::strlen(text))), nullptr) << text;
    }
    // All six attempts are logged; a failed creation's args read "failed".
    EXPECT_EQ(device.Log().Count("CreateEffect"), 6);
    EXPECT_EQ(device.Log().Args("CreateEffect")[0], "failed");
}

// While a RecordingDeviceFactory lives, CreateRenderDevice returns its recording devices, here
// carrying the factory's hwClass 4 for a request of kind 2; once the factory goes out of scope,
// creation gives null again. The journal numbers each device and records create, shutdown, release
// and failed creates.
TEST(RecordingDeviceFactory, InstallsForItsLifetime)
{
    {
        RecordingDeviceFactory factory(4);
        RenderDevice* device = CreateRenderDevice(2);
        ASSERT_NE(device, nullptr);
        EXPECT_EQ(device->hwClass, 4);
        EXPECT_EQ(factory.Latest(), device);
        device->Shutdown();
        ReleaseRenderDevice(device);
        // Latest is null once its device has been released.
        EXPECT_EQ(factory.Latest(), nullptr);
        factory.FailNextCreate();
        EXPECT_EQ(CreateRenderDevice(2), nullptr);
        EXPECT_EQ(factory.Journal(),
                  (std::vector<std::string>{"create 2 #1", "shutdown #1", "release #1", "create 2 failed"}));
    }
    EXPECT_EQ(CreateRenderDevice(2), nullptr);
}

}
