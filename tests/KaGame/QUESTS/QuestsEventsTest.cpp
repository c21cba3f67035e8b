// Game events reaching the quests: kills through unit links, item moves,
// players leaving with quest items, NPC talks and words, level changes, NPC
// marks and the walk along an act's chain.
#include <gtest/gtest.h>

#include <vector>

#include "KaCommon/DATATBLS/MonStats.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/INVENTORY/Inventory.h"
#include "KaCommon/ITEMS/Items.h"
#include "KaCommon/Monsters/MonsterData.h"
#include "KaCommon/Text/Text.h"
#include "KaGame/Ai/AiServices.h"
#include "KaGame/GAME/Client.h"
#include "KaGame/ITEMS/ItemsServices.h"
#include "KaGame/MONSTER/MonsterServices.h"
#include "KaCommon/UNITS/UnitObject.h"
#include "KaGame/OBJECTS/ObjectServices.h"
#include "KaGame/PLAYER/PlayerServices.h"
#include "KaGame/UNIT/Proxy.h"
#include "Platform/Win32/Win32.h"
#include "tests/KaGame/OBJECTS/RowEdit.h"
#include "support/KaDrlg.h"
#include "support/ItemUnits.h"
#include "support/ScopedRow.h"
#include "support/TestSupport.h"
#include "tests/KaGame/QUESTS/QuestsFixture.h"

namespace
{

using katest::QuestCall;

// The tests raise game events, partly by calling the quest hooks directly and partly through the
// server code that leads to them, and compare the calls that arrive at a few recording quests. The
// fixture logs each call in m_vCalls with its quest, slot, unit, player and two extra values, so
// both the receivers and their order can be checked. Quests 8, 4 and 0 record, and a test clears
// m_vCalls before a step whose calls it wants to see alone. Many cases switch quest 4 off to tell
// events that need an active quest from those that do not.
class QuestsEventsTest : public katest::QuestsFixture
{
protected:
    QuestsEventsTest() : m_tNpcRow(const_cast<SMONSTERSTATS*>(DataTablesGetMonStats(MONSTER_WATCH_CAPTAIN)))
    {
        // The flags are named by bit index, hence the shifts. They are added to the row's other
        // flags, and the row is the loaded table's own, so all lookups of this class see the
        // change.
        m_tNpcRow->dwFlags |=
            1u << MONSTATSFLAG_NPC | 1u << MONSTATSFLAG_ENABLED | 1u << MONSTATSFLAG_INTERACT;
        // The table made with the game is thrown away and a new one made once the row has been
        // edited. The destructor frees this second one.
        ProxyTableFree(m_ptGame);
        ProxyTableCreate(m_ptGame);
    }
    ~QuestsEventsTest() override { ProxyTableFree(m_ptGame); }

    HUNIT Npc() { return Place(UNIT_MONSTER, MONSTER_WATCH_CAPTAIN); }
    // Returns the address of the list head, not the list, because starting and ending a talk
    // change the monster's own list.
    static SMONSTERINTERACT** Talkers(HUNIT hNpc) { return hNpc->uTypeData.ptMonsterData->pptInteractList; }
    HUNIT LinkedMonster(int32_t nQuest)
    {
        HUNIT hMonster = Monster();
        EXPECT_TRUE(QUESTSAttachUnitToQuest(m_ptGame, hMonster, nQuest));
        return hMonster;
    }

