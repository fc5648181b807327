// The physics object's body, pose, creation and active list on a real kit world.
#include "physics/world/TraceResult.h"

#include "physics/PhysicsObjectTestUtil.h"

#include <cmath>

namespace {

// Compares each axis on its own, so a failure names the axis that is off; the tolerance defaults
// to 1e-4.
void ExpectNear(const Vector3& a, const Vector3& b, float tolerance = 1e-4f)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

} // namespace

TEST_F(PhysicsObjectTest, PlayerOfSizeOneStandsOnItsPivot)
{
    PhysicsObject* player = NewObject(100, 1.0f, Vector3(2.0f, 3.0f, 4.0f));
    ASSERT_TRUE(player);
    EXPECT_TRUE(player->IsPlayer());
    EXPECT_EQ(player->flags & PhysicsObject::FLAG_PLAYER, PhysicsObject::FLAG_PLAYER);
    // The pivot offset points from the body down to the entity position: asking for (2, 3, 4) puts
    // the body at (2, 4.1, 4).
    ExpectNear(player->pivotOffset, Vector3(0.0f, -1.1f, 0.0f));
    const Vector3 body = player->GetPhysicsBody()->GetPosition();
    // The entity stands where it was asked to; the body 1.1 above it.
    ExpectNear(player->GetPosition(), Vector3(2.0f, 3.0f, 4.0f));
    ExpectNear(body, Vector3(2.0f, 4.1f, 4.0f));
    // Head and floor are measured from the body, not the entity: 4.1 + 0.9 = 5.0 for the head and
    // 4.1 - 1.1 = 3.0 for the floor, the entity's own height.
    ExpectNear(player->GetPawnHeadPos(), body + Vector3(0.0f, 0.9f, 0.0f));
    ExpectNear(player->GetPawnFloorPos(), body - Vector3(0.0f, 1.1f, 0.0f));
    EXPECT_FLOAT_EQ(player->GetMaxSphereRay(), 0.4f);
    // The player state starts with its last position at the entity position, not at the body.
    ExpectNear(player->playerState->lastPosition, Vector3(2.0f, 3.0f, 4.0f));
    EXPECT_FLOAT_EQ(player->GetMass(), 80.0f);
}

TEST_F(PhysicsObjectTest, SphereRayByType)
{
    struct Case {
        int type;
        float size;
        float ray;
    };
    for (const Case& c : {Case{0, 1.0f, 0.4f}, Case{3, 2.0f, 0.8f}, Case{1, 1.0f, 1.1f}, Case{9, 1.0f, 1.1f},
                          Case{2, 1.0f, 0.6f}, Case{10, 0.5f, 0.3f}, Case{6, 1.0f, 2.2f}}) {
        // A default-constructed object has no body or world, so these cases show that
        // GetMaxSphereRay is worked out from type and size alone.
        PhysicsObject object;
        object.type = c.type;
        object.size = c.size;
        EXPECT_NEAR(object.GetMaxSphereRay(), c.ray, 1e-6f) << c.type;
    }
}

TEST_F(PhysicsObjectTest, PoseGoesThroughThePivotForAnyRotation)
{
    PhysicsObject* player = NewObject(100, 1.0f);
    // The axis (0.6, 0, 0.8) already has length 1; the angles run from none through a quarter turn
    // to almost a half.
    const float angles[] = {0.0f, 0.7f, 1.5707964f, 3.0f};
    for (float angle : angles) {
        Quaternion q;
        q.FromAxisAngle(angle, Vector3(0.6f, 0.0f, 0.8f));
        player->SetRotation(q);
        player->SetPosition(Vector3(5.0f, -2.0f, 7.0f));
        // SetPosition goes through the rotated pivot, so GetPosition gives back the same point
        // whatever the rotation.
        ExpectNear(player->GetPosition(), Vector3(5.0f, -2.0f, 7.0f));
        // The head point ignores the pivot: the body goes 0.9 below it.
        player->SetPawnHeadPos(Vector3(1.0f, 2.0f, 3.0f));
        ExpectNear(player->GetPhysicsBody()->GetPosition(), Vector3(1.0f, 1.1f, 3.0f));
    }
    // A quarter turn about +y turns the view (0, 0, -1) into (-1, 0, 0).
    player->SetOrientation(1.5707964f);
    ExpectNear(player->GetPhysicsBody()->RotateToWorld(Vector3(0.0f, 0.0f, -1.0f)), Vector3(-1.0f, 0.0f, 0.0f));
    EXPECT_NEAR(player->GetOrientation(), 1.5707964f, 1e-5f);
    // A negative angle reads back as itself rather than in some other range.
    player->SetOrientation(-2.0f);
    EXPECT_NEAR(player->GetOrientation(), -2.0f, 1e-5f);
}

