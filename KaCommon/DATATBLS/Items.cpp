// The base item table: the three text tables joined into one index space,
// the item code link table, the item formula code and the list that
// translates item indexes of the older save format.
#include "KaCommon/DATATBLS/Items.h"

#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "KaCommon/DATATBLS/ItemFormula.h"

SITEMSTATSDATATBLDESC sgtItemStatsDataTblDesc{};

namespace
{

constexpr const char* sgcszItemsCodeFile = "itemscode";

struct SITEMCOLUMNS
{
    std::vector<std::string> vNames; // the vendor column names
    std::vector<SFIELDDESC> vFields;
};

// The one descriptor list of the three tables.
void sDataTablesBuildItemFields(SITEMCOLUMNS& tColumns)
{
    void* const pItems = &sgtDataTables.hItemStatsLink;
    void* const pStates = &sgtDataTables.hStateStatsLink;
    void* const pStats = &sgtDataTables.hStatsDescLink;
    void* const pTypes = &sgtDataTables.hItemTypeStatsLink;
    void* const pSounds = &sgtDataTables.hSoundsLink;
    void* const pHitClass = &sgtDataTables.hHitClassLink;
    void* const pFormula = PaluFieldCallback(&sDataTablesItemsFormula);
    void* const pStringKey = PaluFieldCallback(&sDataTablesStringKeyToId);
    constexpr int32_t FILE_CHARS = ITEMS_FILE_NAME_SIZE - 1;
    std::vector<SFIELDDESC>& vFields = tColumns.vFields;
    vFields = {
        {"flippyfile", FIELDTYPE_STRING, FILE_CHARS, offsetof(SITEMSTATS, szFlippyFile), nullptr},
        {"invfile", FIELDTYPE_STRING, FILE_CHARS, offsetof(SITEMSTATS, szInvFile), nullptr},
        {"uniqueinvfile", FIELDTYPE_STRING, FILE_CHARS, offsetof(SITEMSTATS, szUniqueInvFile), nullptr},
        {"setinvfile", FIELDTYPE_STRING, FILE_CHARS, offsetof(SITEMSTATS, szSetInvFile), nullptr},
        {"code", FIELDTYPE_CODE_KEY, 0, offsetof(SITEMSTATS, dwCode), pItems},
        {"normcode", FIELDTYPE_CODE, 0, offsetof(SITEMSTATS, dwNormCode), nullptr},
        {"ubercode", FIELDTYPE_CODE, 0, offsetof(SITEMSTATS, dwUberCode), nullptr},
        {"ultracode", FIELDTYPE_CODE, 0, offsetof(SITEMSTATS, dwUltraCode), nullptr},
        {"alternategfx", FIELDTYPE_CODE, 0, offsetof(SITEMSTATS, dwAlternateGfx), nullptr},
        {"pSpell", FIELDTYPE_INT32, 0, offsetof(SITEMSTATS, nSpell), nullptr},
        {"state", FIELDTYPE_NAME_LOOKUP16, 0, offsetof(SITEMSTATS, nState), pStates},
        {"cstate1", FIELDTYPE_NAME_LOOKUP16, 0, offsetof(SITEMSTATS, nCState1), pStates},
        {"cstate2", FIELDTYPE_NAME_LOOKUP16, 0, offsetof(SITEMSTATS, nCState2), pStates},
        {"stat1", FIELDTYPE_NAME_LOOKUP16, 0, offsetof(SITEMSTATS, nStat1), pStats},
        {"stat2", FIELDTYPE_NAME_LOOKUP16, 0, offsetof(SITEMSTATS, nStat2), pStats},
        {"stat3", FIELDTYPE_NAME_LOOKUP16, 0, offsetof(SITEMSTATS, nStat3), pStats},
        {"calc1", FIELDTYPE_CALLBACK, 0, offsetof(SITEMSTATS, nCalc1), pFormula},
        {"calc2", FIELDTYPE_CALLBACK, 0, offsetof(SITEMSTATS, nCalc2), pFormula},
        {"calc3", FIELDTYPE_CALLBACK, 0, offsetof(SITEMSTATS, nCalc3), pFormula},
        {"len", FIELDTYPE_CALLBACK, 0, offsetof(SITEMSTATS, nLen), pFormula},
        {"spelldesc", FIELDTYPE_INT8, 0, offsetof(SITEMSTATS, nSpellDesc), nullptr},
        {"spelldescstr", FIELDTYPE_STRING_KEY, 0, offsetof(SITEMSTATS, wSpellDescStr), pStringKey},
        {"spelldesccalc", FIELDTYPE_CALLBACK, 0, offsetof(SITEMSTATS, nSpellDescCalc), pFormula},
        {"BetterGem", FIELDTYPE_CODE, 0, offsetof(SITEMSTATS, dwBetterGem), nullptr},
        {"wclass", FIELDTYPE_CODE, 0, offsetof(SITEMSTATS, dwWeapClass), nullptr},
        {"2handedwclass", FIELDTYPE_CODE, 0, offsetof(SITEMSTATS, dwWeapClass2Hand), nullptr},
        {"TMogType", FIELDTYPE_CODE, 0, offsetof(SITEMSTATS, dwTMogType), nullptr},
        {"minac", FIELDTYPE_INT32, 0, offsetof(SITEMSTATS, nMinAc), nullptr},
        {"maxac", FIELDTYPE_INT32, 0, offsetof(SITEMSTATS, nMaxAc), nullptr},
        {"gamble cost", FIELDTYPE_INT32, 0, offsetof(SITEMSTATS, nGambleCost), nullptr},
        {"speed", FIELDTYPE_INT32, 0, offsetof(SITEMSTATS, nSpeed), nullptr},
        {"bitfield1", FIELDTYPE_INT32, 0, offsetof(SITEMSTATS, dwBitfield1), nullptr},
        {"cost", FIELDTYPE_INT32, 0, offsetof(SITEMSTATS, nCost), nullptr},
        {"minstack", FIELDTYPE_INT32, 0, offsetof(SITEMSTATS, nMinStack), nullptr},
        {"maxstack", FIELDTYPE_INT32, 0, offsetof(SITEMSTATS, nMaxStack), nullptr},
        {"spawnstack", FIELDTYPE_INT32, 0, offsetof(SITEMSTATS, nSpawnStack), nullptr},
        {"gemoffset", FIELDTYPE_INT32, 0, offsetof(SITEMSTATS, nGemOffset), nullptr},
        {"namestr", FIELDTYPE_STRING_KEY, 0, offsetof(SITEMSTATS, wNameStr), pStringKey},
        {"version", FIELDTYPE_INT16, 0, offsetof(SITEMSTATS, nVersion), nullptr},
        {"auto prefix", FIELDTYPE_INT16, 0, offsetof(SITEMSTATS, nAutoPrefix), nullptr},
        {"missiletype", FIELDTYPE_INT16, 0, offsetof(SITEMSTATS, nMissileType), nullptr},
        {"rarity", FIELDTYPE_INT8, 0, offsetof(SITEMSTATS, nRarity), nullptr},
        {"level", FIELDTYPE_INT8, 0, offsetof(SITEMSTATS, nLevel), nullptr},
        {"mindam", FIELDTYPE_INT8_ALT, 0, offsetof(SITEMSTATS, nMinDam), nullptr},
        {"maxdam", FIELDTYPE_INT8_ALT, 0, offsetof(SITEMSTATS, nMaxDam), nullptr},
        {"minmisdam", FIELDTYPE_INT8, 0, offsetof(SITEMSTATS, nMinMisDam), nullptr},
        {"maxmisdam", FIELDTYPE_INT8, 0, offsetof(SITEMSTATS, nMaxMisDam), nullptr},
        {"2handmindam", FIELDTYPE_INT8_ALT, 0, offsetof(SITEMSTATS, n2HandMinDam), nullptr},
        {"2handmaxdam", FIELDTYPE_INT8_ALT, 0, offsetof(SITEMSTATS, n2HandMaxDam), nullptr},
        {"rangeadder", FIELDTYPE_INT8_ALT, 0, offsetof(SITEMSTATS, nRangeAdder), nullptr},
        {"strbonus", FIELDTYPE_INT16, 0, offsetof(SITEMSTATS, nStrBonus), nullptr},
        {"dexbonus", FIELDTYPE_INT16, 0, offsetof(SITEMSTATS, nDexBonus), nullptr},
        {"reqstr", FIELDTYPE_INT16, 0, offsetof(SITEMSTATS, nReqStr), nullptr},
        {"reqdex", FIELDTYPE_INT16, 0, offsetof(SITEMSTATS, nReqDex), nullptr},
        {"absorbs", FIELDTYPE_INT8_ALT, 0, offsetof(SITEMSTATS, nAbsorbs), nullptr},
        {"invwidth", FIELDTYPE_INT8, 0, offsetof(SITEMSTATS, nInvWidth), nullptr},
        {"invheight", FIELDTYPE_INT8, 0, offsetof(SITEMSTATS, nInvHeight), nullptr},
        {"block", FIELDTYPE_INT8_ALT, 0, offsetof(SITEMSTATS, nBlock), nullptr},
        {"durability", FIELDTYPE_INT8_ALT, 0, offsetof(SITEMSTATS, nDurability), nullptr},
        {"nodurability", FIELDTYPE_INT8, 0, offsetof(SITEMSTATS, nNoDurability), nullptr},
        {"missile", FIELDTYPE_INT8_ALT, 0, offsetof(SITEMSTATS, nMissile), nullptr},
        {"component", FIELDTYPE_INT8, 0, offsetof(SITEMSTATS, nComponent), nullptr},
        {"rArm", FIELDTYPE_INT8_ALT, 0, offsetof(SITEMSTATS, nRArm), nullptr},
        {"lArm", FIELDTYPE_INT8_ALT, 0, offsetof(SITEMSTATS, nLArm), nullptr},
        {"torso", FIELDTYPE_INT8_ALT, 0, offsetof(SITEMSTATS, nTorso), nullptr},
        {"legs", FIELDTYPE_INT8_ALT, 0, offsetof(SITEMSTATS, nLegs), nullptr},
        {"rspad", FIELDTYPE_INT8_ALT, 0, offsetof(SITEMSTATS, nRSPad), nullptr},
        {"lspad", FIELDTYPE_INT8_ALT, 0, offsetof(SITEMSTATS, nLSPad), nullptr},
        {"2handed", FIELDTYPE_INT8_ALT, 0, offsetof(SITEMSTATS, n2Handed), nullptr},
        {"useable", FIELDTYPE_INT8, 0, offsetof(SITEMSTATS, nUseable), nullptr},
        {"type", FIELDTYPE_CODE_LOOKUP16, 0, offsetof(SITEMSTATS, nType), pTypes},
        {"type2", FIELDTYPE_CODE_LOOKUP16, 0, offsetof(SITEMSTATS, nType2), pTypes},
        {"subtype", FIELDTYPE_INT8_ALT, 0, offsetof(SITEMSTATS, nSubType), nullptr},
        {"dropsound", FIELDTYPE_NAME_LOOKUP16, 0, offsetof(SITEMSTATS, nDropSound), pSounds},
        {"usesound", FIELDTYPE_NAME_LOOKUP16, 0, offsetof(SITEMSTATS, nUseSound), pSounds},
        {"dropsfxframe", FIELDTYPE_INT8, 0, offsetof(SITEMSTATS, nDropSfxFrame), nullptr},
        {"unique", FIELDTYPE_INT8, 0, offsetof(SITEMSTATS, nUnique), nullptr},
        {"quest", FIELDTYPE_INT8, 0, offsetof(SITEMSTATS, nQuest), nullptr},
        {"questdiffcheck", FIELDTYPE_INT8, 0, offsetof(SITEMSTATS, nQuestDiffCheck), nullptr},
        {"transparent", FIELDTYPE_INT8, 0, offsetof(SITEMSTATS, nTransparent), nullptr},
        {"transtbl", FIELDTYPE_INT8, 0, offsetof(SITEMSTATS, nTransTbl), nullptr},
        {"lightradius", FIELDTYPE_INT8, 0, offsetof(SITEMSTATS, nLightRadius), nullptr},
        {"belt", FIELDTYPE_INT8, 0, offsetof(SITEMSTATS, nBelt), nullptr},
        {"autobelt", FIELDTYPE_INT8, 0, offsetof(SITEMSTATS, nAutoBelt), nullptr},
        {"stackable", FIELDTYPE_INT8, 0, offsetof(SITEMSTATS, nStackable), nullptr},
        {"spawnable", FIELDTYPE_INT8, 0, offsetof(SITEMSTATS, nSpawnable), nullptr},
        {"spellicon", FIELDTYPE_INT8_ALT, 0, offsetof(SITEMSTATS, nSpellIcon), nullptr},
        {"durwarning", FIELDTYPE_INT8, 0, offsetof(SITEMSTATS, nDurWarning), nullptr},
        {"qntwarning", FIELDTYPE_INT8, 0, offsetof(SITEMSTATS, nQntWarning), nullptr},
        {"hasinv", FIELDTYPE_INT8_ALT, 0, offsetof(SITEMSTATS, nHasInv), nullptr},
        {"gemsockets", FIELDTYPE_INT8_ALT, 0, offsetof(SITEMSTATS, nGemSockets), nullptr},
        {"Transmogrify", FIELDTYPE_INT8_ALT, 0, offsetof(SITEMSTATS, nTransmogrify), nullptr},
        {"TMogMin", FIELDTYPE_INT8_ALT, 0, offsetof(SITEMSTATS, nTMogMin), nullptr},
        {"TMogMax", FIELDTYPE_INT8_ALT, 0, offsetof(SITEMSTATS, nTMogMax), nullptr},
        {"hit class", FIELDTYPE_CODE_LOOKUP8, 0, offsetof(SITEMSTATS, nHitClass), pHitClass},
        {"1or2handed", FIELDTYPE_INT8_ALT, 0, offsetof(SITEMSTATS, n1or2Handed), nullptr},
        {"gemapplytype", FIELDTYPE_INT8, 0, offsetof(SITEMSTATS, nGemApplyType), nullptr},
        {"levelreq", FIELDTYPE_INT8, 0, offsetof(SITEMSTATS, nLevelReq), nullptr},
        {"magic lvl", FIELDTYPE_INT8, 0, offsetof(SITEMSTATS, nMagicLvl), nullptr},
        {"Transform", FIELDTYPE_INT8, 0, offsetof(SITEMSTATS, nTransform), nullptr},
        {"InvTrans", FIELDTYPE_INT8, 0, offsetof(SITEMSTATS, nInvTrans), nullptr},
        {"compactsave", FIELDTYPE_INT8_ALT, 0, offsetof(SITEMSTATS, nCompactSave), nullptr},
        {"SkipName", FIELDTYPE_INT8, 0, offsetof(SITEMSTATS, nSkipName), nullptr},
        {"Nameable", FIELDTYPE_INT8, 0, offsetof(SITEMSTATS, nNameable), nullptr},
    };

    struct SVENDORGROUP
    {
        const char* szSuffix;
        size_t nOffset;
    };
    const SVENDORGROUP atGroups[] = {
        {"Min", offsetof(SITEMSTATS, anVendorMin)},
        {"Max", offsetof(SITEMSTATS, anVendorMax)},
        {"MagicMin", offsetof(SITEMSTATS, anVendorMagicMin)},
        {"MagicMax", offsetof(SITEMSTATS, anVendorMagicMax)},
        {"MagicLvl", offsetof(SITEMSTATS, anVendorMagicLvl)},
    };
    // Reserved up front: the descriptors point into the names.
    tColumns.vNames.clear();
    tColumns.vNames.reserve(std::size(atGroups) * ITEMS_NUM_VENDORS);
    for (const SVENDORGROUP& tGroup : atGroups)
    {
        for (int nVendor = 0; nVendor < ITEMS_NUM_VENDORS; ++nVendor)
        {
            const std::string& sName =
                tColumns.vNames.emplace_back("Vendor" + std::to_string(nVendor) + tGroup.szSuffix);
            vFields.push_back(
                {sName.c_str(), FIELDTYPE_INT8, 0, static_cast<int32_t>(tGroup.nOffset + nVendor), nullptr});
        }
    }

    vFields.push_back(
        {"NightmareUpgrade", FIELDTYPE_CODE, 0, offsetof(SITEMSTATS, dwNightmareUpgrade), nullptr});
    vFields.push_back({"HellUpgrade", FIELDTYPE_CODE, 0, offsetof(SITEMSTATS, dwHellUpgrade), nullptr});
    vFields.push_back({"PermStoreItem", FIELDTYPE_INT8, 0, offsetof(SITEMSTATS, nPermStoreItem), nullptr});
    vFields.push_back({"multibuy", FIELDTYPE_INT8, 0, offsetof(SITEMSTATS, nMultiBuy), nullptr});
    vFields.push_back({"end", FIELDTYPE_END, 0, 0, nullptr});
}

// Compiled files are outside input: every graphics name ends in its field.
void sDataTablesTerminateFileNames(SITEMSTATS& tRow)
{
    for (char* szName : {tRow.szFlippyFile, tRow.szInvFile, tRow.szUniqueInvFile, tRow.szSetInvFile})
    {
        szName[ITEMS_FILE_NAME_SIZE - 1] = '\0';
    }
}

// A code that two rows carry finds only the first of them.
void sDataTablesReportRepeatedCodes(const SITEMSTATS* ptRows, int nRows)
{
    for (int nRow = 0; nRow < nRows; ++nRow)
    {
        const int nFirst = PaluFindLinkCode(sgtDataTables.hItemStatsLink, ptRows[nRow].dwCode, 0);
        if (nFirst >= 0 && nFirst != nRow)
        {
            char szCode[5] = {};
            std::memcpy(szCode, &ptRows[nRow].dwCode, 4);
            PaluWriteLog("Item code '%s' of row %d repeats row %d; lookups by code find row %d", szCode, nRow,
                         nFirst, nFirst);
        }
    }
}

// Items of the older save format were numbered over the version-0 rows only.
void sDataTablesBuildIndexOldToCurrent(const SITEMSTATS* ptRows, int nRows)
{
    auto* pwList = static_cast<uint16_t*>(
        PaluAllocMemory(static_cast<size_t>(nRows > 0 ? nRows : 1) * sizeof(uint16_t), __FILE__, __LINE__));
    PALU_ASSERT(pwList);
    for (int nEntry = 0; nEntry < nRows; ++nEntry)
    {
        pwList[nEntry] = ITEMS_NO_OLD_INDEX;
    }
    int nOld = 0;
    for (int nRow = 0; nRow < nRows; ++nRow)
    {
        if (ptRows[nRow].nVersion != ITEMS_PRE_EXPANSION_VERSION)
        {
            continue;
        }
        if (nRow >= ITEMS_NO_OLD_INDEX)
        {
            char szMessage[160];
            std::snprintf(
                szMessage, sizeof(szMessage),
                "Base item row %d of version 0 lies beyond the %d rows that the old index list can hold.",
                nRow, ITEMS_NO_OLD_INDEX);
            PaluFatalErrorEx(3, szMessage, __FILE__, __LINE__);
        }
        pwList[nOld++] = static_cast<uint16_t>(nRow);
    }
    sgtItemStatsDataTblDesc.pwIndexOldToCurrent = pwList;
}

} // namespace

