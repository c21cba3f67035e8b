// Item use: the item-use chart's handlers (identify in two steps, town
// portals, potions, cures, the item screen, permanent stats, timed states and
// casts from an item) and SkillsUseItem, which picks an item's row and runs it.
#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>

#include "KaGame/SKILLS/SkillsInternal.h"
#include "KaGame/SKILLS/SkillsItemUseChartInternal.h"
#include "KaGame/SKILLS/SkillsServices.h"

#include "KaCommon/DATATBLS/DataTbls.h"
#include "KaCommon/DATATBLS/GemsBooks.h"
#include "KaCommon/DATATBLS/ItemStatCost.h"
#include "KaCommon/DATATBLS/Items.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DUNGEON/Dungeon.h"
#include "KaCommon/DRLG/Drlg.h"
#include "KaCommon/INVENTORY/Inventory.h"
#include "KaCommon/ITEMS/ItemMods.h"
#include "KaCommon/ITEMS/Items.h"
#include "KaCommon/ITEMS/ItemsQuery.h"
#include "KaCommon/PATH/Path.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/GAME/Event.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/GAME/SCmd.h"
#include "KaGame/ITEMS/ItemsServices.h"
#include "KaGame/MONSTER/MonsterServices.h"
#include "KaGame/OBJECTS/ObjectServices.h"
#include "KaGame/PLAYER/PlayerServices.h"
#include "KaGame/QUESTS/QuestsServices.h"
#include "KaGame/UNIT/SUnit.h"
#include "KaGame/UNIT/SUnitMsg.h"

