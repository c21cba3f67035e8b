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
// A server reuses the translated tables of an earlier start while the text
// files and the programs are those they were made from; with --local it runs
// without a host callback table, and characters live in its save folder.
//
// What it writes goes under the build folder unless told otherwise: the
// translated tables, the saves and the log (see --help).
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <dlfcn.h>
#include <fcntl.h>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <memory>
#include <mutex>
#include <optional>
#include <pthread.h>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "KaCommon/DATATBLS/DataTbls.h"
#include "KaGame/GAME/Frame.h"
#include "KaGame/GAME/SrvHost.h"
#include "KaGame/GAME/SrvMonitor.h"
#include "KaGame/GAME/Task.h"
#include "KaGame/KaGameExports.h"
#include "Platform/KaNet/KaNetTcp.h"
#include "Platform/Palu/Palu.h"
#include "Platform/Tessel/Tessel.h"
#include "support/BundledTables.h"
#include "support/GameHost.h"
#include "support/JoinErrorText.h"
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

// The folder the host writes into unless told otherwise (under the build
// folder, never the checkout), and the data folder it reads by default.
const std::filesystem::path sgcHostHome = KA_HOST_HOME_DEFAULT;
const std::filesystem::path sgcHostData = KA_HOST_DATA_DEFAULT;

// The host's folders: the tables as text, their translated form and the
// character saves.
struct SHOSTFOLDERS
{
    std::filesystem::path tData = sgcHostData;
    std::filesystem::path tTables = sgcHostHome / "tables";
    std::filesystem::path tSaves = sgcHostHome / "saves";
};

// Where the server's log lines go: a file (kalog.txt in the host's folder
// unless --log-file says otherwise), the terminal too with --print-log,
// nowhere with --quiet-log. Lines about the settings file are always shown.
struct SHOSTLOG
{
    std::string sFile = (sgcHostHome / "kalog.txt").string();
    bool bPrint = false;
    bool bQuiet = false;
};

std::atomic<long long> sgnLogLines{0};

bool sHostStartsWith(const char* szLine, const char* szStart)
{
    return std::strncmp(szLine, szStart, std::strlen(szStart)) == 0;
}

// Whether a log line tells of a settings file or value the server could not use.
bool sHostIsSettingsLine(const char* szLine)
{
    return sHostStartsWith(szLine, "Settings file ") || sHostStartsWith(szLine, "Setting ");
}

// A log line as a server without a host callback table (--local) logs it:
// with the callback table the host's log function puts each server line's
// level in front; the level of the lines that reach the log without one is
// taken off, so that the same lines are shown either way.
const char* sHostServerLine(const char* szLine)
{
    static const std::string sLevel = std::to_string(SRVLOG_LEVEL_PALU) + " ";
    return sHostStartsWith(szLine, sLevel.c_str()) ? szLine + sLevel.size() : szLine;
}

// Whether a server log line tells of a character that was not saved or a
// client whose join was refused: the operator hears of these at once.
bool sHostIsLossLine(const char* szLine)
{
    return sHostStartsWith(szLine, "[SAVE ERROR] ") ||
           sHostStartsWith(szLine, "Unable to open player save file ") ||
           sHostStartsWith(szLine, "[JOIN ERROR] ");
}

// A log line as the terminal shows it: a refused join's line gets what its
// join error means beside the number.
std::string sHostShownLine(const char* szLine)
{
    constexpr const char* szError = ": join error ";
    const char* szCode =
        std::strstr(szLine, "[JOIN ERROR] ") != nullptr ? std::strstr(szLine, szError) : nullptr;
    if (szCode == nullptr)
    {
        return szLine;
    }
    const auto dwCode = static_cast<uint32_t>(std::strtoul(szCode + std::strlen(szError), nullptr, 10));
    return std::string(szLine) + " (" + katest::JoinErrorMeaning(dwCode) + ")";
}

// Called under the log's lock.
void sHostLogLine(const char* szLine, void* pContext)
{
    const auto* ptLog = static_cast<const SHOSTLOG*>(pContext);
    if (!ptLog->bQuiet)
    {
        ++sgnLogLines;
    }
    if (ptLog->bPrint && !ptLog->bQuiet)
    {
        std::fprintf(stderr, "[log] %s\n", sHostShownLine(szLine).c_str());
    }
    else if (const char* szServerLine = sHostServerLine(szLine); sHostIsLossLine(szServerLine))
    {
        std::fprintf(stderr, "kahost: %s\n", sHostShownLine(szServerLine).c_str());
    }
    else if (sHostIsSettingsLine(szLine))
    {
        // The settings are read again for every game: each complaint is shown once.
        static std::set<std::string> stShown;
        if (stShown.insert(szLine).second)
        {
            std::fprintf(stderr, "kahost: %s\n", szLine);
        }
    }
}

