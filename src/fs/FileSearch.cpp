/*
 * Implements loose wildcard matching and the directory search of FileSystem, which walks disk
 * entries first and archive entries after. FindFirst takes a fresh search serial and opens the
 * disk directory, and falls through to the archive chain when the disk yields nothing; FindNext
 * continues from where the search stands. Each disk match stamps the archive entry of the same
 * path with the current serial, and each archive match stamps itself, so FindNext skips shadowed
 * and already returned entries. A search that FindFirst returned is freed with FindClose.
 */
#include "fs/FileSearch.h"

#include "fs/FileSystem.h"
#include "fs/PakArchive.h"
#include "fs/StdioFile.h"

#include <cstring>
#include <fnmatch.h>
#include <sys/stat.h>

namespace {

// Name of the current archive match; valid until the next call.
char gFoundNameBuffer[kMaxPathLength + 1];

// Example: "maps/dm/x.bsp" gives "maps/dm/" with the slash and "maps/dm" without it; a path with
// no slash gives an empty string.
std::string UpToLastSlash(const std::string& path, bool withSlash)
{
    size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return std::string();
    return path.substr(0, withSlash ? slash + 1 : slash);
}

// Whether fragment occurs somewhere in text, "?" matching any character.
bool OccursIn(const std::string& fragment, const char* text, size_t length)
{
    // Tries every start position, so "a?c" occurs in "xabcx" from position 1.
    if (fragment.size() > length)
        return false;
    for (size_t start = 0; start + fragment.size() <= length; ++start) {
        size_t i = 0;
        while (i < fragment.size() && (fragment[i] == '?' || fragment[i] == text[start + i]))
            ++i;
        if (i == fragment.size())
            return true;
    }
    return false;
}

} // namespace

// Example: "ab*yz" against "abxyz". The prefix loop matches "ab" and erases it, leaving "*yz". The
// suffix loop matches "z" and "y" from the end, reaches the star and cuts p to empty, so no middle
// fragment is left and the match succeeds.
bool MatchWildcard(const char* pattern, const char* text)
{
    if (!pattern || !text)
        return false;
    std::string p = pattern;
    const long textLength = static_cast<long>(std::strlen(text));

    // Prefix: in place from the start up to the first star.
    if (p.empty() || p[0] != '*') {
        // When the text ends before a star is reached, p stays whole and the suffix step decides.
        for (long i = 0;; ++i) {
            if (i >= textLength)
                break;
            if (i < static_cast<long>(p.size()) && p[i] == '*') {
                p.erase(0, static_cast<size_t>(i));
                break;
            }
            if (i >= static_cast<long>(p.size()) || (p[i] != '?' && p[i] != text[i]))
                return false;
        }
    }
    // Suffix: in place from the end back to the last star; the text's first
    // character is never compared here.
    const size_t patternLength = std::strlen(pattern);
    if (patternLength == 0 || pattern[patternLength - 1] != '*') {
        long j = static_cast<long>(p.size()) - 1;
        for (long k = textLength - 1;; --j, --k) {
            // Reaching a star, or k below 1, cuts p to its first j characters, dropping the star
            // and everything from position j on; what remains goes to the middle step.
            if (k < 1 || (j >= 0 && p[j] == '*')) {
                p.resize(static_cast<size_t>(j < 0 ? 0 : j));
                break;
            }
            if (j < 0 || (p[j] != '?' && p[j] != text[k]))
                return false;
        }
    }
    // Middle: every fragment between stars occurs somewhere, in any order.
    size_t start = 0;
    // Each run between stars is tested with OccursIn against the whole text. Empty runs from
    // adjacent stars are skipped, and a trailing star ends the loop with start past the end.
    while (start <= p.size()) {
        size_t star = p.find('*', start);
        if (star == std::string::npos)
            star = p.size();
        if (star > start && !OccursIn(p.substr(start, star - start), text, static_cast<size_t>(textLength)))
            return false;
        start = star + 1;
    }
    return true;
}

bool MatchPatternList(const char* text, const char* list)
{
    // A null or empty list matches nothing. Example: "*.txt;*.ini" splits into two pieces, and
    // "a.ini" matches the second.
    if (!list || !*list)
        return false;
    std::string pieces = list;
    size_t start = 0;
    while (start <= pieces.size()) {
        size_t end = pieces.find(';', start);
        if (end == std::string::npos)
            end = pieces.size();
        if (end > start && MatchWildcard(pieces.substr(start, end - start).c_str(), text))
            return true;
        start = end + 1;
    }
    return false;
}

void FileSystem::MarkShadowedEntry(FileSearch* search)
{
    if (!packIndex)
        return;
    // Rebuilds the pack-index key of the disk match: the search's directory with its slash, then
    // the found name, then a trailing "/" for a directory, which is how directory entries are
    // keyed. The mark makes FindNext skip that archive entry in this search.
    std::string key = UpToLastSlash(search->searchPath, true) + search->foundName;
    if (IsFoundDirectory(search))
        key += "/";
    StrLower(key.data());
    auto found = packIndex->find(key);
    if (found != packIndex->end())
        found->second->findSerial = findSerial;
}

