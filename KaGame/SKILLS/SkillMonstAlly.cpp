// The skills with which monsters bring others into play and help them:
// split, burrowed and special spawns, resurrection, healing of allies and of
// themselves, eating corpses, rallies and random curses.
#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>

#include "KaCommon/DATATBLS/RowIds.h"
#include "KaGame/SKILLS/SkillsClassInternal.h"
#include "KaGame/SKILLS/SkillsDoChartInternal.h"
#include "KaGame/SKILLS/SkillsInternal.h"
#include "KaGame/SKILLS/SkillsMonstInternal.h"
#include "KaGame/SKILLS/SkillsServices.h"
#include "KaGame/SKILLS/SkillsStartChartInternal.h"

#include "KaCommon/COLLISN/Collision.h"
#include "KaCommon/DATATBLS/AnimData.h"
#include "KaCommon/DATATBLS/DataTbls.h"
#include "KaCommon/DATATBLS/Sequences.h"
#include "KaCommon/DATATBLS/Skills.h"
#include "KaCommon/DATATBLS/States.h"
#include "KaCommon/DRLG/Drlg.h"
#include "KaCommon/DUNGEON/Dungeon.h"
#include "KaCommon/DATATBLS/MonStats2.h"
#include "KaCommon/Monsters/MonsterData.h"
#include "KaCommon/Monsters/Monsters.h"
#include "KaCommon/PATH/Path.h"
#include "KaCommon/SKILLS/Skills.h"
#include "KaCommon/SKILLS/SkillsCalc.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/Seed.h"
#include "KaCommon/UNITS/UnitCombat.h"
#include "KaCommon/UNITS/UnitFinds.h"
#include "KaCommon/UNITS/UnitMode.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/Ai/AiServices.h"
#include "KaGame/GAME/Event.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/MONSTER/MonsterServices.h"
#include "KaGame/QUESTS/QuestsServices.h"
#include "KaGame/UNIT/SUnit.h"
#include "KaGame/UNIT/SUnitDmg.h"

namespace
{

// Runs the monster skills that add units to the game or change the life and states of others. A Do
// handler checks the caster and its skill row, finds a target, spot or class, marks the skill done
// in most of the healing and help handlers, and then acts through the monster, life or state
// services. Returning 0 means that a check or a spawn failed, though some side effects may already
// have happened by then. The burrowed spawn takes its spot, class and mode from the skill in use,
// so they must be stored there before it runs. The rally and the random curse visit the units
// around a point and apply a state to them.
constexpr uint32_t sgcSelectable = 0x2 | 0x4 | 0x8;
constexpr uint32_t sgcSpawnedFlag = 0x4000000;
constexpr uint32_t sgcNoItemFlag = 0x20000;
constexpr uint32_t sgcMaskMonster = 0x100;
constexpr uint32_t sgcMaskWalkBlock = 0x3C01;
constexpr uint16_t sgcNoCurseMonster = 0x20;
constexpr int32_t sgcEventModeEnd = 1;
// Exclusive bound: the split tries placements 1 to 4 after its first spawn.
constexpr int32_t sgcSplitMaxPlacement = 5;
constexpr int32_t sgcObjectType = 2;
// The classes a rally strengthens.
constexpr std::array<std::array<int32_t, 2>, 2> sgcRallyClasses = {
    {{MONSTER_HORDE_RUNT, MONSTER_HORDE_WARLORD}, {MONSTER_DUNE_SKULKER, MONSTER_DUNE_TYRANT}}};
// The facing offsets of a spawn ahead, by 8-direction.
constexpr std::array<int32_t, 8> sgcAheadFacing = {10, 8, 22, 20, 18, 16, 14, 12};
// The rows one random curse draws from; a drawn row without a target state
// (not every one has one) casts nothing.
constexpr std::array<int32_t, 6> sgcRandomCurseSkills = {SKILL_BRITTLE_SIGN, SKILL_PYRE_TOLL,
                                                         SKILL_MURK_SIGN,    SKILL_KNUCKLEBONE_RING,
                                                         SKILL_SLAG_HULK,    SKILL_HULK_LORE};

bool sInRallyClass(int32_t nClass)
{
    // Both ends of a range belong to it, so the classes between them must stay consecutive in the
    // monster table.
    return std::any_of(sgcRallyClasses.begin(), sgcRallyClasses.end(),
                       [nClass](const auto& tRange) { return nClass >= tRange[0] && nClass <= tRange[1]; });
}

// The curse conditions on a unit other than hostility: a selectable,
// living monster that walks and is not marked against curses.
bool sMayRally(HUNIT hUnit)
{
    const SMONSTERSTATS2* ptRow2 = DataTablesGetMonStats2ByClass(UnitGetClass(hUnit));
    // The walk bit comes from the display row, so a class without that row fails. The three
    // selectable bits must be set together; one of them is not enough.
    return ptRow2 != nullptr && ((ptRow2->dwModes >> MONMODE_WALK) & 1) != 0 &&
           !MonsterTestFlags(hUnit, sgcNoCurseMonster) && (hUnit->dwFlags & sgcSelectable) == sgcSelectable &&
           !SUnitIsDead(hUnit);
}

// A draw below n from the unit's seed (no draw for n <= 0).
int32_t sDraw(HUNIT hUnit, int32_t nRange)
{
    return static_cast<int32_t>(SeedRandomRange(&hUnit->tSeed, nRange));
}

} // namespace

