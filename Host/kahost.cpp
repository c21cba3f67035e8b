// The host program: translates the bundled rules tables into a build folder,
// loads them back from their compiled form and reports what was loaded, then
// starts the server, creates a few games, lets scripted clients join them
// through the system messages, stay (pinging) and leave, drives everything
// through the server's exports for a few seconds (with the frame driver, or
// with --workers N on worker threads fed by the task queues) and shuts down.
// The status lines come from the monitoring exports.
//
// With --listen ADDR:PORT it is a server instead: it loads the tables, starts
// the server and the TCP transport (port 0 picks a free port, printed and
// written to --port-file), drives the games on --workers N threads (or one
// driving thread) and serves clients until SIGINT or SIGTERM, then
// stops accepting, sends every client the connection end, ends every game,
// closes every connection after its last message, frees the pools and exits 0.
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <pthread.h>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "KaCommon/DATATBLS/DataTbls.h"
#include "KaGame/GAME/Frame.h"
#include "KaGame/GAME/SrvMonitor.h"
#include "KaGame/GAME/Task.h"
#include "KaGame/KaGameExports.h"
#include "Platform/Palu/Palu.h"
#include "support/BundledTables.h"
#include "support/GameHost.h"
#include "support/NetServer.h"
#include "support/ScriptedClient.h"

