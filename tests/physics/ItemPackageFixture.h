#pragma once

// Item packages for the tests, written byte by byte from the object-package
// layout (little-endian u32 throughout):
//   name table   u32 count, then per name u32 length (with the NUL) + bytes
//   entry table  u32 count, then per entry u32 link (0 = this file), class
//                name index, object name index, and for link 0 size and
//                file offset
//   object data  a "WorldMesh" object: name, flags u32, world box (6 f32),
//                world matrix (16 f32), then the mesh record: object name,
//                texture name, normal-map name, groups (u32 0), triangle
//                indices (u32 n, n u16), strip indices (u32 0), vertices
//                (u32 n, n x 32 bytes: position then 5 floats), normals
//                (u32 0), tangent frames (u32 0).
// An entry of another class is written as held by another package (link 1,
// no size or offset): no mesh comes from it.

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

struct ItemPart {
    std::string name;
    float centre[3];
    float half;
    // "WorldMesh" for a part, anything else for an entry no mesh comes from.
    std::string className = "WorldMesh";
};

class ItemPackageBytes {
public:
    void U32(uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    void U16(uint16_t v)
    {
        bytes.push_back(static_cast<uint8_t>(v));
        bytes.push_back(static_cast<uint8_t>(v >> 8));
    }
    void F32(float f)
    {
        uint32_t v;
        std::memcpy(&v, &f, 4);
        U32(v);
    }
    void Text(const std::string& s)
    {
        if (s.empty()) {
            U32(0);
            return;
        }
        U32(static_cast<uint32_t>(s.size() + 1));
        bytes.insert(bytes.end(), s.begin(), s.end());
        bytes.push_back(0);
    }
    std::vector<uint8_t> bytes;
};

// A closed box: 8 corners, 12 triangles.
inline std::vector<uint8_t> ItemPartObject(const ItemPart& part)
{
    ItemPackageBytes o;
    const float* c = part.centre;
    const float h = part.half;
    o.Text(part.name);
    o.U32(0);
    for (int s = -1; s <= 1; s += 2)
        for (int a = 0; a < 3; ++a)
            o.F32(c[a] + static_cast<float>(s) * h);
    for (int r = 0; r < 4; ++r)
        for (int k = 0; k < 4; ++k)
            o.F32(r == k ? 1.0f : 0.0f);
    o.Text(part.name);
    o.Text("");
    o.Text("");
    o.U32(0);
    static const uint16_t faces[36] = {0, 1, 3, 0, 3, 2, 4, 6, 7, 4, 7, 5, 0, 4, 5, 0, 5, 1,
                                       2, 3, 7, 2, 7, 6, 0, 2, 6, 0, 6, 4, 1, 5, 7, 1, 7, 3};
    o.U32(36);
    for (uint16_t i : faces)
        o.U16(i);
    o.U32(0);
    o.U32(8);
    for (int i = 0; i < 8; ++i) {
        o.F32(c[0] + (i & 1 ? h : -h));
        o.F32(c[1] + (i & 2 ? h : -h));
        o.F32(c[2] + (i & 4 ? h : -h));
        for (int k = 0; k < 5; ++k)
            o.F32(0.0f);
    }
    o.U32(0);
    o.U32(0);
    return o.bytes;
}

inline bool WriteItemPackage(const std::string& path, const std::vector<ItemPart>& parts)
{
    std::vector<std::vector<uint8_t>> data;
    for (const ItemPart& p : parts)
        data.push_back(p.className == "WorldMesh" ? ItemPartObject(p) : std::vector<uint8_t>());
    ItemPackageBytes f;
    f.U32(static_cast<uint32_t>(1 + 2 * parts.size()));
    f.Text("item");
    for (const ItemPart& p : parts) {
        f.Text(p.className);
        f.Text(p.name);
    }
    f.U32(static_cast<uint32_t>(parts.size()));
    size_t tableEnd = f.bytes.size();
    for (const ItemPart& p : parts)
        tableEnd += p.className == "WorldMesh" ? 20 : 12;
    uint32_t offset = static_cast<uint32_t>(tableEnd);
    for (size_t i = 0; i < parts.size(); ++i) {
        const bool local = parts[i].className == "WorldMesh";
        f.U32(local ? 0 : 1);
        f.U32(static_cast<uint32_t>(1 + 2 * i));
        f.U32(static_cast<uint32_t>(2 + 2 * i));
        if (!local)
            continue;
        f.U32(static_cast<uint32_t>(data[i].size()));
        f.U32(offset);
        offset += static_cast<uint32_t>(data[i].size());
    }
    for (const std::vector<uint8_t>& d : data)
        f.bytes.insert(f.bytes.end(), d.begin(), d.end());
    FILE* out = std::fopen(path.c_str(), "wb");
    if (!out)
        return false;
    const bool written = std::fwrite(f.bytes.data(), 1, f.bytes.size(), out) == f.bytes.size();
    return std::fclose(out) == 0 && written;
}
