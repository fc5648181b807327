/*
 * Maps game paths onto the disk and onto mounted pack archives, and tracks the streams it opens.
 * Paths are normalised: backslashes become slashes and doubled slashes are collapsed. Relative
 * paths are lower-cased for the disk, and pack lookups use fully lower-cased keys with "/../"
 * resolved. Reads try a loose file first and then packIndex, a map from key to entry, while
 * dirIndex chains the entries of each directory for searches. Entries are deleted by
 * UnregisterPack, by IndexPackEntry when a newer one replaces them, and by the destructor, which
 * also deletes every stream still in openFiles.
 */
#include "fs/FileSystem.h"

#include "core/AdminMessages.h"
#include "core/DataFile.h"

#include "fs/MemFile.h"
#include "fs/PakArchive.h"
#include "fs/StdioFile.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

// The backing store of every archive write stream that OpenForWrite creates.
uint8_t gFileDataBuffer[kFileDataBufferSize];
uint8_t gPackStagingBuffer[kFileDataBufferSize];

// Constructed in this order, destroyed in the reverse one, and before (after)
// the process-wide objects of every other unit, the log and the script host
// among them, whatever order the linker gives the units: those may still
// reach files while they are torn down at exit.
__attribute__((init_priority(1000))) FileSystem gFileSystem;
__attribute__((init_priority(1001))) FileSystem gSoundFileSystem;

// Packages and ini files (core library) open their files through this path space.
static const bool gDataFileOpenerInstalled = [] {
    // Runs during this unit's static initialisation. Each call goes through gFileSystem.Open, so
    // pack files are found as well as loose ones.
    SetDataFileOpener([](const char* path, const char* mode) { return gFileSystem.Open(path, mode); });
    return true;
}();

namespace {

std::string ToLowerCopy(std::string text)
{
    StrLower(text.data());
    return text;
}

// Directory of an index key: up to its last slash; a directory entry
// ("a/b/") belongs to its parent ("a").
std::string DirectoryKeyOf(const std::string& key)
{
    // Example: "maps/dm/a.bsp" gives "maps/dm", "maps/dm/" gives "maps", and a key with no slash
    // gives the empty root directory.
    std::string dir = key;
    size_t slash = dir.rfind('/');
    dir = slash == std::string::npos ? std::string() : dir.substr(0, slash);
    if (!key.empty() && key.back() == '/') {
        slash = dir.rfind('/');
        dir = slash == std::string::npos ? std::string() : dir.substr(0, slash);
    }
    return dir;
}

} // namespace

void NormalizePath(char* path)
{
    if (!path)
        return;
    // Compacts in place with separate read and write positions. Example: "a\b//c" becomes "a/b/c".
    int r = 0;
    int w = 0;
    while (path[r]) {
        char c = path[r] == '\\' ? '/' : path[r];
        path[w++] = c;
        if (c == '/' && path[r + 1] == '/')
            ++r;
        ++r;
    }
    path[w] = 0;
}

void ResolveParentDirs(char* path)
{
    if (!path)
        return;
    // Each pass removes one "/../" together with the component before it. Example: "a/b/../c"
    // becomes "a/c". The loop stops and leaves the rest as it is when no '/' stands between index
    // 1 and the found one, as in "b/../c" or "ab/../c".
    for (;;) {
        char* found = std::strstr(path, "/../");
        if (!found)
            return;
        long p = found - path;
        if (p - 1 < 1)
            return;
        long q = p - 1;
        while (q >= 1 && path[q] != '/')
            --q;
        if (q < 1)
            return;
        char* rest = path + p + 3;
        std::memmove(path + q, rest, std::strlen(rest) + 1);
    }
}

std::string GetNormalizedPath(const char* path)
{
    // A null or overlong path gives an empty string, which the callers here take as no path.
    if (!path || std::strlen(path) > static_cast<size_t>(kMaxPathLength))
        return std::string();
    std::string copy = path;
    NormalizePath(copy.data());
    // NormalizePath can only shorten the text, so the string is cut at the new terminator.
    copy.resize(std::strlen(copy.c_str()));
    return copy;
}

