// Collision maps: building from tiles, cells outside every room, footprints,
// rectangles across rooms, moves, the line trace and the free-spot searches.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <utility>
#include <vector>

#include "KaCommon/COLLISN/Collision.h"
#include "KaCommon/DATATBLS/ExpField.h"
#include "support/CollisionWorld.h"
#include "tools/ExpField/ExpFieldWriter.h"

namespace
{

// A copy of a walk-field image in a general-heap block, as the loader hands it over.
void* sHeapImage(const std::vector<uint8_t>& vImage)
{
    void* pImage = PaluAllocMemory(vImage.size(), __FILE__, __LINE__);
    std::copy(vImage.begin(), vImage.end(), static_cast<uint8_t*>(pImage));
    return pImage;
}

using CELLS = std::set<std::pair<int32_t, int32_t>>;

// Collision bits of walls, missile walls and player and monster footprints.
enum : uint32_t
{
    kWall = 0x0001,
    kMissile = 0x0004,
    kPlayer = 0x0080,
    kMonster = 0x0100,
};

// Four rooms of 20 x 20 subtiles meeting at (20, 20).
class CollisionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (const auto& [nX, nY] : {std::pair{0, 0}, {20, 0}, {0, 20}, {20, 20}})
        {
            m_tWorld.AddRoom(nX, nY, 20, 20);
        }
        m_tWorld.Build();
    }
    HROOM Room(size_t nIndex = 0) { return m_tWorld.Room(nIndex); }

    // The cells in a room between (x0, y0) and (x1, y1) whose mask has any of the bits.
    CELLS Marked(int32_t nX0, int32_t nY0, int32_t nX1, int32_t nY1, uint32_t dwBits)
    {
        CELLS tCells;
        for (int32_t nY = nY0; nY <= nY1; ++nY)
        {
            for (int32_t nX = nX0; nX <= nX1; ++nX)
            {
                if (CollisionFindRoomAt(Room(), nX, nY) != nullptr &&
                    CollisionCheckMask(Room(), nX, nY, dwBits) != 0)
                {
                    tCells.insert({nX, nY});
                }
            }
        }
        return tCells;
    }
    // Marks every cell of the four rooms with the bits but the listed ones.
    void FillBut(uint32_t dwBits, const CELLS& tFree)
    {
        CollisionSetMaskInRect(Room(), 20, 20, 40, 40, dwBits);
        for (const auto& [nX, nY] : tFree)
        {
            CollisionResetMask(Room(), nX, nY, dwBits);
        }
    }

    katest::CollisionWorld m_tWorld{"collision test"};
};

TEST_F(CollisionTest, APointInNoRoomReadsOutsideWhateverTheMask)
{
    for (const uint32_t dwMask : {0x0u, uint32_t{kMonster}, 0xFFFFu})
    {
        EXPECT_EQ(CollisionCheckMask(Room(), -1, 5, dwMask), COLLISION_OUTSIDE) << dwMask;
        EXPECT_EQ(CollisionCheckMask(nullptr, 5, 5, dwMask), COLLISION_OUTSIDE) << dwMask;
        // A plus (size 2, pattern 1) whose centre lies outside reads outside too.
        EXPECT_EQ(CollisionCheckMaskWithSize(Room(), 45, 5, 2, dwMask), COLLISION_OUTSIDE) << dwMask;
        EXPECT_EQ(CollisionCheckMaskWithPattern(Room(), 45, 5, 1, dwMask), COLLISION_OUTSIDE) << dwMask;
        EXPECT_EQ(CollisionIsBlockedWithPattern(Room(), 45, 5, 1, dwMask), 1u) << dwMask;
        EXPECT_EQ(CollisionIsBlockedWithPattern(Room(), 45, 5, 0, dwMask), COLLISION_OUTSIDE) << dwMask;
    }
    // A plus at the edge: the inside cells read clear, the one outside gives 0x0027.
    EXPECT_EQ(CollisionCheckMaskWithPattern(Room(), 0, 5, 1, kMonster), COLLISION_OUTSIDE);
    EXPECT_EQ(CollisionIsBlockedWithPattern(Room(), 1, 5, 1, 0), 0u);
    EXPECT_EQ(CollisionIsBlockedWithPattern(Room(), 0, 5, 1, 0), 1u);
    // Writing outside changes nothing and reads nothing.
    CollisionSetMask(Room(), -1, 5, kWall);
    CollisionSetMaskWithPattern(nullptr, 5, 5, 1, kWall);
    EXPECT_TRUE(Marked(-2, -2, 41, 41, 0xFFFF).empty()); // cells in a room only
    // Shapes and rectangles at the ends of the coordinate range.
    EXPECT_EQ(CollisionCheckMaskWithSize(Room(), INT32_MAX, INT32_MIN, 3, 0), COLLISION_OUTSIDE);
    EXPECT_EQ(CollisionCheckMaskInRect(Room(), INT32_MIN, 0, 5, 5, 0), COLLISION_OUTSIDE);
    CollisionSetMaskWithPattern(Room(), INT32_MIN, INT32_MAX, 4, kWall);
    SCOLLISIONPOINT tFar{INT32_MAX, INT32_MAX};
    HROOM hFar = Room();
    CollisionSpiralFindFreeCoordinate(Room(), &tFar, 1, 0, &hFar);
    EXPECT_EQ(hFar, nullptr);
    // A room without a map is outside as well.
    katest::CollisionWorld tBare("bare");
    EXPECT_EQ(CollisionCheckMask(tBare.AddRoom(0, 0, 10, 10), 5, 5, 0), COLLISION_OUTSIDE);
}

