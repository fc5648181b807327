/*
 * Pack files are read and written here, in this layout: a flag byte saying whether entry data is
 * zlib-compressed, the little-endian offset of the directory, the entry data, and then the
 * directory itself. The directory holds a count and one record per entry with the name length, the
 * scrambled name, the offset, the unpacked size and the packed size. PakArchive::Open checks the
 * whole directory before handing entries to its owning FileSystem's index, and OpenEntry turns one
 * entry into a MemFile; small compressed entries land in the shared gFileDataBuffer. Both writers
 * append data with AppendEntryData and finish with WriteDirectory: FileSystem's CreatePAK,
 * CommitPackEntry and ClosePAK build a pack as "wp" files close, and CreatePackFromDirectory packs
 * a disk tree. ExtractPackToDirectory does the reverse.
 */
#include "fs/PakArchive.h"

#include <cstdio>
#include "core/AdminMessages.h"
#include "fs/FileSystem.h"
#include "fs/MemFile.h"

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr uint32_t kMaxEntrySize = INT_MAX;  // memory files hold signed 32-bit sizes
constexpr uint32_t kDirectoryRecordMin = 16; // name length, offset, two sizes

// Little-endian: the bytes 01 02 00 00 read as 513.
bool ReadU32(FILE* file, uint32_t& value)
{
    uint8_t b[4];
    if (std::fread(b, 1, 4, file) != 4)
        return false;
    value = static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 | static_cast<uint32_t>(b[2]) << 16
        | static_cast<uint32_t>(b[3]) << 24;
    return true;
}

bool WriteU32(FILE* file, uint32_t value)
{
    uint8_t b[4] = { static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
        static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24) };
    return std::fwrite(b, 1, 4, file) == 4;
}

// Derives the key byte for character i of a name by multiply and xor-shift mixing of the name
// length, the entry's position in the directory and i. Because the position enters the key, names
// must be unscrambled with the same record order they were written in.
uint8_t ScrambleKey(uint32_t length, uint32_t position, uint32_t i)
{
    uint32_t x = position * 0x9E3779B1u ^ length << 16 ^ (i + 1) * 0x85EBCA77u;
    x ^= x >> 15;
    x *= 0x2C1B3C6Du;
    x ^= x >> 12;
    return static_cast<uint8_t>(x);
}

// Reads size bytes at offset of the file under a stdio handle, leaving the
// handle's position and buffer alone.
bool ReadAt(FILE* file, uint8_t* bytes, uint32_t size, uint32_t offset)
{
    // pread works on the descriptor and does not move the file offset that later fseek and fread
    // calls on the same handle rely on.
    const int fd = fileno(file);
    uint64_t done = 0;
    while (done < size) {
        ssize_t n = pread(fd, bytes + done, size - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        // End of file (0) or an error ends the read as a failure; short reads loop for the rest.
        if (n <= 0)
            return false;
        done += static_cast<uint64_t>(n);
    }
    return true;
}

// Writes the directory of a pack being finished and patches its offset.
bool WriteDirectory(FILE* file, uint32_t directoryOffset, std::vector<PakEntry*>& entries)
{
    bool ok = std::fseek(file, static_cast<long>(directoryOffset), SEEK_SET) == 0
        && WriteU32(file, static_cast<uint32_t>(entries.size()));
    for (size_t i = 0; i < entries.size(); ++i) {
        PakEntry* entry = entries[i];
        // Both shown writers only add names within kMaxEntryNameLength, so the name fits in
        // stored.
        uint32_t length = static_cast<uint32_t>(std::strlen(entry->name));
        char stored[kMaxEntryNameLength + 1];
        std::memcpy(stored, entry->name, length);
        ScramblePakName(stored, length, static_cast<uint32_t>(i));
        ok = ok && WriteU32(file, length) && std::fwrite(stored, 1, length, file) == length
            && WriteU32(file, entry->offset) && WriteU32(file, entry->unpackedSize)
            && WriteU32(file, entry->packedSize);
        // The entries are owned here and freed even when writing fails, and the vector is emptied
        // so no dangling pointers stay behind.
        delete entry;
    }
    entries.clear();
    // Offset 1 is the directory-offset field after the flag byte. It is patched last, so a pack
    // cut short keeps offset 0, which Open refuses because it requires at least 5.
    return ok && std::fseek(file, 1, SEEK_SET) == 0 && WriteU32(file, directoryOffset);
}

// Compresses size bytes at level 1; the output goes to preferred when it has
// room for the worst case, else to a block the caller frees (*owned).
bool CompressEntry(const uint8_t* data, uint32_t size, uint8_t* preferred, uint8_t*& out, uLongf& outLength,
    uint8_t*& owned)
{
    uLong bound = compressBound(size);
    owned = nullptr;
    out = preferred;
    // The preferred buffer holds kFileDataBufferSize bytes. Example: 6,000,000 input bytes have a
    // bound above that size, so a block of their own is allocated.
    if (bound > static_cast<uLong>(kFileDataBufferSize)) {
        owned = static_cast<uint8_t*>(std::malloc(bound));
        if (!owned)
            return false;
        out = owned;
    }
    outLength = bound;
    // On success outLength holds the compressed length; level 1 is zlib's fastest setting.
    return compress2(out, &outLength, data, size, 1) == Z_OK;
}

// Appends entry data at the write offset; false (offset unchanged) when
// the bytes did not all reach the file or the pack would pass 4 GB.
bool AppendEntryData(FILE* file, uint32_t& writeOffset, const uint8_t* bytes, uint32_t length)
{
    // The check comes before any byte is written, so every entry offset stays representable in the
    // 32-bit directory fields.
    if (static_cast<uint64_t>(writeOffset) + length > UINT32_MAX)
        return false;
    if (std::fseek(file, static_cast<long>(writeOffset), SEEK_SET) != 0)
        return false;
    if (length > 0 && std::fwrite(bytes, 1, length, file) != length)
        return false;
    // The offset advances only on success, so the next entry overwrites any partial bytes of a
    // failed one.
    writeOffset += length;
    return true;
}

} // namespace

