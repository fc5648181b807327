#include "ParticleFXTestUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Little-endian fields appended to a byte string, as the save section lays
// them out.
struct Bytes {
    void U8(uint8_t v) { data.push_back(v); }
    void U32(uint32_t v)
    {
        for (int i = 0; i < 4; i++)
            data.push_back(uint8_t(v >> (8 * i)));
    }
    void F32(float v)
    {
        uint32_t bits;
        std::memcpy(&bits, &v, 4);
        U32(bits);
    }
    void Vec3(float x, float y, float z)
    {
        F32(x);
        F32(y);
        F32(z);
    }
    // Count with the NUL, then the bytes and the NUL.
    void Str(const std::string& s)
    {
        U32(uint32_t(s.size() + 1));
        data.insert(data.end(), s.begin(), s.end());
        data.push_back(0);
    }
    // One emitter record of the named definition whose slot offset is
    // (x, 0, 0), with the given immortal byte.
    void Emitter(const std::string& definition, float x, uint8_t immortalByte = 0)
    {
        Str(definition);
        for (float q : {0.0f, 0.0f, 0.0f, 1.0f})
            F32(q);
        Vec3(1, 2, 3);
        Vec3(1, 2, 3);
        for (uint8_t bit : {uint8_t(1), uint8_t(0), uint8_t(1), immortalByte, uint8_t(0)})
            U8(bit);
        Vec3(x, 0, 0);
        Vec3(0, 0, 0);
        F32(1.0f);
    }
    std::vector<uint8_t> data;
};

uint32_t ReadU32(const std::vector<uint8_t>& bytes, size_t at)
{
    return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
           uint32_t(bytes[at + 3]) << 24;
}

// Effects outside the World's table (index 0) load without taking a table
// slot, so sections can be loaded into them directly.
class ParticleFXSaveTest : public ParticleFXTest {
protected:
    // What SaveEntity wrote, from the token on (the World's loader reads the
    // creation header: u32 type, two counted strings, f32 scale, u8).
    std::vector<uint8_t> SavedSection(ParticleFX& fx)
    {
        SaveBuffer out;
        EXPECT_TRUE(fx.SaveEntity(out.file));
        std::vector<uint8_t> bytes(out.buffer.begin(), out.buffer.begin() + out.file.Tell());
        EXPECT_EQ(ReadU32(bytes, 0), 3u);
        size_t at = 4;
        for (int text = 0; text < 2; text++)
            at += 4 + ReadU32(bytes, at);
        at += 5;
        return std::vector<uint8_t>(bytes.begin() + long(at), bytes.end());
    }

    // The section of an effect without emitters, its count replaced by the
    // given tail (a count and records), followed by one sentinel byte.
    std::vector<uint8_t> SectionWithEmitters(const Bytes& tail)
    {
        ParticleFX empty;
        std::vector<uint8_t> section = SavedSection(empty);
        EXPECT_EQ(ReadU32(section, section.size() - 4), 0u);
        section.resize(section.size() - 4);
        section.insert(section.end(), tail.data.begin(), tail.data.end());
        section.push_back(0xA5);
        return section;
    }

    // Loads the bytes into the effect; the bytes it left unread.
    bool Load(ParticleFX& fx, std::vector<uint8_t>& bytes, int& unread)
    {
        MemFile file;
        file.Attach(bytes.data(), int(bytes.size()), false, int(bytes.size()));
        const bool ok = fx.LoadEntity(file);
        unread = int(bytes.size()) - file.Tell();
        return ok;
    }
};

