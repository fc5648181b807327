/*
 * Runs the server's game step in a fixed order: the script's Game_Tick, the physics step,
 * Game_Tick2, then the World's tick, each only when its part exists.
 */
#include "engine/Game.h"

#include <cstdio>

#include "core/AdminMessages.h"
#include "engine/Engine.h"
#include "engine/PhysicsLink.h"
#include "engine/WorldLink.h"
#include "script/Script.h"

Game* (*gGameFactory)() = nullptr;

Game::Game() : gamePaused(0), initialised(0) {}

Game::~Game() = default;

void Game::Init()
{
    gScript.DoString("Game:Init()");
    // Set only after the script call returns, so the Game_Tick callbacks never run before Init;
    // physics and the World tick without it.
    initialised = 1;
}

void Game::Close()
{
    if (gEngine && gEngine->world)
        gWorldLink->Release(gEngine->world);
}

void Game::Tick(bool pauseRequest, float step)
{
    (void)pauseRequest;
    if (!gEngine)
        return;
    // The server has one state with work; the client states never occur here.
    if (gEngine->state != Engine::StateDedicatedServer)
        return;
    if (initialised)
        gScript.CallFunction("Game_Tick", 0, "%f", static_cast<double>(step));
    if (gEngine->physicsEngine)
        gPhysicsLink->Tick(gEngine->physicsEngine, step, false);
    if (initialised)
        gScript.CallFunction("Game_Tick2", 0, "%f", static_cast<double>(step));
    if (gEngine->world)
        gWorldLink->Tick(gEngine->world, step);
}

Entity* Game::CreatePlayer(const char* name, bool keepRagdoll)
{
    Entity* player = nullptr;
    if (gEngine && gEngine->world)
        player = gWorldLink->CreatePlayer(gEngine->world, name, keepRagdoll);
    // Null both when no World exists and when the link returns none; either way the admin sees the
    // error.
    if (!player)
        PrintAdminMessage(stderr, "Error: Cannot create player entity!\n");
    return player;
}
