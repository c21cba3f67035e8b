// Filling rooms with objects: which rooms are filled and counted, themes,
// the group draws, and what the placement functions place.
#include <gtest/gtest.h>

#include <climits>
#include <map>

#include "KaCommon/DATATBLS/Levels.h"
#include "KaCommon/DATATBLS/Objects.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/UNITS/Seed.h"
#include "KaGame/OBJECTS/ObjectServices.h"
#include "KaGame/UNIT/ServerUnitFixture.h"

// The file's own names, kept apart from other test files compiled in the same batch.
namespace ObjPopulateTestLocal
{

namespace
{

// Populates rooms from a level row and an object group that the fixture has reduced to a single
// certain choice, then counts what was placed by class. Each test changes one input, such as a
// probability, density, populate function or theme bit, and compares the counts, the room seed or
// the region's counters. Populate frees the objects after counting, but the room seed and the
// region counters carry on from call to call. Repeated calls on one room therefore give fresh
// draws, and tests that depend on the counters have to set them again.
constexpr int32_t kGroup = 1;

class ObjPopulateTest : public katest::ServerUnitFixture
{
protected:
    // The level, group and object rows are edited in the shared tables, so each is copied in the
    // initializer list before the body changes it.
    ObjPopulateTest()
        : ServerUnitFixture(2, 2, LEVEL_THORNFIELD), m_ptLevel(DataTablesGetLevelData(LEVEL_THORNFIELD)),
          m_tLevel(*m_ptLevel), m_ptGroup(const_cast<SOBJECTGROUP*>(DataTablesGetObjGroup(kGroup))),
          m_tGroup(*m_ptGroup), m_tTorch(sgtObjectDataTable.ptRows[OBJECT_TORCH]),
          m_tWell(sgtObjectDataTable.ptRows[OBJECT_WELL])
    {
        // Empties all group slots first, so that slot 0, filled below, is the sole source of
        // objects.
        for (int32_t nIndex = 0; nIndex < LEVEL_OBJECT_GROUPS; ++nIndex)
        {
            m_ptLevel->nObjGrp[nIndex] = 0;
            m_ptLevel->nObjPrb[nIndex] = 0;
        }
        m_ptLevel->nObjGrp[0] = kGroup;
        m_ptLevel->nObjPrb[0] = 100;
        m_ptLevel->nThemes = 0;
        *m_ptGroup = SOBJECTGROUP{};
        m_ptGroup->nID[0] = OBJECT_TORCH;
        m_ptGroup->nDensity[0] = 100;
        m_ptGroup->nProb[0] = 100;
        Row(OBJECT_TORCH).nPopulateFn = 3;
        // The well is prepared here but is not in the group; a test has to add it as a second
        // member.
        Row(OBJECT_WELL).nPopulateFn = 3;
    }
    ~ObjPopulateTest() override
    {
        *m_ptLevel = m_tLevel;
        *m_ptGroup = m_tGroup;
        Row(OBJECT_TORCH) = m_tTorch;
        Row(OBJECT_WELL) = m_tWell;
    }

    // Gives the live row by reference, so assigning to it edits the table itself, both for the
    // setup and for the restore.
    static SOBJECTDATA& Row(int32_t nClass) { return sgtObjectDataTable.ptRows[nClass]; }
    SOBJECTREGION* Region() { return ObjRgnGet(m_ptGame, LEVEL_THORNFIELD); }

    // Populates the room and answers the count of objects by class; the
    // objects are freed again so that every call finds the room empty.
    std::map<int32_t, int> Populate(size_t nRoom = 0)
    {
        ObjectPopulateRoom(m_ptGame, Room(nRoom));
        std::map<int32_t, int> tClasses;
        // Goes through the game's own lists of objects, not the room's, so objects that landed in
        // another room are counted as well.
        for (SUNIT* ptBucket : m_ptGame->ptUnitLists[UNIT_OBJECT])
        {
            for (SUNIT* ptUnit = ptBucket; ptUnit != nullptr; ptUnit = ptUnit->ptGameListNext)
            {
                ++tClasses[ptUnit->nClass];
            }
        }
        // Freed after the walk has ended, because the walk reads the next pointer from the units
        // themselves.
        ObjectFreeAll(m_ptGame);
        return tClasses;
    }

