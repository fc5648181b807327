/*
 * Builds and reads the per-tick upstream frame, and keeps the per-peer history of frame records it
 * relies on. Records sit in a container and are also linked through next, numbered one apart from
 * front to back. A record that carries info counts as acknowledged. On the sending side,
 * BuildClientFrame appends a record each call and writes inputs as deltas from the newest
 * acknowledged record. It adds unsent unreliable script messages and padding, while
 * QueueScriptBatches turns reliable ones into queued batch messages. On the receiving side,
 * ReadClientFrame checks the whole datagram first, then acknowledges script ids, drops records
 * older than the base, and replays new inputs through the host within a time bank.
 */
#include "net/channel/NetPeer.h"

#include "net/channel/FrameRecord.h"
#include "net/channel/NetMessage.h"
#include "net/channel/NetPeerHost.h"

namespace {

enum : uint8_t {
    kClientFrameFull = 8,
    kClientFrameScripts = 4,
    kClientFramePadding = 32,
};

// Most inputs one client frame may carry.
const int kMaxInputsPerFrame = 50;
// New tick numbers a frame may add beyond one per millisecond since the
// previous frame: lost ticks are filled in with empty records, and no real
// client runs ticks shorter than a millisecond.
const uint32_t kMaxTickBurst = 64;
// Base distances from here on are out of reach.
const uint32_t kMaxBaseDistance = 65001;

// The process-wide buffer in which a received script message is handed to
// the scripts.
NetMessage& ScriptBuffer()
{
    // Created on first use at 65536 bytes and shared by every peer; DeliverScriptMessage rewinds
    // it and clears its error each time, so nothing carries over between deliveries.
    static NetMessage buffer(65536);
    return buffer;
}

} // namespace

FrameRecord* NetPeer::GetLastRecord() const
{
    return records.empty() ? nullptr : records.back();
}

FrameRecord* NetPeer::FindRecord(uint32_t frameNumber) const
{
    if (records.empty())
        return nullptr;
    // Numbers run one apart from the front, so the offset indexes directly: with front 10, asking
    // for 13 gives offset 3, while asking for 8 wraps to a huge unsigned value and fails the range
    // check.
    uint32_t offset = frameNumber - records.front()->frameNumber;
    if (offset >= records.size())
        return nullptr;
    FrameRecord* r = records[offset];
    return r->frameNumber == frameNumber ? r : nullptr;
}

FrameRecord* NetPeer::GetLastAcknowledgedRecord() const
{
    // Walks from the newest record back, so the first record with info found is the most recent
    // acknowledged one.
    for (auto it = records.rbegin(); it != records.rend(); ++it)
        if ((*it)->info)
            return *it;
    return nullptr;
}

void NetPeer::FreeFrameHistory()
{
    for (FrameRecord* r : records)
        delete r;
    records.clear();
}

void NetPeer::AppendRecord(FrameRecord* record)
{
    // Keeps the next chain in step with the container, since WriteClientInputs and ReadClientFrame
    // walk records through next.
    record->next = nullptr;
    if (!records.empty())
        records.back()->next = record;
    records.push_back(record);
}

void NetPeer::FreeRecordsBefore(FrameRecord* base)
{
    // If base is not held at all, this empties the whole history.
    while (!records.empty() && records.front() != base) {
        delete records.front();
        records.pop_front();
    }
}

void NetPeer::ResetFrameHistory()
{
    FreeFrameHistory();
    // The seed record carries info, so the first frame built can use it as its acknowledged base.
    FrameRecord* record = new FrameRecord;
    record->stepCount = host.GetPhysicsStepCount();
    record->time = host.GetTime();
    record->info = new FrameInfo;
    AppendRecord(record);
    nextFrameNumber = 1;
}

void NetPeer::ReleaseScriptMessages(bool unreliableOnly)
{
    // The index advances only when an entry is kept, because RemoveAt shifts the later entries
    // down; each removed entry gives up its hold on its record.
    for (int i = 0; i < pendingScriptMessages.Count();) {
        PendingScriptMessage& p = pendingScriptMessages[i];
        if (unreliableOnly && p.reliable) {
            ++i;
            continue;
        }
        if (p.record)
            p.record->holders--;
        pendingScriptMessages.RemoveAt(i);
    }
}

