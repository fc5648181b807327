#include "net/listing/ListingReplySetting.h"

#include "net/listing/ListingReplyLimits.h"
#include "script/Script.h"

uint32_t ReadListingReplyBytesPerSecond()
{
    if (!gScript.IsOpen())
        return ListingReplyLimits::kDefaultBytesPerSecond;
    ScriptValue value = gScript.GetGlobals().GetField("Cfg").GetField("ListingReplyBytesPerSecond");
    float bytes = value.IsNumber() ? value.ToFloat() : 0.0f;
    if (!(bytes >= 1.0f))
        return ListingReplyLimits::kDefaultBytesPerSecond;
    // Past 1 GB a second the budget bounds nothing anyway.
    return bytes > 1e9f ? 1000000000u : static_cast<uint32_t>(bytes);
}
