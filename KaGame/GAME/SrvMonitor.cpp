// The monitoring exports and the monster-mode statistics of a game.
#include "KaGame/GAME/SrvMonitor.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "KaCommon/DATATBLS/DataTbls.h"
#include "KaCommon/DATATBLS/Items.h"
#include "KaCommon/DATATBLS/MonStats.h"
#include "KaCommon/DATATBLS/Objects.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/GAME/Arena.h"
#include "KaGame/GAME/Client.h"
#include "KaGame/GAME/Frame.h"
#include "KaGame/PLAYER/PlayerServices.h"
#include "KaGame/GAME/SCmd.h"
#include "Platform/KaLang/KaLang.h"
#include "Platform/Tessel/Tessel.h"

namespace
{

// SrvGetGameInfo divides the game's frame count by this, so 1250 frames are reported as 12.
constexpr uint32_t FRAMES_PER_INFO_STEP = 100;
constexpr uint32_t MS_PER_MINUTE = 60000;
// The monster modes whose share of the mode changes is reported.
constexpr std::array<int32_t, GAMEINFO_MODE_PERCENTS> sgcReportedModes = {
    MONMODE_WALK, MONMODE_ATTACK2, MONMODE_BLOCK, MONMODE_NEUTRAL, MONMODE_RUN};
// Indexed by the class number of a player unit, so the order is fixed; SrvDescribeClass answers
// "Invalid Class" for a number outside 0..6.
constexpr std::array<const char*, 7> sgcClassNames = {"Ranger",  "Mage",   "Warlock", "Templar",
                                                      "Warrior", "Shaman", "Shade"};
// Byte layout of the broadcast event: message id at 0, EVENT_BROADCAST at 1, the fixed value at 2,
// then the 32-bit value at 3..6.
constexpr int EVENT_VALUE_OFFSET = 3;
constexpr int EVENT_FIXED_OFFSET = 2;
constexpr uint8_t EVENT_FIXED_VALUE = 4;

// Locks the game of a game id; null when there is none.
SGAMEDATA* sLockGameById(uint16_t wGameId)
{
    // The slot key is looked up first and the game then locked by that key. A caller that gets a
    // game back must hand it to SrvUnlockGame on every path out.
    return SrvLockGameByKey(SrvGetSlotKey(wGameId));
}

// Walks every bucket of one kind's unit lists. The caller holds the game's lock and passes a kind
// the lists have, as nKind is not checked here. The next pointer is read after fn returns, so fn
// must not free the unit or take it off its list.
template <typename FN> void sForEachUnit(SGAMEDATA* ptGame, int nKind, FN&& fn)
{
    for (SUNIT* ptBucket : ptGame->ptUnitLists[nKind])
    {
        for (SUNIT* ptUnit = ptBucket; ptUnit != nullptr; ptUnit = ptUnit->ptGameListNext)
        {
            fn(ptUnit);
        }
    }
}

// The unit kind of a type (the game's unit lists), -1 for none.
int32_t sKindOfType(int32_t eType)
{
    // Unit types and unit kinds are separate numberings, so a type must pass through here before
    // it is used as a kind. SrvDescribeUnits relies on -1 sorting below UNITKIND_PLAYER.
    switch (eType)
    {
    case UNIT_PLAYER:
        return UNITKIND_PLAYER;
    case UNIT_MONSTER:
        return UNITKIND_MONSTER;
    case UNIT_OBJECT:
        return UNITKIND_OBJECT;
    case UNIT_ITEM:
        return UNITKIND_ITEM;
    case UNIT_MISSILE:
        return UNITKIND_MISSILE;
    default:
        return -1;
    }
}

// A localized string by id as 8-bit text.
void sLocalizedName(uint16_t wStringId, char* szText, int nSize)
{
    const Unicode* pText = KaLangGetStringById(wStringId);
    // Emptied before the lookup result is used, so a missing string gives an empty name rather
    // than the buffer's old content. nSize must be at least 1.
    szText[0] = '\0';
    if (pText != nullptr)
    {
        // The limit is the smaller of the buffer's room and 64: a class count's 132-byte buffer
        // passes 64, a 32-byte buffer would pass 31.
        Unicode::unicode2Win(szText, pText, std::min(nSize - 1, DESCRIBER_TEXT_MAX));
    }
}

void sMonsterName(int32_t nClass, char* szText, int nSize)
{
    // The class comes from a live unit or a caller and is checked against the table before it is
    // used as an index. A class outside it still gets a usable text, such as "Monster 900".
    if (nClass < 0 || nClass >= sgtDataTables.nMonsterStats || sgtDataTables.ptMonsterStats == nullptr)
    {
        std::snprintf(szText, static_cast<size_t>(nSize), "Monster %d", nClass);
        return;
    }
    sLocalizedName(sgtDataTables.ptMonsterStats[nClass].wNameStr, szText, nSize);
}

void sObjectName(int32_t nClass, char* szText, int nSize)
{
    const SOBJECTDATA* ptRow = DataTablesFindObjectData(nClass);
    if (ptRow == nullptr)
    {
        std::snprintf(szText, static_cast<size_t>(nSize), "Object %d", nClass);
        return;
    }
    // Object names are taken directly from the row's own text, while monsters and items go through
    // a localized string id.
    TesselCopyString(szText, ptRow->szName, nSize);
}

void sItemName(int32_t nClass, char* szText, int nSize)
{
    const SITEMSTATS* ptRow = DataTablesGetItemStats(nClass);
    if (ptRow == nullptr)
    {
        std::snprintf(szText, static_cast<size_t>(nSize), "Item %d", nClass);
        return;
    }
    sLocalizedName(ptRow->wNameStr, szText, nSize);
}

// Sends a text of at most 255 characters to every client of a game (the
// text is copied; the caller's buffer is never written).
void sSendNotice(SGAMEDATA* ptGame, const char* szText)
{
    char szNotice[MONITOR_TEXT_MAX + 1];
    // A null text becomes an empty one, so the notice is still sent, with nothing in it.
    TesselCopyString(szNotice, szText != nullptr ? szText : "", sizeof(szNotice));
    PlayerMsgBroadcastNotice(ptGame, szNotice, 1);
}

void sSendBroadcastEvent(SGAMEDATA* ptGame, uint32_t dwValue)
{
    // The initializer sets the first two bytes and zeroes the rest, so the bytes after the value
    // go out as 0.
    uint8_t bMessage[SCMD_SYSTEM_MESSAGE_SIZE] = {SCMD_SYSTEM_MESSAGE, EVENT_BROADCAST};
    bMessage[EVENT_FIXED_OFFSET] = EVENT_FIXED_VALUE;
    for (int nByte = 0; nByte < 4; ++nByte)
    {
        // Written low byte first whatever the machine's byte order: 0x01020304 puts 4, 3, 2, 1 at
        // offsets 3 to 6.
        bMessage[EVENT_VALUE_OFFSET + nByte] = static_cast<uint8_t>(dwValue >> (8 * nByte));
    }
    for (SCLIENT* ptClient = ClientGetFirstOfGame(ptGame); ptClient != nullptr;
         ptClient = ClientGetNext(ptClient))
    {
        SCmdSendSystemMessage(ptClient, bMessage);
    }
}

// Fills the mode per cents, and restarts the statistics after a report that
// counted more than 200 changes.
void sReportModeStatistics(SGAMEDATA* ptGame, SGAMEINFO* ptInfo)
{
    const uint32_t dwChanges = ptGame->dwStatSamples;
    // Guards the division below. With no changes counted, the per cents and the change count in
    // ptInfo keep what the caller had there.
    if (dwChanges == 0)
    {
        return;
    }
    for (size_t nMode = 0; nMode < sgcReportedModes.size(); ++nMode)
    {
        // Widened to 64 bits because the count times 100 would wrap in 32 bits above 42,949,672.
        const uint64_t qwCount = ptGame->dwMonModeStats[sgcReportedModes[nMode]];
        // Rounded down: 50 walks among 120 changes give 5000 / 120 = 41. The five values need not
        // add up to 100, since changes to other modes are in the divisor too.
        ptInfo->dwModePercents[nMode] = static_cast<uint32_t>(qwCount * 100 / dwChanges);
    }
    ptInfo->dwModeChanges = dwChanges;
    // A report of exactly 200 changes keeps the counters running and one of 201 clears them, so
    // asking for game info can change the game's statistics. The counters and dwStatSamples are
    // cleared together because one is the divisor of the other.
    if (dwChanges > GAMEINFO_STATS_RESET_ABOVE)
    {
        for (uint32_t& dwCount : ptGame->dwMonModeStats)
        {
            dwCount = 0;
        }
        ptGame->dwSpareStat = 0;
        ptGame->dwStatSamples = 0;
    }
}

} // namespace

