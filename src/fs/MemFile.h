#pragma once

#include "fs/StdioFile.h"

#include <cstdint>

// A file over a block of memory: archive entries, whole files read at once,
// and the "wz"/"wp" files that become archive members when they close.
class MemFile : public StdioFile {
public:
    MemFile();
    ~MemFile() override;

    bool Open(const char* name, const char* mode) override;
    void Close() override;
    int Read(void* buffer, int count) override;
    int ReadBlock(void* buffer, int count) override;
    int Write(const void* buffer, int count) override;
    int Tell() override;
    int Seek(int offset, int whence) override;
    int GetC() override;
    int GetSize() override;
    bool IsInMemory() override;

    // Takes the block (size valid bytes). Writes may fill it up to capacity
    // bytes (the size when capacity is below it) and are cut short there:
    // the block never grows. An owned block is freed with free().
    virtual bool Attach(void* block, int size, bool ownsBlock, int capacity = -1);
    virtual uint8_t* GetData();

    // The archive-writing mode ("wz" or "wp"); empty otherwise.
    void SetMode(const char* newMode);
    const char* GetMode() const { return mode; }
    // Names the file without opening anything (archive members take it).
    bool SetFileName(const char* newName) { return SetName(newName); }

private:
    char mode[3] = {};
    bool ownsData = false;
    uint8_t* data = nullptr;
    int32_t pos = 0;
    int32_t size = 0;
    int32_t capacity = 0;
};
