// The quest hooks other folders call, act travel and the script services.
#include <gtest/gtest.h>

#include <algorithm>

#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/INVENTORY/Inventory.h"
#include "KaCommon/INVENTORY/InventoryBelt.h"
#include "KaCommon/ITEMS/Items.h"
#include "KaCommon/ITEMS/ItemsQuery.h"
#include "KaCommon/QuestRecord/QuestRecord.h"
#include "KaCommon/UNITS/PlayerInfo.h"
#include "KaCommon/UNITS/UnitMode.h"
#include "KaGame/GAME/SCmd.h"
#include "KaGame/ITEMS/ItemsServices.h"
#include "KaGame/OBJECTS/ObjectServices.h"
#include "KaGame/PLAYER/PlayerServices.h"
#include "support/ItemUnits.h"
#include "tests/KaGame/QUESTS/QuestsFixture.h"

namespace
{

using katest::QuestsFixture;

// Each test calls one hook directly and then reads its effect from the player's quest record, a
// unit's mode or the ids sent to the client. Quests 0, 4 and 8 carry the fixture's recording
// callbacks; the others keep the init functions of their own rows.
class QuestsHooksTest : public QuestsFixture
{
protected:
    // Takes the quest out of the game's look-ups for the test (the list that
    // frees the records keeps it).
    void HideQuest(int32_t nId) { Head()->pById[static_cast<size_t>(nId)] = nullptr; }

    // Works on a list the caller has already fetched, because SentIds gives only what was sent
    // since its last call. A test that looks for two ids must keep the list and not fetch it
    // twice.
    static bool Sent(const std::vector<uint8_t>& vIds, uint8_t bId)
    {
        return std::find(vIds.begin(), vIds.end(), bId) != vIds.end();
    }

    // nIndex is the quest's place in the player record, the value its eFilter holds, which need
    // not equal its Id: the fixture gives quest 8 the filter 9.
    static bool Flag(SQUESTRECORD* hRecord, int nIndex, int nFlag)
    {
        return QuestRecordGetFlag(hRecord, nIndex, nFlag) != 0;
    }

