// The base item table: the three text tables joined into one index space,
// the item code link table, the item formula code and the list that
// translates item indexes of the older save format.
#include "KaCommon/DATATBLS/Items.h"

#include <cstdio>
#include <cstring>
#include <iterator>

#include "KaCommon/DATATBLS/Belts.h"
#include "KaCommon/DATATBLS/ItemFormula.h"

// Joins the weapons, armor and misc rows into one array, so that a single index identifies any
// base item, and serves lookups by index, by four-character code and by old save index.
// DataTablesLoadItems fills this shared descriptor and the code link table in sgtDataTables, then
// checks the rows and derives the gold index and the old index list. The getters only read that
// state, so they depend on a finished load, and row pointers they return last until
// DataTablesFreeItems. Damaged ranges and belt kinds end the load, while a repeated code is only
// logged.
SITEMSTATSDATATBLDESC sgtItemStatsDataTblDesc{};

namespace
{

constexpr const char* sgcszItemsCodeFile = "itemscode";

// The tables joined into the base item list, in index order.
const char* const sgcszItemTables[] = {"weapons", "armor", "misc"};

// The one column list of the three tables.
void sDataTablesAddItemColumns(SCOLUMNLIST<SITEMSTATS>& tColumns)
{
    // Link columns are given the address of a handle inside this shared structure, so the list
    // works on the same link tables that the other table loaders fill.
    SDATATABLES& tTables = sgtDataTables;
    // Lookup columns turn a name or code into a row number while a text row is converted, so the
    // link tables of states, stats, item types, sounds and hit classes must be filled before the
    // items load. Columns such as `normcode` and `BetterGem` are stored as plain codes instead, so
    // they do not depend on row order. The last argument of the vendor columns is their first
    // number: they begin with `Vendor0Min`.
    tColumns.Text("flippyfile", &SITEMSTATS::szFlippyFile)
        .Text("invfile", &SITEMSTATS::szInvFile)
        .Text("uniqueinvfile", &SITEMSTATS::szUniqueInvFile)
        .Text("setinvfile", &SITEMSTATS::szSetInvFile)
        .Link("code", FIELDTYPE_CODE_KEY, &SITEMSTATS::dwCode, &tTables.hItemStatsLink)
        .Add("normcode", FIELDTYPE_CODE, &SITEMSTATS::dwNormCode)
        .Add("ubercode", FIELDTYPE_CODE, &SITEMSTATS::dwUberCode)
        .Add("ultracode", FIELDTYPE_CODE, &SITEMSTATS::dwUltraCode)
        .Add("alternategfx", FIELDTYPE_CODE, &SITEMSTATS::dwAlternateGfx)
        .Add("pSpell", FIELDTYPE_INT32, &SITEMSTATS::nSpell)
        .Link("state", FIELDTYPE_NAME_LOOKUP16, &SITEMSTATS::nState, &tTables.hStateStatsLink)
        .Link("cstate1", FIELDTYPE_NAME_LOOKUP16, &SITEMSTATS::nCState1, &tTables.hStateStatsLink)
        .Link("cstate2", FIELDTYPE_NAME_LOOKUP16, &SITEMSTATS::nCState2, &tTables.hStateStatsLink)
        .Link("stat1", FIELDTYPE_NAME_LOOKUP16, &SITEMSTATS::nStat1, &tTables.hStatsDescLink)
        .Link("stat2", FIELDTYPE_NAME_LOOKUP16, &SITEMSTATS::nStat2, &tTables.hStatsDescLink)
        .Link("stat3", FIELDTYPE_NAME_LOOKUP16, &SITEMSTATS::nStat3, &tTables.hStatsDescLink)
        .Formula("calc1", &SITEMSTATS::nCalc1)
        .Formula("calc2", &SITEMSTATS::nCalc2)
        .Formula("calc3", &SITEMSTATS::nCalc3)
        .Formula("len", &SITEMSTATS::nLen)
        .Add("spelldesc", FIELDTYPE_INT8, &SITEMSTATS::nSpellDesc)
        .Callback("spelldescstr", FIELDTYPE_STRING_KEY, &SITEMSTATS::wSpellDescStr, &sDataTablesStringKeyToId)
        .Formula("spelldesccalc", &SITEMSTATS::nSpellDescCalc)
        .Add("BetterGem", FIELDTYPE_CODE, &SITEMSTATS::dwBetterGem)
        .Add("wclass", FIELDTYPE_CODE, &SITEMSTATS::dwWeapClass)
        .Add("2handedwclass", FIELDTYPE_CODE, &SITEMSTATS::dwWeapClass2Hand)
        .Add("TMogType", FIELDTYPE_CODE, &SITEMSTATS::dwTMogType)
        .Add("minac", FIELDTYPE_INT32, &SITEMSTATS::nMinAc)
        .Add("maxac", FIELDTYPE_INT32, &SITEMSTATS::nMaxAc)
        .Add("gamble cost", FIELDTYPE_INT32, &SITEMSTATS::nGambleCost)
        .Add("speed", FIELDTYPE_INT32, &SITEMSTATS::nSpeed)
        .Add("bitfield1", FIELDTYPE_INT32, &SITEMSTATS::dwBitfield1)
        .Add("cost", FIELDTYPE_INT32, &SITEMSTATS::nCost)
        .Add("minstack", FIELDTYPE_INT32, &SITEMSTATS::nMinStack)
        .Add("maxstack", FIELDTYPE_INT32, &SITEMSTATS::nMaxStack)
        .Add("spawnstack", FIELDTYPE_INT32, &SITEMSTATS::nSpawnStack)
        .Add("gemoffset", FIELDTYPE_INT32, &SITEMSTATS::nGemOffset)
        .Callback("namestr", FIELDTYPE_STRING_KEY, &SITEMSTATS::wNameStr, &sDataTablesStringKeyToId)
        .Add("version", FIELDTYPE_INT16, &SITEMSTATS::nVersion)
        .Add("auto prefix", FIELDTYPE_INT16, &SITEMSTATS::nAutoPrefix)
        .Add("missiletype", FIELDTYPE_INT16, &SITEMSTATS::nMissileType)
        .Add("rarity", FIELDTYPE_INT8, &SITEMSTATS::nRarity)
        .Add("level", FIELDTYPE_INT8, &SITEMSTATS::nLevel)
        .Add("mindam", FIELDTYPE_INT8_ALT, &SITEMSTATS::nMinDam)
        .Add("maxdam", FIELDTYPE_INT8_ALT, &SITEMSTATS::nMaxDam)
        .Add("minmisdam", FIELDTYPE_INT8, &SITEMSTATS::nMinMisDam)
        .Add("maxmisdam", FIELDTYPE_INT8, &SITEMSTATS::nMaxMisDam)
        .Add("2handmindam", FIELDTYPE_INT8_ALT, &SITEMSTATS::n2HandMinDam)
        .Add("2handmaxdam", FIELDTYPE_INT8_ALT, &SITEMSTATS::n2HandMaxDam)
        .Add("rangeadder", FIELDTYPE_INT8_ALT, &SITEMSTATS::nRangeAdder)
        .Add("strbonus", FIELDTYPE_INT16, &SITEMSTATS::nStrBonus)
        .Add("dexbonus", FIELDTYPE_INT16, &SITEMSTATS::nDexBonus)
        .Add("reqstr", FIELDTYPE_INT16, &SITEMSTATS::nReqStr)
        .Add("reqdex", FIELDTYPE_INT16, &SITEMSTATS::nReqDex)
        .Add("absorbs", FIELDTYPE_INT8_ALT, &SITEMSTATS::nAbsorbs)
        .Add("invwidth", FIELDTYPE_INT8, &SITEMSTATS::nInvWidth)
        .Add("invheight", FIELDTYPE_INT8, &SITEMSTATS::nInvHeight)
        .Add("block", FIELDTYPE_INT8_ALT, &SITEMSTATS::nBlock)
        .Add("durability", FIELDTYPE_INT8_ALT, &SITEMSTATS::nDurability)
        .Add("nodurability", FIELDTYPE_INT8, &SITEMSTATS::nNoDurability)
        .Add("missile", FIELDTYPE_INT8_ALT, &SITEMSTATS::nMissile)
        .Add("component", FIELDTYPE_INT8, &SITEMSTATS::nComponent)
        .Add("rArm", FIELDTYPE_INT8_ALT, &SITEMSTATS::nRArm)
        .Add("lArm", FIELDTYPE_INT8_ALT, &SITEMSTATS::nLArm)
        .Add("torso", FIELDTYPE_INT8_ALT, &SITEMSTATS::nTorso)
        .Add("legs", FIELDTYPE_INT8_ALT, &SITEMSTATS::nLegs)
        .Add("rspad", FIELDTYPE_INT8_ALT, &SITEMSTATS::nRSPad)
        .Add("lspad", FIELDTYPE_INT8_ALT, &SITEMSTATS::nLSPad)
        .Add("2handed", FIELDTYPE_INT8_ALT, &SITEMSTATS::n2Handed)
        .Add("useable", FIELDTYPE_INT8, &SITEMSTATS::nUseable)
        .Link("type", FIELDTYPE_CODE_LOOKUP16, &SITEMSTATS::nType, &tTables.hItemTypeStatsLink)
        .Link("type2", FIELDTYPE_CODE_LOOKUP16, &SITEMSTATS::nType2, &tTables.hItemTypeStatsLink)
        .Add("subtype", FIELDTYPE_INT8_ALT, &SITEMSTATS::nSubType)
        .Link("dropsound", FIELDTYPE_NAME_LOOKUP16, &SITEMSTATS::nDropSound, &tTables.hSoundsLink)
        .Link("usesound", FIELDTYPE_NAME_LOOKUP16, &SITEMSTATS::nUseSound, &tTables.hSoundsLink)
        .Add("dropsfxframe", FIELDTYPE_INT8, &SITEMSTATS::nDropSfxFrame)
        .Add("unique", FIELDTYPE_INT8, &SITEMSTATS::nUnique)
        .Add("quest", FIELDTYPE_INT8, &SITEMSTATS::nQuest)
        .Add("questdiffcheck", FIELDTYPE_INT8, &SITEMSTATS::nQuestDiffCheck)
        .Add("transparent", FIELDTYPE_INT8, &SITEMSTATS::nTransparent)
        .Add("transtbl", FIELDTYPE_INT8, &SITEMSTATS::nTransTbl)
        .Add("lightradius", FIELDTYPE_INT8, &SITEMSTATS::nLightRadius)
        .Add("belt", FIELDTYPE_INT8, &SITEMSTATS::nBelt)
        .Add("autobelt", FIELDTYPE_INT8, &SITEMSTATS::nAutoBelt)
        .Add("stackable", FIELDTYPE_INT8, &SITEMSTATS::nStackable)
        .Add("spawnable", FIELDTYPE_INT8, &SITEMSTATS::nSpawnable)
        .Add("spellicon", FIELDTYPE_INT8_ALT, &SITEMSTATS::nSpellIcon)
        .Add("durwarning", FIELDTYPE_INT8, &SITEMSTATS::nDurWarning)
        .Add("qntwarning", FIELDTYPE_INT8, &SITEMSTATS::nQntWarning)
        .Add("hasinv", FIELDTYPE_INT8_ALT, &SITEMSTATS::nHasInv)
        .Add("gemsockets", FIELDTYPE_INT8_ALT, &SITEMSTATS::nGemSockets)
        .Add("Transmogrify", FIELDTYPE_INT8_ALT, &SITEMSTATS::nTransmogrify)
        .Add("TMogMin", FIELDTYPE_INT8_ALT, &SITEMSTATS::nTMogMin)
        .Add("TMogMax", FIELDTYPE_INT8_ALT, &SITEMSTATS::nTMogMax)
        .Link("hit class", FIELDTYPE_CODE_LOOKUP8, &SITEMSTATS::nHitClass, &tTables.hHitClassLink)
        .Add("1or2handed", FIELDTYPE_INT8_ALT, &SITEMSTATS::n1or2Handed)
        .Add("gemapplytype", FIELDTYPE_INT8, &SITEMSTATS::nGemApplyType)
        .Add("levelreq", FIELDTYPE_INT8, &SITEMSTATS::nLevelReq)
        .Add("magic lvl", FIELDTYPE_INT8, &SITEMSTATS::nMagicLvl)
        .Add("Transform", FIELDTYPE_INT8, &SITEMSTATS::nTransform)
        .Add("InvTrans", FIELDTYPE_INT8, &SITEMSTATS::nInvTrans)
        .Add("compactsave", FIELDTYPE_INT8_ALT, &SITEMSTATS::nCompactSave)
        .Add("SkipName", FIELDTYPE_INT8, &SITEMSTATS::nSkipName)
        .Add("Nameable", FIELDTYPE_INT8, &SITEMSTATS::nNameable)
        .Numbered("Vendor%dMin", FIELDTYPE_INT8, &SITEMSTATS::anVendorMin, 0)
        .Numbered("Vendor%dMax", FIELDTYPE_INT8, &SITEMSTATS::anVendorMax, 0)
        .Numbered("Vendor%dMagicMin", FIELDTYPE_INT8, &SITEMSTATS::anVendorMagicMin, 0)
        .Numbered("Vendor%dMagicMax", FIELDTYPE_INT8, &SITEMSTATS::anVendorMagicMax, 0)
        .Numbered("Vendor%dMagicLvl", FIELDTYPE_INT8, &SITEMSTATS::anVendorMagicLvl, 0)
        .Add("NightmareUpgrade", FIELDTYPE_CODE, &SITEMSTATS::dwNightmareUpgrade)
        .Add("HellUpgrade", FIELDTYPE_CODE, &SITEMSTATS::dwHellUpgrade)
        .Add("PermStoreItem", FIELDTYPE_INT8, &SITEMSTATS::nPermStoreItem)
        .Add("multibuy", FIELDTYPE_INT8, &SITEMSTATS::nMultiBuy);
}

// Compiled files are outside input: every graphics name ends in its field.
void sDataTablesTerminateFileNames(SITEMSTATS& tRow)
{
    // The four pointers lead into the row itself, so the write changes the loaded table. A name
    // that fills its whole field loses its last character; a shorter one keeps its text.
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
        // The link table answers with one row per code. For a code carried by rows 5 and 9 it
        // gives 5 both times, so row 5 passes and row 9 is reported.
        const int nFirst = PaluFindLinkCode(sgtDataTables.hItemStatsLink, ptRows[nRow].dwCode, 0);
        if (nFirst >= 0 && nFirst != nRow)
        {
            // The code is four raw bytes without a terminator; the fifth, zeroed byte ends the
            // string for the log.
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
    // One entry per row is enough even if every row is of version 0, and it lets
    // DataTablesGetItemIndexOldToCurrent use the row count as its bound.
    uint16_t* pwList = DataTablesAllocZeroed<uint16_t>(nRows);
    for (int nEntry = 0; nEntry < nRows; ++nEntry)
    {
        // The marker is needed because a zeroed entry would read as a valid reference to row 0.
        pwList[nEntry] = ITEMS_NO_OLD_INDEX;
    }
    // Counts the version-0 rows met so far, which is the old index of the next one. With rows 0
    // and 2 of version 0 and row 1 of another, the list becomes 0, 2, marker: old index 1 means
    // current row 2.
    int nOld = 0;
    for (int nRow = 0; nRow < nRows; ++nRow)
    {
        if (ptRows[nRow].nVersion != ITEMS_PRE_EXPANSION_VERSION)
        {
            continue;
        }
        // Entries are 16 bits wide and the marker value is reserved. A row number equal to it
        // would read back as absent, and the cast below would cut off a number above 65535. Rows
        // of other versions may lie beyond this limit, since they are never stored.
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
    // The descriptor owns the list from here on; DataTablesFreeItems releases it.
    sgtItemStatsDataTblDesc.pwIndexOldToCurrent = pwList;
}

// A row whose minac lies above its maxac would roll a defence above its
// maximum: the load stops, naming the table, the row and the column.
void sDataTablesRejectDefenseRanges(const SITEMSTATS* ptRows, int nRows, const int32_t (&anFirst)[3])
{
    for (int nRow = 0; nRow < nRows; ++nRow)
    {
        // Equal bounds are accepted and stand for a fixed defence.
        if (ptRows[nRow].nMinAc <= ptRows[nRow].nMaxAc)
        {
            continue;
        }
        int nTable = 0;
        // Moves on while the row lies at or past the next table's first row. With first rows 0,
        // 300 and 500, row 320 stops at table 1, armor. An empty table shares its first row with
        // the next one and is stepped over. The test against 3 comes first, so the array is not
        // read past its end.
        while (nTable + 1 < 3 && nRow >= anFirst[nTable + 1])
        {
            ++nTable;
        }
        char szMessage[160];
        // The joined index means nothing to someone editing one text table, so the message counts
        // from 1 within that table: joined row 320 with armor starting at 300 is reported as row
        // 21.
        std::snprintf(szMessage, sizeof(szMessage),
                      "Table %s, row %d: column minac (%d) is above maxac (%d).", sgcszItemTables[nTable],
                      nRow - anFirst[nTable] + 1, ptRows[nRow].nMinAc, ptRows[nRow].nMaxAc);
        PaluFatalErrorEx(3, szMessage, __FILE__, __LINE__);
    }
}

// A base item's belt kind picks its row of the belts table when the item is
// worn as a belt: a kind outside the table's kinds stops the load, naming the
// table and the row.
void sDataTablesRejectBeltKinds(const SITEMSTATS* ptRows, int nRows, const int32_t (&anFirst)[3])
{
    for (int nRow = 0; nRow < nRows; ++nRow)
    {
        // Every base item is checked, not just belts, so a row that is never worn as one still
        // needs a kind below NUM_BELT_STATS.
        const int nKind = ptRows[nRow].nBelt;
        if (nKind < NUM_BELT_STATS)
        {
            continue;
        }
        int nTable = 0;
        // The same search as in sDataTablesRejectDefenseRanges: it relies on the first rows being
        // in ascending order.
        while (nTable + 1 < 3 && nRow >= anFirst[nTable + 1])
        {
            ++nTable;
        }
        char szWhy[128];
        std::snprintf(szWhy, sizeof(szWhy), "belt %d is no belt kind (the belts table has kinds 0 to %d)",
                      nKind, NUM_BELT_STATS - 1);
        // The row is passed as a zero-based index within its own table, without the 1 that the
        // defence message adds.
        DataTablesRefuseRow(sgcszItemTables[nTable], nRow - anFirst[nTable], szWhy);
    }
}

} // namespace

void DataTablesLoadItems(void* pArchive)
{
    SITEMSTATSDATATBLDESC& tDesc = sgtItemStatsDataTblDesc;
    // The table must exist before the rows are read, because the `code` column writes its keys
    // into it in compile mode.
    sgtDataTables.hItemStatsLink = PaluCreateLinkTable(__FILE__, __LINE__);

    // In compile mode the code column fills the link table in this same
    // order, so a code's link index is its row in the joined list.
    SCOLUMNLIST<SITEMSTATS> tColumns(&sDataTablesItemsFormula);
    sDataTablesAddItemColumns(tColumns);
    int32_t anFirst[std::size(sgcszItemTables)] = {};
    // Besides the joined rows and their count, this returns in anFirst the joined index at which
    // each of the three tables begins.
    DataTablesLoadJoinedRows(pArchive, sgcszItemTables, tColumns, tDesc.ptItemStats, tDesc.nItemStats,
                             anFirst);
    SITEMSTATS* const ptRows = tDesc.ptItemStats;
    const int nRows = tDesc.nItemStats;
    for (int nRow = 0; nRow < nRows; ++nRow)
    {
        sDataTablesTerminateFileNames(ptRows[nRow]);
    }
    // The three parts are views into the joined block, not allocations of their own, so only
    // ptItemStats is ever freed. With first rows 0, 300 and 500 and 650 rows in all, there are 300
    // weapons, 200 armor rows and 150 misc rows.
    tDesc.ptWeapons = ptRows + anFirst[0];
    tDesc.nWeapons = anFirst[1] - anFirst[0];
    tDesc.ptArmor = ptRows + anFirst[1];
    tDesc.nArmor = anFirst[2] - anFirst[1];
    tDesc.ptMisc = ptRows + anFirst[2];
    tDesc.nMisc = nRows - anFirst[2];

    // The buffer, its size and its capacity belong together and are released together by
    // DataTablesFreeItems.
    sDataTablesOpenBin(pArchive, sgcszItemsCodeFile, &sgtDataTables.pItemsCode, &sgtDataTables.nItemsCodeSize,
                       &sgtDataTables.nItemsCodeCapacity);

    // Outside compile mode no text is converted, so the link table is still empty here and is
    // filled from the codes in the loaded rows. Every lookup by code below depends on this step.
    if (!sgtDataTables.bCompileTxt)
    {
        DataTablesLinkCodes(sgtDataTables.hItemStatsLink, ptRows, nRows, &SITEMSTATS::dwCode);
    }
    // The first character sits in the lowest byte and a blank pads the code to four, which gives
    // 0x20646C67. Without the blank the value would differ from a padded code and the lookup would
    // miss it.
    constexpr uint32_t dwGoldCode = 'g' | 'l' << 8 | 'd' << 16 | ' ' << 24;
    // Stays negative when no row carries the gold code, so it has to be tested before use as an
    // index.
    tDesc.nGoldIndex = DataTablesGetItemIndexByCode(dwGoldCode);
    sDataTablesReportRepeatedCodes(ptRows, nRows);
    sDataTablesRejectDefenseRanges(ptRows, nRows, anFirst);
    sDataTablesRejectBeltKinds(ptRows, nRows, anFirst);
    // Built last, once the rows have passed the checks that can end the load.
    sDataTablesBuildIndexOldToCurrent(ptRows, nRows);
}

// Undoes DataTablesLoadItems; afterwards a lookup by code finds nothing, and the getters that
// assert on loaded data must not be called until the next load.
void DataTablesFreeItems()
{
    SITEMSTATSDATATBLDESC& tDesc = sgtItemStatsDataTblDesc;
    PaluFreeLinkTable(sgtDataTables.hItemStatsLink);
    // The null handle makes DataTablesGetItemIndexByCode answer -1 instead of searching a freed
    // table.
    sgtDataTables.hItemStatsLink = nullptr;
    DataTablesFreeBlock(tDesc.ptItemStats);
    DataTablesFreeBlock(tDesc.pwIndexOldToCurrent);
    // Has to follow the two frees, which still need the pointers. It also clears the weapon, armor
    // and misc pointers, which would otherwise lead into the freed block.
    tDesc = SITEMSTATSDATATBLDESC{};
    DataTablesFreeCode(sgtDataTables.pItemsCode, sgtDataTables.nItemsCodeSize,
                       sgtDataTables.nItemsCodeCapacity);
}

// Hands out the shared descriptor itself, not a copy: the pointer stays the same across loads, but
// the contents change with each load and free.
SITEMSTATSDATATBLDESC* DataTablesGetItemStatsDesc()
{
    return &sgtItemStatsDataTblDesc;
}

SITEMSTATS* DataTablesGetItemStats(int nIndex)
{
    PALU_ASSERT(sgtItemStatsDataTblDesc.ptItemStats);
    // The unsigned comparison covers both ends at once: -1 becomes 4294967295, which is above any
    // row count, so negative numbers give null as well.
    if (static_cast<uint32_t>(nIndex) >= static_cast<uint32_t>(sgtItemStatsDataTblDesc.nItemStats))
    {
        return nullptr;
    }
    return &sgtItemStatsDataTblDesc.ptItemStats[nIndex];
}

// Looks the code up first and fetches the row only for an index that was found. Before a load the
// index is -1, so the result is null and the assertion in DataTablesGetItemStats is not reached.
SITEMSTATS* DataTablesGetItemStatsByCode(uint32_t dwCode, int* pnIndex)
{
    const int nIndex = DataTablesGetItemIndexByCode(dwCode);
    SITEMSTATS* ptRow = nIndex >= 0 ? DataTablesGetItemStats(nIndex) : nullptr;
    // The index is optional. An unknown code stores 0, which is also the number of a real row, so
    // callers must judge success by the returned pointer.
    if (pnIndex != nullptr)
    {
        *pnIndex = ptRow != nullptr ? nIndex : 0;
    }
    return ptRow;
}

// Gives the row in the joined list, not within one of the three tables; callers here treat any
// negative result as not found.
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
    // The list has exactly one entry per current row, so the row count is its length. An old index
    // within it but past the last version-0 row meets the marker and gives -1 too.
    if (nOldIndex < 0 || nOldIndex >= sgtItemStatsDataTblDesc.nItemStats)
    {
        return -1;
    }
    const uint16_t wCurrent = sgtItemStatsDataTblDesc.pwIndexOldToCurrent[nOldIndex];
    // Both branches have type int, so -1 is returned as such and is not squeezed into 16 bits.
    return wCurrent != ITEMS_NO_OLD_INDEX ? wCurrent : -1;
}
