// Room tiles: grids of cell words become the floor, wall and shadow records of
// a generated room. Rooms share their edge row and column with their
// neighbours, so an edge tile exists once and a neighbour's walls and corners
// merge with it; door walls and warp cells make preset units; warps keep lit
// versions of their tiles. Also the room lifecycle of tile files and tiles.
#include "KaCommon/DRLG/DrlgRoomTile.h"

#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DRLG/DrlgOutdoor.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

#include "KaCommon/COLLISN/Collision.h"
#include "KaCommon/DATATBLS/DataTbls.h"
#include "KaCommon/DATATBLS/LevelPresets.h"
#include "KaCommon/DATATBLS/LevelTypes.h"
#include "KaCommon/DRLG/DrlgAnim.h"
#include "KaCommon/DRLG/DrlgLogic.h"
#include "KaCommon/DRLG/DrlgPresetLevel.h"
#include "KaCommon/DRLG/DrlgRoom.h"
#include "KaCommon/DRLG/DrlgTileCells.h"
#include "KaCommon/DRLG/DrlgWarp.h"
#include "KaCommon/DUNGEON/Dungeon.h"
#include "Platform/Win32/Win32.h"

namespace
{

constexpr uint32_t sgcCellBit3 = 0x8;
constexpr uint32_t sgcCellBit16 = 0x10000;
constexpr uint32_t sgcCellBit17 = 0x20000;
constexpr uint32_t sgcCellBit26 = 0x04000000;
constexpr uint32_t sgcCellBit28 = 0x10000000;
constexpr uint32_t sgcCellBit29 = 0x20000000;
// Three bits of a record's flags hold the cell's layer plus one, so 0 is left to mean that no
// layer was set, as on a shadow record.
constexpr uint32_t sgcLayerMask = 0x7u << DRLGTILE_LAYER_SHIFT;
constexpr uint32_t sgcMergedCornerFlags = 0xC008; // hidden, layer field 3
constexpr uint32_t sgcBlankCell = 0x1E00000;      // style 30, sequence 0
constexpr uint32_t sgcBlankCellSeq1 = 0x1E00100;  // style 30, sequence 1
// RoomTileChoose asks for this orientation, with style 0 and sequence 0, when the library has no
// tile for the cell.
constexpr int32_t sgcFallbackOrientation = 10;
constexpr int32_t sgcCornerOrientation = 3;
constexpr int32_t sgcCompanionOrientation = 4;
constexpr int32_t sgcLayerCompanionOrientation = 14;
// Floor records that RoomTileCountExtras reserves for one hidden warp cell. RoomTileAddWarpFloors
// takes four of them, so a value below four could leave sNextRecord without a slot.
constexpr int32_t sgcWarpFloorExtras = 6;
// Loaded for every room on top of the level type's own files. Each entry must hold exactly one
// string conversion, which RoomTileLoadFiles fills with the data root.
constexpr const char* sgcFixedTileFiles[] = {
    "%s\\Tiles\\Act1\\Outdoors\\Blank.kt1",
    "%s\\Tiles\\Act1\\Barracks\\InvisWal.kt1",
    "%s\\Tiles\\Act1\\Barracks\\Warp.kt1",
};

// The merged orientation by class of the new orientation (rows) and the
// orientation of the record met (columns).
constexpr int32_t sgcMergeTable[6][8] = {
    {-1, 1, 3, 3, 4, 1, 3, 1}, {1, 1, 2, 3, 4, 3, 2, 2}, {2, 3, 3, 3, 4, 3, 3, 3},
    {3, 1, 3, 3, 4, 5, 6, 1},  {1, 3, 2, 3, 4, 3, 6, 2}, {2, 1, 2, 3, 4, 1, 2, 7},
};

// The door unit of a door wall: the cell's style, sequence and whether the
// wall is of orientation 9 pick a row of the level's range.
struct SDOORUNIT
{
    int32_t nStyle;
    int32_t nSequence;
    // Compared for equality with a computed 0 or 1, so a row may hold no other value here.
    BOOL bOrient9;
    int32_t eType;
    int32_t nClass;
    // Offset from the tile's first corner in fifths of a tile. It may be negative or reach into
    // the next tile; RoomTileAddTileUnit drops a unit that ends up outside the room.
    int32_t nDX;
    int32_t nDY;
};
// sgcDoorRanges addresses these rows by their zero-based index, so inserting, removing or moving a
// row means renumbering the ranges. Keys repeat on purpose of the ranges: {2, 1, 0} is
// OBJECT_RUBBLE_091 at row 20 and MONSTER_BONE_STEED at row 24, and the level decides which of the
// two is searched.
constexpr SDOORUNIT sgcDoorUnits[] = {
    {7, 0, 1, UNIT_OBJECT, OBJECT_RUBBLE_014, 5, 0},
    {7, 0, 0, UNIT_OBJECT, OBJECT_RUBBLE_013, 0, 5},
    {5, 0, 1, UNIT_OBJECT, OBJECT_RUBBLE_016, 0, 0},
    {5, 0, 0, UNIT_OBJECT, OBJECT_RUBBLE_015, 0, 0},
    {6, 0, 1, UNIT_OBJECT, OBJECT_RUBBLE_027, 5, -2},
    {4, 0, 1, UNIT_OBJECT, OBJECT_GUARDED_CHEST, 1, 2},
    {4, 0, 0, UNIT_OBJECT, OBJECT_WARDEN_TOME, 0, 0},
    {4, 3, 1, UNIT_OBJECT, OBJECT_SCOUT_SPOT, 1, 0},
    {1, 2, 0, UNIT_OBJECT, OBJECT_RUBBLE_062, 0, 3},
    {1, 2, 1, UNIT_OBJECT, OBJECT_RUBBLE_063, 3, 0},
    {0, 0, 1, UNIT_OBJECT, OBJECT_RUBBLE_016, 0, 0},
    {0, 0, 0, UNIT_OBJECT, OBJECT_RUBBLE_064, 0, 0},
    {2, 0, 1, UNIT_OBJECT, OBJECT_RUBBLE_047, 5, 0},
    {0, 1, 1, UNIT_OBJECT, OBJECT_RUBBLE_291, 2, 0},
    {0, 1, 0, UNIT_OBJECT, OBJECT_RUBBLE_290, 0, 2},
    {5, 0, 1, UNIT_OBJECT, OBJECT_RUBBLE_293, 2, 0},
    {4, 0, 0, UNIT_OBJECT, OBJECT_RUBBLE_292, 0, 2},
    {0, 0, 1, UNIT_OBJECT, OBJECT_RUBBLE_295, 2, 0},
    {0, 0, 0, UNIT_OBJECT, OBJECT_RUBBLE_294, 0, 2},
    {2, 4, 1, UNIT_OBJECT, OBJECT_RUBBLE_092, 1, 0},
    {2, 1, 0, UNIT_OBJECT, OBJECT_RUBBLE_091, 0, 2},
    {0, 1, 1, UNIT_OBJECT, OBJECT_RUBBLE_229, 0, 0},
    {0, 1, 0, UNIT_OBJECT, OBJECT_RUBBLE_230, 0, 0},
    {3, 3, 0, UNIT_OBJECT, OBJECT_RUBBLE_449, -2, 4},
    {2, 1, 0, UNIT_MONSTER, MONSTER_BONE_STEED, 1, 2},
    {2, 1, 1, UNIT_MONSTER, MONSTER_BONE_STEED, 2, 1},
    {2, 6, 0, UNIT_MONSTER, MONSTER_BONE_STEED, 1, 1},
    {2, 2, 0, UNIT_MONSTER, MONSTER_EMBER_PILLAR, 0, 1},
    {2, 3, 1, UNIT_MONSTER, MONSTER_STONE_PILLAR, 1, 0},
    {26, 0, 0, UNIT_MONSTER, MONSTER_STOCKADE_JAILER, 0, 1},
    {2, 4, 1, UNIT_MONSTER, MONSTER_RESERVED524, 0, 0},
    {2, 4, 0, UNIT_MONSTER, MONSTER_RESERVED525, 0, 0},
    {29, 0, 1, UNIT_OBJECT, OBJECT_LASTING_PORTAL, 2, 0},
    {29, 0, 0, UNIT_OBJECT, OBJECT_LASTING_PORTAL, 0, 2},
};
// The first and last door row of each level that has door units.
struct SDOORRANGE
{
    // Both level bounds are inclusive and compared by number, so the ranges depend on the order of
    // the level ids.
    LEVELID eFirstLevel;
    LEVELID eLastLevel;
    // Both row bounds are inclusive indexes into sgcDoorUnits; ranges may share rows, as 23 to 24
    // and 24 to 33 do.
    int32_t nFirstRow;
    int32_t nLastRow;
};
// The search takes the first range that holds the level, so where two ranges overlap the earlier
// one counts.
constexpr SDOORRANGE sgcDoorRanges[] = {
    {LEVEL_BLEAK_KEEP_VAULTS_LEVEL_3, LEVEL_HUSHED_SPIRE, 4, 6},
    {LEVEL_HUSHED_SPIRE_LEVEL_2, LEVEL_HUSHED_SPIRE_LEVEL_5, 0, 3},
    {LEVEL_PILGRIM_CAVES, LEVEL_PILGRIM_CAVES_LEVEL_2, 5, 9},
    {LEVEL_PILGRIM_CAVES_LEVEL_3, LEVEL_BRAMBLE_HOLLOW, 10, 11},
    {LEVEL_MOSS_GROTTO, LEVEL_MOSS_GROTTO, 10, 12},
    {LEVEL_TOMB_OF_REEDS, LEVEL_TOMB_OF_REEDS, 13, 14},
    {LEVEL_TOMB_OF_REEDS_LEVEL_2, LEVEL_SANDWORM_BURROW, 15, 18},
    {LEVEL_SANDWORM_BURROW_LEVEL_2, LEVEL_MANSE_UNDERCROFT_LEVEL_3, 19, 20},
    {LEVEL_DUST_TEMPLE, LEVEL_CROWNLESS_CRYPT_4, 19, 20},
    {LEVEL_SUN_TEMPLE, LEVEL_STAR_TEMPLE, 21, 22},
    {LEVEL_FROSTHOLD, LEVEL_FROSTHOLD, 23, 24},
    {LEVEL_WHITECAP_HEIGHTS, LEVEL_ICEFLOE_ROAD, 24, 33},
    {LEVEL_SHARDGLASS_CAVERNS_LEVEL_2, LEVEL_SHARDGLASS_CAVERNS_LEVEL_2, 24, 33},
};

// On these levels a hidden door cell still goes on to make its tile record; on other levels
// RoomTileBuildFromGrid makes only the door's unit from it.
bool sIsDoorTileLevel(LEVELID eLevelId)
{
    return eLevelId == LEVEL_WHITECAP_HEIGHTS || eLevelId == LEVEL_ICEFLOE_ROAD ||
           eLevelId == LEVEL_SHARDGLASS_CAVERNS_LEVEL_2;
}

// Everything allocated here comes from the pool of the whole DRLG, reached through the level, so
// the room must already have its level set.
HPALUPOOL sPool(const SDRLGROOM* ptDrlgRoom)
{
    return ptDrlgRoom->ptDrlgLevel->ptDrlg->hPool;
}

void* sLibrary(SDRLGROOM* ptDrlgRoom)
{
    return &ptDrlgRoom->tTileLibrary;
}

// Only outdoor and preset rooms build their own tiles; other rooms keep the
// records a caller gave them.
bool sBuildsTiles(const SDRLGROOM* ptDrlgRoom)
{
    return ptDrlgRoom->eType == DRLGROOM_TYPE_OUTDOOR || ptDrlgRoom->eType == DRLGROOM_TYPE_PRESET;
}

bool sInRoom(const SDRLGROOM* ptDrlgRoom, int32_t nX, int32_t nY)
{
    return DrlgRectContains(&ptDrlgRoom->tTileRect, nX, nY) != 0;
}

// Orientation 11 gives 'r' and every other value gives 'l', so callers should pass warp
// orientations only. The letter is compared with the first character of a lvlwarp row's direction.
char sWarpDirection(int32_t nOrientation)
{
    return nOrientation == 11 ? 'r' : 'l';
}

// Gives the stored field, which is one higher than the cell's layer: a record made from layer 0
// answers 1, and a shadow record answers 0.
int32_t sTileLayer(const SDRLGTILE* ptTile)
{
    return static_cast<int32_t>((ptTile->dwFlags & sgcLayerMask) >> DRLGTILE_LAYER_SHIFT);
}

// The class of an orientation in the merge table: a row, -1 (kept) or -2
// (not merged).
int32_t sMergeClass(int32_t nOrientation)
{
    // The two negative answers lead to opposite results in RoomTileMergeOrientation: with -1 the
    // new orientation replaces the old one untouched, with -2 the merge is refused and the old
    // record stays as it is.
    switch (nOrientation)
    {
    case 1:
        return 0;
    case 2:
        return 1;
    case 3:
        return 2;
    case 5:
        return 3;
    case 6:
        return 4;
    case 7:
        return 5;
    case 8:
    case 9:
    case 13:
        return -2;
    default:
        return -1;
    }
}

// Counting reserves every record the build adds; a room that needs more ends
// the process naming its level and map rather than writing past its array.
SDRLGTILE* sNextRecord(SDRLGROOM* ptDrlgRoom, SDRLGTILE* ptArray, int32_t* pnUsed, int32_t nCapacity)
{
    // The array is null when nothing of its kind was counted, so the first request for an
    // uncounted kind is caught here too.
    if (ptArray == nullptr || *pnUsed >= nCapacity)
    {
        char szMessage[256];
        const char* szMap = PresetGetRoomFileName(ptDrlgRoom);
        std::snprintf(
            szMessage, sizeof(szMessage),
            "Level %d: the room at tile %d, %d (map file '%s') needs more tile records than it counted",
            static_cast<int>(ptDrlgRoom->ptDrlgLevel->eLevelId), ptDrlgRoom->tTileRect.nX,
            ptDrlgRoom->tTileRect.nY, szMap != nullptr ? szMap : "none");
        PaluFatalErrorEx(3, szMessage, __FILE__, __LINE__);
    }
    // Slots are handed out strictly in order. sCompanion depends on this: a corner's second record
    // is the slot right after the corner.
    return &ptArray[(*pnUsed)++];
}

SDRLGTILE* sAddRecord(SDRLGROOM* ptDrlgRoom, SDRLGTILE* ptTile, SDRLGTILE** pptList, int32_t nX, int32_t nY,
                      uint32_t dwCell, HKACMPTILE hTile, int32_t nOrientation)
{
    // Initialising wipes the whole record, so the orientation and the list link have to be set
    // after it. The flags come last because they read the record's tile and, for doors, its
    // orientation.
    RoomTileInitRecord(ptDrlgRoom, ptTile, nX, nY, dwCell, hTile);
    ptTile->nOrientation = nOrientation;
    if (pptList != nullptr)
    {
        ptTile->ptNext = *pptList;
        *pptList = ptTile;
    }
    RoomTileSetFlags(ptDrlgRoom, ptTile, dwCell, nOrientation, nX, nY);
    return ptTile;
}

// A door or warp unit of the room's tiles: a room built again after a release
// makes its tiles again, and finds their units already in its list.
void sAddTileUnitOnce(SDRLGROOM* ptDrlgRoom, int32_t eType, int32_t nClass, int32_t eMode, int32_t nX,
                      int32_t nY)
{
    // Two units count as the same when type, class and position agree; the mode is not compared. A
    // second unit of the same class on the same spot is therefore never added by this path.
    for (const SPRESETUNIT* ptUnit = ptDrlgRoom->ptPresetUnitFirst; ptUnit != nullptr;
         ptUnit = ptUnit->ptNext)
    {
        if (ptUnit->eType == eType && ptUnit->nClass == nClass && ptUnit->nX == nX && ptUnit->nY == nY)
        {
            return;
        }
    }
    DrlgAddPresetUnit(ptDrlgRoom, sPool(ptDrlgRoom), eType, nClass, eMode, nX, nY);
}

// Overwrites the record's only link, so a record that is already on another list would cut that
// list short.
void sPushOnList(SDRLGTILE** pptList, SDRLGTILE* ptTile)
{
    ptTile->ptNext = *pptList;
    *pptList = ptTile;
}

// Whether the record is on one of the room's warp lists already: a record has
// one link, so it may be on one list once.
bool sOnWarpList(const SDRLGROOM* ptDrlgRoom, const SDRLGTILE* ptTile)
{
    for (const SDRLGWARP* ptWarp = ptDrlgRoom->ptWarpFirst; ptWarp != nullptr; ptWarp = ptWarp->ptNext)
    {
        // The braces copy the two list heads, so the inner loop can advance its pointer without
        // changing the warp.
        for (const SDRLGTILE* ptList : {ptWarp->ptTilesFirst, ptWarp->ptTilesSecond})
        {
            for (; ptList != nullptr; ptList = ptList->ptNext)
            {
                if (ptList == ptTile)
                {
                    return true;
                }
            }
        }
    }
    return false;
}

// The room's warp link of a warp cell's exit, with its row turned toward the
// cell's direction; null (reported) when the room has none.
SDRLGWARP* sFindWarpLink(SDRLGROOM* ptDrlgRoom, uint32_t dwCell)
{
    // The style of a warp cell is the number of the level's exit. Links without a row are passed
    // over, so a link that is returned has a row to read. The row is not turned here; callers do
    // that with sTurnWarpDef, and each of them handles a null answer itself.
    const int32_t nWarpId = DrlgGetLevelWarpId(ptDrlgRoom->ptDrlgLevel, TileCellStyle(dwCell));
    SDRLGWARP* ptWarp = ptDrlgRoom->ptWarpFirst;
    while (ptWarp != nullptr && (ptWarp->ptDef == nullptr || ptWarp->ptDef->nId != nWarpId))
    {
        ptWarp = ptWarp->ptNext;
    }
    return ptWarp;
}

void sTurnWarpDef(SDRLGWARP* ptWarp, int32_t nOrientation)
{
    PALU_ASSERT(ptWarp);
    PALU_ASSERT(ptWarp->ptDef);
    const char cDirection = sWarpDirection(nOrientation);
    const char cHeld = ptWarp->ptDef->szDirection[0];
    // A row marked for both directions fits as it is. Otherwise a link holding 'l' that meets a
    // cell of orientation 11 changes to the row with the same id and direction 'r'. This has to
    // happen before the row's lit version and tile count are read.
    if (cHeld != DRLG_WARP_BOTH && cHeld != cDirection)
    {
        ptWarp->ptDef = DataTablesFindWarpDef(ptWarp->ptDef->nId, cDirection);
    }
}

// The record of a near room's shared edge lists at (x, y) that the cell may
// merge with.
SDRLGTILE* sFindShared(SDRLGROOM* ptDrlgRoom, BOOL bFloor, uint32_t dwCell, int32_t nX, int32_t nY,
                       SDRLGROOM** pptOwner)
{
    *pptOwner = nullptr;
    // Raised by one to compare with the layer field stored in a record.
    const uint32_t dwLayer = static_cast<uint32_t>(TileCellLayer(dwCell)) + 1;
    // The first match in near-room order wins, so that order decides which record is used where
    // several rooms meet.
    for (int32_t n = 0; n < ptDrlgRoom->nRoomsNear; ++n)
    {
        SDRLGROOM* ptNear = ptDrlgRoom->pptRoomsNear[n];
        // A near room whose tiles are not made yet has nothing to merge with. This room then adds
        // its own record, and the neighbour finds that one when its turn comes.
        if (ptNear == nullptr || ptNear == ptDrlgRoom || ptNear->ptTiles == nullptr ||
            !DrlgRectContainsInclusive(&ptNear->tTileRect, nX, nY))
        {
            continue;
        }
        // Records keep coordinates relative to their own room, so the cell is converted for each
        // neighbour. With a neighbour that starts at x 16 and is 8 wide, a cell at x 24 becomes 8,
        // the column just past its own tiles, which sForEachCell also visits.
        const int32_t nTileX = nX - ptNear->tTileRect.nX;
        const int32_t nTileY = nY - ptNear->tTileRect.nY;
        for (SDRLGTILELIST* ptList = ptNear->ptTiles->ptSharedFirst; ptList != nullptr;
             ptList = ptList->ptNext)
        {
            if (ptList->bFloor != bFloor)
            {
                continue;
            }
            for (SDRLGTILE* ptTile = ptList->ptTileFirst; ptTile != nullptr; ptTile = ptTile->ptNext)
            {
                const uint32_t dwTileLayer = static_cast<uint32_t>(sTileLayer(ptTile));
                // A companion never matches, because it is handled through its corner. A cell with
                // the shadow bit may only meet a shadow record. A record without a layer fits any
                // cell; otherwise the layers must be equal, which keeps walls of different layers
                // on one tile apart.
                if (ptTile->nTileX == nTileX && ptTile->nTileY == nTileY &&
                    ptTile->nOrientation != sgcCompanionOrientation &&
                    (ptTile->nOrientation == DRLGTILE_ORIENTATION_SHADOW ||
                     (dwCell & TILECELL_SHADOW) == 0) &&
                    (dwTileLayer == 0 || dwTileLayer == dwLayer))
                {
                    *pptOwner = ptNear;
                    return ptTile;
                }
            }
        }
    }
    return nullptr;
}

// Adds a record of this room and puts it on the shared list where neighbours look for it. A room
// has at most two such lists, one for floors and one for walls and shadows, each made on first
// use.
SDRLGTILE* sAddShared(SDRLGROOM* ptDrlgRoom, int32_t nOrientation, uint32_t dwCell, int32_t nX, int32_t nY)
{
    const bool bWarp = TileCellIsWarpOrientation(nOrientation);
    // The read cells can lie one column or row past the room. A warp wall there gets no record;
    // the callers ignore the null answer.
    if (bWarp && !sInRoom(ptDrlgRoom, nX, nY))
    {
        return nullptr;
    }
    SDRLGTILES* ptTiles = ptDrlgRoom->ptTiles;
    const BOOL bFloor = nOrientation == DRLGTILE_ORIENTATION_FLOOR ? 1 : 0;
    SDRLGTILELIST* ptList = ptTiles->ptSharedFirst;
    while (ptList != nullptr && ptList->bFloor != bFloor)
    {
        ptList = ptList->ptNext;
    }
    if (ptList == nullptr)
    {
        // The list's tile head is not set below, so the list relies on pool memory arriving
        // zero-filled.
        ptList = static_cast<SDRLGTILELIST*>(
            PaluAllocPoolMemory(sPool(ptDrlgRoom), sizeof(SDRLGTILELIST), __FILE__, __LINE__));
        PALU_ASSERT(ptList);
        ptList->bFloor = bFloor;
        ptList->ptNext = ptTiles->ptSharedFirst;
        ptTiles->ptSharedFirst = ptList;
    }
    const HKACMPTILE hTile = RoomTileChoose(ptDrlgRoom, nOrientation, dwCell);
    if (nOrientation == DRLGTILE_ORIENTATION_FLOOR)
    {
        return RoomTileAddFloor(ptDrlgRoom, &ptList->ptTileFirst, nX, nY, dwCell, hTile);
    }
    if (nOrientation == DRLGTILE_ORIENTATION_SHADOW)
    {
        return RoomTileAddShadow(ptDrlgRoom, &ptList->ptTileFirst, nX, nY, dwCell, hTile);
    }
    // A warp wall goes on its warp's lists, which link through the same
    // field, so it is kept off the shared list; neighbours never add it.
    SDRLGTILE* ptWall = RoomTileAddWall(ptDrlgRoom, bWarp ? nullptr : &ptList->ptTileFirst, nX, nY, dwCell,
                                        hTile, nOrientation);
    if (bWarp)
    {
        RoomTileLinkWarpWall(ptDrlgRoom, ptWall, dwCell, nOrientation);
    }
    return ptWall;
}

// Collision exists only while the owner has an active room. A null tile takes the record's mask
// out without putting another in.
void sRemoveCollision(SDRLGROOM* ptOwner, const SDRLGTILE* ptTile)
{
    if (ptOwner->hRoom != nullptr)
    {
        CollisionReplaceTileMask(ptOwner->hRoom, ptTile, nullptr);
    }
}

// The orientation-4 companion added right after a corner record.
SDRLGTILE* sCompanion(SDRLGROOM* ptOwner, SDRLGTILE* ptCorner)
{
    // The orientation and position checks are needed because a record that a merge turned into a
    // corner in place has no companion: the slot after it then belongs to some other tile. The
    // bound is the used count, since later slots are not filled yet.
    SDRLGTILES* ptTiles = ptOwner->ptTiles;
    const ptrdiff_t nIndex = ptCorner - ptTiles->ptWalls;
    if (nIndex < 0 || nIndex + 1 >= ptTiles->nWallsUsed)
    {
        return nullptr;
    }
    SDRLGTILE* ptNext = ptCorner + 1;
    const bool bPair = ptNext->nOrientation == sgcCompanionOrientation &&
                       ptNext->nTileX == ptCorner->nTileX && ptNext->nTileY == ptCorner->nTileY;
    return bPair ? ptNext : nullptr;
}

// Works a cell of this room into a record that a neighbour owns. The record stays in the
// neighbour's arrays, so tile choice and collision go through the owner, while a door unit and a
// new corner go to the room being built.
void sMergeShared(SDRLGROOM* ptDrlgRoom, SDRLGROOM* ptOwner, SDRLGTILE* ptTile, int32_t nOrientation,
                  uint32_t dwCell, int32_t nX, int32_t nY)
{
    // A record that refuses merging keeps its orientation and tile. A door still passes through
    // the flag code, which makes its unit if that has not been done yet.
    if ((ptTile->dwFlags & DRLGTILE_FLAG_NO_MERGE) != 0)
    {
        if (TileCellIsDoorOrientation(ptTile->nOrientation))
        {
            RoomTileSetFlags(ptDrlgRoom, ptTile, dwCell, ptTile->nOrientation, nX, nY);
        }
        return;
    }
    // A cell that refuses merging skips the table, and its orientation replaces the old one
    // outright.
    if ((dwCell & TILECELL_NO_MERGE) == 0)
    {
        bool bTable = true;
        if (TileCellIsDoorOrientation(nOrientation))
        {
            // A new door replaces what it meets only on the first column or row of this room.
            // Elsewhere it goes through the table, where orientations 8 and 9 are refused, so the
            // neighbour's record stays.
            bTable = nX != ptDrlgRoom->tTileRect.nX && nY != ptDrlgRoom->tTileRect.nY;
        }
        else if (TileCellIsDoorOrientation(ptTile->nOrientation))
        {
            // The same rule seen from the other side: a door on the first column or row of its
            // owner is not changed by a neighbour's wall.
            if (nX == ptOwner->tTileRect.nX || nY == ptOwner->tTileRect.nY)
            {
                return;
            }
        }
        if (bTable)
        {
            nOrientation = RoomTileMergeOrientation(nOrientation, ptTile->nOrientation);
            if (nOrientation < 0)
            {
                return;
            }
        }
    }
    // A record that stops being a corner no longer needs its second half, so the companion is
    // hidden and its collision removed. It keeps its slot, because records are never taken out of
    // the arrays.
    if (ptTile->nOrientation == sgcCornerOrientation && nOrientation != sgcCornerOrientation)
    {
        SDRLGTILE* ptCompanion = sCompanion(ptOwner, ptTile);
        if (ptCompanion != nullptr)
        {
            ptCompanion->dwFlags |= DRLGTILE_FLAG_HIDDEN;
            sRemoveCollision(ptOwner, ptCompanion);
        }
    }
    else if (ptTile->nOrientation != sgcCornerOrientation && nOrientation == sgcCornerOrientation)
    {
        ptTile->dwFlags |= sgcMergedCornerFlags;
        sRemoveCollision(ptOwner, ptTile);
        // The corner pair is taken from this room's wall array, as the owner's was sized for the
        // owner's cells alone. RoomTileCountExtras reserves the second record for this case.
        sAddShared(ptDrlgRoom, sgcCornerOrientation, dwCell, nX, nY);
    }
    // A floor merged with a floor keeps orientation 0, so the test below would see no change. This
    // lets a neighbour's floor replace a blank placeholder tile.
    const bool bBlank = ptTile->nOrientation == DRLGTILE_ORIENTATION_FLOOR && ptTile->hTile != nullptr &&
                        KaCMPGetTileStyle(ptTile->hTile) == TILECELL_STYLE_BLANK &&
                        KaCMPGetTileSequence(ptTile->hTile) == 0;
    if (nOrientation != ptTile->nOrientation || bBlank)
    {
        // The tile is chosen with the owner's library and the owner's seed, so building this room
        // can advance the random sequence of its neighbour.
        const HKACMPTILE hTile = RoomTileChoose(ptOwner, nOrientation, dwCell);
        ptTile->nOrientation = nOrientation;
        // Collision is changed while the record still holds its old tile; the new handle is stored
        // only afterwards.
        if (hTile != ptTile->hTile && ptOwner->hRoom != nullptr)
        {
            CollisionReplaceTileMask(ptOwner->hRoom, ptTile, hTile);
        }
        ptTile->hTile = hTile;
    }
    RoomTileSetFlags(ptDrlgRoom, ptTile, dwCell, ptTile->nOrientation, nX, nY);
}

// The room built first holds the shared record, and rooms built later merge into it, so an edge
// tile's ownership depends on the build order.
void sMergeOrAddShared(SDRLGROOM* ptDrlgRoom, int32_t nOrientation, uint32_t dwCell, int32_t nX, int32_t nY)
{
    SDRLGROOM* ptOwner = nullptr;
    SDRLGTILE* ptTile =
        sFindShared(ptDrlgRoom, nOrientation == DRLGTILE_ORIENTATION_FLOOR ? 1 : 0, dwCell, nX, nY, &ptOwner);
    if (ptTile != nullptr)
    {
        sMergeShared(ptDrlgRoom, ptOwner, ptTile, nOrientation, dwCell, nX, nY);
    }
    else
    {
        sAddShared(ptDrlgRoom, nOrientation, dwCell, nX, nY);
    }
}

// Calls the visitor with (x, y, cell, orientation) for every cell of the room
// that the build reads.
template <typename VISIT>
void sForEachCell(SDRLGROOM* ptDrlgRoom, const SDRLGGRID* ptGrid, const SDRLGGRID* ptOrientations,
                  BOOL bNoLastCol, BOOL bNoLastRow, VISIT&& fnVisit)
{
    // An unusable grid simply yields no cells.
    if (!DrlgGridIsValid(ptGrid))
    {
        return;
    }
    const SDRLGRECT& rtRect = ptDrlgRoom->tTileRect;
    // One row and one column past the room's size are read for the shared edge, unless the caller
    // excludes them or the grid is smaller. A room 8 wide with a grid 9 wide reads columns 0 to 8.
    // The counting and building passes must use the same two switches, or the arrays will not fit
    // the records.
    const int32_t nRows = std::min(rtRect.nHeight + (bNoLastRow ? 0 : 1), ptGrid->nHeight);
    const int32_t nColumns = std::min(rtRect.nWidth + (bNoLastCol ? 0 : 1), ptGrid->nWidth);
    for (int32_t j = 0; j < nRows; ++j)
    {
        for (int32_t i = 0; i < nColumns; ++i)
        {
            const uint32_t dwCell = RoomTileGetCell(ptGrid, i, j);
            // With no orientation grid RoomTileGetCell answers 0 for each cell.
            const auto nOrientation = static_cast<int32_t>(RoomTileGetCell(ptOrientations, i, j));
            // The visitor gets level tile coordinates, not room ones. The row by row order
            // matters, since each tile choice may draw from the room's seed.
            fnVisit(rtRect.nX + i, rtRect.nY + j, dwCell, nOrientation);
        }
    }
}

void sFreeTileRecords(SDRLGROOM* ptDrlgRoom)
{
    // The shared list's nodes are freed on their own because the records they lead to live inside
    // the three arrays. The warps' list heads also point into those arrays and are not reset here;
    // RoomTileReleaseRoom does that. The holder goes last because the other steps read it.
    SDRLGTILES* ptTiles = ptDrlgRoom->ptTiles;
    const HPALUPOOL hPool = sPool(ptDrlgRoom);
    for (SDRLGTILE* ptArray : {ptTiles->ptWalls, ptTiles->ptFloors, ptTiles->ptShadows})
    {
        if (ptArray != nullptr)
        {
            PaluFreePoolMemory(hPool, ptArray, __FILE__, __LINE__);
        }
    }
    DrlgFreeChain(hPool, ptTiles->ptSharedFirst);
    DrlgFreeAnimatedTiles(hPool, ptTiles);
    PaluFreePoolMemory(hPool, ptTiles, __FILE__, __LINE__);
    ptDrlgRoom->ptTiles = nullptr;
}

} // namespace

