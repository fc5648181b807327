#pragma once

#include "net/channel/NetAddress.h"

enum MasterSetting {
    EMasterNone = 0,     // empty or missing: nothing is sent
    EMasterResolved = 1, // `out` holds the address
    EMasterUnresolved = 2,
};

// A "host:port" text of the Cfg table (a master or service setting). A
// setting without a port, or a host that does not resolve, is unresolved.
MasterSetting ReadMasterSetting(const char* cfgKey, NetAddress& out);