std::string GetPackIndexKey(const char* path)
{
    std::string key = GetPathKey(path);
    ResolveParentDirs(key.data());
    key.resize(std::strlen(key.c_str()));
    return key;
}

std::string GetPathKey(const char* path)
{
    return ToLowerCopy(GetNormalizedPath(path));
}

namespace {

// An absolute path names its place exactly as given (a checkout or a
// temporary directory may have capitals); the game's own data paths are
// relative to the working directory and lower-cased, as the data is laid out
// on disk.
std::string DiskPathOf(std::string normalized)
{
    // Example: "Maps/DM.bsp" becomes "maps/dm.bsp", while "/Tmp/X" stays as it is.
    if (!normalized.empty() && normalized[0] != '/')
        StrLower(normalized.data());
    return normalized;
}

// The pack-index key of a disk path made by DiskPathOf.
std::string IndexKeyOf(const std::string& diskPath)
{
    std::string key = diskPath;
    // A relative disk path is already lower-case. An absolute one is lowered only here, because
    // index keys are lower-cased whole.
    if (!key.empty() && key[0] == '/')
        StrLower(key.data());
    ResolveParentDirs(key.data());
    key.resize(std::strlen(key.c_str()));
    return key;
}

} // namespace

std::string GetDiskPath(const char* path)
{
    return DiskPathOf(GetNormalizedPath(path));
}

std::string GetPathBelow(const char* folder, const char* relative)
{
    // The folder keeps its case and only the relative part is lowered; nothing is normalised here.
    return std::string(folder ? folder : "") + "/" + ToLowerCopy(relative ? relative : "");
}

FileSystem::FileSystem() = default;

FileSystem::~FileSystem()
{
    // Streams still open at teardown are deleted; each is taken off the list and has its owner
    // cleared first.
    while (!openFiles.empty()) {
        StdioFile* file = openFiles.back();
        openFiles.pop_back();
        file->owner = nullptr;
        delete file;
    }
    ClosePAK();
    CloseZIP();
    for (PakArchive* archive : packs)
        delete archive;
    packs.clear();
    // The index holds the entries. dirIndex only chains the same pointers, so clearing it frees
    // nothing.
    if (packIndex) {
        for (auto& [key, entry] : *packIndex)
            delete entry;
        packIndex->clear();
    }
    if (dirIndex)
        dirIndex->clear();
}

Stream* FileSystem::Open(const char* path, const char* mode)
{
    if (!path || !*path || !mode)
        return nullptr;
    // One normalised copy serves the disk and the pack index.
    std::string diskPath = GetDiskPath(path);
    if (diskPath.empty())
        return nullptr;
    // A loose file wins; a stream is made only for one that opened.
    if (FILE* handle = std::fopen(diskPath.c_str(), mode)) {
        auto* file = new StdioFile();
        // If Adopt fails, the new stream is deleted and null is returned without trying the packs.
        if (file->Adopt(handle, diskPath.c_str()))
            return AddOpenFile(file);
        delete file;
        return nullptr;
    }
    if (!packIndex)
        return nullptr;
    // On a disk miss, the same disk path turned into an index key finds the archive entry, and
    // that entry's archive opens the stream.
    auto found = packIndex->find(IndexKeyOf(diskPath));
    if (found == packIndex->end())
        return nullptr;
    return AddOpenFile(found->second->archive->OpenEntry(found->second));
}