// Counts by walking the lists on each call, so the cost grows with the number of units and the
// caller must keep the game locked throughout.
uint32_t SrvCountGameUnits(SGAMEDATA* ptGame, int32_t nKind)
{
    uint32_t dwCount = 0;
    sForEachUnit(ptGame, nKind, [&](SUNIT*) { ++dwCount; });
    return dwCount;
}

void SrvCountMonsterMode(SGAMEDATA* ptGame, int32_t nMode)
{
    // A mode outside the table is dropped whole: neither counter moves, which keeps dwStatSamples
    // equal to the sum of the per-mode counts that sReportModeStatistics divides by it.
    if (ptGame == nullptr || nMode < 0 || nMode >= NUM_MONMODES)
    {
        return;
    }
    ++ptGame->dwMonModeStats[nMode];
    ++ptGame->dwStatSamples;
}

// Reads only tables and constants, no game, so it needs no game lock. szText must have room for at
// least one character, as an unknown kind writes just the terminator.
void SrvDescribeClass(int32_t nKind, int32_t nClass, char* szText, int nSize)
{
    switch (nKind)
    {
    case UNITKIND_PLAYER:
        TesselCopyString(szText,
                         nClass >= 0 && static_cast<size_t>(nClass) < sgcClassNames.size()
                             ? sgcClassNames[static_cast<size_t>(nClass)]
                             : "Invalid Class",
                         nSize);
        break;
    case UNITKIND_MONSTER:
        sMonsterName(nClass, szText, nSize);
        break;
    case UNITKIND_OBJECT:
        sObjectName(nClass, szText, nSize);
        break;
    case UNITKIND_ITEM:
        sItemName(nClass, szText, nSize);
        break;
    case UNITKIND_MISSILE:
        std::snprintf(szText, static_cast<size_t>(nSize), "Missile %d", nClass);
        break;
    default:
        szText[0] = '\0';
        break;
    }
}

