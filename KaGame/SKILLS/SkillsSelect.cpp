// How a unit's skills change outside of their use: skill points spent,
// the left and right skill selected (the right one switching auras on and
// off), levels given by items, hirelings, monsters and quests with the
// passive states and pet maxima that follow, and the end step of a skill
// used on an inventory item.
#include "KaGame/SKILLS/SkillsServices.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DATATBLS/Skills.h"
#include "KaCommon/DATATBLS/States.h"
#include "KaCommon/SKILLS/Skills.h"
#include "KaCommon/SKILLS/SkillsCalc.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/GAME/Event.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/GAME/SCmd.h"
#include "KaGame/ITEMS/ItemsServices.h"
#include "KaGame/PLAYER/PlayerServices.h"
#include "KaGame/UNIT/SUnit.h"

namespace
{

constexpr int32_t sgcNeverSelected = 5; // the left-swing skill is never chosen
constexpr int32_t sgcEventPeriodic = 8;
constexpr int32_t sgcRightSkillData = -1;
constexpr uint16_t sgcEventCodeConverted = 4;
constexpr uint32_t sgcOwnSkill = 0xFFFFFFFF;

bool sHasFlag(const SSKILLSTATS* ptRow, int32_t nBit)
{
    return ((ptRow->dwFlags[nBit / 32] >> (nBit % 32)) & 1) != 0;
}

bool sIsPlayer(HUNIT hUnit)
{
    return hUnit != nullptr && UnitGetType(hUnit) == UNIT_PLAYER;
}

bool sIsState(int32_t nState)
{
    return nState >= 0 && nState < sgtDataTables.nStateStats;
}

// The level with bonuses of the unit's skill of that id (own preferred), 0
// when it has none.
int32_t sLevelOf(HUNIT hUnit, int32_t nSkill)
{
    HSKILL hSkill = SkillsGetSkillById(hUnit, nSkill);
    return hSkill != nullptr ? SkillsGetLevel(hUnit, hSkill, 1) : 0;
}

// The points one more level costs: 1 for an empty formula, else the formula
// for the current level; a formula below 1 still costs one point, so that no
// level ever gives points back.
int32_t sSkillPointCost(HUNIT hUnit, const SSKILLSTATS* ptRow, int32_t nSkill)
{
    if (ptRow->nSkPoints == -1)
    {
        return 1;
    }
    HSKILL hOwn = SkillsGetSkillByIdAndOwner(hUnit, nSkill, sgcOwnSkill);
    const int32_t nLevel = hOwn != nullptr ? SkillsGetLevel(hUnit, hOwn, 1) : 0;
    return std::max(1, SkillsEvalCalc(hUnit, ptRow->nSkPoints, nSkill, nLevel));
}

// Ends the aura of a right skill: its state list and state, and the right
// skill's ticks.
void sEndRightAura(SGAMEDATA* ptGame, HUNIT hUnit, const SSKILLSTATS* ptRow)
{
    if (sIsState(ptRow->nAuraState))
    {
        if (SSTATLIST* ptList = StatsGetListByState(hUnit, ptRow->nAuraState))
        {
            StatsDetachList(hUnit, ptList);
            StatsFreeList(ptList);
        }
        StatsSetState(hUnit, ptRow->nAuraState, 0);
    }
    if (ptGame != nullptr)
    {
        EventRemoveUnitEvents(ptGame, hUnit, sgcEventPeriodic, sgcRightSkillData);
    }
}

// Starts the aura of the new right skill at the level: an immediate aura acts
// at once, any other gets its untimed state list; then the ticks begin.
void sStartRightAura(SGAMEDATA* ptGame, HUNIT hUnit, const SSKILLSTATS* ptRow, int32_t nSkill, int32_t nLevel)
{
    if (sHasFlag(ptRow, SKILLFLAG_IMMEDIATE))
    {
        SkillsSrvDo(ptGame, hUnit, nSkill, nLevel, 1, 0, 0);
    }
    else
    {
        const int32_t nState = ptRow->nAuraState;
        StatsSetState(hUnit, nState, 1);
        SSTATLIST* ptList = StatsGetListByState(hUnit, nState);
        if (ptList == nullptr)
        {
            ptList = StatsAllocList(hUnit->hPool, 0, 0, UnitGetType(hUnit), UnitGetId(hUnit));
            if (ptList == nullptr)
            {
                StatsSetState(hUnit, nState, 0);
                return;
            }
            StatsAttachList(hUnit, ptList, 1);
        }
        StatsSetListState(ptList, nState);
        StatsSetListSkill(ptList, nSkill);
        StatsSetListSkillLevel(ptList, nLevel);
        StatsSetListStat(ptList, STAT_STATE_SKILL_ID, nSkill, 0);
        StatsSetListStat(ptList, STAT_STATE_SKILL_LEVEL, nLevel, 0);
    }
    SkillsSchedulePeriodic(ptGame, hUnit, nSkill, nLevel, 1);
}

// Whether the selected skill on either hand is a skill used on an item that
// the player has at a level above 0.
bool sHoldsTargetItemSkill(HUNIT hPlayer)
{
    for (HSKILL hSkill : {UnitGetRightSkill(hPlayer), UnitGetLeftSkill(hPlayer)})
    {
        const SSKILLSTATS* ptRow = hSkill != nullptr ? SkillsGetData(hSkill) : nullptr;
        if (ptRow != nullptr && sHasFlag(ptRow, SKILLFLAG_TARGETITEM) &&
            SkillsGetLevel(hPlayer, hSkill, 1) > 0)
        {
            return true;
        }
    }
    return false;
}

} // namespace

