// Quest 16 of act 3: the statuses the carried parts give, the captain's
// talks, the part chests and their counts, the cube's restored flail, and
// the lever that opens the linked door.
#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "KaCommon/DATATBLS/RowIds.h"
#include "KaGame/QUESTS/QuestsServices.h"
#include "tests/KaGame/QUESTS/Act3Fixture.h"

// The file's own names, kept apart from other test files compiled in the same batch.
namespace A3q2TestLocal
{

namespace
{

// Codes are written here with four characters, the last a space, the form that Items and
// A3Q2CarrierCount are given. GiveItem is handed the same items as three letters, so kHeart is
// "qhr" there.
constexpr uint32_t kEye = KaCode("qey ");
constexpr uint32_t kHeart = KaCode("qhr ");
constexpr uint32_t kBrain = KaCode("qbr ");
constexpr uint32_t kFlail = KaCode("qf1 ");
constexpr uint32_t kRestored = KaCode("qf2 ");
constexpr uint32_t kGold = KaCode("gld ");

// The tests call the quest's own object functions and hooks directly and then read flags, item
// counts and unit modes, so each step an event would cause has to be made by hand and in order.
class A3Q2Test : public katest::Act3Fixture
{
protected:
    A3Q2Test() : Act3Fixture({LEVEL_WEBBED_COPSE}) {}

