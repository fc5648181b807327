#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class Stream;

// The kit's file input stream. It reads through the engine's file system
// (loose files and pack entries, with the path rule), or over bytes held in
// memory. The whole source is taken in at construction, so reads are plain
// memory reads. A read that runs past the end fails and leaves the stream not
// ok; nothing is read after that.
class KitInputStream {
public:
    // Over bytes the stream copies.
    KitInputStream(const uint8_t* data, size_t size);
    // Over an open engine stream, read from its current position to its end;
    // the caller keeps owning the stream.
    explicit KitInputStream(Stream* stream);
    // Opens the path through gFileSystem; a stream that is not ok when the
    // file does not exist.
    static std::unique_ptr<KitInputStream> Open(const char* path);

    bool IsOk() const { return ok; }
    // The next byte, or -1 (and not ok) at the end.
    int ReadByte();
    // Exactly count bytes, or false (not ok, destination zeroed) when fewer remain.
    bool Read(void* destination, size_t count);
    size_t Remaining() const { return data.size() - position; }
    size_t Position() const { return position; }

private:
    KitInputStream() = default;

    std::vector<uint8_t> data;
    size_t position = 0;
    bool ok = false;
};
