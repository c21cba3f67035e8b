// Item prices over the bundled tables with one town character of our own:
// the worked gamble prices, buy and sell prices with the reduction, the
// low-quality and class-restricted cuts, the sell cap, repairs and
// recharges, the repair-all total and the charged-skill report.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "KaCommon/DATATBLS/Affixes.h"
#include "KaCommon/DATATBLS/ItemTypes.h"
#include "KaCommon/DATATBLS/MonStats.h"
#include "KaCommon/DATATBLS/Npcs.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DATATBLS/Skills.h"
#include "KaCommon/ITEMS/ItemsPrice.h"
#include "support/UnitRulesFixture.h"

namespace
{

constexpr int32_t kSkill = 6;
constexpr uint32_t kBlankCode = 0x20202020;

using katest::ItemRow;
using katest::ScopedRow;

class ItemsPriceTest : public katest::UnitRulesTest
{
protected:
    void SetUp() override
    {
        UnitRulesTest::SetUp();
        m_tNpc = SNPCSTATS{};
        m_tNpc.nNpc = MONSTER_TOWN_SMITH;
        m_tNpc.nSellMult = 1024;
        m_tNpc.nBuyMult = 1024;
        m_tNpc.nRepMult = 1024;
        m_tNpc.nMaxBuy[0] = 500;
        m_tNpc.nMaxBuy[1] = 700;
        m_tNpc.nMaxBuy[2] = 100000;
        m_ptSavedNpcs = sgtDataTables.ptNpcStats;
        m_nSavedNpcs = sgtDataTables.nNpcStats;
        sgtDataTables.ptNpcStats = &m_tNpc;
        sgtDataTables.nNpcStats = 1;
        m_hPlayer = Unit(UNIT_PLAYER, 0);
    }
    void TearDown() override
    {
        sgtDataTables.ptNpcStats = m_ptSavedNpcs;
        sgtDataTables.nNpcStats = m_nSavedNpcs;
        UnitRulesTest::TearDown();
    }

    int32_t Price(HUNIT hItem, int32_t nKind, int32_t nDifficulty = 2, HQUESTRECORD hQuest = nullptr)
    {
        return ITEMSGetTradePrice(m_hPlayer, hItem, nDifficulty, hQuest, MONSTER_TOWN_SMITH, nKind);
    }

    // A charged skill of kSkill at level 3 with its charges.
    static void AddCharges(HUNIT hItem, int32_t nCharges, int32_t nMax)
    {
        const int32_t nParam = (kSkill << sgtDataTables.nStatParamBits) + 3;
        StatsSetUnitStat(hItem, STAT_CHARGED_SKILL, (nMax << 8) | nCharges, nParam);
    }

    static void SetDurability(HUNIT hItem, int32_t nDurability, int32_t nMax)
    {
        StatsSetUnitStat(hItem, STAT_MAX_DURABILITY, nMax, 0);
        StatsSetUnitStat(hItem, STAT_DURABILITY, nDurability, 0);
    }

