/*
 * Runs decals inside a World with a started Renderer on a recording device. The decal maker is
 * installed, a definition and two textures are written into the test tree, and a flat level mesh
 * is added. The tests cover the shared vertex ring and its failure path, the World's factory, the
 * device calls and states of a draw, own and animated textures, and both the World save stream and
 * spawn parameters. PlacedDecal goes through the same factory, AddEntity and PlaceOriented path
 * that game code would, so the mesh, the Renderer and the host must all be in place before it is
 * called.
 */
#include "EffectsTestUtil.h"

#include "render/effects/Billboard.h"
#include "render/effects/Decal.h"
#include "render/effects/DecalSystem.h"
#include "render/effects/DecalType.h"
#include "render/effects/EffectHelpers.h"
#include "render/materials/MaterialSystem.h"
#include "render/materials/Texture.h"
#include "world/EffectMakers.h"
#include "world/LevelFixtures.h"
#include "world/WorldMesh.h"

#include <algorithm>
#include <cstring>

namespace {

bool SameMatrix(const Matrix4& a, const Matrix4& b)
{
    // Elements are compared exactly, with no tolerance, so a loaded frame has to reproduce every
    // float bit for bit.
    for (int r = 0; r < 4; r++)
        for (int c = 0; c < 4; c++)
            if (a(r, c) != b(r, c))
                return false;
    return true;
}

// A World with a started Renderer whose decal system is the real one and
// whose factory makes decals, over a flat 4 x 4 level mesh in z = 0.
class DecalRenderer : public EffectsRendererTest {
protected:
    void SetUp() override
    {
        // The decal system is installed ahead of the base SetUp so it is in place when that runs.
        InstallDecalSystem();
        EffectsRendererTest::SetUp();
        // BlendMode "add" is read as blend mode 2, and the Texture key names a file under
        // data/textures/decals.
        WriteBytes(tree / "data/scripts/decals/scorch.ini", "[General]\nTexture = burn\nBlendMode = add\n");
        WriteBytes(tree / "data/textures/decals/burn.tga", "texels");
        WriteBytes(tree / "data/textures/decals/other.tga", "texels");
        mesh = AddFlatLevelMesh(world);
    }
    void TearDown() override
    {
        EffectsRendererTest::TearDown();
        // The maker is cleared after the base teardown so the next test does not get a decal
        // factory it did not ask for.
        gEffectMakers[ENTITY_DECAL] = nullptr;
    }

    DecalSystem& Decals() { return *GetDecalSystem(renderer.get()); }

    // A decal of the definition through the World's factory, entered and
    // placed on the mesh at the origin with a box of side 1.
    Decal* PlacedDecal(const char* typeName = "scorch")
    {
        auto* decal = static_cast<Decal*>(world.CreateEntity(ENTITY_DECAL, typeName, "mark", 1.0f, false));
        // Null when the factory makes no decal, for example when the host has no Renderer.
        if (!decal)
            return nullptr;
        world.AddEntity(decal);
        // EXPECT rather than ASSERT, because a helper that returns a value cannot use ASSERT.
        EXPECT_TRUE(decal->PlaceOriented(mesh, Vector3(0, 0, 0), Vector3(0, 0, 1), Vector3(1, 0, 0),
                                         Vector3(0, 1, 0)));
        return decal;
    }

