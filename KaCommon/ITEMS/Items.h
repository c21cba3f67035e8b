#pragma once
// The item data record: what makes one item different from another item of
// the same base row (quality, seeds, flags, affixes, where it sits in an
// inventory). It lives in the item unit's type data and comes from the pool
// of the game that owns the item.
//
// Null handles: for a null unit, a unit of another type or an item without
// data, getters answer the neutral value given in brackets and setters do
// nothing, unless they are marked as asserting ("hItem",
// "UnitGetType(hItem) == UNIT_ITEM", "ptItemData"). ITEMSDataInit and
// ITEMSFreeItemData ignore such units.
#include <cstdint>

#include "KaCommon/DATATBLS/Items.h"
#include "KaCommon/UNITS/Seed.h"
#include "KaCommon/UNITS/Units.h"

// Body locations (cell x of the body grid).
enum INVBODYLOC : uint8_t
{
    INVBODYLOC_NONE = 0,
    INVBODYLOC_HEAD = 1,
    INVBODYLOC_NECK = 2,
    INVBODYLOC_TORSO = 3,
    INVBODYLOC_RARM = 4,
    INVBODYLOC_LARM = 5,
    INVBODYLOC_RRIN = 6,
    INVBODYLOC_LRIN = 7,
    INVBODYLOC_BELT = 8,
    INVBODYLOC_FEET = 9,
    INVBODYLOC_GLOVES = 10,
    INVBODYLOC_RARM2 = 11, // right hand of the second weapon set
    INVBODYLOC_LARM2 = 12, // left hand of the second weapon set
    NUM_INVBODYLOC = 13,
};

// Item modes: where an item unit is (its unit mode). Saves and the wire carry
// the number.
constexpr int32_t ITEM_MODE_STORED = 0;   // in a page grid of an inventory
constexpr int32_t ITEM_MODE_INVBODY = 1;  // worn on a body location
constexpr int32_t ITEM_MODE_BELT = 2;     // in the belt
constexpr int32_t ITEM_MODE_ONGROUND = 3; // lying on the ground
constexpr int32_t ITEM_MODE_ONCURSOR = 4; // on the cursor
constexpr int32_t ITEM_MODE_DROPPING = 5; // falling to the ground (animated)
constexpr int32_t ITEM_MODE_SOCKETED = 6; // in another item's socket

// Item qualities, the values of the record's quality word. Magic or better is 4..9.
enum ITEMQUALITY : int32_t
{
    ITEMQUALITY_LOW = 1,
    ITEMQUALITY_NORMAL = 2,
    ITEMQUALITY_HIQUALITY = 3, // superior
    ITEMQUALITY_MAGIC = 4,
    ITEMQUALITY_SET = 5,
    ITEMQUALITY_RARE = 6,
    ITEMQUALITY_UNIQUE = 7,
    ITEMQUALITY_LEVELED = 8, // crafted
    ITEMQUALITY_NAMED = 9,   // rare names only
};

// Item flag word. The rules read the named bits; the game server sets and
// clears them all and keeps the transient ones.
constexpr uint32_t ITEMFLAG_CHANGED = 0x1; // clients must be told again (transient)
constexpr uint32_t ITEMFLAG_INUSE = 0x4;   // a skill uses the item; every move clears it
constexpr uint32_t ITEMFLAG_IDENTIFIED = 0x10;
constexpr uint32_t ITEMFLAG_BROKEN = 0x100;    // durability 0: its stats do not count
constexpr uint32_t ITEMFLAG_REPAIRED = 0x200;  // just repaired (transient)
constexpr uint32_t ITEMFLAG_SOCKETED = 0x800;  // socket count in stat 194
constexpr uint32_t ITEMFLAG_NOSELL = 0x1000;   // cannot be sold, upgraded, named or socketed
constexpr uint32_t ITEMFLAG_NEWITEM = 0x2000;  // newly created; cleared when read or copied
constexpr uint32_t ITEMFLAG_DISABLED = 0x4000; // effects switched off by the game server
constexpr uint32_t ITEMFLAG_EAR = 0x10000;
constexpr uint32_t ITEMFLAG_STARTITEM = 0x20000; // every price is 1
constexpr uint32_t ITEMFLAG_INIT = 0x80000;      // while created, read or copied; never stored
constexpr uint32_t ITEMFLAG_COMPACTSAVE = 0x200000;
constexpr uint32_t ITEMFLAG_ETHEREAL = 0x400000;
constexpr uint32_t ITEMFLAG_STREAMED = 0x800000;  // set on every item the stream writes
constexpr uint32_t ITEMFLAG_NAMED = 0x1000000;    // the owner name is a player-given name
constexpr uint32_t ITEMFLAG_SIMPLE = 0x2000000;   // stream option: position and code alone
constexpr uint32_t ITEMFLAG_RUNEWORD = 0x4000000; // rune word properties under state 171
constexpr uint32_t ITEMFLAG_COPIED = 0x8000000;

