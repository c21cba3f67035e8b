// Quest 23 of act 4: the five switches and the three wardens in any order,
// the clearing of level 108, the boss at the spawn point, and the end of a
// game without expansion on the wall clock (requests the frame carries out
// after the timer walk); in an expansion game the portal to level 109.
#include <gtest/gtest.h>

#include <algorithm>

#include "KaCommon/DATATBLS/Levels.h"
#include "KaCommon/DATATBLS/MonStats.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DRLG/DrlgLogic.h"
#include "KaCommon/UNITS/PlayerInfo.h"
#include "KaCommon/UNITS/Seed.h"
#include "KaGame/GAME/Frame.h"
#include "KaGame/MONSTER/MonsterServices.h"
#include "KaGame/OBJECTS/ObjectServices.h"
#include "KaGame/QUESTS/QuestsServices.h"
#include "KaGame/UNIT/SUnitInactive.h"
#include "support/ScopedRow.h"
#include "tests/KaGame/QUESTS/Act4Fixture.h"

// The file's own names, kept apart from other test files compiled in the same batch.
namespace A4q2TestLocal
{

namespace
{

// Drives quest 23 from the switches to the end of the game with helpers that build on each other:
// operated switches put out markers, woken markers call up wardens, and the wardens' deaths clear
// the level, after which a known spawn point lets the boss come. A4Q2IsSpawnBlocked is read
// throughout as the sign that the level is cleared. The boss's death then starts a sequence on the
// wall clock, which the tests follow by moving the clock and collecting the requests left for the
// frame. The same helpers serve classic and expansion games.
constexpr int32_t kCaptain = 367;

using PFNOPERATE = int32_t (*)(SOBJECTPARAM*);

class A4Q2Test : public katest::Act4Fixture
{
protected:
    explicit A4Q2Test(bool bExpansion = false) : Act4Fixture({LEVEL_ASHEN_GATE, LEVEL_ASH_THRONE}, bExpansion)
    {
    }

    // Units of one type are spread over several bucket lists, so all of them are walked. The
    // result is a copy of the handles, which lets a caller go on looping while its calls add units
    // to the game.
    std::vector<HUNIT> Objects(int32_t nClass) const
    {
        std::vector<HUNIT> vObjects;
        for (int32_t nList = 0; nList < GAME_UNIT_BUCKETS; ++nList)
        {
            for (HUNIT hUnit = m_ptGame->ptUnitLists[UNIT_OBJECT][nList]; hUnit != nullptr;
                 hUnit = SUnitGetNextUnit(hUnit))
            {
                if (UnitGetClass(hUnit) == nClass)
                {
                    vObjects.push_back(hUnit);
                }
            }
        }
        return vObjects;
    }
    std::vector<HUNIT> Wardens() const
    {
        std::vector<HUNIT> vWardens;
        for (int32_t nList = 0; nList < GAME_UNIT_BUCKETS; ++nList)
        {
            for (HUNIT hUnit = m_ptGame->ptUnitLists[UNIT_MONSTER][nList]; hUnit != nullptr;
                 hUnit = SUnitGetNextUnit(hUnit))
            {
                // Wardens are told by their super unique id and not by class, which leaves out
                // monsters without one. The mode is not looked at, so a dead warden still in the
                // lists is returned too.
                if (MonsterGetSuperUniqueIdIfSet(hUnit) >= 0)
                {
                    vWardens.push_back(hUnit);
                }
            }
        }
        return vWardens;
    }

