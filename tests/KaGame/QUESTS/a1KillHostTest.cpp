// Act 1's kill quests as a client plays them in host games on the bundled
// tables: for several seeds the levels' own rooms place the quests' bosses,
// each linked to its quest; a new character takes quest 1 from the herbwife,
// clears the populated level 8 with his own attacks and takes his reward, and
// the save he leaves with carries it.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "KaCommon/DATATBLS/DataTbls.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/Stats/Stats.h"
#include "KaGame/MONSTER/MonsterServices.h"
#include "KaGame/QUESTS/QuestsInternal.h"
#include "tests/KaGame/QUESTS/QuestHostFixture.h"

// The file's own names, kept apart from other test files compiled in the same batch.
namespace A1KillHostTestLocal
{

namespace
{

constexpr uint8_t kLeftSkillOnUnit = 6;
constexpr uint16_t kQuest1Offer = 64;
constexpr uint16_t kQuest1Reward = 76;
constexpr int32_t kTracker = 150;
constexpr uint16_t kQuest2Offer = 81;
constexpr uint16_t kQuest2Reward = 92;

struct SPOINT
{
    int32_t nX;
    int32_t nY;
};

struct SFOE
{
    uint32_t dwId = 0;
    int32_t nDistance = 0;
    int32_t nX = 0;
    int32_t nY = 0;
};

class A1KillHostTest : public katest::QuestHostFixture
{
protected:
    // The monster standing in the level that is of the class, or, with a
    // superunique index, that superunique; 0 when none.
    uint32_t FindBoss(LEVELID eLevelId, int32_t nClass, int32_t nSuperUnique, int32_t* pnQuest)
    {
        uint32_t dwId = 0;
        WithGame(
            [&](SGAMEDATA* ptGame, HUNIT)
            {
                for (int32_t nList = 0; nList < GAME_UNIT_BUCKETS; ++nList)
                {
                    for (HUNIT hUnit = ptGame->ptUnitLists[UNIT_MONSTER][nList]; hUnit != nullptr;
                         hUnit = SUnitGetNextUnit(hUnit))
                    {
                        const bool bMatch = nSuperUnique >= 0
                                                ? MonsterGetSuperUniqueIdIfSet(hUnit) == nSuperUnique
                                                : UnitGetClass(hUnit) == nClass;
                        if (bMatch && UnitGetRoom(hUnit) != nullptr &&
                            DungeonGetRoomLevelId(UnitGetRoom(hUnit)) == eLevelId)
                        {
                            dwId = UnitGetId(hUnit);
                            *pnQuest = hUnit->ptQuestLinks != nullptr ? hUnit->ptQuestLinks->pQuest->Id : -1;
                        }
                    }
                }
            });
        return dwId;
    }

    // The nearest living hostile monster of the level.
    SFOE NearestFoe(LEVELID eLevelId)
    {
        SFOE tFoe;
        WithGame(
            [&](SGAMEDATA* ptGame, HUNIT hPlayer)
            {
                for (int32_t nList = 0; nList < GAME_UNIT_BUCKETS; ++nList)
                {
                    for (HUNIT hUnit = ptGame->ptUnitLists[UNIT_MONSTER][nList]; hUnit != nullptr;
                         hUnit = SUnitGetNextUnit(hUnit))
                    {
                        if (UnitGetRoom(hUnit) == nullptr ||
                            DungeonGetRoomLevelId(UnitGetRoom(hUnit)) != eLevelId || SUnitIsDead(hUnit) ||
                            StatsGetUnitStat(hUnit, STAT_ALIGNMENT, 0) != 0)
                        {
                            continue;
                        }
                        const int32_t nDistance =
                            std::max(std::abs(UnitGetPosX(hUnit) - UnitGetPosX(hPlayer)),
                                     std::abs(UnitGetPosY(hUnit) - UnitGetPosY(hPlayer)));
                        if (tFoe.dwId == 0 || nDistance < tFoe.nDistance)
                        {
                            tFoe = {UnitGetId(hUnit), nDistance, UnitGetPosX(hUnit), UnitGetPosY(hUnit)};
                        }
                    }
                }
            });
        return tFoe;
    }

