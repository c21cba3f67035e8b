// Op stats: stats fed by the ops of their source stats, computed afresh in a
// unit list from a small item stat cost table written for these tests.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "KaCommon/DATATBLS/CharStats.h"
#include "KaCommon/DATATBLS/ItemStatCost.h"
#include "KaCommon/DUNGEON/Dungeon.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/Stats/StatsInternal.h"
#include "KaCommon/UNITS/Units.h"
#include "support/TestSupport.h"

namespace
{

// Sources (op, op param, op base, targets) and their targets.
constexpr int kLevel = 12;
constexpr int kByBase = 20;        // op 2, base level, param 2 -> kByBaseTarget
constexpr int kPercent = 21;       // op 1 -> kPercentTarget
constexpr int kByBasePercent = 22; // op 3, base level, param 0 -> kByBasePercentTarget
constexpr int kByUnit = 23;        // op 4, base level, param 0 -> kByUnitTarget
constexpr int kByTime = 24;        // op 6 -> kByTimeTarget
constexpr int kByTimePercent = 25; // op 7 -> kByTimePercentTarget
constexpr int kManaPerMagic = 26;  // op 8 -> 9
constexpr int kLifePerVit = 27;    // op 9 -> 7 and 11
constexpr int kUnitPercent = 28;   // op 11 -> kUnitPercentTarget
constexpr int kItemPercent = 29;   // op 13 -> kItemPercentTarget
constexpr int kByBaseTarget = 30;
constexpr int kPercentTarget = 31;
constexpr int kByBasePercentTarget = 32;
constexpr int kByUnitTarget = 33;
constexpr int kByTimeTarget = 34;
constexpr int kByTimePercentTarget = 35;
constexpr int kUnitPercentTarget = 36;
constexpr int kItemPercentTarget = 37;
constexpr int kNumRows = 40;

std::string sTableText()
{
    struct SOPROW
    {
        int nStat, nOp, nParam, nBase, nTarget1, nTarget2;
    };
    const SOPROW atOps[] = {
        {kByBase, 2, 2, kLevel, kByBaseTarget, -1},
        {kPercent, 1, 0, -1, kPercentTarget, -1},
        {kByBasePercent, 3, 0, kLevel, kByBasePercentTarget, -1},
        {kByUnit, 4, 0, kLevel, kByUnitTarget, -1},
        {kByTime, 6, 0, -1, kByTimeTarget, -1},
        {kByTimePercent, 7, 0, -1, kByTimePercentTarget, -1},
        {kManaPerMagic, 8, 0, -1, STAT_MAX_MANA, -1},
        {kLifePerVit, 9, 0, -1, STAT_MAX_LIFE, STAT_MAX_STAMINA},
        {kUnitPercent, 11, 0, -1, kUnitPercentTarget, -1},
        {kItemPercent, 13, 0, -1, kItemPercentTarget, -1},
    };
    const auto sName = [](int nStat) { return nStat < 0 ? std::string() : "s" + std::to_string(nStat); };
    std::string sText = "stat\top\top param\top base\top stat1\top stat2\n";
    for (int nRow = 0; nRow < kNumRows; ++nRow)
    {
        std::string sLine = sName(nRow) + "\t\t\t\t\t";
        for (const SOPROW& tOp : atOps)
        {
            if (tOp.nStat == nRow)
            {
                sLine = sName(nRow) + "\t" + std::to_string(tOp.nOp) + "\t" + std::to_string(tOp.nParam) +
                        "\t" + sName(tOp.nBase) + "\t" + sName(tOp.nTarget1) + "\t" + sName(tOp.nTarget2);
            }
        }
        sText += sLine + "\n";
    }
    return sText;
}

constexpr int32_t sPackByTime(int32_t nPeriod, int32_t nMin, int32_t nMax)
{
    return nPeriod | ((nMin + 256) << 2) | ((nMax + 256) << 12);
}

class StatsOpTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_tData.Write("DATA/GLOBAL/EXCEL/itemstatcost.txt", sTableText());
        PaluSetDataRoot(m_tData.Path().c_str());
        PaluSetOutputRoot(m_tOut.Path().c_str());
        DataTablesSetCompileMode(0);
        DataTablesLoadItemStatCost(nullptr);
        ASSERT_EQ(sgtDataTables.nNumStats, kNumRows);
        m_hPool = PaluCreatePool("stat op test");
    }

    void TearDown() override
    {
        for (const HUNIT hUnit : m_vUnits)
        {
            UnitFreeRecord(hUnit);
        }
        PaluFreePool(m_hPool);
        DataTablesFreeItemStatCost();
        DataTablesSetCompileMode(1);
    }

    HUNIT MakeUnit(UNITTYPE eType)
    {
        const HUNIT hUnit = UnitAllocRecord(m_hPool, eType);
        hUnit->dwUnitId = static_cast<uint32_t>(m_vUnits.size() + 1);
        StatsAllocUnitList(hUnit, 0, nullptr, nullptr);
        m_vUnits.push_back(hUnit);
        return hUnit;
    }

    // A plain list with one stat, attached to the unit.
    SSTATLIST* AttachStat(HUNIT hUnit, int nStat, int32_t nValue)
    {
        SSTATLIST* ptList = StatsAllocList(m_hPool, 0, 0, hUnit->eType, hUnit->dwUnitId);
        StatsSetListStat(ptList, nStat, nValue, 0);
        StatsAttachList(hUnit, ptList, 1);
        return ptList;
    }

    HPALUPOOL m_hPool = nullptr;
    std::vector<HUNIT> m_vUnits;
    SACT m_tAct{};