// ---------------------------------------------------------------------------
// Do handlers: spawns
// ---------------------------------------------------------------------------

// Split on death: the caster breaks into monsters of its summon class
// around it and dies.
int32_t sSrvDoFunc084(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel)
{
    const SSKILLSTATS* ptRow = SkillsClassRow(nSkill);
    int32_t nMode = 0;
    // A null row or a caster that is no actor gives -1, so the one test below covers these cases
    // and a missing summon class.
    const int32_t nClass = ptRow != nullptr && SkillsClassIsActor(hUnit)
                               ? SkillsGetSummonClass(hUnit, 1, nSkill, nLevel, &nMode, nullptr, nullptr)
                               : -1;
    if (nClass < 0 || SkillsMonstSkillInUse(hUnit) == nullptr)
    {
        return 0;
    }
    hUnit->nSeqRate = 0;
    const int32_t nCount =
        SkillsClassCap(SkillsClassEval(hUnit, ptRow->nCalc[0], nSkill, nLevel), nSkill, "split count");
    if (nCount > 0)
    {
        int32_t nStanding = 0;
        int32_t nAttempts = 1;
        // The first spawn uses the mode from the summon lookup and placement -1; the later ones
        // use MONMODE_SKILL1 and numbered placements.
        if (const HUNIT hSpawn = MonSpawnAtUnit(ptGame, hUnit, nClass, nMode, -1, 0); hSpawn != nullptr)
        {
            hSpawn->dwFlags |= sgcSpawnedFlag;
            ++nStanding;
        }
        // A placement is kept while it works and raised when it fails. Attempts include the first
        // spawn and rise after failures too, since continue still runs the increment. For a count
        // of 3 the loop makes at most 5 tries, 6 with the first, and ends early once 3 stand.
        for (int32_t nPlacement = 1;
             nStanding < nCount && nAttempts < 2 * nCount && nPlacement < sgcSplitMaxPlacement; ++nAttempts)
        {
            const HUNIT hSpawn = MonSpawnAtUnit(ptGame, hUnit, nClass, MONMODE_SKILL1, nPlacement, 0);
            if (hSpawn == nullptr)
            {
                ++nPlacement;
                continue;
            }
            hSpawn->dwFlags |= sgcSpawnedFlag;
            ++nStanding;
        }
    }
    // The caster dies as its own killer, whether or not a spawn stood up, and also when the count
    // is 0.
    SUnitDmgKillUnit(ptGame, hUnit, hUnit, 1);
    return 1;
}

