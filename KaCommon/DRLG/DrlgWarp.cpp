// Warps between levels: following a room's warp links, their rows and tile
// chains, and the room and tile point at which a unit enters a level.
#include "KaCommon/DRLG/DrlgWarp.h"

#include <array>

#include "KaCommon/DATATBLS/LevelPresets.h"
#include "KaCommon/DATATBLS/Levels.h"
#include "KaCommon/DATATBLS/Objects.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DRLG/Activate.h"
#include "KaCommon/DRLG/DrlgRoom.h"
#include "KaCommon/DRLG/DrlgTile.h"
#include "KaCommon/DUNGEON/Dungeon.h"
#include "KaCommon/UNITS/Units.h"

namespace
{

// Objects of classes below this one can mark a level's entry point.
// The objects "SubClass" bit of an entry-point object.
constexpr uint8_t sgcEntryObjectSubClass = 0x40;
// The warp id that a missing warp unit stands for.
constexpr int32_t sgcNoWarpUnitId = 255;

// The group of each warp kind, and whether the kind stands for any kind of
// its group.
constexpr std::array<int32_t, DRLGWARP_KINDS> sgcWarpKindGroups = {0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 2, 3, 4, 5};

bool sDrlgWarpKindMatches(int32_t nWarp, int32_t nKind)
{
    if (nKind == nWarp)
    {
        return true;
    }
    const bool bAnyKind = nWarp == DRLGWARP_KIND_ANY_FIRST || nWarp == DRLGWARP_KIND_ANY_SECOND;
    return bAnyKind && nKind >= 0 && nKind < DRLGWARP_KINDS &&
           sgcWarpKindGroups[static_cast<size_t>(nKind)] == sgcWarpKindGroups[static_cast<size_t>(nWarp)];
}

// The room's first warp link whose row has that lvlwarp id.
SDRLGWARP* sDrlgFindWarpLink(const SDRLGROOM* ptDrlgRoom, int32_t nWarpId)
{
    PALU_ASSERT(ptDrlgRoom);
    for (SDRLGWARP* ptWarp = ptDrlgRoom->ptWarpFirst; ptWarp != nullptr; ptWarp = ptWarp->ptNext)
    {
        if (ptWarp->ptDef != nullptr && ptWarp->ptDef->nId == nWarpId)
        {
            return ptWarp;
        }
    }
    return nullptr;
}

void sDrlgSetChainHidden(SDRLGTILE* ptTile, bool bHidden)
{
    for (; ptTile != nullptr; ptTile = ptTile->ptNext)
    {
        ptTile->dwFlags =
            bHidden ? ptTile->dwFlags | DRLGTILE_FLAG_HIDDEN : ptTile->dwFlags & ~DRLGTILE_FLAG_HIDDEN;
    }
}

// Shows the chain and hides the other of the warp's first link of that id,
// when the chain to show has tiles.
void sDrlgShowWarpTiles(int32_t nWarpId, const SDRLGROOM* ptDrlgRoom, bool bFirst)
{
    SDRLGWARP* ptWarp = sDrlgFindWarpLink(ptDrlgRoom, nWarpId);
    if (ptWarp == nullptr)
    {
        return;
    }
    SDRLGTILE* ptShow = bFirst ? ptWarp->ptTilesFirst : ptWarp->ptTilesSecond;
    if (ptShow == nullptr)
    {
        return;
    }
    sDrlgSetChainHidden(ptShow, false);
    sDrlgSetChainHidden(bFirst ? ptWarp->ptTilesSecond : ptWarp->ptTilesFirst, true);
}

bool sDrlgIsEntryObject(const SPRESETUNIT* ptUnit)
{
    if (ptUnit->eType != UNIT_OBJECT || ptUnit->nClass < 0 || ptUnit->nClass >= PRESETOBJECT_INVALID)
    {
        return false;
    }
    const SOBJECTDATA* ptObject = DataTablesGetObjectData(ptUnit->nClass);
    return ptObject != nullptr && (ptObject->nSubClass & sgcEntryObjectSubClass) != 0;
}

// The tile point of the room's first entry-point object; the outputs stay as
// they are without one.
void sDrlgFindEntryObjectTile(const SDRLGROOM* ptDrlgRoom, int32_t* pnTileX, int32_t* pnTileY)
{
    for (const SPRESETUNIT* ptUnit = ptDrlgRoom->ptPresetUnitFirst; ptUnit != nullptr;
         ptUnit = ptUnit->ptNext)
    {
        if (sDrlgIsEntryObject(ptUnit))
        {
            *pnTileX = ptDrlgRoom->tTileRect.nX + ptUnit->nX / 5;
            *pnTileY = ptDrlgRoom->tTileRect.nY + ptUnit->nY / 5;
            return;
        }
    }
}

SDRLGROOM* sDrlgFindSpecialRoom(const SDRLGLEVEL* ptDrlgLevel)
{
    for (SDRLGROOM* ptRoom = ptDrlgLevel->ptRoomFirst; ptRoom != nullptr; ptRoom = ptRoom->ptNextRoom)
    {
        if ((ptRoom->dwFlags & DRLGROOM_FLAG_SPECIAL) != 0)
        {
            return ptRoom;
        }
    }
    return nullptr;
}

// The level's first special room, its active room built (which prepares its
// preset units), with the tile point of its entry-point object; null when the
// level has no special room.
SDRLGROOM* sDrlgFindSpecialWarpRoom(SDRLGLEVEL* ptDrlgLevel, int32_t* pnTileX, int32_t* pnTileY)
{
    SDRLGROOM* ptRoom = sDrlgFindSpecialRoom(ptDrlgLevel);
    if (ptRoom == nullptr)
    {
        return nullptr;
    }
    DrlgEnsureActiveRoom(ptRoom);
    sDrlgFindEntryObjectTile(ptRoom, pnTileX, pnTileY);
    return ptRoom;
}

// Levels with a "Position": the marker of the warp kind picked by the level's
// seed, and the room at it.
SDRLGROOM* sDrlgFindMarkerRoom(SDRLGLEVEL* ptDrlgLevel, int32_t nWarp, int32_t* pnTileX, int32_t* pnTileY)
{
    // The markers in use, never more than the array holds.
    const int32_t nMarkers =
        ptDrlgLevel->nMarkers < 0
            ? 0
            : (ptDrlgLevel->nMarkers > DRLG_MAX_MARKERS ? DRLG_MAX_MARKERS : ptDrlgLevel->nMarkers);
    int32_t nMatches = 0;
    for (int32_t nMarker = 0; nMarker < nMarkers; ++nMarker)
    {
        nMatches += sDrlgWarpKindMatches(nWarp, ptDrlgLevel->tMarkers[nMarker].nKind) ? 1 : 0;
    }
    if (nMarkers == 0)
    {
        return nullptr; // no marker to stand on
    }
    const int32_t nPick =
        nMatches == 0 ? 0 : static_cast<int32_t>(SeedRandomRange(&ptDrlgLevel->tSeed, nMatches)) + 1;
    int32_t nChosen = 0;
    for (int32_t nMarker = 0, nSeen = 0; nMarker < nMarkers && nPick != 0; ++nMarker)
    {
        if (sDrlgWarpKindMatches(nWarp, ptDrlgLevel->tMarkers[nMarker].nKind) && ++nSeen == nPick)
        {
            nChosen = nMarker;
            break;
        }
    }
    const SDRLGMARKER& tMarker = ptDrlgLevel->tMarkers[nChosen];
    *pnTileX = tMarker.nX;
    *pnTileY = tMarker.nY;
    return DrlgFindRoomAtTile(tMarker.nX, tMarker.nY, ptDrlgLevel->ptDrlg, nullptr, ptDrlgLevel);
}

bool sDrlgRoomHasWarpExit(SDRLGLEVEL* ptDrlgLevel, const SDRLGROOM* ptRoom)
{
    for (int32_t nExit = 0; nExit < DRLG_LEVEL_NEIGHBOURS; ++nExit)
    {
        if ((ptRoom->dwFlags & (DRLGROOM_FLAG_EXIT0 << nExit)) != 0 &&
            DrlgGetLevelWarpId(ptDrlgLevel, nExit) != -1)
        {
            return true;
        }
    }
    return false;
}

// Other levels: the special room, else the first room with a warp exit, else
// the room near the level's centre, else a room picked by the level's seed.
SDRLGROOM* sDrlgFindEntryRoom(SDRLGLEVEL* ptDrlgLevel, int32_t* pnTileX, int32_t* pnTileY)
{
    if (SDRLGROOM* ptSpecial = sDrlgFindSpecialWarpRoom(ptDrlgLevel, pnTileX, pnTileY))
    {
        return ptSpecial;
    }
    for (SDRLGROOM* ptRoom = ptDrlgLevel->ptRoomFirst; ptRoom != nullptr; ptRoom = ptRoom->ptNextRoom)
    {
        if (sDrlgRoomHasWarpExit(ptDrlgLevel, ptRoom))
        {
            return ptRoom;
        }
    }
    if (ptDrlgLevel->ptRoomFirst == nullptr)
    {
        PaluAssertWarn("ptDrlgLevel->ptRoomFirst", __FILE__, __LINE__);
        return nullptr;
    }
    const SDRLGRECT& tLevel = ptDrlgLevel->tTileRect;
    if (SDRLGROOM* ptCentre = DrlgFindLevelRoomAtTile(ptDrlgLevel, tLevel.nX + tLevel.nWidth / 2 - 2,
                                                      tLevel.nY + tLevel.nHeight / 2 - 2))
    {
        return ptCentre;
    }
    const int32_t nPick = static_cast<int32_t>(SeedRandomRange(&ptDrlgLevel->tSeed, ptDrlgLevel->nRooms));
    SDRLGROOM* ptRoom = ptDrlgLevel->ptRoomFirst;
    for (int32_t nRoom = 0; nRoom < nPick && ptRoom != nullptr; ++nRoom)
    {
        ptRoom = ptRoom->ptNextRoom;
    }
    return ptRoom;
}

} // namespace