TEST_F(CollisionTest, PatternsAndSizesStampTheirCellsAndExtraBits)
{
    const CELLS tCentre = {{10, 10}};
    const CELLS tPlus = {{10, 10}, {9, 10}, {11, 10}, {10, 9}, {10, 11}};
    CELLS tSquare;
    for (int32_t nY = 9; nY <= 11; ++nY)
    {
        for (int32_t nX = 9; nX <= 11; ++nX)
        {
            tSquare.insert({nX, nY});
        }
    }
    struct SCASE
    {
        bool bPattern;
        int32_t nCode;
        CELLS tCells;
        uint32_t dwExtra;
        CELLS tExtraCells;
    };
    const SCASE atCases[] = {
        {true, 0, {}, 0, {}},
        {true, 1, tPlus, 0x1000, tCentre},
        {true, 2, tSquare, 0x1000, tPlus},
        {true, 3, tPlus, 0x2000, tCentre},
        {true, 4, tSquare, 0x2000, tPlus},
        {true, 5, tPlus, 0, {}},
        {true, 6, {}, 0, {}},
        {false, 0, {}, 0, {}},
        {false, 1, tCentre, 0, {}},
        {false, 2, tPlus, 0, {}},
        {false, 3, tSquare, 0, {}},
        {false, 4, {}, 0, {}},
    };
    for (const SCASE& tCase : atCases)
    {
        const auto pfnSet = tCase.bPattern ? &CollisionSetMaskWithPattern : &CollisionSetMaskWithSize;
        const auto pfnReset = tCase.bPattern ? &CollisionResetMaskWithPattern : &CollisionResetMaskWithSize;
        const auto pfnCheck = tCase.bPattern ? &CollisionCheckMaskWithPattern : &CollisionCheckMaskWithSize;
        pfnSet(Room(), 10, 10, tCase.nCode, kPlayer);
        EXPECT_EQ(Marked(5, 5, 15, 15, kPlayer), tCase.tCells) << tCase.bPattern << tCase.nCode;
        EXPECT_EQ(Marked(5, 5, 15, 15, 0x3000), tCase.tExtraCells) << tCase.bPattern << tCase.nCode;
        if (!tCase.tExtraCells.empty())
        {
            EXPECT_EQ(CollisionCheckMask(Room(), 10, 10, 0xFFFF), kPlayer | tCase.dwExtra);
        }
        // The footprint's own bits are found unless the code tests as invalid.
        const bool bKnown = tCase.nCode >= 0 && tCase.nCode <= (tCase.bPattern ? 5 : 3);
        const uint32_t dwFound = pfnCheck(Room(), 10, 10, tCase.nCode, 0xFFFF);
        EXPECT_EQ(dwFound,
                  bKnown ? (tCase.tCells.empty() ? 0u : kPlayer | tCase.dwExtra) : COLLISION_INVALID);
        pfnReset(Room(), 10, 10, tCase.nCode, 0); // a mask of 0 clears nothing, not even the extra bit
        EXPECT_EQ(Marked(5, 5, 15, 15, 0xFFFF).size(), tCase.tCells.size());
        pfnReset(Room(), 10, 10, tCase.nCode, kPlayer);
        EXPECT_TRUE(Marked(5, 5, 15, 15, 0xFFFF).empty()) << tCase.bPattern << tCase.nCode;
    }
}