namespace
{

struct SHOSTTOTALS
{
    int nTables;
    long long nRows;
    long long nBytes;
    double dSeconds;
};

SHOSTTOTALS sgtTotals{};

void sHostTableLoaded(const char* szTable, int nRows, int nRowSize, double dSeconds)
{
    std::printf("  %-16s %7d rows x %5d bytes  %8.3f ms\n", szTable, nRows, nRowSize, dSeconds * 1000.0);
    ++sgtTotals.nTables;
    sgtTotals.nRows += nRows;
    sgtTotals.nBytes += static_cast<long long>(nRows) * nRowSize;
    sgtTotals.dSeconds += dSeconds;
}

// Where the server's log lines go: a file (kalog.txt unless --log-file says
// otherwise), the terminal too with --print-log, nowhere with --quiet-log.
struct SHOSTLOG
{
    std::string sFile = "kalog.txt";
    bool bPrint = false;
    bool bQuiet = false;
};

std::atomic<long long> sgnLogLines{0};

void sHostLogLine(const char* szLine, void* pContext)
{
    ++sgnLogLines;
    if (static_cast<const SHOSTLOG*>(pContext)->bPrint)
    {
        std::fprintf(stderr, "[log] %s\n", szLine);
    }
}

void sHostStartLog(const SHOSTLOG& tLog)
{
    if (tLog.bQuiet)
    {
        return;
    }
    PaluSetLogFile(tLog.sFile.c_str());
    PaluSetLogSink(&sHostLogLine, const_cast<SHOSTLOG*>(&tLog));
}

// The closing word on the log: how many lines went where.
void sHostEndLog(const SHOSTLOG& tLog, const char* szPrefix)
{
    if (tLog.bQuiet)
    {
        return;
    }
    PaluSetLogSink(nullptr, nullptr);
    PaluSetLogFile(nullptr);
    std::printf("%s%lld server log lines are in %s%s\n", szPrefix, sgnLogLines.load(), tLog.sFile.c_str(),
                tLog.bPrint ? " (and were printed above)" : " (--print-log prints them here too)");
}

constexpr int HOST_DEMO_GAMES = 4;
constexpr int HOST_CLIENTS_PER_GAME = 3;
constexpr uint32_t HOST_DEMO_SECONDS = 4;
constexpr uint32_t HOST_STEP_MS = 1;
// When the scripted clients join, enter their act and leave (milliseconds).
constexpr uint32_t HOST_JOIN_MS = 200;
constexpr uint32_t HOST_JOIN_ACT_MS = 300;
constexpr uint32_t HOST_PING_MS = 1000;
constexpr uint32_t HOST_LEAVE_MS = 3500;

using PFNPUMP = void (*)();
using PFNPROCESS = uint32_t (*)(BOOL);
using PFNSEND = uint32_t (*)(BOOL, BOOL);

template <typename FN> FN sHostExport(int nOrdinal)
{
    void* pAddress = KaGameGetExport(nOrdinal);
    if (pAddress == nullptr)
    {
        throw std::runtime_error("the server has no export " + std::to_string(nOrdinal));
    }
    return reinterpret_cast<FN>(pAddress);
}

// The figures of a status line, read through the monitoring exports.
struct SHOSTSTATUS
{
    int nGames;
    int nClients;
    unsigned nUnits;
    unsigned nFramesPerSecond;
};

SHOSTSTATUS sHostReadStatus()
{
    const auto pfnGameCount = sHostExport<int32_t (*)()>(10012);
    const auto pfnClientCount = sHostExport<int32_t (*)(uint16_t)>(10013);
    const auto pfnListGames = sHostExport<int32_t (*)(uint16_t*, int32_t)>(10015);
    const auto pfnTotals = sHostExport<void (*)(SSERVERTOTALS*)>(10020);
    const auto pfnFramesPerSecond = sHostExport<uint32_t (*)()>(10051);
    SHOSTSTATUS tStatus{};
    tStatus.nGames = pfnGameCount();
    std::vector<uint16_t> vGameIds(MAX_GAMES);
    const int32_t nListed = pfnListGames(vGameIds.data(), MAX_GAMES);
    for (int32_t nGame = 0; nGame < nListed; ++nGame)
    {
        tStatus.nClients += pfnClientCount(vGameIds[static_cast<size_t>(nGame)]);
    }
    SSERVERTOTALS tTotals{};
    pfnTotals(&tTotals);
    tStatus.nUnits = tTotals.dwMonsters + tTotals.dwPlayers;
    tStatus.nFramesPerSecond = pfnFramesPerSecond();
    return tStatus;
}

// Worker threads that run the games' tasks: each attaches to a queue, takes
// the due tasks (its queue's first, then the others'), runs them, and counts
// the game frames and their cost. With
// nothing due a worker sleeps until the host moves the clock on (the host's
// set clock is the only thing that makes a task due), so idle workers take no
// processor time.
class CHostWorkers
{
public:
    explicit CHostWorkers(int nWorkers)
    {
        sHostExport<BOOL (*)()>(10039)();
        const auto pfnCreateQueue = sHostExport<int32_t (*)()>(10041);
        const auto pfnPop = sHostExport<int32_t (*)(int32_t, STASK**)>(10043);
        const auto pfnRun = sHostExport<void (*)(int32_t, STASK*)>(10045);
        m_pfnWait = sHostExport<int32_t (*)(int32_t)>(10044);
        m_vCaughtUp.assign(static_cast<size_t>(nWorkers), 0);
        // Queues exist before the games, so every game is queued as it is made.
        for (int nWorker = 0; nWorker < nWorkers; ++nWorker)
        {
            m_vSlots.push_back(pfnCreateQueue());
        }
        for (int nWorker = 0; nWorker < nWorkers; ++nWorker)
        {
            m_vThreads.emplace_back(
                [this, nWorker, pfnPop, pfnRun]
                {
                    const size_t nQueues = m_vSlots.size();
                    for (;;)
                    {
                        STASK* ptTask = nullptr;
                        // The step is read before the queues, so a step that
                        // comes meanwhile is not taken as seen.
                        const uint64_t nStep = Step();
                        // With nothing due on its own queue a worker takes a
                        // due task of another, so that none idles while games wait.
                        int32_t nSlot = 0;
                        for (size_t nLook = 0; ptTask == nullptr && nLook < nQueues; ++nLook)
                        {
                            nSlot = m_vSlots[(static_cast<size_t>(nWorker) + nLook) % nQueues];
                            pfnPop(nSlot, &ptTask);
                        }
                        if (ptTask == nullptr)
                        {
                            if (!SleepAfter(nWorker, nStep))
                            {
                                return;
                            }
                            continue;
                        }
                        const auto tStart = std::chrono::steady_clock::now();
                        pfnRun(nSlot, ptTask);
                        m_nNanos += std::chrono::duration_cast<std::chrono::nanoseconds>(
                                        std::chrono::steady_clock::now() - tStart)
                                        .count();
                        ++m_nFrames;
                    }
                });
        }
    }
    ~CHostWorkers() { Stop(); }
    CHostWorkers(const CHostWorkers&) = delete;
    CHostWorkers& operator=(const CHostWorkers&) = delete;

