#pragma once

#include <cstdint>
#include <cstdio>

// An open file: a disk file (StdioFile), a block of memory (MemFile) or an
// archive entry served as a memory file. Loaders, savers and the typed
// readers go through this interface only.
//
// Result conventions (they differ between implementations on purpose):
// - Write: a disk file returns 1 when the whole block was written, a memory
//   file the number of bytes written; 0 on failure or when closed.
// - Read/ReadBlock return the number of bytes read, 0 at the end or closed.
// - Seek returns 0 on success, -1 on failure; GetC returns 0..255 or -1.
class Stream {
public:
    Stream() = default;
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;
    virtual ~Stream() = default;

    virtual bool Open(const char* name, const char* mode) = 0;
    virtual void Close() = 0;
    virtual int Read(void* buffer, int count) = 0;
    virtual int ReadBlock(void* buffer, int count) = 0;
    virtual int Write(const void* buffer, int count) = 0;
    virtual void Flush() = 0;
    virtual int Tell() = 0;
    // whence: 0 from the start, 1 from the current position, 2 from the end.
    virtual int Seek(int offset, int whence) = 0;
    virtual int GetC() = 0;
    // Reads one line into buffer (which must hold max + 1 bytes); returns its
    // length including the LF (a CR or CR LF ends a line and is stored as LF),
    // or 0 at the end of the data or when max bytes passed without a line end.
    virtual int ReadLine(char* buffer, int max) = 0;
    virtual int GetSize() = 0;
    virtual bool IsValid() = 0;
    virtual bool IsInMemory() = 0;
    virtual FILE* GetHandle() = 0;

    // Checksum of the whole stream by the POSIX cksum algorithm; the position
    // is kept. Defined with the file classes (fs/StdioFile.cpp).
    uint32_t ComputeCrc();
};
