/*
 * Runs script lines against the ENTITY library through the binding fixture and checks what they
 * answer and what they do to the World's entities. Tests that need a physics body install
 * FakeObjectPhysics with ScriptPhysicsHooks::Set. NewEntityWithBody then gives an entity a
 * physicsObject pointer that only these fake hooks see. TearDown clears those pointers on entities
 * still in the World, and it does so before the base fixture's teardown runs. The cases cover
 * creation and delayed release, the defaults for a missing entity, argument errors, transforms,
 * the physics branches, parent and child links, switches, and the order of the registration table.
 */
#include "bindings/BindingFixture.h"

#include "bindings/ScriptLibraries.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// Stands in for the physics objects module: remembers what the entries hand
// over and answers with its own values.
class FakeObjectPhysics : public ScriptPhysicsHooks {
public:
    // Each hook ignores its PhysicsObject argument and answers from the fields below, so a test
    // can change a field and see the entry's result follow it.
    Vector3 GetPosition(PhysicsObject*) override { return position; }
    void SetPosition(PhysicsObject*, const Vector3& p) override { position = p; }
    Quaternion GetRotation(PhysicsObject*) override { return rotation; }
    void SetRotation(PhysicsObject*, const Quaternion& q) override { rotation = q; }
    // Answers a fixed 2.5 that differs from whatever SetOrientation stored, so the test can tell
    // whether the entry read the hook or the entity's own rotation.
    float GetOrientation(PhysicsObject*) override { return 2.5f; }
    void SetOrientation(PhysicsObject*, float angle) override { orientation = angle; }
    bool IsEnabled(PhysicsObject*) override { return enabled; }
    int GetType(PhysicsObject*) override { return type; }
    Vector3 GetVelocity(PhysicsObject*) override { return velocity; }
    // Counts every call, so a test can see whether the entry passed a velocity on or dropped it.
    void SetVelocity(PhysicsObject*, const Vector3& v) override
    {
        velocity = v;
        ++velocitySets;
    }
    void SetAngularVelocity(PhysicsObject*, const Vector3& v) override { angular = v; }
    // Records the endpoints of the traced line and answers with lineHits; SeesEntity reports
    // "true" only while this returns false.
    bool LineHitsAnything(World*, const Vector3& from, const Vector3& to) override
    {
        lineFrom = from;
        lineTo = to;
        return lineHits;
    }

    Vector3 position{0, 0, 0}, velocity{0, 0, 0}, angular{0, 0, 0}, lineFrom{0, 0, 0}, lineTo{0, 0, 0};
    Quaternion rotation{1, 0, 0, 0};
    float orientation = 0.0f;
    bool enabled = true;
    bool lineHits = false;
    // Starts at 1; the SeesEntity test sets 100 to make the entry raise the end of its line.
    int type = 1;
    int velocitySets = 0;
};

class EntityLibrary : public BindingFixture {
protected:
    // Only entities that the World still holds at their index are touched, and their fake body is
    // cleared before the base teardown releases the World.
    void TearDown() override
    {
        // The fake objects are not the physics module's: nothing may delete them.
        for (Entity* e : withBody)
            if (world.GetEntityByIndex(e->index) == e)
                e->physicsObject = nullptr;
        BindingFixture::TearDown();
    }

    // Each body pointer is the address of bodyToken. The fake hooks never look at what it points
    // to, so one address serves all entities.
    Entity* NewEntityWithBody()
    {
        Entity* e = NewEntity();
        // Any value other than null is enough to make the entries take their physics branch.
        e->physicsObject = reinterpret_cast<PhysicsObject*>(&bodyToken);
        withBody.push_back(e);
        return e;
    }

    FakeObjectPhysics physics;
    std::vector<Entity*> withBody;
    int bodyToken = 0;
};

// Indices are handed out one after another, and Create returns the index twice, which Shown prints
// as "n,n". A call with no type makes a plain entity, just as type 0 does.
TEST_F(EntityLibrary, CreateHandsOutTheNextIndexTwice)
{
    Entity* before = NewEntity();
    int next = before->index + 1;
    EXPECT_EQ(Shown("ENTITY.Create(0)"), std::to_string(next) + "," + std::to_string(next));
    EXPECT_EQ(Shown("ENTITY.Create()"), std::to_string(next + 1) + "," + std::to_string(next + 1));
    // Each refused call must answer "0,0" and write exactly the given stderr text; only the
    // missing model prints a message.
    struct Case {
        const char* call;
        const char* stderrText;
    } nothing[] = {
        {"ENTITY.Create(2)", ""},                         // lights need a renderer
        {"ENTITY.Create(8, 'x', 'y')", ""},               // so do billboards
        {"ENTITY.Create(4, 'no_such_model', 'm')", "Missing model: no_such_model\n"},
        {"ENTITY.Create(4)", ""},
        {"ENTITY.Create(7)", ""},
        {"ENTITY.Create(11)", ""},
    };
    for (const Case& c : nothing) {
        // Stderr is captured around each call on its own, so each message is matched to the call
        // that wrote it.
        testing::internal::CaptureStderr();
        EXPECT_EQ(Shown(c.call), "0,0") << c.call;
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.stderrText) << c.call;
    }
    // A scale of 0 counts as 1.
    EXPECT_EQ(Shown("ENTITY.Create(0, nil, nil, 0)"), std::to_string(next + 2) + "," + std::to_string(next + 2));
    // The scale is read from the entity the third Create made, index next + 2.
    EXPECT_EQ(Entity_(next + 2)->scale, 1.0f);
}

