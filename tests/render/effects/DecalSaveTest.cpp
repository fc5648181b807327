/*
 * Drives Decal::SaveEntity and Decal::LoadEntity directly over a memory stream, with no World or
 * Renderer. A decal is filled with known values and saved, and then its bytes are checked: the
 * creation header, the section token right after it, and the vertex count and vertices at the end.
 * Loading starts at the token, as a World would after it has read the header itself. Patched
 * copies check that a bad token or vertex count is refused and leaves no vertices.
 */
#include "fs/MemFile.h"
#include "render/effects/Decal.h"
#include "render/effects/DecalSystem.h"
#include "render/effects/DecalType.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// A memory stream over bytes the test owns.
struct Bytes {
    // The stream starts empty with the whole buffer as room to write. Rewind then re-attaches it
    // with the written length as both size and capacity, so reads stop at the last byte saved.
    explicit Bytes(int capacity = 1 << 16) : buffer(capacity, 0) { file.Attach(buffer.data(), 0, false, capacity); }
    void Rewind()
    {
        const int n = file.Tell();
        file.Attach(buffer.data(), n, false, n);
    }
    std::vector<uint8_t> buffer;
    MemFile file;
};

uint32_t U32At(const std::vector<uint8_t>& b, size_t at)
{
    // The top byte is cast before shifting so that a value of 0x80 or more is not shifted into an
    // int's sign bit.
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

// Length of the World's creation header: u32 type, two counted strings, f32, u8.
size_t HeaderSize(const std::vector<uint8_t>& b)
{
    size_t at = 4;
    for (int i = 0; i < 2; i++)
        at += 4 + U32At(b, at);
    // With "scorch" and "mark" the header is 4 + (4 + 7) + (4 + 5) + 5 = 29 bytes.
    return at + 5;
}

class DecalSave : public ::testing::Test {
protected:
    DecalSave()
    {
        type.name = String("scorch");
        type.lifeTime = 5.0f;
    }

    Decal& Filled()
    {
        decal.name = String("mark");
        decal.textureName = String("burn");
        decal.decalScale = 2.0f;
        decal.colour = 0x80808080u;
        decal.life = 1.25f;
        decal.vertexCount = 3;
        for (int i = 0; i < 3; i++)
            decal.vertices[i].Set(Vector3(float(i), 1.0f, -2.0f), 0xFFu + i, 0.5f * i, 0.25f);
        // Two frame cells away from the identity, so a load that skipped the frame would fail.
        decal.frame(3, 0) = 7.0f;
        decal.frame(1, 2) = -3.0f;
        return decal;
    }

    DecalType type;
    DecalSystem system{nullptr};
    Decal decal{&type, &system};
};

TEST_F(DecalSave, RoundTripsBehindTheCreationHeader)
{
    Bytes out;
    ASSERT_TRUE(Filled().SaveEntity(out.file));
    out.Rewind();
    const std::vector<uint8_t>& b = out.buffer;
    EXPECT_EQ(U32At(b, 0), 6u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[8])), "scorch");
    const size_t header = HeaderSize(b);
    EXPECT_EQ(b[header] | b[header + 1] << 8, 24192);
    // The section ends with the vertices: 24 bytes each after their count.
    const size_t end = static_cast<size_t>(out.file.GetSize());
    // The count sits 4 bytes before the last 3 x 24 bytes, so it is found from the end of the
    // stream.
    EXPECT_EQ(U32At(b, end - 3 * 24 - 4), 3u);

    // Reading starts at the section token, because LoadEntity does not read the creation header.
    ASSERT_EQ(out.file.Seek(static_cast<int>(header), SEEK_SET), 0);
    Decal loaded(&type, &system);
    ASSERT_TRUE(loaded.LoadEntity(out.file));
    EXPECT_EQ(std::string(loaded.textureName.Text()), "burn");
    EXPECT_FLOAT_EQ(loaded.decalScale, 2.0f);
    EXPECT_EQ(loaded.colour, 0x80808080u);
    EXPECT_FLOAT_EQ(loaded.life, 1.25f);
    EXPECT_EQ(loaded.permanent, 0);
    EXPECT_FLOAT_EQ(loaded.frame(3, 0), 7.0f);
    EXPECT_FLOAT_EQ(loaded.frame(1, 2), -3.0f);
    ASSERT_EQ(loaded.vertexCount, 3);
    for (int i = 0; i < 3; i++) {
        EXPECT_FLOAT_EQ(loaded.vertices[i].x, float(i));
        EXPECT_EQ(loaded.vertices[i].color, 0xFFu + i);
        EXPECT_FLOAT_EQ(loaded.vertices[i].u, 0.5f * i);
    }
    EXPECT_FLOAT_EQ(loaded.localBox.max.x, 2.0f);
    EXPECT_FLOAT_EQ(loaded.localBox.min.z, -2.0f);
}

TEST_F(DecalSave, RefusedSections)
{
    struct Case {
        const char* what;
        int offsetFromHeader;  // byte to patch, -1: the vertex count
        uint32_t value;
    } cases[] = {
        {"wrong token", 0, 0x1234},
        {"vertex count above 2048", -1, 2049},
        {"vertex count past the data", -1, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes out;
        ASSERT_TRUE(Filled().SaveEntity(out.file));
        out.Rewind();
        const size_t header = HeaderSize(out.buffer);
        const size_t end = static_cast<size_t>(out.file.GetSize());
        // The first case overwrites the two token bytes; the others overwrite the vertex count
        // found from the end of the stream.
        if (c.offsetFromHeader >= 0) {
            out.buffer[header] = c.value & 0xFF;
            out.buffer[header + 1] = (c.value >> 8) & 0xFF;
        } else {
            const uint32_t v = c.value;
            std::memcpy(&out.buffer[end - 3 * 24 - 4], &v, 4);
        }
        ASSERT_EQ(out.file.Seek(static_cast<int>(header), SEEK_SET), 0);
        Decal loaded(&type, &system);
        EXPECT_FALSE(loaded.LoadEntity(out.file));
        // A refused section leaves the decal with no vertices.
        EXPECT_EQ(loaded.vertexCount, 0);
    }
}

}  // namespace
