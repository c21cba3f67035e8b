// A game's quest set: the records a game makes, the first player's record
// deciding the set, the game record before and after, the player lists, and
// the entry of players.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "KaCommon/QuestRecord/QuestRecord.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/KaGameExports.h"
#include "support/TestSupport.h"
#include "tests/KaGame/QUESTS/QuestsFixture.h"

namespace
{

using katest::QuestCall;

// Checks how a game's quest set comes to be and is torn down. A new game links its quests into a
// list with no set picked; the first QUESTSPlayerEnterGame then reads that player's record, takes
// finished quests out and marks them closed in the game record, and later entries leave this
// choice alone. Tests therefore set record flags before entry and call RemakeQuests when they need
// an undecided set again. Callbacks raised during entry are read from the fixture's recorded
// calls, messages from the client's queue. The last test needs no game and compares the named ids
// with the init table.
class QuestsTest : public katest::QuestsFixture
{
protected:
    // A player (with a client when asked) whose record holds the flags given as
    // {record index, flag}.
    HUNIT PlayerWithFlags(std::initializer_list<std::pair<int, int>> tFlags, SCLIENT** pptClient = nullptr)
    {
        // Only a player with a client has a queue whose messages can be read back. The flags are
        // set here, ahead of the entry, because the entry is what reads them.
        HUNIT hPlayer = pptClient != nullptr ? PlayerWithClient(pptClient) : Player();
        for (const auto& [nRecord, nFlag] : tFlags)
        {
            QuestRecordSetFlag(Record(hPlayer), nRecord, nFlag);
        }
        return hPlayer;
    }
    // Follows the list from its head, so the order returned is the reverse of the order in which
    // the quests were made.
    std::vector<int32_t> ListIds()
    {
        std::vector<int32_t> vIds;
        for (const SQUESTINFO* pQuest = Head()->pQuestList; pQuest != nullptr; pQuest = pQuest->pNext)
        {
            vIds.push_back(pQuest->Id);
        }
        return vIds;
    }
};

TEST_F(QuestsTest, ANewGameMakesFortyQuestsNewestFirst)
{
    // Read from the right, this is the order of creation, which is not the order of ids: 26 and 27
    // are made between 13 and 14, and 28 between 20 and 21. Id 30 does not exist.
    const std::vector<int32_t> vExpected = {40, 39, 38, 37, 36, 35, 34, 33, 32, 31, 29, 25, 24, 23,
                                            22, 21, 28, 20, 19, 18, 17, 16, 15, 14, 27, 26, 13, 12,
                                            11, 10, 9,  8,  7,  6,  5,  4,  3,  2,  1,  0};
    EXPECT_EQ(ListIds(), vExpected);
    // Runs two past the last id, so that 41 and 42 also prove that a lookup without a match
    // answers null.
    for (int32_t nId = 0; nId <= 42; ++nId)
    {
        const SQUESTINFO* pQuest = Quest(nId);
        EXPECT_EQ(pQuest != nullptr, nId != 30 && nId <= 40) << nId;
        if (pQuest == nullptr)
        {
            continue;
        }
        EXPECT_EQ(pQuest->Id, nId);
        EXPECT_EQ(pQuest->ptGame, m_ptGame);
        // Ids 37 to 40 are the introductions. They are never part of the set, and their filter
        // index is MAX_QUEST_STATUS, which stands for no byte in the status array.
        const bool bIntro = nId >= 37;
        EXPECT_EQ(pQuest->bInGame, bIntro ? 0 : 1) << nId;
        EXPECT_EQ(pQuest->eFilter == MAX_QUEST_STATUS, bIntro) << nId;
    }
    EXPECT_EQ(Quest(QUESTID_A3_WALKER)->eFilter, QUESTINDEX_A3_GUIDE)
        << "the walker shares the guide's status byte";
    EXPECT_EQ(Quest(QUESTID_A1_BOSS)->bAct, 0);
    EXPECT_EQ(Quest(QUEST_FIRST_INTRO_ID + 3)->bAct, 4);
    EXPECT_EQ(Head()->bPickedSet, 0);
    EXPECT_EQ(QUESTSGetPickedSet(m_ptGame), 0);
}

TEST_F(QuestsTest, TheFirstPlayersRecordDecidesTheSet)
{
    struct SCASE
    {
        std::pair<int, int> tFlag;
        bool bSwitchOff;
        std::vector<int32_t> vLeaving; // quest ids
        std::vector<int32_t> vRecords; // game record indexes with flag 15
    };
    // Completed and closed both take a quest out; a reward still due does not. A quest that leaves
    // also gets its record closed in the game, under its record index, which for the walker
    // differs from its id. The last case repeats the first with the switch off, and nothing
    // leaves.
    const std::vector<SCASE> vCases = {
        {{QUESTINDEX_A1_CLEARING, QUESTFLAG_COMPLETED},
         false,
         {QUESTID_A1_CLEARING},
         {QUESTINDEX_A1_CLEARING}},
        {{QUESTINDEX_A1_CLEARING, QUESTFLAG_CLOSED}, false, {QUESTID_A1_CLEARING}, {QUESTINDEX_A1_CLEARING}},
        {{QUESTINDEX_A1_CLEARING, QUESTFLAG_REWARD_DUE}, false, {}, {}},
        {{QUESTINDEX_A1_WELCOME, QUESTFLAG_COMPLETED}, false, {}, {}}, // the welcome is never taken out
        // The walker's quest is read at a record index other than its id.
        {{QUESTINDEX_A3_WALKER, QUESTFLAG_COMPLETED}, false, {QUESTID_A3_WALKER}, {QUESTINDEX_A3_WALKER}},
        {{QUESTINDEX_A3_GUIDE, QUESTFLAG_COMPLETED}, false, {}, {}}, // the guide is never taken out
        {{QUESTINDEX_A1_CLEARING, QUESTFLAG_COMPLETED}, true, {}, {}},
    };
    for (const SCASE& tCase : vCases)
    {
        // An entry settles the set for the whole life of the quests, so each case needs fresh
        // ones.
        RemakeQuests();
        // The switch is not part of the game's quests, so remaking them does not turn it back on;
        // each case sets it itself.
        QUESTSPickSetSwitch().store(true);
        if (tCase.bSwitchOff)
        {
            // The host reaches the switch through a debugging export.
            reinterpret_cast<void (*)()>(KaGameGetExport(10035))();
        }
        HUNIT hFirst = PlayerWithFlags({tCase.tFlag});
        QUESTSPlayerEnterGame(m_ptGame, hFirst, 0);
        // A second player has done the boss quest: it stays.
        HUNIT hSecond = PlayerWithFlags({{QUESTINDEX_A1_BOSS, QUESTFLAG_COMPLETED}});
        QUESTSPlayerEnterGame(m_ptGame, hSecond, 0);
        // The set counts as picked even when the switch is off and no quest was taken out.
        EXPECT_EQ(QUESTSGetPickedSet(m_ptGame), 1);
        for (const SQUESTINITROW& tRow : QUESTSInitTables().tRows)
        {
            const bool bLeaves =
                std::find(tCase.vLeaving.begin(), tCase.vLeaving.end(), tRow.Id) != tCase.vLeaving.end();
            const SQUESTINFO* pQuest = Quest(tRow.Id);
            EXPECT_EQ(QUESTSIsQuestInGame(m_ptGame, tRow.Id), bLeaves ? 0 : 1)
                << tCase.tFlag.first << "," << tCase.tFlag.second << " quest " << tRow.Id;
            if (bLeaves)
            {
                EXPECT_EQ(pQuest->bActive, 0);
                EXPECT_EQ(pQuest->bStatus, 0);
            }
        }
        // Goes through every record index and not just the expected ones, so a flag closed at a
        // wrong index fails too, as would the boss record closed by the second player's entry.
        for (int nRecord = 0; nRecord < NUM_QUEST_WORDS; ++nRecord)
        {
            const bool bClosed =
                std::find(tCase.vRecords.begin(), tCase.vRecords.end(), nRecord) != tCase.vRecords.end();
            EXPECT_EQ(QUESTSGameRecordGetFlag(m_ptGame, nRecord, QUESTFLAG_CLOSED), bClosed ? 1 : 0)
                << nRecord;
        }
    }
}

TEST_F(QuestsTest, BeforeTheFirstEntryEveryQuestCountsAndTheRecordIsNotWritten)
{
    katest::ServerLogCapture tLog;
    for (const int32_t nId : {1, 4, 30, 41, 1000})
    {
        // Until a set is picked the answer is 1 for whatever id is asked, even for 30, 41 and
        // 1000, which have no quest.
        EXPECT_EQ(QUESTSIsQuestInGame(m_ptGame, nId), 1) << nId;
    }
    // Too early: the write is dropped and logged once, and the flag still reads 0. The same call
    // after the entry below takes effect.
    QUESTSGameRecordSetFlag(m_ptGame, 5, QUESTFLAG_CREDITED);
    EXPECT_EQ(QUESTSGameRecordGetFlag(m_ptGame, 5, QUESTFLAG_CREDITED), 0);
    EXPECT_EQ(tLog.Count("QUESTSGameRecordSetFlag"), 1u);

    HUNIT hPlayer = PlayerWithFlags({{4, QUESTFLAG_COMPLETED}});
    QUESTSPlayerEnterGame(m_ptGame, hPlayer, 0);
    QUESTSGameRecordSetFlag(m_ptGame, 5, QUESTFLAG_CREDITED);
    EXPECT_EQ(QUESTSGameRecordGetFlag(m_ptGame, 5, QUESTFLAG_CREDITED), 1);
    for (const int32_t nId : {30, 41})
    {
        // Ids without a quest still answer 1 once the set is picked, so a 1 does not prove that
        // the quest exists. Only quest 4, completed by the first player, answers 0.
        EXPECT_EQ(QUESTSIsQuestInGame(m_ptGame, nId), 1) << nId;
    }
    EXPECT_EQ(QUESTSIsQuestInGame(m_ptGame, 4), 0);
    // The exports answer the same.
    using PFNINGAME = BOOL (*)(SGAMEDATA*, int32_t);
    using PFNPICKED = BOOL (*)(SGAMEDATA*);
    EXPECT_EQ(reinterpret_cast<PFNINGAME>(KaGameGetExport(10038))(m_ptGame, 4), 0);
    EXPECT_EQ(reinterpret_cast<PFNPICKED>(KaGameGetExport(10037))(m_ptGame), 1);
}

TEST_F(QuestsTest, EntryRaisesStartedOrJoinedAndWalksTheChainsOnce)
{
    SCLIENT* ptClient = nullptr;
    HUNIT hFirst = PlayerWithFlags({}, &ptClient);
    QUESTSPlayerEnterGame(m_ptGame, hFirst, 0);
    EXPECT_EQ(CallsOf(QUESTCALLBACK_PLAYERSTARTEDGAME).size(), kRecordingQuests.size());
    for (const QuestCall& tCall : CallsOf(QUESTCALLBACK_PLAYERSTARTEDGAME))
    {
        EXPECT_EQ(tCall.hPlayer, hFirst);
    }
    // Of the recording quests only quest 8 receives the step call, and it comes without a player
    // or a target.
    EXPECT_EQ(CallsOf(kStepCall), (std::vector<QuestCall>{{8, kStepCall, nullptr, nullptr, 0, 0}}));
    EXPECT_EQ(SentIds(ptClient), (std::vector<uint8_t>{0x5E, 0x28, 0x29}));

    // Drops the calls of the first entry, so the checks below see only what the second player
    // caused: joined instead of started, and no second walk of the chains.
    m_vCalls.clear();
    HUNIT hSecond = PlayerWithFlags({}, &ptClient);
    QUESTSPlayerEnterGame(m_ptGame, hSecond, 0);
    EXPECT_TRUE(CallsOf(QUESTCALLBACK_PLAYERSTARTEDGAME).empty());
    EXPECT_EQ(CallsOf(QUESTCALLBACK_PLAYERJOINEDGAME).size(), kRecordingQuests.size());
    EXPECT_TRUE(CallsOf(kStepCall).empty());
    EXPECT_EQ(SentIds(ptClient), (std::vector<uint8_t>{0x5E, 0x28, 0x29}));

    // A new character's first entry picks nothing and starts nothing, but the
    // chains are walked.
    RemakeQuests();
    HUNIT hNew = PlayerWithFlags({{1, QUESTFLAG_COMPLETED}});
    // The last argument marks the new character. Quest 1 is completed in the record and yet stays
    // in the game, while the set still counts as picked, so a later player cannot decide it.
    QUESTSPlayerEnterGame(m_ptGame, hNew, 1);
    EXPECT_EQ(QUESTSGetPickedSet(m_ptGame), 1);
    EXPECT_EQ(QUESTSIsQuestInGame(m_ptGame, 1), 1);
    EXPECT_TRUE(CallsOf(QUESTCALLBACK_PLAYERSTARTEDGAME).empty());
    EXPECT_EQ(CallsOf(kStepCall).size(), 1u);
}

TEST_F(QuestsTest, GuidListsHoldEachIdOnceAndAtMostThirtyTwo)
{
    SQUESTGUIDLIST tList{};
    // Offers 40 ids, each twice. Duplicates take no slot, so 100 to 131 fill the 32 places and 132
    // is the first to be turned away without an error.
    for (uint32_t dwId = 100; dwId < 140; ++dwId)
    {
        QUESTSListAddGuid(&tList, dwId);
        QUESTSListAddGuid(&tList, dwId);
    }
    EXPECT_EQ(tList.wCount, QUEST_GUID_LIST_SIZE);
    EXPECT_FALSE(QUESTSListHasGuid(&tList, 132));
    EXPECT_TRUE(QUESTSListRemoveGuid(&tList, 105));
    // Ids fill the slots in order, so 105 sat in slot 5 and 131 in the last one. Removal does not
    // keep the order, which matters to code that removes while walking the list.
    EXPECT_EQ(tList.dwGuids[5], 131u) << "the last id moves into the gap";
    EXPECT_EQ(tList.wCount, QUEST_GUID_LIST_SIZE - 1);
    EXPECT_FALSE(QUESTSListRemoveGuid(&tList, 105));
    QUESTSListClear(&tList);
    EXPECT_FALSE(QUESTSListHasGuid(&tList, 100));

    HUNIT hPlayer = Player();
    SQUESTINFO* pQuest = Quest(QUESTID_A1_STONES);
    QUESTSListAddGuid(&pQuest->tPlayers, UnitGetId(hPlayer));
    EXPECT_TRUE(QUESTSQuestHasPlayer(pQuest, UnitGetId(hPlayer)));
    SQUESTPARAM tParam{};
    tParam.hPlayer = hPlayer;
    // The player to remove is taken from the parameter block, which needs nothing but hPlayer
    // here.
    QUESTSQuestRemovePlayer(pQuest, &tParam);
    EXPECT_FALSE(QUESTSQuestHasPlayer(pQuest, UnitGetId(hPlayer)));
}

TEST_F(QuestsTest, TheQuestSeedFollowsTheGameSeed)
{
    // A copy taken before the remake, so that the expected step can be replayed on it. Making the
    // quests must draw exactly once from the game seed; a second draw would shift whatever the
    // game rolls afterwards.
    const SSEED tBefore = m_ptGame->tGameSeed;
    RemakeQuests();
    SSEED tStepped = tBefore;
    SeedNextRandom(&tStepped);
    EXPECT_EQ(m_ptGame->tGameSeed.dwLow, tStepped.dwLow);
    // The quest seed starts from the low half after the step, paired with the fixed default high
    // half.
    EXPECT_EQ(QUESTSGetSeed(m_ptGame)->dwLow, tStepped.dwLow);
    EXPECT_EQ(QUESTSGetSeed(m_ptGame)->dwHigh, SEED_DEFAULT_HIGH);
}

TEST_F(QuestsTest, FreeingTheGamesQuestsReturnsEverything)
{
    QUESTSFreeGame(m_ptGame);
    EXPECT_EQ(m_ptGame->ptQuestHead, nullptr);
    // The baseline is the pool usage without any quests, taken after the first free.
    const auto tEmpty = PaluGetPoolUsage(m_ptGame->hMemPool);
    // Freeing again and running timers without a quest head must both do nothing, as the game has
    // no quests at this point.
    QUESTSFreeGame(m_ptGame);
    QUESTSRunTimers(m_ptGame);
    QUESTSInitGame(m_ptGame);
    SQUESTINFO* pQuest = Quest(QUESTID_A1_STONES);
    // The quest's data comes from the game's pool and is not released by the test: QUESTSFreeGame
    // owns that, together with the two timers below, neither of which has run.
    pQuest->pData = SrvAllocGameMemory(m_ptGame, 64, __LINE__);
    for (const int32_t nInterval : {0, 3})
    {
        QUESTSAddTimer(
            pQuest, [](SGAMEDATA*, SQUESTINFO*) -> uint8_t { return 0; }, nInterval);
    }
    QUESTSFreeGame(m_ptGame);
    EXPECT_EQ(PaluGetPoolUsage(m_ptGame->hMemPool), tEmpty);
    QUESTSInitGame(m_ptGame);
}

} // namespace

