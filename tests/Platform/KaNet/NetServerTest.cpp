// The server reached over TCP on 127.0.0.1 (port 0, so parallel runs never
// collide): what a hostile network may do, one row each, and scripted
// clients playing through games over loopback.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "KaGame/GAME/SrvNetwork.h"
#include "Platform/KaNet/KaNet.h"
#include "Platform/KaNet/KaNetTcp.h"
#include "Platform/Palu/Palu.h"
#include "support/BundledTables.h"
#include "support/GameHost.h"
#include "support/NetServer.h"
#include "support/PoolLeak.h"
#include "support/ScriptedClient.h"
#include "support/TcpClient.h"
#include "support/TcpScript.h"

// The file's own names, kept apart from other test files compiled in the same batch.
namespace NetServerTestLocal
{

namespace
{

using katest::NetFrame;
using katest::TcpClient;
using Clock = std::chrono::steady_clock;

constexpr uint8_t SCMD_CONNECTION_END = 0xAF;
constexpr uint8_t SCMD_GAME_INIT = 0x01;
constexpr uint8_t MONITOR_INFO_REQUEST = 0xFC;
constexpr int WAIT_MS = 5000;
// How long the flood's reading may make no progress before it counts as stuck.
constexpr int FLOOD_STALL_MS = 20000;
constexpr int DEAF_RECEIVE_BYTES = 4096;
// The server runs its games on two workers while one thread pumps the network.
constexpr int NET_WORKERS = 2;

// Log lines gathered from any thread.
class SharedLog
{
public:
    SharedLog() { PaluSetLogSink(&sSink, this); }
    ~SharedLog() { PaluSetLogSink(nullptr, nullptr); }
    SharedLog(const SharedLog&) = delete;
    SharedLog& operator=(const SharedLog&) = delete;

    void Dump()
    {
        const std::lock_guard tLock(m_tMutex);
        for (const std::string& sLine : m_vLines)
        {
            std::fprintf(stderr, "LOG %s\n", sLine.c_str());
        }
    }

    size_t Count(const std::string& sText)
    {
        const std::lock_guard tLock(m_tMutex);
        return static_cast<size_t>(std::count_if(m_vLines.begin(), m_vLines.end(),
                                                 [&sText](const std::string& sLine)
                                                 { return sLine.find(sText) != std::string::npos; }));
    }

private:
    static void sSink(const char* szLine, void* pContext)
    {
        auto* ptLog = static_cast<SharedLog*>(pContext);
        const std::lock_guard tLock(ptLog->m_tMutex);
        ptLog->m_vLines.emplace_back(szLine);
    }

