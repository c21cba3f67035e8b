// Room collision maps: building them from tiles, reading and writing cells,
// rectangles and footprints across room edges, and moving footprints. The
// line trace and the free-spot searches are in CollisionSearch.
#include "KaCommon/COLLISN/Collision.h"

#include <algorithm>
#include <span>

#include "KaCommon/COLLISN/CollisionCells.h"

namespace
{

// A tile covers 5 x 5 subtiles.
constexpr int32_t sgcTileSubtiles = 5;

// The mask bits that a tile record's flags give its whole block.
uint32_t sCollisionTileFlagBits(uint32_t dwFlags)
{
    // The three tests are independent, so a record with several flags collects several bits; with
    // 0x40 and 0x80 both set, the result holds COLLISION_WALL and COLLISION_MISSILE. Other flags
    // are ignored, and a record with none of the three gives 0.
    uint32_t dwBits = 0;
    if ((dwFlags & COLLISION_TILE_FLAG_2) != 0)
    {
        dwBits |= COLLISION_TILEFLAG2;
    }
    if ((dwFlags & COLLISION_TILE_FLAG_40) != 0)
    {
        dwBits |= COLLISION_WALL;
    }
    if ((dwFlags & COLLISION_TILE_FLAG_80) != 0)
    {
        dwBits |= COLLISION_MISSILE;
    }
    return dwBits;
}

// ORs (or clears) a tile's 25 mask bytes into the block whose top-left is
// (x, y), the block's first row taking the tile's last five bytes; then ORs
// dwBlockBits into all 25 cells. Cells outside the map are left alone.
void sCollisionApplyTileBlock(SCOLLISIONMAP* ptMap, int32_t nX, int32_t nY, HKACMPTILE hTile, bool bSet,
                              uint32_t dwBlockBits)
{
    // Without a tile handle there is no per-cell mask, but the loop still runs so that dwBlockBits
    // reaches the whole block.
    const uint8_t* pbMask = hTile != nullptr ? KaCMPGetTileCollisionMask(hTile) : nullptr;
    for (int32_t nRow = 0; nRow < sgcTileSubtiles; ++nRow)
    {
        // Mask rows are stored bottom row first relative to the map: nRow 0 reads bytes 20 to 24
        // and nRow 4 reads bytes 0 to 4. Columns are not mirrored.
        const int32_t nByteRow = sgcTileSubtiles - 1 - nRow;
        for (int32_t nColumn = 0; nColumn < sgcTileSubtiles; ++nColumn)
        {
            // Each cell is looked up on its own because a block can start inside the map and run
            // past its right or bottom edge; only the part inside is written.
            uint16_t* pwCell = CollisionMapCell(ptMap, nX + nColumn, nY + nRow);
            if (pwCell == nullptr)
            {
                continue;
            }
            // The work is done in 32 bits and narrowed on the store. A mask byte reaches only the
            // low 8 bits of the cell, so clearing a tile leaves the high 8 bits as they were.
            uint32_t dwCell = *pwCell;
            if (pbMask != nullptr)
            {
                const uint32_t dwByte = pbMask[nByteRow * sgcTileSubtiles + nColumn];
                dwCell = bSet ? dwCell | dwByte : dwCell & ~dwByte;
            }
            *pwCell = static_cast<uint16_t>(dwCell | dwBlockBits);
        }
    }
}

// The top-left subtile of a tile record of the room.
SCOLLISIONPOINT sCollisionTileOrigin(HROOM hOwner, const SDRLGTILE& tTile)
{
    // Tile positions in a record are relative to the room, so the room's tile origin is added
    // before scaling to subtiles. A record at tile 3 in a room that starts at tile 10 gives (3 +
    // 10) * 5 = 65.
    return SCOLLISIONPOINT{(tTile.nTileX + hOwner->tCoords.nTileX) * sgcTileSubtiles,
                           (tTile.nTileY + hOwner->tCoords.nTileY) * sgcTileSubtiles};
}

// Applies one tile list of the owner room to the map: every tile whose
// top-left subtile lies in it.
void sCollisionApplyTiles(SCOLLISIONMAP* ptMap, HROOM hOwner, std::span<const SDRLGTILE> tTiles)
{
    for (const SDRLGTILE& tTile : tTiles)
    {
        const SCOLLISIONPOINT tOrigin = sCollisionTileOrigin(hOwner, tTile);
        // The origin alone decides whether a tile counts for this map. A block that starts in a
        // neighbour and reaches into this map is skipped whole, not clipped.
        if (CollisionMapCell(ptMap, tOrigin.nX, tOrigin.nY) != nullptr)
        {
            sCollisionApplyTileBlock(ptMap, tOrigin.nX, tOrigin.nY, tTile.hTile, true,
                                     sCollisionTileFlagBits(tTile.dwFlags));
        }
    }
}

// Marks the map with the owner's floor, wall and shadow tiles in turn. All three passes only OR
// bits in, so the order of the lists doesn't change the result, and neither does applying the same
// room twice.
void sCollisionApplyRoomTiles(SCOLLISIONMAP* ptMap, HROOM hOwner)
{
    using PFNTILES = SDRLGTILE* (*)(HROOM, int32_t*);
    for (const PFNTILES pfnTiles :
         {&DungeonGetRoomFloorTiles, &DungeonGetRoomWallTiles, &DungeonGetRoomShadowTiles})
    {
        // The getter reports the list length through this variable; a null list or a count of 0 or
        // less is skipped before the count is cast to size_t.
        int32_t nTiles = 0;
        const SDRLGTILE* ptTiles = pfnTiles(hOwner, &nTiles);
        if (ptTiles != nullptr && nTiles > 0)
        {
            sCollisionApplyTiles(ptMap, hOwner, std::span(ptTiles, static_cast<size_t>(nTiles)));
        }
    }
}

// ---------------------------------------------------------------------------
// Footprint shapes
// ---------------------------------------------------------------------------

constexpr SCOLLISIONPOINT sgcCell[] = {{0, 0}};
// Offsets are relative to the centre of the footprint: the plus reaches one cell out along each
// axis, the square adds the four diagonals.
constexpr SCOLLISIONPOINT sgcPlus[] = {{0, 0}, {-1, 0}, {1, 0}, {0, -1}, {0, 1}};
constexpr SCOLLISIONPOINT sgcSquare[] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {0, 0},
                                         {1, 0},   {-1, 1}, {0, 1},  {1, 1}};

