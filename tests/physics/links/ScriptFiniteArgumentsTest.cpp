// Script entries that place, turn, move, push or size an entity or a body,
// run by real Lua through the links the program installs: a NaN or an
// infinity in any of their numbers changes nothing, reaches no body even
// after a step, and the administrator hears of it once per entry and
// argument, by name.
#include "bindings/ScriptBodyHooks.h"
#include "bindings/ScriptPhysicsHooks.h"
#include "bindings/ScriptPhysicsObjectHooks.h"
#include "bindings/ScriptWorldPhysicsHooks.h"
#include "core/AdminMessages.h"
#include "engine/Engine.h"
#include "physics/links/LevelPhysicsHooks.h"
#include "physics/links/PhysicsObjectScriptLink.h"
#include "physics/links/ScriptBodyLink.h"
#include "physics/links/ScriptPhysicsLink.h"
#include "physics/links/ScriptWorldPhysicsLink.h"
#include "physics/ragdolls/HavokRagdoll.h"
#include "world/Region.h"
#include "world/WorldTestUtil.h"

#include "physics/PhysicsObjectTestUtil.h"
#include "physics/RagdollTestUtil.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Every admin message is kept, so Warnings can count the lines that name a given entry and
// argument.
class MessageLog : public AdminMessageSink {
public:
    void ShowAdminMessage(const char* text) override { lines.push_back(text); }
    std::vector<std::string> lines;
};

std::string Text(float f)
{
    char text[32];
    // The trailing space keeps concatenated fields apart. Non-finite values print as nan or inf,
    // which HoldsNonFinite searches for.
    snprintf(text, sizeof(text), "%g ", static_cast<double>(f));
    return text;
}

std::string Text(const Vector3& v)
{
    return Text(v.x) + Text(v.y) + Text(v.z);
}

std::string Text(const Quaternion& q)
{
    return Text(q.w) + Text(q.x) + Text(q.y) + Text(q.z);
}

std::string BodyState(const KitBody* body)
{
    // A missing body prints a fixed marker, so a body appearing or vanishing still changes the
    // state text.
    if (!body)
        return "no body ";
    return Text(body->GetPosition()) + Text(body->GetRotation()) + Text(body->GetLinearVelocity()) +
           Text(body->GetAngularVelocity()) + Text(body->GetMass()) + Text(body->GetLinearDamping()) +
           Text(body->GetAngularDamping()) + Text(body->GetFriction()) + Text(body->GetRestitution()) +
           Text(body->GetCenterOfMassLocal());
}

bool HoldsNonFinite(const std::string& state)
{
    // Substring matching also catches the "-nan" and "-inf" spellings.
    return state.find("nan") != std::string::npos || state.find("inf") != std::string::npos;
}

class ScriptFiniteArguments : public PhysicsObjectTest {
protected:
    void SetUp() override
    {
        PhysicsObjectTest::SetUp();
        ScriptPhysicsHooks::Set(ScriptPhysicsLink::Get());
        ScriptPhysicsObjectHooks::Set(PhysicsObjectScriptLink::Get());
        ScriptBodyHooks::Set(ScriptBodyLink::Get());
        ScriptWorldPhysicsHooks::Set(ScriptWorldPhysicsLink::Get());
        // gPhysicsHooks is swapped for the level hooks here and restored from this saved pointer
        // in TearDown.
        savedPhysicsHooks = gPhysicsHooks;
        gPhysicsHooks = LevelPhysicsHooks::Get();
        host.world = &world;
        gWorldHost = &host;
        game.physicsEngine = &engine;
        game.world = &world;
        gEngine = &game;
        world.physicsWorld = physics;
        KitBodyInfo info;
        // This floor's top face also sits at y = 0, under the ball, the player and the ragdoll.
        info.shape = KitShape::CreateBox(Vector3(50.0f, 0.5f, 50.0f));
        info.position = Vector3(0.0f, -0.5f, 0.0f);
        info.motionType = KIT_MOTION_FIXED;
        info.filterInfo = 1;
        floor = new KitBody(info);
        Level().GetKitWorld()->AddBody(floor);
        PhysicsObject* ball = NewObject(1, 0.5f, Vector3(3.0f, 2.0f, 0.0f));
        PhysicsObject* player = NewObject(100, 1.0f, Vector3(0.0f, 0.0f, 4.0f));
        player->SetPawnHeadPos(Vector3(0.0f, 2.0f, 4.0f));
        model = BuildTestRagdoll(Level(), world, Vector3(-3.0f, 5.0f, 0.0f));
        // The Lua globals E, P and M hold entity indices. B is the ball's body handle, fetched
        // through the script entry itself.
        gScript.DoString("E, P, M = %d, %d, %d\nB = ENTITY.PO_GetPhysicsBody(E)", ball->GetEntity()->index,
                         player->GetEntity()->index, model->index);
        // The sink is installed last, so nothing logged during setup counts. It is removed first
        // in TearDown.
        InstallAdminMessageSink(&log);
    }
    void TearDown() override
    {
        InstallAdminMessageSink(nullptr);
        // The ragdoll is deleted while the world still has its physics world attached.
        DeleteTestRagdoll(world, model);
        world.physicsWorld = nullptr;
        gEngine = nullptr;
        gWorldHost = nullptr;
        gPhysicsHooks = savedPhysicsHooks;
        ScriptWorldPhysicsHooks::Set(nullptr);
        ScriptBodyHooks::Set(nullptr);
        ScriptPhysicsObjectHooks::Set(nullptr);
        ScriptPhysicsHooks::Set(nullptr);
        PhysicsObjectTest::TearDown();
        delete floor;
    }

