// The drawing and effect entries with a renderer over the recording device,
// as a client program runs them: the effect entities come from the effects
// library's factory and are written through the hooks it installs.
#include "bindings/BindingFixture.h"
#include "bindings/ModelBindingFixture.h"

#include "RecordingDevice.h"
#include "render/EffectScriptHooks.h"
#include "render/Renderer.h"
#include "render/RendererSystem.h"
#include "render/effects/Billboard.h"
#include "render/effects/Decal.h"
#include "render/effects/DecalType.h"
#include "render/effects/EffectInstall.h"
#include "render/effects/EmitterDefinition.h"
#include "render/effects/ParticleFX.h"
#include "render/effects/Trail.h"
#include "render/effects/TrailType.h"
#include "math/AABB.h"
#include "bindings/ScriptMath.h"
#include "world/Camera.h"
#include "world/EffectMakers.h"
#include "world/Light.h"
#include "world/LevelFixtures.h"
#include "world/WorldHost.h"
#include "world/WorldMesh.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace {

// A client's host: the World with a renderer, entities linked into zones.
class RendererWorldHost : public WorldHost {
public:
    World* GetWorld() override { return world; }
    bool IsDedicatedServer() override { return false; }
    Renderer* GetRenderer() override { return renderer; }
    World* world = nullptr;
    Renderer* renderer = nullptr;
};

// The effects library installed and a started renderer over the recording
// device, handed to the Engine and to the World's host; undone by Stop.
struct ClientRenderer {
    void Start(Engine& engine, World& world)
    {
        InstallEffects();
        factory.SetErrorHandler([](const std::string& e) { ADD_FAILURE() << "device: " << e; });
        renderer = std::make_unique<Renderer>();
        ASSERT_TRUE(renderer->CreateDevice(1, 0, 0, 0, 0));
        ASSERT_TRUE(renderer->Init(0, 640, 480, 0));
        renderer->SetCamera(&camera);
        engine.renderer = renderer.get();
        host.world = &world;
        host.renderer = renderer.get();
        gWorldHost = &host;
    }
    // After the World let its entities go.
    void Stop(Engine& engine)
    {
        engine.renderer = nullptr;
        host.renderer = nullptr;
        renderer.reset();
        for (EffectMaker& maker : gEffectMakers)
            maker = nullptr;
        for (RendererSystemMaker& maker : gRendererSystemMakers)
            maker = nullptr;
        gEffectScriptHooks = nullptr;
    }

    RecordingDeviceFactory factory;
    std::unique_ptr<Renderer> renderer;
    Camera camera;
    RendererWorldHost host;
};

class EffectBindingsWithRenderer : public BindingFixture {
protected:
    void SetUp() override
    {
        BindingFixture::SetUp();
        // A game tree entered at its bin folder: "../data/..." reaches it.
        std::filesystem::create_directories(tree.path + "/bin");
        previousDirectory = std::filesystem::current_path();
        std::filesystem::current_path(tree.path + "/bin");
        client.Start(engine, world);
    }
    void TearDown() override
    {
        world.Release();
        client.Stop(engine);
        BindingFixture::TearDown();
        std::filesystem::current_path(previousDirectory);
    }

    void Run(const std::string& text) { gScript.DoString("%s", text.c_str()); }

    // The entity the script global holds the index of.
    template <class T>
    T* Held(const char* global)
    {
        return dynamic_cast<T*>(world.GetEntityByIndex(Global(global).ToInt()));
    }

    void WriteFile(const std::string& relative, const std::string& text)
    {
        const std::string path = tree.path + "/" + relative;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path) << text;
    }

    TempDir tree;
    std::filesystem::path previousDirectory;
    ClientRenderer client;
    Camera& camera = client.camera;
};

TEST_F(EffectBindingsWithRenderer, LightFalloffTakesTheConeAngleInDegrees)
{
    Run("LAMP = ENTITY.Create(2, '', 'lamp') LIGHT.SetFalloff(LAMP, 4, 8, 60)");
    Light* lamp = Held<Light>("LAMP");
    ASSERT_NE(lamp, nullptr);
    EXPECT_FLOAT_EQ(lamp->falloffStart, 4.0f);
    EXPECT_NEAR(lamp->outerCone, 0.5f, 1e-6f);
    EXPECT_NEAR(lamp->innerCone, std::cos(48.0 * M_PI / 180.0), 1e-6);
}

