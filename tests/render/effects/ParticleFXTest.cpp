#include "ParticleFXTestUtil.h"

#include "models/Model.h"
#include "render/materials/Material.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

void ExpectNear(const Vector3& actual, const Vector3& expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-5f);
    EXPECT_NEAR(actual.y, expected.y, 1e-5f);
    EXPECT_NEAR(actual.z, expected.z, 1e-5f);
}

TEST_F(ParticleFXTest, TheFactoryMakesParticleEffectsOnlyWithARenderer)
{
    // The Renderer made and started the particle system: both buffers exist.
    ASSERT_NE(GetParticleSystem(renderer.get()), nullptr);
    EXPECT_TRUE(Device().IsLiveBuffer(Particles().GetVertexBuffer()));
    EXPECT_TRUE(Device().IsLiveBuffer(Particles().GetIndexBuffer()));

    Entity* e = world.CreateEntity(ENTITY_PARTICLEFX, "sparks", "fx", 1.0f, false);
    ASSERT_NE(dynamic_cast<ParticleFX*>(e), nullptr);
    auto* fx = static_cast<ParticleFX*>(e);
    EXPECT_EQ(fx->type, ENTITY_PARTICLEFX);
    EXPECT_EQ(fx->renderPass, 4);
    EXPECT_EQ(fx->jointIndex, -1);
    EXPECT_EQ(fx->emitterCount, 0);
    EXPECT_FLOAT_EQ(fx->visibilityTimer, 5.0f);
    EXPECT_STREQ(fx->name.c_str(), "fx");

    host.renderer = nullptr;
    EXPECT_EQ(world.CreateEntity(ENTITY_PARTICLEFX, "sparks", "fx2", 1.0f, false), nullptr);
    host.renderer = renderer.get();
}

TEST_F(ParticleFXTest, FifteenEmittersFitAndTheSixteenthIsRefused)
{
    ParticleFX* fx = Spawn();
    fx->SetScale(2.0f);
    for (int i = 0; i < ParticleFX::kMaxEmitters; i++) {
        EmitterDefinition* e = Particles().GetEmitter("still", false);
        ASSERT_EQ(fx->AddEmitter(e), i);
        EXPECT_EQ(e->owner, fx);
        EXPECT_FLOAT_EQ(fx->slots[i].scale, 2.0f);
    }
    EmitterDefinition* extra = Particles().GetEmitter("still", false);
    EXPECT_EQ(fx->AddEmitter(extra), -1);
    EXPECT_EQ(fx->emitterCount, 15);
    EXPECT_EQ(extra->owner, nullptr);
    EXPECT_EQ(fx->slots[15].instance, nullptr);
}

TEST_F(ParticleFXTest, AddingAnEmitterHandsOnItsKillDistanceAndWarp)
{
    Material warping;
    warping.flags = Material::kWarp;
    const struct {
        const char* definition;
        Material* material;
        int hardwareClass;
        float killDistance;
        int renderPass;
        int warp;
        bool drawn;
    } cases[] = {
        {"still", nullptr, 6, 0.0f, 4, 0, true},
        {"far", nullptr, 6, 100.0f, 4, 0, true},
        {"still", &warping, 5, 0.0f, 8, 1, true},
        {"still", &warping, 4, 0.0f, 8, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.definition) + " class " + std::to_string(c.hardwareClass));
        Device().hwClass = c.hardwareClass;
        ParticleFX* fx = Spawn();
        EmitterDefinition* e = Particles().GetEmitter(c.definition, false);
        e->material = c.material;
        ASSERT_EQ(fx->AddEmitter(e), 0);
        EXPECT_FLOAT_EQ(fx->killDistance, c.killDistance);
        EXPECT_EQ(fx->renderPass, c.renderPass);
        EXPECT_EQ(fx->warp, c.warp);
        EXPECT_EQ((fx->flags & ENTITY_FLAG_NODRAW) == 0, c.drawn);
        e->material = nullptr;
    }
}