// A second Release of the same entity adds no second pending deletion. The entity stays reachable
// by index until DeleteDelayedEntities runs.
TEST_F(EntityLibrary, ReleasedEntityLivesUntilTheStepEnds)
{
    int index = NewEntity()->index;
    gScript.DoString("ENTITY.Release(%d); ENTITY.Release(%d)", index, index);
    EXPECT_EQ(Shown("ENTITY.Exist(" + std::to_string(index) + ")"), "true");
    EXPECT_EQ(Shown("ENTITY.GetPtrByIndex(" + std::to_string(index) + ")"), std::to_string(index));
    EXPECT_EQ(world.pendingDeletions.Count(), 1);
    world.DeleteDelayedEntities();
    EXPECT_EQ(Shown("ENTITY.Exist(" + std::to_string(index) + ")"), "false");
    EXPECT_EQ(Shown("ENTITY.GetPtrByIndex(" + std::to_string(index) + ")"), "nil");
    EXPECT_EQ(Shown("ENTITY.GetIndex(" + std::to_string(index) + ")"), "0");
}

// With no time given, SetTimeToDie lets the entity die within one 0.02 tick; -1 keeps it, and the
// field stays -1. The deletion only happens at DeleteDelayedEntities.
TEST_F(EntityLibrary, TimeToDieRunsOutInTheWorldTick)
{
    int soon = NewEntity()->index;
    int never = NewEntity()->index;
    gScript.DoString("ENTITY.SetTimeToDie(%d); ENTITY.SetTimeToDie(%d, -1)", soon, never);
    world.Tick(0.02f);
    world.DeleteDelayedEntities();
    EXPECT_EQ(Entity_(soon), nullptr);
    ASSERT_NE(Entity_(never), nullptr);
    EXPECT_EQ(Entity_(never)->timeToDie, -1.0f);
}

// Every entry answers a missing entity with its defaults, whatever the index.
TEST_F(EntityLibrary, MissingEntityDefaults)
{
    // The released index is made stale on purpose: its entity is deleted, so the number no longer
    // names a live entity.
    int released = NewEntity()->index;
    world.DeleteDelayedEntities();
    gScript.DoString("ENTITY.Release(%d)", released);
    world.DeleteDelayedEntities();
    Entity* other = NewEntity();
    Entity* child = NewEntity();
    // OTHER and CHILD are real, linked entities, so the entries that take a second entity get a
    // valid one while the first stays missing.
    Entity::RegisterChild(other, child, true, -1);
    struct Case {
        const char* entry;
        const char* extra;
        const char* expected;
    } cases[] = {
        {"GetPtrByIndex", "", "nil"},
        {"GetIndex", "", "0"},
        {"Exist", "", "false"},
        {"GetType", "", "0"},
        {"GetName", "", ""},
        {"GetFileName", "", ""},
        {"GetWorldPosition", "", "0,0,0"},
        {"GetPosition", "", "0,0,0"},
        {"GetCenter", "", "0,0,0"},
        {"GetDimensions", "", "0,0,0"},
        {"GetRotation", "", "0,0,0"},
        {"GetRotationQ", "", "0,0,0,0"},
        {"GetOrientation", "", "0"},
        {"GetVelocity", "", "0,0,0,0"},
        {"SeesPoint", ", 1, 2, 3", "false"},
        {"SeesEntity", ", OTHER", "false"},
        {"KillAllChildrenByName", ", 'x'", "false"},
        {"GetChildByName", ", 'x'", "0"},
        {"IsDrawEnabled", "", "true"},
        {"ComputeLocalPoint", ", 1, 2, 3", "0,0,0"},
        {"TransformLocalPointToWorld", ", 1, 2, 3", "0,0,0"},
        {"Release", "", ""},
        {"SetTimeToDie", ", 1", ""},
        {"SetPosition", ", 1, 2, 3", ""},
        {"SetLocalBBox", ", 1, 2, 3, 4, 5, 6", ""},
        {"SetPosAndRotRelativeToCamera", ", 1, 2, 3, 4, 5, 6", ""},
        {"SetRotation", ", 1, 2, 3", ""},
        {"SetRotationQ", ", 1, 0, 0, 0", ""},
        {"SetOrientation", ", 1", ""},
        {"SetVelocity", ", 1, 2, 3", ""},
        {"SetAngularVelocity", ", 1, 2, 3", ""},
        {"SetScale", ", 2", ""},
        {"UnregisterChild", ", CHILD", ""},
        {"RegisterChild", ", CHILD", ""},
        {"UnregisterAllChildren", "", ""},
        {"KillAllChildren", "", ""},
        {"ComputeChildMatrix", ", OTHER", ""},
        {"EnableDraw", ", true, true", ""},
        {"EnableTick", ", true, true", ""},
        {"EnableDemonic", ", true, true", ""},
        {"EnableGunPass", ", true", ""},
        {"SetKillByParent", ", false", ""},
    };
    // The extra argument strings name these globals, so they must be set before the loop builds
    // its calls.
    gScript.DoString("OTHER = %d; CHILD = %d", other->index, child->index);
    // The indices are zero, a negative, one past the int range, an unused index, a stale index,
    // nil and a float far outside any integer. Each entry is also called with no arguments at all.
    const std::string indices[] = {"0", "-1", "2147483648", "99999", std::to_string(released), "nil", "1.5e300"};
    for (const Case& c : cases) {
        for (const std::string& index : indices) {
            std::string call = std::string("ENTITY.") + c.entry + "(" + index + c.extra + ")";
            EXPECT_EQ(Shown(call), c.expected) << call;
        }
        EXPECT_EQ(Shown(std::string("ENTITY.") + c.entry + "()"), c.expected) << c.entry;
    }
    // Besides giving the defaults, none of these calls may raise an alert.
    EXPECT_TRUE(Alerts().empty());
    // The other entity was never touched.
    EXPECT_EQ(child->parent, other);
    EXPECT_EQ(other->children.Count(), 1);
}

