#pragma once

#include "fs/PakEntry.h"
#include "fs/StdioFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

class FileSystem;
class MemFile;

// A deflate stream expands its input by at most this factor.
constexpr uint64_t kMaxInflateRatio = 1032;

// A pack file: flag byte (0 raw, else zlib entries), u32 directory offset,
// entry data, then the directory: u32 count and per entry u32 name length,
// the scrambled name, u32 offset, u32 unpacked size, u32 packed size.
class PakArchive {
public:
    PakArchive();
    virtual ~PakArchive();
    PakArchive(const PakArchive&) = delete;
    PakArchive& operator=(const PakArchive&) = delete;

    // Reads the directory and indexes every entry into owner. A directory
    // that does not fit the file is refused as a whole.
    virtual bool Open(const char* packPath, const char* mountPath);
    // The entry's bytes as a memory file, or null when they cannot be read
    // exactly as the directory describes them.
    virtual MemFile* OpenEntry(PakEntry* entry);
    void Close();

    const char* GetMountPath() const { return mountPath; }
    const char* GetPackPath() const { return packPath; }
    bool IsCompressed() const { return compressed; }

    FileSystem* owner = nullptr;
    // When false every entry is read into a block of its own instead of the
    // shared buffer, so entries stay valid while others are read.
    bool useStaticBuffer = true;

protected:
    // A block for entry bytes (at least one byte); the process ends when
    // memory runs out.
    static void* AllocOrDie(size_t size);
    bool SetPaths(const char* pack, const char* mount);
    // The entry's bytes, or null when they do not read or inflate to the
    // size the directory gives.
    MemFile* ReadEntry(PakEntry* entry);
    // Hands checked entries to the owner's index (lower-cased names); the
    // entries an owner-less archive read are dropped.
    void IndexEntries(std::vector<std::unique_ptr<PakEntry>>& entries);

    FILE* fp = nullptr;
    bool compressed = false;
    char mountPath[kMaxPathLength + 1] = {};
    char packPath[kMaxPathLength + 1] = {};
};

// Name scrambling of the pack directory: reversible, keeps the length,
// keyed by the entry's position and the name's length.
void ScramblePakName(char* name, uint32_t length, uint32_t position);
void UnscramblePakName(char* name, uint32_t length, uint32_t position);

// Packs a directory tree (directories become entries ending in "/").
// Returns the number of entries written, 0 when the pack cannot be created.
int CreatePackFromDirectory(const char* packPath, const char* directory, bool compress);
// Extracts every entry of a pack below directory. Entries whose names would
// leave the directory are refused. True when every entry was extracted.
bool ExtractPackToDirectory(const char* packPath, const char* directory);