// ---------------------------------------------------------------------------
// Cells, tile files and choice
// ---------------------------------------------------------------------------

uint32_t RoomTileGetCell(const SDRLGGRID* ptGrid, int32_t nX, int32_t nY)
{
    // A missing grid and a position outside it both read as 0, an empty cell, so callers need no
    // bounds checks. Cells are found through a row table: with row offsets {0, 9}, the cell (2, 1)
    // is at index 11.
    if (ptGrid == nullptr || ptGrid->pnCells == nullptr || ptGrid->pnRowOffsets == nullptr ||
        !DrlgGridContains(ptGrid, nX, nY))
    {
        return 0;
    }
    return TileCellLoad(&ptGrid->pnCells[ptGrid->pnRowOffsets[nY] + nX]);
}

void RoomTileLoadFiles(SDRLGROOM* ptDrlgRoom)
{
    PALU_ASSERT(ptDrlgRoom);
    const SDRLGLEVELTYPEDEF* ptType = DataTablesGetLevelTypeDef(ptDrlgRoom->ptDrlgLevel->eLevelType);
    for (int i = 0; i < LEVEL_TYPE_FILES && ptType != nullptr; ++i)
    {
        // Bit i of the room's mask selects file i of the level type. A name of at most one
        // character counts as no file.
        if ((ptDrlgRoom->dwTileFileMask & (1u << i)) != 0 && std::strlen(ptType->szFile[i]) > 1)
        {
            KaCMPLoadTileFile(sLibrary(ptDrlgRoom), ptType->szFile[i]);
        }
    }
    for (const char* szFormat : sgcFixedTileFiles)
    {
        char szPath[TILE_PATH_FIELD_SIZE + 16];
        std::snprintf(szPath, sizeof(szPath), szFormat, "DATA\\GLOBAL");
        KaCMPLoadTileFile(sLibrary(ptDrlgRoom), szPath);
    }
    ptDrlgRoom->dwFlags |= DRLGROOM_FLAG_TILES_LOADED;
}

