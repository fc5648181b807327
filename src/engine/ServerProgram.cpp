#include "engine/ServerProgram.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "core/AdminMessages.h"
#include "core/Array.h"
#include "engine/DSConsole.h"
#include "engine/Engine.h"
#include "engine/EngineWorldHost.h"
#include "engine/EngineWorldLink.h"
#include "engine/GamePacks.h"
#include "engine/NonFiniteMark.h"
#include "engine/Game.h"
#include "engine/ProcessCopy.h"
#include "engine/ServerGame.h"
#include "engine/StartupSettings.h"
#include "engine/StopSignals.h"
#include "fs/FileSystem.h"
#include "models/ModelLink.h"
#include "nav/Pathfinder.h"
#include "nav/WorldNavigation.h"
#include "script/Script.h"
#include "script/ScriptInterrupt.h"
#include "world/GlassLink.h"
#include "world/Region.h"

namespace {

const char* const ConfigFileName = "config.ini";
const char* const DefaultMapName = "DM_Sacred";
const int DefaultPort = 3455;

// A script can hold a stop where no interruption reaches it (a long native
// call): the server then ends this long after the stop signal, without the
// orderly end.
const unsigned StopDeadlineSeconds = 3;
// For the copy of the process that does what can be done of the end then.
const int HeldEndTimeoutMs = 3000;
// Said when even the copy fails; made before any signal can come.
char gHeldEndFallbackText[256] = "";

// The configuration ran to its end: only then does a save write what the
// administrator set, not the half of it an interrupted start loaded.
bool gSettingsLoaded = false;

struct GameMode {
    const char* name;
    const char* mapListKey;
};

const GameMode GameModes[] = {
    {"Free For All", "ServerMapsFFA"},     {"Team Deathmatch", "ServerMapsTDM"},
    {"Zivid", "ServerMapsVSH"},            {"Daz Idive Radoda", "ServerMapsTLB"},
    {"Kestrelforge", "ServerMapsKFS"},     {"Capture The Flag", "ServerMapsCTF"},
    {"Duel", "ServerMapsDUE"},             {"Last Man Standing", "ServerMapsLMS"},
};

// The script state goes first: nothing may run on it after this, and the
// Engine's destruction skips its script texts. Nothing can hold a stop then.
void CloseScriptsAndEngine()
{
    gScript.Close();
    CancelStopDeadline();
    if (gEngine) {
        Engine* engine = gEngine;
        delete engine;
        gEngine = nullptr;
    }
}

[[noreturn]] void EndProcess(int status)
{
    CloseScriptsAndEngine();
    exit(status);
}

int ScriptAlert(lua_State* L)
{
    Script script(L, 0);
    std::string message = script.GetString(1, "");
    // Back to the normal screen first, so the message stays readable.
    DSConsole::EndCurses();
    // The reason the server ends with a failure: on standard error.
    fprintf(stderr, "Script Error: %s\n", message.c_str());
    // A script error is a failure: the status says so.
    EndProcess(1);
}

int ScriptMsgBox(lua_State* L)
{
    Script script(L, 0);
    PrintAdminMessage(stdout, "Script Message: %s\n", script.GetString(1, ""));
    return 0;
}

// Exit() ends with status 0; Exit(n) with a number other than 0 ends with
// status 1, a failure the administrator's service manager sees (a quit whose
// save failed).
int ScriptExit(lua_State* L)
{
    const bool failed = lua_type(L, 1) == LUA_TNUMBER && lua_tonumber(L, 1) != 0;
    EndProcess(failed ? 1 : 0);
}

int ScriptDoFile(lua_State* L)
{
    Script script(L, 0);
    std::string path = script.GetString(1, "");
    bool reportMissing = script.GetBool(2, true);
    script.DoFile(path.c_str(), reportMissing);
    return 0;
}

int ScriptGetVersionString(lua_State* L)
{
    Script script(L, 0);
    script.PushString("1.4");
    return 1;
}

int ScriptNothing(lua_State* L)
{
    (void)L;
    return 0;
}

int ScriptConsoleAddMessage(lua_State* L)
{
    Script script(L, 0);
    String text = StripColorCodes(script.GetString(1, ""));
    gConsole.AddLine(MarkNonFiniteNumbers(text.Text()).c_str(), ConsoleEditor::EchoColour);
    return 0;
}

// A warning of the scripts: on the console while it runs, and again on
// standard error once the terminal is back.
int ScriptConsoleAddWarning(lua_State* L)
{
    Script script(L, 0);
    String text = StripColorCodes(script.GetString(1, ""));
    PrintAdminMessage(stderr, "%s\n", text.Text());
    return 0;
}

int ScriptConsoleSetCurrText(lua_State* L)
{
    Script script(L, 0);
    gConsole.SetCurrText(script.GetString(1, ""));
    return 0;
}

const luaL_Reg EditorLibrary[] = {
    {"OnMsg", ScriptNothing},
    {"AddObjectTemplate", ScriptNothing},
    {"OutputText", ScriptNothing},
    {"PostMessage", ScriptNothing},
    {nullptr, nullptr},
};

void RunConfiguration()
{
    gScript.DoString("CfgFile = %s", Script::QuoteString(ConfigFileName).c_str());
    gScript.DoString("Cfg:Load();Tweak:Load()");
}

// False when the settings were not written: Cfg:Save returned false (it
// said why) or never returned (a script error, a second stop signal). A game
// whose Cfg:Save returns nothing is taken at its word.
bool SaveSettings()
{
    if (!gSettingsLoaded) {
        PrintAdminMessage(stderr, "The start was interrupted; the settings were not saved.\n");
        return true;
    }
    return gScript.EvaluateBool("return Cfg:Save() ~= false");
}

// The end of a server whose stop a script holds, run in a copy of the process
// (EndHeldServer): the copy may run scripts and print, the original may not.
int EndHeldServerInCopy()
{
    // The copy's own scripts run uninterrupted.
    TakeStopRequest();
    // The settings come first: what the copy says waits until they are
    // saved, and is said, bounded as at every end, on the terminal the
    // console gives back.
    HoldAdminMessages();
    PrintAdminMessage(stderr,
                      "A script held the server %u s after the stop request: the server ends without closing the "
                      "game.\n",
                      StopDeadlineSeconds);
    SaveSettings();
    DSConsole::EndCurses();
    return 0;
}

// Runs in the handler of the stop's deadline, while a script holds the only
// thread at any point of its work: a half-made allocation, a half-changed
// table. Nothing that point might have left half done is touched here; a copy
// of the process saves the settings and gives the terminal back.
void EndHeldServer()
{
    if (RunInProcessCopy(EndHeldServerInCopy, HeldEndTimeoutMs) != 0)
        DSConsole::EndCursesInHaste(gHeldEndFallbackText);
    _exit(EXIT_FAILURE);
}

} // namespace