// pcall keeps each error from ending the script and leaves its message in ERR. The message must
// name the position of the bad value: in SetPosition(i, 1, 2, 'z'), for example, 'z' is argument
// 4.
TEST_F(EntityLibrary, WrongValueTypesRaiseTheArgumentError)
{
    int index = NewEntity()->index;
    const char* calls[] = {"ENTITY.SetPosition(%d, {})", "ENTITY.SetPosition(%d, 1, 2, 'z')",
                           "ENTITY.Create({})", "ENTITY.GetPosition({})", "ENTITY.SetRotationQ(%d, 1, 2, 3, {})"};
    const int argument[] = {2, 4, 1, 1, 5};
    for (int i = 0; i < 5; ++i) {
        std::string call(calls[i]);
        // Only calls that take an entity carry the placeholder; Create({}) and GetPosition({}) are
        // run as written.
        size_t at = call.find("%d");
        if (at != std::string::npos)
            call.replace(at, 2, std::to_string(index));
        gScript.DoString("OK, ERR = pcall(function() %s end)", call.c_str());
        EXPECT_FALSE(Global("OK").ToBool()) << call;
        EXPECT_NE(std::string(Global("ERR").ToString()).find("bad argument #" + std::to_string(argument[i])),
                  std::string::npos)
            << call << ": " << Global("ERR").ToString();
    }
}

TEST_F(EntityLibrary, NamesAndTypes)
{
    Entity* e = NewEntity();
    e->name = String("crate");
    e->fileName = String("items/crate.mdl");
    std::string i = std::to_string(e->index);
    EXPECT_EQ(Shown("ENTITY.GetName(" + i + ")"), "crate");
    EXPECT_EQ(Shown("ENTITY.GetFileName(" + i + ")"), "items/crate.mdl");
    // A plain entity, the kind NewEntity makes, reports type 0.
    EXPECT_EQ(Shown("ENTITY.GetType(" + i + ")"), "0");
    EXPECT_EQ(Shown("ENTITY.GetIndex(" + i + ")"), i);
    // The table lists GetName twice, as the same function.
    EXPECT_TRUE(Eval("type(ENTITY.GetName) == 'function'"));
}