    // Every entity of the World with its body or ragdoll, and the tuning the
    // scripts can set.
    std::string State()
    {
        std::string out;
        // Entity slots are read from index 1 up, and null slots are skipped.
        for (int i = 1; i < world.entities.Count(); ++i) {
            Entity* e = world.entities[i];
            if (!e)
                continue;
            out += std::to_string(i) + ": " + Text(e->position) + Text(e->rotation) + Text(e->scale) +
                   Text(e->localBox.min) + Text(e->localBox.max) + Text(e->matrix.GetTranslation());
            if (e->physicsObject)
                out += BodyState(e->physicsObject->GetPhysicsBody());
            // Ragdoll bodies are appended only for the model entity, each with its full body
            // state.
            if (HavokRagdoll* ragdoll = RagdollOf(e == model ? model : nullptr))
                for (int b = 0; b < ragdoll->bodies.Count(); ++b)
                    out += BodyState(ragdoll->bodies[b].body);
            out += "\n";
        }
        // The tunable values are appended so that refused calls to PHYSICS.SetGravity,
        // PHYSICS.SetBunnyHopAcceleration and SetPlayerSpeed would also show up as a change.
        const PhysicsTuning& t = engine.tuning;
        return out + Text(t.globalData.Gravity) + Text(t.multiPlayerMove.BunnyHopAcceleration) +
               Text(t.playerMove.PlayerSpeed) + Text(t.playerMove.JumpStrength);
    }

    int Warnings(const std::string& entry, int argument)
    {
        // The space after the argument number stops "argument 1 " from also matching lines for
        // argument 10 and up.
        const std::string named = "Script call " + entry + " refused: argument " + std::to_string(argument) + " ";
        int n = 0;
        for (const std::string& line : log.lines)
            n += line.find(named) != std::string::npos ? 1 : 0;
        return n;
    }

    Engine game;
    TestWorldHost host;
    KitBody* floor = nullptr;
    Model* model = nullptr;
    PhysicsHooks* savedPhysicsHooks = nullptr;
    MessageLog log;
};

// An entry, its finite arguments (E a ball with a body, B that body's
// handle, P a player, M a Model with a ragdoll) and the argument positions
// that carry placement, turn, motion, push or size.
struct Case {
    const char* entry;
    // The arguments are Lua expressions, spliced into the call in order.
    std::vector<const char*> arguments;
    // Positions are 1-based and list only the numeric arguments that must be refused. Handles,
    // joint indices and flags are left out, as in PO_AccumulateRotation, which lists 2, 5, 6 and 7
    // only.
    std::vector<int> positions;
};

