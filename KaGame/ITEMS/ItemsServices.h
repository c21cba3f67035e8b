#pragma once
// What the item code offers the rest of the server: the item class handler
// of the event wheel, item units, the item-creation record and base stats,
// the stats a socketed item lends its carrier, ground items and what a
// client is told about them.
#include <cstdint>

#include "KaHeaders/KaTypes.h"
#include "Platform/Win32/Win32.h"

struct SGAMEDATA;
struct SINVENTORY;
struct SSEED;
struct SCOLLISIONPOINT;
struct STREASURECLASSEX;

// Bits of SITEMCREATE::dwCreateFlags.
constexpr uint32_t ITEMCREATE_SPECIALSET = 0x01;   // set rows of set 29 may be chosen
constexpr uint32_t ITEMCREATE_NOETHEREAL = 0x02;   // never ethereal
constexpr uint32_t ITEMCREATE_ETHEREAL = 0x04;     // ethereal where the item may be
constexpr uint32_t ITEMCREATE_NOSOCKETS = 0x08;    // the socket roll gives none
constexpr uint32_t ITEMCREATE_SOCKETS = 0x10;      // the socket roll always succeeds
constexpr uint32_t ITEMCREATE_STAFFBONUS = 0x20;   // the item level raises the staff-skill rolls
constexpr uint32_t ITEMCREATE_NOLOWQUALITY = 0x40; // a roll that hits nothing gives high quality

// The request of one item creation. Every caller zero-fills it first; a zero
// field means not given. It lives in memory only: the pointers lead so that
// the record packs without holes.
struct SITEMCREATE
{
    HUNIT hOwner;       // the unit the item is made for, or that drops it
    SSEED* ptSeed;      // the seed with which the caller chose the row
    SGAMEDATA* ptGame;  // the game
    HROOM hRoom;        // the room of a ground item; NULL inside an inventory
    int32_t nItemLevel; // below 1 becomes 1
    int32_t nItemIndex; // the row of the item base list
    int32_t eMode;      // the initial item mode (ITEM_MODE_ONGROUND on the ground)
    int32_t nX;         // subtile position of a ground item
    int32_t nY;
    uint16_t wUnitFlags; // flags passed to the unit allocation (1)
    uint16_t wVersion;   // 0 classic, 100 expansion items
    BOOL bKeepParams;    // re-create an item from the stored values below
    int32_t nQuality;    // wanted quality, 0 to roll it; the quality it got on return
    int32_t nQuantity;   // kept: gold amount or stack quantity
    int32_t nDurability; // kept: durability
    int32_t nMaxDurability;
    int32_t nFileIndex;     // kept: the unique row; else a 1-based unique or set wish
    uint32_t dwItemFlags;   // kept: the item flags to carry over
    uint32_t dwUnitSeed;    // starting value of the unit seed
    uint32_t dwItemSeed;    // the init seed of the quality and affix rolls
    uint8_t bEarLevel;      // kept: the level byte of an ear
    int32_t nFixedQuantity; // replaces the rolled quantity when above 0
    char szOwnerName[16];   // kept: the owner name of an ear or personalised item
    int32_t nPrefix[3];     // magic prefix wishes: below 0 none, 0 random, else the 1-based id
    int32_t nSuffix[3];     // magic suffix wishes, the same way
    uint32_t dwCreateFlags; // ITEMCREATE_* bits
};

// The item class handler of the event wheel: runs event kind eKind of an
// item (only 3, 4 and 12 are scheduled for items).
void ITEMSFireEvent(SGAMEDATA* ptGame, HUNIT hItem, int32_t eKind);

// Item units: made (the fourth argument is not read), freed with their
// socketed items and events, and all freed with a game.
void ITEMSInitUnit(HUNIT hItem, SGAMEDATA* ptGame, uint32_t dwUnitId, HROOM hRoom);
void ITEMSFreeUnit(SGAMEDATA* ptGame, HUNIT hItem);
void ITEMSFreeAll(SGAMEDATA* ptGame);

// Rolls an item's base stats; with a creation record and bInitQuality also
// its quality. FALSE when the quality set-up failed.
BOOL ITEMSInitBaseStats(SGAMEDATA* ptGame, HUNIT hItem, SITEMCREATE* ptCreate, BOOL bInitQuality);

