// A monster as an attacker: the attack values of the mode it enters, its
// melee hit and critical hit, the kill-experience gate, its damage-flag
// adjustment, the life scale clients are shown and the mode a resurrected
// monster starts in.
#include <algorithm>
#include <array>
#include <cstdint>

#include "KaCommon/COLLISN/Collision.h"
#include "KaCommon/DATATBLS/DataTbls.h"
#include "KaCommon/DATATBLS/ItemStatCost.h"
#include "KaCommon/DATATBLS/MonLevels.h"
#include "KaCommon/DATATBLS/MonStats.h"
#include "KaCommon/DATATBLS/MonStats2.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/Monsters/MonsterData.h"
#include "KaCommon/DATATBLS/Skills.h"
#include "KaCommon/DUNGEON/Dungeon.h"
#include "KaCommon/Monsters/Monsters.h"
#include "KaCommon/PATH/Path.h"
#include "KaCommon/SKILLS/Skills.h"
#include "KaCommon/SKILLS/SkillsUse.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/Seed.h"
#include "KaCommon/UNITS/UnitCombat.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/MONSTER/MonsterServices.h"
#include "KaGame/SKILLS/SkillsServices.h"
#include "KaGame/UNIT/SUnit.h"
#include "KaGame/UNIT/SUnitDmg.h"