// An edited definition reaches the effects that use it: the warp choice and
// the emitters' placement with the new ranges.
TEST_F(ParticleFXTest, AnAppliedDefinitionResetsTheOwnersPassAndPlacesItsEmitters)
{
    ParticleFX* fx = Spawn();
    fx->SetScale(2.0f);
    EmitterDefinition* e = Attach(*fx, "still");
    Material warping;
    warping.flags = Material::kWarp;
    EmitterDefinition* definition = Particles().FindDefinition(String("still"));
    ASSERT_NE(definition, nullptr);
    definition->material = &warping;
    definition->startSize = {1.0f, 3.0f};
    Particles().ApplyDefinition(*definition);
    EXPECT_EQ(fx->renderPass, 8);
    EXPECT_EQ(fx->warp, 1);
    // Slot scale (the effect's 2 when added) times the effect's scale.
    EXPECT_FLOAT_EQ(e->startSize.min, 4.0f);
    EXPECT_FLOAT_EQ(e->startSize.max, 12.0f);

    definition->material = nullptr;
    Particles().ApplyDefinition(*definition);
    EXPECT_EQ(fx->renderPass, 4);
    EXPECT_EQ(fx->warp, 0);
    e->material = nullptr;
}

TEST_F(ParticleFXTest, AnEmitterIsPlacedByItsOffsetAnglesAndScale)
{
    ParticleFX* fx = Spawn();
    fx->SetPosition(Vector3(1.0f, 2.0f, 3.0f));
    fx->SetScale(2.0f);
    EmitterDefinition* e = Particles().GetEmitter("still", false);
    const int slot = fx->AddEmitter(e);
    fx->slots[slot].offset = Vector3(1.0f, 0.0f, 0.0f);
    fx->slots[slot].rotation = Vector3(0.0f, 0.0f, 90.0f);
    fx->slots[slot].scale = 1.5f;
    fx->SetupEmitter(slot);

    // The offset follows the effect's scale, not its rotation.
    ExpectNear(e->position, Vector3(3.0f, 2.0f, 3.0f));
    // 90 degrees about z with row vectors takes x to -y.
    ExpectNear(e->rotation.RotateVector(Vector3(1.0f, 0.0f, 0.0f)), Vector3(0.0f, -1.0f, 0.0f));
    // The ranges are the definition's times slot scale times effect scale.
    EXPECT_FLOAT_EQ(e->startSize.min, 2.0f * 3.0f);
    EXPECT_FLOAT_EQ(e->endSize.max, 12.0f * 3.0f);

    // The effect's own turn comes first: a quarter turn about y, then the slot's.
    Quaternion quarterY;
    quarterY.FromAxisAngle(1.5707964f, Vector3(0.0f, 1.0f, 0.0f));
    fx->SetRotationQ(quarterY);
    const Quaternion expected = quarterY * Quaternion(Matrix4(Vector4(0, -1, 0, 0), Vector4(1, 0, 0, 0),
                                                               Vector4(0, 0, 1, 0), Vector4(0, 0, 0, 1)));
    EXPECT_NEAR(std::abs(e->rotation.Dot(expected)), 1.0f, 1e-5f);
    ExpectNear(e->position, Vector3(3.0f, 2.0f, 3.0f));

    // In the effect's own space the emitter sits at its offset.
    fx->fixedTransform = 1;
    fx->SetPosition(Vector3(7.0f, 7.0f, 7.0f));
    ExpectNear(e->position, Vector3(1.0f, 0.0f, 0.0f));
}

TEST_F(ParticleFXTest, PlacingAllEmittersKeepsThePathUnlessReset)
{
    ParticleFX* fx = Spawn();
    EmitterDefinition* e = Attach(*fx, "still");
    ASSERT_EQ(e->previousPosition, Vector3(0.0f, 0.0f, 0.0f));
    // A previous position at the origin counts as never placed: no path.
    fx->position = Vector3(5.0f, 0.0f, 0.0f);
    fx->UpdateEmitterTransforms(false);
    EXPECT_EQ(e->previousPosition, Vector3(5.0f, 0.0f, 0.0f));
    EXPECT_EQ(e->position, Vector3(5.0f, 0.0f, 0.0f));

    fx->position = Vector3(7.0f, 0.0f, 0.0f);
    fx->UpdateEmitterTransforms(false);
    EXPECT_EQ(e->previousPosition, Vector3(5.0f, 0.0f, 0.0f));
    EXPECT_EQ(e->position, Vector3(7.0f, 0.0f, 0.0f));

    fx->position = Vector3(9.0f, 0.0f, 0.0f);
    fx->UpdateEmitterTransforms(true);
    EXPECT_EQ(e->previousPosition, Vector3(9.0f, 0.0f, 0.0f));
}

