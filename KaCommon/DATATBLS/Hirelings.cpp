// The hireling table.
#include "KaCommon/DATATBLS/Hirelings.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "Platform/KaLang/KaLang.h"

namespace
{

// Pairs a column header with the row field it fills, so that DataTablesLoadHirelings can add the
// stat columns in one loop.
struct SSTATCOLUMN
{
    const char* szName;
    // A pointer to member, so the constant table can name fields before any row exists. It binds
    // only to int32_t fields, which matches the FIELDTYPE_INT32 the loader passes for each entry.
    int32_t SHIRELINGSTATS::*pnField;
};

// The stat columns from `hp` to `resist/lvl`, in column order.
const SSTATCOLUMN sgcStatColumns[] = {
    {"hp", &SHIRELINGSTATS::nHp},           {"hp/lvl", &SHIRELINGSTATS::nHpPerLvl},
    {"defense", &SHIRELINGSTATS::nDefense}, {"def/lvl", &SHIRELINGSTATS::nDefPerLvl},
    {"str", &SHIRELINGSTATS::nStr},         {"str/lvl", &SHIRELINGSTATS::nStrPerLvl},
    {"dex", &SHIRELINGSTATS::nDex},         {"dex/lvl", &SHIRELINGSTATS::nDexPerLvl},
    {"ar", &SHIRELINGSTATS::nAr},           {"ar/lvl", &SHIRELINGSTATS::nArPerLvl},
    {"share", &SHIRELINGSTATS::nShare},     {"dmg-min", &SHIRELINGSTATS::nDmgMin},
    {"dmg-max", &SHIRELINGSTATS::nDmgMax},  {"dmg/lvl", &SHIRELINGSTATS::nDmgPerLvl},
    {"resist", &SHIRELINGSTATS::nResist},   {"resist/lvl", &SHIRELINGSTATS::nResistPerLvl},
};

// Maps the expansion flag to the exact value a row's version must equal: any nonzero flag gives
// 100, zero gives 0. The lookups compare for equality, so a row with some other version, say 50,
// is returned by none of them.
int16_t sWantedVersion(int bExpansion)
{
    return bExpansion ? HIRELING_VERSION_EXPANSION : 0;
}

uint16_t sNameId(const char* szKey, size_t nSize)
{
    // The key is cut at nSize because a name that fills its whole 32-byte field has no terminator;
    // the copy supplies one for the string lookup.
    const std::string sKey(szKey, strnlen(szKey, nSize));
    // Only the low 16 bits are kept, as the row stores its name ids in uint16_t fields.
    // sCheckExpansionRow treats the result 0 as a missing key.
    return static_cast<uint16_t>(KaLangGetStringId(sKey.c_str(), nullptr) & 0xFFFF);
}

// Marks every id as having no row. The marker is -1 because 0 is a valid row number. The loader
// fills only entries that are still -1, so without this reset the row numbers of an earlier load
// would survive into the next one.
void sResetIndexes()
{
    std::fill(std::begin(sgtDataTables.anHirelingIndexA), std::end(sgtDataTables.anHirelingIndexA), -1);
    std::fill(std::begin(sgtDataTables.anHirelingIndexB), std::end(sgtDataTables.anHirelingIndexB), -1);
}

// With expansion content a row must name its range of hireling names by
// string keys, first before last, and have an id the indexes hold: the
// hireling rules find rows by those names and ids.
void sCheckExpansionRow(const SHIRELINGSTATS& tRow, int nRow)
{
    // Filled by the first rule that fails, so a row is refused with one reason even when it breaks
    // several.
    char szWhy[160];
    if (tRow.wNameFirst == 0)
    {
        // The precision limits printing to the field's 32 bytes, since the name may lack a
        // terminator.
        std::snprintf(szWhy, sizeof(szWhy), "namefirst '%.*s' is no key of the string table",
                      static_cast<int>(strnlen(tRow.szNameFirst, sizeof(tRow.szNameFirst))),
                      tRow.szNameFirst);
    }
    else if (tRow.wNameLast <= tRow.wNameFirst)
    {
        // Equal ids are refused too, so an accepted range holds at least two names: first 500 and
        // last 500 fails, first 500 and last 501 passes.
        std::snprintf(szWhy, sizeof(szWhy),
                      "namelast '%.*s' (string %u) must be a string after namefirst (string %u)",
                      static_cast<int>(strnlen(tRow.szNameLast, sizeof(tRow.szNameLast))), tRow.szNameLast,
                      static_cast<unsigned>(tRow.wNameLast), static_cast<unsigned>(tRow.wNameFirst));
    }
    else if (tRow.nId >= MAX_HIRELING_ID)
    {
        std::snprintf(szWhy, sizeof(szWhy), "id %d lies outside 0..%d", tRow.nId, MAX_HIRELING_ID - 1);
    }
    else
    {
        return;
    }
    // Reached only with a reason in szWhy; a row that passes has already returned above.
    DataTablesRefuseRow("hireling", nRow, szWhy);
}

// The next row of the version after the previous one (from row 0 without
// one) that the test accepts; null when none is left.
template <typename FN>
const SHIRELINGSTATS* sNextHireling(int bExpansion, const SHIRELINGSTATS* ptPrevious, FN fnAccept)
{
    const SDATATABLES& tTables = sgtDataTables;
    if (tTables.ptHirelingStats == nullptr)
    {
        return nullptr;
    }
    // The row number comes from pointer subtraction, so the previous row must point into the
    // currently loaded table and not be a copy or a row kept from before a reload. To walk all
    // matches, a caller passes back each result until it gets null.
    const int nFirst = ptPrevious != nullptr ? static_cast<int>(ptPrevious - tTables.ptHirelingStats) + 1 : 0;
    for (int nRow = std::max(nFirst, 0); nRow < tTables.nHirelingStats; ++nRow)
    {
        const SHIRELINGSTATS& tRow = tTables.ptHirelingStats[nRow];
        // The version is tested here for all callers, so their tests look only at their own
        // fields.
        if (tRow.nVersion == sWantedVersion(bExpansion) && fnAccept(tRow))
        {
            return &tRow;
        }
    }
    return nullptr;
}

} // namespace

