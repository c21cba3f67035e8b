// The Templar's strikes: the life a costly blow takes from its striker, the
// shield bash, the conversion of a struck monster, the elemental strike's
// cycle of hit classes and the frame a charge strikes from.
#include <gtest/gtest.h>

#include <vector>

#include "KaCommon/DATATBLS/Items.h"
#include "KaCommon/DATATBLS/MonStats.h"
#include "KaCommon/DATATBLS/MonTables.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/INVENTORY/Inventory.h"
#include "KaCommon/INVENTORY/InventoryBody.h"
#include "KaCommon/ITEMS/Items.h"
#include "KaGame/SKILLS/SkillsServices.h"
#include "SkillClassFixture.h"
#include "support/ItemUnits.h"

// The file's own names, kept apart from other test files compiled in the same batch.
namespace SkillTemStrikeTestLocal
{
namespace
{

class SkillTemStrikeTest : public katest::SkillClassFixture
{
protected:
    SkillTemStrikeTest() : SkillClassFixture(SKILL_ASHEN_EDGE) { m_ptGame->dwFrame = 100; }

    int32_t Life(HUNIT hUnit) const { return StatsGetUnitStat(hUnit, STAT_LIFE, 0); }

    // A buckler in the caster's left hand.
    HUNIT GiveShield()
    {
        INVENTORYAlloc(m_hCaster->hPool, m_hCaster);
        HUNIT hShield = katest::NewItem(m_ptGame->hMemPool, "buc");
        EXPECT_NE(hShield, nullptr);
        EXPECT_TRUE(INVENTORYPlaceItemAtBodyLocation(m_hCaster->ptInventory, hShield, INVBODYLOC_LARM));
        ITEMSSetBodyLocation(hShield, INVBODYLOC_LARM);
        StatsAttachItemList(m_hCaster, hShield, 1);
        return hShield;
    }
};

// The striker pays calc2 percent of what the queued blow can take, never
// more than the target's life left; the blow then lands.
TEST_F(SkillTemStrikeTest, ACostlyBlowTakesAShareOfWhatTheTargetCanLose)
{
    Skill().nCalc[1] = Calc("50");
    StatsSetUnitStat(m_hCaster, STAT_LEVEL, 99, 0); // a kill gives no level and no life
    struct Case
    {
        int32_t nTargetLife;
        int32_t nPhysical;
        int32_t nCost;
    };
    for (const Case& tCase :
         {Case{10 * kPoint, 100 * kPoint, 5 * kPoint}, Case{1000 * kPoint, 100 * kPoint, 50 * kPoint}})
    {
        const HUNIT hFoe = Foe(1, 0);
        StatsSetUnitStat(hFoe, STAT_LIFE, tCase.nTargetLife, 0);
        Use(1, hFoe);
        StatsSetUnitStat(m_hCaster, STAT_LIFE, kFullLife, 0);
        EXPECT_EQ(sSrvDoFunc064(m_ptGame, m_hCaster, m_nSkill, 1), 1) << "no queued blow: nothing to pay";
        EXPECT_EQ(Life(m_hCaster), kFullLife);
        SDAMAGE tDamage{};
        tDamage.wResultFlags = 0x1;
        tDamage.dwAttackFlags = 0x1E; // rolled already, no drains
        tDamage.nPhysical = tCase.nPhysical;
        SUnitDmgQueueHit(m_ptGame, m_hCaster, hFoe, &tDamage, 128);
        EXPECT_EQ(sSrvDoFunc064(m_ptGame, m_hCaster, m_nSkill, 1), 1);
        EXPECT_EQ(kFullLife - Life(m_hCaster), tCase.nCost);
        EXPECT_LT(Life(hFoe), tCase.nTargetLife) << "the blow landed";
        EXPECT_EQ(SUnitDmgFindQueuedHit(m_hCaster, hFoe), nullptr);
    }
}

// A player's bash needs a shield and always lands; without one it is
// refused.
TEST_F(SkillTemStrikeTest, APlayersShieldBashAlwaysLands)
{
    Skill().nCalc[0] = Calc("0");
    Skill().nCalc[1] = Calc("0");
    const HUNIT hFoe = Foe(1, 0);
    Use(1, hFoe);
    EXPECT_EQ(sSrvStFunc36(m_ptGame, m_hCaster, m_nSkill, 1), 0);
    EXPECT_EQ(sSrvDoFunc150(m_ptGame, m_hCaster, m_nSkill, 1), 0);
    const HUNIT hShield = GiveShield();
    EXPECT_EQ(sSrvStFunc36(m_ptGame, m_hCaster, m_nSkill, 1), 1);
    katest::ScopedRow<SITEMSTATS> tRow(DataTablesGetItemStats(UnitGetClass(hShield)));
    tRow->nMinDam = 5;
    tRow->nMaxDam = 5;
    StatsSetUnitStat(hFoe, STAT_DEFENSE_PERCENT, 100000, 0); // a defense no roll gets past
    for (uint32_t dwSeed = 1; dwSeed <= 20; ++dwSeed)
    {
        Pin(dwSeed);
        const int32_t nBefore = Life(hFoe);
        ASSERT_EQ(sSrvDoFunc150(m_ptGame, m_hCaster, m_nSkill, 1), 1);
        EXPECT_LT(Life(hFoe), nBefore) << "seed " << dwSeed;
    }
}

// Conversion: never with calc1 0 (the blow lands instead); with calc1 100 the
// monster turns to the caster's side, keeps its life and is not struck.
TEST_F(SkillTemStrikeTest, AConversionTurnsTheStruckMonsterOrLetsTheBlowLand)
{
    Skill().nAuraTargetState = STATE_DOMINATED;
    Skill().nAuraLenCalc = Calc("50");
    katest::ScopedRow<SMONSTERSTATS> tClass(
        const_cast<SMONSTERSTATS*>(DataTablesGetMonStats(MONSTER_THRALL)));
    tClass->dwFlags |= 1u << MONSTATSFLAG_SWITCHAI;
    StatsSetUnitStat(m_hCaster, STAT_LEVEL, 99, 0); // no level to lose
    for (const int32_t nChance : {0, 100})
    {
        Skill().nCalc[0] = Calc(nChance == 0 ? "0" : "100");
        for (uint32_t dwSeed = 1; dwSeed <= (nChance == 0 ? 20u : 1u); ++dwSeed)
        {
            const HUNIT hFoe = Foe(1, 0);
            Use(1, hFoe);
            Pin(dwSeed);
            SDAMAGE tDamage{};
            tDamage.wResultFlags = 0x1;
            tDamage.nPhysical = 10 * kPoint;
            SUnitDmgQueueHit(m_ptGame, m_hCaster, hFoe, &tDamage, 128);
            EXPECT_EQ(sSrvDoFunc079(m_ptGame, m_hCaster, m_nSkill, 1), 1);
            EXPECT_EQ(SUnitDmgFindQueuedHit(m_hCaster, hFoe), nullptr);
            if (nChance == 0)
            {
                EXPECT_LT(Life(hFoe), kFullLife);
                EXPECT_EQ(StatsGetAlignment(hFoe), 0);
            }
            else
            {
                EXPECT_EQ(Life(hFoe), kFullLife);
                EXPECT_EQ(StatsGetAlignment(hFoe), 2);
                EXPECT_NE(StatsGetState(hFoe, STATE_DOMINATED), 0);
                StatsExpireTimedLists(hFoe, 100 + 50);
                EXPECT_EQ(StatsGetAlignment(hFoe), 0) << "back when it ends";
            }
        }
    }
}

// Successive elemental strikes carry hit classes 32, 48, 64, 32; without a
// weapon the shares come from a roll of 1 to 2 points.
TEST_F(SkillTemStrikeTest, ElementalStrikesCycleTheirHitClasses)
{
    Skill().nCalc[0] = Calc("100");
    Skill().nCalc[1] = Calc("0");
    Skill().nCalc[2] = Calc("0");
    const HUNIT hFoe = Foe(1, 0);
    const HSKILL hSkill = Use(1, hFoe);
    SkillsSetValueA(hSkill, 0);
    for (const uint32_t dwClass : {32u, 48u, 64u, 32u})
    {
        SeedForHit(hFoe, SkillsGetToHit(m_hCaster, m_nSkill, 1), true);
        ASSERT_EQ(sSrvStFunc35(m_ptGame, m_hCaster, m_nSkill, 1), 1);
        const SDAMAGE* ptQueued = SUnitDmgFindQueuedHit(m_hCaster, hFoe);
        ASSERT_NE(ptQueued, nullptr);
        EXPECT_EQ(ptQueued->dwHitClass, dwClass);
        EXPECT_GE(ptQueued->nFire, 1 * kPoint);
        EXPECT_LT(ptQueued->nFire, 2 * kPoint);
        SUnitDmgRemoveQueuedHit(m_ptGame, m_hCaster, hFoe);
    }
}

// The frame a charge strikes from: the one before the first frame with an
// event, 7 without one, and 0 (never -1) for an event on the first frame.
TEST(SkillTemChargeFrameTest, TheFrameBeforeTheFirstEventNeverBelowZero)
{
    std::vector<SMONSEQSTATS> vFrames(10);
    EXPECT_EQ(SkillsChargeStrikeFrame(vFrames.data(), 10), 7);
    EXPECT_EQ(SkillsChargeStrikeFrame(nullptr, 10), 7);
    vFrames[6].nEvent = 1;
    vFrames[8].nEvent = 1;
    EXPECT_EQ(SkillsChargeStrikeFrame(vFrames.data(), 10), 5);
    EXPECT_EQ(SkillsChargeStrikeFrame(vFrames.data(), 6), 7) << "only the frames the sequence has";
    vFrames[0].nEvent = 2;
    EXPECT_EQ(SkillsChargeStrikeFrame(vFrames.data(), 10), 0);
}

} // namespace
} // namespace SkillTemStrikeTestLocal