// The cells of a footprint, and the cells that also get an extra bit when it
// is stamped with a nonzero mask.
struct SCOLLISIONSHAPE
{
    // The spans only view the constant arrays above and own nothing, so any array given to a shape
    // must outlive it.
    std::span<const SCOLLISIONPOINT> tCells;
    std::span<const SCOLLISIONPOINT> tExtraCells;
    // ORed into or cleared from tExtraCells on top of the caller's mask; 0 for shapes that have no
    // extra cells.
    uint32_t dwExtra;
};

// Has no cells at all, so stamping it returns before any room is looked up.
constexpr SCOLLISIONSHAPE sgcNoShape{};
constexpr SCOLLISIONSHAPE sgcCellShape{sgcCell, {}, 0};
constexpr SCOLLISIONSHAPE sgcPlusShape{sgcPlus, {}, 0};
constexpr SCOLLISIONSHAPE sgcSquareShape{sgcSquare, {}, 0};

// Test shapes by size (0 to 3) and by pattern (0 to 5).
constexpr SCOLLISIONSHAPE sgcSizeShapes[] = {sgcCellShape, sgcCellShape, sgcPlusShape, sgcSquareShape};
// The index is the pattern code, so the order of the entries matters. Patterns 1 and 3 cover the
// same plus, and 2 and 4 the same square; within each pair only the extra bit differs. Pattern 5
// is the plus without an extra bit.
constexpr SCOLLISIONSHAPE sgcPatternShapes[] = {
    sgcCellShape,
    {sgcPlus, sgcCell, COLLISION_PATTERN12},
    {sgcSquare, sgcPlus, COLLISION_PATTERN12},
    {sgcPlus, sgcCell, COLLISION_PATTERN34},
    {sgcSquare, sgcPlus, COLLISION_PATTERN34},
    sgcPlusShape,
};

// The shape a code tests; null for an unknown code.
template <size_t N>
const SCOLLISIONSHAPE* sCollisionTestShape(const SCOLLISIONSHAPE (&atShapes)[N], int32_t nCode)
{
    // The sign is tested first, since a negative code cast to size_t would become a huge index. N
    // comes from the array itself, so adding an entry to a table extends the accepted codes.
    return nCode >= 0 && static_cast<size_t>(nCode) < N ? &atShapes[nCode] : nullptr;
}

// The shape a code stamps: code 0 and unknown codes stamp nothing.
template <size_t N>
const SCOLLISIONSHAPE& sCollisionStampShape(const SCOLLISIONSHAPE (&atShapes)[N], int32_t nCode)
{
    // Code 0 is where testing and stamping part: it tests the centre cell through
    // sCollisionTestShape but writes nothing here. The result is a reference to a constant, never
    // null.
    return nCode >= 1 && static_cast<size_t>(nCode) < N ? atShapes[nCode] : sgcNoShape;
}

