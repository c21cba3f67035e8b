// Quest 3 of act 1: the quest object and its level gate, the delivery at
// NPC 154 with the party's credit, the carriers' count and the reward's end.
#include <gtest/gtest.h>

#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/INVENTORY/Inventory.h"
#include "KaCommon/ITEMS/Items.h"
#include "KaCommon/UNITS/UnitMode.h"
#include "KaGame/ITEMS/ItemsServices.h"
#include "KaGame/OBJECTS/ObjectServices.h"
#include "KaGame/QUESTS/QuestsAct1.h"
#include "support/ItemUnits.h"
#include "tests/KaGame/QUESTS/Act1Fixture.h"

// The file's own names, kept apart from other test files compiled in the same batch.
namespace A1q3TestLocal
{

namespace
{

// Takes quest 3 from the object that drops the item to its delivery at the NPC and the end of the
// reward. Object and Operate stand in for the game's object code by filling the parameter blocks
// and calling the quest's functions directly, and GiveHammer puts the item into an inventory
// without a pickup. The tests share quest state through the fixture's game, and OpenQuest must run
// before the object is made or used.
constexpr uint32_t kHammer = KaCode("hdm ");
constexpr int32_t kStored = 0; // an item in a grid of its owner

class A1Q3Test : public katest::Act1Fixture
{
protected:
    static constexpr int32_t kObjectClass = 0;

