#pragma once

#include <cstdint>

class Entity;

// The engine-side driver of the script table Game: runs "Game:Init()" once the
// World exists and interleaves the script callbacks of each game step with the
// physics step and the World's tick.
class Game {
public:
    Game();
    virtual ~Game();
    // Implemented by the server game as doing nothing; nothing calls it.
    virtual void Reserved() = 0;

    void Init();
    void Close();
    void Tick(bool pauseRequest, float step);
    Entity* CreatePlayer(const char* name, bool keepRagdoll);
    void SwitchToLevelSel() {}

    uint8_t gamePaused;
    uint8_t initialised;
};

// Makes the game object when the Engine enters the dedicated-server state.
extern Game* (*gGameFactory)();
