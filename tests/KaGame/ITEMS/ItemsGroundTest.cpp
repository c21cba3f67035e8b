// Gold piles, ground items and their time on the floor, replenished and
// worn-down durability, the potions of an act.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/ITEMS/Items.h"
#include "KaCommon/ITEMS/ItemsQuery.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/ITEMS/ItemsMoveFixture.h"
#include "support/ScopedRow.h"

namespace
{

// The tests read the floor through the piles and items lying on it, and move time by setting the
// game's frame or firing an item's event directly. State carries over within a test, so loops free
// the items of one case before the next, and a hero taken out of his room is put back at the end.
class ItemsGroundTest : public katest::ItemsMoveFixture
{
protected:
    // The gold of every pile on the ground, largest first.
    std::vector<int32_t> Piles()
    {
        std::vector<int32_t> vPiles;
        for (HUNIT hItem : AllItems())
        {
            // The mode leaves out gold items that exist but don't lie on the floor.
            if (UnitGetMode(hItem) == ITEM_MODE_ONGROUND && ITEMSGetType(hItem) == ITEMTYPE_GOLD)
            {
                vPiles.push_back(StatsGetUnitStat(hItem, STAT_GOLD, 0));
            }
        }
        // Sorting through reverse iterators puts the largest first, so results don't depend on the
        // order in which AllItems lists the units.
        std::sort(vPiles.rbegin(), vPiles.rend());
        return vPiles;
    }
    // Reads the four bytes as they lie in memory, with the lowest byte first on a little-endian
    // machine. The length is given because a code has no closing zero, and the padding space
    // stays: "hp1 ".
    static std::string Code(uint32_t dwCode)
    {
        return std::string(reinterpret_cast<const char*>(&dwCode), 4);
    }
};

TEST_F(ItemsGroundTest, GoldDropsInPilesAndWhatFindsNoFloorStaysWithItsOwner)
{
    HUNIT hPlayer = Hero();
    // 2500000000 doesn't fit int32_t and arrives as -1794967296. The amount must be read as
    // unsigned to give a pile of 2000000000 and one of 500000000. The return value is the gold
    // that could not be dropped, here 0.
    EXPECT_EQ(ITEMSDropGold(m_ptGame, hPlayer, static_cast<int32_t>(2500000000u)), 0u);
    EXPECT_EQ(Piles(), (std::vector<int32_t>{2000000000, 500000000}));

    HUNIT hOther = Hero();
    const int32_t nLimit = 10 * 10000;
    struct SCASE
    {
        int32_t nGold;
        int32_t nAdded;
        int32_t nKept;
        int32_t nDropped;
    };
    // In the third case 99000 + 5000 makes 104000: 100000 stay and 4000 drop. The second shows
    // that only the added gold drops when the owner is already above the limit.
    const SCASE atCases[] = {
        {nLimit, 500, nLimit, 500},               // at the limit all of it drops
        {nLimit + 50000, 10, nLimit + 50000, 10}, // gold above the limit is not lowered
        {nLimit - 1000, 5000, nLimit, 4000},      // the rest drops
        {100, 250, 350, 0},                       // within the limit
        {100, -500, 0, 0},                        // never below 0
        {nLimit - 1, 2147483647, nLimit, 0},      // summed in 64 bits (the drop is checked below)
    };
    for (const SCASE& tCase : atCases)
    {
        // Frees the piles of the case before, and on the first pass the two large ones above, so
        // the sum below holds this case's gold alone.
        for (HUNIT hItem : AllItems())
        {
            SUnitFreeUnit(m_ptGame, hItem);
        }
        StatsSetUnitStat(hOther, STAT_GOLD, tCase.nGold, 0);
        ITEMSAddGold(m_ptGame, hOther, tCase.nAdded);
        EXPECT_EQ(StatsGetUnitStat(hOther, STAT_GOLD, 0), tCase.nKept)
            << tCase.nGold << " + " << tCase.nAdded;
        int64_t nDropped = 0;
        for (const int32_t nPile : Piles())
        {
            nDropped += nPile;
        }
        // The last case adds up to 99999 + 2147483647 = 2147583646, more than 32 bits with a sign
        // can hold. Less the limit, 2147483646 must lie on the floor.
        const int64_t nExpected = tCase.nAdded == 2147483647 ? int64_t{tCase.nGold} + tCase.nAdded - nLimit
                                                             : int64_t{tCase.nDropped};
        EXPECT_EQ(nDropped, nExpected) << tCase.nGold << " + " << tCase.nAdded;
    }

    // Without a floor to drop on, the gold stays with its owner.
    int32_t nAtX = 0;
    int32_t nAtY = 0;
    // Takes the owner out of his room and notes room and position, which Reenter needs at the end.
    const HROOM hRoom = Leave(hOther, &nAtX, &nAtY);
    StatsSetUnitStat(hOther, STAT_GOLD, nLimit, 0);
    ITEMSAddGold(m_ptGame, hOther, 700);
    EXPECT_EQ(StatsGetUnitStat(hOther, STAT_GOLD, 0), nLimit + 700);
    // Nothing could be dropped, so the whole 300 comes back as the rest.
    EXPECT_EQ(ITEMSDropGold(m_ptGame, hOther, 300), 300u);
    Reenter(hOther, hRoom, nAtX, nAtY);
}

TEST_F(ItemsGroundTest, GroundItemsLastByKindAndVanishOnceTheirTimeIsUp)
{
    HUNIT hPlayer = Hero();
    m_ptGame->dwFrame = 1000;
    HUNIT hSmall = OnGround(hPlayer, "gld");
    // 10000 is the largest pile with the short time; one coin more gets the long one. Counted from
    // frame 1000, they last 15000 and 45000 frames, and the magic cap 30000. An expiry of 0 means
    // the item never vanishes.
    StatsSetUnitStat(hSmall, STAT_GOLD, 10000, 0);
    HUNIT hLarge = OnGround(hPlayer, "gld");
    StatsSetUnitStat(hLarge, STAT_GOLD, 10001, 0);
    HUNIT hMagic = OnGround(hPlayer, "cap");
    ITEMSSetItemQuality(hMagic, ITEMQUALITY_MAGIC);
    HUNIT hQuest = OnGround(hPlayer, "leg");
    EXPECT_EQ(ITEMSGetFloorExpiry(m_ptGame, hSmall), 16000u);
    EXPECT_EQ(ITEMSGetFloorExpiry(m_ptGame, hLarge), 46000u);
    EXPECT_EQ(ITEMSGetFloorExpiry(m_ptGame, hMagic), 31000u);
    EXPECT_EQ(ITEMSGetFloorExpiry(m_ptGame, hQuest), 0u);
    EXPECT_EQ(ITEMSGetStoredFloorExpiry(hQuest), 0u);

    HUNIT hOld = OnGround(hPlayer, "cap");
    // Ids are taken while the items exist. Once an item is removed its handle is no longer valid,
    // so the checks look it up by id.
    const uint32_t dwOldId = UnitGetId(hOld);
    const uint32_t dwQuestId = UnitGetId(hQuest);
    ITEMSSetFloorExpiry(hOld, 1500);
    // The frame equals the expiry exactly, so an item must vanish on that frame, not on the one
    // after.
    m_ptGame->dwFrame = 1500;
    ITEMSRemoveExpiredGroundItems(m_ptGame, 0);
    EXPECT_EQ(SUnitFindUnit(m_ptGame, UNIT_ITEM, dwOldId), nullptr);
    // Far beyond every expiry above, so only an item without one can still be found.
    m_ptGame->dwFrame = 4000000;
    ITEMSRemoveExpiredGroundItems(m_ptGame, 0);
    EXPECT_NE(SUnitFindUnit(m_ptGame, UNIT_ITEM, dwQuestId), nullptr);
}

TEST_F(ItemsGroundTest, DurabilityComesBackByTheReplenishRate)
{
    HUNIT hPlayer = Hero();
    struct SCASE
    {
        int32_t nRate;
        bool bBroken;
        int32_t nDurability; // after one event
        int32_t nNextIn;     // frames to the next event, 0 for none
    };
    // A rate five times as high doesn't wait a fifth as long: 251 frames become 125, not about 50.
    // The broken item keeps its 5 and plans no further event.
    const SCASE atCases[] = {{10, false, 6, 251}, {50, false, 6, 125}, {10, true, 5, 0}};
    for (const SCASE& tCase : atCases)
    {
        HUNIT hItem = Make(hPlayer, "cap");
        StatsSetUnitStat(hItem, STAT_MAX_DURABILITY, 10, 0);
        StatsSetUnitStat(hItem, STAT_DURABILITY, 5, 0);
        StatsSetUnitStat(hItem, STAT_DURABILITY_REPLENISH_RATE, tCase.nRate, 0);
        ITEMSSetItemFlag(hItem, ITEMFLAG_BROKEN, tCase.bBroken ? 1 : 0);
        // Fires the event at once, so the frame doesn't move and the next one can be checked as
        // the current frame plus the wait.
        ITEMSFireEvent(m_ptGame, hItem, 3);
        EXPECT_EQ(StatsGetUnitStat(hItem, STAT_DURABILITY, 0), tCase.nDurability) << "rate " << tCase.nRate;
        const std::vector<katest::UnitEvent> vEvents = Events(hItem, {3});
        if (tCase.nNextIn == 0)
        {
            EXPECT_TRUE(vEvents.empty());
        }
        else
        {
            ASSERT_EQ(vEvents.size(), 1u);
            EXPECT_EQ(vEvents[0].nFrame, static_cast<int32_t>(m_ptGame->dwFrame) + tCase.nNextIn);
        }
        SUnitFreeUnit(m_ptGame, hItem);
    }
}

TEST_F(ItemsGroundTest, AThrowingStackLosesOnePieceAtATime)
{
    katest::ScopedRow tRow(katest::ItemRow("tax"));
    // Lets this row have durability, which the check of ITEMSHasDurability below depends on.
    tRow->nNoDurability = 0;
    SetExpansion(true);
    HUNIT hPlayer = Hero();
    HUNIT hAxes = Make(hPlayer, "tax");
    StatsSetUnitStat(hAxes, STAT_QUANTITY, 5, 0);
    StatsSetUnitStat(hAxes, STAT_MAX_DURABILITY, 10, 0);
    StatsSetUnitStat(hAxes, STAT_DURABILITY, 1, 0);
    ASSERT_TRUE(ITEMSHasDurability(hAxes));
    // A call need not wear the stack, so the loop repeats until a piece is gone. The bound of 1000
    // ends it if that never happens, and the checks then fail.
    for (int i = 0; i < 1000 && StatsGetUnitStat(hAxes, STAT_QUANTITY, 0) == 5; ++i)
    {
        ITEMSDamageDurability(m_ptGame, hPlayer, hAxes);
    }
    EXPECT_EQ(StatsGetUnitStat(hAxes, STAT_QUANTITY, 0), 4);
    // Losing a piece starts the next one at full durability.
    EXPECT_EQ(StatsGetUnitStat(hAxes, STAT_DURABILITY, 0), 10);

    StatsSetUnitStat(hAxes, STAT_QUANTITY, 1, 0);
    StatsSetUnitStat(hAxes, STAT_DURABILITY, 1, 0);
    // With one piece left the loop watches durability instead. There is no next piece to refill
    // it, so quantity and durability both end at 0.
    for (int i = 0; i < 1000 && StatsGetUnitStat(hAxes, STAT_DURABILITY, 0) == 1; ++i)
    {
        ITEMSDamageDurability(m_ptGame, hPlayer, hAxes);
    }
    EXPECT_EQ(StatsGetUnitStat(hAxes, STAT_QUANTITY, 0), 0);
    EXPECT_EQ(StatsGetUnitStat(hAxes, STAT_DURABILITY, 0), 0);

    // A classic game never wears throwing weapons.
    SetExpansion(false);
    HUNIT hClassic = Make(hPlayer, "tax");
    StatsSetUnitStat(hClassic, STAT_MAX_DURABILITY, 10, 0);
    StatsSetUnitStat(hClassic, STAT_DURABILITY, 7, 0);
    for (int i = 0; i < 500; ++i)
    {
        ITEMSDamageDurability(m_ptGame, hPlayer, hClassic);
    }
    EXPECT_EQ(StatsGetUnitStat(hClassic, STAT_DURABILITY, 0), 7);
}

TEST_F(ItemsGroundTest, PotionsAreThoseOfTheActAndDifficulty)
{
    HUNIT hPlayer = Hero();
    EXPECT_EQ(Code(ITEMSGetHealingPotionCode(hPlayer)), "hp1 ");
    EXPECT_EQ(Code(ITEMSGetManaPotionCode(hPlayer)), "mp1 ");
    m_ptGame->bDifficulty = 1;
    EXPECT_EQ(Code(ITEMSGetHealingPotionCode(hPlayer)), "hp3 ");
    // Set back, so the potion found without a room below is that of the first difficulty.
    m_ptGame->bDifficulty = 0;
    int32_t nAtX = 0;
    int32_t nAtY = 0;
    // Without a room there is no act to read. The call must still return a usable code, and log
    // the case.
    const HROOM hRoom = Leave(hPlayer, &nAtX, &nAtY);
    EXPECT_EQ(Code(ITEMSGetManaPotionCode(hPlayer)), "mp1 ");
    EXPECT_TRUE(Logged("without a room"));
    Reenter(hPlayer, hRoom, nAtX, nAtY);
}

} // namespace
