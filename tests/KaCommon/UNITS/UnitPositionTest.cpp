// Unit positions: static and path positions, sizes and masks, distances
// between footprints, footprint overlaps and the overlap searches.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "KaCommon/COLLISN/Collision.h"
#include "KaCommon/UNITS/Units.h"
#include "support/KaWorld.h"

namespace
{

// Checks where units stand, how much ground they cover, and how the distance, line, collision and
// overlap queries use both. The fixture gives a test a pool and a 40 x 40 room at (0, 0), and
// Place fills that room or another one. A unit is linked at the head of the room's list, so the
// unit placed last is the first a search meets, which several expected results rely on. Most
// checks work in subtiles, but the distance between two units' footprints counts half subtiles.
class UnitPositionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_hPool = PaluCreatePool("unit position test");
        m_pRoom = std::make_unique<katest::TestRoom>(m_hPool, 0, 0, 40, 40);
    }
    void TearDown() override
    {
        // Units, room and pool go in this order: the units and the room were made with the pool,
        // so it has to be freed last.
        for (const HUNIT hUnit : m_vUnits)
        {
            katest::FreeUnit(hUnit);
        }
        m_pRoom.reset();
        PaluFreePool(m_hPool);
    }

    // A unit standing at (x, y) in the room, linked at the head of its unit list.
    HUNIT Place(int32_t eType, int32_t nX, int32_t nY, int32_t nMode = 1, HROOM hRoom = nullptr)
    {
        // Without a room of its own the unit goes into the fixture's room.
        hRoom = hRoom != nullptr ? hRoom : Room();
        const HUNIT hUnit = UnitAllocRecord(m_hPool, eType);
        hUnit->nMode = nMode;
        // Static types keep their position in a static path and the others in a moving path, so
        // the type decides which one the unit gets.
        if (UnitIsStaticType(eType))
        {
            katest::GiveStaticPath(hUnit, hRoom, nX, nY);
        }
        else
        {
            katest::GivePath(hUnit, hRoom, nX, nY);
        }
        katest::LinkAtRoomHead(hRoom, hUnit);
        m_vUnits.push_back(hUnit);
        return hUnit;
    }
    HROOM Room() { return m_pRoom->Room(); }

    HPALUPOOL m_hPool = nullptr;
    std::unique_ptr<katest::TestRoom> m_pRoom;
    std::vector<HUNIT> m_vUnits;
};

TEST(UnitDistance, BySizesFollowsTheTableAndLeavesItForFarUnits)
{
    struct SCASE
    {
        int32_t nDX, nDY, nSize1, nSize2, nExpected;
    };
    // Outside the table the offsets are first shortened by the reach of both units, 0 for size 1
    // and 1 for sizes 2 and 3. The longer one then counts twice and the shorter once: (9, 1)
    // between units of size 1 gives 2 * 9 + 1 = 19, and (0, 9) between units of size 3 gives 2 * 7
    // = 14.
    const SCASE atCases[] = {
        {0, 0, 1, 1, 0},                    // same subtile: the table's -1 reads 0
        {1, 0, 1, 1, 0},                    // still overlapping
        {3, 0, 1, 1, 1},                    // table 0, small units add one
        {7, 0, 2, 2, 8},                    // players 7 apart: the table
        {8, 0, 2, 2, 12},                   // players 8 apart: 2 * (8 - 2)
        {5, 5, 2, 2, 7},  {4, 0, 3, 1, 2},  // a size-3 unit lowers the table's 2 to 1, the small one adds one
        {3, 0, 3, 1, 1},                    // table 0 stays 0 after lowering
        {4, 0, 3, 3, 1},  {0, 9, 3, 3, 14}, // outside the table: 9 - 2 counts twice
        {9, 1, 1, 1, 19},                   // sizes 1 reach nothing
    };
    for (const SCASE& tCase : atCases)
    {
        EXPECT_EQ(UnitGetDistanceBySizes(tCase.nDX, tCase.nDY, tCase.nSize1, tCase.nSize2), tCase.nExpected)
            << tCase.nDX << "," << tCase.nDY << " sizes " << tCase.nSize1 << "," << tCase.nSize2;
    }
}

