// Formula columns: compiling formula cells into per-table code buffers, the
// code files that keep them, and the skills tables' compile callbacks.
#include <algorithm>
#include <array>
#include <climits>
#include <cstdio>
#include <cstring>

#include "KaCommon/DATATBLS/DataTbls.h"
#include "KaHell/SRC/Archive/Archive.h"
#include "Platform/Tessel/Tessel.h"

namespace
{

// Turns the formula text of table cells into code bytes, appended to one growing buffer per table,
// while the row keeps only the position where its code starts. The cell compiler builds the code
// in a local array, asking three callbacks about function names, argument counts and references,
// and then copies it to the table's buffer. Opening a code file first writes out a filled buffer
// in compile mode, then replaces it with the file from the archive. Evaluation starts at the
// stored position and answers 0 when that lies outside the buffer.
constexpr int32_t CODE_BUFFER_STEP = 1024;
constexpr int32_t CODE_BUFFER_LIMIT = INT32_MAX; // 2^31 - 1
constexpr int FORMULA_NAME_CHARS = 32;
// Marks a cell without code. Evaluation compares positions as unsigned, so -1 becomes 4294967295,
// lies past the end of any buffer and gives 0.
constexpr int32_t FORMULA_NONE = -1;

// Each value must equal the function's index in sgcSkillFunctions: the name lookup returns that
// index, and the reference resolver switches on these constants.
enum SKILLFORMULAFUNC
{
    SKILLFUNC_MIN = 0,
    SKILLFUNC_MAX = 1,
    SKILLFUNC_RAND = 2,
    SKILLFUNC_SKILL = 3,
    SKILLFUNC_MISS = 4,
    SKILLFUNC_STAT = 5,
    SKILLFUNC_SKLVL = 6,
};

struct SSKILLFUNCDESC
{
    const char* szName;
    int nArgs;
};

// Numbered in the order the skill evaluators' function table uses.
constexpr std::array<SSKILLFUNCDESC, 7> sgcSkillFunctions = {{
    {"min", 2},
    {"max", 2},
    {"rand", 2},
    {"skill", 2},
    {"miss", 2},
    {"stat", 2},
    {"sklvl", 3},
}};

// Stat references inside "stat": the part of the stat to read.
constexpr int STAT_REF_BASE = 1;
constexpr int STAT_REF_MOD = 2;

void sDataTablesStoreInt(void* pRow, int32_t nOffset, int32_t nValue)
{
    // The offset need not be aligned for an int32_t, so the bytes are copied rather than written
    // through a cast pointer.
    std::memcpy(static_cast<uint8_t*>(pRow) + nOffset, &nValue, sizeof(nValue));
}

// Grows the capacity until used + length fits below it; false when it would
// reach the limit.
bool sDataTablesReserve(uint8_t** ppBuffer, int32_t* pnSize, int32_t* pnCapacity, int32_t nLength)
{
    // Counted in 64 bits so that neither the sum nor the next step can overflow before the limit
    // test.
    int64_t nCapacity = *pnCapacity;
    // The end must stay strictly below the capacity: with 1000 bytes used of 1024, 23 more fit,
    // but 24 reach 1024 and raise the capacity to 2048. An empty buffer with capacity 0 grows on
    // its first use.
    while (static_cast<int64_t>(*pnSize) + nLength >= nCapacity)
    {
        nCapacity += CODE_BUFFER_STEP;
        if (nCapacity >= CODE_BUFFER_LIMIT)
        {
            // Nothing has been changed yet, so the caller's buffer, size and capacity stay valid.
            return false;
        }
    }
    if (nCapacity != *pnCapacity)
    {
        // The block may move, which is why rows store positions and not pointers into the code.
        void* pGrown =
            PaluReallocPoolMemory(nullptr, *ppBuffer, static_cast<size_t>(nCapacity), __FILE__, __LINE__);
        PALU_ASSERT(pGrown);
        *ppBuffer = static_cast<uint8_t*>(pGrown);
        *pnCapacity = static_cast<int32_t>(nCapacity);
    }
    return true;
}

// Looks a name up in a link table when the table exists.
int sDataTablesFindName(HPALULINK hLink, const char* szName)
{
    // Without the table the answer is -1, the same as for an unknown name, so the resolver goes on
    // to its next lookup.
    return hLink != nullptr ? PaluFindLinkName(hLink, szName, 0) : -1;
}

// A skill calc code's index; a code missing from the list is reported.
int sDataTablesFindSkillCalc(const char* szReference)
{
    return PaluFindLinkCode(sgtDataTables.hSkillCalcLink, PaluMakeCode(szReference), 1);
}

} // namespace

