/*
 * Checks the physics block of entity records and the move snapshots that players send. A crate
 * with a fake rigid body writes deltas against the previous frame, and identical physics
 * parameters are referenced by a shared id. Missiles carry a short MissileSnapshot in their
 * creation record and never update. PlayerMoveSnapshot is tested alone in its full, own-delta and
 * remote-delta forms, then inside player models. Server bodies come from `objects` and are changed
 * by the tests; records travel through the RecordEnds helpers, and client entities read them
 * against the matching client frame.
 */
#include "net/NetEntityRecordFixture.h"

#include "net/channel/MissileSnapshot.h"
#include "net/channel/PlayerMoveSnapshot.h"

namespace {

using Bytes_ = std::vector<uint8_t>;

// A replicated crate with a rigid body, placed where its body is.
class RigidBodies : public RecordEnds {
protected:
    // The body starts at the entity's own position and rotation, so an untouched body shows no
    // difference from the creation snapshot.
    RigidBodies() : crate(ENTITY_WORLDMESH)
    {
        crate.fileName = String("crates.mpk");
        crate.name = String("crate");
        crate.SetPosRot(Vector3(4.0f, 0.5f, 4.0f), Quaternion(1.0f, 0.0f, 0.0f, 0.0f));
        FakeObject& o = objects.Give(&crate);
        o.position = crate.GetPosition();
        o.rotation = crate.GetRotation();
        sent.entity = &crate;
    }

    // Tests change this fake body to produce deltas.
    FakeObject& Body() { return *objects.Of(&crate); }

    // Writes an update against the previous frame's snapshot and makes this
    // frame the base of the next.
    Bytes_ Next(bool* changed = nullptr)
    {
        // Each call owns a new frame in `frames`; the first call writes against serverBase, and
        // the second against frames[0].
        frames.emplace_back(new FrameRecord);
        frames.back()->info = new FrameInfo;
        FrameRecord& previous = frames.size() > 1 ? *frames[frames.size() - 2] : serverBase;
        return WriteUpdate(sent, *frames.back(), SnapshotOf(previous, 0), changed);
    }