// Picks a tile for the orientation, style and sequence, weighted by rarity. It may return null,
// and records then carry a null tile, which is why their readers test the handle.
HKACMPTILE RoomTileChoose(SDRLGROOM* ptDrlgRoom, int32_t nOrientation, uint32_t dwCell)
{
    std::array<HKACMPTILE, DRLGTILE_MAX_CANDIDATES> ahTiles{};
    int nFound = KaCMPFindTiles(sLibrary(ptDrlgRoom), nOrientation, TileCellStyle(dwCell),
                                TileCellSequence(dwCell), ahTiles.data(), DRLGTILE_MAX_CANDIDATES);
    if (nFound <= 0)
    {
        // The fallback takes the first tile found and makes no random draw.
        nFound = KaCMPFindTiles(sLibrary(ptDrlgRoom), sgcFallbackOrientation, 0, 0, ahTiles.data(),
                                DRLGTILE_MAX_CANDIDATES);
        if (nFound <= 0)
        {
            PaluAssertWarn("nSize", __FILE__, __LINE__);
            return nullptr;
        }
        return ahTiles[0];
    }
    nFound = std::min(nFound, DRLGTILE_MAX_CANDIDATES);
    int32_t nSum = 0;
    for (int i = 0; i < nFound; ++i)
    {
        if (ahTiles[i] == nullptr)
        {
            PaluAssertWarn("phTileArray[ii]", __FILE__, __LINE__);
            continue;
        }
        // A negative rarity counts as 0, so it can neither lower the sum nor raise the remainder
        // in the loop below.
        nSum += std::max(KaCMPGetTileRarity(ahTiles[i]), 0);
    }
    // Without any weight there is nothing to draw from, so the first candidate is used and the
    // seed stays untouched.
    if (nSum == 0)
    {
        return ahTiles[0];
    }
    // With rarities 3 and 1 the sum is 4. A draw of 3 starts nLeft at 4: the first tile lowers it
    // to 1, the second to 0, and the second is chosen. Draws 0 to 2 stop at the first tile. A
    // single candidate also costs a draw, so skipping it would change all later choices of the
    // room.
    int32_t nLeft = static_cast<int32_t>(SeedRandomRange(&ptDrlgRoom->tSeed, nSum)) + 1;
    HKACMPTILE hChosen = ahTiles[0];
    for (int i = 0; nFound > 1 && nLeft > 0 && i < nFound; ++i)
    {
        nLeft -= ahTiles[i] != nullptr ? std::max(KaCMPGetTileRarity(ahTiles[i]), 0) : 0;
        hChosen = ahTiles[i];
    }
    return hChosen;
}

