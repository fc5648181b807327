#pragma once

#include <cstdint>

class NetMessage;

// One queued script message shared by the peers that still hold it; the
// manager frees it when no peer does.
struct ScriptMessageRecord {
    NetMessage* message = nullptr;
    int holders = 0;
};

// A script message waiting in one peer's list: reliable ones carry the
// peer's next script message id, unreliable ones -1.
struct PendingScriptMessage {
    ScriptMessageRecord* record = nullptr;
    int32_t reliable = 0;
    int32_t id = -1;
};
