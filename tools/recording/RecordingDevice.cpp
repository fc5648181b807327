/*
 * Implements the recording device. Each RenderDevice call is logged with its arguments as text,
 * then checked against the device's own records of buffers, textures and programs, and misuse goes
 * through Error. Handles come from one counter shared by every resource kind. A failure queued by
 * FailNext is used up by the next call of that name that gets past its argument checks. Buffers
 * keep real bytes, so DrawPrimitive reads its vertices back through the stream 0 and index buffer
 * that SetVertexBuffer bound, which is why SetVertexBuffer must come first. Lifetime events go to
 * the factory's journal.
 */
#include "RecordingDevice.h"

#include "RecordingEffect.h"
#include "render/device/RenderStateDump.h"
#include "render/materials/Material.h"
#include "render/materials/Texture.h"
#include "world/Environment.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// Formats into a fixed 256-byte buffer. snprintf truncates anything longer, so an overlong
// argument text is cut short.
std::string Printf(const char* format, auto... values)
{
    char text[256];
    std::snprintf(text, sizeof text, format, values...);
    return text;
}

// Vertices the primitives of a kind use: 1 triangle list, 2 triangle strip,
// 3 triangle fan, 4 line list, 5 line strip. Other kinds read nothing here.
int VerticesOf(int kind, int primitiveCount)
{
    // A zero or negative count uses no vertices, so the draw reads nothing.
    if (primitiveCount <= 0)
        return 0;
    // For example, 4 primitives use 12 vertices as a triangle list, 6 as a strip or fan, 8 as a
    // line list and 5 as a line strip.
    switch (kind) {
    case 1: return primitiveCount * 3;
    case 2:
    case 3: return primitiveCount + 2;
    case 4: return primitiveCount * 2;
    case 5: return primitiveCount + 1;
    default: return 0;
    }
}

}

// Defined with the factory: its journal and the device serials.
void JournalDeviceEvent(const std::string& event);
int NextDeviceSerial();
void ForgetDevice(const RecordingDevice* device);

// The serial is taken at construction, so a device has a journal number even if Init is never
// called.
RecordingDevice::RecordingDevice(int kind_) : kind(kind_), serial(NextDeviceSerial()) {}

RecordingDevice::~RecordingDevice()
{
    JournalDeviceEvent(Printf("release #%d", serial));
    ForgetDevice(this);
}

uint32_t RecordingDevice::NextHandle()
{
    // Pre-increment makes the first handle 1, so 0 never names a resource; CreateTexture uses 0 to
    // mean failure.
    return ++lastHandle;
}

bool RecordingDevice::TakeFailure(std::string_view operation)
{
    // Each matching call uses up only one queued request, so calling FailNext twice for an
    // operation fails its next two calls.
    auto it = std::find(pendingFailures.begin(), pendingFailures.end(), operation);
    if (it == pendingFailures.end())
        return false;
    pendingFailures.erase(it);
    return true;
}

void RecordingDevice::FailNext(std::string_view operation)
{
    pendingFailures.emplace_back(operation);
}

void RecordingDevice::Error(const std::string& text)
{
    // Stored before the handler runs, so a handler that reads Errors() already sees this entry.
    errors.push_back(text);
    if (onError)
        onError(text);
}

bool RecordingDevice::IsLiveBuffer(uint32_t handle) const
{
    return buffers.count(handle) != 0;
}

const std::vector<uint8_t>* RecordingDevice::BufferBytes(uint32_t handle) const
{
    auto it = buffers.find(handle);
    return it == buffers.end() ? nullptr : &it->second.bytes;
}

int RecordingDevice::LiveBufferCount() const
{
    return static_cast<int>(buffers.size());
}

int RecordingDevice::LiveTextureCount() const
{
    return static_cast<int>(textures.size());
}

bool RecordingDevice::IsLiveTexture(uint32_t handle) const
{
    return textures.count(handle) != 0;
}

std::string RecordingDevice::ProgramText(uint32_t handle) const
{
    auto it = programs.find(handle);
    return it == programs.end() ? std::string() : it->second;
}

