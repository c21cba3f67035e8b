// Client records, the two client tables, the record's life and its accessors.
#include "KaGame/GAME/Client.h"
#include "KaGame/GAME/ClientSave.h"

#include <algorithm>
#include <atomic>
#include <iterator>
#include <cstring>

#include "KaCommon/COLLISN/Collision.h"
#include "KaCommon/DUNGEON/Dungeon.h"
#include "KaCommon/INVENTORY/InventoryBelt.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/GAME/Arena.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/GAME/JoinErrors.h"
#include "KaGame/GAME/Level.h"
#include "KaGame/UNIT/SUnitMsg.h"
#include "KaGame/SKILLS/SkillsServices.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/SKILLS/Skills.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/PlayerInfo.h"
#include "KaCommon/DATATBLS/DataTbls.h"
#include "KaGame/GAME/SCmd.h"
#include "KaGame/GAME/SCmdQueue.h"
#include "KaGame/GAME/SrvJoin.h"
#include "KaGame/INVENTORY/InventoryServices.h"
#include "KaGame/PLAYER/PlayerServices.h"
#include "KaGame/QUESTS/QuestsServices.h"
#include "KaGame/UNIT/Party.h"
#include "KaGame/UNIT/Proxy.h"
#include "KaGame/UNIT/SUnit.h"
#include "Platform/Palu/Palu.h"
#include "Platform/Tessel/Tessel.h"

