#pragma once

#include <cstdint>

// The Cfg setting ListingReplyBytesPerSecond: the byte budget of all replies
// of each listing service together, 1 to 1 GB a second (past that it bounds
// nothing anyway). Missing or refused, the default of ListingReplyLimits.h
// holds.
uint32_t ReadListingReplyBytesPerSecond();