namespace
{

// Picks the stat list that MonsterSetAttackStats compares and rewrites. A monster without such a
// list gets no attack stats.
constexpr uint32_t sgcAttackListFlags = 0x1;
// Marks an absent column in sgcElements. sSetStat drops it, so sSetElement can pass all three
// columns without testing them.
constexpr int32_t sgcNoStat = -1;

// The victim of a kill that gives no experience (hirelings).
constexpr uint32_t sgcUnitFlagNoKillExperience = 0x4000000;
// Hit class of a critical strike, and the overlay it clears on the target.
constexpr uint32_t sgcHitClassCritical = 0x10;
constexpr int32_t sgcCriticalOverlay = 54;
constexpr uint16_t sgcResultKnockback = 0x4;
constexpr uint16_t sgcResultStun = 0x8;

// The stats an element type sets: minimum, maximum and length (-1 none); the
// factors of the minimum/maximum and of the length.
struct SMONELEMENT
{
    int32_t nMinStat;
    int32_t nMaxStat;
    int32_t nLengthStat;
    // Multiplies both ends of the damage range. Type 5 has 10 here and 2 for the length, so a
    // range of 3 to 6 over 50 is stored as 30 to 60 over 100.
    int32_t nDamageFactor;
    int32_t nLengthFactor;
};

// Size of the table and upper bound of the test in sSetElement. Raising it without adding a row
// would leave a zeroed row, and stat 0 is not sgcNoStat, so sSetStat would record it.
constexpr int32_t sgcNumElementTypes = 12;
constexpr int32_t sgcElementDrawn = 10;
// Stands in for a zero length of a drawn element, before the length factor is applied: a drawn
// type 5 ends up with 50.
constexpr int32_t sgcDrawnLengthDefault = 25;
// Indexed by element type, so the order of the rows matters. Type 9 has a length stat and no
// damage stats, so its damage values are dropped.
constexpr std::array<SMONELEMENT, sgcNumElementTypes> sgcElements = {{
    /* 0 */ {sgcNoStat, sgcNoStat, sgcNoStat, 1, 1},
    /* 1 */ {48, 49, sgcNoStat, 1, 1},
    /* 2 */ {50, 51, sgcNoStat, 1, 1},
    /* 3 */ {52, 53, sgcNoStat, 1, 1},
    /* 4 */ {54, 55, 56, 1, 1},
    /* 5 */ {57, 58, 59, 10, 2},
    /* 6 */ {60, 61, sgcNoStat, 1, 1},
    /* 7 */ {62, 63, sgcNoStat, 1, 1},
    /* 8 */ {64, 65, sgcNoStat, 1, 1},
    /* 9 */ {sgcNoStat, sgcNoStat, 66, 1, 1},
    /* 10 */ {sgcNoStat, sgcNoStat, sgcNoStat, 1, 1}, // drawn among types 1 to 5
    /* 11 */ {316, 317, 315, 1, 1},
}};

const SMONSTERSTATS* sRow(HUNIT hUnit)
{
    // The unit type is tested before ptMonsterData is read, so that the type data of another kind
    // of unit is not taken for monster data. Callers treat null as nothing to do.
    const SMONSTERDATA* ptData =
        hUnit != nullptr && hUnit->eType == UNIT_MONSTER ? hUnit->uTypeData.ptMonsterData : nullptr;
    return ptData != nullptr ? ptData->ptMonsterStats : nullptr;
}

// Saturates instead of wrapping: a sum of 3000000000 becomes INT32_MAX and does not turn negative.
int32_t sClampToInt(int64_t llValue)
{
    return static_cast<int32_t>(std::clamp<int64_t>(llValue, INT32_MIN, INT32_MAX));
}

// v + v x m / 128, in 64 bits so that large scaled values do not overflow.
int32_t sAddBonus(int32_t nValue, int32_t nBonus)
{
    // The cast comes before the multiplication, which makes the product and the sum 64-bit. A
    // value of 200 with a bonus of 56 gives 200 + 87 = 287, the fraction being cut off.
    return sClampToInt(nValue + static_cast<int64_t>(nValue) * nBonus / 128);
}

// Multiplies before dividing to keep precision: 35 x 10 / 12 is 29, while dividing first would
// give 20. The divisor must not be 0.
int32_t sScale(int32_t nValue, int32_t nFactor, int32_t nDivisor)
{
    return sClampToInt(static_cast<int64_t>(nValue) * nFactor / nDivisor);
}

// The stats an attack list is to hold, in the order they are worked out.
struct SATTACKSTATS
{
    // Three entries for minimum damage, maximum damage and attack rating, and up to three more for
    // each element slot.
    static constexpr int MAX_SETS = 3 + 3 * NUM_MONSTER_ELEMENTS;
    // A stat may occur twice, for instance when two element slots have the same type. The later
    // entry counts, so the order has to be kept.
    std::array<SSTATENTRY, MAX_SETS> tSets; // stat and value, in order
    // Number of entries in use; those from this index on must not be read.
    int nSets = 0;
};

// Appends without looking for an earlier entry of the same stat. An absent stat or a full array is
// passed over silently.
void sSetStat(SATTACKSTATS* ptStats, int32_t nStat, int32_t nValue)
{
    if (nStat != sgcNoStat && ptStats->nSets < SATTACKSTATS::MAX_SETS)
    {
        ptStats->tSets[static_cast<size_t>(ptStats->nSets++)] = SSTATENTRY{nStat, nValue};
    }
}

// Whether the list already holds exactly the stats (the last value of each,
// zeros absent) and none of them calls back on change: then clearing and
// setting them again would change nothing.
bool sListHolds(SSTATLIST* ptList, const SATTACKSTATS& tStats)
{
    std::array<SSTATENTRY, SATTACKSTATS::MAX_SETS> tWanted{};
    int nWanted = 0;
    for (int nSet = 0; nSet < tStats.nSets; ++nSet)
    {
        const SSTATENTRY& tSet = tStats.tSets[static_cast<size_t>(nSet)];
        const SSTATSDESC* ptRow = DataTablesGetStatsDesc(tSet.nKey);
        // A stat without a description row is treated like one with a callback: the answer is no,
        // and the caller writes the list anew.
        if (ptRow == nullptr || (ptRow->dwFlags & STATSDESCFLAG_FCALLBACK) != 0)
        {
            return false;
        }
        // The recorded entries carry a bare stat id, while the list is compared by full key. The 0
        // matches the last argument MonsterSetAttackStats gives StatsSetListStat.
        const int32_t nKey = StatsMakeKey(tSet.nKey, 0);
        auto* ptEnd = tWanted.begin() + nWanted;
        auto* ptAt =
            std::find_if(tWanted.begin(), ptEnd, [&](const SSTATENTRY& t) { return t.nKey == nKey; });
        // When the key is new, ptAt already points at the first free slot, so counting it is
        // enough before the write. Stat 48 recorded as 5 and then as 7 leaves one entry with 7.
        if (ptAt == ptEnd)
        {
            ++nWanted;
        }
        *ptAt = SSTATENTRY{nKey, tSet.nValue};
    }
    // Zeros go only after the duplicates are merged. Skipping them earlier would let an older
    // non-zero value survive a later zero.
    auto* ptEnd = std::remove_if(tWanted.begin(), tWanted.begin() + nWanted,
                                 [](const SSTATENTRY& t) { return t.nValue == 0; });
    nWanted = static_cast<int>(ptEnd - tWanted.begin());
    // The comparison below goes index by index, so the wanted entries are put in ascending key
    // order. If the held entries came in another order, the result would be a needless rewrite,
    // not a wrong value.
    std::sort(tWanted.begin(), ptEnd,
              [](const SSTATENTRY& a, const SSTATENTRY& b) { return a.nKey < b.nKey; });
    // One slot more than can be wanted, so that a list with a surplus stat shows a different count
    // and is not cut down to an equal one.
    std::array<SSTATENTRY, SATTACKSTATS::MAX_SETS + 1> tHeld{};
    const int32_t nHeld = StatsCopyListStats(ptList, tHeld.data(), static_cast<int32_t>(tHeld.size()));
    if (nHeld != nWanted)
    {
        return false;
    }
    for (int nIndex = 0; nIndex < nWanted; ++nIndex)
    {
        const SSTATENTRY& tHas = tHeld[static_cast<size_t>(nIndex)];
        const SSTATENTRY& tWants = tWanted[static_cast<size_t>(nIndex)];
        if (tHas.nKey != tWants.nKey || tHas.nValue != tWants.nValue)
        {
            return false;
        }
    }
    return true;
}

// The scaled group a mode reads its attack values from.
struct SATTACKGROUP
{
    uint32_t dwMask;
    // Pointers to members let MonsterSetAttackStats read the right pair of columns without
    // branching on the mode again.
    int32_t SMONSCALEDSTATS::*pnMin;
    int32_t SMONSCALEDSTATS::*pnMax;
};

// Casting and the first skill mode share one group. Modes not named here, including those that are
// no attack, fall back to the first attack's group, so the result is usable for any mode.
SATTACKGROUP sGroupOfMode(int32_t eMode)
{
    if (eMode == MONMODE_ATTACK2)
    {
        return {MONSCALED_ATTACK2, &SMONSCALEDSTATS::nA2MinD, &SMONSCALEDSTATS::nA2MaxD};
    }
    if (eMode == MONMODE_CAST || eMode == MONMODE_SKILL1)
    {
        return {MONSCALED_SKILL1, &SMONSCALEDSTATS::nS1MinD, &SMONSCALEDSTATS::nS1MaxD};
    }
    return {MONSCALED_ATTACK1, &SMONSCALEDSTATS::nA1MinD, &SMONSCALEDSTATS::nA1MaxD};
}

// Turns one element slot into up to three recorded stats. The values arrive with the bonus already
// added; the factors of the type are applied here.
void sSetElement(HUNIT hMonster, SATTACKSTATS* ptList, int32_t nType, int32_t nMin, int32_t nMax,
                 int32_t nLength)
{
    if (nType == sgcElementDrawn)
    {
        // A draw of 0 to 4 becomes type 1 to 5. It advances the monster's seed, and it has to come
        // before the table lookup because row 10 holds no stats.
        nType = static_cast<int32_t>(SeedRandomRange(&hMonster->tSeed, 5)) + 1;
        if (nLength == 0)
        {
            nLength = sgcDrawnLengthDefault;
        }
    }
    // Type 0 means no element. The test also protects the array index below from types the table
    // does not cover.
    if (nType <= 0 || nType >= sgcNumElementTypes)
    {
        return;
    }
    const SMONELEMENT& tElement = sgcElements[static_cast<size_t>(nType)];
    sSetStat(ptList, tElement.nMinStat, sScale(nMin, tElement.nDamageFactor, 1));
    sSetStat(ptList, tElement.nMaxStat, sScale(nMax, tElement.nDamageFactor, 1));
    sSetStat(ptList, tElement.nLengthStat, sScale(nLength, tElement.nLengthFactor, 1));
}

// Server do functions the use test knows.
constexpr int32_t sgcDoFuncLeapA = 77;
constexpr int32_t sgcDoFuncLeapB = 78;
constexpr int32_t sgcDoFuncPointNear = 67;
constexpr uint32_t sgcUnitFlagTargetable = 0x2;
// Collision bits that make a spot unfit for the monster to stand on. They include those of
// sgcMaskLine and add 0x3000.
constexpr uint32_t sgcMaskPlace = 0x3C01;
constexpr uint32_t sgcMaskLine = 0xC01;
// Differs from sgcMaskLine in two bits: 0x400 does not block this line, while 0x4 does.
constexpr uint32_t sgcMaskLineLow = 0x805;

// Flags are packed 32 to a word: flag 37 is bit 5 of word 1. The number must not be negative or
// lie beyond the row's flag words.
bool sSkillHasFlag(const SSKILLSTATS* ptSkill, int32_t nFlag)
{
    return ((ptSkill->dwFlags[nFlag / 32] >> (nFlag % 32)) & 1u) != 0;
}

// Uses the collision pattern of the monster that wants to stand there, not that of a unit already
// at the point.
bool sIsBlockedFor(HUNIT hMonster, HROOM hRoom, int32_t nX, int32_t nY)
{
    return CollisionIsBlockedWithPattern(hRoom, nX, nY, PathGetUnitCollisionPattern(hMonster),
                                         sgcMaskPlace) != 0;
}

// The line starts at the monster's present position and room, so the answer holds only until it
// moves.
bool sLineClear(HUNIT hMonster, int32_t nX, int32_t nY, uint32_t dwMask)
{
    return SkillsIsLineClear(UnitGetPosX(hMonster), UnitGetPosY(hMonster), nX, nY, UnitGetRoom(hMonster),
                             dwMask) != 0;
}

// The room among the monster's room and its near rooms that holds the point,
// when it is not in town; else null.
HROOM sRoomOutOfTown(HUNIT hMonster, int32_t nX, int32_t nY)
{
    HROOM hRoom = CollisionFindRoomAt(UnitGetRoom(hMonster), nX, nY);
    return hRoom != nullptr && !DungeonIsRoomInTown(hRoom) ? hRoom : nullptr;
}

// A leap past the target: the point mirrored through it, moved to a free
// spot of the monster's size, reachable in a straight line.
bool sCanLeapPast(HUNIT hMonster, HUNIT hTarget)
{
    if (hTarget == nullptr || MonsterIsDead(hTarget) || UnitGetRoom(hTarget) == nullptr)
    {
        return false;
    }
    // With the monster at 10, 20 and the target at 13, 18 the mirrored point is 16, 16. The search
    // below may move tSpot, so the later tests look at the moved point.
    SCOLLISIONPOINT tSpot{2 * UnitGetPosX(hTarget) - UnitGetPosX(hMonster),
                          2 * UnitGetPosY(hTarget) - UnitGetPosY(hMonster)};
    HROOM hRoom =
        CollisionGetFreeCoordinate(UnitGetRoom(hTarget), &tSpot, UnitGetSizeX(hMonster), sgcMaskPlace, 0);
    // The null test must stay first, as the room is used by the tests after it. The spot has to be
    // outside town, fit the monster and be reachable.
    return hRoom != nullptr && !DungeonIsRoomInTown(hRoom) &&
           !sIsBlockedFor(hMonster, hRoom, tSpot.nX, tSpot.nY) &&
           sLineClear(hMonster, tSpot.nX, tSpot.nY, sgcMaskLine);
}

} // namespace

