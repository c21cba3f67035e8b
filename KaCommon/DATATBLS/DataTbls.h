#pragma once
// The rules tables: the generic loader, the record that holds every table,
// load-all and free-all.
#include <cstdint>
#include <cstdio>
#include <deque>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include "Platform/Palu/Palu.h"

// Row records of the tables (each declared by its table's module).
struct SITEMTYPESTATS;
struct SPETTYPESTATS;
struct SOVERLAYSTATS;
struct SSTATSDESC;
struct SPROPERTYSTATS;
struct SMISSILESTATS;
struct SSTATESTATS;
struct SSKILLSTATS;
struct SSKILLDESCSTATS;
struct SCHARSTATS;
struct SHIRELINGSTATS;
struct SNPCSTATS;
struct STREASURECLASSEX;
struct SMONSTERSTATS;
struct SMONSOUNDSTATS;
struct SMONSTERSTATS2;
struct SMONPRESETSTATS;
struct SSUPERUNIQUESTATS;
struct SMONLEVELSTATS;
struct SMONSEQSTATS;
struct SSEQUENCE;
struct SMONEQUIPSTATS;
struct SSETSTATS;
struct SSETITEMSTATS;
struct SUNIQUEITEMSTATS;
struct SMONPROPSTATS;
struct SMONTYPESTATS;
struct SMONUMODSTATS;
struct SLEVELDATA;
struct SLEVELDEF;
struct SPRESETDEF;
struct SANIMDATATABLE;
struct SEXPERIENCESTATS;
struct SDIFFICULTYLEVEL;

// A row of a code list: one code.
struct SCODELIST
{
    uint32_t dwCode;
};
static_assert(sizeof(SCODELIST) == 4);

// A row of a key list: the index of the row's name.
struct SKEYLIST
{
    uint16_t wKey;
};
static_assert(sizeof(SKEYLIST) == 2);

constexpr int NUM_STATE_FLAGS = 40;
constexpr int NUM_HIRELING_INDEXES = 256;
constexpr int NUM_TREASURE_CLASS_INDEXES = 45;
constexpr int NUM_SUPERUNIQUE_LOOKUP = 66;
constexpr int NUM_ACTS = 5;
constexpr int NUM_DIFFICULTIES = 3;

