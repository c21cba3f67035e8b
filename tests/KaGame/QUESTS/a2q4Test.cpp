// Quest 11 of act 2: from the cube's staff through the elder's and the
// mage's words to the end object in level 74 and its portal; the passage
// made once beside its marker; the early mage taken away from the clients
// that see it; the two warps between levels 54 and 74; the hooks of the mage
// and the guide.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "KaCommon/DATATBLS/RowIds.h"
#include "KaGame/GAME/Client.h"
#include "KaGame/GAME/SCmd.h"
#include "KaGame/OBJECTS/ObjectServices.h"
#include "KaGame/PLAYER/PlayerServices.h"
#include "KaGame/QUESTS/QuestsAct2.h"
#include "KaGame/QUESTS/QuestsServices.h"
#include "tests/KaGame/QUESTS/Act2Fixture.h"

// The file's own names, kept apart from other test files compiled in the same batch.
namespace A2q4TestLocal
{

namespace
{

// Stands in for the end object, the warps and the mage's markers: the tests call the init and
// operate functions directly, so the object's own class does not choose them.
constexpr int32_t kMarkerClass = 8; // a row without collision
constexpr int32_t kMage = 201;

class A2Q4Test : public katest::Act2Fixture
{
protected:
    // The rooms for all levels where the tests place players or objects; a level used by a new
    // test has to be added here first.
    A2Q4Test()
        : Act2Fixture({LEVEL_SANDREACH, LEVEL_GLASS_FLATS, LEVEL_MIRAGE_SEA, LEVEL_DRAINS_LEVEL_3,
                       LEVEL_SANDWORM_BURROW, LEVEL_CROWNLESS_CRYPT_5, LEVEL_HOLLOW_THRONE})
    {
        RemakeQuests();
    }