// A following effect is placed by its parent's matrix and the parent offset,
// then pulled toward the camera (at the origin) axis by axis.
TEST_F(ParticleFXTest, AFollowingEffectIsPulledTowardTheCameraPerAxis)
{
    const struct {
        Vector3 pull;
        Vector3 expected;
    } cases[] = {
        {Vector3(0.0f, 0.0f, 0.0f), Vector3(6.0f, 1.0f, 8.0f)},
        // The unit vector from the camera is close to (0.6, 0.1, 0.8).
        {Vector3(0.5f, 0.0f, 0.0f), Vector3(6.0f - 0.5f * 6.0f / std::sqrt(101.0f), 1.0f, 8.0f)},
    };
    for (const auto& c : cases) {
        Entity* parent = world.CreateEntity(ENTITY_PLAIN, "", "parent", 1.0f, false);
        world.AddEntity(parent);
        parent->SetPosition(Vector3(6.0f, 0.0f, 8.0f));
        ParticleFX* fx = Spawn();
        Entity::RegisterChild(parent, fx, true, -1);
        fx->SetParentOffset(Vector3(0.0f, 1.0f, 0.0f), 3, c.pull);
        EXPECT_EQ(fx->jointIndex, -1) << "the joint is a Model parent's only";
        fx->Tick(0.01f);
        ExpectNear(fx->position, c.expected);
    }
}

// Two particles are due after the first 0.1 s tick; a moving effect spreads
// them over its path unless its previous positions were reset, and an effect
// that ends where it was does not re-place its emitters.
TEST_F(ParticleFXTest, AMovedEffectSpreadsItsNextParticlesAlongThePath)
{
    const struct {
        float to;
        bool resetFlag;
        float first, second;
        Vector3 previous;
    } cases[] = {
        {12.0f, false, 7.0f, 12.0f, Vector3(2.0f, 0.0f, 0.0f)},
        {12.0f, true, 12.0f, 12.0f, Vector3(12.0f, 0.0f, 0.0f)},
        // Not moved: the marker in the previous position survives the tick.
        {2.0f, false, 5.0f, 2.0f, Vector3(8.0f, 0.0f, 0.0f)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.to);
        Entity* parent = world.CreateEntity(ENTITY_PLAIN, "", "parent", 1.0f, false);
        world.AddEntity(parent);
        parent->SetPosition(Vector3(2.0f, 0.0f, 0.0f));
        ParticleFX* fx = Spawn();
        Entity::RegisterChild(parent, fx, true, -1);
        fx->SetPosition(Vector3(2.0f, 0.0f, 0.0f));
        EmitterDefinition* e = Attach(*fx, "still");
        if (c.to == 2.0f)
            e->previousPosition = Vector3(8.0f, 0.0f, 0.0f);
        fx->resetPreviousPositions = c.resetFlag ? 1 : 0;
        parent->SetPosition(Vector3(c.to, 0.0f, 0.0f));
        fx->Tick(0.1f);
        const std::vector<Vector3> ps = ParticlePositions(*e);
        ASSERT_EQ(ps.size(), 2u);
        EXPECT_FLOAT_EQ(ps[0].x, c.first);
        EXPECT_FLOAT_EQ(ps[1].x, c.second);
        EXPECT_EQ(e->previousPosition, c.previous);
        EXPECT_EQ(fx->resetPreviousPositions, 0);
    }
}

