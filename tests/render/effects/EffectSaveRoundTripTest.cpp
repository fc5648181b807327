// The effect entities through the World's save stream with a Renderer
// present: what World::SaveEntities writes is walked field by field with this
// file's own little-endian reader, then loaded into a second World.
//
// Stream layout walked here (little-endian):
//   u16 24133, u8 demon, u8 super demon, u8 ghosts, u32 entity count;
//   per entity: u32 type, String file name, String entity name, f32 scale,
//   u8 0, u16 section token, the Entity section (u16 24147, i32 index,
//   f32 x2, u8, i32, u8, u32 x4, u8 has parent [i32 parent, i8 joint, u8, u8]:
//   37 or 44 bytes), the entity's own fields, u8 active.
//   A String is a u32 count including the NUL, then that many bytes.

#include "EffectsTestUtil.h"

#include "render/effects/Billboard.h"
#include "render/effects/Decal.h"
#include "render/effects/EffectHelpers.h"
#include "render/effects/EffectInstall.h"
#include "render/effects/EmitterDefinition.h"
#include "render/effects/ParticleFX.h"
#include "render/effects/ParticleSystem.h"
#include "render/effects/Trail.h"
#include "world/EffectMakers.h"

#include "SaveBytesReader.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

// Fields a bounds case patches, found by walking the section.
enum class Field { kDecalVertexCount, kTrailCapacity, kTrailPointsPerStep, kTrailHead, kTrailTail, kEmitterCount };

// One saved entity as the walk found it.
struct SavedEntity {
    uint32_t type = 0;
    std::string fileName;
    std::string entityName;
    size_t tokenAt = 0;
    uint16_t token = 0;
    size_t entitySectionBytes = 0;
    size_t indexAt = 0;
    int32_t index = 0;
    int32_t parentIndex = 0;
    size_t activeAt = 0;
    std::map<Field, size_t> fields;
};

// The entity's own fields after its Entity section; false for a type the
// walk does not know.
bool WalkBody(LeReader& in, SavedEntity& e)
{
    switch (e.type) {
    case ENTITY_BILLBOARD:
        in.Skip(12 + 16 + 4 + 4);  // position, rotation, flags, blend mode
        in.Str();                  // texture name
        in.Skip(4 + 12 * 4 + 2 * 4 + 2 * 4);
        return true;
    case ENTITY_DECAL: {
        in.Str();
        in.Skip(4 + 4 + 4 + 1 + 64);  // scale, colour, life, permanent, frame
        e.fields[Field::kDecalVertexCount] = in.at;
        in.Skip(static_cast<size_t>(in.U32()) * 24);
        return true;
    }
    case ENTITY_TRAIL: {
        in.Str();
        in.Skip(12 + 4 + 4 + 4 + 1);  // position, scale, colour, total, flag byte
        const Field counts[] = {Field::kTrailCapacity, Field::kTrailPointsPerStep, Field::kTrailHead,
                                Field::kTrailTail};
        uint32_t v[4];
        for (int i = 0; i < 4; i++) {
            e.fields[counts[i]] = in.at;
            v[i] = in.U32();
        }
        const size_t n = v[1] > 2 ? v[1] : 2;
        in.Skip(n * 4 + n * 12 + n * 12);
        const size_t steps = v[0] ? (v[2] + v[0] - v[3]) % v[0] : 0;
        in.Skip(steps * (4 + n * 12));
        return true;
    }
    case ENTITY_PARTICLEFX: {
        in.Skip(4 + 12 + 16);                    // flags, position, rotation
        in.Skip(12 + 1 + 16 + 12 + 1 + 1 + 1);  // offsets and the three flag bytes
        e.fields[Field::kEmitterCount] = in.at;
        const uint32_t count = in.U32();
        for (uint32_t i = 0; i < count && !in.overrun; i++) {
            in.Str();
            in.Skip(16 + 12 + 12 + 5 + 12 + 12 + 4);
        }
        return true;
    }
    default:
        return false;
    }
}

