// One frame of a game, the frame driver and the send step.
#include "KaGame/GAME/Frame.h"

#include <atomic>

#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DUNGEON/Dungeon.h"
#include "KaCommon/ENVIRONMENT/Env.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/GAME/Arena.h"
#include "KaGame/GAME/Client.h"
#include "KaGame/GAME/Level.h"
#include "KaGame/GAME/ClientSave.h"
#include "KaGame/GAME/Event.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/QUESTS/QuestsServices.h"
#include "KaGame/GAME/SCmdQueue.h"
#include "KaGame/GAME/SrvJoin.h"
#include "KaGame/GAME/SrvNetwork.h"
#include "KaGame/PLAYER/PlayerServices.h"
#include "KaGame/UNIT/PlayerList.h"
#include "Platform/KaNet/KaNet.h"
#include "KaGame/UNIT/SUnit.h"
#include "KaGame/UNIT/SUnitInactive.h"
#include "KaGame/ITEMS/ItemsServices.h"
#include "KaGame/MONSTER/MonsterServices.h"
#include "KaGame/OBJECTS/ObjectServices.h"

namespace
{

// Ticks are compared with this top bit cleared. With a base of 0x7FFFFFF0 and a time of 0x10, the
// masked difference is 0x20, so 32 ms have passed although the clock wrapped in between.
constexpr uint32_t CLOCK_MASK = 0x7FFFFFFF;
constexpr uint32_t STATS_PERIOD_MS = 1000;
constexpr uint32_t PEAK_RESET_MS = 10000;
// The constants ending in FRAMES are divisors of the game's own frame counter, so a game that is
// not run does not come closer to its next quest, room, level or item pass.
constexpr uint32_t QUEST_TIMER_FRAMES = 20;
constexpr uint32_t ROOM_RELEASE_FRAMES = 12;
constexpr int32_t ROOM_IDLE_CHECKS = 10;
constexpr uint32_t LEVEL_FREE_FRAMES = 11;
constexpr uint32_t ITEM_EXPIRY_FRAMES = 1500;

// These values belong to the process and are shared by all games, hence the atomics. A separate
// flag goes with the frame base and with the send tick because zero is a valid tick and cannot
// mean "not set yet".
std::atomic<uint32_t> sgdwFrameBase{0};
std::atomic<bool> sgbFrameBaseSet{false};
std::atomic<uint32_t> sgdwLastSendTick{0};
std::atomic<bool> sgbSentOnce{false};
std::atomic<uint32_t> sgdwLastFramesPerSecond{SRV_DEFAULT_FPS};
std::atomic<size_t> sgnPeakPoolUsage{0};
std::atomic<uint32_t> sgdwPeakResetTick{0};

// Raw performance counter ticks, not milliseconds; only the difference of two readings means
// anything.
int64_t sCounter()
{
    LARGE_INTEGER tCounter{};
    QueryPerformanceCounter(&tCounter);
    return tCounter.QuadPart;
}

// Closes a measuring period once at least a second has passed and scales the count to the real
// length: 26 frames in 1040 ms give 26 * 1000 / 1040 = 25. The product is taken in 64 bits so that
// it cannot overflow.
void sUpdateStatistics(SGAMEDATA* ptGame)
{
    const uint32_t dwNow = GetTickCount();
    const uint32_t dwElapsed = TickElapsed(dwNow, ptGame->dwSecondStart);
    if (dwElapsed >= STATS_PERIOD_MS)
    {
        ptGame->dwFramesPerSecond =
            static_cast<uint32_t>(static_cast<uint64_t>(ptGame->dwFramesThisSecond) * 1000 / dwElapsed);
        ptGame->dwFramesThisSecond = 0;
        ptGame->dwSecondStart = dwNow;
        sgdwLastFramesPerSecond = ptGame->dwFramesPerSecond;
        const size_t nUse = PaluGetPoolUsage(ptGame->hMemPool);
        // After more than ten seconds the peak is replaced by the current use, even a lower one;
        // until then it can only rise. The samples of every game feed the same figure, so it is
        // the largest single pool and not a sum.
        if (TickElapsed(dwNow, sgdwPeakResetTick.load()) > PEAK_RESET_MS)
        {
            sgnPeakPoolUsage = nUse;
            sgdwPeakResetTick = dwNow;
        }
        else if (nUse > sgnPeakPoolUsage.load())
        {
            sgnPeakPoolUsage = nUse;
        }
    }
    // Counted after the period check, so the frame that closes a period is the first one of the
    // next.
    ++ptGame->dwFramesThisSecond;
}

// Releases the rooms no client has needed for ROOM_IDLE_CHECKS checks: their
// units are stored, parked or freed, then the room goes.
void sReleaseIdleRooms(SGAMEDATA* ptGame)
{
    for (SACT* ptAct : ptGame->ptAct)
    {
        if (ptAct == nullptr)
        {
            continue;
        }
        for (HROOM hRoom = ptAct->ptRoomFirst; hRoom != nullptr;)
        {
            // Read before the room can be freed, as its link goes with it.
            const HROOM hNext = hRoom->ptNextRoom;
            // The idle count stands first so that it is called for each room on each pass,
            // including a room that the second test would keep.
            if (DungeonCountRoomIdleFrames(hRoom) > ROOM_IDLE_CHECKS &&
                DungeonTestRoomCanUnTile(ptAct, hRoom))
            {
                // The units have to leave before the room is freed. Each next link is read first
                // because releasing a unit can take it off this list.
                for (HUNIT hUnit = hRoom->ptUnitFirst; hUnit != nullptr;)
                {
                    const HUNIT hNextUnit = hUnit->ptRoomNext;
                    SUnitInactiveReleaseUnit(ptGame, hUnit);
                    hUnit = hNextUnit;
                }
                DungeonFreeRoom(ptAct, hRoom);
            }
            hRoom = hNext;
        }
    }
}

void sFreeUnusedLevels(SGAMEDATA* ptGame)
{
    for (SACT* ptAct : ptGame->ptAct)
    {
        if (ptAct != nullptr)
        {
            DungeonFreeUnusedLevels(ptAct);
        }
    }
}

void sExpireItems(SGAMEDATA* ptGame)
{
    for (int32_t nAct = 0; nAct < SRV_NUM_ACTS; ++nAct)
    {
        ITEMSRemoveExpiredGroundItems(ptGame, nAct);
        SUnitInactiveExpireItems(ptGame, nAct);
    }
}

// Walks an act's rooms only when the act has its rooms-added flag set. The walk then covers the
// whole room list and not just the new rooms, so SrvActivateRoom has to cope with rooms that are
// already active.
void sActivateRooms(SGAMEDATA* ptGame)
{
    for (SACT* ptAct : ptGame->ptAct)
    {
        if (ptAct == nullptr || !ptAct->bRoomsAdded)
        {
            continue;
        }
        for (SROOM* ptRoom = ptAct->ptRoomFirst; ptRoom != nullptr; ptRoom = ptRoom->ptNextRoom)
        {
            SrvActivateRoom(ptGame, ptRoom);
        }
        ptAct->bRoomsAdded = 0;
    }
}

constexpr uint32_t REPORT_FRAMES = 8192;
constexpr int32_t VITALS_FRAMES_WITH_BUFFER = 10;
constexpr int32_t VITALS_FRAMES_FORCED = 20;
constexpr int STANDALONE_BUFFERS_PER_SEND = 3;

// Applies two limits. After 12000 ms of silence a hardcore client with 11 pings is overdue, while
// one with 10 pings, or a client without the flag, stays until the silence exceeds 45000 ms.
bool sHeartbeatExpired(SCLIENT* ptClient, uint32_t dwNow)
{
    const uint32_t dwTick = ClientGetHeartbeatTick(ptClient);
    // Only a tick already passed counts (a new client's lies ahead).
    if (TickReached(dwTick, dwNow))
    {
        return false;
    }
    const uint32_t dwSilent = TickElapsed(dwNow, dwTick);
    const bool bHardcore = ClientTestFlags(ptClient, CLIENTFLAG_HARDCORE) != 0 &&
                           ClientGetPingCount(ptClient) > HEARTBEAT_HARDCORE_PINGS;
    return (bHardcore && dwSilent > HEARTBEAT_HARDCORE_TIMEOUT_MS) || dwSilent > HEARTBEAT_TIMEOUT_MS;
}

// Disconnects the clients whose heartbeat is overdue (only with a host);
// answers whether one went.
bool sCheckHeartbeats(SGAMEDATA* ptGame)
{
    if (SrvGetCallbacks() == nullptr)
    {
        return false;
    }
    const uint32_t dwNow = GetTickCount();
    bool bSaved = false;
    for (SCLIENT* ptClient = ClientGetFirstOfGame(ptGame); ptClient != nullptr;)
    {
        SCLIENT* ptNext = ClientGetNext(ptClient);
        if (sHeartbeatExpired(ptClient, dwNow))
        {
            // The save and the log line come before the disconnect because both read the client
            // record, which the disconnect frees.
            PLAYERSAVESavePlayer(ptGame, ClientGetPlayerUnit(ptClient, 0), ClientGetName(ptClient), 0);
            SrvLog(SRVLOG_LEVEL_SERVER, "[DISCONNECT]  PLAYER:%s  REASON:Heartbeat Timeout",
                   ClientGetName(ptClient));
            SrvDisconnectClient(ptGame, ptClient, 0);
            bSaved = true;
        }
        ptClient = ptNext;
    }
    return bSaved;
}

// Moves a client whose near rooms are ready into the game.
bool sNearRoomsReady(SCLIENT* ptClient)
{
    // The room pointer is tested first because the near-room check works on it. The player unit is
    // required as well, since sEnterGame announces that unit to the game.
    return ptClient->hRoom != nullptr && DungeonAreNearRoomsPopulated(ptClient->hRoom) &&
           ClientGetPlayerUnit(ptClient, 0) != nullptr;
}

// Completes a join once sNearRoomsReady holds: the client is told and its state moved on before
// the other players, the host's callback and the event message hear of it. The state change also
// makes this happen once per join, since only the entering state leads here.
void sEnterGame(SGAMEDATA* ptGame, SCLIENT* ptClient)
{
    SCmdSendSysByte(ptClient, SYSBYTE_IN_GAME);
    ClientSetState(ptClient, CLIENTSTATE_INGAME);
    SrvAnnounceNewPlayer(ptGame, ptClient);
    PlayerListAnnouncePlayer(ptGame, ClientGetPlayerUnit(ptClient, 0));
    const SEVENTCALLBACKTABLE* ptCallbacks = SrvGetCallbacks();
    if (ptCallbacks != nullptr && ptCallbacks->fpEnterGame != nullptr)
    {
        HUNIT hPlayer = ClientGetPlayerUnit(ptClient, 0);
        const int32_t nLevel = hPlayer != nullptr ? StatsGetUnitStat(hPlayer, STAT_LEVEL, 0) : 0;
        ptCallbacks->fpEnterGame(ptGame->wGameId, ptClient->szName, ptClient->bClass, nLevel,
                                 ptClient->wFlags);
    }
    char szAccount[CLIENT_ACCOUNT_READ];
    ClientGetAccountName(ptClient, szAccount);
    SrvSendEventMessage(ptGame, EVENT_PLAYER_JOINED, ptClient->szName, szAccount);
}

// The per-frame client maintenance: heartbeats, host reports and the client
// states that advance here.
void sUpdateClients(SGAMEDATA* ptGame)
{
    const bool bReport = ptGame->dwFrame % REPORT_FRAMES == 0;
    if (!ArenaTestFlag4(ptGame) && !ptGame->bWarnedNoFlag4)
    {
        PaluAssertWarn("ArenaTestFlag4", __FILE__, __LINE__);
        ptGame->bWarnedNoFlag4 = 1;
    }
    // The heartbeat check must stay on the left: with the operands swapped, a report frame would
    // skip it. One timed-out client is enough to have all remaining players saved and reported in
    // the same frame.
    if (sCheckHeartbeats(ptGame) || bReport)
    {
        for (SCLIENT* ptClient = ClientGetFirstOfGame(ptGame); ptClient != nullptr;
             ptClient = ClientGetNext(ptClient))
        {
            PLAYERSAVESavePlayer(ptGame, ClientGetPlayerUnit(ptClient, 0), ClientGetName(ptClient), 0);
        }
        SrvReportAllCharacters(ptGame);
    }
    SrvNextSendPass(ptGame);
    ptGame->bInSendPass = 1;
    for (SCLIENT* ptClient = ClientGetFirstOfGame(ptGame); ptClient != nullptr;)
    {
        // Taken before the client is handled, so the walk does not depend on the record
        // afterwards.
        SCLIENT* ptNext = ClientGetNext(ptClient);
        switch (ClientGetState(ptClient))
        {
        case CLIENTSTATE_ENTERING:
            ClientUpdateFrame(ptGame, ptClient);
            if (sNearRoomsReady(ptClient))
            {
                sEnterGame(ptGame, ptClient);
                SrvNextSendPass(ptGame);
            }
            break;
        case CLIENTSTATE_INGAME:
            ClientUpdateFrame(ptGame, ptClient);
            break;
        // A player changing act is already part of the game, so only the system byte and the state
        // change are needed; going through sEnterGame would announce the join again.
        case CLIENTSTATE_ACTCHANGE:
            ClientUpdateFrame(ptGame, ptClient);
            if (sNearRoomsReady(ptClient))
            {
                SCmdSendSysByte(ptClient, SYSBYTE_IN_GAME);
                ClientSetState(ptClient, CLIENTSTATE_INGAME);
                SrvNextSendPass(ptGame);
            }
            break;
        default:
            break;
        }
        ptClient = ptNext;
    }
    ptGame->bInSendPass = 0;
}

// Sends the client's queued buffers; false when the client was disconnected
// (its record is freed then).
bool sSendBuffers(SGAMEDATA* ptGame, SCLIENT* ptClient)
{
    // Game types 1 and 2 send at most three buffers per call and leave the rest queued for the
    // next one; -1 means no limit.
    const int nLimit = ptGame->bGameType == 1 || ptGame->bGameType == 2 ? STANDALONE_BUFFERS_PER_SEND : -1;
    for (int nSent = 0; nLimit < 0 || nSent < nLimit; ++nSent)
    {
        SPACKETBUFFER* ptBuffer = ClientPopBuffer(ptClient);
        if (ptBuffer == nullptr)
        {
            return true;
        }
        // An empty buffer means nothing is left to send, so it is handed back for reuse instead of
        // going out as an empty packet.
        if (ptBuffer->dwUsed == 0)
        {
            ClientSpareBuffer(ptClient, ptBuffer);
            return true;
        }
        if (KaNetSendToClient(KANET_CHANNEL_GAME, ClientGetId(ptClient), ptBuffer->bData,
                              static_cast<int>(ptBuffer->dwUsed)) != 0)
        {
            ClientSpareBuffer(ptClient, ptBuffer);
            // Only refusals in a row count: two failures followed by one success start again from
            // zero.
            ptClient->nSendFailures = 0;
            continue;
        }
        KaNetReportSendFailure();
        // The refused buffer returns to the front so that the client still receives its data in
        // order. The call then ends, which makes at most one failed attempt per call; the third in
        // a row disconnects the client.
        ClientPushBufferFront(ptClient, ptBuffer);
        if (++ptClient->nSendFailures >= SEND_FAILURES_TO_DROP)
        {
            SrvDisconnectClient(ptGame, ptClient, 0);
            return false;
        }
        return true;
    }
    return true;
}

// Runs after sUpdateClients, so the clients have had their update for this frame before the
// changed units are processed and the room events are freed.
void sEndUnitUpdates(SGAMEDATA* ptGame)
{
    LevelProcessChangedUnits(ptGame);
    LevelFreeRoomEvents(ptGame);
}

// What the quest timers asked for, outside their walk: the save may drop a
// client and the end removes the clients and frees their players.
void sRunQuestRequests(SGAMEDATA* ptGame)
{
    // Both requests can be set at once. Saving comes first, because ending the game removes the
    // clients whose players are to be saved.
    const uint32_t dwRequests = QUESTSTakeGameRequests(ptGame);
    if ((dwRequests & QUEST_REQUEST_SAVE_ALL) != 0)
    {
        SrvSaveAllPlayers(ptGame);
    }
    if ((dwRequests & QUEST_REQUEST_END_GAME) != 0)
    {
        SrvEndGameOfCreator(ptGame, nullptr);
    }
}

// Whether an empty game goes now: after 5 minutes empty, or at once while its
// frame counter lies between the two early marks (a game nobody joined).
bool sEmptyGameExpired(const SGAMEDATA* ptGame, uint32_t dwNow)
{
    // Both marks are exclusive, so the early rule covers frames 1501 to 7499. A game found empty
    // at frame 2000 goes at once, even if it had players before; one found empty at frame 8000
    // waits until more than 300000 ms have passed.
    return TickElapsed(dwNow, ptGame->dwEmptySince) > EMPTY_GAME_LIFETIME_MS ||
           (ptGame->dwFrame > EMPTY_GAME_EARLY_FIRST && ptGame->dwFrame < EMPTY_GAME_EARLY_LAST);
}

} // namespace

