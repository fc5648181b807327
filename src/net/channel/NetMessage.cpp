/*
 * Holds a byte buffer with one cursor used both to build and to parse records. Integers are
 * little-endian, floats are their raw bits, and strings are NUL-terminated. Writes are bounded by
 * capacity and reads by size, which is either the received length or the cursor at Finish. A
 * failed bound check sets an error flag that later calls do not clear; only SetReceived and
 * ReadFromStream reset it. Failed reads return zero or empty values, so callers check HasError
 * once after a run of reads.
 */
#include "net/channel/NetMessage.h"

#include <cstdio>
#include <cstring>

#include "core/AdminMessages.h"
#include "core/Stream.h"
#include "fs/FileSystem.h"

// Printed in the oversize report and reset to 0 by every Finish.
int gNetMessageTag = 0;

// A negative capacity becomes 0, but one byte is still allocated so data is never null.
NetMessage::NetMessage(int capacity_) : capacity(capacity_ > 0 ? capacity_ : 0)
{
    data = new uint8_t[capacity > 0 ? capacity : 1];
}

NetMessage::~NetMessage()
{
    if (ownsData)
        delete[] data;
}

bool NetMessage::CanWrite(int n)
{
    // Comparing against capacity minus cursor avoids overflowing cursor plus n. With capacity 10
    // and cursor 8, CanWrite(3) fails.
    if (n < 0 || n > capacity - cursor) {
        error = true;
        return false;
    }
    return true;
}

bool NetMessage::CanRead(int n)
{
    if (n < 0 || n > size - cursor) {
        error = true;
        return false;
    }
    return true;
}

// Bounded by capacity, not size, so a writer can seek back over bytes it has already written.
void NetMessage::Seek(int offset)
{
    if (offset < 0 || offset > capacity) {
        error = true;
        return;
    }
    cursor = offset;
}

void NetMessage::Skip(int n)
{
    if (CanRead(n))
        cursor += n;
}

void NetMessage::SetReceived(int n)
{
    size = n < 0 ? 0 : (n > capacity ? capacity : n);
    cursor = 0;
    error = false;
}

uint8_t NetMessage::PeekU8()
{
    if (!CanRead(1))
        return 0;
    return data[cursor];
}

// The cursor is restored, but a short read still leaves the error flag set.
int32_t NetMessage::PeekI32()
{
    int at = cursor;
    int32_t v = ReadI32();
    cursor = at;
    return v;
}

void NetMessage::WriteU8(uint8_t v)
{
    if (CanWrite(1))
        data[cursor++] = v;
}

void NetMessage::WriteU16(uint16_t v)
{
    if (!CanWrite(2))
        return;
    data[cursor++] = static_cast<uint8_t>(v);
    data[cursor++] = static_cast<uint8_t>(v >> 8);
}

// Writes at offset and then returns to the previous end, so the cursor ends where it was.
void NetMessage::PatchU8(int offset, uint8_t v)
{
    int end = cursor;
    Seek(offset);
    WriteU8(v);
    Seek(end);
}

void NetMessage::PatchU16(int offset, uint16_t v)
{
    int end = cursor;
    Seek(offset);
    WriteU16(v);
    Seek(end);
}

void NetMessage::WriteU32(uint32_t v)
{
    if (!CanWrite(4))
        return;
    for (int i = 0; i < 4; ++i)
        data[cursor++] = static_cast<uint8_t>(v >> (8 * i));
}

void NetMessage::WriteFloat(float v)
{
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    WriteU32(bits);
}

void NetMessage::WriteVector3(const Vector3& v)
{
    // The 12-byte check up front means a vector is written whole or not at all.
    if (!CanWrite(12))
        return;
    WriteFloat(v.x);
    WriteFloat(v.y);
    WriteFloat(v.z);
}

void NetMessage::WriteString(const char* text)
{
    // A null pointer is written as a single zero byte.
    if (!text)
        text = "";
    WriteBytes(text, static_cast<int>(std::strlen(text)) + 1);
}

void NetMessage::WriteBytes(const void* bytes, int n)
{
    if (!CanWrite(n))
        return;
    if (n > 0)
        std::memmove(data + cursor, bytes, n);
    cursor += n;
}

