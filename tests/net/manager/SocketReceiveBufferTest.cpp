// The server socket's receive buffer: the size asked for, or as much of it as
// the kernel lets this process have.

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <fstream>

#include "net/manager/SocketReceiveBuffer.h"

TEST(SocketReceiveBuffer, GetsTheSizeAskedForOrTheKernelsCap)
{
    long cap = 0;
    std::ifstream("/proc/sys/net/core/rmem_max") >> cap;
    ASSERT_GT(cap, 0);
    // Past the cap, so that the call tries to pass it: a process that may
    // not, falls back to the cap.
    const int wanted = static_cast<int>(std::min<long>(cap + 65536, INT_MAX / 2));
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(fd, 0);
    const int granted = SizeReceiveBuffer(fd, wanted);
    close(fd);
    // The kernel reports twice the size it grants. Any process gets up to
    // the cap; one that may pass the cap gets all it asked for.
    EXPECT_GE(granted, 2 * std::min<long>(wanted, cap));
    EXPECT_LE(granted, 2 * wanted);
}