// Packs reliable pending script messages into batch messages, each holding a type byte, a count
// byte patched at the end, then 2-byte lengths with bodies.
void NetPeer::QueueScriptBatches()
{
    if (pendingScriptMessages.Count() == 0)
        return;
    auto startBatch = []() {
        NetMessage* batch = new NetMessage(MAX_UDP_PACKET_SIZE);
        batch->WriteU8(NETMSG_SCRIPT_BATCH);
        batch->WriteU8(0);
        return batch;
    };
    NetMessage* batch = startBatch();
    int count = 0;
    for (int i = 0; i < pendingScriptMessages.Count(); ++i) {
        const PendingScriptMessage& p = pendingScriptMessages[i];
        if (!p.reliable || !p.record || !p.record->message)
            continue;
        const NetMessage& script = *p.record->message;
        // The 2-byte length plus the body. For example, a 100-byte script makes a 102-byte item,
        // and a fresh batch holding it would be 104 bytes.
        int item = 2 + script.GetSize();
        // One that cannot fit even a fresh batch within a datagram's
        // reliable room can never be sent.
        if (2 + item > kMaxReliableSize)
            continue;
        // Flushes before the item would push the batch past kMaxFrameSize, or when the one-byte
        // count is already 255.
        if (batch->GetPosition() + item > kMaxFrameSize || count == 255) {
            batch->PatchU8(1, static_cast<uint8_t>(count));
            gNetMessageTag = 18;
            batch->Finish();
            QueueReliable(batch);
            batch = startBatch();
            count = 0;
        }
        gNetMessageTag = 17;
        batch->WriteU16(static_cast<uint16_t>(script.GetSize()));
        batch->Append(script);
        ++count;
    }
    // Reached with count zero only when no message qualified, because a restarted batch always
    // receives the item that caused the flush.
    if (count == 0) {
        delete batch;
        return;
    }
    batch->PatchU8(1, static_cast<uint8_t>(count));
    gNetMessageTag = 19;
    batch->Finish();
    QueueReliable(batch);
}

// Writes a count byte, then the inputs after a start record up to newest. If the frame outgrows
// kMaxFrameSize, it rewrites everything with a smaller limit. The limit halves at 30 or below and
// otherwise drops by 20; for example, 40 becomes 20, then 10, 5, 3, 2, 1. Once the limit reaches
// 1, the result is kept whatever its size.
void NetPeer::WriteClientInputs(NetMessage& frame, FrameRecord* base, FrameRecord* newest, uint8_t& flags)
{
    uint32_t distance = newest->frameNumber - base->frameNumber;
    int limit = maxPlayerActionsPassed;
    int countAt = frame.GetPosition();
    for (;;) {
        frame.Seek(countAt);
        FrameRecord* start = base;
        if (distance > static_cast<uint32_t>(limit)) {
            flags |= kClientFrameFull;
            // Skips ahead so only limit inputs follow start. For example, distance 10 and limit 4
            // advance start 6 records past base, and records base+7 to base+10 are written, the
            // first of them whole.
            for (uint32_t i = 0; i < distance - static_cast<uint32_t>(limit) && start->next; ++i)
                start = start->next;
        }
        // Every hundredth frame also sends its first input whole, even within the limit.
        if (newest->frameNumber % 100 == 0)
            flags |= kClientFrameFull;
        frame.WriteU8(0);
        int count = 0;
        // With the full flag, the first input after start needs no earlier input; the ones after
        // it are deltas from their predecessor.
        if ((flags & kClientFrameFull) && start->next) {
            start = start->next;
            start->input.WriteFull(frame);
            ++count;
        }
        bool tooBig = false;
        for (FrameRecord* r = start->next, *prev = start; r; prev = r, r = r->next) {
            r->input.WriteDelta(frame, prev->input);
            ++count;
            if (frame.GetPosition() > kMaxFrameSize) {
                tooBig = true;
                break;
            }
        }
        if (!tooBig || limit <= 1) {
            frame.PatchU8(countAt, static_cast<uint8_t>(count));
            return;
        }
        limit = limit <= 30 ? (limit + 1) / 2 : limit - 20;
    }
}

