// Game slots, the game locks, and the creation, deletion and freeing of games.
#include "KaGame/GAME/Game.h"
#include "KaGame/GAME/Level.h"
#include "KaCommon/DUNGEON/Dungeon.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <thread>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <unordered_map>

#include "KaCommon/DATATBLS/SuperUniques.h"
#include "KaGame/GAME/Arena.h"
#include "KaGame/GAME/Client.h"
#include "KaGame/GAME/ClientSave.h"
#include "KaGame/GAME/Event.h"
#include "KaGame/MONSTER/MonsterServices.h"
#include "KaGame/OBJECTS/ObjectServices.h"
#include "KaGame/QUESTS/QuestsServices.h"
#include "KaGame/GAME/SCmd.h"
#include "KaGame/GAME/SCmdQueue.h"
#include "KaGame/GAME/SrvInbox.h"
#include "KaGame/GAME/SrvJoin.h"
#include "KaGame/GAME/SrvNetwork.h"
#include "KaGame/PLAYER/PlayerServices.h"
#include "KaGame/UNIT/Party.h"
#include "KaGame/UNIT/Proxy.h"
#include "KaGame/UNIT/SUnit.h"
#include "KaGame/UNIT/SUnitInactive.h"
#include "Platform/KaNet/KaNet.h"
#include "Platform/Tessel/Tessel.h"

