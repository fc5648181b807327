#include "net/manager/NetManager.h"

#include "bindings/ScriptHandles.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/AdminMessages.h"
#include "core/LogFile.h"
#include "core/SystemInfo.h"
#include "engine/Engine.h"
#include "engine/NetLink.h"
#include "net/listing/ListedLimitSettings.h"
#include "net/manager/ConnectionCredentials.h"
#include "net/channel/NetEntity.h"
#include "net/channel/NetMessage.h"
#include "net/channel/NetPeer.h"
#include "net/channel/PendingScriptMessage.h"
#include "net/manager/ServerListing.h"
#include "net/manager/SocketReceiveBuffer.h"
#include "script/CfgSetting.h"
#include "script/Script.h"
#include "world/Entity.h"
#include "world/World.h"

NetEntityFactory gNetEntityFactory = nullptr;

namespace {

// Challenges: stateless, so a flood of spoofed requests fills no table and
// costs only the replies. A source gets 10 and then 5 a second; one address
// (over all its ports) 200 and then 100 a second, so that no address takes
// more than its share; all together 64 KiB a second of challenges, which
// is more than a flood the shared budget above could stand.
constexpr double kChallengeBurstPerSource = 10.0;
constexpr double kChallengeRatePerSource = 5.0;
constexpr double kChallengeBurstPerAddress = 200.0;
constexpr double kChallengeRatePerAddress = 100.0;
constexpr double kChallengeRateTotal = 64.0 * 1024.0 / 17.0;

// The numbers the manager and its peers take from Cfg, and the values they
// can enforce. Players and spectators take client ids 0..254, so no limit
// above 255 holds; a limit of 0 leaves no slot of that kind (a server only
// spectators join); 0 clients per address means no limit.
// A player limit left out keeps the listing record's.
int ReadPlayerLimit(const char* key, int current)
{
    return ReadCfgInteger({key, 0, NetManager::kMaxClientId + 1, static_cast<double>(current)});
}

const CfgSetting kMaxClientsPerAddressSetting{"MaxClientsPerAddress", 0, NetManager::kMaxClientId + 1,
                                              NetManager::kDefaultMaxClientsPerAddress};
// Statistics: the update delay in milliseconds and the periods the peers'
// rings (1..1023) average over.
const CfgSetting kStatsDelaySetting{"NetcodeStatsUpdateDelay", 1, 65535, 1000};
const CfgSetting kStatsAverageSetting{"NetcodeStatsNumberToAverageFrom", 1, 1023, 1, true};
// Read by every new peer. A world frame goes out at most every 1000 / rate
// whole milliseconds; a client's upstream frame is padded to at most 1300
// bytes.
const CfgSetting kPeerSettings[] = {
    {"NetcodeServerFramerate", 1, 1000, NetPeer::kDefaultFrameRate},
    {"NetcodeLocalPlayerSynchroEveryNFrames", 0, 2147483647, 0},
    {"NetcodeMaxPlayerActionsPassed", 1, 50, 1, true},
    {"NetcodeMinUpstreamFrameSize", 0, 1300, 0, true},
};
// A client's upstream limit in bytes a second; 0 or less (the scripts write
// -1) means none.
const CfgSetting kClientBandwidthSetting{"NetcodeClientMaxBytesPerSecond", -2147483648.0, 2147483647, 0};

ScriptValue CfgField(const char* key)
{
    if (!gScript.IsOpen())
        return ScriptValue();
    return gScript.GetGlobals().GetField("Cfg").GetField(key);
}

// Reads a dotted IPv4 address; false for anything else.
bool ParseDotted(const char* text, uint32_t& address)
{
    in_addr a;
    if (inet_pton(AF_INET, text, &a) != 1)
        return false;
    address = a.s_addr;
    return true;
}

// Every character of the password is one the answer alphabet can carry.
bool IsValidPassword(const String& password)
{
    uint8_t symbols[1024];
    return password.Length() <= 1024 && PasswordToSymbols(password, symbols);
}

bool LookUpHost(const char* name, uint32_t& address)
{
    addrinfo hints;
    std::memset(&hints, 0, sizeof(hints));
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* result = nullptr;
    if (getaddrinfo(name, nullptr, &hints, &result) != 0 || !result)
        return false;
    address = reinterpret_cast<sockaddr_in*>(result->ai_addr)->sin_addr.s_addr;
    freeaddrinfo(result);
    return true;
}

} // namespace

