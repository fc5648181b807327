// renderprobe: shows what the renderer makes of the game data, without a
// graphics device. It reaches the data as the server does, makes a Renderer
// on the recording device and starts it.
//
//   renderprobe [-C dir] [-hw class] materials
//       prints every line the start-up hands to the shader log and the
//       engine log, as handed over
//   renderprobe [-C dir] [-hw class] dump <material> <pass>
//       starts silently, then prints the render-state lines of that pass of
//       the material, then one line per texture stage with its filter
//       (nothing when there is no such material or pass)
//   renderprobe [-C dir] [-hw class] emitter <name> <out>
//       starts silently, reads the emitter definition through the renderer's
//       particle system as an effect would ask for it, writes it back to out (relative to dir) and prints the log
//       lines of both steps; an out the ini writer would not write under
//       that name (it lower-cases paths), or that cannot be written, is
//       named on standard error with why, and nothing is saved
//
// -C enters dir first (default: the folder of this program, so that the
// data is at ../data/ as for the server); -hw sets the device's hardware
// class, 1 to 6 (default 6). The probe loads the configuration as the server
// does (config.ini in dir), so its texture settings reach the materials, and
// starts every system of the renderer (materials, debug lines, particles,
// decals, trails). Exit status 0; 2 for a usage error; 1 when dir cannot be
// entered, the renderer does not start or the emitter cannot be written.

#include "RecordingDevice.h"

#include "core/IniFile.h"
#include "core/LogFile.h"
#include "core/LogObserver.h"
#include "engine/GamePacks.h"
#include "render/effects/EffectInstall.h"
#include "render/effects/ParticleSystem.h"
#include "render/Renderer.h"
#include "render/device/RenderState.h"
#include "render/device/TextureTransformState.h"
#include "render/materials/Material.h"
#include "render/materials/MaterialSystem.h"
#include "render/materials/ShaderLog.h"
#include "script/Script.h"
#include "script/ScriptValue.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <string>
#include <string_view>
#include <system_error>
#include <unistd.h>

namespace {

// The log the dump writes through, so its lines reach the observer too.
LogFile gDumpLog;

void PrintStartupLine(const LogFile& log, const char* text)
{
    if (&log == &gShaderLog || &log == &gLog || &log == &gDumpLog)
        std::fputs(text, stdout);
}

int Usage()
{
    std::fputs("usage: renderprobe [-C dir] [-hw class] materials\n"
               "       renderprobe [-C dir] [-hw class] dump <material> <pass>\n"
               "       renderprobe [-C dir] [-hw class] emitter <name> <out>\n",
               stderr);
    return 2;
}

// The device classes the material system knows: 1 (none named) to 6.
constexpr int kLowestHwClass = 1;
constexpr int kHighestHwClass = 6;

bool ReadInt(const char* text, int& out)
{
    const char* end = text + std::strlen(text);
    const auto [at, fault] = std::from_chars(text, end, out);
    return fault == std::errc() && at == end && at != text;
}

std::string OwnDirectory(const char* argv0)
{
    std::error_code error;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        self = std::filesystem::absolute(argv0, error);
    return self.parent_path().string();
}

// Mounts the data and loads the tweak and configuration tables as the
// server does before it starts its game.
void ReachData()
{
    gScript.Init();
    MountStartupPacks();
    gScript.DoFile("../Data/LScripts/Main/Tweak.lua", false);
    gScript.DoFile("../Data/LScripts/Main/Cfg.lua", false);
    MountContentPacks();
}

// The server's configuration step: the administrator's config.ini over the
// defaults, then the tweaks that follow every configuration load. Data
// without these scripts has no configuration to load.
void LoadConfiguration()
{
    const ScriptValue globals = gScript.GetGlobals();
    if (!globals.GetField("Cfg").GetField("Load").IsFunction() ||
        !globals.GetField("Tweak").GetField("Load").IsFunction())
        return;
    gScript.DoString("CfgFile = %s", Script::QuoteString("config.ini").c_str());
    gScript.DoString("Cfg:Load();Tweak:Load()");
}

// The sampling filter of each texture stage of the pass, as shader scripts
// name it; the configured texture filtering shows here.
void DumpStageFilters(const MaterialPass& pass)
{
    static const char* const kFilterNames[] = {"ERR", "point", "bilinear_nomips", "bilinear", "trilinear",
                                               "anisotropic"};
    for (int s = 0; s < pass.stageCount && s < MaterialPass::kMaxStages; s++) {
        const int filter = pass.stages[s].filter;
        const bool named = filter > 0 && filter < static_cast<int>(std::size(kFilterNames));
        gDumpLog.Printf("\t\tStage %d filter: %s\n", s, kFilterNames[named ? filter : 0]);
    }
}

// Writes the definition to out, or says on standard error why it is not
// there afterwards.
bool SaveEmitter(const EmitterDefinition& definition, const char* out)
{
    const String written = IniFile::GetSaveDiskPath(out);
    if (std::strcmp(written.c_str(), out) != 0) {
        std::fprintf(stderr, "Cannot write emitter: %s: the ini writer would write %s instead\n", out,
                     written.c_str());
        return false;
    }
    errno = 0;
    if (!ParticleSystem::WriteEmitter(definition, String(out))) {
        std::fprintf(stderr, "Cannot write emitter: %s: %s\n", out, errno ? std::strerror(errno) : "write failed");
        return false;
    }
    return true;
}

}

