// Unit finds: the filter flags, the search square and its near rooms, the
// growth of the found-unit array and the one-shot searches.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>

#include "KaCommon/COLLISN/Collision.h"
#include "KaCommon/DATATBLS/ExpField.h"
#include "KaCommon/UNITS/UnitFinds.h"
#include "support/DeathTests.h"
#include "support/BundledTables.h"
#include "support/KaWorld.h"
#include "tools/ExpField/ExpFieldWriter.h"

namespace
{

// Checks which units the search code picks out of a room: the filter with its type, life state,
// limit, callback and walk-path rules, and the searches that gather units into a growing array,
// into a caller's array or into a single result. The fixture loads the bundled tables once for the
// suite and gives a test its own 40 x 40 room, which the test fills with Place before it searches.
// A collecting search goes through UnitFindsInit, UnitFindsCollect and UnitFindsFree in that
// order. The test of near rooms builds its own two rooms, since it needs a neighbour.
constexpr int32_t kArrow = 0;      // a missile row without Explosion
constexpr int32_t kEmberBurst = 1; // a missile row with Explosion

class UnitFindsTest : public ::testing::Test
{
protected:
    // Death tests run in a new copy of the program.
    katest::ThreadsafeDeathTests m_tDeathTests;

    // The tables outlive the single test, so a change a test makes to them has to be undone before
    // it ends.
    static void SetUpTestSuite() { sm_pTables = std::make_unique<katest::BundledTables>(); }
    static void TearDownTestSuite() { sm_pTables.reset(); }

    // The units of the room that the filter accepts, in list order.
    std::vector<HUNIT> Accepted(SUNITFINDFILTER* ptFilter)
    {
        std::vector<HUNIT> vAccepted;
        for (SUNIT* ptUnit = m_tUnits.Room()->ptUnitFirst; ptUnit != nullptr; ptUnit = ptUnit->ptRoomNext)
        {
            // An accepted unit also raises ptFilter->nCount, so a second pass with the same filter
            // would go on from the old count.
            if (UnitFindsTestUnit(ptUnit, ptFilter))
            {
                vAccepted.push_back(ptUnit);
            }
        }
        return vAccepted;
    }