TEST(UnitFootprints, OverlapMeansTheShapesShareASubtile)
{
    // Size 1 is the subtile, 2 a plus, 3 the 3 x 3 square.
    const auto sShape = [](int32_t nSize)
    {
        std::vector<std::pair<int32_t, int32_t>> vCells;
        for (int32_t nY = -1; nY <= 1; ++nY)
        {
            for (int32_t nX = -1; nX <= 1; ++nX)
            {
                const int32_t nManhattan = std::abs(nX) + std::abs(nY);
                // Size 3 takes all nine cells, size 2 the centre and its four direct neighbours,
                // and size 1 the centre. Any other size would also get the centre here, which is
                // why size 0 is checked separately at the end.
                if (nSize == 3 || (nSize == 2 && nManhattan <= 1) || nManhattan == 0)
                {
                    vCells.emplace_back(nX, nY);
                }
            }
        }
        return vCells;
    };
    for (int32_t nSize = 1; nSize <= 3; ++nSize)
    {
        for (int32_t nOther = 1; nOther <= 3; ++nOther)
        {
            // The shapes are symmetric, so offsets in one quadrant are enough. Two shapes reach at
            // most one subtile each and cannot meet beyond an offset of 2, so going up to 4 covers
            // misses as well.
            for (int32_t nDY = 0; nDY <= 4; ++nDY)
            {
                for (int32_t nDX = 0; nDX <= 4; ++nDX)
                {
                    std::set<std::pair<int32_t, int32_t>> tCells;
                    for (const auto& [nX, nY] : sShape(nSize))
                    {
                        tCells.emplace(nX, nY);
                    }
                    bool bShared = false;
                    for (const auto& [nX, nY] : sShape(nOther))
                    {
                        // The second shape is moved by the offset before the cells are compared.
                        // Two pluses at (1, 1) share (1, 0): the first has it as its right arm,
                        // the second as (0, -1) moved by (1, 1).
                        bShared = bShared || tCells.count({nX + nDX, nY + nDY}) != 0;
                    }
                    EXPECT_EQ(UnitFootprintsOverlap(nSize, nOther, nDX, nDY), bShared)
                        << "sizes " << nSize << "," << nOther << " at " << nDX << "," << nDY;
                }
            }
        }
    }
    // A unit of size 0 covers no subtile, so it overlaps nothing even at the same spot.
    EXPECT_FALSE(UnitFootprintsOverlap(0, 1, 0, 0));
}

TEST_F(UnitPositionTest, DistanceOfUnitsUsesTheirSizes)
{
    struct SCASE
    {
        int32_t eType;
        int32_t nDX, nDY, nExpected;
    };
    const SCASE atCases[] = {
        {UNIT_ITEM, 0, 0, 0},   {UNIT_ITEM, 1, 0, 0},    {UNIT_ITEM, 3, 0, 1},
        {UNIT_PLAYER, 7, 0, 8}, {UNIT_PLAYER, 8, 0, 12}, {UNIT_PLAYER, 0, 8, 12},
    };
    for (const SCASE& tCase : atCases)
    {
        // Items have size 1 and players size 2, so the expected values repeat those of the size
        // test above: 7 apart gives 8 for players, and 8 apart gives 12.
        const HUNIT hFirst = Place(tCase.eType, 10, 10);
        const HUNIT hSecond = Place(tCase.eType, 10 + tCase.nDX, 10 + tCase.nDY);
        EXPECT_EQ(UnitGetDistance(hFirst, hSecond), tCase.nExpected) << tCase.eType << " " << tCase.nDX;
        // Swapping the two units must not change the distance.
        EXPECT_EQ(UnitGetDistance(hSecond, hFirst), tCase.nExpected);
    }
}

