#pragma once
// Small level tables of a test's own: written as text, translated, then
// loaded from their compiled form as a host loads them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "KaCommon/DATATBLS/DataTbls.h"
#include "Platform/Palu/Palu.h"
#include "support/DeathTests.h"
#include "support/TableFolder.h"

namespace katest
{

class LevelTablesTest : public TableFolderTest
{
protected:
    // Death tests run in a new copy of the program.
    katest::ThreadsafeDeathTests m_tDeathTests;

    void TearDown() override { PaluSetExpansion(1); }

    // Rows of tab-separated cells under a header.
    static std::string Table(const std::vector<std::string>& vHeader,
                             const std::vector<std::vector<std::string>>& vRows)
    {
        std::string sText = Join(vHeader);
        for (const std::vector<std::string>& vRow : vRows)
        {
            sText += Join(vRow);
        }
        return sText;
    }

    // Translates the table (compile mode), frees it and loads the compiled
    // form (normal mode), as a host does.
    template <typename LOAD, typename FREE> static void CompileThenLoad(LOAD fnLoad, FREE fnFree)
    {
        DataTablesSetCompileMode(0);
        fnLoad();
        fnFree();
        DataTablesSetCompileMode(1);
        fnLoad();
    }

private:
    static std::string Join(const std::vector<std::string>& vCells)
    {
        std::string sLine;
        for (size_t nCell = 0; nCell < vCells.size(); ++nCell)
        {
            sLine += (nCell > 0 ? "\t" : "") + vCells[nCell];
        }
        return sLine + "\n";
    }
};

} // namespace katest
