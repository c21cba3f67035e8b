// Small unit helpers that skill handlers share: a forced attack, the stun of
// a monster, mode time and velocity, melee reach, the special-state test, a
// corpse near a unit, the detachment from a monster owner and vital clamping.
#include "KaGame/SKILLS/SkillsServices.h"

#include <cstdint>

#include "KaCommon/DATATBLS/CharStats.h"
#include "KaCommon/DATATBLS/DataTbls.h"
#include "KaCommon/DATATBLS/MonStats.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/Monsters/Monsters.h"
#include "KaCommon/SKILLS/Skills.h"
#include "KaCommon/SKILLS/SkillsUse.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/UnitCombat.h"
#include "KaCommon/UNITS/UnitFinds.h"
#include "KaCommon/UNITS/UnitMode.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/Ai/AiServices.h"
#include "KaGame/GAME/Event.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/MONSTER/MonsterServices.h"
#include "KaGame/PLAYER/PlayerServices.h"
#include "KaGame/UNIT/SUnit.h"
#include "Platform/Palu/Palu.h"

namespace
{

// The length of a fresh stun. The caller's nLength counts only for a monster already stunned: at
// frame 1000 with nLength 40, a fresh stun ends at frame 1100 and a renewed one at 1040.
constexpr int32_t sgcStunFrames = 100;
constexpr uint16_t sgcMonsterFlagUnique = 0x8;
constexpr uint32_t sgcUnitFlagOne = 0x1;
constexpr int32_t sgcMeleeReachExtra = 4;
constexpr int32_t sgcDefaultVelocity = 1536;
constexpr int32_t sgcNearRadius = 10;
constexpr uint32_t sgcCorpseFilter = 0x1002;
constexpr uint32_t sgcOwnSkill = 0xFFFFFFFF;

bool sIsMonster(HUNIT hUnit)
{
    return hUnit != nullptr && UnitGetType(hUnit) == UNIT_MONSTER;
}

// The test of the corpse search: a selectable corpse the filter admits.
BOOL sCorpseTest(HUNIT hUnit, void* pData)
{
    // pData has to be the SUNITFINDFILTER that SkillsFindTargetNear hands to UnitFindsInit, which
    // must outlive the collecting.
    return SkillsIsSelectableCorpse(hUnit) && UnitFindsTestUnit(hUnit, static_cast<SUNITFINDFILTER*>(pData))
               ? 1
               : 0;
}

} // namespace

// Puts the unit in neutral and clears its used skill before starting the plain attack, so the blow
// doesn't begin from the old action. Returns 1 even when no attack was started, as for a unit that
// is neither player nor monster.
int32_t SkillsForceAttack(SGAMEDATA* ptGame, HUNIT hUnit, HUNIT hTarget)
{
    PALU_ASSERT_TEXT(hUnit != nullptr, "hUnit");
    PALU_ASSERT_TEXT(hTarget != nullptr, "hTarget");
    PALU_ASSERT_TEXT(ptGame != nullptr, "ptGame");
    SUnitSetMode(ptGame, hUnit, UnitGetType(hUnit) == UNIT_PLAYER ? PMODE_NEUTRAL : MONMODE_NEUTRAL);
    UnitSetUsedSkill(hUnit, nullptr);
    HSKILL hAttack = SkillsGetSkillByIdAndOwner(hUnit, SKILL_PLAIN_BLOW, sgcOwnSkill);
    if (UnitGetType(hUnit) == UNIT_PLAYER)
    {
        StartModeID(ptGame, hUnit, hAttack, PMODE_ATTACK1, UnitGetType(hTarget), UnitGetId(hTarget), 1);
    }
    else if (sIsMonster(hUnit))
    {
        SMONSTERMODEPARAM tParam{};
        if (MonModeInitParam(hUnit, MONMODE_ATTACK1, &tParam))
        {
            // The target is filled in after MonModeInitParam, which prepares the whole parameter
            // block and could overwrite an earlier value.
            tParam.hTarget = hTarget;
            MonModeSetMode(ptGame, &tParam, 0);
        }
    }
    return 1;
}

