// The World's mesh-group operations on real level meshes and the level's
// active mesh groups: timed deletion, removal and collision groups.
#include "physics/world/ActiveMeshGroup.h"

#include "physics/LinkedWorldFixture.h"

#include <cstdlib>
#include <vector>

namespace {

// Bit OR-ed into the flags of the two meshes before BuildLevelPhysics. After the build, the test
// expects exactly two level mesh groups.
const uint32_t kPhysicalMesh = 0x1000000;

// Builds group meshes on a LinkedWorldTest world and checks the World's timed deletion, removal
// and collision-group calls per group number. That includes meshes without an object, disabled
// objects and other groups.
class WorldMeshGroups : public LinkedWorldTest {
protected:
    // A movable mesh of the group in the active list and the meshes array,
    // with an object in the physics world unless asked otherwise.
    WorldMesh* AddMesh(const char* name, uint8_t group, bool withObject = true, bool enabled = true)
    {
        WorldMesh* m = MakeBoxMesh(name, 1.0f, 1.0f, 1.0f);
        m->meshGroup = group;
        // Spacing uses the entity count at the time of adding, so each new mesh sits 3 units
        // further along x than the last.
        m->position = Vector3(3.0f * static_cast<float>(world.entities.Count()), 0.0f, 0.0f);
        m->rotation = Quaternion(1.0f, 0.0f, 0.0f, 0.0f);
        world.AddEntity(m);
        world.RegisterMesh(m);
        if (withObject) {
            m->CreatePhysicsObject(7, 1.0f, -1, 0);
            EXPECT_TRUE(m->physicsObject);
            // A disabled object keeps its physics object. The timed-deletion and removal tests
            // expect such meshes to be skipped.
            if (m->physicsObject && !enabled)
                m->physicsObject->Enable(false);
        }
        return m;
    }
    static bool Untouched(const WorldMesh* m)
    {
        // A timeToDie of -1 means no timer is set. Untouched also requires that neither the dying
        // nor the hidden flag was set.
        return m->timeToDie == -1.0f && !(m->flags & ENTITY_FLAG_DYING) && !(m->flags & ENTITY_FLAG_NODRAW);
    }
};

TEST_F(WorldMeshGroups, SpreadZeroGivesTheExactTimeToLiveGroupMeshesOnly)
{
    WorldMesh* a = AddMesh("a", 5);
    WorldMesh* b = AddMesh("b", 5);
    WorldMesh* disabled = AddMesh("disabled", 5, true, false);
    WorldMesh* bare = AddMesh("bare", 5, false);
    WorldMesh* other = AddMesh("other", 6);
    // With spread 0 each enabled mesh of group 5 gets exactly 3.0 and the dying flag. The
    // disabled, object-less and group-6 meshes keep their state.
    world.SetTimeToDeleteMeshGroup(5, 3.0f, 0.0f);
    for (WorldMesh* m : {a, b}) {
        EXPECT_EQ(m->timeToDie, 3.0f) << m->name.c_str();
        EXPECT_TRUE(m->flags & ENTITY_FLAG_DYING);
    }
    for (WorldMesh* m : {disabled, bare, other})
        EXPECT_TRUE(Untouched(m)) << m->name.c_str();
}

TEST_F(WorldMeshGroups, SpreadDrawsWithinTheRangeAndRepeatsUnderASeed)
{
    std::vector<WorldMesh*> group;
    for (int i = 0; i < 12; ++i)
        group.push_back(AddMesh("piece", 5));
    // Reseeding std::srand before each call makes SetTimeToDeleteMeshGroup draw the same rand
    // sequence, so equal seeds give equal times.
    auto draw = [&](unsigned seed) {
        std::srand(seed);
        world.SetTimeToDeleteMeshGroup(5, 10.0f, 2.0f);
        std::vector<float> times;
        for (WorldMesh* m : group)
            times.push_back(m->timeToDie);
        return times;
    };
    const std::vector<float> first = draw(42);
    bool below = false, above = false;
    for (float t : first) {
        // A time to live of 10 with spread 2 must fall strictly between 8 and 12.
        EXPECT_GT(t, 8.0f);
        EXPECT_LT(t, 12.0f);
        below |= t < 10.0f;
        above |= t > 10.0f;
    }
    EXPECT_TRUE(below && above) << "the second draw picks the sign";
    EXPECT_EQ(draw(42), first);
}

// A mesh in both the active list and the meshes array draws twice; the
// second value stands.
TEST_F(WorldMeshGroups, MeshInBothListsKeepsTheSecondDraw)
{
    WorldMesh* m = AddMesh("only", 5);
    std::srand(7);
    // The mesh's first draw uses these two rand values, one for the amount and one for the sign.
    // They are thrown away here, and the third and fourth values give the draw that stands.
    std::rand();
    std::rand();
    // Dividing by 2^31 gives a fraction below 1. Times the spread 4, r lies in [0, 4) before its
    // sign is chosen.
    double r = static_cast<double>(std::rand()) / 2147483648.0 * 4.0;
    if (std::rand() % 2 == 0)
        r = -r;
    const float expected = static_cast<float>(20.0 + r);
    std::srand(7);
    world.SetTimeToDeleteMeshGroup(5, 20.0f, 4.0f);
    // The expected value goes through double and then float exactly as written, so exact equality
    // holds.
    EXPECT_EQ(m->timeToDie, expected);
}

TEST_F(WorldMeshGroups, RemovalTakesLiveGroupMeshesOutOfPlay)
{
    WorldMesh* a = AddMesh("a", 5);
    WorldMesh* b = AddMesh("b", 5);
    WorldMesh* disabled = AddMesh("disabled", 5, true, false);
    WorldMesh* other = AddMesh("other", 6);
    a->timeToDie = 7.0f;
    // Removal also clears a's pending timer of 7 back to -1.
    world.RemoveMeshGroup(5);
    for (WorldMesh* m : {a, b}) {
        EXPECT_EQ(m->physicsObject, nullptr);
        EXPECT_TRUE(m->flags & ENTITY_FLAG_NODRAW);
        EXPECT_EQ(m->timeToDie, -1.0f);
        EXPECT_EQ(m->world, nullptr) << "out of the active list";
        EXPECT_EQ(world.GetEntityByIndex(m->index), m) << "keeps its index";
    }
    for (WorldMesh* m : {disabled, other}) {
        EXPECT_TRUE(Untouched(m)) << m->name.c_str();
        EXPECT_EQ(m->world, &world);
        EXPECT_TRUE(m->physicsObject);
    }
    // The active list holds only the disabled and group-6 meshes, because removal unlinked a and
    // b.
    int active = 0;
    for (Entity* e = world.activeEntities; e; e = e->nextActive)
        ++active;
    EXPECT_EQ(active, 2);
}

TEST_F(WorldMeshGroups, CollisionGroupReachesEveryActiveGroupMeshWithAnObject)
{
    WorldMesh* a = AddMesh("a", 5);
    WorldMesh* disabled = AddMesh("disabled", 5, true, false);
    WorldMesh* other = AddMesh("other", 6);
    // Unlike timed deletion and removal, the collision group reaches the disabled object too. The
    // group-6 mesh keeps 3.
    world.SetCollisionGroupMeshGroup(5, 9);
    EXPECT_EQ(a->physicsObject->GetCollisionGroup(), 9u);
    EXPECT_EQ(disabled->physicsObject->GetCollisionGroup(), 9u);
    EXPECT_EQ(other->physicsObject->GetCollisionGroup(), 3u);
}

// The level's own groups of the number get the same operations first.
TEST_F(WorldMeshGroups, LevelGroupsOfTheNumberFollowTheWorld)
{
    WorldMesh* gate = MakeBoxMesh("gate_phys_pinned", 1.0f, 1.0f, 1.0f);
    gate->flags |= kPhysicalMesh;
    gate->meshGroup = 5;
    world.AddEntity(gate);
    world.RegisterMesh(gate);
    WorldMesh* door = MakeBoxMesh("door_phys_pinned", 1.0f, 1.0f, 1.0f);
    door->flags |= kPhysicalMesh;
    door->meshGroup = 6;
    world.AddEntity(door);
    world.RegisterMesh(door);
    // Building level physics turns the two flagged meshes into level ActiveMeshGroups, which the
    // World's group calls act on as well.
    world.physicsWorld->BuildLevelPhysics();
    ASSERT_EQ(Level().meshGroups.Count(), 2);
    auto groupOf = [&](WorldMesh* m) -> ActiveMeshGroup* {
        for (int i = 0; i < Level().meshGroups.Count(); ++i)
            if (Level().meshGroups[i]->Mesh == m)
                return Level().meshGroups[i];
        return nullptr;
    };

    world.SetCollisionGroupMeshGroup(5, 12);
    // The collision group is read from the low 16 bits of the static body's filter info.
    EXPECT_EQ(groupOf(gate)->StaticBody->GetFilterInfo() & 0xFFFF, 12u);
    EXPECT_NE(groupOf(door)->StaticBody->GetFilterInfo() & 0xFFFF, 12u);

    world.SetTimeToDeleteMeshGroup(5, 4.0f, 0.0f);
    EXPECT_EQ(groupOf(gate)->DeleteTime, 4.0f);
    // The door's group, number 6, keeps -1, which means no delete time.
    EXPECT_EQ(groupOf(door)->DeleteTime, -1.0f);

    world.RemoveMeshGroup(5);
    // Removal takes group 5's level group out of meshGroups and leaves group 6's.
    EXPECT_EQ(groupOf(gate), nullptr);
    EXPECT_NE(groupOf(door), nullptr);
}

} // namespace
