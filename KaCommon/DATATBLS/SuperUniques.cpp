// Super uniques, unique modifiers and the name parts of unique monsters.
#include "KaCommon/DATATBLS/SuperUniques.h"

#include <algorithm>
#include <cstdio>

#include "KaCommon/UNITS/Seed.h"

namespace
{

// Loads the super uniques, the unique modifiers and the name parts, and hands out their rows,
// counts and random name texts. Each loader binds text columns to struct fields and lets
// DataTablesLoadRows fill a pointer and a count; name parts stay in arrays of this file, the rest
// goes into sgtDataTables. Loading super uniques ends with building the table that turns an hcIdx
// into a row. The four name getters share one draw that moves the unit's seed, so the order in
// which they are called shapes the name.
const char* const sgcszCPickColumns[NUM_DIFFICULTIES] = {"cpick", "cpick (N)", "cpick (H)"};
const char* const sgcszUPickColumns[NUM_DIFFICULTIES] = {"upick", "upick (N)", "upick (H)"};

// Bounds both the hcIdx values a row may hold and the passes over pwSuperUniqueLookup, so the two
// cannot drift apart.
constexpr int NUM_SUPERUNIQUE_INDEXES = NUM_SUPERUNIQUE_LOOKUP;

// Indexed by UNIQUENAMEPART, so the order must follow that enum: UNIQUENAME_SUFFIX is 2 and picks
// "uniquesuffix".
const char* const sgcszUniqueNameTables[NUM_UNIQUENAME_PARTS] = {"uniquetitle", "uniqueprefix",
                                                                 "uniquesuffix", "uniqueappellation"};

// Rows and row counts share the ePart index. Both start empty, so a draw made before its table is
// loaded gives the empty text.
SUNIQUENAMESTATS* sgptUniqueNames[NUM_UNIQUENAME_PARTS] = {};
int32_t sgnUniqueNames[NUM_UNIQUENAME_PARTS] = {};

// Set once when the library is loaded: the text of a name without one.
const Unicode sgcEmptyText[1] = {Unicode(u'\0')};

// Picks a row with the unit's seed and turns its string id into text. The result is never null:
// each failure ends in sgcEmptyText, so callers can use it without a test.
const Unicode* sDrawNamePart(HUNIT hUnit, int ePart)
{
    const int nCount = sgnUniqueNames[ePart];
    // Tested before the draw: a null unit or an empty table leaves the seed where it was.
    if (hUnit == nullptr || nCount <= 0 || sgptUniqueNames[ePart] == nullptr)
    {
        return sgcEmptyText;
    }
    // Steps the seed kept in the unit itself. The result indexes the rows without a further check,
    // so the range passed must be this table's own count.
    const int nRow = static_cast<int>(SeedRandomRange(&hUnit->tSeed, nCount));
    const uint16_t wName = sgptUniqueNames[ePart][nRow].wName;
    // String id 0 means no text and is not looked up. The seed has moved by then, so a part
    // without text still costs its draw.
    const Unicode* pText = wName != 0 ? KaLangGetStringById(wName) : nullptr;
    return pText != nullptr ? pText : sgcEmptyText;
}

// Inverts the hcIdx column: if row 3 holds hcIdx 7, pwSuperUniqueLookup[7] becomes 3. The first
// pass places the rows, the second refuses the table if an index stayed unused.
void sBuildSuperUniqueLookup()
{
    SDATATABLES& tTables = sgtDataTables;
    // Row 0 is a real row, so unused entries need a mark of their own; both the duplicate test and
    // the second pass depend on it.
    std::fill(std::begin(tTables.pwSuperUniqueLookup), std::end(tTables.pwSuperUniqueLookup),
              SUPERUNIQUE_NONE);
    for (int nRow = 0; nRow < tTables.nSuperUniqueStats; ++nRow)
    {
        const int nHcIdx = tTables.ptSuperUniqueStats[nRow].nHcIdx;
        // nHcIdx is about to index the array, so a value out of range must be dropped here. Its
        // row stays in the table but is not reachable by index.
        if (nHcIdx < 0 || nHcIdx >= NUM_SUPERUNIQUE_INDEXES)
        {
            if (tTables.bCompileTxt)
            {
                PaluWriteLog("Invalid hcIdx (%d) -- value must be between 0 and %d.", nHcIdx,
                             NUM_SUPERUNIQUE_INDEXES - 1);
            }
            continue;
        }
        // The first row with an index keeps it, and later duplicates are only logged. The cast to
        // 16 bits loses nothing, as the loader caps the rows at 512, well below SUPERUNIQUE_NONE.
        if (tTables.pwSuperUniqueLookup[nHcIdx] == SUPERUNIQUE_NONE)
        {
            tTables.pwSuperUniqueLookup[nHcIdx] = static_cast<uint16_t>(nRow);
        }
        else if (tTables.bCompileTxt)
        {
            PaluWriteLog("Duplicate hcIdx (%d) -- index must be unique.", nHcIdx);
        }
    }
    for (int nHcIdx = 0; nHcIdx < NUM_SUPERUNIQUE_INDEXES; ++nHcIdx)
    {
        if (tTables.pwSuperUniqueLookup[nHcIdx] != SUPERUNIQUE_NONE)
        {
            continue;
        }
        if (tTables.bCompileTxt)
        {
            PaluWriteLog("Missing hcIdx (%d) -- index incomplete", nHcIdx);
        }
        // The rules and quests name super uniques by these indexes: each one
        // needs its row. Named is the row that holds it in index order.
        char szWhy[128];
        std::snprintf(szWhy, sizeof(szWhy), "no row has hcIdx %d: every index from 0 to %d needs a row",
                      nHcIdx, NUM_SUPERUNIQUE_INDEXES - 1);
        // sRefuse in TableChecks.cpp is [[noreturn]] and ends in this same call, so the lowest
        // missing index is the one reported. An empty table is thus refused at index 0.
        DataTablesRefuseRow("superuniques", nHcIdx, szWhy);
    }
}

} // namespace

