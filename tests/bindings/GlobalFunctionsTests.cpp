/*
 * Tests the engine's global Lua functions through a script fixture: bit flags, build queries,
 * defaults when engine objects are absent, light userdata, script and file loading, Euler and
 * quaternion conversion, vector rotations and VARRAY Bézier points. Each call under test is
 * wrapped in a table constructor assigned to the global R, so that every value it returns is kept.
 * Result then reads one of those values back. Most checks are either such a Call followed by
 * Result, or a boolean Lua expression given to Eval.
 */
#include "script/ScriptFixture.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

class GlobalFunctions : public ScriptFixture {
protected:
    // Runs "R1, R2, ... = <call>" and returns result i (1-based) as a number.
    double Result(int i)
    {
        // Pushes the table R and then its entry i. lua_tonumber gives 0 for nil, so a missing
        // result reads as 0. Popping both values keeps the stack as it was.
        lua_State* L = gScript.GetState();
        lua_getglobal(L, "R");
        lua_rawgeti(L, -1, i);
        double value = lua_tonumber(L, -1);
        lua_pop(L, 2);
        return value;
    }
    // For example "AddBitFlag(5, 2)" runs as "R = {AddBitFlag(5, 2)}", so R[1] is 7.
    void Call(const char* call) { Run((std::string("R = {") + call + "}").c_str()); }
};

TEST_F(GlobalFunctions, BitFlags)
{
    struct Case {
        const char* call;
        double expected;
    } cases[] = {
        {"AddBitFlag(5, 2)", 7},
        {"RemoveBitFlag(7, 2)", 5},
        {"ReplaceBitFlag(7, 3, 8)", 12},
        {"AddBitFlag(-2147483648, 1)", -2147483647},
        {"RemoveBitFlag(4294967295, 1)", -2},
        {"AddBitFlag()", 0},
    };
    // ReplaceBitFlag(7, 3, 8) clears bits 3 from 7, which leaves 4, then adds 8 to give 12. The
    // two large cases show that the results come back as signed 32-bit values: 4294967295 without
    // bit 1 is -2. Missing arguments count as 0.
    for (const Case& c : cases) {
        Call(c.call);
        EXPECT_EQ(Result(1), c.expected) << c.call;
    }
    // 4 & 3 is 0 and 6 & 3 is 2, so any shared bit makes the flag count as set.
    EXPECT_TRUE(Eval("IsBitFlag(4, 3) == false and IsBitFlag(6, 3) == true"));
}

TEST_F(GlobalFunctions, BuildQueriesAndVersion)
{
    EXPECT_TRUE(Eval("IsFinalBuild() and IsConstPhysicsTick() and not IsMPDemo() and IsNewNetcode() and "
                     "IsDHInstalled() and IsVornInstalled()"));
    EXPECT_TRUE(Eval("IsDedicatedServer() == false"));
    EXPECT_TRUE(Eval("GetEngineVersionString() == '1.4'"));
    // Both calls return nothing, which Lua compares as nil.
    EXPECT_TRUE(Eval("Log('x', 1) == nil and luaProfiler_LOGIC1() == nil"));
}

TEST_F(GlobalFunctions, AbsentEngineObjectsGiveDefaults)
{
    // With no engine objects present, the creators give nil and the getters give zeros. Exit and
    // SetPlayerSpeed must run without raising an error.
    EXPECT_TRUE(Eval("CreatePlayer() == nil"));
    Call("GetPlayerSpeed()");
    EXPECT_TRUE(Eval("#R == 2 and R[1] == 0 and R[2] == 0"));
    Run("Exit(); SetPlayerSpeed(5, 6)");
}

TEST_F(GlobalFunctions, LightUserDataConversions)
{
    // The number passes through a light userdata and comes back unchanged, sign included.
    EXPECT_TRUE(Eval("ToNumber(ToLightUD(1234)) == 1234 and ToNumber(ToLightUD(-5)) == -5"));
    EXPECT_TRUE(Eval("type(ToLightUD(7)) == 'userdata' and ToNumber() == 0"));
}