TEST_F(UnitPositionTest, AttackRangeIsMeleeRangePlusTheExtraOnAClearLine)
{
    // Players without a weapon have melee range 0; seven subtiles apart they stand 8 half subtiles apart.
    const HUNIT hAttacker = Place(UNIT_PLAYER, 10, 10);
    const HUNIT hNear = Place(UNIT_PLAYER, 17, 10);
    const HUNIT hSame = Place(UNIT_PLAYER, 10, 10);
    ASSERT_EQ(UnitGetDistance(hAttacker, hNear), 8);
    // An extra of 7 already covers the distance of 8, while 6 falls just short.
    EXPECT_TRUE(UnitIsInAttackRange(hAttacker, hNear, 7));
    EXPECT_FALSE(UnitIsInAttackRange(hAttacker, hNear, 6));
    EXPECT_TRUE(UnitIsInAttackRange(hAttacker, hSame, -5)); // touching is always in range
    EXPECT_FALSE(UnitIsInAttackRange(nullptr, hNear, 100));
    EXPECT_FALSE(UnitIsInAttackRange(hAttacker, nullptr, 100));
    // On a clear map no line is blocked.
    EXPECT_FALSE(UnitTestLineBetween(hAttacker, hNear, 0xFFFF));
    // The line to a bare point is clear as well, and a missing unit counts as not blocked.
    EXPECT_FALSE(UnitTestLineToPoint(hAttacker, 30, 30, 0xFFFF));
    EXPECT_FALSE(UnitTestLineToPoint(nullptr, 30, 30, 0xFFFF));
}

TEST_F(UnitPositionTest, DistancesInSubtiles)
{
    const HUNIT hPlayer = Place(UNIT_PLAYER, 10, 10);
    const HUNIT hItem = Place(UNIT_ITEM, 16, 12);
    // The axis distances carry no sign: the second call measures from the item back to the player
    // and still gives 2.
    EXPECT_EQ(UnitGetDistanceX(hPlayer, hItem), 6);
    EXPECT_EQ(UnitGetDistanceY(hItem, hPlayer), 2);
    // Reduced by 1 + 0: dx 5, dy 1 -> (10 + 1) / 2.
    EXPECT_EQ(UnitGetDistanceToUnit(hPlayer, hItem), 5);
    // No reduction: dx 6, dy 2 -> 14 / 2.
    EXPECT_EQ(UnitGetDistanceToPoint(hPlayer, 16, 12), 7);
    // dx 1 and dy 4 give (2 * 4 + 1) / 2 = 4 after rounding down; the longer side counts twice
    // whichever axis it is on.
    EXPECT_EQ(UnitGetDistanceToPoint(hPlayer, 11, 14), 4);

    // The point is 3 and 4 subtiles away, a distance of 5, so a limit of exactly 5 still counts as
    // near.
    const SUNITPOINT tPoint{13, 14};
    EXPECT_TRUE(UnitIsNearPoint(hPlayer, &tPoint, 5));
    EXPECT_FALSE(UnitIsNearPoint(hPlayer, &tPoint, 4));
}

TEST_F(UnitPositionTest, StaticAndPathPositions)
{
    const HUNIT hObject = Place(UNIT_OBJECT, 0, 0);
    UnitSetStaticPos(hObject, Room(), 7, 3);
    SUNITPOINT tPoint{};
    UnitGetCoords(hObject, &tPoint);
    EXPECT_EQ(tPoint.nX, 7);
    EXPECT_EQ(tPoint.nY, 3);
    // Fixed positions keep the subtile in the upper 16 bits. A static unit has no fraction, while
    // the monster on a path, further down, stands half a subtile (0x8000) in.
    EXPECT_EQ(UnitGetFixedX(hObject), 7u << 16);
    EXPECT_EQ(UnitGetFixedY(hObject), 3u << 16);
    int32_t nScreenX = 0;
    int32_t nScreenY = 0;
    UnitGetScreenCoords(hObject, &nScreenX, &nScreenY);
    // Subtiles become screen units by (x - y) * 16 and (x + y) * 8, here 64 and 80.
    EXPECT_EQ(nScreenX, (7 - 3) * 16);
    EXPECT_EQ(nScreenY, (7 + 3) * 8);
    UnitSetStaticX(hObject, 9);
    EXPECT_EQ(UnitGetPosX(hObject), 9);
    // Any non-zero flag is stored as 1, so the 5 does not come back.
    UnitSetStaticFlag(hObject, 5);
    EXPECT_EQ(hObject->ptStaticPath->bRoomChanged, 1);
    EXPECT_EQ(UnitGetStaticFlag(hObject), 1);
    EXPECT_EQ(UnitGetRoom(hObject), Room());
    UnitClearRoom(hObject);
    EXPECT_EQ(UnitGetRoom(hObject), nullptr);

    const HUNIT hMonster = Place(UNIT_MONSTER, 12, 14);
    EXPECT_EQ(UnitGetFixedX(hMonster), (12u << 16) + 0x8000);
    UnitSetScreenY(hMonster, 77);
    EXPECT_EQ(UnitGetScreenY(hMonster), 77);
    UnitSetStaticFlag(hMonster, 1);
    EXPECT_TRUE(UnitGetStaticFlag(hMonster));
    // Clearing the room works for both kinds of position, static and path.
    UnitClearRoom(hMonster);
    EXPECT_EQ(UnitGetRoom(hMonster), nullptr);

    // A moving unit without a path stands nowhere.
    const HUNIT hMissile = UnitAllocRecord(m_hPool, UNIT_MISSILE);
    UnitGetCoords(hMissile, &tPoint);
    EXPECT_EQ(tPoint.nX, 0);
    EXPECT_EQ(tPoint.nY, 0);
    EXPECT_EQ(UnitGetRoom(hMissile), nullptr);
    UnitFreeRecord(hMissile);
}