    static inline std::unique_ptr<katest::BundledTables> sm_pTables;
    katest::UnitsInRoom m_tUnits{"unit finds test", 0, 0, 40, 40};
};

TEST_F(UnitFindsTest, FilterFlagsSelectTypesAndLifeStates)
{
    // The source stands inside the radius but appears in none of the expected sets: the filter
    // leaves hSource out.
    const HUNIT hSource = m_tUnits.Place(UNIT_PLAYER, 0, 10, 10);
    const HUNIT hPlayer = m_tUnits.Place(UNIT_PLAYER, 0, 12, 11);
    // The last argument is the mode. Mode 17 makes a player count as dead and mode 12 a monster;
    // units placed without it count as living.
    const HUNIT hDeadPlayer = m_tUnits.Place(UNIT_PLAYER, 0, 9, 12, 17);
    m_tUnits.Place(UNIT_PLAYER, 0, 11, 10, 0); // dying: neither living nor dead
    m_tUnits.Place(UNIT_PLAYER, 0, 30, 30);    // outside the radius
    const HUNIT hMonster = m_tUnits.Place(UNIT_MONSTER, 0, 8, 8);
    const HUNIT hDeadMonster = m_tUnits.Place(UNIT_MONSTER, 0, 8, 9, 12);
    const HUNIT hObject = m_tUnits.Place(UNIT_OBJECT, 0, 13, 10);
    const HUNIT hArrow = m_tUnits.Place(UNIT_MISSILE, kArrow, 10, 13);
    m_tUnits.Place(UNIT_MISSILE, kEmberBurst, 10, 12);
    m_tUnits.Place(UNIT_MISSILE, 999, 10, 11); // a class outside the table
    const HUNIT hItem = m_tUnits.Place(UNIT_ITEM, 0, 7, 10);
    m_tUnits.Place(UNIT_TILE, 0, 10, 10);
    // These flags make the 0x80 and 0x400 cases below pick one unit each out of the five that 0x3B
    // alone accepts.
    hMonster->dwFlags |= UNITFLAG_FINDCLASSA;
    hItem->dwFlags |= UNITFLAG_FINDCLASSB;

    // The low bits choose types and the higher ones narrow the choice. 0x1 takes the living
    // player, and adding 0x1000 takes the dead one instead. 0x8 yields the arrow alone, because
    // the missile whose row has Explosion and the one outside the table are refused.
    const struct
    {
        uint32_t dwFlags;
        std::set<HUNIT> tAccepted;
    } atCases[] = {
        {0x1, {hPlayer}},
        {0x1001, {hDeadPlayer}},
        {0x2, {hMonster}},
        {0x1002, {hDeadMonster}},
        {0x6, {}}, // no monster is known undead
        {0x8, {hArrow}},
        {0x10, {hObject}},
        {0x20, {hItem}},
        {0x3F & ~0x4u, {hPlayer, hMonster, hObject, hArrow, hItem}},
        {0x3B | 0x80, {hMonster}},
        {0x3B | 0x400, {hItem}},
        {0x3B | 0x100, {hPlayer, hMonster, hObject, hArrow, hItem}}, // no room lies in town yet
        {0, {}},
    };
    for (const auto& tCase : atCases)
    {
        // A fresh filter per case starts nCount at 0, which the comparison with the list size
        // below relies on.
        SUNITFINDFILTER tFilter{};
        tFilter.dwFlags = tCase.dwFlags;
        tFilter.hSource = hSource;
        tFilter.nX = 10;
        tFilter.nY = 10;
        tFilter.nRadius = 5;
        const std::vector<HUNIT> vAccepted = Accepted(&tFilter);
        EXPECT_EQ(std::set<HUNIT>(vAccepted.begin(), vAccepted.end()), tCase.tAccepted)
            << std::hex << tCase.dwFlags;
        EXPECT_EQ(tFilter.nCount, static_cast<int32_t>(vAccepted.size())) << std::hex << tCase.dwFlags;
    }
    // Without a filter a unit is refused.
    EXPECT_EQ(UnitFindsTestUnit(hPlayer, nullptr), 0);
}

TEST_F(UnitFindsTest, LimitStopsAtTheMaximum)
{
    for (int nItem = 0; nItem < 6; ++nItem)
    {
        m_tUnits.Place(UNIT_ITEM, 0, 10 + nItem, 10);
    }
    SUNITFINDFILTER tFilter{};
    // 0x40 puts nMaximum in force. All six items lie within the radius, but from the fourth on the
    // filter refuses them, and nCount stays at 3.
    tFilter.dwFlags = 0x20 | 0x40;
    tFilter.nX = 10;
    tFilter.nY = 10;
    tFilter.nRadius = 10;
    tFilter.nMaximum = 3;
    EXPECT_EQ(Accepted(&tFilter).size(), 3u);
    EXPECT_EQ(tFilter.nCount, 3);
}

// A non-zero result refuses the unit, the opposite sense of sAcceptItems below.
BOOL sRejectItems(uint32_t, SUNITFINDFILTER*, HUNIT hUnit)
{
    return hUnit->eType == UNIT_ITEM ? 1 : 0;
}

TEST_F(UnitFindsTest, RejectTestRunsLast)
{
    const HUNIT hObject = m_tUnits.Place(UNIT_OBJECT, 0, 10, 10);
    m_tUnits.Place(UNIT_ITEM, 0, 11, 10);
    SUNITFINDFILTER tFilter{};
    // 0x30 lets objects and items through, and 0x800 turns on pfnReject, which then drops the
    // item.
    tFilter.dwFlags = 0x30 | 0x800;
    tFilter.nX = 10;
    tFilter.nY = 10;
    tFilter.nRadius = 5;
    tFilter.pfnReject = &sRejectItems;
    EXPECT_EQ(Accepted(&tFilter), std::vector<HUNIT>{hObject});
}

TEST_F(UnitFindsTest, WalkPathRejectsUnitsBehindBlockedSubtiles)
{
    std::vector<uint8_t> vImage = ExpFieldBuildImage(ExpFieldMakeCentred(21, 21));
    void* pImage = PaluAllocMemory(vImage.size(), __FILE__, __LINE__);
    std::copy(vImage.begin(), vImage.end(), static_cast<uint8_t*>(pImage));
    ASSERT_EQ(DataTablesInitExpField(pImage, static_cast<uint32_t>(vImage.size())), 1);
    // One mask per subtile, stored row by row: (12, 10) is entry 10 * 40 + 12 = 412.
    std::vector<uint16_t> vMasks(40 * 40, 0);
    SCOLLISIONMAP tMap{m_tUnits.Room()->tCoords, vMasks.data()};
    m_tUnits.Room()->ptCollisionMap = &tMap;
    SFIELDPOS* ptField = DataTablesAllocFieldPos();
    DataTablesSetFieldPos(ptField, 10, 10);

    const HUNIT hItem = m_tUnits.Place(UNIT_ITEM, 0, 15, 10);
    SUNITFINDFILTER tFilter{};
    tFilter.dwFlags = 0x20 | 0x200;
    tFilter.nX = 10;
    tFilter.nY = 10;
    tFilter.nRadius = 8;
    tFilter.ptField = ptField;
    vMasks[10 * 40 + 15] = 0x4; // the unit's own subtile is not tested
    EXPECT_EQ(UnitFindsTestUnit(hItem, &tFilter), 1);
    vMasks[10 * 40 + 12] = 0x1; // other bits do not block
    EXPECT_EQ(UnitFindsTestUnit(hItem, &tFilter), 1);
    // 0x5 holds the bit 0x4 as well as 0x1, and 0x4 is the one that blocks the path.
    vMasks[10 * 40 + 12] = 0x5;
    EXPECT_EQ(UnitFindsTestUnit(hItem, &tFilter), 0);

    // tMap and vMasks are locals of this test, so the room must let go of them before they go out
    // of scope.
    m_tUnits.Room()->ptCollisionMap = nullptr;
    DataTablesFreeFieldPos(ptField);
    DataTablesFreeExpField();
}

BOOL sAcceptItems(HUNIT hUnit, void*)
{
    return hUnit->eType == UNIT_ITEM ? 1 : 0;
}

TEST_F(UnitFindsTest, CollectionGrowsTheArrayBy15)
{
    for (int nItem = 0; nItem < 16; ++nItem)
    {
        // Eight items to a row keep the subtiles distinct: item 9 goes to (11, 11).
        m_tUnits.Place(UNIT_ITEM, 0, 10 + nItem % 8, 10 + nItem / 8);
    }
    m_tUnits.Place(UNIT_MONSTER, 0, 10, 10);
    SUNITFIND tFind{};
    // The sixteenth item no longer fits the starting array, so it grows once, to 30 entries.
    UnitFindsInit(m_tUnits.Pool(), &tFind, m_tUnits.Room(), 20, 20, 10, &sAcceptItems, nullptr);
    EXPECT_EQ(tFind.nCapacity, UNIT_FIND_ARRAY_SIZE);
    UnitFindsCollect(&tFind);
    EXPECT_EQ(tFind.nCount, 16);
    EXPECT_EQ(tFind.nCapacity, 30);
    // The set has 16 members only if growing kept the earlier entries and no unit was stored
    // twice.
    EXPECT_EQ(std::set<HUNIT>(tFind.phUnitsArray, tFind.phUnitsArray + tFind.nCount).size(), 16u);

    // Without a test of its own the search runs the filter given as its data.
    SUNITFINDFILTER tFilter{};
    tFilter.dwFlags = 0x2;
    tFilter.nX = 10;
    tFilter.nY = 10;
    tFilter.nRadius = 3;
    tFind.pfnUnitTest = nullptr;
    tFind.pData = &tFilter;
    // A second run on the same search starts its count again: the result is the monster alone, not
    // 17 units.
    UnitFindsCollect(&tFind);
    EXPECT_EQ(tFind.nCount, 1);
    UnitFindsFree(&tFind);
    EXPECT_EQ(tFind.phUnitsArray, nullptr);
    UnitFindsFree(&tFind);
    UnitFindsFree(nullptr);
}

int sgnTested = 0;
BOOL sCountCalls(HUNIT, void*)
{
    // Returning 0 keeps the unit out of the array, so the counter shows how many units were
    // tested, not how many were found.
    ++sgnTested;
    return 0;
}

TEST(UnitFindsRooms, ASquareThatReachesTheBorderSearchesTheNearRooms)
{
    katest::UnitsInRoom tUnits("unit finds rooms", 0, 0, 20, 20);
    SROOM tOther{};
    tOther.tCoords = SCOORDS{20, 0, 20, 20, 4, 0, 4, 4};
    std::array<HROOM, 2> aphNear = {tUnits.Room(), &tOther};
    tUnits.Room()->pptRoomsNear = aphNear.data();
    tUnits.Room()->nRoomsNear = 2;
    tUnits.Place(UNIT_ITEM, 0, 10, 10);
    tUnits.PlaceIn(&tOther, UNIT_ITEM, 0, 25, 10);

    // The room covers x from 0 to 19. Range 9 ends at 19 and stays inside; range 10 reaches 20 and
    // brings in the near rooms. The item at (25, 10) is tested although it lies outside that
    // square, so the square chooses rooms, not units.
    const struct
    {
        int32_t nRange;
        int nTested;
    } atCases[] = {{9, 1}, {10, 2}, {0, 1}};
    for (const auto& tCase : atCases)
    {
        SUNITFIND tFind{};
        UnitFindsInit(tUnits.Pool(), &tFind, tUnits.Room(), 10, 10, tCase.nRange, &sCountCalls, nullptr);
        sgnTested = 0;
        UnitFindsCollect(&tFind);
        EXPECT_EQ(sgnTested, tCase.nTested) << tCase.nRange;
        UnitFindsFree(&tFind);
    }
    const HUNIT hInOther = tOther.ptUnitFirst;
    EXPECT_EQ(UnitFindsFindInNearRooms(tUnits.Room(), UNIT_ITEM, hInOther->dwUnitId), hInOther);
    EXPECT_EQ(UnitFindsFindInNearRooms(tUnits.Room(), UNIT_MONSTER, hInOther->dwUnitId), nullptr);
    // The near rooms looked through are those of the second unit's room, so swapping the arguments
    // can change the answer.
    EXPECT_EQ(UnitFindsIsInNearRoom(hInOther, tUnits.Room()->ptUnitFirst), 1);
    // The other room lists no near rooms of its own.
    EXPECT_EQ(UnitFindsIsInNearRoom(tUnits.Room()->ptUnitFirst, hInOther), 0);
    tOther.ptUnitFirst = nullptr;
}

TEST_F(UnitFindsTest, CollectInRoomFillsAtMostTheCallersArray)
{
    for (int nItem = 0; nItem < 20; ++nItem)
    {
        m_tUnits.Place(UNIT_ITEM, 0, nItem, 0);
    }
    // The extra entry stays null if nothing is written past UNIT_FIND_ARRAY_SIZE, although 20
    // items match.
    std::array<HUNIT, UNIT_FIND_ARRAY_SIZE + 1> aphUnits{};
    EXPECT_EQ(UnitFindsCollectInRoom(m_tUnits.Room(), aphUnits.data(), &sAcceptItems, nullptr),
              UNIT_FIND_ARRAY_SIZE);
    EXPECT_EQ(aphUnits[UNIT_FIND_ARRAY_SIZE], nullptr);
    // Here a missing test ends the process, whereas UnitFindsCollect falls back to the filter in
    // pData.
    EXPECT_DEATH(UnitFindsCollectInRoom(m_tUnits.Room(), aphUnits.data(), nullptr, nullptr), "pfnUnitTest");
}

TEST_F(UnitFindsTest, NearUnitIsTheClosestAcceptedWithinRange)
{
    const HUNIT hSearcher = m_tUnits.Place(UNIT_PLAYER, 0, 0, 0);
    m_tUnits.Place(UNIT_ITEM, 0, 20, 20);
    const HUNIT hNear = m_tUnits.Place(UNIT_ITEM, 0, 12, 10);
    m_tUnits.Place(UNIT_MONSTER, 0, 10, 10);
    // The monster on the point itself is nearer but refused. The item is 2 subtiles away: range 1
    // misses it and 3 finds it, while range 0 does not confine the search to the point.
    EXPECT_EQ(UnitFindsNearUnit(hSearcher, 10, 10, 0, &sAcceptItems), hNear);
    EXPECT_EQ(UnitFindsNearUnit(hSearcher, 10, 10, 1, &sAcceptItems), nullptr);
    EXPECT_EQ(UnitFindsNearUnit(hSearcher, 10, 10, 3, &sAcceptItems), hNear);
}

} // namespace
