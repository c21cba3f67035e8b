// Treasure-class drops: sequential picks, nesting, the no-drop rule and its
// player count, magic find, the item limit, the classic throwing redraw, a
// class that only names itself, and a drop that replays from its seed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "KaGame/ITEMS/ItemsFixture.h"
#include "KaCommon/DATATBLS/DataTbls.h"
#include "KaCommon/DATATBLS/Items.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DATATBLS/TreasureClasses.h"
#include "KaCommon/ITEMS/Items.h"
#include "KaCommon/ITEMS/ItemsQuery.h"
#include "KaCommon/Stats/Stats.h"
#include "KaGame/ITEMS/ItemsInternal.h"

namespace
{

using katest::ItemIndex;

// A class of our own over item entries of the given codes and weights.
struct OwnClass
{
    // The running sum of the weights places each entry. {"hax", 2} and {"clb", 5} get the starts 0
    // and 2 and the total 7, so hax owns the values 0 and 1 and clb owns 2 to 6. Expansion and
    // classic fields get the same numbers, so one class serves both modes.
    OwnClass(int32_t nPicks, std::initializer_list<std::pair<const char*, int32_t>> tEntries)
    {
        int32_t nStart = 0;
        for (const auto& [szCode, nWeight] : tEntries)
        {
            STREASURECLASSITEM tEntry{};
            tEntry.nStart = nStart;
            tEntry.nStartClassic = nStart;
            tEntry.nIndex = static_cast<int16_t>(ItemIndex(szCode));
            vEntries.push_back(tEntry);
            nStart += nWeight;
        }
        tClass.nItems = static_cast<int32_t>(vEntries.size());
        tClass.nProb = nStart;
        tClass.nProbClassic = nStart;
        tClass.nPicks = nPicks;
        // The class points into the vector's buffer. Overwriting an entry in place is fine, but
        // growing vEntries or copying the whole OwnClass would leave this pointer at another
        // buffer.
        tClass.ptEntries = vEntries.data();
    }
    std::vector<STREASURECLASSITEM> vEntries;
    STREASURECLASSEX tClass{};
};

class ItemsTreasureTest : public katest::ItemsFixture
{
protected:
    // Runs one drop and returns the items in the order they were written. The defaults ask for
    // quality 2 and suppress the no-drop result, so a test that leaves them alone gets a drop that
    // depends on the entries.
    std::vector<HUNIT> Drop(HUNIT hUnit, HUNIT hKiller, const STREASURECLASSEX* ptTC, int32_t nQuality = 2,
                            BOOL bNoNoDrop = 1, int32_t nMax = 64)
    {
        // The drop writes through a raw pointer, so the room for nMax handles must exist before
        // the call. The vector is cut to the reported count afterwards.
        std::vector<HUNIT> vItems(static_cast<size_t>(nMax));
        int32_t nItems = 0;
        ITEMSDropTreasureClass(m_ptGame, hUnit, hKiller, ptTC, nQuality, 10, bNoNoDrop, vItems.data(),
                               &nItems, nMax);
        vItems.resize(static_cast<size_t>(nItems));
        return vItems;
    }
    static std::vector<int32_t> Classes(const std::vector<HUNIT>& vItems)
    {
        std::vector<int32_t> vClasses;
        for (const HUNIT hItem : vItems)
        {
            vClasses.push_back(hItem->nClass);
        }
        return vClasses;
    }
    // The row number comes from pointer subtraction, so ptTC must point into the loaded table. The
    // address of an OwnClass would give a meaningless number.
    static int32_t ClassIndex(const STREASURECLASSEX* ptTC)
    {
        return static_cast<int32_t>(ptTC - sgtDataTables.ptTreasureClassEx);
    }
};

TEST_F(ItemsTreasureTest, SequentialPicksTakeEntriesInOrderWithoutDraws)
{
    SetExpansion(true);
    // A negative pick count walks the entries in order and reads each weight as a number of
    // copies. Of three picks, two go to hax and the third to clb, whose other four copies are cut
    // off by the limit.
    OwnClass tOwn(-3, {{"hax", 2}, {"clb", 5}});
    HUNIT hMonster = Monster();
    // A copy, not a reference: both halves are compared after the drop to prove that sequential
    // picks consume no random numbers.
    const SSEED tBefore = hMonster->tSeed;
    EXPECT_EQ(Classes(Drop(hMonster, nullptr, &tOwn.tClass)),
              (std::vector<int32_t>{ItemIndex("hax"), ItemIndex("hax"), ItemIndex("clb")}));
    EXPECT_EQ(hMonster->tSeed.dwLow, tBefore.dwLow);
    EXPECT_EQ(hMonster->tSeed.dwHigh, tBefore.dwHigh);
}

TEST_F(ItemsTreasureTest, NestedClassesReplaceAndSelfNestingEndsWithALogLine)
{
    SetExpansion(true);
    STREASURECLASSEX* ptFirst = DataTablesGetTreasureClassByName("Act 1 Chest C");
    ASSERT_NE(ptFirst, nullptr);
    // The test rewrites a row of the shared table and puts it back on its last line. Checks in
    // between must stay EXPECT, because a failed ASSERT returns at once and would leave the row
    // pointing at a dead local entry.
    const STREASURECLASSEX tSaved = *ptFirst;
    // One nested level: the child takes the slot and its item drops.
    STREASURECLASSITEM tNested{};
    tNested.nIndex = static_cast<int16_t>(ClassIndex(DataTablesGetTreasureClassByName("Gold Heap")));
    // With this flag nIndex is a row of the treasure class table; without it, as in OwnClass, it
    // is an item index.
    tNested.nFlags = TCITEM_TREASURE_CLASS;
    OwnClass tOuter(1, {{"hax", 1}});
    tOuter.vEntries[0] = tNested;
    tOuter.tClass.ptEntries = tOuter.vEntries.data();
    const std::vector<HUNIT> vItems = Drop(Monster(), nullptr, &tOuter.tClass);
    EXPECT_EQ(Classes(vItems), (std::vector<int32_t>{ItemIndex("hax")}));

    // A class whose only entry is itself, with picks 1, replaces its slot
    // for ever: the call ends after its draw bound with a log line.
    STREASURECLASSITEM tSelf{};
    tSelf.nIndex = static_cast<int16_t>(ClassIndex(ptFirst));
    tSelf.nFlags = TCITEM_TREASURE_CLASS;
    ptFirst->ptEntries = &tSelf;
    ptFirst->nItems = 1;
    ptFirst->nProb = ptFirst->nProbClassic = 1;
    ptFirst->nPicks = 1;
    ptFirst->nNoDrop = 0;
    EXPECT_TRUE(Drop(Monster(), nullptr, ptFirst).empty());
    EXPECT_TRUE(Logged("ITEMSDropTreasureClass: stopped after"));
    // This has to be checked before the picks 2 case below, which is expected to log exactly this
    // line.
    EXPECT_FALSE(Logged("classes nested deeper"));
    // With picks 2 it pushes itself until the stack is full.
    ptFirst->nPicks = 2;
    EXPECT_TRUE(Drop(Monster(), nullptr, ptFirst).empty());
    EXPECT_TRUE(Logged("classes nested deeper than 64"));
    *ptFirst = tSaved;
}

TEST_F(ItemsTreasureTest, NoDropWeightAndPlayerCount)
{
    struct Case
    {
        int32_t nNoDrop;
        int32_t nTotal;
        int32_t nPlayers;
        int32_t nExpected;
    };
    // With no-drop 100 against a total of 100, one player misses 1/2 of the time and three players
    // 1/8. The weight that gives 1/8 is 100 * (1/8) / (7/8) = 14.28, cut to 14. One player keeps
    // the weight as it is, and a zero total or a zero weight gives 0.
    for (const Case& tCase :
         {Case{100, 100, 3, 14}, Case{100, 100, 1, 100}, Case{60, 0, 2, 0}, Case{0, 100, 8, 0}})
    {
        EXPECT_EQ(ITEMSScaleNoDrop(tCase.nNoDrop, tCase.nTotal, tCase.nPlayers), tCase.nExpected)
            << tCase.nNoDrop << " " << tCase.nTotal << " " << tCase.nPlayers;
    }
    // Eight players, the killer alone in his level.
    HUNIT hKiller = Player(0);
    // Seven others, created with a different argument from the killer's, bring the game to eight
    // players while the killer stays alone.
    for (int32_t i = 0; i < 7; ++i)
    {
        Player(2);
    }
    HUNIT hMonster = Monster();
    StatsSetUnitStat(hMonster, STAT_PLAYER_COUNT, 8, 0);
    EXPECT_EQ(ITEMSDropPlayerCount(m_ptGame, hMonster, hKiller), 4);
    // Only the monster's stat changes here. The game still holds eight players, so the fall from 4
    // to 2 shows that the stat takes part in the result.
    StatsSetUnitStat(hMonster, STAT_PLAYER_COUNT, 2, 0);
    EXPECT_EQ(ITEMSDropPlayerCount(m_ptGame, hMonster, hKiller), 2);
}

TEST_F(ItemsTreasureTest, MagicFindFactorAndFloor)
{
    // The linear factor f + 100 for every quality.
    for (const int32_t nQuality : {ITEMQUALITY_UNIQUE, ITEMQUALITY_SET, ITEMQUALITY_RARE, ITEMQUALITY_MAGIC})
    {
        EXPECT_EQ(ITEMSMagicFindFactor(nQuality, 0), 100);
        EXPECT_EQ(ITEMSMagicFindFactor(nQuality, 100), 200);
        EXPECT_EQ(ITEMSMagicFindFactor(nQuality, -99), 1);
    }
    SetExpansion(true);
    HUNIT hKiller = Player();
    // One step below the -99 tested above, where f + 100 would reach 0.
    StatsSetUnitStat(hKiller, STAT_MAGIC_FIND_PERCENT, -100, 0);
    // Plain item entries: no unique or set entry and no always-magic type
    // forces a quality.
    OwnClass tPlain(1, {{"lsd", 1}, {"chn", 1}, {"cap", 1}});
    tPlain.tClass.nUnique = tPlain.tClass.nSet = tPlain.tClass.nRare = tPlain.tClass.nMagic = 1000;
    const STREASURECLASSEX* ptGood = &tPlain.tClass;
    HUNIT hMonster = Monster();
    int32_t nItems = 0;
    for (int32_t nDrop = 0; nDrop < 60; ++nDrop)
    {
        // Quality 0 replaces the helper's default of 2, leaving the quality to be rolled by the
        // drop.
        for (const HUNIT hItem : Drop(hMonster, hKiller, ptGood, 0))
        {
            ++nItems;
            const uint32_t dwCode = ITEMSGetCode(hItem);
            // The comparison relies on the order of the quality constants: magic, set, rare and
            // unique all lie above ITEMQUALITY_HIQUALITY.
            EXPECT_LE(ITEMSGetItemQuality(hItem), ITEMQUALITY_HIQUALITY)
                << std::string(reinterpret_cast<const char*>(&dwCode), 4);
            SUnitFreeUnit(m_ptGame, hItem);
        }
    }
    // Without this the test would also pass if nothing dropped, since the loop body would never
    // run.
    EXPECT_GT(nItems, 0);
}

TEST_F(ItemsTreasureTest, DropWithoutArrayStopsAtSixAndClassicThrowingFallsBack)
{
    SetExpansion(true);
    OwnClass tMany(12, {{"clb", 1}});
    int32_t nItems = 0;
    // With no array and a maximum of 0 the items are still counted. Twelve picks are asked for,
    // and the count ends at six.
    ITEMSDropTreasureClass(m_ptGame, Monster(), nullptr, &tMany.tClass, 2, 10, 1, nullptr, &nItems, 0);
    EXPECT_EQ(nItems, 6);

    SetExpansion(false);
    OwnClass tThrow(1, {{"tkf", 1}});
    // The only entry is tkf, so an lsd cannot come from the weights and must be the classic
    // replacement.
    EXPECT_EQ(Classes(Drop(Monster(), nullptr, &tThrow.tClass)), (std::vector<int32_t>{ItemIndex("lsd")}));
}

TEST_F(ItemsTreasureTest, GoldMultipliersAreWideAndAPileIsClamped)
{
    SetExpansion(true);
    OwnClass tGold(1, {{"gld", 1}});
    tGold.vEntries[0].nIndexEx = 1280; // five times the rolled amount
    struct Case
    {
        // The bounds follow from the roll of 10..59 times five, 50..295. Gold find 100 doubles
        // that to 100..590. Gold find 2000000000 multiplies by 20000001, so the lowest roll gives
        // 1000000050, while the highest passes 32 bits and is held at 2000000000.
        int32_t nGoldFind;
        int32_t nMin;
        int32_t nMax;
    };
    // Level 10 rolls 10..59 gold; the monster's level is its drop level.
    for (const Case& tCase :
         {Case{0, 50, 295}, Case{100, 100, 590}, Case{2000000000, 1000000050, 2000000000}})
    {
        HUNIT hKiller = Player();
        StatsSetUnitStat(hKiller, STAT_GOLD_FIND_PERCENT, tCase.nGoldFind, 0);
        HUNIT hMonster = Monster();
        StatsSetUnitStat(hMonster, STAT_LEVEL, 10, 0);
        for (int32_t nDrop = 0; nDrop < 20; ++nDrop)
        {
            for (const HUNIT hItem : Drop(hMonster, hKiller, &tGold.tClass))
            {
                const int32_t nGold = StatsGetUnitStat(hItem, STAT_GOLD, 0);
                EXPECT_GE(nGold, tCase.nMin) << tCase.nGoldFind;
                EXPECT_LE(nGold, tCase.nMax) << tCase.nGoldFind;
                SUnitFreeUnit(m_ptGame, hItem);
            }
        }
    }
}

TEST_F(ItemsTreasureTest, OneSeedGivesTheSameDropTwice)
{
    SetExpansion(true);
    const STREASURECLASSEX* ptLord = DataTablesGetTreasureClassByName("Lord Drops");
    ASSERT_NE(ptLord, nullptr);
    HUNIT hMonster = Monster();
    HUNIT hKiller = Player();
    StatsSetUnitStat(hKiller, STAT_MAGIC_FIND_PERCENT, 150, 0);
    SeedInit(&hMonster->tSeed, 4242);
    SeedInit(&m_ptGame->tGameSeed, 777);
    // Both seeds are saved after they are set and before the first drop, so the second run starts
    // from the same state.
    const SSEED tUnitSeed = hMonster->tSeed;
    const SSEED tGameSeed = m_ptGame->tGameSeed;
    std::vector<std::vector<uint8_t>> vFirst;
    for (const HUNIT hItem : Drop(hMonster, hKiller, ptLord, 0, 1))
    {
        // The bits are taken before the item is freed, because the handle is of no use afterwards.
        vFirst.push_back(Bits(hItem));
        SUnitFreeUnit(m_ptGame, hItem); // its spot is free again
    }
    // A unique noted as dropped in the first run could change what the second run may give, so the
    // record is cleared along with the seeds.
    std::fill(std::begin(m_ptGame->dwUniqueDropped), std::end(m_ptGame->dwUniqueDropped), 0u);
    hMonster->tSeed = tUnitSeed;
    m_ptGame->tGameSeed = tGameSeed;
    std::vector<std::vector<uint8_t>> vSecond;
    for (const HUNIT hItem : Drop(hMonster, hKiller, ptLord, 0, 1))
    {
        vSecond.push_back(Bits(hItem));
    }
    // Two empty drops would also compare equal, so the first must hold something.
    EXPECT_FALSE(vFirst.empty());
    EXPECT_EQ(vSecond, vFirst);
}

} // namespace
