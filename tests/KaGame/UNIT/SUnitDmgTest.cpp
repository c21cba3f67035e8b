// Damage: the overflow-safe percentages, the attacker's rolls, resistances
// and absorption, the hit chance and blocks, the resolution with its timed
// states, reactions, queued hits, and the experience of a kill.
#include <gtest/gtest.h>

#include <vector>

#include "KaCommon/DATATBLS/CharStats.h"
#include "KaCommon/DATATBLS/Hirelings.h"
#include "KaCommon/DATATBLS/MonStats.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DATATBLS/Skills.h"
#include "KaCommon/DATATBLS/States.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/Ai/AiServices.h"
#include "KaGame/GAME/Arena.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/PLAYER/PlayerServices.h"
#include "KaGame/UNIT/Party.h"
#include "KaGame/UNIT/SUnit.h"
#include "KaGame/UNIT/SUnitDmg.h"
#include "support/ScopedRow.h"
#include "tests/KaGame/UNIT/ServerUnitFixture.h"

namespace
{

// Life, mana and damage count in 1/256 of a point, so 1000 points are stored as 256000. Lengths
// such as stun or cold are plain numbers and aren't multiplied by this.
constexpr int32_t kPoint = 256;

// Sets up opposing units for the damage tests. Foe and Hero place units on hostile sides with a
// known life, Set and Stat write and read single stats, and Resist and Frames show what a hit
// leaves behind. Life is given in whole points, while Set and Stat work on the stored values.
class SUnitDmgTest : public katest::ServerUnitFixture
{
protected:
    // The level is a parameter so that a derived fixture can run the same helpers in a town. The
    // row's guard is made in the initialiser list, before the body changes the row.
    explicit SUnitDmgTest(int32_t nLevel = LEVEL_THORNFIELD)
        : ServerUnitFixture(3, 1, nLevel),
          m_tHirelingRow(const_cast<SMONSTERSTATS*>(DataTablesGetMonStats(MONSTER_GUARD_HIRELING)))
    {
        // The bundled hireling class is switched on for these tests.
        m_tHirelingRow->dwFlags |= (1u << MONSTATSFLAG_ENABLED) | (1u << MONSTATSFLAG_KILLABLE);
        m_tHirelingRow->nVelocity = 5;
    }
    katest::ScopedRow<SMONSTERSTATS> m_tHirelingRow;

    // A monster of the monsters' side with life, and a player with life.
    HUNIT Foe(int32_t nClass = MONSTER_THRALL, int32_t nLife = 1000)
    {
        HUNIT hUnit = Place(UNIT_MONSTER, nClass);
        // Without opposite alignments a Hero and a Foe would not be hostile, which the tests of
        // landed hits rely on.
        SUnitSetAlignment(hUnit, ALIGNMENT_EVIL, 0);
        SetLife(hUnit, nLife);
        return hUnit;
    }
    HUNIT Hero(int32_t nLife = 1000)
    {
        HUNIT hUnit = Player();
        SUnitSetAlignment(hUnit, ALIGNMENT_GOOD, 0);
        SetLife(hUnit, nLife);
        return hUnit;
    }
    static void SetLife(HUNIT hUnit, int32_t nPoints)
    {
        // The maximum goes first, so the life written next already fits under it.
        StatsSetUnitStat(hUnit, STAT_MAX_LIFE, nPoints * kPoint, 0);
        StatsSetUnitStat(hUnit, STAT_LIFE, nPoints * kPoint, 0);
    }
    static bool IsPlayerTarget(HUNIT hUnit) { return UnitGetType(hUnit) == UNIT_PLAYER; }
    static int32_t Stat(HUNIT hUnit, int32_t nStat) { return StatsGetUnitStat(hUnit, nStat, 0); }
    static void Set(HUNIT hUnit, int32_t nStat, int32_t nValue) { StatsSetUnitStat(hUnit, nStat, nValue, 0); }