namespace
{

// Manages the server's record of a client from joining a game to leaving it. ClientAddToGame links
// a new record into its game's list and into two hash tables, by id and by name, whose own locks
// let a client be found without its game. ClientAddPlayerToGame loads the character and checks it
// against the game, ClientPlacePlayer puts it into the world, and ClientUpdateFrame makes the
// client's room follow the unit. ClientRemoveFromGame and ClientFreeAll unlink a record before
// they free it. ClientTablesInit has to run first, or no client can be added.
constexpr uint8_t CLIENT_HAND_LEFT = 1;
constexpr uint8_t CLIENT_HAND_RIGHT = 0;

// Heads of the bucket chains, linked through ptSrvNext here and through ptSrvByNameNext in the
// name table. A new record goes in at the head, so a search meets the youngest first.
SCLIENT* sgptClientsById[CLIENT_TABLE_BUCKETS];
SCLIENT* sgptClientsByName[CLIENT_TABLE_BUCKETS];
CRITICAL_SECTION sgtClientsByIdLock;
CRITICAL_SECTION sgtClientsByNameLock;
// Raised last in ClientTablesInit and lowered first in ClientTablesFree, because the functions
// that test it go on to enter the locks, which exist only in between.
std::atomic<BOOL> sgbClientTablesReady{0};

// Keeps the low 8 bits of an id: id 0x1234 lies in bucket 0x34.
constexpr uint32_t CLIENT_ID_BUCKET_MASK = 0xFF;
constexpr int32_t CLIENT_NO_VALUE = -1;
constexpr int CLIENT_IN_GAME_PING_LIMIT = 10;
constexpr uint16_t CLIENT_SUMMARY_VERSION = 10;
constexpr int CLIENT_PROGRESS_ACTS_EXPANSION = 5;
constexpr int CLIENT_PROGRESS_ACTS_CLASSIC = 4;
// Room event left where a leaving player's unit stood.
constexpr int32_t ROOMEVENT_UNIT_GONE = 1;
// What a joining player's spot at the town entry must be free of: what stops
// a player, and the bodies of the players and monsters standing there.
constexpr uint32_t CLIENT_PLACE_BLOCK_MASK = 0x1C09;
constexpr uint32_t CLIENT_PLACE_BODIES_MASK = 0x0080 | 0x0100;

void sAssertClient(const SCLIENT* ptClient, int nLine)
{
    if (ptClient == nullptr)
    {
        PaluAssertFail("ptClient", __FILE__, nLine);
    }
}

// The hash is cut to one byte, a bucket from 0 to 255. Adding, finding and removing by name share
// this function, so a record is looked for where it was filed.
uint8_t sNameBucket(const char* szName)
{
    return PaluHashString(szName);
}

// Unlinks the record from its id bucket; the caller holds the id-table lock.
void sUnlinkFromIdTable(SCLIENT* ptClient)
{
    // pptLink is the address of the link that leads to the record, either the bucket head or a
    // neighbour's ptSrvNext, so removing the first record needs no case of its own.
    SCLIENT** pptLink = &sgptClientsById[ptClient->dwClientId & CLIENT_ID_BUCKET_MASK];
    while (*pptLink != ptClient)
    {
        PALU_ASSERT_TEXT(*pptLink != nullptr, "ptSrvClient->ptSrvNext");
        pptLink = &(*pptLink)->ptSrvNext;
    }
    *pptLink = ptClient->ptSrvNext;
    ptClient->ptSrvNext = nullptr;
}

// Unlinks the first record of the name's bucket that bears the name.
void sUnlinkFromNameTable(const char* szName)
{
    SCLIENT** pptLink = &sgptClientsByName[sNameBucket(szName)];
    while (*pptLink != nullptr && TesselCompareString((*pptLink)->szName, szName, CLIENT_NAME_SIZE) != 0)
    {
        // A bucket that has records but not this name ends in the assertion. Only an empty bucket
        // leaves the loop with a null link, and then nothing is unlinked.
        PALU_ASSERT_TEXT((*pptLink)->ptSrvByNameNext != nullptr, "ptSrvClient->ptSrvByNameNext");
        pptLink = &(*pptLink)->ptSrvByNameNext;
    }
    if (*pptLink != nullptr)
    {
        SCLIENT* ptFound = *pptLink;
        *pptLink = ptFound->ptSrvByNameNext;
        ptFound->ptSrvByNameNext = nullptr;
    }
}

// Unlinks the record from the game's list; false when it is not there.
bool sUnlinkFromGame(SGAMEDATA* ptGame, SCLIENT* ptClient)
{
    for (SCLIENT** pptLink = &ptGame->ptClientList; *pptLink != nullptr; pptLink = &(*pptLink)->ptNextInGame)
    {
        if (*pptLink == ptClient)
        {
            *pptLink = ptClient->ptNextInGame;
            ptClient->ptNextInGame = nullptr;
            return true;
        }
    }
    return false;
}

// Takes no lock: the caller holds the id-table lock for the search and for as long as it uses the
// record.
SCLIENT* sFindInIdTable(uint32_t dwClientId)
{
    for (SCLIENT* ptClient = sgptClientsById[dwClientId & CLIENT_ID_BUCKET_MASK]; ptClient != nullptr;
         ptClient = ptClient->ptSrvNext)
    {
        if (ptClient->dwClientId == dwClientId)
        {
            return ptClient;
        }
    }
    return nullptr;
}

// The character's flags against the game's, in the order of the checks; 0
// when the character fits.
int32_t sCheckCharacterFitsGame(SCLIENT* ptClient, SGAMEDATA* ptGame)
{
    struct SFITCHECK
    {
        bool bMismatch;
        int32_t nError;
        const char* szLine;
    };
    const bool bExpansion = (ptClient->wFlags & CLIENTFLAG_EXPANSION) != 0;
    const bool bLadder = (ptClient->wFlags & CLIENTFLAG_LADDER) != 0;
    const bool bHardcore = (ptClient->wFlags & CLIENTFLAG_HARDCORE) != 0;
    // ArenaGetFlags asserts on a game without an arena record, so ArenaAlloc must have run before
    // a character joins.
    const bool bHardcoreGame = (ArenaGetFlags(ptGame) & ARENA_FLAG_HARDCORE) != 0;
    // The conditions are worked out together and the loop reports the first one that holds, so the
    // order of the rows decides which error comes back. A classic hardcore character in an
    // expansion softcore game gets SYSERROR_EXPANSIONGAME and not the hardcore error.
    const SFITCHECK tChecks[] = {
        {bExpansion && !ptGame->dwExpansion, SYSERROR_NOTEXPANSIONGAME,
         "[PLAYER LOAD]  ClientAddPlayerToGame()  Error Loading:%s  Error:SYSERROR_NOTEXPANSIONGAME\n"},
        {!bExpansion && ptGame->dwExpansion, SYSERROR_EXPANSIONGAME,
         "[PLAYER LOAD]  ClientAddPlayerToGame()  Error Loading:%s  Error:SYSERROR_EXPANSIONGAME\n"},
        {bLadder && !ptGame->dwLadder, SYSERROR_NOTLADDERGAME,
         "[PLAYER LOAD]  ClientAddPlayerToGame()  Error Loading:%s  Error:SYSERROR_NOTLADDERGAME\n"},
        {!bLadder && ptGame->dwLadder, SYSERROR_LADDERGAME,
         "[PLAYER LOAD]  ClientAddPlayerToGame()  Error Loading:%s  Error:SYSERROR_LADDERGAME\n"},
        {bHardcore && (ptClient->wFlags & CLIENTFLAG_DEAD) != 0, SYSERROR_DEADHARDCORE,
         "[PLAYER LOAD]  ClientAddPlayerToGame()  Error Loading:%s  Error:SYSERROR_DEADHARDCORE"},
        {bHardcore && !bHardcoreGame, SYSERROR_HARDCOREJOINSOFTCORE,
         "[PLAYER LOAD]  ClientAddPlayerToGame()  Error Loading:%s  Error:SYSERROR_HARDCOREJOINSOFTCORE"},
        {!bHardcore && bHardcoreGame, SYSERROR_SOFTCOREJOINHARDCORE,
         "[PLAYER LOAD]  ClientAddPlayerToGame()  Error Loading:%s  Error:SYSERROR_SOFTCOREJOINHARDCORE"},
    };
    for (const SFITCHECK& tCheck : tChecks)
    {
        if (tCheck.bMismatch)
        {
            SrvLog(SRVLOG_LEVEL_SERVER, tCheck.szLine, ptClient->szName);
            return tCheck.nError;
        }
    }
    return 0;
}

// The callback receives pointers into the record, among them its names, database record and
// character key, so this has to run before sFreeRecord. Without a callback table or entry the
// leaving goes unreported.
void sCallLeaveGame(SCLIENT* ptClient, SGAMEDATA* ptGame, int32_t nClass, int32_t nLevel,
                    uint64_t qwExperience, uint32_t dwFlags)
{
    const SEVENTCALLBACKTABLE* ptCallbacks = SrvGetCallbacks();
    if (ptCallbacks == nullptr || ptCallbacks->fpLeaveGame == nullptr)
    {
        return;
    }
    SrvCheckCallback(reinterpret_cast<const void*>(ptCallbacks->fpLeaveGame),
                     "ptEventCallbackTable->fpLeaveGame");
    ptCallbacks->fpLeaveGame(&ptClient->dwDatabaseRecord, ptGame->wGameId, nClass, nLevel, qwExperience,
                             dwFlags, ptClient->szName, ptClient->szSummary, ptClient->dwUnlockOnLeave, 0, 0,
                             ptClient->szAccount, ptClient->dwToken, &ptClient->qwCharacterKey);
}

// Frees what hangs on the record and then the record. It unlinks nothing, so the record must
// already be out of the game's list and both tables.
void sFreeRecord(SGAMEDATA* ptGame, SCLIENT* ptClient)
{
    if (ptClient->pSaveData != nullptr)
    {
        SrvFreeGameMemory(ptGame, ptClient->pSaveData, __LINE__);
        ptClient->pSaveData = nullptr;
    }
    ClientFreeBuffers(ptClient);
    SrvFreeGameMemory(ptGame, ptClient, __LINE__);
}

// The golem the player had: its item is put at the player's position, made
// the player's target and the golem skill done at the player's level of it.
void sRecreateGolem(SCLIENT* ptClient, HUNIT hPlayer, SGAMEDATA* ptGame, HROOM hRoom, int32_t nX, int32_t nY)
{
    const uint32_t dwItemId = ptClient->dwGolemItemId;
    // Both 0 and -1 mean that the player had no golem.
    if (dwItemId == 0 || dwItemId == static_cast<uint32_t>(CLIENT_NO_VALUE))
    {
        return;
    }
    // Forgotten before the lookups, so the golem is tried once only, even when its item or the
    // skill turns out to be missing.
    ptClient->dwGolemItemId = static_cast<uint32_t>(CLIENT_NO_VALUE);
    HUNIT hItem = SUnitFindUnit(ptGame, UNIT_ITEM, dwItemId);
    HSKILL hSkill = SkillsGetSkillById(hPlayer, SKILL_ANVIL_HULK);
    if (hItem == nullptr || hSkill == nullptr)
    {
        return;
    }
    UnitSetStaticPos(hItem, hRoom, nX, nY);
    UnitSetTargetUnit(hPlayer, hItem);
    SkillsSrvDo(ptGame, hPlayer, SKILL_ANVIL_HULK, SkillsGetLevel(hPlayer, hSkill, 1), 1, 0, 0);
}

// The player's corpses go to free spots of its act's town. Entries that name
// no corpse are dropped; the hirelings they would bring back come with the
// hireling service.
void sPlaceCorpses(SGAMEDATA* ptGame, SACT* ptAct, LEVELID eTown, HUNIT hPlayer)
{
    if (hPlayer->ptInventory == nullptr)
    {
        return;
    }
    SCORPSE* ptCorpse = INVENTORYGetFirstCorpse(hPlayer->ptInventory);
    while (ptCorpse != nullptr)
    {
        // Read before the entry can be removed, since its link goes with it.
        SCORPSE* ptNext = INVENTORYGetNextNode(ptCorpse);
        if (ptCorpse->nFlag != 0)
        {
            // An entry whose corpse unit is not in the game, or for which the town has no free
            // spot, stays on the list and is not placed.
            if (SUnitFindUnit(ptGame, UNIT_PLAYER, ptCorpse->dwUnitId) != nullptr)
            {
                SCOLLISIONPOINT tPoint{};
                const HROOM hRoom =
                    DungeonFindSpawnLocation(ptAct, eTown, 0, &tPoint.nX, &tPoint.nY, UnitGetSizeX(hPlayer));
                if (hRoom != nullptr)
                {
                    PlayerPlaceCorpse(ptGame, hRoom, ptCorpse->dwUnitId, &tPoint);
                }
            }
        }
        else
        {
            INVENTORYRemoveCorpse(hPlayer->ptInventory, ptCorpse->dwUnitId, 0);
        }
        ptCorpse = ptNext;
    }
}

// A loaded player the game refuses: freed with all it brought, the client
// left without a unit.
void sDiscardPlayer(SGAMEDATA* ptGame, SCLIENT* ptClient, HUNIT hPlayer)
{
    if (hPlayer != nullptr)
    {
        // The quests and the room are told while the unit still exists, so freeing it comes last.
        QUESTSPlayerLeaveGame(ptGame, hPlayer);
        DungeonAddRoomEvent(UnitGetRoom(hPlayer), ROOMEVENT_UNIT_GONE, hPlayer);
        SUnitFreeUnit(ptGame, hPlayer);
    }
    ClientSetPlayerUnit(ptClient, nullptr);
    ptClient->hUnit = nullptr;
}

// What a loaded player tells its client: its unit, its portal levels and its
// hotkeys. Its stats, items and selected skills go out with the player and
// item services.
// One changed stat of the joining player to its own client (the stat
// messages carry ids below 255 only).
void sSendJoinStat(HUNIT hPlayer, int32_t nStat, int32_t nValue, void* pReceiver)
{
    if (nStat >= 0 && nStat < 0xFF)
    {
        PlayerMsgSendStat(hPlayer, nStat, nValue, static_cast<HUNIT>(pReceiver));
    }
}

// The selected skill of one hand as the player info stored it.
void sSendStoredSkill(SCLIENT* ptClient, HUNIT hPlayer, uint8_t bHand)
{
    int32_t nSkill = 0;
    uint32_t dwOwnerId = static_cast<uint32_t>(CLIENT_NO_VALUE);
    if (bHand == CLIENT_HAND_LEFT)
    {
        UnitGetStoredLeftSkill(hPlayer, &nSkill, &dwOwnerId);
    }
    else
    {
        UnitGetStoredRightSkill(hPlayer, &nSkill, &dwOwnerId);
    }
    SCmdSendSelectSkill(ptClient, hPlayer->eType, hPlayer->dwUnitId, bHand, static_cast<uint16_t>(nSkill),
                        dwOwnerId);
}

// What a joining client learns of its own character: its unit, the portal
// levels, its stats and items, its hotkeys, the skills in both hands and its
// vitals.
void sSendPlayerRecords(SGAMEDATA* ptGame, SCLIENT* ptClient, HUNIT hPlayer)
{
    // A client without a unit still gets this message, with the type NUM_UNITTYPE and the id -1,
    // and nothing after it.
    SCmdSendUnitRef(ptClient, SCMD_PLAYERUNIT, hPlayer != nullptr ? hPlayer->eType : NUM_UNITTYPE,
                    hPlayer != nullptr ? hPlayer->dwUnitId : static_cast<uint32_t>(CLIENT_NO_VALUE));
    if (hPlayer == nullptr)
    {
        return;
    }
    SCmdSendPlayerInfoValue(ptClient, UnitGetPortalLevelMask(hPlayer));
    StatsForEachChangedStatValue(hPlayer, hPlayer, sSendJoinStat);
    if ((hPlayer->dwFlags2 & UNITFLAG2_UPDATE) != 0 && hPlayer->ptInventory != nullptr)
    {
        InvModeSendItemUpdates(ptGame, hPlayer, ptClient, hPlayer->ptInventory);
    }
    // Bounds the hotkeys to skills that have a row. Without data tables the bound is 0 and no
    // hotkey is sent. Empty hotkeys hold the skill -1 and fail the lower bound.
    const int32_t nSkills = sgptDataTables != nullptr ? sgptDataTables->nSkillStats : 0;
    for (int nKey = 0; nKey < CLIENT_HOTKEYS; ++nKey)
    {
        const SCLIENTHOTKEY& tHotkey = ptClient->tHotkeys[nKey];
        if (tHotkey.nSkill >= 0 && tHotkey.nSkill < nSkills)
        {
            SCmdSendHotkey(ptClient, static_cast<uint8_t>(nKey), tHotkey.nSkill, tHotkey.bFlag,
                           tHotkey.dwValue);
        }
    }
    if (UnitGetPlayerInfo(hPlayer) != nullptr)
    {
        sSendStoredSkill(ptClient, hPlayer, CLIENT_HAND_LEFT);
        sSendStoredSkill(ptClient, hPlayer, CLIENT_HAND_RIGHT);
    }
    StatsForEachChangedStatValue(hPlayer, hPlayer, sSendJoinStat);
    PlayerMsgSendLife(hPlayer, hPlayer, 1);
    if (hPlayer->ptInventory != nullptr)
    {
        InvModeClearItemFlags(ptGame, hPlayer);
    }
}

// Calls fn for every room near hRoom that is not near hOther (all of them
// when hOther is null; none when hRoom is null).
template <typename FN> void sForEachNearRoomNotNear(HROOM hRoom, HROOM hOther, FN&& fn)
{
    if (hRoom == nullptr)
    {
        return;
    }
    HROOM* phRooms = nullptr;
    int32_t nRooms = 0;
    DungeonGetNearRooms(hRoom, &phRooms, &nRooms);
    HROOM* phOther = nullptr;
    int32_t nOther = 0;
    if (hOther != nullptr)
    {
        DungeonGetNearRooms(hOther, &phOther, &nOther);
    }
    // Picks the rooms of the first list that the second one lacks. With A, B, C near hRoom and B,
    // C, D near hOther, fn gets A alone, and with the two rooms swapped it gets D.
    // ClientChangeRoom uses the two directions for the rooms that come into view and those that
    // leave it.
    for (int32_t i = 0; i < nRooms; ++i)
    {
        bool bNear = false;
        for (int32_t j = 0; j < nOther && !bNear; ++j)
        {
            bNear = phOther[j] == phRooms[i];
        }
        if (!bNear)
        {
            fn(phRooms[i]);
        }
    }
}

} // namespace

