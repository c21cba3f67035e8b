// Paths of units over the bundled tables: creation defaults by unit kind,
// position conversions, footprints stamped and lifted in the collision maps
// as units enter and leave rooms, die and come back, and the line test
// without the two units' footprints.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "KaCommon/COLLISN/Collision.h"
#include "KaCommon/DATATBLS/MonStats.h"
#include "KaCommon/DATATBLS/MonStats2.h"
#include "KaCommon/DATATBLS/Objects.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/UNITS/UnitObject.h"
#include "support/KaWorld.h"
#include "support/UnitRulesFixture.h"

namespace
{

// kKestrel and kArrow are both 0 but name rows of different tables, so the unit type passed beside
// them decides which row is meant.
constexpr int32_t kKestrel = 0;     // display row of size 1
constexpr int32_t kMudColossus = 4; // size 3
constexpr int32_t kArrow = 0;       // missile of size 1
// Side length of a test room, which also serves as the row stride of its mask array and as the x
// of the second room, so that room begins where the first ends.
constexpr int32_t kRoomSize = 30;

using CELLS = std::map<std::pair<int32_t, int32_t>, uint16_t>;

// The cells of a shape at (x, y), each with the mask, and an extra mask on a
// second shape (0 for none).
CELLS Shape(int32_t nX, int32_t nY, bool bSquare, uint16_t wMask, bool bExtraOnPlus = false,
            uint16_t wExtra = 0)
{
    // Holds marked cells alone. MappedRoom::Marked leaves out cells with mask 0, so an expected
    // map must not contain a zero entry or the comparison fails.
    CELLS tCells;
    for (int32_t nDY = -1; nDY <= 1; ++nDY)
    {
        for (int32_t nDX = -1; nDX <= 1; ++nDX)
        {
            // The plus is the centre and its four direct neighbours, 5 cells; the square takes all
            // 9.
            const bool bPlus = nDX == 0 || nDY == 0;
            if (bSquare || bPlus)
            {
                tCells[{nX + nDX, nY + nDY}] |= wMask;
            }
            // The extra mask goes on the centre, or on the whole plus with bExtraOnPlus. Shape(12,
            // 7, false, 0x0080, false, 0x1000) gives 0x1080 at (12, 7) and 0x0080 on the four
            // neighbours.
            if (wExtra != 0 && ((nDX == 0 && nDY == 0) || (bExtraOnPlus && bPlus)))
            {
                tCells[{nX + nDX, nY + nDY}] |= wExtra;
            }
        }
    }
    return tCells;
}

// A test room of 30 x 30 subtiles at (x, 0), read through its clear map.
class MappedRoom
{
public:
    MappedRoom(HPALUPOOL hPool, int32_t nX) : m_tRoom(hPool, nX, 0, kRoomSize, kRoomSize), m_nX(nX) {}
    HROOM Room() { return m_tRoom.Room(); }
    // Every cell that carries a bit, by act coordinates.
    CELLS Marked()
    {
        CELLS tCells;
        for (int32_t nCell = 0; nCell < kRoomSize * kRoomSize; ++nCell)
        {
            if (const uint16_t wMask = Masks()[nCell]; wMask != 0)
            {
                // Turns the row-major index back into act coordinates. In the room at x 30, index
                // 280 is column 10 of row 9, so the key is (40, 9).
                tCells[{m_nX + nCell % kRoomSize, nCell / kRoomSize}] = wMask;
            }
        }
        return tCells;
    }
    // Gives a reference into the live map, so a test can plant bits by hand. nX is an act
    // coordinate from m_nX to m_nX + 29 and nY runs from 0 to 29; the index is not range checked.
    uint16_t& Cell(int32_t nX, int32_t nY) { return Masks()[nY * kRoomSize + nX - m_nX]; }

private:
    uint16_t* Masks() { return Room()->ptCollisionMap->pwMasks; }

    katest::TestRoom m_tRoom;
    int32_t m_nX;
};

// Gives each test one empty room at the origin and two ways to make units: Moving for those with a
// path of their own, Static for those with a fixed position. m_pOther stays null unless a test
// needs a second room.
class PathFootprintTest : public katest::UnitRulesTest
{
protected:
    static void SetUpTestSuite()
    {
        // The flag is global to the process, so the old value is saved before it is overwritten
        // and put back in TearDownTestSuite. The threadsafe style runs the death test in a freshly
        // started process instead of continuing from a plain fork.
        sm_strDeathTestStyle = GTEST_FLAG_GET(death_test_style);
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        UnitRulesTest::SetUpTestSuite();
    }
    static void TearDownTestSuite()
    {
        UnitRulesTest::TearDownTestSuite();
        GTEST_FLAG_SET(death_test_style, sm_strDeathTestStyle);
    }
    void SetUp() override
    {
        UnitRulesTest::SetUp();
        // Needs m_hPool, so it follows the base SetUp.
        m_pRoom = std::make_unique<MappedRoom>(m_hPool, 0);
    }
    void TearDown() override
    {
        // Rooms go before the base TearDown, in the reverse order of SetUp, because they were
        // built from m_hPool.
        m_pOther.reset();
        m_pRoom.reset();
        UnitRulesTest::TearDown();
    }

