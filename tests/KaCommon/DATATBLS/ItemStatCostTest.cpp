// The item stat cost table: op relations in both directions, the limits of
// their lists, the refusal of cycles, the description order, the parameter
// shift and the bundled table.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "KaCommon/DATATBLS/ItemStatCost.h"
#include "support/TableFolder.h"
#include "support/TestSupport.h"

// The file's own names, kept apart from other test files compiled in the same batch.
namespace ItemStatCostTestLocal
{

namespace
{

// Writes small stat tables from SROW lists, loads them and checks what the load derives from the
// cells: op entries, base lists, flags, the description order and the parameter mask.
// LoadBothModes is the path most tests take. It loads from text, which also writes the compiled
// file, runs the check, frees the table, then does the same from the compiled file alone. Checks
// read the global table through Row, so they are valid only between a load and its free. The cycle
// test loads in child processes instead, because a refused table ends the process.
constexpr const char* kTablePath = "DATA/GLOBAL/EXCEL/itemstatcost.txt";

// One row of a test table; empty texts are empty cells.
struct SROW
{
    // The name other rows use in their op cells. With a default on every member, a test can name
    // just the cells it cares about, in the order they are declared here.
    std::string sName{};
    int nOp = 0;
    int nOpParam = 0;
    std::string sOpBase{};
    std::string sOpStat1{};
    std::string sOpStat2{};
    std::string sOpStat3{};
    int nDescFunc = 0;
    int nDescPriority = 0;
    // Read from row 0 alone, where it sets the width of the stat parameter.
    int nStuff = 0;
};

// The cells must follow the order of the header line. Numbers are written even when they are 0,
// while empty strings leave their cells empty.
std::string sTableText(const std::vector<SROW>& vRows)
{
    std::string sText =
        "stat\top\top param\top base\top stat1\top stat2\top stat3\tdescfunc\tdescpriority\tstuff\n";
    for (const SROW& tRow : vRows)
    {
        sText += tRow.sName + "\t" + std::to_string(tRow.nOp) + "\t" + std::to_string(tRow.nOpParam) + "\t" +
                 tRow.sOpBase + "\t" + tRow.sOpStat1 + "\t" + tRow.sOpStat2 + "\t" + tRow.sOpStat3 + "\t" +
                 std::to_string(tRow.nDescFunc) + "\t" + std::to_string(tRow.nDescPriority) + "\t" +
                 std::to_string(tRow.nStuff) + "\n";
    }
    return sText;
}

// Rows "s0" .. "s<n-1>" without ops.
std::vector<SROW> sPlainRows(int nRows)
{
    // The row number is also the stat number, so a cell saying "s30" refers to Row(30).
    std::vector<SROW> vRows(static_cast<size_t>(nRows));
    for (int nRow = 0; nRow < nRows; ++nRow)
    {
        vRows[static_cast<size_t>(nRow)].sName = "s" + std::to_string(nRow);
    }
    return vRows;
}

bool sBaseListIs(const SSTATSDESC& tRow, const std::vector<uint16_t>& vExpected)
{
    for (int nEntry = 0; nEntry < STATSDESC_BASE_LIST_SIZE; ++nEntry)
    {
        // Entries past the expected ones must hold STATSDESC_NO_STAT, so a surplus stat in the
        // list fails the comparison as well as a missing one.
        const uint16_t wExpected = static_cast<size_t>(nEntry) < vExpected.size()
                                       ? vExpected[static_cast<size_t>(nEntry)]
                                       : STATSDESC_NO_STAT;
        if (tRow.awBaseList[nEntry] != wExpected)
        {
            return false;
        }
    }
    return true;
}

class ItemStatCostTest : public katest::TableFolderTest
{
protected:
    void TearDown() override
    {
        // Runs even when LoadBothModes has already freed the table or nothing was loaded in this
        // process, so the free has to accept an empty table.
        DataTablesFreeItemStatCost();
        DataTablesSetCompileMode(1);
    }

    void WriteTable(const std::vector<SROW>& vRows) { m_tData.Write(kTablePath, sTableText(vRows)); }

    // Translates the table and loads it (compile mode), then loads the
    // compiled form alone (normal mode); the check runs after each load.
    template <typename CHECK> void LoadBothModes(CHECK&& fnCheck)
    {
        // Mode 0 must come first, because it writes the compiled file that mode 1 loads.
        for (const int bNormal : {0, 1})
        {
            SCOPED_TRACE(bNormal ? "normal mode" : "compile mode");
            DataTablesSetCompileMode(bNormal);
            // Cleared before each load, so the message counts in a check belong to that load
            // alone.
            m_tLog.Clear();
            DataTablesLoadItemStatCost(nullptr);
            // The check is told true in compile mode, the reverse of bNormal. An ASSERT that fails
            // inside it returns from the check only, so the table is still freed and the other
            // mode still runs.
            fnCheck(bNormal == 0);
            DataTablesFreeItemStatCost();
        }
    }

