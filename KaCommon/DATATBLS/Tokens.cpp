// The token tables. Players and objects keep their kind and mode rows in one
// block (kinds first), so that a kind index past the kinds reaches the modes;
// monsters have one table, "monmode", read for kinds and modes alike.
#include "KaCommon/DATATBLS/Tokens.h"

#include <cstring>

#include "KaCommon/Monsters/MonsterData.h"

namespace
{

// Loads the graphics token rows of players, monsters, objects, composite components and armor
// types into file-level tables and hands out single rows by index. The load functions fill the
// descriptors and arrays below, the getters read them, and one free function releases them
// together, so the getters are useful only between load and free. Players and objects go through a
// shared path that joins two loaded tables into one block and a shared bounds check on that block.
// Monsters, components and armor types keep their loaded table as it is and check their index in
// their own getter.
STOKENDATATBLDESC sgtPlayerTokenDataTblDesc;
STOKENDATATBLDESC sgtMonsterTokenDataTblDesc;
STOKENDATATBLDESC sgtObjectTokenDataTblDesc;
STOKENSTATS* sgptComponentTokenStats;
int32_t sgnComponentTokenStats;
STOKENSTATS* sgptArmorTokenStats;
int32_t sgnArmorTokenStats;

// The mode columns of "monmode", in mode order.
const char* const sgcszDirColumns[NUM_MONMODES] = {
    "DT_Dir", "NU_Dir", "WL_Dir", "GH_Dir", "A1_Dir", "A2_Dir", "BL_Dir", "SC_Dir",
    "S1_Dir", "S2_Dir", "S3_Dir", "S4_Dir", "DD_Dir", "KB_Dir", "SQ_Dir", "RN_Dir",
};

// Builds the column list that ties table headings to fields. The name takes at most 31 characters
// of its 32-byte field. The direction columns are bound on request only, since "monmode" is the
// one table loaded with them.
SCOLUMNLIST<STOKENSTATS> sTokenColumns(bool bDirections)
{
    SCOLUMNLIST<STOKENSTATS> tColumns;
    tColumns.Add("name", FIELDTYPE_STRING, &STOKENSTATS::szName, TOKEN_NAME_SIZE - 1)
        .Add("token", FIELDTYPE_CODE, &STOKENSTATS::dwToken);
    if (bDirections)
    {
        tColumns.Named(sgcszDirColumns, FIELDTYPE_INT8_ALT, &STOKENSTATS::nDirections);
    }
    return tColumns;
}

// Loads one table with the token columns and returns its rows, writing the row count through
// pnRows. The caller owns the rows and must release them by the route that suits how it keeps
// them.
STOKENSTATS* sLoadTokenTable(void* pArchive, const char* szTable, int32_t* pnRows, bool bDirections = false)
{
    SCOLUMNLIST<STOKENSTATS> tColumns = sTokenColumns(bDirections);
    STOKENSTATS* ptRows = nullptr;
    DataTablesLoadRows(pArchive, szTable, tColumns, ptRows, *pnRows);
    return ptRows;
}

// Loads a kind table and a mode table into one block, kinds first.
void sLoadTokenPair(void* pArchive, const char* szTypes, const char* szModes, STOKENDATATBLDESC* ptDesc)
{
    int32_t nTypes = 0;
    int32_t nModes = 0;
    STOKENSTATS* ptTypes = sLoadTokenTable(pArchive, szTypes, &nTypes);
    STOKENSTATS* ptModes = sLoadTokenTable(pArchive, szModes, &nModes);
    const int32_t nTotal = nTypes + nModes;
    // Room for one row is requested even when both tables are empty, so the block pointer is not
    // null and the getters' checks for a loaded block still pass.
    STOKENSTATS* ptTokenStats = static_cast<STOKENSTATS*>(PaluAllocMemory(
        sizeof(STOKENSTATS) * static_cast<size_t>(nTotal > 0 ? nTotal : 1), __FILE__, __LINE__));
    PALU_ASSERT(ptTokenStats);
    // An empty table is skipped so that its row pointer, which may be null, does not reach memcpy.
    if (nTypes > 0)
    {
        std::memcpy(ptTokenStats, ptTypes, sizeof(STOKENSTATS) * static_cast<size_t>(nTypes));
    }
    if (nModes > 0)
    {
        std::memcpy(ptTokenStats + nTypes, ptModes, sizeof(STOKENSTATS) * static_cast<size_t>(nModes));
    }
    // All three pointers refer to the same block, so it is freed once, through ptTokenStats. With
    // 7 kinds and 16 modes the count is 23 and the mode rows start at row 7.
    ptDesc->nTokenStats = nTotal;
    ptDesc->ptTokenStats = ptTokenStats;
    ptDesc->ptTypeStats = ptTokenStats;
    ptDesc->ptModeStats = ptTokenStats + nTypes;
    // The rows were copied into the joined block, so the two loaded tables are no longer needed.
    DataTablesFreeRows(ptTypes, nTypes);
    DataTablesFreeRows(ptModes, nModes);
}

// The player and object blocks are our own; the monster rows are a loaded table.
void sFreeTokenDesc(STOKENDATATBLDESC* ptDesc, bool bOwnBlock)
{
    if (bOwnBlock)
    {
        PaluFreeMemory(ptDesc->ptTokenStats, __FILE__, __LINE__);
    }
    else
    {
        DataTablesFreeTable(ptDesc->ptTokenStats);
    }
    *ptDesc = STOKENDATATBLDESC{};
}

// A kind index counts from the start of the block, a mode index from the
// first mode row; both stay inside the block.
STOKENSTATS* sGetBlockToken(const STOKENDATATBLDESC& tDesc, int nIndex, int nKind, const char* szTypeAssert,
                            const char* szModeAssert)
{
    // This first test is against kinds and modes together. With 7 kinds and 16 modes, kind index 8
    // passes and gives mode row 1.
    if (nIndex < 0 || nIndex >= tDesc.nTokenStats)
    {
        return nullptr;
    }
    if (nKind == TOKEN_KIND_TYPE)
    {
        if (tDesc.ptTypeStats == nullptr)
        {
            PaluAssertFail(szTypeAssert, __FILE__, __LINE__);
        }
        return tDesc.ptTypeStats + nIndex;
    }
    if (nKind == TOKEN_KIND_MODE)
    {
        if (tDesc.ptModeStats == nullptr)
        {
            PaluAssertFail(szModeAssert, __FILE__, __LINE__);
        }
        // The distance between the two row pointers is the number of kinds, so this leaves the
        // number of modes. In a block of 23 rows with 7 kinds, mode index 16 passes the first test
        // but is refused here, as it would point past the block's end.
        const int32_t nModes =
            tDesc.nTokenStats - static_cast<int32_t>(tDesc.ptModeStats - tDesc.ptTypeStats);
        return nIndex < nModes ? tDesc.ptModeStats + nIndex : nullptr;
    }
    return nullptr;
}

} // namespace

