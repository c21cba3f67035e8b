// Magic and rare affixes: each list is loaded table by table with one column
// list, then copied into one block in table order, so that an affix number is
// simply a position in the block.
#include "KaCommon/DATATBLS/Affixes.h"

#include <array>
#include <cstring>
#include <string>

SMAGICITEMMODSDATATBLDESC sgtMagicItemModsDataTblDesc = {};
SRAREITEMMODSDATATBLDESC sgtRareItemModsDataTblDesc = {};

namespace
{

constexpr std::array<const char*, 3> sgcMagicTables = {"magicsuffix", "magicprefix", "automagic"};
constexpr std::array<const char*, 2> sgcRareTables = {"raresuffix", "rareprefix"};

// Adds the numbered item type columns "<word>1".."<word>n" at nOffset.
void sAddItemTypeColumns(SFIELDLIST& tList, const char* szWord, int nColumns, size_t nOffset)
{
    for (int nColumn = 0; nColumn < nColumns; ++nColumn)
    {
        DataTablesFieldListAdd(tList, szWord + std::to_string(nColumn + 1), FIELDTYPE_CODE_LOOKUP16, 0,
                               nOffset + nColumn * sizeof(int16_t),
                               DataTablesLinkSlot(&sgtDataTables.hItemTypeStatsLink));
    }
}

const SFIELDDESC* sBuildMagicFields(SFIELDLIST& tList)
{
    SDATATABLES& tTables = sgtDataTables;
    DataTablesFieldListAdd(tList, "name", FIELDTYPE_STRING, AFFIX_NAME_SIZE - 1,
                           offsetof(SMAGICITEMMODS, szName), nullptr);
    DataTablesFieldListAdd(tList, "version", FIELDTYPE_INT16, 0, offsetof(SMAGICITEMMODS, nVersion), nullptr);
    for (int nMod = 0; nMod < MAGIC_AFFIX_MODS; ++nMod)
    {
        const std::string sWord = "mod" + std::to_string(nMod + 1);
        DataTablesFieldListAddProperty(tList, sWord + "code", sWord + "param", sWord + "min", sWord + "max",
                                       offsetof(SMAGICITEMMODS, tMods) + nMod * sizeof(SPROPERTY));
    }
    DataTablesFieldListAdd(tList, "spawnable", FIELDTYPE_INT8, 0, offsetof(SMAGICITEMMODS, nSpawnable),
                           nullptr);
    DataTablesFieldListAdd(tList, "transformcolor", FIELDTYPE_CODE_LOOKUP8, 0,
                           offsetof(SMAGICITEMMODS, nTransformColor),
                           DataTablesLinkSlot(&tTables.hColorsLink));
    DataTablesFieldListAdd(tList, "level", FIELDTYPE_INT32, 0, offsetof(SMAGICITEMMODS, nLevel), nullptr);
    DataTablesFieldListAdd(tList, "group", FIELDTYPE_INT32, 0, offsetof(SMAGICITEMMODS, nGroup), nullptr);
    DataTablesFieldListAdd(tList, "maxlevel", FIELDTYPE_INT32, 0, offsetof(SMAGICITEMMODS, nMaxLevel),
                           nullptr);
    DataTablesFieldListAdd(tList, "rare", FIELDTYPE_INT8, 0, offsetof(SMAGICITEMMODS, nRare), nullptr);
    DataTablesFieldListAdd(tList, "levelreq", FIELDTYPE_INT8, 0, offsetof(SMAGICITEMMODS, nLevelReq),
                           nullptr);
    DataTablesFieldListAdd(tList, "classspecific", FIELDTYPE_CODE_LOOKUP8, 0,
                           offsetof(SMAGICITEMMODS, nClassSpecific),
                           DataTablesLinkSlot(&tTables.hPlayerClassLink));
    DataTablesFieldListAdd(tList, "class", FIELDTYPE_CODE_LOOKUP8, 0, offsetof(SMAGICITEMMODS, nClass),
                           DataTablesLinkSlot(&tTables.hPlayerClassLink));
    DataTablesFieldListAdd(tList, "classlevelreq", FIELDTYPE_INT8, 0,
                           offsetof(SMAGICITEMMODS, nClassLevelReq), nullptr);
    sAddItemTypeColumns(tList, "itype", MAGIC_AFFIX_ITYPES, offsetof(SMAGICITEMMODS, nIType));
    sAddItemTypeColumns(tList, "etype", MAGIC_AFFIX_ETYPES, offsetof(SMAGICITEMMODS, nEType));
    DataTablesFieldListAdd(tList, "frequency", FIELDTYPE_INT8, 0, offsetof(SMAGICITEMMODS, nFrequency),
                           nullptr);
    DataTablesFieldListAdd(tList, "divide", FIELDTYPE_INT32, 0, offsetof(SMAGICITEMMODS, nDivide), nullptr);
    DataTablesFieldListAdd(tList, "multiply", FIELDTYPE_INT32, 0, offsetof(SMAGICITEMMODS, nMultiply),
                           nullptr);
    DataTablesFieldListAdd(tList, "add", FIELDTYPE_INT32, 0, offsetof(SMAGICITEMMODS, nAdd), nullptr);
    return DataTablesFieldListFinish(tList);
}

const SFIELDDESC* sBuildRareFields(SFIELDLIST& tList)
{
    DataTablesFieldListAdd(tList, "version", FIELDTYPE_INT16, 0, offsetof(SRAREITEMMODS, nVersion), nullptr);
    sAddItemTypeColumns(tList, "itype", RARE_AFFIX_ITYPES, offsetof(SRAREITEMMODS, nIType));
    sAddItemTypeColumns(tList, "etype", RARE_AFFIX_ETYPES, offsetof(SRAREITEMMODS, nEType));
    DataTablesFieldListAdd(tList, "name", FIELDTYPE_STRING, AFFIX_NAME_SIZE - 1,
                           offsetof(SRAREITEMMODS, szName), nullptr);
    return DataTablesFieldListFinish(tList);
}

// Loads the tables in order and copies their rows into one block from the
// general heap (at least one row long, so that a loaded list is never null).
// The loaded tables are freed; anFirst receives each table's first row. Each
// row's name is ended inside its field and resolved to its string id.
template <typename ROW, size_t TABLES>
ROW* sLoadJoinedRows(void* pArchive, const std::array<const char*, TABLES>& tTables,
                     const SFIELDDESC* ptFields, int32_t* pnTotal, std::array<int32_t, TABLES>& anFirst)
{
    std::array<void*, TABLES> apRows{};
    std::array<int, TABLES> anRows{};
    int64_t nTotal = 0;
    for (size_t nTable = 0; nTable < TABLES; ++nTable)
    {
        apRows[nTable] =
            DataTablesLoadTable(pArchive, tTables[nTable], ptFields, &anRows[nTable], sizeof(ROW));
        anFirst[nTable] = static_cast<int32_t>(nTotal);
        nTotal += anRows[nTable];
        PALU_ASSERT(nTotal <= INT32_MAX);
    }

    const size_t nBytes = sizeof(ROW) * static_cast<size_t>(nTotal > 0 ? nTotal : 1);
    ROW* ptJoined = static_cast<ROW*>(PaluAllocMemory(nBytes, __FILE__, __LINE__));
    PALU_ASSERT(ptJoined);
    for (size_t nTable = 0; nTable < TABLES; ++nTable)
    {
        if (anRows[nTable] > 0)
        {
            std::memcpy(ptJoined + anFirst[nTable], apRows[nTable],
                        sizeof(ROW) * static_cast<size_t>(anRows[nTable]));
        }
        DataTablesFreeTable(apRows[nTable]);
    }
    for (int64_t nRow = 0; nRow < nTotal; ++nRow)
    {
        ROW& tRow = ptJoined[nRow];
        DataTablesTerminateText(tRow.szName);
        tRow.wStringId = DataTablesGetStringId16(tRow.szName);
    }
    *pnTotal = static_cast<int32_t>(nTotal);
    return ptJoined;
}

// Frees a joined list and clears its descriptor.
template <typename DESC> void sFreeJoinedRows(DESC& tDesc)
{
    if (tDesc.ptItemMods != nullptr)
    {
        PaluFreeMemory(tDesc.ptItemMods, __FILE__, __LINE__);
    }
    tDesc = DESC{};
}

} // namespace