// SetRotation(0, 0, 0) and SetRotationQ with no quaternion both come back as the identity, printed
// w first as "1,0,0,0".
TEST_F(EntityLibrary, RotationsAndOrientation)
{
    std::string i = std::to_string(NewEntity()->index);
    Run(("ENTITY.SetRotation(" + i + ", 0.2, 0.1, 0.3); ENTITY.SetRotation(" + i + ", 0, 0, 0)").c_str());
    EXPECT_EQ(Shown("ENTITY.GetRotationQ(" + i + ")"), "1,0,0,0");
    Run(("ENTITY.SetRotationQ(" + i + ", 0, 1, 0, 0); ENTITY.SetRotationQ(" + i + ")").c_str());
    EXPECT_EQ(Shown("ENTITY.GetRotationQ(" + i + ")"), "1,0,0,0");
    // The quaternion is stored normalised.
    Run(("ENTITY.SetRotationQ(" + i + ", 2, 0, 0, 0)").c_str());
    EXPECT_EQ(Shown("ENTITY.GetRotationQ(" + i + ")"), "1,0,0,0");
    // The angles are set and read back; each must match within 2e-4, including the set whose
    // second angle, -1.5, lies close to a quarter turn.
    const double angles[][3] = {{0.3, -0.4, 1.2}, {-2.0, 1.5, 0.5}, {3.1, -1.5, -3.0}, {0, 0, 0}};
    for (const auto& a : angles) {
        // %.17g prints each double with enough digits that the script reads back the same value.
        gScript.DoString("ENTITY.SetRotation(%s, %.17g, %.17g, %.17g); R = {ENTITY.GetRotation(%s)}", i.c_str(), a[0],
                         a[1], a[2], i.c_str());
        for (int k = 0; k < 3; ++k) {
            gScript.DoString("V = R[%d]", k + 1);
            EXPECT_NEAR(Global("V").ToFloat(), a[k], 2e-4) << a[0] << " " << a[1] << " " << a[2];
        }
    }
    // An orientation turns about (0, -1, 0): the forward axis comes back as the angle.
    for (double angle : {0.7, -2.0, 3.0}) {
        gScript.DoString("ENTITY.SetOrientation(%s, %.17g); V = ENTITY.GetOrientation(%s)", i.c_str(), angle,
                         i.c_str());
        EXPECT_NEAR(Global("V").ToFloat(), angle, 1e-5);
    }
}

TEST_F(EntityLibrary, PositionsBoxesAndPoints)
{
    Entity* e = NewEntity();
    std::string i = std::to_string(e->index);
    Run(("ENTITY.SetPosition(" + i + ", 1, 2, 3)").c_str());
    EXPECT_EQ(Shown("ENTITY.GetPosition(" + i + ")"), "1,2,3");
    // With no rotation and scale 1, local (1,0,0) at position (1,2,3) lands at (2,2,3), and
    // ComputeLocalPoint maps it back.
    EXPECT_EQ(Shown("ENTITY.TransformLocalPointToWorld(" + i + ", 1, 0, 0)"), "2,2,3");
    EXPECT_EQ(Shown("ENTITY.ComputeLocalPoint(" + i + ", 2, 2, 3)"), "1,0,0");
    // The box is only stored; the world box follows at the next transform.
    Run(("ENTITY.SetLocalBBox(" + i + ", -1, -2, -3, 1, 4, 3)").c_str());
    EXPECT_EQ(e->localBox.max, Vector3(1, 4, 3));
    Run(("ENTITY.SetScale(" + i + ", 2)").c_str());
    // The box spans 2, 6 and 6 and is doubled by the scale: 4, 12, 12.
    EXPECT_EQ(Shown("ENTITY.GetDimensions(" + i + ")"), "4,12,12");
    // World position: the world box's centre, or the matrix translation of a
    // re-centred mesh.
    EXPECT_EQ(Shown("ENTITY.GetWorldPosition(" + i + ")"), "1,4,3");
    EXPECT_EQ(Shown("ENTITY.GetCenter(" + i + ")"), "1,4,3");
    // With bit 0x80 set in the flags, GetWorldPosition answers the matrix translation instead of
    // the box centre.
    e->flags |= 0x80;
    EXPECT_EQ(Shown("ENTITY.GetWorldPosition(" + i + ")"), "1,2,3");
    // A missing scale argument is stored as 0 here, unlike Create, which turns 0 into 1.
    Run(("ENTITY.SetScale(" + i + ")").c_str());
    EXPECT_EQ(e->scale, 0.0f);
}