// Makes an item from the record (which gets the level and quality written
// back); bUseSeeds takes the record's seeds also outside keep mode. NULL when
// nothing was made, with nothing left behind.
HUNIT ITEMSCreateItem(SGAMEDATA* ptGame, SITEMCREATE* ptCreate, BOOL bUseSeeds);
// An identified item of the row for an owner, held nowhere.
HUNIT ITEMSCreateItemForOwner(HUNIT hOwner, int32_t nItemIndex, SGAMEDATA* ptGame, int32_t eMode,
                              int32_t nQuality, BOOL bNoSockets, BOOL bNoEthereal, int32_t nLevel,
                              BOOL bUseSeeds, uint32_t dwUnitSeed, uint32_t dwItemSeed);
// Fills the record from an item so that keep mode re-makes it.
void ITEMSGetCreateParams(SGAMEDATA* ptGame, SITEMCREATE* ptCreate, HUNIT hItem);
// A copy of the item through the bit stream (with its socketed items when
// asked), in the item's room; NULL with nothing left behind on failure.
HUNIT ITEMSCopyItem(SGAMEDATA* ptGame, HUNIT hItem, int32_t nUnused, BOOL bWithSocketed);
// Put the item's replenish event (kind 3) on the wheel from stat 252 or 253.
void ITEMSScheduleDurabilityReplenish(SGAMEDATA* ptGame, HUNIT hItem);
void ITEMSScheduleReplenish(SGAMEDATA* ptGame, HUNIT hItem);

// The quality of a new item: rolled, forced by its type and set up, with
// ethereal, sockets and the automatic affix. FALSE for a bad item or quality.
BOOL ITEMSInitQuality(SGAMEDATA* ptGame, HUNIT hItem, SITEMCREATE* ptCreate);
int32_t ITEMSRollQuality(HUNIT hItem, SITEMCREATE* ptCreate);

// Treasure: expands a class into ground items around hUnit (ptItems may be
// NULL; then at most 6 are made), or a monster's class for its level.
void ITEMSDropTreasureClass(SGAMEDATA* ptGame, HUNIT hUnit, HUNIT hKiller, const STREASURECLASSEX* ptTC,
                            int32_t nForcedQuality, int32_t nLevel, BOOL bNoNoDrop, HUNIT* ptItems,
                            int32_t* pnItems, int32_t nMaxItems);
void ITEMSDropMonsterTreasure(SGAMEDATA* ptGame, HUNIT hMonster, HUNIT hKiller, int32_t nTreasureClass,
                              int32_t nForcedQuality, int32_t nLevel, BOOL bNoNoDrop, HUNIT* ptItems,
                              int32_t* pnItems, int32_t nMaxItems);
// The level of the items a unit drops, at least 1.
int32_t ITEMSGetDropLevel(HUNIT hUnit, int32_t nLevelId);

// Random base-item drops. The gold share of ITEMSPickGoldOrItem is
// BASE_GOLD_RAND - level percent; levels outside 0..BASE_GOLD_RAND are
// clamped. The pickers answer a row of their segment of the item base list
// (nType -1: any item type), -1 when no row qualifies; every draw comes from
// ptSeed.
constexpr int32_t BASE_GOLD_RAND = 65;
int32_t ITEMSPickRandomWeapon(SGAMEDATA* ptGame, SSEED* ptSeed, int32_t nLevel, int32_t nType,
                              BOOL bSkipRarity);
int32_t ITEMSPickRandomArmor(SGAMEDATA* ptGame, SSEED* ptSeed, int32_t nLevel, int32_t nType,
                             BOOL bSkipRarity);
int32_t ITEMSPickRandomMisc(SGAMEDATA* ptGame, SSEED* ptSeed, int32_t nLevel, int32_t nType, BOOL bSkipRarity,
                            BOOL bAllowType40);
int32_t ITEMSPickGoldOrItem(SGAMEDATA* ptGame, SSEED* ptSeed, int32_t nLevelId, int32_t nType,
                            BOOL bSkipRarity, BOOL bAllowType40);
// Ground items near a point of the room by the room's area level: gold or a
// random item (the creation record copied out when asked), a gold pile, or
// a random armor, weapon or miscellaneous item for an owner. NULL when no row
// qualifies, no spot is free or the creation fails.
HUNIT ITEMSDropRandomAt(SGAMEDATA* ptGame, HROOM hRoom, const SCOLLISIONPOINT* ptPoint,
                        SITEMCREATE* ptCreateOut);
