#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "net/channel/NetAddress.h"
#include "net/listing/ListingReplyLimits.h"

class ServerInfo;

// The second listing service: a UDP socket of its own on the game port +
// 123 that answers the status query "s" (one byte) with the answer of
// SecondListingReply.h, and for a public server sends that answer to the
// configured master every 60 s. Nothing else is answered.
class SecondListing {
public:
    static constexpr uint16_t kPortOffset = 123;
    static constexpr uint32_t kReportIntervalMs = 60000;
    // Datagrams taken from the socket per Check.
    static constexpr int kMaxDatagramsPerCheck = 256;

    // `info` must outlive the service; `osName` fills the "os" rule.
    SecondListing(const ServerInfo& info, const char* osName);
    ~SecondListing();
    SecondListing(const SecondListing&) = delete;
    SecondListing& operator=(const SecondListing&) = delete;

    // Opens the query socket on bindAddress (0: every interface) and the
    // game port + 123. A master with address 0 is none. False with the
    // error text set when the socket cannot be opened.
    bool Start(uint16_t gamePort, bool isPublic, uint32_t bindAddress, const NetAddress& master, uint32_t now);
    // Answers pending queries and reports when due; false when the socket
    // failed (the error text says why).
    bool Check(uint32_t now);
    void Shutdown();
    // The byte budget of all replies together (the queries of each source
    // are limited as ListingReplyLimits.h says).
    void SetReplyBytesPerSecond(uint32_t bytesPerSecond) { limits.SetBytesPerSecond(bytesPerSecond); }
    const std::string& GetErrorText() const { return errorText; }
    uint16_t GetQueryPort() const { return queryPort; }

    // One received datagram; the reply, if any, goes to `from`.
    void HandleDatagram(const uint8_t* data, int size, const NetAddress& from, uint32_t now);

private:
    void SendReply(const NetAddress& to, bool limited, uint32_t now);

    const ServerInfo& info;
    std::string osName;
    int socketFd = -1;
    uint16_t gamePort = 0;
    uint16_t queryPort = 0;
    bool isPublic = false;
    NetAddress master;
    bool reportDue = false;
    uint32_t lastReport = 0;
    std::string errorText;
    ListingReplyLimits limits;
    // The answer of the current Check, built on the first reply it sends.
    std::vector<uint8_t> reply;
    bool replyBuilt = false;
};
