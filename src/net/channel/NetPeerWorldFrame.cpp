/*
 * Builds and reads the world frames and creation batches that replicate net entities from server
 * to client. On the server, BuildServerFrame codes each frame against the base frame the client
 * last confirmed. Entities missing from the base are created, entities in it are updated
 * (WriteSharedUpdate reuses bytes across the clients of one pass), entities that are gone are
 * deleted, and pending script messages follow. CreateSynchroEntities instead queues every entity
 * as reliable creation batches. On the client, ReadCreateBatch and ReadServerFrame apply these
 * onto the matching frame record and remove entities that neither the base nor the frame keeps,
 * then ReplayOwnInputs and SyncOtherPlayers re-run the local player's later inputs and refresh the
 * other players. The string and physics-param dictionaries are marked before each record and
 * rolled back when it is refused, so a refused record leaves no references behind.
 */
#include "net/channel/NetPeer.h"

#include <unordered_set>
#include <vector>

#include "net/channel/EntitySnapshot.h"
#include "net/channel/FrameRecord.h"
#include "net/channel/NetEntity.h"
#include "net/channel/NetMessage.h"
#include "net/channel/NetObjectHooks.h"
#include "net/channel/NetPeerHost.h"

namespace {

// Bits of the frame's flags byte; each set bit means its u8-counted list follows, read in the
// order creations, updates, deletions, scripts.
enum : uint8_t {
    kWorldCreations = 1,
    kWorldUpdates = 2,
    kWorldScripts = 4,
    kWorldDeletions = 16,
};

// Type byte, flags byte, two u16 dictionary boundaries and the u32 frame number: 1 + 1 + 2 + 2 + 4
// bytes.
const int kWorldHeaderSize = 10;
const int kScratchCapacity = 65536;
// Written in place of a script id; from there on, script entries carry no id and are treated as
// unreliable.
const uint32_t kUnreliableMarker = 0xFFFFFFFFu;

// One buffer serves every record; each call rewinds it and clears its error, so the previous
// record's bytes are gone after the next call.
NetMessage& Scratch()
{
    static NetMessage scratch(kScratchCapacity);
    scratch.Rewind();
    scratch.ClearError();
    return scratch;
}

// Takes a snapshot out of a frame's list and deletes it.
void DropSnapshot(FrameInfo& info, EntitySnapshot* snapshot)
{
    // Walks the address of each link so that the head and inner nodes are unlinked the same way; a
    // snapshot not found in the list is neither unlinked nor deleted.
    for (EntitySnapshot** link = &info.snapshots; *link; link = &(*link)->next) {
        if (*link == snapshot) {
            *link = snapshot->next;
            delete snapshot;
            return;
        }
    }
}

struct DictionaryMark {
    StringDictionary::WriterMark strings;
    PhysicsParamDictionary::WriterMark params;
};

// A u8-counted list of a world frame. Entries that would pass the frame's
// size or a count of 255 are refused; a list left empty is taken back out
// and its flag stays clear.
class CountedList {
public:
    // The count byte is written as 0 now and patched in Close; countAt remembers where it is.
    CountedList(NetMessage& frame_, int maxSize_) : frame(frame_), countAt(frame_.GetPosition()), maxSize(maxSize_)
    {
        frame.WriteU8(0);
    }

    // Example: with the frame at position 1195 and a maxSize of 1200, a 5-byte record fits and a
    // 6-byte one does not.
    bool Fits(int bytes) const { return count < 255 && frame.GetPosition() + bytes <= maxSize; }
    // Appends a finished record when it fits.
    bool TryAdd(const NetMessage& record)
    {
        if (record.HasError() || !Fits(record.GetSize()))
            return false;
        frame.Append(record);
        ++count;
        return true;
    }
    void Added() { ++count; }
    void Close(uint8_t& flags, uint8_t flag)
    {
        if (count > 0) {
            frame.PatchU8(countAt, static_cast<uint8_t>(count));
            flags |= flag;
        } else {
            // Seeking back to the count byte drops it, and later writes overwrite it; with the
            // flag clear, the reader expects no count.
            frame.Seek(countAt);
        }
    }

private:
    NetMessage& frame;
    int countAt;
    int maxSize;
    int count = 0;
};

} // namespace