bool ParseHostAddress(const char* text, NetAddress& out)
{
    out.port = 0;
    if (!text)
        return false;
    // Host text holds at most 255 characters; longer text is no address.
    size_t length = std::strlen(text);
    if (length > 255)
        return false;
    char copy[256];
    if (text[0] == '"' || text[0] == '\'') {
        size_t n = length > 1 ? length - 2 : 0;
        std::memcpy(copy, text + 1, n);
        copy[n] = '\0';
    } else {
        std::memcpy(copy, text, length + 1);
    }
    char* colon = std::strchr(copy, ':');
    if (colon) {
        *colon = '\0';
        out.port = static_cast<uint16_t>(std::atoi(colon + 1));
    }
    if (copy[0] >= '0' && copy[0] <= '9')
        return ParseDotted(copy, out.address);
    return LookUpHost(copy, out.address);
}

String GetSocketErrorText()
{
    const char* text = errno ? std::strerror(errno) : nullptr;
    return String(text ? text : "Unknown Error");
}

NetManager::NetManager()
    : challengeLimiter(kChallengeBurstPerSource, kChallengeRatePerSource, kChallengeRateTotal, kChallengeRateTotal),
      challengeAddressShare(kChallengeBurstPerAddress, kChallengeRatePerAddress, 1e9, 1e9),
      passwordLimiter(kPasswordFailuresPerMinute, kPasswordFailuresPerMinute / 60.0, 1e9, 1e9)
{
    serverInfo.SetOwner(this);
    SetClientBandwidth(-1);
    statsPeriod = static_cast<uint32_t>(ReadCfgInteger(kStatsDelaySetting));
    statsPeriodsToAverage = static_cast<uint16_t>(ReadCfgInteger(kStatsAverageSetting));
}

NetManager::~NetManager()
{
    Disconnect();
    StopSecondListing();
    StopNatNegotiation();
    ClearScriptMessages();
    for (int i = 0; i < scriptMessageQueue.Count(); ++i)
        delete scriptMessageQueue[i].message;
    scriptMessageQueue.Reset(0);
    delete receiveBuffer;
}

uint32_t NetManager::GetTime()
{
    return ::GetTime();
}

uint64_t NetManager::GetTime64()
{
    return ::GetTime64();
}

bool NetManager::GetCfgInt(const char* key, int& value)
{
    for (const CfgSetting& setting : kPeerSettings) {
        if (std::strcmp(setting.key, key) == 0) {
            value = ReadCfgInteger(setting);
            return true;
        }
    }
    return false;
}

void NetManager::Notify(int kind, const char* text)
{
    gLog.Printf("%s", text);
    if (!gScript.IsOpen())
        return;
    if (!noticeLimiter.Allow(0, GetTime())) {
        ++noticesHeldBack;
        return;
    }
    if (noticesHeldBack > 0) {
        char held[96];
        std::snprintf(held, sizeof(held), "Net Info: %u network messages were not shown\n", noticesHeldBack);
        noticesHeldBack = 0;
        gScript.CallFunction("DuskMenu_MultiplayerErrorCallback", 0, "%d,%s", int(EMessageNotice), held);
    }
    gScript.CallFunction("DuskMenu_MultiplayerErrorCallback", 0, "%d,%s", kind, text);
}

bool NetManager::CheckScriptsSecure(uint32_t& checksum)
{
    bool secure = ::CheckScriptsSecure(checksum, dataRoot.Text());
    gLog.Printf("%s", secure ? "LScripts secure\n" : "Scripts not secure.\n");
    return secure;
}