// Loads the rows, then derives what the file does not hold: the name ids and the two id indexes.
// The order matters, because the checks compare the derived name ids and the indexes store final
// row numbers.
void DataTablesLoadHirelings(void* pArchive)
{
    SDATATABLES& tTables = sgtDataTables;
    using ROW = SHIRELINGSTATS;
    SCOLUMNLIST<ROW> tColumns;
    tColumns.Add("version", FIELDTYPE_INT16, &ROW::nVersion)
        .Add("id", FIELDTYPE_INT32, &ROW::nId)
        .Add("class", FIELDTYPE_INT32, &ROW::nClass)
        .Add("act", FIELDTYPE_INT32, &ROW::nAct)
        .Add("difficulty", FIELDTYPE_INT32, &ROW::nDifficulty)
        .Add("seller", FIELDTYPE_INT32, &ROW::nSeller)
        .Add("gold", FIELDTYPE_INT32, &ROW::nGold)
        .Add("level", FIELDTYPE_INT32, &ROW::nLevel)
        .Add("namefirst", FIELDTYPE_STRING, &ROW::szNameFirst, HIRELING_NAME_SIZE)
        .Add("namelast", FIELDTYPE_STRING, &ROW::szNameLast, HIRELING_NAME_SIZE)
        .Add("exp/lvl", FIELDTYPE_INT32, &ROW::nExpPerLvl);
    // Adds the sixteen stat columns between "exp/lvl" and "hiredesc".
    for (const SSTATCOLUMN& tColumn : sgcStatColumns)
    {
        tColumns.Add(tColumn.szName, FIELDTYPE_INT32, tColumn.pnField);
    }
    // The "hiredesc" and skill columns are lookups, so each is also given the link it is resolved
    // against. Every numbered pattern stands for one column per array element: "skill%d" covers
    // skill1 to skill6.
    tColumns.Link("hiredesc", FIELDTYPE_CODE_LOOKUP8, &ROW::nHireDesc, &tTables.hHireDescLink)
        .Add("defaultchance", FIELDTYPE_INT32, &ROW::nDefaultChance)
        .Numbered("skill%d", FIELDTYPE_NAME_LOOKUP32, &ROW::nSkill, 1, 0, &tTables.hSkillCodesLink)
        .Numbered("mode%d", FIELDTYPE_INT8, &ROW::nMode)
        .Numbered("chance%d", FIELDTYPE_INT32, &ROW::nChance)
        .Numbered("chanceperlvl%d", FIELDTYPE_INT32, &ROW::nChancePerLvl)
        .Numbered("level%d", FIELDTYPE_INT8, &ROW::nSkillLevel)
        .Numbered("lvlperlvl%d", FIELDTYPE_INT8, &ROW::nLvlPerLvl)
        .Add("head", FIELDTYPE_INT32, &ROW::nHead)
        .Add("torso", FIELDTYPE_INT32, &ROW::nTorso)
        .Add("weapon", FIELDTYPE_INT32, &ROW::nWeapon)
        .Add("shield", FIELDTYPE_INT32, &ROW::nShield);
    DataTablesLoadRows(pArchive, "hireling", tColumns, tTables.ptHirelingStats, tTables.nHirelingStats);

    sResetIndexes();
    for (int nRow = 0; nRow < tTables.nHirelingStats; ++nRow)
    {
        SHIRELINGSTATS& tRow = tTables.ptHirelingStats[nRow];
        // Both ids must be set before the checks below, which compare them.
        tRow.wNameFirst = sNameId(tRow.szNameFirst, sizeof(tRow.szNameFirst));
        tRow.wNameLast = sNameId(tRow.szNameLast, sizeof(tRow.szNameLast));
        // These checks apply only with expansion content; the limit on the number of names below
        // holds in either case.
        if (PaluIsExpansion())
        {
            sCheckExpansionRow(tRow, nRow);
        }
        // An NPC's name list holds HIRELING_MAX_NAMES names.
        if (tRow.wNameLast - tRow.wNameFirst >= HIRELING_MAX_NAMES)
        {
            // The range includes both ends, so a difference of 69 already means 70 names. First
            // 100 with last 168 is 69 names and passes; last 169 stops the load.
            char szMessage[128];
            std::snprintf(szMessage, sizeof(szMessage), "hireling: row %d names more than %d hirelings", nRow,
                          HIRELING_MAX_NAMES);
            PaluFatalErrorEx(3, szMessage, __FILE__, __LINE__);
        }
        // A negative id would index before the arrays: only 0 .. 255 are kept.
        if (tRow.nId < 0 || tRow.nId >= MAX_HIRELING_ID)
        {
            // The row stays in the table without an index entry, so DataTablesGetHirelingStats
            // cannot start from it, while the scans in sNextHireling can still return it.
            continue;
        }
        int32_t* anIndex =
            tRow.nVersion < HIRELING_VERSION_EXPANSION ? tTables.anHirelingIndexA : tTables.anHirelingIndexB;
        // Only the first row of an id is recorded. Later rows with the same id are its higher
        // level steps, which DataTablesGetHirelingStats reaches by scanning on from here.
        if (anIndex[tRow.nId] == -1)
        {
            anIndex[tRow.nId] = nRow;
        }
    }
}

