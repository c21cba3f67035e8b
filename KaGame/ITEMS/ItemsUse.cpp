// Item use: the checks around using a grid, belt or target item, the charge,
// quantity or item that a use takes, scrolls put into tomes, identifying,
// keys, transmogrifying and recharging. The effect of a use itself belongs to
// the skills' item handlers (SkillsUseItem). A refused use changes nothing.
#include <algorithm>
#include <array>
#include <cstdint>

#include "KaCommon/COLLISN/Collision.h"
#include "KaCommon/DATATBLS/ItemTypes.h"
#include "KaCommon/DATATBLS/Items.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DUNGEON/Dungeon.h"
#include "KaCommon/INVENTORY/Inventory.h"
#include "KaCommon/INVENTORY/InventoryBelt.h"
#include "KaCommon/ITEMS/Items.h"
#include "KaCommon/ITEMS/ItemsPacked.h"
#include "KaCommon/ITEMS/ItemsQuery.h"
#include "KaCommon/ITEMS/ItemsRequirements.h"
#include "KaCommon/QuestRecord/QuestRecord.h"
#include "KaCommon/SKILLS/Skills.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/PlayerInfo.h"
#include "KaCommon/UNITS/Seed.h"
#include "KaCommon/UNITS/UnitCombat.h"
#include "KaCommon/UNITS/UnitMode.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/GAME/SCmd.h"
#include "KaGame/ITEMS/ItemsInternal.h"
#include "KaGame/PLAYER/PlayerServices.h"
#include "KaGame/QUESTS/QuestsServices.h"
#include "KaGame/SKILLS/SkillsServices.h"
#include "KaGame/UNIT/SUnit.h"
#include "Platform/Palu/Palu.h"

