#pragma once

#include "engine/Game.h"

// The server's game object: the base behaviour, nothing of its own.
class ServerGame : public Game {
public:
    ~ServerGame() override = default;
    void Reserved() override {}
};

// The factory the server's start-up installs in gGameFactory.
Game* GameFactory();