Stream* FileSystem::OpenForWrite(const char* path, const char* mode)
{
    if (!path || !*path || !mode)
        return nullptr;
    std::string effective = mode;
    // Example: mode "wz" while no zip writer is set, or "wp" without pakFile, falls back to a
    // plain "wb" disk file.
    bool zip = effective.find("wz") != std::string::npos;
    bool pak = !zip && effective.find("wp") != std::string::npos;
    if ((zip && !zipWriter) || (pak && !pakFile)) {
        effective = "wb";
        zip = pak = false;
    }
    if (zip || pak) {
        // Archive members keep the case they were given; only the disk
        // sees lower-cased paths.
        std::string name = GetNormalizedPath(path);
        if (name.empty())
            return nullptr;
        auto* file = new MemFile();
        file->SetFileName(name.c_str());
        file->SetMode(zip ? "wz" : "wp");
        // Each archive write stream starts empty on gFileDataBuffer, with capacity
        // kFileDataBufferSize.
        file->Attach(gFileDataBuffer, 0, false, kFileDataBufferSize);
        return AddOpenFile(file);
    }
    std::string diskPath = GetDiskPath(path);
    if (diskPath.empty())
        return nullptr;
    auto* file = new StdioFile();
    if (file->Open(diskPath.c_str(), effective.c_str()))
        return AddOpenFile(file);
    delete file;
    return nullptr;
}

void FileSystem::Close(Stream* stream)
{
    if (!stream)
        return;
    // A stream not found in openFiles is still deleted, so the caller's pointer is invalid either
    // way.
    for (StdioFile* file : openFiles) {
        if (static_cast<Stream*>(file) == stream) {
            RemoveOpenFile(file);
            break;
        }
    }
    delete stream;
}

StdioFile* FileSystem::AddOpenFile(StdioFile* stream)
{
    if (!stream)
        return nullptr;
    // A null stream, such as a failed archive open, passes through, so callers can return the
    // result directly.
    stream->owner = this;
    openFiles.push_back(stream);
    return stream;
}

void FileSystem::RemoveOpenFile(StdioFile* stream)
{
    auto it = std::find(openFiles.begin(), openFiles.end(), stream);
    if (it == openFiles.end())
        return;
    stream->owner = nullptr;
    *it = openFiles.back();
    openFiles.pop_back();
}

