#pragma once

#include "fs/FileSystem.h"
#include "fs/PakArchive.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

// A fresh directory under /tmp, removed with everything in it afterwards. Its
// name has capitals: the path space keeps an absolute path as it is given and
// lower-cases only what lies below the working directory.
class TempDir {
public:
    TempDir()
    {
        static int serial = 0;
        path = "/tmp/FsTests_" + std::to_string(getpid()) + "_" + std::to_string(serial++);
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
    }
    ~TempDir() { std::filesystem::remove_all(path); }
    std::string operator/(const std::string& name) const { return path + "/" + name; }

    std::string path;
};

// Makes a directory the working directory for a scope: relative paths, the
// game's own data paths, are resolved from it.
class WorkingDirectory {
public:
    explicit WorkingDirectory(const std::string& directory) : previous(std::filesystem::current_path())
    {
        std::filesystem::current_path(directory);
    }
    ~WorkingDirectory() { std::filesystem::current_path(previous); }
    WorkingDirectory(const WorkingDirectory&) = delete;
    WorkingDirectory& operator=(const WorkingDirectory&) = delete;

private:
    std::filesystem::path previous;
};

inline void WriteBytes(const std::string& path, const std::string& bytes)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void PutU32(std::string& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>(v >> (8 * i)));
}

inline uint32_t GetU32(const std::string& in, size_t at)
{
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = v << 8 | static_cast<uint8_t>(in.at(at + static_cast<size_t>(i)));
    return v;
}

inline std::string Zlib(const std::string& plain)
{
    uLongf length = compressBound(plain.size());
    std::string out(length, '\0');
    compress2(reinterpret_cast<Bytef*>(out.data()), &length, reinterpret_cast<const Bytef*>(plain.data()),
        plain.size(), 1);
    out.resize(length);
    return out;
}

inline std::string Inflate(const std::string& packed, size_t size)
{
    std::string out(size, '\0');
    uLongf length = size;
    if (uncompress(reinterpret_cast<Bytef*>(out.data()), &length, reinterpret_cast<const Bytef*>(packed.data()),
            packed.size()) != Z_OK || length != size)
        return "<bad stream>";
    return out;
}

// Writes bytes as an archive member ("wp" or "wz") through the process-wide
// path space; the member is committed when the file closes.
inline void WriteArchiveMember(const char* mode, const std::string& path, const std::string& bytes)
{
    Stream* out = gFileSystem.OpenForWrite(path.c_str(), mode);
    ASSERT_NE(out, nullptr);
    ASSERT_TRUE(out->IsInMemory());
    EXPECT_EQ(out->Write(bytes.data(), static_cast<int>(bytes.size())), static_cast<int>(bytes.size()));
    gFileSystem.Close(out);
}

// One entry of a hand-made pack: its name and plain bytes; sizes and data
// may be overridden to make broken packs.
struct TestEntry {
    std::string name;
    std::string bytes;
};

// Builds pack bytes the way the engine's writers lay them out.
inline std::string BuildPack(const std::vector<TestEntry>& entries, bool compress)
{
    std::string data;
    std::string directory;
    PutU32(directory, static_cast<uint32_t>(entries.size()));
    uint32_t offset = 5;
    for (size_t i = 0; i < entries.size(); ++i) {
        std::string stored = compress ? Zlib(entries[i].bytes) : entries[i].bytes;
        std::string name = entries[i].name;
        ScramblePakName(name.data(), static_cast<uint32_t>(name.size()), static_cast<uint32_t>(i));
        PutU32(directory, static_cast<uint32_t>(name.size()));
        directory += name;
        PutU32(directory, offset);
        PutU32(directory, static_cast<uint32_t>(entries[i].bytes.size()));
        PutU32(directory, static_cast<uint32_t>(stored.size()));
        data += stored;
        offset += static_cast<uint32_t>(stored.size());
    }
    std::string pack(1, compress ? '\1' : '\0');
    PutU32(pack, offset);
    return pack + data + directory;
}

// Everything a stream holds, read from its start position.
inline std::string ReadStream(Stream* stream)
{
    std::string bytes(static_cast<size_t>(stream->GetSize()), '\0');
    bytes.resize(static_cast<size_t>(stream->Read(bytes.data(), static_cast<int>(bytes.size()))));
    return bytes;
}

// A file read through a path space, or "<missing>" when it does not open.
inline std::string ReadAll(FileSystem& fs, const std::string& path)
{
    Stream* stream = fs.Open(path.c_str(), "rb");
    if (!stream)
        return "<missing>";
    std::string bytes = ReadStream(stream);
    fs.Close(stream);
    return bytes;
}