// The centre of a footprint: its cells are read straight from the map of the
// room that holds the centre, and looked up from that room only across its
// edges (from the room passed when the centre lies outside).
struct SCOLLISIONCENTRE
{
    SCOLLISIONCENTRE(HROOM hRoom, int32_t nCentreX, int32_t nCentreY) : nX(nCentreX), nY(nCentreY)
    {
        // The room is resolved once per footprint, so cells in the centre's room need no further
        // room search.
        const HROOM hCentre = CollisionFindRoomAt(hRoom, nX, nY);
        hFrom = hCentre != nullptr ? hCentre : hRoom;
        ptMap = hCentre != nullptr ? hCentre->ptCollisionMap : nullptr;
    }
    uint16_t* Cell(const SCOLLISIONPOINT& tOffset) const
    {
        // The sum is taken in 64 bits because a centre at INT32_MAX with offset 1 would overflow a
        // 32-bit integer.
        const int64_t nCellX = int64_t{nX} + tOffset.nX;
        const int64_t nCellY = int64_t{nY} + tOffset.nY;
        uint16_t* pwCell = CollisionMapCell(ptMap, nCellX, nCellY);
        // A hit in the centre's map ends the lookup. A coordinate beyond 32 bits ends it too, with
        // null, because the cast below would turn it into a different position.
        if (pwCell != nullptr || nCellX < INT32_MIN || nCellX > INT32_MAX || nCellY < INT32_MIN ||
            nCellY > INT32_MAX)
        {
            return pwCell;
        }
        // The search starts from hFrom, so the neighbours considered are those of the room holding
        // the centre, which may differ from those of the room the caller passed.
        return CollisionFindCell(hFrom, static_cast<int32_t>(nCellX), static_cast<int32_t>(nCellY));
    }

    int32_t nX;
    int32_t nY;
    // Start of the lookups across an edge; stays null when the caller passed a null room, and then
    // every cell reads as outside.
    HROOM hFrom = nullptr;
    // Null when no room holds the centre; CollisionMapCell accepts that and Cell falls through to
    // the room search.
    SCOLLISIONMAP* ptMap = nullptr;
};

// The OR over the shape's cells of mask AND dwMask, COLLISION_OUTSIDE for
// each cell outside. Off-centre cells are looked up from the centre's room.
uint32_t sCollisionCheckShape(HROOM hRoom, int32_t nX, int32_t nY, const SCOLLISIONSHAPE& tShape,
                              uint32_t dwMask)
{
    const SCOLLISIONCENTRE tCentre(hRoom, nX, nY);
    uint32_t dwBits = 0;
    for (const SCOLLISIONPOINT& tCell : tShape.tCells)
    {
        const uint16_t* pwCell = tCentre.Cell(tCell);
        // COLLISION_OUTSIDE is added whole and is not filtered by dwMask, so a caller sees it even
        // if it did not ask for that bit. Cells inside contribute only their 16 stored bits.
        dwBits |= pwCell != nullptr ? *pwCell & dwMask & 0xFFFF : COLLISION_OUTSIDE;
    }
    return dwBits;
}

// ORs or clears dwMask over the shape's cells, and its extra bit over the
// extra cells when dwMask is not 0; cells outside are skipped.
void sCollisionStampShape(HROOM hRoom, int32_t nX, int32_t nY, const SCOLLISIONSHAPE& tShape, uint32_t dwMask,
                          bool bSet)
{
    if (tShape.tCells.empty())
    {
        return;
    }
    const SCOLLISIONCENTRE tCentre(hRoom, nX, nY);
    // One helper serves both cell lists, so the mask and the extra bit go through the same lookup
    // and the same set or clear.
    const auto sStamp = [&tCentre, bSet](std::span<const SCOLLISIONPOINT> tCells, uint32_t dwBits)
    {
        for (const SCOLLISIONPOINT& tCell : tCells)
        {
            CollisionChangeCell(tCentre.Cell(tCell), dwBits, bSet);
        }
    };
    sStamp(tShape.tCells, dwMask);
    // Pattern 2 with a nonzero mask writes the mask to 9 cells and COLLISION_PATTERN12 to the 5
    // cells of the plus. Resetting clears the extra bit in the same way, whatever mask set it. A
    // zero mask leaves the map unchanged.
    if (dwMask != 0)
    {
        sStamp(tShape.tExtraCells, tShape.dwExtra);
    }
}

// ---------------------------------------------------------------------------
// Rectangles
// ---------------------------------------------------------------------------

enum class ERECTOP
{
    // Selects what sCollisionRectPieces does with each cell: TEST gathers bits, SET and RESET
    // write them.
    TEST,
    SET,
    RESET,
};

