// Clients at every frame rate against the real server, uncapped ones
// included (one client frame per tick of their own, up to a thousand a
// second): each keeps its world frames and moves its player, recovers from
// an outage and from a backlog delivered at once, while a forged climb of
// its sequence still does not take its channel.

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "DemoServerFixture.h"
#include "TickSchedule.h"
#include "net/channel/FrameRecord.h"
#include "net/channel/NetPeer.h"
#include "net/channel/PlayerInput.h"

namespace {

using Bytes = TestClient::Bytes;

constexpr uint32_t kForward = 2;

// A test client whose sends can be lost or held back and sent later all at
// once, and which remembers the last sequence it sent, as an eavesdropper
// on the path would learn it.
class ImpairedClient : public TestClient {
public:
    using TestClient::TestClient;
    bool SendDatagram(const NetAddress& to, const NetMessage& msg) override
    {
        if (msg.GetSize() >= 8)
            lastSequence = ChannelSequence(msg);
        if (losing)
            return true;
        if (held.size() < holdCount) {
            held.emplace_back(msg.GetData(), msg.GetData() + msg.GetSize());
            return true;
        }
        return TestClient::SendDatagram(to, msg);
    }
    // Sends what was held back, back to back.
    void Release()
    {
        for (const Bytes& d : held)
            SendRaw(d);
        held.clear();
        holdCount = 0;
    }

    bool losing = false;
    size_t holdCount = 0;
    std::vector<Bytes> held;
    uint32_t lastSequence = 0;
};

Bytes ChannelHeader(uint32_t sequence, uint32_t ack)
{
    return {uint8_t(sequence >> 24), uint8_t(sequence >> 16), uint8_t(sequence >> 8), uint8_t(sequence),
            uint8_t(ack >> 24),      uint8_t(ack >> 16),      uint8_t(ack >> 8),      uint8_t(ack)};
}

class ClientFrameRateE2E : public DemoServerFixture {
protected:
    void Start(const std::string& config = "")
    {
        server.WriteConfig("MaxPlayers = 8\n" + config);
        server.Start({"+interface", "127.0.0.1"});
        ASSERT_TRUE(server.WaitForOutput("Map DM_Sacred")) << server.Output();
    }

    ImpairedClient& JoinImpaired()
    {
        const uint32_t address = LoopbackAddress(static_cast<uint32_t>(clients.size()) + 1);
        auto* c = new ImpairedClient(NetAddress(htonl(INADDR_LOOPBACK), static_cast<uint16_t>(server.Port())), address);
        clients.emplace_back(c);
        EXPECT_TRUE(c->Handshake("nv2", "", "")) << c->lastError << server.Output();
        // Client ids come back after a client leaves: this join is the next
        // notice for the id.
        const std::string joined = "Player " + std::to_string(c->clientId) + " joined";
        const size_t joinedBefore = CountOf(server.Output(), joined);
        c->Open();
        EXPECT_TRUE(c->WaitForPlaying(20000)) << server.Output();
        for (int t = 0; t < 5000 && CountOf(server.Output(), joined) == joinedBefore; t += 20)
            WaitFor("\x01never", 20);
        EXPECT_GT(CountOf(server.Output(), joined), joinedBefore) << server.Output();
        return *c;
    }

    // One client frame per tick at the rate for the given time (see
    // TickSchedule); stops early when `until` says so.
    template <typename Until>
    int PlayAt(ImpairedClient& c, int perSecond, int ms, uint32_t actions, Until until)
    {
        PlayerInput input;
        input.milliseconds = static_cast<uint8_t>(std::max(1, 1000 / perSecond));
        input.actions = actions;
        TickSchedule schedule(perSecond);
        for (;;) {
            const long long elapsed = schedule.ElapsedUs();
            if (elapsed >= ms * 1000LL || until())
                return static_cast<int>(elapsed / 1000);
            for (long due = schedule.TakeDue(); due > 0; --due) {
                if (c.losing) {
                    Bytes lost;
                    while (c.ReceiveRaw(lost, 0)) {
                    }
                }
                c.Tick(input);
            }
            usleep(std::min(1000, 1000000 / perSecond));
        }
    }
    void PlayAt(ImpairedClient& c, int perSecond, int ms, uint32_t actions = 0)
    {
        PlayAt(c, perSecond, ms, actions, [] { return false; });
    }

    static uint32_t WorldFrames(const ImpairedClient& c) { return c.GetPeer()->totals.framesReceived; }

    // Milliseconds of play at the rate until a world frame confirms an input
    // sent from now on (at most 3 s).
    int ResumeTime(ImpairedClient& c, int perSecond)
    {
        const uint32_t first = c.GetPeer()->nextFrameNumber;
        return PlayAt(c, perSecond, 3000, 0, [&] {
            const FrameRecord* confirmed = c.GetPeer()->GetLastAcknowledgedRecord();
            return confirmed && confirmed->frameNumber >= first;
        });
    }

    // The most world frames of up to three windows of 2 s of play, stopping
    // at the first with `least`: a machine busy with other work can starve
    // one window, where a client shut out gets none in any.
    uint32_t BestWorldFramesIn2s(ImpairedClient& c, int perSecond, uint32_t least)
    {
        uint32_t best = 0;
        for (int window = 0; window < 3 && best < least; ++window) {
            const uint32_t framesBefore = WorldFrames(c);
            PlayAt(c, perSecond, 2000);
            best = std::max(best, WorldFrames(c) - framesBefore);
        }
        return best;
    }

