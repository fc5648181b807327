/*
 * Loads the default shader script shipped in the source tree and checks, through the
 * ShaderScriptTest fixture, that each of its shader blocks becomes a material. The first test
 * rebuilds the material system for every hardware class from 1 to 6. For each class it checks that
 * block names are unique, that each material has a pass, and that the last stage of each pass has
 * colour op 1. The second test checks that a fixed list of material names exists, and spot-checks
 * blending, culling and the TU2 light map stage.
 */
#include "ShaderScriptFixture.h"

#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>

namespace {

std::string DefaultScript()
{
    // The ENGINE_SOURCE_DIR environment variable overrides the compiled-in default, and an empty
    // value falls back to it.
    const char* source = std::getenv("ENGINE_SOURCE_DIR");
    std::ifstream in(std::string(source && *source ? source : ENGINE_SOURCE_DIR_DEFAULT) +
                     "/data/shaders/scripts/default.shader");
    std::stringstream text;
    // If the file cannot be opened, nothing is read and the script is empty. BlockNames then
    // returns no names, and the ASSERT_FALSE below fails.
    text << in.rdbuf();
    return text.str();
}

// The names the script's blocks give, in order.
std::vector<std::string> BlockNames(const std::string& script)
{
    std::vector<std::string> names;
    std::istringstream lines(script);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string keyword, name;
        // A line counts only when its first word is exactly "shader" and a second word follows.
        // For example, "  shader blur {" yields "blur", since >> skips the leading spaces.
        if (words >> keyword >> name && keyword == "shader")
            names.push_back(name);
    }
    return names;
}

TEST_F(ShaderScriptTest, DemoMaterialsParseOnEveryHardwareClass)
{
    const std::string script = DefaultScript();
    const std::vector<std::string> names = BlockNames(script);
    ASSERT_FALSE(names.empty());
    Write("shaders/scripts/default.shader", script);
    for (int hardwareClass = 1; hardwareClass <= 6; hardwareClass++) {
        // Dropping the previous system makes Start build a new one that reads hwClass afresh.
        system.reset();
        device.hwClass = hardwareClass;
        Start();
        std::set<std::string> seen;
        for (const std::string& name : names) {
            // insert returns false in second for a name already seen, so a block written twice is
            // reported.
            EXPECT_TRUE(seen.insert(name).second) << name << " is written twice";
            Material* material = Find(name.c_str());
            ASSERT_NE(material, nullptr) << name;
            ASSERT_GE(material->passCount, 1) << name;
            for (int p = 0; p < material->passCount; p++) {
                const MaterialPass& pass = material->passes[p];
                if (pass.stageCount > 0) {
                    const TextureTransformState& last = pass.stages[pass.stageCount - 1];
                    EXPECT_EQ(last.colorOp, 1) << name;
                }
            }
        }
    }
}

TEST_F(ShaderScriptTest, DemoMaterialsCoverWhatMeshesAndModelsAskFor)
{
    Write("shaders/scripts/default.shader", DefaultScript());
    Start();
    const char* const wanted[] = {
        "defaultntu", "defaultntutrans", "defaultntu2sided", "defaultntutrans2sided", "defaultntuatest",
        "defaulttu2", "defaulttu2trans", "blendntu", "blendtu2", "ntu_trans_warp", "volobj",
        "ntu_shadowpass", "ntu_pointpass", "ntu_fx_pointpass", "ntu_uber_fx_pointpass", "ntu_spotpass",
        "tu2_shadowpass", "tu2_pointpass", "tu2_spotpass", "tu2_fx_gloss_pointpass", "tu2_fx_gloss_blend_pointpass",
        "palskinned", "palskinnedemissive", "palskinnedadd", "palskinned2sided", "palskinnedperpixel",
        "palskinned_fresnel", "palskinnedshadow", "volpalskin", "volskin", "skinned", "blur", "ghostfx",
    };
    for (const char* name : wanted)
        EXPECT_NE(Find(name), nullptr) << name;
    // The translucent families say so, and draw blended.
    for (const char* name : {"defaultntutrans", "defaultntutrans2sided", "blendntu"}) {
        ASSERT_NE(Find(name), nullptr);
        EXPECT_NE(Find(name)->flags & Material::kTranslucent, 0u) << name;
        EXPECT_EQ(Pass0(name).renderState.blendMode, 1) << name;
    }
    // The two-sided variant differs from the one-sided one only in having cull mode 0 where the
    // other has 1.
    EXPECT_EQ(Pass0("defaultntutrans2sided").renderState.cullMode, 0);
    EXPECT_EQ(Pass0("defaultntutrans").renderState.cullMode, 1);
    // The light map of the TU2 family reads the second coordinate set.
    const MaterialPass& tu2 = Pass0("defaulttu2");
    ASSERT_EQ(tu2.stageCount, 3);
    EXPECT_EQ(tu2.bindings[1].kind, 3u);
    // Masking with 7 keeps the low three bits, where 1 selects the second coordinate set.
    EXPECT_EQ(tu2.stages[1].coordinates & 7, 1);
}

} // namespace