// ---------------------------------------------------------------------------
// Records
// ---------------------------------------------------------------------------

void RoomTileInitRecord(SDRLGROOM* ptDrlgRoom, SDRLGTILE* ptTile, int32_t nX, int32_t nY, uint32_t /*dwCell*/,
                        HKACMPTILE hTile)
{
    *ptTile = SDRLGTILE{};
    // Diamond projection from level tile coordinates: one step in x moves 80 right and 40 down,
    // one step in y 80 left and 40 down. Tile (10, 4) lands at (5 * 80, 15 * 40 + 40), which is
    // (400, 640).
    ptTile->nScreenX = (nX - nY - 1) * 80;
    ptTile->nScreenY = (nX + nY + 1) * 40 + 40;
    // Stored relative to the room so that neighbours can convert and compare positions; without a
    // room the coordinates stay as given.
    ptTile->nTileX = ptDrlgRoom != nullptr ? nX - ptDrlgRoom->tTileRect.nX : nX;
    ptTile->nTileY = ptDrlgRoom != nullptr ? nY - ptDrlgRoom->tTileRect.nY : nY;
    ptTile->hTile = hTile;
    ptTile->bAlpha = 255;
    ptTile->bFadeFrom = 255;
    ptTile->bFadeTo = 255;
}

// The list may be null for a floor that belongs to no shared or warp list. The room's floor array
// must have been counted and allocated before.
SDRLGTILE* RoomTileAddFloor(SDRLGROOM* ptDrlgRoom, SDRLGTILE** pptList, int32_t nX, int32_t nY,
                            uint32_t dwCell, HKACMPTILE hTile)
{
    SDRLGTILES* ptTiles = ptDrlgRoom->ptTiles;
    SDRLGTILE* ptTile = sNextRecord(ptDrlgRoom, ptTiles->ptFloors, &ptTiles->nFloorsUsed, ptTiles->nFloors);
    return sAddRecord(ptDrlgRoom, ptTile, pptList, nX, nY, dwCell, hTile, DRLGTILE_ORIENTATION_FLOOR);
}

