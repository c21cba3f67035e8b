// Load-all and free-all on the bundled data: the code lists in compile and
// normal mode, the string keys found, the dropped sounds list and the
// transform stub.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "KaCommon/DATATBLS/DataTbls.h"
#include "KaCommon/DATATBLS/MonTables.h"
#include "KaCommon/KaCommonExports.h"
#include "support/BundledTables.h"
#include "support/TestSupport.h"

namespace
{

// One code list: its table and where load-all keeps it.
struct SLISTFIELDS
{
    // Serves both as the trace label and as the name of the bundled table whose rows are counted,
    // so it has to be a real table name.
    const char* szTable;
    // A function, so that each check reads the pointer the record holds at that moment. A plain
    // pointer here would be copied when the array is initialised, before any load has filled the
    // record.
    const void* (*pfnRows)();
    HPALULINK (*pfnLink)();
    bool bCodes; // 4-byte code rows (else 2-byte name rows)
};

// These lists are filled by a compile-mode load and stay null in a normal-mode one. compcode is
// left out because it is kept in both modes and is checked on its own.
const SLISTFIELDS kCompileOnlyLists[] = {
    {"playerclass", [] { return static_cast<const void*>(sgtDataTables.ptPlayerClass); },
     [] { return sgtDataTables.hPlayerClassLink; }, true},
    {"bodylocs", [] { return static_cast<const void*>(sgtDataTables.ptBodyLocs); },
     [] { return sgtDataTables.hBodyLocsLink; }, true},
    {"storepage", [] { return static_cast<const void*>(sgtDataTables.ptStorePage); },
     [] { return sgtDataTables.hStorePageLink; }, true},
    {"elemtypes", [] { return static_cast<const void*>(sgtDataTables.ptElemTypes); },
     [] { return sgtDataTables.hElemTypesLink; }, true},
    {"hitclass", [] { return static_cast<const void*>(sgtDataTables.ptHitClass); },
     [] { return sgtDataTables.hHitClassLink; }, true},
    {"colors", [] { return static_cast<const void*>(sgtDataTables.ptColors); },
     [] { return sgtDataTables.hColorsLink; }, true},
    {"hiredesc", [] { return static_cast<const void*>(sgtDataTables.ptHireDesc); },
     [] { return sgtDataTables.hHireDescLink; }, true},
    {"monmode", [] { return static_cast<const void*>(sgtDataTables.ptMonMode); },
     [] { return sgtDataTables.hMonModeLink; }, true},
    {"plrmode", [] { return static_cast<const void*>(sgtDataTables.ptPlrMode); },
     [] { return sgtDataTables.hPlrModeLink; }, true},
    {"monai", [] { return static_cast<const void*>(sgtDataTables.ptMonAi); },
     [] { return sgtDataTables.hMonAiLink; }, false},
    {"monplace", [] { return static_cast<const void*>(sgtDataTables.ptMonPlace); },
     [] { return sgtDataTables.hMonPlaceLink; }, false},
    {"skillcalc", [] { return static_cast<const void*>(sgtDataTables.ptSkillCalc); },
     [] { return sgtDataTables.hSkillCalcLink; }, true},
    {"misscalc", [] { return static_cast<const void*>(sgtDataTables.ptMissCalc); },
     [] { return sgtDataTables.hMissCalcLink; }, true},
    {"skills", [] { return static_cast<const void*>(sgtDataTables.ptSkillCodes); },
     [] { return sgtDataTables.hSkillCodesLink; }, false},
    {"events", [] { return static_cast<const void*>(sgtDataTables.ptEvents); },
     [] { return sgtDataTables.hEventsLink; }, false},
};

// The rows of a bundled table: its lines after the header, empty lines at the end ignored.
int sBundledRowCount(const std::string& sTable)
{
    const katest::BundledTableText tText = katest::ReadBundledTable(sTable);
    size_t nRows = tText.vRows.size();
    // Only empty rows at the end are dropped. One between filled rows still counts, so "a", "",
    // "b", "" gives 3.
    while (nRows > 0 && tText.vRows[nRows - 1].empty())
    {
        --nRows;
    }
    // A table with neither header nor rows gives -1, which cannot pass for a loaded count of 0. A
    // header alone gives 0.
    return nRows == 0 && tText.vHeader.empty() ? -1 : static_cast<int>(nRows);
}

class LoadAllTest : public ::testing::Test
{
protected:
    // The flag is turned round on the way: LoadAll(true) passes 0, the value that makes load-all
    // translate the text tables. The result lives in the global sgtDataTables, so a test has to
    // call free-all before it loads again.
    static void LoadAll(bool bCompile)
    {
        DataTablesSetCompileMode(bCompile ? 0 : 1);
        DataTablesLoadAll(nullptr, 0, 0);
    }