    SNPCSTATS m_tNpc{};
    SNPCSTATS* m_ptSavedNpcs = nullptr;
    int32_t m_nSavedNpcs = 0;
    HUNIT m_hPlayer = nullptr;
};

// The gamble prices of the rules' worked examples: a level-20 base of cost
// 1000 for a level-10 player, a level-10 base of cost 500 for a level-1
// player (who counts as level 5), and the level-20 base with an upgrade of
// level 25 and cost 5000 for a level-30 player.
TEST_F(ItemsPriceTest, GamblePrices)
{
    ScopedRow tBase(ItemRow("lsd"));
    ScopedRow tUpgrade(ItemRow("bsd"));
    tBase->nMinStack = 0;
    tBase->nMaxStack = 0;
    tBase->dwNormCode = kBlankCode;
    tBase->dwUltraCode = kBlankCode;
    tUpgrade->nLevel = 25;
    tUpgrade->nCost = 5000;
    struct SCASE
    {
        int nBaseLevel;
        int32_t nCost;
        uint32_t dwUberCode;
        int32_t nPlayerLevel;
        int32_t nPrice;
    };
    const SCASE atCases[] = {
        {20, 1000, kBlankCode, 10, 1800},
        {10, 500, kBlankCode, 1, 766},
        {20, 1000, tUpgrade->dwCode, 30, 7376},
    };
    for (const SCASE& tCase : atCases)
    {
        tBase->nLevel = static_cast<uint8_t>(tCase.nBaseLevel);
        tBase->nCost = tCase.nCost;
        tBase->dwUberCode = tCase.dwUberCode;
        StatsSetUnitStat(m_hPlayer, STAT_LEVEL, tCase.nPlayerLevel, 0);
        EXPECT_EQ(Price(Item("lsd"), ITEMTRADE_GAMBLE), tCase.nPrice) << tCase.nCost;
    }
}

// Rings and amulets cost their gamble cost, reduced by the player's price
// reduction from version 1 on and unreduced for version 0.
TEST_F(ItemsPriceTest, RingGambleCostAndVersionZero)
{
    const int32_t nGambleCost = ItemRow("rin")->nGambleCost;
    StatsSetUnitStat(m_hPlayer, STAT_PRICE_REDUCTION_PERCENT, 10, 0);
    EXPECT_EQ(Price(Item("rin"), ITEMTRADE_GAMBLE), nGambleCost - nGambleCost / 10);
    EXPECT_EQ(Price(Item("rin", ITEMQUALITY_NORMAL, 0), ITEMTRADE_GAMBLE), nGambleCost);
}

struct SPRICECASE
{
    const char* szName;
    const char* szCode;
    int32_t nCost;
    std::function<void(HUNIT hPlayer, HUNIT hItem)> pfnSetUp;
    int32_t nKind;
    int32_t nDifficulty;
    int32_t nPrice;
};

TEST_F(ItemsPriceTest, BuySellAndRepairPrices)
{
    const auto sNothing = [](HUNIT, HUNIT) {};
    const auto sEthereal = [](HUNIT, HUNIT hItem) { ITEMSSetItemFlag(hItem, ITEMFLAG_ETHEREAL, 1); };
    const std::vector<SPRICECASE> vCases = {
        {"buy", "amu", 1000, sNothing, ITEMTRADE_BUY, 2, 1000},
        {"sell", "amu", 1000, sNothing, ITEMTRADE_SELL, 2, 1000},
        {"reduction of 150 counts as 99", "amu", 1000,
         [](HUNIT hPlayer, HUNIT) { StatsSetUnitStat(hPlayer, STAT_PRICE_REDUCTION_PERCENT, 150, 0); },
         ITEMTRADE_BUY, 2, 10},
        {"sell capped by the max buy of normal", "amu", 1000, sNothing, ITEMTRADE_SELL, 0, 500},
        {"sell capped by the max buy of nightmare", "amu", 1000, sNothing, ITEMTRADE_SELL, 1, 700},
        {"low quality halves the buy price of 101", "amu", 101,
         [](HUNIT, HUNIT hItem) { ITEMSSetItemQuality(hItem, ITEMQUALITY_LOW); }, ITEMTRADE_BUY, 2, 51},
        {"class-restricted type: a quarter", "am1", 1000, sNothing, ITEMTRADE_SELL, 2, 250},
        {"class-restricted and ethereal: a sixteenth", "am1", 1000, sEthereal, ITEMTRADE_SELL, 2, 62},
        {"ethereal at 0 durability sells for 1", "axe", 1000,
         [](HUNIT, HUNIT hItem)
         {
             ITEMSSetItemFlag(hItem, ITEMFLAG_ETHEREAL, 1);
             SetDurability(hItem, 0, 20);
         },
         ITEMTRADE_SELL, 2, 1},
        {"repair of half the durability", "axe", 1000,
         [](HUNIT, HUNIT hItem) { SetDurability(hItem, 10, 20); }, ITEMTRADE_REPAIR, 2, 500},
        {"repair at full durability costs 1", "axe", 1000,
         [](HUNIT, HUNIT hItem) { SetDurability(hItem, 20, 20); }, ITEMTRADE_REPAIR, 2, 1},
        {"an item that needs no repair", "amu", 1000, sNothing, ITEMTRADE_REPAIR, 2, 0},
        {"an ear: its level times the cost", "ear", 10,
         [](HUNIT, HUNIT hItem)
         {
             ITEMSSetItemFlag(hItem, ITEMFLAG_EAR, 1);
             ITEMSSetEarLevel(hItem, 5);
         },
         ITEMTRADE_BUY, 2, 50},
        {"unidentified magic item: base values only", "amu", 1000,
         [](HUNIT, HUNIT hItem)
         {
             ITEMSSetItemQuality(hItem, ITEMQUALITY_MAGIC);
             ITEMSSetMagicPrefix(hItem, 15, 0);
             ITEMSSetMagicSuffix(hItem, 1, 0);
             ITEMSSetItemFlag(hItem, ITEMFLAG_IDENTIFIED, 0);
         },
         ITEMTRADE_BUY, 2, 1000},
    };
    for (const SPRICECASE& tCase : vCases)
    {
        ScopedRow tRow(ItemRow(tCase.szCode));
        tRow->nCost = tCase.nCost;
        HUNIT hItem = Item(tCase.szCode);
        StatsSetUnitStat(m_hPlayer, STAT_PRICE_REDUCTION_PERCENT, 0, 0);
        tCase.pfnSetUp(m_hPlayer, hItem);
        EXPECT_EQ(Price(hItem, tCase.nKind, tCase.nDifficulty), tCase.nPrice) << tCase.szName;
    }
}

// A start item costs 1 whatever the kind, but is not repaired when it needs none.
TEST_F(ItemsPriceTest, StartItems)
{
    HUNIT hItem = Item("amu");
    ITEMSSetItemFlag(hItem, ITEMFLAG_STARTITEM, 1);
    for (const int32_t nKind : {ITEMTRADE_BUY, ITEMTRADE_SELL, ITEMTRADE_GAMBLE})
    {
        EXPECT_EQ(Price(hItem, nKind), 1) << nKind;
    }
    EXPECT_EQ(Price(hItem, ITEMTRADE_REPAIR), 0);
    EXPECT_EQ(ITEMSGetTradePrice(nullptr, hItem, 0, nullptr, MONSTER_TOWN_SMITH, ITEMTRADE_BUY),
              ITEMS_NO_PRICE);
    EXPECT_EQ(Price(m_hPlayer, ITEMTRADE_BUY), ITEMS_NO_PRICE);
}

// An identified magic item costs more than its base: the affixes' rows add.
TEST_F(ItemsPriceTest, IdentifiedAffixesAddToTheBase)
{
    ScopedRow tRow(ItemRow("amu"));
    tRow->nCost = 1000;
    HUNIT hItem = Item("amu", ITEMQUALITY_MAGIC);
    ITEMSSetMagicPrefix(hItem, 15, 0);
    const SMAGICITEMMODS* ptPrefix = DataTablesGetMagicAffix(15);
    ASSERT_NE(ptPrefix, nullptr);
    EXPECT_EQ(Price(hItem, ITEMTRADE_BUY), 1000 + 1000 * ptPrefix->nMultiply / 1024 + ptPrefix->nAdd);
}

// Refilling 7 of 10 charges costs 7/10 of refilling all 10.
TEST_F(ItemsPriceTest, RechargeCostsTheSpentShare)
{
    ScopedRow tSkill(&sgtDataTables.ptSkillStats[kSkill]);
    tSkill->nReqLevel = 12;
    tSkill->nCostMult = 2048;
    tSkill->nCostAdd = 300;
    ScopedRow tRow(ItemRow("amu"));
    tRow->nCost = 1000;
    HUNIT hEmpty = Item("amu");
    AddCharges(hEmpty, 0, 10);
    HUNIT hPartial = Item("amu");
    AddCharges(hPartial, 3, 10);
    // Level 3 + 2 × (12 / 6) + 2 = 9; 90000 is large, so it is divided first:
    // (90000 / 1024) × 2048 + 300 for all ten charges.
    const int32_t nFull = 178476;
    EXPECT_EQ(Price(hEmpty, ITEMTRADE_REPAIR), 1000 + nFull);
    EXPECT_EQ(Price(hPartial, ITEMTRADE_REPAIR), 1000 + 7 * nFull / 10);
    EXPECT_EQ(ITEMSCheckRepairNeeded(hPartial), 1);
}

// Class skill levels on an item count only when its type names a class in
// `staffmods` (an empty cell, -1, names none): each level weighs 2v - 1.
TEST_F(ItemsPriceTest, SkillBonusOnlyForTypesWithStaffMods)
{
    ScopedRow tSkill(&sgtDataTables.ptSkillStats[kSkill]);
    tSkill->nCostMult = 2048;
    tSkill->nCostAdd = 300;
    ScopedRow tRow(ItemRow("amu"));
    tRow->nCost = 1000;
    ScopedRow tType(&sgtDataTables.ptItemTypeStats[tRow->nType]);
    ASSERT_EQ(tType->nStaffMods, -1);
    HUNIT hItem = Item("amu");
    StatsSetUnitStat(hItem, STAT_CLASS_SKILL_LEVEL, 2, kSkill);
    EXPECT_EQ(Price(hItem, ITEMTRADE_BUY), 1000);
    tType->nStaffMods = 0;
    EXPECT_EQ(Price(hItem, ITEMTRADE_BUY), 1000 + 3 * (2000 + 300));
}

TEST_F(ItemsPriceTest, ChargedSkillsReport)
{
    HUNIT hItem = Item("amu");
    BOOL bFull = 0;
    EXPECT_EQ(ITEMSHasChargedSkills(hItem, &bFull), 0);
    EXPECT_EQ(bFull, 1);
    AddCharges(hItem, 10, 10);
    EXPECT_EQ(ITEMSHasChargedSkills(hItem, &bFull), 1);
    EXPECT_EQ(bFull, 1);
    AddCharges(hItem, 3, 10);
    EXPECT_EQ(ITEMSHasChargedSkills(hItem, &bFull), 1);
    EXPECT_EQ(bFull, 0);
    EXPECT_EQ(ITEMSHasChargedSkills(hItem, nullptr), 1);
}

// Quest bonuses apply once the quest has flag 0 or 1.
TEST_F(ItemsPriceTest, QuestBonusOfTheNpc)
{
    m_tNpc.nQuestFlag[1] = 5;
    m_tNpc.nQuestSellMult[1] = 512;
    ScopedRow tRow(ItemRow("amu"));
    tRow->nCost = 1000;
    HUNIT hItem = Item("amu");
    HQUESTRECORD hQuest = QuestRecordAlloc(m_hPool);
    EXPECT_EQ(Price(hItem, ITEMTRADE_BUY, 2, hQuest), 1000);
    QuestRecordSetFlag(hQuest, 5, 1);
    EXPECT_EQ(Price(hItem, ITEMTRADE_BUY, 2, hQuest), 500);
    QuestRecordFree(m_hPool, hQuest);
}

// Repair all adds the worn items that need it and names each to the callback.
TEST_F(ItemsPriceTest, RepairAllWornItems)
{
    ScopedRow tAxe(ItemRow("axe"));
    tAxe->nCost = 1000;
    HUNIT hAxe = Item("axe");
    SetDurability(hAxe, 10, 20);
    HUNIT hFull = Item("axe");
    SetDurability(hFull, 20, 20);
    Wear(m_hPlayer, hAxe, INVBODYLOC_RARM);
    Wear(m_hPlayer, hFull, INVBODYLOC_LARM);
    Wear(m_hPlayer, Item("amu"), INVBODYLOC_NECK);
    std::vector<HUNIT> vCalled;
    const auto sCallback = [](void* pContext, HUNIT hItem, HUNIT)
    { static_cast<std::vector<HUNIT>*>(pContext)->push_back(hItem); };
    EXPECT_EQ(ITEMSGetRepairAllCost(&vCalled, m_hPlayer, MONSTER_TOWN_SMITH, 2, nullptr, sCallback), 500);
    EXPECT_EQ(vCalled, std::vector<HUNIT>{hAxe});
    EXPECT_EQ(ITEMSGetRepairAllCost(nullptr, m_hPlayer, MONSTER_TOWN_SMITH, 2, nullptr, nullptr), 500);
    EXPECT_EQ(ITEMSGetRepairAllCost(nullptr, hAxe, MONSTER_TOWN_SMITH, 2, nullptr, nullptr), 0);
}

TEST_F(ItemsPriceTest, RepairNeeded)
{
    HUNIT hAxe = Item("axe");
    EXPECT_EQ(ITEMSCheckRepairNeeded(hAxe), 0); // no durability stats: nothing to repair
    SetDurability(hAxe, 20, 20);
    EXPECT_EQ(ITEMSCheckRepairNeeded(hAxe), 1); // full durability still counts
    ITEMSSetItemFlag(hAxe, ITEMFLAG_ETHEREAL, 1);
    EXPECT_EQ(ITEMSCheckRepairNeeded(hAxe), 0);
    EXPECT_EQ(ITEMSCheckRepairNeeded(nullptr), 0);
    EXPECT_EQ(ITEMSCheckRepairNeeded(m_hPlayer), 0);
}

// A body part is worth eight times its monster's level of the difficulty
// more than its cost; a class outside the monster table adds nothing.
TEST_F(ItemsPriceTest, BodyPartsByMonsterLevel)
{
    ASSERT_GT(sgtDataTables.nMonsterStats, 1);
    ScopedRow tRow(ItemRow("qey"));
    tRow->nCost = 10;
    HUNIT hPart = Item("qey");
    ITEMSSetFileIndex(hPart, 1);
    for (int32_t nDifficulty = 0; nDifficulty < NUM_DIFFICULTIES; ++nDifficulty)
    {
        EXPECT_EQ(Price(hPart, ITEMTRADE_BUY, nDifficulty),
                  8 * sgtDataTables.ptMonsterStats[1].nLevel[nDifficulty] + 10);
    }
    ITEMSSetFileIndex(hPart, -1);
    EXPECT_EQ(Price(hPart, ITEMTRADE_BUY), 10);
}

TEST_F(ItemsPriceTest, MissingNpcRowIsFatal)
{
    sgtDataTables.nNpcStats = 0;
    EXPECT_EXIT(Price(Item("amu"), ITEMTRADE_BUY), ::testing::ExitedWithCode(255), "ptNpcStats");
}

} // namespace