TEST_F(EntityLibrary, PhysicsObjectBranches)
{
    ScriptPhysicsHooks::Set(&physics);
    Entity* e = NewEntityWithBody();
    std::string i = std::to_string(e->index);
    // SetPosition writes both to the hook and to the entity, while GetPosition reads from the hook
    // only.
    Run(("ENTITY.SetPosition(" + i + ", 4, 5, 6)").c_str());
    EXPECT_EQ(physics.position, Vector3(4, 5, 6));
    EXPECT_EQ(e->position, Vector3(4, 5, 6));
    physics.position = Vector3(7, 8, 9);
    EXPECT_EQ(Shown("ENTITY.GetPosition(" + i + ")"), "7,8,9");
    // The quaternion (0,0,2,0) is normalised before it reaches the hook, so y arrives as 1. On the
    // way back, (0,0,0,3) from the hook is shown normalised as well.
    Run(("ENTITY.SetRotationQ(" + i + ", 0, 0, 2, 0)").c_str());
    EXPECT_EQ(physics.rotation.y, 1.0f);
    physics.rotation = Quaternion(0, 0, 0, 3);
    EXPECT_EQ(Shown("ENTITY.GetRotationQ(" + i + ")"), "0,0,0,1");
    Run(("ENTITY.SetOrientation(" + i + ", 1.25)").c_str());
    EXPECT_EQ(physics.orientation, 1.25f);
    EXPECT_EQ(Shown("ENTITY.GetOrientation(" + i + ")"), "2.5");
    // A body outside the physics world: the entity's own rotation answers.
    physics.enabled = false;
    EXPECT_EQ(Shown("ENTITY.GetOrientation(" + i + ")"), "1.25");

    // Velocities of 10000 or more, or not a number, are thrown away.
    struct Case {
        const char* velocity;
        bool applied;
    } cases[] = {{"10000, 0, 0", false}, {"9999, 0, 0", true}, {"0, 6000, 8000", false},
                 {"0/0, 0, 0", false},   {"0, 0, -3", true},   {"1e39, 0, 0", false}};
    for (const Case& c : cases) {
        int before = physics.velocitySets;
        gScript.DoString("ENTITY.SetVelocity(%s, %s)", i.c_str(), c.velocity);
        EXPECT_EQ(physics.velocitySets - before, c.applied ? 1 : 0) << c.velocity;
    }
    // Only 9999 and -3 got through. The fourth value is the length, 3.
    EXPECT_EQ(Shown("ENTITY.GetVelocity(" + i + ")"), "0,0,-3,3");
    // Angular velocity has no such limit: 20000 is passed on.
    Run(("ENTITY.SetAngularVelocity(" + i + ", 20000, 0, 0)").c_str());
    EXPECT_EQ(physics.angular, Vector3(20000, 0, 0));

    // Without a body the velocity entries treat the entity as missing.
    Entity* plain = NewEntity();
    gScript.DoString("ENTITY.SetVelocity(%d, 1, 0, 0)", plain->index);
    // Still two calls: the entity without a body never reached the hook.
    EXPECT_EQ(physics.velocitySets, 2);
    EXPECT_EQ(Shown("ENTITY.GetVelocity(" + std::to_string(plain->index) + ")"), "0,0,0,0");
}

TEST_F(EntityLibrary, SeesEntityTracesToATargetWithABody)
{
    ScriptPhysicsHooks::Set(&physics);
    Entity* viewer = NewEntity();
    Entity* target = NewEntityWithBody();
    viewer->SetPosition(Vector3(1, 0, 0));
    target->SetPosition(Vector3(5, 0, 0));
    // The line runs from the viewer's position to the target's position; with no hit the target is
    // seen.
    std::string call = "ENTITY.SeesEntity(" + std::to_string(viewer->index) + ", " + std::to_string(target->index) + ")";
    EXPECT_EQ(Shown(call), "true");
    EXPECT_EQ(physics.lineFrom, Vector3(1, 0, 0));
    EXPECT_EQ(physics.lineTo, Vector3(5, 0, 0));
    physics.type = 100; // a player: the line ends at eye height
    physics.lineHits = true;
    EXPECT_EQ(Shown(call), "false");
    // With type 100 the end of the line rises by 1.2 in y, and a hit makes the target unseen.
    EXPECT_EQ(physics.lineTo, Vector3(5, 1.2f, 0));
    // A target without a body is never seen by a viewer without one.
    std::string reverse =
        "ENTITY.SeesEntity(" + std::to_string(target->index) + ", " + std::to_string(viewer->index) + ")";
    physics.lineHits = false;
    // The recorded end is reset, so the check below can show that no line was traced at all.
    physics.lineTo = Vector3(0, 0, 0);
    EXPECT_EQ(Shown("ENTITY.SeesEntity(" + std::to_string(viewer->index) + ", " + std::to_string(NewEntity()->index) + ")"),
              "false");
    EXPECT_EQ(physics.lineTo, Vector3(0, 0, 0));
    (void)reverse;
}

