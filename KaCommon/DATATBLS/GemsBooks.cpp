// The gems, books, qualityitems and lowqualityitems tables, each kept in a
// descriptor record of its own with a row accessor.
#include "KaCommon/DATATBLS/GemsBooks.h"

#include "KaCommon/DATATBLS/Items.h"

namespace
{

// Each record holds a row pointer and a count. They start out empty, and a count of 0 makes the
// row accessors answer null until the table is loaded.
SGEMITEMMODSDESC sgtGemItemModsDataTblDesc{};
SBOOKITEMMODSDESC sgtBookItemModsDataTblDesc{};
SHIQUALITYITEMMODSDESC sgtHiqualityItemModsDataTblDesc{};
SLOWQUALITYITEMMODSDESC sgtLowQualityItemModsDataTblDesc{};

// The characters of a gem's code that name its text: at most three, ending at
// the first blank.
constexpr int GEM_CODE_KEY_LENGTH = 3;

// The gem property entries in memory order: weapon, helm, shield mods 1..3.
const char* const sgcszGemModLabels[NUM_GEM_TYPES * GEM_PROPERTIES_PER_TYPE] = {
    "weaponmod1", "weaponmod2", "weaponmod3", "helmmod1",  "helmmod2",
    "helmmod3",   "shieldmod1", "shieldmod2", "shieldmod3"};

const char* const sgcszQualityKindColumns[] = {"armor", "weapon", "shield", "scepter", "wand",
                                               "staff", "bow",    "boots",  "gloves",  "belt"};

// The code column is looked up through the base items' link and kept as a row index, which
// sGemBaseItem later turns into the item. The property columns get their names by putting each
// label into the four patterns: "weaponmod1" gives "weaponmod1code", "weaponmod1param",
// "weaponmod1min" and "weaponmod1max".
void sAddGemColumns(SCOLUMNLIST<SGEMITEMMODS>& tColumns)
{
    tColumns.Text("name", &SGEMITEMMODS::szName)
        .Text("letter", &SGEMITEMMODS::szLetter)
        .Link("code", FIELDTYPE_CODE_LOOKUP32, &SGEMITEMMODS::nItemIndex, &sgtDataTables.hItemStatsLink)
        .Add("nummods", FIELDTYPE_INT8, &SGEMITEMMODS::nNumMods)
        .Add("transform", FIELDTYPE_INT8, &SGEMITEMMODS::nTransform)
        .Group(&SGEMITEMMODS::tMods, DataTablesPropertyColumns("%scode", "%sparam", "%smin", "%smax"),
               sgcszGemModLabels);
}

// The name column passes through a callback that turns its string key into an id, so wName holds a
// number and no text has to be terminated or resolved after the load. Both skill columns are
// looked up by name through the same skill link.
void sAddBookColumns(SCOLUMNLIST<SBOOKITEMMODS>& tColumns)
{
    SDATATABLES& tTables = sgtDataTables;
    tColumns.Callback("name", FIELDTYPE_STRING_KEY, &SBOOKITEMMODS::wName, &sDataTablesStringKeyToId)
        .Add("spellicon", FIELDTYPE_INT8, &SBOOKITEMMODS::nSpellIcon)
        .Add("pSpell", FIELDTYPE_INT32, &SBOOKITEMMODS::nSpell)
        .Link("scrollskill", FIELDTYPE_NAME_LOOKUP32, &SBOOKITEMMODS::nScrollSkill, &tTables.hSkillStatsLink)
        .Link("bookskill", FIELDTYPE_NAME_LOOKUP32, &SBOOKITEMMODS::nBookSkill, &tTables.hSkillStatsLink)
        .Add("basecost", FIELDTYPE_INT32, &SBOOKITEMMODS::nBaseCost)
        .Add("costpercharge", FIELDTYPE_INT32, &SBOOKITEMMODS::nCostPerCharge)
        .Add("scrollspellcode", FIELDTYPE_CODE, &SBOOKITEMMODS::dwScrollSpellCode)
        .Add("bookspellcode", FIELDTYPE_CODE, &SBOOKITEMMODS::dwBookSpellCode);
}

// The two effect columns are read as plain text here; DataTablesLoadQualityItems turns them into
// string ids once the rows are in memory.
void sAddQualityItemColumns(SCOLUMNLIST<SHIQUALITYITEMMODS>& tColumns)
{
    tColumns.Named(sgcszQualityKindColumns, FIELDTYPE_INT8, &SHIQUALITYITEMMODS::nKinds)
        .Add("nummods", FIELDTYPE_INT8, &SHIQUALITYITEMMODS::nNumMods)
        .Group(&SHIQUALITYITEMMODS::tMods,
               DataTablesPropertyColumns("mod%scode", "mod%sparam", "mod%smin", "mod%smax", true))
        .Text("effect1", &SHIQUALITYITEMMODS::szEffect1)
        .Text("effect2", &SHIQUALITYITEMMODS::szEffect2);
}

// Loads one table into a descriptor record through its column adder.
template <typename DESC, typename ROW>
void sLoadInto(void* pArchive, const char* szTable, void (*pfnAddColumns)(SCOLUMNLIST<ROW>&), DESC& tDesc)
{
    // The column list is needed just for this load, and it must be filled before
    // DataTablesLoadRows reads the table by it. The rows and their count then go straight into the
    // descriptor record.
    SCOLUMNLIST<ROW> tColumns;
    pfnAddColumns(tColumns);
    DataTablesLoadRows(pArchive, szTable, tColumns, tDesc.ptItemMods, tDesc.nCount);
}

// The shared rule of the four row accessors: out of range gives null, absent
// rows are an error of the caller's set-up.
template <typename DESC>
auto sGetRow(const DESC& tDesc, int nRow, const char* szAssertion, int nLine) -> decltype(tDesc.ptItemMods)
{
    // The range test comes first, so a table that was not loaded, with its count at 0, answers
    // null and does not reach the assertion. That is left for a count above 0 without rows.
    if (nRow < 0 || nRow >= tDesc.nCount)
    {
        return nullptr;
    }
    if (tDesc.ptItemMods == nullptr)
    {
        // The text and line come from the accessor that was called, so that the report names its
        // record and not this shared template.
        PaluAssertFail(szAssertion, __FILE__, nLine);
    }
    // The pointer leads into the table itself, so changes made through it are seen by later
    // callers.
    return &tDesc.ptItemMods[nRow];
}

// The string key of a base item's code: its first three characters, a blank
// ending the text early.
void sGemCodeKey(uint32_t dwCode, char (&szKey)[GEM_CODE_KEY_LENGTH + 1])
{
    // The code packs its characters with the first in the lowest byte. 0x20206261 gives 'a'
    // (0x61), then 'b' (0x62), then a blank, so the key is "ab". The fourth byte is never read.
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
    // nLength is at most 3 here, which is the last place of the four-character buffer. A code
    // starting with a blank gives an empty key.
    szKey[nLength] = '\0';
}

// The base item row that a gem names, or null (also while the base items are
// not loaded).
SITEMSTATS* sGemBaseItem(const SGEMITEMMODS& tGem)
{
    // A negative index means that the gem names no base item. Testing the item rows first keeps
    // DataTablesGetItemStats from being called before they are loaded.
    if (sgtItemStatsDataTblDesc.ptItemStats == nullptr || tGem.nItemIndex < 0)
    {
        return nullptr;
    }
    return DataTablesGetItemStats(tGem.nItemIndex);
}

} // namespace