    // A switch of the class near the centre of the level, operated by the
    // function of its row.
    HUNIT Switch(int32_t nClass, int32_t nMode = OBJECTMODE_NEUTRAL)
    {
        const SUNITPOINT tCentre = CentreOf(CentreRoom());
        // Classes 392 to 396 land 3 apart in one row around the centre: 392 at -6, 394 at 0 and
        // 396 at +6.
        return PlaceAt(UNIT_OBJECT, nClass, CentreRoom(), tCentre.nX - 6 + 3 * (nClass - 392), tCentre.nY,
                       nMode);
    }
    void Operate(PFNOPERATE pfnOperate, HUNIT hObject, HUNIT hPlayer = nullptr)
    {
        // The object's class goes in as the last field. A result of 1 is expected even from a
        // switch that is already used, so callers must look at the unit or the quest to see an
        // effect.
        SOBJECTPARAM tParam{m_ptGame, hObject, hPlayer, nullptr, UnitGetClass(hObject)};
        EXPECT_EQ(pfnOperate(&tParam), 1);
    }
    // The markers call up their wardens.
    void WakeMarkers()
    {
        // The markers are gathered before the first hook runs, so the wardens it adds do not
        // disturb the loop.
        for (const HUNIT hMarker : Objects(OBJECT_ASH_MARKER))
        {
            QUESTSObjectHook(m_ptGame, hMarker);
        }
    }
    void KillLinked(HUNIT hKiller)
    {
        const HUNIT hMonster = Place(UNIT_MONSTER, MONSTER_THRALL, CentreRoom());
        // A failed ASSERT in a helper leaves only the helper; the calling test runs on with the
        // failure recorded.
        ASSERT_TRUE(QUESTSAttachUnitToQuest(m_ptGame, hMonster, QUESTID_A4_LAST));
        QUESTSMonsterKilled(m_ptGame, hMonster, hKiller);
    }
    void InitSpawnPoint()
    {
        const SUNITPOINT tCentre = CentreOf(CentreRoom());
        const HUNIT hPoint = PlaceAt(UNIT_OBJECT, 0, CentreRoom(), tCentre.nX + 8, tCentre.nY + 8);
        // The init function is called directly with only the game and the object filled in. This
        // call is what makes the spawn point known to the quest, and without it the boss never
        // comes.
        SOBJECTINITPARAM tInit{};
        tInit.ptGame = m_ptGame;
        tInit.hObject = hPoint;
        A4Q2ObjInitFunc55(&tInit);
    }
    // Every switch, then the three wardens: the level clears.
    void ClearTheLevel(HUNIT hKiller)
    {
        // Classes 392 and 393 share one function and the other three have their own. The order of
        // the stages is fixed: there are no markers to wake before the switches are operated, and
        // no wardens to kill before the markers wake.
        Operate(A4Q2ObjOperateFunc52, Switch(392));
        Operate(A4Q2ObjOperateFunc52, Switch(393));
        Operate(A4Q2ObjOperateFunc54, Switch(394));
        Operate(A4Q2ObjOperateFunc55, Switch(395));
        Operate(A4Q2ObjOperateFunc56, Switch(396));
        WakeMarkers();
        for (const HUNIT hWarden : Wardens())
        {
            QUESTSMonsterKilled(m_ptGame, hWarden, hKiller);
        }
        ASSERT_TRUE(A4Q2IsSpawnBlocked(m_ptGame));
    }
    HUNIT BossAfterSpawn(HUNIT hKiller)
    {
        ClearTheLevel(hKiller);
        InitSpawnPoint();
        // Twenty calls are the full wait, ten timer runs at every second call. The caller gets
        // null if no boss came and has to check for it.
        RunTimers(20);
        const std::vector<HUNIT> vBosses = Monsters(MONSTER_ASH_LORD);
        EXPECT_EQ(vBosses.size(), 1u);
        return vBosses.empty() ? nullptr : vBosses.front();
    }
    // Runs the timer once more after the clock moved on by the milliseconds.
    uint32_t After(uint32_t dwMilliseconds)
    {
        // The clock moves before the timers run, so they see the new time. Two calls are needed
        // because the timer acts on every second one, and taking the requests also clears them, so
        // each result covers just its own step.
        Win32AdvanceClock(dwMilliseconds);
        RunTimers(2);
        return QUESTSTakeGameRequests(m_ptGame);
    }
};

class A4Q2ExpansionTest : public A4Q2Test
{
protected:
    A4Q2ExpansionTest() : A4Q2Test(true) {}
};

TEST_F(A4Q2Test, SwitchesAndWardensInAnyOrderClearTheLevelEvenAfterMoreLinkedDeaths)
{
    const HUNIT hKiller = Act4Player(LEVEL_ASH_THRONE);
    // This monster has no link to the quest and serves as a witness: it must live while a warden
    // lives and die when the level clears.
    const HUNIT hFoe = Place(UNIT_MONSTER, MONSTER_THRALL, CentreRoom());
    EXPECT_FALSE(A4Q2IsSpawnBlocked(m_ptGame));
    Operate(A4Q2ObjOperateFunc52, Switch(392));
    Operate(A4Q2ObjOperateFunc54, Switch(394));
    KillLinked(hKiller);
    KillLinked(hKiller);
    Operate(A4Q2ObjOperateFunc55, Switch(395));
    Operate(A4Q2ObjOperateFunc56, Switch(396));
    // Three markers stand although switch 393 has not been operated, so that switch is not the
    // source of one.
    ASSERT_EQ(Objects(OBJECT_ASH_MARKER).size(), 3u);
    WakeMarkers();
    std::vector<HUNIT> vWardens = Wardens();
    ASSERT_EQ(vWardens.size(), 3u);
    QUESTSMonsterKilled(m_ptGame, vWardens[0], hKiller);
    QUESTSMonsterKilled(m_ptGame, vWardens[1], hKiller);
    // All five switches are now used and two wardens are dead, so the last warden is the one thing
    // left between this check and a cleared level.
    Operate(A4Q2ObjOperateFunc52, Switch(393));
    EXPECT_FALSE(A4Q2IsSpawnBlocked(m_ptGame)) << "a warden still lives";
    EXPECT_NE(UnitGetMode(hFoe), MONMODE_DEATH);
    QUESTSMonsterKilled(m_ptGame, vWardens[2], hKiller);
    EXPECT_TRUE(A4Q2IsSpawnBlocked(m_ptGame)) << "four other linked deaths do not block the quest";
    EXPECT_EQ(UnitGetMode(hFoe), MONMODE_DEATH);

    // The boss: ten timer runs (one every second call) after the spawn point
    // is known.
    InitSpawnPoint();
    RunTimers(19);
    EXPECT_TRUE(Monsters(MONSTER_ASH_LORD).empty());
    RunTimers(1);
    EXPECT_EQ(Monsters(MONSTER_ASH_LORD).size(), 1u);
}

TEST_F(A4Q2Test, TheBossWaitsForItsSpawnPointAndSwitchesWorkOnce)
{
    const HUNIT hKiller = Act4Player(LEVEL_ASH_THRONE);
    // The switch is placed in mode 1 instead of neutral, as one that was operated before.
    const HUNIT hUsed = Switch(392, 1);
    Operate(A4Q2ObjOperateFunc52, hUsed);
    EXPECT_EQ(UnitGetMode(hUsed), OBJECTMODE_OPERATING);
    EXPECT_TRUE(Events(hUsed, {1}).empty()) << "a switch already used does nothing";

    ClearTheLevel(hKiller);
    // Forty calls are twice the usual wait. The countdown runs out meanwhile, which is why two
    // calls are enough once the spawn point is known.
    RunTimers(40);
    EXPECT_TRUE(Monsters(MONSTER_ASH_LORD).empty()) << "no spawn point known";
    InitSpawnPoint();
    RunTimers(2);
    EXPECT_EQ(Monsters(MONSTER_ASH_LORD).size(), 1u);
}

// Once the level is cleared, a room of it that the frame activates gets no
// monsters, though its region is full; before the clearing a room does.
TEST_F(A4Q2Test, AClearedLevelIsNotPopulatedAgain)
{
    auto* ptLevelRow = const_cast<SLEVELDATA*>(DataTablesGetLevelData(LEVEL_ASH_THRONE));
    const katest::ScopedRow<SLEVELDATA> tLevel(ptLevelRow);
    auto* ptClassRow = const_cast<SMONSTERSTATS*>(DataTablesGetMonStats(MONSTER_THRALL));
    const katest::ScopedRow<SMONSTERSTATS> tClass(ptClassRow);
    // The rows are set so that the thrall is the single candidate of the level, in groups of one
    // or two, and counting thralls is then enough to tell whether a room was populated.
    ptClassRow->dwFlags |= 1u << MONSTATSFLAG_ISSPAWN;
    ptClassRow->nRarity = 1;
    ptClassRow->nMinGrp = 1;
    ptClassRow->nMaxGrp = 2;
    ptLevelRow->nMon[0] = static_cast<int16_t>(MONSTER_THRALL);
    ptLevelRow->nNMon[0] = static_cast<int16_t>(MONSTER_THRALL);
    ptLevelRow->nMonCount = 1;
    ptLevelRow->nNMonCount = 1;
    ptLevelRow->nUMonCount = 0;
    ptLevelRow->nNumMon = 1;
    ptLevelRow->nRangedSpawn = 0;
    ptLevelRow->nMonDen[0] = 20000;
    // The regions are dropped and filled again after the rows were changed, so that they are built
    // from the new values; the fixed seed makes the outcome repeat.
    MonRegionFreeAll(m_ptGame->hMemPool, &m_ptGame->ptMonsterRegions);
    SSEED tSeed{};
    SeedInit(&tSeed, 1234);
    MonRegionFill(m_ptGame->hMemPool, &m_ptGame->ptMonsterRegions, &tSeed, 1234, 0, 0);

    const auto fnPopulated = [this](size_t nRoom)
    {
        const HROOM hRoom = Room(nRoom);
        DrlgBuildUniformLogicalRoom(hRoom->ptDrlgRoom);
        MonSpawnPopulateRoom(m_ptGame, hRoom);
        int32_t nMonsters = 0;
        for (HUNIT hUnit = hRoom->ptUnitFirst; hUnit != nullptr; hUnit = hUnit->ptRoomNext)
        {
            // The type is tested along with the class, because class numbers of different unit
            // types can coincide.
            nMonsters += UnitGetType(hUnit) == UNIT_MONSTER && UnitGetClass(hUnit) == MONSTER_THRALL ? 1 : 0;
        }
        return nMonsters;
    };
    EXPECT_GT(fnPopulated(RoomOf(LEVEL_ASH_THRONE)), 0);
    ClearTheLevel(Act4Player(LEVEL_ASH_THRONE));
    // The next room is used because the first one already holds monsters from the check before the
    // clearing.
    EXPECT_EQ(fnPopulated(RoomOf(LEVEL_ASH_THRONE) + 1), 0);
}

// A room of the cleared level brought back from storage gets back its dead
// and the boss's class, never a living monster; before the clearing it does.
TEST_F(A4Q2Test, AClearedLevelRestoresNoLivingMonster)
{
    const auto fnStoreAndRestore = [this](size_t nRoom)
    {
        for (const int32_t nClass : {MONSTER_THRALL, MONSTER_ASH_LORD})
        {
            const HUNIT hUnit = Place(UNIT_MONSTER, nClass, nRoom);
            // The unit is stored first and freed afterwards, so the stored record is the only
            // thing the restore can bring it back from.
            SUnitInactiveStoreUnit(m_ptGame, hUnit);
            SUnitFreeUnit(m_ptGame, hUnit);
        }
        SUnitInactiveRestoreRoom(m_ptGame, Room(nRoom));
        std::vector<int32_t> vClasses;
        for (HUNIT hUnit = Room(nRoom)->ptUnitFirst; hUnit != nullptr; hUnit = hUnit->ptRoomNext)
        {
            // The wardens and their groups stand in the level too.
            const int32_t nClass = UnitGetClass(hUnit);
            if (UnitGetType(hUnit) == UNIT_MONSTER &&
                (nClass == MONSTER_THRALL || nClass == MONSTER_ASH_LORD))
            {
                vClasses.push_back(nClass);
            }
        }
        // Sorting makes the result independent of the order of the room's unit list; the expected
        // lists below must therefore be in ascending class order.
        std::sort(vClasses.begin(), vClasses.end());
        return vClasses;
    };
    EXPECT_EQ(fnStoreAndRestore(RoomOf(LEVEL_ASH_THRONE)),
              (std::vector<int32_t>{MONSTER_THRALL, MONSTER_ASH_LORD}));
    ClearTheLevel(Act4Player(LEVEL_ASH_THRONE));
    // A room not used before is taken again, so that nothing left over from the first restore is
    // counted.
    EXPECT_EQ(fnStoreAndRestore(RoomOf(LEVEL_ASH_THRONE) + 1), std::vector<int32_t>{MONSTER_ASH_LORD});
}

TEST_F(A4Q2Test, AMarkerSpotInNoRoomIsDropped)
{
    // A marker switch at the north-west corner of the level: its spot lies
    // north of every room.
    const HROOM hCorner = Room(RoomOf(LEVEL_ASH_THRONE));
    const HUNIT hSwitch = PlaceAt(UNIT_OBJECT, 394, RoomOf(LEVEL_ASH_THRONE), hCorner->tCoords.nX + 20,
                                  hCorner->tCoords.nY + 4);
    Operate(A4Q2ObjOperateFunc54, hSwitch);
    EXPECT_TRUE(Objects(OBJECT_ASH_MARKER).empty());
    // The switch keeps its neutral mode: an operation that could not place its marker does not use
    // it up.
    EXPECT_EQ(UnitGetMode(hSwitch), OBJECTMODE_NEUTRAL);
    // A marker standing on no marker spot calls up nothing.
    const HUNIT hStray = PlaceAt(UNIT_OBJECT, OBJECT_ASH_MARKER, CentreRoom(), CentreOf(CentreRoom()).nX,
                                 CentreOf(CentreRoom()).nY);
    QUESTSObjectHook(m_ptGame, hStray);
    EXPECT_TRUE(Wardens().empty());
}

TEST_F(A4Q2Test, TheBossesDeathEndsAClassicGameOnTheClockAfterTheTimerWalk)
{
    SCLIENT* ptNearClient = nullptr;
    SCLIENT* ptTownClient = nullptr;
    const HUNIT hNear = Act4Player(LEVEL_ASH_THRONE, 0, &ptNearClient);
    const HUNIT hTown = Act4Player(LEVEL_ASHEN_GATE, 1, &ptTownClient);
    const HUNIT hBoss = BossAfterSpawn(hNear);
    ASSERT_NE(hBoss, nullptr);
    EXPECT_FALSE(A4Q2TestTradeLock(m_ptGame, hNear));
    // The results are dropped on purpose: the calls clear what was sent so far, so that the lists
    // read later hold only what followed the boss's death.
    SentIds(ptNearClient);
    SentIds(ptTownClient);

    QUESTSMonsterKilled(m_ptGame, hBoss, hNear);
    EXPECT_TRUE(A4Q2TestTradeLock(m_ptGame, hNear)) << "trade locks at the death";
    EXPECT_EQ(Quest(QUESTID_A4_LAST)->bStatus, 13);
    // The player in the level gets the full credit, while the one in town gets flag 14 and not
    // flag 0; the sweep later treats them differently for it.
    for (const int nFlag : {0, 13, 6, 7})
    {
        EXPECT_TRUE(Flag(hNear, QUESTINDEX_A4_LAST, nFlag)) << nFlag;
    }
    EXPECT_TRUE(Flag(hTown, QUESTINDEX_A4_LAST, 14));
    EXPECT_FALSE(Flag(hTown, QUESTINDEX_A4_LAST, 0));
    SentIds(ptNearClient);
    SentIds(ptTownClient);

    // The steps add up from the death: 74 s nothing, 75.5 s the save, 80.5 s and 90.5 s no
    // request, 95.5 s the end, 105.5 s nothing more. The messages are read at 90.5 s, before the
    // end is asked for.
    EXPECT_EQ(After(74'000), 0u);
    EXPECT_EQ(After(1'500), QUEST_REQUEST_SAVE_ALL) << "one save of everyone at 75 s";
    EXPECT_EQ(After(5'000), 0u) << "saved once";
    EXPECT_EQ(After(10'000), 0u);
    const std::vector<uint8_t> vNear = SentIds(ptNearClient);
    const std::vector<uint8_t> vTown = SentIds(ptTownClient);
    EXPECT_NE(std::find(vNear.begin(), vNear.end(), 0x5D), vNear.end()) << "the credited player goes to town";
    EXPECT_NE(std::find(vTown.begin(), vTown.end(), 0x50), vTown.end()) << "the other is told";
    EXPECT_EQ(UnitGetPlayerInfo(hTown)->bBusy, 1);
    EXPECT_EQ(After(5'000), QUEST_REQUEST_END_GAME) << "at 95 s the frame is asked to end the game";
    EXPECT_EQ(After(10'000), 0u);
    // With the end requested the timer is gone, so the sequence cannot ask a second time.
    EXPECT_EQ(Head()->pTimers, nullptr);
}

TEST_F(A4Q2Test, TheFrameTakesTheRequestsAtTheQuestTimersFrame)
{
    Act4Player();
    QUESTSRequestGameAction(m_ptGame, QUEST_REQUEST_SAVE_ALL | QUEST_REQUEST_END_GAME);
    m_ptGame->dwFrame = 1;
    SrvProcessGameFrame(m_ptGame);
    EXPECT_EQ(QUESTSTakeGameRequests(m_ptGame), QUEST_REQUEST_SAVE_ALL | QUEST_REQUEST_END_GAME)
        << "kept until the timers' frame";
    // Taking the requests to check them has emptied them, so they are made again before the frame
    // that should carry them out.
    QUESTSRequestGameAction(m_ptGame, QUEST_REQUEST_SAVE_ALL | QUEST_REQUEST_END_GAME);
    m_ptGame->dwFrame = 19;
    SrvProcessGameFrame(m_ptGame);
    EXPECT_EQ(QUESTSTakeGameRequests(m_ptGame), 0u) << "carried out after the timer walk";
}

TEST_F(A4Q2Test, TradeLocksWithoutTheQuestOrAfterTheEnd)
{
    const HUNIT hPlayer = Act4Player();
    EXPECT_FALSE(A4Q2TestTradeLock(m_ptGame, hPlayer));
    // Clearing the data pointer stands for a game without this quest. The same state locks trade
    // in a classic game and leaves it open once the expansion field is set, while the level does
    // not count as cleared.
    Quest(QUESTID_A4_LAST)->pData = nullptr;
    EXPECT_TRUE(A4Q2TestTradeLock(m_ptGame, hPlayer)) << "a classic game without the quest";
    EXPECT_FALSE(A4Q2IsSpawnBlocked(m_ptGame));
    m_ptGame->dwExpansion = 1;
    EXPECT_FALSE(A4Q2TestTradeLock(m_ptGame, hPlayer));
}

TEST_F(A4Q2ExpansionTest, TheBossesDeathSavesOnlyAndTheCaptainOpensThePortal)
{
    SCLIENT* ptClient = nullptr;
    const HUNIT hNear = Act4Player(LEVEL_ASH_THRONE, 0, &ptClient);
    // The boss is placed and linked directly, without clearing the level first, because its death
    // is heard through the link alone.
    const HUNIT hBoss = Place(UNIT_MONSTER, MONSTER_ASH_LORD, CentreRoom());
    ASSERT_TRUE(QUESTSAttachUnitToQuest(m_ptGame, hBoss, QUESTID_A4_LAST));
    QUESTSMonsterKilled(m_ptGame, hBoss, hNear);
    EXPECT_FALSE(A4Q2TestTradeLock(m_ptGame, hNear));
    EXPECT_TRUE(Flag(hNear, QUESTINDEX_A4_LAST, 0));
    EXPECT_FALSE(Flag(hNear, QUESTINDEX_A4_LAST, 7)) << "no closing talk in an expansion game";
    // The clock reaches 75.5 s in one step and then 90.5 s and 95.5 s, the same moments at which a
    // classic game saves, sweeps the players and ends; here only the save may come.
    EXPECT_EQ(After(75'500), QUEST_REQUEST_SAVE_ALL);
    EXPECT_EQ(After(15'000), 0u);
    EXPECT_EQ(UnitGetPlayerInfo(hNear)->bBusy, 0) << "no sweep";
    EXPECT_EQ(After(5'000), 0u) << "no end";

    const HUNIT hCaptain = Act4Npc(kCaptain);
    const HUNIT hTalker = Act4Player();
    // This player joined after the boss died, so the credit that the captain's word depends on is
    // given by hand.
    SetFlag(hTalker, QUESTINDEX_A4_LAST, 0);
    EXPECT_TRUE(Marked(hTalker, hCaptain));
    Say(hTalker, hCaptain, 20000);
    EXPECT_TRUE(Flag(hTalker, QUESTINDEX_A4_LAST, 9));
    EXPECT_EQ(Objects(OBJECT_ASH_PORTAL).size(), 1u);
    Say(hTalker, hCaptain, 20000);
    EXPECT_EQ(Objects(OBJECT_ASH_PORTAL).size(), 1u) << "one portal a game";

    const HUNIT hStranger = Act4Player();
    // The stranger has no credit from the boss. The operation still returns 1, but he gets event
    // 19 and flag 0 of his record 28 stays unset.
    Operate(A4Q2ObjOperateFunc73, Objects(OBJECT_ASH_PORTAL).front(), hStranger);
    EXPECT_EQ(hStranger->wEventCode, 19);
    EXPECT_FALSE(Flag(hStranger, 28, 0));
}

} // namespace

} // namespace A4q2TestLocal
