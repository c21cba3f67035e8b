// Treasure classes and the "monitempercent" table.
#include "KaCommon/DATATBLS/TreasureClasses.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "KaCommon/DATATBLS/ItemTypes.h"
#include "KaCommon/DATATBLS/Items.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DATATBLS/SetItems.h"
#include "KaCommon/DATATBLS/UniqueItems.h"
#include "KaCommon/ITEMS/ItemsQuery.h"

// Builds the treasure classes, the weighted lists that item drops are picked from, and loads the
// small table of monster item percentages. Classes live in one growing array in sgtDataTables
// beside a link table of their names, and a name's link index serves as the class index. First
// come a nameless class and the classes generated from item types, then the rows of the text
// table, which may refer to classes built before them, and last the chest pointers into the
// finished array. Each entry stores where its weight range starts, once for the classic game and
// once for the expansion.
SMONITEMPERCENTDATATBLDESC sgtMonItemPercentDataTblDesc;

namespace
{

// The class array gets room for this many more classes whenever its count reaches a multiple of
// it.
constexpr int TREASURE_CLASS_GROW = 16;
// The automatic classes cover item levels in bands of this width. From 3 up to 96 this makes 32
// classes for each item type that has them.
constexpr int AUTO_CLASS_STEP = 3;
constexpr int AUTO_CLASS_LAST_LEVEL = 96;
// Items of this version or later get entries without a share of the classic totals.
constexpr int32_t EXPANSION_VERSION = 100;

constexpr const char* sgcszTreasureTable = "treasureclassex";

// Logs a cell of item nItem (0-based) of row nRow: its "item<n>" or
// "prob<n>" column, what it holds and why the rules cannot use it.
void sReportItemCell(int nRow, const char* szColumn, int nItem, const std::string& sText, const char* szWhy,
                     const char* szLead)
{
    const std::string sColumn = szColumn + std::to_string(nItem + 1);
    PaluReportCell(sgcszTreasureTable, nRow, sColumn.c_str(), sText.c_str(), szWhy, szLead);
}

// The group offset of the automatic classes, used by the table's groups.
int16_t sgnTreasureGroupOffset = 0;

// Appends a cleared class under szName and returns it. The name and the array row must be added
// together, because lookups by name use the link index as the row index. The pointer holds only
// until the next append, which may move the array.
STREASURECLASSEX* sAppendClass(const char* szName)
{
    SDATATABLES& tTables = sgtDataTables;
    PaluAddLinkName(tTables.hTreasureClassLink, szName);
    const int nCount = tTables.nTreasureClassExTbl;
    // The count alone tells when the array is full: it grows at 0, 16, 32 and so on, so at count
    // 16 it is enlarged to 32 rows. This works only while classes are added one at a time and not
    // removed singly.
    if (nCount % TREASURE_CLASS_GROW == 0)
    {
        tTables.ptTreasureClassEx = static_cast<STREASURECLASSEX*>(PaluReallocPoolMemory(
            nullptr, tTables.ptTreasureClassEx,
            sizeof(STREASURECLASSEX) * static_cast<size_t>(nCount + TREASURE_CLASS_GROW), __FILE__,
            __LINE__));
        PALU_ASSERT(tTables.ptTreasureClassEx);
    }
    STREASURECLASSEX* ptClass = &tTables.ptTreasureClassEx[nCount];
    *ptClass = STREASURECLASSEX{};
    tTables.nTreasureClassExTbl = nCount + 1;
    return ptClass;
}

// Enlarges the entry array to nItems and clears the added entries. Pointers to entries taken
// earlier may be stale afterwards.
void sDataTablesGrowTreasureClassItems(STREASURECLASSEX* ptClass, int nItems)
{
    ptClass->ptEntries = static_cast<STREASURECLASSITEM*>(
        PaluReallocPoolMemory(nullptr, ptClass->ptEntries,
                              sizeof(STREASURECLASSITEM) * static_cast<size_t>(nItems), __FILE__, __LINE__));
    PALU_ASSERT(ptClass->ptEntries);
    for (int nItem = ptClass->nItems; nItem < nItems; ++nItem)
    {
        ptClass->ptEntries[nItem] = STREASURECLASSITEM{};
    }
    ptClass->nItems = nItems;
}

// Gives an entry its weight: the difference to its current width moves the
// totals and the starts of every later entry.
void sDataTablesSetTreasureClassItemProb(STREASURECLASSEX* ptClass, int nItem, int nWeight,
                                         bool bExpansionOnly)
{
    STREASURECLASSITEM* ptEntries = ptClass->ptEntries;
    // An entry's width is not stored; it is the gap to the next entry's start, or to the total for
    // the last entry. With starts 0 and 10 and a total of 15, giving entry 0 the weight 4 makes
    // the difference -6, so the total becomes 9 and the second start 4.
    const int nEnd = nItem + 1 < ptClass->nItems ? ptEntries[nItem + 1].nStart : ptClass->nProb;
    const int nDelta = nWeight - (nEnd - ptEntries[nItem].nStart);
    ptClass->nProb += nDelta;
    for (int nLater = nItem + 1; nLater < ptClass->nItems; ++nLater)
    {
        ptEntries[nLater].nStart += nDelta;
    }
    // The classic starts and total stay as they are, so an entry just appended has a width of zero
    // in the classic ranges and takes no part there.
    if (bExpansionOnly)
    {
        return;
    }
    const int nEndClassic =
        nItem + 1 < ptClass->nItems ? ptEntries[nItem + 1].nStartClassic : ptClass->nProbClassic;
    const int nDeltaClassic = nWeight - (nEndClassic - ptEntries[nItem].nStartClassic);
    ptClass->nProbClassic += nDeltaClassic;
    for (int nLater = nItem + 1; nLater < ptClass->nItems; ++nLater)
    {
        ptEntries[nLater].nStartClassic += nDeltaClassic;
    }
}

// Appends an entry that starts at the class's current totals and owns nWeight.
STREASURECLASSITEM* sAppendEntry(STREASURECLASSEX* ptClass, int nIndex, int nIndexEx, uint8_t nFlags,
                                 int nWeight)
{
    const int nItem = ptClass->nItems;
    // The array must grow before the reference to the new entry is taken, since growing may move
    // it.
    sDataTablesGrowTreasureClassItems(ptClass, nItem + 1);
    STREASURECLASSITEM& tEntry = ptClass->ptEntries[nItem];
    // Starting at the current totals gives the new entry a width of zero, so the weight call below
    // adds exactly nWeight. With other starts the computed difference would be wrong.
    tEntry.nStartClassic = ptClass->nProbClassic;
    tEntry.nStart = ptClass->nProb;
    tEntry.nIndex = static_cast<int16_t>(nIndex);
    tEntry.nIndexEx = static_cast<int16_t>(nIndexEx);
    tEntry.nFlags = nFlags;
    sDataTablesSetTreasureClassItemProb(ptClass, nItem, nWeight, (nFlags & TCITEM_EXPANSION) != 0);
    return &tEntry;
}

uint8_t sVersionFlag(int nVersion)
{
    return nVersion >= EXPANSION_VERSION ? TCITEM_EXPANSION : 0;
}

// The code as text without its trailing blanks ("axe " gives "axe").
std::string sCodeText(uint32_t dwCode)
{
    std::string sText;
    for (int nByte = 0; nByte < 4; ++nByte)
    {
        const char cChar = static_cast<char>((dwCode >> (8 * nByte)) & 0xFF);
        if (cChar == '\0')
        {
            break;
        }
        sText += cChar;
    }
    while (!sText.empty() && sText.back() == ' ')
    {
        sText.pop_back();
    }
    return sText;
}

// Tells whether an item belongs in the automatic class of a type and level: it must exist, be
// spawnable, be no quest item and be of the type.
bool sQualifiesForAutoClass(int nItem, int nType, int nLevel)
{
    const SITEMSTATS* ptItem = DataTablesGetItemStats(nItem);
    if (ptItem == nullptr || ptItem->nQuest != 0 || ptItem->nSpawnable == 0 ||
        !ITEMSCheckItemTypeId(nItem, nType))
    {
        return false;
    }
    // Throwing potions are left out of the classes of other types they also belong to, and enter
    // only the class of their own type.
    if (nType != ITEMTYPE_THROWING_POTION && ITEMSCheckItemTypeId(nItem, ITEMTYPE_THROWING_POTION))
    {
        return false;
    }
    // The band excludes its lower end and includes its upper one, so level 6 takes items of levels
    // 4, 5 and 6 and neighbouring bands do not overlap. The item type row is checked here because
    // the class builder reads its rarity without a test.
    return nLevel - AUTO_CLASS_STEP < ptItem->nLevel && ptItem->nLevel <= nLevel &&
           DataTablesGetItemTypeStats(ptItem->nType) != nullptr;
}

// Builds one class named after the type's code and the level, such as "axe6" for code "axe" and
// level 6, so that table rows can refer to it by name. The class is added even when no item
// qualifies, and then has a total of zero.
void sBuildAutoClass(int nType, const std::string& sCode, int nLevel)
{
    char szName[TREASURE_CLASS_NAME_SIZE];
    std::snprintf(szName, sizeof(szName), "%s%d", sCode.c_str(), nLevel);
    STREASURECLASSEX* ptClass = sAppendClass(szName);
    ptClass->nPicks = 1;
    ptClass->nLevel = static_cast<int16_t>(nLevel - AUTO_CLASS_STEP);
    const int nItems = DataTablesGetItemStatsDesc()->nItemStats;
    for (int nItem = 0; nItem < nItems; ++nItem)
    {
        if (!sQualifiesForAutoClass(nItem, nType, nLevel))
        {
            continue;
        }
        const SITEMSTATS* ptItem = DataTablesGetItemStats(nItem);
        const int nRarity = DataTablesGetItemTypeStats(ptItem->nType)->nRarity;
        // The rarity of the item's own type is the weight, raised to at least 1 so that a listed
        // item always has a range.
        sAppendEntry(ptClass, nItem, 0, sVersionFlag(ptItem->nVersion), std::max(nRarity, 1));
    }
}

// A text cell of a fixed-size field, cut at the field's end when unterminated.
std::string sFieldText(const char* szField, size_t nSize)
{
    return std::string(szField, strnlen(szField, nSize));
}

// An item cell split into the name to look up and its list of modifiers.
struct SITEMCELL
{
    std::string sName;
    std::string sModifiers; // empty without modifiers
};

// An optional leading quote, the name (cut at the next quote) and after the
// first "," the modifiers.
SITEMCELL sParseItemCell(std::string sCell)
{
    if (!sCell.empty() && sCell.front() == '"')
    {
        sCell.erase(0, 1);
    }
    const size_t nQuote = sCell.find('"');
    if (nQuote != std::string::npos)
    {
        sCell.erase(nQuote);
    }
    const size_t nComma = sCell.find(',');
    if (nComma == std::string::npos)
    {
        return SITEMCELL{sCell, std::string()};
    }
    return SITEMCELL{sCell.substr(0, nComma), sCell.substr(nComma + 1)};
}

// Resolves an item cell's name into a new entry of the class at nClass;
// null when the name is nothing known (or the class itself).
STREASURECLASSITEM* sResolveEntry(int nClass, const std::string& sName, int nWeight, int nRow, int nItem)
{
    SDATATABLES& tTables = sgtDataTables;
    STREASURECLASSEX* ptClass = &tTables.ptTreasureClassEx[nClass];
    // Only names of up to four characters are tried as item codes, because a code is packed into
    // 32 bits.
    if (sName.size() <= 4)
    {
        int nIndex = 0;
        const SITEMSTATS* ptItem = DataTablesGetItemStatsByCode(PaluMakeCode(sName.c_str()), &nIndex);
        if (ptItem != nullptr)
        {
            return sAppendEntry(ptClass, nIndex, 0, sVersionFlag(ptItem->nVersion), nWeight);
        }
    }
    // Names are linked as their classes are appended, so a row can refer to automatic classes and
    // to rows above it, but not to rows further down.
    const int nOther = PaluFindLinkName(tTables.hTreasureClassLink, sName.c_str(), 0);
    if (nOther == nClass)
    {
        // A class that drops itself would never end its drop.
        sReportItemCell(nRow, "item", nItem, sName, "is the row's own class",
                        "Treasure class names itself!  ");
        return nullptr;
    }
    // Index 0 is the nameless class and does not count as a match.
    if (nOther > 0)
    {
        // A class with no classic weight has nothing to give in the classic game, so the entry
        // that refers to it is kept out of the classic totals too. The referred class was
        // completed earlier, so its total is final here.
        const uint8_t nFlags = TCITEM_TREASURE_CLASS |
                               (tTables.ptTreasureClassEx[nOther].nProbClassic == 0 ? TCITEM_EXPANSION : 0);
        return sAppendEntry(ptClass, nOther, 0, nFlags, nWeight);
    }
    const int nUnique = tTables.hUniqueItemStatsLink != nullptr
                            ? PaluFindLinkName(tTables.hUniqueItemStatsLink, sName.c_str(), 0)
                            : -1;
    const SUNIQUEITEMSTATS* ptUnique = nUnique >= 0 ? DataTablesGetUniqueItemStats(nUnique) : nullptr;
    if (ptUnique != nullptr)
    {
        // Unique entries need two indexes: the base item found by its code, and the unique row in
        // nIndexEx. They are flagged as expansion entries and so add nothing to the classic total.
        // Set items below follow the same pattern.
        return sAppendEntry(ptClass, DataTablesGetItemIndexByCode(ptUnique->dwCode), nUnique,
                            TCITEM_UNIQUE | TCITEM_EXPANSION, nWeight);
    }
    const int nSetItem = tTables.hSetItemStatsLink != nullptr
                             ? PaluFindLinkName(tTables.hSetItemStatsLink, sName.c_str(), 0)
                             : -1;
    const SSETITEMSTATS* ptSetItem = nSetItem >= 0 ? DataTablesGetSetItemStats(nSetItem) : nullptr;
    if (ptSetItem != nullptr)
    {
        return sAppendEntry(ptClass, DataTablesGetItemIndexByCode(ptSetItem->dwItemCode), nSetItem,
                            TCITEM_SET | TCITEM_EXPANSION, nWeight);
    }
    sReportItemCell(nRow, "item", nItem, sName, "matches no row", "Couldn't parse treasure class item!  ");
    return nullptr;
}

// Ties a modifier key to the entry field it fills.
struct SMODIFIER
{
    const char* szKey;
    int16_t STREASURECLASSITEM::*pnField;
};

// The first three keys write the same field, so if a cell holds more than one of them the last one
// wins. That field also holds the row index of unique and set entries.
const SMODIFIER sgcModifiers[] = {
    {"mul", &STREASURECLASSITEM::nIndexEx}, {"ma", &STREASURECLASSITEM::nIndexEx},
    {"mg", &STREASURECLASSITEM::nIndexEx},  {"cu", &STREASURECLASSITEM::nCu},
    {"cs", &STREASURECLASSITEM::nCs},       {"cr", &STREASURECLASSITEM::nCr},
    {"cm", &STREASURECLASSITEM::nCm},       {"ce", &STREASURECLASSITEM::nCe},
    {"cg", &STREASURECLASSITEM::nCg},
};

// Reads key=value pairs separated by commas into the entry. In "cu=800,cs=900" the first pass
// finds "=" at 2 and the comma at 6, stores 800 in nCu and goes on at 7. Empty text does nothing.
void sApplyModifiers(STREASURECLASSITEM* ptEntry, const std::string& sModifiers, int nRow, int nItem)
{
    size_t nPos = 0;
    while (nPos < sModifiers.size())
    {
        const size_t nEquals = sModifiers.find('=', nPos);
        const size_t nComma = sModifiers.find(',', nPos);
        const SMODIFIER* ptModifier = nullptr;
        if (nEquals != std::string::npos)
        {
            const std::string sKey = sModifiers.substr(nPos, nEquals - nPos);
            const auto itModifier = std::find_if(std::begin(sgcModifiers), std::end(sgcModifiers),
                                                 [&](const SMODIFIER& tMod) { return sKey == tMod.szKey; });
            ptModifier = itModifier != std::end(sgcModifiers) ? &*itModifier : nullptr;
        }
        // A missing "=", an unknown key or a comma ahead of the "=" ends the parsing. The pairs
        // before it stay applied, and the entry itself stays in the class.
        if (ptModifier == nullptr || (nComma != std::string::npos && nComma < nEquals))
        {
            sReportItemCell(nRow, "item", nItem, sModifiers,
                            "holds no modifier key=value list (mul, ma, mg, cu, cs, cr, cm, ce, cg)",
                            "Couldn't parse treasure class modifier!  ");
            return;
        }
        const size_t nEnd = nComma == std::string::npos ? sModifiers.size() : nComma;
        const std::string sValue = sModifiers.substr(nEquals + 1, nEnd - nEquals - 1);
        // Text that does not start with a number gives 0, and the value is narrowed to 16 bits.
        ptEntry->*ptModifier->pnField = static_cast<int16_t>(std::strtol(sValue.c_str(), nullptr, 10));
        nPos = nEnd + 1;
    }
}

// Turns one text row into a class: copies its settings, then resolves the item cells in column
// order, which is also the order of their weight ranges.
void sBuildTableClass(const STREASURECLASSTXT& tRow, int nRow)
{
    const std::string sName = sFieldText(tRow.szName, sizeof(tRow.szName));
    STREASURECLASSEX* ptClass = sAppendClass(sName.c_str());
    // Table groups are moved past the numbers counted for item types: with an offset of 20, group
    // 3 becomes 23. Group 0 means no group and must stay 0.
    ptClass->nGroup = tRow.nGroup != 0 ? static_cast<int16_t>(tRow.nGroup + sgnTreasureGroupOffset) : 0;
    ptClass->nLevel = tRow.nLevel;
    // An empty picks cell reads as one pick; negative values are kept.
    ptClass->nPicks = tRow.nPicks != 0 ? tRow.nPicks : 1;
    ptClass->nNoDrop = tRow.nNoDrop;
    ptClass->nMagic = tRow.nMagic;
    ptClass->nRare = tRow.nRare;
    ptClass->nSet = tRow.nSet;
    ptClass->nUnique = tRow.nUnique;
    ptClass->nQuality5 = tRow.nQuality5;
    ptClass->nQuality6 = tRow.nQuality6;
    // The class just appended is the last one. Its index is passed on so that a cell naming its
    // own class can be recognised.
    const int nClass = sgtDataTables.nTreasureClassExTbl - 1;
    for (int nItem = 0; nItem < NUM_TREASURE_CLASS_ITEMS; ++nItem)
    {
        const std::string sCell = sFieldText(tRow.szItem[nItem], sizeof(tRow.szItem[nItem]));
        // The first empty cell ends the list, so cells after a gap are not read. A cell with a
        // weight of zero or less is only skipped, and the cells after it still count.
        if (sCell.empty())
        {
            break;
        }
        if (tRow.nProb[nItem] <= 0)
        {
            sReportItemCell(nRow, "prob", nItem, std::to_string(tRow.nProb[nItem]),
                            "gives the item no chance; the item is skipped",
                            "Found a treasure class item with 0 chance!  ");
            continue;
        }
        const SITEMCELL tCell = sParseItemCell(sCell);
        STREASURECLASSITEM* ptEntry = sResolveEntry(nClass, tCell.sName, tRow.nProb[nItem], nRow, nItem);
        if (ptEntry != nullptr)
        {
            sApplyModifiers(ptEntry, tCell.sModifiers, nRow, nItem);
        }
    }
}

} // namespace

