// Room activation over hand-built levels: ring counters against a fresh count
// of near-room chains on random room graphs, statuses and their lists, active
// rooms built at ring 1 and released, one-shot references, the town release
// rule and the lazy build of a client.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <map>
#include <memory>
#include <random>
#include <set>

#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DRLG/Activate.h"
#include "KaCommon/DRLG/DrlgRoom.h"
#include "KaCommon/DUNGEON/Dungeon.h"
#include "support/KaDrlg.h"
#include "tests/KaCommon/DRLG/DrlgActFixture.h"

// The file's own names, kept apart from other test files compiled in the same batch.
namespace ActivateTestLocal
{

namespace
{

// Handed to AddRoomGrid by each test here. The tests that look a room up by tile step one tile in
// from its corner, so a room has to be wider than one tile.
constexpr int32_t kRoomSize = 8;

using RINGS = std::array<int32_t, DRLGROOM_RINGS>;

// Hand-made tile records stay in the pool until the test ends.
class ActivateTest : public katest::DrlgActFixture
{
protected:
    void SetUp() override
    {
        DrlgActFixture::SetUp();
        m_tPool.AllowBlocksLeft();
    }

    // Not a plain getter: Act allocates a new act on each call and the fixture frees them at the
    // end. A test therefore calls this once per act and keeps the pointer, as a second call would
    // give it a different, untouched map.
    SDRLG* Drlg(BOOL bClient) { return DungeonGetActDrlg(Act(bClient)); }

    // The rooms listed in a ring's list, checking its links both ways.
    static std::vector<SDRLGROOM*> Listed(SDRLG* ptDrlg, int32_t nRing)
    {
        std::vector<SDRLGROOM*> vRooms;
        SDRLGROOM* ptSentinel = &ptDrlg->ptActivateList[nRing];
        // The list is a ring closed by a sentinel stored in ptActivateList itself. An empty list
        // is a sentinel that points at itself, so the loop body never runs, and the end of the
        // walk is the sentinel rather than null.
        for (SDRLGROOM* ptRoom = ptSentinel->ptStatusNext; ptRoom != ptSentinel;
             ptRoom = ptRoom->ptStatusNext)
        {
            // For the last room the next node is the sentinel, so this also checks that the
            // sentinel's back link names the tail.
            EXPECT_EQ(ptRoom->ptStatusNext->ptStatusPrev, ptRoom);
            vRooms.push_back(ptRoom);
        }
        return vRooms;
    }

    // Ring k of a room counts the chains of k near-room steps to it from
    // the rooms where clients stand; the status is the lowest ring counted,
    // and each ring's list holds exactly the rooms of that status.
    static void ExpectFreshCounts(SDRLG* ptDrlg, const std::vector<SDRLGROOM*>& vRooms,
                                  const std::vector<SDRLGROOM*>& vClients)
    {
        // Indexing a missing room inserts an array of zeros, so the sums below need no set-up and
        // a room that no chain reaches is later compared with zero in each ring.
        std::map<SDRLGROOM*, RINGS> tCounts;
        for (SDRLGROOM* ptClient : vClients)
        {
            // One chain of no steps. In a row where each room is near itself and its neighbours, a
            // client in room 4 gives ring 1 the counts 1, 1, 1 for rooms 3 to 5, and ring 2 the
            // counts 1, 2, 3, 2, 1 for rooms 2 to 6.
            std::map<SDRLGROOM*, int32_t> tChains = {{ptClient, 1}};
            for (int32_t nRing = 0; nRing < DRLGROOM_RINGS; ++nRing)
            {
                std::map<SDRLGROOM*, int32_t> tNext;
                for (const auto& [ptRoom, nChains] : tChains)
                {
                    // Counts are summed over clients, so two clients standing in the same room
                    // give it 2 in ring 0. Adding before the step outwards is what keeps ring 0 to
                    // the client's own room.
                    tCounts[ptRoom][static_cast<size_t>(nRing)] += nChains;
                    for (int32_t i = 0; i < ptRoom->nRoomsNear; ++i)
                    {
                        tNext[ptRoom->pptRoomsNear[i]] += nChains;
                    }
                }
                tChains = tNext;
            }
        }
        std::array<std::set<SDRLGROOM*>, DRLGROOM_RINGS> atExpected;
        for (SDRLGROOM* ptRoom : vRooms)
        {
            const RINGS tRings = tCounts[ptRoom];
            uint8_t bStatus = DRLGROOM_STATUS_NONE;
            // Runs from the outermost ring inwards so that the last non-zero counter to overwrite
            // bStatus is the lowest ring. Counters of 0, 1, 2, 6 set it to 3, then 2, then 1, and
            // the zero in ring 0 leaves it at 1.
            for (int32_t nRing = DRLGROOM_RINGS - 1; nRing >= 0; --nRing)
            {
                const auto i = static_cast<size_t>(nRing);
                EXPECT_EQ(ptRoom->wRingRefs[i], tRings[i]) << "ring " << nRing;
                bStatus = tRings[i] != 0 ? static_cast<uint8_t>(nRing) : bStatus;
            }
            EXPECT_EQ(ptRoom->bStatus, bStatus);
            if (bStatus < DRLGROOM_STATUS_NONE)
            {
                atExpected[bStatus].insert(ptRoom);
            }
        }
        for (int32_t nRing = 0; nRing < DRLGROOM_RINGS; ++nRing)
        {
            const std::vector<SDRLGROOM*> vListed = Listed(ptDrlg, nRing);
            // Comparing sets ignores the order of the list, which is not part of the rule. It also
            // means vRooms must include every room that may hold a status, since a listed room
            // outside it fails here.
            EXPECT_EQ(std::set<SDRLGROOM*>(vListed.begin(), vListed.end()),
                      atExpected[static_cast<size_t>(nRing)]);
            // A set swallows repeats, so a room linked into the list twice shows up only in the
            // length.
            EXPECT_EQ(vListed.size(), atExpected[static_cast<size_t>(nRing)].size()) << "listed once";
        }
    }

