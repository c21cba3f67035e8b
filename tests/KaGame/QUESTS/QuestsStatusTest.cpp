// Quest timers, the status a player sees, and the bytes of every quest
// message the quest code builds.
#include <gtest/gtest.h>

#include <vector>

#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/QuestRecord/QuestRecord.h"
#include "KaGame/PLAYER/PlayerServices.h"
#include "support/PacketReader.h"
#include "tests/KaGame/QUESTS/QuestsFixture.h"

namespace
{

using katest::HexBytes;
using katest::ServerCommand;

// Drives the quest code on the fixture's game and compares what comes out: the clock values at
// which timers ran, the statuses and visits a setter produced, and whole server messages byte by
// byte. Message tests take a player with a client, call send functions and drain the client's
// queue through Sent, so a comparison covers just what was queued since the previous drain. Timer
// callbacks report through the shared static sm_vRuns, which a test clears before the runs it
// measures. The status truth table needs no game: it fills a quest by hand and asks the default
// filter.
class QuestsStatusTest : public katest::QuestsFixture
{
protected:
    // Empties the client's queue as it reads it, which is why tests also call it just to discard
    // earlier messages. A false validity flag fails the running test, but the commands are still
    // returned for the comparison that follows.
    static std::vector<ServerCommand> Sent(SCLIENT* ptClient)
    {
        bool bValid = false;
        std::vector<ServerCommand> vCommands = katest::TakeQueuedCommands(ptClient, &bValid);
        EXPECT_TRUE(bValid);
        return vCommands;
    }
    // The player after the first entry, with nothing left to read.
    HUNIT Entered(SCLIENT** pptClient)
    {
        HUNIT hPlayer = PlayerWithClient(pptClient);
        QUESTSPlayerEnterGame(m_ptGame, hPlayer, 0);
        Sent(*pptClient);
        return hPlayer;
    }
    // Builds a message that is zero except for the id and the bytes listed. Offsets count from the
    // id byte, not from the record: with a prefix of 6 the record starts at 7, so its byte 2 is
    // written as 7 + 2.
    static ServerCommand QuestRecordBytes(uint8_t bId, int nPrefix,
                                          std::initializer_list<std::pair<int, uint8_t>> tBytes)
    {
        ServerCommand vBytes(static_cast<size_t>(1 + nPrefix + QUEST_RECORD_SIZE), 0);
        vBytes[0] = bId;
        for (const auto& [nOffset, bValue] : tBytes)
        {
            vBytes[static_cast<size_t>(nOffset)] = bValue;
        }
        return vBytes;
    }