// The base items should be loaded before this runs: without them the gems still load, but their
// code string ids stay 0 and no item is pointed back at its gem.
void DataTablesLoadGems(void* pArchive)
{
    sLoadInto(pArchive, "gems", &sAddGemColumns, sgtGemItemModsDataTblDesc);

    const int nGems = sgtGemItemModsDataTblDesc.nCount;
    for (int nGem = 0; nGem < nGems; ++nGem)
    {
        SGEMITEMMODS& tGem = sgtGemItemModsDataTblDesc.ptItemMods[nGem];
        // The texts are terminated in place, in the fixed fields of the row.
        DataTablesTerminateText(tGem.szName);
        DataTablesTerminateText(tGem.szLetter);
        // This value stays for a gem without a base item; the id is replaced below when there is
        // one.
        tGem.wCodeStringId = 0;
        if (const SITEMSTATS* ptItem = sGemBaseItem(tGem))
        {
            char szKey[GEM_CODE_KEY_LENGTH + 1];
            // The key comes from the base item's own code, since the gem row keeps the item's
            // index and not the code's characters.
            sGemCodeKey(ptItem->dwCode, szKey);
            tGem.wCodeStringId = DataTablesGetStringId16(szKey);
        }
    }
    // A later gem row naming the same base item wins.
    for (int nGem = 0; nGem < nGems; ++nGem)
    {
        // This pass writes into the base items' table, giving each named item the row of its gem.
        // If gem rows 2 and 5 both name item 40, its nGemOffset is first 2 and then 5. Items that
        // no gem names are left as they are.
        if (SITEMSTATS* ptItem = sGemBaseItem(sgtGemItemModsDataTblDesc.ptItemMods[nGem]))
        {
            ptItem->nGemOffset = nGem;
        }
    }
}

