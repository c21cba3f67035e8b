// A client of the TCP transport.
#include "support/TcpClient.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <utility>

#include "Platform/KaNet/KaNetFrame.h"
#include "Platform/KaNet/KaNetTcp.h"

namespace katest
{

namespace
{

constexpr size_t READ_CHUNK = 65536;

} // namespace

TcpClient::~TcpClient()
{
    Close();
}

// The source is left with -1 as its descriptor, so its destructor does not close the socket that
// now belongs to this object.
TcpClient::TcpClient(TcpClient&& tOther) noexcept
    : m_nFd(std::exchange(tOther.m_nFd, -1)), m_vIn(std::move(tOther.m_vIn)),
      m_bPeerClosed(tOther.m_bPeerClosed), m_bBadFrame(tOther.m_bBadFrame)
{
}

TcpClient& TcpClient::operator=(TcpClient&& tOther) noexcept
{
    // Without this check, assigning an object to itself would close its own socket.
    if (this != &tOther)
    {
        Close();
        m_nFd = std::exchange(tOther.m_nFd, -1);
        m_vIn = std::move(tOther.m_vIn);
        m_bPeerClosed = tOther.m_bPeerClosed;
        m_bBadFrame = tOther.m_bBadFrame;
    }
    return *this;
}

bool TcpClient::Connect(const std::string& sAddress, uint16_t wPort, int nReceiveBufferBytes)
{
    Close();
    sockaddr_in tAddress{};
    tAddress.sin_family = AF_INET;
    tAddress.sin_port = htons(wPort);
    // The address is parsed before a socket exists, so a bad one returns with nothing to release.
    if (!KaNetTcpParseAddress(sAddress, &tAddress.sin_addr.s_addr))
    {
        return false;
    }
    m_nFd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_nFd < 0)
    {
        return false;
    }
    // Set before connecting, since TCP settles its window scaling during the handshake. Zero or
    // less keeps the system's default size.
    if (nReceiveBufferBytes > 0)
    {
        setsockopt(m_nFd, SOL_SOCKET, SO_RCVBUF, &nReceiveBufferBytes, sizeof(nReceiveBufferBytes));
    }
    if (connect(m_nFd, reinterpret_cast<const sockaddr*>(&tAddress), sizeof(tAddress)) != 0)
    {
        Close();
        return false;
    }
    const int nOne = 1;
    // Small frames leave at once instead of waiting to be merged with later ones.
    setsockopt(m_nFd, IPPROTO_TCP, TCP_NODELAY, &nOne, sizeof(nOne));
    m_bPeerClosed = false;
    m_bBadFrame = false;
    m_vIn.clear();
    return true;
}

bool TcpClient::Send(int nChannel, const std::vector<uint8_t>& vMessage)
{
    std::vector<uint8_t> vFrame(KANET_FRAME_HEAD + vMessage.size());
    KaNetWriteFrameHead(vFrame.data(), nChannel, static_cast<int>(vMessage.size()));
    std::memcpy(vFrame.data() + KANET_FRAME_HEAD, vMessage.data(), vMessage.size());
    return SendRaw(vFrame.data(), vFrame.size());
}

// Sends the bytes without adding a frame head, so a caller can send part of a frame or a malformed
// one. Loops because send may take only part of the data, and returns false without a connection,
// even for zero bytes.
bool TcpClient::SendRaw(const void* pData, size_t nSize)
{
    const auto* pbData = static_cast<const uint8_t*>(pData);
    while (nSize > 0 && m_nFd >= 0)
    {
        // MSG_NOSIGNAL turns a write to a closed connection into an error return instead of a
        // SIGPIPE that would end the program.
        const ssize_t nSent = send(m_nFd, pbData, nSize, MSG_NOSIGNAL);
        if (nSent < 0)
        {
            if (errno == EINTR)
            {
                continue;
            }
            return false;
        }
        pbData += nSent;
        nSize -= static_cast<size_t>(nSent);
    }
    return m_nFd >= 0;
}