    void Stop()
    {
        {
            const std::lock_guard tLock(m_tLock);
            m_bStop = true;
        }
        m_tWake.notify_all();
        for (std::thread& tThread : m_vThreads)
        {
            tThread.join();
        }
        m_vThreads.clear();
    }
    // The host moved its clock on: when a queue has a task due, the workers
    // look at their queues again, and the host waits until every worker found
    // nothing due: the host's set clock moves on only when the workers have
    // caught up with it.
    void RunDueTasks()
    {
        if (std::none_of(m_vSlots.begin(), m_vSlots.end(),
                         [this](int32_t nSlot) { return m_pfnWait(nSlot) <= 0; }))
        {
            return;
        }
        {
            const std::lock_guard tLock(m_tLock);
            ++m_nStep;
        }
        m_tWake.notify_all();
        std::unique_lock tLock(m_tLock);
        m_tCaughtUp.wait(tLock,
                         [this]
                         {
                             return std::all_of(m_vCaughtUp.begin(), m_vCaughtUp.end(),
                                                [this](uint64_t nStep) { return nStep == m_nStep; });
                         });
    }
    // Game frames run and their cost since the last call.
    void Take(long long* pnFrames, long long* pnNanos)
    {
        *pnFrames = m_nFrames.exchange(0);
        *pnNanos = m_nNanos.exchange(0);
    }

private:
    uint64_t Step()
    {
        const std::lock_guard tLock(m_tLock);
        return m_nStep;
    }
    // Marks the worker caught up with step nStep and sleeps until the next
    // step; false when the workers stop.
    bool SleepAfter(int nWorker, uint64_t nStep)
    {
        std::unique_lock tLock(m_tLock);
        m_vCaughtUp[static_cast<size_t>(nWorker)] = nStep;
        m_tCaughtUp.notify_all();
        m_tWake.wait(tLock, [&] { return m_bStop || m_nStep != nStep; });
        return !m_bStop;
    }

