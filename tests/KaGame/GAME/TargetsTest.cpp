// The game's target lists: player lists, the two lists of units without a
// player, and taking units off them.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "KaCommon/UNITS/Units.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/GAME/Targets.h"
#include "support/GameHost.h"

namespace
{

constexpr int32_t kNone = UNIT_NO_TARGET_LIST;

class TargetsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_ptGame = SrvLockGameByKey(SrvGetSlotKey(m_tHost.CreateGame("targets")));
        ASSERT_NE(m_ptGame, nullptr);
        for (size_t nUnit = 0; nUnit < m_tUnits.size(); ++nUnit)
        {
            m_tUnits[nUnit].eType = nUnit < 9 ? UNIT_PLAYER : UNIT_MONSTER;
            m_tUnits[nUnit].dwUnitId = static_cast<uint32_t>(nUnit + 1);
            m_tUnits[nUnit].nTargetListNo = kNone;
        }
    }
    void TearDown() override
    {
        for (int32_t nList = 0; nList < GAME_TARGET_LISTS; ++nList)
        {
            while (m_ptGame->ptTargetLists[nList] != nullptr)
            {
                TargetsFreePlayerList(m_ptGame, m_ptGame->ptTargetLists[nList]->hUnit);
            }
        }
        SrvUnlockGame(m_ptGame);
    }

    HUNIT Player(int n) { return &m_tUnits[n]; }      // 0..8
    HUNIT Monster(int n) { return &m_tUnits[9 + n]; } // 0..5

    // The units of list nList from its head, checking the back links.
    std::vector<HUNIT> List(int32_t nList) const
    {
        std::vector<HUNIT> vUnits;
        const STARGETNODE* ptPrev = nullptr;
        for (const STARGETNODE* ptNode = m_ptGame->ptTargetLists[nList]; ptNode != nullptr;
             ptNode = ptNode->ptNext)
        {
            EXPECT_EQ(ptNode->ptPrev, ptPrev);
            vUnits.push_back(ptNode->hUnit);
            ptPrev = ptNode;
        }
        return vUnits;
    }

    katest::GameHost m_tHost;
    SGAMEDATA* m_ptGame = nullptr;
    std::array<SUNIT, 15> m_tUnits{};
};

TEST_F(TargetsTest, EightPlayersGetListsAndANinthGetsNone)
{
    for (int nPlayer = 0; nPlayer < 9; ++nPlayer)
    {
        TargetsCreatePlayerList(m_ptGame, Player(nPlayer), 0);
    }
    for (int32_t nList = 0; nList < TARGETS_PLAYER_LISTS; ++nList)
    {
        EXPECT_EQ(Player(nList)->nTargetListNo, nList);
        EXPECT_EQ(List(nList), std::vector<HUNIT>{Player(nList)});
        EXPECT_EQ(m_ptGame->ptTargetLists[nList]->nValue, 0);
    }
    EXPECT_EQ(Player(8)->nTargetListNo, kNone);
    EXPECT_EQ(m_ptGame->ptTargetLists[TARGETS_LIST_PLAYERSIDE], nullptr);

    // A list set free goes to the next player who asks.
    TargetsFreePlayerList(m_ptGame, Player(3));
    TargetsCreatePlayerList(m_ptGame, Player(8), 0);
    EXPECT_EQ(Player(8)->nTargetListNo, 3);
}

TEST_F(TargetsTest, NoListWhileTheGameHasMoreThanEightClients)
{
    m_ptGame->nClients = 9;
    TargetsCreatePlayerList(m_ptGame, Player(0), 0);
    EXPECT_EQ(Player(0)->nTargetListNo, kNone);
    m_ptGame->nClients = 8;
    TargetsCreatePlayerList(m_ptGame, Player(0), 0);
    EXPECT_EQ(Player(0)->nTargetListNo, 0);
    // A monster gets no player list; a listed player no second one.
    TargetsCreatePlayerList(m_ptGame, Monster(0), 0);
    TargetsCreatePlayerList(m_ptGame, Player(0), 0);
    EXPECT_EQ(Monster(0)->nTargetListNo, kNone);
    EXPECT_EQ(m_ptGame->ptTargetLists[1], nullptr);
}