TEST_F(UnitPositionTest, SizesAndCollisionMasks)
{
    const HUNIT hPlayer = Place(UNIT_PLAYER, 1, 1);
    const HUNIT hItem = Place(UNIT_ITEM, 2, 2);
    const HUNIT hTile = Place(UNIT_TILE, 3, 3);
    EXPECT_EQ(UnitGetSizeX(hPlayer), 2);
    EXPECT_EQ(UnitGetSizeY(hPlayer), 2);
    EXPECT_EQ(UnitGetSizeX(hItem), 1);
    EXPECT_EQ(UnitGetSizeX(hTile), 0);
    EXPECT_EQ(UnitGetSizeX(nullptr), 0);
    // A moving unit answers with the mask in its path, so the test can choose it; the item and the
    // tile answer 0x200 and 0x1 without any set-up here.
    hPlayer->hPath->dwOwnMask = 0x100;
    EXPECT_EQ(UnitGetCollisionMask(hPlayer), 0x100u);
    EXPECT_EQ(UnitGetCollisionMask(hItem), 0x200u);
    EXPECT_EQ(UnitGetCollisionMask(hTile), 0x1u);
}

TEST_F(UnitPositionTest, FootprintsAndLinesInTheCollisionMap)
{
    const HUNIT hAttacker = Place(UNIT_PLAYER, 10, 10);
    const HUNIT hTarget = Place(UNIT_PLAYER, 17, 10);
    const HUNIT hItem = Place(UNIT_ITEM, 5, 5);
    const HUNIT hTile = Place(UNIT_TILE, 30, 30);
    // The mask must be in the path before the footprint is drawn, because that is the value
    // written to the map.
    hAttacker->hPath->dwOwnMask = 0x80;
    // A player's 2 x 2 rectangle around (10, 10) runs from 9 to 10.
    UnitSetCollisionAt(hAttacker, Room(), 10, 10);
    UnitSetCollisionAt(hItem, Room(), 5, 5);
    UnitSetCollisionAt(hTile, Room(), 30, 30); // size 0: nothing
    // A 40 x 40 rectangle around (20, 20) covers the whole room, so the tile's mask 0x1 was
    // written nowhere.
    EXPECT_EQ(CollisionCheckMaskInRect(Room(), 20, 20, 40, 40, 0x1), 0u);
    EXPECT_EQ(CollisionCheckMaskInRect(Room(), 10, 10, 2, 2, 0xFFFF), 0x80u);
    // Taking 0x80 out of the result leaves nothing, so no other bits lie around the player.
    EXPECT_EQ(CollisionCheckMaskInRect(Room(), 10, 10, 4, 4, 0xFFFF) & ~0x80u, 0u);
    // (8, 10) is the subtile just left of the player's rectangle.
    EXPECT_EQ(CollisionCheckMask(Room(), 8, 10, 0xFFFF), 0u);
    EXPECT_EQ(CollisionCheckMask(Room(), 5, 5, 0xFFFF), 0x200u);
    // Resetting takes the position from the unit, so it clears the right subtiles because both
    // footprints were drawn where the units stand.
    UnitResetCollision(hAttacker);
    UnitResetCollision(hItem);
    EXPECT_EQ(CollisionCheckMaskInRect(Room(), 20, 20, 40, 40, 0xFFFF), 0u);
    EXPECT_DEATH(UnitSetCollisionAt(nullptr, Room(), 1, 1), "hUnit");

    // The traced line runs between the clipped ends (12, 10) and (15, 10).
    struct SCASE
    {
        int32_t nWallX;
        bool bBlocked;
    };
    // Walls at 13 and 15 lie on the traced line, the second on its very end; 11 and 16 lie just
    // outside it, within the units' own ground.
    for (const SCASE& tCase : {SCASE{13, true}, SCASE{15, true}, SCASE{16, false}, SCASE{11, false}})
    {
        CollisionSetMask(Room(), tCase.nWallX, 10, 0x4);
        EXPECT_EQ(UnitTestLineBetween(hAttacker, hTarget, 0x804) != 0, tCase.bBlocked) << tCase.nWallX;
        // An extra of 7 is enough for this distance on a clear line, so the wall alone decides the
        // answer.
        EXPECT_EQ(UnitIsInAttackRange(hAttacker, hTarget, 7) != 0, !tCase.bBlocked) << tCase.nWallX;
        EXPECT_EQ(UnitTestLineToPoint(hAttacker, 17, 10, 0x4) != 0, tCase.bBlocked) << tCase.nWallX;
        // The wall is taken away again so that the next case has a single wall.
        CollisionResetMask(Room(), tCase.nWallX, 10, 0x4);
    }
}