    katest::ScopedRow<SMONSTERSTATS> m_tNpcRow;
};

TEST_F(QuestsEventsTest, AKillReachesTheMonstersActiveQuestsWithTheCreditedPlayer)
{
    HUNIT hPlayer = Player();
    HUNIT hOther = Player();
    HUNIT hHireling = Monster();
    // Ownership is what later turns a kill by this monster into a kill by hPlayer; hWild is the
    // same kind of monster without an owner.
    AISetOwner(m_ptGame, hHireling, UnitGetId(hPlayer), UNIT_PLAYER, 0, 0);
    HUNIT hWild = Monster();
    HUNIT hMissile = Missile();

    // An unlinked monster reaches nobody.
    QUESTSMonsterKilled(m_ptGame, Monster(), hPlayer);
    EXPECT_TRUE(m_vCalls.empty());

    struct SCASE
    {
        HUNIT hKiller;
        HUNIT hCredited;
    };
    // A player is credited himself and an owned monster credits its owner. An unowned monster,
    // this missile or no killer at all credit nobody, yet the quests still hear of the kill with a
    // null player.
    for (const SCASE& tCase : {SCASE{hPlayer, hPlayer}, SCASE{hOther, hOther}, SCASE{hHireling, hPlayer},
                               SCASE{hWild, nullptr}, SCASE{hMissile, nullptr}, SCASE{nullptr, nullptr}})
    {
        m_vCalls.clear();
        // A fresh monster for each case, so links do not pile up. Quest 4 is linked first and
        // quest 8 second, which is why 8 is expected ahead of 4.
        HUNIT hMonster = LinkedMonster(4);
        QUESTSAttachUnitToQuest(m_ptGame, hMonster, QUESTID_A2_BOOK);
        QUESTSMonsterKilled(m_ptGame, hMonster, tCase.hKiller);
        EXPECT_EQ(m_vCalls,
                  (std::vector<QuestCall>{{8, QUESTCALLBACK_MONSTERKILLED, hMonster, tCase.hCredited, 0, 0},
                                          {4, QUESTCALLBACK_MONSTERKILLED, hMonster, tCase.hCredited, 0, 0}}))
            << "newest link first";
    }
}

TEST_F(QuestsEventsTest, SomeKillsReachInactiveQuestsToo)
{
    // Off for the whole test, so a call that arrives must be owed to the monster's class.
    Quest(QUESTID_A1_STONES)->bActive = 0;
    struct SCASE
    {
        int32_t nClass;
        bool bReached;
    };
    // 390 sits right beside 391 and is not reached, so the exception holds for single classes and
    // not for a range around them.
    for (const SCASE& tCase : {SCASE{MONSTER_THRALL, false}, SCASE{391, true}, SCASE{242, true},
                               SCASE{544, true}, SCASE{390, false}})
    {
        m_vCalls.clear();
        HUNIT hMonster = LinkedMonster(4);
        // The class is swapped only for the duration of the kill. It goes back to MONSTER_THRALL
        // before anything else handles the unit.
        hMonster->nClass = tCase.nClass;
        QUESTSMonsterKilled(m_ptGame, hMonster, nullptr);
        hMonster->nClass = MONSTER_THRALL;
        EXPECT_EQ(CallsOf(QUESTCALLBACK_MONSTERKILLED).size(), tCase.bReached ? 1u : 0u) << tCase.nClass;
    }
}

TEST_F(QuestsEventsTest, WithoutAKillerTheFirstClientCountsInGameType3)
{
    SCLIENT* ptClient = nullptr;
    HUNIT hPlayer = PlayerWithClient(&ptClient);
    // The same kill without a killer is made in both game types. Type 0 leaves the player null,
    // while type 3 fills in the player of the one client in the game.
    for (const uint8_t bType : {0, 3})
    {
        m_vCalls.clear();
        m_ptGame->bGameType = bType;
        QUESTSMonsterKilled(m_ptGame, LinkedMonster(4), nullptr);
        ASSERT_EQ(m_vCalls.size(), 1u);
        EXPECT_EQ(m_vCalls[0].hPlayer, bType == 3 ? hPlayer : nullptr);
    }
    // Put back so that the teardown runs in the ordinary game type.
    m_ptGame->bGameType = 0;
}

TEST_F(QuestsEventsTest, LinksAreMadeOnceAndOnlyToQuestsThatExist)
{
    katest::LogCapture tLog;
    HUNIT hMonster = Monster();
    EXPECT_TRUE(QUESTSAttachUnitToQuest(m_ptGame, hMonster, QUESTID_A1_STONES));
    EXPECT_FALSE(QUESTSAttachUnitToQuest(m_ptGame, hMonster, QUESTID_A1_STONES));
    EXPECT_FALSE(QUESTSAttachUnitToQuest(m_ptGame, hMonster, 30));
    EXPECT_FALSE(QUESTSAttachUnitToQuest(m_ptGame, hMonster, 41));
    // Three links were refused but only two messages logged: quests 30 and 41 do not exist, while
    // the repeated link to an existing quest is turned away without this message.
    EXPECT_EQ(tLog.Count("Invalid questinfo for item"), 2u);
    int nLinks = 0;
    for (const SQUESTUNITLINK* pLink = hMonster->ptQuestLinks; pLink != nullptr; pLink = pLink->pNext)
    {
        ++nLinks;
    }
    EXPECT_EQ(nLinks, 1);
    // A negative number is a caller's error and stops at an assertion, unlike an unknown quest,
    // which is logged and refused.
    EXPECT_DEATH(QUESTSAttachUnitToQuest(m_ptGame, hMonster, -1), "nQuest >= 0");
}

TEST_F(QuestsEventsTest, ItemMovesReachTheItemsActiveQuests)
{
    HUNIT hPlayer = Player();
    HUNIT hItem = ITEMSCreateItemForOwner(hPlayer, katest::ItemIndex("bks"), m_ptGame, ITEM_MODE_ONCURSOR, 2,
                                          1, 1, 1, 1, 77, 78);
    ASSERT_NE(hItem, nullptr);
    // The items row names quest 4: creating the item linked it.
    QUESTSItemPickedUp(m_ptGame, hPlayer, hItem);
    QUESTSItemDropped(m_ptGame, hPlayer, hItem);
    // The second pick-up adds no call, because an item move reaches active quests only. Two
    // entries are therefore expected from three moves.
    Quest(QUESTID_A1_STONES)->bActive = 0;
    QUESTSItemPickedUp(m_ptGame, hPlayer, hItem);
    EXPECT_EQ(m_vCalls, (std::vector<QuestCall>{{4, QUESTCALLBACK_ITEMPICKEDUP, hItem, hPlayer, 0, 0},
                                                {4, QUESTCALLBACK_ITEMDROPPED, hItem, hPlayer, 0, 0}}));
}

TEST_F(QuestsEventsTest, LeavingWithQuestItemsRaisesTheirQuestThenEveryQuest)
{
    HUNIT hPlayer = Player();
    std::vector<HUNIT> vItems;
    // The first two codes belong to quest 4. The third is an ordinary item that must raise
    // nothing, which leaves two calls for three items carried.
    for (const char* szCode : {"bks", "bkd", "hp1"})
    {
        HUNIT hItem = ITEMSCreateItemForOwner(hPlayer, katest::ItemIndex(szCode), m_ptGame,
                                              ITEM_MODE_ONCURSOR, 2, 1, 1, 1, 1, 77, 78);
        ASSERT_NE(hItem, nullptr) << szCode;
        // The items are created in cursor mode and have to be placed, so that the player really
        // carries them in his inventory when he leaves.
        ASSERT_TRUE(INVENTORYPlaceItemAutomatically(hPlayer->ptInventory, hItem, 0, 0, 0)) << szCode;
        vItems.push_back(hItem);
    }
    // Inactive on purpose: both the item slot and the leave slot are still expected to reach quest
    // 4.
    Quest(QUESTID_A1_STONES)->bActive = 0;
    QUESTSPlayerLeaveGame(m_ptGame, hPlayer);
    const std::vector<QuestCall> vDropped = CallsOf(QUESTCALLBACK_PLAYERDROPPEDWITHQUESTITEM);
    ASSERT_EQ(vDropped.size(), 2u);
    for (const QuestCall& tCall : vDropped)
    {
        EXPECT_EQ(tCall.nQuest, 4);
        EXPECT_EQ(tCall.hPlayer, hPlayer);
        // The order in which the two items are met is left open. This check and the inequality
        // below together demand each of them exactly once.
        EXPECT_TRUE(tCall.hUnit == vItems[0] || tCall.hUnit == vItems[1]);
    }
    EXPECT_NE(vDropped[0].hUnit, vDropped[1].hUnit);
    // The leave goes to all recording quests in the order 8, 4, 0, whether or not the player
    // carried something of theirs.
    EXPECT_EQ(CallsOf(QUESTCALLBACK_PLAYERLEAVINGGAME),
              (std::vector<QuestCall>{{8, QUESTCALLBACK_PLAYERLEAVINGGAME, nullptr, hPlayer, 0, 0},
                                      {4, QUESTCALLBACK_PLAYERLEAVINGGAME, nullptr, hPlayer, 0, 0},
                                      {0, QUESTCALLBACK_PLAYERLEAVINGGAME, nullptr, hPlayer, 0, 0}}));
    EXPECT_EQ(m_vCalls.back().nSlot, QUESTCALLBACK_PLAYERLEAVINGGAME) << "item slots first";
}

TEST_F(QuestsEventsTest, RemovingAClientRaisesTheLeaveBeforeItsUnitIsFreed)
{
    SCLIENT* ptClient = nullptr;
    HUNIT hPlayer = PlayerWithClient(&ptClient);
    ClientRemoveFromGame(m_ptGame, ClientGetId(ptClient), 0);
    EXPECT_EQ(CallsOf(QUESTCALLBACK_PLAYERLEAVINGGAME).size(), kRecordingQuests.size());
    // Only the handle's value is compared. The unit may be freed by now, so nothing may be read
    // through it.
    EXPECT_EQ(CallsOf(QUESTCALLBACK_PLAYERLEAVINGGAME)[0].hPlayer, hPlayer);
}

TEST_F(QuestsEventsTest, NpcTalksReachTheQuestsOfThePlayersAct)
{
    SCLIENT* ptClient = nullptr;
    HUNIT hPlayer = PlayerWithClient(&ptClient);
    HUNIT hNpc = Npc();
    Quest(QUESTID_A1_STONES)->bActive = 0;
    MonsterAINpcInteractStart(m_ptGame, hPlayer, hNpc, Talkers(hNpc), 0);
    EXPECT_EQ(CallsOf(QUESTCALLBACK_NPCACTIVATE),
              (std::vector<QuestCall>{{4, QUESTCALLBACK_NPCACTIVATE, hNpc, hPlayer, 0, 0},
                                      {0, QUESTCALLBACK_NPCACTIVATE, hNpc, hPlayer, 0, 0}}))
        << "act index 0 only, inactive quests too";
    MonsterAINpcInteractEnd(m_ptGame, hPlayer, hNpc, Talkers(hNpc));
    // The end of the talk reaches the same two quests as its start, the inactive quest 4 among
    // them.
    EXPECT_EQ(CallsOf(QUESTCALLBACK_NPCDEACTIVATE).size(), 2u);
}

TEST_F(QuestsEventsTest, AWordIsAnsweredOnlyForATalkingNpcOrTheLastObjectText)
{
    katest::ServerLogCapture tLog;
    SCLIENT* ptClient = nullptr;
    HUNIT hPlayer = PlayerWithClient(&ptClient);
    HUNIT hOther = Player();
    HUNIT hNpc = Npc();
    constexpr uint32_t kNoSuchMonster = 0xABCDEF;
    HUNIT hObject = Place(UNIT_OBJECT, OBJECT_OAK_DOOR);
    const uint32_t dwNpcId = UnitGetId(hNpc);
    // In place of an NPC's id this value means that the word answers a text shown by an object.
    constexpr uint32_t kNoNpc = 0xFFFFFFFF;
    constexpr int32_t kText = 127;

    struct SSTEP
    {
        const char* szWhat;
        uint32_t dwNpcId;
        int32_t nMessage;
        bool bAnswered;
    };
    // Sends one word and checks who heard it. An accepted word reaches two recording quests, 4 and
    // then 0, and a refused one reaches none.
    const auto Say = [&](const SSTEP& tStep)
    {
        m_vCalls.clear();
        QUESTSNpcMessage(m_ptGame, hPlayer, tStep.dwNpcId, tStep.nMessage);
        const std::vector<QuestCall> vCalls = CallsOf(QUESTCALLBACK_NPCMESSAGE);
        EXPECT_EQ(vCalls.size(), tStep.bAnswered ? 2u : 0u) << tStep.szWhat;
        if (tStep.bAnswered && vCalls.size() == 2)
        {
            const bool bNpc = tStep.dwNpcId != kNoNpc;
            // The first extra value is the NPC's class, or 0 when an object's text is answered.
            // The word is cut to its low 16 bits, so 0x10005 arrives as 5.
            EXPECT_EQ(vCalls[1], (QuestCall{0, QUESTCALLBACK_NPCMESSAGE, bNpc ? hNpc : nullptr, hPlayer,
                                            bNpc ? MONSTER_WATCH_CAPTAIN : 0, tStep.nMessage & 0xFFFF}))
                << tStep.szWhat;
        }
    };
    Say({"an NPC not talking to him", dwNpcId, 5, false});
    Say({"an id that names no monster", kNoSuchMonster, 5, false});
    Say({"no NPC and no text shown", kNoNpc, kText, false});
    // The NPC is now talking, but to hOther. The word must still be refused, since the sender
    // himself has to be among its talkers.
    MonsterAINpcInteractStart(m_ptGame, hOther, hNpc, Talkers(hNpc), 0);
    Say({"an NPC talking to another", dwNpcId, 5, false});
    MonsterAINpcInteractStart(m_ptGame, hPlayer, hNpc, Talkers(hNpc), 0);
    Say({"an NPC talking to him", dwNpcId, 0x10005, true});
    // Showing the text is what makes its number acceptable from this player. A wrong number leaves
    // it waiting, and the right one uses it up, so the repeat is refused.
    QUESTSSendObjectText(hPlayer, hObject, kText);
    Say({"another text", kNoNpc, kText + 1, false});
    Say({"the text an object showed him", kNoNpc, kText, true});
    Say({"the same text again", kNoNpc, kText, false});
    // One log line for each refused word: four before hPlayer's own talk begins, then the wrong
    // text and the repeated one.
    EXPECT_EQ(tLog.Count("QUESTSNpcMessage"), 6u);
}

TEST_F(QuestsEventsTest, ALevelChangeReachesEveryQuest)
{
    // The levels are handed on as they are, old one first, and the missing player is passed as
    // null without stopping the event.
    QUESTSChangedLevel(m_ptGame, 1, 2, nullptr);
    EXPECT_EQ(CallsOf(QUESTCALLBACK_CHANGEDLEVEL),
              (std::vector<QuestCall>{{8, QUESTCALLBACK_CHANGEDLEVEL, nullptr, nullptr, 1, 2},
                                      {4, QUESTCALLBACK_CHANGEDLEVEL, nullptr, nullptr, 1, 2},
                                      {0, QUESTCALLBACK_CHANGEDLEVEL, nullptr, nullptr, 1, 2}}));
}

// A player walking from the town (level 1) into level 2, and one taking a
// town portal there: the portal tells the quests itself, then the client's
// room change does.
class QuestsLevelChangeTest : public katest::QuestsFixture
{
protected:
    QuestsLevelChangeTest() : m_tPortal(OBJECT_TOWN_PORTAL)
    {
        SACT* ptAct = m_ptGame->ptAct[0];
        m_vRooms.push_back(
            katest::BuildRoomGrid(ptAct, DrlgGetLevel(DungeonGetActDrlg(ptAct), 2), 1, 1, 8)[0]);
        // With no init function, placing a portal runs no set-up of its own, and the test fills in
        // the fields it needs by hand.
        m_tPortal->nInitFn = 0;
        m_tPortal->nOperateFn = 15;
    }
    // The clock is fixed at kNow so that the times stored in PlayerIn keep a known distance from
    // the present.
    void SetUp() override { Win32SetClock(kNow); }
    void TearDown() override
    {
        // The fixed clock would outlive this test, so the real one returns before the base fixture
        // takes the game down.
        Win32UseRealClock();
        QuestsFixture::TearDown();
    }

