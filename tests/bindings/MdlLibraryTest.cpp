// The MDL library's ragdoll entries: argument defaults, what reaches the
// physics hooks, and the answers without a Model or without a ragdoll.
#include "bindings/BindingFixture.h"

#include "bindings/ScriptPhysicsObjectHooks.h"
#include "models/Model.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Formats with %g, so whole numbers lose their fraction (2.0 gives "2") and large values turn
// exponential (1e7 gives "1e+07"); every expected call string in these tests depends on that form.
std::string Num(float f)
{
    char text[32];
    snprintf(text, sizeof(text), "%g", f);
    return text;
}

// Joins the three components with single spaces, e.g. (1, 2, 3) gives "1 2 3", which is how
// vectors appear inside the recorded call lines.
std::string Vec(const Vector3& v)
{
    return Num(v.x) + " " + Num(v.y) + " " + Num(v.z);
}

// Records every ragdoll call as one line of text; the getters answer with
// fixed values so the entries' result lists can be checked.
class RecordingRagdolls : public ScriptPhysicsHooks {
public:
    void Note(const std::string& s) { calls.push_back(s); }

    void SetRagdollMovedByExplosions(Entity*, bool on) override { Note("moved " + std::to_string(on)); }
    void SetRagdollHardDeactivator(Entity*) override { Note("hard deactivator"); }
    void SetRagdollBreakablesThreshold(Entity*, float t) override { Note("threshold " + Num(t)); }
    void SetRagdollFriction(Entity*, float f) override { Note("friction " + Num(f)); }
    void SetRagdollRestitution(Entity*, float r) override { Note("restitution " + Num(r)); }
    void SetRagdollLinearDamping(Entity*, float d) override { Note("linear damping " + Num(d)); }
    void SetRagdollAngularDamping(Entity*, float d) override { Note("angular damping " + Num(d)); }
    void SetRagdollDeactivationHardness(Entity*, float r) override { Note("hardness " + Num(r)); }
    void ApplyPointImpulseToRagdoll(Entity*, const Vector3& p, const Vector3& i) override
    {
        Note("impulse " + Vec(p) + " / " + Vec(i));
    }
    // A fixed answer, so GettersWithARagdoll can tell the hook's value from the no-ragdoll default
    // of 0.
    int GetRagdollCollisionGroup(Entity*) override { return 12; }
    void SetRagdollCollisionGroup(Entity*, int g) override { Note("group " + std::to_string(g)); }
    // GettersWithARagdoll switches this off to see GetVelocitiesFromJoint answer all zeros for an
    // inactive ragdoll.
    bool IsRagdollActive(Entity*) override { return active; }
    // Records the joint asked for, so RagdollJointPosNeedsTheRagdollSwitchedOn can prove the hook
    // was reached for joint 1 only and not for the refused cases.
    void GetRagdollJointPos(Entity*, int joint, Vector3& out) override
    {
        Note("pos " + std::to_string(joint));
        out = Vector3(1.0f, 2.0f, 3.0f);
    }
    void GetRagdollJointRotation(Entity*, int joint, Quaternion& out) override
    {
        Note("rotation " + std::to_string(joint));
        out = Quaternion(0.0f, 1.0f, 0.0f, 0.0f);
    }
    void GetRagdollJointVelocities(Entity*, int joint, Vector3& linear, Vector3& angular) override
    {
        Note("velocities " + std::to_string(joint));
        linear = Vector3(3.0f, 4.0f, 0.0f);
        angular = Vector3(0.0f, 0.0f, 2.0f);
    }
    void CopyMatrixToRagdollJoint(Entity*, int joint, const Matrix4& m) override
    {
        Note("copy " + std::to_string(joint) + " " + Vec(m.GetTranslation()));
    }
    void ApplyVelocitiesToAllRagdollJoints(Entity*, const Vector3& l, const Vector3& a) override
    {
        Note("all velocities " + Vec(l) + " / " + Vec(a));
    }
    void MoveAllRagdollJoints(Entity*, const Vector3& d) override { Note("move " + Vec(d)); }
    void ApplyVelocitiesToRagdollJoint(Entity*, int joint, const Vector3& l, const Vector3& a, bool linked) override
    {
        Note(std::string(linked ? "linked " : "joint ") + std::to_string(joint) + " " + Vec(l) + " / " + Vec(a));
    }
    void SetRagdollJointPosition(Entity*, int joint, const Vector3& p, bool lowLevel) override
    {
        Note(std::string(lowLevel ? "low position " : "position ") + std::to_string(joint) + " " + Vec(p));
    }
    void SetRagdollJointRotation(Entity*, int joint, const Quaternion& q) override
    {
        // Kept besides the text line so the Euler case can be compared numerically with a
        // tolerance instead of as %g text.
        lastRotation = q;
        Note("set rotation " + std::to_string(joint) + " " + Num(q.w) + " " + Num(q.x) + " " + Num(q.y) + " " +
             Num(q.z));
    }
    void SetRagdollPinned(Entity*, bool on) override { Note("pinned " + std::to_string(on)); }
    bool IsRagdollPinned(Entity*) override { return true; }
    void SetRagdollJointPinned(Entity*, int joint, bool on) override
    {
        Note("pinned joint " + std::to_string(joint) + " " + std::to_string(on));
    }
    // Only joint 1 answers pinned, so IsPinnedJoint with no joint argument (joint 0) shows "false"
    // while joint 1 shows "true".
    bool IsRagdollJointPinned(Entity*, int joint) override { return joint == 1; }
    void EnableRagdollJoint(Entity*, int joint, bool on) override
    {
        Note("enable joint " + std::to_string(joint) + " " + std::to_string(on));
    }
    bool RagdollJointsLinked(Entity*, int a, int b) override
    {
        Note("linked? " + std::to_string(a) + " " + std::to_string(b));
        return true;
    }
    void BreakRagdollConstraintsForJoint(Entity*, int joint) override { Note("break " + std::to_string(joint)); }
    int GetRagdollJointFromBody(Entity*, void* body) override
    {
        Note("joint of body");
        // Gives 4 only for the registered live body; any other pointer gives -1.
        return body == liveBody ? 4 : -1;
    }
    bool RagdollLineTrace(Entity*, const Vector3& from, const Vector3& to, ScriptTraceHit& hit) override
    {
        Note("trace " + Vec(from) + " / " + Vec(to));
        hit.distance = 2.5f;
        hit.point = Vector3(1.0f, 0.0f, 0.0f);
        hit.normal = Vector3(0.0f, 1.0f, 0.0f);
        // Hands back whatever liveBody holds; once the test sets it to null, the binding's
        // live-body check turns the ninth result into nil.
        hit.body = liveBody;
        hit.owner = owner;
        return true;
    }
    void EternallyFreezeRagdoll(Entity*) override { Note("freeze"); }
    void RagdollSelfExplosion(Entity*, const Vector3& c, float strength, float radius) override
    {
        Note("explode " + Vec(c) + " " + Num(strength) + " " + Num(radius));
    }
    // The registry the bindings consult before using a script body handle; the test with forged
    // handles shows it is asked before GetRagdollJointFromBody, which then stays unrecorded.
    bool IsLiveBody(const void* body) override { return body == liveBody; }