// Reads or writes the inclusive rectangle from the room that holds its
// top-left cell: the part inside that room, then the piece right of it (full
// height) and the piece below it (the part's width), each from its own
// top-left cell. A piece that starts outside reads COLLISION_OUTSIDE and is
// not written.
uint32_t sCollisionRectPieces(HROOM hFrom, int64_t nLeft, int64_t nTop, int64_t nRight, int64_t nBottom,
                              uint32_t dwMask, ERECTOP eOp)
{
    // Recursive calls pass the room they just handled, so a rectangle can go on from neighbour to
    // neighbour beyond the near list of the first room.
    const HROOM hRoom = CollisionFindRoomAt(hFrom, static_cast<int32_t>(nLeft), static_cast<int32_t>(nTop));
    SCOLLISIONMAP* ptMap = hRoom != nullptr ? hRoom->ptCollisionMap : nullptr;
    // Covers a missing room, a room without a map and a map without cells. Nothing further right
    // or below is tried from this piece.
    if (ptMap == nullptr || CollisionMapCell(ptMap, nLeft, nTop) == nullptr)
    {
        return eOp == ERECTOP::TEST ? COLLISION_OUTSIDE : 0;
    }
    const SCOORDS& tCoords = ptMap->tCoords;
    const int64_t nRoomRight = static_cast<int64_t>(tCoords.nX) + tCoords.nSizeGameX - 1;
    const int64_t nRoomBottom = static_cast<int64_t>(tCoords.nY) + tCoords.nSizeGameY - 1;
    // Clips the rectangle to the room. With a room spanning x 0 to 39 and a rectangle from 38 to
    // 42, this part is 38 to 39 and the right piece starts at 40.
    const int64_t nPartRight = std::min(nRight, nRoomRight);
    const int64_t nPartBottom = std::min(nBottom, nRoomBottom);
    uint32_t dwBits = 0;
    for (int64_t nY = nTop; nY <= nPartBottom; ++nY)
    {
        // One lookup per row is enough: cells of a row are adjacent, and nPartRight keeps the
        // pointer inside the row. The first cell was already found to be in the map and the rows
        // stop at nPartBottom, so the pointer isn't null.
        uint16_t* pwCell = CollisionMapCell(ptMap, nLeft, nY);
        for (int64_t nX = nLeft; nX <= nPartRight; ++nX, ++pwCell)
        {
            if (eOp == ERECTOP::TEST)
            {
                dwBits |= *pwCell & dwMask & 0xFFFF;
            }
            else
            {
                CollisionChangeCell(pwCell, dwMask, eOp == ERECTOP::SET);
            }
        }
    }
    // The right piece takes the full height, including the corner below and to the right. Its left
    // edge lies beyond nLeft, so each recursion gets a narrower rectangle and the recursion ends.
    if (nRight > nRoomRight)
    {
        dwBits |= sCollisionRectPieces(hRoom, nRoomRight + 1, nTop, nRight, nBottom, dwMask, eOp);
    }
    if (nBottom > nRoomBottom)
    {
        // The width stops at nPartRight because the right piece already covers the corner; using
        // nRight here would visit those cells twice.
        dwBits |= sCollisionRectPieces(hRoom, nLeft, nRoomBottom + 1, nPartRight, nBottom, dwMask, eOp);
    }
    return dwBits;
}

// Sets or resets over a rectangle: 1 x 1 is the cell, a side below 1 nothing.
void sCollisionChangeRect(HROOM hRoom, int32_t nX, int32_t nY, int32_t nWidth, int32_t nHeight,
                          uint32_t dwMask, bool bSet)
{
    if (nWidth < 1 || nHeight < 1)
    {
        return;
    }
    // Centres the rectangle on (nX, nY). Width 3 at x 10 covers 9 to 11; an even width reaches one
    // cell further left, so width 4 covers 8 to 11. Height works the same way. 64 bits keep the
    // subtraction from overflowing.
    const int64_t nLeft = static_cast<int64_t>(nX) - nWidth / 2;
    const int64_t nTop = static_cast<int64_t>(nY) - nHeight / 2;
    if (nLeft < INT32_MIN || nTop < INT32_MIN)
    {
        return; // starts outside any room
    }
    sCollisionRectPieces(hRoom, nLeft, nTop, nLeft + nWidth - 1, nTop + nHeight - 1, dwMask,
                         bSet ? ERECTOP::SET : ERECTOP::RESET);
}

} // namespace

// ---------------------------------------------------------------------------
// Cells (shared with CollisionSearch)
// ---------------------------------------------------------------------------

uint16_t* CollisionMapCell(SCOLLISIONMAP* ptMap, int64_t nX, int64_t nY)
{
    // pwMasks is null for a room with no area, so such a map has no cells.
    if (ptMap == nullptr || ptMap->pwMasks == nullptr)
    {
        return nullptr;
    }
    const SCOORDS& tCoords = ptMap->tCoords;
    // Coordinates come in as world subtiles and are made relative to the map's corner in 64 bits,
    // so that distant values can't wrap round into the valid range.
    const int64_t nColumn = nX - tCoords.nX;
    const int64_t nRow = nY - tCoords.nY;
    // The far edges are exclusive: with a size of 40, columns 0 to 39 are valid.
    if (nColumn < 0 || nRow < 0 || nColumn >= tCoords.nSizeGameX || nRow >= tCoords.nSizeGameY)
    {
        return nullptr;
    }
    // Cells are stored row by row. In a map at (100, 200) that is 40 wide, cell (103, 202) is at 2
    // * 40 + 3 = 83.
    return &ptMap->pwMasks[nRow * tCoords.nSizeGameX + nColumn];
}

