// Feeds random datagrams to a peer in each high-level state, on the server
// side and on a client's peer of the server.
//
// Input: byte 0 picks the state (low 3 bits, 0..4) and whether the fuzzer
// writes the channel headers itself (bit 3), so that most datagrams reach
// the message handlers; bit 4 refuses open requests; bit 5 with bit 6 makes
// the peer a client's peer of the server; bit 7 sets the Cfg numbers. The
// rest is a list of datagrams, each a one-byte length and that many bytes
// (a length byte of 255 takes a second byte b and stands for 255 + 8 b, so
// datagrams up to the largest frames occur). With written headers the first
// of those bytes shapes the header instead of being sent: bits 0-1 the step
// of the sequence number (+1, +2, repeated, a jump), bit 2 the reliable bit,
// bit 3 the toggle, bits 4-5 the acknowledgement (the newest datagram sent,
// none, one never sent, the one before the newest), bits 6-7 how far the
// clock moves before the next datagram.
//
// The server replicates a few entities whose records go through both
// dictionaries and change every step, holds pending script messages, and
// the client's peer reads the frames it accepts through the real mesh and
// model records, over entities of its own and a fake physics layer. Every
// 20th datagram the server changes maps.
//
// seeds/ holds inputs that walk each side through its states with
// well-formed messages, for the mutations to start from (client_load_block:
// a map message with its movement settings block, then the first frames;
// server_far_jump_spray: a playing peer's first headers, then far-ahead
// header pairs over a sweep of acknowledgements, the next real ones last);
// the seed writer_client_records, made by the real records' writers at
// start, goes into the corpus directory.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "FuzzFiles.h"
#include "FuzzRecordWorld.h"
#include "net/channel/EntitySnapshot.h"
#include "net/channel/FrameRecord.h"
#include "net/channel/NetAddress.h"
#include "net/channel/NetEntity.h"
#include "net/channel/NetMessage.h"
#include "net/channel/NetPeer.h"
#include "net/channel/NetPeerHost.h"
#include "net/channel/PendingScriptMessage.h"

namespace {

// A record with a value, a name through the string dictionary and, for
// class 1, a physics set through the parameter dictionary.
class FuzzEntity : public NetEntity {
public:
    FuzzEntity(int32_t netId_, int class_) : NetEntity(netId_), entityClass(class_) {}

    EntitySnapshot* WriteCreate(NetMessage& msg, NetPeer& peer, FrameRecord& frame) override
    {
        WriteEntityHeader(msg, netId, entityClass);
        msg.WriteFloat(value);
        peer.stringDictionary.Write(msg, String(names[netId % 3]));
        if (entityClass == 1) {
            PhysicsParams params;
            params.mass = value;
            peer.paramDictionary.Write(msg, params);
        }
        return Leave(frame);
    }
    bool WriteUpdate(NetMessage& msg, NetPeer& peer, FrameRecord& frame, const EntitySnapshot* base) override
    {
        Leave(frame);
        if (base->position.x == value)
            return false;
        WriteEntityHeader(msg, netId, entityClass);
        msg.WriteFloat(value);
        peer.stringDictionary.Write(msg, String(names[static_cast<int>(value) & 3]));
        return true;
    }
    bool ReadCreate(NetMessage& msg, NetPeer& peer, FrameRecord& frame) override
    {
        value = msg.ReadFloat();
        peer.stringDictionary.Read(msg);
        if (entityClass == 1)
            peer.paramDictionary.Read(msg);
        if (frame.info)
            Leave(frame);
        return !msg.HasError();
    }
    bool ReadUpdate(NetMessage& msg, NetPeer& peer, FrameRecord& frame, FrameRecord&) override
    {
        value = msg.ReadFloat();
        peer.stringDictionary.Read(msg);
        if (frame.info)
            Leave(frame);
        return !msg.HasError();
    }

    EntitySnapshot* Leave(FrameRecord& frame)
    {
        EntitySnapshot* s = new EntitySnapshot;
        s->netId = netId;
        s->position.x = value;
        frame.info->AddSnapshot(s);
        return s;
    }

    int entityClass;
    float value = 0.0f;
    static constexpr const char* names[4] = {"crate", "door", "lamp", ""};
};

class FuzzHost : public NetPeerHost {
public:
    ~FuzzHost() override { entities.DeleteAll(); }

