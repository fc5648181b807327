#pragma once

#include <cstdint>

#include "core/Array.h"
#include "core/String.h"
#include "math/Vector3.h"

class Stream;

// Largest datagram the protocol sends or accepts on a channel.
constexpr int MAX_UDP_PACKET_SIZE = 1400;

// Site number of the code that finishes the next message; printed by the
// oversize report of NetMessage::Finish, then cleared.
extern int gNetMessageTag;

// Fixed-capacity byte buffer with one cursor for writing and reading.
// Values are little-endian, unaligned. Every access is bounds-checked: a
// write past the capacity or a read past the size stores or moves nothing,
// yields zero and sets the error flag, which stays set until ClearError.
// Data from a peer is read through these checks only.
class NetMessage {
public:
    explicit NetMessage(int capacity);
    ~NetMessage();
    NetMessage(const NetMessage&) = delete;
    NetMessage& operator=(const NetMessage&) = delete;

    void Rewind() { cursor = 0; }
    void Seek(int offset);
    void Skip(int n);
    int GetPosition() const { return cursor; }
    int GetSize() const { return size; }
    int GetCapacity() const { return capacity; }
    // Bytes left to read between the cursor and the size.
    int GetRemaining() const { return cursor < size ? size - cursor : 0; }
    bool IsAtEnd() const { return cursor >= size; }
    uint8_t* GetData() { return data; }
    const uint8_t* GetData() const { return data; }
    // Marks the first n bytes valid (after receiving into the buffer);
    // clamped to the capacity. Rewinds and clears the error flag.
    void SetReceived(int n);

    bool HasError() const { return error; }
    void ClearError() { error = false; }
    void SetError() { error = true; }

    uint8_t PeekU8();
    int32_t PeekI32();

    void WriteBool(bool v) { WriteU8(v ? 1 : 0); }
    void WriteU8(uint8_t v);
    void WriteByte(uint8_t v) { WriteU8(v); }
    void WriteI8(int8_t v) { WriteU8(static_cast<uint8_t>(v)); }
    void WriteU16(uint16_t v);
    void WriteI16(int16_t v) { WriteU16(static_cast<uint16_t>(v)); }
    void WriteU32(uint32_t v);
    void WriteI32(int32_t v) { WriteU32(static_cast<uint32_t>(v)); }
    void WriteFloat(float v);
    void WriteVector3(const Vector3& v);
    void WriteString(const char* text);
    void WriteBytes(const void* bytes, int n);
    void Fill(uint8_t byte, uint16_t n);
    void Append(const NetMessage& other) { WriteBytes(other.data, other.size); }
    void AppendMessage(const NetMessage& other) { Append(other); }
    // n bytes from the other message's cursor (bounded by its size); the
    // other cursor stays.
    void CopyFrom(const NetMessage& other, int n);
    // Overwrites a value written earlier (a count or flags known only once
    // what follows is written); the cursor stays.
    void PatchU8(int offset, uint8_t v);
    void PatchU16(int offset, uint16_t v);

    bool ReadBool() { return ReadU8() != 0; }
    uint8_t ReadU8();
    uint8_t ReadByte() { return ReadU8(); }
    int8_t ReadI8() { return static_cast<int8_t>(ReadU8()); }
    uint16_t ReadU16();
    int16_t ReadI16() { return static_cast<int16_t>(ReadU16()); }
    uint32_t ReadU32();
    int32_t ReadI32() { return static_cast<int32_t>(ReadU32()); }
    float ReadFloat();
    Vector3 ReadVector3();
    // The zero-terminated text at the cursor; a text without its terminator
    // before the size is an error (empty result, cursor unchanged).
    String ReadString();
    // n raw bytes into out; false (and nothing read) when fewer remain.
    bool ReadBytes(void* out, int n);

    void Finish();

    // Raw save and load of the message bytes, no header, through the file
    // system. Write finishes the message first; Read replaces the buffer by
    // one of exactly the file's size and leaves the cursor at its end.
    bool WriteToFile(const char* path);
    bool ReadFromFile(const char* path);
    bool WriteToStream(Stream& stream);
    bool ReadFromStream(Stream& stream);

    // Set while the message rides in the latest datagram that carried the
    // peer's reliable set.
    bool inReliableSet = false;
    // Script delivery ids reported when the set holding it is acknowledged.
    Array<int32_t> deliveryIds;

private:
    bool CanWrite(int n);
    bool CanRead(int n);

    uint8_t* data;
    int cursor = 0;
    int size = 0;
    int capacity;
    bool ownsData = true;
    bool error = false;
};
