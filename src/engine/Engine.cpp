/*
 * Owns the server's run. Init reads the command line, then enters the dedicated-server state (or
 * the paused state for a client not playing a recording), and exits with status 1 when the server
 * cannot start. SwitchToState runs the script hooks for each switch and creates or deletes,
 * through the link objects, the physics engine, network manager, game, world and package cache a
 * state needs. Tick measures the frame time and feeds a fixed-step timer; when a step is due it
 * receives from the network, ticks the game, sends, and deletes delayed entities. Run repeats Tick
 * until FlagQuit is set.
 */
#include "engine/Engine.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "core/AdminMessages.h"
#include "core/Array.h"
#include "engine/DSConsole.h"
#include "engine/Game.h"
#include "engine/NetLink.h"
#include "engine/PhysicsLink.h"
#include "engine/WorldLink.h"
#include "render/Renderer.h"
#include "script/Script.h"

Engine* gEngine = nullptr;

namespace {

// In this state with the game not running, one step never exceeds 1/29 s.
constexpr double MaxPausedStateStep = 1.0 / 29.0;
constexpr int StatePaused = 2;

// True when the scripts define a global Game table, so Game:Close() has something to call.
bool IsGameTableSet()
{
    return !gScript.GetGlobals().GetField("Game").IsNil();
}

} // namespace

Engine::Engine()
    : physicsEngine(nullptr), soundSystem(nullptr), netManager(nullptr), game(nullptr),
      world(nullptr), packageCache(nullptr), renderer(nullptr), state(StateShutdown), flags(0),
      timeScale(1.0), fps(0), lastStep(0.0f), running(0), frameInterval(0.0), connect(0),
      dedicated(0), playRecording(0), connectionSpeed(255), hwClass(0), privateServer(0),
      port(3455), masterServerAvailable(0), startHandle(nullptr), frameTimerStarted(false),
      frameTimerLast(0), fpsWindowStarted(false), fpsWindowStart(0), fpsFrames(0)
{
}

Engine::~Engine()
{
    // The engine starts in StateShutdown, so an engine never initialised runs only the
    // OnSwitchToState hook here and deletes nothing.
    SwitchToState(StateShutdown);
}

bool Engine::Init(void* handle, const char* commandLine)
{
    startHandle = handle;
    packageCache = gWorldLink->CreatePackageCache();
    ParseCommandLine(commandLine);
    systemInfo.Init();
    masterServerAvailable = gNetLink->WaitForMasterServer() ? 1 : 0;
    InitStub();
    if (dedicated) {
        SwitchToState(StateDedicatedServer);
        if (!gNetLink->StartServer(netManager, mapName.Text(), password.Text(), interfaceAddress.Text(), port)) {
            // On a failed start the configuration is saved and the game closed while the script
            // state is still open. The console is ended before the message is printed, so standard
            // error writes to its own descriptor again rather than into the console screen.
            gScript.DoString("Cfg:Save()");
            if (gEngine && gScript.IsOpen() && IsGameTableSet() && world)
                gScript.DoString("Game:Close()");
            gScript.Close();
            gConsole.Shutdown();
            DSConsole::EndCurses();
            fprintf(stderr, "Server initialization failed!\n");
            // A server that could not start is a failure, not a clean end.
            exit(1);
        }
        gNetLink->LoadMap(netManager, mapName.Text());
    } else if (!playRecording) {
        // Client roads are never taken by the dedicated server.
        SwitchToState(StatePaused);
    }
    return true;
}

