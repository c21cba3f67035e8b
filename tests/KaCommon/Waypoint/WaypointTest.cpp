// The waypoint history: the bytes of a new history, field addresses, the
// marker rules of load, save and free, refused saves, round trips, and the
// mapping between levels and waypoint numbers.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "KaCommon/DATATBLS/Levels.h"
#include "KaCommon/Waypoint/Waypoint.h"
#include "support/PoolLeak.h"
#include "support/TableFolder.h"

namespace
{

using SaveBytes = std::array<uint8_t, WAYPOINT_HISTORY_SIZE>;

// Bytes not named in the set stay zero, so each expected record lists only what differs from an
// empty one.
SaveBytes Bytes(std::initializer_list<std::pair<int, uint8_t>> tSet)
{
    SaveBytes abBytes{};
    for (const auto& [nByte, bValue] : tSet)
    {
        abBytes[static_cast<size_t>(nByte)] = bValue;
    }
    return abBytes;
}

// Each test gets a fresh history. TearDown frees it through WaypointFree, which ends the process
// on an unknown marker, so a test must leave an accepted marker behind.
class WaypointHistoryTest : public ::testing::Test
{
protected:
    void SetUp() override { m_pHistory = WaypointAlloc(m_hPool); }
    void TearDown() override { WaypointFree(m_hPool, m_pHistory); }

    // The const covers only the pointer: WaypointSave may rewrite the marker in the history
    // itself.
    SaveBytes Save() const
    {
        SaveBytes abBytes{};
        WaypointSave(m_pHistory, abBytes.data());
        return abBytes;
    }