const SWARPDEF* DrlgGetLevelWarpDef(SDRLGLEVEL* ptDrlgLevel, int32_t nExit, char cDirection)
{
    const int32_t nWarpId = DrlgGetLevelWarpId(ptDrlgLevel, nExit);
    return nWarpId == -1 ? nullptr : DataTablesFindWarpDef(nWarpId, cDirection);
}

HROOM DrlgFollowWarp(SDRLGROOM* ptDrlgRoom, int32_t nWarpId, int32_t* pnBackId, const SWARPDEF** ppctBackDef)
{
    PALU_ASSERT(pnBackId);
    PALU_ASSERT(ppctBackDef);
    const SDRLGWARP* ptWarp = sDrlgFindWarpLink(ptDrlgRoom, nWarpId);
    if (ptWarp == nullptr || ptWarp->ptOtherRoom == nullptr)
    {
        return nullptr;
    }
    SDRLGROOM* ptOther = ptWarp->ptOtherRoom;
    for (const SDRLGWARP* ptBack = ptOther->ptWarpFirst; ptBack != nullptr; ptBack = ptBack->ptNext)
    {
        if (ptBack->ptOtherRoom == ptDrlgRoom && ptBack->ptDef != nullptr)
        {
            *pnBackId = ptBack->ptDef->nId;
            *ppctBackDef = ptBack->ptDef;
            return DrlgEnsureActiveRoom(ptOther);
        }
    }
    return nullptr;
}

