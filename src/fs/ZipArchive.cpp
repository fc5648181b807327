/*
 * Serves zip files as archives of the path space through minizip. Open walks the central directory
 * and checks each member's name length, sizes and position, and only if every member passes are
 * the entries handed to the owner's index. OpenEntry reopens a member by its saved directory
 * position and inflates it whole, either into the shared data buffer or into a block of its own.
 * The FileSystem functions at the end write a zip: CreateZIP opens a writer, CommitZipMember adds
 * one deflated member, and CloseZIP finishes it.
 */
#include "fs/ZipArchive.h"

#include "fs/FileSystem.h"
#include "fs/MemFile.h"

#include <unzip.h>
#include <zip.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Sizes that no member of this length can inflate to are refused, so that
// nothing is allocated for them.
bool SizesAgree(const unz_file_info& info)
{
    if (info.compression_method == 0)
        return info.uncompressed_size == info.compressed_size;
    // Stored members must have equal sizes; a deflated member of 100 packed bytes may claim at
    // most 100 * 1032 + 64 = 103264 unpacked bytes.
    return info.uncompressed_size <= info.compressed_size * kMaxInflateRatio + 64;
}

} // namespace

ZipArchive::ZipArchive() = default;

ZipArchive::~ZipArchive()
{
    if (unzHandle) {
        unzCloseCurrentFile(unzHandle);
        unzClose(unzHandle);
        unzHandle = nullptr;
    }
}

bool ZipArchive::Open(const char* zipPath, const char* mount)
{
    if (!SetPaths(zipPath, mount))
        return false;
    // An archive that is already open keeps its handle and entries; only the paths set above
    // change.
    if (unzHandle)
        return true;
    zlib_filefunc_def functions;
    fill_fopen_filefunc(&functions);
    unzHandle = unzOpen2(packPath, &functions);
    if (!unzHandle)
        return false;
    unz_global_info global;
    // A zip without members is refused.
    if (unzGetGlobalInfo(unzHandle, &global) != UNZ_OK || global.number_entry < 1)
        return false;

    // Every member is checked before any is indexed: a zip joins the path
    // space completely or not at all.
    std::vector<std::unique_ptr<PakEntry>> entries;
    int result = unzGoToFirstFile(unzHandle);
    while (result == UNZ_OK) {
        auto entry = std::make_unique<PakEntry>();
        unz_file_info info;
        unz_file_pos position;
        if (unzGetCurrentFileInfo(unzHandle, &info, entry->name, sizeof entry->name, nullptr, 0, nullptr, 0) != UNZ_OK
            || info.size_filename > static_cast<uLong>(kMaxEntryNameLength) || info.uncompressed_size > INT_MAX
            || unzGetFilePos(unzHandle, &position) != UNZ_OK || position.pos_in_zip_directory > UINT32_MAX
            || position.num_of_file > UINT32_MAX || !SizesAgree(info))
            return false;
        // Names over 255 bytes were refused above, so this index stays inside the 256-byte field.
        entry->name[info.size_filename] = 0;
        entry->archive = this;
        // The directory position and member number are kept so OpenEntry can jump back without a
        // search; packedSize stays 0 because reading uses only unpackedSize.
        entry->offset = static_cast<uint32_t>(position.pos_in_zip_directory);
        entry->index = static_cast<uint32_t>(position.num_of_file);
        entry->unpackedSize = static_cast<uint32_t>(info.uncompressed_size);
        entry->packedSize = 0;
        entries.push_back(std::move(entry));
        result = unzGoToNextFile(unzHandle);
    }
    // Any result other than the normal end of the list refuses the whole zip.
    if (result != UNZ_END_OF_LIST_OF_FILE)
        return false;
    IndexEntries(entries);
    unzGoToFirstFile(unzHandle);
    return true;
}

MemFile* ZipArchive::OpenEntry(PakEntry* entry)
{
    if (!unzHandle || !entry || entry->unpackedSize > INT_MAX)
        return nullptr;
    // Closes whatever member an earlier read left open before moving to this one.
    unzCloseCurrentFile(unzHandle);
    unz_file_pos position;
    position.pos_in_zip_directory = entry->offset;
    position.num_of_file = entry->index;
    if (unzGoToFilePos(unzHandle, &position) != UNZ_OK || unzOpenCurrentFile(unzHandle) != UNZ_OK)
        return nullptr;

    uint32_t size = entry->unpackedSize;
    // The shared buffer needs one byte past the data for the terminator written below, hence the
    // strict less-than.
    bool useBuffer = size < static_cast<uint32_t>(kFileDataBufferSize) && useStaticBuffer;
    uint8_t* block = gFileDataBuffer;
    if (!useBuffer)
        block = static_cast<uint8_t*>(AllocOrDie(size));
    // The member opens only when it inflates to exactly its size with a
    // matching CRC (checked when the member is closed after a full read).
    uint32_t done = 0;
    int n = 1;
    // n starts at 1 so that a zero-size member skips the loop; a read of 0 or an error stops it
    // short, and the check below then fails.
    while (done < size && (n = unzReadCurrentFile(unzHandle, block + done, size - done)) > 0)
        done += static_cast<uint32_t>(n);
    uint8_t extra;
    // The one-byte read must return 0, which shows the member holds no more bytes than the
    // directory says.
    bool ok = done == size && unzReadCurrentFile(unzHandle, &extra, 1) == 0
        && unzCloseCurrentFile(unzHandle) == UNZ_OK;
    if (!ok) {
        if (!useBuffer)
            std::free(block);
        return nullptr;
    }
    auto* file = new MemFile();
    if (useBuffer)
        gFileDataBuffer[size] = 0;
    // The last argument is true only for a block allocated here, never for the shared buffer.
    file->Attach(block, static_cast<int>(size), !useBuffer);
    return file;
}

void FileSystem::CreateZIP(const char* path)
{
    if (zipWriter)
        CloseZIP();
    std::string diskPath = GetDiskPath(path);
    if (diskPath.empty())
        return;
    zlib_filefunc_def functions;
    fill_fopen_filefunc(&functions);
    // If creation fails, zipWriter stays null and CommitZipMember and CloseZIP then do nothing.
    zipWriter = zipOpen2(diskPath.c_str(), APPEND_STATUS_CREATE, nullptr, &functions);
}

void FileSystem::CloseZIP()
{
    if (!zipWriter)
        return;
    zipClose(zipWriter, nullptr);
    zipWriter = nullptr;
}

void FileSystem::CommitZipMember(const char* name, const uint8_t* data, int size)
{
    if (!zipWriter || !name || !data || size < 0)
        return;
    // Members are stored under the last component of the name: no directories.
    String last = GetFileName(String(name));
    const char* member = last.Text();
    if (std::strlen(member) > static_cast<size_t>(kMaxEntryNameLength))
        return;
    // Deflate at level 1 with raw-deflate window bits, memory level 8 and the default strategy,
    // with no password.
    if (zipOpenNewFileInZip3(zipWriter, member, nullptr, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 1, 0,
            -MAX_WBITS, 8, Z_DEFAULT_STRATEGY, nullptr, 0) != ZIP_OK)
        return;
    zipWriteInFileInZip(zipWriter, data, static_cast<unsigned>(size));
    zipCloseFileInZip(zipWriter);
}
