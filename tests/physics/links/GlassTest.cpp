/*
 * Runs a level pane of glass through a physics world with a recording PhysicsGlassHooks installed.
 * Building the level must tag the mesh's body with the pane and register a glass collision
 * listener. A heavy falling box must queue one impact and take the fixed pane body out of the
 * world. CheckStartGlass must then break or release only for bodies that carry the pane.
 */
#include "physics/world/HavokWorld.h"
#include "physics/kit/KitWorld.h"
#include "physics/world/PhysicsEngine.h"
#include "physics/world/PhysicsGlassHooks.h"
#include "physics/world/PhysicsWorld.h"
#include "physics/world/havokCollisionListener.h"
#include "world/World.h"

#include "physics/PhysicsTestUtil.h"

#include <memory>

namespace {

// Panes are stand-in addresses mapped to their meshes; calls are recorded.
class RecordingPanes : public PhysicsGlassHooks {
public:
    // Only the pane under test maps to a mesh; any other glass gets null.
    WorldMesh* GetMesh(Glass* glass) override { return glass == pane ? mesh : nullptr; }
    void SetCollisionListener(Glass*, havokCollisionListener* l) override { listener = l; }
    // Counts impacts and keeps the latest range so the test can read it after stepping.
    void QueueImpact(Glass*, const Vector3&, float range, const Vector3&) override
    {
        ++impacts;
        lastRange = range;
    }
    void Break(Glass*, const Vector3&, float, const Vector3&) override { ++breaks; }
    void ReleaseFragment(Glass*, KitBody*, const Vector3&, const Vector3&) override { ++releases; }

    Glass* pane = nullptr;
    WorldMesh* mesh = nullptr;
    havokCollisionListener* listener = nullptr;
    int impacts = 0, breaks = 0, releases = 0;
    float lastRange = 0.0f;
};

class GlassTest : public ScriptedTest {
protected:
    void SetUp() override
    {
        ScriptedTest::SetUp();
        // The recorder is installed after the base setup and removed before the base teardown, so
        // the hooks point at panes only while the fixture's members are alive.
        PhysicsGlassHooks::SetInstance(&panes);
    }
    void TearDown() override
    {
        PhysicsGlassHooks::SetInstance(nullptr);
        ScriptedTest::TearDown();
    }
    TempWorkDir dir;
    RecordingPanes panes;
    PhysicsEngine engine;
    World world;
    int paneTag = 0;
};

} // namespace

TEST_F(GlassTest, PaneBodiesBreakUnderHeavyHitsOnly)
{
    WorldMesh* mesh = MakeFloorMesh("window");
    world.AddEntity(mesh);
    world.RegisterMesh(mesh);
    panes.pane = reinterpret_cast<Glass*>(&paneTag);
    panes.mesh = mesh;
    world.glasses.Push(panes.pane);
    // The break thresholds are mass 100 and speed 1, which the 200-mass rock falling at 5 clears.
    engine.tuning.glass.MinimalGlassBreakMass = 100.0f;
    engine.tuning.glass.MinimalGlassBreakSpeed = 1.0f;
    PhysicsWorld* pw = engine.CreateWorld(&world, 5.0f, 0.3f);
    pw->BuildLevelPhysics(false);
    pw->Start(true);
    KitBody* body = pw->FindMeshBody(mesh);
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->GetPropertyPointer<Glass>(KIT_PROPERTY_GLASS), panes.pane);
    ASSERT_NE(panes.listener, nullptr);
    EXPECT_EQ(panes.listener->isGlass, 1);

    // A heavy body (200 > 100) queues one impact and takes the fixed pane out.
    KitBodyInfo heavy;
    heavy.shape = KitShape::CreateBox(Vector3(0.5f, 0.5f, 0.5f));
    heavy.position = Vector3(0.0f, 0.6f, 0.0f);
    heavy.mass = 200.0f;
    heavy.filterInfo = 4;
    std::unique_ptr<KitBody> rock(new KitBody(heavy));
    rock->SetLinearVelocity(Vector3(0.0f, -5.0f, 0.0f));
    pw->GetLevel()->GetKitWorld()->AddBody(rock.get());
    // Stepping stops as soon as an impact is queued, after at most ten steps, so the count shows
    // what a single hit produced.
    for (int i = 0; i < 10 && panes.impacts == 0; ++i)
        pw->Step(1.0f / 45.0f);
    EXPECT_EQ(panes.impacts, 1);
    EXPECT_EQ(panes.lastRange, 3.0f);
    EXPECT_FALSE(body->IsInWorld());
    EXPECT_EQ(panes.listener->glassMass, 10000.0);
    EXPECT_TRUE(Messages().empty());

    // Breaking through the script entry: a fixed pane body releases no fragment.
    EXPECT_TRUE(pw->GetLevel()->CheckStartGlass(body, Vector3(0, 0, 0), 0.5f, Vector3(0, 0, 0)));
    EXPECT_EQ(panes.breaks, 1);
    EXPECT_EQ(panes.releases, 0);
    // The rock carries no glass property yet and is refused; once the pane is set on it, it counts
    // as a fragment and is released.
    EXPECT_FALSE(pw->GetLevel()->CheckStartGlass(rock.get(), Vector3(0, 0, 0), 0.5f, Vector3(0, 0, 0)));
    rock->SetProperty(KIT_PROPERTY_GLASS, reinterpret_cast<uintptr_t>(panes.pane));
    EXPECT_TRUE(pw->GetLevel()->CheckStartGlass(rock.get(), Vector3(0, 0, 0), 0.5f, Vector3(0, 0, 0)));
    EXPECT_EQ(panes.releases, 1);
    int forged = 0;
    // An address that is not a body is refused as well.
    EXPECT_FALSE(pw->GetLevel()->CheckStartGlass(reinterpret_cast<KitBody*>(&forged), Vector3(0, 0, 0), 0.5f,
                                                 Vector3(0, 0, 0)));
    // The rock is destroyed while the world that holds it still exists.
    rock.reset();
    delete pw;
}