// A monster spawned just ahead of the unit, toward its target.
int32_t sSrvDoFunc087(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel)
{
    int32_t nMode = 0;
    const int32_t nClass = SkillsClassIsActor(hUnit)
                               ? SkillsGetSummonClass(hUnit, 1, nSkill, nLevel, &nMode, nullptr, nullptr)
                               : -1;
    // Each lookup runs when the one before it succeeded, so a null room stands for a missing
    // class, target or room alike.
    const HUNIT hTarget = nClass >= 0 ? SkillsMonstPathTarget(ptGame, hUnit) : nullptr;
    const HROOM hRoom = hTarget != nullptr ? UnitGetRoom(hUnit) : nullptr;
    if (hRoom == nullptr)
    {
        return 0;
    }
    const int32_t nDirection = MonsterGetDirectionTableB(UnitGetDirectionToPoint(hUnit, UnitGetPosX(hTarget),
                                                                                 UnitGetPosY(hTarget))) &
                               7;
    int32_t nDX = 0;
    int32_t nDY = 0;
    MonsterGetDirectionPair(sgcAheadFacing[static_cast<size_t>(nDirection)], &nDX, &nDY);
    // Cleared before the spawn is tried, so a failed spawn leaves it cleared too.
    hUnit->bFrameEvent = 0;
    const HUNIT hSpawn =
        MonSpawnAt(ptGame, hRoom, UnitGetPosX(hUnit) + nDX, UnitGetPosY(hUnit) + nDY, nClass, nMode, -1, 0);
    if (hSpawn == nullptr)
    {
        return 0;
    }
    hSpawn->dwFlags |= sgcSpawnedFlag;
    return 1;
}

// Burrowed spawn: the reserved spot freed and the monster placed on it.
int32_t sSrvDoFunc091(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t)
{
    const HSKILL hSkill = SkillsMonstSkillInUse(hUnit);
    if (hSkill == nullptr)
    {
        return 0;
    }
    // The mode end and the timed death state are taken away before the spot is checked, so they
    // are gone even when the handler returns 0.
    EventRemoveUnitEvents(ptGame, hUnit, sgcEventModeEnd, 0);
    SUnitSetTimedDeathState(hUnit, 0);
    // The skill's fields are reused: target type holds X, target id Y, value A the class and value
    // B the mode. Code that fills them must follow the same layout.
    const int32_t nX = SkillsGetTargetType(hSkill);
    const int32_t nY = static_cast<int32_t>(SkillsGetTargetId(hSkill));
    const HROOM hRoom = SkillsMonstRoomAt(hUnit, nX, nY);
    // A zero coordinate means that no spot was stored.
    if (hRoom == nullptr || nX == 0 || nY == 0)
    {
        return 0;
    }
    // The monster bit reserved the spot and has to go first, or the spawn would find its own place
    // taken. A spawn that fails afterwards does not put the reservation back.
    CollisionResetMaskWithPattern(hRoom, nX, nY, 1, sgcMaskMonster);
    const HUNIT hSpawn =
        MonSpawnAt(ptGame, hRoom, nX, nY, SkillsGetValueA(hSkill), SkillsGetValueB(hSkill), 1, 0);
    if (hSpawn == nullptr)
    {
        return 0;
    }
    hSpawn->dwFlags |= sgcSpawnedFlag | sgcNoItemFlag;
    const SSKILLSTATS* ptRow = SkillsClassRow(nSkill);
    // The row is needed for the overlay alone, so a missing row does not undo the spawn.
    if (ptRow != nullptr && SkillsMonstOverlayValid(ptRow->nSumOverlay, 0))
    {
        UnitSetStateStat(hSpawn, ptRow->nSumOverlay, 0);
    }
    return 1;
}

// A special monster spawned at the target unit or at an object.
int32_t sSrvDoFunc104(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel)
{
    const int32_t nClass = SkillsClassIsActor(hUnit)
                               ? SkillsGetSummonClass(hUnit, 0, nSkill, nLevel, nullptr, nullptr, nullptr)
                               : -1;
    if (nClass < 0)
    {
        return 0;
    }
    HUNIT hTarget = SkillsMonstPathTarget(ptGame, hUnit);
    // Without a target unit, the path's target point can name an object: Y equal to 2 is the
    // object type, and X is then read as the object's id and not as a coordinate.
    if (hTarget == nullptr && hUnit->hPath != nullptr && PathGetTargetY(hUnit->hPath) == 2)
    {
        hTarget = SUnitFindUnit(ptGame, sgcObjectType, static_cast<uint32_t>(PathGetTargetX(hUnit->hPath)));
    }
    const HROOM hRoom = hTarget != nullptr ? UnitGetRoom(hTarget) : nullptr;
    // The room is the target's, not the caster's, so the town test applies to where the monster
    // would appear.
    if (hRoom == nullptr || DungeonIsRoomInTown(hRoom))
    {
        return 0;
    }
    MonSpawnSpecialClass(ptGame, hRoom, hTarget, nClass, 0);
    return 1;
}

