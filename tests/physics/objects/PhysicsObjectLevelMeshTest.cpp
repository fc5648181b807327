// Movable level meshes become physics objects of their own.
#include "physics/PhysicsObjectTestUtil.h"

namespace {

const uint32_t kMeshFlagPhysical = 0x1000000;

class LevelMeshObjectTest : public PhysicsObjectTest {
protected:
    WorldMesh* AddMovable(const char* name)
    {
        WorldMesh* m = MakeBoxMesh(name, 1.0f, 1.0f, 1.0f);
        m->flags |= kMeshFlagPhysical;
        world.AddEntity(m);
        world.RegisterMesh(m);
        return m;
    }

    // The mesh tree cache goes below a fresh folder.
    TempWorkDir dir;
};

} // namespace

TEST_F(LevelMeshObjectTest, PhysMeshesGetObjectsByTheirKind)
{
    WorldMesh* crate = AddMovable("crate_phys");
    WorldMesh* rubble = AddMovable("rubble_physdest");
    WorldMesh* gate = AddMovable("gate_phys_pinned");
    gScript.DoString("function Level_GetActiveMeshesData(name) return nil end");
    physics->BuildLevelPhysics();
    physics->Start(true);

    // A plain "phys" mesh is a dynamic, active object with a network id.
    PhysicsObject* object = crate->physicsObject;
    ASSERT_TRUE(object);
    EXPECT_EQ(object->GetType(), 7);
    EXPECT_EQ(object->GetEntity(), crate);
    EXPECT_TRUE(object->IsEnabled());
    EXPECT_FALSE(object->IsFixed());
    EXPECT_TRUE(object->flags & PhysicsObject::FLAG_HARD_DEACTIVATOR);
    EXPECT_EQ(object->GetNetId(), 0);
    // Debris and pinned pieces wait out of the world.
    ASSERT_TRUE(rubble->physicsObject);
    EXPECT_FALSE(rubble->physicsObject->IsEnabled());
    ASSERT_TRUE(gate->physicsObject);
    EXPECT_FALSE(gate->physicsObject->IsEnabled());
    EXPECT_EQ(Level().levelObjects.Count(), 3);

    // The object falls when it is lifted.
    object->SetPosition(Vector3(0.0f, 10.0f, 0.0f));
    for (int i = 0; i < 10; ++i)
        Step();
    EXPECT_LT(object->GetPosition().y, 9.5f);

    // A body that leaves play takes its object out of the world.
    Level().QueueRemoval(object->GetPhysicsBody());
    Level().AfterStep();
    EXPECT_FALSE(object->IsEnabled());
    EXPECT_EQ(object->GetCollisionGroup(), 7u);

    // A deleted object frees its network slot.
    delete object;
    crate->physicsObject = nullptr;
    EXPECT_EQ(Level().levelObjects[0], nullptr);
    EXPECT_EQ(Level().levelObjectIndex.Find(object), nullptr);
}
