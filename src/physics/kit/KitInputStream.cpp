/*
 * Loads the whole source into the data vector at construction, then serves ReadByte and Read from
 * it while position advances. The first read that runs past the end clears ok for good, and every
 * later read fails as well.
 */
#include "physics/kit/KitInputStream.h"

#include "core/Stream.h"
#include "fs/FileSystem.h"

#include <cstring>

KitInputStream::KitInputStream(const uint8_t* bytes, size_t size) : data(bytes, bytes + size), ok(true) {}

KitInputStream::KitInputStream(Stream* stream)
{
    if (!stream)
        return;
    ok = true;
    // Copies the stream in 4096-byte blocks until Read returns zero or a negative count, so a read
    // error ends the data early but still leaves ok set.
    uint8_t block[4096];
    for (;;) {
        int n = stream->Read(block, sizeof(block));
        if (n <= 0)
            break;
        data.insert(data.end(), block, block + n);
    }
}

std::unique_ptr<KitInputStream> KitInputStream::Open(const char* path)
{
    Stream* stream = gFileSystem.Open(path, "rb");
    if (!stream)
        return std::unique_ptr<KitInputStream>(new KitInputStream());
    auto result = std::make_unique<KitInputStream>(stream);
    gFileSystem.Close(stream);
    return result;
}

int KitInputStream::ReadByte()
{
    if (!ok || position >= data.size()) {
        ok = false;
        return -1;
    }
    return data[position++];
}

bool KitInputStream::Read(void* destination, size_t count)
{
    if (!ok || count > data.size() - position) {
        ok = false;
        position = data.size();
        std::memset(destination, 0, count);
        return false;
    }
    std::memcpy(destination, data.data() + position, count);
    position += count;
    return true;
}
