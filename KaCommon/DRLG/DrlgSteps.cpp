// Empty steps of the level generators, room tiles, warps and the outdoor
// layout: the act, level and room code runs them in order, and each does
// nothing until its generator is built beyond what is written here: the three
// level initialisations place the level, the room tile steps keep the room's
// flags, seed and release count, and grids are plain cell blocks. Levels
// therefore have only the rooms, and rooms only the tiles, that callers give
// them.
#include "KaCommon/DRLG/DrlgSteps.h"

#include "KaCommon/DATATBLS/LevelPresets.h"
#include "KaCommon/DRLG/DrlgRoom.h"
#include "KaCommon/DUNGEON/Dungeon.h"
#include "KaCommon/DRLG/DrlgLogic.h"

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

const char* DrlgGetRoomPresetName(SDRLGROOM* /*ptDrlgRoom*/)
{
    return "None";
}
BOOL DrlgTestOutdoorRoomNoPopulate(SDRLGROOM* /*ptDrlgRoom*/)
{
    return 0;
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

void OutdoorAllocRoomData(SDRLGROOM* /*ptDrlgRoom*/) {}
void OutdoorFreeRoomData(SDRLGROOM* /*ptDrlgRoom*/) {}
void PresetAllocRoomData(SDRLGROOM* /*ptDrlgRoom*/) {}
void PresetFreeRoomData(SDRLGROOM* /*ptDrlgRoom*/) {}
void PresetInitRoomUnits(SDRLGROOM* ptDrlgRoom)
{
    ptDrlgRoom->dwFlags |= DRLGROOM_FLAG_PRESET_READY;
}

// Rooms have no tile files and build no tiles of their own yet; the tile
// records a caller gave a room stay with it.
void RoomTileLoadFiles(SDRLGROOM* ptDrlgRoom)
{
    ptDrlgRoom->dwFlags |= DRLGROOM_FLAG_TILES_LOADED;
}
void RoomTileInitRoom(SDRLGROOM* ptDrlgRoom)
{
    SeedInit(&ptDrlgRoom->tSeed, ptDrlgRoom->dwSeedWord);
}
void RoomTileBuildRoom(SDRLGROOM* ptDrlgRoom)
{
    ptDrlgRoom->dwFlags |= DRLGROOM_FLAG_BUILT;
}
void RoomTileReleaseRoom(SDRLGROOM* ptDrlgRoom, BOOL bKeep)
{
    SDRLG* ptDrlg = DrlgRoomGetDrlg(ptDrlgRoom);
    if (!bKeep && ptDrlgRoom->hRoom != nullptr)
    {
        DungeonFreeRoom(ptDrlg->ptAct, ptDrlgRoom->hRoom);
    }
    ptDrlgRoom->hRoom = nullptr;
    DrlgFreeLogicalRoomInfo(ptDrlgRoom);
    if ((ptDrlgRoom->dwFlags & DRLGROOM_FLAG_BUILT) == 0)
    {
        return;
    }
    ptDrlgRoom->dwFlags &= ~DRLGROOM_FLAG_BUILT;
    ++ptDrlg->nRoomsReleased;
    RoomTileFreeTiles(ptDrlgRoom);
    if (bKeep)
    {
        ptDrlgRoom->dwFlags |= DRLGROOM_FLAG_RELEASED;
    }
}
void RoomTileFreeTiles(SDRLGROOM* /*ptDrlgRoom*/) {}

const SWARPDEF* DrlgGetLevelWarpDef(SDRLGLEVEL* ptDrlgLevel, int32_t nExit, char cDirection)
{
    return DataTablesFindWarpDef(DrlgGetLevelWarpId(ptDrlgLevel, nExit), cDirection);
}

void DrlgGridAlloc(HPALUPOOL hPool, SDRLGGRID* ptGrid, int32_t nWidth, int32_t nHeight)
{
    const size_t nWords = static_cast<size_t>(nHeight) * static_cast<size_t>(nWidth + 1);
    auto* pnBlock =
        static_cast<int32_t*>(PaluAllocPoolMemory(hPool, nWords * sizeof(int32_t), __FILE__, __LINE__));
    PALU_ASSERT(pnBlock);
    ptGrid->pnRowOffsets = pnBlock;
    ptGrid->pnCells = pnBlock + nHeight;
    ptGrid->nWidth = nWidth;
    ptGrid->nHeight = nHeight;
    ptGrid->bView = 0;
    for (int32_t nY = 0; nY < nHeight; ++nY)
    {
        ptGrid->pnRowOffsets[nY] = nY * nWidth;
    }
}
void DrlgGridFree(HPALUPOOL hPool, SDRLGGRID* ptGrid)
{
    if (ptGrid->pnRowOffsets != nullptr)
    {
        PaluFreePoolMemory(hPool, ptGrid->pnRowOffsets, __FILE__, __LINE__);
    }
    ptGrid->pnRowOffsets = nullptr;
    ptGrid->pnCells = nullptr;
}
BOOL DrlgGridIsValid(const SDRLGGRID* ptGrid)
{
    return ptGrid != nullptr && ptGrid->pnCells != nullptr;
}
BOOL DrlgGridContains(const SDRLGGRID* ptGrid, int32_t nX, int32_t nY)
{
    return nX >= 0 && nX < ptGrid->nWidth && nY >= 0 && nY < ptGrid->nHeight;
}
int32_t DrlgGridGetCell(const SDRLGGRID* ptGrid, int32_t nX, int32_t nY)
{
    return ptGrid->pnCells[ptGrid->pnRowOffsets[nY] + nX];
}
int32_t* DrlgGridGetCellPtr(SDRLGGRID* ptGrid, int32_t nX, int32_t nY)
{
    return &ptGrid->pnCells[ptGrid->pnRowOffsets[nY] + nX];
}
