#include "engine/ServerProgram.h"
#include "net/NetEngineLink.h"
#include "physics/PhysicsEngineLink.h"
#include "physics/scene/HkeSceneLoader.h"

int main(int argc, char** argv)
{
    // The network and physics modules sit above the Engine; they join the
    // program here.
    InstallNetLink();
    InstallPhysicsLink();
    InstallHkeSceneLoader();
    return ServerMain(argc, argv);
}
