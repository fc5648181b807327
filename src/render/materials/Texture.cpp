#include "render/materials/Texture.h"

#include "script/Script.h"

#include <cstdlib>
#include <cstring>
#include <string>

Texture::Texture(uint8_t format_, uint32_t flags_) : format(format_), flags(flags_) {}

Texture::~Texture()
{
    // The material system unloads before it deletes; a record deleted by
    // another owner must not keep its bytes.
    FreeFileData();
}

bool Texture::LoadFileData(const char* path)
{
    std::string bytes;
    if (!ReadScriptFile(path, &bytes))
        return false;
    FreeFileData();
    if (!bytes.empty()) {
        fileData = static_cast<uint8_t*>(malloc(bytes.size()));
        memcpy(fileData, bytes.data(), bytes.size());
        dataSize = uint32_t(bytes.size());
    }
    return true;
}

void Texture::FreeFileData()
{
    free(fileData);
    fileData = nullptr;
    dataSize = 0;
}
