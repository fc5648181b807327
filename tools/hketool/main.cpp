// hketool: inspects physics scene files (.hke).
//   hketool inspect <file>
//   hketool level <file> [scale]
#include "HkeToolCommands.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv)
{
    if (argc >= 3 && std::strcmp(argv[1], "inspect") == 0)
        return InspectScene(argv[2]);
    if (argc >= 3 && std::strcmp(argv[1], "level") == 0)
        return LoadSceneLevel(argv[2], argc >= 4 ? static_cast<float>(std::atof(argv[3])) : 1.0f);
    std::fprintf(stderr, "usage: hketool inspect <file>\n       hketool level <file> [scale]\n");
    return 2;
}
