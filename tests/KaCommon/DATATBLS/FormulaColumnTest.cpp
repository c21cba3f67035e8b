// Formula columns: the skills tables' callbacks, code buffers and code files.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "KaCommon/DATATBLS/DataTbls.h"
#include "support/TestSupport.h"

// The file's own names, kept apart from other test files compiled in the same batch.
namespace FormulaColumnTestLocal
{

namespace
{

// The folder below the data root where the code files are written and read.
constexpr const char* kExcel = "DATA/GLOBAL/EXCEL/";

// Link tables the skills callbacks consult, filled by the test as the
// skills, missiles, itemstatcost and code-list loaders would.
class FormulaColumnTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Input and output share one scratch folder, so a code file written in compile mode is
        // found again when it is read.
        PaluSetDataRoot(m_tData.Path().c_str());
        PaluSetOutputRoot(m_tData.Path().c_str());
        // A name's number is its place in the list: Attack is 0 and Cinder Shot is 1. The expected
        // values in the tests below depend on this order.
        sgtDataTables.hSkillStatsLink = sLink({"Attack", "Cinder Shot"});
        sgtDataTables.hMissileStatsLink = sLink({"arrow", "ember_bolt"});
        sgtDataTables.hStatsDescLink = sLink({"strength", "energy"});
        sgtDataTables.hSkillCalcLink = PaluCreateLinkTable(__FILE__, __LINE__);
        // Codes are numbered in the order they are added: ln12 is 0, ln34 is 1, dm12 is 2 and clc1
        // is 3.
        for (const char* szCode : {"ln12", "ln34", "dm12", "clc1"})
        {
            PaluAddLinkCode(sgtDataTables.hSkillCalcLink, PaluMakeCode(szCode));
        }
        sgtDataTables.hMissCalcLink = PaluCreateLinkTable(__FILE__, __LINE__);
        // Missile codes have their own numbering: min is 0, max is 1 and rng is 2. Here min and
        // max are codes, apart from the functions of the same names.
        for (const char* szCode : {"min", "max", "rng"})
        {
            PaluAddLinkCode(sgtDataTables.hMissCalcLink, PaluMakeCode(szCode));
        }
    }

    void TearDown() override
    {
        // The loop goes over the addresses of the global handles so that each can be set to null
        // after it is freed, and no later test meets a freed table.
        for (HPALULINK* phLink :
             {&sgtDataTables.hSkillStatsLink, &sgtDataTables.hMissileStatsLink, &sgtDataTables.hStatsDescLink,
              &sgtDataTables.hSkillCalcLink, &sgtDataTables.hMissCalcLink})
        {
            PaluFreeLinkTable(*phLink);
            *phLink = nullptr;
        }
        // The code buffer is global and grows with each compiled cell. Pointer, size and capacity
        // are reset together, because a test that starts with leftovers would not get position 0
        // for its first formula.
        PaluFreePoolMemory(nullptr, sgtDataTables.pSkillsCode, __FILE__, __LINE__);
        sgtDataTables.pSkillsCode = nullptr;
        sgtDataTables.nSkillsCodeSize = 0;
        sgtDataTables.nSkillsCodeCapacity = 0;
        // Back to normal mode, since the code file test switches to compile mode (0).
        DataTablesSetCompileMode(1);
    }

    static HPALULINK sLink(std::initializer_list<const char*> tNames)
    {
        HPALULINK hLink = PaluCreateLinkTable(__FILE__, __LINE__);
        for (const char* szName : tNames)
        {
            PaluAddLinkName(hLink, szName);
        }
        return hLink;
    }

    katest::ScratchDir m_tData;
    katest::LogCapture m_tLog;
};

TEST_F(FormulaColumnTest, FunctionNamesAndArgumentCounts)
{
    // The number is the function's index in kFunctions below. Case is ignored, but the whole name
    // must match: "MIN" is 0 and "sklvlx" is unknown. Unknown names give -1, for which the
    // argument count is 0.
    const struct
    {
        const char* szName;
        int nFunction;
        int nArgs;
    } kCases[] = {{"min", 0, 2},  {"max", 1, 2},  {"rand", 2, 2},   {"skill", 3, 2},
                  {"miss", 4, 2}, {"stat", 5, 2}, {"sklvl", 6, 3},  {"abs", -1, 0},
                  {"", -1, 0},    {"MIN", 0, 2},  {"sklvlx", -1, 0}};
    for (const auto& tCase : kCases)
    {
        EXPECT_EQ(sDataTablesSkillFuncIndex(tCase.szName), tCase.nFunction) << tCase.szName;
        EXPECT_EQ(sDataTablesSkillFuncArgs(tCase.nFunction), tCase.nArgs) << tCase.szName;
    }
}

