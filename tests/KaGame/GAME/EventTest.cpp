// The event wheel: due frames, the 64-slot wrap, removals while running, pool blocks.
#include <gtest/gtest.h>

#include <vector>

#include "KaCommon/UNITS/Units.h"
#include "KaGame/GAME/Event.h"
#include "KaGame/GAME/Frame.h"
#include "KaGame/GAME/Game.h"
#include "support/GameHost.h"

namespace
{

// Exercises the game's event queue by adding events to three bare units and running real game
// frames. The callbacks append each run to one shared list, and the tests compare that list with
// the frames and data they expect. SetUp empties the list and locks a fresh game, RunFrames
// advances it, and TearDown frees what is still queued before giving the lock back. Two of the
// callbacks also remove events from inside a run, so the queue changes while it is being walked.
struct SRUN
{
    uint32_t dwFrame;
    int32_t nData;
};

// Global because the callbacks are plain functions and cannot reach the fixture; the order of
// entries is the order of the runs.
std::vector<SRUN> sgvRuns;
SUNIT* sgptOtherUnit = nullptr;

void sRecord(SGAMEDATA* ptGame, HUNIT, int32_t, int32_t nData, int32_t)
{
    // Stores the frame in which the event really ran, which can differ from the frame asked for.
    sgvRuns.push_back({ptGame->dwFrame, nData});
}

// Removes the other unit's events of kind 1 (the one the runner would run next).
void sRemoveOther(SGAMEDATA* ptGame, HUNIT hUnit, int32_t eKind, int32_t nData, int32_t nValue)
{
    sRecord(ptGame, hUnit, eKind, nData, nValue);
    // The final 0 matches whatever data an event has: the event removed in the test carries data
    // 2.
    EventRemoveUnitEvents(ptGame, sgptOtherUnit, 1, 0);
}

void sRemoveOwn(SGAMEDATA* ptGame, HUNIT hUnit, int32_t eKind, int32_t nData, int32_t nValue)
{
    sRecord(ptGame, hUnit, eKind, nData, nValue);
    EventFreeUnitEvents(ptGame, hUnit);
}

class EventTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        sgvRuns.clear();
        // The lock taken here is held for the whole test, so RunFrames can process frames
        // directly.
        m_ptGame = SrvLockGameByKey(SrvGetSlotKey(m_tHost.CreateGame("events")));
        ASSERT_NE(m_ptGame, nullptr);
        for (int nUnit = 0; nUnit < 3; ++nUnit)
        {
            m_tUnits[nUnit].eType = UNIT_MONSTER;
            m_tUnits[nUnit].dwUnitId = static_cast<uint32_t>(nUnit + 1);
        }
        sgptOtherUnit = &m_tUnits[1];
    }
    void TearDown() override
    {
        for (SUNIT& tUnit : m_tUnits)
        {
            // The units are fixture members and are destroyed before m_tHost, so no queued event
            // may still refer to them when the game goes.
            EventFreeUnitEvents(m_ptGame, &tUnit);
        }
        SrvUnlockGame(m_ptGame);
    }
    void RunFrames(int nFrames)
    {
        for (int nFrame = 0; nFrame < nFrames; ++nFrame)
        {
            SrvProcessGameFrame(m_ptGame);
        }
    }

    katest::GameHost m_tHost;
    SGAMEDATA* m_ptGame = nullptr;
    SUNIT m_tUnits[3]{};
};

TEST_F(EventTest, DueFramesAndTheSlotWrap)
{
    RunFrames(10);
    // Added during frame 10: for the current frame, an earlier one, and 64 ahead.
    EventAddUnitEventEx(m_ptGame, &m_tUnits[0], 1, 10, &sRecord, 1, 0);
    // Frames 10 and 3 are not in the future at frame 10, so both events move to frame 11.
    EventAddUnitEventEx(m_ptGame, &m_tUnits[0], 1, 3, &sRecord, 2, 0);
    // 74 and 10 both leave 10 modulo 64, so this event must wait a full lap instead of running
    // early.
    EventAddUnitEventEx(m_ptGame, &m_tUnits[0], 1, 74, &sRecord, 3, 0);
    // Kind 99 is never recorded: the list still holds two runs after frame 12 has passed.
    EventAddUnitEventEx(m_ptGame, &m_tUnits[0], 99, 12, &sRecord, 4, 0);
    EXPECT_EQ(EventGetUnitEventFrame(&m_tUnits[0], 1), 11);
    RunFrames(1);
    ASSERT_EQ(sgvRuns.size(), 2u);
    EXPECT_EQ(sgvRuns[0].dwFrame, 11u);
    EXPECT_EQ(sgvRuns[1].dwFrame, 11u);
    // Goes from frame 11 to 73, one short of the due frame.
    RunFrames(62);
    EXPECT_EQ(sgvRuns.size(), 2u);
    RunFrames(1);
    ASSERT_EQ(sgvRuns.size(), 3u);
    EXPECT_EQ(sgvRuns[2].dwFrame, 74u);
    EXPECT_EQ(sgvRuns[2].nData, 3);
    EXPECT_EQ(m_tUnits[0].ptTimedEvents, nullptr);
}

