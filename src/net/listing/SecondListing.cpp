// Query "s" (one byte) in, the answer of SecondListingReply.h out.
#include "net/listing/SecondListing.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <vector>

#include "net/listing/SecondListingReply.h"
#include "net/listing/ServerInfo.h"

SecondListing::SecondListing(const ServerInfo& info_, const char* osName_)
    : info(info_), osName(osName_ ? osName_ : "")
{
}

SecondListing::~SecondListing()
{
    Shutdown();
}

bool SecondListing::Start(uint16_t gamePort_, bool isPublic_, uint32_t bindAddress, const NetAddress& master_,
                          uint32_t now)
{
    Shutdown();
    if (gamePort_ > 0xFFFF - kPortOffset) {
        errorText = "query port past 65535";
        return false;
    }
    gamePort = gamePort_;
    queryPort = static_cast<uint16_t>(gamePort_ + kPortOffset);
    isPublic = isPublic_;
    master = master_;
    int fd = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (fd < 0) {
        errorText = std::strerror(errno);
        return false;
    }
    sockaddr_in local;
    NetAddress(bindAddress, queryPort).ToSockAddr(local);
    if (fcntl(fd, F_SETFL, O_NONBLOCK) != 0 || bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof(local)) != 0) {
        errorText = std::strerror(errno);
        close(fd);
        return false;
    }
    socketFd = fd;
    limits.SetBytesPerSecond(limits.BytesPerSecond());
    // The first report goes out at the first check, once the server runs.
    reportDue = isPublic && master.address != 0;
    lastReport = now;
    return true;
}

void SecondListing::Shutdown()
{
    if (socketFd != -1) {
        close(socketFd);
        socketFd = -1;
    }
}

void SecondListing::SendReply(const NetAddress& to, bool limited, uint32_t now)
{
    // The answer takes Lua lookups: build it only once the budgets admit a
    // reply of the largest size, and once per Check for every sender.
    if (limited && (!limits.TakeQuery(to.address, now) || !limits.CanSend(to.address, kSecondListingMaxReply, now)))
        return;
    if (!replyBuilt) {
        reply = BuildSecondListingReply(info, gamePort, CollectSecondListingRules(info, osName.c_str()));
        replyBuilt = true;
    }
    if (limited && !limits.TakeBytes(to.address, reply.size(), now))
        return;
    sockaddr_in target;
    to.ToSockAddr(target);
    sendto(socketFd, reply.data(), reply.size(), 0, reinterpret_cast<sockaddr*>(&target), sizeof(target));
}

void SecondListing::HandleDatagram(const uint8_t* data, int size, const NetAddress& from, uint32_t now)
{
    if (socketFd == -1 || size != 1 || data[0] != 's')
        return;
    SendReply(from, true, now);
}

bool SecondListing::Check(uint32_t now)
{
    if (socketFd == -1)
        return false;
    uint8_t buffer[2048];
    replyBuilt = false;
    // A bounded share of the frame: what is left waits for the next Check.
    for (int i = 0; i < kMaxDatagramsPerCheck; ++i) {
        sockaddr_in source;
        socklen_t sourceLength = sizeof(source);
        ssize_t n = recvfrom(socketFd, buffer, sizeof(buffer), 0, reinterpret_cast<sockaddr*>(&source),
                             &sourceLength);
        if (n < 0) {
            // An ICMP answer to an earlier reply is no failure of ours.
            if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR || errno == ECONNREFUSED)
                break;
            errorText = std::strerror(errno);
            return false;
        }
        HandleDatagram(buffer, static_cast<int>(n), NetAddress::FromSockAddr(source), now);
    }
    if (isPublic && master.address != 0 && (reportDue || now - lastReport >= kReportIntervalMs)) {
        reportDue = false;
        lastReport = now;
        SendReply(master, false, now);
    }
    replyBuilt = false;
    reply.clear();
    return true;
}
