/*
 * Builds the statistics text in a fixed order: frame rate, update period, role, speeds, the
 * channel summary, then connection figures. It returns early, with only the parts written so far,
 * when the update period is zero or there are no peers. With several peers each gets its own
 * block. A single peer gets only ping, framerate and, on a connected client, the bandwidth limiter
 * line.
 */
#include "net/manager/NetManager.h"

#include "engine/Engine.h"
#include "net/channel/NetPeer.h"

#include <cmath>

// The text report of the network statistics: the manager's speeds, its
// summary over the averaged periods and each connection's figures. Values
// summed over the periods are printed divided by their number.

namespace {

// Indexed by peer state 0 to 4; any other state adds no word.
const char* const kPeerStateWords[] = {
    ", disconnected", " ,connecting", ", connected", ", synchronizing entities", ", playing",
};

// The last frames' counts of a connection; the frame builders keep no such
// counts yet, so they read as zero.
void AppendLastFrameCounts(String& out)
{
    out.Append("\n        Last downstream frame stats");
    out.Append(Format("\n            Entity creation: %u, update: %u, deletion: %u", 0u, 0u, 0u).Text());
    out.Append(Format("\n            script reliables: %u, unreliables: %u", 0u, 0u).Text());
    out.Append("\n        Last upstream frame stats");
    out.Append(Format("\n            player deltas: %u, script reliables: %u, unreliables: %u", 0u, 0u, 0u).Text());
}

void AppendPingAndFramerate(String& out, const NetPeer& peer)
{
    // Ping lines appear only when the averaged ping is non-zero.
    uint32_t average = peer.GetPing();
    if (average != 0)
        out.Append(Format("\n        Ping: %d ms (averaged %d ms)", static_cast<int>(peer.ping),
                          static_cast<int>(average))
                       .Text());
    out.Append(Format("\n        Server framerate: %d frames per second", peer.serverFrameRate).Text());
}

} // namespace

String NetManager::PrintStatistics() const
{
    // Held as a double so every per-period average divides in floating point.
    const double n = statsPeriodsToAverage;
    String out("NETWORK PROTOCOL STATISTICS\n\n");
    int fps = gEngine ? gEngine->fps : 0;
    out.Append(Format("    FPS: %d", fps).Text());
    if (gEngine && gEngine->frameInterval != 0.0)
        out.Append(Format("        Max FPS: %.3f", std::floor(1.0 / gEngine->frameInterval)).Text());
    out.Append(Format("\n    Stats update period: %d ms", static_cast<int>(statsPeriod)).Text());
    if (state == ENetServer) {
        out.Append("\n    Server");
    } else {
        out.Append("\n    Client");
        if (NetPeer* server = GetServerPeer()) {
            int s = server->GetState();
            if (s >= 0 && s < 5)
                out.Append(kPeerStateWords[s]);
        }
    }
    // With no period, rates cannot be scaled to per second.
    if (statsPeriod == 0)
        return out;
    // Per-period totals are scaled to per second: a 500 ms period gives a factor of 2, so 3000
    // bytes reads as 6000 Bps.
    const double perSecond = 1000.0 / statsPeriod;
    out.Append("\n\n    SPEEDS\n");
    out.Append(Format("        Sent: %.0f Bps, %.0f packets per sec\n", bytesSentPrevious * perSecond,
                      datagramsSentPrevious * perSecond)
                   .Text());
    out.Append(Format("        Received: %.0f Bps, %.0f packets per sec", bytesReceivedPrevious * perSecond,
                      datagramsReceivedPrevious * perSecond)
                   .Text());
    if (peers.Count() == 0) {
        out.Append("\n\n    No peers.");
        return out;
    }
    const TrafficStats& t = trafficSummary;
    out.Append(Format("\n\n    THROUGH CHANNELS - avg of last %d updates\n", statsPeriodsToAverage).Text());
    // Sums over the periods are divided by n: 8000 bytes over 4 periods reads 2000.
    out.Append(Format("        Sent: %.0f bytes, %.0f packets, %.0f frames", t.bytesSent / n, t.datagramsSent / n,
                      t.framesSent / n)
                   .Text());
    if (t.framesSent != 0)
        out.Append(Format(", %.0f bytes per frame\n", static_cast<double>(t.bytesSent) / t.framesSent).Text());
    else
        out.Append("\n");
    out.Append(Format("        Received: %.0f bytes, %.0f packets, %.0f frames", t.bytesReceived / n,
                      t.datagramsReceived / n, t.framesReceived / n)
                   .Text());
    if (t.framesReceived != 0)
        out.Append(Format(", %.0f bytes per frame", static_cast<double>(t.bytesReceived) / t.framesReceived).Text());
    if (t.reliableSetsAcknowledged != 0)
        out.Append(Format("\n        Reliable packets acknowledged: %.0f", t.reliableSetsAcknowledged / n).Text());
    out.Append(Format("\n        Packets lost ( in last %d updates ): %d", statsPeriodsToAverage,
                      static_cast<int>(t.datagramsLost))
                   .Text());
    if (t.datagramsExpected != 0)
        out.Append(Format(" ( %d%% packet loss )",
                          static_cast<int>(uint64_t(t.datagramsLost) * 100 / t.datagramsExpected))
                       .Text());
    AppendLastFrameCounts(out);

    // With more than one peer, each gets a block numbered by its position in the list.
    if (peers.Count() > 1) {
        for (int i = 0; i < peers.Count(); ++i) {
            const NetPeer& peer = *peers[i];
            const TrafficStats& s = peer.summary;
            out.Append(Format("\n\n    PEER %d - average of last %d updates", i, statsPeriodsToAverage).Text());
            out.Append(Format("\n        Sent: %.0f bytes, %.0f packets, %.0f frames", s.bytesSent / n,
                              s.datagramsSent / n, s.framesSent / n)
                           .Text());
            out.Append(Format("\n        Received: %.0f bytes, %.0f packets, %.0f frames", s.bytesReceived / n,
                              s.datagramsReceived / n, s.framesReceived / n)
                           .Text());
            // The summary's count decides whether the line appears, but the peer's own count is
            // printed, truncated by integer division.
            if (t.reliableSetsAcknowledged != 0)
                out.Append(Format("\n        Reliable packets acknowledged: %d",
                                  static_cast<int>(s.reliableSetsAcknowledged / statsPeriodsToAverage))
                               .Text());
            AppendPingAndFramerate(out, peer);
            AppendLastFrameCounts(out);
        }
        return out;
    }
    AppendPingAndFramerate(out, *peers[0]);
    // The limiter line appears only for a connected client; a limit of -1 means off.
    if (state == ENetConnected) {
        if (bandwidthLimit != -1)
            out.Append(Format("\n        Client bandwidth limiter set to: %d bytes per second (%.2f kBps)",
                              bandwidthLimit, bandwidthLimit / 1024.0)
                           .Text());
        else
            out.Append("\n        Client bandwidth limiter off.");
    }
    return out;
}