int main(int argc, char** argv)
{
    std::string directory;
    int hwClass = 6;
    int at = 1;
    for (; at < argc && argv[at][0] == '-'; at += 2) {
        if (at + 1 >= argc)
            return Usage();
        if (std::strcmp(argv[at], "-C") == 0)
            directory = argv[at + 1];
        else if (std::strcmp(argv[at], "-hw") != 0 || !ReadInt(argv[at + 1], hwClass))
            return Usage();
        else if (hwClass < kLowestHwClass || hwClass > kHighestHwClass) {
            std::fprintf(stderr, "renderprobe: hardware class %d is not one of %d to %d\n", hwClass,
                         kLowestHwClass, kHighestHwClass);
            return 2;
        }
    }
    const int rest = argc - at;
    const bool materials = rest == 1 && std::strcmp(argv[at], "materials") == 0;
    const bool dump = rest == 3 && std::strcmp(argv[at], "dump") == 0;
    const bool emitter = rest == 3 && std::strcmp(argv[at], "emitter") == 0;
    int pass = 0;
    if ((!materials && !dump && !emitter) || (dump && !ReadInt(argv[at + 2], pass)))
        return Usage();

    if (directory.empty())
        directory = OwnDirectory(argv[0]);
    if (chdir(directory.c_str()) != 0) {
        std::fprintf(stderr, "renderprobe: cannot enter %s\n", directory.c_str());
        return 1;
    }
    ReachData();
    LoadConfiguration();

    // The effect makers first: the Renderer makes its particle, decal and
    // trail systems when it is constructed.
    InstallEffects();
    RecordingDeviceFactory factory(hwClass);
    bool saved = true;
    bool started = true;
    {
        Renderer renderer;
        renderer.CreateDevice(1, 0, 0, 0, 0);
        if (materials)
            SetLogObserver(PrintStartupLine);
        started = renderer.Init(0, 640, 480, 0);
        SetLogObserver(nullptr);
        if (!started)
            std::fputs("renderprobe: the renderer did not start\n", stderr);
        if (started && dump) {
            SetLogObserver(PrintStartupLine);
            MaterialSystem* system = renderer.GetMaterialSystem();
            const Material* material = system ? system->FindMaterial(String(argv[at + 1])) : nullptr;
            if (material && pass >= 0 && pass < material->passCount) {
                RenderState::Dump(material->passes[pass].renderState, &gDumpLog);
                DumpStageFilters(material->passes[pass]);
            }
        }
        if (started && emitter) {
            auto* particles = static_cast<ParticleSystem*>(renderer.GetSystem(RendererSystem::kParticles));
            SetLogObserver(PrintStartupLine);
            EmitterDefinition* instance = particles->GetEmitter(argv[at + 1], true);
            saved = SaveEmitter(*instance->definition, argv[at + 2]);
            SetLogObserver(nullptr);
        }
        std::fflush(stdout);
        SetLogObserver(nullptr);
    }
    gScript.Close();
    return started && saved ? 0 : 1;
}