// ---------------------------------------------------------------------------
// Do handlers: healing and help of allies
// ---------------------------------------------------------------------------

// Self heal by `calc1` percent of the life the unit has.
int32_t sSrvDoFunc086(SGAMEDATA*, HUNIT hUnit, int32_t nSkill, int32_t nLevel)
{
    const SSKILLSTATS* ptRow = SkillsClassActorRow(hUnit, nSkill);
    if (ptRow == nullptr)
    {
        return 0;
    }
    SkillsMonstMarkDone(hUnit);
    // Before the first animation frame the sequence rate is set to zero.
    if (SkillsMonstAnimFrame(hUnit) < 1)
    {
        hUnit->nSeqRate = 0;
    }
    const int64_t nPercent = SkillsClassEval(hUnit, ptRow->nCalc[0], nSkill, nLevel);
    if (nPercent > 0)
    {
        const int64_t nLife = SkillsMonstLife(hUnit);
        // The percent is taken from current life: 200 at 25 percent becomes 250, or the maximum if
        // that is lower. A nearly dead unit therefore gains little. The 64-bit product keeps large
        // life values from wrapping.
        SkillsMonstSetLife(hUnit, std::min(nLife + nLife * nPercent / 100, SkillsMonstMaxLife(hUnit)));
    }
    return 1;
}

// Heal a target by a drawn percent of its maximum life.
int32_t sSrvDoFunc096(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel)
{
    const SSKILLSTATS* ptRow = SkillsClassActorRow(hUnit, nSkill);
    const HUNIT hTarget = ptRow != nullptr ? SkillsMonstPathTarget(ptGame, hUnit) : nullptr;
    if (hTarget == nullptr)
    {
        return 0;
    }
    SkillsMonstMarkDone(hUnit);
    // The high bound is settled first so that the low one can be held at or under it; the range
    // given to sDraw is then never negative.
    const int32_t nHigh = std::clamp(SkillsClassEval(hUnit, ptRow->nCalc[1], nSkill, nLevel), 0, 100);
    const int32_t nLow = std::clamp(SkillsClassEval(hUnit, ptRow->nCalc[0], nSkill, nLevel), 0, nHigh);
    // The draw lies below the difference, so bounds 10 and 30 give 10 to 29 percent. Equal bounds
    // draw nothing and give that percent.
    const int64_t nPercent = nLow + sDraw(hUnit, nHigh - nLow);
    const int64_t nMax = SkillsMonstMaxLife(hTarget);
    // The share is of the target's maximum life, unlike the self heal, so it is as large for a
    // nearly dead target as for a lightly hurt one.
    SkillsMonstSetLife(hTarget, std::min(SkillsMonstLife(hTarget) + nMax * nPercent / 100, nMax));
    return 1;
}

// Resurrect a dead monster standing on free ground.
int32_t sSrvDoFunc097(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t)
{
    const SSKILLSTATS* ptRow = SkillsClassActorRow(hUnit, nSkill);
    const HUNIT hTarget = ptRow != nullptr ? SkillsMonstPathTarget(ptGame, hUnit) : nullptr;
    if (hTarget == nullptr)
    {
        return 0;
    }
    SkillsMonstMarkDone(hUnit);
    const HROOM hRoom = UnitGetRoom(hTarget);
    // The ground is tested with the target's own collision pattern, so a wide monster needs more
    // free room. The skill is already marked done here, even when the corpse is refused.
    if (UnitGetType(hTarget) != UNIT_MONSTER || !MonsterIsDead(hTarget) || StatsTestHideStates(hTarget) ||
        hRoom == nullptr ||
        CollisionIsBlockedWithPattern(hRoom, UnitGetPosX(hTarget), UnitGetPosY(hTarget),
                                      PathGetUnitCollisionPattern(hTarget), sgcMaskWalkBlock) != 0)
    {
        return 0;
    }
    PathSetTargetUnit(hUnit->hPath, hTarget);
    // The unit is restored before the mode is chosen and set, so the new mode starts on a restored
    // monster.
    sSkillsRestoreUnit(ptGame, hTarget);
    const int32_t nMode = MonsterGetResurrectMode(hTarget, 1);
    SMONSTERMODEPARAM tParam{};
    // When the parameters cannot be set up the mode stays as it was, yet the overlay is still
    // tried and 1 returned.
    if (MonModeInitParam(hTarget, nMode, &tParam))
    {
        MonModeSetMode(ptGame, &tParam, nMode != MONMODE_SEQUENCE ? 1 : 0);
    }
    if (SkillsMonstOverlayValid(ptRow->nSrvOverlay, 0))
    {
        UnitSetStateStat(hTarget, ptRow->nSrvOverlay, 0);
    }
    return 1;
}