// Generates the classes for item types marked as treasure classes, one for each level band. It
// must run before the text table is read, because rows there refer to these classes by name and
// their groups use the offset counted here.
void DataTablesBuildItemTypeTreasureClasses()
{
    SDATATABLES& tTables = sgtDataTables;
    // The nameless class takes index 0, which the lookups treat as "no class". It must therefore
    // be the very first one appended.
    sAppendClass("");
    sgnTreasureGroupOffset = 0;
    for (int nType = 0; nType < tTables.nItemTypeStats; ++nType)
    {
        if (tTables.ptItemTypeStats[nType].nTreasureClass == 0)
        {
            continue;
        }
        // Counted for each marked type, even one without a code, for which no classes are built.
        ++sgnTreasureGroupOffset;
        const uint32_t dwCode = PaluGetLinkCode(tTables.hItemTypeStatsLink, nType);
        for (int nLevel = AUTO_CLASS_STEP; nLevel <= AUTO_CLASS_LAST_LEVEL; nLevel += AUTO_CLASS_STEP)
        {
            if (dwCode != 0)
            {
                sBuildAutoClass(nType, sCodeText(dwCode), nLevel);
            }
        }
    }
}

// Reads the text table and appends a class for each row. The raw rows are only a source: the
// classes get their own entries, so the rows are freed at the end.
void DataTablesLoadTreasureClasses(void* pArchive)
{
    using ROW = STREASURECLASSTXT;
    SCOLUMNLIST<ROW> tColumns;
    tColumns.Add("treasure class", FIELDTYPE_STRING, &ROW::szName, TREASURE_CLASS_NAME_SIZE)
        .Add("group", FIELDTYPE_INT16, &ROW::nGroup)
        .Add("level", FIELDTYPE_INT16, &ROW::nLevel)
        .Add("picks", FIELDTYPE_INT32, &ROW::nPicks)
        .Add("unique", FIELDTYPE_INT16, &ROW::nUnique)
        .Add("set", FIELDTYPE_INT16, &ROW::nSet)
        .Add("rare", FIELDTYPE_INT16, &ROW::nRare)
        .Add("magic", FIELDTYPE_INT16, &ROW::nMagic)
        .Add("nodrop", FIELDTYPE_INT32, &ROW::nNoDrop)
        .Numbered("item%d", FIELDTYPE_STRING, &ROW::szItem, 1, TREASURE_CLASS_ITEM_SIZE)
        .Numbered("prob%d", FIELDTYPE_INT32, &ROW::nProb);
    int nRows = 0;
    STREASURECLASSTXT* ptRows = nullptr;
    DataTablesLoadRows(pArchive, sgcszTreasureTable, tColumns, ptRows, nRows);
    // The first row without a name ends the table, and rows after it are not built.
    for (int nRow = 0; nRow < nRows && ptRows[nRow].szName[0] != '\0'; ++nRow)
    {
        sBuildTableClass(ptRows[nRow], nRow);
    }
    DataTablesFreeRows(ptRows, nRows);
}