// Walks a whole World entity stream; every byte must be accounted for.
std::vector<SavedEntity> WalkStream(const std::vector<uint8_t>& bytes, size_t size)
{
    std::vector<SavedEntity> out;
    LeReader in(bytes, size);
    EXPECT_EQ(in.U16(), 24133);
    in.Skip(3);
    const uint32_t count = in.U32();
    for (uint32_t i = 0; i < count; i++) {
        SavedEntity e;
        e.type = in.U32();
        e.fileName = in.Str();
        e.entityName = in.Str();
        in.F32();
        EXPECT_EQ(in.U8(), 0);
        e.tokenAt = in.at;
        e.token = in.U16();
        const size_t sectionStart = in.at;
        EXPECT_EQ(in.U16(), 24147);
        e.indexAt = in.at;
        e.index = static_cast<int32_t>(in.U32());
        in.Skip(4 + 4 + 1 + 4 + 1 + 4 * 4);
        if (in.U8()) {
            e.parentIndex = static_cast<int32_t>(in.U32());
            in.Skip(3);
        }
        e.entitySectionBytes = in.at - sectionStart;
        EXPECT_TRUE(WalkBody(in, e)) << "type " << e.type;
        e.activeAt = in.at;
        in.U8();
        out.push_back(e);
    }
    EXPECT_FALSE(in.overrun);
    EXPECT_EQ(in.at, size) << "bytes after the last entity";
    return out;
}

void PatchU32(std::vector<uint8_t>& bytes, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; i++)
        bytes[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// Decal vertices are filled through their position, colour and texture
// coordinates whatever the vertex struct names its position.
template <typename V>
void SetDecalVertex(V& v, float x, float y, float z, uint32_t colour, float u, float tv)
{
    if constexpr (requires { v.position; }) {
        v.position = Vector3(x, y, z);
        v.colour = colour;
    } else {
        v.x = x;
        v.y = y;
        v.z = z;
        v.color = colour;
    }
    v.u = u;
    v.v = tv;
}

template <typename V>
Vector3 DecalVertexPosition(const V& v)
{
    if constexpr (requires { v.position; })
        return v.position;
    else
        return Vector3(v.x, v.y, v.z);
}

struct Row {
    const char* name;
    int type;
    uint16_t token;
    const char* failText;
    const char* entityName;  // what MakeFilled names it
};

const Row kRows[] = {
    {"ParticleFX", ENTITY_PARTICLEFX, 24211, "Token test failure: ParticleFX::LoadEntity()\n", "sparks"},
    {"Decal", ENTITY_DECAL, 24192, "Token test failure: Decal::LoadEntity()\n", "mark"},
    {"Billboard", ENTITY_BILLBOARD, 24208, "Token test failure: Billboard::LoadEntity()\n", "glow"},
    {"Trail", ENTITY_TRAIL, 24197, "Token test failure: Trail::LoadEntity()\n", "blade"},
};

std::string RowName(const testing::TestParamInfo<Row>& info) { return info.param.name; }
void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }

// A World with a started Renderer on the recording device and every effect
// maker installed before the Renderer is made, so it owns the effect
// systems; a second World receives the loads.
class EffectSaveWorld : public testing::Test {
protected:
    void SetUp() override
    {
        std::filesystem::create_directories(tree / "bin");
        cwd = std::make_unique<WorkingDirectory>(tree / "bin");
        factory.SetErrorHandler([](const std::string& e) { ADD_FAILURE() << "device: " << e; });
        InstallEffects();
        renderer = std::make_unique<Renderer>();
        ASSERT_TRUE(renderer->CreateDevice(1, 0, 0, 0, 0));
        ASSERT_TRUE(renderer->Init(0, 0, 0, 0));
        camera.Update();
        renderer->SetCamera(&camera);
        host.world = &world;
        host.renderer = renderer.get();
        gWorldHost = &host;
    }
    void TearDown() override
    {
        other.Release();
        world.Release();
        gWorldHost = nullptr;
        renderer.reset();
        for (EffectMaker& maker : gEffectMakers)
            maker = nullptr;
        for (RendererSystemMaker& maker : gRendererSystemMakers)
            maker = nullptr;
    }

