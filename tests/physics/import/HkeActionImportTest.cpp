// Action blocks: the kit actions and records they build, and unknown bodies.
#include "HkeImportRun.h"
#include "SceneBlocks.h"

#include "physics/kit/KitBody.h"
#include "physics/import/HkeAction.h"
#include "physics/import/HkeRigidBody.h"

#include <cmath>

namespace {

// A body with one primitive named name + "_p" of mass 1. Its displacement defaults to zero, so
// only b below has one; the pivot tests rely on it being added to b's body-frame points.
SceneBody Ball(const std::string& name, SceneVec displacement = {})
{
    SceneBody b;
    b.name = name;
    b.displacement = displacement;
    ScenePrimitive p;
    p.name = name + "_p";
    p.mass = 1.0f;
    b.primitives = {p};
    return b;
}

// A scene of two balls, a and b (b displaced by (0, 0, 1)), and the actions
// the callback writes.
template <class Actions>
std::vector<uint8_t> WithActions(bool binary, Actions write)
{
    // The bool picks the encoding the suite runs with, and the file is written at generation 1370.
    SceneWriter w(binary, 1370);
    WriteWorldBegin(w, "w");
    WriteSubspaceBegin(w, SceneSubspace());
    SceneCollection c;
    // Only b is displaced, so a's pivots come back as written, and b's pick up (0, 0, 1).
    c.bodies = {Ball("a"), Ball("b", {0, 0, 1})};
    WriteCollection(w, c);
    // The callback's blocks come after the collection, so bodies a and b are already in the file
    // when an action names them.
    write(w);
    WriteSubspaceEnd(w);
    WriteWorldEnd(w);
    return w.Bytes();
}

void Dashpot(SceneWriter& w, const std::string& name, const std::string& a, const std::string& b)
{
    // Strength 3, damping 0.5, two bodies, with local points (1, 0, 0) on a and (0, 1, 0) on b.
    // With b displaced, pivot B comes out (0, 1, 1).
    w.Keyword("BEGIN_ACTION").Keyword("Dashpot").String(name).Keyword("COLLECTION").String("bodies");
    w.Keyword("STRENGTH").Float(3.0f).Keyword("DAMPING").Float(0.5f).Keyword("TWO_BODIES").Bool(true);
    w.Keyword("BODY_A").String(a).Keyword("LOCAL_POINT_A").Vector(1, 0, 0);
    w.Keyword("BODY_B").String(b).Keyword("LOCAL_POINT_B").Vector(0, 1, 0);
    w.Keyword("END_ACTION");
}

} // namespace

// The bool is the binary flag passed to WithActions. It is instantiated below with both values.
class HkeActionImport : public testing::TestWithParam<bool> {};

TEST_P(HkeActionImport, SpringPivotsGoThroughTheBodyFrames)
{
    HkeImportRun run(WithActions(GetParam(), [](SceneWriter& w) {
        SceneSpring s;
        s.bodyA = "a";
        s.bodyB = "b";
        s.pointA = {1, 0, 0};
        s.pointB = {0, 1, 0};
        s.restLength = 2.0f;
        WriteSpring(w, s);
    }));
    ASSERT_EQ(run.world->GetActionCount(), 1);
    HkeAction* a = run.world->GetAction(0);
    ASSERT_NE(a->GetKitAction(), nullptr);
    EXPECT_EQ(run.kit->GetActions().size(), 1u);
    // Name, strength and ON_COMPRESSION come from SceneSpring's defaults, since only the bodies,
    // points and rest length are set above.
    EXPECT_STREQ(a->GetName(), "spring");
    // a has no displacement, so its pivot is unchanged.
    EXPECT_EQ(a->GetRecord().pivotA, Vector3(1, 0, 0));
    EXPECT_EQ(a->GetRecord().pivotB, Vector3(0, 1, 1)); // D of b added
    EXPECT_EQ(a->GetRecord().restLength, 2.0f);
    EXPECT_EQ(a->GetRecord().strength, 50.0f);
    // The file's ON_COMPRESSION FALSE leaves the spring acting both ways.
    EXPECT_TRUE(a->GetRecord().onCompression);
}

TEST_P(HkeActionImport, DashpotWithAnUnknownBodyListsItsMessageTwice)
{
    HkeImportRun run(WithActions(GetParam(), [](SceneWriter& w) {
        // "ghost" is not in the collection. The dashpot after it checks that reading resumes past
        // the bad block.
        Dashpot(w, "damper", "ghost", "b");
        Dashpot(w, "kept", "a", "b");
    }));
    std::vector<std::string> expected = {"   LINEAR DASHPOT : damper", "      Unknown Rigidbody in Dashpot: damper",
                                         "      Unknown Rigidbody in Dashpot: damper"};
    // Five messages. The first is not checked, then come the dashpot header and the unknown-body
    // line twice, and the last tells how far the reader jumped to recover.
    ASSERT_EQ(run.Messages().size(), 5u);
    EXPECT_EQ(std::vector<std::string>(run.Messages().begin() + 1, run.Messages().begin() + 4), expected);
    EXPECT_NE(run.Messages()[4].find("lines/bytes jumped"), std::string::npos);
    ASSERT_EQ(run.world->GetActionCount(), 2);
    // The failed dashpot still takes a world slot, but it has no kit action, so the world counts 2
    // actions while the kit counts 1.
    EXPECT_EQ(run.world->GetAction(0)->GetKitAction(), nullptr);
    ASSERT_NE(run.world->GetAction(1)->GetKitAction(), nullptr);
    EXPECT_EQ(run.world->GetAction(1)->GetRecord().pivotB, Vector3(0, 1, 1));
    EXPECT_EQ(run.kit->GetActions().size(), 1u);
}