BOOL SkillsSpendSkillPoint(HUNIT hUnit, int32_t nSkill)
{
    const SSKILLSTATS* ptRow = DataTablesGetSkillStats(nSkill);
    if (hUnit == nullptr || ptRow == nullptr)
    {
        return 0;
    }
    const int32_t nCost = sSkillPointCost(hUnit, ptRow, nSkill);
    const int32_t nPoints = StatsGetUnitBaseStat(hUnit, STAT_UNSPENT_SKILL_POINTS, 0);
    if (nPoints < nCost)
    {
        return 0;
    }
    StatsSetUnitStat(hUnit, STAT_UNSPENT_SKILL_POINTS, nPoints - nCost, 0);
    HSKILL hSkill = SkillsAddSkill(hUnit, nSkill);
    SkillsUpdateAllPassiveStates(hUnit);
    if (sIsPlayer(hUnit))
    {
        PlayerPetsUpdateMax(SUnitGetGame(hUnit), hUnit);
    }
    if (hSkill == nullptr)
    {
        StatsSetUnitStat(hUnit, STAT_UNSPENT_SKILL_POINTS, nPoints, 0);
        return 0;
    }
    SCmdSendUnitSkill(UnitGetClient(hUnit, __FILE__, __LINE__), hUnit, 0, nSkill);
    const int32_t nPassiveState = SkillsGetPassiveState(nSkill);
    if (nPassiveState > 0)
    {
        StatsSetState(hUnit, nPassiveState, 1);
    }
    SkillsUpdatePassiveState(hUnit, nSkill);
    return 1;
}

namespace
{

void sSetActiveSkill(HUNIT hUnit, BOOL bLeft, int32_t nSkill, uint32_t dwOwnerItemId, bool bTell)
{
    if (hUnit == nullptr || nSkill == sgcNeverSelected || DataTablesGetSkillStats(nSkill) == nullptr)
    {
        return;
    }
    if (!bLeft && StatsGetState(hUnit, STATE_AURAACTIVE))
    {
        StatsSetState(hUnit, STATE_AURAACTIVE, 0);
    }
    HSKILL hSkill = SkillsGetSkillByIdAndOwner(hUnit, nSkill, dwOwnerItemId);
    // A skill without a level is never selected: no aura may tick at level 0.
    if (hSkill == nullptr || SkillsGetLevel(hUnit, hSkill, 1) <= 0)
    {
        return;
    }
    SGAMEDATA* ptGame = SUnitGetGame(hUnit);
    HSKILL hPrevious = bLeft ? nullptr : UnitGetRightSkill(hUnit);
    if (bLeft)
    {
        SkillsSetLeftSkill(hUnit, nSkill, dwOwnerItemId);
    }
    else
    {
        SkillsSetRightSkill(hUnit, nSkill, dwOwnerItemId);
    }
    if (sIsPlayer(hUnit))
    {
        if (bTell)
        {
            SCmdSendSelectSkill(UnitGetClient(hUnit, __FILE__, __LINE__), UnitGetType(hUnit),
                                UnitGetId(hUnit), bLeft ? 1 : 0, static_cast<uint16_t>(nSkill),
                                SkillsGetOwnerItemId(hSkill));
        }
        // A skill used on an item is armed by its selection, for one use.
        const SSKILLSTATS* ptRow = SkillsGetData(hSkill);
        if (ptRow != nullptr && sHasFlag(ptRow, SKILLFLAG_TARGETITEM))
        {
            hUnit->dwFlags2 |= SKILLS_TARGETITEM_ARMED;
        }
    }
    if (bLeft)
    {
        return;
    }
    const SSKILLSTATS* ptPrevious = hPrevious != nullptr ? SkillsGetData(hPrevious) : nullptr;
    if (ptPrevious != nullptr && sHasFlag(ptPrevious, SKILLFLAG_AURA))
    {
        sEndRightAura(ptGame, hUnit, ptPrevious);
    }
    const SSKILLSTATS* ptRow = DataTablesGetSkillStats(nSkill);
    if (!sHasFlag(ptRow, SKILLFLAG_AURA) || !sIsState(ptRow->nAuraState))
    {
        return;
    }
    const int32_t nLevel = sLevelOf(hUnit, nSkill);
    if (nLevel <= 0)
    {
        return;
    }
    sStartRightAura(ptGame, hUnit, ptRow, nSkill, nLevel);
}

} // namespace

