// scenegen: writes the scene fixtures (.hke) into a directory.
#include "SceneFixtures.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    // Without a target directory the program exits with 2; a write failure exits with 1.
    if (argc < 2) {
        std::fprintf(stderr, "usage: scenegen <directory>\n");
        return 2;
    }
    for (const SceneFile& file : AllSceneFiles()) {
        std::string path = std::string(argv[1]) + "/" + file.name;
        FILE* f = std::fopen(path.c_str(), "wb");
        // A short write also counts as a failure, and files written before it stay on disk.
        if (!f || std::fwrite(file.bytes.data(), 1, file.bytes.size(), f) != file.bytes.size()) {
            std::fprintf(stderr, "scenegen: cannot write %s\n", path.c_str());
            if (f)
                std::fclose(f);
            return 1;
        }
        std::fclose(f);
    }
    return 0;
}