// SetupCorona's blend choices map onto blend modes; anything else is none.
TEST_F(EffectBindingsWithRenderer, CoronaBlendChoiceGivesTheBlendMode)
{
    const struct {
        int choice;
        int blendMode;
    } cases[] = {{1, 1}, {2, 2}, {3, 4}, {4, 5}, {0, 0}, {5, 0}, {6, 0}, {-1, 0}};
    Run("GLOW = ENTITY.Create(8, '', 'glow')");
    Billboard* glow = Held<Billboard>("GLOW");
    ASSERT_NE(glow, nullptr);
    for (const auto& c : cases) {
        glow->blendMode = 99;
        Run("BILLBOARD.SetupCorona(GLOW, 1, 0.5, 0.5, 1, 2, 3, 20, 80, 1, 'flare', 0, " + std::to_string(c.choice) +
            ")");
        EXPECT_EQ(glow->blendMode, c.blendMode) << "choice " << c.choice;
    }
}

TEST_F(EffectBindingsWithRenderer, CoronaSetupWritesEveryField)
{
    Run("GLOW = ENTITY.Create(8, '', 'glow')");
    Billboard* glow = Held<Billboard>("GLOW");
    ASSERT_NE(glow, nullptr);
    // 0x7F102030: red 16, green 32, blue 48, alpha 127.
    Run("BILLBOARD.SetupCorona(GLOW, 0.8, 0.25, 0.75, 1.5, 2, 6, 30, 90, 0.5, 'flare', 2131763248, 2)");
    EXPECT_FLOAT_EQ(glow->maxIntensity, 0.8f);
    EXPECT_FLOAT_EQ(glow->fadeInTime, 0.25f);
    EXPECT_FLOAT_EQ(glow->fadeOutTime, 0.75f);
    EXPECT_FLOAT_EQ(glow->nearSize, 1.5f);
    EXPECT_FLOAT_EQ(glow->nearDistance, 2.0f);
    EXPECT_FLOAT_EQ(glow->farSize, 6.0f);
    EXPECT_FLOAT_EQ(glow->farDistance, 30.0f);
    EXPECT_FLOAT_EQ(glow->maxDistance, 90.0f);
    EXPECT_FLOAT_EQ(glow->traceOffset, 0.5f);
    EXPECT_STREQ(glow->textureName.c_str(), "flare");
    EXPECT_NE(glow->texture, nullptr);
    EXPECT_EQ(glow->colour.r, 16);
    EXPECT_EQ(glow->colour.g, 32);
    EXPECT_EQ(glow->colour.b, 48);
    EXPECT_EQ(glow->colour.a, 127);
    // A corona unless argument 14 asks for a plain billboard; it starts at
    // its far size, its box half of that about the position.
    EXPECT_TRUE(glow->billboardFlags & Billboard::kFlagCorona);
    EXPECT_EQ(glow->renderPass, 6);
    EXPECT_FLOAT_EQ(glow->size, 6.0f);
    EXPECT_FLOAT_EQ(glow->localBox.max.x - glow->localBox.min.x, 6.0f);

    Run("BILLBOARD.SetupCorona(GLOW, 0.8, 0.25, 0.75, 1.5, 2, 0.1, 30, 90, 0.5, 'flare', 0, 2, true)");
    EXPECT_FALSE(glow->billboardFlags & Billboard::kFlagCorona);
    EXPECT_EQ(glow->renderPass, 4);
    // A tiny billboard still gets a box of radius 0.2.
    EXPECT_FLOAT_EQ(glow->localBox.max.x - glow->localBox.min.x, 0.4f);

    // A light is no billboard: nothing of it changes.
    Run("LAMP = ENTITY.Create(2, '', 'lamp')");
    Light* lamp = Held<Light>("LAMP");
    ASSERT_NE(lamp, nullptr);
    const uint32_t lampFlags = lamp->flags;
    const int lampPass = lamp->renderPass;
    Run("BILLBOARD.SetupCorona(LAMP, 0.8, 0.25, 0.75, 1.5, 2, 6, 30, 90, 0.5, 'flare', 0, 2, true)");
    EXPECT_EQ(lamp->flags, lampFlags);
    EXPECT_EQ(lamp->renderPass, lampPass);
}