// Opens the log; answers why the log file cannot be written, or an empty text.
std::string sHostStartLog(const SHOSTLOG& tLog)
{
    if (!tLog.bQuiet)
    {
        std::error_code tError;
        const std::filesystem::path tFolder = std::filesystem::path(tLog.sFile).parent_path();
        if (!tFolder.empty())
        {
            std::filesystem::create_directories(tFolder, tError);
        }
        const int nError = PaluSetLogFile(tLog.sFile.c_str());
        if (nError != 0)
        {
            return "cannot write the log file " + tLog.sFile + ": " + std::strerror(nError);
        }
    }
    PaluSetLogSink(&sHostLogLine, const_cast<SHOSTLOG*>(&tLog));
    if (!tLog.bQuiet)
    {
        // A file that opens but takes no line (a full disk) stops the start
        // as one that cannot be opened does.
        PaluWriteLog("kahost (process %d) starts", static_cast<int>(getpid()));
        int nError = 0;
        if (PaluGetLogLinesLost(&nError) != 0)
        {
            PaluSetLogSink(nullptr, nullptr);
            PaluSetLogFile(nullptr);
            return "cannot write the log file " + tLog.sFile + ": " + std::strerror(nError);
        }
    }
    // The server reads kaserver.ini when it makes a game: read here once, a
    // file it cannot use is reported on the terminal at start.
    uint32_t dwValue = 0;
    TesselReadRegistryValue("Vorn", "PlayerPos", &dwValue);
    return {};
}

// The closing word on the log: how many lines went where.
void sHostEndLog(const SHOSTLOG& tLog, const char* szPrefix)
{
    PaluSetLogSink(nullptr, nullptr);
    if (tLog.bQuiet)
    {
        return;
    }
    int nError = 0;
    const long long nLost = PaluGetLogLinesLost(&nError);
    PaluSetLogFile(nullptr);
    const char* szPrinted = tLog.bPrint ? " (and were printed above)" : " (--print-log prints them here too)";
    if (nLost == 0)
    {
        std::printf("%s%lld server log lines are in %s%s\n", szPrefix, sgnLogLines.load(), tLog.sFile.c_str(),
                    szPrinted);
        return;
    }
    std::printf(
        "%s%lld server log lines went to %s%s, but %lld of them could not be written (the first: %s)\n",
        szPrefix, sgnLogLines.load(), tLog.sFile.c_str(), szPrinted, nLost, std::strerror(nError));
}

// A table the rules cannot use, or a translated file that cannot be written,
// ends the load with a fatal report that names the file (and the row) and why
// (printed just before this): the host then stops with one line of its own
// instead of the report's exit code.
std::string sgsHostDataFolder;

[[noreturn]] void sHostRefuseTables(const char*)
{
    std::fprintf(stderr,
                 "kahost: the rules tables of %s cannot be translated or used (see the line above); not "
                 "starting\n",
                 sgsHostDataFolder.c_str());
    std::fflush(nullptr);
    std::_Exit(1);
}

constexpr const char* HOST_TABLES_STAMP = "tables.stamp";

// A 64-bit FNV-1a hash of a file's bytes.
uint64_t sHostHashFile(const std::filesystem::path& tFile)
{
    std::ifstream tIn(tFile, std::ios::binary);
    if (!tIn)
    {
        throw std::runtime_error("cannot read " + tFile.string());
    }
    uint64_t qwHash = 0xCBF29CE484222325ULL;
    std::vector<char> vBlock(1 << 16);
    while (tIn.read(vBlock.data(), static_cast<std::streamsize>(vBlock.size())) || tIn.gcount() > 0)
    {
        for (std::streamsize i = 0; i < tIn.gcount(); ++i)
        {
            qwHash = (qwHash ^ static_cast<uint8_t>(vBlock[static_cast<size_t>(i)])) * 0x100000001B3ULL;
        }
    }
    return qwHash;
}

