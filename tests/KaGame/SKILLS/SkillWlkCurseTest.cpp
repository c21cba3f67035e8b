// Curses and the unit event callbacks of the Warlock's skills: the softened
// resistance reduction, the area curse with its AI states and lengths, the
// refusals of AI curses, the events a curse registers, absorb pools, the
// owner's share of a pet's damage and slowing hits.
#include <gtest/gtest.h>

#include "KaCommon/DATATBLS/CharStats.h"
#include "KaCommon/DATATBLS/MonStats.h"
#include "KaCommon/DATATBLS/MonStats2.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/Monsters/MonsterData.h"
#include "KaCommon/SKILLS/SkillsCalc.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/Ai/AiServices.h"
#include "KaGame/GAME/Event.h"
#include "KaGame/SKILLS/SkillsDoChartInternal.h"
#include "KaGame/SKILLS/SkillsEventChartInternal.h"
#include "KaGame/UNIT/SUnitDmg.h"
#include "KaGame/UNIT/SUnitEvent.h"
#include "KaGame/UNIT/SUnitInactive.h"
#include "SkillsFixture.h"
#include "support/ScopedRow.h"

// The file's own names, kept apart from other test files compiled in the same batch.
namespace SkillWlkCurseTestLocal
{

namespace
{

using katest::ScopedRow;

// SKILL_COWERING_SIGN: an AI curse of state 23
constexpr int32_t kPlainState = 29;
constexpr uint32_t kCursable = 0x2 | 0x4 | 0x8;

class SkillWlkCurseTest : public katest::SkillsFixture
{
protected:
    SkillWlkCurseTest()
        : m_tClass(const_cast<SMONSTERSTATS*>(DataTablesGetMonStats(MONSTER_THRALL))),
          m_tDisplay(const_cast<SMONSTERSTATS2*>(DataTablesGetMonStats2ByClass(MONSTER_THRALL)))
    {
        m_tClass->dwFlags |= 1u << MONSTATSFLAG_SWITCHAI;
        m_tDisplay->dwModes |= 1u << MONMODE_WALK;
    }
    ~SkillWlkCurseTest() override { m_ptGame->bDifficulty = 0; }
    // A monster that the player may curse.
    HUNIT Victim()
    {
        HUNIT hUnit = Monster();
        hUnit->dwFlags |= kCursable;
        SUnitSetAlignment(hUnit, 0, 0);
        return hUnit;
    }
    SSKILLCURSE Curse(HUNIT hCaster, BOOL bAiCurse, int32_t nState) const
    {
        SSKILLCURSE tCurse{};
        tCurse.ptGame = m_ptGame;
        tCurse.hCaster = hCaster;
        tCurse.bAiCurse = bAiCurse;
        tCurse.nSkill = SKILL_COWERING_SIGN;
        tCurse.nSkillLevel = 1;
        tCurse.nDuration = 100;
        std::fill(std::begin(tCurse.nStat), std::end(tCurse.nStat), -1);
        std::fill(std::begin(tCurse.nEvent), std::end(tCurse.nEvent), -1);
        tCurse.nState = nState;
        return tCurse;
    }
    static int32_t StateHandlers(HUNIT hUnit, int32_t nState)
    {
        int32_t nCount = 0;
        for (const SUNITEVENT* ptEvent = hUnit->ptUnitEvents; ptEvent != nullptr; ptEvent = ptEvent->ptNext)
        {
            nCount +=
                ptEvent->dwOwnerKind == 1 && ptEvent->dwOwnerId == static_cast<uint32_t>(nState) ? 1 : 0;
        }
        return nCount;
    }
    int32_t Now() const { return static_cast<int32_t>(m_ptGame->dwFrame); }