// Looks in the given room and its near rooms and returns a pointer into the holder's map. The
// pointer is valid only while that map exists; null means no room holds the point or the holder
// has no map.
uint16_t* CollisionFindCell(HROOM hRoom, int32_t nX, int32_t nY)
{
    const HROOM hHolder = CollisionFindRoomAt(hRoom, nX, nY);
    return hHolder != nullptr ? CollisionMapCell(hHolder->ptCollisionMap, nX, nY) : nullptr;
}

void CollisionChangeCell(uint16_t* pwCell, uint32_t dwMask, bool bSet)
{
    // Null is accepted so that callers can pass a lookup result straight in; writes outside the
    // rooms then do nothing. Mask bits above the low 16 are lost in the cast.
    if (pwCell != nullptr)
    {
        *pwCell = static_cast<uint16_t>(bSet ? *pwCell | dwMask : *pwCell & ~dwMask);
    }
}

// ---------------------------------------------------------------------------
// Building
// ---------------------------------------------------------------------------

void CollisionAllocRoomCollision(HPALUPOOL hPool, HROOM hRoom)
{
    SROOM* ptRoom = hRoom;
    PALU_ASSERT(ptRoom);
    const SCOORDS& tCoords = ptRoom->tCoords;
    // A width or height of 0 or less gives no cells, which also keeps a negative size from
    // becoming a huge allocation.
    const size_t nCells =
        tCoords.nSizeGameX > 0 && tCoords.nSizeGameY > 0
            ? static_cast<size_t>(tCoords.nSizeGameX) * static_cast<size_t>(tCoords.nSizeGameY)
            : 0;
    // Header and masks in one zero-filled block.
    auto* ptMap = static_cast<SCOLLISIONMAP*>(
        PaluAllocPoolMemory(hPool, sizeof(SCOLLISIONMAP) + nCells * sizeof(uint16_t), __FILE__, __LINE__));
    PALU_ASSERT(ptMap);
    // The map keeps its own copy of the coordinates, which CollisionMapCell reads. This and
    // pwMasks must be filled in before any tile is applied, or the tiles would find no cell.
    ptMap->tCoords = tCoords;
    // The masks follow the header directly, so they share its lifetime and must not be freed on
    // their own.
    ptMap->pwMasks = nCells > 0 ? reinterpret_cast<uint16_t*>(ptMap + 1) : nullptr;
    ptRoom->ptCollisionMap = ptMap;

    // Tiles of near rooms whose top-left subtile lies here mark this map too.
    bool bSelfNear = false;
    // Finds out whether the room's near list names the room itself, because the loop below would
    // then apply its tiles anyway.
    for (int32_t nNear = 0; nNear < ptRoom->nRoomsNear; ++nNear)
    {
        bSelfNear = bSelfNear || ptRoom->pptRoomsNear[nNear] == ptRoom;
    }
    if (!bSelfNear)
    {
        sCollisionApplyRoomTiles(ptMap, ptRoom);
    }
    // Only the tile lists of the near rooms are read, not their collision maps, so those need not
    // exist yet. Tiles of a near room that start outside this map are filtered out by origin.
    for (int32_t nNear = 0; nNear < ptRoom->nRoomsNear; ++nNear)
    {
        if (ptRoom->pptRoomsNear[nNear] != nullptr)
        {
            sCollisionApplyRoomTiles(ptMap, ptRoom->pptRoomsNear[nNear]);
        }
    }
}

void CollisionFreeRoomCollision(HPALUPOOL hPool, HROOM hRoom)
{
    SROOM* ptRoom = hRoom;
    PALU_ASSERT(ptRoom);
    if (ptRoom->ptCollisionMap != nullptr)
    {
        // Frees header and masks together, since they are one block. The pool should be the one
        // used for the allocation.
        PaluFreePoolMemory(hPool, ptRoom->ptCollisionMap, __FILE__, __LINE__);
        // With the pointer cleared, a second call does nothing and later lookups in this room
        // return null rather than freed memory.
        ptRoom->ptCollisionMap = nullptr;
    }
}

// Swaps the mask bytes of one tile in the collision map. The tile record is read for its position
// and old tile but isn't changed, so a caller that also updates hTile must do so after this call,
// or the old mask can't be cleared.
void CollisionReplaceTileMask(HROOM hRoom, const SDRLGTILE* ptTile, HKACMPTILE hNewTile)
{
    if (hRoom == nullptr || ptTile == nullptr)
    {
        return;
    }
    const SCOLLISIONPOINT tOrigin = sCollisionTileOrigin(hRoom, *ptTile);
    // The tile's first subtile may lie in a near room, so the map to change is that of the room
    // holding it, not necessarily hRoom's.
    const HROOM hHolder = CollisionFindRoomAt(hRoom, tOrigin.nX, tOrigin.nY);
    SCOLLISIONMAP* ptMap = hHolder != nullptr ? hHolder->ptCollisionMap : nullptr;
    if (CollisionMapCell(ptMap, tOrigin.nX, tOrigin.nY) == nullptr)
    {
        return;
    }
    // The old mask must go before the new one is set. If a cell had 0x05 and the new tile gives
    // 0x04, this order leaves 0x04; the reverse would clear the shared bit and leave 0.
    if (ptTile->hTile != nullptr)
    {
        sCollisionApplyTileBlock(ptMap, tOrigin.nX, tOrigin.nY, ptTile->hTile, false, 0);
    }
    if (hNewTile != nullptr)
    {
        // The block bits are 0 in both calls, so the record's flags aren't applied again here.
        sCollisionApplyTileBlock(ptMap, tOrigin.nX, tOrigin.nY, hNewTile, true, 0);
    }
}