    std::vector<std::string> calls;
    Quaternion lastRotation;
    bool active = true;
    // Set by the fixture to the address of its bodyToken, the one body the registry knows.
    void* liveBody = nullptr;
    Entity* owner = nullptr;
};

class MdlLibrary : public BindingFixture {
protected:
    void SetUp() override
    {
        BindingFixture::SetUp();
        // Installs the recorder as the process-wide physics hooks, so every MDL entry below
        // reaches these overrides.
        ScriptPhysicsHooks::Set(&hooks);
        // From here on only &bodyToken counts as a live body.
        hooks.liveBody = &bodyToken;
        model = new Model();
        world.AddEntity(model);
        // The address of an int gives the model a non-null ragdoll holder; the recorder takes only
        // the Entity, so this pointer's value only decides whether the entries go on to the hooks.
        model->ragdollHolder = reinterpret_cast<RagdollHolder*>(&holderToken);
        // The model's entity index as text, the first argument of every MDL entry in these tests.
        m = std::to_string(model->index);
    }
    void TearDown() override
    {
        // Cleared before the base teardown so nothing past this point finds the int's address as
        // the model's holder.
        model->ragdollHolder = nullptr;
        BindingFixture::TearDown();
    }

    // Runs "MDL.entry(args)" through Shown; as the getters show, several results come back joined
    // by commas, e.g. "0,0,0".
    std::string Mdl(const std::string& entry, const std::string& args) { return Shown("MDL." + entry + "(" + args + ")"); }