// The count is 16-bit, so one call fills at most 65535 bytes.
void NetMessage::Fill(uint8_t byte, uint16_t n)
{
    if (!CanWrite(n))
        return;
    std::memset(data + cursor, byte, n);
    cursor += n;
}

// Copies from the other message's cursor without advancing it, and checks against its size.
void NetMessage::CopyFrom(const NetMessage& other, int n)
{
    if (n < 0 || n > other.size - other.cursor) {
        error = true;
        return;
    }
    WriteBytes(other.data + other.cursor, n);
}

uint8_t NetMessage::ReadU8()
{
    if (!CanRead(1))
        return 0;
    return data[cursor++];
}

uint16_t NetMessage::ReadU16()
{
    if (!CanRead(2))
        return 0;
    uint16_t v = static_cast<uint16_t>(data[cursor] | (data[cursor + 1] << 8));
    cursor += 2;
    return v;
}

uint32_t NetMessage::ReadU32()
{
    if (!CanRead(4))
        return 0;
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v |= static_cast<uint32_t>(data[cursor + i]) << (8 * i);
    cursor += 4;
    return v;
}

float NetMessage::ReadFloat()
{
    uint32_t bits = ReadU32();
    float v;
    std::memcpy(&v, &bits, 4);
    return v;
}

Vector3 NetMessage::ReadVector3()
{
    if (!CanRead(12))
        return Vector3(0.0f, 0.0f, 0.0f);
    float x = ReadFloat();
    float y = ReadFloat();
    float z = ReadFloat();
    return Vector3(x, y, z);
}

// The terminator must lie within size; otherwise the error is set and the cursor does not move. On
// success the cursor moves past the NUL.
String NetMessage::ReadString()
{
    if (cursor >= size) {
        error = true;
        return String("");
    }
    const void* end = std::memchr(data + cursor, 0, size - cursor);
    if (!end) {
        error = true;
        return String("");
    }
    String text(reinterpret_cast<const char*>(data + cursor));
    cursor = static_cast<int>(static_cast<const uint8_t*>(end) - data) + 1;
    return text;
}

bool NetMessage::ReadBytes(void* out, int n)
{
    if (!CanRead(n))
        return false;
    if (n > 0)
        std::memcpy(out, data + cursor, n);
    cursor += n;
    return true;
}

// Size becomes the cursor position. An oversized message is only reported, not truncated.
void NetMessage::Finish()
{
    size = cursor;
    if (size > MAX_UDP_PACKET_SIZE) {
        char text[128];
        std::snprintf(text, sizeof(text), "Message bigger than MAX_UDP_PACKET_SIZE!!! Size = %d, nr = %d\n", size,
                      gNetMessageTag);
        PrintAdminMessage(stderr, "Bug!!! %s", text);
    }
    gNetMessageTag = 0;
}

bool NetMessage::WriteToStream(Stream& stream)
{
    Finish();
    return stream.Write(data, size) != 0;
}

// Replaces the buffer with a zero-filled one sized to the stream and leaves the cursor at the end,
// so reading needs Seek(0) first.
bool NetMessage::ReadFromStream(Stream& stream)
{
    int n = stream.GetSize();
    if (n < 0)
        n = 0;
    if (ownsData)
        delete[] data;
    capacity = n;
    data = new uint8_t[n > 0 ? n : 1]();
    ownsData = true;
    size = n;
    cursor = n;
    error = false;
    return stream.Read(data, n) != 0;
}

// Goes through WriteToStream, which calls Finish, so size becomes the cursor position.
bool NetMessage::WriteToFile(const char* path)
{
    if (!path || !*path)
        return false;
    Stream* stream = gFileSystem.OpenForWrite(path, "wb");
    if (!stream)
        return false;
    bool ok = WriteToStream(*stream);
    gFileSystem.Close(stream);
    return ok;
}

bool NetMessage::ReadFromFile(const char* path)
{
    if (!path || !*path)
        return false;
    Stream* stream = gFileSystem.Open(path, "rb");
    if (!stream)
        return false;
    bool ok = ReadFromStream(*stream);
    gFileSystem.Close(stream);
    return ok;
}