// XOR with a key that depends only on the length, the position and the index, so applying it twice
// restores the name; UnscramblePakName relies on this.
void ScramblePakName(char* name, uint32_t length, uint32_t position)
{
    for (uint32_t i = 0; i < length; ++i)
        name[i] = static_cast<char>(static_cast<uint8_t>(name[i]) ^ ScrambleKey(length, position, i));
}

void UnscramblePakName(char* name, uint32_t length, uint32_t position)
{
    ScramblePakName(name, length, position);
}

void* PakArchive::AllocOrDie(size_t size)
{
    // malloc(0) may return null; asking for one byte keeps an empty entry from looking like
    // exhausted memory.
    void* block = std::malloc(size > 0 ? size : 1);
    if (!block) {
        // Nothing may allocate here: no console line, only the plain stream.
        std::fputs("Error!!! Not Enough Memory\n", stderr);
        std::exit(0);
    }
    return block;
}

PakArchive::PakArchive() = default;

PakArchive::~PakArchive()
{
    Close();
}

void PakArchive::Close()
{
    if (fp) {
        std::fclose(fp);
        fp = nullptr;
    }
}

bool PakArchive::SetPaths(const char* pack, const char* mount)
{
    // Both paths are cleared first, so a refused call leaves them empty.
    packPath[0] = mountPath[0] = 0;
    if (!pack || !mount || std::strlen(pack) > static_cast<size_t>(kMaxPathLength)
        || std::strlen(mount) > static_cast<size_t>(kMaxPathLength))
        return false;
    std::strcpy(packPath, pack);
    std::strcpy(mountPath, mount);
    return true;
}