    uint32_t GetTime() override { return now; }
    bool IsServer() const override { return server; }
    bool SendDatagram(const NetAddress&, const NetMessage& msg) override
    {
        if (msg.GetSize() > MAX_UDP_PACKET_SIZE + 4)
            __builtin_trap(); // a datagram past the protocol's size
        if (msg.GetSize() >= 4 && msg.GetData()[0] != 0xFF) {
            const uint8_t* d = msg.GetData();
            lastSequence = ((uint32_t(d[0]) << 24) | (uint32_t(d[1]) << 16) | (uint32_t(d[2]) << 8) | d[3]) &
                           0x7FFFFFFFu;
        }
        return true;
    }
    bool CheckOpenRequest(const NetAddress&) override { return acceptOpen; }
    // The movement settings block of the map message: a u16 length counted
    // from its own first byte, 34 floats, a bool byte, 3 floats (151 bytes).
    // The reader takes the fields the length covers and skips a longer block.
    void WriteMoveSettings(NetMessage& msg) override
    {
        int start = msg.GetPosition();
        msg.WriteU16(0);
        for (int i = 0; i < kMoveFields; ++i) {
            if (i == kMoveBoolField)
                msg.WriteU8(moveSettings[i] != 0.0f ? 1 : 0);
            else
                msg.WriteFloat(moveSettings[i]);
        }
        msg.PatchU16(start, static_cast<uint16_t>(msg.GetPosition() - start));
    }
    void ReadMoveSettings(NetMessage& msg) override
    {
        int start = msg.GetPosition();
        int end = start + msg.ReadU16();
        for (int i = 0; i < kMoveFields && msg.GetPosition() < end && !msg.HasError(); ++i)
            moveSettings[i] = i == kMoveBoolField ? msg.ReadU8() : msg.ReadFloat();
        if (!msg.HasError() && msg.GetPosition() < end)
            msg.Seek(end < msg.GetSize() ? end : msg.GetSize());
    }
    bool LoadLevel(const char*) override { return true; }
    void OnNetEvent(NetMessage& msg, int) override
    {
        // Scripts read whatever they like.
        while (!msg.IsAtEnd() && !msg.HasError())
            msg.ReadU32();
    }
    bool GetCfgInt(const char*, int& value) override
    {
        value = cfgValue;
        return true;
    }
    Array<NetEntity*>& GetNetEntities() override { return entities; }
    NetEntity* FindNetEntity(int32_t netId) override
    {
        for (int i = 0; i < entities.Count(); ++i)
            if (entities[i]->netId == netId)
                return entities[i];
        return nullptr;
    }
    NetEntity* CreateNetEntity(int32_t netId, int entityClass) override
    {
        if (entities.Count() >= 4096)
            return nullptr;
        // A client reads through the real record classes.
        NetEntity* e = recordWorld ? recordWorld->CreateRecord(*this, netId, entityClass)
                                   : new FuzzEntity(netId, entityClass);
        if (e)
            entities.Push(e);
        return e;
    }
    Entity* CreateEntity(int type, const char*, const char*, float, bool) override
    {
        return recordWorld ? recordWorld->CreateEntity(type) : nullptr;
    }
    void DeleteNetEntity(NetEntity* record) override
    {
        for (int i = 0; i < entities.Count(); ++i)
            if (entities[i] == record)
                entities.RemoveAtSwap(i);
        delete record;
    }

    bool server = true;
    FuzzRecordWorld* recordWorld = nullptr;
    uint32_t now = 5000;
    bool acceptOpen = true;
    int cfgValue = 0;
    uint32_t lastSequence = 0;
    Array<NetEntity*> entities;
    static constexpr int kMoveFields = 38;
    static constexpr int kMoveBoolField = 34;
    float moveSettings[kMoveFields] = {};
};

void PutBigEndian(std::vector<uint8_t>& out, uint32_t v)
{
    out.push_back(static_cast<uint8_t>(v >> 24));
    out.push_back(static_cast<uint8_t>(v >> 16));
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v));
}

