// Quest 18 of act 3: the first unique placed in the act becomes the target
// (a target stored away with its room frees the slot, quest 17's own boss
// is never taken), its figurine, the gilding and the reward talk.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "KaCommon/DATATBLS/RowIds.h"
#include "KaGame/QUESTS/QuestsServices.h"
#include "tests/KaGame/QUESTS/Act3Fixture.h"

// The file's own names, kept apart from other test files compiled in the same batch.
namespace A3q4TestLocal
{

namespace
{

// The items follow the quest's steps: the target drops kFigurine, message 529 exchanges it for
// kGilded, and message 538 gives kPotion.
constexpr uint32_t kFigurine = KaCode("j34 ");
constexpr uint32_t kGilded = KaCode("g34 ");
constexpr uint32_t kPotion = KaCode("xyz ");

// No test names a target itself. The spawning code links a unique to the quest, and the tests read
// that choice from the unit's own links.
class A3Q4Test : public katest::Act3Fixture
{
protected:
    A3Q4Test() : Act3Fixture({LEVEL_THORNMAW_BRAKE}) {}

    // A unique placed by the spawning code in the level's room.
    HUNIT Unique(int32_t nClass = MONSTER_THRALL)
    {
        const HUNIT hBoss =
            MonUniqueSpawnBoss(m_ptGame, Room(RoomOf(LEVEL_THORNMAW_BRAKE) + 1), nullptr, nClass, 0);
        // EXPECT is used because ASSERT cannot stand in a function that returns a value.
        EXPECT_NE(hBoss, nullptr);
        return hBoss;
    }
    // Follows the unit's links to the end, since the one for quest 18 need not come first. A unit
    // with no links gives false.
    bool LinkedTo18(HUNIT hUnit)
    {
        for (const SQUESTUNITLINK* ptLink = hUnit->ptQuestLinks; ptLink != nullptr; ptLink = ptLink->pNext)
        {
            if (ptLink->pQuest->Id == 18)
            {
                return true;
            }
        }
        return false;
    }
};

TEST_F(A3Q4Test, TheFirstUniqueIsTheTargetAndItsFigurineIsExchangedForTheReward)
{
    SQUESTINFO* pQuest = Quest(QUESTID_A3_FIGURINE);
    const HUNIT hPlayer = Act3Player(LEVEL_THORNMAW_BRAKE);
    const HUNIT hCaptain = Act3Npc(MONSTER_HARBOR_CAPTAIN);
    const HUNIT hScholar = Act3Npc(MONSTER_OLD_SCHOLAR);
    const HUNIT hTeller = Act3Npc(MONSTER_FORTUNE_TELLER);
    const HUNIT hTarget = Unique();
    // Spawned while the first target still lives, so the slot is taken and this one gets no link.
    const HUNIT hSecond = Unique();
    EXPECT_TRUE(LinkedTo18(hTarget));
    EXPECT_FALSE(LinkedTo18(hSecond)) << "one target at a time";

    QUESTSMonsterKilled(m_ptGame, hTarget, hPlayer);
    ASSERT_EQ(Items(kFigurine).size(), 1u);
    EXPECT_EQ(pQuest->bState, 1);
    EXPECT_EQ(pQuest->bStatus, 1);
    // The dropped figurine is removed so that the one given next is the only one the exchange can
    // take.
    for (const HUNIT hGround : Items(kFigurine))
    {
        SUnitFreeUnit(m_ptGame, hGround);
    }
    QUESTSItemPickedUp(m_ptGame, hPlayer, GiveItem(hPlayer, "j34"));
    EXPECT_EQ(hPlayer->wEventCode, 72);
    EXPECT_EQ(StatusOf(18, hPlayer), 1);
    EXPECT_TRUE(Marked(hPlayer, hCaptain));

    Say(hPlayer, hCaptain, 527);
    EXPECT_TRUE(Flag(hPlayer, QUESTINDEX_A3_FIGURINE, 2));
    EXPECT_EQ(pQuest->bState, 2);
    EXPECT_EQ(StatusOf(18, hPlayer), 2);

    Say(hPlayer, hScholar, 529);
    EXPECT_EQ(ITEMSFindPlayerItemByCode(m_ptGame, hPlayer, kFigurine), nullptr);
    EXPECT_NE(ITEMSFindPlayerItemByCode(m_ptGame, hPlayer, kGilded), nullptr);
    EXPECT_EQ(pQuest->bStatus, 3);

    Say(hPlayer, hTeller, 534);
    EXPECT_TRUE(Flag(hPlayer, QUESTINDEX_A3_FIGURINE, 1));
    EXPECT_EQ(pQuest->bStatus, 5);
    EXPECT_TRUE(A3Q4TestNpcSignal(m_ptGame)) << "the teller's think function is told";
    // Message 534 has raised the signal, and the reward message 538 must be held back until it is
    // cleared. The test clears it itself, as no think function runs here.
    const std::vector<uint16_t> vWhileSignal = Offered(hPlayer, hTeller);
    EXPECT_EQ(std::count(vWhileSignal.begin(), vWhileSignal.end(), 538), 0) << "not while the signal is up";
    A3Q4ClearNpcSignal(m_ptGame);
    EXPECT_FALSE(A3Q4TestNpcSignal(m_ptGame));

    Say(hPlayer, hTeller, 538);
    EXPECT_TRUE(Flag(hPlayer, QUESTINDEX_A3_FIGURINE, 0));
    EXPECT_TRUE(Flag(hPlayer, QUESTINDEX_A3_FIGURINE, 13));
    EXPECT_TRUE(Flag(hPlayer, QUESTINDEX_A3_FIGURINE, 5));
    // The reward clears flag 2, set by the captain's talk, while it sets flags 0, 13 and 5. Flag
    // 13 is also set for the game as a whole.
    EXPECT_FALSE(Flag(hPlayer, QUESTINDEX_A3_FIGURINE, 2));
    EXPECT_TRUE(GameFlag(QUESTINDEX_A3_FIGURINE, 13));
    EXPECT_EQ(pQuest->bState, 5);
    EXPECT_NE(ITEMSFindPlayerItemByCode(m_ptGame, hPlayer, kPotion), nullptr);
    Say(hPlayer, hTeller, 538);
    // The first potion is still carried and is counted, so 1 means that the repeated word added
    // none.
    EXPECT_EQ(Items(kPotion).size(), 1u) << "a second reward word gives nothing";
}

TEST_F(A3Q4Test, ATargetStoredWithItsRoomFreesTheSlotForTheNextUnique)
{
    const HUNIT hTarget = Unique();
    ASSERT_TRUE(LinkedTo18(hTarget));
    // The target leaves without being killed, and that alone must free the slot, or no later
    // unique could carry the quest.
    QUESTSUnitDeactivated(m_ptGame, hTarget);
    const HUNIT hNext = Unique();
    EXPECT_TRUE(LinkedTo18(hNext));
}

TEST_F(A3Q4Test, QuestSeventeensOwnBossIsNeverTheTarget)
{
    // Spawned first, while the slot is free, so a missing link can only come from its class. The
    // unique after it then shows that the slot was left open.
    const HUNIT hBoss = Unique(407);
    EXPECT_FALSE(LinkedTo18(hBoss));
    EXPECT_TRUE(LinkedTo18(Unique())) << "the next unique is";
}

} // namespace

} // namespace A3q4TestLocal