HUNIT ITEMSDropGoldAt(SGAMEDATA* ptGame, HROOM hRoom, const SCOLLISIONPOINT* ptPoint);
HUNIT ITEMSDropRandomArmorAt(SGAMEDATA* ptGame, HROOM hRoom, const SCOLLISIONPOINT* ptPoint, int32_t nType,
                             BOOL bSkipRarity, HUNIT hOwner);
HUNIT ITEMSDropRandomWeaponAt(SGAMEDATA* ptGame, HROOM hRoom, const SCOLLISIONPOINT* ptPoint, int32_t nType,
                              BOOL bSkipRarity, HUNIT hOwner);
HUNIT ITEMSDropRandomMiscAt(SGAMEDATA* ptGame, HROOM hRoom, const SCOLLISIONPOINT* ptPoint, int32_t nType,
                            BOOL bSkipRarity, HUNIT hOwner);
// One item of a monster or object at a free spot near it: its fixed drop
// code, else gold or an item by its drop level (written to *pnLevel). A
// magic request keeps only rows that may be magic. NULL when nothing drops.
HUNIT ITEMSDropItemFromUnit(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nQuality, int32_t* pnLevel,
                            SITEMCREATE* ptCreateOut, int32_t nType, BOOL bSkipRarity);

// Ground items: the free floor spot near a point (its room, null when none),
// putting an item on the floor, the frame at which it vanishes (0 never) and
// keeping that frame with it, telling a client of a ground item (or of one
// that changed), and the sweep of an act's expired ground items.
HROOM ITEMSFindDropPosition(HROOM hRoom, const SCOLLISIONPOINT* ptPoint, SCOLLISIONPOINT* ptOut,
                            int32_t nSize);
void ITEMSDropToFloor(SGAMEDATA* ptGame, HUNIT hDropper, HUNIT hItem, HROOM hRoom, int32_t nX, int32_t nY);
uint32_t ITEMSGetFloorExpiry(SGAMEDATA* ptGame, HUNIT hItem);
void ITEMSSetFloorExpiry(HUNIT hItem, uint32_t dwFrame);
// The frame kept with the item (0 never, or not an item).
uint32_t ITEMSGetStoredFloorExpiry(HUNIT hItem);
void ITEMSSendGroundItem(HUNIT hItem, SCLIENT* ptClient);
void ITEMSSendUpdatedGroundItem(HUNIT hItem, SCLIENT* ptClient);
void ITEMSRemoveExpiredGroundItems(SGAMEDATA* ptGame, int32_t nAct);

// Gold and ears near a unit. ITEMSDropGold answers the gold it found no floor
// for (0 when all of it lies on the ground), which stays with the caller;
// ITEMSAddGold keeps that gold on the unit.
uint32_t ITEMSDropGold(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nAmount);
void ITEMSAddGold(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nAmount);
// Whether the amount fits the unit's purse, or its excess a floor beside it:
// what a caller checks before it takes anything in exchange for the gold.
BOOL ITEMSCanAddGold(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nAmount);
void ITEMSDropEar(SGAMEDATA* ptGame, HUNIT hPlayer);
// The 4-character code of the act's healing and mana potion.
uint32_t ITEMSGetHealingPotionCode(HUNIT hUnit);
uint32_t ITEMSGetManaPotionCode(HUNIT hUnit);
// An item used by hUnit may lose durability.
void ITEMSDamageDurability(SGAMEDATA* ptGame, HUNIT hUnit, HUNIT hItem);

struct SITEMSTREAMHEADER;

// Makes an item unit from stored bits (in the room, or held with no room),
// of the stream version given; NULL on failure. *pnBytesRead receives the
// bytes used (0 on failure).
HUNIT ITEMSReadItem(SGAMEDATA* ptGame, HROOM hRoom, const uint8_t* pBuffer, uint32_t nBufferSize,
                    BOOL bCheckMarker, const SITEMSTREAMHEADER* ptHeader, uint32_t* pnBytesRead,
                    int32_t nStreamVersion);

