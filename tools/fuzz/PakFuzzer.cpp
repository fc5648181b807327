// Opens the input as a pack file in a path space and reads every entry back
// through it, then lists the mount directory. Seeds: a compressed and a raw
// pack written with the path space's own pack writer.

#include "FuzzFiles.h"

#include "core/Stream.h"
#include "fs/FileSystem.h"
#include "fs/PakArchive.h"

#include <cstring>
#include <filesystem>

namespace {

FuzzBytes WriteSeedPack(bool compress)
{
    // Each flag gets its own directory, so the compressed and raw packs are built from separate
    // trees and neither overwrites the other's files.
    const std::string dir = FuzzScratchDir() + (compress ? "seed-z/" : "seed-raw/");
    const std::string tree = dir + "tree/";
    std::error_code error;
    std::filesystem::create_directories(tree + "sub", error);
    const char* text = "a small text, a small text, a small text\n";
    FuzzWriteFile(tree + "readme.txt", reinterpret_cast<const uint8_t*>(text), strlen(text));
    const uint8_t bin[] = { 0, 1, 2, 3, 255, 254, 0, 0 };
    FuzzWriteFile(tree + "sub/data.bin", bin, sizeof bin);
    const std::string pack = dir + "seed.pak";
    // The text file repeats itself so compression has something to shrink; a count of zero or less
    // from the writer leaves the seed empty.
    if (CreatePackFromDirectory(pack.c_str(), tree.c_str(), compress) <= 0)
        return {};
    return FuzzReadFile(pack);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    FuzzWriteSeeds(*argc, *argv, { { "writer_compressed.pak", WriteSeedPack(true) },
                                   { "writer_raw.pak", WriteSeedPack(false) } });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // One scratch file, overwritten by every input, is what the path space opens as the pack.
    static const std::string path = FuzzScratchDir() + "input.pak";
    if (!FuzzWriteFile(path, data, size))
        return 0;
    FileSystem fs;
    PakArchive* archive = fs.RegisterPack(new PakArchive(), path.c_str(), "mnt/", false);
    if (!archive)
        return 0;
    // The input size's parity picks the buffer mode, so both read paths come up across the corpus.
    archive->useStaticBuffer = (size & 1) != 0;
    uint8_t block[512];
    for (PakEntry* entry : fs.GetPackEntries()) {
        const std::string name = std::string("mnt/") + entry->name;
        fs.FileExists(name.c_str());
        fs.GetFileSize(name.c_str());
        Stream* stream = fs.Open(name.c_str(), "rb");
        if (!stream)
            continue;
        // Reads in 512-byte blocks until Read gives no more bytes.
        while (stream->Read(block, sizeof block) > 0) {
        }
        fs.Close(stream);
    }
    Array<String> names;
    // Lists files and directories under the mount point as well.
    fs.FindFiles("mnt/*", names, kFindFiles | kFindDirectories);
    fs.UnregisterPack(archive);
    return 0;
}