    // A player, monster or missile with a new path at (x, y) in the room (or
    // in none).
    HUNIT Moving(int32_t eType, int32_t nClass, int32_t nX, int32_t nY, HROOM hRoom, int32_t nMode = 1)
    {
        const HUNIT hUnit = Unit(eType, nClass);
        // The mode is in place before PathAlloc sees the unit. The default 1 is a living mode;
        // modes 0 and 17 of a player and 0 and 12 of a monster are the ones whose footprint an
        // unforced removal leaves alone.
        hUnit->nMode = nMode;
        // With a room this also stamps the footprint, so callers make no separate
        // PathAddUnitCollision call. With a null room no map is touched.
        PathAlloc(m_hPool, hRoom, nX, nY, hUnit, 0);
        return hUnit;
    }
    // An object, item or warp tile standing at (x, y) in the room's unit list.
    HUNIT Static(int32_t eType, int32_t nClass, int32_t nX, int32_t nY, int32_t nMode = 0)
    {
        const HUNIT hUnit = Unit(eType, nClass);
        hUnit->nMode = nMode;
        if (eType == UNIT_OBJECT)
        {
            // The unit holds just a raw pointer to this block; m_vObjectData owns it until the
            // fixture is destroyed.
            m_vObjectData.push_back(std::make_unique<SOBJECTUNITDATA>());
            m_vObjectData.back()->ptObjectData = DataTablesGetObjectData(nClass);
            hUnit->uTypeData.ptObjectData = m_vObjectData.back().get();
        }
        // The position is given first, so the unit already has one when it joins the room's list.
        // Tests that want a footprint for it call PathAddUnitCollision or
        // PathAddUnitCollisionChecked themselves.
        katest::GiveStaticPath(hUnit, Room(), nX, nY);
        UnitAddToRoom(hUnit, Room());
        return hUnit;
    }
    HROOM Room() { return m_pRoom->Room(); }
    // Indexes the table directly, so the caller must first make sure that nClass is below
    // nMonsterStats.
    static SMONSTERSTATS* Row(int32_t nClass) { return &sgtDataTables.ptMonsterStats[nClass]; }
    // Goes through the lookup, which gives null for a class without a row; callers test for that
    // before editing. The cast drops const so that a ScopedRow can change the row.
    static SMONSTERSTATS2* Row2(int32_t nClass)
    {
        return const_cast<SMONSTERSTATS2*>(DataTablesGetMonStats2ByClass(nClass));
    }

