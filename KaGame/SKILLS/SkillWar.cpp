// The Warrior's strikes and cries: blows that put states on the striker or
// stack a state by landed blows, a cry with a ring, the corpse skills that
// find potions and treasure or burst a corpse, the thrown weapon, the taunt,
// and two summons; with the aura state that missiles put on allies too.
#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>

#include "KaGame/SKILLS/SkillsClassInternal.h"
#include "KaGame/SKILLS/SkillsDoChartInternal.h"
#include "KaGame/SKILLS/SkillsInternal.h"
#include "KaGame/SKILLS/SkillsServices.h"
#include "KaGame/SKILLS/SkillsStartChartInternal.h"

#include "KaCommon/COLLISN/Collision.h"
#include "KaCommon/DATATBLS/DataTbls.h"
#include "KaCommon/DATATBLS/ItemStatCost.h"
#include "KaCommon/DATATBLS/MonStats.h"
#include "KaCommon/DATATBLS/MonStats2.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DATATBLS/Skills.h"
#include "KaCommon/DRLG/Drlg.h"
#include "KaCommon/DUNGEON/Dungeon.h"
#include "KaCommon/ITEMS/ItemsQuery.h"
#include "KaCommon/SKILLS/Skills.h"
#include "KaCommon/SKILLS/SkillsCalc.h"
#include "KaCommon/SKILLS/SkillsUse.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/UnitCombat.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/Ai/AiServices.h"
#include "KaGame/GAME/Event.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/GAME/Targets.h"
#include "KaGame/MISSILES/MissileServices.h"
#include "KaGame/MONSTER/MonsterServices.h"
#include "KaGame/OBJECTS/ObjectServices.h"
#include "KaGame/PLAYER/PlayerServices.h"
#include "KaGame/UNIT/SUnit.h"
#include "KaGame/UNIT/SUnitDmg.h"

