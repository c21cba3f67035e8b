// Table formulas: evaluations and compilations per second of a typical skill
// formula (a few operators, two function calls, three references).
#include <benchmark/benchmark.h>

#include <cstring>

#include "Platform/Palu/Palu.h"

namespace
{

constexpr const char* sgcszSkillFormula = "(ln12 + skill('Cinder Shot'.ln34) * 2) / 3 + min(lvl, 20)";

// The number returned is a position in sgctFunctions, 0 for min and 1 for skill, so the two must
// change together. An unknown name gives -1.
int sFuncIndex(const char* szName)
{
    if (std::strcmp(szName, "min") == 0)
    {
        return 0;
    }
    return std::strcmp(szName, "skill") == 0 ? 1 : -1;
}

// The index is ignored because both entries of sgctFunctions take two arguments; a function with
// another count needs a case here.
int sFuncArgs(int)
{
    return 2;
}

// "Cinder Shot" is a row; every code a parameter numbered by its length.
int sRefResolve(const char* szReference, int* pbIsRow, int, int)
{
    *pbIsRow = std::strcmp(szReference, "Cinder Shot") == 0 ? 1 : 0;
    // "lvl" gives 3 and "ln12" gives 4, so codes of equal length share one number.
    return *pbIsRow != 0 ? 42 : static_cast<int>(std::strlen(szReference));
}

// pContext is the level that BM_FormulaEvaluate passes in: parameter 3 at level 10 gives 13.
int32_t sParam(int32_t nParam, void* pContext)
{
    return nParam + *static_cast<const int32_t*>(pContext);
}

int32_t sMin(const int32_t* pnArgs, void*)
{
    return pnArgs[0] < pnArgs[1] ? pnArgs[0] : pnArgs[1];
}

int32_t sSkill(const int32_t* pnArgs, void* pContext)
{
    return pnArgs[0] + pnArgs[1] + *static_cast<const int32_t*>(pContext);
}

const SFORMULAFUNCTION sgctFunctions[] = {{sMin, 2}, {sSkill, 2}};

void BM_FormulaEvaluate(benchmark::State& tState)
{
    uint8_t pCode[PALU_FORMULA_MAX_CODE];
    const int nLength = PaluCompileFormula(sgcszSkillFormula, pCode, PALU_FORMULA_MAX_CODE, sFuncIndex,
                                           sFuncArgs, sRefResolve);
    if (nLength <= 0)
    {
        tState.SkipWithError("formula does not compile");
        return;
    }
    int32_t nLevel = 0;
    for (auto _ : tState)
    {
        // The compiler must assume nLevel may have changed here, so it cannot carry a known level
        // into the evaluation.
        benchmark::DoNotOptimize(nLevel);
        const int32_t nValue =
            PaluEvaluateFormula(pCode, static_cast<uint32_t>(nLength), sParam, sgctFunctions, 2, &nLevel);
        benchmark::DoNotOptimize(nValue);
        // The level cycles through 0 to 31, as 32 & 31 is 0, so successive evaluations see
        // different input.
        nLevel = (nLevel + 1) & 31;
    }
    tState.SetItemsProcessed(tState.iterations());
    tState.counters["code_bytes"] = nLength;
}
BENCHMARK(BM_FormulaEvaluate);

void BM_FormulaCompile(benchmark::State& tState)
{
    uint8_t pCode[PALU_FORMULA_MAX_CODE];
    for (auto _ : tState)
    {
        const int nLength = PaluCompileFormula(sgcszSkillFormula, pCode, PALU_FORMULA_MAX_CODE, sFuncIndex,
                                               sFuncArgs, sRefResolve);
        benchmark::DoNotOptimize(nLength);
        // Counts as a read of all memory, so the bytes written to pCode are not dropped although
        // nothing here evaluates them.
        benchmark::ClobberMemory();
    }
    tState.SetItemsProcessed(tState.iterations());
}
BENCHMARK(BM_FormulaCompile);

} // namespace

BENCHMARK_MAIN();
