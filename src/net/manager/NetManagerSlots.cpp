#include <cstdio>

#include "net/manager/NetManager.h"
#include "net/channel/NetPeer.h"

bool NetManager::HasRoomForAddress(const NetAddress& address) const
{
    if (maxClientsPerAddress <= 0)
        return true;
    // Ports are free for the taking: the cap is on the IP address alone.
    int held = 0;
    for (int i = 0; i < peers.Count(); ++i) {
        if (!peers[i]->IsDisconnected() && peers[i]->GetAddress().address == address.address)
            held++;
    }
    return held < maxClientsPerAddress;
}

void NetManager::NoteAccepted(const NetAddress& address)
{
    for (size_t i = 0; i < pendingOpens.size(); ++i) {
        if (pendingOpens[i].address == address) {
            pendingOpens.erase(pendingOpens.begin() + static_cast<std::ptrdiff_t>(i));
            break;
        }
    }
    pendingOpens.push_back(PendingOpen{address, GetTime()});
}

void NetManager::DropUnopenedConnections(uint32_t now)
{
    // A connection that has not opened in time holds a slot and a client id
    // for nothing; it is ended here and removed with the disconnected ones.
    for (size_t i = 0; i < pendingOpens.size();) {
        NetPeer* peer = FindPeer(pendingOpens[i].address);
        bool waiting = peer && !peer->IsDisconnected() && peer->state == EStateDisconnected;
        if (waiting && now - pendingOpens[i].acceptedAt < kOpenTimeoutMs) {
            ++i;
            continue;
        }
        if (waiting) {
            peer->Disconnect();
            char text[256];
            std::snprintf(text, sizeof(text), "Net Info: Dropped connection from '%s': it never opened it\n",
                          pendingOpens[i].address.ToString().Text());
            Notify(EMessageNotice, text);
        }
        pendingOpens.erase(pendingOpens.begin() + static_cast<std::ptrdiff_t>(i));
    }
}
