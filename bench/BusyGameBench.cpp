// Busy games: eight players, one of each class and a second of the first,
// join a host game through the scripted system messages with new characters
// and reach the town. For the field scenes they then grow to level 12 (the
// experience of kills: the level of the field's monsters) and, through the
// client, spend their stat points (0x3A: what their skills need, the rest on
// vitality) and learn three class skills each with what those require (0x3B);
// then they are warped to the field level next to the town, whose rooms fill
// with monsters from the level's region as they come into view. There the
// players fight as their clients drive them, and what they do lands: blows,
// arrows and skills hurt, monsters die, drop their treasure and give their
// killers experience (the players rise as they play), players fall, are
// revived in town by their client and come back to loot their corpses.
//
// Every frame, before the game's step and outside the timed part, each
// game's clients look at what the server told them (so the bench counts the
// players that fell, the monsters that died, the items that fell to the
// ground and which skill uses started) and choose their commands, as a
// client's machine would. A player sends nothing while an action of its
// runs; a dead player sends the revive command (0x41); back in the field it
// clicks its corpse (0x13) until its belongings are back. Otherwise:
// - town: the players walk about their spots (0x01), a player every fourth
//   frame in turn;
// - field: likewise, but a player strikes the nearest monster in reach
//   with its plain blow (0x06) instead of walking;
// - field with arrows: as the field, and the players loose arrows at the
//   nearest monsters that an arrow reaches (no ground that stops missiles
//   between them) until 240 are in flight, at most 24 more a frame;
// - skills: a player near a monster uses the next of its three skills that
//   it can use now (mana, weapon, form, delay) and that suits the monster (a
//   blow only at one a few steps away, a missile only along a line nothing
//   stops): selected with 0x3C when it is not yet the right skill, used at
//   the monster with 0x0D (the server walks it into reach), again as soon as
//   the use is over; a use that did not start makes it walk first; with no
//   skill at hand it strikes or walks in its turn.
// In the field scenes the harness refills the field: when monsters died, as
// many new ones of the field's classes come near a player before the next
// frame, so that the field keeps the living monsters it had when the warm-up
// ended (or a scene's count); and a player revived in town is brought back
// to the field (for its walk). That work, and making the arrows (until the
// bow skills are driven through the client), is the server's: it runs in the
// timed part right before the game's frame, on the game's worker when there
// are workers.
//
// Scenes of one game (town, field, field with arrows, skills) run on the
// benchmark thread: a timed step advances the clock, pumps the network (the
// clients' commands), does the harness's due work, runs the game's frame and
// its send step. Many field or skills games (64, 256, 1024) run on 1, 2 or 4
// workers fed by the task queues while this thread pumps the network; so do
// many games with arrows (256, 1024) on 1 or 2 workers. Two more one-game
// scenes, with skills and with arrows, keep the monsters of the field at a
// given count (40, 200: more of the level's classes about the players), so
// that the cost of a frame can be set against its monsters.
//
// items_per_second is game frames a second. For one game the CPU time is that
// of one game frame (the pump, the commands' dispatch, the frame and its send
// step); with workers worker_cpu_us_per_game_frame is their CPU time per game
// frame, which includes the commands' dispatch: the pump on this thread only
// queues each command in its game's inbox, and the game's worker dispatches
// it at the start of the game's next frame. Between pumps this thread sleeps.
// What the clients met in the timed frames is counted per game frame:
// deaths_per_game_frame (players that fell), kills_per_game_frame (monsters
// that died), drops_per_game_frame (items that fell to the ground),
// casts_per_game_frame (class skills used through the client) and
// starts_per_game_frame (of those, the uses whose skill started). The
// machine may be shared: compare figures of one run. BUSY_SEED in the
// environment picks other game layouts, BUSY_FRAMES other counts of timed
// frames (for a profiler: an instruction count under callgrind with
// --toggle-collect='*TimedStep*' is that of the timed frames alone), and
// BUSY_COLD=MB reads that many megabytes before each timed step, so that a
// game's records are in no cache when its frame starts, as when many games
// run: cold_step_us is then the wall time of a timed step (one game shows
// what a frame costs at 1024 games, repeatably and without workers). The
// one-game scenes show the digest of what their clients were sent (label and
// sent_digest): the same for code that behaves the same.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "KaCommon/DATATBLS/DataTbls.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/GAME/Client.h"
#include "KaGame/GAME/Frame.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/GAME/SrvHost.h"
#include "KaGame/GAME/SrvMonitor.h"
#include "KaGame/GAME/SrvNetwork.h"
#include "KaGame/GAME/Task.h"
#include "KaGame/UNIT/SUnit.h"
#include "Platform/KaNet/KaNet.h"
#include "bench/BusyGame/BusyClients.h"
#include "support/BundledTables.h"
#include "support/GameHost.h"
#include "support/ScriptedClient.h"

