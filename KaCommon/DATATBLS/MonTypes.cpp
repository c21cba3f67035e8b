// Monster types and monster property sets. The equivalents of the monster
// types become a bit matrix at load time: whether type i counts as type j is
// then one bit test.
#include "KaCommon/DATATBLS/MonTypes.h"

#include <cstring>
#include <string>
#include <vector>

namespace
{

// Loads montype and monprop, and answers whether one monster type counts as another. Loading
// montype runs in a fixed order: read the rows, refuse cycles, then walk the equivalents for each
// pair of types and store the answers as bits. The public query afterwards only reads that matrix.
// Rows, matrix and the matrix's row width live in sgtDataTables and are released together. Monprop
// needs no such second step; its work lies in mapping column names onto a difficulty and slot
// grid.
constexpr int BITS_PER_WORD = 32;
constexpr int sgcStackSize = 128;
// The walk pushes at most three equivalents per step. Starting a push at a depth of 124 or less
// ends at 127 at most, inside the 128 entries; raising NUM_MONTYPE_EQUIVS means checking this
// margin again.
constexpr int sgcStackLimit = 124;

// The equivalents a type follows: none without equiv1; empty (negative) and
// type 0 entries are never followed.
int sMonTypeEquivs(const SMONTYPESTATS& tRow, int (&anEquivs)[NUM_MONTYPE_EQUIVS])
{
    int nCount = 0;
    // The first equivalent gates the rest: 0, 5, 7 gives none, while 3, -1, 7 gives 3 and 7 with a
    // count of 2.
    if (tRow.nEquiv[0] <= 0)
    {
        return 0;
    }
    for (const int16_t nEquiv : tRow.nEquiv)
    {
        if (nEquiv > 0)
        {
            anEquivs[nCount++] = nEquiv;
        }
    }
    return nCount;
}

// A type that reaches itself through its equivalents is refused: its walk
// would never end.
void sDataTablesCheckMonTypeCycles(const SMONTYPESTATS* ptRows, int nRows)
{
    const std::vector<int> vCycle =
        DataTablesFindCycle(nRows, 1,
                            [&](int nType, std::vector<int>& vNext)
                            {
                                // Uses the same helper as the walk in sDataTablesMonTypeIsA, so
                                // the check sees exactly the links the walk will follow.
                                int anEquivs[NUM_MONTYPE_EQUIVS] = {};
                                const int nCount = sMonTypeEquivs(ptRows[nType], anEquivs);
                                vNext.insert(vNext.end(), anEquivs, anEquivs + nCount);
                            });
    if (vCycle.empty())
    {
        return;
    }
    std::string sText = "Monster types of table 'montype' form a cycle through their equivalents: ";
    for (size_t nStep = 0; nStep < vCycle.size(); ++nStep)
    {
        // Each step is written as its row number and quoted name, joined by arrows; a type without
        // a link name shows empty quotes.
        const char* szName = PaluGetLinkName(sgtDataTables.hMonTypeStatsLink, ptRows[vCycle[nStep]].wType);
        sText += (nStep > 0 ? " -> " : "") + std::to_string(vCycle[nStep]) + " '" +
                 (szName != nullptr ? szName : "") + "'";
    }
    sText += "; the type hierarchy would never close.";
    PaluFatalErrorEx(3, sText.c_str(), __FILE__, __LINE__);
}

// Depth-first walk from nType up through its equivalents with an explicit stack. If type 5 has
// equivalent 3 and type 3 has equivalent 2, then 5 counts as 2, but 2 does not count as 5. The
// start itself is compared first, so every type from 1 up counts as itself. Type 0 is refused on
// either side, which leaves its matrix row and column empty.
int sDataTablesMonTypeIsA(int nType, int nOfType)
{
    const SDATATABLES& tTables = sgtDataTables;
    if (nOfType <= 0 || nType <= 0 || nType >= tTables.nMonTypeStats)
    {
        return 0;
    }
    int anStack[sgcStackSize];
    int nDepth = 0;
    anStack[nDepth++] = nType;
    while (nDepth > 0)
    {
        const int nCurrent = anStack[--nDepth];
        if (nCurrent == nOfType)
        {
            return 1;
        }
        // An equivalent past the end of the table has no row to read. The walk stops with 0 there,
        // even if other entries are still on the stack.
        if (nCurrent >= tTables.nMonTypeStats)
        {
            PaluWriteLog("Invalid monster type at line %d of file %s", __LINE__, __FILE__);
            return 0;
        }
        if (nDepth > sgcStackLimit)
        {
            return 0;
        }
        int anEquivs[NUM_MONTYPE_EQUIVS];
        const int nCount = sMonTypeEquivs(tTables.ptMonTypeStats[nCurrent], anEquivs);
        for (int nEquiv = 0; nEquiv < nCount; ++nEquiv)
        {
            anStack[nDepth++] = anEquivs[nEquiv];
        }
    }
    return 0;
}

void sDataTablesBuildMonTypeMatrix()
{
    SDATATABLES& tTables = sgtDataTables;
    const int nTypes = tTables.nMonTypeStats;
    // Rounds up to whole words: 59 types need (59 + 31) / 32 = 2 words per row, 65 types need 3.
    tTables.nMonTypeWords = (nTypes + BITS_PER_WORD - 1) / BITS_PER_WORD;
    const size_t nWords = static_cast<size_t>(nTypes) * static_cast<size_t>(tTables.nMonTypeWords);
    tTables.pdwMonTypeEquiv = static_cast<uint32_t*>(
        PaluAllocMemory(sizeof(uint32_t) * (nWords > 0 ? nWords : 1), __FILE__, __LINE__));
    PALU_ASSERT(tTables.pdwMonTypeEquiv);
    // Bits are only ever set below, so the matrix must start at zero. With no types one word is
    // still allocated, which keeps the pointer non-null.
    std::memset(tTables.pdwMonTypeEquiv, 0, sizeof(uint32_t) * (nWords > 0 ? nWords : 1));
    for (int nType = 0; nType < nTypes; ++nType)
    {
        uint32_t* pdwRow = tTables.pdwMonTypeEquiv + static_cast<size_t>(nType) * tTables.nMonTypeWords;
        for (int nOfType = 0; nOfType < nTypes; ++nOfType)
        {
            if (sDataTablesMonTypeIsA(nType, nOfType))
            {
                // The row is the type asked about and the column the type it may count as. Column
                // 40 is word 1, mask 8.
                pdwRow[nOfType / BITS_PER_WORD] |= gdwBitMasks[nOfType % BITS_PER_WORD];
            }
        }
    }
}

} // namespace