// What translated tables are made from, one line each: the programs that
// translate them (path, size, modification time) and every file below the
// data folder (its name there, size and a hash of its bytes), in name order.
// A file added, removed, changed or replaced by an older copy changes it,
// whatever the files' times. Empty when a program cannot be looked at.
std::string sHostTablesSource(const SHOSTFOLDERS& tFolders)
{
    std::error_code tError;
    std::vector<std::filesystem::path> vPrograms{std::filesystem::read_symlink("/proc/self/exe", tError)};
    Dl_info tLibrary{};
    if (dladdr(reinterpret_cast<void*>(&DataTablesLoadAll), &tLibrary) != 0 && tLibrary.dli_fname != nullptr)
    {
        vPrograms.emplace_back(tLibrary.dli_fname);
    }
    std::ostringstream tSource;
    for (const std::filesystem::path& tProgram : vPrograms)
    {
        const uintmax_t nSize = std::filesystem::file_size(tProgram, tError);
        const auto tBuilt =
            tError ? std::filesystem::file_time_type{} : std::filesystem::last_write_time(tProgram, tError);
        if (tError)
        {
            return {};
        }
        tSource << "program " << std::quoted(tProgram.string()) << " " << nSize << " "
                << tBuilt.time_since_epoch().count() << "\n";
    }
    std::vector<std::filesystem::path> vFiles;
    for (const auto& tEntry : std::filesystem::recursive_directory_iterator(tFolders.tData))
    {
        if (tEntry.is_regular_file())
        {
            vFiles.push_back(tEntry.path());
        }
    }
    std::sort(vFiles.begin(), vFiles.end());
    for (const std::filesystem::path& tFile : vFiles)
    {
        tSource << "file " << std::quoted(std::filesystem::relative(tFile, tFolders.tData).generic_string())
                << " " << std::filesystem::file_size(tFile) << " " << std::hex << sHostHashFile(tFile)
                << std::dec << "\n";
    }
    return tSource.str();
}

// Whether the tables translated at an earlier start can be loaded as they
// are: their stamp, written after a whole translation, holds what they were
// made from, and that is what there is now.
bool sHostTablesFresh(const std::string& sSource, const SHOSTFOLDERS& tFolders)
{
    std::ifstream tStamp(tFolders.tTables / HOST_TABLES_STAMP, std::ios::binary);
    std::ostringstream tStamped;
    tStamped << tStamp.rdbuf();
    return !sSource.empty() && tStamp.is_open() && tStamped.str() == sSource;
}

// Loads the rules tables for a server: from the translated tables of an
// earlier start when they are fresh, else translated again (the stamp goes
// last, so a translation cut short is done again at the next start).
void sHostLoadTables(const SHOSTFOLDERS& tFolders, std::optional<katest::BundledTables>* ptTables)
{
    if (!std::filesystem::is_directory(tFolders.tData))
    {
        throw std::runtime_error("the data folder " + tFolders.tData.string() + " does not exist");
    }
    sgsHostDataFolder = tFolders.tData.string();
    PaluSetFatalHandler(&sHostRefuseTables);
    // Taken before the translation, so a file changed meanwhile translates again.
    const std::string sSource = sHostTablesSource(tFolders);
    if (sHostTablesFresh(sSource, tFolders))
    {
        ptTables->emplace(katest::BundledTables::Load::Compiled, tFolders.tData, tFolders.tTables);
        std::printf("kahost: tables loaded from %s (translated at an earlier start)\n",
                    tFolders.tTables.string().c_str());
    }
    else
    {
        std::filesystem::create_directories(tFolders.tTables);
        std::filesystem::remove(tFolders.tTables / HOST_TABLES_STAMP);
        std::printf("kahost: translating the tables of %s into %s\n", tFolders.tData.string().c_str(),
                    tFolders.tTables.string().c_str());
        std::fflush(stdout);
        ptTables->emplace(katest::BundledTables::Load::Normal, tFolders.tData, tFolders.tTables);
        // A stamp that cannot be written whole is not left: the tables serve
        // this start and are translated again at the next.
        const std::filesystem::path tStamp = tFolders.tTables / HOST_TABLES_STAMP;
        const int nError = PaluWriteWholeFile(tStamp.c_str(), sSource.data(), sSource.size());
        if (nError != 0)
        {
            std::fprintf(stderr,
                         "kahost: cannot write %s: %s; the tables will be translated again at the next "
                         "start\n",
                         tStamp.c_str(), std::strerror(nError));
        }
        std::printf("kahost: tables loaded\n");
    }
    PaluSetFatalHandler(nullptr);
}