TEST_F(CollisionTest, RectanglesCoverTheirCellsAcrossRooms)
{
    struct SCASE
    {
        int32_t nX, nY, nWidth, nHeight;
        int32_t nLeft, nTop, nRight, nBottom; // expected cells; nRight < nLeft: none
    };
    const SCASE atCases[] = {
        {10, 10, 4, 4, 8, 8, 11, 11},     // halves drop nothing: x - 2 .. x + 1
        {20, 20, 5, 3, 18, 19, 22, 21},   // over all four rooms
        {10, 10, 1, 1, 10, 10, 10, 10},   // the cell
        {10, 10, 0, 5, 0, 0, -1, -1},     // empty: nothing written
        {35, 35, 10, 10, 30, 30, 39, 39}, // the part beyond the rooms is skipped
    };
    for (const SCASE& tCase : atCases)
    {
        CollisionSetMaskInRect(Room(), tCase.nX, tCase.nY, tCase.nWidth, tCase.nHeight, kWall);
        CELLS tExpected;
        for (int32_t nY = tCase.nTop; nY <= tCase.nBottom; ++nY)
        {
            for (int32_t nX = tCase.nLeft; nX <= tCase.nRight; ++nX)
            {
                tExpected.insert({nX, nY});
            }
        }
        EXPECT_EQ(Marked(0, 0, 39, 39, kWall), tExpected) << tCase.nX << "," << tCase.nY;
        CollisionResetMaskInRect(Room(3), tCase.nX, tCase.nY, tCase.nWidth, tCase.nHeight, kWall);
        EXPECT_TRUE(Marked(0, 0, 39, 39, kWall).empty());
    }
    CollisionSetMask(Room(), 22, 21, kMonster);
    EXPECT_EQ(CollisionCheckMaskInRect(Room(), 20, 20, 5, 3, kMonster | kWall), kMonster);
    EXPECT_EQ(CollisionCheckMaskInRect(Room(), 20, 20, 4, 4, kMonster), 0u);
    // Pieces that start outside add 0x0027: beyond the right edge, above the
    // top, and a rectangle with no cells.
    EXPECT_EQ(CollisionCheckMaskInRect(Room(), 39, 10, 4, 4, 0), COLLISION_OUTSIDE);
    EXPECT_EQ(CollisionCheckMaskInRect(Room(), 10, 0, 4, 4, 0), COLLISION_OUTSIDE);
    EXPECT_EQ(CollisionCheckMaskInRect(Room(), 10, 10, 0, 4, 0), COLLISION_OUTSIDE);
    EXPECT_EQ(CollisionCheckMaskInRect(Room(), 10, 10, 0, 1, kMonster), 0u); // at most 1 x 1: the cell
}