String StripColorCodes(const char* text)
{
    String result("");
    for (const char* c = text; c && *c; ++c) {
        if (*c == '#') {
            if (!c[1])
                break;
            ++c;
            continue;
        }
        result.Append(*c);
    }
    return result;
}

const char* GetGameModeMapListKey(const char* gameMode)
{
    if (!gameMode)
        return nullptr;
    for (const GameMode& mode : GameModes) {
        if (strcmp(mode.name, gameMode) == 0)
            return mode.mapListKey;
    }
    return nullptr;
}

String JoinArguments(int argc, char** argv)
{
    String line("");
    for (int i = 1; i < argc; ++i) {
        line.Append(argv[i]);
        line.Append(" ");
    }
    return line;
}

String BuildEngineCommandLine(const String& typed, const char* mapName, int port)
{
    String line = Format("%s +dedicatedserver +map %s +port %d", typed.Text(), mapName, port);
    line.Append(" -game editorgame");
    return line;
}

void RegisterServerFunctions()
{
    if (!gScript.IsOpen())
        return;
    gScript.RegisterFunction("_ALERT", ScriptAlert);
    gScript.RegisterFunction("MsgBox", ScriptMsgBox);
    gScript.RegisterFunction("Exit", ScriptExit);
    gScript.RegisterFunction("DoFile", ScriptDoFile);
    gScript.RegisterFunction("GetDuskhammerVersionString", ScriptGetVersionString);
    int top = gScript.GetTop();
    gScript.RegisterLibrary("EDITOR", EditorLibrary, true);
    gScript.SetTop(top);
    gScript.RegisterFunction("DSConsole_AddMessage", ScriptConsoleAddMessage);
    gScript.RegisterFunction("DSConsole_SetCurrText", ScriptConsoleSetCurrText);
    gScript.RegisterFunction("DSConsole_AddWarning", ScriptConsoleAddWarning);
}

bool PreInit()
{
    gScript.Init();
    RegisterServerFunctions();
    // From here on the console shows what the server prints for the admin.
    InstallAdminMessageSink(&gConsole);

    if (!MountStartupPacks())
        PrintAdminMessage(stdout, "levels not registered\n");

    gConsole.Init();
    // Every later exit restores the terminal, also one during the configuration.
    atexit(DSConsole::EndCurses);
    return true;
}

