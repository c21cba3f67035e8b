#pragma once
// What the act-2 quest scripts read and write of one another: quest 9's item
// counts (the cube hook of quest 11 writes them too), whether quest 10's
// chest was opened, and quest 13's socket state that quest 9 feeds.
#include <cstdint>

#include "KaGame/QUESTS/QuestsInternal.h"

// Quest 9's data block.
struct SA2Q2DATA
{
    int32_t nPlayersNeeding; // scratch count of the chests
    // How many players in the game carry each item.
    int32_t nShaftCount;
    int32_t nStaffCount;
    int32_t nBoxCount;
    int32_t nAmuletCount;
    uint8_t bShaftDropped;
    uint8_t bBoxDropped;
    uint8_t bStaffMade;
    uint8_t bLostSignalled; // quest 13 was told of a lost item (once per game)
    uint32_t dwMakerId;     // the player who made "hst"
};
// Quest 9's data block, null when the game has no quest 9 of this making.
SA2Q2DATA* A2Q2GetData(SGAMEDATA* ptGame);

// Quest 10: its chest was opened in this game; the chest object is set up
// (its init function's hook).
BOOL A2Q3IsChestOpened(SGAMEDATA* ptGame);
struct SOBJECTINITPARAM;
void A2Q3ChestInit(SQUESTINFO* pQuest, SOBJECTINITPARAM* ptParam);

// Quest 13: "hst" lies in the socket; the way into level 73 exists; an item
// needed for the socket was lost (with the status to show, 8 or 9) or came
// back (bLost 0).
BOOL A2Q6IsItemPlaced(SGAMEDATA* ptGame);
BOOL A2Q6IsWayMade(SGAMEDATA* ptGame);
void A2Q6SetItemLost(SGAMEDATA* ptGame, BOOL bLost, int32_t nLostStatus);
// Quest 13's hooks: the use of the item "trs" (the chosen tomb told to the
// player), whether level 73 is still closed to players, and the town spot of
// the portal its servant opens (FALSE while no such portal is being made).
void A2Q6UseItem(SGAMEDATA* ptGame, HUNIT hPlayer);
BOOL A2Q6IsLevel73Closed(SGAMEDATA* ptGame);
struct SUNITPOINT;
BOOL A2Q6PortalTownSpot(SGAMEDATA* ptGame, SUNITPOINT* ptPoint, HROOM* phRoom);

// Quest 11's hooks: the two mage markers' init functions (the early spot and
// the late spot with the guide) and the passage beside an object of class 122.
void A2Q4NpcObjectInitEarly(SQUESTINFO* pQuest, SOBJECTINITPARAM* ptParam);
void A2Q4NpcObjectInitLate(SQUESTINFO* pQuest, SOBJECTINITPARAM* ptParam);
void A2Q4PlacePassage(SGAMEDATA* ptGame, SQUESTINFO* pQuest, HUNIT hUnit);