TEST_F(UnitPositionTest, TargetsAndDirections)
{
    const HUNIT hPlayer = Place(UNIT_PLAYER, 10, 10);
    const HUNIT hMonster = Place(UNIT_MONSTER, 14, 10);
    // The id is set by hand to give the target query a value that can be recognised.
    hMonster->dwUnitId = 31;
    UnitSetTargetUnit(hPlayer, hMonster);
    EXPECT_EQ(UnitGetTargetType(hPlayer), UNIT_MONSTER);
    EXPECT_EQ(UnitGetTargetId(hPlayer), 31u);
    EXPECT_EQ(UnitGetDirectionToPoint(hPlayer, 14, 10), PathComputeDirection(10, 10, 14, 10));

    PathSetTargetPos(hPlayer->hPath, 10, 13);
    EXPECT_EQ(UnitGetDirectionToTarget(hPlayer), PathComputeDirection(10, 10, 10, 13));
    // With the target on the player's own subtile there is no direction to compute, so the one
    // stored in the path is returned.
    PathSetTargetPos(hPlayer->hPath, 10, 10);
    hPlayer->hPath->bTargetDirection = 21;
    EXPECT_EQ(UnitGetDirectionToTarget(hPlayer), 21);
}

TEST_F(UnitPositionTest, OperatingAnObjectWithoutSize)
{
    // An object of size 0 x 0 is reached from the subtiles around it.
    const HUNIT hObject = Place(UNIT_OBJECT, 20, 20);
    // Up to one subtile away on both axes is close enough. In the second list one axis is at least
    // 2 away, which is too far even when the other is near.
    const std::pair<int32_t, int32_t> atReached[] = {{0, 0}, {1, 1}, {-1, 1}, {0, -1}};
    const std::pair<int32_t, int32_t> atNotReached[] = {{2, 1}, {2, 2}, {-1, 3}, {5, 0}};
    for (const auto& [nDX, nDY] : atReached)
    {
        EXPECT_TRUE(UnitCanOperateObject(Place(UNIT_PLAYER, 20 + nDX, 20 + nDY), hObject))
            << nDX << "," << nDY;
    }
    for (const auto& [nDX, nDY] : atNotReached)
    {
        EXPECT_FALSE(UnitCanOperateObject(Place(UNIT_PLAYER, 20 + nDX, 20 + nDY), hObject))
            << nDX << "," << nDY;
    }
    // A target that is not an object is turned down even though the player stands on it.
    EXPECT_FALSE(UnitCanOperateObject(Place(UNIT_PLAYER, 20, 20), Place(UNIT_ITEM, 20, 20)));
}