    RecordingRagdolls hooks;
    Model* model = nullptr;
    std::string m;
    int holderToken = 0;
    int bodyToken = 0;
};

// Each entry gets only the model index, so the recorded line shows the defaults it fills in:
// explosions off, threshold 1e7, friction and restitution 1, both dampings 0.05, hardness and
// group 0, zero vectors and joint 0.
TEST_F(MdlLibrary, SettersHandTheirDefaultsToTheRagdoll)
{
    struct Case {
        const char* entry;
        const char* call;
    };
    const Case cases[] = {
        {"SetRagdollMovedByExplosions", "moved 0"},
        {"SetRagdollHardDeactivator", "hard deactivator"},
        {"SetRagdollBreakablesThreshold", "threshold 1e+07"},
        {"SetRagdollFriction", "friction 1"},
        {"SetRagdollRestitution", "restitution 1"},
        {"SetRagdollLinearDamping", "linear damping 0.05"},
        {"SetRagdollAngularDamping", "angular damping 0.05"},
        {"SetRagdollDeactivationHardness", "hardness 0"},
        {"SetRagdollCollisionGroup", "group 0"},
        {"ApplyPointImpulseToRagdoll", "impulse 0 0 0 / 0 0 0"},
        {"MoveAllJoints", "move 0 0 0"},
        {"ApplyVelocitiesToAllJoints", "all velocities 0 0 0 / 0 0 0"},
        {"ApplyVelocitiesToJoint", "joint 0 0 0 0 / 0 0 0"},
        {"ApplyVelocitiesToJointLinked", "linked 0 0 0 0 / 0 0 0"},
        {"ApplyPositionToJoint", "position 0 0 0 0"},
        {"SetJointPositionLowLevel", "low position 0 0 0 0"},
        {"ApplyRotationQuaternionToJoint", "set rotation 0 0 0 0 0"},
        {"SetPinned", "pinned 0"},
        {"SetPinnedJoint", "pinned joint 0 0"},
        {"EnableJoint", "enable joint 0 0"},
        {"BreakConstraintsForJoint", "break 0"},
        {"EternallyFreeze", "freeze"},
        {"RagdollSelfExplosion", "explode 0 0 0 0 0"},
    };
    for (const Case& c : cases) {
        // Cleared per case so the comparison proves each entry makes exactly one hook call.
        hooks.calls.clear();
        Mdl(c.entry, m);
        EXPECT_EQ(hooks.calls, std::vector<std::string>{c.call}) << c.entry;
    }
}

TEST_F(MdlLibrary, ArgumentsArriveInTheirPlaces)
{
    // Position comes before impulse: the first three numbers land in the first vector.
    Mdl("ApplyPointImpulseToRagdoll", m + ", 1, 2, 3, 4, 5, 6");
    // The joint index (7) comes first, then linear and angular velocity.
    Mdl("ApplyVelocitiesToJointLinked", m + ", 7, 1, 2, 3, 4, 5, 6");
    Mdl("SetJointPositionLowLevel", m + ", 2, 9, 8, 7");
    // Centre, then strength 500, then radius 4.
    Mdl("RagdollSelfExplosion", m + ", 1, 2, 3, 500, 4");
    Mdl("SetRagdollLinearDamping", m + ", 2.0");
    EXPECT_EQ(hooks.calls, (std::vector<std::string>{"impulse 1 2 3 / 4 5 6", "linked 7 1 2 3 / 4 5 6",
                                                     "low position 2 9 8 7", "explode 1 2 3 500 4",
                                                     "linear damping 2"}));
}

