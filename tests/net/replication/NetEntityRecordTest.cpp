/*
 * Tests how entity records are written and read. It covers the entity header, the create and
 * update records of MeshNetEntity against the fake host and physics objects of the RecordEnds
 * fixture, and NetManager's record list. WriteCreate and WriteUpdate encode a record on the server
 * and store its snapshot in a server frame. Read applies the bytes on the client into a client
 * frame, checked against an optional base frame, and either builds the entity by its file and mesh
 * names or binds the client's own level object by physics-object id. Each frame gets its own
 * FrameInfo because snapshots are kept per frame.
 */
#include "net/NetEntityRecordFixture.h"

#include <algorithm>
#include <cmath>

#include "net/manager/NetManager.h"

namespace {

using Bytes_ = std::vector<uint8_t>;

TEST(NetEntityHeader, ValuesAndBytes)
{
    struct Case {
        int32_t netId;
        int entityClass;
        Bytes_ bytes;
    };
    // Small ids fit the header in one byte; id 31 already needs two.
    const Case cases[] = {
        {0, 0, {0x04}},
        {30, 1, {0x7D}},
        {31, 0, {0x80, 0x01}},
    };
    for (const Case& c : cases) {
        NetMessage msg(16);
        WriteEntityHeader(msg, c.netId, c.entityClass);
        EXPECT_EQ(Written(msg), c.bytes) << c.netId;
        msg.Finish();
        msg.Rewind();
        // The outputs start at -5 so that a read which fails to set them is caught.
        int32_t id = -5;
        int cls = -5;
        ASSERT_TRUE(ReadEntityHeader(msg, id, cls));
        EXPECT_EQ(id, c.netId);
        EXPECT_EQ(cls, c.entityClass);
    }
    // Class 2 names no record kind.
    NetMessage bad(16);
    // Writing class 2 succeeds, but reading it back is refused.
    WriteEntityHeader(bad, 3, 2);
    bad.Finish();
    bad.Rewind();
    int32_t id;
    int cls;
    EXPECT_FALSE(ReadEntityHeader(bad, id, cls));
}

class MeshRecords : public RecordEnds {
protected:
    MeshRecords() : mesh(ENTITY_WORLDMESH)
    {
        mesh.fileName = String("levels/crates.mpk");
        mesh.name = String("crate");
        // Together these flags make 0x280, the value later read back from the record and from the
        // client's entity.
        mesh.flags = 0x80 | 0x200;
        mesh.SetPosRot(Vector3(1.0f, 2.0f, 3.0f), Quaternion(1.0f, 0.0f, 0.0f, 0.0f));
        sent.entity = &mesh;
    }

    Entity mesh;
    // The sent record has id 0 and points at the fixture's mesh.
    MeshNetEntity sent{0};
};

TEST_F(MeshRecords, WithoutPhysicsObjectSendsNoIdAndKindZeroAndIsCreatedByName)
{
    Bytes_ bytes = WriteCreate(sent, serverFrame);
    ByteReader r(bytes);
    EXPECT_EQ(r.U8(), 0x04);
    // 0xFFFF stands in for the physics-object id when the mesh has no physics object.
    EXPECT_EQ(r.U16(), 0xFFFF);
    EXPECT_EQ(r.NewString(), "levels/crates.mpk");
    EXPECT_EQ(r.NewString(), "crate");
    EXPECT_EQ(r.F32(), 1.0f);
    EXPECT_EQ(r.U32(), 0x280u);
    EXPECT_EQ(r.U8(), 0); // kind
    // Skips 8 bytes of position and 6 of rotation to reach the synchronisation string's length
    // byte.
    r.Skip(8 + 6);
    EXPECT_EQ(r.U8(), 0); // no synchronisation string
    EXPECT_EQ(r.Left(), 0u);
    const EntitySnapshot* s = SnapshotOf(serverFrame, 0);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->physicsKind, 0);

    MeshNetEntity received(0);
    ASSERT_TRUE(Read(received, bytes, true, clientFrame));
    ASSERT_EQ(clientHost.made.size(), 1u);
    // Bit 7 of the flags asks for a unique mesh.
    EXPECT_EQ(clientHost.made[0], "1:levels/crates.mpk:crate:1.000000:1");
    ASSERT_NE(received.entity, nullptr);
    EXPECT_EQ(clientHost.added, std::vector<Entity*>{received.entity});
    EXPECT_EQ(received.entity->flags, 0x280u);
    EXPECT_NEAR(received.entity->GetPosition().y, 2.0f, 0.01f);
    // A mesh made by its names is not entered in the entity-to-id map.
    EXPECT_TRUE(clientHost.ids.empty());
    EXPECT_NE(SnapshotOf(clientFrame, 0), nullptr);
}