bool NetManager::StartServer(String mapName, String password, String interfaceText, uint16_t port)
{
    if (!IsValidPassword(password)) {
        gLog.Printf("Server password can contain only letters and digits!\n");
        return false;
    }
    // No client answer can be longer than 253 characters: such a password
    // would lock every client out.
    if (password.Length() > kMaxPasswordLength) {
        PrintAdminMessage(stdout, "Server password is longer than %d characters!\n", kMaxPasswordLength);
        return false;
    }

    Disconnect();

    int rate = ReadServerStepRate();
    if (gEngine)
        gEngine->frameInterval = gEngine->state == Engine::StateDedicatedServer ? 1.0 / rate : 0.0;

    SetGameMode(0);
    serverInfo.mapName = mapName;
    serverInfo.password = password;
    currentMapName = mapName;
    if (port == 0)
        port = kDefaultPort;
    if (!OpenSocket(port, true, interfaceText))
        return false;
    StartServerListing();

    World* world = gEngine ? gEngine->world : nullptr;
    if (world) {
        for (Entity* e = world->activeEntities; e; e = e->nextActive) {
            if (e->netSyncMode & 1)
                entityNetIds[EntityKey{e, e->index}] = netIds.Alloc();
        }
    }

    // The configured limits are what the console shows, so they are what
    // holds from the start, before the scripts report them to the listing.
    serverInfo.maxPlayers = ReadPlayerLimit("MaxPlayers", serverInfo.maxPlayers);
    serverInfo.maxSpectators = ReadPlayerLimit("MaxSpectators", serverInfo.maxSpectators);
    maxClientsPerAddress = ReadCfgInteger(kMaxClientsPerAddressSetting);
    // The peers read theirs when they connect; a bad one is named now.
    for (const CfgSetting& setting : kPeerSettings)
        ReadCfgInteger(setting);
    // The game's limits, which the scripts hand to the listings, are named
    // now too.
    for (const CfgSetting& setting : kListedLimitSettings)
        ReadCfgInteger(setting);

    pureScripts = CfgField("PureScripts").ToBool() ? 1 : 0;
    uint32_t checksum = 0;
    if (CheckScriptsSecure(checksum)) {
        scriptsChecksum = checksum;
    } else {
        gLog.Printf("Set PureScripts on server; yet server scripts not pure!!!!\n");
        scriptsChecksum = 0;
        // Without its own checksum the server would turn every client away
        // with code 14: the demand is dropped instead.
        if (pureScripts) {
            PrintAdminMessage(stdout, "WARNING: PureScripts is set but the server's scripts are not packed; PureScripts is ignored.\n");
            pureScripts = 0;
        }
    }
    return true;
}

bool NetManager::OpenClientSocket(const String& password)
{
    if (!IsValidPassword(password)) {
        gLog.Printf("Server password can contain only letters and digits!\n");
        return false;
    }
    Disconnect();
    if (!OpenSocket(0, false, String("")))
        return false;
    int limit = ReadCfgInteger(kClientBandwidthSetting);
    SetClientBandwidth(limit == 0 ? -1 : limit);
    return true;
}

bool NetManager::Connect(const char* hostText, String password, uint16_t port, uint8_t spectator_)
{
    if (!OpenClientSocket(password))
        return false;

    NetAddress address;
    if (!ParseHostAddress(hostText, address)) {
        String text = Format("Net Error: Couldn't resolve address: %s\n", hostText ? hostText : "");
        Notify(EMessageConnectionError, text.Text());
        return false;
    }
    serverInfo.password = password;
    spectator = spectator_;
    if (port == 0)
        port = address.port ? address.port : kDefaultPort;
    address.port = port;
    SendGetChallenge(address);
    return true;
}

void NetManager::Disconnect()
{
    SetClientBandwidth(-1);
    ClearScriptMessages();
    ClearNetEntities();
    netIds.Reset();
    SetGameMode(3);
    CloseSocket();
}

void NetManager::ClearNetEntities()
{
    entityNetIds.clear();
    while (netEntities.Count() > 0)
        DeleteNetEntity(netEntities[0]);
    netEntityById.clear();
}

void NetManager::CloseSocket()
{
    if (state == ENetOff)
        return;
    RemoveAllPeers();
    StopSecondListing();
    StopNatNegotiation();
    if (reportingActive) {
        gServerListing->Shutdown();
        reportingActive = 0;
    }
    if (socketFd != -1) {
        close(socketFd);
        socketFd = -1;
    }
    state = ENetOff;
}

void NetManager::RemovePeerAt(int i)
{
    NetPeer* peer = peers[i];
    peers.RemoveAtSwap(i);
    delete peer;
}

