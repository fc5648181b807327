// Blasts against script handlers that change the level under them and
// against arguments that are not finite numbers.
#include "ExplosionTestUtil.h"

#include "physics/ActiveMeshGroup.h"

#include <set>

namespace {

// The fixture is declared ahead so that gBlast can point at it. DeleteGroup is a plain Lua C
// function with no object, so it reaches the level only through this pointer, which is set between
// SetUp and TearDown.
class BlastHardeningTest;
BlastHardeningTest* gBlast = nullptr;

class BlastHardeningTest : public ExplosionTest {
protected:
    void SetUp() override
    {
        ExplosionTest::SetUp();
        gBlast = this;
        // Registered after the base SetUp has opened gScript, because the test's Lua handler calls
        // it by this name.
        lua_register(gScript.GetState(), "DeleteGroup", DeleteGroup);
    }
    void TearDown() override
    {
        gBlast = nullptr;
        ExplosionTest::TearDown();
    }

    // A "statdest" group of the number over the box that sends "EXPLODEMESH".
    void Group(uint8_t number, const Vector3& lo, const Vector3& hi)
    {
        WorldMesh* mesh = new WorldMesh();
        mesh->name = String("wall_statdest");
        mesh->meshGroup = number;
        mesh->worldBox = AABB(lo, hi);
        world.AddEntity(mesh);
        ActiveMeshGroup* g = new ActiveMeshGroup();
        g->Mesh = mesh;
        g->Center = (lo + hi) * 0.5f;
        // The radius is a quarter of the box diagonal: a 2 x 2 x 2 box gives sqrt(12) / 4, about
        // 0.87.
        g->Radius = (hi - lo).Length() / 4.0f;
        Level().meshGroups.Push(g);
        ActiveMeshGroupParams params;
        params.Notify = 1;
        Level().ActiveMeshGroupSetActivationParams(number, params);
    }
    std::set<int> GroupsLeft()
    {
        std::set<int> out;
        for (int i = 0; i < Level().meshGroups.Count(); ++i)
            out.insert(Level().meshGroups[i]->Mesh->meshGroup);
        return out;
    }

    // What a script's WORLD.SetTimeToDeleteMeshGroup(n, 0) does.
    static int DeleteGroup(lua_State* L)
    {
        Script script(L, 0);
        // Argument 1 is read with a default of 0 and cut to uint8_t, so 257 would name group 1.
        gBlast->Level().SetTimeToDeleteMeshGroup(static_cast<uint8_t>(script.GetInt(1, 0)), 0.0f, 0.0f);
        return 0;
    }
};

} // namespace

TEST_F(BlastHardeningTest, ExplodeMeshHandlerThatDeletesItsGroupLeavesTheOthers)
{
    // The old recorder is kept as record, so the message reaches MSGS before the handler deletes
    // its sender's group while ExplodeMesh is still running.
    gScript.DoString("local record = Game_GetMsg\n"
                     "function Game_GetMsg(name, n, ...)\n"
                     "  record(name, n)\n"
                     "  if name == 'EXPLODEMESH' then DeleteGroup(n) end\n"
                     "end");
    Group(1, Vector3(1.0f, -1.0f, -1.0f), Vector3(3.0f, 1.0f, 1.0f));
    Group(2, Vector3(10.0f, -1.0f, -1.0f), Vector3(12.0f, 1.0f, 1.0f));
    Group(3, Vector3(20.0f, -1.0f, -1.0f), Vector3(22.0f, 1.0f, 1.0f));
    Level().ExplodeMesh(0, Vector3(0.0f, 0.0f, 0.0f), 5.0f, 1.0f, 0, 0, 0.0f, 0);
    // Group 1, centred at x = 2, is nearest the blast at the origin, and groups 2 and 3 (x = 11,
    // 21) must survive. Exactly one recorded message is expected.
    EXPECT_EQ(GroupsLeft(), (std::set<int>{2, 3}));
    EXPECT_EQ(Messages().size(), 1u);
}
