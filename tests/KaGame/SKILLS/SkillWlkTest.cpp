// The pet set-up of the summoning skills: the pet's level, the look of
// raised monsters, the owner's resistance bonus, the golem's share of the
// owner's healing, the item events a pet's stats bring, and the revive of a
// dead monster.
#include <gtest/gtest.h>

#include <algorithm>

#include "KaCommon/COLLISN/Collision.h"
#include "KaCommon/DATATBLS/ItemStatCost.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DUNGEON/Dungeon.h"
#include "KaCommon/DATATBLS/MonLevels.h"
#include "KaCommon/DATATBLS/MonStats.h"
#include "KaCommon/DATATBLS/MonStats2.h"
#include "KaCommon/Monsters/MonsterData.h"
#include "KaCommon/SKILLS/SkillsCalc.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/MONSTER/MonsterServices.h"
#include "KaGame/Ai/AiServices.h"
#include "KaGame/PLAYER/PlayerServices.h"
#include "KaGame/SKILLS/SkillsDoChartInternal.h"
#include "KaGame/SKILLS/SkillsStartChartInternal.h"
#include "KaGame/UNIT/SUnitEvent.h"
#include "KaGame/UNIT/SUnitInactive.h"
#include "SkillsFixture.h"
#include "support/ScopedRow.h"

// The file's own names, kept apart from other test files compiled in the same batch.
namespace SkillWlkTestLocal
{

namespace
{

using katest::ScopedRow;

constexpr int32_t kGolemPetType = 3;
// SKILL_COWERING_SIGN: life percent in calc1
constexpr int32_t kEventStat = 78; // a stat with an item event
constexpr int32_t kFilledEventSlot = 4;

class SkillWlkTest : public katest::SkillsFixture
{
protected:
    SkillWlkTest()
        : m_tClass(const_cast<SMONSTERSTATS*>(DataTablesGetMonStats(MONSTER_THRALL))),
          m_tDisplay(const_cast<SMONSTERSTATS2*>(DataTablesGetMonStats2ByClass(MONSTER_THRALL)))
    {
    }
    static int32_t Stat(HUNIT hUnit, int32_t nStat) { return StatsGetUnitStat(hUnit, nStat, 0); }
    static uint8_t* Components(HUNIT hUnit) { return hUnit->uTypeData.ptMonsterData->abComponents; }
    static int32_t ItemHandlers(HUNIT hUnit, uint32_t dwKey)
    {
        int32_t nCount = 0;
        for (const SUNITEVENT* ptEvent = hUnit->ptUnitEvents; ptEvent != nullptr; ptEvent = ptEvent->ptNext)
        {
            nCount += ptEvent->dwOwnerKind == 2 && ptEvent->dwOwnerId == dwKey ? 1 : 0;
        }
        return nCount;
    }
    // A dead monster that may be revived by the player in front of it.
    HUNIT Corpse()
    {
        m_tClass->dwFlags |= 1u << MONSTATSFLAG_SWITCHAI;
        m_tDisplay->dwFlags |= 1u << MONSTATS2FLAG_REVIVE | 1u << MONSTATS2FLAG_CORPSESEL;
        return Place(UNIT_MONSTER, MONSTER_THRALL, 0, MONMODE_DEAD);
    }

    static constexpr int32_t kFullLife = 100000 * 256;
    // A hostile monster at a spot, with plenty of life.
    HUNIT Target(int32_t nX, int32_t nY)
    {
        HUNIT hUnit =
            SUnitAllocUnit(UNIT_MONSTER, MONSTER_THRALL, nX, nY, m_ptGame,
                           CollisionFindRoomAt(Room(), nX, nY), SUNIT_ALLOC_PLACE, MONMODE_NEUTRAL, 0);
        EXPECT_NE(hUnit, nullptr);
        hUnit->dwFlags |= 0x2 | 0x4 | 0x8;
        SUnitSetAlignment(hUnit, 0, 0);
        StatsSetUnitStat(hUnit, STAT_MAX_LIFE, kFullLife, 0);
        StatsSetUnitStat(hUnit, STAT_LIFE, kFullLife, 0);
        EXPECT_EQ(UnitGetPosX(hUnit), nX);
        EXPECT_EQ(UnitGetPosY(hUnit), nY);
        return hUnit;
    }
    // Walls over every room, or none.
    void BlockRooms(bool bBlock) const
    {
        for (HROOM hRoom : m_vRooms)
        {
            const SCOORDS& tRect = hRoom->tCoords;
            const auto pfnMask = bBlock ? CollisionSetMaskInRect : CollisionResetMaskInRect;
            pfnMask(hRoom, tRect.nX + tRect.nSizeGameX / 2, tRect.nY + tRect.nSizeGameY / 2, tRect.nSizeGameX,
                    tRect.nSizeGameY, 0x1);
        }
    }

