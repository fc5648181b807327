// ragdollgen: writes the demo player's ragdoll, derived from the player
// model, beside the model.
//
//   ragdollgen <directory>   writes <directory>/player.hke (the scene file
//                            of the ragdoll's bodies and joints) and
//                            <directory>/player.rde (their parameters)
#include "ModelFileWriter.h"
#include "RagdollFromModel.h"
#include "models/AnimatedMesh.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: ragdollgen <directory>\n");
        return 2;
    }
    const std::string dir = argv[1];
    AnimatedMesh mesh;
    BuildPlayerMesh(mesh);
    const std::vector<RagdollPart> parts = RagdollPartsFromMesh(mesh);
    const std::string ini = RagdollIniText(parts);
    if (parts.empty() || !WriteFileBytes(dir + "/player.hke", RagdollSceneBytes(parts)) ||
        !WriteFileBytes(dir + "/player.rde", Bytes(ini.begin(), ini.end()))) {
        std::fprintf(stderr, "ragdollgen: cannot write into %s\n", dir.c_str());
        return 1;
    }
    return 0;
}