TEST_F(FormulaColumnTest, ReferencesResolveByPositionAndFunction)
{
    // Position 1 is the first argument of a function and function -1 means that there is none.
    // bExpectedRow is 1 when the number is a constant for the function and 0 when it is a
    // parameter to be looked up at evaluation. Thus ln34 inside skill is the constant 1, while
    // clc1 inside min is parameter 3.
    const struct
    {
        const char* szReference;
        int nPosition;
        int nFunction;
        int nExpected;
        int bExpectedRow;
    } kCases[] = {
        // The arguments of skill, sklvl, miss and stat are constants the function reads.
        {"Cinder Shot", 1, 3, 1, 1}, // skill row
        {"Cinder Shot", 1, 6, 1, 1}, // sklvl row
        {"ln34", 1, 3, 1, 1},        // skill's code: a skill calc code
        {"ember_bolt", 1, 4, 1, 1},  // missile row
        {"rng", 1, 4, 2, 1},         // miss's code: a missile calc code
        {"energy", 1, 5, 1, 1},      // stat row
        {"base", 1, 5, 1, 1},         {"mod", 1, 5, 2, 1},
        {"accr", 1, 5, 0, 1},         {"dm12", 0, -1, 2, 0}, // a bare code: a parameter
        {"clc1", 1, 0, 3, 0},                                // argument of min: a parameter too
        {"Cinder Shot", 0, 3, -1, 0},                        // a row name outside position 1 is a code
    };
    for (const auto& tCase : kCases)
    {
        // The start value is neither 0 nor 1, so the check fails if the resolver leaves the flag
        // unwritten.
        int bRow = -7;
        EXPECT_EQ(sDataTablesSkillRefResolve(tCase.szReference, &bRow, tCase.nPosition, tCase.nFunction),
                  tCase.nExpected)
            << tCase.szReference << " " << tCase.nPosition << " " << tCase.nFunction;
        EXPECT_EQ(bRow, tCase.bExpectedRow) << tCase.szReference;
    }
    // Codes missing from the code list are reported.
    EXPECT_GE(m_tLog.Lines().size(), 1u);
}

TEST_F(FormulaColumnTest, NameLookupsNeedTheirLinkTables)
{
    PaluFreeLinkTable(sgtDataTables.hStatsDescLink);
    // Set to null so that TearDown does not free the same table again.
    sgtDataTables.hStatsDescLink = nullptr;
    int bRow = -1;
    // mod is a fixed word of the stat function and still gives 2 without the stat table. A stat
    // name such as energy needs the table and comes back as 0, with the row flag still set.
    EXPECT_EQ(sDataTablesSkillRefResolve("mod", &bRow, 1, 5), 2);
    EXPECT_EQ(sDataTablesSkillRefResolve("energy", &bRow, 1, 5), 0);
    EXPECT_EQ(bRow, 1);
}

int32_t sParam(int32_t nParam, void*)
{
    // The added 100 tells a parameter from a constant: ln34 evaluates to 101 as a parameter but to
    // 1 as a constant.
    return 100 + nParam;
}

int32_t sMin(const int32_t* pnArgs, void*)
{
    return pnArgs[0] < pnArgs[1] ? pnArgs[0] : pnArgs[1];
}

int32_t sPackArgs(const int32_t* pnArgs, void*)
{
    // Packing the arguments into decimal places shows both their values and their order: (1, 2)
    // gives 1002, and swapped it would give 2001.
    return pnArgs[0] * 1000 + pnArgs[1];
}

int32_t sPackThree(const int32_t* pnArgs, void*)
{
    // The same with three arguments, two digits each for the last two: (0, 0, 3) gives 3.
    return pnArgs[0] * 10000 + pnArgs[1] * 100 + pnArgs[2];
}

// The entries follow the function numbers: min, max, rand, skill, miss, stat, sklvl. Slots 1 and 2
// also hold sMin, and no cell below calls them. The argument counts must agree with
// sDataTablesSkillFuncArgs.
const SFORMULAFUNCTION kFunctions[] = {
    {&sMin, 2}, {&sMin, 2}, {&sMin, 2}, {&sPackArgs, 2}, {&sPackArgs, 2}, {&sPackArgs, 2}, {&sPackThree, 3},
};