    // The constructor appended the level 2 room last, so this holds only as long as no test adds
    // another room.
    size_t Level2() const { return m_vRooms.size() - 1; }
    // A player standing in the room whose client last stood in room 0.
    HUNIT PlayerIn(size_t nRoom, SCLIENT** pptClient)
    {
        HUNIT hPlayer = Place(UNIT_PLAYER, 0, nRoom);
        SCLIENT* ptClient = ClientAddToGame(m_ptGame, ++m_dwClientId, 0, "Walker", "", 0, 0);
        ClientSetPlayerUnit(ptClient, hPlayer);
        ClientSetUnitCached(ptClient);
        SUnitSetClient(hPlayer, ptClient);
        // The client's room is set to room 0 whatever room the unit stands in. For a unit in level
        // 2 the next frame update then sees a move from level 1 to level 2.
        ClientSetRoom(ptClient, Room(0));
        // Puts the last relation change 60000 ticks before the fixed clock, so it does not count
        // as recent.
        UnitGetPlayerInfo(hPlayer)->dwLastRelationTick = kNow - 60000;
        PlayerSetPortalId(hPlayer, 0xFFFFFFFF);
        *pptClient = ptClient;
        return hPlayer;
    }

    static constexpr DWORD kNow = 1000000;
    RowEdit m_tPortal;
};

TEST_F(QuestsLevelChangeTest, WalkingRaisesTheChangeOnceAndATownPortalTwice)
{
    SCLIENT* ptStaying = nullptr;
    // The argument is an index into the rooms, here room 0, where the client is already recorded
    // as standing.
    PlayerIn(LEVEL_ID_NONE, &ptStaying);
    ClientUpdateFrame(m_ptGame, ptStaying);
    EXPECT_TRUE(CallsOf(QUESTCALLBACK_CHANGEDLEVEL).empty()) << "no move, no change";

    SCLIENT* ptWalker = nullptr;
    HUNIT hWalker = PlayerIn(Level2(), &ptWalker);
    ClientUpdateFrame(m_ptGame, ptWalker);
    // The first update has brought the client's room up to date, so the second finds no difference
    // and must raise nothing more.
    ClientUpdateFrame(m_ptGame, ptWalker);
    EXPECT_EQ(CallsOf(QUESTCALLBACK_CHANGEDLEVEL),
              (std::vector<QuestCall>{{8, QUESTCALLBACK_CHANGEDLEVEL, nullptr, hWalker, 1, 2},
                                      {4, QUESTCALLBACK_CHANGEDLEVEL, nullptr, hWalker, 1, 2},
                                      {0, QUESTCALLBACK_CHANGEDLEVEL, nullptr, hWalker, 1, 2}}));

    m_vCalls.clear();
    SCLIENT* ptTraveller = nullptr;
    HUNIT hTraveller = PlayerIn(LEVEL_ID_NONE, &ptTraveller);
    HUNIT hHere = Place(UNIT_OBJECT, OBJECT_TOWN_PORTAL, 0, 0);
    HUNIT hThere = Place(UNIT_OBJECT, OBJECT_TOWN_PORTAL, Level2(), 0);
    // The portals are tied together both as a pair and as each other's owner, since operating one
    // has to find the other.
    SUnitLinkUnitPair(hHere, hThere);
    UnitSetOwner(hHere, hThere);
    UnitSetOwner(hThere, hHere);
    for (HUNIT hPortal : {hHere, hThere})
    {
        hPortal->uTypeData.ptObjectData->bAttributes = 2;
        ObjectSetLinkId(hPortal, 0xFFFFFFFF);
    }
    int32_t nResult = 0;
    ObjModeOperate(m_ptGame, hTraveller, UNIT_OBJECT, hHere->dwUnitId, &nResult);
    // The traveller moves during the operate call itself. The frame update after it then reports
    // the same change from the client's side.
    ASSERT_EQ(UnitGetRoom(hTraveller), Room(Level2()));
    ClientUpdateFrame(m_ptGame, ptTraveller);
    const std::vector<QuestCall> vCalls = CallsOf(QUESTCALLBACK_CHANGEDLEVEL);
    // Two rounds over three recording quests make six calls, one round from the portal and one
    // from the room change.
    EXPECT_EQ(vCalls.size(), 2 * kRecordingQuests.size());
    for (const QuestCall& tCall : vCalls)
    {
        // The expected quest number is taken from the call itself, so this checks the slot, player
        // and levels but not the order of the quests.
        EXPECT_EQ(tCall, (QuestCall{tCall.nQuest, QUESTCALLBACK_CHANGEDLEVEL, nullptr, hTraveller, 1, 2}));
    }
}

TEST_F(QuestsEventsTest, AnNpcIsMarkedWhenAQuestOfThePlayersActHasSomethingForHim)
{
    SCLIENT* ptClient = nullptr;
    HUNIT hPlayer = PlayerWithClient(&ptClient);
    HUNIT hNpc = Npc();
    EXPECT_FALSE(QUESTSCheckNpcActive(m_ptGame, hPlayer, hNpc)) << "before the set is picked";
    QUESTSPlayerEnterGame(m_ptGame, hPlayer, 0);
    // Entering the game sends messages of its own, which are read away so that the mark can be
    // checked alone.
    SentIds(ptClient);
    EXPECT_TRUE(QUESTSCheckNpcActive(m_ptGame, hPlayer, hNpc));
    EXPECT_EQ(SentIds(ptClient), std::vector<uint8_t>{0x8A});
    // The table row is edited live, which shows that the flag is looked up at each check and not
    // remembered from the first.
    m_tNpcRow->dwFlags &= ~(1u << MONSTATSFLAG_INTERACT);
    EXPECT_FALSE(QUESTSCheckNpcActive(m_ptGame, hPlayer, hNpc)) << "an NPC without interact";
    m_tNpcRow->dwFlags |= 1u << MONSTATSFLAG_INTERACT;
    // Only the client's act changes; player and NPC stay where they are. The mark therefore
    // follows the client's act, not the place of the units.
    ClientSetAct(ptClient, 1);
    EXPECT_FALSE(QUESTSCheckNpcActive(m_ptGame, hPlayer, hNpc)) << "quest 4 lives in act index 0";
    // Covers both refusals above: an NPC that is not marked causes no message at all.
    EXPECT_TRUE(SentIds(ptClient).empty());
    ClientSetAct(ptClient, 0);
}

TEST_F(QuestsEventsTest, TheChainWalkIsCutWhenItClosesOnItself)
{
    katest::ServerLogCapture tLog;
    static int s_nSteps = 0;
    // The counter is static because the step is a plain function pointer and cannot capture. A
    // static keeps its value if the test is repeated in one process, hence the reset.
    s_nSteps = 0;
    // Quests 8 -> 4 -> 0 -> 8 ...: each hands on to the next.
    for (const auto& [nId, nNext] : {std::pair{8, 4}, std::pair{4, 0}, std::pair{0, 8}})
    {
        Quest(nId)->nNextQuest = nNext;
        Quest(nId)->pSequence = [](SQUESTINFO* pQuest) -> uint8_t
        {
            ++s_nSteps;
            return QUESTSSequenceFollow(pQuest);
        };
    }
    EXPECT_EQ(QUESTSSequenceStep(m_ptGame, 8), 0);
    // The walk is cut by a count of steps, not by spotting a quest met before. The step that goes
    // past the limit is still counted, and its attempt to follow on is the one refused.
    EXPECT_EQ(s_nSteps, QUEST_SEQUENCE_MAX_STEPS + 1);
    EXPECT_EQ(tLog.Count("QUESTSSequenceFollow"), 1u);
    // The depth has to be back at 0 after a cut walk, or the next one would start with part of its
    // limit used.
    EXPECT_EQ(Head()->nSequenceDepth, 0);
    // A chain that ends answers its last step; one that runs out answers FALSE.
    Quest(QUESTID_A1_WELCOME)->nNextQuest = 30;
    s_nSteps = 0;
    // Quest 30 does not exist, so the chain now runs 8, 4, 0 and stops there after three steps
    // with no answer to give.
    EXPECT_EQ(QUESTSSequenceStep(m_ptGame, 8), 0);
    EXPECT_EQ(s_nSteps, 3);
    // Quest 0 now answers for itself instead of following on, and its 1 is handed back through
    // quests 4 and 8 to the caller.
    Quest(QUESTID_A1_WELCOME)->pSequence = &QuestsEventsTest::RecordStep;
    EXPECT_EQ(QUESTSSequenceStep(m_ptGame, 8), 1);
}

} // namespace
