// The gems, books, qualityitems and lowqualityitems tables, each kept in a
// descriptor record of its own with a row accessor.
#include "KaCommon/DATATBLS/GemsBooks.h"

#include <string>

#include "KaCommon/DATATBLS/Items.h"

namespace
{

SGEMITEMMODSDESC sgtGemItemModsDataTblDesc{};
SBOOKITEMMODSDESC sgtBookItemModsDataTblDesc{};
SHIQUALITYITEMMODSDESC sgtHiqualityItemModsDataTblDesc{};
SLOWQUALITYITEMMODSDESC sgtLowQualityItemModsDataTblDesc{};

// The characters of a gem's code that name its text: at most three, ending at
// the first blank.
constexpr int GEM_CODE_KEY_LENGTH = 3;

const char* const sgcGemTypeWords[NUM_GEM_TYPES] = {"weapon", "helm", "shield"};

const SFIELDDESC* sBuildGemFields(SFIELDLIST& tList)
{
    DataTablesFieldListAdd(tList, "name", FIELDTYPE_STRING, 31, offsetof(SGEMITEMMODS, szName), nullptr);
    DataTablesFieldListAdd(tList, "letter", FIELDTYPE_STRING, 5, offsetof(SGEMITEMMODS, szLetter), nullptr);
    DataTablesFieldListAdd(tList, "code", FIELDTYPE_CODE_LOOKUP32, 0, offsetof(SGEMITEMMODS, nItemIndex),
                           DataTablesLinkSlot(&sgtDataTables.hItemStatsLink));
    DataTablesFieldListAdd(tList, "nummods", FIELDTYPE_INT8, 0, offsetof(SGEMITEMMODS, nNumMods), nullptr);
    DataTablesFieldListAdd(tList, "transform", FIELDTYPE_INT8, 0, offsetof(SGEMITEMMODS, nTransform),
                           nullptr);
    for (int nType = 0; nType < NUM_GEM_TYPES; ++nType)
    {
        for (int nMod = 0; nMod < GEM_PROPERTIES_PER_TYPE; ++nMod)
        {
            const std::string sPrefix =
                std::string(sgcGemTypeWords[nType]) + "mod" + std::to_string(nMod + 1);
            const size_t nOffset =
                offsetof(SGEMITEMMODS, tMods) + (nType * GEM_PROPERTIES_PER_TYPE + nMod) * sizeof(SPROPERTY);
            DataTablesFieldListAddProperty(tList, sPrefix + "code", sPrefix + "param", sPrefix + "min",
                                           sPrefix + "max", nOffset);
        }
    }
    return DataTablesFieldListFinish(tList);
}

const SFIELDDESC* sBuildBookFields(SFIELDLIST& tList)
{
    SDATATABLES& tTables = sgtDataTables;
    DataTablesFieldListAdd(tList, "name", FIELDTYPE_STRING_KEY, 0, offsetof(SBOOKITEMMODS, wName),
                           PaluFieldCallback(&sDataTablesStringKeyToId));
    DataTablesFieldListAdd(tList, "spellicon", FIELDTYPE_INT8, 0, offsetof(SBOOKITEMMODS, nSpellIcon),
                           nullptr);
    DataTablesFieldListAdd(tList, "pSpell", FIELDTYPE_INT32, 0, offsetof(SBOOKITEMMODS, nSpell), nullptr);
    DataTablesFieldListAdd(tList, "scrollskill", FIELDTYPE_NAME_LOOKUP32, 0,
                           offsetof(SBOOKITEMMODS, nScrollSkill),
                           DataTablesLinkSlot(&tTables.hSkillStatsLink));
    DataTablesFieldListAdd(tList, "bookskill", FIELDTYPE_NAME_LOOKUP32, 0,
                           offsetof(SBOOKITEMMODS, nBookSkill), DataTablesLinkSlot(&tTables.hSkillStatsLink));
    DataTablesFieldListAdd(tList, "basecost", FIELDTYPE_INT32, 0, offsetof(SBOOKITEMMODS, nBaseCost),
                           nullptr);
    DataTablesFieldListAdd(tList, "costpercharge", FIELDTYPE_INT32, 0,
                           offsetof(SBOOKITEMMODS, nCostPerCharge), nullptr);
    DataTablesFieldListAdd(tList, "scrollspellcode", FIELDTYPE_CODE, 0,
                           offsetof(SBOOKITEMMODS, dwScrollSpellCode), nullptr);
    DataTablesFieldListAdd(tList, "bookspellcode", FIELDTYPE_CODE, 0,
                           offsetof(SBOOKITEMMODS, dwBookSpellCode), nullptr);
    return DataTablesFieldListFinish(tList);
}

const SFIELDDESC* sBuildQualityItemFields(SFIELDLIST& tList)
{
    const char* const aszKinds[NUM_QUALITY_ITEM_KINDS] = {"armor", "weapon", "shield", "scepter", "wand",
                                                          "staff", "bow",    "boots",  "gloves",  "belt"};
    for (int nKind = 0; nKind < NUM_QUALITY_ITEM_KINDS; ++nKind)
    {
        DataTablesFieldListAdd(tList, aszKinds[nKind], FIELDTYPE_INT8, 0,
                               offsetof(SHIQUALITYITEMMODS, nKinds) + nKind, nullptr);
    }
    DataTablesFieldListAdd(tList, "nummods", FIELDTYPE_INT8, 0, offsetof(SHIQUALITYITEMMODS, nNumMods),
                           nullptr);
    for (int nMod = 0; nMod < QUALITY_ITEM_PROPERTIES; ++nMod)
    {
        const std::string sPrefix = "mod" + std::to_string(nMod + 1);
        DataTablesFieldListAddProperty(tList, sPrefix + "code", sPrefix + "param", sPrefix + "min",
                                       sPrefix + "max",
                                       offsetof(SHIQUALITYITEMMODS, tMods) + nMod * sizeof(SPROPERTY), true);
    }
    DataTablesFieldListAdd(tList, "effect1", FIELDTYPE_STRING, 31, offsetof(SHIQUALITYITEMMODS, szEffect1),
                           nullptr);
    DataTablesFieldListAdd(tList, "effect2", FIELDTYPE_STRING, 31, offsetof(SHIQUALITYITEMMODS, szEffect2),
                           nullptr);
    return DataTablesFieldListFinish(tList);
}

// Loads one table into a descriptor record.
template <typename DESC, typename ROW>
void sLoadInto(void* pArchive, const char* szTable, const SFIELDDESC* ptFields, DESC& tDesc)
{
    int nRows = 0;
    tDesc.ptItemMods =
        static_cast<ROW*>(DataTablesLoadTable(pArchive, szTable, ptFields, &nRows, sizeof(ROW)));
    tDesc.nCount = nRows;
}

template <typename DESC> void sFreeDesc(DESC& tDesc)
{
    DataTablesFreeRows(tDesc.ptItemMods, tDesc.nCount);
}

// The shared rule of the four row accessors: out of range gives null, absent
// rows are an error of the caller's set-up.
template <typename DESC>
auto sGetRow(const DESC& tDesc, int nRow, const char* szAssertion, int nLine) -> decltype(tDesc.ptItemMods)
{
    if (nRow < 0 || nRow >= tDesc.nCount)
    {
        return nullptr;
    }
    if (tDesc.ptItemMods == nullptr)
    {
        PaluAssertFail(szAssertion, __FILE__, nLine);
    }
    return &tDesc.ptItemMods[nRow];
}

// The string key of a base item's code: its first three characters, a blank
// ending the text early.
void sGemCodeKey(uint32_t dwCode, char (&szKey)[GEM_CODE_KEY_LENGTH + 1])
{
    int nLength = 0;
    for (; nLength < GEM_CODE_KEY_LENGTH; ++nLength)
    {
        const char chCode = static_cast<char>((dwCode >> (8 * nLength)) & 0xFF);
        if (chCode == ' ' || chCode == '\0')
        {
            break;
        }
        szKey[nLength] = chCode;
    }
    szKey[nLength] = '\0';
}

// The base item row that a gem names, or null (also while the base items are
// not loaded).
SITEMSTATS* sGemBaseItem(const SGEMITEMMODS& tGem)
{
    if (sgtItemStatsDataTblDesc.ptItemStats == nullptr || tGem.nItemIndex < 0)
    {
        return nullptr;
    }
    return DataTablesGetItemStats(tGem.nItemIndex);
}

} // namespace

