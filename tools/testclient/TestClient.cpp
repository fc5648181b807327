/*
 * A test client that plays the client side of the server's protocol over one loopback UDP socket.
 * BeginHandshake and HandshakeStep run the out-of-band challenge and connect exchange; once
 * accepted, Open creates a NetPeer that uses this object as its transport and callback host.
 * Received datagrams pass through Deliver, which keeps out-of-band packets, counts create batches
 * and load-map messages, and feeds the rest to the peer. Tick then builds a client frame from the
 * latest input while playing and services the channel. Entities the server replicates become
 * DecodedEntity objects that write into the shared records log.
 */
#include "TestClient.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "core/String.h"
#include "net/manager/ConnectionCredentials.h"
#include "net/manager/NetManager.h"
#include "net/channel/NetMessage.h"
#include "net/channel/NetPeer.h"
#include "net/channel/PendingScriptMessage.h"

namespace {

// Milliseconds since the first call; callers compare deadlines by signed difference, so the count
// wrapping past 2^32 does not end a wait early.
uint32_t NowMs()
{
    using namespace std::chrono;
    static const steady_clock::time_point start = steady_clock::now();
    return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now() - start).count());
}

void PutString(TestClient::Bytes& out, const std::string& text)
{
    out.insert(out.end(), text.begin(), text.end());
    // Strings go out NUL-terminated.
    out.push_back(0);
}

bool IsOutOfBand(const TestClient::Bytes& d)
{
    // Out-of-band packets start with four 0xFF bytes; the byte after them is the type.
    return d.size() >= 4 && d[0] == 0xFF && d[1] == 0xFF && d[2] == 0xFF && d[3] == 0xFF;
}

// A UDP socket bound to a loopback address (network byte order, 0 for
// 127.0.0.1) on a port the system picks; -1 on failure.
int BindLoopback(uint16_t& port, uint32_t address = 0)
{
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0)
        return -1;
    sockaddr_in a;
    std::memset(&a, 0, sizeof(a));
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = address ? address : htonl(INADDR_LOOPBACK);
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0) {
        close(fd);
        return -1;
    }
    socklen_t n = sizeof(a);
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
    port = ntohs(a.sin_port);
    return fd;
}

} // namespace

uint16_t FindFreeUdpPort()
{
    uint16_t port = 0;
    // The port is released again at once, so it is free only until something else binds it; 0 if
    // no socket could be bound.
    int fd = BindLoopback(port);
    if (fd >= 0)
        close(fd);
    return port;
}

uint32_t LoopbackAddress(uint32_t n)
{
    return htonl(INADDR_LOOPBACK - 1 + n);
}

TestClient::TestClient(const NetAddress& server_, uint32_t localAddress) : server(server_)
{
    socketFd = BindLoopback(localPort, localAddress);
}

TestClient::~TestClient()
{
    // Entities are deleted before the peer; each script message is deleted here because its
    // record, held in scriptRecords, only points to it.
    entities.DeleteAll();
    delete peer;
    for (auto& record : scriptRecords)
        delete record->message;
    if (socketFd != -1)
        close(socketFd);
}

uint32_t TestClient::GetTime()
{
    return NowMs();
}

bool TestClient::SendRaw(const Bytes& bytes)
{
    sockaddr_in to;
    server.ToSockAddr(to);
    // True only when the whole datagram was sent.
    return sendto(socketFd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof(to)) ==
           static_cast<ssize_t>(bytes.size());
}

bool TestClient::SendDatagram(const NetAddress&, const NetMessage& msg)
{
    return SendRaw(Bytes(msg.GetData(), msg.GetData() + msg.GetSize()));
}

bool TestClient::ReceiveRaw(Bytes& out, int timeoutMs)
{
    pollfd p{socketFd, POLLIN, 0};
    // Counters include every datagram read, handshake packets too; the load test resets them
    // before it measures.
    if (poll(&p, 1, timeoutMs) <= 0)
        return false;
    uint8_t buffer[65536];
    ssize_t n = recv(socketFd, buffer, sizeof(buffer), 0);
    if (n < 0)
        return false;
    out.assign(buffer, buffer + n);
    bytesReceived += static_cast<uint64_t>(n);
    datagramsReceived++;
    return true;
}

