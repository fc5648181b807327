// renderprobe: shows what the renderer makes of the game data, without a
// graphics device. It reaches the data as the server does, makes a Renderer
// on the recording device and starts it.
//
//   renderprobe [-C dir] [-hw class] materials
//       prints every line the start-up hands to the shader log and the
//       engine log, as handed over
//   renderprobe [-C dir] [-hw class] dump <material> <pass>
//       starts silently, then prints the render-state lines of that pass of
//       the material (nothing when there is no such material or pass)
//   renderprobe [-C dir] [-hw class] emitter <name> <out>
//       starts silently, reads the emitter definition as an effect would ask
//       for it, writes it back to out (relative to dir) and prints the log
//       lines of both steps; an out the ini writer would not write under
//       that name (it lower-cases paths), or that cannot be written, is
//       named on standard error with why, and nothing is saved
//
// -C enters dir first (default: the folder of this program, so that the
// data is at ../data/ as for the server); -hw sets the device's hardware
// class (default 6). Exit status 0; 2 for a usage error; 1 when dir cannot
// be entered or the emitter cannot be written.

#include "RecordingDevice.h"

#include "core/IniFile.h"
#include "core/LogFile.h"
#include "core/LogObserver.h"
#include "engine/GamePacks.h"
#include "render/effects/ParticleSystem.h"
#include "render/Renderer.h"
#include "render/device/RenderState.h"
#include "render/materials/Material.h"
#include "render/materials/MaterialSystem.h"
#include "render/materials/ShaderLog.h"
#include "script/Script.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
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

    RecordingDeviceFactory factory(hwClass);
    bool saved = true;
    {
        Renderer renderer;
        renderer.CreateDevice(1, 0, 0, 0, 0);
        if (materials)
            SetLogObserver(PrintStartupLine);
        renderer.Init(0, 640, 480, 0);
        if (dump) {
            SetLogObserver(PrintStartupLine);
            MaterialSystem* system = renderer.GetMaterialSystem();
            const Material* material = system ? system->FindMaterial(String(argv[at + 1])) : nullptr;
            if (material && pass >= 0 && pass < material->passCount)
                RenderState::Dump(material->passes[pass].renderState, &gDumpLog);
        }
        if (emitter) {
            ParticleSystem particles;
            particles.Init(renderer.GetDevice(), renderer.GetMaterialSystem());
            SetLogObserver(PrintStartupLine);
            EmitterDefinition* instance = particles.GetEmitter(argv[at + 1], true);
            saved = SaveEmitter(*instance->definition, argv[at + 2]);
            SetLogObserver(nullptr);
            particles.Release();
        }
        std::fflush(stdout);
        SetLogObserver(nullptr);
    }
    gScript.Close();
    return saved ? 0 : 1;
}