NetMessage* ScriptMessage(const char* text)
{
    NetMessage* msg = new NetMessage(64);
    msg->WriteString(text);
    msg->Finish();
    return msg;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    FuzzWriteSeeds(*argc, *argv, {{"writer_client_records", ClientRecordsSeed()}});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    FuzzRecordWorld recordWorld;
    FuzzHost host;
    uint8_t control = data[0];
    int state = control & 7;
    bool writeHeaders = (control & 8) != 0;
    host.acceptOpen = (control & 16) == 0;
    host.server = (control & 0x60) != 0x60;
    host.cfgValue = (control & 0x80) ? 3000 : -5;
    if (state > EStatePlaying)
        state = EStatePlaying;
    if (!host.server)
        host.recordWorld = &recordWorld;

    // Script messages the server's peer holds; they outlive the peer.
    ScriptMessageRecord records[3] = {{ScriptMessage("r1"), 1}, {ScriptMessage("r2"), 1}, {ScriptMessage("u"), 1}};
    if (host.server) {
        for (int i = 0; i < 3; ++i)
            host.entities.Push(new FuzzEntity(i, i == 0 ? 0 : 1));
    }

    NetPeer* peer = new NetPeer(host, NetAddress(0x0100007F, 40000));
    peer->clientId = 1;
    if (state >= EStateSynchronizing) {
        if (host.server)
            peer->CreateSynchroEntities();
        else
            peer->ResetFrameHistory();
    }
    peer->state = state;
    if (host.server) {
        peer->pendingScriptMessages.Push({&records[0], 1, int32_t(peer->nextScriptMessageId++)});
        peer->pendingScriptMessages.Push({&records[2], 0, -1});
        peer->pendingScriptMessages.Push({&records[1], 1, int32_t(peer->nextScriptMessageId++)});
    }

    uint32_t sequence = 0;
    const uint32_t startTime = host.now;
    NetMessage datagram(65537);
    size_t at = 1;
    int steps = 0;
    while (at < size) {
        size_t length = data[at++];
        if (length == 255 && at < size)
            length += 8 * static_cast<size_t>(data[at++]);
        if (length > size - at)
            length = size - at;
        std::vector<uint8_t> bytes;
        uint32_t advance = 17;
        if (writeHeaders) {
            uint8_t shape = length > 0 ? data[at] : 0;
            if (length > 0) {
                ++at;
                --length;
            }
            static const uint32_t kSteps[4] = {1, 2, 0, 300};
            static const uint32_t kAdvance[4] = {17, 0, 301, 1001};
            sequence += kSteps[shape & 3];
            uint32_t ack = host.lastSequence;
            switch ((shape >> 4) & 3) {
            case 1: ack = 0; break;
            case 2: ack = host.lastSequence + 1; break;
            case 3: ack = host.lastSequence ? host.lastSequence - 1 : 0; break;
            default: break;
            }
            advance = kAdvance[shape >> 6];
            PutBigEndian(bytes, (sequence & 0x7FFFFFFFu) | ((shape & 4) ? 0x80000000u : 0));
            PutBigEndian(bytes, (ack & 0x7FFFFFFFu) | ((shape & 8) ? 0x80000000u : 0));
        }
        bytes.insert(bytes.end(), data + at, data + at + length);
        at += length;

        if (bytes.size() > static_cast<size_t>(datagram.GetCapacity()))
            bytes.resize(static_cast<size_t>(datagram.GetCapacity()));
        std::copy(bytes.begin(), bytes.end(), datagram.GetData());
        datagram.SetReceived(static_cast<int>(bytes.size()));
        uint32_t sequenceBefore = peer->GetIncomingSequence();
        uint32_t budget = peer->SequenceBudget(host.now);
        if (peer->ReadHeader(datagram))
            peer->ProcessMessages(datagram);
        // No datagram moves the channel further than its budget, and no run
        // of them further than the budget's highest refill allows since the
        // channel began.
        uint64_t couldHaveSent =
            uint64_t(host.now - startTime) * NetPeer::kSequenceRefillCeiling / 1000 + NetPeer::kSequenceBurst;
        if (peer->GetIncomingSequence() - sequenceBefore > budget || peer->GetIncomingSequence() > couldHaveSent)
            __builtin_trap();
        if (peer->IsDisconnected())
            break; // the manager deletes it now
        host.now += advance;
        if (host.server) {
            // The world moves: values change, now and then an entity goes
            // and another comes.
            ++steps;
            for (int i = 0; i < host.entities.Count(); ++i)
                static_cast<FuzzEntity*>(host.entities[i])->value += 1.0f;
            if (steps % 7 == 0 && host.entities.Count() > 0) {
                delete host.entities[0];
                host.entities.RemoveAtSwap(0);
                host.entities.Push(new FuzzEntity(2 + steps, steps & 1));
            }
            // Now and then the server changes maps under the traffic.
            if (steps % 20 == 0) {
                peer->ResetForNewMap();
                peer->SendLoadMap("next");
            }
        }
        if (peer->state == EStatePlaying && host.server)
            peer->BuildServerFrame(host.now);
        if (peer->state == EStatePlaying && !host.server)
            peer->BuildClientFrame();
        peer->Service();
        peer->RotateStatistics(host.now);
    }
    delete peer;
    for (ScriptMessageRecord& r : records)
        delete r.message;
    return 0;
}