    Entity* Create(int type, const char* file, const char* name)
    {
        Entity* e = world.CreateEntity(type, file, name, 1.0f, false);
        if (e)
            world.AddEntity(e);
        return e;
    }

    // The entity of the row's type with every saved field away from its
    // default; a trail hangs on a billboard so its Entity section carries a
    // parent.
    Entity* MakeFilled(int type)
    {
        switch (type) {
        case ENTITY_BILLBOARD: {
            auto* b = static_cast<Billboard*>(Create(type, "", "glow"));
            b->SetPosition(Vector3(1.0f, 2.0f, 3.0f));
            b->SetCorona(true);
            b->blendMode = 3;
            b->textureName = String("flare");
            b->colour.SetPacked(0x80FF4020u);
            b->fadeTimer = 0.125f;
            b->farSize = 6.0f;
            b->traceOffset = 2.5f;
            b->wasVisible = 1;
            b->occluded = 0;
            b->traceTimer = 0.05f;
            return b;
        }
        case ENTITY_DECAL: {
            auto* d = static_cast<Decal*>(Create(type, "scorch", "mark"));
            d->textureName = String("burn");
            d->decalScale = 2.0f;
            d->colour = 0x40404040u;
            d->life = 1.25f;
            d->permanent = 0;
            d->frame(0, 1) = 0.5f;
            d->frame(3, 2) = -7.0f;
            d->vertexCount = 6;
            for (int i = 0; i < 6; i++)
                SetDecalVertex(d->vertices[i], float(i), -1.0f, 2.0f * i, 0xFF000000u | i, 0.25f * i, 1.0f - 0.1f * i);
            return d;
        }
        case ENTITY_TRAIL: {
            auto* holder = static_cast<Billboard*>(Create(ENTITY_BILLBOARD, "", "holder"));
            holder->SetPosition(Vector3(5.0f, 0.0f, 0.0f));
            auto* t = static_cast<Trail*>(Create(type, "sword", "blade"));
            t->AttachToBones(holder, Array<String>());
            // Four live steps wrapping round the ring's end.
            t->tail = Trail::kRingSteps - 2;
            t->head = 2;
            t->total = 9.0f;
            t->colour = 0x80FF0000u;
            t->trailScale = 1.5f;
            t->textureName = String("streak");
            t->lastPoints[0] = Vector3(4.0f, 0.5f, 0.0f);
            for (int s : {Trail::kRingSteps - 2, Trail::kRingSteps - 1, 0, 1}) {
                t->lengths[s] = 0.5f * static_cast<float>(s % 7);
                t->points[s * 2] = Vector3(static_cast<float>(s), 1.0f, 2.0f);
                t->points[s * 2 + 1] = Vector3(0.0f, 1.0f, 0.0f);
            }
            return t;
        }
        case ENTITY_PARTICLEFX: {
            auto* fx = static_cast<ParticleFX*>(Create(type, "smoke", "sparks"));
            fx->SetPosition(Vector3(4.0f, 5.0f, 6.0f));
            ParticleSystem* particles = GetParticleSystem(renderer.get());
            // Definitions without files: their defaults.
            for (const char* definition : {"puff", "ember"})
                fx->AddEmitter(particles->GetEmitter(definition, false));
            fx->slots[0].offset = Vector3(1.0f, 0.0f, 0.0f);
            fx->slots[1].rotation = Vector3(0.0f, 90.0f, 0.0f);
            fx->slots[1].scale = 0.5f;
            fx->UpdateEmitterTransforms(false);
            fx->slots[1].instance->SetFlag(EmitterDefinition::kDying, true);
            fx->parentOffset = Vector3(0.5f, 0.25f, 0.125f);
            fx->hasRotationOffset = 1;
            fx->towardCameraOffset = Vector3(0.0f, 0.0f, 2.0f);
            fx->emitting = 0;
            fx->immortal = 1;
            fx->fixedTransform = 1;
            return fx;
        }
        default:
            return nullptr;
        }
    }