TEST_F(EntityLibrary, RegisterChildRefusesItselfAndAncestors)
{
    Entity* a = NewEntity();
    Entity* b = NewEntity();
    Entity* c = NewEntity();
    gScript.DoString("ENTITY.RegisterChild(%d, %d); ENTITY.RegisterChild(%d, %d, false, 'hand', false)", a->index,
                     b->index, b->index, c->index);
    ASSERT_EQ(b->parent, a);
    ASSERT_EQ(c->parent, b);
    // With no flags given, the child follows its parent and dies with it; passing false for both
    // clears both.
    EXPECT_EQ(b->followParent, 1);
    EXPECT_EQ(b->killByParent, 1);
    EXPECT_EQ(c->followParent, 0);
    EXPECT_EQ(c->killByParent, 0);
    // A joint name on a parent that is not a Model attaches without a joint.
    EXPECT_EQ(c->jointIndex, -1);
    struct Case {
        Entity* parent;
        Entity* child;
    } refused[] = {{a, a}, {b, a}, {c, a}, {c, b}};
    for (const Case& r : refused) {
        gScript.DoString("ENTITY.RegisterChild(%d, %d)", r.parent->index, r.child->index);
        EXPECT_EQ(a->parent, nullptr);
        EXPECT_EQ(b->parent, a);
        EXPECT_EQ(c->parent, b);
        EXPECT_EQ(a->children.Count(), 1);
        EXPECT_EQ(b->children.Count(), 1);
        EXPECT_EQ(c->children.Count(), 0);
    }
    // A numeric joint is kept even though a is not a Model. Attaching c to a also takes c out of
    // b's children.
    gScript.DoString("ENTITY.RegisterChild(%d, %d, true, 3)", a->index, c->index);
    EXPECT_EQ(c->parent, a);
    EXPECT_EQ(c->jointIndex, 3);
    EXPECT_EQ(b->children.Count(), 0);
}

TEST_F(EntityLibrary, ComputeChildMatrixKeepsTheChildInPlace)
{
    Entity* parent = NewEntity();
    Entity* child = NewEntity();
    // The parent is moved and turned, so the child's world position only stays at (1,2,3) if
    // ComputeChildMatrix took the parent into account before the link was made.
    parent->SetPosRot(Vector3(5, 0, 2), Quaternion(cosf(0.4f), 0, sinf(0.4f), 0));
    child->SetPosition(Vector3(1, 2, 3));
    gScript.DoString("ENTITY.ComputeChildMatrix(%d, %d); ENTITY.RegisterChild(%d, %d, true)", child->index,
                     parent->index, parent->index, child->index);
    Vector3 p = child->matrix.GetTranslation();
    EXPECT_NEAR(p.x, 1, 1e-5);
    EXPECT_NEAR(p.y, 2, 1e-5);
    EXPECT_NEAR(p.z, 3, 1e-5);
    // Following: the child moves with its parent.
    parent->SetPosition(Vector3(6, 0, 2));
    // After the parent moves 1 in x, the child's x goes from 1 to 2.
    EXPECT_NEAR(child->matrix.GetTranslation().x, 2, 1e-5);
}

TEST_F(EntityLibrary, ChildrenByNameAndKilling)
{
    Entity* parent = NewEntity();
    Entity* keep = NewEntity();
    Entity* doomed = NewEntity();
    keep->name = String("keep");
    doomed->name = String("gun");
    Entity::RegisterChild(parent, keep, true, -1);
    Entity::RegisterChild(parent, doomed, true, -1);
    keep->killByParent = 0;
    std::string p = std::to_string(parent->index);
    int doomedIndex = doomed->index;
    EXPECT_EQ(Shown("ENTITY.GetChildByName(" + p + ", 'gun')"), std::to_string(doomedIndex));
    EXPECT_EQ(Shown("ENTITY.GetChildByName(" + p + ")"), "0");
    EXPECT_EQ(Shown("ENTITY.KillAllChildrenByName(" + p + ")"), "false");
    // The name match ignores case: 'GUN' finds "gun". A killed child is gone from its index at
    // once, without DeleteDelayedEntities.
    EXPECT_EQ(Shown("ENTITY.KillAllChildrenByName(" + p + ", 'GUN')"), "true");
    EXPECT_EQ(Entity_(doomedIndex), nullptr);
    // Nothing named "gun" is left, so the answer is false.
    EXPECT_EQ(Shown("ENTITY.KillAllChildrenByName(" + p + ", 'gun')"), "false");
    // KillAllChildren lets go of a child that may not be killed.
    Run(("ENTITY.KillAllChildren(" + p + ")").c_str());
    EXPECT_EQ(parent->children.Count(), 0);
    EXPECT_EQ(keep->parent, nullptr);
    ASSERT_EQ(Entity_(keep->index), keep);
    // UnregisterAllChildren by type, UnregisterChild one.
    Entity* other = NewEntity();
    Entity::RegisterChild(parent, keep, true, -1);
    Entity::RegisterChild(parent, other, true, -1);
    // Type 4 matches neither of the plain children, so both stay.
    Run(("ENTITY.UnregisterAllChildren(" + p + ", 4)").c_str());
    EXPECT_EQ(parent->children.Count(), 2);
    gScript.DoString("ENTITY.UnregisterChild(%s, %d)", p.c_str(), other->index);
    EXPECT_EQ(parent->children.Count(), 1);
    EXPECT_EQ(other->parent, nullptr);
    Run(("ENTITY.UnregisterAllChildren(" + p + ")").c_str());
    EXPECT_EQ(parent->children.Count(), 0);
    // A missing flag sets killByParent to 1.
    Run(("ENTITY.SetKillByParent(" + p + ", false); ENTITY.SetKillByParent(" + std::to_string(keep->index) + ")").c_str());
    EXPECT_EQ(parent->killByParent, 0);
    EXPECT_EQ(keep->killByParent, 1);
}

