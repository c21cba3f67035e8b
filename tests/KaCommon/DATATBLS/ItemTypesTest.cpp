// The item types table: the equivalence matrix, the refusal of cycles,
// compiled rows that name types outside the table, and the bundled table.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "KaCommon/DATATBLS/ItemTypes.h"
#include "support/TableFolder.h"
#include "support/TestSupport.h"

// The file's own names, kept apart from other test files compiled in the same batch.
namespace ItemTypesTestLocal
{

namespace
{

constexpr const char* kTablePath = "DATA/GLOBAL/EXCEL/itemtypes.txt";

// One row of a test table: code and the two equivalents (empty: none).
struct STYPE
{
    std::string sCode;
    std::string sEquiv1{};
    std::string sEquiv2{};
};

std::string sTableText(const std::vector<STYPE>& vTypes)
{
    std::string sText = "code\tequiv1\tequiv2\n";
    for (const STYPE& tType : vTypes)
    {
        sText += tType.sCode + "\t" + tType.sEquiv1 + "\t" + tType.sEquiv2 + "\n";
    }
    return sText;
}

// The matrix bits of a row, as the list of types it is.
std::vector<int> sBitsOf(int nType)
{
    std::vector<int> vBits;
    for (int nOfType = 0; nOfType < sgtDataTables.nItemTypeStats; ++nOfType)
    {
        if (DataTablesItemTypeIsA(nType, nOfType))
        {
            vBits.push_back(nOfType);
        }
    }
    return vBits;
}

class ItemTypesTest : public katest::TableFolderTest
{
protected:
    void TearDown() override
    {
        DataTablesFreeItemTypes();
        DataTablesSetCompileMode(1);
    }

    void WriteTable(const std::vector<STYPE>& vTypes) { m_tData.Write(kTablePath, sTableText(vTypes)); }