// Looks up the chest classes by name, for example "Act 2 (N) Chest B" for difficulty 1, act 1 and
// kind 1, all counted from 0. The stored pointers lead into the class array, so this must run
// after the last append; a later growth could move the array and leave them stale.
void DataTablesBuildChestTreasureClasses()
{
    SDATATABLES& tTables = sgtDataTables;
    const char* const aszDifficulty[NUM_CHEST_DIFFICULTIES] = {"", " (N)", " (H)"};
    const char* const aszKind[NUM_CHEST_KINDS] = {"A", "B", "C"};
    for (int nDifficulty = 0; nDifficulty < NUM_CHEST_DIFFICULTIES; ++nDifficulty)
    {
        for (int nAct = 0; nAct < NUM_ACTS; ++nAct)
        {
            for (int nKind = 0; nKind < NUM_CHEST_KINDS; ++nKind)
            {
                char szName[256];
                std::snprintf(szName, sizeof(szName), "Act %d%s Chest %s", nAct + 1,
                              aszDifficulty[nDifficulty], aszKind[nKind]);
                // Kind varies fastest, then act, then difficulty. The chest getter uses the same
                // formula, so the two must change together.
                tTables.anTreasureClassIndex[NUM_CHEST_KINDS * (NUM_ACTS * nDifficulty + nAct) + nKind] =
                    DataTablesGetTreasureClassByName(szName);
            }
        }
    }
    // Entries keep class indexes in 16 bits, so the number of classes has to stay within that
    // range.
    if (!(tTables.nTreasureClassExTbl < USHRT_MAX))
    {
        PaluAssertFail("sgtDataTables.nTreasureClassExTbl < USHRT_MAX", __FILE__, __LINE__);
    }
}