// Runs one frame of every game when a frame period has passed since the time base, and answers the
// performance counter ticks spent, or 0 when no frame was due or no game ran. The first call after
// a clock reset only sets the base, so with a nonzero period it runs nothing.
uint32_t SrvProcessAllGames(BOOL bCatchUp)
{
    const int64_t nStart = sCounter();
    // The clock runs with its top bit cleared, so it wraps at 2^31: every
    // difference is taken within those 31 bits.
    const uint32_t dwNow = timeGetTime() & CLOCK_MASK;
    if (!sgbFrameBaseSet.exchange(true))
    {
        sgdwFrameBase = dwNow;
    }
    const uint32_t dwBase = sgdwFrameBase.load();
    const uint32_t dwElapsed = TickElapsed(dwNow, dwBase) & CLOCK_MASK;
    const uint32_t dwPeriod = SrvGetFramePeriod();
    if (dwElapsed < dwPeriod)
    {
        return 0;
    }
    // The time beyond one period is carried over by setting the base back. With a period of 40 and
    // 100 ms elapsed the lag is 60: bCatchUp cuts it to 40, so one further frame is due at once
    // and the rest is dropped; without bCatchUp all 60 ms stay owed.
    uint32_t dwLag = dwElapsed - dwPeriod;
    if (bCatchUp && dwLag >= dwPeriod)
    {
        dwLag = dwPeriod;
    }
    sgdwFrameBase = (dwNow - dwLag) & CLOCK_MASK;

    const bool bRan = SrvForEachGame(
        [](SGAMEDATA* ptGame, uint32_t)
        {
            ptGame->dwFrameLoad = FRAME_LOAD_FIGURE;
            // Commands queued for workers (a host that runs queued games here too).
            SrvDispatchInbox(ptGame);
            // Comes after the inbox so that commands already received take effect in this frame.
            SrvProcessGameFrame(ptGame);
            return false;
        });
    return bRan ? static_cast<uint32_t>(sCounter() - nStart) : 0;
}