void Engine::ParseCommandLine(const char* commandLine)
{
    Array<String> words;
    // Double quotes group words, so a quoted value with spaces stays one word.
    TokenizeQuoted(commandLine, " ", words, '"');
    int count = words.Count();
    for (int i = 0; i < count; ++i) {
        const char* word = words.At(i).c_str();
        // An option that takes a value is ignored when it is the last word. An unknown word is
        // skipped on its own, so the next word is still read as an option.
        bool hasValue = i + 1 < count;
        const char* value = hasValue ? words.At(i + 1).c_str() : nullptr;

        // Options without a value.
        if (strcmp(word, "+dedicatedserver") == 0) {
            dedicated = 1;
            continue;
        }
        if (strcmp(word, "+private") == 0) {
            privateServer = 1;
            continue;
        }

        static const char* const valueOptions[] = {"+connect", "+playrecording", "+name",
                                                   "+map",     "+interface",     "+speed",
                                                   "+port",    "+maxfps",        "+password",
                                                   "+hwclass"};
        bool known = false;
        for (const char* option : valueOptions) {
            if (strcmp(word, option) == 0)
                known = true;
        }
        if (!known || !hasValue)
            continue;
        // Skipping the value keeps it from being read as an option: "+name +map" sets the name to
        // "+map" and sets no map.
        ++i; // the value is consumed with its option

        // Values reach the scripts as quoted strings, never as script text.
        if (strcmp(word, "+connect") == 0) {
            host = String(value);
            connect = 1;
            gScript.DoString("DuskMenu.host = %s", Script::QuoteString(value).c_str());
        } else if (strcmp(word, "+playrecording") == 0) {
            recordingFile = String(value);
            playRecording = 1;
        } else if (strcmp(word, "+name") == 0) {
            size_t length = strlen(value);
            if (length < 3)
                continue;
            String name(value);
            char first = value[0];
            char last = value[length - 1];
            if ((first == '"' && last == '"') || (first == '\'' && last == '\''))
                name = name.Mid(static_cast<int>(length) - 2, 1);
            playerName = name;
            gScript.DoString("DuskMenu.playerName = %s", Script::QuoteString(name.c_str()).c_str());
        } else if (strcmp(word, "+map") == 0) {
            mapName = String(value);
        } else if (strcmp(word, "+interface") == 0) {
            interfaceAddress = String(value);
        } else if (strcmp(word, "+speed") == 0) {
            int speed = atoi(value);
            // The unsigned cast also puts negatives above 3, so only 0 to 3 are kept: "+speed 2"
            // gives 2, while "+speed -1" and "+speed 7" both give 255.
            connectionSpeed = static_cast<uint32_t>(speed) > 3 ? 255 : speed;
            gScript.DoString("DuskMenu.speed = %d", connectionSpeed);
        } else if (strcmp(word, "+port") == 0) {
            // The value is cut to 16 bits, so "+port 70000" becomes 4464; a non-number reads as 0
            // through atoi.
            port = static_cast<uint16_t>(atoi(value));
            gScript.DoString("DuskMenu.port = %d", port);
        } else if (strcmp(word, "+maxfps") == 0) {
            int n = atoi(value);
            // "+maxfps 50" gives a frame interval of 0.02 s; 0 or a non-number gives 0.0.
            frameInterval = n == 0 ? 0.0 : 1.0 / n;
        } else if (strcmp(word, "+password") == 0) {
            // Kept by the Engine only: the password stays out of the script state.
            password = String(value);
        } else if (strcmp(word, "+hwclass") == 0) {
            static const char* const classes[] = {"tnl", "nv20", "nv25", "r200", "nv30", "nv40"};
            // Matched regardless of case and stored one-based: "NV25" gives 3. A name not in the
            // table leaves hwClass as it was.
            for (int c = 0; c < 6; ++c) {
                if (strcasecmp(value, classes[c]) == 0)
                    hwClass = c + 1;
            }
        }
    }
}

double Engine::GetFrameTime()
{
    uint32_t now = GetTime();
    if (!frameTimerStarted) {
        frameTimerStarted = true;
        frameTimerLast = now;
        return 0.0;
    }
    // Unsigned subtraction stays right across a wrap of GetTime: with last 4294967000 and now 200,
    // elapsed is 496, so 0.496 s.
    uint32_t elapsed = now - frameTimerLast;
    frameTimerLast = now;
    return elapsed / 1000.0;
}

void Engine::CountFrame()
{
    uint32_t now = GetTime();
    if (!fpsWindowStarted) {
        fpsWindowStarted = true;
        fpsWindowStart = now;
    }
    fpsFrames++;
    // Once at least 1000 ms have passed since the window opened, fps takes the frames counted in
    // it, this one included. The window then restarts at this frame's time.
    if (now - fpsWindowStart > 999) {
        fps = fpsFrames;
        fpsFrames = 0;
        fpsWindowStart = now;
    }
}

