/*
 * Tests lights, entity lighting and environments. Covered for lights: their defaults, influence
 * and shading values, dynamic slot and saved section. Covered for entities: how they pick and drop
 * up to four lights, how their ambient fades, and how they find a directional light. Covered for
 * Environment: its containment test, its member and light lists, and the slot bookkeeping when
 * environments are sorted. LightingTest cases run in a hosted World, where Spawn and NewLight
 * enter objects into the World's tables; the EnvironmentTest cases use stand-alone objects.
 */
#include "WorldTestUtil.h"

#include "math/ColorARGB.h"
#include "world/Entity.h"
#include "world/Environment.h"
#include "world/Light.h"
#include "world/RecordReader.h"
#include "world/RecordWriter.h"
#include "world/WorldHost.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

class LightingTest : public HostedWorldTest {
protected:
    // A zero-size box makes the entity a single point, so its box and its position coincide.
    Entity* Spawn(const Vector3& p) {
        Entity* e = world.CreateEntity(0, nullptr, nullptr, 1.0f, false);
        e->localBox = AABB(Vector3(0, 0, 0), Vector3(0, 0, 0));
        e->SetPosition(p);
        world.AddEntity(e);
        return e;
    }

    // A light in the entity table (the server's factory makes none, so the
    // test places it as the factory would with a renderer).
    Light* NewLight(int type, float intensity) {
        // Push returns the new light's index in world.lights, which SetSlot records for the light
        // before AddEntity links it into the World.
        Light* light = new Light();
        light->SetType(type);
        light->intensity = intensity;
        world.SetSlot(light, world.lights.Push(light));
        world.AddEntity(light);
        return light;
    }
};

// The default boxes span ±8 on each axis, matching the default range of 8.
TEST_F(LightingTest, NewLightHasItsDefaults) {
    Light light;
    EXPECT_EQ(light.colour.GetValue(), 0xFFFFFFFFu);
    EXPECT_EQ(light.intensity, 1.0f);
    EXPECT_EQ(light.range, 8.0f);
    EXPECT_EQ(light.falloffStart, 4.0f);
    EXPECT_EQ(light.direction, Vector3(0, -1, 0));
    EXPECT_EQ(light.lightType, LIGHT_NONE);
    EXPECT_EQ(light.dynamicSlot, -1);
    EXPECT_TRUE(light.flags & ENTITY_FLAG_NODRAW);
    EXPECT_EQ(light.renderPass, 4);
    EXPECT_EQ(light.localBox.min, Vector3(-8, -8, -8));
    EXPECT_EQ(light.worldBox.max, Vector3(8, 8, 8));
}

// Point light rows: range 8 and falloff start 4 give full intensity up to distance 4. At 6 the row
// expects 2 * (8 - 6) / (8 - 4) = 1, and from 8 on it expects 0. Projector rows place the entity
// on unit vectors whose cosine with the direction (0, -1, 0) is 0.85 or 0.7. Between outer 0.8 and
// inner 0.9 the factor is (0.85 - 0.8) / (0.9 - 0.8) = 0.5, and below 0.8 it is 0.
TEST_F(LightingTest, InfluenceTable) {
    struct Case {
        int type;
        float intensity;
        float outer, inner;
        Vector3 entityAt;
        float expected;
    } cases[] = {
        // Point light, range 8, full up to 4.
        {LIGHT_POINT, 2.0f, 0, 0, Vector3(6, 0, 0), 1.0f},
        {LIGHT_POINT, 2.0f, 0, 0, Vector3(3, 0, 0), 2.0f},
        {LIGHT_POINT, 2.0f, 0, 0, Vector3(8, 0, 0), 0.0f},
        {LIGHT_POINT, 2.0f, 0, 0, Vector3(9, 0, 0), 0.0f},
        {LIGHT_POINT, 2.0f, 0, 0, Vector3(4, 0, 0), 2.0f},
        // Directional lights reach everything with their intensity.
        {LIGHT_DIRECTIONAL, 0.7f, 0, 0, Vector3(100, 0, 0), 0.7f},
        // Projector looking down -y with cone cosines 0.8 and 0.9.
        {LIGHT_PROJECTOR, 1.0f, 0.8f, 0.9f, Vector3(0, -3, 0), 1.0f},
        {LIGHT_PROJECTOR, 1.0f, 0.8f, 0.9f, Vector3(std::sqrt(1 - 0.85f * 0.85f), -0.85f, 0), 0.5f},
        {LIGHT_PROJECTOR, 1.0f, 0.8f, 0.9f, Vector3(std::sqrt(1 - 0.7f * 0.7f), -0.7f, 0), 0.0f},
        {LIGHT_NONE, 1.0f, 0, 0, Vector3(1, 0, 0), 0.0f},
    };
    for (const Case& c : cases) {
        // Each row gets a fresh light and entity, so nothing carries over between rows; the
        // LIGHT_NONE row shows that a typeless light gives 0 even at distance 1.
        Light light;
        light.SetType(c.type);
        light.intensity = c.intensity;
        light.outerCone = c.outer;
        light.innerCone = c.inner;
        Entity e;
        e.localBox = AABB(Vector3(0, 0, 0), Vector3(0, 0, 0));
        e.SetPosition(c.entityAt);
        EXPECT_NEAR(light.GetInfluence(&e), c.expected, 1e-4f)
            << "type " << c.type << " at " << c.entityAt.x << "," << c.entityAt.y;
    }
}

