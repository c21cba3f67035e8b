// Shrines: the effect of a shrine's row on the player who used it, the name
// shown above it, and its return after the row's reset time.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

#include "KaCommon/COLLISN/Collision.h"
#include "KaCommon/Chat/Chat.h"
#include "KaCommon/DATATBLS/CharStats.h"
#include "KaCommon/DATATBLS/DataTbls.h"
#include "KaCommon/DATATBLS/Items.h"
#include "KaCommon/DATATBLS/MonStats.h"
#include "KaCommon/DATATBLS/MonStats2.h"
#include "KaCommon/DATATBLS/Objects.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DATATBLS/Skills.h"
#include "KaCommon/DRLG/Drlg.h"
#include "KaCommon/DUNGEON/Dungeon.h"
#include "KaCommon/INVENTORY/InventoryBelt.h"
#include "KaCommon/INVENTORY/InventoryBody.h"
#include "KaCommon/ITEMS/Items.h"
#include "KaCommon/ITEMS/ItemsQuery.h"
#include "KaCommon/Monsters/MonsterData.h"
#include "KaCommon/Monsters/Monsters.h"
#include "KaCommon/SKILLS/Skills.h"
#include "KaCommon/SKILLS/SkillsUse.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/PlayerInfo.h"
#include "KaCommon/UNITS/UnitCombat.h"
#include "KaCommon/UNITS/UnitFinds.h"
#include "KaCommon/UNITS/UnitMode.h"
#include "KaCommon/UNITS/UnitObject.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/GAME/HandlerChart.h"
#include "KaGame/GAME/SCmd.h"
#include "KaGame/ITEMS/ItemsServices.h"
#include "KaGame/MISSILES/MissileServices.h"
#include "KaGame/MONSTER/MonsterServices.h"
#include "KaGame/OBJECTS/ObjectInternal.h"
#include "KaGame/SKILLS/SkillsServices.h"
#include "KaGame/UNIT/SUnit.h"
#include "Platform/Palu/Palu.h"

