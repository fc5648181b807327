// The channel's sequence budget against remote ends at every frame rate a
// client may run at, uncapped ones included: it follows the rate a remote end
// shows, so steady senders, outages and delivered backlogs keep the channel,
// while a forged climb in steps is still refused.

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "net/FakeNetHost.h"
#include "net/PeerLink.h"
#include "net/channel/NetPeer.h"

namespace {

using ByteList = std::vector<uint8_t>;

// A datagram with the sequence, acknowledging nothing, carrying one byte of
// an unknown message so that it is not a bare header.
ByteList Datagram(uint32_t sequence)
{
    return {uint8_t(sequence >> 24), uint8_t(sequence >> 16), uint8_t(sequence >> 8), uint8_t(sequence), 0, 0, 0, 0, 0};
}

// A remote end that sends one datagram per frame at a given rate on the
// test's clock, its datagrams delivered, lost or held back.
class Remote {
public:
    Remote(FakeNetHost& host_) : host(host_), peer(host_, NetAddress(0x0100007F, 3455)) {}

    // Sends at the rate for the given time, starting one frame from now;
    // lostOneIn: every so many datagrams one is lost (0: none). Gives the
    // times of the acceptances, from the start; `delivered` the times of
    // the datagrams that arrived.
    std::vector<uint32_t> Send(uint32_t perSecond, uint32_t ms, uint32_t lostOneIn = 0)
    {
        std::vector<uint32_t> accepted;
        delivered.clear();
        uint32_t start = host.now;
        uint32_t frames = uint32_t(uint64_t(ms) * perSecond / 1000);
        for (uint32_t i = 1; i <= frames; ++i) {
            host.now = start + uint32_t(uint64_t(i) * 1000 / perSecond);
            ++sequence;
            if (lostOneIn && sequence % lostOneIn == 0)
                continue;
            delivered.push_back(host.now - start);
            if (Deliver(sequence))
                accepted.push_back(host.now - start);
        }
        host.now = start + ms;
        return accepted;
    }
    // The remote end keeps sending while nothing arrives.
    void Lose(uint32_t perSecond, uint32_t ms)
    {
        sequence += uint32_t(uint64_t(ms) * perSecond / 1000);
        host.now += ms;
    }
    // As long as the remote end takes to send this many, nothing arrives;
    // then they all arrive in the same millisecond.
    void Backlog(uint32_t perSecond, uint32_t count)
    {
        host.now += uint32_t(uint64_t(count) * 1000 / perSecond);
        for (uint32_t i = 0; i < count; ++i)
            Deliver(++sequence);
    }
    bool Deliver(uint32_t s)
    {
        DeliverDatagram(peer, Datagram(s));
        return peer.GetIncomingSequence() == s;
    }
    // Keep-alive pace, as while the map loads, before play begins.
    void Join() { Send(3, 2000); }

    FakeNetHost& host;
    NetPeer peer;
    uint32_t sequence = 0;
    std::vector<uint32_t> delivered;
};

// The longest wait, from the start until the end, without an acceptance.
uint32_t LongestWait(const std::vector<uint32_t>& accepted, uint32_t ms)
{
    uint32_t longest = 0;
    uint32_t last = 0;
    for (uint32_t at : accepted) {
        longest = std::max(longest, at - last);
        last = at;
    }
    return std::max(longest, ms - last);
}

// Milliseconds from the start to the first acceptance of a datagram sent at
// or after it; the whole time when none.
uint32_t ResumeTime(const std::vector<uint32_t>& accepted, uint32_t ms)
{
    return accepted.empty() ? ms : accepted.front();
}

class SequenceRate : public testing::Test {
protected:
    FakeNetHost host{true};
};

} // namespace