void DataTablesLoadItems(void* pArchive)
{
    SITEMSTATSDATATBLDESC& tDesc = sgtItemStatsDataTblDesc;
    sgtDataTables.hItemStatsLink = PaluCreateLinkTable(__FILE__, __LINE__);

    SITEMCOLUMNS tColumns;
    sDataTablesBuildItemFields(tColumns);
    const SFIELDDESC* ptFields = tColumns.vFields.data();
    // In compile mode the code column fills the link table in this same order,
    // so a code's link index is its row in the joined list.
    int nWeapons = 0;
    int nArmor = 0;
    int nMisc = 0;
    void* pWeapons = DataTablesLoadTable(pArchive, "weapons", ptFields, &nWeapons, sizeof(SITEMSTATS));
    void* pArmor = DataTablesLoadTable(pArchive, "armor", ptFields, &nArmor, sizeof(SITEMSTATS));
    void* pMisc = DataTablesLoadTable(pArchive, "misc", ptFields, &nMisc, sizeof(SITEMSTATS));

    const int nRows = nWeapons + nArmor + nMisc;
    auto* ptRows = static_cast<SITEMSTATS*>(
        PaluAllocMemory(static_cast<size_t>(nRows > 0 ? nRows : 1) * sizeof(SITEMSTATS), __FILE__, __LINE__));
    PALU_ASSERT(ptRows);
    std::memcpy(ptRows, pWeapons, static_cast<size_t>(nWeapons) * sizeof(SITEMSTATS));
    std::memcpy(ptRows + nWeapons, pArmor, static_cast<size_t>(nArmor) * sizeof(SITEMSTATS));
    std::memcpy(ptRows + nWeapons + nArmor, pMisc, static_cast<size_t>(nMisc) * sizeof(SITEMSTATS));
    DataTablesFreeTable(pWeapons);
    DataTablesFreeTable(pArmor);
    DataTablesFreeTable(pMisc);
    for (int nRow = 0; nRow < nRows; ++nRow)
    {
        sDataTablesTerminateFileNames(ptRows[nRow]);
    }

    tDesc.nItemStats = nRows;
    tDesc.ptItemStats = ptRows;
    tDesc.ptWeapons = ptRows;
    tDesc.nWeapons = nWeapons;
    tDesc.ptArmor = ptRows + nWeapons;
    tDesc.nArmor = nArmor;
    tDesc.ptMisc = ptRows + nWeapons + nArmor;
    tDesc.nMisc = nMisc;

    sDataTablesOpenBin(pArchive, sgcszItemsCodeFile, &sgtDataTables.pItemsCode, &sgtDataTables.nItemsCodeSize,
                       &sgtDataTables.nItemsCodeCapacity);

    if (!sgtDataTables.bCompileTxt)
    {
        for (int nRow = 0; nRow < nRows; ++nRow)
        {
            PaluAddLinkCode(sgtDataTables.hItemStatsLink, ptRows[nRow].dwCode);
        }
    }
    sDataTablesReportRepeatedCodes(ptRows, nRows);
    sDataTablesBuildIndexOldToCurrent(ptRows, nRows);
}