// Every rules table: rows, row counts, link tables and derived arrays. Both
// libraries read the fields directly, so their order is fixed.
struct SDATATABLES
{
    SCODELIST* ptPlayerClass;
    HPALULINK hPlayerClassLink;
    SCODELIST* ptBodyLocs;
    HPALULINK hBodyLocsLink;
    SCODELIST* ptStorePage;
    HPALULINK hStorePageLink;
    SCODELIST* ptElemTypes;
    HPALULINK hElemTypesLink;
    SCODELIST* ptHitClass;
    HPALULINK hHitClassLink;
    SCODELIST* ptMonMode;
    HPALULINK hMonModeLink;
    SCODELIST* ptPlrMode;
    HPALULINK hPlrModeLink;
    SCODELIST* ptSkillCalc;
    HPALULINK hSkillCalcLink;
    uint8_t* pSkillsCode;
    int32_t nSkillsCodeSize;
    int32_t nSkillsCodeCapacity;
    uint8_t* pSkillDescCode;
    int32_t nSkillDescCodeSize;
    int32_t nSkillDescCodeCapacity;
    SCODELIST* ptMissCalc;
    HPALULINK hMissCalcLink;
    uint8_t* pMissilesCode;
    int32_t nMissilesCodeSize;
    int32_t nMissilesCodeCapacity;
    SKEYLIST* ptSkillCodes;
    HPALULINK hSkillCodesLink;
    SKEYLIST* ptEvents;
    HPALULINK hEventsLink;
    SCODELIST* ptCompCode;
    HPALULINK hCompCodeLink;
    int32_t nCompCode;
    SKEYLIST* ptMonAi;
    HPALULINK hMonAiLink;
    int32_t nMonAi;
    HPALULINK hItemStatsLink;
    uint8_t* pItemsCode;
    int32_t nItemsCodeSize;
    int32_t nItemsCodeCapacity;
    SPROPERTYSTATS* ptPropertyStats;
    HPALULINK hPropertyStatsLink;
    int32_t nPropertyStats;
    HPALULINK hRuneWordLink;
    SCODELIST* ptHireDesc;
    HPALULINK hHireDescLink;
    SSTATESTATS* ptStateStats;
    HPALULINK hStateStatsLink;
    int32_t nStateStats;
    uint32_t* pdwStateFlagBlock;
    uint32_t* pdwStateFlagMask[NUM_STATE_FLAGS];
    uint16_t* pwPgsvStates;
    int16_t nPgsvStates;
    uint16_t* pwCurseStates;
    int16_t nCurseStates;
    uint16_t* pwDisguiseStates;
    int16_t nDisguiseStates;
    uint16_t* pwActiveStates;
    int16_t nActiveStates;
    uint16_t* pwItemTypeStates;
    int16_t nItemTypeStates;
    SKEYLIST* ptSounds;
    HPALULINK hSoundsLink;
    int32_t nSounds;
    SHIRELINGSTATS* ptHirelingStats;
    int32_t nHirelingStats;
    int32_t anHirelingIndexA[NUM_HIRELING_INDEXES];
    int32_t anHirelingIndexB[NUM_HIRELING_INDEXES];
    SNPCSTATS* ptNpcStats;
    int32_t nNpcStats;
    SCODELIST* ptColors;
    HPALULINK hColorsLink;
    HPALULINK hTreasureClassLink;
    STREASURECLASSEX* ptTreasureClassEx;
    int32_t nTreasureClassExTbl;
    STREASURECLASSEX* anTreasureClassIndex[NUM_TREASURE_CLASS_INDEXES];
    SMONSTERSTATS* ptMonsterStats;
    HPALULINK hMonsterStatsLink;
    int32_t nMonsterStats;
    SMONSOUNDSTATS* ptMonSoundStats;
    HPALULINK hMonSoundStatsLink;
    int32_t nMonSoundStats;
    SMONSTERSTATS2* ptMonsterStats2;
    HPALULINK hMonsterStats2Link;
    int32_t nMonsterStats2;
    SKEYLIST* ptMonPlace;
    HPALULINK hMonPlaceLink;
    int32_t nMonPlace;
    SMONPRESETSTATS* ptMonPresetStats;
    SMONPRESETSTATS* aptMonPresetByAct[NUM_ACTS];
    int32_t anMonPresetByAct[NUM_ACTS];
    SSUPERUNIQUESTATS* ptSuperUniqueStats;
    HPALULINK hSuperUniqueStatsLink;
    int32_t nSuperUniqueStats;
    uint16_t pwSuperUniqueLookup[NUM_SUPERUNIQUE_LOOKUP];
    SMISSILESTATS* ptMissileStats;
    HPALULINK hMissileStatsLink;
    int32_t nMissileStats;
    SMONLEVELSTATS* ptMonLevelStats;
    int32_t nMonLevelStats;
    SMONSEQSTATS* ptMonSeqStats;
    HPALULINK hMonSeqStatsLink;
    int32_t nMonSeqStats;
    SSEQUENCE* ptMonSeqRecords;
    int32_t nMonSeqRecords;
    SSKILLDESCSTATS* ptSkillDescStats;
    HPALULINK hSkillDescStatsLink;
    int32_t nSkillDescStats;
    SSKILLSTATS* ptSkillStats;
    HPALULINK hSkillStatsLink;
    int32_t nSkillStats;
    int32_t* pnClassSkillCount;
    int32_t nClassSkillListSize;
    uint16_t* pwClassSkillList;
    int32_t nPassiveStateSkills;
    uint16_t* pwPassiveStateSkills;
    HPALULINK hOverlayStatsLink;
    SOVERLAYSTATS* ptOverlayStats;
    int32_t nOverlayStats;
    SCHARSTATS* ptCharStats;
    int32_t nCharStats;
    SSTATSDESC* ptStatsDesc;
    HPALULINK hStatsDescLink;
    int32_t nNumStats;
    uint16_t* pwStatsDescOrder;
    int32_t nStatsDescOrder;
    SMONEQUIPSTATS* ptMonEquipStats;
    int32_t nMonEquipStats;
    SPETTYPESTATS* ptPetTypeStats;
    HPALULINK hPetTypeStatsLink;
    int32_t nPetTypeStats;
    HPALULINK hItemTypeStatsLink;
    SITEMTYPESTATS* ptItemTypeStats;
    int32_t nItemTypeStats;
    int32_t nItemTypeWords;
    uint32_t* pdwItemTypeEquiv;
    HPALULINK hSetStatsLink;
    SSETSTATS* ptSetStats;
    int32_t nSetStats;
    HPALULINK hSetItemStatsLink;
    SSETITEMSTATS* ptSetItemStats;
    int32_t nSetItemStats;
    HPALULINK hUniqueItemStatsLink;
    SUNIQUEITEMSTATS* ptUniqueItemStats;
    int32_t nUniqueItemStats;
    HPALULINK hMonPropStatsLink;
    SMONPROPSTATS* ptMonPropStats;
    int32_t nMonPropStats;
    HPALULINK hMonTypeStatsLink;
    SMONTYPESTATS* ptMonTypeStats;
    int32_t nMonTypeStats;
    uint32_t* pdwMonTypeEquiv;
    int32_t nMonTypeWords;
    HPALULINK hMonUModStatsLink;
    SMONUMODSTATS* ptMonUModStats;
    int32_t nMonUModStats;
    SLEVELDATA* ptLevelData;
    int32_t nLevelData;
    SLEVELDEF* ptLevelDefs;
    SPRESETDEF* ptPresetDefs;
    int32_t nPresetDefs;
    int32_t nStatParamBits;
    uint32_t dwStatParamMask;
    SANIMDATATABLE* pAnimData;
    SEXPERIENCESTATS* ptExperienceStats;
    SDIFFICULTYLEVEL* ptDifficultyLevel;
    int32_t nNumDifficultyLevels;
    int32_t bCompileTxt;
};