    // The parts left of a record after resistances.
    SDAMAGE Resist(HUNIT hAttacker, HUNIT hTarget, SDAMAGE tDamage)
    {
        // Works on a by-value copy, so the caller's record stays unresisted and can be used again.
        SUnitDmgApplyResistances(m_ptGame, hAttacker, hTarget, &tDamage);
        return tDamage;
    }
    // Frames until the state's list expires, or -1 if the unit has no list for that state, which
    // no expected length here equals.
    int32_t Frames(HUNIT hUnit, int32_t nState)
    {
        SSTATLIST* ptList = StatsGetListByState(hUnit, nState);
        return ptList != nullptr ? StatsGetListExpireFrame(ptList) - static_cast<int32_t>(m_ptGame->dwFrame)
                                 : -1;
    }
};

TEST(SUnitDmgPercentTest, EveryBranchOfThePercentAndScaleRules)
{
    struct SCase
    {
        int32_t (*pfn)(int32_t, int32_t);
        int32_t nValue;
        int32_t nFactor;
        int32_t nExpected;
    };
    // Dividing first loses the remainder: 2000000 / 1024 is 1953, and 1953 x 512 is 999936, 64
    // short of the exact half. With 128 the division is even (15625), so the result is exactly
    // 1000000. A large factor is cut in the same way: 70000 / 256 is 273, which gives 273000.
    const SCase kCases[] = {
        {SUnitDmgPercent, 2000000, 33, 660000},         // large value: divided first
        {SUnitDmgPercent, 1000, 70000, 700000},         // large percent: divided first
        {SUnitDmgPercent, 1000000, 150, 1500000},       // 64-bit product
        {SUnitDmgPercent, -1000, 33, -330},             // toward zero
        {SUnitDmgPercent, 2000000000, 1000, INT32_MAX}, // saturates
        {SUnitDmgScale1024, 2000000, 512, 999936},      // (v / 1024) x p
        {SUnitDmgScale1024, 1000, 70000, 68000},        // v x (p / 1024)
        {SUnitDmgScale1024, 1000, 512, 500},
        {SUnitDmgScale256, 2000000, 128, 999936},
        {SUnitDmgScale256, 1000, 70000, 273000},
        {SUnitDmgScale256, -1000, 128, -500},
        {SUnitDmgScale128, 2000000, 64, 1000000},
        {SUnitDmgScale128, 1000, 70000, 546000},
        {SUnitDmgScale128, 1000, 64, 500},
    };
    for (const SCase& tCase : kCases)
    {
        EXPECT_EQ(tCase.pfn(tCase.nValue, tCase.nFactor), tCase.nExpected)
            << tCase.nValue << " " << tCase.nFactor;
    }
}

TEST_F(SUnitDmgTest, ABareHandedRollIsOneToTwoPointsAndAPercentSumStopsAtMinus90)
{
    HUNIT hHero = Hero();
    // The seed isn't fixed here, so the rolls are checked against their range and not against
    // exact values.
    for (int nRoll = 0; nRoll < 200; ++nRoll)
    {
        const int32_t nPlain = SUnitDmgRollWeaponDamage(hHero, 1, nullptr, 0, 0, 0, 0, 128);
        EXPECT_GE(nPlain, kPoint);
        EXPECT_LT(nPlain, 2 * kPoint);
        // A sum of -200 percent counts as -90. The lowest roll of 256 then loses 230 (256 x 90 /
        // 100, rounded down) and leaves 26, so a roll can't fall to zero or below.
        const int32_t nCut = SUnitDmgRollWeaponDamage(hHero, 1, nullptr, 0, 0, -200, 0, 128);
        EXPECT_GE(nCut, kPoint - SUnitDmgPercent(kPoint, 90));
        EXPECT_LT(nCut, 2 * kPoint - SUnitDmgPercent(2 * kPoint, 90));
    }
}

TEST_F(SUnitDmgTest, HalfAScaleHalvesEveryAddedPartAndZeroIsFull)
{
    HUNIT hHero = Hero();
    HUNIT hFoe = Foe();
    const int32_t kAdded[][3] = {{48, 49, 0}, {50, 51, 0}, {54, 55, 0}, {52, 53, 0}};
    for (const auto& tStats : kAdded)
    {
        // Both stats of a pair get the same value, so the added element has no spread and comes
        // out at exactly 40 points.
        Set(hHero, tStats[0], 40);
        Set(hHero, tStats[1], 40);
    }
    Set(hHero, 66, 30); // stun length
    const auto sRoll = [&](int32_t bScale)
    {
        // Seeding anew before each roll makes the physical part the same in all three calls;
        // without it the comparisons below could not be exact.
        SeedSet(&hHero->tSeed, 7, 9);
        SDAMAGE tDamage{};
        SUnitDmgRollAttackDamage(m_ptGame, hHero, hFoe, &tDamage, 0, bScale);
        return tDamage;
    };
    // The scale is in 128ths: 128 is full, 64 is half, and 0 also means full rather than no
    // damage. Fire is 40 x 256 = 10240 at full scale and 5120 at half.
    const SDAMAGE tFull = sRoll(128);
    const SDAMAGE tZero = sRoll(0);
    const SDAMAGE tHalf = sRoll(64);
    EXPECT_EQ(tFull.nFire, 40 * kPoint);
    // The stun length is in the list because the scale cuts it along with the damage parts.
    for (int32_t SDAMAGE::*pnPart : {&SDAMAGE::nFire, &SDAMAGE::nLightning, &SDAMAGE::nCold, &SDAMAGE::nMagic,
                                     &SDAMAGE::nPhysical, &SDAMAGE::nStunLength})
    {
        EXPECT_EQ(tZero.*pnPart, tFull.*pnPart);
        EXPECT_EQ(tHalf.*pnPart, tFull.*pnPart / 2);
    }
    // The record started out zeroed, so the roll itself has set this flag.
    EXPECT_NE(tFull.dwAttackFlags & DAMAGEFLAG_ATTACK, 0u);
}

TEST_F(SUnitDmgTest, ResistancesByTargetKindDifficultyAndPierce)
{
    HUNIT hHero = Hero();
    HUNIT hFoe = Foe();
    HUNIT hHireling = Foe(MONSTER_GUARD_HIRELING);
    HUNIT hVictim = Hero();
    struct SCase
    {
        const char* szName;
        HUNIT hTarget;
        int32_t nResistStat;
        int32_t nResist;
        int32_t nMaxStat;
        int32_t nMax;
        int32_t nPierceStat;
        int32_t nPierce;
        uint8_t bDifficulty;
        uint32_t dwExpansion;
        // Picks the part of the record that the case fills and checks, so one loop serves every
        // element.
        int32_t SDAMAGE::*pnPart;
        int32_t nTakenPercent;
    };
    // Read from the table, so the expansion case follows the bundled data. The 80 it is compared
    // with is the usual cap of 75 plus the 5 set as the player's maximum bonus.
    const int32_t nHellPenalty = DataTablesGetDifficultyLevel(2)->nResistPenalty;
    // For monsters and hirelings the cap stays 75 even with 10 in the maximum stat: 110 less a
    // pierce of 30 is 80, cut to 75, so 25 percent gets through. At 100 the same pierce leaves 70,
    // and 30 percent gets through. At the other end a resistance of -150 counts as -100, which
    // doubles the damage.
    const SCase kCases[] = {
        {"player, classic hell", hVictim, 39, 100, 40, 5, 333, 0, 2, 0, &SDAMAGE::nFire, 50},
        {"player, expansion hell", hVictim, 39, 100, 40, 5, 333, 0, 2, 1, &SDAMAGE::nFire,
         100 - std::min(100 + nHellPenalty, 80)},
        {"plain monster, cold 120", hFoe, 43, 120, 44, 0, 335, 0, 0, 0, &SDAMAGE::nCold, 25},
        {"plain monster, pierce on 110", hFoe, 41, 110, 42, 10, 334, 30, 0, 0, &SDAMAGE::nLightning, 25},
        {"hireling, pierce on 110: 80 before the cap", hHireling, 41, 110, 42, 10, 334, 30, 0, 0,
         &SDAMAGE::nLightning, 25},
        {"hireling, pierce on 100", hHireling, 41, 100, 42, 0, 334, 30, 0, 0, &SDAMAGE::nLightning, 30},
        {"plain monster, -150", hFoe, 39, -150, 40, 0, 333, 0, 0, 0, &SDAMAGE::nFire, 200},
    };
    for (const SCase& tCase : kCases)
    {
        m_ptGame->bDifficulty = tCase.bDifficulty;
        m_ptGame->dwExpansion = tCase.dwExpansion;
        Set(tCase.hTarget, tCase.nResistStat, tCase.nResist);
        Set(tCase.hTarget, tCase.nMaxStat, tCase.nMax);
        // The attacker is the hero or the foe depending on the target, so both get the pierce.
        Set(hHero, tCase.nPierceStat, tCase.nPierce);
        Set(hFoe, tCase.nPierceStat, tCase.nPierce);
        SDAMAGE tDamage{};
        tDamage.*tCase.pnPart = 1000 * kPoint;
        // A monster hits players: two players would scale by 17 percent.
        const SDAMAGE tLeft = Resist(IsPlayerTarget(tCase.hTarget) ? hFoe : hHero, tCase.hTarget, tDamage);
        // The part starts at 1000 points, so each percent taken is 10 points; 25 percent leaves
        // 250 x 256.
        EXPECT_EQ(tLeft.*tCase.pnPart, 10 * tCase.nTakenPercent * kPoint) << tCase.szName;
        EXPECT_EQ(tLeft.nTotal, tLeft.*tCase.pnPart) << tCase.szName;
        // The targets are shared between the cases. A resistance, maximum or pierce left behind
        // would add to the next case that uses another stat.
        Set(tCase.hTarget, tCase.nResistStat, 0);
        Set(tCase.hTarget, tCase.nMaxStat, 0);
        Set(hHero, tCase.nPierceStat, 0);
        Set(hFoe, tCase.nPierceStat, 0);
    }
}

// The charges a progressive skill builds up on its owner give the stats of
// its charge list; none of them may be read as the owner's pierce, so a foe's
// resistances take their whole share whatever the owner holds. Every bundled
// progressive skill at three charges, each element against half resistance.
TEST_F(SUnitDmgTest, NoBundledProgressiveSkillsChargesPierceAResistance)
{
    HUNIT hHero = Hero();
    HUNIT hFoe = Foe();
    int32_t SDAMAGE::*const kParts[] = {&SDAMAGE::nFire, &SDAMAGE::nLightning, &SDAMAGE::nCold,
                                        &SDAMAGE::nPoison};
    for (const int32_t nResist :
         {STAT_FIRE_RESIST, STAT_LIGHTNING_RESIST, STAT_COLD_RESIST, STAT_POISON_RESIST})
    {
        // Half resistance turns 1000 points into 500. Any pierce read from the charges would leave
        // more than that.
        Set(hFoe, nResist, 50);
    }
    int32_t nChecked = 0;
    for (int32_t nSkill = 0; nSkill < sgtDataTables.nSkillStats; ++nSkill)
    {
        const SSKILLSTATS* ptSkill = DataTablesGetSkillStats(nSkill);
        // Without a state or a first stat there is no charge list to build, so such a skill is
        // passed over.
        if (!DataTablesTestSkillFlag(nSkill, SKILLFLAG_PROGRESSIVE) || ptSkill->nAuraState < 0 ||
            ptSkill->nAuraStat[0] < 0)
        {
            continue;
        }
        // The charge list as the progressive skills leave it: the count, the
        // skill and its level, and what each charge adds.
        SSTATLIST* ptList = StatsAllocList(m_ptGame->hMemPool, 0, 0, UNIT_PLAYER, UnitGetId(hHero));
        StatsSetListState(ptList, ptSkill->nAuraState);
        StatsSetListStat(ptList, ptSkill->nAuraStat[0], 3, 0);
        StatsSetListStat(ptList, STAT_STATE_SKILL_ID, nSkill, 0);
        StatsSetListStat(ptList, STAT_STATE_SKILL_LEVEL, 20, 0);
        // The second stat is optional. Its 60 is larger than the foe's resistance of 50, so it
        // would show clearly if it were taken for pierce.
        if (ptSkill->nAuraStat[1] >= 0)
        {
            StatsSetListStat(ptList, ptSkill->nAuraStat[1], 60, 0);
        }
        // The list and the state bit are kept separately, so both are set here and both are undone
        // after the checks.
        StatsAttachList(hHero, ptList, 1);
        StatsSetState(hHero, ptSkill->nAuraState, 1);
        for (int32_t SDAMAGE::*pnPart : kParts)
        {
            SDAMAGE tDamage{};
            tDamage.*pnPart = 1000 * kPoint;
            EXPECT_EQ(Resist(hHero, hFoe, tDamage).*pnPart, 500 * kPoint)
                << "skill " << nSkill << ": its charges change the foe's resistance";
        }
        // Takes the charges off the hero before the next skill; otherwise the stats of several
        // skills would mix and a failure would name the wrong one.
        StatsFreeList(ptList);
        StatsSetState(hHero, ptSkill->nAuraState, 0);
        ++nChecked;
    }
    // Guards against an empty pass: if the filter above skipped every skill, the loop would
    // succeed without checking anything.
    EXPECT_GE(nChecked, 5);
}

TEST_F(SUnitDmgTest, AbsorptionStopsAt75PercentAndHeals)
{
    HUNIT hHero = Hero();
    HUNIT hFoe = Foe();
    Set(hFoe, 142, 90); // fire absorb percent
    Set(hFoe, 39, 0);   // no fire resistance
    SDAMAGE tDamage{};
    tDamage.nFire = 1000 * kPoint;
    const SDAMAGE tLeft = Resist(hHero, hFoe, tDamage);
    // The 90 percent is cut to 75, so 750 of the 1000 points are absorbed and 250 remain.
    EXPECT_EQ(tLeft.nAbsorbed, 750 * kPoint);
    EXPECT_EQ(tLeft.nFire, 250 * kPoint);
    SetLife(hFoe, 1000);
    // Low life under a high maximum leaves room for the healing and also shows the order. Healing
    // first gives 950 and then 700; hitting first would take 250 from 200 and kill.
    Set(hFoe, STAT_LIFE, 200 * kPoint);
    // Takes the unresisted record, not tLeft, so the absorption is worked out inside the call and
    // isn't applied twice.
    SDAMAGE tHit = tDamage;
    tHit.wResultFlags = HITFLAG_HIT;
    SUnitDmgResolveHit(m_ptGame, hHero, hFoe, 1, &tHit);
    EXPECT_EQ(Stat(hFoe, STAT_LIFE), (200 + 750 - 250) * kPoint); // healed first, then hit
}

TEST_F(SUnitDmgTest, PlayerAgainstPlayerTakesSeventeenPercentOfMultipliedPartsOnly)
{
    HUNIT hHero = Hero();
    HUNIT hVictim = Hero();
    SDAMAGE tDamage{};
    tDamage.nPhysical = 1000 * kPoint;
    tDamage.nCold = 100 * kPoint;
    tDamage.nColdLength = 100;
    tDamage.nPoisonLength = 75;
    const SDAMAGE tLeft = Resist(hHero, hVictim, tDamage);
    // 1000 x 17 / 100 is 170 and 100 x 17 / 100 is 17. The cold and poison lengths are not
    // multiplied, so they keep their values.
    EXPECT_EQ(tLeft.nPhysical, 170 * kPoint);
    EXPECT_EQ(tLeft.nCold, 17 * kPoint);
    EXPECT_EQ(tLeft.nColdLength, 100);
    EXPECT_EQ(tLeft.nPoisonLength, 75);
}

TEST_F(SUnitDmgTest, AConversionIntoAnUnknownElementLosesThePart)
{
    HUNIT hFoe = Foe();
    HUNIT hHero = Hero();
    struct SCase
    {
        uint8_t bType;
        int32_t SDAMAGE::*pnPart;
        int32_t nPart;
    };
    const SCase kCases[] = {
        {DMGCONVERT_FIRE, &SDAMAGE::nFire, 500 * kPoint},
        {DMGCONVERT_POISON, &SDAMAGE::nPoison, 500 * kPoint / 8},
        {7, nullptr, 0},
    };
    for (const SCase& tCase : kCases)
    {
        SDAMAGE tDamage{};
        // Keeps the roll from adding weapon damage, so the preset 1000 points are the only source
        // of the conversion.
        tDamage.dwAttackFlags = DAMAGEFLAG_NOWEAPONROLL;
        tDamage.nPhysical = 1000 * kPoint;
        tDamage.bConvertType = tCase.bType;
        tDamage.nConvertPercent = 50;
        SUnitDmgRollAttackDamage(m_ptGame, hFoe, hHero, &tDamage, 0, 128);
        // Half of the physical part leaves in every case, also for the type that no element takes
        // up; there the 500 points are simply gone.
        EXPECT_EQ(tDamage.nPhysical, 500 * kPoint);
        // Adding up all the elements also catches a part that lands in the wrong one. Poison
        // receives an eighth of the converted points: 128000 / 8 is 16000.
        const int64_t nElements = static_cast<int64_t>(tDamage.nFire) + tDamage.nLightning + tDamage.nMagic +
                                  tDamage.nCold + tDamage.nPoison;
        EXPECT_EQ(nElements, tCase.nPart) << static_cast<int>(tCase.bType);
        if (tCase.pnPart != nullptr)
        {
            EXPECT_EQ(tDamage.*tCase.pnPart, tCase.nPart);
        }
    }
}

TEST_F(SUnitDmgTest, HitChanceStaysWithin5And95AndTwoLevelZeroUnitsDivideByNothing)
{
    HUNIT hFoe = Foe();
    HUNIT hVictim = Hero();
    struct SCase
    {
        int32_t nRating;
        int32_t nDefense;
        int32_t nAttackerLevel;
        int32_t nTargetLevel;
        int nMinHits; // of 1000
        int nMaxHits;
    };
    // In the last case the ratings give 100 x 100 / (100 + 100) = 50 percent, and the levels scale
    // that by 2 x 10 / (10 + 30), which makes 25 percent or about 250 hits in 1000. With both
    // levels at 0 the divisor of that factor would be zero, so the factor is left out.
    const SCase kCases[] = {
        {0, 0, 0, 0, 900, 990},       // 100 before the clamp, no level factor
        {100000, 0, 1, 1, 900, 990},  // 95 at most
        {0, 100000, 1, 1, 20, 90},    // 5 at least
        {100, 100, 10, 30, 200, 300}, // 50 x 20 / 40
    };
    for (const SCase& tCase : kCases)
    {
        Set(hFoe, 19, tCase.nRating);
        Set(hVictim, STAT_DEFENSE, tCase.nDefense);
        Set(hFoe, STAT_LEVEL, tCase.nAttackerLevel);
        Set(hVictim, STAT_LEVEL, tCase.nTargetLevel);
        // The draws come from the attacker's seed: a fixed one keeps the
        // count the same in every build, whatever the game's seed was.
        SeedSet(&hFoe->tSeed, 12345, 666);
        int nHits = 0;
        for (int nRoll = 0; nRoll < 1000; ++nRoll)
        {
            nHits += SUnitDmgGetHitChance(hFoe, hVictim, 0, 0) != 0 ? 1 : 0;
        }
        EXPECT_GE(nHits, tCase.nMinHits) << tCase.nRating << " " << tCase.nDefense;
        EXPECT_LE(nHits, tCase.nMaxHits) << tCase.nRating << " " << tCase.nDefense;
    }
}

TEST_F(SUnitDmgTest, ARunningPlayerIsHitWithoutARollButMayStillEvade)
{
    HUNIT hFoe = Foe();
    HUNIT hVictim = Hero();
    Set(hVictim, STAT_DEFENSE, 100000); // a roll would miss nearly always
    hVictim->nMode = PMODE_RUN;
    int nHits = 0;
    for (int nRoll = 0; nRoll < 100; ++nRoll)
    {
        nHits += (SUnitDmgRollHit(m_ptGame, hFoe, hVictim, 0, 0) & HITFLAG_HIT) != 0 ? 1 : 0;
    }
    // Even the highest chance a roll allows is 95 percent, and this defence would push it down to
    // 5. A hundred hits in a hundred tries show that no roll took place.
    EXPECT_EQ(nHits, 100);
    Set(hVictim, 340, 100); // evade
    // The result carries no flag at all: the evasion comes before the certain hit on a runner.
    EXPECT_EQ(SUnitDmgRollHit(m_ptGame, hFoe, hVictim, 0, 0), 0);
}

TEST_F(SUnitDmgTest, TheDefenceChangeAccumulatesOnTheTargetAndStopsAtZero)
{
    HUNIT hHero = Hero();
    HUNIT hFoe = Foe();
    Set(hHero, 120, -10);
    Set(hHero, STAT_DEFENSE, 40);
    Set(hFoe, STAT_DEFENSE, 25);
    // Each roll takes 10 from the target's defence and the change stays: 25, 15, 5, and then 0
    // instead of -5. The roll alone does this, without a hit being resolved, so rolling twice for
    // one blow would lower the defence twice.
    for (const int32_t nExpected : {15, 5, 0})
    {
        SDAMAGE tDamage{};
        SUnitDmgRollAttackDamage(m_ptGame, hHero, hFoe, &tDamage, 0, 128);
        EXPECT_EQ(Stat(hFoe, STAT_DEFENSE), nExpected);
    }
    // The attacker's own defence must not change, although the stat that causes the loss sits on
    // the attacker.
    EXPECT_EQ(Stat(hHero, STAT_DEFENSE), 40);
}

TEST_F(SUnitDmgTest, LifeEndsAtZeroBelowOnePointAndKills)
{
    HUNIT hHero = Hero();
    struct SCase
    {
        int32_t nLife;
        int32_t nTotal;
    };
    // The second case leaves 230 of 2560, which is less than one point. That counts as dead, so no
    // unit lives on with a life that would show as 0.
    const SCase kCases[] = {{100 * kPoint, 150 * kPoint}, {10 * kPoint, 10 * kPoint - 230}};
    for (const SCase& tCase : kCases)
    {
        // The previous foe is dead after its case, so each case needs its own.
        HUNIT hFoe = Foe();
        Set(hFoe, STAT_LIFE, tCase.nLife);
        // The kill is only expected between enemies, so a change in the alignment rules shows up
        // here and not as a puzzling life total below.
        ASSERT_TRUE(SUnitAreHostile(m_ptGame, hHero, hFoe));
        SDAMAGE tDamage{};
        tDamage.wResultFlags = HITFLAG_HIT;
        tDamage.nTotal = tCase.nTotal;
        SUnitDmgResolveHit(m_ptGame, hHero, hFoe, 0, &tDamage);
        EXPECT_EQ(Stat(hFoe, STAT_LIFE), 0);
        EXPECT_NE(tDamage.wResultFlags & HITFLAG_KILL, 0);
    }
}

TEST_F(SUnitDmgTest, LifeStealByDifficultyDivisorAndTheMonstersDrainByte)
{
    HUNIT hHero = Hero();
    // 5000 points of life let the foe survive both blows of 200.
    HUNIT hFoe = Foe(MONSTER_THRALL, 5000);
    katest::ScopedRow tRow(const_cast<SMONSTERSTATS*>(DataTablesGetMonStats(MONSTER_THRALL)));
    m_ptGame->bDifficulty = 1;
    const int32_t nDivisor = DataTablesGetDifficultyLevel(1)->nLifeStealDivisor;
    // The expected gain of 10 rests on this divisor, so a change in the bundled data should stop
    // the test here.
    ASSERT_EQ(nDivisor, 2);
    for (const uint8_t bDrain : {uint8_t{100}, uint8_t{0}})
    {
        tRow->nDrain[1] = bDrain;
        // Reset for each case and kept below the maximum of 1000, so the stolen life has room.
        Set(hHero, STAT_LIFE, 500 * kPoint);
        SDAMAGE tDamage{};
        tDamage.wResultFlags = HITFLAG_HIT;
        tDamage.nPhysical = 200 * kPoint;
        tDamage.nLifeDrain = 10;
        SUnitDmgResolveHit(m_ptGame, hHero, hFoe, 0, &tDamage);
        // 10 percent of 200 physical points is 20, and the divisor of 2 leaves 10, so the hero
        // ends at 510. A drain byte of 0 gives nothing.
        EXPECT_EQ(Stat(hHero, STAT_LIFE), (500 + (bDrain != 0 ? 10 : 0)) * kPoint) << int{bDrain};
    }
}

TEST_F(SUnitDmgTest, TimedStates)
{
    HUNIT hHero = Hero();
    HUNIT hVictim = Hero();
    HUNIT hHireling = Foe(MONSTER_GUARD_HIRELING);
    HUNIT hFoe = Foe();
    const auto sHit = [&](HUNIT hTarget, const SDAMAGE& tTemplate)
    {
        // Resolving a hit writes into the record, so each hit gets its own copy and the templates
        // can be used again.
        SDAMAGE tDamage = tTemplate;
        tDamage.wResultFlags = HITFLAG_HIT;
        // Players are hit by the monster: two players are no enemies.
        SUnitDmgResolveHit(m_ptGame, IsPlayerTarget(hTarget) ? hFoe : hHero, hTarget, 0, &tDamage);
    };
    SDAMAGE tStun{};
    tStun.nStunLength = 400;
    sHit(hVictim, tStun);
    sHit(hHireling, tStun);
    // A stun of 400 is cut to a limit that depends on the target: 250 frames for a player, 13 for
    // the hireling.
    EXPECT_EQ(Frames(hVictim, 21), 250);
    EXPECT_EQ(Frames(hHireling, 21), 13);

    SDAMAGE tStrong{};
    tStrong.nPoison = 50;
    tStrong.nPoisonLength = 100;
    SDAMAGE tWeak{};
    tWeak.nPoison = 20;
    tWeak.nPoisonLength = 300;
    // The stronger, shorter poison comes first. The weaker one must neither replace it nor stretch
    // it to 300 frames, so the loss per frame stays at 50 and the time at 100.
    sHit(hFoe, tStrong);
    sHit(hFoe, tWeak);
    EXPECT_EQ(StatsGetListStat(StatsGetListByState(hFoe, STATE_POISONED), STAT_LIFE_REGEN_PER_FRAME, 0), -50);
    EXPECT_EQ(Frames(hFoe, 2), 100);

    SDAMAGE tFreeze{};
    tFreeze.nFreezeLength = 100;
    sHit(hVictim, tFreeze);
    // A player is never frozen by this hit; the freeze turns into a chill.
    EXPECT_FALSE(StatsGetState(hVictim, STATE_FROZEN));
    EXPECT_TRUE(StatsGetState(hVictim, STATE_CHILLED));
}

TEST_F(SUnitDmgTest, GetHitByTheShareOfMaximumLife)
{
    HUNIT hFoe = Foe();
    struct SCase
    {
        int32_t nDivisorOfLife; // the hit is max life / this, plus a little
        int nMinReactions;      // of 400
        int nMaxReactions;
    };
    // The reaction depends on the blow's share of maximum life. A fifteenth always causes one, a
    // hundredth never does, and a twenty-fourth does so by chance, hence the range of 250 to 350
    // out of 400.
    const SCase kCases[] = {{15, 400, 400}, {24, 250, 350}, {100, 0, 0}};
    for (const SCase& tCase : kCases)
    {
        HUNIT hVictim = Hero(6400);
        // Only the middle case depends on chance; the fixed seed keeps its count the same on every
        // run.
        SeedSet(&hVictim->tSeed, 12345, 666);
        int nReactions = 0;
        for (int nHit = 0; nHit < 400; ++nHit)
        {
            // Without the reset, the mode left by one reaction would be counted again for the
            // blows after it.
            hVictim->nMode = PMODE_NEUTRAL;
            SDAMAGE tDamage{};
            tDamage.wResultFlags = HITFLAG_HIT | HITFLAG_GETHIT;
            tDamage.dwHitClass = 5;
            tDamage.bHitClassFixed = 1;
            // The 1 added is 1/256 of a point. It makes up for the rounding of the division, so
            // the blow lies just above the share: 1638400 / 15 is 109226, and the blow is 109227.
            tDamage.nTotal = 6400 * kPoint / tCase.nDivisorOfLife + 1;
            SUnitDmgApplyDamage(m_ptGame, hFoe, hVictim, &tDamage);
            nReactions += UnitGetMode(hVictim) == PMODE_GETHIT ? 1 : 0;
        }
        EXPECT_GE(nReactions, tCase.nMinReactions) << tCase.nDivisorOfLife;
        EXPECT_LE(nReactions, tCase.nMaxReactions) << tCase.nDivisorOfLife;
    }
}

TEST_F(SUnitDmgTest, QueuedHitsLandAtTheAttackFrameOrAreDropped)
{
    HUNIT hHero = Hero();
    HUNIT hFoe = Foe();
    SDAMAGE tDamage{};
    tDamage.wResultFlags = HITFLAG_HIT;
    // Marks the damage as already rolled, so exactly the 10 points given here land and the foe
    // drops from 1000 to 990.
    tDamage.dwAttackFlags = DAMAGEFLAG_ROLLED;
    tDamage.nPhysical = 10 * kPoint;
    SUnitDmgQueueHit(m_ptGame, hHero, hFoe, &tDamage, 128);
    ASSERT_NE(SUnitDmgFindQueuedHit(hHero, hFoe), nullptr);
    SUnitDmgApplyQueuedHit(m_ptGame, hHero, hFoe);
    EXPECT_EQ(SUnitDmgFindQueuedHit(hHero, hFoe), nullptr);
    EXPECT_EQ(Stat(hFoe, STAT_LIFE), 990 * kPoint);

    // A dying attacker's hit waits for its mode to change.
    SUnitDmgQueueHit(m_ptGame, hHero, hFoe, &tDamage, 128);
    // Written directly on purpose: going through SUnitSetMode would already count as the mode
    // change that clears the waiting hit, as the call below shows.
    hHero->nMode = PMODE_DEATH;
    SUnitDmgApplyQueuedHit(m_ptGame, hHero, hFoe);
    EXPECT_NE(SUnitDmgFindQueuedHit(hHero, hFoe), nullptr);
    SUnitSetMode(m_ptGame, hHero, PMODE_NEUTRAL);
    EXPECT_EQ(SUnitDmgFindQueuedHit(hHero, hFoe), nullptr);

    // One out of reach is freed without landing.
    SUnitDmgQueueHit(m_ptGame, hHero, hFoe, &tDamage, 128);
    HUNIT hFar = Place(UNIT_MONSTER, MONSTER_THRALL, 2);
    SUnitSetAlignment(hFar, ALIGNMENT_EVIL, 0);
    SetLife(hFar, 1000);
    SUnitDmgQueueHit(m_ptGame, hHero, hFar, &tDamage, 128);
    SUnitDmgApplyQueuedHit(m_ptGame, hHero, hFar);
    EXPECT_EQ(SUnitDmgFindQueuedHit(hHero, hFar), nullptr);
    // Hits are kept per target: dropping the one on the far monster leaves the one on the near foe
    // in the queue.
    EXPECT_NE(SUnitDmgFindQueuedHit(hHero, hFoe), nullptr);
    EXPECT_EQ(Stat(hFar, STAT_LIFE), 1000 * kPoint);
    // Empties what is left in the queue without landing it, whatever the target, and the list's
    // head must be null afterwards.
    SUnitDmgFreeQueuedHits(m_ptGame, hHero);
    EXPECT_EQ(hHero->ptPendingHits, nullptr);
}

TEST_F(SUnitDmgTest, ALandedBlowReturnsTheDefendersShareOnce)
{
    struct SCase
    {
        bool bPlayerAttacks;
        int32_t nPercent;
        bool bBothReturn;
        int32_t nReturned; // 1/256 points the attacker loses of a 10-point blow
    };
    // Against a player the share is cut down first: 100 percent becomes 13, and 2560 x 13 / 100 is
    // 332, a little over one point. A monster that attacks gets the full 2560 back.
    const SCase kCases[] = {
        {true, 3, false, 0},                        // (3 + 4) / 8 = 0 against a player
        {true, 100, false, 10 * kPoint * 13 / 100}, // (100 + 4) / 8 = 13
        {false, 100, false, 10 * kPoint},
        {false, 0, false, 0},
        {true, 100, true, 10 * kPoint * 13 / 100}, // the returned blow is silent: no return of it
    };
    for (const SCase& tCase : kCases)
    {
        // Fresh units for each case, so every life total starts at 1000 points and no return
        // percentage carries over.
        HUNIT hHero = Hero();
        HUNIT hFoe = Foe();
        HUNIT hAttacker = tCase.bPlayerAttacks ? hHero : hFoe;
        HUNIT hDefender = tCase.bPlayerAttacks ? hFoe : hHero;
        Set(hDefender, STAT_RETURNED_DAMAGE_PERCENT, tCase.nPercent);
        if (tCase.bBothReturn)
        {
            Set(hAttacker, STAT_RETURNED_DAMAGE_PERCENT, 100);
        }
        SDAMAGE tDamage{};
        tDamage.wResultFlags = HITFLAG_HIT;
        tDamage.dwAttackFlags = DAMAGEFLAG_ROLLED;
        tDamage.nPhysical = 10 * kPoint;
        SUnitDmgQueueHit(m_ptGame, hAttacker, hDefender, &tDamage, 128);
        SUnitDmgApplyQueuedHit(m_ptGame, hAttacker, hDefender);
        EXPECT_EQ(Stat(hAttacker, STAT_LIFE), 1000 * kPoint - tCase.nReturned) << tCase.nPercent;
        // The defender loses just the 10 points of the blow. In the last case this is the check
        // that matters: if the returned blow were returned in turn, the defender would lose more.
        EXPECT_EQ(Stat(hDefender, STAT_LIFE), 990 * kPoint) << tCase.nPercent;
    }
}

TEST_F(SUnitDmgTest, AHitEndsTheStatesThatEndOnAHit)
{
    // STATE_CLOAKED: `remhit`
    constexpr int32_t kOther = 2;
    // Both checks pin the table data the test builds on: one state that ends on a hit and one that
    // does not.
    ASSERT_NE(DataTablesTestStateFlag(STATE_CLOAKED, STATEFLAG_REMHIT), 0);
    ASSERT_EQ(DataTablesTestStateFlag(kOther, STATEFLAG_REMHIT), 0);
    HUNIT hHero = Hero();
    HUNIT hFoe = Foe();
    SSTATLIST* ptList = StatsAllocList(m_ptGame->hMemPool, 2, 0, UNIT_MONSTER, UnitGetId(hFoe));
    StatsSetListState(ptList, STATE_CLOAKED);
    // A state consists of a stat list and a state bit. Both are set here, and both must be gone
    // after the hit; a bit left without its list, or the reverse, would be half a state.
    StatsAttachList(hFoe, ptList, 1);
    StatsSetState(hFoe, STATE_CLOAKED, 1);
    StatsSetState(hFoe, kOther, 1);

    // HITFLAG_HIT alone isn't enough to end the state; the blow has to take life as well.
    SDAMAGE tNone{};
    tNone.wResultFlags = HITFLAG_HIT;
    SUnitDmgResolveHit(m_ptGame, hHero, hFoe, 1, &tNone);
    EXPECT_NE(StatsGetState(hFoe, STATE_CLOAKED), 0) << "a hit that takes no life";

    SDAMAGE tDamage{};
    tDamage.wResultFlags = HITFLAG_HIT;
    tDamage.nPhysical = 5 * kPoint;
    SUnitDmgResolveHit(m_ptGame, hHero, hFoe, 1, &tDamage);
    EXPECT_EQ(StatsGetState(hFoe, STATE_CLOAKED), 0);
    EXPECT_EQ(StatsGetListByState(hFoe, STATE_CLOAKED), nullptr);
    // Only states with the flag end; the others outlast the same blow.
    EXPECT_NE(StatsGetState(hFoe, kOther), 0);
}

TEST_F(SUnitDmgTest, ExperienceByLevelDifference)
{
    HUNIT hHero = Hero();
    struct SCase
    {
        int32_t nReceiverLevel;
        int32_t nVictimLevel;
        uint32_t nExpected;
    };
    // A receiver above the victim's level loses quickly: 5 levels leave 503 of 1000, and 10 levels
    // leave 3. A receiver below it gets its level's share of the victim's, 10 / 20 of 1000 = 500.
    const SCase kCases[] = {{30, 20, 3}, {30, 25, 503}, {10, 20, 500}, {20, 20, 1000}};
    for (const SCase& tCase : kCases)
    {
        EXPECT_EQ(SUnitDmgScaleExperience(m_ptGame, hHero, tCase.nReceiverLevel, tCase.nVictimLevel, 1000),
                  tCase.nExpected)
            << tCase.nReceiverLevel << " " << tCase.nVictimLevel;
    }
    // At the highest level nothing is awarded, whatever the victim.
    EXPECT_EQ(SUnitDmgScaleExperience(m_ptGame, hHero, DataTablesGetMaxLevel(0), 20, 1000), 0u);
}

TEST_F(SUnitDmgTest, APartyNearTheVictimSharesByLevel)
{
    HUNIT hVictim = Foe();
    Set(hVictim, STAT_EXPERIENCE, 1000);
    Set(hVictim, STAT_LEVEL, 20);
    std::vector<HUNIT> vMembers;
    const uint16_t wParty = PartyCreateParty(m_ptGame);
    for (const int32_t nLevel : {10, 20, 30})
    {
        HUNIT hMember = Hero();
        Set(hMember, STAT_LEVEL, nLevel);
        // Puts each member at the start of its level, so its experience and its level agree before
        // the award.
        Set(hMember, STAT_EXPERIENCE, static_cast<int32_t>(DataTablesGetExperienceForLevel(0, nLevel)));
        PartyAddMember(m_ptGame, wParty, hMember);
        vMembers.push_back(hMember);
    }
    SUnitDmgAwardKillExperience(m_ptGame, vMembers[1], hVictim);
    // Each member beyond the first adds 89/256: 1000 + 1000 x 178 / 256 is 1695. The levels add up
    // to 60, so the member of level 20 gets 1695 x 20 / 60 = 565.
    EXPECT_EQ(Stat(vMembers[1], STAT_LAST_EXPERIENCE_GAIN), 565);

    // A dead member does not count: two share 1000 + 1000 x 89 / 256.
    vMembers[0]->nMode = PMODE_DEATH;
    for (size_t nMember = 0; nMember < vMembers.size(); ++nMember)
    {
        // The first award may have raised a level, which would shift the shares, so all levels are
        // set again.
        Set(vMembers[nMember], STAT_LEVEL, 10 * static_cast<int32_t>(nMember + 1));
    }
    SUnitDmgAwardKillExperience(m_ptGame, vMembers[1], hVictim);
    // The living members' levels are 20 and 30, so the divisor is 50, and 26940 / 50 gives 538.
    EXPECT_EQ(Stat(vMembers[1], STAT_LAST_EXPERIENCE_GAIN), 20 * 1347 / 50);
}

TEST_F(SUnitDmgTest, AHirelingThatDidNotKillGets86Of256)
{
    m_ptGame->dwExpansion = 0; // the classic hireling rows name this class
    HUNIT hHero = Hero();
    Set(hHero, STAT_LEVEL, 30);
    Set(hHero, STAT_EXPERIENCE, static_cast<int32_t>(DataTablesGetExperienceForLevel(0, 30)));
    HUNIT hHireling = Foe(MONSTER_GUARD_HIRELING);
    SUnitSetAlignment(hHireling, ALIGNMENT_GOOD, 0);
    // The hireling is tied to the hero twice: as the owner in the AI data and as an entry in the
    // player's list of pets.
    AISetOwner(m_ptGame, hHireling, UnitGetId(hHero), UNIT_PLAYER, 0, 0);
    const SHIRELINGSTATS* ptRow = DataTablesGetNextHirelingByClass(0, MONSTER_GUARD_HIRELING, nullptr);
    ASSERT_NE(ptRow, nullptr);
    PlayerPetsAdd(m_ptGame, hHero, hHireling, PLAYER_PET_HIRELING,
                  SPETRECORD{1, ptRow->wNameFirst, ptRow->nId});
    Set(hHireling, STAT_LEVEL, 5);
    HUNIT hVictim = Foe();
    Set(hVictim, STAT_EXPERIENCE, 100);
    Set(hVictim, STAT_LEVEL, 5);
    // Worked out before the award, while the hireling is still at level 5; a level gained from the
    // kill would change the scale.
    const uint32_t nScaled = SUnitDmgScaleExperience(m_ptGame, hHireling, 5, 5, 100);
    // With a scaled value of 0, the comparison below would hold even if the hireling received
    // nothing.
    ASSERT_GT(nScaled, 0u);
    SUnitDmgAwardKillExperience(m_ptGame, hHero, hVictim);
    EXPECT_EQ(static_cast<uint32_t>(Stat(hHireling, STAT_EXPERIENCE)), nScaled * 86 / 256);
    EXPECT_LT(Stat(hHireling, STAT_LEVEL), Stat(hHero, STAT_LEVEL));
}

// Seeded fights between players, monsters and hirelings: the vitals stay in
// bounds, no queued hit outlives its attacker, and the same seeds replay.
class SUnitDmgFightTest : public SUnitDmgTest
{
protected:
    // What one fight leaves for comparison: the result flags of each round in order, and the sum
    // of the damage. The defaulted comparison covers both, so two fights are equal only if they
    // ran alike round by round.
    struct SRESULT
    {
        std::vector<uint32_t> vFlags;
        int64_t nTotals = 0;
        bool operator==(const SRESULT&) const = default;
    };