TEST_F(EffectBindingsWithRenderer, TrailFollowsItsNewParentAndOutlivesIt)
{
    Run("OWNER = ENTITY.Create(0, '', 'owner') SWOOSH = ENTITY.Create(10, 'swoosh', 'swoosh')");
    Entity* owner = Held<Entity>("OWNER");
    Trail* swoosh = Held<Trail>("SWOOSH");
    ASSERT_NE(owner, nullptr);
    ASSERT_NE(swoosh, nullptr);
    ASSERT_EQ(swoosh->killByParent, 1);
    // The second entity must be a trail: the owner given twice does nothing.
    Run("ENTITY.AttachTrailToBones(SWOOSH, OWNER, 'a')");
    EXPECT_EQ(owner->parent, nullptr);
    EXPECT_EQ(owner->killByParent, 1);

    Run("ENTITY.AttachTrailToBones(OWNER, SWOOSH, 'a', nil, 'b')");
    EXPECT_EQ(swoosh->parent, owner);
    EXPECT_EQ(swoosh->killByParent, 0);
    // Not a model: the trail follows the owner's origin, no joints.
    EXPECT_EQ(swoosh->pointsPerStep, 0);
}

// A trail on a model follows the named joints; the names end at the first nil.
class TrailOnModel : public ModelBindingFixture {
protected:
    void SetUp() override
    {
        ModelBindingFixture::SetUp();
        // Made before the renderer starts: its joints are all the trail needs.
        runner = NewModel("player", "RUNNER");
        client.Start(engine, world);
    }
    void TearDown() override
    {
        world.Release();
        client.Stop(engine);
        ModelBindingFixture::TearDown();
    }
    ClientRenderer client;
    Model* runner = nullptr;
};

TEST_F(TrailOnModel, JointNamesStopAtTheFirstNil)
{
    ASSERT_NE(runner, nullptr);
    gScript.DoString("SWOOSH = ENTITY.Create(10, 'swoosh', 'swoosh') "
                     "ENTITY.AttachTrailToBones(RUNNER, SWOOSH, 'root', nil, 'head')");
    auto* swoosh = dynamic_cast<Trail*>(world.GetEntityByIndex(Global("SWOOSH").ToInt()));
    ASSERT_NE(swoosh, nullptr);
    EXPECT_EQ(swoosh->parent, runner);
    EXPECT_EQ(swoosh->pointsPerStep, 1);
    EXPECT_EQ(swoosh->joints[0], runner->GetJointIndex("root"));
    EXPECT_EQ(swoosh->killByParent, 0);
}

// A flat 4 x 4 level mesh in z = 0 about the origin; MESH holds its index.
class DecalBindings : public EffectBindingsWithRenderer {
protected:
    void SetUp() override
    {
        EffectBindingsWithRenderer::SetUp();
        WriteFile("data/scripts/decals/scorch.ini", "[General]\nTexture = burn\nScale = 1\n");
        WriteFile("data/scripts/decals/static.ini", "[General]\nTexture = plain\n");
        mesh = AddFlatLevelMesh(world);
        Run("MESH = " + std::to_string(mesh->index));
    }

    WorldMesh* mesh = nullptr;
};

// Each spawn entry lays a decal of its definition on the mesh and answers
// with the new decal's index.
TEST_F(DecalBindings, SpawnEntriesReturnThePlacedDecalsIndex)
{
    const struct {
        const char* call;
        const char* definition;
        float scale;
        const char* ownTexture;
    } cases[] = {
        {"ENTITY.SpawnDecal(MESH, 'scorch', 0, 0, 0, 0, 0, 1, 2)", "scorch", 2.0f, ""},
        {"ENTITY.SpawnOrientedDecal(MESH, 'scorch', 0, 0, 0, 0, 0, 1, 1, 0, 0)", "scorch", 1.0f, ""},
        {"ENTITY.SpawnStaticDecal(MESH, 'spray', 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 1, 0)", "static", 1.0f, "spray"},
        // Without a texture name the static definition's texture stays.
        {"ENTITY.SpawnStaticDecal(MESH, nil, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 1, 0)", "static", 1.0f, ""},
    };
    for (const auto& c : cases) {
        Run(std::string("DECAL = ") + c.call);
        Decal* decal = Held<Decal>("DECAL");
        ASSERT_NE(decal, nullptr) << c.call;
        EXPECT_GT(decal->vertexCount, 0) << c.call;
        EXPECT_STREQ(decal->type->name.Text(), c.definition) << c.call;
        EXPECT_FLOAT_EQ(decal->decalScale, c.scale) << c.call;
        EXPECT_STREQ(decal->textureName.Text(), c.ownTexture) << c.call;
        EXPECT_EQ(decal->texture != nullptr, c.ownTexture[0] != '\0') << c.call;
        EXPECT_EQ(decal->world, &world) << c.call;
    }
    // No target: no decal.
    EXPECT_EQ(Shown("ENTITY.SpawnDecal(0, 'scorch', 0, 0, 0, 0, 0, 1)"), "0");
    EXPECT_EQ(Shown("ENTITY.SpawnOrientedDecal(999, 'scorch', 0, 0, 0, 0, 0, 1, 1, 0, 0)"), "0");
    EXPECT_EQ(Shown("ENTITY.SpawnStaticDecal(0, 'spray')"), "0");
}

