// Magic and rare affixes: numbering over the joined lists, the columns of both
// row layouts, the accessors' answers and the bundled tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "KaCommon/DATATBLS/Affixes.h"
#include "Platform/KaLang/KaLang.h"
#include "support/BundledTables.h"
#include "support/TableFolder.h"
#include "support/TestSupport.h"

namespace
{

// A one-column table of names "<prefix>1".."<prefix>n".
std::string sNameTable(const char* szPrefix, int nRows)
{
    // With nRows of 0 only the header line remains, which is how the tests make an empty list. For
    // "s" and 2 the rows are s1 and s2.
    std::string sText = "name\n";
    for (int nRow = 1; nRow <= nRows; ++nRow)
    {
        sText += szPrefix + std::to_string(nRow) + "\n";
    }
    return sText;
}

// The link tables the affix columns look up while translating, made here with
// a few keys of our own.
struct STESTLINKS
{
    // A key's number is its position here, counted from 0, and the column tests expect these
    // numbers: weap is 1, helm 4, slat 2 and dex 1. Reordering a list changes what those tests
    // must expect.
    STESTLINKS()
    {
        SDATATABLES& tTables = sgtDataTables;
        tTables.hItemTypeStatsLink = sCodes({"none", "weap", "armo", "ring", "helm"});
        tTables.hColorsLink = sCodes({"snow", "ash", "slat"});
        tTables.hPlayerClassLink = sCodes({"ran", "mag", "wlk"});
        // Properties are linked by name and not by code, because a name such as fire-min is longer
        // than the four characters of a code.
        tTables.hPropertyStatsLink = PaluCreateLinkTable(__FILE__, __LINE__);
        for (const char* szName : {"str", "dex", "fire-min"})
        {
            PaluAddLinkName(tTables.hPropertyStatsLink, szName);
        }
    }
    // Sets the global links back to null after freeing them, so a later load cannot look up keys
    // in a freed table.
    ~STESTLINKS()
    {
        for (HPALULINK* phLink : {&sgtDataTables.hItemTypeStatsLink, &sgtDataTables.hColorsLink,
                                  &sgtDataTables.hPlayerClassLink, &sgtDataTables.hPropertyStatsLink})
        {
            PaluFreeLinkTable(*phLink);
            *phLink = nullptr;
        }
    }
    static HPALULINK sCodes(std::initializer_list<const char*> tCodes)
    {
        HPALULINK hLink = PaluCreateLinkTable(__FILE__, __LINE__);
        for (const char* szCode : tCodes)
        {
            PaluAddLinkCode(hLink, PaluMakeCode(szCode));
        }
        return hLink;
    }
};

class AffixesTest : public katest::TableFolderTest
{
protected:
    // The affix lists, strings and compile mode are global and outlive the fixture, so each test
    // has to hand them back empty and in the normal mode. AccessorsWithoutLoadedLists depends on
    // this.
    void TearDown() override
    {
        DataTablesFreeMagicAffixes();
        DataTablesFreeRareAffixes();
        KaLangFreeStrings();
        DataTablesSetCompileMode(1);
    }