TEST_F(LightingTest, ShadingPointsAtTheLightAndScalesTheColour) {
    Entity e;
    e.localBox = AABB(Vector3(0, 0, 0), Vector3(0, 0, 0));
    e.SetPosition(Vector3(6, 0, 0));
    Light point;
    point.SetType(LIGHT_POINT);
    point.intensity = 2.0f;
    Vector4 out[2];
    // out[0] is the unit direction from the entity at (6, 0, 0) towards the light at the origin,
    // with w = 1; out[1] is the light's white colour scaled by its influence.
    point.ComputeShading(&e, out);
    EXPECT_EQ(Vector3(out[0].x, out[0].y, out[0].z), Vector3(-1, 0, 0));
    EXPECT_EQ(out[0].w, 1.0f);
    EXPECT_FLOAT_EQ(out[1].x, 1.0f);  // half the reach at distance 6, twice the intensity
    Light sun;
    sun.SetType(LIGHT_DIRECTIONAL);
    // A directional light's shading direction is the reverse of its default direction (0, -1, 0),
    // and its scale is its default intensity of 1.
    sun.ComputeShading(&e, out);
    EXPECT_EQ(Vector3(out[0].x, out[0].y, out[0].z), Vector3(0, 1, 0));
    EXPECT_FLOAT_EQ(out[1].y, 1.0f);
}

TEST_F(LightingTest, DynamicLightTakesOneSlotAndFreesIt) {
    Light light;
    light.SetDynamic(true);
    // A second request for the same state changes nothing, so there is still one slot.
    light.SetDynamic(true);
    EXPECT_EQ(world.dynamicLights.Count(), 1);
    EXPECT_EQ(light.dynamicSlot, 0);
    // Switching off puts a null in the slot instead of removing the entry from
    // world.dynamicLights.
    light.SetDynamic(false);
    EXPECT_EQ(world.dynamicLights[0], nullptr);
    EXPECT_EQ(light.dynamicSlot, -1);
    light.SetDynamic(false);
    EXPECT_EQ(light.dynamicSlot, -1);
}

TEST_F(LightingTest, SaveSectionRoundTrips) {
    Light light;
    light.SetType(LIGHT_POINT);
    light.colour.SetPacked(0x80402010u);
    light.intensity = 3.5f;
    // SetRange also resizes the local box, which is why the loaded light has a box corner at 12.
    light.SetRange(12.0f);
    light.SetFalloffStart(6.0f);
    light.SetProjector(String("beam"));
    light.SetPosition(Vector3(1, 2, 3));
    BufferStream s;
    ASSERT_TRUE(light.SaveEntity(s.file));
    s.Rewind();
    // LoadEntity is handed the stream after the shared entity header, so that header is read off
    // here: the entity type, two strings, a float and a byte.
    RecordReader head(s.file);
    EXPECT_EQ(head.U32(), static_cast<uint32_t>(ENTITY_LIGHT));
    String skip;
    head.Str(skip);
    head.Str(skip);
    head.F32();
    head.U8();
    Light back;
    ASSERT_TRUE(back.LoadEntity(s.file));
    EXPECT_EQ(back.lightType, LIGHT_POINT);
    EXPECT_EQ(back.colour.GetValue(), 0x80402010u);
    EXPECT_EQ(back.intensity, 3.5f);
    EXPECT_EQ(back.range, 12.0f);
    EXPECT_EQ(back.localBox.max, Vector3(12, 12, 12));
    EXPECT_EQ(back.falloffStart, 6.0f);
    EXPECT_STREQ(back.projectorTextureName.c_str(), "beam");
    EXPECT_EQ(back.position, Vector3(1, 2, 3));

    BufferStream wrong;
    // A stream holding just one 16-bit value is refused by LoadEntity.
    RecordWriter(wrong.file).U16(24147);
    wrong.Rewind();
    EXPECT_FALSE(back.LoadEntity(wrong.file));
}