// Stuns a monster or renews its stun. Units that aren't monsters, uninterruptable ones, those with
// the unique flag and bosses are passed over without any change.
void SkillsStunMonster(SGAMEDATA* ptGame, HUNIT, HUNIT hMonster, int32_t nLength)
{
    if (ptGame == nullptr || !sIsMonster(hMonster) || StatsGetState(hMonster, STATE_UNINTERRUPTABLE) ||
        MonsterTestFlags(hMonster, sgcMonsterFlagUnique) ||
        MonsterIsBoss(DataTablesGetMonStats(hMonster->nClass), hMonster) != 0)
    {
        return;
    }
    int32_t nEnd = 0;
    SSTATLIST* ptList = StatsGetListByState(hMonster, STATE_STUNNED);
    if (ptList != nullptr)
    {
        nEnd = static_cast<int32_t>(ptGame->dwFrame) + nLength;
        StatsSetListExpireFrame(ptList, nEnd);
    }
    else
    {
        nEnd = static_cast<int32_t>(ptGame->dwFrame) + sgcStunFrames;
        ptList =
            StatsAllocList(hMonster->hPool, STATLIST_TIMED, nEnd, UnitGetType(hMonster), UnitGetId(hMonster));
        // Nothing on the monster has been touched yet, so a failed allocation leaves it without
        // state, event or mode change.
        if (ptList == nullptr)
        {
            return;
        }
        StatsSetListState(ptList, STATE_STUNNED);
        StatsSetListRemoveCallback(ptList, SkillsRemoveStateCallback);
        StatsAttachList(hMonster, ptList, 1);
        StatsSetState(hMonster, STATE_STUNNED, 1);
    }
    // Both branches arrive with nEnd equal to the expiry frame of the list, so the event falls due
    // on the frame the list runs out.
    EventAddUnitEvent(ptGame, hMonster, UNIT_EVENT_LIST_EXPIRES, nEnd, 0, 0);
    SUnitSetMode(ptGame, hMonster, MONMODE_NEUTRAL);
    hMonster->dwFlags &= ~sgcUnitFlagOne;
}

void SkillsScaleModeTime(HUNIT hUnit, int32_t nPercent)
{
    if (hUnit != nullptr)
    {
        SUnitScaleModeTime(SUnitGetGame(hUnit), hUnit, nPercent);
    }
}

BOOL SkillsCanApplySpecialState(HUNIT hMonster, int32_t nSpecialState)
{
    // A mounted rider takes no special state.
    if (sIsMonster(hMonster) && MonsterGetBaseId(hMonster) == MONSTER_BONE_RIDER &&
        StatsGetState(hMonster, STATE_MOUNTED))
    {
        return 0;
    }
    return AICanEnterState(hMonster, nSpecialState);
}

// Finds a selectable corpse, not a living target, within 10 units of hCentre. It returns the first
// one collected, which need not be the nearest. nLevel only has to be at least 1 and doesn't widen
// the search; the unnamed parameter is ignored.
HUNIT SkillsFindTargetNear(HUNIT hUnit, HUNIT hCentre, int32_t, int32_t nLevel)
{
    SGAMEDATA* ptGame = hUnit != nullptr ? SUnitGetGame(hUnit) : nullptr;
    const HROOM hRoom = hCentre != nullptr ? UnitGetRoom(hCentre) : nullptr;
    if (nLevel < 1 || ptGame == nullptr || hRoom == nullptr)
    {
        return nullptr;
    }
    SUNITFINDFILTER tFilter{};
    tFilter.dwFlags = sgcCorpseFilter;
    tFilter.hSource = hUnit;
    tFilter.nX = UnitGetPosX(hCentre);
    tFilter.nY = UnitGetPosY(hCentre);
    tFilter.nRadius = sgcNearRadius;
    SUNITFIND tFind{};
    UnitFindsInit(ptGame->hMemPool, &tFind, hRoom, tFilter.nX, tFilter.nY, sgcNearRadius, sCorpseTest,
                  &tFilter);
    UnitFindsCollect(&tFind);
    // Read before UnitFindsFree, because the array belongs to the search and is gone afterwards.
    HUNIT hFound = tFind.nCount > 0 ? tFind.phUnitsArray[0] : nullptr;
    UnitFindsFree(&tFind);
    return hFound;
}

