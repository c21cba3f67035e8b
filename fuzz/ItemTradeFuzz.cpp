// Two players beside the first town's smith, each with gold and a few items
// (one of them a cube), driven by the item, NPC, trade and cube commands. The
// input is a run of records {selector byte, palette byte, then the command's
// bytes after its id}: bit 7 of the selector picks the player, the rest the
// command; the palette byte's low four bits say which of the dwords at
// offsets 1, 5, 9 and 13 are replaced by the id of a unit of the game (the
// high four bits choose which). After every command each item lives in
// exactly one place (one inventory or the floor) or is queued for freeing
// (by a store, or by a player's update list after a trade rolled the player's
// items back to a copy; no frame runs here to free it), the gold of players and
// floor changes only by a store's rules (buying and services take it, a sale
// pays it against an item the player gave up), and nothing may crash or leak.
// The game and the store templates are made once per process; each input
// removes its clients, frees its units, makes the stores again and brings
// the game back to its prepared state.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/INVENTORY/Inventory.h"
#include "KaCommon/INVENTORY/InventoryBelt.h"
#include "KaCommon/ITEMS/Items.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/PlayerInfo.h"
#include "KaCommon/UNITS/UnitMode.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/GAME/Client.h"
#include "KaGame/GAME/SCmdWire.h"
#include "KaGame/ITEMS/ItemsServices.h"
#include "KaGame/PLAYER/PlayerServices.h"
#include "KaGame/PLAYER/PlrMsgInternal.h"
#include "KaGame/UNIT/Proxy.h"
#include "KaGame/UNIT/SUnit.h"
#include "Platform/Palu/Palu.h"
#include "fuzz/support/FuzzTables.h"
#include "fuzz/support/GameReset.h"
#include "support/ItemUnits.h"
#include "support/UnitGame.h"