TEST_F(FormulaColumnTest, CellsAppendToTheCodeBufferAndEvaluate)
{
    // ln12 is parameter 0, so the first cell gives 100 * 2 + 1 = 201. min(ln34, 50) compares 101
    // with 50. In skill('Cinder Shot'.dm12) both arguments are constants, 1 and 2, giving 1002.
    struct
    {
        const char* szText;
        int32_t nValue;
    } kCells[] = {
        {"ln12 * 2 + 1", (100 + 0) * 2 + 1},
        {"", 0},
        {"min(ln34, 50)", 50},
        {"skill('Cinder Shot'.dm12)", 1 * 1000 + 2},
        {"stat('energy'.mod)", 1 * 1000 + 2},
        {"sklvl('Attack'.ln12.clc1)", 0 * 10000 + 0 * 100 + 3},
        {"1 +", 0},
    };
    std::vector<int32_t> vPositions;
    for (const auto& tCell : kCells)
    {
        // The start value is no position a cell could get here, so a cell that leaves it unwritten
        // is noticed.
        int32_t nPosition = 12345;
        sDataTablesSkillsFormula(tCell.szText, &nPosition, 0);
        vPositions.push_back(nPosition);
    }
    EXPECT_EQ(vPositions[0], 0);
    // The empty cell and the broken "1 +" get position -1, which evaluates to 0. Good cells get
    // the offset where their code begins.
    EXPECT_EQ(vPositions[1], -1);
    EXPECT_GT(vPositions[2], 0);
    EXPECT_EQ(vPositions.back(), -1);
    EXPECT_GE(sgtDataTables.nSkillsCodeCapacity, sgtDataTables.nSkillsCodeSize);
    EXPECT_EQ(sgtDataTables.nSkillsCodeCapacity % 1024, 0);
    // Evaluation starts only after the last cell is added. Positions are offsets, so the early
    // ones stay valid even if the buffer is moved while it grows.
    for (size_t nCell = 0; nCell < vPositions.size(); ++nCell)
    {
        EXPECT_EQ(DataTablesEvaluateFormula(sgtDataTables.pSkillsCode, sgtDataTables.nSkillsCodeSize,
                                            vPositions[nCell], &sParam, kFunctions, 7, nullptr),
                  kCells[nCell].nValue)
            << kCells[nCell].szText;
    }
    // A null row is left alone.
    sDataTablesSkillsFormula("1", nullptr, 0);
}

TEST_F(FormulaColumnTest, NamesStandingAsArgumentsCompileLikeQuotedReferences)
{
    // A row name or code written bare as a whole argument reaches the same
    // lookups as its quoted form and becomes the same constant.
    const struct
    {
        const char* szBare;
        const char* szQuoted;
        int32_t nValue;
    } kCases[] = {
        {"skill(Attack, dm12)", "skill('Attack'.dm12)", 0 * 1000 + 2},
        {"skill(ln34, ln12)", "skill('ln34'.ln12)", 1 * 1000 + 0}, // not a skill: a code
        {"sklvl(Attack, ln12, clc1)", "sklvl('Attack'.ln12.clc1)", 0 * 10000 + 0 * 100 + 3},
        {"miss(ember_bolt, rng)", "miss('ember_bolt'.rng)", 1 * 1000 + 2},
        {"stat(energy, mod)", "stat('energy'.mod)", 1 * 1000 + 2},
        {"min(ln34, 500)", "min(ln34, 500)", 100 + 1}, // min reads values: a parameter
    };
    for (const auto& tCase : kCases)
    {
        int32_t anPositions[2] = {-1, -1};
        // Each form appends its own code, so the two positions differ and only the values can be
        // compared.
        sDataTablesSkillsFormula(tCase.szBare, &anPositions[0], 0);
        sDataTablesSkillsFormula(tCase.szQuoted, &anPositions[1], 0);
        for (const int32_t nPosition : anPositions)
        {
            EXPECT_EQ(DataTablesEvaluateFormula(sgtDataTables.pSkillsCode, sgtDataTables.nSkillsCodeSize,
                                                nPosition, &sParam, kFunctions, 7, nullptr),
                      tCase.nValue)
                << tCase.szBare;
        }
    }
}