private:
    katest::ScratchDir m_tData;
    katest::ScratchDir m_tOut;
};

TEST(StatsPercent, ProductAvoidsOverflow)
{
    struct SCASE
    {
        int32_t nBase, nPercent, nExpected;
    };
    const SCASE atCases[] = {
        {2000000, 50, 1000000},                         // large base: (a / 100) x b
        {500, 70000, 350000},                           // large percentage: (b / 100) x a
        {500, 40, 200},         {0x100000, 10, 104857}, // at the limit still a x b / 100
        {0x100001, 10, 104850}, {100, 0x10000, 65536},  {100, 0x10001, 65500}, {-300, 50, -150}, {7, 10, 0},
    };
    for (const SCASE& tCase : atCases)
    {
        EXPECT_EQ(StatsPercentOf(tCase.nBase, tCase.nPercent), tCase.nExpected)
            << tCase.nBase << " x " << tCase.nPercent;
    }
}

TEST_F(StatsOpTest, TargetWithoutEffectiveOpsIsThePlainSum)
{
    const HUNIT hPlayer = MakeUnit(UNIT_PLAYER);
    StatsSetUnitStat(hPlayer, kByBaseTarget, 4, 0);
    AttachStat(hPlayer, kByBaseTarget, 5);
    StatsSetUnitStat(hPlayer, kByBase, 3, 0); // level 0: nothing to scale by
    EXPECT_EQ(StatsGetUnitStat(hPlayer, kByBaseTarget, 0), 9);
    EXPECT_EQ(StatsCalcUnitFullStat(hPlayer, kByBaseTarget), 9);
    EXPECT_EQ(StatsGetUnitStat(hPlayer, kByBase, 0), 3); // the op did not take effect: it keeps its entry
}

TEST_F(StatsOpTest, ScaledByTheOpBaseOfTheList)
{
    const HUNIT hPlayer = MakeUnit(UNIT_PLAYER);
    StatsSetUnitStat(hPlayer, kLevel, 10, 0);
    StatsSetUnitStat(hPlayer, kByBase, 3, 0);
    // 10 x 3 >> 2.
    EXPECT_EQ(StatsGetUnitStat(hPlayer, kByBaseTarget, 0), 7);
    EXPECT_EQ(StatsGetUnitStat(hPlayer, kByBase, 0), 0); // went into its target
    // A change of the base brings the stats based on it up to date.
    StatsSetUnitStat(hPlayer, kLevel, 20, 0);
    EXPECT_EQ(StatsGetUnitStat(hPlayer, kByBaseTarget, 0), 15);

    // Op 3: the scaled value is a percentage of the target's own value.
    StatsSetUnitStat(hPlayer, kByBasePercentTarget, 200, 0);
    StatsSetUnitStat(hPlayer, kByBasePercent, 2, 0);
    EXPECT_EQ(StatsGetUnitStat(hPlayer, kByBasePercentTarget, 0), 200 + 200 * 40 / 100);

    // Only players and monsters scale by their own op base.
    const HUNIT hItem = MakeUnit(UNIT_ITEM);
    StatsSetUnitStat(hItem, kLevel, 10, 0);
    StatsSetUnitStat(hItem, kByBase, 3, 0);
    EXPECT_EQ(StatsGetUnitStat(hItem, kByBaseTarget, 0), 0);
}

