#pragma once
// A test fixture for table loaders: a scratch data folder and a scratch
// output folder set as the roots, normal mode, and the log captured. For the
// test programs only (it needs GoogleTest: link KaTestSupport).
#include <gtest/gtest.h>

#include <string>

#include "KaCommon/DATATBLS/DataTbls.h"
#include "support/TestSupport.h"

namespace katest
{

class TableFolderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        PaluSetDataRoot(m_tData.Path().c_str());
        PaluSetOutputRoot(m_tOut.Path().c_str());
        DataTablesSetCompileMode(1);
    }

    // Writes the text form of a table into the scratch data folder.
    void WriteTable(const std::string& sName, const std::string& sText) const
    {
        m_tData.Write(std::string("DATA/GLOBAL/EXCEL/") + sName + ".txt", sText);
    }

    // Reads the text forms from the bundled data instead.
    void UseBundledData() const { PaluSetDataRoot((SourceDir() / "data").c_str()); }

    ScratchDir m_tData;
    ScratchDir m_tOut;
    LogCapture m_tLog;
};

} // namespace katest
