#pragma once
// The rules tables: the generic loader, the record that holds every table,
// load-all and free-all.
#include <cstdint>
#include <cstdio>
#include <cstring>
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
// and closed by the end descriptor when read, so that no loader computes an
// offset by hand:
// - Add, Text, Link, Flag(s), Callback, Formula: one column at a field (Add
//   also takes a member of a record field);
// - Numbered, NumberedLink, NumberedCallback, NumberedFormula: one column per
//   element of an array field, named by a format with "%d" ("aurastat%d" gives
//   "aurastat1" .. "aurastat6"), numbered from 1 unless told otherwise;
// - Named: one column per element of an array field, named by a list;
// - Difficulties: the three difficulty columns of a triple ("Level",
//   "Level(N)", "Level(H)"), also over arrays of triples;
// - Custom, NumberedCustom, NamedCustom: custom columns handed their slot;
// - Group: the columns of a record, once per element of an array of such
//   records; the record's own list names them with "%s", which stands for the
//   element's number ("item%sloc") or its label ("pcode%s" with "2a").
// Formula columns compile their cell through the table's formula callback,
// given when the list is made.
template <typename ROW> class SCOLUMNLIST
{
public:
    SCOLUMNLIST() = default;
    explicit SCOLUMNLIST(PFNFIELDCALLBACK pfnFormula) : m_pfnFormula(pfnFormula) {}

    // A column of any kind at a field; nParam and pLink as the kind wants.
    template <typename T>
    SCOLUMNLIST& Add(const char* szName, FIELDTYPE eType, T ROW::*pField, int32_t nParam = 0,
                     void* pLink = nullptr)
    {
        return AddAt(szName, eType, DataTablesFieldOffset(pField), nParam, pLink);
    }
    // A column at a member of a record field.
    template <typename REC, typename T>
    SCOLUMNLIST& Add(const char* szName, FIELDTYPE eType, REC ROW::*pRecord, T REC::*pMember)
    {
        return AddAt(szName, eType, DataTablesFieldOffset(pRecord) + DataTablesFieldOffset(pMember));
    }
    // A text column into a fixed text field, keeping its last byte for the
    // terminator.
    template <size_t N> SCOLUMNLIST& Text(const char* szName, char (ROW::*pszField)[N])
    {
        return Add(szName, FIELDTYPE_STRING, pszField, static_cast<int32_t>(N - 1));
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
    // A formula column (kind 25 through the list's formula callback).
    template <typename T> SCOLUMNLIST& Formula(const char* szName, T ROW::*pField)
    {
        return Callback(szName, FIELDTYPE_CALLBACK, pField, FormulaCallback());
    }
    // One column per element of an array field, named by szFormat with the
    // numbers nFirst, nFirst + 1, ...
    template <typename T, size_t N>
    SCOLUMNLIST& Numbered(const char* szFormat, FIELDTYPE eType, T (ROW::*paField)[N], int nFirst = 1,
                          int32_t nParam = 0, void* pLink = nullptr)
    {
        return AddNumbered(szFormat, eType, DataTablesFieldOffset(paField), sizeof(T), N, nFirst, nParam,
                           pLink);
    }
    // The same over an array of records: one column per element, at the
    // member pMember of each element.
    template <typename ELEM, size_t N, typename T>
    SCOLUMNLIST& Numbered(const char* szFormat, FIELDTYPE eType, ELEM (ROW::*paField)[N], T ELEM::*pMember,
                          int nFirst = 1, int32_t nParam = 0, void* pLink = nullptr)
    {
        return AddNumbered(szFormat, eType, DataTablesFieldOffset(paField) + DataTablesFieldOffset(pMember),
                           sizeof(ELEM), N, nFirst, nParam, pLink);
    }
    // Numbered key or lookup columns through one link table.
    template <typename T, size_t N>
    SCOLUMNLIST& NumberedLink(const char* szFormat, FIELDTYPE eType, T (ROW::*paField)[N], HPALULINK* phLink)
    {
        return Numbered(szFormat, eType, paField, 1, 0, static_cast<void*>(phLink));
    }
    // Numbered columns read through one callback.
    template <typename T, size_t N, typename FN>
    SCOLUMNLIST& NumberedCallback(const char* szFormat, FIELDTYPE eType, T (ROW::*paField)[N], FN pfnCallback)
    {
        return Numbered(szFormat, eType, paField, 1, 0, PaluFieldCallback(pfnCallback));
    }
    // Numbered formula columns.
    template <typename T, size_t N> SCOLUMNLIST& NumberedFormula(const char* szFormat, T (ROW::*paField)[N])
    {
        return NumberedCallback(szFormat, FIELDTYPE_CALLBACK, paField, FormulaCallback());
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
    // The element's columns once per element of an array of records, "%s" in
    // their names standing for the numbers nFirst, nFirst + 1, ...
    template <typename ELEM, size_t N>
    SCOLUMNLIST& Group(ELEM (ROW::*paField)[N], const SCOLUMNLIST<ELEM>& tElement, int nFirst = 1)
    {
        const int32_t nOffset = DataTablesFieldOffset(paField);
        for (size_t nIndex = 0; nIndex < N; ++nIndex)
        {
            AddElement(tElement, nOffset + static_cast<int32_t>(nIndex * sizeof(ELEM)),
                       std::to_string(nFirst + static_cast<int>(nIndex)).c_str());
        }
        return *this;
    }
    // The same with a label per element ("%s" standing for the label).
    template <typename ELEM, size_t N>
    SCOLUMNLIST& Group(ELEM (ROW::*paField)[N], const SCOLUMNLIST<ELEM>& tElement,
                       const char* const (&aszLabels)[N])
    {
        const int32_t nOffset = DataTablesFieldOffset(paField);
        for (size_t nIndex = 0; nIndex < N; ++nIndex)
        {
            AddElement(tElement, nOffset + static_cast<int32_t>(nIndex * sizeof(ELEM)), aszLabels[nIndex]);
        }
        return *this;
    }
    // The same over a two-dimensional array, its elements in memory order.
    template <typename ELEM, size_t N, size_t M>
    SCOLUMNLIST& Group(ELEM (ROW::*paField)[N][M], const SCOLUMNLIST<ELEM>& tElement,
                       const char* const (&aszLabels)[N * M])
    {
        const int32_t nOffset = DataTablesFieldOffset(paField);
        for (size_t nIndex = 0; nIndex < N * M; ++nIndex)
        {
            AddElement(tElement, nOffset + static_cast<int32_t>(nIndex * sizeof(ELEM)), aszLabels[nIndex]);
        }
        return *this;
    }
    // Numbered columns over each row of a two-dimensional array field, the
    // row's columns named by its own format ("TreasureClass%d(N)").
    template <typename T, size_t N, size_t M>
    SCOLUMNLIST& Numbered(const char* const (&aszFormats)[N], FIELDTYPE eType, T (ROW::*paField)[N][M],
                          int32_t nParam = 0, void* pLink = nullptr)
    {
        const int32_t nOffset = DataTablesFieldOffset(paField);
        for (size_t nRow = 0; nRow < N; ++nRow)
        {
            AddNumbered(aszFormats[nRow], eType, nOffset + static_cast<int32_t>(nRow * M * sizeof(T)),
                        sizeof(T), M, 1, nParam, pLink);
        }
        return *this;
    }
    // The three difficulty columns of an array field of three elements:
    // szBase, szBase "(N)" and szBase "(H)" ("Level", "Level(N)", "Level(H)").
    template <typename T>
    requires(!std::is_array_v<T>) SCOLUMNLIST& Difficulties(const char* szBase, FIELDTYPE eType,
                                                            T (ROW::*paField)[3], int32_t nParam = 0,
                                                            void* pLink = nullptr)
    {
        return AddDifficulties(szBase, eType, DataTablesFieldOffset(paField), sizeof(T), nParam, pLink);
    }
    // The same for each row of an array of such triples, the row's base name
    // given by a format with "%d" numbered from 1 ("aip%d") or by a list.
    template <typename T, size_t N>
    SCOLUMNLIST& Difficulties(const char* szFormat, FIELDTYPE eType, T (ROW::*paField)[N][3])
    {
        const int32_t nOffset = DataTablesFieldOffset(paField);
        for (size_t nRow = 0; nRow < N; ++nRow)
        {
            AddDifficulties(Name(szFormat, static_cast<int>(nRow + 1)), eType,
                            nOffset + static_cast<int32_t>(nRow * 3 * sizeof(T)), sizeof(T), 0, nullptr);
        }
        return *this;
    }
    template <typename T, size_t N>
    SCOLUMNLIST& Difficulties(const char* const (&aszBases)[N], FIELDTYPE eType, T (ROW::*paField)[N][3])
    {
        const int32_t nOffset = DataTablesFieldOffset(paField);
        for (size_t nRow = 0; nRow < N; ++nRow)
        {
            AddDifficulties(aszBases[nRow], eType, nOffset + static_cast<int32_t>(nRow * 3 * sizeof(T)),
                            sizeof(T), 0, nullptr);
        }
        return *this;
    }
    // The same over an array of arrays of triples, the bases listed in
    // memory order.
    template <typename T, size_t N, size_t M>
    SCOLUMNLIST& Difficulties(const char* const (&aszBases)[N * M], FIELDTYPE eType,
                              T (ROW::*paField)[N][M][3])
    {
        const int32_t nOffset = DataTablesFieldOffset(paField);
        for (size_t nRow = 0; nRow < N * M; ++nRow)
        {
            AddDifficulties(aszBases[nRow], eType, nOffset + static_cast<int32_t>(nRow * 3 * sizeof(T)),
                            sizeof(T), 0, nullptr);
        }
        return *this;
    }
    // One custom column per slot, named by a format numbered from 1: the
    // callback is handed the slot (0 ..) where other kinds take an offset.
    template <typename FN> SCOLUMNLIST& NumberedCustom(const char* szFormat, int nSlots, FN pfnCallback)
    {
        for (int nSlot = 0; nSlot < nSlots; ++nSlot)
        {
            AddAt(Name(szFormat, nSlot + 1), FIELDTYPE_CUSTOM, nSlot, 0, PaluFieldCallback(pfnCallback));
        }
        return *this;
    }
    // One custom column per name, handed the name's slot in the list.
    template <size_t N, typename FN>
    SCOLUMNLIST& NamedCustom(const char* const (&aszNames)[N], FN pfnCallback)
    {
        for (size_t nSlot = 0; nSlot < N; ++nSlot)
        {
            AddAt(aszNames[nSlot], FIELDTYPE_CUSTOM, static_cast<int32_t>(nSlot), 0,
                  PaluFieldCallback(pfnCallback));
        }
        return *this;
    }
    // A custom column handed the slot nSlot (see NumberedCustom).
    template <typename FN> SCOLUMNLIST& Custom(const char* szName, int nSlot, FN pfnCallback)
    {
        return AddAt(szName, FIELDTYPE_CUSTOM, nSlot, 0, PaluFieldCallback(pfnCallback));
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
    template <typename OTHER> friend class SCOLUMNLIST;

    // A column at a raw offset (or a custom column's slot).
    SCOLUMNLIST& AddAt(const char* szName, FIELDTYPE eType, int32_t nOffset, int32_t nParam = 0,
                       void* pLink = nullptr)
    {
        m_tFields.push_back(SFIELDDESC{szName, eType, nParam, nOffset, pLink});
        return *this;
    }

    SCOLUMNLIST& AddNumbered(const char* szFormat, FIELDTYPE eType, int32_t nOffset, size_t nStride,
                             size_t nCount, int nFirst, int32_t nParam, void* pLink)
    {
        for (size_t nIndex = 0; nIndex < nCount; ++nIndex)
        {
            AddAt(Name(szFormat, nFirst + static_cast<int>(nIndex)), eType,
                  nOffset + static_cast<int32_t>(nIndex * nStride), nParam, pLink);
        }
        return *this;
    }
    SCOLUMNLIST& AddDifficulties(const char* szBase, FIELDTYPE eType, int32_t nOffset, size_t nStride,
                                 int32_t nParam, void* pLink)
    {
        const std::string sBase = szBase;
        AddAt(szBase, eType, nOffset, nParam, pLink);
        AddAt(Name("%s(N)", sBase.c_str()), eType, nOffset + static_cast<int32_t>(nStride), nParam, pLink);
        return AddAt(Name("%s(H)", sBase.c_str()), eType, nOffset + static_cast<int32_t>(2 * nStride), nParam,
                     pLink);
    }
    template <typename ELEM>
    void AddElement(const SCOLUMNLIST<ELEM>& tElement, int32_t nOffset, const char* szLabel)
    {
        for (const SFIELDDESC& tField : tElement.m_tFields)
        {
            if (tField.eType != FIELDTYPE_END)
            {
                m_tFields.push_back(SFIELDDESC{Name(tField.szName, szLabel), tField.eType, tField.nParam,
                                               nOffset + tField.nOffset, tField.pLink});
            }
        }
    }
    PFNFIELDCALLBACK FormulaCallback() const
    {
        PALU_ASSERT(m_pfnFormula);
        return m_pfnFormula;
    }
    template <typename VALUE> const char* Name(const char* szFormat, VALUE tValue)
    {
        char szName[64];
        std::snprintf(szName, sizeof(szName), szFormat, tValue);
        return m_tNames.emplace_back(szName).c_str();
    }

    std::vector<SFIELDDESC> m_tFields;
    std::deque<std::string> m_tNames; // the made-up names; a deque keeps them in place
    PFNFIELDCALLBACK m_pfnFormula = nullptr;
};

// ---------------------------------------------------------------------------
// The generic loader
// ---------------------------------------------------------------------------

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
// The same for a table with a key column: its link table hLink is created
// first (the column list names it by address).
template <typename ROW, typename COUNT>
void DataTablesLoadRows(void* pArchive, const char* szTable, SCOLUMNLIST<ROW>& tColumns, ROW*& ptRows,
                        COUNT& nRows, HPALULINK& hLink, int nLimit = -1, const char* szLimitWarning = nullptr)
{
    hLink = PaluCreateLinkTable(__FILE__, __LINE__);
    DataTablesLoadRows(pArchive, szTable, tColumns, ptRows, nRows, nLimit, szLimitWarning);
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
// Told of the columns every loader reads (its text table's name and its
// descriptor list, closed by the end descriptor), as each table loads in
// either mode: the data checks compare them with the bundled headers.
using PFNTABLECOLUMNS = void (*)(const char* szTextName, const SFIELDDESC* ptFields);
void DataTablesSetColumnsObserver(PFNTABLECOLUMNS pfnObserver);
// Writes "DATA\GLOBAL\EXCEL\<name>" as the int32 row count then the bytes.
// Nothing is written, and nothing reported, when the file cannot be created.
void DataTablesWriteBinFile(const char* szFileName, const void* pData, int nBytes, int nRowCount);
// Writes "DATA\GLOBAL\EXCEL\<name>" with the bytes, as the compiled files are
// written. Nothing is written, and nothing reported, when the file cannot be
// created (the load of the compiled form names the file it misses); a file
// made but not written whole (a full disk, a file size limit) is removed and
// ends the load with a fatal report naming it and why, so that no cut file is
// ever read as a table.
void DataTablesWriteCompiledFile(const char* szFileName, const void* pData, size_t nBytes);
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

// A zero-filled block of at least one element from the general heap, for
// derived arrays (an empty table still has its lists).
template <typename T> T* DataTablesAllocZeroed(int64_t nCount)
{
    void* pBlock =
        PaluAllocMemory(sizeof(T) * static_cast<size_t>(nCount > 0 ? nCount : 1), __FILE__, __LINE__);
    PALU_ASSERT(pBlock);
    return static_cast<T*>(pBlock);
}
// Frees a block of DataTablesAllocZeroed (null is fine) and clears the pointer.
template <typename T> void DataTablesFreeBlock(T*& pBlock)
{
    if (pBlock != nullptr)
    {
        PaluFreeMemory(pBlock, __FILE__, __LINE__);
        pBlock = nullptr;
    }
}
// The key column of a one-column list: a code (4-byte rows) or a name
// (2-byte rows), entered in the link table in row order.
inline void DataTablesAddKeyColumn(SCOLUMNLIST<SCODELIST>& tColumns, const char* szColumn, HPALULINK* phLink)
{
    tColumns.Link(szColumn, FIELDTYPE_CODE_KEY, &SCODELIST::dwCode, phLink);
}
inline void DataTablesAddKeyColumn(SCOLUMNLIST<SKEYLIST>& tColumns, const char* szColumn, HPALULINK* phLink)
{
    tColumns.Link(szColumn, FIELDTYPE_NAME_KEY16, &SKEYLIST::wKey, phLink);
}
// Loads one key column of a table as a list of its own under a new link
// table that gives each code or name its row index. Answers the row count.
template <typename ROW>
int DataTablesLoadKeyList(void* pArchive, const char* szTable, const char* szColumn, ROW*& ptRows,
                          HPALULINK& hLink)
{
    SCOLUMNLIST<ROW> tColumns;
    DataTablesAddKeyColumn(tColumns, szColumn, &hLink);
    int nRows = 0;
    DataTablesLoadRows(pArchive, szTable, tColumns, ptRows, nRows, hLink);
    return nRows;
}
// Enters every key of a table's key column in the link table, in row order,
// before the table itself converts (see DataTablesPreloadKeys).
template <typename ROW>
void DataTablesPreloadKeyList(void* pArchive, const char* szTable, const char* szColumn, HPALULINK& hLink)
{
    SCOLUMNLIST<ROW> tColumns;
    DataTablesAddKeyColumn(tColumns, szColumn, &hLink);
    DataTablesPreloadKeys(pArchive, szTable, tColumns.Get(), sizeof(ROW));
}
// Enters each row's code in a link table in row order: a load from the
// compiled form enters no keys.
template <typename ROW>
void DataTablesLinkCodes(HPALULINK hLink, const ROW* ptRows, int nRows, uint32_t ROW::*pdwCode)
{
    for (int nRow = 0; nRow < nRows; ++nRow)
    {
        PaluAddLinkCode(hLink, ptRows[nRow].*pdwCode);
    }
}
// Loads tables of one row layout in order and joins their rows into one
// block from the general heap (at least one row long, so that a loaded list
// is never null); the tables' own blocks are freed. anFirst receives each
// table's first row in the block. Free with DataTablesFreeBlock.
template <typename ROW, typename COUNT, size_t TABLES>
void DataTablesLoadJoinedRows(void* pArchive, const char* const (&aszTables)[TABLES],
                              SCOLUMNLIST<ROW>& tColumns, ROW*& ptRows, COUNT& nRows,
                              int32_t (&anFirst)[TABLES])
{
    ROW* aptTable[TABLES] = {};
    int anRows[TABLES] = {};
    int64_t nTotal = 0;
    for (size_t nTable = 0; nTable < TABLES; ++nTable)
    {
        DataTablesLoadRows(pArchive, aszTables[nTable], tColumns, aptTable[nTable], anRows[nTable]);
        anFirst[nTable] = static_cast<int32_t>(nTotal);
        nTotal += anRows[nTable];
        PALU_ASSERT(nTotal <= INT32_MAX);
    }
    ptRows = DataTablesAllocZeroed<ROW>(nTotal);
    for (size_t nTable = 0; nTable < TABLES; ++nTable)
    {
        if (anRows[nTable] > 0)
        {
            std::memcpy(ptRows + anFirst[nTable], aptTable[nTable],
                        sizeof(ROW) * static_cast<size_t>(anRows[nTable]));
        }
        DataTablesFreeRows(aptTable[nTable], anRows[nTable]);
    }
    nRows = static_cast<COUNT>(nTotal);
}

// Logs that a loaded value lies outside its range, naming the column through
// the descriptor list ("???" when no descriptor has the offset).
void DataTablesReportRangeError(int nRow, const char* szTable, const SFIELDDESC* ptFields, int nOffset,
                                int nMin, int nMax);

// The first cycle among rows 0 .. nRows - 1 whose successors fnNext appends
// to the list it is given (successors outside the rows are skipped; what the
// list held before is left alone), searched from the rows nFirst
// on: the rows of the cycle in order, its first row repeated at the end, or
// an empty list when there is none. Tables whose rows name other rows refuse
// such data, since the walks along them would never end.
std::vector<int> DataTablesFindCycle(int nRows, int nFirst,
                                     const std::function<void(int, std::vector<int>&)>& fnNext);

// The kind 22 callback: a localised-string key to its id (5382 when missing).
uint16_t sDataTablesStringKeyToId(const char* szKey);

// ---------------------------------------------------------------------------
// Load-all and free-all
// ---------------------------------------------------------------------------

// Loads every rules table in its fixed order. The archive context is handed
// to every loader; the flags choose whether tile files and tile
// substitutions are loaded.
void DataTablesLoadAll(void* pArchive, int bLoadMaps, int bTileSubs);
// Load-all's steps in their order up to and including the step of that name
// (every step when none has it): a caller that needs only the first tables,
// the item tables say, loads no more. Free-all frees them.
void DataTablesLoadFirstSteps(void* pArchive, int bLoadMaps, int bTileSubs, const char* szLastStep);
// Loads one table again from its compiled file while the others stay as they
// are: the steps that load it are freed and run again, with the later steps
// that read its rows as they load. For a loaded item table whose file changed
// (the compiled files are read, so normal mode only); answers 0, doing
// nothing, for a table it does not know.
int DataTablesReloadTable(void* pArchive, const char* szTable);
// Frees every table (the compile flag must be as it was at load-all) and
// clears the record, so that the tables can be loaded again.
void DataTablesFreeAll();
// The steps of load-all and free-all that have no function (none should):
// writes at most nMax of their names and answers how many there are.
int DataTablesGetEmptySteps(const char** ppszNames, int nMax);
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

// Frees a code buffer of sDataTablesOpenBin and clears its three fields.
inline void DataTablesFreeCode(uint8_t*& pBuffer, int32_t& nSize, int32_t& nCapacity)
{
    DataTablesFreeBlock(pBuffer);
    nSize = 0;
    nCapacity = 0;
}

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