bool NetPeer::WriteSharedUpdate(NetEntity& e, NetMessage& msg, FrameRecord& frame, const EntitySnapshot* base,
                                uint64_t pass)
{
    // Only records that depend on nothing but the world and the base are
    // shared: not the client's own player, not under own-player
    // synchronisation marks (they change the entity), not a full block
    // (its dictionary references are the client's).
    bool shareable = pass != 0 && localPlayerSynchroInterval == 0 && e.entity != frame.info->player;
    NetEntity::SharedUpdate& shared = e.shared;
    // A hit needs the same pass and an identical base state. The stored bytes are copied, and a
    // copy of the stored result is added to this frame, as WriteUpdate would have done.
    if (shareable && shared.pass == pass && shared.base.SameState(*base)) {
        msg.WriteBytes(shared.bytes.data(), static_cast<int>(shared.bytes.size()));
        EntitySnapshot* copy = new EntitySnapshot;
        copy->CopyStateFrom(shared.result);
        frame.info->AddSnapshot(copy);
        return shared.changed;
    }
    int start = msg.GetPosition();
    // WriteUpdate may push a snapshot onto the head of the frame's list; comparing the head before
    // and after shows whether it did.
    EntitySnapshot* before = frame.info->snapshots;
    bool changed = e.WriteUpdate(msg, *this, frame, base);
    EntitySnapshot* left = frame.info->snapshots != before ? frame.info->snapshots : nullptr;
    if (localPlayerSynchroInterval != 0) {
        // A synchronisation mark may have changed the player: what the
        // other clients of the pass got is no longer what it would be now.
        shared.pass = 0;
    } else if (shareable && left && !msg.HasError() && left->physicsKind == base->physicsKind) {
        // The result is cached only when a snapshot was produced, the write raised no error and
        // the physics kind stayed that of the base, so a later peer with the same pass and base
        // gets identical bytes and state.
        shared.pass = pass;
        shared.changed = changed;
        shared.base.CopyStateFrom(*base);
        shared.result.CopyStateFrom(*left);
        shared.bytes.assign(msg.GetData() + start, msg.GetData() + msg.GetPosition());
    }
    return changed;
}

