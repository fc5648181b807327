#pragma once

// A render device that draws nothing and records everything: tests and tools
// install it through SetRenderDeviceFactory so the renderer's code runs as it
// would on a real device. Never linked into the server.
//
// What it does:
//  - hands out handles counting up from 1 (never 0 or 0xFFFFFFFF), one
//    sequence for textures, buffers and programs;
//  - keeps real memory for every vertex and index buffer; a lock outside a
//    buffer, a draw that reads past one, a draw from a locked buffer or a
//    release of a handle it never made is an error (see Errors below);
//  - logs each call with its arguments as text, and for each draw the
//    vertices it reads (stream 0, in the order the primitives use them);
//  - fails its next call of a given name on request (FailNext);
//  - takes effect text (the format below) as compiled effects;
//  - decodes no texture: CreateTexture only hands out a handle.
//
// Querying the log (all names are the RenderDevice operation names):
//    device.Log().Count("DrawPrimitive")          calls of that name
//    device.Log().Args("DrawPrimitive")           their arguments, one text each
//    device.Log().Last("SetRenderStates")         the latest such call, or null
//    device.Log().Names()                         "Clear SetViewport ..." in order
//    call->Positions()                            the vertices a draw read
//    call->state / call->stages / call->matrix    copies of what was handed over
//
// Argument texts (numbers in decimal unless noted):
//    Init                        "a b c d"
//    SetViewport                 "x y w h min max"  (floats with %g)
//    Clear                       "ffrrggbb" (hex)
//    CreateTexture               "handle width height format" (handle 0 when failed)
//    CreateDynamicVertexBuffer   "handle format(hex) count size" (data: "... data")
//    LockVertexBuffer            "handle first count"
//    UnlockVertexBuffer          "handle"
//    CreateShader                "handle kind program count formats" where
//                                program is the program text ("-" for none),
//                                count the stream count and formats the
//                                StreamDef's formats in hex ("233,53"), when given
//    SetShader                   "handle kind"
//    CreateEffect                "ok" or "failed"
//    SetRenderStates             the RenderState::Dump lines of the block
//                                (empty for a default block); copy in call->state
//    SetVertexBuffer             "vb0[,vb1] ib" (handles)
//    SetTextureTransform         "stage:texture ..." per record; copies in call->stages
//    SetFog                      "mode"
//    DrawPrimitive               "kind start count firstVertex vertexCount reserved"
//    ReleaseResources            "kind h1 h2 ..."
//    Set*Transform               16 floats (%g); copy in call->matrix
//    Set*ShaderConstants*        "first count" then the floats (%g)
//
// Errors: every misuse is appended to Errors() and handed to the error
// handler when one is set. A test that wants each one as a failure installs
//    device.SetErrorHandler([](const std::string& e) { ADD_FAILURE() << e; });
// or checks EXPECT_TRUE(device.Errors().empty()) at its end.
//
// Effect text: the bytes handed to CreateEffect are lines of words; the first
// line is "FXTEXT", anything else yields no effect.
//    technique <name> [passCount]    starts a technique (pass count 1 by default)
//    annotation <key> <value...>     the value is the rest of the line
//    pass <name> [vs <text>] [ps <text>]
//                                    a pass of the latest technique; the program
//                                    data handed out is the word's text
//    # ...                           a comment
// A line of another kind, or an annotation or pass before any technique,
// makes the whole text yield no effect.

#include "math/Matrix4.h"
#include "math/Vector3.h"
#include "render/device/RenderDevice.h"
#include "render/device/RenderState.h"
#include "render/device/TextureTransformState.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// One call the device received.
struct DeviceCall {
    std::string name;
    std::string args;
    // Draws: the floats of every vertex read from stream 0, vertex after
    // vertex, and how many floats one vertex holds.
    std::vector<float> vertices;
    int floatsPerVertex = 0;
    // Copies of the records some calls take.
    std::optional<RenderState> state;
    std::vector<TextureTransformState> stages;
    std::optional<Matrix4> matrix;

    // The first three floats of every vertex a draw read.
    std::vector<Vector3> Positions() const;
    int VertexCount() const { return floatsPerVertex ? static_cast<int>(vertices.size()) / floatsPerVertex : 0; }
};

class DeviceCallLog {
public:
    const std::vector<DeviceCall>& All() const { return calls; }
    std::vector<const DeviceCall*> Named(std::string_view name) const;
    int Count(std::string_view name) const;
    std::vector<std::string> Args(std::string_view name) const;
    // The latest call of the name, or null.
    const DeviceCall* Last(std::string_view name) const;
    // Every call's name, in order, separated by single spaces.
    std::string Names() const;
    void Clear() { calls.clear(); }

    DeviceCall& Add(std::string name, std::string args);

private:
    std::vector<DeviceCall> calls;
};

class RecordingDevice : public RenderDevice {
public:
    explicit RecordingDevice(int kind = 1);
    ~RecordingDevice() override;

    int Kind() const { return kind; }
    // A number of its own, to tell devices apart in the factory's journal.
    int Serial() const { return serial; }