void ClientTablesInit()
{
    InitializeCriticalSection(&sgtClientsByIdLock);
    InitializeCriticalSection(&sgtClientsByNameLock);
    {
        const CCriticalSectionGuard tGuard(&sgtClientsByIdLock);
        std::memset(sgptClientsById, 0, sizeof(sgptClientsById));
    }
    {
        const CCriticalSectionGuard tGuard(&sgtClientsByNameLock);
        std::memset(sgptClientsByName, 0, sizeof(sgptClientsByName));
    }
    sgbClientTablesReady = 1;
}

void ClientTablesFree()
{
    sgbClientTablesReady = 0;
    DeleteCriticalSection(&sgtClientsByIdLock);
    DeleteCriticalSection(&sgtClientsByNameLock);
}

BOOL ClientTablesReady()
{
    return sgbClientTablesReady;
}

CRITICAL_SECTION* ClientGetIdTableLock()
{
    return &sgtClientsByIdLock;
}

// Takes no lock itself: the caller enters the lock from ClientGetIdTableLock around the call and
// around its use of the record.
SCLIENT* ClientFindInIdTable(uint32_t dwClientId)
{
    return sgbClientTablesReady ? sFindInIdTable(dwClientId) : nullptr;
}

void ClientListInit(SGAMEDATA* ptGame)
{
    ptGame->ptClientList = nullptr;
    ptGame->nClients = 0;
    const SEVENTCALLBACKTABLE* ptCallbacks = SrvGetCallbacks();
    if (ptCallbacks != nullptr && ptCallbacks->fpGetGameHostValue != nullptr)
    {
        ptGame->dwHostValue = ptCallbacks->fpGetGameHostValue();
    }
}

SCLIENT* ClientAddToGame(SGAMEDATA* ptGame, uint32_t dwClientId, uint8_t bClass, const char* szName,
                         const char* szAccount, uint32_t dwToken, uint8_t bLocale)
{
    if (!sgbClientTablesReady || ptGame == nullptr)
    {
        return nullptr;
    }
    // A full game is refused before anything is allocated or linked, so there is nothing to undo.
    if (ptGame->nClients >= MAX_CLIENTS_PER_GAME)
    {
        SrvLog(SRVLOG_LEVEL_SERVER,
               "[CLIENT]  ClientAddToGame:       Couldn't add client %d '%s' to full game %d '%s'",
               dwClientId, szName, ptGame->wGameId, ptGame->szGameName);
        return nullptr;
    }
    auto* ptClient = static_cast<SCLIENT*>(SrvAllocGameMemory(ptGame, sizeof(SCLIENT), __LINE__));
    PALU_ASSERT(ptClient != nullptr);
    ptClient->dwClientId = dwClientId;
    ptClient->ptGame = ptGame;
    // The first stamp lies ahead of the present tick by CLIENT_FIRST_HEARTBEAT_MS. Later ones, set
    // by ClientProcessPing, are the tick at which a ping was handled.
    ptClient->dwHeartbeatTick = GetTickCount() + CLIENT_FIRST_HEARTBEAT_MS;
    // Character templates come with the arena's template rules; the class
    // asked for is the class played.
    ptClient->bClass = bClass;
    TesselCopyString(ptClient->szName, szName != nullptr ? szName : "", sizeof(ptClient->szName));
    TesselCopyString(ptClient->szAccount, szAccount != nullptr ? szAccount : "", sizeof(ptClient->szAccount));
    ptClient->dwToken = dwToken;
    ptClient->dwLocale = bLocale;
    ptClient->dwDatabaseRecord = 0;
    ptClient->eState = CLIENTSTATE_NEW;
    // The type NUM_UNITTYPE and the id -1 stand for no unit. ClientGetPlayerUnit searches the game
    // for units of type UNIT_PLAYER only.
    ptClient->dwUnitType = NUM_UNITTYPE;
    ptClient->dwUnitId = static_cast<uint32_t>(CLIENT_NO_VALUE);
    for (SCLIENTHOTKEY& tHotkey : ptClient->tHotkeys)
    {
        tHotkey = {static_cast<int16_t>(CLIENT_NO_VALUE), 0, static_cast<uint32_t>(CLIENT_NO_VALUE)};
    }

    // The record is linked after its fields are filled, because other threads can find it by id or
    // name once it is in a table. The two table locks are entered one after the other, never
    // together.
    ptClient->ptNextInGame = ptGame->ptClientList;
    ptGame->ptClientList = ptClient;
    {
        const CCriticalSectionGuard tGuard(&sgtClientsByIdLock);
        SCLIENT*& ptHead = sgptClientsById[dwClientId & CLIENT_ID_BUCKET_MASK];
        ptClient->ptSrvNext = ptHead;
        ptHead = ptClient;
    }
    {
        const CCriticalSectionGuard tGuard(&sgtClientsByNameLock);
        // The bucket comes from the name as stored and not from the parameter. Removal hashes the
        // stored name too, so a name that was cut to fit is still found in its bucket.
        SCLIENT*& ptHead = sgptClientsByName[sNameBucket(ptClient->szName)];
        ptClient->ptSrvByNameNext = ptHead;
        ptHead = ptClient;
    }
    ++ptGame->nClients;
    SrvLog(SRVLOG_LEVEL_SERVER, "[CLIENT]  ClientAddToGame:       Added client %d '%s' to game %d '%s'",
           dwClientId, ptClient->szName, ptGame->wGameId, ptGame->szGameName);
    return ptClient;
}

