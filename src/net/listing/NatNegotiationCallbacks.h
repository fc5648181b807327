#pragma once

#include <cstdint>

#include "net/channel/NetAddress.h"

class NetManager;

// The ends of a negotiation: their texts go to the log and to the scripts'
// DuskMenu_MultiplayerErrorCallback (kind 0 on the server; a client's
// failures are connection errors, kind 1).
void NatNegotiationCookieCallback(int32_t cookie, NetManager* manager);
void NatNegotiationProgressCallback(int state, NetManager* manager);
void NatNegotiationServerDoneCallback(int result, const NetAddress& remote, NetManager* manager);
void NatNegotiationClientDoneCallback(int result, const NetAddress& remote, NetManager* manager);