    DeviceCallLog& Log() { return log; }
    const DeviceCallLog& Log() const { return log; }
    const std::vector<std::string>& Errors() const { return errors; }
    void SetErrorHandler(std::function<void(const std::string&)> handler) { onError = std::move(handler); }

    // The next call of that operation fails as a device fails: Init answers
    // 0, CreateTexture leaves handle 0, CreateDynamicVertexBuffer and
    // CreateShader answer 0xFFFFFFFF, CreateEffect and LockVertexBuffer null.
    void FailNext(std::string_view operation);

    // Buffers: whether the handle names a live buffer, and its bytes.
    bool IsLiveBuffer(uint32_t handle) const;
    const std::vector<uint8_t>* BufferBytes(uint32_t handle) const;
    int LiveBufferCount() const;
    int LiveTextureCount() const;
    bool IsLiveTexture(uint32_t handle) const;
    // The program text handed to CreateShader for the handle ("" for none).
    std::string ProgramText(uint32_t handle) const;

    void Shutdown() override;
    int Init(int a, int b, int c, int d) override;
    void SetViewport(int x, int y, int width, int height, float minDepth, float maxDepth) override;
    void Clear(uint32_t argb) override;
    void CreateTexture(Texture* texture) override;
    void SetRenderTarget(Texture* target, int a, int b) override;
    void RestoreRenderTarget() override;
    void GetBackBufferSize(int* width, int* height) override;
    void SetTexturePriority(Texture* texture, int priority) override;
    void PreloadTexture(Texture* texture) override;
    uint32_t CreateDynamicVertexBuffer(const void* initialData, uint32_t format, int elementCount,
                                       int elementSize) override;
    void* LockVertexBuffer(uint32_t handle, int first, int count) override;
    void UnlockVertexBuffer(uint32_t handle) override;
    uint32_t CreateShader(int kind, const void* program, uint32_t programSize, const StreamDef* streams,
                          int streamCount) override;
    void SetVertexShaderConstants(int firstRegister, const float* vectors, int registerCount) override;
    void SetPixelShaderConstants(int firstRegister, const float* vectors, int registerCount) override;
    void SetVertexShaderConstantsAlt(int registerIndex, const void* data, int count) override;
    void SetShader(uint32_t program, int kind) override;
    FXEffect* CreateEffect(int reserved, const void* data, uint32_t size) override;
    void SetRenderStates(const RenderState* state) override;
    void SetVertexBuffer(const uint32_t* vertexBuffers, int streamCount, uint32_t indexBuffer, int reserved) override;
    void SetTextureTransform(const TextureTransformState* stages, int count) override;
    void SetFog(const FogParams* fog) override;
    void DrawPrimitive(int kind, int start, int primitiveCount, int firstVertex, int vertexCount,
                       int reserved) override;
    void ReleaseResources(int kind, const uint32_t* handles, int count) override;
    void SetWorldTransform(const Matrix4* world) override;
    void SetViewTransform(const Matrix4* view) override;
    void SetProjectionTransform(const Matrix4* projection) override;

    // The size GetBackBufferSize reports; 640 by 480 unless set.
    int backBufferWidth = 640;
    int backBufferHeight = 480;

private:
    struct Buffer {
        uint32_t format = 0;
        int elementCount = 0;
        int elementSize = 0;
        std::vector<uint8_t> bytes;
        bool locked = false;
    };

    uint32_t NextHandle();
    bool TakeFailure(std::string_view operation);
    void Error(const std::string& text);
    void RecordMatrix(const char* name, const Matrix4* matrix);
    void RecordConstants(const char* name, int first, const float* values, int floatCount);
    void ReadDrawVertices(DeviceCall& call, int kind, int start, int primitiveCount, int firstVertex,
                          int vertexCount);

    int kind;
    int serial;
    DeviceCallLog log;
    std::vector<std::string> errors;
    std::function<void(const std::string&)> onError;
    std::vector<std::string> pendingFailures;
    uint32_t lastHandle = 0;
    std::map<uint32_t, Buffer> buffers;
    std::map<uint32_t, int> textures;
    std::map<uint32_t, std::string> programs;
    std::vector<uint32_t> boundStreams;
    uint32_t boundIndexBuffer = kNoHandle;
};

// Installs a factory that makes RecordingDevices for every kind while it
// lives, and puts the previous factory back when it goes. It keeps a journal
// of device lifetimes across devices: "create <kind> #<serial>", "init #<serial>",
// "shutdown #<serial>", "release #<serial>" ("create <kind> failed" when asked to fail).
class RecordingDeviceFactory {
public:
    // Devices are made with this hardware class.
    explicit RecordingDeviceFactory(int hwClass = 6);
    ~RecordingDeviceFactory();
    RecordingDeviceFactory(const RecordingDeviceFactory&) = delete;
    RecordingDeviceFactory& operator=(const RecordingDeviceFactory&) = delete;

    // The next CreateRenderDevice answers null.
    void FailNextCreate();
    // The newest device made and not yet released, or null.
    RecordingDevice* Latest() const;
    const std::vector<std::string>& Journal() const;
    void SetHardwareClass(int hwClass);
    // Every device made from now on starts with this error handler.
    void SetErrorHandler(std::function<void(const std::string&)> handler);
};
