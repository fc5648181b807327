/*
 * Dispatches channel messages and runs the connection handshake. The server answers OPEN with
 * LOADMAP; the client loads the map, sends its settings as variables, and answers MAPLOADING. The
 * server then creates the synchronisation entities and sends SYNCHRONIZED, and the client
 * acknowledges and starts playing. Variables are name and value string pairs: "=framerate", "=lpo"
 * and "=mpap" set peer fields, and any other name goes to the host. While a map loads, the
 * time-out uses the loading value, and each later step restores the normal one.
 */
#include "net/channel/NetPeer.h"

#include <cstdio>
#include <cstdlib>

#include "net/channel/NetMessage.h"
#include "net/channel/NetPeerHost.h"

namespace {

const char* kWrongMapText = "Net Error: the map we are trying to load is different than the map on the server!";

// Optional white space and sign, digits up to the first other character;
// 0 without digits. Saturates instead of overflowing.
int ParseDecimal(const char* text)
{
    long v = std::strtol(text ? text : "", nullptr, 10);
    // Where long is 32 bits, strtol already clamps at its limits; these checks matter where long
    // is wider.
    if (v > 0x7FFFFFFFL)
        return 0x7FFFFFFF;
    if (v < -0x7FFFFFFFL - 1)
        return -0x7FFFFFFF - 1;
    return static_cast<int>(v);
}

} // namespace

bool NetPeer::HandleMessage(NetMessage& msg)
{
    // Peeked rather than read, because the frame readers read the type byte themselves.
    uint8_t first = msg.PeekU8();
    if (msg.HasError())
        return false;
    // A first byte with any high-nibble bit set is a frame; otherwise its low four bits are the
    // control type.
    if (first & 0xF0) {
        if (host.IsServer())
            return ReadClientFrame(msg);
        if (first == NETMSG_CREATE_BATCH)
            return ReadCreateBatch(msg);
        return ReadServerFrame(msg);
    }
    uint8_t type = msg.ReadU8() & 0x0F;
    switch (type) {
    case HIGHLAYER_OPEN:
        return HandleOpen();
    case HIGHLAYER_LOADMAP:
        return HandleLoadMap(msg);
    case HIGHLAYER_MAPLOADING: {
        bool ok = msg.ReadBool();
        if (msg.HasError())
            return false;
        // Only the answer to our LOADMAP counts; at any other time it could
        // push a playing client back through synchronisation.
        if (!host.IsServer() || state != EStateLoadingMap)
            return true;
        timeout = kTimeoutMs;
        if (!ok) {
            state = EStateDisconnected;
            return true;
        }
        // The synchronisation entities exist before SYNCHRONIZED goes out and the state moves on.
        CreateSynchroEntities();
        NetMessage synchronized(MAX_UDP_PACKET_SIZE);
        synchronized.WriteU8(HIGHLAYER_SYNCHRONIZED);
        synchronized.Finish();
        SendMessage(true, synchronized);
        state = EStateSynchronizing;
        return true;
    }
    case HIGHLAYER_SYNCHRONIZED: {
        if (host.IsServer())
            return true;
        timeout = kTimeoutMs;
        NetMessage ack(MAX_UDP_PACKET_SIZE);
        ack.WriteU8(HIGHLAYER_SYNCHRONIZED_ACKNOWLEDGE);
        ack.Finish();
        SendMessage(true, ack);
        state = EStatePlaying;
        host.AfterWorldSynchronization();
        return true;
    }
    case HIGHLAYER_SYNCHRONIZED_ACKNOWLEDGE:
        // Once, and only after the synchronised message went out.
        if (host.IsServer() && state == EStateSynchronizing) {
            host.AfterNewClientConnected(clientId);
            state = EStatePlaying;
            // BaseOutlivesTimeout measures age from this point at most.
            playingSince = host.GetTime();
        }
        return true;
    case NETMSG_VARIABLE: {
        String name = msg.ReadString();
        String value = msg.ReadString();
        if (msg.HasError())
            return false;
        ReceiveVariable(name.Text(), value.Text());
        return true;
    }
    default:
        return false; // unknown channel message
    }
}

bool NetPeer::HandleOpen()
{
    if (!host.IsServer())
        return true;
    if (!host.CheckOpenRequest(address)) {
        // Refused: the manager deletes disconnected peers after the receive
        // step, never while this handler runs.
        Disconnect();
        return false;
    }
    // A repeated OPEN after the handshake began sends no second LOADMAP.
    if (state > EStateConnecting)
        return true; // already connected
    // Uses the field order that HandleLoadMap reads: name, move settings, map size, step rate.
    NetMessage loadMap(MAX_UDP_PACKET_SIZE);
    const char* mapName = host.GetMapName();
    loadMap.WriteU8(HIGHLAYER_LOADMAP);
    loadMap.WriteString(mapName);
    host.WriteMoveSettings(loadMap);
    loadMap.WriteU32(static_cast<uint32_t>(host.GetLevelMapSize(mapName)));
    loadMap.WriteU32(host.GetPhysicsStepRate());
    gNetMessageTag = 4;
    loadMap.Finish();
    SendMessage(true, loadMap);
    timeout = kLoadingTimeoutMs;
    state = EStateLoadingMap;
    return true;
}