// The scale goes in the record's scale field (2.000000 in the made string), and the rotation
// arrives without it. The comparison uses |dot| because q and -q are the same rotation.
TEST_F(MeshRecords, ScaledMeshSendsItsRotationWithoutTheScale)
{
    Quaternion yaw;
    yaw.FromAxisAngle(0.5f, Vector3(0.0f, 1.0f, 0.0f));
    mesh.SetScale(2.0f);
    mesh.SetPosRot(Vector3(1.0f, 2.0f, 3.0f), yaw);
    Bytes_ bytes = WriteCreate(sent, serverFrame);
    MeshNetEntity received(0);
    ASSERT_TRUE(Read(received, bytes, true, clientFrame));
    EXPECT_EQ(clientHost.made[0], "1:levels/crates.mpk:crate:2.000000:1");
    Quaternion got = received.entity->GetRotation();
    EXPECT_NEAR(std::fabs(got.Dot(yaw)), 1.0f, 1e-3f);
}

TEST_F(MeshRecords, MeshThatCannotBeMadeFailsItsRecord)
{
    Bytes_ bytes = WriteCreate(sent, serverFrame);
    // The host now refuses to make meshes, so the read fails, nothing is added and no client
    // snapshot is kept.
    clientHost.canCreate = false;
    MeshNetEntity received(0);
    EXPECT_FALSE(Read(received, bytes, true, clientFrame));
    EXPECT_EQ(received.entity, nullptr);
    EXPECT_TRUE(clientHost.added.empty());
    EXPECT_EQ(SnapshotOf(clientFrame, 0), nullptr);
}

// A level mesh with a movable physics object: the client binds its own copy
// of the level's mesh by the object's id.
TEST_F(MeshRecords, LevelMeshIsBoundByObjectIdAndARepeatNeitherRebindsNorRecreates)
{
    FakeObject& body = objects.Give(&mesh);
    body.netId = 5;
    body.position = mesh.GetPosition();
    mesh.SetSynchroString("crate");
    Bytes_ bytes = WriteCreate(sent, serverFrame);
    ByteReader r(bytes);
    r.U8();
    // The body's id 5 replaces the 0xFFFF of a mesh without a physics object.
    EXPECT_EQ(r.U16(), 5);

    Entity levelCopy(ENTITY_WORLDMESH);
    objects.Give(&levelCopy);
    // The client knows level object 5, so the record binds to levelCopy instead of making a mesh.
    objects.levelObjects[5] = &levelCopy;
    MeshNetEntity received(0);
    ASSERT_TRUE(Read(received, bytes, true, clientFrame));
    EXPECT_EQ(received.entity, &levelCopy);
    EXPECT_TRUE(clientHost.made.empty());
    // Unlike a mesh made by its names, a bound copy is entered in the entity-to-id map under
    // record id 0.
    EXPECT_EQ(clientHost.ids[&levelCopy], 0);
    // The bound copy already has its body: none is made, its parameters are set.
    EXPECT_TRUE(std::find(objects.calls.begin(), objects.calls.end(), "create") == objects.calls.end());
    EXPECT_EQ(clientHost.messages, (std::vector<std::string>{"ENTITY_CREATE:crate", "PO_CREATE+object:crate"}));

    // The repeat (the server has not seen the first confirmed) moves the
    // entity, not its body, and sends nothing.
    objects.calls.clear();
    clientHost.messages.clear();
    mesh.SetPosRot(Vector3(7.0f, 2.0f, 3.0f), Quaternion(1.0f, 0.0f, 0.0f, 0.0f));
    // The body's position is moved away so the check below can show that the repeat does not touch
    // it.
    objects.Of(&levelCopy)->position = Vector3(-1.0f, -1.0f, -1.0f);
    FrameRecord later;
    later.info = new FrameInfo;
    FrameRecord serverLater;
    serverLater.info = new FrameInfo;
    ASSERT_TRUE(Read(received, WriteCreate(sent, serverLater), true, later));
    EXPECT_EQ(received.entity, &levelCopy);
    EXPECT_NEAR(levelCopy.GetPosition().x, 7.0f, 0.01f);
    EXPECT_EQ(objects.Of(&levelCopy)->position.x, -1.0f);
    EXPECT_TRUE(objects.calls.empty());
    EXPECT_TRUE(clientHost.messages.empty());
    EXPECT_TRUE(clientHost.made.empty());
}

