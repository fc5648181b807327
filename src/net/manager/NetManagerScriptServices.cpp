/*
 * Resolves a client id by a linear search of peers, or for 255 to the manager itself on a server
 * and to the server connection on a client. LocalServerPeer gives that connection, and null on a
 * server. Commands loop over every peer without stopping, so all peers with a matching id are
 * affected. Bans are stored as addresses without port, and IsBanned compares in the same form.
 */
#include "net/manager/NetManager.h"

#include "engine/Engine.h"
#include "net/channel/NetPeer.h"
#include "script/Script.h"

#include <cmath>

// What the game scripts ask of the network: per-client queries and
// commands. Peers' ids are bytes; 255 names the local side (the manager on
// a server, the server connection on a client). An id no connection has
// (including any outside 0..255) yields the neutral answer and commands to
// it do nothing.

namespace {
constexpr uint8_t kLocalSide = 255;
// The ping reported when no connection matches.
constexpr double kNoPing = 9999.0;
} // namespace

NetPeer* NetManager::FindPeerByClientId(int32_t clientId) const
{
    // The first peer with the id is returned.
    for (int i = 0; i < peers.Count(); ++i)
        if (peers[i]->clientId == clientId)
            return peers[i];
    return nullptr;
}

NetPeer* NetManager::LocalServerPeer() const
{
    return state == ENetServer ? nullptr : GetServerPeer();
}

double NetManager::GetClientPing(int32_t clientId) const
{
    if (clientId == kLocalSide) {
        // A server's own ping is zero.
        if (state == ENetServer)
            return 0.0;
        NetPeer* server = GetServerPeer();
        return server ? static_cast<double>(server->GetPing()) : kNoPing;
    }
    NetPeer* peer = FindPeerByClientId(clientId);
    return peer ? static_cast<double>(peer->GetPing()) : kNoPing;
}

int32_t NetManager::GetLastFrameLatency() const
{
    NetPeer* server = LocalServerPeer();
    // Zero without a server connection.
    return server ? static_cast<int32_t>(server->lastFrameLatency) : 0;
}

float NetManager::GetClientPacketLoss(int32_t clientId) const
{
    NetPeer* peer = clientId == kLocalSide ? LocalServerPeer() : FindPeerByClientId(clientId);
    return peer ? peer->GetPacketLoss() : 0.0f;
}

uint8_t NetManager::IsSpectator(int32_t clientId) const
{
    // A server's own spectator flag is the manager's field, not a peer's.
    if (clientId == kLocalSide && state == ENetServer)
        return spectator;
    NetPeer* peer = clientId == kLocalSide ? GetServerPeer() : FindPeerByClientId(clientId);
    return peer && peer->spectator ? 1 : 0;
}

void NetManager::SetSpectator(int32_t clientId, uint8_t flag)
{
    if (clientId == kLocalSide) {
        if (state == ENetServer)
            spectator = flag;
        else if (NetPeer* server = GetServerPeer())
            server->spectator = flag != 0;
        return;
    }
    for (int i = 0; i < peers.Count(); ++i)
        if (peers[i]->clientId == clientId)
            peers[i]->spectator = flag != 0;
}

uint8_t NetManager::GetClientID() const
{
    NetPeer* server = LocalServerPeer();
    return server ? server->clientId : kLocalSide;
}

void NetManager::DisconnectClient(int32_t clientId)
{
    // Only a server disconnects clients, and never itself.
    if (state != ENetServer || clientId == kLocalSide)
        return;
    for (int i = 0; i < peers.Count(); ++i)
        if (peers[i]->clientId == clientId)
            peers[i]->Disconnect();
}

void NetManager::BanClient(int32_t clientId)
{
    if (state != ENetServer || clientId == kLocalSide)
        return;
    for (int i = 0; i < peers.Count(); ++i)
        if (peers[i]->clientId == clientId)
            banList.PushUnique(peers[i]->GetAddress().ToStringNoPort());
}

bool NetManager::IsBanned(const NetAddress& address) const
{
    return banList.Count() > 0 && banList.Find(address.ToStringNoPort()) >= 0;
}

void NetManager::SetStatsNrToAvg(int32_t count)
{
    // Accepts 1 to kMaxStatsPeriodsToAverage; the current value is a no-op. The value is written
    // to the script config, then to every peer.
    if (count < 1 || count > kMaxStatsPeriodsToAverage || count == statsPeriodsToAverage)
        return;
    gScript.DoString("Cfg.NetcodeStatsNumberToAverageFrom = %d", count);
    statsPeriodsToAverage = static_cast<uint16_t>(count);
    for (int i = 0; i < peers.Count(); ++i)
        peers[i]->SetStatsCount(count);
}

void NetManager::SendVariable(int32_t clientId, const char* name, const char* value)
{
    if (clientId == kLocalSide) {
        // On a server, a variable for the local side is interpreted directly as if sent by 255.
        if (state == ENetServer)
            InterpretVariable(kLocalSide, name, value);
        else if (NetPeer* server = GetServerPeer())
            server->SendVariable(name, value);
        return;
    }
    for (int i = 0; i < peers.Count(); ++i)
        if (peers[i]->clientId == clientId)
            peers[i]->SendVariable(name, value);
}

void NetManager::SetServerFramerate(int32_t framesPerSecond)
{
    NetPeer* server = LocalServerPeer();
    if (!server)
        return;
    // The rate is stored on the server connection as well as sent.
    server->serverFrameRate = framesPerSecond;
    server->SendVariable("=framerate", Format("%d", framesPerSecond).Text());
}