void DataTablesFreeItems()
{
    SITEMSTATSDATATBLDESC& tDesc = sgtItemStatsDataTblDesc;
    PaluFreeLinkTable(sgtDataTables.hItemStatsLink);
    sgtDataTables.hItemStatsLink = nullptr;
    PaluFreeMemory(tDesc.ptItemStats, __FILE__, __LINE__);
    PaluFreeMemory(tDesc.pwIndexOldToCurrent, __FILE__, __LINE__);
    tDesc = SITEMSTATSDATATBLDESC{};
    PaluFreePoolMemory(nullptr, sgtDataTables.pItemsCode, __FILE__, __LINE__);
    sgtDataTables.pItemsCode = nullptr;
    sgtDataTables.nItemsCodeSize = 0;
    sgtDataTables.nItemsCodeCapacity = 0;
}

SITEMSTATSDATATBLDESC* DataTablesGetItemStatsDesc()
{
    return &sgtItemStatsDataTblDesc;
}

SITEMSTATS* DataTablesGetItemStats(int nIndex)
{
    PALU_ASSERT(sgtItemStatsDataTblDesc.ptItemStats);
    if (static_cast<uint32_t>(nIndex) >= static_cast<uint32_t>(sgtItemStatsDataTblDesc.nItemStats))
    {
        return nullptr;
    }
    return &sgtItemStatsDataTblDesc.ptItemStats[nIndex];
}