void DataTablesLoadPlayerTokens(void* pArchive)
{
    sLoadTokenPair(pArchive, "plrtype", "plrmode", &sgtPlayerTokenDataTblDesc);
}

void DataTablesLoadMonsterModes(void* pArchive)
{
    // Both row pointers are set to the start of the one table, so a kind lookup and a mode lookup
    // with the same index give the same row.
    STOKENDATATBLDESC& tDesc = sgtMonsterTokenDataTblDesc;
    tDesc.ptTokenStats = sLoadTokenTable(pArchive, "monmode", &tDesc.nTokenStats, true);
    tDesc.ptTypeStats = tDesc.ptTokenStats;
    tDesc.ptModeStats = tDesc.ptTokenStats;
}

void DataTablesLoadObjectTokens(void* pArchive)
{
    sLoadTokenPair(pArchive, "objtype", "objmode", &sgtObjectTokenDataTblDesc);
}

void DataTablesLoadCompositTokens(void* pArchive)
{
    sgptComponentTokenStats = sLoadTokenTable(pArchive, "composit", &sgnComponentTokenStats);
}

void DataTablesLoadArmorTypes(void* pArchive)
{
    sgptArmorTokenStats = sLoadTokenTable(pArchive, "armtype", &sgnArmorTokenStats);
}

// Releases all token tables. The flag must match how each descriptor was filled: true for the
// joined blocks from PaluAllocMemory, false for the monster rows, which came straight from the
// table loader.
void DataTablesFreeTokens()
{
    sFreeTokenDesc(&sgtPlayerTokenDataTblDesc, true);
    sFreeTokenDesc(&sgtMonsterTokenDataTblDesc, false);
    sFreeTokenDesc(&sgtObjectTokenDataTblDesc, true);
    DataTablesFreeRows(sgptComponentTokenStats, sgnComponentTokenStats);
    DataTablesFreeRows(sgptArmorTokenStats, sgnArmorTokenStats);
}