void NetManager::RemoveAllPeers()
{
    if (state <= ENetIdle)
        return;
    while (peers.Count() > 0)
        RemovePeerAt(0);
    pendingOpens.clear();
    state = ENetIdle;
}

bool NetManager::DestroyPeerOf(const NetAddress& address)
{
    for (int i = 0; i < peers.Count(); ++i) {
        if (peers[i]->GetAddress() == address) {
            RemovePeerAt(i);
            return true;
        }
    }
    return false;
}

bool NetManager::OpenSocket(uint16_t port, bool isServer, const String& interfaceText)
{
    if (state != ENetOff)
        CloseSocket();

    auto fail = [this, isServer](const String& text, int fd) {
        if (fd != -1)
            close(fd);
        // A server that cannot listen tells its admin why (the port in use,
        // an address not of this machine), not only that it failed.
        if (isServer)
            PrintAdminMessage(stderr, "%s", text.Text());
        Notify(EMessageConnectionError, text.Text());
        state = ENetOff;
        return false;
    };

    // A server binds the interface it was given, else every interface.
    uint32_t bindAddress = INADDR_ANY;
    if (isServer && interfaceText.Length() > 0) {
        NetAddress parsed;
        if (!ParseHostAddress(interfaceText.c_str(), parsed))
            return fail(String("Net Init Error: tried to resolve given interface and failed!\n"), -1);
        bindAddress = parsed.address;
    }

    int fd = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (fd < 0)
        return fail(Format("Net Init Error: Couldn't open listening socket: %s\n", GetSocketErrorText().Text()), -1);
    int on = 1;
    if (ioctl(fd, FIONBIO, &on) != 0)
        return fail(Format("Net Init Error: Couldn't make socket non-blocking: %s\n", GetSocketErrorText().Text()),
                    fd);
    sockaddr_in local;
    NetAddress(bindAddress, port).ToSockAddr(local);
    if (bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof(local)) != 0)
        return fail(Format("Net Init Error: Failed to bind socket on port %d: %s\n", port,
                           GetSocketErrorText().Text()),
                    fd);
    sockaddr_in bound;
    socklen_t boundLength = sizeof(bound);
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &boundLength) != 0)
        return fail(Format("Net Init Error: getsockname on bound socket failed!! Returned: %s\n",
                           GetSocketErrorText().Text()),
                    fd);
    localAddress = NetAddress::FromSockAddr(bound);
    gLog.Printf("Socket bound: %s\n", localAddress.ToString().Text());
    // The default queue holds a few hundred datagrams: a burst of junk
    // between two steps would push the clients' datagrams out of it.
    if (isServer) {
        int granted = SizeReceiveBuffer(fd, kSocketReceiveBytes);
        gLog.Printf("Socket receive buffer: %d bytes\n", granted);
        if (granted / 2 < kSocketReceiveBytes)
            PrintAdminMessage(stdout,
                              "WARNING: the server socket's receive buffer is %d bytes, not the %d asked for "
                              "(net.core.rmem_max caps it); a burst of datagrams may crowd clients out.\n",
                              granted / 2, kSocketReceiveBytes);
    }
    socketFd = fd;
    state = ENetIdle;
    return true;
}

void NetManager::SendGetChallenge(const NetAddress& server)
{
    if (state > ENetIdle) {
        if (state != ENetConnected)
            return;
        RemoveAllPeers();
    }
    state = ENetChallengeRequested;
    serverAddress = server;
    SendChallengeRequest();
    challengeRetries = 0;
}

void NetManager::SendChallengeRequest()
{
    challengeTime = GetTime();
    NetMessage payload(MAX_UDP_PACKET_SIZE);
    payload.WriteU8(OOB_GET_CHALLENGE);
    payload.Finish();
    SendOutOfBand(serverAddress, payload);
}