bool PakArchive::Open(const char* pack, const char* mount)
{
    Close();
    if (!SetPaths(pack, mount))
        return false;
    fp = std::fopen(packPath, "rb");
    if (!fp)
        return false;

    // The whole directory is read and checked before anything is indexed:
    // a pack either joins the path space completely or not at all.
    std::vector<std::unique_ptr<PakEntry>> entries;
    bool ok = std::fseek(fp, 0, SEEK_END) == 0;
    long fileLength = ok ? std::ftell(fp) : -1;
    uint64_t fileSize = fileLength > 0 ? static_cast<uint64_t>(fileLength) : 0;
    uint8_t flag = 0;
    uint32_t directoryOffset = 0;
    uint32_t count = 0;
    // directoryOffset of at least 5 keeps the directory past the header. The count times the
    // 16-byte minimum record must fit in what follows it, so a damaged count is refused before the
    // loop. Example: a 1000-byte file with the directory at 900 allows at most 6 entries.
    ok = ok && fileLength >= 0 && std::fseek(fp, 0, SEEK_SET) == 0 && std::fread(&flag, 1, 1, fp) == 1
        && ReadU32(fp, directoryOffset) && directoryOffset >= 5
        && static_cast<uint64_t>(directoryOffset) + 4 <= fileSize
        && std::fseek(fp, static_cast<long>(directoryOffset), SEEK_SET) == 0 && ReadU32(fp, count)
        && static_cast<uint64_t>(count) * kDirectoryRecordMin <= fileSize - directoryOffset - 4;
    // Any nonzero flag means the entry data is compressed.
    compressed = flag != 0;
    for (uint32_t i = 0; ok && i < count; ++i) {
        auto entry = std::make_unique<PakEntry>();
        uint32_t length = 0;
        // The name length is checked before fread fills entry->name.
        ok = ReadU32(fp, length) && length <= static_cast<uint32_t>(kMaxEntryNameLength)
            && std::fread(entry->name, 1, length, fp) == length && ReadU32(fp, entry->offset)
            && ReadU32(fp, entry->unpackedSize) && ReadU32(fp, entry->packedSize);
        if (!ok)
            break;
        entry->name[length] = 0;
        UnscramblePakName(entry->name, length, i);
        entry->archive = this;
        entry->index = i;
        // Compressed entries occupy their packed size in the file, others their unpacked size;
        // either must end inside the file.
        uint64_t stored = compressed ? entry->packedSize : entry->unpackedSize;
        ok = entry->unpackedSize <= kMaxEntrySize && entry->packedSize <= kMaxEntrySize
            && entry->offset + stored <= fileSize;
        // A refused entry is still pushed, so the unique_ptrs free it along with the rest.
        entries.push_back(std::move(entry));
    }
    if (!ok) {
        Close();
        return false;
    }
    IndexEntries(entries);
    return true;
}

void PakArchive::IndexEntries(std::vector<std::unique_ptr<PakEntry>>& entries)
{
    for (auto& entry : entries) {
        // Without an owner, nothing is indexed and the clear below frees all entries.
        if (!owner)
            break;
        char lower[kMaxEntryNameLength + 1];
        std::strcpy(lower, entry->name);
        // The index takes ownership; it is keyed by a lower-cased copy, while the entry keeps its
        // name as stored.
        owner->IndexPackEntry(StrLower(lower), entry.release());
    }
    entries.clear();
}

MemFile* PakArchive::OpenEntry(PakEntry* entry)
{
    if (!fp || !entry)
        return nullptr;
    MemFile* file = ReadEntry(entry);
    // The directory listed the entry, so its data is damaged, not missing;
    // said once per entry, however often scripts retry it.
    if (!file && !entry->damageReported) {
        entry->damageReported = true;
        PrintAdminMessage(stderr, "Pack damaged: %s: %s\n", packPath, entry->name);
    }
    return file;
}