namespace
{

// Runs skills in two stages: start handlers judge the target or queue a first blow, and do
// handlers carry out the effect, both driven by the formulas and states in the skill's row. A
// melee blow is rolled and queued by sStrike and takes effect only when a do handler applies the
// queued hit, so bonuses can be written into the record in between. Whether a blow landed travels
// through value A of the used skill, from sSkillsStrikeAndRecord to the next call of
// SkillsAddStackingState. The corpse handlers share STATE_CORPSECLAIMED, which bars a used corpse
// from giving potions or treasure again.
constexpr uint32_t sgcSkillDoneFlag = 0x40;
constexpr uint16_t sgcHitLanded = 0x1;
constexpr int32_t sgcEventAiThink = 2;
constexpr int32_t sgcSelfListMinFrames = 10;
constexpr int32_t sgcTauntRadius = 20;
constexpr uint32_t sgcFilterMeleeEnemies = 0x20003;
constexpr uint32_t sgcNoId = 0xFFFFFFFF;
// Added to the unit's own melee range when a sequence looks for its next enemy, so the search
// reaches a little beyond the normal blow.
constexpr int32_t sgcMeleeExtraRange = 4;
constexpr uint32_t sgcUnitFlagSelectable = 0x4;
constexpr int32_t sgcCorpseSpotSize = 2;
constexpr uint32_t sgcCorpseSpotMask = 0x1000;
constexpr int32_t sgcDropQuality = 2;

// The potions a corpse gives by act + 5 x difficulty: healing, mana,
// rejuvenation.
constexpr int32_t sgcPotionRows = 15;
constexpr int32_t sgcActs = 5;
// The inner order is fixed by nColumn in sSrvDoFunc069: 0 healing, 1 mana, 2 rejuvenation. Acts
// count from 0 here, so each difficulty takes five rows.
constexpr std::array<std::array<uint32_t, 3>, sgcPotionRows> sgcCorpsePotions{{
    /* 0 */ {KaCode("hp2 "), KaCode("mp2 "), KaCode("rvs ")},
    /* 1 */ {KaCode("hp3 "), KaCode("mp3 "), KaCode("rvs ")},
    /* 2 */ {KaCode("hp3 "), KaCode("mp3 "), KaCode("rvs ")},
    /* 3 */ {KaCode("hp4 "), KaCode("mp4 "), KaCode("rvl ")},
    /* 4 */ {KaCode("hp4 "), KaCode("mp4 "), KaCode("rvl ")},
    /* 5 */ {KaCode("hp4 "), KaCode("mp4 "), KaCode("rvl ")},
    /* 6 */ {KaCode("hp4 "), KaCode("mp5 "), KaCode("rvl ")},
    /* 7 */ {KaCode("hp5 "), KaCode("mp5 "), KaCode("rvl ")},
    /* 8 */ {KaCode("hp5 "), KaCode("mp5 "), KaCode("rvl ")},
    /* 9 */ {KaCode("hp5 "), KaCode("mp5 "), KaCode("rvl ")},
    /* 10 */ {KaCode("hp5 "), KaCode("mp5 "), KaCode("rvl ")},
    /* 11 */ {KaCode("hp5 "), KaCode("mp5 "), KaCode("rvl ")},
    /* 12 */ {KaCode("hp5 "), KaCode("mp5 "), KaCode("rvl ")},
    /* 13 */ {KaCode("hp5 "), KaCode("mp5 "), KaCode("rvl ")},
    /* 14 */ {KaCode("hp5 "), KaCode("mp5 "), KaCode("rvl ")},
}};

int32_t sEval(HUNIT hUnit, int32_t nCalc, int32_t nSkill, int32_t nLevel)
{
    return SkillsEvalCalc(hUnit, nCalc, nSkill, nLevel);
}

// The sum is made in 64 bits and then held between the next frame and the int32 maximum. At frame
// 1000 a length of 25 gives 1025, while 0 or -5 gives 1001, so an expiry event never falls on the
// current frame or in the past.
int32_t sFrameAfter(const SGAMEDATA* ptGame, int64_t nFrames)
{
    return static_cast<int32_t>(std::clamp<int64_t>(static_cast<int64_t>(ptGame->dwFrame) + nFrames,
                                                    static_cast<int64_t>(ptGame->dwFrame) + 1,
                                                    std::numeric_limits<int32_t>::max()));
}

// A unit that is no actor yields null, so a handler's single null test covers both a wrong kind of
// unit and a missing target.
HUNIT sPathTarget(SGAMEDATA* ptGame, HUNIT hUnit)
{
    return SkillsClassIsActor(hUnit) ? SUnitGetPathTarget(ptGame, hUnit) : nullptr;
}

// A unit without a room counts as being outside town.
bool sInTown(HUNIT hUnit)
{
    const HROOM hRoom = UnitGetRoom(hUnit);
    return hRoom != nullptr && DungeonIsRoomInTown(hRoom);
}

// Runs after a queued hit has been applied; units other than players pass through unchanged.
void sRestoreWeapons(SGAMEDATA* ptGame, HUNIT hUnit)
{
    if (UnitGetType(hUnit) == UNIT_PLAYER)
    {
        PlayerModeRestoreWeapons(ptGame, hUnit);
        PlayerModeCheckBrokenItems(ptGame, hUnit);
    }
}

// The strike with the row's result flags, hit flags and hit class, queued.
void sStrike(SGAMEDATA* ptGame, HUNIT hUnit, HUNIT hTarget, const SSKILLSTATS* ptRow, int32_t nSkill,
             int32_t nLevel)
{
    SDAMAGE tDamage{};
    SkillsClassRollHit(ptGame, hUnit, hTarget, ptRow, nSkill, nLevel,
                       sEval(hUnit, ptRow->nCalc[0], nSkill, nLevel), true, &tDamage);
    // The row's flags join only a landed blow, and are ORed in so that those set by the roll
    // survive. The hit class is replaced instead, but only when the row names one; zero keeps the
    // rolled class.
    if ((tDamage.wResultFlags & sgcHitLanded) != 0)
    {
        tDamage.wResultFlags |= static_cast<uint16_t>(ptRow->nResultFlags);
        tDamage.dwAttackFlags |= ptRow->dwHitFlags;
        if (ptRow->dwHitClass != 0)
        {
            tDamage.dwHitClass = ptRow->dwHitClass;
        }
    }
    // A miss goes to the queue call as well, so callers must read the landed bit and not take a
    // queued record as proof of a hit.
    SUnitDmgQueueHit(ptGame, hUnit, hTarget, &tDamage, SkillsClassShare(ptRow));
}

// ST32's strike with a lasting state on the striker.
int32_t sStrikeWithSelfState(SGAMEDATA* ptGame, HUNIT hUnit, HUNIT hTarget, const SSKILLSTATS* ptRow,
                             int32_t nSkill, int32_t nLevel)
{
    // Refused before anything is attached, so a strike at nobody or at a unit in town leaves no
    // trace on the striker.
    if (hTarget == nullptr || sInTown(hTarget))
    {
        return 0;
    }
    // Calc3's list goes on before sStrike, so it is already on the striker while the blow is
    // rolled, and it goes on whether or not the blow lands.
    SkillsAttachStat68List(hUnit, sEval(hUnit, ptRow->nCalc[2], nSkill, nLevel));
    sStrike(ptGame, hUnit, hTarget, ptRow, nSkill, nLevel);
    // The flat bonus is written into the queued record, so this must come after sStrike and before
    // the hit is applied; later it would change nothing in the blow.
    if (SDAMAGE* ptQueued = SUnitDmgFindQueuedHit(hUnit, hTarget); ptQueued != nullptr)
    {
        // Calc2 is scaled by 256 to match the damage field: 10 adds 2560. The product and sum are
        // 64-bit because a calc of 10,000,000 would already overflow 32 bits; the clamp then
        // brings the total back into range.
        const int64_t nBonus = static_cast<int64_t>(sEval(hUnit, ptRow->nCalc[1], nSkill, nLevel)) * 256;
        ptQueued->nPhysical = static_cast<int32_t>(std::clamp<int64_t>(ptQueued->nPhysical + nBonus,
                                                                       std::numeric_limits<int32_t>::min(),
                                                                       std::numeric_limits<int32_t>::max()));
    }
    // The state does not depend on the blow landing. It gets end frame 0 and no expiry event,
    // unlike the timed states elsewhere, which is what makes it lasting.
    if (SkillsIsStateRow(ptRow->nAuraState))
    {
        SSTATLIST* ptList = SkillsClassStateList(ptGame, hUnit, hUnit, ptRow->nAuraState, STATLIST_TEMPORARY,
                                                 0, SkillsRemoveStateCallback, nullptr);
        if (ptList != nullptr)
        {
            SkillsSetAuraStats(hUnit, ptList, ptRow, nSkill, nLevel);
        }
    }
    return 1;
}

// The blow of DO9: struck, applied at once, and whether it landed kept in
// value A for the stacking state.
int32_t sSkillsStrikeAndRecord(SGAMEDATA* ptGame, HUNIT hUnit, HUNIT hTarget, int32_t nSkill, int32_t nLevel)
{
    const SSKILLSTATS* ptRow = SkillsClassRow(nSkill);
    if (hTarget == nullptr || ptRow == nullptr)
    {
        return 0;
    }
    // The unit's target is moved to the one being struck, which matters when the caller has just
    // picked a new enemy.
    UnitSetTargetUnit(hUnit, hTarget);
    sStrike(ptGame, hUnit, hTarget, ptRow, nSkill, nLevel);
    const SDAMAGE* ptQueued = SUnitDmgFindQueuedHit(hUnit, hTarget);
    // Read before the hit is applied, so value A does not depend on what applying leaves in the
    // queue.
    const bool bLanded = ptQueued != nullptr && (ptQueued->wResultFlags & sgcHitLanded) != 0;
    SUnitDmgApplyQueuedHit(ptGame, hUnit, hTarget);
    if (const HSKILL hSkill = UnitGetUsedSkill(hUnit); hSkill != nullptr)
    {
        // A miss writes 0, wiping the result of the blow before; otherwise an old hit would be
        // counted again for this one.
        SkillsSetValueA(hSkill, bLanded ? 1 : 0);
    }
    return 1;
}

// A monster that a taunt may turn: one that may take the taunt's AI state,
// alive and not a player's pet.
bool sTauntable(HUNIT hUnit)
{
    if (hUnit == nullptr || UnitGetType(hUnit) != UNIT_MONSTER || SUnitIsDead(hUnit) ||
        !SkillsCanApplySpecialState(hUnit, AI_SPECIAL_ATTRACTED))
    {
        return false;
    }
    // These defaults mean "no owner" and stand if AIGetOwnerId finds none to report.
    uint32_t dwOwner = sgcNoId;
    int32_t eOwnerType = UNIT_PLAYER;
    AIGetOwnerId(hUnit, &dwOwner, &eOwnerType);
    // A monster owned by another monster still passes; only ownership by a player refuses it.
    return dwOwner == sgcNoId || eOwnerType != UNIT_PLAYER;
}

// Gives sTauntable the plain callback form that SkillsFindNearestUnit takes.
BOOL sSkillsTauntTargetTest(HUNIT hUnit)
{
    return sTauntable(hUnit) ? 1 : 0;
}

// A stat without a description counts as not touching the animation rate.
bool sUpdatesAnimRate(int32_t nStat)
{
    const SSTATSDESC* ptDesc = DataTablesGetStatsDesc(nStat);
    return ptDesc != nullptr && (ptDesc->dwFlags & STATSDESCFLAG_UPDATEANIMRATE) != 0;
}

// The class and pet type of DO114 and DO115 (false when either is refused).
bool sSummonClass(HUNIT hUnit, const SSKILLSTATS* ptRow, int32_t nSkill, int32_t nLevel, int32_t* pnClass,
                  int32_t* pnMode)
{
    *pnMode = 0;
    *pnClass = SkillsClassIsActor(hUnit)
                   ? SkillsGetSummonClass(hUnit, 0, nSkill, nLevel, pnMode, nullptr, nullptr)
                   : -1;
    // A mode outside the table is replaced by neutral and does not refuse the summon; only a bad
    // class or pet type does that.
    if (*pnMode < 0 || *pnMode >= NUM_MONSTERMODES)
    {
        *pnMode = MONMODE_NEUTRAL;
    }
    return *pnClass >= 0 && ptRow->nPetType >= 0 && ptRow->nPetType < sgtDataTables.nPetTypeStats;
}

// The pet limit is a formula, evaluated for the owner at this skill level. Request fields not set
// here stay zero. A null result means no pet was made, and both callers stop on it.
HUNIT sSummon(SGAMEDATA* ptGame, HUNIT hUnit, const SSKILLSTATS* ptRow, int32_t nSkill, int32_t nLevel,
              int32_t nClass, int32_t nMode)
{
    SSKILLSUMMONREQUEST tRequest{};
    tRequest.hOwner = hUnit;
    tRequest.nMonsterClass = nClass;
    tRequest.nMode = nMode;
    tRequest.nPetType = ptRow->nPetType;
    tRequest.nPetMax = sEval(hUnit, ptRow->nPetMax, nSkill, nLevel);
    return SkillsSummonPet(ptGame, &tRequest);
}

} // namespace

