#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "fs/FsTestUtil.h"
#include "support/RunProgram.h"

namespace {

namespace fs = std::filesystem;

std::string ProbePath()
{
    const char* build = getenv("ENGINE_BUILD_DIR");
    return (fs::path(build && *build ? build : ENGINE_BUILD_DIR_DEFAULT) / "game/Bin/renderprobe").string();
}

// The words of an argument line written in a test (no quoting: none holds a
// path).
std::vector<std::string> Words(const std::string& line)
{
    std::vector<std::string> words;
    std::istringstream in(line);
    for (std::string word; in >> word;)
        words.push_back(word);
    return words;
}

// Runs the probe with the arguments and collects its standard output, and
// its standard error with it when asked.
ProgramRun Probe(const std::vector<std::string>& arguments, bool withErrors = false)
{
    RunOptions options;
    options.captureOutput = true;
    options.errors = withErrors ? ErrorOutput::Capture : ErrorOutput::Discard;
    return RunProgram(ProbePath(), arguments, options);
}

ProgramRun Probe(const std::string& arguments, bool withErrors = false)
{
    return Probe(Words(arguments), withErrors);
}

// A game tree of shader data only: the probe enters its Bin folder.
class RenderProbe : public testing::Test {
protected:
    RenderProbe() { fs::create_directories(tree / "Bin"); }

    void Data(const std::string& relative, const std::string& text) { WriteBytes(tree / ("data/" + relative), text); }
    ProgramRun InTree(const std::string& arguments, bool withErrors = false)
    {
        std::vector<std::string> words{"-C", tree / "Bin"};
        for (std::string& word : Words(arguments))
            words.push_back(word);
        return Probe(words, withErrors);
    }