MemFile* PakArchive::ReadEntry(PakEntry* entry)
{
    uint32_t unpacked = entry->unpackedSize;
    uint32_t packed = entry->packedSize;
    if (unpacked > kMaxEntrySize)
        return nullptr;

    auto file = std::make_unique<MemFile>();
    // Uncompressed data is read with ReadAt, leaving fp's position untouched.
    if (!compressed) {
        // Straight from the pack into the entry's own block, not through the
        // stdio buffer (one copy fewer, one system call instead of two).
        auto* block = static_cast<uint8_t*>(AllocOrDie(unpacked));
        if (!ReadAt(fp, block, unpacked, entry->offset)) {
            std::free(block);
            return nullptr;
        }
        file->Attach(block, static_cast<int>(unpacked), true);
        return file.release();
    }
    if (std::fseek(fp, static_cast<long>(entry->offset), SEEK_SET) != 0)
        return nullptr;

    // Sizes that no zlib stream of this length can produce are refused before
    // anything is allocated.
    if (packed > kMaxEntrySize || unpacked > static_cast<uint64_t>(packed) * kMaxInflateRatio + 64)
        return nullptr;
    // The shared buffer is used only below its size, because a terminator is written at index
    // unpacked. The MemFile does not own it, so its contents last only until the next such read.
    bool useBuffer = unpacked < static_cast<uint32_t>(kFileDataBufferSize) && useStaticBuffer;
    if (packed == 0) {
        // Directory entries (and other empty entries) carry no zlib stream.
        if (unpacked != 0)
            return nullptr;
        if (useBuffer) {
            // Terminated so that readers treating the data as text see an empty string.
            gFileDataBuffer[0] = 0;
            file->Attach(gFileDataBuffer, 0, false);
        } else {
            file->Attach(AllocOrDie(1), 0, true);
        }
        return file.release();
    }

    // The staging buffer is shared with CommitPackEntry's compressed output. Larger streams get a
    // block of their own, which the unique_ptr frees on every return.
    uint8_t* source = gPackStagingBuffer;
    std::unique_ptr<uint8_t, decltype(&std::free)> sourceBlock(nullptr, &std::free);
    if (packed >= static_cast<uint32_t>(kFileDataBufferSize)) {
        sourceBlock.reset(static_cast<uint8_t*>(AllocOrDie(packed)));
        source = sourceBlock.get();
    }
    if (std::fread(source, 1, packed, fp) != packed)
        return nullptr;

    // The entry opens only when the stream inflates to exactly its size.
    if (useBuffer) {
        // The full buffer size is offered, so a stream that inflates to more or less than the
        // directory's size is caught by the length check.
        uLongf length = kFileDataBufferSize;
        if (uncompress(gFileDataBuffer, &length, source, packed) != Z_OK || length != unpacked)
            return nullptr;
        gFileDataBuffer[unpacked] = 0;
        file->Attach(gFileDataBuffer, static_cast<int>(unpacked), false);
        return file.release();
    }
    auto* block = static_cast<uint8_t*>(AllocOrDie(unpacked));
    // With room for exactly unpacked bytes, a longer stream makes uncompress fail.
    uLongf length = unpacked;
    if (uncompress(block, &length, source, packed) != Z_OK || length != unpacked) {
        std::free(block);
        return nullptr;
    }
    file->Attach(block, static_cast<int>(unpacked), true);
    return file.release();
}

void FileSystem::CreatePAK(const char* path)
{
    // Any entries still listed are freed so they cannot join the new pack's directory.
    if (pakFile)
        ClosePAK();
    for (PakEntry* entry : pakWriteEntries)
        delete entry;
    pakWriteEntries.clear();
    pakWriteOffset = 0;
    std::string diskPath = GetDiskPath(path);
    pakFile = diskPath.empty() ? nullptr : std::fopen(diskPath.c_str(), "wb");
    if (!pakFile)
        return;
    // The flag is 1 because CommitPackEntry always compresses; the zero offset is patched by
    // ClosePAK.
    const uint8_t header[5] = { 1, 0, 0, 0, 0 };
    if (std::fwrite(header, 1, sizeof header, pakFile) != sizeof header) {
        std::fclose(pakFile);
        pakFile = nullptr;
        return;
    }
    pakWriteOffset = 5;
}

void FileSystem::CommitPackEntry(const char* name, const uint8_t* data, int size)
{
    if (!pakFile || !name || !data || size < 0)
        return;
    // Stored under the last component of the name the file was opened with;
    // a name the reader would refuse is not written.
    String last = GetFileName(String(name));
    std::string stored = last.Text();
    // The bound also keeps the strcpy into entry->name in range.
    if (stored.size() > static_cast<size_t>(kMaxEntryNameLength))
        return;
    uint8_t* packed = nullptr;
    uint8_t* owned = nullptr;
    uLongf packedLength = 0;
    // The entry's offset is taken before AppendEntryData advances pakWriteOffset.
    uint32_t offset = pakWriteOffset;
    bool ok = CompressEntry(data, static_cast<uint32_t>(size), gPackStagingBuffer, packed, packedLength, owned)
        && AppendEntryData(pakFile, pakWriteOffset, packed, static_cast<uint32_t>(packedLength));
    std::free(owned);
    // A failed entry gets no directory record.
    if (!ok)
        return;
    auto* entry = new PakEntry();
    std::strcpy(entry->name, stored.c_str());
    entry->offset = offset;
    entry->unpackedSize = static_cast<uint32_t>(size);
    entry->packedSize = static_cast<uint32_t>(packedLength);
    pakWriteEntries.push_back(entry);
}