namespace
{

constexpr uint8_t sgcPageMain = 0;
constexpr uint8_t sgcPageMirror = 1;
// Item codes hold their first letter in the lowest byte: 0x6B is 'k', 0x65 'e', 0x79 'y', and 0x20
// pads the fourth place.
constexpr uint32_t sgcKeyTypeCode = 0x2079656B; // "key "
constexpr uint32_t sgcGoneFlags = 0x20;
constexpr uint32_t sgcUnitFlagListed = 0x2;
constexpr uint16_t sgcEventCodeRefused = 19;
constexpr uint16_t sgcEventCodeIdentified = 6;
constexpr uint32_t sgcNoOwner = 0xFFFFFFFFu;
constexpr int32_t sgcPetTypeHireling = 7;
// Size of the buffer in ITEMSRechargeSkills; charged skill entries past this number are not
// recharged.
constexpr int32_t sgcMaxChargedEntries = 64;

// The quest items used from the grid: the quest and flag they need, and what
// they give.
enum class QuestItemEffect : uint8_t
{
    SkillPoint,
    MaximumLife,
    RewardStats,
};
// One row per quest item. The use is granted when nNeedFlag is set and nSetFlag, if there is one,
// is not set yet; granting it then changes the flags so that the same test fails the next time.
struct SQUESTITEMUSE
{
    uint32_t dwCode;
    int32_t nQuest;
    int32_t nNeedFlag;
    int32_t nClearFlag; // -1 when the flag must be set rather than cleared
    int32_t nSetFlag;   // -1 when nothing is set
    QuestItemEffect eEffect;
    int32_t nUpdate;
};
// Two ways to allow a reward only once. The first row needs flag 5 of quest 9 and clears it, so
// another use finds it missing. The last row needs flag 8 of quest 37, leaves it alone and sets
// flag 7, so another use finds 7 already set.
constexpr std::array<SQUESTITEMUSE, 3> sgcQuestItemUses = {{
    {0x20737361 /* "ass " */, 9, 5, 5, -1, QuestItemEffect::SkillPoint, 8},
    {0x207A7978 /* "xyz " */, 20, 5, 5, -1, QuestItemEffect::MaximumLife, 18},
    {0x20327274 /* "tr2 " */, 37, 8, -1, 7, QuestItemEffect::RewardStats, 33},
}};
// 5120, which is 20 in units of 1/256.
constexpr int32_t sgcMaxLifeGift = 20 * 256;

SCLIENT* sClientOf(HUNIT hUnit)
{
    return hUnit != nullptr && UnitGetType(hUnit) == UNIT_PLAYER ? UnitGetClient(hUnit, __FILE__, __LINE__)
                                                                 : nullptr;
}

// For entry points that cannot go on without an inventory: a unit without one is an assertion
// here, not a refusal.
SINVENTORY* sInventoryOf(HUNIT hUnit)
{
    PALU_ASSERT_TEXT(hUnit != nullptr, "hUnit");
    PALU_ASSERT_TEXT(hUnit->ptInventory != nullptr, "hInventory");
    return hUnit->ptInventory;
}

// A stored item of the trade mirror page is a copy: it is never used.
bool sStoredOutsideMirror(SINVENTORY* ptInventory, HUNIT hItem)
{
    return sItemsHeldInMode(ptInventory, hItem, ITEM_MODE_STORED) && ITEMSGetInvPage(hItem) != sgcPageMirror;
}

// The item type of keys, found by its code in the type table.
int32_t sKeyType()
{
    // The table has no count here; the walk ends at the first index without a row. The result is
    // -1 when no type has the key code, and ITEMSConsumeKey must test for that.
    for (int32_t nType = 0; const SITEMTYPESTATS* ptType = DataTablesGetItemTypeStats(nType); ++nType)
    {
        if (ptType->dwCode == sgcKeyTypeCode)
        {
            return nType;
        }
    }
    return -1;
}

bool sIsTome(HUNIT hItem)
{
    return ITEMSGetType(hItem) == ITEMTYPE_TOME;
}

int32_t sQuantity(HUNIT hItem)
{
    return StatsGetUnitStat(hItem, STAT_QUANTITY, 0);
}

// Reads the quantity back from the item, so it has to run after the stat is written. Owners that
// are not players get no message.
void sSendQuantity(HUNIT hOwner, HUNIT hItem)
{
    if (SCLIENT* ptClient = sClientOf(hOwner))
    {
        SCmdSendItemStat(ptClient, hItem, 0, STAT_QUANTITY, static_cast<uint32_t>(sQuantity(hItem)), 0);
    }
}

void sSetQuantity(HUNIT hOwner, HUNIT hItem, int32_t nQuantity)
{
    StatsSetUnitStat(hItem, STAT_QUANTITY, nQuantity, 0);
    sSendQuantity(hOwner, hItem);
}

void sSendUsed(HUNIT hOwner, HUNIT hItem)
{
    if (SCLIENT* ptClient = sClientOf(hOwner))
    {
        SCmdSendUnitRef(ptClient, SCMD_ITEMUSED, UNIT_ITEM, UnitGetId(hItem));
    }
}

void sSendBeltItemGone(HUNIT hOwner, HUNIT hItem)
{
    if (SCLIENT* ptClient = sClientOf(hOwner))
    {
        SCmdSendItemAction0F(ptClient, hItem, sgcGoneFlags);
    }
}

// Tells the owner that the item is gone and frees it.
void sConsume(SGAMEDATA* ptGame, HUNIT hOwner, HUNIT hItem)
{
    if (SCLIENT* ptClient = sClientOf(hOwner))
    {
        SCmdSendOwnedItemAction05(ptClient, hOwner, ptClient, hItem, sgcGoneFlags);
    }
    // The owner already has action 05, so no second notice is asked for. The handle must not be
    // used after this call.
    ITEMSRemoveAndFree(ptGame, hOwner, hItem, 0);
}

// One use of the skill that a scroll or tome grants.
void sUseGrantedCharge(HUNIT hUnit, HUNIT hItem)
{
    // A negative skill means that the item grants none, and then there is no charge to take.
    const int32_t nSkill = sItemsGetGrantedSkill(hItem);
    if (nSkill >= 0)
    {
        sItemsUseSkillCharge(hUnit, nSkill);
    }
}

// A tome with a granted skill and charges left gives one of them (TRUE);
// otherwise nothing changes (FALSE).
bool sUseTomeCharge(HUNIT hPlayer, HUNIT hTome)
{
    if (sItemsGetGrantedSkill(hTome) < 0 || sQuantity(hTome) <= 0)
    {
        return false;
    }
    // The count lives in two places, the tome's quantity stat and the quantity of the skill it
    // grants, and both go down by one. With 5 scrolls the tome is set to 4, the client is told,
    // and then the skill loses its charge.
    sSetQuantity(hPlayer, hTome, sQuantity(hTome) - 1);
    sSendUsed(hPlayer, hTome);
    sUseGrantedCharge(hPlayer, hTome);
    return true;
}

// The quest items that the skills do not use (TRUE when the code is one).
BOOL sUseQuestItem(SGAMEDATA* ptGame, HUNIT hPlayer, HUNIT hItem)
{
    // A return of 1 means the code belongs to a quest item, not that the use succeeded: a refused
    // use also returns 1, with the item kept and the refusal event queued.
    const uint32_t dwCode = ITEMSGetCode(hItem);
    const auto itUse = std::find_if(sgcQuestItemUses.begin(), sgcQuestItemUses.end(),
                                    [dwCode](const SQUESTITEMUSE& tUse) { return tUse.dwCode == dwCode; });
    if (itUse == sgcQuestItemUses.end())
    {
        return 0;
    }
    // Comes after the code has matched, so that any other item leaves the marks as they were.
    sItemsClearNewMarks(hPlayer);
    SPLAYERINFO* ptInfo = UnitGetPlayerInfo(hPlayer);
    const uint8_t bDifficulty = ptGame->bDifficulty;
    // The difficulty is checked against the array's size before it is used as an index. A null
    // record counts as a condition not met.
    HQUESTRECORD hRecord = ptInfo != nullptr && bDifficulty < NUM_PLAYER_DIFFICULTIES
                               ? ptInfo->ptQuestRecord[bDifficulty]
                               : nullptr;
    // A row with nSetFlag of -1 needs only its first flag; the second test is skipped, as there is
    // no flag to look up.
    const bool bMet =
        hRecord != nullptr && QuestRecordGetFlag(hRecord, itUse->nQuest, itUse->nNeedFlag) != 0 &&
        (itUse->nSetFlag < 0 || QuestRecordGetFlag(hRecord, itUse->nQuest, itUse->nSetFlag) == 0);
    if (!bMet)
    {
        SUnitQueueEventCode(hPlayer, sgcEventCodeRefused, hPlayer);
        return 1;
    }
    if (itUse->nClearFlag >= 0)
    {
        QuestRecordClearFlag(hRecord, itUse->nQuest, itUse->nClearFlag);
    }
    if (itUse->nSetFlag >= 0)
    {
        QuestRecordSetFlag(hRecord, itUse->nQuest, itUse->nSetFlag);
    }
    switch (itUse->eEffect)
    {
    case QuestItemEffect::SkillPoint:
        // Adds to the base value, not the total, so that bonuses from other sources are not
        // written back as a lasting gain.
        StatsSetUnitStat(hPlayer, STAT_UNSPENT_SKILL_POINTS,
                         StatsGetUnitBaseStat(hPlayer, STAT_UNSPENT_SKILL_POINTS, 0) + 1, 0);
        break;
    case QuestItemEffect::MaximumLife:
        StatsSetUnitStat(hPlayer, STAT_MAX_LIFE,
                         StatsGetUnitBaseStat(hPlayer, STAT_MAX_LIFE, 0) + sgcMaxLifeGift, 0);
        break;
    case QuestItemEffect::RewardStats:
        A5Q3ApplyRewardStats(ptGame, hPlayer);
        break;
    }
    QUESTSSendQuestUpdate(hPlayer, itUse->nUpdate);
    sConsume(ptGame, hPlayer, hItem);
    return 1;
}

// Where a transmogrified item will go, found before the old item is freed.
enum class TmogPlace : uint8_t
{
    None,
    OldCell,
    Grid,
    Floor,
};

// Only looks for a place and moves nothing, so the caller can still back out. The order of
// preference is the old position, any free place on the main page, then the floor near the player.
TmogPlace sFindTmogPlace(HUNIT hPlayer, HUNIT hOld, HUNIT hNew)
{
    SINVENTORY* ptInventory = hPlayer->ptInventory;
    const int32_t nRecord = UnitGetInventoryRecordIndex(
        hPlayer, sgcPageMain, hPlayer->ptGame != nullptr && hPlayer->ptGame->dwExpansion != 0);
    // On the main page the old item's own cells count as free.
    if (ITEMSGetInvPage(hOld) == sgcPageMain)
    {
        // The search may report an item in the way. That is acceptable only if it is the old one,
        // which will be gone by the time the new item is inserted; any other item would have to be
        // swapped out.
        HUNIT hMet = nullptr;
        if (INVENTORYCanPlaceOrSwap(ptInventory, hNew, UnitGetPosX(hOld), UnitGetPosY(hOld), nRecord, &hMet,
                                    sgcPageMain, 0) &&
            (hMet == nullptr || hMet == hOld))
        {
            return TmogPlace::OldCell;
        }
    }
    else if (INVENTORYTestFreeArea(ptInventory, hNew, UnitGetPosX(hOld), UnitGetPosY(hOld), nRecord, nullptr,
                                   nullptr, sgcPageMain))
    {
        return TmogPlace::OldCell;
    }
    // The coordinates are only needed for the call. The answer is that a free place exists, and
    // the later insertion does not get these numbers.
    int32_t nX = 0;
    int32_t nY = 0;
    if (INVENTORYFindFreePosition(ptInventory, hNew, nRecord, &nX, &nY, sgcPageMain))
    {
        return TmogPlace::Grid;
    }
    SCOLLISIONPOINT tSpot{};
    const SCOLLISIONPOINT tPoint{UnitGetPosX(hPlayer), UnitGetPosY(hPlayer)};
    if (ITEMSFindDropPosition(UnitGetRoom(hPlayer), &tPoint, &tSpot, 1) != nullptr)
    {
        return TmogPlace::Floor;
    }
    return TmogPlace::None;
}

} // namespace