void SkillsSetActiveSkill(HUNIT hUnit, BOOL bLeft, int32_t nSkill, uint32_t dwOwnerItemId)
{
    sSetActiveSkill(hUnit, bLeft, nSkill, dwOwnerItemId, true);
}

void SkillsSetActiveSkillUntold(HUNIT hUnit, BOOL bLeft, int32_t nSkill, uint32_t dwOwnerItemId)
{
    sSetActiveSkill(hUnit, bLeft, nSkill, dwOwnerItemId, false);
}

void SkillsSetPassiveStates(HUNIT hUnit)
{
    if (hUnit == nullptr || hUnit->ptSkillList == nullptr)
    {
        return;
    }
    for (HSKILL hSkill = hUnit->ptSkillList->hFirstSkill; hSkill != nullptr; hSkill = hSkill->hNext)
    {
        const int32_t nSkill = SkillsGetType(hSkill, __FILE__, __LINE__);
        const int32_t nState = SkillsGetPassiveState(nSkill);
        if (nState > 0)
        {
            StatsSetState(hUnit, nState, 1);
            SkillsUpdatePassiveState(hUnit, nSkill);
        }
    }
}

void SkillsRefreshUnitSkills(HUNIT hUnit)
{
    if (hUnit == nullptr)
    {
        return;
    }
    SkillsUpdateAllPassiveStates(hUnit);
    if (sIsPlayer(hUnit))
    {
        PlayerPetsUpdateMax(SUnitGetGame(hUnit), hUnit);
    }
}

void SkillsGiveSkill(HUNIT hUnit, int32_t nSkill, int32_t nLevel, BOOL bAdd)
{
    if (hUnit == nullptr || DataTablesGetSkillStats(nSkill) == nullptr)
    {
        return;
    }
    int64_t nNewLevel = nLevel;
    if (bAdd)
    {
        HSKILL hOwn = SkillsGetSkillByIdAndOwner(hUnit, nSkill, sgcOwnSkill);
        nNewLevel += hOwn != nullptr ? SkillsGetLevel(hUnit, hOwn, 0) : 0;
    }
    SkillsSetLevel(
        hUnit, nSkill,
        static_cast<int32_t>(std::clamp<int64_t>(nNewLevel, 0, std::numeric_limits<int32_t>::max())), 0,
        __FILE__, __LINE__);
    SkillsRefreshUnitSkills(hUnit);
}

void SkillsUpdatePetMax(SGAMEDATA* ptGame, HUNIT hPlayer, int32_t nSkill)
{
    const SSKILLSTATS* ptRow = DataTablesGetSkillStats(nSkill);
    if (!sIsPlayer(hPlayer) || ptRow == nullptr || ptRow->nPetType < 1)
    {
        return;
    }
    const SPETTYPESTATS* ptPetType = DataTablesGetPetTypeStats(ptRow->nPetType);
    if (ptPetType == nullptr)
    {
        return;
    }
    const int32_t nCount = std::clamp<int32_t>(ptPetType->nSkillCount, 0, PET_TYPE_MAX_SKILLS);
    int32_t nMax = 0;
    for (int32_t i = 0; i < nCount; ++i)
    {
        const int32_t nPetSkill = ptPetType->wSkills[i];
        const SSKILLSTATS* ptPetRow = DataTablesGetSkillStats(nPetSkill);
        const int32_t nLevel = ptPetRow != nullptr ? sLevelOf(hPlayer, nPetSkill) : 0;
        if (nLevel >= 1)
        {
            nMax = std::max({nMax, 1, SkillsEvalCalc(hPlayer, ptPetRow->nPetMax, nPetSkill, nLevel)});
        }
    }
    PlayerPetsSetMax(ptGame, hPlayer, ptRow->nPetType, nMax);
}

BOOL SkillsIsClassSkill(HUNIT hUnit, int32_t nSkill)
{
    const SSKILLSTATS* ptRow = DataTablesGetSkillStats(nSkill);
    return sIsPlayer(hUnit) && ptRow != nullptr && ptRow->nCharClass == hUnit->nClass ? 1 : 0;
}

void SkillsUseTargetItem(SGAMEDATA* ptGame, HUNIT hPlayer, HUNIT hItem)
{
    if (hPlayer == nullptr)
    {
        return;
    }
    // The command acts only once per selection of a skill used on items that
    // the player still holds at a level; a stray command changes nothing.
    const bool bArmed = (hPlayer->dwFlags2 & SKILLS_TARGETITEM_ARMED) != 0 && sHoldsTargetItemSkill(hPlayer);
    hPlayer->dwFlags2 &= ~SKILLS_TARGETITEM_ARMED;
    if (bArmed && hItem != nullptr && ITEMSTransmogrify(ptGame, hPlayer, hItem))
    {
        SUnitQueueEventCode(hPlayer, sgcEventCodeConverted, nullptr);
    }
    SCmdSendItemNotice(UnitGetClient(hPlayer, __FILE__, __LINE__), 1, 1, 0, 0xFFFF);
}