void RecordingDevice::Shutdown()
{
    log.Add("Shutdown", "");
    JournalDeviceEvent(Printf("shutdown #%d", serial));
    // Forgets every resource and binding, so a later lock, draw or release of an old handle is
    // reported as an error. lastHandle is not reset, so handles made after a shutdown never repeat
    // earlier ones.
    buffers.clear();
    textures.clear();
    programs.clear();
    boundStreams.clear();
    boundIndexBuffer = kNoHandle;
}

int RecordingDevice::Init(int a, int b, int c, int d)
{
    log.Add("Init", Printf("%d %d %d %d", a, b, c, d));
    // The call is logged even when it fails. A failed Init answers 0 and writes no init entry to
    // the journal.
    if (TakeFailure("Init"))
        return 0;
    JournalDeviceEvent(Printf("init #%d", serial));
    return 1;
}

void RecordingDevice::SetViewport(int x, int y, int width, int height, float minDepth, float maxDepth)
{
    log.Add("SetViewport", Printf("%d %d %d %d %g %g", x, y, width, height, minDepth, maxDepth));
}

void RecordingDevice::Clear(uint32_t argb)
{
    log.Add("Clear", Printf("%08x", argb));
}

void RecordingDevice::CreateTexture(Texture* texture)
{
    // Logged with empty arguments first and filled in once the handle is known. A null texture
    // therefore stays logged with empty arguments.
    DeviceCall& call = log.Add("CreateTexture", "");
    if (!texture) {
        Error("CreateTexture: null");
        return;
    }
    // The texels are never decoded: a texture is only a handle here.
    texture->handle = TakeFailure("CreateTexture") ? 0 : NextHandle();
    // Only textures that got a handle are tracked, keyed by handle and storing the width.
    if (texture->handle != 0)
        textures[texture->handle] = texture->width;
    call.args = Printf("%u %d %d %d", texture->handle, texture->width, texture->height, texture->format);
}

void RecordingDevice::SetRenderTarget(Texture* /*target*/, int a, int b)
{
    log.Add("SetRenderTarget", Printf("%d %d", a, b));
}

void RecordingDevice::RestoreRenderTarget()
{
    log.Add("RestoreRenderTarget", "");
}

void RecordingDevice::GetBackBufferSize(int* width, int* height)
{
    log.Add("GetBackBufferSize", "");
    // Either pointer may be null; only the non-null ones are written.
    if (width)
        *width = backBufferWidth;
    if (height)
        *height = backBufferHeight;
}

void RecordingDevice::SetTexturePriority(Texture* /*texture*/, int priority)
{
    log.Add("SetTexturePriority", Printf("%d", priority));
}

void RecordingDevice::PreloadTexture(Texture* /*texture*/)
{
    log.Add("PreloadTexture", "");
}

uint32_t RecordingDevice::CreateDynamicVertexBuffer(const void* initialData, uint32_t format, int elementCount,
                                                    int elementSize)
{
    DeviceCall& call = log.Add("CreateDynamicVertexBuffer", "");
    uint32_t handle = kNoHandle;
    // The sizes are checked before a queued failure is taken, so a rejected size leaves a FailNext
    // request waiting for the next call.
    if (elementCount <= 0 || elementSize <= 0) {
        Error(Printf("CreateDynamicVertexBuffer: %d elements of %d bytes", elementCount, elementSize));
    } else if (!TakeFailure("CreateDynamicVertexBuffer")) {
        handle = NextHandle();
        Buffer& buffer = buffers[handle];
        buffer.format = format;
        buffer.elementCount = elementCount;
        buffer.elementSize = elementSize;
        // The byte count is computed in size_t and zero-filled. When initial data is given, that
        // whole size is copied from it, so it must hold count times size bytes.
        buffer.bytes.assign(static_cast<size_t>(elementCount) * static_cast<size_t>(elementSize), 0);
        if (initialData)
            std::memcpy(buffer.bytes.data(), initialData, buffer.bytes.size());
    }
    call.args = Printf("%u %x %d %d%s", handle, format, elementCount, elementSize, initialData ? " data" : "");
    return handle;
}