// Returns a bonus in 128ths, the form sAddBonus expects. The lowest difficulty, a monster with a
// non-zero alignment and a single player all give 0.
int32_t MonsterGetDamageBonus(SGAMEDATA* ptGame, HUNIT hMonster)
{
    if (ptGame == nullptr || ptGame->bDifficulty == 0 || StatsGetUnitStat(hMonster, STAT_ALIGNMENT, 0) != 0)
    {
        return 0;
    }
    // A missing or zero player count is taken as one player.
    const int32_t n = std::max(StatsGetUnitStat(hMonster, STAT_PLAYER_COUNT, 0), 1);
    if (n == 1)
    {
        return 0;
    }
    // Grows by 8 for each player up to 56 at eight. The second formula also gives 56 at nine and
    // then goes on in steps of 8, so ten players give 64.
    return n <= 8 ? 8 * (n - 1) : 8 * n - 16;
}

// Adds the monster's skill damage to the scaled columns of the mode, adjusts the sums for the
// game, then adds the element slots tied to that mode. Element chances and drawn types use the
// monster's seed, so reordering the steps changes later rolls.
void MonsterSetAttackStats(HUNIT hMonster, int32_t eMode)
{
    const SMONSTERSTATS* ptRow = sRow(hMonster);
    SGAMEDATA* ptGame = hMonster != nullptr ? hMonster->ptGame : nullptr;
    if (ptRow == nullptr || ptGame == nullptr)
    {
        return;
    }
    SMONSKILLDAMAGE tSkill{};
    SkillsGetMonsterSkillDamage(hMonster, &tSkill);
    // Checked before the element draws below, so a monster without the list leaves here without
    // using its seed for them.
    SSTATLIST* ptAttackList = StatsGetListByFlags(hMonster, sgcAttackListFlags);
    if (ptAttackList == nullptr)
    {
        return;
    }
    // Worked out first (with the same draws), then written only when they differ.
    SATTACKSTATS tStats;
    SATTACKSTATS* ptList = &tStats;

    const int32_t nBonus = MonsterGetDamageBonus(ptGame, hMonster);
    const bool bExpansion = ptGame->dwExpansion != 0;
    // Used as an index into nElPct, so it is held within the known difficulties.
    const int32_t nDifficulty = std::clamp<int32_t>(ptGame->bDifficulty, 0, NUM_DIFFICULTIES - 1);
    const int32_t nLevel = StatsGetUnitStat(hMonster, STAT_LEVEL, 0);
    // Either a non-zero game type or a ladder game selects the alternative level columns.
    const BOOL bAltColumns = ptGame->bGameType != 0 || ptGame->dwLadder != 0;

    const SATTACKGROUP tGroup = sGroupOfMode(eMode);
    SMONSCALEDSTATS tScaled{};
    DataTablesGetScaledMonStats(hMonster->nClass, bAltColumns, nDifficulty, nLevel, tGroup.dwMask, &tScaled);
    // Skill damage and column value are added in 64 bits and then clamped, since both may be
    // large.
    int32_t nMin = sClampToInt(static_cast<int64_t>(tSkill.nMinDamage) + tScaled.*tGroup.pnMin);
    int32_t nMax = sClampToInt(static_cast<int64_t>(tSkill.nMaxDamage) + tScaled.*tGroup.pnMax);
    int32_t nRating = sClampToInt(static_cast<int64_t>(tSkill.nAttackRating) + tScaled.nToHit);

    // Applies outside the expansion and above the lowest difficulty: damage of 60 falls to 50 and
    // a rating of 60 to 40. The bonus below needs the expansion, so one monster cannot get both
    // changes.
    if (!bExpansion && nDifficulty > 0 && ptRow->nAlign != 1)
    {
        nMin = sScale(nMin, 10, 12);
        nMax = sScale(nMax, 10, 12);
        nRating = sScale(nRating, 10, 15);
    }
    if (bExpansion && nBonus != 0)
    {
        nMin = sAddBonus(nMin, nBonus);
        nMax = sAddBonus(nMax, nBonus);
        nRating = sAddBonus(nRating, nBonus);
    }
    sSetStat(ptList, STAT_MIN_DAMAGE, nMin);
    sSetStat(ptList, STAT_MAX_DAMAGE, nMax);
    sSetStat(ptList, STAT_ATTACK_RATING, nRating);

    for (int32_t nElement = 0; nElement < NUM_MONSTER_ELEMENTS; ++nElement)
    {
        const int32_t nPercent = ptRow->nElPct[nElement][nDifficulty];
        // Slots of other modes and slots with no chance are left before the draw, so they do not
        // advance the seed.
        if (ptRow->nElMode[nElement] != eMode || nPercent == 0)
        {
            continue;
        }
        // A chance of 30 passes on draws 0 to 29. At 100 or more the element is certain and
        // nothing is drawn.
        if (nPercent < 100 && static_cast<int32_t>(SeedRandomRange(&hMonster->tSeed, 100)) >= nPercent)
        {
            continue;
        }
        SMONSCALEDSTATS tElement{};
        // The element masks must be consecutive bits for this shift to select the slot. The struct
        // is fresh in each round, so no values carry over from another slot.
        DataTablesGetScaledMonStats(hMonster->nClass, bAltColumns, nDifficulty, nLevel,
                                    MONSCALED_ELEMENT1 << nElement, &tElement);
        // The length grows with the player bonus as well as the damage.
        if (bExpansion && nBonus != 0)
        {
            tElement.nElMinD = sAddBonus(tElement.nElMinD, nBonus);
            tElement.nElMaxD = sAddBonus(tElement.nElMaxD, nBonus);
            tElement.nElDur = sAddBonus(tElement.nElDur, nBonus);
        }
        sSetElement(hMonster, ptList, ptRow->nElType[nElement], tElement.nElMinD, tElement.nElMaxD,
                    tElement.nElDur);
    }
    if (sListHolds(ptAttackList, tStats))
    {
        return;
    }
    // Clearing first removes stats the new mode does not set, such as an element that belonged to
    // the previous attack.
    StatsClearList(ptAttackList);
    for (int nSet = 0; nSet < tStats.nSets; ++nSet)
    {
        const SSTATENTRY& tSet = tStats.tSets[static_cast<size_t>(nSet)];
        StatsSetListStat(ptAttackList, tSet.nKey, tSet.nValue, 0);
    }
}