    // Declared before m_hPool, whose initializer reads it; members initialize in declaration
    // order.
    katest::TestPool m_tPool{"waypoint test"};
    HPALUPOOL m_hPool = m_tPool.Get();
    SWAYPOINTHISTORY* m_pHistory = nullptr;
};

TEST_F(WaypointHistoryTest, ANewHistorySavesWithTheCurrentMarkerAndFieldZero)
{
    // Bytes 0 and 1 hold the marker word 0x0102, low byte first. Byte 2 is the low half of word 1,
    // where bit 0 is field 0.
    EXPECT_EQ(Save(), Bytes({{0, 0x02}, {1, 0x01}, {2, 0x01}}));
    EXPECT_NE(WaypointTest(m_pHistory, 0), 0u);
    EXPECT_EQ(WaypointTest(m_pHistory, 1), 0u);
}

TEST_F(WaypointHistoryTest, FieldWIsBitWModSixteenOfWordOnePlusWDivSixteen)
{
    // Field 17 is bit 1 of word 2, so byte 4 gets 0x02. Field 104 is bit 8 of word 7, which falls
    // in the high byte, so byte 15 gets 0x01.
    const struct
    {
        uint16_t wField;
        int nByte;
        uint8_t bValue;
    } kCases[] = {{17, 4, 0x02}, {111, 15, 0x80}, {16, 4, 0x01}, {9, 3, 0x02}, {104, 15, 0x01}};
    for (const auto& tCase : kCases)
    {
        // A history of its own for each case keeps the bits of earlier cases out of the
        // comparison.
        SWAYPOINTHISTORY* pHistory = WaypointAlloc(m_hPool);
        WaypointSet(pHistory, tCase.wField);
        SaveBytes abBytes{};
        WaypointSave(pHistory, abBytes.data());
        SaveBytes abExpected = Bytes({{0, 0x02}, {1, 0x01}, {2, 0x01}});
        abExpected[static_cast<size_t>(tCase.nByte)] |= tCase.bValue;
        EXPECT_EQ(abBytes, abExpected) << tCase.wField;
        EXPECT_NE(WaypointTest(pHistory, tCase.wField), 0u);
        WaypointFree(m_hPool, pHistory);
    }
}

TEST_F(WaypointHistoryTest, EmptyAndOlderRecordsStartOverWithFieldZero)
{
    const SaveBytes kNew = Bytes({{0, 0x02}, {1, 0x01}, {2, 0x01}});
    // Marker 0x101 with fields 20 and 111 set: the older form's fields are lost.
    for (const SaveBytes& abSave : {SaveBytes{}, Bytes({{0, 0x01}, {1, 0x01}, {4, 0x10}, {15, 0x80}})})
    {
        // A load that merged instead of replacing would leave this field behind as 0x04 in byte 8.
        WaypointSet(m_pHistory, 50);
        ASSERT_TRUE(WaypointLoad(m_pHistory, abSave.data()));
        EXPECT_EQ(Save(), kNew);
    }
}

TEST_F(WaypointHistoryTest, ACurrentRecordKeepsItsFieldsAndGetsFieldZero)
{
    // Fields 17 and 111 are set but field 0 is not, so bit 0 of byte 2 in the result can only come
    // from the load.
    const SaveBytes abSave = Bytes({{0, 0x02}, {1, 0x01}, {4, 0x02}, {15, 0x80}});
    ASSERT_TRUE(WaypointLoad(m_pHistory, abSave.data()));
    SaveBytes abExpected = abSave;
    abExpected[2] = 0x01;
    EXPECT_EQ(Save(), abExpected);
    EXPECT_NE(WaypointTest(m_pHistory, 17), 0u);
    EXPECT_NE(WaypointTest(m_pHistory, 111), 0u);
}

TEST_F(WaypointHistoryTest, SavingAnOlderHistoryWritesAndKeepsTheCurrentMarker)
{
    WaypointSet(m_pHistory, 33);
    // Unlike loading an older record, saving an older history in memory keeps its fields and only
    // raises the marker.
    m_pHistory->pHistory[0] = WAYPOINT_MARKER_OLD;
    const SaveBytes abBytes = Save();
    EXPECT_EQ(abBytes[0], 0x02);
    EXPECT_EQ(abBytes[1], 0x01);
    EXPECT_EQ(m_pHistory->pHistory[0], WAYPOINT_MARKER_CURRENT);
    EXPECT_NE(WaypointTest(m_pHistory, 33), 0u);
}

TEST_F(WaypointHistoryTest, AnUnknownMarkerIsALoadErrorThatLeavesTheHistory)
{
    WaypointSet(m_pHistory, 7);
    const SaveBytes abBefore = Save();
    // The markers are 0x0103, 0x0002, 0x0100 and 0xFFFF: one matching byte is not enough.
    for (const SaveBytes& abSave : {Bytes({{0, 0x03}, {1, 0x01}}), Bytes({{0, 0x02}}), Bytes({{1, 0x01}}),
                                    Bytes({{0, 0xFF}, {1, 0xFF}, {5, 0xFF}})})
    {
        EXPECT_FALSE(WaypointLoad(m_pHistory, abSave.data()));
        EXPECT_EQ(Save(), abBefore);
    }
    // A null record or history is a refused load, not a process exit as in WaypointTest.
    EXPECT_FALSE(WaypointLoad(m_pHistory, nullptr));
    EXPECT_FALSE(WaypointLoad(nullptr, abBefore.data()));
}

TEST_F(WaypointHistoryTest, SaveAndLoadRoundTrip)
{
    // The fields sit on word edges: 15 ends word 1, 16 starts word 2, and 111 is the last bit of
    // word 7.
    for (const uint16_t wField : {1, 15, 16, 47, 80, 111})
    {
        WaypointSet(m_pHistory, wField);
    }
    const SaveBytes abSaved = Save();
    SWAYPOINTHISTORY* pLoaded = WaypointAlloc(m_hPool);
    ASSERT_TRUE(WaypointLoad(pLoaded, abSaved.data()));
    for (uint16_t wField = 0; wField < MAX_WAYPOINT_FIELDS; ++wField)
    {
        // Compared as set or clear, since only zero or nonzero is relied on.
        EXPECT_EQ(WaypointTest(pLoaded, wField) != 0, WaypointTest(m_pHistory, wField) != 0) << wField;
    }
    SaveBytes abAgain{};
    WaypointSave(pLoaded, abAgain.data());
    EXPECT_EQ(abAgain, abSaved);
    WaypointFree(m_hPool, pLoaded);
}

TEST_F(WaypointHistoryTest, CallerErrorsEndTheProcess)
{
    // The statement runs in a child process, so this process and its history live on.
    EXPECT_EXIT(WaypointSet(m_pHistory, MAX_WAYPOINT_FIELDS), ::testing::ExitedWithCode(255),
                "wField < MAX_WAYPOINT_FIELDS");
    EXPECT_EXIT(WaypointTest(nullptr, 0), ::testing::ExitedWithCode(255), "pHistory != NULL");
    m_pHistory->pHistory[0] = 0x0103;
    EXPECT_EXIT(WaypointFree(m_hPool, m_pHistory), ::testing::ExitedWithCode(255),
                "pHistory\\[0\\] == 0 \\|\\| pHistory\\[0\\] == 0x101");
    // Without this, TearDown's WaypointFree would end the test process on marker 0x0103.
    m_pHistory->pHistory[0] = WAYPOINT_MARKER_CURRENT;
}

class WaypointLevelsTest : public katest::TableFolderTest
{
protected:
    void SetUp() override
    {
        TableFolderTest::SetUp();
        // Level 0 shares number 0 with level 1, level 2 has 255 for none, levels 3 and 4 share 5,
        // and level 5 is blank.
        WriteTable("levels", "Id\tWaypoint\n0\t0\n1\t0\n2\t255\n3\t5\n4\t5\n5\t\n");
        DataTablesSetCompileMode(0);
        DataTablesLoadLevels(nullptr);
        DataTablesSetCompileMode(1);
    }
    void TearDown() override { DataTablesFreeLevels(); }
};

TEST_F(WaypointLevelsTest, LevelsAndWaypointNumbersMapBothWays)
{
    // Level 0 is not found although its row says 0. Levels 6 and -1 lie outside the table.
    const struct
    {
        LEVELID eLevel;
        BOOL bFound;
        uint16_t wWaypoint;
    } kFromLevel[] = {{1, 1, 0}, {2, 0, 255}, {3, 1, 5}, {4, 1, 5}, {0, 0, 255}, {6, 0, 255}, {-1, 0, 255}};
    for (const auto& tCase : kFromLevel)
    {
        // The odd start value shows that a failed lookup still writes its output, here 255.
        uint16_t wWaypoint = 1234;
        EXPECT_EQ(WaypointGetFromLevel(tCase.eLevel, &wWaypoint), tCase.bFound) << tCase.eLevel;
        EXPECT_EQ(wWaypoint, tCase.wWaypoint) << tCase.eLevel;
    }
    // Number 5 gives level 3, the lower of the two that share it. 255 finds nothing although level
    // 2 carries it, and a failure writes level 0.
    const struct
    {
        uint16_t wWaypoint;
        BOOL bFound;
        LEVELID eLevel;
    } kToLevel[] = {{0, 1, 1}, {5, 1, 3}, {7, 0, 0}, {255, 0, 0}, {1000, 0, 0}};
    for (const auto& tCase : kToLevel)
    {
        LEVELID eLevel = 1234;
        EXPECT_EQ(WaypointGetLevel(tCase.wWaypoint, &eLevel), tCase.bFound) << tCase.wWaypoint;
        EXPECT_EQ(eLevel, tCase.eLevel) << tCase.wWaypoint;
    }
}

} // namespace
