// What load-all checks across the tables, on the bundled tables with one
// table edited: a class without its charstats row, a level row the map
// generator cannot build or that links to nothing, an object list entry or an
// object class that maps and the code place past the objects table, an arena
// table without its row and a belt kind past the belts table are refused
// naming the row, and free-all then gives back all the load took; and a data
// file that the translated tables folder holds empty is refused naming the
// file. A name that matches no row is logged naming the cell, and the load
// goes on.
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "support/BundledTables.h"
#include "support/PoolLeak.h"
#include "support/TestSupport.h"

// The file's own names, kept apart from other test files compiled in the same batch.
namespace TableChecksTestLocal
{

namespace
{

using katest::BundledTableText;

// Sets a cell of every row whose cell in the key column holds the key.
void sSetWhere(BundledTableText& rtText, const std::string& sKeyColumn, const std::string& sKey,
               const std::string& sColumn, const std::string& sValue)
{
    const size_t nKey = rtText.Column(sKeyColumn);
    const size_t nColumn = rtText.Column(sColumn);
    for (std::vector<std::string>& vRow : rtText.vRows)
    {
        if (BundledTableText::Cell(vRow, nKey) == sKey)
        {
            vRow.resize(std::max(vRow.size(), nColumn + 1));
            vRow[nColumn] = sValue;
        }
    }
}

// Sets a cell of one row (a level's row is its id).
void sSetCell(BundledTableText& rtText, size_t nRow, const std::string& sColumn, const std::string& sValue)
{
    std::vector<std::string>& vRow = rtText.vRows.at(nRow);
    const size_t nColumn = rtText.Column(sColumn);
    vRow.resize(std::max(vRow.size(), nColumn + 1));
    vRow[nColumn] = sValue;
}

struct SEDITCASE
{
    const char* szTable;
    std::function<void(BundledTableText&)> fnEdit;
    const char* szRefusal; // empty: the tables load
};

TEST(TableChecksTest, BrokenRowsAndLinksAreRefusedNamingTheRow)
{
    const SEDITCASE atCases[] = {
        {"levels", [](BundledTableText&) {}, ""},
        {"charstats", [](BundledTableText& rtText) { rtText.vRows.pop_back(); },
         "Table 'charstats' row 6: missing: the 7 character classes each need their row, and the table ends "
         "at row 5"},
        {"levels", [](BundledTableText& rtText) { sSetCell(rtText, 5, "DrlgType", "0"); },
         "Table 'levels' row 5: DrlgType 0 builds nothing (1 maze, 2 preset, 3 outdoor)"},
        {"levels", [](BundledTableText& rtText) { sSetCell(rtText, 3, "Act", "1"); },
         "Table 'levels' row 3: Act 1, but the map generator builds level 3 in Act 0"},
        {"levels", [](BundledTableText& rtText) { sSetCell(rtText, 2, "Vis7", "41"); },
         "Table 'levels' row 2: Vis7 names level 41, which is no level of Act 0"},
        {"levels", [](BundledTableText& rtText) { rtText.vRows.resize(40); },
         "Table 'levels' row 40: the town of Act 1 is missing: the table ends at row 39"},
        {"lvlprest", [](BundledTableText& rtText) { sSetWhere(rtText, "LevelId", "1", "LevelId", "0"); },
         "Table 'levels' row 1: preset level 1 has no lvlprest row whose LevelId is 1"},
        {"lvlmaze", [](BundledTableText& rtText) { sSetWhere(rtText, "Level", "8", "Level", "0"); },
         "Table 'levels' row 8: maze level 8 has no lvlmaze row whose Level is 8"},
        // Warp 1 (the stairs between levels) serves both sides with one row.
        {"lvlwarp", [](BundledTableText& rtText) { sSetWhere(rtText, "Id", "1", "Direction", "l"); },
         "names warp 1, which lvlwarp holds for no side or one side only"},
        {"lvlsub", [](BundledTableText& rtText) { sSetWhere(rtText, "Type", "6", "Type", "9"); },
         "SubType 6 names a substitution type that no lvlsub row has"},
        {"objects", [](BundledTableText& rtText) { rtText.vRows.resize(100); },
         "of Act 0's object list names it, and the table ends at row 99"},
        // Every game scores its kills by arena row 0.
        {"arena", [](BundledTableText& rtText) { rtText.vRows.clear(); },
         "Table 'arena' row 0: missing: every game scores its kills by the row of its arena kind"},
        // A belt's kind picks its row of the belts table.
        {"armor", [](BundledTableText& rtText) { sSetCell(rtText, 3, "belt", "9"); },
         "Table 'armor' row 3: belt 9 is no belt kind (the belts table has kinds 0 to 6)"},
        // The last classes are no list's, but maps and the code place them.
        {"objects", [](BundledTableText& rtText) { rtText.vRows.resize(572); },
         "Table 'objects' row 572: missing: maps and the code place object classes 0 to 572 by number, and "
         "the "
         "table ends at row 571"},
    };
    for (const SEDITCASE& tCase : atCases)
    {
        SCOPED_TRACE(std::string(tCase.szTable) + ": " + tCase.szRefusal);
        katest::OverlaidBundle tBundle;
        tBundle.Write(std::string("DATA/GLOBAL/EXCEL/") + tCase.szTable + ".txt",
                      katest::EditedBundledTable(tCase.szTable, tCase.fnEdit));
        const katest::PoolBlocks tHeap = katest::HeapBlocks();
        const std::string sRefusal = tBundle.Load();
        if (tCase.szRefusal[0] == '\0')
        {
            EXPECT_EQ(sRefusal, "");
        }
        else
        {
            EXPECT_THAT(sRefusal, ::testing::HasSubstr(tCase.szRefusal));
            // Free-all after the refusal gives back what the load took.
            EXPECT_TRUE(tHeap.Unchanged());
        }
    }
}

// A name that matches no row of the table its column names (an AI, a
// treasure class, a super unique's class, a level's monster, a start item),
// or an object group's class that is no objects row, is logged at load naming
// the table, row, column and name; the start goes on.
TEST(TableChecksTest, NamesThatMatchNoRowAreLoggedAndTheLoadGoesOn)
{
    const struct
    {
        const char* szTable;
        size_t nRow;
        const char* szColumn;
        const char* szName;
    } atCases[] = {
        {"monstats", 5, "AI", "Sleepwalker"},
        {"monstats", 5, "TreasureClass1", "Empty Pockets"},
        {"superuniques", 0, "Class", "nobody at all"},
        {"levels", 2, "mon1", "marsh phantom"},
        {"charstats", 0, "item1", "zq9"},
        // A number that names no row is logged the same way.
        {"objgroup", 2, "ID0", "900"},
    };
    for (const auto& tCase : atCases)
    {
        const std::string sLine = std::string("Table '") + tCase.szTable + "' row " +
                                  std::to_string(tCase.nRow) + " (line " + std::to_string(tCase.nRow + 2) +
                                  ") column '" + tCase.szColumn + "': '" + tCase.szName + "' matches no row";
        SCOPED_TRACE(sLine);
        katest::OverlaidBundle tBundle;
        tBundle.Write(
            std::string("DATA/GLOBAL/EXCEL/") + tCase.szTable + ".txt",
            katest::EditedBundledTable(tCase.szTable, [&](BundledTableText& rtText)
                                       { sSetCell(rtText, tCase.nRow, tCase.szColumn, tCase.szName); }));
        katest::LogCapture tLog;
        EXPECT_EQ(tBundle.Load(), "");
        EXPECT_GE(tLog.Count(sLine), 1u);
    }
}

// A host that reuses its translated tables reads the binary data files from
// there: one left empty is refused naming it, and nothing of the load stays.
TEST(TableChecksTest, AnEmptyDataFileOfTheTranslatedTablesIsRefusedNamingIt)
{
    for (const std::string sFile :
         {"DATA/GLOBAL/AnimData.ka", "DATA/GLOBAL/expfield.ka", "DATA/GLOBAL/EXCEL/skillscode.bin"})
    {
        SCOPED_TRACE(sFile);
        katest::OverlaidBundle tBundle;
        tBundle.Write(sFile, "");
        std::string sNamed = sFile;
        std::replace(sNamed.begin(), sNamed.end(), '/', '\\');
        const katest::PoolBlocks tHeap = katest::HeapBlocks();
        EXPECT_THAT(tBundle.Load(false), ::testing::HasSubstr("Data file is empty: " + sNamed));
        EXPECT_TRUE(tHeap.Unchanged());
    }
}

} // namespace

} // namespace TableChecksTestLocal