// ---------------------------------------------------------------------------
// Points
// ---------------------------------------------------------------------------

HROOM CollisionFindRoomAt(HROOM hRoom, int32_t nX, int32_t nY)
{
    if (hRoom == nullptr)
    {
        return nullptr;
    }
    // The room passed is tried before its neighbours, so points within it cost a single test.
    if (DungeonTestCoordsContain(&hRoom->tCoords, nX, nY))
    {
        return hRoom;
    }
    // Goes one level deep: neighbours of neighbours aren't searched. The first match in list order
    // wins, and null entries are skipped.
    for (int32_t nRoom = 0; nRoom < hRoom->nRoomsNear; ++nRoom)
    {
        const HROOM hNear = hRoom->pptRoomsNear[nRoom];
        if (hNear != nullptr && DungeonTestCoordsContain(&hNear->tCoords, nX, nY))
        {
            return hNear;
        }
    }
    return nullptr;
}

uint32_t CollisionCheckMask(HROOM hRoom, int32_t nX, int32_t nY, uint32_t dwMask)
{
    const uint16_t* pwCell = CollisionFindCell(hRoom, nX, nY);
    // Returns the matching bits themselves, not a yes or no. COLLISION_OUTSIDE comes back
    // regardless of dwMask.
    return pwCell != nullptr ? *pwCell & dwMask & 0xFFFF : COLLISION_OUTSIDE;
}

void CollisionSetMask(HROOM hRoom, int32_t nX, int32_t nY, uint32_t dwMask)
{
    // A point that no room holds gives a null cell, and the call then has no effect.
    CollisionChangeCell(CollisionFindCell(hRoom, nX, nY), dwMask, true);
}

void CollisionResetMask(HROOM hRoom, int32_t nX, int32_t nY, uint32_t dwMask)
{
    CollisionChangeCell(CollisionFindCell(hRoom, nX, nY), dwMask, false);
}

// ---------------------------------------------------------------------------
// Rectangles
// ---------------------------------------------------------------------------

uint32_t CollisionCheckMaskInRect(HROOM hRoom, int32_t nX, int32_t nY, int32_t nWidth, int32_t nHeight,
                                  uint32_t dwMask)
{
    // Also takes sides of 0 or less: a 0 x 0 test reads the centre cell, whereas setting or
    // resetting 0 x 0 writes nothing.
    if (nWidth <= 1 && nHeight <= 1)
    {
        return CollisionCheckMask(hRoom, nX, nY, dwMask);
    }
    // Reached only when one side is above 1 and the other below 1, such as 5 x 0.
    if (nWidth < 1 || nHeight < 1)
    {
        return COLLISION_OUTSIDE;
    }
    const int64_t nLeft = static_cast<int64_t>(nX) - nWidth / 2;
    const int64_t nTop = static_cast<int64_t>(nY) - nHeight / 2;
    // The left and top edges are cast to 32 bits for the room search, so smaller values are
    // answered as outside here.
    if (nLeft < INT32_MIN || nTop < INT32_MIN)
    {
        return COLLISION_OUTSIDE;
    }
    return sCollisionRectPieces(hRoom, nLeft, nTop, nLeft + nWidth - 1, nTop + nHeight - 1, dwMask,
                                ERECTOP::TEST);
}

void CollisionSetMaskInRect(HROOM hRoom, int32_t nX, int32_t nY, int32_t nWidth, int32_t nHeight,
                            uint32_t dwMask)
{
    sCollisionChangeRect(hRoom, nX, nY, nWidth, nHeight, dwMask, true);
}

void CollisionResetMaskInRect(HROOM hRoom, int32_t nX, int32_t nY, int32_t nWidth, int32_t nHeight,
                              uint32_t dwMask)
{
    sCollisionChangeRect(hRoom, nX, nY, nWidth, nHeight, dwMask, false);
}

// ---------------------------------------------------------------------------
// Footprints by size and by pattern
// ---------------------------------------------------------------------------

bool CollisionIsKnownSize(int32_t nSize)
{
    // Accepts 0 to 3. Size 0 counts as known although stamping it writes nothing.
    return sCollisionTestShape(sgcSizeShapes, nSize) != nullptr;
}