// Lookup and release: freeing an item (every player lets go of it first),
// whether a unit holds it, a player's item by code (quest items by
// difficulty), taking a rune word off an item, and whether an item holds
// socketed items.
void ITEMSFreeItem(SGAMEDATA* ptGame, HUNIT hItem);
BOOL ITEMSIsInInventory(HUNIT hUnit, HUNIT hItem, SINVENTORY* ptInventory);
HUNIT ITEMSFindPlayerItemByCode(SGAMEDATA* ptGame, HUNIT hPlayer, uint32_t dwCode);
void ITEMSRemoveRuneWord(SGAMEDATA* ptGame, HUNIT hItem);
BOOL ITEMSHasSocketedItems(HUNIT hItem);

// Removal of items that leave an inventory for good.
void ITEMSRemoveAndFree(SGAMEDATA* ptGame, HUNIT hOwner, HUNIT hItem, BOOL bNotify);
void ITEMSDeleteInventoryItem(SGAMEDATA* ptGame, HUNIT hOwner, HUNIT hItem);
BOOL ITEMSDestroyCursorItem(SGAMEDATA* ptGame, HUNIT hUnit, HUNIT hItem);
void ITEMSDeletePlayerItem(SGAMEDATA* ptGame, HUNIT hUnit, HUNIT hItem);
BOOL ITEMSSetHandItem(SGAMEDATA* ptGame, HUNIT hUnit, HUNIT hItem);

// Item effects on the owner: stats attached and detached, every worn item
// re-checked, granted skills of scrolls and tomes, broken, repaired and
// identified items, and the change callback of unit stat lists (the
// arguments of PFNSTATSCHANGE).
void ITEMSAddItemStats(SGAMEDATA* ptGame, HUNIT hItem, HUNIT hOwner);
void ITEMSRemoveItemStats(SGAMEDATA* ptGame, HUNIT hItem, HUNIT hOwner, BOOL bForce, BOOL bClamp);
void ITEMSUpdateItemEffects(SGAMEDATA* ptGame, HUNIT hUnit, BOOL bSendState);
void ITEMSRefreshItemEffects(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nIgnored, BOOL bSendState);
void ITEMSRefreshItemEffectsMark(SGAMEDATA* ptGame, HUNIT hUnit, BOOL bMark);
void ITEMSReattachItemStats(HUNIT hUnit);
void ITEMSStripInventory(HUNIT hUnit, SGAMEDATA* ptGame);
BOOL ITEMSSetGrantedSkill(HUNIT hUnit, HUNIT hItem, BOOL bAdd);
void ITEMSUpdateGrantedSkills(SGAMEDATA* ptGame, HUNIT hUnit);
void ITEMSClearGrantedSkillQuantity(HUNIT hUnit, HUNIT hItem);
void ITEMSSetBroken(SGAMEDATA* ptGame, HUNIT hUnit, HUNIT hItem);
void ITEMSSetRepaired(SGAMEDATA* ptGame, HUNIT hUnit, HUNIT hItem);
void ITEMSActivateItem(SGAMEDATA* ptGame, HUNIT hItem, HUNIT hUnit);
// An item read from a save and put straight into hOwner's inventory (or into
// the sockets of hOwner, an item) takes effect as the move there would make
// it: worn items and active charms add their stats, scrolls and tomes grant
// their skills (without telling the client), socketed items add to their
// holder. Requirements are not checked again; ITEMSUpdateItemEffects after
// the whole list settles which items stay active.
void ITEMSAttachLoadedItem(SGAMEDATA* ptGame, HUNIT hOwner, HUNIT hItem);
void ITEMSStatChangedCallback(void* pDatum, HUNIT hOwner, HUNIT hCause, int32_t nKey, int32_t nOld,
                              int32_t nNew);

// Item moves. Each repeats every rule check and answers TRUE or FALSE; a
// request that breaks a rule also sets *pnCheat to 1 (a cheat), one that
// merely cannot be done now leaves it 0 (a refusal).
void ITEMSGroundToCursor(SGAMEDATA* ptGame, HUNIT hPlayer, uint32_t dwItemId, int32_t* pnCheat);
void ITEMSGroundToInventory(SGAMEDATA* ptGame, HUNIT hPlayer, uint32_t dwItemId, int32_t* pnCheat);
void ITEMSCursorToGround(SGAMEDATA* ptGame, HUNIT hPlayer, uint32_t dwItemId);
BOOL ITEMSInsertInventoryGrid(const char* szFile, int32_t nLine, SGAMEDATA* ptGame, HUNIT hPlayer,
                              uint32_t dwItemId, int32_t nX, int32_t nY, BOOL bAuto, BOOL bNotify,
                              SINVENTORY* ptInventory);