// ---------------------------------------------------------------------------
// Shared states
// ---------------------------------------------------------------------------

int32_t SkillsApplyAuraState(SGAMEDATA* ptGame, HUNIT hUnit, HUNIT hCaster, int32_t nSkill, int32_t nLevel)
{
    const SSKILLSTATS* ptRow = SkillsClassRow(nSkill);
    if (ptGame == nullptr || hUnit == nullptr || ptRow == nullptr || !SkillsIsStateRow(ptRow->nAuraState))
    {
        return 0;
    }
    // The length is worked out for the caster, although the state goes on hUnit, so one unit's
    // skill can time a state on another.
    const int32_t nEnd = sFrameAfter(ptGame, sEval(hCaster, ptRow->nAuraLenCalc, nSkill, nLevel));
    SSTATLIST* ptList = SkillsClassStateList(ptGame, hUnit, hCaster, ptRow->nAuraState, STATLIST_TIMED, nEnd,
                                             SkillsRemoveStateCallback, nullptr);
    if (ptList == nullptr)
    {
        return 0;
    }
    StatsSetStateChanged(hUnit, ptRow->nAuraState, 1);
    // The list may be one the unit already had, so its end is written again; a repeated cast thus
    // renews the time.
    StatsSetListExpireFrame(ptList, nEnd);
    // The event carries the same frame as the list, so the two must be changed together.
    EventAddUnitEvent(ptGame, hUnit, UNIT_EVENT_LIST_EXPIRES, nEnd, 0, 0);
    // Without a caster the unit itself serves for the stat formulas.
    SkillsSetAuraStats(hCaster != nullptr ? hCaster : hUnit, ptList, ptRow, nSkill, nLevel);
    // Comes last so that the refresh sees the new stats.
    SkillsRefreshUnitSkills(hUnit);
    return 1;
}

