// A ragdoll's save-stream sections: the byte layout read back field by
// field, a round trip into a second ragdoll of the same build, and loads
// that must change nothing (every cut of a section, another body count,
// another record kind, a wrong token).
#include "core/SaveToken.h"
#include "fs/MemFile.h"
#include "physics/objects/ObjectAction.h"
#include "physics/world/havokCollisionListener.h"

#include "physics/ByteCursor.h"
#include "physics/PhysicsObjectTestUtil.h"
#include "physics/RagdollTestUtil.h"

#include <cstring>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

template <class Writer>
Bytes Write(Writer write)
{
    Bytes buffer(8192);
    MemFile out;
    out.Attach(buffer.data(), 0, false, static_cast<int>(buffer.size()));
    EXPECT_TRUE(write(out));
    buffer.resize(static_cast<size_t>(out.GetSize()));
    return buffer;
}

Bytes SaveFull(HavokRagdoll* r)
{
    return Write([r](Stream& s) { return r->SaveRagdoll(s); });
}

Bytes SaveGroups(HavokRagdoll* r)
{
    return Write([r](Stream& s) { return r->SaveRagdollCollisionGroups(s); });
}

bool LoadFull(HavokRagdoll* r, Bytes bytes)
{
    MemFile in;
    in.Attach(bytes.data(), static_cast<int>(bytes.size()), false);
    return r->LoadRagdoll(in);
}

bool LoadGroups(HavokRagdoll* r, Bytes bytes)
{
    MemFile in;
    in.Attach(bytes.data(), static_cast<int>(bytes.size()), false);
    return r->LoadRagdollCollisionGroups(in);
}

// Everything a load may change.
struct Fingerprint {
    std::vector<float> values;
    explicit Fingerprint(HavokRagdoll* r)
    {
        for (int i = 0; i < r->bodies.Count(); ++i) {
            const RagdollBody& rec = r->bodies[i];
            const KitBody* b = rec.body;
            for (const Vector3& v : {b->GetPosition(), b->GetLinearVelocity(), b->GetAngularVelocity()})
                values.insert(values.end(), {v.x, v.y, v.z});
            values.insert(values.end(), {b->GetRotation().w, b->GetMass(), b->GetFriction(), b->GetRestitution(),
                                         b->GetLinearDamping(), b->GetAngularDamping(), b->GetInertiaLocal()(1, 1),
                                         static_cast<float>(rec.flags), static_cast<float>(b->GetFilterInfo()),
                                         b->IsKeyframed() ? 1.0f : 0.0f, b->IsInWorld() ? 1.0f : 0.0f,
                                         rec.listener ? 1.0f : 0.0f, rec.gravity ? 1.0f : 0.0f});
        }
        values.insert(values.end(), {static_cast<float>(r->flags), r->linearDamping, r->angularDamping,
                                     r->inertiaScale});
        for (int i = 0; i < r->constraints.Count(); ++i) {
            const KitConstraint* c = r->constraints[i].constraint;
            values.insert(values.end(), {c->GetWorld() ? 1.0f : 0.0f, c->IsBroken() ? 1.0f : 0.0f,
                                         c->GetBreakingThreshold(), c->GetRecord() ? c->GetRecord()->pivotA.x : 0.0f});
        }
        for (int i = 0; i < r->actions.Count(); ++i)
            values.push_back(r->actions[i].action->GetWorld() ? 1.0f : 0.0f);
    }
    bool operator==(const Fingerprint& o) const { return values == o.values; }
};

class RagdollSave : public PhysicsObjectTest {
protected:
    void SetUp() override
    {
        PhysicsObjectTest::SetUp();
        model = BuildTestRagdoll(Level(), world, Vector3(0.0f, 5.0f, 0.0f));
        other = BuildTestRagdoll(Level(), world, Vector3(0.0f, 5.0f, 3.0f));
        ragdoll = RagdollOf(model);
        target = RagdollOf(other);
    }
    void TearDown() override
    {
        DeleteTestRagdoll(world, model);
        DeleteTestRagdoll(world, other);
        PhysicsObjectTest::TearDown();
    }

