/*
 * Checks how Renderer starts and stops its effect systems. The global maker table is filled with
 * journal systems that record init, release and delete in one shared list. gFail lets a case make
 * one slot's Init fail. Each test runs the renderer on a recording device inside a temporary tree
 * whose bin folder is the working directory. The cases cover the start order and the message of
 * the first failure, a failing line buffer that starts nothing, the release and delete order on
 * destruction, and an empty maker table.
 */
#include "EffectsTestUtil.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Systems that note their steps in one journal, failing Init on request.
std::vector<std::string> gJournal;
// There is one flag per slot; Init of slot N returns false when gFail[N] is set.
bool gFail[RendererSystem::kSlotCount];

template <int N>
class JournalSystem : public RendererSystem {
public:
    ~JournalSystem() override { gJournal.push_back("delete " + std::to_string(N)); }
    bool Init(Renderer&) override
    {
        gJournal.push_back("init " + std::to_string(N));
        // The step is journalled before the result, so a failing system still shows its init line.
        return !gFail[N];
    }
    void Release() override { gJournal.push_back("release " + std::to_string(N)); }
};

class RendererSystemsTest : public testing::Test {
protected:
    // cwd is built after tree because it is declared later, and the comma expression creates the
    // bin folder before the working directory moves into it.
    RendererSystemsTest() : cwd((std::filesystem::create_directories(tree / "bin"), tree / "bin"))
    {
        gJournal.clear();
        for (bool& fail : gFail)
            fail = false;
        gRendererSystemMakers[0] = [] { return static_cast<RendererSystem*>(new JournalSystem<0>); };
        gRendererSystemMakers[1] = [] { return static_cast<RendererSystem*>(new JournalSystem<1>); };
        gRendererSystemMakers[2] = [] { return static_cast<RendererSystem*>(new JournalSystem<2>); };
    }
    ~RendererSystemsTest() override
    {
        // Clearing the makers keeps renderers in later tests from building journal systems that
        // write into these globals.
        for (RendererSystemMaker& maker : gRendererSystemMakers)
            maker = nullptr;
    }

    TempDir tree;
    WorkingDirectory cwd;
    RecordingDeviceFactory factory;
};

// Init starts particles, decals, trails in that order and stops at the first
// failure with its message; the systems started before stay started.
TEST_F(RendererSystemsTest, InitStopsAtTheFirstFailingSystemWithItsMessage)
{
    const struct {
        int failing;
        std::vector<std::string> steps;
        const char* message;
    } cases[] = {
        {-1, {"init 0", "init 1", "init 2"}, nullptr},
        {0, {"init 0"}, "ERROR: Could not initialize ParticleSystem\n"},
        {1, {"init 0", "init 1"}, "ERROR: could not initialize DecalSystem\n"},
        {2, {"init 0", "init 1", "init 2"}, "ERROR: could not initialize TrailSystem\n"},
    };
    for (const auto& c : cases) {
        for (int slot = 0; slot < RendererSystem::kSlotCount; ++slot)
            gFail[slot] = slot == c.failing;
        Renderer renderer;
        ASSERT_TRUE(renderer.CreateDevice(1, 0, 0, 0, 0));
        // The journal is cleared per case, so steps from earlier cases don't mix in.
        gJournal.clear();
        LogCapture log;
        EXPECT_EQ(renderer.Init(0, 640, 480, 0), c.failing < 0) << "failing " << c.failing;
        EXPECT_EQ(gJournal, c.steps) << "failing " << c.failing;
        // The material system logs its own start-up; only errors matter here.
        std::vector<std::string> errors;
        // Only lines starting with ERROR are kept; rfind at position 0 tests the prefix.
        for (const std::string& line : LogCapture::Lines())
            if (line.rfind("ERROR", 0) == 0)
                errors.push_back(line);
        EXPECT_EQ(errors, c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{});
    }
}

// A failing line buffer starts none of the effect systems.
TEST_F(RendererSystemsTest, AFailingLineBufferStartsNoSystem)
{
    Renderer renderer;
    ASSERT_TRUE(renderer.CreateDevice(1, 0, 0, 0, 0));
    // Latest is the device the renderer just created, and its next dynamic vertex buffer is
    // refused.
    factory.Latest()->FailNext("CreateDynamicVertexBuffer");
    gJournal.clear();
    EXPECT_FALSE(renderer.Init(0, 640, 480, 0));
    EXPECT_TRUE(gJournal.empty());
}

// Releases run particles, (line buffer), trails, decals, all before the
// device goes; the systems are deleted last, in reverse order.
TEST_F(RendererSystemsTest, DestructionReleasesInOrderBeforeTheDeviceGoes)
{
    RecordingDevice* device = nullptr;
    {
        Renderer renderer;
        ASSERT_TRUE(renderer.CreateDevice(1, 0, 0, 0, 0));
        device = factory.Latest();
        ASSERT_TRUE(renderer.Init(0, 640, 480, 0));
        gJournal.clear();
    }
    // Slots 0, 2 and 1 are released while the device still lives; deletion then runs 2, 1, 0.
    EXPECT_EQ(gJournal, (std::vector<std::string>{"release 0", "release 2", "release 1", "delete 2", "delete 1",
                                                   "delete 0"}));
    (void)device;
}

TEST_F(RendererSystemsTest, ARendererWithoutMakersHasNoSystems)
{
    for (RendererSystemMaker& maker : gRendererSystemMakers)
        maker = nullptr;
    Renderer renderer;
    ASSERT_TRUE(renderer.CreateDevice(1, 0, 0, 0, 0));
    EXPECT_TRUE(renderer.Init(0, 640, 480, 0));
    // With no maker, Init still succeeds and every slot stays empty.
    for (int slot = 0; slot < RendererSystem::kSlotCount; ++slot)
        EXPECT_EQ(renderer.GetSystem(static_cast<RendererSystem::Slot>(slot)), nullptr);
    EXPECT_TRUE(gJournal.empty());
}

}  // namespace
