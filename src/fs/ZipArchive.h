#pragma once

#include "fs/PakArchive.h"

// A zip file served as an archive of the path space (read through minizip).
class ZipArchive : public PakArchive {
public:
    ZipArchive();
    ~ZipArchive() override;

    bool Open(const char* zipPath, const char* mountPath) override;
    MemFile* OpenEntry(PakEntry* entry) override;

private:
    void* unzHandle = nullptr;
};
