// Blasts on players: the multiplayer sight test, shock, the controller push
// with its airborne lift, upward factor and alternate rocket jump.
#include "physics/ExplosionTestUtil.h"

#include "engine/Engine.h"
#include "models/AnimatedMesh.h"
#include "models/Model.h"
#include "net/manager/NetManager.h"
#include "physics/movement/PlayerController.h"

#include <cmath>
#include <memory>

namespace {

class ExplosionPlayersTest : public ExplosionTest {
protected:
    void TearDown() override
    {
        for (Model* m : models)
            m->mesh = nullptr;
        ExplosionTest::TearDown();
    }

    // A size-1.0 player with its controller, standing at the point, its body
    // pinned as a client's player's is after its first move.
    PhysicsObject* Player(const Vector3& feet, Entity* entity = nullptr)
    {
        if (!entity)
            entity = NewEntity(feet);
        entity->physicsObject = physics->CreatePhysicsObject(feet, entity->rotation, 100, entity, 1.0f, -1, false);
        PhysicsObject* o = entity->physicsObject;
        EXPECT_TRUE(o && o->controller);
        o->controller->SetVelocity(Vector3(0.0f, 0.0f, 0.0f));
        o->SetPinned(true);
        return o;
    }

    // A Model at the point whose skeleton has a root and the named joints,
    // each at its offset from the model.
    Model* Soldier(const Vector3& at, std::initializer_list<std::pair<const char*, Vector3>> joints)
    {
        auto mesh = std::make_unique<AnimatedMesh>();
        auto bone = [&](const char* name, const Vector3& offset) {
            Bone b;
            b.name = String(name);
            b.local = Matrix4::MakeTranslation(offset.x, offset.y, offset.z);
            b.absolute = b.local;
            mesh->skeleton.bones.Push(b);
        };
        bone("root", Vector3(0.0f, 0.0f, 0.0f));
        for (const auto& j : joints)
            bone(j.first, j.second);
        mesh->skeleton.rootCount = static_cast<uint16_t>(mesh->skeleton.bones.Count());
        mesh->skeleton.BuildParents();
        Model* model = new Model();
        model->position = at;
        model->rotation = Quaternion(1.0f, 0.0f, 0.0f, 0.0f);
        model->mesh = mesh.get();
        model->UpdateTransform(true);
        world.AddEntity(model);
        meshes.push_back(std::move(mesh));
        models.push_back(model);
        return model;
    }

    // The velocity a blast added to the controller.
    template <class Blast>
    Vector3 Added(PhysicsObject* o, Blast blast)
    {
        const Vector3 before = o->controller->GetVelocity();
        blast();
        return o->controller->GetVelocity() - before;
    }

    std::vector<std::unique_ptr<AnimatedMesh>> meshes;
    std::vector<Model*> models;
};

} // namespace

TEST_F(ExplosionPlayersTest, PlayerBehindAWallIsSparedByMultiplayerButNotByExplosion2)
{
    // The joints stand 1 and 1.6 above the feet; the wall hides all of them.
    Model* soldier = Soldier(Vector3(0.0f, 0.0f, 0.0f), {{"k_head", Vector3(0.0f, 1.6f, 0.0f)},
                                                        {"n_l_kol", Vector3(0.0f, 0.5f, 0.0f)}});
    PhysicsObject* player = Player(Vector3(0.0f, 0.0f, 0.0f), soldier);
    Wall(Vector3(-3.0f, -5.0f, -5.0f), Vector3(-2.5f, 5.0f, 5.0f));
    const Vector3 p(-4.0f, 1.0f, 0.0f);
    PlayerController& c = *player->controller;

    const uint32_t influence = c.externalInfluence;
    const Vector3 mp = Added(player, [&] { Level().MultiplayerExplosion(p, 1600.0f, 8.0f, -1, 0, 50.0f, 1.0f); });
    EXPECT_EQ(mp.Length(), 0.0f);
    EXPECT_EQ(c.externalInfluence, influence);
    EXPECT_TRUE(Explosions().empty());
    // The test leaves the player's body to line traces as it found it.
    EXPECT_TRUE(player->CanLineTraceCollision() == false);

    // Explosion2 has no sight test: shock (0.5 - 0.1 s), push and message.
    const Vector3 e2 = Added(player, [&] { Level().Explosion2(p, 1600.0f, 8.0f, -1, 0, 50.0f); });
    EXPECT_GT(e2.x, 0.5f);
    EXPECT_NEAR(c.sinceExplosion, 400, 1);
    ASSERT_EQ(Explosions().size(), 1u);
    EXPECT_EQ(Explosions()[0].entity, soldier->index);

    // Without the wall the multiplayer blast sees the head and shocks with
    // MultiPlayerMove's times.
    delete walls.back();
    walls.pop_back();
    engine.tuning.multiPlayerMove.ShockedTime = 0.3f;
    ClearMessages();
    const Vector3 seen = Added(player, [&] { Level().MultiplayerExplosion(p, 1600.0f, 8.0f, -1, 0, 50.0f, 1.0f); });
    EXPECT_GT(seen.x, 0.5f);
    EXPECT_NEAR(c.sinceExplosion, 200, 1);
    EXPECT_EQ(Explosions().size(), 1u);
}

