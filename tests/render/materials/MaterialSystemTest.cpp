/*
 * Checks MaterialSystem::Init and its lookups against a scratch game tree from MaterialTestTree.
 * Each test writes its data files with Data, gets the system through System or Started, and runs
 * Init. It then inspects the registered materials, textures and programs, and the
 * RecordingDevice's call log. The tests cover the built-in null material and special textures,
 * whole-file reading of programs with skinning fallback, the order scripts are read in, effect
 * techniques filtered by hardware class, reference counting, and configuration read through the
 * script engine.
 */
#include "MaterialTestTree.h"

#include "render/materials/Material.h"
#include "render/materials/Texture.h"
#include "script/Script.h"

#include <string>

namespace {

using MaterialSystemInit = MaterialTestTree;

// Returns the text the recording device keeps for a program handle, so a test can compare a
// created program with the file bytes it came from.
std::string Programs(RecordingDevice& device, uint32_t handle)
{
    return device.ProgramText(handle);
}

// Only white.tga exists in this tree, yet Init must still return true, register the "null"
// material with no passes, and register every special texture under its name, whether or not its
// file was found.
TEST_F(MaterialSystemInit, AnEmptyDataTreeStillGivesTheBuiltInsAndTrue)
{
    Data("textures/special/white.tga");
    MaterialSystem& system = System();
    EXPECT_TRUE(system.Init());

    ASSERT_NE(system.nullMaterial, nullptr);
    EXPECT_EQ(system.FindMaterial(String("null")), system.nullMaterial);
    EXPECT_EQ(system.nullMaterial->passCount, 0);

    // Special textures: present files are created, missing ones marked.
    EXPECT_NE(system.white->handle, Texture::kNoHandle);
    // The handle must name a texture the device still holds, not merely differ from kNoHandle.
    EXPECT_TRUE(device.IsLiveTexture(system.white->handle));
    for (Texture* missing : {system.notex, system.gray, system.black})
        EXPECT_EQ(missing->handle, Texture::kNoHandle);
    EXPECT_EQ(system.notex->flags, Texture::kSpecialFlags);
    EXPECT_EQ(system.FindTexture(String("notex")), system.notex);
    // The loaded light textures are missing too: they fall back to notex.
    EXPECT_EQ(system.atten, system.notex);
    // The default glow texture is expected to be the black special texture even though black has
    // no device handle here.
    EXPECT_EQ(system.GetDefaultGlowTexture(), system.black);

    // No file backs normcube in this tree, yet it is registered with the normalisation cube format
    // and a width of 128.
    Texture* normcube = system.FindTexture(String("normcube"));
    ASSERT_EQ(normcube, system.normcube);
    EXPECT_EQ(normcube->format, Texture::kNormalizationCubeMap);
    EXPECT_EQ(normcube->width, 128);
    // No warp file exists either; its 1024 bytes are checked as 256 texels of 4 bytes, with byte 0
    // of each at 0xFF and byte 3 at 0.
    Texture* warp = system.FindTexture(String("warp"));
    ASSERT_NE(warp, nullptr);
    EXPECT_EQ(warp->flags, 0x4800u);
    EXPECT_EQ(warp->dataSize, 1024u);
    for (uint32_t i = 0; i < warp->dataSize; i += 4) {
        ASSERT_EQ(warp->fileData[i], 0xFF) << "blue";
        ASSERT_EQ(warp->fileData[i + 3], 0) << "alpha";
    }

    // The fixed-function programs come first, without program data.
    const auto shaders = device.Log().Args("CreateShader");
    // CreateShader calls are logged in order, so the first four must be the fixed-function
    // programs. Each expected argument string is the handle, then " 1 - 1 ", then a per-program
    // format; for example, fixedSimple gives "<handle> 1 - 1 106".
    ASSERT_GE(shaders.size(), 4u);
    const char* formats[] = {"2", "106", "206", "10a"};
    const uint32_t fixed[] = {system.fixedPos, system.fixedSimple, system.fixedTU2, system.fixedNTU};
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(shaders[i], std::to_string(fixed[i]) + " 1 - 1 " + formats[i]);
    // No ntu.vso and no palskin files were written, so ntu has no program and the 4-bone, 4-light
    // skinning lookup finds nothing.
    EXPECT_EQ(system.ntu, MaterialSystem::kNoProgram);
    EXPECT_EQ(system.GetSkinningProgram(4, 4), MaterialSystem::kNoProgram);
}

// Writes a 20000-byte ntu.vso, a palskin file for exactly 2 bones and 3 lights, a generic
// palskin.vso and a glow pixel program, then checks which file each request resolves to.
TEST_F(MaterialSystemInit, ProgramFilesAreReadWholeAndSkinningFallsBack)
{
    const std::string big(20000, 'x');  // past the old 8 KiB buffer
    Data("shaders/ntu.vso", big);
    Data("shaders/palskin.bones2.lights3.vso", "two bones three lights");
    Data("shaders/palskin.vso", "any skin");
    Data("shaders/glow.pso", "glow pixels");
    MaterialSystem& system = System();
    system.Init();

    // The device must hold all 20000 bytes, not a prefix of them.
    EXPECT_EQ(Programs(device, system.ntu), big);
    // No tu2.vso was written, so tu2 stays without a program while ntu, from the same folder, is
    // loaded.
    EXPECT_EQ(system.tu2, MaterialSystem::kNoProgram);
    // Only the pair 2 bones, 3 lights has its own file; every other pair tried, including 2 bones
    // with 2 lights, falls back to palskin.vso.
    EXPECT_EQ(Programs(device, system.GetSkinningProgram(2, 3)), "two bones three lights");
    for (auto [bones, lights] : {std::pair{1, 0}, std::pair{2, 2}, std::pair{4, 4}})
        EXPECT_EQ(Programs(device, system.GetSkinningProgram(bones, lights)), "any skin");
    // Finds the CreateShader call made for the two-bones file to check its tail, " 2 233,53",
    // which is nine characters counting the leading space.
    const DeviceCall* skin = nullptr;
    for (const DeviceCall* call : device.Log().Named("CreateShader"))
        if (call->args.find("two bones") != std::string::npos)
            skin = call;
    ASSERT_NE(skin, nullptr);
    EXPECT_EQ(skin->args.substr(skin->args.size() - 9), " 2 233,53");

    // By name: the extension follows the kind.
    EXPECT_EQ(Programs(device, system.LoadShaderProgramByName(String("glow"), 2)), "glow pixels");
    // Asked for kind 1, the same name does not reach glow.pso, so no program results.
    EXPECT_EQ(system.LoadShaderProgramByName(String("glow"), 1), MaterialSystem::kNoProgram);
    // Kind 3 yields no program even though ntu.vso exists and was loaded above as ntu.
    EXPECT_EQ(system.LoadShaderProgram(String("ntu.vso"), 3, nullptr), MaterialSystem::kNoProgram);
}

// aaa.shader sorts before default.shader, yet wall takes default.shader's blend add. This shows
// default.shader is read first and a later block of the same name does not replace it.
TEST_F(MaterialSystemInit, TheDefaultScriptIsReadFirstAndStageListsEndDisabled)
{
    Data("shaders/scripts/aaa.shader", "shader wall { pass { blend alpha } }");
    Data("shaders/scripts/default.shader",
         "shader wall {\n pass {\n  texenv[0] = bilinear_nomips\n  texop[0] = texture modulate diffuse\n"
         "  texop[1] = texture add previous\n  blend add\n }\n}\n");
    Data("shaders/scripts/zzz.shader", "shader water { pass { blend alpha } pass { pan[0] = 0.5 0 } }");
    MaterialSystem& system = System();
    system.Init();

    Material* wall = system.FindMaterial(String("wall"));
    ASSERT_NE(wall, nullptr);
    ASSERT_EQ(wall->passCount, 1);
    const MaterialPass& pass = wall->passes[0];
    EXPECT_EQ(pass.renderState.blendMode, 2);  // default.shader's "add"
    // Two texops give three stages: the third holds key 2 with both operations disabled, closing
    // the list.
    ASSERT_EQ(pass.stageCount, 3);
    EXPECT_EQ(pass.stages[2].stage, 2);
    EXPECT_EQ(pass.stages[2].colorOp, TextureTransformState::kDisable);
    EXPECT_EQ(pass.stages[2].alphaOp, TextureTransformState::kDisable);
    // Filtering: the no-mipmap stage keeps its filter, the others take the
    // default bilinear filter.
    EXPECT_EQ(pass.stages[0].filter, 2);
    EXPECT_EQ(pass.stages[1].filter, 3);

    // Scrolling stages animate with the material time.
    Material* water = system.FindMaterial(String("water"));
    ASSERT_NE(water, nullptr);
    // Two updates of one second each, with pan 0.5, should put the stage matrix's translation at
    // row 0, column 3 to 0.5 × 2 = 1.0.
    system.Update(1.0f);
    system.Update(1.0f);
    EXPECT_FLOAT_EQ(water->passes[1].stages[0].currentMatrix(0, 3), 1.0f);
}

// good.fxo uses the FXTEXT text format, broken.fxo lacks the header and empty.fxo is empty. At
// hardware class 4, the test checks which techniques become materials and how they take over
// script materials.
TEST_F(MaterialSystemInit, EffectsMakeAutomaticMaterialsFromScriptMaterials)
{
    Data("shaders/scripts/default.shader",
         "shader wall { pass { blend add } }\n"
         "shader floor { pass { blend alpha } }\n"
         "shader glowing { pass { fx = glow } }\n");
    Data("shaders/effects/good.fxo",
         "FXTEXT\n"
         "technique Floor\nannotation Material WALL\nannotation StreamDef 3c\npass p0 vs floorvs ps floorps\n"
         "technique range\nannotation Material wall\nannotation HWClass NV20-NV30\npass p0 vs r ps r\n"
         "technique minimum\nannotation Material wall\nannotation HWClass nv30\npass p0 vs m ps m\n"
         "technique unknownclass\nannotation Material wall\nannotation HWClass gf2\npass p0 vs u ps u\n"
         "technique orphan\nannotation Material nosuch\npass p0 vs o ps o\n"
         "technique empty 0\nannotation Material wall\n"
         "technique Glow\npass p0 vs glowvs ps glowps\n");
    Data("shaders/effects/broken.fxo", "no effect here");
    Data("shaders/effects/empty.fxo", "");
    device.hwClass = 4;
    MaterialSystem& system = System();
    system.Init();
    // The device log must show exactly three CreateEffect calls.
    EXPECT_EQ(device.Log().Count("CreateEffect"), 3);

    // The effect's material is newer than the script's of the same name.
    Material* floor = system.FindMaterial(String("floor"));
    ASSERT_NE(floor, nullptr);
    // Technique Floor names WALL in upper case and still resolves to wall, so the lookup ignores
    // case. The new floor takes wall's blend add (2) over the script's own floor with blend alpha.
    EXPECT_EQ(floor->passes[0].renderState.blendMode, 2);  // copied from wall
    EXPECT_EQ(Programs(device, floor->passes[0].vertexProgram), "floorvs");
    EXPECT_EQ(Programs(device, floor->passes[0].pixelProgram), "floorps");
    // The StreamDef annotation 3c must reach the vertex program's creation as the arguments
    // "floorvs 1 53".
    bool streamsFromAnnotation = false;
    for (const std::string& args : device.Log().Args("CreateShader"))
        streamsFromAnnotation |= args.find("floorvs 1 53") != std::string::npos;
    EXPECT_TRUE(streamsFromAnnotation);

    // Class 4 lies within NV20-NV30 but below NV30; unknown names are class 1.
    EXPECT_NE(system.FindMaterial(String("range")), nullptr);
    EXPECT_EQ(system.FindMaterial(String("minimum")), nullptr);
    EXPECT_NE(system.FindMaterial(String("unknownclass")), nullptr);
    // A technique whose Material annotation names no known material is dropped, and so is a
    // technique declared with 0 passes.
    EXPECT_EQ(system.FindMaterial(String("orphan")), nullptr);
    EXPECT_EQ(system.FindMaterial(String("empty")), nullptr);

    // A technique without a base material serves the scripts' "fx" statement
    // while Init runs, and is gone afterwards.
    Material* glowing = system.FindMaterial(String("glowing"));
    ASSERT_NE(glowing, nullptr);
    EXPECT_EQ(Programs(device, glowing->passes[0].vertexProgram), "glowvs");
    EXPECT_EQ(system.FindFX(String("glow")), nullptr);
}

// At class 6 the NV20-NV30 range is exceeded and the NV30 minimum is met, the reverse of the
// class-4 results in the previous test.
TEST_F(MaterialSystemInit, HardwareClassRangesOnTheMostCapableDevice)
{
    Data("shaders/scripts/default.shader", "shader wall { pass { blend add } }");
    Data("shaders/effects/classes.fxo",
         "FXTEXT\n"
         "technique range\nannotation Material wall\nannotation HWClass NV20-NV30\npass p0 vs r ps r\n"
         "technique minimum\nannotation Material wall\nannotation HWClass NV30\npass p0 vs m ps m\n");
    device.hwClass = 6;
    MaterialSystem& system = System();
    system.Init();
    EXPECT_EQ(system.FindMaterial(String("range")), nullptr);
    EXPECT_NE(system.FindMaterial(String("minimum")), nullptr);
}

// GetOrCreateMaterial makes an empty material with one reference, and a second call returns the
// same object with two. Three releases stop the count at zero, and releasing null does nothing
// visible.
TEST_F(MaterialSystemInit, MaterialReferencesNeverGoBelowZero)
{
    MaterialSystem& system = Started();
    Material* made = system.GetOrCreateMaterial(String("palskinned2sided"));
    EXPECT_EQ(made->passCount, 0);
    EXPECT_EQ(made->referenceCount, 1);
    EXPECT_EQ(system.GetOrCreateMaterial(String("palskinned2sided")), made);
    EXPECT_EQ(made->referenceCount, 2);
    for (int i = 0; i < 3; i++)
        system.ReleaseMaterial(made);
    EXPECT_EQ(made->referenceCount, 0);
    system.ReleaseMaterial(nullptr);
    EXPECT_EQ(system.FindMaterial(String("missing")), nullptr);
}

// Each case sets the global Cfg table through the script engine, then builds a fresh device and
// system so Init reads that configuration. Quality values land on the device by category and are
// truncated, so 2.7 gives 2. Weapons go to index 1, skies to 3 and architecture to 0.
// TextureFiltering sets stage 0's filter: 'Trilinear' gives 4 and 'Anisotropic' gives 5, but
// lower-case 'trilinear' gives 3 like nil, so the value's case matters.
TEST_F(MaterialSystemInit, ConfigurationSetsQualityAndFiltering)
{
    ASSERT_TRUE(gScript.Init());
    Data("shaders/scripts/default.shader",
         "shader wall { pass { texop[0] = texture modulate diffuse texenv[1] = bilinear_nomips blend add } }");
    struct Case {
        const char* cfg;
        int quality[4];
        uint8_t filter;
    } cases[] = {
        {"Cfg = { TextureFiltering = 'Trilinear', TextureQualityWeapons = 2.7 }", {0, 2, 0, 0}, 4},
        {"Cfg = { TextureFiltering = 'Anisotropic', TextureQualitySkies = -1 }", {0, 0, 0, -1}, 5},
        {"Cfg = { TextureFiltering = 'trilinear', TextureQualityArchitecture = 3 }", {3, 0, 0, 0}, 3},
        {"Cfg = nil", {0, 0, 0, 0}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cfg);
        gScript.DoString("%s", c.cfg);
        // A fresh device per case keeps quality values set by earlier cases out of the comparison.
        RecordingDevice fresh;
        fresh.hwClass = 6;
        MaterialSystem materials(&fresh);
        materials.Init();
        for (int i = 0; i < 4; i++)
            EXPECT_EQ(fresh.textureQuality[i], c.quality[i]);
        const MaterialPass& pass = materials.FindMaterial(String("wall"))->passes[0];
        ASSERT_EQ(pass.stageCount, 2);
        EXPECT_EQ(pass.stages[0].filter, c.filter);
        // The bilinear_nomips stage keeps filter 2 whatever the configuration says.
        EXPECT_EQ(pass.stages[1].filter, 2);
    }
    gScript.Close();
}

}  // namespace
