// Cost of the MDL entries game scripts call on players every tick, from a
// Lua loop of 1000 calls on the demo's player Model playing its run:
// MDL.GetJointPos (within one World frame, and with the frame advancing so
// the pose is computed each call) and MDL.GetAnim (a name look-up that
// ignores case), against an empty Lua loop.
#include "BenchScriptWorld.h"
#include "ModelFileWriter.h"
#include "models/AnimatedMesh.h"
#include "models/ModelLink.h"
#include "world/Entity.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

// A game tree under /tmp holding the player model and its run, with the
// working directory in its bin/ so "../Data/Models/" reaches them.
class GameTree {
public:
    GameTree()
    {
        root = "/tmp/mdl_bench_" + std::to_string(getpid());
        const std::string models = root + "/data/models/";
        std::error_code ignored;
        std::filesystem::create_directories(root + "/bin", ignored);
        std::filesystem::create_directories(models, ignored);
        AnimatedMesh mesh;
        BuildPlayerMesh(mesh);
        float length = 0.0f;
        const std::vector<AnimationFileTrack> run = BuildRunAnimation(length);
        WriteFileBytes(models + "player.dhmdl", ModelFileBytes(mesh));
        WriteFileBytes(models + "player.run.ani", AnimationFileBytes(length, run));
        char cwd[4096];
        if (getcwd(cwd, sizeof(cwd)))
            previous = cwd;
        (void)!chdir((root + "/bin").c_str());
    }
    ~GameTree()
    {
        if (!previous.empty())
            (void)!chdir(previous.c_str());
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
    std::string root;
    std::string previous;
};

// Runs the loop body 1000 times per iteration inside one script chunk, on
// a Model M playing the run.
void RunLoop(benchmark::State& state, const char* body)
{
    GameTree tree;
    BenchScriptWorld bench;
    InstallModelHooks();
    Entity* model = bench.world.CreateEntity(ENTITY_MODEL, "player", "", 1.0f, false);
    if (!model) {
        state.SkipWithError("no player model");
        return;
    }
    bench.world.AddEntity(model);
    gScript.DoString("M = %d; MDL.SetAnim(M, 'run'); function Loop() for i = 1, 1000 do %s end end", model->index,
                     body);
    bench.RunLoop(state);
}

void BM_EmptyLoop(benchmark::State& state)
{
    RunLoop(state, "local x = i");
}

void BM_GetJointPosSameFrame(benchmark::State& state)
{
    RunLoop(state, "local x, y, z = MDL.GetJointPos(M, 3)");
}

// The pose is computed again for every call, as on a new frame.
void BM_GetJointPosNewPose(benchmark::State& state)
{
    RunLoop(state, "MDL.ResetFrame(M) local x, y, z = MDL.GetJointPos(M, 3)");
}

void BM_GetAnim(benchmark::State& state)
{
    RunLoop(state, "local a = MDL.GetAnim(M, 'RUN')");
}

BENCHMARK(BM_EmptyLoop);
BENCHMARK(BM_GetJointPosSameFrame);
BENCHMARK(BM_GetJointPosNewPose);
BENCHMARK(BM_GetAnim);

} // namespace

BENCHMARK_MAIN();
