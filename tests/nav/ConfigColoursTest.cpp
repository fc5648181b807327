/*
 * Checks ReadConfigColour against script tables run through the global script engine. Each case
 * sets T, reads the Selected colour from it and compares both the returned flag and the packed
 * value. Each test starts and closes the engine, so globals from one test never reach the next.
 */
#include "nav/ConfigColours.h"

#include "script/Script.h"
#include "script/ScriptValue.h"

#include <gtest/gtest.h>

namespace {

class ConfigColours : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(gScript.Init()); }
    void TearDown() override { gScript.Close(); }
    ScriptValue Table() { return gScript.GetGlobals().GetField("T"); }
};

TEST_F(ConfigColours, KeysArePackedAndClampedAsUnsigned)
{
    // Worked case: 18, 52.9, 86 pack as 0x12, 0x34, 0x56, with 52.9 cut to 52 and red in the top
    // byte; 300 clamps to 0xFF, while -1 and -0.5 clamp to 0.
    struct Case {
        const char* script;
        bool read;
        uint32_t colour;
    } cases[] = {
        { "T = { SelectedR = 300, SelectedG = 0, SelectedB = -1 }", true, 0xFF00FF },
        { "T = { SelectedR = 18, SelectedG = 52.9, SelectedB = 86 }", true, 0x123456 },
        { "T = { SelectedR = 255, SelectedG = 256, SelectedB = -0.5 }", true, 0xFFFF00 },
        { "T = { SelectedR = 1, SelectedB = 3 }", false, 0xABCDEF },
        { "T = { SelectedR = 1, SelectedG = '2', SelectedB = 3 }", false, 0xABCDEF },
        { "T = nil", false, 0xABCDEF },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        gScript.DoString("%s", c.script);
        // The sentinel shows that a failed read leaves the colour untouched when a key is missing,
        // a value is a string or the table is nil.
        uint32_t colour = 0xABCDEF;
        EXPECT_EQ(ReadConfigColour(Table(), "Selected", colour), c.read);
        EXPECT_EQ(colour, c.colour);
    }
}

} // namespace