BOOL sAcceptAll(HUNIT, void*)
{
    return 1;
}

BOOL sAcceptOnly(HUNIT hUnit, void* pData)
{
    // The wanted unit comes in as pData. With null data no unit matches, which turns the search
    // into one that accepts nothing.
    return hUnit == pData ? 1 : 0;
}

TEST_F(UnitPositionTest, OverlapSearchesSkipBodiesStaticUnitsAndTheSearcher)
{
    const HUNIT hPlayer = Place(UNIT_PLAYER, 10, 10);
    // The item and the dead player share a subtile, so the search there at the widest size has to
    // pass over both.
    Place(UNIT_ITEM, 20, 20);
    Place(UNIT_PLAYER, 20, 20, 17); // dead
    Place(UNIT_OBJECT, 30, 30);

    // A player's footprint is a plus, so the subtile right beside its centre still touches it.
    EXPECT_EQ(UnitFindAtPosition(Room(), 11, 10, &sAcceptAll, nullptr, 1), hPlayer);
    EXPECT_EQ(UnitFindAtPosition(Room(), 11, 11, &sAcceptAll, nullptr, 1), nullptr); // outside the plus
    // A plus around (11, 11) has an arm on (11, 10), which the player's plus covers too.
    EXPECT_EQ(UnitFindAtPosition(Room(), 11, 11, &sAcceptAll, nullptr, 2), hPlayer);
    // The 3 x 3 square around (12, 12) starts at (11, 11), the corner that the player's plus
    // leaves out.
    EXPECT_EQ(UnitFindAtPosition(Room(), 12, 12, &sAcceptAll, nullptr, 3), nullptr);
    EXPECT_EQ(UnitFindAtPosition(Room(), 10, 10, &sAcceptOnly, nullptr, 1), nullptr);
    // Sizes run from 1 to 3; a larger one finds nothing, even right on top of a unit.
    EXPECT_EQ(UnitFindAtPosition(Room(), 10, 10, &sAcceptAll, nullptr, 4), nullptr);
    EXPECT_EQ(UnitFindAtPosition(nullptr, 10, 10, &sAcceptAll, nullptr, 1), nullptr);
    EXPECT_EQ(UnitFindAtPosition(Room(), 20, 20, &sAcceptAll, nullptr, 3), nullptr);
    EXPECT_EQ(UnitFindAtPosition(Room(), 30, 30, &sAcceptAll, nullptr, 3), nullptr);

    // The player overlaps itself but must not be returned, so the result stays null until a second
    // player stands close enough.
    EXPECT_EQ(UnitFindOverlappingUnit(hPlayer, &sAcceptAll, nullptr), nullptr);
    const HUNIT hNear = Place(UNIT_PLAYER, 11, 11);
    EXPECT_EQ(UnitFindOverlappingUnit(hPlayer, &sAcceptAll, nullptr), hNear);
    // The search works from the other unit as well.
    EXPECT_EQ(UnitFindOverlappingUnit(hNear, &sAcceptOnly, hPlayer), hPlayer);
}

