#include "net/channel/TrafficStats.h"

TrafficStats& TrafficStats::operator+=(const TrafficStats& other)
{
    if (other.startTime < startTime)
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