// Advances one game by one frame; the order of the steps matters. The counter moves first, so
// everything below sees the new frame number. New rooms are filled before the events run, and the
// clients are updated after the events, so they get the results of this frame. The periodic
// cleanups come last; on a frame such as 132, which both 12 and 11 divide, idle rooms are released
// before unused levels are freed.
void SrvProcessGameFrame(SGAMEDATA* ptGame)
{
    ++ptGame->dwFrame;
    SrvSendEnvironmentChanges(ptGame);
    sUpdateStatistics(ptGame);
    sActivateRooms(ptGame);
    EventProcessEvents(ptGame);
    sUpdateClients(ptGame);
    sEndUnitUpdates(ptGame);
    if (ptGame->dwFrame % QUEST_TIMER_FRAMES == 0)
    {
        QUESTSRunTimers(ptGame);
        sRunQuestRequests(ptGame);
    }
    if (ptGame->dwFrame % ROOM_RELEASE_FRAMES == 0)
    {
        sReleaseIdleRooms(ptGame);
    }
    if (ptGame->dwFrame % LEVEL_FREE_FRAMES == 0)
    {
        sFreeUnusedLevels(ptGame);
    }
    if (ptGame->dwFrame % ITEM_EXPIRY_FRAMES == 0)
    {
        sExpireItems(ptGame);
    }
}

