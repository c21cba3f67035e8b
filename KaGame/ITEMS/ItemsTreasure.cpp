// Treasure-class drops: a class expanded into ground items around the
// dropping unit through a stack of nested classes, every draw from the
// dropping unit's seed in a fixed order, so that a drop replays exactly.
#include <algorithm>
#include <array>
#include <cstdlib>

#include "KaCommon/COLLISN/Collision.h"
#include "KaCommon/DATATBLS/ItemRatio.h"
#include "KaCommon/DATATBLS/ItemTypes.h"
#include "KaCommon/DATATBLS/Items.h"
#include "KaCommon/DATATBLS/MonStats.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DATATBLS/TreasureClasses.h"
#include "KaCommon/ITEMS/Items.h"
#include "KaCommon/ITEMS/ItemsQuery.h"
#include "KaCommon/Stats/Stats.h"
#include "KaGame/Ai/AiServices.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/ITEMS/ItemsInternal.h"
#include "KaGame/PLAYER/PlayerServices.h"
#include "KaGame/UNIT/Party.h"
#include "Platform/Palu/Palu.h"

namespace
{

constexpr int32_t MAX_TREASURECLASS_STACK = 64;
constexpr int32_t sgcDefaultMaxItems = 6;
constexpr int32_t sgcMaxPlayerCount = 8;
constexpr int32_t sgcThrowRedraws = 10;
// A call ends after this many draws: a class that only names itself would
// otherwise replace its slot for ever.
constexpr int32_t sgcMaxDrawsPerCall = 4096;
constexpr int32_t sgcMaxGoldPile = 2000000000;
constexpr uint16_t sgcNoItem = 0xFFFF;
constexpr int32_t sgcChanceScale = 128;
constexpr uint32_t sgcFallbackCode = 'l' | 's' << 8 | 'd' << 16 | ' ' << 24;

enum eModifier
{
    MOD_MAGIC,
    MOD_RARE,
    MOD_SET,
    MOD_UNIQUE,
    MOD_ETHEREAL,
    MOD_SOCKETED,
    NUM_MODIFIERS
};

struct STCSLOT
{
    const STREASURECLASSEX* ptTC;
    int32_t nPicksLeft;
    std::array<uint16_t, NUM_MODIFIERS> wMods;
};

std::array<uint16_t, NUM_MODIFIERS> sRowModifiers(const STREASURECLASSEX* ptTC)
{
    return {static_cast<uint16_t>(ptTC->nMagic),    static_cast<uint16_t>(ptTC->nRare),
            static_cast<uint16_t>(ptTC->nSet),      static_cast<uint16_t>(ptTC->nUnique),
            static_cast<uint16_t>(ptTC->nQuality5), static_cast<uint16_t>(ptTC->nQuality6)};
}

std::array<uint16_t, NUM_MODIFIERS> sEntryModifiers(const STREASURECLASSITEM& tEntry)
{
    return {static_cast<uint16_t>(tEntry.nCm), static_cast<uint16_t>(tEntry.nCr),
            static_cast<uint16_t>(tEntry.nCs), static_cast<uint16_t>(tEntry.nCu),
            static_cast<uint16_t>(tEntry.nCe), static_cast<uint16_t>(tEntry.nCg)};
}

void sMerge(std::array<uint16_t, NUM_MODIFIERS>& wInto, const std::array<uint16_t, NUM_MODIFIERS>& wFrom)
{
    for (int32_t i = 0; i < NUM_MODIFIERS; ++i)
    {
        wInto[i] = std::max(wInto[i], wFrom[i]);
    }
}

int32_t sPicks(const STREASURECLASSEX* ptTC)
{
    return std::max(std::abs(ptTC->nPicks), 1);
}

HUNIT sPlayerOf(SGAMEDATA*, HUNIT hKiller)
{
    if (hKiller == nullptr)
    {
        return nullptr;
    }
    if (hKiller->eType == UNIT_PLAYER)
    {
        return hKiller;
    }
    const HUNIT hOwner = hKiller->eType == UNIT_MONSTER ? AIGetOwner(hKiller) : nullptr;
    return hOwner != nullptr && hOwner->eType == UNIT_PLAYER ? hOwner : nullptr;
}

HUNIT sAIOwner(SGAMEDATA*, HUNIT hUnit)
{
    return hUnit != nullptr && hUnit->eType == UNIT_MONSTER ? AIGetOwner(hUnit) : nullptr;
}

} // namespace

