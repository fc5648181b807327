/*
 * Reads the Cfg reply byte budget, bounded to 1..1e9, with the ListingReplyLimits default.
 */
#include "net/listing/ListingReplySetting.h"

#include "net/listing/ListingReplyLimits.h"
#include "script/CfgSetting.h"

uint32_t ReadListingReplyBytesPerSecond()
{
    return static_cast<uint32_t>(
        ReadCfgInteger({"ListingReplyBytesPerSecond", 1, 1e9, ListingReplyLimits::kDefaultBytesPerSecond}));
}