    // Plays up to 300 rounds between eight units and draws every choice from one seed. The units'
    // own seeds are derived from it too, so a fight depends on dwSeed and on whatever state the
    // game carries over. All units are freed at the end, which lets the caller compare the pool's
    // usage.
    SRESULT Fight(uint32_t dwSeed)
    {
        SSEED tSeed{};
        SeedSet(&tSeed, dwSeed, 666);
        // Starts the placing count anew, so the units of a repeated fight are set down as in the
        // first one.
        m_nPlaced = 0;
        std::vector<HUNIT> vUnits;
        for (int nUnit = 0; nUnit < 8; ++nUnit)
        {
            // Units 0, 3 and 6 are players, 1, 4 and 7 thralls, 2 and 5 hirelings.
            HUNIT hUnit = nUnit % 3 == 0 ? Hero(300)
                                         : Foe(nUnit % 3 == 1 ? MONSTER_THRALL : MONSTER_GUARD_HIRELING, 300);
            SeedSet(&hUnit->tSeed, SeedNextRandom(&tSeed), 1);
            Set(hUnit, 21, 5);
            Set(hUnit, 22, 20);
            Set(hUnit, 48, 1);
            Set(hUnit, 49, 5);
            Set(hUnit, 19, 50);
            Set(hUnit, STAT_MANA, 100 * kPoint);
            vUnits.push_back(hUnit);
        }
        SRESULT tResult;
        for (int nRound = 0; nRound < 300; ++nRound)
        {
            HUNIT hAttacker = vUnits[SeedRandomRange(&tSeed, 8)];
            HUNIT hTarget = vUnits[SeedRandomRange(&tSeed, 8)];
            // The two draws above are made even if the round is skipped. Only the attacker has to
            // be alive; a dead target may still be hit.
            if (hAttacker == hTarget || SUnitIsDead(hAttacker))
            {
                continue;
            }
            SDAMAGE tDamage{};
            tDamage.wResultFlags = SUnitDmgRollHit(m_ptGame, hAttacker, hTarget, 0, 0);
            tDamage.nLifeDrain = 5;
            tDamage.nManaDrain = 5;
            tDamage.nStaminaDrain = 3 * kPoint;
            tDamage.nStunLength = 10;
            tDamage.nColdLength = 20;
            SUnitDmgQueueHit(m_ptGame, hAttacker, hTarget, &tDamage, 128);
            // About one hit in four stays in the queue. These are the hits that must be freed with
            // their attacker at the end.
            if (SeedRandomRange(&tSeed, 4) != 0)
            {
                SUnitDmgApplyQueuedHit(m_ptGame, hAttacker, hTarget);
            }
            tResult.vFlags.push_back(tDamage.wResultFlags);
            tResult.nTotals += tDamage.nTotal;
            for (HUNIT hUnit : vUnits)
            {
                for (const auto& [nStat, nMax] : {std::pair{STAT_LIFE, StatsGetMaxLife(hUnit)},
                                                  std::pair{STAT_MANA, StatsGetMaxMana(hUnit)}})
                {
                    EXPECT_GE(Stat(hUnit, nStat), 0);
                    if (nMax > 0)
                    {
                        // Mana was set to 100 points whatever the unit's maximum, so the bound is
                        // the larger of the two. A unit with no maximum is checked only against
                        // falling below zero.
                        EXPECT_LE(Stat(hUnit, nStat), std::max(nMax, 100 * kPoint));
                    }
                }
                EXPECT_GE(Stat(hUnit, STAT_STAMINA), 0);
            }
        }
        for (HUNIT hUnit : vUnits)
        {
            // Players also hold arena data. It is released first, while the unit it belongs to
            // still exists.
            if (IsPlayerTarget(hUnit))
            {
                ArenaFreeUnit(m_ptGame, hUnit);
            }
            SUnitFreeUnit(m_ptGame, hUnit);
        }
        return tResult;
    }
};

TEST_F(SUnitDmgFightTest, SeededFightsStayInBoundsFreeTheirHitsAndReplay)
{
    const uint32_t dwSeeds[] = {1u, 77u, 4242u};
    // The event blocks grow to the busiest fight once and are kept.
    Fight(0);
    // Runs every seed once before measuring, so that blocks which grow and are then kept are
    // already counted in the baseline.
    for (const uint32_t dwSeed : dwSeeds)
    {
        Fight(dwSeed);
    }
    const size_t nBaseline = PaluGetPoolUsage(m_ptGame->hMemPool);
    for (const uint32_t dwSeed : dwSeeds)
    {
        // This counter belongs to the game and outlives a fight. It is put back before the second
        // run, or the replay would start from a different state.
        const uint8_t bCounter = m_ptGame->bHitClassCounter;
        const SRESULT tFirst = Fight(dwSeed);
        // Any unit, list or queued hit left behind would raise the usage above the baseline.
        EXPECT_EQ(PaluGetPoolUsage(m_ptGame->hMemPool), nBaseline) << dwSeed;
        m_ptGame->bHitClassCounter = bCounter;
        const SRESULT tSecond = Fight(dwSeed);
        EXPECT_EQ(tFirst, tSecond) << dwSeed;
        // Two fights without a single round would be equal as well, so at least one must have
        // taken place.
        EXPECT_FALSE(tFirst.vFlags.empty());
    }
}

// In town only a monster that fights there hits.
class SUnitDmgTownTest : public SUnitDmgTest
{
protected:
    SUnitDmgTownTest() : SUnitDmgTest(1) {}
};

TEST_F(SUnitDmgTownTest, APlayersHitOnAMonsterInTownDoesNothing)
{
    HUNIT hHero = Hero();
    HUNIT hFoe = Foe();
    SDAMAGE tDamage{};
    // The kill flag is set beforehand and the damage is five times the foe's life, so the call has
    // to take the flag back and not merely leave it unset.
    tDamage.wResultFlags = HITFLAG_HIT | HITFLAG_KILL;
    tDamage.nTotal = 5000 * kPoint;
    SUnitDmgResolveHit(m_ptGame, hHero, hFoe, 0, &tDamage);
    EXPECT_EQ(tDamage.wResultFlags & HITFLAG_KILL, 0);
    EXPECT_EQ(Stat(hFoe, STAT_LIFE), 1000 * kPoint);

    katest::ScopedRow tRow(const_cast<SMONSTERSTATS*>(DataTablesGetMonStats(MONSTER_THRALL)));
    // With this flag the same kind of monster may strike in town, and the hero loses the 10
    // points. The guard above keeps the flag from reaching other tests.
    tRow->dwFlags |= 1u << MONSTATSFLAG_INTOWN;
    tDamage.nTotal = 10 * kPoint;
    SUnitDmgResolveHit(m_ptGame, hFoe, hHero, 0, &tDamage);
    EXPECT_EQ(Stat(hHero, STAT_LIFE), 990 * kPoint);
}

} // namespace
