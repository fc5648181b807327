#pragma once

#include "ByteStream.h"
#include "core/DataFile.h"

#include <map>
#include <string>
#include <vector>

// A path space of byte blocks for tests of the loaders in this library, which
// open their files through the data-file opener.
inline std::map<std::string, std::vector<uint8_t>>& MemoryFiles()
{
    static std::map<std::string, std::vector<uint8_t>> files;
    return files;
}

inline int& MemoryFileOpens()
{
    static int opens = 0;
    return opens;
}

inline Stream* OpenMemoryFile(const char* path, const char* /*mode*/)
{
    auto it = MemoryFiles().find(path);
    if (it == MemoryFiles().end())
        return nullptr;
    ++MemoryFileOpens();
    return new ByteStream(it->second);
}

// Installs the memory path space for the life of a test.
struct MemoryFilesScope {
    MemoryFilesScope()
    {
        MemoryFiles().clear();
        MemoryFileOpens() = 0;
        SetDataFileOpener(OpenMemoryFile);
    }
    ~MemoryFilesScope()
    {
        SetDataFileOpener(nullptr);
        MemoryFiles().clear();
    }
};
