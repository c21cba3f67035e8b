// Magic and rare affixes: each list is loaded table by table with one column
// list, then copied into one block in table order, so that an affix number is
// simply a position in the block.
#include "KaCommon/DATATBLS/Affixes.h"

#include <iterator>

// Holds the two joined affix lists in global descriptors that the load functions fill, the getters
// read and the free functions reset. Loading binds column names to row fields, joins the tables
// into one block, resolves the names to string ids and then turns the first row of each table into
// a sub-list pointer. Those pointers lead into the joined block and own nothing, so they are valid
// only until the list is freed. A getter takes a 1-based affix number and answers the row one
// position lower.
SMAGICITEMMODSDATATBLDESC sgtMagicItemModsDataTblDesc = {};
SRAREITEMMODSDATATBLDESC sgtRareItemModsDataTblDesc = {};

namespace
{

// The order here decides both the affix numbers and which anFirst entry belongs to which sub-list
// pointer, so changing it means changing the load function and renumbers the affixes.
const char* const sgcszMagicTables[] = {"magicsuffix", "magicprefix", "automagic"};
const char* const sgcszRareTables[] = {"raresuffix", "rareprefix"};

// The string id has no column of its own, here or in the rare list: sLoadAffixes derives it from
// the name.
void sAddMagicColumns(SCOLUMNLIST<SMAGICITEMMODS>& tColumns)
{
    SDATATABLES& tTables = sgtDataTables;
    tColumns.Text("name", &SMAGICITEMMODS::szName)
        .Add("version", FIELDTYPE_INT16, &SMAGICITEMMODS::nVersion)
        .Group(&SMAGICITEMMODS::tMods,
               DataTablesPropertyColumns("mod%scode", "mod%sparam", "mod%smin", "mod%smax"))
        .Add("spawnable", FIELDTYPE_INT8, &SMAGICITEMMODS::nSpawnable)
        .Link("transformcolor", FIELDTYPE_CODE_LOOKUP8, &SMAGICITEMMODS::nTransformColor,
              &tTables.hColorsLink)
        .Add("level", FIELDTYPE_INT32, &SMAGICITEMMODS::nLevel)
        .Add("group", FIELDTYPE_INT32, &SMAGICITEMMODS::nGroup)
        .Add("maxlevel", FIELDTYPE_INT32, &SMAGICITEMMODS::nMaxLevel)
        .Add("rare", FIELDTYPE_INT8, &SMAGICITEMMODS::nRare)
        .Add("levelreq", FIELDTYPE_INT8, &SMAGICITEMMODS::nLevelReq)
        .Link("classspecific", FIELDTYPE_CODE_LOOKUP8, &SMAGICITEMMODS::nClassSpecific,
              &tTables.hPlayerClassLink)
        .Link("class", FIELDTYPE_CODE_LOOKUP8, &SMAGICITEMMODS::nClass, &tTables.hPlayerClassLink)
        .Add("classlevelreq", FIELDTYPE_INT8, &SMAGICITEMMODS::nClassLevelReq)
        .NumberedLink("itype%d", FIELDTYPE_CODE_LOOKUP16, &SMAGICITEMMODS::nIType,
                      &tTables.hItemTypeStatsLink)
        .NumberedLink("etype%d", FIELDTYPE_CODE_LOOKUP16, &SMAGICITEMMODS::nEType,
                      &tTables.hItemTypeStatsLink)
        .Add("frequency", FIELDTYPE_INT8, &SMAGICITEMMODS::nFrequency)
        .Add("divide", FIELDTYPE_INT32, &SMAGICITEMMODS::nDivide)
        .Add("multiply", FIELDTYPE_INT32, &SMAGICITEMMODS::nMultiply)
        .Add("add", FIELDTYPE_INT32, &SMAGICITEMMODS::nAdd);
}

// A separate list is needed because the rare row has its own layout, with four excluded item types
// where the magic row has five.
void sAddRareColumns(SCOLUMNLIST<SRAREITEMMODS>& tColumns)
{
    SDATATABLES& tTables = sgtDataTables;
    tColumns.Add("version", FIELDTYPE_INT16, &SRAREITEMMODS::nVersion)
        .NumberedLink("itype%d", FIELDTYPE_CODE_LOOKUP16, &SRAREITEMMODS::nIType, &tTables.hItemTypeStatsLink)
        .NumberedLink("etype%d", FIELDTYPE_CODE_LOOKUP16, &SRAREITEMMODS::nEType, &tTables.hItemTypeStatsLink)
        .Text("name", &SRAREITEMMODS::szName);
}

// Loads the tables of a list in order into one joined block (see
// DataTablesLoadJoinedRows); each row's name is ended inside its field and
// resolved to its string id.
template <typename ROW, size_t TABLES>
void sLoadAffixes(void* pArchive, const char* const (&aszTables)[TABLES], SCOLUMNLIST<ROW>& tColumns,
                  ROW*& ptRows, int32_t& nRows, int32_t (&anFirst)[TABLES])
{
    // The row pointer and count are references into the descriptor, so the join fills the global
    // list directly and the loop below already sees the final count.
    DataTablesLoadJoinedRows(pArchive, aszTables, tColumns, ptRows, nRows, anFirst);
    for (int32_t nRow = 0; nRow < nRows; ++nRow)
    {
        // The name is ended before the lookup because a name filling all 32 bytes would otherwise
        // run on into the field behind it, which in a magic row is the string id itself.
        DataTablesTerminateText(ptRows[nRow].szName);
        ptRows[nRow].wStringId = DataTablesGetStringId16(ptRows[nRow].szName);
    }
}

// Frees a joined list and clears its descriptor.
template <typename DESC> void sFreeAffixes(DESC& tDesc)
{
    // The block goes first, since the reset drops the pointer to it. The reset also clears the
    // sub-list pointers, which would otherwise still point into freed rows, and sets the count to
    // 0.
    DataTablesFreeBlock(tDesc.ptItemMods);
    tDesc = DESC{};
}

} // namespace