// The hit is rolled first and its result flags travel in the damage record to the queue. Without a
// path target nothing is rolled or queued.
void MonsterDoMeleeHit(SGAMEDATA* ptGame, HUNIT hMonster)
{
    HUNIT hTarget = SUnitGetPathTarget(ptGame, hMonster);
    if (hTarget == nullptr)
    {
        return;
    }
    SDAMAGE tDamage{};
    tDamage.wResultFlags = SUnitDmgRollHit(ptGame, hMonster, hTarget, 0, 0);
    SUnitDmgQueueHit(ptGame, hMonster, hTarget, &tDamage, 0x80);
}

void MonsterApplyCritical(HUNIT hMonster, HUNIT hTarget, SDAMAGE* ptDamage)
{
    const SMONSTERSTATS* ptRow = sRow(hMonster);
    if (ptRow == nullptr || ptDamage == nullptr)
    {
        return;
    }
    // A chance of 0 draws nothing and leaves the seed alone; a chance of 15 succeeds on draws 0 to
    // 14.
    if (ptRow->nCrit != 0 && static_cast<int32_t>(SeedRandomRange(&hMonster->tSeed, 100)) < ptRow->nCrit)
    {
        // Doubles these six parts in place and leaves the other fields of the record as they were.
        // A part too large to double stops at INT32_MAX.
        for (int32_t* pnPart : {&ptDamage->nPhysical, &ptDamage->nFire, &ptDamage->nLightning,
                                &ptDamage->nMagic, &ptDamage->nCold, &ptDamage->nPoison})
        {
            *pnPart = sClampToInt(static_cast<int64_t>(*pnPart) * 2);
        }
    }
    if (hTarget != nullptr && !SUnitDmgSetHitFlags(ptDamage, sgcHitClassCritical))
    {
        UnitSetStateStat(hTarget, sgcCriticalOverlay, 0);
    }
}

