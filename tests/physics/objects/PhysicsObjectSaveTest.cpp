// The physics object's save-stream block: its byte layout, what a load
// applies, and loads that must change nothing (wrong token, short streams,
// a player section for an object without player state).
#include "fs/MemFile.h"
#include "physics/kit/KitGroupFilter.h"
#include "physics/objects/ObjectAction.h"
#include "physics/objects/PhysicsObjectActionList.h"

#include "physics/ByteCursor.h"
#include "physics/PhysicsObjectTestUtil.h"

#include <cstring>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Save(PhysicsObject* o)
{
    Bytes buffer(4096);
    MemFile out;
    out.Attach(buffer.data(), 0, false, static_cast<int>(buffer.size()));
    EXPECT_TRUE(o->SavePO(out));
    buffer.resize(static_cast<size_t>(out.GetSize()));
    return buffer;
}

// Loads from the token on (the owner reads type and size); the stream's
// position after the load goes to `consumed`.
bool Load(PhysicsObject* o, Bytes bytes, int* consumed = nullptr)
{
    MemFile in;
    in.Attach(bytes.data(), static_cast<int>(bytes.size()), false);
    in.Seek(8, 0);
    const bool ok = o->LoadPO(in);
    if (consumed)
        *consumed = in.Tell();
    return ok;
}

// What a failed load must leave as it was.
struct Fingerprint {
    uint32_t flags;
    float mass, friction, linearDamping, inertiaScale, vx;
    uint32_t group;
    bool pinned;
    explicit Fingerprint(PhysicsObject* o)
        : flags(o->flags), mass(o->GetMass()), friction(o->GetFriction()), linearDamping(o->GetLinearDamping()),
          inertiaScale(o->inertiaScale), vx(o->GetVelocity().x), group(o->GetCollisionGroup()), pinned(o->IsPinned())
    {
    }
    bool operator==(const Fingerprint& f) const
    {
        return flags == f.flags && mass == f.mass && friction == f.friction && linearDamping == f.linearDamping &&
               inertiaScale == f.inertiaScale && vx == f.vx && group == f.group && pinned == f.pinned;
    }
};

} // namespace

using PhysicsObjectSaveTest = PhysicsObjectTest;

TEST_F(PhysicsObjectSaveTest, BlockLayoutOfAPlainObject)
{
    PhysicsObject* o = NewObject(1, 2.0f);
    o->SetMass(3.0f);
    o->SetFriction(0.25f);
    o->SetVelocity(Vector3(1.0f, 2.0f, 3.0f));
    o->SetCollisionGroup(12);
    const Bytes b = Save(o);
    ByteCursor c{b};
    EXPECT_EQ(c.U32(), 1u);
    EXPECT_EQ(c.F32(), 2.0f);
    EXPECT_EQ(c.U16(), 24134);
    EXPECT_EQ(c.U32(), o->flags);
    EXPECT_EQ(c.U8(), o->rotationMode);
    EXPECT_EQ(c.F32(), 1.0f);
    EXPECT_EQ(c.F32(), 2.0f);
    EXPECT_EQ(c.F32(), 3.0f);
    c.at += 12; // angular velocity
    EXPECT_EQ(c.U8(), 12);
    EXPECT_EQ(c.U8(), o->IsActive() ? 1 : 0);
    EXPECT_EQ(c.U8(), 1); // in the world
    EXPECT_EQ(c.U8(), o->CanLineTraceCollision() ? 1 : 0);
    EXPECT_EQ(c.F32(), 3.0f);
    EXPECT_EQ(c.F32(), 0.25f);
    c.at += 12; // restitution, damping
    EXPECT_EQ(c.U8(), 0); // not keyframed
    EXPECT_EQ(c.F32(), o->inertiaScale);
    const KitMatrix3 inertia = o->GetPhysicsBody()->GetInertiaLocal();
    for (int column = 0; column < 3; ++column)
        for (int row = 0; row < 3; ++row)
            EXPECT_EQ(c.F32(), inertia(row, column)) << row << "," << column;
    EXPECT_EQ(c.U8(), 0); // no player state, no monster fields before it
    EXPECT_EQ(c.U16(), 24145);
    EXPECT_EQ(c.at + 5, b.size()); // no listener, no actions
}

TEST_F(PhysicsObjectSaveTest, DerivedSizeSavesMinusOne)
{
    // Made from an entity's box (a size of 0 or less at creation).
    PhysicsObject* o = NewObject(1, 1.5f);
    o->flags |= PhysicsObject::FLAG_DERIVED_SIZE;
    ByteCursor c{Save(o)};
    c.at = 4;
    EXPECT_EQ(c.F32(), -1.0f);
}