// A corner takes two neighbouring slots, the corner itself and its companion of orientation 4, and
// the corner is returned. Both go on the given list, the companion ahead of the corner because
// records are pushed at the front.
SDRLGTILE* RoomTileAddWall(SDRLGROOM* ptDrlgRoom, SDRLGTILE** pptList, int32_t nX, int32_t nY,
                           uint32_t dwCell, HKACMPTILE hTile, int32_t nOrientation)
{
    SDRLGTILES* ptTiles = ptDrlgRoom->ptTiles;
    SDRLGTILE* ptWall = sAddRecord(
        ptDrlgRoom, sNextRecord(ptDrlgRoom, ptTiles->ptWalls, &ptTiles->nWallsUsed, ptTiles->nWalls), pptList,
        nX, nY, dwCell, hTile, nOrientation);
    if (nOrientation == sgcCornerOrientation)
    {
        sAddRecord(ptDrlgRoom,
                   sNextRecord(ptDrlgRoom, ptTiles->ptWalls, &ptTiles->nWallsUsed, ptTiles->nWalls), pptList,
                   nX, nY, dwCell, RoomTileChoose(ptDrlgRoom, sgcCompanionOrientation, dwCell),
                   sgcCompanionOrientation);
    }
    return ptWall;
}

SDRLGTILE* RoomTileAddShadow(SDRLGROOM* ptDrlgRoom, SDRLGTILE** pptList, int32_t nX, int32_t nY,
                             uint32_t dwCell, HKACMPTILE hTile)
{
    SDRLGTILES* ptTiles = ptDrlgRoom->ptTiles;
    SDRLGTILE* ptTile =
        sNextRecord(ptDrlgRoom, ptTiles->ptShadows, &ptTiles->nShadowsUsed, ptTiles->nShadows);
    return sAddRecord(ptDrlgRoom, ptTile, pptList, nX, nY, dwCell, hTile, DRLGTILE_ORIENTATION_SHADOW);
}

// Puts the shadow on no list. A free shadow slot must exist already, such as RoomTileGrowShadows
// adds.
SDRLGTILE* RoomTileAddShadowAt(SDRLGROOM* ptDrlgRoom, int32_t nX, int32_t nY, uint32_t dwCell)
{
    return RoomTileAddShadow(ptDrlgRoom, nullptr, nX, nY, dwCell,
                             RoomTileChoose(ptDrlgRoom, DRLGTILE_ORIENTATION_SHADOW, dwCell));
}

// Runs when a record is made and again on each merge. Apart from the hidden flag, bits are only
// added, so a merged record gathers the flags of all cells that met in it.
void RoomTileSetFlags(SDRLGROOM* ptDrlgRoom, SDRLGTILE* ptTile, uint32_t dwCell, int32_t nOrientation,
                      int32_t nX, int32_t nY)
{
    if (ptDrlgRoom != nullptr && TileCellIsDoorOrientation(nOrientation))
    {
        // Must come before the flags are read below: it may set the mark that the unit was made,
        // and the final store would wipe that mark if the old value had been read first.
        RoomTileAddTileUnit(ptDrlgRoom, ptTile, dwCell, nX, nY, nOrientation);
    }
    uint32_t dwFlags = ptTile->dwFlags;
    if (nOrientation != DRLGTILE_ORIENTATION_SHADOW)
    {
        // Adding the layer with OR gives a clean value on a merge because sFindShared matches only
        // records whose layer field is empty or equal. Shadow records keep 0.
        dwFlags |= static_cast<uint32_t>(TileCellLayer(dwCell) + 1) << DRLGTILE_LAYER_SHIFT;
    }
    if (nOrientation == sgcLayerCompanionOrientation)
    {
        dwFlags |= 0x4;
    }
    else if (nOrientation >= 8 && nOrientation <= 11)
    {
        dwFlags |= 0x2;
    }
    constexpr std::pair<uint32_t, uint32_t> sgcCellFlags[] = {{TILECELL_NO_MERGE, DRLGTILE_FLAG_NO_MERGE},
                                                              {sgcCellBit28, 0x102},
                                                              {sgcCellBit17, 0x40},
                                                              {sgcCellBit16, 0x80},
                                                              {sgcCellBit3, 0x4}};
    for (const auto& [dwBit, dwFlag] : sgcCellFlags)
    {
        dwFlags |= (dwCell & dwBit) != 0 ? dwFlag : 0;
    }
    // The hidden flag follows the latest cell instead of adding up, so a visible cell that merges
    // into a hidden record shows it again.
    if (TileCellIsHidden(dwCell))
    {
        dwFlags |= DRLGTILE_FLAG_HIDDEN;
    }
    else
    {
        dwFlags &= ~DRLGTILE_FLAG_HIDDEN;
    }
    dwFlags |= (dwCell & sgcCellBit26) != 0 ? 0x20C : 0;
    dwFlags |= (dwCell & sgcCellBit29) != 0 ? 0x800 : 0;
    dwFlags |= (dwCell & TILECELL_EDGE) != 0 ? DRLGTILE_FLAG_EDGE : 0;
    if (ptTile->hTile != nullptr)
    {
        const uint32_t dwLibrary = KaCMPGetTileFlags(ptTile->hTile);
        dwFlags |= (dwLibrary & 0x1) != 0 ? DRLGTILE_FLAG_LIBRARY0 : 0;
        dwFlags |= (dwLibrary & 0x4) != 0 ? DRLGTILE_FLAG_LIBRARY2 : 0;
    }
    ptTile->dwFlags = dwFlags;
}