    static const SSTATSDESC& Row(int nStat) { return sgtDataTables.ptStatsDesc[nStat]; }
};

TEST_F(ItemStatCostTest, OpRelationsAreStoredOnBothSides)
{
    std::vector<SROW> vRows = sPlainRows(41);
    // Stat 20: op 2 with base 30 feeds 40; the empty second op stat ends the list.
    vRows[20] = {
        .sName = "s20", .nOp = 2, .nOpParam = 5, .sOpBase = "s30", .sOpStat1 = "s40", .sOpStat3 = "s39"};
    // Rows 21 and 22 share op 4 and differ in the op base, so the flag checked below must come
    // from the base.
    vRows[21] = {.sName = "s21", .nOp = 4, .sOpBase = "s12"};
    vRows[22] = {.sName = "s22", .nOp = 4};
    // Op 15 is out of range although its base and target are valid stats, so nothing but the op
    // number can cause the relation to be dropped.
    vRows[23] = {.sName = "s23", .nOp = 15, .sOpBase = "s31", .sOpStat1 = "s32"};
    // Stats 7, 9 and 11 are the maximum life, mana and stamina pools; stat 33 in row 27 is an
    // ordinary stat for comparison.
    vRows[24] = {.sName = "s24", .nOp = 1, .sOpStat1 = "s7"};
    vRows[25] = {.sName = "s25", .nOp = 1, .sOpStat1 = "s9"};
    vRows[26] = {.sName = "s26", .nOp = 1, .sOpStat1 = "s11"};
    vRows[27] = {.sName = "s27", .nOp = 1, .sOpStat1 = "s33"};
    WriteTable(vRows);

    LoadBothModes(
        [](bool)
        {
            ASSERT_EQ(sgtDataTables.nNumStats, 41);
            // The relation is kept on the far side too: the base lists the stats that depend on
            // it, so a change of stat 30 leads to stat 20.
            EXPECT_TRUE(sBaseListIs(Row(30), {20}));
            EXPECT_EQ(Row(30).bInOp, 1);
            // The source and its base both carry bInOp, while bOpTarget belongs to the stat that
            // is fed.
            EXPECT_EQ(Row(20).bInOp, 1);
            EXPECT_EQ(Row(20).bOpTarget, 0);
            // The target stores where its value comes from: source 20, base 30, and the op with
            // its parameter.
            const SSTATOPENTRY& tEntry = Row(40).atOpEntries[0];
            EXPECT_EQ(tEntry.wOpBase, 30);
            EXPECT_EQ(tEntry.wStat, 20);
            EXPECT_EQ(tEntry.nOp, 2);
            EXPECT_EQ(tEntry.nOpParam, 5);
            // Op 0 marks the first free entry and so the end of the list.
            EXPECT_EQ(Row(40).atOpEntries[1].nOp, 0);
            EXPECT_EQ(Row(40).bOpTarget, 1);
            EXPECT_EQ(Row(39).bOpTarget, 0);
            // Op 4 marks its row only with a valid op base.
            EXPECT_EQ(Row(21).bOpBaseOfUnit, 1);
            EXPECT_EQ(Row(22).bOpBaseOfUnit, 0);
            EXPECT_EQ(Row(20).bOpBaseOfUnit, 0);
            // An op outside 1..13 becomes 0 and relates nothing.
            EXPECT_EQ(Row(23).nOp, 0);
            EXPECT_EQ(Row(23).bInOp, 0);
            EXPECT_TRUE(sBaseListIs(Row(31), {}));
            EXPECT_EQ(Row(32).bOpTarget, 0);
            // The source of an op on a maximum pool gains the derived flag bits.
            const struct
            {
                int nStat;
                uint32_t dwBits;
            } kPoolCases[] = {
                {24, STATSDESCFLAG_OPMAXPOOL | STATSDESCFLAG_OPMAXLIFE},
                {25, STATSDESCFLAG_OPMAXPOOL | STATSDESCFLAG_OPMAXMANA},
                {26, STATSDESCFLAG_OPMAXPOOL | STATSDESCFLAG_OPMAXSTAMINA},
                {27, 0},
                {20, 0},
            };
            for (const auto& tCase : kPoolCases)
            {
                // Masked to the derived bits, so other flags in the row do not matter.
                EXPECT_EQ(Row(tCase.nStat).dwFlags & STATSDESCFLAG_DERIVED, tCase.dwBits) << tCase.nStat;
            }
        });
}

TEST_F(ItemStatCostTest, FullListsDropTheRelationAndReportInCompileMode)
{
    // 65 stats share one op base, the first 17 of them feed one target.
    std::vector<SROW> vRows = {{.sName = "base"}};
    // Row 0 is the base, rows 1 to 65 are the sources and row 66 is the target. One source too
    // many reaches the base list of 64, and one too many the target's 16 entries.
    for (int nStat = 1; nStat <= 65; ++nStat)
    {
        vRows.push_back({.sName = "s" + std::to_string(nStat),
                         .nOp = 1,
                         .sOpBase = "base",
                         .sOpStat1 = nStat <= 17 ? "target" : ""});
    }
    // Added last, so the sources name a stat that stands further down; names must be resolved
    // whatever the row order.
    vRows.push_back({.sName = "target"});
    WriteTable(vRows);

    LoadBothModes(
        [this](bool bCompile)
        {
            std::vector<uint16_t> vDependents;
            // The list fills in row order, so stats 1 to 64 are kept and stat 65 is the one
            // dropped.
            for (uint16_t wStat = 1; wStat <= 64; ++wStat)
            {
                vDependents.push_back(wStat);
            }
            EXPECT_TRUE(sBaseListIs(Row(0), vDependents));
            const SSTATSDESC& tTarget = Row(66);
            for (int nEntry = 0; nEntry < STATSDESC_OP_ENTRIES; ++nEntry)
            {
                // Sources 1 to 16 fill entries 0 to 15, and stat 17 finds no room.
                EXPECT_EQ(tTarget.atOpEntries[nEntry].wStat, nEntry + 1);
            }
            // The seventeenth source keeps its own mark although its op was dropped.
            EXPECT_EQ(Row(17).bInOp, 1);
            // The normal load drops the same relations without a word.
            const size_t nExpected = bCompile ? 1u : 0u;
            EXPECT_EQ(m_tLog.Count("Error: greater than 16 ops applied to target target"), nExpected);
            EXPECT_EQ(m_tLog.Count("Error: greater than 64 ops applied to target base"), nExpected);
            // The total shows that nothing else overflowed: one message for the target and one for
            // the base.
            EXPECT_EQ(m_tLog.Count("Error: greater than"), 2 * nExpected);
        });
}

TEST_F(ItemStatCostTest, DescriptionOrderFollowsPriority)
{
    // "hidden" has the lowest priority but no description function, so it must be missing from the
    // order, not come first.
    WriteTable({
        {.sName = "hidden", .nDescPriority = -9},
        {.sName = "five", .nDescFunc = 1, .nDescPriority = 5},
        {.sName = "one", .nDescFunc = 2, .nDescPriority = 1},
        {.sName = "three", .nDescFunc = 1, .nDescPriority = 3},
        {.sName = "negative", .nDescFunc = 1, .nDescPriority = -2},
        {.sName = "also three", .nDescFunc = 1, .nDescPriority = 3},
    });
    LoadBothModes(
        [](bool)
        {
            // Lowest priority first: -2, 1, 3, 3, 5. The two stats with priority 3 stay in row
            // order, row 3 before row 5.
            const std::vector<int> vExpected = {4, 2, 3, 5, 1};
            ASSERT_EQ(sgtDataTables.nStatsDescOrder, static_cast<int32_t>(vExpected.size()));
            for (size_t nIndex = 0; nIndex < vExpected.size(); ++nIndex)
            {
                EXPECT_EQ(sgtDataTables.pwStatsDescOrder[nIndex], vExpected[nIndex]) << nIndex;
                EXPECT_EQ(DataTablesGetStatsDescOrder(static_cast<int>(nIndex)), vExpected[nIndex]);
            }
        });
}

TEST_F(ItemStatCostTest, ParameterShiftComesFromRowZero)
{
    const struct
    {
        int nStuff;
        int32_t nBits;
        // The mask is (1 << bits) - 1, so 8 bits give 255 and 6 bits give 63. The values 1 and 8
        // are taken as they are, while 0, 9 and -3 fall back to 6 bits.
        uint32_t dwMask;
    } kCases[] = {{0, 6, 63}, {8, 8, 255}, {9, 6, 63}, {1, 1, 1}, {-3, 6, 63}};
    for (const auto& tCase : kCases)
    {
        SCOPED_TRACE(tCase.nStuff);
        // The second row asks for 3 bits, which would give the mask 7; as no case expects that, a
        // load that read any row but the first would fail.
        WriteTable({{.sName = "first", .nStuff = tCase.nStuff}, {.sName = "second", .nStuff = 3}});
        LoadBothModes(
            [&tCase](bool)
            {
                EXPECT_EQ(sgtDataTables.nStatParamBits, tCase.nBits);
                EXPECT_EQ(sgtDataTables.dwStatParamMask, tCase.dwMask);
            });
    }
}

// A stat value is 32 bits wide: a wider shift is lowered to 31 on every
// load, from text or from a compiled file, and the stat is named in the log.
TEST_F(ItemStatCostTest, ShiftsWiderThanAStatValueAreLowered)
{
    // Written by hand because sTableText has no valshift column. 31 is the widest shift kept, 32
    // the first one lowered.
    m_tData.Write(kTablePath, "stat\tvalshift\nnarrow\t8\nwidest\t31\nwide\t32\nwider\t200\n");
    LoadBothModes(
        [this](bool bCompile)
        {
            ASSERT_EQ(sgtDataTables.nNumStats, 4);
            EXPECT_EQ(Row(0).nValShift, 8);
            EXPECT_EQ(Row(1).nValShift, 31);
            EXPECT_EQ(Row(2).nValShift, 31);
            EXPECT_EQ(Row(3).nValShift, 31);
            // Two lines in all, so the rows with 8 and 31 are not reported.
            EXPECT_EQ(m_tLog.Count("valshift"), 2u);
            // The compiled file carries no names, so the normal load reports the number alone.
            // That it still reports 32 and 200 shows the file keeps the values as written and the
            // limit is applied after reading.
            EXPECT_EQ(m_tLog.Count(bCompile ? "stat 2 'wide' has valshift 32" : "stat 2 has valshift 32"),
                      1u);
            EXPECT_EQ(m_tLog.Count(bCompile ? "stat 3 'wider' has valshift 200" : "stat 3 has valshift 200"),
                      1u);
        });
}

TEST_F(ItemStatCostTest, AccessorsAnswerNeutrallyOutsideTheTable)
{
    // Nothing is loaded yet: the answers are null and -1, not an exit.
    EXPECT_EQ(DataTablesGetStatsDesc(0), nullptr);
    EXPECT_EQ(DataTablesGetStatsDescOrder(0), -1);
    // One row with a description function gives a table and an order of length 1, so index 1 is
    // the first bad one for both accessors.
    WriteTable({{.sName = "only", .nDescFunc = 1}});
    LoadBothModes(
        [](bool)
        {
            EXPECT_EQ(DataTablesGetStatsDesc(0), &sgtDataTables.ptStatsDesc[0]);
            // 0x10000 cut down to 16 bits would be 0, a valid stat, so it catches an accessor that
            // narrows the number before checking it.
            for (const int nBad : {-1, 1, 0x10000})
            {
                EXPECT_EQ(DataTablesGetStatsDesc(nBad), nullptr) << nBad;
                EXPECT_EQ(DataTablesGetStatsDescOrder(nBad), -1) << nBad;
            }
        });
    // After the free the counts are back to 0, which is what makes the accessors answer null
    // again.
    EXPECT_EQ(sgtDataTables.nNumStats, 0);
    EXPECT_EQ(sgtDataTables.nStatsDescOrder, 0);
    EXPECT_EQ(DataTablesGetStatsDesc(0), nullptr);
}

TEST_F(ItemStatCostTest, BundledTableLoads)
{
    UseBundledData();
    std::vector<SSTATSDESC> vCompiled;
    LoadBothModes(
        [&vCompiled, this](bool bCompile)
        {
            // A lower bound, so the table may grow. It also covers stat 356, the highest number
            // looked up below.
            ASSERT_GE(sgtDataTables.nNumStats, 358);
            EXPECT_EQ(sgtDataTables.nStatParamBits, 6);
            EXPECT_EQ(m_tLog.Count("Error"), 0u);
            for (int nStat = 0; nStat < sgtDataTables.nNumStats; ++nStat)
            {
                // Each row must resolve to its own number. Two rows with one name could not both
                // do so, hence the message.
                ASSERT_EQ(Row(nStat).wStat, nStat) << "stat names must be unique";
            }
            // Rows at the numbers the rules use hold the fitting stat.
            const struct
            {
                int nStat;
                const char* szName;
            } kNamed[] = {{0, "strength"},
                          {3, "vitality"},
                          {6, "life"},
                          {7, "max_life"},
                          {12, "level"},
                          {14, "gold"},
                          {31, "defense"},
                          {70, "quantity"},
                          {194, "sockets"},
                          {204, "charged_skill"},
                          {356, "quest_difficulty"}};
            for (const auto& tNamed : kNamed)
            {
                // Names exist only after a translation; the compiled rows are covered by the byte
                // comparison at the end.
                if (bCompile)
                {
                    EXPECT_STREQ(PaluGetLinkName(sgtDataTables.hStatsDescLink, tNamed.nStat), tNamed.szName);
                }
            }
            // Vitality feeds maximum life; level is the base of the per-level life.
            EXPECT_EQ(Row(7).atOpEntries[0].wStat, 3);
            EXPECT_EQ(Row(7).atOpEntries[0].nOp, 9);
            EXPECT_EQ(Row(6).nMaxStat, 7);
            // Searched in the whole list, because the place of stat 216 depends on how many
            // earlier rows share the base.
            EXPECT_NE(std::find(std::begin(Row(12).awBaseList), std::end(Row(12).awBaseList), 216),
                      std::end(Row(12).awBaseList));
            ASSERT_GT(sgtDataTables.nStatsDescOrder, 0);
            for (int nIndex = 1; nIndex < sgtDataTables.nStatsDescOrder; ++nIndex)
            {
                EXPECT_LE(Row(sgtDataTables.pwStatsDescOrder[nIndex - 1]).nDescPriority,
                          Row(sgtDataTables.pwStatsDescOrder[nIndex]).nDescPriority);
            }
            // Both modes derive the same rows.
            if (bCompile)
            {
                // Copied because LoadBothModes frees the table before the second pass, which
                // compares against this copy.
                vCompiled.assign(sgtDataTables.ptStatsDesc,
                                 sgtDataTables.ptStatsDesc + sgtDataTables.nNumStats);
            }
            else
            {
                ASSERT_EQ(vCompiled.size(), static_cast<size_t>(sgtDataTables.nNumStats));
                // Compares the derived fields as well as the read ones, for all rows at once.
                EXPECT_EQ(std::memcmp(vCompiled.data(), sgtDataTables.ptStatsDesc,
                                      vCompiled.size() * sizeof(SSTATSDESC)),
                          0);
            }
        });
}

using ItemStatCostDeathTest = ItemStatCostTest;

TEST_F(ItemStatCostDeathTest, OpCycleIsRefusedNamingItsStats)
{
    // A step leads from a source to the stat it feeds and from an op base to the stat that uses
    // it. In the last case x feeds y and y is the base of x, which closes 0 -> 1 -> 0 with a
    // single op. The "plain" row gives the self-based stat number 1, so the reported number cannot
    // be a mere default 0.
    const struct
    {
        const char* szCase;
        std::vector<SROW> vRows;
        const char* szCompiled; // the cycle as reported when names are known
        const char* szNormal;   // and from the compiled file alone
    } kCases[] = {
        {"two stats feed each other",
         {{.sName = "a", .nOp = 1, .sOpStat1 = "b"}, {.sName = "b", .nOp = 11, .sOpStat1 = "a"}},
         "0 'a' -> 1 'b' -> 0 'a'",
         "stats 0 -> 1 -> 0;"},
        {"a stat is its own op base",
         {{.sName = "plain"}, {.sName = "self", .nOp = 2, .sOpBase = "self"}},
         "1 'self' -> 1 'self'",
         "stats 1 -> 1;"},
        {"a stat feeds its own op base",
         {{.sName = "x", .nOp = 2, .sOpBase = "y", .sOpStat1 = "y"}, {.sName = "y"}},
         "0 'x' -> 1 'y' -> 0 'x'",
         "stats 0 -> 1 -> 0;"},
    };
    for (const auto& tCase : kCases)
    {
        SCOPED_TRACE(tCase.szCase);
        WriteTable(tCase.vRows);
        DataTablesSetCompileMode(0);
        // The exit happens in a child process, so this process never holds the refused table and
        // needs no free before the next load.
        EXPECT_EXIT(DataTablesLoadItemStatCost(nullptr), ::testing::ExitedWithCode(255),
                    std::string("form a cycle through the stats ") + tCase.szCompiled);
        // The child wrote the compiled file before it checked the relations.
        DataTablesSetCompileMode(1);
        // Loads the file the child left behind, so a cycle is refused even when no text is
        // translated. The stats appear as bare numbers here, and the semicolon in the pattern
        // makes sure the reported path ends where expected.
        EXPECT_EXIT(DataTablesLoadItemStatCost(nullptr), ::testing::ExitedWithCode(255), tCase.szNormal);
    }
}

} // namespace

} // namespace ItemStatCostTestLocal