TEST_F(PhysicsObjectSaveTest, RoundTripCarriesBodyMonsterAndActions)
{
    PhysicsObject* a = NewObject(1, 1.0f, Vector3(0.0f, 0.0f, 0.0f));
    a->flags |= PhysicsObject::FLAG_MONSTER;
    a->sightRange = 12.0f;
    a->monsterMoveVelocity = Vector3(1.0f, 0.0f, 2.0f);
    a->floorNormal = Vector3(0.0f, 0.0f, 1.0f);
    a->monsterMovementConst = 0.5f;
    a->monsterOnFloor = 1;
    a->SetMass(4.0f);
    a->SetLinearDamping(0.3f);
    a->SetCollisionGroup(11);
    a->SetVelocity(Vector3(0.0f, 5.0f, 0.0f));
    a->EnableSpeedDamping(true, 10.0f, 5.0f, 0.5f);
    a->EnableCollisions(true, 0.1f, 1.0f, 50.0f);
    const Bytes bytes = Save(a);

    PhysicsObject* b = NewObject(1, 1.0f, Vector3(0.0f, 0.0f, 30.0f), true);
    ASSERT_FALSE(b->IsEnabled());
    int consumed = 0;
    ASSERT_TRUE(Load(b, bytes, &consumed));
    EXPECT_EQ(consumed, static_cast<int>(bytes.size()));
    EXPECT_EQ(b->flags, a->flags);
    EXPECT_TRUE(b->IsEnabled());
    EXPECT_FLOAT_EQ(b->GetMass(), 4.0f);
    EXPECT_FLOAT_EQ(b->GetLinearDamping(), 0.3f);
    EXPECT_EQ(b->GetCollisionGroup(), 11u);
    EXPECT_FLOAT_EQ(b->GetVelocity().y, 5.0f);
    EXPECT_EQ(b->sightRange, 12.0f);
    EXPECT_EQ(b->monsterMoveVelocity.z, 2.0f);
    EXPECT_EQ(b->floorNormal.z, 1.0f);
    EXPECT_EQ(b->monsterMovementConst, 0.5f);
    EXPECT_EQ(b->monsterOnFloor, 1);
    ASSERT_NE(b->actions, nullptr);
    EXPECT_EQ(b->actions->GetActionCount(), 1);
    EXPECT_NE(b->listener, nullptr);
}

// Without flag 0x2 the monster fields keep their values; a mass equal to the
// body's is not set, so no original mass is recorded.
TEST_F(PhysicsObjectSaveTest, UnchangedValuesAreNotSet)
{
    PhysicsObject* a = NewObject(1, 1.0f);
    PhysicsObject* b = NewObject(1, 1.0f, Vector3(0.0f, 0.0f, 30.0f));
    b->sightRange = 99.0f;
    ASSERT_EQ(a->GetMass(), b->GetMass());
    ASSERT_TRUE(Load(b, Save(a)));
    EXPECT_EQ(b->originalMass, -1.0f);
    EXPECT_EQ(b->sightRange, 99.0f);
}

TEST_F(PhysicsObjectSaveTest, RefusedLoadsChangeNothing)
{
    PhysicsObject* source = NewObject(1, 1.0f);
    source->SetMass(7.0f);
    source->SetFriction(0.9f);
    source->SetLinearDamping(0.4f);
    source->inertiaScale = 3.0f;
    source->SetVelocity(Vector3(4.0f, 0.0f, 0.0f));
    source->SetCollisionGroup(13);
    source->SetPinned(true);
    const Bytes good = Save(source);
    const size_t actionStart = good.size() - 7;

    PhysicsObject* target = NewObject(1, 1.0f, Vector3(0.0f, 0.0f, 30.0f));
    const Fingerprint before(target);

    // Every cut inside the object block.
    for (size_t size = 8; size < actionStart; ++size) {
        int consumed = 0;
        EXPECT_FALSE(Load(target, Bytes(good.begin(), good.begin() + static_cast<long>(size)), &consumed)) << size;
        EXPECT_TRUE(Fingerprint(target) == before) << "cut at " << size;
    }
    // A wrong token: the action list's in its place; only the token is read.
    Bytes wrong = good;
    wrong[8] = 24145 & 0xFF;
    wrong[9] = 24145 >> 8;
    int consumed = 0;
    EXPECT_FALSE(Load(target, wrong, &consumed));
    EXPECT_EQ(consumed, 10);
    EXPECT_TRUE(Fingerprint(target) == before);
    // A player section announced for an object without player state.
    Bytes announcing = good;
    announcing.resize(actionStart);
    announcing[actionStart - 1] = 1;
    EXPECT_FALSE(Load(target, announcing));
    EXPECT_TRUE(Fingerprint(target) == before);
}

class PhysicsObjectSavePlayerTest : public PhysicsObjectTest {
protected:
    PhysicsObject* NewPlayer(const Vector3& p)
    {
        PhysicsObject* o = NewObject(100, 1.0f, p);
        EXPECT_NE(o->playerState, nullptr);
        return o;
    }
};