TEST_F(CollisionTest, MovesBySizeStopOnlyAtWallsMovesByPatternAtAnyBit)
{
    CollisionSetMask(Room(), 11, 10, kMonster);
    CollisionSetMaskWithSize(Room(), 10, 10, 1, kPlayer);
    EXPECT_EQ(CollisionTryMoveWithSize(Room(), 10, 10, 11, 10, 1, kPlayer, kMonster), kMonster);
    EXPECT_EQ(Marked(5, 5, 15, 15, kPlayer), (CELLS{{11, 10}}));

    CollisionSetMask(Room(), 12, 10, kWall);
    EXPECT_EQ(CollisionTryMoveWithSize(Room(), 11, 10, 12, 10, 1, kPlayer, kWall | kMonster), kWall);
    EXPECT_EQ(Marked(5, 5, 15, 15, kPlayer), (CELLS{{11, 10}}));
    EXPECT_EQ(CollisionTryMoveWithSize(Room(), 11, 10, 12, 10, 4, kPlayer, kWall), COLLISION_INVALID);

    CollisionResetMaskWithSize(Room(), 11, 10, 1, kPlayer);
    CollisionSetMaskWithPattern(Room(), 10, 12, 5, kPlayer);
    EXPECT_EQ(CollisionTryMoveWithPattern(Room(), 10, 12, 11, 11, 5, kPlayer, kMonster), kMonster);
    EXPECT_EQ(Marked(5, 5, 15, 15, kPlayer), (CELLS{{10, 12}, {9, 12}, {11, 12}, {10, 11}, {10, 13}}));
    EXPECT_EQ(CollisionTryMoveWithPatternToRoom(Room(), 10, 12, Room(), 10, 15, 5, kPlayer, kMonster), 0u);
    EXPECT_EQ(Marked(0, 0, 39, 39, kPlayer), (CELLS{{10, 15}, {9, 15}, {11, 15}, {10, 14}, {10, 16}}));
    // Across rooms without a test, and stepping whatever the test found.
    CollisionMoveWithPattern(Room(), 10, 15, Room(1), 25, 5, 5, kPlayer);
    EXPECT_EQ(Marked(5, 5, 15, 15, kPlayer), CELLS{});
    EXPECT_EQ(CollisionCheckMaskWithPattern(Room(), 25, 5, 5, kPlayer), kPlayer);
    CollisionResetMaskWithPattern(Room(), 25, 5, 5, kPlayer);
    EXPECT_EQ(CollisionMoveWithSize(nullptr, 0, 0, Room(), 12, 10, 1, kPlayer, kWall), kWall);
    EXPECT_EQ(CollisionForceMoveWithSize(Room(), 12, 10, Room(2), 5, 25, 1, kPlayer), 0u);
    EXPECT_EQ(Marked(0, 0, 39, 39, kPlayer), (CELLS{{5, 25}}));
}

TEST_F(CollisionTest, TheLineWalksItsCellsAndStopsAtTheFirstBlockedOne)
{
    // The cells of the line from (5, 5) to (9, 7), and of a y-major line
    // that crosses from room 0 into room 2.
    const std::vector<SCOLLISIONPOINT> atLine = {{5, 5}, {6, 5}, {7, 6}, {8, 6}, {9, 7}};
    const std::vector<SCOLLISIONPOINT> atSteep = {{3, 17}, {3, 18}, {4, 19}, {4, 20}, {5, 21}};
    for (const auto& atCells : {atLine, atSteep})
    {
        const SCOLLISIONPOINT tFrom = atCells.front();
        SCOLLISIONPOINT tTo = atCells.back();
        EXPECT_EQ(CollisionTraceLine(Room(), &tFrom, &tTo, kWall), 0);
        for (const SCOLLISIONPOINT& tCell : atCells)
        {
            CollisionSetMask(Room(), tCell.nX, tCell.nY, kWall);
            tTo = atCells.back();
            EXPECT_EQ(CollisionTraceLine(Room(), &tFrom, &tTo, kWall), 1);
            EXPECT_EQ(tTo.nX, tCell.nX);
            EXPECT_EQ(tTo.nY, tCell.nY);
            CollisionResetMask(Room(), tCell.nX, tCell.nY, kWall);
        }
    }
    // A cell beside the line does not stop it; the way back is walked from its own start.
    CollisionSetMask(Room(), 6, 6, kWall);
    SCOLLISIONPOINT tFrom{5, 5};
    SCOLLISIONPOINT tTo{9, 7};
    EXPECT_EQ(CollisionTraceLine(Room(), &tFrom, &tTo, kWall), 0);
    tFrom = {9, 7};
    tTo = {5, 5};
    EXPECT_EQ(CollisionTraceLine(Room(), &tFrom, &tTo, kWall), 1);
    EXPECT_EQ(tTo.nX, 6);
    EXPECT_EQ(tTo.nY, 6);
    // Leaving every room stops the line at the first cell outside; a start
    // outside, or no room, answers the start.
    tFrom = {35, 10};
    tTo = {45, 10};
    EXPECT_EQ(CollisionTraceLine(Room(), &tFrom, &tTo, 0), 1);
    EXPECT_EQ(tTo.nX, 40);
    tFrom = {-3, 4};
    tTo = {5, 4};
    EXPECT_EQ(CollisionTraceLine(Room(), &tFrom, &tTo, 0), 1);
    EXPECT_EQ(tTo.nX, -3);
    tTo = {5, 4};
    EXPECT_EQ(CollisionTraceLine(nullptr, &tFrom, &tTo, 0), 1);
    EXPECT_EQ(tTo.nX, -3);
}