// Command flag word: pending item actions of the game server.
constexpr uint32_t ITEM_CMDFLAG_SETHANDITEM = 0x100000;

// Page byte of an item that lies on no page.
constexpr uint8_t ITEMS_NO_PAGE = 0xFF;

// The owner name holds at most 15 characters and its terminator.
constexpr int ITEMS_OWNER_NAME_SIZE = 16;
constexpr int ITEMS_MAGIC_AFFIX_SLOTS = 3;

// The item's links inside the inventory that holds it (kept by the inventory module).
struct SITEMNODE
{
    SINVENTORY* ptOwnerInventory; // also set for the cursor item; null when not held
    SUNIT* ptPrevItem;            // the inventory's item list
    SUNIT* ptNextItem;
    uint8_t nGridPlusOne; // 0: in no grid
    uint8_t nNodeKind;    // 0 not held, 1 stored, 2 belt, 3 worn, 4 worn in the second weapon set
    SUNIT* ptGridPrev;    // the grid's list
    SUNIT* ptGridNext;
};

struct SITEMDATA
{
    int32_t nQuality;    // ITEMQUALITY
    SSEED tSeed;         // properties are rolled from it
    uint32_t dwOwnerId;  // -1 when created and when added to an inventory
    uint32_t dwInitSeed; // the value the properties were rolled from
    uint32_t dwCmdFlags;
    uint32_t dwItemFlags;
    uint32_t dwOwnerDataA; // personal data carried in saves only; present when B is nonzero
    uint32_t dwOwnerDataB;
    int32_t nFileIndex; // row of the quality's table, monstats row, ear's class; -1 none
    int32_t nItemLevel; // never below 1
    uint16_t wVersion;  // ITEMS_PRE_EXPANSION_VERSION or ITEMS_EXPANSION_VERSION_BASE (base item table)
    uint16_t wRarePrefix;
    uint16_t wRareSuffix;
    uint16_t wAutoAffix;                            // 1-based in the joined affix list, 0 none
    uint16_t wMagicPrefix[ITEMS_MAGIC_AFFIX_SLOTS]; // slot 0: rune word id of a normal rune-word item
    uint16_t wMagicSuffix[ITEMS_MAGIC_AFFIX_SLOTS]; // slot 0: books row of a tome or scroll
    uint8_t nBodyLoc;                               // INVBODYLOC, 0 when not equipped
    uint8_t nInvPage;                               // ITEMS_NO_PAGE when none
    uint8_t nSourcePage;                            // page last taken from; ITEMS_NO_PAGE when none
    uint8_t nPrevInvPage;                           // saved around an item move; ITEMS_NO_PAGE when none
    uint8_t nEarLevel;
    uint8_t nInvGfxIdx; // below the item type's varinvgfx count
    char szOwnerName[ITEMS_OWNER_NAME_SIZE];
    SITEMNODE tNode;
    uint32_t dwFloorExpiry; // game server: the frame a ground item vanishes at, 0 never
};

// The item data of an item unit, or null (no unit, not an item, no data).
inline SITEMDATA* ITEMSGetItemData(HUNIT hItem)
{
    return hItem != nullptr && hItem->eType == UNIT_ITEM ? hItem->uTypeData.ptItemData : nullptr;
}

// ---------------------------------------------------------------------------
// Allocation and release
// ---------------------------------------------------------------------------

// Items only: a zero-filled record with owner id -1 from the pool, stored in
// the unit's type data. Out of memory is fatal.
void ITEMSDataInit(HPALUPOOL hPool, HUNIT hItem);
// Items only: unlinks the item from its inventory, then frees its record to
// the pool and clears the type data.
void ITEMSFreeItemData(HPALUPOOL hPool, HUNIT hItem);

// ---------------------------------------------------------------------------
// Accessors
// ---------------------------------------------------------------------------
int32_t ITEMSGetItemQuality(HUNIT hItem); // (2)
void ITEMSSetItemQuality(HUNIT hItem, int32_t nQuality);
SSEED* ITEMSGetSeed(HUNIT hItem); // (null)
// Sets the item seed to the default seed.
void ITEMSInitSeed(HUNIT hItem);
uint32_t ITEMSGetInitSeed(HUNIT hItem);                  // (0)
void ITEMSSetInitSeed(HUNIT hItem, uint32_t dwInitSeed); // asserts
uint32_t ITEMSGetOwnerId(HUNIT hItem);                   // asserts
void ITEMSSetOwnerId(HUNIT hItem, uint32_t dwOwnerId);   // asserts

