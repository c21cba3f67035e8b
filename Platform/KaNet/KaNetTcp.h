#pragma once
// The transport over TCP: while it runs, the operations of KaNet.h reach real
// connections. One network thread owns the sockets (epoll on non-blocking
// sockets): it accepts, reads whole frames (KaNetFrame.h) into the three
// receive queues and writes each connection's bounded send queue. When a
// connection must go (peer closed, bad frame, time-out, closed after its last
// message) the thread calls the remove-client callback with no transport lock
// held. Only addresses given here are listened on.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct SKANETTCPSETTINGS
{
    std::string sAddress = "127.0.0.1";
    // 0 picks a free port (KaNetTcpGetPort tells which).
    uint16_t wPort = 0;
    // Connections past this are closed at accept, with a log line.
    int nMaxConnections = 1024;
    // Bytes a connection may have waiting to be written; sends past it are refused.
    size_t nSendQueueBytes = 64 * 1024;
    // The kernel's send buffer of each connection; 0 leaves the system's own.
    int nSocketBufferBytes = 0;
    // Messages of one connection waiting in the receive queues before its reading pauses.
    int nReceiveQueueMessages = 64;
    // A frame begun and not finished within this time drops the connection.
    uint32_t dwFrameTimeoutMs = 10000;
    // No byte at all for this long drops the connection.
    uint32_t dwIdleTimeoutMs = 300000;
    // A closing connection whose queue has not drained by then is dropped.
    uint32_t dwCloseTimeoutMs = 5000;
};

struct SKANETTCPSTATS
{
    int nConnections;
    uint64_t nAccepted;
    uint64_t nRefusedAtAccept;
    // Connections the server ended for a fault (bad frames, time-outs, errors).
    uint64_t nDropped;
    // Connections whose client closed them.
    uint64_t nClosedByPeer;
    uint64_t nRefusedSends;
    uint64_t nFramesIn;
    uint64_t nFramesOut;
    uint64_t nBytesIn;
    uint64_t nBytesOut;
    // The most messages one connection ever had waiting in the receive queues.
    int nPeakQueuedIn;
};

// Reads an address in IPv4 dotted form, or the name localhost (127.0.0.1),
// into network byte order; false for anything else (no name is looked up).
bool KaNetTcpParseAddress(const std::string& sAddress, uint32_t* pdwAddress);

// Starts listening; false with the reason when the address is bad, the port
// is taken or the transport already runs.
bool KaNetTcpStart(const SKANETTCPSETTINGS& tSettings, std::string* psError);
bool KaNetTcpIsRunning();
uint16_t KaNetTcpGetPort();
// Closes the listening socket; connections stay.
void KaNetTcpStopAccepting();
// The ids of the connections that are still open.
std::vector<uint32_t> KaNetTcpListClients();
// Waits until no connection is left; false when the time ran out.
bool KaNetTcpWaitNoClients(uint32_t dwTimeoutMs);
// Stops the thread and closes every socket without calling the callback;
// messages still in the receive queues are dropped.
void KaNetTcpStop();
SKANETTCPSTATS KaNetTcpGetStats();

// Waits until a receive queue holds a message; false when the time ran out.
bool KaNetWaitForMessage(uint32_t dwTimeoutMs);
