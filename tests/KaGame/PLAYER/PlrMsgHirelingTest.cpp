// The hireling's items (command 97): which classes wear what, taking a worn
// item back and giving it again, swaps that are undone, potions, and that
// every source item leaves with the frame.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "KaCommon/DATATBLS/Items.h"
#include "KaCommon/DATATBLS/MonStats.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/INVENTORY/Inventory.h"
#include "KaCommon/INVENTORY/InventoryBelt.h"
#include "KaCommon/INVENTORY/InventoryBody.h"
#include "KaCommon/ITEMS/Items.h"
#include "KaCommon/ITEMS/ItemsQuery.h"
#include "KaCommon/Stats/Stats.h"
#include "KaGame/ITEMS/ItemsServices.h"
#include "KaGame/PLAYER/PlayerServices.h"
#include "KaGame/UNIT/SUnit.h"
#include "PlayerFixture.h"
#include "support/ItemUnits.h"
#include "support/ScopedRow.h"

// The file's own names, kept apart from other test files compiled in the same batch.
namespace PlrMsgHirelingTestLocal
{

namespace
{

// Sends command 97 for a player with a hireling and checks the cursor, the hireling's body
// locations and the event code left on the hireling. Owner makes the player, Hire puts a hireling
// beside him, Hold places a new item on the cursor and Send passes a body location. With an item
// on the cursor the command gives that item; with an empty cursor it takes back what is worn at
// the location. A source item lives on until EndFrame clears the hireling's changes, so tests call
// that before they check that it is gone, and they look it up by its saved id.
constexpr int32_t kHead = 1;
constexpr int32_t kRightHand = 4;
// These three are read from the hireling's wEventCode after a send: the class may not use the
// item, a swap was rolled back, or the item was put on. The dispatcher's own answer is 0 in all
// three cases.
constexpr uint16_t kRefuses = 85;
constexpr uint16_t kUndone = 86;
constexpr uint16_t kEquipped = 87;

class PlrMsgHirelingTest : public katest::PlayerFixture
{
protected:
    // The hireling classes are enabled for the test.
    PlrMsgHirelingTest()
    {
        // Without an expansion game the command is answered with 3 before any hireling is looked
        // at, as the last test shows.
        m_ptGame->dwExpansion = 1;
        for (int32_t nClass : {271, 338, 359, 560, 561})
        {
            auto* ptRow = const_cast<SMONSTERSTATS*>(DataTablesGetMonStats(nClass));
            // The ScopedRow is made before the flag is set and is kept in m_vRows for as long as
            // the fixture, because the row belongs to a table shared with other tests.
            m_vRows.push_back(std::make_unique<katest::ScopedRow<SMONSTERSTATS>>(ptRow));
            ptRow->dwFlags |= 1u << MONSTATSFLAG_ENABLED;
        }
    }