    // Play resumes within a second of the impairment's end (a channel that
    // failed to recover took more than 3 s, or never did) and goes on: of
    // the 50 world frames of 2 s, at least 20 come, where a client still
    // shut out gets none.
    void ExpectPlayResumes(ImpairedClient& c, int perSecond, const char* impairment)
    {
        const int resumed = ResumeTime(c, perSecond);
        std::printf("%d client frames a second: play resumes %d ms after %s\n", perSecond, resumed, impairment);
        EXPECT_LT(resumed, 1000) << server.Output();
        EXPECT_GE(BestWorldFramesIn2s(c, perSecond, 20), 20u);
    }

    void Leave(ImpairedClient& c)
    {
        c.Close();
        clients.erase(std::find_if(clients.begin(), clients.end(), [&](auto& p) { return p.get() == &c; }));
    }
};

} // namespace

TEST_F(ClientFrameRateE2E, EveryFrameRateGetsItsWorldFramesAndMovesItsPlayer)
{
    // Of the 50 world frames of 2 s at the default 25 a second, at least
    // half, and a walk of more than 5: a budget that held the client to a
    // fixed rate let 10 through at 300 client frames a second and 2 at 1000,
    // and moved the player 1.66 and 0.01, on every try. A machine busy with
    // other work (other servers starting) can starve one try, so a rate has
    // three, each a new player walking from the spawn point.
    constexpr uint32_t kLeastFrames = 25;
    constexpr float kLeastWalk = 5.0f;
    constexpr int kTries = 3;
    Start();
    for (int perSecond : {45, 300, 1000}) {
        SCOPED_TRACE(perSecond);
        bool met = false;
        std::string tries;
        for (int attempt = 0; attempt < kTries && !met; ++attempt) {
            ImpairedClient& c = JoinImpaired();
            Vector3 before;
            ASSERT_TRUE(PlayerPosition(c.clientId, before)) << server.Output();
            const uint32_t framesBefore = WorldFrames(c);
            PlayAt(c, perSecond, 2000, kForward);
            const uint32_t tryFrames = WorldFrames(c) - framesBefore;
            Vector3 after;
            ASSERT_TRUE(PlayerPosition(c.clientId, after)) << server.Output();
            const float tryMoved = std::hypot(after.x - before.x, after.z - before.z);
            std::printf("%d client frames a second: %.1f world frames a second, moved %.2f in 2 s\n", perSecond,
                        tryFrames / 2.0, tryMoved);
            char line[96];
            std::snprintf(line, sizeof(line), "try %d: %u world frames, moved %.2f\n", attempt + 1, tryFrames,
                          tryMoved);
            tries += line;
            // Both bounds on one player: frames on one try and a walk on
            // another do not add up to a client that plays.
            met = tryFrames >= kLeastFrames && tryMoved > kLeastWalk;
            Leave(c);
        }
        EXPECT_TRUE(met) << "no try got " << kLeastFrames << " world frames and a walk of more than " << kLeastWalk
                         << " in 2 s:\n"
                         << tries << server.Output();
    }
}

TEST_F(ClientFrameRateE2E, PlayResumesWithinASecondAfterAFiveSecondOutage)
{
    Start();
    for (int perSecond : {45, 500}) {
        SCOPED_TRACE(perSecond);
        ImpairedClient& c = JoinImpaired();
        PlayAt(c, perSecond, 1500);
        // Everything either way is lost while the client ticks on.
        c.losing = true;
        PlayAt(c, perSecond, 5000);
        c.losing = false;
        ExpectPlayResumes(c, perSecond, "a 5 s outage");
        Leave(c);
    }
}

TEST_F(ClientFrameRateE2E, PlayResumesWithinASecondAfterABacklogOfAHundredDatagramsArrivesAtOnce)
{
    Start();
    for (int perSecond : {45, 500}) {
        SCOPED_TRACE(perSecond);
        ImpairedClient& c = JoinImpaired();
        PlayAt(c, perSecond, 1500);
        c.holdCount = 100;
        PlayAt(c, perSecond, 10000, 0, [&] { return c.held.size() >= 100; });
        c.Release();
        ExpectPlayResumes(c, perSecond, "a backlog of 100");
        Leave(c);
    }
}

TEST_F(ClientFrameRateE2E, AForgedSequenceClimbDoesNotTakeTheChannelOfAClientAtAnyRate)
{
    Start("NetcodeServerFramerate = 30\n");
    for (int perSecond : {45, 500}) {
        SCOPED_TRACE(perSecond);
        ImpairedClient& c = JoinImpaired();
        PlayAt(c, perSecond, 1500);
        // 200 headers from the client's own address and port, each 32 ahead
        // of the one before and acknowledging the server's latest datagram,
        // sent in a millisecond or so.
        std::vector<Bytes> climb;
        for (uint32_t i = 1; i <= 200; ++i)
            climb.push_back(ChannelHeader(c.lastSequence + 32 * i, c.GetPeer()->GetIncomingSequence()));
        for (const Bytes& header : climb)
            c.SendRaw(header);
        // Of the 60 at 30 a second, at least a quarter. A taken channel gets
        // none until the client's own sequence passes the forged one, 6,400
        // ahead: 12.8 s at 500 a second, longer than every window.
        const uint32_t frames = BestWorldFramesIn2s(c, perSecond, 15);
        std::printf("%d client frames a second: %u world frames in 2 s after a forged climb\n", perSecond,
                    frames);
        EXPECT_GE(frames, 15u) << server.Output();
        Leave(c);
    }
}