// Makes the unit that belongs to a door wall, if the level has a row for it. Hidden doors come
// here without a record; then only sAddTileUnitOnce prevents a second unit.
void RoomTileAddTileUnit(SDRLGROOM* ptDrlgRoom, SDRLGTILE* ptTile, uint32_t dwCell, int32_t nX, int32_t nY,
                         int32_t nOrientation)
{
    if (ptTile != nullptr && (ptTile->dwFlags & DRLGTILE_FLAG_UNIT_MADE) != 0)
    {
        return;
    }
    // The record's own orientation goes before the argument.
    const BOOL bOrient9 = (ptTile != nullptr ? ptTile->nOrientation : nOrientation) == 9 ? 1 : 0;
    const LEVELID eLevelId = ptDrlgRoom->ptDrlgLevel->eLevelId;
    const SDOORRANGE* ptRange =
        std::ranges::find_if(sgcDoorRanges, [eLevelId](const SDOORRANGE& rtRange)
                             { return eLevelId >= rtRange.eFirstLevel && eLevelId <= rtRange.eLastLevel; });
    if (ptRange == std::end(sgcDoorRanges))
    {
        return;
    }
    const SDOORUNIT* ptRow = nullptr;
    // The first matching row of the level's range ends the search.
    for (int32_t nRow = ptRange->nFirstRow; nRow <= ptRange->nLastRow && ptRow == nullptr; ++nRow)
    {
        const SDOORUNIT& rtRow = sgcDoorUnits[nRow];
        if (rtRow.nStyle == TileCellStyle(dwCell) && rtRow.nSequence == TileCellSequence(dwCell) &&
            rtRow.bOrient9 == bOrient9)
        {
            ptRow = &rtRow;
        }
    }
    if (ptRow == nullptr)
    {
        return;
    }
    const SDRLGRECT& rtRect = ptDrlgRoom->tTileRect;
    // Units stand on a grid of five steps per tile, relative to the room. Tile (12, 7) in a room
    // at (10, 5) with the offset (5, 0) gives (15, 10).
    const int32_t nPX = (nX - rtRect.nX) * 5 + ptRow->nDX;
    const int32_t nPY = (nY - rtRect.nY) * 5 + ptRow->nDY;
    // With the position (15, 10), a room 3 tiles wide ends at 15, so the unit is dropped. The
    // record is then not marked, and a later call may still make the unit.
    if (nPX < 0 || nPX >= rtRect.nWidth * 5 || nPY < 0 || nPY >= rtRect.nHeight * 5)
    {
        return;
    }
    int32_t nClass = ptRow->nClass;
    // A monster id past the loaded table becomes class -1 instead of an index beyond the table.
    if (ptRow->eType == UNIT_MONSTER && nClass >= sgtDataTables.nMonsterStats)
    {
        nClass = -1;
    }
    bool bMake = true;
    if (ptRow->eType == UNIT_OBJECT && (nClass == OBJECT_RUBBLE_091 || nClass == OBJECT_RUBBLE_092))
    {
        // These two objects are left out whenever the draw is a multiple of three.
        bMake = SeedNextRandom(&ptDrlgRoom->tSeed) % 3 != 0;
    }
    if (bMake)
    {
        sAddTileUnitOnce(ptDrlgRoom, ptRow->eType, nClass, ptRow->eType == UNIT_MONSTER ? 1 : 0, nPX, nPY);
    }
    if (ptTile != nullptr)
    {
        // Marked even when the draw above left the object out, so a later merge into this record
        // does not draw again.
        ptTile->dwFlags |= DRLGTILE_FLAG_UNIT_MADE;
    }
}

// The order of the arguments matters: new 1 on old 2 gives 3, a corner, while new 2 on old 1 gives
// 1. An answer of -1 tells sMergeShared to leave the record alone; new 1 on old 0 is such a case.
int32_t RoomTileMergeOrientation(int32_t nNew, int32_t nOld)
{
    const int32_t nClass = sMergeClass(nNew);
    if (nClass == -1)
    {
        return nNew;
    }
    // The table has columns for old orientations 0 to 7 only, so other values are refused before
    // the lookup.
    if (nClass < 0 || nOld < 0 || nOld > 7)
    {
        return -1;
    }
    return sgcMergeTable[nClass][nOld];
}

// ---------------------------------------------------------------------------
// Warps
// ---------------------------------------------------------------------------

BOOL RoomTileAddWarpUnit(SDRLGROOM* ptDrlgRoom, int32_t nX, int32_t nY, uint32_t dwCell, int32_t nOrientation)
{
    // The style of the cell names the exit. An answer of 1 means that the warp's unit is in the
    // room's list, whether added now or by an earlier build; RoomTileLinkWarpWall goes by this
    // answer.
    SDRLGLEVEL* ptLevel = ptDrlgRoom->ptDrlgLevel;
    // An exit without a warp has no lvlwarp row to look up.
    if (DrlgGetLevelWarpId(ptLevel, TileCellStyle(dwCell)) == -1)
    {
        return 0;
    }
    const SWARPDEF* ptDef = DrlgGetLevelWarpDef(ptLevel, TileCellStyle(dwCell), sWarpDirection(nOrientation));
    if (ptDef == nullptr)
    {
        return 0;
    }
    const int32_t nRX = nX - ptDrlgRoom->tTileRect.nX;
    const int32_t nRY = nY - ptDrlgRoom->tTileRect.nY;
    // The build also reads the shared column and row just past the room's tiles. Such a cell makes
    // no unit here.
    if (nRX == ptDrlgRoom->tTileRect.nWidth || nRY == ptDrlgRoom->tTileRect.nHeight)
    {
        return 0;
    }
    // The row's offset is added in the same fifths of a tile as for door units, and the unit's
    // class is the id of the lvlwarp row.
    sAddTileUnitOnce(ptDrlgRoom, UNIT_TILE, ptDef->nId, 0, nRX * 5 + ptDef->nOffsetX,
                     nRY * 5 + ptDef->nOffsetY);
    return 1;
}

// Expects a wall that is on no list yet, since it is linked into the warp here. RoomTileAddWall is
// therefore called with a null list for warp walls.
void RoomTileLinkWarpWall(SDRLGROOM* ptDrlgRoom, SDRLGTILE* ptWall, uint32_t dwCell, int32_t nOrientation)
{
    SDRLGWARP* ptWarp = sFindWarpLink(ptDrlgRoom, dwCell);
    if (ptWarp == nullptr)
    {
        PaluAssertWarn("ptWarp", __FILE__, __LINE__);
        return;
    }
    // The record holds room coordinates, while the unit and the lit wall are made from level
    // coordinates.
    const int32_t nX = ptDrlgRoom->tTileRect.nX + ptWall->nTileX;
    const int32_t nY = ptDrlgRoom->tTileRect.nY + ptWall->nTileY;
    const int32_t nSequence = TileCellSequence(dwCell);
    // Only sequences 0 and 4 carry the warp's unit. If it cannot be made, the wall stays unlinked
    // and gets no lit version; walls of other sequences are linked without a unit.
    if ((nSequence == 0 || nSequence == 4) && !RoomTileAddWarpUnit(ptDrlgRoom, nX, nY, dwCell, nOrientation))
    {
        return;
    }
    sTurnWarpDef(ptWarp, nOrientation);
    sPushOnList(&ptWarp->ptTilesSecond, ptWall);
    if (ptWarp->ptDef->nLitVersion == 0)
    {
        return;
    }
    // The sequence starts at bit 8 of the cell, so this selects the lit tile: sequence 1 with a
    // tile count of 8 gives 9. As it is an OR, it equals a sum only while the two share no bits.
    const uint32_t dwLitCell = dwCell | (static_cast<uint32_t>(ptWarp->ptDef->nTiles) << 8);
    // Uses a second wall record, the one RoomTileCountExtras adds for a visible warp cell. It lies
    // on the same tile as the plain wall and starts hidden.
    SDRLGTILE* ptLit = RoomTileAddWall(ptDrlgRoom, &ptWarp->ptTilesFirst, nX, nY, dwLitCell,
                                       RoomTileChoose(ptDrlgRoom, nOrientation, dwLitCell), nOrientation);
    ptLit->dwFlags |= DRLGTILE_FLAG_HIDDEN;
}