    // Saves the World into bytes; the size written.
    size_t Save(std::vector<uint8_t>& bytes)
    {
        SaveBuffer s(1 << 17);
        EXPECT_TRUE(world.SaveEntities(s.file));
        const size_t size = static_cast<size_t>(s.file.Tell());
        bytes.assign(s.buffer.begin(), s.buffer.begin() + static_cast<long>(size));
        return size;
    }

    bool LoadIntoOther(std::vector<uint8_t> bytes)
    {
        host.world = &other;
        MemFile file;
        file.Attach(bytes.data(), static_cast<int>(bytes.size()), false, static_cast<int>(bytes.size()));
        const bool ok = other.LoadEntities(file);
        host.world = &world;
        return ok;
    }

    const SavedEntity* Find(const std::vector<SavedEntity>& saved, int type)
    {
        for (const SavedEntity& e : saved)
            if (static_cast<int>(e.type) == type)
                return &e;
        return nullptr;
    }

    TempDir tree;
    std::unique_ptr<WorkingDirectory> cwd;
    RecordingDeviceFactory factory;
    World world;
    World other;
    EffectsWorldHost host;
    Camera camera;
    std::unique_ptr<Renderer> renderer;
};

void ExpectSameFields(int type, Entity* original, Entity* loaded)
{
    switch (type) {
    case ENTITY_BILLBOARD: {
        auto* a = static_cast<Billboard*>(original);
        auto* b = dynamic_cast<Billboard*>(loaded);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->position, a->position);
        EXPECT_EQ(b->billboardFlags, a->billboardFlags);
        EXPECT_EQ(b->renderPass, 6);
        EXPECT_EQ(b->blendMode, a->blendMode);
        EXPECT_STREQ(b->textureName.Text(), "flare");
        EXPECT_EQ(b->colour.GetValue(), 0x80FF4020u);
        EXPECT_FLOAT_EQ(b->fadeTimer, 0.125f);
        EXPECT_FLOAT_EQ(b->size, 6.0f);
        EXPECT_FLOAT_EQ(b->traceOffset, 2.5f);
        EXPECT_EQ(b->wasVisible, 1);
        EXPECT_EQ(b->occluded, 0);
        EXPECT_FLOAT_EQ(b->traceTimer, 0.05f);
        break;
    }
    case ENTITY_DECAL: {
        auto* a = static_cast<Decal*>(original);
        auto* b = dynamic_cast<Decal*>(loaded);
        ASSERT_NE(b, nullptr);
        EXPECT_STREQ(b->textureName.Text(), "burn");
        EXPECT_FLOAT_EQ(b->decalScale, 2.0f);
        EXPECT_EQ(b->colour, 0x40404040u);
        EXPECT_FLOAT_EQ(b->life, 1.25f);
        EXPECT_EQ(b->permanent, 0);
        for (int r = 0; r < 4; r++)
            for (int c = 0; c < 4; c++)
                EXPECT_EQ(b->frame(r, c), a->frame(r, c)) << r << "," << c;
        ASSERT_EQ(b->vertexCount, 6);
        for (int i = 0; i < 6; i++) {
            EXPECT_EQ(DecalVertexPosition(b->vertices[i]), DecalVertexPosition(a->vertices[i]));
            EXPECT_EQ(std::memcmp(&b->vertices[i], &a->vertices[i], sizeof(a->vertices[i])), 0) << i;
        }
        // The box of the loaded vertices: x 0..5, z 0..10.
        EXPECT_FLOAT_EQ(b->localBox.max.x, 5.0f);
        EXPECT_FLOAT_EQ(b->localBox.max.z, 10.0f);
        break;
    }
    case ENTITY_TRAIL: {
        auto* a = static_cast<Trail*>(original);
        auto* b = dynamic_cast<Trail*>(loaded);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->capacity, Trail::kRingSteps);
        EXPECT_EQ(b->pointsPerStep, 0);
        EXPECT_EQ(b->head, 2);
        EXPECT_EQ(b->tail, Trail::kRingSteps - 2);
        EXPECT_EQ(b->colour, 0x80FF0000u);
        EXPECT_FLOAT_EQ(b->trailScale, 1.5f);
        EXPECT_FLOAT_EQ(b->total, 9.0f);
        EXPECT_STREQ(b->textureName.Text(), "streak");
        EXPECT_EQ(b->lastPoints[0], Vector3(4.0f, 0.5f, 0.0f));
        for (int s : {Trail::kRingSteps - 2, Trail::kRingSteps - 1, 0, 1}) {
            SCOPED_TRACE(s);
            EXPECT_FLOAT_EQ(b->lengths[s], a->lengths[s]);
            EXPECT_EQ(b->Step(s)[0], a->Step(s)[0]);
            EXPECT_EQ(b->Step(s)[1], a->Step(s)[1]);
        }
        // Linked again to the loaded holder, which it samples.
        ASSERT_NE(b->parent, nullptr);
        EXPECT_STREQ(b->parent->name.Text(), "holder");
        EXPECT_EQ(b->currentPoints[0], Vector3(5.0f, 0.0f, 0.0f));
        break;
    }
    case ENTITY_PARTICLEFX: {
        auto* a = static_cast<ParticleFX*>(original);
        auto* b = dynamic_cast<ParticleFX*>(loaded);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->position, Vector3(4.0f, 5.0f, 6.0f));
        EXPECT_EQ(b->parentOffset, a->parentOffset);
        EXPECT_EQ(b->hasRotationOffset, 1);
        EXPECT_EQ(b->towardCameraOffset, a->towardCameraOffset);
        EXPECT_EQ(b->emitting, 0);
        EXPECT_EQ(b->immortal, 1);
        EXPECT_EQ(b->fixedTransform, 1);
        ASSERT_EQ(b->emitterCount, 2);
        for (int i = 0; i < 2; i++) {
            SCOPED_TRACE(i);
            ASSERT_NE(b->slots[i].instance, nullptr);
            EXPECT_EQ(b->slots[i].offset, a->slots[i].offset);
            EXPECT_EQ(b->slots[i].rotation, a->slots[i].rotation);
            EXPECT_FLOAT_EQ(b->slots[i].scale, a->slots[i].scale);
            EXPECT_EQ(b->slots[i].instance->flags & EmitterDefinition::kDying,
                      a->slots[i].instance->flags & EmitterDefinition::kDying);
        }
        // Each slot holds an instance of its own definition.
        EXPECT_STREQ(b->slots[0].instance->name.Text(), "puff");
        EXPECT_STREQ(b->slots[1].instance->name.Text(), "ember");
        break;
    }
    default:
        break;
    }
}