// Each named quest id is the quest of the record of the same name, and every
// quest of the table has a name: a quest id and its record index differ from
// act 2 on, and a name that says one quest must not lead to another.
TEST(QuestIds, EachNamedIdIsTheQuestOfItsNamedRecord)
{
    struct SNAMEDQUEST
    {
        int nId;
        int nRecord;
        // Used in failure messages only, where QUESTID_ is put in front.
        const char* szName;
    } const tNamed[] = {
        {QUESTID_A1_WELCOME, QUESTINDEX_A1_WELCOME, "A1_WELCOME"},
        {QUESTID_A1_CLEARING, QUESTINDEX_A1_CLEARING, "A1_CLEARING"},
        {QUESTID_A1_BOSS, QUESTINDEX_A1_BOSS, "A1_BOSS"},
        {QUESTID_A1_RETURNED_ITEM, QUESTINDEX_A1_RETURNED_ITEM, "A1_RETURNED_ITEM"},
        {QUESTID_A1_STONES, QUESTINDEX_A1_STONES, "A1_STONES"},
        {QUESTID_A1_GUARD, QUESTINDEX_A1_GUARD, "A1_GUARD"},
        {QUESTID_A1_LAST, QUESTINDEX_A1_LAST, "A1_LAST"},
        {QUESTID_A1_BARD, QUESTINDEX_A1_BARD, "A1_BARD"},
        {QUESTID_A2_GUIDE, QUESTINDEX_A2_GUIDE, "A2_GUIDE"},
        {QUESTID_A2_BOOK, QUESTINDEX_A2_BOOK, "A2_BOOK"},
        {QUESTID_A2_ITEMS, QUESTINDEX_A2_ITEMS, "A2_ITEMS"},
        {QUESTID_A2_CHEST, QUESTINDEX_A2_CHEST, "A2_CHEST"},
        {QUESTID_A2_PASSAGE, QUESTINDEX_A2_PASSAGE, "A2_PASSAGE"},
        {QUESTID_A2_TOMB, QUESTINDEX_A2_TOMB, "A2_TOMB"},
        {QUESTID_A2_LAST, QUESTINDEX_A2_LAST, "A2_LAST"},
        {QUESTID_A2_HINTS, QUESTINDEX_A2_HINTS, "A2_HINTS"},
        {QUESTID_A2_LATE_HINT, QUESTINDEX_A2_LATE_HINT, "A2_LATE_HINT"},
        {QUESTID_A3_GUIDE, QUESTINDEX_A3_GUIDE, "A3_GUIDE"},
        {QUESTID_A3_BOOK, QUESTINDEX_A3_BOOK, "A3_BOOK"},
        {QUESTID_A3_ITEMS, QUESTINDEX_A3_ITEMS, "A3_ITEMS"},
        {QUESTID_A3_DAGGER, QUESTINDEX_A3_DAGGER, "A3_DAGGER"},
        {QUESTID_A3_FIGURINE, QUESTINDEX_A3_FIGURINE, "A3_FIGURINE"},
        {QUESTID_A3_HUNT, QUESTINDEX_A3_HUNT, "A3_HUNT"},
        {QUESTID_A3_LAST, QUESTINDEX_A3_LAST, "A3_LAST"},
        {QUESTID_A3_WALKER, QUESTINDEX_A3_WALKER, "A3_WALKER"},
        {QUESTID_A4_FIRST_WORD, QUESTINDEX_A4_FIRST_WORD, "A4_FIRST_WORD"},
        {QUESTID_A4_CAPTAIN, QUESTINDEX_A4_CAPTAIN, "A4_CAPTAIN"},
        {QUESTID_A4_LAST, QUESTINDEX_A4_LAST, "A4_LAST"},
        {QUESTID_A4_STONE, QUESTINDEX_A4_STONE, "A4_STONE"},
        {QUESTID_A4_SMITH_WORD, QUESTINDEX_A4_SMITH_WORD, "A4_SMITH_WORD"},
        {QUESTID_A5_HUNT, QUESTINDEX_A5_HUNT, "A5_HUNT"},
        {QUESTID_A5_CAPTIVES, QUESTINDEX_A5_CAPTIVES, "A5_CAPTIVES"},
        {QUESTID_A5_PRISONER, QUESTINDEX_A5_PRISONER, "A5_PRISONER"},
        {QUESTID_A5_PORTAL, QUESTINDEX_A5_PORTAL, "A5_PORTAL"},
        {QUESTID_A5_RITUAL, QUESTINDEX_A5_RITUAL, "A5_RITUAL"},
        {QUESTID_A5_LAST, QUESTINDEX_A5_LAST, "A5_LAST"},
    };
    const auto tRows = QUESTSInitTables().tRows;
    // The loop below only shows that each name leads to a row. The equal counts cover the other
    // direction, so a row added to the table without a name fails here.
    EXPECT_EQ(std::size(tNamed), tRows.size()) << "every quest of the table has a name";
    for (const SNAMEDQUEST& tQuest : tNamed)
    {
        // Looks the row up by its id, since the position in the table says nothing reliable about
        // it.
        const auto itRow = std::find_if(tRows.begin(), tRows.end(),
                                        [&](const SQUESTINITROW& tRow) { return tRow.Id == tQuest.nId; });
        // Has to stop the test, because the next check reads through the iterator.
        ASSERT_NE(itRow, tRows.end()) << "QUESTID_" << tQuest.szName << " names no quest";
        EXPECT_EQ(itRow->nRecord, tQuest.nRecord)
            << "QUESTID_" << tQuest.szName << " is the quest of another record";
    }
    // The value for no next quest must not be the id of a real one, or the two could not be told
    // apart.
    EXPECT_TRUE(std::none_of(tRows.begin(), tRows.end(),
                             [](const SQUESTINITROW& tRow) { return tRow.Id == QUESTID_NO_NEXT; }));
}