BOOL ITEMSGridToCursor(SGAMEDATA* ptGame, HUNIT hPlayer, uint32_t dwItemId, int32_t* pnCheat, BOOL bNotify,
                       BOOL bMarkRemoved, SINVENTORY* ptInventory, BOOL bAllowWithCursor);
BOOL ITEMSCursorToBody(SGAMEDATA* ptGame, HUNIT hUnit, uint32_t dwItemId, int32_t nBodyLoc,
                       BOOL bSkipRequirements, int32_t* pnCheat);
BOOL ITEMSCursorToBodyRemoveOpposite(SGAMEDATA* ptGame, HUNIT hUnit, uint32_t dwItemId, int32_t nBodyLoc,
                                     BOOL bSkipRequirements, int32_t* pnCheat);
BOOL ITEMSBodyToCursor(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nBodyLoc, BOOL bNoCursor, int32_t* pnCheat);
BOOL ITEMSSwapCursorWithBody(SGAMEDATA* ptGame, HUNIT hUnit, uint32_t dwItemId, int32_t nBodyLoc,
                             BOOL bSkipRequirements, int32_t* pnCheat);
BOOL ITEMSDoubleSwapCursorWithBody(SGAMEDATA* ptGame, HUNIT hUnit, uint32_t dwItemId, int32_t nBodyLoc,
                                   int32_t* pnCheat);
BOOL ITEMSSwapCursorWithGrid(SGAMEDATA* ptGame, HUNIT hPlayer, uint32_t dwCursorId, uint32_t dwGridId,
                             int32_t nX, int32_t nY, int32_t* pnCheat);
BOOL ITEMSGridToBody(SGAMEDATA* ptGame, HUNIT hUnit, uint32_t dwItemId, int32_t nBodyLoc);
BOOL ITEMSItemToCube(SGAMEDATA* ptGame, HUNIT hPlayer, uint32_t dwItemId, uint32_t dwCubeId,
                     int32_t* pnCheat);
BOOL ITEMSRemoveFromStack(SGAMEDATA* ptGame, HUNIT hPlayer, uint32_t dwItemId, int32_t* pnCheat);
// The cursor item into a belt slot (bAuto: the first free usable slot; else
// the given slot 0 to 15, as stored items come back).
BOOL ITEMSCursorToBelt(SGAMEDATA* ptGame, HUNIT hUnit, uint32_t dwItemId, int32_t nSlot, BOOL bAuto,
                       int32_t* pnCheat);
// The cursor item (a socket filler) into a socket of the holder.
BOOL ITEMSSocketItem(SGAMEDATA* ptGame, HUNIT hUnit, uint32_t dwFillerId, uint32_t dwHolderId,
                     int32_t* pnCheat, BOOL bNotify, BOOL bClearCursor, BOOL bHolderPlaced);
// A belt item onto the empty cursor; the cursor item swapped with a belt
// item; the items above an emptied belt slot moved down its column (the
// first argument is not read).
BOOL ITEMSBeltToCursor(SGAMEDATA* ptGame, HUNIT hUnit, uint32_t dwItemId, int32_t* pnCheat);
BOOL ITEMSSwapCursorWithBelt(SGAMEDATA* ptGame, HUNIT hUnit, uint32_t dwCursorId, uint32_t dwBeltId,
                             int32_t* pnCheat);
void ITEMSBeltShiftColumn(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nSlot);
// The cursor item stacked onto another item of its kind; the socketed items
// of one item copied into another; a scroll (ground or cursor) into a
// stored tome of its spell.
BOOL ITEMSCursorToStack(SGAMEDATA* ptGame, HUNIT hPlayer, uint32_t dwSourceId, uint32_t dwTargetId,
                        int32_t* pnCheat);
BOOL ITEMSCopySocketedItems(SGAMEDATA* ptGame, HUNIT hUnit, HUNIT hSource, HUNIT hTarget, BOOL bNotify);
BOOL ITEMSScrollToBook(SGAMEDATA* ptGame, HUNIT hPlayer, uint32_t dwScrollId, uint32_t dwTomeId,
                       int32_t* pnCheat);