// Takes one from the skill's quantity and stops at zero: 5 becomes 4, while 1 and 0 both give 0.
// The unit must have the skill, without an owner item, or the assertion fires.
void sItemsUseSkillCharge(HUNIT hUnit, int32_t nSkill)
{
    const HSKILL hSkill = SkillsGetSkillByIdAndOwner(hUnit, nSkill, sgcNoOwner);
    PALU_ASSERT_TEXT(hSkill != nullptr, "0");
    const int32_t nQuantity = SkillsGetQuantity(hSkill) >= 2 ? SkillsGetQuantity(hSkill) - 1 : 0;
    // When the last charge goes while the skill is the selected right skill, the selection moves
    // to SKILL_PLAIN_BLOW, so that the unit is not left with an empty skill in hand.
    if (nQuantity == 0 && hUnit->ptSkillList != nullptr && SkillsGetRightSkill(hUnit->ptSkillList) == hSkill)
    {
        SkillsSetActiveSkill(hUnit, 0, SKILL_PLAIN_BLOW, sgcNoOwner);
    }
    SkillsSetQuantity(hSkill, nQuantity);
    if (SCLIENT* ptClient = sClientOf(hUnit))
    {
        SCmdSendSkillQuantity(ptClient, hUnit, nSkill, static_cast<uint8_t>(nQuantity));
    }
}

