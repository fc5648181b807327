// Feeds arbitrary bytes to a player controller as a movement recording: the
// bytes become "movement.bin" in a scratch folder and the controller replays
// it through the file system, running each recorded input through the real
// move in a kit world with a floor and a wall, and taking each recorded
// state. The controller then moves once more from whatever it took.
//
// Seeds: recordings made by the controller's own writer (walking, turning,
// jumping against the wall).

#include "FuzzFiles.h"
#include "PlayerFixture.h"

#include <vector>

namespace {

struct Scene {
    PlayerWorld world;

    Scene() { world.AddBox(Vector3(-2.0f, 0.0f, 4.0f), Vector3(2.0f, 3.0f, 5.0f)); }

    // The previous player and its body leave first.
    PlayerController& NewPlayer()
    {
        world.controllers.clear();
        if (world.bodies.size() > 2) {
            KitBody* body = world.bodies.back();
            world.bodies.pop_back();
            world.world.RemoveBody(body);
            delete body;
        }
        return world.AddPlayer(Vector3(0.0f, 1.1f, 0.0f));
    }
};

Scene& GetScene()
{
    static Scene* scene = new Scene();
    return *scene;
}

const std::string& RecordingPath()
{
    static const std::string path = FuzzScratchDir() + "movement.bin";
    return path;
}

void Move(PlayerController& c, uint8_t ms, uint32_t actions, uint16_t yaw)
{
    c.liveInput.milliseconds = ms;
    c.liveInput.actions = actions;
    c.liveInput.yaw = yaw;
    c.liveInput.pitch = 0;
    c.playerMove(true);
}

FuzzBytes Record(int moves, uint32_t actions, uint16_t yaw)
{
    PlayerController& c = GetScene().NewPlayer();
    c.StartRecording(RecordingPath().c_str());
    for (int i = 0; i < moves; ++i)
        Move(c, static_cast<uint8_t>(i % 2 ? 20 : 60), i == 3 ? actions | 32 : actions, yaw);
    c.EndRecording();
    return FuzzReadFile(RecordingPath());
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    FuzzWriteSeeds(*argc, *argv,
                   {{"writer_walk", Record(3, 2, 0)}, {"writer_wall", Record(12, 2 | 16, 2000)},
                    {"writer_back", Record(6, 4, 40000)}});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 2048)
        return 0;
    if (!FuzzWriteFile(RecordingPath(), data, size))
        return 0;
    PlayerController& c = GetScene().NewPlayer();
    c.TestMovement(RecordingPath().c_str());
    Move(c, 20, 2, 0);
    return 0;
}
