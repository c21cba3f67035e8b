// Random base-item drops: the gold-or-item split by level, the rarity and
// version filters of the pickers, the area level of a spot, drops of a unit
// (high levels, magic requests, fixed codes) and the kinds dropped for an
// owner.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "KaCommon/COLLISN/Collision.h"
#include "KaCommon/DATATBLS/Items.h"
#include "KaCommon/DATATBLS/Levels.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/ITEMS/Items.h"
#include "KaCommon/ITEMS/ItemsQuery.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/Seed.h"
#include "KaGame/ITEMS/ItemsFixture.h"

namespace
{

using katest::ItemIndex;
using katest::ItemRow;

// The tests below accept a share within 0.015 of its expected value. At 20000 draws the standard
// deviation of a share is at most sqrt(0.25 / 20000), about 0.0035, so the tolerance is more than
// four deviations wide. Far fewer draws would let correct pickers miss it.
constexpr int kDraws = 20000;

enum class Share
{
    Gold,
    Armor,
    Weapons,
    Misc,
    None
};

// Rows are told apart by position: weapons come first, then armor, then the rest. With 300 weapons
// and 200 armors, row 299 is a weapon, 300 to 499 are armor and 500 is miscellaneous. Callers that
// don't follow the seed pass false, and the gold row then counts as Misc.
Share ShareOf(int32_t nRow, bool bOneDraw)
{
    const SITEMSTATSDATATBLDESC* ptDesc = DataTablesGetItemStatsDesc();
    // Has to come before the range checks, since -1 is also below nWeapons and would count as a
    // weapon.
    if (nRow < 0)
    {
        return Share::None;
    }
    if (nRow < ptDesc->nWeapons)
    {
        return Share::Weapons;
    }
    if (nRow < ptDesc->nWeapons + ptDesc->nArmor)
    {
        return Share::Armor;
    }
    // Gold taken by the split uses one draw; the miscellaneous picker may
    // choose the gold row too, but with draws of its own.
    return nRow == ptDesc->nGoldIndex && bOneDraw ? Share::Gold : Share::Misc;
}

// Sets the monster levels of a level for a test and puts them back.
class MonsterLevelOverride
{
public:
    // Keeps a pointer into the loaded table and changes the row itself. Both arrays are saved
    // before either is filled, and every difficulty gets the same level, so the value holds
    // whichever entry is read.
    MonsterLevelOverride(LEVELID eLevel, int16_t nMonsterLevel) : m_ptRow(DataTablesGetLevelData(eLevel))
    {
        std::copy(std::begin(m_ptRow->nMonLvl), std::end(m_ptRow->nMonLvl), m_nSaved);
        std::copy(std::begin(m_ptRow->nMonLvlEx), std::end(m_ptRow->nMonLvlEx), m_nSavedEx);
        std::fill(std::begin(m_ptRow->nMonLvl), std::end(m_ptRow->nMonLvl), nMonsterLevel);
        std::fill(std::begin(m_ptRow->nMonLvlEx), std::end(m_ptRow->nMonLvlEx), nMonsterLevel);
    }
    // Runs on any way out of the scope, also when a failed ASSERT returns early, so later tests
    // find the table's own levels.
    ~MonsterLevelOverride()
    {
        std::copy(std::begin(m_nSaved), std::end(m_nSaved), m_ptRow->nMonLvl);
        std::copy(std::begin(m_nSavedEx), std::end(m_nSavedEx), m_ptRow->nMonLvlEx);
    }
    // A copy would write the saved levels back when it dies, ending the override while the first
    // object is still in scope.
    MonsterLevelOverride(const MonsterLevelOverride&) = delete;
    MonsterLevelOverride& operator=(const MonsterLevelOverride&) = delete;

private:
    SLEVELDATA* m_ptRow;
    int16_t m_nSaved[NUM_DIFFICULTIES] = {};
    int16_t m_nSavedEx[NUM_DIFFICULTIES] = {};
};

// Rooms of a level outside the town.
class ItemsDropTest : public katest::ItemsFixture
{
protected:
    ItemsDropTest() : ItemsFixture(LEVEL_THORNFIELD) {}