    static inline std::string sm_strDeathTestStyle;
    std::unique_ptr<MappedRoom> m_pRoom;
    std::unique_ptr<MappedRoom> m_pOther;
    // Each block is allocated on its own, so the pointers kept in units stay valid when the vector
    // grows.
    std::vector<std::unique_ptr<SOBJECTUNITDATA>> m_vObjectData;
};

TEST_F(PathFootprintTest, NewPlayerStandsAtTheCentreAndStampsItsPattern)
{
    const HUNIT hPlayer = Unit(UNIT_PLAYER, 0);
    PathAlloc(m_hPool, Room(), 12, 7, hPlayer, 1);
    const HPATH hPath = hPlayer->hPath;
    ASSERT_NE(hPath, nullptr);
    EXPECT_EQ(hPath->hUnit, hPlayer);
    // Fixed positions carry 16 fraction bits, and a new path starts in the middle of its subtile:
    // 12 * 65536 + 32768 = 819200, which is 12.5.
    EXPECT_EQ(PathGetFixedX(hPath), 12u * 65536 + 32768);
    EXPECT_EQ(PathGetFixedY(hPath), 7u * 65536 + 32768);
    EXPECT_EQ(PathGetType(hPath), PATH_TYPE_PLAYER);
    EXPECT_EQ(PathGetVelocity(hPath), 2048);
    EXPECT_EQ(PathGetDistMax(hPath), 73);
    EXPECT_EQ(hPath->bLimit, 70);
    EXPECT_EQ(PathGetTargetRange(hPath), 1);
    EXPECT_EQ(PathGetCollisionMask(hPath), 0x0080u);
    EXPECT_EQ(PathGetBlockingMask(hPath), 0x1C09u);
    EXPECT_EQ(PathGetUnitCollisionPattern(hPlayer), 1);
    EXPECT_EQ(hPath->dwFlags & PATH_CREATE_FLAG_MASK, PATH_CREATE_FLAG_MASK);
    EXPECT_EQ(PathGetLastSavedStepX(hPath), 12);
    EXPECT_EQ(PathGetLastSavedStepY(hPath), 7);
    EXPECT_TRUE(UnitIsInRoomList(Room(), hPlayer));
    // Allocation alone has stamped the map: the player's own mask on the plus, and 0x1000 on the
    // centre cell only.
    EXPECT_EQ(m_pRoom->Marked(), Shape(12, 7, false, 0x0080, false, 0x1000));
}

TEST_F(PathFootprintTest, DefaultsFollowTheUnitKind)
{
    struct SCASE
    {
        const char* szName;
        int32_t eType;
        int32_t nClass;
        uint32_t dwMonFlags; // the row's flags that choose the masks, whatever the table gives
        int16_t nBaseId;     // -1 keeps the row's
        uint32_t dwOwnMask, dwBlockMask;
        // Expected path type, stored pattern and maximum distance.
        int32_t eType2, nPattern, nDistMax;
    };
    // The table constants are bit numbers, so each is shifted into a mask before use.
    constexpr uint32_t kFlying = 1u << MONSTATSFLAG_FLYING;
    constexpr uint32_t kOpenDoors = 1u << MONSTATSFLAG_OPENDOORS;
    constexpr uint32_t kNpc = 1u << MONSTATSFLAG_NPC;
    constexpr uint32_t kInteract = 1u << MONSTATSFLAG_INTERACT;
    // The rows also pin down precedence. Flying with open doors gives the flyer's 0x1804, not the
    // door opener's 0x3401; the crawler base takes a flyer to 0x0804 and pattern 5; and the
    // interact flag brings a town npc from pattern 3 back to 1. A class without a row stores
    // pattern 0, although PathGetMonsterClassPattern answers 1 for the same class.
    const SCASE atCases[] = {
        {"walker of size 1", UNIT_MONSTER, kKestrel, 0, -1, 0x0100, 0x3C01, PATH_TYPE_TOWARD, 1, 14},
        {"walker of size 3", UNIT_MONSTER, kMudColossus, 0, -1, 0x0100, 0x3C01, PATH_TYPE_TOWARD, 2, 14},
        {"plain plus base", UNIT_MONSTER, kKestrel, kFlying, MONSTER_CROSS_CRAWLER, 0x0100, 0x0804,
         PATH_TYPE_TOWARD, 5, 14},
        {"flyer", UNIT_MONSTER, kKestrel, kFlying | kOpenDoors, -1, 0x0100, 0x1804, PATH_TYPE_TOWARD, 1, 14},
        {"door opener", UNIT_MONSTER, kKestrel, kOpenDoors, -1, 0x0100, 0x3401, PATH_TYPE_TOWARD, 1, 14},
        {"town npc", UNIT_MONSTER, MONSTER_SPIRIT_WARDEN, kNpc, -1, 0x0100, 0x3C01, PATH_TYPE_TOWARD, 3, 14},
        {"large town npc", UNIT_MONSTER, kMudColossus, kNpc, -1, 0x0100, 0x3C01, PATH_TYPE_TOWARD, 4, 14},
        {"npc that interacts", UNIT_MONSTER, MONSTER_SPIRIT_WARDEN, kNpc | kInteract, -1, 0x0100, 0x3C01,
         PATH_TYPE_TOWARD, 1, 14},
        {"class without a row", UNIT_MONSTER, 9999, 0, -1, 0x0100, 0x3C01, PATH_TYPE_TOWARD, 0, 14},
        {"missile", UNIT_MISSILE, kArrow, 0, -1, 0, 0, PATH_TYPE_MISSILE, 1, 0},
        {"player", UNIT_PLAYER, 0, 0, -1, 0x0080, 0x1C09, PATH_TYPE_PLAYER, 1, 73},
    };
    for (const SCASE& tCase : atCases)
    {
        // Class 9999 lies past the end of the table, so Row must not be called for it.
        const bool bRow = tCase.eType == UNIT_MONSTER && tCase.nClass < sgtDataTables.nMonsterStats;
        // A pointer because not every case edits a row. It dies at the end of each pass, and the
        // later cases rely on that: after the crawler case, Kestrel needs its own nBaseId again to
        // give pattern 1.
        std::unique_ptr<katest::ScopedRow<SMONSTERSTATS>> pRow;
        if (bRow)
        {
            pRow = std::make_unique<katest::ScopedRow<SMONSTERSTATS>>(Row(tCase.nClass));
            (*pRow)->dwFlags =
                ((*pRow)->dwFlags & ~(kFlying | kOpenDoors | kNpc | kInteract)) | tCase.dwMonFlags;
            if (tCase.nBaseId >= 0)
            {
                (*pRow)->nBaseId = tCase.nBaseId;
            }
        }
        // A null room lets all the cases share (3, 4) without their footprints piling up, which
        // the empty map after the loop confirms.
        const HPATH hPath = Moving(tCase.eType, tCase.nClass, 3, 4, nullptr)->hPath;
        EXPECT_EQ(PathGetCollisionMask(hPath), tCase.dwOwnMask) << tCase.szName;
        EXPECT_EQ(PathGetBlockingMask(hPath), tCase.dwBlockMask) << tCase.szName;
        EXPECT_EQ(PathGetType(hPath), tCase.eType2) << tCase.szName;
        EXPECT_EQ(hPath->nPattern, tCase.nPattern) << tCase.szName;
        EXPECT_EQ(PathGetDistMax(hPath), tCase.nDistMax) << tCase.szName;
        EXPECT_EQ(PathGetRoom(hPath), nullptr) << tCase.szName;
    }
    EXPECT_EQ(m_pRoom->Marked(), CELLS{});
}

TEST_F(PathFootprintTest, PositionsConvertBetweenFixedPreciseSubtileAndScreen)
{
    struct SCASE
    {
        int32_t nX, nY;
        int32_t nScreenX, nScreenY;
    };
    // Precise = subtile * 32 + 16 at a centre; screen x = (px - py) / 2,
    // screen y = (px + py) / 4.
    const SCASE atCases[] = {{0, 0, 0, 8}, {12, 7, 80, 160}, {7, 12, -80, 160}, {29, 29, 0, 472}};
    // Worked for (12, 7): the precise position is (400, 240), so screen x is 160 / 2 = 80 and
    // screen y is 640 / 4 = 160.
    for (const SCASE& tCase : atCases)
    {
        const HUNIT hUnit = Moving(UNIT_PLAYER, 0, tCase.nX, tCase.nY, Room());
        const HPATH hPath = hUnit->hPath;
        const uint32_t dwFixedX = PathGetFixedX(hPath);
        const uint32_t dwFixedY = PathGetFixedY(hPath);
        EXPECT_EQ(dwFixedX >> 16, static_cast<uint32_t>(tCase.nX));
        EXPECT_EQ(dwFixedY >> 16, static_cast<uint32_t>(tCase.nY));
        // Dropping 11 of the 16 fraction bits leaves 5, hence 32 steps to a subtile; the centre
        // fraction 0x8000 becomes 16.
        int32_t nPreciseX = static_cast<int32_t>(dwFixedX >> 11);
        int32_t nPreciseY = static_cast<int32_t>(dwFixedY >> 11);
        EXPECT_EQ(nPreciseX, tCase.nX * 32 + 16);
        EXPECT_EQ(nPreciseY >> 5, tCase.nY);
        EXPECT_EQ(UnitGetScreenX(hUnit), tCase.nScreenX) << tCase.nX << "," << tCase.nY;
        EXPECT_EQ(UnitGetScreenY(hUnit), tCase.nScreenY) << tCase.nX << "," << tCase.nY;
        int32_t nBackX = UnitGetScreenX(hUnit);
        int32_t nBackY = UnitGetScreenY(hUnit);
        // Converts in place. At subtile centres neither division leaves a remainder, so the way
        // back is exact: 2 * 160 + 80 = 400 and 2 * 160 - 80 = 240.
        DungeonScreenToPreciseCoords(&nBackX, &nBackY);
        EXPECT_EQ(nBackX, nPreciseX);
        EXPECT_EQ(nBackY, nPreciseY);
        // The footprint must be lifted before the unit leaves: leaving sets the path's room to
        // null, and PathRemoveUnitCollision clears nothing for a path without a room. The next
        // case would then find stale bits.
        PathRemoveUnitCollision(hUnit, 1);
        UnitRemoveFromRoomAny(hUnit);
    }
    // A fraction keeps the subtile; the precise position counts 1/32 subtiles.
    const HPATH hPath = Moving(UNIT_PLAYER, 0, 0, 0, nullptr)->hPath;
    // The largest fraction still belongs to subtile 12: 0xFFFF >> 11 is 31, so the precise value
    // is 415, one short of subtile 13.
    PathSetFixedX(hPath, 12u * 65536 + 0xFFFF);
    EXPECT_EQ(PathGetX(hPath), 12);
    EXPECT_EQ(PathGetFixedX(hPath) >> 11, 12u * 32 + 31);
}

TEST_F(PathFootprintTest, FootprintGoesAndComesWithTheRoomChange)
{
    // Covers x 30 to 59, directly beside the first room.
    m_pOther = std::make_unique<MappedRoom>(m_hPool, kRoomSize);
    const HUNIT hPlayer = Moving(UNIT_PLAYER, 0, 12, 7, Room());
    const HPATH hPath = hPlayer->hPath;
    // Steps are faked here so that the checks below can see them cleared on leaving.
    hPath->nNumSteps = 3;
    PathSetHasStepsFlag(hPath, 1);

    EXPECT_EQ(PathRemoveUnitCollision(hPlayer, 0), 1);
    UnitRemoveFromRoomAny(hPlayer);
    EXPECT_EQ(m_pRoom->Marked(), CELLS{});
    EXPECT_FALSE(UnitIsInRoomList(Room(), hPlayer));
    EXPECT_EQ(Room()->ptUnitFirst, nullptr);
    EXPECT_EQ(PathGetRoom(hPath), nullptr);
    // The path forgets its current room but remembers the one it left.
    EXPECT_EQ(PathGetPrevRoom(hPath), Room());
    EXPECT_TRUE(PathTestRoomChanged(hPath));
    // Leaving also zeroes the position of a moving unit, so whoever places it again has to set
    // both coordinates anew.
    EXPECT_EQ(PathGetFixedX(hPath), 0u);
    EXPECT_EQ(PathGetScreenY(hPath), 0);
    EXPECT_EQ(PathGetNumSteps(hPath), 0);
    EXPECT_FALSE(PathTestHasSteps(hPath));

    // Into the next room: the footprint appears there and only there.
    PathSetFixedX(hPath, 40u * 65536 + 0x8000);
    PathSetFixedY(hPath, 9u * 65536 + 0x8000);
    PathSetRoom(hPath, m_pOther->Room());
    UnitAddToRoom(hPlayer, m_pOther->Room());
    // Stamping comes last because the footprint is laid at the path's position in the path's room,
    // and both were cleared when the unit left.
    PathAddUnitCollision(hPlayer);
    EXPECT_EQ(m_pOther->Marked(), Shape(40, 9, false, 0x0080, false, 0x1000));
    EXPECT_EQ(m_pRoom->Marked(), CELLS{});

    // A static unit leaves through its static position.
    const HUNIT hItem = Static(UNIT_ITEM, 0, 5, 5);
    UnitRemoveFromRoomAny(hItem);
    EXPECT_EQ(UnitGetRoom(hItem), nullptr);
    EXPECT_EQ(Room()->ptUnitFirst, nullptr);
    // Unlike a moving path, a static one keeps its coordinates after the unit has left.
    EXPECT_EQ(UnitGetPosX(hItem), 5);
    // A null unit ends the process with code 255 and a message naming ptUnit. The call runs in a
    // child process, so the fixture's state is unharmed.
    EXPECT_EXIT(UnitRemoveFromRoomAny(nullptr), ::testing::ExitedWithCode(255), "ptUnit");
}

TEST_F(PathFootprintTest, DeadUnitsKeepNoFootprintUnlessForced)
{
    struct SCASE
    {
        int32_t eType, nClass, nMode;
        BOOL bForce;
        // Used twice: as the expected return value, and to tell whether the map must end up empty
        // or unchanged.
        BOOL bCleared;
    };
    const SCASE atCases[] = {
        {UNIT_PLAYER, 0, 1, 0, 1},          {UNIT_PLAYER, 0, 17, 0, 0},
        {UNIT_PLAYER, 0, 0, 0, 0},          {UNIT_PLAYER, 0, 17, 1, 1},
        {UNIT_MONSTER, kKestrel, 12, 0, 0}, {UNIT_MONSTER, kKestrel, 0, 0, 0},
        {UNIT_MONSTER, kKestrel, 12, 1, 1}, {UNIT_MONSTER, kKestrel, 2, 0, 1},
    };
    for (const SCASE& tCase : atCases)
    {
        const HUNIT hUnit = Moving(tCase.eType, tCase.nClass, 10, 10, Room(), tCase.nMode);
        // Taken after allocation, so a refused removal can be checked for leaving every cell
        // exactly as it was.
        const CELLS tStamped = m_pRoom->Marked();
        EXPECT_EQ(PathRemoveUnitCollision(hUnit, tCase.bForce), tCase.bCleared)
            << tCase.eType << "/" << tCase.nMode;
        EXPECT_EQ(m_pRoom->Marked(), tCase.bCleared ? CELLS{} : tStamped)
            << tCase.eType << "/" << tCase.nMode;
        // Lifts whatever the case left behind, since all cases stand at (10, 10) of the same room.
        PathForceRemoveUnitCollision(hUnit);
        UnitRemoveFromRoomAny(hUnit);
        EXPECT_EQ(m_pRoom->Marked(), CELLS{});
    }

    // Objects keep none in a mode without collision.
    katest::ScopedRow<SOBJECTDATA> tChest(
        const_cast<SOBJECTDATA*>(DataTablesGetObjectData(OBJECT_WOODEN_CHEST)));
    // The array is indexed by the object's mode, so entry 1 matches the mode given to Static on
    // the next line.
    tChest->nHasCollision[1] = 0;
    const HUNIT hChest = Static(UNIT_OBJECT, OBJECT_WOODEN_CHEST, 10, 10, 1);
    PathAddUnitCollision(hChest);
    EXPECT_EQ(PathRemoveUnitCollision(hChest, 0), 0);
    // The map is marked although the mode's collision entry is 0: that entry holds back the
    // unforced removal, not the stamping.
    EXPECT_NE(m_pRoom->Marked(), CELLS{});
    EXPECT_EQ(PathRemoveUnitCollision(hChest, 1), 1);
    EXPECT_EQ(m_pRoom->Marked(), CELLS{});

    // In no room nothing is cleared.
    EXPECT_EQ(PathRemoveUnitCollision(Moving(UNIT_PLAYER, 0, 3, 3, nullptr), 1), 0);
}

TEST_F(PathFootprintTest, ObjectsItemsAndMissilesStampTheirShapes)
{
    katest::ScopedRow<SOBJECTDATA> tChest(
        const_cast<SOBJECTDATA*>(DataTablesGetObjectData(OBJECT_WOODEN_CHEST)));
    tChest->nHasCollision[0] = 1;
    const HUNIT hChest = Static(UNIT_OBJECT, OBJECT_WOODEN_CHEST, 10, 10);
    const HUNIT hItem = Static(UNIT_ITEM, 0, 20, 5);
    const HUNIT hArrow = Moving(UNIT_MISSILE, kArrow, 5, 20, Room());
    // A missile's path starts with mask 0, so it needs one before it can show up in the map.
    // Setting it stamps at once, which is why the arrow has no add call below.
    PathSetCollisionMask(hArrow->hPath, 0x0040);
    PathAddUnitCollision(hChest);
    PathAddUnitCollisionChecked(hItem);
    // The checked variant accepts a null unit and changes nothing.
    PathAddUnitCollisionChecked(nullptr);

    // The chest's mask is asked for rather than written down, and narrowed to the 16 bits of a
    // cell. It must not be 0, or the expected cells could never appear in Marked.
    const auto wChest = static_cast<uint16_t>(UnitGetCollisionMask(hChest));
    ASSERT_NE(wChest, 0);
    // The chest fills 2 x 2 cells, with its own position at the corner of highest x and y. Item
    // and arrow take one cell each, even though the arrow's path has the same pattern 1 that gives
    // a player a plus, and none of the three adds 0x1000.
    const CELLS tExpected = {{{9, 9}, wChest},   {{10, 9}, wChest}, {{9, 10}, wChest},
                             {{10, 10}, wChest}, {{20, 5}, 0x0200}, {{5, 20}, 0x0040}};
    EXPECT_EQ(m_pRoom->Marked(), tExpected);

    for (const HUNIT hUnit : {hChest, hItem, hArrow})
    {
        EXPECT_EQ(PathRemoveUnitCollision(hUnit, 0), 1);
    }
    EXPECT_EQ(m_pRoom->Marked(), CELLS{});
}

TEST_F(PathFootprintTest, CorpseFootprintAndReturnToLife)
{
    const HUNIT hMonster = Moving(UNIT_MONSTER, kKestrel, 10, 10, Room());
    const HPATH hPath = hMonster->hPath;
    EXPECT_NE(CollisionCheckMaskWithPattern(Room(), 10, 10, 1, 0x0100), 0u);
    // Moved off centre on purpose, so that the corpse call can be seen to put the position back to
    // the middle, 0x8000.
    PathSetFixedX(hPath, 10u * 65536 + 0x1234);
    hMonster->nMode = MONMODE_DEAD;

    PathSetCorpseCollision(hMonster, 0);
    // The corpse mask replaces the living one, and the 0x1000 on the centre goes too, in keeping
    // with pattern 5, the plain plus.
    EXPECT_EQ(m_pRoom->Marked(), Shape(10, 10, false, 0x8000));
    EXPECT_EQ(CollisionCheckMaskWithPattern(Room(), 10, 10, 1, 0x0100), 0u);
    EXPECT_EQ(PathGetCollisionMask(hPath), 0x8000u);
    EXPECT_EQ(PathGetUnitCollisionPattern(hMonster), 5);
    EXPECT_EQ(PathGetFixedX(hPath), 10u * 65536 + 0x8000);

    PathRestoreMonsterCollision(hMonster, 1); // nothing with the flag
    EXPECT_EQ(PathGetCollisionMask(hPath), 0x8000u);
    PathRestoreMonsterCollision(hMonster, 0);
    // The living footprint returns in full, 0x1100 at the centre and 0x0100 around it, although
    // the unit's mode is still MONMODE_DEAD: the restore does not wait for a mode change.
    EXPECT_EQ(m_pRoom->Marked(), Shape(10, 10, false, 0x0100, false, 0x1000));
    EXPECT_EQ(PathGetCollisionMask(hPath), 0x0100u);
    EXPECT_EQ(PathGetUnitCollisionPattern(hMonster), 1);

    // Bases of the plain plus come back with it.
    {
        katest::ScopedRow<SMONSTERSTATS> tRow(Row(kKestrel));
        tRow->nBaseId = MONSTER_PLATED_CRAWLER;
        PathSetCorpseCollision(hMonster, 0);
        PathRestoreMonsterCollision(hMonster, 0);
        // With this base the centre carries 0x0100 alone, without the 0x1000 of an ordinary size 1
        // monster.
        EXPECT_EQ(m_pRoom->Marked(), Shape(10, 10, false, 0x0100));
        // Forced because the monster's mode is still dead; the player's check below needs an empty
        // map.
        PathRemoveUnitCollision(hMonster, 1);
    }

    // Any other unit, or with the flag: the 3 x 3 square gets the corpse bit.
    const HUNIT hPlayer = Moving(UNIT_PLAYER, 0, 20, 20, Room());
    PathSetCorpseCollision(hPlayer, 0);
    EXPECT_EQ(m_pRoom->Marked(), Shape(20, 20, true, 0x8000));
    // The player's living bits are gone from the map, but the path keeps its mask, unlike the
    // monster's path above, whose mask became 0x8000.
    EXPECT_EQ(PathGetCollisionMask(hPlayer->hPath), 0x0080u);
    // Restoring is for monsters only, and any other type stops the process. The message is matched
    // as a regular expression, so its parentheses are escaped.
    EXPECT_EXIT(PathRestoreMonsterCollision(hPlayer, 0), ::testing::ExitedWithCode(255),
                "UnitGetType \\(hUnit\\) == UNIT_MONSTER");
}

TEST_F(PathFootprintTest, SizeAndMaskChangesStampTheFootprintAgain)
{
    const HUNIT hMonster = Moving(UNIT_MONSTER, kKestrel, 10, 10, Room());
    hMonster->nClass = kMudColossus;
    // Derives the pattern again from the unit's current class and swaps the footprint in the map.
    // Here the plus grows to the square, with 0x1100 on the middle five cells and 0x0100 on the
    // corners.
    PathUpdateSize(hMonster);
    EXPECT_EQ(PathGetUnitCollisionPattern(hMonster), 2);
    EXPECT_EQ(m_pRoom->Marked(), Shape(10, 10, true, 0x0100, true, 0x1000));

    PathSetCollisionMask(hMonster->hPath, 0x0040);
    // Only the unit's own mask is exchanged; the 0x1000 part stays, so the plus now reads 0x1040
    // and the corners 0x0040.
    EXPECT_EQ(m_pRoom->Marked(), Shape(10, 10, true, 0x0040, true, 0x1000));

    // The cached collision refreshes only while the unit stands still; the
    // corpse bit is never asked.
    const HPATH hPath = hMonster->hPath;
    // This cell held 0x1040 and now holds 0x9041. The answer below is 0x1041, the same bits
    // without 0x8000.
    m_pRoom->Cell(11, 10) |= 0x8001;
    // The path still has a velocity, so the cached value is returned as it is and the planted bits
    // go unseen.
    EXPECT_EQ(PathGetPositionCollision(hPath), 0);
    hPath->nVelocity = 0;
    EXPECT_EQ(PathGetPositionCollision(hPath), 0x1041);
    EXPECT_EQ(PathGetCachedCollision(hPath), 0x1041);

    // Without a room only the mask changes.
    const HPATH hLoose = Moving(UNIT_PLAYER, 0, 3, 3, nullptr)->hPath;
    PathSetCollisionMask(hLoose, 0x0004);
    EXPECT_EQ(PathGetCollisionMask(hLoose), 0x0004u);
}

TEST_F(PathFootprintTest, MonsterClassPatternFromTheDisplayRow)
{
    struct SCASE
    {
        int32_t nClass;
        uint32_t
            dwFlags; // monstats2 flag bits to add (isAtt, small and large only where the case names them)
        int32_t nPattern;
    };
    constexpr uint32_t kRevive = 1u << MONSTATS2FLAG_REVIVE;
    constexpr uint32_t kIsAtt = 1u << MONSTATS2FLAG_ISATT;
    constexpr uint32_t kSmall = 1u << MONSTATS2FLAG_SMALL;
    // Cleared from the row before a case adds its flags, so these three bits come from the case
    // alone. The revive bit is not among them and is merely added to what the row has.
    constexpr uint32_t kNamedOnly = kIsAtt | kSmall | 1u << MONSTATS2FLAG_LARGE;
    // Small makes the size 3 class pattern 4 instead of 2, and revive gives the warden 3, but
    // small together with isAtt falls back to 1. A class without a row also gives 1.
    const SCASE atCases[] = {
        {kKestrel, 0, 1},
        {kMudColossus, 0, 2},
        {MONSTER_SPIRIT_WARDEN, kRevive, 3},
        {kMudColossus, kSmall, 4},
        {MONSTER_SPIRIT_WARDEN, kSmall | kIsAtt, 1},
        {9999, 0, 1},
    };
    for (const SCASE& tCase : atCases)
    {
        std::unique_ptr<katest::ScopedRow<SMONSTERSTATS2>> pRow;
        if (Row2(tCase.nClass) != nullptr)
        {
            pRow = std::make_unique<katest::ScopedRow<SMONSTERSTATS2>>(Row2(tCase.nClass));
            (*pRow)->dwFlags = ((*pRow)->dwFlags & ~kNamedOnly) | tCase.dwFlags;
        }
        EXPECT_EQ(PathGetMonsterClassPattern(tCase.nClass), tCase.nPattern) << tCase.nClass;
    }
    // Size 0 has pattern 0 and size 3 has pattern 2; the others tried, 4 and -1 included, fall
    // back to 1. The unit may be null here.
    const std::pair<int32_t, int32_t> atSizes[] = {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 1}, {-1, 1}};
    for (const auto& [nSize, nPattern] : atSizes)
    {
        EXPECT_EQ(PathGetUnitSizePattern(nullptr, nSize), nPattern) << nSize;
    }
}

