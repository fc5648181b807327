#include <gtest/gtest.h>

#include "physics/PhysicsObjectTestUtil.h"
#include "net/channel/PlayerInput.h"
#include "physics/kit/KitBoxPhantom.h"
#include "physics/links/PhysicsNetHooks.h"
#include "physics/movement/PlayerController.h"
#include "physics/movement/PlayerControllerPhantom.h"
#include "world/WorldMesh.h"

namespace {

// Players made by the level's physics world, moved through their objects.
class PlayerObjectTest : public PhysicsObjectTest {
protected:
    void SetUp() override
    {
        PhysicsObjectTest::SetUp();
        KitBodyInfo info;
        info.shape = KitShape::CreateBox(Vector3(50.0f, 0.5f, 50.0f));
        info.position = Vector3(0.0f, -0.5f, 0.0f);
        info.motionType = KIT_MOTION_FIXED;
        info.filterInfo = 1;
        floor = new KitBody(info);
        Level().GetKitWorld()->AddBody(floor);
    }
    void TearDown() override
    {
        PhysicsObjectTest::TearDown();
        delete floor;
    }

    // A size-1.0 player standing with its feet at the point.
    PhysicsObject* NewPlayer(const Vector3& feet)
    {
        PhysicsObject* player = NewObject(100, 1.0f, feet);
        player->SetPawnHeadPos(feet + Vector3(0.0f, 2.0f, 0.0f));
        return player;
    }

    static PlayerInput Input(uint32_t actions, uint8_t ms)
    {
        PlayerInput input;
        input.milliseconds = ms;
        input.actions = actions;
        return input;
    }