// Failures end in two ways. A missing, unheld, mirrored or unusable item goes through sItemsCheat,
// while states that arise in ordinary play, such as a held cursor item, an empty tome or an open
// trade, just return 0.
BOOL ITEMSUseItem(SGAMEDATA* ptGame, HUNIT hPlayer, uint32_t dwItemId, int32_t nX, int32_t nY,
                  int32_t* pnCheat)
{
    PALU_ASSERT_TEXT(ptGame != nullptr, "ptGame");
    sItemsSetCheat(pnCheat, 0);
    SINVENTORY* ptInventory = sInventoryOf(hPlayer);
    // Cleared before SkillsUseItem runs, so a mark that is set during that call is still there
    // when the use is refused.
    sItemsClearNewMarks(hPlayer);
    const HUNIT hItem = sItemsFindItem(ptGame, dwItemId);
    if (hItem == nullptr)
    {
        return sItemsCheat(pnCheat);
    }
    if (INVENTORYGetCursorItem(ptInventory) != nullptr)
    {
        return 0;
    }
    if (!sStoredOutsideMirror(ptInventory, hItem) || !ITEMSIsUseable(hItem, __FILE__, __LINE__))
    {
        return sItemsCheat(pnCheat);
    }
    if ((sIsTome(hItem) && sQuantity(hItem) < 1) || PlayerTradeIsActive(hPlayer))
    {
        return 0;
    }
    // The item is passed as both the used item and the target, since it is used on nothing else.
    if (SkillsUseItem(ptGame, hPlayer, hItem, hItem, nX, nY))
    {
        // A tome pays with a charge and stays in the grid; the other items are consumed whole.
        if (sIsTome(hItem))
        {
            sUseTomeCharge(hPlayer, hItem);
            return 1;
        }
        // The granted skill is read from the item, so the charge must be taken before sConsume
        // frees it.
        sUseGrantedCharge(hPlayer, hItem);
        sItemsClearNewMarks(hPlayer);
        sConsume(ptGame, hPlayer, hItem);
        return 1;
    }
    // A refused use leaves the marks: an item armed for a second step stays
    // armed. Only a quest item's use clears them.
    return sUseQuestItem(ptGame, hPlayer, hItem);
}

// Like ITEMSUseItem, but for an item in the belt. The item is removed whole after a successful
// use, and its column is then shifted to close the gap.
BOOL ITEMSUseBeltItem(SGAMEDATA* ptGame, HUNIT hUnit, uint32_t dwItemId, int32_t nX, int32_t nY,
                      int32_t* pnCheat, BOOL bOnHireling)
{
    PALU_ASSERT_TEXT(ptGame != nullptr, "ptGame");
    sItemsSetCheat(pnCheat, 0);
    SINVENTORY* ptInventory = sInventoryOf(hUnit);
    sItemsClearNewMarks(hUnit);
    const HUNIT hItem = sItemsFindItem(ptGame, dwItemId);
    if (hItem == nullptr)
    {
        return sItemsCheat(pnCheat);
    }
    if (INVENTORYGetCursorItem(ptInventory) != nullptr)
    {
        return 0;
    }
    if (!sItemsHeldInMode(ptInventory, hItem, ITEM_MODE_BELT) || !ITEMSIsUseable(hItem, __FILE__, __LINE__))
    {
        return sItemsCheat(pnCheat);
    }
    if (UnitGetType(hUnit) == UNIT_PLAYER && PlayerTradeIsActive(hUnit))
    {
        return 0;
    }
    // The user is the unit that gets the effect; the belt, the charge and the messages stay with
    // hUnit. With no hireling found, the player is still the user, so a potion meant for the
    // hireling is drunk by the player.
    HUNIT hUser = hUnit;
    if (bOnHireling && UnitGetType(hUnit) == UNIT_PLAYER && ptGame->dwExpansion != 0 &&
        (ITEMSIsA(hItem, ITEMTYPE_HEALING_POTION) || ITEMSIsA(hItem, ITEMTYPE_THAWING_POTION) ||
         ITEMSIsA(hItem, ITEMTYPE_RESTORING_DRAUGHT)))
    {
        if (const HUNIT hPet = PlayerPetsGetFirstOfType(ptGame, hUnit, sgcPetTypeHireling, 0))
        {
            hUser = hPet;
        }
    }
    // The belt slot is read while the item exists; ITEMSBeltShiftColumn needs it after the item
    // has been freed.
    const int32_t nSlot = UnitGetPosX(hItem);
    if (!SkillsUseItem(ptGame, hUser, hItem, hItem, nX, nY))
    {
        return 0;
    }
    sUseGrantedCharge(hUnit, hItem);
    sItemsClearNewMarks(hUnit);
    sSendBeltItemGone(hUnit, hItem);
    hItem->dwFlags &= ~sgcUnitFlagListed;
    sItemsDeleteItem(ptGame, hUnit, hItem);
    ITEMSBeltShiftColumn(ptGame, hUnit, nSlot);
    return 1;
}

