/*
 * Checks how a replicated animated Model is written into creation and update records and rebuilt
 * on the client. The fixture builds a server Model on a three-slot mesh with two mixer channels.
 * The tests read its creation record byte by byte or pass it to a client ModelNetEntity through
 * the RecordEnds helpers WriteCreate, WriteUpdate, Read and SnapshotOf. They cover the animation
 * block, which is written only when netSyncMode has bit 3. They also cover channel rebuilding on a
 * first read but not on a repeat, a model the client refuses to make, and the placement of a model
 * without a physics object.
 */
#include "net/NetEntityRecordFixture.h"

namespace {

using Bytes_ = std::vector<uint8_t>;

// An animated mesh whose slots are given: null for an empty slot.
std::unique_ptr<AnimatedMesh> MeshWithSlots(float scale, const std::vector<const char*>& names)
{
    auto mesh = std::make_unique<AnimatedMesh>();
    mesh->scale = scale;
    for (const char* name : names) {
        // A null name pushes a null slot, so the names after it keep their indices; each animation
        // that is made gets loop 1, which the creation record carries as its loop byte.
        Animation* a = name ? new KeyframeAnimation(String(name), mesh.get()) : nullptr;
        if (a)
            a->loop = 1;
        mesh->animations.Push(a);
    }
    return mesh;
}

class ModelRecords : public RecordEnds {
protected:
    ModelRecords()
    {
        mesh = MeshWithSlots(1.5f, {"$ragdoll", nullptr, "run"});
        bot.mesh = mesh.get();
        bot.fileName = String("player");
        bot.name = String("bot");
        bot.flags = 0x10000;
        // 9 has bit 3 (value 8) set, so the creation record carries the animation block; the
        // second test drops it by using 1.
        bot.netSyncMode = 9;
        bot.SetSynchroString("bot");
        bot.SetPosRot(Vector3(4.0f, 0.0f, 8.0f), Quaternion(1.0f, 0.0f, 0.0f, 0.0f));
        AnimationChannel run;
        run.animation = mesh->GetAnim(2);
        run.weight = 0.5f;
        run.timeScale = 2.0f;
        run.loop = 1;
        run.blendElapsed = 0.25f;
        run.blendTime = 1.0f;
        bot.mixer.Push(run);
        // A channel with no animation: the record marks it with slot 255 and the client drops it.
        AnimationChannel stray;
        stray.weight = 1.0f;
        bot.mixer.Push(stray);
        sent.entity = &bot;
    }
    // The mesh is owned by the fixture's `mesh`, so the Model's pointer to it is cleared before
    // `bot` is destroyed.
    ~ModelRecords() override { bot.mesh = nullptr; }

    std::unique_ptr<AnimatedMesh> mesh;
    Model bot;
    ModelNetEntity sent{2};
};

TEST_F(ModelRecords, CreationRecordFieldByField)
{
    Bytes_ bytes = WriteCreate(sent, serverFrame);
    ByteReader r(bytes);
    // The expected header for entity id 2 is (2 + 1) * 4 + 1 = 13.
    EXPECT_EQ(r.U8(), (2 + 1) * 4 + 1);
    EXPECT_EQ(r.NewString(), "player");
    EXPECT_EQ(r.NewString(), "bot");
    EXPECT_EQ(r.F32(), 1.5f); // the mesh's scale
    EXPECT_EQ(r.U32(), 0x10000u);
    EXPECT_EQ(r.U8(), 0); // no physics object
    // Skips the 8-byte position and 6-byte rotation; a missile writes three floats here instead.
    r.Skip(8 + 6);
    EXPECT_EQ(r.U8(), 1); // animation flag: synchronised with bit 3
    EXPECT_EQ(r.U8(), 1); // a synchronisation string follows
    EXPECT_EQ(r.NewString(), "bot");
    // Animation block: three slots, slot 1 empty, slot 2 with loop and no curve.
    EXPECT_EQ(r.U8(), 3);
    // Slot 1 is null, so an empty string stands in its place.
    EXPECT_EQ(r.NewString(), "");
    EXPECT_EQ(r.NewString(), "run");
    EXPECT_EQ(r.U8(), 1);
    EXPECT_EQ(r.U8(), 0);
    // Each channel follows as slot index, weight, time scale, loop, blend elapsed and blend time.
    EXPECT_EQ(r.U8(), 2); // channels
    EXPECT_EQ(r.U8(), 2); // the slot that holds "run"
    EXPECT_EQ(r.F32(), 0.5f);
    EXPECT_EQ(r.F32(), 2.0f);
    EXPECT_EQ(r.U8(), 1);
    EXPECT_EQ(r.F32(), 0.25f);
    EXPECT_EQ(r.F32(), 1.0f);
    EXPECT_EQ(r.U8(), 255); // a channel whose animation no slot holds
    // The 255 channel still carries its 4 + 4 + 1 + 4 + 4 bytes, so the reader stays aligned.
    r.Skip(4 + 4 + 1 + 4 + 4);
    EXPECT_EQ(r.Left(), 0u);
    EXPECT_FALSE(r.bad);
}

TEST_F(ModelRecords, WithoutTheAnimationBitNoBlockIsSent)
{
    bot.netSyncMode = 1;
    Bytes_ bytes = WriteCreate(sent, serverFrame);
    ByteReader r(bytes);
    r.U8();
    r.NewString();
    r.NewString();
    // Skips scale, flags, physics kind, position and rotation.
    r.Skip(4 + 4 + 1 + 8 + 6);
    EXPECT_EQ(r.U8(), 0);
    EXPECT_EQ(r.U8(), 1);
    EXPECT_EQ(r.NewString(), "bot");
    EXPECT_EQ(r.Left(), 0u);
}

TEST_F(ModelRecords, ClientCreatesTheModelLoadsItsSlotsAndRebuildsItsChannels)
{
    std::unique_ptr<AnimatedMesh> clientMesh = MeshWithSlots(1.5f, {"$ragdoll", nullptr, "run"});
    // The client gets its own mesh with the same slot layout, so the channel must be resolved by
    // slot index into clientMesh and not by pointer.
    clientHost.modelMesh = clientMesh.get();
    ModelNetEntity received(2, &clientHost);
    ASSERT_TRUE(Read(received, WriteCreate(sent, serverFrame), true, clientFrame));
    EXPECT_EQ(clientHost.made, std::vector<std::string>{"4:player:bot:1.500000:0"});
    Model* model = static_cast<Model*>(received.entity);
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->flags, 0x10000u);
    EXPECT_EQ(clientHost.ids[model], 2);
    EXPECT_EQ(clientHost.messages, std::vector<std::string>{"ENTITY_CREATE:bot"});
    EXPECT_STREQ(model->GetSynchroString(), "bot");
    // The channel that names no slot is not appended.
    ASSERT_EQ(model->mixer.Count(), 1);
    EXPECT_EQ(model->mixer[0].animation, clientMesh->GetAnim(2));
    EXPECT_EQ(model->mixer[0].weight, 0.5f);
    EXPECT_EQ(model->mixer[0].blendTime, 1.0f);