TEST_F(MdlLibrary, RotationIsEulerWithThreeNumbersAndAQuaternionWithFour)
{
    // A half turn about z: (0, 0, 0, 1) within float rounding.
    Mdl("ApplyRotationToJoint", m + ", 1, 0, 0, 3.14159265");
    // Three numbers after the joint are Euler angles: pi about z gives w about 0 and z about 1.
    EXPECT_NEAR(hooks.lastRotation.w, 0.0f, 1e-6f);
    EXPECT_NEAR(hooks.lastRotation.x, 0.0f, 1e-6f);
    EXPECT_NEAR(hooks.lastRotation.y, 0.0f, 1e-6f);
    EXPECT_NEAR(hooks.lastRotation.z, 1.0f, 1e-6f);
    // Four numbers are taken as quaternion components and reach the hook unchanged, printed in w,
    // x, y, z order.
    Mdl("ApplyRotationToJoint", m + ", 1, 0.5, 0.5, 0.5, 0.5");
    EXPECT_EQ(hooks.calls.back(), "set rotation 1 0.5 0.5 0.5 0.5");
    // A fourth number of nil still means Euler angles.
    Mdl("ApplyRotationToJoint", m + ", 1, 0, 0, 0, nil");
    // Zero Euler angles give the identity rotation, printed w first as "1 0 0 0".
    EXPECT_EQ(hooks.calls.back(), "set rotation 1 1 0 0 0");
}

TEST_F(MdlLibrary, GettersWithARagdoll)
{
    EXPECT_EQ(Mdl("GetRagdollCollisionGroup", m), "12");
    EXPECT_EQ(Mdl("IsPinned", m), "true");
    EXPECT_EQ(Mdl("IsPinnedJoint", m + ", 1"), "true");
    EXPECT_EQ(Mdl("IsPinnedJoint", m), "false");
    // The result list is the recorder's Quaternion(0, 1, 0, 0) in that same order.
    EXPECT_EQ(Mdl("GetRagdollJointRotation", m + ", 3"), "0,1,0,0");
    // Linear velocity (3, 4, 0), then its length 5, then angular velocity (0, 0, 2), then its
    // length 2: eight results.
    EXPECT_EQ(Mdl("GetVelocitiesFromJoint", m + ", 2"), "3,4,0,5,0,0,2,2");
    hooks.active = false;
    // With the ragdoll inactive every one of the eight results is zero, the lengths included.
    EXPECT_EQ(Mdl("GetVelocitiesFromJoint", m + ", 2"), "0,0,0,0,0,0,0,0");
}

// The joint's body position only while the model shows its ragdoll, and never
// for a negative joint.
TEST_F(MdlLibrary, RagdollJointPosNeedsTheRagdollSwitchedOn)
{
    // ragdollActive is still 0 here, so the zero answer comes without a hook call.
    EXPECT_EQ(Mdl("GetRagdollJointPos", m + ", 1"), "0,0,0");
    model->ragdollActive = 1;
    EXPECT_EQ(Mdl("GetRagdollJointPos", m + ", -1"), "0,0,0");
    EXPECT_EQ(Mdl("GetRagdollJointPos", m + ", 1"), "1,2,3");
    // Only the valid, active request reached the hook; the inactive and negative-joint cases did
    // not.
    EXPECT_EQ(hooks.calls, std::vector<std::string>{"pos 1"});
}

TEST_F(MdlLibrary, JointsLinkedRefusesANegativeIndexBeforeEquality)
{
    // Equal indices of -1 still give false, so the negative test comes first, and it stops before
    // the hook.
    EXPECT_EQ(Mdl("JointsLinked", m + ", -1, -1"), "false");
    EXPECT_EQ(Mdl("JointsLinked", m + ", 2, -3"), "false");
    EXPECT_TRUE(hooks.calls.empty());
    EXPECT_EQ(Mdl("JointsLinked", m + ", 2, 2"), "true");
    // With no joint arguments both default to 0, which the hook records as "linked? 0 0".
    EXPECT_EQ(Mdl("JointsLinked", m), "true");
    EXPECT_EQ(hooks.calls, (std::vector<std::string>{"linked? 2 2", "linked? 0 0"}));
}

// A body handle from the scripts reaches the ragdoll only when the live-body
// registry knows it.
TEST_F(MdlLibrary, ForgedBodyHandlesFindNoJoint)
{
    // ToLightUD turns the integer address of bodyToken into a light userdata, the only handle the
    // registry knows.
    gScript.DoString("LIVE = ToLightUD(%lld)", static_cast<long long>(reinterpret_cast<intptr_t>(&bodyToken)));
    EXPECT_EQ(Mdl("GetJointFromHavokBody", m + ", LIVE"), "4");
    hooks.calls.clear();
    // The address of holderToken is a real pointer that the registry does not list.
    gScript.DoString("FORGED = ToLightUD(%lld)", static_cast<long long>(reinterpret_cast<intptr_t>(&holderToken)));
    EXPECT_EQ(Mdl("GetJointFromHavokBody", m + ", FORGED"), "-1");
    EXPECT_EQ(Mdl("GetJointFromHavokBody", m + ", nil"), "-1");
    EXPECT_EQ(Mdl("GetJointFromHavokBody", m + ", 12345"), "-1");
    // None of the forged, nil or numeric handles reached GetRagdollJointFromBody.
    EXPECT_TRUE(hooks.calls.empty());
}

