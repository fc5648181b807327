// Blasts among the level's objects: serials, strict reach and falloff, the
// push point, immunity and missiles.
#include "physics/ExplosionTestUtil.h"

#include "physics/objects/Missile.h"

#include <cmath>

namespace {

// Used in the sine falloff of Explosion2's damage.
constexpr float kPi = 3.14159265f;

} // namespace

TEST_F(ExplosionTest, EachOperationCountsItsOwnSerialsAndReportsInArgumentOrder)
{
    // The ball at x = 1 lies inside radius 4 for all four blasts, so each blast reports it once.
    PhysicsObject* ball = Ball(Vector3(1.0f, 0.0f, 0.0f));
    const Vector3 p(0.0f, 0.0f, 0.0f);
    Level().Explosion2(p, 10.0f, 4.0f, 3, 4, 100.0f);
    Level().MultiplayerExplosion(p, 10.0f, 4.0f, 5, 6, 100.0f, 1.0f);
    Level().Explosion2(p, 10.0f, 4.0f, 3, 4, 100.0f);
    Level().MultiplayerExplosion(p, 10.0f, 4.0f, 5, 6, 100.0f, 1.0f);
    const std::vector<ExplosionMessage> got = Explosions();
    ASSERT_EQ(got.size(), 4u);
    // Counters live as long as the process: in a fresh one they start at 1.
    EXPECT_GE(got[0].serial, 1);
    // Each operation's serial goes up by one from that operation's own previous blast; a blast of
    // the other kind in between does not advance it.
    EXPECT_EQ(got[2].serial, got[0].serial + 1);
    EXPECT_EQ(got[3].serial, got[1].serial + 1);
    for (const ExplosionMessage& m : got) {
        EXPECT_EQ(m.entity, ball->GetEntity()->index);
        // The reported x is the blast's position, which is the origin here, not the ball's
        // position.
        EXPECT_EQ(m.x, 0.0f);
    }
    EXPECT_EQ(got[0].owner, 3);
    EXPECT_EQ(got[0].user, 4);
    EXPECT_EQ(got[1].owner, 5);
    EXPECT_EQ(got[1].user, 6);
}

TEST_F(ExplosionTest, ReachIsStrictAndFalloffFollowsTheOperation)
{
    const float r = 4.0f, s = 200.0f, D = 100.0f;
    struct Case {
        const char* what;
        bool multiplayer;
        float dist;
        bool reached;
        float f;      // impulse = s * f
        float damage; // reported
    };
    const float rim = 3.96f; // 0.99 r
    // Explosion2: f = 1 - d/r, so d = 2 gives f = 0.5 and damage 100·sin(π/4) ≈ 70.7. Multiplayer:
    // f = 1 - (d/r)·0.1, so d = 2 gives 0.95 and d = 3.96 gives 0.901, which never falls below
    // 0.9.
    const Case cases[] = {
        {"Explosion2 at exactly r", false, r, false, 0.0f, 0.0f},
        {"Multiplayer at exactly r", true, r, false, 0.0f, 0.0f},
        {"Explosion2 half way", false, 2.0f, true, 0.5f, D * std::sin(0.5f * kPi / 2.0f)},
        {"Multiplayer half way", true, 2.0f, true, 0.95f, D * 0.95f},
        {"Explosion2 at the rim", false, rim, true, 0.01f, D * std::sin(0.01f * kPi / 2.0f)},
        {"Multiplayer at the rim keeps 0.9", true, rim, true, 0.901f, D * 0.901f},
    };
    // The multiplayer expectations rest on this tuning value of 0.9.
    ASSERT_EQ(engine.tuning.multiPlayerMove.MinimalExplosionImpulse, 0.9f);
    float x = 0.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The balls stand 100 apart, far beyond radius 4, so no case's blast reaches another
        // case's ball.
        x += 100.0f;
        PhysicsObject* ball = Ball(Vector3(x, 0.0f, 0.0f));
        const float mass = ball->GetMass();
        // The blast stands dist along -x from the ball, so any push runs along +x only.
        const Vector3 p(x - c.dist, 0.0f, 0.0f);
        ClearMessages();
        if (c.multiplayer)
            Level().MultiplayerExplosion(p, s, r, -1, 0, D, 1.0f);
        else
            Level().Explosion2(p, s, r, -1, 0, D);
        const std::vector<ExplosionMessage> got = Explosions();
        // At exactly r nothing is reported: the reach test is strict.
        ASSERT_EQ(got.size(), c.reached ? 1u : 0u);
        const Vector3 v = ball->GetPhysicsBody()->GetLinearVelocity();
        // Momentum equals s·f; in the unreached cases f is 0, so the ball must not move at all.
        EXPECT_NEAR(v.x * mass, s * c.f, 1e-3f * s);
        EXPECT_NEAR(v.y, 0.0f, 1e-6f);
        if (c.reached) {
            EXPECT_NEAR(got[0].damage, c.damage, 1e-3f * D);
        }
    }
    // Radius 0, the script default, reaches nothing, not even at the centre.
    PhysicsObject* centre = Ball(Vector3(-50.0f, 0.0f, 0.0f));
    ClearMessages();
    // The blast sits at the ball's own centre, yet radius 0 still reaches nothing.
    Level().Explosion2(Vector3(-50.0f, 0.0f, 0.0f), s, 0.0f, -1, 0, D);
    EXPECT_TRUE(Explosions().empty());
    EXPECT_EQ(centre->GetPhysicsBody()->GetLinearVelocity().x, 0.0f);
}