TEST_F(LightingTest, ChoiceKeepsTheFourStrongestInOrder) {
    Entity* e = Spawn(Vector3(0, 0, 0));
    // The choice, strongest first, after each add: 0.1; then 0.5, 0.1; then 0.5, 0.3, 0.1; then
    // 0.9, 0.5, 0.3, 0.1; finally 0.2 pushes out 0.1. A directional light's influence equals its
    // intensity.
    for (float f : {0.1f, 0.5f, 0.3f, 0.9f, 0.2f}) {
        e->AddLight(NewLight(LIGHT_DIRECTIONAL, f));
    }
    EXPECT_EQ(e->lightCount, 4);
    const float order[4] = {0.9f, 0.5f, 0.3f, 0.2f};
    for (int i = 0; i < 4; i++) {
        EXPECT_FLOAT_EQ(e->lightInfluence[i], order[i]);
        EXPECT_FLOAT_EQ(e->lights[i]->intensity, order[i]);
    }
    // Only a strictly stronger light enters.
    Light* equal = NewLight(LIGHT_DIRECTIONAL, 0.2f);
    e->AddLight(equal);
    EXPECT_NE(e->lights[3], equal);
    // Emptying the choice leaves no slot counted and no stale influence.
    e->ResetLights();
    EXPECT_EQ(e->lightCount, 0);
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(e->lightInfluence[i], -1.0f);
        EXPECT_EQ(e->lights[i], nullptr);
    }
    e->AddLight(equal);
    EXPECT_EQ(e->lights[0], equal);
    EXPECT_EQ(e->lightCount, 1);
}

TEST_F(LightingTest, LightingModesAndRefusals) {
    Entity* e = Spawn(Vector3(0, 0, 0));
    // Mode 2 takes only dynamic lights: the still light is refused, and the moving one is stored
    // with influence 1 rather than its intensity of 0.4.
    e->lightingMode = 2;
    Light* still = NewLight(LIGHT_DIRECTIONAL, 0.4f);
    e->AddLight(still);
    EXPECT_EQ(e->lightCount, 0);
    Light* moving = NewLight(LIGHT_DIRECTIONAL, 0.4f);
    moving->SetDynamic(true);
    e->AddLight(moving);
    ASSERT_EQ(e->lightCount, 1);
    EXPECT_EQ(e->lightInfluence[0], 1.0f);

    // In mode 0, a light with zero intensity and a LIGHT_FLAG_LITPARENT light whose parent is not
    // this entity are both refused, so the count stays at the one dynamic light.
    e->lightingMode = 0;
    e->AddLight(NewLight(LIGHT_DIRECTIONAL, 0.0f));   // no intensity
    Light* parentOnly = NewLight(LIGHT_DIRECTIONAL, 0.5f);
    parentOnly->flags |= LIGHT_FLAG_LITPARENT;
    e->AddLight(parentOnly);                          // not its parent
    EXPECT_EQ(e->lightCount, 1);

    // A light listed by an environment lights only that environment's members.
    Environment env;
    // While environmentCount is non-zero, AddLight refuses an entity that is not a member. Once e
    // joins, the 0.8 light goes behind the dynamic light's 1.0, into slot 1.
    Light* listed = NewLight(LIGHT_DIRECTIONAL, 0.8f);
    env.AddLight(listed);
    EXPECT_EQ(listed->environmentCount, 1);
    e->AddLight(listed);
    EXPECT_EQ(e->lightCount, 1);
    env.AddEntity(e);
    e->AddLight(listed);
    EXPECT_EQ(e->lights[1], listed);
    env.RemoveEntity(e);
}