TEST_F(ParticleFXSaveTest, AnEffectComesBackThroughTheWorldsSaveStream)
{
    ParticleFX* fx = Spawn("smoke");
    fx->SetPosition(Vector3(4.0f, 5.0f, 6.0f));
    EmitterDefinition* a = Attach(*fx, "still");
    EmitterDefinition* b = Attach(*fx, "undying");
    fx->slots[0].offset = Vector3(1.0f, 0.0f, 0.0f);
    fx->slots[0].rotation = Vector3(0.0f, 45.0f, 0.0f);
    fx->slots[0].scale = 0.5f;
    fx->slots[1].offset = Vector3(0.0f, 2.0f, 0.0f);
    fx->UpdateEmitterTransforms(false);
    a->SetFlag(EmitterDefinition::kSaved, true);
    b->Stop(false);
    fx->parentOffset = Vector3(0.5f, 0.25f, 0.125f);
    fx->hasRotationOffset = 1;
    fx->rotationOffset = Quaternion(0.0f, 1.0f, 0.0f, 0.0f);
    fx->towardCameraOffset = Vector3(0.0f, 0.0f, 3.0f);
    fx->immortal = 1;
    fx->emitting = 0;

    struct Slot {
        std::string name;
        EmitterSlot slot;
        Vector3 position;
        Quaternion rotation;
        uint8_t flags;
        int32_t immortal;
    };
    std::vector<Slot> expected;
    for (int i = 0; i < fx->emitterCount; i++) {
        const EmitterDefinition& e = *fx->slots[i].instance;
        expected.push_back({e.name.c_str(), fx->slots[i], e.position, e.rotation, e.flags, e.immortal});
    }
    const int index = fx->index;
    const Vector3 position = fx->position;

    SaveBuffer stream(8192);
    ASSERT_TRUE(world.SaveEntities(stream.file));
    stream.Rewind();
    // Loading fills the host's World.
    world.Release();
    ASSERT_TRUE(world.LoadEntities(stream.file));
    auto* copy = dynamic_cast<ParticleFX*>(world.GetEntityByIndex(index));
    ASSERT_NE(copy, nullptr);

    EXPECT_STREQ(copy->name.c_str(), "smoke");
    EXPECT_EQ(copy->position, position);
    EXPECT_EQ(copy->parentOffset, Vector3(0.5f, 0.25f, 0.125f));
    EXPECT_EQ(copy->hasRotationOffset, 1);
    EXPECT_FLOAT_EQ(copy->rotationOffset.x, 1.0f);
    EXPECT_FLOAT_EQ(copy->rotationOffset.w, 0.0f);
    EXPECT_EQ(copy->towardCameraOffset, Vector3(0.0f, 0.0f, 3.0f));
    EXPECT_EQ(copy->immortal, 1);
    EXPECT_EQ(copy->emitting, 0);
    ASSERT_EQ(copy->emitterCount, 2);
    for (int i = 0; i < 2; i++) {
        SCOPED_TRACE(i);
        const Slot& original = expected[size_t(i)];
        const EmitterDefinition& loaded = *copy->slots[i].instance;
        EXPECT_EQ(loaded.owner, copy);
        EXPECT_EQ(loaded.name.c_str(), original.name);
        EXPECT_EQ(copy->slots[i].offset, original.slot.offset);
        EXPECT_EQ(copy->slots[i].rotation, original.slot.rotation);
        EXPECT_FLOAT_EQ(copy->slots[i].scale, original.slot.scale);
        EXPECT_EQ(loaded.position, original.position);
        EXPECT_NEAR(std::abs(loaded.rotation.Dot(original.rotation)), 1.0f, 1e-6f);
        for (uint8_t bit : {EmitterDefinition::kActive, EmitterDefinition::kSaved, EmitterDefinition::kEvolve,
                            EmitterDefinition::kDying})
            EXPECT_EQ(loaded.HasFlag(bit), (original.flags & bit) != 0) << int(bit);
        EXPECT_EQ(loaded.immortal, original.immortal);
    }
}

TEST_F(ParticleFXSaveTest, TheFixedTransformFlagIsSavedButNotASpawnParameter)
{
    ParticleFX source;
    ParticleFX* fx = &source;
    Attach(*fx, "still");
    fx->fixedTransform = 1;
    fx->immortal = 1;
    fx->parentOffset = Vector3(1.0f, 2.0f, 3.0f);

    std::vector<uint8_t> section = SavedSection(*fx);
    ParticleFX loaded;
    int unread = -1;
    ASSERT_TRUE(Load(loaded, section, unread));
    EXPECT_EQ(unread, 0);
    EXPECT_EQ(loaded.fixedTransform, 1);

    SaveBuffer spawn;
    ASSERT_TRUE(fx->SaveSpawnParams(spawn.file));
    spawn.Rewind();
    // The Entity's spawn record is its owner's to read: two counted texts,
    // f32 scale, u32 flags, f32 time to die, f32 fade time, i32 pass.
    uint8_t length = 0;
    for (int text = 0; text < 2; text++) {
        spawn.file.Read(&length, 1);
        spawn.file.Seek(length, SEEK_CUR);
    }
    spawn.file.Seek(20, SEEK_CUR);
    ParticleFX spawned;
    ParticleFX* fromSpawn = &spawned;
    ASSERT_TRUE(fromSpawn->LoadSpawnParams(spawn.file));
    EXPECT_EQ(spawn.file.Tell(), spawn.file.GetSize());
    EXPECT_EQ(fromSpawn->fixedTransform, 0);
    EXPECT_EQ(fromSpawn->immortal, 1);
    EXPECT_EQ(fromSpawn->parentOffset, fx->parentOffset);
    ASSERT_EQ(fromSpawn->emitterCount, 1);
    EXPECT_STREQ(fromSpawn->slots[0].instance->name.c_str(), "still");
}