TEST_F(ExplosionTest, ImmuneObjectIsReportedButNotPushedAndACentredOneGetsNoImpulse)
{
    PhysicsObject* immune = Ball(Vector3(2.0f, 0.0f, 0.0f));
    immune->flags |= PhysicsObject::FLAG_NOT_MOVED_BY_EXPLOSIONS;
    // At y = 30 this ball is out of the first blast's reach; it is hit only by the second blast,
    // which sits on its centre.
    PhysicsObject* centred = Ball(Vector3(0.0f, 30.0f, 0.0f));
    Level().Explosion2(Vector3(0.0f, 0.0f, 0.0f), 100.0f, 4.0f, -1, 0, 10.0f);
    Level().Explosion2(Vector3(0.0f, 30.0f, 0.0f), 100.0f, 4.0f, -1, 0, 10.0f);
    const std::vector<ExplosionMessage> got = Explosions();
    ASSERT_EQ(got.size(), 2u);
    // The immune ball is still reported with its damage; only the push is withheld.
    EXPECT_EQ(got[0].entity, immune->GetEntity()->index);
    EXPECT_EQ(immune->GetPhysicsBody()->GetLinearVelocity().x, 0.0f);
    // At the very centre: full damage, no direction to push along.
    EXPECT_EQ(got[1].entity, centred->GetEntity()->index);
    // At distance 0, f = 1 and sin(π/2) = 1, so the damage is the full 10.
    EXPECT_NEAR(got[1].damage, 10.0f, 1e-4f);
    EXPECT_EQ(centred->GetPhysicsBody()->GetLinearVelocity().Length(), 0.0f);
}

TEST_F(ExplosionTest, MultiplayerBlastAddsToAMissilesFlight)
{
    PhysicsObject* rocket = Ball(Vector3(2.0f, 0.0f, 0.0f));
    rocket->SetMissile(0);
    ASSERT_TRUE(rocket->missile);
    const Vector3 before = rocket->missile->GetVelocity();
    // d = (2,2,0) has length about 2.83, so f ≈ 0.965 and m ≈ 38.6; d's y part is positive, so the
    // up factor 2 doubles it, giving about 27.3 along x and 54.6 along y.
    Level().MultiplayerExplosion(Vector3(0.0f, -2.0f, 0.0f), 40.0f, 8.0f, -1, 0, 0.0f, 2.0f);
    // d = (2, 2, 0): f = 1 - (sqrt 8 / 8) * 0.1; the upward part doubled.
    const float m = 40.0f * (1.0f - std::sqrt(8.0f) / 8.0f * 0.1f);
    const Vector3 added = rocket->missile->GetVelocity() - before;
    EXPECT_NEAR(added.x, m / std::sqrt(2.0f), 0.05f);
    EXPECT_NEAR(added.y, 2.0f * m / std::sqrt(2.0f), 0.05f);
    ASSERT_EQ(Explosions().size(), 1u);
}

TEST_F(ExplosionTest, LevelMeshObjectIsPushedAtItsNearestVertexOthersThroughTheirCentre)
{
    TempWorkDir dir;
    gScript.DoString("function Level_GetActiveMeshesData(name) return nil end");
    // A bar four long along x, centred on the origin.
    WorldMesh* bar = MakeBoxMesh("bar_phys", 4.0f, 0.5f, 0.5f);
    bar->flags |= 0x1000000;
    bar->ComputeBounds();
    world.AddEntity(bar);
    world.RegisterMesh(bar);
    physics->BuildLevelPhysics();
    physics->Start(true);
    // With no gravity, any velocity afterwards comes from the blast alone.
    Level().GetKitWorld()->SetGravity(Vector3(0.0f, 0.0f, 0.0f));
    ASSERT_TRUE(bar->physicsObject);
    ASSERT_EQ(bar->physicsObject->GetType(), 7);
    // At z = 40 the ball lies outside the first blast's radius 3 and plays no part in it.
    PhysicsObject* ball = Ball(Vector3(0.0f, 0.0f, 40.0f));

    // Beside the bar's end: its corner is nearer than its centre.
    const Vector3 p(2.0f, 0.3f, 1.0f);
    // The blast sits near the bar's end at x = 2; a push at the nearest vertex rather than the
    // centre makes the bar spin.
    Level().Explosion2(p, 100.0f, 3.0f, -1, 0, 10.0f);
    EXPECT_GT(bar->physicsObject->GetAngularVelocity().Length(), 0.1f);
    Vector3 corner(0.0f, 0.0f, 0.0f);
    float nearest = 0.0f;
    // Writes the distance from the blast to the bar's nearest vertex into nearest; the expected
    // damage uses that distance, not the distance to the centre.
    bar->FindNearestVertex(p, nearest, corner);
    ASSERT_EQ(Explosions().size(), 1u);
    EXPECT_NEAR(Explosions()[0].damage, 10.0f * std::sin((1.0f - nearest / 3.0f) * kPi / 2.0f), 1e-3f);

    // A ball beside the blast the same way turns not at all.
    Level().Explosion2(Vector3(0.5f, 0.3f, 41.0f), 100.0f, 3.0f, -1, 0, 10.0f);
    EXPECT_GT(ball->GetPhysicsBody()->GetLinearVelocity().Length(), 0.1f);
    EXPECT_NEAR(ball->GetAngularVelocity().Length(), 0.0f, 1e-5f);
}