void Engine::Tick(bool pauseRequest)
{
    // Pausing needs both the paused state and the request. A paused frame adds no time to the step
    // timer, so that time is never stepped through later.
    bool paused = state == StatePaused && pauseRequest;
    double dt = GetFrameTime();
    if (!paused)
        stepTimer.Add(dt);

    // An idle tick returns before counting a frame or running Game_GC.
    if (stepTimer.IsIdle(frameInterval)) {
        // Waiting here is what keeps an idle server from spinning; a key or
        // a datagram ends the wait early.
        if (state == StateDedicatedServer)
            idleWait.Wait(stepTimer.MillisecondsUntilStepDue(frameInterval), gConsole.InputDescriptor(),
                          gNetLink->GetSocketDescriptor(netManager));
        return;
    }

    CountFrame();

    if (!paused && stepTimer.IsStepDue(frameInterval)) {
        if (netManager)
            gNetLink->Receive(netManager, static_cast<float>(stepTimer.Accumulated()));
        idleWait.StepRan();
        double step = stepTimer.TakeStep(frameInterval, timeScale);
        lastStep = static_cast<float>(step);
        if (step > 0.0) {
            // In the paused state with the game not running, a long step is capped before the game
            // sees it: 0.1 s becomes 1/29 ≈ 0.0345 s, and lastStep reports the capped value.
            if (!running && state == StatePaused && step > MaxPausedStateStep) {
                step = MaxPausedStateStep;
                lastStep = static_cast<float>(step);
            }
            if (game)
                game->Tick(pauseRequest, static_cast<float>(step));
        }
        // Sending and removing delayed entities follow the game's tick, once per step taken.
        if (netManager)
            gNetLink->Send(netManager);
        if (world)
            gWorldLink->DeleteDelayedEntities(world);
    }

    if (paused)
        systemInfo.Sleep(1);

    // Runs on every tick that was not idle, whether paused or not.
    gScript.CallFunction("Game_GC", 0, "");
}

void Engine::SwitchToState(int newState)
{
    // OnSwitchToState runs even when the state is unchanged; the other hooks and the frameInterval
    // reset run only on a change.
    gScript.DoString("Game:OnSwitchToState( %d )", newState);
    if (newState == state)
        return;
    gScript.DoString("Game:BeforeChangeGameType( %d )", newState);
    frameInterval = 0.0;

    switch (newState) {
    case StateShutdown:
        // The configuration is saved before anything is deleted, and the game is closed and
        // deleted before the world. Each pointer is then nulled, so a later shutdown finds nothing
        // to delete twice.
        gScript.DoString("Cfg:Save()");
        running = 0;
        state = StateShutdown;
        if (game) {
            game->Close();
            delete game;
            game = nullptr;
        }
        if (world) {
            gWorldLink->DeleteWorld(world);
            world = nullptr;
        }
        if (netManager) {
            gNetLink->DeleteNetManager(netManager);
            netManager = nullptr;
        }
        if (physicsEngine) {
            gPhysicsLink->DeletePhysicsEngine(physicsEngine);
            physicsEngine = nullptr;
        }
        // Never present on the server.
        delete renderer;
        renderer = nullptr;
        if (packageCache) {
            gWorldLink->DeletePackageCache(packageCache);
            packageCache = nullptr;
        }
        break;
    case StateDedicatedServer:
        running = 1;
        // A physics engine kept from before is reused, with its steps per second reset.
        if (!physicsEngine)
            physicsEngine = gPhysicsLink->CreatePhysicsEngine();
        else
            gPhysicsLink->ResetStepsPerSecond(physicsEngine);
        if (!netManager)
            netManager = gNetLink->CreateNetManager();
        state = StateDedicatedServer;
        // The game is made only once, and only when a factory is installed. Any world already
        // present is replaced by a new one before the game's Init.
        if (!game && gGameFactory) {
            game = gGameFactory();
            if (world)
                gWorldLink->DeleteWorld(world);
            world = gWorldLink->CreateWorld();
            game->Init();
        }
        ResetTimer();
        break;
    // These states create and delete nothing and leave state unassigned, so only the script hooks
    // run.
    case 1:
    case 2:
    case 4:
    case 5:
        break;
    default:
        // An unknown state stops running and is reported on standard error; the state field keeps
        // its old value.
        running = 0;
        PrintAdminMessage(stderr, "ERROR: %s\n", "KFS System Error: Tried to switch to a unknown system state!\n");
        break;
    }

    gScript.DoString("Game:AfterChangeGameType()");
}

void Engine::Run()
{
    // Tick is never asked to pause from this loop.
    while (!(flags & FlagQuit))
        Tick(false);
}

void Engine::ResetTimer()
{
    systemInfo.ResetTimer();
}

RenderDevice* Engine::GetRenderDevice()
{
    return renderer ? renderer->GetDevice() : nullptr;
}
