// Pick-up rules and gold: uniques carried once, quest items by quest state
// and counterpart, and gold piles into the purse, the party or back to the
// ground without losing any of it.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "KaCommon/DATATBLS/Items.h"
#include "KaCommon/ITEMS/ItemsQuery.h"
#include "KaCommon/QuestRecord/QuestRecord.h"
#include "KaCommon/UNITS/PlayerInfo.h"
#include "KaCommon/UNITS/UnitCombat.h"
#include "KaGame/ITEMS/ItemsInternal.h"
#include "KaGame/ITEMS/ItemsMoveFixture.h"
#include "KaGame/UNIT/Party.h"
#include "support/ScopedRow.h"

namespace
{

constexpr int32_t kCarryOnceRow = 5; // a ring row marked carry-once
// The unique row used to show that held carry-once copies block their own row and not other
// uniques.
constexpr int32_t kOtherUniqueRow = 1;

class ItemsPickUpTest : public katest::ItemsMoveFixture
{
protected:
    // The ring is made first, then quality and row are written over it, so the row does not depend
    // on a roll. nPage matters only for a ring in the grid.
    HUNIT Unique(HUNIT hPlayer, int32_t nRow, bool bGround, uint8_t nPage = 0)
    {
        HUNIT hItem = bGround ? OnGround(hPlayer, "rin") : InGrid(hPlayer, "rin", nPage);
        ITEMSSetItemQuality(hItem, ITEMQUALITY_UNIQUE);
        ITEMSSetFileIndex(hItem, nRow);
        return hItem;
    }
    // A player has one quest record per difficulty. Flags must go into the one indexed by the
    // game's own difficulty.
    HQUESTRECORD Quests(HUNIT hPlayer)
    {
        return UnitGetPlayerInfo(hPlayer)->ptQuestRecord[m_ptGame->bDifficulty];
    }
    HUNIT Pile(HUNIT hNear, int32_t nGold)
    {
        HUNIT hPile = OnGround(hNear, "gld");
        StatsSetUnitStat(hPile, STAT_GOLD, nGold, 0);
        // Clears the owner flag so that the pile belongs to nobody, which the party test needs
        // before the gold is shared.
        hPile->dwFlags2 &= ~UNITFLAG2_HASOWNER;
        return hPile;
    }
    // The amounts of the gold piles on the ground.
    std::vector<int32_t> GroundGold() const
    {
        std::vector<int32_t> vGold;
        for (HUNIT hItem : AllItems())
        {
            if (UnitGetMode(hItem) == ITEM_MODE_ONGROUND && ITEMSGetType(hItem) == ITEMTYPE_GOLD)
            {
                vGold.push_back(StatsGetUnitStat(hItem, STAT_GOLD, 0));
            }
        }
        // Sorted so that a comparison does not depend on the order of the item list. Comparing the
        // whole vector also checks the number of piles.
        std::sort(vGold.begin(), vGold.end());
        return vGold;
    }
};

TEST_F(ItemsPickUpTest, AUniqueMarkedCarryOnceIsTakenOnlyOnce)
{
    HUNIT hPlayer = Hero();
    HUNIT hMirror = Unique(hPlayer, kCarryOnceRow, false, 1);
    HUNIT hSecond = Unique(hPlayer, kCarryOnceRow, true);
    // A copy on the mirror page of a trade does not count.
    EXPECT_TRUE(sItemsCanPickUp(m_ptGame, hPlayer, hSecond));
    Unique(hPlayer, kCarryOnceRow, false);
    // Asked twice, because a refused check must leave the ring on the ground and give the same
    // answer again.
    for (int i = 0; i < 2; ++i)
    {
        EXPECT_FALSE(sItemsCanPickUp(m_ptGame, hPlayer, hSecond)) << i;
        EXPECT_EQ(UnitGetMode(hSecond), ITEM_MODE_ONGROUND);
    }
    // The limit follows the unique row, not the ring base: another row and a plain ring both pass
    // while the carry-once ring is held.
    EXPECT_TRUE(sItemsCanPickUp(m_ptGame, hPlayer, Unique(hPlayer, kOtherUniqueRow, true)));
    EXPECT_TRUE(sItemsCanPickUp(m_ptGame, hPlayer, OnGround(hPlayer, "rin")));
    EXPECT_EQ(ITEMSGetInvPage(hMirror), 1);
}

TEST_F(ItemsPickUpTest, AQuestItemAndItsCounterpartCountAsOne)
{
    // Both orders are run, since either half of the pair must block the other.
    for (const auto& [szHeld, szNew] : {std::pair{"j34", "g34"}, std::pair{"g34", "j34"}})
    {
        HUNIT hPlayer = Hero();
        HUNIT hNew = OnGround(hPlayer, szNew);
        // Allowed while nothing is held, so the refusal below can only come from the item put into
        // the grid.
        EXPECT_TRUE(sItemsCanPickUp(m_ptGame, hPlayer, hNew)) << szNew;
        InGrid(hPlayer, szHeld);
        EXPECT_FALSE(sItemsCanPickUp(m_ptGame, hPlayer, hNew)) << szHeld << " then " << szNew;
    }
}

TEST_F(ItemsPickUpTest, QuestItemsFollowTheQuestState)
{
    struct SCASE
    {
        const char* szCode;
        int nQuest;
        int nFlag;
        bool bBefore; // taken with the flag clear
        bool bAfter;  // taken with the flag set
    };
    const SCASE atCases[] = {
        {"ass", 9, 5, false, true},  {"j34", 20, 0, true, false}, {"xyz", 20, 5, false, true},
        {"tr2", 37, 8, false, true}, {"bks", 20, 0, true, true},
    };
    for (const SCASE& tCase : atCases)
    {
        // A new hero for each row keeps quest flags set by earlier rows out of the check.
        HUNIT hPlayer = Hero();
        HUNIT hItem = OnGround(hPlayer, tCase.szCode);
        EXPECT_EQ(sItemsCanPickUp(m_ptGame, hPlayer, hItem) != 0, tCase.bBefore) << tCase.szCode;
        QuestRecordSetFlag(Quests(hPlayer), tCase.nQuest, tCase.nFlag);
        EXPECT_EQ(sItemsCanPickUp(m_ptGame, hPlayer, hItem) != 0, tCase.bAfter) << tCase.szCode;
    }
}

TEST_F(ItemsPickUpTest, QuestValuesCloseWithTheirQuest)
{
    struct SCASE
    {
        const char* szCode;
        uint8_t nValue;
        // The quest whose flag is set. It is kept apart from nValue because the two can differ:
        // value 4 closes with quest 3, and value 25 with quest 27.
        int nQuest;
        bool bAfter;
    };
    // The same value can act differently by item code: with value 10 and quest 10 set, bbb is
    // refused but box is still taken.
    const SCASE atCases[] = {
        {"bbb", 4, 3, false},  {"bbb", 25, 27, false}, {"bbb", 10, 10, false},
        {"box", 10, 10, true}, {"bbb", 5, 4, false},   {"leg", 5, 4, true},
    };
    for (const SCASE& tCase : atCases)
    {
        katest::ScopedRow tRow(katest::ItemRow(tCase.szCode));
        // The value is written into the shared item row, and the scoped row puts the old one back
        // at the end of the pass.
        tRow->nQuest = tCase.nValue;
        HUNIT hPlayer = Hero();
        HUNIT hItem = OnGround(hPlayer, tCase.szCode);
        EXPECT_TRUE(sItemsCanPickUp(m_ptGame, hPlayer, hItem)) << tCase.szCode;
        QuestRecordSetFlag(Quests(hPlayer), tCase.nQuest, 0);
        // The unary plus in the message turns the uint8_t into an int, so it prints as a number
        // and not as a character.
        EXPECT_EQ(sItemsCanPickUp(m_ptGame, hPlayer, hItem) != 0, tCase.bAfter)
            << tCase.szCode << " " << +tCase.nValue;
    }
}

TEST_F(ItemsPickUpTest, GoldAboveTheLimitIsDroppedAgain)
{
    // Both entry points share one signature and must treat gold alike, so one body drives them
    // through a pointer.
    for (const auto pfnPickUp : {&ITEMSGroundToInventory, &ITEMSGroundToCursor})
    {
        HUNIT hPlayer = Hero();
        const int32_t nLimit = UnitGetInventoryGoldLimit(hPlayer);
        // Leaves room for 1000. Of the pile of 5000, 1000 fills the purse and 4000 must lie on the
        // ground again.
        StatsSetUnitStat(hPlayer, STAT_GOLD, nLimit - 1000, 0);
        HUNIT hPile = Pile(hPlayer, 5000);
        int32_t nCheat = 0;
        pfnPickUp(m_ptGame, hPlayer, UnitGetId(hPile), &nCheat);
        EXPECT_EQ(StatsGetUnitStat(hPlayer, STAT_GOLD, 0), nLimit);
        EXPECT_EQ(GroundGold(), std::vector<int32_t>{4000});
        EXPECT_EQ(hPlayer->wEventCode, 23);
        // Gold goes straight to the purse, so the cursor stays empty even on the cursor path.
        EXPECT_EQ(INVENTORYGetCursorItem(hPlayer->ptInventory), nullptr);
        // The dropped rest is taken by the next player.
        for (HUNIT hItem : AllItems())
        {
            if (UnitGetMode(hItem) == ITEM_MODE_ONGROUND && ITEMSGetType(hItem) == ITEMTYPE_GOLD)
            {
                // Taking the rest also clears the ground for the second pass, where a leftover
                // pile would show up in GroundGold.
                ITEMSGroundToInventory(m_ptGame, Hero(), UnitGetId(hItem), &nCheat);
            }
        }
        EXPECT_TRUE(GroundGold().empty());
    }
}

TEST_F(ItemsPickUpTest, WithoutFloorThePileKeepsTheRest)
{
    HUNIT hPlayer = Hero();
    const int32_t nLimit = UnitGetInventoryGoldLimit(hPlayer);
    StatsSetUnitStat(hPlayer, STAT_GOLD, nLimit - 1000, 0);
    HUNIT hPile = Pile(hPlayer, 5000);
    int32_t nX = 0;
    int32_t nY = 0;
    // Takes the player out of the room, so there is no floor to drop on. The room and position are
    // kept for Reenter.
    const HROOM hRoom = Leave(hPlayer, &nX, &nY);
    // False although 1000 was taken: the same pile stays on the ground with 5000 - 1000 = 4000.
    EXPECT_FALSE(sItemsPickUpGold(m_ptGame, hPlayer, hPile));
    Reenter(hPlayer, hRoom, nX, nY);
    EXPECT_EQ(StatsGetUnitStat(hPlayer, STAT_GOLD, 0), nLimit);
    EXPECT_EQ(GroundGold(), std::vector<int32_t>{4000});
    EXPECT_EQ(UnitGetMode(hPile), ITEM_MODE_ONGROUND);
    // A purse above its limit takes nothing and the pile stays whole.
    StatsSetUnitStat(hPlayer, STAT_GOLD, nLimit + 50, 0);
    EXPECT_FALSE(sItemsPickUpGold(m_ptGame, hPlayer, hPile));
    EXPECT_EQ(StatsGetUnitStat(hPlayer, STAT_GOLD, 0), nLimit + 50);
    EXPECT_EQ(GroundGold(), std::vector<int32_t>{4000});
}

TEST_F(ItemsPickUpTest, AnUnownedPileIsSharedWithTheParty)
{
    HUNIT hA = Hero();
    HUNIT hB = Hero();
    const uint16_t wParty = PartyCreateParty(m_ptGame);
    PartyAddMember(m_ptGame, wParty, hA);
    PartyAddMember(m_ptGame, wParty, hB);
    HUNIT hPile = Pile(hA, 1000);
    int32_t nCheat = 0;
    ITEMSGroundToInventory(m_ptGame, hA, UnitGetId(hPile), &nCheat);
    // The sum must be the full 1000, so no coin is lost in the division. The exact shares are left
    // open; the next check only asks that the other member got some.
    EXPECT_EQ(StatsGetUnitStat(hA, STAT_GOLD, 0) + StatsGetUnitStat(hB, STAT_GOLD, 0), 1000);
    EXPECT_GT(StatsGetUnitStat(hB, STAT_GOLD, 0), 0);
    EXPECT_TRUE(GroundGold().empty());
}

} // namespace
