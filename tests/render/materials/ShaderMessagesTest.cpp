/*
 * Checks the exact lines the shader script parser writes to the shader log. ShaderLogCapture
 * installs a log observer that appends every line written to gShaderLog to its vector through the
 * global gCaptured, and removes the observer on destruction. Each case restarts and initialises
 * the material system before the capture exists, so only the parse's own messages are compared.
 */
#include "ShaderScriptFixture.h"

#include "core/LogFile.h"
#include "core/LogObserver.h"
#include "render/materials/ShaderLog.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

// Lets the capture-free observer lambda reach the live capture's vector; while it is null,
// observed lines are dropped.
std::vector<std::string>* gCaptured = nullptr;

// Collects the shader log's lines while it lives.
class ShaderLogCapture {
public:
    ShaderLogCapture()
    {
        gCaptured = &lines;
        SetLogObserver([](const LogFile& log, const char* text) {
            // Lines from other log files are ignored, so only shader messages are compared.
            if (&log == &gShaderLog && gCaptured)
                gCaptured->push_back(text);
        });
    }
    ~ShaderLogCapture()
    {
        SetLogObserver(nullptr);
        gCaptured = nullptr;
    }
    // Copying is deleted because gCaptured points at this object's own vector.
    ShaderLogCapture(const ShaderLogCapture&) = delete;
    ShaderLogCapture& operator=(const ShaderLogCapture&) = delete;

    std::vector<std::string> lines;
};

TEST_F(ShaderScriptTest, ParserMessages)
{
    struct Case {
        const char* script;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"shader m { pass { alphafunc bogus colorwrite maybe } }",
         {"WARNING: weird value for alphaFunc: 'bogus', ignoring\n",
          "WARNING: weird value for colorwrite: 'maybe', ignoring\n"}},
        {"shader m { pass { blend = add cull sideways fill dots } }",
         {"WARNING: weird value for blend: 'blend', ignoring\n",
          "WARNING: weird value for cullmode: 'sideways', ignoring\n",
          "WARNING: weird value for fillMode: 'dots', ignoring\n"}},
        {"shader m { bogus pass { } }", {"ERROR while parsing shader \"m\": uknown token: \"bogus\"\n"}},
        {"shader orphan copy nothing { pass { } }",
         {"ERROR while parsing shader \"orphan\": copy 'nothing' -> not found\n"}},
        {"shader <nv40> orphan copy nothing { pass { } }", {}},
        {"shader first { pass copy previous { } }", {"WARNING: cannot copy previous pass while at pass 0!\n"}},
        {"shader m { pass { xform[0] = identity } }",
         {"ERROR: xform type \"identity\" is invalid\n", "ERROR while parsing shader \"m\"\n"}},
        {"shader m { pass { color = 1 } }",
         {"ERROR: syntax was weird while parsing color ...\n", "ERROR while parsing shader \"m\"\n"}},
        {"shader m { pass { fx = nosuch } }", {"WARNING: fx \"nosuch\" WAS NOT FOUND\n"}},
        {"shader m { pass { target = $screen target } }",
         {"ERROR: invalid target \"$screen\"\n", "ERROR: expecting token after \"target\"\n"}},
        {"shader m { pass { } pass { } pass { } pass { } pass { } }",
         {"WARNING: shader \"m\" has more than 4 passes, ignoring pass 5\n"}},
        {"shader m { pass { texop[0] = diffuse texop[1] = diffuse texop[2] = diffuse texop[3] = diffuse "
         "texop[4] = diffuse texop[5] = diffuse texop[6] = diffuse texop[7] = diffuse texop[8] = diffuse } }",
         {"WARNING: more than 8 stages in a pass, ignoring stage 8\n"}},
    };
    // At class 5 the <nv40> block is not met, so its copy of a missing material is skipped without
    // any message.
    device.hwClass = 5;
    for (const Case& c : cases) {
        // Resetting and starting before the capture is made keeps Init's log lines out of the
        // expected list.
        system.reset();
        Start();
        ShaderLogCapture capture;
        Parse(c.script);
        EXPECT_EQ(capture.lines, c.expected) << c.script;
    }
}

// Reads the data tree's default.shader from ENGINE_SOURCE_DIR, or from the built-in default when
// the variable is unset or empty. The file must parse with no log line at all.
TEST_F(ShaderScriptTest, DemoScriptParsesWithoutAMessage)
{
    const char* source = std::getenv("ENGINE_SOURCE_DIR");
    std::ifstream in(std::string(source && *source ? source : ENGINE_SOURCE_DIR_DEFAULT) +
                     "/data/shaders/scripts/default.shader");
    const std::string script((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(script.empty());
    Start();
    ShaderLogCapture capture;
    EXPECT_TRUE(Parse(script));
    EXPECT_EQ(capture.lines, std::vector<std::string>{});
}

} // namespace