TEST_F(PhysicsObjectSavePlayerTest, PlayerSectionRoundTrip)
{
    PhysicsObject* a = NewPlayer(Vector3(0.0f, 0.0f, 0.0f));
    PlayerMoveState& s = *a->playerState;
    s.flags = 0x40 | 0x04; // attached, bunny-hop window
    s.jumpHeld = 1;
    s.moveSpeed = 7.5f;
    s.slopeCounter = 3;
    s.shockedTimer = 2.5f;
    s.airActionBits = 34;
    s.restoreFlag = 1;
    s.storedFallSpeed = -25.0f;
    s.savedMinus100 = -100.0f;
    s.timeScaleGravity = new GravityAction(a->GetPhysicsBody(), Vector3(1.0f, 2.0f, 3.0f));
    world.frameCounter = 100;
    s.lastWallCheckFrame = 97;
    const Bytes bytes = Save(a);

    PhysicsObject* b = NewPlayer(Vector3(0.0f, 0.0f, 40.0f));
    world.frameCounter = 500;
    ASSERT_TRUE(Load(b, bytes));
    const PlayerMoveState& t = *b->playerState;
    // Attached comes back as a request to attach.
    EXPECT_EQ(t.flags, 0x20 | 0x04);
    EXPECT_EQ(t.jumpHeld, 1);
    EXPECT_EQ(t.moveSpeed, 7.5f);
    EXPECT_EQ(t.slopeCounter, 3);
    EXPECT_EQ(t.shockedTimer, 2.5f);
    EXPECT_EQ(t.airActionBits, 34u);
    EXPECT_EQ(t.restoreFlag, 1);
    EXPECT_EQ(t.storedFallSpeed, -25.0f);
    EXPECT_EQ(t.lastWallCheckFrame, 497u);
    // The last position is the object's, not the saved one.
    EXPECT_EQ(t.lastPosition.z, b->GetPosition().z);
    // The gravity action comes back with the world's gravity as its offset.
    ASSERT_NE(t.timeScaleGravity, nullptr);
    const Vector3 offset = static_cast<GravityAction*>(t.timeScaleGravity)->GetOffset();
    EXPECT_EQ(offset.y, Level().GetKitWorld()->GetGravity().y);
    EXPECT_EQ(t.timeScaleGravity->GetWorld(), Level().GetKitWorld());
}

TEST_F(PhysicsObjectSavePlayerTest, ShortPlayerSectionAppliesNothing)
{
    PhysicsObject* a = NewPlayer(Vector3(0.0f, 0.0f, 0.0f));
    a->playerState->moveSpeed = 9.0f;
    a->playerState->flags = 0x1;
    Bytes section(256);
    MemFile out;
    out.Attach(section.data(), 0, false, static_cast<int>(section.size()));
    a->playerState->Save(out, *a);
    section.resize(static_cast<size_t>(out.GetSize()));
    EXPECT_EQ(section.size(), 120u);

    PhysicsObject* b = NewPlayer(Vector3(0.0f, 0.0f, 40.0f));
    for (size_t size = 0; size < section.size(); ++size) {
        Bytes cut(section.begin(), section.begin() + static_cast<long>(size));
        MemFile in;
        in.Attach(cut.data(), static_cast<int>(cut.size()), false);
        EXPECT_FALSE(b->playerState->Load(in, *b)) << size;
        EXPECT_EQ(b->playerState->moveSpeed, 0.0f) << size;
        EXPECT_EQ(b->playerState->flags, 0x2) << size;
    }
}

// The hooks reach the block: the physics world's save and load go through them.
TEST_F(PhysicsObjectSaveTest, HooksSaveAndLoadTheBlock)
{
    PhysicsObject* a = NewObject(1, 1.0f);
    a->SetMass(6.0f);
    Bytes buffer(4096);
    MemFile out;
    out.Attach(buffer.data(), 0, false, static_cast<int>(buffer.size()));
    ASSERT_TRUE(PhysicsObjectHooks::GetInstance()->SaveObject(a, out));
    buffer.resize(static_cast<size_t>(out.GetSize()));
    PhysicsObject* b = NewObject(1, 1.0f, Vector3(0.0f, 0.0f, 30.0f));
    MemFile in;
    in.Attach(buffer.data(), static_cast<int>(buffer.size()), false);
    in.Seek(8, 0);
    ASSERT_TRUE(PhysicsObjectHooks::GetInstance()->LoadObject(b, in));
    EXPECT_FLOAT_EQ(b->GetMass(), 6.0f);
}

// The hard deactivator holds the object's body until the object goes, which
// its flag tells the destructor: a loaded block without the flag keeps it.
TEST_F(PhysicsObjectSaveTest, HardDeactivatorFlagSurvivesALoad)
{
    PhysicsObject* plain = NewObject(1, 1.0f);
    const Bytes bytes = Save(plain);
    PhysicsObject* held = NewObject(1, 1.0f, Vector3(0.0f, 0.0f, 30.0f));
    held->SetHardDeactivator();
    ASSERT_TRUE(Load(held, bytes));
    EXPECT_TRUE(held->flags & PhysicsObject::FLAG_HARD_DEACTIVATOR);
    Entity* e = held->GetEntity();
    delete held;
    e->physicsObject = nullptr;
    for (int i = 0; i < 3; ++i)
        Step();
}
