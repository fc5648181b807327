#pragma once

// Shared by the file-format fuzzers: a private lower-case scratch directory
// (the path space lower-cases every disk path), whole-file writes, and the
// seeds that our own writers make, dropped into the first corpus directory
// named on the command line so that the mutations start from valid files.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

using FuzzBytes = std::vector<uint8_t>;

// "/tmp/fuzz-files-<pid>/", made on first use and removed at exit.
const std::string& FuzzScratchDir();
bool FuzzWriteFile(const std::string& path, const uint8_t* data, size_t size);
FuzzBytes FuzzReadFile(const std::string& path);
// Writes each seed as <corpus>/<name> unless the file is there already.
void FuzzWriteSeeds(int argc, char** argv, const std::vector<std::pair<std::string, FuzzBytes>>& seeds);

// Sends standard error to /dev/null while it lives (the loaders report every
// broken file there); sanitizer reports still reach the real stream.
class FuzzQuietStderr {
public:
    FuzzQuietStderr();
    ~FuzzQuietStderr();
    FuzzQuietStderr(const FuzzQuietStderr&) = delete;
    FuzzQuietStderr& operator=(const FuzzQuietStderr&) = delete;
};
