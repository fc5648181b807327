#include <cstdio>
#include <cstring>

#include "core/LogFile.h"
#include "engine/Engine.h"
#include "net/manager/ConnectionCredentials.h"
#include "net/manager/NetManager.h"
#include "net/channel/NetMessage.h"
#include "net/channel/NetPeer.h"
#include "script/Script.h"

namespace {

// A source's repeated request within this time gets no new challenge.
constexpr uint32_t kChallengeRepeatMs = 3000;

String ScriptGlobalText(const char* name)
{
    if (!gScript.IsOpen())
        return String("");
    ScriptValue v = gScript.GetGlobals().GetField(name);
    if (!v.IsString() && !v.IsNumber())
        return String("");
    const char* text = v.ToString();
    return String(text ? text : "");
}

// The first `limit` characters of a text.
String Truncated(const String& text, int limit)
{
    if (text.Length() <= limit)
        return text;
    return text.Mid(limit, 0);
}

// Challenge budgets are kept per address and port as well: other ports of
// an address cannot spend a client's.
uint64_t SourceKey(const NetAddress& address)
{
    return (uint64_t(address.address) << 16) | address.port;
}

} // namespace

String NetManager::GetScriptVersion() const
{
    return ScriptGlobalText("DH_VERSION") + "nv2";
}

String NetManager::GetScriptNetVersion() const
{
    return ScriptGlobalText("DH_NETVERSION");
}

bool NetManager::AllowReply(const NetAddress& to)
{
    return replyBudget.Allow(to.address, GetTime());
}

bool NetManager::EchoesIssuedChallenge(const NetAddress& from, const String& echo)
{
    if (echo.Length() == 0)
        return false;
    if (challengeKey.IsValid(echo, from.address, from.port, GetTime64()))
        return true;
    const ChallengeEntry* entry = FindChallenge(from);
    return entry && entry->state != EChallengeFree && echo == entry->challenge;
}

bool NetManager::AllowChallengeReply(const NetAddress& to)
{
    uint32_t now = GetTime();
    return challengeAddressShare.HasBudget(to.address, now) && challengeLimiter.Allow(SourceKey(to), now) &&
           challengeAddressShare.Allow(to.address, now);
}

ChallengeEntry* NetManager::AddChallenge(const NetAddress& from, const String& challenge)
{
    ChallengeEntry fresh;
    fresh.state = EChallengeChallenged;
    fresh.address = from;
    fresh.time = GetTime();
    fresh.challenge = challenge;
    if (challenges.size() < static_cast<size_t>(kMaxChallenges)) {
        challenges.push_back(fresh);
        return &challenges.back();
    }
    size_t oldest = 0;
    for (size_t i = 1; i < challenges.size(); ++i) {
        if (fresh.time - challenges[i].time > fresh.time - challenges[oldest].time)
            oldest = i;
    }
    challenges[oldest] = fresh;
    return &challenges[oldest];
}

void NetManager::SendError(const NetAddress& to, uint8_t code)
{
    NetMessage payload(MAX_UDP_PACKET_SIZE);
    payload.WriteU8(OOB_ERROR);
    payload.WriteU8(code);
    payload.Finish();
    SendOutOfBand(to, payload);
}

void NetManager::Reject(const NetAddress& to, uint8_t code, const char* format)
{
    SendError(to, code);
    char text[512];
    std::snprintf(text, sizeof(text), format, to.ToString().Text());
    Notify(EMessageNotice, text);
}

