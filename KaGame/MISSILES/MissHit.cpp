// The hit table of missiles: what a missile does on a contact with a unit
// and at the end of its flight (areas, sub-missiles, states, heals, chains,
// two-leg flights, portals, spawns), and the bound on hits that a new missile
// makes at once.
#include <algorithm>
#include <span>

#include "KaCommon/QuestRecord/QuestIds.h"
#include "KaCommon/DATATBLS/MonStats.h"
#include "KaCommon/DATATBLS/MonStats2.h"
#include "KaCommon/DATATBLS/Missiles.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DATATBLS/Skills.h"
#include "KaCommon/DUNGEON/Dungeon.h"
#include "KaCommon/MISSILES/Missile.h"
#include "KaCommon/Monsters/Monsters.h"
#include "KaCommon/PATH/Path.h"
#include "KaCommon/SKILLS/Skills.h"
#include "KaCommon/SKILLS/SkillsCalc.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/Seed.h"
#include "KaCommon/UNITS/UnitCombat.h"
#include "KaCommon/UNITS/Units.h"
#include "KaCommon/DATATBLS/Objects.h"
#include "KaCommon/UNITS/UnitMode.h"
#include "KaGame/Ai/AiServices.h"
#include "KaGame/GAME/Event.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/MISSILES/MissModeInternal.h"
#include "KaGame/MISSILES/MissTablesInternal.h"
#include "KaGame/MISSILES/MissileServices.h"
#include "KaGame/MONSTER/MonsterServices.h"
#include "KaGame/QUESTS/QuestsServices.h"
#include "KaGame/SKILLS/SkillsServices.h"
#include "KaGame/UNIT/SUnit.h"
#include "KaGame/UNIT/SUnitDmg.h"
#include "Platform/Palu/Palu.h"