TEST_F(TargetsTest, UnitsFollowTheirPlayerNewestFirst)
{
    TargetsCreatePlayerList(m_ptGame, Player(0), 0);
    TargetsAddTarget(m_ptGame, Monster(0), 5, 0);
    TargetsAddTarget(m_ptGame, Monster(1), 6, 0);
    TargetsAddTarget(m_ptGame, Player(1), 7, 0);
    EXPECT_EQ(List(0), (std::vector<HUNIT>{Player(0), Player(1), Monster(1), Monster(0)}));
    EXPECT_EQ(m_ptGame->ptTargetLists[0]->ptNext->nValue, 7);
    EXPECT_EQ(Monster(0)->nTargetListNo, 0);

    // Already listed, an empty regular list, a list out of range, a unit of
    // another type: nothing changes.
    TargetsAddTarget(m_ptGame, Monster(0), 1, 0);
    TargetsAddTarget(m_ptGame, Monster(2), 1, 1);
    TargetsAddTarget(m_ptGame, Monster(2), 1, TARGETS_LIST_PLAYERSIDE);
    TargetsAddTargetEx(m_ptGame, Monster(2), 1, 0);
    SUNIT tObject{};
    tObject.eType = UNIT_OBJECT;
    tObject.nTargetListNo = kNone;
    TargetsAddTargetEx(m_ptGame, &tObject, 1, TARGETS_LIST_NEUTRAL);
    EXPECT_EQ(List(0).size(), 4U);
    EXPECT_EQ(m_ptGame->ptTargetLists[1], nullptr);
    EXPECT_EQ(m_ptGame->ptTargetLists[TARGETS_LIST_NEUTRAL], nullptr);
    EXPECT_EQ(Monster(2)->nTargetListNo, kNone);
    EXPECT_EQ(tObject.nTargetListNo, kNone);

    TargetsRemoveUnit(m_ptGame, Monster(1));
    EXPECT_EQ(List(0), (std::vector<HUNIT>{Player(0), Player(1), Monster(0)}));
    EXPECT_EQ(Monster(1)->nTargetListNo, kNone);
}

TEST_F(TargetsTest, ListsWithoutAPlayerTakeNewUnitsAtTheirHead)
{
    for (int nMonster = 0; nMonster < 4; ++nMonster)
    {
        TargetsAddTargetEx(m_ptGame, Monster(nMonster), nMonster, TARGETS_LIST_PLAYERSIDE);
    }
    EXPECT_EQ(List(TARGETS_LIST_PLAYERSIDE),
              (std::vector<HUNIT>{Monster(3), Monster(2), Monster(1), Monster(0)}));

    TargetsRemoveUnit(m_ptGame, Monster(3)); // the head: the second becomes the head
    EXPECT_EQ(List(TARGETS_LIST_PLAYERSIDE), (std::vector<HUNIT>{Monster(2), Monster(1), Monster(0)}));
    TargetsRemoveUnit(m_ptGame, Monster(1)); // between its neighbours
    TargetsRemoveUnit(m_ptGame, Monster(0)); // the tail
    EXPECT_EQ(List(TARGETS_LIST_PLAYERSIDE), std::vector<HUNIT>{Monster(2)});
    EXPECT_EQ(Monster(0)->nTargetListNo, kNone);

    // A number naming an empty list is left as it is.
    Monster(4)->nTargetListNo = TARGETS_LIST_NEUTRAL;
    TargetsRemoveUnit(m_ptGame, Monster(4));
    EXPECT_EQ(Monster(4)->nTargetListNo, TARGETS_LIST_NEUTRAL);
}

TEST_F(TargetsTest, FreeingAPlayersListTakesEveryUnitOff)
{
    TargetsCreatePlayerList(m_ptGame, Player(0), 0);
    TargetsAddTarget(m_ptGame, Monster(0), 1, 0);
    TargetsAddTarget(m_ptGame, Monster(1), 1, 0);
    TargetsFreePlayerList(m_ptGame, Player(0));
    EXPECT_EQ(m_ptGame->ptTargetLists[0], nullptr);
    for (HUNIT hUnit : {Player(0), Monster(0), Monster(1)})
    {
        EXPECT_EQ(hUnit->nTargetListNo, kNone);
    }
    TargetsFreePlayerList(m_ptGame, Player(0)); // on no list: nothing
}

TEST_F(TargetsTest, FreeingAPlayerListedBehindAnotherKeepsTheOthersList)
{
    TargetsCreatePlayerList(m_ptGame, Player(0), 0);
    TargetsAddTarget(m_ptGame, Player(1), 1, 0);
    TargetsAddTarget(m_ptGame, Monster(0), 1, 0);
    TargetsFreePlayerList(m_ptGame, Player(1));
    EXPECT_EQ(List(0), (std::vector<HUNIT>{Player(0), Monster(0)}));
    EXPECT_EQ(Player(1)->nTargetListNo, kNone);
}

TEST_F(TargetsTest, TakingAPlayerOffHisOwnListFreesTheList)
{
    // Leaving the list in place would keep a head on the player after he is
    // freed, since his number no longer names it.
    TargetsCreatePlayerList(m_ptGame, Player(0), 0);
    TargetsAddTarget(m_ptGame, Monster(0), 1, 0);
    TargetsRemoveUnit(m_ptGame, Player(0));
    EXPECT_EQ(m_ptGame->ptTargetLists[0], nullptr);
    EXPECT_EQ(Player(0)->nTargetListNo, kNone);
    EXPECT_EQ(Monster(0)->nTargetListNo, kNone);

    // The slot is free again for the next player.
    TargetsCreatePlayerList(m_ptGame, Player(1), 0);
    EXPECT_EQ(Player(1)->nTargetListNo, 0);
}

} // namespace