int32_t ClientAddPlayerToGame(SCLIENT* ptClient, SGAMEDATA* ptGame)
{
    PALU_ASSERT_TEXT(ptGame != nullptr, "ptGame");
    sAssertClient(ptClient, __LINE__);
    // Makes ClientGetPlayerUnit answer the stored pointer instead of searching the game by id.
    // ClientPlacePlayer takes the flag off once it has added the unit to the game.
    ptClient->dwStateFlags |= CLIENTSTATEFLAG_UNIT_CACHED;
    HUNIT hPlayer = nullptr;
    // The loader is told whether the client brought save data. On an error the record stays linked
    // in the game and the tables, only without a unit.
    const int32_t nError =
        PLAYERSAVELoadPlayer(ptGame, ptClient, ptClient->szName, ClientGetSaveSize(ptClient) > 0, &hPlayer);
    if (nError != 0)
    {
        SrvLog(SRVLOG_LEVEL_SERVER, "[PLAYER LOAD]  ClientAddPlayerToGame()  Error Loading:%s  Error:%d=%s",
               ptClient->szName, nError, "nError");
        ptClient->hUnit = nullptr;
        return nError;
    }
    const int32_t nMismatch = sCheckCharacterFitsGame(ptClient, ptGame);
    if (nMismatch != 0)
    {
        // A refused character leaves nothing in the game: its unit goes with
        // its items, corpses and hireling.
        sDiscardPlayer(ptGame, ptClient, hPlayer);
        return nMismatch;
    }
    // A load may succeed without giving a unit. The join still answers 0 then, and
    // sSendPlayerRecords tells the client that it has none.
    if (hPlayer != nullptr)
    {
        ClientSetPlayerUnit(ptClient, hPlayer);
    }
    sSendPlayerRecords(ptGame, ptClient, hPlayer);
    if (ptGame->dwExpansion != 0 && hPlayer != nullptr)
    {
        A5Q3ApplyRewardStats(ptGame, hPlayer);
    }
    return 0;
}

namespace
{

// The spot of a player entering at the town entry: the entry's free spot,
// moved off the bodies of units standing there (a player who entered before
// and has not moved yet stands on it) when a spot nearby is free of them.
HROOM sFindTownSpot(SACT* ptAct, LEVELID eTown, HUNIT hUnit, int32_t* pnX, int32_t* pnY)
{
    const HROOM hRoom = DungeonFindSpawnLocation(ptAct, eTown, 0, pnX, pnY, UnitGetSizeX(hUnit));
    if (hRoom == nullptr)
    {
        return nullptr;
    }
    SCOLLISIONPOINT tPoint{*pnX, *pnY};
    // The two masks together make 0x1D89. A failed search here is no refusal: the entry's own
    // spot, still in pnX and pnY, is used instead. Only an entry without any spot makes the
    // function answer null.
    const HROOM hFree = CollisionGetFreeCoordinate(hRoom, &tPoint, UnitGetSizeX(hUnit),
                                                   CLIENT_PLACE_BLOCK_MASK | CLIENT_PLACE_BODIES_MASK, 0);
    if (hFree == nullptr)
    {
        return hRoom;
    }
    *pnX = tPoint.nX;
    *pnY = tPoint.nY;
    return hFree;
}

} // namespace

BOOL ClientPlacePlayer(SCLIENT* ptClient, HUNIT hUnit, SGAMEDATA* ptGame, HROOM hRoom, int32_t nX, int32_t nY)
{
    // Missing arguments count as done, because 0 is kept for a town entry that has no spot left.
    if (ptGame == nullptr || hUnit == nullptr || ptClient == nullptr)
    {
        return 1;
    }
    SACT* ptAct = LevelGetAct(ptGame, ClientGetAct(ptClient));
    const LEVELID eTown = DungeonGetActTownLevel(ClientGetAct(ptClient));
    if (hRoom == nullptr)
    {
        // The spot search overwrites nX and nY, so coordinates passed without a room have no
        // effect. With a room given they are used as they are, and no load message is sent from
        // here.
        hRoom = sFindTownSpot(ptAct, eTown, hUnit, &nX, &nY);
        if (hRoom == nullptr)
        {
            // A town entry crowded by units: the caller refuses the join.
            return 0;
        }
        SCOORDS tCoords{};
        DungeonGetRoomCoords(hRoom, &tCoords);
        SCmdSendLoadRoom(ptClient, tCoords.nTileX, tCoords.nTileY, DungeonGetRoomLevelId(hRoom));
    }
    if (ptClient->hRoom != hRoom)
    {
        ClientChangeRoom(ptClient, hRoom);
    }
    // ClientChangeRoom stores the room itself but returns early for a record without a game, so
    // the room is set here as well.
    ptClient->hRoom = hRoom;
    // The client's room is changed before the unit is added to it, and the cached flag is cleared
    // only afterwards. From then on ClientGetPlayerUnit searches the game by the unit's id.
    SUnitAddToGame(hUnit, nX, nY, ptGame, hRoom, 0);
    ptClient->dwStateFlags &= ~CLIENTSTATEFLAG_UNIT_CACHED;
    SCmdSendUnitPosition(ptClient, hUnit->eType, hUnit->dwUnitId, nX, nY, 1);
    SCmdSendCmd7E(ptClient);
    sPlaceCorpses(ptGame, ptAct, eTown, hUnit);
    // Bringing the hireling to its owner comes with the hireling service.
    sRecreateGolem(ptClient, hUnit, ptGame, hRoom, nX, nY);
    return 1;
}

