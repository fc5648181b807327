#include "engine/ServerProgram.h"
#include "net/NetEngineLink.h"

int main(int argc, char** argv)
{
    // The network module sits above the Engine; it joins the program here.
    InstallNetLink();
    return ServerMain(argc, argv);
}