void NetManager::HandleOutOfBand(NetMessage& datagram, const NetAddress& from)
{
    datagram.Rewind();
    datagram.Skip(4);
    uint8_t type = datagram.ReadU8();
    if (datagram.HasError())
        return;
    switch (type) {
    case OOB_ERROR:
        // Error reports answer our own connection attempts; a server makes
        // none, and a client takes them only from the server it asked:
        // anyone can send one, and it ends the attempt.
        if (state != ENetServer && IsFromOwnServer(from))
            OnErrorReport(from, datagram);
        break;
    case OOB_CLOSED:
        // A client's connection, or its attempt, ends only by its server.
        if (state == ENetServer || IsFromOwnServer(from))
            OnConnectionClosed(from);
        break;
    case OOB_GET_CHALLENGE:
        // A banned address is refused silently.
        if (state == ENetServer && !IsBanned(from))
            OnGetChallenge(from);
        break;
    case OOB_CHALLENGE:
        if (state == ENetChallengeRequested)
            OnChallenge(from, datagram);
        break;
    case OOB_CONNECT:
        if (state == ENetServer)
            OnConnectRequest(from, datagram);
        break;
    case OOB_ACCEPTED:
        if (state == ENetConnectRequested)
            OnConnectAccepted(from, datagram);
        break;
    default:
        break;
    }
}

void NetManager::OnGetChallenge(const NetAddress& from)
{
    uint32_t now = GetTime();
    ChallengeEntry* entry = FindChallenge(from);
    // A repeat within the guard is ignored; it costs no reply either.
    if (entry && entry->state != EChallengeFree && now - entry->time < kChallengeRepeatMs)
        return;
    if (!AllowChallengeReply(from))
        return;
    // The challenge comes from the address itself: a request makes no entry,
    // so a flood of them fills nothing. An address that already holds one
    // (it connected before) starts over with it.
    String challenge = challengeKey.Issue(from.address, from.port, GetTime64());
    if (entry) {
        entry->time = now;
        entry->state = EChallengeChallenged;
        entry->challenge = challenge;
    }
    // A client that restarts asks again from its old address, but so can a
    // forger: the old connection only ends if its channel falls silent.
    if (NetPeer* peer = FindPeer(from))
        peer->NoteCloseNotice();

    NetMessage reply(MAX_UDP_PACKET_SIZE);
    reply.WriteU8(OOB_CHALLENGE);
    reply.WriteString(challenge.Text());
    reply.WriteBool(reportingActive != 0);
    reply.Finish();
    SendOutOfBand(from, reply);
}