TEST_F(FormulaColumnTest, PositionsOutsideTheBufferEvaluateToZero)
{
    const uint8_t abCode[4] = {};
    // The buffer has four bytes, so 4 is the first offset past its end, and 5 lies beyond it.
    // Negative positions, including the -1 of an empty cell, are outside as well.
    for (const int32_t nPosition : {-1, 4, 5, INT32_MIN})
    {
        EXPECT_EQ(DataTablesEvaluateFormula(abCode, 4, nPosition, &sParam, kFunctions, 7, nullptr), 0);
    }
    EXPECT_EQ(DataTablesEvaluateFormula(nullptr, 0, 0, &sParam, kFunctions, 7, nullptr), 0);
}

TEST_F(FormulaColumnTest, GrowBufferAppendsInSteps)
{
    uint8_t* pBuffer = nullptr;
    int32_t nSize = 0;
    int32_t nCapacity = 0;
    const std::vector<uint8_t> vChunk(700, 0xAB);
    // The result is the size before the append, which is the offset of the new bytes: 0 for the
    // first chunk and 700 for the second. 1400 bytes no longer fit in 1024, so the capacity grows
    // by another 1024.
    EXPECT_EQ(sDataTablesGrowBuffer(&pBuffer, &nSize, &nCapacity, vChunk.data(), 700), 0);
    EXPECT_EQ(nCapacity, 1024);
    EXPECT_EQ(sDataTablesGrowBuffer(&pBuffer, &nSize, &nCapacity, vChunk.data(), 700), 700);
    EXPECT_EQ(nCapacity, 2048);
    EXPECT_EQ(nSize, 1400);
    // Used + length equal to the capacity still grows: the buffer never fills exactly.
    EXPECT_EQ(sDataTablesGrowBuffer(&pBuffer, &nSize, &nCapacity, vChunk.data(), 648), 1400);
    // 1400 + 648 is exactly 2048, and the capacity still goes up to 3072.
    EXPECT_EQ(nCapacity, 3072);
    // Offset 2047 is the last byte appended, so the third chunk was written through to its end.
    EXPECT_EQ(pBuffer[2047], 0xAB);
    PaluFreePoolMemory(nullptr, pBuffer, __FILE__, __LINE__);
}

TEST_F(FormulaColumnTest, CodeFileIsWrittenInCompileModeAndReadInEveryMode)
{
    uint8_t* pBuffer = nullptr;
    int32_t nSize = 0;
    int32_t nCapacity = 0;
    const uint8_t abCode[3] = {1, 2, 3};
    sDataTablesGrowBuffer(&pBuffer, &nSize, &nCapacity, abCode, 3);

    DataTablesSetCompileMode(0);
    // In compile mode the buffer is first written to testcode.bin and then read back from it.
    sDataTablesOpenBin(nullptr, "testcode", &pBuffer, &nSize, &nCapacity);
    EXPECT_EQ(m_tData.Read(std::string(kExcel) + "testcode.bin"), std::string("\x01\x02\x03", 3));
    ASSERT_NE(pBuffer, nullptr);
    EXPECT_EQ(nSize, 3);
    // The buffer now holds the file's image, so its capacity is the file size and no longer a
    // multiple of 1024.
    EXPECT_EQ(nCapacity, 3);
    EXPECT_EQ(std::memcmp(pBuffer, abCode, 3), 0);

    // Normal mode replaces whatever buffer there is by the file's image.
    DataTablesSetCompileMode(1);
    sDataTablesOpenBin(nullptr, "testcode", &pBuffer, &nSize, &nCapacity);
    EXPECT_EQ(nSize, 3);
    PaluFreePoolMemory(nullptr, pBuffer, __FILE__, __LINE__);

    // A missing code file is logged and leaves the buffer empty.
    pBuffer = nullptr;
    // The pointer is cleared before this call because the block was freed just above. Normal mode
    // writes no file, so nothing named nocode exists to be read.
    sDataTablesOpenBin(nullptr, "nocode", &pBuffer, &nSize, &nCapacity);
    EXPECT_EQ(pBuffer, nullptr);
    EXPECT_EQ(nSize, 0);
    EXPECT_EQ(nCapacity, 0);
    EXPECT_EQ(m_tLog.Count("Error opening file:"), 1u);
}

} // namespace

} // namespace FormulaColumnTestLocal
