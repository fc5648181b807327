// Runs arbitrary shader-script text through the material system's start-up
// (which parses every script of the data directory) and through the parser
// once more over the filled tables, on a recording device whose hardware
// class the input's size picks; then the per-frame update and the texture
// filtering walk every stage the scripts made. A device misuse aborts.
//
// The data tree: <scratch>/tree/data/shaders/scripts/fuzz.shader is the
// input; a program, an effect and textures lie beside it so that vshader,
// fshader, fx and map statements reach real files. Seeds: the demo game's
// default.shader and a script using every statement.

#include "FuzzFiles.h"

#include "RecordingDevice.h"
#include "render/materials/MaterialSystem.h"
#include "render/materials/ShaderScriptParser.h"
#include "render/materials/Tokenizer.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

// The script host is linked for its file reading only; no state opens.
void RegisterScriptLibraries() {}

namespace {

FuzzBytes Text(const char* text)
{
    return FuzzBytes(text, text + strlen(text));
}

const char kEveryStatement[] =
    "// every statement once\n"
    "shader <nv20> base\n{\n setflag warp setflag water\n pass\n {\n"
    "  depthtest true depthwrite false colorwrite 1 alphawrite 0 stenciltest true alphatest false\n"
    "  lighting true specular false depthfunc lessequal alphafunc greater alpharef 128\n"
    "  stencilfunc always stencilref 1 stencilmask 255 stencilfailop keep stencilzfailop incr\n"
    "  stencilpassop replace blend alpha cull none fill solid color = ( 1, 0.5, 0.25, 1 )\n"
    "  texop[0] = texture modulate diffuse texop[0].a = texture\n"
    "  texgen[1] = reflect normal texenv[1] = clamp bilinear_nomips coordindex[1] = 2\n"
    "  tile[0] = 2 2 rot[0] = 0.5 pan[0] = 0.1 0 mat[1] = 1 0 0 0 0 1 0 0\n"
    "  xform[2] = $blendxform map[0] = $colormap map[1] = wall map[2] = water_00 map[3] = sky_cube\n"
    "  map[4] = $fbtex1 vshader = water def 332, 3c fshader = glow target = $fbtex2\n"
    " }\n pass copy previous\n {\n  fx = glowtech def ntu\n  fshader = null\n }\n}\n"
    "shader derived copy base\n{\n pass\n {\n  blend add\n }\n}\n"
    "shader \"Quoted Name\"\n{\n pass\n {\n  vshader = fixedntu\n }\n}\n";

// Files the statements can reach, written once.
void WriteTree(const std::string& tree)
{
    std::error_code error;
    for (const char* dir : {"bin", "data/shaders/scripts", "data/shaders/effects", "data/textures/special"})
        std::filesystem::create_directories(tree + dir, error);
    const auto put = [&](const char* path, const char* text) {
        FuzzWriteFile(tree + path, reinterpret_cast<const uint8_t*>(text), strlen(text));
    };
    put("data/shaders/ntu.vso", "NTU");
    put("data/shaders/water.vso", "WATER");
    put("data/shaders/glow.pso", "GLOW");
    put("data/shaders/effects/glow.fxo", "FXTEXT\ntechnique GlowTech\npass p0 vs GVS ps GPS\n"
                                         "technique Auto\nannotation Material base\npass p0 vs AVS\n");
    put("data/textures/wall.tga", "wall");
    put("data/textures/water_00.tga", "w0");
    put("data/textures/water_01.tga", "w1");
    put("data/textures/sky_cube.dds", "cube");
    put("data/textures/special/notex.tga", "notex");
}

std::string& Tree()
{
    static std::string tree = FuzzScratchDir() + "tree/";
    return tree;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    WriteTree(Tree());
    FuzzWriteSeeds(*argc, *argv, {{"default.shader", FuzzReadFile(ENGINE_DEFAULT_SHADER)},
                                  {"every_statement.shader", Text(kEveryStatement)}});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!FuzzWriteFile(Tree() + "data/shaders/scripts/fuzz.shader", data, size))
        return 0;
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(Tree() + "bin");
    {
        RecordingDevice device;
        device.hwClass = static_cast<int>(size % 6) + 1;
        device.capabilityLevel = 5;
        device.SetErrorHandler([](const std::string&) { std::abort(); });
        MaterialSystem system(&device);
        system.Init();
        Tokenizer again(&system);
        ShaderScriptParser::LoadFile(again, "../Data/Shaders/Scripts/fuzz.shader");
        system.Update(0.25f);
        system.SetTextureFiltering();
    }
    std::filesystem::current_path(previous);
    return 0;
}
