/*
 * Tests that the physics implementation of the net-object hooks passes replication reads and
 * writes through to real physics objects and player controllers. SetUp saves the global
 * gNetObjectHooks and installs the physics implementation in its place. TearDown restores the
 * saved pointer, so tests reach the hooks only through Hooks() between those two calls. The cases
 * cover a rigid body's mass, velocity, collision group and deletion, and active-mesh lookup by
 * level-object index. They also cover round trips of player movement snapshots and input through a
 * controller.
 */
#include <gtest/gtest.h>

#include "physics/PhysicsObjectTestUtil.h"
#include "net/channel/NetObjectHooks.h"
#include "net/channel/PlayerInput.h"
#include "net/channel/PlayerMoveSnapshot.h"
#include "physics/links/PhysicsNetObjects.h"
#include "physics/movement/PlayerController.h"

namespace {

// The replication records' physics interface over real objects and
// controllers of a level physics world.
class PhysicsNetObjectsTest : public PhysicsObjectTest {
protected:
    void SetUp() override
    {
        PhysicsObjectTest::SetUp();
        // The saved pointer lets TearDown put the earlier hooks back, so later tests in the same
        // binary do not keep seeing the physics implementation.
        previous = gNetObjectHooks;
        gNetObjectHooks = PhysicsNetObjects::Get();
    }
    void TearDown() override
    {
        // Restoring happens before the base TearDown, the reverse of SetUp's order, so the hooks
        // are swapped back while the physics world still exists.
        gNetObjectHooks = previous;
        PhysicsObjectTest::TearDown();
    }

    // This dereferences the global without a check, so it is valid only between SetUp and
    // TearDown.
    NetObjectHooks& Hooks() { return *gNetObjectHooks; }
    NetObjectHooks* previous = nullptr;
};

TEST_F(PhysicsNetObjectsTest, RigidBodyStateAndParametersGoThroughToTheObject)
{
    PhysicsObject* object = NewObject(2, 1.0f, Vector3(1.0f, 2.0f, 3.0f));
    ASSERT_NE(object, nullptr);
    Entity* e = object->GetEntity();
    // The first NewObject argument decides the kind: here 2 yields a rigid body, as this assertion
    // checks.
    EXPECT_EQ(GetPhysicsKind(e), kPhysicsRigid);
    Hooks().SetMass(e, 3.0f);
    EXPECT_EQ(Hooks().GetMass(e), 3.0f);
    Hooks().SetVelocity(e, Vector3(0.0f, 0.0f, 2.0f));
    // The hook's reading is compared with the object's own getter rather than with the written
    // vector, so this checks that both read the same state.
    EXPECT_EQ(Hooks().GetVelocity(e), object->GetVelocity());
    Hooks().SetCollisionGroup(e, 9);
    EXPECT_EQ(Hooks().GetCollisionGroup(e), 9);
    // Deleting through the hooks must reset the entity's physics kind to none and make HasObject
    // false, while the entity pointer stays queryable.
    Hooks().DeleteObject(e);
    EXPECT_EQ(GetPhysicsKind(e), kPhysicsNone);
    EXPECT_FALSE(Hooks().HasObject(e));
}

TEST_F(PhysicsNetObjectsTest, ActiveMeshLookupTakesOnlyIndicesOfItsLevelObjects)
{
    PhysicsObject* object = NewObject(2, 1.0f);
    // The object becomes level object 0 in both the list and the reverse index map. Slot 1 is
    // pushed as null, so an index that is in range but holds nothing is also covered.
    Level().levelObjects.Push(object);
    *Level().levelObjectIndex.Set(object) = 0;
    Level().levelObjects.Push(nullptr);
    Entity* e = object->GetEntity();
    EXPECT_EQ(Hooks().GetNetId(e), 0);
    EXPECT_EQ(physics->GetActiveMeshEntity(0), e);
    // The indices cover a negative value, the null slot 1, one past the end (2) and both int16
    // extremes, and each must give null.
    for (int16_t index : {int16_t(-1), int16_t(1), int16_t(2), int16_t(32767), int16_t(-32768)})
        EXPECT_EQ(physics->GetActiveMeshEntity(index), nullptr) << index;
    // Both registrations are undone, so the level holds no reference to the object when the
    // fixture tears it down.
    Level().levelObjects.Reset(0);
    Level().levelObjectIndex.Remove(object);
}

TEST_F(PhysicsNetObjectsTest, PlayerMovementSnapshotGoesIntoTheControllerAndBack)
{
    PhysicsObject* object = NewObject(100, 1.0f, Vector3(0.0f, 2.0f, 0.0f));
    ASSERT_NE(object, nullptr);
    // Kind 100 makes a player, so a controller must exist before the snapshot is applied.
    ASSERT_NE(object->controller, nullptr);
    Entity* e = object->GetEntity();
    EXPECT_EQ(GetPhysicsKind(e), kPhysicsPlayer);

    PlayerMoveSnapshot sent;
    // Every field gets a non-default value, so any field that Apply or Capture dropped would make
    // the equality below fail.
    sent.velocity[0] = 172;
    sent.velocity[1] = -345;
    sent.lastStepHeight = 3;
    sent.position = Vector3(1.0f, 2.5f, -1.0f);
    sent.speed = 512;
    sent.msSinceLanded = 7;
    sent.msSinceJumped = 8;
    sent.msSinceExplosion = 900;
    sent.flags1 = 0x20 | 0x80 | 5;
    sent.flags2 = 0x40 | 3;
    sent.mpByte = 11;
    sent.Apply(e);
    PlayerMoveSnapshot back;
    ASSERT_TRUE(back.Capture(e));
    EXPECT_EQ(back, sent);

    // The remote form touches velocity, position and MP byte only.
    PlayerMoveSnapshot remote;
    remote.position = Vector3(4.0f, 0.0f, 4.0f);
    remote.mpByte = 2;
    // The remote form leaves the fields from the full Apply above untouched, so speed must still
    // read 512 afterwards.
    remote.ApplyRemote(e);
    ASSERT_TRUE(back.Capture(e));
    EXPECT_EQ(back.position, remote.position);
    EXPECT_EQ(back.mpByte, 2);
    EXPECT_EQ(back.speed, 512);

    uint32_t influence = back.influenceCount;
    // Marking the player as influenced must raise the counter that Capture reports by exactly one.
    Hooks().MarkPlayerInfluenced(e);
    ASSERT_TRUE(back.Capture(e));
    EXPECT_EQ(back.influenceCount, influence + 1);

    PlayerInput input;
    input.actions = 0x41;
    input.yaw = 100;
    // Applying input must write the actions both where PlayerInput::Capture reads them and into
    // the object's actionBits.
    input.Apply(e);
    EXPECT_EQ(PlayerInput::Capture(e).actions, 0x41u);
    EXPECT_EQ(object->actionBits, 0x41u);
}

} // namespace