// Loads one part per call, so the caller runs it for each UNIQUENAMEPART. A part outside the enum
// is ignored, since it would index past the arrays.
void DataTablesLoadUniqueNames(void* pArchive, int ePart)
{
    if (ePart < 0 || ePart >= NUM_UNIQUENAME_PARTS)
    {
        return;
    }
    SCOLUMNLIST<SUNIQUENAMESTATS> tColumns;
    // The cell holds a string key; the callback turns it into the id that sDrawNamePart later
    // looks up.
    tColumns.Callback("Name", FIELDTYPE_STRING_KEY, &SUNIQUENAMESTATS::wName, &sDataTablesStringKeyToId);
    DataTablesLoadRows(pArchive, sgcszUniqueNameTables[ePart], tColumns, sgptUniqueNames[ePart],
                       sgnUniqueNames[ePart]);
}

void DataTablesFreeUniqueNames(int ePart)
{
    if (ePart >= 0 && ePart < NUM_UNIQUENAME_PARTS)
    {
        DataTablesFreeRows(sgptUniqueNames[ePart], sgnUniqueNames[ePart]);
    }
}

int DataTablesGetUniqueNameCount(int ePart)
{
    return ePart >= 0 && ePart < NUM_UNIQUENAME_PARTS ? sgnUniqueNames[ePart] : 0;
}

// Fills the modifier rows and their name links. The exclude cells are names looked up among the
// monster types, so they go through that table's link and not this one's.
void DataTablesLoadMonUMods(void* pArchive)
{
    SDATATABLES& tTables = sgtDataTables;
    using ROW = SMONUMODSTATS;
    SCOLUMNLIST<ROW> tColumns;
    tColumns.Link("uniquemod", FIELDTYPE_NAME_KEY16, &ROW::wUniqueMod, &tTables.hMonUModStatsLink)
        .Add("version", FIELDTYPE_INT16, &ROW::nVersion)
        .Add("enabled", FIELDTYPE_INT8, &ROW::nEnabled)
        .Add("xfer", FIELDTYPE_INT8, &ROW::nXfer)
        .Add("champion", FIELDTYPE_INT8, &ROW::nChampion)
        .Add("fpick", FIELDTYPE_INT8, &ROW::nFPick)
        .Numbered("exclude%d", FIELDTYPE_NAME_LOOKUP16, &ROW::nExclude, 1, 0, &tTables.hMonTypeStatsLink)
        .Named(sgcszCPickColumns, FIELDTYPE_INT16, &ROW::nCPick)
        .Named(sgcszUPickColumns, FIELDTYPE_INT16, &ROW::nUPick)
        .Add("constants", FIELDTYPE_INT32, &ROW::nConstants);
    DataTablesLoadRows(pArchive, "monumod", tColumns, tTables.ptMonUModStats, tTables.nMonUModStats,
                       tTables.hMonUModStatsLink);
    // Only the count is lowered: with 257 rows the last one stays in the block but is no longer
    // counted, while exactly 256 pass untouched.
    if (tTables.nMonUModStats > MAX_MONUMODS)
    {
        PaluWriteLog("monumod.txt exceeded %d entries", MAX_MONUMODS);
        tTables.nMonUModStats = MAX_MONUMODS;
    }
}