    Entity crate;
    // Id 0 is the key that SnapshotOf(previous, 0) in Next uses.
    MeshNetEntity sent{0};
    std::vector<std::unique_ptr<FrameRecord>> frames;
};

TEST_F(RigidBodies, RestingBodyWritesNoDeltaAndItsUpdateIsWithdrawn)
{
    WriteCreate(sent, serverBase);
    bool changed = true;
    EXPECT_TRUE(Next(&changed).empty());
    EXPECT_FALSE(changed);
    // No bytes are sent, but the frame still stores a snapshot for the next delta to use as its
    // base.
    EXPECT_NE(SnapshotOf(*frames.back(), 0), nullptr);
}

TEST_F(RigidBodies, GravitySwitchedOffIsSentOnceAndTheClientKeepsItOff)
{
    MeshNetEntity received(0);
    ASSERT_TRUE(Read(received, WriteCreate(sent, serverBase), true, clientBase));
    ASSERT_TRUE(objects.Of(received.entity)->gravity);

    Body().gravity = false;
    Bytes_ off = Next();
    // Header 0x04, 0x08, then 0x20 as the only changed-field bit; the rotation test sees 0x02
    // there instead.
    EXPECT_EQ(off, (Bytes_{0x04, 0x08, 0x20}));
    ASSERT_TRUE(Read(received, off, false, clientFrame, &clientBase));
    EXPECT_FALSE(objects.Of(received.entity)->gravity);

    bool changed = true;
    // Gravity is still off and equals the previous snapshot, so nothing is sent.
    EXPECT_TRUE(Next(&changed).empty());
    EXPECT_FALSE(changed);
    // A frame without the record: the client re-applies its base.
    EXPECT_FALSE(objects.Of(received.entity)->gravity);
}

TEST_F(RigidBodies, PureYawCostsTheFlagsAndOneRotationByte)
{
    WriteCreate(sent, serverBase);
    Body().rotation.FromAxisAngle(1.0f, Vector3(0.0f, 1.0f, 0.0f));
    Bytes_ bytes = Next();
    // Header, 0x08, the rotation bit 0x02 and a single rotation byte.
    ASSERT_EQ(bytes.size(), 4u);
    EXPECT_EQ(bytes[1], 0x08);
    EXPECT_EQ(bytes[2], 0x02);
    EXPECT_LT(bytes[3], 127);
}

TEST_F(RigidBodies, DeltaFieldsEachUnderTheirBitAndReadBack)
{
    MeshNetEntity received(0);
    ASSERT_TRUE(Read(received, WriteCreate(sent, serverBase), true, clientBase));
    Body().position = Vector3(5.0f, 0.5f, 4.0f);
    Body().velocity = Vector3(1.0f, 0.0f, 0.0f);
    Body().angular = Vector3(0.0f, 2.0f, 0.0f);
    Body().group = 9;
    Bytes_ bytes = Next();
    ASSERT_GE(bytes.size(), 3u);
    // One bit for each of the four changed fields: position, velocity, angular velocity and group.
    EXPECT_EQ(bytes[2], 0x01 | 0x04 | 0x08 | 0x10);
    ASSERT_TRUE(Read(received, bytes, false, clientFrame, &clientBase));
    FakeObject& got = *objects.Of(received.entity);
    EXPECT_NEAR(got.position.x, 5.0f, 0.01f);
    // The tolerances allow for velocity and angular velocity coming back quantised.
    EXPECT_NEAR(got.velocity.x, 1.0f, 0.1f);
    EXPECT_NEAR(got.angular.y, 2.0f, 0.05f);
    EXPECT_EQ(got.group, 9);
}

TEST_F(RigidBodies, SameParametersShareOneSetAndAChangedMassGetsANewOne)
{
    Entity other(ENTITY_WORLDMESH);
    objects.Give(&other);
    MeshNetEntity second(1);
    second.entity = &other;
    // Little-endian 16-bit reference: bytes 0x01, 0x00 give 1.
    auto paramId = [](const Bytes_& bytes, size_t at) { return bytes[at] | (bytes[at + 1] << 8); };
    // Creation: header, id, two strings, scale, flags, kind, position,
    // rotation, string flag, then the parameter reference.
    auto paramAt = [](const Bytes_& bytes) {
        ByteReader r(bytes);
        r.U8();
        r.U16();
        r.NewString();
        r.NewString();
        // Scale 4, flags 4, kind 1, position 8, rotation 6 and the string flag 1.
        r.Skip(4 + 4 + 1 + 8 + 6 + 1);
        return r.at;
    };
    Bytes_ a = WriteCreate(sent, serverBase);
    Bytes_ b = WriteCreate(second, serverBase);
    // Both crates have the same default parameters, so both point to set 0.
    EXPECT_EQ(paramId(a, paramAt(a)), 0);
    EXPECT_EQ(paramId(b, paramAt(b)), 0);
    objects.Of(&other)->mass = 3.0f;
    Bytes_ c = WriteCreate(second, serverFrame);
    // A changed mass no longer matches set 0, so the next creation gets set 1.
    EXPECT_EQ(paramId(c, paramAt(c)), 1);

    // The client applies the set's mass.
    MeshNetEntity received(0);
    // The reference 0 in `a` is read before `c`, which refers to set 1.
    ASSERT_TRUE(Read(received, a, true, clientBase));
    FrameRecord f;
    f.info = new FrameInfo;
    MeshNetEntity heavy(1);
    ASSERT_TRUE(Read(heavy, c, true, f));
    EXPECT_EQ(objects.Of(heavy.entity)->mass, 3.0f);
}

// Missiles fly on both ends from their creation record on.
class Missiles : public RecordEnds {
protected:
    Missiles()
    {
        // The entity's position differs from missileState.position; the creation record sends the
        // entity's, which the client ends up with.
        rocket.SetPosRot(Vector3(1.0f, 2.0f, 3.0f), Quaternion(1.0f, 0.0f, 0.0f, 0.0f));
        FakeObject& o = objects.Give(&rocket);
        o.missile = true;
        o.missileState.position = Vector3(1.25f, 2.5f, 3.75f);
        o.missileState.velocity[0] = 1000;
        o.missileState.velocity[2] = -200;
        // Flag 4 makes the flight time travel; angular velocity stays zero, so bit 7 stays clear.
        o.missileState.flags = 1 | 4 | 32;
        o.missileState.flightTime = 250;
        o.missileState.friction = 0.1f;
        o.missileState.linearDamping = 0.2f;
        sent.entity = &rocket;
    }