void* RecordingDevice::LockVertexBuffer(uint32_t handle, int first, int count)
{
    log.Add("LockVertexBuffer", Printf("%u %d %d", handle, first, count));
    auto it = buffers.find(handle);
    if (it == buffers.end()) {
        Error(Printf("LockVertexBuffer: no buffer %u", handle));
        return nullptr;
    }
    Buffer& buffer = it->second;
    // First 0 with count 0 together mean the whole buffer.
    if (first == 0 && count == 0)
        count = buffer.elementCount;
    // Written as a subtraction so first + count cannot overflow. For example, with 10 elements,
    // first 8 and count 3, the test 8 > 7 rejects the lock.
    if (first < 0 || count <= 0 || first > buffer.elementCount - count) {
        Error(Printf("LockVertexBuffer: elements %d..%d outside buffer %u of %d", first, first + count, handle,
                     buffer.elementCount));
        return nullptr;
    }
    // Taken only after the range checks pass. A failed lock leaves the buffer unlocked.
    if (TakeFailure("LockVertexBuffer"))
        return nullptr;
    buffer.locked = true;
    // Points into the buffer's own bytes, so writes through it are what later draws read. It stays
    // valid until the buffer is released or Shutdown clears it.
    return buffer.bytes.data() + static_cast<size_t>(first) * static_cast<size_t>(buffer.elementSize);
}

void RecordingDevice::UnlockVertexBuffer(uint32_t handle)
{
    log.Add("UnlockVertexBuffer", Printf("%u", handle));
    auto it = buffers.find(handle);
    if (it == buffers.end())
        Error(Printf("UnlockVertexBuffer: no buffer %u", handle));
    else
        it->second.locked = false;
}

uint32_t RecordingDevice::CreateShader(int programKind, const void* program, uint32_t programSize,
                                       const StreamDef* streams, int streamCount)
{
    // The program is taken as programSize bytes of text. A null program shows as "-" in the log
    // but is stored as empty text.
    std::string text = program ? std::string(static_cast<const char*>(program), programSize) : "-";
    DeviceCall& call = log.Add("CreateShader", "");
    uint32_t handle = kNoHandle;
    // As with buffers, an invalid kind is rejected before a queued failure is taken.
    if (programKind != kVertexProgram && programKind != kFragmentProgram)
        Error(Printf("CreateShader: kind %d", programKind));
    else if (!TakeFailure("CreateShader"))
        handle = NextHandle();
    if (handle != kNoHandle)
        programs[handle] = program ? text : std::string();
    call.args = Printf("%u %d ", handle, programKind) + text + Printf(" %d", streamCount);
    // Logs at most four formats, the first after a space and the rest after commas; formats 0x233
    // and 0x53 log as " 233,53".
    for (int i = 0; streams && i < streamCount && i < 4; i++)
        call.args += Printf(i ? ",%x" : " %x", streams->formats[i]);
    return handle;
}

void RecordingDevice::RecordConstants(const char* name, int first, const float* values, int floatCount)
{
    // The count is logged in registers of four floats. For example, 2 registers from register 5
    // log "5 2" followed by eight floats.
    std::string args = Printf("%d %d", first, floatCount / 4);
    for (int i = 0; values && i < floatCount; i++)
        args += Printf(" %g", values[i]);
    log.Add(name, args);
}

void RecordingDevice::SetVertexShaderConstants(int firstRegister, const float* vectors, int registerCount)
{
    RecordConstants("SetVertexShaderConstants", firstRegister, vectors, registerCount * 4);
}

void RecordingDevice::SetPixelShaderConstants(int firstRegister, const float* vectors, int registerCount)
{
    RecordConstants("SetPixelShaderConstants", firstRegister, vectors, registerCount * 4);
}

void RecordingDevice::SetVertexShaderConstantsAlt(int registerIndex, const void* /*data*/, int count)
{
    log.Add("SetVertexShaderConstantsAlt", Printf("%d %d", registerIndex, count));
}

void RecordingDevice::SetShader(uint32_t program, int programKind)
{
    log.Add("SetShader", Printf("%u %d", program, programKind));
    // kNoHandle unbinds the program and is not an error.
    if (program != kNoHandle && programs.count(program) == 0)
        Error(Printf("SetShader: no program %u", program));
}

FXEffect* RecordingDevice::CreateEffect(int /*reserved*/, const void* data, uint32_t size)
{
    // Starts as "failed" and becomes "ok" only when parsing yields an effect, so null data, a
    // requested failure or unparsable text all stay "failed".
    DeviceCall& call = log.Add("CreateEffect", "failed");
    if (!data || TakeFailure("CreateEffect"))
        return nullptr;
    std::unique_ptr<RecordingEffect> effect =
        RecordingEffect::Parse(std::string_view(static_cast<const char*>(data), size));
    if (effect)
        call.args = "ok";
    // Ownership passes to the caller. Releasing an empty pointer returns null.
    return effect.release();
}