// Appends the bytes and returns where they start. The size moves on only when the room was there;
// with 40 bytes used, a 12-byte append returns 40 and leaves the size at 52.
int32_t sDataTablesGrowBuffer(uint8_t** ppBuffer, int32_t* pnSize, int32_t* pnCapacity, const void* pSource,
                              int32_t nLength)
{
    if (!sDataTablesReserve(ppBuffer, pnSize, pnCapacity, nLength))
    {
        return 0;
    }
    const int32_t nPosition = *pnSize;
    std::memcpy(*ppBuffer + nPosition, pSource, static_cast<size_t>(nLength));
    *pnSize += nLength;
    return nPosition;
}

void DataTablesCompileFormulaCell(const char* szText, void* pRow, int32_t nOffset, uint8_t** ppBuffer,
                                  int32_t* pnSize, int32_t* pnCapacity, PFNFORMULAFUNCINDEX pfnFuncIndex,
                                  PFNFORMULAFUNCARGS pfnFuncArgs, PFNFORMULAREFRESOLVE pfnRefResolve)
{
    // Without a row there is nowhere to keep the position, so the text is not compiled at all.
    if (pRow == nullptr)
    {
        return;
    }
    if (szText == nullptr || szText[0] == '\0')
    {
        sDataTablesStoreInt(pRow, nOffset, FORMULA_NONE);
        return;
    }
    // Compiling into a local array keeps a formula that fails from leaving partial code in the
    // shared buffer.
    uint8_t abCode[PALU_FORMULA_MAX_CODE];
    const int nLength =
        PaluCompileFormula(szText, abCode, PALU_FORMULA_MAX_CODE, pfnFuncIndex, pfnFuncArgs, pfnRefResolve);
    if (nLength <= 0)
    {
        sDataTablesStoreInt(pRow, nOffset, FORMULA_NONE);
        return;
    }
    // Once this succeeds, the reserve inside sDataTablesGrowBuffer finds enough room and does not
    // grow the buffer a second time.
    if (!sDataTablesReserve(ppBuffer, pnSize, pnCapacity, nLength))
    {
        sDataTablesStoreInt(pRow, nOffset, 0);
        return;
    }
    sDataTablesStoreInt(pRow, nOffset, sDataTablesGrowBuffer(ppBuffer, pnSize, pnCapacity, abCode, nLength));
}

// Positions in the rows count from the start of the buffer, so the file loaded here has to hold
// the code those rows were compiled with.
void sDataTablesOpenBin(void* pArchive, const char* szCodeFile, uint8_t** ppBuffer, int32_t* pnSize,
                        int32_t* pnCapacity)
{
    char szName[260];
    if (*ppBuffer != nullptr)
    {
        if (sgtDataTables.bCompileTxt)
        {
            std::snprintf(szName, sizeof(szName), "%s.bin", szCodeFile);
            // A negative size would turn into a huge size_t, so it is raised to 0 first.
            DataTablesWriteCompiledFile(szName, *ppBuffer, static_cast<size_t>(std::max(*pnSize, 0)));
        }
        PaluFreePoolMemory(nullptr, *ppBuffer, __FILE__, __LINE__);
    }
    *ppBuffer = nullptr;
    *pnSize = 0;
    *pnCapacity = 0;

    std::snprintf(szName, sizeof(szName), "%s\\%s%s", DATA_TABLES_FOLDER, szCodeFile, ".bin");
    uint32_t dwSize = 0;
    void* pData = ARCHIVELoadFile(pArchive, szName, &dwSize, __FILE__, __LINE__);
    if (pData == nullptr)
    {
        // The buffer stays null with size and capacity 0, and every position then evaluates to 0.
        return;
    }
    *ppBuffer = static_cast<uint8_t*>(pData);
    *pnSize = static_cast<int32_t>(dwSize);
    *pnCapacity = static_cast<int32_t>(dwSize);
}

