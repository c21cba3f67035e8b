#pragma once
// What the item creation, quality, affix and treasure files share inside the
// item folder.
#include <cstdint>

#include "KaGame/ITEMS/ItemsServices.h"

struct SITEMSTATS;
struct SITEMTYPESTATS;
struct SCOLLISIONPOINT;

// Candidate lists of the affix choices hold at most this many rows.
constexpr int32_t ITEMS_MAX_AFFIX_CANDIDATES = 511;

// The item version of new items in the game: 100 with the expansion, else 0.
uint16_t ITEMSGetGameItemVersion(const SGAMEDATA* ptGame);
// The base row and the item type row of an item (null when missing).
const SITEMSTATS* ITEMSGetBaseRow(HUNIT hItem);
const SITEMTYPESTATS* ITEMSGetTypeRow(HUNIT hItem);
// Durability and maximum durability multiplied, each at most 255.
void ITEMSScaleDurability(HUNIT hItem, int32_t nFactor);
// The item's list of ordinary properties (flags 0x40, state 0), made and
// attached when it has none.
SSTATLIST* ITEMSGetPropertyList(HUNIT hItem);

// Affix set-ups of the quality set-up.
BOOL sItemsInitMagic(HUNIT hItem, SITEMCREATE* ptCreate);
BOOL ITEMSAssignRareAffixes(HUNIT hItem, SITEMCREATE* ptCreate);
BOOL ITEMSAssignLeveledAffixes(HUNIT hItem, SITEMCREATE* ptCreate);
void ITEMSAssignCharmAffixes(SGAMEDATA* ptGame, HUNIT hItem, SITEMCREATE* ptCreate);
void ITEMSAddStaffMods(HUNIT hItem, const SITEMCREATE* ptCreate);
int32_t ITEMSGetBookIndex(HUNIT hItem, BOOL bScroll);
int32_t ITEMSPickMagicAffix(HUNIT hItem, BOOL bSpawnable, BOOL bForce, BOOL bApply, BOOL bPrefix,
                            int32_t nWish);
int32_t ITEMSPickAutoAffix(HUNIT hItem, BOOL bSpawnable, BOOL bForce, BOOL bApply, BOOL bPrefix,
                           int32_t nWish, int32_t nGroup);
int32_t ITEMSPickRareName(HUNIT hItem, BOOL bPrefix);
// A rare prefix and suffix name for the item; FALSE (nothing stored) when
// either side has none.
BOOL ITEMSAssignRareNames(HUNIT hItem);

// The no-drop weight of a treasure class for nPlayers players.
int32_t ITEMSScaleNoDrop(int32_t nNoDrop, int32_t nTotal, int32_t nPlayers);
// The magic-find factor F of a drop quality for magic find f (f above -100).
int32_t ITEMSMagicFindFactor(int32_t nQuality, int32_t nMagicFind);
// The player count of the no-drop rule for a drop of hUnit killed by hKiller.
int32_t ITEMSDropPlayerCount(SGAMEDATA* ptGame, HUNIT hUnit, HUNIT hKiller);
// The level of the magic affixes an expansion item may get.
int32_t ITEMSGetAffixLevel(HUNIT hItem);

struct SINVENTORY;

// The skills selected in each hand and the items that grant them (-1: the
// unit's own skill), kept over a re-evaluation of the unit's items.
struct SITEMSKILLSNAPSHOT
{
    int32_t nRightSkill;
    int32_t nLeftSkill;
    uint32_t dwRightOwner;
    uint32_t dwLeftOwner;
};
void sItemsSaveSelectedSkills(HUNIT hUnit, SITEMSKILLSNAPSHOT* ptSnapshot);
void sItemsRestoreSelectedSkills(HUNIT hUnit, const SITEMSKILLSNAPSHOT* ptSnapshot);

// Item effects on the owner, shared by the moves.
void sITEMSAddStatsList(SGAMEDATA* ptGame, HUNIT hItem, HUNIT hOwner, BOOL bForce);
void sItemsAddTomeCharges(HUNIT hUnit, HUNIT hItem, int32_t nCharges);
// The skill a scroll or tome grants (-1 for none), and one use of it.
int32_t sItemsGetGrantedSkill(HUNIT hItem);
void sItemsUseSkillCharge(HUNIT hUnit, int32_t nSkill);
// The cheat flag of a move (a null flag is skipped); sItemsCheat sets it and
// answers FALSE. Whether the inventory holds the item in the mode.
void sItemsSetCheat(int32_t* pnCheat, int32_t nValue);
BOOL sItemsCheat(int32_t* pnCheat);
bool sItemsHeldInMode(SINVENTORY* ptInventory, HUNIT hItem, int32_t nMode);

// A player no longer holds the item (in the item list or on the cursor).
void sItemsRemoveFromPlayer(SGAMEDATA* ptGame, HUNIT hPlayer, HUNIT hItem);
// Takes an item out of the owner's inventory and frees it.
void sItemsDeleteItem(SGAMEDATA* ptGame, HUNIT hOwner, HUNIT hItem);