void RoomTileAddWarpFloors(SDRLGROOM* ptDrlgRoom, int32_t nX, int32_t nY, uint32_t dwCell,
                           int32_t nOrientation)
{
    // Set before the early returns, so a room with a hidden warp cell is marked even when no link
    // or lit version is found.
    ptDrlgRoom->dwFlags |= DRLGROOM_FLAG_NOSPAWN;
    SDRLGWARP* ptWarp = sFindWarpLink(ptDrlgRoom, dwCell);
    if (ptWarp == nullptr)
    {
        return;
    }
    sTurnWarpDef(ptWarp, nOrientation);
    if (ptWarp->ptDef->nLitVersion == 0)
    {
        return;
    }
    // For these cells the sequence field gives the style of the floor tiles around the warp.
    const int32_t nStyle = TileCellSequence(dwCell);
    constexpr int32_t sgcDX[] = {0, 1, 0, 1};
    constexpr int32_t sgcDY[] = {0, 0, 1, 1};
    for (int i = 0; i < 4; ++i)
    {
        // Style goes to bit 20 and sequence to bit 8. For style 5 and i = 2 the cell is 0x500600,
        // style 5 with sequence 6, placed at (nX - 1, nY). The four lit floors thus use sequences
        // 4 to 7 on the 2 by 2 block whose last tile is the warp cell.
        const uint32_t dwFloorCell =
            (static_cast<uint32_t>(nStyle) << 20) | (static_cast<uint32_t>(4 + i) << 8);
        SDRLGTILE* ptFloor =
            RoomTileAddFloor(ptDrlgRoom, &ptWarp->ptTilesFirst, nX - 1 + sgcDX[i], nY - 1 + sgcDY[i],
                             dwFloorCell, RoomTileChoose(ptDrlgRoom, 0, dwFloorCell));
        ptFloor->dwFlags |= DRLGTILE_FLAG_HIDDEN;
    }
    // Floors on a shared edge stay on their shared list, and a floor already
    // on a warp's list (another hidden cell of this warp, or another warp of
    // the same floor style) stays there: the lists link through one field.
    SDRLGTILES* ptTiles = ptDrlgRoom->ptTiles;
    // Collects the plain floors, sequences 0 to 3 of the same style, from the whole room. Only
    // floors recorded so far are seen, so a floor built later does not join the list.
    for (int32_t i = 0; i < ptTiles->nFloorsUsed; ++i)
    {
        SDRLGTILE* ptFloor = &ptTiles->ptFloors[i];
        if (ptFloor->hTile != nullptr && (ptFloor->dwFlags & DRLGTILE_FLAG_EDGE) == 0 &&
            (ptFloor->dwFlags & DRLGTILE_FLAG_HIDDEN) == 0 && KaCMPGetTileStyle(ptFloor->hTile) == nStyle &&
            KaCMPGetTileSequence(ptFloor->hTile) < 4 && !sOnWarpList(ptDrlgRoom, ptFloor))
        {
            sPushOnList(&ptWarp->ptTilesSecond, ptFloor);
        }
    }
}

// ---------------------------------------------------------------------------
// Building from grids
// ---------------------------------------------------------------------------

void RoomTileAllocTiles(SDRLGROOM* ptDrlgRoom)
{
    // An existing holder is kept, so the counts of several grids add up in it.
    if (ptDrlgRoom->ptTiles == nullptr)
    {
        ptDrlgRoom->ptTiles = static_cast<SDRLGTILES*>(
            PaluAllocPoolMemory(sPool(ptDrlgRoom), sizeof(SDRLGTILES), __FILE__, __LINE__));
        PALU_ASSERT(ptDrlgRoom->ptTiles);
    }
}

// Adds the basic needs of one grid to the totals. It has to run for each grid before
// RoomTileAllocArrays, with the same switches that the grid is later built with.
void RoomTileCountCells(SDRLGROOM* ptDrlgRoom, const SDRLGGRID* ptGrid, BOOL bFillBlanks, BOOL bNoLastCol,
                        BOOL bNoLastRow)
{
    SDRLGTILES* ptTiles = ptDrlgRoom->ptTiles;
    sForEachCell(ptDrlgRoom, ptGrid, nullptr, bNoLastCol, bNoLastRow,
                 [&](int32_t nX, int32_t nY, uint32_t dwCell, int32_t)
                 {
                     ptTiles->nWalls += (dwCell & TILECELL_WALL) != 0 ? 1 : 0;
                     // A cell needs one floor at most, either its own or a blank filler, and
                     // fillers are made only inside the room.
                     ptTiles->nFloors +=
                         (dwCell & TILECELL_FLOOR) != 0 || (bFillBlanks && sInRoom(ptDrlgRoom, nX, nY)) ? 1
                                                                                                        : 0;
                     ptTiles->nShadows += (dwCell & TILECELL_SHADOW) != 0 ? 1 : 0;
                 });
}

// Adds the records that depend on orientation, on top of RoomTileCountCells. Counting too many
// only wastes memory; counting too few ends the process in sNextRecord.
void RoomTileCountExtras(SDRLGROOM* ptDrlgRoom, const SDRLGGRID* ptGrid, const SDRLGGRID* ptOrientations,
                         BOOL bNoLastCol, BOOL bNoLastRow)
{
    SDRLGTILES* ptTiles = ptDrlgRoom->ptTiles;
    sForEachCell(ptDrlgRoom, ptGrid, ptOrientations, bNoLastCol, bNoLastRow,
                 [&](int32_t, int32_t, uint32_t dwCell, int32_t nOrientation)
                 {
                     if (nOrientation == sgcCornerOrientation)
                     {
                         // A corner takes a companion record beside its own.
                         ++ptTiles->nWalls;
                     }
                     else if (TileCellIsWarpOrientation(nOrientation))
                     {
                         if (TileCellIsHidden(dwCell))
                         {
                             ptTiles->nFloors += sgcWarpFloorExtras;
                         }
                         else
                         {
                             // Room for the hidden lit copy that RoomTileLinkWarpWall may make.
                             ++ptTiles->nWalls;
                         }
                     }
                     // A merge on an edge may turn the cell into a fresh
                     // corner pair here: room for its second record. A
                     // wall cell on an edge whose orientation files it as a
                     // floor or a shadow (every wall cell of a grid without
                     // orientations is filed as a floor) makes that record.
                     if ((dwCell & (TILECELL_EDGE | TILECELL_WALL)) == (TILECELL_EDGE | TILECELL_WALL))
                     {
                         ++ptTiles->nWalls;
                         if ((dwCell & TILECELL_FLOOR) == 0)
                         {
                             ptTiles->nFloors += nOrientation == DRLGTILE_ORIENTATION_FLOOR ? 1 : 0;
                             ptTiles->nShadows += nOrientation == DRLGTILE_ORIENTATION_SHADOW ? 1 : 0;
                         }
                     }
                 });
}

// Call once after all counting. The arrays must stay where they are from then on, since lists,
// warps and sCompanion work with addresses inside them.
void RoomTileAllocArrays(SDRLGROOM* ptDrlgRoom)
{
    SDRLGTILES* ptTiles = ptDrlgRoom->ptTiles;
    const HPALUPOOL hPool = sPool(ptDrlgRoom);
    auto sAllocArray = [hPool](int32_t nCount)
    {
        return nCount > 0 ? static_cast<SDRLGTILE*>(PaluAllocPoolMemory(
                                hPool, sizeof(SDRLGTILE) * static_cast<size_t>(nCount), __FILE__, __LINE__))
                          : nullptr;
    };
    ptTiles->ptWalls = sAllocArray(ptTiles->nWalls);
    ptTiles->ptFloors = sAllocArray(ptTiles->nFloors);
    // Shadows may have been allocated earlier through RoomTileGrowShadows; that array is kept.
    if (ptTiles->ptShadows == nullptr)
    {
        ptTiles->ptShadows = sAllocArray(ptTiles->nShadows);
    }
}

// The block may move, so the links between its records are rebuilt as one chain in array order:
// three used records become 0, 1, 2, end. List heads held elsewhere are not updated, so call it
// before shadows are put on a shared list. New slots need no clearing, because each record is
// wiped when it is taken.
void RoomTileGrowShadows(HPALUPOOL hPool, SDRLGTILES* ptTiles, int32_t nCount)
{
    if (nCount <= 0)
    {
        return;
    }
    const int32_t nCapacity = ptTiles->nShadows + nCount;
    ptTiles->ptShadows = static_cast<SDRLGTILE*>(PaluReallocPoolMemory(
        hPool, ptTiles->ptShadows, sizeof(SDRLGTILE) * static_cast<size_t>(nCapacity), __FILE__, __LINE__));
    PALU_ASSERT(ptTiles->ptShadows);
    for (int32_t i = 0; i < ptTiles->nShadowsUsed; ++i)
    {
        ptTiles->ptShadows[i].ptNext = i + 1 < ptTiles->nShadowsUsed ? &ptTiles->ptShadows[i + 1] : nullptr;
    }
    ptTiles->nShadows = nCapacity;
}