int32_t ITEMSDropPlayerCount(SGAMEDATA* ptGame, HUNIT hUnit, HUNIT hKiller)
{
    int32_t nCount = 1;
    if (const HUNIT hPlayer = sPlayerOf(ptGame, hKiller); hPlayer != nullptr)
    {
        const int32_t nMembers = PartyCountMembersInLevel(ptGame, hPlayer);
        if (nMembers > 1)
        {
            nCount = std::min(nMembers, sgcMaxPlayerCount);
        }
    }
    nCount += (PlayerCountInGame(ptGame) - nCount) / 2;
    if (hUnit->eType == UNIT_MONSTER)
    {
        nCount = std::min(nCount, std::max(StatsGetUnitStat(hUnit, STAT_PLAYER_COUNT, 0), 1));
    }
    return nCount;
}

// The no-drop weight for n players: total x p^n / (1 - p^n) with
// p = N / (N + total); p^n by repeated multiplication so that every machine
// gets the same number.
int32_t ITEMSScaleNoDrop(int32_t nNoDrop, int32_t nTotal, int32_t nPlayers)
{
    if (nNoDrop == 0 || nPlayers <= 1)
    {
        return nNoDrop;
    }
    const double dP = static_cast<double>(nNoDrop) / (static_cast<double>(nNoDrop) + nTotal);
    double dPower = 1.0;
    for (int32_t i = 0; i < nPlayers; ++i)
    {
        dPower *= dP;
    }
    const double dRest = 1.0 - dPower;
    if (dRest == 0.0)
    {
        return 0;
    }
    return static_cast<int32_t>(static_cast<double>(nTotal) * dPower / dRest);
}

// The magic-find factor F of a quality; the linear form f + 100 for every one.
int32_t ITEMSMagicFindFactor(int32_t, int32_t nMagicFind)
{
    return nMagicFind + 100;
}