// Eat a corpse: it is freed and the unit heals by a share of its life.
int32_t sSrvDoFunc108(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel)
{
    const SSKILLSTATS* ptRow = SkillsClassActorRow(hUnit, nSkill);
    const HUNIT hCorpse = ptRow != nullptr ? SkillsMonstPathTarget(ptGame, hUnit) : nullptr;
    if (hCorpse == nullptr || UnitGetType(hCorpse) != UNIT_MONSTER || MonsterGetSpecialClass(hCorpse) != 0 ||
        UnitGetMode(hCorpse) != MONMODE_DEAD)
    {
        return 0;
    }
    // Maximum life is read now because the corpse handle must not be used once the unit is freed.
    const int64_t nBody = SkillsMonstMaxLife(hCorpse);
    if (const HROOM hRoom = UnitGetRoom(hCorpse); hRoom != nullptr)
    {
        // The room event names the corpse, so it has to be added before the corpse is freed.
        DungeonAddRoomEvent(hRoom, 1, hCorpse);
    }
    SUnitFreeUnit(ptGame, hCorpse);
    // A body of 400 at 25 percent adds 100 life, cut at the eater's maximum. A body without life
    // is still consumed.
    if (nBody > 0)
    {
        SkillsMonstSetLife(hUnit,
                           std::min(SkillsMonstLife(hUnit) +
                                        nBody * SkillsClassEval(hUnit, ptRow->nCalc[0], nSkill, nLevel) / 100,
                                    SkillsMonstMaxLife(hUnit)));
    }
    return 1;
}

// Rally: the fitting allies around the target point get the speed state.
int32_t sSrvDoFunc111(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSkill, int32_t nLevel)
{
    const SSKILLSTATS* ptRow = SkillsClassActorRow(hUnit, nSkill);
    if (ptRow == nullptr || hUnit->hPath == nullptr)
    {
        return 0;
    }
    SkillsMonstMarkDone(hUnit);
    // Parameter 10 at level 5 gives a radius of 10 + 2 * 5 = 20. The sum is made in 64 bits and
    // then saturated.
    const int32_t nRadius =
        SkillsMonstSaturate(static_cast<int64_t>(ptRow->nParam[3]) + 2 * static_cast<int64_t>(nLevel));
    SUNITFIND* ptFind = SkillsCreateUnitFind(ptGame, hUnit, nRadius, PathGetTargetX(hUnit->hPath),
                                             PathGetTargetY(hUnit->hPath));
    if (ptFind == nullptr)
    {
        // The skill is already marked done, so a failed search still counts as carried out.
        return 1;
    }
    for (int32_t n = 0; n < ptFind->nCount; ++n)
    {
        const HUNIT hAlly = ptFind->phUnitsArray[n];
        // The cheap tests on null, type and class come first; sMayRally then reads the display row
        // of monsters that passed them.
        if (hAlly == nullptr || UnitGetType(hAlly) != UNIT_MONSTER || !sInRallyClass(UnitGetClass(hAlly)) ||
            SUnitAreHostile(ptGame, hUnit, hAlly) || !sMayRally(hAlly))
        {
            continue;
        }
        SkillsApplySkillState(hUnit, hAlly, nSkill, nLevel, STAT_ATTACK_RATE, STATE_RALLIED,
                              SkillsRemoveStateCallback);
    }
    // The search result belongs to this handler and must be freed on the way out; skipped units
    // use continue, so they reach this line as well.
    SkillsFreeUnitFind(ptGame, ptFind);
    return 1;
}

