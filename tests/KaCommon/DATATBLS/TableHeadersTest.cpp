// The headers of the bundled tables: every column a loader reads is named
// in its table's header, since a missing column converts as an empty cell in
// every row and so silently reads as "none".
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <iterator>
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

// Rules every edit of the bundled tables must keep (ctest -L rules).
using TableHeadersRules = TableHeadersTest;

// Load-all reads every table of the data folder.
TEST_F(TableHeadersRules, EveryBundledTableIsTranslated)
{
    size_t nTables = 0;
    for (const auto& tEntry :
         std::filesystem::directory_iterator(katest::SourceDir() / "data/DATA/GLOBAL/EXCEL"))
    {
        if (tEntry.path().extension() == ".txt")
        {
            ++nTables;
            EXPECT_EQ(sgmColumns.count(tEntry.path().stem().string()), 1u) << tEntry.path().filename();
        }
    }
    EXPECT_GT(nTables, 80u);
}

TEST_F(TableHeadersRules, HeadersNameEveryColumnTheirLoadersRead)
{
    for (const auto& [sTable, tColumns] : sgmColumns)
    {
        const std::vector<std::string> vMissing = MissingColumns(sTable);
        std::string sList;
        for (const std::string& sColumn : vMissing)
        {
            sList += " '" + sColumn + "'";
        }
        EXPECT_TRUE(vMissing.empty()) << sTable << ".txt lacks" << sList;
    }
}

} // namespace

} // namespace TableHeadersTestLocal