uint32_t CollisionCheckMaskWithSize(HROOM hRoom, int32_t nX, int32_t nY, int32_t nSize, uint32_t dwMask)
{
    const SCOLLISIONSHAPE* ptShape = sCollisionTestShape(sgcSizeShapes, nSize);
    // An unknown size is answered with COLLISION_INVALID without touching a map; size 0 and size 1
    // both test just the centre cell.
    return ptShape != nullptr ? sCollisionCheckShape(hRoom, nX, nY, *ptShape, dwMask) : COLLISION_INVALID;
}

uint32_t CollisionCheckMaskWithPattern(HROOM hRoom, int32_t nX, int32_t nY, int32_t nPattern, uint32_t dwMask)
{
    // The extra bit of a pattern plays no part in testing; only the cells under dwMask count, so
    // patterns 1, 3 and 5 give the same answer here.
    const SCOLLISIONSHAPE* ptShape = sCollisionTestShape(sgcPatternShapes, nPattern);
    return ptShape != nullptr ? sCollisionCheckShape(hRoom, nX, nY, *ptShape, dwMask) : COLLISION_INVALID;
}

// Nonzero means blocked, but the value differs by pattern: pattern 0 returns the bits found, or
// COLLISION_OUTSIDE, while the others return just 1 or 0.
uint32_t CollisionIsBlockedWithPattern(HROOM hRoom, int32_t nX, int32_t nY, int32_t nPattern, uint32_t dwMask)
{
    if (nPattern == 0)
    {
        return CollisionCheckMask(hRoom, nX, nY, dwMask);
    }
    const SCOLLISIONSHAPE* ptShape = sCollisionTestShape(sgcPatternShapes, nPattern);
    if (ptShape == nullptr)
    {
        // An unknown pattern counts as blocked, so a move that relies on this test is refused.
        return 1;
    }
    const SCOLLISIONCENTRE tCentre(hRoom, nX, nY);
    for (const SCOLLISIONPOINT& tCell : ptShape->tCells)
    {
        const uint16_t* pwCell = tCentre.Cell(tCell);
        // The first bad cell settles the answer. A cell outside the rooms blocks even when dwMask
        // is 0.
        if (pwCell == nullptr || (*pwCell & dwMask) != 0)
        {
            return 1;
        }
    }
    return 0;
}

void CollisionSetMaskWithSize(HROOM hRoom, int32_t nX, int32_t nY, int32_t nSize, uint32_t dwMask)
{
    // Sizes have no extra cells, so this writes only dwMask; size 0 and unknown sizes write
    // nothing.
    sCollisionStampShape(hRoom, nX, nY, sCollisionStampShape(sgcSizeShapes, nSize), dwMask, true);
}

void CollisionResetMaskWithSize(HROOM hRoom, int32_t nX, int32_t nY, int32_t nSize, uint32_t dwMask)
{
    sCollisionStampShape(hRoom, nX, nY, sCollisionStampShape(sgcSizeShapes, nSize), dwMask, false);
}

void CollisionSetMaskWithPattern(HROOM hRoom, int32_t nX, int32_t nY, int32_t nPattern, uint32_t dwMask)
{
    // Besides dwMask, patterns 1 to 4 set their extra bit on the inner cells, so the matching
    // reset must use the same pattern to remove it.
    sCollisionStampShape(hRoom, nX, nY, sCollisionStampShape(sgcPatternShapes, nPattern), dwMask, true);
}

void CollisionResetMaskWithPattern(HROOM hRoom, int32_t nX, int32_t nY, int32_t nPattern, uint32_t dwMask)
{
    sCollisionStampShape(hRoom, nX, nY, sCollisionStampShape(sgcPatternShapes, nPattern), dwMask, false);
}

// ---------------------------------------------------------------------------
// Moving footprints
// ---------------------------------------------------------------------------

uint32_t CollisionTryMoveWithSize(HROOM hRoom, int32_t nXOld, int32_t nYOld, int32_t nXNew, int32_t nYNew,
                                  int32_t nSize, uint32_t dwOwnMask, uint32_t dwBlockMask)
{
    // Checked before anything is cleared, so an unknown size leaves the map as it was.
    if (sCollisionTestShape(sgcSizeShapes, nSize) == nullptr)
    {
        return COLLISION_INVALID;
    }
    // The unit's own bits are lifted before the test because old and new footprints can overlap. A
    // plus moving from (10, 10) to (11, 10) covers both of those cells before and after, and would
    // otherwise meet itself if dwBlockMask includes its own bits.
    CollisionResetMaskWithSize(hRoom, nXOld, nYOld, nSize, dwOwnMask);
    const uint32_t dwBits = CollisionCheckMaskWithSize(hRoom, nXNew, nYNew, nSize, dwBlockMask);
    // Only walls and missile walls stop this move; units and the rest do not.
    const bool bStopped = (dwBits & (COLLISION_WALL | COLLISION_MISSILE)) != 0;
    // The footprint is put back in either case, at the old place when stopped. A wall stops the
    // move only if dwBlockMask asks for its bit, since dwBits holds nothing else from the cells.
    CollisionSetMaskWithSize(hRoom, bStopped ? nXOld : nXNew, bStopped ? nYOld : nYNew, nSize, dwOwnMask);
    // A nonzero result doesn't by itself mean the move failed: other bits are reported although
    // the footprint has moved. Callers need to test the two wall bits to tell.
    return dwBits;
}