    WorldMesh* mesh = nullptr;
};

TEST_F(DecalRenderer, InitMakesTheSharedRingAndItsFailureIsLogged)
{
    DecalSystem& decals = Decals();
    DynamicVertexBuffer* ring = decals.GetVertexRing();
    // Init has created the device buffer; 4096 vertices is twice Decal::kMaxVertices.
    EXPECT_NE(ring->GetHandle(), DynamicVertexBuffer::kNoBuffer);
    EXPECT_EQ(ring->GetCapacity(), 4096);
    EXPECT_EQ(GetDecalVertexRing(renderer.get()), ring);  // the ring billboards draw through
    EXPECT_EQ(decals.GetMaterials(), renderer->GetMaterialSystem());

    // Release drops the device handle, and FailNext makes the next buffer creation fail, so Init
    // returns false and logs exactly one line. The final Init puts the ring back for the other
    // checks and TearDown.
    decals.Release();
    EXPECT_EQ(ring->GetHandle(), DynamicVertexBuffer::kNoBuffer);
    LogCapture log;
    Device().FailNext("CreateDynamicVertexBuffer");
    EXPECT_FALSE(decals.Init(*renderer));
    EXPECT_EQ(LogCapture::Lines(), std::vector<std::string>{"DecalSystem: Failed to create vertex buffer\n"});
    ASSERT_TRUE(decals.Init(*renderer));
}

TEST_F(DecalRenderer, TheFactoryMakesDecalsThroughSpawnDecal)
{
    Entity* a = world.CreateEntity(ENTITY_DECAL, "scorch", "first", 2.5f, false);
    Entity* b = world.CreateEntity(ENTITY_DECAL, "scorch", "second", 1.0f, false);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    auto* first = static_cast<Decal*>(a);
    EXPECT_EQ(a->type, ENTITY_DECAL);
    EXPECT_STREQ(first->name.Text(), "first");
    EXPECT_STREQ(first->fileName.Text(), "scorch");
    // The spawn scale goes into decalScale, which sizes the box, while the entity's own scale
    // stays 1.
    EXPECT_FLOAT_EQ(first->decalScale, 2.5f);  // the spawn scale sizes the decal
    EXPECT_FLOAT_EQ(first->GetScale(), 1.0f);  // not the entity
    EXPECT_EQ(first->type->blendMode, 2);
    // Both decals point at the same DecalType object, so the ini is parsed once per definition
    // name.
    EXPECT_EQ(static_cast<Decal*>(b)->type, first->type);  // one definition, read once
    ASSERT_NE(first->type->texture, nullptr);
    EXPECT_EQ(std::string(first->type->texture->fileName.Text()), "../data/textures/decals/burn.tga");

    // Without a Renderer the server's factory makes none.
    host.renderer = nullptr;
    EXPECT_EQ(world.CreateEntity(ENTITY_DECAL, "scorch", "third", 1.0f, false), nullptr);
    host.renderer = renderer.get();
}

TEST_F(DecalRenderer, RenderDrawsTheTrianglesFromTheRing)
{
    Decal* decal = PlacedDecal();
    ASSERT_NE(decal, nullptr);
    const int n = decal->vertexCount;
    ASSERT_GT(n, 0);
    decal->colour = 0x80808080u;
    Device().Log().Clear();
    // Pass mask 0 draws nothing; the decal draws only when the effects bit 0x40000000 is set.
    decal->Render(&Device(), 0);
    EXPECT_EQ(Device().Log().Count("DrawPrimitive"), 0);  // not the effects pass

    decal->Render(&Device(), 0x40000000);
    const DeviceCall* draw = Device().Log().Last("DrawPrimitive");
    ASSERT_NE(draw, nullptr);
    const int start = Decals().GetVertexRing()->GetLastStart();
    // The triangles are copied into the ring, so the draw starts at the ring's last lock start and
    // draws vertexCount / 3 primitives; for n = 12 at start 0 the arguments read "1 0 4 -1 -1 0".
    EXPECT_EQ(draw->args, "1 " + std::to_string(start) + " " + std::to_string(n / 3) + " -1 -1 0");
    const std::vector<Vector3> drawn = draw->Positions();
    ASSERT_EQ(drawn.size(), static_cast<size_t>(n));
    for (int i = 0; i < n; i++)
        EXPECT_EQ(drawn[i], VertexPosition(decal->vertices[i]));

    const DeviceCall* states = Device().Log().Last("SetRenderStates");
    ASSERT_NE(states, nullptr);
    ASSERT_TRUE(states->state.has_value());
    // The decal's colour is passed as the constant colour, and depth writes are off for the draw.
    EXPECT_EQ(states->state->constColor, 0x80808080u);
    EXPECT_EQ(states->state->blendMode, 2);
    EXPECT_EQ(states->state->switches & RenderState::kDepthWrite, 0);
    const DeviceCall* stages = Device().Log().Last("SetTextureTransform");
    ASSERT_NE(stages, nullptr);
    ASSERT_EQ(stages->stages.size(), 2u);
    EXPECT_EQ(stages->stages[0].colorOp, 5);
    EXPECT_EQ(stages->stages[0].colorArg, 3);
    EXPECT_EQ(stages->stages[0].alphaOp, 5);
    EXPECT_EQ(stages->stages[0].address, 2);
    // Only stage 0 is set up, and stage 1 is disabled so nothing from an earlier draw blends in.
    EXPECT_EQ(stages->stages[1].colorOp, TextureTransformState::kDisable);
    const DeviceCall* world0 = Device().Log().Last("SetWorldTransform");
    ASSERT_NE(world0, nullptr);
    EXPECT_TRUE(SameMatrix(*world0->matrix, decal->matrix));
    // Fog on for the draw, off again after it.
    EXPECT_EQ(Device().Log().All().back().name, "SetFog");

    // An edited definition reaches placed decals through ReloadAll.
    WriteBytes(tree / "data/scripts/decals/scorch.ini", "[General]\nBlendMode = subtract\n");
    EXPECT_EQ(Decals().ReloadAll(), 1);
    decal->Render(&Device(), 0x40000000);
    EXPECT_EQ(Device().Log().Last("SetRenderStates")->state->blendMode, 7);
}

TEST_F(DecalRenderer, OwnTextureAndAnimatedFrames)
{
    Decal* decal = PlacedDecal();
    ASSERT_NE(decal, nullptr);
    // Without an own texture the handle comes from the definition's texture.
    EXPECT_EQ(decal->TextureHandle(), decal->type->texture->handle);

    decal->SetTexture(String("other"));
    ASSERT_NE(decal->texture, nullptr);
    EXPECT_STREQ(decal->textureName.Text(), "other");
    EXPECT_EQ(std::string(decal->texture->fileName.Text()), "../data/textures/decals/other.tga");
    EXPECT_EQ(decal->TextureHandle(), decal->texture->handle);
    const int referencesBefore = decal->texture->referenceCount;
    Texture* held = decal->texture;
    // Switching back releases the previously held texture, so its reference count drops by exactly
    // one.
    decal->SetTexture(String("burn"));  // the held one is released
    EXPECT_EQ(held->referenceCount, referencesBefore - 1);

    // A frame sequence steps with age at FPS and stays on its last frame.
    Texture frames(Texture::kPlain, Texture::kFrames);
    frames.frameCount = 4;
    for (int i = 0; i < 4; i++)
        frames.frames[i] = 100u + static_cast<uint32_t>(i);
    // The frame texture lives on the stack, and the animated type copies the definition so the
    // shared one is left unchanged.
    decal->texture = &frames;
    DecalType animated = *decal->type;
    animated.lifeTime = 10.0f;
    animated.fps = 2.0f;
    decal->type = &animated;
    const struct {
        float life;
        uint32_t handle;
    } cases[] = {{10.0f, 100u}, {9.4f, 101u}, {8.5f, 103u}, {0.5f, 103u}, {12.0f, 100u}};
    for (const auto& c : cases) {
        decal->life = c.life;
        EXPECT_EQ(decal->TextureHandle(), c.handle) << "life " << c.life;
    }
    // Cleared so the decal holds no pointer to the stack texture once the test ends.
    decal->texture = nullptr;
}

TEST_F(DecalRenderer, RoundTripsThroughTheWorldsSaveStream)
{
    Decal* decal = PlacedDecal();
    ASSERT_NE(decal, nullptr);
    decal->SetTexture(String("other"));
    decal->life = 2.5f;
    const int index = decal->index;
    const int count = decal->vertexCount;
    std::vector<EffectVertex> before(decal->vertices, decal->vertices + count);
    const Matrix4 frameBefore = decal->frame;

    SaveBuffer save(1 << 16);
    ASSERT_TRUE(world.SaveEntities(save.file));
    save.Rewind();
    // The section token follows the creation header "6, scorch, mark".
    const uint8_t header[] = {6, 0, 0, 0, 7, 0, 0, 0, 's', 'c', 'o', 'r', 'c', 'h', 0};
    const auto at = std::search(save.buffer.begin(), save.buffer.end(), std::begin(header), std::end(header));
    ASSERT_NE(at, save.buffer.end());
    // After that header come the entity name (count 4 plus the 5 bytes of "mark" and its NUL), the
    // f32 scale (4) and one flag byte, and only then the section token.
    const size_t token = static_cast<size_t>(at - save.buffer.begin()) + sizeof(header) + 4 + 5 + 4 + 1;
    // The token is a little-endian u16, and 24192 marks a decal section.
    EXPECT_EQ(save.buffer[token] | save.buffer[token + 1] << 8, 24192);

    world.DestroyEntity(decal);
    ASSERT_EQ(world.GetEntityByIndex(index), nullptr);
    // Loading recreates the decal under its saved index and relinks it to the same mesh as its
    // parent.
    ASSERT_TRUE(world.LoadEntities(save.file));
    auto* loaded = dynamic_cast<Decal*>(world.GetEntityByIndex(index));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->parent, mesh);
    EXPECT_FLOAT_EQ(loaded->life, 2.5f);
    EXPECT_TRUE(SameMatrix(loaded->frame, frameBefore));
    ASSERT_EQ(loaded->vertexCount, count);
    // The vertices must come back byte for byte, which is stricter than comparing positions.
    EXPECT_EQ(std::memcmp(loaded->vertices, before.data(), sizeof(EffectVertex) * before.size()), 0);
    ASSERT_NE(loaded->texture, nullptr);  // the own texture comes back through SetTexture
    EXPECT_STREQ(loaded->textureName.Text(), "other");
    EXPECT_STREQ(loaded->type->name.Text(), "scorch");
}

