/*
 * Each call allocates a new ServerGame and hands the pointer to the caller.
 */
#include "engine/ServerGame.h"

Game* GameFactory()
{
    return new ServerGame();
}