class EffectSaveRoundTrip : public EffectSaveWorld, public testing::WithParamInterface<Row> {};

TEST_P(EffectSaveRoundTrip, TokenInPlaceAndEveryFieldBack)
{
    const Row& row = GetParam();
    Entity* original = MakeFilled(row.type);
    ASSERT_NE(original, nullptr) << "the factory made no " << row.name;
    std::vector<uint8_t> bytes;
    const size_t size = Save(bytes);
    const std::vector<SavedEntity> saved = WalkStream(bytes, size);
    const SavedEntity* e = Find(saved, row.type);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->token, row.token);
    EXPECT_EQ(e->index, original->index);
    // The factory names what it makes, and the creation header carries both names.
    EXPECT_STREQ(original->name.Text(), row.entityName);
    EXPECT_NE(original->flags & ENTITY_FLAG_FROMMAP, 0u);
    EXPECT_EQ(e->entityName, row.entityName);
    EXPECT_EQ(e->fileName, original->fileName.Text());
    EXPECT_EQ(e->entitySectionBytes, original->parent ? 44u : 37u);
    if (original->parent) {
        EXPECT_EQ(e->parentIndex, original->parent->index);
    }

    ASSERT_TRUE(LoadIntoOther(bytes));
    Entity* loaded = other.GetEntityByIndex(original->index);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->type, row.type);
    EXPECT_STREQ(loaded->name.Text(), row.entityName);
    EXPECT_STREQ(loaded->fileName.Text(), original->fileName.Text());
    ExpectSameFields(row.type, original, loaded);
}