void RecordingDevice::SetRenderStates(const RenderState* state)
{
    // A null block is reported as an error and, unlike most calls, is not logged.
    if (!state) {
        Error("SetRenderStates: null");
        return;
    }
    log.Add("SetRenderStates", RenderStateChanges(*state)).state = *state;
}

void RecordingDevice::SetVertexBuffer(const uint32_t* vertexBuffers, int streamCount, uint32_t indexBuffer,
                                      int /*reserved*/)
{
    std::string args;
    // The previous binding is dropped even when the new list is null or empty, so the next draw
    // then reports that no vertex buffer is bound.
    boundStreams.clear();
    for (int i = 0; vertexBuffers && i < streamCount; i++) {
        args += (i ? "," : "") + std::to_string(vertexBuffers[i]);
        boundStreams.push_back(vertexBuffers[i]);
    }
    log.Add("SetVertexBuffer", args + Printf(" %u", indexBuffer));
    boundIndexBuffer = indexBuffer;
    // Unknown handles stay bound after being reported, and DrawPrimitive checks them again.
    for (uint32_t handle : boundStreams)
        if (!IsLiveBuffer(handle))
            Error(Printf("SetVertexBuffer: no buffer %u", handle));
    if (indexBuffer != kNoHandle && !IsLiveBuffer(indexBuffer))
        Error(Printf("SetVertexBuffer: no index buffer %u", indexBuffer));
}

void RecordingDevice::SetTextureTransform(const TextureTransformState* stages, int count)
{
    std::string args;
    for (int i = 0; stages && i < count; i++)
        args += Printf(i ? " %d:%d" : "%d:%d", stages[i].stage, stages[i].texture);
    DeviceCall& call = log.Add("SetTextureTransform", args);
    // Copies are kept only for a non-null list with a positive count.
    if (stages && count > 0)
        call.stages.assign(stages, stages + count);
}

void RecordingDevice::SetFog(const FogParams* fog)
{
    log.Add("SetFog", fog ? Printf("%d", fog->mode) : "null");
}

void RecordingDevice::DrawPrimitive(int primitiveKind, int start, int primitiveCount, int firstVertex,
                                    int vertexCount, int reserved)
{
    DeviceCall& call = log.Add("DrawPrimitive", Printf("%d %d %d %d %d %d", primitiveKind, start, primitiveCount,
                                                       firstVertex, vertexCount, reserved));
    ReadDrawVertices(call, primitiveKind, start, primitiveCount, firstVertex, vertexCount);
}