void DataTablesLoadGems(void* pArchive)
{
    SFIELDLIST tList;
    sLoadInto<SGEMITEMMODSDESC, SGEMITEMMODS>(pArchive, "gems", sBuildGemFields(tList),
                                              sgtGemItemModsDataTblDesc);

    const int nGems = sgtGemItemModsDataTblDesc.nCount;
    for (int nGem = 0; nGem < nGems; ++nGem)
    {
        SGEMITEMMODS& tGem = sgtGemItemModsDataTblDesc.ptItemMods[nGem];
        DataTablesTerminateText(tGem.szName);
        DataTablesTerminateText(tGem.szLetter);
        tGem.wCodeStringId = 0;
        if (const SITEMSTATS* ptItem = sGemBaseItem(tGem))
        {
            char szKey[GEM_CODE_KEY_LENGTH + 1];
            sGemCodeKey(ptItem->dwCode, szKey);
            tGem.wCodeStringId = DataTablesGetStringId16(szKey);
        }
    }
    // A later gem row naming the same base item wins.
    for (int nGem = 0; nGem < nGems; ++nGem)
    {
        if (SITEMSTATS* ptItem = sGemBaseItem(sgtGemItemModsDataTblDesc.ptItemMods[nGem]))
        {
            ptItem->nGemOffset = nGem;
        }
    }
}

