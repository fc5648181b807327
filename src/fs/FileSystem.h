#pragma once

#include "core/Array.h"
#include "core/String.h"
#include "fs/PakEntry.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class Stream;
class StdioFile;
class MemFile;
class PakArchive;
struct FileSearch;

// Size of the process-wide buffers shared by "wz"/"wp" files and by archive
// entries read into memory.
constexpr int kFileDataBufferSize = 6000000;
extern uint8_t gFileDataBuffer[kFileDataBufferSize];
extern uint8_t gPackStagingBuffer[kFileDataBufferSize];

// Flags of FindFiles.
constexpr int kFindFiles = 2;
constexpr int kFindDirectories = 4;

// One path space over the disk and any number of registered archives.
// Paths are normalised and lower-cased before they reach the pack index, and
// before they reach the disk below the working directory (an absolute path
// keeps its case); a loose file wins over archive entries, and a later
// archive's entry replaces an earlier one of the same path.
class FileSystem {
public:
    FileSystem();
    ~FileSystem();
    FileSystem(const FileSystem&) = delete;
    FileSystem& operator=(const FileSystem&) = delete;

    Stream* Open(const char* path, const char* mode);
    Stream* OpenForWrite(const char* path, const char* mode);
    void Close(Stream* stream);
    StdioFile* AddOpenFile(StdioFile* stream);
    void RemoveOpenFile(StdioFile* stream);

    PakArchive* RegisterPack(PakArchive* archive, const char* packPath, const char* mountPath, bool warn);
    void UnregisterPack(PakArchive* archive);
    // Called by archives while they open; name is the lower-cased entry name.
    void IndexPackEntry(const char* name, PakEntry* entry);
    // The indexed entry of a path (normalised, lower-cased, "/../" resolved), or null.
    PakEntry* FindPackEntry(const char* path) const;
    // Every indexed entry (in no particular order).
    std::vector<PakEntry*> GetPackEntries() const;

    bool FileExists(const char* path);
    int GetFileSize(const char* path);
    bool ExtractFile(const char* source, const char* destination);
    PakArchive* FindPack(const char* path);
    bool MakeDirectory(const char* path);
    bool DirectoryExists(const char* path);
    // Modification time as the digits YYYYMMDDhhmmss (local time); empty
    // when the file cannot be examined.
    String GetFileTimeString(const char* path);
    void DeleteFiles(const char* directory);

    // Pack written entry by entry: "wp" files become entries when they close.
    void CreatePAK(const char* path);
    void ClosePAK();
    bool IsWritingPack() const { return pakFile != nullptr; }
    void CommitPackEntry(const char* name, const uint8_t* data, int size);

    // Zip written member by member: "wz" files become members when they close.
    void CreateZIP(const char* path);
    void CloseZIP();
    bool IsWritingZip() const { return zipWriter != nullptr; }
    void CommitZipMember(const char* name, const uint8_t* data, int size);

    // Directory listing: disk entries first, then archive entries not shadowed
    // by a disk entry. FindFirst returns null when nothing matches.
    FileSearch* FindFirst(const char* pattern);
    int FindNext(FileSearch* search);
    const char* GetFoundName(FileSearch* search);
    bool IsFoundDirectory(FileSearch* search);
    void FindClose(FileSearch* search);
    void FindFiles(const char* pattern, Array<String>& names, int flags);

private:
    void UnlinkFromDirectory(PakEntry* entry, const std::string& key);
    void MarkShadowedEntry(FileSearch* search);
    bool NextDiskMatch(FileSearch* search);

    std::vector<PakArchive*> packs;
    std::vector<StdioFile*> openFiles;
    void* zipWriter = nullptr;
    FILE* pakFile = nullptr;
    // The pack being written entry by entry: the file offset of the next
    // entry's data and the entries written so far. Members rather than
    // globals of another unit, so that they outlive gFileSystem, whose
    // destructor finishes a pack left open at exit.
    uint32_t pakWriteOffset = 0;
    std::vector<PakEntry*> pakWriteEntries;
    uint32_t findSerial = 0;
    // Full lower-cased path of an archive entry -> entry.
    std::unique_ptr<std::unordered_map<std::string, PakEntry*>> packIndex;
    // Directory path (no trailing slash) -> its chain of entries.
    struct DirChain {
        PakEntry* head = nullptr;
        PakEntry* tail = nullptr;
    };
    std::unique_ptr<std::unordered_map<std::string, DirChain>> dirIndex;
};

// Backslashes become slashes; each slash swallows at most the one slash after it.
void NormalizePath(char* path);
// Removes "dir/../" segments that have a slash before them.
void ResolveParentDirs(char* path);
// Normalised copy of a path; empty when it is null or longer than kMaxPathLength.
std::string GetNormalizedPath(const char* path);
// The pack-index key of a path: normalised, lower-cased, "/../" resolved.
std::string GetPackIndexKey(const char* path);
// Normalised and lower-cased whole, as archive mount paths and directory
// searches compare with index keys; empty as GetNormalizedPath.
std::string GetPathKey(const char* path);
// The disk path of a path-space path, normalised: a relative path (resolved
// from the working directory) is lower-cased, an absolute one is kept as
// given; empty when the path is null, empty or longer than kMaxPathLength.
std::string GetDiskPath(const char* path);
// A game data path (relative, lower-cased) below a folder that a caller names
// (kept as given): folder + "/" + the lower-cased relative path.
std::string GetPathBelow(const char* folder, const char* relative);

extern FileSystem gFileSystem;
extern FileSystem gSoundFileSystem;