// The target comes before the used item in the parameters, while SkillsUseItem takes them the
// other way round. Swapping two ids would compile without complaint.
BOOL ITEMSUseItemOnItem(SGAMEDATA* ptGame, HUNIT hPlayer, uint32_t dwTargetId, uint32_t dwUsedId,
                        int32_t* pnCheat)
{
    PALU_ASSERT_TEXT(ptGame != nullptr, "ptGame");
    sItemsSetCheat(pnCheat, 0);
    SINVENTORY* ptInventory = sInventoryOf(hPlayer);
    const HUNIT hUsed = sItemsFindItem(ptGame, dwUsedId);
    if (hUsed == nullptr)
    {
        return sItemsCheat(pnCheat);
    }
    const HUNIT hTarget = sItemsFindItem(ptGame, dwTargetId);
    // A missing target, or an item used on itself, cancels the pending use: the marks are cleared
    // and nothing is reported as a cheat.
    if (hTarget == nullptr || hTarget == hUsed)
    {
        sItemsClearNewMarks(hPlayer);
        return 0;
    }
    if (INVENTORYGetCursorItem(ptInventory) != nullptr)
    {
        return 0;
    }
    // Worked out before the effect runs, because the result also decides afterwards how the used
    // item is paid for.
    const bool bUsedInBelt = sItemsHeldInMode(ptInventory, hUsed, ITEM_MODE_BELT);
    const bool bUsedStored = sStoredOutsideMirror(ptInventory, hUsed);
    const bool bTargetPlaced = (sItemsHeldInMode(ptInventory, hTarget, ITEM_MODE_STORED) &&
                                ITEMSGetInvPage(hTarget) != sgcPageMirror) ||
                               sItemsHeldInMode(ptInventory, hTarget, ITEM_MODE_INVBODY);
    if (!bTargetPlaced)
    {
        // A target in the belt or on the cursor takes no use: nothing is
        // consumed, and a used item the player does not hold is a cheat.
        return bUsedInBelt || bUsedStored ? 0 : sItemsCheat(pnCheat);
    }
    if (!bUsedInBelt && !bUsedStored)
    {
        return sItemsCheat(pnCheat);
    }
    // An empty tome cannot be used. The client is still told that the use is over, and the marks
    // are cleared.
    if (sIsTome(hUsed) && sQuantity(hUsed) <= 0)
    {
        sItemsClearNewMarks(hPlayer);
        sSendUsed(hPlayer, hUsed);
        return 0;
    }
    // A refusal by the skill handler returns 1, unlike in the other two use functions. Nothing is
    // consumed and the marks stay.
    if (!SkillsUseItem(ptGame, hPlayer, hUsed, hTarget, 0, 0))
    {
        return 1;
    }
    // A belt item is used up only if it grants a skill. Otherwise the client just hears that the
    // use is over and the item keeps its place.
    if (bUsedInBelt)
    {
        if (sItemsGetGrantedSkill(hUsed) >= 0)
        {
            sUseGrantedCharge(hPlayer, hUsed);
            sSendBeltItemGone(hPlayer, hUsed);
            // Must be read before sItemsDeleteItem, which frees the item.
            const int32_t nSlot = UnitGetPosX(hUsed);
            sItemsDeleteItem(ptGame, hPlayer, hUsed);
            ITEMSBeltShiftColumn(ptGame, hPlayer, nSlot);
        }
        else
        {
            sSendUsed(hPlayer, hUsed);
        }
        sItemsClearNewMarks(hPlayer);
        return 1;
    }
    if (sIsTome(hUsed))
    {
        sUseTomeCharge(hPlayer, hUsed);
        sItemsClearNewMarks(hPlayer);
        return 1;
    }
    // The charge first and the item second, as sConsume ends the handle that the granted skill is
    // read from.
    sUseGrantedCharge(hPlayer, hUsed);
    sConsume(ptGame, hPlayer, hUsed);
    sItemsClearNewMarks(hPlayer);
    return 1;
}

