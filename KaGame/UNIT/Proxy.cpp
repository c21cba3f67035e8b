// The NPC proxies of a game and the vendor templates of the process.
#include "KaGame/UNIT/Proxy.h"

#include <array>
#include <cstdio>
#include <cstring>

#include "KaCommon/DATATBLS/DataTbls.h"
#include "KaCommon/DATATBLS/Items.h"
#include "KaCommon/DATATBLS/MonStats.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DUNGEON/Dungeon.h"
#include "KaCommon/INVENTORY/Inventory.h"
#include "KaCommon/Monsters/MonsterData.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/INVENTORY/InventoryServices.h"
#include "KaGame/MONSTER/MonsterServices.h"
#include "KaGame/QUESTS/QuestsServices.h"
#include "KaGame/UNIT/Npc.h"
#include "KaGame/UNIT/SUnit.h"

namespace
{

// The town character classes: vendor, act and the extra byte.
struct SNPCSTATIC
{
    int32_t nClass;
    uint8_t bVendor;
    // Counted from 0, in the order of sgcTowns; ProxyRefreshStores compares it with an index into
    // the town arrays.
    uint8_t bAct;
    uint8_t bExtra;
};

// Must match the number of rows: fewer rows would leave zeroed entries that match class 0, and
// more would not compile.
constexpr int NUM_STATIC_NPCS = 43;
constexpr std::array<SNPCSTATIC, NUM_STATIC_NPCS> sgcNpcs = {{
    /* 0 */ {148, 1, 0, 1},
    /* 1 */ {146, 0, 0, 0},
    /* 2 */ {150, 0, 0, 0},
    /* 3 */ {155, 0, 0, 0},
    /* 4 */ {266, 0, 0, 0},
    /* 5 */ {265, 0, 0, 0},
    /* 6 */ {154, 1, 0, 0},
    /* 7 */ {147, 1, 0, 0},
    /* 8 */ {175, 0, 1, 0},
    /* 9 */ {176, 0, 1, 0},
    /* 10 */ {200, 0, 1, 0},
    /* 11 */ {210, 0, 1, 0},
    /* 12 */ {201, 0, 1, 0},
    /* 13 */ {198, 0, 1, 0},
    /* 14 */ {377, 0, 1, 0},
    /* 15 */ {378, 0, 1, 0},
    /* 16 */ {244, 0, 1, 0},
    /* 17 */ {331, 0, 1, 0},
    /* 18 */ {177, 1, 1, 1},
    /* 19 */ {178, 1, 1, 0},
    /* 20 */ {202, 1, 1, 0},
    /* 21 */ {199, 1, 1, 0},
    /* 22 */ {245, 0, 2, 0},
    /* 23 */ {251, 0, 2, 0},
    /* 24 */ {264, 0, 2, 0},
    /* 25 */ {297, 0, 2, 0},
    /* 26 */ {252, 1, 2, 0},
    /* 27 */ {253, 1, 2, 0},
    /* 28 */ {254, 1, 2, 0},
    /* 29 */ {255, 1, 2, 1},
    /* 30 */ {246, 0, 3, 0},
    /* 31 */ {406, 0, 3, 0},
    /* 32 */ {367, 0, 3, 0},
    /* 33 */ {408, 0, 3, 0},
    /* 34 */ {257, 1, 3, 1},
    /* 35 */ {405, 1, 3, 1},
    /* 36 */ {513, 1, 4, 1},
    /* 37 */ {512, 1, 4, 0},
    /* 38 */ {511, 1, 4, 0},
    /* 39 */ {514, 1, 4, 0},
    /* 40 */ {515, 0, 4, 0},
    /* 41 */ {521, 0, 4, 0},
    /* 42 */ {520, 0, 4, 0},
}};

// The vendors: template, both template flags, per-player stores.
struct SNPCVENDOR
{
    int32_t nClass;
    // Serves as the index into sgtTemplates and as the column of the vendor arrays in each item
    // row. Two vendors may share one, as classes 511 and 514 do with 15.
    int32_t nTemplate;
    bool bFlags;
    bool bPerPlayer;
};

constexpr int NUM_VENDORS = 17;
constexpr std::array<SNPCVENDOR, NUM_VENDORS> sgcVendors = {{
    /* 0 */ {148, 0, false, false},
    /* 1 */ {147, 1, true, true},
    /* 2 */ {154, 2, true, false},
    /* 3 */ {178, 3, true, false},
    /* 4 */ {202, 4, false, false},
    /* 5 */ {177, 5, false, false},
    /* 6 */ {253, 6, true, false},
    /* 7 */ {254, 7, false, true},
    /* 8 */ {255, 8, false, false},
    /* 9 */ {199, 9, false, true},
    /* 10 */ {252, 10, true, false},
    /* 11 */ {257, 12, true, false},
    /* 12 */ {405, 13, true, true},
    /* 13 */ {513, 14, false, false},
    /* 14 */ {511, 15, true, false},
    /* 15 */ {514, 15, false, true},
    /* 16 */ {512, 16, true, true},
}};

// Class 514 builds the last template when the templates are made.

constexpr std::array<int32_t, 4> sgcLeaveTowns = {LEVEL_HEARTHOLD, LEVEL_SANDREACH, LEVEL_MOSSPORT,
                                                  LEVEL_ASHEN_GATE};
// The position of a town is its act number, so the order must stay in step with bAct. The shorter
// list above serves ProxyPlayerLeave and has no fifth town.
constexpr std::array<int32_t, 5> sgcTowns = {LEVEL_HEARTHOLD, LEVEL_SANDREACH, LEVEL_MOSSPORT,
                                             LEVEL_ASHEN_GATE, LEVEL_FROSTHOLD};

// What one vendor column sells, split in two: items with stock ranges, and bare codes of permanent
// store items. The arrays come from process memory, and each game copies them into its own.
struct STEMPLATE
{
    // Guards against a second build, which would add to the counts again when vendors share a
    // template.
    bool bBuilt;
    SNPCTEMPLATEITEM* ptItems;
    int32_t nItems;
    uint32_t* pdwCodes;
    int32_t nCodes;
};
// Shared by all games of the process. ProxyBuildTemplates has to fill it before ProxyTableCreate
// copies from it.
std::array<STEMPLATE, MAX_NPC_INVENTORY> sgtTemplates = {};

const SNPCSTATIC* sFindStatic(int32_t nClass)
{
    for (const SNPCSTATIC& tRow : sgcNpcs)
    {
        if (tRow.nClass == nClass)
        {
            return &tRow;
        }
    }
    // An npc class without a row is allowed; its proxy entry then keeps act 0 and is no vendor.
    return nullptr;
}

const SNPCVENDOR* sFindVendor(int32_t nClass)
{
    for (const SNPCVENDOR& tRow : sgcVendors)
    {
        if (tRow.nClass == nClass)
        {
            return &tRow;
        }
    }
    return nullptr;
}

bool sIsNpcRow(int32_t nClass)
{
    const SMONSTERSTATS* ptRow = DataTablesGetMonStats(nClass);
    return ptRow != nullptr && DataTablesMonStatsHasFlag(*ptRow, MONSTATSFLAG_NPC);
}

// Ends in a fatal error, so callers may rely on the limit they have just tested.
[[noreturn]] void sBadNpcData(const char* szWhat, int32_t nValue)
{
    char szMessage[160];
    std::snprintf(szMessage, sizeof(szMessage), "monstats: %s (%d)", szWhat, nValue);
    PaluFatalErrorEx(3, szMessage, __FILE__, __LINE__);
}

// Works in two passes over the item rows: the first counts both kinds of entry, the second fills
// arrays of exactly that size.
void sBuildTemplate(int32_t nTemplate)
{
    STEMPLATE& tTemplate = sgtTemplates[nTemplate];
    if (tTemplate.bBuilt)
    {
        return;
    }
    const SITEMSTATSDATATBLDESC* ptDesc = DataTablesGetItemStatsDesc();
    // A missing item table counts as no rows, which leaves the template empty but marked as built.
    const int32_t nRows = ptDesc != nullptr && ptDesc->ptItemStats != nullptr ? ptDesc->nItemStats : 0;
    // Both passes must use this one test, or the second would write past the arrays. Only the
    // maxima decide: a row whose normal and magic maximum are both 0 is not sold, whatever its
    // minima say.
    const auto fnSells = [&](const SITEMSTATS& tRow)
    {
        return tRow.nSpawnable != 0 &&
               (tRow.anVendorMax[nTemplate] != 0 || tRow.anVendorMagicMax[nTemplate] != 0);
    };
    for (int32_t i = 0; i < nRows; ++i)
    {
        const SITEMSTATS& tRow = ptDesc->ptItemStats[i];
        if (fnSells(tRow))
        {
            // The conditional picks which counter is raised. With five sold rows, two of them
            // permanent, nCodes ends at 2 and nItems at 3.
            ++(tRow.nPermStoreItem != 0 ? tTemplate.nCodes : tTemplate.nItems);
        }
    }
    // With a count of 0 the pointer stays null, which the freeing code tests for.
    if (tTemplate.nItems > 0)
    {
        tTemplate.ptItems = static_cast<SNPCTEMPLATEITEM*>(
            PaluAllocMemory(sizeof(SNPCTEMPLATEITEM) * tTemplate.nItems, __FILE__, __LINE__));
        PALU_ASSERT(tTemplate.ptItems);
    }
    if (tTemplate.nCodes > 0)
    {
        tTemplate.pdwCodes =
            static_cast<uint32_t*>(PaluAllocMemory(sizeof(uint32_t) * tTemplate.nCodes, __FILE__, __LINE__));
        PALU_ASSERT(tTemplate.pdwCodes);
    }
    int32_t nItem = 0;
    int32_t nCode = 0;
    for (int32_t i = 0; i < nRows; ++i)
    {
        const SITEMSTATS& tRow = ptDesc->ptItemStats[i];
        if (!fnSells(tRow))
        {
            continue;
        }
        // Permanent items keep only their code; their ranges and magic level are not copied.
        if (tRow.nPermStoreItem != 0)
        {
            tTemplate.pdwCodes[nCode++] = tRow.dwCode;
            continue;
        }
        SNPCTEMPLATEITEM& tItem = tTemplate.ptItems[nItem++];
        // The byte order is fixed: normal minimum, normal maximum, magic minimum, magic maximum.
        tItem.abVendor[0] = tRow.anVendorMin[nTemplate];
        tItem.abVendor[1] = tRow.anVendorMax[nTemplate];
        tItem.abVendor[2] = tRow.anVendorMagicMin[nTemplate];
        tItem.abVendor[3] = tRow.anVendorMagicMax[nTemplate];
        tItem.dwCode = tRow.dwCode;
        tItem.bMagicLevel = tRow.anVendorMagicLvl[nTemplate];
    }
    tTemplate.bBuilt = true;
}

SNPCPROXYTABLE* sTable(SGAMEDATA* ptGame)
{
    // Null before the table is created and after it is freed; the loops over entries then run zero
    // times.
    return ptGame != nullptr ? static_cast<SNPCPROXYTABLE*>(ptGame->ptNpcProxies) : nullptr;
}

// The block is zeroed byte by byte, so T must be plain data. Callers set only the fields that
// differ from 0 and rely on null links and clear flags.
template <typename T> T* sAllocNode(SGAMEDATA* ptGame)
{
    void* pBlock = SrvAllocGameMemory(ptGame, sizeof(T), __LINE__);
    PALU_ASSERT_TEXT(pBlock != nullptr, "ptNode");
    std::memset(pBlock, 0, sizeof(T));
    return static_cast<T*>(pBlock);
}

SINVENTORY* sNewStore(SGAMEDATA* ptGame)
{
    SINVENTORY* ptStore = INVENTORYAlloc(ptGame->hMemPool, nullptr);
    PALU_ASSERT_TEXT(ptStore != nullptr, "ptInventory");
    return ptStore;
}

// Frees every item of an inventory, then the inventory.
void sFreeStore(SGAMEDATA* ptGame, SINVENTORY* ptStore)
{
    if (ptStore == nullptr)
    {
        return;
    }
    // The item is taken out before it is freed, so the inventory never points at a freed unit and
    // the loop reaches the next one.
    while (HUNIT hItem = INVENTORYGetFirstItem(ptStore))
    {
        INVENTORYRemoveItem(ptStore, hItem);
        SUnitFreeUnit(ptGame, hItem);
    }
    INVENTORYFree(ptStore);
}

// Empties the entry's player stores, its own store and its pending queue, but leaves the player
// records. The entry has no store afterwards: ProxyResetStore makes a new one, while
// ProxyTableFree drops the entry.
void sFreeStoreItems(SGAMEDATA* ptGame, SNPCPROXY* ptEntry)
{
    while (SNPCPLAYERSTORE* ptNode = ptEntry->ptPlayerStores)
    {
        // The node leaves the list before it is freed, so the head stays valid for the next round.
        ptEntry->ptPlayerStores = ptNode->ptNext;
        sFreeStore(ptGame, ptNode->ptInventory);
        SrvFreeGameMemory(ptGame, ptNode, __LINE__);
    }
    sFreeStore(ptGame, ptEntry->ptStore);
    ptEntry->ptStore = nullptr;
    while (SNPCPENDING* ptNode = ptEntry->ptPending)
    {
        ptEntry->ptPending = ptNode->ptNext;
        // Only item nodes hold a unit id in dwValue. A queued refresh stores a plain number there,
        // which must not be looked up as a unit.
        if (ptNode->bIsItem)
        {
            // The item may have gone since it was queued, so it is looked up by id and skipped
            // when not found.
            if (HUNIT hItem = SUnitFindUnit(ptGame, UNIT_ITEM, ptNode->dwValue); hItem != nullptr)
            {
                SUnitFreeUnit(ptGame, hItem);
            }
        }
        SrvFreeGameMemory(ptGame, ptNode, __LINE__);
    }
}

void sFreePlayerRecords(SGAMEDATA* ptGame, SNPCPROXY* ptEntry)
{
    while (SNPCPLAYERRECORD* ptNode = ptEntry->ptPlayerRecords)
    {
        ptEntry->ptPlayerRecords = ptNode->ptNext;
        SrvFreeGameMemory(ptGame, ptNode, __LINE__);
    }
}

// Unlinks and frees the player's store at the entry; answers whether one was.
bool sDropPlayerStore(SGAMEDATA* ptGame, SNPCPROXY* ptEntry, uint32_t dwPlayerId)
{
    for (SNPCPLAYERSTORE** pptLink = &ptEntry->ptPlayerStores; *pptLink != nullptr;
         pptLink = &(*pptLink)->ptNext)
    {
        // The search stops at the first match, and working on the link makes the head need no
        // special case.
        if ((*pptLink)->dwPlayerId == dwPlayerId)
        {
            SNPCPLAYERSTORE* ptNode = *pptLink;
            *pptLink = ptNode->ptNext;
            sFreeStore(ptGame, ptNode->ptInventory);
            SrvFreeGameMemory(ptGame, ptNode, __LINE__);
            return true;
        }
    }
    return false;
}

// Frees only the node of the first match; a player without a record is left alone.
void sDropPlayerRecord(SGAMEDATA* ptGame, SNPCPROXY* ptEntry, uint32_t dwPlayerId)
{
    for (SNPCPLAYERRECORD** pptLink = &ptEntry->ptPlayerRecords; *pptLink != nullptr;
         pptLink = &(*pptLink)->ptNext)
    {
        if ((*pptLink)->dwPlayerId == dwPlayerId)
        {
            SNPCPLAYERRECORD* ptNode = *pptLink;
            *pptLink = ptNode->ptNext;
            SrvFreeGameMemory(ptGame, ptNode, __LINE__);
            return;
        }
    }
}

// Carries the question into the iteration callback and the count back out through its single data
// pointer.
struct SLEVELCOUNT
{
    int32_t nLevel;
    HUNIT hExcept;
    int32_t nCount;
};

// The live players standing in a level, one player left out.
int32_t sCountPlayersInLevel(SGAMEDATA* ptGame, int32_t nLevel, HUNIT hExcept)
{
    SLEVELCOUNT tCount{nLevel, hExcept, 0};
    SUnitIterateLivePlayers(
        ptGame,
        [](SGAMEDATA*, HUNIT hPlayer, void* pData)
        {
            auto* ptCount = static_cast<SLEVELCOUNT*>(pData);
            const HROOM hRoom = UnitGetRoom(hPlayer);
            // A player without a room stands in no level and is not counted. A null hExcept leaves
            // nobody out.
            if (hPlayer != ptCount->hExcept && hRoom != nullptr &&
                static_cast<int32_t>(DungeonGetRoomLevelId(hRoom)) == ptCount->nLevel)
            {
                ++ptCount->nCount;
            }
        },
        &tCount);
    return tCount.nCount;
}

// Turns a town level into its act number, or -1 for any level not in the list. The size is a
// parameter so that both town arrays fit.
template <size_t N> int32_t sTownAct(const std::array<int32_t, N>& tTowns, int32_t nLevel)
{
    for (size_t i = 0; i < N; ++i)
    {
        if (tTowns[i] == nLevel)
        {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

} // namespace

void ProxyBuildTemplates()
{
    int32_t nNpcRows = 0;
    for (int32_t nClass = 0; nClass < sgtDataTables.nMonsterStats; ++nClass)
    {
        if (!sIsNpcRow(nClass))
        {
            continue;
        }
        // Counted before the vendor test, because every npc row takes a slot in the game's table,
        // vendor or not. ProxyTableCreate relies on this limit.
        if (++nNpcRows > MAX_NPC)
        {
            sBadNpcData("more than 64 rows carry the npc flag", nNpcRows);
        }
        const SNPCVENDOR* ptVendor = sFindVendor(nClass);
        if (ptVendor == nullptr)
        {
            continue;
        }
        const int32_t nTemplate = nClass == MONSTER_PEDDLER ? MAX_NPC_INVENTORY - 1 : ptVendor->nTemplate;
        // The range is checked before sBuildTemplate uses the number as an array index.
        if (nTemplate < 0 || nTemplate >= MAX_NPC_INVENTORY)
        {
            sBadNpcData("vendor template index above 16", nTemplate);
        }
        sBuildTemplate(nTemplate);
    }
}

void ProxyFreeTemplates()
{
    for (STEMPLATE& tTemplate : sgtTemplates)
    {
        if (tTemplate.ptItems != nullptr)
        {
            PaluFreeMemory(tTemplate.ptItems, __FILE__, __LINE__);
        }
        if (tTemplate.pdwCodes != nullptr)
        {
            PaluFreeMemory(tTemplate.pdwCodes, __FILE__, __LINE__);
        }
        // Clears the pointers, counts and built mark together, so the templates can be built again
        // and a second free does nothing. Running games keep their own copies.
        tTemplate = {};
    }
}

const SNPCTEMPLATEITEM* ProxyGetTemplate(int32_t nTemplate, int32_t* pnItems, const uint32_t** ppdwCodes,
                                         int32_t* pnCodes)
{
    // All three outputs are written even for a bad index, so the caller must pass valid pointers
    // for them.
    if (nTemplate < 0 || nTemplate >= MAX_NPC_INVENTORY)
    {
        *pnItems = 0;
        *ppdwCodes = nullptr;
        *pnCodes = 0;
        return nullptr;
    }
    const STEMPLATE& tTemplate = sgtTemplates[nTemplate];
    *pnItems = tTemplate.nItems;
    *ppdwCodes = tTemplate.pdwCodes;
    *pnCodes = tTemplate.nCodes;
    // The arrays still belong to the template and last until ProxyFreeTemplates. Null is also the
    // answer for a template that holds only codes, so the counts decide.
    return tTemplate.ptItems;
}

void ProxyTableCreate(SGAMEDATA* ptGame)
{
    // One block holds room for the full MAX_NPC entries, however many are used. Zeroing it makes
    // each list empty and each flag clear until set.
    auto* ptEntries =
        static_cast<SNPCPROXY*>(SrvAllocGameMemory(ptGame, sizeof(SNPCPROXY) * MAX_NPC, __LINE__));
    PALU_ASSERT_TEXT(ptEntries != nullptr, "ptEntries");
    std::memset(ptEntries, 0, sizeof(SNPCPROXY) * MAX_NPC);
    SNPCPROXYTABLE* ptTable = sAllocNode<SNPCPROXYTABLE>(ptGame);
    ptTable->ptEntries = ptEntries;
    // The default must come first, because the next line keeps its high half and replaces the rest
    // with a number drawn from the game seed.
    SeedInitDefault(&ptTable->tSeed);
    SeedSet(&ptTable->tSeed, SeedNextRandom(&ptGame->tGameSeed), SeedGetHigh(&ptTable->tSeed));
    ptGame->ptNpcProxies = ptTable;

    int32_t nIndex = 0;
    // The rows are walked in place: a game looks at every row of the table.
    const SMONSTERSTATS* ptRows = sgtDataTables.ptMonsterStats;
    // A null row table gives a proxy table without entries.
    for (int32_t nClass = 0; ptRows != nullptr && nClass < sgtDataTables.nMonsterStats; ++nClass)
    {
        if (!DataTablesMonStatsHasFlag(ptRows[nClass], MONSTATSFLAG_NPC))
        {
            continue;
        }
        // The rows were counted when the templates were built.
        PALU_ASSERT_TEXT(nIndex < MAX_NPC, "nIndex < MAX_NPC");
        SNPCPROXY& tEntry = ptEntries[nIndex++];
        tEntry.nClass = nClass;
        // Every npc gets a store, also one that sells nothing.
        tEntry.ptStore = sNewStore(ptGame);
        if (const SNPCSTATIC* ptStatic = sFindStatic(nClass); ptStatic != nullptr)
        {
            tEntry.bAct = ptStatic->bAct;
            tEntry.bVendor = ptStatic->bVendor;
            tEntry.bExtra = ptStatic->bExtra;
        }
        // Both tables must agree: the static row marks the class as vendor and the vendor row
        // supplies the template. Otherwise the entry stays, but without template or per-player
        // stores.
        const SNPCVENDOR* ptVendor = tEntry.bVendor ? sFindVendor(nClass) : nullptr;
        if (ptVendor == nullptr)
        {
            continue;
        }
        PALU_ASSERT_TEXT(ptVendor->nTemplate < MAX_NPC_INVENTORY, "Offset < MAX_NPC_INVENTORY");
        const STEMPLATE& tTemplate = sgtTemplates[ptVendor->nTemplate];
        // The game gets its own copy from game memory, which ProxyTableFree can release without
        // touching the process templates. An empty template leaves the pointer null and the count
        // 0.
        if (tTemplate.nItems > 0)
        {
            const size_t nBytes = sizeof(SNPCTEMPLATEITEM) * tTemplate.nItems;
            tEntry.ptTemplateItems =
                static_cast<SNPCTEMPLATEITEM*>(SrvAllocGameMemory(ptGame, nBytes, __LINE__));
            PALU_ASSERT_TEXT(tEntry.ptTemplateItems != nullptr, "ptTemplateItems");
            std::memcpy(tEntry.ptTemplateItems, tTemplate.ptItems, nBytes);
            tEntry.nTemplateItems = tTemplate.nItems;
        }
        if (tTemplate.nCodes > 0)
        {
            const size_t nBytes = sizeof(uint32_t) * tTemplate.nCodes;
            tEntry.pdwTemplateCodes = static_cast<uint32_t*>(SrvAllocGameMemory(ptGame, nBytes, __LINE__));
            PALU_ASSERT_TEXT(tEntry.pdwTemplateCodes != nullptr, "pdwTemplateCodes");
            std::memcpy(tEntry.pdwTemplateCodes, tTemplate.pdwCodes, nBytes);
            tEntry.nTemplateCodes = tTemplate.nCodes;
        }
        tEntry.abTemplateFlags[0] = ptVendor->bFlags ? 1 : 0;
        tEntry.abTemplateFlags[1] = ptVendor->bFlags ? 1 : 0;
        tEntry.bPerPlayer = ptVendor->bPerPlayer ? 1 : 0;
    }
    // The loops over entries stop here, not at MAX_NPC, so the unused zeroed slots are not taken
    // for class 0.
    ptTable->nEntries = nIndex;
    ptTable->nEntriesAgain = nIndex;
}

void ProxyTableFree(SGAMEDATA* ptGame)
{
    SNPCPROXYTABLE* ptTable = sTable(ptGame);
    if (ptTable == nullptr)
    {
        return;
    }
    // What the entries own goes first, then the block of entries, then the table. The game's
    // pointer is cleared last, so later lookups find no table.
    for (int32_t i = 0; i < ptTable->nEntries; ++i)
    {
        SNPCPROXY& tEntry = ptTable->ptEntries[i];
        sFreePlayerRecords(ptGame, &tEntry);
        sFreeStoreItems(ptGame, &tEntry);
        if (tEntry.ptTemplateItems != nullptr)
        {
            SrvFreeGameMemory(ptGame, tEntry.ptTemplateItems, __LINE__);
        }
        if (tEntry.pdwTemplateCodes != nullptr)
        {
            SrvFreeGameMemory(ptGame, tEntry.pdwTemplateCodes, __LINE__);
        }
        NpcFreeHireNames(ptGame, &tEntry.ptHireNames);
    }
    SrvFreeGameMemory(ptGame, ptTable->ptEntries, __LINE__);
    SrvFreeGameMemory(ptGame, ptTable, __LINE__);
    ptGame->ptNpcProxies = nullptr;
}

// Searches by class in table order. The index is optional and is written only on a match, so a
// caller must not read it after a null result.
SNPCPROXY* ProxyFindEntry(SGAMEDATA* ptGame, int32_t nClass, int32_t* pnIndex)
{
    SNPCPROXYTABLE* ptTable = sTable(ptGame);
    for (int32_t i = 0; ptTable != nullptr && i < ptTable->nEntries; ++i)
    {
        if (ptTable->ptEntries[i].nClass == nClass)
        {
            if (pnIndex != nullptr)
            {
                *pnIndex = i;
            }
            return &ptTable->ptEntries[i];
        }
    }
    // Asking for class 0 without an entry for it trips the assertion; any other unknown class just
    // gives null.
    PALU_ASSERT_TEXT(nClass != 0, "mc != 0");
    return nullptr;
}

SNPCPROXY* ProxyFindEntryOfUnit(SGAMEDATA* ptGame, HUNIT hNpc, int32_t* pnIndex)
{
    // Class numbers are matched for monsters only, so a player or item whose class has the same
    // number finds no vendor.
    if (hNpc == nullptr || UnitGetType(hNpc) != UNIT_MONSTER)
    {
        return nullptr;
    }
    return ProxyFindEntry(ptGame, UnitGetClass(hNpc), pnIndex);
}

SINVENTORY* ProxyGetNpcData(SGAMEDATA* ptGame, int32_t nClass)
{
    const SNPCPROXY* ptEntry = ProxyFindEntry(ptGame, nClass, nullptr);
    // This is the store shared by all players, not one kept for a single player.
    return ptEntry != nullptr ? ptEntry->ptStore : nullptr;
}

SSEED* ProxyGetSeed(SGAMEDATA* ptGame)
{
    SNPCPROXYTABLE* ptTable = sTable(ptGame);
    // The lookups accept a game without a table, but here it must exist. The pointer leads into
    // the table and is valid until ProxyTableFree.
    PALU_ASSERT_TEXT(ptTable != nullptr, "ptProxies");
    return &ptTable->tSeed;
}

SINVENTORY* ProxyGetPlayerStore(SGAMEDATA* ptGame, HUNIT hPlayer, HUNIT hNpc)
{
    const SNPCPROXY* ptEntry = ProxyFindEntryOfUnit(ptGame, hNpc, nullptr);
    if (ptEntry == nullptr || hPlayer == nullptr)
    {
        return nullptr;
    }
    for (const SNPCPLAYERSTORE* ptNode = ptEntry->ptPlayerStores; ptNode != nullptr; ptNode = ptNode->ptNext)
    {
        if (ptNode->dwPlayerId == UnitGetId(hPlayer))
        {
            return ptNode->ptInventory;
        }
    }
    // No store is created on demand; null means the player has none at this npc.
    return nullptr;
}

SNPCPLAYERRECORD* ProxyGetPlayerRecord(SGAMEDATA* ptGame, SNPCPROXY* ptEntry, HUNIT hPlayer)
{
    PALU_ASSERT_TEXT(ptEntry != nullptr && hPlayer != nullptr, "ptEntry && hPlayer");
    // Finds the player's record or makes one, so the result is not null. A new one is zeroed apart
    // from the id and goes to the head of the entry's list.
    for (SNPCPLAYERRECORD* ptNode = ptEntry->ptPlayerRecords; ptNode != nullptr; ptNode = ptNode->ptNext)
    {
        if (ptNode->dwPlayerId == UnitGetId(hPlayer))
        {
            return ptNode;
        }
    }
    SNPCPLAYERRECORD* ptNode = sAllocNode<SNPCPLAYERRECORD>(ptGame);
    ptNode->dwPlayerId = UnitGetId(hPlayer);
    ptNode->ptNext = ptEntry->ptPlayerRecords;
    ptEntry->ptPlayerRecords = ptNode;
    return ptNode;
}

void ProxySendNpcInventory(SGAMEDATA* ptGame, HUNIT hNpc, HUNIT hPlayer, SCLIENT* ptClient)
{
    InvModeSendItemUpdates(ptGame, hNpc, ptClient, nullptr);
    const SNPCPROXY* ptEntry = ProxyFindEntryOfUnit(ptGame, hNpc, nullptr);
    // The player's own store is sent in addition to the first update, and only for vendors that
    // keep such stores.
    if (ptEntry != nullptr && ptEntry->bPerPlayer)
    {
        if (SINVENTORY* ptStore = ProxyGetPlayerStore(ptGame, hPlayer, hNpc); ptStore != nullptr)
        {
            InvModeSendItemUpdates(ptGame, hNpc, ptClient, ptStore);
        }
    }
}

void ProxyQueueItemFree(HUNIT hNpc, SGAMEDATA* ptGame, HUNIT hItem, int32_t nValue)
{
    PALU_ASSERT_TEXT(hItem != nullptr, "hItem");
    SNPCPROXY* ptEntry = ProxyFindEntryOfUnit(ptGame, hNpc, nullptr);
    // Without an entry there is no queue to wait in, so the item is freed at once. The caller
    // gives the item up either way.
    if (ptEntry == nullptr)
    {
        SUnitFreeUnit(ptGame, hItem);
        return;
    }
    SNPCPENDING* ptNode = sAllocNode<SNPCPENDING>(ptGame);
    // The id is queued instead of the handle, so an item freed elsewhere in the meantime is simply
    // not found. sFreeStoreItems frees the rest when the store is reset or the table goes.
    ptNode->dwValue = UnitGetId(hItem);
    ptNode->eKind = nValue;
    ptNode->bIsItem = 1;
    ptNode->ptNext = ptEntry->ptPending;
    ptEntry->ptPending = ptNode;
}

void ProxyResetStore(SGAMEDATA* ptGame, SNPCPROXY* ptEntry, HUNIT hNpc)
{
    PALU_ASSERT_TEXT(ptEntry != nullptr, "ptEntry");
    // The order matters: the old contents go first, then the marks are cleared, then the new store
    // takes the empty place. With bStocked at 0 the refresh functions pass over this entry until
    // it is stocked again.
    sFreeStoreItems(ptGame, ptEntry);
    ptEntry->bStocked = 0;
    ptEntry->dwLastRefresh = 0;
    ptEntry->ptStore = sNewStore(ptGame);
    if (hNpc != nullptr)
    {
        // The npc's inventory pointer has to follow, as the store it shared with the entry has
        // just been freed.
        hNpc->ptInventory = ptEntry->ptStore;
    }
}

void ProxyRemovePlayerStores(SGAMEDATA* ptGame, HUNIT hPlayer, HUNIT hNpc)
{
    SNPCPROXY* ptEntry = ProxyFindEntryOfUnit(ptGame, hNpc, nullptr);
    if (ptEntry == nullptr || hPlayer == nullptr)
    {
        return;
    }
    sDropPlayerStore(ptGame, ptEntry, UnitGetId(hPlayer));
    // Unlike ProxyFreeNpcItems, this also forgets the player's record at the npc.
    sDropPlayerRecord(ptGame, ptEntry, UnitGetId(hPlayer));
}

void ProxyFreeNpcItems(SGAMEDATA* ptGame, HUNIT hNpc, HUNIT hPlayer)
{
    SNPCPROXY* ptEntry = ProxyFindEntryOfUnit(ptGame, hNpc, nullptr);
    if (ptEntry != nullptr && hPlayer != nullptr)
    {
        // The player's record stays, so what is kept in it outlives the store.
        sDropPlayerStore(ptGame, ptEntry, UnitGetId(hPlayer));
    }
}

void ProxyQueueStoreRefresh(SGAMEDATA* ptGame, int32_t nValue)
{
    SNPCPROXYTABLE* ptTable = sTable(ptGame);
    for (int32_t i = 0; ptTable != nullptr && i < ptTable->nEntries; ++i)
    {
        SNPCPROXY& tEntry = ptTable->ptEntries[i];
        // Only vendors that are active and already stocked get a node; the others hold nothing to
        // refresh.
        if (!tEntry.bVendor || !tEntry.bStocked || !tEntry.bActive)
        {
            continue;
        }
        // Each vendor gets its own node, since the queues are freed entry by entry. bIsItem stays
        // 0 from the zeroed block, so nValue is not taken for a unit id.
        SNPCPENDING* ptNode = sAllocNode<SNPCPENDING>(ptGame);
        ptNode->dwValue = static_cast<uint32_t>(nValue);
        ptNode->eKind = PROXY_PENDING_REFRESH;
        ptNode->dwValue2 = 1;
        ptNode->ptNext = tEntry.ptPending;
        tEntry.ptPending = ptNode;
    }
}

// Unforced, it only marks vendors whose interval has passed as due. Forced, it resets the stores
// of the act at once, except where a player is still dealing with the npc.
void ProxyRefreshStores(SGAMEDATA* ptGame, uint8_t bAct, BOOL bForce)
{
    SNPCPROXYTABLE* ptTable = sTable(ptGame);
    const uint32_t dwNow = GetTickCount();
    for (int32_t i = 0; ptTable != nullptr && i < ptTable->nEntries; ++i)
    {
        SNPCPROXY& tEntry = ptTable->ptEntries[i];
        if (tEntry.bAct != bAct || !tEntry.bVendor || !tEntry.bActive || !tEntry.bStocked)
        {
            continue;
        }
        if (!bForce)
        {
            // The unsigned difference keeps the rule across a wrapping tick.
            if (dwNow - tEntry.dwLastRefresh > PROXY_REFRESH_MS)
            {
                // Moving the stamp starts the next interval. As an example of a wrapped tick, last
                // 0xFFFFFF00 and now 0x100 differ by 0x200, or 512 ms.
                tEntry.dwLastRefresh = dwNow;
                tEntry.bRefreshDue = 1;
            }
            continue;
        }
        HUNIT hNpc = SUnitFindUnit(ptGame, UNIT_MONSTER, tEntry.dwNpcUnitId);
        // The stored id may now belong to a monster of another class. It then counts as no npc,
        // and the store is reset without touching that unit.
        if (hNpc != nullptr && UnitGetClass(hNpc) != tEntry.nClass)
        {
            hNpc = nullptr;
        }
        const SMONSTERDATA* ptData = hNpc != nullptr ? hNpc->uTypeData.ptMonsterData : nullptr;
        // Resetting now would free the store under a player who is using it, so the entry is only
        // marked as due.
        if (ptData != nullptr && MonsterAIInteractCount(ptData->pptInteractList) > 0)
        {
            tEntry.bRefreshDue = 1;
            continue;
        }
        ProxyResetStore(ptGame, &tEntry, hNpc);
    }
}

void ProxyPlayerChangedLevel(SGAMEDATA* ptGame, HUNIT hPlayer, int32_t nOldLevel, int32_t nNewLevel)
{
    if (const int32_t nAct = sTownAct(sgcTowns, nOldLevel); nAct >= 0)
    {
        // The moving player is left out, whether or not his room has changed yet. With nobody else
        // in the town the count is 0 and the refresh is forced.
        const int32_t nLeft = sCountPlayersInLevel(ptGame, nOldLevel, hPlayer);
        ProxyRefreshStores(ptGame, static_cast<uint8_t>(nAct), nLeft == 0);
    }
    const int32_t nNewAct = sTownAct(sgcTowns, nNewLevel);
    // The second town has its own branch because entering it also starts a quest. A level that is
    // no town gives -1 and sends nothing.
    if (nNewAct == 0 || nNewAct == 2 || nNewAct == 4)
    {
        QUESTSSendNpcQuestList(ptGame, hPlayer, nNewAct);
    }
    else if (nNewLevel == LEVEL_SANDREACH)
    {
        QUESTSSendNpcQuestList(ptGame, hPlayer, 1);
        A1Q4StartQuest(ptGame, hPlayer);
    }
}

void ProxyPlayerLeave(SGAMEDATA* ptGame, HUNIT hPlayer)
{
    if (ptGame->bGameType == 3 || hPlayer == nullptr)
    {
        return;
    }
    const HROOM hRoom = UnitGetRoom(hPlayer);
    const int32_t nLevel = hRoom != nullptr ? static_cast<int32_t>(DungeonGetRoomLevelId(hRoom)) : 0;
    const int32_t nAct = sTownAct(sgcLeaveTowns, nLevel);
    // Leaving from outside these four towns changes no store.
    if (nAct < 0)
    {
        return;
    }
    // Nobody is left out here, so the leaving player still counts himself: 1 means he is the last
    // one in town and the refresh is forced. ProxyPlayerChangedLevel excludes him and tests for 0
    // instead.
    const int32_t nPlayers = sCountPlayersInLevel(ptGame, nLevel, nullptr);
    ProxyRefreshStores(ptGame, static_cast<uint8_t>(nAct), nPlayers == 1);
}

void NpcEndInteract(SGAMEDATA* ptGame, HUNIT hPlayer, HUNIT hNpc)
{
    // The player's side is cleared first and in every case, even when the npc is null or no
    // monster.
    SUnitClearInteract(hPlayer);
    const bool bMonster = hNpc != nullptr && UnitGetType(hNpc) == UNIT_MONSTER;
    // The type is tested before the type data is read, because only a monster's data may be read
    // as monster data. Otherwise the removal is called with a null list.
    SMONSTERDATA* ptData = bMonster ? hNpc->uTypeData.ptMonsterData : nullptr;
    MonsterAIInteractRemove(ptGame, hPlayer, ptData != nullptr ? ptData->pptInteractList : nullptr);
}