int32_t ClientRemoveFromGame(SGAMEDATA* ptGame, uint32_t dwClientId, BOOL bReport)
{
    PALU_ASSERT_TEXT(ptGame != nullptr, "ptGame");
    SCLIENT* ptClient = ClientGetFromId(ptGame, dwClientId);
    if (ptClient == nullptr)
    {
        // Not on the game's list: the tables may still hold it (a broken
        // record); only what is found is unlinked.
        SrvLog(SRVLOG_LEVEL_SERVER,
               "[CLIENT]  ClientRemoveFromGame:  *** Can't find client %d to remove from game %d '%s' ***",
               dwClientId, ptGame->wGameId, ptGame->szGameName);
        // The count comes back unchanged, so the caller cannot tell from it that the client was
        // unknown.
        return ptGame->nClients;
    }
    // Built while the record still has its unit, because the result depends on that, and
    // sCallLeaveGame hands the text on later.
    ClientBuildSummary(ptClient);
    if (bReport == 1)
    {
        SrvSendCharacterUpdate(ptClient, ptGame);
    }
    {
        const CCriticalSectionGuard tGuard(&sgtClientsByIdLock);
        // Once the record is out of both tables, no other thread can find it by id or name. That
        // has to hold before it is freed at the end.
        sUnlinkFromIdTable(ptClient);
    }
    sUnlinkFromGame(ptGame, ptClient);
    {
        const CCriticalSectionGuard tGuard(&sgtClientsByNameLock);
        sUnlinkFromNameTable(ptClient->szName);
    }
    SrvAnnouncePlayerLeft(ptGame, ptClient);

    HUNIT hPlayer = ClientGetPlayerUnit(ptClient, 0);
    const char* szUnlock = ptClient->dwUnlockOnLeave ? " (and unlock character)" : "(don't unlock character)";
    if (hPlayer != nullptr)
    {
        // Class, level and experience are copied out now, because the leave callback runs after
        // the unit is freed.
        const int32_t nClass = hPlayer->nClass;
        const int32_t nLevel = StatsGetUnitStat(hPlayer, STAT_LEVEL, 0);
        // Two 32-bit halves, the high one the sign extension of the low.
        const auto qwExperience =
            static_cast<uint64_t>(static_cast<int64_t>(StatsGetUnitStat(hPlayer, STAT_EXPERIENCE, 0)));
        // The party, proxy and quest code are handed the unit itself, so these calls must come
        // before SUnitFreeUnit.
        PartyRemoveMember(ptGame, hPlayer);
        ProxyPlayerLeave(ptGame, hPlayer);
        QUESTSPlayerLeaveGame(ptGame, hPlayer);
        // Pets and trade come with their services. The others see the player
        // go, the unit is freed and the rooms around the client lose its
        // activation.
        DungeonAddRoomEvent(UnitGetRoom(hPlayer), ROOMEVENT_UNIT_GONE, hPlayer);
        SUnitFreeUnit(ptGame, hPlayer);
        // Drops the pointer to the freed unit. ClientGetPlayerUnit answers null from now on and
        // does not search again.
        ClientSetPlayerUnit(ptClient, nullptr);
        DungeonChangeRoomActivation(ptClient->hRoom, nullptr);
        DungeonChangeLevelActivation(ptClient->hRoom, nullptr);
        sCallLeaveGame(ptClient, ptGame, nClass, nLevel, qwExperience, ptClient->wFlags);
        SrvLog(SRVLOG_LEVEL_SERVER,
               "[SERVER]  ClientRemoveFromGame:  save and remove client %d '%s' from game %d '%s'%s",
               dwClientId, ptClient->szName, ptGame->wGameId, ptGame->szGameName, szUnlock);
    }
    else
    {
        // For a client without a unit ClientBuildSummary has written a version word. The callback
        // gets an empty text instead, with class, level, experience and flags of 0.
        ptClient->szSummary[0] = '\0';
        sCallLeaveGame(ptClient, ptGame, 0, 0, 0, 0);
        SrvLog(SRVLOG_LEVEL_SERVER,
               "[SERVER]  ClientRemoveFromGame:  no HUNIT to save for client %d '%s' from game %d '%s'%s",
               dwClientId, ptClient->szName, ptGame->wGameId, ptGame->szGameName,
               ptClient->dwUnlockOnLeave ? " (but unlock character)" : "(don't unlock character)");
    }
    if (ptClient->hRoom != nullptr)
    {
        // Rooms keep the addresses of their clients, the list that ClientCanSeeUnit searches, so
        // the record has to come off them before it is freed.
        LevelRemoveClientFromRooms(ptClient->hRoom, ptClient);
    }
    SrvLog(SRVLOG_LEVEL_SERVER, "[SERVER]  ClientRemoveFromGame: Disconnect %d '%s'", dwClientId,
           ptClient->szName);
    sFreeRecord(ptGame, ptClient);
    return --ptGame->nClients;
}

void ClientFreeAll(SGAMEDATA* ptGame)
{
    // The units are freed after the records: what their freeing would tell a
    // client goes nowhere.
    SUnitDetachClients(ptGame);
    // Takes the head off until the list is empty, reading its next link before the record is
    // freed. Unlike ClientRemoveFromGame this builds no summary, calls no leave callback and tells
    // neither party nor quests.
    while (ptGame->ptClientList != nullptr)
    {
        SCLIENT* ptClient = ptGame->ptClientList;
        ptGame->ptClientList = ptClient->ptNextInGame;
        if (sgbClientTablesReady)
        {
            {
                const CCriticalSectionGuard tGuard(&sgtClientsByIdLock);
                // Looked up first because sUnlinkFromIdTable asserts on a record that is not in
                // its bucket, and the id could also lead to another record.
                if (sFindInIdTable(ptClient->dwClientId) == ptClient)
                {
                    sUnlinkFromIdTable(ptClient);
                }
            }
            const CCriticalSectionGuard tGuard(&sgtClientsByNameLock);
            sUnlinkFromNameTable(ptClient->szName);
        }
        sFreeRecord(ptGame, ptClient);
    }
    ptGame->nClients = 0;
}

void ClientBuildSummary(SCLIENT* ptClient)
{
    std::memset(ptClient->szSummary, 0, sizeof(ptClient->szSummary));
    auto* pbSummary = reinterpret_cast<uint8_t*>(ptClient->szSummary);
    PaluEncodeWord(CLIENT_SUMMARY_VERSION, pbSummary);
    // The equipment, level and progress bytes are read from the player unit
    // through the unit rules' equipment query, which the server units bring:
    // without a unit only the version is written; with one the text cannot
    // reach its full length yet, and a summary of the wrong length is empty.
    if (ClientGetPlayerUnit(ptClient, 1) != nullptr)
    {
        ptClient->szSummary[0] = '\0';
    }
}

SCLIENT* ClientGetFromId(SGAMEDATA* ptGame, uint32_t dwClientId)
{
    // Walks the game's own list, which the table locks do not guard, so the game's lock has to be
    // held, as ClientProcessPing does. A null game gives null.
    for (SCLIENT* ptClient = ptGame != nullptr ? ptGame->ptClientList : nullptr; ptClient != nullptr;
         ptClient = ptClient->ptNextInGame)
    {
        if (ptClient->dwClientId == dwClientId)
        {
            return ptClient;
        }
    }
    return nullptr;
}

BOOL ClientIsInGame(SGAMEDATA* ptGame, uint32_t dwClientId)
{
    return ClientGetFromId(ptGame, dwClientId) != nullptr;
}

BOOL ClientTestStateById(uint32_t dwClientId, CLIENTSTATE eState)
{
    if (!sgbClientTablesReady)
    {
        return 0;
    }
    const CCriticalSectionGuard tGuard(&sgtClientsByIdLock);
    const SCLIENT* ptClient = sFindInIdTable(dwClientId);
    // The state is read inside the lock. ClientRemoveFromGame needs the same lock to unlink a
    // record before freeing it, so the record cannot vanish between the search and the test.
    return ptClient != nullptr && ptClient->eState == eState;
}

// pNameOut is optional, is written only when the id is taken and must hold CLIENT_NAME_SIZE
// characters. Before the tables are ready any id counts as free.
BOOL ClientIsIdFree(uint32_t dwClientId, char* pNameOut)
{
    if (!sgbClientTablesReady)
    {
        return 1;
    }
    const CCriticalSectionGuard tGuard(&sgtClientsByIdLock);
    const SCLIENT* ptClient = sFindInIdTable(dwClientId);
    if (ptClient == nullptr)
    {
        return 1;
    }
    if (pNameOut != nullptr)
    {
        TesselCopyString(pNameOut, ptClient->szName, CLIENT_NAME_SIZE);
    }
    return 0;
}

// Only the id leaves the lock and not the record, so the caller is left with no pointer that
// another thread could free. 0 means that no client bears the name.
uint32_t ClientFindIdByName(const char* szName)
{
    if (!sgbClientTablesReady || szName == nullptr)
    {
        return 0;
    }
    const CCriticalSectionGuard tGuard(&sgtClientsByNameLock);
    for (SCLIENT* ptClient = sgptClientsByName[sNameBucket(szName)]; ptClient != nullptr;
         ptClient = ptClient->ptSrvByNameNext)
    {
        if (TesselCompareString(ptClient->szName, szName, CLIENT_NAME_SIZE) == 0)
        {
            return ptClient->dwClientId;
        }
    }
    return 0;
}

