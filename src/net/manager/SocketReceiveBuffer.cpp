#include "net/manager/SocketReceiveBuffer.h"

#include <sys/socket.h>

namespace {

int ReceiveBufferSize(int fd)
{
    int size = 0;
    socklen_t length = sizeof(size);
    if (getsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, &length) != 0)
        return -1;
    return size;
}

} // namespace

int SizeReceiveBuffer(int fd, int bytes)
{
    // A failure of either call leaves the size the socket had.
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof(bytes));
    int granted = ReceiveBufferSize(fd);
    if (granted >= 0 && granted / 2 < bytes)
        setsockopt(fd, SOL_SOCKET, SO_RCVBUFFORCE, &bytes, sizeof(bytes));
    return ReceiveBufferSize(fd);
}
