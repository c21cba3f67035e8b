// Rooms, the town level of each act and the coordinate conversions.
#include <gtest/gtest.h>

#include "KaCommon/DRLG/Drlg.h"
#include "support/KaWorld.h"
#include "support/TestSupport.h"

namespace
{

// Checks the room and map helpers against fixed numbers: conversions between tiles, game cells and
// screen positions, then a room's coordinates, lists, counters and events. The conversion tests
// loop over tables of function pointers and need no pool; the room tests use a fixture that
// creates a fresh pool before each test and frees it afterwards. Fatal assertions go through
// EXPECT_EXIT, which runs the call in a child process, so the parent's state is unchanged and the
// test can go on.
TEST(Dungeon, ActTownLevels)
{
    for (int32_t nAct = 0; nAct < 5; ++nAct)
    {
        EXPECT_TRUE(DrlgIsTownLevel(DungeonGetActTownLevel(nAct)));
        EXPECT_EQ(DrlgGetActNum(DungeonGetActTownLevel(nAct)), nAct);
    }
    EXPECT_EXIT(DungeonGetActTownLevel(5), ::testing::ExitedWithCode(255), "bAct < NUM_ACTS");
}

TEST(Dungeon, CoordinateConversions)
{
    using PFNINOUT = void (*)(int32_t*, int32_t*);
    struct SCASE
    {
        const char* szName;
        PFNINOUT pfnConvert;
        int32_t nX, nY, nOutX, nOutY;
    };
    // One tile is 5 game cells, so (3, -2) becomes (15, -10). Game cells map to the screen as ((x
    // - y) * 16, (x + y) * 8), so (10, 4) gives (96, 112). Negative inputs pin the rounding: -9 /
    // 2 goes down to -5, and screen x -1 is tile 0 but game cell -1.
    const SCASE atCases[] = {
        {"TileToGame", DungeonTileToGame, 3, -2, 15, -10},
        {"GameToScreen", DungeonGameToScreenCoords, 10, 4, 96, 112},
        {"PreciseToScreen", DungeonPreciseToScreenCoords, -7, 2, -5, -2},
        {"TileToScreen", DungeonTileToScreenCoords, 3, 1, 160, 160},
        {"ScreenToTile", DungeonScreenToTileCoords, -1, 0, 0, 0},
        {"ScreenToGame", DungeonScreenToGameCoords, -1, 0, -1, 0},
        {"ScreenToPrecise", DungeonScreenToPreciseCoords, 5, 3, 11, 1},
    };
    for (const SCASE& tCase : atCases)
    {
        int32_t nX = tCase.nX;
        int32_t nY = tCase.nY;
        tCase.pfnConvert(&nX, &nY);
        EXPECT_EQ(nX, tCase.nOutX) << tCase.szName;
        EXPECT_EQ(nY, tCase.nOutY) << tCase.szName;
    }

    using PFNPAIR = void (*)(int32_t, int32_t, int32_t*, int32_t*);
    struct SPAIRCASE
    {
        const char* szName;
        PFNPAIR pfnConvert;
        int32_t nX, nY, nOutX, nOutY;
    };
    // The corner of tile (2, 1) is its screen point (80, 120) moved by (-80, +80). In the biased
    // rows a negative sum loses one more after the division: -160 / 160 is -1 and tile -2 is
    // expected.
    const SPAIRCASE atPairs[] = {
        {"TileToScreenCorner", DungeonTileToScreenCorner, 2, 1, 0, 200},
        {"GameToScreenCorner", DungeonGameToScreenCorner, 2, 1, 0, 40},
        {"ScreenToTileBiased", DungeonScreenToTileCoordsBiased, -160, 0, -2, 1},
        {"ScreenToTileBiased", DungeonScreenToTileCoordsBiased, -1, 0, -1, 0},
        {"ScreenToTileBiased", DungeonScreenToTileCoordsBiased, 160, 80, 2, 0},
        {"ScreenToGameBiased", DungeonScreenToGameCoordsBiased, -32, 0, -2, 1},
    };
    for (const SPAIRCASE& tCase : atPairs)
    {
        int32_t nX = 0;
        int32_t nY = 0;
        tCase.pfnConvert(tCase.nX, tCase.nY, &nX, &nY);
        EXPECT_EQ(nX, tCase.nOutX) << tCase.szName << " " << tCase.nX;
        EXPECT_EQ(nY, tCase.nOutY) << tCase.szName << " " << tCase.nX;
    }
}

class DungeonRoomTest : public ::testing::Test
{
protected:
    void SetUp() override { m_hPool = PaluCreatePool("dungeon test"); }
    void TearDown() override { PaluFreePool(m_hPool); }
    HPALUPOOL m_hPool = nullptr;
};

TEST_F(DungeonRoomTest, CoordsAndNearRooms)
{
    // The far edge is exclusive: x runs from 50 to 89, because 50 + 40 = 90 is already outside.
    // Tile values are the game values divided by 5.
    katest::TestRoom tRoom(m_hPool, 50, 25, 40, 20);
    SCOORDS tCoords{};
    DungeonGetRoomCoords(tRoom.Room(), &tCoords);
    EXPECT_EQ(tCoords.nX, 50);
    EXPECT_EQ(tCoords.nSizeGameY, 20);
    EXPECT_EQ(tCoords.nTileX, 10);
    EXPECT_EQ(tCoords.nSizeTileX, 8);
    EXPECT_TRUE(DungeonTestCoordsContain(&tCoords, 89, 44));
    EXPECT_FALSE(DungeonTestCoordsContain(&tCoords, 90, 44));
    EXPECT_FALSE(DungeonTestCoordsContain(&tCoords, 50, 24));

    HROOM* phNear = nullptr;
    int32_t nNear = 0;
    DungeonGetNearRooms(tRoom.Room(), &phNear, &nNear);
    ASSERT_EQ(nNear, 1);
    EXPECT_EQ(phNear[0], tRoom.Room());

    // A null room is tolerated here: the coordinates are zeroed and one line is logged. A null
    // output pointer is fatal.
    katest::LogCapture tLog;
    DungeonGetRoomCoords(nullptr, &tCoords);
    EXPECT_EQ(tCoords.nX, 0);
    EXPECT_EQ(tCoords.nSizeGameY, 0);
    EXPECT_EQ(tLog.Lines().size(), 1u);
    EXPECT_EXIT(DungeonGetRoomCoords(tRoom.Room(), nullptr), ::testing::ExitedWithCode(255), "ptCoords");
    EXPECT_EXIT(DungeonGetNearRooms(nullptr, &phNear, &nNear), ::testing::ExitedWithCode(255), "ptRoom");
}

TEST_F(DungeonRoomTest, ListsCountsAndFlags)
{
    katest::TestRoom tRoom(m_hPool, 0, 0, 10, 10);
    const HROOM hRoom = tRoom.Room();
    EXPECT_EQ(DungeonGetRoomUnitList(hRoom), &hRoom->ptUnitFirst);
    EXPECT_EQ(DungeonGetRoomUnitListHead(hRoom), &hRoom->ptUnitFirst);
    // A second argument of 0 only fetches the list; a nonzero one also marks the act as having
    // changed units.
    EXPECT_EQ(DungeonGetRoomChangedList(hRoom, 0), &hRoom->ptChangedUnitFirst);
    EXPECT_EQ(tRoom.Act()->bChangedUnits, 0);
    DungeonGetRoomChangedList(hRoom, 1);
    EXPECT_EQ(tRoom.Act()->bChangedUnits, 1);

    EXPECT_FALSE(DungeonTestRoomNoUpdates(hRoom));
    EXPECT_EQ(DungeonSetRoomActive(hRoom, 1), hRoom);
    EXPECT_TRUE(DungeonIsRoomActive(hRoom));
    DungeonSetRoomActive(hRoom, 0);
    EXPECT_FALSE(DungeonIsRoomActive(hRoom));

    DungeonIncPlayerUnits(hRoom);
    DungeonIncPlayerUnits(hRoom);
    DungeonDecPlayerUnits(hRoom);
    EXPECT_EQ(DungeonGetPlayerUnits(hRoom), 1);
    DungeonDecPlayerUnits(hRoom);
    // The count is back at 0 here, so one more decrement must stop at the assertion instead of
    // going negative.
    EXPECT_EXIT(DungeonDecPlayerUnits(hRoom), ::testing::ExitedWithCode(255), "ptRoom->nPlayerUnits > 0");
    DungeonIncPlayerUnits(nullptr);
    DungeonDecPlayerUnits(nullptr);
    EXPECT_EQ(DungeonGetPlayerUnits(nullptr), 0);
    EXPECT_FALSE(DungeonTestRoomNoUpdates(nullptr));
}

TEST_F(DungeonRoomTest, EventsComeFromTheActPool)
{
    // Usage is read before the room exists, so the closing comparison requires both the events and
    // the room's setup to leave nothing charged to the pool.
    const size_t nUsage = PaluGetPoolUsage(m_hPool);
    katest::TestRoom tRoom(m_hPool, 0, 0, 10, 10);
    DungeonAddRoomEvent(nullptr, 1, nullptr);
    DungeonAddRoomEvent(tRoom.Room(), 1, nullptr);
    DungeonAddRoomEvent(tRoom.Room(), 2, nullptr);
    EXPECT_EQ(tRoom.Act()->bRoomEvents, 1);
    const SROOMEVENT* ptEvent = DungeonGetRoomEvents(tRoom.Room());
    ASSERT_NE(ptEvent, nullptr);
    // New events go to the head of the list, so value 2 comes before value 1.
    EXPECT_EQ(ptEvent->nValue, 2);
    ASSERT_NE(ptEvent->ptNext, nullptr);
    EXPECT_EQ(ptEvent->ptNext->nValue, 1);
    EXPECT_GT(PaluGetPoolUsage(m_hPool), nUsage);
    DungeonFreeRoomEvents(tRoom.Room());
    EXPECT_EQ(DungeonGetRoomEvents(tRoom.Room()), nullptr);
    EXPECT_EQ(PaluGetPoolUsage(m_hPool), nUsage);
}

} // namespace
