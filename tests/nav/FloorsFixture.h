#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

// A fresh directory under /tmp for the life of a test.
struct NavTempDir {
    NavTempDir()
    {
        char pattern[] = "/tmp/nav-floors-XXXXXX";
        if (mkdtemp(pattern))
            path = pattern;
    }
    ~NavTempDir()
    {
        std::error_code ignored;
        if (!path.empty())
            std::filesystem::remove_all(path, ignored);
    }
    std::string File(const std::string& name) const { return path + "/" + name; }
    std::string path;
};

// Little-endian bytes of a floors file, written by hand from the format:
// i32 floor count; per floor i32 corner count, corners (3 x f32 each), i32
// contour count; per contour i32 point count, points, u8 outer.
struct FloorsBytes {
    std::vector<uint8_t> bytes;

    FloorsBytes& I32(int32_t v)
    {
        const uint32_t u = uint32_t(v);
        for (int i = 0; i < 4; i++)
            bytes.push_back(uint8_t(u >> (8 * i)));
        return *this;
    }
    FloorsBytes& F32(float f)
    {
        uint32_t u;
        memcpy(&u, &f, 4);
        return I32(int32_t(u));
    }
    FloorsBytes& Point(float x, float y, float z) { return F32(x).F32(y).F32(z); }
    FloorsBytes& U8(uint8_t v)
    {
        bytes.push_back(v);
        return *this;
    }
    FloorsBytes& Raw(const std::vector<uint8_t>& more)
    {
        bytes.insert(bytes.end(), more.begin(), more.end());
        return *this;
    }
    // One floor of one triangle at height y, with one outer contour of the
    // same three corners.
    FloorsBytes& TriangleFloor(float y)
    {
        I32(3).Point(0, y, 0).Point(4, y, 0).Point(0, y, 4);
        return I32(1).I32(3).Point(0, y, 0).Point(4, y, 0).Point(0, y, 4).U8(1);
    }
};

inline bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(out);
}

inline std::vector<uint8_t> ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