// Returns the first tome on the main page that matches the scroll and is not full, or null.
// *pnRoom is written only when a tome is found, so a caller must not read it after a null result.
HUNIT ITEMSFindBookForScroll(SGAMEDATA*, HUNIT hUnit, HUNIT hScroll, int32_t* pnRoom)
{
    if (hUnit == nullptr || hUnit->ptInventory == nullptr || hScroll == nullptr ||
        !ITEMSIsA(hScroll, ITEMTYPE_SCROLL))
    {
        return nullptr;
    }
    // A tome matches when three prefix slots, three suffix slots and the auto affix are all equal
    // to the scroll's. One difference is enough to pass it over.
    const auto fnSameAffixes = [hScroll](HUNIT hTome)
    {
        for (int32_t nSlot = 0; nSlot < 3; ++nSlot)
        {
            if (ITEMSGetMagicPrefix(hTome, nSlot) != ITEMSGetMagicPrefix(hScroll, nSlot) ||
                ITEMSGetMagicSuffix(hTome, nSlot) != ITEMSGetMagicSuffix(hScroll, nSlot))
            {
                return false;
            }
        }
        return ITEMSGetAutoAffix(hTome) == ITEMSGetAutoAffix(hScroll);
    };
    for (HUNIT hItem = INVENTORYGetFirstItem(hUnit->ptInventory); hItem != nullptr;
         hItem = INVENTORYGetNextItem(hItem))
    {
        if (!sIsTome(hItem) || ITEMSGetInvPage(hItem) != sgcPageMain || !fnSameAffixes(hItem))
        {
            continue;
        }
        // A negative quantity counts as empty. A tome holding 18 of 20 reports room for 2; one
        // holding 20 of 20 is skipped and the search goes on to the next.
        const int32_t nQuantity = std::max(sQuantity(hItem), 0);
        const int32_t nMax = ITEMSGetTotalMaxStack(hItem);
        if (nQuantity < nMax)
        {
            if (pnRoom != nullptr)
            {
                *pnRoom = nMax - nQuantity;
            }
            return hItem;
        }
    }
    return nullptr;
}

// Raises the tome's quantity and the matching skill charges by the same count. There is no cap
// here, so the caller must keep nCount within the room reported by ITEMSFindBookForScroll.
void ITEMSAddQuantity(SGAMEDATA*, HUNIT hUnit, HUNIT hItem, int32_t nCount)
{
    sSetQuantity(hUnit, hItem, sQuantity(hItem) + nCount);
    sItemsAddTomeCharges(hUnit, hItem, nCount);
}

// Does nothing for an item that is already identified, so neither its stats are added nor the
// event queued a second time.
void ITEMSIdentifyItem(SGAMEDATA* ptGame, HUNIT hOwner, HUNIT hItem)
{
    // An item still marked as just put back in hand (until the end of the
    // frame) is identified like any other.
    if (hOwner == nullptr || hOwner->ptInventory == nullptr || hItem == nullptr ||
        ITEMSCheckItemFlag(hItem, ITEMFLAG_IDENTIFIED, __LINE__, __FILE__) != 0)
    {
        return;
    }
    ITEMSSetItemFlag(hItem, ITEMFLAG_IDENTIFIED, 1);
    // A charm works while it lies in the grid, so its stats must be added to the owner as soon as
    // it is identified. Items in other modes get no stats here.
    if (UnitGetMode(hItem) == ITEM_MODE_STORED && ITEMSIsActiveCharm(hItem, hOwner))
    {
        sITEMSAddStatsList(ptGame, hItem, hOwner, 0);
        ITEMSUpdateItemEffects(ptGame, hOwner, 0);
        UnitSetUpdateFlags(hOwner, 1);
    }
    ITEMSSetItemFlag(hItem, ITEMFLAG_CHANGED, 1);
    ITEMSSetItemFlag(hItem, ITEMFLAG_DISABLED, 0);
    // Puts the item's id with the inventory's pending updates; the update flag on the owner goes
    // with it, after the item's own flags have their new values.
    INVENTORYAddItemId(hOwner->ptInventory, hItem);
    UnitSetUpdateFlags(hOwner, 1);
    SUnitQueueEventCode(hOwner, sgcEventCodeIdentified, hOwner);
}

