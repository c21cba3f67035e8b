#pragma once
// Town characters' trade and services: buying, selling, repairing and
// gambling at a store, hirelings, healing, identifying, the item services
// and travel. Every command a player's client sends here is answered with
// one transaction packet (0x2A) carrying a result code and the player's
// carried gold.
#include <cstdint>

#include "KaCommon/DATATBLS/Hirelings.h"
#include "KaHeaders/KaTypes.h"
#include "Platform/Win32/Win32.h"

struct SGAMEDATA;
struct SCLIENT;

// The result codes of the transaction answer.
enum NPCRESULT : uint8_t
{
    NPCRESULT_BOUGHT = 0,
    NPCRESULT_SOLD = 1,
    NPCRESULT_REPAIRED = 2,
    NPCRESULT_IDENTIFIED = 3,
    NPCRESULT_HIRED = 5,
    NPCRESULT_HEALED = 6,
    NPCRESULT_NOT_AVAILABLE = 7,
    NPCRESULT_REFUSED = 9,
    NPCRESULT_NO_ROOM = 10,
    NPCRESULT_REQUIREMENT = 11,
    NPCRESULT_NO_GOLD = 12,
    NPCRESULT_NOTHING_TO_HEAL = 14,
    NPCRESULT_NO_PLACE = 15,
};

// The transaction kinds of the answer.
enum NPCKIND : uint8_t
{
    NPCKIND_NONE = 0,
    NPCKIND_REPAIR = 1,
    NPCKIND_SOLD = 3,
    NPCKIND_NEW_ITEM = 4,
    NPCKIND_ADDED = 5,
};

// Buy modes of the client's buy command (the low 16 bits of its mode word).
constexpr uint32_t NPC_BUY_STORE = 0;
constexpr uint32_t NPC_BUY_GAMBLE = 2;

// One hireling name an NPC offers. The list of an NPC holds NPC_HIRE_NAMES.
struct SNPCHIRENAME
{
    uint16_t wNameId;
    uint32_t dwSeed;   // seed of this hireling's offer
    uint32_t bHired;   // 1 once hired
    uint32_t bOffered; // 1 while on offer
};
constexpr int32_t NPC_HIRE_NAMES = HIRELING_MAX_NAMES;
// Hirelings offered at once.
constexpr int32_t NPC_HIRE_OFFERS = 10;

// The sale command's fields.
struct SNPCSELL
{
    uint32_t dwNpcId;
    uint32_t dwItemId;
    uint16_t wItemMode; // the item's mode as the client sees it
    int32_t nCost;      // the price the client shows (not used)
};

// Trade commands (0x32 buy, 0x33 sell, 0x35 repair). The buy answers 0, or 1
// after a refusal; the sale and the repair answer 0, or 1 or 3 refused.
int32_t NpcBuyItem(SGAMEDATA* ptGame, HUNIT hPlayer, uint32_t dwNpcId, uint32_t dwItemId, int32_t nUnused,
                   uint32_t dwMode, int32_t nCost, BOOL bFill);
int32_t NpcSellItem(SGAMEDATA* ptGame, HUNIT hPlayer, const SNPCSELL& tSell);
int32_t NpcRepairItem(SGAMEDATA* ptGame, HUNIT hPlayer, uint32_t dwNpcId, uint32_t dwItemId,
                      int32_t nItemField, int32_t nAll);

// The gold rule of every price: affordable when carried plus stash gold
// reaches it; carried gold pays first, the stash the rest.
BOOL NpcCanAfford(HUNIT hPlayer, int64_t nPrice);
void NpcPayGold(HUNIT hPlayer, int64_t nPrice);
// The transaction answer to the player's client, with its carried gold.
void NpcSendTransaction(HUNIT hPlayer, uint8_t bKind, uint8_t bResult, uint32_t dwId);
// The level of a store fill (bFill: the player's level + 5) or of hireling
// offers (the player's level), capped in normal difficulty by the act.
int32_t NpcGetStoreLevel(SGAMEDATA* ptGame, HUNIT hPlayer, int32_t nAct, BOOL bFill);

// Interaction with an NPC: begun (some NPCs heal at once) and ended.
void NpcInteractBegin(SGAMEDATA* ptGame, HUNIT hPlayer, HUNIT hNpc);
void NpcEndInteract(SGAMEDATA* ptGame, HUNIT hPlayer, HUNIT hNpc);
// A talk action (0x38): 0, or 3 when the cursor item is not the one named.
int32_t NpcProcessTalkAction(SGAMEDATA* ptGame, HUNIT hPlayer, int32_t nKind, uint32_t dwNpcId,
                             uint32_t dwItemId);
// The hire list of an NPC to a client (bFirst is not used).
void NpcSendHireList(SGAMEDATA* ptGame, SCLIENT* ptClient, HUNIT hNpc, BOOL bFirst);
// Hirelings: hire (0x36), resurrect (0x62), restore a saved one (NULL when
// the save names no hireling this game can make), put it at its owner,
// revive, and a quest's gift.
void NpcHireHireling(SGAMEDATA* ptGame, HUNIT hPlayer, uint32_t dwNpcId, int32_t nNameId);
void NpcResurrectHireling(SGAMEDATA* ptGame, HUNIT hPlayer, uint32_t dwNpcId);
HUNIT NpcCreateHireling(SGAMEDATA* ptGame, HUNIT hPlayer, int32_t nNameId, uint32_t dwSeed,
                        uint16_t wHirelingId, int32_t nMonsterClass, BOOL bDead);
void NpcMoveHirelingToOwner(SGAMEDATA* ptGame, HUNIT hPlayer);
void NpcReviveHireling(SGAMEDATA* ptGame, HUNIT hPlayer, HUNIT hHireling);
void NpcSpawnQuestHireling(SGAMEDATA* ptGame, HUNIT hPlayer, int32_t nNpcClass);
// Healing for gold (0x39).
void NpcHealForGold(SGAMEDATA* ptGame, HUNIT hPlayer, uint32_t dwNpcId);
// Identification (0x34) and the identification of a bought item (0x37).
void NpcIdentifyItems(SGAMEDATA* ptGame, HUNIT hPlayer, uint32_t dwNpcId);
void NpcIdentifyPendingItem(SGAMEDATA* ptGame, HUNIT hPlayer, uint32_t dwItemId);
// Whether a queued change of an NPC's item goes to this player.
BOOL NpcCheckItemOperation(SGAMEDATA* ptGame, HUNIT hPlayer, HUNIT hNpc, HUNIT hItem, BOOL bRemoval);
// Frees the hireling names of a proxy entry (at the end of a game).
void NpcFreeHireNames(SGAMEDATA* ptGame, SNPCHIRENAME** pptNames);
