#pragma once
// What the item code offers the rest of the server: the item class handler
// of the event wheel, item units, the item-creation record and base stats,
// the stats a socketed item lends its carrier, ground items and what a
// client is told about them.
#include <cstdint>

#include "KaHeaders/KaTypes.h"
#include "Platform/Win32/Win32.h"

struct SGAMEDATA;
struct SSEED;

// The request of one item creation. Every caller zero-fills it first; a zero
// field means not given. The pointers lead so that the record packs without
// holes.
struct SITEMCREATE
{
    HUNIT hOwner;       // the unit the item is made for, or that drops it
    SSEED* ptSeed;      // the seed with which the caller chose the row
    SGAMEDATA* ptGame;  // the game
    HROOM hRoom;        // the room of a ground item; NULL inside an inventory
    int32_t nItemLevel; // below 1 becomes 1
    int32_t nItemIndex; // the row of the item base list
    int32_t eMode;      // the initial item mode (3 on the ground)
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

// Takes an item's stats off its owner.
void ITEMSRemoveItemStats(SGAMEDATA* ptGame, HUNIT hItem, HUNIT hOwner, BOOL bForce, BOOL bClamp);

// Ground items: the frame at which one vanishes (0 never), keeping that
// frame with the item, and telling a client of a ground item or of one that
// changed.
uint32_t ITEMSGetFloorExpiry(SGAMEDATA* ptGame, HUNIT hItem);
void ITEMSSetFloorExpiry(HUNIT hItem, uint32_t dwFrame);
void ITEMSSendGroundItem(HUNIT hItem, SCLIENT* ptClient);
void ITEMSSendUpdatedGroundItem(HUNIT hItem, SCLIENT* ptClient);

struct SITEMSTREAMHEADER;

// Makes an item unit from stored bits (in the room, or held with no room),
// of the stream version given; NULL on failure. *pnBytesRead receives the
// bytes used (0 on failure).
HUNIT ITEMSReadItem(SGAMEDATA* ptGame, HROOM hRoom, const uint8_t* pBuffer, uint32_t nBufferSize,
                    BOOL bCheckMarker, const SITEMSTREAMHEADER* ptHeader, uint32_t* pnBytesRead,
                    int32_t nStreamVersion);
// Applies a socketed item's stats to its carrier.
void ITEMSAddItemStats(SGAMEDATA* ptGame, HUNIT hItem, HUNIT hCarrier);
// Frees the ground items of an act whose floor time has passed.
void ITEMSRemoveExpiredGroundItems(SGAMEDATA* ptGame, int32_t nAct);

// An item loses durability from a hit.
void ITEMSDamageDurability(SGAMEDATA* ptGame, HUNIT hUnit, HUNIT hItem);

// The change callback of a player's stat list: a stat that items depend on
// changed (the arguments of PFNSTATSCHANGE).
void ITEMSStatChangedCallback(void* pDatum, HUNIT hOwner, HUNIT hCause, int32_t nKey, int32_t nOld,
                              int32_t nNew);

// Uses up one key (an item of type 41 on the inventory page) of the unit:
// TRUE when one was used, FALSE without a key.
BOOL ITEMSConsumeKey(SGAMEDATA* ptGame, HUNIT hUnit);