    katest::BundledTables m_tTables{katest::BundledTables::Load::Nothing};
};

// Compares three views of each list: the rows counted in the bundled text, the entries of the link
// table and the rows in memory. They must agree in number and in order, because a link index is
// used as a row number.
TEST_F(LoadAllTest, CompileModeFillsEveryCodeList)
{
    LoadAll(true);
    for (const SLISTFIELDS& tList : kCompileOnlyLists)
    {
        SCOPED_TRACE(tList.szTable);
        // ASSERT rather than EXPECT, since the rows and the link are used further down and a null
        // one would crash the test.
        ASSERT_NE(nullptr, tList.pfnRows());
        ASSERT_NE(nullptr, tList.pfnLink());
        if (std::string(tList.szTable) == "skills")
        {
            // Skill names are the skills table's own; only require that it loaded.
            EXPECT_GT(PaluGetLinkCount(tList.pfnLink()), 0);
            continue;
        }
        const int nRows = sBundledRowCount(tList.szTable);
        EXPECT_GT(nRows, 0);
        EXPECT_EQ(nRows, PaluGetLinkCount(tList.pfnLink()));
        for (int nRow = 0; nRow < nRows; ++nRow)
        {
            // A code row must hold the same code as the link table at that index. A name row holds
            // no text here, only its own row number, so row 5 must have key 5.
            if (tList.bCodes)
            {
                EXPECT_EQ(PaluGetLinkCode(tList.pfnLink(), nRow),
                          static_cast<const SCODELIST*>(tList.pfnRows())[nRow].dwCode);
            }
            else
            {
                EXPECT_EQ(nRow, static_cast<const SKEYLIST*>(tList.pfnRows())[nRow].wKey);
            }
        }
    }
    // These lists also keep a count in the record, which must match the bundled text as well.
    EXPECT_EQ(sBundledRowCount("monai"), sgtDataTables.nMonAi);
    EXPECT_EQ(144, sgtDataTables.nMonAi); // one row per entry of the main AI table
    EXPECT_EQ(sBundledRowCount("monplace"), sgtDataTables.nMonPlace);
    EXPECT_EQ(sBundledRowCount("compcode"), sgtDataTables.nCompCode);
    EXPECT_EQ(sgtDataTables.nCompCode, PaluGetLinkCount(sgtDataTables.hCompCodeLink));
    EXPECT_EQ(0, sgtDataTables.nSounds);
    EXPECT_EQ(nullptr, sgtDataTables.hSoundsLink);
    DataTablesFreeAll();
}

// Pins the index at which a lookup finds each key. The index is the row's position in its list, so
// a row inserted above "shd" would move it from 6 to 7 and fail here.
TEST_F(LoadAllTest, NamedCodesSitAtTheirNumbers)
{
    struct SCASE
    {
        // A pointer to member, because the array is built before LoadAll creates the links. The
        // handle itself is read from the record inside the loop.
        HPALULINK SDATATABLES::*pLink;
        const char* szKey;
        // -1 means that the list must not contain the key, as for "calc" in the skillcalc list.
        int nIndex;
        // Chooses the lookup: by name when true, by packed 4-byte code when false. It has to fit
        // the way the list was filled.
        bool bName;
    };
    // The same key can have different numbers in different lists: "RN" is 15 among the monster
    // modes and 3 among the player modes, so the link matters as much as the key.
    const SCASE kCases[] = {
        {&SDATATABLES::hPlayerClassLink, "ran", 0, false},
        {&SDATATABLES::hPlayerClassLink, "shd", 6, false},
        {&SDATATABLES::hBodyLocsLink, "none", 0, false},
        {&SDATATABLES::hBodyLocsLink, "trso", 3, false},
        {&SDATATABLES::hBodyLocsLink, "rhnd", 4, false},
        {&SDATATABLES::hBodyLocsLink, "wst", 8, false},
        {&SDATATABLES::hBodyLocsLink, "lhd2", 12, false},
        {&SDATATABLES::hStorePageLink, "wpn2", 2, false},
        {&SDATATABLES::hElemTypesLink, "phys", 0, false},
        {&SDATATABLES::hElemTypesLink, "frst", 4, false},
        {&SDATATABLES::hElemTypesLink, "any", 10, false},
        {&SDATATABLES::hElemTypesLink, "ice", 12, false},
        {&SDATATABLES::hHitClassLink, "hth", 1, false},
        {&SDATATABLES::hHitClassLink, "dflt", 13, false},
        {&SDATATABLES::hColorsLink, "snow", 0, false},
        {&SDATATABLES::hColorsLink, "ivry", 20, false},
        {&SDATATABLES::hHireDescLink, "none", 0, false},
        {&SDATATABLES::hMonModeLink, "DT", 0, false},
        {&SDATATABLES::hMonModeLink, "DD", 12, false},
        {&SDATATABLES::hMonModeLink, "RN", 15, false},
        {&SDATATABLES::hPlrModeLink, "RN", 3, false},
        {&SDATATABLES::hPlrModeLink, "DD", 17, false},
        {&SDATATABLES::hPlrModeLink, "KB", 19, false},
        {&SDATATABLES::hSkillCalcLink, "ln12", 0, false},
        {&SDATATABLES::hSkillCalcLink, "lvl", 16, false},
        {&SDATATABLES::hSkillCalcLink, "calc", -1, false},
        {&SDATATABLES::hSkillCalcLink, "skpt", 72, false},
        {&SDATATABLES::hMissCalcLink, "par1", 0, false},
        {&SDATATABLES::hMissCalcLink, "lvl", 18, false},
        {&SDATATABLES::hMissCalcLink, "dd12", 42, false},
        {&SDATATABLES::hCompCodeLink, "lit", 0, false},
        {&SDATATABLES::hMonAiLink, "None", 0, true},
        {&SDATATABLES::hMonAiLink, "Boss", 135, true},
        {&SDATATABLES::hMonAiLink, "SkillPetBasic", 143, true},
        {&SDATATABLES::hMonPlaceLink, "unique", 2, true},
        {&SDATATABLES::hMonPlaceLink, "corpse438", 32, true},
        {&SDATATABLES::hEventsLink, "struck", 1, true},
        {&SDATATABLES::hEventsLink, "strike", 5, true},
        {&SDATATABLES::hEventsLink, "kill", 9, true},
        {&SDATATABLES::hEventsLink, "deathend", 13, true},
    };
    LoadAll(true);
    for (const SCASE& tCase : kCases)
    {
        SCOPED_TRACE(tCase.szKey);
        const HPALULINK hLink = sgtDataTables.*tCase.pLink;
        const int nIndex = tCase.bName ? PaluFindLinkName(hLink, tCase.szKey, 0)
                                       : PaluFindLinkCode(hLink, PaluMakeCode(tCase.szKey), 0);
        // Any negative answer counts as not found and is folded to -1 before the comparison.
        EXPECT_EQ(tCase.nIndex, nIndex < 0 ? -1 : nIndex);
    }
    DataTablesFreeAll();
}

// Checks what a normal-mode load leaves in the record, then plants a link table in it to check
// what free-all leaves alone.
TEST_F(LoadAllTest, NormalModeKeepsOnlyCompCode)
{
    // Translate once so that the compiled files exist, then start as a host does.
    LoadAll(true);
    DataTablesFreeAll();
    LoadAll(false);

    for (const SLISTFIELDS& tList : kCompileOnlyLists)
    {
        SCOPED_TRACE(tList.szTable);
        EXPECT_EQ(nullptr, tList.pfnRows());
        EXPECT_EQ(nullptr, tList.pfnLink());
    }
    EXPECT_EQ(0, sgtDataTables.nMonAi);
    EXPECT_EQ(0, sgtDataTables.nMonPlace);
    ASSERT_NE(nullptr, sgtDataTables.ptCompCode);
    EXPECT_EQ(sBundledRowCount("compcode"), sgtDataTables.nCompCode);
    EXPECT_EQ(PaluMakeCode("lit"), sgtDataTables.ptCompCode[0].dwCode);
    ASSERT_NE(nullptr, sgtDataTables.hCompCodeLink);
    // The link table exists but is empty: the rows came from the compiled file, and no text was
    // converted that would have added keys. A lookup by code therefore finds nothing in this mode.
    EXPECT_EQ(0, PaluGetLinkCount(sgtDataTables.hCompCodeLink));
    EXPECT_EQ(0, sgtDataTables.nSounds);
    EXPECT_EQ(nullptr, sgtDataTables.hSoundsLink);

    // Free-all in normal mode must not touch a compile-mode list: a link table
    // planted there is still alive afterwards (a free would be a use after free).
    const HPALULINK hPlanted = PaluCreateLinkTable(__FILE__, __LINE__);
    // The first code gets index 0, which leaves the table with a count of 1 to look for after
    // free-all.
    ASSERT_EQ(0, PaluAddLinkCode(hPlanted, PaluMakeCode("ran")));
    sgtDataTables.hPlayerClassLink = hPlanted;
    DataTablesFreeAll();
    EXPECT_EQ(1, PaluGetLinkCount(hPlanted));
    // The test created this table and free-all left it alone, so the test has to release it.
    PaluFreeLinkTable(hPlanted);
}

// Rules every edit of the bundled tables must keep (ctest -L rules).
using LoadAllRules = LoadAllTest;

// Every string key that a bundled table names is in the bundled string table,
// so a start logs no missing string.
TEST_F(LoadAllRules, EveryStringKeyOfTheBundledTablesIsInTheStringTable)
{
    // Created before the first load, so the count below covers the compile-mode load and the
    // normal-mode load together.
    katest::LogCapture tLog;
    LoadAll(true);
    DataTablesFreeAll();
    LoadAll(false);
    EXPECT_EQ(0u, tLog.Count("Couldn't find string hash"));
    DataTablesFreeAll();
}

TEST_F(LoadAllTest, SoundsKeyListIsDroppedWholeAtTheEnd)
{
    // The sounds key list serves the tables translated after it (a monster's
    // attack sound is row 1 of the bundled list); the last step of load-all
    // releases its rows and its link table.
    DataTablesSetCompileMode(0);
    DataTablesLoadAll(nullptr, 0, 0);
    ASSERT_NE(nullptr, sgtDataTables.ptMonSoundStats);
    // The link was resolved to a number during translation, so the value stays usable after the
    // list it came from is gone.
    EXPECT_EQ(1, sgtDataTables.ptMonSoundStats[0].nAttack1);
    EXPECT_EQ(nullptr, sgtDataTables.ptSounds);
    EXPECT_EQ(0, sgtDataTables.nSounds);
    EXPECT_EQ(nullptr, sgtDataTables.hSoundsLink);
    DataTablesFreeAll();
}

// Reaches the stub through its export number, as a caller outside the library would, and checks
// that the arguments change neither the answer nor the warning.
TEST_F(LoadAllTest, TransformStubWarnsAndAnswersZero)
{
    using PFNTRANSFORM = int (*)(int, int);
    const auto pfnStub = reinterpret_cast<PFNTRANSFORM>(KaCommonGetExport(10667));
    // Also guards the cast above: function pointers of different types do not compare, so a
    // changed signature of the stub stops the build here.
    ASSERT_EQ(&DataTablesTransformStub, pfnStub);
    katest::LogCapture tLog;
    // Covers zero, a negative value and both ends of the 32-bit range.
    const int kArgs[][2] = {{0, 0}, {1, -1}, {0x7FFFFFFF, static_cast<int>(0x80000000u)}};
    for (const auto& anArgs : kArgs)
    {
        EXPECT_EQ(0, pfnStub(anArgs[0], anArgs[1]));
    }
    // Three calls must give three lines in total, and all three must be the warning, so the stub
    // may log nothing else.
    EXPECT_EQ(3u, tLog.Lines().size());
    EXPECT_EQ(3u, tLog.Count("Warning: 0 (DATATBLS\\TransformTbls:"));
}

} // namespace