    SQUESTINFO* Q() { return Quest(QUESTID_A2_PASSAGE); }
    // The offsets count from the room's corner, so nDy = 0 is its top row. One of the tests
    // depends on that to make the place above the marker fall outside the room.
    HUNIT Object(int32_t nClass, int32_t nLevel, int32_t nDx = 20, int32_t nDy = 10,
                 int32_t nMode = OBJECTMODE_NEUTRAL)
    {
        const HROOM hRoom = Room(RoomOf(nLevel));
        return SUnitAllocUnit(UNIT_OBJECT, nClass, hRoom->tCoords.nX + nDx, hRoom->tCoords.nY + nDy, m_ptGame,
                              hRoom, SUNIT_ALLOC_PLACE, nMode, 0);
    }
    void Init(void (*pfnInit)(SOBJECTINITPARAM*), HUNIT hObject)
    {
        // Unlike a bare parameter block, this one passes the object's real position, against which
        // the tests compare where the mage's guide is placed.
        SOBJECTINITPARAM tParam{m_ptGame,
                                hObject,
                                UnitGetRoom(hObject),
                                nullptr,
                                nullptr,
                                UnitGetPosX(hObject),
                                UnitGetPosY(hObject)};
        pfnInit(&tParam);
    }
    int32_t OperateEnd(HUNIT hObject, HUNIT hPlayer)
    {
        SOBJECTPARAM tParam{m_ptGame, hObject, hPlayer, nullptr, UnitGetClass(hObject)};
        return A2Q4ObjOperateFunc42(&tParam);
    }
    // Goes through all the buckets of one unit type and gathers the matches in a vector of its
    // own. The order follows the buckets and not the time of creation, so the tests look at the
    // size, or at an element when there is just one. The vector does not notice later removals: a
    // handle in it is dead once its unit is freed.
    std::vector<HUNIT> Units(int32_t eType, int32_t nClass) const
    {
        std::vector<HUNIT> vUnits;
        for (int32_t nList = 0; nList < GAME_UNIT_BUCKETS; ++nList)
        {
            for (HUNIT hUnit = m_ptGame->ptUnitLists[eType][nList]; hUnit != nullptr;
                 hUnit = SUnitGetNextUnit(hUnit))
            {
                if (UnitGetClass(hUnit) == nClass)
                {
                    vUnits.push_back(hUnit);
                }
            }
        }
        return vUnits;
    }
    // The player's client is in the game and sees his room.
    static SCLIENT* Seeing(HUNIT hPlayer)
    {
        // Both settings matter: a client counts as seeing a unit by the room it is in, and one
        // whose room is null sees nothing, as the mage test shows.
        SCLIENT* ptClient = UnitGetClient(hPlayer, __FILE__, __LINE__);
        ClientSetState(ptClient, CLIENTSTATE_INGAME);
        ClientSetRoom(ptClient, UnitGetRoom(hPlayer));
        return ptClient;
    }
    static bool Has(const std::vector<uint8_t>& vIds, uint8_t bId)
    {
        return std::find(vIds.begin(), vIds.end(), bId) != vIds.end();
    }
};

TEST_F(A2Q4Test, FromTheStaffToTheEndObjectAndItsPortal)
{
    const HUNIT hElder = Act2Npc(MONSTER_APOTHECARY);
    const HUNIT hMage = Act2Npc(kMage);
    const HUNIT hMaker = Act2Player();
    const HUNIT hFriend = Act2Player(1, LEVEL_CROWNLESS_CRYPT_5);
    const HUNIT hAway = Act2Player(2, LEVEL_GLASS_FLATS);
    // The maker and his friend share a party, the third player is outside it. This split decides
    // later who is rewarded and who merely sees the end.
    const uint16_t wParty = PartyCreateParty(m_ptGame);
    PartyAddMember(m_ptGame, wParty, hMaker);
    PartyAddMember(m_ptGame, wParty, hFriend);
    for (const HUNIT hPlayer : {hMaker, hFriend, hAway})
    {
        SetFlag(hPlayer, 8, 0); // the act's greeting was heard
        for (const int32_t nNpc : {177, kMage})
        {
            PlayerIntroSet(m_ptGame, hPlayer, nNpc);
        }
    }
    // The passage has to exist before the elder speaks: the hook makes it closed, and the test
    // keeps its handle to see the same object open later.
    const HUNIT hPassageMarker = Object(OBJECT_PASSAGE_MARKER, LEVEL_GLASS_FLATS);
    QUESTSObjectHook(m_ptGame, hPassageMarker);
    const std::vector<HUNIT> vPassages = Units(UNIT_OBJECT, OBJECT_PASSAGE);
    ASSERT_EQ(vPassages.size(), 1u);
    EXPECT_EQ(UnitGetMode(vPassages[0]), OBJECTMODE_NEUTRAL);

    SA2Q2DATA* ptItems = A2Q2GetData(m_ptGame);
    // The counts are set by hand, as no items are given here. The transmutation takes one shaft
    // and one amulet and makes one staff: 1, 1, 0 becomes 0, 0, 1.
    ptItems->nShaftCount = 1;
    ptItems->nAmuletCount = 1;
    A2Q4ItemTransmuted(m_ptGame, hMaker);
    EXPECT_EQ(ptItems->nStaffCount, 1);
    EXPECT_EQ(ptItems->nShaftCount + ptItems->nAmuletCount, 0);
    EXPECT_EQ(ptItems->dwMakerId, UnitGetId(hMaker));
    EXPECT_TRUE(Flag(hMaker, QUESTINDEX_A2_ITEMS, 11));
    EXPECT_EQ(Q()->bState, 1);
    EXPECT_EQ(Q()->bStatus, 1);

    EXPECT_TRUE(Marked(hMaker, hElder));
    // One word does several things at once: the state and status go to 2, the passage opens, and
    // flag 2 reaches even the player who stands in the wild and heard nothing.
    Say(hMaker, hElder, 373);
    EXPECT_EQ(Q()->bState, 2);
    EXPECT_EQ(Q()->bStatus, 2) << "when the elder's talk ends";
    EXPECT_TRUE(Flag(hAway, QUESTINDEX_A2_PASSAGE, 2));
    EXPECT_EQ(UnitGetMode(vPassages[0]), OBJECTMODE_OPENED) << "the passage opens";
    EXPECT_TRUE(A2Q4NpcKeepClose(m_ptGame));

    EXPECT_TRUE(Marked(hMaker, hMage));
    Say(hMaker, hMage, 377);
    EXPECT_EQ(Q()->bState, 3);
    EXPECT_EQ(Q()->bStatus, 3);
    EXPECT_TRUE(Flag(hAway, QUESTINDEX_A2_PASSAGE, 3));

    // Arriving in the last level is what moves the quest from state 3 to 4, before the end object
    // is touched. The warp below then fixes where exactly the maker stands.
    ChangeLevel(hMaker, LEVEL_SANDWORM_BURROW, LEVEL_HOLLOW_THRONE);
    EXPECT_EQ(Q()->bState, 4);
    EXPECT_EQ(Q()->bStatus, 4);
    EXPECT_TRUE(Flag(hAway, QUESTINDEX_A2_PASSAGE, 5));

    // The maker reaches the end object; his friend elsewhere in the act is
    // credited with him, the player in the wild sees the end.
    SUnitWarpUnit(m_ptGame, hMaker, Room(RoomOf(LEVEL_HOLLOW_THRONE)),
                  Room(RoomOf(LEVEL_HOLLOW_THRONE))->tCoords.nX + 10,
                  Room(RoomOf(LEVEL_HOLLOW_THRONE))->tCoords.nY + 10, 0, 0);
    const HUNIT hEnd = Object(kMarkerClass, LEVEL_HOLLOW_THRONE, 25, 25);
    EXPECT_EQ(OperateEnd(hEnd, hMaker), 1);
    EXPECT_EQ(UnitGetMode(hEnd), OBJECTMODE_OPERATING);
    EXPECT_EQ(Q()->bState, 5);
    // The friend is in another level when the object is operated and still receives the same five
    // flags as the maker.
    for (const HUNIT hPlayer : {hMaker, hFriend})
    {
        for (const int nFlag : {0, 1, 13, 7, 8})
        {
            EXPECT_TRUE(Flag(hPlayer, QUESTINDEX_A2_PASSAGE, nFlag)) << nFlag;
        }
        EXPECT_FALSE(Flag(hPlayer, QUESTINDEX_A2_PASSAGE, 5)) << "the progress marks are reset";
    }
    // Being in the game during the earlier steps is not enough: the third player holds flags 2 and
    // 3 from them but is given 14 and not the reward.
    EXPECT_FALSE(Flag(hAway, QUESTINDEX_A2_PASSAGE, 0));
    EXPECT_TRUE(Flag(hAway, QUESTINDEX_A2_PASSAGE, 14));

    // Word 396 from outside the end room opens nothing; from inside it opens
    // the portal to level 46, once.
    OperateEnd(hEnd, hFriend);
    EXPECT_FALSE(Flag(hAway, QUESTINDEX_A2_PASSAGE, 0)) << "a second operation grants nothing";
    // The friend stands in the crypt. His word does bring the status to 5, but there is no game
    // flag and no portal; the maker's same word from the end room brings both.
    Word(hFriend, nullptr, 396);
    EXPECT_EQ(Q()->bStatus, 5);
    EXPECT_FALSE(GameFlag(QUESTINDEX_A2_PASSAGE, 13));
    EXPECT_TRUE(Units(UNIT_OBJECT, 60).empty());
    Word(hMaker, nullptr, 396);
    EXPECT_TRUE(GameFlag(QUESTINDEX_A2_PASSAGE, 13)) << "the portal was made";
    const size_t nPortals = Units(UNIT_OBJECT, 60).size();
    EXPECT_EQ(nPortals, 2u) << "the portal and its other end";
    // Both the operation and the word are repeated, because either could be the step that makes a
    // second pair; the count must stay at 2.
    OperateEnd(hEnd, hMaker);
    Word(hMaker, nullptr, 396);
    EXPECT_EQ(Units(UNIT_OBJECT, 60).size(), nPortals) << "one portal a game";

    // The town talk only clears the reward mark.
    EXPECT_EQ(Offered(hFriend, hElder), std::vector<uint16_t>{399});
    Say(hFriend, hElder, 399);
    EXPECT_FALSE(Flag(hFriend, QUESTINDEX_A2_PASSAGE, 1));
    EXPECT_TRUE(Flag(hFriend, QUESTINDEX_A2_PASSAGE, 0));
    EXPECT_TRUE(QUESTSQuestHasPlayer(Q(), UnitGetId(hFriend)));
}

TEST_F(A2Q4Test, ThePassageIsMadeOnceAndOneRowLowerWhenItsSpotFails)
{
    // A marker on the room's top row: the row above it lies outside the room.
    const HUNIT hMarker = Object(OBJECT_PASSAGE_MARKER, LEVEL_GLASS_FLATS, 20, 0);
    QUESTSObjectHook(m_ptGame, hMarker);
    // The second hook call on the same marker must not make another passage.
    QUESTSObjectHook(m_ptGame, hMarker);
    const std::vector<HUNIT> vPassages = Units(UNIT_OBJECT, OBJECT_PASSAGE);
    ASSERT_EQ(vPassages.size(), 1u) << "once per game";
    EXPECT_EQ(UnitGetPosX(vPassages[0]), UnitGetPosX(hMarker) - 2);
    EXPECT_EQ(UnitGetPosY(vPassages[0]), UnitGetPosY(hMarker));
}

TEST_F(A2Q4Test, TheEarlyMageIsTakenFromTheClientsThatSeeItOnce)
{
    const HUNIT hWatcher = Act2Player();
    // This player sets off the removal by leaving town, while a different one watches the mage;
    // the client of the leaver must not be sent it, as its room is far away.
    const HUNIT hFar = Act2Player(1, LEVEL_HOLLOW_THRONE);
    SCLIENT* ptWatcher = Seeing(hWatcher);
    SCLIENT* ptFar = Seeing(hFar);
    SCLIENT* ptNowhere = Seeing(Act2Player(2));
    ClientSetRoom(ptNowhere, nullptr); // still arriving: sees nothing
    const HUNIT hMarker = Object(kMarkerClass, LEVEL_SANDREACH);
    Init(QUESTSObjInitFunc18, hMarker);
    std::vector<HUNIT> vMages = Units(UNIT_MONSTER, kMage);
    ASSERT_EQ(vMages.size(), 1u);

    // While it talks, leaving town only ends the talk.
    Talk(hWatcher, vMages[0]);
    ChangeLevel(hFar, LEVEL_SANDREACH, LEVEL_GLASS_FLATS);
    EXPECT_EQ(Units(UNIT_MONSTER, kMage).size(), 1u);
    EXPECT_FALSE(MonsterAIInteractAny(Talkers(vMages[0])));

    // Empties the three lists so that the checks below see just what the next departure sends.
    SentIds(ptWatcher);
    SentIds(ptFar);
    SentIds(ptNowhere);
    ChangeLevel(hFar, LEVEL_SANDREACH, LEVEL_GLASS_FLATS);
    // The mage's old handle is no longer valid here, so the game's lists are searched afresh.
    EXPECT_TRUE(Units(UNIT_MONSTER, kMage).empty());
    EXPECT_TRUE(Has(SentIds(ptWatcher), SCMD_REMOVEUNIT));
    EXPECT_FALSE(Has(SentIds(ptFar), SCMD_REMOVEUNIT)) << "its room is not near";
    EXPECT_FALSE(Has(SentIds(ptNowhere), SCMD_REMOVEUNIT));
    ChangeLevel(hFar, LEVEL_SANDREACH, LEVEL_GLASS_FLATS);
    // The watcher's list was emptied by the read above. Nothing at all may arrive on the third
    // departure, since there is no mage left to take away.
    EXPECT_TRUE(SentIds(ptWatcher).empty()) << "removed once";
}

TEST_F(A2Q4Test, TheLateMarkerBringsTheGuideAndTheMageOnce)
{
    // This state is what lets the mage's move at the end of the test continue.
    Quest(QUESTID_A2_LAST)->bState = 2;
    const HUNIT hMarker = Object(kMarkerClass, LEVEL_GLASS_FLATS);
    Init(QUESTSObjInitFunc19, hMarker);
    // The same marker is set up twice in a row; neither the mage nor the guide may be doubled.
    Init(QUESTSObjInitFunc19, hMarker);
    EXPECT_EQ(Units(UNIT_MONSTER, kMage).size(), 1u) << "placed once";
    // This check is fatal because the next step takes the first element, which an empty vector
    // does not have.
    ASSERT_EQ(Units(UNIT_MONSTER, MONSTER_PASSAGE_GUIDE).size(), 1u)
        << "the second set-up finds the post taken";
    EXPECT_EQ(UnitGetPosX(Units(UNIT_MONSTER, MONSTER_PASSAGE_GUIDE)[0]), UnitGetPosX(hMarker) + 1);
    SUNITPOINT tPoint{};
    // No passage was made in this test, so there is no point to fetch and no reason for the mage
    // to stay at home.
    EXPECT_FALSE(A2Q4GetNpcPoint(m_ptGame, &tPoint));
    EXPECT_FALSE(A2Q4NpcStayHome(m_ptGame)) << "the passage is closed";
    EXPECT_FALSE(A2Q4NpcCanProceed(m_ptGame)) << "held while its quests run early";
    // Nothing else changes between the two calls, so the quest's state alone turns the answer from
    // no to yes.
    Q()->bState = 2;
    EXPECT_TRUE(A2Q4NpcCanProceed(m_ptGame));
    EXPECT_FALSE(A2Q4NpcMoveHomeOnce(m_ptGame));
    // Both outputs start at the opposite of what is expected, so the call has to write each of
    // them to pass.
    BOOL bContinue = 0;
    BOOL bIdle = 1;
    A2Q4NpcMove(m_ptGame, Units(UNIT_MONSTER, kMage)[0], &bContinue, &bIdle);
    EXPECT_TRUE(bContinue) << "quest 13 is past its start";
    EXPECT_FALSE(bIdle);
}

TEST_F(A2Q4Test, TheWarpUsedFirstLeavesTheOtherOpeningOnce)
{
    const HUNIT hUpper = Object(kMarkerClass, LEVEL_HOLLOW_THRONE);
    const HUNIT hLower = Object(kMarkerClass, LEVEL_SANDWORM_BURROW);
    // The warp used is the one in the upper object's level, so that object is opened at once with
    // no show, and the lower one is left to play its opening at its next set-up.
    A2Q4LevelWarpUsed(m_ptGame, LEVEL_HOLLOW_THRONE);
    Init(A2Q4ObjInitFunc29, hUpper);
    EXPECT_EQ(UnitGetMode(hUpper), OBJECTMODE_OPENED);
    Init(A2Q4ObjInitFunc29, hLower);
    EXPECT_EQ(UnitGetMode(hLower), OBJECTMODE_OPERATING) << "plays its opening";
    // Back to neutral, as for an object newly set up. The opening was already played, so this time
    // the init function goes straight to opened.
    UnitSetMode(hLower, OBJECTMODE_NEUTRAL);
    Init(A2Q4ObjInitFunc29, hLower);
    EXPECT_EQ(UnitGetMode(hLower), OBJECTMODE_OPENED) << "and stays open";
    // Using the second warp must not start the game over: the upper object stays opened and does
    // not play an opening of its own.
    A2Q4LevelWarpUsed(m_ptGame, LEVEL_SANDWORM_BURROW);
    Init(A2Q4ObjInitFunc29, hUpper);
    EXPECT_EQ(UnitGetMode(hUpper), OBJECTMODE_OPENED);
}

} // namespace

} // namespace A2q4TestLocal