bool FileSystem::NextDiskMatch(FileSearch* search)
{
    if (!search->dirHandle)
        return false;
    while (struct dirent* item = readdir(search->dirHandle)) {
        // FNM_CASEFOLD lets the pattern as written match disk names in any case; entries that do
        // not match are read past.
        if (fnmatch(search->namePattern.c_str(), item->d_name, FNM_CASEFOLD) == 0) {
            search->foundName = item->d_name;
            MarkShadowedEntry(search);
            return true;
        }
    }
    // At the end of the directory the handle is closed and cleared, so later calls and FindClose
    // do not touch it again.
    closedir(search->dirHandle);
    search->dirHandle = nullptr;
    return false;
}

FileSearch* FileSystem::FindFirst(const char* pattern)
{
    // A new serial makes every mark left by earlier searches stale, so this search sees each
    // archive entry afresh.
    ++findSerial;
    std::string searchPath = GetDiskPath(pattern);
    if (searchPath.empty())
        return nullptr;
    auto* search = new FileSearch();
    search->searchPath = searchPath;
    // The disk directory is the lower-cased path before the last slash; the
    // name pattern after it is matched ignoring case.
    std::string written = GetNormalizedPath(pattern);
    size_t slash = written.rfind('/');
    bool hasSlash = slash != std::string::npos;
    search->namePattern = hasSlash ? written.substr(slash + 1) : written;
    // A pattern right below the root has an empty directory part.
    std::string directory = hasSlash ? UpToLastSlash(searchPath, false) : std::string(".");
    search->directory = directory.empty() ? std::string("/") : std::move(directory);
    // When opendir fails, NextDiskMatch returns false at once and the search goes straight to the
    // archives.
    search->dirHandle = opendir(search->directory.c_str());
    if (NextDiskMatch(search))
        return search;
    search->inPack = true;
    // With no disk match and no archive match, the half-built search is freed and null is
    // returned.
    if (FindNext(search) < 1) {
        FindClose(search);
        return nullptr;
    }
    return search;
}

int FileSystem::FindNext(FileSearch* search)
{
    if (!search)
        return 0;
    // Once the disk listing is exhausted, the search switches to archives for good, starting from
    // the head of its directory chain.
    if (!search->inPack) {
        if (NextDiskMatch(search))
            return 1;
        search->current = nullptr;
        search->inPack = true;
    }
    // Returns 1 for a match, -1 when nothing is left and 0 for a null search; callers loop while
    // the result is at least 1.
    if (!packIndex)
        return -1;
    PakEntry* entry = nullptr;
    if (search->current) {
        entry = search->current->nextInDir;
    } else {
        // The chain is looked up by the pattern's directory without its slash, the form
        // DirectoryKeyOf gives for entries in that directory.
        auto chain = dirIndex->find(UpToLastSlash(search->searchPath, false));
        if (chain == dirIndex->end())
            return -1;
        entry = chain->second.head;
    }
    search->current = nullptr;
    for (; entry; entry = entry->nextInDir) {
        // An entry stamped with the current serial is either shadowed by a disk file or was
        // already returned.
        if (entry->findSerial == findSerial)
            continue;
        std::string full = std::string(entry->archive->GetMountPath()) + entry->name;
        StrLower(full.data());
        // Both sides are lower-cased here, because MatchWildcard compares case.
        if (MatchWildcard(search->searchPath.c_str(), full.c_str())) {
            search->current = entry;
            entry->findSerial = findSerial;
            return 1;
        }
    }
    return -1;
}

const char* FileSystem::GetFoundName(FileSearch* search)
{
    if (!search)
        return nullptr;
    if (!search->inPack)
        return search->foundName.c_str();
    if (!packIndex || !search->current)
        return nullptr;
    // Example: entry "maps/dm/" yields "dm" and "maps/a.bsp" yields "a.bsp". The result lives in a
    // shared buffer that the next call overwrites.
    std::string name = search->current->name;
    if (!name.empty() && name.back() == '/')
        name.pop_back();
    size_t cut = name.find_last_of("/\\");
    name = cut == std::string::npos ? name : name.substr(cut + 1);
    // A name that ends up empty is reported as ".", which FindFiles skips.
    std::strcpy(gFoundNameBuffer, name.empty() ? "." : name.c_str());
    return gFoundNameBuffer;
}

bool FileSystem::IsFoundDirectory(FileSearch* search)
{
    if (!search)
        return false;
    if (!search->inPack) {
        // A disk match is checked with stat inside the searched directory; an archive match counts
        // as a directory when its entry name ends in a slash.
        std::string path = search->directory + "/" + search->foundName;
        struct stat info;
        return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
    }
    if (!packIndex || !search->current)
        return false;
    size_t length = std::strlen(search->current->name);
    return length > 0 && search->current->name[length - 1] == '/';
}

void FileSystem::FindClose(FileSearch* search)
{
    if (!search)
        return;
    if (search->dirHandle)
        closedir(search->dirHandle);
    delete search;
}

void FileSystem::FindFiles(const char* pattern, Array<String>& names, int flags)
{
    FileSearch* search = FindFirst(pattern);
    if (!search)
        return;
    do {
        const char* name = GetFoundName(search);
        // The "." and ".." entries are dropped, and kFindFiles and kFindDirectories in flags
        // choose files, directories or both.
        if (name && std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0) {
            bool directory = IsFoundDirectory(search);
            if ((directory && (flags & kFindDirectories)) || (!directory && (flags & kFindFiles)))
                names.Push(String(name));
        }
    } while (FindNext(search) >= 1);
    FindClose(search);
}