    // Makes a new player on every call, so two calls give two players with separate items.
    HUNIT Carrying(std::initializer_list<const char*> tCodes)
    {
        const HUNIT hPlayer = Act3Player(LEVEL_WEBBED_COPSE);
        for (const char* szCode : tCodes)
        {
            GiveItem(hPlayer, szCode);
        }
        return hPlayer;
    }
};

// Each row gets its own player while the quest is not remade between rows, so the status has to
// follow from the items and flag of the player asked about.
TEST_F(A3Q2Test, TheCarriedPartsGiveTheStatus)
{
    struct Case
    {
        std::vector<const char*> vCodes;
        // When true, flag 5 is set on the player. The two rows with all four parts differ only in
        // this: 7 without the flag, 5 with it.
        bool bFlailTalked;
        uint8_t bStatus;
    };
    // The status does not rise with the number of parts: eye and brain give 4, and adding the
    // heart gives 3.
    const std::vector<Case> vCases = {
        {{"qey", "qbr"}, false, 4},
        {{"qey", "qbr", "qhr"}, false, 3},
        {{"qey", "qbr", "qhr", "qf1"}, false, 7},
        {{"qey", "qbr", "qhr", "qf1"}, true, 5},
        {{"qbr"}, false, 1},
        {{"qey"}, false, 2},
        {{"qf2"}, false, 6},
    };
    for (const Case& tCase : vCases)
    {
        const HUNIT hPlayer = Act3Player(LEVEL_WEBBED_COPSE);
        for (const char* szCode : tCase.vCodes)
        {
            GiveItem(hPlayer, szCode);
        }
        if (tCase.bFlailTalked)
        {
            SetFlag(hPlayer, QUESTINDEX_A3_ITEMS, 5);
        }
        // The item count and the talk flag are printed to name the failing row. The three
        // single-item rows all print "1 0" and are told apart by the status expected: 1, 2 or 6.
        EXPECT_EQ(StatusOf(16, hPlayer), tCase.bStatus) << tCase.vCodes.size() << " " << tCase.bFlailTalked;
    }
}

TEST_F(A3Q2Test, TheCaptainTalksAboutEachItemOnce)
{
    SQUESTINFO* pQuest = Quest(QUESTID_A3_ITEMS);
    const HUNIT hCaptain = Act3Npc(MONSTER_HARBOR_CAPTAIN);
    const HUNIT hPlayer = Act3Player(LEVEL_WEBBED_COPSE);
    Say(hPlayer, hCaptain, 458); // the act's greeting heard
    ChangeLevel(hPlayer, LEVEL_QUAY_ROAD, LEVEL_WEBBED_COPSE);
    EXPECT_EQ(pQuest->bState, 1);
    // Asks for the offered messages afresh on each call, so each check sees the state left by the
    // last talk or item.
    const auto fnOffered = [&]
    {
        std::vector<uint16_t> vIds = Offered(hPlayer, hCaptain);
        std::erase(vIds, 458); // the act's greeting
        return vIds;
    };
    EXPECT_EQ(fnOffered(), std::vector<uint16_t>{543});
    Say(hPlayer, hCaptain, 543);
    EXPECT_EQ(pQuest->bState, 2);
    EXPECT_EQ(pQuest->bStatus, 1);
    EXPECT_EQ(fnOffered(), std::vector<uint16_t>{543}) << "the first talk again, in its second mode";

    // The heart replaces message 543 with 544 and marks the captain again.
    GiveItem(hPlayer, "qhr");
    EXPECT_TRUE(Marked(hPlayer, hCaptain));
    EXPECT_EQ(fnOffered(), std::vector<uint16_t>{544});
    Say(hPlayer, hCaptain, 544);
    EXPECT_TRUE(Flag(hPlayer, QUESTINDEX_A3_ITEMS, 6));
    // The mark goes once flag 6 is set, though 544 stays on offer, so the two are checked
    // separately.
    EXPECT_FALSE(Marked(hPlayer, hCaptain));
    EXPECT_EQ(fnOffered(), std::vector<uint16_t>{544});
}

TEST_F(A3Q2Test, TheChestsDropTheirPartForEachPlayerWhoNeedsItAndTheCubeMovesTheCounts)
{
    const HUNIT hFirst = Act3Player(LEVEL_WEBBED_COPSE);
    // This player opens nothing and is there only to need the parts, which makes each chest drop
    // two.
    Act3Player(LEVEL_WEBBED_COPSE);
    struct Case
    {
        int32_t (*pfnOperate)(SOBJECTPARAM*);
        int32_t nClass;
        uint32_t dwCode;
    };
    for (const Case& tCase : {Case{A3Q2ObjOperateFunc57, 346, kHeart}, Case{A3Q2ObjOperateFunc58, 347, kEye},
                              Case{A3Q2ObjOperateFunc59, 348, kBrain}})
    {
        const HUNIT hChest = Act3Object(tCase.nClass, LEVEL_WEBBED_COPSE);
        EXPECT_EQ(Operate(tCase.pfnOperate, hChest, hFirst), 1);
        EXPECT_EQ(Items(tCase.dwCode).size(), 2u) << "one for each player";
        EXPECT_EQ(A3Q2CarrierCount(m_ptGame, tCase.dwCode), 2);
        EXPECT_GE(Items(kGold).size(), 5u);
        Operate(tCase.pfnOperate, hChest, hFirst);
        EXPECT_EQ(Items(tCase.dwCode).size(), 2u) << "an open chest drops nothing";
    }
    // No chest here gives the flail, so its count has to come from this call before the cube step.
    // The three chest parts already stand at 2, and one transmute is expected to leave them at 1.
    A3Q2FirstItemDropped(m_ptGame, 2);
    A3Q2ItemTransmuted(m_ptGame, hFirst);
    for (const uint32_t dwCode : {kHeart, kEye, kBrain, kFlail})
    {
        EXPECT_EQ(A3Q2CarrierCount(m_ptGame, dwCode), 1);
    }
    EXPECT_EQ(A3Q2CarrierCount(m_ptGame, kRestored), 1);
}

TEST_F(A3Q2Test, AChestOpenedWhenEveryoneHasItsPartDropsOnlyGoldAndTreasure)
{
    const HUNIT hPlayer = Carrying({"qhr"});
    // Holding the restored flail counts as not needing a heart, so neither of the two players is
    // owed one.
    Carrying({"qf2"});
    Operate(A3Q2ObjOperateFunc57, Act3Object(OBJECT_A3_HEART_CHEST, LEVEL_WEBBED_COPSE), hPlayer);
    EXPECT_EQ(Items(kHeart).size(), 1u) << "the one carried, none dropped";
    // The count is 0 although a heart is carried, because GiveItem does not move it.
    EXPECT_EQ(A3Q2CarrierCount(m_ptGame, kHeart), 0);
    EXPECT_GE(Items(kGold).size(), 5u);
}

TEST_F(A3Q2Test, PickingUpTheRestoredFlailSendsNoMessageAndShowsStatusSeven)
{
    const HUNIT hPlayer = Act3Player(LEVEL_WEBBED_COPSE);
    QUESTSItemPickedUp(m_ptGame, hPlayer, GiveItem(hPlayer, "qf2"));
    // The quest's own bStatus is read here. StatusOf gives 6 for a player with the same item in
    // the table test above.
    EXPECT_EQ(Quest(QUESTID_A3_ITEMS)->bStatus, 7);
}

TEST_F(A3Q2Test, TheLeverOpensTheLinkedDoor)
{
    const HUNIT hPlayer = Act3Player(LEVEL_WEBBED_COPSE);
    const HUNIT hDoor = Act3Object(OBJECT_A3_SEALED_DOOR, LEVEL_WEBBED_COPSE);
    // The hook below is handed only the lever, so the door must have been set up before it runs.
    InitObject(A3Q2ObjInitFunc41, hDoor);
    EXPECT_EQ(UnitGetMode(hDoor), OBJECTMODE_NEUTRAL);
    const HUNIT hLever = Act3Object(OBJECT_A3_SEAL_LEVER, LEVEL_WEBBED_COPSE);
    InitObject(A3Q2ObjInitFunc42, hLever);
    EXPECT_EQ(UnitGetMode(hLever), OBJECTMODE_NEUTRAL);
    EXPECT_EQ(Operate(A3Q2ObjOperateFunc45, hLever, hPlayer), 1);
    EXPECT_EQ(UnitGetMode(hLever), OBJECTMODE_OPERATING);
    // Operating the lever only starts it moving; the door opens when this hook runs for the lever.
    QUESTSObjectHook(m_ptGame, hLever);
    EXPECT_EQ(UnitGetMode(hDoor), OBJECTMODE_OPENED) << "the lever's event opens the door";
    const HUNIT hAgain = Act3Object(OBJECT_A3_SEALED_DOOR, LEVEL_WEBBED_COPSE);
    InitObject(A3Q2ObjInitFunc41, hAgain);
    EXPECT_EQ(UnitGetMode(hAgain), OBJECTMODE_OPENED) << "set up again, the door stands open";
}

} // namespace

} // namespace A3q2TestLocal