TEST_F(PhysicsObjectTest, ObjectWithoutBodyAnswersNeutralValues)
{
    PhysicsObject object;
    const Quaternion q = object.GetRotation();
    EXPECT_EQ(q.w, 1.0f);
    EXPECT_EQ(q.x + q.y + q.z, 0.0f);
    ExpectNear(object.GetPosition(), Vector3(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(object.GetNetId(), -1);
    EXPECT_EQ(object.GetCollisionGroup(), 1u);
    EXPECT_EQ(object.GetMass(), 0.0f);
    // Setters and impulses on a bodiless object have no body to act on, and the impulse must not
    // reach the pending queue either.
    object.SetPosition(Vector3(1.0f, 1.0f, 1.0f));
    object.ApplyImpulse(Vector3(1000.0f, 0.0f, 0.0f), nullptr);
    EXPECT_EQ(object.pendingImpulses, nullptr);
}

TEST_F(PhysicsObjectTest, ActiveListStaysDenseAsObjectsLeaveAndReturn)
{
    PhysicsObject* a = NewObject(1, 1.0f);
    PhysicsObject* b = NewObject(1, 1.0f, Vector3(5.0f, 0.0f, 0.0f));
    PhysicsObject* c = NewObject(1, 1.0f, Vector3(10.0f, 0.0f, 0.0f));
    ASSERT_EQ(Level().activeObjects.Count(), 3);
    // Disabling a removes it by moving the last entry into its slot: the list a, b, c becomes c,
    // b, and c's activeIndex follows it to 0.
    a->Enable(false);
    ASSERT_EQ(Level().activeObjects.Count(), 2);
    EXPECT_EQ(Level().activeObjects[0], c);
    EXPECT_EQ(Level().activeObjects[1], b);
    EXPECT_EQ(c->activeIndex, 0);
    // An activeIndex of -1 marks an object that is not on the list.
    EXPECT_EQ(a->activeIndex, -1);
    EXPECT_FALSE(a->IsEnabled());
    // Switching to the state it is in changes nothing.
    a->Enable(false);
    b->Enable(true);
    EXPECT_EQ(Level().activeObjects.Count(), 2);
    // Re-enabling appends at the end, so a takes index 2.
    a->Enable(true);
    EXPECT_TRUE(a->IsEnabled());
    EXPECT_EQ(a->activeIndex, 2);
    // A deleted object leaves the list and the kit world.
    KitBody* body = b->GetPhysicsBody();
    Entity* owner = b->GetEntity();
    // Deleting b removes it by the same swap: the list c, b, a becomes c, a, and a moves from
    // index 2 to 1.
    delete b;
    // The entity is left pointing at nothing rather than at the freed object.
    owner->physicsObject = nullptr;
    EXPECT_EQ(Level().activeObjects.Count(), 2);
    EXPECT_EQ(a->activeIndex, 1);
    // The old body pointer is only compared here, never dereferenced.
    for (KitBody* remaining : Level().GetKitWorld()->GetBodies())
        EXPECT_NE(remaining, body);
}

TEST_F(PhysicsObjectTest, CreationRules)
{
    // Left out of the world until enabled.
    PhysicsObject* waiting = NewObject(1, 1.0f, Vector3(0.0f, 0.0f, 0.0f), true);
    ASSERT_TRUE(waiting);
    EXPECT_EQ(waiting->activeIndex, -1);
    EXPECT_FALSE(waiting->IsEnabled());
    // A primitive gets the slippery material and turns only about y.
    EXPECT_NEAR(waiting->GetFriction(), 0.1f, 1e-6f);
    EXPECT_NEAR(waiting->GetRestitution(), 0.001f, 1e-6f);
    EXPECT_EQ(waiting->GetFreedomOfRotation(), 1);
    // A size of 0 or less needs an entity with a box to take it from.
    EXPECT_EQ(physics->CreatePhysicsObject(Vector3(0, 0, 0), Quaternion(1, 0, 0, 0), 1, nullptr, 0.0f, -1, false),
              nullptr);
    Entity* plain = NewEntity();
    EXPECT_EQ(physics->CreatePhysicsObject(Vector3(0, 0, 0), Quaternion(1, 0, 0, 0), 1, plain, -1.0f, -1, false),
              nullptr);
    // The model-template kind comes with the ragdolls.
    EXPECT_EQ(physics->CreatePhysicsObject(Vector3(0, 0, 0), Quaternion(1, 0, 0, 0), 15, plain, 1.0f, -1, false),
              nullptr);
    // None of the refused creations, and not the waiting object either, reached the active list.
    EXPECT_EQ(Level().activeObjects.Count(), 0);
}

TEST_F(PhysicsObjectTest, SizeFromTheEntityBox)
{
    Entity* e = new Entity(ENTITY_PARTICLEFX);
    e->localBox.min = Vector3(-1.0f, -2.2f, -1.0f);
    // The box is 2 wide, 4.4 tall and 2 deep and centred on the origin, so the derived pivot
    // offset is zero; a size of 0.0 below asks for the size to come from this box.
    e->localBox.max = Vector3(1.0f, 2.2f, 1.0f);
    world.AddEntity(e);
    PhysicsObject* object =
        physics->CreatePhysicsObject(Vector3(0, 0, 0), Quaternion(1, 0, 0, 0), 0, e, 0.0f, -1, false);
    ASSERT_TRUE(object);
    // The entity is linked to the new object by hand.
    e->physicsObject = object;
    EXPECT_FLOAT_EQ(object->size, 2.0f);
    ExpectNear(object->pivotOffset, Vector3(0.0f, 0.0f, 0.0f));
    EXPECT_TRUE(object->flags & PhysicsObject::FLAG_DERIVED_SIZE);
}

TEST_F(PhysicsObjectTest, LineTraceSeesOnlyTheObjectsOwnShape)
{
    PhysicsObject* sphere = NewObject(1, 1.0f); // radius 1.1 at the origin
    PhysicsObject* other = NewObject(1, 1.0f, Vector3(0.0f, 0.0f, -5.0f));
    TraceResult out{};
    ASSERT_TRUE(sphere->LineTrace(Vector3(0.0f, 0.0f, 5.0f), Vector3(0.0f, 0.0f, -5.0f), out));
    // From the start at z = 5 to the sphere's surface at z = 1.1 is 5 - 1.1 = 3.9, with the normal
    // facing back along +z.
    EXPECT_NEAR(out.distance, 3.9f, 1e-3f);
    ExpectNear(out.normal, Vector3(0.0f, 0.0f, 1.0f), 1e-3f);
    EXPECT_EQ(out.body, sphere->GetPhysicsBody());
    EXPECT_EQ(out.owner, sphere->GetEntity());
    // A ray that misses it answers false though another body lies on it.
    TraceResult untouched{};
    // A sentinel distance shows that a miss leaves the result untouched.
    untouched.distance = -7.0f;
    EXPECT_FALSE(sphere->LineTrace(Vector3(3.0f, 0.0f, 5.0f), Vector3(3.0f, 0.0f, -9.0f), untouched));
    // This ray passes the sphere before it reaches other, yet other's trace still reports a hit,
    // as each trace looks only at its own object's shape.
    EXPECT_TRUE(other->LineTrace(Vector3(0.0f, 0.0f, 5.0f), Vector3(0.0f, 0.0f, -9.0f), out));
    EXPECT_EQ(untouched.distance, -7.0f);
}

TEST_F(PhysicsObjectTest, ContactListenerStaysOnPlayersAndMonsters)
{
    PhysicsObject* plain = NewObject(1, 1.0f);
    PhysicsObject* player = NewObject(100, 1.0f, Vector3(5.0f, 0.0f, 0.0f));
    for (PhysicsObject* o : {plain, player}) {
        o->EnableCollisions(true, 0.5f, 2.0f, 30.0f);
        EXPECT_TRUE(o->HasCollisionListener());
        ASSERT_TRUE(o->listener);
        // Turning collisions off clears HasCollisionListener for both kinds, yet only the plain
        // object also loses its listener pointer, as the checks after the loop show.
        o->EnableCollisions(false, 0.0f, 0.0f, 0.0f);
        EXPECT_FALSE(o->HasCollisionListener());
    }
    EXPECT_EQ(plain->listener, nullptr);
    EXPECT_NE(player->listener, nullptr);
}