TEST_P(EffectSaveRoundTrip, AWrongTokenIsLoggedAndFailsTheLoad)
{
    const Row& row = GetParam();
    ASSERT_NE(MakeFilled(row.type), nullptr);
    std::vector<uint8_t> bytes;
    const size_t size = Save(bytes);
    const std::vector<SavedEntity> saved = WalkStream(bytes, size);
    const SavedEntity* e = Find(saved, row.type);
    ASSERT_NE(e, nullptr);
    // The token of another effect's section.
    const uint16_t wrong = row.token == 24208 ? 24192 : 24208;
    bytes[e->tokenAt] = wrong & 0xFF;
    bytes[e->tokenAt + 1] = wrong >> 8;
    LogCapture log;
    EXPECT_FALSE(LoadIntoOther(bytes));
    EXPECT_NE(std::find(LogCapture::Lines().begin(), LogCapture::Lines().end(), row.failText),
              LogCapture::Lines().end());
}

INSTANTIATE_TEST_SUITE_P(Effects, EffectSaveRoundTrip, testing::ValuesIn(kRows), RowName);

// Records the loaded World would hold by nothing (no table slot, not in the
// level) are destroyed as they load: the sanitizer build sees a leak otherwise.
struct UnheldCase {
    const char* name;
    bool firstIndexZero;
    bool secondTakesFirstIndex;
};

class EffectSaveUnheld : public EffectSaveWorld, public testing::WithParamInterface<UnheldCase> {};

TEST_P(EffectSaveUnheld, AnInactiveRecordWithoutATableSlotIsDestroyed)
{
    const UnheldCase& c = GetParam();
    ASSERT_NE(Create(ENTITY_BILLBOARD, "", "first"), nullptr);
    ASSERT_NE(Create(ENTITY_BILLBOARD, "", "second"), nullptr);
    std::vector<uint8_t> bytes;
    const size_t size = Save(bytes);
    const std::vector<SavedEntity> saved = WalkStream(bytes, size);
    ASSERT_EQ(saved.size(), 2u);
    bytes[saved[0].activeAt] = 0;
    if (c.firstIndexZero)
        PatchU32(bytes, saved[0].indexAt, 0);
    if (c.secondTakesFirstIndex)
        PatchU32(bytes, saved[1].indexAt, static_cast<uint32_t>(saved[0].index));

    ASSERT_TRUE(LoadIntoOther(bytes));
    int held = 0;
    for (int i = 0; i < other.entities.Count(); i++)
        if (other.entities[i]) {
            held++;
            EXPECT_STREQ(other.entities[i]->name.Text(), "second");
        }
    EXPECT_EQ(held, 1);
}

INSTANTIATE_TEST_SUITE_P(Effects, EffectSaveUnheld,
                         testing::Values(UnheldCase{"IndexZero", true, false},
                                         UnheldCase{"SlotTakenByALaterRecord", false, true}),
                         [](const testing::TestParamInfo<UnheldCase>& info) { return std::string(info.param.name); });

// Counts a save section holds are bounded before they size or index anything.
struct BoundCase {
    const char* name;
    int type;
    Field field;
    uint32_t value;
    bool loads = false;
};