uint32_t TestClient::ChannelSequence(const NetMessage& datagram)
{
    if (datagram.GetSize() < 8)
        return 0;
    const uint8_t* b = datagram.GetData();
    // The top bit of the first byte is masked off; bytes 80 00 01 02 give 258. Datagrams under 8
    // bytes give 0.
    return (uint32_t(b[0] & 0x7F) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | b[3];
}

TestClient::Bytes TestClient::OutOfBand(const Bytes& payload)
{
    // Sized once, then filled: no growth of a four-byte vector to copy through.
    Bytes out(4 + payload.size(), 0xFF);
    // For example, payload {2} becomes FF FF FF FF 02.
    std::copy(payload.begin(), payload.end(), out.begin() + 4);
    return out;
}

bool TestClient::SendGetChallenge()
{
    return SendRaw(OutOfBand({2}));
}

TestClient::Bytes TestClient::ConnectRequest(const std::string& version, const std::string& netVersion,
                                             const std::string& echo, bool spectator, const std::string& answer,
                                             bool scriptsSecure, uint32_t checksum)
{
    Bytes payload = {4};
    PutString(payload, version);
    PutString(payload, netVersion);
    PutString(payload, echo);
    payload.push_back(spectator ? 1 : 0);
    PutString(payload, answer);
    payload.push_back(scriptsSecure ? 1 : 0);
    // The checksum goes out little-endian: 0x01020304 is sent as 04 03 02 01.
    for (int i = 0; i < 4; ++i)
        payload.push_back(static_cast<uint8_t>(checksum >> (8 * i)));
    return OutOfBand(payload);
}

bool TestClient::Handshake(const std::string& version, const std::string& netVersion, const std::string& password,
                           int timeoutMs)
{
    BeginHandshake(version, netVersion, password);
    Bytes d;
    uint32_t deadline = NowMs() + static_cast<uint32_t>(timeoutMs);
    // Ends as Rejected or Accepted, or with false once no datagram arrives before the deadline.
    while (static_cast<int32_t>(deadline - NowMs()) > 0) {
        if (!ReceiveRaw(d, static_cast<int>(deadline - NowMs())))
            break;
        HandshakeState state = HandshakeStep(d);
        if (state != HandshakeState::Pending)
            return state == HandshakeState::Accepted;
    }
    return false;
}

void TestClient::BeginHandshake(const std::string& version, const std::string& netVersion,
                                const std::string& password)
{
    // Resetting these lets the same client run the handshake again.
    lastError = -1;
    challenged = false;
    handshakeVersion = version;
    handshakeNetVersion = netVersion;
    handshakePassword = password;
    SendGetChallenge();
}

TestClient::HandshakeState TestClient::HandshakeStep(const Bytes& d)
{
    // Anything that is not a typed out-of-band packet leaves the handshake pending.
    if (!IsOutOfBand(d) || d.size() < 5)
        return HandshakeState::Pending;
    // Only the first challenge is answered; a repeat after that falls through to Pending.
    if (!challenged && d[4] == 3 && d.size() == 17) {
        // The challenge is the 10 bytes after the type byte, echoed back in the connect request
        // and used to build the password answer.
        challenge.assign(reinterpret_cast<const char*>(&d[5]), 10);
        String answer("");
        MakePasswordAnswer(String(handshakePassword.c_str()), String(challenge.c_str()), answer);
        SendRaw(ConnectRequest(handshakeVersion, handshakeNetVersion, challenge, asSpectator, answer.Text(), false, 0));
        challenged = true;
    } else if (challenged && d[4] == 5 && d.size() == 6) {
        clientId = d[5];
        return HandshakeState::Accepted;
    } else if (d[4] == 0 && d.size() >= 6) {
        lastError = d[5];
        return HandshakeState::Rejected;
    }
    return HandshakeState::Pending;
}

void TestClient::Open()
{
    // Requires an accepted handshake, because the peer takes the client id from it; a second call
    // replaces the peer.
    delete peer;
    peer = new NetPeer(*this, server);
    peer->clientId = static_cast<uint8_t>(clientId);
    peer->state = EStateConnecting;
    NetMessage open(MAX_UDP_PACKET_SIZE);
    open.WriteU8(HIGHLAYER_OPEN);
    open.Finish();
    peer->SendMessage(true, open);
}

void TestClient::SendScriptMessage(const Bytes& payload, bool reliable)
{
    // Without a peer nothing is queued.
    if (!peer)
        return;
    auto record = std::make_unique<ScriptMessageRecord>();
    record->message = new NetMessage(static_cast<int>(payload.size()) + 1);
    record->message->WriteBytes(payload.data(), static_cast<int>(payload.size()));
    record->message->Finish();
    // Ownership stays in scriptRecords, and the queue entry holds only a raw pointer, so the
    // record lives as long as the client.
    record->holders = 1;
    PendingScriptMessage pending;
    pending.record = record.get();
    pending.reliable = reliable ? 1 : 0;
    // Reliable messages take the peer's next id, while unreliable ones use -1.
    pending.id = reliable ? static_cast<int32_t>(peer->nextScriptMessageId++) : -1;
    peer->pendingScriptMessages.Push(pending);
    scriptRecords.push_back(std::move(record));
}

void TestClient::OnNetEvent(NetMessage& msg, int)
{
    const uint8_t* data = msg.GetData();
    // Keeps the bytes from the read position to the end, whatever the peer has already consumed.
    scriptMessages.emplace_back(data + msg.GetPosition(), data + msg.GetSize());
}

void TestClient::Deliver(const Bytes& d)
{
    if (IsOutOfBand(d)) {
        outOfBand.push_back(d);
        // A 5-byte packet of type 1 (the same byte Close sends) marks the server as having closed.
        if (d.size() == 5 && d[4] == 1)
            closedByServer = true;
        return;
    }
    if (!peer)
        return;
    // The reliable set rides first after the 8-byte header.
    if (d.size() > 8 && d[8] == NETMSG_CREATE_BATCH) {
        createBatches++;
        if (!synchronized)
            createBatchBeforeSync = true;
    }
    LoadMapMessage loadMap;
    // Load-map messages are looked for only when the first byte's top bit is set, the bit
    // ChannelSequence masks off.
    if (d.size() > 8 && (d[0] & 0x80) && ReadLoadMapMessage(d.data() + 8, d.size() - 8, loadMap))
        loadMaps.push_back(loadMap);
    NetMessage datagram(65537);
    datagram.WriteBytes(d.data(), static_cast<int>(d.size()));
    datagram.Finish();
    datagram.Rewind();
    // The datagram is rewound so that the peer reads it from its header.
    if (peer->ReadHeader(datagram))
        peer->ProcessMessages(datagram);
}

void TestClient::Pump(int milliseconds)
{
    uint32_t deadline = NowMs() + static_cast<uint32_t>(milliseconds);
    Bytes d;
    do {
        int left = static_cast<int32_t>(deadline - NowMs());
        // Each wait is at most 10 ms, and the peer is serviced only after a quiet wait or at the
        // deadline; the do-while gives even a 0 ms pump one pass.
        while (ReceiveRaw(d, left > 10 ? 10 : (left > 0 ? left : 0)))
            Deliver(d);
        if (peer)
            peer->Service();
    } while (static_cast<int32_t>(deadline - NowMs()) > 0);
}

void TestClient::ReceivePending()
{
    Bytes d;
    while (ReceiveRaw(d, 0))
        Deliver(d);
}

void TestClient::Tick(const PlayerInput& input)
{
    // Stored for GetLocalPlayerInput; everything pending is received first, so the frame is built
    // on the newest state.
    nextInput = input;
    hasInput = true;
    ReceivePending();
    // A frame is built only in the playing state, while Service runs in every state once a peer
    // exists.
    if (peer && peer->state == EStatePlaying)
        peer->BuildClientFrame();
    if (peer)
        peer->Service();
}

bool TestClient::WaitForPlaying(int timeoutMs)
{
    uint32_t deadline = NowMs() + static_cast<uint32_t>(timeoutMs);
    while (static_cast<int32_t>(deadline - NowMs()) > 0) {
        Pump(20);
        if (IsPlaying())
            return true;
    }
    return false;
}

bool TestClient::IsPlaying() const
{
    // The peer's state alone is not enough: the client also has to be synchronized.
    return peer && peer->state == EStatePlaying && synchronized;
}

void TestClient::Close()
{
    // The disconnect packet goes out three times, no reply is awaited, and the socket stays open
    // until destruction.
    for (int i = 0; i < 3; ++i)
        SendRaw(OutOfBand({1}));
}

bool TestClient::LoadLevel(const char* mapName)
{
    // Only the name is recorded; nothing is loaded.
    loadedMap = mapName ? mapName : "";
    return true;
}

void TestClient::LoadMap(const char* mapName)
{
    loadedMap = mapName ? mapName : "";
    if (!peer)
        return;
    // The peer is reset for the new map before it replies that the map has loaded.
    peer->ResetForNewMap();
    SendMapLoadedReply(*peer, true);
}

void TestClient::ReadMoveSettings(NetMessage& msg)
{
    LoadMapMessage block;
    size_t used = ReadMoveSettingsBlock(msg.GetData() + msg.GetPosition(),
                                        static_cast<size_t>(msg.GetRemaining()), block);
    // A server without a physics engine sends no block: the map size follows
    // the name then, and the channel reads on. The map messages kept in
    // loadMaps show what was really sent.
    if (used > 0)
        msg.Skip(static_cast<int>(used));
}

bool TestClient::GetLocalPlayerInput(PlayerInput& input)
{
    if (!hasInput)
        return false;
    input = nextInput;
    return true;
}

NetEntity* TestClient::FindNetEntity(int32_t netId)
{
    // Linear search over the live entities.
    for (int i = 0; i < entities.Count(); ++i)
        if (entities[i]->netId == netId)
            return entities[i];
    return nullptr;
}

NetEntity* TestClient::CreateNetEntity(int32_t netId, int entityClass)
{
    // A duplicate id, or any class other than 0 or 1, yields null.
    if (FindNetEntity(netId) || (entityClass != 0 && entityClass != 1))
        return nullptr;
    NetEntity* record = new DecodedEntity(netId, entityClass, records);
    entities.Push(record);
    return record;
}

void TestClient::DeleteNetEntity(NetEntity* record)
{
    for (int i = 0; i < entities.Count(); ++i) {
        if (entities[i] == record) {
            // Swap removal changes the order of the remaining entities; the id is logged and the
            // entity deleted even if it was not found in the list.
            entities.RemoveAtSwap(i);
            break;
        }
    }
    deletedIds.push_back(record->netId);
    delete record;
}