    // Translates the tables, then loads them from the compiled files as a
    // normal start does.
    static void LoadCompiledThenNormal()
    {
        DataTablesSetCompileMode(0);
        DataTablesLoadMagicAffixes(nullptr);
        DataTablesLoadRareAffixes(nullptr);
        // Emptied between the two loads, so the rows a test then reads can come only from the
        // compiled files.
        DataTablesFreeMagicAffixes();
        DataTablesFreeRareAffixes();
        DataTablesSetCompileMode(1);
        DataTablesLoadMagicAffixes(nullptr);
        DataTablesLoadRareAffixes(nullptr);
    }
};

// The name an affix number should reach: the lists joined in table order.
std::string sExpectedName(int nNumber, const std::vector<std::pair<const char*, int>>& vLists)
{
    // Affix numbers start at 1 and run on from list to list. With 3 suffixes, 2 prefixes and 1
    // automatic affix, number 5 passes over 1 to 3, falls in 4 to 5 and gives p2. Numbers below 1
    // or above 6 give the empty string.
    int nFirst = 1;
    for (const auto& [szPrefix, nRows] : vLists)
    {
        // An empty list covers no numbers and leaves nFirst as it is, so the next list starts at
        // the same number.
        if (nNumber >= nFirst && nNumber < nFirst + nRows)
        {
            return szPrefix + std::to_string(nNumber - nFirst + 1);
        }
        nFirst += nRows;
    }
    return "";
}

TEST_F(AffixesTest, AffixNumbersResolveOverTheJoinedLists)
{
    struct SCASE
    {
        int nSuffixes;
        int nPrefixes;
        int nAutomatic;
        int nRareSuffixes;
        int nRarePrefixes;
    };
    // The cases put empty lists at the start, in the middle and at the end of the join, and one
    // leaves all of them empty.
    const SCASE kCases[] = {{3, 2, 1, 2, 3}, {0, 0, 0, 0, 0}, {0, 2, 0, 1, 0}, {1, 0, 4, 0, 2}};
    for (const SCASE& tCase : kCases)
    {
        // The tables are written anew for each case, so no rows remain from the previous one.
        WriteTable("magicsuffix", sNameTable("s", tCase.nSuffixes));
        WriteTable("magicprefix", sNameTable("p", tCase.nPrefixes));
        WriteTable("automagic", sNameTable("a", tCase.nAutomatic));
        WriteTable("raresuffix", sNameTable("rs", tCase.nRareSuffixes));
        WriteTable("rareprefix", sNameTable("rp", tCase.nRarePrefixes));
        LoadCompiledThenNormal();

        const SMAGICITEMMODSDATATBLDESC* ptMagic = DataTablesGetMagicAffixDesc();
        ASSERT_EQ(ptMagic, &sgtMagicItemModsDataTblDesc);
        const int nMagic = tCase.nSuffixes + tCase.nPrefixes + tCase.nAutomatic;
        ASSERT_EQ(ptMagic->nItemMods, nMagic);
        // Holds for the case without rows as well: a loaded empty list still has a pointer, which
        // the accessor needs to answer null instead of ending the process.
        ASSERT_NE(ptMagic->ptItemMods, nullptr);
        EXPECT_EQ(ptMagic->ptSuffix, ptMagic->ptItemMods);
        EXPECT_EQ(ptMagic->ptPrefix - ptMagic->ptItemMods, tCase.nSuffixes);
        // The starts are counted in rows. With 1 suffix, no prefixes and 4 automatic affixes, the
        // prefix and automatic starts are both 1.
        EXPECT_EQ(ptMagic->ptAutoMagic - ptMagic->ptItemMods, tCase.nSuffixes + tCase.nPrefixes);
        const std::vector<std::pair<const char*, int>> vMagic = {
            {"s", tCase.nSuffixes}, {"p", tCase.nPrefixes}, {"a", tCase.nAutomatic}};
        // Runs from below the first number to one past the last, so both ends of the range are
        // tested along with 0 and a negative number.
        for (int nNumber = -1; nNumber <= nMagic + 1; ++nNumber)
        {
            const SMAGICITEMMODS* ptRow = DataTablesGetMagicAffix(nNumber);
            const std::string sExpected = sExpectedName(nNumber, vMagic);
            // A null row is turned into the empty string, the same answer sExpectedName gives for
            // a number outside the lists.
            EXPECT_EQ(ptRow == nullptr ? "" : std::string(ptRow->szName), sExpected) << nNumber;
        }
        // Rows are numbered from 1, and taking 1 from the smallest int would overflow; the number
        // has to be refused without that.
        EXPECT_EQ(DataTablesGetMagicAffix(INT_MIN), nullptr);

        const SRAREITEMMODSDATATBLDESC* ptRare = DataTablesGetRareAffixDesc();
        ASSERT_EQ(ptRare, &sgtRareItemModsDataTblDesc);
        const int nRare = tCase.nRareSuffixes + tCase.nRarePrefixes;
        ASSERT_EQ(ptRare->nItemMods, nRare);
        EXPECT_EQ(ptRare->ptSuffix, ptRare->ptItemMods);
        EXPECT_EQ(ptRare->ptPrefix - ptRare->ptItemMods, tCase.nRareSuffixes);
        const std::vector<std::pair<const char*, int>> vRare = {{"rs", tCase.nRareSuffixes},
                                                                {"rp", tCase.nRarePrefixes}};
        for (int nNumber = -1; nNumber <= nRare + 1; ++nNumber)
        {
            const SRAREITEMMODS* ptRow = DataTablesGetRareAffix(nNumber);
            EXPECT_EQ(ptRow == nullptr ? "" : std::string(ptRow->szName), sExpectedName(nNumber, vRare))
                << nNumber;
        }

        // Freeing must also clear the pointer and the count, as checked below, so that the next
        // case starts from an unloaded state.
        DataTablesFreeMagicAffixes();
        DataTablesFreeRareAffixes();
        EXPECT_EQ(sgtMagicItemModsDataTblDesc.ptItemMods, nullptr);
        EXPECT_EQ(sgtMagicItemModsDataTblDesc.nItemMods, 0);
        EXPECT_EQ(sgtRareItemModsDataTblDesc.ptItemMods, nullptr);
    }
}

TEST_F(AffixesTest, MagicColumnsLandAtTheirOffsets)
{
    // The affix name is the key into the string table: OfTesting leads to id 77, which the row has
    // to carry.
    const std::string sStrings = "id\tkey\ttext\n77\tOfTesting\tof Testing\n";
    ASSERT_TRUE(KaLangLoadStringsFromMemory(sStrings.data(), sStrings.size(), "test"));
    // The first row fills the columns with differing values and adds some that cannot be resolved:
    // the property "nothing", the type zzzz and several blank cells. The second row has only its
    // name and shows the defaults.
    WriteTable(
        "magicsuffix",
        "name\tversion\tmod1code\tmod1param\tmod1min\tmod1max\tmod2code\tmod2param\tmod2min\tmod2max\t"
        "mod3code\tmod3param\tmod3min\tmod3max\tspawnable\ttransformcolor\tlevel\tgroup\tmaxlevel\trare\t"
        "levelreq\tclassspecific\tclass\tclasslevelreq\titype1\titype2\titype3\titype4\titype5\titype6\t"
        "itype7\tetype1\tetype2\tetype3\tetype4\tetype5\tfrequency\tdivide\tmultiply\tadd\n"
        "OfTesting\t100\tdex\t12\t3\t5\tstr\t-3\t-1\t-2\tnothing\t\t7\t9\t1\tslat\t40\t12\t60\t1\t"
        "33\tmag\twlk\t28\tweap\tarmo\tring\thelm\tnone\tzzzz\t\thelm\t\tring\t\t\t4\t1024\t512\t2000\n"
        "Unnamed\n");
    // The other lists hold only a header, so affix numbers 1 and 2 are the two suffix rows.
    WriteTable("magicprefix", "name\n");
    WriteTable("automagic", "name\n");
    WriteTable("raresuffix", "name\n");
    WriteTable("rareprefix", "name\n");
    {
        // The links live only for this block. The load after it runs without them, so the numbers
        // it finds must have been resolved in translation and stored in the compiled file.
        const STESTLINKS tLinks;
        DataTablesSetCompileMode(0);
        DataTablesLoadMagicAffixes(nullptr);
        DataTablesFreeMagicAffixes();
    }
    DataTablesSetCompileMode(1);
    DataTablesLoadMagicAffixes(nullptr);
    ASSERT_EQ(sgtMagicItemModsDataTblDesc.nItemMods, 2);

    const SMAGICITEMMODS& tRow = *DataTablesGetMagicAffix(1);
    EXPECT_STREQ(tRow.szName, "OfTesting");
    EXPECT_EQ(tRow.wStringId, 77);
    EXPECT_EQ(tRow.nVersion, 100);
    // Each entry is property, parameter, minimum and maximum. The unknown property becomes -1 and
    // its blank parameter 0, but its 7 and 9 are kept.
    const SPROPERTY kMods[MAGIC_AFFIX_MODS] = {{1, 12, 3, 5}, {0, -3, -1, -2}, {-1, 0, 7, 9}};
    for (int nMod = 0; nMod < MAGIC_AFFIX_MODS; ++nMod)
    {
        // Compared as bytes, so the layout of the fields counts and not just their values.
        EXPECT_EQ(std::memcmp(&tRow.tMods[nMod], &kMods[nMod], sizeof(SPROPERTY)), 0) << nMod;
    }
    EXPECT_EQ(tRow.nSpawnable, 1);
    EXPECT_EQ(tRow.nTransformColor, 2);
    EXPECT_EQ(tRow.nLevel, 40);
    EXPECT_EQ(tRow.nGroup, 12);
    EXPECT_EQ(tRow.nMaxLevel, 60);
    EXPECT_EQ(tRow.nRare, 1);
    EXPECT_EQ(tRow.nLevelReq, 33);
    // The two class columns hold different keys, mag as 1 and wlk as 2, so mixing them up would
    // show.
    EXPECT_EQ(tRow.nClassSpecific, 1);
    EXPECT_EQ(tRow.nClass, 2);
    EXPECT_EQ(tRow.nClassLevelReq, 28);
    // The key none is a real entry and gives 0, while the unknown zzzz and the blank cell both
    // give -1.
    const int16_t kITypes[MAGIC_AFFIX_ITYPES] = {1, 2, 3, 4, 0, -1, -1};
    // Blank cells keep their place: ring stays in the third slot and does not move up.
    const int16_t kETypes[MAGIC_AFFIX_ETYPES] = {4, -1, 3, -1, -1};
    EXPECT_EQ(std::memcmp(tRow.nIType, kITypes, sizeof(kITypes)), 0);
    EXPECT_EQ(std::memcmp(tRow.nEType, kETypes, sizeof(kETypes)), 0);
    EXPECT_EQ(tRow.nFrequency, 4);
    EXPECT_EQ(tRow.nDivide, 1024);
    EXPECT_EQ(tRow.nMultiply, 512);
    EXPECT_EQ(tRow.nAdd, 2000);
    const uint8_t* pbRow = reinterpret_cast<const uint8_t*>(&tRow);
    // Rows are compared byte for byte in BundledTablesLoadInBothModes, so these bytes have to be 0
    // and not whatever the memory held.
    for (const size_t nZero : {85, 87, 105, 131})
    {
        EXPECT_EQ(pbRow[nZero], 0) << nZero;
    }

    // Empty cells: lookups none, numbers 0, the name unknown to the string table.
    const SMAGICITEMMODS& tEmpty = *DataTablesGetMagicAffix(2);
    // "Unnamed" is not a key of the strings loaded above, so the id stays 0.
    EXPECT_EQ(tEmpty.wStringId, 0);
    EXPECT_EQ(tEmpty.nTransformColor, AFFIX_NONE);
    EXPECT_EQ(tEmpty.nClass, AFFIX_NONE);
    EXPECT_EQ(tEmpty.nClassSpecific, AFFIX_NONE);
    EXPECT_EQ(tEmpty.tMods[0].nProperty, -1);
    EXPECT_EQ(tEmpty.nIType[0], -1);
    EXPECT_EQ(tEmpty.nFrequency, 0);
}

TEST_F(AffixesTest, RareColumnsLandAtTheirOffsets)
{
    const std::string sStrings = "id\tkey\ttext\n9\tGrim\tGrim\n";
    ASSERT_TRUE(KaLangLoadStringsFromMemory(sStrings.data(), sStrings.size(), "test"));
    // The type cells do not follow the order of the link table, so a value that landed in a
    // neighbouring column would be noticed.
    WriteTable("raresuffix",
               "name\tversion\titype1\titype2\titype3\titype4\titype5\titype6\titype7\tetype1\tetype2"
               "\tetype3\tetype4\n"
               "Grim\t100\thelm\tring\tarmo\tweap\tnone\thelm\tring\tweap\t\tarmo\tnone\n");
    // The name has 32 characters, one more than is kept, so the final exclamation mark is lost.
    WriteTable("rareprefix", "name\nAThirtyTwoCharacterLongRareName!\n");
    {
        // As with the magic columns, the links are gone before the normal load, which must find
        // resolved numbers.
        const STESTLINKS tLinks;
        DataTablesSetCompileMode(0);
        DataTablesLoadRareAffixes(nullptr);
        DataTablesFreeRareAffixes();
    }
    DataTablesSetCompileMode(1);
    DataTablesLoadRareAffixes(nullptr);
    ASSERT_EQ(sgtRareItemModsDataTblDesc.nItemMods, 2);

    // Suffixes come first: number 1 is the only suffix and number 2 the only prefix.
    const SRAREITEMMODS& tRow = *DataTablesGetRareAffix(1);
    EXPECT_STREQ(tRow.szName, "Grim");
    EXPECT_EQ(tRow.wStringId, 9);
    EXPECT_EQ(tRow.nVersion, 100);
    const int16_t kITypes[RARE_AFFIX_ITYPES] = {4, 3, 2, 1, 0, 4, 3};
    // A blank cell gives -1 and none gives 0, the same difference as for magic affixes.
    const int16_t kETypes[RARE_AFFIX_ETYPES] = {1, -1, 2, 0};
    EXPECT_EQ(std::memcmp(tRow.nIType, kITypes, sizeof(kITypes)), 0);
    EXPECT_EQ(std::memcmp(tRow.nEType, kETypes, sizeof(kETypes)), 0);
    const uint8_t* pbRow = reinterpret_cast<const uint8_t*>(&tRow);
    for (const size_t nZero : {0, 5, 11, 70, 71})
    {
        EXPECT_EQ(pbRow[nZero], 0) << nZero;
    }
    // A name is cut to 31 characters.
    EXPECT_STREQ(DataTablesGetRareAffix(2)->szName, "AThirtyTwoCharacterLongRareName");
    EXPECT_EQ(DataTablesGetRareAffix(2)->wStringId, 0);
}

// Needs both lists unloaded at the start. The magic accessor checks its list before the number, so
// even number 0 ends the process, while the rare one answers null for numbers below 1.
TEST_F(AffixesTest, AccessorsWithoutLoadedLists)
{
    EXPECT_EXIT(DataTablesGetMagicAffix(0), ::testing::ExitedWithCode(255),
                "sgtMagicItemModsDataTblDesc.ptItemMods");
    EXPECT_EXIT(DataTablesGetMagicAffix(1), ::testing::ExitedWithCode(255),
                "sgtMagicItemModsDataTblDesc.ptItemMods");
    // The rare accessor tests the number first.
    EXPECT_EQ(DataTablesGetRareAffix(0), nullptr);
    EXPECT_EQ(DataTablesGetRareAffix(-1), nullptr);
    // A count of 1 lets number 1 pass the range check, so the call gets as far as the check of the
    // missing list.
    sgtRareItemModsDataTblDesc.nItemMods = 1;
    EXPECT_EXIT(DataTablesGetRareAffix(1), ::testing::ExitedWithCode(255),
                "sgtRareItemModsDataTblDesc.ptItemMods");
    // The exit happens in a child process, so the count set above is still 1 here and has to be
    // put back before TearDown frees the lists.
    sgtRareItemModsDataTblDesc.nItemMods = 0;
}

// The non-empty cells of some columns of a bundled table.
std::vector<std::string> sBundledCells(const std::string& sTable, const std::vector<std::string>& vColumns)
{
    const katest::BundledTableText tText = katest::ReadBundledTable(sTable);
    std::vector<std::string> vCells;
    for (const auto& vRow : tText.vRows)
    {
        // Bounded by the row and the header, so a row with fewer or more cells than the header is
        // read without passing either end.
        for (size_t nColumn = 0; nColumn < vRow.size() && nColumn < tText.vHeader.size(); ++nColumn)
        {
            // Blank cells are left out because they name nothing and would never be found among
            // the keys.
            if (std::find(vColumns.begin(), vColumns.end(), tText.vHeader[nColumn]) != vColumns.end() &&
                !vRow[nColumn].empty())
            {
                vCells.push_back(vRow[nColumn]);
            }
        }
    }
    return vCells;
}

// The key column of a bundled table, in row order.
std::vector<std::string> sBundledKeys(const std::string& sTable, const std::string& sColumn)
{
    const katest::BundledTableText tText = katest::ReadBundledTable(sTable);
    const size_t nKey = tText.Column(sColumn);
    std::vector<std::string> vKeys;
    for (const auto& vRow : tText.vRows)
    {
        // Blank keys are kept, so an index into the result is also the row number; the check that
        // each affix row has a name relies on this.
        vKeys.push_back(katest::BundledTableText::Cell(vRow, nKey));
    }
    return vKeys;
}

// This order is the order of the joined list. The loops below add up the row counts in it, so it
// must match the starts in aptMagicStarts.
const char* const kMagicTables[] = {"magicsuffix", "magicprefix", "automagic"};
const char* const kRareTables[] = {"raresuffix", "rareprefix"};

TEST_F(AffixesTest, BundledTablesLoadInBothModes)
{
    UseBundledData();
    DataTablesSetCompileMode(0);
    DataTablesLoadMagicAffixes(nullptr);
    DataTablesLoadRareAffixes(nullptr);
    // Copies the rows before the lists are freed, so the result of translating can be compared
    // with what the compiled files give.
    const std::vector<SMAGICITEMMODS> vMagic(sgtMagicItemModsDataTblDesc.ptItemMods,
                                             sgtMagicItemModsDataTblDesc.ptItemMods +
                                                 sgtMagicItemModsDataTblDesc.nItemMods);
    const std::vector<SRAREITEMMODS> vRare(sgtRareItemModsDataTblDesc.ptItemMods,
                                           sgtRareItemModsDataTblDesc.ptItemMods +
                                               sgtRareItemModsDataTblDesc.nItemMods);
    DataTablesFreeMagicAffixes();
    DataTablesFreeRareAffixes();
    DataTablesSetCompileMode(1);
    DataTablesLoadMagicAffixes(nullptr);
    DataTablesLoadRareAffixes(nullptr);

    const SMAGICITEMMODSDATATBLDESC& tMagic = sgtMagicItemModsDataTblDesc;
    const SRAREITEMMODSDATATBLDESC& tRare = sgtRareItemModsDataTblDesc;
    ASSERT_EQ(tMagic.nItemMods, static_cast<int>(vMagic.size()));
    ASSERT_EQ(tRare.nItemMods, static_cast<int>(vRare.size()));
    // A difference in any byte fails, including bytes between the fields, so both loads have to
    // produce identical rows.
    EXPECT_EQ(std::memcmp(vMagic.data(), tMagic.ptItemMods, vMagic.size() * sizeof(SMAGICITEMMODS)), 0);
    EXPECT_EQ(std::memcmp(vRare.data(), tRare.ptItemMods, vRare.size() * sizeof(SRAREITEMMODS)), 0);
    // Covers the loads in both modes.
    EXPECT_EQ(m_tLog.Count("Failed to parse"), 0u);

    // Each list holds its table's rows in table order, every row named.
    int nFirst = 0;
    const SMAGICITEMMODS* const aptMagicStarts[] = {tMagic.ptSuffix, tMagic.ptPrefix, tMagic.ptAutoMagic};
    for (size_t nTable = 0; nTable < std::size(kMagicTables); ++nTable)
    {
        const std::vector<std::string> vNames = sBundledKeys(kMagicTables[nTable], "name");
        EXPECT_GE(vNames.size(), 3u) << kMagicTables[nTable];
        // nFirst is the number of rows in the tables before this one, which is where this list
        // must begin.
        EXPECT_EQ(aptMagicStarts[nTable] - tMagic.ptItemMods, nFirst) << kMagicTables[nTable];
        for (size_t nRow = 0; nRow < vNames.size(); ++nRow)
        {
            // nFirst and nRow count from 0 but affix numbers from 1, hence the extra 1.
            const SMAGICITEMMODS* ptRow = DataTablesGetMagicAffix(nFirst + static_cast<int>(nRow) + 1);
            ASSERT_NE(ptRow, nullptr);
            EXPECT_FALSE(vNames[nRow].empty());
            EXPECT_EQ(ptRow->szName, vNames[nRow]);
            // A maximum level of 0 is let through; any other must not lie below the row's own
            // level.
            EXPECT_TRUE(ptRow->nMaxLevel == 0 || ptRow->nMaxLevel >= ptRow->nLevel) << ptRow->szName;
        }
        nFirst += static_cast<int>(vNames.size());
    }
    // The tables' rows together make up the whole list, so nothing extra was loaded.
    EXPECT_EQ(nFirst, tMagic.nItemMods);
    nFirst = 0;
    // Rare affixes are numbered on their own, from 1 again, in the order of kRareTables.
    const SRAREITEMMODS* const aptRareStarts[] = {tRare.ptSuffix, tRare.ptPrefix};
    for (size_t nTable = 0; nTable < std::size(kRareTables); ++nTable)
    {
        const std::vector<std::string> vNames = sBundledKeys(kRareTables[nTable], "name");
        EXPECT_GE(vNames.size(), 3u) << kRareTables[nTable];
        EXPECT_EQ(aptRareStarts[nTable] - tRare.ptItemMods, nFirst) << kRareTables[nTable];
        for (size_t nRow = 0; nRow < vNames.size(); ++nRow)
        {
            EXPECT_EQ(DataTablesGetRareAffix(nFirst + static_cast<int>(nRow) + 1)->szName, vNames[nRow]);
        }
        nFirst += static_cast<int>(vNames.size());
    }
    EXPECT_EQ(nFirst, tRare.nItemMods);
}

// Every item type, property, class and colour the bundled affix tables name
// is a key of its bundled table.
TEST(AffixesBundledRules, NamedKeysExist)
{
    struct SCHECK
    {
        std::vector<std::string> vColumns;
        const char* szKeyTable;
        bool bRareToo;
    };
    // Only the item type columns are checked in the rare tables too; the other checks read the
    // magic tables alone.
    const SCHECK kChecks[] = {
        {{"itype1", "itype2", "itype3", "itype4", "itype5", "itype6", "itype7", "etype1", "etype2", "etype3",
          "etype4", "etype5"},
         "itemtypes",
         true},
        {{"mod1code", "mod2code", "mod3code"}, "properties", false},
        {{"class", "classspecific"}, "playerclass", false},
        {{"transformcolor"}, "colors", false},
    };
    for (const SCHECK& tCheck : kChecks)
    {
        const std::vector<std::string> vKeys = sBundledKeys(tCheck.szKeyTable, "code");
        // Without keys each named cell would fail below and hide the cause, so the test stops
        // here.
        ASSERT_FALSE(vKeys.empty()) << tCheck.szKeyTable;
        // Built anew for each check, so the rare tables added for one do not stay for the next.
        std::vector<const char*> vTables(std::begin(kMagicTables), std::end(kMagicTables));
        if (tCheck.bRareToo)
        {
            vTables.insert(vTables.end(), std::begin(kRareTables), std::end(kRareTables));
        }
        for (const char* szTable : vTables)
        {
            for (const std::string& sCell : sBundledCells(szTable, tCheck.vColumns))
            {
                EXPECT_NE(std::find(vKeys.begin(), vKeys.end(), sCell), vKeys.end())
                    << szTable << " " << tCheck.szKeyTable << " " << sCell;
            }
        }
    }
}

} // namespace
