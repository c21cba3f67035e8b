// Quest 13 of act 2: the staff placed in the socket opening the way into level
// 73 (and the level's entry with it), the linked kill, the servant's portal
// and its credit, the closing talks, the tomb presets and the first player
// who had already placed the staff.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DRLG/Drlg.h"
#include "KaGame/GAME/SCmd.h"
#include "KaGame/OBJECTS/ObjectServices.h"
#include "KaGame/QUESTS/QuestsAct2.h"
#include "KaGame/PLAYER/PlayerServices.h"
#include "KaGame/QUESTS/QuestsServices.h"
#include "KaCommon/DATATBLS/Missiles.h"
#include "support/ScopedRow.h"
#include "support/TestSupport.h"
#include "tests/KaGame/QUESTS/Act2Fixture.h"

// The file's own names, kept apart from other test files compiled in the same batch.
namespace A2q6TestLocal
{

namespace
{

// Exercises quest 13 of act 2 from the staff's placing to the last reward, mostly by setting a
// quest state by hand and then calling the operate, kill, talk or timer entry points. Placing the
// staff starts a timer whose delay comes from missile row 338; when it runs out, the way object is
// made and the level entry is freed. Objects that react to this, the chamber and the marker, are
// set up through their init functions before the event, or after it when the test wants them to
// come up already opened. The remaining tests cover the portal, the lost staff's status and the
// preset classes.
constexpr int32_t kMarkerClass = 1;
constexpr uint8_t kNoticeCommand = 0x89;

class A2Q6Test : public katest::Act2Fixture
{
protected:
    A2Q6Test() : Act2Fixture({LEVEL_SANDREACH, LEVEL_MIRAGE_SEA, LEVEL_CROWNLESS_CRYPT_5}) { RemakeQuests(); }