// Counts landed blows in STAT_STATE_STACK_COUNT on the state's own list, so the count disappears
// with the state. It judges the blow recorded earlier in value A, so it must run before the next
// blow overwrites that value.
int32_t SkillsAddStackingState(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel)
{
    const SSKILLSTATS* ptRow = SkillsClassRow(nSkill);
    const HSKILL hSkill = SkillsClassIsActor(hUnit) ? UnitGetUsedSkill(hUnit) : nullptr;
    // Value A of 0 means the last blow missed: no stack is added and the running time is not
    // renewed.
    if (ptGame == nullptr || ptRow == nullptr || hSkill == nullptr || SkillsGetValueA(hSkill) == 0)
    {
        return 0;
    }
    // The blow landed but the row names no valid state, which counts as success with nothing to
    // stack.
    if (!SkillsIsStateRow(ptRow->nAuraState))
    {
        return 1;
    }
    const int32_t nEnd = sFrameAfter(ptGame, sEval(hUnit, ptRow->nAuraLenCalc, nSkill, nLevel));
    bool bNew = false;
    SSTATLIST* ptList = SkillsClassStateList(ptGame, hUnit, hUnit, ptRow->nAuraState, STATLIST_TIMED, nEnd,
                                             SkillsRemoveStateCallback, &bNew);
    if (ptList == nullptr)
    {
        return 0;
    }
    // Only a fresh list starts from zero; resetting an existing one would lose the stacks already
    // earned.
    if (bNew)
    {
        StatsSetListStat(ptList, STAT_STATE_STACK_COUNT, 0, 0);
    }
    StatsSetListExpireFrame(ptList, nEnd);
    EventAddUnitEvent(ptGame, hUnit, UNIT_EVENT_LIST_EXPIRES, nEnd, 0, 0);
    StatsSetStateChanged(hUnit, ptRow->nAuraState, 1);
    // One more per landed blow, capped at the skill level and never below 1. At level 3 successive
    // hits give 1, 2, 3, 3.
    const int32_t nStacks =
        std::min(StatsGetListStat(ptList, STAT_STATE_STACK_COUNT, 0) + 1, std::max(nLevel, 1));
    StatsSetListStat(ptList, STAT_STATE_STACK_COUNT, nStacks, 0);
    // The stack count is passed where the level normally goes, so the row's stat formulas grow
    // with the blows landed and reach full strength at the cap.
    SkillsSetAuraStats(hUnit, ptList, ptRow, nSkill, nStacks);
    return 1;
}

// Lays four ranges end to end: param1 is the width of kind 1 and params 2 to 4 are the widths of
// kinds 2 to 4. With 40, 30, 20 and 10, a draw of 39 gives kind 1, 40 gives 2, 70 gives 3 and 90
// gives 4. A draw past the last range falls back to kind 1.
int32_t SkillsTreasureKind(const SSKILLSTATS* ptRow, int32_t nDraw)
{
    int64_t nFrom = ptRow->nParam[0];
    for (int32_t nKind = 2; nKind <= 4; ++nKind)
    {
        const int64_t nTo = nFrom + ptRow->nParam[nKind - 1];
        if (nDraw >= nFrom && nDraw < nTo)
        {
            return nKind;
        }
        nFrom = nTo;
    }
    return 1;
}

// ---------------------------------------------------------------------------
// Start handlers
// ---------------------------------------------------------------------------

// A strike that gives the striker a lasting state.
int32_t sSrvStFunc32(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel)
{
    const SSKILLSTATS* ptRow = SkillsClassRow(nSkill);
    if (ptRow == nullptr)
    {
        return 0;
    }
    // A null target is refused inside the call. The blow is only queued here, whereas
    // sSrvDoFunc070 also applies it.
    return sStrikeWithSelfState(ptGame, hUnit, sPathTarget(ptGame, hUnit), ptRow, nSkill, nLevel);
}