    KitBody* floor = nullptr;
};

TEST_F(PlayerObjectTest, PlayerGetsAControllerAtItsBody)
{
    PhysicsObject* player = NewPlayer(Vector3(1.0f, 0.0f, 2.0f));
    ASSERT_TRUE(player->controller);
    PlayerController& c = *player->controller;
    EXPECT_FLOAT_EQ(c.halfExtents.x, 0.4f);
    EXPECT_FLOAT_EQ(c.halfExtents.y, 1.1f);
    EXPECT_FLOAT_EQ(c.halfExtents.z, 0.4f);
    const Vector3 body = player->GetPhysicsBody()->GetPosition();
    EXPECT_EQ(c.GetPosition().x, body.x);
    EXPECT_NEAR(c.GetPosition().y, 1.1f, 1e-5f);
    EXPECT_EQ(c.GetBody(), player->GetPhysicsBody());
    // The controller's first move pins the body; until then it is free.
    EXPECT_FALSE(player->GetPhysicsBody()->IsKeyframed());

    // Other objects get none.
    EXPECT_FALSE(NewObject(1, 1.0f, Vector3(5.0f, 1.0f, 5.0f))->controller);

    // The phantom leaves the kit world with the object.
    KitWorld* kit = Level().GetKitWorld();
    EXPECT_EQ(kit->GetBoxPhantoms().size(), 1u);
    Entity* owner = player->GetEntity();
    delete owner->physicsObject;
    owner->physicsObject = nullptr;
    EXPECT_TRUE(kit->GetBoxPhantoms().empty());
}

// A player whose size comes from its entity's box has its pivot at the box
// centre: the controller, which moves the body and is teleported in body
// coordinates, starts at the body, not at the object position.
TEST_F(PlayerObjectTest, ADerivedSizePlayersControllerStartsAtItsBody)
{
    WorldMesh* mesh = new WorldMesh();
    mesh->localBox = AABB(Vector3(-0.5f, 0.0f, -0.5f), Vector3(0.5f, 2.2f, 0.5f));
    PhysicsObject* player =
        physics->CreatePhysicsObject(Vector3(3.0f, 0.0f, 3.0f), Quaternion(1.0f, 0.0f, 0.0f, 0.0f), 100, mesh, -1.0f,
                                     -1, false);
    ASSERT_TRUE(player && player->controller);
    const Vector3 body = player->GetPhysicsBody()->GetPosition();
    EXPECT_NEAR(body.y, 1.1f, 1e-5f);
    EXPECT_NEAR(player->GetPosition().y, 0.0f, 1e-5f);
    EXPECT_EQ(player->controller->GetPosition(), body);
    player->SetPosition(Vector3(4.0f, 0.0f, 4.0f));
    EXPECT_EQ(player->controller->GetPosition(), player->GetPhysicsBody()->GetPosition());
    delete player;
    delete mesh;
}

TEST_F(PlayerObjectTest, NetworkInputMovesTheBodyAndTheEntity)
{
    PhysicsObject* player = NewPlayer(Vector3(0.0f, 0.0f, 0.0f));
    Entity* owner = player->GetEntity();
    player->actionBits = 2;
    const PlayerInput forward = Input(2, 20);
    for (int i = 0; i < 30; ++i) {
        // The network's road: the hooks hand the input to the player's object.
        PhysicsNetHooks::Get()->RunPlayerInput(owner, forward);
        Step();
        physics->UpdateObjects(20);
    }
    EXPECT_GT(player->GetPhysicsBody()->GetPosition().z, 3.0f);
    EXPECT_NEAR(owner->GetPosition().z, player->GetPhysicsBody()->GetPosition().z, 1e-4f);
    EXPECT_NEAR(owner->GetPosition().y, 0.0f, 0.02f);
    EXPECT_EQ(player->actionBits, 0u);
    EXPECT_NE(player->controller->actionTime, 0u);
    // The velocity the object reports is the controller's.
    EXPECT_NEAR(player->GetVelocity().z, 9.0f, 0.05f);
    // A client without a player entity moves nothing.
    PhysicsNetHooks::Get()->RunPlayerInput(nullptr, forward);

    // Through the object: a teleport by the head point.
    player->SetPawnHeadPos(Vector3(5.0f, 3.0f, 5.0f));
    EXPECT_EQ(player->controller->GetPosition().x, 5.0f);
    EXPECT_NEAR(player->controller->GetPosition().y, 2.1f, 1e-5f);
}

TEST_F(PlayerObjectTest, MPByteCountsAnInfluenceOnlyWhenItChanges)
{
    PhysicsObject* player = NewPlayer(Vector3(0.0f, 0.0f, 0.0f));
    const uint32_t before = player->controller->externalInfluence;
    player->SetMPByte(0);
    EXPECT_EQ(player->controller->externalInfluence, before);
    player->SetMPByte(7);
    EXPECT_EQ(player->GetMPByte(), 7);
    EXPECT_EQ(player->controller->externalInfluence, before + 1);
    player->MarkPlayerInfluenced();
    player->SetShockedTimer(40);
    EXPECT_EQ(player->controller->externalInfluence, before + 3);
    EXPECT_EQ(player->controller->sinceExplosion, 40);
}

TEST_F(PlayerObjectTest, DistanceFromPointMeasuresToTheLastMovesPath)
{
    PhysicsObject* player = NewPlayer(Vector3(0.0f, 0.0f, 0.0f));
    const Vector3 b = player->GetPosition();
    struct Case {
        Vector3 last;
        Vector3 point;
        float distance;
    } cases[] = {
        {b, b + Vector3(3.0f, 4.0f, 0.0f), 5.0f},                         // A = B
        {b - Vector3(0.0f, 0.0f, 4.0f), b + Vector3(2.0f, 0.0f, -2.0f), 2.0f}, // beside the path
        {b - Vector3(0.0f, 0.0f, 4.0f), b + Vector3(0.0f, 0.0f, 3.0f), 3.0f},  // beyond B
        {b - Vector3(0.0f, 0.0f, 4.0f), b - Vector3(0.0f, 0.0f, 6.0f), 2.0f},  // before A
    };
    for (const Case& k : cases) {
        player->playerState->lastPosition = k.last;
        EXPECT_NEAR(player->GetDistanceFromPoint(k.point), k.distance, 1e-4f);
    }
}

} // namespace
