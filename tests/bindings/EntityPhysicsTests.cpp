/*
 * Tests the ENTITY.PO_* script entries that reach an entity's physics object. Each test builds
 * entities through BindingFixture, runs Lua through Po or Run, and checks either the shown result
 * or the text FakeObjects records for each hook call. SetUp installs FakeObjects and FakeBodyState
 * as the script hooks and registers FakeObjects::body as the one live body. Tests that create
 * bodies point gPhysicsHooks at a FakeObjectFactory. Entities given a physics object are listed in
 * withBody so TearDown can clear their pointers, which address plain ints, before the base fixture
 * tears down.
 */
#include "bindings/BindingFixture.h"

#include "bindings/ScriptPhysicsObjectHooks.h"
#include "bindings/ScriptLibraries.h"
#include "models/Model.h"
#include "world/PhysicsHooks.h"
#include "world/WorldMesh.h"

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// The printf format attribute lets the compiler check each call's arguments against its format
// string.
std::string Text(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Text(const char* format, ...)
{
    // vsnprintf cuts output longer than 255 characters and always terminates the buffer; every
    // message built here is far shorter.
    char text[256];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    return text;
}

// %g drops trailing zeros, so Vector3(1, 2, 3) becomes "1 2 3", the form the expected call strings
// use.
std::string V(const Vector3& v)
{
    return Text("%g %g %g", v.x, v.y, v.z);
}

const char* On(bool b)
{
    return b ? "on" : "off";
}

// Stands in for the physics objects: keeps the state the entries write
// directly and records every operation handed over.
class FakeObjects : public ScriptPhysicsObjectHooks {
public:
    // Fixed answer that QueriesGiveTheObjectsAnswers reads back as "1.5" through
    // PO_GetMaxSphereRay.
    float GetMaxSphereRay(PhysicsObject*) override { return 1.5f; }
    void Activate(PhysicsObject*, bool on) override { Note(Text("activate %s", On(on))); }
    bool IsActive(PhysicsObject*) override { return true; }
    void Enable(PhysicsObject*, bool on) override { Note(Text("enable %s", On(on))); }
    void SetMonsterMovement(PhysicsObject*, const Vector3& v) override { Note("move " + V(v)); }
    void SetMonsterMovementConst(PhysicsObject*, float value, bool flag) override
    {
        Note(Text("monster const %g %s", value, On(flag)));
    }
    void Rotate(PhysicsObject*, const Vector3& v) override { Note("rotate " + V(v)); }
    // Stored in sight rather than noted, so tests can check the four values on their own while
    // calls stays untouched; the order is the hook's own: range, nearDistance, half, vertical.
    void SetSightParams(PhysicsObject*, float range, float nearDistance, float half, float vertical) override
    {
        sight = {range, nearDistance, half, vertical};
    }
    // Distinct fixed vectors let a test tell the floor and head answers apart, and tell a body's
    // floor from the entity's own position.
    Vector3 GetPawnFloorPos(PhysicsObject*) override { return Vector3(1, 2, 3); }
    Vector3 GetPawnHeadPos(PhysicsObject*) override { return Vector3(4, 5, 6); }
    void SetPawnHeadPos(PhysicsObject*, const Vector3& v) override { Note("head " + V(v)); }
    void Hit(PhysicsObject*, const Vector3& p, const Vector3& i) override { Note("hit " + V(p) + " " + V(i)); }
    void AccumulateRotation(PhysicsObject*, const Vector3& a, const Vector3& b) override
    {
        Note("accumulate " + V(a) + " " + V(b));
    }
    void Impulse(PhysicsObject*, const Vector3& p, const Vector3& i) override { Note("impulse " + V(p) + " " + V(i)); }
    void EnableGravity(PhysicsObject*, bool on) override { Note(Text("gravity %s", On(on))); }
    void SetGravity(PhysicsObject*, const Vector3& v) override { Note("own gravity " + V(v)); }
    void EnableSpeedDamping(PhysicsObject*, bool on, float a, float b, float c) override
    {
        Note(Text("speed damping %s %g %g %g", On(on), a, b, c));
    }
    void MaintainLinearMovement(PhysicsObject*, bool on, const Vector3& d, bool byVelocity) override
    {
        Note(Text("linear %s ", On(on)) + V(d) + " " + On(byVelocity));
    }
    void MaintainPosition(PhysicsObject*, bool on, const Vector3& t, float s) override
    {
        Note(Text("position %s ", On(on)) + V(t) + Text(" %g", s));
    }
    void MaintainVelocity(PhysicsObject*, bool on, const Vector3& t, float s) override
    {
        Note(Text("velocity %s ", On(on)) + V(t) + Text(" %g", s));
    }
    void MaintainAngularVelocity(PhysicsObject*, bool on, const Vector3& t, float s) override
    {
        Note(Text("angular %s ", On(on)) + V(t) + Text(" %g", s));
    }
    void SetAsTransporter(PhysicsObject*, bool on, const Vector3& v, float f) override
    {
        Note(Text("transporter %s ", On(on)) + V(v) + Text(" %g", f));
    }
    void SetFreedomOfRotation(PhysicsObject*, int mode, float f) override { Note(Text("freedom %d %g", mode, f)); }
    void SetFriction(PhysicsObject*, float f) override { Note(Text("friction %g", f)); }
    void SetRestitution(PhysicsObject*, float f) override { Note(Text("restitution %g", f)); }
    void SetMass(PhysicsObject*, float f) override { Note(Text("mass %g", f)); }
    float GetMass(PhysicsObject*) override { return 80.0f; }
    void ScaleInertiaTensor(PhysicsObject*, float f) override { Note(Text("inertia %g", f)); }
    void SetHardDeactivator(PhysicsObject*) override { Note("hard deactivator"); }
    void SetRagdollMass(Entity*, float f) override { Note(Text("ragdoll mass %g", f)); }
    void ScaleRagdollInertia(Entity*, float f) override { Note(Text("ragdoll inertia %g", f)); }
    // Flags and action bits are held, not noted, so the read-modify-write done by the flag and
    // action entries shows up as the final value of flags or actions.
    uint32_t GetFlags(PhysicsObject*) override { return flags; }
    void SetFlags(PhysicsObject*, uint32_t f) override { flags = f; }
    int GetCollisionGroup(PhysicsObject*) override { return group; }
    // Kept in group as well as noted, so a later PO_GetCollisionGroup reads back what was set;
    // group starts at 3 so a refused set is visible.
    void SetCollisionGroup(PhysicsObject*, int g) override
    {
        group = g;
        Note(Text("group %d", g));
    }
    void SetLinearDamping(PhysicsObject*, float f) override { Note(Text("linear damping %g", f)); }
    void SetAngularDamping(PhysicsObject*, float f) override { Note(Text("angular damping %g", f)); }
    float GetLinearDamping(PhysicsObject*) override { return 0.25f; }
    float GetAngularDamping(PhysicsObject*) override { return 0.5f; }
    void SetPlayerFlying(PhysicsObject*, float f) override { Note(Text("player flying %g", f)); }
    void SetPinned(PhysicsObject*, bool on) override { Note(Text("pinned %s", On(on))); }
    bool IsPinned(PhysicsObject*) override { return true; }
    // Records the two probe distances; PO_IsFlying answers the inverse of groundBelow, so
    // returning true here shows as "false".
    bool IsFlying(PhysicsObject*, float down, float up) override
    {
        Note(Text("probe %g %g", down, up));
        return groundBelow;
    }
    // Always on a floor with normal (0, 0, 1), which QueriesGiveTheObjectsAnswers expects as
    // "true,0,0,1".
    bool IsOnFloor(PhysicsObject*, Vector3& normal) override
    {
        normal = Vector3(0.0f, 0.0f, 1.0f);
        return true;
    }
    bool IsOnLadder(PhysicsObject*) override { return true; }
    uint32_t GetActionBits(PhysicsObject*) override { return actions; }
    void SetActionBits(PhysicsObject*, uint32_t bits) override { actions = bits; }
    void MoveCenterOfMass(PhysicsObject*, const Vector3& v) override { Note("centre " + V(v)); }
    // Returns the address of body, the one address SetUp registers as live in FakeBodyState.
    void* GetPhysicsBody(PhysicsObject*) override { return &body; }
    // Both trace hooks note their endpoints, so tests can tell whether an entry traced the
    // entity's own body or the level mesh.
    bool LineTrace(PhysicsObject*, const Vector3& from, const Vector3& to, ScriptTraceHit& hit) override
    {
        Note("trace " + V(from) + " " + V(to));
        return Answer(hit);
    }
    bool LineTraceLevelMesh(World*, WorldMesh*, const Vector3& from, const Vector3& to, ScriptTraceHit& hit) override
    {
        Note("level trace " + V(from) + " " + V(to));
        return Answer(hit);
    }
    void SetPlayerShocked(PhysicsObject*) override { Note("shocked"); }
    bool JumpedInLastAction(PhysicsObject*) override { return true; }
    bool IsFixed(PhysicsObject*) override { return false; }
    void SetMissile(PhysicsObject*, int kind) override { Note(Text("missile %d", kind)); }
    void HideFromPrediction(PhysicsObject*) override { Note("hidden"); }

    // Shared by both trace hooks. When traceHits is false the trace misses and leaves hit
    // untouched. Otherwise it reports distance 2 at (1, 0, 0) with normal (-1, 0, 0), the live
    // body and the current owner, read back as "true,2,1,0,0,-1,0,0,...".
    bool Answer(ScriptTraceHit& hit)
    {
        if (!traceHits)
            return false;
        hit.distance = 2.0f;
        hit.point = Vector3(1, 0, 0);
        hit.normal = Vector3(-1, 0, 0);
        hit.body = &body;
        hit.owner = owner;
        return true;
    }
    void Note(const std::string& call) { calls.push_back(call); }

    // One formatted line per hook call, in the order the entries made them; tests clear it between
    // cases.
    std::vector<std::string> calls;
    std::vector<float> sight;
    uint32_t flags = 0;
    uint32_t actions = 0;
    int group = 3;
    int body = 0;
    // groundBelow and traceHits steer the probe and trace answers; owner is what a trace hit
    // reports as the hit entity, null by default.
    bool groundBelow = true;
    bool traceHits = true;
    Entity* owner = nullptr;
};

// Whether the body is in the physics world, and its type; the live-body
// registry knows one body.
class FakeBodyState : public ScriptPhysicsHooks {
public:
    // PO_Enable compares against this, so flipping enabled decides whether an enable call reaches
    // FakeObjects.
    bool IsEnabled(PhysicsObject*) override { return enabled; }
    int GetType(PhysicsObject*) override { return 100; }
    // A null body is never live, even while liveBody is null too, so clearing liveBody makes every
    // body unknown.
    bool IsLiveBody(const void* body) override { return body && body == liveBody; }
    bool enabled = true;
    const void* liveBody = nullptr;
};

// The World's road to a physics engine: makes a stand-in object per call.
class FakeObjectFactory : public NullPhysicsHooks {
public:
    bool HasPhysicsEngine() override { return hasEngine; }
    // Each call appends "kind size group notAdded", so a test sees the defaults an entry passes,
    // e.g. "0 -1 -1 off" for PO_Create with no arguments.
    PhysicsObject* CreatePhysicsObject(World*, Entity*, const Vector3&, const Quaternion&, int kind, float size,
                                       int group, bool notAdded) override
    {
        made.push_back(Text("%d %g %d %s", kind, size, group, On(notAdded)));
        // Alternates between the two ints in objects, so two creates in a row give different
        // pointers, which CreateReplacesTheBodyAndPassesItsDefaults relies on; refuse makes
        // creation fail with null.
        return refuse ? nullptr : reinterpret_cast<PhysicsObject*>(&objects[made.size() % 2]);
    }
    // Counts deletions only; which pointer is deleted is not checked.
    void DeletePhysicsObject(PhysicsObject*) override { ++deleted; }

    std::vector<std::string> made;
    int objects[2] = {};
    int deleted = 0;
    bool hasEngine = true;
    bool refuse = false;
};

class EntityPhysics : public BindingFixture {
protected:
    // The hooks are installed after the base SetUp, and liveBody is pointed at objects.body so
    // PO_GetPhysicsBody and trace hits yield userdata.
    void SetUp() override
    {
        BindingFixture::SetUp();
        ScriptPhysicsObjectHooks::Set(&objects);
        ScriptPhysicsHooks::Set(&state);
        state.liveBody = &objects.body;
    }
    // Pointers set in tests address plain ints such as token or factory.objects. They are cleared
    // from entities, the model's ragdollHolder and the engine's netManager before the base
    // TearDown, and the global hooks are reset so the next test starts with none.
    void TearDown() override
    {
        for (Entity* e : withBody)
            e->physicsObject = nullptr;
        if (model)
            model->ragdollHolder = nullptr;
        engine.netManager = nullptr;
        gPhysicsHooks = nullptr;
        ScriptPhysicsObjectHooks::Set(nullptr);
        BindingFixture::TearDown();
    }

    // A plain entity with a stand-in physics object, by index as text.
    std::string NewEntityWithBody()
    {
        Entity* e = NewEntity();
        // Every entity made here shares the address of token as its object; the hooks ignore the
        // pointer, so one address serves all.
        e->physicsObject = reinterpret_cast<PhysicsObject*>(&token);
        withBody.push_back(e);
        return std::to_string(e->index);
    }

    // Show(ENTITY.<entry>(<arguments>)).
    std::string Po(const std::string& entry, const std::string& arguments)
    {
        return Shown("ENTITY." + entry + "(" + arguments + ")");
    }

    FakeObjects objects;
    FakeBodyState state;
    std::vector<Entity*> withBody;
    Model* model = nullptr;
    // Its address, not its value, is what tests hand out as object, ragdoll holder and network
    // manager pointers.
    int token = 0;
};

// Every entry with its arguments after the entity and what an absent entity
// or object answers.
struct AbsentCase {
    // extra is appended after the entity argument, so it starts with a comma when not empty;
    // expected is the shown text of the entry's results, empty for entries that return nothing.
    const char* entry;
    const char* extra;
    const char* expected;
};
// The absent answers are neutral: false for tests, 0 or a zero vector for numbers, nil for the
// body, -1 for the type, and true for PO_IsFixed. PO_IsOnFloor still returns a normal, (0, 1, 0).
// PO_GetPawnFloorPos is left out, since a body-less entity answers with its own position.
const AbsentCase kAbsentCases[] = {
    {"PO_Exist", "", "false"},
    {"PO_Create", ", 100, 2, 5, true", ""},
    {"PO_GetMaxSphereRay", "", "0"},
    {"PO_Remove", "", ""},
    {"PO_Activate", ", true", ""},
    {"PO_IsActive", "", "false"},
    {"PO_Enable", ", false", ""},
    {"PO_IsEnabled", "", "false"},
    {"PO_Move", ", 1, 2, 3", ""},
    {"PO_SetMonsterMovementConst", ", 1, true", ""},
    {"PO_Rotate", ", 1, 2, 3", ""},
    {"PO_SetSightParams", ", 10, 1, 90, 45", ""},
    {"PO_GetPawnHeadPos", "", "0,0,0"},
    {"PO_SetPawnHeadPos", ", 1, 2, 3", ""},
    {"PO_Hit", ", 0, 0, 0, 1, 0, 0", ""},
    {"PO_AccumulateRotation", ", 0, 0, 0, 1, 0, 0", ""},
    {"PO_Impulse", ", 0, 0, 0, 1, 0, 0", ""},
    {"PO_EnableGravity", ", false", ""},
    {"PO_SetGravity", ", 0, -9, 0", ""},
    {"PO_EnableSpeedDamping", "", ""},
    {"PO_MaintainLinearMovement", "", ""},
    {"PO_MaintainPosition", ", true, 1, 2, 3", ""},
    {"PO_MaintainVelocity", ", true, 1, 2, 3", ""},
    {"PO_MaintainAngularVelocity", ", true, 1, 2, 3", ""},
    {"PO_SetAsTransporter", ", true, 1, 2, 3", ""},
    {"PO_SetFreedomOfRotation", ", 4, 2", ""},
    {"PO_SetFriction", ", 1", ""},
    {"PO_SetMass", ", 5", ""},
    {"PO_GetMass", "", "0"},
    {"PO_ScaleInertiaTensor", ", 2", ""},
    {"PO_SetHardDeactivator", "", ""},
    {"PO_SetRestitution", ", 1", ""},
    {"PO_SetMonsterType", "", ""},
    {"PO_GetCollisionGroup", "", "0"},
    {"PO_SetCollisionGroup", ", 4", ""},
    {"PO_SetLinearDamping", ", 1", ""},
    {"PO_SetAngularDamping", ", 1", ""},
    {"PO_GetLinearDamping", "", "0"},
    {"PO_GetAngularDamping", "", "0"},
    {"PO_SetFlying", ", true", ""},
    {"PO_SetPlayerFlying", ", 1", ""},
    {"PO_SetEntitySteered", "", ""},
    {"PO_SetMovedByExplosions", "", ""},
    {"PO_SetPinned", ", true", ""},
    {"PO_IsPinned", "", "false"},
    {"PO_IsFlying", "", "false"},
    {"PO_IsOnFloor", "", "false,0,1,0"},
    {"PO_AddAction", ", 4", ""},
    {"PO_RemoveAction", ", 4", ""},
    {"PO_GetAction", "", "0"},
    {"PO_SetAction", ", 4", ""},
    {"PO_IsActionState", ", 4", "false"},
    {"PO_MoveCenterOfMass", ", 1, 2, 3", ""},
    {"PO_GetPhysicsBody", "", "nil"},
    {"PO_LineTrace", ", 0, 0, -5, 0, 0, 5", "false"},
    {"PO_SetPlayerShocked", "", ""},
    {"PO_GetType", "", "-1"},
    {"PO_JumpedInLastAction", "", "false"},
    {"PO_IsFixed", "", "true"},
    {"PO_SetGrenade", "", ""},
    {"PO_SetMissile", ", 2", ""},
    {"PO_IsOnLadder", "", "false"},
    {"PO_HideFromPrediction", "", ""},
};

TEST_F(EntityPhysics, MissingEntityOrObjectAnswersAsNothingThere)
{
    // Releasing an entity and then deleting delayed entities leaves an index that names no entity,
    // one of the cases below.
    int released = NewEntity()->index;
    gScript.DoString("ENTITY.Release(%d)", released);
    world.DeleteDelayedEntities();
    Entity* plain = NewEntity();
    // The indices cover zero, a negative, one past the largest 32-bit int, an unused index, the
    // released one, nil, NaN from 0/0 and a real entity without an object; the inner check after
    // the loop also calls each entry with no argument at all.
    const std::string indices[] = {"0",        "-1",  "2147483648", "99999", std::to_string(released),
                                   "nil",      "0/0", std::to_string(plain->index)};
    for (const AbsentCase& c : kAbsentCases) {
        for (const std::string& index : indices)
            EXPECT_EQ(Po(c.entry, index + c.extra), c.expected) << c.entry << "(" << index << c.extra << ")";
        EXPECT_EQ(Po(c.entry, ""), c.expected) << c.entry;
    }
    // No case may reach the hooks, and PO_Create must not give the plain entity a body, since
    // gPhysicsHooks is not set in this test.
    EXPECT_TRUE(objects.calls.empty());
    EXPECT_TRUE(objects.sight.empty());
    EXPECT_EQ(plain->physicsObject, nullptr);
    // The floor of a body-less entity is its own position; a missing one has none.
    plain->position = Vector3(7, 8, 9);
    // The shown result joins values with commas, so the position comes back as "7,8,9".
    EXPECT_EQ(Po("PO_GetPawnFloorPos", std::to_string(plain->index)), "7,8,9");
    for (const std::string& index : indices) {
        if (index != std::to_string(plain->index)) {
            EXPECT_EQ(Po("PO_GetPawnFloorPos", index), "0,0,0") << index;
        }
    }
}

// Until the physics objects are installed, an entity's object answers as an
// absent one would.
TEST_F(EntityPhysics, UninstalledHooksAnswerAsAnAbsentObject)
{
    // Both hook sets are cleared after SetUp installed them, but the entity made next still holds
    // an object pointer.
    ScriptPhysicsObjectHooks::Set(nullptr);
    ScriptPhysicsHooks::Set(nullptr);
    std::string i = NewEntityWithBody();
    for (const AbsentCase& c : kAbsentCases) {
        // Removal and creation change what the entity holds: below.
        std::string entry = c.entry;
        if (entry == "PO_Exist" || entry == "PO_Remove" || entry == "PO_Create")
            continue;
        EXPECT_EQ(Po(c.entry, i + c.extra), c.expected) << c.entry;
    }
    // PO_Exist answers from the entity's own pointer, so it is still true; the floor is then the
    // zero vector, not the entity's position as for a body-less entity.
    EXPECT_EQ(Po("PO_Exist", i), "true");
    EXPECT_EQ(Po("PO_GetPawnFloorPos", i), "0,0,0");
    // Removal clears the entity's pointer even without hooks installed.
    Po("PO_Remove", i);
    EXPECT_EQ(Po("PO_Exist", i), "false");
}

TEST_F(EntityPhysics, PushesOutsideTheSaneRangeAreIgnored)
{
    std::string i = NewEntityWithBody();
    // push is the last three arguments; applied tells whether that vector reaches the hook.
    struct Case {
        const char* push;
        bool applied;
    } cases[] = {
        {"0.01, 0, 0", false}, {"0, 0, -0.01", false},  {"10000, 0, 0", false}, {"0, 6000, 8000", false},
        {"0/0, 0, 0", false},  {"1/0, 0, 0", false},    {"0, 0, 0", false},     {"1, 0, 0", true},
        {"0.02, 0, 0", true},  {"9999, 0, 0", true},    {"0, 0.006, 0.008", false},
    };
    // The three entries share one check on the push vector: from the cases, its length must be
    // finite, above 0.01 and below 10000. (0, 0.006, 0.008) has length exactly 0.01 and (0, 6000,
    // 8000) exactly 10000, so both are dropped, while 0.02 and 9999 pass; the sign of a component
    // does not matter.
    for (const char* entry : {"PO_Impulse", "PO_Hit", "PO_AccumulateRotation"}) {
        for (const Case& c : cases) {
            objects.calls.clear();
            Po(entry, i + ", 1, 2, 3, " + c.push);
            EXPECT_EQ(objects.calls.size(), c.applied ? 1u : 0u) << entry << " " << c.push;
        }
    }
    objects.calls.clear();
    // The first three arguments, the point, pass through unchanged next to the push.
    Po("PO_Impulse", i + ", 1, 2, 3, 0, 1, 0");
    Po("PO_AccumulateRotation", i + ", 4, 5, 6, 0, 0, 2");
    const std::vector<std::string> expected = {"impulse 1 2 3 0 1 0", "accumulate 4 5 6 0 0 2"};
    EXPECT_EQ(objects.calls, expected);
}

// The bindings set the sight themselves: a new body sees 22 units every way
// (half-angles of pi/2 switch the angular tests off); degrees become radians,
// the field of view halved.
TEST_F(EntityPhysics, SightValuesAfterCreateAndSetSightParams)
{
    // Assigned before PO_Create, which needs gPhysicsHooks to make an object; TearDown clears it
    // again.
    FakeObjectFactory factory;
    gPhysicsHooks = &factory;
    Entity* e = NewEntity();
    withBody.push_back(e);
    std::string i = std::to_string(e->index);
    Po("PO_Create", i);
    ASSERT_EQ(Po("PO_Exist", i), "true");
    // Values are in the order SetSightParams stores them; 1.5707964 is pi/2 as a float. Creation
    // also activates the new object once.
    EXPECT_EQ(objects.sight, (std::vector<float>{22.0f, 1.5707964f, 6.0f, 1.5707964f}));
    EXPECT_EQ(objects.calls, std::vector<std::string>{"activate on"});

    // With no arguments the defaults are range 20, near distance 2 and angles pi/2 and pi. Given
    // in degrees, the horizontal field is halved before conversion: 90 becomes 45 degrees,
    // 0.78539819 radians. The vertical angle is converted unhalved, so 45 gives the same
    // 0.78539819.
    struct Case {
        const char* arguments;
        std::vector<float> sight;
    } cases[] = {
        {"", {20.0f, 2.0f, 1.5707964f, 3.1415927f}},
        {", 30, 3, 90", {30.0f, 3.0f, 0.78539819f, 3.1415927f}},
        {", 30, 3, 90, 45", {30.0f, 3.0f, 0.78539819f, 0.78539819f}},
        {", 5, 1, 0, 0", {5.0f, 1.0f, 0.0f, 0.0f}},
    };
    // Each call overwrites all four stored values, so every case is checked on its own.
    for (const Case& c : cases) {
        Po("PO_SetSightParams", i + c.arguments);
        ASSERT_EQ(objects.sight.size(), 4u);
        for (size_t k = 0; k < 4; ++k)
            EXPECT_FLOAT_EQ(objects.sight[k], c.sight[k]) << c.arguments << " value " << k;
    }
}

TEST_F(EntityPhysics, CreateReplacesTheBodyAndPassesItsDefaults)
{
    FakeObjectFactory factory;
    gPhysicsHooks = &factory;
    Entity* e = NewEntity();
    withBody.push_back(e);
    std::string i = std::to_string(e->index);
    // The first create has no prior body; the second deletes the first before making the new one,
    // so deleted becomes 1 and each new object is activated.
    Po("PO_Create", i);
    PhysicsObject* first = e->physicsObject;
    Po("PO_Create", i + ", 100, 2.5, 7, true");
    EXPECT_NE(e->physicsObject, first);
    // A create with no arguments passes kind 0, size -1, group -1 and notAdded false; explicit
    // values pass through as given.
    EXPECT_EQ(factory.made, (std::vector<std::string>{"0 -1 -1 off", "100 2.5 7 on"}));
    EXPECT_EQ(factory.deleted, 1);
    EXPECT_EQ(objects.calls, (std::vector<std::string>{"activate on", "activate on"}));
    // The type comes from FakeBodyState, which answers 100 for any object.
    EXPECT_EQ(Po("PO_GetType", i), "100");

    // A refused body, or no physics engine, leaves the entity without one.
    objects.calls.clear();
    objects.sight.clear();
    // The refused create still deletes the body the entity held, making deleted 2; with no engine
    // there is no body left to delete. Neither path activates an object or sets sight.
    factory.refuse = true;
    Po("PO_Create", i);
    EXPECT_EQ(Po("PO_Exist", i), "false");
    factory.refuse = false;
    factory.hasEngine = false;
    Po("PO_Create", i);
    EXPECT_EQ(Po("PO_Exist", i), "false");
    EXPECT_TRUE(objects.calls.empty());
    EXPECT_TRUE(objects.sight.empty());

    factory.hasEngine = true;
    // This create makes a body without deleting one, and PO_Remove deletes it, bringing the count
    // to 3.
    Po("PO_Create", i);
    Po("PO_Remove", i);
    EXPECT_EQ(Po("PO_Exist", i), "false");
    EXPECT_EQ(factory.deleted, 3);
}

TEST_F(EntityPhysics, CollisionGroupZeroIsRefused)
{
    std::string i = NewEntityWithBody();
    // Both an explicit 0 and a call with no group are refused, leaving the starting 3 and making
    // no hook call.
    Po("PO_SetCollisionGroup", i + ", 0");
    Po("PO_SetCollisionGroup", i);
    EXPECT_EQ(Po("PO_GetCollisionGroup", i), "3");
    // Only a non-zero group reaches the hook, and it is read back through GetCollisionGroup.
    Po("PO_SetCollisionGroup", i + ", 26");
    EXPECT_EQ(Po("PO_GetCollisionGroup", i), "26");
    EXPECT_EQ(objects.calls, std::vector<std::string>{"group 26"});
}

TEST_F(EntityPhysics, FlagEntriesSwitchTheirBits)
{
    std::string i = NewEntityWithBody();
    // Each case sets flags to before, runs one entry and checks only the resulting bits; call is a
    // format whose %s takes the entity index.
    struct Case {
        const char* call;
        uint32_t before;
        uint32_t after;
    } cases[] = {
        {"PO_SetMonsterType(%s)", 0, 0x2},
        {"PO_SetMonsterType(%s, false)", 0, 0x2},  // no entry clears it
        {"PO_SetFlying(%s, true)", 0x1, 0x801},
        {"PO_SetFlying(%s)", 0x801, 0x1},
        {"PO_SetEntitySteered(%s)", 0, 0x400},
        {"PO_SetEntitySteered(%s, false)", 0x402, 0x2},
        {"PO_SetMovedByExplosions(%s)", 0, 0x1000},
        {"PO_SetMovedByExplosions(%s, true)", 0x1800, 0x800},
        {"PO_SetGrenade(%s)", 0, 0x20},
        {"PO_SetGrenade(%s, false)", 0x22, 0x2},
    };
    // Each entry adds or removes only its own bit and keeps the rest. PO_SetFlying sets 0x800
    // given true and clears it with no flag, so 0x801 becomes 0x1. PO_SetMonsterType sets 0x2
    // whatever its argument. PO_SetEntitySteered and PO_SetGrenade set their bit with no flag.
    // PO_SetMovedByExplosions clears 0x1000 given true and sets it with no flag.
    for (const Case& c : cases) {
        objects.flags = c.before;
        char call[100];
        snprintf(call, sizeof(call), c.call, i.c_str());
        Run((std::string("ENTITY.") + call).c_str());
        EXPECT_EQ(objects.flags, c.after) << call;
    }
}

// Action bits live in FakeObjects::actions, so Add and Remove read them, change the given bits and
// write them back.
TEST_F(EntityPhysics, ActionBits)
{
    std::string i = NewEntityWithBody();
    Po("PO_AddAction", i + ", 4");
    // IsActionState is true when any bit of its mask is set: 4 & 6 is 4, so true; after removing 4
    // nothing is set, so false.
    EXPECT_EQ(Po("PO_IsActionState", i + ", 6"), "true");
    Po("PO_RemoveAction", i + ", 4");
    EXPECT_EQ(Po("PO_IsActionState", i + ", 6"), "false");
    // SetAction replaces the bits: 9 (binary 1001) with 2 added gives 11 (1011). With no mask,
    // IsActionState tests nothing and answers false, and SetAction with no value clears every bit.
    Po("PO_SetAction", i + ", 9");
    Po("PO_AddAction", i + ", 2");
    EXPECT_EQ(Po("PO_GetAction", i), "11");
    EXPECT_EQ(Po("PO_IsActionState", i), "false");
    Po("PO_SetAction", i);
    EXPECT_EQ(Po("PO_GetAction", i), "0");
}

// What each entry hands to the object, with its defaults and with values.
TEST_F(EntityPhysics, EntriesPassTheirArguments)
{
    // Each case runs one entry on an entity with an object and expects no result and exactly one
    // hook call, formatted as FakeObjects notes it.
    std::string i = NewEntityWithBody();
    struct Case {
        const char* arguments;
        const char* entry;
        const char* call;
    } cases[] = {
        {"", "PO_Activate", "activate off"},
        {", 1, 2, 3", "PO_Move", "move 1 2 3"},
        {"", "PO_SetMonsterMovementConst", "monster const 0.5 off"},
        {", 2, true", "PO_SetMonsterMovementConst", "monster const 2 on"},
        {", 0, 1", "PO_Rotate", "rotate 0 1 0"},
        {", 1, 2, 3", "PO_SetPawnHeadPos", "head 1 2 3"},
        {", 0, 0, 0, 3, 4, 0", "PO_Hit", "hit 0 0 0 3 4 0"},
        {"", "PO_EnableGravity", "gravity on"},
        {", 0, -9", "PO_SetGravity", "own gravity 0 -9 0"},
        {"", "PO_EnableSpeedDamping", "speed damping on 70 50 0.01"},
        {", false, 1, 2, 3", "PO_EnableSpeedDamping", "speed damping off 1 2 3"},
        {"", "PO_MaintainLinearMovement", "linear on 0 1 0 off"},
        {", false, 1, 0, 0, true", "PO_MaintainLinearMovement", "linear off 1 0 0 on"},
        {"", "PO_MaintainPosition", "position on 0 0 0 1"},
        {", false, 1, 2, 3, 4", "PO_MaintainVelocity", "velocity off 1 2 3 4"},
        {", true, 0, 1", "PO_MaintainAngularVelocity", "angular on 0 1 0 1"},
        {"", "PO_SetAsTransporter", "transporter on 0 0 0 0.1"},
        {"", "PO_SetFreedomOfRotation", "freedom 0 1"},
        {", 4, 2", "PO_SetFreedomOfRotation", "freedom 4 2"},
        {"", "PO_SetFriction", "friction 0"},
        {", 0.5", "PO_SetRestitution", "restitution 0.5"},
        {", 70", "PO_SetMass", "mass 70"},
        {"", "PO_ScaleInertiaTensor", "inertia 0"},
        {"", "PO_SetHardDeactivator", "hard deactivator"},
        {"", "PO_SetLinearDamping", "linear damping 0.001"},
        {"", "PO_SetAngularDamping", "angular damping 0.001"},
        {", 3", "PO_SetPlayerFlying", "player flying 3"},
        {"", "PO_SetPinned", "pinned off"},
        {", 1, 2", "PO_MoveCenterOfMass", "centre 1 2 0"},
        {"", "PO_SetPlayerShocked", "shocked"},
        {"", "PO_HideFromPrediction", "hidden"},
    };
    // Cases with no arguments show the defaults. PO_Activate passes off, PO_EnableGravity on, and
    // PO_EnableSpeedDamping on, 70, 50 and 0.01. PO_MaintainLinearMovement passes direction (0, 1,
    // 0). A missing vector component, as in PO_Rotate(0, 1) or PO_MoveCenterOfMass(1, 2), is
    // passed as 0.
    for (const Case& c : cases) {
        objects.calls.clear();
        EXPECT_EQ(Po(c.entry, i + c.arguments), "") << c.entry;
        EXPECT_EQ(objects.calls, std::vector<std::string>{c.call}) << c.entry << c.arguments;
    }
}

TEST_F(EntityPhysics, QueriesGiveTheObjectsAnswers)
{
    std::string i = NewEntityWithBody();
    struct Case {
        const char* entry;
        const char* expected;
    } cases[] = {
        {"PO_Exist", "true"},           {"PO_GetMaxSphereRay", "1.5"},    {"PO_IsActive", "true"},
        {"PO_IsEnabled", "true"},       {"PO_GetPawnFloorPos", "1,2,3"}, {"PO_GetPawnHeadPos", "4,5,6"},
        {"PO_GetMass", "80"},           {"PO_GetLinearDamping", "0.25"},  {"PO_GetAngularDamping", "0.5"},
        {"PO_IsPinned", "true"},        {"PO_IsOnFloor", "true,0,0,1"},   {"PO_GetType", "100"},
        {"PO_JumpedInLastAction", "true"}, {"PO_IsFixed", "false"},       {"PO_IsOnLadder", "true"},
        {"PO_GetPhysicsBody", "userdata: "},
    };
    // rfind at position 0 tests for a prefix, so the body case need only start with "userdata: ",
    // whatever address follows.
    for (const Case& c : cases)
        EXPECT_EQ(Po(c.entry, i).rfind(c.expected, 0), 0u) << c.entry << ": " << Po(c.entry, i);
    // type() confirms the body is a real userdata, not a string that merely starts with that text.
    EXPECT_EQ(Shown("type(ENTITY.PO_GetPhysicsBody(" + i + "))"), "userdata");

    // Flying is the probe finding no ground below.
    EXPECT_EQ(Po("PO_IsFlying", i), "false");
    // The probe is made with the same two distances, -7 and 4.5, on both calls.
    objects.groundBelow = false;
    EXPECT_EQ(Po("PO_IsFlying", i), "true");
    EXPECT_EQ(objects.calls, (std::vector<std::string>{"probe -7 4.5", "probe -7 4.5"}));
}

TEST_F(EntityPhysics, EnableReachesThePhysicsWorldOnlyOnAChange)
{
    std::string i = NewEntityWithBody();
    // With no flag PO_Enable enables. The hook is called only when the flag differs from
    // IsEnabled: the first and third calls match the state and are dropped, the second and fourth
    // go through.
    Po("PO_Enable", i);
    Po("PO_Enable", i + ", false");
    state.enabled = false;
    Po("PO_Enable", i + ", false");
    Po("PO_Enable", i);
    EXPECT_EQ(objects.calls, (std::vector<std::string>{"enable off", "enable on"}));
}

TEST_F(EntityPhysics, MassAndInertiaReachAModelsRagdoll)
{
    // The model is added to the world with a ragdoll holder but no physics object, so mass and
    // inertia go to the ragdoll hooks with the Model itself.
    model = new Model();
    world.AddEntity(model);
    model->ragdollHolder = reinterpret_cast<RagdollHolder*>(&token);
    std::string m = std::to_string(model->index);
    Po("PO_SetMass", m + ", 40");
    Po("PO_ScaleInertiaTensor", m + ", 2");
    EXPECT_EQ(objects.calls, (std::vector<std::string>{"ragdoll mass 40", "ragdoll inertia 2"}));
    // Nothing else reaches a body-less Model.
    objects.calls.clear();
    // Other entries treat the Model as having no object: friction makes no call and the mass reads
    // 0.
    Po("PO_SetFriction", m + ", 1");
    EXPECT_EQ(Po("PO_GetMass", m), "0");
    EXPECT_TRUE(objects.calls.empty());
}

TEST_F(EntityPhysics, MissilesNeedANetworkManager)
{
    std::string i = NewEntityWithBody();
    // With no network manager set, PO_SetMissile makes no call; once one is set, a missing kind is
    // passed as 0.
    Po("PO_SetMissile", i + ", 3");
    EXPECT_TRUE(objects.calls.empty());
    engine.netManager = reinterpret_cast<NetManager*>(&token);
    Po("PO_SetMissile", i);
    Po("PO_SetMissile", i + ", 3");
    EXPECT_EQ(objects.calls, (std::vector<std::string>{"missile 0", "missile 3"}));
}

TEST_F(EntityPhysics, LineTraceAgainstTheEntitysOwnBody)
{
    std::string i = NewEntityWithBody();
    // The trace reports the entity itself as owner, so the last result is its index.
    objects.owner = Entity_(std::stoi(i));
    // select('#', ...) counts results: a hit gives ten values, namely true, the distance, the
    // point, the normal, the body userdata and the owner.
    EXPECT_EQ(Shown("select('#', ENTITY.PO_LineTrace(" + i + ", 0, 0, -5, 0, 0, 5))"), "10");
    std::string hit = Po("PO_LineTrace", i + ", 0, 0, -5, 0, 0, 5");
    EXPECT_EQ(hit.rfind("true,2,1,0,0,-1,0,0,userdata: ", 0), 0u) << hit;
    EXPECT_EQ(hit.substr(hit.rfind(',') + 1), i);
    objects.owner = nullptr;
    // With no coordinates the trace runs from and to the origin, as the recorded calls show; a
    // null owner comes back as nil.
    hit = Po("PO_LineTrace", i);
    EXPECT_EQ(hit.substr(hit.rfind(',') + 1), "nil");
    // A miss returns only false.
    objects.traceHits = false;
    EXPECT_EQ(Po("PO_LineTrace", i), "false");
    EXPECT_EQ(objects.calls, (std::vector<std::string>{"trace 0 0 -5 0 0 5", "trace 0 0 -5 0 0 5", "trace 0 0 0 0 0 0",
                                                       "trace 0 0 0 0 0 0"}));
}

// A mesh of the level's fixed physics is traced through the level unless it
// has an enabled body of its own.
// A body the live-body registry does not know (deleted, or never one)
// reaches the scripts as nil, so no script holds an address that a later
// entry could take for a body.
TEST_F(EntityPhysics, BodiesOutsideTheLiveRegistryReachScriptsAsNil)
{
    // Once no body is live, PO_GetPhysicsBody and the body slot of a trace hit both give nil,
    // while the trace still returns all ten values; the owner is nil too, since objects.owner is
    // null.
    std::string i = NewEntityWithBody();
    EXPECT_EQ(Shown("type(ENTITY.PO_GetPhysicsBody(" + i + "))"), "userdata");
    state.liveBody = nullptr;
    EXPECT_EQ(Po("PO_GetPhysicsBody", i), "nil");
    EXPECT_EQ(Shown("select('#', ENTITY.PO_LineTrace(" + i + ", 0, 0, -5, 0, 0, 5))"), "10");
    EXPECT_EQ(Po("PO_LineTrace", i + ", 0, 0, -5, 0, 0, 5"), "true,2,1,0,0,-1,0,0,nil,nil");
}

TEST_F(EntityPhysics, LineTraceOfAFixedLevelMesh)
{
    // A new WorldMesh has no object; before mapId is set, the trace misses without reaching any
    // hook.
    WorldMesh* mesh = new WorldMesh();
    world.AddEntity(mesh);
    std::string m = std::to_string(mesh->index);
    EXPECT_EQ(Po("PO_LineTrace", m), "false");  // not in the fixed physics, no body
    // After mapId is set, the trace goes through the level with LineTraceLevelMesh, which hits.
    mesh->mapId = 4;
    EXPECT_EQ(Po("PO_LineTrace", m).rfind("true,2", 0), 0u);
    // With a disabled body the level trace is still used; once the body is enabled, the mesh's own
    // body is traced instead.
    mesh->physicsObject = reinterpret_cast<PhysicsObject*>(&token);
    withBody.push_back(mesh);
    state.enabled = false;
    Po("PO_LineTrace", m);
    state.enabled = true;
    Po("PO_LineTrace", m);
    EXPECT_EQ(objects.calls, (std::vector<std::string>{"level trace 0 0 0 0 0 0", "level trace 0 0 0 0 0 0",
                                                       "trace 0 0 0 0 0 0"}));
}

TEST_F(EntityPhysics, WrongValueTypesRaiseTheArgumentError)
{
    std::string i = NewEntityWithBody();
    // argument is the 1-based position the Lua argument error must name.
    struct Case {
        std::string call;
        int argument;
    } cases[] = {
        {"ENTITY.PO_Exist({})", 1},
        {"ENTITY.PO_Create(" + i + ", 'player')", 2},
        {"ENTITY.PO_Create(" + i + ", 100, {})", 3},
        {"ENTITY.PO_Impulse(" + i + ", 1, 2, 3, 0, 'x')", 6},
        {"ENTITY.PO_SetSightParams(" + i + ", 1, 2, {})", 4},
        {"ENTITY.PO_SetCollisionGroup(" + i + ", {})", 2},
        {"ENTITY.PO_AddAction(" + i + ", 'jump')", 2},
        {"ENTITY.PO_LineTrace(" + i + ", 1, 2, 3, 4, 5, {})", 7},
        {"ENTITY.PO_MaintainPosition(" + i + ", true, 1, 2, 3, 'strong')", 6},
    };
    for (const Case& c : cases) {
        // pcall keeps the error from ending the script, so OK is false and ERR holds the message,
        // which must contain "bad argument #n".
        gScript.DoString("OK, ERR = pcall(function() %s end)", c.call.c_str());
        EXPECT_FALSE(Global("OK").ToBool()) << c.call;
        EXPECT_NE(std::string(Global("ERR").ToString()).find("bad argument #" + std::to_string(c.argument)),
                  std::string::npos)
            << c.call << ": " << Global("ERR").ToString();
    }
    // No failing call reaches a hook before the error is raised.
    EXPECT_TRUE(objects.calls.empty());
}

} // namespace