// Sorts each cell into one of several routes, tested from the most special to the plainest: warp
// markers, hidden doors, hidden warps, shared edges, and last the ordinary cell. Each early return
// keeps a cell from making records twice.
void RoomTileBuildFromGrid(SDRLGROOM* ptDrlgRoom, SDRLGGRID* ptGrid, const SDRLGGRID* ptOrientations,
                           BOOL bFillBlanks, BOOL bNoLastCol, BOOL bNoLastRow)
{
    const LEVELID eLevelId = ptDrlgRoom->ptDrlgLevel->eLevelId;
    sForEachCell(
        ptDrlgRoom, ptGrid, ptOrientations, bNoLastCol, bNoLastRow,
        [&](int32_t nX, int32_t nY, uint32_t dwCell, int32_t nOrientation)
        {
            const int32_t nStyle = TileCellStyle(dwCell);
            const int32_t nSequence = TileCellSequence(dwCell);
            const bool bBlankStyle = nStyle == TILECELL_STYLE_BLANK && (nSequence == 0 || nSequence == 1);
            if (TileCellIsWarpOrientation(nOrientation) && nStyle >= 8)
            {
                return; // pop and marker cells
            }
            if (nOrientation == DRLGTILE_ORIENTATION_FLOOR && bBlankStyle)
            {
                // Set before bHidden is worked out, so blank floors follow the hidden routes
                // below.
                dwCell |= TILECELL_HIDDEN;
            }
            const bool bHidden = TileCellIsHidden(dwCell);
            if (bHidden && TileCellIsDoorOrientation(nOrientation) && !sIsDoorTileLevel(eLevelId))
            {
                // There is no record to mark, so the unit is made straight from the cell.
                RoomTileAddTileUnit(ptDrlgRoom, nullptr, dwCell, nX, nY, nOrientation);
                return;
            }
            if (bHidden && TileCellIsWarpOrientation(nOrientation))
            {
                RoomTileAddWarpUnit(ptDrlgRoom, nX, nY, dwCell, nOrientation);
                RoomTileAddWarpFloors(ptDrlgRoom, nX, nY, dwCell, nOrientation);
                return;
            }
            // An edge cell makes or merges a single record, with floor before wall before shadow.
            // A hidden shadow takes none of these branches and is added as an ordinary one further
            // down.
            if ((dwCell & TILECELL_EDGE) != 0)
            {
                if ((dwCell & TILECELL_FLOOR) != 0)
                {
                    // A blank floor drops its refusal to merge, so a neighbour's floor can still
                    // replace it later.
                    sMergeOrAddShared(ptDrlgRoom, DRLGTILE_ORIENTATION_FLOOR,
                                      bBlankStyle ? dwCell & ~TILECELL_NO_MERGE : dwCell, nX, nY);
                    return;
                }
                if ((dwCell & TILECELL_WALL) != 0)
                {
                    sMergeOrAddShared(ptDrlgRoom, nOrientation, dwCell, nX, nY);
                    return;
                }
                if ((dwCell & TILECELL_SHADOW) != 0 && !bHidden)
                {
                    sMergeOrAddShared(ptDrlgRoom, DRLGTILE_ORIENTATION_SHADOW, dwCell, nX, nY);
                    return;
                }
            }
            if ((dwCell & TILECELL_FLOOR) != 0)
            {
                RoomTileAddFloor(ptDrlgRoom, nullptr, nX, nY, dwCell, RoomTileChoose(ptDrlgRoom, 0, dwCell));
            }
            else if (bFillBlanks && sInRoom(ptDrlgRoom, nX, nY))
            {
                // The filler is a hidden record with a blank tile. Its flags come from the cell
                // itself, while the tile is chosen with the blank cell word.
                const uint32_t dwBlank = eLevelId == LEVEL_HOLLOW_THRONE ? sgcBlankCellSeq1 : sgcBlankCell;
                RoomTileAddFloor(ptDrlgRoom, nullptr, nX, nY, (dwCell & ~TILECELL_NO_MERGE) | TILECELL_HIDDEN,
                                 RoomTileChoose(ptDrlgRoom, 0, dwBlank));
            }
            if ((dwCell & TILECELL_WALL) != 0)
            {
                // Added to no list, because a warp wall is linked into its warp's list right after
                // through the same field.
                SDRLGTILE* ptWall =
                    RoomTileAddWall(ptDrlgRoom, nullptr, nX, nY, dwCell,
                                    RoomTileChoose(ptDrlgRoom, nOrientation, dwCell), nOrientation);
                if (TileCellIsWarpOrientation(nOrientation))
                {
                    RoomTileLinkWarpWall(ptDrlgRoom, ptWall, dwCell, nOrientation);
                }
            }
            // Floor, wall and shadow do not exclude one another here: an ordinary cell with all
            // three bits makes a record of each kind.
            if ((dwCell & TILECELL_SHADOW) != 0)
            {
                RoomTileAddShadow(ptDrlgRoom, nullptr, nX, nY, dwCell,
                                  RoomTileChoose(ptDrlgRoom, DRLGTILE_ORIENTATION_SHADOW, dwCell));
            }
        });
}

// ---------------------------------------------------------------------------
// Room lifecycle
// ---------------------------------------------------------------------------

void RoomTileInitRoom(SDRLGROOM* ptDrlgRoom)
{
    // The seed restarts from the stored word each time, so a room that is built again begins with
    // the same random sequence.
    SeedInit(&ptDrlgRoom->tSeed, ptDrlgRoom->dwSeedWord);
    if (ptDrlgRoom->eType == DRLGROOM_TYPE_OUTDOOR)
    {
        OutdoorInitRoom(ptDrlgRoom);
    }
    else if (ptDrlgRoom->eType == DRLGROOM_TYPE_PRESET)
    {
        PresetInitRoomGrids(ptDrlgRoom);
    }
}

void RoomTileBuildRoom(SDRLGROOM* ptDrlgRoom)
{
    if (ptDrlgRoom->eType == DRLGROOM_TYPE_OUTDOOR)
    {
        OutdoorBuildRoomTiles(ptDrlgRoom);
    }
    else if (ptDrlgRoom->eType == DRLGROOM_TYPE_PRESET)
    {
        PresetBuildRoomTiles(ptDrlgRoom);
    }
    // Set for every room type, also for rooms whose tiles were given by a caller.
    // RoomTileReleaseRoom relies on it to know that there is something to release.
    ptDrlgRoom->dwFlags |= DRLGROOM_FLAG_BUILT;
}

// Takes the room back to the state before building. With bKeep the active room is only forgotten,
// not freed, so the caller remains responsible for it.
void RoomTileReleaseRoom(SDRLGROOM* ptDrlgRoom, BOOL bKeep)
{
    SDRLG* ptDrlg = DrlgRoomGetDrlg(ptDrlgRoom);
    if (!bKeep && ptDrlgRoom->hRoom != nullptr)
    {
        // Comes before the tiles are freed, while the records are still valid.
        DungeonFreeRoom(ptDrlg->ptAct, ptDrlgRoom->hRoom);
    }
    ptDrlgRoom->hRoom = nullptr;
    DrlgFreeLogicalRoomInfo(ptDrlgRoom);
    // A room that was never built, or was already released, stops here, so a second call neither
    // counts nor frees twice.
    if ((ptDrlgRoom->dwFlags & DRLGROOM_FLAG_BUILT) == 0)
    {
        return;
    }
    ptDrlgRoom->dwFlags &= ~DRLGROOM_FLAG_BUILT;
    ++ptDrlg->nRoomsReleased;
    RoomTileFreeTiles(ptDrlgRoom);
    if (ptDrlgRoom->eType == DRLGROOM_TYPE_OUTDOOR)
    {
        OutdoorReleaseRoomGrids(ptDrlgRoom);
    }
    else if (ptDrlgRoom->eType == DRLGROOM_TYPE_PRESET)
    {
        PresetReleaseRoom(ptDrlgRoom);
    }
    // The warp links outlive the tiles, and their lists led into the freed arrays; a rebuild has
    // to start from empty lists.
    for (SDRLGWARP* ptWarp = ptDrlgRoom->ptWarpFirst; ptWarp != nullptr; ptWarp = ptWarp->ptNext)
    {
        ptWarp->ptTilesFirst = nullptr;
        ptWarp->ptTilesSecond = nullptr;
    }
    if (bKeep)
    {
        ptDrlgRoom->dwFlags |= DRLGROOM_FLAG_RELEASED;
    }
}

void RoomTileFreeTiles(SDRLGROOM* ptDrlgRoom)
{
    // Tiles that a caller handed to a room of another type are not freed here, and the room keeps
    // its pointer to them.
    if (ptDrlgRoom->ptTiles != nullptr && sBuildsTiles(ptDrlgRoom))
    {
        sFreeTileRecords(ptDrlgRoom);
    }
}