namespace
{

using PTSHRINEFUNC = void (*)(SOBJECTPARAM*, const SSHRINEDATA*);

// One kind of shrine, found by the nCode of its data row. The shared handler sObjShrineApplyState
// takes stat and state from here; handlers with special needs may read only the state, or nothing.
struct SSHRINECHARTROW
{
    // Null makes ObjModeOperateShrine restore life and mana instead.
    PTSHRINEFUNC pfnHandler;
    int32_t nStat; // -1: none
    int32_t nState;
};

constexpr uint32_t sgcFlagOverhead = 0x100;
// Added to the object's bAttributes and sent as decimal text: bAttributes 2 shows as "3685".
constexpr int32_t sgcShrineNameBase = 3683;
// At 1200 frames a minute this is 15 seconds.
constexpr int32_t sgcMessageFrames = 300;
constexpr int32_t sgcFramesPerMinute = 1200;
constexpr uint32_t sgcSpotMask = 0x1C09;
constexpr int32_t sgcHandlingTwoHanded = 2;
// Codes are padded with a space to four characters, and the comparison with dwBetterGem needs the
// padding.
constexpr uint32_t sgcNoBetterGem = KaCode("non ");
constexpr std::array<uint32_t, 6> sgcCrackedGems = {KaCode("gcw "), KaCode("gcr "), KaCode("gcg "),
                                                    KaCode("gcb "), KaCode("gcy "), KaCode("gcv ")};
// Used for both x and y, which makes 4 * 4 = 16 targets around the shrine, none of them on its own
// row or column.
constexpr std::array<int32_t, 4> sgcAreaOffsets = {5, -10, 15, -20};
constexpr std::array<SOBJPOINT, 6> sgcPotionMissileOffsets = {
    {{-6, 6}, {-6, -6}, {0, 6}, {0, -6}, {6, 6}, {6, -6}}};
// One set bit among the lowest five is enough to rule a monster out in sObjShrineChampionTest.
constexpr uint16_t sgcMonsterBossFlags = 0x1F;
constexpr uint16_t sgcExpansionItems = 100;

// Runs the default end of a state list of the shrine's states.
SSTATLIST* sApplyState(SOBJECTPARAM* ptParam, const SSHRINEDATA* ptShrine, int32_t nStat, int32_t nValue,
                       int32_t nState, PFNSTATSREMOVE pfnRemove)
{
    SSKILLSTATEREQUEST tRequest{};
    // The shrine is the source and the player the target; the duration comes from the shrine's
    // row.
    tRequest.hSource = ptParam->hObject;
    tRequest.hTarget = ptParam->hPlayer;
    tRequest.nDuration = ptShrine->nDurationInFrames;
    tRequest.nStat = nStat;
    tRequest.nStatValue = nValue;
    tRequest.nState = nState;
    tRequest.pfnRemove = pfnRemove;
    // The request carries a single stat. Handlers that need more put them on the returned list,
    // after testing it for null.
    return SkillsApplyState(&tRequest);
}

// The product is made in 64 bits so that it cannot overflow before the division. The result is cut
// toward zero: 50 percent of 7 is 3.
int32_t sPercentOf(int32_t nArg, int32_t nValue)
{
    return static_cast<int32_t>(static_cast<int64_t>(nArg) * nValue / 100);
}

// Adds up the percent bonuses first, applies them once to the base rating and then adds the flat
// factor of the character class. Base 200 with 30 percent in all and a factor of 15 gives 260,
// then 275.
int32_t sObjShrineAttackRating(HUNIT hPlayer, HUNIT hWeapon)
{
    int32_t nRating = UnitGetAttackRating(hPlayer);
    HSKILL hSkill = SkillsGetSkillByIdAndOwner(hPlayer, SKILL_PLAIN_BLOW, 0xFFFFFFFF);
    // Not fatal: without the skill, the item type and to-hit bonuses are left out.
    if (hSkill == nullptr)
    {
        PaluWriteLog("shrine: attack skill missing (hSkill)\n");
    }
    if (hWeapon == nullptr && hPlayer->ptInventory != nullptr)
    {
        hWeapon = INVENTORYGetWieldedWeapon(hPlayer->ptInventory);
    }
    // Zeroes the base before the percentage is applied, so for a player just the class factor can
    // remain.
    if (hWeapon != nullptr && ITEMSGetType(hWeapon) == ITEMTYPE_THROWING_POTION)
    {
        nRating = 0;
    }
    int32_t nBonus = StatsGetUnitFullStat(hPlayer, STAT_ATTACK_RATING_PERCENT, 0);
    if (hSkill != nullptr)
    {
        nBonus += SkillsGetItemTypeBonus(hPlayer, hWeapon, hSkill, 0);
        const SSKILLSTATS* ptSkill = SkillsGetData(hSkill);
        nBonus += ptSkill != nullptr ? ptSkill->nToHit : 0;
    }
    nRating += sPercentOf(nBonus, nRating);
    if (hPlayer->eType == UNIT_PLAYER)
    {
        const SCHARSTATS* ptRows = DataTablesGetCharStatsTable();
        // The class indexes the table directly, so it is checked against the row count first.
        if (ptRows != nullptr && hPlayer->nClass >= 0 && hPlayer->nClass < sgtDataTables.nCharStats)
        {
            nRating += ptRows[hPlayer->nClass].nToHitFactor;
        }
    }
    return nRating;
}

// Turns the row's argument into the amount for the state. For the first group of stats the
// argument is the amount; for the rest it is a percentage of what the player has. With nArg 50,
// STAT_FIRE_RESIST gives 50, while a default stat standing at 80 gives 40.
int32_t sObjShrineStatValue(const SSHRINEDATA*, int32_t nStat, int32_t nArg, HUNIT hPlayer)
{
    HUNIT hWeapon =
        hPlayer->ptInventory != nullptr ? INVENTORYGetWieldedWeapon(hPlayer->ptInventory) : nullptr;
    switch (nStat)
    {
    case STAT_MAX_STAMINA:
    case STAT_MANA_REGEN_PERCENT:
    case STAT_FIRE_RESIST:
    case STAT_LIGHTNING_RESIST:
    case STAT_COLD_RESIST:
    case STAT_POISON_RESIST:
    case STAT_EXPERIENCE_PERCENT:
    case STAT_DEFENSE_PERCENT_BONUS:
        return nArg;
    case STAT_ATTACK_RATING:
        return sPercentOf(nArg, sObjShrineAttackRating(hPlayer, hWeapon));
    case STAT_MIN_DAMAGE:
    {
        // The weapon of the skill goes before the wielded one. It decides which minimum damage the
        // percentage is taken from, since two-handed use has a stat of its own.
        HUNIT hHeld = UnitGetSkillWeapon(hPlayer, 1);
        if (hHeld == nullptr)
        {
            hHeld = hWeapon;
        }
        const bool bTwoHanded =
            hHeld != nullptr && hPlayer->ptInventory != nullptr &&
            INVENTORYGetWeaponHandling(hHeld, hPlayer->ptInventory) == sgcHandlingTwoHanded;
        return sPercentOf(
            nArg, StatsGetUnitStat(hPlayer, bTwoHanded ? STAT_TWOHAND_MIN_DAMAGE : STAT_MIN_DAMAGE, 0));
    }
    default:
        return sPercentOf(nArg, StatsGetUnitStat(hPlayer, nStat, 0));
    }
}

// Adds the difference rather than setting the value. A stat above nMax is lowered: 500 with a
// maximum of 300 adds -200.
void sFillStat(HUNIT hPlayer, int32_t nStat, int32_t nMax)
{
    const int32_t nNow = StatsGetUnitStat(hPlayer, nStat, 0);
    if (nNow != nMax)
    {
        StatsAddUnitStat(hPlayer, nStat, nMax - nNow, 0);
    }
}

// Serves chart row 1 and also every shrine whose row or handler is missing.
void sRestoreAll(HUNIT hPlayer)
{
    sFillStat(hPlayer, STAT_LIFE, StatsGetMaxLife(hPlayer));
    sFillStat(hPlayer, STAT_MANA, StatsGetMaxMana(hPlayer));
}

void sObjShrineFunc01(SOBJECTPARAM* ptParam, const SSHRINEDATA*)
{
    sRestoreAll(ptParam->hPlayer);
}

void sObjShrineFunc02(SOBJECTPARAM* ptParam, const SSHRINEDATA*)
{
    sFillStat(ptParam->hPlayer, STAT_LIFE, StatsGetMaxLife(ptParam->hPlayer));
}

void sObjShrineFunc03(SOBJECTPARAM* ptParam, const SSHRINEDATA*)
{
    sFillStat(ptParam->hPlayer, STAT_MANA, StatsGetMaxMana(ptParam->hPlayer));
}

// Life turned into mana; whole points only, the products in 64 bits.
void sObjShrineFunc04(SOBJECTPARAM* ptParam, const SSHRINEDATA* ptShrine)
{
    HUNIT hPlayer = ptParam->hPlayer;
    const uint32_t dwLife = static_cast<uint32_t>(StatsGetUnitStat(hPlayer, STAT_LIFE, 0));
    // Life is held in 256ths of a point, and the shift drops the fraction. Life 25600 is 100
    // points; with nArg0 50 the loss is 50 points, or 12800, and with nArg1 200 the mana gain is
    // 25600.
    const uint64_t nPoints =
        static_cast<uint64_t>(dwLife >> 8) * static_cast<uint32_t>(ptShrine->nArg0) / 100;
    const int64_t nLoss = static_cast<int64_t>(nPoints) * 256;
    const int64_t nGain = static_cast<int64_t>(ptShrine->nArg1) * nLoss / 100;
    StatsAddUnitStat(hPlayer, STAT_LIFE, static_cast<int32_t>(-nLoss), 0);
    StatsAddUnitStat(hPlayer, STAT_MANA, static_cast<int32_t>(nGain), 0);
}

// The reverse of sObjShrineFunc04, but the percentage is taken from the raw 256ths, so fractions
// of a point count. Mana 1000 with nArg0 50 loses 500, whereas life 1000 there counts as 3 points
// and loses 1 point, or 256.
void sObjShrineFunc05(SOBJECTPARAM* ptParam, const SSHRINEDATA* ptShrine)
{
    HUNIT hPlayer = ptParam->hPlayer;
    const uint32_t dwMana = static_cast<uint32_t>(StatsGetUnitStat(hPlayer, STAT_MANA, 0));
    const int64_t nLoss =
        static_cast<int64_t>(static_cast<uint64_t>(dwMana) * static_cast<uint32_t>(ptShrine->nArg0) / 100);
    const int64_t nGain = static_cast<int64_t>(ptShrine->nArg1) * nLoss / 100;
    StatsAddUnitStat(hPlayer, STAT_MANA, static_cast<int32_t>(-nLoss), 0);
    StatsAddUnitStat(hPlayer, STAT_LIFE, static_cast<int32_t>(nGain), 0);
}

// Declared ahead because the chart names these handlers while their bodies read the chart through
// sChartRow.
void sObjShrineApplyState(SOBJECTPARAM* ptParam, const SSHRINEDATA* ptShrine);
void sObjShrineFunc07(SOBJECTPARAM* ptParam, const SSHRINEDATA* ptShrine);
void sObjShrineFunc12(SOBJECTPARAM* ptParam, const SSHRINEDATA* ptShrine);
void sObjShrineFunc14(SOBJECTPARAM* ptParam, const SSHRINEDATA* ptShrine);
void sObjShrineFunc16(SOBJECTPARAM* ptParam, const SSHRINEDATA* ptShrine);
void sObjShrineFunc17(SOBJECTPARAM* ptParam, const SSHRINEDATA* ptShrine);
void sObjShrineFunc18(SOBJECTPARAM* ptParam, const SSHRINEDATA* ptShrine);
void sObjShrineFunc19(SOBJECTPARAM* ptParam, const SSHRINEDATA* ptShrine);
void sObjShrineFunc20(SOBJECTPARAM* ptParam, const SSHRINEDATA* ptShrine);
void sObjShrineFunc21(SOBJECTPARAM* ptParam, const SSHRINEDATA* ptShrine);
void sObjShrineFunc22(SOBJECTPARAM* ptParam, const SSHRINEDATA* ptShrine);

constexpr int32_t sgnShrineChartSize = 24;
// The position is the shrine code, so rows must not be moved or removed. Columns are handler, stat
// and state. Row 7 has a state but no stat because its handler names two stats itself; rows 16 to
// 22 apply no state.
constexpr std::array<SSHRINECHARTROW, sgnShrineChartSize> sgcptShrineChart = {{
    /* 0 */ {nullptr, -1, 0},
    /* 1 */ {sObjShrineFunc01, -1, 0},
    /* 2 */ {sObjShrineFunc02, -1, 0},
    /* 3 */ {sObjShrineFunc03, -1, 0},
    /* 4 */ {sObjShrineFunc04, -1, 0},
    /* 5 */ {sObjShrineFunc05, -1, 0},
    /* 6 */ {sObjShrineApplyState, 171, 128},
    /* 7 */ {sObjShrineFunc07, -1, 129},
    /* 8 */ {sObjShrineApplyState, 39, 131},
    /* 9 */ {sObjShrineApplyState, 43, 132},
    /* 10 */ {sObjShrineApplyState, 41, 130},
    /* 11 */ {sObjShrineApplyState, 45, 133},
    /* 12 */ {sObjShrineFunc12, 11, 134},
    /* 13 */ {sObjShrineApplyState, 27, 135},
    /* 14 */ {sObjShrineFunc14, 162, 136},
    /* 15 */ {sObjShrineApplyState, 85, 137},
    /* 16 */ {sObjShrineFunc16, -1, 0},
    /* 17 */ {sObjShrineFunc17, -1, 0},
    /* 18 */ {sObjShrineFunc18, -1, 0},
    /* 19 */ {sObjShrineFunc19, -1, 0},
    /* 20 */ {sObjShrineFunc20, -1, 0},
    /* 21 */ {sObjShrineFunc21, -1, 0},
    /* 22 */ {sObjShrineFunc22, -1, 0},
    /* 23 */ {nullptr, -1, 0},
}};
static_assert(sgcptShrineChart.size() == sgnShrineChartSize);

// For handlers, which are reached through the chart and so have a code within it.
// ObjModeOperateShrine uses ChartGetRow instead, because there a missing row is an ordinary case.
const SSHRINECHARTROW& sChartRow(const SSHRINEDATA* ptShrine)
{
    PALU_ASSERT_TEXT(ptShrine->nCode < sgnShrineChartSize, "ptShrineData->bCode < sgnShrineChartSize");
    return sgcptShrineChart[ptShrine->nCode];
}

void sObjShrineApplyState(SOBJECTPARAM* ptParam, const SSHRINEDATA* ptShrine)
{
    const SSHRINECHARTROW& tRow = sChartRow(ptShrine);
    // Computed before the state is applied, so a percentage is taken from the stat without this
    // use's own bonus.
    const int32_t nValue =
        tRow.nStat == -1 ? 0 : sObjShrineStatValue(ptShrine, tRow.nStat, ptShrine->nArg0, ptParam->hPlayer);
    sApplyState(ptParam, ptShrine, tRow.nStat, nValue, tRow.nState, nullptr);
}

// Gives two bonuses under one state: nArg1 as damage percent through the request, and nArg0 as a
// percentage of attack rating on the list that comes back. The rating is worked out first, while
// the new state is not yet in force.
void sObjShrineFunc07(SOBJECTPARAM* ptParam, const SSHRINEDATA* ptShrine)
{
    const SSHRINECHARTROW& tRow = sChartRow(ptShrine);
    const int32_t nRating =
        sObjShrineStatValue(ptShrine, STAT_ATTACK_RATING, ptShrine->nArg0, ptParam->hPlayer);
    if (SSTATLIST* ptList =
            sApplyState(ptParam, ptShrine, STAT_DAMAGE_PERCENT, ptShrine->nArg1, tRow.nState, nullptr))
    {
        StatsSetListStat(ptList, STAT_ATTACK_RATING, nRating, 0);
    }
}

// The refresh has to come after the removal, or the skills would be worked out with the state
// still on the unit.
void sObjShrineRemove12(HUNIT hUnit, int32_t nState, SSTATLIST* ptList)
{
    SkillsRemoveStateCallback(hUnit, nState, ptList);
    SkillsRefreshUnitSkills(hUnit);
}

// The stat amount is 0, so the state itself carries the effect. The skills are refreshed here when
// it begins and in sObjShrineRemove12 when it ends.
void sObjShrineFunc12(SOBJECTPARAM* ptParam, const SSHRINEDATA* ptShrine)
{
    sApplyState(ptParam, ptShrine, STAT_MAX_STAMINA, 0, sChartRow(ptShrine).nState, sObjShrineRemove12);
    SkillsRefreshUnitSkills(ptParam->hPlayer);
}

// The maximum is read after the state is gone, so current stamina is set to what the unit has
// without the shrine.
void sObjShrineRemove14(HUNIT hUnit, int32_t nState, SSTATLIST* ptList)
{
    SkillsRemoveStateCallback(hUnit, nState, ptList);
    StatsSetUnitStat(hUnit, STAT_STAMINA, StatsGetMaxStamina(hUnit), 0);
}

void sObjShrineFunc14(SOBJECTPARAM* ptParam, const SSHRINEDATA* ptShrine)
{
    HUNIT hPlayer = ptParam->hPlayer;
    const SSHRINECHARTROW& tRow = sChartRow(ptShrine);
    // Fills stamina to the maximum the player has before the state is applied.
    StatsSetUnitStat(hPlayer, STAT_STAMINA, StatsGetMaxStamina(hPlayer), 0);
    const int32_t nValue = sObjShrineStatValue(ptShrine, tRow.nStat, ptShrine->nArg0, hPlayer);
    if (SSTATLIST* ptList =
            sApplyState(ptParam, ptShrine, tRow.nStat, nValue, tRow.nState, sObjShrineRemove14))
    {
        // These join the stat of the request on the same list, so all three share one state. The
        // stamina amount is twice the row's value.
        StatsSetListStat(ptList, STAT_STAMINA, 2 * nValue, 0);
        StatsSetListStat(ptList, STAT_STAMINA_REGEN_PERCENT, 1000, 0);
    }
}

// The name is reversed up to its terminator, so that it stays a name.
void sObjShrineFunc16(SOBJECTPARAM* ptParam, const SSHRINEDATA*)
{
    SPLAYERINFO* ptInfo = UnitGetPlayerInfo(ptParam->hPlayer);
    if (ptInfo == nullptr)
    {
        return;
    }
    char* szName = ptInfo->szName;
    // The length is bounded by the array, so a name that fills it without a terminator is not read
    // past its end. The terminator stays outside the reversal: "abc" becomes "cba".
    const size_t nLength = strnlen(szName, sizeof(ptInfo->szName));
    std::reverse(szName, szName + nLength);
}

void sObjShrineFunc17(SOBJECTPARAM* ptParam, const SSHRINEDATA*)
{
    HUNIT hPlayer = ptParam->hPlayer;
    HROOM hRoom = UnitGetRoom(hPlayer);
    if (hRoom == nullptr)
    {
        return;
    }
    // The portal leads to the town of the act the player is in now.
    const LEVELID eTown = DungeonGetActTownLevel(DrlgGetActNum(DungeonGetRoomLevelId(hRoom)));
    SCOLLISIONPOINT tSpot{UnitGetPosX(hPlayer), UnitGetPosY(hPlayer)};
    HROOM hSpotRoom = CollisionGetFreeCoordinate(hRoom, &tSpot, 3, sgcSpotMask, 0);
    // No free spot means no portal. The room found only tells success; the portal is made from the
    // player's room, at 5 units past the spot on both axes.
    if (hSpotRoom != nullptr)
    {
        SkillsCreatePortal(ptParam->ptGame, hPlayer, hRoom, tSpot.nX + 5, tSpot.nY + 5, eTown, nullptr,
                           OBJECT_TOWN_PORTAL, 0);
    }
}

// Makes one item of the row on the floor near the player; an old gem given
// goes only once its successor lies there.
int32_t sObjShrineCreateItem(SGAMEDATA* ptGame, HUNIT hPlayer, int32_t nItemIndex, HUNIT hOldGem,
                             int32_t nQuality)
{
    HROOM hRoom = UnitGetRoom(hPlayer);
    SCOLLISIONPOINT tPoint{UnitGetPosX(hPlayer), UnitGetPosY(hPlayer)};
    SCOLLISIONPOINT tSpot{};
    HROOM hSpotRoom = ITEMSFindDropPosition(hRoom, &tPoint, &tSpot, 1);
    // Returning 0 here or after a failed creation leaves hOldGem untouched, so the player loses
    // nothing.
    if (hSpotRoom == nullptr)
    {
        return 0;
    }
    SITEMCREATE tCreate{};
    tCreate.ptGame = ptGame;
    tCreate.nItemLevel = ITEMSGetDropLevel(hPlayer, DungeonGetRoomLevelId(hRoom));
    tCreate.nItemIndex = nItemIndex;
    tCreate.eMode = ITEM_MODE_ONGROUND;
    tCreate.nX = tSpot.nX;
    tCreate.nY = tSpot.nY;
    tCreate.hRoom = hSpotRoom;
    tCreate.wUnitFlags = 1;
    // The item version follows the game type: 100 in an expansion game, otherwise 0.
    tCreate.wVersion = ptGame->dwExpansion != 0 ? sgcExpansionItems : 0;
    tCreate.nQuality = nQuality;
    // Quality 0 comes from sScatterPotions; gems pass ITEMQUALITY_NORMAL and skip this.
    if (nQuality == 0)
    {
        tCreate.nFixedQuantity = 1;
    }
    HUNIT hItem = ITEMSCreateItem(ptGame, &tCreate, 0);
    if (hItem == nullptr)
    {
        return 0;
    }
    StatsSetUnitStat(hItem, STAT_QUANTITY, 1, 0);
    UnitMarkChanged(hItem);
    hItem->dwFlags |= UNITFLAG_SENDUPDATE;
    if (hOldGem != nullptr)
    {
        // The client is told while the gem still exists, because the message is built from it. A
        // player without a client still loses the gem.
        if (SCLIENT* ptClient = UnitGetClient(hPlayer, __FILE__, __LINE__))
        {
            ITEMSSetPrevInvPage(hOldGem, ITEMSGetInvPage(hOldGem));
            SCmdSendOwnedItemAction05(ptClient, hPlayer, ptClient, hOldGem, 0x20);
        }
        ITEMSRemoveAndFree(ptGame, hPlayer, hOldGem, 0);
    }
    return 1;
}

int32_t sObjShrineCreateGem(SGAMEDATA* ptGame, HUNIT hPlayer, int32_t nItemIndex, HUNIT hOldGem)
{
    return sObjShrineCreateItem(ptGame, hPlayer, nItemIndex, hOldGem, ITEMQUALITY_NORMAL);
}

// Replaces one gem of the player by its better one, taking the first for which that works. If none
// can be improved, or no successor could be placed, the player gets a cracked gem of a random kind
// instead.
void sObjShrineFunc18(SOBJECTPARAM* ptParam, const SSHRINEDATA*)
{
    HUNIT hPlayer = ptParam->hPlayer;
    if (hPlayer->ptInventory != nullptr)
    {
        for (HUNIT hGem = INVENTORYFindItemOfType(hPlayer->ptInventory, ITEMTYPE_GEM, nullptr);
             hGem != nullptr; hGem = INVENTORYFindItemOfType(hPlayer->ptInventory, ITEMTYPE_GEM, hGem))
        {
            const SITEMSTATS* ptRow = DataTablesGetItemStats(hGem->nClass);
            // Gems at the end of their line are passed over, and the search goes on after them.
            if (ptRow == nullptr || ptRow->dwBetterGem == sgcNoBetterGem)
            {
                continue;
            }
            const int32_t nBetter = DataTablesGetItemIndexByCode(ptRow->dwBetterGem);
            if (nBetter == -1)
            {
                PaluWriteLog("shrine %u: item row %d names no better gem row (nBetterGemIndex)\n",
                             ptParam->hObject->dwUnitId, hGem->nClass);
                continue;
            }
            // Success must leave the function: hGem has been freed by then, and the loop step
            // would use it to find the next gem. After a failure the gem still exists and the
            // search can go on.
            if (sObjShrineCreateGem(ptParam->ptGame, hPlayer, nBetter, hGem) != 0)
            {
                return;
            }
        }
    }
    // Drawn from the player's own seed, modulo the number of codes, so the index stays within the
    // array.
    const uint32_t dwCode = sgcCrackedGems[SeedNextRandom(&hPlayer->tSeed) % sgcCrackedGems.size()];
    const int32_t nIndex = DataTablesGetItemIndexByCode(dwCode);
    if (nIndex == -1)
    {
        PaluWriteLog("shrine %u: no item row for a cracked gem (nNewGemIndex)\n", ptParam->hObject->dwUnitId);
        return;
    }
    sObjShrineCreateGem(ptParam->ptGame, hPlayer, nIndex, nullptr);
}

// One missile level for five character levels, held within 1 and 8: level 3 gives 1, level 27
// gives 5, and level 40 or more gives 8.
int32_t sMissileLevel(HUNIT hPlayer)
{
    return std::clamp(StatsGetUnitStat(hPlayer, STAT_LEVEL, 0) / 5, 1, 8);
}

// Accepts living players and monsters alike. The player who used the shrine is not left out, so
// the blast can hurt him too.
BOOL sObjShrineAreaTest(HUNIT hUnit, void*)
{
    if (hUnit->eType == UNIT_PLAYER)
    {
        return hUnit->nMode != PMODE_DEATH && hUnit->nMode != PMODE_DEAD;
    }
    return hUnit->eType == UNIT_MONSTER && MonsterIsDead(hUnit) == 0;
}

// Takes nArg0 percent of the life of units within nArg1 of the shrine, then sends out 16 missiles
// owned by the player.
void sObjShrineFunc19(SOBJECTPARAM* ptParam, const SSHRINEDATA* ptShrine)
{
    HUNIT hShrine = ptParam->hObject;
    const int32_t nX = UnitGetPosX(hShrine);
    const int32_t nY = UnitGetPosY(hShrine);
    SUNITFIND tFind{};
    UnitFindsInit(ptParam->ptGame->hMemPool, &tFind, UnitGetRoom(hShrine), nX, nY, ptShrine->nArg1,
                  sObjShrineAreaTest, nullptr);
    UnitFindsCollect(&tFind);
    for (int32_t nIndex = 0; nIndex < tFind.nCount; ++nIndex)
    {
        HUNIT hUnit = tFind.phUnitsArray[nIndex];
        if (SUnitIsDead(hUnit))
        {
            continue;
        }
        // Counts whole points like sObjShrineFunc04. Life 25728 is 100 and a half points; with
        // nArg0 40 the loss is 40 points, or 10240, leaving 15488. The share is of present life,
        // so less than 100 percent never takes it all.
        const uint32_t dwLife = static_cast<uint32_t>(StatsGetUnitStat(hUnit, STAT_LIFE, 0));
        const int64_t nLoss = static_cast<int64_t>(dwLife >> 8) * ptShrine->nArg0 / 100;
        StatsAddUnitStat(hUnit, STAT_LIFE, static_cast<int32_t>(-nLoss * 256), 0);
    }
    // The search holds an array of its own, which is released once the units are done with.
    UnitFindsFree(&tFind);
    SMISSILEPARAM tMissile{};
    // Targets are offsets from the start position here, unlike in sScatterPotions, which gives map
    // positions.
    tMissile.dwFlags = MISSILEPARAM_STARTPOS | MISSILEPARAM_TARGETOFFSET;
    tMissile.hOwner = ptParam->hPlayer;
    tMissile.nMissile = MISSILE_SHRINE_BOLT;
    tMissile.nX = nX;
    tMissile.nY = nY;
    tMissile.nSkillLevel = sMissileLevel(ptParam->hPlayer);
    for (const int32_t nDx : sgcAreaOffsets)
    {
        for (const int32_t nDy : sgcAreaOffsets)
        {
            tMissile.nTargetX = nDx;
            tMissile.nTargetY = nDy;
            MissileCreate(ptParam->ptGame, &tMissile);
        }
    }
}

// Picks a monster fit to be made a boss. pData carries the player, against whom the alignment is
// tested; the monster must be alive, of alignment 0 and standing or walking.
BOOL sObjShrineChampionTest(HUNIT hUnit, void* pData)
{
    HUNIT hPlayer = static_cast<HUNIT>(pData);
    if (hUnit == nullptr || hUnit == hPlayer || hUnit->eType != UNIT_MONSTER ||
        StatsIsSameAlignment(hUnit, hPlayer) == 1 || StatsGetAlignment(hUnit) != 0 ||
        MonsterIsDead(hUnit) != 0 || (hUnit->nMode != MONMODE_NEUTRAL && hUnit->nMode != MONMODE_WALK))
    {
        return 0;
    }
    const SMONSTERSTATS2* ptDisplay = DataTablesGetMonStats2ByClass(hUnit->nClass);
    const SMONSTERSTATS* ptRow = DataTablesGetMonStats(hUnit->nClass);
    const SMONSTERDATA* ptData = hUnit->uTypeData.ptMonsterData;
    // Its class must have a walk mode and a height, and the rows read below must exist.
    if (ptDisplay == nullptr || ((ptDisplay->dwModes >> MONMODE_WALK) & 1u) == 0 || ptDisplay->nHeight == 0 ||
        ptRow == nullptr || ptData == nullptr)
    {
        return 0;
    }
    // Keeps out monsters that are already special, so none is promoted twice.
    return MonsterIsBoss(ptRow, hUnit) == 0 && MonsterIsArchfiend(hUnit) == 0 &&
           (ptData->wFlags & sgcMonsterBossFlags) == 0;
}

// If no monster fits, nothing happens, yet the shrine counts as used, since its mode was changed
// before the handler ran.
void sObjShrineFunc20(SOBJECTPARAM* ptParam, const SSHRINEDATA*)
{
    HUNIT hPlayer = ptParam->hPlayer;
    HUNIT hMonster =
        UnitFindsNearUnit(hPlayer, UnitGetPosX(hPlayer), UnitGetPosY(hPlayer), 0, sObjShrineChampionTest);
    if (hMonster != nullptr)
    {
        MonUniqueMakeBoss(ptParam->ptGame, hMonster);
    }
}

void sScatterPotions(SOBJECTPARAM* ptParam, const SSHRINEDATA* ptShrine, uint32_t dwCode, int32_t nMissile)
{
    HUNIT hShrine = ptParam->hObject;
    // nArg0 is the least number of potions. If nArg1 is not above it, the count is exactly nArg0
    // and the shrine's seed is not drawn from.
    const int32_t nSpread = ptShrine->nArg1 - ptShrine->nArg0;
    const int32_t nCount =
        ptShrine->nArg0 + (nSpread > 0 ? static_cast<int32_t>(SeedRandomRange(&hShrine->tSeed, nSpread)) : 0);
    const int32_t nIndex = DataTablesGetItemIndexByCode(dwCode);
    // Without an item row no potions are made, but the missiles below still fly.
    if (nIndex == -1)
    {
        PaluWriteLog("shrine %u: no item row for its potions (nItemIndex)\n", hShrine->dwUnitId);
    }
    for (int32_t nItem = 0; nIndex != -1 && nItem < nCount; ++nItem)
    {
        // Each potion looks for its own place near the player; one that finds none is skipped.
        sObjShrineCreateItem(ptParam->ptGame, ptParam->hPlayer, nIndex, nullptr, 0);
    }
    SMISSILEPARAM tMissile{};
    tMissile.dwFlags = MISSILEPARAM_TARGETPOS | MISSILEPARAM_RANGETOTARGET | MISSILEPARAM_STARTPOS;
    tMissile.hOwner = ptParam->hPlayer;
    tMissile.hSource = hShrine;
    tMissile.nMissile = nMissile;
    tMissile.nX = UnitGetPosX(hShrine);
    tMissile.nY = UnitGetPosY(hShrine);
    tMissile.nSkillLevel = sMissileLevel(ptParam->hPlayer);
    for (const SOBJPOINT& tOffset : sgcPotionMissileOffsets)
    {
        // Added to the shrine's position to give a map position: from (100, 200) the first missile
        // goes to (94, 206).
        tMissile.nTargetX = tMissile.nX + tOffset.nX;
        tMissile.nTargetY = tMissile.nY + tOffset.nY;
        MissileCreate(ptParam->ptGame, &tMissile);
    }
}

// Differs from sObjShrineFunc22 only in the potion's item code and the missile.
void sObjShrineFunc21(SOBJECTPARAM* ptParam, const SSHRINEDATA* ptShrine)
{
    sScatterPotions(ptParam, ptShrine, KaCode("opm "), MISSILE_CHOKING_FLASK_SPILL);
}

void sObjShrineFunc22(SOBJECTPARAM* ptParam, const SSHRINEDATA* ptShrine)
{
    sScatterPotions(ptParam, ptShrine, KaCode("gpm "), MISSILE_BLASTING_FLASK_SPILL);
}

void sShowName(SGAMEDATA* ptGame, HUNIT hShrine)
{
    // An older message is freed first, as the pointer is about to be overwritten and the unit
    // holds just one.
    if (hShrine->ptOverheadMsg != nullptr)
    {
        ChatFreeMessage(hShrine->hPool, hShrine->ptOverheadMsg);
        hShrine->ptOverheadMsg = nullptr;
    }
    // The number is cut to 16 bits, so it has at most five digits and always fits.
    char szText[16];
    std::snprintf(szText, sizeof(szText), "%d",
                  static_cast<uint16_t>(sgcShrineNameBase + hShrine->uTypeData.ptObjectData->bAttributes));
    hShrine->ptOverheadMsg = ChatAllocMessage(hShrine->hPool, szText, static_cast<int32_t>(ptGame->dwFrame));
    // The flag and the timed event are set only for a message that was really made.
    if (hShrine->ptOverheadMsg != nullptr)
    {
        UnitMarkChanged(hShrine);
        hShrine->dwFlags |= sgcFlagOverhead;
        ObjectAddEvent(ptGame, hShrine, OBJ_EVENT_MESSAGE, sgcMessageFrames);
    }
}

} // namespace