    // The level's rooms: their rectangles (in subtiles) and the rooms each
    // opens into.
    struct SROOMNODE
    {
        int32_t nX;
        int32_t nY;
        int32_t nWidth;
        int32_t nHeight;
        std::vector<size_t> vOpen;
    };
    std::vector<SROOMNODE> LevelRooms(LEVELID eLevelId)
    {
        std::vector<SROOMNODE> vRooms;
        WithGame(
            [&](SGAMEDATA* ptGame, HUNIT)
            {
                SDRLGLEVEL* ptLevel =
                    DrlgGetLevel(DungeonGetActDrlg(ptGame->ptAct[DrlgGetActNum(eLevelId)]), eLevelId);
                std::vector<const SDRLGROOM*> vDrlgRooms;
                for (SDRLGROOM* ptRoom = ptLevel != nullptr ? ptLevel->ptRoomFirst : nullptr;
                     ptRoom != nullptr; ptRoom = ptRoom->ptNextRoom)
                {
                    vDrlgRooms.push_back(ptRoom);
                    vRooms.push_back({ptRoom->tTileRect.nX * 5,
                                      ptRoom->tTileRect.nY * 5,
                                      ptRoom->tTileRect.nWidth * 5,
                                      ptRoom->tTileRect.nHeight * 5,
                                      {}});
                }
                for (size_t nRoom = 0; nRoom < vDrlgRooms.size(); ++nRoom)
                {
                    for (const SDRLGLINK* ptLink = vDrlgRooms[nRoom]->ptLinkFirst; ptLink != nullptr;
                         ptLink = ptLink->ptNext)
                    {
                        const auto itOther = std::find(vDrlgRooms.begin(), vDrlgRooms.end(), ptLink->ptOther);
                        if (ptLink->bRoomLink && itOther != vDrlgRooms.end())
                        {
                            vRooms[nRoom].vOpen.push_back(static_cast<size_t>(itOther - vDrlgRooms.begin()));
                        }
                    }
                }
            });
        return vRooms;
    }
    static SPOINT Centre(const SROOMNODE& rtRoom)
    {
        return {rtRoom.nX + rtRoom.nWidth / 2, rtRoom.nY + rtRoom.nHeight / 2};
    }
    static size_t RoomAt(const std::vector<SROOMNODE>& vRooms, SPOINT tAt)
    {
        for (size_t nRoom = 0; nRoom < vRooms.size(); ++nRoom)
        {
            const SROOMNODE& rtRoom = vRooms[nRoom];
            if (tAt.nX >= rtRoom.nX && tAt.nX < rtRoom.nX + rtRoom.nWidth && tAt.nY >= rtRoom.nY &&
                tAt.nY < rtRoom.nY + rtRoom.nHeight)
            {
                return nRoom;
            }
        }
        return vRooms.size();
    }
    // The first room on the way from the room toward the nearest room the
    // test wants (breadth first through the open sides); the size when none
    // can be reached.
    static size_t NextRoomToward(const std::vector<SROOMNODE>& vRooms, size_t nFrom,
                                 const std::function<bool(size_t)>& fnWanted)
    {
        std::vector<size_t> vCameFrom(vRooms.size(), vRooms.size());
        std::deque<size_t> vQueue{nFrom};
        vCameFrom[nFrom] = nFrom;
        while (!vQueue.empty())
        {
            const size_t nRoom = vQueue.front();
            vQueue.pop_front();
            if (fnWanted(nRoom))
            {
                size_t nStep = nRoom;
                while (vCameFrom[nStep] != nFrom && nStep != nFrom)
                {
                    nStep = vCameFrom[nStep];
                }
                return nStep;
            }
            for (const size_t nNext : vRooms[nRoom].vOpen)
            {
                if (vCameFrom[nNext] == vRooms.size())
                {
                    vCameFrom[nNext] = nRoom;
                    vQueue.push_back(nNext);
                }
            }
        }
        return vRooms.size();
    }

    SPOINT PlayerAt()
    {
        SPOINT tAt{};
        WithGame([&](SGAMEDATA*, HUNIT hPlayer) { tAt = {UnitGetPosX(hPlayer), UnitGetPosY(hPlayer)}; });
        return tAt;
    }
    SPOINT MonsterAt(uint32_t dwId)
    {
        SPOINT tAt{};
        WithGame(
            [&](SGAMEDATA* ptGame, HUNIT)
            {
                if (HUNIT hUnit = SUnitFindUnit(ptGame, UNIT_MONSTER, dwId))
                {
                    tAt = {UnitGetPosX(hUnit), UnitGetPosY(hUnit)};
                }
            });
        return tAt;
    }