SITEMSTATS* DataTablesGetItemStatsByCode(uint32_t dwCode, int* pnIndex)
{
    const int nIndex = DataTablesGetItemIndexByCode(dwCode);
    SITEMSTATS* ptRow = nIndex >= 0 ? DataTablesGetItemStats(nIndex) : nullptr;
    if (pnIndex != nullptr)
    {
        *pnIndex = ptRow != nullptr ? nIndex : 0;
    }
    return ptRow;
}

int DataTablesGetItemIndexByCode(uint32_t dwCode)
{
    if (sgtDataTables.hItemStatsLink == nullptr)
    {
        return -1;
    }
    return PaluFindLinkCode(sgtDataTables.hItemStatsLink, dwCode, 0);
}

int DataTablesGetItemIndexOldToCurrent(int nOldIndex)
{
    PALU_ASSERT(sgtItemStatsDataTblDesc.pwIndexOldToCurrent);
    if (nOldIndex < 0 || nOldIndex >= sgtItemStatsDataTblDesc.nItemStats)
    {
        return -1;
    }
    const uint16_t wCurrent = sgtItemStatsDataTblDesc.pwIndexOldToCurrent[nOldIndex];
    return wCurrent != ITEMS_NO_OLD_INDEX ? wCurrent : -1;
}
