// The states and pet types tables: flag masks, state lists, limits and the
// bundled rows.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "KaCommon/DATATBLS/States.h"
#include "support/PoolLeak.h"
#include "support/TableFolder.h"
#include "support/TestSupport.h"

namespace
{

// Writes small tab-separated tables, loads them through the real loaders into the global
// sgtDataTables, and checks the rows, the per-flag bit masks and the state lists built from them.
// Most tests go through LoadCompiledThenNormal, so what they inspect comes from the second load,
// the one that reads the compiled files. As sgtDataTables and the compile mode are shared by the
// whole process, a table must be freed before it is loaded again, and TearDown puts the mode back
// for the next test. The last test runs on the bundled data instead and compares the rows of both
// modes byte for byte.
const char* const kFlagNames[NUM_STATE_FLAGS] = {
    "nosend",       "aura",          "hide",     "transform",   "pgsv",      "active",  "remhit",
    "damblue",      "damred",        "attblue",  "attred",      "curse",     "curable", "plrstaydeath",
    "monstaydeath", "bossstaydeath", "disguise", "restrict",    "blue",      "armblue", "rfblue",
    "rcblue",       "rlblue",        "rpblue",   "stambarblue", "armred",    "rfred",   "rcred",
    "rlred",        "rpred",         "exp",      "shatter",     "life",      "udead",   "green",
    "nooverlays",   "noclear",       "bossinv",  "meleeonly",   "notondead",
};

// Reads the flag from the row's own words, 32 flags to a word: flag 39 is bit 7 of dwFlags[1]. The
// mask test uses it as the independent side of its comparison.
bool sRowHasFlag(const SSTATESTATS& tRow, int nFlag)
{
    return ((tRow.dwFlags[nFlag / 32] >> (nFlag % 32)) & 1u) != 0;
}

// Copies a counted list into a vector, so that a comparison covers the length, the order and the
// values at once.
std::vector<uint16_t> sList(const uint16_t* pwList, int16_t nCount)
{
    return std::vector<uint16_t>(pwList, pwList + nCount);
}

// A table of n rows of the given column, each row "<prefix><index>".
std::string sNamedRows(const char* szColumn, const char* szPrefix, int nRows)
{
    std::string sText = std::string(szColumn) + "\n";
    for (int nRow = 0; nRow < nRows; ++nRow)
    {
        sText += szPrefix + std::to_string(nRow) + "\n";
    }
    return sText;
}

class StatesTest : public katest::TableFolderTest
{
protected:
    // FreeAll comes first, while the tables it looks at are still in place. The item type link is
    // created by one test alone and no loader here owns it, so it is released and nulled here;
    // otherwise the next test would find a stale handle. Mode 1 is the normal mode the next test
    // expects.
    void TearDown() override
    {
        FreeAll();
        PaluFreeLinkTable(sgtDataTables.hItemTypeStatsLink);
        sgtDataTables.hItemTypeStatsLink = nullptr;
        DataTablesSetCompileMode(1);
    }

    // Translates the tables, then loads them again from the compiled files as
    // a normal start does.
    void LoadCompiledThenNormal()
    {
        // Mode 0 translates the text and leaves the compiled files that the mode 1 pass reads, so
        // the order of the passes cannot be swapped. FreeAll between them keeps the second load
        // from overwriting pointers to live tables. A message logged by both loads is therefore
        // counted twice.
        DataTablesSetCompileMode(0);
        DataTablesLoadPetTypes(nullptr);
        DataTablesLoadStates(nullptr);
        FreeAll();
        DataTablesSetCompileMode(1);
        DataTablesLoadPetTypes(nullptr);
        DataTablesLoadStates(nullptr);
    }