void FileSystem::ClosePAK()
{
    if (!pakFile)
        return;
    // The directory goes at the current write offset, right after the last entry's data.
    WriteDirectory(pakFile, pakWriteOffset, pakWriteEntries);
    std::fclose(pakFile);
    pakFile = nullptr;
}

namespace {

// State of one CreatePackFromDirectory run; writeOffset starts after the 5-byte header.
struct DirectoryPacker {
    FILE* file = nullptr;
    bool compress = false;
    std::string root;
    uint32_t writeOffset = 5;
    std::vector<PakEntry*> entries;

    PakEntry* AddEntry(const std::string& relative)
    {
        if (relative.size() > static_cast<size_t>(kMaxEntryNameLength))
            return nullptr;
        auto* entry = new PakEntry();
        std::strcpy(entry->name, relative.c_str());
        entry->offset = writeOffset;
        entries.push_back(entry);
        return entry;
    }

    void AddFile(const std::string& path, const std::string& relative)
    {
        if (relative.size() > static_cast<size_t>(kMaxEntryNameLength))
            return;
        // A file that cannot be read whole is left out.
        FILE* in = std::fopen(path.c_str(), "rb");
        if (!in)
            return;
        long length = std::fseek(in, 0, SEEK_END) == 0 ? std::ftell(in) : -1;
        uint8_t* bytes = nullptr;
        bool ok = length >= 0 && static_cast<uint64_t>(length) <= kMaxEntrySize && std::fseek(in, 0, SEEK_SET) == 0;
        if (ok) {
            bytes = static_cast<uint8_t*>(std::malloc(length > 0 ? static_cast<size_t>(length) : 1));
            ok = bytes && std::fread(bytes, 1, static_cast<size_t>(length), in) == static_cast<size_t>(length);
        }
        std::fclose(in);
        // Read only when ok is still true.
        uint32_t size = static_cast<uint32_t>(length);
        uint8_t* out = bytes;
        uint8_t* owned = nullptr;
        // Without compression, the raw bytes are written as read, and the packed size equals the
        // unpacked size.
        uLongf outLength = size;
        if (ok && compress)
            ok = CompressEntry(bytes, size, gFileDataBuffer, out, outLength, owned);
        uint32_t offset = writeOffset;
        ok = ok && AppendEntryData(file, writeOffset, out, static_cast<uint32_t>(outLength));
        std::free(owned);
        std::free(bytes);
        if (!ok)
            return;
        // The record is added only after its data reached the file.
        if (PakEntry* entry = AddEntry(relative)) {
            entry->offset = offset;
            entry->unpackedSize = size;
            entry->packedSize = static_cast<uint32_t>(outLength);
        }
    }

    void Walk(const std::string& directory)
    {
        struct dirent** names = nullptr;
        // alphasort gives a fixed order, so the same tree always yields the same pack; each name
        // is freed as it is consumed.
        int count = scandir(directory.c_str(), &names, nullptr, alphasort);
        if (count < 0)
            return;
        for (int i = 0; i < count; ++i) {
            std::string name = names[i]->d_name;
            std::free(names[i]);
            if (name == "." || name == "..")
                continue;
            std::string path = directory + "/" + name;
            // Example: root "assets" and path "assets/maps/a.txt" give "maps/a.txt".
            std::string relative = path.substr(root.size() + 1);
            struct stat info;
            // The path bound also ends the walk of a directory loop.
            if (path.size() > static_cast<size_t>(kMaxPathLength) || stat(path.c_str(), &info) != 0)
                continue;
            if (S_ISDIR(info.st_mode)) {
                // The trailing slash marks a directory entry, which ExtractPackToDirectory
                // recreates with mkdir; its contents are walked only when the record was accepted.
                if (AddEntry(relative + "/"))
                    Walk(path);
            } else if (S_ISREG(info.st_mode)) {
                AddFile(path, relative);
            }
        }
        std::free(names);
    }
};

// An entry name that stays below the directory it is extracted to: relative,
// no ".." component, no empty component (a trailing "/" marks a directory).
bool IsSafeEntryName(const std::string& name)
{
    // Examples: "a/" passes, "a//b" and "a/../b" fail on an empty or ".." component, and "/a"
    // fails as absolute.
    if (name.empty() || name == "/" || name[0] == '/')
        return false;
    size_t start = 0;
    while (start < name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string::npos)
            end = name.size();
        std::string part = name.substr(start, end - start);
        if (part.empty() || part == "..")
            return false;
        start = end + 1;
    }
    return true;
}

} // namespace