namespace
{

constexpr int32_t SMITH_CLASS = 154;
constexpr int32_t GROUND_MODE = 3;
constexpr int32_t ITEM_TABLE = 3;
constexpr size_t RECORD_HEAD = 2;
// The item command flag of an item freed once its holder's clients were told.
constexpr uint32_t FREE_AFTER_UPDATE = 0x1;
constexpr uint8_t SELL_COMMAND = 51;
constexpr uint8_t FIRST_NPC_COMMAND = 47;
constexpr uint8_t LAST_NPC_COMMAND = 57;
constexpr uint8_t RESURRECT_COMMAND = 98;
// The commands the players send: item moves and uses, the cube, the NPC
// talks, trades and services, interaction, gold, trade.
constexpr uint8_t sgcCommands[] = {19, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38,
                                   39, 40, 41, 42, 47, 48, 50, 51, 52, 53, 55, 56, 57, 79, 80, 96, 97, 99};
// What each player starts with in its grid.
constexpr const char* sgcItems[] = {"box", "cap", "hp1", "hp1", "tsc", "buc", "ssd"};

// The rows of those items, looked up once: the tables stay for the process.
const std::array<int, std::size(sgcItems)>& sItemRows()
{
    static const std::array<int, std::size(sgcItems)> stRows = []
    {
        std::array<int, std::size(sgcItems)> aRows{};
        std::transform(std::begin(sgcItems), std::end(sgcItems), aRows.begin(), katest::ItemIndex);
        return aRows;
    }();
    return stRows;
}

void sFail()
{
    std::abort();
}

// Each input makes the game's stores afresh: the templates stay, the table goes.
bool sBuildStoreTemplates(SGAMEDATA* ptGame)
{
    ProxyBuildTemplates();
    ProxyTableFree(ptGame);
    return true;
}

struct SPREPARED
{
    katest::UnitGame tGame{3, 1};
    bool bStores = sBuildStoreTemplates(tGame.Game());
    kafuzz::GameReset tReset{tGame.Game(), tGame.Rooms()};
};

// The game, made with the tables and the store templates on the first input.
SPREPARED& sPrepared()
{
    kafuzz::LoadBundledTables();
    static SPREPARED stPrepared;
    return stPrepared;
}

HUNIT sPlace(SGAMEDATA* ptGame, HROOM hRoom, int32_t eType, int32_t nClass, int32_t nOffset)
{
    HUNIT hUnit = SUnitAllocUnit(eType, nClass, hRoom->tCoords.nX + 4 + nOffset, hRoom->tCoords.nY + 4,
                                 ptGame, hRoom, SUNIT_ALLOC_PLACE, katest::StandingMode(eType), 0);
    if (hUnit != nullptr && hUnit->ptStatList == nullptr)
    {
        StatsAllocUnitList(hUnit, 0, nullptr, nullptr);
    }
    return hUnit;
}

HUNIT sPlayer(SGAMEDATA* ptGame, HROOM hRoom, uint32_t dwClientId, int32_t nOffset, const char* szName)
{
    HUNIT hPlayer = sPlace(ptGame, hRoom, UNIT_PLAYER, 0, nOffset);
    if (hPlayer == nullptr)
    {
        return nullptr;
    }
    StatsSetUnitStat(hPlayer, STAT_LEVEL, 10, 0);
    StatsSetUnitStat(hPlayer, STAT_STRENGTH, 40, 0);
    StatsSetUnitStat(hPlayer, STAT_DEXTERITY, 40, 0);
    StatsSetUnitStat(hPlayer, STAT_GOLD, 5000, 0);
    StatsSetUnitStat(hPlayer, STAT_STASH_GOLD, 1000, 0);
    UnitSetPlayerName(hPlayer, szName);
    SCLIENT* ptClient = ClientAddToGame(ptGame, dwClientId, 0, szName, "", 0, 0);
    ClientSetPlayerUnit(ptClient, hPlayer);
    ClientSetUnitCached(ptClient);
    ClientSetState(ptClient, CLIENTSTATE_INGAME);
    SUnitSetClient(hPlayer, ptClient);
    uint32_t dwSeed = dwClientId * 1000;
    for (const int nRow : sItemRows())
    {
        ++dwSeed;
        HUNIT hItem = ITEMSCreateItemForOwner(hPlayer, nRow, ptGame, 4, 2, 1, 1, 5, 1, dwSeed, dwSeed * 7);
        if (hItem == nullptr)
        {
            continue;
        }
        INVENTORYSetCursorItem(hPlayer->ptInventory, hItem);
        UnitSetMode(hItem, 4);
        ITEMSSetInvPage(hItem, 0);
        if (!ITEMSInsertInventoryGrid(__FILE__, __LINE__, ptGame, hPlayer, UnitGetId(hItem), 0, 0, 1, 0,
                                      nullptr))
        {
            INVENTORYSetCursorItem(hPlayer->ptInventory, nullptr);
            SUnitFreeUnit(ptGame, hItem);
        }
    }
    return hPlayer;
}

// The oracle below is the harness's own code, not the code under test: its
// loops carry no coverage hooks (they would add comparisons and features to
// every command) and it reads the lists' fields directly rather than through
// the hooked accessors. It walks the game's items once per command.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((no_sanitize("coverage"))), apply_to = function)
#endif

// A growing list of units that the oracle refills for every command.
struct SUNITLIST
{
    std::vector<HUNIT> vUnits;
    size_t nCount = 0;