    // A ragdoll with something in every field: enabled, a listener on body
    // 1, body 0 pinned, body 4 in group 12, velocities, damping, a broken
    // wrapper, the spring out of the world, zero gravity, frozen flag kept
    // off.
    void Dress(HavokRagdoll* r)
    {
        EnableTestRagdoll(r);
        r->EnableCollisionsToRagdoll(TestRagdollJoint(1), 0.25f, 2.0f, 30.0f);
        r->SetPinnedJoint(TestRagdollJoint(0), true);
        r->bodies[4].SetGroup(12);
        r->bodies[4].body->SetFilterInfo(12);
        r->ApplyVelocitiesToJoint(TestRagdollJoint(2), Vector3(1.0f, 2.0f, 3.0f), Vector3(0.0f, 0.5f, 0.0f));
        r->SetRagdollLinearDamping(0.2f);
        r->SetRagdollAngularDamping(0.4f);
        r->ScaleInertiaTensor(2.0f);
        r->bodies[3].body->SetMass(6.0f);
        r->SetRagdollFriction(0.9f);
        r->constraints[0].constraint->SetBroken(true);
        Level().GetKitWorld()->RemoveAction(r->actions[2].action);
        r->SetRagdollGravity(Vector3(0.0f, 0.0f, 0.0f));
    }

    Model* model = nullptr;
    Model* other = nullptr;
    HavokRagdoll* ragdoll = nullptr;
    HavokRagdoll* target = nullptr;
};