// The mask's bits of the item flags (0); line and file are the caller's, for diagnostics.
uint32_t ITEMSCheckItemFlag(HUNIT hItem, uint32_t dwMask, int nLine, const char* szFile);
void ITEMSSetItemFlag(HUNIT hItem, uint32_t dwMask, BOOL bSet);
uint32_t ITEMSGetItemFlags(HUNIT hItem);                      // (0)
uint32_t ITEMSIsEthereal(HUNIT hItem);                        // (0)
uint32_t ITEMSDataTestCmdFlags(HUNIT hItem, uint32_t dwMask); // (0)
void ITEMSDataSetCmdFlags(HUNIT hItem, uint32_t dwMask, BOOL bSet);
uint32_t ITEMSDataGetCmdFlags(HUNIT hItem); // (0)

int32_t ITEMSGetFileIndex(HUNIT hItem);                  // asserts
void ITEMSSetFileIndex(HUNIT hItem, int32_t nFileIndex); // asserts
// A stored level of 0 or less becomes 1 in the record. (1)
int32_t ITEMSGetItemLevel(HUNIT hItem);
// Stores 1 for a level of 0 or less.
void ITEMSSetItemLevel(HUNIT hItem, int32_t nItemLevel);
uint16_t ITEMSGetVersion(HUNIT hItem);                // asserts
void ITEMSSetVersion(HUNIT hItem, uint16_t wVersion); // asserts

uint16_t ITEMSGetRarePrefix(HUNIT hItem); // (0)
void ITEMSSetRarePrefix(HUNIT hItem, uint16_t wId);
uint16_t ITEMSGetRareSuffix(HUNIT hItem); // (0)
void ITEMSSetRareSuffix(HUNIT hItem, uint16_t wId);
uint16_t ITEMSGetAutoAffix(HUNIT hItem); // (0)
void ITEMSSetAutoAffix(HUNIT hItem, uint16_t wId);
// Slots 0..2; a slot outside them reads 0 and is not written.
uint16_t ITEMSGetMagicPrefix(HUNIT hItem, int32_t nSlot); // (0)
void ITEMSSetMagicPrefix(HUNIT hItem, uint16_t wId, int32_t nSlot);
uint16_t ITEMSGetMagicSuffix(HUNIT hItem, int32_t nSlot); // (0)
void ITEMSSetMagicSuffix(HUNIT hItem, uint16_t wId, int32_t nSlot);

uint8_t ITEMSGetBodyLocation(HUNIT hItem); // (0)
void ITEMSSetBodyLocation(HUNIT hItem, uint8_t nBodyLoc);
uint8_t ITEMSGetInvPage(HUNIT hItem); // (ITEMS_NO_PAGE)
void ITEMSSetInvPage(HUNIT hItem, uint8_t nPage);
uint8_t ITEMSGetSourcePage(HUNIT hItem); // (ITEMS_NO_PAGE)
void ITEMSSetSourcePage(HUNIT hItem, uint8_t nPage);
uint8_t ITEMSGetPrevInvPage(HUNIT hItem); // (ITEMS_NO_PAGE)
void ITEMSSetPrevInvPage(HUNIT hItem, uint8_t nPage);
uint8_t ITEMSGetEarLevel(HUNIT hItem); // (1)
void ITEMSSetEarLevel(HUNIT hItem, uint8_t nLevel);
uint8_t ITEMSGetInvGfxIndex(HUNIT hItem); // (0)
void ITEMSSetInvGfxIndex(HUNIT hItem, uint8_t nIndex);

char* ITEMSGetOwnerName(HUNIT hItem); // (null)
// Copies at most 15 characters and the terminator; null reads as empty.
void ITEMSSetOwnerName(HUNIT hItem, const char* szName);
// Both words, 0 and 0 without item data; null outputs are skipped.
void ITEMSGetOwnerData(HUNIT hItem, uint32_t* pdwDataA, uint32_t* pdwDataB);
void ITEMSSetOwnerData(HUNIT hItem, uint32_t dwDataA, uint32_t dwDataB);

// Flag helpers on plain words.
uint32_t ITEMSTestFlagBits(uint32_t dwFlags, uint32_t dwMask);
// Sets or clears the mask's bits in the word; a null word is ignored.
void ITEMSUpdateFlagBits(uint32_t* pdwFlags, uint32_t dwMask, BOOL bSet);
