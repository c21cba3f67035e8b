// Quest 36 of act 5: level 132 closed until the AI frees the way, the last
// kill (credit, gold per credited player, the save after the raiser, the
// missile), the healer's objects once, and the final warp home.
#include <gtest/gtest.h>

#include <algorithm>

#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/MISSILES/Missile.h"
#include "KaGame/OBJECTS/ObjectServices.h"
#include "KaGame/QUESTS/QuestsServices.h"
#include "tests/KaGame/QUESTS/Act5Fixture.h"

// The file's own names, kept apart from other test files compiled in the same batch.
namespace A5q6TestLocal
{

namespace
{

// Each test sets up players and units through the Act5Fixture helpers, then drives the
// QUESTID_A5_LAST record through the quest services: the entry check, the raiser, the kill hook,
// the healer's talk and the warp object's handlers. Results are read from the record's state and
// status, the players' quest flags, the game's unit lists and the clients' command queues. Count
// and Sent are the shared readers, one walking unit buckets and the other taking a client's queue.
// Because the tests share one quest record per game, the order of steps within a test is part of
// what it checks.
constexpr int32_t kLast = 132;
constexpr uint32_t kGold = KaCode("gld ");

class A5Q6Test : public katest::Act5Fixture
{
protected:
    // OBJECT_ASH_MARKER serves as a level id here, not as an object class. The tests pass the same
    // constant to RoomOf, Act5Player and the entry check, so it has to stay one of the fixture's
    // levels.
    A5Q6Test() : Act5Fixture({LEVEL_FROSTHOLD, OBJECT_ASH_MARKER, kLast}) {}