LEVELID DrlgGetWarpLevelId(SDRLGROOM* ptDrlgRoom, int32_t nWarpId)
{
    int32_t nBackId = 0;
    const SWARPDEF* pctBackDef = nullptr;
    const HROOM hDungeonRoomOther = DrlgFollowWarp(ptDrlgRoom, nWarpId, &nBackId, &pctBackDef);
    PALU_ASSERT(hDungeonRoomOther);
    const SDRLGROOM* ptRoomOther = hDungeonRoomOther->ptDrlgRoom;
    PALU_ASSERT(ptRoomOther);
    PALU_ASSERT(ptRoomOther->ptDrlgLevel);
    return ptRoomOther->ptDrlgLevel->eLevelId;
}

void DrlgSetWarpsEnabled(SDRLGROOM* ptDrlgRoom, BOOL bEnabled)
{
    PALU_ASSERT(ptDrlgRoom);
    for (SDRLGWARP* ptWarp = ptDrlgRoom->ptWarpFirst; ptWarp != nullptr; ptWarp = ptWarp->ptNext)
    {
        ptWarp->bEnabled = bEnabled;
    }
}

const SWARPDEF* DrlgGetRoomWarpDef(SDRLGROOM* ptDrlgRoom, HUNIT hWarpUnit)
{
    const int32_t nWarpId = hWarpUnit != nullptr ? (hWarpUnit->nClass & 0xFF) : sgcNoWarpUnitId;
    const SDRLGWARP* ptWarp = sDrlgFindWarpLink(ptDrlgRoom, nWarpId);
    return ptWarp != nullptr && ptWarp->bEnabled ? ptWarp->ptDef : nullptr;
}