extern SDATATABLES sgtDataTables;
extern "C" SDATATABLES* sgptDataTables;

// The folder of the rules tables and their compiled forms.
inline constexpr const char* DATA_TABLES_FOLDER = "DATA\\GLOBAL\\EXCEL";

// ---------------------------------------------------------------------------
// The generic loader
// ---------------------------------------------------------------------------

// The address of a link-table handle as a descriptor's link field.
inline void* DataTablesLinkSlot(HPALULINK* phLink)
{
    return static_cast<void*>(phLink);
}

// ---------------------------------------------------------------------------
// Column lists
// ---------------------------------------------------------------------------

// The byte offset of a row field, for a column descriptor.
template <typename ROW, typename T> int32_t DataTablesFieldOffset(T ROW::*pField)
{
    static_assert(std::is_standard_layout_v<ROW> && std::is_trivially_copyable_v<ROW>);
    static const ROW sgcRow{};
    return static_cast<int32_t>(reinterpret_cast<const char*>(&(sgcRow.*pField)) -
                                reinterpret_cast<const char*>(&sgcRow));
}

// A flag column's name and bit, for tables with many flag columns.
struct SFLAGCOLUMN
{
    const char* szName;
    int32_t nBit;
};

// A table's column descriptors, built in column order from the row's fields
// and closed by the end descriptor when read. Numbered columns ("aurastat1" ..
// "aurastat6") name the elements of an array field, so that no loader
// computes offsets by hand.
template <typename ROW> class SCOLUMNLIST
{
public:
    // A column of any kind at a field; nParam and pLink as the kind wants.
    template <typename T>
    SCOLUMNLIST& Add(const char* szName, FIELDTYPE eType, T ROW::*pField, int32_t nParam = 0,
                     void* pLink = nullptr)
    {
        return AddAt(szName, eType, DataTablesFieldOffset(pField), nParam, pLink);
    }
    // A key or lookup column through a link table (kinds 10 to 21).
    template <typename T>
    SCOLUMNLIST& Link(const char* szName, FIELDTYPE eType, T ROW::*pField, HPALULINK* phLink)
    {
        return Add(szName, eType, pField, 0, static_cast<void*>(phLink));
    }
    // A flag column: the cell sets bit nBit of the flag words at the field.
    template <typename T> SCOLUMNLIST& Flag(const char* szName, int32_t nBit, T ROW::*pField)
    {
        return Add(szName, FIELDTYPE_FLAG, pField, nBit);
    }
    // Flag columns in order, all over the flag words at one field.
    template <typename T, size_t N> SCOLUMNLIST& Flags(const SFLAGCOLUMN (&atFlags)[N], T ROW::*pField)
    {
        for (const SFLAGCOLUMN& tFlag : atFlags)
        {
            Flag(tFlag.szName, tFlag.nBit, pField);
        }
        return *this;
    }
    // A column read through a callback (kinds 22, 23 and 25).
    template <typename T, typename FN>
    SCOLUMNLIST& Callback(const char* szName, FIELDTYPE eType, T ROW::*pField, FN pfnCallback)
    {
        return Add(szName, eType, pField, 0, PaluFieldCallback(pfnCallback));
    }
    // One column per element of an array field, named by szFormat with the
    // numbers nFirst, nFirst + 1, ... ("%d" once in the format).
    template <typename T, size_t N>
    SCOLUMNLIST& Numbered(const char* szFormat, FIELDTYPE eType, T (ROW::*paField)[N], int nFirst = 1,
                          int32_t nParam = 0, void* pLink = nullptr)
    {
        const int32_t nOffset = DataTablesFieldOffset(paField);
        for (size_t nIndex = 0; nIndex < N; ++nIndex)
        {
            AddAt(Name(szFormat, nFirst + static_cast<int>(nIndex)), eType,
                  nOffset + static_cast<int32_t>(nIndex * sizeof(T)), nParam, pLink);
        }
        return *this;
    }
    // The same over an array of records: one column per element, at the
    // member pMember of each element.
    template <typename ELEM, size_t N, typename T>
    SCOLUMNLIST& Numbered(const char* szFormat, FIELDTYPE eType, ELEM (ROW::*paField)[N], T ELEM::*pMember,
                          int nFirst = 1, int32_t nParam = 0, void* pLink = nullptr)
    {
        const int32_t nOffset = DataTablesFieldOffset(paField) + DataTablesFieldOffset(pMember);
        for (size_t nIndex = 0; nIndex < N; ++nIndex)
        {
            AddAt(Name(szFormat, nFirst + static_cast<int>(nIndex)), eType,
                  nOffset + static_cast<int32_t>(nIndex * sizeof(ELEM)), nParam, pLink);
        }
        return *this;
    }
    // One column per element of an array field, named in order by the list
    // ("SizeX", "SizeX(N)", "SizeX(H)"), for columns without a number.
    template <typename T, size_t N>
    SCOLUMNLIST& Named(const char* const (&aszNames)[N], FIELDTYPE eType, T (ROW::*paField)[N],
                       int32_t nParam = 0, void* pLink = nullptr)
    {
        const int32_t nOffset = DataTablesFieldOffset(paField);
        for (size_t nIndex = 0; nIndex < N; ++nIndex)
        {
            AddAt(aszNames[nIndex], eType, nOffset + static_cast<int32_t>(nIndex * sizeof(T)), nParam, pLink);
        }
        return *this;
    }
    // A column at a raw offset, for the rare field no member names.
    SCOLUMNLIST& AddAt(const char* szName, FIELDTYPE eType, int32_t nOffset, int32_t nParam = 0,
                       void* pLink = nullptr)
    {
        m_tFields.push_back(SFIELDDESC{szName, eType, nParam, nOffset, pLink});
        return *this;
    }
    // The descriptors, ending with the end descriptor; valid while the list lives.
    const SFIELDDESC* Get()
    {
        if (m_tFields.empty() || m_tFields.back().eType != FIELDTYPE_END)
        {
            m_tFields.push_back(SFIELDDESC{"end", FIELDTYPE_END, 0, 0, nullptr});
        }
        return m_tFields.data();
    }

private:
    const char* Name(const char* szFormat, int nNumber)
    {
        char szName[64];
        std::snprintf(szName, sizeof(szName), szFormat, nNumber);
        return m_tNames.emplace_back(szName).c_str();
    }

    std::vector<SFIELDDESC> m_tFields;
    std::deque<std::string> m_tNames; // the numbered columns' names; a deque keeps them in place
};