    // A repeat consumes the block and changes no channel.
    model->mixer.Reset(0);
    FrameRecord serverAgain, clientAgain;
    serverAgain.info = new FrameInfo;
    clientAgain.info = new FrameInfo;
    ASSERT_TRUE(Read(received, WriteCreate(sent, serverAgain), true, clientAgain));
    EXPECT_EQ(model->mixer.Count(), 0);
    EXPECT_EQ(clientHost.made.size(), 1u);
    EXPECT_EQ(clientHost.messages.size(), 1u);
}

// A model the client cannot make is read to its end, and the next record
// of the same frame is read as usual; its later updates are read too.
TEST_F(ModelRecords, ModelThatCannotBeMadeDoesNotStopTheFrame)
{
    // Giving `bot` a body makes it a physics object, so the later update carries the body's
    // movement.
    FakeObject& body = objects.Give(&bot);
    body.position = bot.GetPosition();
    Entity crate(ENTITY_WORLDMESH);
    crate.fileName = String("crates.mpk");
    crate.name = String("crate");
    MeshNetEntity crateSent(3);
    crateSent.entity = &crate;

    NetMessage both(65536);
    sent.WriteCreate(both, server, serverFrame);
    crateSent.WriteCreate(both, server, serverFrame);
    both.Finish();
    both.Rewind();

    // The host refuses to make the model; ReadCreate must still succeed and consume the record up
    // to its end.
    clientHost.canCreate = false;
    ModelNetEntity model(2);
    MeshNetEntity mesh(3);
    int32_t id;
    int cls;
    ASSERT_TRUE(ReadEntityHeader(both, id, cls));
    ASSERT_TRUE(model.ReadCreate(both, client, clientFrame));
    EXPECT_EQ(model.entity, nullptr);
    EXPECT_TRUE(objects.calls.empty());
    clientHost.canCreate = true;
    ASSERT_TRUE(ReadEntityHeader(both, id, cls));
    EXPECT_EQ(id, 3);
    ASSERT_TRUE(mesh.ReadCreate(both, client, clientFrame));
    // Reaching the end of the message shows the crate's record was read from the right offset.
    EXPECT_EQ(both.GetPosition(), both.GetSize());
    EXPECT_NE(mesh.entity, nullptr);

    // The unbound model's body moves: its update is consumed, nothing touched.
    body.position = Vector3(5.0f, 0.0f, 8.0f);
    Bytes_ update = WriteUpdate(sent, serverBase, SnapshotOf(serverFrame, 2));
    ASSERT_FALSE(update.empty());
    FrameRecord next;
    next.info = new FrameInfo;
    EXPECT_TRUE(Read(model, update, false, next, &clientFrame));
    EXPECT_EQ(model.entity, nullptr);
}

TEST_F(ModelRecords, ModelWithoutObjectKeepsItsReceivedPlacement)
{
    ModelNetEntity received(2, &clientHost);
    ASSERT_TRUE(Read(received, WriteCreate(sent, serverBase), true, clientBase));
    bot.SetPosition(Vector3(6.0f, 0.0f, 8.0f));
    Bytes_ update = WriteUpdate(sent, serverFrame, SnapshotOf(serverBase, 2));
    // Header byte, the flag byte 0x10, then 8 bytes: the same size the creation record uses for a
    // position.
    ASSERT_EQ(update.size(), 1u + 1u + 8u);
    EXPECT_EQ(update[1], 0x10);
    ASSERT_TRUE(Read(received, update, false, clientFrame, &clientBase));
    EXPECT_NEAR(received.entity->GetPosition().x, 6.0f, 0.01f);
    // The client's snapshot for id 2 also takes the new position, so a later delta is read against
    // it.
    EXPECT_NEAR(SnapshotOf(clientFrame, 2)->position.x, 6.0f, 0.01f);
}

} // namespace
