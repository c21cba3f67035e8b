// Generated rooms: the rectangle tests, near rooms within a level and across
// level exits (walked over or through a warp), room and level links, preset
// units handed out once, and logical regions split by barriers and merged
// across room borders.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DRLG/Activate.h"
#include "KaCommon/DRLG/DrlgLogic.h"
#include "KaCommon/DRLG/DrlgRoom.h"
#include "KaCommon/DRLG/DrlgTile.h"
#include "KaCommon/DUNGEON/Dungeon.h"
#include "support/KaDrlg.h"
#include "tests/KaCommon/DRLG/DrlgActFixture.h"

// The file's own names, kept apart from other test files compiled in the same batch.
namespace DrlgRoomTestLocal
{

namespace
{

// Thornfield's vis 0 is the town, vis 1 the level after (the ashmoor), whose
// vis 0 is the field.
constexpr uint32_t kExitToTown = DRLGROOM_FLAG_EXIT0;       // the field's vis 0
// Exit flags are consecutive bits: the flag of vis n is DRLGROOM_FLAG_EXIT0 << n, so vis 1 is one
// shift up.
constexpr uint32_t kExitToField = DRLGROOM_FLAG_EXIT0 << 1; // the town's vis 1
constexpr uint32_t kExitToMarsh = DRLGROOM_FLAG_EXIT0 << 1; // the field's vis 1
constexpr uint32_t kExitBackToField = DRLGROOM_FLAG_EXIT0;  // the marsh's vis 0

// Gives each test an act and its DRLG with no rooms asked for. The tests fill the levels through
// AddDrlgRoom and then call the near-room, link or region code themselves.
class DrlgRoomTest : public katest::DrlgActFixture
{
protected:
    void SetUp() override
    {
        DrlgActFixture::SetUp();
        m_ptAct = Act(0, LEVEL_ID_NONE); // the tests build their rooms by hand
        m_ptDrlg = DungeonGetActDrlg(m_ptAct);
    }

    SDRLGLEVEL* Level(LEVELID eLevel) { return DrlgGetLevel(m_ptDrlg, eLevel); }

    // Copies the near list in its stored order, so comparing two results checks the order as well
    // as the members. A count of 0 gives an empty vector.
    static std::vector<SDRLGROOM*> Near(const SDRLGROOM* ptRoom)
    {
        return {ptRoom->pptRoomsNear, ptRoom->pptRoomsNear + ptRoom->nRoomsNear};
    }