    ScopedRow<SMONSTERSTATS> m_tClass;
    ScopedRow<SMONSTERSTATS2> m_tDisplay;
};

// Only the reductions (0 or less) of the resistances 36, 37, 39, 41, 43 and
// 45 on a plain monster whose base value is 100 or more are cut to a fifth.
TEST_F(SkillWlkCurseTest, AResistanceReductionIsSoftenedOnlyAgainstStrongMonsters)
{
    struct Case
    {
        bool bPlayer;
        int32_t nStat;
        int32_t nBase;
        int32_t nValue;
        int32_t nExpected;
    };
    const Case atCases[] = {{false, 39, 120, -50, -10}, {true, 39, 120, -50, -50}, {false, 40, 120, -50, -50},
                            {false, 39, 99, -50, -50},  {false, 36, 100, -4, 0},   {false, 45, 150, 20, 20},
                            {false, 37, 200, -51, -10}};
    for (const Case& tCase : atCases)
    {
        HUNIT hUnit = tCase.bPlayer ? Player() : Monster();
        StatsSetUnitStat(hUnit, tCase.nStat, tCase.nBase, 0);
        EXPECT_EQ(SkillsScaleResistReduction(hUnit, tCase.nStat, tCase.nValue), tCase.nExpected)
            << tCase.nStat << " " << tCase.nBase << " " << tCase.nValue;
    }
}

// States 23 and 56 are AI curses: their length is divided by the
// difficulty's AiCurseDivisor and the monster enters the curse's AI state;
// state 27 lasts the full length and leaves the AI alone.
TEST_F(SkillWlkCurseTest, AnAreaCurseLastsByItsKindAndSetsTheAiState)
{
    struct Case
    {
        int32_t nState;
        bool bDivided;
        int32_t nAiState;
    };
    ScopedRow<SSKILLSTATS> tSkill(Row(SKILL_COWERING_SIGN));
    m_ptGame->bDifficulty = 1;
    const int32_t nDivisor = DataTablesGetDifficultyLevel(1)->nAiCurseDivisor;
    ASSERT_GT(nDivisor, 1);
    for (const Case& tCase : {Case{23, true, 10}, Case{56, true, 11}, Case{27, false, 0}})
    {
        tSkill->nAuraTargetState = static_cast<int16_t>(tCase.nState);
        HUNIT hCaster = Player();
        HUNIT hVictim = Victim();
        UnitSetTargetUnit(hCaster, hVictim);
        const int32_t nLength = SkillsEvalCalc(hCaster, tSkill->nAuraLenCalc, SKILL_COWERING_SIGN, 1);
        EXPECT_EQ(sSrvDoFunc030(m_ptGame, hCaster, SKILL_COWERING_SIGN, 1), 1);
        SSTATLIST* ptList = StatsGetListByState(hVictim, tCase.nState);
        ASSERT_NE(ptList, nullptr) << tCase.nState;
        EXPECT_EQ(StatsGetListExpireFrame(ptList) - Now(), tCase.bDivided ? nLength / nDivisor : nLength);
        EXPECT_EQ(SUnitGetAiControl(hVictim)->eState, tCase.nAiState);
        EXPECT_NE(hCaster->dwFlags & 0x40, 0u);
        SkillsRemoveAiCurseCallback(hVictim, tCase.nState, ptList);
        EXPECT_EQ(SUnitGetAiControl(hVictim)->eState, 0);
    }
}

// An AI curse takes only monsters not on the turned side; any curse needs a
// living, hostile unit.
TEST_F(SkillWlkCurseTest, SomeUnitsRefuseACurse)
{
    HUNIT hCaster = Player();
    SSKILLCURSE tCurse = Curse(hCaster, 1, 23);
    HUNIT hTurned = Victim();
    SUnitSetAlignment(hTurned, 1, 0);
    EXPECT_EQ(SkillsCurseUnitCallback(hTurned, &tCurse), 0) << "alignment 1";
    HUNIT hPlayer = Player();
    hPlayer->dwFlags |= kCursable;
    EXPECT_EQ(SkillsCurseUnitCallback(hPlayer, &tCurse), 0) << "a player";
    HUNIT hVictim = Victim();
    EXPECT_EQ(SkillsCurseUnitCallback(hVictim, &tCurse), 1);
    EXPECT_NE(StatsGetState(hVictim, STATE_DREAD), 0);

    SSKILLCURSE tPlain = Curse(hCaster, 0, kPlainState);
    HUNIT hFriend = Victim();
    SUnitSetAlignment(hFriend, ALIGNMENT_GOOD, 0);
    EXPECT_EQ(SkillsCurseUnitCallback(hFriend, &tPlain), 0) << "not hostile";
    HUNIT hUnmarked = Monster();
    hUnmarked->dwFlags &= ~kCursable;
    EXPECT_EQ(SkillsCurseUnitCallback(hUnmarked, &tPlain), 0) << "unit flags";
    tPlain.nStat[0] = 39;
    tPlain.nValue[0] = -4;
    HUNIT hStrong = Victim();
    StatsSetUnitStat(hStrong, STAT_FIRE_RESIST, 100, 0);
    EXPECT_EQ(SkillsCurseUnitCallback(hStrong, &tPlain), 0) << "the reduction softens to 0";
}

// Event pairs with a kind of 0 or more and a slot of 1 or more are
// registered under the state; the others are skipped.
TEST_F(SkillWlkCurseTest, ACurseRegistersItsValidEventPairs)
{
    HUNIT hCaster = Player();
    HUNIT hVictim = Victim();
    SSKILLCURSE tCurse = Curse(hCaster, 0, kPlainState);
    tCurse.nEvent[0] = 5;
    tCurse.nEvent[1] = -1;
    tCurse.nEvent[2] = 7;
    tCurse.nEventFunc[0] = 4;
    tCurse.nEventFunc[1] = 0;
    tCurse.nEventFunc[2] = 5;
    tCurse.nStat[1] = 31;
    tCurse.nValue[1] = 12;
    ASSERT_EQ(SkillsCurseUnitCallback(hVictim, &tCurse), 1);
    EXPECT_EQ(StateHandlers(hVictim, kPlainState), 2);
    EXPECT_EQ(StatsGetListStat(StatsGetListByState(hVictim, kPlainState), STAT_DEFENSE, 0), 12);
    ASSERT_EQ(SkillsCurseUnitCallback(hVictim, &tCurse), 1);
    EXPECT_EQ(StateHandlers(hVictim, kPlainState), 2) << "a second cast registers them again";
}

// The absorb pool: 30 against 50 lets 20 through and ends the state; 150 of
// 200 against 50 absorbs all, keeps 100 and shows 50 percent.
TEST_F(SkillWlkCurseTest, AnAbsorbPoolTakesDamageUntilItIsSpent)
{
    ScopedRow<SSKILLSTATS> tSkill(Row(kSkill));
    tSkill->nAuraState = kPlainState;
    tSkill->nAuraStat[0] = 31;
    tSkill->nAuraStat[1] = 32;
    struct Case
    {
        int32_t nFull;
        int32_t nPool;
        int32_t nShown;
        int32_t nDamage;
        int32_t nLeft;
        int32_t nPoolAfter;
        int32_t nShownAfter;
    };
    for (const Case& tCase : {Case{200, 30, 15, 50, 20, 0, -1}, Case{200, 150, 75, 50, 0, 100, 50},
                              Case{200, 150, 52, 50, 0, 100, 52}})
    {
        HUNIT hUnit = Player();
        SSTATLIST* ptList = StatsAllocList(hUnit->hPool, 0, 0, UNIT_PLAYER, UnitGetId(hUnit));
        StatsSetListState(ptList, kPlainState);
        StatsAttachList(hUnit, ptList, 1);
        StatsSetState(hUnit, kPlainState, 1);
        StatsSetListStatChecked(ptList, STAT_DEFENSE, tCase.nPool, 0);
        StatsSetListStatChecked(ptList, STAT_DEFENSE_VS_MISSILES, tCase.nFull, 0);
        StatsSetListStatChecked(ptList, STAT_ABSORB_POOL_PERCENT, tCase.nShown, 0);
        SDAMAGE tDamage{};
        tDamage.nPhysical = tCase.nDamage;
        EXPECT_EQ(sEventFunc22(m_ptGame, 0, hUnit, nullptr, &tDamage, kSkill, 1), 1);
        EXPECT_EQ(tDamage.nPhysical, tCase.nLeft);
        if (tCase.nPoolAfter == 0)
        {
            EXPECT_EQ(StatsGetState(hUnit, kPlainState), 0);
            EXPECT_EQ(StatsGetListByState(hUnit, kPlainState), nullptr);
            continue;
        }
        EXPECT_EQ(StatsGetListStat(ptList, STAT_DEFENSE, 0), tCase.nPoolAfter);
        EXPECT_EQ(StatsGetListStat(ptList, STAT_ABSORB_POOL_PERCENT, 0), tCase.nShownAfter);
    }
}

// The owner of a pet takes Param5 percent of the pet's damage, never going
// below one point of life.
TEST_F(SkillWlkCurseTest, AnOwnerTakesAShareOfItsPetsDamage)
{
    ScopedRow<SMONSTERSTATS> tClass(const_cast<SMONSTERSTATS*>(DataTablesGetMonStats(MONSTER_THRALL)));
    ScopedRow<SSKILLSTATS> tSkill(Row(kSkill));
    tClass->nSkill[0] = kSkill;
    tSkill->nParam[4] = 50;
    HUNIT hOwner = Player();
    HUNIT hPet = Monster();
    AISetOwner(m_ptGame, hPet, UnitGetId(hOwner), UNIT_PLAYER, 0, 0);
    StatsSetUnitStat(hOwner, STAT_MAX_LIFE, 50 * kPoint, 0);
    StatsSetUnitStat(hOwner, STAT_LIFE, kPoint + kPoint / 2, 0);
    SDAMAGE tDamage{};
    tDamage.nTotal = 100 * kPoint;
    EXPECT_EQ(sEventFunc26(m_ptGame, 0, hPet, nullptr, &tDamage, 0, 0), 1);
    EXPECT_EQ(tDamage.nTotal, 50 * kPoint);
    EXPECT_EQ(StatsGetUnitStat(hOwner, STAT_LIFE, 0), kPoint);
    tDamage.nTotal = 10 * kPoint;
    StatsSetUnitStat(hOwner, STAT_LIFE, kPoint - 1, 0);
    EXPECT_EQ(sEventFunc26(m_ptGame, 0, hPet, nullptr, &tDamage, 0, 0), 0) << "an owner below one point";
    EXPECT_EQ(tDamage.nTotal, 10 * kPoint);
}

// Slowing hits: stat 150 at 120 slows a plain monster by 90, a player or a
// champion by 50.
TEST_F(SkillWlkCurseTest, ASlowingHitIsCappedByTheVictim)
{
    struct Case
    {
        bool bPlayer;
        uint16_t wMonsterFlags;
        int32_t nSlow;
    };
    for (const Case& tCase :
         {Case{false, 0, 90}, Case{true, 0, 50}, Case{false, 0x4, 50}, Case{false, 0x8, 50}})
    {
        HUNIT hUnit = Player();
        StatsSetUnitStat(hUnit, STAT_SLOW_STRENGTH, 120, 0);
        HUNIT hOther = tCase.bPlayer ? Player() : Monster();
        if (!tCase.bPlayer)
        {
            hOther->uTypeData.ptMonsterData->wFlags |= tCase.wMonsterFlags;
        }
        EXPECT_EQ(sEventFunc27(m_ptGame, 0, hUnit, hOther, nullptr, 0, 0), 1);
        SSTATLIST* ptList = StatsGetListByState(hOther, STATE_SLOWED);
        ASSERT_NE(ptList, nullptr);
        for (const int32_t nStat : {67, 68, 69})
        {
            EXPECT_EQ(StatsGetListStat(ptList, nStat, 0), -tCase.nSlow) << nStat;
        }
        EXPECT_EQ(StatsGetListExpireFrame(ptList) - Now(), 750);
    }
    HUNIT hWeak = Player();
    EXPECT_EQ(sEventFunc27(m_ptGame, 0, hWeak, Monster(), nullptr, 0, 0), 0) << "no slow strength";
}

// A take-over: every fitting monster around the point changes sides with
// the skill's later stats and AI command 3, and goes back when its state
// ends.
TEST_F(SkillWlkCurseTest, ATakeOverLastsUntilItsStateEnds)
{
    const SSKILLSTATS* ptRow = Row(SKILL_THRALL_SIGN);
    HUNIT hCaster = Player();
    HUNIT hVictim = Victim();
    UnitSetTargetUnit(hCaster, hVictim);
    EXPECT_EQ(sSrvDoFunc061(m_ptGame, hCaster, SKILL_THRALL_SIGN, 1), 1);
    SSTATLIST* ptList = StatsGetListByState(hVictim, ptRow->nAuraTargetState);
    ASSERT_NE(ptList, nullptr);
    EXPECT_EQ(StatsGetAlignment(hVictim), 1);
    EXPECT_EQ(StatsGetListStat(ptList, ptRow->nAuraStat[1], 0),
              SkillsEvalCalc(hCaster, ptRow->nAuraStatCalc[1], SKILL_THRALL_SIGN, 1));
    EXPECT_EQ(StatsGetListStat(ptList, ptRow->nAuraStat[0], 0), 0) << "the first stat is not taken";
    EXPECT_EQ(hVictim->uTypeData.ptMonsterData->nAiCommand, 3);
    const int32_t nEnd = StatsGetListExpireFrame(ptList);
    ASSERT_GT(nEnd, Now());
    while (Now() <= nEnd)
    {
        ++m_ptGame->dwFrame;
        EventProcessEvents(m_ptGame);
    }
    EXPECT_EQ(StatsGetAlignment(hVictim), 0);
    EXPECT_EQ(StatsGetState(hVictim, ptRow->nAuraTargetState), 0);
    EXPECT_EQ(sSrvDoFunc061(m_ptGame, hCaster, 0, 1), 0) << "no skill";
}

// The attacker of a unit in the curse's state gains calc1 percent of the
// physical damage as life, up to its maximum.
TEST_F(SkillWlkCurseTest, AnAttackerOfACursedUnitGainsLife)
{
    HUNIT hCaster = Player();
    HUNIT hCursed = Victim();
    SSKILLCURSE tCurse = Curse(hCaster, 0, Row(SKILL_COWERING_SIGN)->nAuraTargetState);
    ASSERT_EQ(SkillsCurseUnitCallback(hCursed, &tCurse), 1);
    const int32_t nGain = SkillsEvalCalc(hCaster, Row(SKILL_COWERING_SIGN)->nCalc[0], SKILL_COWERING_SIGN, 1);
    ASSERT_GT(nGain, 0);
    struct Case
    {
        int32_t nLife;
        int32_t nExpected;
    };
    for (const Case& tCase :
         {Case{100 * kPoint, 100 * kPoint + 20 * kPoint * nGain / 100}, Case{199 * kPoint, 200 * kPoint}})
    {
        HUNIT hAttacker = Player();
        StatsSetUnitStat(hAttacker, STAT_MAX_LIFE, 200 * kPoint, 0);
        StatsSetUnitStat(hAttacker, STAT_LIFE, tCase.nLife, 0);
        SDAMAGE tDamage{};
        tDamage.nPhysical = 20 * kPoint;
        EXPECT_EQ(sEventFunc05(m_ptGame, 0, hCursed, hAttacker, &tDamage, SKILL_COWERING_SIGN, 1), 1);
        EXPECT_EQ(StatsGetUnitStat(hAttacker, STAT_LIFE, 0), tCase.nExpected);
    }
    SDAMAGE tNone{};
    EXPECT_EQ(sEventFunc05(m_ptGame, 0, hCursed, Player(), &tNone, SKILL_COWERING_SIGN, 1), 0)
        << "no physical damage";
    EXPECT_EQ(sEventFunc05(m_ptGame, 0, Victim(), Player(), &tNone, SKILL_COWERING_SIGN, 1), 0)
        << "not cursed";
}

// Life steal shared with the owner: the owner takes its Param3 share first,
// the unit what it can hold, the owner the rest.
TEST_F(SkillWlkCurseTest, StolenLifeIsSharedWithTheOwner)
{
    HUNIT hOwner = Player();
    HUNIT hPet = Monster();
    AISetOwner(m_ptGame, hPet, UnitGetId(hOwner), UNIT_PLAYER, 0, 0);
    StatsSetUnitStat(hOwner, STAT_MAX_LIFE, 500 * kPoint, 0);
    StatsSetUnitStat(hOwner, STAT_LIFE, 100 * kPoint, 0);
    StatsSetUnitStat(hPet, STAT_MAX_LIFE, 100 * kPoint, 0);
    StatsSetUnitStat(hPet, STAT_LIFE, 99 * kPoint, 0);
    HUNIT hVictim = Player(); // a player drains at 100
    StatsSetUnitStat(hVictim, STAT_LIFE, 1000 * kPoint, 0);
    SUnitSetAlignment(hVictim, 0, 0);
    SDAMAGE tDamage{};
    tDamage.nPhysical = 100 * kPoint;
    ASSERT_EQ(sEventFunc23(m_ptGame, 0, hPet, hVictim, &tDamage, SKILL_COWERING_SIGN, 1), 1);
    const int32_t nSteal = 100 * kPoint * SkillsCalcParam12(1, SKILL_COWERING_SIGN) / 100;
    const int32_t nOwnerShare = nSteal * Row(SKILL_COWERING_SIGN)->nParam[2] / 100;
    EXPECT_EQ(StatsGetUnitStat(hPet, STAT_LIFE, 0), 100 * kPoint);
    EXPECT_EQ(StatsGetUnitStat(hOwner, STAT_LIFE, 0), 100 * kPoint + nSteal - kPoint);
    EXPECT_GT(nOwnerShare, 0);
    SUnitSetAlignment(hVictim, ALIGNMENT_GOOD, 0);
    EXPECT_EQ(sEventFunc23(m_ptGame, 0, hPet, hVictim, &tDamage, SKILL_COWERING_SIGN, 1), 0) << "alignment";
}

} // namespace

} // namespace SkillWlkCurseTestLocal