// Adds a stun to a knockback that has already been decided, so it must run after the result flags
// are set. The base id is compared, not the class itself, and a frozen monster adds nothing.
void MonsterAdjustDamageFlags(HUNIT hMonster, SDAMAGE* ptDamage)
{
    if (ptDamage != nullptr && (ptDamage->wResultFlags & sgcResultKnockback) != 0 &&
        MonsterGetBaseId(hMonster) == MONSTER_CRAG_LEAPER && !StatsGetState(hMonster, STATE_FROZEN))
    {
        ptDamage->wResultFlags |= sgcResultStun;
    }
}

// The flag is looked up on the victim, not on the killer. A missing unit on either side means no
// award.
void MonsterGrantKillExperience(HUNIT hKiller, HUNIT hVictim, SGAMEDATA* ptGame)
{
    if (hKiller != nullptr && hVictim != nullptr && (hVictim->dwFlags & sgcUnitFlagNoKillExperience) == 0)
    {
        SUnitDmgAwardKillExperience(ptGame, hKiller, hVictim);
    }
}

// Gives life as 0 to 128, where 128 is full. A null unit, a maximum below one point and life at or
// above the maximum all count as full.
int32_t MonsterGetLifeScale(HUNIT hUnit)
{
    if (hUnit == nullptr)
    {
        return 128;
    }
    // Whole points; a life at or below 0 is 0 rather than a wrapped byte.
    const int64_t llMax = StatsGetMaxLife(hUnit) >> 8;
    // Life is kept in 256ths. With 300 of 2560 this is 1 of 10 points, which gives 12; below one
    // whole point the scale is 0 although some life remains.
    const int64_t llLife = StatsGetUnitStat(hUnit, STAT_LIFE, 0) >> 8;
    if (llMax <= 0 || llLife >= llMax)
    {
        return 128;
    }
    return llLife <= 0 ? 0 : static_cast<int32_t>(llLife * 128 / llMax);
}