// A null name, or tables that are not ready, count as free, and pNameOut is left as it was. It is
// filled only when a record with the name is found.
BOOL ClientIsNameFree(const char* szName, char* pNameOut)
{
    if (!sgbClientTablesReady || szName == nullptr)
    {
        return 1;
    }
    const CCriticalSectionGuard tGuard(&sgtClientsByNameLock);
    for (SCLIENT* ptClient = sgptClientsByName[sNameBucket(szName)]; ptClient != nullptr;
         ptClient = ptClient->ptSrvByNameNext)
    {
        if (TesselCompareString(ptClient->szName, szName, CLIENT_NAME_SIZE) == 0)
        {
            if (pNameOut != nullptr)
            {
                TesselCopyString(pNameOut, ptClient->szName, CLIENT_NAME_SIZE);
            }
            return 0;
        }
    }
    return 1;
}

int32_t ClientCountExpansionClients()
{
    if (!sgbClientTablesReady)
    {
        return 0;
    }
    int32_t nCount = 0;
    const CCriticalSectionGuard tGuard(&sgtClientsByIdLock);
    // The id table is shared by the games of the server, so this counts across them and not within
    // one. The test adds 1 or 0 for a record.
    for (SCLIENT* ptHead : sgptClientsById)
    {
        for (SCLIENT* ptClient = ptHead; ptClient != nullptr; ptClient = ptClient->ptSrvNext)
        {
            nCount += (ptClient->wFlags & CLIENTFLAG_EXPANSION) != 0;
        }
    }
    return nCount;
}

SCLIENT* ClientGetFirstOfGame(SGAMEDATA* ptGame)
{
    return ptGame != nullptr ? ptGame->ptClientList : nullptr;
}

SCLIENT* ClientGetNext(SCLIENT* ptClient)
{
    return ptClient != nullptr ? ptClient->ptNextInGame : nullptr;
}

void ClientSetPlayerUnit(SCLIENT* ptClient, HUNIT hUnit)
{
    ptClient->hUnit = hUnit;
    // A null unit clears the pointer only, and the type and id of the last unit stay.
    // ClientGetPlayerUnit does not use them while the pointer is null.
    if (hUnit != nullptr)
    {
        ptClient->dwUnitType = static_cast<uint32_t>(hUnit->eType);
        ptClient->dwUnitId = hUnit->dwUnitId;
    }
}

void ClientSetUnitCached(SCLIENT* ptClient)
{
    ptClient->dwStateFlags |= CLIENTSTATEFLAG_UNIT_CACHED;
}

HUNIT ClientGetPlayerUnit(SCLIENT* ptClient, BOOL bNoLookup)
{
    // The stored pointer is answered as it is when the caller asks for that, while the unit is
    // cached, and when it is null. Otherwise the unit is searched anew by its id, so one that has
    // left the game gives null and not a stale pointer. That null is stored and stays: later calls
    // do not search until ClientSetPlayerUnit sets a new unit.
    if (bNoLookup || (ptClient->dwStateFlags & CLIENTSTATEFLAG_UNIT_CACHED) != 0 ||
        ptClient->hUnit == nullptr)
    {
        return ptClient->hUnit;
    }
    ptClient->hUnit = ptClient->ptGame != nullptr && ptClient->dwUnitType == UNIT_PLAYER
                          ? SUnitFindUnit(ptClient->ptGame, UNIT_PLAYER, ptClient->dwUnitId)
                          : nullptr;
    return ptClient->hUnit;
}

void ClientSetLinkedUnit(SCLIENT* ptClient, HUNIT hUnit)
{
    if (hUnit == nullptr)
    {
        // Only the flag is cleared and the old type and id remain, so they mean something only
        // while the flag is set.
        ptClient->dwStateFlags &= ~CLIENTSTATEFLAG_LINKED_UNIT;
        return;
    }
    ptClient->dwLinkedUnitType = static_cast<uint32_t>(hUnit->eType);
    ptClient->dwLinkedUnitId = hUnit->dwUnitId;
    ptClient->dwStateFlags |= CLIENTSTATEFLAG_LINKED_UNIT;
}

uint8_t ClientGetAct(SCLIENT* ptClient)
{
    sAssertClient(ptClient, __LINE__);
    return ptClient->bAct;
}

void ClientSetAct(SCLIENT* ptClient, uint8_t bAct)
{
    sAssertClient(ptClient, __LINE__);
    PALU_ASSERT_TEXT(bAct < SRV_NUM_ACTS, "bAct < NUM_ACTS");
    ptClient->bAct = bAct;
}

void ClientSetRoom(SCLIENT* ptClient, HROOM hRoom)
{
    if (ptClient->hRoom != hRoom)
    {
        ClientChangeRoom(ptClient, hRoom);
    }
    // Needed for a record without a game, where ClientChangeRoom returns before it stores the
    // room.
    ptClient->hRoom = hRoom;
}

void ClientChangeRoom(SCLIENT* ptClient, HROOM hNewRoom)
{
    SGAMEDATA* ptGame = ptClient->ptGame;
    const HROOM hOldRoom = ptClient->hRoom;
    // Either room may be null. Without an old room the rooms near the new one are all added and
    // none removed; without a new room it is the other way round.
    if (ptGame == nullptr || hOldRoom == hNewRoom)
    {
        return;
    }
    DungeonChangeRoomActivation(hOldRoom, hNewRoom);
    DungeonChangeLevelActivation(hOldRoom, hNewRoom);
    // The rooms near the new room come into view, then those only near the
    // old one leave it.
    sForEachNearRoomNotNear(hNewRoom, hOldRoom,
                            [&](HROOM hRoom) { LevelAddRoomToClient(ptGame, hRoom, ptClient); });
    sForEachNearRoomNotNear(hOldRoom, hNewRoom,
                            [&](HROOM hRoom)
                            {
                                LevelRemoveRoomFromClient(ptGame, hRoom, ptClient);
                                // Leaving the client's own room removed its player: send it
                                // again, unless the client is left without rooms (an act change).
                                HUNIT hPlayer = ClientGetPlayerUnit(ptClient, 0);
                                if (hRoom == hOldRoom && hNewRoom != nullptr && hPlayer != nullptr)
                                {
                                    SUnitMsgSendUnit(ptGame, hPlayer, ptClient);
                                }
                            });
    // Stored only after both passes, so the calls above still find the old room in the record.
    ptClient->hRoom = hNewRoom;
    if (hNewRoom != nullptr && ptClient->hUnit != nullptr)
    {
        // Adds the bit of the new level to the player's mask. Bits are not taken away here, so
        // coming back to a level changes nothing.
        UnitSetPortalLevelMask(ptClient->hUnit,
                               UnitGetPortalLevelMask(ptClient->hUnit) |
                                   DungeonGetPortalLevelBit(DungeonGetRoomLevelId(hNewRoom)));
    }
}

void ClientUpdateFrame(SGAMEDATA* ptGame, SCLIENT* ptClient)
{
    HUNIT hPlayer = ClientGetPlayerUnit(ptClient, 0);
    if (hPlayer == nullptr)
    {
        return;
    }
    if (ptClient->hRoom != nullptr)
    {
        // Events and changed units go out for the room the client has had so far. Only then is the
        // client moved to the unit's present room.
        LevelSendRoomEvents(ptClient->hRoom, ptClient);
        LevelSendChangedUnits(ptGame, ptClient->hRoom, ptClient);
    }
    ++ptClient->nFramesSinceVitals;
    const HROOM hUnitRoom = UnitGetRoom(hPlayer);
    if (hUnitRoom != ptClient->hRoom)
    {
        const auto nOldLevel = static_cast<int32_t>(DungeonGetRoomLevelId(ptClient->hRoom));
        const auto nNewLevel = static_cast<int32_t>(DungeonGetRoomLevelId(hUnitRoom));
        // Quests and proxies are told of a change of level only. A step between two rooms of one
        // level does not count, nor does a move with no room on one side, though the client's room
        // still changes below.
        if (ptClient->hRoom != nullptr && hUnitRoom != nullptr && nOldLevel != nNewLevel)
        {
            QUESTSChangedLevel(ptGame, nOldLevel, nNewLevel, hPlayer);
            ProxyPlayerChangedLevel(ptGame, hPlayer, nOldLevel, nNewLevel);
        }
        ClientChangeRoom(ptClient, hUnitRoom);
        // Rooms came into view and were activated: the next client's sends
        // work out their messages anew.
        SrvNextSendPass(ptGame);
    }
}