int32_t SrvGetGameCount()
{
    return SrvCountUsedSlots();
}

int32_t SrvGetExpansionGameCount()
{
    int32_t nGames = 0;
    SrvForEachGame(
        [&](SGAMEDATA* ptGame, uint32_t)
        {
            // The comparison adds 1 for any nonzero flag value, not the value itself. Answering
            // false lets the visit go on to the next game.
            nGames += ptGame->dwExpansion != 0;
            return false;
        });
    return nGames;
}

int32_t SrvCountFlag20Clients()
{
    return ClientCountExpansionClients();
}

void SrvGetClientCountHistogram(uint16_t* pwHistogram, int32_t n)
{
    if (pwHistogram == nullptr || n < 0)
    {
        return;
    }
    // The buffer must hold n + 1 entries, because entry n gathers the games with n or more
    // clients: with n = 4, a game of 6 clients is counted in entry 4.
    std::fill(pwHistogram, pwHistogram + n + 1, uint16_t{0});
    SrvForEachGame(
        [&](SGAMEDATA* ptGame, uint32_t)
        {
            ++pwHistogram[std::min(ptGame->nClients, n)];
            return false;
        });
}

void SrvGetGameAgeHistogram(uint16_t* pwHistogram, int32_t n)
{
    if (pwHistogram == nullptr || n <= 0)
    {
        return;
    }
    std::fill(pwHistogram, pwHistogram + n, uint16_t{0});
    SrvForEachGame(
        [&](SGAMEDATA* ptGame, uint32_t)
        {
            const uint32_t dwStep = ptGame->dwFrame / GAME_AGE_FRAMES_PER_STEP;
            // The last entry takes all older games. With n = 10, a game at frame 18000 falls in
            // entry 2, and one at frame 80000, step 10, is held to entry 9.
            ++pwHistogram[std::min(dwStep, static_cast<uint32_t>(n - 1))];
            return false;
        });
}

uint32_t SrvGetFramesPerSecond()
{
    return SrvGetLastFramesPerSecond();
}

size_t SrvGetMemoryUse(size_t* pnTotal, size_t* pnPeak)
{
    // Read once, so the value stored through pnPeak and the one returned are the same. Either
    // pointer may be null.
    const size_t nPeak = SrvGetPeakPoolUsage();
    if (pnTotal != nullptr)
    {
        *pnTotal = PaluGetPoolUsage(nullptr);
    }
    if (pnPeak != nullptr)
    {
        *pnPeak = nPeak;
    }
    return nPeak;
}

// Answers 0 both for a game id with no game and for a game without clients; a caller that must
// tell them apart can use SrvGetGameInfo, which reports failure.
int32_t SrvGetClientCount(uint16_t wGameId)
{
    SGAMEDATA* ptGame = sLockGameById(wGameId);
    if (ptGame == nullptr)
    {
        return 0;
    }
    const int32_t nClients = ptGame->nClients;
    SrvUnlockGame(ptGame);
    return nClients;
}