TEST_F(RagdollSave, FullSectionLayout)
{
    Dress(ragdoll);
    const Bytes bytes = SaveFull(ragdoll);
    ByteCursor c{bytes};
    EXPECT_EQ(c.U16(), 24137);
    ASSERT_EQ(c.U32(), 5u);
    EXPECT_EQ(c.Vec(), ragdoll->bodies[0].body->GetPosition());
    c.at += 4 * 12;
    // Rotations x, y, z, w in the engine's convention.
    const Quaternion q = ragdoll->bodies[0].body->GetRotation();
    EXPECT_EQ(c.F32(), q.x);
    c.at += 8;
    EXPECT_EQ(c.F32(), q.w);
    c.at += 4 * 16;
    c.at += 2 * 12; // linear velocities of bodies 0 and 1
    EXPECT_EQ(c.Vec(), Vector3(1.0f, 2.0f, 3.0f));
    c.at += 2 * 12 + 2 * 12;
    EXPECT_EQ(c.Vec(), Vector3(0.0f, 0.5f, 0.0f));
    c.at += 2 * 12;
    EXPECT_EQ((std::vector<uint8_t>{c.U8(), c.U8(), c.U8(), c.U8(), c.U8()}),
              (std::vector<uint8_t>{1, 0, 0, 0, 0}));
    // Per body: listener (body 1 only), mass, group, material, inertia, active.
    for (int i = 0; i < 5; ++i) {
        const int8_t hasListener = static_cast<int8_t>(c.U8());
        EXPECT_EQ(hasListener, i == 1 ? 1 : 0) << i;
        if (hasListener) {
            EXPECT_EQ(c.F32(), 0.25f);
            EXPECT_EQ(c.F32(), 2.0f);
            EXPECT_EQ(c.F32(), 30.0f);
        }
        EXPECT_EQ(c.F32(), ragdoll->bodies[i].body->GetMass()) << i;
        EXPECT_EQ(c.U8(), i == 4 ? 12 : RAGDOLL_GROUP_DEFAULT) << i;
        EXPECT_FLOAT_EQ(c.F32(), 0.9f);
        EXPECT_EQ(c.F32(), ragdoll->bodies[i].body->GetRestitution());
        const KitMatrix3 inertia = ragdoll->bodies[i].body->GetInertiaLocal();
        for (int column = 0; column < 3; ++column)
            EXPECT_EQ(c.Vec(), inertia.Column(column));
        EXPECT_EQ(c.U8(), ragdoll->bodies[i].body->IsActive() ? 1 : 0);
    }
    EXPECT_FLOAT_EQ(c.F32(), 0.2f);
    EXPECT_FLOAT_EQ(c.F32(), 0.4f);
    EXPECT_FLOAT_EQ(c.F32(), 2.0f);
    // Constraint 0: wrapped ball: kind 14, broken, threshold, pivots, in world.
    EXPECT_EQ(c.U8(), 14);
    EXPECT_EQ(c.U8(), 1);
    EXPECT_EQ(c.F32(), 1e6f);
    for (float expected : {0.3f, 0.0f, 0.0f, 0.0f, -0.3f, 0.0f, 0.0f, 0.0f})
        EXPECT_NEAR(c.F32(), expected, 1e-6f);
    EXPECT_EQ(c.U8(), 1);
    // Constraint 1: plain ball: kind 4, pivots, in world.
    EXPECT_EQ(c.U8(), 4);
    c.at += 32;
    EXPECT_EQ(c.U8(), 1);
    // Actions: one-body dashpot (no pivots), two-body dashpot, the spring out.
    EXPECT_EQ(c.U8(), 0);
    EXPECT_EQ(c.U8(), 1);
    EXPECT_EQ(c.U8(), 1);
    EXPECT_EQ(c.U8(), 0);
    EXPECT_EQ(c.U8(), 2);
    EXPECT_NEAR(c.F32(), 0.3f, 1e-6f);
    c.at += 28;
    EXPECT_EQ(c.U8(), 1);
    EXPECT_EQ(c.U8(), 2);
    EXPECT_EQ(c.U8(), 0);
    EXPECT_EQ(c.U8(), RAGDOLL_ENABLED | RAGDOLL_MOVED_BY_EXPLOSIONS);
    EXPECT_EQ(c.Vec(), Vector3(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(c.at, bytes.size());
}

TEST_F(RagdollSave, CollisionGroupSectionLayout)
{
    ragdoll->EnableCollisionsToRagdoll(TestRagdollJoint(3), 0.5f, 1.0f, 0.0f);
    ragdoll->bodies[0].SetGroup(20);
    const Bytes bytes = SaveGroups(ragdoll);
    ByteCursor c{bytes};
    EXPECT_EQ(c.U16(), 24137);
    EXPECT_EQ(c.U32(), 5u);
    const std::vector<int> groups = {20, 6, 6, 6, 6};
    for (int i = 0; i < 5; ++i) {
        ASSERT_EQ(c.U8(), i == 3 ? 1 : 0);
        if (i == 3) {
            EXPECT_EQ((std::vector<float>{c.F32(), c.F32(), c.F32()}), (std::vector<float>{0.5f, 1.0f, 0.0f}));
        }
        EXPECT_EQ(c.U8(), groups[static_cast<size_t>(i)]);
    }
    EXPECT_EQ(c.at, bytes.size());
    // 2 + 4 + 5 x (1 + 1) + 12.
    EXPECT_EQ(bytes.size(), 28u);
}

// What one ragdoll saves, another of the same build takes up in full: its
// next save is byte for byte the same.
TEST_F(RagdollSave, RoundTripIntoASecondRagdoll)
{
    Dress(ragdoll);
    ragdoll->flags |= RAGDOLL_FROZEN;
    ragdoll->SetHardDeactivator();
    ragdoll->MoveAllJoints(Vector3(0.0f, 0.0f, 3.0f)); // onto the target's row
    const Bytes saved = SaveFull(ragdoll);
    ASSERT_TRUE(LoadFull(target, saved));
    EXPECT_EQ(SaveFull(target), saved);
    EXPECT_TRUE(target->flags & RAGDOLL_ENABLED);
    EXPECT_TRUE(target->flags & RAGDOLL_FROZEN);
    EXPECT_TRUE(target->flags & RAGDOLL_HARD_DEACTIVATOR);
    ASSERT_NE(target->bodies[1].listener, nullptr);
    EXPECT_NE(target->bodies[0].gravity, nullptr) << "zero gravity: one gravity action per body";
    EXPECT_EQ(target->bodies[4].body->GetFilterInfo(), 12u);
    EXPECT_TRUE(target->constraints[0].constraint->IsBroken());
    EXPECT_EQ(target->actions[2].action->GetWorld(), nullptr);
    EXPECT_FLOAT_EQ(target->bodies[2].body->GetLinearDamping(), 0.2f);

    // Saved with the world's gravity: the gravity actions go again.
    ragdoll->SetRagdollGravity(Level().GetKitWorld()->GetGravity());
    ASSERT_TRUE(LoadFull(target, SaveFull(ragdoll)));
    EXPECT_EQ(target->bodies[0].gravity, nullptr);

    ragdoll->bodies[2].SetGroup(15);
    ASSERT_TRUE(LoadGroups(target, SaveGroups(ragdoll)));
    EXPECT_EQ(target->bodies[2].Group(), 15);
    EXPECT_EQ(target->bodies[2].body->GetFilterInfo(), 15u);
}

// Every cut of a section answers false and leaves the ragdoll as it was.
TEST_F(RagdollSave, EveryCutChangesNothing)
{
    Dress(ragdoll);
    const Bytes full = SaveFull(ragdoll);
    const Bytes groups = SaveGroups(ragdoll);
    const Fingerprint before(target);
    for (size_t n = 0; n < full.size(); ++n) {
        EXPECT_FALSE(LoadFull(target, Bytes(full.begin(), full.begin() + static_cast<long>(n)))) << n;
        ASSERT_TRUE(Fingerprint(target) == before) << "full section cut at " << n;
    }
    for (size_t n = 0; n < groups.size(); ++n) {
        EXPECT_FALSE(LoadGroups(target, Bytes(groups.begin(), groups.begin() + static_cast<long>(n)))) << n;
        ASSERT_TRUE(Fingerprint(target) == before) << "group section cut at " << n;
    }
}

TEST_F(RagdollSave, ForeignSectionsAreRefusedUnchanged)
{
    Dress(ragdoll);
    const Bytes saved = SaveFull(ragdoll);
    const Fingerprint before(target);
    struct Case {
        const char* what;
        size_t at;
        uint8_t value;
    };
    // The constraint block starts after 2 + 4 + 5 x 53 (positions .. pinned),
    // the per-body block (5 x 51 + 12 for the listener) and 12 of damping.
    const size_t constraints = 2 + 4 + 5 * 53 + 5 * 51 + 12 + 12;
    const Case cases[] = {
        {"wrong token", 0, 0x48},
        {"another body count", 2, 4},
        {"another constraint kind", constraints, 4},
        {"another action kind", constraints + 1 + 1 + 4 + 32 + 1 + 1 + 32 + 1, 1},
        {"a dashpot with another body count", constraints + 1 + 1 + 4 + 32 + 1 + 1 + 32 + 1 + 1, 2},
    };
    for (const Case& c : cases) {
        Bytes forged = saved;
        ASSERT_LT(c.at, forged.size());
        forged[c.at] = c.value;
        EXPECT_FALSE(LoadFull(target, forged)) << c.what;
        EXPECT_TRUE(Fingerprint(target) == before) << c.what;
    }
    // A count of 6 with a sixth body's worth of bytes is refused as well.
    Bytes longer = saved;
    longer[2] = 6;
    longer.resize(longer.size() + 200, 0);
    EXPECT_FALSE(LoadFull(target, longer));
    EXPECT_TRUE(Fingerprint(target) == before);
}

TEST_F(RagdollSave, SavedMassZeroKeepsAndAPinnedByteOfTwoPins)
{
    EnableTestRagdoll(ragdoll);
    Bytes saved = SaveFull(ragdoll);
    // Pinned bytes after 2 + 4 + 5 x (12 + 16 + 12 + 12); body 0's mass after
    // its has-listener byte.
    const size_t pinned = 2 + 4 + 5 * 52;
    saved[pinned + 3] = 2;
    const size_t mass = pinned + 5 + 1;
    std::memset(&saved[mass], 0, 4);
    const float massBefore = target->bodies[0].body->GetMass();
    ASSERT_TRUE(LoadFull(target, saved));
    EXPECT_EQ(target->bodies[0].body->GetMass(), massBefore);
    EXPECT_TRUE(target->bodies[3].body->IsKeyframed());
    EXPECT_FALSE(target->bodies[2].body->IsKeyframed());
}

// The group section is applied to the ragdoll's own bodies whatever its count says.
TEST_F(RagdollSave, GroupSectionIgnoresItsCount)
{
    Bytes groups = SaveGroups(ragdoll);
    groups[2] = 99;
    groups[6 + 2 * 4 + 1] = 9;
    ASSERT_TRUE(LoadGroups(target, groups));
    EXPECT_EQ(target->bodies[4].Group(), 9);
    groups[0] = 0;
    EXPECT_FALSE(LoadGroups(target, groups));
}

} // namespace