    // Translates and loads (compile mode), then loads the compiled form alone.
    template <typename CHECK> void LoadBothModes(CHECK&& fnCheck)
    {
        for (const int bNormal : {0, 1})
        {
            SCOPED_TRACE(bNormal ? "normal mode" : "compile mode");
            DataTablesSetCompileMode(bNormal);
            DataTablesLoadItemTypes(nullptr);
            fnCheck();
            DataTablesFreeItemTypes();
        }
    }
};

TEST_F(ItemTypesTest, EquivalenceMatrixClosesTheHierarchy)
{
    WriteTable({
        {"none"},
        {"one"},
        {"two", "one"},
        {"thre", "two"},
        {"four", "one", "two"}, // type 1 is reached along two paths
        {"five", "", "one"},    // equiv2 alone is not followed
    });
    struct SCASE
    {
        int nType;
        std::vector<int> vBits;
    };
    const SCASE atCases[] = {
        {0, {0}}, {1, {0, 1}}, {2, {0, 1, 2}}, {3, {0, 1, 2, 3}}, {4, {0, 1, 2, 4}}, {5, {0, 5}},
    };
    LoadBothModes(
        [&]
        {
            ASSERT_EQ(sgtDataTables.nItemTypeStats, 6);
            EXPECT_EQ(sgtDataTables.nItemTypeWords, 1);
            for (const SCASE& tCase : atCases)
            {
                EXPECT_EQ(sBitsOf(tCase.nType), tCase.vBits) << "type " << tCase.nType;
                for (int nOfType = 0; nOfType < 6; ++nOfType)
                {
                    EXPECT_EQ(sDataTablesIsItemTypeEquivalent(tCase.nType, nOfType),
                              DataTablesItemTypeIsA(tCase.nType, nOfType))
                        << tCase.nType << " " << nOfType;
                }
            }
            // Codes find their rows in both modes.
            EXPECT_EQ(PaluFindLinkCode(sgtDataTables.hItemTypeStatsLink, PaluMakeCode("four"), 0), 4);
            EXPECT_EQ(PaluGetLinkCount(sgtDataTables.hItemTypeStatsLink), 6);
        });
}

TEST_F(ItemTypesTest, ThirtyThreeTypesTakeTwoWordsARow)
{
    std::vector<STYPE> vTypes;
    for (int nType = 0; nType < 33; ++nType)
    {
        vTypes.push_back({"t" + std::to_string(nType)});
    }
    vTypes[32].sEquiv1 = "t31";
    WriteTable(vTypes);
    LoadBothModes(
        []
        {
            ASSERT_EQ(sgtDataTables.nItemTypeWords, 2);
            const uint32_t* pdwRow32 = sgtDataTables.pdwItemTypeEquiv + 32 * 2;
            EXPECT_EQ(pdwRow32[0], (1u << 0) | (1u << 31));
            EXPECT_EQ(pdwRow32[1], 1u); // bit 32 is bit 0 of the second word
            EXPECT_EQ(sBitsOf(32), (std::vector<int>{0, 31, 32}));
        });
}

// A distinct code of at most four characters for each number below 36^3.
std::string sChainCode(int nType)
{
    constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    return {'c', kDigits[nType / 1296 % 36], kDigits[nType / 36 % 36], kDigits[nType % 36]};
}

// The types 0 .. nLast, then the extra ones.
std::vector<int> sTypesUpTo(int nLast, std::initializer_list<int> tExtra = {})
{
    std::vector<int> vTypes;
    for (int nType = 0; nType <= nLast; ++nType)
    {
        vTypes.push_back(nType);
    }
    vTypes.insert(vTypes.end(), tExtra);
    return vTypes;
}

TEST_F(ItemTypesTest, LongChainsCloseCompletely)
{
    // 2,000 chained types, each the narrower kind of the one before; the last
    // one also names a side type that is a kind of type 50.
    constexpr int kChain = 2000;
    std::vector<STYPE> vTypes = {{"none"}, {sChainCode(1)}};
    for (int nType = 2; nType < kChain; ++nType)
    {
        vTypes.push_back({sChainCode(nType), sChainCode(nType - 1)});
    }
    vTypes.back().sEquiv2 = "side";
    vTypes.push_back({"side", sChainCode(50)});
    WriteTable(vTypes);
    LoadBothModes(
        []
        {
            ASSERT_EQ(sgtDataTables.nItemTypeStats, kChain + 1);
            ASSERT_EQ(sgtDataTables.nItemTypeWords, (kChain + 1 + 31) / 32);
            for (const int nType : {1, 2, 50, 777, 1998})
            {
                EXPECT_EQ(sBitsOf(nType), sTypesUpTo(nType)) << nType;
            }
            EXPECT_EQ(sBitsOf(kChain - 1), sTypesUpTo(kChain - 1, {kChain}));
            EXPECT_EQ(sBitsOf(kChain), sTypesUpTo(50, {kChain}));
        });
}

TEST_F(ItemTypesTest, EquivalentsMayNameLaterRows)
{
    // A launcher and its ammunition name each other; a type may name a later one.
    m_tData.Write(kTablePath,
                  "code\tequiv1\tshoots\tquiver\n"
                  "none\t\t\t\nwep\t\t\t\nbow\twep\tarr\t\narr\t\t\tbow\nsub\tlate\t\t\nlate\twep\t\t\n");
    LoadBothModes(
        []
        {
            const SITEMTYPESTATS* ptBow = DataTablesGetItemTypeStats(2);
            const SITEMTYPESTATS* ptArrow = DataTablesGetItemTypeStats(3);
            ASSERT_NE(ptBow, nullptr);
            ASSERT_NE(ptArrow, nullptr);
            EXPECT_EQ(ptBow->nShoots, 3);
            EXPECT_EQ(ptArrow->nQuiver, 2);
            EXPECT_EQ(ptArrow->nShoots, -1);
            EXPECT_EQ(sBitsOf(4), (std::vector<int>{0, 1, 4, 5}));
        });
}

TEST_F(ItemTypesTest, CyclesAreRefusedNamingTheirTypes)
{
    struct SCASE
    {
        std::vector<STYPE> vTypes;
        const char* szMessage;
    };
    const SCASE atCases[] = {
        {{{"none"}, {"self", "self"}}, "form a cycle .*1 'self' -> 1 'self'"},
        {{{"none"}, {"a", "c"}, {"b", "a"}, {"c", "b"}}, "form a cycle .*1 'a' -> 3 'c' -> 2 'b' -> 1 'a'"},
        {{{"none"}, {"root"}, {"x", "root", "y"}, {"y", "x"}}, "form a cycle .*2 'x' -> 3 'y' -> 2 'x'"},
    };
    DataTablesSetCompileMode(0);
    for (const SCASE& tCase : atCases)
    {
        WriteTable(tCase.vTypes);
        EXPECT_EXIT(DataTablesLoadItemTypes(nullptr), ::testing::ExitedWithCode(255), tCase.szMessage);
    }
}

// Compiled files are outside input: a type beyond the table met on a walk is
// logged and makes the pair non-equivalent; a cycle is refused as well.
TEST_F(ItemTypesTest, CompiledRowsNamingOutsideTypesAreLogged)
{
    const auto sWriteBin = [&](const std::vector<std::pair<int16_t, int16_t>>& vEquivs)
    {
        std::string sBytes(sizeof(int32_t) + vEquivs.size() * sizeof(SITEMTYPESTATS), '\0');
        const int32_t nCount = static_cast<int32_t>(vEquivs.size());
        std::memcpy(sBytes.data(), &nCount, sizeof(nCount));
        for (size_t nRow = 0; nRow < vEquivs.size(); ++nRow)
        {
            SITEMTYPESTATS tRow{};
            tRow.dwCode = PaluMakeCode(("t" + std::to_string(nRow)).c_str());
            tRow.nEquiv1 = vEquivs[nRow].first;
            tRow.nEquiv2 = vEquivs[nRow].second;
            std::memset(tRow.szInvGfx, 'x', sizeof(tRow.szInvGfx)); // no terminator in the file
            std::memcpy(sBytes.data() + sizeof(int32_t) + nRow * sizeof(SITEMTYPESTATS), &tRow, sizeof(tRow));
        }
        m_tOut.Write("DATA/GLOBAL/EXCEL/itemtypes.bin", sBytes);
    };
    DataTablesSetCompileMode(1);
    sWriteBin({{-1, -1}, {-1, -1}, {1, 700}, {700, -1}});
    katest::LogCapture tLog;
    DataTablesLoadItemTypes(nullptr);
    // Type 2's walk meets type 700 before type 1: the pair (2, 1) is not equivalent.
    EXPECT_EQ(sBitsOf(2), (std::vector<int>{0, 2}));
    EXPECT_EQ(sBitsOf(3), (std::vector<int>{0, 3}));
    EXPECT_GT(tLog.Count("Invalid item type at line"), 0u);
    EXPECT_EQ(std::strlen(DataTablesGetItemTypeStats(1)->szInvGfx[5]), 31u);
    EXPECT_EQ(PaluFindLinkCode(sgtDataTables.hItemTypeStatsLink, PaluMakeCode("t3"), 0), 3);
    DataTablesFreeItemTypes();

    sWriteBin({{-1, -1}, {2, -1}, {1, -1}});
    EXPECT_EXIT(DataTablesLoadItemTypes(nullptr), ::testing::ExitedWithCode(255),
                "1 't1' -> 2 't2' -> 1 't1'");
}

TEST_F(ItemTypesTest, AccessorsGiveNeutralAnswers)
{
    EXPECT_EQ(DataTablesGetItemTypeStats(0), nullptr);
    EXPECT_EQ(DataTablesItemTypeIsA(0, 0), 0);
    EXPECT_EQ(sDataTablesIsItemTypeEquivalent(1, 0), 1);
    EXPECT_EQ(sDataTablesIsItemTypeEquivalent(1, 1), 0);
    WriteTable({{"none"}, {"one"}});
    DataTablesSetCompileMode(0);
    DataTablesLoadItemTypes(nullptr);
    for (const int nType : {-1, 2, 1000})
    {
        EXPECT_EQ(DataTablesGetItemTypeStats(nType), nullptr) << nType;
        EXPECT_EQ(DataTablesItemTypeIsA(nType, 0), 0) << nType;
        EXPECT_EQ(DataTablesItemTypeIsA(1, nType), 0) << nType;
        EXPECT_EQ(sDataTablesIsItemTypeEquivalent(nType, 1), 0) << nType;
    }
    EXPECT_EQ(sDataTablesIsItemTypeEquivalent(-5, -1), 1); // every type is type 0
}

TEST_F(ItemTypesTest, EmptyTableHasNoMatrix)
{
    m_tData.Write(kTablePath, "code\tequiv1\n");
    LoadBothModes(
        []
        {
            EXPECT_EQ(sgtDataTables.nItemTypeStats, 0);
            EXPECT_EQ(sgtDataTables.nItemTypeWords, 0);
            EXPECT_EQ(sgtDataTables.pdwItemTypeEquiv, nullptr);
        });
}

TEST_F(ItemTypesTest, BundledTableHoldsTheNumberedTypes)
{
    UseBundledData();
    struct SCASE
    {
        int nType;
        const char* szCode;
        std::vector<int> vIsA; // types it must be (besides itself)
    };
    const SCASE atCases[] = {
        {2, "shie", {50, 51}},      {3, "tors", {50}},      {4, "gold", {1}},
        {5, "arro", {23}},          {6, "bolt", {23}},      {7, "ear", {40}},
        {10, "ring", {}},           {13, "char", {}},       {15, "boot", {50}},
        {16, "glov", {50}},         {18, "tome", {}},       {19, "belt", {50}},
        {20, "gem", {53}},          {22, "scro", {}},       {27, "bow", {45, 48}},
        {35, "xbow", {45, 48}},     {37, "helm", {50}},     {38, "tpot", {45, 48}},
        {42, "tkni", {45, 46, 48}}, {45, "weap", {}},       {46, "mele", {45}},
        {48, "miss", {45}},         {50, "armo", {}},       {51, "shld", {50}},
        {53, "sock", {}},           {57, "blun", {45, 46}}, {58, "jewl", {53}},
        {67, "claw", {45, 46, 52}}, {71, "wbhm", {37, 50}}, {72, "gbld", {45, 46}},
        {74, "rune", {53}},         {75, "circ", {37, 50}}, {76, "hpot", {17}},
        {80, "rpot", {17}},         {81, "wpot", {17}},
    };
    LoadBothModes(
        [&]
        {
            ASSERT_EQ(sgtDataTables.nItemTypeStats, 82);
            for (const SCASE& tCase : atCases)
            {
                const SITEMTYPESTATS* ptType = DataTablesGetItemTypeStats(tCase.nType);
                ASSERT_NE(ptType, nullptr) << tCase.nType;
                EXPECT_EQ(ptType->dwCode, PaluMakeCode(tCase.szCode)) << tCase.nType;
                for (const int nOfType : tCase.vIsA)
                {
                    EXPECT_TRUE(DataTablesItemTypeIsA(tCase.nType, nOfType))
                        << tCase.nType << " is " << nOfType;
                }
            }
            // Bows are no melee weapons; a melee weapon is no missile weapon.
            EXPECT_FALSE(DataTablesItemTypeIsA(27, 46));
            EXPECT_FALSE(DataTablesItemTypeIsA(30, 48));
            EXPECT_EQ(DataTablesGetItemTypeStats(27)->nShoots, 5);
            EXPECT_EQ(DataTablesGetItemTypeStats(5)->nQuiver, 27);
            EXPECT_EQ(DataTablesGetItemTypeStats(35)->nShoots, 6);
            EXPECT_EQ(DataTablesGetItemTypeStats(6)->nQuiver, 35);
            EXPECT_EQ(DataTablesGetItemTypeStats(38)->nThrowable, 1);
        });
}

} // namespace

} // namespace ItemTypesTestLocal