int DataTablesMonTypeIsA(int nType, int nOfType)
{
    const SDATATABLES& tTables = sgtDataTables;
    // The null test makes every question answer 0 before the table is loaded and after it is
    // freed.
    if (tTables.pdwMonTypeEquiv == nullptr || nType < 0 || nOfType < 0 || nType >= tTables.nMonTypeStats ||
        nOfType >= tTables.nMonTypeStats)
    {
        return 0;
    }
    // Must use the same layout as the build: with 2 words per row, type 5 against type 40 reads
    // word 5 * 2 + 1 = 11.
    const uint32_t dwWord =
        tTables.pdwMonTypeEquiv[static_cast<size_t>(nType) * tTables.nMonTypeWords + nOfType / BITS_PER_WORD];
    return (dwWord & gdwBitMasks[nOfType % BITS_PER_WORD]) != 0 ? 1 : 0;
}

void DataTablesLoadMonTypes(void* pArchive)
{
    SDATATABLES& tTables = sgtDataTables;
    SCOLUMNLIST<SMONTYPESTATS> tColumns;
    tColumns.Link("type", FIELDTYPE_NAME_KEY16, &SMONTYPESTATS::wType, &tTables.hMonTypeStatsLink)
        .Numbered("equiv%d", FIELDTYPE_NAME_LOOKUP16, &SMONTYPESTATS::nEquiv, 1, 0,
                  &tTables.hMonTypeStatsLink)
        .Callback("strsing", FIELDTYPE_STRING_KEY, &SMONTYPESTATS::wStrSing, &sDataTablesStringKeyToId)
        .Callback("strplur", FIELDTYPE_STRING_KEY, &SMONTYPESTATS::wStrPlur, &sDataTablesStringKeyToId);
    DataTablesLoadRows(pArchive, "montype", tColumns, tTables.ptMonTypeStats, tTables.nMonTypeStats,
                       tTables.hMonTypeStatsLink);
    // Has to come before the matrix. The walk keeps no record of visited types, and two types
    // naming each other would hold the stack at one entry, so the depth limit would not stop it.
    sDataTablesCheckMonTypeCycles(tTables.ptMonTypeStats, tTables.nMonTypeStats);
    sDataTablesBuildMonTypeMatrix();
}

