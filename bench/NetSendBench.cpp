// Workers of different games sending to their own clients through the
// in-process transport while the pump takes client messages: messages a
// second for 1, 2 and 4 workers. Workers on different games share no client,
// so their sends should scale with the workers.
#include <benchmark/benchmark.h>

#include <sys/socket.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Platform/KaNet/KaNet.h"
#include "Platform/KaNet/KaNetTcp.h"
#include "support/TcpClient.h"

namespace
{

// Measures KaNetSendToClient from several worker threads while a Pump thread keeps the incoming
// side busy. Both benchmarks give each worker its own block of eight clients. The first works in
// process, and each worker empties its clients' outboxes itself. The second uses real sockets, and
// one extra thread reads them all. In both, thread 0 alone builds and tears down the shared state,
// relying on the library to hold all threads at the start and end of the timed loop.
constexpr uint32_t kClientsPerGame = 8;
constexpr int kMessageBytes = 64;

// The pump: queues a client message and takes it, again and again.
class Pump
{
public:
    Pump()
        : m_tThread(
              [this]
              {
                  const uint8_t bMessage[16] = {0x5F};
                  uint8_t bBuffer[KANET_MAX_MESSAGE];
                  // Relaxed order is enough, because the flag only ends the loop and passes no
                  // other data to this thread.
                  while (!m_bStop.load(std::memory_order_relaxed))
                  {
                      KaNetQueueIncoming(KANET_CHANNEL_GAME, 1, bMessage, sizeof(bMessage));
                      KaNetReceiveGameMessage(bBuffer, sizeof(bBuffer));
                  }
              })
    {
    }
    // The flag must be set before the join, or the join would wait forever. Destroying a thread
    // that is still joinable would end the program.
    ~Pump()
    {
        m_bStop = true;
        m_tThread.join();
    }
    // The running thread holds this, so the object has to stay where it was built.
    Pump(const Pump&) = delete;
    Pump& operator=(const Pump&) = delete;

private:
    // Declared before the thread because members are initialised in this order, and the thread
    // reads the flag as soon as it starts.
    std::atomic<bool> m_bStop{false};
    std::thread m_tThread;
};

std::unique_ptr<Pump> sgpPump;

void BM_NetSendFromWorkers(benchmark::State& tState)
{
    if (tState.thread_index() == 0)
    {
        KaNetReset();
        sgpPump = std::make_unique<Pump>();
    }
    // Thread 0 gets clients 1000 to 1007, thread 1 gets 1008 to 1015, and thread 3 gets 1024 to
    // 1031, so no two workers overlap.
    const auto dwFirst = 1000 + static_cast<uint32_t>(tState.thread_index()) * kClientsPerGame;
    uint8_t bMessage[kMessageBytes] = {};
    std::vector<uint8_t> vTaken;
    for (auto _ : tState)
    {
        for (uint32_t dwClient = dwFirst; dwClient < dwFirst + kClientsPerGame; ++dwClient)
        {
            bMessage[0] = static_cast<uint8_t>(dwClient);
            benchmark::DoNotOptimize(
                KaNetSendToClient(KANET_CHANNEL_GAME, dwClient, bMessage, kMessageBytes));
        }
        // The client side takes them, so the outboxes stay small.
        for (uint32_t dwClient = dwFirst; dwClient < dwFirst + kClientsPerGame; ++dwClient)
        {
            KaNetTakeOutgoing(KANET_CHANNEL_GAME, dwClient, &vTaken);
        }
    }
    tState.SetItemsProcessed(tState.iterations() * kClientsPerGame);
    if (tState.thread_index() == 0)
    {
        // The pump is stopped first, so it makes no more calls into the transport while that is
        // being reset.
        sgpPump.reset();
        KaNetReset();
    }
}
BENCHMARK(BM_NetSendFromWorkers)->Threads(1)->Threads(2)->Threads(4)->UseRealTime();

// The same over TCP on loopback: each send writes to the connection's socket.
// A reader thread drains every client socket.
void BM_NetSendFromWorkersTcp(benchmark::State& tState)
{
    // Static because every worker runs this function and all must see the same clients,
    // identifiers and reader. Before the timed loop only thread 0 may touch them.
    static std::vector<katest::TcpClient> stvClients;
    static std::vector<uint32_t> stvIds;
    static std::unique_ptr<std::thread> stpDrain;
    static std::atomic<bool> stbStop{false};
    const auto nWorkers = static_cast<uint32_t>(tState.threads());
    if (tState.thread_index() == 0)
    {
        KaNetReset();
        std::string sError;
        KaNetTcpStart(SKANETTCPSETTINGS{}, &sError);
        stvClients.resize(nWorkers * kClientsPerGame);
        for (katest::TcpClient& tClient : stvClients)
        {
            tClient.Connect("127.0.0.1", KaNetTcpGetPort());
        }
        // A client's connect can finish before the server has listed the connection, so this waits
        // until all are there. Otherwise stvIds could be too short for the indexing below.
        while (KaNetTcpListClients().size() < stvClients.size())
        {
            std::this_thread::yield();
        }
        stvIds = KaNetTcpListClients();
        stbStop = false;
        stpDrain = std::make_unique<std::thread>(
            []
            {
                std::vector<uint8_t> vBuffer(1 << 16);
                while (!stbStop.load(std::memory_order_relaxed))
                {
                    for (katest::TcpClient& tClient : stvClients)
                    {
                        // MSG_DONTWAIT makes recv return at once when a socket is empty, so one
                        // quiet client does not hold up the others.
                        while (recv(tClient.Fd(), vBuffer.data(), vBuffer.size(), MSG_DONTWAIT) > 0)
                        {
                        }
                    }
                }
            });
        sgpPump = std::make_unique<Pump>();
    }
    uint8_t bMessage[kMessageBytes] = {};
    int64_t nSent = 0;
    for (auto _ : tState)
    {
        for (uint32_t nClient = 0; nClient < kClientsPerGame; ++nClient)
        {
            // Worker 2 uses entries 16 to 23. The order of the list does not matter, since the
            // slices never overlap.
            const uint32_t dwClient =
                stvIds[static_cast<size_t>(tState.thread_index()) * kClientsPerGame + nClient];
            // Only sends that return nonzero are counted as items.
            nSent += KaNetSendToClient(KANET_CHANNEL_GAME, dwClient, bMessage, kMessageBytes) != 0 ? 1 : 0;
        }
    }
    tState.SetItemsProcessed(nSent);
    if (tState.thread_index() == 0)
    {
        sgpPump.reset();
        stbStop = true;
        // The reader uses the sockets in stvClients, so it has to finish before they are cleared.
        stpDrain->join();
        stpDrain.reset();
        stvClients.clear();
        KaNetReset();
    }
}
BENCHMARK(BM_NetSendFromWorkersTcp)->Threads(1)->Threads(2)->Threads(4)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