namespace
{

int sgnSeed = std::getenv("BUSY_SEED") ? std::atoi(std::getenv("BUSY_SEED")) : 1;
int sgnFrames = std::getenv("BUSY_FRAMES") ? std::atoi(std::getenv("BUSY_FRAMES")) : 0;
int sgnColdMegabytes = std::getenv("BUSY_COLD") ? std::atoi(std::getenv("BUSY_COLD")) : 0;

// The timed frames of a benchmark: BUSY_FRAMES, else nDefault.
int sFrames(int nDefault)
{
    return sgnFrames > 0 ? sgnFrames : nDefault;
}
// Frames a join may take, frames for the players to learn their skills, and
// frames in the field before the timing starts (the monsters close in
// meanwhile).
constexpr int BUSY_JOIN_FRAMES = 100;
constexpr int BUSY_LEARN_FRAMES = 2;
constexpr int BUSY_WARM_FRAMES = 100;
// Games of the short round that runs before the measured one on workers.
constexpr int BUSY_FIRST_ROUND_GAMES = 16;
// What the clients were sent is taken every this many steps, outside the
// timing; pings keep them alive (every 10 s of game time).
constexpr int BUSY_DRAIN_STEPS = 4;
constexpr int BUSY_PING_STEPS = 250;
constexpr auto BUSY_STEP_LIMIT = std::chrono::seconds(30);
// While the workers run a step, the network is pumped this often.
constexpr auto BUSY_PUMP_PERIOD = std::chrono::milliseconds(2);

std::string sLetterName(uint32_t dwClientId)
{
    std::string sName = "B";
    for (uint32_t dwRest = dwClientId; dwRest != 0; dwRest /= 26)
    {
        sName.push_back(static_cast<char>('a' + dwRest % 26));
    }
    return sName;
}

int64_t sThreadNanos()
{
    timespec tNow{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &tNow);
    return static_cast<int64_t>(tNow.tv_sec) * 1000000000 + tNow.tv_nsec;
}

template <typename FN> void sForEachUnit(SGAMEDATA* ptGame, int32_t eKind, FN&& fn)
{
    for (SUNIT* ptBucket : ptGame->ptUnitLists[eKind])
    {
        for (SUNIT* ptUnit = ptBucket; ptUnit != nullptr; ptUnit = ptUnit->ptGameListNext)
        {
            fn(ptUnit);
        }
    }
}

// A worker's figures, on a cache line of its own.
struct alignas(64) SBUSYWORKER
{
    std::atomic<int64_t> nFrames{0};
    std::atomic<int64_t> nNanos{0};
};

// Busy games and whatever runs them: the benchmark thread alone, or workers
// fed by the task queues.
class CBusyWorld
{
public:
    // nMonsters: the living monsters a game keeps in the field, 0 as many as
    // it holds when the warm-up ends.
    CBusyWorld(int nGames, int nWorkers, EBusyScene eScene, int nMonsters = 0)
        : m_nWorkers(nWorkers), m_eScene(eScene), m_nMonsters(nMonsters)
    {
        for (int nWorker = 0; nWorker < nWorkers; ++nWorker)
        {
            // The queues exist before the games, so every game is queued as it is made.
            m_vSlots.push_back(TaskCreateQueue());
        }
        m_vGames.resize(static_cast<size_t>(MAX_GAMES) + 1);
        uint32_t dwClientId = 0;
        for (int nGame = 0; nGame < nGames; ++nGame)
        {
            auto pGame = std::make_unique<SBUSYGAME>();
            // Each game its own layout, the same in every run.
            SrvSetFixedSeed(sgnSeed + nGame);
            pGame->wGameId = m_tHost.CreateGame("busy");
            pGame->dwKey = SrvGetSlotKey(pGame->wGameId);
            pGame->dwRandom = static_cast<uint32_t>(nGame + 1);
            for (int nPlayer = 0; nPlayer < BUSY_PLAYERS; ++nPlayer)
            {
                katest::JoinRequest tJoin;
                tJoin.dwToken = katest::HostCallbacks::TokenFor(++dwClientId);
                tJoin.wGameId = pGame->wGameId;
                tJoin.bClass = static_cast<uint8_t>(nPlayer % BUSY_CLASSES);
                tJoin.sCharName = sLetterName(dwClientId);
                katest::SendSystem(dwClientId, katest::SysJoin(tJoin));
                pGame->tPlayers[static_cast<size_t>(nPlayer)].dwClientId = dwClientId;
                m_vClients.push_back(dwClientId);
            }
            SrvPumpNetwork();
            for (const SBUSYPLAYER& tPlayer : pGame->tPlayers)
            {
                katest::SendSystem(tPlayer.dwClientId, katest::SysByte(KaCLTSYS_JOINACT));
            }
            SrvPumpNetwork();
            m_vGames[pGame->wGameId] = std::move(pGame);
        }
        m_nGames = nGames;
        m_nAwake = nWorkers;
        for (int nWorker = 0; nWorker < nWorkers; ++nWorker)
        {
            m_vThreads.emplace_back(&CBusyWorld::Work, this, nWorker);
        }
    }

