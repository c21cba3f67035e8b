// The item tables' callback columns: item formulas and property parameters.
#include "KaCommon/DATATBLS/ItemFormula.h"

#include <array>
#include <cstring>

#include "Platform/Tessel/Tessel.h"

namespace
{

// Turns the text of item table cells into the 32-bit values their rows hold, along two separate
// paths. Formula cells go to the shared formula compiler, together with the item code buffer and
// three callbacks that number the functions, give their argument counts and resolve the names
// inside a call. Parameter cells become a number or a row index found by name. Both paths read
// link tables through sgtDataTables, so a table must have its names before a cell that refers to
// them is converted.
constexpr int FORMULA_NAME_CHARS = 32;
constexpr int ITEMFUNC_ARGS = 2;

// The position in this array is the function number, so the order must match ITEMFORMULAFUNC:
// "stat" has to stay at 3, which sDataTablesItemRefResolve tests as ITEMFUNC_STAT.
constexpr std::array<const char*, NUM_ITEMFUNCS> sgcszItemFunctions = {"min", "max", "rand", "stat"};

void sDataTablesStoreInt(void* pRow, int32_t nOffset, int32_t nValue)
{
    std::memcpy(static_cast<uint8_t*>(pRow) + nOffset, &nValue, sizeof(nValue));
}

int sDataTablesFindName(HPALULINK hLink, const char* szName)
{
    // A missing link table reads as "not found", so callers only test for a negative index.
    return hLink != nullptr ? PaluFindLinkName(hLink, szName, 0) : -1;
}

// An optional minus sign and the leading decimal digits; anything after them
// is ignored and no digits read 0. Wraps modulo 2^32 like the 32-bit field.
int32_t sDataTablesLeadingInteger(const char* szText)
{
    const bool bNegative = szText[0] == '-';
    uint32_t dwValue = 0;
    for (const char* pChar = szText + (bNegative ? 1 : 0); *pChar >= '0' && *pChar <= '9'; ++pChar)
    {
        dwValue = dwValue * 10u + static_cast<uint32_t>(*pChar - '0');
    }
    if (bNegative)
    {
        // Negating in unsigned arithmetic avoids signed overflow: "-5" gathers 5, becomes
        // 0xFFFFFFFB and is returned as -5.
        dwValue = 0u - dwValue;
    }
    return static_cast<int32_t>(dwValue);
}

} // namespace

int sDataTablesItemFuncIndex(const char* szName)
{
    for (size_t nFunction = 0; nFunction < sgcszItemFunctions.size(); ++nFunction)
    {
        if (TesselCompareString(szName, sgcszItemFunctions[nFunction], FORMULA_NAME_CHARS) == 0)
        {
            return static_cast<int>(nFunction);
        }
    }
    return -1;
}

int sDataTablesItemFuncArgs(int)
{
    return ITEMFUNC_ARGS;
}

int sDataTablesItemRefResolve(const char* szReference, int* pbIsRow, int nPosition, int nFunction)
{
    if (nPosition != 1 || nFunction != ITEMFUNC_STAT)
    {
        return 0;
    }
    // Both arguments of "stat" are numbers it reads (a stat, the part of it),
    // never parameters: every answer is a constant.
    *pbIsRow = 1;
    // Stat names are tried first, so a stat called "base" or "mod" would hide the keyword below.
    const int nStat = sDataTablesFindName(sgtDataTables.hStatsDescLink, szReference);
    if (nStat >= 0)
    {
        return nStat;
    }
    if (TesselCompareString(szReference, "base", FORMULA_NAME_CHARS) == 0)
    {
        return ITEMFORMULA_REF_BASE;
    }
    if (TesselCompareString(szReference, "mod", FORMULA_NAME_CHARS) == 0)
    {
        return ITEMFORMULA_REF_MOD;
    }
    return 0;
}

void sDataTablesItemsFormula(const char* szText, void* pRow, int32_t nOffset)
{
    // The buffer, its size and its capacity go in by address, so compiling a cell can update all
    // three for the next one.
    DataTablesCompileFormulaCell(szText, pRow, nOffset, &sgtDataTables.pItemsCode,
                                 &sgtDataTables.nItemsCodeSize, &sgtDataTables.nItemsCodeCapacity,
                                 &sDataTablesItemFuncIndex, &sDataTablesItemFuncArgs,
                                 &sDataTablesItemRefResolve);
}

void sDataTablesParseModParam(const char* szText, void* pRow, int32_t nOffset)
{
    if (pRow == nullptr)
    {
        return;
    }
    if (szText == nullptr || szText[0] == '\0')
    {
        sDataTablesStoreInt(pRow, nOffset, 0);
        return;
    }
    // The first character alone decides: "12abc" stores 12, a lone "-" stores 0, and a name that
    // starts with a digit is never looked up.
    if (szText[0] == '-' || (szText[0] >= '0' && szText[0] <= '9'))
    {
        sDataTablesStoreInt(pRow, nOffset, sDataTablesLeadingInteger(szText));
        return;
    }
    // A name that several tables know resolves in this order.
    for (const HPALULINK hLink :
         {sgtDataTables.hSkillStatsLink, sgtDataTables.hMonTypeStatsLink, sgtDataTables.hStateStatsLink})
    {
        const int nIndex = sDataTablesFindName(hLink, szText);
        if (nIndex >= 0)
        {
            sDataTablesStoreInt(pRow, nOffset, nIndex);
            return;
        }
    }
    sDataTablesStoreInt(pRow, nOffset, 0);
    PaluWriteLog("Failed to parse '%s' line %d", szText, PaluGetTextTableRow());
}