// Waits for input and appends one read of at most READ_CHUNK bytes to m_vIn. True means the
// connection can still be used, not that bytes came: a timeout or an interrupted wait also gives
// true.
bool TcpClient::sFill(int nTimeoutMs)
{
    if (m_nFd < 0 || m_bPeerClosed)
    {
        return false;
    }
    pollfd tPoll{m_nFd, POLLIN, 0};
    const int nReady = poll(&tPoll, 1, nTimeoutMs);
    if (nReady <= 0)
    {
        return nReady == 0 || errno == EINTR;
    }
    const size_t nAt = m_vIn.size();
    m_vIn.resize(nAt + READ_CHUNK);
    const ssize_t nGot = recv(m_nFd, m_vIn.data() + nAt, READ_CHUNK, MSG_DONTWAIT);
    // Cuts the buffer back to the bytes received; after an error or an end of stream it has its
    // old length again.
    m_vIn.resize(nAt + static_cast<size_t>(nGot > 0 ? nGot : 0));
    if (nGot == 0 || (nGot < 0 && errno != EAGAIN && errno != EINTR))
    {
        m_bPeerClosed = true;
        return false;
    }
    return true;
}

bool TcpClient::sTakeFrame(NetFrame* ptFrame)
{
    SKANETFRAME tFrame{};
    size_t nUsed = 0;
    const KaNetFrameResult eResult =
        KaNetParseFrame(m_vIn.data(), m_vIn.size(), KANET_MAX_SERVER_MESSAGE, &tFrame, &nUsed);
    // An incomplete frame stays in m_vIn, and the next read continues it.
    if (eResult == KaNetFrameResult::Incomplete)
    {
        return false;
    }
    if (eResult != KaNetFrameResult::Whole)
    {
        m_bBadFrame = true;
        return false;
    }
    ptFrame->nChannel = tFrame.nChannel;
    // The payload is copied out before the erase below, which shifts the buffer the parser worked
    // on.
    ptFrame->vMessage.assign(tFrame.pbMessage, tFrame.pbMessage + tFrame.nLength);
    m_vIn.erase(m_vIn.begin(), m_vIn.begin() + static_cast<std::ptrdiff_t>(nUsed));
    return true;
}

// Buffered frames come first: when one read brings two, the second is returned by the next call
// without touching the socket, even after the peer has closed. A bad frame makes this and later
// calls fail until a new connection resets the flag.
bool TcpClient::Receive(NetFrame* ptFrame, int nTimeoutMs)
{
    // One deadline covers all rounds, so data arriving in small pieces does not extend the wait.
    const auto tEnd = std::chrono::steady_clock::now() + std::chrono::milliseconds(nTimeoutMs);
    for (;;)
    {
        if (sTakeFrame(ptFrame))
        {
            return true;
        }
        if (m_bBadFrame)
        {
            return false;
        }
        const auto nLeft =
            std::chrono::duration_cast<std::chrono::milliseconds>(tEnd - std::chrono::steady_clock::now())
                .count();
        // Zero milliseconds left still polls once, so a timeout of 0 picks up what has already
        // arrived.
        if (nLeft < 0 || !sFill(static_cast<int>(nLeft)))
        {
            return false;
        }
    }
}

// Throws away whatever arrives while waiting, buffered bytes included, so take the frames you need
// with Receive first. Returns false at once when no socket is open and no close by the peer was
// seen.
bool TcpClient::WaitClosed(int nTimeoutMs)
{
    const auto tEnd = std::chrono::steady_clock::now() + std::chrono::milliseconds(nTimeoutMs);
    while (!m_bPeerClosed && m_nFd >= 0)
    {
        const auto nLeft =
            std::chrono::duration_cast<std::chrono::milliseconds>(tEnd - std::chrono::steady_clock::now())
                .count();
        if (nLeft < 0)
        {
            return false;
        }
        sFill(static_cast<int>(nLeft));
        m_vIn.clear();
    }
    return m_bPeerClosed;
}

// Can be called repeatedly, as the descriptor becomes -1. Buffered bytes and flags are kept, so
// whole frames already read can still be received.
void TcpClient::Close()
{
    if (m_nFd >= 0)
    {
        close(m_nFd);
        m_nFd = -1;
    }
}

} // namespace katest