TEST_F(PathFootprintTest, LineBetweenLeavesTheUnitsFootprintsInPlace)
{
    // Three monsters on row 10, at x 5, 15 and 25, so each tested line runs straight along the
    // row.
    const HUNIT hFrom = Moving(UNIT_MONSTER, kKestrel, 5, 10, Room());
    const HUNIT hTo = Moving(UNIT_MONSTER, kKestrel, 15, 10, Room());
    const HUNIT hDead = Moving(UNIT_MONSTER, kKestrel, 25, 10, Room(), MONMODE_DEAD);
    const CELLS tStamped = m_pRoom->Marked();

    // A result of 1 means blocked. The mask 0x0101 includes the monsters' own 0x0100, so both ends
    // of the line block it.
    EXPECT_EQ(UnitTestLineBetween(hFrom, hTo, 0x0101), 1); // their own footprints stand in the way
    // Both footprints are lifted for the test and stamped again afterwards, which the comparison
    // with the earlier snapshot proves.
    EXPECT_EQ(UnitTestLineBetweenWithoutUnits(hFrom, hTo, 0x0101), 0);
    EXPECT_EQ(m_pRoom->Marked(), tStamped);
    // A third unit between them still blocks.
    const HUNIT hBetween = Moving(UNIT_MONSTER, kKestrel, 10, 10, Room());
    const CELLS tWithBetween = m_pRoom->Marked();
    EXPECT_EQ(UnitTestLineBetweenWithoutUnits(hFrom, hTo, 0x0101), 1);
    EXPECT_EQ(m_pRoom->Marked(), tWithBetween);
    PathRemoveUnitCollision(hBetween, 1);
    // A dead unit's footprint is not lifted, and not stamped a second time.
    PathRemoveUnitCollision(hDead, 1);
    const CELLS tWithoutDead = m_pRoom->Marked();
    EXPECT_EQ(UnitTestLineBetweenWithoutUnits(hTo, hDead, 0x0101), 0);
    EXPECT_EQ(m_pRoom->Marked(), tWithoutDead);

    // A null unit at either end yields 0, the same answer as a clear line, so a caller cannot tell
    // the two apart.
    EXPECT_EQ(UnitTestLineBetweenWithoutUnits(nullptr, hTo, 0x0101), 0);
    EXPECT_EQ(UnitTestLineBetweenWithoutUnits(hFrom, nullptr, 0x0101), 0);
}

} // namespace
