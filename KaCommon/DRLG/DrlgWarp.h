#pragma once
// Warps: the connections between levels that are not walked over. A room's
// warp links, the lvlwarp rows that describe them, the two tile sets of a
// warp, and the room and tile point at which a unit enters a level.
// Null handles: a null room or act record is a fatal assertion.
#include <cstdint>

#include "KaCommon/DRLG/Drlg.h"
#include "KaHeaders/KaTypes.h"

struct SWARPDEF;

// Warp kinds asked of DrlgFindWarpRoom on a level with a "Position": 0 and 5
// stand for any kind of their group (0..4 and 5..9); 13 is the special room.
constexpr int32_t DRLGWARP_KIND_ANY_FIRST = 0;
constexpr int32_t DRLGWARP_KIND_ANY_SECOND = 5;
constexpr int32_t DRLGWARP_KIND_SPECIAL = 13;
constexpr int32_t DRLGWARP_KINDS = 14;

// The lvlwarp row of a level's exit for the direction; null when the exit's
// warp is -1. A warp id without a row ends the process.
const SWARPDEF* DrlgGetLevelWarpDef(SDRLGLEVEL* ptDrlgLevel, int32_t nExit, char cDirection);
// The active room behind the room's first warp link of that lvlwarp id, built
// when missing, with the id and row of the link that leads back. Null when no
// link matches or nothing leads back.
HROOM DrlgFollowWarp(SDRLGROOM* ptDrlgRoom, int32_t nWarpId, int32_t* pnBackId, const SWARPDEF** ppctBackDef);
// The level id of the room behind the warp; a warp that leads nowhere ends
// the process.
LEVELID DrlgGetWarpLevelId(SDRLGROOM* ptDrlgRoom, int32_t nWarpId);
void DrlgSetWarpsEnabled(SDRLGROOM* ptDrlgRoom, BOOL bEnabled);
// The row of the enabled warp link that the warp unit (its class's low byte,
// 255 without a unit) uses; null when disabled or none matches.
const SWARPDEF* DrlgGetRoomWarpDef(SDRLGROOM* ptDrlgRoom, HUNIT hWarpUnit);
// Shows one tile chain of the warp and hides the other; nothing when the
// chain to show is empty.
void DrlgShowWarpTilesFirst(int32_t nWarpId, SDRLGROOM* ptDrlgRoom);
void DrlgShowWarpTilesSecond(int32_t nWarpId, SDRLGROOM* ptDrlgRoom);
// The active room and tile point at which a unit enters the level by warp kind
// nWarp, generating the level and building the room when needed. Both points
// are -1 until found; null when the level has no such room.
HROOM DrlgFindWarpRoom(SDRLG* ptDrlg, LEVELID eLevelId, int32_t nWarp, int32_t* pnTileX, int32_t* pnTileY);