void NetManager::OnConnectRequest(const NetAddress& from, NetMessage& datagram)
{
    // Parse: printable texts, each followed by more of the datagram.
    auto readText = [&datagram](String& out, bool needMore) {
        out = datagram.ReadString();
        if (datagram.HasError() || !out.IsPrintable())
            return false;
        return needMore ? datagram.GetPosition() < datagram.GetSize() : datagram.GetPosition() <= datagram.GetSize();
    };
    String version;
    String netVersion;
    String echo;
    String answer;
    bool parsed = readText(version, true);
    bool versionPrintable = datagram.HasError() ? false : version.IsPrintable();
    if (parsed)
        parsed = readText(netVersion, true) && readText(echo, true);
    uint8_t wantsSpectator = 0;
    if (parsed) {
        wantsSpectator = datagram.ReadU8() != 0 ? 1 : 0;
        parsed = !datagram.HasError() && readText(answer, false);
    }
    // A request that echoes a challenge issued to its address and port
    // proves that its sender receives there: it is answered whatever junk
    // from other sources has spent. Only the rest wait on the reply budget.
    if (!EchoesIssuedChallenge(from, echo) && !AllowReply(from))
        return;
    String serverVersion = GetScriptVersion();
    if (!parsed || !(version == serverVersion)) {
        String shown = versionPrintable ? Truncated(version, kMaxEchoedVersion) : String("???");
        NetMessage payload(MAX_UDP_PACKET_SIZE);
        payload.WriteU8(OOB_ERROR);
        payload.WriteU8(ENetErrorVersion);
        payload.WriteString(Truncated(serverVersion, kMaxEchoedVersion).Text());
        payload.WriteString(shown.Text());
        payload.Finish();
        SendOutOfBand(from, payload);
        char text[512];
        std::snprintf(text, sizeof(text), "Net Info: Rejected connect from '%s': different client version: %s\n",
                      from.ToString().Text(), shown.Text());
        Notify(EMessageNotice, text);
        return;
    }
    if (!(netVersion == GetScriptNetVersion())) {
        Reject(from, ENetErrorNetVersion, "Net Info: Rejected connect from '%s': different client scripts\n");
        return;
    }
    if (answer.Length() > kMaxPasswordLength) {
        Reject(from, ENetErrorPasswordTooLong, "Net Info: Rejected connect from '%s': gave too long password\n");
        return;
    }

    // An echo of a challenge issued to this source needs no entry: it makes
    // one, or takes up a spent one, only now.
    ChallengeEntry* entry = FindChallenge(from);
    if ((!entry || entry->state == EChallengeFree) &&
        challengeKey.IsValid(echo, from.address, from.port, GetTime64())) {
        if (!entry)
            entry = AddChallenge(from, echo);
        entry->state = EChallengeChallenged;
        entry->challenge = echo;
        entry->time = GetTime();
    }
    if (!entry) {
        Reject(from, ENetErrorNoChallenge,
               "Net Info: Rejected connect from '%s': too many clients trying to connect\n");
        return;
    }
    if (entry->state != EChallengeChallenged) {
        Reject(from, ENetErrorNotChallenged,
               "Net Info: Rejected connect from '%s': it tried to answer a challenge I didn't issue\n");
        return;
    }

    // Only the address's owner has seen the challenge. A request that does
    // not echo it is still refused in the usual order, but it neither spends
    // the owner's challenge nor counts against its password budget.
    bool echoOk = echo == entry->challenge;
    auto freeChallenge = [&]() {
        if (echoOk)
            entry->state = EChallengeFree;
    };
    bool passwordOk = CheckPasswordAnswer(answer, entry->challenge, from, echoOk);
    if (!passwordOk) {
        freeChallenge();
        Reject(from, ENetErrorPassword, "Net Info: Rejected connect from '%s': bad password given\n");
        return;
    }

    bool scriptsSecure = datagram.ReadBool();
    uint32_t checksum = datagram.ReadU32();
    if (pureScripts && (!scriptsSecure || checksum != scriptsChecksum || datagram.HasError())) {
        freeChallenge();
        Reject(from, ENetErrorScriptsChecksum,
               "Net Info: Rejected connect from '%s': different scripts checksum\n");
        return;
    }

    auto echoFails = [&]() {
        if (echoOk)
            return false;
        entry->state = EChallengeFree;
        Reject(from, ENetErrorChallenge, "Net Info: Rejected connect from '%s': invalid challenge given\n");
        return true;
    };
    // A connection of this address ends only for a request that echoes the
    // challenge, which only the address's owner has seen. That owner has
    // started over, and a close notice would end its new attempt.
    if (NetPeer* old = FindPeer(from)) {
        if (echoFails())
            return;
        old->DropSilently();
        DestroyPeerOf(from);
        // The teardown ran script code; find the entry again.
        entry = FindChallenge(from);
        if (!entry)
            return;
    }
    int clientId = AllocateClientId();
    if (!CanConnectNewClient(wantsSpectator != 0) || clientId < 0) {
        freeChallenge();
        Reject(from, ENetErrorServerFull,
               "Net Info: Rejected connect from '%s': maximal number of clients achieved\n");
        return;
    }
    if (!HasRoomForAddress(from)) {
        freeChallenge();
        Reject(from, ENetErrorServerFull,
               "Net Info: Rejected connect from '%s': maximal number of clients from its address achieved\n");
        return;
    }
    entry->spectator = wantsSpectator;
    entry->state = EChallengeChecked;
    if (echoFails())
        return;

    NetPeer* peer = new NetPeer(*this, from);
    peer->clientId = static_cast<uint8_t>(clientId);
    peer->spectator = wantsSpectator != 0;
    peers.Push(peer);
    NetMessage reply(MAX_UDP_PACKET_SIZE);
    reply.WriteU8(OOB_ACCEPTED);
    reply.WriteU8(static_cast<uint8_t>(clientId));
    reply.Finish();
    SendOutOfBand(from, reply);
    entry->state = EChallengeAccepted;
    NoteAccepted(from);
}