// A placed decal placed again keeps the new frame without new geometry.
TEST_F(DecalBindings, UpdateDecalPlacesTheDecalAgain)
{
    Run("DECAL = ENTITY.SpawnDecal(MESH, 'scorch', 0, 0, 0, 0, 0, 1) PLAIN = ENTITY.Create(0, '', 'plain')");
    Decal* decal = Held<Decal>("DECAL");
    ASSERT_NE(decal, nullptr);
    const int placed = decal->vertexCount;
    ASSERT_GT(placed, 0);
    // The second entity must be a decal.
    Run("ENTITY.UpdateDecal(MESH, PLAIN, 1, 1.5, 0, 0, 0, 1)");
    EXPECT_EQ(decal->vertexCount, placed);
    EXPECT_FLOAT_EQ(decal->frame(3, 0), 0.0f);
    Run("ENTITY.UpdateDecal(MESH, DECAL, 1, 1.5, 0, 0, 0, 1)");
    EXPECT_FLOAT_EQ(decal->frame(3, 0), 1.0f);
    EXPECT_FLOAT_EQ(decal->frame(3, 1), 1.5f);
    EXPECT_EQ(decal->vertexCount, 0);
}

// The reload reads the cached decal and trail definitions again.
TEST_F(DecalBindings, ReloadReadsDecalAndTrailDefinitionsAgain)
{
    WriteFile("data/scripts/trails/swoosh.ini", "[General]\nWidth = 0.5\n");
    Run("SWOOSH = ENTITY.Create(10, 'swoosh', 'swoosh') DECAL = ENTITY.SpawnDecal(MESH, 'scorch', 0, 0, 0, 0, 0, 1)");
    Trail* swoosh = Held<Trail>("SWOOSH");
    Decal* decal = Held<Decal>("DECAL");
    ASSERT_NE(swoosh, nullptr);
    ASSERT_NE(decal, nullptr);
    ASSERT_FLOAT_EQ(swoosh->trailType->width, 0.5f);
    ASSERT_FLOAT_EQ(decal->type->scale, 1.0f);
    WriteFile("data/scripts/trails/swoosh.ini", "[General]\nWidth = 2\n");
    WriteFile("data/scripts/decals/scorch.ini", "[General]\nTexture = burn\nScale = 3\n");
    Run("ENTITY.ReloadDecalSystem()");
    EXPECT_FLOAT_EQ(swoosh->trailType->width, 2.0f);
    EXPECT_FLOAT_EQ(decal->type->scale, 3.0f);
}

// A particle effect takes at most 15 emitters; entries on anything else
// answer as for no effect.
TEST_F(EffectBindingsWithRenderer, AddEmitterFillsTheSlotsInOrderUpToFifteen)
{
    Run("FX = ENTITY.Create(3, '', 'fx') PLAIN = ENTITY.Create(0, '', 'plain')");
    ParticleFX* fx = Held<ParticleFX>("FX");
    ASSERT_NE(fx, nullptr);
    EXPECT_EQ(Shown("PARTICLE.AddEmitter(FX, 'sparks')"), "0");
    EXPECT_EQ(Shown("PARTICLE.AddEmitter(FX, 'smoke')"), "1");
    ASSERT_NE(fx->slots[1].instance, nullptr);
    EXPECT_NE(fx->slots[0].instance, fx->slots[1].instance);
    for (int i = 2; i < 15; i++)
        EXPECT_EQ(Shown("PARTICLE.AddEmitter(FX, 'sparks')"), std::to_string(i));
    EXPECT_EQ(Shown("PARTICLE.AddEmitter(FX, 'sparks')"), "-1");
    EXPECT_EQ(fx->emitterCount, 15);
    EXPECT_EQ(Shown("PARTICLE.AddEmitter(PLAIN, 'sparks')"), "0");
    EXPECT_EQ(Shown("PARTICLE.AddEmitter(0, 'sparks')"), "0");
}