void DataTablesLoadMagicAffixes(void* pArchive)
{
    SCOLUMNLIST<SMAGICITEMMODS> tColumns;
    sAddMagicColumns(tColumns);
    int32_t anFirst[std::size(sgcszMagicTables)] = {};
    SMAGICITEMMODSDATATBLDESC& tDesc = sgtMagicItemModsDataTblDesc;
    sLoadAffixes(pArchive, sgcszMagicTables, tColumns, tDesc.ptItemMods, tDesc.nItemMods, anFirst);
    // With 700 suffixes and 600 prefixes the starts are 0, 700 and 1300: the first prefix is row
    // 700, which is affix number 701, and the first automatic affix is number 1301.
    tDesc.ptSuffix = tDesc.ptItemMods + anFirst[0];
    tDesc.ptPrefix = tDesc.ptItemMods + anFirst[1];
    tDesc.ptAutoMagic = tDesc.ptItemMods + anFirst[2];
}

void DataTablesLoadRareAffixes(void* pArchive)
{
    SCOLUMNLIST<SRAREITEMMODS> tColumns;
    sAddRareColumns(tColumns);
    int32_t anFirst[std::size(sgcszRareTables)] = {};
    SRAREITEMMODSDATATBLDESC& tDesc = sgtRareItemModsDataTblDesc;
    sLoadAffixes(pArchive, sgcszRareTables, tColumns, tDesc.ptItemMods, tDesc.nItemMods, anFirst);
    tDesc.ptSuffix = tDesc.ptItemMods + anFirst[0];
    tDesc.ptPrefix = tDesc.ptItemMods + anFirst[1];
}

void DataTablesFreeMagicAffixes()
{
    sFreeAffixes(sgtMagicItemModsDataTblDesc);
}

void DataTablesFreeRareAffixes()
{
    sFreeAffixes(sgtRareItemModsDataTblDesc);
}

// The descriptor's address stays the same across loads, but the row pointers read from it do not
// outlive DataTablesFreeMagicAffixes.
SMAGICITEMMODSDATATBLDESC* DataTablesGetMagicAffixDesc()
{
    return &sgtMagicItemModsDataTblDesc;
}

const SMAGICITEMMODS* DataTablesGetMagicAffix(int nAffix)
{
    PALU_ASSERT(sgtMagicItemModsDataTblDesc.ptItemMods);
    // Number 1 is row 0 and the number equal to the count is the last row, hence the inclusive
    // upper bound; 0 stands for no affix and gives null.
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
    // The range is tested before the assertion, unlike for magic affixes: with a cleared
    // descriptor the count is 0, so any number gives null and the assertion is not reached.
    if (nAffix <= 0 || nAffix > sgtRareItemModsDataTblDesc.nItemMods)
    {
        return nullptr;
    }
    PALU_ASSERT(sgtRareItemModsDataTblDesc.ptItemMods);
    return &sgtRareItemModsDataTblDesc.ptItemMods[nAffix - 1];
}