// A soft corpse not yet used by a corpse skill.
int32_t sSrvStFunc33(SGAMEDATA* ptGame, HUNIT hUnit, int32_t, int32_t)
{
    const HUNIT hTarget = sPathTarget(ptGame, hUnit);
    // sSrvDoFunc069 makes the same tests again, so a corpse claimed after this point is still
    // refused there.
    if (hTarget == nullptr || StatsGetState(hTarget, STATE_CORPSECLAIMED) != 0)
    {
        return 0;
    }
    return SkillsIsSoftCorpse(hTarget) ? 1 : 0;
}

// A corpse that may be selected.
int32_t sSrvStFunc34(SGAMEDATA* ptGame, HUNIT hUnit, int32_t, int32_t)
{
    const HUNIT hTarget = sPathTarget(ptGame, hUnit);
    // The claimed mark is not looked at here; sSrvDoFunc072 tests it before giving treasure.
    return hTarget != nullptr && SkillsIsSelectableCorpse(hTarget) ? 1 : 0;
}

// A strike, then a short state on the striker (calc2 frames, at least 10).
int32_t sSrvStFunc39(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel)
{
    const SSKILLSTATS* ptRow = SkillsClassRow(nSkill);
    const HUNIT hTarget = sPathTarget(ptGame, hUnit);
    if (ptRow == nullptr || hTarget == nullptr)
    {
        return 0;
    }
    // From here on the answer is 1, since the blow is already queued even if the state cannot be
    // attached.
    sStrike(ptGame, hUnit, hTarget, ptRow, nSkill, nLevel);
    if (!SkillsIsStateRow(ptRow->nAuraState))
    {
        return 1;
    }
    const int32_t nLength = sEval(hUnit, ptRow->nCalc[1], nSkill, nLevel);
    // The fallback replaces only a zero or negative length: calc2 of 0 gives 10 frames, while 4
    // stays 4.
    const int32_t nEnd = sFrameAfter(ptGame, nLength > 0 ? nLength : sgcSelfListMinFrames);
    SSTATLIST* ptList = SkillsClassStateList(ptGame, hUnit, hUnit, ptRow->nAuraState, STATLIST_TIMED, nEnd,
                                             SkillsRemoveStateCallback, nullptr);
    if (ptList == nullptr)
    {
        return 1;
    }
    StatsSetListExpireFrame(ptList, nEnd);
    EventAddUnitEvent(ptGame, hUnit, UNIT_EVENT_LIST_EXPIRES, nEnd, 0, 0);
    SkillsSetAuraStats(hUnit, ptList, ptRow, nSkill, nLevel);
    return 1;
}

// ---------------------------------------------------------------------------
// Do handlers
// ---------------------------------------------------------------------------

// Blows that stack a state: the last blow lands and counts, then the next
// blow goes out, on odd sequence frames at the next enemy in reach.
int32_t sSrvDoFunc009(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel)
{
    HUNIT hTarget = sPathTarget(ptGame, hUnit);
    if (hTarget == nullptr)
    {
        return 0;
    }
    // In both branches the earlier blow is applied and counted before the closing call strikes
    // again. That order matters because the closing call overwrites the value A that
    // SkillsAddStackingState reads.
    if (!SkillsClassSequenceOdd(hUnit))
    {
        SUnitDmgApplyQueuedHit(ptGame, hUnit, hTarget);
        // The same target is struck again below, so the old record is taken out first and the
        // later lookup by this pair cannot find it.
        SUnitDmgRemoveQueuedHit(ptGame, hUnit, hTarget);
        sRestoreWeapons(ptGame, hUnit);
        SkillsAddStackingState(ptGame, hUnit, nSkill, nLevel);
    }
    else
    {
        hUnit->dwFlags |= sgcSkillDoneFlag;
        SUnitDmgApplyQueuedHit(ptGame, hUnit, hTarget);
        sRestoreWeapons(ptGame, hUnit);
        SkillsAddStackingState(ptGame, hUnit, nSkill, nLevel);
        // The search is centred on the striker and is given the last target's id. It may find
        // nobody; the call below then returns 0, though the earlier blow has already been applied
        // and counted.
        hTarget = SkillsFindUnitInRadius(ptGame, hUnit, UnitGetPosX(hUnit), UnitGetPosY(hUnit),
                                         UnitGetMeleeRange(hUnit) + sgcMeleeExtraRange, sgcFilterMeleeEnemies,
                                         UnitGetId(hTarget), nullptr);
    }
    return sSkillsStrikeAndRecord(ptGame, hUnit, hTarget, nSkill, nLevel);
}

// A cry: a ring of missiles and the skill's state on the crier.
int32_t sSrvDoFunc068(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel)
{
    if (SkillsClassRow(nSkill) == nullptr || !SkillsClassIsActor(hUnit))
    {
        return 0;
    }
    // Set before the missile is checked, so the flag stands even when the cry then fails.
    hUnit->dwFlags |= sgcSkillDoneFlag;
    const int32_t nMissile = SkillsGetProgressiveMissile(hUnit, nSkill);
    // Without a valid missile the crier gets no state either.
    if (!SkillsIsMissileRow(nMissile))
    {
        return 0;
    }
    SkillsCreateMissileRing(ptGame, hUnit, hUnit, nMissile, nSkill, nLevel, 0);
    return SkillsApplyAuraState(ptGame, hUnit, hUnit, nSkill, nLevel);
}