    std::mutex m_tLock;
    std::condition_variable m_tWake;
    std::condition_variable m_tCaughtUp;
    uint64_t m_nStep = 0;
    bool m_bStop = false;
    std::vector<uint64_t> m_vCaughtUp; // the step each worker last found nothing due in
    std::atomic<long long> m_nFrames{0};
    std::atomic<long long> m_nNanos{0};
    std::vector<std::thread> m_vThreads;
    std::vector<int32_t> m_vSlots;
    int32_t (*m_pfnWait)(int32_t) = nullptr;
};

// The scripted clients' step at this moment of the run.
void sHostPlayClients(const std::vector<katest::ScriptedClient>& vClients, uint32_t dwMs)
{
    for (const katest::ScriptedClient& tClient : vClients)
    {
        if (dwMs == HOST_JOIN_MS)
        {
            tClient.Join();
        }
        else if (dwMs == HOST_JOIN_ACT_MS)
        {
            tClient.JoinAct();
        }
        else if (dwMs == HOST_LEAVE_MS)
        {
            tClient.Leave();
        }
        else if (dwMs % HOST_PING_MS == 0)
        {
            tClient.Ping(GetTickCount());
        }
    }
}

// Runs the server on a set clock: the couple of seconds of frames take a
// fraction of that in real time.
void sHostRunServer(int nWorkers)
{
    const auto pfnPump = sHostExport<PFNPUMP>(10003);
    const auto pfnProcess = sHostExport<PFNPROCESS>(10004);
    const auto pfnSend = sHostExport<PFNSEND>(10005);
    const auto pfnGameCount = sHostExport<int32_t (*)()>(10012);

    katest::GameHost tHost;
    katest::HostCallbacks tCallbacks;
    std::unique_ptr<CHostWorkers> pWorkers;
    if (nWorkers > 0)
    {
        pWorkers = std::make_unique<CHostWorkers>(nWorkers);
    }
    std::printf("Server started%s; creating %d games for %d scripted clients each\n",
                nWorkers > 0 ? (" with " + std::to_string(nWorkers) + " worker threads").c_str() : "",
                HOST_DEMO_GAMES, HOST_CLIENTS_PER_GAME);
    std::vector<katest::ScriptedClient> vClients;
    for (int nGame = 0; nGame < HOST_DEMO_GAMES; ++nGame)
    {
        const uint16_t wGameId = tHost.CreateGame("Demo");
        if (wGameId == 0)
        {
            throw std::runtime_error("the server refused a game");
        }
        for (int nClient = 0; nClient < HOST_CLIENTS_PER_GAME; ++nClient)
        {
            const auto dwClientId = static_cast<uint32_t>(vClients.size() + 1);
            vClients.emplace_back(dwClientId, wGameId,
                                  std::string("Player") + static_cast<char>('a' + dwClientId));
        }
    }
    long long nFrames = 0;
    long long nNanos = 0;
    long long nSecondNanos = 0;
    long long nSecondFrames = 0;
    const uint32_t dwSteps = HOST_DEMO_SECONDS * 1000 / HOST_STEP_MS;
    for (uint32_t dwStep = 1; dwStep <= dwSteps; ++dwStep)
    {
        Win32AdvanceClock(HOST_STEP_MS);
        sHostPlayClients(vClients, dwStep * HOST_STEP_MS);
        pfnPump();
        if (pWorkers != nullptr)
        {
            pWorkers->RunDueTasks();
        }
        else
        {
            // The set clock stands still during a frame, so the cost is timed
            // here, and the frames are counted on the driver's 40 ms grid.
            const auto tStart = std::chrono::steady_clock::now();
            pfnProcess(1);
            if (dwStep * HOST_STEP_MS % SrvGetFramePeriod() == 0)
            {
                nSecondFrames += pfnGameCount();
            }
            nSecondNanos += std::chrono::duration_cast<std::chrono::nanoseconds>(
                                std::chrono::steady_clock::now() - tStart)
                                .count();
            pfnSend(0, 0);
        }
        if (dwStep * HOST_STEP_MS % 1000 == 0)
        {
            if (pWorkers != nullptr)
            {
                pWorkers->Take(&nSecondFrames, &nSecondNanos);
            }
            const double dMicros = nSecondFrames == 0 ? 0.0
                                                      : static_cast<double>(nSecondNanos) / 1e3 /
                                                            static_cast<double>(nSecondFrames);
            const SHOSTSTATUS tStatus = sHostReadStatus();
            std::printf(
                "  t=%us games %d clients %d units %u fps %u game frames %lld cost %.2f us/game frame\n",
                dwStep * HOST_STEP_MS / 1000, tStatus.nGames, tStatus.nClients, tStatus.nUnits,
                tStatus.nFramesPerSecond, nSecondFrames, dMicros);
            nFrames += nSecondFrames;
            nNanos += nSecondNanos;
            nSecondFrames = 0;
            nSecondNanos = 0;
        }
    }
    if (pWorkers != nullptr)
    {
        pWorkers->Stop();
    }
    const int nGamesLeft = pfnGameCount();
    const size_t nLeaves = katest::HostCallbacks::Leaves().size();
    SrvShutdownAllGames();
    std::printf("Server ran %u s: %lld game frames of %d games, %.3f ms of frame work; %zu of %zu clients "
                "joined and left; shut down %d games\n",
                HOST_DEMO_SECONDS, nFrames, HOST_DEMO_GAMES, static_cast<double>(nNanos) / 1e6, nLeaves,
                vClients.size(), nGamesLeft);
}

int sHostUsage(const char* szProgram)
{
    std::fprintf(stderr,
                 "usage: %s --data <data folder> --out <build data folder> [--workers N] [log options]\n"
                 "       %s --listen ADDR:PORT [--port-file F] [--workers N] [--max-connections N]\n"
                 "          [--data <data folder> --out <build data folder>] [log options]\n"
                 "  --workers N     run the games on N worker threads fed by the task queues (up to 64;\n"
                 "                  past 32 workers share queues)\n"
                 "  --log-file F    append the server's log lines to F (default kalog.txt)\n"
                 "  --print-log     print the server's log lines on the terminal too\n"
                 "  --quiet-log     keep no log lines at all\n"
                 "A server started with --listen runs until it gets SIGINT (Ctrl-C) or SIGTERM.\n",
                 szProgram, szProgram);
    return 2;
}

struct SHOSTLISTEN
{
    SKANETTCPSETTINGS tSettings;
    std::string sPortFile;
    int nWorkers = 0;
};

constexpr uint32_t HOST_DRAIN_MS = 5000;
constexpr time_t HOST_STATUS_SECONDS = 10;

bool sHostParseNumber(const char* szText, long nMin, long nMax, long* pnValue)
{
    char* pEnd = nullptr;
    const long nValue = std::strtol(szText, &pEnd, 10);
    if (pEnd == szText || *pEnd != '\0' || nValue < nMin || nValue > nMax)
    {
        return false;
    }
    *pnValue = nValue;
    return true;
}

bool sHostParseListen(const std::string& sTarget, SKANETTCPSETTINGS* ptSettings)
{
    const size_t nColon = sTarget.rfind(':');
    long nPort = 0;
    if (nColon == std::string::npos || nColon == 0 ||
        !sHostParseNumber(sTarget.c_str() + nColon + 1, 0, 65535, &nPort))
    {
        return false;
    }
    ptSettings->sAddress = sTarget.substr(0, nColon);
    ptSettings->wPort = static_cast<uint16_t>(nPort);
    return true;
}

void sHostWritePortFile(const std::string& sPath, uint16_t wPort)
{
    // Written whole under another name first, so a reader never sees half of it.
    const std::string sTemporary = sPath + ".tmp";
    std::FILE* pFile = std::fopen(sTemporary.c_str(), "w");
    if (pFile == nullptr || std::fprintf(pFile, "%u\n", wPort) < 0 || std::fclose(pFile) != 0)
    {
        throw std::runtime_error("cannot write the port file " + sPath);
    }
    std::filesystem::rename(sTemporary, sPath);
}

// Serves clients until SIGINT or SIGTERM; the signals are blocked in every thread
// and taken here.
void sHostServe(const SHOSTLISTEN& tListen, const sigset_t& tSignals)
{
    katest::GameHost tHost(false);
    katest::HostCallbacks tCallbacks;
    katest::NetServer tServer;
    std::string sError;
    if (!tServer.Start(tListen.tSettings, &sError, tListen.nWorkers))
    {
        throw std::runtime_error("cannot listen: " + sError);
    }
    std::printf("kahost: listening on %s:%u\n", tListen.tSettings.sAddress.c_str(), tServer.Port());
    if (tListen.nWorkers > 0)
    {
        std::printf("kahost: %d worker threads drive the games; one thread pumps the network\n",
                    tListen.nWorkers);
    }
    std::fflush(stdout);
    if (!tListen.sPortFile.empty())
    {
        sHostWritePortFile(tListen.sPortFile, tServer.Port());
    }
    // A status line from the monitoring exports every so often until a signal comes.
    const timespec tStatusPeriod{HOST_STATUS_SECONDS, 0};
    int nSignal = -1;
    while (nSignal < 0)
    {
        nSignal = sigtimedwait(&tSignals, nullptr, &tStatusPeriod);
        if (nSignal < 0 && errno == EAGAIN)
        {
            const SHOSTSTATUS tStatus = sHostReadStatus();
            std::printf("kahost: games %d clients %d units %u fps %u\n", tStatus.nGames, tStatus.nClients,
                        tStatus.nUnits, tStatus.nFramesPerSecond);
            std::fflush(stdout);
        }
    }
    std::printf("kahost: signal %d: stopping\n", nSignal);
    std::fflush(stdout);
    const SKANETTCPSTATS tStats = KaNetTcpGetStats();
    const int nClients = tServer.Shutdown(HOST_DRAIN_MS);
    std::printf("kahost: %d connections closed; %llu accepted, %llu refused at accept, %llu closed by their "
                "clients, %llu dropped, %llu frames in, %llu frames out\n",
                nClients, static_cast<unsigned long long>(tStats.nAccepted),
                static_cast<unsigned long long>(tStats.nRefusedAtAccept),
                static_cast<unsigned long long>(tStats.nClosedByPeer),
                static_cast<unsigned long long>(tStats.nDropped),
                static_cast<unsigned long long>(tStats.nFramesIn),
                static_cast<unsigned long long>(tStats.nFramesOut));
}

bool sHostListenMain(const std::string& sData, const std::string& sOut, const SHOSTLOG& tLog,
                     const SHOSTLISTEN& tListen)
{
    // Blocked before any thread starts, so every thread inherits the mask.
    sigset_t tSignals;
    sigemptyset(&tSignals);
    sigaddset(&tSignals, SIGINT);
    sigaddset(&tSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &tSignals, nullptr);
    sHostStartLog(tLog);
    try
    {
        std::optional<katest::BundledTables> tTables;
        if (sData.empty() != sOut.empty())
        {
            throw std::runtime_error("--data and --out go together");
        }
        if (sData.empty())
        {
            tTables.emplace(katest::BundledTables::Load::Normal);
        }
        else
        {
            std::filesystem::create_directories(sOut);
            tTables.emplace(katest::BundledTables::Load::Normal, sData, sOut);
        }
        std::printf("kahost: tables loaded\n");
        sHostServe(tListen, tSignals);
        tTables.reset();
        sHostEndLog(tLog, "kahost: ");
        std::printf("kahost: games ended, pools freed (%zu heap blocks left)\n",
                    PaluGetPoolBlockCount(nullptr));
    }
    catch (const std::exception& tError)
    {
        std::fprintf(stderr, "kahost: %s\n", tError.what());
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    std::string sData;
    std::string sOut;
    SHOSTLOG tLog;
    bool bListen = false;
    SHOSTLISTEN tListen;
    for (int nArg = 1; nArg < argc; ++nArg)
    {
        long nValue = 0;
        if (std::strcmp(argv[nArg], "--listen") == 0 && nArg + 1 < argc)
        {
            if (!sHostParseListen(argv[++nArg], &tListen.tSettings))
            {
                return sHostUsage(argv[0]);
            }
            bListen = true;
        }
        else if (std::strcmp(argv[nArg], "--port-file") == 0 && nArg + 1 < argc)
        {
            tListen.sPortFile = argv[++nArg];
        }
        else if (std::strcmp(argv[nArg], "--workers") == 0 && nArg + 1 < argc &&
                 sHostParseNumber(argv[nArg + 1], 0, 64, &nValue))
        {
            tListen.nWorkers = static_cast<int>(nValue);
            ++nArg;
        }
        else if (std::strcmp(argv[nArg], "--max-connections") == 0 && nArg + 1 < argc &&
                 sHostParseNumber(argv[nArg + 1], 1, 65536, &nValue))
        {
            tListen.tSettings.nMaxConnections = static_cast<int>(nValue);
            ++nArg;
        }
        else if (std::strcmp(argv[nArg], "--data") == 0 && nArg + 1 < argc)
        {
            sData = argv[++nArg];
        }
        else if (std::strcmp(argv[nArg], "--out") == 0 && nArg + 1 < argc)
        {
            sOut = argv[++nArg];
        }
        else if (std::strcmp(argv[nArg], "--quiet-log") == 0)
        {
            tLog.bQuiet = true;
        }
        else if (std::strcmp(argv[nArg], "--print-log") == 0)
        {
            tLog.bPrint = true;
        }
        else if (std::strcmp(argv[nArg], "--log-file") == 0 && nArg + 1 < argc)
        {
            tLog.sFile = argv[++nArg];
        }
        else
        {
            return sHostUsage(argv[0]);
        }
    }
    if (bListen)
    {
        return sHostListenMain(sData, sOut, tLog, tListen) ? 0 : 1;
    }
    if (sData.empty() || sOut.empty())
    {
        return sHostUsage(argv[0]);
    }

    std::filesystem::create_directories(sOut);
    sHostStartLog(tLog);
    try
    {
        std::printf("Translating the rules tables of %s into %s\n", sData.c_str(), sOut.c_str());
        katest::BundledTables tTables(katest::BundledTables::Load::CompileOnly, sData, sOut);

        std::printf("Loading the compiled tables\n");
        DataTablesSetLoadObserver(&sHostTableLoaded);
        tTables.LoadCompiled();
        DataTablesSetLoadObserver(nullptr);
        std::printf("Loaded %d tables, %lld rows, %lld bytes in %.3f ms\n", sgtTotals.nTables,
                    sgtTotals.nRows, sgtTotals.nBytes, sgtTotals.dSeconds * 1000.0);
        sHostRunServer(tListen.nWorkers);
        sHostEndLog(tLog, "");
    }
    catch (const std::runtime_error& tError)
    {
        std::fprintf(stderr, "%s\n", tError.what());
        if (!tLog.bQuiet)
        {
            std::fprintf(stderr, "The server's log lines are in %s\n", tLog.sFile.c_str());
        }
        return 1;
    }
    return 0;
}