void RecordingDevice::ReadDrawVertices(DeviceCall& call, int primitiveKind, int start, int primitiveCount,
                                       int firstVertex, int vertexCount)
{
    // Only stream 0 is read back; other bound streams are checked when bound but never read.
    if (boundStreams.empty()) {
        Error("DrawPrimitive: no vertex buffer bound");
        return;
    }
    auto stream = buffers.find(boundStreams[0]);
    if (stream == buffers.end()) {
        Error(Printf("DrawPrimitive: vertex buffer %u is gone", boundStreams[0]));
        return;
    }
    const Buffer& vertexBuffer = stream->second;
    // A locked buffer is reported but still read, so the draw records the bytes as they currently
    // are.
    if (vertexBuffer.locked)
        Error(Printf("DrawPrimitive: vertex buffer %u is locked", boundStreams[0]));
    const int used = VerticesOf(primitiveKind, primitiveCount);
    std::vector<int> order;
    // Without an index buffer the draw uses consecutive vertices from start. For example, a
    // 2-triangle list starting at 3 reads vertices 3 through 8.
    if (boundIndexBuffer == kNoHandle) {
        for (int i = 0; i < used; i++)
            order.push_back(start + i);
    } else {
        auto indexIt = buffers.find(boundIndexBuffer);
        if (indexIt == buffers.end()) {
            Error(Printf("DrawPrimitive: index buffer %u is gone", boundIndexBuffer));
            return;
        }
        const Buffer& indexBuffer = indexIt->second;
        // The top bit only marks a buffer the processor writes.
        const int indexSize = (indexBuffer.format & 0x7FFFFFFFu) == kIndexBuffer16 ? 2 : 4;
        // Bytes that do not fill a whole index are ignored; for example, 10 bytes of 4-byte
        // indices give 2 indices.
        const int indexCount = static_cast<int>(indexBuffer.bytes.size()) / indexSize;
        // Subtracting avoids overflow in start + used. For example, with 6 indices, start 4 and 3
        // used, the test 3 > 2 rejects the draw.
        if (start < 0 || used > indexCount - start) {
            Error(Printf("DrawPrimitive: indices %d..%d outside index buffer of %d", start, start + used,
                         indexCount));
            return;
        }
        for (int i = 0; i < used; i++) {
            const uint8_t* at = indexBuffer.bytes.data() + static_cast<size_t>(start + i) * indexSize;
            // Indices are little-endian, and a 16-bit index uses only its two low bytes.
            uint32_t index = at[0] | (at[1] << 8);
            if (indexSize == 4)
                index |= (static_cast<uint32_t>(at[2]) << 16) | (static_cast<uint32_t>(at[3]) << 24);
            const int vertex = static_cast<int>(index);
            // A negative vertexCount turns this range check off. An index outside the range is
            // reported but still read.
            if (vertexCount >= 0 && (vertex < firstVertex || vertex >= firstVertex + vertexCount))
                Error(Printf("DrawPrimitive: index %d outside the range %d+%d", vertex, firstVertex, vertexCount));
            order.push_back(vertex);
        }
    }
    // Vertices are read as whole 4-byte floats, so an elementSize that is not a multiple of 4
    // loses its last bytes.
    const int floats = vertexBuffer.elementSize / 4;
    call.floatsPerVertex = floats;
    for (int vertex : order) {
        // One vertex outside the buffer discards every vertex read so far, so a draw records
        // either all of its vertices or none.
        if (vertex < 0 || vertex >= vertexBuffer.elementCount) {
            Error(Printf("DrawPrimitive: vertex %d outside buffer of %d", vertex, vertexBuffer.elementCount));
            call.vertices.clear();
            return;
        }
        const uint8_t* at = vertexBuffer.bytes.data() + static_cast<size_t>(vertex) * vertexBuffer.elementSize;
        for (int f = 0; f < floats; f++) {
            float value;
            // memcpy reads the float without needing an aligned address in the byte vector.
            std::memcpy(&value, at + f * 4, 4);
            call.vertices.push_back(value);
        }
    }
}

void RecordingDevice::ReleaseResources(int resourceKind, const uint32_t* handles, int count)
{
    std::string args = std::to_string(resourceKind);
    // Every handle is logged before any of them is checked.
    for (int i = 0; handles && i < count; i++)
        args += Printf(" %u", handles[i]);
    log.Add("ReleaseResources", args);
    for (int i = 0; handles && i < count; i++) {
        const uint32_t handle = handles[i];
        // Only textures and buffers are tracked. For any other kind every handle is reported as
        // unknown, and a handle released twice is reported the second time.
        const bool known = resourceKind == kTextures ? textures.erase(handle) != 0
                           : resourceKind == kBuffers ? buffers.erase(handle) != 0
                                                      : false;
        if (!known)
            Error(Printf("ReleaseResources: kind %d has no handle %u", resourceKind, handle));
    }
}

void RecordingDevice::RecordMatrix(const char* name, const Matrix4* matrix)
{
    // A null matrix is reported as an error and not logged.
    if (!matrix) {
        Error(std::string(name) + ": null");
        return;
    }
    std::string args;
    // Logs all 16 elements in the order Data() stores them.
    for (int i = 0; i < 16; i++)
        args += Printf(i ? " %g" : "%g", matrix->Data()[i]);
    log.Add(name, args).matrix = *matrix;
}

void RecordingDevice::SetWorldTransform(const Matrix4* world)
{
    RecordMatrix("SetWorldTransform", world);
}

void RecordingDevice::SetViewTransform(const Matrix4* view)
{
    RecordMatrix("SetViewTransform", view);
}

void RecordingDevice::SetProjectionTransform(const Matrix4* projection)
{
    RecordMatrix("SetProjectionTransform", projection);
}