TEST_F(ParticleFXSaveTest, AWrongTokenIsReportedAndFailsTheLoad)
{
    ParticleFX fx;
    std::vector<uint8_t> section = SavedSection(fx);
    EXPECT_EQ(section[0] | section[1] << 8, 24211);
    section[0] ^= 1;
    LogCapture log;
    int unread = 0;
    ParticleFX loaded;
    EXPECT_FALSE(Load(loaded, section, unread));
    ASSERT_FALSE(LogCapture::Lines().empty());
    EXPECT_EQ(LogCapture::Lines().back(), "Token test failure: ParticleFX::LoadEntity()\n");
}

// The count must fit in what is left (77 bytes a record at least), and
// records past the fifteenth slot are read and dropped, so the stream stays
// aligned on what follows.
TEST_F(ParticleFXSaveTest, EmitterRecordsAreBoundedByTheStreamAndTheSlots)
{
    const struct {
        const char* name;
        uint32_t count;
        int records;
        int alreadyAttached;
        bool loads;
        int emitters;
    } cases[] = {
        {"a count with no records", 1, 0, 0, false, 0},
        {"a huge count", 0x7FFFFFFF, 2, 0, false, 0},
        {"a count one past the records", 3, 2, 0, false, 0},
        {"seventeen records", 17, 17, 0, true, 15},
        {"three records for one free slot", 3, 3, 14, true, 15},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes tail;
        tail.U32(c.count);
        for (int i = 0; i < c.records; i++)
            tail.Emitter("still", float(i + 1));
        std::vector<uint8_t> section = SectionWithEmitters(tail);
        ParticleFX target;
        ParticleFX* fx = &target;
        for (int i = 0; i < c.alreadyAttached; i++)
            Attach(*fx, "burst");
        int unread = 0;
        EXPECT_EQ(Load(*fx, section, unread), c.loads);
        if (!c.loads) {
            // Refused before any record is attached.
            EXPECT_EQ(fx->emitterCount, c.alreadyAttached);
            continue;
        }
        EXPECT_EQ(unread, 1) << "only the sentinel is left";
        EXPECT_EQ(fx->emitterCount, c.emitters);
        // The records fill the free slots in order; dropped ones take no instance.
        const int filled = c.emitters - c.alreadyAttached;
        for (int i = 0; i < filled; i++)
            EXPECT_EQ(fx->slots[c.alreadyAttached + i].offset, Vector3(float(i + 1), 0.0f, 0.0f));
        // A dropped record takes no instance: none is left active without an owner.
        int owned = 0, stranded = 0;
        for (EmitterDefinition* e = Particles().GetInstanceList(); e; e = e->nextInstance) {
            owned += e->owner == fx;
            stranded += !e->owner && e->HasFlag(EmitterDefinition::kActive);
        }
        EXPECT_EQ(owned, c.emitters);
        EXPECT_EQ(stranded, 0);
    }
}

TEST_F(ParticleFXSaveTest, TheImmortalByteIsSignExtended)
{
    Bytes tail;
    tail.U32(1);
    tail.Emitter("still", 1.0f, 0xFF);
    std::vector<uint8_t> section = SectionWithEmitters(tail);
    ParticleFX target;
    ParticleFX* fx = &target;
    int unread = 0;
    ASSERT_TRUE(Load(*fx, section, unread));
    ASSERT_EQ(fx->emitterCount, 1);
    EXPECT_EQ(fx->slots[0].instance->immortal, -1);
}

}  // namespace