void DataTablesLoadMagicAffixes(void* pArchive)
{
    SFIELDLIST tList;
    const SFIELDDESC* ptFields = sBuildMagicFields(tList);
    std::array<int32_t, sgcMagicTables.size()> anFirst{};
    SMAGICITEMMODSDATATBLDESC& tDesc = sgtMagicItemModsDataTblDesc;
    tDesc.ptItemMods =
        sLoadJoinedRows<SMAGICITEMMODS>(pArchive, sgcMagicTables, ptFields, &tDesc.nItemMods, anFirst);
    tDesc.ptSuffix = tDesc.ptItemMods + anFirst[0];
    tDesc.ptPrefix = tDesc.ptItemMods + anFirst[1];
    tDesc.ptAutoMagic = tDesc.ptItemMods + anFirst[2];
}

void DataTablesLoadRareAffixes(void* pArchive)
{
    SFIELDLIST tList;
    const SFIELDDESC* ptFields = sBuildRareFields(tList);
    std::array<int32_t, sgcRareTables.size()> anFirst{};
    SRAREITEMMODSDATATBLDESC& tDesc = sgtRareItemModsDataTblDesc;
    tDesc.ptItemMods =
        sLoadJoinedRows<SRAREITEMMODS>(pArchive, sgcRareTables, ptFields, &tDesc.nItemMods, anFirst);
    tDesc.ptSuffix = tDesc.ptItemMods + anFirst[0];
    tDesc.ptPrefix = tDesc.ptItemMods + anFirst[1];
}

void DataTablesFreeMagicAffixes()
{
    sFreeJoinedRows(sgtMagicItemModsDataTblDesc);
}

void DataTablesFreeRareAffixes()
{
    sFreeJoinedRows(sgtRareItemModsDataTblDesc);
}

SMAGICITEMMODSDATATBLDESC* DataTablesGetMagicAffixDesc()
{
    return &sgtMagicItemModsDataTblDesc;
}

const SMAGICITEMMODS* DataTablesGetMagicAffix(int nAffix)
{
    PALU_ASSERT(sgtMagicItemModsDataTblDesc.ptItemMods);
    if (nAffix <= 0 || nAffix > sgtMagicItemModsDataTblDesc.nItemMods)
    {
        return nullptr;
    }
    return &sgtMagicItemModsDataTblDesc.ptItemMods[nAffix - 1];
}

SRAREITEMMODSDATATBLDESC* DataTablesGetRareAffixDesc()
{
    return &sgtRareItemModsDataTblDesc;
}

const SRAREITEMMODS* DataTablesGetRareAffix(int nAffix)
{
    if (nAffix <= 0 || nAffix > sgtRareItemModsDataTblDesc.nItemMods)
    {
        return nullptr;
    }
    PALU_ASSERT(sgtRareItemModsDataTblDesc.ptItemMods);
    return &sgtRareItemModsDataTblDesc.ptItemMods[nAffix - 1];
}