    Model rocket;
    ModelNetEntity sent{2};
};

TEST_F(Missiles, CreationCarriesPlainPositionAndTheShortSnapshotAndCatchesUp)
{
    Bytes_ bytes = WriteCreate(sent, serverFrame);
    ByteReader r(bytes);
    r.U8();
    r.NewString();
    r.NewString();
    r.Skip(4 + 4);
    // Physics kind 3 marks a missile; the server snapshot stores the same kind.
    EXPECT_EQ(r.U8(), 3);
    EXPECT_EQ(r.F32(), 1.0f); // a missile's position is three floats
    EXPECT_EQ(r.F32(), 2.0f);
    EXPECT_EQ(r.F32(), 3.0f);
    r.Skip(6);
    EXPECT_EQ(r.U8(), 0); // animation flag
    EXPECT_EQ(r.U8(), 0); // no string
    r.U16();
    r.Skip(25);
    // The short snapshot starts here: three int16 velocity components, the flag byte, then the
    // flight time under flag 4, which makes 7 + 2 bytes as in the short-form test.
    EXPECT_EQ(static_cast<int16_t>(r.U16()), 1000);
    r.Skip(4);
    EXPECT_EQ(r.U8(), 1 | 4 | 32); // no angular velocity: bit 7 clear
    EXPECT_EQ(r.U16(), 250);       // flight time under flag 4
    EXPECT_EQ(r.Left(), 0u);
    EXPECT_EQ(SnapshotOf(serverFrame, 2)->physicsKind, 3);

    // The client is 3 physics steps past the base frame: 3 catch-up steps
    // of 1000 / 50 ms.
    client.stepsSinceBaseFrame = 3;
    ModelNetEntity received(2);
    ASSERT_TRUE(Read(received, bytes, true, clientFrame));
    FakeObject& got = *objects.Of(received.entity);
    EXPECT_TRUE(got.missile);
    EXPECT_EQ(got.missileSteps, 3);
    EXPECT_EQ(got.missileStepMs, 20u);
    EXPECT_EQ(got.missileState.velocity[0], 1000);
    EXPECT_EQ(got.missileState.flightTime, 250);
    EXPECT_EQ(got.missileState.gravityFactor, 1.5f);
    EXPECT_EQ(got.missileState.friction, 0.1f);
    // The client's missile starts at the record's plain floats, not at the server's 1.25, 2.5,
    // 3.75.
    EXPECT_EQ(got.missileState.position, Vector3(1.0f, 2.0f, 3.0f));

    // Missiles never send updates.
    bool changed = true;
    // Even with the frame's own snapshot as its base, a missile writes no update and reports no
    // change.
    EXPECT_TRUE(WriteUpdate(sent, serverBase, SnapshotOf(serverFrame, 2), &changed).empty());
    EXPECT_FALSE(changed);
}

TEST(MissileSnapshotForms, FlightTimeOnlyUnderFlagFourAndSpinOnlyWhenNotZero)
{
    struct Case {
        uint8_t flags;
        Vector3 spin;
        // Expected written size: 7 bytes (three int16 velocities and the flag byte), plus 2 for
        // the flight time under flag 4, plus 5 when the spin is not zero.
        size_t shortSize;
    };
    const Case cases[] = {
        {1, Vector3(0.0f, 0.0f, 0.0f), 7},
        {1 | 4, Vector3(0.0f, 0.0f, 0.0f), 9},
        {1, Vector3(0.0f, 3.0f, 0.0f), 7 + 5},
    };
    for (const Case& c : cases) {
        MissileSnapshot s;
        s.flags = c.flags;
        s.flightTime = 77;
        s.angularVelocity = c.spin;
        NetMessage msg(64);
        s.WriteShort(msg);
        // Before Finish, the position is the count of bytes written.
        EXPECT_EQ(static_cast<size_t>(msg.GetPosition()), c.shortSize) << int(c.flags);
        msg.Finish();
        msg.Rewind();
        MissileSnapshot back;
        back.ReadShort(msg);
        EXPECT_EQ(back.flags, c.flags);
        // Without flag 4 the flight time is not read and comes back as 0.
        EXPECT_EQ(back.flightTime, (c.flags & 4) ? 77 : 0);
        EXPECT_NEAR(back.angularVelocity.y, c.spin.y, 0.01f);
    }
}

// Every field has a distinct value, so a field out of place shows. msSinceExplosion is 10000,
// which needs 16 bits.
PlayerMoveSnapshot SomeMove()
{
    PlayerMoveSnapshot m;
    m.velocity[0] = 10;
    m.velocity[1] = -20;
    m.velocity[2] = 30;
    m.lastStepHeight = 4;
    m.position = Vector3(1.5f, 2.0f, -3.0f);
    m.speed = 600;
    m.msSinceLanded = 5;
    m.msSinceJumped = 6;
    m.msSinceExplosion = 10000;
    m.flags1 = 0x21;
    m.flags2 = 0x22;
    m.mpByte = 7;
    return m;
}

TEST(PlayerMoveSnapshotForms, FullFormIs28BytesInOrder)
{
    NetMessage msg(64);
    SomeMove().WriteFull(msg);
    Bytes_ b = Written(msg);
    // 28 = three int16 velocities 6 + step height 1 + position 12 + speed 2 + two ms bytes 2 +
    // explosion ms 2 + flags1, flags2 and the MP byte 3; the influence count is not written.
    ASSERT_EQ(b.size(), 28u);
    ByteReader r(b);
    EXPECT_EQ(static_cast<int16_t>(r.U16()), 10);
    EXPECT_EQ(static_cast<int16_t>(r.U16()), -20);
    EXPECT_EQ(static_cast<int16_t>(r.U16()), 30);
    EXPECT_EQ(r.U8(), 4);
    EXPECT_EQ(r.F32(), 1.5f);
    EXPECT_EQ(r.F32(), 2.0f);
    EXPECT_EQ(r.F32(), -3.0f);
    EXPECT_EQ(r.U16(), 600);
    EXPECT_EQ(r.U8(), 5);
    EXPECT_EQ(r.U8(), 6);
    EXPECT_EQ(r.U16(), 10000);
    EXPECT_EQ(r.U8(), 0x21);
    EXPECT_EQ(r.U8(), 0x22);
    EXPECT_EQ(r.U8(), 7);
}

TEST(PlayerMoveSnapshotForms, OwnDeltaByIntervalAndInfluence)
{
    PlayerMoveSnapshot base = SomeMove();
    base.influenceCount = 4;
    struct Case {
        const char* what;
        bool skipAllowed;
        uint32_t influence;
        bool moved;
        Bytes_ start; // leading bytes
        size_t size;
        uint32_t readInfluence;
    };
    // First case: skipping is allowed and the influence is unchanged, so only 0x01 goes even
    // though the position moved. Second case: no skip, so 0x01 is followed by the 7-byte state.
    // Third case: a changed influence sends the state with lead byte 0x10 in 11 bytes and reads
    // back a count of 1, not 5.
    const Case cases[] = {
        {"interval N, unchanged: the single byte 01", true, 4, true, {0x01}, 1, 0},
        {"interval 0, unchanged: bit 0 and the state", false, 4, false, {0x01, 5, 6}, 1 + 5 + 1, 0},
        {"interval N, influenced: the state", true, 5, true, {0x10}, 1 + 4 + 5 + 1, 1},
    };
    for (const Case& c : cases) {
        PlayerMoveSnapshot now = SomeMove();
        now.influenceCount = c.influence;
        if (c.moved)
            now.position.x = 2.5f;
        NetMessage msg(64);
        now.WriteOwnDelta(msg, base, c.skipAllowed);
        Bytes_ b = Written(msg);
        ASSERT_EQ(b.size(), c.size) << c.what;
        EXPECT_TRUE(std::equal(c.start.begin(), c.start.end(), b.begin())) << c.what;
        msg.Finish();
        msg.Rewind();
        PlayerMoveSnapshot got;
        got.ReadOwnDelta(msg, base, c.skipAllowed);
        EXPECT_EQ(got.influenceCount, c.readInfluence) << c.what;
        if (c.size > 1) {
            // In the second case the counts differ (4 against 0), yet equality holds, so == does
            // not compare the influence count.
            EXPECT_EQ(got, now) << c.what;
        }
    }
}

TEST(PlayerMoveSnapshotForms, ChangedMPByteAloneEndsWithFlags2Plus128AndTheByte)
{
    PlayerMoveSnapshot base = SomeMove();
    PlayerMoveSnapshot now = SomeMove();
    now.influenceCount = 1;
    now.mpByte = 9;
    NetMessage msg(64);
    now.WriteOwnDelta(msg, base, true);
    Bytes_ b = Written(msg);
    // The flags2 byte carries 0x80 (0x22 | 0x80 = 0xA2) to say an MP byte follows; 0x10, 0x27 is
    // 10000 little-endian.
    EXPECT_EQ(b, (Bytes_{0x00, 5, 6, 0x10, 0x27, 0x21, 0x22 | 0x80, 9}));
    msg.Finish();
    msg.Rewind();
    PlayerMoveSnapshot got;
    got.ReadOwnDelta(msg, base, true);
    // The reader removes the 0x80 marker from flags2.
    EXPECT_EQ(got.flags2, 0x22);
    EXPECT_EQ(got.mpByte, 9);
}

TEST(PlayerMoveSnapshotForms, RemoteDeltaCarriesAtMostTwentyBytes)
{
    PlayerMoveSnapshot base;
    PlayerMoveSnapshot now = SomeMove();
    NetMessage msg(64);
    now.WriteRemoteDelta(msg, base);
    Bytes_ b = Written(msg);
    ASSERT_EQ(b.size(), 20u);
    // Against a default base every field differs, yet bit 3 stays clear and the block stops at 20
    // bytes.
    EXPECT_EQ(b[0], 0xF7); // every bit but 3
    msg.Finish();
    msg.Rewind();
    PlayerMoveSnapshot got;
    got.ReadRemoteDelta(msg, base);
    EXPECT_EQ(got.position, now.position);
    EXPECT_EQ(got.velocity[2], 30);
    EXPECT_EQ(got.mpByte, 7);
    EXPECT_EQ(got.speed, 0); // not a remote field
}

// Players: a model with a player object.
class Players : public RecordEnds {
protected:
    Players()
    {
        for (Entity* e : {&me, &other}) {
            FakeObject& o = objects.Give(e);
            o.player = true;
            o.move = SomeMove();
            o.input.actions = 0x40;
            o.input.yaw = 1234;
            o.input.pitch = 99;
        }
        mine.entity = &me;
        theirs.entity = &other;
        // Marks `me` as the frame's player; the own-player tests set the same on each new frame
        // they write.
        serverFrame.info->player = &me;
    }