bool NetPeer::BuildServerFrame(uint32_t now, uint64_t sharedPass)
{
    // Example: a rate of 20 gives a 50 ms step; a rate of 0 or less falls back to
    // kDefaultFrameRate.
    uint32_t step = 1000u / static_cast<uint32_t>(serverFrameRate > 0 ? serverFrameRate : kDefaultFrameRate);
    // Unsigned subtraction keeps the comparison right across a wrap of the millisecond clock.
    if (now - lastFrameTime < step)
        return true;
    FrameRecord* newest = GetLastRecord();
    // A newest record that already has info has been built into a frame; returning true here means
    // nothing failed, not that a frame was sent.
    if (!newest || newest->info)
        return true; // no new input since the last frame
    FrameInfo& info = *(newest->info = new FrameInfo);
    info.player = host.GetPlayerEntityByClient(clientId);

    // The base is the frame the client confirmed. Older records are freed, since this frame and
    // later ones are coded against it or newer ones.
    FrameRecord* base = FindRecord(newest->frameNumber - newest->baseDistance);
    if (base)
        FreeRecordsBefore(base);
    const FrameInfo* baseInfo = base ? base->info : nullptr;
    // Without a base, every entity is sent as a creation and both dictionaries start their frames
    // from 0.
    if (baseInfo) {
        // The client holds what the frame it confirmed carried.
        stringDictionary.Confirm(baseInfo->carriedStrings);
        paramDictionary.Confirm(baseInfo->carriedParams);
    }

    // Every build has a number of its own, so an entity marked with it is
    // known to be in this build's base without a set to look it up in.
    static uint64_t lastBuild = 0;
    // lastBuild is static, so the builds of all peers draw from one counter, and a mark left by
    // another build never equals this one.
    const uint64_t build = ++lastBuild;
    std::vector<WorldFrameUpdate>& updates = frameUpdates;
    std::vector<const EntitySnapshot*>& deletions = frameDeletions;
    std::vector<NetEntity*>& creations = frameCreations;
    updates.clear();
    deletions.clear();
    creations.clear();
    // Base snapshots whose entity still exists become updates against that snapshot; the rest
    // become deletions.
    for (const EntitySnapshot* s = baseInfo ? baseInfo->snapshots : nullptr; s; s = s->next) {
        NetEntity* e = host.FindNetEntity(s->netId);
        if (e) {
            updates.push_back({e, s});
            e->inBaseOfBuild = build;
        } else {
            deletions.push_back(s);
        }
    }
    // Registered entities this build did not mark were absent from the base and are created.
    Array<NetEntity*>& entities = host.GetNetEntities();
    for (int i = 0; i < entities.Count(); ++i)
        if (entities[i]->inBaseOfBuild != build)
            creations.push_back(entities[i]);

    NetMessage& frame = worldFrame;
    frame.Rewind();
    frame.ClearError();
    uint8_t flags = 0;
    frame.WriteU8(NETMSG_FRAME);
    // Placeholder for the flags byte, patched at offset 1 once all lists are known.
    frame.WriteU8(0);
    stringDictionary.StartFrame(baseInfo ? baseInfo->stringCount : 0);
    paramDictionary.StartFrame(baseInfo ? baseInfo->paramCount : 0);
    frame.WriteU16(stringDictionary.writerBoundary);
    frame.WriteU16(paramDictionary.writerBoundary);
    frame.WriteU32(newest->frameNumber);

    // Records that do not fit (or would pass a count of 255) wait for a
    // later frame: a creation simply stays missing from this frame's
    // snapshots; a deferred update or deletion keeps the base snapshot, so
    // the next frame is coded against what the client really has.
    auto mark = [this]() { return DictionaryMark{stringDictionary.Mark(), paramDictionary.Mark()}; };
    auto rollBack = [this](const DictionaryMark& m) {
        stringDictionary.RollBack(m.strings);
        paramDictionary.RollBack(m.params);
    };

    if (!creations.empty()) {
        CountedList list(frame, kMaxFrameSize);
        for (NetEntity* e : creations) {
            NetMessage& scratch = Scratch();
            DictionaryMark m = mark();
            // WriteCreate codes against the newest record and may add a snapshot to this frame's
            // info; when the record is refused, that snapshot and the dictionary entries it added
            // are taken back.
            EntitySnapshot* snapshot = e->WriteCreate(scratch, *this, *newest);
            gNetMessageTag = 9;
            scratch.Finish();
            if (!list.TryAdd(scratch)) {
                rollBack(m);
                if (snapshot)
                    DropSnapshot(info, snapshot);
            }
        }
        list.Close(flags, kWorldCreations);
    }

    if (!updates.empty()) {
        CountedList list(frame, kMaxFrameSize);
        for (const WorldFrameUpdate& u : updates) {
            NetMessage& scratch = Scratch();
            DictionaryMark m = mark();
            EntitySnapshot* before = info.snapshots;
            bool changed = WriteSharedUpdate(*u.entity, scratch, *newest, u.base, sharedPass);
            EntitySnapshot* left = info.snapshots != before ? info.snapshots : nullptr;
            gNetMessageTag = 10;
            scratch.Finish();
            // An update that changed nothing is not sent; it falls through, and its dictionary
            // entries are rolled back.
            if (changed && list.TryAdd(scratch))
                continue;
            rollBack(m);
            // A refused but changed update must not keep its new snapshot, because the client
            // never got it. If no snapshot remains for the entity, the base is cloned, so the next
            // frame codes against what the client holds.
            if (changed && left) {
                DropSnapshot(info, left);
                left = nullptr;
            }
            if (!left)
                info.AddSnapshot(u.base->Clone());
        }
        list.Close(flags, kWorldUpdates);
    }

    if (!deletions.empty()) {
        CountedList list(frame, kMaxFrameSize);
        for (const EntitySnapshot* s : deletions) {
            // Each deletion is a 4-byte net id. A deletion that does not fit keeps its base
            // snapshot, so the entity is again found missing in the next build.
            if (!list.Fits(4)) {
                info.AddSnapshot(s->Clone());
                continue;
            }
            frame.WriteU32(static_cast<uint32_t>(s->netId));
            list.Added();
        }
        list.Close(flags, kWorldDeletions);
    }

    if (newest->frameNumber == 1)
        ReleaseScriptMessages(true);

    int scriptCountAt = -1;
    int scriptCount = 0;
    bool stopped = false;
    for (int i = 0; i < pendingScriptMessages.Count();) {
        PendingScriptMessage& p = pendingScriptMessages[i];
        // Reliable messages go first; unreliable ones and entries without a message are passed
        // over in this loop.
        if (!p.reliable || !p.record || !p.record->message) {
            ++i;
            continue;
        }
        int length = p.record->message->GetSize();
        // u32 id, u16 length, then the message bytes.
        int item = 4 + 2 + length;
        // The check is made against a frame holding only the header and a count byte; a message
        // failing it could never be sent, so it is dropped and its holder count lowered.
        if (kWorldHeaderSize + 1 + item > kMaxFrameSize) {
            // Never fits any frame: it would hold back every later message.
            p.record->holders--;
            pendingScriptMessages.RemoveAt(i);
            continue;
        }
        // Stopping at the first reliable message that does not fit keeps ids in order. The reader
        // skips any id at or below the last one it received, so a later id sent first would make
        // this message be skipped.
        if (scriptCount == 255 || frame.GetPosition() + (scriptCountAt < 0 ? 1 : 0) + item > kMaxFrameSize) {
            stopped = true;
            break;
        }
        if (scriptCountAt < 0) {
            scriptCountAt = frame.GetPosition();
            frame.WriteU8(0);
        }
        frame.WriteU32(static_cast<uint32_t>(p.id));
        frame.WriteU16(static_cast<uint16_t>(length));
        frame.Append(*p.record->message);
        info.lastScriptId = static_cast<uint32_t>(p.id);
        ++scriptCount;
        ++i;
    }
    // Unreliable messages go only when every reliable one was sent, all after a single marker; the
    // first one that does not fit ends the list.
    if (!stopped) {
        bool markerWritten = false;
        for (int i = 0; i < pendingScriptMessages.Count(); ++i) {
            const PendingScriptMessage& p = pendingScriptMessages[i];
            if (p.reliable || !p.record || !p.record->message)
                continue;
            int length = p.record->message->GetSize();
            // Example: the first unreliable message of length 20, with no script list opened yet,
            // needs 1 + 4 + 2 + 20 = 27 bytes.
            int needed = (scriptCountAt < 0 ? 1 : 0) + (markerWritten ? 0 : 4) + 2 + length;
            if (scriptCount == 255 || frame.GetPosition() + needed > kMaxFrameSize)
                break;
            if (scriptCountAt < 0) {
                scriptCountAt = frame.GetPosition();
                frame.WriteU8(0);
            }
            if (!markerWritten) {
                frame.WriteU32(kUnreliableMarker);
                markerWritten = true;
            }
            frame.WriteU16(static_cast<uint16_t>(length));
            frame.Append(*p.record->message);
            ++scriptCount;
        }
    }
    if (scriptCount > 0) {
        frame.PatchU8(scriptCountAt, static_cast<uint8_t>(scriptCount));
        flags |= kWorldScripts;
    }

    frame.PatchU8(1, flags);
    gNetMessageTag = 13;
    frame.Finish();
    Transmit(&frame);
    totals.framesSent++;
    Ring().framesSent++;
    ReleaseScriptMessages(true);

    // lastFrameTime advances by whole steps to stay on the step grid. Example: step 50, last 1000,
    // now 1130 gives 1100. A step of 0 comes from a rate above 1000 and just takes now.
    if (step == 0)
        lastFrameTime = now;
    else
        lastFrameTime += step * ((now - lastFrameTime) / step);

    // Kept for the frames coded against this one: their dictionaries start from these counts, and
    // the ids carried here are confirmed once the client confirms this frame.
    info.stringCount = stringDictionary.nextId;
    info.paramCount = static_cast<uint16_t>(paramDictionary.Count());
    info.carriedStrings = stringDictionary.TakeCarried();
    info.carriedParams = paramDictionary.TakeCarried();
    return true;
}

