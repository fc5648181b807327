#include "RagdollFixture.h"

#include "physics/kit/ConvexHullCache.h"
#include "physics/kit/KitShape.h"
#include "physics/objects/PhysicsObject.h"

#include <cmath>

namespace {

float BodyMass(HavokRagdoll* r, int i)
{
    return r->bodies[i].body->GetMass();
}

Vector3 BodyExtent(const KitBody* body)
{
    Vector3 min, max;
    body->GetAabb(min, max);
    return max - min;
}

} // namespace

// "Mass" of the .rde file: -1 keeps the scene's mass (and the instance its
// volume rule, 0.064 x 600), 0 and anything negative or not a number count
// as 0 and give 10, other values replace the mass.
TEST_F(RagdollTest, RdeMassRules)
{
    WriteModelFile("doll.hke", DollScene(ThreeBodies(), ThreeJoints()));
    const struct {
        const char* value;
        float templateMass, bodyMass;
        bool set;
    } cases[] = {
        {"-1", 5.0f, 38.4f, false}, {"0", 0.0f, 10.0f, true},   {"-3", 0.0f, 10.0f, true},
        {"heavy", 0.0f, 10.0f, true}, {"nan", 0.0f, 10.0f, true}, {"7.5", 7.5f, 7.5f, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        WriteText("doll.rde", std::string("[pelvis]\nMass = ") + c.value + "\nFriction = 1.25\n");
        Model* m = NewModel(c.value); // a file name of its own: a template of its own
        RagdollTemplate* t = level->CreateRagdollTemplate(m, "../Data/Models/doll.hke");
        ASSERT_NE(t, nullptr);
        EXPECT_EQ((t->bodies[0].flags & RAGDOLL_TEMPLATE_MASS_SET) != 0, c.set);
        EXPECT_FLOAT_EQ(t->bodies[0].mass, c.templateMass);
        EXPECT_FLOAT_EQ(t->bodies[0].friction, 1.25f);
        EXPECT_FLOAT_EQ(t->bodies[1].friction, 2.5f); // no section: unchanged
        HavokRagdoll* r = level->CreateRagdollInstance(t, m, m->ragdollJoints, 1.0f, -1);
        EXPECT_NEAR(BodyMass(r, 0), c.bodyMass, 1e-3f);
        delete r;
    }
}

// Without the .rde file the scene's mass is not used for an ordinary body:
// the hull's volume times 600 (at least 10); "getmass" bodies take the
// file's mass times the scale cubed; names with "fixed" are pinned.
TEST_F(RagdollTest, TemplateBodyDefaultsAndNameFlags)
{
    mesh.skeleton.bones[4].name = String("arm_getmass");
    mesh.skeleton.bones[0].name = String("root_fixed");
    std::vector<DollBody> bodies = ThreeBodies();
    bodies.push_back({"arm_getmass", {0.5f, 0, 1.5f}, 3.0f});
    bodies.push_back({"root_fixed", {0, 0, 0.5f}, 6.0f});
    WriteModelFile("doll.hke", DollScene(bodies, ThreeJoints()));
    Model* m = ModelWithRagdoll("../Data/Models/doll.hke", 2.0f);
    HavokRagdoll* r = RagdollOf(m);
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(r->bodies.Count(), 5);
    // A 0.4 box at scale 2 is 0.512 cubed units: 307.2.
    EXPECT_NEAR(BodyMass(r, 0), 0.512f * 600.0f, 0.5f);
    EXPECT_NEAR(BodyMass(r, 3), 3.0f * 8.0f, 1e-3f);
    EXPECT_FALSE(r->bodies[0].IsPinned());
    EXPECT_TRUE(r->bodies[4].IsPinned());
    RagdollTemplate* t = level->FindRagdollTemplate(m, "../Data/Models/doll.hke");
    ASSERT_NE(t, nullptr);
    EXPECT_FLOAT_EQ(t->bodies[0].linearDamping, 0.05f);
    EXPECT_FLOAT_EQ(t->bodies[0].angularDamping, 0.05f);
    EXPECT_FLOAT_EQ(t->bodies[0].friction, 2.5f);
    EXPECT_FLOAT_EQ(t->bodies[0].restitution, 0.4f);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(m->ragdollJoints[i].hasBody, 1) << i;
}

// The hull built at scale 1 serves scale 2 from the cache, doubled; the
// cache entry stays at scale 1.
TEST_F(RagdollTest, ScaleTwoHullComesFromTheScaleOneCache)
{
    WriteModelFile("doll.hke", DollScene(ThreeBodies(), ThreeJoints()));
    Model* small = ModelWithRagdoll("../Data/Models/doll.hke", 1.0f);
    ASSERT_NE(RagdollOf(small), nullptr);
    const ConvexHullCache::Entry* entry = physics.HullCache->Find("doll.dhmdl", "pelvis", false);
    ASSERT_NE(entry, nullptr);
    EXPECT_FLOAT_EQ(entry->scale, 1.0f);
    const std::vector<Vector3> cached = entry->vertices;
    const int entries = physics.HullCache->Count();

    Model* big = ModelWithRagdoll("../Data/Models/doll.hke", 2.0f);
    ASSERT_NE(RagdollOf(big), nullptr);
    EXPECT_EQ(level->ragdollTemplates.Count(), 1); // one template for both
    EXPECT_EQ(physics.HullCache->Count(), entries);
    entry = physics.HullCache->Find("doll.dhmdl", "pelvis", false);
    EXPECT_FLOAT_EQ(entry->scale, 1.0f);
    ASSERT_EQ(entry->vertices.size(), cached.size());
    for (size_t i = 0; i < cached.size(); ++i)
        EXPECT_EQ(entry->vertices[i], cached[i]);
    const Vector3 a = BodyExtent(RagdollOf(small)->bodies[0].body);
    const Vector3 b = BodyExtent(RagdollOf(big)->bodies[0].body);
    // The boxes grow from 0.4 to 0.8 (the kit's margin stays the same).
    EXPECT_NEAR(b.x - a.x, 0.4f, 1e-3f);
    EXPECT_NEAR(b.y - a.y, 0.4f, 1e-3f);
    EXPECT_NEAR(b.z - a.z, 0.4f, 1e-3f);
    // Placed at twice the distance too.
    EXPECT_NEAR(RagdollOf(big)->bodies[1].body->GetPosition().z, 3.0f, 1e-3f);
}

// What no template is made of: no file, a body that is no bone, a body
// without vertices, 127 bodies. Refusals leave nothing in the world.
TEST_F(RagdollTest, TemplateRefusals)
{
    std::vector<DollBody> many;
    for (int i = 0; i < 127; ++i) {
        many.push_back({std::string("b").append(std::to_string(i)), {static_cast<float>(i), 0, 0}, 1.0f});
        Bone b;
        b.name = String((std::string("b").append(std::to_string(i))).c_str());
        mesh.skeleton.bones.Push(b);
    }
    std::vector<DollBody> stranger = ThreeBodies();
    stranger.push_back({"tail", {0, 0, 0.2f}, 1.0f});
    std::vector<DollBody> ball = ThreeBodies();
    ball[2].sphere = true;
    const struct {
        const char* name;
        std::vector<DollBody> bodies;
    } cases[] = {{"missing", {}}, {"stranger", stranger}, {"sphere", ball}, {"many", many}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = std::string(c.name) + ".hke";
        if (!c.bodies.empty())
            WriteModelFile(file, DollScene(c.bodies, {}));
        const size_t bodiesBefore = Kit().GetBodies().size();
        Model* m = ModelWithRagdoll(std::string("../Data/Models/").append(file).c_str());
        EXPECT_EQ(m->ragdollHolder, nullptr);
        EXPECT_EQ(level->ragdolls.Count(), 0);
        EXPECT_EQ(level->ragdollTemplates.Count(), 0);
        EXPECT_EQ(Kit().GetBodies().size(), bodiesBefore);
    }
    // 126 bodies are fine.
    many.pop_back();
    WriteModelFile("fine.hke", DollScene(many, {}));
    Model* m = ModelWithRagdoll("../Data/Models/fine.hke");
    ASSERT_NE(RagdollOf(m), nullptr);
    EXPECT_EQ(RagdollOf(m)->bodies.Count(), 126);
    EXPECT_EQ(RagdollOf(m)->FindBody(mesh.BoneCount() - 2), &RagdollOf(m)->bodies[125]);
}

// A scene without bodies gives an empty template and a ragdoll without
// bodies, which enables without effect.
TEST_F(RagdollTest, SceneWithoutBodiesGivesAnEmptyRagdoll)
{
    WriteModelFile("doll.hke", DollScene({}, {}));
    Model* m = ModelWithRagdoll();
    HavokRagdoll* r = RagdollOf(m);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->bodies.Count(), 0);
    r->EnableRagdoll(m->jointMatrices, 15);
    EXPECT_EQ(r->flags & RAGDOLL_ENABLED, RAGDOLL_ENABLED);
    EXPECT_EQ(r->GetCollisionGroup(), 6);
    EXPECT_EQ(gNextRagdollGroup, 0);
}