    std::mutex m_tMutex;
    std::vector<std::string> m_vLines;
};

int sCountOpenFds()
{
    int nCount = 0;
    DIR* ptDir = opendir("/proc/self/fd");
    while (ptDir != nullptr && readdir(ptDir) != nullptr)
    {
        ++nCount;
    }
    if (ptDir != nullptr)
    {
        closedir(ptDir);
    }
    return nCount;
}

bool sWaitFor(const std::function<bool()>& fnDone, int nTimeoutMs = WAIT_MS)
{
    const auto tEnd = Clock::now() + std::chrono::milliseconds(nTimeoutMs);
    while (!fnDone())
    {
        if (Clock::now() >= tEnd)
        {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// Waits until fnCount reaches nTarget while it keeps rising: false once it
// stood still for nStallMs. A slow machine (or a sanitizer) only takes longer.
bool sWaitForCount(const std::function<int64_t()>& fnCount, int64_t nTarget, int nStallMs = WAIT_MS)
{
    int64_t nLast = fnCount();
    auto tStall = Clock::now() + std::chrono::milliseconds(nStallMs);
    while (nLast < nTarget)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        const int64_t nNow = fnCount();
        if (nNow != nLast)
        {
            nLast = nNow;
            tStall = Clock::now() + std::chrono::milliseconds(nStallMs);
        }
        else if (Clock::now() >= tStall)
        {
            return false;
        }
    }
    return true;
}

// A server on the real clock with the host callbacks, listening on a free port.
class NetRig
{
public:
    explicit NetRig(const SKANETTCPSETTINGS& tSettings, int nWorkers = NET_WORKERS) : m_tHost(false)
    {
        std::string sError;
        m_bStarted = m_tServer.Start(tSettings, &sError, nWorkers);
        EXPECT_TRUE(m_bStarted) << sError;
    }
    ~NetRig() { m_tServer.Shutdown(WAIT_MS); }
    NetRig(const NetRig&) = delete;
    NetRig& operator=(const NetRig&) = delete;

    TcpClient Connect(int nReceiveBufferBytes = 0)
    {
        TcpClient tClient;
        EXPECT_TRUE(tClient.Connect("127.0.0.1", m_tServer.Port(), nReceiveBufferBytes));
        return tClient;
    }

    // The id the transport gave the newest connection (ids only grow here), once
    // it has accepted all nOpen connections: a connect returns before the accept,
    // and an earlier connection's id must not be taken for the new one's.
    static uint32_t NewestId(size_t nOpen)
    {
        uint32_t dwId = 0;
        sWaitFor(
            [&dwId, nOpen]
            {
                const std::vector<uint32_t> vIds = KaNetTcpListClients();
                dwId = vIds.size() < nOpen ? 0 : *std::max_element(vIds.begin(), vIds.end());
                return dwId != 0;
            });
        return dwId;
    }

    // A monitor request answered on the pump thread; the round trip, or -1.
    static double MonitorRoundTripMs(TcpClient& tClient)
    {
        const auto tStart = Clock::now();
        if (!tClient.Send(KANET_CHANNEL_MONITOR, {0, MONITOR_INFO_REQUEST}))
        {
            return -1;
        }
        NetFrame tFrame;
        while (tClient.Receive(&tFrame, WAIT_MS))
        {
            if (tFrame.nChannel == KANET_CHANNEL_MONITOR && tFrame.vMessage[0] == MONITOR_INFO_REQUEST)
            {
                return std::chrono::duration<double, std::milli>(Clock::now() - tStart).count();
            }
        }
        return -1;
    }

    // The client creates a game, enters it and is in game once the game init comes.
    static bool CreateAndEnter(TcpClient& tClient, const std::string& sGame, const std::string& sName)
    {
        katest::CreateRequest tCreate;
        tCreate.sGameName = sGame;
        tCreate.sCharName = sName;
        tClient.Send(KANET_CHANNEL_SYSTEM, katest::SysCreate(tCreate));
        tClient.Send(KANET_CHANNEL_SYSTEM, katest::SysByte(KaCLTSYS_JOINACT));
        NetFrame tFrame;
        while (tClient.Receive(&tFrame, WAIT_MS))
        {
            if (tFrame.nChannel == KANET_CHANNEL_GAME && tFrame.vMessage[0] == SCMD_GAME_INIT)
            {
                return true;
            }
        }
        return false;
    }

    SharedLog m_tLog;

private:
    katest::GameHost m_tHost;
    katest::HostCallbacks m_tCallbacks;
    katest::NetServer m_tServer;
    bool m_bStarted = false;
};

class NetServerTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { sm_pTables = std::make_unique<katest::BundledTables>(); }
    static void TearDownTestSuite() { sm_pTables.reset(); }
    static inline std::unique_ptr<katest::BundledTables> sm_pTables;
};

SKANETTCPSETTINGS sQuickSettings()
{
    SKANETTCPSETTINGS tSettings;
    tSettings.dwFrameTimeoutMs = 300;
    tSettings.dwCloseTimeoutMs = 2000;
    return tSettings;
}

// A connection sending bytes that end it: it is closed and the log names why;
// a connection beside it still gets its answers.
void sDroppedFor(NetRig& tRig, const std::vector<uint8_t>& vBytes, const char* szLogged)
{
    TcpClient tOther = tRig.Connect();
    TcpClient tBad = tRig.Connect();
    ASSERT_TRUE(tBad.SendRaw(vBytes.data(), vBytes.size()));
    EXPECT_GE(NetRig::MonitorRoundTripMs(tOther), 0.0);
    EXPECT_TRUE(tBad.WaitClosed(WAIT_MS));
    EXPECT_TRUE(sWaitFor([&] { return tRig.m_tLog.Count(szLogged) == 1; })) << szLogged;
    EXPECT_GE(NetRig::MonitorRoundTripMs(tOther), 0.0);
}

// Fills a connection's send queue to its last byte: whole messages first, then
// one-byte ones, so that no game buffer, however small, still fits beside them.
void sFillToTheLastByte(uint32_t dwClientId, const std::vector<uint8_t>& vBuffer)
{
    while (KaNetSendToClient(KANET_CHANNEL_GAME, dwClientId, vBuffer.data(), KANET_MAX_MESSAGE) != 0)
    {
    }
    while (KaNetSendToClient(KANET_CHANNEL_GAME, dwClientId, vBuffer.data(), 1) != 0)
    {
    }
}

struct SHOSTILEROW
{
    const char* szName;
    std::function<void(SKANETTCPSETTINGS*)> fnSettings;
    std::function<void(NetRig&)> fnRun;
};

TEST_F(NetServerTest, HostileNetworkNeverCrashesNorHangsOthersNorGrowsWithoutBound)
{
    const SHOSTILEROW tRows[] = {
        {"length 0", nullptr,
         [](NetRig& tRig) {
             sDroppedFor(tRig, {0, 0, 1, 0x66}, "dropped: frame length 0");
         }},
        {"length above the limit", nullptr,
         [](NetRig& tRig) {
             sDroppedFor(tRig, {0xFE, 0x01, 1}, "dropped: frame length above the limit");
         }},
        {"unknown channel", nullptr,
         [](NetRig& tRig) {
             sDroppedFor(tRig, {0x02, 0x00, 0x03, 0x66}, "dropped: unknown channel");
         }},
        {"half a frame, then silence", nullptr,
         [](NetRig& tRig) {
             sDroppedFor(tRig, {0x10, 0x00, 0x00, 0x66}, "dropped: half a frame, then silence");
         }},
        {"random bytes", nullptr,
         [](NetRig& tRig)
         {
             std::mt19937 tRandom(51);
             std::vector<uint8_t> vBytes(4096);
             for (uint8_t& bByte : vBytes)
             {
                 bByte = static_cast<uint8_t>(tRandom());
             }
             sDroppedFor(tRig, vBytes, "dropped: ");
         }},
        {"10,000 connects and disconnects", nullptr,
         [](NetRig& tRig)
         {
             TcpClient tHeld = tRig.Connect();
             const uint32_t dwHeld = NetRig::NewestId(1);
             ASSERT_GE(NetRig::MonitorRoundTripMs(tHeld), 0.0);
             const int nFds = sCountOpenFds();
             const katest::PoolBlocks tHeap = katest::HeapBlocks();
             int nServed = 0;
             for (int nRound = 0; nRound < 10000; ++nRound)
             {
                 TcpClient tClient = tRig.Connect();
                 // Every hundredth is served before it goes, the others go at once.
                 nServed += nRound % 100 == 0 && NetRig::MonitorRoundTripMs(tClient) >= 0.0;
             }
             EXPECT_EQ(nServed, 100);
             // The last connects may be accepted only after the count first reads 1
             // (their sockets are already closed): wait until the list holds the held
             // client alone as well.
             EXPECT_TRUE(sWaitFor([] { return KaNetTcpGetStats().nConnections == 1; }));
             EXPECT_TRUE(
                 sWaitFor([dwHeld] { return KaNetTcpListClients() == std::vector<uint32_t>{dwHeld}; }));
             EXPECT_EQ(KaNetTcpListClients(), std::vector<uint32_t>{dwHeld});
             EXPECT_EQ(sCountOpenFds(), nFds);
             EXPECT_TRUE(tHeap.Unchanged());
             EXPECT_GE(NetRig::MonitorRoundTripMs(tHeld), 0.0);
         }},
        {"a client that never reads",
         [](SKANETTCPSETTINGS* ptSettings)
         {
             ptSettings->nSendQueueBytes = 8192;
             ptSettings->nSocketBufferBytes = 8192;
         },
         [](NetRig& tRig)
         {
             TcpClient tOther = tRig.Connect();
             // A small receive window: the kernel cannot soak up megabytes
             // for it, so its queue stays full from the first fill on.
             TcpClient tDeaf = tRig.Connect(DEAF_RECEIVE_BYTES);
             const uint32_t dwDeaf = NetRig::NewestId(2);
             ASSERT_TRUE(NetRig::CreateAndEnter(tDeaf, "Deaf", "Deaf"));
             const double dBefore = NetRig::MonitorRoundTripMs(tOther);
             // Fill its queue past what the kernel buffers hold: sends are then refused.
             const std::vector<uint8_t> vBuffer(KANET_MAX_MESSAGE, 0x04);
             int nAccepted = 0;
             while (KaNetSendToClient(KANET_CHANNEL_GAME, dwDeaf, vBuffer.data(), KANET_MAX_MESSAGE) != 0 &&
                    nAccepted < 100000)
             {
                 ++nAccepted;
                 if (nAccepted % 16 == 0)
                 {
                     std::this_thread::sleep_for(std::chrono::milliseconds(1));
                 }
             }
             EXPECT_LT(nAccepted, 100000);
             sFillToTheLastByte(dwDeaf, vBuffer);
             EXPECT_GT(KaNetTcpGetStats().nRefusedSends, 0u);
             // It pings on: the server's answers are refused in turn, and it drops the client.
             // The drop waits for three of the game's send steps on a worker, which a
             // loaded machine under a thread checker can stretch well past a second.
             EXPECT_TRUE(sWaitFor(
                 [dwDeaf, &tDeaf, &vBuffer]
                 {
                     // Whatever the socket took meanwhile is filled again.
                     sFillToTheLastByte(dwDeaf, vBuffer);
                     tDeaf.Send(KANET_CHANNEL_SYSTEM, katest::SysPing(1, 0));
                     std::this_thread::sleep_for(std::chrono::milliseconds(10));
                     const std::vector<uint32_t> vIds = KaNetTcpListClients();
                     return std::find(vIds.begin(), vIds.end(), dwDeaf) == vIds.end();
                 },
                 4 * WAIT_MS));
             EXPECT_EQ(tRig.m_tLog.Count("SrvDisconnectClient:   disconnect client " +
                                         std::to_string(dwDeaf) + " 'Deaf'"),
                       1u);
             // The other client is still served: its ping is answered. How fast depends on
             // the machine's load, so only the answer is checked here.
             EXPECT_GE(NetRig::MonitorRoundTripMs(tOther), 0.0);
             EXPECT_GE(dBefore, 0.0);
         }},
        {"a client flooding messages",
         [](SKANETTCPSETTINGS* ptSettings) { ptSettings->nReceiveQueueMessages = 16; },
         [](NetRig& tRig)
         {
             TcpClient tOther = tRig.Connect();
             TcpClient tFlood = tRig.Connect();
             // 200,000 one-byte game messages from a client in no game: the pump drops each.
             std::vector<uint8_t> vBytes;
             for (int nFrame = 0; nFrame < 200000; ++nFrame)
             {
                 vBytes.insert(vBytes.end(), {0x02, 0x00, 0x01, 0x5F});
             }
             std::thread tSender([&] { tFlood.SendRaw(vBytes.data(), vBytes.size()); });
             EXPECT_GE(NetRig::MonitorRoundTripMs(tOther), 0.0);
             tSender.join();
             // Under the thread sanitizer on two busy cores the server has
             // been seen to read nothing for over 5 s while draining the flood.
             EXPECT_TRUE(sWaitForCount([] { return static_cast<int64_t>(KaNetTcpGetStats().nFramesIn); },
                                       200001, FLOOD_STALL_MS));
             // Reading stops at the bound; one read's frames may pass it.
             EXPECT_LE(KaNetTcpGetStats().nPeakQueuedIn, 16 + 16384 / 4);
             EXPECT_GE(NetRig::MonitorRoundTripMs(tOther), 0.0);
         }},
        {"more connections than the limit",
         [](SKANETTCPSETTINGS* ptSettings) { ptSettings->nMaxConnections = 4; },
         [](NetRig& tRig)
         {
             std::vector<TcpClient> vClients;
             for (int nClient = 0; nClient < 4; ++nClient)
             {
                 vClients.push_back(tRig.Connect());
             }
             ASSERT_TRUE(sWaitFor([] { return KaNetTcpGetStats().nConnections == 4; }));
             TcpClient tFifth = tRig.Connect();
             EXPECT_TRUE(tFifth.WaitClosed(WAIT_MS));
             EXPECT_TRUE(sWaitFor(
                 [&tRig]
                 { return tRig.m_tLog.Count("refused at accept: 4 connections at the limit") == 1; }));
             EXPECT_GE(NetRig::MonitorRoundTripMs(vClients[3]), 0.0);
         }},
        {"peer closes mid-game", nullptr,
         [](NetRig&)
         {
             TcpClient tClient;
             ASSERT_TRUE(tClient.Connect("127.0.0.1", KaNetTcpGetPort()));
             ASSERT_TRUE(NetRig::CreateAndEnter(tClient, "Short", "Quitter"));
             tClient.Close();
             EXPECT_TRUE(sWaitFor(
                 [] { return katest::HostCallbacks::Leaves() == std::vector<std::string>{"Quitter"}; }));
             EXPECT_TRUE(sWaitFor([] { return KaNetTcpGetStats().nConnections == 0; }));
         }},
    };
    for (const SHOSTILEROW& tRow : tRows)
    {
        SCOPED_TRACE(tRow.szName);
        SKANETTCPSETTINGS tSettings = sQuickSettings();
        if (tRow.fnSettings)
        {
            tRow.fnSettings(&tSettings);
        }
        NetRig tRig(tSettings);
        tRow.fnRun(tRig);
    }
}

// A client that closes its connection is an ordinary end: counted and logged
// as closed by its client, not as a drop; a bad frame still counts as a drop.
TEST_F(NetServerTest, AClientThatClosesIsNotReportedAsDropped)
{
    NetRig tRig(sQuickSettings());
    const SKANETTCPSTATS tBefore = KaNetTcpGetStats();
    TcpClient tClosing = tRig.Connect();
    ASSERT_GE(NetRig::MonitorRoundTripMs(tClosing), 0.0);
    const uint32_t dwClosing = NetRig::NewestId(1);
    tClosing.Close();
    const std::string sClosed = "connection " + std::to_string(dwClosing) + " closed by its client";
    EXPECT_TRUE(sWaitFor([&] { return tRig.m_tLog.Count(sClosed) == 1; })) << sClosed;
    // The network thread logs the end before it counts it.
    EXPECT_TRUE(sWaitFor([&] { return KaNetTcpGetStats().nClosedByPeer == tBefore.nClosedByPeer + 1; }));
    EXPECT_EQ(tRig.m_tLog.Count("dropped"), 0u);
    EXPECT_EQ(KaNetTcpGetStats().nDropped, tBefore.nDropped);
    sDroppedFor(tRig, {0, 0, 1, 0x66}, "dropped: frame length 0");
    EXPECT_TRUE(sWaitFor([&] { return KaNetTcpGetStats().nDropped == tBefore.nDropped + 1; }));
}

TEST_F(NetServerTest, ShutdownSendsTheConnectionEndToAllThenClosesEveryConnection)
{
    SKANETTCPSETTINGS tSettings = sQuickSettings();
    auto ptHost = std::make_unique<katest::GameHost>(false);
    katest::HostCallbacks tCallbacks;
    katest::NetServer tServer;
    std::string sError;
    ASSERT_TRUE(tServer.Start(tSettings, &sError, NET_WORKERS)) << sError;
    std::vector<TcpClient> vClients(64);
    for (size_t nClient = 0; nClient < vClients.size(); ++nClient)
    {
        ASSERT_TRUE(vClients[nClient].Connect("127.0.0.1", tServer.Port()));
        // Every eighth client is in a game of its own.
        if (nClient % 8 == 0)
        {
            ASSERT_TRUE(NetRig::CreateAndEnter(vClients[nClient], "G" + std::to_string(nClient),
                                               katest::TcpScriptName(static_cast<int>(nClient))));
        }
    }
    ASSERT_TRUE(sWaitFor([] { return KaNetTcpGetStats().nConnections == 64; }));
    EXPECT_EQ(tServer.Shutdown(WAIT_MS), 64);
    for (TcpClient& tClient : vClients)
    {
        bool bEnd = false;
        NetFrame tFrame;
        while (tClient.Receive(&tFrame, WAIT_MS))
        {
            bEnd = bEnd ||
                   (tFrame.nChannel == KANET_CHANNEL_SYSTEM && tFrame.vMessage[0] == SCMD_CONNECTION_END);
        }
        EXPECT_TRUE(bEnd);
        EXPECT_TRUE(tClient.PeerClosed());
    }
    EXPECT_EQ(katest::HostCallbacks::Leaves().size(), 8u);
    EXPECT_EQ(katest::GameHost::LiveEntries(), 0);
    EXPECT_FALSE(KaNetTcpIsRunning());
}

// Whether the list holds a command of that id.
bool sHasCommand(const std::vector<katest::ServerCommand>& vCommands, uint8_t bKind)
{
    return std::any_of(vCommands.begin(), vCommands.end(),
                       [bKind](const katest::ServerCommand& vCommand)
                       { return !vCommand.empty() && vCommand[0] == bKind; });
}

// 64 TCP clients play 8 games on two workers; then the same script runs
// through the in-process queues, and each client's commands on each channel
// match those of its TCP twin, apart from what depends on timing (polled game
// lists, seeds, the day-time cycle, which peers' leaves arrive before one's own).
TEST_F(NetServerTest, SixtyFourClientsPlayEightGamesOverLoopback)
{
    katest::TcpScriptOptions tOptions;
    katest::TcpScriptResult tTcp;
    {
        NetRig tRig(sQuickSettings());
        tOptions.wPort = KaNetTcpGetPort();
        tTcp = katest::RunTcpScript(tOptions);
        for (const std::string& sError : tTcp.vErrors)
        {
            ADD_FAILURE() << sError;
        }
        ASSERT_EQ(tTcp.vClients.size(), 64u);
        for (const katest::TcpScriptClient& tClient : tTcp.vClients)
        {
            EXPECT_TRUE(tClient.bEntered) << tClient.sName;
        }
        // Every client left and the host heard each leave once.
        EXPECT_TRUE(sWaitFor([] { return katest::HostCallbacks::Leaves().size() == 64; }));
        std::vector<std::string> vLeaves = katest::HostCallbacks::Leaves();
        std::sort(vLeaves.begin(), vLeaves.end());
        EXPECT_EQ(std::unique(vLeaves.begin(), vLeaves.end()), vLeaves.end());
        EXPECT_TRUE(sWaitFor([] { return KaNetTcpGetStats().nConnections == 0; }));
    }

    KaNetReset();
    katest::TcpScriptResult tInProcess;
    {
        katest::GameHost tHost(false);
        katest::HostCallbacks tCallbacks;
        katest::NetServer tServer;
        std::string sError;
        ASSERT_TRUE(tServer.StartInProcess(NET_WORKERS, &sError)) << sError;
        tInProcess = katest::RunInProcessScript(tOptions);
        EXPECT_TRUE(sWaitFor([] { return katest::HostCallbacks::Leaves().size() == 64; }));
        tServer.Shutdown(WAIT_MS);
    }
    for (const std::string& sError : tInProcess.vErrors)
    {
        ADD_FAILURE() << "in process: " << sError;
    }
    ASSERT_EQ(tInProcess.vClients.size(), tTcp.vClients.size());
    for (size_t nClient = 0; nClient < tTcp.vClients.size(); ++nClient)
    {
        const katest::TcpScriptClient& tOverTcp = tTcp.vClients[nClient];
        const katest::TcpScriptClient& tInside = tInProcess.vClients[nClient];
        ASSERT_EQ(tOverTcp.sName, tInside.sName);
        for (const int nChannel : {KANET_CHANNEL_SYSTEM, KANET_CHANNEL_GAME})
        {
            std::vector<katest::ServerCommand> vOverTcp = katest::TimingFreeCommands(tOverTcp, nChannel);
            std::vector<katest::ServerCommand> vInside = katest::TimingFreeCommands(tInside, nChannel);
            if (nChannel == KANET_CHANNEL_SYSTEM)
            {
                EXPECT_EQ(vOverTcp, vInside) << tOverTcp.sName << ", channel " << nChannel;
                continue;
            }
            // Once players stand in town, what a client hears of its peers
            // (their joins, leaves, positions, stats) depends on how many
            // frames ran between the steps of the script: over both transports
            // the client got its game, its act and its player placed (the join
            // tests check a join's own sequence).
            for (const std::vector<katest::ServerCommand>* pvCommands : {&vOverTcp, &vInside})
            {
                for (const uint8_t bKind : {0x01, 0x03, 0x07, 0x0B, 0x15, 0x7E})
                {
                    EXPECT_TRUE(sHasCommand(*pvCommands, bKind))
                        << tOverTcp.sName << " lacks command " << int{bKind};
                }
            }
            if (nChannel == KANET_CHANNEL_GAME)
            {
                EXPECT_FALSE(vOverTcp.empty()) << tOverTcp.sName;
            }
        }
    }
}

} // namespace

} // namespace NetServerTestLocal