TEST_F(EntityLibrary, SwitchesReachDirectChildrenOnly)
{
    Entity* e = NewEntity();
    Entity* child = NewEntity();
    Entity* grandchild = NewEntity();
    Entity::RegisterChild(e, child, true, -1);
    Entity::RegisterChild(child, grandchild, true, -1);
    std::string i = std::to_string(e->index);
    // Gun pass and demonic reach e and its direct children only; the grandchild keeps render pass
    // 1 and demonic 0.
    Run(("ENTITY.EnableGunPass(" + i + ", true); ENTITY.EnableDemonic(" + i + ", true, true)").c_str());
    EXPECT_EQ(e->renderPass, 7);
    EXPECT_EQ(child->renderPass, 7);
    EXPECT_EQ(grandchild->renderPass, 1);
    EXPECT_EQ(child->demonic, 1);
    EXPECT_EQ(grandchild->demonic, 0);
    Run(("ENTITY.EnableDraw(" + i + ", false, true); ENTITY.EnableTick(" + i + ", false, true)").c_str());
    EXPECT_EQ(Shown("ENTITY.IsDrawEnabled(" + i + ")"), "false");
    EXPECT_EQ(Shown("ENTITY.IsDrawEnabled(" + std::to_string(child->index) + ")"), "false");
    EXPECT_EQ(Shown("ENTITY.IsDrawEnabled(" + std::to_string(grandchild->index) + ")"), "true");
    EXPECT_TRUE(child->flags & ENTITY_FLAG_NOTICK);
    EXPECT_FALSE(grandchild->flags & ENTITY_FLAG_NOTICK);
    // Without the children argument only e itself changes, so the child keeps its no-tick flag and
    // demonic 1.
    Run(("ENTITY.EnableDraw(" + i + ", true); ENTITY.EnableTick(" + i + ", true); ENTITY.EnableDemonic(" + i + ")")
            .c_str());
    EXPECT_EQ(Shown("ENTITY.IsDrawEnabled(" + i + ")"), "true");
    EXPECT_FALSE(e->flags & ENTITY_FLAG_NOTICK);
    EXPECT_TRUE(child->flags & ENTITY_FLAG_NOTICK);
    EXPECT_EQ(e->demonic, 0);
    EXPECT_EQ(child->demonic, 1);
}

TEST_F(EntityLibrary, CameraEntriesAnswerAsWithoutARenderer)
{
    // With no renderer, Pick answers 0, and SetPosAndRotRelativeToCamera returns nothing and
    // leaves the position at the origin.
    EXPECT_EQ(Shown("ENTITY.Pick(10, 20, true)"), "0");
    std::string i = std::to_string(NewEntity()->index);
    EXPECT_EQ(Shown("ENTITY.SetPosAndRotRelativeToCamera(" + i + ", 1, 2, 3, 4, 5, 6)"), "");
    EXPECT_EQ(Shown("ENTITY.GetPosition(" + i + ")"), "0,0,0");
}

} // namespace

