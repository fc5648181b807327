// The client-message acknowledgement and the cookie request: layouts in
// NatNegotiation.h.
#include <sys/random.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <vector>

#include "net/listing/ListingGameKey.h"
#include "net/listing/NatNegotiationCallbacks.h"
#include "net/manager/NetManager.h"
#include "net/channel/NetMessage.h"
#include "net/manager/SecondListingSettings.h"
#include "net/manager/ServerListing.h"

namespace {

// Only the two named failures get their own text; every other result, including the -1 of a failed
// cookie draw, gets the unknown-error text.
const char* DoneText(int result)
{
    switch (result) {
    case ENatPartnerMissing:
        return "NAT Negotiation error: Partner did not register with the NAT Negotiation Server\n";
    case ENatNoService:
        return "NAT Negotiation error: Unable to communicate with NAT Negotiation Server\n";
    default:
        return "NAT Negotiation error: NAT Negotiation server indicated an unknown error condition\n";
    }
}

// A cookie nobody can guess: whoever knows it may take the negotiation over.
bool DrawCookie(int32_t& cookie)
{
    uint32_t value = 0;
    ssize_t n;
    // A call cut short by a signal is retried; a short read or any other error fails the draw, so
    // no partly random cookie is ever used.
    do {
        n = getrandom(&value, sizeof(value), 0);
    } while (n < 0 && errno == EINTR);
    if (n != static_cast<ssize_t>(sizeof(value)))
        return false;
    cookie = static_cast<int32_t>(value);
    return true;
}

} // namespace

// Server side: a cookie that the master forwarded starts a negotiation in the server role,
// building the negotiation object on first use; when Start refuses the cookie, no notice is
// posted.
void NatNegotiationCookieCallback(int32_t cookie, NetManager* manager)
{
    if (!manager->natNegotiation)
        manager->ConfigureNatNegotiation();
    if (!manager->natNegotiation->Start(cookie, ENatRoleServer, manager->GetTime()))
        return;
    char text[128];
    std::snprintf(text, sizeof(text), "NAT Negotiation: Received client cookie: %d\n", cookie);
    manager->MultiplayerError(EMessageNotice, text);
}

// States 1 and 2 have their own texts; any other state is reported with its number.
void NatNegotiationProgressCallback(int state, NetManager* manager)
{
    char text[128];
    if (state == 1)
        std::snprintf(text, sizeof(text), "NAT Negotiation: NN server acknowledged your connection request\n");
    else if (state == 2)
        std::snprintf(text, sizeof(text), "NAT Negotiation: direct negotiation with the other client has started\n");
    else
        std::snprintf(text, sizeof(text), "NAT Negotiation: unknown negotiate state returned by GameSpy!! State: %d\n",
                      state);
    manager->MultiplayerError(EMessageNotice, text);
}

// The server side only reports: the client that negotiated goes on to the handshake itself.
void NatNegotiationServerDoneCallback(int result, const NetAddress& remote, NetManager* manager)
{
    if (result != ENatSuccess) {
        manager->MultiplayerError(EMessageNotice, DoneText(result));
        return;
    }
    char text[128];
    std::snprintf(text, sizeof(text), "NAT Negotiation succesfull!: Client connecting from %s\n",
                  remote.ToString().Text());
    manager->MultiplayerError(EMessageNotice, text);
}

// Client side: success resumes the handshake at the negotiated address; on failure the error
// reaches the scripts first, and only then is the state reset.
void NatNegotiationClientDoneCallback(int result, const NetAddress& remote, NetManager* manager)
{
    if (result == ENatSuccess) {
        manager->OnNatNegotiationComplete(remote);
        return;
    }
    manager->MultiplayerError(EMessageConnectionError, DoneText(result));
    manager->OnNatNegotiationFailed();
}

// The master addresses are read again on every call, and any earlier instance is released first,
// so each negotiation starts on a fresh object.
void NetManager::ConfigureNatNegotiation()
{
    ReadMasterSetting("ListingMaster", listingMasterAddress);
    ReadMasterSetting("NatNegotiationServer", natServiceAddress);
    ReleaseNatNegotiation();
    natNegotiation = new NatNegotiation(*this, natServiceAddress, localAddress);
}

void NetManager::StopNatNegotiation()
{
    ReleaseNatNegotiation();
}

// While natNegotiationCalls is above zero, a call into the negotiation is still running, so
// deleting it would free the object that is calling back; it is detached and kept until the
// outermost call ends.
void NetManager::ReleaseNatNegotiation()
{
    if (natNegotiation && natNegotiationCalls > 0) {
        natNegotiation->Detach();
        retiredNatNegotiations.push_back(natNegotiation);
    } else {
        delete natNegotiation;
    }
    natNegotiation = nullptr;
}

void NetManager::EndNatNegotiationCall()
{
    // Nested calls only count down; the outermost one frees every instance retired meanwhile.
    if (--natNegotiationCalls > 0)
        return;
    for (NatNegotiation* retired : retiredNatNegotiations)
        delete retired;
    retiredNatNegotiations.clear();
}

