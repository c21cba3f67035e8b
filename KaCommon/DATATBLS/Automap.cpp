// The automap cel table.
#include "KaCommon/DATATBLS/Automap.h"

#include <array>
#include <cstring>

#include "KaCommon/DATATBLS/ItemProperty.h"
#include "KaCommon/UNITS/Seed.h"

namespace
{

// The position in this list is the level type number, so "1 Jail" is type 8. A new name needs a
// larger NUM_LEVEL_TYPES, and a name left out would leave a null pointer at the end for strcmp to
// read.
constexpr std::array<const char*, NUM_LEVEL_TYPES> sgcLevelTypeNames = {
    "None",        "1 Town",      "1 Wilderness", "1 Cave",      "1 Crypt",     "1 Monestary",
    "1 Courtyard", "1 Barracks",  "1 Jail",       "1 Cathedral", "1 Catacombs", "1 Ruins",
    "2 Town",      "2 Sewer",     "2 Harem",      "2 Basement",  "2 Desert",    "2 Tomb",
    "2 Lair",      "2 Arcane",    "3 Town",       "3 Jungle",    "3 Marsh",     "3 Spider",
    "3 Dungeon",   "3 Sewer",     "4 Town",       "4 Mesa",      "4 Lava",      "5 Town",
    "5 Siege",     "5 Barricade", "5 Temple",     "5 Ice",       "5 Summit",    "5 Lava",
};

// Matched by exact, case-sensitive text; the position is the base tile number, so "co" is 12.
constexpr std::array<const char*, NUM_BASE_TILES> sgcBaseTileNames = {
    "fl",  "wl",  "wr", "wtlr", "wtll", "wtr", "wbl", "wbr", "wld", "wrd",
    "wle", "wre", "co", "sh",   "tr",   "rf",  "ld",  "rd",  "fd",  "fi",
};

// A half-open run of records, from nFirst up to but not including nEnd; -1 in both marks a level
// type without records.
struct SAUTOMAPRANGE
{
    int32_t nFirst;
    int32_t nEnd;
};

// Owned here: allocated by the load and released by DataTablesFreeAutomap.
SAUTOMAPREC* sgptAutomap = nullptr;
int32_t sgnAutomap = 0;
std::array<SAUTOMAPRANGE, NUM_LEVEL_TYPES> sgtAutomapIndex = {};
// Shared by every cel lookup, so a pick can depend on the lookups made before it.
SSEED sgtAutomapSeed = {};

// The position of the exactly equal name in the list; 0 for a text that
// starts with '0'; the list's size when nothing matches.
template <size_t N> int32_t sFindName(const char* szName, const std::array<const char*, N>& aszNames)
{
    if (szName[0] == '0')
    {
        return 0;
    }
    int32_t ii = 0;
    while (ii < static_cast<int32_t>(N) && std::strcmp(aszNames[static_cast<size_t>(ii)], szName) != 0)
    {
        ++ii;
    }
    return ii;
}

// Takes the row by non-const reference because the two texts are terminated in place, which strcmp
// in sFindName relies on.
SAUTOMAPREC sConvertRow(SAUTOMAPROW& tRow)
{
    DataTablesTerminateText(tRow.szLevelName);
    DataTablesTerminateText(tRow.szTileName);
    SAUTOMAPREC tRec = {};
    int32_t ii = sFindName(tRow.szLevelName, sgcLevelTypeNames);
    // A name that is not in the list comes back as the list's size, so this check is what catches
    // a misspelt row.
    PALU_ASSERT(ii < NUM_LEVEL_TYPES);
    tRec.nLevelType = ii;
    ii = sFindName(tRow.szTileName, sgcBaseTileNames);
    PALU_ASSERT(ii < NUM_BASE_TILES);
    tRec.nBaseTile = ii;
    tRec.nStyle = tRow.nStyle;
    tRec.nStartSequence = tRow.nStartSequence;
    tRec.nEndSequence = tRow.nEndSequence;
    std::memcpy(tRec.nCel, tRow.nCel, sizeof(tRec.nCel));
    // Counts the cels before the first -1: 5, 9, -1, 7 gives 2, and the 7 is never picked.
    while (tRec.nCelNum < AUTOMAP_CELS && tRec.nCel[tRec.nCelNum] != -1)
    {
        ++tRec.nCelNum;
    }
    return tRec;
}

// Records of one level type must stand together, since a second run of a type replaces the range
// of the first. Types 1, 1, 3 give type 1 the range 0 to 2 and type 3 the range 2 to 3.
void sBuildAutomapIndex()
{
    sgtAutomapIndex.fill(SAUTOMAPRANGE{-1, -1});
    const int32_t nSize = sgnAutomap;
    int32_t ii = 0;
    while (ii < nSize)
    {
        const int32_t nType = sgptAutomap[ii].nLevelType;
        const int32_t nFirst = ii;
        while (ii < nSize && sgptAutomap[ii].nLevelType == nType)
        {
            ++ii;
        }
        PALU_ASSERT(ii <= nSize);
        sgtAutomapIndex[static_cast<size_t>(nType)] = SAUTOMAPRANGE{nFirst, ii};
    }
}

// The base tile has no wildcard. A start sequence of AUTOMAP_ANY makes the end sequence
// irrelevant; otherwise both ends count, so 2 to 4 fits 2, 3 and 4.
bool sRecordFits(const SAUTOMAPREC& tRec, int32_t nBaseTile, int32_t nStyle, int32_t nSequence)
{
    return tRec.nBaseTile == nBaseTile && (tRec.nStyle == AUTOMAP_ANY || tRec.nStyle == nStyle) &&
           (tRec.nStartSequence == AUTOMAP_ANY ||
            (tRec.nStartSequence <= nSequence && tRec.nEndSequence >= nSequence));
}

} // namespace