    // The client runs a stretch toward the point.
    void RunToward(SPOINT tTo)
    {
        const SPOINT tAt = PlayerAt();
        katest::SendRunToward(m_dwClient, tAt.nX, tAt.nY, tTo.nX, tTo.nY);
        Step(8);
    }

    // A seasoned fighter: the act's monsters fall to a blow or two.
    void Toughen()
    {
        WithGame(
            [&](SGAMEDATA*, HUNIT hPlayer)
            {
                StatsSetUnitStat(hPlayer, STAT_LEVEL, 30, 0);
                StatsSetUnitStat(hPlayer, STAT_MAX_LIFE, 50000 << 8, 0);
                StatsSetUnitStat(hPlayer, STAT_LIFE, 50000 << 8, 0);
                StatsSetUnitStat(hPlayer, STAT_ATTACK_RATING, 5000, 0);
                StatsSetUnitStat(hPlayer, STAT_MIN_DAMAGE, 300, 0);
                StatsSetUnitStat(hPlayer, STAT_MAX_DAMAGE, 400, 0);
            });
    }
    // One turn of a long fight: the client's heartbeat, as it sends one now
    // and then, and the player's potions, which keep him standing.
    void KeepGoing()
    {
        katest::SendSystem(m_dwClient, katest::SysPing(GetTickCount(), 0));
        SrvPumpNetwork();
        WithGame([&](SGAMEDATA*, HUNIT hPlayer)
                 { StatsSetUnitStat(hPlayer, STAT_LIFE, StatsGetUnitStat(hPlayer, STAT_MAX_LIFE, 0), 0); });
    }
    // The client runs up to the monster and strikes at it until it dies;
    // true when it did.
    bool Slay(uint32_t dwFoe, int nTurns)
    {
        for (int nTurn = 0; nTurn < nTurns; ++nTurn)
        {
            KeepGoing();
            bool bDead = true;
            int32_t nDistance = 0;
            WithGame(
                [&](SGAMEDATA* ptGame, HUNIT hPlayer)
                {
                    HUNIT hFoe = SUnitFindUnit(ptGame, UNIT_MONSTER, dwFoe);
                    bDead = hFoe == nullptr || SUnitIsDead(hFoe);
                    nDistance = hFoe != nullptr ? std::max(std::abs(UnitGetPosX(hFoe) - UnitGetPosX(hPlayer)),
                                                           std::abs(UnitGetPosY(hFoe) - UnitGetPosY(hPlayer)))
                                                : 0;
                });
            if (bDead)
            {
                return true;
            }
            if (nDistance > 15)
            {
                RunToward(MonsterAt(dwFoe));
            }
            else
            {
                SendUnitCommand(kLeftSkillOnUnit, UNIT_MONSTER, dwFoe);
                Step(12);
            }
        }
        return false;
    }