    void Clear() { nCount = 0; }
    void Add(HUNIT hUnit)
    {
        if (nCount == vUnits.size())
        {
            vUnits.resize(vUnits.size() * 2 + 64);
        }
        vUnits.data()[nCount++] = hUnit;
    }
    HUNIT* Begin() { return vUnits.data(); }
    HUNIT* End() { return vUnits.data() + nCount; }
};

// The first item of an inventory's list and the next one, as the inventory
// module answers them (null for no or a broken inventory, or a unit without
// item data).
HUNIT sFirstItem(const SINVENTORY* ptInventory)
{
    return ptInventory != nullptr && ptInventory->dwMagic == INVENTORY_MAGIC ? ptInventory->hFirstItem
                                                                             : nullptr;
}

HUNIT sNextItem(HUNIT hItem)
{
    const SITEMDATA* ptData = ITEMSGetItemData(hItem);
    return ptData != nullptr ? ptData->tNode.ptNextItem : nullptr;
}

int sCompareAddress(const void* pLeft, const void* pRight)
{
    const HUNIT hLeft = *static_cast<const HUNIT*>(pLeft);
    const HUNIT hRight = *static_cast<const HUNIT*>(pRight);
    return hLeft < hRight ? -1 : hLeft > hRight ? 1 : 0;
}

int sCompareTypeAndId(const void* pLeft, const void* pRight)
{
    const HUNIT hLeft = *static_cast<const HUNIT*>(pLeft);
    const HUNIT hRight = *static_cast<const HUNIT*>(pRight);
    if (UnitGetType(hLeft) != UnitGetType(hRight))
    {
        return UnitGetType(hLeft) < UnitGetType(hRight) ? -1 : 1;
    }
    return UnitGetId(hLeft) < UnitGetId(hRight) ? -1 : UnitGetId(hLeft) > UnitGetId(hRight) ? 1 : 0;
}

// The game's items as the last walk found them, and the lists the checks use.
struct SORACLE
{
    SUNITLIST tItems;
    SUNITLIST tPlaces;
    SUNITLIST tPalette;
    std::vector<uint32_t> vQueued;
    std::vector<uint32_t> vFreed; // ids in the players' update lists
    bool bPaletteFresh = false;
};

SORACLE& sOracle()
{
    static SORACLE stOracle;
    return stOracle;
}

// Lists the game's items (after the game changed).
void sWalkItems(SGAMEDATA* ptGame)
{
    SORACLE& tOracle = sOracle();
    tOracle.tItems.Clear();
    tOracle.bPaletteFresh = false;
    for (int32_t nList = 0; nList < GAME_UNIT_BUCKETS; ++nList)
    {
        for (HUNIT hUnit = ptGame->ptUnitLists[ITEM_TABLE][nList]; hUnit != nullptr;
             hUnit = hUnit->ptGameListNext)
        {
            tOracle.tItems.Add(hUnit);
        }
    }
}

// Every item in exactly one place: one inventory's list (a player's, a
// store's, a player's own store's, another item's) or the floor; an item a
// store queued for freeing may be nowhere, and so may one that a player's
// update list names and that is freed after the update goes out.
void sCheckPlaces(SGAMEDATA* ptGame, const std::vector<HUNIT>& vHolders)
{
    SORACLE& tOracle = sOracle();
    // One entry per place an item was found in, sorted for counting.
    SUNITLIST& tPlaces = tOracle.tPlaces;
    std::vector<uint32_t>& vQueued = tOracle.vQueued;
    std::vector<uint32_t>& vFreed = tOracle.vFreed;
    tPlaces.Clear();
    vQueued.clear();
    vFreed.clear();
    const auto fnCount = [&](const SINVENTORY* ptInventory)
    {
        for (HUNIT hItem = sFirstItem(ptInventory); hItem != nullptr; hItem = sNextItem(hItem))
        {
            tPlaces.Add(hItem);
        }
    };
    for (HUNIT hHolder : vHolders)
    {
        if (UnitGetType(hHolder) == UNIT_PLAYER)
        {
            const SINVENTORY* ptInventory = hHolder->ptInventory;
            fnCount(ptInventory);
            // The cursor holds its item outside the inventory's list.
            const HUNIT hCursor = ptInventory != nullptr && ptInventory->dwMagic == INVENTORY_MAGIC
                                      ? ptInventory->hCursorItem
                                      : nullptr;
            bool bListed = false;
            for (const HUNIT* phPlace = tPlaces.Begin(); phPlace != tPlaces.End(); ++phPlace)
            {
                bListed = bListed || *phPlace == hCursor;
            }
            if (hCursor != nullptr && !bListed)
            {
                tPlaces.Add(hCursor);
            }
            for (const SINVENTORYIDNODE* ptNode =
                     ptInventory != nullptr && ptInventory->dwMagic == INVENTORY_MAGIC
                         ? ptInventory->ptFirstIdNode
                         : nullptr;
                 ptNode != nullptr; ptNode = ptNode->ptNext)
            {
                vFreed.push_back(static_cast<uint32_t>(ptNode->nItemId));
            }
        }
    }
    const auto* ptProxies = static_cast<const SNPCPROXYTABLE*>(ptGame->ptNpcProxies);
    for (int32_t nEntry = 0; ptProxies != nullptr && nEntry < MAX_NPC; ++nEntry)
    {
        const SNPCPROXY& tEntry = ptProxies->ptEntries[nEntry];
        fnCount(tEntry.ptStore);
        for (const SNPCPLAYERSTORE* ptStore = tEntry.ptPlayerStores; ptStore != nullptr;
             ptStore = ptStore->ptNext)
        {
            fnCount(ptStore->ptInventory);
        }
        for (const SNPCPENDING* ptPending = tEntry.ptPending; ptPending != nullptr;
             ptPending = ptPending->ptNext)
        {
            if (ptPending->bIsItem)
            {
                vQueued.push_back(ptPending->dwValue);
            }
        }
    }
    for (const HUNIT* phItem = tOracle.tItems.Begin(); phItem != tOracle.tItems.End(); ++phItem)
    {
        fnCount((*phItem)->ptInventory);
        if (UnitGetMode(*phItem) == GROUND_MODE && UnitGetRoom(*phItem) != nullptr)
        {
            tPlaces.Add(*phItem);
        }
    }
    std::qsort(tPlaces.Begin(), tPlaces.nCount, sizeof(HUNIT), sCompareAddress);
    for (const HUNIT* phItem = tOracle.tItems.Begin(); phItem != tOracle.tItems.End(); ++phItem)
    {
        // The item's run in the sorted places: its first entry, then its count.
        const HUNIT* phFirst = tPlaces.Begin();
        size_t nLeft = tPlaces.nCount;
        while (nLeft > 0)
        {
            const size_t nHalf = nLeft / 2;
            if (phFirst[nHalf] < *phItem)
            {
                phFirst += nHalf + 1;
                nLeft -= nHalf + 1;
            }
            else
            {
                nLeft = nHalf;
            }
        }
        size_t nPlaces = 0;
        for (const HUNIT* phPlace = phFirst; phPlace != tPlaces.End() && *phPlace == *phItem; ++phPlace)
        {
            ++nPlaces;
        }
        bool bQueued = false;
        for (const uint32_t dwQueued : vQueued)
        {
            bQueued = bQueued || dwQueued == UnitGetId(*phItem);
        }
        const SITEMDATA* ptData = ITEMSGetItemData(*phItem);
        if (ptData != nullptr && (ptData->dwCmdFlags & FREE_AFTER_UPDATE) != 0)
        {
            for (const uint32_t dwFreed : vFreed)
            {
                bQueued = bQueued || dwFreed == UnitGetId(*phItem);
            }
        }
        if (nPlaces > 1 || (nPlaces == 0 && !bQueued))
        {
            sFail();
        }
    }
}

// The gold of the players (carried and stashed) and of the piles on the floor.
int64_t sAllGold(const std::vector<HUNIT>& vPlayers)
{
    SORACLE& tOracle = sOracle();
    int64_t nGold = 0;
    for (HUNIT hPlayer : vPlayers)
    {
        nGold += StatsGetUnitStat(hPlayer, STAT_GOLD, 0);
        nGold += StatsGetUnitStat(hPlayer, STAT_STASH_GOLD, 0);
    }
    for (const HUNIT* phItem = tOracle.tItems.Begin(); phItem != tOracle.tItems.End(); ++phItem)
    {
        if (UnitGetMode(*phItem) == GROUND_MODE)
        {
            nGold += StatsGetUnitStat(*phItem, STAT_GOLD, 0);
        }
    }
    return nGold;
}

// The items a player holds anywhere (inside other items included).
size_t sHeldItems(HUNIT hPlayer)
{
    size_t nCount = 0;
    for (HUNIT hItem = sFirstItem(hPlayer->ptInventory); hItem != nullptr; hItem = sNextItem(hItem))
    {
        ++nCount;
    }
    return nCount;
}

// The units a palette byte chooses from: the game's items, the smith and the
// players, by type and id.
const SUNITLIST& sPalette(const std::vector<HUNIT>& vUnits)
{
    SORACLE& tOracle = sOracle();
    SUNITLIST& tPalette = tOracle.tPalette;
    if (!tOracle.bPaletteFresh)
    {
        tPalette.Clear();
        for (HUNIT hUnit : vUnits)
        {
            tPalette.Add(hUnit);
        }
        for (const HUNIT* phItem = tOracle.tItems.Begin(); phItem != tOracle.tItems.End(); ++phItem)
        {
            tPalette.Add(*phItem);
        }
        std::qsort(tPalette.Begin(), tPalette.nCount, sizeof(HUNIT), sCompareTypeAndId);
        tOracle.bPaletteFresh = true;
    }
    return tPalette;
}

#if defined(__clang__)
#pragma clang attribute pop
#endif

void sRun(const uint8_t* pData, size_t nSize)
{
    SPREPARED& tPrepared = sPrepared();
    SGAMEDATA* ptGame = tPrepared.tGame.Game();
    const HROOM hRoom = tPrepared.tGame.Rooms()[0];
    ProxyTableCreate(ptGame);
    HUNIT hSmith = sPlace(ptGame, hRoom, UNIT_MONSTER, SMITH_CLASS, 0);
    HUNIT hFirst = sPlayer(ptGame, hRoom, 1, 3, "Ada");
    HUNIT hSecond = sPlayer(ptGame, hRoom, 2, 6, "Bea");
    if (hSmith != nullptr && hFirst != nullptr && hSecond != nullptr)
    {
        const std::vector<HUNIT> vPlayers = {hFirst, hSecond};
        const std::vector<HUNIT> vHolders = {hFirst, hSecond, hSmith};
        const auto& tChart = PlrMsgGetChart();
        // Nothing runs between two commands: the gold after one is the gold
        // before the next.
        sWalkItems(ptGame);
        int64_t nGoldBefore = sAllGold(vPlayers);
        std::vector<uint8_t> vMessage;
        size_t nAt = 0;
        while (nAt + RECORD_HEAD <= nSize)
        {
            const uint8_t bSelector = pData[nAt];
            const uint8_t bPalette = pData[nAt + 1];
            nAt += RECORD_HEAD;
            HUNIT hPlayer = vPlayers[bSelector >> 7];
            const uint8_t bCommand = sgcCommands[(bSelector & 0x7F) % std::size(sgcCommands)];
            const auto nLength = static_cast<size_t>(tChart[bCommand].nMinSize);
            vMessage.assign(std::max<size_t>(nLength, 1), 0);
            vMessage[0] = bCommand;
            const size_t nTake = std::min(nLength - 1, nSize - nAt);
            std::copy_n(pData + nAt, nTake, vMessage.begin() + 1);
            nAt += nTake;
            for (size_t nSlot = 0; nSlot < 4; ++nSlot)
            {
                const size_t nOffset = 1 + 4 * nSlot;
                if ((bPalette >> nSlot & 1) != 0 && nOffset + 4 <= vMessage.size())
                {
                    // The units as they stand before the command changes them.
                    const SUNITLIST& tPalette = sPalette(vHolders);
                    const auto nChoice = static_cast<uint8_t>(bPalette >> 4 ^ nSlot);
                    SCmdPutDword(
                        vMessage.data(), static_cast<int32_t>(nOffset),
                        tPalette.nCount == 0 ? 0 : UnitGetId(tPalette.vUnits[nChoice % tPalette.nCount]));
                }
            }
            const size_t nHeldBefore = sHeldItems(hPlayer);
            const int32_t nResult =
                PlayerMsgDispatch(ptGame, hPlayer, vMessage.data(), static_cast<int32_t>(vMessage.size()));
            if (nResult < 0 || nResult > 3)
            {
                sFail();
            }
            sWalkItems(ptGame);
            sCheckPlaces(ptGame, vHolders);
            const int64_t nGoldAfter = sAllGold(vPlayers);
            const bool bStoreRule = (bCommand >= FIRST_NPC_COMMAND && bCommand <= LAST_NPC_COMMAND) ||
                                    bCommand == RESURRECT_COMMAND;
            if (nGoldAfter > nGoldBefore && !(bCommand == SELL_COMMAND && sHeldItems(hPlayer) < nHeldBefore))
            {
                sFail();
            }
            if (nGoldAfter < nGoldBefore && !bStoreRule)
            {
                sFail();
            }
            nGoldBefore = nGoldAfter;
        }
    }
    for (HUNIT hPlayer : {hFirst, hSecond})
    {
        if (hPlayer != nullptr)
        {
            ClientRemoveFromGame(ptGame, ClientGetId(UnitGetClient(hPlayer, __FILE__, __LINE__)), 0);
        }
    }
    // The store belongs to the smith's proxy, which goes with the table.
    if (hSmith != nullptr)
    {
        hSmith->ptInventory = nullptr;
    }
    ProxyTableFree(ptGame);
    tPrepared.tGame.FreeAllUnits();
    tPrepared.tReset.Restore();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    sPrepared();
    kafuzz::RunWithoutLeaks(sRun, pData, nSize);
    return 0;
}