TEST_F(StatsOpTest, ChangedBaseReachesBasedStatsWhereverTheyAreHeld)
{
    // Where the based stat (and the target) hold values before the level changes.
    struct SCASE
    {
        int32_t nOwnByBase, nAttachedByBase, nOwnTarget;
        int32_t nAt10, nAt20;
    };
    const SCASE atCases[] = {
        {3, 0, 0, 7, 15},  // the list's own value
        {0, 3, 0, 7, 15},  // only an attached list's value
        {2, 2, 0, 10, 20}, // both
        {0, 0, 4, 4, 4},   // no source: the target keeps its own value
        {0, 3, 4, 11, 19}, // an attached source on top of the target's own value
    };
    for (const SCASE& tCase : atCases)
    {
        const HUNIT hPlayer = MakeUnit(UNIT_PLAYER);
        StatsSetUnitStat(hPlayer, kByBase, tCase.nOwnByBase, 0);
        StatsSetUnitStat(hPlayer, kByBaseTarget, tCase.nOwnTarget, 0);
        if (tCase.nAttachedByBase != 0)
        {
            AttachStat(hPlayer, kByBase, tCase.nAttachedByBase);
        }
        StatsSetUnitStat(hPlayer, kLevel, 10, 0);
        EXPECT_EQ(StatsGetUnitStat(hPlayer, kByBaseTarget, 0), tCase.nAt10)
            << tCase.nOwnByBase << " " << tCase.nAttachedByBase << " " << tCase.nOwnTarget;
        StatsSetUnitStat(hPlayer, kLevel, 20, 0);
        EXPECT_EQ(StatsGetUnitStat(hPlayer, kByBaseTarget, 0), tCase.nAt20)
            << tCase.nOwnByBase << " " << tCase.nAttachedByBase << " " << tCase.nOwnTarget;
        // The other stats based on the level hold nothing and get nothing.
        EXPECT_EQ(StatsGetUnitStat(hPlayer, kByBasePercentTarget, 0), 0);
        EXPECT_EQ(StatsGetUnitStat(hPlayer, kByBasePercent, 0), 0);
    }
}

TEST_F(StatsOpTest, ScaledByTheUnitTheListIsAttachedTo)
{
    const HUNIT hPlayer = MakeUnit(UNIT_PLAYER);
    const HUNIT hItem = MakeUnit(UNIT_ITEM);
    StatsSetUnitStat(hPlayer, kLevel, 10, 0);
    StatsSetUnitStat(hItem, kByUnit, 5, 0);
    EXPECT_EQ(StatsGetUnitStat(hItem, kByUnitTarget, 0), 0);
    StatsAttachList(hPlayer, hItem->ptStatList, 1);
    EXPECT_EQ(StatsGetUnitStat(hItem, kByUnitTarget, 0), 50);
    EXPECT_EQ(StatsGetUnitStat(hPlayer, kByUnitTarget, 0), 50);
    StatsDetachList(hPlayer, hItem->ptStatList);
    EXPECT_EQ(StatsGetUnitStat(hItem, kByUnitTarget, 0), 0);
    EXPECT_EQ(StatsGetUnitStat(hPlayer, kByUnitTarget, 0), 0);
}

TEST_F(StatsOpTest, PercentOfAnItemTakesItsOwnBaseValue)
{
    const HUNIT hItem = MakeUnit(UNIT_ITEM);
    StatsSetUnitStat(hItem, kPercentTarget, 100, 0);
    AttachStat(hItem, kPercentTarget, 50);
    StatsSetUnitStat(hItem, kPercent, 20, 0);
    // 150 + 20 % of the item's own 100, not of the sum.
    EXPECT_EQ(StatsGetUnitStat(hItem, kPercentTarget, 0), 170);

    const HUNIT hMonster = MakeUnit(UNIT_MONSTER);
    StatsSetUnitStat(hMonster, kPercentTarget, 100, 0);
    AttachStat(hMonster, kPercentTarget, 50);
    StatsSetUnitStat(hMonster, kPercent, 20, 0);
    EXPECT_EQ(StatsGetUnitStat(hMonster, kPercentTarget, 0), 180);
}

TEST_F(StatsOpTest, PercentOpsByOwnerType)
{
    struct SCASE
    {
        UNITTYPE eType;
        int nSource, nTarget;
        int32_t nExpected;
    };
    const SCASE atCases[] = {
        {UNIT_MONSTER, kUnitPercent, kUnitPercentTarget, 1100}, // op 11: players and monsters
        {UNIT_PLAYER, kUnitPercent, kUnitPercentTarget, 1100},
        {UNIT_ITEM, kUnitPercent, kUnitPercentTarget, 1000},
        {UNIT_ITEM, kItemPercent, kItemPercentTarget, 1100}, // op 13: items only
        {UNIT_PLAYER, kItemPercent, kItemPercentTarget, 1000},
    };
    for (const SCASE& tCase : atCases)
    {
        const HUNIT hUnit = MakeUnit(tCase.eType);
        StatsSetUnitStat(hUnit, tCase.nTarget, 1000, 0);
        StatsSetUnitStat(hUnit, tCase.nSource, 10, 0);
        EXPECT_EQ(StatsGetUnitStat(hUnit, tCase.nTarget, 0), tCase.nExpected)
            << tCase.eType << " " << tCase.nSource;
    }
}