void DataTablesLoadBooks(void* pArchive)
{
    SFIELDLIST tList;
    sLoadInto<SBOOKITEMMODSDESC, SBOOKITEMMODS>(pArchive, "books", sBuildBookFields(tList),
                                                sgtBookItemModsDataTblDesc);
}

void DataTablesLoadQualityItems(void* pArchive)
{
    SFIELDLIST tList;
    sLoadInto<SHIQUALITYITEMMODSDESC, SHIQUALITYITEMMODS>(
        pArchive, "qualityitems", sBuildQualityItemFields(tList), sgtHiqualityItemModsDataTblDesc);
    for (int nRow = 0; nRow < sgtHiqualityItemModsDataTblDesc.nCount; ++nRow)
    {
        SHIQUALITYITEMMODS& tRow = sgtHiqualityItemModsDataTblDesc.ptItemMods[nRow];
        DataTablesTerminateText(tRow.szEffect1);
        DataTablesTerminateText(tRow.szEffect2);
        tRow.wEffect1 = DataTablesGetStringId16(tRow.szEffect1);
        tRow.wEffect2 = DataTablesGetStringId16(tRow.szEffect2);
    }
}

void DataTablesLoadLowQualityItems(void* pArchive)
{
    SFIELDLIST tList;
    DataTablesFieldListAdd(tList, "Name", FIELDTYPE_STRING, 31, offsetof(SLOWQUALITYITEMMODS, szName),
                           nullptr);
    sLoadInto<SLOWQUALITYITEMMODSDESC, SLOWQUALITYITEMMODS>(
        pArchive, "lowqualityitems", DataTablesFieldListFinish(tList), sgtLowQualityItemModsDataTblDesc);
    for (int nRow = 0; nRow < sgtLowQualityItemModsDataTblDesc.nCount; ++nRow)
    {
        SLOWQUALITYITEMMODS& tRow = sgtLowQualityItemModsDataTblDesc.ptItemMods[nRow];
        DataTablesTerminateText(tRow.szName);
        tRow.wStringId = DataTablesGetStringId16(tRow.szName);
    }
}

void DataTablesFreeGems()
{
    sFreeDesc(sgtGemItemModsDataTblDesc);
}

void DataTablesFreeBooks()
{
    sFreeDesc(sgtBookItemModsDataTblDesc);
}

void DataTablesFreeQualityItems()
{
    sFreeDesc(sgtHiqualityItemModsDataTblDesc);
}

void DataTablesFreeLowQualityItems()
{
    sFreeDesc(sgtLowQualityItemModsDataTblDesc);
}

SGEMITEMMODSDESC* DataTablesGetGemsDesc()
{
    return &sgtGemItemModsDataTblDesc;
}

SGEMITEMMODS* DataTablesGetGemMods(int nRow)
{
    return sGetRow(sgtGemItemModsDataTblDesc, nRow, "sgtGemItemModsDataTblDesc.ptItemMods", __LINE__);
}

SBOOKITEMMODSDESC* DataTablesGetBooksDesc()
{
    return &sgtBookItemModsDataTblDesc;
}

SBOOKITEMMODS* DataTablesGetBookMods(int nRow)
{
    return sGetRow(sgtBookItemModsDataTblDesc, nRow, "sgtBookItemModsDataTblDesc.ptItemMods", __LINE__);
}

SHIQUALITYITEMMODSDESC* DataTablesGetQualityItemsDesc()
{
    return &sgtHiqualityItemModsDataTblDesc;
}

SHIQUALITYITEMMODS* DataTablesGetQualityItemMod(int nRow)
{
    return sGetRow(sgtHiqualityItemModsDataTblDesc, nRow, "sgtHiqualityItemModsDataTblDesc.ptItemMods",
                   __LINE__);
}

SLOWQUALITYITEMMODSDESC* DataTablesGetLowQualityDesc()
{
    return &sgtLowQualityItemModsDataTblDesc;
}

SLOWQUALITYITEMMODS* DataTablesGetLowQualityMod(int nRow)
{
    return sGetRow(sgtLowQualityItemModsDataTblDesc, nRow, "sgtLowQualityItemModsDataTblDesc.ptItemMods",
                   __LINE__);
}