TEST_F(DecalRenderer, SpawnParametersCarryTheGeometry)
{
    Decal* decal = PlacedDecal();
    ASSERT_NE(decal, nullptr);
    SaveBuffer params(1 << 16);
    ASSERT_TRUE(decal->SaveSpawnParams(params.file));
    params.Rewind();
    // The Entity record names the definition in the file-name place.
    EXPECT_EQ(params.buffer[0], 6);
    // The file name is written as a one-byte length followed by the characters, with no NUL.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&params.buffer[1]), 6), "scorch");
    // After it (file name, entity name, scale, flags, two times, render
    // pass) come the decal's own fields.
    ASSERT_EQ(params.file.Seek(1 + 6 + 1 + 4 + 5 * 4, SEEK_SET), 0);

    auto* copy = static_cast<Decal*>(world.CreateEntity(ENTITY_DECAL, "scorch", "copy", 1.0f, false));
    ASSERT_NE(copy, nullptr);
    ASSERT_TRUE(copy->LoadSpawnParams(params.file));
    EXPECT_EQ(copy->vertexCount, decal->vertexCount);
    EXPECT_TRUE(SameMatrix(copy->frame, decal->frame));
    // The copy is entered into the World the same way PlacedDecal enters its decals.
    world.AddEntity(copy);
}

}  // namespace