PakArchive* FileSystem::RegisterPack(PakArchive* archive, const char* packPath, const char* mountPath, bool warn)
{
    if (!archive)
        return nullptr;
    // The mount path prefixes index keys, which are lower-cased whole.
    std::string mount = mountPath ? GetPathKey(mountPath) : std::string();
    std::string pack = GetDiskPath(packPath);
    // fits needs a mount path that is given and is either empty (the root) or normalises to
    // something, plus a usable pack path; a null mountPath fails here.
    bool fits = mountPath && (!*mountPath || !mount.empty()) && !pack.empty();
    archive->owner = this;
    // On any failure the archive is deleted, so the caller's pointer must not be used after a null
    // result.
    if (fits && archive->Open(pack.c_str(), mount.c_str())) {
        packs.push_back(archive);
        return archive;
    }
    delete archive;
    // A pack that is there but cannot be read is always worth a word; a
    // missing one only when asked for.
    struct stat info;
    if (fits && stat(pack.c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
        PrintAdminMessage(stderr, "Pack damaged: %s\n", packPath);
        return nullptr;
    }
    // A missing pack whose directory exists is fine: the loose files serve.
    if (!(mountPath && DirectoryExists(mountPath)) && warn)
        PrintAdminMessage(stderr, "Pack or directory not found: %s\n", packPath ? packPath : "");
    return nullptr;
}

void FileSystem::UnlinkFromDirectory(PakEntry* entry, const std::string& key)
{
    // Detaches the entry from its neighbours and from its chain's head or tail; a chain left empty
    // is erased from dirIndex.
    auto chain = dirIndex->find(DirectoryKeyOf(key));
    if (entry->prevInDir)
        entry->prevInDir->nextInDir = entry->nextInDir;
    if (entry->nextInDir)
        entry->nextInDir->prevInDir = entry->prevInDir;
    if (chain != dirIndex->end()) {
        if (chain->second.head == entry)
            chain->second.head = entry->nextInDir;
        if (chain->second.tail == entry)
            chain->second.tail = entry->prevInDir;
        if (!chain->second.head)
            dirIndex->erase(chain);
    }
    entry->prevInDir = entry->nextInDir = nullptr;
}

void FileSystem::UnregisterPack(PakArchive* archive)
{
    if (!archive)
        return;
    if (packIndex) {
        // erase returns the next iterator, which keeps the walk valid while entries are removed.
        for (auto it = packIndex->begin(); it != packIndex->end();) {
            PakEntry* entry = it->second;
            if (entry->archive != archive) {
                ++it;
                continue;
            }
            UnlinkFromDirectory(entry, it->first);
            delete entry;
            it = packIndex->erase(it);
        }
    }
    auto it = std::find(packs.begin(), packs.end(), archive);
    if (it != packs.end())
        packs.erase(it);
    // The archive is deleted whether or not it was in packs.
    delete archive;
}

void FileSystem::IndexPackEntry(const char* name, PakEntry* entry)
{
    if (!entry || !name)
        return;
    // Both indexes are created together on the first entry, so code that checks packIndex may use
    // dirIndex.
    if (!packIndex) {
        packIndex = std::make_unique<std::unordered_map<std::string, PakEntry*>>();
        dirIndex = std::make_unique<std::unordered_map<std::string, DirChain>>();
    }
    // The mount path and the entry name are joined as they stand and lower-cased whole; no "/../"
    // is resolved here, unlike in FindPackEntry.
    std::string key = ToLowerCopy(std::string(entry->archive ? entry->archive->GetMountPath() : "") + name);
    // operator[] creates the chain when the directory is new.
    DirChain& chain = (*dirIndex)[DirectoryKeyOf(key)];

    auto found = packIndex->find(key);
    // A key indexed twice keeps the later entry, so a later archive overrides an earlier one's
    // file of the same path.
    if (found != packIndex->end()) {
        // The newer entry takes the old one's place in its directory chain.
        PakEntry* old = found->second;
        entry->prevInDir = old->prevInDir;
        entry->nextInDir = old->nextInDir;
        if (old->prevInDir)
            old->prevInDir->nextInDir = entry;
        if (old->nextInDir)
            old->nextInDir->prevInDir = entry;
        if (chain.head == old)
            chain.head = entry;
        if (chain.tail == old)
            chain.tail = entry;
        delete old;
        found->second = entry;
        return;
    }
    (*packIndex)[key] = entry;
    entry->nextInDir = nullptr;
    entry->prevInDir = chain.tail;
    if (chain.tail)
        chain.tail->nextInDir = entry;
    else
        chain.head = entry;
    chain.tail = entry;
}

PakEntry* FileSystem::FindPackEntry(const char* path) const
{
    if (!packIndex || !path)
        return nullptr;
    // The path is lower-cased and has "/../" resolved, as the key that Open builds with IndexKeyOf
    // does.
    auto found = packIndex->find(GetPackIndexKey(path));
    return found == packIndex->end() ? nullptr : found->second;
}

std::vector<PakEntry*> FileSystem::GetPackEntries() const
{
    // A snapshot in the map's own, unspecified order.
    std::vector<PakEntry*> entries;
    if (packIndex) {
        for (auto& [key, entry] : *packIndex)
            entries.push_back(entry);
    }
    return entries;
}

bool FileSystem::FileExists(const char* path)
{
    if (!path || !*path)
        return false;
    std::string diskPath = GetDiskPath(path);
    if (!diskPath.empty()) {
        // Opening for reading is the existence test for loose files; a disk path that cannot be
        // opened falls through to the packs.
        if (FILE* file = std::fopen(diskPath.c_str(), "rb")) {
            std::fclose(file);
            return true;
        }
    }
    return FindPackEntry(path) != nullptr;
}

int FileSystem::GetFileSize(const char* path)
{
    if (!path || !*path)
        return 0;
    std::string diskPath = GetDiskPath(path);
    if (!diskPath.empty()) {
        if (FILE* file = std::fopen(diskPath.c_str(), "rb")) {
            // A failed seek counts as size 0, and so does a size beyond the int range.
            long size = std::fseek(file, 0, SEEK_END) == 0 ? std::ftell(file) : 0;
            std::fclose(file);
            return size > 0 && size <= 0x7FFFFFFF ? static_cast<int>(size) : 0;
        }
    }
    // "/../" is resolved here as Open and FileExists do.
    PakEntry* entry = FindPackEntry(path);
    // An archive file reports its unpacked size; 0 also means the file is missing.
    return entry ? static_cast<int>(entry->unpackedSize) : 0;
}

bool FileSystem::ExtractFile(const char* source, const char* destination)
{
    Stream* in = Open(source, "rb");
    if (!in)
        return false;
    std::string diskPath = GetDiskPath(destination);
    FILE* out = diskPath.empty() ? nullptr : std::fopen(diskPath.c_str(), "wb");
    if (!out) {
        Close(in);
        return false;
    }
    // The whole source is read into one allocation. A negative size fails, and an empty source
    // gives an empty file.
    int size = in->GetSize();
    bool ok = size >= 0;
    if (ok && size > 0) {
        auto* bytes = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(size)));
        ok = bytes && in->Read(bytes, size) == size
            && std::fwrite(bytes, 1, static_cast<size_t>(size), out) == static_cast<size_t>(size);
        std::free(bytes);
    }
    // fclose runs even after a failed copy, and a failed close also makes the result false.
    ok = std::fclose(out) == 0 && ok;
    Close(in);
    return ok;
}

