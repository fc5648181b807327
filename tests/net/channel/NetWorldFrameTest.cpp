/*
 * Tests the server's world frame and the client's reading of it over a fake connected pair.
 * ReplicationLink runs one tick at a time: both clocks move 20 ms, the client sends its frame, the
 * server builds its world frame, and the client gets the datagrams or loses them all. The tests
 * check the empty header, the frame schedule, and how creations, updates, deletions and script
 * messages that do not fit wait for later frames. They also check that the client refuses frames
 * it cannot place. The string and parameter-set dictionaries must recover when the only frame
 * carrying an entry is lost, including in a seeded run that loses 30% of frames.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>

#include "net/PeerLink.h"
#include "net/channel/EntitySnapshot.h"
#include "net/channel/FrameRecord.h"

namespace {

using ByteList = std::vector<uint8_t>;

// A connected pair that runs whole ticks: a client frame to the server,
// a world frame back (unless it is lost).
struct ReplicationLink : PeerPair {
    ReplicationLink()
    {
        // Connecting first puts both peers into play, so the first Tick already exchanges frames.
        Connect();
        // A rate of 1000 makes the frame interval far shorter than the 20 ms tick, so the schedule
        // never holds a frame back here.
        server.serverFrameRate = 1000;
        client.maxPlayerActionsPassed = 50;
    }

    // Returns the world frame's bytes after the channel header.
    ByteList Tick(bool deliverWorldFrame = true)
    {
        // Both clocks move together, so neither side sees the other fall behind.
        serverHost.now += 20;
        clientHost.now += 20;
        client.BuildClientFrame();
        // The server must read the client frame first, because a world frame only answers new
        // input.
        Pump(clientHost, server);
        server.BuildServerFrame(serverHost.now);
        // Take empties the server's outbox, so each tick sees only its own datagrams.
        auto sent = serverHost.Take();
        ByteList body;
        for (const ByteList& d : sent) {
            // With delivery off, every datagram of the tick is dropped, not only the world frame.
            if (deliverWorldFrame)
                DeliverDatagram(client, d);
            // Byte 8 is the first byte after the 8-byte channel header. The body keeps that type
            // byte at index 0, so the header the tests compare starts with it. If several frames
            // go out, the last one wins.
            if (d.size() > 8 && d[8] == NETMSG_FRAME)
                body.assign(d.begin() + 8, d.end());
        }
        return body;
    }

    FakeNetEntity* AddServerEntity(int32_t id, int size, float value, const char* name = "e")
    {
        auto* e = new FakeNetEntity(id, size, value, name);
        serverHost.entities.Push(e);
        return e;
    }

    void RemoveServerEntity(int32_t id)
    {
        for (int i = 0; i < serverHost.entities.Count(); ++i) {
            if (serverHost.entities[i]->netId == id) {
                delete serverHost.entities[i];
                // RemoveAtSwap moves the last entity into slot i, so entity order changes. The
                // early return removes only the first match, and an unknown id removes nothing.
                serverHost.entities.RemoveAtSwap(i);
                return;
            }
        }
    }

    // The client's entities by id with their values.
    std::map<int32_t, float> ClientView()
    {
        // Keying by netId makes views comparable even though the two hosts hold entities in
        // different orders.
        std::map<int32_t, float> view;
        for (int i = 0; i < clientHost.entities.Count(); ++i)
            view[clientHost.entities[i]->netId] = static_cast<FakeNetEntity*>(clientHost.entities[i])->value;
        return view;
    }

    std::map<int32_t, float> ServerView()
    {
        std::map<int32_t, float> view;
        for (int i = 0; i < serverHost.entities.Count(); ++i)
            view[serverHost.entities[i]->netId] = static_cast<FakeNetEntity*>(serverHost.entities[i])->value;
        return view;
    }
};

} // namespace

TEST(WorldFrame, NothingChangedIsTheHeaderAlone)
{
    ReplicationLink link;
    ByteList frame = link.Tick();
    // Ten bytes: the header with no section and no record after it.
    EXPECT_EQ(frame, (ByteList{16, 0, 0, 0, 0, 0, 1, 0, 0, 0}));
}

TEST(WorldFrame, OneFramePerNewInput)
{
    ReplicationLink link;
    link.Tick();
    link.serverHost.now += 100;
    // This is 100 ms later, without a new client frame. The call still succeeds but sends nothing,
    // because each client input earns one frame.
    EXPECT_TRUE(link.server.BuildServerFrame(link.serverHost.now));
    EXPECT_TRUE(link.serverHost.Take().empty());
}

// At 20 frames a second the grid step is 50 ms. At 10049 less than a step has passed since 10000,
// so nothing goes. At 10130 a frame goes, and lastFrameTime becomes 10100, the last grid point,
// not 10130, so later frames stay on the grid.
TEST(WorldFrame, ScheduleKeepsToTheFrameGrid)
{
    ReplicationLink link;
    link.server.serverFrameRate = 20;
    link.server.lastFrameTime = 10000;
    link.clientHost.now += 5;
    link.client.BuildClientFrame();
    Pump(link.clientHost, link.server);
    link.serverHost.Take();
    EXPECT_TRUE(link.server.BuildServerFrame(10049));
    EXPECT_TRUE(link.serverHost.Take().empty());
    EXPECT_TRUE(link.server.BuildServerFrame(10130));
    EXPECT_EQ(link.serverHost.Take().size(), 1u);
    EXPECT_EQ(link.server.lastFrameTime, 10100u);
}

TEST(WorldFrame, CreationsThatDoNotFitWaitForTheNextFrame)
{
    ReplicationLink link;
    for (int i = 0; i < 3; ++i)
        link.AddServerEntity(i, 600, float(i), "same");
    ByteList first = link.Tick();
    EXPECT_EQ(first[1], 1);  // creations only
    EXPECT_EQ(first[10], 2); // two of them fit
    EXPECT_EQ(link.ClientView().size(), 2u);
    link.Tick();
    EXPECT_EQ(link.ClientView(), link.ServerView());
    for (int i = 0; i < link.clientHost.entities.Count(); ++i)
        EXPECT_EQ(static_cast<FakeNetEntity*>(link.clientHost.entities[i])->name, "same");
    // Nothing changed any more.
    EXPECT_EQ(link.Tick().size(), 10u);
}

TEST(WorldFrame, AnUnsentRecordLeavesNoDictionaryEntryBehind)
{
    ReplicationLink link;
    // The 1340-byte record never fits a frame. Its name must take no dictionary id, so only "once"
    // uses one and nextId stays 1.
    link.AddServerEntity(0, 1340, 1.0f, "never");
    link.AddServerEntity(1, 10, 2.0f, "once");
    link.Tick();
    link.Tick();
    EXPECT_EQ(link.server.stringDictionary.nextId, 1);
    ASSERT_EQ(link.ClientView().size(), 1u);
    EXPECT_EQ(link.ClientView().count(1), 1u);
}

TEST(WorldFrame, UpdatesThatDoNotFitKeepTheirBase)
{
    ReplicationLink link;
    std::vector<FakeNetEntity*> es;
    for (int i = 0; i < 3; ++i)
        es.push_back(link.AddServerEntity(i, 0, 0.0f));
    link.Tick();
    link.Tick();
    EXPECT_EQ(link.ClientView(), link.ServerView());
    for (FakeNetEntity* e : es) {
        e->value += 5.0f;
        // Three 600-byte updates need two frames; the frame after the first one is lost.
        e->updateSize = 600;
    }
    ByteList frame = link.Tick();
    EXPECT_EQ(frame[1], 2);
    EXPECT_EQ(frame[10], 2);
    link.Tick(false); // lost on the way
    link.Tick();
    // The updates in the lost frame were never confirmed, so they are coded again against the base
    // the client holds. The next delivered tick brings both views level.
    EXPECT_EQ(link.ClientView(), link.ServerView());
    EXPECT_EQ(link.Tick().size(), 10u);
}

TEST(WorldFrame, DeletionsNeverWrapTheirCount)
{
    ReplicationLink link;
    // 300 entities, more than one count byte can hold, to test the deletion count cap.
    for (int i = 0; i < 300; ++i)
        link.AddServerEntity(i, 0, 1.0f);
    for (int i = 0; i < 4; ++i)
        link.Tick();
    EXPECT_EQ(link.ClientView().size(), 300u);
    for (int i = 0; i < 300; ++i)
        link.RemoveServerEntity(i);
    ByteList frame = link.Tick();
    EXPECT_EQ(frame[1], 16);
    EXPECT_EQ(frame[10], 255);
    // The count stops at 255. The frame is 10 header bytes, 1 count byte and 255 four-byte ids,
    // 1031 bytes in all. The other 45 deletions wait for the next frame.
    EXPECT_EQ(frame.size(), 10u + 1u + 4u * 255u);
    EXPECT_EQ(link.ClientView().size(), 45u);
    frame = link.Tick();
    EXPECT_EQ(frame[10], 45);
    EXPECT_TRUE(link.ClientView().empty());
    EXPECT_EQ(link.clientHost.deleted.size(), 300u);
}

TEST(WorldFrame, ManyUpdatesSpreadOverFrames)
{
    ReplicationLink link;
    std::vector<FakeNetEntity*> es;
    for (int i = 0; i < 300; ++i)
        es.push_back(link.AddServerEntity(i, 0, 1.0f));
    for (int i = 0; i < 4; ++i)
        link.Tick();
    for (FakeNetEntity* e : es)
        e->value = 2.0f;
    ByteList frame = link.Tick();
    EXPECT_EQ(frame[1], 2);
    // 300 updates do not fit in one frame, so its count stays below 255 and the rest follow next
    // tick.
    EXPECT_LT(frame[10], 255);
    EXPECT_NE(link.ClientView(), link.ServerView());
    link.Tick();
    EXPECT_EQ(link.ClientView(), link.ServerView());
}

TEST(WorldFrame, SynchronisedEntitiesArriveInCreationBatches)
{
    PeerPair link;
    for (int i = 0; i < 5; ++i)
        link.serverHost.entities.Push(new FakeNetEntity(i, 500, float(i) + 0.5f, "batch"));
    // A record past a batch's 1350 bytes still fits a datagram alone; one
    // past that cannot go at all.
    link.serverHost.entities.Push(new FakeNetEntity(5, 1360, 5.5f, "batch"));
    link.serverHost.entities.Push(new FakeNetEntity(6, 1380, 6.5f, "batch"));
    // These entities exist before the pair connects, so they reach the client in creation batches
    // during the connection rather than in world frames.
    link.Connect();
    link.Settle(12); // one batch per round trip
    EXPECT_EQ(link.client.state, EStatePlaying);
    EXPECT_EQ(link.clientHost.entities.Count(), 6);
    EXPECT_NE(link.client.GetHost().FindNetEntity(5), nullptr);
    EXPECT_EQ(link.client.GetHost().FindNetEntity(6), nullptr);
    // Record 0 holds their snapshots: the first world frame updates nothing.
    link.server.serverFrameRate = 1000;
    link.client.BuildClientFrame();
    Pump(link.clientHost, link.server);
    link.server.BuildServerFrame(link.serverHost.now + 1000);
    auto sent = link.serverHost.Take();
    ASSERT_EQ(sent.size(), 1u);
    // 18 bytes is the 8-byte channel header plus the 10-byte empty world frame.
    EXPECT_EQ(sent[0].size(), 18u);
}

TEST(WorldFrame, ScriptMessagesRideUntilConfirmed)
{
    ReplicationLink link;
    NetMessage reliable(64), unreliable(64), huge(2000);
    reliable.WriteString("r");
    reliable.Finish();
    unreliable.WriteString("u");
    unreliable.Finish();
    huge.Fill('h', 1340);
    huge.Finish();
    ScriptMessageRecord r{&reliable, 1}, u{&unreliable, 1}, h{&huge, 1};
    // The 1340-byte message can never fit, so the first frame drops it. The reliable one keeps a
    // holder until the client confirms a frame that carried it. The one with id -1 rides once
    // only.
    link.server.pendingScriptMessages.Push({&h, 1, int32_t(link.server.nextScriptMessageId++)});
    link.server.pendingScriptMessages.Push({&r, 1, int32_t(link.server.nextScriptMessageId++)});
    link.server.pendingScriptMessages.Push({&u, 0, -1});
    // The first frame is lost, so only the reliable message is still held afterwards.
    link.Tick(false);
    EXPECT_EQ(h.holders, 0); // never fits a frame: dropped
    EXPECT_EQ(u.holders, 0); // sent once
    EXPECT_EQ(r.holders, 1);
    link.Tick();
    link.Tick();
    EXPECT_EQ(link.clientHost.events, (std::vector<std::string>{std::string("255:r") + '\0'}));
    EXPECT_EQ(r.holders, 0);
    // r took the id after h's, so the client's last id is r's, 2. h never arrived.
    EXPECT_EQ(link.client.lastScriptMessageIdReceived, 2u);
}

TEST(WorldFrame, ClientRejectsFramesItCannotPlace)
{
    ReplicationLink link;
    link.Tick();
    // Builds a datagram with a zero channel header and a world frame whose frame number sits
    // little-endian in bytes 14 to 17.
    auto frameFor = [](uint32_t number, ByteList rest) {
        ByteList d = {0, 0, 0, 0, 0, 0, 0, 0, 16, 0, 0, 0, 0, 0,
                      uint8_t(number), uint8_t(number >> 8), uint8_t(number >> 16), uint8_t(number >> 24)};
        const size_t head = d.size();
        d.resize(head + rest.size());
        std::copy(rest.begin(), rest.end(), d.begin() + static_cast<std::ptrdiff_t>(head));
        return d;
    };
    uint32_t seq = 100;
    // Each datagram gets a fresh big-endian sequence from 101 upward, so the channel accepts it
    // and the frame reader is what refuses it.
    auto send = [&](ByteList d) {
        ++seq;
        d[0] = uint8_t(seq >> 24);
        d[1] = uint8_t(seq >> 16);
        d[2] = uint8_t(seq >> 8);
        d[3] = uint8_t(seq);
        DeliverDatagram(link.client, d);
    };
    link.client.BuildClientFrame(); // frame 2, never answered by the server
    link.clientHost.Take();
    send(frameFor(77, {}));                      // no such record
    ByteList badClass = frameFor(2, {});
    badClass[9] = 1;
    badClass.insert(badClass.end(), {1, (5 + 1) * 4 + 2});
    send(badClass);                              // unknown class
    ByteList unknownUpdate = frameFor(2, {});
    unknownUpdate[9] = 2;
    unknownUpdate.insert(unknownUpdate.end(), {1, (9 + 1) * 4, 0, 0, 0, 0, 0, 0});
    send(unknownUpdate);                         // update of an entity that does not exist
    // None of the three frames may create an entity.
    EXPECT_TRUE(link.clientHost.entities.Count() == 0);
}

namespace {

// Mass counts only for class 1; FullView stores 0 for others so their mass cannot differ.
struct EntityState {
    float value;
    std::string name;
    int entityClass;
    float mass;
    bool operator==(const EntityState&) const = default;
};

std::map<int32_t, EntityState> FullView(FakeNetHost& host)
{
    std::map<int32_t, EntityState> view;
    for (int i = 0; i < host.entities.Count(); ++i) {
        auto* e = static_cast<FakeNetEntity*>(host.entities[i]);
        view[e->netId] = {e->value, e->name, e->entityClass, e->entityClass == 1 ? e->mass : 0.0f};
    }
    return view;
}

// Class 1 with a mass makes the entity use a physics parameter set, which the server gives by
// dictionary.
FakeNetEntity* AddBody(ReplicationLink& link, int32_t id, float mass, const char* name = "body")
{
    FakeNetEntity* e = link.AddServerEntity(id, 0, float(id), name);
    e->entityClass = 1;
    e->mass = mass;
    return e;
}

} // namespace

TEST(WorldFrame, AStringWhoseOnlyCarrierWasLostIsSentAgain)
{
    ReplicationLink link;
    link.Tick();
    link.AddServerEntity(1, 0, 1.0f, "crate");
    link.Tick(false); // the one frame that carried "crate" is lost
    link.RemoveServerEntity(1);
    link.Tick(); // confirmed, built after the lost one, without the text
    link.AddServerEntity(2, 0, 2.0f, "crate");
    link.Tick();
    ASSERT_EQ(FullView(link.clientHost), FullView(link.serverHost));
    // Once a confirmed frame carried it, the id goes alone.
    link.AddServerEntity(3, 0, 3.0f, "crate");
    ByteList frame = link.Tick();
    // The record ends with the id alone, without the text.
    ASSERT_EQ(frame.size(), 10u + 1u + 9u);
    EXPECT_EQ(ByteList(frame.end() - 2, frame.end()), (ByteList{1, 0}));
    EXPECT_EQ(FullView(link.clientHost), FullView(link.serverHost));
}

TEST(WorldFrame, AParameterSetWhoseOnlyCarrierWasLostIsSentAgain)
{
    ReplicationLink link;
    link.Tick();
    AddBody(link, 1, 5.0f);
    link.Tick(false);
    link.RemoveServerEntity(1);
    link.Tick();
    // Set 0 lies below the frame count the client confirmed, but the client
    // never got it: it must come with its values, not as a bare id.
    AddBody(link, 2, 5.0f);
    ByteList frame = link.Tick();
    EXPECT_EQ(frame[4], 0); // parameter boundary lowered to what is confirmed
    ASSERT_EQ(FullView(link.clientHost), FullView(link.serverHost));
    AddBody(link, 3, 5.0f);
    // The boundary has moved to 1 once a confirmed frame carried set 0, so this body's set goes as
    // a bare id.
    frame = link.Tick();
    EXPECT_EQ(frame[4], 1);
    EXPECT_EQ(ByteList(frame.end() - 2, frame.end()), (ByteList{0, 0}));
    EXPECT_EQ(FullView(link.clientHost), FullView(link.serverHost));
}

TEST(WorldFrame, ANewSetWaitsUntilTheClientSurelyHoldsTheSetsBeforeIt)
{
    ReplicationLink link;
    link.Tick();
    AddBody(link, 1, 5.0f); // set 0
    link.Tick(false);
    link.RemoveServerEntity(1);
    link.Tick();
    // Set 1 would be past the client's table if it never got set 0: the body
    // waits, everything else goes on.
    AddBody(link, 2, 7.0f);
    link.AddServerEntity(3, 0, 3.0f);
    link.Tick();
    auto client = FullView(link.clientHost);
    // Body 2 needs set 1 and is held back, while entity 3 goes in the same frame.
    EXPECT_EQ(client.count(2), 0u);
    EXPECT_EQ(client.count(3), 1u);
    // A body that uses set 0 again carries it; then set 1 can follow.
    AddBody(link, 4, 5.0f);
    link.Tick();
    link.Tick();
    EXPECT_EQ(FullView(link.clientHost), FullView(link.serverHost));
}

// Entities come and go with names and physics sets from small pools while
// 30% of the world frames are lost; once every value is in use again and the
// wire is quiet, the client holds what the server holds.
namespace {

void RunLossyReplication(unsigned seed)
{
    ReplicationLink link;
    std::mt19937 random(seed);
    const char* names[] = {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"};
    const float masses[] = {1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f};
    int32_t nextId = 0;
    for (int tick = 0; tick < 300; ++tick) {
        int action = int(random() % 4);
        // At least three entities remain, so removing one or picking one is never done on an empty
        // list. Action 3 changes nothing.
        if (action == 0 || link.serverHost.entities.Count() < 3) {
            FakeNetEntity* e = link.AddServerEntity(nextId++, 0, 0.0f, names[random() % 10]);
            if (random() % 2) {
                e->entityClass = 1;
                e->mass = masses[random() % 6];
            }
        } else if (action == 1) {
            link.RemoveServerEntity(link.serverHost.entities[random() % link.serverHost.entities.Count()]->netId);
        } else if (action == 2) {
            auto* e = static_cast<FakeNetEntity*>(
                link.serverHost.entities[random() % link.serverHost.entities.Count()]);
            e->value += 1.0f;
        }
        // Frames are delivered when random() % 10 is 3 or more, so 30% are lost.
        link.Tick(random() % 10 >= 3);
    }
    // Every mass and name is used once more after the lossy run, so each dictionary entry is
    // carried again. Four clean ticks then get it all confirmed.
    for (float mass : masses)
        AddBody(link, nextId++, mass);
    for (const char* name : names)
        link.AddServerEntity(nextId++, 0, 0.0f, name);
    for (int i = 0; i < 4; ++i)
        link.Tick();
    EXPECT_EQ(FullView(link.clientHost), FullView(link.serverHost));
}

} // namespace

TEST(WorldFrame, DictionariesStayInStepThroughLoss)
{
    // Fixed seeds make each run reproducible.
    for (unsigned seed : {1u, 6u, 8u}) {
        SCOPED_TRACE(seed);
        RunLossyReplication(seed);
    }
}