int32_t DataTablesEvaluateFormula(const uint8_t* pCode, int32_t nSize, int32_t nPosition,
                                  PFNFORMULAPARAM pfnParam, const SFORMULAFUNCTION* ptFunctions,
                                  int nFunctions, void* pContext)
{
    // The unsigned comparison rejects negative positions and those past the end in one test. With
    // 40 bytes of code, position 12 passes and leaves 28 bytes for the evaluator.
    if (pCode == nullptr || nSize <= 0 || static_cast<uint32_t>(nPosition) >= static_cast<uint32_t>(nSize))
    {
        return 0;
    }
    return PaluEvaluateFormula(pCode + nPosition, static_cast<uint32_t>(nSize - nPosition), pfnParam,
                               ptFunctions, nFunctions, pContext);
}

int sDataTablesSkillFuncIndex(const char* szName)
{
    for (size_t nFunction = 0; nFunction < sgcSkillFunctions.size(); ++nFunction)
    {
        if (TesselCompareString(szName, sgcSkillFunctions[nFunction].szName, FORMULA_NAME_CHARS) == 0)
        {
            return static_cast<int>(nFunction);
        }
    }
    return -1;
}

int sDataTablesSkillFuncArgs(int nFunction)
{
    // The index -1 of an unknown name also ends here and is given no arguments.
    if (nFunction < 0 || nFunction >= static_cast<int>(sgcSkillFunctions.size()))
    {
        return 0;
    }
    return sgcSkillFunctions[nFunction].nArgs;
}

// Turns a name inside a formula into a number. With *pbIsRow at 1 the number is a constant; at 0
// it is the index of a skillcalc code, a parameter fetched at evaluation. Only nPosition 1 of the
// four functions below yields constants.
int sDataTablesSkillRefResolve(const char* szReference, int* pbIsRow, int nPosition, int nFunction)
{
    *pbIsRow = 0;
    if (nPosition == 1)
    {
        switch (nFunction)
        {
        case SKILLFUNC_SKILL:
        case SKILLFUNC_SKLVL:
        {
            // The arguments of these functions are numbers the function reads
            // (a row, a code's index), never parameters: every answer is a constant.
            *pbIsRow = 1;
            const int nSkill = sDataTablesFindName(sgtDataTables.hSkillStatsLink, szReference);
            return nSkill >= 0 ? nSkill : sDataTablesFindSkillCalc(szReference);
        }
        case SKILLFUNC_MISS:
        {
            *pbIsRow = 1;
            const int nMissile = sDataTablesFindName(sgtDataTables.hMissileStatsLink, szReference);
            return nMissile >= 0
                       ? nMissile
                       : PaluFindLinkCode(sgtDataTables.hMissCalcLink, PaluMakeCode(szReference), 1);
        }
        case SKILLFUNC_STAT:
        {
            *pbIsRow = 1;
            // Stat names come first, so a stat called "base" or "mod" would win over the word.
            const int nStat = sDataTablesFindName(sgtDataTables.hStatsDescLink, szReference);
            if (nStat >= 0)
            {
                return nStat;
            }
            if (TesselCompareString(szReference, "base", FORMULA_NAME_CHARS) == 0)
            {
                return STAT_REF_BASE;
            }
            if (TesselCompareString(szReference, "mod", FORMULA_NAME_CHARS) == 0)
            {
                return STAT_REF_MOD;
            }
            return 0;
        }
        default:
            break;
        }
    }
    return sDataTablesFindSkillCalc(szReference);
}

// Skills and skill descriptions share the callbacks but not the buffer, so a position stored by
// one is meaningless in the other's code.
void sDataTablesSkillsFormula(const char* szText, void* pRow, int32_t nOffset)
{
    DataTablesCompileFormulaCell(szText, pRow, nOffset, &sgtDataTables.pSkillsCode,
                                 &sgtDataTables.nSkillsCodeSize, &sgtDataTables.nSkillsCodeCapacity,
                                 &sDataTablesSkillFuncIndex, &sDataTablesSkillFuncArgs,
                                 &sDataTablesSkillRefResolve);
}

void sDataTablesSkillDescFormula(const char* szText, void* pRow, int32_t nOffset)
{
    DataTablesCompileFormulaCell(szText, pRow, nOffset, &sgtDataTables.pSkillDescCode,
                                 &sgtDataTables.nSkillDescCodeSize, &sgtDataTables.nSkillDescCodeCapacity,
                                 &sDataTablesSkillFuncIndex, &sDataTablesSkillFuncArgs,
                                 &sDataTablesSkillRefResolve);
}
