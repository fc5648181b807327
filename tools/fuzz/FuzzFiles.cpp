/*
 * Backs the helpers that FuzzFiles.h declares: a scratch directory per process, whole-file reads
 * and writes, seed files for the corpus, and a stderr silencer. The silencer keeps a duplicate of
 * the real fd 2, made before its first redirect, and sends sanitizer reports to that duplicate.
 */
#include "FuzzFiles.h"

#include <fcntl.h>
#include <sanitizer/common_interface_defs.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

const std::string& FuzzScratchDir()
{
    static const std::string dir = [] {
        // The pid in the name keeps parallel fuzzing processes apart; mkdir's result is ignored.
        std::string d = "/tmp/fuzz-files-" + std::to_string(getpid()) + "/";
        mkdir(d.c_str(), 0700);
        // The handler runs after this string is gone: it keeps its own copy.
        static char removeAtExit[64];
        snprintf(removeAtExit, sizeof removeAtExit, "%s", d.c_str());
        atexit([] {
            std::error_code error;
            std::filesystem::remove_all(removeAtExit, error);
        });
        return d;
    }();
    return dir;
}

bool FuzzWriteFile(const std::string& path, const uint8_t* data, size_t size)
{
    FILE* f = fopen(path.c_str(), "wb");
    if (!f)
        return false;
    // With size 0 no fwrite is made, so an empty input still leaves an empty file. The result of
    // fclose is checked as well.
    const bool ok = size == 0 || fwrite(data, 1, size, f) == size;
    return fclose(f) == 0 && ok;
}

FuzzBytes FuzzReadFile(const std::string& path)
{
    FuzzBytes bytes;
    // A file that cannot be opened reads as zero bytes.
    if (FILE* f = fopen(path.c_str(), "rb")) {
        uint8_t block[4096];
        size_t n;
        while ((n = fread(block, 1, sizeof block, f)) > 0)
            bytes.insert(bytes.end(), block, block + n);
        fclose(f);
    }
    return bytes;
}

void FuzzWriteSeeds(int argc, char** argv, const std::vector<std::pair<std::string, FuzzBytes>>& seeds)
{
    for (int i = 1; i < argc; ++i) {
        struct stat st;
        // Only the first argument that is not a flag and names a directory gets the seeds; the
        // return below stops there.
        if (argv[i][0] == '-' || stat(argv[i], &st) != 0 || !S_ISDIR(st.st_mode))
            continue;
        for (const auto& [name, bytes] : seeds) {
            const std::string path = std::string(argv[i]) + "/" + name;
            if (access(path.c_str(), F_OK) != 0)
                FuzzWriteFile(path, bytes.data(), bytes.size());
        }
        return;
    }
}

namespace {

struct StderrFds {
    int real = -1;
    int null = -1;
};

StderrFds& Fds()
{
    static StderrFds fds = [] {
        StderrFds f;
        // Built on first use, while fd 2 is still the real stream, so real keeps it for later
        // restores and for sanitizer reports.
        fflush(stderr);
        f.real = dup(2);
        f.null = open("/dev/null", O_WRONLY);
        if (f.real >= 0)
            __sanitizer_set_report_fd(reinterpret_cast<void*>(intptr_t(f.real)));
        return f;
    }();
    return fds;
}

} // namespace

FuzzQuietStderr::FuzzQuietStderr()
{
    // If either descriptor failed, stderr stays as it is. The flush sends pending text out before
    // fd 2 changes.
    if (Fds().real >= 0 && Fds().null >= 0) {
        fflush(stderr);
        dup2(Fds().null, 2);
    }
}

FuzzQuietStderr::~FuzzQuietStderr()
{
    if (Fds().real >= 0 && Fds().null >= 0) {
        fflush(stderr);
        dup2(Fds().real, 2);
    }
}