// MDL.ApplyRotationToJoint appears twice, once with three angles and once with a quaternion. The
// shared positions must still yield a single warning each.
const Case kCases[] = {
    {"ENTITY.Create", {"0", "nil", "nil", "2"}, {4}},
    {"ENTITY.SetPosition", {"E", "1", "2", "3"}, {2, 3, 4}},
    {"ENTITY.SetLocalBBox", {"E", "-1", "-1", "-1", "1", "1", "1"}, {2, 3, 4, 5, 6, 7}},
    {"ENTITY.SetRotation", {"E", "0", "0.5", "0"}, {2, 3, 4}},
    {"ENTITY.SetRotationQ", {"E", "0", "1", "0", "0"}, {2, 3, 4, 5}},
    {"ENTITY.SetOrientation", {"E", "1"}, {2}},
    {"ENTITY.SetVelocity", {"E", "1", "2", "3"}, {2, 3, 4}},
    {"ENTITY.SetAngularVelocity", {"E", "1", "2", "3"}, {2, 3, 4}},
    {"ENTITY.SetScale", {"E", "2"}, {2}},
    {"ENTITY.PO_Move", {"E", "1", "0", "0"}, {2, 3, 4}},
    {"ENTITY.PO_Rotate", {"E", "0", "1", "0"}, {2, 3, 4}},
    {"ENTITY.PO_SetPawnHeadPos", {"E", "3", "4", "0"}, {2, 3, 4}},
    {"ENTITY.PO_Hit", {"E", "3", "2", "0", "5", "0", "0"}, {2, 3, 4, 5, 6, 7}},
    {"ENTITY.PO_AccumulateRotation", {"E", "3", "2", "0", "5", "0", "0"}, {2, 5, 6, 7}},
    {"ENTITY.PO_Impulse", {"E", "3", "2", "0", "5", "0", "0"}, {2, 3, 4, 5, 6, 7}},
    {"ENTITY.PO_SetGravity", {"E", "0", "-5", "0"}, {2, 3, 4}},
    {"ENTITY.PO_MaintainPosition", {"E", "true", "3", "4", "0", "1"}, {3, 4, 5, 6}},
    {"ENTITY.PO_MaintainVelocity", {"E", "true", "1", "0", "0", "1"}, {3, 4, 5, 6}},
    {"ENTITY.PO_MaintainAngularVelocity", {"E", "true", "0", "1", "0", "1"}, {3, 4, 5, 6}},
    {"ENTITY.PO_SetAsTransporter", {"E", "true", "1", "0", "0", "0.1"}, {3, 4, 5, 6}},
    {"ENTITY.PO_MaintainLinearMovement", {"E", "true", "0", "1", "0"}, {3, 4, 5}},
    {"ENTITY.PO_MoveCenterOfMass", {"E", "0", "0.1", "0"}, {2, 3, 4}},
    {"ENTITY.PO_SetMass", {"E", "5"}, {2}},
    {"ENTITY.PO_ScaleInertiaTensor", {"E", "2"}, {2}},
    {"ENTITY.PO_SetFriction", {"E", "0.5"}, {2}},
    {"ENTITY.PO_SetRestitution", {"E", "0.5"}, {2}},
    {"ENTITY.PO_SetLinearDamping", {"E", "0.5"}, {2}},
    {"ENTITY.PO_SetAngularDamping", {"E", "0.5"}, {2}},
    {"ENTITY.PO_SetPlayerFlying", {"P", "1"}, {2}},
    {"ENTITY.PO_SetMonsterMovementConst", {"E", "0.5"}, {2}},
    {"ENTITY.PO_EnableSpeedDamping", {"E", "true", "70", "50", "0.01"}, {3, 4, 5}},
    {"ENTITY.PO_SetFreedomOfRotation", {"E", "1", "0.5"}, {3}},
    {"MDL.ApplyPointImpulseToRagdoll", {"M", "-3", "5", "0", "1", "0", "0"}, {2, 3, 4, 5, 6, 7}},
    {"MDL.ApplyVelocitiesToAllJoints", {"M", "1", "0", "0", "0", "1", "0"}, {2, 3, 4, 5, 6, 7}},
    {"MDL.MoveAllJoints", {"M", "0", "1", "0"}, {2, 3, 4}},
    {"MDL.ApplyVelocitiesToJoint", {"M", "1", "1", "0", "0", "0", "1", "0"}, {3, 4, 5, 6, 7, 8}},
    {"MDL.ApplyVelocitiesToJointLinked", {"M", "1", "1", "0", "0", "0", "1", "0"}, {3, 4, 5, 6, 7, 8}},
    {"MDL.SetJointPositionLowLevel", {"M", "1", "-3", "6", "0"}, {3, 4, 5}},
    {"MDL.ApplyPositionToJoint", {"M", "1", "-3", "6", "0"}, {3, 4, 5}},
    {"MDL.ApplyRotationToJoint", {"M", "1", "0", "0.5", "0"}, {3, 4, 5}},
    {"MDL.ApplyRotationToJoint", {"M", "1", "0", "1", "0", "0"}, {3, 4, 5, 6}},
    {"MDL.ApplyRotationQuaternionToJoint", {"M", "1", "0", "1", "0", "0"}, {3, 4, 5, 6}},
    {"MDL.ApplyJointRotation", {"M", "1", "0.1", "0.2", "0.3"}, {3, 4, 5}},
    {"MDL.RagdollSelfExplosion", {"M", "-3", "5", "0", "10", "5"}, {2, 3, 4, 5, 6}},
    {"MDL.SetRagdollBreakablesThreshold", {"M", "5"}, {2}},
    {"MDL.SetRagdollFriction", {"M", "0.5"}, {2}},
    {"MDL.SetRagdollRestitution", {"M", "0.5"}, {2}},
    {"MDL.SetRagdollLinearDamping", {"M", "0.5"}, {2}},
    {"MDL.SetRagdollAngularDamping", {"M", "0.5"}, {2}},
    {"MDL.SetRagdollDeactivationHardness", {"M", "0.5"}, {2}},
    {"PLAYER.ExecAction", {"P", "0", "0", "0", "1", "1", "0", "0"}, {3, 4, 5, 6, 7, 8}},
    {"PLAYER.ExecMultiPlayerAction", {"P", "0", "0", "0", "1"}, {3, 4, 5}},
    {"PLAYER.BotAction", {"P", "2", "0.5", "0", "0.02"}, {3, 4, 5}},
    {"PHYSICS.SetHavokBodyPosition", {"B", "1", "2", "3"}, {2, 3, 4}},
    {"PHYSICS.SetHavokBodyRotation", {"B", "0.5", "0", "1", "0"}, {2, 3, 4, 5}},
    {"PHYSICS.SetHavokBodyVelocity", {"B", "1", "2", "3"}, {2, 3, 4}},
    {"PHYSICS.SetGravity", {"-12"}, {1}},
    {"PHYSICS.SetBunnyHopAcceleration", {"2"}, {1}},
    {"WORLD.HitPhysicObject", {"B", "3", "2", "0", "5", "0", "0"}, {2, 3, 4, 5, 6, 7}},
    {"WORLD.CheckStartGlass", {"B", "3", "2", "0", "0.5", "1", "0", "0"}, {2, 3, 4, 5, 6, 7, 8}},
    {"WORLD.Explosion2", {"3", "1", "0", "100", "5"}, {1, 2, 3, 4, 5}},
    {"WORLD.MultiplayerExplosion", {"3", "1", "0", "100", "5", "-1", "0", "1", "1"}, {1, 2, 3, 4, 5, 9}},
    {"WORLD.ExplosionUp", {"3", "1", "0", "10", "5", "20", "0"}, {1, 2, 3, 4, 5, 6, 7}},
    {"WORLD.ExplosionParabolic", {"3", "1", "0", "1", "5", "4", "5", "6"}, {1, 2, 3, 4, 5, 6, 7, 8}},
    {"SetPlayerSpeed", {"12", "2"}, {1, 2}},
};

