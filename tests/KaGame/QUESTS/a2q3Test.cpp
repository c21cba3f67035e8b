// Quest 10 of act 2: the delayed switch to the special environment cycle,
// the elder's talk, the chest that ends it (credit, drops, normal cycle,
// opened mode kept), the refusal of a rewarded carrier, a chest outside the
// set, and the switch waiting for the act.
#include <gtest/gtest.h>

#include <algorithm>

#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/ENVIRONMENT/Env.h"
#include "KaGame/OBJECTS/ObjectServices.h"
#include "KaGame/PLAYER/PlayerServices.h"
#include "KaGame/QUESTS/QuestsAct2.h"
#include "KaGame/QUESTS/QuestsServices.h"
#include "tests/KaGame/QUESTS/Act2Fixture.h"

// The file's own names, kept apart from other test files compiled in the same batch.
namespace A2q3TestLocal
{

namespace
{

constexpr uint32_t kAmulet = KaCode("vip ");
// These two ids are searched for in the lists that SentIds returns. The first is expected whenever
// the cycle changes, to special or back to normal, the second when players are told of the quest.
constexpr uint8_t kEnvironment = 0x53;
constexpr uint8_t kQuestNotice = 0x5D;

class A2Q3Test : public katest::Act2Fixture
{
protected:
    // The list holds the town and the level of the chest: the level changes in the tests run
    // between these two, and Chest takes its room from the second.
    A2Q3Test() : Act2Fixture({LEVEL_SANDREACH, LEVEL_BONE_OASIS}) { RemakeQuests(); }