uint32_t CollisionTryMoveWithPattern(HROOM hRoom, int32_t nXOld, int32_t nYOld, int32_t nXNew, int32_t nYNew,
                                     int32_t nPattern, uint32_t dwOwnMask, uint32_t dwBlockMask)
{
    CollisionResetMaskWithPattern(hRoom, nXOld, nYOld, nPattern, dwOwnMask);
    const uint32_t dwBits = CollisionCheckMaskWithPattern(hRoom, nXNew, nYNew, nPattern, dwBlockMask);
    // Stricter than the move by size: any bit found stops it, so here a result of 0 means the
    // footprint moved.
    const bool bStopped = dwBits != 0;
    // Stamping with the same pattern also restores the extra bit that the reset above removed.
    CollisionSetMaskWithPattern(hRoom, bStopped ? nXOld : nXNew, bStopped ? nYOld : nYNew, nPattern,
                                dwOwnMask);
    return dwBits;
}

void CollisionMoveWithPattern(HROOM hRoomOld, int32_t nXOld, int32_t nYOld, HROOM hRoomNew, int32_t nXNew,
                              int32_t nYNew, int32_t nPattern, uint32_t dwMask)
{
    // Without an old room nothing happens at all; the footprint isn't stamped at the new place
    // either.
    if (hRoomOld == nullptr)
    {
        return;
    }
    // Clearing comes first, since the footprints may share cells; clearing last would cut a hole
    // in the new one.
    CollisionResetMaskWithPattern(hRoomOld, nXOld, nYOld, nPattern, dwMask);
    CollisionSetMaskWithPattern(hRoomNew, nXNew, nYNew, nPattern, dwMask);
}

uint32_t CollisionMoveWithSize(HROOM hRoomOld, int32_t nXOld, int32_t nYOld, HROOM hRoomNew, int32_t nXNew,
                               int32_t nYNew, int32_t nSize, uint32_t dwOwnMask, uint32_t dwBlockMask)
{
    if (sCollisionTestShape(sgcSizeShapes, nSize) == nullptr)
    {
        return COLLISION_INVALID;
    }
    CollisionResetMaskWithSize(hRoomOld, nXOld, nYOld, nSize, dwOwnMask);
    // Tested between the reset and the set, so the result shows what else is there and not the
    // unit's own bits. It is only a report: the footprint moves whatever is found.
    const uint32_t dwBits = CollisionCheckMaskWithSize(hRoomNew, nXNew, nYNew, nSize, dwBlockMask);
    CollisionSetMaskWithSize(hRoomNew, nXNew, nYNew, nSize, dwOwnMask);
    return dwBits;
}

uint32_t CollisionForceMoveWithSize(HROOM hRoomOld, int32_t nXOld, int32_t nYOld, HROOM hRoomNew,
                                    int32_t nXNew, int32_t nYNew, int32_t nSize, uint32_t dwOwnMask)
{
    // No test is made, so the result is 0 even for an unknown size, for which neither call writes
    // anything.
    CollisionResetMaskWithSize(hRoomOld, nXOld, nYOld, nSize, dwOwnMask);
    CollisionSetMaskWithSize(hRoomNew, nXNew, nYNew, nSize, dwOwnMask);
    return 0;
}

uint32_t CollisionTryMoveWithPatternToRoom(HROOM hRoomOld, int32_t nXOld, int32_t nYOld, HROOM hRoomNew,
                                           int32_t nXNew, int32_t nYNew, int32_t nPattern, uint32_t dwOwnMask,
                                           uint32_t dwBlockMask)
{
    // The old footprint has to be lifted before the test, as the two may overlap across a room
    // edge; each way out below must therefore stamp it again.
    CollisionResetMaskWithPattern(hRoomOld, nXOld, nYOld, nPattern, dwOwnMask);
    const uint32_t dwBlocked = CollisionIsBlockedWithPattern(hRoomNew, nXNew, nYNew, nPattern, dwBlockMask);
    if (dwBlocked == 0)
    {
        CollisionSetMaskWithPattern(hRoomNew, nXNew, nYNew, nPattern, dwOwnMask);
        return 0;
    }
    // Restores the footprint through the old room, with the same pattern and mask, so a refused
    // move leaves it where it was.
    CollisionSetMaskWithPattern(hRoomOld, nXOld, nYOld, nPattern, dwOwnMask);
    return dwBlocked;
}

int32_t CommonReturnZero(int32_t /*nValue*/)
{
    // The argument is ignored.
    return 0;
}
