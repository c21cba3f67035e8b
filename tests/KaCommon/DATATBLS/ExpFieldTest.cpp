// The walk field: the centre, stepping, the path test, and the files that
// are refused.
#include <gtest/gtest.h>

#include <vector>

#include "KaCommon/COLLISN/Collision.h"
#include "KaCommon/DATATBLS/ExpField.h"
#include "support/TestSupport.h"
#include "tools/ExpField/ExpFieldWriter.h"

namespace
{

// A copy of an image in a general-heap block, as the loader hands it over.
void* sHeapImage(const std::vector<uint8_t>& vImage)
{
    // An empty image still gets a block of one byte, so there is a block to hand over, while sInit
    // passes the true length 0.
    void* pImage = PaluAllocMemory(vImage.size() > 0 ? vImage.size() : 1, __FILE__, __LINE__);
    std::copy(vImage.begin(), vImage.end(), static_cast<uint8_t*>(pImage));
    return pImage;
}

int32_t sInit(const std::vector<uint8_t>& vImage)
{
    // The result is 1 when the field is accepted and 0 when it is refused. No pointer to the block
    // is kept here, so the tests neither read nor free it afterwards.
    return DataTablesInitExpField(sHeapImage(vImage), static_cast<uint32_t>(vImage.size()));
}

class ExpFieldTest : public ::testing::Test
{
protected:
    void SetUp() override { m_tField = DataTablesAllocFieldPos(); }
    void TearDown() override
    {
        // The position was allocated in SetUp and is freed here. The field is global, so it is
        // released after each test; a test that has already freed it does no harm, since a second
        // call is allowed.
        DataTablesFreeFieldPos(m_tField);
        DataTablesFreeExpField();
    }

