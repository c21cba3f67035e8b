#pragma once
// The NPC proxies of a game: for every town character class, what must live
// as long as the game (its store, the players' own stores, hireling names,
// pending frees and refresh requests), the vendor templates built once per
// process, and the rules that refresh the stores.
#include <cstdint>

#include "KaCommon/UNITS/Seed.h"
#include "KaHeaders/KaTypes.h"
#include "Platform/Win32/Win32.h"

struct SGAMEDATA;
struct SINVENTORY;
struct SNPCHIRENAME;

constexpr int MAX_NPC = 64;
constexpr int MAX_NPC_INVENTORY = 17;
// A timed refresh is due once this many milliseconds have passed.
constexpr uint32_t PROXY_REFRESH_MS = 240000;
// The kind of a refresh request node (a level-up).
constexpr int32_t PROXY_PENDING_REFRESH = 4;

// One item of a vendor template: the row's first four per-vendor bytes, its
// code and its fifth per-vendor byte.
struct SNPCTEMPLATEITEM
{
    uint8_t abVendor[4];
    uint32_t dwCode;
    uint8_t bMagicLevel;
};

// A player's own store at an NPC.
struct SNPCPLAYERSTORE
{
    SINVENTORY* ptInventory;
    uint32_t dwPlayerId;
    SNPCPLAYERSTORE* ptNext;
};

// An item to free at the next reset (is-item 1) or a refresh request.
struct SNPCPENDING
{
    uint32_t dwValue;
    int32_t eKind;
    uint32_t dwValue2;
    BOOL bIsItem;
    SNPCPENDING* ptNext;
};

// What an NPC keeps per player (the NPC stores' view flag).
struct SNPCPLAYERRECORD
{
    uint32_t dwPlayerId;
    uint32_t dwValue;
    SNPCPLAYERRECORD* ptNext;
};

struct SNPCPROXY
{
    int32_t nClass; // 0 marks a free slot
    SINVENTORY* ptStore;
    SNPCPLAYERSTORE* ptPlayerStores;
    BOOL bPerPlayer;
    SNPCHIRENAME* ptHireNames; // built and kept by the hireling code
    SNPCPENDING* ptPending;
    SNPCPLAYERRECORD* ptPlayerRecords;
    BOOL bActive;
    uint8_t bStocked;
    uint8_t bNamesBuilt;
    uint8_t bAct;
    uint8_t bVendor;
    uint8_t abTemplateFlags[2];
    uint8_t bExtra;
    uint8_t bRefreshDue;
    uint32_t dwLastRefresh;
    SNPCTEMPLATEITEM* ptTemplateItems;
    int32_t nTemplateItems;
    uint32_t* pdwTemplateCodes;
    int32_t nTemplateCodes;
    uint32_t dwReserved;
    uint32_t dwNpcUnitId;
};

// The proxy table of a game.
struct SNPCPROXYTABLE
{
    int32_t nEntries;
    SNPCPROXY* ptEntries;
    SSEED tSeed;
    int32_t nEntriesAgain;
};

// The vendor templates, at server start and shutdown. Building them checks
// the monster table's NPC rows (a fatal data error naming monstats).
void ProxyBuildTemplates();
void ProxyFreeTemplates();
// A template (0..16) as built: its items and codes; null counts when unbuilt.
const SNPCTEMPLATEITEM* ProxyGetTemplate(int32_t nTemplate, int32_t* pnItems, const uint32_t** ppdwCodes,
                                         int32_t* pnCodes);

void ProxyTableCreate(SGAMEDATA* ptGame);
void ProxyTableFree(SGAMEDATA* ptGame);

SNPCPROXY* ProxyFindEntry(SGAMEDATA* ptGame, int32_t nClass, int32_t* pnIndex);
SNPCPROXY* ProxyFindEntryOfUnit(SGAMEDATA* ptGame, HUNIT hNpc, int32_t* pnIndex);
SINVENTORY* ProxyGetNpcData(SGAMEDATA* ptGame, int32_t nClass);
SSEED* ProxyGetSeed(SGAMEDATA* ptGame);
SINVENTORY* ProxyGetPlayerStore(SGAMEDATA* ptGame, HUNIT hPlayer, HUNIT hNpc);
SNPCPLAYERRECORD* ProxyGetPlayerRecord(SGAMEDATA* ptGame, SNPCPROXY* ptEntry, HUNIT hPlayer);
void ProxySendNpcInventory(SGAMEDATA* ptGame, HUNIT hNpc, HUNIT hPlayer, SCLIENT* ptClient);
void ProxyQueueItemFree(HUNIT hNpc, SGAMEDATA* ptGame, HUNIT hItem, int32_t nValue);
void ProxyResetStore(SGAMEDATA* ptGame, SNPCPROXY* ptEntry, HUNIT hNpc);
// Drops a player's store at an NPC and the player's record.
void ProxyRemovePlayerStores(SGAMEDATA* ptGame, HUNIT hPlayer, HUNIT hNpc);
// Ends a player's interaction with an NPC: the player's record is cleared and
// the player leaves the NPC's list of talking players.
void NpcEndInteract(SGAMEDATA* ptGame, HUNIT hPlayer, HUNIT hNpc);
// The start of a talk with an NPC (certain town NPCs heal the player), and
// the hire offers of a hiring NPC to a client (bFirst: nobody else talked to
// it); nothing for other NPCs.
void NpcInteractBegin(SGAMEDATA* ptGame, HUNIT hPlayer, HUNIT hNpc);
void NpcSendHireList(SGAMEDATA* ptGame, SCLIENT* ptClient, HUNIT hNpc, BOOL bFirst);
// Drops a player's store at an NPC.
void ProxyFreeNpcItems(SGAMEDATA* ptGame, HUNIT hNpc, HUNIT hPlayer);
// A level-up: a refresh request for every active, stocked vendor.
void ProxyQueueStoreRefresh(SGAMEDATA* ptGame, int32_t nValue);
// Refreshes the active, stocked vendors of an act: forced, a reset (or a due
// refresh for one dealing with a player); else a due refresh once the timed
// refresh has passed.
void ProxyRefreshStores(SGAMEDATA* ptGame, uint8_t bAct, BOOL bForce);
// A player moved from one level to another: refreshes the stores of a town
// it left and sends the town's quest list.
void ProxyPlayerChangedLevel(SGAMEDATA* ptGame, HUNIT hPlayer, int32_t nOldLevel, int32_t nNewLevel);
// A player leaves the game.
void ProxyPlayerLeave(SGAMEDATA* ptGame, HUNIT hPlayer);