TEST_F(SequenceRate, EverySteadyFrameRateKeepsItsChannelFromTheStartOfPlay)
{
    // A world frame goes out every 40 ms while inputs come in: a wait of a
    // few frames when play starts is the most a rate may cost. 2000 a
    // second is a client at a thousand frames whose frames go apart from
    // the reliable set.
    struct Case {
        uint32_t perSecond;
        uint32_t lostOneIn;
    };
    for (Case c : {Case{1, 0}, Case{45, 0}, Case{300, 0}, Case{1000, 0}, Case{2000, 0}, Case{1000, 2},
                   Case{300, 3}}) {
        SCOPED_TRACE(testing::Message() << c.perSecond << " a second, one in " << c.lostOneIn << " lost");
        Remote remote(host);
        remote.Join();
        std::vector<uint32_t> accepted = remote.Send(c.perSecond, 5000, c.lostOneIn);
        if (c.perSecond < 2)
            EXPECT_EQ(accepted, remote.delivered);
        else
            EXPECT_LE(LongestWait(accepted, 5000), 150u);
        // From the second second on every datagram that arrives is taken.
        auto after = [](const std::vector<uint32_t>& times) {
            return std::count_if(times.begin(), times.end(), [](uint32_t at) { return at > 1000; });
        };
        EXPECT_EQ(after(accepted), after(remote.delivered));
    }
}

TEST_F(SequenceRate, AFiveSecondOutageRecoversWithinASecond)
{
    for (uint32_t perSecond : {45u, 500u, 1000u}) {
        SCOPED_TRACE(perSecond);
        Remote remote(host);
        remote.Join();
        remote.Send(perSecond, 3000);
        const uint32_t lostBefore = remote.peer.totals.datagramsLost;
        remote.Lose(perSecond, 5000);
        std::vector<uint32_t> after = remote.Send(perSecond, 2000);
        EXPECT_LE(ResumeTime(after, 2000), 3 * 1000 / perSecond + 1);
        EXPECT_LE(LongestWait(after, 2000), 3 * 1000 / perSecond + 1);
        // The first datagram after it jumps far and waits for the next.
        EXPECT_EQ(remote.peer.totals.datagramsLost - lostBefore, perSecond * 5u + 1);
    }
}

TEST_F(SequenceRate, ABacklogOfAHundredDeliveredAtOnceRecoversWithinASecond)
{
    for (uint32_t perSecond : {45u, 500u, 1000u}) {
        SCOPED_TRACE(perSecond);
        Remote remote(host);
        remote.Join();
        remote.Send(perSecond, 3000);
        remote.Backlog(perSecond, 100);
        std::vector<uint32_t> after = remote.Send(perSecond, 2000);
        uint32_t resumed = ResumeTime(after, 2000);
        EXPECT_LE(resumed, 500u);
        // Once resumed it keeps going.
        EXPECT_LE(LongestWait(after, 2000), std::max(resumed, 3 * 1000 / perSecond + 1));
    }
}

TEST_F(SequenceRate, AForgedClimbOf32StepsIsRefusedAtEveryVictimRate)
{
    // 200 forged headers, each 32 ahead of the one before, spread over 3 ms
    // among the victim's own datagrams; then the victim goes on.
    for (uint32_t perSecond : {45u, 300u, 1000u, 2000u}) {
        for (uint32_t sinceVictimMs : {0u, std::max(1000u / perSecond, 1u) - 1}) {
            SCOPED_TRACE(testing::Message() << perSecond << " a second, " << sinceVictimMs << " ms after it");
            Remote victim(host);
            victim.Join();
            victim.Send(perSecond, 3000);
            uint32_t real = victim.sequence;
            uint32_t start = host.now + sinceVictimMs;
            for (uint32_t i = 1; i <= 200; ++i) {
                host.now = start + i * 3 / 200;
                while (host.now - (start - sinceVictimMs) >= (victim.sequence - real + 1) * 1000 / perSecond)
                    victim.Deliver(++victim.sequence);
                EXPECT_FALSE(victim.Deliver(real + 32 * i));
            }
            EXPECT_LE(victim.peer.GetIncomingSequence(), victim.sequence);
            std::vector<uint32_t> after = victim.Send(perSecond, 2000);
            EXPECT_LE(LongestWait(after, 2000), 1000 / perSecond + 1);
        }
    }
}