namespace
{

int32_t sRollDropQuality(SGAMEDATA* ptGame, HUNIT hUnit, HUNIT hKiller, int32_t nItemIndex, int32_t nLevel,
                         const std::array<uint16_t, NUM_MODIFIERS>& wMods)
{
    const SITEMSTATS* ptBase = DataTablesGetItemStats(nItemIndex);
    const SITEMTYPESTATS* ptType = ptBase != nullptr ? DataTablesGetItemTypeStats(ptBase->nType) : nullptr;
    if (ptType == nullptr)
    {
        return 0;
    }
    if (ptType->nNormal != 0)
    {
        return ITEMQUALITY_NORMAL;
    }
    if (ptBase->nUnique != 0 || (ptType->nMagic != 0 && ptBase->nQuest != 0))
    {
        return ITEMQUALITY_UNIQUE;
    }
    const SITEMRATIO* ptRatio =
        DataTablesGetItemRatio(nItemIndex, ptGame->bDifficulty, ITEMS_EXPANSION_VERSION_BASE);
    if (ptRatio == nullptr)
    {
        PaluWriteLog("ITEMSDropTreasureClass: no itemratio row for item '%.4s'\n",
                     reinterpret_cast<const char*>(&ptBase->dwCode));
        return ITEMQUALITY_NORMAL;
    }
    const int32_t nDiff = nLevel - ptBase->nLevel;
    int32_t nMagicFind = 0;
    if (hKiller != nullptr && (hKiller->eType == UNIT_PLAYER || hKiller->eType == UNIT_MONSTER))
    {
        nMagicFind = StatsGetUnitFullStat(hKiller, STAT_MAGIC_FIND_PERCENT, 0);
        if (const HUNIT hOwner = sAIOwner(ptGame, hKiller); hOwner != nullptr)
        {
            nMagicFind += StatsGetUnitFullStat(hOwner, STAT_MAGIC_FIND_PERCENT, 0);
        }
    }
    auto sHit = [&](int32_t nBase, int32_t nDivisor, int64_t nScaledBy, int32_t nMin, uint16_t wMod)
    {
        int64_t nChance =
            static_cast<int64_t>(nBase - (nDivisor != 0 ? nDiff / nDivisor : 0)) * sgcChanceScale;
        if (nScaledBy != 0)
        {
            nChance = nChance * 100 / nScaledBy;
        }
        nChance = std::max<int64_t>(nChance, nMin);
        nChance -= nChance * wMod / 1024;
        return nChance <= 0 ||
               SeedRandomRange(&hUnit->tSeed, static_cast<int32_t>(std::min<int64_t>(nChance, INT32_MAX))) <
                   static_cast<uint32_t>(sgcChanceScale);
    };
    if (nMagicFind > -100)
    {
        auto sFactor = [&](int32_t nQuality) -> int64_t
        { return nMagicFind != 0 ? ITEMSMagicFindFactor(nQuality, nMagicFind) : 0; };
        if (sHit(ptRatio->nUnique, ptRatio->nUniqueDivisor, sFactor(ITEMQUALITY_UNIQUE), ptRatio->nUniqueMin,
                 wMods[MOD_UNIQUE]))
        {
            return ITEMQUALITY_UNIQUE;
        }
        if (sHit(ptRatio->nSet, ptRatio->nSetDivisor, sFactor(ITEMQUALITY_SET), ptRatio->nSetMin,
                 wMods[MOD_SET]))
        {
            return ITEMQUALITY_SET;
        }
        if (ptType->nRare != 0 && sHit(ptRatio->nRare, ptRatio->nRareDivisor, sFactor(ITEMQUALITY_RARE),
                                       ptRatio->nRareMin, wMods[MOD_RARE]))
        {
            return ITEMQUALITY_RARE;
        }
        if (ptType->nMagic != 0)
        {
            return ITEMQUALITY_MAGIC;
        }
        if (sHit(ptRatio->nMagic, ptRatio->nMagicDivisor, sFactor(ITEMQUALITY_MAGIC), ptRatio->nMagicMin,
                 wMods[MOD_MAGIC]))
        {
            return ITEMQUALITY_MAGIC;
        }
    }
    if (sHit(ptRatio->nHiQuality, ptRatio->nHiQualityDivisor, 0, INT32_MIN, 0))
    {
        return ITEMQUALITY_HIQUALITY;
    }
    if (sHit(ptRatio->nNormal, ptRatio->nNormalDivisor, 0, INT32_MIN, 0))
    {
        return ITEMQUALITY_NORMAL;
    }
    return ITEMQUALITY_LOW;
}

// Finds the entry of position r; -1 for none.
int32_t sFindEntry(const STREASURECLASSEX* ptTC, int32_t nDraw, bool bExpansion)
{
    const int32_t nItems = ptTC->nItems;
    if (nItems <= 0)
    {
        return -1;
    }
    if (bExpansion)
    {
        int32_t nLow = 0;
        int32_t nHigh = nItems - 1;
        while (nLow < nHigh)
        {
            const int32_t nMid = (nLow + nHigh + 1) / 2;
            if (ptTC->ptEntries[nMid].nStart <= nDraw)
            {
                nLow = nMid;
            }
            else
            {
                nHigh = nMid - 1;
            }
        }
        return nLow;
    }
    int32_t nLast = -1;
    for (int32_t i = 0; i < nItems; ++i)
    {
        if ((ptTC->ptEntries[i].nFlags & TCITEM_EXPANSION) != 0)
        {
            continue;
        }
        nLast = i;
        int32_t nNext = i + 1;
        while (nNext < nItems && (ptTC->ptEntries[nNext].nFlags & TCITEM_EXPANSION) != 0)
        {
            ++nNext;
        }
        if (nNext >= nItems || ptTC->ptEntries[nNext].nStartClassic > nDraw)
        {
            return i;
        }
    }
    return nLast;
}

using TCSTACK = std::array<STCSLOT, MAX_TREASURECLASS_STACK>;

// What one draw from the slot on top of the stack gives.
enum class EDRAW
{
    SlotDone, // the slot has no entry left to hand out: it goes
    NoDrop,   // the draw fell on the class's no-drop share
    Entry,    // the draw names an entry (which may lie outside the class)
};

// One draw from the slot, which takes one of its picks: a class with a
// negative pick count hands out its entries in order, any other draws from
// its weights, with the no-drop share (scaled by the players) in front of
// them unless bNoNoDrop.
EDRAW sDrawFromSlot(SGAMEDATA* ptGame, HUNIT hUnit, HUNIT hKiller, STCSLOT& tSlot, int32_t nTotal,
                    BOOL bNoNoDrop, bool bExpansion, int32_t* pnEntry)
{
    int32_t nDraw = 0;
    if (tSlot.ptTC->nPicks < 0)
    {
        nDraw = -tSlot.ptTC->nPicks - tSlot.nPicksLeft;
        if (nDraw >= nTotal)
        {
            return EDRAW::SlotDone;
        }
    }
    else
    {
        const int32_t nNoDrop =
            ITEMSScaleNoDrop(tSlot.ptTC->nNoDrop, nTotal, ITEMSDropPlayerCount(ptGame, hUnit, hKiller));
        const int32_t nRange = bNoNoDrop ? nTotal : nNoDrop + nTotal;
        nDraw = static_cast<int32_t>(SeedRandomRange(&hUnit->tSeed, nRange));
        if (!bNoNoDrop)
        {
            if (nDraw < nNoDrop)
            {
                --tSlot.nPicksLeft;
                return EDRAW::NoDrop;
            }
            nDraw -= nNoDrop;
        }
    }
    --tSlot.nPicksLeft;
    *pnEntry = sFindEntry(tSlot.ptTC, nDraw, bExpansion);
    return EDRAW::Entry;
}

// Puts the class an entry names on the stack with the modifiers of its
// parent and its own: in the parent's place when the parent has no picks
// left, else above it. False, with a log line, when the stack is full.
bool sPushClass(TCSTACK& tStack, int32_t& nTop, const STREASURECLASSITEM& tEntry)
{
    const STCSLOT& tSlot = tStack[nTop];
    const STREASURECLASSEX* ptChild = DataTablesGetTreasureClassEx(static_cast<uint16_t>(tEntry.nIndex), 0);
    int32_t nChildSlot = nTop;
    if (tSlot.nPicksLeft > 0)
    {
        if (nTop + 1 >= MAX_TREASURECLASS_STACK)
        {
            PaluWriteLog("ITEMSDropTreasureClass: classes nested deeper than %d (entry %d)\n",
                         MAX_TREASURECLASS_STACK, static_cast<uint16_t>(tEntry.nIndex));
            return false;
        }
        nChildSlot = nTop + 1;
    }
    auto wMods = tSlot.wMods;
    if (ptChild != nullptr)
    {
        sMerge(wMods, sRowModifiers(ptChild));
    }
    tStack[nChildSlot] = {ptChild, ptChild != nullptr ? sPicks(ptChild) : 0, wMods};
    nTop = nChildSlot;
    return true;
}

// A classic game drops only classic base items; there the entry's own
// modifiers join the slot's, for the slot's later picks too.
bool sAcceptBaseItem(bool bExpansion, STCSLOT& tSlot, const STREASURECLASSITEM& tEntry, int32_t nItemIndex)
{
    if (bExpansion)
    {
        return true;
    }
    const SITEMSTATS* ptBase = DataTablesGetItemStats(nItemIndex);
    if (ptBase == nullptr || ptBase->nVersion >= ITEMS_EXPANSION_VERSION_BASE)
    {
        return false;
    }
    sMerge(tSlot.wMods, sEntryModifiers(tEntry));
    return true;
}

// The quality of a drawn base item (the entry's unique or set, the forced
// quality, or a roll) and its ethereal, socketed and special-set flags.
SITEMCREATE sDropQuality(SGAMEDATA* ptGame, HUNIT hUnit, HUNIT hKiller, const STREASURECLASSITEM& tEntry,
                         const std::array<uint16_t, NUM_MODIFIERS>& wMods, int32_t nItemIndex,
                         int32_t nForcedQuality, int32_t nLevel)
{
    SITEMCREATE tCreate{};
    if ((tEntry.nFlags & TCITEM_UNIQUE) != 0)
    {
        tCreate.nQuality = ITEMQUALITY_UNIQUE;
        tCreate.nFileIndex = tEntry.nIndexEx + 1;
    }
    else if ((tEntry.nFlags & TCITEM_SET) != 0)
    {
        tCreate.nQuality = ITEMQUALITY_SET;
        tCreate.nFileIndex = tEntry.nIndexEx + 1;
    }
    else if (nForcedQuality != 0)
    {
        tCreate.nQuality = nForcedQuality;
    }
    else
    {
        tCreate.nQuality = sRollDropQuality(ptGame, hUnit, hKiller, nItemIndex, nLevel, wMods);
    }
    for (const auto& [nMod, dwFlag] :
         {std::pair{MOD_ETHEREAL, ITEMCREATE_ETHEREAL}, std::pair{MOD_SOCKETED, ITEMCREATE_SOCKETS}})
    {
        if (wMods[nMod] != 0 && (SeedNextRandom(&hUnit->tSeed) & 0x3FF) < wMods[nMod])
        {
            tCreate.dwCreateFlags |= dwFlag;
        }
    }
    if (hUnit->eType == UNIT_MONSTER && hUnit->nClass == MONSTER_HOARD_KEEPER)
    {
        tCreate.dwCreateFlags |= ITEMCREATE_SPECIALSET;
    }
    return tCreate;
}

// Makes the item on the ground at a free spot near the dropping unit; null
// without a spot or when the item cannot be made.
HUNIT sCreateOnGround(SGAMEDATA* ptGame, HUNIT hUnit, SITEMCREATE& tCreate, int32_t nItemIndex)
{
    SCOLLISIONPOINT tPoint{};
    const HROOM hDropRoom =
        ITEMSFindDropSpot(UnitGetRoom(hUnit), UnitGetPosX(hUnit), UnitGetPosY(hUnit), &tPoint);
    if (hDropRoom == nullptr)
    {
        return nullptr;
    }
    tCreate.hOwner = hUnit;
    tCreate.ptGame = ptGame;
    tCreate.nItemLevel = ITEMSGetDropLevel(hUnit, 0);
    tCreate.nItemIndex = nItemIndex;
    tCreate.eMode = ITEM_MODE_ONGROUND;
    tCreate.nX = tPoint.nX;
    tCreate.nY = tPoint.nY;
    tCreate.hRoom = hDropRoom;
    tCreate.wUnitFlags = 1;
    tCreate.wVersion = ITEMSGetGameItemVersion(ptGame);
    return ITEMSCreateItem(ptGame, &tCreate, 0);
}

// A gold pile holds the entry's share (in 256ths, when it gives one) of what
// was made, then grows by the gold find of the killer and of its owner;
// both amounts stay within the largest pile.
void sScaleGold(SGAMEDATA* ptGame, HUNIT hItem, HUNIT hKiller, const STREASURECLASSITEM& tEntry)
{
    if (tEntry.nIndexEx != 0)
    {
        const int64_t nGold = static_cast<int64_t>(StatsGetUnitStat(hItem, STAT_GOLD, 0)) *
                                  static_cast<uint16_t>(tEntry.nIndexEx) >>
                              8;
        StatsSetUnitStat(hItem, STAT_GOLD,
                         static_cast<int32_t>(std::clamp<int64_t>(nGold, 0, sgcMaxGoldPile)), 0);
    }
    if (hKiller == nullptr)
    {
        return;
    }
    int64_t nFind = 100 + StatsGetUnitFullStat(hKiller, STAT_GOLD_FIND_PERCENT, 0);
    if (const HUNIT hOwner = sAIOwner(ptGame, hKiller); hOwner != nullptr)
    {
        nFind += StatsGetUnitFullStat(hOwner, STAT_GOLD_FIND_PERCENT, 0);
    }
    const int64_t nGold = StatsGetUnitStat(hItem, STAT_GOLD, 0) * nFind / 100;
    StatsSetUnitStat(hItem, STAT_GOLD, static_cast<int32_t>(std::clamp<int64_t>(nGold, 0, sgcMaxGoldPile)),
                     0);
}

} // namespace

