// The headers of the bundled tables: every column a loader reads is named
// in its table's header, since a missing column converts as an empty cell in
// every row and so silently reads as "none".
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "KaCommon/DATATBLS/DataTbls.h"
#include "support/BundledTables.h"

// The file's own names, kept apart from other test files compiled in the same batch.
namespace TableHeadersTestLocal
{

namespace
{

// The columns each text form was read by, keyed by its lower-case name.
std::map<std::string, std::set<std::string>> sgmColumns;

void sTableColumns(const char* szTextName, const SFIELDDESC* ptFields)
{
    std::string sName(szTextName);
    std::transform(sName.begin(), sName.end(), sName.begin(),
                   [](unsigned char cChar) { return static_cast<char>(std::tolower(cChar)); });
    std::set<std::string>& tColumns = sgmColumns[sName];
    for (const SFIELDDESC* ptField = ptFields; ptField->eType != FIELDTYPE_END; ++ptField)
    {
        tColumns.insert(ptField->szName);
    }
}

// The tables checked; the other bundled tables join this list as their
// headers are completed.
const char* const kCheckedTables[] = {
    "weapons",      "armor",           "misc",      "cubemain", "uniqueitems", "setitems",    "sets",
    "npc",          "itemtypes",       "lvltypes",  "montype",  "runes",       "magicprefix", "magicsuffix",
    "rareprefix",   "raresuffix",      "automagic", "books",    "arena",       "gems",        "properties",
    "qualityitems", "lowqualityitems", "itemratio", "gamble",
};

class TableHeadersTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        const katest::BundledTables tTables(katest::BundledTables::Load::Nothing);
        sgmColumns.clear();
        DataTablesSetColumnsObserver(&sTableColumns);
        DataTablesSetCompileMode(0);
        DataTablesLoadAll(nullptr, 0, 0);
        DataTablesSetColumnsObserver(nullptr);
        DataTablesFreeAll();
    }
    static void TearDownTestSuite() { sgmColumns.clear(); }

    // The columns the loaders read from a table that its header lacks.
    static std::vector<std::string> MissingColumns(const std::string& sTable)
    {
        const katest::BundledTableText tText = katest::ReadBundledTable(sTable);
        const std::set<std::string> tHeader(tText.vHeader.begin(), tText.vHeader.end());
        std::vector<std::string> vMissing;
        for (const std::string& sColumn : sgmColumns[sTable])
        {
            if (tHeader.count(sColumn) == 0)
            {
                vMissing.push_back(sColumn);
            }
        }
        return vMissing;
    }
};

TEST_F(TableHeadersTest, EveryCheckedTableIsTranslated)
{
    for (const char* szTable : kCheckedTables)
    {
        EXPECT_FALSE(sgmColumns[szTable].empty()) << szTable << " was not read by any loader";
    }
}

TEST_F(TableHeadersTest, CheckedHeadersNameEveryColumnTheirLoadersRead)
{
    for (const char* szTable : kCheckedTables)
    {
        const std::vector<std::string> vMissing = MissingColumns(szTable);
        std::string sList;
        for (const std::string& sColumn : vMissing)
        {
            sList += " '" + sColumn + "'";
        }
        EXPECT_TRUE(vMissing.empty()) << szTable << ".txt lacks" << sList;
    }
}

} // namespace

} // namespace TableHeadersTestLocal