// Same model file and scene share a template; another model file name
// builds its own.
TEST_F(RagdollTest, TemplatesAreKeptPerModelFileAndScene)
{
    WriteModelFile("doll.hke", DollScene(ThreeBodies(), ThreeJoints()));
    Model* a = NewModel("a.dhmdl");
    Model* b = NewModel("a.dhmdl");
    Model* c = NewModel("c.dhmdl");
    for (Model* m : {a, b, c})
        m->ragdollHolder = gRagdollHooks->Create(m, m->ragdollJoints, "../Data/Models/doll.hke", 1.0f, -1);
    EXPECT_EQ(level->ragdollTemplates.Count(), 2);
    EXPECT_EQ(level->ragdolls.Count(), 3);
    EXPECT_EQ(level->FindRagdollTemplate(a, "../Data/Models/doll.hke"),
              level->FindRagdollTemplate(b, "../Data/Models/doll.hke"));
}

// Multiplayer model files must be the shipped one; gib files in such paths
// are not checked.
TEST_F(RagdollTest, AlteredMultiplayerModelFileIsRefused)
{
    ASSERT_TRUE(gScript.Init());
    gScript.DoString("EXITED = 'no' function Exit() EXITED = 'yes' end "
                     "DMENU = {ShowMenu = function() end} DuskMenu = {} "
                     "function DuskMenu:ShowInfo(a, b) SHOWN = a end");
    const std::vector<uint8_t> scene = DollScene(ThreeBodies(), ThreeJoints());
    WriteModelFile("mp-model-doll.hke", scene);
    ASSERT_NO_THROW(std::filesystem::create_directories(dir.Path("data/models/mp-model-x")));
    WriteModelFile("mp-model-x/gib.hke", scene);
    Model* m = NewModel();
    engine.state = Engine::StateDedicatedServer;
    testing::internal::CaptureStderr();
    EXPECT_EQ(level->CreateRagdollTemplate(m, "../Data/Models/mp-model-doll.hke"), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Critical error: error in ragdoll hke!!!\n");
    EXPECT_STREQ(gScript.GetGlobals().GetField("EXITED").ToString(), "yes");
    engine.state = 2;
    EXPECT_EQ(level->CreateRagdollTemplate(m, "../Data/Models/mp-model-doll.hke"), nullptr);
    EXPECT_STREQ(gScript.GetGlobals().GetField("SHOWN").ToString(), "Critical error: error in ragdoll hke!!!");
    // A missing file is refused without a word.
    EXPECT_EQ(level->CreateRagdollTemplate(m, "../Data/Models/mp-model-none.hke"), nullptr);
    EXPECT_NE(level->CreateRagdollTemplate(m, "../Data/Models/mp-model-x/gib.hke"), nullptr);
    engine.state = 0;
    gScript.Close();
}

// A physics object of kind 15 joins the model's template hulls in one body.
TEST_F(RagdollTest, ModelPhysicsObjectFromTheSceneTemplate)
{
    WriteModelFile("doll.hke", DollScene(ThreeBodies(), ThreeJoints()));
    Model* m = NewModel();
    PhysicsObject* o = pw->CreatePhysicsObject(Vector3(1, 2, 3), Quaternion(1, 0, 0, 0), 15, m, 10.0f, -1, false);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(m->physicsObject, o);
    EXPECT_EQ(o->type, 15);
    EXPECT_FLOAT_EQ(o->size, 10.0f);
    // Three 0.4 boxes: 0.192 cubed units, 115.2 by the volume rule.
    EXPECT_NEAR(o->originalMass, 3 * 0.064f * 600.0f, 0.5f);
    ASSERT_NE(o->body, nullptr);
    EXPECT_TRUE(o->body->IsInWorld());
    EXPECT_EQ(o->body->GetFilterInfo(), 3u);
    EXPECT_EQ(o->body->GetPropertyPointer<Entity>(KIT_PROPERTY_OWNER), m);
    Vector3 min, max;
    o->body->GetAabb(min, max);
    // Each hull stays in its own body frame at the object's origin.
    EXPECT_NEAR(max.z - min.z, 0.4f, 0.1f);
    PhysicsObjectLink::Get()->DeleteObject(o);
    m->physicsObject = nullptr;
    // Not a model: nothing.
    EXPECT_EQ(pw->CreatePhysicsObject(Vector3(0, 0, 0), Quaternion(1, 0, 0, 0), 15, nullptr, 1.0f, -1, false),
              nullptr);
}