void SrvSendEnvironmentChanges(SGAMEDATA* ptGame)
{
    // Every act's day moves on each frame; the clients in game in that act
    // hear of it when its cycle changed. Refreshing the players' item effects
    // comes with the item service.
    for (uint8_t bAct = 0; bAct < SRV_NUM_ACTS; ++bAct)
    {
        SACT* ptAct = ptGame->ptAct[bAct];
        // The null test guards the update, which is called for each existing act even when no
        // client is there to be told.
        if (ptAct == nullptr || !EnvUpdate(ptAct, bAct))
        {
            continue;
        }
        for (SCLIENT* ptClient = ClientGetFirstOfGame(ptGame); ptClient != nullptr;
             ptClient = ClientGetNext(ptClient))
        {
            // Clients still entering or changing act are passed over until they are in the game.
            if (ClientGetState(ptClient) == CLIENTSTATE_INGAME && ClientGetAct(ptClient) == bAct)
            {
                LevelSendEnvironment(ptClient, ptAct);
            }
        }
    }
}

// A room is in one of three conditions. One never populated gets its full first filling, a
// populated but inactive one only gets its stored units back, and an active one is left as it is.
// The wanderer call comes before this choice and so is made on each visit.
void SrvActivateRoom(SGAMEDATA* ptGame, HROOM hRoom)
{
    MonSpawnWanderer(ptGame, hRoom);
    if ((hRoom->dwFlags & ROOM_FLAG_POPULATED) == 0)
    {
        SrvInitActiveRoom(ptGame, hRoom);
        // Without this flag the next visit would create the room's units a second time.
        hRoom->dwFlags |= ROOM_FLAG_POPULATED;
        DungeonSetRoomActive(hRoom, 1);
    }
    else if (!DungeonIsRoomActive(hRoom))
    {
        SUnitInactiveRestoreRoom(ptGame, hRoom);
        DungeonSetRoomActive(hRoom, 1);
    }
}