int CreatePackFromDirectory(const char* packPath, const char* directory, bool compress)
{
    std::string pack = GetNormalizedPath(packPath);
    std::string root = GetNormalizedPath(directory);
    // Stored names are relative to the root, however it was written.
    while (!root.empty() && root.back() == '/')
        root.pop_back();
    if (pack.empty() || root.empty())
        return 0;
    DirectoryPacker packer;
    packer.file = std::fopen(pack.c_str(), "wb");
    if (!packer.file)
        return 0;
    packer.compress = compress;
    packer.root = root;
    const uint8_t header[5] = { static_cast<uint8_t>(compress ? 1 : 0), 0, 0, 0, 0 };
    bool ok = std::fwrite(header, 1, sizeof header, packer.file) == sizeof header;
    if (ok)
        packer.Walk(packer.root);
    int count = static_cast<int>(packer.entries.size());
    // WriteDirectory runs even after a failed header, so the entries are still freed.
    ok = WriteDirectory(packer.file, packer.writeOffset, packer.entries) && ok;
    ok = std::fclose(packer.file) == 0 && ok;
    // Counts files and directory entries alike; an empty tree also returns 0.
    return ok ? count : 0;
}

bool ExtractPackToDirectory(const char* packPath, const char* directory)
{
    std::string target = GetNormalizedPath(directory);
    // A lone "/" is kept, and the destination built below then avoids a double slash.
    while (target.size() > 1 && target.back() == '/')
        target.pop_back();
    std::string pack = GetNormalizedPath(packPath);
    if (target.empty() || pack.empty())
        return false;

    // A file system of its own, so the entries are indexed by their bare names.
    auto archive = std::make_unique<PakArchive>();
    FileSystem local;
    // With this local owner and an empty mount path, entries are indexed by their bare names only.
    archive->owner = &local;
    if (!archive->Open(pack.c_str(), ""))
        return false;
    std::vector<PakEntry*> entries = local.GetPackEntries();
    // Sorting by directory position restores the written order, in which Walk put each directory
    // before its contents, so folders exist before their files are written.
    std::sort(entries.begin(), entries.end(), [](PakEntry* a, PakEntry* b) { return a->index < b->index; });

    bool ok = true;
    for (PakEntry* entry : entries) {
        std::string name = entry->name;
        std::replace(name.begin(), name.end(), '\\', '/');
        // An unsafe name makes the result false, while the remaining entries are still extracted.
        if (!IsSafeEntryName(name)) {
            ok = false;
            continue;
        }
        StrLower(name.data());
        std::string destination = (target == "/" ? std::string() : target) + "/" + name;
        if (destination.size() > static_cast<size_t>(kMaxPathLength)) {
            ok = false;
            continue;
        }
        if (name.back() == '/') {
            destination.pop_back();
            struct stat info;
            // An existing directory of that name counts as success.
            if (mkdir(destination.c_str(), 0755) != 0
                && !(stat(destination.c_str(), &info) == 0 && S_ISDIR(info.st_mode)))
                ok = false;
            continue;
        }
        // Read from the archive itself, never from a loose file of that name.
        std::unique_ptr<MemFile> in(archive->OpenEntry(entry));
        FILE* out = in ? std::fopen(destination.c_str(), "wb") : nullptr;
        if (!out) {
            ok = false;
            continue;
        }
        size_t size = static_cast<size_t>(in->GetSize());
        // An empty entry writes nothing and still succeeds.
        bool written = size == 0 || std::fwrite(in->GetData(), 1, size, out) == size;
        if (std::fclose(out) != 0 || !written)
            ok = false;
    }
    return ok;
}
