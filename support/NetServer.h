#pragma once
// The server reached over TCP, for kahost and the tests: the transport
// listening, one thread pumping the receive queues into the games, and either
// one thread driving the game frames and sends or N worker threads fed by the
// task queues. The caller has started the server (a GameHost on the real
// clock, no game made yet) and installed the host callbacks.
#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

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

    // Listens and starts the threads: with nWorkers > 0 the task queues and
    // that many workers (up to 64; past 32 they share queues) drive the
    // games; false with the reason.
    bool Start(const SKANETTCPSETTINGS& tSettings, std::string* psError, int nWorkers = 0);
    // The same threads serving clients of the transport's in-process queues.
    bool StartInProcess(int nWorkers, std::string* psError);
    uint16_t Port() const { return m_wPort; }
    bool Running() const { return m_bRunning; }
    // Stops accepting, sends every client the connection end, ends every game
    // and closes every connection after its last queued message (waiting up
    // to dwDrainMs), then stops the threads and the transport. Answers the
    // number of connections that were open.
    int Shutdown(uint32_t dwDrainMs);

private:
    bool sStartThreads(int nWorkers, std::string* psError);
    void sPump();
    void sDrive();
    void sWork(int32_t nSlot);

    std::thread m_tPump;
    std::thread m_tDriver;
    std::vector<std::thread> m_vWorkers;
    std::atomic<bool> m_bStopPump{false};
    std::atomic<bool> m_bStopDriver{false};
    uint16_t m_wPort = 0;
    bool m_bRunning = false;
    bool m_bTcp = false;
};

} // namespace katest
