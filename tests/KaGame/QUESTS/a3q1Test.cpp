// Quest 15 of act 3: the talk at the scholar, the chest that drops the book
// once, the statuses that follow the book's carriers, and the first hand-in
// that credits every player in act 3 and pays the stat reward once.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/Stats/Stats.h"
#include "KaGame/QUESTS/QuestsServices.h"
#include "tests/KaGame/QUESTS/Act3Fixture.h"

// The file's own names, kept apart from other test files compiled in the same batch.
namespace A3q1TestLocal
{

namespace
{

// Follows quest 15 of act 3 from the scholar's talk to the stat reward, then tries the cases
// around it: a hand-in without the book, a carrier who leaves and comes back, and a chest refused
// to a player who is done. The chest's operate function drops the book, the pick-up call tells the
// quest who carries it, and the hand-in word credits the players in the act. The status a player
// sees is worked out per player, so it can differ from the quest's stored one.
constexpr int32_t kScholar = 254;
constexpr uint32_t kBook = KaCode("bbb ");

bool Has(const std::vector<uint16_t>& vIds, uint16_t wId)
{
    return std::find(vIds.begin(), vIds.end(), wId) != vIds.end();
}

class A3Q1Test : public katest::Act3Fixture
{
protected:
    A3Q1Test() : Act3Fixture({78, LEVEL_THORNMAW_BRAKE}) {}

