#pragma once

// Asks the kernel for a receive buffer of `bytes` on a socket: first as any
// process may (SO_RCVBUF, which the kernel caps at net.core.rmem_max), then,
// when that gave less, past the cap (SO_RCVBUFFORCE, which only a process
// with CAP_NET_ADMIN may use; refused otherwise, and the first size stands).
// Returns the size the socket has now as the kernel reports it, which counts
// its own bookkeeping and so is twice the size granted; -1 when it cannot
// be read.
int SizeReceiveBuffer(int fd, int bytes);