void DataTablesFreeMonTypes()
{
    SDATATABLES& tTables = sgtDataTables;
    if (tTables.ptMonTypeStats == nullptr)
    {
        return;
    }
    PaluFreeMemory(tTables.pdwMonTypeEquiv, __FILE__, __LINE__);
    tTables.pdwMonTypeEquiv = nullptr;
    tTables.nMonTypeWords = 0;
    DataTablesFreeRows(tTables.ptMonTypeStats, tTables.nMonTypeStats, tTables.hMonTypeStatsLink);
}

void DataTablesLoadMonProps(void* pArchive)
{
    SDATATABLES& tTables = sgtDataTables;
    SCOLUMNLIST<SMONPROPSTATS> tColumns;
    tColumns.Link("Id", FIELDTYPE_NAME_KEY32, &SMONPROPSTATS::dwId, &tTables.hMonPropStatsLink);
    // Describes the columns of a single property; Group repeats it for each slot, putting the slot
    // text in place of %s.
    SCOLUMNLIST<SMONPROP> tProp;
    tProp.Link("prop%s", FIELDTYPE_NAME_LOOKUP32, &SMONPROP::nProp, &tTables.hPropertyStatsLink)
        .Add("par%s", FIELDTYPE_INT32, &SMONPROP::nPar)
        .Add("min%s", FIELDTYPE_INT32, &SMONPROP::nMin)
        .Add("max%s", FIELDTYPE_INT32, &SMONPROP::nMax);
    // The order must follow tProps, difficulty first and slot second. Entry 7 is "2 (N)", which
    // fills tProps[1][1] at offset 4 + 16 * 7 = 116 from columns such as "prop2 (N)".
    const char* const aszSlots[NUM_MONPROP_DIFFICULTIES * NUM_MONPROP_SLOTS] = {
        "1",     "2",     "3",     "4",     "5",     "6",     "1 (N)", "2 (N)", "3 (N)",
        "4 (N)", "5 (N)", "6 (N)", "1 (H)", "2 (H)", "3 (H)", "4 (H)", "5 (H)", "6 (H)",
    };
    // One pattern per difficulty, in the order of the outer dimension of nChance.
    const char* const aszChances[NUM_MONPROP_DIFFICULTIES] = {"chance%d", "chance%d (N)", "chance%d (H)"};
    tColumns.Group(&SMONPROPSTATS::tProps, tProp, aszSlots)
        .Numbered(aszChances, FIELDTYPE_INT8, &SMONPROPSTATS::nChance);
    DataTablesLoadRows(pArchive, "monprop", tColumns, tTables.ptMonPropStats, tTables.nMonPropStats,
                       tTables.hMonPropStatsLink);
}

void DataTablesFreeMonProps()
{
    DataTablesFreeRows(sgtDataTables.ptMonPropStats, sgtDataTables.nMonPropStats,
                       sgtDataTables.hMonPropStatsLink);
}