void ITEMSDropTreasureClass(SGAMEDATA* ptGame, HUNIT hUnit, HUNIT hKiller, const STREASURECLASSEX* ptTC,
                            int32_t nForcedQuality, int32_t nLevel, BOOL bNoNoDrop, HUNIT* ptItems,
                            int32_t* pnItems, int32_t nMaxItems)
{
    PALU_ASSERT_TEXT(ptTC != nullptr, "ptTC");
    PALU_ASSERT_TEXT(ptItems == nullptr || nMaxItems != 0, "!ptItems || nMaxItems");
    if (ptItems == nullptr && nMaxItems < 1)
    {
        nMaxItems = sgcDefaultMaxItems;
    }
    int32_t nLocalCount = 0;
    int32_t& nCount = pnItems != nullptr ? *pnItems : nLocalCount;
    nCount = 0;
    const bool bExpansion = ptGame->dwExpansion != 0;
    TCSTACK tStack{};
    int32_t nTop = 0;
    tStack[0] = {ptTC, sPicks(ptTC), sRowModifiers(ptTC)};
    int32_t nThrowRedraws = 0;
    int32_t nDraws = 0;
    while (nTop >= 0)
    {
        STCSLOT& tSlot = tStack[nTop];
        const int32_t nTotal =
            tSlot.ptTC != nullptr ? (bExpansion ? tSlot.ptTC->nProb : tSlot.ptTC->nProbClassic) : 0;
        if (tSlot.ptTC == nullptr || nTotal == 0 || tSlot.nPicksLeft == 0)
        {
            --nTop;
            continue;
        }
        if (++nDraws > sgcMaxDrawsPerCall)
        {
            PaluWriteLog("ITEMSDropTreasureClass: stopped after %d draws (class with %d entries)\n",
                         sgcMaxDrawsPerCall, tSlot.ptTC->nItems);
            return;
        }
        int32_t nEntry = -1;
        const EDRAW eDraw =
            sDrawFromSlot(ptGame, hUnit, hKiller, tSlot, nTotal, bNoNoDrop, bExpansion, &nEntry);
        if (eDraw == EDRAW::SlotDone)
        {
            --nTop;
            continue;
        }
        if (eDraw == EDRAW::NoDrop || nEntry < 0 || nEntry >= tSlot.ptTC->nItems)
        {
            continue;
        }
        const STREASURECLASSITEM& tEntry = tSlot.ptTC->ptEntries[nEntry];
        if ((tEntry.nFlags & TCITEM_TREASURE_CLASS) != 0)
        {
            if (!sPushClass(tStack, nTop, tEntry))
            {
                return;
            }
            continue;
        }
        if (static_cast<uint16_t>(tEntry.nIndex) == sgcNoItem)
        {
            continue;
        }
        int32_t nItemIndex = static_cast<uint16_t>(tEntry.nIndex);
        if (!sAcceptBaseItem(bExpansion, tSlot, tEntry, nItemIndex))
        {
            continue;
        }
        SITEMCREATE tCreate =
            sDropQuality(ptGame, hUnit, hKiller, tEntry, tSlot.wMods, nItemIndex, nForcedQuality, nLevel);
        // A classic game draws again for a throwing weapon a few times, then
        // drops the fallback item in its place.
        if (!bExpansion && ITEMSItemTypeIsThrowable(ITEMSGetTypeOfIndex(nItemIndex)))
        {
            if (nThrowRedraws++ < sgcThrowRedraws)
            {
                ++tSlot.nPicksLeft;
                continue;
            }
            nItemIndex = DataTablesGetItemIndexByCode(sgcFallbackCode);
            if (nItemIndex < 0)
            {
                continue;
            }
        }
        const HUNIT hItem = sCreateOnGround(ptGame, hUnit, tCreate, nItemIndex);
        if (hItem == nullptr)
        {
            continue;
        }
        if (ITEMSIsA(hItem, ITEMTYPE_GOLD) != 0)
        {
            sScaleGold(ptGame, hItem, hKiller, tEntry);
        }
        if (ptItems != nullptr)
        {
            ptItems[nCount] = hItem;
        }
        ++nCount;
        if (nCount >= nMaxItems)
        {
            return;
        }
    }
}

