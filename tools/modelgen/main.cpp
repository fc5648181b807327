// modelgen: writes the demo game's player model and its run animation with
// the engine's own model writer.
//
//   modelgen <directory>   writes <directory>/player.dhmdl and
//                          <directory>/player.run.ani
#include "ModelFileWriter.h"
#include "models/AnimatedMesh.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: modelgen <directory>\n");
        return 2;
    }
    const std::string dir = argv[1];
    AnimatedMesh mesh;
    BuildPlayerMesh(mesh);
    float length = 0.0f;
    const std::vector<AnimationFileTrack> run = BuildRunAnimation(length);
    if (!WriteFileBytes(dir + "/player.dhmdl", ModelFileBytes(mesh)) ||
        !WriteFileBytes(dir + "/player.run.ani", AnimationFileBytes(length, run))) {
        fprintf(stderr, "modelgen: cannot write into %s\n", dir.c_str());
        return 1;
    }
    return 0;
}