    // The null checks let this run with nothing loaded, or again from TearDown after a test has
    // already called it.
    void FreeAll()
    {
        if (sgtDataTables.ptStateStats != nullptr)
        {
            DataTablesFreeStates();
        }
        if (sgtDataTables.ptPetTypeStats != nullptr)
        {
            DataTablesFreePetTypes();
            // The pet type fields are reset by hand, so that a repeated FreeAll skips them and the
            // accessors see no table. The states get no such reset here: their guard relies on
            // DataTablesFreeStates nulling ptStateStats.
            sgtDataTables.ptPetTypeStats = nullptr;
            sgtDataTables.hPetTypeStatsLink = nullptr;
            sgtDataTables.nPetTypeStats = 0;
        }
    }
};

// 40 states: state s has flag s; extra flags and item types on a few rows.
std::string sFortyStates()
{
    std::string sText = "state";
    // The header follows kFlagNames and the cells below follow flag numbers, so entry n of that
    // array must be the column of flag n. A name out of place would set a different flag from the
    // one the tests expect.
    for (const char* szFlag : kFlagNames)
    {
        sText += std::string("\t") + szFlag;
    }
    sText += "\titemtype\n";
    for (int nState = 0; nState < 40; ++nState)
    {
        sText += "s" + std::to_string(nState);
        for (int nFlag = 0; nFlag < NUM_STATE_FLAGS; ++nFlag)
        {
            // The four extras give each flag-based list a second member. Row 37, for example,
            // fills column 37 and the curse column 11, and as row 11 already has flag 11, the
            // curse list becomes 11, 37.
            const bool bSet = nFlag == nState || (nState == 37 && nFlag == STATEFLAG_CURSE) ||
                              (nState == 20 && nFlag == STATEFLAG_PGSV) ||
                              (nState == 30 && nFlag == STATEFLAG_DISGUISE) ||
                              (nState == 6 && nFlag == STATEFLAG_ACTIVE);
            sText += bSet ? "\t1" : "\t";
        }
        // The rows cover the different outcomes of a lookup: 2 and 9 name real item types, 3 names
        // the code at index 0, 10 a code that is not registered, and the others leave the cell
        // empty.
        const char* szItemType = nState == 2    ? "weap"
                                 : nState == 3  ? "none"
                                 : nState == 9  ? "mele"
                                 : nState == 10 ? "zzz"
                                                : "";
        sText += std::string("\t") + szItemType + "\n";
    }
    return sText;
}

TEST_F(StatesTest, FortyStatesGiveTwoWordMasksAndLists)
{
    // Item type codes: "none" is index 0, which does not count as an item type.
    sgtDataTables.hItemTypeStatsLink = PaluCreateLinkTable(__FILE__, __LINE__);
    // The order of adding sets the index: "none" is 0, "weap" 1 and "mele" 2.
    for (const char* szCode : {"none", "weap", "mele"})
    {
        PaluAddLinkCode(sgtDataTables.hItemTypeStatsLink, PaluMakeCode(szCode));
    }
    WriteTable("states", sFortyStates());
    // A header without rows is enough here, since the load helper always loads pet types too.
    WriteTable("pettype", "pet type\n");
    LoadCompiledThenNormal();

    const SDATATABLES& tTables = sgtDataTables;
    ASSERT_EQ(tTables.nStateStats, 40);
    for (int nFlag = 0; nFlag < NUM_STATE_FLAGS; ++nFlag)
    {
        // The masks lie one after another in a single block. 40 states need (40 + 31) / 32 = 2
        // words each, so mask n starts at word 2 * n.
        ASSERT_EQ(tTables.pdwStateFlagMask[nFlag], tTables.pdwStateFlagBlock + 2 * nFlag) << nFlag;
        for (int nState = 0; nState < 40; ++nState)
        {
            // A row holds one bit per flag, while a mask holds one bit per state. The loops check
            // that the masks are the exact transpose of the rows, and that the accessor agrees
            // with both.
            const bool bInMask = ((tTables.pdwStateFlagMask[nFlag][nState / 32] >> (nState % 32)) & 1u) != 0;
            EXPECT_EQ(bInMask, sRowHasFlag(tTables.ptStateStats[nState], nFlag)) << nFlag << " " << nState;
            EXPECT_EQ(DataTablesTestStateFlag(nState, nFlag), bInMask ? 1 : 0);
        }
    }
    // State 37 with flag 11: bit 5 of the second word of mask 11.
    EXPECT_EQ(tTables.pdwStateFlagMask[STATEFLAG_CURSE][0], 1u << 11);
    EXPECT_EQ(tTables.pdwStateFlagMask[STATEFLAG_CURSE][1], 1u << 5);
    // State 39 alone has flag 39, and 39 - 32 = 7 gives its bit in the second word.
    EXPECT_EQ(tTables.pdwStateFlagMask[STATEFLAG_NOTONDEAD][1], 1u << 7);
    EXPECT_EQ(tTables.ptStateStats[37].wState, 37);

    // In each list the first member has the flag through its own number and the second through an
    // extra cell, except that both orders coincide with rising state numbers, as the lists must.
    EXPECT_EQ(sList(tTables.pwPgsvStates, tTables.nPgsvStates), (std::vector<uint16_t>{4, 20}));
    EXPECT_EQ(sList(tTables.pwCurseStates, tTables.nCurseStates), (std::vector<uint16_t>{11, 37}));
    EXPECT_EQ(sList(tTables.pwDisguiseStates, tTables.nDisguiseStates), (std::vector<uint16_t>{16, 30}));
    EXPECT_EQ(sList(tTables.pwActiveStates, tTables.nActiveStates), (std::vector<uint16_t>{5, 6}));
    // Item type 0 ("none"), unknown codes and empty cells (-1) are not listed.
    EXPECT_EQ(tTables.ptStateStats[3].nItemType, 0);
    EXPECT_EQ(tTables.ptStateStats[10].nItemType, -1);
    EXPECT_EQ(tTables.ptStateStats[11].nItemType, -1);
    // Rows 2 and 9 resolve to item types 1 and 2, the only indexes above 0 in the table.
    EXPECT_EQ(sList(tTables.pwItemTypeStates, tTables.nItemTypeStates), (std::vector<uint16_t>{2, 9}));
}

TEST_F(StatesTest, FreeClearsDerivedDataAndLeavesNothingAllocated)
{
    WriteTable("states", sFortyStates());
    WriteTable("pettype", sNamedRows("pet type", "p", 3));
    // The snapshot is taken after the files are written and before the first load, so the
    // comparison spans the loads and frees of both modes.
    const katest::PoolBlocks tHeap = katest::HeapBlocks();
    LoadCompiledThenNormal();
    FreeAll();
    EXPECT_TRUE(tHeap.Unchanged());

    const SDATATABLES& tTables = sgtDataTables;
    // The masks and lists are separate from the rows, so each pointer has to be nulled as well; a
    // stale one would point into freed memory.
    EXPECT_EQ(tTables.pdwStateFlagBlock, nullptr);
    for (const uint32_t* pdwMask : tTables.pdwStateFlagMask)
    {
        EXPECT_EQ(pdwMask, nullptr);
    }
    for (const uint16_t* pwList : {tTables.pwPgsvStates, tTables.pwCurseStates, tTables.pwDisguiseStates,
                                   tTables.pwActiveStates, tTables.pwItemTypeStates})
    {
        EXPECT_EQ(pwList, nullptr);
    }
}

TEST_F(StatesTest, StateCountAbove255Warns)
{
    // The warning starts at 256 rows and comes once per load, hence 2. It drops nothing: all 300
    // rows stay, unlike the pet types, which are cut.
    const struct
    {
        int nRows;
        size_t nWarnings; // over both loads
    } kCases[] = {{0, 0}, {255, 0}, {256, 2}, {300, 2}};
    WriteTable("pettype", "pet type\n");
    for (const auto& tCase : kCases)
    {
        SCOPED_TRACE(tCase.nRows);
        WriteTable("states", sNamedRows("state", "st", tCase.nRows));
        LoadCompiledThenNormal();
        EXPECT_EQ(m_tLog.Count("Exceeded maximum allowable number of states"), tCase.nWarnings);
        EXPECT_EQ(sgtDataTables.nStateStats, tCase.nRows);
        // The block is allocated even for a table without rows.
        EXPECT_NE(sgtDataTables.pdwStateFlagBlock, nullptr);
        // These tables have only the name column, so no state carries a flag and the list stays
        // empty.
        EXPECT_EQ(sgtDataTables.nCurseStates, 0);
        // Without rows there is no last row to look at, as the index would be -1.
        if (tCase.nRows > 0)
        {
            // The masks are (n + 31) / 32 words apart.
            EXPECT_EQ(sgtDataTables.pdwStateFlagMask[1] - sgtDataTables.pdwStateFlagMask[0],
                      (tCase.nRows + 31) / 32);
            // A state's number is its row index, also past 255: the last of 300 rows holds 299,
            // which needs more than a byte.
            EXPECT_EQ(sgtDataTables.ptStateStats[tCase.nRows - 1].wState, tCase.nRows - 1);
        }
        FreeAll();
        // The log gathers messages across cases, so without clearing it the counts of 256 rows
        // would be added to those of 300.
        m_tLog.Clear();
    }
}

TEST_F(StatesTest, PetTypeCountIsWarnedAndClamped)
{
    // 256 rows are all kept and yet warned about, while 300 rows are warned about and lose the
    // last 44.
    const struct
    {
        int nRows;
        int nKept;
        size_t nWarnings; // over both loads
    } kCases[] = {{0, 0, 0}, {255, 255, 0}, {256, 256, 2}, {300, 256, 2}};
    WriteTable("states", "state\nnone\n");
    for (const auto& tCase : kCases)
    {
        SCOPED_TRACE(tCase.nRows);
        WriteTable("pettype", sNamedRows("pet type", "pet", tCase.nRows));
        LoadCompiledThenNormal();
        EXPECT_EQ(m_tLog.Count("Pet types table exceeded maximum number of entries."), tCase.nWarnings);
        EXPECT_EQ(sgtDataTables.nPetTypeStats, tCase.nKept);
        EXPECT_NE(sgtDataTables.ptPetTypeStats, nullptr);
        if (tCase.nKept > 0)
        {
            EXPECT_EQ(DataTablesGetPetTypeStats(tCase.nKept - 1)->dwPetType,
                      static_cast<uint32_t>(tCase.nKept - 1));
        }
        // The first index past the kept rows answers null. With 300 rows this is row 256, which
        // the text has but the clamp removed.
        EXPECT_EQ(DataTablesGetPetTypeStats(tCase.nKept), nullptr);
        FreeAll();
        m_tLog.Clear();
    }
}

TEST_F(StatesTest, PetTypeIconsStayTerminated)
{
    // The lengths sit around the limit of 31 characters plus the terminator: 31 fits whole, while
    // 32 and 40 are cut to 31.
    const std::string s31(31, 'a');
    const std::string s32(32, 'b');
    const std::string s40(40, 'c');
    WriteTable("states", "state\nnone\n");
    WriteTable("pettype", "pet type\tbaseicon\tmicon1\tmicon4\tmclass4\tname\n"
                          "p0\t" +
                              s32 + "\t" + s31 + "\t" + s40 + "\t-7\t\n");
    LoadCompiledThenNormal();
    const SPETTYPESTATS* ptRow = DataTablesGetPetTypeStats(0);
    ASSERT_NE(ptRow, nullptr);
    EXPECT_EQ(std::string(ptRow->szBaseIcon), s32.substr(0, 31));
    // Columns count from 1 and the arrays from 0, so micon1 lands in szMIcon[0] and micon4 in
    // szMIcon[3].
    EXPECT_EQ(std::string(ptRow->szMIcon[0]), s31);
    EXPECT_EQ(std::string(ptRow->szMIcon[3]), s40.substr(0, 31));
    EXPECT_EQ(ptRow->nMClass[3], -7);
    // The name cell is empty, and the row then gets string id 5382 rather than 0.
    EXPECT_EQ(ptRow->wName, 5382);
}

TEST_F(StatesTest, AccessorsAnswerNeutrallyOutsideTheTables)
{
    // Nothing is loaded yet, so even index 0 has to be refused.
    EXPECT_EQ(DataTablesGetStateStats(0), nullptr);
    EXPECT_EQ(DataTablesGetPetTypeStats(0), nullptr);
    EXPECT_EQ(DataTablesTestStateFlag(0, 0), 0);

    WriteTable("states", sFortyStates());
    WriteTable("pettype", sNamedRows("pet type", "p", 2));
    LoadCompiledThenNormal();
    const struct
    {
        // Each pair breaks one bound and keeps the other index valid. State 40 is the first past
        // the table, and the extreme values show that the range is checked before an index is used
        // to find a word.
        int nState;
        int nFlag;
    } kBad[] = {{-1, 0}, {40, 0}, {0, -1}, {0, NUM_STATE_FLAGS}, {INT32_MIN, 0}, {0, INT32_MAX}};
    for (const auto& tCase : kBad)
    {
        EXPECT_EQ(DataTablesTestStateFlag(tCase.nState, tCase.nFlag), 0)
            << tCase.nState << " " << tCase.nFlag;
    }
    for (const int nIndex : {-1, 40, INT32_MIN, INT32_MAX})
    {
        EXPECT_EQ(DataTablesGetStateStats(nIndex), nullptr) << nIndex;
        EXPECT_EQ(DataTablesGetPetTypeStats(nIndex), nullptr) << nIndex;
    }
    EXPECT_EQ(DataTablesGetPetTypeStats(2), nullptr);
    // The accessor returns the row inside the table, not a copy, so the pointer is good only until
    // the tables are freed.
    EXPECT_EQ(DataTablesGetStateStats(39), &sgtDataTables.ptStateStats[39]);
    EXPECT_EQ(DataTablesTestStateFlag(39, STATEFLAG_NOTONDEAD), 1);
}

// The bundled rows at the numbers the rules use, with the flags they rely on.
TEST_F(StatesTest, BundledTablesHoldTheNumberedStates)
{
    UseBundledData();
    DataTablesSetCompileMode(0);
    DataTablesLoadPetTypes(nullptr);
    DataTablesLoadStates(nullptr);
    const struct
    {
        // vFlags names the flags a state must have; further flags are not reported. An empty list
        // checks only that the name sits at that number.
        int nState;
        const char* szName;
        std::vector<int> vFlags;
    } kStates[] = {
        {0, "none", {}},
        {1, "frozen", {}},
        {2, "poisoned", {}},
        {7, "corpse", {STATEFLAG_PLRSTAYDEATH, STATEFLAG_MONSTAYDEATH, STATEFLAG_BOSSSTAYDEATH}},
        {23, "dread", {STATEFLAG_CURSE, STATEFLAG_CURABLE}},
        {27, "lure", {STATEFLAG_CURSE, STATEFLAG_CURABLE}},
        {37, "faintness", {STATEFLAG_CURSE}},
        {54, "uninterruptable", {}},
        {56, "bewilder", {STATEFLAG_CURSE, STATEFLAG_CURABLE}},
        {99, "consumed", {STATEFLAG_UDEAD}},
        {104, "exploded", {STATEFLAG_UDEAD}},
        {105, "alignment", {STATEFLAG_PLRSTAYDEATH, STATEFLAG_MONSTAYDEATH, STATEFLAG_BOSSSTAYDEATH}},
        {118, "corpseclaimed", {STATEFLAG_UDEAD}},
        {121, "cooldown", {}},
        {143, "mounted", {}},
        {165, "itemset1", {}},
        {170, "itemset6", {}},
        {171, "runeword", {}},
        {172, "tagged", {}},
    };
    for (const auto& tCase : kStates)
    {
        SCOPED_TRACE(tCase.szName);
        // A state's number is the position of its row, so inserting or removing a row in the
        // bundled table shifts the later ones and fails here.
        EXPECT_EQ(PaluFindLinkName(sgtDataTables.hStateStatsLink, tCase.szName, 0), tCase.nState);
        for (const int nFlag : tCase.vFlags)
        {
            EXPECT_EQ(DataTablesTestStateFlag(tCase.nState, nFlag), 1) << kFlagNames[nFlag];
        }
    }
    EXPECT_EQ(DataTablesGetStateStats(143)->nSrvActiveFunc, 147);
    EXPECT_EQ(PaluFindLinkName(sgtDataTables.hPetTypeStatsLink, "golem", 0), 3);
    EXPECT_EQ(PaluFindLinkName(sgtDataTables.hPetTypeStatsLink, "hireling", 0), 7);
    EXPECT_EQ(DataTablesGetPetTypeStats(3)->nMClass[0], 290);
    // Every state list has members, and each flag is carried by some state.
    EXPECT_GT(sgtDataTables.nPgsvStates, 0);
    EXPECT_GT(sgtDataTables.nCurseStates, 0);
    EXPECT_GT(sgtDataTables.nDisguiseStates, 0);
    EXPECT_GT(sgtDataTables.nActiveStates, 0);
    for (int nFlag = 0; nFlag < NUM_STATE_FLAGS; ++nFlag)
    {
        bool bAny = false;
        for (int nState = 0; nState < sgtDataTables.nStateStats; ++nState)
        {
            bAny = bAny || DataTablesTestStateFlag(nState, nFlag) != 0;
        }
        EXPECT_TRUE(bAny) << kFlagNames[nFlag];
    }
    EXPECT_LE(sgtDataTables.nStateStats, MAX_STATES);
    // The rows are copied out because FreeAll releases them before the second load.
    const std::vector<uint8_t> vCompiled(
        reinterpret_cast<const uint8_t*>(sgtDataTables.ptStateStats),
        reinterpret_cast<const uint8_t*>(sgtDataTables.ptStateStats + sgtDataTables.nStateStats));
    FreeAll();

    // Normal mode reads the same rows from the compiled files.
    DataTablesSetCompileMode(1);
    DataTablesLoadPetTypes(nullptr);
    DataTablesLoadStates(nullptr);
    // The sizes must agree first, since memcmp reads vCompiled.size() bytes from the newly loaded
    // rows.
    ASSERT_EQ(sgtDataTables.nStateStats * sizeof(SSTATESTATS), vCompiled.size());
    EXPECT_EQ(std::memcmp(sgtDataTables.ptStateStats, vCompiled.data(), vCompiled.size()), 0);
    EXPECT_EQ(sgtDataTables.nPetTypeStats, 11);
    EXPECT_STREQ(DataTablesGetPetTypeStats(3)->szMIcon[1], "icon_golem_iron");
}

} // namespace