TEST_F(LightingTest, DestroyedLightLeavesEveryList) {
    Entity* e = Spawn(Vector3(0, 0, 0));
    Light* a = NewLight(LIGHT_DIRECTIONAL, 0.9f);
    Light* b = NewLight(LIGHT_DIRECTIONAL, 0.5f);
    e->AddLight(a);
    e->AddLight(b);
    world.defaultEnvironment.AddLight(a);
    // Destroying a light removes it from each entity's choice, moving later lights up (b into slot
    // 0), and from the environment's extraLights.
    world.DestroyEntity(a);
    EXPECT_EQ(e->lightCount, 1);
    EXPECT_EQ(e->lights[0], b);
    EXPECT_EQ(e->lights[1], nullptr);
    EXPECT_EQ(world.defaultEnvironment.extraLights.Count(), 0);
}

TEST_F(LightingTest, AmbientFadesTowardsTheEnvironment) {
    Entity* e = Spawn(Vector3(0, 0, 0));
    // A fresh entity in a World takes the World's ambient at once.
    ColorARGB c = e->GetAmbientColor();
    EXPECT_EQ(c.r, 51);
    EXPECT_EQ(c.a, 255);
    Entity loose;
    // An entity outside any World gets opaque black.
    EXPECT_EQ(loose.GetAmbientColor().GetValue(), 0xFF000000u);

    Environment env;
    env.environmentFlags = ENVIRONMENT_OWN_AMBIENT;
    env.ambient.Set(255, 255, 255, 255);
    // Joining an environment flagged ENVIRONMENT_OWN_AMBIENT starts a fade at progress 0 with a
    // period of 1, the same value as Environment's default fadeTime.
    env.AddEntity(e);
    EXPECT_EQ(e->lighting.fadeProgress, 0.0f);
    EXPECT_EQ(e->lighting.fadePeriod, 1.0f);
    e->Tick(0.25f);
    EXPECT_FLOAT_EQ(e->lighting.fadeStep, 0.25f);
    EXPECT_FLOAT_EQ(e->lighting.fadeProgress, 0.25f);
    // t = 0.25 / 0.75 of the way from 0.2 to 1.0.
    e->GetAmbientColor();
    EXPECT_NEAR(e->lighting.ambient.x, 0.2f + (1.0f - 0.2f) / 3.0f, 1e-5f);

    // An explicit ambient of 0.5 overrides the fade; 0.5 * 255 = 127.5 comes out as 127, so the
    // conversion drops the fraction.
    e->SetAmbient(true, ColorARGB(0.5f, 0.5f, 0.5f, 1.0f));
    EXPECT_EQ(e->GetAmbientColor().r, 127);
    // Leaving the environment clears the entity's back pointer.
    env.RemoveEntity(e);
    EXPECT_EQ(e->lighting.environment, nullptr);
}

TEST_F(LightingTest, DirLightComesFromTheEnvironmentOrTheWorld) {
    Entity* e = Spawn(Vector3(0, 0, 0));
    // For an entity in no environment, GetDirLight returns the World's default environment light
    // and fills lighting.ownLight with a light that carries the same direction.
    world.defaultEnvironment.light.SetDirection(Vector3(1, 0, 0));
    world.defaultEnvironment.light.intensity = 0.6f;
    EXPECT_EQ(e->GetDirLight(), &world.defaultEnvironment.light);
    ASSERT_NE(e->lighting.ownLight, nullptr);
    EXPECT_EQ(e->lighting.ownLight->direction, Vector3(1, 0, 0));
    Entity loose;
    EXPECT_EQ(loose.GetDirLight(), nullptr);
}

TEST(EnvironmentTest, NewEnvironmentDefaults) {
    Environment env;
    EXPECT_EQ(env.type, ENTITY_ENVIRONMENT);
    EXPECT_EQ(env.environmentFlags, 0u);
    EXPECT_EQ(env.ambient.GetValue(), 0u);
    EXPECT_EQ(env.fog.mode, 0);
    EXPECT_EQ(env.fog.end, 50.0f);
    EXPECT_EQ(env.fog.colour, 0x00FFFFFFu);
    EXPECT_EQ(env.fadeTime, 1.0f);
    EXPECT_EQ(env.volume.count, 0);
    EXPECT_EQ(env.light.lightType, LIGHT_DIRECTIONAL);
    EXPECT_EQ(env.water.scalar12, 1024.0f);
    EXPECT_EQ(env.water.vectorsB[1].y, 1.0f);
}