// Lays out the frame as: type, flags patched last, frame number, last script id received, ping
// capped at 65535, base distance, inputs, optional unreliable scripts, and optional padding.
void NetPeer::BuildClientFrame()
{
    QueueScriptBatches();

    uint32_t now = host.GetTime();
    FrameRecord* previous = GetLastRecord();
    // Appended before writing, so it is the newest record that WriteClientInputs walks to.
    FrameRecord* record = new FrameRecord;
    record->stepCount = host.GetPhysicsStepCount();
    record->frameNumber = nextFrameNumber++;
    record->time = now;
    AppendRecord(record);

    NetMessage frame(MAX_UDP_PACKET_SIZE);
    frame.WriteU8(NETMSG_FRAME);
    frame.WriteU8(0);
    frame.WriteU32(record->frameNumber);
    frame.WriteU32(lastScriptMessageIdReceived);
    frame.WriteU16(static_cast<uint16_t>(ping > 65535 ? 65535 : ping));

    // Without local input, the record gets an empty input whose milliseconds are the time since
    // the previous record modulo 256. For example, 1000 to 1300 gives 300 % 256 = 44. A
    // non-positive signed gap leaves the value PlayerInput() sets.
    if (host.GetLocalPlayerInput(record->input)) {
        record->moveState.Capture(host.GetLocalPlayerEntity());
    } else {
        record->input = PlayerInput();
        if (previous && static_cast<int32_t>(record->time - previous->time) > 0)
            record->input.milliseconds = static_cast<uint8_t>((record->time - previous->time) % 256);
    }

    // With no acknowledged record, the distance becomes kMaxBaseDistance and the peer is dropped.
    // Below that limit, the distance always fits the 16-bit field.
    FrameRecord* base = GetLastAcknowledgedRecord();
    uint32_t distance = base ? record->frameNumber - base->frameNumber : kMaxBaseDistance;
    if (distance >= kMaxBaseDistance) {
        Disconnect();
        ReleaseScriptMessages(false);
        return;
    }
    record->baseDistance = static_cast<uint16_t>(distance);
    frame.WriteU16(static_cast<uint16_t>(distance));

    uint8_t flags = 0;
    WriteClientInputs(frame, base, record, flags);

    // Only unreliable messages go inline, and only while playing. The count byte is written with
    // the first message that fits, so that message's budget counts one extra byte. The loop stops
    // at the first message that does not fit.
    if (pendingScriptMessages.Count() > 0 && state == EStatePlaying) {
        int countAt = -1;
        int count = 0;
        for (int i = 0; i < pendingScriptMessages.Count() && count < 255; ++i) {
            const PendingScriptMessage& p = pendingScriptMessages[i];
            if (p.reliable || !p.record || !p.record->message)
                continue;
            const NetMessage& script = *p.record->message;
            int item = 2 + script.GetSize() + (countAt < 0 ? 1 : 0);
            if (frame.GetPosition() + item > kMaxFrameSize)
                break;
            if (countAt < 0) {
                countAt = frame.GetPosition();
                frame.WriteU8(0);
            }
            frame.WriteU16(static_cast<uint16_t>(script.GetSize()));
            frame.Append(script);
            ++count;
        }
        if (count > 0) {
            flags |= kClientFrameScripts;
            frame.PatchU8(countAt, static_cast<uint8_t>(count));
        }
    }

    // Pads to minUpstreamFrameSize with a 2-byte length and zero bytes. For example, minimum 100
    // at position 60 gives 38 padding bytes, ending at 100.
    if (frame.GetPosition() < minUpstreamFrameSize - 2) {
        flags |= kClientFramePadding;
        int padding = minUpstreamFrameSize - frame.GetPosition() - 2;
        frame.WriteU16(static_cast<uint16_t>(padding));
        frame.Fill(0, static_cast<uint16_t>(padding));
    }
    frame.PatchU8(1, flags);
    gNetMessageTag = 21;
    frame.Finish();

    // The bytes sent are measured as the growth of totals.bytesSent around Transmit. When sending
    // is not allowed, the record stays in the history and the pending messages are still released.
    if (host.CanSendBytes()) {
        uint32_t sentBefore = totals.bytesSent;
        Transmit(&frame);
        host.AddSentBytes(totals.bytesSent - sentBefore);
        totals.framesSent++;
        Ring().framesSent++;
    }
    ReleaseScriptMessages(false);
}

