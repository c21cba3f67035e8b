// Formulas: any bytes compiled as formula text, and run as byte code.
#include <cstddef>
#include <cstdint>
#include <string>

#include "Platform/Palu/Palu.h"

namespace
{

// Any name starting with 'f' is accepted: "f3..." gives index 1, any other 'f' name gives 0, and
// the rest give -1.
int sFuncIndex(const char* szName)
{
    return szName[0] == 'f' ? (szName[1] == '3' ? 1 : 0) : -1;
}

int sFuncArgs(int nFunction)
{
    return nFunction == 1 ? 3 : 2;
}

int sRefResolve(const char* szReference, int* pbIsRow, int nPosition, int)
{
    *pbIsRow = nPosition;
    return static_cast<int>(szReference[0]);
}

int32_t sParam(int32_t nParam, void*)
{
    return nParam;
}

int32_t sSum(const int32_t* pnArgs, void*)
{
    // Adding as unsigned makes an overflowing sum wrap, where signed addition would be undefined;
    // a third argument is ignored.
    return static_cast<int32_t>(static_cast<uint32_t>(pnArgs[0]) + static_cast<uint32_t>(pnArgs[1]));
}

// Order and counts must match sFuncIndex and sFuncArgs: index 1 takes three arguments.
const SFORMULAFUNCTION sgcFunctions[] = {{&sSum, 2}, {&sSum, 3}};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    // The copy supplies the terminator the input lacks; a zero byte inside ends the formula early.
    const std::string sText(reinterpret_cast<const char*>(pData), nSize);
    uint8_t abCode[PALU_FORMULA_MAX_CODE];
    const int nLength = PaluCompileFormula(sText.c_str(), abCode, PALU_FORMULA_MAX_CODE, &sFuncIndex,
                                           &sFuncArgs, &sRefResolve);
    if (nLength > 0)
    {
        PaluEvaluateFormula(abCode, static_cast<uint32_t>(nLength), &sParam, sgcFunctions, 2, nullptr);
    }
    // The raw input skips the compiler, so the evaluator also meets byte sequences unrelated to
    // any formula text.
    PaluEvaluateFormula(pData, static_cast<uint32_t>(nSize), &sParam, sgcFunctions, 2, nullptr);
    return 0;
}
