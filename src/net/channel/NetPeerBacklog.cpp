#include "core/AdminMessages.h"
#include "net/channel/NetMessage.h"
#include "net/channel/NetPeer.h"
#include "net/channel/PendingScriptMessage.h"

uint32_t NetPeer::ReliableBacklogBytes(uint32_t stopAbove) const
{
    uint32_t bytes = 0;
    for (int i = 0; i < reliableQueue.Count() && bytes <= stopAbove; ++i)
        bytes += kBacklogEntryCost + static_cast<uint32_t>(reliableQueue[i]->GetSize());
    for (int i = 0; i < pendingScriptMessages.Count() && bytes <= stopAbove; ++i) {
        const PendingScriptMessage& p = pendingScriptMessages[i];
        if (p.reliable && p.record && p.record->message)
            bytes += kBacklogEntryCost + static_cast<uint32_t>(p.record->message->GetSize());
    }
    return bytes;
}

bool NetPeer::DropIfBacklogOverCap()
{
    uint32_t bytes = ReliableBacklogBytes(kMaxReliableBacklogBytes);
    if (bytes <= kMaxReliableBacklogBytes)
        return false;
    // The remote end takes in nothing we send reliably; waiting for its
    // time-out would hold on to everything sent to it until then.
    PrintAdminMessage(stdout, "Net Info: Dropped connection from '%s': over %u bytes of reliable data unacknowledged\n",
                      address.ToString().Text(), kMaxReliableBacklogBytes);
    Disconnect();
    return true;
}