const BoundCase kBounds[] = {
    // The decal holds the full 2,048 vertices with a billboard saved after
    // it, so a count one higher still finds bytes to read.
    {"DecalVertexCount2048", ENTITY_DECAL, Field::kDecalVertexCount, 2048, true},
    {"DecalVertexCount2049", ENTITY_DECAL, Field::kDecalVertexCount, 2049},
    {"DecalVertexCountHuge", ENTITY_DECAL, Field::kDecalVertexCount, 0xFFFFFFFFu},
    {"TrailCapacity0", ENTITY_TRAIL, Field::kTrailCapacity, 0},
    {"TrailCapacity2001", ENTITY_TRAIL, Field::kTrailCapacity, 2001},
    {"TrailCapacityNegative", ENTITY_TRAIL, Field::kTrailCapacity, 0xFFFFFFFFu},
    {"TrailPointsPerStep17", ENTITY_TRAIL, Field::kTrailPointsPerStep, 17},
    {"TrailPointsPerStepNegative", ENTITY_TRAIL, Field::kTrailPointsPerStep, 0x80000000u},
    {"TrailHeadAtCapacity", ENTITY_TRAIL, Field::kTrailHead, 2000},
    {"TrailHeadNegative", ENTITY_TRAIL, Field::kTrailHead, 0xFFFFFFFFu},
    {"TrailTailPastCapacity", ENTITY_TRAIL, Field::kTrailTail, 2500},
    {"EmitterCountPastTheBytes", ENTITY_PARTICLEFX, Field::kEmitterCount, 1000},
    {"EmitterCountHuge", ENTITY_PARTICLEFX, Field::kEmitterCount, 0xFFFFFFFFu},
};

void PrintTo(const BoundCase& c, std::ostream* os) { *os << c.name; }

class EffectSaveBounds : public EffectSaveWorld, public testing::WithParamInterface<BoundCase> {};

TEST_P(EffectSaveBounds, CountsAreBoundedOnLoad)
{
    const BoundCase& c = GetParam();
    Entity* original = MakeFilled(c.type);
    ASSERT_NE(original, nullptr);
    if (c.type == ENTITY_DECAL) {
        auto* d = static_cast<Decal*>(original);
        d->vertexCount = Decal::kMaxVertices;
        for (int i = 0; i < Decal::kMaxVertices; i++)
            SetDecalVertex(d->vertices[i], float(i % 7), 0.0f, 1.0f, 0xFFFFFFFFu, 0.5f, 0.5f);
        ASSERT_NE(Create(ENTITY_BILLBOARD, "", "after"), nullptr);
    }
    std::vector<uint8_t> bytes;
    const size_t size = Save(bytes);
    const std::vector<SavedEntity> saved = WalkStream(bytes, size);
    const SavedEntity* e = Find(saved, c.type);
    ASSERT_NE(e, nullptr);
    ASSERT_EQ(e->fields.count(c.field), 1u);
    PatchU32(bytes, e->fields.at(c.field), c.value);
    EXPECT_EQ(LoadIntoOther(bytes), c.loads);
}

INSTANTIATE_TEST_SUITE_P(Effects, EffectSaveBounds, testing::ValuesIn(kBounds),
                         [](const testing::TestParamInfo<BoundCase>& info) { return std::string(info.param.name); });

// The trail's state record: the Entity record with its size field saying 54,
// or 60 with a parent, then u32 points per step.
TEST_F(EffectSaveWorld, TrailStateRecordIs54Or60BytesThenPointsPerStep)
{
    auto* trail = static_cast<Trail*>(MakeFilled(ENTITY_TRAIL));
    ASSERT_NE(trail, nullptr);
    auto* loose = static_cast<Trail*>(Create(ENTITY_TRAIL, "sword", "loose"));
    ASSERT_NE(loose, nullptr);
    loose->pointsPerStep = 3;
    struct Case {
        Trail* trail;
        uint32_t recordSize;
        uint32_t pointsPerStep;
    } cases[] = {{loose, 54, 3}, {trail, 60, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.recordSize);
        SaveBuffer s;
        ASSERT_TRUE(c.trail->SaveState(s.file));
        const size_t size = static_cast<size_t>(s.file.Tell());
        LeReader in(s.buffer, size);
        EXPECT_EQ(in.U32(), c.recordSize);
        // The Entity record's own fields are the record size less 4 bytes.
        in.Skip(c.recordSize - 4);
        EXPECT_EQ(in.U32(), c.pointsPerStep);
        EXPECT_EQ(in.at, size);
        EXPECT_FALSE(in.overrun);
    }
}

}  // namespace
