#pragma once

#include <dirent.h>
#include <string>

struct PakEntry;

// One directory search of a file system: disk entries first, then archive
// entries (each archive entry at most once, and none that a disk entry of
// the same path shadows).
struct FileSearch {
    std::string searchPath;    // whole pattern, normalised and lower-cased
    std::string directory;     // disk directory searched
    DIR* dirHandle = nullptr;
    PakEntry* current = nullptr;  // current archive match
    bool inPack = false;
    std::string namePattern;   // last component of the pattern as written
    std::string foundName;     // current disk match
};

// "*" any run, "?" any one character, all else exact (case matters). The
// match is loose: a literal prefix and suffix must match in place, the
// fragments between stars need only occur somewhere in the text.
bool MatchWildcard(const char* pattern, const char* text);
// True when a piece of the ";"-separated list matches; empty pieces never do.
bool MatchPatternList(const char* text, const char* list);