// Takes one key from the first stack found on the main page and returns 1, or returns 0 when there
// is none. The marks are cleared in both cases.
BOOL ITEMSConsumeKey(SGAMEDATA* ptGame, HUNIT hUnit)
{
    if (hUnit == nullptr || hUnit->ptInventory == nullptr)
    {
        return 0;
    }
    sItemsClearNewMarks(hUnit);
    const int32_t nKeyType = sKeyType();
    // The type is part of the loop condition: with no key type in the table (-1) the loop never
    // starts and the result is 0.
    for (HUNIT hItem = INVENTORYGetFirstItem(hUnit->ptInventory); hItem != nullptr && nKeyType >= 0;
         hItem = INVENTORYGetNextItem(hItem))
    {
        if (!ITEMSIsA(hItem, nKeyType) || ITEMSGetInvPage(hItem) != sgcPageMain)
        {
            continue;
        }
        // A stack of 3 becomes 2, while a stack of 1, or one without a quantity, is consumed as a
        // whole.
        if (sQuantity(hItem) <= 1)
        {
            sConsume(ptGame, hUnit, hItem);
        }
        else
        {
            sSetQuantity(hUnit, hItem, sQuantity(hItem) - 1);
        }
        // Leaves at once: after sConsume the item is freed, and the loop could not ask it for its
        // successor.
        return 1;
    }
    return 0;
}

// Replaces an item by the one its row names in dwTMogType. Refusals come before sConsume and leave
// the old item in place; after it there is no way back, so the result is 1 even if the new item
// ends on the ground.
BOOL ITEMSTransmogrify(SGAMEDATA* ptGame, HUNIT hPlayer, HUNIT hItem)
{
    PALU_ASSERT_TEXT(ptGame != nullptr, "ptGame");
    PALU_ASSERT_TEXT(hPlayer != nullptr, "hUnit");
    PALU_ASSERT_TEXT(hItem != nullptr, "hItem");
    PALU_ASSERT_TEXT(UnitGetType(hItem) == UNIT_ITEM, "UnitGetType(hItem) == UNIT_ITEM");
    const SITEMSTATS* ptOldRow = ITEMSGetBaseRow(hItem);
    PALU_ASSERT_TEXT(ptOldRow != nullptr, "ptOldItemStats");
    if (ptOldRow->nTransmogrify == 0)
    {
        return 0;
    }
    int32_t nNewIndex = -1;
    // A row that allows transmogrifying must name an existing item code; a bad code is a fault in
    // the data tables and asserts instead of refusing.
    const SITEMSTATS* ptNewRow = DataTablesGetItemStatsByCode(ptOldRow->dwTMogType, &nNewIndex);
    PALU_ASSERT_TEXT(ptNewRow != nullptr, "ptNewItemStats");
    SINVENTORY* ptInventory = sInventoryOf(hPlayer);
    if (!sStoredOutsideMirror(ptInventory, hItem))
    {
        return 0;
    }
    // The new item takes over the level, the position and the seeds of the old one; only the row
    // is different.
    SITEMCREATE tCreate{};
    tCreate.ptGame = ptGame;
    tCreate.ptSeed = ITEMSGetSeed(hItem);
    tCreate.nItemLevel = ITEMSGetItemLevel(hItem);
    tCreate.nItemIndex = nNewIndex;
    tCreate.eMode = ITEM_MODE_ONCURSOR;
    tCreate.nX = UnitGetPosX(hItem);
    tCreate.nY = UnitGetPosY(hItem);
    tCreate.wUnitFlags = 1;
    tCreate.wVersion = ITEMSGetGameItemVersion(ptGame);
    tCreate.nQuality = 2;
    tCreate.dwItemSeed = ITEMSGetInitSeed(hItem);
    tCreate.dwUnitSeed = hItem->dwInitSeed;
    // The new item is made and given its place before the old one goes, so
    // that a full inventory refuses without losing anything.
    SSEED* ptOldSeed = ITEMSGetSeed(hItem);
    // Creation is given a pointer to the old item's own seed and may advance it. The copy lets a
    // failed attempt put the seed back, so that trying again starts from the same state.
    const SSEED tSeedBefore = ptOldSeed != nullptr ? *ptOldSeed : SSEED{};
    // For the paths before sConsume only: the seed belongs to the old item, and the pointer is
    // dead once that is freed.
    const auto fnRestoreSeed = [&]
    {
        if (ptOldSeed != nullptr)
        {
            *ptOldSeed = tSeedBefore;
        }
    };
    const HUNIT hNew = ITEMSCreateItem(ptGame, &tCreate, 0);
    if (hNew == nullptr)
    {
        fnRestoreSeed();
        PaluWriteLog("[ITEMSTransmogrify] no item made for row %d", nNewIndex);
        return 0;
    }
    ITEMSSetInvPage(hNew, sgcPageMain);
    const TmogPlace ePlace = sFindTmogPlace(hPlayer, hItem, hNew);
    if (ePlace == TmogPlace::None)
    {
        // The new item is not in any inventory yet, so freeing it is all the cleanup it needs.
        ITEMSFreeItem(ptGame, hNew);
        fnRestoreSeed();
        return 0;
    }
    // Saved now, because the old item no longer exists when the insertion wants its position.
    const int32_t nOldX = UnitGetPosX(hItem);
    const int32_t nOldY = UnitGetPosY(hItem);
    sConsume(ptGame, hPlayer, hItem);
    int32_t nQuantity = 0;
    // A quantity is given only if both limits are positive; otherwise it is 0. Limits of 5 and 5
    // give 5 without a draw, while 5 and 10 give 5 plus a draw over a range of 5. The draw uses
    // the player's seed, not the item's.
    if (ptNewRow->nTMogMin > 0 && ptNewRow->nTMogMax > 0)
    {
        nQuantity = ptNewRow->nTMogMin;
        if (ptNewRow->nTMogMax > ptNewRow->nTMogMin)
        {
            nQuantity += static_cast<int32_t>(
                SeedRandomRange(&hPlayer->tSeed, ptNewRow->nTMogMax - ptNewRow->nTMogMin));
        }
    }
    StatsSetUnitStat(hNew, STAT_QUANTITY, nQuantity, 0);
    // The insertion takes the cursor item: the new item stands in for a
    // moment and whatever the player held comes back.
    const HUNIT hHeld = INVENTORYGetCursorItem(ptInventory);
    INVENTORYSetCursorItem(ptInventory, hNew);
    UnitSetMode(hNew, ITEM_MODE_ONCURSOR);
    const uint32_t dwNewId = UnitGetId(hNew);
    BOOL bPlaced = 0;
    if (ePlace == TmogPlace::OldCell)
    {
        bPlaced = ITEMSInsertInventoryGrid(__FILE__, __LINE__, ptGame, hPlayer, dwNewId, nOldX, nOldY, 0, 1,
                                           nullptr);
    }
    // Reached by the Grid case and by an old position that did not work out after all. Floor skips
    // it, as no grid place was found earlier.
    if (!bPlaced && ePlace != TmogPlace::Floor)
    {
        bPlaced = ITEMSInsertInventoryGrid(__FILE__, __LINE__, ptGame, hPlayer, dwNewId, 0, 0, 1, 1, nullptr);
    }
    // The last resort for all cases: the old item is already gone, so a failed insertion must not
    // lose the new one as well.
    if (!bPlaced)
    {
        ITEMSCursorToGround(ptGame, hPlayer, dwNewId);
    }
    // Must wait until the insertion or the drop is done, since both take the item from the cursor.
    if (hHeld != nullptr)
    {
        INVENTORYSetCursorItem(ptInventory, hHeld);
    }
    return 1;
}