    // Flattens the ring counters and status of each room into one vector for a single comparison.
    // Two snapshots can be compared only if they were taken over the same rooms in the same order.
    static std::vector<uint16_t> AllCounters(const std::vector<SDRLGROOM*>& vRooms)
    {
        std::vector<uint16_t> vCounters;
        for (const SDRLGROOM* ptRoom : vRooms)
        {
            vCounters.insert(vCounters.end(), std::begin(ptRoom->wRingRefs), std::end(ptRoom->wRingRefs));
            vCounters.push_back(ptRoom->bStatus);
        }
        return vCounters;
    }
};

TEST_F(ActivateTest, AClientEnteringRaisesThreeRingsAndBuildsTheFirst)
{
    SDRLG* ptDrlg = Drlg(0);
    SDRLGLEVEL* ptField = DrlgGetLevel(ptDrlg, LEVEL_THORNFIELD);
    // Nine rooms with the client in the middle leave four on each side. Rooms 0 and 8 are four
    // steps away, one beyond the last ring, so the test sees both sides of each limit.
    const std::vector<SDRLGROOM*> vRooms = katest::AddRoomGrid(ptField, 9, 1, kRoomSize);
    SDRLGROOM* ptCentre = vRooms[4];
    // A null first room is a client that stood nowhere before, and a null second room is one that
    // leaves the map.
    DrlgActivateChangeRoom(nullptr, ptCentre);
    ExpectFreshCounts(ptDrlg, vRooms, {ptCentre});
    for (size_t i = 0; i < vRooms.size(); ++i)
    {
        // The indices are unsigned, so the smaller is taken from the larger to avoid wrapping.
        // Room 1 gives 4 - 1 = 3: its tiles are loaded, but it has no active room.
        const size_t nSteps = i > 4 ? i - 4 : 4 - i;
        EXPECT_EQ(vRooms[i]->hRoom != nullptr, nSteps <= 1) << "active rooms within one step, room " << i;
        EXPECT_EQ((vRooms[i]->dwFlags & DRLGROOM_FLAG_TILES_LOADED) != 0, nSteps <= 3) << i;
    }
    EXPECT_EQ(ptCentre->wRingRefs[0], 1);
    EXPECT_EQ(ptDrlg->nRoomsBuilt, 3);
    EXPECT_EQ(ptDrlg->nBuildCountdown, DRLG_BUILD_COUNTDOWN_SERVER);

    // The rooms near the client, the client's own room first.
    std::vector<HROOM> vWalked;
    for (HROOM hRoom = DrlgGetFirstRingRoom(ptDrlg); hRoom != nullptr;
         hRoom = DrlgGetNextRingRoom(ptDrlg, hRoom))
    {
        vWalked.push_back(hRoom);
    }
    ASSERT_EQ(vWalked.size(), 3U);
    EXPECT_EQ(vWalked[0], ptCentre->hRoom);

    // Leaving the map: every status drops to 4, a server keeps its active rooms.
    DrlgActivateChangeRoom(ptCentre, nullptr);
    ExpectFreshCounts(ptDrlg, vRooms, {});
    EXPECT_NE(ptCentre->hRoom, nullptr);
    EXPECT_EQ(DrlgGetFirstRingRoom(ptDrlg), nullptr);
}

TEST_F(ActivateTest, AClientLetsRoomsGoAsSoonAsTheyLeaveTheRings)
{
    SDRLG* ptDrlg = Drlg(1);
    SDRLGLEVEL* ptField = DrlgGetLevel(ptDrlg, LEVEL_THORNFIELD);
    const std::vector<SDRLGROOM*> vRooms = katest::AddRoomGrid(ptField, 9, 1, kRoomSize);
    DrlgActivateChangeRoom(nullptr, vRooms[4]);
    EXPECT_EQ(vRooms[4]->hRoom->dwFlags, ROOM_FLAG_NOUPDATES) << "a client's rooms take no unit updates";
    // The step moves ring 1 from rooms 3, 4, 5 to rooms 4, 5, 6. Room 6 is built, while room 3
    // falls to ring 2 and stays active because it is still inside the rings.
    DrlgActivateChangeRoom(vRooms[4], vRooms[5]);
    EXPECT_NE(vRooms[3]->hRoom, nullptr) << "two steps away: kept";
    DrlgActivateChangeRoom(vRooms[5], nullptr);
    for (SDRLGROOM* ptRoom : vRooms)
    {
        EXPECT_EQ(ptRoom->hRoom, nullptr);
        EXPECT_EQ(ptRoom->dwFlags & DRLGROOM_FLAG_BUILT, 0U);
    }
    EXPECT_EQ(DungeonGetFirstRoom(ptDrlg->ptAct), nullptr);
    // Rooms 3, 4 and 5 from the first move and room 6 from the second, each released once.
    EXPECT_EQ(ptDrlg->nRoomsReleased, 4);
}

// Random symmetric room graphs, every room its own near room, several
// clients moving at random: the counters always match a fresh count, and a
// move there and back restores every counter and status.
TEST_F(ActivateTest, RingCountersMatchAFreshCountAfterAnyMoves)
{
    // A fixed seed makes each run draw the same graphs and moves, so a failure can be repeated.
    // Adding or removing a draw anywhere below changes everything drawn after it.
    std::mt19937 tRandom(20261214);
    for (const BOOL bClient : {0, 1})
    {
        for (int nGraph = 0; nGraph < 6; ++nGraph)
        {
            SDRLG* ptDrlg = Drlg(bClient);
            SDRLGLEVEL* ptField = DrlgGetLevel(ptDrlg, LEVEL_THORNFIELD);
            // Between 6 and 19 rooms.
            const int32_t nRooms = 6 + static_cast<int32_t>(tRandom() % 14);
            const std::vector<SDRLGROOM*> vRooms = katest::AddRoomGrid(ptField, nRooms, 1, kRoomSize);
            std::vector<std::vector<SDRLGROOM*>> vNear(vRooms.size());
            for (size_t i = 0; i < vRooms.size(); ++i)
            {
                vNear[i].push_back(vRooms[i]);
                for (size_t j = i + 1; j < vRooms.size(); ++j)
                {
                    // About one pair in four is linked, and both sides record it, which keeps the
                    // graph symmetric.
                    if (tRandom() % 4 == 0)
                    {
                        vNear[i].push_back(vRooms[j]);
                        vNear[j].push_back(vRooms[i]);
                    }
                }
            }
            for (size_t i = 0; i < vRooms.size(); ++i)
            {
                // The counters must not depend on where a room sits in its near list, nor on its
                // own entry coming first.
                std::shuffle(vNear[i].begin(), vNear[i].end(), tRandom);
                katest::SetNearRooms(vRooms[i], vNear[i]);
            }
            std::vector<SDRLGROOM*> vClients(3, nullptr);
            for (int nMove = 0; nMove < 40; ++nMove)
            {
                // A reference, so that storing ptTo at the end of the move updates this client's
                // entry in vClients. A null entry is a client off the map.
                SDRLGROOM*& ptWhere = vClients[tRandom() % vClients.size()];
                // One move in six leaves the map. The target may equal the room the client is
                // already in, or be null for a client already away, so moves that change nothing
                // are covered too.
                SDRLGROOM* ptTo = tRandom() % 6 == 0 ? nullptr : vRooms[tRandom() % vRooms.size()];
                const std::vector<uint16_t> vBefore = AllCounters(vRooms);
                SDRLGROOM* ptFrom = ptWhere;
                DrlgActivateChangeRoom(ptFrom, ptTo);
                DrlgActivateChangeRoom(ptTo, ptFrom);
                EXPECT_EQ(AllCounters(vRooms), vBefore) << "there and back";
                DrlgActivateChangeRoom(ptFrom, ptTo);
                ptWhere = ptTo;
                std::vector<SDRLGROOM*> vStanding;
                std::copy_if(vClients.begin(), vClients.end(), std::back_inserter(vStanding),
                             [](const SDRLGROOM* ptRoom) { return ptRoom != nullptr; });
                ExpectFreshCounts(ptDrlg, vRooms, vStanding);
                for (SDRLGROOM* ptRoom : vRooms)
                {
                    // Ring 2 and ring 3 rooms are left unchecked on purpose: one may be active
                    // from an earlier move or may never have been built. A server's rooms outside
                    // the rings are in the same position.
                    if (ptRoom->bStatus <= DRLGROOM_STATUS_RING1)
                    {
                        EXPECT_NE(ptRoom->hRoom, nullptr) << "rings 0 and 1 have active rooms";
                    }
                    else if (bClient && ptRoom->bStatus == DRLGROOM_STATUS_NONE)
                    {
                        EXPECT_EQ(ptRoom->hRoom, nullptr) << "a client keeps nothing outside the rings";
                    }
                }
                // Later moves start from the counters left by this one, so going on after a
                // mismatch would only repeat the same failure.
                if (HasFailure())
                {
                    return;
                }
            }
        }
    }
}

TEST_F(ActivateTest, AOneShotReferenceIsTakenOnceAndDroppedOnce)
{
    SDRLG* ptDrlg = Drlg(0);
    SDRLGLEVEL* ptField = DrlgGetLevel(ptDrlg, LEVEL_THORNFIELD);
    const std::vector<SDRLGROOM*> vRooms = katest::AddRoomGrid(ptField, 5, 1, kRoomSize);
    SDRLGROOM* ptMiddle = vRooms[2];
    const int32_t nTileX = ptMiddle->tTileRect.nX + 1;
    const int32_t nTileY = ptMiddle->tTileRect.nY + 1;
    SACT* ptAct = ptDrlg->ptAct;
    DungeonActivateRoomAtTile(ptAct, LEVEL_THORNFIELD, nTileX, nTileY, nullptr);
    const std::vector<uint16_t> vOnce = AllCounters(vRooms);
    DungeonActivateRoomAtTile(ptAct, LEVEL_THORNFIELD, nTileX, nTileY, nullptr);
    EXPECT_EQ(AllCounters(vRooms), vOnce) << "the same room twice in one frame counts once";
    EXPECT_EQ(ptMiddle->wRingRefs[1], 1);
    EXPECT_EQ(ptMiddle->wRingRefs[2], 1) << "it is its own near room";
    EXPECT_EQ(ptMiddle->bStatus, DRLGROOM_STATUS_RING1);
    EXPECT_NE(ptMiddle->hRoom, nullptr);
    // A one-shot reference starts at ring 1 rather than ring 0, so ring 2 covers rooms 1 to 3 and
    // ring 3 reaches rooms 0 and 4, two steps away, by one chain each.
    EXPECT_EQ(vRooms[0]->wRingRefs[3], 1);

    DungeonDeactivateRoomAtTile(ptAct, LEVEL_THORNFIELD, nTileX, nTileY, nullptr);
    ExpectFreshCounts(ptDrlg, vRooms, {});
    // With no one-shot reference left, another drop must leave the counters at zero instead of
    // taking them below it.
    DungeonDeactivateRoomAtTile(ptAct, LEVEL_THORNFIELD, nTileX, nTileY, nullptr);
    ExpectFreshCounts(ptDrlg, vRooms, {});
    // A tile in no room of the level has nothing to work on.
    DungeonActivateRoomAtTile(ptAct, LEVEL_THORNFIELD, -50, -50, nullptr);
    ExpectFreshCounts(ptDrlg, vRooms, {});
}

TEST_F(ActivateTest, AOneShotReferenceNeverDropsAClients)
{
    SDRLG* ptDrlg = Drlg(0);
    SDRLGLEVEL* ptField = DrlgGetLevel(ptDrlg, LEVEL_THORNFIELD);
    const std::vector<SDRLGROOM*> vRooms = katest::AddRoomGrid(ptField, 5, 1, kRoomSize);
    SDRLGROOM* ptBeside = vRooms[2];
    const int32_t nTileX = ptBeside->tTileRect.nX + 1;
    const int32_t nTileY = ptBeside->tTileRect.nY + 1;
    SACT* ptAct = ptDrlg->ptAct;
    DrlgActivateChangeRoom(nullptr, vRooms[1]); // the client's ring 1 holds the room beside it
    const std::vector<uint16_t> vClient = AllCounters(vRooms);
    // The rest of the test relies on this 1 being the client's reference, so that any change to
    // the counter can be put down to the one-shot one.
    ASSERT_EQ(ptBeside->wRingRefs[1], 1);

    DungeonDeactivateRoomAtTile(ptAct, LEVEL_THORNFIELD, nTileX, nTileY, nullptr);
    EXPECT_EQ(AllCounters(vRooms), vClient) << "no one-off reference was taken: nothing to drop";
    EXPECT_EQ(ptBeside->bStatus, DRLGROOM_STATUS_RING1);

    // Taken while the client's reference is there, the one-off one joins it
    // and leaves alone.
    DungeonActivateRoomAtTile(ptAct, LEVEL_THORNFIELD, nTileX, nTileY, nullptr);
    EXPECT_EQ(ptBeside->wRingRefs[1], 2);
    DungeonActivateRoomAtTile(ptAct, LEVEL_THORNFIELD, nTileX, nTileY, nullptr);
    EXPECT_EQ(ptBeside->wRingRefs[1], 2) << "one one-off reference at a time";
    DungeonDeactivateRoomAtTile(ptAct, LEVEL_THORNFIELD, nTileX, nTileY, nullptr);
    // The counter is still 1 at this point, but that reference is the client's. The second drop
    // has to tell the two apart and not merely test for a non-zero counter.
    DungeonDeactivateRoomAtTile(ptAct, LEVEL_THORNFIELD, nTileX, nTileY, nullptr);
    EXPECT_EQ(AllCounters(vRooms), vClient);
    ExpectFreshCounts(ptDrlg, vRooms, {vRooms[1]});

    // Taken before the client leaves, it outlives the client's reference.
    DungeonActivateRoomAtTile(ptAct, LEVEL_THORNFIELD, nTileX, nTileY, nullptr);
    DrlgActivateChangeRoom(vRooms[1], nullptr);
    EXPECT_EQ(ptBeside->wRingRefs[1], 1);
    EXPECT_EQ(ptBeside->bStatus, DRLGROOM_STATUS_RING1);
    DungeonDeactivateRoomAtTile(ptAct, LEVEL_THORNFIELD, nTileX, nTileY, nullptr);
    ExpectFreshCounts(ptDrlg, vRooms, {});
}

// In a town (and level 120) no room is released while a client is near any
// room of the level; elsewhere only the rooms near the client stay.
TEST_F(ActivateTest, TownRoomsStayWhileAClientIsInTheTown)
{
    struct SCASE
    {
        LEVELID eLevel;
        // The expected answer for a room outside the rings while the client still stands elsewhere
        // in the level.
        BOOL bFarRoomFreeWhileVisited;
    };
    for (const SCASE& tCase :
         {SCASE{LEVEL_HEARTHOLD, 0}, SCASE{LEVEL_SUMMIT_HALLS, 0}, SCASE{LEVEL_THORNFIELD, 1}})
    {
        SDRLG* ptDrlg = Drlg(0);
        SDRLGLEVEL* ptLevel = DrlgGetLevel(ptDrlg, tCase.eLevel);
        ASSERT_NE(ptLevel, nullptr);
        const std::vector<SDRLGROOM*> vRooms = katest::AddRoomGrid(ptLevel, 8, 1, kRoomSize);
        // The visit to room 7 makes it active. The jump to room 0, seven steps away, then takes it
        // out of the rings, and a server keeps it active, which gives the release check a room to
        // judge.
        DrlgActivateChangeRoom(nullptr, vRooms[7]);
        DrlgActivateChangeRoom(vRooms[7], vRooms[0]);
        SDRLGROOM* ptFar = vRooms[7];
        ASSERT_EQ(ptFar->bStatus, DRLGROOM_STATUS_NONE);
        ASSERT_NE(ptFar->hRoom, nullptr);
        EXPECT_EQ(DungeonTestRoomCanUnTile(ptDrlg->ptAct, ptFar->hRoom), tCase.bFarRoomFreeWhileVisited)
            << tCase.eLevel;
        EXPECT_FALSE(DungeonTestRoomCanUnTile(ptDrlg->ptAct, vRooms[1]->hRoom)) << "ring 1";
        // Cleared before the client leaves, so that the flag alone is what holds the room in the
        // next check.
        DungeonSetRoomReleaseFlag(ptFar->hRoom, 0);
        DrlgActivateChangeRoom(vRooms[0], nullptr);
        EXPECT_FALSE(DungeonTestRoomCanUnTile(ptDrlg->ptAct, ptFar->hRoom)) << "kept by the game";
        DungeonSetRoomReleaseFlag(ptFar->hRoom, 1);
        EXPECT_TRUE(DungeonTestRoomCanUnTile(ptDrlg->ptAct, ptFar->hRoom)) << "the client left";

        DungeonFreeRoom(ptDrlg->ptAct, ptFar->hRoom);
        EXPECT_EQ(ptFar->hRoom, nullptr);
        // Masking both flags and comparing with one checks two things at once: the built flag is
        // gone and the released flag is set.
        EXPECT_EQ(ptFar->dwFlags & (DRLGROOM_FLAG_BUILT | DRLGROOM_FLAG_RELEASED), DRLGROOM_FLAG_RELEASED);
    }
    SDRLG* ptClient = Drlg(1);
    SDRLGROOM* ptRoom = katest::AddRoomGrid(DrlgGetLevel(ptClient, LEVEL_HEARTHOLD), 1, 1, kRoomSize)[0];
    // The release rule is a server's question. Asked about a client's room, it ends the process
    // with code 255 and a message holding this text, hence the death test.
    EXPECT_EXIT(DrlgTestRoomCanUnTile(ptRoom), ::testing::ExitedWithCode(255), "DrlgTestClient");
}

// A client builds its ring-2 rooms one at a time: a pass after two or more
// builds only resets the count, then one room every five passes.
TEST_F(ActivateTest, AClientBuildsRingTwoRoomsOneEveryFivePasses)
{
    SDRLG* ptDrlg = Drlg(1);
    const std::vector<SDRLGROOM*> vRooms =
        katest::AddRoomGrid(DrlgGetLevel(ptDrlg, LEVEL_THORNFIELD), 9, 1, kRoomSize);
    DrlgActivateChangeRoom(nullptr, vRooms[4]);
    ASSERT_EQ(ptDrlg->nRoomsBuilt, 3);
    // Three builds on entry are what make the first pass below a reset only.
    ASSERT_EQ(ptDrlg->nBuiltThisFrame, 3);
    std::vector<int32_t> vBuiltAfterPass;
    for (int nPass = 0; nPass < 14; ++nPass)
    {
        DrlgActivateUpdate(ptDrlg);
        vBuiltAfterPass.push_back(ptDrlg->nRoomsBuilt);
    }
    // Pass 1 resets the count, passes 2 to 5 wait, and pass 6 builds the fourth room. The fifth
    // follows five passes later, at pass 11. Ring 2 holds just rooms 2 and 6, so both are then
    // built.
    const std::vector<int32_t> vExpected = {3, 3, 3, 3, 3, 4, 4, 4, 4, 4, 5, 5, 5, 5};
    EXPECT_EQ(vBuiltAfterPass, vExpected);
    EXPECT_NE(vRooms[2]->hRoom, nullptr);
    EXPECT_NE(vRooms[6]->hRoom, nullptr);
    EXPECT_EQ(vRooms[1]->hRoom, nullptr) << "ring 3 rooms are never built";

    int32_t anStats[4] = {};
    DrlgGetActivateStats(&anStats[0], &anStats[1], &anStats[2], &anStats[3]);
    // Three rooms built on entry plus the two built lazily.
    EXPECT_EQ(anStats[0], 5) << "the client pair";
}

// The lazy build's place in the ring-2 list never outlives its room.
TEST_F(ActivateTest, TheLazyBuildForgetsARoomThatLeftItsRing)
{
    SDRLG* ptDrlg = Drlg(1);
    SDRLGLEVEL* ptField = DrlgGetLevel(ptDrlg, LEVEL_THORNFIELD);
    const std::vector<SDRLGROOM*> vRooms = katest::AddRoomGrid(ptField, 9, 1, kRoomSize);
    DrlgActivateChangeRoom(nullptr, vRooms[4]);
    // Six is the smallest number of passes that reaches the first lazy build, which leaves the
    // cursor on a real room.
    for (int nPass = 0; nPass < 6; ++nPass)
    {
        DrlgActivateUpdate(ptDrlg);
    }
    ASSERT_EQ(ptDrlg->ptBuildCursor, vRooms[6]);
    DrlgActivateChangeRoom(vRooms[4], nullptr);
    // Has to hold before the level's data is freed below, or the cursor would point into a room
    // that no longer exists when the next passes run.
    EXPECT_EQ(ptDrlg->ptBuildCursor, nullptr);
    DrlgFreeLevelData(ptDrlg->hPool, ptField, 1);
    for (int nPass = 0; nPass < 6; ++nPass)
    {
        DrlgActivateUpdate(ptDrlg);
    }
    // With ring 2 empty, the cursor comes to rest on the list's sentinel, which belongs to the
    // SDRLG and so outlives the level's rooms.
    EXPECT_EQ(ptDrlg->ptBuildCursor, &ptDrlg->ptActivateList[DRLGROOM_STATUS_RING2]);
}

// A room may see a room of another level that does not see it back; freeing
// either active room leaves no trace in the other.
TEST_F(ActivateTest, AOneSidedNearRoomIsForgottenWhenFreed)
{
    SDRLG* ptDrlg = Drlg(0);
    const std::vector<SDRLGROOM*> vRooms =
        katest::AddRoomGrid(DrlgGetLevel(ptDrlg, LEVEL_THORNFIELD), 2, 1, kRoomSize);
    katest::SetNearRooms(vRooms[0], {vRooms[0], vRooms[1]});
    // Both rooms share a level here; the near lists alone make the relation one-sided. Room 1 does
    // not name room 0, so freeing it cannot rely on its own near rooms to find who still points at
    // it.
    katest::SetNearRooms(vRooms[1], {vRooms[1]});
    const HROOM hSeen = DrlgEnsureActiveRoom(vRooms[1]);
    const HROOM hSeeing = DrlgEnsureActiveRoom(vRooms[0]);
    ASSERT_EQ(hSeeing->nRoomsNear, 2);
    DungeonFreeRoom(ptDrlg->ptAct, hSeen);
    // Stops the test on a mismatch, because the next line reads the first entry.
    ASSERT_EQ(hSeeing->nRoomsNear, 1);
    EXPECT_EQ(hSeeing->pptRoomsNear[0], hSeeing);
}

TEST_F(ActivateTest, ActiveRoomsAtATileAreBuiltOnDemand)
{
    SDRLG* ptDrlg = Drlg(0);
    const std::vector<SDRLGROOM*> vRooms =
        katest::AddRoomGrid(DrlgGetLevel(ptDrlg, LEVEL_HEARTHOLD), 3, 1, kRoomSize);
    // No client is on the map, so the lookup itself has to build the room. The tile is the corner
    // of the rectangle, which counts as inside.
    const HROOM hRoom = DungeonGetRoomAtTile(ptDrlg->ptAct, vRooms[2]->tTileRect.nX, vRooms[2]->tTileRect.nY);
    ASSERT_NE(hRoom, nullptr);
    EXPECT_EQ(hRoom, vRooms[2]->hRoom);
    EXPECT_EQ(vRooms[2]->bStatus, DRLGROOM_STATUS_NONE) << "no ring reference";
    EXPECT_EQ(hRoom->nRoomsNear, 1) << "its near rooms are not built";
    EXPECT_EQ(DrlgEnsureActiveRoom(vRooms[1]), vRooms[1]->hRoom);
    // Building room 1 also adds it to the near list of room 2, which was already active, so that
    // list grows after its own room was built.
    EXPECT_EQ(hRoom->nRoomsNear, 2);
    EXPECT_EQ(ptDrlg->nBuildCountdown, 0) << "on-demand builds leave the countdown alone";
}

} // namespace

} // namespace ActivateTestLocal