// The order is fixed: the link table must exist before the first append, the automatic classes
// before the rows that name them, and the whole array before the chest pointers.
void DataTablesLoadAllTreasureClasses(void* pArchive)
{
    sgtDataTables.hTreasureClassLink = PaluCreateLinkTable(__FILE__, __LINE__);
    DataTablesBuildItemTypeTreasureClasses();
    DataTablesLoadTreasureClasses(pArchive);
    DataTablesBuildChestTreasureClasses();
}

void DataTablesFreeTreasureClasses()
{
    SDATATABLES& tTables = sgtDataTables;
    PaluFreeLinkTable(tTables.hTreasureClassLink);
    tTables.hTreasureClassLink = nullptr;
    // The entry arrays are separate allocations reached only through the classes, so they go
    // before the class array.
    for (int nClass = 0; nClass < tTables.nTreasureClassExTbl; ++nClass)
    {
        PaluFreePoolMemory(nullptr, tTables.ptTreasureClassEx[nClass].ptEntries, __FILE__, __LINE__);
    }
    PaluFreePoolMemory(nullptr, tTables.ptTreasureClassEx, __FILE__, __LINE__);
    tTables.ptTreasureClassEx = nullptr;
    tTables.nTreasureClassExTbl = 0;
    // The chest pointers led into the array just freed and are cleared with it.
    std::fill(std::begin(tTables.anTreasureClassIndex), std::end(tTables.anTreasureClassIndex), nullptr);
    sgnTreasureGroupOffset = 0;
}