    ~CBusyWorld()
    {
        {
            const std::lock_guard tLock(m_tGateLock);
            m_bStop = true;
        }
        m_tGate.notify_all();
        for (std::thread& tThread : m_vThreads)
        {
            tThread.join();
        }
        if (m_nWorkers > 0)
        {
            TaskFreeQueues();
        }
    }
    CBusyWorld(const CBusyWorld&) = delete;
    CBusyWorld& operator=(const CBusyWorld&) = delete;

    // Frames until every client is in its game, then to the field, then the
    // warm-up frames. An empty text when all went well.
    std::string Prepare()
    {
        for (int nFrame = 0; nFrame < BUSY_JOIN_FRAMES && InGame() < m_vClients.size(); ++nFrame)
        {
            if (!Step())
            {
                return "a join step did not run every game";
            }
            Drain(false);
        }
        if (InGame() != m_vClients.size())
        {
            return "only " + std::to_string(InGame()) + " of " + std::to_string(m_vClients.size()) +
                   " clients reached their games";
        }
        if (m_eScene != EBusyScene::Town)
        {
            // The players grow and learn their skills in town.
            ForEachGame([&](SGAMEDATA* ptGame, SBUSYGAME& tGame) { BusyGrowPlayers(ptGame, tGame); });
            for (int nFrame = 0; nFrame < BUSY_LEARN_FRAMES; ++nFrame)
            {
                if (!Step())
                {
                    return "a learning step did not run every game";
                }
                Drain(false);
            }
        }
        std::string sPlaced;
        ForEachGame(
            [&](SGAMEDATA* ptGame, SBUSYGAME& tGame)
            {
                if (std::string sError = BusyPlacePlayers(ptGame, tGame, m_eScene); !sError.empty())
                {
                    sPlaced = std::move(sError);
                }
            });
        if (!sPlaced.empty())
        {
            return sPlaced;
        }
        for (int nFrame = 0; nFrame < BUSY_WARM_FRAMES; ++nFrame)
        {
            if (!Step())
            {
                return "a warm-up step did not run every game (" + std::to_string(m_nRun.load()) +
                       " frames run, " + std::to_string(InGame()) + " clients in game)";
            }
            Drain(nFrame % BUSY_DRAIN_STEPS == 0);
        }
        ForEachGame([&](SGAMEDATA* ptGame, SBUSYGAME& tGame)
                    { BusyKeepMonsters(ptGame, tGame, m_nMonsters); });
        if (m_nMonsters > 0)
        {
            // The added monsters close in like the level's did.
            for (int nFrame = 0; nFrame < BUSY_WARM_FRAMES; ++nFrame)
            {
                if (!Step())
                {
                    return "a warm-up step with the added monsters did not run every game";
                }
                Drain(nFrame % BUSY_DRAIN_STEPS == 0);
            }
        }
        return InGame() == m_vClients.size() ? std::string() : "clients were dropped in the field";
    }

