// Feeds random datagrams to a peer in each high-level state, mostly on the
// server side.
//
// Input: byte 0 picks the state (low 3 bits, 0..4) and whether the fuzzer
// writes valid channel headers itself (bit 3), so that most datagrams reach
// the message handlers; bit 4 refuses open requests; bit 5 with bit 6 makes
// the peer a client's peer of the server; bit 7 sets the Cfg numbers. The
// rest is a list of
// datagrams, each a one-byte length and that many bytes; between datagrams
// the clock moves and the peer runs its frame and service steps. A length
// byte of 255 takes a second byte b and stands for 255 + 8 b, so datagrams
// up to the largest frames occur.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "net/NetAddress.h"
#include "net/NetMessage.h"
#include "net/NetPeer.h"
#include "net/NetPeerHost.h"

namespace {

class FuzzHost : public NetPeerHost {
public:
    uint32_t GetTime() override { return now; }
    bool IsServer() const override { return server; }
    bool SendDatagram(const NetAddress&, const NetMessage& msg) override
    {
        bytesSent += static_cast<uint64_t>(msg.GetSize());
        return msg.GetSize() <= MAX_UDP_PACKET_SIZE + 4;
    }
    bool CheckOpenRequest(const NetAddress&) override { return acceptOpen; }
    void OnNetEvent(NetMessage& msg, int) override
    {
        // Scripts read whatever they like.
        while (!msg.IsAtEnd() && !msg.HasError())
            msg.ReadU32();
    }
    bool GetCfgInt(const char* key, int& value) override
    {
        (void)key;
        value = cfgValue;
        return true;
    }

    bool server = true;
    uint32_t now = 5000;
    bool acceptOpen = true;
    int cfgValue = 0;
    uint64_t bytesSent = 0;
};

void PutBigEndian(std::vector<uint8_t>& out, uint32_t v)
{
    out.push_back(static_cast<uint8_t>(v >> 24));
    out.push_back(static_cast<uint8_t>(v >> 16));
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    FuzzHost host;
    uint8_t control = data[0];
    int state = control & 7;
    bool writeHeaders = (control & 8) != 0;
    host.acceptOpen = (control & 16) == 0;
    host.server = (control & 0x60) != 0x60;
    host.cfgValue = (control & 0x80) ? 3000 : -5;

    NetPeer* peer = new NetPeer(host, NetAddress(0x0100007F, 40000));
    peer->clientId = 1;
    if (state > EStatePlaying)
        state = EStatePlaying;
    if (state >= EStateSynchronizing) {
        if (host.server)
            peer->CreateSynchroEntities();
        else
            peer->ResetFrameHistory();
    }
    peer->state = state;

    uint32_t sequence = 0;
    NetMessage datagram(65537);
    size_t at = 1;
    while (at < size) {
        size_t length = data[at++];
        if (length == 255 && at < size)
            length += 8 * static_cast<size_t>(data[at++]);
        if (length > size - at)
            length = size - at;
        std::vector<uint8_t> bytes;
        if (writeHeaders) {
            ++sequence;
            PutBigEndian(bytes, sequence | (sequence % 3 == 0 ? 0x80000000u : 0));
            PutBigEndian(bytes, (sequence % 2) ? 0x80000000u : 0);
        }
        bytes.insert(bytes.end(), data + at, data + at + length);
        at += length;

        if (bytes.size() > static_cast<size_t>(datagram.GetCapacity()))
            bytes.resize(static_cast<size_t>(datagram.GetCapacity()));
        std::copy(bytes.begin(), bytes.end(), datagram.GetData());
        datagram.SetReceived(static_cast<int>(bytes.size()));
        if (peer->ReadHeader(datagram))
            peer->ProcessMessages(datagram);
        if (peer->IsDisconnected())
            break; // the manager deletes it now
        host.now += 17;
        if (peer->state == EStatePlaying && host.server)
            peer->BuildServerFrame(host.now);
        if (peer->state == EStatePlaying && !host.server)
            peer->BuildClientFrame();
        peer->Service();
        peer->RotateStatistics(host.now);
    }
    delete peer;
    return 0;
}