// Server side: returns false for a malformed, unknown, stale or rejected frame, and true once new
// inputs have been run.
bool NetPeer::ReadClientFrame(NetMessage& msg)
{
    uint8_t type = msg.ReadU8();
    if (type == NETMSG_SCRIPT_BATCH)
        return ReadScriptBatch(msg);
    if (type != NETMSG_FRAME || msg.HasError())
        return false; // unknown frame type
    if (state < EStateSynchronizing)
        return false;

    uint8_t flags = msg.ReadU8();
    uint32_t newestNumber = msg.ReadU32();
    uint32_t scriptAck = msg.ReadU32();
    uint16_t reportedPing = msg.ReadU16();
    uint16_t distance = msg.ReadU16();
    int count = msg.ReadU8();

    // Check the whole frame before anything changes: the inputs, then the
    // script messages and padding, must end inside the datagram.
    int inputsAt = msg.GetPosition();
    // A scratch input, so the first pass only walks over the inputs and changes no record.
    PlayerInput scratch;
    for (int i = 0; i < count && !msg.HasError(); ++i) {
        if (i == 0 && (flags & kClientFrameFull))
            scratch.ReadFull(msg);
        else
            scratch.ReadDelta(msg, scratch);
    }
    int scriptsAt = msg.GetPosition();
    if (flags & kClientFrameScripts) {
        int messages = msg.ReadU8();
        for (int i = 0; i < messages && !msg.HasError(); ++i)
            msg.Skip(msg.ReadU16());
    }
    if (flags & kClientFramePadding)
        msg.Skip(msg.ReadU16());
    int endAt = msg.GetPosition();
    if (msg.HasError())
        return false;
    // At least one input, at most kMaxInputsPerFrame, and never more than the distance, since
    // every input must lie after the base.
    if (count < 1 || count > kMaxInputsPerFrame || count > distance)
        return false;

    FrameRecord* newest = GetLastRecord();
    if (!newest)
        return false;
    uint32_t now = host.GetTime();
    // A frame whose newest number we already hold is repeated. A new frame's base, newestNumber
    // minus distance, must still be in the history.
    bool repeated = newest->frameNumber >= newestNumber;
    FrameRecord* base = repeated ? nullptr : FindRecord(newestNumber - distance);
    if (!repeated && !base)
        return false; // a base we never had or already dropped
    // New ticks may exceed the milliseconds since inputBankTime by at most kMaxTickBurst. For
    // example, holding 500, a claim of 600 after 30 ms gives 100 > 94, so it is rejected.
    if (!repeated && newestNumber - newest->frameNumber > kMaxTickBurst + (now - inputBankTime))
        return false; // more ticks than time passed
    if (!repeated && BaseOutlivesTimeout(*base, now)) {
        Disconnect();
        return false;
    }

    // An old or repeated frame still reports the ping and the script ids.
    totals.framesReceived++;
    Ring().framesReceived++;
    ping = reportedPing;
    pingHistory.Add(ping);
    // Every reliable pending message with an id up to the acknowledged one is removed and gives up
    // its record.
    for (int i = 0; i < pendingScriptMessages.Count();) {
        PendingScriptMessage& p = pendingScriptMessages[i];
        if (p.reliable && static_cast<uint32_t>(p.id) <= scriptAck) {
            if (p.record)
                p.record->holders--;
            pendingScriptMessages.RemoveAt(i);
        } else {
            ++i;
        }
    }
    if (repeated)
        return false;
    // The base stays as the reference for deltas; only older records go.
    FreeRecordsBefore(base);

    // Elapsed time is added to the bank, capped at kMaxInputBankMs. For example, bank 10 plus 25
    // ms gives 35 unless the cap is lower.
    uint32_t banked = inputBank + (now - inputBankTime);
    inputBank = banked > kMaxInputBankMs ? kMaxInputBankMs : banked;
    inputBankTime = now;

    msg.Seek(inputsAt);
    bool fullPending = (flags & kClientFrameFull) != 0;
    // For example, newest 20 with count 3 gives 18, so inputs 18, 19 and 20 are in the frame.
    uint32_t firstIncluded = newestNumber - static_cast<uint32_t>(count) + 1;
    // Of the records held, only those from the first included number on
    // are read again; the walk starts just before them.
    FrameRecord* prev = base;
    // Held records from firstIncluded on are read again so the message stays aligned. When
    // firstIncluded lies beyond our newest, the walk starts at newest and reads nothing.
    if (firstIncluded - 1 > newest->frameNumber) {
        prev = newest;
    } else if (firstIncluded - 1 > base->frameNumber) {
        FrameRecord* before = FindRecord(firstIncluded - 1);
        prev = before ? before : base;
    }
    for (FrameRecord* r = prev->next; r; prev = r, r = r->next) {
        if (r->frameNumber < firstIncluded)
            continue;
        if (fullPending) {
            r->input.ReadFull(msg);
            fullPending = false;
        } else {
            r->input.ReadDelta(msg, prev->input);
        }
    }
    // Numbers between our newest and firstIncluded get empty records that are never run. For
    // example, holding 15 with firstIncluded 18 adds gaps 16 and 17.
    uint32_t nextNumber = prev->frameNumber + 1;
    for (; nextNumber < firstIncluded; ++nextNumber) {
        // Inputs lost for good: their ticks stay empty.
        FrameRecord* gap = new FrameRecord;
        gap->frameNumber = nextNumber;
        gap->time = now;
        AppendRecord(gap);
        prev = gap;
    }
    for (; nextNumber <= newestNumber; ++nextNumber) {
        FrameRecord* record = new FrameRecord;
        record->frameNumber = nextNumber;
        record->time = now;
        record->stepCount = host.GetPhysicsStepCount();
        if (fullPending) {
            record->input.ReadFull(msg);
            fullPending = false;
        } else {
            record->input.ReadDelta(msg, prev->input);
        }
        AppendRecord(record);
        prev = record;
        // The tick lengths a client claims may not add up to more time than
        // really passed (plus a small bank), or it would move faster.
        PlayerInput run = record->input;
        // Only the copy that is run is clamped; the record keeps the claimed value. For example,
        // bank 20 with a claim of 33 runs 20 ms and leaves the bank at 0.
        if (run.milliseconds > inputBank)
            run.milliseconds = static_cast<uint8_t>(inputBank);
        inputBank -= run.milliseconds;
        host.RunPlayerInput(clientId, run);
    }
    newest = prev;
    newest->time = now;
    host.SetupPlayerAction(clientId, newest->input.actions, 32768 - newest->input.yaw, 32768 - newest->input.pitch);
    newest->baseDistance = distance;

    // The lengths were checked in the first pass, so delivery cannot run past the datagram. The
    // final seek leaves the position after the padding.
    msg.Seek(scriptsAt);
    if (flags & kClientFrameScripts) {
        int messages = msg.ReadU8();
        for (int i = 0; i < messages; ++i) {
            int length = msg.ReadU16();
            gNetMessageTag = 6;
            DeliverScriptMessage(msg, length, clientId);
        }
    }
    msg.Seek(endAt);
    return true;
}