    // The units of the class in the game's table (objects 2, missiles 4).
    static constexpr int32_t kObjects = 2;
    static constexpr int32_t kMissiles = 4;
    // The units of one table are spread over GAME_UNIT_BUCKETS chains, so every chain is walked.
    // nTable indexes ptUnitLists directly and must be a valid table number.
    int32_t Count(int32_t nTable, int32_t nClass) const
    {
        int32_t nCount = 0;
        for (int32_t nList = 0; nList < GAME_UNIT_BUCKETS; ++nList)
        {
            for (HUNIT hUnit = m_ptGame->ptUnitLists[nTable][nList]; hUnit != nullptr;
                 hUnit = SUnitGetNextUnit(hUnit))
            {
                nCount += UnitGetClass(hUnit) == nClass ? 1 : 0;
            }
        }
        return nCount;
    }
    // This takes the commands out of the client's queue, so one call uses up what it looked at.
    // Only the id and the byte after it are compared, and a command of a single byte never
    // matches.
    static bool Sent(SCLIENT* ptClient, uint8_t bId, uint8_t bFirst)
    {
        for (const katest::ServerCommand& tCommand : katest::TakeQueuedCommands(ptClient, nullptr))
        {
            if (tCommand[0] == bId && tCommand.size() > 1 && tCommand[1] == bFirst)
            {
                return true;
            }
        }
        return false;
    }
};

TEST_F(A5Q6Test, TheLastLevelOpensOnlyOnceTheWayIsFree)
{
    // The same tile is used twice, so the quest's progress is the only thing that can change the
    // outcome.
    const HUNIT hTile = WarpBetween(Room(RoomOf(OBJECT_ASH_MARKER)), Room(RoomOf(kLast)));
    const HUNIT hPlayer = Act5Player(OBJECT_ASH_MARKER);
    EXPECT_TRUE(QUESTSIsLevelEntryBlocked(m_ptGame, hPlayer, OBJECT_ASH_MARKER, kLast));
    SUnitUseWarpTile(m_ptGame, hPlayer, hTile);
    EXPECT_EQ(LevelOf(hPlayer), OBJECT_ASH_MARKER) << "closed";
    // State 2 is where a won ritual quest leaves this record; it is set by hand to skip that
    // chain.
    Quest(QUESTID_A5_LAST)->bState = 2;
    A5Q6AiRaiseStatus(m_ptGame);
    EXPECT_EQ(Quest(QUESTID_A5_LAST)->bStatus, 3);
    EXPECT_FALSE(QUESTSIsLevelEntryBlocked(m_ptGame, hPlayer, OBJECT_ASH_MARKER, kLast));
    SUnitUseWarpTile(m_ptGame, hPlayer, hTile);
    EXPECT_EQ(LevelOf(hPlayer), kLast);
}

TEST_F(A5Q6Test, TheKillPaysEachCreditedPlayerAndSavesAfterTheRaiser)
{
    SetDifficulty(2);
    RemakeQuests();
    // The record is fetched after the quests are remade, so that it belongs to the new set and not
    // the one before the difficulty changed.
    SQUESTINFO* pQuest = Quest(QUESTID_A5_LAST);
    std::vector<HUNIT> vIn;
    for (int32_t i = 0; i < 3; ++i)
    {
        vIn.push_back(Act5Player(kLast));
    }
    const HUNIT hAway = Act5Player(LEVEL_FROSTHOLD);
    const HUNIT hMember = Act5Player(OBJECT_ASH_MARKER);
    // The member is outside the last level and gets credit only through the killer's party, while
    // hAway has neither link and ends with flag 14 alone.
    Party({vIn[0], hMember});
    const int32_t nMissiles = Count(kMissiles, MISSILE_LAST_LIGHT);
    QUESTSMonsterKilled(m_ptGame, Linked(36, MONSTER_THRALL, kLast), vIn[0]);
    EXPECT_EQ(pQuest->bState, 5);
    for (const HUNIT hPlayer : {vIn[0], vIn[1], vIn[2], hMember})
    {
        EXPECT_TRUE(Flag(hPlayer, QUESTINDEX_A5_LAST, 0));
        EXPECT_TRUE(Flag(hPlayer, QUESTINDEX_A5_LAST, 13));
    }
    EXPECT_TRUE(Flag(hAway, QUESTINDEX_A5_LAST, 14));
    const std::vector<HUNIT> vGold = Items(kGold);
    // Four players are credited but three piles drop: the party member in the other level earns
    // the flags and no gold.
    ASSERT_EQ(vGold.size(), 3u) << "one pile per player credited in the level";
    for (const HUNIT hPile : vGold)
    {
        const int32_t nAmount = StatsGetUnitBaseStat(hPile, STAT_GOLD, 0);
        EXPECT_GE(nAmount, 13500);
        EXPECT_LE(nAmount, 14999);
    }
    EXPECT_EQ(Count(kMissiles, MISSILE_LAST_LIGHT), nMissiles + 1);
    EXPECT_EQ(QUESTSTakeGameRequests(m_ptGame), QUEST_REQUEST_SAVE_ALL)
        << "saved by the frame after the raiser";
}

TEST_F(A5Q6Test, AKillWithoutAKillerCreditsNobodyButEndsTheQuest)
{
    SQUESTINFO* pQuest = Quest(QUESTID_A5_LAST);
    const HUNIT hPlayer = Act5Player(kLast);
    const int32_t nMissiles = Count(kMissiles, MISSILE_LAST_LIGHT);
    // With no killer, a player standing in the level gets neither credit nor gold and no save is
    // asked for, yet the state and the missile come as usual.
    QUESTSMonsterKilled(m_ptGame, Linked(36, MONSTER_THRALL, kLast), nullptr);
    EXPECT_EQ(pQuest->bState, 5);
    EXPECT_FALSE(Flag(hPlayer, QUESTINDEX_A5_LAST, 13));
    EXPECT_TRUE(Items(kGold).empty());
    EXPECT_EQ(QUESTSTakeGameRequests(m_ptGame), 0u);
    EXPECT_EQ(Count(kMissiles, MISSILE_LAST_LIGHT), nMissiles + 1);
}

TEST_F(A5Q6Test, TheHealerOpensAnObjectBesideEachPlayerInTheLevelOnce)
{
    const HUNIT hHealer = Place(UNIT_MONSTER, MONSTER_ICE_WANDERER, RoomOf(kLast));
    const HUNIT hFirst = Act5Player(kLast);
    // Two players in the last level and one outside it make two gates, not three; the second talk
    // must leave that number alone.
    Act5Player(kLast);
    Act5Player(OBJECT_ASH_MARKER);
    SetFlag(hFirst, QUESTINDEX_A5_LAST, 0);
    SetFlag(hFirst, QUESTINDEX_A5_LAST, 13);
    Talk(hFirst, hHealer);
    EndTalk(hFirst, hHealer);
    EXPECT_EQ(Count(kObjects, OBJECT_HEALER_GATE), 2);
    Talk(hFirst, hHealer);
    EndTalk(hFirst, hHealer);
    EXPECT_EQ(Count(kObjects, OBJECT_HEALER_GATE), 2);
}

TEST_F(A5Q6Test, TheFinalWarpTakesACreditedPlayerHomeWithTheEndsCode)
{
    SCLIENT* ptClient = nullptr;
    const HUNIT hPlayer = Act5Player(kLast, 0, &ptClient);
    SCLIENT* ptBusyClient = nullptr;
    const HUNIT hBusy = Act5Player(kLast, 0, &ptBusyClient);
    const HUNIT hOther = Act5Player(kLast);
    // The init and operate handlers are called directly on the placed object, so its class does
    // not select them.
    const HUNIT hWarp = Place(UNIT_OBJECT, OBJECT_OAK_DOOR, RoomOf(kLast));
    SOBJECTINITPARAM tInit = InitRequest(hWarp);
    A5Q6ObjInitFunc77(&tInit);
    for (const HUNIT hCredited : {hPlayer, hBusy})
    {
        SetFlag(hCredited, QUESTINDEX_A5_LAST, 0);
        SetFlag(hCredited, QUESTINDEX_A5_LAST, 13);
    }
    // A player already busy still goes home, but gets neither the end's command nor flag 10.
    UnitGetPlayerInfo(hBusy)->bBusy = 1;
    // Commands queued while the players were set up are dropped, so that Sent sees only what
    // operating the warp adds.
    katest::TakeQueuedCommands(ptClient, nullptr);
    katest::TakeQueuedCommands(ptBusyClient, nullptr);

    SOBJECTPARAM tOther = OperateRequest(hWarp, hOther);
    // The handler returns 1 for a refused player too; the refusal shows in the event code and the
    // unchanged level.
    EXPECT_EQ(A5Q6ObjOperateFunc72(&tOther), 1);
    EXPECT_EQ(hOther->wEventCode, 19) << "not credited";
    EXPECT_EQ(LevelOf(hOther), kLast);

    SOBJECTPARAM tParam = OperateRequest(hWarp, hPlayer);
    EXPECT_EQ(A5Q6ObjOperateFunc72(&tParam), 1);
    EXPECT_EQ(LevelOf(hPlayer), LEVEL_FROSTHOLD);
    EXPECT_TRUE(Sent(ptClient, 0x61, 7));
    EXPECT_TRUE(Flag(hPlayer, QUESTINDEX_A5_LAST, 10));
    EXPECT_EQ(UnitGetPlayerInfo(hPlayer)->bBusy, 1);
    EXPECT_EQ(QUESTSTakeGameRequests(m_ptGame), QUEST_REQUEST_SAVE_ALL);

    SOBJECTPARAM tBusy = OperateRequest(hWarp, hBusy);
    A5Q6ObjOperateFunc72(&tBusy);
    EXPECT_EQ(LevelOf(hBusy), LEVEL_FROSTHOLD);
    EXPECT_FALSE(Sent(ptBusyClient, 0x61, 7));
    EXPECT_FALSE(Flag(hBusy, QUESTINDEX_A5_LAST, 10));
    EXPECT_EQ(QUESTSTakeGameRequests(m_ptGame), QUEST_REQUEST_SAVE_ALL);
}

} // namespace

} // namespace A5q6TestLocal