TEST_F(ExplosionPlayersTest, SightTestSkipsJointsTheModelLacksAndRestoresTraceFlags)
{
    // Only "n_p_kol", behind the wall; the other five names are missing. Were
    // a missing joint traced, its ray would run to the open world origin.
    Model* soldier = Soldier(Vector3(10.0f, 0.0f, 0.0f), {{"n_p_kol", Vector3(0.0f, 0.5f, 0.0f)}});
    PhysicsObject* player = Player(Vector3(10.0f, 0.0f, 0.0f), soldier);
    Wall(Vector3(7.0f, -5.0f, -5.0f), Vector3(7.5f, 5.0f, 5.0f));
    player->EnableLineTraceCollisions(true);
    const Vector3 p(6.0f, 0.5f, 0.0f);
    Level().MultiplayerExplosion(p, 1600.0f, 8.0f, -1, 0, 50.0f, 1.0f);
    EXPECT_TRUE(Explosions().empty());
    EXPECT_TRUE(player->CanLineTraceCollision());

    // A type-100 object whose entity is no Model counts as seen.
    PhysicsObject* plain = Player(Vector3(-20.0f, 0.0f, 0.0f));
    Wall(Vector3(-23.0f, -5.0f, -5.0f), Vector3(-22.5f, 5.0f, 5.0f));
    Level().MultiplayerExplosion(Vector3(-24.0f, 1.0f, 0.0f), 1600.0f, 8.0f, -1, 0, 50.0f, 1.0f);
    ASSERT_EQ(Explosions().size(), 1u);
    EXPECT_EQ(Explosions()[0].entity, plain->GetEntity()->index);
}

TEST_F(ExplosionPlayersTest, ControllerPushOfExplosion2LiftsOnlyAnAirborneRisingPlayer)
{
    struct Case {
        const char* what;
        bool airborne;
        float vy;
        float factor;
    };
    const Case cases[] = {
        {"airborne rising at 5.0", true, 5.0f, 1.4f},
        {"airborne rising at exactly 1.0", true, 1.0f, 1.0f},
        {"on the ground rising at 5.0", false, 5.0f, 1.0f},
    };
    float z = 0.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        z += 50.0f;
        PhysicsObject* player = Player(Vector3(0.0f, 0.0f, z));
        player->controller->falling = c.airborne ? 1 : 0;
        player->controller->SetVelocity(Vector3(0.0f, c.vy, 0.0f));
        const Vector3 centre = player->GetPhysicsBody()->GetCenterOfMass();
        // f = 0.5: m = 800, m / 160 = 5 along +x.
        const Vector3 added = Added(player, [&] {
            Level().Explosion2(centre - Vector3(2.0f, 0.0f, 0.0f), 1600.0f, 4.0f, -1, 0, 0.0f);
        });
        EXPECT_NEAR(added.x, 5.0f * c.factor, 0.01f);
    }
}