    // One frame of every game: the clock moves on 40 ms; the network is
    // pumped (the clients' commands) and every game runs its frame and send
    // step. False when a step did not run every game in time.
    bool Step()
    {
        if (!m_bClientsActed)
        {
            ClientsAct();
        }
        m_bClientsActed = false;
        Win32AdvanceClock(SrvGetFramePeriod());
        SrvPumpNetwork();
        if (m_nWorkers == 0)
        {
            ForEachGame(
                [&](SGAMEDATA* ptGame, SBUSYGAME& tGame)
                {
                    if (tGame.bServerDue)
                    {
                        tGame.bServerDue = false;
                        BusyServerPart(ptGame, tGame);
                    }
                });
            SrvProcessAllGames(1);
            SrvSendAllMsgs(0, 0);
            return true;
        }
        const int64_t nBefore = m_nRun.load();
        {
            // The workers are through what was due before (the games' first frames).
            std::unique_lock tLock(m_tGateLock);
            m_tDone.wait(tLock, [&] { return m_nAwake == 0; });
            m_nAwake = m_nWorkers;
            ++m_nGeneration;
        }
        m_tGate.notify_all();
        // The clients' commands that come meanwhile are pumped now and then;
        // in between this thread sleeps until every worker is through (a game
        // that lags runs more than one frame).
        const auto tLimit = std::chrono::steady_clock::now() + BUSY_STEP_LIMIT;
        for (;;)
        {
            SrvPumpNetwork();
            std::unique_lock tLock(m_tGateLock);
            if (m_tDone.wait_for(tLock, BUSY_PUMP_PERIOD, [&] { return m_nAwake == 0; }))
            {
                return m_nRun.load() - nBefore >= m_nGames;
            }
            if (std::chrono::steady_clock::now() > tLimit)
            {
                return false;
            }
        }
    }

    // A timed step: a function of its own, so that a profiler can take the
    // timed frames alone.
    [[gnu::noinline]] bool TimedStep() { return Step(); }

    // What every game's clients see and choose before the next step, on this
    // thread (while the workers wait), so that the timed part is the
    // server's (the clients read every monster and item of their game). What
    // the harness does in the server's place waits for the game's frame.
    void ClientsAct()
    {
        ForEachGame([&](SGAMEDATA* ptGame, SBUSYGAME& tGame)
                    { tGame.bServerDue = BusyClientsAct(ptGame, tGame, m_eScene); });
        m_bClientsActed = true;
    }

    // What the clients met since the last call (the games looked at once
    // more, so that the last step is counted too).
    SBUSYCOUNTS TakeCounts()
    {
        SBUSYCOUNTS tAll;
        ForEachGame([&](SGAMEDATA* ptGame, SBUSYGAME& tGame)
                    { tAll += BusyTakeCounts(ptGame, tGame, m_eScene); });
        return tAll;
    }

    // Takes what the clients were sent; with bPing they also ping.
    void Drain(bool bPing)
    {
        for (const uint32_t dwClientId : m_vClients)
        {
            for (const uint8_t bByte : katest::TakeGameBytes(dwClientId))
            {
                m_dwSentDigest = (m_dwSentDigest ^ bByte) * 16777619u;
            }
            katest::TakeSystemMessages(dwClientId);
            if (bPing)
            {
                katest::SendSystem(dwClientId, katest::SysPing(GetTickCount(), 0));
            }
        }
    }

