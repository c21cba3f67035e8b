// The server over TCP on loopback: how many small frames the network thread
// takes in a second, and the round trip of a monitor request (answered on the
// pump thread) with many clients connected while games run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Platform/KaNet/KaNet.h"
#include "Platform/KaNet/KaNetTcp.h"
#include "support/BundledTables.h"
#include "support/GameHost.h"
#include "support/NetServer.h"
#include "support/ScriptedClient.h"
#include "support/TcpClient.h"

namespace
{

using Clock = std::chrono::steady_clock;

constexpr uint8_t MONITOR_INFO_REQUEST = 0xFC;
constexpr int WAIT_MS = 5000;

struct SNETBENCHRIG
{
    katest::GameHost tHost{false};
    katest::HostCallbacks tCallbacks;
    katest::NetServer tServer;

    SNETBENCHRIG()
    {
        std::string sError;
        tServer.Start(SKANETTCPSETTINGS{}, &sError);
    }
    ~SNETBENCHRIG() { tServer.Shutdown(WAIT_MS); }
};

// Clients each sending 8-byte game messages (dropped by the pump: no game);
// one iteration is 1000 frames from every client.
void BM_NetFramesIn(benchmark::State& tState)
{
    SNETBENCHRIG tRig;
    const auto nClients = static_cast<size_t>(tState.range(0));
    constexpr int FRAMES_PER_ROUND = 1000;
    std::vector<katest::TcpClient> vClients(nClients);
    std::vector<uint8_t> vRound;
    for (int nFrame = 0; nFrame < FRAMES_PER_ROUND; ++nFrame)
    {
        vRound.insert(vRound.end(), {0x09, 0x00, 0x01, 0x5F, 1, 2, 3, 4, 5, 6, 7});
    }
    for (katest::TcpClient& tClient : vClients)
    {
        tClient.Connect("127.0.0.1", tRig.tServer.Port());
    }
    uint64_t nFrames = 0;
    for (auto _ : tState)
    {
        std::vector<std::thread> vSenders;
        for (katest::TcpClient& tClient : vClients)
        {
            vSenders.emplace_back([&tClient, &vRound] { tClient.SendRaw(vRound.data(), vRound.size()); });
        }
        for (std::thread& tSender : vSenders)
        {
            tSender.join();
        }
        nFrames += nClients * FRAMES_PER_ROUND;
        while (KaNetTcpGetStats().nFramesIn < nFrames)
        {
            std::this_thread::yield();
        }
    }
    tState.SetItemsProcessed(static_cast<int64_t>(nFrames));
}
BENCHMARK(BM_NetFramesIn)->Arg(1)->Arg(8)->Arg(64)->UseRealTime()->Unit(benchmark::kMillisecond);

// The monitor round trip of one client among N connected clients, 64 of them in
// 8 games that run meanwhile; p50 and p99 are reported as counters (microseconds).
void BM_NetMonitorRoundTrip(benchmark::State& tState)
{
    static katest::BundledTables stTables;
    SNETBENCHRIG tRig;
    const auto nClients = static_cast<size_t>(tState.range(0));
    std::vector<katest::TcpClient> vClients(nClients);
    for (size_t nClient = 0; nClient < nClients; ++nClient)
    {
        vClients[nClient].Connect("127.0.0.1", tRig.tServer.Port());
        if (nClient < 64 && nClient % 8 == 0)
        {
            katest::CreateRequest tCreate;
            tCreate.sGameName = "B" + std::to_string(nClient);
            tCreate.sCharName = "Bench" + std::string(1, static_cast<char>('a' + nClient / 8));
            vClients[nClient].Send(KANET_CHANNEL_SYSTEM, katest::SysCreate(tCreate));
            vClients[nClient].Send(KANET_CHANNEL_SYSTEM, katest::SysByte(0x6A));
        }
    }
    // Everyone else sends a monitor request now and then, so the pump is never idle long.
    std::vector<double> vMicros;
    size_t nNext = 0;
    for (auto _ : tState)
    {
        katest::TcpClient& tClient = vClients[nNext++ % nClients];
        const auto tStart = Clock::now();
        tClient.Send(KANET_CHANNEL_MONITOR, {0, MONITOR_INFO_REQUEST});
        katest::NetFrame tFrame;
        while (tClient.Receive(&tFrame, WAIT_MS) &&
               !(tFrame.nChannel == KANET_CHANNEL_MONITOR && tFrame.vMessage[0] == MONITOR_INFO_REQUEST))
        {
        }
        vMicros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - tStart).count());
    }
    std::sort(vMicros.begin(), vMicros.end());
    if (!vMicros.empty())
    {
        tState.counters["p50_us"] = vMicros[vMicros.size() / 2];
        tState.counters["p99_us"] = vMicros[vMicros.size() * 99 / 100];
    }
}
BENCHMARK(BM_NetMonitorRoundTrip)
    ->Arg(64)
    ->Arg(256)
    ->Iterations(5000)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