// A potion out of a corpse, by act and difficulty.
int32_t sSrvDoFunc069(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel)
{
    const SSKILLSTATS* ptRow = SkillsClassRow(nSkill);
    const HUNIT hCorpse = sPathTarget(ptGame, hUnit);
    if (ptRow == nullptr || hCorpse == nullptr || !SkillsIsSoftCorpse(hCorpse) ||
        StatsGetState(hCorpse, STATE_CORPSECLAIMED) != 0)
    {
        return 0;
    }
    // Claimed before the chance is drawn, so a failed attempt uses up the corpse too.
    StatsSetState(hCorpse, STATE_CORPSECLAIMED, 1);
    UnitMarkChanged(hCorpse);
    // Calc1 is the chance in percent: at 30 the draws 0 to 29 succeed, and at 0 or less none do.
    if (SkillsDrawBelow(hUnit, 100) >= sEval(hUnit, ptRow->nCalc[0], nSkill, nLevel))
    {
        return 1;
    }
    const HROOM hRoom = UnitGetRoom(hUnit);
    // With no room the act becomes 5, just past the valid 0 to 4, so the check below drops
    // nothing. The act needs its own test there: act 5 on difficulty 0 would otherwise give row 5,
    // which belongs to difficulty 1.
    const int32_t nAct = hRoom != nullptr ? DrlgGetActNum(DungeonGetRoomLevelId(hRoom)) : sgcActs;
    // Act 2 on difficulty 1 gives 2 + 5 = row 7.
    const int64_t nRow = static_cast<int64_t>(nAct) + static_cast<int64_t>(sgcActs) * ptGame->bDifficulty;
    const int32_t nDraw = SkillsDrawBelow(hUnit, 100);
    // Outside the table there is no potion to give: nothing drops.
    if (nAct < 0 || nAct >= sgcActs || nRow >= sgcPotionRows)
    {
        return 1;
    }
    // Param3 is the share of mana and param4 that of rejuvenation, with healing taking the rest.
    // With 30 and 10, draws 0 to 29 give mana, 30 to 39 rejuvenation and 40 to 99 healing.
    const int64_t nMana = ptRow->nParam[2];
    const int64_t nRejuvenation = nMana + ptRow->nParam[3];
    const size_t nColumn = nDraw < nMana ? 1 : nDraw < nRejuvenation ? 2 : 0;
    ObjModeDropItem(ptGame, hCorpse, sgcCorpsePotions[static_cast<size_t>(nRow)][nColumn], sgcDropQuality);
    return 1;
}

// A strike with a lasting state; on odd sequence frames at the next enemy.
int32_t sSrvDoFunc070(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel)
{
    const SSKILLSTATS* ptRow = SkillsClassRow(nSkill);
    HUNIT hTarget = sPathTarget(ptGame, hUnit);
    if (ptRow == nullptr || hTarget == nullptr)
    {
        return 0;
    }
    // On even frames the path target is struck; on odd ones it only supplies the id for the
    // search, and the skill ends with 0 if no other enemy is found.
    if (SkillsClassSequenceOdd(hUnit))
    {
        hUnit->dwFlags |= sgcSkillDoneFlag;
        hTarget = SkillsFindUnitInRadius(ptGame, hUnit, UnitGetPosX(hUnit), UnitGetPosY(hUnit),
                                         UnitGetMeleeRange(hUnit) + sgcMeleeExtraRange, sgcFilterMeleeEnemies,
                                         UnitGetId(hTarget), nullptr);
        if (hTarget == nullptr)
        {
            return 0;
        }
        UnitSetTargetUnit(hUnit, hTarget);
    }
    // The result is not used, so a target in town still makes this handler return 1.
    sStrikeWithSelfState(ptGame, hUnit, hTarget, ptRow, nSkill, nLevel);
    // Must follow the call above, which adds calc2's bonus to the record while it is still queued.
    SUnitDmgApplyQueuedHit(ptGame, hUnit, hTarget);
    return 1;
}

