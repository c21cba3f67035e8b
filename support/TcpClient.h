#pragma once
// A client of the TCP transport for tests, benchmarks and kaclient: frames
// out, frames in, with time limits so that a test never hangs on a server.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace katest
{

struct NetFrame
{
    int nChannel = 0;
    std::vector<uint8_t> vMessage;
};

class TcpClient
{
public:
    TcpClient() = default;
    ~TcpClient();
    TcpClient(TcpClient&& tOther) noexcept;
    TcpClient& operator=(TcpClient&& tOther) noexcept;
    TcpClient(const TcpClient&) = delete;
    TcpClient& operator=(const TcpClient&) = delete;

    // A receive buffer size other than 0 is set before connecting, which
    // keeps the kernel from growing the window of a client that never reads.
    bool Connect(const std::string& sAddress, uint16_t wPort, int nReceiveBufferBytes = 0);
    // One frame; false when the connection is gone.
    bool Send(int nChannel, const std::vector<uint8_t>& vMessage);
    bool SendRaw(const void* pData, size_t nSize);
    // The next frame within the time; false on time-out, close or a bad frame
    // (BadFrame() then tells).
    bool Receive(NetFrame* ptFrame, int nTimeoutMs);
    // Reads (and drops) until the server closes the connection; true when it did.
    bool WaitClosed(int nTimeoutMs);
    void Close();
    bool IsOpen() const { return m_nFd >= 0 && !m_bPeerClosed; }
    bool PeerClosed() const { return m_bPeerClosed; }
    bool BadFrame() const { return m_bBadFrame; }
    int Fd() const { return m_nFd; }

private:
    // Reads what is there, waiting up to the time for the first byte; false on close.
    bool sFill(int nTimeoutMs);
    bool sTakeFrame(NetFrame* ptFrame);

    int m_nFd = -1;
    std::vector<uint8_t> m_vIn;
    bool m_bPeerClosed = false;
    bool m_bBadFrame = false;
};

} // namespace katest