uint32_t ClientGetId(SCLIENT* ptClient)
{
    return ptClient->dwClientId;
}

SGAMEDATA* ClientGetGame(SCLIENT* ptClient)
{
    sAssertClient(ptClient, __LINE__);
    return ptClient->ptGame;
}

const char* ClientGetName(SCLIENT* ptClient)
{
    sAssertClient(ptClient, __LINE__);
    return ptClient->szName;
}

uint8_t ClientGetClass(SCLIENT* ptClient)
{
    sAssertClient(ptClient, __LINE__);
    return ptClient->bClass;
}

void ClientSetClass(SCLIENT* ptClient, uint8_t bClass)
{
    sAssertClient(ptClient, __LINE__);
    ptClient->bClass = bClass;
}

uint16_t ClientGetFlags(SCLIENT* ptClient)
{
    return ptClient->wFlags;
}

void ClientSetFlags(SCLIENT* ptClient, uint16_t wFlags)
{
    // Replaces the whole word, the progress bits of ClientUpdateProgress among them.
    // ClientChangeFlags touches only the bits of its mask.
    ptClient->wFlags = wFlags;
}

void ClientChangeFlags(SCLIENT* ptClient, uint16_t wMask, BOOL bSet)
{
    // With flags 0x21, setting the mask 0x04 gives 0x25, and clearing the mask 0x01 gives 0x20.
    ptClient->wFlags = static_cast<uint16_t>(bSet ? ptClient->wFlags | wMask : ptClient->wFlags & ~wMask);
}

uint16_t ClientTestFlags(SCLIENT* ptClient, uint16_t wMask)
{
    // Answers the bits that are set and not 0 or 1: flags 0x21 tested with 0x24 give 0x20.
    return ptClient->wFlags & wMask;
}

void ClientUpdateProgress(SCLIENT* ptClient, int32_t nAct, int32_t nDifficulty)
{
    const int32_t nActs = (ptClient->wFlags & CLIENTFLAG_EXPANSION) != 0 ? CLIENT_PROGRESS_ACTS_EXPANSION
                                                                         : CLIENT_PROGRESS_ACTS_CLASSIC;
    // Act and difficulty become one rising number. Act 2 on difficulty 1 is 2 + 1 * 5 = 7 for an
    // expansion character and 2 + 1 * 4 = 6 for a classic one, so the expansion flag must be set
    // before progress is stored.
    const int32_t nValue = nAct + nDifficulty * nActs;
    const int32_t nStored = (ptClient->wFlags & CLIENTFLAG_PROGRESS_MASK) >> CLIENTFLAG_PROGRESS_SHIFT;
    // Progress only rises: with 8 stored, a value of 7 is ignored. The new value replaces the
    // progress bits alone and leaves the other flags as they were.
    if (nValue >= nStored)
    {
        ptClient->wFlags =
            static_cast<uint16_t>((ptClient->wFlags & ~CLIENTFLAG_PROGRESS_MASK) |
                                  ((nValue << CLIENTFLAG_PROGRESS_SHIFT) & CLIENTFLAG_PROGRESS_MASK));
    }
}

CLIENTSTATE ClientGetState(SCLIENT* ptClient)
{
    sAssertClient(ptClient, __LINE__);
    return ptClient->eState;
}

void ClientSetState(SCLIENT* ptClient, CLIENTSTATE eState)
{
    sAssertClient(ptClient, __LINE__);
    ptClient->eState = eState;
}

void ClientSetUnlockOnLeave(SCLIENT* ptClient)
{
    ptClient->dwUnlockOnLeave = 1;
}

void ClientSetGameCreator(SCLIENT* ptClient)
{
    ptClient->dwStateFlags |= CLIENTSTATEFLAG_CREATOR;
}

BOOL ClientIsGameCreator(SCLIENT* ptClient)
{
    return (ptClient->dwStateFlags & CLIENTSTATEFLAG_CREATOR) != 0;
}

void ClientGetAccountName(SCLIENT* ptClient, char* pDst)
{
    // pDst has to hold CLIENT_ACCOUNT_READ characters.
    TesselCopyString(pDst, ptClient->szAccount, CLIENT_ACCOUNT_READ);
}

uint32_t ClientGetToken(SCLIENT* ptClient)
{
    return ptClient->dwToken;
}

uint32_t ClientGetDatabaseRecord(SCLIENT* ptClient)
{
    return ptClient->dwDatabaseRecord;
}

void ClientSetDatabaseRecord(SCLIENT* ptClient, uint32_t dwRecord)
{
    ptClient->dwDatabaseRecord = dwRecord;
}

void ClientSetHotkey(SCLIENT* ptClient, int nIndex, int16_t wSkill, uint8_t bFlag, uint32_t dwValue)
{
    // The index is used as it comes, so callers keep it from 0 to CLIENT_HOTKEYS - 1. A negative
    // skill leaves the key empty, and sSendPlayerRecords then skips it.
    ptClient->tHotkeys[nIndex] = {wSkill, bFlag, dwValue};
}

const SCLIENTHOTKEY* ClientGetHotkey(SCLIENT* ptClient, int nIndex)
{
    // Points into the record, so it shows later changes of the key and is valid only as long as
    // the record lives.
    return &ptClient->tHotkeys[nIndex];
}

uint8_t ClientGetWeaponSwitch(SCLIENT* ptClient)
{
    return ptClient->bWeaponSwitch;
}

void ClientSetWeaponSwitch(SCLIENT* ptClient, uint8_t bSwitch)
{
    ptClient->bWeaponSwitch = bSwitch;
}

void ClientSetExpLoss(SCLIENT* ptClient, int32_t nExpLoss)
{
    sAssertClient(ptClient, __LINE__);
    PALU_ASSERT_TEXT(nExpLoss >= 0, "nExpLoss >= 0");
    ptClient->nExpLoss = nExpLoss;
}

int32_t ClientGetExpLoss(SCLIENT* ptClient)
{
    sAssertClient(ptClient, __LINE__);
    return ptClient->nExpLoss;
}

// Takes the id of the golem's item, which sRecreateGolem uses up when the player is placed. It has
// to be set before ClientPlacePlayer runs; 0 or -1 means no golem.
void ClientSetGolemFlag(SCLIENT* ptClient, uint32_t dwGolemItemId)
{
    sAssertClient(ptClient, __LINE__);
    ptClient->dwGolemItemId = dwGolemItemId;
}

void ClientSetHeaderValue(SCLIENT* ptClient, uint32_t dwValue)
{
    sAssertClient(ptClient, __LINE__);
    ptClient->dwHeaderValue = dwValue;
}

uint32_t ClientGetHeaderValue(SCLIENT* ptClient)
{
    sAssertClient(ptClient, __LINE__);
    return ptClient->dwHeaderValue;
}

void ClientSetDifficultyProgress(SCLIENT* ptClient, uint8_t b0, uint8_t b1, uint8_t b2)
{
    ptClient->bDifficultyProgress[0] = b0;
    ptClient->bDifficultyProgress[1] = b1;
    ptClient->bDifficultyProgress[2] = b2;
}

void ClientGetDifficultyProgress(SCLIENT* ptClient, uint8_t* pb0, uint8_t* pb1, uint8_t* pb2)
{
    *pb0 = ptClient->bDifficultyProgress[0];
    *pb1 = ptClient->bDifficultyProgress[1];
    *pb2 = ptClient->bDifficultyProgress[2];
}

void ClientSetOldSaveWord(SCLIENT* ptClient, uint16_t wWord)
{
    ptClient->wOldSaveWord = wWord;
}

uint16_t ClientGetOldSaveWord(SCLIENT* ptClient)
{
    return ptClient->wOldSaveWord;
}

void ClientSetOldSaveValue(SCLIENT* ptClient, const void* pValue)
{
    // Copies as many bytes as the field holds, so pValue must point at no fewer.
    std::memcpy(ptClient->bOldSaveValue, pValue, sizeof(ptClient->bOldSaveValue));
}