// For example, a base 40000 ms old with play begun 5000 ms ago counts as 5000 ms, under a 30000 ms
// time-out.
bool NetPeer::BaseOutlivesTimeout(const FrameRecord& base, uint32_t now) const
{
    // A playing client that has confirmed none of our world frames for
    // longer than the time-out is as good as gone, while every frame built
    // since its base is held for it: it is dropped as a silent one is, so
    // no client holds more than a time-out's worth of frames. A base from
    // before play began ages from the start of play, so a long
    // synchronisation costs nothing.
    if (state != EStatePlaying)
        return false;
    uint32_t age = now - base.time;
    uint32_t played = now - playingSince;
    return (age < played ? age : played) > timeout;
}

void NetPeer::DeliverScriptMessage(NetMessage& from, int length, int clientIdForScript)
{
    // Hands the message to the host only from synchronisation on, but always skips length bytes in
    // from, keeping the next item aligned.
    if (state >= EStateSynchronizing) {
        NetMessage& buffer = ScriptBuffer();
        buffer.Rewind();
        buffer.ClearError();
        buffer.CopyFrom(from, length);
        buffer.Finish();
        buffer.Rewind();
        host.OnNetEvent(buffer, clientIdForScript);
    }
    gNetMessageTag = 0;
    from.Skip(length);
}

// Uses two passes: the first checks that every length fits, and the second delivers, so a bad
// batch delivers nothing.
bool NetPeer::ReadScriptBatch(NetMessage& msg)
{
    int messages = msg.ReadU8();
    int firstAt = msg.GetPosition();
    for (int i = 0; i < messages && !msg.HasError(); ++i)
        msg.Skip(msg.ReadU16());
    if (msg.HasError())
        return false;
    int endAt = msg.GetPosition();
    msg.Seek(firstAt);
    for (int i = 0; i < messages; ++i) {
        int length = msg.ReadU16();
        gNetMessageTag = 5;
        DeliverScriptMessage(msg, length, clientId);
    }
    msg.Seek(endAt);
    return true;
}
