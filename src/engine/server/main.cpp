#include "engine/ServerProgram.h"
#include "net/manager/NetEngineLink.h"
#include "physics/links/PhysicsEngineLink.h"
#include "physics/scene/HkeSceneLoader.h"
#include "render/effects/EffectInstall.h"

int main(int argc, char** argv)
{
    // The network, physics and effects modules sit above the Engine; they
    // join the program here.
    InstallNetLink();
    InstallPhysicsLink();
    InstallHkeSceneLoader();
    InstallEffects();
    return ServerMain(argc, argv);
}