    // The room's origin plus half its size, in game coordinates: an origin of 100 and a size of 40
    // give 120. Odd sizes round down.
    SCOLLISIONPOINT Middle(size_t nRoom = 0) const
    {
        const HROOM hRoom = Room(nRoom);
        return {hRoom->tCoords.nX + hRoom->tCoords.nSizeGameX / 2,
                hRoom->tCoords.nY + hRoom->tCoords.nSizeGameY / 2};
    }
};

// The four shares of each case add up to 1. From level 0 to 65 the 0.65 of gold passes to armor
// (+0.32) and weapons (+0.33) while miscellaneous stays at 0.20. Level 99 repeats the numbers of
// 65, so the split must have stopped moving by then.
TEST_F(ItemsDropTest, GoldOrItemSplitFollowsTheLevel)
{
    SetExpansion(true);
    struct Case
    {
        int32_t nLevel;
        double dGold, dArmor, dWeapons, dMisc;
    };
    for (const Case& c :
         {Case{0, 0.65, 0.05, 0.10, 0.20}, Case{65, 0.0, 0.37, 0.43, 0.20}, Case{99, 0.0, 0.37, 0.43, 0.20}})
    {
        std::map<Share, int> tCounts;
        for (uint32_t dwSeed = 1; dwSeed <= kDraws; ++dwSeed)
        {
            SSEED tSeed{};
            // The product wraps in 32 bits, and as the factor is odd, no two counters give the
            // same seed.
            SeedInit(&tSeed, dwSeed * 2654435761u);
            // Copied before the pick, because the pick advances tSeed. If both seeds end in the
            // same state, the picker took exactly one draw, which is how ShareOf tells the gold of
            // the split from a gold row picked later.
            SSEED tOneDraw = tSeed;
            SeedNextRandom(&tOneDraw);
            const int32_t nRow = ITEMSPickGoldOrItem(m_ptGame, &tSeed, c.nLevel, -1, 1, 0);
            const bool bOneDraw =
                SeedGetLow(&tSeed) == SeedGetLow(&tOneDraw) && SeedGetHigh(&tSeed) == SeedGetHigh(&tOneDraw);
            // A share that never came up gets a zero entry when the checks below read it, so it
            // compares as 0.
            ++tCounts[ShareOf(nRow, bOneDraw)];
        }
        SCOPED_TRACE(c.nLevel);
        EXPECT_EQ(tCounts[Share::None], 0);
        EXPECT_NEAR(tCounts[Share::Gold] / double(kDraws), c.dGold, 0.015);
        EXPECT_NEAR(tCounts[Share::Armor] / double(kDraws), c.dArmor, 0.015);
        EXPECT_NEAR(tCounts[Share::Weapons] / double(kDraws), c.dWeapons, 0.015);
        EXPECT_NEAR(tCounts[Share::Misc] / double(kDraws), c.dMisc, 0.015);
    }
}

TEST_F(ItemsDropTest, RarityKeepsARowByTheActOfTheLevel)
{
    // "club" has one row of level 1 (rarity 3); "key " one (rarity 1). Level
    // 1 reads as a level of act 0, level 40 as one of act 1.
    struct Case
    {
        bool bWeapon;
        const char* szCode;
        int32_t nLevel;
        double dKept;
    };
    // The type narrows each pick to the one row named. At level 1 the row of rarity 3 should stay
    // in about 6667 of 20000 draws, and the row of rarity 1 in all of them at both levels.
    for (const Case& c :
         {Case{true, "clb", 1, 1.0 / 3}, Case{false, "key", 40, 1.0}, Case{false, "key", 1, 1.0}})
    {
        const int32_t nRow = ItemIndex(c.szCode);
        const int32_t nType = ItemRow(c.szCode)->nType;
        int nKept = 0;
        for (uint32_t dwSeed = 1; dwSeed <= kDraws; ++dwSeed)
        {
            SSEED tSeed{};
            SeedInit(&tSeed, dwSeed * 40503u + 7u);
            const int32_t nPick = c.bWeapon ? ITEMSPickRandomWeapon(m_ptGame, &tSeed, c.nLevel, nType, 0)
                                            : ITEMSPickRandomMisc(m_ptGame, &tSeed, c.nLevel, nType, 0, 0);
            // Only the row or nothing is possible here. An ASSERT stops at the first other row,
            // where an EXPECT could report thousands.
            ASSERT_TRUE(nPick == -1 || nPick == nRow) << c.szCode;
            nKept += nPick == nRow;
        }
        EXPECT_NEAR(nKept / double(kDraws), c.dKept, 0.015) << c.szCode << " at level " << c.nLevel;
    }
}

TEST_F(ItemsDropTest, ClassicGamesNeverDropExpansionRows)
{
    // Both passes use the same 5000 seeds and level. The expansion pass shows that these draws do
    // reach expansion rows, which gives the zero of the classic pass its meaning.
    for (const bool bExpansion : {false, true})
    {
        SetExpansion(bExpansion);
        int nExpansionRows = 0;
        for (uint32_t dwSeed = 1; dwSeed <= 5000; ++dwSeed)
        {
            SSEED tSeed{};
            SeedInit(&tSeed, dwSeed);
            const int32_t nRow = ITEMSPickGoldOrItem(m_ptGame, &tSeed, 65, -1, 0, 1);
            // The sign is tested first, so a pick of nothing is never looked up in the table.
            nExpansionRows += nRow >= 0 && DataTablesGetItemStats(nRow)->nVersion >= 100;
        }
        if (bExpansion)
        {
            EXPECT_GT(nExpansionRows, 0);
        }
        else
        {
            EXPECT_EQ(nExpansionRows, 0);
        }
    }
}

TEST_F(ItemsDropTest, RandomDropAtASpotUsesTheAreaLevel)
{
    // The area level is the monster level less one, at most 64.
    for (const auto& [nMonsterLevel, nExpected] : {std::pair{80, 64}, std::pair{10, 9}, std::pair{1, 1}})
    {
        // Lives for one pass of the loop, so the row is restored before the next override saves
        // it. Level 80 gives 79, cut to 64; 10 gives 9; 1 stays 1 and doesn't become 0.
        const MonsterLevelOverride tOverride(LEVEL_THORNFIELD, static_cast<int16_t>(nMonsterLevel));
        int nMade = 0;
        for (int i = 0; i < 20; ++i)
        {
            SITEMCREATE tCreate{};
            const SCOLLISIONPOINT tPoint = Middle(i % 3);
            const HUNIT hItem = ITEMSDropRandomAt(m_ptGame, Room(i % 3), &tPoint, &tCreate);
            // A drop may come to nothing, so single misses are skipped. The count after the loop
            // keeps the test from passing with hardly any item made.
            if (hItem == nullptr)
            {
                continue;
            }
            ++nMade;
            EXPECT_EQ(tCreate.nItemLevel, nExpected);
            // Compares addresses: the record must point at the room's own seed, not at a copy of
            // it.
            EXPECT_EQ(tCreate.ptSeed, &Room(i % 3)->tSeed);
            EXPECT_EQ(hItem->nMode, ITEM_MODE_ONGROUND);
            EXPECT_NE(UnitGetRoom(hItem), nullptr);
        }
        EXPECT_GT(nMade, 10) << nMonsterLevel;
    }
}

TEST_F(ItemsDropTest, HighLevelMonstersDropWithoutACrash)
{
    SetExpansion(true);
    HUNIT hMonster = Monster(1);
    StatsSetUnitStat(hMonster, STAT_LEVEL, 90, 0);
    int nItems = 0;
    for (int i = 0; i < 30; ++i)
    {
        int32_t nLevel = 0;
        SITEMCREATE tCreate{};
        const HUNIT hItem = ITEMSDropItemFromUnit(m_ptGame, hMonster, 0, &nLevel, &tCreate, -1, 0);
        // Checked before the item is, so the level must be reported even when nothing drops.
        EXPECT_EQ(nLevel, 90);
        if (hItem != nullptr)
        {
            ++nItems;
            EXPECT_EQ(tCreate.nItemLevel, 90);
            EXPECT_EQ(tCreate.hOwner, hMonster);
        }
    }
    EXPECT_GT(nItems, 20);
}

TEST_F(ItemsDropTest, MagicRequestKeepsMagicRowsAndEndsWithoutOne)
{
    SetExpansion(true);
    HUNIT hMonster = Monster(1);
    StatsSetUnitStat(hMonster, STAT_LEVEL, 30, 0);
    for (int i = 0; i < 20; ++i)
    {
        const HUNIT hItem = ITEMSDropItemFromUnit(m_ptGame, hMonster, 4, nullptr, nullptr, -1, 0);
        ASSERT_NE(hItem, nullptr);
        EXPECT_NE(ITEMSGetBitfield1Bit0(hItem->nClass), 0u);
    }

    // Tables where no row may be magic: the drop ends with nothing.
    SITEMSTATSDATATBLDESC* ptDesc = DataTablesGetItemStatsDesc();
    // The loop below clears bit 0 in the shared tables, so each row's whole field is saved first,
    // in row order.
    std::vector<uint32_t> vSaved;
    for (int32_t i = 0; i < ptDesc->nItemStats; ++i)
    {
        vSaved.push_back(ptDesc->ptItemStats[i].dwBitfield1);
        ptDesc->ptItemStats[i].dwBitfield1 &= ~1u;
    }
    // The result is only stored here and checked after the rows are restored, so the tables are
    // whole again before anything is reported.
    const HUNIT hNone = ITEMSDropItemFromUnit(m_ptGame, hMonster, 4, nullptr, nullptr, -1, 0);
    for (int32_t i = 0; i < ptDesc->nItemStats; ++i)
    {
        ptDesc->ptItemStats[i].dwBitfield1 = vSaved[i];
    }
    EXPECT_EQ(hNone, nullptr);
}

TEST_F(ItemsDropTest, FixedDropCodeDropsItsRowOrNothing)
{
    HUNIT hMonster = Monster(1);
    // The first letter sits in the lowest byte and a space fills the fourth, giving 0x2079656B for
    // "key ".
    hMonster->dwDropCode = 'k' | 'e' << 8 | 'y' << 16 | ' ' << 24;
    const HUNIT hKey = ITEMSDropItemFromUnit(m_ptGame, hMonster, 2, nullptr, nullptr, -1, 0);
    ASSERT_NE(hKey, nullptr);
    EXPECT_EQ(hKey->nClass, ItemIndex("key"));

    hMonster->dwDropCode = 'z' | 'z' << 8 | 'z' << 16 | ' ' << 24;
    EXPECT_EQ(ITEMSDropItemFromUnit(m_ptGame, hMonster, 2, nullptr, nullptr, -1, 0), nullptr);
    EXPECT_TRUE(Logged("names no item"));
}

TEST_F(ItemsDropTest, KindsDroppedForAnOwner)
{
    SetExpansion(true);
    // Pins the monster level of the spot, so the drops below don't hang on the level's own table
    // values.
    const MonsterLevelOverride tOverride(LEVEL_THORNFIELD, 30);
    const SITEMSTATSDATATBLDESC* ptDesc = DataTablesGetItemStatsDesc();
    EXPECT_EQ(ptDesc->nGoldIndex, ItemIndex("gld"));
    HUNIT hMonster = Monster(1);
    const SCOLLISIONPOINT tPoint = Middle(1);
    for (int i = 0; i < 10; ++i)
    {
        const HUNIT hArmor = ITEMSDropRandomArmorAt(m_ptGame, Room(1), &tPoint, -1, 0, hMonster);
        ASSERT_NE(hArmor, nullptr);
        // No seed is followed here, hence false. That argument matters for the gold row alone.
        EXPECT_EQ(ShareOf(hArmor->nClass, false), Share::Armor);
        EXPECT_NE(ITEMSGetItemQuality(hArmor), ITEMQUALITY_LOW);
        const HUNIT hWeapon = ITEMSDropRandomWeaponAt(m_ptGame, Room(1), &tPoint, -1, 0, hMonster);
        ASSERT_NE(hWeapon, nullptr);
        EXPECT_EQ(ShareOf(hWeapon->nClass, false), Share::Weapons);
        const HUNIT hGold = ITEMSDropGoldAt(m_ptGame, Room(1), &tPoint);
        ASSERT_NE(hGold, nullptr);
        EXPECT_TRUE(ITEMSIsA(hGold, ITEMTYPE_GOLD));
        EXPECT_EQ(ITEMSGetItemFlags(hGold) & ITEMFLAG_NEWITEM, 0u);
    }
    const HUNIT hPile = ITEMSDropRandomMiscAt(m_ptGame, Room(1), &tPoint, ITEMTYPE_GOLD, 1, hMonster);
    ASSERT_NE(hPile, nullptr);
    EXPECT_TRUE(ITEMSIsA(hPile, ITEMTYPE_GOLD));
    // A type no row has drops nothing.
    EXPECT_EQ(ITEMSDropRandomArmorAt(m_ptGame, Room(1), &tPoint, ITEMTYPE_GOLD, 1, hMonster), nullptr);
}

} // namespace