    // The book leaves the ground for the player's inventory.
    HUNIT PickUpBook(HUNIT hPlayer)
    {
        // Books on the ground are freed and a new one is put into the inventory, so one copy is
        // left but it is a different unit. The quest does not notice this by itself;
        // QUESTSItemPickedUp has to be called afterwards, once the player has the item.
        for (const HUNIT hGround : Items(kBook))
        {
            SUnitFreeUnit(m_ptGame, hGround);
        }
        const HUNIT hBook = GiveItem(hPlayer, "bbb");
        QUESTSItemPickedUp(m_ptGame, hPlayer, hBook);
        return hBook;
    }
    // Despite the name, the chest may still be closed on return. The operate function gives 1 for
    // a refusal too, so a caller has to check the mode or the items.
    HUNIT OpenedChest(HUNIT hPlayer)
    {
        const HUNIT hChest = Act3Object(OBJECT_OAK_DOOR, LEVEL_THORNMAW_BRAKE);
        EXPECT_EQ(Operate(A3Q1ObjOperateFunc28, hChest, hPlayer), 1);
        return hChest;
    }
};

TEST_F(A3Q1Test, FromTheTalkToTheStatRewardOfEveryPlayerInTheAct)
{
    SQUESTINFO* pQuest = Quest(QUESTID_A3_BOOK);
    const HUNIT hScholar = Act3Npc(kScholar);
    const HUNIT hBearer = Act3Player();
    const HUNIT hFriend = Act3Player(LEVEL_THORNMAW_BRAKE);
    // This player is outside act 3 at the hand-in. He serves as the contrast to hFriend: he ends
    // with flag 14, without flag 13.
    const HUNIT hAway = PlayerIn(LEVEL_HEARTHOLD);
    SetFlag(hAway, 15, 0);

    ChangeLevel(hBearer, LEVEL_SALLOW_FEN, LEVEL_THORNMAW_BRAKE);
    EXPECT_EQ(pQuest->bState, 1);
    EXPECT_TRUE(Marked(hBearer, hScholar));
    Say(hBearer, hScholar, 549);
    EXPECT_EQ(pQuest->bState, 2);
    EXPECT_EQ(pQuest->bStatus, 1);
    EXPECT_TRUE(Flag(hFriend, QUESTINDEX_A3_BOOK, 2));
    // The level changes drive the quest as well as the talk: the first one gave state 1, the talk
    // 2, and this one gives 3.
    ChangeLevel(hBearer, LEVEL_MOSSPORT, LEVEL_SALLOW_FEN);
    EXPECT_EQ(pQuest->bState, 3);

    const HUNIT hChest = OpenedChest(hBearer);
    EXPECT_EQ(Items(kBook).size(), 1u);
    EXPECT_EQ(UnitGetMode(hChest), OBJECTMODE_OPENED);
    // Operating the opened chest again still returns 1, so the number of books is what shows that
    // nothing more was dropped.
    EXPECT_EQ(Operate(A3Q1ObjOperateFunc28, hChest, hBearer), 1);
    EXPECT_EQ(Items(kBook).size(), 1u) << "the book drops once";
    const HUNIT hReinit = Act3Object(OBJECT_OAK_DOOR, LEVEL_THORNMAW_BRAKE);
    InitObject(QUESTSObjInitFunc23, hReinit);
    EXPECT_EQ(UnitGetMode(hReinit), OBJECTMODE_OPENED) << "a chest set up again comes opened";

    PickUpBook(hBearer);
    EXPECT_EQ(pQuest->bState, 4);
    // Two players see different statuses at the same moment: the carrier 2, the other 1.
    EXPECT_EQ(StatusOf(15, hBearer), 2);
    EXPECT_EQ(StatusOf(15, hFriend), 1) << "the book is about in the act";
    EXPECT_TRUE(Has(Offered(hBearer, hScholar), 564));

    // Read from hFriend but used for both players in the loop, which holds as long as both start
    // with the same number of points. Each must end 5 higher.
    const int32_t nBefore = StatsGetUnitBaseStat(hFriend, STAT_UNSPENT_STAT_POINTS, 0);
    Say(hBearer, hScholar, 564);
    EXPECT_TRUE(ITEMSFindPlayerItemByCode(m_ptGame, hBearer, kBook) == nullptr);
    for (const HUNIT hPlayer : {hBearer, hFriend})
    {
        EXPECT_TRUE(Flag(hPlayer, QUESTINDEX_A3_BOOK, 0));
        EXPECT_TRUE(Flag(hPlayer, QUESTINDEX_A3_BOOK, 13));
        EXPECT_FALSE(Flag(hPlayer, QUESTINDEX_A3_BOOK, 1)) << "the reward went with the flag";
        EXPECT_EQ(StatsGetUnitBaseStat(hPlayer, STAT_UNSPENT_STAT_POINTS, 0), nBefore + 5);
        EXPECT_EQ(StatusOf(15, hPlayer), 13);
    }
    EXPECT_FALSE(Flag(hAway, QUESTINDEX_A3_BOOK, 13));
    EXPECT_TRUE(Flag(hAway, QUESTINDEX_A3_BOOK, 14));
    EXPECT_EQ(pQuest->bState, 5);
    EXPECT_EQ(pQuest->bStatus, 13);
    EXPECT_TRUE(GameFlag(QUESTINDEX_A3_BOOK, 13));
    EXPECT_EQ(hBearer->wEventCode, 67) << "the end of the reward talk";

    Say(hBearer, hScholar, 564);
    EXPECT_EQ(StatsGetUnitBaseStat(hBearer, STAT_UNSPENT_STAT_POINTS, 0), nBefore + 5)
        << "a second word pays nothing";
}

TEST_F(A3Q1Test, TheHandInWordWithoutTheBookCreditsNobody)
{
    const HUNIT hScholar = Act3Npc(kScholar);
    const HUNIT hPlayer = Act3Player();
    Talk(hPlayer, hScholar);
    // The word is sent although no book was ever given, so the quest has to look for the item
    // itself and can't rely on the word having been offered.
    Word(hPlayer, hScholar, 564);
    EndTalk(hPlayer, hScholar);
    EXPECT_FALSE(Flag(hPlayer, QUESTINDEX_A3_BOOK, 0));
    EXPECT_EQ(StatsGetUnitBaseStat(hPlayer, STAT_UNSPENT_STAT_POINTS, 0), 0);
}

TEST_F(A3Q1Test, TheLastCarrierLeavingShowsTheBookLostUntilACarrierJoins)
{
    for (const uint8_t bType : {uint8_t{3}, uint8_t{1}})
    {
        RemakeQuests();
        // The game type picks the status for a lost book: 8 in type 3 and 9 in type 1.
        m_ptGame->bGameType = bType;
        const HUNIT hCarrier = Act3Player(LEVEL_THORNMAW_BRAKE);
        const HUNIT hOther = Act3Player();
        OpenedChest(hCarrier);
        PickUpBook(hCarrier);
        QUESTSPlayerLeaveGame(m_ptGame, hCarrier);
        const uint8_t bLost = bType == 3 ? 8 : 9;
        EXPECT_EQ(StatusOf(15, hOther), bLost) << int{bType};

        // The same unit enters again with the book still in its inventory, so the quest finds a
        // carrier once more: the other player is back at 1 and the stored status is 2.
        QUESTSPlayerEnterGame(m_ptGame, hCarrier, 0);
        EXPECT_EQ(StatusOf(15, hOther), 1) << int{bType};
        EXPECT_EQ(Quest(QUESTID_A3_BOOK)->bStatus, 2);
    }
}

TEST_F(A3Q1Test, APlayerDoneWithTheQuestCannotOpenTheChest)
{
    const HUNIT hPlayer = Act3Player(LEVEL_THORNMAW_BRAKE);
    // Flag 0 marks the quest as finished for this player. The chest then answers with event 19,
    // stays neutral and drops nothing, so it is still there for others.
    SetFlag(hPlayer, QUESTINDEX_A3_BOOK, 0);
    const HUNIT hChest = OpenedChest(hPlayer);
    EXPECT_EQ(hPlayer->wEventCode, 19);
    EXPECT_EQ(UnitGetMode(hChest), OBJECTMODE_NEUTRAL);
    EXPECT_TRUE(Items(kBook).empty());
}

} // namespace

} // namespace A3q1TestLocal