// The first filling of a room, reached through SrvActivateRoom only while the populated flag is
// clear. It has no check of its own, so another caller must make sure that the room has not been
// filled before.
void SrvInitActiveRoom(SGAMEDATA* ptGame, HROOM hRoom)
{
    SUnitCreateRoomPresetUnits(ptGame, hRoom);
    SUnitInactiveRestoreRoom(ptGame, hRoom);
    ObjectPopulateRoom(ptGame, hRoom);
    MonSpawnPopulateRoom(ptGame, hRoom);
}

void SrvSendGameMsgs(SGAMEDATA* ptGame, int32_t nValue)
{
    for (SCLIENT* ptClient = ClientGetFirstOfGame(ptGame); ptClient != nullptr;)
    {
        // Sending can disconnect the client and free its record, so the next one is read first.
        SCLIENT* ptNext = ClientGetNext(ptClient);
        SrvSendClientMsgs(ptGame, ptClient, 1, nValue);
        ptClient = ptNext;
    }
}

BOOL SrvSendClientMsgs(SGAMEDATA* ptGame, SCLIENT* ptClient, BOOL bUpdate, int32_t)
{
    if (bUpdate && ClientGetState(ptClient) == CLIENTSTATE_INGAME)
    {
        // Read once, before the unit updates are written, so that what this call adds to the queue
        // does not change the decision on the vitals below.
        const bool bQueued = ClientGetFirstBuffer(ptClient) != nullptr;
        if (SrvGetPlayerPos() && bQueued && ClientGetPlayerUnit(ptClient, 0) != nullptr &&
            ptClient->nFramesSinceVitals >= VITALS_FRAMES_WITH_BUFFER)
        {
            const int nUpdateSize = ClientGetUpdateRoom(ptClient);
            PALU_ASSERT_TEXT(nUpdateSize <= MAX_UPDATES, "nUpdateSize <= MAX_UPDATES");
            if (nUpdateSize > 0)
            {
                ClientSelectNearbyPlayers(ptClient, nUpdateSize);
                SCmdWriteUnitUpdates(ptClient);
            }
        }
        // The own player's vitals: forced when due, else only on a large
        // change; the pacing counter restarts whenever they went out.
        const BOOL bForce = (bQueued && ptClient->nFramesSinceVitals >= VITALS_FRAMES_WITH_BUFFER) ||
                            ptClient->nFramesSinceVitals >= VITALS_FRAMES_FORCED;
        HUNIT hPlayer = ClientGetPlayerUnit(ptClient, 0);
        if (PlayerMsgSendLife(hPlayer, hPlayer, bForce) != 0)
        {
            ptClient->nFramesSinceVitals = 0;
        }
    }
    // A failure here means the client record may no longer be used, so the function returns before
    // sSendBuffers would touch it.
    if ((ptGame->bGameType == 1 || ptGame->bGameType == 2) && !SrvSendSaveChunk(ptGame, ptClient))
    {
        return 0;
    }
    return sSendBuffers(ptGame, ptClient) ? 1 : 0;
}