void DataTablesFreeHirelings()
{
    DataTablesFreeRows(sgtDataTables.ptHirelingStats, sgtDataTables.nHirelingStats);
    // Clears the row numbers along with the rows they refer to, so no index entry outlives the
    // table.
    sResetIndexes();
}

// Picks the last level step of an id that does not exceed nLevel. With steps at levels 10, 20 and
// 30, level 25 gives the step of 20, and level 5 still gives the step of 10 because the first
// match is taken whatever its level. This relies on rows being sorted by id and then by rising
// level within a version.
const SHIRELINGSTATS* DataTablesGetHirelingStats(int bExpansion, int nId, int nLevel)
{
    const SDATATABLES& tTables = sgtDataTables;
    if (nId < 0 || nId >= MAX_HIRELING_ID || tTables.ptHirelingStats == nullptr)
    {
        return nullptr;
    }
    const int nFirst = bExpansion ? tTables.anHirelingIndexB[nId] : tTables.anHirelingIndexA[nId];
    // An id without rows has -1 here and ends in null.
    if (nFirst < 0 || nFirst >= tTables.nHirelingStats)
    {
        return nullptr;
    }
    const int16_t nVersion = sWantedVersion(bExpansion);
    const SHIRELINGSTATS* ptTaken = nullptr;
    for (int nRow = nFirst; nRow < tTables.nHirelingStats; ++nRow)
    {
        const SHIRELINGSTATS& tRow = tTables.ptHirelingStats[nRow];
        // Ids rise through the rows scanned, so a larger one means that no further step follows.
        if (tRow.nId > nId)
        {
            break;
        }
        if (tRow.nId != nId || tRow.nVersion != nVersion)
        {
            continue;
        }
        // The level is compared only once a step is held, which is what makes the lowest step the
        // fallback.
        if (ptTaken != nullptr && tRow.nLevel > nLevel)
        {
            break;
        }
        ptTaken = &tRow;
    }
    return ptTaken;
}