    SFIELDPOS* m_tField = nullptr;
    katest::LogCapture m_tLog;
};

TEST_F(ExpFieldTest, TheCentreOfAFullSizeFieldIsItsMiddleCell)
{
    ASSERT_EQ(sInit(ExpFieldBuildImage(ExpFieldMakeCentred(256, 256))), 1);
    int32_t nColumn = 0;
    int32_t nRow = 0;
    // The middle is the size divided by two, rounded down: 256 gives 128, and the 7 x 5 field of
    // the next test gives (3, 2).
    EXPECT_EQ(DataTablesGetExpFieldCentre(&nColumn, &nRow), 128);
    EXPECT_EQ(nColumn, 128);
    EXPECT_EQ(nRow, 128);
    EXPECT_EQ(DataTablesGetExpFieldWidth(), 256);
    EXPECT_EQ(DataTablesGetExpFieldHeight(), 256);

    // This lays the centre cell on (1000, 2000); other coordinates are read relative to that
    // point.
    DataTablesSetFieldPos(m_tField, 1000, 2000);
    EXPECT_EQ(DataTablesGetExpFieldCell(m_tField, 1000, 2000), EXPFIELD_CENTRE);
    // A neighbour steps onto the centre, and the walk ends there.
    int32_t nX = 1001;
    int32_t nY = 1999;
    // The start is one off in both x and y and a single call corrects both, so a step can be
    // diagonal. The result 0 tells that the walk has ended.
    EXPECT_EQ(DataTablesStepExpField(m_tField, &nX, &nY), 0);
    EXPECT_EQ(nX, 1000);
    EXPECT_EQ(nY, 2000);
}

TEST_F(ExpFieldTest, AnyWidthIsAddressedRowByRow)
{
    // 7 x 5: the centre is (3, 2); every walk reaches the field position.
    ASSERT_EQ(sInit(ExpFieldBuildImage(ExpFieldMakeCentred(7, 5))), 1);
    // With centre cell (3, 2) on (50, 50), the grid covers x 47 to 53 and y 48 to 52. The loops
    // below visit exactly these 35 cells.
    DataTablesSetFieldPos(m_tField, 50, 50);
    for (int32_t nStartY = 48; nStartY <= 52; ++nStartY)
    {
        for (int32_t nStartX = 47; nStartX <= 53; ++nStartX)
        {
            int32_t nX = nStartX;
            int32_t nY = nStartY;
            int nSteps = 0;
            // The limit of 10 keeps a wrong field from hanging the test. No start is more than
            // three columns or two rows from the centre.
            while ((nX != 50 || nY != 50) && nSteps < 10)
            {
                DataTablesStepExpField(m_tField, &nX, &nY);
                ++nSteps;
            }
            EXPECT_EQ(nX, 50) << nStartX << "," << nStartY;
            EXPECT_EQ(nY, 50) << nStartX << "," << nStartY;
        }
    }
    // Outside the grid the walk ends where it is.
    int32_t nX = 60;
    int32_t nY = 50;
    // x = 60 lies ten columns from the centre, far past the grid's edge. Such a cell reads as
    // EXPFIELD_CENTRE, so a result of 0 does not by itself mean that the field position was
    // reached.
    EXPECT_EQ(DataTablesStepExpField(m_tField, &nX, &nY), 0);
    EXPECT_EQ(nX, 60);
    EXPECT_EQ(DataTablesGetExpFieldCell(m_tField, 60, 50), EXPFIELD_CENTRE);
}

TEST_F(ExpFieldTest, MalformedFilesAreRefusedAndLeaveNoField)
{
    std::vector<uint8_t> vWide = ExpFieldBuildImage(ExpFieldMakeCentred(4, 4));
    vWide[6] = 5; // the width says 5 while the file holds 4 x 4 cells
    std::vector<uint8_t> vNegative = ExpFieldBuildImage(ExpFieldMakeCentred(4, 4));
    // Bytes 2 to 5 hold the height, and with all four at 0xFF it reads as -1.
    vNegative[2] = 0xFF;
    vNegative[3] = 0xFF;
    vNegative[4] = 0xFF;
    vNegative[5] = 0xFF;
    std::vector<uint8_t> vLong = ExpFieldBuildImage(ExpFieldMakeCentred(4, 4));
    // The sizes still say 4 x 4, so one byte too many is enough for a refusal: the length must
    // match exactly.
    vLong.push_back(8);
    std::vector<uint8_t> vBadCell = ExpFieldBuildImage(ExpFieldMakeCentred(4, 4));
    // The cells start at byte 10, after the sizes, so this changes the first cell to a value that
    // is no direction.
    vBadCell[10] = 9;
    // Two cells that lead to each other: a walk that never ends.
    SEXPFIELDGRID tLoop = ExpFieldMakeCentred(4, 4);
    // Cells are stored row by row, so these are the first two of the top row: 2 leads to the next
    // column and 6 leads back.
    tLoop.vCells[0] = 2;
    tLoop.vCells[1] = 6;
    const struct
    {
        const char* szName;
        std::vector<uint8_t> vImage;
        EXPFIELDCHECK eCheck;
    } atCases[] = {
        {"short", {0, 0, 1, 0}, EXPFIELD_TOO_SHORT},
        {"wider than the file", vWide, EXPFIELD_BAD_SIZES},
        {"negative height", vNegative, EXPFIELD_BAD_SIZES},
        {"longer than its sizes", vLong, EXPFIELD_BAD_SIZES},
        {"cell 9", vBadCell, EXPFIELD_BAD_DIRECTION},
        {"loop", ExpFieldBuildImage(tLoop), EXPFIELD_LOOPS},
    };
    for (const auto& tCase : atCases)
    {
        // A good 3 x 3 field is loaded before each case. Without it, the zero sizes checked below
        // would not show that a refused file also removes the field that was there.
        ASSERT_EQ(sInit(ExpFieldBuildImage(ExpFieldMakeCentred(3, 3))), 1);
        m_tLog.Clear();
        // The check reads the plain bytes and names the reason, while sInit only reports failure.
        // Both are run on the same image so that they must agree.
        EXPECT_EQ(DataTablesCheckExpField(tCase.vImage.data(), static_cast<uint32_t>(tCase.vImage.size())),
                  tCase.eCheck)
            << tCase.szName;
        EXPECT_EQ(sInit(tCase.vImage), 0) << tCase.szName;
        EXPECT_EQ(m_tLog.Count("Walk field refused"), 1u) << tCase.szName;
        EXPECT_EQ(DataTablesGetExpFieldWidth(), 0) << tCase.szName;
        EXPECT_EQ(DataTablesGetExpFieldHeight(), 0) << tCase.szName;
    }
}

TEST_F(ExpFieldTest, FreeingTwiceLeavesEverySizeZero)
{
    ASSERT_EQ(sInit(ExpFieldBuildImage(ExpFieldMakeCentred(5, 5))), 1);
    EXPECT_EQ(DataTablesFreeExpField(), 1);
    EXPECT_EQ(DataTablesFreeExpField(), 1);
    // Starting from -1 shows that the centre function writes zeros when there is no field, instead
    // of leaving its outputs alone.
    int32_t nColumn = -1;
    int32_t nRow = -1;
    EXPECT_EQ(DataTablesGetExpFieldCentre(&nColumn, &nRow), 0);
    EXPECT_EQ(nColumn + nRow + DataTablesGetExpFieldWidth() + DataTablesGetExpFieldHeight(), 0);
}

TEST_F(ExpFieldTest, PathTestStopsAtTheFirstBlockedSubtile)
{
    // The centre of 21 x 21 is (10, 10), and the field is placed at (10, 10) below, so cells and
    // subtiles have the same coordinates.
    ASSERT_EQ(sInit(ExpFieldBuildImage(ExpFieldMakeCentred(21, 21))), 1);
    SROOM tRoom{};
    tRoom.tCoords = SCOORDS{0, 0, 20, 20, 0, 0, 4, 4};
    HROOM hNear = &tRoom;
    // The room is the only entry in its own list of near rooms. The list points at the local
    // hNear, which has to outlive the calls.
    tRoom.pptRoomsNear = &hNear;
    tRoom.nRoomsNear = 1;
    std::vector<uint16_t> vMasks(20 * 20, 0);
    // The map points at the vector's storage, so masks changed later take effect at once. The
    // vector must not be resized after this.
    SCOLLISIONMAP tMap{tRoom.tCoords, vMasks.data()};
    tRoom.ptCollisionMap = &tMap;
    DataTablesSetFieldPos(m_tField, 10, 10);

    EXPECT_EQ(DataTablesTestExpFieldPath(m_tField, nullptr, 15, 10, 0x4), 0);
    EXPECT_EQ(DataTablesTestExpFieldPath(m_tField, &tRoom, 15, 10, 0x4), 0);
    // Masks are indexed as y * 20 + x, so this is subtile (12, 10).
    vMasks[10 * 20 + 12] = 0x4; // on the way from (15, 10) to the centre
    EXPECT_EQ(DataTablesTestExpFieldPath(m_tField, &tRoom, 15, 10, 0x4), 1);
    // The subtile carries only bit 0x4, so testing for 0x1 finds the same way open. The walk from
    // (10, 15) in the next check does not pass it at all.
    EXPECT_EQ(DataTablesTestExpFieldPath(m_tField, &tRoom, 15, 10, 0x1), 0);
    EXPECT_EQ(DataTablesTestExpFieldPath(m_tField, &tRoom, 10, 15, 0x4), 0);
    // The centre itself is never tested; a walk that starts there tests its start only.
    vMasks[10 * 20 + 10] = 0x4;
    EXPECT_EQ(DataTablesTestExpFieldPath(m_tField, &tRoom, 10, 14, 0x4), 0);
    EXPECT_EQ(DataTablesTestExpFieldPath(m_tField, &tRoom, 10, 10, 0x4), 1);
}

} // namespace