// Returns 1 if the shrine was used and 0 if it was not ready. The mode changes before the effect
// runs, so a use counts even when the effect finds nothing to do.
int32_t ObjModeOperateShrine(SOBJECTPARAM* ptParam)
{
    HUNIT hShrine = ptParam->hObject;
    HUNIT hPlayer = ptParam->hPlayer;
    SOBJECTUNITDATA* ptData = hShrine->uTypeData.ptObjectData;
    // Both must show an unused shrine; ObjEventFunc05 resets both together.
    if (ptData->nUserId != 0 || hShrine->nMode != OBJECTMODE_NEUTRAL)
    {
        return 0;
    }
    // One is added so that a player with unit id 0 is still told apart from no user. Without a
    // player the field stays 0 and the mode alone bars a second use.
    ptData->nUserId = hPlayer != nullptr ? hPlayer->dwUnitId + 1 : 0;
    UnitMarkChanged(hShrine);
    hShrine->dwFlags |= UNITFLAG_SENDUPDATE;
    UnitSetMode(hShrine, OBJECTMODE_OPERATING);
    sShowName(ptParam->ptGame, hShrine);

    const SSHRINEDATA* ptShrine = UnitGetShrineData(hShrine);
    // Shrine effects act on a player; a shrine without a row restores.
    if (hPlayer != nullptr && hPlayer->eType == UNIT_PLAYER)
    {
        const SSHRINECHARTROW* ptRow =
            ptShrine != nullptr ? ChartGetRow(sgcptShrineChart, ptShrine->nCode) : nullptr;
        // A missing row and a row without a handler end the same way, in a full restore.
        if (ptRow != nullptr && ptRow->pfnHandler != nullptr)
        {
            ptRow->pfnHandler(ptParam, ptShrine);
        }
        else
        {
            sRestoreAll(hPlayer);
        }
    }
    // A reset time of 0 queues no return, so the shrine stays used. Two minutes give 1 + 2 * 1200
    // = 2401 frames.
    if (ptShrine != nullptr && ptShrine->nResetTimeInMinutes != 0)
    {
        ObjectAddEvent(ptParam->ptGame, hShrine, OBJ_EVENT_SHRINE,
                       1 + ptShrine->nResetTimeInMinutes * sgcFramesPerMinute);
    }
    const SOBJECTDATA* ptObjectRow = UnitGetObjectRow(hShrine);
    // The end of operating is queued only for a shrine still operating, whose animation plays once
    // and which has an opened mode to go to. The delay is the length of the operating animation.
    if (hShrine->nMode == OBJECTMODE_OPERATING && ptObjectRow->nCycleAnim[OBJECTMODE_OPERATING] == 0 &&
        ptObjectRow->nMode[OBJECTMODE_OPENED] != 0)
    {
        ObjectAddEvent(ptParam->ptGame, hShrine, OBJ_EVENT_ENDOPERATE,
                       ObjectModeFrames(ptObjectRow, OBJECTMODE_OPERATING));
    }
    return 1;
}

// Makes the shrine usable again, after checking that the object is one. Mode and user id must both
// be reset, since ObjModeOperateShrine refuses if either still shows a use.
void ObjEventFunc05(SGAMEDATA*, HUNIT hShrine)
{
    if (UnitTestObjectSubClass1(hShrine) == 0)
    {
        return;
    }
    UnitMarkChanged(hShrine);
    hShrine->dwFlags |= UNITFLAG_SENDUPDATE;
    UnitSetMode(hShrine, OBJECTMODE_NEUTRAL);
    hShrine->uTypeData.ptObjectData->nUserId = 0;
}
