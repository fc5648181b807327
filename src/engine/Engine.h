#pragma once

#include <cstdint>

#include "core/Package.h"
#include "core/String.h"
#include "core/SystemInfo.h"
#include "engine/FixedStepTimer.h"
#include "engine/IdleWait.h"

class PhysicsEngine;
class NetManager;
class Game;
class World;
class Renderer;
class RenderDevice;

// The one object that owns the running game: it turns the command line into
// settings, switches system states (creating and deleting the subsystems each
// needs) and drives the game with a fixed-step tick.
class Engine {
public:
    enum SystemState {
        StateShutdown = 0,
        StateDedicatedServer = 3,
    };

    static constexpr uint32_t FlagQuit = 1;

    Engine();
    ~Engine();

    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    bool Init(void* handle, const char* commandLine);
    void ParseCommandLine(const char* commandLine);
    void Tick(bool pauseRequest);
    void SwitchToState(int newState);
    void Run();
    void ResetTimer();
    // The renderer's device; null on the server, which has no renderer.
    RenderDevice* GetRenderDevice();
    void TakeScreenshot() {}
    bool InitStub() { return true; }

    SystemInfo systemInfo;
    PhysicsEngine* physicsEngine;
    void* soundSystem;
    NetManager* netManager;
    Game* game;
    World* world;
    PackageCache* packageCache;
    Renderer* renderer;
    int32_t state;
    uint32_t flags;
    double timeScale;
    int32_t fps;
    float lastStep;
    uint8_t running;
    double frameInterval;
    uint8_t connect;
    uint8_t dedicated;
    uint8_t playRecording;
    String host;
    String playerName;
    String password;
    String interfaceAddress;
    String recordingFile;
    int32_t connectionSpeed;
    int32_t hwClass;
    String mapName;
    uint8_t privateServer;
    uint16_t port;
    uint8_t masterServerAvailable;

private:
    // Seconds since the previous call; 0 on the first call.
    double GetFrameTime();
    void CountFrame();

    void* startHandle;
    FixedStepTimer stepTimer;
    IdleWait idleWait;
    bool frameTimerStarted;
    uint32_t frameTimerLast;
    bool fpsWindowStarted;
    uint32_t fpsWindowStart;
    int32_t fpsFrames;
};

extern Engine* gEngine;