// Sends for all games at most once per SEND_PERIOD_MS unless one of the flags forces it: after a
// send at tick 1000, a call at 1030 returns 0 and one at 1040 goes through. A forced call leaves
// the stored tick alone, so it does not delay the next timed send.
uint32_t SrvSendAllMsgs(BOOL bForceA, BOOL bForceB)
{
    const int64_t nStart = sCounter();
    const uint32_t dwNow = GetTickCount();
    if (!bForceA && !bForceB)
    {
        if (sgbSentOnce.load() && TickElapsed(dwNow, sgdwLastSendTick.load()) < SEND_PERIOD_MS)
        {
            return 0;
        }
        sgdwLastSendTick = dwNow;
        sgbSentOnce = true;
    }
    const bool bVisited = SrvForEachGame(
        [&](SGAMEDATA* ptGame, uint32_t dwKey)
        {
            SrvSendGameMsgs(ptGame, bForceA);
            if (!SrvEmptyGameDue(ptGame, dwNow))
            {
                return false;
            }
            SrvLog(SRVLOG_LEVEL_SERVER, "[SERVER]  Deleting game from SrvSendAllMsgs()");
            // The callback gives up its hold before deleting: SrvDeleteGame takes the table lock
            // first and then the game's lock, and SrvFreeGame leaves that lock once before
            // destroying it. Neither the game nor its clients may be used after this.
            SrvUnlockGame(ptGame);
            SrvDeleteGame(dwKey);
            return true;
        });
    return bVisited ? static_cast<uint32_t>(sCounter() - nStart) : 0;
}