TEST_F(MeshRecords, ObjectIdNamingNoLevelObjectFallsBackToTheNames)
{
    // Id 9 has no level object on the client, so the mesh is made by its names.
    objects.Give(&mesh).netId = 9;
    MeshNetEntity received(0);
    ASSERT_TRUE(Read(received, WriteCreate(sent, serverFrame), true, clientFrame));
    EXPECT_EQ(clientHost.made.size(), 1u);
    EXPECT_NE(received.entity, nullptr);
    // Its body came with the record.
    EXPECT_NE(objects.Of(received.entity), nullptr);
}

TEST_F(MeshRecords, UnchangedEntityWithdrawsItsUpdateButLeavesItsSnapshot)
{
    WriteCreate(sent, serverBase);
    bool changed = true;
    // `changed` starts true so that clearing it is observable.
    Bytes_ bytes = WriteUpdate(sent, serverFrame, SnapshotOf(serverBase, 0), &changed);
    EXPECT_FALSE(changed);
    EXPECT_TRUE(bytes.empty());
    // Even a withdrawn update leaves this frame a snapshot, which later updates use as their base.
    const EntitySnapshot* left = SnapshotOf(serverFrame, 0);
    ASSERT_NE(left, nullptr);
    EXPECT_EQ(left->position, mesh.GetWorldPosition());

    // Moving only: bit 4 and the packed position.
    mesh.SetPosition(Vector3(1.5f, 2.0f, 3.0f));
    FrameRecord next;
    next.info = new FrameInfo;
    bytes = WriteUpdate(sent, next, left, &changed);
    EXPECT_TRUE(changed);
    // 10 bytes: the header, the flag byte with bit 4 (0x10), and 8 bytes of packed position.
    ASSERT_EQ(bytes.size(), 10u);
    EXPECT_EQ(bytes[0], 0x04);
    EXPECT_EQ(bytes[1], 0x10);
}

// Gaining or losing the physics object since the base frame.
TEST_F(MeshRecords, GainedObjectSendsTheFullBlockAndLostOneThePlacement)
{
    MeshNetEntity received(0);
    // The client base holds kind 0, so the update below is read against a base without a physics
    // object.
    ASSERT_TRUE(Read(received, WriteCreate(sent, serverBase), true, clientBase)); // kind 0
    FakeObject& body = objects.Give(&mesh);
    body.position = mesh.GetPosition();
    Bytes_ gained = WriteUpdate(sent, serverFrame, SnapshotOf(serverBase, 0));
    ByteReader r(gained);
    EXPECT_EQ(r.U8(), 0x04);
    EXPECT_EQ(r.U8(), 0x01);
    EXPECT_EQ(r.U8(), 1); // rigid body
    r.Skip(2 + 25);       // a new parameter set
    r.Skip(8 + 6 + 4);    // position, rotation, velocity
    EXPECT_EQ(r.U8(), 0); // angular velocity: the zero tag
    EXPECT_EQ(r.Left(), 0u);
    EXPECT_EQ(SnapshotOf(serverFrame, 0)->physicsKind, 1);

    ASSERT_TRUE(Read(received, gained, false, clientFrame, &clientBase));
    ASSERT_NE(objects.Of(received.entity), nullptr);
    EXPECT_EQ(SnapshotOf(clientFrame, 0)->physicsKind, 1);

    // Lost again: bit 1 with position and rotation, whether or not they moved.
    objects.objects.erase(&mesh);
    FrameRecord next;
    next.info = new FrameInfo;
    Bytes_ lost = WriteUpdate(sent, next, SnapshotOf(serverFrame, 0));
    // Header, flag byte, 8 bytes of position and 6 of rotation: 16 bytes.
    ASSERT_EQ(lost.size(), 1u + 1u + 8u + 6u);
    // 0x02 marks the lost object; 0x10 and 0x20 carry position and rotation even though neither
    // changed.
    EXPECT_EQ(lost[1], 0x02 | 0x10 | 0x20);
    FrameRecord clientNext;
    clientNext.info = new FrameInfo;
    ASSERT_TRUE(Read(received, lost, false, clientNext, &clientFrame));
    EXPECT_EQ(objects.Of(received.entity), nullptr);
    EXPECT_EQ(SnapshotOf(clientNext, 0)->physicsKind, 0);
}