// Loads a table: in compile mode its text form is translated and written as
// its compiled form first; then the compiled form is loaded. Never null (a
// missing or malformed file ends the process).
void* DataTablesLoadTable(void* pArchive, const char* szTable, const SFIELDDESC* ptFields, int* pnRowCount,
                          int nRowSize);
void DataTablesFreeTable(void* pRows);
// Frees a loaded table's rows and clears its rows pointer and row count.
template <typename ROW, typename COUNT> void DataTablesFreeRows(ROW*& ptRows, COUNT& nRows)
{
    DataTablesFreeTable(ptRows);
    ptRows = nullptr;
    nRows = 0;
}
// Loads a table into its record fields: the rows and their count. A count
// above nLimit (when nLimit >= 0) is reported with szLimitWarning and kept.
template <typename ROW, typename COUNT>
void DataTablesLoadRows(void* pArchive, const char* szTable, SCOLUMNLIST<ROW>& tColumns, ROW*& ptRows,
                        COUNT& nRows, int nLimit = -1, const char* szLimitWarning = nullptr)
{
    int nCount = 0;
    ptRows = static_cast<ROW*>(DataTablesLoadTable(pArchive, szTable, tColumns.Get(), &nCount, sizeof(ROW)));
    nRows = static_cast<COUNT>(nCount);
    if (nLimit >= 0 && nCount > nLimit)
    {
        PaluAssertWarn(szLimitWarning != nullptr ? szLimitWarning : szTable, __FILE__, __LINE__);
    }
}
// Frees a loaded table's rows and its link table, clearing all three fields.
template <typename ROW, typename COUNT> void DataTablesFreeRows(ROW*& ptRows, COUNT& nRows, HPALULINK& hLink)
{
    DataTablesFreeRows(ptRows, nRows);
    PaluFreeLinkTable(hLink);
    hLink = nullptr;
}
// The row at nIndex, or null when the table is not loaded or the index lies
// outside its rows.
template <typename ROW> ROW* DataTablesGetRow(ROW* ptRows, int nRows, int nIndex)
{
    return ptRows != nullptr && nIndex >= 0 && nIndex < nRows ? &ptRows[nIndex] : nullptr;
}
// A table whose row count is fixed: any other count ends the load with the
// fatal error that names the table's compiled file.
void DataTablesRequireRowCount(const char* szTable, int nRows, int nRequired);
// Told of every table loaded from its compiled form (the host's status lines).
using PFNTABLELOADED = void (*)(const char* szTable, int nRows, int nRowSize, double dSeconds);
void DataTablesSetLoadObserver(PFNTABLELOADED pfnObserver);
// Writes "DATA\GLOBAL\EXCEL\<name>" as the int32 row count then the bytes.
// Nothing is written, and nothing reported, when the file cannot be created.
void DataTablesWriteBinFile(const char* szFileName, const void* pData, int nBytes, int nRowCount);
// Converts only the key column of a table's text form, in row order, into
// throw-away rows of nRowSize bytes, so that its link table holds every key
// before the real conversion runs: lookups in later columns can then name
// rows below their own. A missing or malformed text form is left to the load
// itself to report.
void DataTablesPreloadKeys(void* pArchive, const char* szTable, const SFIELDDESC* ptKeyColumnList,
                           int nRowSize);