// A random curse of six on the units around the target.
int32_t sSrvDoFunc112(SGAMEDATA* ptGame, HUNIT hUnit, int32_t, int32_t nLevel)
{
    if (!SkillsClassIsActor(hUnit))
    {
        return 0;
    }
    // The place in the array is kept next to the skill number, because the switch below goes by
    // place. Reordering the array without the cases would give a curse another one's effects.
    const int32_t nPick = static_cast<int32_t>(SeedNextRandom(&hUnit->tSeed) % sgcRandomCurseSkills.size());
    const int32_t nCurse = sgcRandomCurseSkills[static_cast<size_t>(nPick)];
    const SSKILLSTATS* ptCurse = SkillsClassRow(nCurse);
    // The state must be a valid row of the state table. A refused draw returns 0 before the skill
    // is marked done, but the caster's seed has already moved on.
    if (ptCurse == nullptr || ptCurse->nAuraTargetState < 0 ||
        ptCurse->nAuraTargetState >= sgtDataTables.nStateStats)
    {
        return 0;
    }
    SkillsMonstMarkDone(hUnit);
    SSKILLCURSE tCurse{};
    tCurse.ptGame = ptGame;
    tCurse.hCaster = hUnit;
    tCurse.nSkill = nCurse;
    tCurse.nSkillLevel = nLevel;
    // The drawn skill's row and number are used with the level of the skill being cast.
    tCurse.nDuration = SkillsClassEval(hUnit, ptCurse->nAuraLenCalc, nCurse, nLevel);
    tCurse.nState = ptCurse->nAuraTargetState;
    // Value-initialisation left 0 in the slots, which is a number like any other, so -1 is written
    // over them before a case fills those it needs.
    for (int32_t n = 0; n < SKILLS_CURSE_STATS; ++n)
    {
        tCurse.nStat[n] = -1;
    }
    for (int32_t n = 0; n < SKILLS_CURSE_EVENTS; ++n)
    {
        tCurse.nEvent[n] = -1;
    }
    switch (nPick)
    {
    case 0:
        tCurse.nStat[0] = 36;
        tCurse.nValue[0] = -100;
        break;
    case 1:
        tCurse.nStat[0] = 25;
        tCurse.nValue[0] = -50;
        break;
    case 2:
        tCurse.nEvent[0] = 5;
        tCurse.nEventFunc[0] = 4;
        break;
    case 3:
        tCurse.nEvent[0] = 1;
        tCurse.nEventFunc[0] = 5;
        tCurse.nEvent[1] = 2;
        tCurse.nEventFunc[1] = 5;
        break;
    case 4:
        tCurse.bUpdateAnimRate = 1;
        tCurse.nStat[0] = STAT_VELOCITY_PERCENT;
        // The same parameter goes to movement and attack rate, and the flag above asks for the
        // animation rate to be updated along with them.
        tCurse.nValue[0] = ptCurse->nParam[6];
        tCurse.nStat[1] = 25;
        tCurse.nValue[1] = -50;
        tCurse.nStat[2] = 36;
        tCurse.nValue[2] = -50;
        tCurse.nStat[3] = STAT_ATTACK_RATE;
        tCurse.nValue[3] = ptCurse->nParam[6];
        break;
    default:
    {
        const int32_t nValue = SkillsCalcParam56(nLevel, nCurse);
        constexpr std::array<int32_t, 5> sgcResists = {
            STAT_MAGIC_RESIST, STAT_FIRE_RESIST, STAT_LIGHTNING_RESIST, STAT_COLD_RESIST, STAT_POISON_RESIST};
        // Five entries, so the curse needs at least five stat slots. The value is negated: 30
        // takes 30 from each of the five resistances.
        for (size_t n = 0; n < sgcResists.size(); ++n)
        {
            tCurse.nStat[n] = sgcResists[n];
            tCurse.nValue[n] = -nValue;
        }
        break;
    }
    }
    const int32_t nRadius = SkillsClassEval(hUnit, ptCurse->nAuraRangeCalc, nCurse, nLevel);
    // The curse lives on this stack frame and is passed by pointer, so the callback must not keep
    // it after the walk. The result of the walk becomes the handler's own.
    return SkillsForEachUnitAroundTarget(
        ptGame, 0x3, hUnit, nRadius,
        [](HUNIT hTarget, void* pData)
        { SkillsCurseUnitCallback(hTarget, static_cast<SSKILLCURSE*>(pData)); },
        &tCurse);
}