bool NetManager::HandleListingClientMessage(const uint8_t* data, int size, const NetAddress& from)
{
    // False lets the caller treat the datagram as something else: only a server with a master set
    // takes it, and only from the master's address.
    if (state != ENetServer || listingMasterAddress.address == 0 || from != listingMasterAddress)
        return false;
    NatCookieMessage message;
    bool hasCookie = false;
    if (!ParseListingClientMessage(data, size, message, hasCookie))
        return false;
    // The source address is forgeable; the instance key went only to the
    // master, in the heartbeats.
    uint32_t ownKey = 0;
    // True even on a missing or wrong key: the datagram is consumed as a listing message but gets
    // no acknowledgement and starts no negotiation.
    if (!gServerListing->GetInstanceKey(ownKey) || message.instanceKey != ownKey)
        return true;
    std::vector<uint8_t> ack = BuildClientMessageAck(message);
    SendNegotiationDatagram(from, ack.data(), static_cast<int>(ack.size()));
    // The acknowledgement goes out before the cookie starts a negotiation.
    if (hasCookie)
        NatNegotiationCookieCallback(message.cookie, this);
    return true;
}

void NetManager::HandleNatDatagram(const uint8_t* data, int size, const NetAddress& from)
{
    if (!natNegotiation)
        return;
    // The count brackets the call, so a callback inside it that releases the negotiation retires
    // it instead of deleting it; nothing here touches natNegotiation after the call.
    ++natNegotiationCalls;
    natNegotiation->HandleDatagram(data, size, from, GetTime());
    EndNatNegotiationCall();
}

void NetManager::ThinkNatNegotiation()
{
    if (!natNegotiation)
        return;
    ++natNegotiationCalls;
    natNegotiation->Think(GetTime());
    EndNatNegotiationCall();
}

void NetManager::SendNegotiationDatagram(const NetAddress& to, const uint8_t* data, int size)
{
    // The raw bytes are wrapped in a message of exactly their size.
    NetMessage datagram(size);
    datagram.WriteBytes(data, size);
    datagram.Finish();
    SendDatagram(to, datagram);
}

void NetManager::OnNegotiationProgress(int32_t, int, int progress)
{
    NatNegotiationProgressCallback(progress, this);
}

void NetManager::OnNegotiationDone(int32_t, int role, int result, const NetAddress& remote)
{
    if (role == ENatRoleServer)
        NatNegotiationServerDoneCallback(result, remote, this);
    else
        NatNegotiationClientDoneCallback(result, remote, this);
}

bool NetManager::ConnectThroughNatNegotiation(const ListedServerEntry& entry, const String& password, bool spectator_)
{
    // Fails only when the client socket cannot be opened; in that case no password or spectator
    // flag is stored.
    if (!OpenClientSocket(password))
        return false;
    serverInfo.password = password;
    spectator = spectator_ ? 1 : 0;
    ConnectToListedServer(entry);
    return true;
}

void NetManager::ConnectToListedServer(const ListedServerEntry& entry)
{
    // An idle manager starts afresh and a connected client drops its peers first; any other state,
    // such as a connect already under way, ignores the request.
    if (state > ENetIdle) {
        if (state != ENetConnected)
            return;
        RemoveAllPeers();
    }
    state = ENetChallengeRequested;
    NetAddress target = entry.publicAddress;
    if (entry.hasPrivateAddress) {
        // The browser lives until this function returns; the game key is needed only while the
        // browser is created.
        std::unique_ptr<ServerBrowser> browser;
        {
            ListingGameKey gameKey;
            browser = gServerListing->NewServerBrowser(kListingGameName, kListingGameName, gameKey.Text(), 0, 10, 1,
                                                       this);
        }
        // A server behind the same public address as this client sits behind the same router, so
        // it is reached directly at its private address.
        if (entry.publicAddress.address == ownPublicAddress) {
            target = entry.privateAddress;
        } else if (!entry.acceptsDirectConnections) {
            int32_t cookie = 0;
            // This builds a fresh negotiation object, so natNegotiation is set when Start is
            // called below.
            ConfigureNatNegotiation();
            // The failure goes through the client's done path as -1: the scripts get the
            // unknown-error text, and the state drops from ChallengeRequested back to idle.
            if (!DrawCookie(cookie)) {
                browser.reset();
                NatNegotiationClientDoneCallback(-1, NetAddress(), this);
                return;
            }
            // The cookie goes to the master before Start; the function returns without a challenge
            // request, and the handshake resumes in OnNatNegotiationComplete.
            browser->SendCookie(entry.publicAddress.ToStringNoPort().Text(), entry.publicAddress.port, cookie);
            natNegotiation->Start(cookie, ENatRoleClient, GetTime());
            state = ENetNatNegotiating;
            return;
        }
    }
    // Direct path: the retry count is reset after the first request has gone out.
    serverAddress = target;
    SendChallengeRequest();
    challengeRetries = 0;
}

void NetManager::OnNatNegotiationComplete(const NetAddress& remote)
{
    // Resumes the handshake that ConnectToListedServer skipped: the negotiated address replaces
    // the listed one, and the state moves from NatNegotiating back to ChallengeRequested.
    serverAddress = remote;
    challengeTime = GetTime();
    char text[128];
    std::snprintf(text, sizeof(text), "NAT Negotiation complete! Connecting to %s\n", remote.ToString().Text());
    Notify(EMessageNotice, text);
    SendChallengeRequest();
    challengeRetries = 0;
    state = ENetChallengeRequested;
}

void NetManager::OnNatNegotiationFailed()
{
    // The failure's text went to the scripts first; one that disconnected
    // there left no socket to be idle on.
    if (state != ENetOff)
        state = ENetIdle;
}