// Compile mode is on for 0 and off for any other value.
void DataTablesSetCompileMode(int bNormalMode);
// Ends the load with a fatal error naming the table, the row and why the
// row cannot be held: "Table '<name>' row <row>: <why>".
[[noreturn]] void DataTablesRefuseRow(const char* szTable, int nRow, const char* szWhy);

// Logs that a loaded value lies outside its range, naming the column through
// the descriptor list ("???" when no descriptor has the offset).
void DataTablesReportRangeError(int nRow, const char* szTable, const SFIELDDESC* ptFields, int nOffset,
                                int nMin, int nMax);

// The first cycle among rows 0 .. nRows - 1 whose successors fnNext gives
// (successors outside the rows are skipped), searched from the rows nFirst
// on: the rows of the cycle in order, its first row repeated at the end, or
// an empty list when there is none. Tables whose rows name other rows refuse
// such data, since the walks along them would never end.
std::vector<int> DataTablesFindCycle(int nRows, int nFirst,
                                     const std::function<std::vector<int>(int)>& fnNext);

// The kind 22 callback: a localised-string key to its id (5382 when missing).
uint16_t sDataTablesStringKeyToId(const char* szKey);

// ---------------------------------------------------------------------------
// Load-all and free-all
// ---------------------------------------------------------------------------