    // The workers' CPU nanoseconds and game frames since the last call.
    void TakeFigures(int64_t* pnNanos, int64_t* pnFrames)
    {
        *pnNanos = 0;
        *pnFrames = 0;
        for (SBUSYWORKER& tWorker : m_tWorkers)
        {
            *pnNanos += tWorker.nNanos.exchange(0);
            *pnFrames += tWorker.nFrames.exchange(0);
        }
    }

    // Monsters and missiles of all games now.
    void CountUnits(int64_t* pnMonsters, int64_t* pnMissiles)
    {
        *pnMonsters = 0;
        *pnMissiles = 0;
        ForEachGame(
            [&](SGAMEDATA* ptGame, SBUSYGAME&)
            {
                sForEachUnit(ptGame, UNITKIND_MONSTER,
                             [&](HUNIT hUnit)
                             { *pnMonsters += UnitGetRoom(hUnit) != nullptr && !SUnitIsDead(hUnit); });
                sForEachUnit(ptGame, UNITKIND_MISSILE, [&](HUNIT) { ++*pnMissiles; });
            });
    }

    int Games() const { return m_nGames; }

    // A digest of every byte the clients were sent (FNV-1a): the same for
    // code that behaves the same.
    uint32_t SentDigest() const { return m_dwSentDigest; }

private:
    template <typename FN> void ForEachGame(FN&& fn)
    {
        for (const std::unique_ptr<SBUSYGAME>& pGame : m_vGames)
        {
            if (pGame == nullptr)
            {
                continue;
            }
            SGAMEDATA* ptGame = SrvLockGameByKey(pGame->dwKey);
            if (ptGame != nullptr)
            {
                fn(ptGame, *pGame);
                SrvUnlockGame(ptGame);
            }
        }
    }

    size_t InGame()
    {
        size_t nInGame = 0;
        ForEachGame(
            [&](SGAMEDATA* ptGame, SBUSYGAME& tGame)
            {
                for (const SBUSYPLAYER& tPlayer : tGame.tPlayers)
                {
                    SCLIENT* ptClient = ClientGetFromId(ptGame, tPlayer.dwClientId);
                    nInGame += ptClient != nullptr && ClientGetState(ptClient) == CLIENTSTATE_INGAME &&
                               ClientGetPlayerUnit(ptClient, 0) != nullptr;
                }
            });
        return nInGame;
    }

    // A worker: runs the due tasks of its queue, then those of the others
    // (each game's harness work, frame and send step), then sleeps until the
    // next step.
    void Work(int nWorker)
    {
        const int32_t nSlot = m_vSlots[static_cast<size_t>(nWorker)];
        SBUSYWORKER& tFigures = m_tWorkers[static_cast<size_t>(nWorker)];
        uint64_t nSeen = 0;
        // The thread's CPU time is read as it wakes and before it sleeps
        // (reading it is a system call, too dear for every task).
        int64_t nAwake = sThreadNanos();
        for (;;)
        {
            // With nothing due on its own queue a worker takes a due task of
            // another, so that no worker idles while games wait.
            STASK* ptTask = nullptr;
            int32_t nFrom = nSlot;
            TaskPopDueTask(nSlot, &ptTask);
            for (size_t nOther = 1; ptTask == nullptr && nOther < m_vSlots.size(); ++nOther)
            {
                nFrom = m_vSlots[(static_cast<size_t>(nWorker) + nOther) % m_vSlots.size()];
                TaskPopDueTask(nFrom, &ptTask);
            }
            if (ptTask == nullptr)
            {
                tFigures.nNanos.fetch_add(sThreadNanos() - nAwake);
                std::unique_lock tLock(m_tGateLock);
                if (--m_nAwake == 0)
                {
                    m_tDone.notify_all();
                }
                m_tGate.wait(tLock, [&] { return m_bStop || m_nGeneration != nSeen; });
                if (m_bStop)
                {
                    return;
                }
                nSeen = m_nGeneration;
                tLock.unlock();
                nAwake = sThreadNanos();
                continue;
            }
            if (SGAMEDATA* ptGame = SrvLockGameByKey(ptTask->dwGameKey))
            {
                const std::unique_ptr<SBUSYGAME>& pGame = m_vGames[ptGame->wGameId];
                if (pGame != nullptr && pGame->bServerDue)
                {
                    pGame->bServerDue = false;
                    BusyServerPart(ptGame, *pGame);
                }
                SrvUnlockGame(ptGame);
            }
            sSrvTaskProcessGame(nFrom, ptTask);
            tFigures.nFrames.fetch_add(1);
            m_nRun.fetch_add(1);
        }
    }