    TempDir tree;
};

TEST_F(RenderProbe, UsageErrorsExitWithTwo)
{
    for (const char* arguments : {"", "bogus", "materials extra", "dump", "dump stone", "dump stone first",
                                  "-hw", "-hw six materials", "-Z here materials", "-C"}) {
        const ProgramRun run = Probe(arguments);
        EXPECT_EQ(run.status, 2) << arguments;
        EXPECT_EQ(run.output, "") << arguments;
    }
}

// Only the device classes the material system knows are taken; another
// number is named on standard error.
TEST_F(RenderProbe, HardwareClassOutsideOneToSixIsRefused)
{
    Data("shaders/scripts/default.shader", "shader stone\n{\n pass\n {\n }\n}\n");
    for (const char* hw : {"0", "7", "-1", "100"}) {
        const ProgramRun run = InTree(std::string("-hw ") + hw + " materials", true);
        EXPECT_EQ(run.status, 2) << hw;
        EXPECT_EQ(run.output, std::string("renderprobe: hardware class ") + hw + " is not one of 1 to 6\n") << hw;
    }
    for (const char* hw : {"1", "6"})
        EXPECT_EQ(InTree(std::string("-hw ") + hw + " materials").status, 0) << hw;
}

// The configuration step runs as in the server: the demo's configuration
// scripts read config.ini beside the probe, and its texture filtering
// reaches every stage the shader scripts made.
TEST_F(RenderProbe, ConfigIniTextureFilteringReachesTheMaterials)
{
    const fs::path scripts = fs::path(ENGINE_SOURCE_DIR_DEFAULT) / "data/lscripts/main";
    for (const char* name : {"cfg.lua", "tweak.lua"})
        Data(std::string("lscripts/main/") + name, ReadBytes(scripts / name));
    Data("shaders/scripts/default.shader",
         "shader stone\n{\n pass\n {\n texop[0] = texture modulate diffuse\n }\n}\n");
    const struct {
        const char* config;
        const char* filter;
    } cases[] = {
        {nullptr, "bilinear"},
        {"TextureFiltering = \"Trilinear\"\n", "trilinear"},
        {"TextureFiltering = \"Anisotropic\"\n", "anisotropic"},
    };
    for (const auto& c : cases) {
        if (c.config)
            WriteBytes(tree / "Bin/config.ini", c.config);
        const ProgramRun run = InTree("dump stone 0");
        EXPECT_EQ(run.status, 0);
        // The stage the script set, and the disabled stage that ends it.
        const std::string filter = std::string(" filter: ") + c.filter + "\n";
        EXPECT_EQ(run.output, "\t\tStage 0" + filter + "\t\tStage 1" + filter) << (c.config ? c.config : "");
    }
}

TEST_F(RenderProbe, MaterialsListsWhatTheScriptsDefine)
{
    Data("shaders/scripts/default.shader", "shader stone\n{\n pass\n {\n blend add\n }\n}\n");
    Data("shaders/scripts/more.shader", "shader <nv40> glass\n{\n pass\n {\n }\n}\n");
    const ProgramRun run = InTree("materials");
    EXPECT_EQ(run.status, 0);
    const size_t list = run.output.find(" ================ MATERIAL LIST =====================\n");
    ASSERT_NE(list, std::string::npos) << run.output;
    const std::string materials = run.output.substr(list);
    for (const char* name : {"null", "stone", "glass"})
        EXPECT_NE(materials.find(std::string("]: ") + name + "\n"), std::string::npos) << name << "\n" << run.output;

    // A class-4 device leaves out the block that asks for class 6.
    const ProgramRun r200 = InTree("-hw 4 materials");
    EXPECT_EQ(r200.status, 0);
    EXPECT_EQ(r200.output.find("]: glass\n"), std::string::npos) << r200.output;
    EXPECT_NE(r200.output.find("]: stone\n"), std::string::npos) << r200.output;
}

TEST_F(RenderProbe, DumpPrintsOnlyThePassStates)
{
    Data("shaders/scripts/default.shader",
         "shader stone\n{\n pass\n {\n blend add\n cull none\n }\n pass\n {\n }\n}\n");
    const struct {
        const char* arguments;
        const char* output;
    } cases[] = {
        {"dump stone 0", "\t\tSetBlendMode: add\n\t\tSetCullMode: none\n"},
        {"dump stone 1", ""},    // a pass of defaults
        {"dump stone 2", ""},    // past the pass count
        {"dump stone -1", ""},
        {"dump marble 0", ""},   // no such material
    };
    for (const auto& c : cases) {
        const ProgramRun run = InTree(c.arguments);
        EXPECT_EQ(run.status, 0) << c.arguments;
        EXPECT_EQ(run.output, c.output) << c.arguments;
    }
}

TEST_F(RenderProbe, EmitterWritesTheDefinitionBackAndPrintsTheLog)
{
    Data("scripts/emitters/smoke.emt", "[General]\nTexture = puff\nBlendMode = 128\nKillDist = 10\n");
    const ProgramRun run = InTree("emitter smoke.emt out.ini");
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.output.find("Saved emitter: out.ini\n"), std::string::npos) << run.output;
    const std::string written = ReadBytes(tree / "Bin/out.ini");
    EXPECT_NE(written.find("[General]\nTexture = puff\n"), std::string::npos) << written;
    EXPECT_NE(written.find("BlendMode = 2\n"), std::string::npos) << written;
    EXPECT_NE(written.find("KillDist = 10.00\n"), std::string::npos) << written;

    // A missing definition is written with its defaults.
    const ProgramRun missing = InTree("emitter none out2.ini");
    EXPECT_EQ(missing.status, 0);
    EXPECT_NE(ReadBytes(tree / "Bin/out2.ini").find("MaxParticles = 128\n"), std::string::npos);
    EXPECT_EQ(Probe("emitter smoke").status, 2);
}


// An emitter that is not written is never reported saved: the probe says
// which and why, and ends with status 1.
TEST_F(RenderProbe, EmitterThatCannotBeWrittenIsNamedWithWhy)
{
    Data("scripts/emitters/smoke.emt", "[General]\nTexture = puff\n");
    fs::create_directories(tree / "Bin/taken.ini");
    const struct {
        const char* out;
        const char* said;
    } cases[] = {
        {"none/out.ini", "Cannot write emitter: none/out.ini: No such file or directory\n"},
        {"taken.ini", "Cannot write emitter: taken.ini: Is a directory\n"},
        {"Out.ini", "Cannot write emitter: Out.ini: the ini writer would write out.ini instead\n"},
    };
    for (const auto& c : cases) {
        const ProgramRun run = InTree(std::string("emitter smoke.emt ") + c.out, true);
        EXPECT_EQ(run.status, 1) << c.out;
        EXPECT_NE(run.output.find(c.said), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("Saved emitter"), std::string::npos) << run.output;
    }
    EXPECT_FALSE(fs::exists(tree / "Bin/out.ini"));
}

}