// A taunt: the monster's AI is cursed into coming for the taunter.
int32_t sSrvDoFunc071(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel)
{
    const SSKILLSTATS* ptRow = SkillsClassRow(nSkill);
    if (ptRow == nullptr || !SkillsIsStateRow(ptRow->nAuraTargetState) || !SkillsClassIsActor(hUnit))
    {
        return 0;
    }
    HUNIT hTarget = SUnitGetPathTarget(ptGame, hUnit);
    // A chosen target that cannot be taunted or is not hostile does not fail the skill; the
    // nearest tauntable unit within the radius takes its place.
    if (!sTauntable(hTarget) || !SUnitAreHostile(ptGame, hUnit, hTarget))
    {
        hTarget = SkillsFindNearestUnit(ptGame, hUnit, sgcTauntRadius, sSkillsTauntTargetTest);
    }
    if (hTarget == nullptr)
    {
        return 0;
    }
    SSKILLCURSE tCurse{};
    tCurse.ptGame = ptGame;
    tCurse.hCaster = hUnit;
    tCurse.bAiCurse = 1;
    tCurse.nSkill = nSkill;
    tCurse.nSkillLevel = nLevel;
    tCurse.nDuration = sEval(hUnit, ptRow->nAuraLenCalc, nSkill, nLevel);
    // Unused slots hold -1 because 0 could be read as a real stat number.
    std::fill(std::begin(tCurse.nStat), std::end(tCurse.nStat), -1);
    // Stops at the first invalid stat, so a gap in the row hides the entries after it.
    for (int32_t i = 0; i < SKILLS_CURSE_STATS && SkillsIsStatRow(ptRow->nAuraStat[i]); ++i)
    {
        tCurse.nStat[i] = ptRow->nAuraStat[i];
        tCurse.nValue[i] = sEval(hUnit, ptRow->nAuraStatCalc[i], nSkill, nLevel);
        // One stat that affects animation speed is enough to ask for the update.
        tCurse.bUpdateAnimRate |= sUpdatesAnimRate(ptRow->nAuraStat[i]) ? 1 : 0;
    }
    tCurse.nState = ptRow->nAuraTargetState;
    std::fill(std::begin(tCurse.nEvent), std::end(tCurse.nEvent), -1);
    SkillsCurseUnitCallback(hTarget, &tCurse);
    // Clears any target forced on the monster earlier, so that it cannot compete with the taunt.
    AISetForcedTarget(hTarget, nullptr);
    // Pending think events are dropped and one is set for the next frame, so the monster reacts at
    // once and does not keep an old think beside the new one.
    EventRemoveUnitEvents(ptGame, hTarget, sgcEventAiThink, 0);
    EventAddUnitEvent(ptGame, hTarget, sgcEventAiThink, static_cast<int32_t>(ptGame->dwFrame) + 1, 0, 0);
    UnitSetTargetUnit(hUnit, hTarget);
    return 1;
}

// Treasure out of a corpse. The kind the draw chooses selects nothing in our
// monster drop (one treasure roll per monster), so every kind drops the
// corpse's kill treasure once.
int32_t sSrvDoFunc072(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel)
{
    const SSKILLSTATS* ptRow = SkillsClassRow(nSkill);
    const HUNIT hCorpse = sPathTarget(ptGame, hUnit);
    if (ptRow == nullptr || hCorpse == nullptr || !SkillsIsSelectableCorpse(hCorpse) ||
        StatsGetState(hCorpse, STATE_CORPSECLAIMED) != 0)
    {
        return 0;
    }
    StatsSetState(hCorpse, STATE_CORPSECLAIMED, 1);
    UnitMarkChanged(hCorpse);
    // The corpse stays claimed after a failed draw, and unlike the potion handler this returns 0.
    if (SkillsDrawBelow(hUnit, 100) >= sEval(hUnit, ptRow->nCalc[0], nSkill, nLevel))
    {
        return 0;
    }
    SkillsTreasureKind(ptRow, SkillsDrawBelow(hUnit, 100));
    MonsterDropItemsOnKill(ptGame, hCorpse, hUnit);
    return 1;
}

// The wielded weapon thrown: lobbed for its kind of item, else straight.
int32_t sSrvDoFunc074(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel)
{
    const SSKILLSTATS* ptRow = SkillsClassRow(nSkill);
    const HUNIT hWeapon = ptRow != nullptr && hUnit != nullptr && UnitGetType(hUnit) == UNIT_PLAYER
                              ? PlayerGetActiveWeapon(ptGame, hUnit)
                              : nullptr;
    const int32_t nMissile = hWeapon != nullptr ? ITEMSGetMissileType(hWeapon) : -1;
    // One test covers every refusal: a missing row, a unit that is no player and an empty hand all
    // give -1. Missile 0 is refused as well.
    if (nMissile < 1 || !SkillsIsMissileRow(nMissile))
    {
        return 0;
    }
    const HUNIT hMissile =
        ITEMSIsA(hWeapon, ITEMTYPE_THROWING_POTION) != 0
            ? SkillsCreateLobMissile(ptGame, nMissile, hUnit, nSkill, nLevel, 0, 0, 0, 0, 1)
            : SkillsCreateMissile(ptGame, nMissile, hUnit, nSkill, nLevel, 0, 0, 0, 0, 1);
    // The missile strikes later and on its own, so it carries the thrower's attack rating and
    // calc1's damage percent as they are now. If none was created, the handler still returns 1.
    if (hMissile != nullptr)
    {
        StatsAddUnitStat(hMissile, STAT_ATTACK_RATING, SkillsGetToHit(hUnit, nSkill, nLevel), 0);
        StatsAddUnitStat(hMissile, STAT_DAMAGE_PERCENT, sEval(hUnit, ptRow->nCalc[0], nSkill, nLevel), 0);
    }
    return 1;
}