    HUNIT Owner()
    {
        HUNIT hPlayer = PlayerWithClient(&m_ptClient);
        hPlayer->ptInventory = INVENTORYAlloc(m_ptGame->hMemPool, hPlayer);
        return hPlayer;
    }
    // A strong hireling of the class beside the player.
    HUNIT Hire(HUNIT hPlayer, int32_t nClass, int32_t nStrength = 200)
    {
        HUNIT hHireling = Place(UNIT_MONSTER, nClass);
        PlayerPetsAdd(m_ptGame, hPlayer, hHireling, PLAYER_PET_HIRELING, SPETRECORD{1, 2, 1});
        // High strength, dexterity and level keep an item's requirements from refusing it, so that
        // the rules for the class decide. The swap test lowers the strength later on purpose.
        StatsSetUnitStat(hHireling, STAT_STRENGTH, nStrength, 0);
        StatsSetUnitStat(hHireling, STAT_DEXTERITY, 200, 0);
        StatsSetUnitStat(hHireling, STAT_LEVEL, 50, 0);
        return hHireling;
    }
    HUNIT Item(const char* szCode)
    {
        SITEMCREATE tCreate{};
        tCreate.ptGame = m_ptGame;
        tCreate.nItemIndex = katest::ItemIndex(szCode);
        tCreate.nItemLevel = 5;
        tCreate.wUnitFlags = 1;
        // The counter gives each item of a test its own seeds and starts again from 0 for the next
        // test, so runs repeat: the first item gets 1 and 7919, the second 2 and 15838.
        tCreate.dwUnitSeed = ++m_dwSeed;
        tCreate.dwItemSeed = m_dwSeed * 7919u;
        HUNIT hItem = ITEMSCreateItem(m_ptGame, &tCreate, 1);
        EXPECT_NE(hItem, nullptr) << szCode;
        ITEMSSetItemFlag(hItem, ITEMFLAG_IDENTIFIED, 1);
        return hItem;
    }
    HUNIT Hold(HUNIT hPlayer, const char* szCode)
    {
        HUNIT hItem = Item(szCode);
        INVENTORYSetCursorItem(hPlayer->ptInventory, hItem);
        // The inventory's cursor pointer and the item's mode are set together by hand, as both
        // have to say that the item is in hand.
        hItem->nMode = ITEM_MODE_ONCURSOR;
        return hItem;
    }
    int32_t Send(HUNIT hPlayer, uint16_t wBodyLoc = 0)
    {
        // The location travels low byte first, so the right hand becomes {97, 4, 0}.
        const uint8_t abMessage[] = {97, static_cast<uint8_t>(wBodyLoc), static_cast<uint8_t>(wBodyLoc >> 8)};
        return PlayerMsgDispatch(m_ptGame, hPlayer, abMessage, sizeof(abMessage));
    }
    static HUNIT Cursor(HUNIT hPlayer) { return INVENTORYGetCursorItem(hPlayer->ptInventory); }
    // A newly hired unit has no inventory until it is given something, and that counts here as
    // wearing nothing.
    static HUNIT Worn(HUNIT hUnit, int32_t nBodyLoc)
    {
        return hUnit->ptInventory != nullptr ? INVENTORYGetBodyItemByLocation(hUnit->ptInventory, nBodyLoc)
                                             : nullptr;
    }
    // The end of the frame for the unit: its item updates are done.
    void EndFrame(HUNIT hUnit) { SUnitClearChanges(m_ptGame, hUnit); }
    // Looks the item up by id because a handle kept from before may point to a unit that has since
    // been freed.
    bool Exists(uint32_t dwItemId) { return SUnitFindUnit(m_ptGame, UNIT_ITEM, dwItemId) != nullptr; }

