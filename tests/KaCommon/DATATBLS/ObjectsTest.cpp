// The objects, object groups and shrines tables: frame counts in 1/256
// frames, the asserting accessors and the ones that answer null.
#include <gtest/gtest.h>

#include <memory>

#include "KaCommon/DATATBLS/Objects.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "support/DeathTests.h"
#include "support/BundledTables.h"

namespace
{

// Checks rows, bounds and release of the object tables against the bundled data. The fixture's
// tests share one loaded set and only read it, so their order does not matter. The last test
// stands outside the fixture because it must watch its own set being released.
class ObjectsTest : public ::testing::Test
{
protected:
    // Death tests run in a new copy of the program.
    katest::ThreadsafeDeathTests m_tDeathTests;

    static void SetUpTestSuite() { sm_pTables = std::make_unique<katest::BundledTables>(); }
    static void TearDownTestSuite() { sm_pTables.reset(); }
    // Static because the suite's set-up runs before a fixture object exists; a pointer, so that
    // loading waits until then.
    static inline std::unique_ptr<katest::BundledTables> sm_pTables;
};

TEST_F(ObjectsTest, FrameCountsAreHeldInSteps)
{
    const SOBJECTDATA* ptDoor = DataTablesGetObjectData(OBJECT_OAK_DOOR);
    EXPECT_STREQ(ptDoor->szName, "ObjOakDoor");
    EXPECT_STREQ(ptDoor->szToken, "D1");
    // 12 whole frames are held as 12 * 256 = 3072.
    EXPECT_EQ(ptDoor->nFrameCnt[3], 12 * 256);
    EXPECT_EQ(ptDoor->nFrameCnt[1], 8 * 256);
    EXPECT_EQ(ptDoor->nIsDoor, 1);
    EXPECT_EQ(ptDoor->nAutoMap, 310);
    EXPECT_EQ(DataTablesGetObjectData(OBJECT_WOODEN_CHEST)->nSizeX, 2);
    // The localised name is filled and terminated.
    EXPECT_EQ(ptDoor->wszName[OBJECT_NAME_SIZE - 1], 0);
}

TEST_F(ObjectsTest, ObjectAndShrineRowsOutsideTheTableEndTheProcess)
{
    // Rows run from 0 to the count less one, so the count itself is the first index outside.
    const int nObjects = sgtObjectDataTable.nObjectCount;
    const int nShrines = DataTablesGetShrineCount();
    // The text is matched against the failed assertion's output, so rewording that condition in
    // the accessor breaks this test.
    EXPECT_DEATH(DataTablesGetObjectData(nObjects), "nIndex < sgtObjectDataTable.nObjectCount");
    EXPECT_DEATH(DataTablesGetObjectData(-1), "nIndex >= 0");
    EXPECT_DEATH(DataTablesGetShrineData(nShrines), "nIndex < sgtShrineDataTable.nShrineCount");
    EXPECT_DEATH(DataTablesGetShrineData(-1), "nIndex >= 0");
    // The same two indices that end the process above give null here.
    EXPECT_EQ(DataTablesFindObjectData(nObjects), nullptr);
    EXPECT_EQ(DataTablesFindObjectData(-1), nullptr);
}

TEST_F(ObjectsTest, ObjectGroupsAndShrines)
{
    const SOBJECTGROUP* ptGroup = DataTablesGetObjGroup(0);
    ASSERT_NE(ptGroup, nullptr);
    EXPECT_EQ(ptGroup->nID[1], 6);
    EXPECT_EQ(ptGroup->nDensity[1], 4);
    EXPECT_EQ(ptGroup->nProb[0], 60);
    EXPECT_EQ(ptGroup->nShrines, 1);
    EXPECT_EQ(DataTablesGetObjGroup(3), nullptr);
    EXPECT_EQ(DataTablesGetObjGroup(-1), nullptr);
    // Fatal on a mismatch, as reading row 1 of a shorter table could end the whole process.
    ASSERT_EQ(DataTablesGetShrineCount(), 20);
    const SSHRINEDATA* ptShrine = DataTablesGetShrineData(1);
    EXPECT_EQ(ptShrine->nDurationInFrames, 2400);
    EXPECT_EQ(ptShrine->nResetTimeInMinutes, 2);
    EXPECT_STREQ(ptShrine->szViewName, "Vigor Shrine");
    EXPECT_STREQ(ptShrine->szNiftyPhrase, "You feel vigorous");
}

TEST(ObjectsFree, ShrineCountIsZeroAfterFreeAll)
{
    {
        katest::BundledTables tTables;
        EXPECT_GT(DataTablesGetShrineCount(), 0);
    }
    EXPECT_EQ(DataTablesGetShrineCount(), 0);
    EXPECT_EQ(sgtObjectDataTable.ptRows, nullptr);
    // Group 0 exists while the tables are loaded, so null here shows that the groups went too.
    EXPECT_EQ(DataTablesGetObjGroup(0), nullptr);
}

} // namespace
