#include "bindings/BindingFixture.h"

#include "world/ItemPhysicsHooks.h"
#include "world/Portal.h"
#include "world/WorldMesh.h"

#include <vector>

namespace {

// Every physics object takes part in the level's physics; collision groups
// given to the objects are kept.
class EnabledObjects : public ItemPhysicsHooks {
public:
    bool IsEnabled(PhysicsObject* object) override { return object != nullptr; }
    void SetCollisionGroup(PhysicsObject*, int group) override { groups.push_back(group); }
    std::vector<int> groups;
};

class WorldSwitchEntries : public BindingFixture {
protected:
    void SetUp() override
    {
        BindingFixture::SetUp();
        ItemPhysicsHooks::Set(&objects);
    }
    void TearDown() override
    {
        for (WorldMesh* m : made)
            m->physicsObject = nullptr;
        ItemPhysicsHooks::Set(nullptr);
        BindingFixture::TearDown();
    }
    // A level mesh of the group, in the World's mesh array and active list,
    // with a stand-in physics object.
    WorldMesh* GroupMesh(const char* name, uint8_t group)
    {
        WorldMesh* m = MakeQuadMesh(name, 0);
        m->meshGroup = group;
        m->physicsObject = reinterpret_cast<PhysicsObject*>(&token);
        world.AddEntity(m);
        world.RegisterMesh(m);
        made.push_back(m);
        return m;
    }

    EnabledObjects objects;
    std::vector<WorldMesh*> made;
    int token = 0;
};

TEST_F(WorldSwitchEntries, PortalsFollowEnablePortalByName)
{
    Portal* door = new Portal();
    door->name = String("door_portal");
    world.portals.Push(door);
    EXPECT_EQ(Shown("WORLD.IsPortalEnabled('door_portal')"), "true");
    Run("WORLD.EnablePortal('door_portal')");
    EXPECT_EQ(Shown("WORLD.IsPortalEnabled('door_portal')"), "false");
    Run("WORLD.EnablePortal('door_portal', true)");
    EXPECT_EQ(Shown("WORLD.IsPortalEnabled('door_portal')"), "true");
    EXPECT_EQ(Shown("WORLD.IsPortalEnabled('no_such_portal')"), "true");
    EXPECT_EQ(Shown("WORLD.IsPortalEnabled('')"), "false");
}

// Group numbers are the low byte of the script's integer; a time of 0 takes
// the group out of the World at once, any other time sets it dying.
TEST_F(WorldSwitchEntries, MeshGroupsByTheLowByteOfTheNumber)
{
    WorldMesh* a = GroupMesh("column_a", 3);
    WorldMesh* b = GroupMesh("column_b", 3);
    WorldMesh* other = GroupMesh("door_frame", 4);

    Run("WORLD.EnableDrawMeshGroup(259, false)");
    EXPECT_TRUE(a->flags & ENTITY_FLAG_NODRAW);
    EXPECT_TRUE(b->flags & ENTITY_FLAG_NODRAW);
    EXPECT_FALSE(other->flags & ENTITY_FLAG_NODRAW);
    Run("WORLD.EnableDrawMeshGroup(3)");
    EXPECT_FALSE(a->flags & ENTITY_FLAG_NODRAW);

    Run("WORLD.SetCollisionGroupMeshGroup(3, 12)");
    EXPECT_EQ(objects.groups, (std::vector<int>{12, 12}));

    Run("WORLD.SetTimeToDeleteMeshGroup(4, 10)");
    EXPECT_EQ(other->timeToDie, 10.0f);
    EXPECT_TRUE(other->flags & ENTITY_FLAG_DYING);
    EXPECT_EQ(a->timeToDie, -1.0f);

    Run("WORLD.SetTimeToDeleteMeshGroup(3, 0, 5)");
    for (WorldMesh* m : {a, b}) {
        EXPECT_EQ(m->world, nullptr) << "out of the World";
        EXPECT_EQ(m->physicsObject, nullptr);
        EXPECT_TRUE(m->flags & ENTITY_FLAG_NODRAW);
        EXPECT_EQ(m->timeToDie, -1.0f);
    }
    EXPECT_NE(other->world, nullptr);
}

} // namespace
