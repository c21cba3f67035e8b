#pragma once
// A fixture for the unique, set, gem, book, quality and rune word tables: a
// scratch data folder with tables the tests write, loaded by translating them
// and, when asked, again from the compiled files as a normal start does.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "KaCommon/DATATBLS/DataTbls.h"
#include "Platform/KaLang/KaLang.h"
#include "support/TableFolder.h"
#include "support/TestSupport.h"

namespace katest
{

using PFNTABLELOAD = void (*)(void* pArchive);
using PFNTABLEFREE = void (*)();

struct STABLESTEP
{
    PFNTABLELOAD pfnLoad;
    PFNTABLEFREE pfnFree;
};

class ItemModTablesTest : public katest::TableFolderTest
{
protected:
    void TearDown() override
    {
        FreeSteps();
        for (HPALULINK* phLink : m_vOwnLinks)
        {
            PaluFreeLinkTable(*phLink);
            *phLink = nullptr;
        }
        KaLangFreeStrings();
        DataTablesSetCompileMode(1);
    }

    void WriteTable(const std::string& sName, const std::string& sText)
    {
        m_tData.Write("DATA/GLOBAL/EXCEL/" + sName + ".txt", sText);
    }

    // A link table of the given codes (or names) that the test owns.
    void OwnCodeLink(HPALULINK* phLink, const std::vector<std::string>& vCodes)
    {
        *phLink = PaluCreateLinkTable(__FILE__, __LINE__);
        for (const std::string& sCode : vCodes)
        {
            PaluAddLinkCode(*phLink, PaluMakeCode(sCode.c_str()));
        }
        m_vOwnLinks.push_back(phLink);
    }

    void OwnNameLink(HPALULINK* phLink, const std::vector<std::string>& vNames)
    {
        *phLink = PaluCreateLinkTable(__FILE__, __LINE__);
        for (const std::string& sName : vNames)
        {
            PaluAddLinkName(*phLink, sName.c_str());
        }
        m_vOwnLinks.push_back(phLink);
    }

    // Localised strings: "id<TAB>key" pairs.
    void UseStrings(const std::vector<std::pair<int, std::string>>& vStrings)
    {
        std::string sText = "id\tkey\ttext\n";
        for (const auto& [nId, sKey] : vStrings)
        {
            sText += std::to_string(nId) + "\t" + sKey + "\t" + sKey + "\n";
        }
        ASSERT_TRUE(KaLangLoadStringsFromMemory(sText.data(), sText.size(), "test strings"));
    }

    // Translates the tables; with bNormalMode frees them and loads them again
    // from the compiled files. The log then holds the last load's lines.
    void Load(const std::vector<STABLESTEP>& vSteps, bool bNormalMode)
    {
        m_vSteps = vSteps;
        DataTablesSetCompileMode(0);
        LoadSteps();
        if (bNormalMode)
        {
            FreeSteps();
            m_vSteps = vSteps;
            m_tLog.Clear();
            DataTablesSetCompileMode(1);
            LoadSteps();
        }
    }

    void FreeSteps()
    {
        for (auto it = m_vSteps.rbegin(); it != m_vSteps.rend(); ++it)
        {
            it->pfnFree();
        }
        m_vSteps.clear();
    }

private:
    void LoadSteps()
    {
        for (const STABLESTEP& tStep : m_vSteps)
        {
            tStep.pfnLoad(nullptr);
        }
    }

    std::vector<STABLESTEP> m_vSteps;
    std::vector<HPALULINK*> m_vOwnLinks;
};

// The same fixture run once on the translated rows and once on the rows
// loaded back in normal mode.
class ItemModTablesModeTest : public ItemModTablesTest, public ::testing::WithParamInterface<bool>
{
};

inline std::string ModeName(const ::testing::TestParamInfo<bool>& tInfo)
{
    return tInfo.param ? "Normal" : "Compile";
}

} // namespace katest