    katest::GameHost m_tHost;
    katest::HostCallbacks m_tCallbacks;
    int m_nWorkers;
    EBusyScene m_eScene;
    int m_nMonsters;
    int m_nGames = 0;
    std::vector<std::unique_ptr<SBUSYGAME>> m_vGames; // by game id
    std::vector<uint32_t> m_vClients;
    std::vector<int32_t> m_vSlots;
    std::vector<std::thread> m_vThreads;
    std::array<SBUSYWORKER, 8> m_tWorkers;
    std::mutex m_tGateLock;
    std::condition_variable m_tGate;
    std::condition_variable m_tDone; // every worker found nothing due
    uint64_t m_nGeneration = 0;
    int m_nAwake = 0; // workers not yet through the step
    bool m_bStop = false;
    bool m_bClientsActed = false; // ClientsAct ran for the coming step
    std::atomic<int64_t> m_nRun{0};
    uint32_t m_dwSentDigest = 2166136261u;
};

// Resident bytes of the process, and those of them not backed by a file (the
// heap and stacks, without the code pages read in as code first runs).
struct SRESIDENT
{
    double dAll = 0;
    double dAnonymous = 0;
};

SRESIDENT sResidentBytes()
{
    SRESIDENT tResident;
    std::FILE* pFile = std::fopen("/proc/self/statm", "r");
    if (pFile == nullptr)
    {
        return tResident;
    }
    unsigned long nSize = 0;
    unsigned long nResident = 0;
    unsigned long nShared = 0;
    const int nRead = std::fscanf(pFile, "%lu %lu %lu", &nSize, &nResident, &nShared);
    std::fclose(pFile);
    if (nRead == 3)
    {
        const auto dPage = static_cast<double>(sysconf(_SC_PAGESIZE));
        tResident.dAll = static_cast<double>(nResident) * dPage;
        tResident.dAnonymous = static_cast<double>(nResident - std::min(nShared, nResident)) * dPage;
    }
    return tResident;
}

// Reads a line of every 64 bytes of the buffer.
void sReadThrough(const std::vector<char>& vBuffer)
{
    constexpr size_t sgcLine = 64;
    long nSum = 0;
    for (size_t nAt = 0; nAt < vBuffer.size(); nAt += sgcLine)
    {
        nSum += vBuffer[nAt];
    }
    benchmark::DoNotOptimize(nSum);
}

void sRunScene(benchmark::State& tState, EBusyScene eScene, int nGames, int nWorkers, int nMonsterCount = 0)
{
    const katest::BundledTables tTables;
    // Memory read before each timed step with BUSY_COLD (written once, so
    // that its pages are the process's own), made before the memory figures'
    // start so that they count the games alone.
    const std::vector<char> vCold(static_cast<size_t>(std::max(sgnColdMegabytes, 0)) << 20, 1);
    // The games' memory: resident_growth_mb while they run; after they all
    // ended, the process's size against its size before them, and the part
    // of the growth it still holds; the same for the memory not backed by a
    // file (anonymous_*), as code pages stay once read in.
    //
    // With workers the games are those of a server that has run games
    // before: a short round of a few games on as many workers comes first,
    // so that the start counts what a running server holds once (the game
    // code read in, the workers' stacks and allocator arenas), and the end
    // what the measured games leave. first_round_kept_mb is what that first
    // round left in the fresh process.
    const SRESIDENT tFresh = sResidentBytes();
    if (nWorkers > 0)
    {
        auto pFirst = std::make_unique<CBusyWorld>(std::min(nGames, BUSY_FIRST_ROUND_GAMES), nWorkers, eScene,
                                                   nMonsterCount);
        if (const std::string sError = pFirst->Prepare(); !sError.empty())
        {
            tState.SkipWithError(("first round: " + sError).c_str());
            return;
        }
    }
    const SRESIDENT tBefore = sResidentBytes();
    const double dBefore = tBefore.dAll;
    auto pWorld = std::make_unique<CBusyWorld>(nGames, nWorkers, eScene, nMonsterCount);
    CBusyWorld& tWorld = *pWorld;
    const std::string sError = tWorld.Prepare();
    if (!sError.empty())
    {
        tState.SkipWithError(sError.c_str());
        return;
    }
    int64_t nNanos = 0;
    int64_t nFrames = 0;
    tWorld.TakeFigures(&nNanos, &nFrames);
    tWorld.TakeCounts();
    int nStep = 0;
    std::chrono::steady_clock::duration tColdSteps{};
    for (auto _ : tState)
    {
        tState.PauseTiming();
        tWorld.ClientsAct();
        if (!vCold.empty())
        {
            sReadThrough(vCold);
        }
        tState.ResumeTiming();
        const auto tStart = std::chrono::steady_clock::now();
        if (!tWorld.TimedStep())
        {
            tState.SkipWithError("a step did not run every game");
            return;
        }
        tColdSteps += std::chrono::steady_clock::now() - tStart;
        if (++nStep % BUSY_DRAIN_STEPS == 0)
        {
            tState.PauseTiming();
            tWorld.Drain(nStep % BUSY_PING_STEPS < BUSY_DRAIN_STEPS);
            tState.ResumeTiming();
        }
    }
    tWorld.TakeFigures(&nNanos, &nFrames);
    const SBUSYCOUNTS tCounts = tWorld.TakeCounts();
    int64_t nMonsters = 0;
    int64_t nMissiles = 0;
    tWorld.CountUnits(&nMonsters, &nMissiles);
    tState.SetItemsProcessed(tState.iterations() * nGames);
    if (nWorkers > 0)
    {
        tState.counters["worker_cpu_us_per_game_frame"] =
            nFrames == 0 ? 0.0 : static_cast<double>(nNanos) / 1e3 / static_cast<double>(nFrames);
    }
    if (!vCold.empty() && nStep > 0)
    {
        tState.counters["cold_step_us"] =
            std::chrono::duration<double, std::micro>(tColdSteps).count() / static_cast<double>(nStep);
    }
    const double dGameFrames = static_cast<double>(tState.iterations()) * nGames;
    for (const auto& [szName, nCount] : {std::pair{"deaths_per_game_frame", tCounts.nDeaths},
                                         std::pair{"kills_per_game_frame", tCounts.nKills},
                                         std::pair{"drops_per_game_frame", tCounts.nDrops},
                                         std::pair{"casts_per_game_frame", tCounts.nCasts},
                                         std::pair{"starts_per_game_frame", tCounts.nStarts}})
    {
        tState.counters[szName] = dGameFrames > 0 ? static_cast<double>(nCount) / dGameFrames : 0.0;
    }
    tState.counters["monsters_per_game"] = static_cast<double>(nMonsters) / nGames;
    tState.counters["missiles_per_game"] = static_cast<double>(nMissiles) / nGames;
    if (nWorkers == 0)
    {
        // With workers the games' order of sending varies from run to run.
        tWorld.Drain(false);
        tState.counters["sent_digest"] = static_cast<double>(tWorld.SentDigest());
        char szDigest[32];
        std::snprintf(szDigest, sizeof(szDigest), "digest %08x", tWorld.SentDigest());
        tState.SetLabel(szDigest);
    }
    const SRESIDENT tRunning = sResidentBytes();
    const double dRunning = tRunning.dAll;
    pWorld.reset();
    const SRESIDENT tAfter = sResidentBytes();
    const double dAfter = tAfter.dAll;
    tState.counters["anonymous_end_percent_of_start"] =
        tBefore.dAnonymous > 0 ? 100.0 * tAfter.dAnonymous / tBefore.dAnonymous : 0.0;
    tState.counters["anonymous_kept_mb"] = (tAfter.dAnonymous - tBefore.dAnonymous) / 1048576.0;
    tState.counters["resident_growth_mb"] = (dRunning - dBefore) / 1048576.0;
    tState.counters["resident_end_percent_of_start"] = dBefore > 0 ? 100.0 * dAfter / dBefore : 0.0;
    tState.counters["resident_kept_percent"] =
        dRunning > dBefore ? 100.0 * std::max(0.0, dAfter - dBefore) / (dRunning - dBefore) : 0.0;
    if (nWorkers > 0)
    {
        tState.counters["first_round_kept_mb"] = (dBefore - tFresh.dAll) / 1048576.0;
    }
}

void BM_OneGameInTown(benchmark::State& tState)
{
    sRunScene(tState, EBusyScene::Town, 1, 0);
}
BENCHMARK(BM_OneGameInTown)->Iterations(sFrames(5000))->Unit(benchmark::kMicrosecond);

void BM_OneGameInTheField(benchmark::State& tState)
{
    sRunScene(tState, EBusyScene::Field, 1, 0);
}
BENCHMARK(BM_OneGameInTheField)->Iterations(sFrames(5000))->Unit(benchmark::kMicrosecond);

void BM_OneGameInTheFieldWithArrows(benchmark::State& tState)
{
    sRunScene(tState, EBusyScene::FieldWithArrows, 1, 0);
}
BENCHMARK(BM_OneGameInTheFieldWithArrows)->Iterations(sFrames(5000))->Unit(benchmark::kMicrosecond);

void BM_OneGameWithSkills(benchmark::State& tState)
{
    sRunScene(tState, EBusyScene::Skills, 1, 0);
}
BENCHMARK(BM_OneGameWithSkills)->Iterations(sFrames(5000))->Unit(benchmark::kMicrosecond);

// The cost of a frame by the monsters of the game (argument: monsters), with
// skills cast, and with arrows on top.
void BM_OneGameWithSkillsAndMonsters(benchmark::State& tState)
{
    sRunScene(tState, EBusyScene::Skills, 1, 0, static_cast<int>(tState.range(0)));
}
BENCHMARK(BM_OneGameWithSkillsAndMonsters)
    ->Arg(40)
    ->Arg(200)
    ->ArgName("monsters")
    ->Iterations(sFrames(1000))
    ->Unit(benchmark::kMicrosecond);

void BM_OneGameWithArrowsAndMonsters(benchmark::State& tState)
{
    sRunScene(tState, EBusyScene::FieldWithArrows, 1, 0, static_cast<int>(tState.range(0)));
}
BENCHMARK(BM_OneGameWithArrowsAndMonsters)
    ->Arg(40)
    ->Arg(200)
    ->ArgName("monsters")
    ->Iterations(sFrames(1000))
    ->Unit(benchmark::kMicrosecond);

// Arguments: games, workers.
void BM_FieldGamesOnWorkers(benchmark::State& tState)
{
    sRunScene(tState, EBusyScene::Field, static_cast<int>(tState.range(0)),
              static_cast<int>(tState.range(1)));
}
BENCHMARK(BM_FieldGamesOnWorkers)
    ->ArgsProduct({{64, 256, 1024}, {1, 2, 4}})
    ->ArgNames({"games", "workers"})
    ->Iterations(sFrames(50))
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// Arguments: games, workers.
void BM_ArrowGamesOnWorkers(benchmark::State& tState)
{
    sRunScene(tState, EBusyScene::FieldWithArrows, static_cast<int>(tState.range(0)),
              static_cast<int>(tState.range(1)));
}
BENCHMARK(BM_ArrowGamesOnWorkers)
    ->ArgsProduct({{256, 1024}, {1, 2}})
    ->ArgNames({"games", "workers"})
    ->Iterations(sFrames(50))
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// Arguments: games, workers.
void BM_SkillGamesOnWorkers(benchmark::State& tState)
{
    sRunScene(tState, EBusyScene::Skills, static_cast<int>(tState.range(0)),
              static_cast<int>(tState.range(1)));
}
BENCHMARK(BM_SkillGamesOnWorkers)
    ->ArgsProduct({{64, 256, 1024}, {1, 2, 4}})
    ->ArgNames({"games", "workers"})
    ->Iterations(sFrames(50))
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