// The weapon sets exchanged (hands 4 and 5 with 11 and 12) with their
// switch skills; a request that cannot be done is a cheat and changes
// nothing.
BOOL ITEMSSwapWeaponSet(SGAMEDATA* ptGame, HUNIT hUnit, int32_t* pnCheat);

// Moves every item of the corpse onto the player; TRUE when all were taken.
BOOL ITEMSTakeCorpseItems(SGAMEDATA* ptGame, HUNIT hPlayer, HUNIT hCorpse);

// The class (base row) of the cube, looked up in the loaded tables on each
// call so that no game thread keeps a copy; -1 without one.
int32_t ITEMSGetCubeClass();
// The free body location an item would take; FALSE when none.
BOOL ITEMSFindBodyLocation(HUNIT hUnit, HUNIT hItem, int32_t* pnBodyLoc, BOOL bSkipRequirements);
// The item equipped at the free body location it would take; FALSE (nothing
// changed) when there is none.
BOOL ITEMSAutoEquip(SGAMEDATA* ptGame, HUNIT hUnit, HUNIT hItem, BOOL bSkipRequirements);

// Item use. The use backends answer TRUE or FALSE and set *pnCheat for a
// request that breaks a rule; a refused use changes nothing.
BOOL ITEMSUseItem(SGAMEDATA* ptGame, HUNIT hPlayer, uint32_t dwItemId, int32_t nX, int32_t nY,
                  int32_t* pnCheat);
BOOL ITEMSUseBeltItem(SGAMEDATA* ptGame, HUNIT hUnit, uint32_t dwItemId, int32_t nX, int32_t nY,
                      int32_t* pnCheat, BOOL bOnHireling);
BOOL ITEMSUseItemOnItem(SGAMEDATA* ptGame, HUNIT hPlayer, uint32_t dwTargetId, uint32_t dwUsedId,
                        int32_t* pnCheat);
// The first tome of the main page that takes the scroll, with the room left
// in *pnRoom; NULL when none.
HUNIT ITEMSFindBookForScroll(SGAMEDATA* ptGame, HUNIT hUnit, HUNIT hScroll, int32_t* pnRoom);
// Adds n to a tome's quantity and to its granted skill.
void ITEMSAddQuantity(SGAMEDATA* ptGame, HUNIT hUnit, HUNIT hItem, int32_t nCount);
void ITEMSIdentifyItem(SGAMEDATA* ptGame, HUNIT hOwner, HUNIT hItem);
// Uses up one key (an item of the key type on the inventory page) of the unit:
// TRUE when one was used, FALSE without a key.
BOOL ITEMSConsumeKey(SGAMEDATA* ptGame, HUNIT hUnit);
// Turns a stored item into its row's result; FALSE (nothing changed) when the
// row does not allow it or the result finds no place.
BOOL ITEMSTransmogrify(SGAMEDATA* ptGame, HUNIT hPlayer, HUNIT hItem);
// Fills every charged skill of the item; TRUE when one changed.
BOOL ITEMSRechargeSkills(SGAMEDATA* ptGame, HUNIT hOwner, HUNIT hItem);

// What the town characters' trade uses of the item code: equipping a bought
// weapon, quiver or shield where the hands allow it (the flag skips the
// requirements), and whether an item's own inventory has changed items to send.
BOOL ITEMSEquipWeapon(SGAMEDATA* ptGame, HUNIT hPlayer, HUNIT hItem, int32_t nFlag);
BOOL ITEMSHasSubItemUpdates(HUNIT hItem, const char* szFile, int32_t nLine);

// The cube: the items on the player's cube page become the outputs of the
// first recipe they match (the first output, or NULL when none matched or
// nothing was made). Recipes by date read the local date through the
// source set here (NULL: the machine's local time); the previous source is
// answered.
using PFNCUBELOCALDATE = void (*)(SYSTEMTIME* ptDate);
HUNIT PlayerTradeTransmute(SGAMEDATA* ptGame, HUNIT hPlayer);
PFNCUBELOCALDATE PlayerTradeSetCubeDateSource(PFNCUBELOCALDATE pfnDate);
