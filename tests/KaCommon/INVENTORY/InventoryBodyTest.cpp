// Body locations and hand weapons: the equip codes, the way the hands hold
// their items, the wielded weapon id as weapons come and go, appearance
// components and the searches of worn items.
#include <gtest/gtest.h>

#include "InventoryRulesFixture.h"
#include "KaCommon/INVENTORY/InventoryBody.h"
#include "KaCommon/ITEMS/ItemsQuery.h"

// The file's own names, kept apart from other test files compiled in the same batch.
namespace InventoryBodyTestLocal
{

namespace
{

// Player classes with rules of their own, and the main-page layout row of class 1.
constexpr int32_t kClassMage = 1;
constexpr int32_t kClassWarrior = 4; // any two weapons
constexpr int32_t kClassShade = 6;   // two claws

// The fixture adds one helper on top of the shared inventory rules. The searches below walk items
// in the order they were worn, so the order of the Wear calls in a test is part of its setup.
class InventoryBodyTest : public katest::InventoryRulesTest
{
protected:
    // A player of the class holding the items ("" for an empty hand).
    HUNIT PlayerHolding(int32_t nClass, const char* szRight, const char* szLeft)
    {
        // The right hand is filled before the left, and an empty string leaves its hand bare. The
        // items go on without a call to INVENTORYCanEquipItem here, so a test can set up a hold
        // that the equip codes would refuse, such as "tsw" beside "buc".
        HUNIT hPlayer = Player(nClass);
        if (*szRight != '\0')
        {
            Wear(hPlayer, INVBODYLOC_RARM, szRight);
        }
        if (*szLeft != '\0')
        {
            Wear(hPlayer, INVBODYLOC_LARM, szLeft);
        }
        return hPlayer;
    }
};

TEST_F(InventoryBodyTest, EquipCodesFollowTheHandRules)
{
    struct SCASE
    {
        const char* szWhat;
        int32_t nClass;
        const char* szRight; // worn in location 4 first ("" for none)
        const char* szLeft;  // worn in location 5 first
        int32_t nBodyLoc;
        const char* szItem; // "" asks about emptying the location
        int32_t nCode;
    };
    // The code depends on what would remain after the change. With "ssd" right and "buc" left, a
    // "hax" for the right hand just replaces the sword: INVEQUIP_SWAP. An "ssd" for the left hand
    // replaces the shield but would leave class 1 with two swords, which the second row refuses,
    // so the answer is INVEQUIP_SWAP_OTHER_TO_PAGE. The same second sword is free for class 4,
    // while class 6 gets that freedom for two claws and not for a sword beside a claw.
    const SCASE kCases[] = {
        {"sword with shield", kClassMage, "ssd", "", INVBODYLOC_LARM, "buc", INVEQUIP_FREE},
        {"second sword, mage", kClassMage, "ssd", "", INVBODYLOC_LARM, "ssd", INVEQUIP_REMOVE_OTHER},
        {"second sword, warrior", kClassWarrior, "ssd", "", INVBODYLOC_LARM, "ssd", INVEQUIP_FREE},
        {"second claw, shade", kClassShade, "ktr", "", INVBODYLOC_LARM, "ktr", INVEQUIP_FREE},
        {"sword beside claw, shade", kClassShade, "ktr", "", INVBODYLOC_LARM, "ssd", INVEQUIP_REMOVE_OTHER},
        {"shield beside two-handed", kClassMage, "tsw", "", INVBODYLOC_LARM, "buc", INVEQUIP_REMOVE_OTHER},
        {"shield beside one-or-two-handed, warrior", kClassWarrior, "bsd", "", INVBODYLOC_LARM, "buc",
         INVEQUIP_FREE},
        {"arrows beside bow", kClassMage, "sbw", "", INVBODYLOC_LARM, "aqv", INVEQUIP_FREE},
        {"arrows beside shield", kClassMage, "", "buc", INVBODYLOC_RARM, "aqv", INVEQUIP_REMOVE_OTHER},
        {"sword for sword beside shield", kClassMage, "ssd", "buc", INVBODYLOC_RARM, "hax", INVEQUIP_SWAP},
        {"sword for shield beside sword", kClassMage, "ssd", "buc", INVBODYLOC_LARM, "ssd",
         INVEQUIP_SWAP_OTHER_TO_PAGE},
        {"throwing knives on throwing knives", kClassMage, "tkf", "", INVBODYLOC_RARM, "tkf", INVEQUIP_STACK},
        {"ring in a hand", kClassMage, "", "", INVBODYLOC_RARM, "rin", INVEQUIP_NO},
        {"empty hand", kClassMage, "", "", INVBODYLOC_LARM, "", INVEQUIP_NO},
        {"hand beside two-handed", kClassMage, "tsw", "", INVBODYLOC_LARM, "", INVEQUIP_OTHER_TWOHANDED},
        {"held hand", kClassMage, "", "buc", INVBODYLOC_LARM, "", INVEQUIP_OCCUPIED},
        {"location 0", kClassMage, "", "", INVBODYLOC_NONE, "", INVEQUIP_NO},
        {"armour on free torso", kClassMage, "", "", INVBODYLOC_TORSO, "qui", INVEQUIP_FREE},
        {"empty torso", kClassMage, "", "", INVBODYLOC_TORSO, "", INVEQUIP_NO},
        {"location 13", kClassMage, "", "", NUM_INVBODYLOC, "", INVEQUIP_NO},
    };
    for (const SCASE& tCase : kCases)
    {
        // Each row gets a new player, so nothing worn for one row can change the code of the next.
        HUNIT hPlayer = PlayerHolding(tCase.nClass, tCase.szRight, tCase.szLeft);
        // A null item asks about the location itself: INVEQUIP_OCCUPIED when something lies there,
        // INVEQUIP_OTHER_TWOHANDED for a free hand beside "tsw", and INVEQUIP_NO for other free or
        // unknown locations.
        HUNIT hItem = *tCase.szItem != '\0' ? Item(tCase.szItem) : nullptr;
        // The last argument 1 skips the item's requirements. The players have had no stats raised,
        // so with 0 a row could answer INVEQUIP_NO for lack of strength and say nothing about the
        // hands.
        EXPECT_EQ(INVENTORYCanEquipItem(hPlayer, tCase.nBodyLoc, hItem, 1), tCase.nCode) << tCase.szWhat;
    }
}

TEST_F(InventoryBodyTest, OccupiedLocationsSwapAndUnitsWithoutInventoryGetNothing)
{
    // Outside the hands the rule is plain: a worn torso item gives INVEQUIP_SWAP when another item
    // is offered and INVEQUIP_OCCUPIED when none is.
    HUNIT hPlayer = Player(kClassMage);
    Wear(hPlayer, INVBODYLOC_TORSO, "lea");
    EXPECT_EQ(INVENTORYCanEquipItem(hPlayer, INVBODYLOC_TORSO, Item("qui"), 1), INVEQUIP_SWAP);
    EXPECT_EQ(INVENTORYCanEquipItem(hPlayer, INVBODYLOC_TORSO, nullptr, 1), INVEQUIP_OCCUPIED);
    EXPECT_TRUE(INVENTORYHasTorsoArmor(hPlayer->ptInventory));
    EXPECT_EQ(INVENTORYCanEquipItem(nullptr, INVBODYLOC_TORSO, nullptr, 1), INVEQUIP_NO);
    // The first argument is a real unit here but has no inventory to equip into. It must get the
    // same INVEQUIP_NO as a null unit.
    HUNIT hItem = Item("qui");
    EXPECT_EQ(INVENTORYCanEquipItem(hItem, INVBODYLOC_TORSO, Item("qui"), 1), INVEQUIP_NO);
}

TEST_F(InventoryBodyTest, HandlingTellsHowTheHandsHoldTheirItems)
{
    struct SCASE
    {
        int32_t nClass;
        const char* szRight;
        const char* szLeft;
        // 2 is a two-handed hold and 1 is class 4 holding "bsd" in one hand because a shield fills
        // the other. -1 is the rest: bare hands, a plain sword, and "bsd" held by class 1. A
        // two-handed weapon in the left hand counts too, as "sbw" shows, and "tsw" stays 2 even
        // with a shield beside it.
        int32_t nHandling;
    } const kCases[] = {
        {kClassMage, "ssd", "buc", -1},   {kClassMage, "tsw", "", 2},    {kClassMage, "", "sbw", 2},
        {kClassMage, "tsw", "buc", 2},    {kClassWarrior, "bsd", "", 2}, {kClassMage, "bsd", "", -1},
        {kClassWarrior, "bsd", "buc", 1}, {kClassMage, "", "", -1},
    };
    for (const SCASE& tCase : kCases)
    {
        HUNIT hPlayer = PlayerHolding(tCase.nClass, tCase.szRight, tCase.szLeft);
        EXPECT_EQ(INVENTORYGetWeaponHandling(hPlayer, hPlayer->ptInventory), tCase.nHandling)
            << tCase.nClass << " " << tCase.szRight << "/" << tCase.szLeft;
    }
    // Null input also gives -1, so a caller can't tell it from an ordinary one-handed hold by the
    // value alone.
    EXPECT_EQ(INVENTORYGetWeaponHandling(nullptr, nullptr), -1);
}

TEST_F(InventoryBodyTest, TheOtherHandItemOfATwoHandedHold)
{
    // The location passed in is the hand already known, and the item handed back is the one in the
    // opposite hand: asking with the right hand yields what lies in cell 5.
    HUNIT hPlayer = Player(kClassMage);
    SINVENTORY* hInventory = hPlayer->ptInventory;
    Wear(hPlayer, INVBODYLOC_RARM, "tsw");
    HUNIT hOther = nullptr;
    INVENTORYGetOtherHandItem(hPlayer, hInventory, &hOther, INVBODYLOC_RARM);
    EXPECT_EQ(hOther, nullptr); // the empty cell 5
    HUNIT hShield = Wear(hPlayer, INVBODYLOC_LARM, "buc");
    INVENTORYGetOtherHandItem(hPlayer, hInventory, &hOther, INVBODYLOC_RARM);
    EXPECT_EQ(hOther, hShield);
    // The opposite hand of location 5 holds "tsw", so a call that wrote over a filled value would
    // turn hKept from the shield into the sword.
    HUNIT hKept = hShield;
    INVENTORYGetOtherHandItem(hPlayer, hInventory, &hKept, INVBODYLOC_LARM); // a filled out value stays
    EXPECT_EQ(hKept, hShield);
    // The reset is needed because a filled value is kept. Without it hOther would still be the
    // shield, and the check that a location outside the hands yields nothing would fail.
    hOther = nullptr;
    INVENTORYGetOtherHandItem(hPlayer, hInventory, &hOther, INVBODYLOC_TORSO);
    EXPECT_EQ(hOther, nullptr);
}

TEST_F(InventoryBodyTest, TheWieldedIdFollowsWeaponsComingAndGoing)
{
    HUNIT hPlayer = Player(kClassWarrior);
    SINVENTORY* hInventory = hPlayer->ptInventory;
    // -1 means that no weapon is wielded. A new inventory starts with 0 instead, so the test sets
    // the empty state itself before the first weapon comes.
    hInventory->nWieldedWeaponId = -1;
    HUNIT hSword = Wear(hPlayer, INVBODYLOC_RARM, "ssd");
    INVENTORYUpdateWieldedWeaponOnEquip(hInventory, hSword);
    EXPECT_EQ(INVENTORYGetWieldedWeapon(hInventory), hSword);

    HUNIT hSecond = Wear(hPlayer, INVBODYLOC_LARM, "hax");
    INVENTORYUpdateWieldedWeaponOnEquip(hInventory, hSecond); // another weapon is wielded: unchanged
    EXPECT_EQ(INVENTORYGetWieldedWeapon(hInventory), hSword);
    EXPECT_EQ(INVENTORYGetOtherHandWeapon(hInventory), hSecond);
    // The three results start with values that differ from the expected ones, so the checks below
    // prove that the call wrote them.
    HUNIT hWeapon = nullptr;
    int32_t nBodyLoc = -1;
    BOOL bInUse = 0;
    EXPECT_TRUE(INVENTORYGetHandWeapon(hInventory, &hWeapon, &nBodyLoc, &bInUse));
    EXPECT_EQ(hWeapon, hSword);
    EXPECT_EQ(nBodyLoc, INVBODYLOC_RARM);
    EXPECT_TRUE(bInUse);

    // The wielded weapon leaves: the other hand takes over.
    INVENTORYUpdateWieldedWeaponOnRemove(hInventory, hSword);
    // The update has to come before the removal. INVENTORYRemoveItem sets the id to -1 when the
    // leaving item is the wielded one, but by now the id names hSecond, so taking hSword out
    // leaves it alone.
    INVENTORYRemoveItem(hInventory, hSword);
    EXPECT_EQ(INVENTORYGetWieldedWeapon(hInventory), hSecond);
    EXPECT_EQ(INVENTORYGetOtherHandWeapon(hInventory), nullptr);
    // No update call precedes this removal, so nothing takes over and the id drops to -1.
    INVENTORYRemoveItem(hInventory, hSecond);
    EXPECT_EQ(hInventory->nWieldedWeaponId, -1);
    // The body location result may be null when the caller has no use for it. The weapon and
    // in-use results still hold values from the earlier call, so the checks show that a failed
    // search clears both.
    EXPECT_FALSE(INVENTORYGetHandWeapon(hInventory, &hWeapon, nullptr, &bInUse));
    EXPECT_EQ(hWeapon, nullptr);
    EXPECT_FALSE(bInUse);
}

TEST_F(InventoryBodyTest, AShieldTakesOverTheWieldedIdButIsNoWieldedWeapon)
{
    HUNIT hPlayer = Player(kClassMage);
    SINVENTORY* hInventory = hPlayer->ptInventory;
    HUNIT hSword = Wear(hPlayer, INVBODYLOC_RARM, "ssd");
    HUNIT hShield = Wear(hPlayer, INVBODYLOC_LARM, "buc");
    INVENTORYUpdateWieldedWeaponOnEquip(hInventory, hSword);
    INVENTORYUpdateWieldedWeaponOnEquip(hInventory, hShield); // not a weapon: ignored
    EXPECT_EQ(INVENTORYGetWieldedWeapon(hInventory), hSword);
    HUNIT hShieldFound = nullptr;
    EXPECT_TRUE(INVENTORYGetHandItemType51(hInventory, &hShieldFound));
    EXPECT_EQ(hShieldFound, hShield);

    INVENTORYUpdateWieldedWeaponOnRemove(hInventory, hSword);
    // The id moves to whatever the other hand holds, weapon or not. Code that needs a weapon must
    // therefore ask INVENTORYGetWieldedWeapon, which gives null for the shield, and not judge by
    // the id being set.
    EXPECT_EQ(hInventory->nWieldedWeaponId, static_cast<int32_t>(UnitGetId(hShield)));
    EXPECT_EQ(INVENTORYGetWieldedWeapon(hInventory), nullptr);

    // A wielded throwing potion gives way to any weapon.
    INVENTORYRemoveItem(hInventory, hSword);
    HUNIT hPotion = Wear(hPlayer, INVBODYLOC_RARM, "opm");
    // The id is pointed at the potion before the shield goes. Until then it names the shield, and
    // removing the wielded item would reset it to -1.
    hInventory->nWieldedWeaponId = static_cast<int32_t>(UnitGetId(hPotion));
    INVENTORYRemoveItem(hInventory, hShield);
    HUNIT hAxe = Wear(hPlayer, INVBODYLOC_LARM, "hax");
    // With an ordinary weapon wielded, this call would leave the id unchanged, as it did for a
    // second weapon in the test above. The potion doesn't hold its place in that way.
    INVENTORYUpdateWieldedWeaponOnEquip(hInventory, hAxe);
    EXPECT_EQ(INVENTORYGetWieldedWeapon(hInventory), hAxe);
    // A disabled weapon is never made the wielded one.
    ITEMSSetItemFlag(hAxe, ITEMFLAG_BROKEN, 1);
    // The axe is already the wielded item, so the update does more than ignore a broken weapon: it
    // takes the id away from it and leaves -1.
    INVENTORYUpdateWieldedWeaponOnEquip(hInventory, hAxe);
    EXPECT_EQ(hInventory->nWieldedWeaponId, -1);
}

TEST_F(InventoryBodyTest, ComponentsDrawOneHandedWeaponsByTheirHand)
{
    HUNIT hPlayer = Player(kClassWarrior);
    SINVENTORY* hInventory = hPlayer->ptInventory;
    HUNIT hSword = Wear(hPlayer, INVBODYLOC_RARM, "ssd");
    HUNIT hAxe = Wear(hPlayer, INVBODYLOC_LARM, "hax");
    HUNIT hArmor = Wear(hPlayer, INVBODYLOC_TORSO, "lea");
    // The axe in the left hand is made the wielded weapon, so component 5 yields the axe and
    // component 6 the sword. The armour is found by its own component value, and a component that
    // no worn item has gives null.
    hInventory->nWieldedWeaponId = static_cast<int32_t>(UnitGetId(hAxe));
    EXPECT_EQ(INVENTORYGetBodyItemByComponent(hInventory, 5), hAxe);
    EXPECT_EQ(INVENTORYGetBodyItemByComponent(hInventory, 6), hSword);
    EXPECT_EQ(INVENTORYGetBodyItemByComponent(hInventory, ITEMSGetComponent(hArmor)), hArmor);
    EXPECT_EQ(INVENTORYGetBodyItemByComponent(hInventory, 9), nullptr);
    EXPECT_TRUE(INVENTORYHasHandWeaponClass(hInventory, PaluMakeCode("1hs")));
    EXPECT_FALSE(INVENTORYHasHandWeaponClass(hInventory, PaluMakeCode("bow")));
}

TEST_F(InventoryBodyTest, WornSearchesWalkInPlacingOrderAndSkipTheSecondSet)
{
    HUNIT hPlayer = Player(kClassMage);
    SINVENTORY* hInventory = hPlayer->ptInventory;
    // The placing order is spare sword, first ring, sword, second ring. The spare comes first on
    // purpose: a search that failed to skip the second set would return it at once.
    HUNIT hSpare = Wear(hPlayer, INVBODYLOC_RARM2, "ssd");
    HUNIT hRing = Wear(hPlayer, INVBODYLOC_RRIN, "rin");
    HUNIT hSword = Wear(hPlayer, INVBODYLOC_RARM, "ssd");
    HUNIT hRing2 = Wear(hPlayer, INVBODYLOC_LRIN, "rin");
    EXPECT_EQ(INVENTORYGetItemX(hInventory, hSpare), INVBODYLOC_RARM2);
    // Cell 0 stands for "not worn": the spare lies in a real body location, which
    // INVENTORYGetItemX reports, yet it has no cell among the worn items.
    EXPECT_EQ(INVENTORYGetItemBodyCell(hInventory, hSpare), 0);
    EXPECT_EQ(INVENTORYGetItemBodyCell(hInventory, hRing2), INVBODYLOC_LRIN);

    // The second set's sword is not worn: the search finds the first hand's, also from itself.
    EXPECT_EQ(INVENTORYFindWornItemOfType(hInventory, ITEMTYPE_WEAPON, nullptr), hSword);
    EXPECT_EQ(INVENTORYFindWornItemOfType(hInventory, ITEMTYPE_WEAPON, hSword), hSword);
    // A search begins at the given item and only goes forward. hRing2 was placed last, so no
    // weapon follows it and the result is null, although a sword is worn.
    EXPECT_EQ(INVENTORYFindWornItemOfType(hInventory, ITEMTYPE_WEAPON, hRing2), nullptr);
    EXPECT_EQ(INVENTORYFindBodyItemByCode(hInventory, PaluMakeCode("rin"), nullptr), hRing);
    EXPECT_EQ(INVENTORYFindBodyItemByCode(hInventory, PaluMakeCode("rin"), hRing), hRing); // the start counts
    // Starting at the sword passes over hRing, which was placed earlier, and reaches hRing2.
    EXPECT_EQ(INVENTORYFindBodyItemByCode(hInventory, PaluMakeCode("rin"), hSword), hRing2);
    EXPECT_EQ(INVENTORYFindBodyItemByCode(hInventory, PaluMakeCode("zzz"), nullptr), nullptr);
    // A start item that isn't in this inventory ends the search with null, even though its code
    // matches.
    EXPECT_EQ(INVENTORYFindBodyItemByCode(hInventory, PaluMakeCode("rin"), Item("rin")), nullptr);

    for (HUNIT hItem : {hRing, hRing2, hSpare})
    {
        ITEMSSetItemQuality(hItem, ITEMQUALITY_SET);
        ITEMSSetFileIndex(hItem, 3);
    }
    // Three items carry index 3, but the spare sword in the second set isn't worn, so just the two
    // rings count.
    EXPECT_EQ(INVENTORYCountWornSetItems(hInventory, 3), 2);
    EXPECT_EQ(INVENTORYCountWornSetItems(hInventory, 4), 0);
}

TEST_F(InventoryBodyTest, ABodyItemFindsRoomOnPageZero)
{
    HUNIT hPlayer = Player(kClassMage);
    Wear(hPlayer, INVBODYLOC_TORSO, "lea");
    // Room is looked for on behalf of the item lying in that location, so an empty head location
    // gives false although the page has space. The last argument is the layout row, which has the
    // same number as class 1.
    EXPECT_TRUE(
        INVENTORYFindFreePositionForBodyItem(hPlayer->ptInventory, hPlayer, INVBODYLOC_TORSO, kClassMage));
    EXPECT_FALSE(
        INVENTORYFindFreePositionForBodyItem(hPlayer->ptInventory, hPlayer, INVBODYLOC_HEAD, kClassMage));
    EXPECT_EQ(INVENTORYGetBodyItemByLocation(hPlayer->ptInventory, -1), nullptr);
    EXPECT_EQ(INVENTORYGetBodyItemByLocation(nullptr, INVBODYLOC_TORSO), nullptr);
}

TEST_F(InventoryBodyTest, RequirementsAreCheckedUnlessSkipped)
{
    HUNIT hPlayer = Player(kClassMage);
    HUNIT hSword = Item("lsd");
    EXPECT_EQ(INVENTORYCanEquipItem(hPlayer, INVBODYLOC_RARM, hSword, 0), INVEQUIP_NO);
    EXPECT_EQ(INVENTORYCanEquipItem(hPlayer, INVBODYLOC_RARM, hSword, 1), INVEQUIP_FREE);
    // Strength, dexterity and level are raised together, so the test shows that meeting the
    // requirements turns INVEQUIP_NO into INVEQUIP_FREE without telling which of them had failed.
    StatsSetUnitStat(hPlayer, STAT_STRENGTH, 200, 0);
    StatsSetUnitStat(hPlayer, STAT_DEXTERITY, 200, 0);
    StatsSetUnitStat(hPlayer, STAT_LEVEL, 90, 0);
    EXPECT_EQ(INVENTORYCanEquipItem(hPlayer, INVBODYLOC_RARM, hSword, 0), INVEQUIP_FREE);
}

} // namespace

} // namespace InventoryBodyTestLocal