    Model me, other;
    ModelNetEntity mine{0};
    ModelNetEntity theirs{1};
};

TEST_F(Players, CreationBlockIsTheFullSnapshotAndActionsAndView)
{
    Bytes_ bytes = WriteCreate(theirs, serverBase);
    ModelNetEntity received(1);
    ASSERT_TRUE(Read(received, bytes, true, clientBase));
    FakeObject& got = *objects.Of(received.entity);
    EXPECT_TRUE(got.player);
    EXPECT_EQ(got.move, SomeMove());
    EXPECT_EQ(got.input.actions, 0x40u);
    EXPECT_EQ(got.input.yaw, 1234);
    // 28 + 8 bytes close the record.
    EXPECT_EQ(bytes.size() >= 36u, true);
}

TEST_F(Players, OwnPlayerUnchangedCostsTheSingleByteWithAnInterval)
{
    server.localPlayerSynchroInterval = 3;
    WriteCreate(mine, serverBase);
    serverFrame.frameNumber = 7; // not a multiple of 3
    Bytes_ bytes = WriteUpdate(mine, serverFrame, SnapshotOf(serverBase, 0));
    // Frame 7 is not a multiple of interval 3, so the own delta is the single byte 0x01.
    EXPECT_EQ(bytes, (Bytes_{0x05, 0x08, 0x01}));

    // Every third frame the controller counts as influenced: the state goes.
    FrameRecord third;
    third.info = new FrameInfo;
    third.info->player = &me;
    third.frameNumber = 9;
    Bytes_ full = WriteUpdate(mine, third, SnapshotOf(serverFrame, 0));
    ASSERT_GT(full.size(), 3u);
    // Frame 9 is a multiple of 3, so the state is sent and bit 0 is clear.
    EXPECT_EQ(full[2] & 0x01, 0);
}

TEST_F(Players, RemotePlayerBlockIsAtMost24BytesAndItsActionsReachTheClientAsZero)
{
    ModelNetEntity received(1);
    ASSERT_TRUE(Read(received, WriteCreate(theirs, serverBase), true, clientBase));
    FakeObject& body = *objects.Of(&other);
    body.move.position = Vector3(9.0f, 9.0f, 9.0f);
    body.move.velocity[0] = 1;
    body.move.velocity[1] = 2;
    body.move.velocity[2] = 3;
    body.move.mpByte = 1;
    Bytes_ bytes = WriteUpdate(theirs, serverFrame, SnapshotOf(serverBase, 1));
    EXPECT_EQ(bytes[1], 0x04);
    // The two bytes before the player block are dropped from the count.
    EXPECT_EQ(bytes.size() - 2, 24u);
    clientFrame.time = 4321;
    ASSERT_TRUE(Read(received, bytes, false, clientFrame, &clientBase));
    FakeObject& got = *objects.Of(received.entity);
    EXPECT_EQ(got.move.position, Vector3(9.0f, 9.0f, 9.0f));
    EXPECT_EQ(got.input.actions, 0u);
    EXPECT_EQ(got.input.yaw, 1234);
    // The model starts its prediction of the remote player from here.
    EXPECT_EQ(got.inputTime, 4321u);
}

TEST_F(Players, OwnPlayerMatchingThePredictionAppliesOnlyTheMPByte)
{
    ModelNetEntity received(0);
    ASSERT_TRUE(Read(received, WriteCreate(mine, serverBase), true, clientBase));
    // A changed influence count makes the update carry the full own state.
    objects.Of(&me)->move.influenceCount++;
    Bytes_ bytes = WriteUpdate(mine, serverFrame, SnapshotOf(serverBase, 0));
    struct Case {
        const char* what;
        bool predicted;
        const char* call;
        uint32_t replay;
    };
    const Case cases[] = {
        {"prediction equal", true, "mp", 0},
        {"prediction off", false, "move", 1},
    };
    for (const Case& c : cases) {
        FrameRecord frame;
        frame.info = new FrameInfo;
        // The frame's moveState is what the client predicted; in the second case its x is off by
        // 1.0, so the received state is applied and one replay is asked for.
        frame.moveState = SomeMove();
        if (!c.predicted)
            frame.moveState.position.x += 1.0f;
        objects.calls.clear();
        ASSERT_TRUE(Read(received, bytes, false, frame, &clientBase)) << c.what;
        EXPECT_EQ(objects.calls, std::vector<std::string>{c.call}) << c.what;
        EXPECT_EQ(frame.info->replay, c.replay) << c.what;
    }
}

TEST_F(Players, RepeatedCreationOfABoundPlayerMakesNoBodyButAppliesTheStateAgain)
{
    other.SetSynchroString("player");
    ModelNetEntity received(1);
    ASSERT_TRUE(Read(received, WriteCreate(theirs, serverBase), true, clientBase));
    EXPECT_EQ(clientHost.messages, (std::vector<std::string>{"ENTITY_CREATE:player", "PO_CREATE+object:player"}));
    clientHost.messages.clear();
    objects.calls.clear();
    objects.Of(&other)->move.speed = 700;
    FrameRecord serverAgain, clientAgain;
    serverAgain.info = new FrameInfo;
    clientAgain.info = new FrameInfo;
    ASSERT_TRUE(Read(received, WriteCreate(theirs, serverAgain), true, clientAgain));
    // A second creation of the bound player makes no body, sends no messages and leaves the count
    // of made models at 1; only the move state is applied, so speed 700 arrives.
    EXPECT_TRUE(clientHost.messages.empty());
    EXPECT_EQ(objects.calls, std::vector<std::string>{"move"});
    EXPECT_EQ(objects.Of(received.entity)->move.speed, 700);
    EXPECT_EQ(clientHost.made.size(), 1u);
}

} // namespace
