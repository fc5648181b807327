#pragma once

#include <cstdint>

// The Cfg setting ListingReplyBytesPerSecond: the byte budget of all replies
// of each listing service together. Missing, not a number or below 1, the
// default of ListingReplyLimits.h holds.
uint32_t ReadListingReplyBytesPerSecond();