void NetPeer::CreateSynchroEntities()
{
    // Starts a fresh history whose only record is the base that the creation batches fill; the
    // client reads the batches into its first record.
    FreeFrameHistory();
    FrameRecord* record = new FrameRecord;
    record->time = host.GetTime();
    record->info = new FrameInfo;
    AppendRecord(record);
    inputBank = 0;
    inputBankTime = record->time;
    // The client reads creation batches with both reader boundaries at 0.
    stringDictionary.StartFrame(0);
    paramDictionary.StartFrame(0);

    auto startBatch = []() {
        NetMessage* batch = new NetMessage(MAX_UDP_PACKET_SIZE);
        batch->WriteU8(NETMSG_CREATE_BATCH);
        // Count placeholder at offset 1, patched by closeBatch.
        batch->WriteU16(0);
        return batch;
    };
    auto closeBatch = [this](NetMessage* batch, int count, int tag) {
        batch->PatchU16(1, static_cast<uint16_t>(count));
        gNetMessageTag = tag;
        batch->Finish();
        QueueReliable(batch);
    };

    NetMessage* batch = startBatch();
    int count = 0;
    Array<NetEntity*>& entities = host.GetNetEntities();
    for (int i = 0; i < entities.Count(); ++i) {
        NetMessage& scratch = Scratch();
        StringDictionary::WriterMark stringMark = stringDictionary.Mark();
        PhysicsParamDictionary::WriterMark paramMark = paramDictionary.Mark();
        EntitySnapshot* snapshot = entities[i]->WriteCreate(scratch, *this, *record);
        gNetMessageTag = 14;
        scratch.Finish();
        // The 3 bytes are the batch header: type byte and u16 count.
        if (scratch.HasError() || 3 + scratch.GetSize() > kMaxReliableSize) {
            // No datagram could carry its batch: left out rather than
            // overrunning one (a later world frame cannot carry it either).
            stringDictionary.RollBack(stringMark);
            paramDictionary.RollBack(paramMark);
            if (snapshot)
                DropSnapshot(*record->info, snapshot);
            continue;
        }
        // A new batch starts when the frame size or the u16 count would be passed; the last batch
        // is closed and queued even when it holds nothing.
        if (batch->GetPosition() + scratch.GetSize() > kMaxFrameSize || count == 0xFFFF) {
            closeBatch(batch, count, 15);
            batch = startBatch();
            count = 0;
        }
        batch->Append(scratch);
        ++count;
    }
    closeBatch(batch, count, 16);
    record->info->stringCount = stringDictionary.nextId;
    record->info->paramCount = static_cast<uint16_t>(paramDictionary.Count());
    // Reliable batches: the client has all of it once it plays.
    record->info->carriedStrings = stringDictionary.TakeCarried();
    record->info->carriedParams = paramDictionary.TakeCarried();
}

