/*
 * MemFile keeps one block of bytes with a position, a count of valid bytes and a capacity, and
 * every way of filling it ends in Attach: Open reads a whole disk file into an owned block, and
 * archive readers attach entry data. Reads stop at the valid size, while writes may run up to the
 * capacity but never grow the block. Close is where a "wz" or "wp" file hands its bytes to
 * gFileSystem as a new archive member, before an owned block is freed.
 */
#include "fs/MemFile.h"

#include "fs/FileSystem.h"

#include <climits>
#include <cstdlib>
#include <cstring>

MemFile::MemFile() = default;

MemFile::~MemFile()
{
    Detach();
    // Qualified so that MemFile's own Close runs, which commits a pending archive member and frees
    // an owned block.
    MemFile::Close();
}

void MemFile::SetMode(const char* newMode)
{
    // At most two characters are kept, so "wz" or "wp" plus the terminator fit in mode; a null
    // mode leaves it empty.
    mode[0] = 0;
    if (newMode)
        std::strncat(mode, newMode, 2);
}

bool MemFile::Open(const char* newName, const char* openMode)
{
    // Closing first commits or frees whatever block was attached before.
    Close();
    if (!SetName(newName) || !openMode)
        return false;
    FILE* file = std::fopen(name, openMode);
    if (!file)
        return false;
    uint8_t* block = nullptr;
    long length = -1;
    if (std::fseek(file, 0, SEEK_END) == 0)
        length = std::ftell(file);
    // The size must fit the signed 32-bit fields; a failed ftell gives -1 and is refused.
    bool ok = length >= 0 && length < INT_MAX && std::fseek(file, 0, SEEK_SET) == 0;
    if (ok) {
        // An empty file still gets a one-byte block, so data is non-null and the file counts as
        // open.
        block = static_cast<uint8_t*>(std::malloc(length > 0 ? static_cast<size_t>(length) : 1));
        ok = block && std::fread(block, 1, static_cast<size_t>(length), file) == static_cast<size_t>(length);
    }
    std::fclose(file);
    if (!ok) {
        std::free(block);
        return false;
    }
    return Attach(block, static_cast<int>(length), true);
}

void MemFile::Close()
{
    // Nothing attached means nothing to commit, so a second Close does nothing.
    if (!data)
        return;
    // Archive members are committed to the process-wide file system, which
    // owns the archive writers, whichever file system opened this file.
    if (std::strstr(mode, "wz"))
        gFileSystem.CommitZipMember(name, data, size);
    if (std::strstr(mode, "wp"))
        gFileSystem.CommitPackEntry(name, data, size);
    if (ownsData)
        std::free(data);
    data = nullptr;
    pos = 0;
    ownsData = false;
    capacity = 0;
}

int MemFile::Read(void* buffer, int count)
{
    if (!data || pos >= size || count <= 0)
        return 0;
    // Example: size 10, pos 7, count 5 copies 3 bytes.
    int n = count < size - pos ? count : size - pos;
    std::memcpy(buffer, data + pos, static_cast<size_t>(n));
    pos += n;
    return n;
}

int MemFile::ReadBlock(void* buffer, int count)
{
    return Read(buffer, count);
}

int MemFile::Write(const void* buffer, int count)
{
    if (!data || count <= 0 || pos >= capacity)
        return 0;
    // The block never grows: a write that would pass its end is cut short.
    int n = count < capacity - pos ? count : capacity - pos;
    // After a Seek past the end, the gap is zeroed. Example: size 4, seek to 8, write 2 zeroes
    // bytes 4 to 7, and size becomes 10.
    if (pos > size)
        std::memset(data + size, 0, static_cast<size_t>(pos - size));
    std::memcpy(data + pos, buffer, static_cast<size_t>(n));
    pos += n;
    if (pos > size)
        size = pos;
    return n;
}

int MemFile::Tell()
{
    return data ? pos : 0;
}

int MemFile::Seek(int offset, int whence)
{
    if (!data)
        return -1;
    // 64-bit so that pos plus offset cannot overflow before the range check.
    int64_t target;
    switch (whence) {
    // whence 0, 1 and 2 follow SEEK_SET, SEEK_CUR and SEEK_END.
    case 0: target = offset; break;
    case 1: target = static_cast<int64_t>(pos) + offset; break;
    case 2: target = static_cast<int64_t>(size) + offset; break;
    default: return -1;
    }
    // Positions past the end are allowed (reads then return 0), negative ones not.
    if (target < 0 || target > INT_MAX)
        return -1;
    pos = static_cast<int32_t>(target);
    return 0;
}

int MemFile::GetC()
{
    if (!data || pos >= size)
        return -1;
    return data[pos++];
}

int MemFile::GetSize()
{
    return size;
}

bool MemFile::IsInMemory()
{
    return true;
}

bool MemFile::Attach(void* block, int blockSize, bool ownsBlock, int blockCapacity)
{
    Close();
    // The file is already closed here, so a refused block leaves it empty, and the block is not
    // freed.
    if (!block || blockSize < 0)
        return false;
    data = static_cast<uint8_t*>(block);
    size = blockSize;
    // Example: size 100 with the default capacity -1 gives capacity 100, so writes can only
    // overwrite existing bytes.
    capacity = blockCapacity > blockSize ? blockCapacity : blockSize;
    ownsData = ownsBlock;
    pos = 0;
    return true;
}

uint8_t* MemFile::GetData()
{
    return data;
}