const SHIRELINGSTATS* DataTablesGetHirelingByNameId(int bExpansion, int nStringId,
                                                    const SHIRELINGSTATS* ptPrevious)
{
    // Cut to 16 bits to compare with the stored name ids. Both ends of a row's range match.
    const uint16_t wId = static_cast<uint16_t>(nStringId);
    return sNextHireling(bExpansion, ptPrevious,
                         [wId](const SHIRELINGSTATS& tRow)
                         { return tRow.wNameFirst <= wId && wId <= tRow.wNameLast; });
}

const SHIRELINGSTATS* DataTablesGetNextHirelingByClass(int bExpansion, int nClass,
                                                       const SHIRELINGSTATS* ptPrevious)
{
    return sNextHireling(bExpansion, ptPrevious,
                         [nClass](const SHIRELINGSTATS& tRow) { return tRow.nClass == nClass; });
}

// Difficulty is passed from 0 but stored from 1, so argument 0 finds rows whose column holds 1.
const SHIRELINGSTATS* DataTablesGetNextHirelingBySeller(int bExpansion, int nSeller, int nDifficulty,
                                                        const SHIRELINGSTATS* ptPrevious)
{
    return sNextHireling(bExpansion, ptPrevious,
                         [=](const SHIRELINGSTATS& tRow)
                         { return tRow.nSeller == nSeller && tRow.nDifficulty - 1 == nDifficulty; });
}

const SHIRELINGSTATS* DataTablesGetNextHirelingByActAndDifficulty(int bExpansion, int nAct, int nDifficulty,
                                                                  const SHIRELINGSTATS* ptPrevious)
{
    // The first call accepts any level; each later call accepts only rows of the previous row's
    // level. A walk therefore stays within the level step of its first match instead of returning
    // the higher steps as well.
    const int nLevel = ptPrevious != nullptr ? ptPrevious->nLevel : 0;
    return sNextHireling(bExpansion, ptPrevious,
                         [=](const SHIRELINGSTATS& tRow)
                         {
                             return tRow.nAct - 1 == nAct && tRow.nDifficulty - 1 == nDifficulty &&
                                    (nLevel == 0 || tRow.nLevel == nLevel);
                         });
}

uint32_t DataTablesGetHirelingExperience(int nLevel, int nExpPerLvl)
{
    // Must come before the conversions to unsigned, which would turn a negative value into a huge
    // one.
    if (nLevel < 1 || nExpPerLvl <= 0)
    {
        return 0;
    }
    const uint64_t nLevel64 = static_cast<uint64_t>(nLevel);
    // Multiplied in 64 bits so that the cap below sees values beyond 32 bits. With 100 per level,
    // level 3 gives 100 x 3 x 3 x 4 = 3600, while level 400 gives 6416000000 and is returned as
    // 4294967295.
    const uint64_t nValue = static_cast<uint64_t>(nExpPerLvl) * nLevel64 * nLevel64 * (nLevel64 + 1);
    return static_cast<uint32_t>(std::min<uint64_t>(nValue, UINT32_MAX));
}