namespace
{

// Handlers answer with these values: End and Damage combine by OR, Stop stands alone, and a plain
// 0 asks for neither an end nor damage.
constexpr int32_t sgcEnd = MISSILEHIT_END;
constexpr int32_t sgcDamage = MISSILEHIT_DAMAGE;
constexpr int32_t sgcEndDamage = MISSILEHIT_END | MISSILEHIT_DAMAGE;
constexpr int32_t sgcStop = MISSILEHIT_STOP;

// sgcSpreadFilter and sgcVictimFilter are fallbacks for sHit20 and sHit22 when the skill row is
// absent or its nAuraFilter is 0; they differ in the 0x100 bit. sHit12 uses sgcChainFilter
// whatever the skill row holds.
constexpr uint32_t sgcSpreadFilter = 0xA783;
constexpr uint32_t sgcVictimFilter = 0xA683;
constexpr uint32_t sgcChainFilter = 0x88583;
// Compared in squared form in sHit10, and strictly: an offset of (15, 20) gives 625, which equals
// 25 * 25 and so does not count as near.
constexpr int32_t sgcMaxSecondLegDistance = 25;
// A chain of immediate hits takes at most this many in all, however it
// branches.
constexpr int32_t sgcMaxNestedHits = 256;

// The nesting of immediate hits on this thread (a game runs its frame on
// one thread under its lock).
thread_local int32_t tlnHitDepth = 0;
// Unlike the depth, this total does not go down when a hit returns. It is what bounds the breadth:
// with four sub-missiles per hit, four levels would already make 4 + 16 + 64 + 256 = 340 hits.
thread_local int32_t tlnNestedHits = 0;
// Limits the log to one line per outermost hit; MissModeHitNested clears it when the depth is back
// at 0.
thread_local bool tlbNestingLogged = false;

// n counts from 1, so sHitPar(tRow, 1) reads nSHitPar[0]. There is no range check here, so callers
// must pass an n that the array has.
int32_t sHitPar(const SMISSILESTATS& tRow, int32_t n)
{
    return tRow.nSHitPar[n - 1];
}

// Counts from 1 like sHitPar. The callers decide what means "no missile": most test for below 0,
// so row 0 is usable, while sCreateAndHit also skips 0.
int32_t sHitSub(const SMISSILESTATS& tRow, int32_t n)
{
    return tRow.nHitSubMissile[n - 1];
}

// Relies on the row being there: MissModeCallHitFunc tests it before it calls a handler. A new
// caller outside that path must test MissModeGetRow itself.
const SMISSILESTATS& sRowOf(HUNIT hMissile)
{
    return *MissModeGetRow(hMissile);
}

// A column, or the skill's formula when the column is below 1.
int32_t sOr(HUNIT hMissile, HUNIT hOwner, int32_t nColumn, int32_t nFormula)
{
    // A column of 5 gives 5, while 0 or -1 evaluates the formula, so a column cannot be used to
    // force a value of 0.
    return nColumn >= 1 ? nColumn : MissModeSkillCalc(hMissile, hOwner, nFormula);
}

// The member pointer lets one helper read different columns. Most results are formulas that still
// have to go through sOr or MissModeSkillCalc; nAuraFilter is taken as a plain value. A missile
// without a skill row gives 0.
int32_t sSkillFormula(HUNIT hMissile, int32_t SSKILLSTATS::*pnField)
{
    const SSKILLSTATS* ptSkill = MissModeGetSkillRow(hMissile);
    return ptSkill != nullptr ? ptSkill->*pnField : 0;
}

// n counts from 1. The result is the formula's entry in the row, not its value; sOr or
// MissModeSkillCalc evaluates it.
int32_t sCalc(HUNIT hMissile, int32_t n)
{
    const SSKILLSTATS* ptSkill = MissModeGetSkillRow(hMissile);
    return ptSkill != nullptr ? ptSkill->nCalc[n - 1] : 0;
}

int32_t sX(HUNIT hUnit)
{
    return UnitGetPosX(hUnit);
}

int32_t sY(HUNIT hUnit)
{
    return UnitGetPosY(hUnit);
}

// Area damage around the missile for its owner.
void sAreaDamage(SGAMEDATA* ptGame, HUNIT hMissile, HUNIT hHit, HUNIT hOwner, int32_t nRadius, bool bAll,
                 int32_t nLength = 0)
{
    const SMISSILESTATS& tRow = sRowOf(hMissile);
    // Zeroed at the start, so whatever the roll leaves unset goes into the area damage as 0.
    SDAMAGE tDamage{};
    if (bAll)
    {
        MissileRollDamage(ptGame, hMissile, hHit, &tDamage);
    }
    else
    {
        MissileRollElemDamage(ptGame, hMissile, hHit, &tDamage);
    }
    // A positive length replaces the rolled one; 0 or less keeps the roll's own. sHit13 is the
    // caller that passes a length, the others rely on the default 0.
    if (nLength > 0)
    {
        // Just the length that belongs to the row's element is replaced. For an element type
        // outside these five the given length has no effect.
        switch (tRow.nEType)
        {
        case ELEMTYPE_COLD:
            tDamage.nColdLength = nLength;
            break;
        case ELEMTYPE_POISON:
            tDamage.nPoisonLength = nLength;
            break;
        case ELEMTYPE_STUN:
            tDamage.nStunLength = nLength;
            break;
        case ELEMTYPE_BURNING:
            tDamage.nBurnLength = nLength;
            break;
        case ELEMTYPE_FREEZE:
            tDamage.nFreezeLength = nLength;
            break;
        default:
            break;
        }
    }
    // The row's flags are added after the roll and by OR, so flags already set in tDamage stay.
    // The result flags are cut to their low 16 bits.
    tDamage.dwAttackFlags |= tRow.dwHitFlags;
    tDamage.wResultFlags |= static_cast<uint16_t>(tRow.nResultFlags);
    // The area is centred on the missile, not on the unit it touched; hHit serves the roll alone.
    SkillsAreaDamage(ptGame, hOwner, sX(hMissile), sY(hMissile), nRadius, &tDamage, 0);
}

// A missile of this one's owner, skill and level at its position (flags 0,
// or as given).
HUNIT sCreateHere(SGAMEDATA* ptGame, HUNIT hMissile, HUNIT hOwner, int32_t nMissile, uint32_t dwFlags)
{
    SMISSILEPARAM tParam = MissModeRequestFrom(ptGame, hMissile, nMissile, dwFlags);
    // The owner that the caller looked up replaces whatever owner the request carries.
    tParam.hOwner = hOwner;
    return MissileCreate(ptGame, &tParam);
}

// Sub-missiles toward every nStep-th point around the missile; each keeps its
// point in its parameter and counter.
void sCreateTowardPoints(SGAMEDATA* ptGame, HUNIT hMissile, HUNIT hOwner,
                         std::span<const SMISSILEPOINT> tPoints, int32_t nStep)
{
    const int32_t nMissile = sHitSub(sRowOf(hMissile), 1);
    // The step is held at 1 or more: a step of 0 would never advance i, and a negative one would
    // turn into a huge unsigned value.
    for (size_t i = 0; i < tPoints.size(); i += static_cast<size_t>(std::max(1, nStep)))
    {
        HUNIT hNew = MissModeCreateToward(ptGame, hMissile, hOwner, nMissile, MISSILEPARAM_TARGETOFFSET,
                                          tPoints[i].nX, tPoints[i].nY);
        if (hNew != nullptr)
        {
            MissileSetParam(hNew, tPoints[i].nX);
            MissileSetCounter(hNew, tPoints[i].nY);
        }
    }
}

HUNIT sCreateAtTarget(SGAMEDATA* ptGame, HUNIT hMissile, HUNIT hOwner, int32_t nMissile)
{
    return SkillsCreateMissileAtTarget(ptGame, hOwner, MissileGetSkill(hMissile), MissileGetLevel(hMissile),
                                       nMissile, sX(hMissile), sY(hMissile));
}

void sHealLife(HUNIT hUnit, int64_t nAdd)
{
    const int64_t nMax = StatsGetMaxLife(hUnit);
    const int64_t nLife = StatsGetUnitStat(hUnit, STAT_LIFE, 0);
    // The sum is made in 64 bits, so a large heal cannot wrap before the clamp: life 900 of 1000
    // plus 300 gives 1000. nAdd must be in the unit of STAT_LIFE itself, which is why sHit07
    // scales its formulas by 256 first.
    StatsSetUnitStat(hUnit, STAT_LIFE, static_cast<int32_t>(std::clamp<int64_t>(nLife + nAdd, 0, nMax)), 0);
}

// Area damage of radius sHitPar1 (or calc1) for the owner; bAll rolls all
// of the missile's damage, else its element only.
int32_t sOwnerArea(SGAMEDATA* ptGame, HUNIT hMissile, HUNIT hHit, bool bAll)
{
    HUNIT hOwner = SUnitGetOwner(ptGame, hMissile);
    // Without an owner no area is made, yet the missile is still told to end.
    if (hOwner != nullptr)
    {
        sAreaDamage(ptGame, hMissile, hHit, hOwner,
                    sOr(hMissile, hOwner, sHitPar(sRowOf(hMissile), 1), sCalc(hMissile, 1)), bAll);
    }
    // The damage bit is left out because the area damage has already been dealt here.
    return sgcEnd;
}

// Shares sOwnerArea with sHit24: this one rolls the element alone, sHit24 the whole damage.
int32_t sHit01(SGAMEDATA* ptGame, HUNIT hMissile, HUNIT hHit)
{
    return sOwnerArea(ptGame, hMissile, hHit, false);
}

int32_t sHit02(SGAMEDATA* ptGame, HUNIT hMissile, HUNIT hHit)
{
    const SMISSILESTATS& tRow = sRowOf(hMissile);
    if (sHitSub(tRow, 1) >= 0)
    {
        // At the end of flight there is no unit, so the missile itself serves as the reference for
        // aiming. The three hit parameters go through unchanged.
        MissileCreateAimed(ptGame, SUnitGetOwner(ptGame, hMissile), hHit != nullptr ? hHit : hMissile,
                           sHitSub(tRow, 1), MissileGetSkill(hMissile), MissileGetLevel(hMissile),
                           sHitPar(tRow, 1), sHitPar(tRow, 2), sHitPar(tRow, 3));
    }
    return sgcEndDamage;
}

int32_t sHit44(SGAMEDATA* ptGame, HUNIT hMissile, HUNIT hHit)
{
    HUNIT hOwner = SUnitGetOwner(ptGame, hMissile);
    const int32_t nPar = sHitPar(sRowOf(hMissile), 1);
    // The test is "not 0" rather than sOr's "below 1", so a negative column is taken as the radius
    // and does not fall back to the skill's aura range.
    const int32_t nRadius =
        nPar != 0
            ? nPar
            : MissModeSkillCalc(hMissile, hOwner, sSkillFormula(hMissile, &SSKILLSTATS::nAuraRangeCalc));
    sAreaDamage(ptGame, hMissile, hHit, hOwner, nRadius, true);
    return sgcEnd;
}

int32_t sHit03(SGAMEDATA* ptGame, HUNIT hMissile, HUNIT hHit)
{
    // A contact does nothing and lets the missile go on; the area of sHit44 comes at the end of
    // flight.
    return hHit != nullptr ? 0 : sHit44(ptGame, hMissile, nullptr);
}

// New missiles at this one, each hitting the unit at once when asked.
int32_t sCreateAndHit(SGAMEDATA* ptGame, HUNIT hMissile, HUNIT hHit)
{
    const SMISSILESTATS& tRow = sRowOf(hMissile);
    HUNIT hOwner = SUnitGetOwner(ptGame, hMissile);
    // Up to four different sub-missiles come from one hit; entries of 0 or below are skipped one
    // by one, so gaps between them are allowed.
    for (int32_t n = 1; n <= 4; ++n)
    {
        if (sHitSub(tRow, n) <= 0)
        {
            continue;
        }
        HUNIT hNew = sCreateHere(ptGame, hMissile, hOwner, sHitSub(tRow, n), 0);
        if (hNew != nullptr && sHitPar(tRow, 1) > 0)
        {
            // The new missile's own hit function may be this one again and create more missiles,
            // so the call goes through MissModeHitNested, which bounds both depth and total. hHit
            // is null here when the parent reached the end of its flight.
            MissModeHitNested(ptGame, hNew, hHit, 1);
        }
    }
    return sgcEndDamage;
}

int32_t sHit04(SGAMEDATA* ptGame, HUNIT hMissile, HUNIT hHit)
{
    return sCreateAndHit(ptGame, hMissile, hHit);
}

int32_t sHit11(SGAMEDATA* ptGame, HUNIT hMissile, HUNIT hHit)
{
    // The result is dropped on purpose of the return below: this handler ends the missile without
    // the damage bit, which is what sets it apart from sHit04.
    sCreateAndHit(ptGame, hMissile, hHit);
    return sgcEnd;
}

int32_t sHit05(SGAMEDATA* ptGame, HUNIT hMissile, HUNIT)
{
    HUNIT hOwner = SUnitGetOwner(ptGame, hMissile);
    if (hOwner == nullptr || sHitSub(sRowOf(hMissile), 1) < 0)
    {
        return sgcEnd;
    }
    // The first hit parameter is the step through the circle, so a larger value gives fewer
    // sub-missiles.
    sCreateTowardPoints(ptGame, hMissile, hOwner, gcMissileCircle, sHitPar(sRowOf(hMissile), 1));
    return sgcEndDamage;
}

int32_t sHit29(SGAMEDATA* ptGame, HUNIT hMissile, HUNIT hHit)
{
    // The current frame holds what is left of the flight (sHit10 refills it to the full length).
    // Above 0 the missile just damages what it touches; once it has run out, sHit05 makes the
    // circle.
    if (MissileGetCurrentFrame(hMissile) > 0)
    {
        return sgcDamage;
    }
    return sHit05(ptGame, hMissile, hHit);
}

int32_t sHit06(SGAMEDATA* ptGame, HUNIT hMissile, HUNIT)
{
    const SMISSILESTATS& tRow = sRowOf(hMissile);
    const HROOM hRoom = UnitGetRoom(hMissile);
    // The first parameter is a monster row and is checked against the table, so a bad value spawns
    // nothing and the missile simply ends.
    if (hRoom != nullptr && DataTablesGetMonStats(sHitPar(tRow, 1)) != nullptr)
    {
        // A mode outside 0 to NUM_MONSTERMODES - 1 falls back to neutral, so a bad column cannot
        // reach the spawn as a mode.
        const int32_t nMode =
            sHitPar(tRow, 2) >= 0 && sHitPar(tRow, 2) < NUM_MONSTERMODES ? sHitPar(tRow, 2) : MONMODE_NEUTRAL;
        MonSpawnById(ptGame, hRoom, sHitPar(tRow, 1), sX(hMissile), sY(hMissile), nMode);
    }
    return sgcEnd;
}

// Heal an ally, or decide whether undead or demons take the hit.
int32_t sHit07(SGAMEDATA* ptGame, HUNIT hMissile, HUNIT hHit)
{
    if (hHit == nullptr)
    {
        return sgcEnd;
    }
    const SMISSILESTATS& tRow = sRowOf(hMissile);
    HUNIT hOwner = SUnitGetOwner(ptGame, hMissile);
    const int32_t nSkill = MissileGetSkill(hMissile);
    // A first parameter other than 0 turns healing on. It needs an owner, and the unit must be the
    // owner's pet or a party target for this skill; otherwise the unit is judged as a target
    // below.
    if (sHitPar(tRow, 1) != 0 && hOwner != nullptr &&
        (SUnitIsOwnPetSkillTarget(ptGame, hOwner, hHit, nSkill) != 0 ||
         SUnitIsPartySkillTarget(ptGame, hOwner, hHit, nSkill) != 0))
    {
        // Both formulas give whole points and are scaled by 256 to the stat's unit, in 64 bits so
        // that the product cannot overflow. Results of 10 and 15 become 2560 and 3840.
        const int64_t nA =
            static_cast<int64_t>(MissModeSkillCalc(hMissile, hOwner, sCalc(hMissile, 1))) * 256;
        const int64_t nB =
            static_cast<int64_t>(MissModeSkillCalc(hMissile, hOwner, sCalc(hMissile, 2))) * 256;
        int64_t nHeal = nA;
        // The random part is drawn over the gap, 1280 for 2560 and 3840, and the gap is capped to
        // fit the 32-bit argument. If the second formula is not larger, the first is the fixed
        // heal.
        if (nB > nA)
        {
            nHeal += SeedRandomRange(&hMissile->tSeed,
                                     static_cast<int32_t>(std::min<int64_t>(nB - nA, INT32_MAX)));
        }
        // Formulas that give nothing, as with no skill row, fall back to a roll between the
        // missile's own damage stats.
        if (nHeal < 1)
        {
            nHeal = MissileRollStatRange(hMissile, STAT_MIN_DAMAGE, STAT_MAX_DAMAGE, -1);
        }
        sHealLife(hHit, nHeal);
        if (tRow.nProgOverlay > 0)
        {
            // nProgOverlay is used as a state id here, and 0 or below means that no state is set.
            UnitSetStateStat(hHit, tRow.nProgOverlay, 0);
        }
        return sgcEnd;
    }
    // Mode 0 damages players and monsters alike. Mode 2 damages demons, and any other mode damages
    // undead; in both cases players and the remaining monsters get Stop.
    const int32_t nMode = sHitPar(tRow, 2);
    switch (UnitGetType(hHit))
    {
    case UNIT_PLAYER:
        return nMode == 0 ? sgcEndDamage : sgcStop;
    case UNIT_MONSTER:
        if (nMode == 0 || (nMode == 2 && MonsterIsDemon(hHit) != 0) ||
            (nMode != 2 && MonsterIsUndead(hHit) != 0))
        {
            return sgcEndDamage;
        }
        return sgcStop;
    default:
        return sgcStop;
    }
}

int32_t sHit08(SGAMEDATA* ptGame, HUNIT hMissile, HUNIT hHit)
{
    // The owner is passed over while it has the state; once the state is gone, the owner is
    // damaged like any other unit.
    if (hHit != nullptr && hHit == SUnitGetOwner(ptGame, hMissile) &&
        StatsGetState(hHit, STATE_STATEMISSILE) != 0)
    {
        return 0;
    }
    return sgcDamage;
}

int32_t sHit09(SGAMEDATA* ptGame, HUNIT hMissile, HUNIT hHit)
{
    const SMISSILESTATS& tRow = sRowOf(hMissile);
    HUNIT hOwner = SUnitGetOwner(ptGame, hMissile);
    if (sHitSub(tRow, 1) >= 0)
    {
        // These two stats are cleared on the missile before the sub-missiles are made and before
        // the area roll below, so both steps start from the cleared values. With no sub-missile
        // they stay as they are.
        StatsSetUnitStat(hMissile, STAT_COLD_LENGTH, 0, 0);
        StatsSetUnitStat(hMissile, STAT_FREEZE_TARGET, 0, 0);
        const int32_t nRange = MissileEvalCalc(hMissile, hOwner, tRow.nSHitCalc1, MissileGetClass(hMissile),
                                               MissileGetLevel(hMissile));
        MissileCreateInRadius(ptGame, hMissile, sOr(hMissile, hOwner, sHitPar(tRow, 1), sCalc(hMissile, 1)),
                              sHitSub(tRow, 1), nRange);
    }
    // The radius is at least 1, even when both the column and the formula give 0.
    sAreaDamage(ptGame, hMissile, hHit, hOwner,
                std::max(1, sOr(hMissile, hOwner, sHitPar(tRow, 2), sCalc(hMissile, 2))), false);
    return sgcEndDamage;
}

// Two-leg flight: through units on the first leg, then at one unit or point.
int32_t sHit10(SGAMEDATA* ptGame, HUNIT hMissile, HUNIT hHit)
{
    // In town the missile ends at its first hit, before any leg is judged and without damage.
    const HROOM hRoom = UnitGetRoom(hMissile);
    if (hRoom != nullptr && DungeonIsRoomInTown(hRoom) != 0)
    {
        return sgcEnd;
    }
    // The parameter holds the state of the flight as bits: 0x1 aims at one unit, 0x2 flies toward
    // a point, 0x4 marks the second leg. A first leg has 0x2 alone; it becomes 0x5 or 0x6 when the
    // second leg starts.
    const int32_t nParam = MissileGetParam(hMissile);
    // With no unit hit, the flight is over if this was already the second leg or if the collision
    // at the missile's position has bit 0x4. That bit belongs to the collision mask and is
    // unrelated to the parameter's 0x4.
    if (hHit == nullptr && ((nParam & 0x4) != 0 || (hMissile->hPath != nullptr &&
                                                    (PathGetPositionCollision(hMissile->hPath) & 0x4) != 0)))
    {
        return sgcEnd;
    }
    if ((nParam & 0x1) != 0)
    {
        if (hHit == nullptr)
        {
            return sgcEndDamage;
        }
        // When aimed at a unit, the missile answers Stop for everyone in between and strikes the
        // recorded target alone.
        return hHit == SUnitGetPathTarget(ptGame, hMissile) ? sgcEndDamage : sgcStop;
    }
    if ((nParam & 0x2) == 0)
    {
        return sgcEndDamage;
    }
    // While frames are left, the first leg passes through units with Stop, and the second leg
    // toward a point strikes whatever it meets.
    if (MissileGetCurrentFrame(hMissile) > 0)
    {
        return (nParam & 0x4) != 0 ? sgcEndDamage : sgcStop;
    }
    HUNIT hOwner = SUnitGetOwner(ptGame, hMissile);
    // From here on the first leg has run out. The 0x4 test keeps a second leg from starting a
    // third one.
    if ((nParam & 0x4) != 0 || hOwner == nullptr)
    {
        return sgcEnd;
    }
    const SMISSILESTATS& tRow = sRowOf(hMissile);
    HUNIT hFound = SkillsFindUnitInRadius(ptGame, hOwner, sX(hMissile), sY(hMissile), tRow.nParam[1], 3,
                                          static_cast<uint32_t>(-1), nullptr);
    // A dead unit does not count as found, so the missile takes the flight toward the stored point
    // instead.
    if (hFound != nullptr && SUnitIsDead(hFound) != 0)
    {
        hFound = nullptr;
    }
    // The second leg gets a full flight of its own. A range of 50 with 2 per level gives 50 + 2 *
    // 4 = 58 frames at level 5. Total and current are both set, since an exhausted current frame
    // would bring the next hit straight back here.
    const int32_t nFrames = tRow.nRange + tRow.nLevRange * (MissileGetLevel(hMissile) - 1);
    MissileSetTotalFrames(hMissile, nFrames);
    MissileSetCurrentFrame(hMissile, nFrames);
    int32_t nTargetX = 0;
    int32_t nTargetY = 0;
    if (hFound != nullptr)
    {
        // The unit is recorded as the target so that the 0x1 branch can recognise it on later
        // contacts; 0x5 selects that branch and marks the second leg.
        UnitSetTargetUnit(hMissile, hFound);
        MissileSetParam(hMissile, 0x5);
        nTargetX = sX(hFound);
        nTargetY = sY(hFound);
    }
    else
    {
        // The counter packs two signed 16-bit offsets from the missile, x in the low half and y in
        // the high half: 0xFFF0000A means x + 10 and y - 16. The casts to int16_t restore the
        // sign, and each sum is then kept on the map.
        const uint32_t dwVector = static_cast<uint32_t>(MissileGetCounter(hMissile));
        nTargetX = MissileKeepOnMap(sX(hMissile) + static_cast<int16_t>(dwVector & 0xFFFF));
        nTargetY = MissileKeepOnMap(sY(hMissile) + static_cast<int16_t>(dwVector >> 16));
        if (hMissile->hPath != nullptr)
        {
            PathSetTargetPos(hMissile->hPath, nTargetX, nTargetY);
        }
        MissileSetParam(hMissile, 0x6);
    }
    // Squared distances in 64 bits avoid both a root and an overflow. A target nearer than 25 gets
    // its path updated at once.
    const int64_t nDistance = PathDistanceSquared(sX(hMissile), sY(hMissile), nTargetX, nTargetY);
    if (hMissile->hPath != nullptr &&
        nDistance < static_cast<int64_t>(sgcMaxSecondLegDistance) * sgcMaxSecondLegDistance)
    {
        PathUpdate(hMissile->hPath, hMissile, 0);
    }
    // Stop, not End: the same missile flies on into its second leg.
    return sgcStop;
}

// Chain: a missile of the same class jumps to the next unit.
int32_t sHit12(SGAMEDATA* ptGame, HUNIT hMissile, HUNIT hHit)
{
    HUNIT hOwner = SUnitGetOwner(ptGame, hMissile);
    const SMISSILESTATS& tRow = sRowOf(hMissile);
    // The parameter counts the missiles left in the chain, this one included. Starting at 3, the
    // next gets 2 and the one after it 1, which makes no further missile.
    const int32_t nParam = MissileGetParam(hMissile);
    // The chain also needs something to take a radius from, either the first hit parameter or a
    // skill row. Failing any of these, the hit is a plain one with damage.
    if (hOwner == nullptr || hHit == nullptr || nParam <= 1 ||
        (sHitPar(tRow, 1) < 1 && MissModeGetSkillRow(hMissile) == nullptr))
    {
        return sgcEndDamage;
    }
    const int32_t nRadius =
        sOr(hMissile, hOwner, sHitPar(tRow, 1), sSkillFormula(hMissile, &SSKILLSTATS::nAuraRangeCalc));
    HUNIT hNext = SkillsFindUnitInRadius(ptGame, hOwner, sX(hMissile), sY(hMissile), nRadius, sgcChainFilter,
                                         UnitGetId(hHit), nullptr);
    // The unit just struck is refused here even though its id is also given to the search, so the
    // missile does not jump to where it already is. No record is kept of units struck earlier in
    // the chain.
    if (hNext == nullptr || hNext == hHit)
    {
        return sgcEndDamage;
    }
    SMISSILEPARAM tParam = MissModeRequestFrom(ptGame, hMissile, MissileGetClass(hMissile),
                                               MISSILEPARAM_STARTPOS | MISSILEPARAM_TARGETPOS);
    tParam.hOwner = hOwner;
    tParam.hTarget = hNext;
    tParam.nTargetX = sX(hNext);
    tParam.nTargetY = sY(hNext);
    HUNIT hNew = MissileCreate(ptGame, &tParam);
    if (hNew != nullptr)
    {
        // The count is lowered on the new missile after it is created; without this step the chain
        // would not run down by itself.
        MissileSetParam(hNew, nParam - 1);
    }
    return sgcEndDamage;
}

int32_t sHit13(SGAMEDATA* ptGame, HUNIT hMissile, HUNIT hHit)
{
    const SMISSILESTATS& tRow = sRowOf(hMissile);
    HUNIT hOwner = SUnitGetOwner(ptGame, hMissile);
    // The last argument replaces the length of the row's element, such as the cold or poison
    // length. It comes from the second hit parameter or the skill's aura length, and a result of 0
    // keeps the rolled length.
    sAreaDamage(
        ptGame, hMissile, hHit, hOwner,
        sOr(hMissile, hOwner, sHitPar(tRow, 1), sSkillFormula(hMissile, &SSKILLSTATS::nAuraRangeCalc)), false,
        sOr(hMissile, hOwner, sHitPar(tRow, 2), sSkillFormula(hMissile, &SSKILLSTATS::nAuraLenCalc)));
    return sgcEnd;
}

int32_t sHit14(SGAMEDATA* ptGame, HUNIT hMissile, HUNIT hHit)
{
    const SMISSILESTATS& tRow = sRowOf(hMissile);
    HUNIT hOwner = SUnitGetOwner(ptGame, hMissile);
    sAreaDamage(
        ptGame, hMissile, hHit, hOwner,
        sOr(hMissile, hOwner, sHitPar(tRow, 1), sSkillFormula(hMissile, &SSKILLSTATS::nAuraRangeCalc)), true);
    if (sHitSub(tRow, 1) >= 0)
    {
        // The burst takes its own value from the skill and level, whereas sHit47 passes the area's
        // radius in the same place. The last argument is held at 1 or more.
        MissModeCreateBurst(ptGame, hMissile, sHitSub(tRow, 1), MissModeSkillByLevel(hMissile, 3, 4),
                            std::max(1, sHitPar(tRow, 2)));
    }
    return sgcEnd;
}

int32_t sHit15(SGAMEDATA* ptGame, HUNIT hMissile, HUNIT)
{
    HUNIT hOwner = SUnitGetOwner(ptGame, hMissile);
    if (hOwner == nullptr || sHitSub(sRowOf(hMissile), 1) < 0)
    {
        return sgcEnd;
    }
    sCreateHere(ptGame, hMissile, hOwner, sHitSub(sRowOf(hMissile), 1), MISSILEPARAM_STARTPOS);
    // The missile is not told to end after creating the sub-missile, so a later hit makes another
    // one. End is the answer just when the owner or the sub-missile row is missing.
    return 0;
}

int32_t sHit20(SGAMEDATA* ptGame, HUNIT hMissile, HUNIT)
{
    const SMISSILESTATS& tRow = sRowOf(hMissile);
    HUNIT hOwner = SUnitGetOwner(ptGame, hMissile);
    if (hOwner == nullptr || sHitSub(tRow, 1) < 0)
    {
        return sgcEnd;
    }
    // The filter column is taken as plain bits, not evaluated as a formula, and 0 selects the
    // default below.
    const uint32_t dwFilter = static_cast<uint32_t>(sSkillFormula(hMissile, &SSKILLSTATS::nAuraFilter));
    MissModeAimAtUnitsInRadius(
        ptGame, hMissile, hOwner,
        sOr(hMissile, hOwner, sHitPar(tRow, 1), sSkillFormula(hMissile, &SSKILLSTATS::nAuraRangeCalc)),
        dwFilter != 0 ? dwFilter : sgcSpreadFilter,
        sOr(hMissile, hOwner, sHitPar(tRow, 2), sCalc(hMissile, 1)), sHitSub(tRow, 1), false);
    return sgcEndDamage;
}

// The recorded victim takes the damage; the spread goes to the units around.
int32_t sHit22(SGAMEDATA* ptGame, HUNIT hMissile, HUNIT)
{
    const SMISSILESTATS& tRow = sRowOf(hMissile);
    // The victim is stored as unit type in the parameter and id in the counter and is looked up
    // again at the hit. A unit that has gone since then gives null, and nothing happens.
    HUNIT hVictim = MissModeFindUnit(ptGame, MissileGetParam(hMissile),
                                     static_cast<uint32_t>(MissileGetCounter(hMissile)));
    HUNIT hOwner = SUnitGetOwner(ptGame, hMissile);
    if (hVictim == nullptr)
    {
        return 0;
    }
    SDAMAGE tDamage{};
    MissileRollDamage(ptGame, hMissile, hVictim, &tDamage);
    // The damage is applied here to the recorded victim, whichever unit was touched, so the final
    // answer is End without the damage bit.
    MissModeApplyDamage(ptGame, hMissile, hVictim, &tDamage);
    // The defense change is kept to ordinary monsters; players and monsters with a special class
    // are left out.
    if (UnitGetType(hVictim) == UNIT_MONSTER && MonsterGetSpecialClass(hVictim) == 0)
    {
        SUnitDmgChangeDefense(hVictim, StatsGetUnitStat(hMissile, STAT_TARGET_DEFENSE_CHANGE, 0));
    }
    if (hOwner != nullptr)
    {
        const uint32_t dwFilter = static_cast<uint32_t>(sSkillFormula(hMissile, &SSKILLSTATS::nAuraFilter));
        MissModeAimAtUnitsInRadius(
            ptGame, hMissile, hOwner,
            sOr(hMissile, hOwner, sHitPar(tRow, 1), sSkillFormula(hMissile, &SSKILLSTATS::nAuraRangeCalc)),
            dwFilter != 0 ? dwFilter : sgcVictimFilter,
            sOr(hMissile, hOwner, sHitPar(tRow, 2), sCalc(hMissile, 4)), sHitSub(tRow, 1), true);
    }
    return sgcEnd;
}

int32_t sHit23(SGAMEDATA* ptGame, HUNIT hMissile, HUNIT hHit)
{
    const int32_t nSkill = MissileGetSkill(hMissile);
    const int32_t nLevel = MissileGetLevel(hMissile);
    if (nSkill > 0 && nLevel > 0 && SUnitGetOwner(ptGame, hMissile) != nullptr)
    {
        if (hHit != nullptr)
        {
            // The touched unit becomes the missile's target before the skill function runs. At the
            // end of flight the target stays as it was.
            UnitSetTargetUnit(hMissile, hHit);
        }
        // The first hit parameter picks the skill function, and the missile, not its owner, is
        // passed as the acting unit.
        SkillsCallDoFunc(ptGame, hMissile, sHitPar(sRowOf(hMissile), 1), nSkill, nLevel);
    }
    return sgcEnd;
}

int32_t sHit24(SGAMEDATA* ptGame, HUNIT hMissile, HUNIT hHit)
{
    return sOwnerArea(ptGame, hMissile, hHit, true);
}

int32_t sHit25(SGAMEDATA* ptGame, HUNIT hMissile, HUNIT hHit)
{
    HUNIT hOwner = SUnitGetOwner(ptGame, hMissile);
    const SMISSILESTATS& tRow = sRowOf(hMissile);
    if (hOwner == nullptr)
    {
        return sgcEnd;
    }
    // The ring is placed around the touched unit, or around the missile when the flight ended
    // without one.
    MissModeCreateRing(ptGame, hOwner, hHit != nullptr ? hHit : hMissile, sHitSub(tRow, 1),
                       MissileGetSkill(hMissile), MissileGetLevel(hMissile), std::max(1, sHitPar(tRow, 1)));
    return sgcEndDamage;
}

int32_t sHit26(SGAMEDATA* ptGame, HUNIT hMissile, HUNIT)
{
    HUNIT hOwner = SUnitGetOwner(ptGame, hMissile);
    const SMISSILESTATS& tRow = sRowOf(hMissile);
    if (hOwner == nullptr || sHitSub(tRow, 1) < 0)
    {
        return sgcEnd;
    }
    SMISSILEPARAM tParam =
        MissModeRequestFrom(ptGame, hMissile, sHitSub(tRow, 1), MISSILEPARAM_STARTPOS | MISSILEPARAM_RANGE);
    tParam.hOwner = hOwner;
    // The floor of 5 applies to the formula alone: a column of 3 gives a range of 3, while a
    // formula result of 3 gives 5.
    tParam.nRange = sHitPar(tRow, 1) >= 1
                        ? sHitPar(tRow, 1)
                        : std::max(5, MissModeSkillCalc(hMissile, hOwner, sCalc(hMissile, 1)));
    MissileCreate(ptGame, &tParam);
    return sgcEnd;
}

int32_t sHit27(SGAMEDATA*, HUNIT, HUNIT)
{
    // A filled slot that does nothing but end the missile. An empty slot would make
    // MissModeCallHitFunc answer MISSILE_NO_HANDLER instead.
    return sgcEnd;
}

int32_t sHit31(SGAMEDATA* ptGame, HUNIT hMissile, HUNIT hHit)
{
    HUNIT hOwner = SUnitGetOwner(ptGame, hMissile);
    if (hOwner == nullptr || hHit == nullptr)
    {
        return sgcEnd;
    }
    SDAMAGE tDamage{};
    // The roll is made for its return value, which heals the owner; tDamage itself is dropped, and
    // the unit's damage is asked for by the returned bit. A negative result heals 0 instead of
    // taking life.
    const int32_t nWeight = MissileRollElemDamage(ptGame, hMissile, hHit, &tDamage);
    sHealLife(hOwner, std::max(0, nWeight));
    return sRowOf(hMissile).nCollideKill != 0 ? sgcEndDamage : sgcDamage;
}

int32_t sHit32(SGAMEDATA* ptGame, HUNIT hMissile, HUNIT hHit)
{
    const HROOM hRoom = UnitGetRoom(hMissile);
    // The parameter serves as a "done" mark: it is set before the portal is created, so later
    // calls for the same missile do nothing.
    if (hHit == nullptr && MissileGetParam(hMissile) == 0 && hRoom != nullptr)
    {
        MissileSetParam(hMissile, 1);
        SkillsCreatePortal(ptGame, SUnitGetOwner(ptGame, hMissile), hRoom, sX(hMissile), sY(hMissile),
                           sRowOf(hMissile).nParam[3], nullptr, OBJECT_LASTING_PORTAL, 1);
        DungeonSetRoomReleaseFlag(hRoom, 1);
    }
    return 0;
}

int32_t sHit33(SGAMEDATA*, HUNIT hMissile, HUNIT hHit)
{
    const HROOM hRoom = UnitGetRoom(hMissile);
    if (hHit == nullptr && hRoom != nullptr)
    {
        DungeonSetRoomReleaseFlag(hRoom, 1);
    }
    return 0;
}

// The end of flight sets the recorded object going.
int32_t sHit35(SGAMEDATA* ptGame, HUNIT hMissile, HUNIT hHit)
{
    // The missile's parameter is the id of the object. A contact with a unit is treated as if
    // there were no object, so the object is set going at the end of flight.
    HUNIT hObject = hHit == nullptr ? MissModeFindUnit(ptGame, UNIT_OBJECT,
                                                       static_cast<uint32_t>(MissileGetParam(hMissile)))
                                    : nullptr;
    if (hObject == nullptr)
    {
        return 0;
    }
    const HROOM hRoom = UnitGetRoom(hObject);
    if (hRoom != nullptr)
    {
        DungeonSetRoomReleaseFlag(hRoom, 1);
    }
    const SOBJECTDATA* ptRow = DataTablesGetObjectData(UnitGetClass(hObject));
    // The object is started from its neutral mode alone, so a second missile that reaches it does
    // not restart it or queue another event.
    if (UnitGetMode(hObject) == OBJECTMODE_NEUTRAL && ptRow != nullptr)
    {
        UnitSetMode(hObject, OBJECTMODE_OPERATING);
        // The frame count is in 256ths, so 5120 puts the event 20 frames after the current one.
        EventAddUnitEvent(
            ptGame, hObject, 1,
            static_cast<int32_t>(ptGame->dwFrame) + ptRow->nFrameCnt[OBJECTMODE_OPERATING] / 256, 0, 0);
    }
    return sgcEnd;
}

int32_t sHit36(SGAMEDATA* ptGame, HUNIT hMissile, HUNIT hHit)
{
    if (hHit != nullptr)
    {
        return 0;
    }
    HUNIT hNew =
        sCreateAtTarget(ptGame, hMissile, SUnitGetOwner(ptGame, hMissile), sHitSub(sRowOf(hMissile), 1));
    if (hNew != nullptr)
    {
        // The parameter is passed on, so whatever this missile recorded in it lives on in the next
        // one.
        MissileSetParam(hNew, MissileGetParam(hMissile));
    }
    return sgcEnd;
}

int32_t sHit37(SGAMEDATA*, HUNIT, HUNIT hHit)
{
    return hHit != nullptr ? sgcDamage : 0;
}

// A fan of sub-missiles spreading from the missile.
void sFan(SGAMEDATA* ptGame, HUNIT hMissile, HUNIT hOwner, int32_t nCount, bool bSpread)
{
    // The sub-missile row is used unchecked here; sHit38 and sHit45 both test that it is not
    // negative before they call.
    SMISSILEPARAM tParam = MissModeRequestFrom(ptGame, hMissile, sHitSub(sRowOf(hMissile), 1),
                                               MISSILEPARAM_STARTPOS | MISSILEPARAM_TARGETOFFSET);
    tParam.hOwner = hOwner;
    // Without the spread no init function is set, and the new missiles keep the path that creation
    // gives them.
    tParam.pfnInit = bSpread ? MissModeInitSpreadPath : nullptr;
    SkillsCreateMissileFan(ptGame, nCount, &tParam);
}

int32_t sFanCount(HUNIT hMissile, HUNIT hOwner)
{
    const SMISSILESTATS& tRow = sRowOf(hMissile);
    // The count grows with the level: 4 with 2 per level is 4 + 2 * 2 = 8 at level 3. A sum below
    // 1 is replaced by the fourth formula, and the result is at least 1.
    const int32_t nCount = sHitPar(tRow, 1) + (MissileGetLevel(hMissile) - 1) * sHitPar(tRow, 2);
    return std::max(1, nCount >= 1 ? nCount : MissModeSkillCalc(hMissile, hOwner, sCalc(hMissile, 4)));
}

int32_t sHit38(SGAMEDATA* ptGame, HUNIT hMissile, HUNIT)
{
    HUNIT hOwner = SUnitGetOwner(ptGame, hMissile);
    if (hOwner != nullptr && sHitSub(sRowOf(hMissile), 1) >= 0)
    {
        sFan(ptGame, hMissile, hOwner, sFanCount(hMissile, hOwner), true);
    }
    return sgcEnd;
}

// A random monster of the level where the missile is.
int32_t sHit39(SGAMEDATA* ptGame, HUNIT hMissile, HUNIT)
{
    MonSpawnRandomForLevel(ptGame, UnitGetRoom(hMissile), sX(hMissile), sY(hMissile));
    return sgcEnd;
}

int32_t sHit40(SGAMEDATA* ptGame, HUNIT hMissile, HUNIT)
{
    HUNIT hOwner = SUnitGetOwner(ptGame, hMissile);
    if (hOwner != nullptr && sHitSub(sRowOf(hMissile), 1) >= 0)
    {
        const int32_t nCount = sFanCount(hMissile, hOwner);
        // The second number is a quarter of the count, rounded down: 10 missiles give 2, and fewer
        // than 4 give 0.
        SkillsCreateScatteredMissiles(ptGame, hMissile, hOwner, sHitSub(sRowOf(hMissile), 1), nCount,
                                      nCount / 4, MissileGetSkill(hMissile), MissileGetLevel(hMissile));
    }
    return sgcEnd;
}

int32_t sHit43(SGAMEDATA* ptGame, HUNIT hMissile, HUNIT hHit)
{
    const SMISSILESTATS& tRow = sRowOf(hMissile);
    HUNIT hOwner = SUnitGetOwner(ptGame, hMissile);
    if (hHit != nullptr && hOwner != nullptr)
    {
        const int32_t nSkill = MissileGetSkill(hMissile);
        const int32_t nLevel = MissileGetLevel(hMissile);
        const int32_t nMin = SkillsGetMinDamage(hOwner, nSkill, nLevel, 0);
        const int32_t nMax = SkillsGetMaxDamage(hOwner, nSkill, nLevel, 0);
        // Read before the heal, because afterwards a unit that was just filled up would look as if
        // it had been full all along. A unit that was already full gets no state.
        const bool bWasFull = StatsGetUnitStat(hHit, STAT_LIFE, 0) >= StatsGetMaxLife(hHit);
        // The skill's minimum and maximum damage serve as the heal and go in unscaled, unlike the
        // formulas in sHit07.
        sHealLife(hHit, static_cast<int64_t>(nMin) + SeedRandomRange(&hMissile->tSeed, nMax - nMin));
        if (!bWasFull && tRow.nProgOverlay > 0)
        {
            UnitSetStateStat(hHit, tRow.nProgOverlay, 0);
        }
    }
    // No damage bit on either path: the hit heals, and nCollideKill decides just whether the
    // missile ends.
    return tRow.nCollideKill != 0 ? sgcEnd : 0;
}

int32_t sHit45(SGAMEDATA* ptGame, HUNIT hMissile, HUNIT)
{
    const SMISSILESTATS& tRow = sRowOf(hMissile);
    HUNIT hOwner = SUnitGetOwner(ptGame, hMissile);
    if (hOwner != nullptr && sHitPar(tRow, 1) > 0 && sHitSub(tRow, 1) >= 0)
    {
        sFan(ptGame, hMissile, hOwner, sHitPar(tRow, 1), sHitPar(tRow, 2) != 0);
    }
    return sgcEnd;
}

int32_t sHit47(SGAMEDATA* ptGame, HUNIT hMissile, HUNIT hHit)
{
    if (hHit != nullptr)
    {
        // The extended row is reached through the monster's basic row. If that row is missing, the
        // index -1 is looked up, and a null result counts as "not large" below.
        const SMONSTERSTATS2* ptRow2 =
            UnitGetType(hHit) == UNIT_MONSTER
                ? MonsterGetStats2RowByIndex(DataTablesGetMonStats(UnitGetClass(hHit)) != nullptr
                                                 ? DataTablesGetMonStats(UnitGetClass(hHit))->nMonStatsEx
                                                 : -1)
                : nullptr;
        // Units that are not large monsters take the hit directly, without ending the missile. A
        // large monster or the end of flight sets off the area and the burst.
        if (ptRow2 == nullptr || !DataTablesMonStats2HasFlag(*ptRow2, MONSTATS2FLAG_LARGE))
        {
            return sgcDamage;
        }
    }
    const SMISSILESTATS& tRow = sRowOf(hMissile);
    HUNIT hOwner = SUnitGetOwner(ptGame, hMissile);
    const int32_t nRadius =
        sOr(hMissile, hOwner, sHitPar(tRow, 1), sSkillFormula(hMissile, &SSKILLSTATS::nAuraRangeCalc));
    sAreaDamage(ptGame, hMissile, hHit, hOwner, nRadius, true);
    MissModeCreateBurst(ptGame, hMissile, sHitSub(tRow, 1), nRadius, std::max(1, sHitPar(tRow, 2)));
    return sgcEnd;
}

int32_t sHit48(SGAMEDATA* ptGame, HUNIT hMissile, HUNIT)
{
    if (hMissile->hPath != nullptr && sHitSub(sRowOf(hMissile), 1) >= 0)
    {
        SMISSILEPARAM tParam = MissModeRequestFrom(ptGame, hMissile, sHitSub(sRowOf(hMissile), 1),
                                                   MISSILEPARAM_STARTPOS | MISSILEPARAM_TARGETPOS);
        // The new missile starts here and takes over the path target of the old one, so it goes on
        // toward the same point. Without a path there is nothing to take over.
        tParam.nTargetX = PathGetTargetX(hMissile->hPath);
        tParam.nTargetY = PathGetTargetY(hMissile->hPath);
        MissileCreate(ptGame, &tParam);
    }
    return sgcEnd;
}

int32_t sHit50(SGAMEDATA*, HUNIT hMissile, HUNIT)
{
    // No damage until more than the given number of frames have passed. With 40 frames in total
    // and a parameter of 10, 30 remaining still gives 0, and 29 gives damage.
    return MissileGetRemainingFrames(hMissile) >=
                   MissileGetTotalFrames(hMissile) - sHitPar(sRowOf(hMissile), 1)
               ? 0
               : sgcDamage;
}

int32_t sHit51(SGAMEDATA* ptGame, HUNIT hMissile, HUNIT)
{
    const SMISSILESTATS& tRow = sRowOf(hMissile);
    HUNIT hOwner = SUnitGetOwner(ptGame, hMissile);
    // The first entry decides for all three: if it is negative, the second and third are not made
    // even when they are set.
    if (sHitSub(tRow, 1) < 0)
    {
        return sgcEnd;
    }
    for (int32_t n = 1; n <= 3; ++n)
    {
        if (sHitSub(tRow, n) >= 0)
        {
            sCreateHere(ptGame, hMissile, hOwner, sHitSub(tRow, n), 0);
        }
    }
    return sgcEnd;
}

int32_t sHit52(SGAMEDATA* ptGame, HUNIT hMissile, HUNIT)
{
    // Eight offsets in steps of 45 degrees. A step of 1 uses them all; a step of 2 takes entries
    // 0, 2, 4 and 6, which leaves the four straight directions.
    constexpr std::array<SMISSILEPOINT, 8> sgcStar = {{
        {16, 0},
        {16, 16},
        {0, 16},
        {-16, 16},
        {-16, 0},
        {-16, -16},
        {0, -16},
        {16, -16},
    }};
    const SMISSILESTATS& tRow = sRowOf(hMissile);
    HUNIT hOwner = SUnitGetOwner(ptGame, hMissile);
    if (hOwner == nullptr || sHitSub(tRow, 1) < 0)
    {
        return sgcEnd;
    }
    sCreateTowardPoints(ptGame, hMissile, hOwner, sgcStar, sHitPar(tRow, 1));
    return sgcEnd;
}

int32_t sHit53(SGAMEDATA* ptGame, HUNIT hMissile, HUNIT hHit)
{
    HUNIT hOwner = SUnitGetOwner(ptGame, hMissile);
    if (hHit == nullptr || hOwner == nullptr)
    {
        return sgcEnd;
    }
    const int32_t nSkill = MissileGetSkill(hMissile);
    const int32_t nLevel = MissileGetLevel(hMissile);
    // The parameter holds the frame at which the effect is over. The subtraction is done in 64
    // bits, so a frame already past gives a negative number and not a huge one.
    const int64_t nLeft = static_cast<int64_t>(MissileGetParam(hMissile)) - ptGame->dwFrame;
    // A unit gets just the time that is left: with 1000 stored at frame 950 it is 50 frames,
    // provided the skill's length is at least 50. With 9 frames or fewer left, the missile ends
    // instead.
    if (nLeft > 9 && SkillsGetElemLength(hOwner, nSkill, nLevel, 1) >= nLeft)
    {
        SkillsApplyTargetState(ptGame, hOwner, hHit, static_cast<int32_t>(nLeft), nSkill, nLevel);
        return sgcDamage;
    }
    return sgcEnd;
}

int32_t sHit54(SGAMEDATA* ptGame, HUNIT hMissile, HUNIT hHit)
{
    HUNIT hOwner = SUnitGetOwner(ptGame, hMissile);
    const HROOM hRoom = UnitGetRoom(hMissile);
    if (hHit == nullptr && hOwner != nullptr && hRoom != nullptr)
    {
        const HSKILL hSkill = SkillsGetSkillById(hOwner, MissileGetSkill(hMissile));
        if (hSkill != nullptr)
        {
            // The monster row is taken from the owner's skill entry, not from the missile's row,
            // so an owner who does not have the skill spawns nothing.
            MonSpawnById(ptGame, hRoom, SkillsGetValueA(hSkill), sX(hMissile), sY(hMissile), MONMODE_NEUTRAL);
        }
    }
    return sgcEnd;
}

// Mana burn of a player: a share of the stored mana, at least one unit.
int32_t sHit55(SGAMEDATA*, HUNIT hMissile, HUNIT hHit)
{
    if (hHit == nullptr || UnitGetType(hHit) != UNIT_PLAYER)
    {
        return sgcDamage;
    }
    const int32_t nPar = sHitPar(sRowOf(hMissile), 1);
    const int64_t nMana = StatsGetUnitStat(hHit, STAT_MANA, 0);
    // With no share set or no mana to burn, the missile ends without damage, while a burn that
    // works, or a hit on anything but a player, asks for damage without an end.
    if (nPar <= 0 || nMana <= 0)
    {
        return sgcEnd;
    }
    const int64_t nShare = std::clamp(nPar, 1, 100);
    // The parameter is a percentage held to 1 through 100. Stored mana of 5000 at 20 loses 1000; 3
    // at 10 rounds down to 0 and is raised to 1. The outer minimum keeps the stat from going below
    // 0.
    const int64_t nBurn = std::min(nMana, std::max<int64_t>(1, nMana * nShare / 100));
    StatsSetUnitStat(hHit, STAT_MANA, static_cast<int32_t>(nMana - nBurn), 0);
    return sgcDamage;
}

int32_t sHit56(SGAMEDATA* ptGame, HUNIT hMissile, HUNIT)
{
    const SMISSILESTATS& tRow = sRowOf(hMissile);
    HUNIT hOwner = SUnitGetOwner(ptGame, hMissile);
    // The roll gets no target even when a unit was touched, so it is made the same way for a
    // contact and for the end of flight.
    sAreaDamage(
        ptGame, hMissile, nullptr, hOwner,
        sOr(hMissile, hOwner, sHitPar(tRow, 1), sSkillFormula(hMissile, &SSKILLSTATS::nAuraRangeCalc)), true);
    if (sHitSub(tRow, 1) >= 0)
    {
        sCreateAtTarget(ptGame, hMissile, hOwner, sHitSub(tRow, 1));
    }
    return sgcEnd;
}

int32_t sHit57(SGAMEDATA* ptGame, HUNIT hMissile, HUNIT hHit)
{
    const HROOM hRoom = UnitGetRoom(hMissile);
    if (hHit == nullptr && MissileGetParam(hMissile) == 0 && hRoom != nullptr)
    {
        MissileSetParam(hMissile, 1);
        // The mark and the release flag are set whether or not the quest is in the game; the quest
        // decides just the spawn.
        if (QUESTSIsQuestInGame(ptGame, QUESTID_A5_LAST) != 0)
        {
            A5Q6SpawnMonsterNear(ptGame, hRoom, hMissile);
        }
        DungeonSetRoomReleaseFlag(hRoom, 1);
    }
    return 0;
}

int32_t sHit58(SGAMEDATA* ptGame, HUNIT hMissile, HUNIT)
{
    const SMISSILESTATS& tRow = sRowOf(hMissile);
    HUNIT hOwner = SUnitGetOwner(ptGame, hMissile);
    if (hOwner == nullptr || sHitSub(tRow, 1) < 0)
    {
        return sgcEnd;
    }
    // The seed is set again from the x position, so for a given radius the two offsets below
    // depend on that position alone.
    SeedInit(&hMissile->tSeed, static_cast<uint32_t>(sX(hMissile)));
    const int32_t nR = std::max(1, sHitPar(tRow, 1));
    // Drawing from 2 * nR + 1 values and taking off nR centres the offset: for a radius of 5, 11
    // values become -5 to 5. The cast comes before the subtraction to keep it signed. x is drawn
    // before y, and swapping them would change the points.
    const int32_t nX =
        sX(hMissile) + static_cast<int32_t>(SeedRandomRange(&hMissile->tSeed, 2 * nR + 1)) - nR;
    const int32_t nY =
        sY(hMissile) + static_cast<int32_t>(SeedRandomRange(&hMissile->tSeed, 2 * nR + 1)) - nR;
    MissModeCreateToward(ptGame, hMissile, hOwner, sHitSub(tRow, 1), MISSILEPARAM_TARGETPOS, nX, nY);
    return sgcEnd;
}

int32_t sHit59(SGAMEDATA* ptGame, HUNIT hMissile, HUNIT)
{
    HUNIT hOwner = SUnitGetOwner(ptGame, hMissile);
    if (hOwner != nullptr)
    {
        const SMISSILESTATS& tRow = sRowOf(hMissile);
        // Unlike sHit02, the missile itself is the reference even on a contact, and the last two
        // values are fixed instead of coming from the row.
        MissileCreateAimed(ptGame, hOwner, hMissile, sHitSub(tRow, 1), MissileGetSkill(hMissile),
                           MissileGetLevel(hMissile), std::max(1, sHitPar(tRow, 1)), 2, 0);
    }
    return sgcEnd;
}

// The slot number is the index, so the order must stay as it is. std::array fills a short list up
// with nullptr: a dropped entry would shift all later handlers and still compile. A slot without a
// function must stay as nullptr.
constexpr std::array<PFNMISSILEHIT, MISSILE_HIT_SLOTS> sgMissileSrvHitTable = {{
    /* 0 */ nullptr,
    /* 1 */ sHit01,
    /* 2 */ sHit02,
    /* 3 */ sHit03,
    /* 4 */ sHit04,
    /* 5 */ sHit05,
    /* 6 */ sHit06,
    /* 7 */ sHit07,
    /* 8 */ sHit08,
    /* 9 */ sHit09,
    /* 10 */ sHit10,
    /* 11 */ sHit11,
    /* 12 */ sHit12,
    /* 13 */ sHit13,
    /* 14 */ sHit14,
    /* 15 */ sHit15,
    /* 16 */ MissModeSrvHit16,
    /* 17 */ MissModeSrvHit17,
    /* 18 */ MissModeSrvHit18,
    /* 19 */ MissModeSrvHit19,
    /* 20 */ sHit20,
    /* 21 */ MissModeSrvHit21,
    /* 22 */ sHit22,
    /* 23 */ sHit23,
    /* 24 */ sHit24,
    /* 25 */ sHit25,
    /* 26 */ sHit26,
    /* 27 */ sHit27,
    /* 28 */ MissModeSrvHit28,
    /* 29 */ sHit29,
    /* 30 */ nullptr,
    /* 31 */ sHit31,
    /* 32 */ sHit32,
    /* 33 */ sHit33,
    /* 34 */ nullptr,
    /* 35 */ sHit35,
    /* 36 */ sHit36,
    /* 37 */ sHit37,
    /* 38 */ sHit38,
    /* 39 */ sHit39,
    /* 40 */ sHit40,
    /* 41 */ nullptr,
    /* 42 */ nullptr,
    /* 43 */ sHit43,
    /* 44 */ sHit44,
    /* 45 */ sHit45,
    /* 46 */ nullptr,
    /* 47 */ sHit47,
    /* 48 */ sHit48,
    /* 49 */ nullptr,
    /* 50 */ sHit50,
    /* 51 */ sHit51,
    /* 52 */ sHit52,
    /* 53 */ sHit53,
    /* 54 */ sHit54,
    /* 55 */ sHit55,
    /* 56 */ sHit56,
    /* 57 */ sHit57,
    /* 58 */ sHit58,
    /* 59 */ sHit59,
    /* 60 */ nullptr,
    /* 61 */ nullptr,
    /* 62 */ nullptr,
    /* 63 */ nullptr,
    /* 64 */ nullptr,
    /* 65 */ nullptr,
    /* 66 */ nullptr,
    /* 67 */ nullptr,
    /* 68 */ nullptr,
    /* 69 */ nullptr,
    /* 70 */ nullptr,
}};
static_assert(sgMissileSrvHitTable.size() == MISSILE_HIT_SLOTS);

} // namespace

