#include "net/NetEntityRecordFixture.h"

namespace {

// The client's own player after a world frame that did not touch it: its
// state from the base is checked against what the tick predicted, newer
// ticks run again from a corrected state, and other players' controllers
// follow their bodies.
class ClientPrediction : public RecordEnds {
protected:
    ClientPrediction()
    {
        for (Model* m : {&me, &other}) {
            FakeObject& o = objects.Give(m);
            o.player = true;
            o.move.position = Vector3(1.0f, 0.0f, 1.0f);
        }
        mine = new ModelNetEntity(0, &clientHost);
        mine->entity = &me;
        theirs = new ModelNetEntity(1, &clientHost);
        theirs->entity = &other;
        clientHost.entities.Push(mine);
        clientHost.entities.Push(theirs);
        clientHost.ids[&me] = 0;
        clientHost.localPlayer = &me;

        client.state = EStatePlaying;
        client.ResetFrameHistory();
        // Record 0 carries both players' states.
        FrameRecord* zero = client.GetFirstRecord();
        for (int32_t id : {0, 1}) {
            EntitySnapshot* s = new EntitySnapshot;
            s->netId = id;
            s->physicsKind = kPhysicsPlayer;
            s->Movement().position = Vector3(1.0f, 0.0f, 1.0f);
            zero->info->AddSnapshot(s);
        }
        // Ticks 1 and 2, 20 ms each.
        clientHost.now += 20;
        client.BuildClientFrame();
        clientHost.now += 20;
        client.BuildClientFrame();
    }
    ~ClientPrediction() override
    {
        // The records go with the host.
        clientHost.localPlayer = nullptr;
    }

    // An empty world frame for tick 1.
    bool ReadEmptyFrame()
    {
        NetMessage frame(64);
        frame.WriteU8(NETMSG_FRAME);
        frame.WriteU8(0);
        frame.WriteU16(0);
        frame.WriteU16(0);
        frame.WriteU32(1);
        frame.Finish();
        frame.Rewind();
        return client.ReadServerFrame(frame);
    }

    Model me, other;
    ModelNetEntity* mine;
    ModelNetEntity* theirs;
};

TEST_F(ClientPrediction, MatchingPredictionNeedsNoReplay)
{
    FrameRecord* one = client.FindRecord(1);
    ASSERT_NE(one, nullptr);
    one->moveState.position = Vector3(1.0f, 0.0f, 1.0f);
    ASSERT_TRUE(ReadEmptyFrame());
    EXPECT_EQ(one->info->replay, 0u);
    EXPECT_TRUE(objects.Of(&me)->inputsRun.empty());
    EXPECT_TRUE(objects.calls.empty());
}

TEST_F(ClientPrediction, DifferentPredictionIsCorrectedAndTheNewerTicksRunAgain)
{
    FrameRecord* one = client.FindRecord(1);
    FrameRecord* two = client.FindRecord(2);
    ASSERT_NE(two, nullptr);
    one->moveState.position = Vector3(9.0f, 0.0f, 9.0f);
    objects.Of(&me)->move.position = Vector3(9.0f, 0.0f, 9.0f);
    ASSERT_TRUE(ReadEmptyFrame());
    EXPECT_EQ(one->info->replay, 1u);
    // The base's state, then tick 2's input (20 ms) once more.
    EXPECT_EQ(objects.calls, std::vector<std::string>{"move"});
    ASSERT_EQ(objects.Of(&me)->inputsRun.size(), 1u);
    EXPECT_EQ(objects.Of(&me)->inputsRun[0].milliseconds, 20);
    EXPECT_EQ(two->moveState.position, Vector3(21.0f, 0.0f, 1.0f));
}

TEST_F(ClientPrediction, OtherPlayersFollowTheirBodiesFromTheFramesTime)
{
    ASSERT_TRUE(ReadEmptyFrame());
    EXPECT_EQ(objects.Of(&other)->syncs, 1);
    EXPECT_EQ(objects.Of(&other)->inputTime, client.FindRecord(1)->time);
    EXPECT_EQ(objects.Of(&me)->syncs, 0);
}

} // namespace
