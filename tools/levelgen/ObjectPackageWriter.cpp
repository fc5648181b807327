// Object package file, all numbers u32 little-endian, no header:
//   name count, then each name: u32 byte count including the NUL, the text
//     and its NUL (names[0] is the package's own name, then per object its
//     class name and its object name);
//   entry count, then each entry (20 bytes): link (0: held by this file),
//     class name index, object name index, data size, data file offset;
//   the objects' data one after another, each as the object saves itself.
#include "ObjectPackageWriter.h"

#include "core/Object.h"
#include "fs/MemFile.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

void PutU32(std::vector<uint8_t>& bytes, uint32_t value)
{
    for (int i = 0; i < 4; i++)
        bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

void PutName(std::vector<uint8_t>& bytes, const char* text)
{
    const size_t length = std::strlen(text) + 1;
    PutU32(bytes, static_cast<uint32_t>(length));
    bytes.insert(bytes.end(), text, text + length);
}

// The bytes an object writes of itself.
bool SaveObject(Object& object, std::vector<uint8_t>& out)
{
    std::vector<uint8_t> block(1 << 20);
    MemFile file;
    file.Attach(block.data(), 0, false, static_cast<int>(block.size()));
    object.Save(file);
    const int written = file.Tell();
    if (written <= 0 || written >= static_cast<int>(block.size()))
        return false;
    out.assign(block.begin(), block.begin() + written);
    return true;
}

} // namespace

bool WriteObjectPackage(const std::string& path, const char* packageName, const std::vector<Object*>& objects)
{
    std::vector<std::vector<uint8_t>> data(objects.size());
    for (size_t i = 0; i < objects.size(); i++)
        if (!SaveObject(*objects[i], data[i]))
            return false;

    std::vector<uint8_t> bytes;
    PutU32(bytes, static_cast<uint32_t>(1 + 2 * objects.size()));
    PutName(bytes, packageName);
    for (Object* object : objects) {
        PutName(bytes, object->GetClassName());
        PutName(bytes, object->name.c_str());
    }
    PutU32(bytes, static_cast<uint32_t>(objects.size()));
    uint32_t offset = static_cast<uint32_t>(bytes.size() + 20 * objects.size());
    for (size_t i = 0; i < objects.size(); i++) {
        PutU32(bytes, 0);
        PutU32(bytes, static_cast<uint32_t>(1 + 2 * i));
        PutU32(bytes, static_cast<uint32_t>(2 + 2 * i));
        PutU32(bytes, static_cast<uint32_t>(data[i].size()));
        PutU32(bytes, offset);
        offset += static_cast<uint32_t>(data[i].size());
    }
    for (const std::vector<uint8_t>& block : data)
        bytes.insert(bytes.end(), block.begin(), block.end());

    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && written;
}