void ClientGetOldSaveValue(SCLIENT* ptClient, void* pOut)
{
    std::memcpy(pOut, ptClient->bOldSaveValue, sizeof(ptClient->bOldSaveValue));
}

const char* ClientSetOldSaveString(SCLIENT* ptClient, const char* szText)
{
    TesselCopyString(ptClient->szOldSaveString, szText, sizeof(ptClient->szOldSaveString));
    // Answers the place after the terminator in the source, where a following string would begin:
    // for "abc" that is szText + 4. The step follows the length of the source, even if the stored
    // copy was cut.
    return szText + TesselStringLength(szText) + 1;
}

void ClientGetOldSaveString(SCLIENT* ptClient, char* pDst)
{
    // pDst must be as large as the record's field, since that size is the limit of the copy.
    TesselCopyString(pDst, ptClient->szOldSaveString, sizeof(ptClient->szOldSaveString));
}

SCLIENTVITALS* ClientGetVitalsRecord(SCLIENT* ptClient)
{
    sAssertClient(ptClient, __LINE__);
    // Hands out the field itself, so the caller reads and writes the record directly and must not
    // keep the pointer beyond the record's life.
    return &ptClient->tVitals;
}

int32_t ClientGetSaveReserved()
{
    return CLIENT_NO_VALUE;
}

uint64_t* ClientGetCharacterKey(SCLIENT* ptClient)
{
    // The address lies inside the record, so a write through it changes the key that the leave
    // callback is given.
    return &ptClient->qwCharacterKey;
}

uint32_t ClientGetHeartbeatTick(SCLIENT* ptClient)
{
    return ptClient->dwHeartbeatTick;
}

void ClientSetHeartbeatTick(SCLIENT* ptClient, uint32_t dwTick)
{
    ptClient->dwHeartbeatTick = dwTick;
}

int32_t ClientGetPingCount(SCLIENT* ptClient)
{
    return ptClient->nPingCount;
}

int64_t ClientGetAverageLatency(SCLIENT* ptClient)
{
    return ptClient->nAverageLatency;
}

void ClientProcessPing(uint32_t dwClientId, uint32_t dwTime1, uint32_t dwTime2)
{
    // Read before the lock is entered, so time spent waiting for the game does not count as
    // latency.
    const uint32_t dwNow = GetTickCount();
    // A round trip in milliseconds; a client's clock may make it negative.
    const auto nSample = static_cast<int32_t>(dwNow - dwTime1 - dwTime2);
    SGAMEDATA* ptGame = SrvLockGame(dwClientId);
    if (ptGame != nullptr)
    {
        SCLIENT* ptClient = ClientGetFromId(ptGame, dwClientId);
        if (ptClient != nullptr)
        {
            // The samples form a ring in which a new one overwrites the oldest. The mask works as
            // a remainder only if CLIENT_PING_SAMPLES is a power of two.
            ptClient->dwPingSamples[ptClient->nPingCount & (CLIENT_PING_SAMPLES - 1)] =
                static_cast<uint32_t>(nSample);
            ++ptClient->nPingCount;
            // Until the ring is full, only the entries written so far are averaged: 60, 80 and 40
            // give 180 / 3 = 60. The count was raised just before, so the divisor is at least 1.
            const int nSamples =
                ptClient->nPingCount < CLIENT_PING_SAMPLES ? ptClient->nPingCount : CLIENT_PING_SAMPLES;
            int64_t nSum = 0;
            for (int nEntry = 0; nEntry < nSamples; ++nEntry)
            {
                // Turned back to signed, or a negative sample would enter the sum as a huge
                // positive number.
                nSum += static_cast<int32_t>(ptClient->dwPingSamples[nEntry]);
            }
            ptClient->nAverageLatency = nSum / nSamples;
            SCmdSendPong(ptClient);
            ptClient->dwHeartbeatTick = dwNow;
        }
        SrvUnlockGame(ptGame);
        return;
    }
    // The transport does not place the client in its game yet: the record is
    // found through the id table. Its fields and its send queue belong to its
    // game's lock, so the game is locked by the key its record names (the
    // record, and so its game, stay while the id table holds it).
    uint32_t dwGameKey = 0;
    if (sgbClientTablesReady)
    {
        const CCriticalSectionGuard tGuard(&sgtClientsByIdLock);
        const SCLIENT* ptFound = sFindInIdTable(dwClientId);
        // Only the key is carried out of the id-table lock, which is released before the game is
        // locked, so the two are not held together here. The key stays 0 if there is no such
        // client or it has no game.
        dwGameKey = ptFound != nullptr && ptFound->ptGame != nullptr ? ptFound->ptGame->dwGameKey : 0;
    }
    ptGame = SrvLockGameByKey(dwGameKey);
    if (ptGame == nullptr)
    {
        return;
    }
    // Searched again under the game's lock, because the client may have left between the two
    // locks.
    SCLIENT* ptClient = ClientGetFromId(ptGame, dwClientId);
    if (ptClient != nullptr)
    {
        if (ptClient->nPingCount < CLIENT_IN_GAME_PING_LIMIT)
        {
            ptClient->nAverageLatency =
                (nSample + ptClient->nAverageLatency * ptClient->nPingCount) / (ptClient->nPingCount + 1);
            ++ptClient->nPingCount;
        }
        SCmdSendPong(ptClient);
        ptClient->dwHeartbeatTick = dwNow;
        ++ptClient->nPingCount;
    }
    SrvUnlockGame(ptGame);
}

BOOL ClientCanSeeUnit(HUNIT hUnit, SCLIENT* ptClient)
{
    const HROOM hRoom = hUnit != nullptr ? UnitGetRoom(hUnit) : nullptr;
    if (hRoom == nullptr || ptClient == nullptr)
    {
        return 0;
    }
    // A client sees a unit when it is on the client list of the unit's room. std::find answers the
    // end of the list when it is not there, and a unit without a room is seen by nobody.
    return std::find(hRoom->phClients, hRoom->phClients + hRoom->nNumClients, ptClient) !=
           hRoom->phClients + hRoom->nNumClients;
}

namespace
{

// The client of a player whose recent actions are kept.
SCLIENT* sRecentActionClient(HUNIT hPlayer)
{
    PALU_ASSERT_TEXT(hPlayer != nullptr && UnitGetType(hPlayer) == UNIT_PLAYER,
                     "UnitGetType (hUnit) == UNIT_PLAYER");
    SCLIENT* ptClient = UnitGetClient(hPlayer, __FILE__, __LINE__);
    PALU_ASSERT(ptClient != nullptr);
    return ptClient;
}

bool sRecentActionFresh(const SGAMEDATA* ptGame, uint32_t dwStamp)
{
    // A stamp is the frame of an action, and 0 marks an unused slot. The window includes its last
    // frame: a stamp exactly CLIENT_RECENT_ACTION_WINDOW frames old is still fresh.
    return dwStamp != 0 && ptGame->dwFrame - dwStamp <= CLIENT_RECENT_ACTION_WINDOW;
}

} // namespace

void ClientAddRecentAction(SGAMEDATA* ptGame, HUNIT hPlayer)
{
    SCLIENT* ptClient = sRecentActionClient(hPlayer);
    // Takes the first slot that is unused or has run out. When all of them are fresh, the action
    // is not recorded and the older stamps stay.
    for (uint32_t& dwStamp : ptClient->dwRecentActions)
    {
        if (!sRecentActionFresh(ptGame, dwStamp))
        {
            dwStamp = ptGame->dwFrame;
            return;
        }
    }
}

BOOL ClientCountRecentActions(SGAMEDATA* ptGame, HUNIT hPlayer)
{
    const SCLIENT* ptClient = sRecentActionClient(hPlayer);
    // Answers whether every slot holds a fresh stamp and not how many do. One unused or expired
    // slot is enough for 0, so it turns 1 only after as many actions within the window as there
    // are slots.
    return std::all_of(std::begin(ptClient->dwRecentActions), std::end(ptClient->dwRecentActions),
                       [ptGame](uint32_t dwStamp) { return sRecentActionFresh(ptGame, dwStamp); });
}