namespace {

// The ENTITY keys bound so far: every one a function, and no others.
TEST_F(EntityLibrary, TableHoldsTheBoundEntries)
{
    // The names are listed in the library's registration order, with PO_MoveCenterOfMass written
    // twice as the table has it. GetName is listed once, although the table holds it twice.
    const char* names[] = {
        "Create", "Release", "GetPtrByIndex", "GetIndex", "Exist", "GetType", "GetName", "GetFileName",
        "SetTimeToDie", "GetWorldPosition", "GetPosition", "SetPosition", "GetCenter", "SetLocalBBox",
        "GetDimensions", "SetPosAndRotRelativeToCamera", "SetRotation", "GetRotation", "SetRotationQ",
        "GetRotationQ", "SetOrientation", "GetOrientation", "GetVelocity", "SetVelocity", "SetAngularVelocity",
        "SetScale", "SetAmbient", "SeesPoint", "SeesEntity", "UnregisterChild", "RegisterChild",
        "UnregisterAllChildren", "KillAllChildren", "KillAllChildrenByName", "GetChildByName", "ComputeChildMatrix",
        "AddLight", "ResetLights", "Draw", "Tick", "EnableCollisions", "EnableCollisionsToAll", "EnableCollisionsToMesh",
        "EnableCollisionsToRagdoll", "EnableLineTraceCollisions", "CanLineTraceCollision", "EnableDraw",
        "EnableTick", "EnableDemonic", "EnableGunPass", "IsDrawEnabled", "RemoveFromIntersectionSolver",
        "AddToIntersectionSolver", "RemoveRagdollFromIntersectionSolver", "RemoveRagdoll", "RecreateRagdollIfNone",
        "AddRagdollToIntersectionSolver", "SpawnStaticDecal", "SpawnDecal", "SpawnOrientedDecal", "UpdateDecal",
        "ReloadDecalSystem", "AttachTrailToBones", "ExplodeItem", "DamageItem", "RenderBBox", "SetKillByParent", "Pick", "IsWater",
        "IsFixedMesh", "EnableDeathZoneTest", "ComputeLocalPoint", "TransformLocalPointToWorld",
        "EnableNetworkSynchronization", "SetSynchroString", "GetSynchroString", "PortalVisibilityTest", "PO_Exist",
        "PO_Create",
        "PO_GetMaxSphereRay", "PO_Remove", "PO_Activate", "PO_IsActive", "PO_Enable", "PO_IsEnabled", "PO_Move",
        "PO_SetMonsterMovementConst", "PO_Rotate", "PO_SetSightParams", "PO_GetPawnFloorPos", "PO_GetPawnHeadPos",
        "PO_SetPawnHeadPos", "PO_Hit", "PO_AccumulateRotation", "PO_Impulse", "PO_EnableGravity", "PO_SetGravity",
        "PO_EnableSpeedDamping", "PO_MaintainLinearMovement", "PO_MaintainPosition", "PO_MaintainVelocity",
        "PO_MaintainAngularVelocity", "PO_SetAsTransporter", "PO_SetFreedomOfRotation", "PO_SetFriction",
        "PO_SetMass", "PO_GetMass", "PO_ScaleInertiaTensor", "PO_SetHardDeactivator", "PO_SetRestitution",
        "PO_SetMonsterType", "PO_GetCollisionGroup", "PO_SetCollisionGroup", "PO_SetLinearDamping",
        "PO_SetAngularDamping", "PO_GetLinearDamping", "PO_GetAngularDamping", "PO_SetFlying",
        "PO_SetPlayerFlying", "PO_SetEntitySteered", "PO_SetMovedByExplosions", "PO_SetPinned", "PO_IsPinned",
        "PO_IsFlying", "PO_IsOnFloor", "PO_AddAction", "PO_RemoveAction", "PO_GetAction", "PO_SetAction",
        "PO_IsActionState", "PO_MoveCenterOfMass", "PO_MoveCenterOfMass", "PO_GetPhysicsBody", "PO_LineTrace",
        "PO_SetPlayerShocked", "PO_GetType", "PO_JumpedInLastAction", "PO_IsFixed", "PO_SetGrenade",
        "PO_SetMissile", "PO_IsOnLadder", "PO_HideFromPrediction", "UpdatePart"};
    const int count = static_cast<int>(sizeof(names) / sizeof(names[0]));
    for (const char* name : names)
        EXPECT_TRUE(Eval((std::string("type(ENTITY.") + name + ") == 'function'").c_str())) << name;
    // Registration order: every entry stands in the library's own order.
    int registered = 0;
    // The table ends at the first entry whose name is null.
    while (gLibENTITY[registered].name)
        ++registered;
    ASSERT_EQ(registered, count + 1);  // GetName stands twice
    // The table's second GetName sits at index 23, so from names[23] onward each name is found one
    // place later in the table: names[23], SetVelocity, is at table index 24.
    for (int i = 0, k = 0; i < count; ++i, ++k) {
        if (k == 23)
            ++k;  // the second GetName
        EXPECT_STREQ(gLibENTITY[k].name, names[i]) << k;
    }
    EXPECT_STREQ(gLibENTITY[23].name, "GetName");
    EXPECT_EQ(gLibENTITY[23].func, gLibENTITY[6].func);
    // The two PO_MoveCenterOfMass names are names[count - 13] and names[count - 12]. With the
    // shift of one, they sit at table indices count - 12 and count - 11, and both entries share
    // one function.
    EXPECT_EQ(gLibENTITY[count - 11].func, gLibENTITY[count - 12].func);  // both PO_MoveCenterOfMass
    // Distinct keys: the two double names count once each.
    Run("N = 0 for k, v in pairs(ENTITY) do N = N + 1 end");
    // pairs counts distinct keys. GetName already counts once in names, and the second
    // PO_MoveCenterOfMass adds nothing, so 143 names give 142 keys.
    EXPECT_EQ(Global("N").ToInt(), count - 1);
    EXPECT_EQ(count - 1, 142);
}

} // namespace