void DataTablesFreeMonUMods()
{
    DataTablesFreeRows(sgtDataTables.ptMonUModStats, sgtDataTables.nMonUModStats,
                       sgtDataTables.hMonUModStatsLink);
}

// Loads the rows, caps their number and then builds the index lookup. Class, MonSound and TC cells
// are names resolved through the link tables of other tables.
void DataTablesLoadSuperUniques(void* pArchive)
{
    SDATATABLES& tTables = sgtDataTables;
    // Created before the columns are described and loaded, because the key column records the row
    // names in it. The load call below is not given the link, unlike the one for "monumod".
    tTables.hSuperUniqueStatsLink = PaluCreateLinkTable(__FILE__, __LINE__);
    using ROW = SSUPERUNIQUESTATS;
    SCOLUMNLIST<ROW> tColumns;
    tColumns.Link("Superunique", FIELDTYPE_NAME_KEY16, &ROW::wSuperUnique, &tTables.hSuperUniqueStatsLink)
        .Callback("Name", FIELDTYPE_STRING_KEY, &ROW::wName, &sDataTablesStringKeyToId)
        .Link("Class", FIELDTYPE_NAME_LOOKUP32, &ROW::nClass, &tTables.hMonsterStatsLink)
        .Add("hcIdx", FIELDTYPE_INT32, &ROW::nHcIdx)
        .Link("MonSound", FIELDTYPE_NAME_LOOKUP32, &ROW::nMonSound, &tTables.hMonSoundStatsLink)
        .Numbered("Mod%d", FIELDTYPE_INT32, &ROW::nMod)
        .Add("MinGrp", FIELDTYPE_INT32, &ROW::nMinGrp)
        .Add("MaxGrp", FIELDTYPE_INT32, &ROW::nMaxGrp)
        .Add("AutoPos", FIELDTYPE_INT8, &ROW::nAutoPos)
        .Add("EClass", FIELDTYPE_INT8, &ROW::nEClass)
        .Add("Stacks", FIELDTYPE_INT8, &ROW::nStacks)
        .Add("Replaceable", FIELDTYPE_INT8, &ROW::nReplaceable)
        .Difficulties("Utrans", FIELDTYPE_INT8, &ROW::nUtrans)
        .Difficulties("TC", FIELDTYPE_NAME_LOOKUP16, &ROW::nTC, 0, &tTables.hTreasureClassLink);
    DataTablesLoadRows(pArchive, "superuniques", tColumns, tTables.ptSuperUniqueStats,
                       tTables.nSuperUniqueStats);
    if (tTables.nSuperUniqueStats >= MAX_SUPERUNIQUES)
    {
        if (tTables.bCompileTxt)
        {
            PaluWriteLog("Cut off superuniques at %d entries", MAX_SUPERUNIQUES);
        }
        tTables.nSuperUniqueStats = MAX_SUPERUNIQUES;
    }
    // Must follow the cap: built earlier, the lookup could name rows at or beyond the final count.
    sBuildSuperUniqueLookup();
}

// Releases the rows together with the link table made by the loader, then clears the lookup, whose
// row numbers mean nothing once the rows are gone.
void DataTablesFreeSuperUniques()
{
    SDATATABLES& tTables = sgtDataTables;
    DataTablesFreeRows(tTables.ptSuperUniqueStats, tTables.nSuperUniqueStats, tTables.hSuperUniqueStatsLink);
    std::fill(std::begin(tTables.pwSuperUniqueLookup), std::end(tTables.pwSuperUniqueLookup), 0);
}

const SSUPERUNIQUESTATS* DataTablesGetSuperUnique(int nRow)
{
    return DataTablesGetRow(sgtDataTables.ptSuperUniqueStats, sgtDataTables.nSuperUniqueStats, nRow);
}

int DataTablesGetSuperUniqueCount()
{
    return sgtDataTables.nSuperUniqueStats;
}

// Each call is a new draw, so asking twice may give two different texts. To get the same name
// again from the same seed, title, prefix, suffix and appellation must be asked for in the same
// order.
const Unicode* DataTablesGetUniqueTitle(HUNIT hUnit)
{
    return sDrawNamePart(hUnit, UNIQUENAME_TITLE);
}

const Unicode* DataTablesGetUniquePrefix(HUNIT hUnit)
{
    return sDrawNamePart(hUnit, UNIQUENAME_PREFIX);
}

const Unicode* DataTablesGetUniqueSuffix(HUNIT hUnit)
{
    return sDrawNamePart(hUnit, UNIQUENAME_SUFFIX);
}

const Unicode* DataTablesGetUniqueAppellation(HUNIT hUnit)
{
    return sDrawNamePart(hUnit, UNIQUENAME_APPELLATION);
}