TEST_F(EventTest, RemovingTheNextEventWhileRunning)
{
    // All three events are due in frame 5 and run in the order added, so the first removes the
    // second just before its turn and the third must still run.
    EventAddUnitEventEx(m_ptGame, &m_tUnits[0], 2, 5, &sRemoveOther, 1, 0);
    EventAddUnitEventEx(m_ptGame, &m_tUnits[1], 1, 5, &sRecord, 2, 0);
    EventAddUnitEventEx(m_ptGame, &m_tUnits[2], 1, 5, &sRecord, 3, 0);
    RunFrames(5);
    ASSERT_EQ(sgvRuns.size(), 2u);
    EXPECT_EQ(sgvRuns[0].nData, 1);
    EXPECT_EQ(sgvRuns[1].nData, 3);
    EXPECT_EQ(m_tUnits[1].ptTimedEvents, nullptr);
}

TEST_F(EventTest, RemovingOwnEventWhileRunningReleasesItAfterTheRun)
{
    EventAddUnitEventEx(m_ptGame, &m_tUnits[0], 2, 2, &sRemoveOwn, 1, 0);
    // Due at frame 40, well inside the 50 frames run, so its absence from the list shows that it
    // was removed.
    EventAddUnitEventEx(m_ptGame, &m_tUnits[0], 3, 40, &sRecord, 2, 0);
    EventAddUntimedEvent(m_ptGame, &m_tUnits[0], 4, 0, 0);
    RunFrames(50);
    ASSERT_EQ(sgvRuns.size(), 1u);
    EXPECT_EQ(m_tUnits[0].ptTimedEvents, nullptr);
    EXPECT_EQ(m_ptGame->ptEventQueue->ptUntimedHeads[1], nullptr);
}

TEST_F(EventTest, The601stEventTakesASecondBlockAndRecordsComeBack)
{
    // Fills the first block exactly; the next event, on another unit, needs the second.
    for (int nEvent = 0; nEvent < EVENT_BLOCK_RECORDS; ++nEvent)
    {
        EventAddUnitEvent(m_ptGame, &m_tUnits[0], 3, 100, nEvent, 0);
    }
    EXPECT_EQ(EventCountBlocks(m_ptGame), 1);
    EventAddUnitEvent(m_ptGame, &m_tUnits[1], 3, 100, 0, 0);
    EXPECT_EQ(EventCountBlocks(m_ptGame), 2);
    EventFreeUnitEvents(m_ptGame, &m_tUnits[1]);
    EventFreeUnitEvents(m_ptGame, &m_tUnits[0]);
    // Runs once more than the first loop (<=), so it needs every record of one block plus one, and
    // the count stays at 2 only if freed records are used again.
    for (int nEvent = 0; nEvent <= EVENT_BLOCK_RECORDS; ++nEvent)
    {
        EventAddUnitEvent(m_ptGame, &m_tUnits[0], 3, 100, nEvent, 0);
    }
    EXPECT_EQ(EventCountBlocks(m_ptGame), 2);
}

TEST_F(EventTest, ClearingDropsEveryEventAndKeepsItsRecords)
{
    const auto nNow = static_cast<int32_t>(m_ptGame->dwFrame);
    for (int nEvent = 0; nEvent <= EVENT_BLOCK_RECORDS; ++nEvent)
    {
        // Due frames span nNow + 1 to nNow + 70, more than 64, so some slots hold events of two
        // different laps when the queue is cleared.
        EventAddUnitEventEx(m_ptGame, &m_tUnits[nEvent % 2], 3, nNow + 1 + nEvent % 70, &sRecord, nEvent, 0);
    }
    EventAddUntimedEvent(m_ptGame, &m_tUnits[2], 4, 0, 0);
    EventClearQueue(m_ptGame);
    for (const SUNIT& tUnit : m_tUnits)
    {
        EXPECT_EQ(tUnit.ptTimedEvents, nullptr);
    }
    // 80 frames pass the last due frame, nNow + 70, so an event left behind would have run.
    RunFrames(80);
    EXPECT_TRUE(sgvRuns.empty());
    // The records come back: as many events again need no new block.
    for (int nEvent = 0; nEvent <= EVENT_BLOCK_RECORDS; ++nEvent)
    {
        EventAddUnitEventEx(m_ptGame, &m_tUnits[0], 3, static_cast<int32_t>(m_ptGame->dwFrame) + 2, &sRecord,
                            nEvent, 0);
    }
    EXPECT_EQ(EventCountBlocks(m_ptGame), 2);
    RunFrames(2);
    EXPECT_EQ(sgvRuns.size(), static_cast<size_t>(EVENT_BLOCK_RECORDS + 1));
}

TEST_F(EventTest, RemovalByKindDataAndCallback)
{
    EventAddUnitEventEx(m_ptGame, &m_tUnits[0], 5, 3, &sRecord, 7, 0);
    EventAddUnitEventEx(m_ptGame, &m_tUnits[0], 5, 3, &sRecord, 8, 0);
    EventAddUnitEventEx(m_ptGame, &m_tUnits[0], 6, 3, &sRecord, 9, 0);
    EventAddUnitEventEx(m_ptGame, &m_tUnits[0], 6, 3, &sRemoveOwn, 10, 0);
    // Kind and data must both match: data 7 goes, while data 8 of the same kind stays.
    EventRemoveUnitEvents(m_ptGame, &m_tUnits[0], 5, 7);
    // Both kind 6 events share a due frame, so only the callback tells data 10, which goes, from
    // data 9, which stays.
    EventRemoveUnitEventsByCallback(m_ptGame, &m_tUnits[0], 6, &sRemoveOwn);
    RunFrames(3);
    ASSERT_EQ(sgvRuns.size(), 2u);
    EXPECT_EQ(sgvRuns[0].nData, 8);
    EXPECT_EQ(sgvRuns[1].nData, 9);
}

} // namespace