    SQUESTINFO* Q() { return Quest(QUESTID_A2_LAST); }
    // An object of the class in the level's room at an offset from its corner.
    HUNIT Object(int32_t nClass, int32_t nLevel, int32_t nDx = 20, int32_t nDy = 10,
                 int32_t nMode = OBJECTMODE_NEUTRAL)
    {
        const HROOM hRoom = Room(RoomOf(nLevel));
        return SUnitAllocUnit(UNIT_OBJECT, nClass, hRoom->tCoords.nX + nDx, hRoom->tCoords.nY + nDy, m_ptGame,
                              hRoom, SUNIT_ALLOC_PLACE, nMode, 0);
    }
    // The object set up by an init function.
    HUNIT Init(void (*pfnInit)(SOBJECTINITPARAM*), int32_t nLevel, int32_t nDx = 20, int32_t nDy = 10)
    {
        // The same class is used for whichever init function is passed, and the object starts in
        // neutral mode, so any other mode seen afterwards was set by that function or by a later
        // quest event.
        HUNIT hObject = Object(kMarkerClass, nLevel, nDx, nDy);
        SOBJECTINITPARAM tParam{m_ptGame, hObject, UnitGetRoom(hObject), nullptr, nullptr, 0, 0};
        pfnInit(&tParam);
        return hObject;
    }
    // Calls the socket's operate function directly with a hand-filled parameter. It returns 1 for
    // a refusal as well as for an opened dialog, so callers must look at the mode or the event
    // code to tell them apart.
    int32_t Operate(HUNIT hObject, HUNIT hPlayer)
    {
        SOBJECTPARAM tParam{m_ptGame, hObject, hPlayer, nullptr, UnitGetClass(hObject)};
        return A2Q6ObjOperateFunc25(&tParam);
    }
    // The player places the item into the socket through the exchange command.
    void Exchange(HUNIT hPlayer, HUNIT hSocket, HUNIT hItem)
    {
        constexpr int32_t kPlace = 3;
        ObjModeObeliskPowerup(m_ptGame, UnitGetId(hPlayer), UnitGetId(hSocket), UnitGetId(hItem), kPlace);
    }
    // Walks the chain of each bucket in the game's object lists, so objects are found in whatever
    // level they stand. The order follows the buckets, not the time of making; the tests therefore
    // compare counts or index a list known to hold one.
    std::vector<HUNIT> Objects(int32_t nClass) const
    {
        std::vector<HUNIT> vUnits;
        for (int32_t nList = 0; nList < GAME_UNIT_BUCKETS; ++nList)
        {
            for (HUNIT hUnit = m_ptGame->ptUnitLists[UNIT_OBJECT][nList]; hUnit != nullptr;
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
    // Asks about the step from level LEVEL_MIRAGE_SEA into LEVEL_CROWNLESS_CRYPT_5, the entry that
    // the way frees.
    bool Blocked(HUNIT hPlayer)
    {
        return QUESTSIsLevelEntryBlocked(m_ptGame, hPlayer, LEVEL_MIRAGE_SEA, LEVEL_CROWNLESS_CRYPT_5) != 0;
    }
    static bool Has(const std::vector<uint8_t>& vIds, uint8_t bId)
    {
        return std::find(vIds.begin(), vIds.end(), bId) != vIds.end();
    }
};

TEST_F(A2Q6Test, TheStaffInTheSocketOpensTheWayAndTheLevel)
{
    const HUNIT hMage = Act2Npc(MONSTER_CARAVAN_GUIDE);
    const HUNIT hPlayer = Act2Player(0, LEVEL_MIRAGE_SEA);
    const HUNIT hFriend = Act2Player(1);
    const HUNIT hStranger = Act2Player(2);
    SCLIENT* ptClient = UnitGetClient(hPlayer, __FILE__, __LINE__);
    // The party decides who shares the staff's credit: hPlayer and hFriend are members, hStranger
    // has the same flags and item but stays outside.
    const uint16_t wParty = PartyCreateParty(m_ptGame);
    PartyAddMember(m_ptGame, wParty, hPlayer);
    PartyAddMember(m_ptGame, wParty, hFriend);
    for (const HUNIT hUnit : {hPlayer, hFriend, hStranger})
    {
        SetFlag(hUnit, 7, 0);
        SetFlag(hUnit, 8, 0); // the guide's greeting of the act was heard
        PlayerIntroSet(m_ptGame, hUnit, 201);
    }
    // The state is set by hand, so the quests that come before this one need not be played; the
    // talk 430 then moves it to 2.
    Q()->bState = 1;
    EXPECT_EQ(Offered(hPlayer, hMage), std::vector<uint16_t>{430});
    Say(hPlayer, hMage, 430);
    EXPECT_EQ(Q()->bState, 2);
    EXPECT_EQ(Q()->bStatus, 1);
    EXPECT_TRUE(Flag(hFriend, QUESTINDEX_A2_LAST, 2));

    // Both objects must exist before the timer runs out: the chamber changes its mode when the way
    // is made, and the way's position is worked out from the marker.
    const HUNIT hChamber = Init(A2Q6ObjInitFunc37, LEVEL_CROWNLESS_CRYPT_5);
    const HUNIT hMarker = Init(A2Q6ObjInitFunc21, LEVEL_MIRAGE_SEA);
    EXPECT_EQ(UnitGetMode(hChamber), OBJECTMODE_NEUTRAL) << "closed until the way is due";
    const HUNIT hSocket = Object(OBJECT_STAFF_SOCKET, LEVEL_MIRAGE_SEA, 25, 20);
    ASSERT_NE(hSocket, nullptr);

    EXPECT_EQ(Operate(hSocket, hPlayer), 1);
    EXPECT_EQ(hPlayer->wEventCode, 19) << "no staff: refused";
    EXPECT_EQ(UnitGetMode(hSocket), OBJECTMODE_NEUTRAL);
    const HUNIT hStaff = GiveItem(hPlayer, "hst");
    // Two parts are handed out, one inside the party and one outside. After the staff is placed
    // one is left, which shows that the party member lost his and the stranger did not.
    GiveItem(hFriend, "vip");
    GiveItem(hStranger, "vip");
    // Empties the client's list, so that the SCMD_OBJECTEVENT found below must come from the
    // second Operate.
    SentIds(ptClient);
    EXPECT_EQ(Operate(hSocket, hPlayer), 1);
    EXPECT_EQ(UnitGetMode(hSocket), OBJECTMODE_OPERATING);
    EXPECT_TRUE(Has(SentIds(ptClient), SCMD_OBJECTEVENT)) << "the dialog opens";
    EXPECT_EQ(SUnitGetInteractUnit(m_ptGame, hPlayer), hSocket);

    // Has to be alive before the exchange, because the missile row is read, and a short range
    // logged, while the staff is being placed.
    katest::LogCapture tLog;
    Exchange(hPlayer, hSocket, hStaff);
    EXPECT_EQ(UnitGetMode(hSocket), OBJECTMODE_OPERATING) << "the socket holds the staff";
    EXPECT_TRUE(Items(KaCode("hst ")).empty());
    EXPECT_TRUE(A2Q6IsItemPlaced(m_ptGame));
    for (const HUNIT hUnit : {hPlayer, hFriend})
    {
        EXPECT_TRUE(Flag(hUnit, QUESTINDEX_A2_ITEMS, 0));
        EXPECT_TRUE(Flag(hUnit, QUESTINDEX_A2_ITEMS, 13));
    }
    EXPECT_FALSE(Flag(hStranger, QUESTINDEX_A2_ITEMS, 0));
    EXPECT_EQ(Items(KaCode("vip ")).size(), 1u) << "the party member's part is taken, the stranger's stays";
    EXPECT_EQ(Head()->bNpcNotice, 3);
    EXPECT_EQ(tLog.Count("Quest 13: missile row 338"), 0u) << "the bundled table has the row";
    // The assert stops the test on an empty timer list, which the next line would otherwise
    // dereference.
    ASSERT_NE(Head()->pTimers, nullptr);
    // 275 less 75 is 200, and 200 over 20 gives an interval of 10. A timer with interval 10 runs
    // at the eleventh tick, which is why the entry is still blocked after ten ticks and free after
    // one more.
    EXPECT_EQ(Head()->pTimers->dwInterval, (275u - 75u) / 20u) << "from the bundled row's range";

    RunTimers(10);
    EXPECT_TRUE(Blocked(hPlayer));
    RunTimers(1);
    EXPECT_TRUE(A2Q6IsWayMade(m_ptGame));
    EXPECT_FALSE(Blocked(hPlayer)) << "the entry is free for everyone";
    EXPECT_EQ(UnitGetMode(hChamber), OBJECTMODE_OPERATING) << "the chamber plays its opening";
    const std::vector<HUNIT> vWays = Objects(OBJECT_CHAMBER_WAY);
    ASSERT_EQ(vWays.size(), 1u);
    EXPECT_EQ(UnitGetMode(vWays[0]), OBJECTMODE_OPERATING);
    // The way is placed relative to the marker, 13 to the left and 3 down: a marker at 100, 50
    // would give a way at 87, 53.
    EXPECT_EQ(UnitGetPosX(vWays[0]), UnitGetPosX(hMarker) - 13);
    EXPECT_EQ(UnitGetPosY(vWays[0]), UnitGetPosY(hMarker) + 3);
    // Three more ticks would show a second way if the timer were still running.
    RunTimers(3);
    EXPECT_EQ(Objects(OBJECT_CHAMBER_WAY).size(), 1u) << "the timer ended with the way";
    EXPECT_EQ(Head()->pTimers, nullptr);
}

TEST_F(A2Q6Test, TheSocketsDialogClosesAgainAndASocketWithoutRoomIsSkipped)
{
    const HUNIT hPlayer = Act2Player(0, LEVEL_MIRAGE_SEA);
    const HUNIT hSocket = Object(OBJECT_STAFF_SOCKET, LEVEL_MIRAGE_SEA, 25, 20);
    GiveItem(hPlayer, "hst");
    Operate(hSocket, hPlayer);
    ASSERT_EQ(UnitGetMode(hSocket), OBJECTMODE_OPERATING);
    // The socket's mode chooses the branch: operating it while neutral opens the dialog, and
    // operating it again while it is open puts it back to neutral and drops the player's
    // interaction.
    EXPECT_EQ(Operate(hSocket, hPlayer), 1);
    EXPECT_EQ(UnitGetMode(hSocket), OBJECTMODE_NEUTRAL) << "the socket waits for the staff again";
    EXPECT_EQ(SUnitGetInteractUnit(m_ptGame, hPlayer), nullptr);

    // A socket that stands in no room: the item is taken, its rooms are not kept.
    // A missile row too short for a delay (here with the socket): the way
    // is due at once, with a log line.
    katest::LogCapture tLog;
    // The table hands out a const row, so the cast is needed to change it. The row must be changed
    // before the staff is placed, since the delay is worked out at that moment.
    katest::ScopedRow<SMISSILESTATS> tRow(const_cast<SMISSILESTATS*>(DataTablesGetMissileStats(338)));
    // A range of 0 is below the 75 that is subtracted from it. The difference would be negative,
    // or huge in an unsigned interval, so the quest has to fall back to an interval of 0.
    tRow->nRange = 0;
    // A null room and no placing flag give a unit that belongs to no room, so the code that notes
    // the socket's rooms finds nothing to note and must not fail on it.
    const HUNIT hLoose =
        SUnitAllocUnit(UNIT_OBJECT, OBJECT_STAFF_SOCKET, 0, 0, m_ptGame, nullptr, 0, OBJECTMODE_NEUTRAL, 0);
    ASSERT_NE(hLoose, nullptr);
    A2Q6QuestItemPlaced(m_ptGame, hPlayer, hLoose);
    EXPECT_EQ(tLog.Count("stands in no room"), 1u);
    EXPECT_TRUE(A2Q6IsItemPlaced(m_ptGame));
    EXPECT_EQ(tLog.Count("missile row 338 has a short range"), 1u);
    ASSERT_NE(Head()->pTimers, nullptr);
    EXPECT_EQ(Head()->pTimers->dwInterval, 0u);
    SUnitFreeUnit(m_ptGame, hLoose);
}

// Goes through states 2 to 5 in one run. The hunter's flags mark his progress: 5 at the kill, 13
// and 3 at the portal, 4 after talk 442 and 0 after talk 450. The player elsewhere gets none of
// the kill's credit, just flag 14 once the portal is made.
TEST_F(A2Q6Test, TheKillTheServantsPortalAndTheClosingTalks)
{
    const HUNIT hMage = Act2Npc(MONSTER_CARAVAN_GUIDE);
    const HUNIT hCaptain = Act2Npc(MONSTER_PALACE_GUARD);
    const HUNIT hServant = Act2Npc(MONSTER_TOMB_SERVANT);
    const HUNIT hElder = Act2Npc(MONSTER_APOTHECARY);
    const HUNIT hHunter = Act2Player(0, LEVEL_CROWNLESS_CRYPT_5);
    const HUNIT hAway = Act2Player(1);
    for (const HUNIT hUnit : {hHunter, hAway})
    {
        SetFlag(hUnit, 7, 0);
        for (const int32_t nNpc : {177, 201, 210, 251})
        {
            PlayerIntroSet(m_ptGame, hUnit, nNpc);
        }
    }
    Q()->bState = 2;
    // Set up before the kill, because the kill switches an object that is already known to the
    // quest from neutral to operating.
    const HUNIT hPortalObject = Init(A2Q6ObjInitFunc38, LEVEL_CROWNLESS_CRYPT_5);
    EXPECT_EQ(UnitGetMode(hPortalObject), OBJECTMODE_NEUTRAL);
    EXPECT_FALSE(Marked(hHunter, hServant));

    HUNIT hMonster = Place(UNIT_MONSTER, MONSTER_THRALL, RoomOf(LEVEL_CROWNLESS_CRYPT_5));
    // An unattached monster's death would not reach the quest, so nothing after this point would
    // mean anything without the link.
    ASSERT_TRUE(QUESTSAttachUnitToQuest(m_ptGame, hMonster, QUESTID_A2_LAST));
    SentIds(UnitGetClient(hAway, __FILE__, __LINE__));
    QUESTSMonsterKilled(m_ptGame, hMonster, hHunter);
    EXPECT_EQ(Q()->bState, 3);
    EXPECT_TRUE(Flag(hHunter, QUESTINDEX_A2_LAST, 5));
    EXPECT_FALSE(Flag(hAway, QUESTINDEX_A2_LAST, 5));
    EXPECT_EQ(Head()->bNpcNotice, 8);
    EXPECT_TRUE(Has(SentIds(UnitGetClient(hAway, __FILE__, __LINE__)), kNoticeCommand));
    EXPECT_EQ(UnitGetMode(hPortalObject), OBJECTMODE_OPERATING) << "the portal object opens";
    // Interval 8: the run comes at the ninth quest tick.
    RunTimers(8);
    EXPECT_NE(Q()->bStatus, 3);
    RunTimers(1);
    EXPECT_EQ(Q()->bStatus, 3);

    EXPECT_TRUE(Marked(hHunter, hServant));
    EXPECT_EQ(Offered(hHunter, hServant), std::vector<uint16_t>{302});
    // The servant may not leave in two different cases: here because no portal was made, and
    // further down because a player still stands beside him although there is one.
    EXPECT_FALSE(A2Q6CanNpcLeave(m_ptGame, hServant)) << "no portal yet";
    Say(hHunter, hServant, 302);
    ASSERT_EQ(Q()->bState, 4) << "the portal to town was made";
    EXPECT_EQ(Q()->bStatus, 4) << "when the servant's talk ends";
    EXPECT_TRUE(Flag(hHunter, QUESTINDEX_A2_LAST, 13));
    EXPECT_TRUE(Flag(hHunter, QUESTINDEX_A2_LAST, 3));
    EXPECT_TRUE(Flag(hAway, QUESTINDEX_A2_LAST, 14)) << "saw the end";
    EXPECT_FALSE(Marked(hHunter, hServant));
    // Counted after the first portal and compared after the second word, so the check does not
    // depend on how many objects of class 59 there are in all.
    const size_t nPortals = Objects(59).size();
    Say(hHunter, hServant, 302);
    EXPECT_EQ(Objects(59).size(), nPortals) << "a second word makes nothing";
    EXPECT_FALSE(A2Q6CanNpcLeave(m_ptGame, hServant)) << "a player stands beside it";

    EXPECT_TRUE(Marked(hHunter, hElder)) << "the town characters' one-time talks";
    Say(hHunter, hElder, 449);
    EXPECT_FALSE(Marked(hHunter, hElder));
    EXPECT_TRUE(Marked(hHunter, hMage));
    // This talk trades flag 3 for flag 4, and the captain's talk below trades flag 4 for flag 0.
    // The captain is therefore marked just between the two, and the order of the talks matters.
    Say(hHunter, hMage, 442);
    EXPECT_EQ(Q()->bState, 5);
    EXPECT_EQ(Q()->bStatus, 6);
    EXPECT_TRUE(Flag(hHunter, QUESTINDEX_A2_LAST, 4));
    EXPECT_FALSE(Flag(hHunter, QUESTINDEX_A2_LAST, 3));
    EXPECT_TRUE(Marked(hHunter, hCaptain));
    EXPECT_EQ(Offered(hHunter, hCaptain), std::vector<uint16_t>{450});
    Say(hHunter, hCaptain, 450);
    EXPECT_TRUE(Flag(hHunter, QUESTINDEX_A2_LAST, 0));
    EXPECT_FALSE(Flag(hHunter, QUESTINDEX_A2_LAST, 4));
    EXPECT_TRUE(GameFlag(QUESTINDEX_A2_LAST, 13));
    EXPECT_EQ(Q()->bStatus, 13);
    EXPECT_FALSE(Marked(hHunter, hCaptain));
    // Repeating the last word leaves a single entry in the quest's player list, so the reward
    // can't be counted again.
    Say(hHunter, hCaptain, 450);
    EXPECT_EQ(Q()->tPlayers.wCount, 1) << "rewarded once";
}

// The status shown to a watcher is worked out by the quest's filter, apart from the stored bStatus
// of 2. A carrier who leaves turns it to 9 once; when a second carrier comes and leaves, it stays
// at 2.
TEST_F(A2Q6Test, ALostStaffIsShownOnlyTheFirstTime)
{
    const HUNIT hWatcher = Act2Player();
    SetFlag(hWatcher, 7, 0);
    const auto fnStatus = [&]
    {
        // 0xFF is none of the expected values, so a filter that returned 1 without writing a
        // status would be noticed.
        uint8_t bStatus = 0xFF;
        EXPECT_EQ(Q()->pStatusFilter(Q(), hWatcher, nullptr, Record(hWatcher), &bStatus), 1);
        return bStatus;
    };
    Q()->bStatus = 2;
    // The box is marked as dropped by hand, in quest 10's data rather than this quest's own, so
    // the staff counts as having come into the game.
    A2Q2GetData(m_ptGame)->bBoxDropped = 1;
    EXPECT_EQ(fnStatus(), 2);
    for (int32_t nRound = 0; nRound < 2; ++nRound)
    {
        // The item must be in the inventory before the player enters, because entering is when the
        // quest learns that a carrier is there.
        const HUNIT hCarrier = Act2Player(1);
        GiveItem(hCarrier, "hst");
        QUESTSPlayerEnterGame(m_ptGame, hCarrier, 0);
        EXPECT_EQ(fnStatus(), 2) << nRound << ": the staff is back";
        QUESTSPlayerLeaveGame(m_ptGame, hCarrier);
        EXPECT_EQ(fnStatus(), nRound == 0 ? 9 : 2) << nRound << ": only the first loss is told";
    }
}

// The picks follow the ring 313, 312, 308, 310, 311, 309, 307 and pass over one class that depends
// on the tomb level: 308 for level 68, 313 for 66 and 307 for 72. The seventh pick for 68 is 313
// again, which shows the ring starting over. With tomb level 0 the answer is 307 both times.
TEST_F(A2Q6Test, TheTombPresetsCycleThroughTheFalseTombsClasses)
{
    struct Case
    {
        int32_t nTomb;
        std::vector<int32_t> vClasses;
    };
    for (const Case& tCase :
         {Case{68, {313, 312, 310, 311, 309, 307, 313}}, Case{66, {312, 308, 310, 311, 309, 307}},
          Case{72, {313, 312, 308, 310, 311, 309}}, Case{0, {307, 307}}})
    {
        // Gives each case fresh quest data before its first pick; the tomb level is then set, as
        // the picks depend on it.
        RemakeQuests();
        DungeonGetActDrlg(m_ptAct2)->eTombLevel = static_cast<LEVELID>(tCase.nTomb);
        std::vector<int32_t> vClasses;
        // The length of the expected list decides how many picks are made, so a longer list in a
        // case tests further round the ring.
        for (size_t i = 0; i < tCase.vClasses.size(); ++i)
        {
            vClasses.push_back(A2Q6PickPresetObjectClass(m_ptGame));
        }
        EXPECT_EQ(vClasses, tCase.vClasses) << tCase.nTomb;
    }
}

TEST_F(A2Q6Test, AFirstPlayerWhoPlacedTheStaffFindsTheWayOpen)
{
    const HUNIT hPlayer = Act2Player();
    SetFlag(hPlayer, QUESTINDEX_A2_ITEMS, 0);
    // Flag 9 is used up by the entry, while flag 0 is what records that the staff was placed.
    SetFlag(hPlayer, QUESTINDEX_A2_ITEMS, 9);
    // Without this the player would not be taken for the first one, and his flags would not carry
    // the opened way into the game.
    Head()->bPickedSet = 0;
    QUESTSPlayerEnterGame(m_ptGame, hPlayer, 0);
    EXPECT_FALSE(Flag(hPlayer, QUESTINDEX_A2_ITEMS, 9));
    // Set up after the entry, so both objects come up in the opened mode at once instead of
    // waiting in neutral for the timer.
    const HUNIT hChamber = Init(A2Q6ObjInitFunc37, LEVEL_CROWNLESS_CRYPT_5);
    EXPECT_EQ(UnitGetMode(hChamber), OBJECTMODE_OPENED);
    const HUNIT hMarker = Init(A2Q6ObjInitFunc21, LEVEL_MIRAGE_SEA);
    EXPECT_EQ(UnitGetMode(hMarker), OBJECTMODE_OPENED);
    // The way itself is still made by a timer run, but it appears as opened, not operating, so no
    // opening is played for something that happened earlier.
    RunTimers(2);
    EXPECT_TRUE(A2Q6IsWayMade(m_ptGame));
    const std::vector<HUNIT> vWays = Objects(OBJECT_CHAMBER_WAY);
    ASSERT_EQ(vWays.size(), 1u);
    EXPECT_EQ(UnitGetMode(vWays[0]), OBJECTMODE_OPENED) << "shown open at once";
    EXPECT_FALSE(Blocked(hPlayer));
}

} // namespace

} // namespace A2q6TestLocal