    // The player's client walks the level's rooms through their open sides,
    // round after round (rooms left behind keep their monsters until a player
    // comes back), and strikes at the hostile monsters it meets, until the
    // quest's flag 13 comes or the turns run out.
    void ClearLevel(LEVELID eLevelId, int32_t nQuest, int nTurns)
    {
        const std::vector<SROOMNODE> vRooms = LevelRooms(eLevelId);
        const size_t nStart = RoomAt(vRooms, PlayerAt());
        ASSERT_LT(nStart, vRooms.size());
        // A round: every room in the order a walk through the maze meets it.
        std::vector<size_t> vRound;
        std::vector<bool> vSeen(vRooms.size(), false);
        const std::function<void(size_t)> fnVisit = [&](size_t nRoom)
        {
            vSeen[nRoom] = true;
            vRound.push_back(nRoom);
            for (const size_t nOpen : vRooms[nRoom].vOpen)
            {
                if (!vSeen[nOpen])
                {
                    fnVisit(nOpen);
                    vRound.push_back(nRoom);
                }
            }
        };
        fnVisit(nStart);
        size_t nStep = 0;
        int nStuck = 0;
        std::map<uint32_t, int> mStrikes;    // by foe
        std::map<uint32_t, int> mApproaches; // by foe
        SPOINT tLast{-1, -1};
        for (int nTurn = 0; nTurn < nTurns && !Flag(nQuest, 13); ++nTurn)
        {
            KeepGoing();
            const SPOINT tAt = PlayerAt();
            const size_t nHere = RoomAt(vRooms, tAt);
            const SFOE tFoe = NearestFoe(eLevelId);
            if (tFoe.dwId != 0 && tFoe.nDistance < 20 && mStrikes[tFoe.dwId] < 12)
            {
                ++mStrikes[tFoe.dwId];
                SendUnitCommand(kLeftSkillOnUnit, UNIT_MONSTER, tFoe.dwId);
                Step(12);
                continue;
            }
            // A foe that stays put a little further off: run up to it.
            if (tFoe.dwId != 0 && tFoe.nDistance < 60 && mApproaches[tFoe.dwId] < 16)
            {
                ++mApproaches[tFoe.dwId];
                RunToward({tFoe.nX, tFoe.nY});
                continue;
            }
            if (nHere == vRooms.size())
            {
                Step(5);
                continue;
            }
            const size_t nGoal = vRound[nStep % vRound.size()];
            if (nHere == nGoal || nStuck > 4)
            {
                ++nStep;
                nStuck = 0;
                mStrikes.clear();
                mApproaches.clear();
                continue;
            }
            const size_t nNext = NextRoomToward(vRooms, nHere, [&](size_t nRoom) { return nRoom == nGoal; });
            // Stuck against a wall: back to the middle of this room first.
            const bool bStuck = tAt.nX == tLast.nX && tAt.nY == tLast.nY;
            nStuck = bStuck ? nStuck + 1 : 0;
            RunToward(bStuck || nNext == vRooms.size() ? Centre(vRooms[nHere]) : Centre(vRooms[nNext]));
            tLast = tAt;
        }
    }
};

TEST_F(A1KillHostTest, EachKillQuestsBossStandsInItsLevelForEverySeed)
{
    const struct
    {
        LEVELID eLevelId;
        int32_t nFirstDef; // the lvlprest rows of the boss's room
        int32_t nLastDef;
        int32_t nClass;       // or -1 with a superunique index
        int32_t nSuperUnique; // the row whose index it is, -1 for a class
        int32_t nQuest;
    } atBosses[] = {
        {17, 108, 108, 267, -1, 2},
        {25, 1095, 1098, -1, sgtDataTables.pwSuperUniqueLookup[SUPERUNIQUE_WARDEN_06], 5},
        {37, 1240, 1243, 156, -1, 6},
    };
    for (const int32_t nSeed : {4242, 17, 90210})
    {
        FixSeed(nSeed);
        for (const auto& rtBoss : atBosses)
        {
            SCOPED_TRACE(testing::Message() << "seed " << nSeed << ", level " << rtBoss.eLevelId);
            Enter(m_tHost.CreateGame("Bosses"), "Hunter");
            ASSERT_TRUE(WarpTo(rtBoss.eLevelId));
            ASSERT_TRUE(WarpIntoQuestRoom(rtBoss.eLevelId, rtBoss.nFirstDef, rtBoss.nLastDef, 20, 20));
            int32_t nQuest = -1;
            EXPECT_NE(FindBoss(rtBoss.eLevelId, rtBoss.nClass, rtBoss.nSuperUnique, &nQuest), 0u);
            EXPECT_EQ(nQuest, rtBoss.nQuest) << "linked to its quest";
            Leave();
        }
    }
}

// Quest 1 from the offer to the reward, through the client's commands: the
// herbwife's word, the trip to level 8 (the way a client's warp takes him),
// the player's own strikes until the level is cleared, the trip home and the
// reward's word.
TEST_F(A1KillHostTest, ANewCharacterClearsLevel8AndTakesTheReward)
{
    m_eLoudLevel = LEVEL_MURKWATER_MARSH;
    FixSeed(4242);
    KeepSaves();
    std::unique_ptr<katest::ScriptedClient> pClient;
    JoinGame("Clearing", "Clearer", &pClient);
    Toughen();
    int32_t nPoints = 0;
    WithGame([&](SGAMEDATA*, HUNIT hPlayer)
             { nPoints = StatsGetUnitBaseStat(hPlayer, STAT_UNSPENT_SKILL_POINTS, 0); });

    uint32_t dwHerbwife = 0;
    ASSERT_TRUE(TalkTo(MONSTER_HERBWIFE, LEVEL_HEARTHOLD, &dwHerbwife));
    Say(dwHerbwife, kQuest1Offer);
    ASSERT_EQ(QuestState(1), 2) << "accepted";

    ASSERT_TRUE(WarpTo(LEVEL_MURKWATER_MARSH));
    EXPECT_EQ(QuestState(1), 3) << "out in level 8";
    ClearLevel(LEVEL_MURKWATER_MARSH, 1, 3000);
    ASSERT_TRUE(Flag(1, 13)) << "credited with the clearing";
    EXPECT_TRUE(Flag(1, 1));
    EXPECT_EQ(QuestState(1), 4);

    ASSERT_TRUE(WarpTo(LEVEL_HEARTHOLD));
    ASSERT_TRUE(TalkTo(MONSTER_HERBWIFE, LEVEL_HEARTHOLD, &dwHerbwife)) << "the herbwife is still in town";
    Say(dwHerbwife, kQuest1Reward);
    EXPECT_TRUE(Flag(1, 0)) << "rewarded";
    EXPECT_FALSE(Flag(1, 1));
    EXPECT_EQ(QuestState(1), 5);
    WithGame([&](SGAMEDATA*, HUNIT hPlayer)
             { EXPECT_EQ(StatsGetUnitBaseStat(hPlayer, STAT_UNSPENT_SKILL_POINTS, 0), nPoints + 1); });

    pClient->Leave();
    SrvPumpNetwork();
    Step(5);
    ASSERT_FALSE(m_vSaves.empty());
    Enter(m_tHost.CreateGame("After"), "Clearer", m_vSaves.back());
    EXPECT_TRUE(Flag(1, 0)) << "the save carries the finished quest";
    EXPECT_FALSE(Flag(1, 1));
    Leave();
}

// Quest 2 for a character who finished quest 1 in an earlier game: the
// chain opens it, the tracker's word, the trip to level 17, the client's own
// strikes at the drowned matron in the stone circle, the trip home and the
// reward's word; the save he leaves with carries it.
TEST_F(A1KillHostTest, AHunterPastQuestOneSlaysTheMatronOfLevel17AndTakesTheReward)
{
    FixSeed(4242);
    KeepSaves();
    Enter(m_tHost.CreateGame("Before"), "Tracker");
    SetFlag(1, 0);
    Leave();
    ASSERT_FALSE(m_vSaves.empty());
    Enter(m_tHost.CreateGame("Matron"), "Tracker", m_vSaves.back());
    ASSERT_EQ(QuestState(2), 1) << "the chain opened quest 2";
    Toughen();

    uint32_t dwTracker = 0;
    ASSERT_TRUE(TalkTo(kTracker, LEVEL_HEARTHOLD, &dwTracker));
    Say(dwTracker, kQuest2Offer);
    ASSERT_EQ(QuestState(2), 2) << "accepted";

    ASSERT_TRUE(WarpTo(LEVEL_DROWNED_CATACOMBS));
    EXPECT_EQ(QuestState(2), 3);
    ASSERT_TRUE(WarpIntoQuestRoom(LEVEL_DROWNED_CATACOMBS, 108, 108, 20, 24)) << "beside the stone circle";
    int32_t nQuest = -1;
    const uint32_t dwMatron = FindBoss(LEVEL_DROWNED_CATACOMBS, MONSTER_DROWNED_MATRON, -1, &nQuest);
    ASSERT_NE(dwMatron, 0u);
    ASSERT_TRUE(Slay(dwMatron, 300));
    Step(5);
    EXPECT_TRUE(Flag(2, 13)) << "credited beside the kill";
    EXPECT_TRUE(Flag(2, 1));
    EXPECT_EQ(QuestState(2), 4);

    ASSERT_TRUE(WarpTo(LEVEL_HEARTHOLD));
    // By the herbwife's (the way from the town's edge to the tracker runs
    // past her house), then up to the tracker.
    ASSERT_TRUE(WalkUpTo(UNIT_MONSTER, FindUnit(UNIT_MONSTER, MONSTER_HERBWIFE, LEVEL_HEARTHOLD)));
    ASSERT_TRUE(TalkTo(kTracker, LEVEL_HEARTHOLD, &dwTracker));
    Say(dwTracker, kQuest2Reward);
    EXPECT_TRUE(Flag(2, 0)) << "rewarded";
    EXPECT_FALSE(Flag(2, 1));
    EXPECT_EQ(QuestState(2), 5);
    Leave();
    Enter(m_tHost.CreateGame("After"), "Tracker", m_vSaves.back());
    EXPECT_TRUE(Flag(2, 0)) << "the save carries the finished quest";
    Leave();
}

} // namespace

} // namespace A1KillHostTestLocal