    // The item is created in cursor mode and then set as the cursor item, so its mode and the
    // inventory agree. A failed creation is only recorded, since a fatal ASSERT cannot leave a
    // function that returns a value; the caller gets the null.
    HUNIT HeldItem(HUNIT hPlayer, const char* szCode)
    {
        HUNIT hItem = ITEMSCreateItemForOwner(hPlayer, katest::ItemIndex(szCode), m_ptGame,
                                              ITEM_MODE_ONCURSOR, 2, 1, 1, 1, 1, 77, 78);
        EXPECT_NE(hItem, nullptr) << szCode;
        INVENTORYSetCursorItem(hPlayer->ptInventory, hItem);
        return hItem;
    }
};

TEST_F(QuestsHooksTest, LevelEntryIsOpenWhileNoScriptGatesALevel)
{
    // Level 73's script closes it only while its quest is in the set; level
    // 100 stays closed until quest 19's gate opens (its own test).
    Quest(QUESTID_A2_LAST)->bInGame = 0;
    struct Case
    {
        int32_t nFrom;
        int32_t nTo;
    };
    const HUNIT hPlayer = Player();
    // The pairs mix steps between neighbouring levels with targets such as -1 and 100000, which
    // must also come back as not blocked.
    for (const Case& tCase : {Case{1, 2}, Case{72, 73}, Case{119, 118}, Case{121, 128}, Case{1, -1},
                              Case{1, 133}, Case{1, 100000}})
    {
        EXPECT_FALSE(QUESTSIsLevelEntryBlocked(m_ptGame, hPlayer, tCase.nFrom, tCase.nTo))
            << tCase.nFrom << " -> " << tCase.nTo;
    }
}

// Runs each init function on a closed object, with its quest either hidden from the look-ups or
// present. Not every object opens when its quest is hidden: the one for quest 11 stays neutral.
TEST_F(QuestsHooksTest, QuestObjectsWithoutTheirScriptOpen)
{
    struct Case
    {
        void (*pfnInit)(SOBJECTINITPARAM*);
        int32_t nQuest;
        bool bHide;
        int32_t nMode; // after the init, from the neutral mode
    };
    for (const Case& tCase : {Case{QUESTSObjInitFunc07, 4, true, OBJECTMODE_OPENED},
                              Case{QUESTSObjInitFunc15, 3, true, OBJECTMODE_OPENED},
                              Case{QUESTSObjInitFunc20, 10, true, OBJECTMODE_OPENED},
                              Case{QUESTSObjInitFunc18, 11, true, OBJECTMODE_NEUTRAL},
                              Case{QUESTSObjInitFunc19, 11, false, OBJECTMODE_NEUTRAL},
                              // Quest 15 missing: the object opens (no assertion); in the game
                              // its chest waits closed for the book.
                              Case{QUESTSObjInitFunc23, 15, true, OBJECTMODE_OPENED},
                              Case{QUESTSObjInitFunc23, 15, false, OBJECTMODE_NEUTRAL}})
    {
        // Restores the look-up entry the case before may have cleared. Without it the second quest
        // 11 case and the last quest 15 case, which want their quest present, would run with it
        // still hidden.
        RemakeQuests();
        if (tCase.bHide)
        {
            HideQuest(tCase.nQuest);
        }
        const HUNIT hObject = Place(UNIT_OBJECT, OBJECT_OAK_DOOR, 0, 0);
        ASSERT_NE(hObject, nullptr);
        // Sets the start mode explicitly, so that an expected OBJECTMODE_NEUTRAL means the init
        // left the object closed.
        UnitSetMode(hObject, OBJECTMODE_NEUTRAL);
        SOBJECTINITPARAM tParam{};
        tParam.ptGame = m_ptGame;
        tParam.hObject = hObject;
        tCase.pfnInit(&tParam);
        EXPECT_EQ(UnitGetMode(hObject), tCase.nMode) << "quest " << tCase.nQuest << " hidden " << tCase.bHide;
    }
}

TEST_F(QuestsHooksTest, TravelFromActOneSetsTheRecordOnce)
{
    SCLIENT* ptClient = nullptr;
    const HUNIT hPlayer = PlayerWithClient(&ptClient);
    const HUNIT hNpc = Place(UNIT_MONSTER, MONSTER_VILLAGE_ELDER);
    ASSERT_NE(hNpc, nullptr);
    // Drops what the client was sent during set-up, so the later checks see only what the travel
    // sends.
    SentIds(ptClient);
    SQUESTRECORD* hRecord = Record(hPlayer);
    ASSERT_NE(hRecord, nullptr);

    // The level travelled to comes before the one left, here 40 from 1; QUESTSIsLevelEntryBlocked
    // takes them the other way round.
    QUESTSNpcActTravel(m_ptGame, hPlayer, hNpc, 40, 1);
    EXPECT_TRUE(Flag(hRecord, 7, QUESTFLAG_COMPLETED));
    EXPECT_TRUE(Flag(hRecord, 7, QUESTFLAG_CREDITED));
    EXPECT_EQ(UnitGetPlayerInfo(hPlayer)->bBusy, 1);
    const std::vector<uint8_t> vFirst = SentIds(ptClient);
    EXPECT_TRUE(Sent(vFirst, SCMD_QUESTUICODE));
    SPLAYERINTRO* ptIntro = UnitGetPlayerInfo(hPlayer)->ptIntro[m_ptGame->bDifficulty];
    ASSERT_NE(ptIntro, nullptr);
    // The travel also marks the intro flag of every NPC in list 0, in the intro data of the game's
    // current difficulty.
    for (const int32_t nClass : QUESTSGetNpcList(0))
    {
        EXPECT_TRUE(PlayerIntroTestQuestFlag(ptIntro, nClass)) << nClass;
    }

    // The first travel left the player busy, and a busy player may get no UI code anyway. Clearing
    // it makes the silence of the second travel prove that the record was already set.
    UnitGetPlayerInfo(hPlayer)->bBusy = 0;
    QUESTSNpcActTravel(m_ptGame, hPlayer, hNpc, 40, 1);
    EXPECT_TRUE(SentIds(ptClient).empty());
}

TEST_F(QuestsHooksTest, TravelFromActTwoTakesTheTravelItemsEvenWhenWorn)
{
    SCLIENT* ptClient = nullptr;
    const HUNIT hPlayer = PlayerWithClient(&ptClient);
    const HUNIT hNpc = Place(UNIT_MONSTER, MONSTER_PALACE_GUARD);
    ASSERT_NE(hNpc, nullptr);
    const HUNIT hStaff = HeldItem(hPlayer, "msf");
    int32_t nCheat = 0;
    // Moves the staff from the cursor to the right arm, so the travel has to find it among worn
    // items; the next check confirms that the cursor is empty.
    ASSERT_TRUE(ITEMSCursorToBody(m_ptGame, hPlayer, UnitGetId(hStaff), INVBODYLOC_RARM, 1, &nCheat));
    ASSERT_EQ(INVENTORYGetCursorItem(hPlayer->ptInventory), nullptr);
    // Item codes are compared as four characters, so the three-letter code is padded with a space
    // here, while ItemIndex takes it unpadded.
    ASSERT_NE(ITEMSFindPlayerItemByCode(m_ptGame, hPlayer, KaCode("msf ")), nullptr);

    QUESTSNpcActTravel(m_ptGame, hPlayer, hNpc, 75, 40);
    EXPECT_EQ(ITEMSFindPlayerItemByCode(m_ptGame, hPlayer, KaCode("msf ")), nullptr);
    // The staff must be gone altogether, not just taken off the body and left on the cursor.
    EXPECT_EQ(INVENTORYGetCursorItem(hPlayer->ptInventory), nullptr);
    SQUESTRECORD* hRecord = Record(hPlayer);
    EXPECT_TRUE(Flag(hRecord, 10, QUESTFLAG_COMPLETED));
    EXPECT_TRUE(Flag(hRecord, 15, QUESTFLAG_COMPLETED));
    EXPECT_TRUE(Sent(SentIds(ptClient), SCMD_QUESTUICODE));
}

TEST_F(QuestsHooksTest, TheActThreeTravelObjectCountsOnceAndOnlyInItsLevel)
{
    SCLIENT* ptClient = nullptr;
    const HUNIT hPlayer = PlayerWithClient(&ptClient);
    const HUNIT hKey = HeldItem(hPlayer, "qey");
    ASSERT_NE(hKey, nullptr);
    SentIds(ptClient);
    SQUESTRECORD* hRecord = Record(hPlayer);

    // Level 101 comes first, while the record is still clear: once level 102 has set the flag, a
    // wrong level could no longer be told apart.
    QUESTSObjectOperated(m_ptGame, hPlayer, 101, nullptr);
    EXPECT_FALSE(Flag(hRecord, 23, QUESTFLAG_COMPLETED));
    QUESTSObjectOperated(m_ptGame, hPlayer, 102, nullptr);
    EXPECT_TRUE(Flag(hRecord, 23, QUESTFLAG_COMPLETED));
    EXPECT_TRUE(Flag(hRecord, 18, QUESTFLAG_CREDITED));
    EXPECT_EQ(INVENTORYGetCursorItem(hPlayer->ptInventory), nullptr);
    EXPECT_TRUE(Sent(SentIds(ptClient), SCMD_QUESTUICODE));
    // Cleared for the same reason as in the act one test: the repeat must be silent because the
    // travel has been counted, not because the player is busy.
    UnitGetPlayerInfo(hPlayer)->bBusy = 0;
    QUESTSObjectOperated(m_ptGame, hPlayer, 102, nullptr);
    EXPECT_TRUE(SentIds(ptClient).empty());
}

TEST_F(QuestsHooksTest, TravelFromActFourNeedsAnExpansionGameAndAFreePlayer)
{
    SCLIENT* ptClient = nullptr;
    const HUNIT hPlayer = PlayerWithClient(&ptClient);
    const HUNIT hNpc = Place(UNIT_MONSTER, MONSTER_GATE_KEEPER);
    ASSERT_NE(hNpc, nullptr);
    SentIds(ptClient);
    SQUESTRECORD* hRecord = Record(hPlayer);

    // The refused case has to run first, since the expansion case sets the completed flag for
    // good.
    m_ptGame->dwExpansion = 0;
    QUESTSNpcActTravel(m_ptGame, hPlayer, hNpc, 109, 103);
    EXPECT_FALSE(Flag(hRecord, 28, QUESTFLAG_COMPLETED));
    EXPECT_TRUE(SentIds(ptClient).empty());

    m_ptGame->dwExpansion = 1;
    // Being busy holds back only the messages. The record is still completed, so the travel counts
    // even though the client is shown nothing.
    UnitGetPlayerInfo(hPlayer)->bBusy = 1;
    QUESTSNpcActTravel(m_ptGame, hPlayer, hNpc, 109, 103);
    EXPECT_TRUE(Flag(hRecord, 28, QUESTFLAG_COMPLETED));
    const std::vector<uint8_t> vIds = SentIds(ptClient);
    EXPECT_FALSE(Sent(vIds, SCMD_QUESTUICODE)) << "busy: no UI code";
    EXPECT_FALSE(Sent(vIds, SCMD_QUESTNOTICE));
}

TEST_F(QuestsHooksTest, AFreeSpotIsSearchedAroundThePointNotAtIt)
{
    const HROOM hRoom = Room();
    SUNITPOINT tPoint = {hRoom->tCoords.nX + 10, hRoom->tCoords.nY + 10};
    HROOM hFound = nullptr;
    // The point is both input and result: it goes in at the room's origin plus (10, 10) and comes
    // back as plus (9, 11), one diagonal step away. The exact values also pin the order in which
    // neighbouring spots are tried.
    QUESTSFindFreeSpot(hRoom, &tPoint, 1, 0x3E01, &hFound);
    EXPECT_EQ(hFound, hRoom);
    EXPECT_EQ(tPoint.nX, hRoom->tCoords.nX + 9);
    EXPECT_EQ(tPoint.nY, hRoom->tCoords.nY + 11);
}

TEST_F(QuestsHooksTest, AnObjectOpensOnlyFromItsClosedMode)
{
    const HUNIT hObject = Place(UNIT_OBJECT, OBJECT_OAK_DOOR, 0, 0);
    ASSERT_NE(hObject, nullptr);
    SOBJECTPARAM tParam{};
    tParam.ptGame = m_ptGame;
    tParam.hObject = hObject;
    // From either of these modes the call must return false and also leave the mode untouched.
    for (const int32_t nMode : {1, 2})
    {
        UnitSetMode(hObject, nMode);
        EXPECT_FALSE(QUESTSOpenObject(&tParam));
        EXPECT_EQ(UnitGetMode(hObject), nMode);
    }
    UnitSetMode(hObject, OBJECTMODE_NEUTRAL);
    EXPECT_TRUE(QUESTSOpenObject(&tParam));
    // Checks only that the object left its closed mode, not which mode it went to.
    EXPECT_NE(UnitGetMode(hObject), OBJECTMODE_NEUTRAL);
}

TEST_F(QuestsHooksTest, CreditGoesToPlayersWhoHadNoCreditYet)
{
    const HUNIT hFresh = Player();
    const HUNIT hDone = Player();
    const HUNIT hDue = Player();
    QuestRecordSetFlag(Record(hDone), 5, QUESTFLAG_COMPLETED);
    QuestRecordSetFlag(Record(hDue), 5, QUESTFLAG_REWARD_DUE);
    SQUESTGUIDLIST tList{};
    // The last id is meant to match no player; crediting must pass over it, as a listed player may
    // be gone by then.
    for (const uint32_t dwId : {UnitGetId(hFresh), UnitGetId(hDone), UnitGetId(hDue), 0xDEADu})
    {
        QUESTSListAddGuid(&tList, dwId);
    }
    QUESTSCreditPlayers(m_ptGame, &tList, 5, 0);
    // A fresh player gets both flags, credit and reward due. One who has completed the quest or
    // already has a reward due gets no credit.
    EXPECT_TRUE(Flag(Record(hFresh), 5, QUESTFLAG_CREDITED));
    EXPECT_TRUE(Flag(Record(hFresh), 5, QUESTFLAG_REWARD_DUE));
    EXPECT_FALSE(Flag(Record(hDone), 5, QUESTFLAG_CREDITED));
    EXPECT_FALSE(Flag(Record(hDue), 5, QUESTFLAG_CREDITED));
}

TEST_F(QuestsHooksTest, LeaveHandlersDropThePlayerFromTheQuest)
{
    const HUNIT hPlayer = Player();
    SQUESTINFO* pQuest = Quest(QUESTID_A1_STONES);
    SQUESTPARAM tParam{};
    tParam.ptGame = m_ptGame;
    tParam.hPlayer = hPlayer;
    QUESTSListAddGuid(&pQuest->tPlayers, UnitGetId(hPlayer));
    QUESTSLeaveRemoveDonePlayer(pQuest, &tParam);
    EXPECT_TRUE(QUESTSQuestHasPlayer(pQuest, UnitGetId(hPlayer))) << "not done yet";
    // The record index is read from the quest itself, so the flags land where the handler looks
    // for them.
    QuestRecordSetFlag(Record(hPlayer), pQuest->eFilter, QUESTFLAG_COMPLETED);
    QuestRecordSetFlag(Record(hPlayer), pQuest->eFilter, QUESTFLAG_REWARD_DUE);
    QUESTSQuestRemoveDonePlayer(pQuest, &tParam);
    EXPECT_FALSE(QUESTSQuestHasPlayer(pQuest, UnitGetId(hPlayer)));
    // The call before took the player out, so the id is added again; otherwise the last check
    // would pass even if QUESTSLeaveRemovePlayer did nothing.
    QUESTSListAddGuid(&pQuest->tPlayers, UnitGetId(hPlayer));
    QUESTSLeaveRemovePlayer(pQuest, &tParam);
    EXPECT_FALSE(QUESTSQuestHasPlayer(pQuest, UnitGetId(hPlayer)));
}

} // namespace