int32_t SkillsGetMeleeReach(HUNIT hUnit)
{
    return UnitGetMeleeRange(hUnit) + sgcMeleeReachExtra;
}

// Gives the unit an attack rate bonus in a stat list of its own, made with no flags and expiry
// frame 0, unlike the timed list of a stun. Each call attaches one more list. The animation rate
// is refreshed last, when the new stat is in place.
void SkillsAttachStat68List(HUNIT hUnit, int32_t nValue)
{
    if (hUnit == nullptr)
    {
        return;
    }
    SSTATLIST* ptList = StatsAllocList(hUnit->hPool, 0, 0, UnitGetType(hUnit), UnitGetId(hUnit));
    if (ptList == nullptr)
    {
        return;
    }
    StatsAttachList(hUnit, ptList, 1);
    StatsSetListStat(ptList, STAT_ATTACK_RATE, nValue, 0);
    UnitUpdateAnimRateAndVel(hUnit, __FILE__, __LINE__);
}

void SkillsDetachFromMonsterOwner(HUNIT hUnit)
{
    HUNIT hOwner = hUnit != nullptr ? AIGetOwner(hUnit) : nullptr;
    if (!sIsMonster(hOwner))
    {
        return;
    }
    // A unit that is its own owner leads a group, so its minions are released; any other unit only
    // leaves its owner.
    if (hOwner == hUnit)
    {
        AIReleaseMinions(hUnit);
    }
    else
    {
        AIRemoveFromOwner(hUnit);
    }
}

// Velocities are table values times 256, so a walk velocity of 6 gives 1536, the same as the
// default. The default serves other unit types, a null unit and a class without a table row.
int32_t SkillsGetBaseVelocity(HUNIT hUnit)
{
    if (hUnit != nullptr && UnitGetType(hUnit) == UNIT_PLAYER)
    {
        const int32_t nClass = hUnit->nClass;
        const SCHARSTATS* ptRow =
            nClass >= 0 && nClass < sgtDataTables.nCharStats && sgtDataTables.ptCharStats != nullptr
                ? &sgtDataTables.ptCharStats[nClass]
                : nullptr;
        return ptRow != nullptr ? ptRow->nWalkVelocity * 256 : sgcDefaultVelocity;
    }
    if (sIsMonster(hUnit))
    {
        const SMONSTERSTATS* ptRow = DataTablesGetMonStats(hUnit->nClass);
        return ptRow != nullptr ? ptRow->nVelocity * 256 : sgcDefaultVelocity;
    }
    return sgcDefaultVelocity;
}

void SkillsClampVitals(HUNIT hUnit)
{
    if (hUnit == nullptr)
    {
        return;
    }
    // All three maxima are read before any vital is written, so lowering one can't affect the
    // limit used for the next.
    const struct
    {
        int32_t nStat;
        int32_t nMax;
    } tVitals[] = {{STAT_LIFE, StatsGetMaxLife(hUnit)},
                   {STAT_MANA, StatsGetMaxMana(hUnit)},
                   {STAT_STAMINA, StatsGetMaxStamina(hUnit)}};
    for (const auto& tVital : tVitals)
    {
        // Vitals are only ever lowered here; one below its maximum isn't filled up.
        if (StatsGetUnitStat(hUnit, tVital.nStat, 0) > tVital.nMax)
        {
            StatsSetUnitStat(hUnit, tVital.nStat, tVital.nMax, 0);
        }
    }
    UnitUpdateAnimRateAndVel(hUnit, __FILE__, __LINE__);
}