    void OpenQuest() { QUESTSSequenceStep(m_ptGame, 3); }
    HUNIT Object()
    {
        HUNIT hObject = Place(UNIT_OBJECT, kObjectClass, RoomOf(LEVEL_MURKWATER_MARSH), 0);
        SOBJECTINITPARAM tInit{m_ptGame, hObject, UnitGetRoom(hObject), nullptr, nullptr, 0, 0};
        // Object initialization is run by hand after placing, because the quest learns of its
        // object through it.
        QUESTSObjInitFunc15(&tInit);
        return hObject;
    }
    int32_t Operate(HUNIT hObject, HUNIT hPlayer)
    {
        SOBJECTPARAM tParam{m_ptGame, hObject, hPlayer, nullptr, UnitGetClass(hObject)};
        return A1Q3ObjOperateFunc21(&tParam);
    }
    HUNIT GiveHammer(HUNIT hPlayer)
    {
        HUNIT hItem = ITEMSCreateItemForOwner(hPlayer, katest::ItemIndex("hdm"), m_ptGame, ITEM_MODE_ONCURSOR,
                                              2, 1, 1, 1, 1, 7, 8);
        EXPECT_NE(hItem, nullptr);
        // The item is created as if on the cursor, so it must be placed in the grid and then have
        // its mode changed to match. Both steps belong together, or its mode and its place would
        // disagree.
        EXPECT_TRUE(INVENTORYPlaceItemAutomatically(hPlayer->ptInventory, hItem, 0, 0, 0));
        UnitSetMode(hItem, kStored);
        return hItem;
    }
    bool Carries(HUNIT hPlayer) { return ITEMSFindPlayerItemByCode(m_ptGame, hPlayer, kHammer) != nullptr; }
};

TEST_F(A1Q3Test, TheObjectDropsTheItemOnlyForALevelEightPlayer)
{
    SQUESTINFO* pQuest = Quest(QUESTID_A1_RETURNED_ITEM);
    OpenQuest();
    EXPECT_EQ(pQuest->bState, 1);
    const HUNIT hObject = Object();
    EXPECT_EQ(UnitGetMode(hObject), OBJECTMODE_NEUTRAL) << "the quest waits for the object";
    const HUNIT hPlayer = PlayerIn(LEVEL_MURKWATER_MARSH);

    // Levels 7 and 8 lie on the two sides of the gate. At 7 the player gets event 19 and neither
    // object nor quest moves.
    SetLevel(hPlayer, 7);
    Operate(hObject, hPlayer);
    EXPECT_EQ(hPlayer->wEventCode, 19);
    EXPECT_EQ(UnitGetMode(hObject), OBJECTMODE_NEUTRAL);
    EXPECT_EQ(pQuest->bState, 1);

    // The event code is cleared so that the refusal from level 7 does not linger into the second
    // attempt.
    hPlayer->wEventCode = 0;
    SetLevel(hPlayer, 8);
    Operate(hObject, hPlayer);
    EXPECT_EQ(UnitGetMode(hObject), OBJECTMODE_OPENED);
    EXPECT_EQ(pQuest->bState, 4);
    EXPECT_EQ(pQuest->bStatus, 1);
    // The object's drop code is zero after opening, so the one hammer counted below is the quest's
    // own drop and no second one is pending.
    EXPECT_EQ(hObject->dwDropCode, 0u);
    EXPECT_EQ(Items(kHammer).size(), 1u);
    Operate(hObject, hPlayer);
    EXPECT_EQ(pQuest->bState, 4) << "an opened object gives nothing more";
}

TEST_F(A1Q3Test, TheDeliveryCreditsTheBearerAndHisGrownPartyMembers)
{
    SQUESTINFO* pQuest = Quest(QUESTID_A1_RETURNED_ITEM);
    OpenQuest();
    // State 4 is where opening the object leaves the quest; setting it skips that part.
    pQuest->bState = 4;
    const HUNIT hNpc = Npc(154);
    const HUNIT hBearer = PlayerIn(LEVEL_HEARTHOLD);
    const HUNIT hGrown = PlayerIn(LEVEL_MURKWATER_MARSH);
    const HUNIT hYoung = PlayerIn(LEVEL_MURKWATER_MARSH);
    SetLevel(hGrown, 8);
    SetLevel(hYoung, 7);
    const uint16_t wParty = PartyCreateParty(m_ptGame);
    for (HUNIT hPlayer : {hBearer, hGrown, hYoung})
    {
        PartyAddMember(m_ptGame, wParty, hPlayer);
    }
    // This player is outside the party and has no item. His word must leave the quest in state 4,
    // open for the real bearer.
    const HUNIT hEmptyHanded = PlayerIn(LEVEL_HEARTHOLD);
    Talk(hEmptyHanded, hNpc);
    Word(hEmptyHanded, hNpc, 163);
    EXPECT_FALSE(Flag(hEmptyHanded, 3, 13)) << "reported without the item";
    EXPECT_EQ(pQuest->bState, 4);

    GiveHammer(hBearer);
    Talk(hBearer, hNpc);
    // One word does the whole delivery: the hammer leaves the inventory, the bearer and the level
    // 8 member get credit, and the quest goes to state 5. The level 7 member is in the same party
    // and level as the grown one, so only his level keeps him out.
    Word(hBearer, hNpc, 163);
    EXPECT_FALSE(Carries(hBearer));
    EXPECT_TRUE(Flag(hBearer, 3, 13));
    EXPECT_TRUE(Flag(hBearer, 3, 1));
    EXPECT_TRUE(Flag(hGrown, 3, 13));
    EXPECT_FALSE(Flag(hYoung, 3, 13)) << "level 7";
    EXPECT_EQ(pQuest->bState, 5);
    EXPECT_TRUE(GameFlag(3, 13));

    // Ending the reward turns flag 1 into flag 0 for the bearer and makes the quest inactive.
    A1Q3Deactivate(m_ptGame, hBearer);
    EXPECT_TRUE(Flag(hBearer, 3, 0));
    EXPECT_FALSE(Flag(hBearer, 3, 1));
    EXPECT_EQ(pQuest->bActive, 0);
}

TEST_F(A1Q3Test, WhenTheLastCarrierLeavesEveryoneSeesStatusThree)
{
    SQUESTINFO* pQuest = Quest(QUESTID_A1_RETURNED_ITEM);
    OpenQuest();
    const HUNIT hObject = Object();
    const HUNIT hPlayer = PlayerIn(LEVEL_MURKWATER_MARSH);
    SetLevel(hPlayer, 9);
    Operate(hObject, hPlayer);
    ASSERT_EQ(pQuest->bState, 4);
    ASSERT_EQ(Items(kHammer).size(), 1u) << "on the ground";
    // The dropped hammer stays on the ground and a second one goes straight into the inventory,
    // which makes the player a carrier without playing a pickup.
    GiveHammer(hPlayer);
    QUESTSPlayerLeaveGame(m_ptGame, hPlayer);
    EXPECT_EQ(pQuest->bStatus, 3);
}

} // namespace

} // namespace A1q3TestLocal