BOOL SrvGetGameInfo(uint16_t wGameId, SGAMEINFO* ptInfo)
{
    // The pointer is tested before the lock is taken, so a null record returns 0 with nothing left
    // to unlock. Everything below is read under one hold of the lock and describes a single moment
    // of the game.
    SGAMEDATA* ptGame = ptInfo != nullptr ? sLockGameById(wGameId) : nullptr;
    if (ptGame == nullptr)
    {
        return 0;
    }
    ptInfo->dwGameId = ptGame->wGameId;
    ptInfo->dwInitSeed = ptGame->dwInitSeed;
    ptInfo->dwClients = static_cast<uint32_t>(ptGame->nClients);
    for (int nKind = 0; nKind < GAMEINFO_UNIT_KINDS; ++nKind)
    {
        ptInfo->dwUnits[nKind] = SrvCountGameUnits(ptGame, nKind);
    }
    // Copies the game's whole id array, so the record's array must stay at least as long as the
    // game's.
    std::copy(std::begin(ptGame->dwNextUnitId), std::end(ptGame->dwNextUnitId), ptInfo->dwNextUnitId);
    sReportModeStatistics(ptGame, ptInfo);
    ptInfo->dwFrames100 = ptGame->dwFrame / FRAMES_PER_INFO_STEP;
    // Whole minutes only: 150000 ms since the game's creation tick give 2.
    ptInfo->dwMinutes = TickElapsed(GetTickCount(), ptGame->dwCreationTick) / MS_PER_MINUTE;
    ptInfo->dwFramesPerSecond = ptGame->dwFramesPerSecond;
    TesselCopyString(ptInfo->szName, ptGame->szGameName, sizeof(ptInfo->szName));
    TesselCopyString(ptInfo->szPassword, ptGame->szGamePassword, sizeof(ptInfo->szPassword));
    TesselCopyString(ptInfo->szDescription, ptGame->szGameDescription, sizeof(ptInfo->szDescription));
    ptInfo->bOptionA = ptGame->bOptionA;
    ptInfo->bOptionB = ptGame->bOptionB;
    ptInfo->bOptionC = ptGame->bOptionC;
    ptInfo->dwArenaFlags = ArenaGetFlags(ptGame);
    ptInfo->dwPoolId = ptGame->hMemPool != nullptr ? ptGame->wGameId : 0;
    SrvUnlockGame(ptGame);
    return 1;
}

// Lists slot numbers, which start at 1 and serve as game ids. No game is locked, so one may end
// before the caller uses its id; the exports that take an id then find no game. A null array or n
// of 0 or less lists nothing.
int32_t SrvListGames(uint16_t* pwGameIds, int32_t n)
{
    int32_t nWritten = 0;
    for (int nSlot = 1; nSlot <= MAX_GAMES && nWritten < n && pwGameIds != nullptr; ++nSlot)
    {
        if (SrvGetSlotKey(static_cast<uint16_t>(nSlot)) != 0)
        {
            pwGameIds[nWritten++] = static_cast<uint16_t>(nSlot);
        }
    }
    return nWritten;
}

int32_t SrvGetPlayerCount(uint16_t wGameId)
{
    SGAMEDATA* ptGame = sLockGameById(wGameId);
    if (ptGame == nullptr)
    {
        return 0;
    }
    const auto nPlayers = static_cast<int32_t>(SrvCountGameUnits(ptGame, UNITKIND_PLAYER));
    SrvUnlockGame(ptGame);
    return nPlayers;
}

int32_t SrvGetPlayerInfos(uint16_t wGameId, SUNITINFO* ptInfos, int32_t n)
{
    SGAMEDATA* ptGame = ptInfos != nullptr ? sLockGameById(wGameId) : nullptr;
    if (ptGame == nullptr)
    {
        return 0;
    }
    int32_t nFilled = 0;
    sForEachUnit(ptGame, UNITKIND_PLAYER,
                 [&](SUNIT* ptUnit)
                 {
                     // The walk cannot be stopped early, so once n records are filled the
                     // remaining players are visited but not written.
                     if (nFilled < n)
                     {
                         SUnitGetInfo(ptUnit, &ptInfos[nFilled++]);
                     }
                 });
    SrvUnlockGame(ptGame);
    return nFilled;
}

