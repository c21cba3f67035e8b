// Table formulas: syntax, C integer semantics, calls and references through
// the callbacks, compile errors, capacity, and robustness of the evaluator.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "Platform/Palu/Palu.h"
#include "support/TestSupport.h"

// The file's own names, kept apart from other test files compiled in the same batch.
namespace PaluFormulaTestLocal
{

namespace
{

// Test functions: number, name, argument count. "ticks" counts its calls.
struct STESTFUNC
{
    const char* szName;
    int nArgs;
};

// The place in this table is the function number: sFuncIndex returns it, the compiled call carries
// it, and the evaluator uses it to pick from sgctFunctions. Both tables must keep the same order
// and the same argument counts, or a call would run the wrong function or answer 0.
constexpr STESTFUNC sgctTestFuncs[] = {{"min", 2},   {"max", 2},   {"skill", 2}, {"miss", 2},
                                       {"sklvl", 3}, {"seven", 0}, {"ticks", 0}};
constexpr int sgcSkill = 2;
constexpr int sgcSklvl = 4;

// Raised by sTicks at each call, so a test can tell whether a branch ran. SetUp sets it back to 0.
int sgnTicks = 0;

// What the compiler passed to one sRefResolve call. The defaulted comparison lets a test compare
// the whole list of calls, order included.
struct SREFCALL
{
    std::string sText;
    int nPosition;
    // The number of the function the argument belongs to, or -1 for a name that is not a whole
    // argument.
    int nFunction;
    bool operator==(const SREFCALL&) const = default;
};
std::vector<SREFCALL> sgvRefCalls;

int sFuncIndex(const char* szName)
{
    for (int i = 0; i < static_cast<int>(std::size(sgctTestFuncs)); ++i)
    {
        if (std::strcmp(sgctTestFuncs[i].szName, szName) == 0)
        {
            return i;
        }
    }
    return -1;
}

// Takes the number sFuncIndex gave and answers -1 outside the table, so a stray number cannot read
// past it.
int sFuncArgs(int nFunction)
{
    return nFunction >= 0 && nFunction < static_cast<int>(std::size(sgctTestFuncs))
               ? sgctTestFuncs[nFunction].nArgs
               : -1;
}

// Rows: "Cinder Shot" 42, "Holy" 5, "neg" -2 (a row answer may be negative).
// Parameters: "ln12" 7, "lvl" 16, "missing" -3 (not found), "a" 1, "b" 2.
int sRefResolve(const char* szReference, int* pbIsRow, int nPosition, int nFunction)
{
    sgvRefCalls.push_back({szReference, nPosition, nFunction});
    struct SREF
    {
        const char* szText;
        int bIsRow;
        int nValue;
    };
    static constexpr SREF sctRefs[] = {
        {"Cinder Shot", 1, 42}, {"Holy", 1, 5},     {"neg", 1, -2}, {"ln12", 0, 7},
        {"lvl", 0, 16},         {"missing", 0, -3}, {"a", 0, 1},    {"b", 0, 2}};
    for (const SREF& tRef : sctRefs)
    {
        if (std::strcmp(tRef.szText, szReference) == 0)
        {
            *pbIsRow = tRef.bIsRow;
            return tRef.nValue;
        }
    }
    // An unknown name leaves *pbIsRow as the caller set it and answers 0.
    return 0;
}

// A parameter's value: ten times its number plus the context's base.
int32_t sParam(int32_t nParam, void* pContext)
{
    // Unsigned arithmetic wraps where signed overflow would be undefined, and negative numbers
    // still come out right: with a base of 1, parameter -3 gives -30 + 1 = -29. A null context
    // counts as base 0, so 7 gives 70.
    const uint32_t dwBase =
        pContext != nullptr ? static_cast<uint32_t>(*static_cast<const int32_t*>(pContext)) : 0;
    return static_cast<int32_t>(static_cast<uint32_t>(nParam) * 10 + dwBase);
}

int32_t sMin(const int32_t* pnArgs, void*)
{
    return pnArgs[0] < pnArgs[1] ? pnArgs[0] : pnArgs[1];
}
int32_t sMax(const int32_t* pnArgs, void*)
{
    return pnArgs[0] > pnArgs[1] ? pnArgs[0] : pnArgs[1];
}
// Keeps both arguments visible in one number, so swapped arguments show: 2 and 9 give 2009, not
// 9002.
int32_t sPair(const int32_t* pnArgs, void*)
{
    return static_cast<int32_t>(static_cast<uint32_t>(pnArgs[0]) * 1000 + static_cast<uint32_t>(pnArgs[1]));
}
int32_t sTriple(const int32_t* pnArgs, void*)
{
    return static_cast<int32_t>(static_cast<uint32_t>(pnArgs[0]) * 10000 +
                                static_cast<uint32_t>(pnArgs[1]) * 100 + static_cast<uint32_t>(pnArgs[2]));
}
int32_t sSeven(const int32_t*, void*)
{
    return 7;
}
int32_t sTicks(const int32_t*, void*)
{
    return ++sgnTicks;
}

// Listed by the numbers of sgctTestFuncs. sPair stands twice, for skill and for miss, which differ
// only in name and number.
const SFORMULAFUNCTION sgctFunctions[] = {{sMin, 2},    {sMax, 2},   {sPair, 2}, {sPair, 2},
                                          {sTriple, 3}, {sSeven, 0}, {sTicks, 0}};
constexpr int sgcNumFunctions = static_cast<int>(std::size(sgctFunctions));

int sCompile(const std::string& sText, std::vector<uint8_t>& vCode)
{
    // Starts from a full-size buffer with a known fill. After the call it is cut to the returned
    // length, or to nothing when compilation failed, so the last byte of a filled vector is the
    // formula's last byte.
    vCode.assign(PALU_FORMULA_MAX_CODE, 0xCD);
    const int nLength = PaluCompileFormula(sText.c_str(), vCode.data(), PALU_FORMULA_MAX_CODE, sFuncIndex,
                                           sFuncArgs, sRefResolve);
    vCode.resize(nLength > 0 ? static_cast<size_t>(nLength) : 0);
    return nLength;
}

int32_t sEvaluate(const std::vector<uint8_t>& vCode, void* pContext = nullptr)
{
    return PaluEvaluateFormula(vCode.data(), static_cast<uint32_t>(vCode.size()), sParam, sgctFunctions,
                               sgcNumFunctions, pContext);
}

// Compiles (expecting success and no log line) and evaluates.
int32_t sRun(const std::string& sText, void* pContext = nullptr)
{
    // Captures the log from before the compilation, so a message from a successful compile fails
    // the test. If compilation fails, the vector is empty and the evaluation below answers 0.
    katest::LogCapture tLog;
    std::vector<uint8_t> vCode;
    EXPECT_GT(sCompile(sText, vCode), 0) << sText;
    EXPECT_TRUE(tLog.Lines().empty()) << sText << ": " << (tLog.Lines().empty() ? "" : tLog.Lines()[0]);
    return sEvaluate(vCode, pContext);
}

class PaluFormulaTest : public ::testing::Test
{
protected:
    // The callbacks keep their records in globals, so each test has to start by emptying them.
    void SetUp() override
    {
        sgvRefCalls.clear();
        sgnTicks = 0;
    }
};

struct SCASE
{
    const char* szText;
    int32_t nValue;
};

TEST_F(PaluFormulaTest, PrecedenceAndAssociativity)
{
    // Many cases give another value under a wrong grouping. 3>2>1 runs from the left as (3>2)>1 =
    // 1>1 = 0, 7%4*3 as (7%4)*3 = 9, and 1||0&&0 is 1 because && binds tighter. 1?2:3?4:5 groups
    // to the right: the second conditional is the first one's else part.
    const SCASE tCases[] = {
        {"1+2*3", 7},     {"(1+2)*3", 9},     {"10-4-3", 3},    {"100/10/5", 2},  {"2*3%4", 2},
        {"7%4*3", 9},     {"-2*3", -6},       {"- -3", 3},      {"-(2+3)", -5},   {"+5", 5},
        {"!0", 1},        {"!5", 0},          {"!0+1", 2},      {"!!7", 1},       {"1+2<4", 1},
        {"3>2>1", 0},     {"1<2==1", 1},      {"2==2!=0", 1},   {"1||0&&0", 1},   {"0&&1||1", 1},
        {"1==1&&2<1", 0}, {"1?2:3?4:5", 2},   {"0?2:0?4:5", 5}, {"1?0?3:4:5", 4}, {"0?1:2+3", 5},
        {"1+1?7:8", 7},   {"1||0?10:20", 10}, {"2*(3+4)-5", 9}, {" 1 +\t2 ", 3},  {"((((6))))", 6},
        {"3<=3", 1},      {"3>=4", 0},        {"3!=4", 1},      {"3==4", 0},      {"4>3", 1},
        {"4<3", 0},       {"0x10+0XfF", 271}, {"007", 7},       {"200", 200},     {"-129", -129},
        {"40000", 40000}, {"-40000", -40000}, {"0", 0},         {"5&&7", 1},      {"0||-3", 1},
        {"0||0", 0},      {"2&&0", 0},        {"1 - -1", 2},
    };
    for (const SCASE& tCase : tCases)
    {
        EXPECT_EQ(tCase.nValue, sRun(tCase.szText)) << tCase.szText;
    }
}

// Results follow C where C defines them: division cuts toward zero and the remainder takes the
// dividend's sign. Where C leaves them undefined the answer is fixed: a zero divisor gives 0, and
// sums and products wrap at 32 bits, so 65536*65536 = 2^32 becomes 0 and INT_MIN/-1 stays INT_MIN.
TEST_F(PaluFormulaTest, CDivisionAndWrappingArithmetic)
{
    // The same cases with literals and with parameters (a = 1 -> 10, b = 2 -> 20, base from context).
    const SCASE tCases[] = {
        {"7/2", 3},
        {"7/-2", -3},
        {"-7/2", -3},
        {"-7/-2", 3},
        {"7%3", 1},
        {"-7%3", -1},
        {"7%-3", 1},
        {"-7%-3", -1},
        {"5/0", 0},
        {"5%0", 0},
        {"0/0", 0},
        {"-2147483648/-1", INT_MIN},
        {"-2147483648%-1", 0},
        {"2147483647+1", INT_MIN},
        {"-2147483648-1", INT_MAX},
        {"65536*65536", 0},
        {"-(-2147483648)", INT_MIN},
        {"0xFFFFFFFF", -1},
        {"4294967295", -1},
        {"0x80000000", INT_MIN},
        {"a/(b-20)", 0},
        {"a%(b-20)", 0},
        {"-a/3", -3},
        {"b*b*b*b*b*b*b*b", -169803776},
    };
    // With no context a is 10 and b is 20, so b-20 is a zero divisor known only at run time. The
    // product of eight b is 25600000000; less six times 2^32 that is -169803776.
    for (const SCASE& tCase : tCases)
    {
        EXPECT_EQ(tCase.nValue, sRun(tCase.szText)) << tCase.szText;
    }
}

TEST_F(PaluFormulaTest, ConditionalRunsOnlyTheChosenBranchAndLogicShortCircuits)
{
    EXPECT_EQ(7, sRun("1 ? seven() : ticks()"));
    EXPECT_EQ(0, sgnTicks);
    // The chosen branch gives its own value, here the first count. The two logic lines below skip
    // ticks(), so the count is still 1 after them.
    EXPECT_EQ(1, sRun("0 ? seven() : ticks()"));
    EXPECT_EQ(0, sRun("0 && ticks()"));
    EXPECT_EQ(1, sRun("1 || ticks()"));
    EXPECT_EQ(1, sgnTicks);
    EXPECT_EQ(1, sRun("1 && ticks()")); // 2 -> 1
    EXPECT_EQ(1, sRun("0 || ticks()")); // 3 -> 1
    EXPECT_EQ(3, sgnTicks);
}

TEST_F(PaluFormulaTest, FunctionCallsPassArgumentsInOrder)
{
    const SCASE tCases[] = {
        {"min(3, 9)", 3},
        {"max(3, 9)", 9},
        {"max(-3, min(4, 2))", 2},
        {"sklvl(1, 2, 3)", 10203},
        {"seven()", 7},
        {"seven ( ) * 2", 14},
        {"skill(1+1, 3*3)", 2009},
        {"min(seven(), 5) + max(1, 2) * 3", 11},
    };
    for (const SCASE& tCase : tCases)
    {
        EXPECT_EQ(tCase.nValue, sRun(tCase.szText)) << tCase.szText;
    }
}

TEST_F(PaluFormulaTest, BareReferencesAreRowsOrParameters)
{
    int32_t nBase = 1;
    // sParam turns number 7 into 7 * 10 + 1 = 71 and -3 into -29. The compiler keeps a negative
    // number the resolver gave, instead of taking it for an error.
    EXPECT_EQ(71, sRun("ln12", &nBase));         // parameter 7
    EXPECT_EQ(-29, sRun("missing", &nBase));     // parameter -3, still compiled
    EXPECT_EQ(42, sRun("Cinder_Shot_row + 42")); // unknown word: parameter 0
    EXPECT_EQ(-2, sRun("neg"));                  // row constant
    // All four names stand alone, so each was resolved once, with position 0 and function -1. Rows
    // and parameters differ only in the flag the resolver set.
    const std::vector<SREFCALL> vExpected = {
        {"ln12", 0, -1}, {"missing", 0, -1}, {"Cinder_Shot_row", 0, -1}, {"neg", 0, -1}};
    EXPECT_EQ(vExpected, sgvRefCalls);

    // Without a parameter callback parameters read 0.
    std::vector<uint8_t> vCode;
    ASSERT_GT(sCompile("ln12 + 5", vCode), 0);
    EXPECT_EQ(5, PaluEvaluateFormula(vCode.data(), static_cast<uint32_t>(vCode.size()), nullptr,
                                     sgctFunctions, sgcNumFunctions, nullptr));
}

TEST_F(PaluFormulaTest, NamesStandingAsArgumentsResolveWithTheirFunction)
{
    // A name that is a whole argument is resolved with position 1 and the
    // function's number; the out flag still makes it a row or a parameter.
    // Within a larger argument a name is a bare reference.
    const SCASE tCases[] = {
        {"skill(lvl, ln12)", 160 * 1000 + 70},
        {"skill( Holy ,lvl )", 5 * 1000 + 160},
        {"sklvl(Holy, a, b)", 5 * 10000 + 10 * 100 + 20},
        {"min(lvl, 500)", 160},
        {"skill(lvl + 0, min(a, 1))", 160 * 1000 + 1},
    };
    // lvl gives 16 * 10 = 160 and ln12 gives 70, while the row Holy is the constant 5.
    for (const SCASE& tCase : tCases)
    {
        EXPECT_EQ(tCase.nValue, sRun(tCase.szText)) << tCase.szText;
    }
    // Resolver calls in reading order over all five formulas. In the last one lvl is part of lvl +
    // 0 and so comes with 0 and -1, while a is a whole argument of the inner min, function 0.
    const std::vector<SREFCALL> vExpected = {{"lvl", 1, sgcSkill},  {"ln12", 1, sgcSkill},
                                             {"Holy", 1, sgcSkill}, {"lvl", 1, sgcSkill},
                                             {"Holy", 1, sgcSklvl}, {"a", 1, sgcSklvl},
                                             {"b", 1, sgcSklvl},    {"lvl", 1, 0},
                                             {"lvl", 0, -1},        {"a", 1, 0}};
    EXPECT_EQ(vExpected, sgvRefCalls);
}

// Parameters do not go through sParam here: ln12 counts as its number 7, not as 70, which gives 42
// * 1000 + 7.
TEST_F(PaluFormulaTest, QualifiedReferencesExpandToConstantArguments)
{
    // Each part is resolved with position 1 and the function's number and
    // becomes a constant, whatever the out flag says.
    EXPECT_EQ(42007, sRun("skill('Cinder Shot'.ln12)"));
    // One quoted reference supplies as many arguments as it has parts: 'Holy'.a.b fills all three
    // of sklvl with 5, 1 and 2, and in the next line 'Holy' . a fills two and leaves the third to
    // the 9.
    EXPECT_EQ(50102, sRun("sklvl('Holy'.a.b)"));
    EXPECT_EQ(50109, sRun("sklvl('Holy' . a, 9)"));
    // The not-found answer -3 is passed on as an argument too: 42 * 1000 - 3 = 41997.
    EXPECT_EQ(-3 + 1000 * 42, sRun("miss('Cinder Shot'.missing)"));
    const std::vector<SREFCALL> vExpected = {
        {"Cinder Shot", 1, sgcSkill}, {"ln12", 1, sgcSkill}, {"Holy", 1, sgcSklvl},
        {"a", 1, sgcSklvl},           {"b", 1, sgcSklvl},    {"Holy", 1, sgcSklvl},
        {"a", 1, sgcSklvl},           {"Cinder Shot", 1, 3}, {"missing", 1, 3}};
    EXPECT_EQ(vExpected, sgvRefCalls);
}

// Positions count characters from 0. Many point at the character that stopped the compiler, or one
// past the last when the text ends too early, as 3 for '1 +'. A wrong argument count is reported
// at the start of the function's name, which is 4 in '1 + min(1, 2, 3)'.
TEST_F(PaluFormulaTest, CompileErrorsAreLoggedWithPosition)
{
    const struct
    {
        const char* szText;
        int nPos;
        const char* szMessage;
    } tCases[] = {
        {"1 + * 2", 4, "unexpected character"},
        {"1 +", 3, "unexpected end of formula"},
        {"(1 + 2", 6, "expected ')'"},
        {"1 2", 2, "unexpected text after the formula"},
        {"1 ? 2", 5, "expected ':'"},
        {"a = 1", 2, "unexpected text after the formula"},
        {"3 & 1", 2, "unexpected text after the formula"},
        {"12ab", 0, "malformed number"},
        {"0x", 0, "malformed number"},
        {"1 + 4294967296", 4, "number too large"},
        {"0x100000000", 0, "number too large"},
        {"2 * nofunc(1)", 4, "unknown function"},
        {"min(1)", 0, "wrong number of arguments to 'min'"},
        {"1 + min(1, 2, 3)", 4, "wrong number of arguments to 'min'"},
        {"seven(1)", 0, "wrong number of arguments to 'seven'"},
        {"min(1, 2", 8, "expected ')' or ','"},
        {"min('Holy'.a, 3)", 0, "wrong number of arguments to 'min'"},
        {"'Holy'.a", 0, "a quoted reference may only be a function argument"},
        {"skill('Holy'.a + 1)", 15, "a quoted reference must be a whole argument"},
        {"skill('Holy')", 12, "expected '.' and a code after a quoted name"},
        {"skill('Holy'.)", 13, "expected a name"},
        {"skill('Holy.a)", 6, "unterminated quoted name"},
        {"skill(''.a)", 6, "empty quoted name"},
    };
    for (const auto& tCase : tCases)
    {
        katest::LogCapture tLog;
        std::vector<uint8_t> vCode;
        EXPECT_LE(sCompile(tCase.szText, vCode), 0) << tCase.szText;
        const std::string sExpected = "Formula error at " + std::to_string(tCase.nPos) + " in '" +
                                      tCase.szText + "': " + tCase.szMessage;
        ASSERT_EQ(1u, tLog.Lines().size()) << tCase.szText;
        EXPECT_EQ(sExpected, tLog.Lines()[0]);
    }
}

// No text, blank text and a missing or empty output buffer all answer 0 without a log line, unlike
// a syntax error.
TEST_F(PaluFormulaTest, EmptyTextFailsSilently)
{
    katest::LogCapture tLog;
    std::vector<uint8_t> vCode;
    EXPECT_EQ(0, sCompile("", vCode));
    EXPECT_EQ(0, sCompile(" \t ", vCode));
    uint8_t pCode[16];
    EXPECT_EQ(0, PaluCompileFormula(nullptr, pCode, 16, sFuncIndex, sFuncArgs, sRefResolve));
    EXPECT_EQ(0, PaluCompileFormula("1", nullptr, 16, sFuncIndex, sFuncArgs, sRefResolve));
    EXPECT_EQ(0, PaluCompileFormula("1", pCode, 0, sFuncIndex, sFuncArgs, sRefResolve));
    EXPECT_TRUE(tLog.Lines().empty());
    EXPECT_TRUE(sgvRefCalls.empty());
}

// Null callbacks are allowed as long as the formula has no names. With one, the missing callback
// ends in a logged error, not in a call through a null pointer.
TEST_F(PaluFormulaTest, CompileWithoutCallbacksRejectsCallsAndReferences)
{
    katest::LogCapture tLog;
    uint8_t pCode[64];
    EXPECT_GT(PaluCompileFormula("1+2", pCode, 64, nullptr, nullptr, nullptr), 0);
    EXPECT_LE(PaluCompileFormula("min(1, 2)", pCode, 64, nullptr, nullptr, nullptr), 0);
    EXPECT_LE(PaluCompileFormula("x", pCode, 64, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(1u, tLog.Count("unknown function"));
    EXPECT_EQ(1u, tLog.Count("references are not available"));
}

TEST_F(PaluFormulaTest, CodeStaysWithinCapacity)
{
    // "1+2": push 1, push 2, add, end = 6 bytes.
    katest::LogCapture tLog;
    for (int nCapacity = 1; nCapacity <= 7; ++nCapacity)
    {
        // Eight bytes past the stated capacity keep the 0xCD fill, so a write beyond it shows.
        std::vector<uint8_t> vCode(static_cast<size_t>(nCapacity) + 8, 0xCD);
        const int nLength =
            PaluCompileFormula("1+2", vCode.data(), nCapacity, sFuncIndex, sFuncArgs, sRefResolve);
        // Each push takes two bytes, its opcode and a one-byte value; the add and the end mark
        // take one each. Capacities 1 to 5 fail, which gives the five messages counted below.
        EXPECT_EQ(nCapacity >= 6 ? 6 : -1, nLength) << nCapacity;
        for (size_t i = static_cast<size_t>(nCapacity); i < vCode.size(); ++i)
        {
            EXPECT_EQ(0xCD, vCode[i]) << nCapacity;
        }
    }
    EXPECT_EQ(5u, tLog.Count("formula too long"));

    // A larger capacity is held to the 1024-byte limit: 400 terms need about 1200 bytes.
    std::string sLong = "1";
    for (int i = 0; i < 400; ++i)
    {
        sLong += "+1";
    }
    std::vector<uint8_t> vBig(4096);
    tLog.Clear();
    EXPECT_LE(PaluCompileFormula(sLong.c_str(), vBig.data(), 4096, sFuncIndex, sFuncArgs, sRefResolve), 0);
    EXPECT_EQ(1u, tLog.Count("formula too long"));
    // Cuts the text to the first 1 and 300 repeats of +1, 301 ones in all, hence the result 301
    // below.
    sLong.resize(2 * 300 + 1); // 300 terms fit
    const int nLength =
        PaluCompileFormula(sLong.c_str(), vBig.data(), 4096, sFuncIndex, sFuncArgs, sRefResolve);
    ASSERT_GT(nLength, 0);
    EXPECT_LE(nLength, PALU_FORMULA_MAX_CODE);
    EXPECT_EQ(301,
              PaluEvaluateFormula(vBig.data(), static_cast<uint32_t>(nLength), nullptr, nullptr, 0, nullptr));
}

TEST_F(PaluFormulaTest, StackAndNestingLimits)
{
    katest::LogCapture tLog;
    std::vector<uint8_t> vCode;
    // 64 pending values fit the evaluator's stack; 65 do not.
    const auto sNested = [](int nTerms)
    {
        std::string sText;
        for (int i = 1; i < nTerms; ++i)
        {
            // Each open bracket leaves one 1 waiting on the stack until the inner sum is done: for
            // 3 terms the text is 1+(1+(1)).
            sText += "1+(";
        }
        return sText + "1" + std::string(static_cast<size_t>(nTerms - 1), ')');
    };
    ASSERT_GT(sCompile(sNested(64), vCode), 0);
    EXPECT_EQ(64, sEvaluate(vCode));
    EXPECT_LE(sCompile(sNested(65), vCode), 0);
    EXPECT_EQ(1u, tLog.Count("formula too complex"));
    // Deep nesting that needs no stack is still bounded.
    EXPECT_LE(sCompile(std::string(100000, '(') + "1" + std::string(100000, ')'), vCode), 0);
    EXPECT_LE(sCompile(std::string(100000, '-') + "1", vCode), 0);
    EXPECT_EQ(2u, tLog.Count("formula nested too deeply"));
    // 99 signs are within the limit, and an odd number of them leaves -1.
    ASSERT_GT(sCompile(std::string(99, '-') + "1", vCode), 0);
    EXPECT_EQ(-1, sEvaluate(vCode));
}

TEST_F(PaluFormulaTest, FormulasInOneBufferEndAtTheirOwnEnd)
{
    // Formulas appended to one buffer, each evaluated up to the buffer's end.
    const char* const szTexts[] = {"ln12 * 2", "max(1, 2) + 40", "1 ? 5 : 6", "0 && 1"};
    const int32_t nValues[] = {140, 42, 5, 0};
    std::vector<uint8_t> vBuffer;
    std::vector<size_t> vStarts;
    for (const char* szText : szTexts)
    {
        std::vector<uint8_t> vCode;
        ASSERT_GT(sCompile(szText, vCode), 0);
        vStarts.push_back(vBuffer.size());
        vBuffer.insert(vBuffer.end(), vCode.begin(), vCode.end());
    }
    for (size_t i = 0; i < vStarts.size(); ++i)
    {
        // The length passed runs to the end of the whole buffer, past the formula's own code. The
        // first formula gives 70 * 2 = 140.
        EXPECT_EQ(nValues[i], PaluEvaluateFormula(vBuffer.data() + vStarts[i],
                                                  static_cast<uint32_t>(vBuffer.size() - vStarts[i]), sParam,
                                                  sgctFunctions, sgcNumFunctions, nullptr))
            << szTexts[i];
    }
    // The last byte of each formula is the end mark: dropping it runs into the next formula's code.
    EXPECT_EQ(0, vBuffer.back());
    // The length stops one byte short of the second formula, which leaves out the first one's end
    // mark. The answer is 0, not 140.
    EXPECT_EQ(0, PaluEvaluateFormula(vBuffer.data(), static_cast<uint32_t>(vStarts[1] - 1), sParam,
                                     sgctFunctions, sgcNumFunctions, nullptr));
}

// Evaluates a heap copy of exactly nLength bytes so that any read past it is caught.
int32_t sEvaluateExact(const uint8_t* pBytes, size_t nLength)
{
    std::unique_ptr<uint8_t[]> pCode(new uint8_t[nLength > 0 ? nLength : 1]);
    // memcpy must not be given a null pointer even for zero bytes, and an empty vector may have
    // one.
    if (nLength > 0)
    {
        std::memcpy(pCode.get(), pBytes, nLength);
    }
    return PaluEvaluateFormula(pCode.get(), static_cast<uint32_t>(nLength), sParam, sgctFunctions,
                               sgcNumFunctions, nullptr);
}

// The code here is written by hand, so the compiler's checks do not apply and the evaluator must
// notice each fault alone. A refusal answers 0, which a valid formula can also give, so the value
// does not tell the two apart.
TEST_F(PaluFormulaTest, EvaluatorRejectsMalformedCode)
{
    const struct
    {
        const char* szName;
        std::vector<uint8_t> vCode;
    } tCases[] = {
        {"empty", {}},
        {"end on empty stack", {0x00}},
        {"two values at end", {0x01, 1, 0x01, 2, 0x00}},
        {"unknown opcode", {0x01, 1, 0xFF, 0x00}},
        {"operand past the end", {0x03, 1, 2, 3}},
        {"no end", {0x01, 5}},
        {"stack underflow", {0x01, 1, 0x20, 0x00}},
        {"negate empty", {0x10, 0x00}},
        {"jump past the end", {0x01, 1, 0x09, 0x05, 0x00, 0x00}},
        {"jump to the end", {0x01, 1, 0x09, 0x01, 0x00, 0x00}},
        {"jump-if-zero on empty stack", {0x08, 0x00, 0x00, 0x00}},
        {"function out of range", {0x07, 7, 0, 0x00}},
        {"argument count differs from the table", {0x01, 1, 0x01, 2, 0x01, 3, 0x07, 0, 3, 0x00}},
        {"arguments missing from the stack", {0x01, 1, 0x07, 0, 2, 0x00}},
    };
    for (const auto& tCase : tCases)
    {
        // A heap copy of the exact size lets the address checker see any read past the end.
        EXPECT_EQ(0, sEvaluateExact(tCase.vCode.data(), tCase.vCode.size())) << tCase.szName;
    }
    // A stack of 65 values overflows.
    std::vector<uint8_t> vDeep;
    for (int i = 0; i < 65; ++i)
    {
        vDeep.insert(vDeep.end(), {0x01, 1});
    }
    vDeep.push_back(0x00);
    EXPECT_EQ(0, sEvaluate(vDeep));

    // Null code, a null function table, a null function entry.
    std::vector<uint8_t> vCall;
    ASSERT_GT(sCompile("seven()", vCall), 0);
    EXPECT_EQ(7, sEvaluate(vCall));
    EXPECT_EQ(0, PaluEvaluateFormula(nullptr, 10, sParam, sgctFunctions, sgcNumFunctions, nullptr));
    EXPECT_EQ(0, PaluEvaluateFormula(vCall.data(), 0, sParam, sgctFunctions, sgcNumFunctions, nullptr));
    EXPECT_EQ(0, PaluEvaluateFormula(vCall.data(), static_cast<uint32_t>(vCall.size()), sParam, nullptr,
                                     sgcNumFunctions, nullptr));
    EXPECT_EQ(0, PaluEvaluateFormula(vCall.data(), static_cast<uint32_t>(vCall.size()), sParam, sgctFunctions,
                                     5, nullptr));
    // Changes a copy, since sgctFunctions is constant and shared by the other tests. Entry 5 is
    // the one that seven() calls.
    SFORMULAFUNCTION tHoles[sgcNumFunctions];
    std::copy(std::begin(sgctFunctions), std::end(sgctFunctions), tHoles);
    tHoles[5].pfnFunction = nullptr;
    EXPECT_EQ(0, PaluEvaluateFormula(vCall.data(), static_cast<uint32_t>(vCall.size()), sParam, tHoles,
                                     sgcNumFunctions, nullptr));
}

TEST_F(PaluFormulaTest, FuzzRandomAndTruncatedCode)
{
    std::mt19937 tRandom(12345);
    // Random byte strings biased toward real opcodes.
    const uint8_t bOpcodes[] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C,
                                0x10, 0x11, 0x20, 0x21, 0x22, 0x23, 0x24, 0x28, 0x29, 0x2A, 0x2B, 0x2C, 0x2D};
    std::vector<uint8_t> vBytes;
    for (int nRound = 0; nRound < 20000; ++nRound)
    {
        vBytes.resize(tRandom() % 48);
        for (uint8_t& b : vBytes)
        {
            // Half of the bytes come from the list, since wholly random ones would often stop
            // early at an unknown opcode.
            b = (tRandom() % 2 == 0) ? bOpcodes[tRandom() % std::size(bOpcodes)]
                                     : static_cast<uint8_t>(tRandom());
        }
        // The result is not checked, because random bytes can form valid code; what counts is that
        // the run ends and reads nothing outside the copy.
        sEvaluateExact(vBytes.data(), vBytes.size());
    }

    // Every proper prefix of valid code lacks its end mark and answers 0;
    // single-byte corruptions must only stay inside the code.
    const char* const szTexts[] = {"1 ? min(ln12, 300) : -70000", "skill('Cinder Shot'.ln12) * (lvl + 3) / 2",
                                   "a && b || !sklvl('Holy'.a.b) ? 1 : 0", "40000 % (a - 1) + seven()"};
    for (const char* szText : szTexts)
    {
        std::vector<uint8_t> vCode;
        ASSERT_GT(sCompile(szText, vCode), 0);
        for (size_t nLength = 0; nLength < vCode.size(); ++nLength)
        {
            EXPECT_EQ(0, sEvaluateExact(vCode.data(), nLength)) << szText << " cut at " << nLength;
        }
        for (int nRound = 0; nRound < 2000; ++nRound)
        {
            // A fresh copy each round keeps the damage to one byte; otherwise the changes would
            // pile up.
            std::vector<uint8_t> vBad = vCode;
            vBad[tRandom() % vBad.size()] = static_cast<uint8_t>(tRandom());
            sEvaluateExact(vBad.data(), vBad.size());
        }
    }
}

TEST_F(PaluFormulaTest, FuzzRandomText)
{
    // Random texts from the formula alphabet: compile within bounds, and what compiles evaluates.
    katest::LogCapture tLog;
    std::mt19937 tRandom(777);
    // Letters are few, so that names the resolver knows, such as a, b and Holy, can turn up by
    // chance next to unknown ones.
    const std::string sAlphabet = "0123456789x+-*/%<>=!&|?:(),'. abln_Holy";
    for (int nRound = 0; nRound < 20000; ++nRound)
    {
        std::string sText(tRandom() % 24, ' ');
        for (char& c : sText)
        {
            c = sAlphabet[tRandom() % sAlphabet.size()];
        }
        std::vector<uint8_t> vCode(64 + 8, 0xCD);
        const int nLength =
            PaluCompileFormula(sText.c_str(), vCode.data(), 64, sFuncIndex, sFuncArgs, sRefResolve);
        ASSERT_LE(nLength, 64) << sText;
        for (size_t i = 64; i < vCode.size(); ++i)
        {
            ASSERT_EQ(0xCD, vCode[i]) << sText;
        }
        // Only a positive length says that code was made; its last byte must then be the end mark.
        if (nLength > 0)
        {
            EXPECT_EQ(0, vCode[static_cast<size_t>(nLength) - 1]) << sText;
            sEvaluateExact(vCode.data(), static_cast<size_t>(nLength));
        }
    }
    tLog.Clear();
}

} // namespace

} // namespace PaluFormulaTestLocal