TEST_F(CollisionTest, RingSearchTakesTheNearestFreeCellOfTheFirstRingThenTheFirstVisited)
{
    struct SCASE
    {
        const char* szName;
        CELLS tFree;
        SCOLLISIONPOINT tExpected;
    };
    const SCASE atCases[] = {
        {"start free", {{20, 20}, {19, 20}}, {20, 20}},
        {"distance 2 beats 3", {{18, 19}, {22, 20}}, {22, 20}},
        {"rows from the top", {{18, 21}, {22, 19}}, {22, 19}},
        {"left before right", {{22, 21}, {18, 21}}, {18, 21}},
        {"columns before rows", {{19, 22}, {22, 21}}, {22, 21}},
        {"inner ring first", {{23, 20}, {21, 21}}, {21, 21}},
    };
    for (const SCASE& tCase : atCases)
    {
        FillBut(kWall, tCase.tFree);
        SCOLLISIONPOINT tPoint{20, 20};
        const HROOM hFound = CollisionGetFreeCoordinate(Room(), &tPoint, 1, kWall, 0);
        EXPECT_EQ(tPoint.nX, tCase.tExpected.nX) << tCase.szName;
        EXPECT_EQ(tPoint.nY, tCase.tExpected.nY) << tCase.szName;
        EXPECT_EQ(hFound, CollisionFindRoomAt(Room(), tPoint.nX, tPoint.nY)) << tCase.szName;
    }
    // Rings of half-width 1 to 49: a free cell 49 away is found, 50 away not.
    FillBut(kWall, {});
    katest::CollisionWorld tWide("wide");
    const HROOM hWide = tWide.AddRoom(0, 0, 120, 20);
    tWide.Build();
    CollisionSetMaskInRect(hWide, 60, 10, 120, 20, kWall);
    for (const auto& [nFreeX, bFound] : {std::pair{59, true}, {60, false}})
    {
        CollisionResetMask(hWide, nFreeX, 10, kWall);
        SCOLLISIONPOINT tPoint{10, 10};
        EXPECT_EQ(CollisionGetFreeCoordinate(hWide, &tPoint, 0, kWall, 0) != nullptr, bFound) << nFreeX;
        EXPECT_EQ(tPoint.nX, bFound ? nFreeX : 10);
        CollisionSetMask(hWide, nFreeX, 10, kWall);
    }
}

TEST_F(CollisionTest, FreeSpotSearchesStopAtTheirBoundsOnAnyMap)
{
    FillBut(kWall, {});
    SCOLLISIONPOINT tPoint{20, 20};
    EXPECT_EQ(CollisionGetFreeCoordinate(Room(), &tPoint, 1, kWall, 0), nullptr);
    EXPECT_EQ(CollisionGetFreeCoordinate(Room(), &tPoint, 1, kWall, 1), Room(3));
    EXPECT_EQ(tPoint.nX, 20);
    // A step below 1 and a radius far beyond every room still end.
    EXPECT_EQ(CollisionGetFreeCoordinateWithStep(Room(), &tPoint, 1, kWall, 0), nullptr);
    EXPECT_EQ(CollisionGetFreeCoordinateWithStep(Room(), &tPoint, 1, kWall, -3), nullptr);
    EXPECT_EQ(CollisionGetFreeCoordinateInRadius(Room(), &tPoint, 1, kWall, 0, INT32_MAX), nullptr);
    // An invalid size never fits; a start in no room gives no room.
    CollisionResetMaskInRect(Room(), 20, 20, 40, 40, kWall);
    EXPECT_EQ(CollisionGetFreeCoordinateInRadius(Room(), &tPoint, 7, kWall, 1, 1000), Room(3));
    tPoint = {-5, -5};
    EXPECT_EQ(CollisionGetFreeCoordinate(Room(), &tPoint, 1, kWall, 1), nullptr);
    // The square search: 49 passes, then no room and the last point tested.
    HROOM hFound = Room();
    tPoint = {20, 20};
    CollisionSetMaskInRect(Room(), 20, 20, 40, 40, kWall);
    CollisionSpiralFindFreeCoordinate(Room(), &tPoint, 0, kWall, &hFound);
    EXPECT_EQ(hFound, nullptr);
    EXPECT_EQ(tPoint.nX, 20 + 47);
    EXPECT_EQ(tPoint.nY, 20 + 47);
    EXPECT_DEATH(CollisionGetFreeCoordinate(Room(), nullptr, 1, kWall, 0), "ptSpawnPoint");
}