void ITEMSDropMonsterTreasure(SGAMEDATA* ptGame, HUNIT hMonster, HUNIT hKiller, int32_t nTreasureClass,
                              int32_t nForcedQuality, int32_t nLevel, BOOL bNoNoDrop, HUNIT* ptItems,
                              int32_t* pnItems, int32_t nMaxItems)
{
    int32_t nTCLevel = 0;
    if (ptGame->dwExpansion && ptGame->bDifficulty > 0 && hMonster != nullptr &&
        hMonster->eType == UNIT_MONSTER)
    {
        const SMONSTERSTATS* ptRow = DataTablesGetMonStats(hMonster->nClass);
        if (ptRow != nullptr && !DataTablesMonStatsHasFlag(*ptRow, MONSTATSFLAG_NORATIO) &&
            !DataTablesMonStatsHasFlag(*ptRow, MONSTATSFLAG_BOSS))
        {
            nTCLevel = StatsGetUnitStat(hMonster, STAT_LEVEL, 0);
        }
    }
    const STREASURECLASSEX* ptTC = DataTablesGetTreasureClassEx(nTreasureClass, nTCLevel);
    if (ptTC == nullptr)
    {
        return;
    }
    ITEMSDropTreasureClass(ptGame, hMonster, hKiller, ptTC, nForcedQuality, nLevel, bNoNoDrop, ptItems,
                           pnItems, nMaxItems);
}