int NetManager::AllocateClientId() const
{
    bool held[kMaxClientId + 1] = {};
    for (int i = 0; i < peers.Count(); ++i) {
        int id = peers[i]->clientId;
        if (id <= kMaxClientId)
            held[id] = true;
    }
    for (int id = 0; id <= kMaxClientId; ++id) {
        if (!held[id])
            return id;
    }
    return -1;
}

bool NetManager::CheckPasswordAnswer(const String& answer, const String& challenge, const NetAddress& from,
                                     bool countFailure)
{
    String decoded;
    bool decodedOk = MakePasswordAnswer(answer, challenge, decoded);
    const String& password = serverInfo.password;
    // Without a password there is nothing to guess: a bad answer is refused
    // but never held against the neighbours behind the same address.
    if (password.Length() == 0)
        return decodedOk && decoded.Length() == 0;
    // An address that keeps guessing is turned away unheard for a while.
    uint32_t now = GetTime();
    if (!passwordLimiter.HasBudget(from.address, now))
        return false;
    if (decodedOk && decoded == password)
        return true;
    if (countFailure)
        passwordLimiter.Allow(from.address, now);
    return false;
}

bool NetManager::CanConnectNewClient(bool wantsSpectator)
{
    int slots = wantsSpectator ? serverInfo.maxSpectators : serverInfo.maxPlayers;
    if (gEngine && gEngine->state == 4 && (spectator != 0) == wantsSpectator)
        slots -= 1;
    for (const ChallengeEntry& e : challenges) {
        if (e.state == EChallengeChecked && (e.spectator != 0) == wantsSpectator)
            slots -= 1;
    }
    int spectators = 0;
    int players = 0;
    for (int i = 0; i < peers.Count(); ++i) {
        if (peers[i]->spectator)
            spectators++;
        else
            players++;
    }
    return wantsSpectator ? spectators < slots : players < slots;
}

ChallengeEntry* NetManager::FindChallenge(const NetAddress& address)
{
    for (ChallengeEntry& e : challenges) {
        if (e.address == address)
            return &e;
    }
    return nullptr;
}

bool NetManager::CheckOpenRequest(const NetAddress& from)
{
    if (ChallengeEntry* entry = FindChallenge(from)) {
        if (entry->state == EChallengeAccepted) {
            entry->state = EChallengeOpened;
            return true;
        }
        entry->state = EChallengeFree;
    }
    SendError(from, ENetErrorOpenWithoutConnect);
    char text[256];
    std::snprintf(text, sizeof(text),
                  "Net Info: Rejected net open from '%s': it tried to do it without a prior connect\n",
                  from.ToString().Text());
    Notify(EMessageNotice, text);
    return false;
}

void NetManager::OnConnectionClosed(const NetAddress& from)
{
    if (state <= ENetIdle)
        return;
    if (state == ENetServer) {
        // Anyone can send this with a client's address: the client's
        // connection ends only if its channel falls silent as well.
        if (NetPeer* peer = FindPeer(from))
            peer->NoteCloseNotice();
        return;
    }
    DestroyPeerOf(from);
    Notify(EMessageConnectionError,
           "Net Error: Connection closed from other side ( probably other side is down right now )\n");
    RemoveAllPeers();
}

bool NetManager::IsFromOwnServer(const NetAddress& from)
{
    if (from == serverAddress)
        return true;
    if (state == ENetConnectRequested)
        return from == connectRequestAddress;
    return state == ENetConnected && FindPeer(from) != nullptr;
}

void NetManager::OnChallenge(const NetAddress& from, NetMessage& datagram)
{
    String challenge = datagram.ReadString();
    if (datagram.HasError() || challenge.Length() != 10)
        return;
    datagram.ReadBool();
    String answer("");
    MakePasswordAnswer(serverInfo.password, challenge, answer);
    String version = GetScriptVersion();
    String netVersion = GetScriptNetVersion();
    uint32_t checksum = 0;
    bool secure = CheckScriptsSecure(checksum);

    NetMessage request(MAX_UDP_PACKET_SIZE);
    request.WriteU8(OOB_CONNECT);
    request.WriteString(version.Text());
    request.WriteString(netVersion.Text());
    request.WriteString(challenge.Text());
    request.WriteU8(spectator ? 1 : 0);
    request.WriteString(answer.Text());
    request.WriteBool(secure);
    request.WriteU32(checksum);
    request.Finish();
    SendOutOfBand(from, request);
    connectRequestAddress = from;
    state = ENetConnectRequested;
}