// Pick-up rules (ItemsPickUp.cpp): whether the player may take the item (a
// carry-once unique, quest items by quest state), whether a list from
// ptFirst holds an item that forbids it, and a gold pile into the purse
// (TRUE when all of it was taken; else event code 23 is queued, what did not
// fit lies on the ground again, in the original pile when no floor is free).
BOOL sItemsCanPickUp(SGAMEDATA* ptGame, HUNIT hPlayer, HUNIT hItem);
BOOL sItemsHasConflictingItem(HUNIT hItem, const SITEMSTATS* ptRow, HUNIT hFirst);
BOOL sItemsPickUpGold(SGAMEDATA* ptGame, HUNIT hPlayer, HUNIT hItem);

// Hands (ItemsHands.cpp): the flags by which two hand items may be held
// together, the free body location an item would take, and the selected
// skills kept in line with the weapons held.
struct SITEMHANDPROFILE
{
    uint32_t bType27;
    uint32_t bType35;
    uint32_t bType5;
    uint32_t bType6;
    uint32_t bType51;
    uint32_t bWeapon;
    uint32_t bTwoHanded;
    uint32_t bDualHolder;
    uint32_t bType10;
};
void sItemsGetHandProfile(HUNIT hUnit, HUNIT hItem, SITEMHANDPROFILE* ptProfile);
BOOL sItemsHandsCompatible(const SITEMHANDPROFILE* ptA, const SITEMHANDPROFILE* ptB);
BOOL sItemsFindBodyLocation(HUNIT hUnit, HUNIT hItem, int32_t* pnBodyLoc, BOOL bSkipRequirements);
void sItemsCheckWeaponSkills(SGAMEDATA* ptGame, HUNIT hUnit);

// Stacks and tomes (ItemsStack.cpp): a picked-up item spread over the
// player's stacks (TRUE when nothing of it is left), a picked-up tome's
// charges into a matching tome.
BOOL sItemsAutoStack(SGAMEDATA* ptGame, HUNIT hPlayer, HUNIT hItem);
BOOL sItemsMergeTome(SGAMEDATA* ptGame, HUNIT hPlayer, HUNIT hTome);

// Steps the move files share (ItemsMove.cpp): new-item marks cleared, an
// item entered in the owner's update list, an item out of its room, the
// item unit of an id, a removal that must give the item back, a player's
// client, an item put on the body (FALSE: nothing changed), and the usable
// belt slots with a belt item (null: none).
void sItemsClearNewMarks(HUNIT hUnit);
void sItemsEnterUpdate(HUNIT hOwner, HUNIT hItem);
void sItemsLeaveGround(HUNIT hItem);
HUNIT sItemsFindItem(SGAMEDATA* ptGame, uint32_t dwItemId);
void sItemsTakeOut(SINVENTORY* ptInventory, HUNIT hItem, const char* szText);
SCLIENT* sItemsClientOf(HUNIT hUnit);
BOOL sItemsPutOnBody(SGAMEDATA* ptGame, HUNIT hUnit, HUNIT hItem, int32_t nBodyLoc);
int32_t sItemsBeltSlots(HUNIT hBelt);
// More shared move steps: the unit's inventory (asserted), whether the item
// is the unit's cursor item, a refused placement undone back to the cursor,
// whether a placed item is held in a node of the kind, the skill an item
// grants given or taken (players only), an active charm's stats on the
// unit, whether the page has room for the item, a free floor spot by the
// unit (its room, or null), the inventory record of a page, and the changed
// mark of an item that holds items.
SINVENTORY* sItemsInventoryOf(HUNIT hUnit);
bool sItemsOnCursor(SINVENTORY* ptInventory, HUNIT hItem);
void sItemsBackToCursor(SINVENTORY* ptInventory, HUNIT hItem);
bool sItemsAddToInventory(SINVENTORY* ptInventory, HUNIT hItem, int32_t nKind);
void sItemsGiveSkill(HUNIT hUnit, HUNIT hItem, BOOL bAdd);
void sItemsAddActiveCharmStats(SGAMEDATA* ptGame, HUNIT hUnit, HUNIT hItem);
bool sItemsHasGridRoom(HUNIT hUnit, HUNIT hItem, int32_t nPage);
HROOM sItemsDropSpot(HUNIT hUnit, SCOLLISIONPOINT* ptSpot);
int32_t sItemsPageRecord(HUNIT hUnit, int32_t nPage);
void sItemsMarkChangedIfHolding(HUNIT hItem);

// The belt trimmed to the slots of the new belt (null: no belt); what no
// longer fits goes to the main grid, else the floor, else stays in its slot
// (ItemsMoveStore.cpp).
void sItemsTrimBelt(SGAMEDATA* ptGame, HUNIT hUnit, HUNIT hNewBelt);
// Places the item at the first free place of the page.
BOOL sItemsPlaceInGrid(SGAMEDATA* ptGame, HUNIT hPlayer, HUNIT hItem, BOOL bFromGround, int32_t nPage,
                       const char* szFile, int32_t nLine);

// The free spot of a new ground item dropped at (nX, nY): searched from
// (nX + 2, nY + 3) when that lies in the room or a near room, reachable from
// (nX, nY). Its room, or NULL when none is free (or there is no room).
HROOM ITEMSFindDropSpot(HROOM hRoom, int32_t nX, int32_t nY, SCOLLISIONPOINT* ptSpot);