PakArchive* FileSystem::FindPack(const char* path)
{
    std::string key = GetPathKey(path);
    for (PakArchive* archive : packs) {
        // The first registered pack whose mount path occurs anywhere in the key wins; an empty
        // mount path occurs in every key.
        if (key.find(archive->GetMountPath()) != std::string::npos)
            return archive;
    }
    return nullptr;
}

bool FileSystem::MakeDirectory(const char* path)
{
    std::string diskPath = GetDiskPath(path);
    // Creates one level only, with mode 0755 before the umask; an existing directory gives false.
    return !diskPath.empty() && mkdir(diskPath.c_str(), 0755) == 0;
}

bool FileSystem::DirectoryExists(const char* path)
{
    std::string diskPath = GetDiskPath(path);
    if (diskPath.empty())
        return false;
    // Tests by changing into the directory and back; a working directory longer than the buffer
    // makes the test fail.
    char cwd[1024];
    if (!getcwd(cwd, sizeof cwd))
        return false;
    if (chdir(diskPath.c_str()) != 0)
        return false;
    // The change succeeded whether or not the way back does.
    (void)!chdir(cwd);
    return true;
}

String FileSystem::GetFileTimeString(const char* path)
{
    char text[64] = {};
    std::string diskPath = GetDiskPath(path);
    struct stat info;
    struct tm local;
    // On a failed stat or time conversion the text stays empty; otherwise it is 14 digits.
    if (!diskPath.empty() && stat(diskPath.c_str(), &info) == 0 && localtime_r(&info.st_mtime, &local)) {
        // Year, month, day of the month, hour, minute, second: later times
        // compare greater as text.
        std::snprintf(text, sizeof text, "%04d%02d%02d%02d%02d%02d", (local.tm_year + 1900) % 10000,
            local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    }
    return String(text);
}

void FileSystem::DeleteFiles(const char* directory)
{
    std::string dir = GetNormalizedPath(directory);
    // One trailing slash is dropped before the path becomes a disk path.
    if (!dir.empty() && dir.back() == '/')
        dir.pop_back();
    dir = GetDiskPath(dir.c_str());
    if (dir.empty())
        return;
    struct dirent** names = nullptr;
    int count = scandir(dir.c_str(), &names, nullptr, alphasort);
    if (count < 0)
        return;
    // Only the top level is touched; the loop does not recurse into subdirectories.
    for (int i = count - 1; i >= 0; --i) {
        // Entries that cannot be unlinked ("." and "..", directories) stay.
        std::string path = dir + "/" + names[i]->d_name;
        unlink(path.c_str());
        std::free(names[i]);
    }
    std::free(names);
}
