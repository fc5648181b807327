#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "LoadMapMessage.h"
#include "RecordDecoder.h"
#include "core/Array.h"
#include "net/channel/NetAddress.h"
#include "net/channel/NetPeerHost.h"
#include "net/channel/PlayerInput.h"

class NetPeer;
struct ScriptMessageRecord;

// A game client for tests and tools: its own UDP socket on a loopback
// address (127.0.0.1 unless given), the out-of-band handshake written byte by
// byte, and after the accept the engine's own peer channel (in client mode)
// for the connection.
class TestClient : public NetPeerHost {
public:
    using Bytes = std::vector<uint8_t>;

    // localAddress in network byte order, 0 for 127.0.0.1.
    explicit TestClient(const NetAddress& server, uint32_t localAddress = 0);
    ~TestClient() override;
    TestClient(const TestClient&) = delete;
    TestClient& operator=(const TestClient&) = delete;

    bool IsOpen() const { return socketFd != -1; }
    uint16_t GetLocalPort() const { return localPort; }

    // Raw datagrams.
    bool SendRaw(const Bytes& bytes);
    // The next datagram from the server; false when none came in time.
    bool ReceiveRaw(Bytes& out, int timeoutMs);

    // The sequence number of a channel datagram: its first header word,
    // big-endian, without the reliable bit (0 for one too short).
    static uint32_t ChannelSequence(const NetMessage& datagram);
    // Out-of-band requests (FF FF FF FF, type, payload).
    static Bytes OutOfBand(const Bytes& payload);
    bool SendGetChallenge();
    // A connect request with the given fields; the password answer is made
    // from the password and the challenge.
    static Bytes ConnectRequest(const std::string& version, const std::string& netVersion,
                                const std::string& challenge, bool spectator, const std::string& answer,
                                bool scriptsSecure, uint32_t checksum);
    // Get-challenge, connect with the answer; true when accepted (client id
    // kept). Rejections leave their code in lastError.
    bool Handshake(const std::string& version, const std::string& netVersion, const std::string& password,
                   int timeoutMs = 10000);
    // The wish the handshake's connect request carries.
    bool asSpectator = false;
    // The same handshake in steps, for many clients served at once:
    // BeginHandshake sends the challenge request, then every datagram that
    // comes in goes to HandshakeStep until it says accepted or rejected.
    enum class HandshakeState { Pending, Accepted, Rejected };
    void BeginHandshake(const std::string& version, const std::string& netVersion, const std::string& password);
    HandshakeState HandshakeStep(const Bytes& datagram);
    int GetSocket() const { return socketFd; }

    // The channel after an accept: sends OPEN and then runs the channel.
    void Open();
    // Receives and handles datagrams for the given time, servicing the peer.
    void Pump(int milliseconds);
    // Handles the datagrams waiting on the socket, without waiting.
    void ReceivePending();
    // One client tick: input frame when playing, then the channel service.
    void Tick(const PlayerInput& input);
    // Playing with the world synchronized.
    bool IsPlaying() const;
    // Pumps until the peer plays or the time runs out.
    bool WaitForPlaying(int timeoutMs);
    // Tells the server the connection ends (OOB closed, three times).
    void Close();
    // Queues a script message (its payload bytes, as a game script writes
    // them) for the server; it leaves with the next client frames.
    void SendScriptMessage(const Bytes& payload, bool reliable);
    NetPeer* GetPeer() const { return peer; }

    // NetPeerHost.
    uint32_t GetTime() override;
    bool IsServer() const override { return false; }
    bool SendDatagram(const NetAddress& to, const NetMessage& msg) override;
    bool LoadLevel(const char* mapName) override;
    // A map change while connected: loads and answers as a game client does.
    void LoadMap(const char* mapName) override;
    void AfterWorldSynchronization() override { synchronized = true; }
    bool GetLocalPlayerInput(PlayerInput& input) override;
    void MultiplayerError(int, const char* text) override { errors.push_back(text ? text : ""); }
    // The movement settings block through the client's own reader; the
    // step rate the server sent is kept.
    void ReadMoveSettings(NetMessage& msg) override;
    void SetPhysicsStepRate(uint32_t rate) override { stepRate = rate; }
    // Replicated entities: records of the client's own decoder.
    Array<NetEntity*>& GetNetEntities() override { return entities; }
    NetEntity* FindNetEntity(int32_t netId) override;
    NetEntity* CreateNetEntity(int32_t netId, int entityClass) override;
    void DeleteNetEntity(NetEntity* record) override;
    // Script messages from the server: their payload bytes are recorded.
    void OnNetEvent(NetMessage& msg, int clientId) override;

    int clientId = -1;
    int lastError = -1;
    std::string challenge;
    std::string loadedMap;
    bool synchronized = false;
    int createBatches = 0;
    bool createBatchBeforeSync = false;
    bool closedByServer = false;
    std::vector<Bytes> outOfBand;
    std::vector<std::string> errors;
    uint64_t bytesReceived = 0;
    uint64_t datagramsReceived = 0;
    // Every map message seen at the head of a reliable set, resends included.
    std::vector<LoadMapMessage> loadMaps;
    uint32_t stepRate = 0;
    // What every creation and update record read said, in order, and the
    // net ids whose records the frames deleted.
    std::vector<DecodedRecord> records;
    std::vector<int32_t> deletedIds;
    // Payloads of the script messages received, in arrival order.
    std::vector<Bytes> scriptMessages;

private:
    void Deliver(const Bytes& datagram);

    NetAddress server;
    int socketFd = -1;
    // What the connect request of a stepped handshake carries.
    std::string handshakeVersion;
    std::string handshakeNetVersion;
    std::string handshakePassword;
    bool challenged = false;
    uint16_t localPort = 0;
    NetPeer* peer = nullptr;
    Array<NetEntity*> entities;
    PlayerInput nextInput;
    bool hasInput = false;
    // Script messages the peer still refers to; freed after it.
    std::vector<std::unique_ptr<ScriptMessageRecord>> scriptRecords;
};

// A free UDP port on 127.0.0.1 at the moment of the call.
uint16_t FindFreeUdpPort();
// The loopback address 127.0.0.0 + n in network byte order: many clients
// that must not share one address (the server caps connections per address).
uint32_t LoopbackAddress(uint32_t n);