// A footprint reaches two subtiles past its centre, so a search near a room's
// border finds the units of the near room beyond it that stand that close,
// and only those; from either side, and across each of the four borders.
TEST_F(UnitPositionTest, OverlapSearchesReachUnitsOfNearRoomsAcrossTheBorder)
{
    struct SCASE
    {
        int32_t nX, nY;         // the other room's corner
        int32_t nUnitX, nUnitY; // the unit in the other room, at its border
        int32_t nStepX, nStepY; // from the unit towards the middle room
    };
    const SCASE atCases[] = {
        {80, 40, 80, 50, -1, 0}, // to the east
        {0, 40, 39, 50, 1, 0},   // to the west
        {40, 80, 50, 80, 0, -1}, // to the south
        {40, 0, 50, 39, 0, 1},   // to the north
    };
    for (const SCASE& tCase : atCases)
    {
        katest::TestRoom tMiddle(m_hPool, 40, 40, 40, 40);
        katest::TestRoom tOther(m_hPool, tCase.nX, tCase.nY, 40, 40);
        // Both rooms use one list that holds them both, so the border can be crossed from either
        // side.
        std::array<HROOM, 2> aphNear = {tMiddle.Room(), tOther.Room()};
        for (const HROOM hRoom : aphNear)
        {
            hRoom->pptRoomsNear = aphNear.data();
            hRoom->nRoomsNear = 2;
        }
        const HUNIT hOther = Place(UNIT_PLAYER, tCase.nUnitX, tCase.nUnitY, 1, tOther.Room());
        // Three subtiles separate the two units, one more than the footprints can bridge.
        const HUNIT hMiddle = Place(UNIT_PLAYER, tCase.nUnitX + 3 * tCase.nStepX,
                                    tCase.nUnitY + 3 * tCase.nStepY, 1, tMiddle.Room());
        for (int32_t nAway = 0; nAway <= 3; ++nAway)
        {
            const int32_t nX = tCase.nUnitX + nAway * tCase.nStepX;
            const int32_t nY = tCase.nUnitY + nAway * tCase.nStepY;
            // The searched 3 x 3 square reaches one subtile and the player's plus another. For the
            // eastern room the unit at (80, 50) is found from x = 78 but not from x = 77.
            const HUNIT hExpected = nAway <= 2 ? hOther : nullptr;
            EXPECT_EQ(UnitFindAtPosition(tMiddle.Room(), nX, nY, &sAcceptOnly, hOther, 3), hExpected)
                << nX << "," << nY;
            EXPECT_EQ(UnitFindAtPositionOfTypes(tMiddle.Room(), nX, nY, UnitTypeBit(UNIT_PLAYER),
                                                &sAcceptOnly, hOther, 3),
                      hExpected)
                << nX << "," << nY;
        }
        // The unit of the middle room from the other one.
        EXPECT_EQ(UnitFindAtPosition(tOther.Room(), tCase.nUnitX + tCase.nStepX, tCase.nUnitY + tCase.nStepY,
                                     &sAcceptOnly, hMiddle, 3),
                  hMiddle);
        EXPECT_EQ(UnitFindAtPosition(tOther.Room(), tCase.nUnitX, tCase.nUnitY, &sAcceptOnly, hMiddle, 3),
                  nullptr);
    }
}

