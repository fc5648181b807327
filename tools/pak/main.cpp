// pak create <pack> <dir> [compress]   pack a directory tree
// pak extract <pack> <dir>             extract a pack below a directory
#include "fs/PakArchive.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace {

int Usage()
{
    std::fprintf(stderr,
        "usage: pak create <pack> <dir> [compress]\n"
        "       pak extract <pack> <dir>\n"
        "compress: 1 or \"compress\" for zlib entries, 0 or \"raw\" (the default) for raw ones\n");
    return 2;
}

bool ParseCompress(const char* text, bool& compress)
{
    if (!std::strcmp(text, "1") || !std::strcmp(text, "compress")) {
        compress = true;
        return true;
    }
    if (!std::strcmp(text, "0") || !std::strcmp(text, "raw")) {
        compress = false;
        return true;
    }
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 4)
        return Usage();
    const char* command = argv[1];
    const char* pack = argv[2];
    const char* directory = argv[3];
    std::error_code error;

    if (!std::strcmp(command, "create") && argc <= 5) {
        bool compress = false;
        if (argc == 5 && !ParseCompress(argv[4], compress))
            return Usage();
        if (!std::filesystem::is_directory(directory, error)) {
            std::fprintf(stderr, "pak: not a directory: %s\n", directory);
            return 1;
        }
        // An empty tree also gives 0 entries: only the pack file, made anew,
        // tells that case from a pack that could not be written.
        std::filesystem::remove(pack, error);
        int count = CreatePackFromDirectory(pack, directory, compress);
        if (count == 0 && (!std::filesystem::is_empty(directory, error) || !std::filesystem::exists(pack, error))) {
            std::fprintf(stderr, "pak: cannot write %s\n", pack);
            return 1;
        }
        std::printf("%s: %d entries\n", pack, count);
        return 0;
    }
    if (!std::strcmp(command, "extract") && argc == 4) {
        std::filesystem::create_directories(directory, error);
        if (!ExtractPackToDirectory(pack, directory)) {
            std::fprintf(stderr, "pak: cannot extract %s to %s completely\n", pack, directory);
            return 1;
        }
        return 0;
    }
    return Usage();
}
