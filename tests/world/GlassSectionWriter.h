#pragma once

// Hand-made glass save sections for the load tests.
#include "GlassTestUtil.h"

#include "fs/MemFile.h"

#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

using Bytes = std::vector<uint8_t>;

// Little-endian section writer for hand-made glass sections.
struct SectionWriter {
    Bytes bytes;
    void U8(uint8_t v) { bytes.push_back(v); }
    void U16(uint16_t v) { U8(static_cast<uint8_t>(v)), U8(static_cast<uint8_t>(v >> 8)); }
    void U32(uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            U8(static_cast<uint8_t>(v >> (8 * i)));
    }
    void F32(float f)
    {
        uint32_t v;
        std::memcpy(&v, &f, 4);
        U32(v);
    }
    void Str(const char* s)
    {
        U32(static_cast<uint32_t>(std::strlen(s) + 1));
        for (const char* c = s; *c; ++c)
            U8(static_cast<uint8_t>(*c));
        U8(0);
    }
    // Token, name and an intact pane's state, up to the cut count.
    void IntactHeader(const char* name)
    {
        U16(24176);
        Str(name);
        U8(0), U8(0), F32(0.0f), U8(0);
        for (int i = 0; i < 7; ++i)
            F32(0.0f);
    }
};

inline void PutU32(Bytes& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// A glass level whose panes save into and load from byte buffers.
class GlassSectionTest : public GlassLevelTest {
protected:
    Bytes Save(Glass* glass)
    {
        Bytes buffer(1 << 20);
        MemFile out;
        out.Attach(buffer.data(), 0, false, static_cast<int>(buffer.size()));
        EXPECT_TRUE(glass->SaveGlass(out));
        buffer.resize(static_cast<size_t>(out.GetSize()));
        return buffer;
    }
    bool Load(Glass* glass, Bytes bytes)
    {
        MemFile in;
        in.Attach(bytes.data(), static_cast<int>(bytes.size()), false);
        return glass->LoadGlass(in);
    }
    // Two identical 2 x 2 panes, glass_a and glass_b, in a level with physics.
    std::pair<Glass*, Glass*> TwinPanes()
    {
        Glass* a = AddPane("glass_a", 2, 2);
        Glass* b = AddPane("glass_b", 2, 2);
        StartPhysics();
        return {a, b};
    }
    // Where the cut count sits in a section of a pane with that name.
    static size_t CutCountAt(const char* name) { return 2 + 4 + std::strlen(name) + 1 + 35; }
};