// Gives null for a null name or while no link table exists; otherwise the link index selects the
// row.
STREASURECLASSEX* DataTablesGetTreasureClassByName(const char* szName)
{
    const SDATATABLES& tTables = sgtDataTables;
    if (szName == nullptr || tTables.hTreasureClassLink == nullptr)
    {
        return nullptr;
    }
    const int nClass = PaluFindLinkName(tTables.hTreasureClassLink, szName, 0);
    return DataTablesGetRow(tTables.ptTreasureClassEx, tTables.nTreasureClassExTbl, nClass);
}

// Returns the class at nIndex, or a later class of the same group that suits nLevel. Gives null
// for index 0, an index past the end or an unloaded table.
STREASURECLASSEX* DataTablesGetTreasureClassEx(int nIndex, int nLevel)
{
    const SDATATABLES& tTables = sgtDataTables;
    // Entries store the index as a signed 16-bit number. The mask restores large ones: class 40000
    // is stored as -25536 and comes back as 40000.
    const int nClass = nIndex & 0xFFFF;
    if (nClass == 0 || nClass >= tTables.nTreasureClassExTbl || tTables.ptTreasureClassEx == nullptr)
    {
        return nullptr;
    }
    const STREASURECLASSEX* ptClasses = tTables.ptTreasureClassEx;
    int nReached = nClass;
    // Climbs only within a run of neighbouring classes of one group, and stops at the first whose
    // level is too high, so a group's rows must be adjacent and in rising level order. With levels
    // 10, 20 and 30 and nLevel 25, the first class leads to the second. A level of zero or less,
    // or group 0, keeps the starting class, as does a starting level already above nLevel.
    if (nLevel > 0 && ptClasses[nClass].nGroup != 0)
    {
        while (nReached + 1 < tTables.nTreasureClassExTbl &&
               ptClasses[nReached + 1].nGroup == ptClasses[nClass].nGroup &&
               ptClasses[nReached + 1].nLevel <= nLevel)
        {
            ++nReached;
        }
    }
    return &tTables.ptTreasureClassEx[nReached];
}