namespace
{

constexpr int32_t sgcUseNone = 0;
constexpr int32_t sgcLifeSentSlack = 5;
constexpr int32_t sgcOnePoint = 256;
constexpr int32_t sgcRegenEvent = 3;
constexpr uint32_t sgcSkillDoneFlag = 0x40;
constexpr uint16_t sgcEventCodeNoPortalInTown = 24;
constexpr uint16_t sgcEventCodePortalOpened = 7;
constexpr uint8_t sgcTradeCodeReleased = 17;
constexpr uint8_t sgcTradeCodeItemScreen = 21;
constexpr uint8_t sgcUsedItemCommand = 0x7C;
constexpr int32_t sgcItemCastLevel = 1;

int32_t sSaturate(int64_t nValue)
{
    return static_cast<int32_t>(std::clamp<int64_t>(nValue, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

bool sIsPlayer(HUNIT hUnit)
{
    return hUnit != nullptr && UnitGetType(hUnit) == UNIT_PLAYER;
}

const SITEMSTATS* sBaseRow(HUNIT hItem)
{
    return hItem != nullptr ? DataTablesGetItemStats(UnitGetClass(hItem)) : nullptr;
}

SCLIENT* sClientOf(HUNIT hUnit)
{
    return sIsPlayer(hUnit) ? UnitGetClient(hUnit, __FILE__, __LINE__) : nullptr;
}

bool sIsArmed(HUNIT hItem)
{
    return ITEMSCheckItemFlag(hItem, ITEMFLAG_INUSE, __LINE__, __FILE__) != 0;
}

int32_t sEvalCalc(HUNIT hUnit, int32_t nOffset)
{
    return nOffset >= 0 ? ITEMSEvaluateCalc(hUnit, 0, nOffset) : 0;
}

bool sIsUsableState(int32_t nState)
{
    return nState >= 1 && SkillsIsStateRow(nState);
}

int32_t sFrameAfter(const SGAMEDATA* ptGame, int64_t nFrames)
{
    return sSaturate(std::max<int64_t>(static_cast<int64_t>(ptGame->dwFrame) + nFrames, 0));
}

// The frames left of the unit's list of the state, 0 without one (and for a
// list already past its end).
int32_t sRemainingFrames(SGAMEDATA* ptGame, SSTATLIST* ptList)
{
    if (ptList == nullptr)
    {
        return 0;
    }
    const int64_t nLeft = static_cast<int64_t>(StatsGetListExpireFrame(ptList)) - ptGame->dwFrame;
    return sSaturate(std::max<int64_t>(nLeft, 0));
}

// The unit's timed list of the state, made (and the state set) when it has
// none; a monster's regeneration restarts at the next frame so that it reads
// the new list at once.
SSTATLIST* sTimedStateList(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nState)
{
    if (SSTATLIST* ptList = StatsGetListByState(hUnit, nState))
    {
        return ptList;
    }
    SSTATLIST* ptList = StatsAllocList(hUnit->hPool, STATLIST_TIMED, static_cast<int32_t>(ptGame->dwFrame),
                                       UnitGetType(hUnit), UnitGetId(hUnit));
    if (ptList == nullptr)
    {
        return nullptr;
    }
    StatsSetListState(ptList, nState);
    StatsAttachList(hUnit, ptList, 1);
    StatsSetListRemoveCallback(ptList, SkillsRemoveStateCallback);
    StatsSetState(hUnit, nState, 1);
    if (!sIsPlayer(hUnit))
    {
        EventRemoveUnitEvents(ptGame, hUnit, sgcRegenEvent, 0);
        EventAddUnitEvent(ptGame, hUnit, sgcRegenEvent, sFrameAfter(ptGame, 1), 0, 0);
    }
    return ptList;
}

void sSetListEnd(SGAMEDATA* ptGame, HUNIT hUnit, SSTATLIST* ptList, int32_t nEnd)
{
    SkillsMoveStateEnd(ptGame, hUnit, ptList, nEnd);
}

// A player's life fraction as the clients see it, sent again once it has
// moved by 5 or more.
void sUpdateLifeSent(HUNIT hUnit)
{
    const int32_t nScale = MonsterGetLifeScale(hUnit);
    const int32_t nSent = StatsGetUnitStat(hUnit, STAT_LIFE_SCALE_SHOWN, 0);
    if (nScale - nSent >= sgcLifeSentSlack || nSent - nScale >= sgcLifeSentSlack)
    {
        StatsSetUnitStat(hUnit, STAT_LIFE_SCALE_SHOWN, nScale, 0);
        SUnitMsgQueueState(hUnit, static_cast<uint8_t>(std::clamp(nScale, 0, 255)));
    }
}

// A class-scaled gain, doubled when a draw below 100 falls under half a draw
// below the unit's stat (vitality for life, energy for mana).
int64_t sScaledGain(HUNIT hUnit, int64_t nValue, bool bLife)
{
    const int32_t nGain = sSaturate(nValue);
    int64_t nScaled = bLife ? ITEMSScaleLifeGain(hUnit, nGain) : ITEMSScaleManaGain(hUnit, nGain);
    const int32_t nDraw = SkillsDrawBelow(hUnit, 100);
    const int32_t nLuck =
        SkillsDrawBelow(hUnit, StatsGetUnitStat(hUnit, bLife ? STAT_VITALITY : STAT_ENERGY, 0));
    if (nDraw < nLuck / 2)
    {
        nScaled *= 2;
    }
    return nScaled;
}

enum class PotionKind
{
    Scaled,  // class-scaled and maybe doubled
    Plain,   // as the row says
    Percent, // a percentage of the stat's cap
};

// The potion step of records 3, 4 and 5: each stat of the row gains its
// amount at once (capped) or, for a row with a length, over that many frames
// through the state's timed list; TRUE when any stat took a gain.
int32_t sDrinkPotion(SGAMEDATA* ptGame, HUNIT hUnit, HUNIT hItem, PotionKind eKind)
{
    const SITEMSTATS* ptRow = sBaseRow(hItem);
    if (ptRow == nullptr || hUnit == nullptr || ptGame == nullptr)
    {
        return 0;
    }
    const int32_t nLen = sEvalCalc(hUnit, ptRow->nLen);
    const bool bTimed = nLen > 0;
    int32_t nRemaining = 0;
    if (bTimed)
    {
        if (!sIsUsableState(ptRow->nState))
        {
            return 0;
        }
        nRemaining = sRemainingFrames(ptGame, StatsGetListByState(hUnit, ptRow->nState));
    }
    const std::array<int32_t, 3> nStats{ptRow->nStat1, ptRow->nStat2, ptRow->nStat3};
    const std::array<int32_t, 3> nCalcs{ptRow->nCalc1, ptRow->nCalc2, ptRow->nCalc3};
    bool bApplied = false;
    bool bLifeApplied = false;
    SSTATLIST* ptList = nullptr;
    for (size_t i = 0; i < nStats.size(); ++i)
    {
        const int32_t nStat = nStats[i];
        const SSTATSDESC* ptDesc = nStat >= 0 ? DataTablesGetStatsDesc(nStat) : nullptr;
        if (ptDesc == nullptr)
        {
            break;
        }
        const bool bLife = nStat == STAT_LIFE || nStat == STAT_LIFE_REGEN_PER_FRAME;
        const bool bMana = nStat == STAT_MANA || nStat == STAT_MANA_REGEN_PER_FRAME;
        int64_t nValue = sEvalCalc(hUnit, nCalcs[i]);
        if (eKind == PotionKind::Percent)
        {
            // Already in the stat's own units: the cap's share, exactly the
            // cap at 100.
            const int64_t nCap = ptDesc->nMaxStat >= 0 ? StatsGetUnitStat(hUnit, ptDesc->nMaxStat, 0) : 0;
            nValue = nValue * nCap / 100;
        }
        else
        {
            if (eKind == PotionKind::Scaled && (bLife || bMana))
            {
                if (nStat == STAT_LIFE_REGEN_PER_FRAME || nStat == STAT_MANA_REGEN_PER_FRAME)
                {
                    nValue *= sgcOnePoint;
                }
                nValue = sScaledGain(hUnit, nValue, bLife);
            }
            nValue = nValue > 0 ? nValue << std::min<int32_t>(ptDesc->nValShift, 31) : nValue;
        }
        nValue = std::min<int64_t>(nValue, std::numeric_limits<int32_t>::max());
        if (nValue < 1)
        {
            continue;
        }
        bApplied = true;
        if (bLife && sIsPlayer(hUnit))
        {
            nValue = SkillsShareHealingWithPet(ptGame, hUnit, static_cast<int32_t>(nValue));
        }
        if (bTimed)
        {
            if (ptList == nullptr)
            {
                ptList = sTimedStateList(ptGame, hUnit, ptRow->nState);
                if (ptList == nullptr)
                {
                    return bApplied ? 1 : 0;
                }
                sSetListEnd(ptGame, hUnit, ptList,
                            sFrameAfter(ptGame, static_cast<int64_t>(nRemaining) + nLen));
            }
            // What is left of an earlier potion is spread over the new length.
            const int64_t nOld = StatsGetListStat(ptList, nStat, 0);
            const int64_t nRate = (nValue + nRemaining * nOld) / (static_cast<int64_t>(nLen) + nRemaining);
            StatsSetListStat(ptList, nStat, sSaturate(nRate), 0);
        }
        else
        {
            int64_t nNew = static_cast<int64_t>(StatsGetUnitStat(hUnit, nStat, 0)) + nValue;
            if (ptDesc->nMaxStat >= 0)
            {
                nNew = std::min<int64_t>(nNew, StatsGetUnitStat(hUnit, ptDesc->nMaxStat, 0));
            }
            StatsSetUnitStat(hUnit, nStat, sSaturate(nNew), 0);
        }
        bLifeApplied = bLifeApplied || nStat == STAT_LIFE;
    }
    if (bLifeApplied && sIsPlayer(hUnit))
    {
        sUpdateLifeSent(hUnit);
    }
    return bApplied ? 1 : 0;
}

// Record 9's timed state: the state's list gets the row's stats and its
// length on top of what is left.
int32_t sApplyTimedState(SGAMEDATA* ptGame, HUNIT hUnit, HUNIT hItem)
{
    const SITEMSTATS* ptRow = sBaseRow(hItem);
    if (ptRow == nullptr || ptGame == nullptr || hUnit == nullptr || !sIsUsableState(ptRow->nState))
    {
        return 0;
    }
    const int32_t nLen = sEvalCalc(hUnit, ptRow->nLen);
    if (nLen <= 0)
    {
        return 0;
    }
    SkillsRemoveStateGroup(hUnit, ptRow->nState, 0);
    const int32_t nRemaining = sRemainingFrames(ptGame, StatsGetListByState(hUnit, ptRow->nState));
    SSTATLIST* ptList = sTimedStateList(ptGame, hUnit, ptRow->nState);
    if (ptList == nullptr)
    {
        return 0;
    }
    sSetListEnd(ptGame, hUnit, ptList, sFrameAfter(ptGame, static_cast<int64_t>(nLen) + nRemaining));
    const std::array<int32_t, 3> nStats{ptRow->nStat1, ptRow->nStat2, ptRow->nStat3};
    const std::array<int32_t, 3> nCalcs{ptRow->nCalc1, ptRow->nCalc2, ptRow->nCalc3};
    for (size_t i = 0; i < nStats.size(); ++i)
    {
        const int32_t nValue = sEvalCalc(hUnit, nCalcs[i]);
        if (nValue == 0 || !SkillsIsStatRow(nStats[i]))
        {
            continue;
        }
        StatsSetListStat(ptList, nStats[i], nValue, 0);
        // A stamina boost starts from full stamina (not above it).
        if (nStats[i] == STAT_STAMINA_REGEN_PERCENT && nValue > 0 &&
            StatsGetUnitStat(hUnit, STAT_STAMINA, 0) < StatsGetUnitStat(hUnit, STAT_MAX_STAMINA, 0))
        {
            StatsSetUnitStat(hUnit, STAT_STAMINA, StatsGetUnitStat(hUnit, STAT_MAX_STAMINA, 0), 0);
        }
    }
    return 1;
}

// Whether a room the user stands in or next to holds the point.
bool sPointNearUser(HUNIT hUser, int32_t nX, int32_t nY)
{
    const HROOM hRoom = UnitGetRoom(hUser);
    if (hRoom == nullptr)
    {
        return false;
    }
    HROOM* phRooms = nullptr;
    int32_t nRooms = 0;
    DungeonGetNearRooms(hRoom, &phRooms, &nRooms);
    for (int32_t i = 0; i < nRooms && phRooms != nullptr; ++i)
    {
        SCOORDS tCoords{};
        DungeonGetRoomCoords(phRooms[i], &tCoords);
        if (DungeonTestCoordsContain(&tCoords, nX, nY))
        {
            return true;
        }
    }
    return false;
}

bool sInInventory(HUNIT hUnit, HUNIT hItem)
{
    if (hUnit->ptInventory == nullptr)
    {
        return false;
    }
    for (HUNIT hHeld = INVENTORYGetFirstItem(hUnit->ptInventory); hHeld != nullptr;
         hHeld = INVENTORYGetNextItem(hHeld))
    {
        if (hHeld == hItem)
        {
            return true;
        }
    }
    return false;
}

bool sSameAct(HUNIT hUnit, HUNIT hOther)
{
    const HROOM hRoom = UnitGetRoom(hUnit);
    const HROOM hOtherRoom = UnitGetRoom(hOther);
    return hRoom != nullptr && hOtherRoom != nullptr &&
           DrlgGetActNum(DungeonGetRoomLevelId(hRoom)) == DrlgGetActNum(DungeonGetRoomLevelId(hOtherRoom));
}

int32_t sCastAtPoint(HUNIT hUnit, int32_t nX, int32_t nY)
{
    // A point from the client is taken only where the user could reach it.
    if (!sPointNearUser(hUnit, nX, nY))
    {
        return 0;
    }
    const SSKILLITEMPOINTCAST tCast{sgcItemCastLevel, nX, nY, 0};
    return SkillsCastItemSkillAtPoint(hUnit, SKILL_CINDER_SHOT, tCast);
}

// The clean-up of a use that did not take: every armed item of the user is
// disarmed and shown again, and the client hears that the use is over.
void sDisarmAll(HUNIT hUnit, HUNIT hUsed)
{
    SCLIENT* ptClient = sClientOf(hUnit);
    if (hUnit->ptInventory != nullptr)
    {
        for (HUNIT hItem = INVENTORYGetFirstItem(hUnit->ptInventory); hItem != nullptr;
             hItem = INVENTORYGetNextItem(hItem))
        {
            if (sIsArmed(hItem))
            {
                ITEMSSetItemFlag(hItem, ITEMFLAG_INUSE, 0);
                if (ptClient != nullptr)
                {
                    SCmdSendItemNotice(ptClient, 1, 0xFF, UnitGetId(hItem), 0xFFFF);
                }
            }
        }
    }
    ITEMSSetItemFlag(hUsed, ITEMFLAG_INUSE, 0);
    if (ptClient != nullptr)
    {
        SCmdSendUnitRef(ptClient, sgcUsedItemCommand, UNIT_ITEM, UnitGetId(hUsed));
    }
}

// The item's use-function number: a scroll's or tome's book row names it
// (with the tome skill as the value), else the base row (value -1).
int32_t sUseFuncNumber(HUNIT hItem, int32_t* pnValue)
{
    *pnValue = -1;
    const SITEMSTATS* ptRow = sBaseRow(hItem);
    if (ptRow == nullptr)
    {
        return sgcUseNone;
    }
    if (ptRow->nType == ITEMTYPE_TOME || ptRow->nType == ITEMTYPE_SCROLL)
    {
        const SBOOKITEMMODS* ptBook = DataTablesGetBookMods(ITEMSGetMagicSuffix(hItem, 0));
        if (ptBook != nullptr && ptBook->nSpell > 0)
        {
            *pnValue = ptBook->nBookSkill;
            return ptBook->nSpell;
        }
    }
    return ptRow->nSpell;
}

} // namespace

// Record 1: identify. The first use arms the item and waits for a target.
int32_t sItemUseFunc01A(SGAMEDATA*, HUNIT hUnit, HUNIT hItem, HUNIT, int32_t, int32_t, int32_t nValue)
{
    ITEMSSetItemFlag(hItem, ITEMFLAG_INUSE, 1);
    const int32_t nIcon = ITEMSGetSpellIcon(hItem);
    SCLIENT* ptClient = sClientOf(hUnit);
    if (nIcon >= 0 && ptClient != nullptr)
    {
        SCmdSendItemNotice(ptClient, 0, static_cast<uint8_t>(nIcon), UnitGetId(hItem),
                           static_cast<uint16_t>(nValue));
    }
    return 1;
}

int32_t sItemUseFunc01B(SGAMEDATA* ptGame, HUNIT hUnit, HUNIT, HUNIT hTarget, int32_t, int32_t, int32_t)
{
    if (!sIsPlayer(hUnit) || hTarget == nullptr || UnitGetType(hTarget) != UNIT_ITEM ||
        PlayerTradeIsActive(hUnit) ||
        ITEMSCheckItemFlag(hTarget, ITEMFLAG_IDENTIFIED, __LINE__, __FILE__) != 0)
    {
        return 0;
    }
    if (!sInInventory(hUnit, hTarget))
    {
        return 0;
    }
    ITEMSIdentifyItem(ptGame, hUnit, hTarget);
    return 1;
}

// Record 2: a town portal from where the player stands.
int32_t sItemUseFunc02B(SGAMEDATA* ptGame, HUNIT hUnit, HUNIT hItem, HUNIT, int32_t, int32_t, int32_t)
{
    if (!sIsPlayer(hUnit))
    {
        return 0;
    }
    hUnit->dwFlags |= sgcSkillDoneFlag;
    const HROOM hRoom = UnitGetRoom(hUnit);
    if (hRoom == nullptr)
    {
        return 0;
    }
    if (DungeonIsRoomInTown(hRoom))
    {
        SUnitQueueEventCode(hUnit, sgcEventCodeNoPortalInTown, hUnit);
        return 0;
    }
    PlayerRemovePortal(ptGame, hUnit);
    HUNIT hPortal = nullptr;
    const int32_t nTown = DungeonGetActTownLevel(DrlgGetActNum(DungeonGetRoomLevelId(hRoom)));
    const int32_t nMade = SkillsCreatePortal(ptGame, hUnit, hRoom, UnitGetPosX(hUnit), UnitGetPosY(hUnit),
                                             nTown, &hPortal, OBJECT_TOWN_PORTAL, 0);
    SUnitQueueEventCode(hUnit, sgcEventCodePortalOpened, nullptr);
    if (nMade != 0 && hPortal != nullptr)
    {
        PlayerSetPortalId(hUnit, UnitGetId(hPortal));
        ObjectSetLinkId(hPortal, UnitGetId(hUnit));
        A5Q5PortalOpened(ptGame, hPortal);
        if (HUNIT hPartner = SUnitGetPortalPartner(ptGame, hPortal))
        {
            ObjectSetLinkId(hPartner, UnitGetId(hUnit));
            A5Q5PortalOpened(ptGame, hPartner);
        }
    }
    SCLIENT* ptClient = sClientOf(hUnit);
    if (hItem != nullptr && ptClient != nullptr)
    {
        SCmdSendUnitRef(ptClient, sgcUsedItemCommand, UNIT_ITEM, UnitGetId(hItem));
    }
    return nMade != 0 && hPortal != nullptr ? 1 : 0;
}

// Records 3 to 5: potions.
int32_t sItemUseFunc03B(SGAMEDATA* ptGame, HUNIT hUnit, HUNIT hItem, HUNIT, int32_t, int32_t, int32_t)
{
    return sDrinkPotion(ptGame, hUnit, hItem, PotionKind::Scaled);
}

int32_t sItemUseFunc04B(SGAMEDATA* ptGame, HUNIT hUnit, HUNIT hItem, HUNIT, int32_t, int32_t, int32_t)
{
    return sDrinkPotion(ptGame, hUnit, hItem, PotionKind::Plain);
}

int32_t sItemUseFunc05B(SGAMEDATA* ptGame, HUNIT hUnit, HUNIT hItem, HUNIT, int32_t, int32_t, int32_t)
{
    return sDrinkPotion(ptGame, hUnit, hItem, PotionKind::Percent);
}

// Record 6: a cure of up to two states, then the row's timed state.
int32_t sItemUseFunc06B(SGAMEDATA* ptGame, HUNIT hUnit, HUNIT hItem, HUNIT, int32_t, int32_t, int32_t)
{
    const SITEMSTATS* ptRow = sBaseRow(hItem);
    if (ptRow == nullptr || hUnit == nullptr)
    {
        return 0;
    }
    bool bCure = false;
    for (const int32_t nState :
         {static_cast<int32_t>(ptRow->nCState1), static_cast<int32_t>(ptRow->nCState2)})
    {
        if (!sIsUsableState(nState))
        {
            continue;
        }
        bCure = true;
        if (StatsGetState(hUnit, nState) != 0)
        {
            if (SSTATLIST* ptList = StatsGetListByState(hUnit, nState))
            {
                StatsDetachList(hUnit, ptList);
                StatsFreeList(ptList);
            }
            StatsSetState(hUnit, nState, 0);
        }
    }
    const int32_t nResult = sApplyTimedState(ptGame, hUnit, hItem);
    return nResult != 0 ? nResult : (bCure ? 1 : 0);
}

// Record 7: the item's own screen (a cube), in place of an object's.
int32_t sItemUseFunc07B(SGAMEDATA* ptGame, HUNIT hUnit, HUNIT hItem, HUNIT, int32_t, int32_t, int32_t)
{
    if (!sIsPlayer(hUnit))
    {
        return 0;
    }
    SCLIENT* ptClient = sClientOf(hUnit);
    if (PlayerIsBusy(hUnit))
    {
        const HUNIT hObject = SUnitGetInteractUnit(ptGame, hUnit);
        if (hObject == nullptr || UnitGetType(hObject) != UNIT_OBJECT ||
            UnitGetClass(hObject) != OBJECT_STASH)
        {
            return 0;
        }
        SUnitClearInteract(hUnit);
        ITEMSUpdateGrantedSkills(ptGame, hUnit);
        if (ptClient != nullptr)
        {
            SCmdSendTradeAction(ptClient, sgcTradeCodeReleased);
        }
    }
    SUnitSetInteract(hUnit, UNIT_ITEM, UnitGetId(hItem));
    if (ptClient != nullptr)
    {
        SCmdSendTradeAction(ptClient, sgcTradeCodeItemScreen);
    }
    ITEMSUpdateGrantedSkills(ptGame, hUnit);
    return 0;
}

// Record 8: a stat raised for good by the item's amount.
int32_t sItemUseFunc08B(SGAMEDATA*, HUNIT hUnit, HUNIT hItem, HUNIT, int32_t, int32_t, int32_t)
{
    if (!sIsPlayer(hUnit))
    {
        return 0;
    }
    const int32_t nStat = ITEMSGetFileIndex(hItem);
    const int32_t nAmount = StatsGetUnitStat(hItem, STAT_BONUS_VALUE, 0);
    // The index must name a stat row.
    if (nStat == 0 || nAmount == 0 || !SkillsIsStatRow(nStat))
    {
        return 0;
    }
    const int64_t nNew = static_cast<int64_t>(StatsGetUnitBaseStat(hUnit, nStat, 0)) + nAmount;
    StatsSetUnitStat(hUnit, nStat, sSaturate(nNew), 0);
    return 1;
}

// Record 9: a timed state with the row's stats.
int32_t sItemUseFunc09B(SGAMEDATA* ptGame, HUNIT hUnit, HUNIT hItem, HUNIT, int32_t, int32_t, int32_t)
{
    return sApplyTimedState(ptGame, hUnit, hItem);
}

// Records 10 and 11: the item's bolt at the user's target or at the point of
// the use.
int32_t sItemUseFunc10B(SGAMEDATA*, HUNIT hUnit, HUNIT hItem, HUNIT, int32_t, int32_t, int32_t)
{
    if (sBaseRow(hItem) == nullptr || hUnit == nullptr || hUnit->hPath == nullptr)
    {
        return 0;
    }
    if (const HUNIT hTarget = PathGetTargetUnit(hUnit->hPath))
    {
        if (!sSameAct(hUnit, hTarget))
        {
            return 0;
        }
        const SSKILLITEMUNITCAST tCast{sgcItemCastLevel, hTarget, 0};
        return SkillsCastItemSkillAtUnit(hUnit, SKILL_CINDER_SHOT, tCast);
    }
    return sCastAtPoint(hUnit, PathGetTargetX(hUnit->hPath), PathGetTargetY(hUnit->hPath));
}

int32_t sItemUseFunc11B(SGAMEDATA*, HUNIT hUnit, HUNIT hItem, HUNIT, int32_t nX, int32_t nY, int32_t)
{
    if (sBaseRow(hItem) == nullptr || hUnit == nullptr)
    {
        return 0;
    }
    return sCastAtPoint(hUnit, nX, nY);
}

BOOL SkillsUseItem(SGAMEDATA* ptGame, HUNIT hUser, HUNIT hItem, HUNIT hTargetItem, int32_t nX, int32_t nY)
{
    if (ptGame == nullptr || hUser == nullptr || hItem == nullptr || UnitGetType(hItem) != UNIT_ITEM ||
        (UnitGetType(hUser) != UNIT_PLAYER && UnitGetType(hUser) != UNIT_MONSTER))
    {
        return 0;
    }
    int32_t nValue = -1;
    const int32_t nFunc = sUseFuncNumber(hItem, &nValue);
    const SITEMUSEFUNCS* ptRow = nFunc >= 1 ? SkillsItemUseRow(nFunc) : nullptr;
    if (ptRow == nullptr)
    {
        return 0;
    }
    if (ptRow->pfnA != nullptr && !sIsArmed(hItem))
    {
        if (ptRow->pfnA(ptGame, hUser, hItem, nullptr, nX, nY, nValue) != 0)
        {
            return 0;
        }
    }
    else if (ptRow->pfnB != nullptr)
    {
        ITEMSSetItemFlag(hItem, ITEMFLAG_INUSE, 1);
        const int32_t nResult = ptRow->pfnB(ptGame, hUser, hItem, hTargetItem, nX, nY, nValue);
        if (nResult != 0)
        {
            // The use is over: the item (a tome that stays) waits for nothing.
            ITEMSSetItemFlag(hItem, ITEMFLAG_INUSE, 0);
            return nResult;
        }
    }
    else
    {
        return 0;
    }
    sDisarmAll(hUser, hItem);
    return 0;
}