void DrlgShowWarpTilesFirst(int32_t nWarpId, SDRLGROOM* ptDrlgRoom)
{
    sDrlgShowWarpTiles(nWarpId, ptDrlgRoom, true);
}

void DrlgShowWarpTilesSecond(int32_t nWarpId, SDRLGROOM* ptDrlgRoom)
{
    sDrlgShowWarpTiles(nWarpId, ptDrlgRoom, false);
}

HROOM DrlgFindWarpRoom(SDRLG* ptDrlg, LEVELID eLevelId, int32_t nWarp, int32_t* pnTileX, int32_t* pnTileY)
{
    PALU_ASSERT(ptDrlg);
    PALU_ASSERT(pnTileX);
    PALU_ASSERT(pnTileY);
    *pnTileX = -1;
    *pnTileY = -1;
    SDRLGLEVEL* ptDrlgLevel = DrlgGetLevel(ptDrlg, eLevelId);
    const SLEVELDEF* ptLevelDef = DataTablesGetLevelDef(eLevelId);
    if (ptDrlgLevel == nullptr || ptLevelDef == nullptr)
    {
        return nullptr;
    }
    if (ptDrlgLevel->ptRoomFirst == nullptr)
    {
        DrlgGenerateLevel(ptDrlgLevel);
    }

    if (ptLevelDef->nPosition != 0)
    {
        SDRLGROOM* ptRoom = nWarp == DRLGWARP_KIND_SPECIAL
                                ? sDrlgFindSpecialWarpRoom(ptDrlgLevel, pnTileX, pnTileY)
                                : sDrlgFindMarkerRoom(ptDrlgLevel, nWarp, pnTileX, pnTileY);
        return ptRoom != nullptr ? DrlgEnsureActiveRoom(ptRoom) : nullptr;
    }

    SDRLGROOM* ptRoom = sDrlgFindEntryRoom(ptDrlgLevel, pnTileX, pnTileY);
    if (ptRoom == nullptr)
    {
        return nullptr;
    }
    if (*pnTileX == -1 || *pnTileY == -1)
    {
        *pnTileX = ptRoom->tTileRect.nX + ptRoom->tTileRect.nWidth / 2;
        *pnTileY = ptRoom->tTileRect.nY + ptRoom->tTileRect.nHeight / 2;
    }
    return DrlgEnsureActiveRoom(ptRoom);
}