void DataTablesLoadBooks(void* pArchive)
{
    sLoadInto(pArchive, "books", &sAddBookColumns, sgtBookItemModsDataTblDesc);
}

// The effect texts serve as string keys, so they must be terminated before they are looked up; the
// ids are kept in the row beside the texts.
void DataTablesLoadQualityItems(void* pArchive)
{
    sLoadInto(pArchive, "qualityitems", &sAddQualityItemColumns, sgtHiqualityItemModsDataTblDesc);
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
    // With a single column to read, the list is built here rather than by a column adder.
    SCOLUMNLIST<SLOWQUALITYITEMMODS> tColumns;
    tColumns.Text("Name", &SLOWQUALITYITEMMODS::szName);
    DataTablesLoadRows(pArchive, "lowqualityitems", tColumns, sgtLowQualityItemModsDataTblDesc.ptItemMods,
                       sgtLowQualityItemModsDataTblDesc.nCount);
    for (int nRow = 0; nRow < sgtLowQualityItemModsDataTblDesc.nCount; ++nRow)
    {
        SLOWQUALITYITEMMODS& tRow = sgtLowQualityItemModsDataTblDesc.ptItemMods[nRow];
        DataTablesTerminateText(tRow.szName);
        // The name is both kept as text and used as the key of its string id, so it has to be
        // terminated first.
        tRow.wStringId = DataTablesGetStringId16(tRow.szName);
    }
}

// The accessors hand out pointers into these rows, so a pointer from DataTablesGetGemMods must not
// be used after this call. The same holds for the three other tables and their free functions.
void DataTablesFreeGems()
{
    DataTablesFreeRows(sgtGemItemModsDataTblDesc.ptItemMods, sgtGemItemModsDataTblDesc.nCount);
}

void DataTablesFreeBooks()
{
    DataTablesFreeRows(sgtBookItemModsDataTblDesc.ptItemMods, sgtBookItemModsDataTblDesc.nCount);
}

void DataTablesFreeQualityItems()
{
    DataTablesFreeRows(sgtHiqualityItemModsDataTblDesc.ptItemMods, sgtHiqualityItemModsDataTblDesc.nCount);
}

void DataTablesFreeLowQualityItems()
{
    DataTablesFreeRows(sgtLowQualityItemModsDataTblDesc.ptItemMods, sgtLowQualityItemModsDataTblDesc.nCount);
}

// Answers the address of the static record, which exists whether or not the table is loaded. The
// caller does not own it and must check the count before reading rows through it.
SGEMITEMMODSDESC* DataTablesGetGemsDesc()
{
    return &sgtGemItemModsDataTblDesc;
}

// Takes the same row number that DataTablesLoadGems stores in a base item's nGemOffset, and
// answers null when it is negative or not below the count.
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

// The texts and both effect ids of the row are ready for use, as they are completed during the
// load.
SHIQUALITYITEMMODS* DataTablesGetQualityItemMod(int nRow)
{
    return sGetRow(sgtHiqualityItemModsDataTblDesc, nRow, "sgtHiqualityItemModsDataTblDesc.ptItemMods",
                   __LINE__);
}

SLOWQUALITYITEMMODSDESC* DataTablesGetLowQualityDesc()
{
    return &sgtLowQualityItemModsDataTblDesc;
}

// Rows are numbered from 0 in the order in which they lie in memory; with a count of 4, rows 0 to
// 3 are answered and row 4 gives null.
SLOWQUALITYITEMMODS* DataTablesGetLowQualityMod(int nRow)
{
    return sGetRow(sgtLowQualityItemModsDataTblDesc, nRow, "sgtLowQualityItemModsDataTblDesc.ptItemMods",
                   __LINE__);
}