TEST_F(StatsOpTest, ByTimeValuesNeedTheOwnersAct)
{
    const HUNIT hPlayer = MakeUnit(UNIT_PLAYER);
    StatsSetUnitStat(hPlayer, kByTime, sPackByTime(0, 10, 50), 0);
    EXPECT_EQ(StatsGetUnitStat(hPlayer, kByTimeTarget, 0), 0);

    // An act without day cycle stands at angle 0: the peak of period 0.
    hPlayer->ptAct = &m_tAct;
    StatsSetUnitStat(hPlayer, kByTime, sPackByTime(0, 10, 60), 0);
    EXPECT_EQ(StatsGetUnitStat(hPlayer, kByTimeTarget, 0), 60);
    StatsSetUnitStat(hPlayer, kByTimePercentTarget, 200, 0);
    StatsSetUnitStat(hPlayer, kByTimePercent, sPackByTime(2, 0, 50), 0); // half a day away: the minimum, 0
    EXPECT_EQ(StatsGetUnitStat(hPlayer, kByTimePercentTarget, 0), 200);
    StatsSetUnitStat(hPlayer, kByTimePercent, sPackByTime(0, 0, 50), 0);
    EXPECT_EQ(StatsGetUnitStat(hPlayer, kByTimePercentTarget, 0), 300);

    // Recomputed in the unit for the by-time stats another unit holds.
    const HUNIT hItem = MakeUnit(UNIT_ITEM);
    StatsSetUnitStat(hItem, kByTime, 1, 0);
    SSTATLISTEX* ptUnitList = StatsGetUnitList(hPlayer);
    ASSERT_NE(ptUnitList, nullptr);
    const int nEntry = StatsArrayFind(ptUnitList->tFullStats, StatsMakeKey(kByTimeTarget, 0), nullptr);
    ASSERT_GE(nEntry, 0);
    ptUnitList->tFullStats.ptEntries[nEntry].nValue = 1;
    StatsRecalcOp6And7Stats(hItem, hItem); // items are not recomputed
    StatsRecalcOp6And7Stats(hPlayer, hItem);
    EXPECT_EQ(StatsGetUnitStat(hPlayer, kByTimeTarget, 0), 60);
}

TEST_F(StatsOpTest, ClassValuesPerPointOfBonus)
{
    std::array<SCHARSTATS, 2> atClasses{};
    atClasses[1].nManaPerMagic = 2;
    atClasses[1].nLifePerVitality = 3;
    atClasses[1].nStaminaPerVitality = 1;
    SCHARSTATS* ptSavedRows = sgtDataTables.ptCharStats;
    const int32_t nSavedRows = sgtDataTables.nCharStats;
    sgtDataTables.ptCharStats = atClasses.data();
    sgtDataTables.nCharStats = static_cast<int32_t>(atClasses.size());

    const HUNIT hPlayer = MakeUnit(UNIT_PLAYER);
    hPlayer->nClass = 1;
    StatsSetUnitStat(hPlayer, kManaPerMagic, 5, 0);
    StatsSetUnitStat(hPlayer, kLifePerVit, 5, 0);
    // Base and full values equal: no bonus, nothing added.
    EXPECT_EQ(StatsGetUnitStat(hPlayer, STAT_MAX_MANA, 0), 0);
    AttachStat(hPlayer, kManaPerMagic, 4);
    AttachStat(hPlayer, kLifePerVit, 4);
    EXPECT_EQ(StatsGetUnitStat(hPlayer, STAT_MAX_MANA, 0), 4 * 2 * 64);
    EXPECT_EQ(StatsGetUnitStat(hPlayer, STAT_MAX_LIFE, 0), 4 * 3 * 64);
    EXPECT_EQ(StatsGetUnitStat(hPlayer, STAT_MAX_STAMINA, 0), 4 * 1 * 64);

    const HUNIT hMonster = MakeUnit(UNIT_MONSTER);
    AttachStat(hMonster, kManaPerMagic, 4);
    EXPECT_EQ(StatsGetUnitStat(hMonster, STAT_MAX_MANA, 0), 0);

    for (const HUNIT hUnit : m_vUnits)
    {
        UnitFreeRecord(hUnit);
    }
    m_vUnits.clear();
    sgtDataTables.ptCharStats = ptSavedRows;
    sgtDataTables.nCharStats = nSavedRows;
}

} // namespace
