// The bundled tables as a host reads them: translating and loading the whole
// set logs nothing but the names of the tables it translates, and the
// monster, level and treasure tables carry every column their loaders read.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "KaCommon/DATATBLS/DataTbls.h"
#include "support/BundledTables.h"

// The file's own names, kept apart from other test files compiled in the same batch.
namespace BundledTableColumnsTestLocal
{

namespace
{

// The columns every loader read, by text table; a table read twice (levels)
// gathers both lists.
std::map<std::string, std::set<std::string>> sgmColumns;

void sGatherColumns(const char* szTextName, const SFIELDDESC* ptFields)
{
    std::set<std::string>& rsColumns = sgmColumns[szTextName];
    for (const SFIELDDESC* ptField = ptFields; ptField->eType != FIELDTYPE_END; ++ptField)
    {
        rsColumns.insert(ptField->szName);
    }
}

// The tables whose headers hold every column their loaders read; the others
// are listed as they stand.
const std::set<std::string> kComplete = {"levels",          "monstats",     "monstats2", "monlvl",
                                         "monumod",         "monprop",      "monsounds", "monai",
                                         "treasureclassex", "superuniques", "monpreset", "monplace"};

class BundledTableColumnsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        sgmColumns.clear();
        DataTablesSetColumnsObserver(&sGatherColumns);
    }
    void TearDown() override { DataTablesSetColumnsObserver(nullptr); }

    katest::BundledTables m_tTables{katest::BundledTables::Load::Nothing};
};

// Rules every edit of the bundled tables must keep (ctest -L rules).
using BundledTableColumnsRules = BundledTableColumnsTest;

TEST_F(BundledTableColumnsRules, TranslatingAndLoadingTheBundledTablesLogsNoWarning)
{
    katest::LogCapture tLog;
    m_tTables.Translate();
    m_tTables.LoadCompiled();
    for (const std::string& sLine : tLog.Lines())
    {
        if (sLine.rfind("Translating data from: ", 0) != 0)
        {
            ADD_FAILURE() << sLine;
        }
    }
}

TEST_F(BundledTableColumnsRules, TheMonsterLevelAndTreasureTablesHoldEveryColumnTheirLoadersRead)
{
    m_tTables.Translate();
    ASSERT_FALSE(sgmColumns.empty());
    for (const std::string& sTable : kComplete)
    {
        EXPECT_TRUE(sgmColumns.count(sTable)) << sTable << " was not read";
    }
    for (const auto& [sTable, sColumns] : sgmColumns)
    {
        const katest::BundledTableText tText = katest::ReadBundledTable(sTable);
        const std::set<std::string> sHeader(tText.vHeader.begin(), tText.vHeader.end());
        std::vector<std::string> vMissing;
        for (const std::string& sColumn : sColumns)
        {
            if (!sHeader.count(sColumn))
            {
                vMissing.push_back(sColumn);
            }
        }
        std::string sList;
        for (const std::string& sColumn : vMissing)
        {
            sList += " '" + sColumn + "'";
        }
        if (kComplete.count(sTable))
        {
            EXPECT_TRUE(vMissing.empty()) << sTable << " misses" << sList;
        }
        else if (!vMissing.empty())
        {
            std::printf("%s misses %zu of %zu columns:%s\n", sTable.c_str(), vMissing.size(), sColumns.size(),
                        sList.c_str());
        }
    }
}

} // namespace

} // namespace BundledTableColumnsTestLocal