TEST_F(EffectBindingsWithRenderer, ParticleEntriesSetTheEffectAndItsEmitters)
{
    Run("FX = ENTITY.Create(3, '', 'fx') PARTICLE.AddEmitter(FX, 'sparks') PARTICLE.AddEmitter(FX, 'smoke')");
    ParticleFX* fx = Held<ParticleFX>("FX");
    ASSERT_NE(fx, nullptr);
    ASSERT_EQ(fx->emitterCount, 2);
    EmitterDefinition& first = *fx->slots[0].instance;
    EmitterDefinition& second = *fx->slots[1].instance;

    Run("PARTICLE.SetupEmitter(FX, 1, 2, 1, 2, 3, 0, 90, 0)");
    EXPECT_FLOAT_EQ(fx->slots[1].scale, 2.0f);
    EXPECT_EQ(fx->slots[1].offset, Vector3(1, 2, 3));
    EXPECT_EQ(fx->slots[1].rotation, Vector3(0, 90, 0));
    // A slot past the emitters changes nothing.
    Run("PARTICLE.SetupEmitter(FX, 2, 5, 9, 9, 9)");
    EXPECT_EQ(fx->slots[2].offset, Vector3(0, 0, 0));

    first.SetFlag(EmitterDefinition::kActive, false);
    Run("PARTICLE.SetEvolve(FX, false)");
    EXPECT_FALSE(first.HasFlag(EmitterDefinition::kEvolve));
    EXPECT_FALSE(second.HasFlag(EmitterDefinition::kEvolve));
    EXPECT_FALSE(first.HasFlag(EmitterDefinition::kActive));
    Run("PARTICLE.SetEvolve(FX)");
    EXPECT_TRUE(first.HasFlag(EmitterDefinition::kEvolve));
    EXPECT_TRUE(first.HasFlag(EmitterDefinition::kActive));

    // Immortal by default, the fixed transform cleared by default.
    fx->fixedTransform = 1;
    Run("PARTICLE.SetImmortal(FX) PARTICLE.SetFixedTransform(FX)");
    EXPECT_EQ(fx->immortal, 1);
    EXPECT_EQ(fx->fixedTransform, 0);
    Run("PARTICLE.SetImmortal(FX, false) PARTICLE.SetFixedTransform(FX, true)");
    EXPECT_EQ(fx->immortal, 0);
    EXPECT_EQ(fx->fixedTransform, 1);
}

TEST_F(EffectBindingsWithRenderer, ParentOffsetKeepsTheFirstRotationAndAJointOnlyUnderAModel)
{
    Run("FX = ENTITY.Create(3, '', 'fx') OWNER = ENTITY.Create(0, '', 'owner')");
    ParticleFX* fx = Held<ParticleFX>("FX");
    Entity* owner = Held<Entity>("OWNER");
    ASSERT_NE(fx, nullptr);
    Entity::RegisterChild(owner, fx, true, -1);
    const int jointBefore = fx->jointIndex;

    Run("PARTICLE.SetParentOffset(FX, 1, 2, 3, 3, 0.5, 0, 0, 0.1, 0.2, 0.3)");
    EXPECT_EQ(fx->parentOffset, Vector3(1, 2, 3));
    EXPECT_EQ(fx->towardCameraOffset, Vector3(0.5f, 0, 0));
    // Joint 3 is kept only under a model parent.
    EXPECT_EQ(fx->jointIndex, jointBefore);
    const Quaternion turned = EulerToQuaternion(Vector3(0.1f, 0.2f, 0.3f));
    EXPECT_EQ(fx->hasRotationOffset, 1);
    EXPECT_FLOAT_EQ(fx->rotationOffset.w, turned.w);
    EXPECT_FLOAT_EQ(fx->rotationOffset.x, turned.x);
    EXPECT_FLOAT_EQ(fx->rotationOffset.y, turned.y);
    EXPECT_FLOAT_EQ(fx->rotationOffset.z, turned.z);
    // Without the last angle the rotation offset stays as it was.
    Run("PARTICLE.SetParentOffset(FX, 4, 5, 6, 'head', 0, 0, 0, 1, 1)");
    EXPECT_EQ(fx->parentOffset, Vector3(4, 5, 6));
    EXPECT_FLOAT_EQ(fx->rotationOffset.x, turned.x);
}