// A search among some types answers what the plain search answers when the
// test accepts only those types, and nothing of the other types.
TEST_F(UnitPositionTest, OverlapSearchAmongTypesLooksOnlyAtThoseTypes)
{
    const HUNIT hFar = Place(UNIT_PLAYER, 10, 10);
    // Placed second, this unit heads the list and wins wherever both are in reach.
    const HUNIT hNear = Place(UNIT_PLAYER, 11, 10); // first in list order
    const uint32_t dwPlayers = UnitTypeBit(UNIT_PLAYER);
    // Every type but players, for the searches that must pass both units by.
    const uint32_t dwOthers = UNIT_TYPE_MASK_ALL & ~dwPlayers;
    struct SCASE
    {
        int32_t nX;
        uint32_t dwMask;
        PFNUNITOVERLAPTEST pfnTest;
        void* pData;
        HUNIT hExpected;
    };
    // At x = 10 both players are in reach, so the list order or the test decides. At x = 9 the
    // plus around 11 ends at 10 and drops out, leaving the far one. At x = 14 neither reaches, and
    // a mask of 0 accepts no type at all.
    const SCASE atCases[] = {
        {10, UNIT_TYPE_MASK_ALL, &sAcceptAll, nullptr, hNear},
        {10, dwPlayers, &sAcceptAll, nullptr, hNear},
        {10, dwPlayers, &sAcceptOnly, hFar, hFar},
        {10, dwOthers, &sAcceptAll, nullptr, nullptr},
        {10, 0, &sAcceptAll, nullptr, nullptr},
        {9, dwPlayers, &sAcceptAll, nullptr, hFar}, // the near one is out of reach
        {14, dwPlayers, &sAcceptAll, nullptr, nullptr},
    };
    for (const SCASE& tCase : atCases)
    {
        EXPECT_EQ(
            UnitFindAtPositionOfTypes(Room(), tCase.nX, 10, tCase.dwMask, tCase.pfnTest, tCase.pData, 1),
            tCase.hExpected)
            << tCase.nX << " " << tCase.dwMask;
        // The plain search knows no types, so it is compared just where the mask holds all types
        // or a unit is expected. With the players masked out it would still find one and differ.
        if (tCase.dwMask == UNIT_TYPE_MASK_ALL || tCase.hExpected != nullptr)
        {
            EXPECT_EQ(UnitFindAtPosition(Room(), tCase.nX, 10, tCase.pfnTest, tCase.pData, 1),
                      tCase.hExpected);
        }
    }
    // Missiles ahead in the list change nothing for a search that excludes them.
    const HUNIT hMissile = Place(UNIT_MISSILE, 11, 10);
    // The missile must really come first in the list, or the checks below would not show that it
    // is skipped.
    ASSERT_EQ(Room()->ptUnitFirst, hMissile);
    EXPECT_EQ(UnitFindAtPositionOfTypes(Room(), 10, 10, dwPlayers, &sAcceptAll, nullptr, 1), hNear);
    EXPECT_EQ(UnitFindAtPositionOfTypes(Room(), 10, 10, dwPlayers, &sAcceptOnly, hFar, 1), hFar);
    EXPECT_EQ(UnitFindAtPositionOfTypes(nullptr, 10, 10, dwPlayers, &sAcceptAll, nullptr, 1), nullptr);
    EXPECT_EQ(UnitFindAtPositionOfTypes(Room(), 10, 10, dwPlayers, &sAcceptAll, nullptr, 4), nullptr);
    // A type out of range has no bit, so it adds nothing to a mask.
    EXPECT_EQ(UnitTypeBit(NUM_UNITTYPE), 0u);
    EXPECT_EQ(UnitTypeBit(-1), 0u);
}

TEST(UnitPositionDeathTest, AssertionsNameTheirArgument)
{
    const HPALUPOOL hPool = PaluCreatePool("unit position death test");
    const HUNIT hMonster = UnitAllocRecord(hPool, UNIT_MONSTER);
    const HUNIT hObject = UnitAllocRecord(hPool, UNIT_OBJECT);
    // A monster has no static path to write to. Assertions leave with exit code 255, which
    // EXPECT_EXIT checks along with the message.
    EXPECT_EXIT(UnitSetStaticX(hMonster, 1), ::testing::ExitedWithCode(255), "Assertion failed: 0 \\(");
    EXPECT_EXIT(UnitGetSizeY(nullptr), ::testing::ExitedWithCode(255), "ptUnit");
    EXPECT_EXIT(UnitClearRoom(nullptr), ::testing::ExitedWithCode(255), "hUnit");
    // An object cannot hold a target; players, monsters and missiles can.
    EXPECT_EXIT(UnitSetTargetUnit(hObject, hMonster), ::testing::ExitedWithCode(255),
                "\\(ptUnit->eType == UNIT_PLAYER\\) \\|\\| \\(ptUnit->eType == UNIT_MONSTER\\) \\|\\| "
                "\\(ptUnit->eType == UNIT_MISSILE\\)");
    // The checked form refuses a missile too. The missile is allocated inside the tested
    // statement, which runs in the child process, so this process has no record of it to free.
    EXPECT_EXIT(UnitSetTargetUnitChecked(UnitAllocRecord(hPool, UNIT_MISSILE), hMonster),
                ::testing::ExitedWithCode(255),
                "\\(ptUnit->eType == UNIT_PLAYER\\) \\|\\| \\(ptUnit->eType == UNIT_MONSTER\\)");
    UnitFreeRecord(hObject);
    UnitFreeRecord(hMonster);
    PaluFreePool(hPool);
}

} // namespace