    HUNIT Chest() { return Place(UNIT_OBJECT, OBJECT_SEWER_BOX_CHEST, RoomOf(LEVEL_BONE_OASIS), 0); }
    int32_t Operate(HUNIT hChest, HUNIT hPlayer)
    {
        SOBJECTPARAM tParam{m_ptGame, hChest, hPlayer, nullptr, UnitGetClass(hChest)};
        return A2Q3ObjOperateFunc24(&tParam);
    }
    // Runs the init function by hand on a chest that already stands, which lets a test set the
    // same chest up a second time.
    void InitChest(HUNIT hChest)
    {
        SOBJECTINITPARAM tParam{m_ptGame, hChest, UnitGetRoom(hChest), nullptr, nullptr, 0, 0};
        QUESTSObjInitFunc20(&tParam);
    }
    bool Special()
    {
        int32_t nCycle = 0;
        int32_t nTime = 0;
        BOOL bSpecial = 0;
        EnvGetState(m_ptAct2, &nCycle, &nTime, &bSpecial);
        return bSpecial != 0;
    }
    size_t Timers() const
    {
        // Walks the linked list from the quest head to its null end; an empty list gives 0.
        size_t nCount = 0;
        for (const SQUESTTIMER* ptTimer = QUESTSGetHead(m_ptGame)->pTimers; ptTimer != nullptr;
             ptTimer = ptTimer->pNext)
        {
            ++nCount;
        }
        return nCount;
    }
    static bool Has(const std::vector<uint8_t>& vIds, uint8_t bId)
    {
        return std::find(vIds.begin(), vIds.end(), bId) != vIds.end();
    }
    void HeardGreetings(HUNIT hPlayer)
    {
        for (const int32_t nNpc : {176, 177})
        {
            PlayerIntroSet(m_ptGame, hPlayer, nNpc);
        }
    }
};

TEST_F(A2Q3Test, FromTheDelayedSwitchThroughTheChestToTheReward)
{
    SQUESTINFO* pQuest = Quest(QUESTID_A2_CHEST);
    const HUNIT hElder = Act2Npc(MONSTER_APOTHECARY);
    const HUNIT hPhysician = Act2Npc(MONSTER_FIELD_PHYSICIAN);
    const HUNIT hOpener = Act2Player(0);
    const HUNIT hAway = Act2Player(1);
    HeardGreetings(hOpener);
    SCLIENT* ptAway = UnitGetClient(hAway, __FILE__, __LINE__);

    ChangeLevel(hOpener, LEVEL_SANDREACH, LEVEL_BONE_OASIS);
    ChangeLevel(hOpener, LEVEL_BONE_OASIS, LEVEL_BONE_OASIS);
    EXPECT_EQ(Timers(), 1u) << "entering twice arms one timer";
    // Reading the ids also empties the list, so this call throws away what was sent so far and the
    // later read holds just what came with the switch.
    SentIds(ptAway);
    int32_t nTicks = 0;
    // The limit of 40 makes a quest that never switches fail the checks below and not hang the
    // test.
    while (pQuest->bState == 0 && nTicks < 40)
    {
        RunTimers(1);
        ++nTicks;
    }
    // A timer runs out on the tick after its delay: a delay of 15 is seen on tick 16, a delay of
    // 16 on tick 17.
    EXPECT_TRUE(nTicks == 16 || nTicks == 17) << nTicks << ": a delay of 15 or 16";
    EXPECT_EQ(pQuest->bState, 1);
    EXPECT_EQ(pQuest->bStatus, 1);
    EXPECT_TRUE(Special());
    // This player never left the town. The messages and flag 2 reaching him show that the switch
    // goes out to the whole game and not just to the one who set it off.
    const std::vector<uint8_t> vSent = SentIds(ptAway);
    EXPECT_TRUE(Has(vSent, kEnvironment));
    EXPECT_TRUE(Has(vSent, kQuestNotice));
    EXPECT_TRUE(Flag(hAway, QUESTINDEX_A2_CHEST, 2));
    EXPECT_EQ(Timers(), 0u);

    EXPECT_TRUE(Marked(hOpener, hElder));
    Say(hOpener, hElder, 348);
    EXPECT_EQ(pQuest->bState, 2);
    EXPECT_TRUE(Flag(hAway, QUESTINDEX_A2_CHEST, 3));
    // The same level change that armed the timer in state 0 now moves the quest from 2 to 3,
    // because the elder has been heard.
    ChangeLevel(hOpener, LEVEL_SANDREACH, LEVEL_BONE_OASIS);
    EXPECT_EQ(pQuest->bState, 3);

    const HUNIT hChest = Chest();
    EXPECT_EQ(Operate(hChest, hOpener), 1);
    EXPECT_EQ(pQuest->bState, 4);
    EXPECT_FALSE(Special()) << "the normal cycle is back";
    // The ids were last read at the switch, so this environment message is a new one, sent by the
    // opening.
    EXPECT_TRUE(Has(SentIds(ptAway), kEnvironment));
    EXPECT_TRUE(Flag(hOpener, QUESTINDEX_A2_CHEST, 13));
    EXPECT_TRUE(Flag(hOpener, QUESTINDEX_A2_CHEST, 1));
    EXPECT_EQ(hOpener->wEventCode, 52);
    // The opener gets flags 13 and 1, the player in town gets 14 in their place. Even so an amulet
    // drops for each of them, which makes 2.
    EXPECT_FALSE(Flag(hAway, QUESTINDEX_A2_CHEST, 13));
    EXPECT_TRUE(Flag(hAway, QUESTINDEX_A2_CHEST, 14));
    EXPECT_TRUE(GameFlag(QUESTINDEX_A2_CHEST, 13));
    EXPECT_EQ(Items(kAmulet).size(), 2u) << "one per player in need";
    EXPECT_TRUE(A2Q3IsChestOpened(m_ptGame));
    EXPECT_EQ(Operate(hChest, hOpener), 0) << "open already";
    EXPECT_EQ(Items(kAmulet).size(), 2u) << "nothing more";

    // The mode is forced back to neutral so that the opened mode seen next can only come from the
    // init function.
    UnitSetMode(hChest, OBJECTMODE_NEUTRAL);
    InitChest(hChest);
    EXPECT_EQ(UnitGetMode(hChest), OBJECTMODE_OPENED) << "a chest set up again stays open";

    // Checked on both sides of the moment: ten ticks must not bring status 3, the eleventh must.
    RunTimers(10);
    EXPECT_NE(pQuest->bStatus, 3);
    RunTimers(1);
    EXPECT_EQ(pQuest->bStatus, 3);

    EXPECT_TRUE(Marked(hOpener, hPhysician));
    Say(hOpener, hPhysician, 368);
    EXPECT_EQ(pQuest->bState, 5);
    EXPECT_EQ(pQuest->bStatus, 13);
    // The reward swaps the marks: flag 1, set when the chest was opened, is cleared and flag 0
    // takes its place.
    EXPECT_TRUE(Flag(hOpener, QUESTINDEX_A2_CHEST, 0));
    EXPECT_FALSE(Flag(hOpener, QUESTINDEX_A2_CHEST, 1));
    Say(hOpener, hPhysician, 368);
    EXPECT_EQ(pQuest->tPlayers.wCount, 1) << "again: nothing";
}

TEST_F(A2Q3Test, ARewardedCarrierIsRefusedAndAChestOutsideTheSetOnlyDrops)
{
    SQUESTINFO* pQuest = Quest(QUESTID_A2_CHEST);
    const HUNIT hCarrier = Act2Player(0, LEVEL_BONE_OASIS);
    const HUNIT hOther = Act2Player(1, LEVEL_BONE_OASIS);
    SetFlag(hCarrier, QUESTINDEX_A2_CHEST, 0);
    GiveItem(hCarrier, "vip");
    const HUNIT hChest = Chest();
    // The refusal returns 1 just as an opening does, so the event code and the chest's mode are
    // what tell them apart: 19 here, 52 for the opener in the test above.
    EXPECT_EQ(Operate(hChest, hCarrier), 1);
    EXPECT_EQ(hCarrier->wEventCode, 19);
    EXPECT_EQ(UnitGetMode(hChest), OBJECTMODE_NEUTRAL) << "the chest stays closed";

    // Takes the quest out of the game's set. The same chest serves again because the refusal left
    // it closed.
    pQuest->bInGame = 0;
    const bool bSpecialBefore = Special();
    EXPECT_EQ(Operate(hChest, hOther), 1);
    EXPECT_NE(UnitGetMode(hChest), OBJECTMODE_NEUTRAL);
    EXPECT_EQ(Items(kAmulet).size(), 2u) << "the carrier's own and one for the other player";
    EXPECT_EQ(Special(), bSpecialBefore);
    EXPECT_EQ(pQuest->bState, 0);
    EXPECT_FALSE(Flag(hOther, QUESTINDEX_A2_CHEST, 13));
    EXPECT_FALSE(GameFlag(QUESTINDEX_A2_CHEST, 13));
}

TEST_F(A2Q3Test, TheSwitchWaitsForTheActToBeCreated)
{
    SQUESTINFO* pQuest = Quest(QUESTID_A2_CHEST);
    const HUNIT hPlayer = Act2Player();
    // Flag 2 is what the switch left on players in the first test. Carried into a game by an
    // entering player, it brings the quest to state 1 at once, with no timer run.
    SetFlag(hPlayer, QUESTINDEX_A2_CHEST, 2);
    SCLIENT* ptClient = UnitGetClient(hPlayer, __FILE__, __LINE__);
    // The act is missing just for the entry call and is put back right after it. The quest can
    // therefore advance and send its notice, while the cycle has to stay normal until the act is
    // there.
    m_ptGame->ptAct[1] = nullptr;
    Head()->bPickedSet = 0;
    SentIds(ptClient);
    QUESTSPlayerEnterGame(m_ptGame, hPlayer, 0);
    m_ptGame->ptAct[1] = m_ptAct2;
    EXPECT_EQ(pQuest->bState, 1);
    EXPECT_TRUE(Has(SentIds(ptClient), kQuestNotice)) << "the waiting notice";
    EXPECT_FALSE(Special());

    A2Q3OnActCreated(m_ptGame, 1);
    EXPECT_TRUE(Special());
    // A repeated call must keep the special cycle; code that merely flipped the cycle would be
    // back at normal here.
    A2Q3OnActCreated(m_ptGame, 1);
    EXPECT_TRUE(Special());
}

} // namespace

} // namespace A2q3TestLocal