// For example, the SetScale case with position 2 and "0/0" becomes "ENTITY.SetScale(E, 0/0)".
std::string Call(const Case& c, int position, const char* value)
{
    std::string call = std::string(c.entry) + "(";
    for (size_t i = 0; i < c.arguments.size(); ++i)
        call += (i ? ", " : "") + std::string(static_cast<int>(i) + 1 == position ? value : c.arguments[i]);
    return call + ")";
}

} // namespace

TEST_F(ScriptFiniteArguments, NonFiniteNumbersChangeNothingAndAreNamedOnce)
{
    // In Lua these expressions give NaN, +infinity and -infinity at run time.
    const char* const values[] = {"0/0", "1/0", "-1/0"};
    for (const Case& c : kCases) {
        for (int position : c.positions) {
            for (const char* value : values) {
                const std::string call = Call(c, position, value);
                SCOPED_TRACE(call);
                const std::string before = State();
                gScript.DoString("%s", call.c_str());
                // The state text must be byte-for-byte unchanged by the refused call.
                EXPECT_EQ(State(), before);
                // What a refused call might have left for the next step.
                Step();
                EXPECT_FALSE(HoldsNonFinite(State())) << State();
            }
            // The three values at one position must together yield exactly one warning, since
            // refusals are reported once per entry and argument.
            EXPECT_EQ(Warnings(c.entry, position), 1) << Call(c, position, "0/0");
        }
    }
    // Every logged line must be a refusal; none may carry the "left the finite numbers" text.
    for (const std::string& line : log.lines)
        EXPECT_EQ(line.find("left the finite numbers"), std::string::npos) << line;
}

