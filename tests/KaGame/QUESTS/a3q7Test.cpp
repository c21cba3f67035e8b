// Quest 28 of act 3: the walker placed beside his spot, his goal point, the
// arrival that credits every player in act 3 once, and the ring of markers
// whose size the game's quest seed decides.
#include <gtest/gtest.h>

#include "KaCommon/DATATBLS/MonStats.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/PATH/Path.h"
#include "KaGame/Ai/AiThinkInternal.h"
#include "KaGame/QUESTS/QuestsServices.h"
#include "KaGame/UNIT/SUnitInactive.h"
#include "tests/KaGame/QUESTS/Act3Fixture.h"

// The file's own names, kept apart from other test files compiled in the same batch.
namespace A3q7TestLocal
{

namespace
{

class A3Q7Test : public katest::Act3Fixture
{
protected:
    A3Q7Test() : Act3Fixture({LEVEL_SALLOW_FEN}) {}

    // The spot object in the middle of the level's first room, set up.
    HUNIT Walker()
    {
        const size_t nRoom = RoomOf(LEVEL_SALLOW_FEN);
        const SUNITPOINT tCentre = CentreOf(nRoom);
        const HUNIT hSpot = PlaceAt(UNIT_OBJECT, 373, nRoom, tCentre.nX - 4, tCentre.nY);
        InitObject(A3Q7ObjInitFunc43, hSpot);
        const std::vector<HUNIT> vWalkers = Monsters(MONSTER_HARBOR_WALKER);
        EXPECT_EQ(vWalkers.size(), 1u);
        return vWalkers.empty() ? nullptr : vWalkers[0];
    }
    // The next draw of the game's quest seed has the low bit given.
    void NextDrawOdd(bool bOdd) { SeedSet(QUESTSGetSeed(m_ptGame), 0, bOdd ? 1 : 2); }
};

TEST_F(A3Q7Test, TheArrivalCreditsEveryPlayerInTheActOnce)
{
    const HUNIT hFirst = Act3Player(LEVEL_SALLOW_FEN);
    const HUNIT hSecond = Act3Player();
    const HUNIT hAway = PlayerIn(LEVEL_HEARTHOLD);
    const HUNIT hWalker = Walker();
    ASSERT_NE(hWalker, nullptr);
    SUNITPOINT tPoint{};
    EXPECT_TRUE(A3Q7GetNpcPoint(m_ptGame, hWalker, &tPoint));

    A3Q7NpcReachedPoint(m_ptGame, hWalker);
    A3Q7NpcReachedPoint(m_ptGame, hWalker);
    RunTimers(1);
    EXPECT_FALSE(Flag(hFirst, QUESTINDEX_A3_WALKER, 0)) << "two timer runs later";
    RunTimers(3);
    for (const HUNIT hPlayer : {hFirst, hSecond})
    {
        EXPECT_TRUE(Flag(hPlayer, QUESTINDEX_A3_WALKER, 0));
        EXPECT_FALSE(Flag(hPlayer, QUESTINDEX_A3_GUIDE, 0)) << "quest 14's flags are not touched";
    }
    EXPECT_FALSE(Flag(hAway, QUESTINDEX_A3_WALKER, 0));
    const size_t nMarkers = Objects(OBJECT_ASH_MARKER);
    EXPECT_GE(nMarkers, 7u);

    A3Q7NpcReachedPoint(m_ptGame, hWalker);
    RunTimers(6);
    EXPECT_EQ(Objects(OBJECT_ASH_MARKER), nMarkers) << "a report after the arrival does nothing";
    EXPECT_EQ(Quest(QUESTID_A3_WALKER)->eFilter, QUESTINDEX_A3_GUIDE);
    EXPECT_EQ(Quest(QUESTID_A3_WALKER)->bStatus, 0) << "the guide's status byte stays its own";
}

// The walker's think with its target 10 away: a first walk to his point,
// then up to three more while he is not there, then the arrival, reported
// once; a target 20 or more away only makes him wait.
TEST_F(A3Q7Test, TheWalkerWalksInTwoStagesAndReportsHisArrivalOnce)
{
    const HUNIT hPlayer = Act3Player(LEVEL_SALLOW_FEN);
    const HUNIT hWalker = Walker();
    ASSERT_NE(hWalker, nullptr);
    SUNITPOINT tPoint{};
    ASSERT_TRUE(A3Q7GetNpcPoint(m_ptGame, hWalker, &tPoint));
    ASSERT_GT(AIGetDistanceToPoint(hWalker, tPoint.nX, tPoint.nY), 1);
    SAICONTROL* ptAi = SUnitGetAiControl(hWalker);
    SAIPARMS tParms{ptAi,
                    hPlayer,
                    25,
                    0,
                    DataTablesGetMonStats(MONSTER_HARBOR_WALKER),
                    MonsterGetStats2Row(MONSTER_HARBOR_WALKER)};
    AIQuestWalkerNpcThink(m_ptGame, hWalker, &tParms);
    EXPECT_NE(UnitGetMode(hWalker), MONMODE_WALK) << "the target is too far";
    EXPECT_EQ(EventGetUnitEventFrame(hWalker, UNIT_EVENT_AI), static_cast<int32_t>(m_ptGame->dwFrame) + 40);
    tParms.nDistance = 10;
    for (int32_t nWalk = 0; nWalk < 4; ++nWalk)
    {
        AIQuestWalkerNpcThink(m_ptGame, hWalker, &tParms);
        EXPECT_EQ(UnitGetMode(hWalker), MONMODE_WALK) << nWalk;
        EXPECT_EQ(ptAi->nParam1, 2);
        UnitSetMode(hWalker, MONMODE_NEUTRAL);
    }
    EXPECT_EQ(ptAi->nParam2, 3);
    AIQuestWalkerNpcThink(m_ptGame, hWalker, &tParms);
    EXPECT_NE(hWalker->dwFlags & 0x20000u, 0u);
    EXPECT_EQ(ptAi->nParam1, 3);
    AIQuestWalkerNpcThink(m_ptGame, hWalker, &tParms);
    RunTimers(4);
    EXPECT_TRUE(Flag(hPlayer, QUESTINDEX_A3_WALKER, 0)) << "the arrival was reported";
}

TEST_F(A3Q7Test, TheRingHoldsEightMarkersOnAnEvenDrawAndSevenOnAnOddOne)
{
    for (const bool bOdd : {false, true})
    {
        RemakeQuests();
        for (const HUNIT hOld : Monsters(MONSTER_HARBOR_WALKER))
        {
            SUnitFreeUnit(m_ptGame, hOld);
        }
        SUnitFreeAllOfType(m_ptGame, UNIT_OBJECT);
        const HUNIT hWalker = Walker();
        ASSERT_NE(hWalker, nullptr);
        A3Q7NpcReachedPoint(m_ptGame, hWalker);
        NextDrawOdd(bOdd);
        RunTimers(4);
        EXPECT_EQ(Objects(OBJECT_ASH_MARKER), bOdd ? 7u : 8u) << bOdd;
    }
}

TEST_F(A3Q7Test, AFirstPlayerWhoHadTheArrivalKeepsTheWalkerAway)
{
    const HUNIT hPlayer = Act3Player();
    SetFlag(hPlayer, QUESTINDEX_A3_WALKER, 0);
    QUESTSFreeGame(m_ptGame);
    QUESTSInitGame(m_ptGame);
    QUESTSPlayerEnterGame(m_ptGame, hPlayer, 0);
    EXPECT_TRUE(GameFlag(QUESTINDEX_A3_WALKER, 13));
    const size_t nRoom = RoomOf(LEVEL_SALLOW_FEN);
    const HUNIT hSpot = PlaceAt(UNIT_OBJECT, 373, nRoom, CentreOf(nRoom).nX - 4, CentreOf(nRoom).nY);
    InitObject(A3Q7ObjInitFunc43, hSpot);
    EXPECT_TRUE(Monsters(MONSTER_HARBOR_WALKER).empty());
}

} // namespace

} // namespace A3q7TestLocal