bool NetManager::ReceiveDatagram(NetAddress& from, NetMessage& into)
{
    if (socketFd == -1)
        return false;
    into.Rewind();
    sockaddr_in source;
    socklen_t sourceLength = sizeof(source);
    int capacity = into.GetCapacity() < MAX_UDP_PACKET_SIZE ? into.GetCapacity() : MAX_UDP_PACKET_SIZE;
    ssize_t n = -1;
    for (;;) {
        iovec part{into.GetData(), static_cast<size_t>(capacity)};
        msghdr header{};
        header.msg_name = &source;
        header.msg_namelen = sourceLength;
        header.msg_iov = &part;
        header.msg_iovlen = 1;
        n = recvmsg(socketFd, &header, 0);
        if (n < 0)
            return false;
        // A datagram longer than the largest one the protocol has arrives
        // cut; what is left of it must not be parsed.
        if ((header.msg_flags & MSG_TRUNC) == 0)
            break;
    }
    from = NetAddress::FromSockAddr(source);
    into.SetReceived(static_cast<int>(n));
    bytesReceived += static_cast<uint32_t>(n);
    datagramsReceived++;
    return true;
}

bool NetManager::SendDatagram(const NetAddress& to, const NetMessage& message)
{
    if (socketFd == -1)
        return false;
    if (message.GetSize() >= MAX_UDP_PACKET_SIZE)
        gLog.Printf("Message sent of size: %d\n", message.GetSize());
    sockaddr_in target;
    to.ToSockAddr(target);
    ssize_t n = sendto(socketFd, message.GetData(), static_cast<size_t>(message.GetSize()), 0,
                       reinterpret_cast<sockaddr*>(&target), sizeof(target));
    if (n < 0)
        return false;
    if (localAddress.address == 0) {
        sockaddr_in bound;
        socklen_t boundLength = sizeof(bound);
        if (getsockname(socketFd, reinterpret_cast<sockaddr*>(&bound), &boundLength) == 0)
            localAddress.address = bound.sin_addr.s_addr;
    }
    bytesSent += static_cast<uint32_t>(n);
    datagramsSent++;
    return true;
}

NetPeer* NetManager::FindPeer(const NetAddress& address)
{
    for (int i = 0; i < peers.Count(); ++i) {
        if (peers[i]->GetAddress() == address)
            return peers[i];
    }
    return nullptr;
}

String NetManager::GetLocalAddressText(uint32_t* port)
{
    if (state != ENetOff) {
        if (port)
            *port = localAddress.port;
        if (localAddress.address == 0)
            return String("127.0.0.1");
        return localAddress.ToStringNoPort();
    }
    if (port)
        *port = 0;
    char name[256];
    if (gethostname(name, sizeof(name)) != 0)
        return String("");
    name[sizeof(name) - 1] = '\0';
    uint32_t address = 0;
    if (!LookUpHost(name, address))
        return String("");
    return NetAddress(address, 0).ToStringNoPort();
}

void NetManager::MultiplayerError(int code, const char* text)
{
    Notify(code, text);
}

void NetManager::InterpretVariable(int, const char* name, const char* value)
{
    if (gScript.IsOpen())
        gScript.CallFunction("Game_InterpretVariable", 0, "%s,%s", name ? name : "", value ? value : "");
}

void NetManager::AfterNewClientConnected(int clientId)
{
    gScript.DoString("Game:AfterNewClientConnected(%d)", clientId);
}

void NetManager::AfterClientDisconnected(int clientId)
{
    gScript.DoString("Game:AfterClientDisconnected(%d)", clientId);
}

void NetManager::SetupPlayerAction(int clientId, uint32_t actions, int yaw, int pitch)
{
    if (gScript.IsOpen())
        gScript.CallFunction("CPlayer_SetupAction", 0, "%d,%d,%d,%d", clientId, static_cast<int>(actions), yaw, pitch);
}

void NetManager::OnNetEvent(NetMessage& msg, int clientId)
{
    if (!gScript.IsOpen())
        return;
    // The buffer is lent for this call only: the handle is retired after it.
    void* handle = ScriptHandles::Add(&msg, ScriptHandles::KindReceivedNetMessage);
    gScript.CallFunction("GetNetEvent", 0, "%p,%d", handle, clientId);
    ScriptHandles::Remove(handle, ScriptHandles::KindReceivedNetMessage);
}

void NetManager::AcknowledgeDelivery(int32_t id)
{
    if (gScript.IsOpen())
        gScript.CallFunction("AcknowledgeNetMsgDelivery", 0, "%d", id);
}