bool StartServer(const String& commandLine)
{
    gScript.Close();
    gScript.Init();
    RegisterServerFunctions();

    gScript.DoFile("../Data/LScripts/Main/Tweak.lua", true);
    gScript.DoFile("../Data/LScripts/Main/Cfg.lua", true);
    gScript.DoFile("../Data/LScripts/Main/Definitions.lua", true);
    RunConfiguration();

    MountContentPacks();

    gScript.DoFile("../Data/LScripts/Loader.lua", true);
    RunConfiguration();

    ScriptValue cfg = gScript.GetGlobals().GetField("Cfg");
    ScriptValue gameMode = cfg.GetField("GameMode");
    const char* mapListKey = GetGameModeMapListKey(gameMode.IsString() ? gameMode.ToString() : nullptr);
    // A mode that names no map list leaves Cfg.ServerMaps as configured.
    if (mapListKey)
        gScript.DoString("Cfg.ServerMaps = {}; for i=1,table.getn(Cfg.%s) do Cfg.ServerMaps[i] = Cfg.%s[i] end",
                         mapListKey, mapListKey);

    std::string mapName =
        ChooseStartMap(cfg.GetField("ServerMaps"), mapListKey ? mapListKey : "ServerMaps", DefaultMapName);
    int port = ChooseServerPort(DefaultPort);

    String line = BuildEngineCommandLine(commandLine, mapName.c_str(), port);

    gGameFactory = GameFactory;
    gEngine = new Engine();
    if (!gEngine->Init(nullptr, line.c_str()))
        return false;

    gScript.DoString("Game_BackupServerSettings()");
    gScript.DoString("DuskMenu.mapsOnServer = {}; for i=1,table.getn(Cfg.ServerMaps) do DuskMenu.mapsOnServer[i] = "
                     "Cfg.ServerMaps[i] end");
    gSettingsLoaded = !WasScriptInterrupted();
    if (gSettingsLoaded)
        gScript.DoString("Cfg:Save()");
    return true;
}

bool ServerFrame()
{
    // A stop signal ends the server as the quit command does.
    if (IsStopRequested())
        return false;
    if (!gConsole.Update())
        return false;
    gEngine->Tick(false);
    gConsole.ProcessCommand();
    return true;
}

void ShutdownServer()
{
    // The console draws no more: what the stop has to say (a failed save,
    // what the game says as it closes) goes to the terminal the console
    // gives back, after what it kept. The console ends last: only the
    // scripts' work counts towards the stop's deadline, and the terminal
    // gets its last output within a short bound of its own.
    HoldAdminMessages();
    TakeStopRequest();
    const bool saved = SaveSettings();
    if (gEngine && gScript.IsOpen()) {
        if (!gScript.GetGlobals().GetField("Game").IsNil() && gEngine->world)
            gScript.DoString("Game:Close()");
    }
    CloseScriptsAndEngine();
    DSConsole::EndCurses();
    gConsole.Shutdown();
    // Settings the run changed and could not keep: a failure, as any other.
    exit(saved ? 0 : 1);
}

void InstallSubsystemLinks()
{
    static EngineWorldLink worldLink;
    static EngineWorldHost worldHost;
    gWorldLink = &worldLink;
    gWorldHost = &worldHost;
    InstallRegionCreator();
    InstallModelHooks();
    InstallGlassHooks();
    InstallWorldNavigation();
    InstallPathfinder();
}

int ServerMain(int argc, char** argv)
{
    InstallSubsystemLinks();
    if (argc > 0 && argv[0]) {
        std::string program = argv[0];
        size_t slash = program.rfind('/');
        if (slash != std::string::npos) {
            std::string directory = program.substr(0, slash);
            if (!directory.empty() && chdir(directory.c_str()) != 0)
                perror("chdir");
        }
    }

    String commandLine = JoinArguments(argc, argv);
    snprintf(gHeldEndFallbackText, sizeof(gHeldEndFallbackText),
             "A script held the server %u s after the stop request: the server ends without closing the game; "
             "the settings could not be saved.\n",
             StopDeadlineSeconds);
    InstallStopSignals();
    SetStopDeadline(StopDeadlineSeconds, EndHeldServer);
    SetScriptStopCheck(PendingStop);
    SetStopRequestHook(CheckForStopAtNextInstruction);

    if (!PreInit()) {
        printf("Cannot initialize Duskhammer.\n");
        return 0;
    }
    StartServer(commandLine);
    while (ServerFrame()) {
    }
    ShutdownServer();
}
