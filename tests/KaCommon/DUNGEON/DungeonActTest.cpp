// Acts with their map generator levels and active rooms made from hand-built
// generated rooms: seeds, tomb levels, levels created once, room lookups at
// room edges, near rooms, clients, the corpse ring and the level references.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>

#include "KaCommon/DATATBLS/Levels.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DRLG/DrlgRoom.h"
#include "KaCommon/DUNGEON/Dungeon.h"
#include "KaCommon/ENVIRONMENT/Env.h"
#include "support/DeathTests.h"
#include "support/BundledTables.h"
#include "support/KaDrlg.h"
#include "support/KaWorld.h"
#include "support/PoolLeak.h"
#include "support/ScopedRow.h"
#include "support/TestSupport.h"

namespace
{

// The act's level of that id without creating one, or null.
const SDRLGLEVEL* sFindLevel(const SDRLG* ptDrlg, LEVELID eLevelId)
{
    // Walks the list by hand because DrlgGetLevel makes a record that is not there yet, which
    // would hide the absence a test wants to see.
    for (const SDRLGLEVEL* ptLevel = ptDrlg->ptLevelFirst; ptLevel != nullptr; ptLevel = ptLevel->ptNextLevel)
    {
        if (ptLevel->eLevelId == eLevelId)
        {
            return ptLevel;
        }
    }
    return nullptr;
}

// The act's level records of that id (every record for 0).
int32_t sCountLevels(const SDRLG* ptDrlg, LEVELID eLevelId)
{
    int32_t nCount = 0;
    for (const SDRLGLEVEL* ptLevel = ptDrlg->ptLevelFirst; ptLevel != nullptr; ptLevel = ptLevel->ptNextLevel)
    {
        // The conditional binds last, so this reads as (id is 0, or the ids match) ? 1 : 0. An id
        // of 0 therefore counts the whole list, which lets a test show that a call added no record
        // whatever its id.
        nCount += eLevelId == 0 || ptLevel->eLevelId == eLevelId ? 1 : 0;
    }
    return nCount;
}

// Thornfield is a level the town sees.
class DungeonActTest : public ::testing::Test
{
protected:
    // Death tests run in a new copy of the program.
    katest::ThreadsafeDeathTests m_tDeathTests;

    // The tables are loaded once and shared by the tests of the suite, so a test that edits a row
    // has to put it back; katest::ScopedRow does that where a row is changed below.
    static void SetUpTestSuite() { sm_pTables = std::make_unique<katest::BundledTables>(); }
    static void TearDownTestSuite() { sm_pTables.reset(); }

    // Frees the registered acts while the pool they came from still exists: gtest calls TearDown
    // before the fixture's members, m_tPool among them, are destroyed.
    void TearDown() override
    {
        for (SACT* ptAct : m_vActs)
        {
            DungeonFreeAct(ptAct);
        }
    }

    // Makes a server act (third argument 0) and registers it for TearDown. A test must not also
    // free such an act itself, or it would be freed twice; tests that free acts in a loop call
    // DungeonAllocAct directly instead.
    SACT* Act(uint8_t bAct, uint32_t dwSeed, LEVELID eStart)
    {
        SACT* ptAct = DungeonAllocAct(bAct, dwSeed, 0, nullptr, 0, m_hPool, eStart, nullptr, nullptr);
        m_vActs.push_back(ptAct);
        return ptAct;
    }