TEST_F(ParticleFXTest, AFinishedEffectIsDeletedUnlessImmortalOrEmpty)
{
    const struct {
        const char* definition;
        bool immortal;
        bool deleted;
    } cases[] = {
        {"burst", false, true},
        {"burst", true, false},
        {nullptr, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.definition ? c.definition : "no emitter");
        ParticleFX* fx = Spawn();
        fx->immortal = c.immortal ? 1 : 0;
        if (c.definition)
            Attach(*fx, c.definition);
        const int index = fx->index;
        fx->Tick(0.1f);  // the burst
        fx->Tick(1.0f);  // its particles die, the emitter finishes
        EXPECT_EQ(world.GetEntityByIndex(index), fx);
        fx->Tick(0.1f);
        world.DeleteDelayedEntities();
        EXPECT_EQ(world.GetEntityByIndex(index) == nullptr, c.deleted);
    }
}

TEST_F(ParticleFXTest, DrawingInParticlePassesOfItsKindKeepsTheEffectSimulating)
{
    const struct {
        uint32_t pass;
        uint8_t demonic;
        bool seen;
    } cases[] = {
        {0x40000000u, 0, true},
        {0x44000000u, 1, true},
        {0x44000000u, 0, false},
        {0x40000000u, 1, false},
        {0x04000000u, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pass);
        ParticleFX* fx = Spawn();
        EmitterDefinition* e = Attach(*fx, "still");
        fx->demonic = c.demonic;
        fx->visibilityTimer = 0.0f;
        fx->Render(nullptr, static_cast<int>(c.pass));
        EXPECT_FLOAT_EQ(fx->visibilityTimer, c.seen ? 2.0f : 0.0f);
        // Unseen and not following: only the box is kept, nothing is emitted.
        fx->Tick(0.1f);
        EXPECT_EQ(e->liveCount, c.seen ? 2 : 0);
    }
}

TEST_F(ParticleFXTest, AnUnseenFollowingEffectKeepsSimulating)
{
    Entity* parent = world.CreateEntity(ENTITY_PLAIN, "", "parent", 1.0f, false);
    world.AddEntity(parent);
    ParticleFX* fx = Spawn();
    Entity::RegisterChild(parent, fx, true, -1);
    EmitterDefinition* e = Attach(*fx, "still");
    fx->visibilityTimer = 0.0f;
    fx->Tick(0.1f);
    EXPECT_EQ(e->liveCount, 2);
    EXPECT_FALSE(fx->worldBox.IsEmpty());
}

