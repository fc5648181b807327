/*
 * Tests the ScriptHandles registry, which hands out opaque values for objects and checks them by
 * kind. It also tests the script entries that take such values or plain numbers: VARRAY point
 * arrays, ToLightUD and ToNumber, VectorAngle and the player speed pair. The first test calls the
 * registry directly. The HandleMends tests run script text through BindingFixture and require
 * forged, foreign or deleted values to behave as null. LiveCount is process-wide, so each test
 * compares it with the count it read at its start.
 */
#include "bindings/BindingFixture.h"
#include "bindings/ScriptHandles.h"

#include <cmath>
#include <cstdint>
#include <string>

namespace {

TEST(ScriptHandles, KindAndLivenessPerHandle)
{
    int a = 0, b = 0;
    int live = ScriptHandles::LiveCount();
    void* ha = ScriptHandles::Add(&a, ScriptHandles::KindPointArray);
    void* hb = ScriptHandles::Add(&b, ScriptHandles::KindNetMessage);
    ASSERT_NE(ha, nullptr);
    // The handle is not the object's address, so resolving the raw address finds nothing.
    EXPECT_NE(ha, static_cast<void*>(&a));
    EXPECT_EQ(ScriptHandles::LiveCount(), live + 2);
    EXPECT_EQ(ScriptHandles::Resolve(ha, ScriptHandles::KindPointArray), &a);
    EXPECT_EQ(ScriptHandles::Resolve(hb, ScriptHandles::KindNetMessage), &b);
    // The wrong kind, forged values and null resolve to null.
    EXPECT_EQ(ScriptHandles::Resolve(ha, ScriptHandles::KindNetMessage), nullptr);
    EXPECT_EQ(ScriptHandles::Resolve(ha, ScriptHandles::KindNone), nullptr);
    EXPECT_EQ(ScriptHandles::Resolve(&a, ScriptHandles::KindPointArray), nullptr);
    EXPECT_EQ(ScriptHandles::Resolve(nullptr, ScriptHandles::KindPointArray), nullptr);
    EXPECT_EQ(ScriptHandles::Resolve(reinterpret_cast<void*>(uintptr_t(-1)), ScriptHandles::KindPointArray), nullptr);
    // Removed once: later removals and look-ups find nothing, and the slot's
    // next object gets a handle of its own.
    EXPECT_EQ(ScriptHandles::Remove(ha, ScriptHandles::KindPointArray), &a);
    EXPECT_EQ(ScriptHandles::Remove(ha, ScriptHandles::KindPointArray), nullptr);
    EXPECT_EQ(ScriptHandles::Resolve(ha, ScriptHandles::KindPointArray), nullptr);
    // The object added after a removal gets a handle different from the removed one, so the stale
    // ha still resolves to null and never reaches b.
    void* hc = ScriptHandles::Add(&b, ScriptHandles::KindPointArray);
    EXPECT_NE(hc, ha);
    EXPECT_EQ(ScriptHandles::Resolve(ha, ScriptHandles::KindPointArray), nullptr);
    EXPECT_EQ(ScriptHandles::Resolve(hc, ScriptHandles::KindPointArray), &b);
    // Handles survive a script number: below 2^53.
    EXPECT_LT(reinterpret_cast<uintptr_t>(hc), uintptr_t(1) << 53);
    EXPECT_EQ(ScriptHandles::Add(nullptr, ScriptHandles::KindPointArray), nullptr);
    ScriptHandles::Remove(hb, ScriptHandles::KindNetMessage);
    ScriptHandles::Remove(hc, ScriptHandles::KindPointArray);
    // Back to the start: two adds, one remove, one add, then the last two removes; the null Add
    // counted nothing.
    EXPECT_EQ(ScriptHandles::LiveCount(), live);
}

class HandleMends : public BindingFixture {};

// Forged (ToLightUD), foreign and deleted arrays act as null: no crash, no
// double delete, and a deleted handle never reaches the slot's next array.
TEST_F(HandleMends, PointArrayHandlesAreChecked)
{
    int live = ScriptHandles::LiveCount();
    Run("A = VARRAY.Create(); VARRAY.AddPoint(A, 1, 2, 3)");
    EXPECT_EQ(ScriptHandles::LiveCount(), live + 1);
    // A one-point array gives that point at t = 0.5, and Shown joins the results with commas.
    EXPECT_EQ(Shown("VARRAY.GetBezierPoint(A, 0.5)"), "1,2,3");
    // The same value forged through a number still works: the handle survives.
    EXPECT_EQ(Shown("VARRAY.GetBezierPoint(ToLightUD(ToNumber(A)), 0.5)"), "1,2,3");
    const char* forged[] = {"ToLightUD(1)", "ToLightUD(ToNumber(A) + 1)", "ToLightUD(-1)", "ToLightUD(123456789)",
                            "getregistry()", "'text'", "true"};
    // Each forged value must be ignored by AddPoint and Delete and must read as an empty array,
    // all without raising an alert.
    for (const char* h : forged) {
        gScript.DoString("VARRAY.AddPoint(%s, 9, 9, 9); VARRAY.Delete(%s)", h, h);
        EXPECT_EQ(Shown(std::string("VARRAY.GetBezierPoint(") + h + ", 0.5)"), "0,0,0") << h;
    }
    EXPECT_TRUE(Alerts().empty());
    EXPECT_EQ(Shown("VARRAY.GetBezierPoint(A, 0.5)"), "1,2,3");
    // The second Delete of A finds nothing, and B gets a handle of its own even if it takes A's
    // old slot.
    Run("VARRAY.Delete(A); VARRAY.Delete(A); B = VARRAY.Create(); VARRAY.AddPoint(B, 4, 5, 6)");
    EXPECT_EQ(Shown("VARRAY.GetBezierPoint(A, 0.5)"), "0,0,0");
    // Writes and deletes through the stale A must not reach B.
    Run("VARRAY.AddPoint(A, 7, 7, 7); VARRAY.Delete(A)");
    EXPECT_EQ(Shown("VARRAY.GetBezierPoint(B, 0.5)"), "4,5,6");
    Run("VARRAY.Delete(B)");
    EXPECT_EQ(ScriptHandles::LiveCount(), live);
}

TEST_F(HandleMends, LightUserDataKeepsWholeValues)
{
    struct Case {
        const char* value;
        const char* expected;
    } cases[] = {
        {"1234", "1234"},
        {"-5", "-5"},
        {"2147483647", "2147483647"},
        {"-2147483648", "-2147483648"},
        {"4294967296", "4294967296"},
        {"140737488355327", "140737488355327"},
        {"4503599627370495", "4503599627370495"},
        {"12.9", "12"},
        {"nil", "0"},
    };
    for (const Case& c : cases) {
        // The doubled percent sign leaves '%.0f' in the script, which prints the number without an
        // exponent. Values up to 2^52 - 1 survive whole, 12.9 comes back as 12 and nil as 0.
        gScript.DoString("N = string.format('%%.0f', ToNumber(ToLightUD(%s)))", c.value);
        EXPECT_STREQ(Global("N").ToString(), c.expected) << c.value;
    }
    EXPECT_TRUE(Eval("ToNumber() == 0 and ToNumber(nil) == 0 and ToLightUD(0) == ToLightUD()"));
    // A handle given out by the bindings makes the round trip unchanged.
    Run("A = VARRAY.Create(); SAME = ToLightUD(ToNumber(A)) == A; VARRAY.Delete(A)");
    EXPECT_TRUE(Global("SAME").ToBool());
    // A table is refused; pcall catches the argument error, so ERR holds its message.
    gScript.DoString("OK, ERR = pcall(ToLightUD, {})");
    EXPECT_NE(std::string(Global("ERR").ToString()).find("bad argument #1"), std::string::npos);
}

TEST_F(HandleMends, VectorAngleOfParallelVectorsIsANumber)
{
    struct Case {
        const char* vectors;
        double expected;
    } cases[] = {
        {"0.1, 0.2, 0.3, 0.1, 0.2, 0.3", 0.0},
        {"1, 1, 1, 3, 3, 3", 0.0},
        {"3, 3, 3, 3, 3, 3", 0.0},
        {"-3, -3, -3, 3, 3, 3", M_PI},
        {"0.3, 0.7, 0.1, -0.3, -0.7, -0.1", M_PI},
        {"1, 0, 0, 0, 1, 0", M_PI / 2},
        {"0, 0, 0, 1, 0, 0", M_PI / 2},
    };
    // Scaled and negated copies of one direction must give 0 or pi, never NaN, and a zero vector
    // against (1,0,0) gives pi/2.
    for (const Case& c : cases) {
        gScript.DoString("V = VectorAngle(%s)", c.vectors);
        double v = Global("V").ToFloat();
        EXPECT_FALSE(std::isnan(v)) << c.vectors;
        EXPECT_NEAR(v, c.expected, 1e-3) << c.vectors;
    }
}

// The player speed without a physics engine, and through a stand-in of one.
class FakeTuning : public ScriptPhysicsHooks {
public:
    bool GetPlayerSpeed(float& s, float& j) override
    {
        s = speed;
        j = jump;
        return true;
    }
    void SetPlayerSpeed(float s, float j) override
    {
        speed = s;
        jump = j;
        ++sets;
    }
    float speed = 9.0f, jump = 1.1f;
    int sets = 0;
};

TEST_F(HandleMends, PlayerSpeedGoesToThePhysicsTuning)
{
    // Without a tuning hook the speed reads 0,0, and the set changes nothing that can be read
    // back.
    EXPECT_EQ(Shown("GetPlayerSpeed()"), "0,0");
    Run("SetPlayerSpeed(5, 6)");
    FakeTuning tuning;
    ScriptPhysicsHooks::Set(&tuning);
    EXPECT_EQ(Shown("GetPlayerSpeed()"), "9,1.1");
    // An omitted jump keeps the current 1.1.
    Run("SetPlayerSpeed(12)");
    EXPECT_EQ(tuning.speed, 12.0f);
    EXPECT_EQ(tuning.jump, 1.1f);
    EXPECT_EQ(Shown("GetPlayerSpeed()"), "12,1.1");
    // An omitted speed becomes 0 while the jump keeps the 2.5 just set, and each of the three
    // calls reached the hook.
    Run("SetPlayerSpeed(7, 2.5); SetPlayerSpeed()");
    EXPECT_EQ(tuning.speed, 0.0f);
    EXPECT_EQ(tuning.jump, 2.5f);
    EXPECT_EQ(tuning.sets, 3);
}

} // namespace