    static inline std::unique_ptr<katest::BundledTables> sm_pTables;
    // Has to stay above m_hPool: members are initialised in declaration order, and m_hPool takes
    // its handle from this object.
    katest::TestPool m_tPool{"DungeonActTest"};
    HPALUPOOL m_hPool = m_tPool.Get();
    std::vector<SACT*> m_vActs;
};

TEST_F(DungeonActTest, AnActHoldsItsGeneratorItsDayAndItsStartLevel)
{
    SACT* ptAct = Act(0, 1234, LEVEL_HEARTHOLD);
    EXPECT_EQ(DungeonGetActStartLevel(ptAct), LEVEL_HEARTHOLD);
    ASSERT_NE(DungeonGetActDrlg(ptAct), nullptr);
    ASSERT_NE(DungeonGetActEnvironment(ptAct), nullptr);
    EXPECT_EQ(EnvGetCycle(ptAct), 2);
    const SDRLGLEVEL* ptTown = sFindLevel(DungeonGetActDrlg(ptAct), LEVEL_HEARTHOLD);
    ASSERT_NE(ptTown, nullptr) << "a server generates its start level at once";
    EXPECT_GT(ptTown->nRooms, 0);
    // Generating the start level gives it generated rooms (nRooms above 0) but no active rooms;
    // those come into being separately, as katest::BuildActiveRoom does in later tests.
    EXPECT_EQ(DungeonGetFirstRoom(ptAct), nullptr);

    SACT* ptClientAct = DungeonAllocAct(0, 1234, 1, nullptr, 0, m_hPool, LEVEL_HEARTHOLD, nullptr, nullptr);
    m_vActs.push_back(ptClientAct);
    // The client act was passed the same start level as the server act, yet reports none, so the
    // argument has no effect on what a client act records.
    EXPECT_EQ(DungeonGetActStartLevel(ptClientAct), LEVEL_ID_NONE);
    // The outdoor layout made the act's levels; none is generated.
    for (const SDRLGLEVEL* ptLevel = DungeonGetActDrlg(ptClientAct)->ptLevelFirst; ptLevel != nullptr;
         ptLevel = ptLevel->ptNextLevel)
    {
        EXPECT_EQ(ptLevel->nRooms, 0) << ptLevel->eLevelId;
    }
}

TEST_F(DungeonActTest, TheTownTileComesFromTheActsTownTileFile)
{
    struct SCASE
    {
        uint8_t bAct;
        int32_t nStyle;
        int32_t nSequence;
        int32_t nRarity; // of the first matching tile of the file
    };
    // Columns are act, style, sequence and rarity. Act 2, for example, expects style 29, sequence
    // 12 and rarity 2 from the tile stored in the act, while the first two acts use style 0.
    const SCASE atCases[] = {{0, 0, 0, 3}, {1, 0, 1, 3}, {2, 29, 12, 2}};
    for (const SCASE& tCase : atCases)
    {
        const SACT* ptAct = Act(tCase.bAct, 3, DungeonGetActTownLevel(tCase.bAct));
        const SDRLGTILE& tTile = ptAct->tTownTile;
        ASSERT_NE(tTile.hTile, nullptr) << int{tCase.bAct};
        EXPECT_EQ(KaCMPGetTileStyle(tTile.hTile), tCase.nStyle);
        EXPECT_EQ(KaCMPGetTileSequence(tTile.hTile), tCase.nSequence);
        EXPECT_EQ(KaCMPGetTileRarity(tTile.hTile), tCase.nRarity);
        EXPECT_EQ(tTile.nOrientation, DRLGTILE_ORIENTATION_FLOOR);
        EXPECT_EQ(tTile.bAlpha, 255);
    }
    // These acts have no town tile file, so a null tile handle is a valid state here and code that
    // reads tTownTile has to allow for it.
    for (const uint8_t bAct : {3, 4})
    {
        const SACT* ptAct = Act(bAct, 3, DungeonGetActTownLevel(bAct));
        EXPECT_EQ(ptAct->tTownTile.hTile, nullptr);
        EXPECT_EQ(ptAct->ptDrlg->tTownTiles, nullptr) << "no town tile file";
    }
}

TEST_F(DungeonActTest, ATownWithoutItsFloorTileIsFatal)
{
    const katest::ScratchDir tEmpty;
    // The statement runs in a child process, so pointing the data root at the empty directory does
    // not reach the tests that follow. The child must exit with code 255 and print text that
    // matches the pattern.
    EXPECT_EXIT(
        {
            PaluSetDataRoot(tEmpty.Path().c_str());
            PaluSetOutputRoot(tEmpty.Path().c_str());
            Act(0, 3, LEVEL_HEARTHOLD);
        },
        ::testing::ExitedWithCode(255), "nSize");
}

TEST_F(DungeonActTest, TheSameActSeedGivesTheSameLevelSeedBase)
{
    // Three separate acts, two of one seed and one of the next seed, so equality cannot come from
    // sharing an act and a change of one in the seed must already show.
    const SDRLG* ptFirst = DungeonGetActDrlg(Act(0, 777, LEVEL_HEARTHOLD));
    const SDRLG* ptSecond = DungeonGetActDrlg(Act(0, 777, LEVEL_HEARTHOLD));
    const SDRLG* ptOther = DungeonGetActDrlg(Act(0, 778, LEVEL_HEARTHOLD));
    EXPECT_EQ(ptFirst->dwLevelSeedBase, ptSecond->dwLevelSeedBase);
    EXPECT_NE(ptFirst->dwLevelSeedBase, ptOther->dwLevelSeedBase);
    // The town has drawn from its seed while it was generated; a level that
    // is only created has not.
    const SDRLGLEVEL* ptField =
        DrlgGetLevel(DungeonGetActDrlg(Act(0, 777, LEVEL_HEARTHOLD)), LEVEL_THORNFIELD);
    SSEED tExpected{};
    // A level's seed starts from the act's base plus the level id. The base is read from ptFirst
    // although the field belongs to a fourth act; both have seed 777 and hence the same base.
    SeedInit(&tExpected, ptFirst->dwLevelSeedBase + LEVEL_THORNFIELD);
    EXPECT_EQ(ptField->tSeed.dwLow, tExpected.dwLow);
}

TEST_F(DungeonActTest, TombLevelsDifferAndRepeatForTheSameSeed)
{
    std::set<LEVELID> tSeen;
    for (uint32_t dwSeed = 1; dwSeed <= 200; ++dwSeed)
    {
        // Allocated without Act() because the loop frees the act itself. A client act with start
        // level 0 is enough, as the tomb levels are already chosen when the allocation returns,
        // and freeing both acts on each pass keeps the pool from filling over 200 seeds.
        SACT* ptAct = DungeonAllocAct(1, dwSeed, 1, nullptr, 0, m_hPool, 0, nullptr, nullptr);
        const SDRLG* ptDrlg = DungeonGetActDrlg(ptAct);
        EXPECT_NE(ptDrlg->eTombLevel, ptDrlg->eTombLevel2) << dwSeed;
        EXPECT_GE(ptDrlg->eTombLevel, 66);
        EXPECT_LE(ptDrlg->eTombLevel, 72);
        EXPECT_GE(ptDrlg->eTombLevel2, 66);
        EXPECT_LE(ptDrlg->eTombLevel2, 72);
        EXPECT_EQ(DungeonGetChosenTombLevel(ptAct), ptDrlg->eTombLevel);
        tSeen.insert(ptDrlg->eTombLevel);

        SACT* ptAgain = DungeonAllocAct(1, dwSeed, 1, nullptr, 0, m_hPool, 0, nullptr, nullptr);
        EXPECT_EQ(DungeonGetActDrlg(ptAgain)->eTombLevel, ptDrlg->eTombLevel);
        EXPECT_EQ(DungeonGetActDrlg(ptAgain)->eTombLevel2, ptDrlg->eTombLevel2);
        DungeonFreeAct(ptAgain);
        DungeonFreeAct(ptAct);
    }
    // The range checked above, 66 to 72, holds 7 ids, so a set of 7 means that no tomb level is
    // left out of the draw.
    EXPECT_EQ(tSeen.size(), 7U) << "every tomb level is drawn over many seeds";
}

TEST_F(DungeonActTest, ALevelCreatedTwiceIsOneLevel)
{
    SDRLG* ptDrlg = DungeonGetActDrlg(Act(0, 5, LEVEL_HEARTHOLD));
    SDRLGLEVEL* ptField = DrlgGetLevel(ptDrlg, LEVEL_THORNFIELD);
    ASSERT_NE(ptField, nullptr);
    EXPECT_EQ(DrlgGetLevel(ptDrlg, LEVEL_THORNFIELD), ptField);
    EXPECT_EQ(sCountLevels(ptDrlg, LEVEL_THORNFIELD), 1);
    EXPECT_EQ(ptField->nRegionIds, 1);
}

TEST_F(DungeonActTest, LevelIdsOutsideTheTableIndexNothing)
{
    SDRLG* ptDrlg = DungeonGetActDrlg(Act(0, 5, LEVEL_HEARTHOLD));
    // The total is taken before the bad ids are tried and compared at the end, because a search by
    // id could miss a record that was made under some other id.
    const int32_t nLevels = sCountLevels(ptDrlg, 0);
    katest::LogCapture tLog;
    // One id below the table and one beyond it, so both the lower and the upper bound check are
    // exercised.
    for (const LEVELID eBad : {-1, 5000})
    {
        EXPECT_EQ(DrlgGetLevel(ptDrlg, eBad), nullptr);
        EXPECT_EQ(DrlgGetLevelType(eBad), LVLTYPE_NONE);
        EXPECT_EQ(DrlgGetLevelSaveMonsters(eBad), 0);
        EXPECT_EQ(DrlgGetLevelLOSDraw(eBad), 0);
        EXPECT_EQ(DrlgCountSpawnRooms(ptDrlg, eBad), 0);
        // Even for a bad id the result is read without a null test, so the function has to return
        // a readable array whose first entry is LEVEL_ID_NONE.
        const LEVELID* peVis = DrlgGetLevelVisIds(ptDrlg, eBad);
        EXPECT_EQ(peVis[0], LEVEL_ID_NONE);
    }
    EXPECT_EQ(sCountLevels(ptDrlg, 0), nLevels) << "no level record was made";
}

TEST_F(DungeonActTest, RoomsAreFoundByPointAndTileUpToTheirEdges)
{
    SACT* ptAct = Act(0, 9, LEVEL_HEARTHOLD);
    SDRLGLEVEL* ptTown = DrlgGetLevel(DungeonGetActDrlg(ptAct), LEVEL_HEARTHOLD);
    // Two rooms side by side, 4 tiles each, which is 20 subtiles. From the left room's corner, the
    // left room covers x offsets 0 to 19 and the right one 20 to 39.
    const std::vector<HROOM> vRooms = katest::BuildRoomGrid(ptAct, ptTown, 2, 1, 4);
    const HROOM hLeft = vRooms[0];
    const HROOM hRight = vRooms[1];
    const int32_t nX = hLeft->tCoords.nX;
    const int32_t nY = hLeft->tCoords.nY;
    struct SCASE
    {
        int32_t nX, nY;
        HROOM hRoom;
    };
    // Points on both sides of each boundary: a room owns its low edge but not its high edge.
    // Offset 19 is still the left room, 20 already the right one, and 40 belongs to neither, like
    // y offset 20 and x offset -1.
    const SCASE atPoints[] = {
        {nX, nY, hLeft},        {nX + 19, nY + 19, hLeft}, {nX + 20, nY, hRight}, {nX + 39, nY + 19, hRight},
        {nX + 40, nY, nullptr}, {nX, nY + 20, nullptr},    {nX - 1, nY, nullptr},
    };
    for (const SCASE& tCase : atPoints)
    {
        EXPECT_EQ(DungeonFindRoomInAct(ptAct, tCase.nX, tCase.nY), tCase.hRoom)
            << tCase.nX << "," << tCase.nY;
        // The tile that holds the subtile, rounded toward minus infinity.
        const auto sTile = [](int32_t nValue) { return nValue >= 0 ? nValue / 5 : (nValue - 4) / 5; };
        // Integer division in C++ truncates toward zero, which would put subtile -1 in tile 0.
        // Subtracting 4 first gives (-1 - 4) / 5 = -1, and for -6 it gives -10 / 5 = -2, so a
        // point left of the origin is looked up in the right tile.
        EXPECT_EQ(DungeonFindRoomAtTileInAct(ptAct, sTile(tCase.nX), sTile(tCase.nY)), tCase.hRoom);
    }
    EXPECT_EQ(DungeonFindRoomInAct(nullptr, nX, nY), nullptr);
    int32_t nIndex = -1;
    EXPECT_EQ(DungeonFindNearRoomAtTile(hLeft, nX / 5 + 4, nY / 5, &nIndex), hRight);
    EXPECT_EQ(hLeft->pptRoomsNear[nIndex], hRight);
    // Tile offset 8 is just past the right room. On a miss the index is left at nRoomsNear, one
    // past the last slot, so a caller must test the returned room before using the index.
    EXPECT_EQ(DungeonFindNearRoomAtTile(hLeft, nX / 5 + 8, nY / 5, &nIndex), nullptr);
    EXPECT_EQ(nIndex, hLeft->nRoomsNear);
    EXPECT_TRUE(DungeonIsRoomInTown(hLeft));
    EXPECT_EQ(DungeonGetRoomLevelId(hLeft), LEVEL_HEARTHOLD);
    EXPECT_TRUE(DungeonAreRoomsAdjacent(hLeft, hRight));
    EXPECT_EQ(DrlgFindRoomAtTile(nX / 5 + 5, nY / 5, DungeonGetActDrlg(ptAct), hLeft->ptDrlgRoom, nullptr),
              hRight->ptDrlgRoom);
}

TEST_F(DungeonActTest, NearRoomsFollowBuildingAndFreeing)
{
    SACT* ptAct = Act(0, 9, LEVEL_HEARTHOLD);
    SDRLGLEVEL* ptTown = DrlgGetLevel(DungeonGetActDrlg(ptAct), LEVEL_HEARTHOLD);
    SDRLGROOM* ptFirst = katest::AddDrlgRoom(ptTown, 0, 0, 4, 4);
    SDRLGROOM* ptSecond = katest::AddDrlgRoom(ptTown, 4, 0, 4, 4);
    katest::LinkNearRooms(ptTown);
    const HROOM hFirst = katest::BuildActiveRoom(ptAct, ptFirst);
    // The one entry is the room itself: a room is on its own near list. ptSecond is linked as near
    // but has no active room yet and so is left out.
    EXPECT_EQ(hFirst->nRoomsNear, 1) << "only built near rooms count";
    const HROOM hSecond = katest::BuildActiveRoom(ptAct, ptSecond);
    EXPECT_EQ(hFirst->nRoomsNear, 2) << "building a near room adds it to its neighbours";
    EXPECT_EQ(hSecond->nRoomsNear, 2);
    // A new active room goes to the head of the act's list, so the last one built comes first.
    EXPECT_EQ(DungeonGetFirstRoom(ptAct), hSecond);
    EXPECT_EQ(ptAct->bRoomsAdded, 1);

    // The populated mark has to outlive the active room. Freeing copies it to dwFlags2 of the
    // generated room, which stays, and also takes the room off its neighbours' near lists.
    hSecond->dwFlags |= ROOM_FLAG_POPULATED;
    DungeonFreeRoom(ptAct, hSecond);
    EXPECT_EQ(hFirst->nRoomsNear, 1);
    EXPECT_EQ(hFirst->pptRoomsNear[0], hFirst);
    EXPECT_EQ(ptSecond->hRoom, nullptr);
    EXPECT_EQ(ptSecond->dwFlags2 & DRLGROOM_FLAG2_POPULATED, DRLGROOM_FLAG2_POPULATED);
    DungeonFreeRoom(ptAct, hFirst);
    EXPECT_EQ(DungeonGetFirstRoom(ptAct), nullptr);
}

// Rooms whose changed lists take a unit are listed once each on their act;
// a room freed while listed leaves the act's list.
TEST_F(DungeonActTest, ChangedRoomsAreListedOnceAndFreedRoomsLeaveTheList)
{
    SACT* ptAct = Act(0, 9, LEVEL_HEARTHOLD);
    SDRLGLEVEL* ptTown = DrlgGetLevel(DungeonGetActDrlg(ptAct), LEVEL_HEARTHOLD);
    const HROOM hFirst = katest::BuildActiveRoom(ptAct, katest::AddDrlgRoom(ptTown, 0, 0, 4, 4));
    const HROOM hSecond = katest::BuildActiveRoom(ptAct, katest::AddDrlgRoom(ptTown, 4, 0, 4, 4));
    const HROOM hThird = katest::BuildActiveRoom(ptAct, katest::AddDrlgRoom(ptTown, 8, 0, 4, 4));
    DungeonGetRoomChangedList(hFirst, 0);
    EXPECT_EQ(ptAct->ptChangedRoomFirst, nullptr) << "only a mark lists the room";
    // The repeats of hFirst and hSecond check that a second mark neither adds a room again nor
    // moves it. New entries go to the head, so the first marks in order first, second, third give
    // the list third, second, first.
    for (const HROOM hRoom : {hFirst, hSecond, hFirst, hThird, hSecond})
    {
        DungeonGetRoomChangedList(hRoom, 1);
    }
    const auto fnListed = [&]
    {
        std::vector<HROOM> vListed;
        for (HROOM hRoom = ptAct->ptChangedRoomFirst; hRoom != nullptr; hRoom = hRoom->ptNextChangedRoom)
        {
            vListed.push_back(hRoom);
        }
        return vListed;
    };
    EXPECT_EQ(fnListed(), (std::vector<HROOM>{hThird, hSecond, hFirst}));

    // The three frees take a room from the middle, then from the head, then the last one left, so
    // each position of the unlinking is covered.
    DungeonFreeRoom(ptAct, hSecond);
    EXPECT_EQ(fnListed(), (std::vector<HROOM>{hThird, hFirst}));
    DungeonFreeRoom(ptAct, hThird);
    EXPECT_EQ(fnListed(), std::vector<HROOM>{hFirst});
    DungeonFreeRoom(ptAct, hFirst);
    EXPECT_EQ(ptAct->ptChangedRoomFirst, nullptr);
}

TEST_F(DungeonActTest, NewRoomsReachTheCallbackAndNearRoomsAreWalkedInOrder)
{
    SACT* ptAct = Act(0, 9, LEVEL_HEARTHOLD);
    // Static because the callback is a lambda without captures, which can reach a static local but
    // not an ordinary one. It is cleared first since its contents would outlast this run of the
    // test if the test is repeated in one process.
    static std::vector<HROOM> svNew;
    svNew.clear();
    DungeonSetRoomCallback(ptAct, [](HROOM hRoom) { svNew.push_back(hRoom); });
    const std::vector<HROOM> vRooms =
        katest::BuildRoomGrid(ptAct, DrlgGetLevel(ptAct->ptDrlg, LEVEL_THORNFIELD), 3, 1, 4);
    EXPECT_EQ(svNew, vRooms);

    const HROOM hMiddle = vRooms[1];
    // The middle room of a row of three has itself and its two neighbours on the near list.
    ASSERT_EQ(hMiddle->nRoomsNear, 3);
    std::vector<HROOM> vSeen;
    const auto pfnCount = [](HROOM hRoom, void* pUser) -> BOOL
    {
        static_cast<std::vector<HROOM>*>(pUser)->push_back(hRoom);
        return 1;
    };
    // The result adds up what the callback returns, not the rooms visited: three returns of 1 give
    // 3, while the callback below that returns 0 gives 0 for the same room.
    EXPECT_EQ(DungeonForEachNearRoom(hMiddle, pfnCount, &vSeen), 3);
    EXPECT_EQ(vSeen.size(), 3U);
    EXPECT_EQ(DungeonForEachNearRoom(
                  hMiddle, [](HROOM, void*) -> BOOL { return 0; }, nullptr),
              0);

    EXPECT_FALSE(DungeonAreNearRoomsPopulated(hMiddle));
    for (const HROOM hRoom : vRooms)
    {
        hRoom->dwFlags |= ROOM_FLAG_POPULATED;
    }
    EXPECT_TRUE(DungeonAreNearRoomsPopulated(hMiddle));
    EXPECT_TRUE(DungeonTestRoomCanUnTile(ptAct, hMiddle));
    // With its near rooms populated the room could be untiled a moment ago; clearing the release
    // flag alone is enough to forbid it.
    DungeonSetRoomReleaseFlag(hMiddle, 0);
    EXPECT_FALSE(DungeonTestRoomCanUnTile(ptAct, hMiddle));
    // Turns the server act into a client in place, just to reach the server check. It stays that
    // way in the parent process, so steps that need a server act belong above this line.
    ptAct->bClient = 1;
    EXPECT_EXIT(DungeonTestRoomCanUnTile(ptAct, hMiddle), ::testing::ExitedWithCode(255), "Only servers");
}

TEST_F(DungeonActTest, FreeingARoomOfAnotherActIsFatal)
{
    SACT* ptAct = Act(0, 9, LEVEL_HEARTHOLD);
    SACT* ptOther = Act(0, 9, LEVEL_HEARTHOLD);
    SDRLGLEVEL* ptTown = DrlgGetLevel(DungeonGetActDrlg(ptOther), LEVEL_HEARTHOLD);
    // The room is in ptOther's list while ptAct is asked to free it. Both acts have the same seed
    // and level, so ownership is what the fatal check has to tell apart.
    const HROOM hRoom = katest::BuildRoomGrid(ptOther, ptTown, 1, 1, 4)[0];
    EXPECT_EXIT(DungeonFreeRoom(ptAct, hRoom), ::testing::ExitedWithCode(255), "ptRoomCurr");
}

TEST_F(DungeonActTest, ClientsIdleFramesAndTheCorpseRing)
{
    SACT* ptAct = Act(0, 9, LEVEL_HEARTHOLD);
    const HROOM hRoom =
        katest::BuildRoomGrid(ptAct, DrlgGetLevel(DungeonGetActDrlg(ptAct), LEVEL_HEARTHOLD), 1, 1, 4)[0];
    // Stand-ins for client records, which start with the client id: the ids
    // fall as the addresses rise.
    std::array<uint32_t, 6> adwClients{};
    for (size_t i = 0; i < adwClients.size(); ++i)
    {
        // The ids run from 60 at index 0 down to 55 at index 5, so sorting by id and sorting by
        // address give opposite orders and cannot be confused.
        adwClients[i] = static_cast<uint32_t>(60 - i);
    }
    auto* hHigh = reinterpret_cast<SCLIENT*>(&adwClients[0]);
    auto* hLow = reinterpret_cast<SCLIENT*>(&adwClients[5]);
    for (const size_t i : {2, 0, 5, 3, 1, 4})
    {
        DungeonAddRoomClient(hRoom, reinterpret_cast<SCLIENT*>(&adwClients[i]));
    }
    // Adds client 60 a second time. Adding does not remove duplicates, so the room now holds 7
    // entries, with this client in the last two slots, 5 and 6.
    DungeonAddRoomClient(hRoom, hHigh);
    EXPECT_EQ(hRoom->nNumClients, 7);
    EXPECT_EQ(hRoom->nMaxClients, 8);
    for (int32_t i = 0; i < 5; ++i)
    {
        // Slot 0 holds array index 5 (id 55) and slot 4 holds index 1 (id 59), even though the
        // clients were added in mixed order.
        EXPECT_EQ(hRoom->phClients[i], reinterpret_cast<SCLIENT*>(&adwClients[static_cast<size_t>(5 - i)]))
            << "kept by ascending client id, not address";
    }
    EXPECT_EQ(hRoom->phClients[6], hHigh);
    EXPECT_EQ(DungeonCountRoomIdleFrames(hRoom), 0);
    // One removal takes out one entry, not both, so each add has to be matched by its own removal
    // before the room counts as empty.
    DungeonRemoveRoomClient(hRoom, hHigh);
    EXPECT_EQ(hRoom->phClients[5], hHigh) << "a client added twice stays once";
    for (uint32_t& dwClient : adwClients)
    {
        DungeonRemoveRoomClient(hRoom, reinterpret_cast<SCLIENT*>(&dwClient));
    }
    // Asking is what advances the count: it returned 0 while clients were present, and on the
    // empty room two calls in a row give 1 and then 2. An extra call therefore makes the room look
    // idle for longer.
    EXPECT_EQ(DungeonCountRoomIdleFrames(hRoom), 1);
    EXPECT_EQ(DungeonCountRoomIdleFrames(hRoom), 2);
    EXPECT_EXIT(DungeonRemoveRoomClient(hRoom, hLow), ::testing::ExitedWithCode(255),
                "i < ptRoom->nNumClients");

    // Five ids go into a ring of four slots: 1 to 4 fill slots 0 to 3, then 5 wraps round and
    // overwrites slot 0. The index ends at 1, the slot to be written next, which still holds id 2.
    for (uint32_t dwId = 1; dwId <= 5; ++dwId)
    {
        DungeonPushRoomCorpseId(hRoom, dwId);
    }
    EXPECT_EQ(hRoom->dwCorpseIds[0], 5U);
    EXPECT_EQ(hRoom->dwCorpseIds[1], 2U);
    EXPECT_EQ(hRoom->dwCorpseIds[3], 4U);
    EXPECT_EQ(hRoom->bCorpseIndex, 1);
    DungeonPushRoomCorpseId(nullptr, 6);
}

TEST_F(DungeonActTest, ClientReferencesMoveBetweenLevelsAndTheirVisLevels)
{
    SACT* ptAct = Act(0, 9, LEVEL_HEARTHOLD);
    SDRLG* ptDrlg = DungeonGetActDrlg(ptAct);
    SDRLGLEVEL* ptTown = DrlgGetLevel(ptDrlg, LEVEL_HEARTHOLD);
    SDRLGLEVEL* ptField = DrlgGetLevel(ptDrlg, LEVEL_THORNFIELD);
    const HROOM hTown = katest::BuildRoomGrid(ptAct, ptTown, 1, 1, 4)[0];
    SDRLGROOM* ptFieldRoom = katest::AddDrlgRoom(ptField, 100, 100, 4, 4);
    katest::LinkNearRooms(ptField);
    const HROOM hField = katest::BuildActiveRoom(ptAct, ptFieldRoom);

    // A null old room stands for a client that was nowhere before, so references are added and
    // none are taken away. The entered level and the level it sees each gain one.
    DungeonChangeLevelActivation(nullptr, hTown);
    EXPECT_EQ(ptTown->nClientRefs, 1);
    EXPECT_EQ(ptField->nClientRefs, 1) << "the town sees the field";
    DungeonChangeLevelActivation(hTown, hTown);
    EXPECT_EQ(ptTown->nClientRefs, 1) << "a move within a level changes nothing";
    // The two levels see each other, so both are referenced before and after the move. Their
    // counts stay at 1 because the references of the old side are dropped as those of the new side
    // are added.
    DungeonChangeLevelActivation(hTown, hField);
    EXPECT_EQ(ptField->nClientRefs, 1);
    EXPECT_EQ(ptTown->nClientRefs, 1) << "the field sees the town";
    EXPECT_EQ(ptField->nReleaseCountdown, DRLG_RELEASE_COUNTDOWN);
}

TEST_F(DungeonActTest, AnUnusedLevelIsFreedKeepingItsPopulatedRooms)
{
    // A field without a generator: the test's rooms are all it has.
    katest::ScopedRow<SLEVELDEF> tField(DataTablesGetLevelDef(LEVEL_THORNFIELD));
    // Changed before Act() makes the levels, so the act never sees the field's usual generator
    // type and DrlgGenerateLevel adds no rooms to the two placed by hand.
    tField->nDrlgType = 0;
    SACT* ptAct = Act(0, 9, LEVEL_HEARTHOLD);
    SDRLG* ptDrlg = DungeonGetActDrlg(ptAct);
    SDRLGLEVEL* ptField = DrlgGetLevel(ptDrlg, LEVEL_THORNFIELD);
    const int32_t nX = ptField->tTileRect.nX; // where the act's layout put the field
    const int32_t nY = ptField->tTileRect.nY;
    katest::AddDrlgRoom(ptField, nX, nY, 4, 4)->dwFlags2 = DRLGROOM_FLAG2_POPULATED;
    katest::AddDrlgRoom(ptField, nX + 4, nY, 4, 4, DRLGROOM_FLAG_SPECIAL);
    DrlgGenerateLevel(ptField);
    EXPECT_EQ(ptField->nSpecialPoints, 1);
    // The special room starts 4 tiles into the field and is 4 wide, so its centre is at tile
    // offset 4 + 4 / 2 = 6; the factor 5 turns tiles into subtiles. With a field at tile 100 the
    // point would be 530.
    EXPECT_EQ(ptField->nSpecialX[0], (ptField->tTileRect.nX + 6) * 5);
    EXPECT_EQ(DrlgCountSpawnRooms(ptDrlg, LEVEL_THORNFIELD), 2);

    // At 1 the next call just counts down to 0, and it takes a further call to try the release.
    ptField->nReleaseCountdown = 1;
    DrlgFreeUnusedLevels(ptDrlg);
    EXPECT_EQ(ptField->nRooms, 2) << "the countdown runs first";
    // The countdown has run out, so the room's status is now the sole thing holding the level. The
    // level survives and the countdown starts again from its full value.
    ptField->ptRoomFirst->bStatus = DRLGROOM_STATUS_RING3;
    DrlgFreeUnusedLevels(ptDrlg);
    EXPECT_EQ(ptField->nReleaseCountdown, DRLG_RELEASE_COUNTDOWN) << "a room in a ring keeps the level";
    ptField->ptRoomFirst->bStatus = DRLGROOM_STATUS_NONE;
    // Set by hand to skip the full countdown that the previous call restarted.
    ptField->nReleaseCountdown = 0;
    DungeonFreeUnusedLevels(ptAct);
    EXPECT_EQ(ptField->ptRoomFirst, nullptr);
    EXPECT_EQ(ptField->nSpecialPoints, 0);
    ASSERT_NE(ptField->pnSavedPopulated, nullptr);
    // The special room was added last and heads the list, so its 0 comes first and the populated
    // room's 1 second. The array is matched to rooms by position alone, which makes list order
    // part of what is saved.
    EXPECT_EQ(ptField->pnSavedPopulated[0], 0) << "list order: the newest room first";
    EXPECT_EQ(ptField->pnSavedPopulated[1], 1);

    // The level comes back with one room more than it saved: the saved bits
    // go to the first rooms in list order and the extra room is left alone.
    katest::AddDrlgRoom(ptField, 8, 0, 4, 4);
    katest::AddDrlgRoom(ptField, 4, 0, 4, 4);
    SDRLGROOM* ptNewest = katest::AddDrlgRoom(ptField, 0, 0, 4, 4);
    // Generating hands the saved values 0 and 1 to the rooms at x 0 and 4, the newest two. The
    // room at x 8 is third in the list, past the two saved values, and must not be read for.
    DrlgGenerateLevel(ptField);
    EXPECT_EQ(ptNewest->dwFlags2, 0U);
    EXPECT_EQ(ptNewest->ptNextRoom->dwFlags2, DRLGROOM_FLAG2_POPULATED);
    EXPECT_EQ(ptNewest->ptNextRoom->ptNextRoom->dwFlags2, 0U);
    DrlgFreeLevelData(ptDrlg->hPool, ptField, 1);
    // Three rooms were freed this time, yet the saved count is still the 2 from the first release.
    EXPECT_EQ(ptField->nSavedPopulated, 2);
}

TEST_F(DungeonActTest, PortalLevelMasks)
{
    // A deliberately bogus non-null pointer, so the null found after the call proves that an empty
    // mask writes both outputs instead of leaving them alone.
    LEVELID* peLevels = reinterpret_cast<LEVELID*>(1);
    int32_t nCount = -1;
    DungeonGetPortalLevelsFromMask(m_hPool, 0, &peLevels, &nCount);
    EXPECT_EQ(peLevels, nullptr);
    EXPECT_EQ(nCount, 0);
    int32_t nPortals = 0;
    const int32_t* pnPortals = DataTablesGetPortalLevels(&nPortals);
    ASSERT_GT(nPortals, 1);
    // Bit 0 stands for the first portal level, and the other bit is looked up from the level id.
    // The result comes back in table order.
    DungeonGetPortalLevelsFromMask(m_hPool, DungeonGetPortalLevelBit(pnPortals[1]) | 1U, &peLevels, &nCount);
    ASSERT_EQ(nCount, 2);
    EXPECT_EQ(peLevels[0], pnPortals[0]);
    EXPECT_EQ(peLevels[1], pnPortals[1]);
    // The array was allocated from the pool passed in and belongs to the caller, who has to free
    // it.
    PaluFreePoolMemory(m_hPool, peLevels, __FILE__, __LINE__);
}

TEST(DungeonRooms, RectanglesAndShapes)
{
    katest::TestRoom tRoom(nullptr, 10, 20, 15, 10);
    RECT tRect{};
    DungeonGetRoomGameRect(tRoom.Room(), &tRect);
    EXPECT_EQ(tRect.left, 10);
    // The bottom is the top plus the height, 20 + 10 = 30, so the rectangle's far edge is
    // exclusive.
    EXPECT_EQ(tRect.bottom, 30);
    EXPECT_EQ(DungeonGetRoomTileShape(tRoom.Room()), 4);
    // Just the tile sizes change here, not the subtile sizes, and the shape drops from 4 to 1: the
    // shape is worked out from the tile size.
    tRoom.Room()->tCoords.nSizeTileX = 0;
    tRoom.Room()->tCoords.nSizeTileY = 0;
    EXPECT_EQ(DungeonGetRoomTileShape(tRoom.Room()), 1);
    EXPECT_EQ(DungeonReturnZero(), 0);
    int32_t nCount = -1;
    EXPECT_EQ(DungeonGetRoomFloorTiles(nullptr, &nCount), nullptr);
    EXPECT_EQ(nCount, 0);
}

// Unit positions are 16-bit subtile coordinates (5 per tile): every level the
// outdoor layout places must lie inside that plane, whatever the act seed, and
// the town's spawn point must be a position a unit can stand on in its room.
TEST_F(DungeonActTest, EveryLaidOutLevelAndTheTownSpawnLieInTheUnitPlane)
{
    constexpr int32_t kSubtiles = 5;
    // 65535 / 5 = 13107 tiles with no remainder, the largest tile edge whose subtile coordinate
    // still fits in 16 bits.
    constexpr int32_t kPlaneTiles = 0xFFFF / kSubtiles;
    for (uint8_t bAct = 0; bAct < 5; ++bAct)
    {
        // The act's bounds over every seed, named by the level that set them.
        SDRLGRECT tLow{0x7FFFFFFF, 0x7FFFFFFF, 0, 0};
        // The low bounds start at the largest value and the high ones at 0, so the first level
        // examined can replace them. The widths and heights of both rectangles go unused.
        SDRLGRECT tHigh{0, 0, 0, 0};
        LEVELID aeBound[4] = {};
        for (uint32_t dwSeed = 1; dwSeed <= 300; ++dwSeed)
        {
            // The product wraps modulo 2^32. An odd multiplier keeps the 300 seeds distinct while
            // spreading them over the whole range, instead of trying small neighbouring values.
            // The act is a client's, which has its levels laid out without generating them.
            SACT* ptAct = DungeonAllocAct(bAct, dwSeed * 2654435761U, 1, nullptr, 0, m_hPool, LEVEL_ID_NONE,
                                          nullptr, nullptr);
            for (const SDRLGLEVEL* ptLevel = DungeonGetActDrlg(ptAct)->ptLevelFirst; ptLevel != nullptr;
                 ptLevel = ptLevel->ptNextLevel)
            {
                const SDRLGRECT& tRect = ptLevel->tTileRect;
                const int32_t anEdge[4] = {tRect.nX, tRect.nY, tRect.nX + tRect.nWidth,
                                           tRect.nY + tRect.nHeight};
                int32_t* apnBound[4] = {&tLow.nX, &tLow.nY, &tHigh.nX, &tHigh.nY};
                for (int nEdge = 0; nEdge < 4; ++nEdge)
                {
                    // Edges 0 and 1 are left and top and look for a minimum; edges 2 and 3 are
                    // right and bottom and look for a maximum. The comparison is strict, so on a
                    // tie the level that set the bound first stays named.
                    if (nEdge < 2 ? anEdge[nEdge] < *apnBound[nEdge] : anEdge[nEdge] > *apnBound[nEdge])
                    {
                        *apnBound[nEdge] = anEdge[nEdge];
                        aeBound[nEdge] = ptLevel->eLevelId;
                    }
                }
            }
            DungeonFreeAct(ptAct);
        }
        SCOPED_TRACE(testing::Message() << "act " << int{bAct});
        EXPECT_GE(tLow.nX, 0) << "level " << aeBound[0];
        EXPECT_GE(tLow.nY, 0) << "level " << aeBound[1];
        // The far edge is exclusive, so equality is allowed: a level ending at tile 13107 has
        // 13107 * 5 - 1 = 65534 as its last subtile.
        EXPECT_LE(tHigh.nX, kPlaneTiles) << "level " << aeBound[2];
        EXPECT_LE(tHigh.nY, kPlaneTiles) << "level " << aeBound[3];
    }
    // Indexed by act: the level id of each act's town, used both as the start level and as the
    // level to spawn in.
    const LEVELID aeTowns[] = {1, 40, 75, 103, 109};
    for (uint8_t bAct = 0; bAct < 5; ++bAct)
    {
        SCOPED_TRACE(testing::Message() << "act " << int{bAct});
        SACT* ptAct = Act(bAct, 4321, aeTowns[bAct]);
        // Starting at -1 makes the checks for 0 or more fail if the search returns a room but
        // leaves a coordinate unset.
        int32_t nX = -1;
        int32_t nY = -1;
        const HROOM hRoom = DungeonFindSpawnLocation(ptAct, aeTowns[bAct], 0, &nX, &nY, 1);
        ASSERT_NE(hRoom, nullptr);
        EXPECT_GE(nX, 0);
        EXPECT_GE(nY, 0);
        EXPECT_LE(nX, 0xFFFF);
        EXPECT_LE(nY, 0xFFFF);
        EXPECT_TRUE(DungeonTestCoordsContain(&hRoom->tCoords, nX, nY)) << nX << ", " << nY;
    }
}

} // namespace