// Malformed or out-of-protocol updates are refused, nothing further applied.
TEST_F(MeshRecords, ClientRefusesUpdatesItCannotReadAgainstItsBase)
{
    MeshNetEntity received(0);
    ASSERT_TRUE(Read(received, WriteCreate(sent, serverBase), true, clientBase)); // kind 0
    struct Case {
        const char* what;
        Bytes_ bytes;
        bool baseHolds;
    };
    // The first case reads against an empty base. The others read against a base of kind 0, so a
    // kind under bit 0 that is unknown or 0, and rigid or remote-player data, all mismatch it.
    const Case cases[] = {
        {"no base snapshot of the id", {0x04, 0x10, 0, 0, 0, 0, 0, 0, 0, 0}, false},
        {"unknown kind under bit 0", {0x04, 0x01, 0x07}, true},
        {"kind 0 under bit 0", {0x04, 0x01, 0x00}, true},
        {"rigid delta against a base without object", {0x04, 0x08, 0x00}, true},
        {"remote player against a base without object", {0x04, 0x04, 0x00, 0, 0, 0, 0}, true},
    };
    for (const Case& c : cases) {
        FrameRecord emptyBase;
        emptyBase.info = new FrameInfo;
        FrameRecord frame;
        frame.info = new FrameInfo;
        EXPECT_FALSE(Read(received, c.bytes, false, frame, c.baseHolds ? &clientBase : &emptyBase)) << c.what;
        // A refused record stores no snapshot in its frame.
        EXPECT_EQ(frame.info->snapshots, nullptr) << c.what;
    }
}

// The synchronisation string: ENTITY_CREATE and ENTITY_DELETE only when it
// is set and not empty.
TEST_F(MeshRecords, SynchronisationStringDecidesTheGameMessages)
{
    struct Case {
        const char* text; // null: unset
        std::vector<std::string> messages;
    };
    // An unset string and an empty one behave the same: no game messages.
    const Case cases[] = {
        {nullptr, {}},
        {"", {}},
        {"crate", {"ENTITY_CREATE:crate", "ENTITY_DELETE:crate"}},
    };
    for (const Case& c : cases) {
        mesh.SetSynchroString(c.text);
        clientHost.messages.clear();
        clientHost.doomed.clear();
        FrameRecord frame;
        frame.info = new FrameInfo;
        // This record is given the host, so OnDelete reports to it.
        MeshNetEntity received(0, &clientHost);
        ASSERT_TRUE(Read(received, WriteCreate(sent, serverFrame), true, frame));
        Entity* made = received.entity;
        received.OnDelete();
        EXPECT_EQ(clientHost.messages, c.messages) << (c.text ? c.text : "(unset)");
        // The entity is handed to the host for deletion whatever the string, and the record drops
        // its pointer.
        EXPECT_EQ(clientHost.doomed, std::vector<Entity*>{made});
        EXPECT_EQ(received.entity, nullptr);
    }
}

TEST(NetManagerRecords, RemovingAMiddleRecordMovesTheLastIntoItsSlot)
{
    NetManager manager;
    NetEntityFactory saved = gNetEntityFactory;
    // The factory is replaced so that every enabled entity gets a MeshNetEntity; it is restored at
    // the end.
    gNetEntityFactory = [](Entity* e, int32_t id) -> NetEntity* {
        NetEntity* r = new MeshNetEntity(id);
        (void)e;
        return r;
    };
    Entity a(ENTITY_WORLDMESH), b(ENTITY_WORLDMESH), c(ENTITY_WORLDMESH), d(ENTITY_WORLDMESH);
    Entity* all[] = {&a, &b, &c, &d};
    for (int i = 0; i < 4; ++i) {
        all[i]->index = i + 1;
        manager.EnableNetworkSynchronization(all[i], 1);
        all[i]->netSyncMode = 1;
    }
    // Disabling b removes the second record. The last record, d, moves into its slot, so the order
    // becomes a, d, c instead of a, c, d.
    manager.EnableNetworkSynchronization(&b, 0);
    b.netSyncMode = 0;
    Array<NetEntity*>& records = manager.GetNetEntities();
    ASSERT_EQ(records.Count(), 3);
    EXPECT_EQ(records[0]->entity, &a);
    EXPECT_EQ(records[1]->entity, &d);
    EXPECT_EQ(records[2]->entity, &c);
    // The server's entity stays: only a client's frame reader deletes one.
    EXPECT_EQ(b.netSyncMode, 0);
    // The remaining records are disabled before the factory is restored, leaving the manager with
    // no records.
    for (Entity* e : all)
        if (e->netSyncMode & 1)
            manager.EnableNetworkSynchronization(e, 0), e->netSyncMode = 0;
    gNetEntityFactory = saved;
}

} // namespace