namespace
{

// Written under the slot lock; read without it (a lookup by key checks the
// game anyway), so the frame driver and the send step scan it for free.
std::atomic<uint32_t> sgdwGameArray[MAX_GAMES];
// One bit per slot holding a key (bit n of word w: slot w * 64 + n + 1), so a
// walk over the games visits only the slots in use.
constexpr int SLOT_WORD_BITS = 64;
std::atomic<uint64_t> sgqwSlotsInUse[MAX_GAMES / SLOT_WORD_BITS];
uint16_t sgwSlotCursor = 1;
CRITICAL_SECTION* sgptSlotLock = nullptr;
// The names of the games in reserved or keyed slots (lower case), with their
// game ids; under the slot lock.
std::unordered_map<std::string, uint16_t> sgtGameNames;

constexpr uint32_t PRODUCT_EXPANSION = 0x4B615850; // "KaXP"
constexpr uint32_t PRODUCT_CLASSIC = 0x4B614456;   // "KaDV"
constexpr int GAME_NAME_CUT_ABOVE = 12;
constexpr int GAME_NAME_CUT_TO = 11;
constexpr int GAME_NAME_SUFFIXES = 100;
constexpr uint32_t GAME_MIN_INPUT_TIME = 2;
constexpr uint32_t FRAMES_PER_SECOND_OF_AGE = 25;

CRITICAL_SECTION* sNewLock()
{
    void* pMemory = PaluAllocMemory(sizeof(CRITICAL_SECTION), __FILE__, __LINE__);
    PALU_ASSERT(pMemory != nullptr);
    return new (pMemory) CRITICAL_SECTION();
}

void sDeleteLock(CRITICAL_SECTION* ptLock)
{
    ptLock->~CRITICAL_SECTION();
    PaluFreeMemory(ptLock, __FILE__, __LINE__);
}

// Marks the first free slot from the cursor as reserved; 0 when none is free.
uint16_t sReserveSlot()
{
    if (sgptSlotLock == nullptr)
    {
        return 0;
    }
    const CCriticalSectionGuard tGuard(sgptSlotLock);
    for (int nLook = 0; nLook < MAX_GAMES; ++nLook)
    {
        const uint16_t wSlot = sgwSlotCursor;
        sgwSlotCursor = sgwSlotCursor >= MAX_GAMES ? 1 : static_cast<uint16_t>(sgwSlotCursor + 1);
        if (sgdwGameArray[wSlot - 1].load(std::memory_order_relaxed) == 0)
        {
            sgdwGameArray[wSlot - 1].store(RESERVED_SLOT, std::memory_order_release);
            return wSlot;
        }
    }
    return 0;
}

void sMarkSlotInUse(uint16_t wGameId, bool bInUse)
{
    const int nIndex = wGameId - 1;
    const uint64_t qwBit = uint64_t{1} << (nIndex % SLOT_WORD_BITS);
    std::atomic<uint64_t>& qwWord = sgqwSlotsInUse[nIndex / SLOT_WORD_BITS];
    if (bInUse)
    {
        qwWord.fetch_or(qwBit, std::memory_order_release);
    }
    else
    {
        qwWord.fetch_and(~qwBit, std::memory_order_release);
    }
}

// Waits before the next try for a game another thread holds: yields at
// first, then sleeps briefly, as a frame can take milliseconds.
void sWaitForBusyGame(int nTry)
{
    constexpr int YIELD_TRIES = 64;
    if (nTry < YIELD_TRIES)
    {
        std::this_thread::yield();
    }
    else
    {
        std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
}

void sWriteSlot(uint16_t wGameId, uint32_t dwValue, uint32_t dwExpected)
{
    const CCriticalSectionGuard tGuard(sgptSlotLock);
    PALU_ASSERT_TEXT(sgdwGameArray[wGameId - 1].load(std::memory_order_relaxed) == dwExpected,
                     "hGameArray[wGameId-1] == RESERVED_SLOT");
    sgdwGameArray[wGameId - 1].store(dwValue, std::memory_order_release);
    sMarkSlotInUse(wGameId, dwValue != 0 && dwValue != RESERVED_SLOT);
}

// The name set's key: game names compare without regard to case, within 16 characters.
std::string sNameKey(const char* szName)
{
    std::string sKey;
    for (int nChar = 0; nChar < GAME_NAME_SIZE && szName[nChar] != '\0'; ++nChar)
    {
        const char cChar = szName[nChar];
        sKey.push_back(cChar >= 'A' && cChar <= 'Z' ? static_cast<char>(cChar - 'A' + 'a') : cChar);
    }
    return sKey;
}

// Whether a game other than wSelf has this name; under the slot lock.
bool sGameNameTaken(uint16_t wSelf, const char* szName)
{
    const auto tFound = sgtGameNames.find(sNameKey(szName));
    return tFound != sgtGameNames.end() && tFound->second != wSelf;
}

// Forgets the name a game carries; under the slot lock.
void sForgetGameName(const SGAMEDATA* ptGame)
{
    const auto tFound = sgtGameNames.find(sNameKey(ptGame->szGameName));
    if (tFound != sgtGameNames.end() && tFound->second == ptGame->wGameId)
    {
        sgtGameNames.erase(tFound);
    }
}

// Frees the acts of a game. Acts are made on first use by the act and level
// service of the games, which is not here yet: until then a game never has
// one, and an act found here means a record nobody can free.
void sFreeGameActs(SGAMEDATA* ptGame)
{
    for (SACT*& ptAct : ptGame->ptAct)
    {
        if (ptAct != nullptr)
        {
            DungeonFreeAct(ptAct);
            ptAct = nullptr;
        }
    }
}

// What a new game is made from.
struct SGAMEREQUEST
{
    const char* szName;
    const char* szPassword;
    const char* szDescription;
    uint32_t dwFlags;
    uint8_t bOptionA;
    uint8_t bOptionB;
    uint8_t bOptionC;
    uint8_t bDifficulty;
    uint8_t bArenaOption;
    uint8_t bGameType;
    bool bOwnPool; // host games have their own pool; client-created ones use the general heap
};

// The client that creates its game and joins it.
struct SJOINREQUEST
{
    uint32_t dwClientId;
    uint8_t bClass;
    const char* szCharName;
    uint8_t bLocale;
};

// Builds the game in a reserved slot and publishes it. With a joining client
// the client is added and the game is answered locked (NULL when the client
// could not be added: the game stays, empty); otherwise NULL.
// The superunique bits are sized to the rows loaded when the game is made.
void sAllocSuperUniqueBits(SGAMEDATA* ptGame)
{
    const int32_t nRows = std::max(0, DataTablesGetSuperUniqueCount());
    const size_t nBytes = static_cast<size_t>(nRows + 7) / 8;
    ptGame->pbSuperUniqueSpawned =
        nBytes > 0 ? static_cast<uint8_t*>(PaluAllocPoolMemory(ptGame->hMemPool, nBytes, __FILE__, __LINE__))
                   : nullptr;
    ptGame->nSuperUniqueBits = ptGame->pbSuperUniqueSpawned != nullptr ? nRows : 0;
    if (ptGame->pbSuperUniqueSpawned != nullptr)
    {
        std::memset(ptGame->pbSuperUniqueSpawned, 0, nBytes);
    }
}

void sFreeSuperUniqueBits(SGAMEDATA* ptGame)
{
    if (ptGame->pbSuperUniqueSpawned != nullptr)
    {
        PaluFreePoolMemory(ptGame->hMemPool, ptGame->pbSuperUniqueSpawned, __FILE__, __LINE__);
    }
    ptGame->pbSuperUniqueSpawned = nullptr;
    ptGame->nSuperUniqueBits = 0;
}

SGAMEDATA* sBuildGame(uint16_t wGameId, const SGAMEREQUEST& tRequest, const SJOINREQUEST* ptJoin)
{
    SGAMEDATATBL* ptTable = GameTableGet();
    SGAMEDATA* ptGame = nullptr;
    {
        BOOL bLocked = 0;
        GameTableLock(ptTable, &bLocked, __LINE__);
        ptGame = GameTableInsert(ptTable, GameTableAllocKey(ptTable));
        GameTableUnlock(ptTable, &bLocked, __LINE__);
    }
    PALU_ASSERT_TEXT(ptGame != nullptr, "ptGame");
    // The game's lock is made now but published in the record only when the
    // game is complete, so no lookup finds a half-made game.
    CRITICAL_SECTION* ptLock = sNewLock();
    ptGame->ptInbox = SrvInboxCreate();
    const char* szName = tRequest.szName != nullptr ? tRequest.szName : "";
    ptGame->hMemPool = tRequest.bOwnPool ? PaluCreatePool(szName) : nullptr;
    for (auto& ptBuckets : ptGame->ptUnitLists)
    {
        for (SUNIT*& ptUnit : ptBuckets)
        {
            ptUnit = nullptr;
        }
    }
    ptGame->ptWarpTileList = nullptr;
    for (void*& pRooms : ptGame->ptInactiveUnits)
    {
        pRooms = nullptr;
    }
    for (uint32_t& dwWord : ptGame->dwExtra)
    {
        dwWord = 0;
    }
    for (uint32_t& dwWord : ptGame->dwUniqueDropped)
    {
        dwWord = 0;
    }
    sAllocSuperUniqueBits(ptGame);

    ptGame->wGameId = wGameId;
    ptGame->dwCreated = 1;
    SrvMakeUniqueGameName(ptGame, szName);
    TesselCopyString(ptGame->szGamePassword, tRequest.szPassword != nullptr ? tRequest.szPassword : "",
                     sizeof(ptGame->szGamePassword));
    TesselCopyString(ptGame->szGameDescription,
                     tRequest.szDescription != nullptr ? tRequest.szDescription : "",
                     sizeof(ptGame->szGameDescription));
    ptGame->bGameType = tRequest.bGameType;
    ptGame->bOptionA = tRequest.bOptionA;
    ptGame->bOptionB = tRequest.bOptionB;
    ptGame->bOptionC = tRequest.bOptionC;
    ptGame->dwExpansion = (tRequest.dwFlags & GAMEFLAG_EXPANSION) != 0;
    ptGame->dwLadder = (tRequest.dwFlags & GAMEFLAG_LADDER) != 0;
    ptGame->wVersion = ptGame->dwExpansion ? GAME_VERSION_EXPANSION : GAME_VERSION_CLASSIC;
    for (uint32_t& dwId : ptGame->dwNextUnitId)
    {
        dwId = 0;
    }
    ptGame->bDifficulty = tRequest.bDifficulty;

    const int32_t nFixedSeed = SrvGetFixedSeed();
    if (nFixedSeed == -1)
    {
        ptGame->dwFixedSeed = 0;
        LARGE_INTEGER tCounter{};
        QueryPerformanceCounter(&tCounter);
        SeedInit(&ptGame->tGameSeed, SeedMakeFromTime(static_cast<uint32_t>(tCounter.QuadPart)));
        ptGame->dwInitSeed = SeedNextRandom(&ptGame->tGameSeed);
    }
    else
    {
        ptGame->dwFixedSeed = 1;
        SeedInit(&ptGame->tGameSeed, static_cast<uint32_t>(nFixedSeed));
        ptGame->dwInitSeed = static_cast<uint32_t>(nFixedSeed);
    }

    EventAllocQueue(ptGame);
    ArenaAlloc(ptGame, tRequest.dwFlags, tRequest.bArenaOption);
    ClientListInit(ptGame);
    SCLIENT* ptClient = nullptr;
    if (ptJoin != nullptr)
    {
        ptClient = ClientAddToGame(ptGame, ptJoin->dwClientId, ptJoin->bClass, ptJoin->szCharName, "", 0,
                                   ptJoin->bLocale);
        KaNetSetClientGameKey(ptJoin->dwClientId, ptGame->dwGameKey);
        if (ptClient != nullptr && tRequest.bGameType == 1)
        {
            ClientSetGameCreator(ptClient);
        }
    }
    PartySystemCreate(ptGame);
    MonRegionCreateAll(ptGame);
    ptGame->dwObjectSeed = ObjRgnCreate(ptGame);
    ProxyTableCreate(ptGame);
    QUESTSInitGame(ptGame);

    // The game is published locked (table lock, then the game's, as every
    // lookup takes them): nothing can delete it before its task is queued.
    {
        BOOL bLocked = 0;
        GameTableLock(ptTable, &bLocked, __LINE__);
        PaluEnterCriticalSection(ptLock, __LINE__);
        ptGame->_ptLock = ptLock;
        GameTableUnlock(ptTable, &bLocked, __LINE__);
    }
    sWriteSlot(wGameId, ptGame->dwGameKey, RESERVED_SLOT);
    const uint32_t dwInput = PaluGetTime();
    ptGame->dwLastInputTime = dwInput < GAME_MIN_INPUT_TIME ? GAME_MIN_INPUT_TIME : dwInput;
    ptGame->dwCreationTick = GetTickCount();
    // The first second of frames is measured from the creation, not from tick 0.
    ptGame->dwSecondStart = ptGame->dwCreationTick;
    // Without queues the frame driver runs the game.
    TaskAddGame(&ptGame->tTask, TASK_PROCESSGAME, ptGame->dwGameKey);
    if (ptClient == nullptr)
    {
        PaluLeaveCriticalSection(ptLock, __LINE__);
        return nullptr;
    }
    return ptGame;
}

} // namespace

void* SrvAllocGameMemory(SGAMEDATA* ptGame, size_t nBytes, int nLine)
{
    return PaluAllocPoolMemory(ptGame->hMemPool, nBytes, __FILE__, nLine);
}

void SrvFreeGameMemory(SGAMEDATA* ptGame, void* pBlock, int nLine)
{
    PaluFreePoolMemory(ptGame->hMemPool, pBlock, __FILE__, nLine);
}

namespace
{

// No slot reserved or keyed, the cursor back at slot 1, no game name taken.
void sForgetAllSlots()
{
    for (std::atomic<uint32_t>& dwSlot : sgdwGameArray)
    {
        dwSlot.store(0, std::memory_order_relaxed);
    }
    for (std::atomic<uint64_t>& qwWord : sgqwSlotsInUse)
    {
        qwWord.store(0, std::memory_order_relaxed);
    }
    sgwSlotCursor = 1;
    sgtGameNames.clear();
}

} // namespace

BOOL SrvInitServer()
{
    SrvReadPlayerPosSetting();
    sForgetAllSlots();
    if (sgptSlotLock == nullptr)
    {
        sgptSlotLock = sNewLock();
    }
    ClientTablesInit();
    ProxyBuildTemplates();
    KaNetSetRemoveClientCallback(&SrvCloseClient);
    return 1;
}

BOOL SrvShutdownServer()
{
    ClientTablesFree();
    ProxyFreeTemplates();
    if (sgptSlotLock != nullptr)
    {
        sDeleteLock(sgptSlotLock);
        sgptSlotLock = nullptr;
    }
    sForgetAllSlots();
    GameTableForget();
    SrvSetStartAct(0);
    return 1;
}

BOOL SrvResetServer()
{
    if (sgptSlotLock == nullptr)
    {
        return 0;
    }
    {
        const CCriticalSectionGuard tGuard(sgptSlotLock);
        PALU_ASSERT_TEXT(SrvCountUsedSlots() == 0, "every game ended before the reset");
        sForgetAllSlots();
    }
    ClientTablesFree();
    ClientTablesInit();
    SrvSetStartAct(0);
    KaNetSetRemoveClientCallback(&SrvCloseClient);
    return 1;
}

uint16_t SrvGetSlotCursor()
{
    return sgwSlotCursor;
}

uint32_t SrvGetSlotKey(uint16_t wGameId)
{
    if (wGameId < 1 || wGameId > MAX_GAMES || sgptSlotLock == nullptr)
    {
        return 0;
    }
    const uint32_t dwKey = sgdwGameArray[wGameId - 1].load(std::memory_order_acquire);
    return dwKey == RESERVED_SLOT ? 0 : dwKey;
}

uint16_t SrvNextUsedSlot(uint16_t wAfter)
{
    for (int nIndex = wAfter; nIndex < MAX_GAMES;)
    {
        const uint64_t qwWord = sgqwSlotsInUse[nIndex / SLOT_WORD_BITS].load(std::memory_order_acquire) >>
                                (nIndex % SLOT_WORD_BITS);
        if (qwWord != 0)
        {
            return static_cast<uint16_t>(nIndex + std::countr_zero(qwWord) + 1);
        }
        nIndex = (nIndex / SLOT_WORD_BITS + 1) * SLOT_WORD_BITS;
    }
    return 0;
}

int32_t SrvCountUsedSlots()
{
    int32_t nUsed = 0;
    for (const std::atomic<uint64_t>& qwWord : sgqwSlotsInUse)
    {
        nUsed += std::popcount(qwWord.load(std::memory_order_acquire));
    }
    return nUsed;
}

SGAMEDATA* SrvLockGameByKey(uint32_t dwGameKey)
{
    SGAMEDATATBL* ptTable = GameTableGet();
    if (ptTable == nullptr || dwGameKey == 0)
    {
        return nullptr;
    }
    // The table lock is held only to find the game and try its lock: when a
    // frame holds the game, the table is released and the search retried, so
    // a long frame never stalls the lookups of every other game.
    for (int nTry = 0;; ++nTry)
    {
        BOOL bLocked = 0;
        GameTableLock(ptTable, &bLocked, __LINE__);
        SGAMEDATA* ptGame = GameTableFind(ptTable, dwGameKey);
        // An entry still being created has no lock yet and is passed over.
        if (ptGame == nullptr || ptGame->_ptLock == nullptr)
        {
            GameTableUnlock(ptTable, &bLocked, __LINE__);
            return nullptr;
        }
        const BOOL bEntered = TryEnterCriticalSection(ptGame->_ptLock);
        GameTableUnlock(ptTable, &bLocked, __LINE__);
        if (bEntered)
        {
            return ptGame;
        }
        sWaitForBusyGame(nTry);
    }
}

SGAMEDATA* SrvLockGame(uint32_t dwClientId)
{
    SGAMEDATA* ptGame = SrvLockGameByKey(KaNetGetClientGameKey(dwClientId));
    if (ptGame != nullptr && !ClientIsInGame(ptGame, dwClientId))
    {
        SrvUnlockGame(ptGame);
        return nullptr;
    }
    return ptGame;
}

void SrvUnlockGame(SGAMEDATA* ptGame)
{
    PALU_ASSERT_TEXT(ptGame != nullptr, "ptGame");
    PaluLeaveCriticalSection(ptGame->_ptLock, __LINE__);
}

void SrvMakeUniqueGameName(SGAMEDATA* ptGame, const char* szName)
{
    char szWanted[GAME_NAME_SIZE];
    TesselCopyString(szWanted, szName != nullptr ? szName : "", sizeof(szWanted));
    const CCriticalSectionGuard tGuard(sgptSlotLock);
    sForgetGameName(ptGame);
    char szCandidate[GAME_NAME_SIZE];
    TesselCopyString(szCandidate, szWanted, sizeof(szCandidate));
    bool bFound = !sGameNameTaken(ptGame->wGameId, szCandidate);
    if (!bFound && TesselStringLength(szWanted) > GAME_NAME_CUT_ABOVE)
    {
        szWanted[GAME_NAME_CUT_TO] = '\0';
    }
    for (int nSuffix = 0; !bFound && nSuffix < GAME_NAME_SUFFIXES; ++nSuffix)
    {
        TesselFormatString(szCandidate, sizeof(szCandidate), "%s~%d", szWanted, nSuffix);
        bFound = !sGameNameTaken(ptGame->wGameId, szCandidate);
    }
    if (!bFound)
    {
        // Every suffix is taken: the game id is unique among running games.
        szWanted[GAME_NAME_CUT_TO - 1] = '\0';
        TesselFormatString(szCandidate, sizeof(szCandidate), "%s~%u", szWanted,
                           static_cast<unsigned>(ptGame->wGameId));
    }
    TesselCopyString(ptGame->szGameName, szCandidate, sizeof(ptGame->szGameName));
    sgtGameNames[sNameKey(ptGame->szGameName)] = ptGame->wGameId;
}

BOOL SrvCreateNewEmptyGame(const char* szName, const char* szPassword, const char* szDescription,
                           uint32_t dwFlags, uint8_t bOptionA, uint8_t bOptionB, uint8_t bOptionC,
                           uint16_t* pwGameId)
{
    if (GameTableGet() == nullptr)
    {
        return 0;
    }
    // Every running game must carry the flag its frame requires; a game
    // without it is refused here rather than found lacking later.
    if ((dwFlags & GAMEFLAG_REQUIRED) == 0)
    {
        SrvLog(SRVLOG_LEVEL_SERVER, "[SERVER]  SrvCreateNewEmptyGame: game flags 0x%X lack 0x4", dwFlags);
        return 0;
    }
    const uint16_t wGameId = sReserveSlot();
    if (wGameId == 0)
    {
        SrvLog(SRVLOG_LEVEL_SERVER, "[SERVER]  SrvCreateNewEmptyGame: *** Out of game slots! ***");
        return 0;
    }
    SGAMEREQUEST tRequest{};
    tRequest.szName = szName;
    tRequest.szPassword = szPassword;
    tRequest.szDescription = szDescription;
    tRequest.dwFlags = dwFlags;
    tRequest.bOptionA = bOptionA;
    tRequest.bOptionB = bOptionB;
    tRequest.bOptionC = bOptionC;
    tRequest.bDifficulty = static_cast<uint8_t>((dwFlags >> 12) & 7);
    tRequest.bArenaOption = 0;
    tRequest.bOwnPool = true;
    sBuildGame(wGameId, tRequest, nullptr);
    if (pwGameId != nullptr)
    {
        *pwGameId = wGameId;
    }
    return 1;
}

void SrvCreateAndJoinGame(uint32_t dwClientId, const char* szName, uint8_t bGameType, uint8_t bClass,
                          const char* szCharName, uint32_t dwFlags, uint8_t bOptionA, uint8_t bDifficulty,
                          uint8_t bLocale)
{
    if (GameTableGet() == nullptr)
    {
        return;
    }
    const uint16_t wGameId = sReserveSlot();
    if (wGameId == 0)
    {
        return;
    }
    // The request's names are 16-byte fields that the verification found terminated.
    SGAMEREQUEST tRequest{};
    tRequest.szName = szName;
    tRequest.dwFlags = dwFlags;
    tRequest.bOptionA = bOptionA;
    tRequest.bDifficulty = bDifficulty;
    tRequest.bArenaOption = bOptionA;
    tRequest.bGameType = bGameType;
    tRequest.bOwnPool = false;
    SJOINREQUEST tJoin = {dwClientId, bClass, szCharName, bLocale};
    SGAMEDATA* ptGame = sBuildGame(wGameId, tRequest, &tJoin);
    SCLIENT* ptClient = ptGame != nullptr ? ClientGetFromId(ptGame, dwClientId) : nullptr;
    if (ptClient != nullptr && KaNetGetClientGameKey(dwClientId) != ptGame->dwGameKey)
    {
        // The connection went after the request was taken: its record goes,
        // and the empty game ends as any game nobody joins.
        SrvLog(SRVLOG_LEVEL_SERVER,
               "[SERVER]  SrvCreateAndJoinGame:  *** Client %d '%s' is no longer connected ***", dwClientId,
               ptClient->szName);
        ClientRemoveFromGame(ptGame, dwClientId, 0);
        ptClient = nullptr;
    }
    if (ptClient == nullptr)
    {
        if (ptGame != nullptr)
        {
            SrvUnlockGame(ptGame);
        }
        return;
    }
    SCmdSendGameInit(ptClient, ptGame);
    SCmdSendSysByte(ptClient, SYSBYTE_GAME_INIT_DONE);
    ClientSetState(ptClient, CLIENTSTATE_GAMEINIT);
    ClientSetAct(ptClient, static_cast<uint8_t>(SrvGetStartAct()));
    SrvLog(SRVLOG_LEVEL_SERVER,
           "[SERVER]  sSrvSendGameInit:      Sent game init to client %d '%s' for game %d '%s'", dwClientId,
           ptClient->szName, ptGame->wGameId, ptGame->szGameName);
    SCmdSendSysByte(ptClient, SYSBYTE_ACT_INIT_DONE);
    SrvUnlockGame(ptGame);
}

void SrvFreeGame(uint32_t dwGameKey, SGAMEDATA* ptGame)
{
    SrvLog(SRVLOG_LEVEL_SERVER, "[SERVER]  SrvFreeGame:           freeing game %d '%s'", ptGame->wGameId,
           ptGame->szGameName);
    // No queue may keep pointing at the game's task once the record is freed.
    TaskRemoveGame(&ptGame->tTask);
    {
        const CCriticalSectionGuard tGuard(sgptSlotLock);
        for (int nIndex = 0; nIndex < MAX_GAMES; ++nIndex)
        {
            if (sgdwGameArray[nIndex].load(std::memory_order_relaxed) == dwGameKey)
            {
                sgdwGameArray[nIndex].store(0, std::memory_order_release);
                sMarkSlotInUse(static_cast<uint16_t>(nIndex + 1), false);
            }
        }
        sForgetGameName(ptGame);
    }
    MonRegionFreeAll(ptGame->hMemPool, &ptGame->ptMonsterRegions);
    ObjRgnFree(ptGame);
    QUESTSFreeGame(ptGame);
    ProxyTableFree(ptGame);
    ClientFreeAll(ptGame);
    LevelFreeUnits(ptGame);
    SUnitInactiveFreeAll(ptGame);
    EventFreeQueue(ptGame);
    PartySystemFree(ptGame);
    ArenaFree(ptGame);
    sFreeGameActs(ptGame);
    sFreeSuperUniqueBits(ptGame);
    // Commands still queued go with the game (the table lock, held here, keeps
    // the pump from queueing more).
    SrvInboxFree(ptGame->ptInbox);
    ptGame->ptInbox = nullptr;
    if (ptGame->hMemPool != nullptr)
    {
        PaluFreePool(ptGame->hMemPool);
        ptGame->hMemPool = nullptr;
    }
    CRITICAL_SECTION* ptLock = ptGame->_ptLock;
    PaluLeaveCriticalSection(ptLock, __LINE__);
    ptGame->_ptLock = nullptr;
    sDeleteLock(ptLock);
}

void SrvDeleteGame(uint32_t dwGameKey)
{
    SGAMEDATATBL* ptTable = GameTableGet();
    if (ptTable == nullptr)
    {
        return;
    }
    BOOL bLocked = 0;
    GameTableLock(ptTable, &bLocked, __LINE__);
    SGAMEDATA* ptGame = GameTableFind(ptTable, dwGameKey);
    if (ptGame == nullptr)
    {
        GameTableUnlock(ptTable, &bLocked, __LINE__);
        return;
    }
    const SEVENTCALLBACKTABLE* ptCallbacks = SrvGetCallbacks();
    if (ptCallbacks != nullptr && ptCallbacks->fpCloseGame != nullptr)
    {
        SrvCheckCallback(reinterpret_cast<const void*>(ptCallbacks->fpCloseGame),
                         "ptEventCallbackTable->fpCloseGame");
        ptCallbacks->fpCloseGame(ptGame->wGameId, ptGame->dwExpansion ? PRODUCT_EXPANSION : PRODUCT_CLASSIC,
                                 ptGame->dwNextUnitId[UNIT_PLAYER],
                                 ptGame->dwFrame / FRAMES_PER_SECOND_OF_AGE);
    }
    PALU_ASSERT_TEXT(ptGame->_ptLock != nullptr, "ptGame->_ptLock != NULL");
    PaluEnterCriticalSection(ptGame->_ptLock, __LINE__);
    SrvFreeGame(dwGameKey, ptGame);
    GameTableDelete(ptTable, ptGame);
    const bool bLastGame = ptTable->ptAllFirst == nullptr;
    GameTableUnlock(ptTable, &bLocked, __LINE__);
    // The game's pool went back to the process's allocator; its pages go
    // back to the system here, outside the locks, every one once no game is left.
    PaluReturnFreeMemory(bLastGame);
}

void SrvShutdownAllGames()
{
    TaskFreeQueues();
    SrvForEachGame(
        [](SGAMEDATA* ptGame, uint32_t dwKey)
        {
            // What the clients sent before the shutdown still counts.
            SrvDispatchInbox(ptGame);
            for (SCLIENT* ptClient = ClientGetFirstOfGame(ptGame); ptClient != nullptr;)
            {
                SCLIENT* ptNext = ClientGetNext(ptClient);
                SCmdSendConnectionEnd(ptClient->dwClientId);
                PLAYERSAVESavePlayer(ptGame, ClientGetPlayerUnit(ptClient, 0), ClientGetName(ptClient), 1);
                // A client whose save is refused is disconnected and freed on the way.
                if ((ptGame->bGameType == 1 || ptGame->bGameType == 2) && !SrvSendWholeSave(ptGame, ptClient))
                {
                    ptClient = ptNext;
                    continue;
                }
                SCmdSendGameExitDirect(ptClient->dwClientId);
                ClientRemoveFromGame(ptGame, ptClient->dwClientId, 0);
                ptClient = ptNext;
            }
            SrvUnlockGame(ptGame);
            SrvDeleteGame(dwKey);
            return true;
        });
}

void SrvCloseClient(uint32_t dwClientId, const char* szFile, int nLine)
{
    SGAMEDATA* ptGame = SrvLockGame(dwClientId);
    if (ptGame != nullptr)
    {
        ClientRemoveFromGame(ptGame, dwClientId, 1);
        SrvUnlockGame(ptGame);
    }
    KaNetRemoveClient(dwClientId, szFile, nLine);
}
