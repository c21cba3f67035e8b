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
