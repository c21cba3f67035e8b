// Empty steps of the level generators, room activation and the outdoor
// layout: the act and level code runs them in order, and each does nothing
// until its generator is built beyond what is written here: the three level
// initialisations place the level. Levels therefore have only the rooms that
// callers add themselves.
#include "KaCommon/DRLG/DrlgSteps.h"

#include "KaCommon/DRLG/DrlgRoom.h"

void DrlgInitActivateLists(SDRLG* /*ptDrlg*/) {}
void DrlgLayoutActOutdoors(SDRLG* /*ptDrlg*/) {}
void MazeInitLevel(SDRLGLEVEL* ptDrlgLevel)
{
    DrlgInitLevelCoords(ptDrlgLevel->ptDrlg, ptDrlgLevel);
}
void MazeLevelGenerate(SDRLGLEVEL* /*ptDrlgLevel*/) {}
void MazeResetLevel(SDRLGLEVEL* /*ptDrlgLevel*/, BOOL /*bKeepFlags*/) {}
void DrlgInitPresetLevel(SDRLGLEVEL* ptDrlgLevel)
{
    DrlgInitLevelCoords(ptDrlgLevel->ptDrlg, ptDrlgLevel);
}
void DrlgGeneratePresetLevel(SDRLGLEVEL* /*ptDrlgLevel*/) {}
void DrlgFreePresetLevel(SDRLGLEVEL* /*ptDrlgLevel*/, BOOL /*bKeepFlags*/) {}
void PresetFreeLevelRegions(SDRLGLEVEL* /*ptDrlgLevel*/) {}
void OutdoorInitLevel(SDRLGLEVEL* ptDrlgLevel)
{
    DrlgInitLevelCoords(ptDrlgLevel->ptDrlg, ptDrlgLevel);
}
void DrlgInitOutdoorLevel(SDRLGLEVEL* /*ptDrlgLevel*/) {}
void OutdoorFreeLevel(SDRLGLEVEL* /*ptDrlgLevel*/, BOOL /*bKeepFlags*/) {}
void DrlgFreeRoomWarpLinks(HPALUPOOL /*hPool*/, SDRLGROOM* /*ptDrlgRoom*/) {}

void DrlgActivateChangeRoom(SDRLGROOM* /*ptDrlgRoomOld*/, SDRLGROOM* /*ptDrlgRoomNew*/) {}
void DrlgActivateRoomAtTile(SDRLG* /*ptDrlg*/, LEVELID /*eLevelId*/, int32_t /*nTileX*/, int32_t /*nTileY*/,
                            SDRLGROOM* /*ptDrlgRoomHint*/)
{
}
void DrlgDeactivateRoomAtTile(SDRLG* /*ptDrlg*/, LEVELID /*eLevelId*/, int32_t /*nTileX*/, int32_t /*nTileY*/,
                              SDRLGROOM* /*ptDrlgRoomHint*/)
{
}

// Until rooms are built on demand, the active room already built there.
HROOM DrlgGetActiveRoomAtTile(SDRLG* ptDrlg, int32_t nTileX, int32_t nTileY)
{
    const SDRLGROOM* ptDrlgRoom = DrlgFindRoomAtTile(nTileX, nTileY, ptDrlg, nullptr, nullptr);
    return ptDrlgRoom != nullptr ? ptDrlgRoom->hRoom : nullptr;
}

// No room is in a ring until rooms are activated.
HROOM DrlgGetFirstRingRoom(SDRLG* /*ptDrlg*/)
{
    return nullptr;
}
HROOM DrlgGetNextRingRoom(SDRLG* /*ptDrlg*/, HROOM /*hRoom*/)
{
    return nullptr;
}

// Until rings exist, only the keep flag holds a room.
BOOL DrlgTestRoomCanUnTile(SDRLGROOM* ptDrlgRoom)
{
    return (ptDrlgRoom->dwFlags & DRLGROOM_FLAG_KEEP) == 0;
}

const char* DrlgGetRoomPresetName(SDRLGROOM* /*ptDrlgRoom*/)
{
    return "None";
}
BOOL DrlgTestOutdoorRoomNoPopulate(SDRLGROOM* /*ptDrlgRoom*/)
{
    return 0;
}
int32_t DrlgGetLogicalRegionId(SDRLGROOM* /*ptDrlgRoom*/, int32_t /*nX*/, int32_t /*nY*/)
{
    return -1;
}
SLOGICALROOM* DrlgGetLogicalRegion(SDRLGROOM* /*ptDrlgRoom*/, int32_t /*nX*/, int32_t /*nY*/)
{
    return nullptr;
}
SLOGICALROOM* DrlgGetLogicalRegions(SDRLGROOM* /*ptDrlgRoom*/)
{
    return nullptr;
}

// No room has warp links yet.
HROOM DrlgFollowWarp(SDRLGROOM* /*ptDrlgRoom*/, int32_t /*nWarpId*/, int32_t* /*pnBackId*/,
                     const SWARPDEF** /*ppctBackDef*/)
{
    return nullptr;
}
void DrlgSetWarpsEnabled(SDRLGROOM* /*ptDrlgRoom*/, BOOL /*bEnabled*/) {}
const SWARPDEF* DrlgGetRoomWarpDef(SDRLGROOM* /*ptDrlgRoom*/, HUNIT /*hWarpUnit*/)
{
    return nullptr;
}
void DrlgShowWarpTilesFirst(int32_t /*nWarpId*/, SDRLGROOM* /*ptDrlgRoom*/) {}
void DrlgShowWarpTilesSecond(int32_t /*nWarpId*/, SDRLGROOM* /*ptDrlgRoom*/) {}
HROOM DrlgFindWarpRoom(SDRLG* /*ptDrlg*/, LEVELID /*eLevelId*/, int32_t /*nWarp*/, int32_t* /*pnTileX*/,
                       int32_t* /*pnTileY*/)
{
    return nullptr;
}
void DrlgAnimateRoomTiles(SDRLGROOM* /*ptDrlgRoom*/) {}
void DrlgSyncAnimatedTiles(SDRLGROOM* /*ptDrlgRoomOld*/, SDRLGROOM* /*ptDrlgRoomNew*/) {}

void PresetGetRoomPoints(SDRLGROOM* /*ptDrlgRoom*/, int32_t** ppnPoints, int32_t* pnCount)
{
    *ppnPoints = nullptr;
    *pnCount = 0;
}
void PresetUpdatePops(SDRLGROOM* /*ptDrlgRoom*/, int32_t /*nX*/, int32_t /*nY*/, BOOL /*bForce*/) {}