// Returns 1 if at least one charged skill was below its maximum. The owner is only needed for
// messages, so the charges are restored even without one.
BOOL ITEMSRechargeSkills(SGAMEDATA* ptGame, HUNIT hOwner, HUNIT hItem)
{
    if (ptGame == nullptr || hItem == nullptr || UnitGetType(hItem) != UNIT_ITEM)
    {
        return 0;
    }
    SCLIENT* ptClient = sClientOf(hOwner);
    std::array<SSTATENTRY, sgcMaxChargedEntries> tEntries{};
    // The count is limited to the size of the buffer, so the loop cannot run past the array if the
    // item reports more entries.
    const int32_t nCount =
        std::min(StatsGetUnitStatArray(hItem, STAT_CHARGED_SKILL, tEntries.data(), sgcMaxChargedEntries),
                 sgcMaxChargedEntries);
    BOOL bChanged = 0;
    for (int32_t i = 0; i < nCount; ++i)
    {
        // Charges are in the low byte of the value and the maximum in the next one: 0x1405 means 5
        // of 20. The low 16 bits of the key hold the skill above the level; with 6 level bits,
        // 3397 is skill 53 at level 5.
        const int32_t nParam = tEntries[i].nKey & 0xFFFF;
        const int32_t nValue = tEntries[i].nValue;
        const int32_t nCharges = nValue & 0xFF;
        const int32_t nMax = (nValue >> 8) & 0xFF;
        if (nCharges >= nMax)
        {
            continue;
        }
        const int32_t nSkill = nParam >> sgtDataTables.nStatParamBits;
        const int32_t nLevel = nParam & static_cast<int32_t>(sgtDataTables.dwStatParamMask);
        // Changing the item's stats inside the loop does not disturb it, because it walks the copy
        // in tEntries.
        ITEMSSetChargedSkillCharges(hItem, nSkill, nLevel, nMax);
        bChanged = 1;
        if (ptClient != nullptr)
        {
            // Sends the value with only its charge byte replaced by the maximum: 0x1405 goes out
            // as 0x1414.
            SCmdSendItemStat(ptClient, hItem, 0, STAT_CHARGED_SKILL,
                             static_cast<uint32_t>((nValue & ~0xFF) | nMax), static_cast<uint16_t>(nParam));
        }
    }
    return bChanged;
}