    SLEVELDATA* m_ptLevel;
    SLEVELDATA m_tLevel;
    SOBJECTGROUP* m_ptGroup;
    SOBJECTGROUP m_tGroup;
    SOBJECTDATA m_tTorch;
    SOBJECTDATA m_tWell;
};

TEST_F(ObjPopulateTest, ARoomOfTheLevelIsFilledAndCounted)
{
    EXPECT_GT(Populate()[OBJECT_TORCH], 0);
    EXPECT_EQ(Region()->nRoomsPopulated, 1);
    EXPECT_NE(Region()->nRoomsTotal, INT_MAX);
}

TEST_F(ObjPopulateTest, EveryGroupSlotTakesOneDrawOfTheRoomSeed)
{
    m_ptLevel->nObjGrp[0] = 0;
    // Copied before the room is populated, as populating moves the room's own seed.
    SSEED tExpected = Room()->tSeed;
    for (int nDraw = 0; nDraw < LEVEL_OBJECT_GROUPS; ++nDraw)
    {
        SeedNextRandom(&tExpected);
    }
    EXPECT_TRUE(Populate().empty());
    // Comparing both halves of the seed pins the exact number of draws: even slots without a group
    // take one, and nothing else draws.
    EXPECT_EQ(Room()->tSeed.dwLow, tExpected.dwLow);
    EXPECT_EQ(Room()->tSeed.dwHigh, tExpected.dwHigh);
}

TEST_F(ObjPopulateTest, ThemeOfBitZeroEmptiesSomeRoomsMoreLateInTheLevel)
{
    m_ptLevel->nThemes = 1;
    struct Case
    {
        int32_t nPopulatedBefore;
        int nLow;
        int nHigh;
    };
    // 400 rooms each: 12 % (48 expected) early, 22 % (88 expected) late.
    for (const Case tCase : {Case{0, 25, 75}, Case{900, 60, 120}})
    {
        int nEmpty = 0;
        for (int nRoom = 0; nRoom < 400; ++nRoom)
        {
            // Set again before each room, because populating raises the populated count. With 900
            // of 1000 rooms done the level counts as late, with 0 as early.
            Region()->nRoomsTotal = 1000;
            Region()->nRoomsPopulated = tCase.nPopulatedBefore;
            Region()->nGuaranteedShrines = 1;
            nEmpty += Populate().empty() ? 1 : 0;
        }
        // The seeds may give any count near the expected one, so the ranges are wide: 25 to 75
        // around 48, and 60 to 120 around 88.
        EXPECT_GE(nEmpty, tCase.nLow) << tCase.nPopulatedBefore;
        EXPECT_LE(nEmpty, tCase.nHigh) << tCase.nPopulatedBefore;
    }
}

TEST_F(ObjPopulateTest, GoreAboveTwoIsNeverPlacedAndPassesItsShare)
{
    m_ptGroup->nProb[0] = 50;
    m_ptGroup->nID[1] = OBJECT_WELL;
    m_ptGroup->nDensity[1] = 100;
    m_ptGroup->nProb[1] = 50;
    Row(OBJECT_TORCH).nGore = 3;
    for (int nRoom = 0; nRoom < 30; ++nRoom)
    {
        const std::map<int32_t, int> tClasses = Populate();
        EXPECT_EQ(tClasses.count(OBJECT_TORCH), 0u);
        // Each of the 30 rooms has wells. If the torch's half of the probability were lost instead
        // of passed on, about half the rooms would stay empty.
        EXPECT_GT(tClasses.count(OBJECT_WELL), 0u);
    }
}

TEST_F(ObjPopulateTest, FixedClustersPlaceOnlyTheirTwoClasses)
{
    Row(OBJECT_TORCH).nPopulateFn = 4;
    int nPlaced = 0;
    for (int nRoom = 0; nRoom < 20; ++nRoom)
    {
        for (const auto& [nClass, nCount] : Populate())
        {
            // The torch leads to this function through the group but is not placed itself; the
            // function brings its own two classes.
            EXPECT_TRUE(nClass == 7 || nClass == 11) << nClass;
            nPlaced += nCount;
        }
    }
    // Without this the test would also pass if no object were ever placed, since the inner loop
    // would have nothing to check.
    EXPECT_GT(nPlaced, 0);
}

TEST_F(ObjPopulateTest, DensityZeroPlacesNothingThroughCountedFunctions)
{
    m_ptGroup->nDensity[0] = 0;
    for (const uint8_t bFunction : {1, 3, 4, 5, 6, 9})
    {
        Row(OBJECT_TORCH).nPopulateFn = bFunction;
        for (int nRoom = 0; nRoom < 10; ++nRoom)
        {
            EXPECT_TRUE(Populate().empty()) << int(bFunction);
        }
    }
}

TEST_F(ObjPopulateTest, UnservedRowsAreSkipped)
{
    Row(OBJECT_TORCH).nPopulateFn = 10;
    EXPECT_TRUE(Populate().empty());
    // The previous value is put back before the next one is spoiled, so each empty result has a
    // single cause: the function, the density or the class number.
    Row(OBJECT_TORCH).nPopulateFn = 3;
    m_ptGroup->nDensity[0] = 200;
    EXPECT_TRUE(Populate().empty());
    m_ptGroup->nDensity[0] = 100;
    m_ptGroup->nID[0] = 100000;
    EXPECT_TRUE(Populate().empty());
}

class ObjPopulateTownTest : public katest::ServerUnitFixture
{
};

// Uses the base fixture with its defaults, where the region checked is that of level 1. Both the
// object lists and the populated count must stay untouched.
TEST_F(ObjPopulateTownTest, ATownRoomGetsNothingAndIsNotCounted)
{
    ObjectPopulateRoom(m_ptGame, Room());
    for (SUNIT* ptBucket : m_ptGame->ptUnitLists[UNIT_OBJECT])
    {
        EXPECT_EQ(ptBucket, nullptr);
    }
    EXPECT_EQ(ObjRgnGet(m_ptGame, 1)->nRoomsPopulated, 0);
}

} // namespace

} // namespace ObjPopulateTestLocal
