#pragma once

#include <cstdint>

#include "net/listing/ListingAnswers.h"

// The heartbeat a public server sends its master: the instance key and the
// listed server keys with their values. `stateChanged` marks one sent for a
// state-change notice rather than on the regular beat.
ListingDatagram BuildHeartbeat(const uint8_t instanceKey[4], const ListingTable& table, bool stateChanged);
