// Quest 31 of act 5: the giver made by its object and its walk handed over,
// the talk, the way out of town, the linked superunique's deaths (the
// callback stays) and the socket service's end of the reward.
#include <gtest/gtest.h>

#include <algorithm>

#include "KaCommon/DATATBLS/DataTbls.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DRLG/DrlgPresetLevel.h"
#include "KaGame/Ai/AiServices.h"
#include "KaGame/OBJECTS/ObjectServices.h"
#include "KaGame/QUESTS/QuestsServices.h"
#include "tests/KaGame/QUESTS/Act5Fixture.h"

// The file's own names, kept apart from other test files compiled in the same batch.
namespace A5q1TestLocal
{

namespace
{

bool Has(const std::vector<uint16_t>& vIds, uint16_t wId)
{
    return std::find(vIds.begin(), vIds.end(), wId) != vIds.end();
}

class A5Q1Test : public katest::Act5Fixture
{
protected:
    A5Q1Test() : Act5Fixture({LEVEL_FROSTHOLD, LEVEL_SCARRED_PASS}) {}

    // The notices (0x89) of the client since the last look.
    static int32_t Notices(SCLIENT* ptClient, uint8_t bCode)
    {
        int32_t nCount = 0;
        for (const katest::ServerCommand& tCommand : katest::TakeQueuedCommands(ptClient, nullptr))
        {
            nCount += tCommand[0] == 0x89 && tCommand.size() > 1 && tCommand[1] == bCode ? 1 : 0;
        }
        return nCount;
    }
    HUNIT SuperUnique(int32_t nHcIdx)
    {
        const SQUESTSPAWNAT tAt = {CentreOf(RoomOf(LEVEL_SCARRED_PASS)).nX,
                                   CentreOf(RoomOf(LEVEL_SCARRED_PASS)).nY, 2,
                                   sgtDataTables.pwSuperUniqueLookup[nHcIdx]};
        const HUNIT hBoss = QUESTSSpawnMonsterAt(
            m_ptGame, Place(UNIT_OBJECT, OBJECT_OAK_DOOR, RoomOf(LEVEL_SCARRED_PASS)), tAt);
        EXPECT_NE(hBoss, nullptr);
        return hBoss;
    }
};

TEST_F(A5Q1Test, FromTheTalkToTheKillAndOneReward)
{
    SQUESTINFO* pQuest = Quest(QUESTID_A5_HUNT);
    SCLIENT* ptClient = nullptr;
    const HUNIT hHunter = Act5Player(LEVEL_SCARRED_PASS, 0, &ptClient);
    const HUNIT hTown = Act5Player();
    const HUNIT hGiver = TownNpc(MONSTER_RUNESMITH);
    pQuest->bState = 1;
    EXPECT_TRUE(Marked(hTown, hGiver));
    Say(hTown, hGiver, 20077);
    EXPECT_EQ(pQuest->bState, 2);
    EXPECT_EQ(pQuest->bStatus, 1) << "the end of the first talk";
    EXPECT_TRUE(Flag(hHunter, QUESTINDEX_A5_HUNT, 2));
    ChangeLevel(hHunter, LEVEL_FROSTHOLD, LEVEL_SCARRED_PASS);
    EXPECT_EQ(pQuest->bState, 3);

    // The hunt's superunique is linked to the quest at its spawn; it raises
    // the status as it thinks, other superuniques do not.
    A5Q1AiRaiseStatus(m_ptGame, SuperUnique(SUPERUNIQUE_WARDEN_43));
    EXPECT_EQ(pQuest->bStatus, 1);
    const HUNIT hBoss = SuperUnique(SUPERUNIQUE_WARDEN_42);
    A5Q1AiRaiseStatus(m_ptGame, hBoss);
    EXPECT_EQ(pQuest->bStatus, 2);

    katest::TakeQueuedCommands(ptClient, nullptr);
    QUESTSMonsterKilled(m_ptGame, hBoss, hHunter);
    EXPECT_TRUE(Flag(hHunter, QUESTINDEX_A5_HUNT, 1));
    EXPECT_TRUE(Flag(hHunter, QUESTINDEX_A5_HUNT, 13));
    EXPECT_FALSE(Flag(hTown, QUESTINDEX_A5_HUNT, 13));
    EXPECT_TRUE(Flag(hTown, QUESTINDEX_A5_HUNT, 14));
    EXPECT_EQ(Notices(ptClient, 15), 1);
    EXPECT_EQ(pQuest->bStatus, 3);

    // The reward talk, then the socket service ends the reward.
    EXPECT_TRUE(Has(Offered(hHunter, hGiver), 20090));
    Say(hHunter, hGiver, 20090);
    EXPECT_TRUE(Flag(hHunter, QUESTINDEX_A5_HUNT, 5));
    EXPECT_EQ(pQuest->bState, 5);
    EXPECT_EQ(Quest(QUESTID_A5_CAPTIVES)->bState, 1) << "the chain passed on";
    A5Q1Deactivate(m_ptGame, hHunter);
    EXPECT_TRUE(Flag(hHunter, QUESTINDEX_A5_HUNT, 0));
    EXPECT_FALSE(Flag(hHunter, QUESTINDEX_A5_HUNT, 1));

    // A second linked death announces and credits again, but a rewarded
    // player gets no second reward.
    katest::TakeQueuedCommands(ptClient, nullptr);
    QUESTSMonsterKilled(m_ptGame, Linked(31, MONSTER_THRALL, LEVEL_SCARRED_PASS), hHunter);
    EXPECT_EQ(Notices(ptClient, 15), 1);
    EXPECT_FALSE(Flag(hHunter, QUESTINDEX_A5_HUNT, 1));
}

TEST_F(A5Q1Test, EnteringTheHuntBeforeTheQuestStartedChangesNothing)
{
    const HUNIT hPlayer = Act5Player(LEVEL_SCARRED_PASS);
    ChangeLevel(hPlayer, LEVEL_FROSTHOLD, LEVEL_SCARRED_PASS);
    EXPECT_EQ(Quest(QUESTID_A5_HUNT)->bState, 0);
    EXPECT_FALSE(Flag(hPlayer, QUESTINDEX_A5_HUNT, 2));
}

// The giver appears once at its object; his walk is handed to him whether
// the preset comes before or after him.
TEST_F(A5Q1Test, TheObjectMakesTheGiverOnceAndHisWalkIsHandedOnce)
{
    for (const bool bPathFirst : {true, false})
    {
        RemakeQuests();
        SPRESETPATHSTEP tSteps[2] = {{0, 1, 2}, {0, 3, 4}};
        SPRESETPATH tScript{2, tSteps};
        const HUNIT hPreset = Place(UNIT_OBJECT, OBJECT_GIVER_WALK, RoomOf(LEVEL_FROSTHOLD));
        const HUNIT hMaker = Place(UNIT_OBJECT, OBJECT_OAK_DOOR, RoomOf(LEVEL_FROSTHOLD));
        SOBJECTINITPARAM tInit = InitRequest(hMaker);
        if (bPathFirst)
        {
            QUESTSPresetObjectPlaced(m_ptGame, hPreset, &tScript);
        }
        const size_t nBefore = Monsters(MONSTER_RUNESMITH).size();
        A5Q1ObjInitFunc71(&tInit);
        A5Q1ObjInitFunc71(&tInit);
        ASSERT_EQ(Monsters(MONSTER_RUNESMITH).size(), nBefore + 1) << bPathFirst;
        const HUNIT hGiver = Monsters(MONSTER_RUNESMITH).front();
        if (!bPathFirst)
        {
            QUESTSPresetObjectPlaced(m_ptGame, hPreset, &tScript);
        }
        SPRESETPATH* ptWalk = *AIGetNpcScriptSlot(hGiver);
        ASSERT_NE(ptWalk, nullptr) << bPathFirst;
        EXPECT_EQ(ptWalk->nSteps, 2);
        EXPECT_NE(ptWalk, &tScript) << "a copy of the preset's script";
        QUESTSPresetObjectPlaced(m_ptGame, hPreset, &tScript);
        EXPECT_EQ(*AIGetNpcScriptSlot(hGiver), ptWalk) << "handed once";
        SUnitFreeUnit(m_ptGame, hGiver);
    }
}

} // namespace

} // namespace A5q1TestLocal
