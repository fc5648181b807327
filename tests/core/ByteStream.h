/*
 * An in-memory Stream over a byte vector, in which reads and writes share one position. Writes
 * past the end grow the vector. A seek may move the position beyond the end, where reads then
 * return nothing. readCalls counts Read calls, including those made by ReadBlock and ReadLine, so
 * tests can see how a reader consumes the stream. Open always fails; the stream gets its bytes
 * from a constructor instead.
 */
#pragma once

#include "core/Stream.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

// A growable in-memory stream for tests of code that only needs the Stream
// interface (the library's own memory file lives with the file system).
class ByteStream : public Stream {
public:
    ByteStream() = default;
    explicit ByteStream(std::vector<uint8_t> bytes) : data(std::move(bytes)) {}
    explicit ByteStream(const std::string& text) : data(text.begin(), text.end()) {}

    std::vector<uint8_t> data;
    int pos = 0;
    int readCalls = 0;

    bool Open(const char*, const char*) override { return false; }
    void Close() override {}
    int Read(void* buffer, int count) override
    {
        ++readCalls;
        // A count of zero or less, or a position at or past the end, reads nothing and returns 0.
        if (count <= 0 || pos >= int(data.size()))
            return 0;
        int n = std::min(count, int(data.size()) - pos);
        memcpy(buffer, data.data() + pos, size_t(n));
        pos += n;
        return n;
    }
    int ReadBlock(void* buffer, int count) override { return Read(buffer, count); }
    int Write(const void* buffer, int count) override
    {
        if (count <= 0)
            return 0;
        if (size_t(pos) + size_t(count) > data.size())
            data.resize(size_t(pos) + size_t(count));
        memcpy(data.data() + pos, buffer, size_t(count));
        pos += count;
        return count;
    }
    void Flush() override {}
    int Tell() override { return pos; }
    int Seek(int offset, int whence) override
    {
        // whence 0 counts from the start, 1 from the current position, anything else from the end.
        // A negative result returns -1 and leaves the position unchanged.
        int base = whence == 0 ? 0 : whence == 1 ? pos : int(data.size());
        if (base + offset < 0)
            return -1;
        pos = base + offset;
        return 0;
    }
    int GetC() override
    {
        if (pos >= int(data.size()))
            return -1;
        return data[size_t(pos++)];
    }
    int ReadLine(char* buffer, int max) override
    {
        int i = 0;
        while (i < max) {
            char c;
            if (Read(&c, 1) == 0) {
                buffer[i] = 0;
                return i;
            }
            // A '\r' is stored as '\n' and also consumes the next byte, whatever it is.
            if (c == '\r') {
                buffer[i] = '\n';
                buffer[i + 1] = 0;
                Read(&c, 1);
                return i + 1;
            }
            buffer[i] = c;
            if (c == '\n') {
                // A line ending at index max-1 writes its terminator at buffer[max], so the buffer
                // needs max+1 bytes.
                buffer[i + 1] = 0;
                return i + 1;
            }
            ++i;
        }
        // Reaching max bytes without a line end returns 0.
        return 0;
    }
    int GetSize() override { return int(data.size()); }
    bool IsValid() override { return true; }
    bool IsInMemory() override { return true; }
    FILE* GetHandle() override { return nullptr; }
};