void NetManager::OnConnectAccepted(const NetAddress& from, NetMessage& datagram)
{
    uint8_t clientId = datagram.ReadU8();
    if (datagram.HasError())
        return;
    DestroyPeerOf(from);
    NetPeer* peer = new NetPeer(*this, from);
    peer->clientId = clientId;
    peer->spectator = spectator != 0;
    peer->state = EStateConnecting;
    peers.Push(peer);
    NetMessage open(MAX_UDP_PACKET_SIZE);
    open.WriteU8(HIGHLAYER_OPEN);
    open.Finish();
    peer->SendMessage(true, open);
    state = ENetConnected;
}

void NetManager::OnErrorReport(const NetAddress&, NetMessage& datagram)
{
    uint8_t code = datagram.ReadU8();
    if (datagram.HasError())
        return;
    auto toIdle = [this](int kind, const char* text) {
        if (state == ENetConnectRequested)
            state = ENetIdle;
        Notify(kind, text);
    };
    char text[1024];
    switch (code) {
    case ENetErrorNotAServer:
        toIdle(EMessageConnectionError, "Net Error: trying to connect to host that is not a Duskhammer server!!\n");
        break;
    case ENetErrorVersion: {
        String server = datagram.ReadString();
        String client = datagram.ReadString();
        std::snprintf(text, sizeof(text),
                      "Net Error: the server is version '%s', we are '%s'.\nCan't connect!! Please upgrade the game.\n",
                      server.Text(), client.Text());
        toIdle(EMessageConnectionError, text);
        break;
    }
    case ENetErrorNetVersion:
        toIdle(EMessageConnectionError, "Net Error: we have different scripts than the server, but the same game "
                                         "version.\nPlease upgrade or reinstall the game.\n");
        break;
    case ENetErrorPassword:
        toIdle(EMessagePasswordNeeded, "Please enter a password to access this server\n");
        break;
    case ENetErrorChallenge:
        toIdle(EMessageConnectionError, "Net Error: failed challenge authentication!! A hack job, perhaps?\n");
        break;
    case ENetErrorNoChallenge:
        if (state == ENetConnectRequested) {
            state = ENetChallengeRequested;
            SendChallengeRequest();
            challengeRetries = 0;
            Notify(EMessageNotice, "Network: server challenge timeout...reconnecting\n");
        }
        break;
    case ENetErrorServerFull:
        toIdle(EMessageConnectionError, "Net Error: No more players allowed on this server\n");
        break;
    case ENetErrorNotChallenged:
    case ENetErrorOpenWithoutConnect: {
        String said = datagram.ReadString();
        const char* what = code == ENetErrorNotChallenged
                               ? "tried to answer a challenge that the server didn't provide!"
                               : "tried to issue a Net Open command without connecting first!";
        std::snprintf(text, sizeof(text), "Net Error: the client %s\nServer said: %s\n", what, said.Text());
        toIdle(EMessageConnectionError, text);
        break;
    }
    case ENetErrorPasswordTooLong:
        toIdle(EMessageConnectionError, "Net Error: password given was too long.\n");
        break;
    case ENetErrorFrameTooLarge:
        toIdle(EMessageConnectionError, "Net Error: Maximal frame size exceeded! Try lowering your fps or getting "
                                         "server frames more frequently\n");
        break;
    case ENetErrorScriptsChecksum:
        toIdle(EMessageConnectionError,
               "Net Error: failed connection due to pure server and different checksum of our scripts\n");
        break;
    default:
        Notify(EMessageNotice, "Net Error: unknown error report received!!\n");
        break;
    }
}