// peTypes and pdwIds are parallel arrays of n entries, and ptInfos needs room for n records. Units
// not found are skipped and the records are packed: if the second of three is gone, the third
// lands in ptInfos[1]. The index in the result therefore does not always match the request.
int32_t SrvDescribeUnits(uint16_t wGameId, int32_t n, SUNITINFO* ptInfos, const int32_t* peTypes,
                         const uint32_t* pdwIds)
{
    if (ptInfos == nullptr || peTypes == nullptr || pdwIds == nullptr)
    {
        return 0;
    }
    SGAMEDATA* ptGame = sLockGameById(wGameId);
    if (ptGame == nullptr)
    {
        return 0;
    }
    int32_t nFilled = 0;
    for (int32_t nUnit = 0; nUnit < n; ++nUnit)
    {
        HUNIT hUnit = SUnitFindUnit(ptGame, peTypes[nUnit], pdwIds[nUnit]);
        if (hUnit == nullptr)
        {
            continue;
        }
        SUNITINFO* ptInfo = &ptInfos[nFilled++];
        SUnitGetInfo(hUnit, ptInfo);
        const int32_t nKind = sKindOfType(hUnit->eType);
        // Leaves out both players, which keep what SUnitGetInfo wrote, and the -1 of a type
        // without a kind.
        if (nKind > UNITKIND_PLAYER)
        {
            SrvDescribeClass(nKind, hUnit->nClass, ptInfo->szName, UNITINFO_NAME_SIZE);
        }
    }
    SrvUnlockGame(ptGame);
    return nFilled;
}

// ptHead is the caller's own record and the start of the list. Units whose class equals the head's
// are counted in the head; other classes get records linked behind it. Counts are added to what
// the list already holds, so the caller sets up the head before the call.
void SrvCountUnitsByClass(uint16_t wGameId, SCLASSCOUNT* ptHead, int32_t nKind)
{
    if (ptHead == nullptr || nKind < 0 || nKind >= GAMEINFO_UNIT_KINDS)
    {
        return;
    }
    SGAMEDATA* ptGame = sLockGameById(wGameId);
    if (ptGame == nullptr)
    {
        return;
    }
    sForEachUnit(ptGame, nKind,
                 [&](SUNIT* ptUnit)
                 {
                     for (SCLASSCOUNT* ptCount = ptHead; ptCount != nullptr; ptCount = ptCount->ptNext)
                     {
                         if (ptCount->nClass == ptUnit->nClass)
                         {
                             ++ptCount->nCount;
                             return;
                         }
                     }
                     auto* ptNew =
                         static_cast<SCLASSCOUNT*>(PaluAllocMemory(sizeof(SCLASSCOUNT), __FILE__, __LINE__));
                     PALU_ASSERT(ptNew != nullptr);
                     ptNew->nClass = ptUnit->nClass;
                     ptNew->nCount = 1;
                     // Linked right after the head, which keeps the caller's pointer valid and
                     // needs no walk to the tail. If no record matches at first, units of classes
                     // 5, 5 and 9 leave the head, then 9 with count 1, then 5 with count 2.
                     ptNew->ptNext = ptHead->ptNext;
                     ptHead->ptNext = ptNew;
                 });
    SrvUnlockGame(ptGame);
    // Descriptions read the tables only, so they are written with the game unlocked.
    for (SCLASSCOUNT* ptCount = ptHead->ptNext; ptCount != nullptr; ptCount = ptCount->ptNext)
    {
        SrvDescribeClass(nKind, ptCount->nClass, ptCount->szDescription, CLASSCOUNT_TEXT_SIZE);
    }
}

void SrvGetTotals(SSERVERTOTALS* ptTotals)
{
    if (ptTotals == nullptr)
    {
        return;
    }
    *ptTotals = {};
    // Games are visited one after another, so the totals add up figures taken at slightly
    // different moments.
    SrvForEachGame(
        [&](SGAMEDATA* ptGame, uint32_t)
        {
            ++ptTotals->dwGames;
            ptTotals->dwMonsters += SrvCountGameUnits(ptGame, UNITKIND_MONSTER);
            ptTotals->dwPlayers += SrvCountGameUnits(ptGame, UNITKIND_PLAYER);
            return false;
        });
}

void SrvBroadcastMessage(uint8_t bKind, uint32_t dwValue, const char* szText)
{
    SrvForEachGame(
        [&](SGAMEDATA* ptGame, uint32_t)
        {
            // The event form sends only dwValue and ignores szText; every other kind sends only
            // the text.
            if (bKind == BROADCAST_KIND_EVENT)
            {
                sSendBroadcastEvent(ptGame, dwValue);
            }
            else
            {
                sSendNotice(ptGame, szText);
            }
            return false;
        });
}

void SrvSendGameMessage(uint16_t wGameId, const char* szText)
{
    SGAMEDATA* ptGame = sLockGameById(wGameId);
    if (ptGame == nullptr)
    {
        return;
    }
    sSendNotice(ptGame, szText);
    SrvUnlockGame(ptGame);
}