// Values out of range are clamped to the nearest valid one instead of being refused, so an act
// beyond the last uses the last act's chests.
STREASURECLASSEX* DataTablesGetChestTreasureClass(int nDifficulty, int nAct, int nKind)
{
    nDifficulty = std::clamp(nDifficulty, 0, NUM_CHEST_DIFFICULTIES - 1);
    nAct = std::clamp(nAct, 0, NUM_ACTS - 1);
    nKind = std::clamp(nKind, 0, NUM_CHEST_KINDS - 1);
    return sgtDataTables.anTreasureClassIndex[NUM_CHEST_KINDS * (NUM_ACTS * nDifficulty + nAct) + nKind];
}

// Raises a warning on each call and answers 0.
int DataTablesNotInExpansion()
{
    PaluAssertWarn("should never call this function in expansion", __FILE__, __LINE__);
    return 0;
}

void DataTablesLoadMonItemPercent(void* pArchive)
{
    using ROW = SMONITEMPERCENT;
    SCOLUMNLIST<ROW> tColumns;
    tColumns.Add("HeartPercent", FIELDTYPE_INT8, &ROW::nHeartPercent)
        .Add("BodyPartPercent", FIELDTYPE_INT8, &ROW::nBodyPartPercent)
        .Add("TreasureClassPercent", FIELDTYPE_INT8, &ROW::nTreasureClassPercent)
        .Add("ComponentPercent", FIELDTYPE_INT8, &ROW::nComponentPercent);
    DataTablesLoadRows(pArchive, "monitempercent", tColumns, sgtMonItemPercentDataTblDesc.ptPercent,
                       sgtMonItemPercentDataTblDesc.nPercent);
}

void DataTablesFreeMonItemPercent()
{
    DataTablesFreeRows(sgtMonItemPercentDataTblDesc.ptPercent, sgtMonItemPercentDataTblDesc.nPercent);
}

SMONITEMPERCENTDATATBLDESC* DataTablesGetMonItemPercentDesc()
{
    return &sgtMonItemPercentDataTblDesc;
}

// A missing table asserts, while the index is left to the shared row lookup.
SMONITEMPERCENT* DataTablesGetMonItemPercent(int nIndex)
{
    const SMONITEMPERCENTDATATBLDESC& tDesc = sgtMonItemPercentDataTblDesc;
    if (tDesc.ptPercent == nullptr)
    {
        PaluAssertFail("sgtMonItemPercentDataTblDesc.ptPercent", __FILE__, __LINE__);
    }
    return DataTablesGetRow(tDesc.ptPercent, tDesc.nPercent, nIndex);
}