void DataTablesLoadAutomap(void* pArchive)
{
    SeedInitDefault(&sgtAutomapSeed);
    SeedInit(&sgtAutomapSeed, 0);

    SCOLUMNLIST<SAUTOMAPROW> tColumns;
    // The text lengths are one less than the 16 and 8 byte fields, which leaves room for the
    // terminator.
    tColumns.Add("LevelName", FIELDTYPE_STRING, &SAUTOMAPROW::szLevelName, 15)
        .Add("TileName", FIELDTYPE_STRING, &SAUTOMAPROW::szTileName, 7)
        .Add("Style", FIELDTYPE_INT8, &SAUTOMAPROW::nStyle)
        .Add("StartSequence", FIELDTYPE_INT8, &SAUTOMAPROW::nStartSequence)
        .Add("EndSequence", FIELDTYPE_INT8, &SAUTOMAPROW::nEndSequence)
        .Numbered("Cel%d", FIELDTYPE_INT32, &SAUTOMAPROW::nCel);
    SAUTOMAPROW* ptRows = nullptr;
    int32_t nRows = 0;
    DataTablesLoadRows(pArchive, "automap", tColumns, ptRows, nRows);

    sgnAutomap = nRows;
    // An empty table still gets room for one record, so that the pointer is not null and the check
    // below holds.
    sgptAutomap = static_cast<SAUTOMAPREC*>(PaluAllocMemory(
        sizeof(SAUTOMAPREC) * static_cast<size_t>(nRows > 0 ? nRows : 1), __FILE__, __LINE__));
    PALU_ASSERT(sgptAutomap);
    SAUTOMAPREC* ptSubs = sgptAutomap;
    for (int32_t ii = 0; ii < nRows; ++ii)
    {
        ptSubs[ii] = sConvertRow(ptRows[ii]);
        // A row whose first cel is -1 is refused here, so a lookup always has at least one cel to
        // choose from.
        PALU_ASSERT(ptSubs[ii].nCelNum);
    }
    DataTablesFreeRows(ptRows, nRows);
    // Runs last, because it reads the level types of the converted records.
    sBuildAutomapIndex();
}

void DataTablesFreeAutomap()
{
    if (sgptAutomap != nullptr)
    {
        PaluFreeMemory(sgptAutomap, __FILE__, __LINE__);
        sgptAutomap = nullptr;
    }
    sgnAutomap = 0;
    sgtAutomapIndex.fill(SAUTOMAPRANGE{-1, -1});
}

// The first fitting record in table order wins, so a row with wildcards hides more specific rows
// that follow it.
int32_t DataTablesGetAutomapCel(int32_t nLevelType, int32_t nBaseTile, int32_t nStyle, int32_t nSequence)
{
    if (nLevelType <= 0 || nLevelType >= NUM_LEVEL_TYPES || sgptAutomap == nullptr)
    {
        return -1;
    }
    const SAUTOMAPRANGE tRange = sgtAutomapIndex[static_cast<size_t>(nLevelType)];
    if (tRange.nFirst == -1)
    {
        return -1;
    }
    const int32_t nEnd = tRange.nEnd;
    PALU_ASSERT(nEnd != -1);
    for (int32_t ii = tRange.nFirst; ii < nEnd; ++ii)
    {
        const SAUTOMAPREC& tRec = sgptAutomap[ii];
        if (sRecordFits(tRec, nBaseTile, nStyle, nSequence))
        {
            return tRec.nCel[SeedRandomRange(&sgtAutomapSeed, tRec.nCelNum)];
        }
    }
    return -1;
}

// Hands out the live array, not a copy; it is invalid after DataTablesFreeAutomap.
const SAUTOMAPREC* DataTablesGetAutomapRecords(int32_t* pnCount)
{
    *pnCount = sgnAutomap;
    return sgptAutomap;
}

const char* DataTablesGetAutomapLevelTypeName(int32_t nLevelType)
{
    return nLevelType >= 0 && nLevelType < NUM_LEVEL_TYPES
               ? sgcLevelTypeNames[static_cast<size_t>(nLevelType)]
               : "";
}

const char* DataTablesGetAutomapBaseTileName(int32_t nBaseTile)
{
    return nBaseTile >= 0 && nBaseTile < NUM_BASE_TILES ? sgcBaseTileNames[static_cast<size_t>(nBaseTile)]
                                                        : "";
}