    ScopedRow<SMONSTERSTATS> m_tClass;
    ScopedRow<SMONSTERSTATS2> m_tDisplay;
};

// n 0 takes the skill level plus three quarters of the owner's level, at
// most the owner's level; the monlvl row of the level (the last one beyond
// the table) adds defence and to-hit, from the expansion columns in an
// expansion game.
TEST_F(SkillWlkTest, APetTakesItsLevelFromTheOwner)
{
    struct Case
    {
        int32_t nLevel;
        int32_t nSkillLevel;
        int32_t nOwnerLevel;
        uint8_t bGameType;
        int32_t nExpected;
    };
    const Case atCases[] = {{0, 5, 20, 0, 20}, {0, 5, 4, 0, 4},   {0, 1, 8, 0, 7},
                            {7, 1, 30, 0, 7},  {30, 1, 1, 0, 30}, {0, 5, 20, 1, 20}};
    for (const Case& tCase : atCases)
    {
        m_ptGame->bGameType = tCase.bGameType;
        HUNIT hOwner = Player();
        HUNIT hPet = Monster();
        StatsSetUnitStat(hOwner, STAT_LEVEL, tCase.nOwnerLevel, 0);
        const int32_t nDefense = Stat(hPet, STAT_DEFENSE);
        const int32_t nToHit = Stat(hPet, STAT_ATTACK_RATING);
        EXPECT_EQ(SkillsSetPetLevel(m_ptGame, hOwner, hPet, tCase.nLevel, tCase.nSkillLevel), 1);
        EXPECT_EQ(Stat(hPet, STAT_LEVEL), tCase.nExpected) << tCase.nLevel << " " << tCase.nOwnerLevel;
        const SMONLEVELSTATS& tRow =
            sgtDataTables.ptMonLevelStats[std::min(tCase.nExpected, sgtDataTables.nMonLevelStats - 1)];
        EXPECT_EQ(Stat(hPet, STAT_DEFENSE) - nDefense, tRow.nPercent[MONLEVEL_AC][tCase.bGameType][0]);
        EXPECT_EQ(Stat(hPet, STAT_ATTACK_RATING) - nToHit, tRow.nPercent[MONLEVEL_TH][tCase.bGameType][0]);
    }
    m_ptGame->bGameType = 0;
}

// Tiers beyond the table use its last row, below it the first; the extra
// variant adds column 1, the random pair replaces column 8 by two equal
// draws and sets the pet's AI parameters.
TEST_F(SkillWlkTest, ARaisedPetLooksByItsTier)
{
    constexpr uint8_t kUnset = 0xEE;
    HUNIT hCaster = Player();
    HUNIT hPet = Monster();
    std::fill_n(Components(hPet), 16, kUnset);
    sSkillsSetPetComponents(hCaster, hPet, 12, true, false);
    // Row 10 by component: 0 <- c0, 1 <- c2, 2 <- c5, 3 <- c6, 4 <- c7, 5 <- c8, 7 <- c1, 8 <- c3, 9 <- c4.
    const uint8_t abRow10[16] = {2, 1, 1,      2,      2,      4,      kUnset, 3,
                                 0, 0, kUnset, kUnset, kUnset, kUnset, kUnset, kUnset};
    for (int32_t i = 0; i < 16; ++i)
    {
        EXPECT_EQ(Components(hPet)[i], abRow10[i]) << "component " << i;
    }
    sSkillsSetPetComponents(hCaster, hPet, -3, false, false);
    for (const int32_t i : {0, 1, 2, 3, 4, 5, 8, 9})
    {
        EXPECT_EQ(Components(hPet)[i], 0) << "row 0, component " << i;
    }
    EXPECT_EQ(Components(hPet)[7], 3) << "component 7 only with the extra variant";
    HUNIT hMage = Monster();
    std::fill_n(Components(hMage), 16, kUnset);
    sSkillsSetPetComponents(hCaster, hMage, 6, false, true);
    EXPECT_EQ(Components(hMage)[5], kUnset) << "no column 8 with the random pair";
    EXPECT_EQ(Components(hMage)[11], Components(hMage)[12]);
    EXPECT_LE(Components(hMage)[11], 3);
    EXPECT_EQ(Components(hMage)[3], 1);
    EXPECT_EQ(SUnitGetAiControl(hMage)->nParam1, 1);
    EXPECT_EQ(SUnitGetAiControl(hMage)->nParam2, 0);
}

// The owner's stat 349 goes to each resistance of the pet but the one whose
// absorb stat the pet already has.
TEST_F(SkillWlkTest, TheResistanceBonusSkipsWhatThePetAbsorbs)
{
    struct Case
    {
        int32_t nAbsorb;
        int32_t nSkipped;
    };
    for (const Case& tCase : {Case{142, 39}, Case{144, 41}, Case{148, 43}, Case{-1, -1}})
    {
        HUNIT hOwner = Player();
        HUNIT hPet = Monster();
        StatsSetUnitStat(hOwner, STAT_PET_RESIST_BONUS, 25, 0);
        if (tCase.nAbsorb >= 0)
        {
            StatsSetUnitStat(hPet, tCase.nAbsorb, 10, 0);
        }
        sSkillsAddPetResistBonus(hOwner, hPet);
        for (const int32_t nResist : {39, 41, 43, 45})
        {
            EXPECT_EQ(Stat(hPet, nResist), nResist == tCase.nSkipped ? 0 : 25)
                << tCase.nAbsorb << " " << nResist;
        }
    }
    HUNIT hOwner = Player();
    HUNIT hPet = Monster();
    sSkillsAddPetResistBonus(hOwner, hPet);
    EXPECT_EQ(Stat(hPet, STAT_POISON_RESIST), 0) << "no bonus without stat 349";
}

// A gore colossus takes its share of a potion (Param6 of its Skill1) up to its
// maximum; an amount of 0 fills it; without the golem all goes to the player.
TEST_F(SkillWlkTest, TheGoreColossusSharesItsOwnersHealing)
{
    HUNIT hPlayer = Player();
    EXPECT_EQ(SkillsShareHealingWithPet(m_ptGame, hPlayer, 1000), 1000) << "no golem";
    HUNIT hGolem = Place(UNIT_MONSTER, MONSTER_GORE_COLOSSUS);
    PlayerPetsAddSummon(m_ptGame, hPlayer, hGolem, kGolemPetType, 1);
    StatsSetUnitStat(hGolem, STAT_MAX_LIFE, 100 * kPoint, 0);
    StatsSetUnitStat(hGolem, STAT_LIFE, 10 * kPoint, 0);
    const int32_t nShare =
        DataTablesGetSkillStats(DataTablesGetMonStats(MONSTER_GORE_COLOSSUS)->nSkill[0])->nParam[5];
    ASSERT_GT(nShare, 0);
    EXPECT_EQ(SkillsShareHealingWithPet(m_ptGame, hPlayer, 100 * kPoint), 100 * kPoint - nShare * kPoint);
    EXPECT_EQ(Stat(hGolem, STAT_LIFE), (10 + nShare) * kPoint);
    StatsSetUnitStat(hGolem, STAT_LIFE, 99 * kPoint, 0);
    EXPECT_EQ(SkillsShareHealingWithPet(m_ptGame, hPlayer, 100 * kPoint), 99 * kPoint)
        << "capped at the maximum";
    StatsSetUnitStat(hGolem, STAT_LIFE, 1 * kPoint, 0);
    EXPECT_EQ(SkillsShareHealingWithPet(m_ptGame, hPlayer, 0), 0);
    EXPECT_EQ(Stat(hGolem, STAT_LIFE), 100 * kPoint);
}

// A passive stat with an item event gives the pet one handler, keyed by the
// stat's full identifier however often the set-up runs, and the handler goes
// with the stat.
TEST_F(SkillWlkTest, APetStatHasOneItemHandlerThatGoesWithIt)
{
    ScopedRow<SSKILLSTATS> tSkill(Row(SKILL_COWERING_SIGN));
    ScopedRow<SSTATSDESC> tDesc(const_cast<SSTATSDESC*>(DataTablesGetStatsDesc(kEventStat)));
    tDesc->nItemEventFunc1 = kFilledEventSlot;
    tSkill->nPassiveStat[0] = kEventStat;
    tSkill->nPassiveCalc[0] = tSkill->nAuraLenCalc;
    HUNIT hOwner = Player();
    HUNIT hPet = MonSpawnAt(m_ptGame, Room(), Room()->tCoords.nX + 12, Room()->tCoords.nY + 12,
                            MONSTER_THRALL, MONMODE_NEUTRAL, -1, 0);
    ASSERT_NE(hPet, nullptr);
    const auto dwKey = static_cast<uint32_t>(StatsMakeKey(kEventStat, 0));
    ASSERT_EQ(SkillsInitPet(m_ptGame, hOwner, hPet, SKILL_COWERING_SIGN, 3, 1), 1);
    ASSERT_NE(Stat(hPet, kEventStat), 0);
    EXPECT_EQ(ItemHandlers(hPet, dwKey), 1);
    ASSERT_EQ(SkillsInitPet(m_ptGame, hOwner, hPet, SKILL_COWERING_SIGN, 3, 1), 1);
    EXPECT_EQ(ItemHandlers(hPet, dwKey), 1) << "a second set-up adds none";
    StatsSetUnitStat(hPet, kEventStat, 0, 0);
    EXPECT_EQ(ItemHandlers(hPet, dwKey), 0);
    EXPECT_EQ(SkillsInitPet(m_ptGame, hOwner, hPet, 0, 3, 1), 0) << "skill 0";
}

// The set-up's life: calc1 percent more life, full.
TEST_F(SkillWlkTest, APetGetsItsSkillsLifePercent)
{
    HUNIT hOwner = Player();
    HUNIT hPet = Monster();
    StatsSetUnitStat(hPet, STAT_MAX_LIFE, 200 * kPoint, 0);
    StatsSetUnitStat(hPet, STAT_LIFE, 3 * kPoint, 0);
    const int32_t nPercent =
        SkillsEvalCalc(hOwner, Row(SKILL_COWERING_SIGN)->nCalc[0], SKILL_COWERING_SIGN, 3);
    ASSERT_GT(nPercent, 0);
    ASSERT_EQ(SkillsInitPet(m_ptGame, hOwner, hPet, SKILL_COWERING_SIGN, 3, 1), 1);
    const int32_t nExpected = 200 * kPoint + 200 * kPoint * nPercent / 100;
    EXPECT_EQ(Stat(hPet, STAT_MAX_LIFE), nExpected);
    EXPECT_EQ(Stat(hPet, STAT_LIFE), nExpected);
}

// Revive: a revivable corpse stands up on a free spot as the caster's pet;
// without a free spot the handler refuses and nothing changes.
TEST_F(SkillWlkTest, ARevivedMonsterFollowsItsReviverOrNothingChanges)
{
    HUNIT hCaster = Player();
    StatsSetUnitStat(hCaster, STAT_LEVEL, 30, 0);
    HUNIT hCorpse = Corpse();
    UnitSetTargetUnit(hCaster, hCorpse);
    ASSERT_EQ(sSrvStFunc21(m_ptGame, hCaster, SKILL_TOMB_CHORUS, 1), 1);

    BlockRooms(true);
    const uint32_t dwFlags = hCorpse->dwFlags;
    const int32_t nLife = Stat(hCorpse, STAT_LIFE);
    EXPECT_EQ(sSrvDoFunc058(m_ptGame, hCaster, SKILL_TOMB_CHORUS, 1), 0);
    EXPECT_EQ(UnitGetMode(hCorpse), MONMODE_DEAD);
    EXPECT_EQ(hCorpse->dwFlags, dwFlags);
    EXPECT_EQ(Stat(hCorpse, STAT_LIFE), nLife);
    EXPECT_EQ(AIGetOwner(hCorpse), nullptr);
    EXPECT_EQ(StatsGetState(hCorpse, STATE_REVIVED), 0);

    BlockRooms(false);
    EXPECT_EQ(sSrvDoFunc058(m_ptGame, hCaster, SKILL_TOMB_CHORUS, 1), 1);
    EXPECT_FALSE(SUnitIsDead(hCorpse));
    EXPECT_NE(StatsGetState(hCorpse, STATE_REVIVED), 0);
    EXPECT_EQ(StatsGetAlignment(hCorpse), ALIGNMENT_GOOD);
    EXPECT_EQ(AIGetOwner(hCorpse), hCaster);
    EXPECT_GT(Stat(hCorpse, STAT_LIFE), 0);
    EXPECT_EQ(sSrvDoFunc058(m_ptGame, hCaster, 0, 1), 0) << "skill 0";
}

// Corpse explosion: a share of the corpse's life, half fire here; units
// beyond the inner radius take only the fire, units beyond the area nothing;
// a corpse above the caster's level hits for its share of the levels.
TEST_F(SkillWlkTest, ACorpseExplosionHitsByDistanceAndLevel)
{
    // SKILL_PYRE_TOLL: radius ln56, 60 .. 100 percent, half fire
    ScopedRow<SSKILLSTATS> tSkill(Row(SKILL_PYRE_TOLL));
    tSkill->nCalc[1] = tSkill->nCalc[0]; // no draw
    struct Case
    {
        int32_t nCorpseLevel;
        int32_t nCasterLevel;
    };
    for (const Case& tCase : {Case{15, 15}, Case{30, 15}})
    {
        HUNIT hCaster = Player();
        StatsSetUnitStat(hCaster, STAT_LEVEL, tCase.nCasterLevel, 0);
        HUNIT hCorpse = Corpse();
        StatsSetUnitStat(hCorpse, STAT_LEVEL, tCase.nCorpseLevel, 0);
        const int32_t nX = UnitGetPosX(hCorpse);
        const int32_t nY = UnitGetPosY(hCorpse);
        HUNIT hNear = Target(nX + 2, nY);
        HUNIT hEdge = Target(nX, nY + 3);
        HUNIT hFar = Target(nX + 9, nY);
        UnitSetTargetUnit(hCaster, hCorpse);
        ASSERT_EQ(sSrvStFunc17(m_ptGame, hCaster, SKILL_PYRE_TOLL, 3), 1);
        EXPECT_EQ(sSrvDoFunc055(m_ptGame, hCaster, SKILL_PYRE_TOLL, 3), 1);
        EXPECT_NE(StatsGetState(hCorpse, STATE_EXPLODED), 0);
        const int32_t nNear = kFullLife - Stat(hNear, STAT_LIFE);
        const int32_t nEdge = kFullLife - Stat(hEdge, STAT_LIFE);
        EXPECT_GT(nNear, 0);
        EXPECT_NEAR(nEdge * 2, nNear, 2) << "beyond the inner radius only the fire half";
        EXPECT_EQ(Stat(hFar, STAT_LIFE), kFullLife);
        // The corpse's class life at its level (average, in 1/256 points), calc1 percent of it,
        // scaled down by the levels.
        SMONSCALEDSTATS tScaled{};
        DataTablesGetScaledMonStats(MONSTER_THRALL, 0, 0, tCase.nCorpseLevel, MONSCALED_LIFE, &tScaled);
        const int64_t nShare = static_cast<int64_t>(tScaled.nMinHP + tScaled.nMaxHP) * 128 *
                               SkillsEvalCalc(hCaster, tSkill->nCalc[0], SKILL_PYRE_TOLL, 3) / 100;
        EXPECT_NEAR(nNear, nShare * tCase.nCasterLevel / tCase.nCorpseLevel, 2) << tCase.nCorpseLevel;
        SUnitFreeUnit(m_ptGame, hNear);
        SUnitFreeUnit(m_ptGame, hEdge);
        SUnitFreeUnit(m_ptGame, hFar);
    }
}

// A missile from a corpse uses the corpse up; without a valid missile the
// skill does nothing and answers 1.
TEST_F(SkillWlkTest, ACorpseMissileUsesTheCorpse)
{
    ScopedRow<SSKILLSTATS> tSkill(Row(SKILL_COWERING_SIGN));
    HUNIT hCaster = Player();
    HUNIT hCorpse = Corpse();
    UnitSetTargetUnit(hCaster, hCorpse);
    tSkill->nSrvMissileA = -1;
    EXPECT_EQ(sSrvDoFunc063(m_ptGame, hCaster, SKILL_COWERING_SIGN, 1), 1);
    EXPECT_EQ(StatsGetState(hCorpse, STATE_CORPSECLAIMED), 0);
    tSkill->nSrvMissileA = kMissileClass;
    const int32_t nMissiles = MissileCount();
    EXPECT_EQ(sSrvDoFunc063(m_ptGame, hCaster, SKILL_COWERING_SIGN, 1), 1);
    EXPECT_NE(StatsGetState(hCorpse, STATE_CORPSECLAIMED), 0);
    EXPECT_GT(MissileCount(), nMissiles);
    UnitSetTargetUnit(hCaster, Monster());
    EXPECT_EQ(sSrvDoFunc063(m_ptGame, hCaster, SKILL_COWERING_SIGN, 1), 0) << "a living monster";
}

} // namespace

} // namespace SkillWlkTestLocal