TEST(EnvironmentTest, ContainsPointByBoxAndRotatedVolume) {
    Environment env;
    env.localBox = AABB(Vector3(0, 0, 0), Vector3(10, 10, 10));
    // UpdateTransform builds the world box from the local box; with no rotation, ContainsPoint is
    // a box test that counts the faces as inside.
    env.UpdateTransform(false);
    EXPECT_TRUE(env.ContainsPoint(Vector3(10, 5, 5)));
    EXPECT_FALSE(env.ContainsPoint(Vector3(10.001f, 5, 5)));

    env.localBox = AABB(Vector3(-5, -5, -5), Vector3(5, 5, 5));
    Quaternion q;
    // 0.78539816 is pi / 4, a 45 degree turn about y. The turned cube is held as six planes in
    // volume, and its world box grows to about ±7.07 (5 * sqrt 2) in x and z.
    q.FromAxisAngle(0.78539816f, Vector3(0, 1, 0));
    env.SetRotationQ(q);
    EXPECT_EQ(env.volume.count, 6);
    // Inside the world box around the turned cube, outside the cube itself.
    EXPECT_TRUE(env.worldBox.Contains(Vector3(6.5f, 0, 3.0f)));
    EXPECT_FALSE(env.ContainsPoint(Vector3(6.5f, 0, 3.0f)));
    EXPECT_TRUE(env.ContainsPoint(Vector3(0, 0, 0)));
    // 6.9 on the x axis is short of the turned corner at 5 * sqrt 2, about 7.07.
    EXPECT_TRUE(env.ContainsPoint(Vector3(6.9f, 0, 0)));  // towards a corner
    Quaternion identity;
    identity.SetIdentity();
    // Back at identity the planes are dropped and the box test applies again.
    env.SetRotationQ(identity);
    EXPECT_EQ(env.volume.count, 0);
}

TEST(EnvironmentTest, MembersAndLights) {
    Environment env;
    Entity a, b, c;
    env.AddEntity(&a);
    env.AddEntity(&b);
    env.AddEntity(&c);
    Entity stranger;
    // Removing an entity that is not a member does nothing.
    env.RemoveEntity(&stranger);
    EXPECT_EQ(env.members.Count(), 3);
    // Removal moves the last member into the gap, so member order is not kept; the removed
    // entity's environment and fade progress are reset.
    env.RemoveEntity(&a);
    EXPECT_EQ(env.members[0], &c);  // the last moved into the gap
    EXPECT_EQ(a.lighting.environment, nullptr);
    EXPECT_EQ(a.lighting.fadeProgress, 0.0f);

    Light l1, l2, l3;
    env.AddLight(&l1);
    env.AddLight(&l2);
    env.AddLight(&l3);
    // A null light is ignored.
    env.AddLight(nullptr);
    EXPECT_EQ(env.extraLights.Count(), 3);
    env.RemoveLights();
    EXPECT_EQ(env.extraLights.Count(), 0);
}

// Each side lets go of the other when destroyed: a dying environment clears its members' back
// pointers, and a dying member leaves the environment's member list.
TEST(EnvironmentTest, DestroyedEnvironmentLeavesItsMembers) {
    Entity member;
    {
        Environment env;
        env.AddEntity(&member);
    }
    EXPECT_EQ(member.lighting.environment, nullptr);
    // A member that goes first leaves the member list.
    Environment env;
    {
        Entity gone;
        env.AddEntity(&gone);
    }
    EXPECT_EQ(env.members.Count(), 0);
}

TEST_F(LightingTest, EnvironmentsSortByNameWithoutCase) {
    const char* names[] = {"b", "A", "c"};
    for (const char* n : names) {
        Environment* env = new Environment();
        env->name = String(n);
        // SetSlot records each environment's index in world.environments; sorting rewrites those
        // slots, which the entitySlots check on the first environment shows.
        world.SetSlot(env, world.environments.Push(env));
    }
    world.SortEnvironments();
    EXPECT_STREQ(world.environments[0]->name.c_str(), "A");
    EXPECT_STREQ(world.environments[1]->name.c_str(), "b");
    EXPECT_STREQ(world.environments[2]->name.c_str(), "c");
    EXPECT_EQ(*world.entitySlots.Find(world.environments[0]), 0);
}

}  // namespace