bool MissModeHasHitFunc(int32_t nSlot)
{
    // Tests the table alone; the missile's row and its state play no part.
    return MissModeTableSlot(sgMissileSrvHitTable, nSlot) != nullptr;
}

int32_t MissModeCallHitFunc(SGAMEDATA* ptGame, HUNIT hMissile, HUNIT hHit, int32_t nSlot)
{
    const PFNMISSILEHIT pfnHit = MissModeTableSlot(sgMissileSrvHitTable, nSlot);
    // An empty slot has its own answer, so the caller can tell "no function" from a handler that
    // returned 0.
    if (pfnHit == nullptr)
    {
        return MISSILE_NO_HANDLER;
    }
    // This check is what allows the handlers to use sRowOf without one of their own; a missile
    // without a row ends.
    return MissModeGetRow(hMissile) != nullptr ? pfnHit(ptGame, hMissile, hHit) : sgcEnd;
}

int32_t MissModeHitNested(SGAMEDATA* ptGame, HUNIT hMissile, HUNIT hHit, BOOL bEnd)
{
    // Both limits are tested before anything is counted, so a refused hit leaves the counters as
    // they are. The depth guards the stack, and the total guards against wide branching.
    if (tlnHitDepth >= MISSILE_MAX_HIT_NESTING || tlnNestedHits >= sgcMaxNestedHits)
    {
        if (!tlbNestingLogged)
        {
            tlbNestingLogged = true;
            PaluWriteLog("missile row %d: immediate hits nest too deep; the deeper ones are skipped",
                         MissileGetClass(hMissile));
        }
        // The hit is not run; the missile, which its creator has already made, is reported as
        // done.
        return MISSILE_DONE;
    }
    // Counted before the call, because MissModeHit can lead through sCreateAndHit back into this
    // function, which must then see the new values.
    ++tlnHitDepth;
    ++tlnNestedHits;
    const int32_t nResult = MissModeHit(ptGame, hMissile, hHit, bEnd);
    --tlnHitDepth;
    // The total and the log mark are cleared when the outermost hit returns. Clearing them at an
    // inner level would give every branch a fresh allowance and undo the limit.
    if (tlnHitDepth == 0)
    {
        tlnNestedHits = 0;
        tlbNestingLogged = false;
    }
    return nResult;
}