    SACT* m_ptAct = nullptr;
    SDRLG* m_ptDrlg = nullptr;
};

TEST(DrlgRects, GapsTouchingAndSides)
{
    // Covers 10 to 13 on both axes; 14 is the first coordinate outside. A gap is the distance
    // between the facing edges, so b at x 19 gives 19 - 14 = 5, and b at x 12 gives 12 - 14 = -2,
    // an overlap of two tiles.
    const SDRLGRECT a{10, 10, 4, 4};
    struct SCASE
    {
        SDRLGRECT b;
        int32_t nGapX, nGapY;
        BOOL bApart0;  // margin 0: 0 when they overlap
        BOOL bTouch0;  // margin 0: overlapping or sharing an edge
        // 0 is left, 1 above, 2 right and 3 below. Overlapping rectangles and rectangles apart
        // both give -1, while a bare corner contact still counts as a side.
        int32_t nSide; // of a on which b lies
    };
    const SCASE atCases[] = {
        {{14, 10, 4, 4}, 0, -4, 1, 1, 2},   // right, sharing the edge
        {{6, 10, 4, 4}, 0, -4, 1, 1, 0},    // left
        {{10, 14, 4, 4}, -4, 0, 1, 1, 3},   // below
        {{10, 6, 4, 4}, -4, 0, 1, 1, 1},    // above
        {{12, 12, 4, 4}, -2, -2, 0, 1, -1}, // overlapping
        {{19, 10, 4, 4}, 5, -4, 1, 0, -1},  // five tiles apart
        {{14, 14, 4, 4}, 0, 0, 1, 1, 2},    // corner to corner
    };
    for (const SCASE& c : atCases)
    {
        int32_t nGapX = 0;
        int32_t nGapY = 0;
        EXPECT_EQ(DrlgGetRectGaps(&a, &c.b, 0, &nGapX, &nGapY), c.bApart0) << c.b.nX << "," << c.b.nY;
        EXPECT_EQ(nGapX, c.nGapX);
        EXPECT_EQ(nGapY, c.nGapY);
        EXPECT_EQ(DrlgTestRectsTouch(&a, &c.b, 0), c.bTouch0) << c.b.nX << "," << c.b.nY;
        EXPECT_EQ(DrlgGetAdjacentDirection(&a, &c.b), c.nSide) << c.b.nX << "," << c.b.nY;
    }
    // Sharing a side over at least one tile (the act layouts' margin -1).
    const SDRLGRECT tCornerOnly{14, 14, 4, 4};
    // Shares rows 12 and 13 with a, an overlap of two tiles, so it passes margin -1. The corner
    // rectangle has a gap of 0 on both axes and shares no row or column.
    const SDRLGRECT tSide{14, 12, 4, 4};
    EXPECT_FALSE(DrlgTestRectsTouch(&a, &tCornerOnly, -1));
    EXPECT_TRUE(DrlgTestRectsTouch(&a, &tSide, -1));
    // The plain test leaves out the far edge, 10 + 4 = 14, while the inclusive one accepts it.
    EXPECT_TRUE(DrlgRectContains(&a, 13, 13));
    EXPECT_FALSE(DrlgRectContains(&a, 14, 13));
    EXPECT_TRUE(DrlgRectContainsInclusive(&a, 14, 14));
}

// The rooms are 4 tiles wide, so an origin at 9 leaves a gap of 9 - 4 = 5 and one at 10 leaves 6.
// On the other side, a room at -9 ends at -5, again 5 tiles away.
TEST_F(DrlgRoomTest, RoomsFiveTilesApartAreNearButNotSix)
{
    struct SCASE
    {
        int32_t nX, nY;
        bool bNear;
    };
    for (const SCASE& c : {SCASE{9, 0, true}, SCASE{10, 0, false}, SCASE{0, 9, true}, SCASE{0, 10, false},
                           SCASE{9, 9, true}, SCASE{-9, 2, true}, SCASE{-10, 2, false}})
    {
        SDRLGLEVEL* ptField = Level(LEVEL_THORNFIELD);
        SDRLGROOM* ptRoom = katest::AddDrlgRoom(ptField, 0, 0, 4, 4);
        SDRLGROOM* ptOther = katest::AddDrlgRoom(ptField, c.nX, c.nY, 4, 4);
        DrlgInitNearRooms(m_hPool, ptRoom);
        DrlgInitNearRooms(m_hPool, ptOther);
        // A room is in its own near list, so a lone room counts 1 and a pair counts 2.
        EXPECT_EQ(DrlgGetNearRoomCount(ptRoom), c.bNear ? 2 : 1) << c.nX << "," << c.nY;
        EXPECT_EQ(DrlgGetNearRoomCount(ptOther), c.bNear ? 2 : 1);
        if (c.bNear)
        {
            // Left of or above comes first.
            const bool bOtherFirst = c.nX < 0;
            EXPECT_EQ(ptRoom->pptRoomsNear[0], bOtherFirst ? ptOther : ptRoom);
            // Both rooms hold the same order, so the order follows from the positions and not from
            // whose list it is.
            EXPECT_EQ(Near(ptRoom), Near(ptOther));
        }
        // Empties the level before the next case. Otherwise the rooms left here would be counted
        // as neighbours of the next pair.
        DrlgFreeLevelData(m_hPool, ptField, 0);
    }
}

// A 7 x 7 block has its middle at (3, 3). The outermost one-tile rooms are 3 - 1 = 2 tiles away,
// well within the reach of 5, so all 49 must be listed, the middle one included.
TEST_F(DrlgRoomTest, ANeighbourhoodOfAnySizeIsKept)
{
    // 49 one-tile rooms within reach of the middle one.
    SDRLGLEVEL* ptField = Level(LEVEL_THORNFIELD);
    SDRLGROOM* ptMiddle = nullptr;
    for (int32_t nY = 0; nY < 7; ++nY)
    {
        for (int32_t nX = 0; nX < 7; ++nX)
        {
            SDRLGROOM* ptRoom = katest::AddDrlgRoom(ptField, nX, nY, 1, 1);
            ptMiddle = nX == 3 && nY == 3 ? ptRoom : ptMiddle;
        }
    }
    DrlgInitNearRooms(m_hPool, ptMiddle);
    EXPECT_EQ(DrlgGetNearRoomCount(ptMiddle), 49);
    EXPECT_TRUE(DrlgTestRoomFree(ptField, ptMiddle, nullptr, 0)) << "touching rooms leave it free";
    // The adjoining rooms have a gap of 0, which is enough at margin 0 but too close at margin 1.
    // The room under test does not block itself, or the check at margin 0 would fail too.
    EXPECT_FALSE(DrlgTestRoomFree(ptField, ptMiddle, nullptr, 1));
}

TEST_F(DrlgRoomTest, ExitsSeeTheRoomsOfTheNextLevelAndTownsStopSpawns)
{
    SDRLGLEVEL* ptTown = Level(LEVEL_HEARTHOLD);
    SDRLGLEVEL* ptField = Level(LEVEL_THORNFIELD);
    SDRLGROOM* ptTownRoom = katest::AddDrlgRoom(ptTown, 0, 0, 8, 8, kExitToField);
    SDRLGROOM* ptInner = katest::AddDrlgRoom(ptTown, 0, 8, 8, 8);
    SDRLGROOM* ptFieldRoom = katest::AddDrlgRoom(ptField, 10, 0, 8, 8, kExitToTown);
    katest::AddDrlgRoom(ptField, 30, 0, 8, 8, kExitToTown); // too far to see
    // Carries no exit flag. It lies only 2 tiles from the town room across and 0 down, yet the
    // town room's list below leaves it out: nearness alone does not join rooms of different
    // levels.
    SDRLGROOM* ptDeep = katest::AddDrlgRoom(ptField, 10, 8, 8, 8);

    DrlgInitNearRooms(m_hPool, ptTownRoom);
    EXPECT_EQ(Near(ptTownRoom), (std::vector<SDRLGROOM*>{ptTownRoom, ptInner, ptFieldRoom}));
    DrlgInitNearRooms(m_hPool, ptFieldRoom);
    // The room itself, ptDeep and ptTownRoom. ptInner is also within reach but has no exit flag,
    // and the room at x 30 is 12 tiles off.
    EXPECT_EQ(DrlgGetNearRoomCount(ptFieldRoom), 3);
    EXPECT_NE(ptFieldRoom->dwFlags & DRLGROOM_FLAG_NOSPAWN, 0U) << "it sees the town";
    EXPECT_EQ(ptTownRoom->dwFlags & DRLGROOM_FLAG_NOSPAWN, 0U) << "towns never take the flag";
    DrlgInitNearRooms(m_hPool, ptDeep);
    EXPECT_EQ(ptDeep->dwFlags & DRLGROOM_FLAG_NOSPAWN, 0U);
    // The no-spawn flag makes a room report no spawn level; an unflagged room reports its own
    // level.
    EXPECT_EQ(DrlgGetRoomSpawnLevelId(ptFieldRoom), LEVEL_ID_NONE);
    EXPECT_EQ(DrlgGetRoomSpawnLevelId(ptDeep), LEVEL_THORNFIELD);
}

// The link between the levels is made one-way: the town's exit still leads to the field, but the
// field's exit no longer leads back. Releasing the field therefore has to search for levels whose
// exits lead to it, as its own exits would not reveal the town room's pointer.
TEST_F(DrlgRoomTest, FreeingALevelCleansEveryLevelWhoseExitsLeadThere)
{
    SDRLGLEVEL* ptTown = Level(LEVEL_HEARTHOLD);
    SDRLGLEVEL* ptField = Level(LEVEL_THORNFIELD);
    SDRLGROOM* ptTownRoom = katest::AddDrlgRoom(ptTown, 0, 0, 8, 8, kExitToField);
    SDRLGROOM* ptFieldRoom = katest::AddDrlgRoom(ptField, 10, 0, 8, 8, kExitToTown);
    DrlgInitNearRooms(m_hPool, ptTownRoom);
    ASSERT_EQ(Near(ptTownRoom), (std::vector<SDRLGROOM*>{ptTownRoom, ptFieldRoom}));
    // The field's exit to the town now leads elsewhere: the field no longer
    // lists the town, whose room still sees the field's room.
    DrlgSetVisInfoLink(DrlgGetVisInfo(m_ptDrlg, LEVEL_THORNFIELD), LEVEL_GREYWATER_FEN, -1, 0);
    ASSERT_NE(DrlgGetLevelVisIds(m_ptDrlg, LEVEL_THORNFIELD)[0], LEVEL_HEARTHOLD);

    ptTown->nReleaseCountdown = DRLG_RELEASE_COUNTDOWN; // the town stays
    ptTownRoom->bStatus = DRLGROOM_STATUS_RING3;
    // A countdown of 0 makes the level due for release, so only the town room's status can keep it
    // here. Being kept also sets the countdown back to its full value.
    ptField->nReleaseCountdown = 0;
    DrlgFreeUnusedLevels(m_ptDrlg);
    EXPECT_NE(ptField->ptRoomFirst, nullptr) << "a room at an exit leading here is in use";
    EXPECT_EQ(ptField->nReleaseCountdown, DRLG_RELEASE_COUNTDOWN);

    ptTownRoom->bStatus = DRLGROOM_STATUS_NONE;
    ptField->nReleaseCountdown = 0;
    DrlgFreeUnusedLevels(m_ptDrlg);
    ASSERT_EQ(ptField->ptRoomFirst, nullptr);
    // The whole list is dropped, even the entry for the room itself, so the count is 0 and not 1.
    // The near rooms have to be built again before the list is used.
    EXPECT_EQ(ptTownRoom->nRoomsNear, 0) << "the town's room forgets the field's freed room";
    EXPECT_EQ(ptTownRoom->pptRoomsNear, nullptr);
    EXPECT_NE(ptTown->ptRoomFirst, nullptr);
}

TEST_F(DrlgRoomTest, AnExitThroughAWarpSeesOneRoomAndLinksIt)
{
    // The act makes the field's exit to the marsh a warp.
    DrlgSetVisInfoLink(DrlgGetVisInfo(m_ptDrlg, LEVEL_THORNFIELD), LEVEL_ASHMOOR, 0, -1);
    SDRLGLEVEL* ptMarsh = Level(LEVEL_ASHMOOR);
    // Both marsh rooms lie hundreds of tiles from the stairs, far past the walking reach of 5, so
    // only the warp can bring one of them into the list. The room added last stands first in the
    // level's list.
    SDRLGROOM* ptFar = katest::AddDrlgRoom(ptMarsh, 200, 200, 8, 8, kExitBackToField);
    SDRLGROOM* ptFarther = katest::AddDrlgRoom(ptMarsh, 300, 200, 8, 8, kExitBackToField);
    SDRLGROOM* ptStairs = katest::AddDrlgRoom(Level(LEVEL_THORNFIELD), 0, 0, 8, 8, kExitToMarsh);
    DrlgInitNearRooms(m_hPool, ptStairs);
    ASSERT_EQ(DrlgGetNearRoomCount(ptStairs), 2) << "the room itself and one marsh room, however far";
    EXPECT_EQ(ptStairs->pptRoomsNear[1], ptFarther) << "the first in list order";
    ASSERT_NE(ptStairs->ptWarpFirst, nullptr);
    EXPECT_EQ(ptStairs->ptWarpFirst->ptNext, nullptr);
    // The warp record and the near list must name the same room, and the marsh room that was not
    // chosen gets no record.
    EXPECT_EQ(ptStairs->ptWarpFirst->ptOtherRoom, ptFarther);
    EXPECT_EQ(ptStairs->ptWarpFirst->bEnabled, 1);
    ASSERT_NE(ptStairs->ptWarpFirst->ptDef, nullptr);
    EXPECT_EQ(ptFar->ptWarpFirst, nullptr);
}

TEST_F(DrlgRoomTest, RoomLinksGoBothWaysAndLeaveWithTheRoom)
{
    SDRLGLEVEL* ptField = Level(LEVEL_THORNFIELD);
    SDRLGROOM* ptWest = katest::AddDrlgRoom(ptField, 0, 0, 8, 8);
    SDRLGROOM* ptEast = katest::AddDrlgRoom(ptField, 8, 0, 8, 8);
    DrlgLinkRooms(ptWest, ptEast, 2);
    // The repeated call checks that a pair already linked is not linked again, which would leave
    // two records on each side.
    DrlgLinkRooms(ptWest, ptEast, 2);
    ASSERT_NE(ptWest->ptLinkFirst, nullptr);
    EXPECT_EQ(ptWest->ptLinkFirst->ptNext, nullptr) << "linked once";
    EXPECT_EQ(ptWest->ptLinkFirst->nDir, 2);
    ASSERT_NE(ptEast->ptLinkFirst, nullptr);
    // The other room gets the opposite side: 2 (right) for the west room becomes 0 (left) for the
    // east room.
    EXPECT_EQ(ptEast->ptLinkFirst->nDir, 0);
    // The link holds the address of the other room's rectangle, not a copy. Freeing a room
    // therefore has to take its links out of its neighbours, or they would point into freed
    // memory.
    EXPECT_EQ(ptEast->ptLinkFirst->ptOtherRect, &ptWest->tTileRect);
    DrlgFreeRoom(ptWest);
    EXPECT_EQ(ptEast->ptLinkFirst, nullptr);
    EXPECT_EQ(ptField->nRooms, 1);

    // Level links by direction, then along the side; the head keeps its place.
    SDRLGLINK* ptLinks = nullptr;
    struct SLEVEL
    {
        LEVELID eLevel;
        int32_t nDir;
        int32_t nY;
    };
    for (const SLEVEL& t :
         {SLEVEL{LEVEL_HEARTHOLD, 2, 0}, SLEVEL{LEVEL_ASHMOOR, 0, 30}, SLEVEL{4, 0, 10}, SLEVEL{5, 1, 0}})
    {
        SDRLGLEVEL* ptLevel = Level(t.eLevel);
        ptLevel->tTileRect.nY = t.nY;
        // Hearthold on side 2 goes in first but ends last. The ashmoor on side 0 goes before it, 4
        // on the same side (y 10) goes behind the ashmoor (y 30), and 5 on side 1 goes between the
        // sides.
        DrlgAddLevelLink(&ptLinks, ptLevel, t.nDir, t.eLevel);
    }
    std::vector<int32_t> vOrder;
    while (ptLinks != nullptr)
    {
        vOrder.push_back(ptLinks->nValue);
        // The next pointer is read before the record is freed. The caller owns these records, as
        // they hang on a local head and on no level.
        SDRLGLINK* ptNext = ptLinks->ptNext;
        PaluFreePoolMemory(m_hPool, ptLinks, __FILE__, __LINE__);
        ptLinks = ptNext;
    }
    EXPECT_EQ(vOrder, (std::vector<int32_t>{LEVEL_ASHMOOR, 4, 5, LEVEL_HEARTHOLD}));
}

TEST_F(DrlgRoomTest, PresetUnitsGoToAServerOnce)
{
    SDRLGROOM* ptRoom = katest::AddDrlgRoom(Level(LEVEL_THORNFIELD), 0, 0, 8, 8);
    SPRESETUNIT* ptUnit = DrlgAddPresetUnit(ptRoom, m_hPool, 2, 17, 0, 12, 13);
    EXPECT_EQ(ptUnit->nClass, 17);
    EXPECT_EQ(DrlgGetPresetUnits(ptRoom), ptUnit);
    EXPECT_EQ(DrlgGetPresetUnits(ptRoom), nullptr) << "a server takes them once per game";
    // Handing the units out only changes what a server gets next: the list is still on the room,
    // and a client room gets it on every call.
    ptRoom->dwFlags |= DRLGROOM_FLAG_CLIENT;
    EXPECT_EQ(DrlgGetPresetUnits(ptRoom), ptUnit);
    EXPECT_EQ(DrlgGetPresetUnits(ptRoom), ptUnit);
    // Without a room the unit is put on no list, so the caller has to free it.
    PaluFreePoolMemory(m_hPool, DrlgAddPresetUnit(nullptr, m_hPool, 1, 1, 1, 0, 0), __FILE__, __LINE__);
}

TEST_F(DrlgRoomTest, AUniformRoomIsOneRegionAndResetsTheLevelsIds)
{
    SDRLGROOM* ptRoom = katest::AddDrlgRoom(Level(LEVEL_THORNFIELD), 8, 16, 8, 8);
    // A count left over from earlier use; the uniform build must start again at 1 and not go on to
    // 8.
    ptRoom->ptDrlgLevel->nRegionIds = 7;
    DrlgBuildUniformLogicalRoom(ptRoom);
    EXPECT_EQ(ptRoom->ptDrlgLevel->nRegionIds, 1);
    const SLOGICALROOM* ptRegion = DrlgGetLogicalRegions(ptRoom);
    ASSERT_NE(ptRegion, nullptr);
    EXPECT_EQ(ptRegion->nRegionId, 1);
    EXPECT_EQ(ptRegion->nX0, 8);
    EXPECT_EQ(ptRegion->nClipY1, 24);
    // Region lookups take cell coordinates, five cells to a tile: cell (45, 85) is tile (9, 17),
    // inside the room at (8, 16). The region's own bounds are in tiles, with 16 + 8 = 24 as its
    // lower end.
    EXPECT_EQ(DrlgGetLogicalRegionId(ptRoom, 45, 85), 1);
    // Asking for regions before any were built ends the program with code 255. The statement runs
    // in a child process, so the extra room is never added to this test's level.
    EXPECT_EXIT(DrlgGetLogicalRegions(katest::AddDrlgRoom(Level(LEVEL_THORNFIELD), 0, 0, 1, 1)),
                ::testing::ExitedWithCode(255), "ptLogicalRoomInfo");
}

// A room with one barrier wall down column 4, of a kind that stops the fill.
class LogicalRoomTest : public DrlgRoomTest
{
protected:
    // Builds a square room with hand-made wall tiles; a negative column gives it none. The walls
    // run over nSize + 1 rows, so a room of 8 gets rows 0 to 8, the last on its far border.
    SDRLGROOM* WalledRoom(SDRLGLEVEL* ptLevel, int32_t nX, int32_t nY, int32_t nSize, int32_t nWallColumn)
    {
        SDRLGROOM* ptRoom = katest::AddDrlgRoom(ptLevel, nX, nY, nSize, nSize);
        auto* ptTiles =
            static_cast<SDRLGTILES*>(PaluAllocPoolMemory(m_hPool, sizeof(SDRLGTILES), __FILE__, __LINE__));
        const size_t nWalls = nWallColumn >= 0 ? static_cast<size_t>(nSize + 1) : 0;
        // At least one record is allocated even without walls, so TearDown has a block to free for
        // every room.
        ptTiles->ptWalls = static_cast<SDRLGTILE*>(PaluAllocPoolMemory(
            m_hPool, sizeof(SDRLGTILE) * std::max<size_t>(nWalls, 1), __FILE__, __LINE__));
        for (size_t i = 0; i < nWalls; ++i)
        {
            SDRLGTILE& tWall = ptTiles->ptWalls[i];
            tWall.nTileX = nWallColumn;
            tWall.nTileY = static_cast<int32_t>(i);
            tWall.nOrientation = 1;
            tWall.dwFlags = 1U << DRLGTILE_LAYER_SHIFT;
        }
        ptTiles->nWalls = static_cast<int32_t>(nWalls);
        ptTiles->nWallsUsed = static_cast<int32_t>(nWalls);
        ptRoom->ptTiles = ptTiles;
        m_vTiles.push_back(ptTiles);
        return ptRoom;
    }
    // The tiles are freed before the base tear-down, while the pool they came from is still in
    // use.
    void TearDown() override
    {
        for (SDRLGTILES* ptTiles : m_vTiles)
        {
            PaluFreePoolMemory(m_hPool, ptTiles->ptWalls, __FILE__, __LINE__);
            PaluFreePoolMemory(m_hPool, ptTiles, __FILE__, __LINE__);
        }
        DrlgRoomTest::TearDown();
    }
    // An orientation-kind grid giving every cell the kind.
    SDRLGGRID KindGrid(int32_t nSize, int32_t nKind)
    {
        // Has one more row and column than the room, to take in its far border. It is returned by
        // value but owns pool memory, so the caller frees it with DrlgGridFree.
        SDRLGGRID tGrid{};
        DrlgGridAlloc(m_hPool, &tGrid, nSize + 1, nSize + 1);
        for (int32_t nY = 0; nY <= nSize; ++nY)
        {
            for (int32_t nX = 0; nX <= nSize; ++nX)
            {
                *DrlgGridGetCellPtr(&tGrid, nX, nY) = nKind;
            }
        }
        return tGrid;
    }
    std::vector<SDRLGTILES*> m_vTiles;
};

TEST_F(LogicalRoomTest, ABarrierSplitsARoomAndBordersMergeWithinALevel)
{
    SDRLGLEVEL* ptField = Level(LEVEL_THORNFIELD);
    SDRLGROOM* ptWest = WalledRoom(ptField, 0, 0, 8, 4);
    SDRLGROOM* ptEast = WalledRoom(ptField, 8, 0, 8, -1);
    DrlgInitNearRooms(m_hPool, ptWest);
    DrlgInitNearRooms(m_hPool, ptEast);
    // The west room is built first so that its ids exist when the east room looks across the
    // border. The wall fills tile column 4, cells 20 to 24, so cell 5 lies left of it and cell 30
    // right.
    DrlgBuildLogicalRooms(ptWest, nullptr, nullptr, nullptr);
    const int32_t nLeft = DrlgGetLogicalRegionId(ptWest, 5, 5);
    const int32_t nRight = DrlgGetLogicalRegionId(ptWest, 30, 5);
    EXPECT_NE(nLeft, nRight) << "the wall column divides the room";
    EXPECT_GT(nLeft, 0);
    EXPECT_EQ(DrlgGetLogicalRegionId(ptWest, 20, 5), 0) << "the wall itself is no region";
    EXPECT_EQ(DrlgGetLogicalRegionId(ptWest, 60, 5), -1) << "outside the room's cells";

    DrlgBuildLogicalRooms(ptEast, nullptr, nullptr, nullptr);
    // Cell 50 is tile 10, in the east room. That room borders only the part right of the wall, so
    // it takes that id and not the left one.
    EXPECT_EQ(DrlgGetLogicalRegionId(ptEast, 50, 5), nRight) << "the east room joins the region it meets";
    EXPECT_NE(DrlgGetLogicalRegionId(ptEast, 50, 5), nLeft);

    // A room of another level at the same place keeps its own ids.
    SDRLGROOM* ptOther = WalledRoom(Level(LEVEL_ASHMOOR), 8, 0, 8, -1);
    DrlgInitNearRooms(m_hPool, ptOther);
    // Puts the west room into the list by hand, so that only the difference in level can stop the
    // merge.
    ptOther->pptRoomsNear[0] = ptWest; // as if it saw the west room
    DrlgBuildLogicalRooms(ptOther, nullptr, nullptr, nullptr);
    EXPECT_NE(DrlgGetLogicalRegionId(ptOther, 50, 5), nRight);
}

// A wall of a kind without a rule stops the fill; a wall of kind 7 takes
// the tag and passes the fill on.
TEST_F(LogicalRoomTest, TheWallsKindDecidesWhetherItDivides)
{
    struct SCASE
    {
        int32_t nKind;
        bool bDivides;
    };
    for (const SCASE& c : {SCASE{0, true}, SCASE{13, true}, SCASE{7, false}, SCASE{99, true}})
    {
        SDRLGROOM* ptRoom = WalledRoom(Level(LEVEL_THORNFIELD), 0, 0, 8, 4);
        SDRLGGRID tKinds = KindGrid(8, c.nKind);
        DrlgBuildLogicalRooms(ptRoom, &tKinds, nullptr, nullptr);
        EXPECT_EQ(DrlgGetLogicalRegionId(ptRoom, 5, 5) != DrlgGetLogicalRegionId(ptRoom, 30, 5), c.bDivides)
            << c.nKind;
        // Grid and room go after each case, so the next wall kind starts without the previous
        // room. The tiles stay in m_vTiles until TearDown.
        DrlgGridFree(m_hPool, &tKinds);
        DrlgFreeRoom(ptRoom);
    }
}

TEST_F(LogicalRoomTest, ARoomLargerThanAnyFixedBufferIsFilled)
{
    // 300 tiles make 1500 cells a side. Cell 1400 is tile 280, beyond the wall at column 150, so
    // the fill has to reach far into the second half.
    SDRLGROOM* ptRoom = WalledRoom(Level(LEVEL_THORNFIELD), 0, 0, 300, 150);
    DrlgBuildLogicalRooms(ptRoom, nullptr, nullptr, nullptr);
    EXPECT_NE(DrlgGetLogicalRegionId(ptRoom, 5, 5), DrlgGetLogicalRegionId(ptRoom, 1400, 1400));
    EXPECT_GT(DrlgGetLogicalRegionId(ptRoom, 1400, 1400), 0) << "cells past row 256 and cell 1024";
}

} // namespace

} // namespace DrlgRoomTestLocal