    std::vector<std::unique_ptr<katest::ScopedRow<SMONSTERSTATS>>> m_vRows;
    SCLIENT* m_ptClient = nullptr;
    uint32_t m_dwSeed = 0;
};

TEST_F(PlrMsgHirelingTest, EachClassWearsItsOwnWeapons)
{
    struct SCASE
    {
        int32_t nClass;
        const char* szCode;
        bool bTwoHanded;
        uint16_t wCode;
    };
    // Class 359 appears twice with the same sword to show that being two-handed alone turns
    // acceptance into refusal. Class 2 is not among the classes enabled by the constructor.
    const SCASE atCases[] = {
        {561, "lsd", false, kEquipped}, {359, "lsd", false, kEquipped}, {359, "lsd", true, kRefuses},
        {271, "lsd", false, kRefuses},  {560, "hax", false, kEquipped}, {2, "lsd", false, kRefuses},
    };
    for (const SCASE& tCase : atCases)
    {
        // The row is changed before the item is made from it, and the ScopedRow lives for one
        // pass, so the next case starts from the table's own value.
        katest::ScopedRow<SITEMSTATS> tRow(katest::ItemRow(tCase.szCode));
        tRow->n2Handed = tCase.bTwoHanded ? 1 : 0;
        HUNIT hPlayer = Owner();
        HUNIT hHireling = Hire(hPlayer, tCase.nClass);
        HUNIT hItem = Hold(hPlayer, tCase.szCode);
        EXPECT_EQ(Send(hPlayer), 0);
        EXPECT_EQ(hHireling->wEventCode, tCase.wCode) << tCase.nClass << " " << tCase.szCode;
        if (tCase.wCode == kEquipped)
        {
            EXPECT_EQ(Cursor(hPlayer), nullptr);
            HUNIT hWorn = Worn(hHireling, kRightHand);
            ASSERT_NE(hWorn, nullptr) << tCase.nClass;
            // A worn item is recognised by its class, not by its handle, whereas a refused item
            // must be the very unit that was held.
            EXPECT_EQ(UnitGetClass(hWorn), katest::ItemIndex(tCase.szCode));
        }
        else
        {
            EXPECT_EQ(Cursor(hPlayer), hItem) << "a refused item stays on the cursor";
        }
    }
}

// On the bundled rows: the guards wear the warband helm (item type 71) on
// top of the helms everyone wears, and no guard takes the two-handed great
// blade, which is no helm.
TEST_F(PlrMsgHirelingTest, GuardsWearWarbandHelmsAndNoGreatBlade)
{
    struct SCASE
    {
        int32_t nClass;
        const char* szCode;
        uint16_t wCode;
        int32_t nBodyLoc;
    };
    // Location 0 in the refused rows is never read. The row with "hax" shows that class 560 does
    // take a weapon, so its refusal of "tsw" is not a refusal of weapons in general.
    const SCASE atCases[] = {
        {560, "skp", kEquipped, kHead}, {561, "skp", kEquipped, kHead}, {271, "skp", kEquipped, kHead},
        {560, "tsw", kRefuses, 0},      {561, "tsw", kRefuses, 0},      {560, "hax", kEquipped, kRightHand},
    };
    // The item types are asserted first, so that a change in the item rows fails here and not as a
    // puzzling answer from the hireling.
    ASSERT_TRUE(ITEMSCheckItemTypeId(katest::ItemIndex("skp"), ITEMTYPE_WARBAND_HELM));
    ASSERT_FALSE(ITEMSCheckItemTypeId(katest::ItemIndex("tsw"), ITEMTYPE_WARBAND_HELM));
    for (const SCASE& tCase : atCases)
    {
        HUNIT hPlayer = Owner();
        HUNIT hHireling = Hire(hPlayer, tCase.nClass);
        HUNIT hItem = Hold(hPlayer, tCase.szCode);
        EXPECT_EQ(Send(hPlayer), 0);
        EXPECT_EQ(hHireling->wEventCode, tCase.wCode) << tCase.nClass << " " << tCase.szCode;
        if (tCase.wCode == kEquipped)
        {
            HUNIT hWorn = Worn(hHireling, tCase.nBodyLoc);
            ASSERT_NE(hWorn, nullptr) << tCase.nClass << " " << tCase.szCode;
            EXPECT_EQ(UnitGetClass(hWorn), katest::ItemIndex(tCase.szCode));
        }
        else
        {
            EXPECT_EQ(Cursor(hPlayer), hItem) << "a refused item stays on the cursor";
        }
    }
}

TEST_F(PlrMsgHirelingTest, AWeaponTakenBackComesToTheCursorAndGoesBackAgain)
{
    HUNIT hPlayer = Owner();
    HUNIT hHireling = Hire(hPlayer, 561);
    Hold(hPlayer, "lsd");
    ASSERT_EQ(Send(hPlayer), 0);
    HUNIT hWorn = Worn(hHireling, kRightHand);
    ASSERT_NE(hWorn, nullptr);
    // The id is saved while the unit is certain to exist; after the second EndFrame the handle
    // must not be used.
    const uint32_t dwWornId = UnitGetId(hWorn);
    EndFrame(hHireling);

    EXPECT_EQ(Send(hPlayer, kRightHand), 0);
    HUNIT hBack = Cursor(hPlayer);
    ASSERT_NE(hBack, nullptr);
    EXPECT_EQ(UnitGetClass(hBack), katest::ItemIndex("lsd"));
    // The location is free at once, though the worn unit itself remains until the end of the
    // frame. The item on the cursor is another unit of the same class, since the old id disappears
    // while the cursor item stays.
    EXPECT_EQ(Worn(hHireling, kRightHand), nullptr);
    EndFrame(hHireling);
    EXPECT_FALSE(Exists(dwWornId)) << "the source leaves with the frame";

    EXPECT_EQ(Send(hPlayer, kRightHand), 0) << "a cursor item is given, whatever the location";
    EXPECT_EQ(hHireling->wEventCode, kEquipped);
    EXPECT_EQ(Cursor(hPlayer), nullptr);
    EXPECT_NE(Worn(hHireling, kRightHand), nullptr);
}

TEST_F(PlrMsgHirelingTest, ASwapGivesTheOldWeaponToThePlayer)
{
    HUNIT hPlayer = Owner();
    HUNIT hHireling = Hire(hPlayer, 561);
    Hold(hPlayer, "lsd");
    ASSERT_EQ(Send(hPlayer), 0);
    HUNIT hOld = Worn(hHireling, kRightHand);
    ASSERT_NE(hOld, nullptr);
    const uint32_t dwOldId = UnitGetId(hOld);
    EndFrame(hHireling);
    // The first weapon is still worn when the second is sent, so one command has to take off the
    // old one, put on the new one and hand the old one back.
    Hold(hPlayer, "ssd");
    EXPECT_EQ(Send(hPlayer), 0);
    EXPECT_EQ(hHireling->wEventCode, kEquipped);
    HUNIT hBack = Cursor(hPlayer);
    HUNIT hNew = Worn(hHireling, kRightHand);
    ASSERT_NE(hBack, nullptr);
    ASSERT_NE(hNew, nullptr);
    EXPECT_EQ(UnitGetClass(hBack), katest::ItemIndex("lsd"));
    EXPECT_EQ(UnitGetClass(hNew), katest::ItemIndex("ssd"));
    EndFrame(hHireling);
    EXPECT_FALSE(Exists(dwOldId));
}

// The new weapon's strength is met only with the old weapon's bonus: the
// old weapon goes back on and the new one stays on the cursor.
TEST_F(PlrMsgHirelingTest, ASwapNeedingTheOldWeaponsBonusIsUndone)
{
    HUNIT hPlayer = Owner();
    HUNIT hHireling = Hire(hPlayer, 561, 200);
    Hold(hPlayer, "lsd");
    ASSERT_EQ(Send(hPlayer), 0);
    HUNIT hOld = Worn(hHireling, kRightHand);
    ASSERT_NE(hOld, nullptr);
    // The weapon's stats are taken off the hireling before they are edited and added again
    // afterwards, so that the new bonus of 60 is counted for the wearer.
    ITEMSRemoveItemStats(m_ptGame, hOld, hHireling, 0, 1);
    StatsSetUnitStat(hOld, STAT_STRENGTH, 60, 0);
    ITEMSAddItemStats(m_ptGame, hOld, hHireling);
    // The hireling's own strength drops only now, after the first weapon went on at 200. With the
    // bonus he has 10 + 60 = 70, which passes the check for 62; without it he has 10.
    StatsSetUnitStat(hHireling, STAT_STRENGTH, 10, 0);
    ASSERT_GE(StatsGetUnitStat(hHireling, STAT_STRENGTH, 0), 62) << "the bonus counts while worn";
    HUNIT hNew = Hold(hPlayer, "bsd");
    EXPECT_EQ(Send(hPlayer), 0);
    EXPECT_EQ(hHireling->wEventCode, kUndone);
    EXPECT_EQ(Cursor(hPlayer), hNew);
    // The handle is the same as before the swap: the old weapon itself was put back, not a copy of
    // it.
    EXPECT_EQ(Worn(hHireling, kRightHand), hOld);
    EXPECT_GE(StatsGetUnitStat(hHireling, STAT_STRENGTH, 0), 62) << "the old stats are back";
}

TEST_F(PlrMsgHirelingTest, TakingBackNamesALocationWithAWornItem)
{
    HUNIT hPlayer = Owner();
    HUNIT hHireling = Hire(hPlayer, 561);
    // Location 0 with an empty cursor is accepted and does nothing, even for a hireling without an
    // inventory.
    EXPECT_EQ(Send(hPlayer, 0), 0);
    EXPECT_EQ(Send(hPlayer, kRightHand), 3) << "no inventory yet";
    // The inventory is added by hand to get past the check before. Location 11 is then still
    // refused with 3, while the right hand, a real location with nothing in it, answers 2.
    hHireling->ptInventory = INVENTORYAlloc(m_ptGame->hMemPool, hHireling);
    EXPECT_EQ(Send(hPlayer, 11), 3);
    EXPECT_EQ(Send(hPlayer, kRightHand), 2);
    EXPECT_EQ(Cursor(hPlayer), nullptr);
}

TEST_F(PlrMsgHirelingTest, APotionTheHirelingDoesNotUseStaysOnTheCursor)
{
    // A healing potion is drunk (its timed healing on the hireling) and used
    // up; one that gives nothing (no gain in its row) stays in hand.
    for (const bool bGain : {true, false})
    {
        katest::ScopedRow<SITEMSTATS> tRow(katest::ItemRow("hp1"));
        if (!bGain)
        {
            // With -1 as its first stat the row gives no gain, so the same potion has nothing to
            // offer the hireling.
            tRow->nStat1 = -1;
        }
        HUNIT hPlayer = Owner();
        HUNIT hHireling = Hire(hPlayer, 561);
        HUNIT hPotion = Hold(hPlayer, "hp1");
        const uint32_t dwPotionId = UnitGetId(hPotion);
        EXPECT_EQ(Send(hPlayer), 0);
        EXPECT_EQ(Cursor(hPlayer), bGain ? nullptr : hPotion) << bGain;
        // A drunk potion is gone right after the command, with no EndFrame in between, unlike a
        // weapon that changes hands.
        EXPECT_EQ(Exists(dwPotionId), !bGain);
        EXPECT_EQ(StatsGetState(hHireling, STATE_HEALING) != 0, bGain);
        // A monster's life gain is doubled: 45 points x 2 over 175 frames.
        EXPECT_EQ(StatsGetUnitStat(hHireling, STAT_LIFE_REGEN_PER_FRAME, 0), bGain ? 45 * 256 * 2 / 175 : 0);
    }
}

TEST_F(PlrMsgHirelingTest, OnlyExpansionGamesAndPlayersWithALivingHirelingNearby)
{
    HUNIT hPlayer = Owner();
    HUNIT hItem = Hold(hPlayer, "lsd");
    EXPECT_EQ(Send(hPlayer), 0) << "no hireling";
    HUNIT hFar = Place(UNIT_MONSTER, MONSTER_WARDEN_HIRELING, 2);
    PlayerPetsAdd(m_ptGame, hPlayer, hFar, PLAYER_PET_HIRELING, SPETRECORD{1, 2, 1});
    EXPECT_EQ(Send(hPlayer), 0) << "a hireling out of reach";
    // The distant hireling was not addressed at all; even a refusal would have left an event code.
    EXPECT_EQ(hFar->wEventCode, 0);
    m_ptGame->dwExpansion = 0;
    EXPECT_EQ(Send(hPlayer), 3);
    m_ptGame->dwExpansion = 1;
    // One look at the end covers all three sends: none of them took the weapon from the cursor.
    EXPECT_EQ(Cursor(hPlayer), hItem);
}

} // namespace

} // namespace PlrMsgHirelingTestLocal