STOKENDATATBLDESC* DataTablesGetPlayerTokenDesc()
{
    return &sgtPlayerTokenDataTblDesc;
}

STOKENDATATBLDESC* DataTablesGetMonsterTokenDesc()
{
    return &sgtMonsterTokenDataTblDesc;
}

STOKENDATATBLDESC* DataTablesGetObjectTokenDesc()
{
    return &sgtObjectTokenDataTblDesc;
}

// Asserts that the block is loaded before looking at the index, so a call before loading fails
// even for an index that would otherwise give null.
STOKENSTATS* DataTablesGetPlayerTokens(int nIndex, int nKind)
{
    if (sgtPlayerTokenDataTblDesc.ptTokenStats == nullptr)
    {
        PaluAssertFail("sgtPlayerTokenDataTblDesc.ptTokenStats", __FILE__, __LINE__);
    }
    return sGetBlockToken(sgtPlayerTokenDataTblDesc, nIndex, nKind,
                          "(sgtPlayerTokenDataTblDesc.ptTypeStats + nIndex)",
                          "(sgtPlayerTokenDataTblDesc.ptModeStats + nIndex)");
}

STOKENSTATS* DataTablesGetMonsterTokens(int nIndex, int nKind)
{
    // Index and kind are tested before the pointers. While nothing is loaded the count is zero, so
    // each index gives null here instead of reaching the asserts.
    const STOKENDATATBLDESC& tDesc = sgtMonsterTokenDataTblDesc;
    if (nIndex < 0 || nIndex >= tDesc.nTokenStats || (nKind != TOKEN_KIND_TYPE && nKind != TOKEN_KIND_MODE))
    {
        return nullptr;
    }
    if (nKind == TOKEN_KIND_TYPE)
    {
        if (tDesc.ptTypeStats == nullptr)
        {
            PaluAssertFail("(sgtMonsterTokenDataTblDesc.ptTypeStats + nIndex)", __FILE__, __LINE__);
        }
        return tDesc.ptTypeStats + nIndex;
    }
    if (tDesc.ptModeStats == nullptr)
    {
        PaluAssertFail("(sgtMonsterTokenDataTblDesc.ptModeStats + nIndex)", __FILE__, __LINE__);
    }
    return tDesc.ptModeStats + nIndex;
}

STOKENSTATS* DataTablesGetObjectTokens(int nIndex, int nKind)
{
    if (sgtObjectTokenDataTblDesc.ptTokenStats == nullptr)
    {
        PaluAssertFail("sgtObjectTokenDataTblDesc.ptTokenStats", __FILE__, __LINE__);
    }
    return sGetBlockToken(sgtObjectTokenDataTblDesc, nIndex, nKind,
                          "(sgtObjectTokenDataTblDesc.ptTypeStats + nIndex)",
                          "(sgtObjectTokenDataTblDesc.ptModeStats + nIndex)");
}

// The index must lie below both the fixed number of components and the rows loaded, so a short
// table gives null for the components it lacks and extra rows are not reachable.
STOKENSTATS* DataTablesGetComponentToken(int eComponent)
{
    if (eComponent < 0 || eComponent >= NUM_COMPONENTS || eComponent >= sgnComponentTokenStats)
    {
        return nullptr;
    }
    if (sgptComponentTokenStats == nullptr)
    {
        PaluAssertFail("(sgptComponentTokenStats + eComponent)", __FILE__, __LINE__);
    }
    return sgptComponentTokenStats + eComponent;
}

STOKENSTATS* DataTablesGetArmorToken(int nIndex)
{
    // With no rows loaded the count is zero and each index gives null; the assert below is reached
    // only if there is a count without rows.
    if (nIndex < 0 || nIndex >= sgnArmorTokenStats)
    {
        return nullptr;
    }
    if (sgptArmorTokenStats == nullptr)
    {
        PaluAssertFail("(sgptArmorTokenStats + nIndex)", __FILE__, __LINE__);
    }
    return sgptArmorTokenStats + nIndex;
}