NetEntity* NetPeer::ReadCreation(NetMessage& msg, FrameRecord& record)
{
    int32_t netId;
    int entityClass;
    if (!ReadEntityHeader(msg, netId, entityClass))
        return nullptr;
    // An existing record with this id is reused; otherwise the host makes one of the class read
    // from the header, and a null result makes the caller fail.
    NetEntity* e = host.FindNetEntity(netId);
    if (!e)
        e = host.CreateNetEntity(netId, entityClass);
    if (!e || !e->ReadCreate(msg, *this, record) || msg.HasError())
        return nullptr;
    return e;
}

bool NetPeer::ReadCreateBatch(NetMessage& msg)
{
    // Skips the type byte. Both reader boundaries are set to 0 to match the writer's
    // StartFrame(0).
    msg.ReadU8();
    stringDictionary.readerBoundary = 0;
    paramDictionary.readerBoundary = 0;
    FrameRecord* base = GetFirstRecord();
    stepsSinceBaseFrame = 0;
    int count = msg.ReadU16();
    if (msg.HasError() || !base)
        return false;
    for (int i = 0; i < count; ++i)
        if (!ReadCreation(msg, *base))
            return false; // problem with interpreting the create message
    return true;
}

bool NetPeer::ReadServerFrame(NetMessage& msg)
{
    msg.ReadU8();
    totals.framesReceived++;
    Ring().framesReceived++;
    uint8_t flags = msg.ReadU8();
    uint16_t stringBoundary = msg.ReadU16();
    uint16_t paramBoundary = msg.ReadU16();
    uint32_t frameNumber = msg.ReadU32();
    if (msg.HasError())
        return false;
    FrameRecord* acknowledged = GetLastAcknowledgedRecord();
    // Frames numbered at or below the last acknowledged one are dropped.
    if (acknowledged && acknowledged->frameNumber >= frameNumber)
        return false; // late or repeated
    FrameRecord* record = FindRecord(frameNumber);
    // A frame fills a client record that exists and has no info yet; anything else was never
    // recorded here or was already read.
    if (!record || record->info)
        return false;
    FrameRecord* base = FindRecord(frameNumber - record->baseDistance);
    if (!base || !base->info)
        return false;

    stringDictionary.readerBoundary = stringBoundary;
    paramDictionary.readerBoundary = paramBoundary;
    FreeRecordsBefore(base);
    uint32_t now = host.GetTime();
    FrameInfo& info = *(record->info = new FrameInfo);
    info.player = host.GetLocalPlayerEntity();
    // A negative difference, read as signed, counts as zero latency.
    info.latency = static_cast<int32_t>(now - record->time) >= 0 ? now - record->time : 0;
    lastFrameLatency = info.latency;
    stepsSinceBaseFrame = host.GetPhysicsStepCount() - record->stepCount;
    // ping falls at once to a lower latency but rises by only 1 per frame. Example: ping 80 with
    // latency 120 gives 81. Latencies over 1000 leave ping unchanged.
    if (lastFrameLatency <= 1000) {
        ping = lastFrameLatency < ping ? lastFrameLatency : ping + 1;
        pingHistory.Add(ping);
    }

    // known starts with the base's ids; creations add to it and deletions remove from it.
    std::unordered_set<int32_t> known;
    for (const EntitySnapshot* s = base->info->snapshots; s; s = s->next)
        known.insert(s->netId);
    Array<NetEntity*>& entities = host.GetNetEntities();
    // Set for every entity; creations and updates clear it, so what stays set afterwards was
    // untouched by this frame.
    for (int i = 0; i < entities.Count(); ++i)
        entities[i]->notUpdated = true;

    if (flags & kWorldCreations) {
        int count = msg.ReadU8();
        for (int i = 0; i < count; ++i) {
            NetEntity* e = ReadCreation(msg, *record);
            if (!e)
                return false;
            known.insert(e->netId);
            e->notUpdated = false;
        }
    }
    if (flags & kWorldUpdates) {
        int count = msg.ReadU8();
        for (int i = 0; i < count; ++i) {
            int32_t netId;
            int entityClass;
            if (!ReadEntityHeader(msg, netId, entityClass))
                return false;
            NetEntity* e = host.FindNetEntity(netId);
            // Updates are decoded against the base record's snapshots.
            if (!e || !e->ReadUpdate(msg, *this, *record, *base) || msg.HasError())
                return false;
            e->notUpdated = false;
        }
    }
    std::unordered_set<int32_t> doomed;
    if (flags & kWorldDeletions) {
        int count = msg.ReadU8();
        for (int i = 0; i < count; ++i) {
            int32_t netId = msg.ReadI32();
            doomed.insert(netId);
            known.erase(netId);
        }
        if (msg.HasError())
            return false;
    }
    if (flags & kWorldScripts) {
        int count = msg.ReadU8();
        // Reliable entries each start with an id until the marker appears; from then on, entries
        // carry only a length.
        bool reliable = true;
        for (int i = 0; i < count; ++i) {
            uint32_t id = 0;
            if (reliable) {
                id = msg.ReadU32();
                if (id == kUnreliableMarker)
                    reliable = false;
            }
            int length = msg.ReadU16();
            if (msg.HasError() || length > msg.GetRemaining())
                return false;
            // Reliable ids at or below the last one received came in an earlier frame and are
            // skipped by length.
            bool fresh = !reliable || id > lastScriptMessageIdReceived;
            if (fresh) {
                gNetMessageTag = 7;
                DeliverScriptMessage(msg, length, 255);
            } else {
                msg.Skip(length);
            }
            if (reliable && fresh)
                lastScriptMessageIdReceived = id;
        }
    }

    // Entities neither the base nor this frame carries are gone.
    std::vector<NetEntity*> removed;
    // Removals are collected first because DeleteNetEntity changes the array being walked.
    for (int i = 0; i < entities.Count(); ++i)
        if (!known.count(entities[i]->netId) || doomed.count(entities[i]->netId))
            removed.push_back(entities[i]);
    for (NetEntity* e : removed) {
        e->OnDelete();
        host.DeleteNetEntity(e);
    }

    // Entities this frame did not touch keep their base state; the own
    // player's is checked against what this tick predicted.
    Entity* player = info.player;
    int32_t ownId = player ? host.GetNetIdOfEntity(player) : -1;
    // Entities this frame did not touch get a clone of their base snapshot in this frame.
    for (const EntitySnapshot* s = base->info->snapshots; s; s = s->next) {
        NetEntity* e = host.FindNetEntity(s->netId);
        if (!e || !e->notUpdated)
            continue;
        EntitySnapshot* kept = s->Clone();
        info.AddSnapshot(kept);
        // For the own player, a base movement state that differs from what the record predicted is
        // applied to the player. A match clears replay, so ReplayOwnInputs does nothing.
        if (ownId >= 0 && kept->netId == ownId && kept->movement) {
            if (*kept->movement != record->moveState)
                kept->movement->Apply(player);
            else
                info.replay = 0;
        }
    }
    ReplayOwnInputs(*record);
    SyncOtherPlayers(*record);
    return true;
}

void NetPeer::ReplayOwnInputs(FrameRecord& record)
{
    Entity* player = record.info->player;
    if (!record.info->replay || !player || !gNetObjectHooks->HasObject(player))
        return;
    // Re-runs each later record's input on the corrected player and captures the resulting state,
    // so those records' predictions start from the new state.
    for (FrameRecord* r = record.next; r; r = r->next) {
        gNetObjectHooks->RunPlayerInput(player, r->input, false, false);
        r->moveState.Capture(player);
    }
}

void NetPeer::SyncOtherPlayers(FrameRecord& record)
{
    Array<NetEntity*>& entities = host.GetNetEntities();
    for (int i = 0; i < entities.Count(); ++i) {
        Entity* other = entities[i]->entity;
        if (!other || other == record.info->player || !gNetObjectHooks->HasObject(other) ||
            !gNetObjectHooks->IsPlayer(other))
            continue;
        gNetObjectHooks->SyncPlayerController(other);
        // Players this frame did not update get the record's time as their input time.
        if (entities[i]->notUpdated)
            gNetObjectHooks->SetPlayerInputTime(other, record.time);
    }
}