// The save folder: created when missing, never removed. Where characters are
// saved into it (bFileSaves), a file is made in it and removed again, so that
// a folder the server cannot write stops the start instead of losing every
// save. Answers why it cannot be used, or an empty text.
std::string sHostUseSaveFolder(const std::filesystem::path& tSaves, bool bFileSaves)
{
    std::error_code tError;
    std::filesystem::create_directories(tSaves, tError);
    if (tError || !std::filesystem::is_directory(tSaves))
    {
        return "cannot make the save folder " + tSaves.string() + ": " +
               (tError ? tError.message() : "it is not a folder");
    }
    if (bFileSaves)
    {
        const std::filesystem::path tProbe = tSaves / (".kahost-probe-" + std::to_string(::getpid()));
        const int nProbe = ::open(tProbe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (nProbe < 0)
        {
            return "cannot make a file in the save folder " + tSaves.string() + ": " + std::strerror(errno);
        }
        ::close(nProbe);
        std::filesystem::remove(tProbe, tError);
    }
    PaluSetSavePath(tSaves.c_str());
    return {};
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
// fraction of that in real time. Answers how many clients were not refused
// their join.
size_t sHostRunServer(int nWorkers)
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
    const std::vector<std::string> vLeaves = katest::HostCallbacks::Leaves();
    SrvShutdownAllGames();
    // A client told that its join failed is heard leaving too: it is counted
    // apart from those that joined.
    std::set<std::string> tRefused;
    for (const katest::ScriptedClient& tClient : vClients)
    {
        if (katest::TakeJoinError(tClient.Id()) >= 0)
        {
            tRefused.insert(tClient.Name());
        }
    }
    const auto nJoinedAndLeft =
        std::count_if(vLeaves.begin(), vLeaves.end(),
                      [&tRefused](const std::string& sName) { return tRefused.count(sName) == 0; });
    std::printf("Server ran %u s: %lld game frames of %d games, %.3f ms of frame work; %td of %zu clients "
                "joined and left, %zu joins refused; shut down %d games\n",
                HOST_DEMO_SECONDS, nFrames, HOST_DEMO_GAMES, static_cast<double>(nNanos) / 1e6,
                nJoinedAndLeft, vClients.size(), tRefused.size(), nGamesLeft);
    return vClients.size() - tRefused.size();
}

void sHostUsage(std::FILE* pOut)
{
    const std::string sHome = sgcHostHome.string();
    std::fprintf(
        pOut,
        "usage: kahost [--data DIR] [--tables DIR] [--saves DIR] [--workers N] [log options]\n"
        "         the demo: translates the tables, loads them back and plays 3 scripted clients in each\n"
        "         of 4 games for 4 seconds on a set clock\n"
        "       kahost --listen ADDR:PORT [--port-file F] [--workers N] [--max-connections N] [--local]\n"
        "              [--data DIR] [--tables DIR] [--saves DIR] [log options]\n"
        "         a server over TCP until SIGINT (Ctrl-C) or SIGTERM; ADDR is an IPv4 address or\n"
        "         localhost (127.0.0.1), port 0 picks a free port. --local, --port-file and\n"
        "         --max-connections are for a server only: without --listen they are refused\n"
        "  --data DIR         the rules tables as text (default %s)\n"
        "  --tables DIR       their translated form (default %s/tables; --out is the same); a server\n"
        "                     reuses it while the programs and every file of the data folder are\n"
        "                     those it was translated from (a file added, removed or changed, even\n"
        "                     to an older copy, translates them again)\n"
        "  --saves DIR        the characters of --local games (default %s/saves; made when missing,\n"
        "                     never removed; a save is written whole or not at all). With --local\n"
        "                     a folder in which no file can be made stops the start, and a save\n"
        "                     that fails is shown on the terminal when it fails\n"
        "  --local            no host callback table: a client that creates a game of type 0 or 3 plays\n"
        "                     the character of its name from the save folder (a new one the first time)\n"
        "                     and it is saved there; clients join game 1 only. A refused join is shown\n"
        "                     on the terminal with its join error and what the number means; a save\n"
        "                     that is there but cannot be read refuses the join (join error 14) and\n"
        "                     is kept. Without --local the host accepts join tokens of 1000 and up\n"
        "                     and keeps no characters\n"
        "  --port-file F      write the port listened on to F\n"
        "  --workers N        run the games on N worker threads fed by the task queues (0 to 64;\n"
        "                     past 32 workers share queues)\n"
        "  --max-connections N  at most N connections at once (1 to 65536)\n"
        "log options:\n"
        "  --log-file F       append the server's log lines to F (default %s/kalog.txt); a file that\n"
        "                     cannot be written stops the start\n"
        "  --print-log        print the server's log lines on the terminal too\n"
        "  --quiet-log        keep no log lines at all\n"
        "Lines of kaserver.ini (in the working folder) that the server cannot use, saves that fail\n"
        "and refused joins are shown on the terminal, with --local or without. Tables that the rules\n"
        "cannot use, or whose translation cannot be written, stop the start with the file (and row)\n"
        "and reason. A write past a file size limit (ulimit -f) fails as on a full disk: lost log\n"
        "lines are counted in the closing line, a failed save is shown and the last one kept.\n",
        sgcHostData.string().c_str(), sHome.c_str(), sHome.c_str(), sHome.c_str());
}

struct SHOSTLISTEN
{
    SKANETTCPSETTINGS tSettings;
    std::string sPortFile;
    int nWorkers = 0;
    bool bLocal = false;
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
    uint32_t dwAddress = 0;
    if (nColon == std::string::npos || !KaNetTcpParseAddress(sTarget.substr(0, nColon), &dwAddress) ||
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
    // A local server has no callback table: the server runs stand-alone.
    katest::HostCallbacks tCallbacks(!tListen.bLocal);
    katest::NetServer tServer;
    std::string sError;
    if (!tServer.Start(tListen.tSettings, &sError, tListen.nWorkers))
    {
        throw std::runtime_error("cannot listen: " + sError);
    }
    std::printf("kahost: listening on %s:%u%s\n", tListen.tSettings.sAddress.c_str(), tServer.Port(),
                tListen.bLocal ? " (local: characters are kept in the save folder)" : "");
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

bool sHostListenMain(const SHOSTFOLDERS& tFolders, const SHOSTLOG& tLog, const SHOSTLISTEN& tListen)
{
    // Blocked before any thread starts, so every thread inherits the mask.
    sigset_t tSignals;
    sigemptyset(&tSignals);
    sigaddset(&tSignals, SIGINT);
    sigaddset(&tSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &tSignals, nullptr);
    try
    {
        std::optional<katest::BundledTables> tTables;
        sHostLoadTables(tFolders, &tTables);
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

struct SHOSTOPTIONS
{
    SHOSTFOLDERS tFolders;
    SHOSTLOG tLog;
    SHOSTLISTEN tListen;
    bool bListen = false;
    bool bHelp = false;
};

// Reads the arguments into the options; answers what is wrong with them in
// one line, or an empty text.
std::string sHostParseArguments(int argc, char** argv, SHOSTOPTIONS* ptOptions)
{
    // The first option given that only a server takes.
    std::string sServerOption;
    for (int nArg = 1; nArg < argc; ++nArg)
    {
        const std::string sArg = argv[nArg];
        if (sArg == "--help" || sArg == "-h")
        {
            ptOptions->bHelp = true;
            continue;
        }
        if (sServerOption.empty() &&
            (sArg == "--local" || sArg == "--port-file" || sArg == "--max-connections"))
        {
            sServerOption = sArg;
        }
        if (sArg == "--quiet-log" || sArg == "--print-log" || sArg == "--local")
        {
            (sArg == "--quiet-log"   ? ptOptions->tLog.bQuiet
             : sArg == "--print-log" ? ptOptions->tLog.bPrint
                                     : ptOptions->tListen.bLocal) = true;
            continue;
        }
        static const std::set<std::string> stWithValue = {"--listen",          "--port-file", "--workers",
                                                          "--max-connections", "--data",      "--out",
                                                          "--tables",          "--saves",     "--log-file"};
        if (stWithValue.count(sArg) == 0)
        {
            return "unknown argument '" + sArg + "'";
        }
        if (nArg + 1 >= argc)
        {
            return sArg + " needs a value";
        }
        const char* szValue = argv[++nArg];
        long nValue = 0;
        if (sArg == "--listen")
        {
            if (!sHostParseListen(szValue, &ptOptions->tListen.tSettings))
            {
                const std::string sTarget = szValue;
                return "--listen needs ADDR:PORT (an IPv4 address or localhost, a port from 0 to 65535), not "
                       "'" +
                       sTarget + "'";
            }
            ptOptions->bListen = true;
        }
        else if (sArg == "--workers" || sArg == "--max-connections")
        {
            const bool bWorkers = sArg == "--workers";
            const long nMin = bWorkers ? 0 : 1;
            const long nMax = bWorkers ? 64 : 65536;
            if (!sHostParseNumber(szValue, nMin, nMax, &nValue))
            {
                return sArg + " needs a whole number from " + std::to_string(nMin) + " to " +
                       std::to_string(nMax) + ", not '" + szValue + "'";
            }
            (bWorkers ? ptOptions->tListen.nWorkers : ptOptions->tListen.tSettings.nMaxConnections) =
                static_cast<int>(nValue);
        }
        else if (szValue[0] == '\0')
        {
            return sArg + " needs a value";
        }
        else if (sArg == "--port-file")
        {
            ptOptions->tListen.sPortFile = szValue;
        }
        else if (sArg == "--data")
        {
            ptOptions->tFolders.tData = szValue;
        }
        else if (sArg == "--out" || sArg == "--tables")
        {
            ptOptions->tFolders.tTables = szValue;
        }
        else if (sArg == "--saves")
        {
            ptOptions->tFolders.tSaves = szValue;
        }
        else
        {
            ptOptions->tLog.sFile = szValue;
        }
    }
    if (!ptOptions->bListen && !sServerOption.empty() && !ptOptions->bHelp)
    {
        return sServerOption + " is for a server: it needs --listen ADDR:PORT";
    }
    return {};
}

// The demo: translates the tables, loads them back with a status line for
// each, then runs the scripted clients on a set clock.
int sHostDemoMain(const SHOSTOPTIONS& tOptions)
{
    const SHOSTFOLDERS& tFolders = tOptions.tFolders;
    try
    {
        std::filesystem::create_directories(tFolders.tTables);
        sgsHostDataFolder = tFolders.tData.string();
        PaluSetFatalHandler(&sHostRefuseTables);
        std::printf("Translating the rules tables of %s into %s\n", tFolders.tData.string().c_str(),
                    tFolders.tTables.string().c_str());
        katest::BundledTables tTables(katest::BundledTables::Load::CompileOnly, tFolders.tData,
                                      tFolders.tTables);

        std::printf("Loading the compiled tables\n");
        DataTablesSetLoadObserver(&sHostTableLoaded);
        tTables.LoadCompiled();
        DataTablesSetLoadObserver(nullptr);
        PaluSetFatalHandler(nullptr);
        std::printf("Loaded %d tables, %lld rows, %lld bytes in %.3f ms\n", sgtTotals.nTables,
                    sgtTotals.nRows, sgtTotals.nBytes, sgtTotals.dSeconds * 1000.0);
        const size_t nJoined = sHostRunServer(tOptions.tListen.nWorkers);
        sHostEndLog(tOptions.tLog, "");
        if (nJoined == 0)
        {
            std::fprintf(stderr, "kahost: every join was refused; the demo played nothing\n");
            return 1;
        }
    }
    catch (const std::exception& tError)
    {
        std::fprintf(stderr, "kahost: %s\n", tError.what());
        if (!tOptions.tLog.bQuiet)
        {
            std::fprintf(stderr, "kahost: the server's log lines are in %s\n", tOptions.tLog.sFile.c_str());
        }
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // A write past a file size limit (ulimit -f, a service's limit) fails
    // with EFBIG instead of ending the process: the log counts the lines it
    // lost, a save that fails is reported and the last one kept.
    std::signal(SIGXFSZ, SIG_IGN);
    SHOSTOPTIONS tOptions;
    const std::string sError = sHostParseArguments(argc, argv, &tOptions);
    if (!sError.empty())
    {
        std::fprintf(stderr, "kahost: %s\n", sError.c_str());
        sHostUsage(stderr);
        return 2;
    }
    if (tOptions.bHelp)
    {
        sHostUsage(stdout);
        return 0;
    }
    // A log that cannot be written or a save folder that cannot take the
    // saves of a local server stops the start with one line.
    std::string sRefusal = sHostStartLog(tOptions.tLog);
    if (sRefusal.empty())
    {
        sRefusal = sHostUseSaveFolder(tOptions.tFolders.tSaves, tOptions.tListen.bLocal);
    }
    if (!sRefusal.empty())
    {
        std::fprintf(stderr, "kahost: %s; not starting\n", sRefusal.c_str());
        return 1;
    }
    if (tOptions.bListen)
    {
        return sHostListenMain(tOptions.tFolders, tOptions.tLog, tOptions.tListen) ? 0 : 1;
    }
    return sHostDemoMain(tOptions);
}