TEST_F(GlobalFunctions, ScriptsAndRegistry)
{
    // The nested script's "%d%s" survives as written, so DoString's text is not treated as a
    // format string.
    Run("DoString('PCT = \"%d%s\"')");
    EXPECT_STREQ(Global("PCT").ToString(), "%d%s");
    EXPECT_TRUE(Eval("type(getregistry()) == 'table'"));
    EXPECT_TRUE(Eval("GetGCCount() == math.floor(collectgarbage('count'))"));

    // The process id keeps the file name apart from other test runs.
    std::string path = "/tmp/globalfunctions_" + std::to_string(getpid()) + ".lua";
    std::ofstream(path) << "FROM_FILE = 3\nreturn 1, 2";
    gScript.DoString("DoFile('%s'); DoFile('%s.missing', false)", path.c_str(), path.c_str());
    std::filesystem::remove(path);
    EXPECT_TRUE(Alerts().empty());
    EXPECT_EQ(Global("FROM_FILE").ToInt(), 3);
    EXPECT_EQ(gScript.GetTop(), 0);
}

TEST_F(GlobalFunctions, EulerAndQuaternion)
{
    // The identity quaternion comes back with w first, as (1, 0, 0, 0).
    Call("EulerToQuat(0, 0, 0)");
    EXPECT_EQ(Result(1), 1);
    EXPECT_EQ(Result(2), 0);
    Call("QuatToEuler(1, 0, 0, 0)");
    EXPECT_EQ(Result(1), 0);
    EXPECT_EQ(Result(2), 0);
    EXPECT_EQ(Result(3), 0);
    // Round trip while the pitch stays inside (-pi/2, pi/2).
    const double angles[][3] = {{0.3, -0.4, 1.2}, {-2.0, 1.0, 0.5}, {1.0, 0.0, -3.0}};
    for (const auto& a : angles) {
        gScript.DoString("R = {QuatToEuler(EulerToQuat(%.17g, %.17g, %.17g))}", a[0], a[1], a[2]);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(Result(i + 1), a[i], 1e-5) << a[0] << " " << a[1] << " " << a[2];
    }
    // The single-axis product q_z(c) q_y(b) q_x(a).
    Call("EulerToQuat(1.0, 0, 0)");
    // A rotation of 1 about x gives half-angle 0.5, so w = cos 0.5 and x = sin 0.5.
    EXPECT_NEAR(Result(1), cos(0.5), 1e-7);
    EXPECT_NEAR(Result(2), sin(0.5), 1e-7);
    // A quarter turn about Y: pitch pi/2 and no third angle.
    gScript.DoString("R = {QuatToEuler(%.17g, 0, %.17g, 0)}", cos(M_PI / 4), sin(M_PI / 4));
    EXPECT_NEAR(Result(2), M_PI / 2, 1e-3);
    EXPECT_EQ(Result(3), 0);
}

TEST_F(GlobalFunctions, NormalToQuatTurnsTheAxisOntoTheNormal)
{
    struct Case {
        const char* function;
        const char* axis;
    } cases[] = {{"NormalXToQuat", "1, 0, 0"}, {"NormalYToQuat", "0, 1, 0"}, {"NormalZToQuat", "0, 0, 1"}};
    // Each normal has unit length; for example 0.48² + 0.6² + 0.64² = 1. The normal (0, -1, 0) is
    // opposite to the Y axis.
    const double normals[][3] = {{0, 0, 1}, {0.6, 0.8, 0}, {-0.48, 0.6, 0.64}, {0, -1, 0}};
    for (const Case& c : cases) {
        for (const auto& n : normals) {
            // Rotating the function's own axis by the quaternion it returns must give back the
            // normal.
            gScript.DoString("R = {VectorRotateByQuat(%s, %s(%g, %g, %g))}", c.axis, c.function, n[0], n[1], n[2]);
            for (int i = 0; i < 3; ++i)
                EXPECT_NEAR(Result(i + 1), n[i], 1e-5) << c.function << " " << n[0] << "," << n[1] << "," << n[2];
        }
    }
}