// Loads every rules table in its fixed order. The archive context is handed
// to every loader; the flags choose whether tile files and tile
// substitutions are loaded.
void DataTablesLoadAll(void* pArchive, int bLoadMaps, int bTileSubs);
// Frees every table (the compile flag must be as it was at load-all) and
// clears the record, so that the tables can be loaded again.
void DataTablesFreeAll();
// An exported entry point kept for callers that bind it: warns and answers 0.
int DataTablesTransformStub(int nFirst, int nSecond);

// ---------------------------------------------------------------------------
// Formula columns and code files
// ---------------------------------------------------------------------------

// Appends bytes to a table's code buffer, growing it in steps of 1024 bytes.
// Answers the position of the bytes (the old used size), or 0 without
// appending when the capacity would reach 2^31 - 1.
int32_t sDataTablesGrowBuffer(uint8_t** ppBuffer, int32_t* pnSize, int32_t* pnCapacity, const void* pSource,
                              int32_t nLength);
// In compile mode writes the buffer to its code file "<name>.bin" and frees
// it; in every mode the buffer becomes the code file's image. A missing code
// file is logged and leaves the buffer empty.
void sDataTablesOpenBin(void* pArchive, const char* szCodeFile, uint8_t** ppBuffer, int32_t* pnSize,
                        int32_t* pnCapacity);

// The skills tables' compile callbacks. A reference that is an argument of
// "skill", "sklvl", "miss" or "stat" (position 1) is a row or a code's index
// that the function reads, so it always comes back as a constant.
int sDataTablesSkillFuncIndex(const char* szName);
int sDataTablesSkillFuncArgs(int nFunction);
int sDataTablesSkillRefResolve(const char* szReference, int* pbIsRow, int nPosition, int nFunction);
// Formula columns of the skills and skill descriptions tables.
void sDataTablesSkillsFormula(const char* szText, void* pRow, int32_t nOffset);
void sDataTablesSkillDescFormula(const char* szText, void* pRow, int32_t nOffset);

// Compiles a formula cell into a code buffer and stores its position at the
// row's offset, or -1 when the cell is empty or does not compile.
void DataTablesCompileFormulaCell(const char* szText, void* pRow, int32_t nOffset, uint8_t** ppBuffer,
                                  int32_t* pnSize, int32_t* pnCapacity, PFNFORMULAFUNCINDEX pfnFuncIndex,
                                  PFNFORMULAFUNCARGS pfnFuncArgs, PFNFORMULAREFRESOLVE pfnRefResolve);

// Evaluates the formula at a position of a code buffer: 0 when the buffer is
// missing or the position is not below the used size (as unsigned numbers).
int32_t DataTablesEvaluateFormula(const uint8_t* pCode, int32_t nSize, int32_t nPosition,
                                  PFNFORMULAPARAM pfnParam, const SFORMULAFUNCTION* ptFunctions,
                                  int nFunctions, void* pContext);