TEST_F(CollisionTest, SquareSearchTestsPassesOfAlternatingParity)
{
    // Pass 1 tests (-1, -1) alone; pass 2 tests -2 and 0 in both axes.
    struct SCASE
    {
        CELLS tFree;
        int32_t nSize;
        SCOLLISIONPOINT tExpected;
    };
    const SCASE atCases[] = {
        {{{19, 19}, {20, 20}}, -1, {19, 19}},
        {{{20, 20}, {21, 21}}, -1, {20, 20}},
        {{{21, 21}, {17, 17}}, -1, {17, 17}}, // pass 3 starts at -3
        {{{20, 20}}, 0, {0, 0}},              // size 0 needs the 2 x 2 square
    };
    for (const SCASE& tCase : atCases)
    {
        FillBut(kWall, tCase.tFree);
        SCOLLISIONPOINT tPoint{20, 20};
        HROOM hFound = nullptr;
        CollisionSpiralFindFreeCoordinate(Room(), &tPoint, tCase.nSize, kWall, &hFound);
        if (tCase.tExpected.nX == 0)
        {
            EXPECT_EQ(hFound, nullptr);
            continue;
        }
        EXPECT_EQ(hFound, CollisionFindRoomAt(Room(), tPoint.nX, tPoint.nY));
        EXPECT_EQ(tPoint.nX, tCase.tExpected.nX);
        EXPECT_EQ(tPoint.nY, tCase.tExpected.nY);
    }
}

TEST_F(CollisionTest, ReachableSearchTakesOnlySpotsTheWalkFieldLeadsFromToTheSource)
{
    const std::vector<uint8_t> vField = ExpFieldBuildImage(ExpFieldMakeCentred(21, 21));
    ASSERT_EQ(DataTablesInitExpField(sHeapImage(vField), static_cast<uint32_t>(vField.size())), 1);
    CollisionSetMask(Room(), 10, 10, kWall | kMissile);
    FillBut(kWall, {{9, 10}, {11, 10}});
    // The walk from (9, 10) to (15, 10) crosses (10, 10); the one from (11, 10) does not.
    const SCOLLISIONPOINT tSource{15, 10};
    struct SCASE
    {
        const SCOLLISIONPOINT* ptSource;
        uint32_t dwPathMask;
        int32_t nExpectedX;
    };
    for (const SCASE& tCase :
         {SCASE{nullptr, 0, 9}, SCASE{&tSource, kMonster, 9}, SCASE{&tSource, kMissile, 11}})
    {
        SCOLLISIONPOINT tPoint{10, 10};
        const HROOM hFound = tCase.ptSource != nullptr
                                 ? CollisionGetFreeCoordinateReachable(Room(), &tPoint, tCase.ptSource, 1,
                                                                       kWall, tCase.dwPathMask, 0)
                                 : CollisionGetFreeCoordinate(Room(), &tPoint, 1, kWall, 0);
        EXPECT_EQ(hFound, Room()) << tCase.dwPathMask;
        EXPECT_EQ(tPoint.nX, tCase.nExpectedX) << tCase.dwPathMask;
        EXPECT_EQ(tPoint.nY, 10);
    }
    DataTablesFreeExpField();
}

