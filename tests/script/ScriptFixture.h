#pragma once

#include "script/Script.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Opens gScript for each test and catches what reaches _ALERT.
class ScriptFixture : public ::testing::Test {
protected:
    static std::vector<std::string>& Alerts()
    {
        static std::vector<std::string> alerts;
        return alerts;
    }

    static int CaptureAlert(lua_State* L)
    {
        const char* text = lua_tostring(L, 1);
        Alerts().push_back(text ? text : "");
        return 0;
    }

    void SetUp() override
    {
        Alerts().clear();
        ASSERT_TRUE(gScript.Init());
        gScript.RegisterFunction("_ALERT", CaptureAlert);
    }

    void TearDown() override { gScript.Close(); }

    // Runs a chunk that must not fail.
    void Run(const char* text)
    {
        size_t before = Alerts().size();
        gScript.DoString("%s", text);
        ASSERT_EQ(Alerts().size(), before) << "script failed: " << Alerts().back();
    }

    ScriptValue Global(const char* name) { return gScript.GetGlobals().GetField(name); }

    // Evaluates an expression to a boolean.
    bool Eval(const char* expression)
    {
        gScript.DoString("EVAL_RESULT = (%s)", expression);
        return Global("EVAL_RESULT").ToBool();
    }
};
