// The host side of the server for tests, benchmarks and the demo.
#include "support/GameHost.h"

#include <atomic>

#include "KaGame/GAME/Frame.h"
#include "KaGame/GAME/SCmdQueue.h"
#include "KaGame/GAME/SrvNetwork.h"
#include "support/PacketReader.h"
#include "Platform/KaNet/KaNet.h"

namespace katest
{

namespace
{

// One count for the whole program: the entries of every host add up in it, whichever table they
// belong to.
std::atomic<int> sgnLiveEntries{0};

SGAMEDATA* sCreateEntry(SGAMEDATATBL*, TSExplicitList*, int32_t, int32_t)
{
    // The server relies on zero-filled entries.
    auto* ptGame = static_cast<SGAMEDATA*>(PaluAllocMemory(sizeof(SGAMEDATA), __FILE__, __LINE__));
    if (ptGame != nullptr)
    {
        // A failed allocation hands back null uncounted, so the count matches the entries
        // sDeleteEntry still has to free.
        ++sgnLiveEntries;
    }
    return ptGame;
}

void sDeleteEntry(SGAMEDATATBL*, SGAMEDATA* ptGame)
{
    PaluFreeMemory(ptGame, __FILE__, __LINE__);
    --sgnLiveEntries;
}

constexpr SGAMETABLEOPS sgcOps = {&sDeleteEntry, &sCreateEntry};
constexpr uint32_t GAMEHOST_FIRST_MASK = 15;

} // namespace

GameHost::GameHost(bool bSetClock, uint32_t dwClock) : m_bSetClock(bSetClock), m_dwClock(dwClock)
{
    // The clock is set before the frame clock is reset and the driver first runs, so the time base
    // comes from dwClock.
    if (m_bSetClock)
    {
        Win32SetClock(dwClock);
    }
    KaNetReset();
    SrvResetFrameClock();
    GameTableInit(&m_tTable, &sgcOps, GAMEHOST_FIRST_MASK);
    SrvInitServer();
    SrvInstallGameTable(&m_tTable, &m_tTable);
    // The driver's first call only sets its time base: every Step then runs one frame.
    SrvProcessAllGames(1);
}

GameHost::~GameHost()
{
    // Games end while the table is still initialised; it is released only after the server has
    // shut down.
    SrvShutdownAllGames();
    SrvShutdownServer();
    // Callbacks, frame rate and fixed seed are server settings that outlive this object, so
    // without these calls the next host would inherit them.
    SrvInstallCallbacks(nullptr);
    SrvSetFramesPerSecond(SRV_DEFAULT_FPS);
    SrvSetFixedSeed(-1);
    GameTableRelease(&m_tTable);
    KaNetReset();
    if (m_bSetClock)
    {
        Win32UseRealClock();
    }
}

void GameHost::Reset()
{
    SrvShutdownAllGames();
    SrvInstallCallbacks(nullptr);
    SrvSetFramesPerSecond(SRV_DEFAULT_FPS);
    GameTableRelease(&m_tTable);
    KaNetReset();
    if (m_bSetClock)
    {
        // Undoes what the Steps added: from 1000000, three Steps of 40 end at 1000120, and this
        // goes back to 1000000.
        Win32SetClock(m_dwClock);
    }
    SrvResetFrameClock();
    GameTableInit(&m_tTable, &sgcOps, GAMEHOST_FIRST_MASK);
    SrvResetServer();
    SrvInstallGameTable(&m_tTable, &m_tTable);
    // Uses up the driver's first call again, as in the constructor.
    SrvProcessAllGames(1);
}

uint16_t GameHost::CreateGame(const char* szName, uint32_t dwFlags)
{
    uint16_t wGameId = 0;
    return SrvCreateNewEmptyGame(szName, "", "", dwFlags, 0, 0, 0, &wGameId) ? wGameId : 0;
}

void GameHost::Step(uint32_t dwMilliseconds)
{
    // The clock moves first so that the driver sees the new time; sending comes last so that what
    // the frame queued leaves in the same Step.
    Win32AdvanceClock(dwMilliseconds);
    SrvProcessAllGames(1);
    SrvSendAllMsgs(0, 0);
}

int GameHost::LiveEntries()
{
    return sgnLiveEntries;
}

void GameHost::StepFrames(int nFrames, uint32_t dwClientId)
{
    for (int nFrame = 0; nFrame < nFrames; ++nFrame)
    {
        Step(40);
        TakeServerCommands(dwClientId, nullptr);
    }
}

bool GameHost::StepUntilInGame(uint32_t dwClientId, int nFrames)
{
    for (int nFrame = 0; nFrame < nFrames; ++nFrame)
    {
        Step(40);
        for (const ServerCommand& tCommand : TakeServerCommands(dwClientId, nullptr))
        {
            if (tCommand[0] == SYSBYTE_IN_GAME)
            {
                // The rest of this batch has been taken too and is dropped with it.
                return true;
            }
        }
    }
    return false;
}

bool GameHost::Enter(const ScriptedClient& tClient, int nFrames)
{
    // The network is pumped after each request, so the server handles the join before the act
    // request is made. Neither result is checked: a refused join shows only as false after
    // nFrames, by default 50 * 40 = 2000 ms of clock.
    tClient.Join();
    SrvPumpNetwork();
    tClient.JoinAct();
    SrvPumpNetwork();
    return StepUntilInGame(tClient.Id(), nFrames);
}

} // namespace katest