// A corpse bursts: a missile by the corpse's size.
int32_t sSrvDoFunc075(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel)
{
    const SSKILLSTATS* ptRow = SkillsClassRow(nSkill);
    const HUNIT hCorpse = sPathTarget(ptGame, hUnit);
    if (ptRow == nullptr || hCorpse == nullptr || !SkillsIsSoftCorpse(hCorpse) ||
        UnitGetType(hCorpse) != UNIT_MONSTER)
    {
        return 0;
    }
    const HROOM hRoom = CollisionFindRoomAt(UnitGetRoom(hCorpse), UnitGetPosX(hCorpse), UnitGetPosY(hCorpse));
    SCOLLISIONPOINT tPoint{UnitGetPosX(hCorpse), UnitGetPosY(hCorpse)};
    // Used only as a yes or no: a free spot must exist near the corpse, but the missile below
    // starts from the corpse's own position and not from tPoint.
    if (hRoom == nullptr ||
        CollisionGetFreeCoordinate(hRoom, &tPoint, sgcCorpseSpotSize, sgcCorpseSpotMask, 1) == nullptr)
    {
        return 0;
    }
    const SMONSTERSTATS2* ptDisplay = DataTablesGetMonStats2ByClass(UnitGetClass(hCorpse));
    const auto sHas = [ptDisplay](int32_t nFlag)
    { return ptDisplay != nullptr && (ptDisplay->dwFlags & (1u << nFlag)) != 0; };
    // Large is tested first, so a monster with both flags gets missile C. One with neither flag,
    // or without a MonStats2 row, gets A.
    const int32_t nMissile = sHas(MONSTATS2FLAG_LARGE)   ? ptRow->nSrvMissileC
                             : sHas(MONSTATS2FLAG_SMALL) ? ptRow->nSrvMissileB
                                                         : ptRow->nSrvMissileA;
    if (!SkillsIsMissileRow(nMissile))
    {
        return 0;
    }
    SMISSILEPARAM tParam{};
    // Makes the missile start at the given point, the corpse, while the caster remains its owner
    // and source.
    tParam.dwFlags = MISSILEPARAM_STARTPOS;
    tParam.hOwner = hUnit;
    tParam.hSource = hUnit;
    tParam.nMissile = nMissile;
    tParam.nX = UnitGetPosX(hCorpse);
    tParam.nY = UnitGetPosY(hCorpse);
    tParam.nSkill = nSkill;
    tParam.nSkillLevel = nLevel;
    MissileCreate(ptGame, &tParam);
    // The marks come after every refusal, so a burst that was refused leaves the corpse usable.
    StatsSetState(hCorpse, STATE_EXPLODED, 1);
    StatsSetState(hCorpse, STATE_CORPSECLAIMED, 1);
    UnitMarkChanged(hCorpse);
    return 1;
}

// A summoned pet levelled by calc2.
int32_t sSrvDoFunc114(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel)
{
    const SSKILLSTATS* ptRow = SkillsClassRow(nSkill);
    int32_t nClass = -1;
    int32_t nMode = 0;
    if (ptRow == nullptr || !sSummonClass(hUnit, ptRow, nSkill, nLevel, &nClass, &nMode))
    {
        return 0;
    }
    const HUNIT hPet = sSummon(ptGame, hUnit, ptRow, nSkill, nLevel, nClass, nMode);
    if (hPet == nullptr)
    {
        return 0;
    }
    // Clears just this bit, so the pet cannot be selected while its other flags stay.
    hPet->dwFlags &= ~sgcUnitFlagSelectable;
    StatsSetUnitStat(hPet, STAT_LIFE_REGEN_PER_FRAME, 0, 0);
    const int32_t nPetLevel = sEval(hUnit, ptRow->nCalc[1], nSkill, nLevel);
    // The pet's own level, at least 1, and the skill level are passed separately. SkillsInitPet
    // follows, once the level is set.
    SkillsSetPetLevel(ptGame, hUnit, hPet, nPetLevel > 0 ? nPetLevel : 1, nLevel);
    SkillsInitPet(ptGame, hUnit, hPet, nSkill, nLevel, 0);
    return 1;
}

// A summoned guardian in the attack mode.
int32_t sSrvDoFunc115(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel)
{
    const SSKILLSTATS* ptRow = SkillsClassRow(nSkill);
    int32_t nClass = -1;
    int32_t nMode = 0;
    if (ptRow == nullptr || !sSummonClass(hUnit, ptRow, nSkill, nLevel, &nClass, &nMode))
    {
        return 0;
    }
    // Set once the class is accepted but before the summon, so it remains when no pet can be made.
    hUnit->dwFlags |= sgcSkillDoneFlag;
    // The mode found by sSummonClass is passed over; this pet always starts in MONMODE_SKILL1.
    const HUNIT hPet = sSummon(ptGame, hUnit, ptRow, nSkill, nLevel, nClass, MONMODE_SKILL1);
    if (hPet == nullptr)
    {
        return 0;
    }
    // Puts the pet on the summoner's own target list number.
    TargetsAddTarget(ptGame, hPet, 0, hUnit->nTargetListNo);
    StatsSetState(hPet, STATE_CONJURED, 1);
    const int32_t nPetLevel = sEval(hUnit, ptRow->nCalc[1], nSkill, nLevel);
    // The level is written straight to the stat, with 1 as the floor, and not through
    // SkillsSetPetLevel as in sSrvDoFunc114.
    StatsSetUnitStat(hPet, STAT_LEVEL, nPetLevel > 0 ? nPetLevel : 1, 0);
    SkillsInitPet(ptGame, hUnit, hPet, nSkill, nLevel, 0);
    return 1;
}