TEST_F(GlobalFunctions, VectorRotations)
{
    // The inverse rotation undoes the rotation, for an unnormalised quaternion too.
    Run("local x, y, z = VectorRotateByQuat(1, 2, 3, 0.5, 0.5, 0.5, 0.5); "
        "assert(x ~= 1 or y ~= 2); R = {VectorInverseRotateByQuat(x, y, z, 1, 1, 1, 1)}");
    EXPECT_NEAR(Result(1), 1, 1e-5);
    EXPECT_NEAR(Result(2), 2, 1e-5);
    EXPECT_NEAR(Result(3), 3, 1e-5);
    // A zero quaternion counts as the identity.
    Call("VectorInverseRotateByQuat(1, 2, 3, 0, 0, 0, 0)");
    EXPECT_EQ(Result(1), 1);
    EXPECT_EQ(Result(3), 3);
    // Row vector times Rz: (1, 0, 0) becomes (cos c, -sin c, 0).
    gScript.DoString("R = {VectorRotate(1, 0, 0, 0, 0, %.17g)}", M_PI / 2);
    EXPECT_NEAR(Result(1), 0, 1e-6);
    EXPECT_NEAR(Result(2), -1, 1e-6);
    // The angle depends on direction only: (2, 0, 0) and (0, 0, 5) are perpendicular.
    Call("VectorAngle(2, 0, 0, 0, 0, 5)");
    EXPECT_NEAR(Result(1), M_PI / 2, 1e-6);
    // A half turn about z takes the identity to about (0, 0, 0, 1).
    Call("RotateQuatByAxisAngle(1, 0, 0, 0, 3.14159265, 0, 0, 1)");
    EXPECT_NEAR(Result(1), 0, 1e-6);
    EXPECT_NEAR(Result(4), 1, 1e-6);
}

TEST_F(GlobalFunctions, VarrayBezierPoints)
{
    Run("A = VARRAY.Create()");
    // An empty array gives the origin.
    Call("VARRAY.GetBezierPoint(A, 0.5)");
    EXPECT_TRUE(Eval("R[1] == 0 and R[2] == 0 and R[3] == 0"));
    Run("VARRAY.AddPoint(A, 1, 2, 3)");
    Call("VARRAY.GetBezierPoint(A, 0.7)");
    // With a single point, that point is returned whatever the parameter.
    EXPECT_TRUE(Eval("R[1] == 1 and R[2] == 2 and R[3] == 3"));
    Run("VARRAY.AddPoint(A, 3, 6, -3)");
    Call("VARRAY.GetBezierPoint(A, 0.5)");
    // Two points give the midpoint: (1 + 3) / 2 = 2, (2 + 6) / 2 = 4 and (3 - 3) / 2 = 0.
    EXPECT_TRUE(Eval("R[1] == 2 and R[2] == 4 and R[3] == 0"));
    Run("VARRAY.AddPoint(A, 5, 0, 1)");
    Call("VARRAY.GetBezierPoint(A, 0.5)");
    // (P0 + 2 P1 + P2) / 4
    EXPECT_TRUE(Eval("R[1] == 3 and R[2] == 3.5 and R[3] == -0.5"));
    Call("VARRAY.GetBezierPoint(A, 1.5)");
    // A parameter beyond 1 gives the last point.
    EXPECT_TRUE(Eval("R[1] == 5 and R[2] == 0 and R[3] == 1"));
    Call("VARRAY.GetBezierPoint(nil, 0.5)");
    EXPECT_TRUE(Eval("R[1] == 0"));
    // A nil array is accepted by AddPoint and Delete without error.
    Run("VARRAY.AddPoint(nil, 1, 1, 1); VARRAY.Delete(nil); VARRAY.Delete(A)");
}

} // namespace
