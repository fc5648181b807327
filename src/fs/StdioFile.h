#pragma once

#include "core/Stream.h"

#include <cstdio>

class FileSystem;

// Longest file or path name, without its terminator.
constexpr int kMaxPathLength = 4095;

// A disk file over stdio. Also the base of MemFile, which keeps fp null.
class StdioFile : public Stream {
public:
    StdioFile();
    ~StdioFile() override;

    bool Open(const char* name, const char* mode) override;
    // Takes a handle already opened on the named file; false (and the handle
    // closed) when the name is too long.
    bool Adopt(FILE* handle, const char* name);
    void Close() override;
    int Read(void* buffer, int count) override;
    int ReadBlock(void* buffer, int count) override;
    int Write(const void* buffer, int count) override;
    void Flush() override;
    int Tell() override;
    int Seek(int offset, int whence) override;
    int GetC() override;
    int ReadLine(char* buffer, int max) override;
    int GetSize() override;
    bool IsValid() override;
    bool IsInMemory() override;
    FILE* GetHandle() override;

    const char* GetName() const { return name; }

    // The file system whose open-file list holds this file, or null.
    FileSystem* owner = nullptr;

protected:
    // Copies name into the fixed field; false when it is too long.
    bool SetName(const char* newName);
    // Leaves the owner's open-file list (destructors call it first).
    void Detach();

    FILE* fp = nullptr;
    // Only the text up to its terminator is ever read: a file is made for
    // every open, so the field is not cleared whole.
    char name[kMaxPathLength + 1];
};
