#pragma once
// The server reached over TCP, for kahost and the tests: the transport
// listening, one thread pumping the receive queues into the games and one
// driving the game frames and sends. The caller has started the server (a
// GameHost on the real clock) and installed the host callbacks.
#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

#include "Platform/KaNet/KaNetTcp.h"

namespace katest
{

class NetServer
{
public:
    NetServer() = default;
    ~NetServer();
    NetServer(const NetServer&) = delete;
    NetServer& operator=(const NetServer&) = delete;

    // Listens and starts the threads; false with the reason.
    bool Start(const SKANETTCPSETTINGS& tSettings, std::string* psError);
    uint16_t Port() const { return m_wPort; }
    bool Running() const { return m_bRunning; }
    // Stops accepting, sends every client the connection end, ends every game
    // and closes every connection after its last queued message (waiting up
    // to dwDrainMs), then stops the threads and the transport. Answers the
    // number of connections that were open.
    int Shutdown(uint32_t dwDrainMs);

private:
    void sPump();
    void sDrive();

    std::thread m_tPump;
    std::thread m_tDriver;
    std::atomic<bool> m_bStopPump{false};
    std::atomic<bool> m_bStopDriver{false};
    uint16_t m_wPort = 0;
    bool m_bRunning = false;
};

} // namespace katest