// The empty time starts at the first send step that finds no clients, not when the last one left.
// If that is at tick 10000, the lifetime rule lets the game go from tick 310001 on; a client
// present at any check in between starts the wait anew.
bool SrvEmptyGameDue(SGAMEDATA* ptGame, uint32_t dwNow)
{
    if (ptGame->nClients > 0)
    {
        ptGame->dwEmptySince = 0;
        ptGame->bEmpty = 0;
        return false;
    }
    // The flag, not a zero tick, tells whether the wait has begun, so the start tick is noted only
    // once.
    if (!ptGame->bEmpty)
    {
        ptGame->dwEmptySince = dwNow;
        ptGame->bEmpty = 1;
    }
    return sEmptyGameExpired(ptGame, dwNow);
}

uint32_t SrvGetLastFramesPerSecond()
{
    return sgdwLastFramesPerSecond;
}

// Refreshed only when a running game closes a measuring period, so with no games running the last
// peak stays.
size_t SrvGetPeakPoolUsage()
{
    return sgnPeakPoolUsage;
}

// Clearing the two flags is what counts: the next driver call takes a new time base and the next
// send is not held back by an old tick. The frame rate and peak figures are kept.
void SrvResetFrameClock()
{
    sgdwFrameBase = 0;
    sgbFrameBaseSet = false;
    sgdwLastSendTick = 0;
    sgbSentOnce = false;
}