    // Static because the timer lambdas are passed as plain functions and cannot capture the test
    // object. It keeps its contents from one test to the next, hence the clear before each use.
    static inline std::vector<uint32_t> sm_vRuns;
};

TEST_F(QuestsStatusTest, ATimerRunsAfterItsIntervalAndThenEveryIntervalPlusOne)
{
    // Added at clock 10 with interval 2, the timer first runs at 10 + 2 + 1 = 13, then at 16 and
    // 19. Ten calls bring the clock to 20, so the run due at 22 is not reached.
    Head()->dwClock = 10;
    QUESTSAddTimer(
        Quest(QUESTID_A1_STONES),
        [](SGAMEDATA* ptGame, SQUESTINFO*) -> uint8_t
        {
            sm_vRuns.push_back(QUESTSGetHead(ptGame)->dwClock);
            return 0;
        },
        2);
    sm_vRuns.clear();
    for (int i = 0; i < 10; ++i)
    {
        QUESTSRunTimers(m_ptGame);
    }
    EXPECT_EQ(sm_vRuns, (std::vector<uint32_t>{13, 16, 19}));
    EXPECT_EQ(Head()->bExecuting, 0);
}

TEST_F(QuestsStatusTest, TimersRunNewestFirstEndWhenTheyAnswerOneAndTimersAddedInARunWait)
{
    // Each timer records its quest's Id; quest 0's adds one for quest 8 at its
    // first run, quest 4's ends at its first run.
    sm_vRuns.clear();
    const auto Record = [](SGAMEDATA*, SQUESTINFO* pQuest) -> uint8_t
    {
        sm_vRuns.push_back(static_cast<uint32_t>(pQuest->Id));
        return 0;
    };
    QUESTSAddTimer(
        Quest(QUESTID_A1_WELCOME),
        [](SGAMEDATA* ptGame, SQUESTINFO* pQuest) -> uint8_t
        {
            sm_vRuns.push_back(static_cast<uint32_t>(pQuest->Id));
            // The size counts the entries since the last clear, this one included. Both runs reach
            // three here (2, 4, 0 and then 8, 2, 0), so the second run also queues a timer for
            // quest 8, which would have to wait for a third run.
            if (sm_vRuns.size() <= 3)
            {
                QUESTSAddTimer(
                    QUESTSGetQuestInfo(ptGame, QUESTID_A2_BOOK),
                    [](SGAMEDATA*, SQUESTINFO* pAdded) -> uint8_t
                    {
                        sm_vRuns.push_back(static_cast<uint32_t>(pAdded->Id));
                        return 0;
                    },
                    0);
            }
            return 0;
        },
        0);
    QUESTSAddTimer(
        Quest(QUESTID_A1_STONES),
        [](SGAMEDATA*, SQUESTINFO* pQuest) -> uint8_t
        {
            sm_vRuns.push_back(static_cast<uint32_t>(pQuest->Id));
            // Answering 1 takes the timer out, so quest 4 is absent from the second run.
            return 1;
        },
        0);
    QUESTSAddTimer(Quest(QUESTID_A1_BOSS), Record, 0);
    QUESTSRunTimers(m_ptGame);
    // Interval 0 makes a timer due at the very next run. The boss timer was added last and so runs
    // first; the one quest 0 adds during this run must not show up yet.
    EXPECT_EQ(sm_vRuns, (std::vector<uint32_t>{2, 4, 0}));
    sm_vRuns.clear();
    QUESTSRunTimers(m_ptGame);
    // The timer added during the first run is now the newest and leads.
    EXPECT_EQ(sm_vRuns, (std::vector<uint32_t>{8, 2, 0}));
}

TEST_F(QuestsStatusTest, TheStatusSetterVisitsEveryPlayerWhenAsked)
{
    HUNIT hFirst = Player();
    HUNIT hSecond = Player();
    static std::vector<std::pair<HUNIT, void*>> s_vVisits;
    s_vVisits.clear();
    const PFNUNITITERATE pfnVisit = [](SGAMEDATA*, HUNIT hPlayer, void* pData)
    {
        s_vVisits.emplace_back(hPlayer, pData);
        return 0;
    };
    // With 0 as the last argument only the status changes; the callback is not called even though
    // one is given.
    QUESTSSetStatus(Quest(QUESTID_A1_STONES), 3, hFirst, pfnVisit, 0);
    EXPECT_EQ(Quest(QUESTID_A1_STONES)->bStatus, 3);
    EXPECT_TRUE(s_vVisits.empty());
    QUESTSSetStatus(Quest(QUESTID_A1_STONES), 5, hFirst, pfnVisit, 1);
    EXPECT_EQ(Quest(QUESTID_A1_STONES)->bStatus, 5);
    ASSERT_EQ(s_vVisits.size(), 2u);
    for (const auto& [hPlayer, pData] : s_vVisits)
    {
        EXPECT_TRUE(hPlayer == hFirst || hPlayer == hSecond);
        // The data pointer is the unit handed to the setter, the same on each visit, and not the
        // player being visited. The order of the visits is left open.
        EXPECT_EQ(pData, hFirst);
    }
    QUESTSSetState(Quest(QUESTID_A1_STONES), 7, __FILE__, __LINE__);
    EXPECT_EQ(Quest(QUESTID_A1_STONES)->bState, 7);
    // Asking for the visits requires a callback. The death test makes the call in a child process,
    // so the quest of this game is not touched by it.
    EXPECT_DEATH(QUESTSSetStatus(Quest(QUESTID_A1_STONES), 1, hFirst, nullptr, 1), "pfnIterate != NULL");
}

TEST(QuestsDefaultStatus, TruthTable)
{
    struct SCASE
    {
        int32_t nId;
        uint8_t bState;
        uint8_t bStatus;
        bool bCredited; // flag 13
        bool bSawDone;  // flag 14
        uint8_t bExpected;
    };
    constexpr uint8_t kDone = 3; // bDoneState of every case
    // An expected 12 replaces the quest's own status. While running, flag 14 gives 12, and so does
    // quest 4 at status 6 without flag 13. Once done, flag 13 keeps the own status; without it
    // quest 2 gives 12, quest 4 keeps its status only in state 5 with flag 14, and quest 10 keeps
    // status 4 but not 3.
    const std::vector<SCASE> vCases = {
        // Running (state below the done state).
        {2, 1, 5, false, false, 5},
        {2, 1, 5, false, true, 12},
        {2, 1, 5, true, false, 5},
        {4, 1, 6, false, false, 12},
        {4, 1, 6, true, false, 6},
        {4, 1, 6, true, true, 12},
        {4, 1, 5, false, false, 5},
        // Done in this game.
        {2, 3, 5, true, false, 5},
        {2, 3, 5, false, false, 12},
        {2, 4, 5, false, true, 12},
        {4, 6, 5, false, true, 12},
        {4, 5, 5, false, true, 5},
        {4, 5, 5, false, false, 12},
        {4, 5, 5, true, true, 5},
        {10, 3, 4, false, false, 4},
        {10, 3, 3, false, false, 12},
        {10, 3, 4, true, false, 4},
    };
    SQUESTRECORD* hRecord = QuestRecordAlloc(nullptr);
    for (const SCASE& tCase : vCases)
    {
        SQUESTINFO tQuest{};
        tQuest.Id = tCase.nId;
        tQuest.eFilter = tCase.nId;
        tQuest.bState = tCase.bState;
        tQuest.bDoneState = kDone;
        tQuest.bStatus = tCase.bStatus;
        // One record serves all cases, so both flags are reset first. Otherwise flag 14 from the
        // second case would still be set in the third, which expects 5 and not 12.
        QuestRecordClearFlag(hRecord, tCase.nId, QUESTFLAG_CREDITED);
        QuestRecordClearFlag(hRecord, tCase.nId, QUESTFLAG_SAW_COMPLETED);
        if (tCase.bCredited)
        {
            QuestRecordSetFlag(hRecord, tCase.nId, QUESTFLAG_CREDITED);
        }
        if (tCase.bSawDone)
        {
            QuestRecordSetFlag(hRecord, tCase.nId, QUESTFLAG_SAW_COMPLETED);
        }
        EXPECT_EQ(QUESTSDefaultStatusFilter(&tQuest, hRecord), tCase.bExpected)
            << "quest " << tCase.nId << " state " << int{tCase.bState} << " status " << int{tCase.bStatus}
            << " f13 " << tCase.bCredited << " f14 " << tCase.bSawDone;
    }
    QuestRecordFree(nullptr, hRecord);
}

TEST_F(QuestsStatusTest, EntrySendsTheSetTheRecordsAndTheGameRecordBytes)
{
    SCLIENT* ptClient = nullptr;
    HUNIT hPlayer = PlayerWithClient(&ptClient);
    QuestRecordSetFlag(Record(hPlayer), 1, QUESTFLAG_COMPLETED);
    QUESTSPlayerEnterGame(m_ptGame, hPlayer, 0);
    // Row n of the set sits at byte 1 + n, with 1 for a quest that is in the game. The last byte
    // lies behind the rows and stays 0.
    ServerCommand vInGame(38, 1);
    vInGame[0] = 0x5E;
    vInGame[2] = 0; // row 1: quest 1 left the set
    vInGame[37] = 0;
    // Each record index owns 16 bits, lowest first. Index 1 starts at record byte 2, so flag 0 is
    // 0x01 there, and flag 15 is 0x80 in byte 3. The player's record has a 6-byte prefix, the
    // game's record none.
    EXPECT_EQ(Sent(ptClient), (std::vector<ServerCommand>{
                                  vInGame, QuestRecordBytes(0x28, 6, {{1, 6}, {7 + 2, 0x01}}),
                                  QuestRecordBytes(0x29, 0, {{1 + 3, 0x80}}), // game flag (1, 15)
                              }));
}

TEST_F(QuestsStatusTest, TheStatusArrayTakesEachQuestsFilterAtItsIndex)
{
    SCLIENT* ptClient = nullptr;
    HUNIT hPlayer = Entered(&ptClient);
    Quest(QUESTID_A1_STONES)->bStatus = 3;
    Quest(QUESTID_A1_STONES)->bDoneState = 5;
    // Quest 8's filter shows 7; quest 0's leaves its byte to nobody; an
    // introduction fills no byte; quest 2 shows nothing at status 0.
    Quest(QUESTID_A2_BOOK)->bStatus = 1;
    Quest(QUESTID_A2_BOOK)->pStatusFilter = [](SQUESTINFO*, HUNIT, SQUESTRECORD*, SQUESTRECORD*,
                                               uint8_t* pbStatus) -> uint8_t
    {
        *pbStatus = 7;
        // The answer decides whether the byte counts: 1 takes the 7 into the array, while the 2
        // answered by quest 0's filter leaves its 9 out.
        return 1;
    };
    Quest(QUESTID_A1_WELCOME)->bStatus = 1;
    Quest(QUESTID_A1_WELCOME)->pStatusFilter = [](SQUESTINFO*, HUNIT, SQUESTRECORD*, SQUESTRECORD*,
                                                  uint8_t* pbStatus) -> uint8_t
    {
        *pbStatus = 9;
        return 2;
    };
    // The same filter would show 7 for quest 2 as well, but at status 0 the byte stays 0.
    Quest(QUESTID_A1_BOSS)->pStatusFilter = Quest(QUESTID_A2_BOOK)->pStatusFilter;
    Quest(QUEST_FIRST_INTRO_ID)->bStatus = 4;
    QUESTSSendAllStatus(m_ptGame, hPlayer);
    ServerCommand vStatus(42, 0);
    vStatus[0] = 0x52;
    vStatus[1 + 4] = 3;
    // Quest 8 fills byte 1 + 9, since the array goes by status index and not by quest id. For
    // quest 4 the two are equal.
    vStatus[1 + 9] = 7;
    EXPECT_EQ(Sent(ptClient), (std::vector<ServerCommand>{QuestRecordBytes(0x28, 6, {{1, 6}}), vStatus}));
    // Quest 1 showing something brings its count message along.
    Quest(QUESTID_A1_CLEARING)->bStatus = 2;
    Quest(QUESTID_A1_CLEARING)->bDoneState = 5;
    QUESTSSendAllStatus(m_ptGame, hPlayer);
    vStatus[1 + 1] = 2;
    EXPECT_EQ(Sent(ptClient),
              (std::vector<ServerCommand>{QuestRecordBytes(0x28, 6, {{1, 6}}),
                                          HexBytes("50 0100 0000 0000 0000 000000000000"), vStatus}));
}

TEST_F(QuestsStatusTest, OneQuestsNoticeGoesOnlyToPlayersInItsAct)
{
    SCLIENT* ptClient = nullptr;
    HUNIT hPlayer = Entered(&ptClient);
    Quest(QUESTID_A1_STONES)->bStatus = 3;
    Quest(QUESTID_A1_STONES)->bDoneState = 5;
    Quest(QUESTID_A1_STONES)->bNotice = 32;
    QUESTSSendQuestStatus(m_ptGame, hPlayer, QUESTID_A1_STONES);
    QUESTSSendQuestStatus(m_ptGame, hPlayer, QUESTID_A2_BOOK); // act index 1
    QUESTSSendQuestStatus(m_ptGame, hPlayer, 30);              // no such quest
    QUESTSSendQuestUpdate(hPlayer, QUESTID_A2_GUIDE);
    QUESTSSendQuestDone(hPlayer, QUESTID_A1_GUARD, 0);
    QUESTSSendQuestDone(hPlayer, QUESTID_A2_ITEMS, 1); // the player stands in an act below
    // Six calls leave three messages. The status of the act 2 quest, the missing quest 30 and the
    // done notice for act 2 send nothing, while the update for the act 2 guide goes out although
    // the player stands in act 1.
    EXPECT_EQ(Sent(ptClient),
              (std::vector<ServerCommand>{HexBytes("5D 04 20 03 0000"), HexBytes("5D 07 02 00 0000"),
                                          HexBytes("5D 05 00 0C 0000")}));
}

TEST_F(QuestsStatusTest, NoticesTextsAndTheTownCharactersList)
{
    SCLIENT* ptClient = nullptr;
    HUNIT hPlayer = Entered(&ptClient);
    QUESTSBroadcastNotice(m_ptGame, 5);
    EXPECT_EQ(Head()->bNpcNotice, 5);
    EXPECT_EQ(Sent(ptClient),
              (std::vector<ServerCommand>{QuestRecordBytes(0x28, 6, {{1, 6}}), HexBytes("89 05")}));

    HUNIT hObject = Place(UNIT_OBJECT, OBJECT_OAK_DOOR);
    QUESTSSendObjectText(hPlayer, hObject, 127);
    ServerCommand vText(40, 0);
    vText[0] = 0x27;
    vText[1] = 2;
    // The unit id goes out low byte first. Bytes 4 and 5 are expected to be 0, so the comparison
    // relies on an id below 65536.
    vText[2] = static_cast<uint8_t>(UnitGetId(hObject));
    vText[3] = static_cast<uint8_t>(UnitGetId(hObject) >> 8);
    vText[6] = 1;
    vText[10] = 127;
    EXPECT_EQ(Sent(ptClient), std::vector<ServerCommand>{vText});

    QUESTSSendNpcQuestList(m_ptGame, hPlayer, 0);
    EXPECT_TRUE(Sent(ptClient).empty()) << "no town character has news";
    SPLAYERINTRO* ptIntro = UnitGetPlayerInfo(hPlayer)->ptIntro[m_ptGame->bDifficulty];
    ASSERT_NE(ptIntro, nullptr);
    for (const int32_t nClass : {150, 148, 176})
    {
        PlayerIntroSetQuestFlag(ptIntro, nClass);
    }
    for (const int32_t nAct : {0, 3})
    {
        QUESTSSendNpcQuestList(m_ptGame, hPlayer, nAct);
    }
    // Two calls, one message: act 3 sends nothing. The classes come as 148 (0x94) and 150 (0x96)
    // although 150 was flagged first, 176 is not in this act's list, and free slots hold FFFF.
    EXPECT_EQ(Sent(ptClient), std::vector<ServerCommand>{HexBytes(
                                  "91 00 9400 9600 FFFF FFFF FFFF FFFF FFFF FFFF FFFF FFFF FFFF FFFF")});
}

} // namespace