bool NetPeer::HandleLoadMap(NetMessage& msg)
{
    // A client has no say over the server's map or physics settings.
    if (host.IsServer())
        return false;
    // Each LOADMAP starts the client's dictionaries afresh.
    stringDictionary.Reset();
    paramDictionary.Clear();
    String mapName = msg.ReadString();
    host.ReadMoveSettings(msg);
    uint32_t mapSize = msg.ReadU32();
    uint32_t stepRate = msg.ReadU32();
    if (msg.HasError())
        return false;
    host.SetPhysicsStepRate(stepRate);
    // The map is judged the same by its size alone.
    bool sizeMatches = static_cast<uint32_t>(host.GetLevelMapSize(mapName.Text())) == mapSize;

    // Past connecting, this is a map change: the client loads the map without replying. A first
    // connection instead replies with settings and MAPLOADING.
    if (state > EStateConnecting) {
        if (sizeMatches) {
            host.LoadMap(mapName.Text());
            timeout = kTimeoutMs;
        } else {
            state = EStateDisconnected;
            host.MultiplayerError(1, kWrongMapText);
        }
        return true;
    }

    bool ok = false;
    if (sizeMatches) {
        ok = host.LoadLevel(mapName.Text());
    } else {
        state = EStateDisconnected;
        host.MultiplayerError(1, kWrongMapText);
    }
    // 16 bytes holds any int in decimal with its sign and terminator.
    char value[16];
    std::snprintf(value, sizeof(value), "%d", serverFrameRate);
    SendVariable("=framerate", value);
    std::snprintf(value, sizeof(value), "%d", localPlayerSynchroInterval);
    SendVariable("=lpo", value);
    std::snprintf(value, sizeof(value), "%d", maxPlayerActionsPassed);
    SendVariable("=mpap", value);
    NetMessage loading(MAX_UDP_PACKET_SIZE);
    loading.WriteU8(HIGHLAYER_MAPLOADING);
    loading.WriteBool(ok);
    loading.Finish();
    SendMessage(true, loading);
    timeout = kTimeoutMs;
    // The fresh history gives BuildClientFrame an acknowledged base to start from.
    if (ok) {
        state = EStateSynchronizing;
        ResetFrameHistory();
    } else {
        state = EStateDisconnected;
        host.ApplyTweaks();
    }
    return true;
}

// Starts a map change from the server, using the same layout as HandleOpen.
void NetPeer::SendLoadMap(const char* mapName)
{
    NetMessage loadMap(MAX_UDP_PACKET_SIZE);
    loadMap.WriteU8(HIGHLAYER_LOADMAP);
    loadMap.WriteString(mapName);
    host.WriteMoveSettings(loadMap);
    loadMap.WriteU32(static_cast<uint32_t>(host.GetLevelMapSize(mapName)));
    loadMap.WriteU32(host.GetPhysicsStepRate());
    gNetMessageTag = 8;
    loadMap.Finish();
    SendMessage(true, loadMap);
    timeout = kLoadingTimeoutMs;
    state = EStateLoadingMap;
}

void NetPeer::SendMapLoading(bool ok)
{
    NetMessage loading(MAX_UDP_PACKET_SIZE);
    loading.WriteU8(HIGHLAYER_MAPLOADING);
    loading.WriteBool(ok);
    loading.Finish();
    SendMessage(true, loading);
    state = ok ? EStateSynchronizing : EStateDisconnected;
}

void NetPeer::SendVariable(const char* name, const char* value)
{
    NetMessage msg(MAX_UDP_PACKET_SIZE);
    msg.WriteU8(NETMSG_VARIABLE);
    msg.WriteString(name);
    msg.WriteString(value);
    // A string too long for the message sets the error, and then nothing is sent.
    if (msg.HasError())
        return; // too long for one message
    gNetMessageTag = 22;
    msg.Finish();
    SendMessage(true, msg);
}

void NetPeer::ReceiveVariable(const char* name, const char* value)
{
    String key(name);
    // "=framerate" takes only positive values, "=lpo" takes any, and "=mpap" is clamped to 1..50;
    // for example, "80" gives 50 and "0" gives 1.
    if (key == String("=framerate")) {
        int v = ParseDecimal(value);
        if (v > 0)
            serverFrameRate = v;
    } else if (key == String("=lpo")) {
        localPlayerSynchroInterval = ParseDecimal(value);
    } else if (key == String("=mpap")) {
        int v = ParseDecimal(value);
        maxPlayerActionsPassed = v < 1 ? 1 : (v > 50 ? 50 : v);
    } else {
        host.InterpretVariable(clientId, name, value);
    }
}

// Empties the reliable queue, and on the server also resets both dictionaries, before the
// handshake restarts from connecting.
void NetPeer::ResetForNewMap()
{
    ClearReliableQueue();
    if (host.IsServer()) {
        paramDictionary.Clear();
        stringDictionary.Reset();
    }
    state = EStateConnecting;
}