// The first rule that matches the skill decides, so the order of the tests matters. A skill that
// matches none of them may be used.
BOOL MonsterCheckSkillUse(SGAMEDATA* ptGame, HUNIT hMonster, const SMONSTERSKILLUSE* ptUse)
{
    const SSKILLSTATS* ptSkill = ptUse != nullptr ? DataTablesGetSkillStats(ptUse->nSkill) : nullptr;
    if (ptSkill == nullptr || hMonster == nullptr || ptUse->nSkill == SKILL_DORMANT_GAZE ||
        UnitGetRoom(hMonster) == nullptr)
    {
        return 0;
    }
    HUNIT hTarget = ptUse->hTarget;
    const int32_t nX = ptUse->nX;
    const int32_t nY = ptUse->nY;
    // Comes before the tests by skill, so a skill with this flag is judged by the target's place
    // alone. The monster itself must fit where the target stands.
    if (sSkillHasFlag(ptSkill, SKILLFLAG_TGTPLACECHECK))
    {
        return hTarget != nullptr && (hTarget->dwFlags & sgcUnitFlagTargetable) != 0 &&
               UnitGetRoom(hTarget) != nullptr &&
               !sIsBlockedFor(hMonster, UnitGetRoom(hTarget), UnitGetPosX(hTarget), UnitGetPosY(hTarget));
    }
    if (ptUse->nSkill == SKILL_LATCH_ON)
    {
        return hTarget != nullptr;
    }
    if (ptSkill->nSrvDoFunc == sgcDoFuncLeapA || ptSkill->nSrvDoFunc == sgcDoFuncLeapB)
    {
        return sCanLeapPast(hMonster, hTarget);
    }
    if (ptUse->nSkill == SKILL_CALL_KIN)
    {
        // The wall must fit around the target: a test placement only.
        return hTarget != nullptr && MonSpawnSpecialClass(ptGame, UnitGetRoom(hTarget), hTarget,
                                                          MONSTER_CLOSING_WALL, MONSPAWN_TEST);
    }
    // This skill needs a free spot at the point as well as a clear line. The two rules after it
    // ask for the line and a room out of town, but not for a free spot.
    if (ptUse->nSkill == SKILL_SCATTER)
    {
        HROOM hRoom = sRoomOutOfTown(hMonster, nX, nY);
        return hRoom != nullptr && !sIsBlockedFor(hMonster, hRoom, nX, nY) &&
               sLineClear(hMonster, nX, nY, sgcMaskLine);
    }
    if (ptSkill->nSrvDoFunc == sgcDoFuncPointNear)
    {
        return sRoomOutOfTown(hMonster, nX, nY) != nullptr && sLineClear(hMonster, nX, nY, sgcMaskLine);
    }
    // Same rule as above with the other line mask, so different obstacles stop it.
    if (ptUse->nSkill == SKILL_BURROW_LEAP)
    {
        return sRoomOutOfTown(hMonster, nX, nY) != nullptr && sLineClear(hMonster, nX, nY, sgcMaskLineLow);
    }
    return 1;
}

// Returns the mode to start in and, as a side effect, selects the resurrect skill. Without
// bSetSkill, or for a unit that is no monster, the result is the neutral mode and no skill is
// touched.
int32_t MonsterGetResurrectMode(HUNIT hUnit, BOOL bSetSkill)
{
    const SMONSTERSTATS2* ptRow2 = bSetSkill && hUnit != nullptr && hUnit->eType == UNIT_MONSTER
                                       ? MonsterGetStats2Row(hUnit->nClass)
                                       : nullptr;
    if (ptRow2 == nullptr)
    {
        return MONMODE_NEUTRAL;
    }
    if (ptRow2->nResurrectSkill != 0)
    {
        HSKILL hSkill = SkillsGetSkillById(hUnit, ptRow2->nResurrectSkill);
        // A monster that lacks the skill keeps its used skill; the mode from the row is still
        // returned.
        if (hSkill != nullptr)
        {
            UnitSetUsedSkill(hUnit, hSkill);
        }
    }
    // An unset (negative) mode column counts as no mode.
    return ptRow2->nResurrectMode >= 0 && ptRow2->nResurrectMode < NUM_MONSTERMODES ? ptRow2->nResurrectMode
                                                                                    : MONMODE_NEUTRAL;
}