TEST_F(MdlLibrary, LineTraceGivesTenResultsOnAHit)
{
    // The trace's owner is the model itself, so the tenth result should be its index.
    hooks.owner = model;
    gScript.DoString("LIVE = ToLightUD(%lld)", static_cast<long long>(reinterpret_cast<intptr_t>(&bodyToken)));
    const std::string trace = "MDL.LineTrace(" + m + ", 0, 1, 2, 3, 4, 5)";
    // A hit yields ten results.
    EXPECT_EQ(Shown("select('#', " + trace + ")"), "10");
    // select(9, ...) yields the ninth and tenth results: the body as the same light userdata and
    // the owner's entity index.
    EXPECT_EQ(Shown("select(9, " + trace + ") == LIVE, select(10, " + trace + ")"), "true," + m);
    gScript.DoString("R = {%s}", trace.c_str());
    // R[1] is the hit flag, R[2] the distance 2.5, R[3..5] the point (1, 0, 0) and R[6..8] the
    // normal (0, 1, 0).
    EXPECT_EQ(Shown("R[1], R[2], R[3], R[4], R[5], R[6], R[7], R[8]"), "true,2.5,1,0,0,0,1,0");
    // From and to reach the hook as the first and last three numbers.
    EXPECT_EQ(hooks.calls.back(), "trace 0 1 2 / 3 4 5");
    // A body the registry does not know goes out as nil, and so does an
    // owner that is no entity.
    hooks.liveBody = nullptr;
    hooks.owner = nullptr;
    // With neither known, both the ninth and tenth results are nil.
    EXPECT_EQ(Shown("select(9, " + trace + ")"), "nil,nil");
}

TEST_F(MdlLibrary, CopyMatrixNeedsBothModelsAndATargetRagdoll)
{
    // A second model without a ragdoll holder.
    Model* source = new Model();
    world.AddEntity(source);
    const std::string s = std::to_string(source->index);
    // Copies from the holderless source's joint 0 into the fixture model's joint 3; the recorded
    // line shows a zero translation.
    Mdl("CopyMatrixFromJointToJoint", s + ", 0, " + m + ", 3");
    // The reverse direction targets the holderless model and reaches no hook, leaving the one line
    // checked below.
    Mdl("CopyMatrixFromJointToJoint", m + ", 0, " + s + ", 3");
    EXPECT_EQ(hooks.calls, std::vector<std::string>{"copy 3 0 0 0"});
}

TEST_F(MdlLibrary, WithoutARagdollNothingIsReachedAndGettersGiveDefaults)
{
    struct Case {
        const char* call;
        const char* shown;
    };
    const Case cases[] = {
        {"GetRagdollCollisionGroup", "0"},
        {"IsPinned", "false"},
        {"IsPinnedJoint", "false"},
        {"JointsLinked", "false"},
        {"GetJointFromHavokBody", "-1"},
        {"GetRagdollJointPos", "0,0,0"},
        {"GetRagdollJointRotation", "1,0,0,0"},
        {"GetVelocitiesFromJoint", "0,0,0,0,0,0,0,0"},
        {"LineTrace", "false"},
        {"SetPinned", ""},
        {"RagdollSelfExplosion", ""},
        {"EternallyFreeze", ""},
    };
    // No holder, yet ragdollActive is set, so the defaults come from the missing holder alone.
    model->ragdollHolder = nullptr;
    model->ragdollActive = 1;
    Entity* plain = NewEntity();
    // The same defaults hold for the model, for a plain entity that is no Model, and for index
    // 9999 with no entity.
    for (const std::string& who : {m, std::to_string(plain->index), std::string("9999")})
        for (const Case& c : cases)
            EXPECT_EQ(Mdl(c.call, who), c.shown) << c.call << " on " << who;
    // No case on any of the three targets reached a hook.
    EXPECT_TRUE(hooks.calls.empty());
}

} // namespace
