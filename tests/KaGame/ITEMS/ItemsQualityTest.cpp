// Item quality and affixes: the roll's draws, the type rules, the unique
// drop bits, sockets, ethereal, high quality rows, affix levels and groups,
// staff skills, and keep mode re-making the same item.
#include <gtest/gtest.h>

#include <set>

#include "KaGame/ITEMS/ItemsFixture.h"
#include "KaCommon/DATATBLS/Affixes.h"
#include "KaCommon/DATATBLS/ItemRatio.h"
#include "KaCommon/DATATBLS/ItemTypes.h"
#include "KaCommon/DATATBLS/Items.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DATATBLS/UniqueItems.h"
#include "KaCommon/ITEMS/Items.h"
#include "KaCommon/ITEMS/ItemsQuery.h"
#include "KaCommon/ITEMS/ItemsSockets.h"
#include "KaCommon/Stats/Stats.h"
#include "KaGame/ITEMS/ItemsInternal.h"
#include "support/ScopedRow.h"

namespace
{

using katest::ItemIndex;
using katest::ItemRow;
using katest::ScopedRow;

// Makes items from creation records and checks what the quality roll, the affixes and the sockets
// turned them into. Each runs one cycle of create, check and free, so a test can go through
// hundreds of seeds without piling up items. RollDraws rolls again on a finished item and compares
// its seed before and after. Game state such as the unique drop bits outlives the freed items, so
// the order of requests within a test can matter.
class ItemsQualityTest : public katest::ItemsFixture
{
protected:
    // Creates and frees an item, handing it to the check first.
    template <typename FN> void Each(SITEMCREATE tCreate, FN&& fnCheck)
    {
        // tCreate is this function's own copy. Changes that creation or the check make to the
        // record reach the check but not the caller.
        HUNIT hItem = Create(tCreate);
        // A failed assert returns from Each alone; the calling test goes on with its next request.
        ASSERT_NE(hItem, nullptr);
        fnCheck(hItem, tCreate);
        SUnitFreeUnit(m_ptGame, hItem);
    }
    // The item seed after the roll of a fresh item of the record.
    static bool RollDraws(HUNIT hItem, SITEMCREATE& tCreate)
    {
        // Copied by value, because the roll advances the item's seed in place.
        const SSEED tBefore = *ITEMSGetSeed(hItem);
        ITEMSRollQuality(hItem, &tCreate);
        // The seed has two halves, and a change in either one counts as a draw.
        return ITEMSGetSeed(hItem)->dwLow != tBefore.dwLow || ITEMSGetSeed(hItem)->dwHigh != tBefore.dwHigh;
    }
};

TEST_F(ItemsQualityTest, RollDrawsByVersionAndClassicChanceBelowOneHits)
{
    for (const bool bExpansion : {true, false})
    {
        SetExpansion(bExpansion);
        // With a quality already asked for, the expansion roll must leave the seed alone, while
        // the classic roll still draws.
        Each(Request("lsd", 20, ITEMQUALITY_SET), [&](HUNIT hItem, SITEMCREATE& tCreate)
             { EXPECT_EQ(RollDraws(hItem, tCreate), !bExpansion) << "expansion " << bExpansion; });
    }
    // A classic unique chance of 0 or below hits, after exactly one draw.
    SetExpansion(false);
    Each(Request("lsd", 20, 0),
         [&](HUNIT hItem, SITEMCREATE& tCreate)
         {
             // The row is changed after the item was made, so only the explicit roll below sees
             // the zero chance. The cast is needed because the table hands out const rows.
             ScopedRow tRatio(const_cast<SITEMRATIO*>(DataTablesGetItemRatio(hItem->nClass, 0, 0)));
             tRatio->nUnique = 0;
             SSEED tExpected = *ITEMSGetSeed(hItem);
             // The expected seed is a copy stepped once. A roll that drew a second time would end
             // on another low word.
             SeedNextRandom(&tExpected);
             EXPECT_EQ(ITEMSRollQuality(hItem, &tCreate), ITEMQUALITY_UNIQUE);
             EXPECT_EQ(ITEMSGetSeed(hItem)->dwLow, tExpected.dwLow);
         });
}

TEST_F(ItemsQualityTest, TypeRulesAndUniqueDropBits)
{
    SetExpansion(true);
    struct Case
    {
        const char* szWhat;
        const char* szCode;
        int32_t nQuality;
        int32_t nExpected;
    };
    // The last two rows ask for one quality and expect another, so the rule of the type must win
    // over the request.
    const Case tCases[] = {
        {"quest base rolls normal", "leg", 0, ITEMQUALITY_NORMAL},
        {"magic type on a quest base", "vip", 0, ITEMQUALITY_UNIQUE},
        {"magic type below magic", "rin", ITEMQUALITY_NORMAL, ITEMQUALITY_MAGIC},
        {"always-normal type", "opm", ITEMQUALITY_RARE, ITEMQUALITY_NORMAL},
    };
    // The quest amulet gets a unique row of its own for the while.
    ScopedRow tUnique(const_cast<SUNIQUEITEMSTATS*>(DataTablesGetUniqueItemStats(7)));
    // Points the row at the quest amulet by item code; the scoped row restores the old code when
    // the test ends.
    tUnique->dwCode = ItemRow("vip")->dwCode;
    for (const Case& tCase : tCases)
    {
        Each(Request(tCase.szCode, 30, tCase.nQuality), [&](HUNIT hItem, SITEMCREATE&)
             { EXPECT_EQ(ITEMSGetItemQuality(hItem), tCase.nExpected) << tCase.szWhat; });
    }
    // Marrowcap is given once per game; the next cap that asks for it falls
    // back to rare, with durability and maximum tripled.
    Each(Request("cap", 40, ITEMQUALITY_UNIQUE, 5),
         [&](HUNIT hItem, SITEMCREATE&) { EXPECT_EQ(ITEMSGetItemQuality(hItem), ITEMQUALITY_UNIQUE); });
    // Differs from the request before only in its seed. The first cap is already freed, so the
    // fallback comes from the drop bits kept in the game, not from a living item. The two requests
    // must stay in this order.
    Each(Request("cap", 40, ITEMQUALITY_UNIQUE, 6),
         [&](HUNIT hItem, SITEMCREATE& tCreate)
         {
             EXPECT_EQ(ITEMSGetItemQuality(hItem), ITEMQUALITY_RARE);
             // The fallback is also written back to the record, which was passed in asking for a
             // unique.
             EXPECT_EQ(tCreate.nQuality, ITEMQUALITY_RARE);
             EXPECT_EQ(StatsGetUnitBaseStat(hItem, STAT_MAX_DURABILITY, 0), 3 * ItemRow("cap")->nDurability);
         });
}

TEST_F(ItemsQualityTest, SocketsEtherealAndHighQualityRows)
{
    // Sockets asked for on an item whose maximum is 4.
    ScopedRow tBase(ItemRow("lsd"));
    tBase->nGemSockets = 4;
    tBase->nHasInv = 1;
    tBase->nInvWidth = 2;
    for (const bool bExpansion : {false, true})
    {
        SetExpansion(bExpansion);
        for (uint32_t dwSeed = 1; dwSeed < 40; ++dwSeed)
        {
            SITEMCREATE tCreate = Request("lsd", 30, ITEMQUALITY_NORMAL, dwSeed);
            tCreate.dwCreateFlags = ITEMCREATE_SOCKETS;
            Each(tCreate,
                 [&](HUNIT hItem, SITEMCREATE&)
                 {
                     // The expected counts below rest on a maximum of 4, so the check stops for
                     // this item if the changed row does not give it.
                     ASSERT_EQ(ITEMSGetMaxSockets(hItem), 4);
                     // In the expansion the count comes from the item's start seed and lies
                     // between 1 and 4: a seed of 7 gives 7 % 4 + 1 = 4. In the classic game it is
                     // 3 for each seed.
                     const int32_t nExpected =
                         bExpansion ? static_cast<int32_t>(ITEMSGetInitSeed(hItem) % 4) + 1 : 3;
                     EXPECT_EQ(ITEMSGetSockets(hItem), nExpected)
                         << "expansion " << bExpansion << " seed " << dwSeed;
                 });
        }
    }
    // Ethereal asked for: a set item stays plain, a magic one does not.
    SetExpansion(true);
    for (const auto& tCase : {std::pair{ITEMQUALITY_SET, false}, std::pair{ITEMQUALITY_MAGIC, true}})
    {
        const auto nQuality = tCase.first;
        const bool bEthereal = tCase.second;
        SITEMCREATE tCreate = Request("crn", 40, nQuality);
        tCreate.dwCreateFlags = ITEMCREATE_ETHEREAL;
        Each(tCreate,
             [&](HUNIT hItem, SITEMCREATE&)
             {
                 // Checked first, so that an item which fell back to another quality is not
                 // mistaken for proof of the ethereal rule.
                 EXPECT_EQ(ITEMSGetItemQuality(hItem), nQuality);
                 EXPECT_EQ(ITEMSIsEthereal(hItem) != 0, bEthereal) << nQuality;
             });
    }
    // A high-quality throwing weapon only takes the first four rows.
    std::set<int32_t> tRows;
    for (uint32_t dwSeed = 1; dwSeed < 200; ++dwSeed)
    {
        Each(Request("tkf", 10, ITEMQUALITY_HIQUALITY, dwSeed),
             [&](HUNIT hItem, SITEMCREATE&)
             {
                 // The file index names a row of the table that belongs to the quality. An item of
                 // another quality would add a number that says nothing about these rows.
                 if (ITEMSGetItemQuality(hItem) == ITEMQUALITY_HIQUALITY)
                 {
                     tRows.insert(ITEMSGetFileIndex(hItem));
                 }
             });
    }
    // Guards the next line, since reading the last element of an empty set is undefined.
    ASSERT_FALSE(tRows.empty());
    // The set is ordered, so its last element is the highest row seen. Below 4 means rows 0 to 3.
    EXPECT_LT(*tRows.rbegin(), 4);
}

TEST_F(ItemsQualityTest, AffixLevelsGroupsAndStaffSkills)
{
    SetExpansion(true);
    struct Case
    {
        int32_t nItemLevel;
        int32_t nBaseLevel;
        int32_t nAffixLevel;
    };
    // The affix level is not simply the item level: a base of level 40 lifts an item of level 10
    // to 20, while an item of level 98 on a base of level 10 gets 97.
    for (const Case& tCase : {Case{10, 40, 20}, Case{98, 10, 97}})
    {
        ScopedRow tBase(ItemRow("lsd"));
        tBase->nLevel = static_cast<uint8_t>(tCase.nBaseLevel);
        Each(Request("lsd", tCase.nItemLevel, ITEMQUALITY_NORMAL), [&](HUNIT hItem, SITEMCREATE&)
             { EXPECT_EQ(ITEMSGetAffixLevel(hItem), tCase.nAffixLevel) << tCase.nItemLevel; });
    }
    // No two affixes of one group on a rare item.
    int32_t nRares = 0;
    for (uint32_t dwSeed = 1; dwSeed < 300; ++dwSeed)
    {
        Each(Request("chn", 60, ITEMQUALITY_RARE, dwSeed),
             [&](HUNIT hItem, SITEMCREATE&)
             {
                 // A multiset keeps duplicates, so a group used twice has a count of 2 and fails
                 // below.
                 std::multiset<int32_t> tGroups;
                 for (int32_t i = 0; i < 3; ++i)
                 {
                     // Prefixes and suffixes go into one set, so a prefix and a suffix that share
                     // a group fail as well. An id of 0 is an empty slot and has no affix row to
                     // read.
                     for (const uint16_t wId : {ITEMSGetMagicPrefix(hItem, i), ITEMSGetMagicSuffix(hItem, i)})
                     {
                         if (wId != 0)
                         {
                             tGroups.insert(DataTablesGetMagicAffix(wId)->nGroup);
                         }
                     }
                 }
                 // Adds 1 if the item is still rare. The sum is tested after the loop, so the
                 // group rule cannot pass without a single rare item.
                 nRares += ITEMSGetItemQuality(hItem) == ITEMQUALITY_RARE;
                 for (const int32_t nGroup : tGroups)
                 {
                     EXPECT_EQ(tGroups.count(nGroup), 1u) << "seed " << dwSeed << " group " << nGroup;
                 }
             });
    }
    EXPECT_GT(nRares, 0);
    // Level 40 with the staff bonus always gets a class skill; the classic
    // roll never gives skill 73.
    for (uint32_t dwSeed = 1; dwSeed < 100; ++dwSeed)
    {
        SITEMCREATE tCreate = Request("sst", 40, ITEMQUALITY_NORMAL, dwSeed);
        tCreate.dwCreateFlags = ITEMCREATE_STAFFBONUS;
        Each(tCreate,
             [&](HUNIT hItem, SITEMCREATE&)
             {
                 // Room for eight entries, the limit passed with the array. Only the returned
                 // count is used.
                 SSTATENTRY tEntries[8];
                 EXPECT_GT(StatsGetUnitStatArray(hItem, STAT_CLASS_SKILL_LEVEL, tEntries, 8), 0) << dwSeed;
             });
    }
    SetExpansion(false);
    int32_t nWithSkills = 0;
    for (uint32_t dwSeed = 1; dwSeed < 400; ++dwSeed)
    {
        Each(Request("sst", 30, ITEMQUALITY_NORMAL, dwSeed),
             [&](HUNIT hItem, SITEMCREATE&)
             {
                 SSTATENTRY tEntries[8];
                 // Counts the staves that got a skill. Without the minimum tested after the loop,
                 // the check for skill 73 would also pass if the classic roll gave no skills at
                 // all.
                 nWithSkills += StatsGetUnitStatArray(hItem, STAT_CLASS_SKILL_LEVEL, tEntries, 8) > 0;
                 EXPECT_EQ(StatsGetUnitStat(hItem, STAT_CLASS_SKILL_LEVEL, 73), 0) << dwSeed;
             });
    }
    EXPECT_GT(nWithSkills, 100);
}

// Keep mode: the record of an item re-makes it bit for bit.
TEST_F(ItemsQualityTest, KeepModeRemakesTheSameItemOfEveryQuality)
{
    const char* const szCodes[] = {"lsd", "chn", "crn", "cap", "rin", "tkf", "gld", "sst"};
    for (const bool bExpansion : {true, false})
    {
        SetExpansion(bExpansion);
        for (uint32_t dwSeed = 1; dwSeed <= 1000; ++dwSeed)
        {
            // Eight codes against nine qualities: as 8 and 9 have no common factor, each code
            // meets each quality once in 72 seeds. Seed 10 gives crn, quality 2 and level 11.
            const char* szCode = szCodes[dwSeed % std::size(szCodes)];
            const int32_t nQuality = 1 + static_cast<int32_t>(dwSeed % 9);
            // The multiplication wraps at 32 bits and spreads the small loop numbers over the seed
            // range. The factor is odd, so different loop numbers still give different seeds.
            SITEMCREATE tCreate =
                Request(szCode, 1 + static_cast<int32_t>(dwSeed % 80), nQuality, dwSeed * 2654435761u);
            HUNIT hItem = Create(tCreate);
            ASSERT_NE(hItem, nullptr);
            SITEMCREATE tKeep{};
            ITEMSGetCreateParams(m_ptGame, &tKeep, hItem);
            // Set after the record has been filled from the item, so that the fill cannot
            // overwrite it.
            tKeep.bKeepParams = 1;
            // The first item still exists and may have claimed its unique. The copy must come out
            // the same despite that claim.
            HUNIT hAgain = ITEMSCreateItem(m_ptGame, &tKeep, 0);
            ASSERT_NE(hAgain, nullptr);
            // The copy is not expected to carry the new-item flag, so it is cleared on the first
            // item before the bits are compared.
            ITEMSSetItemFlag(hItem, ITEMFLAG_NEWITEM, 0);
            EXPECT_EQ(Bits(hAgain), Bits(hItem))
                << szCode << " quality " << nQuality << " seed " << dwSeed << " expansion " << bExpansion;
            SUnitFreeUnit(m_ptGame, hAgain);
            SUnitFreeUnit(m_ptGame, hItem);
        }
        // Uniques claimed in this pass must not change the next.
        std::fill(std::begin(m_ptGame->dwUniqueDropped), std::end(m_ptGame->dwUniqueDropped), 0u);
    }
}

TEST_F(ItemsQualityTest, CharmWithoutAffixesStaysACharmAndLogs)
{
    SetExpansion(true);
    SMAGICITEMMODSDATATBLDESC* ptDesc = DataTablesGetMagicAffixDesc();
    // The affix table is shared by the whole process. The count and both pointers are saved here
    // and put back by hand.
    const int32_t nSaved = ptDesc->nItemMods;
    SMAGICITEMMODS* ptPrefix = ptDesc->ptPrefix;
    SMAGICITEMMODS* ptAuto = ptDesc->ptAutoMagic;
    // No affix rows at all: the charm cannot get any.
    ptDesc->ptPrefix = ptDesc->ptSuffix;
    ptDesc->ptAutoMagic = ptDesc->ptSuffix;
    // With the three list pointers equal and the count 0, the lists are empty whether an end is
    // found from the next pointer or from the count.
    ptDesc->nItemMods = 0;
    SITEMCREATE tCreate = Request("cm1", 30, ITEMQUALITY_NORMAL);
    HUNIT hItem = Create(tCreate);
    // Restored before the first assert. An assert that returned earlier would leave later tests
    // without affixes.
    ptDesc->nItemMods = nSaved;
    ptDesc->ptPrefix = ptPrefix;
    ptDesc->ptAutoMagic = ptAuto;
    ASSERT_NE(hItem, nullptr);
    // The request asks for level 30 but the message names 28, so the logged level is not the
    // requested item level.
    EXPECT_TRUE(Logged("Couldn't assign random magic modifiers to charm (code:cm1, level:28)"));
    SUnitFreeUnit(m_ptGame, hItem);
}

} // namespace