TEST_F(ExplosionPlayersTest, UpFactorMultipliesOnlyUpwardPushes)
{
    struct Case {
        const char* what;
        bool player;
        float below; // the blast's offset below the centre (negative: above)
        float yFactor;
    };
    const Case cases[] = {
        {"player pushed up", true, 2.0f, 2.0f},
        {"player pushed down", true, -2.0f, 1.0f},
        {"ball pushed up", false, 2.0f, 2.0f},
        {"ball pushed down", false, -2.0f, 1.0f},
    };
    // MultiPlayerMove's falloff at half the radius: 0.95.
    const float m = 1600.0f * 0.95f;
    float x = 0.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        x += 50.0f;
        if (c.player) {
            PhysicsObject* player = Player(Vector3(x, 0.0f, 0.0f));
            const Vector3 centre = player->GetPhysicsBody()->GetCenterOfMass();
            const Vector3 added = Added(player, [&] {
                Level().MultiplayerExplosion(centre - Vector3(0.0f, c.below, 0.0f), 1600.0f, 4.0f, -1, 0, 0.0f, 2.0f);
            });
            EXPECT_NEAR(added.y, (c.below > 0.0f ? 1.0f : -1.0f) * m / 160.0f * c.yFactor, 0.01f);
        } else {
            PhysicsObject* ball = Ball(Vector3(x, 0.0f, 0.0f));
            Level().MultiplayerExplosion(Vector3(x, -c.below, 0.0f), 160.0f, 4.0f, -1, 0, 0.0f, 2.0f);
            const float vy = ball->GetPhysicsBody()->GetLinearVelocity().y * ball->GetMass();
            EXPECT_NEAR(vy, (c.below > 0.0f ? 1.0f : -1.0f) * 160.0f * 0.95f * c.yFactor, 0.1f);
        }
    }
}

TEST_F(ExplosionPlayersTest, AlternateRocketJumpAddsTheRunAgainstThePush)
{
    // The owner's client 3 plays PLAYER; the network asks the scripts.
    Engine host;
    // The Engine tells the game script of its shutdown state when it goes.
    gScript.DoString("Game = {} function Game:OnSwitchToState(state) end");
    host.world = &world;
    host.netManager = new NetManager();
    gEngine = &host;
    struct Case {
        const char* what;
        bool on;
        bool onlyMine;
        int owner;
        float above;
        bool added;
    };
    const Case cases[] = {
        {"off", false, false, -1, 1.0f, false},
        {"on", true, false, -1, 1.0f, true},
        {"on, push too weak", true, false, -1, 10.0f, false},
        {"only my rockets, mine", true, true, 3, 1.0f, true},
        {"only my rockets, another's", true, true, 4, 1.0f, false},
    };
    PhysicsTuning::MultiPlayerMove& mp = engine.tuning.multiPlayerMove;
    float z = 0.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        z += 50.0f;
        PhysicsObject* player = Player(Vector3(0.0f, 0.0f, z));
        gScript.DoString(("function GetPlayerEntityByClient(c) if c == 3 then return " +
                          std::to_string(player->GetEntity()->index) + " end return 0 end")
                             .c_str());
        mp.AlternateRocketJump = c.on;
        mp.AlternateRocketJumpOnlyMyRockets = c.onlyMine;
        mp.AlternateRocketJumpWorkAboveThisStrength = c.above;
        // Running along +x, blown towards -x: m / 160 = 1600 * 0.95 / 160 = 9.5.
        player->controller->SetVelocity(Vector3(10.0f, 0.0f, 0.0f));
        const Vector3 centre = player->GetPhysicsBody()->GetCenterOfMass();
        const Vector3 added = Added(player, [&] {
            Level().MultiplayerExplosion(centre + Vector3(2.0f, 0.0f, 0.0f), 1600.0f, 4.0f, c.owner, 0, 0.0f, 1.0f);
        });
        EXPECT_NEAR(added.x, -9.5f + (c.added ? 10.0f : 0.0f), 0.02f);
        EXPECT_NEAR(added.z, 0.0f, 1e-4f);
    }
    gEngine = nullptr;
    delete host.netManager;
    host.netManager = nullptr;
    host.world = nullptr;
}