TEST_P(HkeActionImport, AngularDashpotAndMotor)
{
    HkeImportRun run(WithActions(GetParam(), [](SceneWriter& w) {
        w.Keyword("BEGIN_ACTION").Keyword("AngularDashpot").String("twist").Keyword("COLLECTION").String("bodies");
        w.Keyword("STRENGTH").Float(2.0f).Keyword("DAMPING").Float(0.2f).Keyword("TWO_BODIES").Bool(false);
        // TWO_BODIES false leaves bodyB null. The written rotation comes back as the identity,
        // with w allowed either sign.
        w.Keyword("BODY_A").String("a").Keyword("ROTATION").Rotation(0, 1, 0, 0).Keyword("END_ACTION");
        w.Keyword("BEGIN_ACTION").Keyword("Motor").String("spin").Keyword("RIGID_BODY").String("B");
        w.Keyword("AXIS").Vector(0, 0, 5).Keyword("ANGULAR_SPEED").Float(3.0f).Keyword("GAIN").Float(0.5f);
        w.Keyword("END_ACTION");
        // "nobody" matches no body, so this motor gets a world slot but no kit action.
        w.Keyword("BEGIN_ACTION").Keyword("Motor").String("lost").Keyword("RIGID_BODY").String("nobody");
        w.Keyword("AXIS").Vector(0, 0, 5).Keyword("ANGULAR_SPEED").Float(3.0f).Keyword("GAIN").Float(0.5f);
        w.Keyword("END_ACTION");
    }));
    ASSERT_EQ(run.world->GetActionCount(), 3);
    const HkeActionRecord& twist = run.world->GetAction(0)->GetRecord();
    ASSERT_NE(run.world->GetAction(0)->GetKitAction(), nullptr);
    EXPECT_EQ(twist.bodyB, nullptr);
    EXPECT_EQ(twist.rotation.x, 0.0f);
    EXPECT_EQ(std::fabs(twist.rotation.w), 1.0f);
    const HkeActionRecord& spin = run.world->GetAction(1)->GetRecord();
    ASSERT_NE(run.world->GetAction(1)->GetKitAction(), nullptr);
    // Looked up by the lowered name; the axis made a unit one.
    EXPECT_EQ(spin.bodyA, run.world->GetRigidBody(1)->GetKitBody());
    EXPECT_EQ(spin.axis, Vector3(0, 0, 1));
    EXPECT_EQ(spin.angularSpeed, 3.0f);
    EXPECT_EQ(run.world->GetAction(2)->GetKitAction(), nullptr);
    EXPECT_TRUE(run.Reported("Unknown rigid body in motor: lost"));
    // Depth -1 means the reader left every block it entered, the skipped motor included.
    EXPECT_EQ(run.context.GetDepth(), -1);
}

TEST_P(HkeActionImport, OlderActionTypesAreReportedAndSkipped)
{
    struct Case {
        const char* type;
        const char* message;
    };
    // Wobble has no message of its own, so its case expects only the closing "ACTION not
    // imported." line.
    const Case cases[] = {
        {"SuspensionDashpot", "ACTION: Suspension Dashpot not supported in Havok 2 and ignored on import."},
        {"SpinDashpot", "ACTION: Spin Dashpot not supported in Havok 2 and ignored on import."},
        {"Deactivator", "ACTION: Old deactivator not supported in Havok 2 and ignored on import."},
        {"KeyFrame", "ACTION: Keyframes for unyielding bodies not imported."},
        {"Wobble", nullptr},
    };
    for (const Case& c : cases) {
        HkeImportRun run(WithActions(GetParam(), [&](SceneWriter& w) {
            // The old block carries a name and a float. The dashpot after it still imports, so
            // skipping stops at END_ACTION.
            w.Keyword("BEGIN_ACTION").Keyword(c.type).String("old").Float(1.0f).Keyword("END_ACTION");
            Dashpot(w, "after", "a", "b");
        }));
        SCOPED_TRACE(c.type);
        // The first message is left unchecked, as in the dashpot test.
        std::vector<std::string> reported(run.Messages().begin() + 1, run.Messages().end());
        std::vector<std::string> expected;
        if (c.message)
            expected.push_back(std::string("   ") + c.message);
        expected.push_back("   ACTION not imported.");
        // One line more than expected: the recovery count, which is dropped next.
        ASSERT_EQ(reported.size(), expected.size() + 1);
        reported.pop_back(); // the recovery count
        EXPECT_EQ(reported, expected);
        // Unlike a dashpot with an unknown body, a skipped old block takes no world slot, so only
        // the dashpot is counted.
        ASSERT_EQ(run.world->GetActionCount(), 1);
        EXPECT_NE(run.world->GetAction(0)->GetKitAction(), nullptr);
    }
}

// Each instantiation is named by EncodingName of its bool.
INSTANTIATE_TEST_SUITE_P(BothEncodings, HkeActionImport, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) { return EncodingName(info.param); });