// The handles of the table reach their objects: finite numbers do change
// what the refused ones left alone.
TEST_F(ScriptFiniteArguments, FiniteNumbersStillReachTheirObjects)
{
    // The calls run in order on shared state, so each must change something relative to the state
    // the previous one left.
    const char* const calls[] = {
        "ENTITY.SetPosition(E, 1, 2, 3)",        "ENTITY.SetScale(E, 2)",
        "ENTITY.SetVelocity(E, 1, 2, 3)",        "ENTITY.PO_SetMass(E, 5)",
        "MDL.MoveAllJoints(M, 0, 1, 0)",         "MDL.ApplyVelocitiesToAllJoints(M, 1, 0, 0, 0, 1, 0)",
        "PHYSICS.SetHavokBodyVelocity(B, 4, 5, 6)", "PHYSICS.SetGravity(-12)",
        "WORLD.HitPhysicObject(B, 3, 2, 0, 5, 0, 0)", "SetPlayerSpeed(12, 2)",
        "ENTITY.Create(0, nil, nil, 2)",
    };
    for (const char* call : calls) {
        SCOPED_TRACE(call);
        const std::string before = State();
        gScript.DoString("%s", call);
        EXPECT_NE(State(), before);
    }
    // Finite arguments must produce no admin message at all.
    EXPECT_TRUE(log.lines.empty());
}

// A corner of a region's shape that is not a number leaves the shape the
// region has; the warning names the list argument.
TEST_F(ScriptFiniteArguments, RegionCornersMustBeFinite)
{
    Region* region = new Region();
    world.AddEntity(region);
    // For i from 0 to 7 this gives the corners of a 2-unit cube; for example, i = 5 gives (2, 0,
    // 2). The doubled %% survives the format into Lua's modulo.
    gScript.DoString("CORNERS = {} for i = 0, 7 do CORNERS[i + 1] = {X = i %% 2 * 2, Y = math.floor(i / 2) %% 2 * 2, "
                     "Z = math.floor(i / 4) * 2} end");
    gScript.DoString("REGION.BuildFromPoint(%d, CORNERS)", region->index);
    // The phantom pointer is recorded, and a refused rebuild must leave exactly this pointer in
    // place.
    void* shape = region->phantom;
    ASSERT_NE(shape, nullptr);
    for (const char* value : {"0/0", "1/0", "-1/0"}) {
        // CORNERS[3] is the corner for i = 2, that is (0, 2, 0), and only its Y is replaced.
        gScript.DoString("CORNERS[3].Y = %s REGION.BuildFromPoint(%d, CORNERS)", value, region->index);
        EXPECT_EQ(region->phantom, shape) << value;
    }
    // Argument 2 is the corner table, and all three values together must yield one warning.
    EXPECT_EQ(Warnings("REGION.BuildFromPoint", 2), 1);
}

// The entry is named however the script reaches it: through another name,
// or handed to pcall with no name at all.
TEST_F(ScriptFiniteArguments, TheEntryIsNamedWhateverTheScriptCallsIt)
{
    // The entry is reached through a local alias, through pcall and through a table field, and the
    // warning must still carry its registered name.
    gScript.DoString("local grow = ENTITY.SetScale grow(E, 0/0)");
    gScript.DoString("pcall(ENTITY.SetOrientation, E, 1/0)");
    gScript.DoString("PLACE = { at = PHYSICS.SetHavokBodyPosition } PLACE.at(B, 0, -1/0, 0)");
    EXPECT_EQ(Warnings("ENTITY.SetScale", 2), 1);
    EXPECT_EQ(Warnings("ENTITY.SetOrientation", 2), 1);
    EXPECT_EQ(Warnings("PHYSICS.SetHavokBodyPosition", 3), 1);
    // Exactly three messages, one per call, must appear.
    EXPECT_EQ(log.lines.size(), 3u);
}