TEST_F(ParticleFXTest, ReleasedByItsParentAnEffectGoesAtOnceOnlyWithOneImmortalEmitter)
{
    const struct {
        std::vector<const char*> definitions;
        bool deleteAtOnce;
    } cases[] = {
        {{"undying"}, true},
        {{"undying", "still"}, false},
        {{"still"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.definitions.size());
        ParticleFX* fx = Spawn();
        std::vector<EmitterDefinition*> emitters;
        for (const char* name : c.definitions)
            emitters.push_back(Attach(*fx, name));
        EXPECT_EQ(fx->OnParentRelease(), c.deleteAtOnce);
        for (EmitterDefinition* e : emitters) {
            // Fading out: no new particles, the old ones finish their lives.
            EXPECT_EQ(e->HasFlag(EmitterDefinition::kDying), !c.deleteAtOnce);
            EXPECT_EQ(e->HasFlag(EmitterDefinition::kEvolve), c.deleteAtOnce);
        }
        EXPECT_EQ(fx->emitting, c.deleteAtOnce ? 1 : 0);
    }
}

TEST_F(ParticleFXTest, RestartAndStopDriveEveryEmitter)
{
    ParticleFX* fx = Spawn();
    EmitterDefinition* a = Attach(*fx, "still");
    EmitterDefinition* b = Attach(*fx, "still");
    fx->Tick(0.1f);
    ASSERT_EQ(a->liveCount, 2);
    fx->StopEmitting(true);
    EXPECT_FALSE(a->HasFlag(EmitterDefinition::kActive));
    EXPECT_FALSE(b->HasFlag(EmitterDefinition::kActive));
    EXPECT_EQ(a->liveCount, 0);
    EXPECT_EQ(fx->emitting, 0);

    fx->visibilityTimer = 0.5f;
    fx->Restart();
    EXPECT_TRUE(a->HasFlag(EmitterDefinition::kActive));
    EXPECT_TRUE(b->HasFlag(EmitterDefinition::kActive));
    EXPECT_EQ(fx->emitting, 1);
    EXPECT_FLOAT_EQ(fx->visibilityTimer, 5.0f);
    EXPECT_EQ(fx->localBox.min, Vector3(-1.0f, -1.0f, -1.0f));
    EXPECT_EQ(fx->localBox.max, Vector3(1.0f, 1.0f, 1.0f));
}

TEST_F(ParticleFXTest, RemovingAnEmitterMovesTheLaterSlotsDown)
{
    ParticleFX* fx = Spawn();
    EmitterDefinition* a = Attach(*fx, "still");
    EmitterDefinition* b = Attach(*fx, "burst");
    fx->slots[1].offset = Vector3(4.0f, 0.0f, 0.0f);
    fx->RemoveEmitter(0);
    EXPECT_EQ(fx->emitterCount, 1);
    EXPECT_EQ(fx->slots[0].instance, b);
    EXPECT_EQ(fx->slots[0].offset, Vector3(4.0f, 0.0f, 0.0f));
    EXPECT_EQ(a->owner, nullptr);
    EXPECT_FALSE(a->HasFlag(EmitterDefinition::kActive));
    fx->RemoveEmitter(1);
    EXPECT_EQ(fx->emitterCount, 1);
}

// Deleting an effect frees its particles and hands its instances back, so
// the next effect of the same definition reuses them.
TEST_F(ParticleFXTest, ADeletedEffectHandsItsInstancesBack)
{
    ParticleFX* fx = Spawn();
    EmitterDefinition* e = Attach(*fx, "still");
    fx->Tick(0.1f);
    ASSERT_EQ(Particles().GetPool().liveCount, 2);
    world.DestroyEntity(fx);
    EXPECT_EQ(Particles().GetPool().liveCount, 0);
    EXPECT_EQ(e->owner, nullptr);
    EXPECT_EQ(Particles().GetEmitter("still", false), e);
}

// On a model's joint the effect sits at the parent offset under the joint's
// matrix; it turns with the joint only through a rotation offset, otherwise
// it takes the model's rotation.
TEST_F(ParticleFXTest, AnEffectOnAModelJointFollowsTheJoint)
{
    Model model;
    model.rotation.FromAxisAngle(0.5f, Vector3(1.0f, 0.0f, 0.0f));
    model.jointMatrices.Push(Matrix4::Identity());
    // A quarter turn (x to -z, z to x) and a move of 10 along x.
    model.jointMatrices.Push(Matrix4(Vector4(0, 0, -1, 0), Vector4(0, 1, 0, 0), Vector4(1, 0, 0, 0),
                                     Vector4(10, 0, 0, 1)));
    for (uint8_t withOffset : {0, 1}) {
        SCOPED_TRACE(int(withOffset));
        ParticleFX* fx = Spawn();
        Entity::RegisterChild(&model, fx, true, -1);
        fx->SetParentOffset(Vector3(0.0f, 0.0f, 1.0f), 1, Vector3(0.0f, 0.0f, 0.0f));
        EXPECT_EQ(fx->jointIndex, 1);
        fx->hasRotationOffset = withOffset;
        EmitterDefinition* e = Attach(*fx, "still");
        fx->Tick(0.1f);
        ExpectNear(fx->position, Vector3(11.0f, 0.0f, 0.0f));
        ExpectNear(e->position, Vector3(11.0f, 0.0f, 0.0f));
        const Vector3 turned = fx->rotation.RotateVector(Vector3(1.0f, 0.0f, 0.0f));
        ExpectNear(turned, withOffset ? Vector3(0.0f, 0.0f, -1.0f)
                                      : model.rotation.RotateVector(Vector3(1.0f, 0.0f, 0.0f)));
        model.UnregisterChild(fx);
    }
}

TEST_F(ParticleFXTest, TheWorldsTickRunsTheLiveEffects)
{
    ParticleFX* fx = Spawn();
    EmitterDefinition* e = Attach(*fx, "still");
    world.Tick(0.1f);
    EXPECT_EQ(e->liveCount, 2);
    EXPECT_FALSE(fx->worldBox.IsEmpty());
}

}  // namespace