TEST_F(EffectBindingsWithRenderer, DieLeavesTheParentAndWindsTheEmittersDown)
{
    Run("FX = ENTITY.Create(3, '', 'fx') OWNER = ENTITY.Create(0, '', 'owner') PARTICLE.AddEmitter(FX, 'sparks')");
    ParticleFX* fx = Held<ParticleFX>("FX");
    Entity* owner = Held<Entity>("OWNER");
    ASSERT_NE(fx, nullptr);
    ASSERT_EQ(fx->emitterCount, 1);
    Entity::RegisterChild(owner, fx, true, -1);
    EmitterDefinition& emitter = *fx->slots[0].instance;
    emitter.immortal = 1;
    Run("PARTICLE.Die(FX)");
    EXPECT_EQ(fx->parent, nullptr);
    EXPECT_EQ(owner->children.Count(), 0);
    EXPECT_EQ(emitter.immortal, 0);
    EXPECT_FALSE(emitter.HasFlag(EmitterDefinition::kEvolve));
    EXPECT_TRUE(emitter.HasFlag(EmitterDefinition::kDying));
}

// UpdatePart marks the particle-effect children only.
TEST_F(EffectBindingsWithRenderer, UpdatePartResetsTheParticleChildren)
{
    Run("OWNER = ENTITY.Create(0, '', 'owner') FX = ENTITY.Create(3, '', 'fx') "
        "OTHER = ENTITY.Create(3, '', 'other') GLOW = ENTITY.Create(8, '', 'glow')");
    Entity* owner = Held<Entity>("OWNER");
    ParticleFX* fx = Held<ParticleFX>("FX");
    ParticleFX* other = Held<ParticleFX>("OTHER");
    ASSERT_NE(fx, nullptr);
    Entity::RegisterChild(owner, fx, true, -1);
    Entity::RegisterChild(owner, Held<Entity>("GLOW"), true, -1);
    Run("ENTITY.UpdatePart(OWNER)");
    EXPECT_EQ(fx->resetPreviousPositions, 1);
    EXPECT_EQ(other->resetPreviousPositions, 0);
}

// The demo level as the build writes it: two halls along x joined by a
// doorway at x = 16 (z 6..10), a pillar anti-portal in the first hall. The
// answers are the renderer core's single-entity test from the same eye.
TEST_F(EffectBindingsWithRenderer, PortalVisibilityTestSeesTheDemoLevelAsTheRendererDoes)
{
    const std::string level = DemoLevelPakPath();
    ASSERT_FALSE(level.empty()) << "ENGINE_BUILD_DIR";
    ASSERT_TRUE(world.LoadMeshPakFile(level.c_str())) << level;
    world.Init(1.0f);
    ASSERT_EQ(2, world.zones.Count());
    const struct {
        const char* name;
        Vector3 centre;
        const char* seen;
    } cases[] = {
        {"open", Vector3(24, 1, 5.5f), "true"},       // through the doorway
        {"walled", Vector3(24, 1, 1), "false"},       // behind the dividing wall
        {"shadowed", Vector3(24, 1, 8.5f), "true"},   // the pillar plays no part
        {"behind", Vector3(1, 1, 1), "true"},         // the eye's own hall
    };
    camera.position = Vector3(2, 3, 8.5f);
    for (const auto& c : cases) {
        Entity* e = world.CreateEntity(ENTITY_PLAIN, nullptr, c.name, 1.0f, false);
        e->localBox = AABB(Vector3(-0.25f, -0.25f, -0.25f), Vector3(0.25f, 0.25f, 0.25f));
        e->position = c.centre;
        e->name = String(c.name);
        e->UpdateTransform(false);
        world.AddEntity(e);
        EXPECT_EQ(Shown("ENTITY.PortalVisibilityTest(" + std::to_string(e->index) + ")"), c.seen) << c.name;
    }
    // The renderer's camera is the eye: from inside the west wall, in no
    // zone, everything is seen.
    camera.position = Vector3(-0.5f, 3, 8.5f);
    EXPECT_EQ(Shown("ENTITY.PortalVisibilityTest(WORLD.FindEntityByName('walled'))"), "true");
}

} // namespace
