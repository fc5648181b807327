#include "net/channel/TrafficStats.h"

TrafficStats& TrafficStats::operator+=(const TrafficStats& other)
{
    // The earlier start: the one the other is ahead of, as a wrapping
    // difference.
    if (static_cast<int32_t>(startTime - other.startTime) > 0)
        startTime = other.startTime;
    bytesSent += other.bytesSent;
    bytesReceived += other.bytesReceived;
    datagramsSent += other.datagramsSent;
    datagramsReceived += other.datagramsReceived;
    framesSent += other.framesSent;
    framesReceived += other.framesReceived;
    reliableSetsAcknowledged += other.reliableSetsAcknowledged;
    datagramsExpected += other.datagramsExpected;
    datagramsLost += other.datagramsLost;
    return *this;
}