// Tiles: the mask bytes go in with the block's first row taking the last
// five bytes, the record flags mark the whole block, and tiles of a near room
// whose top-left subtile lies in a room mark that room's map.
TEST(CollisionTiles, MapsAreBuiltFromTheTilesOfTheRoomAndItsNearRooms)
{
    SKACMPTILE tCounting{};
    for (int i = 0; i < KACMP_COLLISION_SIZE; ++i)
    {
        tCounting.abCollision[i] = static_cast<uint8_t>(i + 1);
    }
    SKACMPTILE tBlank{};
    SKACMPTILE tNew{};
    tNew.abCollision[24] = 0x40;
    SDRLGTILE atFloorsA[] = {{}, {}};
    atFloorsA[0].nTileX = 1; // subtiles (5, 5) to (9, 9)
    atFloorsA[0].nTileY = 1;
    atFloorsA[0].hTile = &tCounting;
    atFloorsA[1].nTileX = 2; // subtiles (10, 0) to (14, 4): flags only
    atFloorsA[1].dwFlags = 0x02 | 0x40 | 0x80;
    atFloorsA[1].hTile = &tBlank;
    SDRLGTILE atWallsB[] = {{}, {}};
    atWallsB[0].nTileX = -1; // room B's tile x is 4: subtiles (15, 0) in room A
    atWallsB[0].dwFlags = 0x40;
    atWallsB[0].hTile = &tBlank;
    atWallsB[1].nTileX = 4; // beyond both rooms
    atWallsB[1].hTile = &tCounting;
    SDRLGTILES tTilesA{};
    tTilesA.ptFloors = atFloorsA;
    tTilesA.nFloors = 2;
    SDRLGTILES tTilesB{};
    tTilesB.ptWalls = atWallsB;
    tTilesB.nWalls = 2;

    katest::CollisionWorld tWorld("tiles");
    const HROOM hA = tWorld.AddRoom(0, 0, 20, 20, &tTilesA);
    const HROOM hB = tWorld.AddRoom(20, 0, 20, 20, &tTilesB);
    tWorld.Build();
    for (int32_t nRow = 0; nRow < 5; ++nRow)
    {
        for (int32_t nColumn = 0; nColumn < 5; ++nColumn)
        {
            const uint32_t dwByte = static_cast<uint32_t>((4 - nRow) * 5 + nColumn + 1);
            EXPECT_EQ(CollisionCheckMask(hA, 5 + nColumn, 5 + nRow, 0xFFFF), dwByte)
                << nColumn << "," << nRow;
            EXPECT_EQ(CollisionCheckMask(hA, 10 + nColumn, nRow, 0xFFFF), 0x15u);
            EXPECT_EQ(CollisionCheckMask(hA, 15 + nColumn, nRow, 0xFFFF), 0x01u);
        }
    }
    EXPECT_EQ(CollisionCheckMaskInRect(hB, 30, 10, 20, 20, 0xFFFF), 0u);
    EXPECT_EQ(CollisionCheckMask(hA, 4, 4, 0xFFFF), 0u);

    // Replacing a tile takes its bytes out and puts the new ones in; the
    // bits of the record's flags stay.
    CollisionReplaceTileMask(hA, &atFloorsA[0], &tNew);
    EXPECT_EQ(CollisionCheckMaskInRect(hA, 7, 7, 5, 5, 0xFFFF), 0x40u);
    EXPECT_EQ(CollisionCheckMask(hA, 9, 5, 0xFFFF), 0x40u);
    atFloorsA[0].hTile = &tNew;
    CollisionReplaceTileMask(hA, &atFloorsA[0], nullptr);
    EXPECT_EQ(CollisionCheckMaskInRect(hA, 7, 7, 5, 5, 0xFFFF), 0u);
    CollisionReplaceTileMask(hA, &atFloorsA[1], &tNew);
    EXPECT_EQ(CollisionCheckMask(hA, 14, 0, 0xFFFF), 0x55u);
    atFloorsA[1].hTile = &tNew;
    CollisionReplaceTileMask(hA, &atFloorsA[1], nullptr);
    EXPECT_EQ(CollisionCheckMask(hA, 14, 0, 0xFFFF), 0x15u);
    // Room B's wall record, replaced through room B, finds its block in room A.
    CollisionReplaceTileMask(hB, &atWallsB[0], &tNew);
    EXPECT_EQ(CollisionCheckMask(hA, 19, 0, 0xFFFF), 0x41u);
}

} // namespace
