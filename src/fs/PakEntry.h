#pragma once

#include <cstdint>

class PakArchive;

// Longest archive entry name, without its terminator.
constexpr int kMaxEntryNameLength = 255;

// One entry of a registered archive. Allocated by the archive that reads or
// writes it; once indexed, the file system's pack index owns it.
struct PakEntry {
    PakArchive* archive = nullptr;
    // Name as stored in the archive, relative to its mount path; a name
    // ending in "/" is a directory entry.
    char name[kMaxEntryNameLength + 1] = {};
    uint32_t index = 0;  // position in the archive's directory
    uint32_t unpackedSize = 0;
    uint32_t packedSize = 0;
    uint32_t offset = 0;
    bool damageReported = false;  // its data failed to read once and was reported
    uint32_t findSerial = 0;  // last directory search that listed or shadowed it
    // Chain of the entries of one directory, in indexing order.
    PakEntry* nextInDir = nullptr;
    PakEntry* prevInDir = nullptr;
};
