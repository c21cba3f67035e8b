// Animated tiles: counting their frames before the tile arrays exist, making
// the hidden frame tiles, and stepping and synchronising the frame shown.
#include "KaCommon/DRLG/DrlgAnim.h"

#include <algorithm>
#include <array>

#include "KaCommon/DRLG/DrlgGrid.h"
#include "KaCommon/DRLG/DrlgRoom.h"
#include "KaCommon/DRLG/DrlgTile.h"
#include "Platform/KaCMP/KaCMP.h"

namespace
{

// Cell word bits: the cell has a wall, a floor, a shadow; its style and
// sequence.
constexpr uint32_t sgcCellWall = 0x1;
constexpr uint32_t sgcCellFloor = 0x2;
constexpr uint32_t sgcCellShadow = 0x08000000;
constexpr int sgcCellStyleShift = 20;
constexpr uint32_t sgcCellStyleMask = 0x3F;
constexpr int sgcCellSequenceShift = 8;
constexpr uint32_t sgcCellSequenceMask = 0xFF;
// Three bits of layer number, counted from 1; 0 means the tile carries no layer.
constexpr uint32_t sgcTileLayerMask = 0x7;
// Tiles the tile library answers for one style and sequence.
constexpr int sgcMaxFoundTiles = 40;
constexpr int sgcWarningSize = 128;

using TILEFOUND = std::array<HKACMPTILE, sgcMaxFoundTiles>;

// Style sits in bits 20 to 25, so the mask drops the shadow bit 27 above it: cell 0x08500300 gives
// style 5, and sequence 3 from bits 8 to 15.
int32_t sDrlgCellStyle(uint32_t dwCell)
{
    return static_cast<int32_t>((dwCell >> sgcCellStyleShift) & sgcCellStyleMask);
}

int32_t sDrlgCellSequence(uint32_t dwCell)
{
    return static_cast<int32_t>((dwCell >> sgcCellSequenceShift) & sgcCellSequenceMask);
}

// The room's tiles of the cell's style and sequence for the orientation.
int sDrlgFindCellTiles(const SDRLGROOM* ptDrlgRoom, int32_t nOrientation, uint32_t dwCell, TILEFOUND* ptFound)
{
    // Counting and building both look tiles up through here with the same limit of 40, which keeps
    // the counted extra frames in step with the frames later made.
    return KaCMPFindTiles(&ptDrlgRoom->tTileLibrary, nOrientation, sDrlgCellStyle(dwCell),
                          sDrlgCellSequence(dwCell), ptFound->data(), sgcMaxFoundTiles);
}

// A null handle counts as not animated, so callers may pass a tile's handle unchecked.
bool sDrlgIsAnimated(HKACMPTILE hTile)
{
    return hTile != nullptr && (KaCMPGetTileFlags(hTile) & KACMP_TILE_FLAG_ANIMATED) != 0;
}

// The first found tile of the rarity; a missing one is reported and the
// first tile found stands in.
HKACMPTILE sDrlgFrameTile(const TILEFOUND& tFound, int nFound, int32_t nRarity, uint32_t dwCell)
{
    // A tile's rarity is its frame number here, so the order in which the library returned the
    // tiles does not matter.
    for (int nTile = 0; nTile < nFound; ++nTile)
    {
        if (KaCMPGetTileRarity(tFound[static_cast<size_t>(nTile)]) == nRarity)
        {
            return tFound[static_cast<size_t>(nTile)];
        }
    }
    char szWarning[sgcWarningSize];
    if (nRarity == 0)
    {
        PaluFormatString(szWarning, sizeof(szWarning),
                         "Animating tiles missing Rarity 0 Tile - Style %d Seq %d", sDrlgCellStyle(dwCell),
                         sDrlgCellSequence(dwCell));
    }
    else
    {
        PaluFormatString(szWarning, sizeof(szWarning),
                         "Animating tiles missing Rarity %d Tile - Style %d Seq %d", nRarity,
                         sDrlgCellStyle(dwCell), sDrlgCellSequence(dwCell));
    }
    PaluAssertWarn(szWarning, __FILE__, __LINE__);
    // Needs at least one found tile; sDrlgAnimateTile returns early when there is none.
    return tFound[0];
}

// One tile list of a room: its array, used count and capacity, and the grids
// its tiles' cells are read from.
struct SANIMLIST
{
    SDRLGTILE* ptArray;
    // Points at the count in the room's tile record, so frames added through the list are counted
    // there at once.
    int32_t* pnUsed;
    // Total the array can hold, with the extra frames DrlgCountAnimatedTiles added.
    int32_t nCapacity;
    const SDRLGGRID* ptGrids;
    int32_t nGrids;
    bool bShadows; // shadow tiles carry no layer: they read the first grid
};

// The cell word under the tile in the grid of its layer; false (reported) when
// the layer has no grid.
bool sDrlgTileCell(const SANIMLIST& tList, const SDRLGTILE& tTile, uint32_t* pdwCell)
{
    // Layer 1 reads grid 0. Layer 0 becomes -1 and is caught by the range check below.
    const int32_t nGrid =
        tList.bShadows ? 0
                       : static_cast<int32_t>((tTile.dwFlags >> DRLGTILE_LAYER_SHIFT) & sgcTileLayerMask) - 1;
    if (tList.ptGrids == nullptr || nGrid < 0 || nGrid >= tList.nGrids)
    {
        PaluAssertWarn("nGrid < nGrids", __FILE__, __LINE__);
        return false;
    }
    *pdwCell = static_cast<uint32_t>(DrlgGridGetCell(&tList.ptGrids[nGrid], tTile.nTileX, tTile.nTileY));
    return true;
}

// Gives one animated tile its frames; the tile itself becomes frame 0.
void sDrlgAnimateTile(SDRLGROOM* ptDrlgRoom, HPALUPOOL hPool, int32_t nRate, const SANIMLIST& tList,
                      SDRLGTILE* ptTile)
{
    uint32_t dwCell = 0;
    if (!sDrlgTileCell(tList, *ptTile, &dwCell))
    {
        return;
    }
    TILEFOUND tFound{};
    const int nFound = sDrlgFindCellTiles(ptDrlgRoom, ptTile->nOrientation, dwCell, &tFound);
    // Nothing has been allocated or linked yet, so the tile simply stays as it was built.
    if (nFound <= 0)
    {
        return;
    }
    // The record and its frame array are two separate blocks of the drlg's pool;
    // DrlgFreeAnimatedTiles must be given that same pool.
    auto* ptAnim =
        static_cast<SDRLGANIMTILE*>(PaluAllocPoolMemory(hPool, sizeof(SDRLGANIMTILE), __FILE__, __LINE__));
    auto* pptFrames = static_cast<SDRLGTILE**>(
        PaluAllocPoolMemory(hPool, sizeof(SDRLGTILE*) * static_cast<size_t>(nFound), __FILE__, __LINE__));
    PALU_ASSERT(ptAnim);
    PALU_ASSERT(pptFrames);
    ptAnim->pptFrames = pptFrames;
    ptAnim->nRate = nRate;
    // New records go in at the head, so the list runs in reverse order of building and its head is
    // the record built last.
    ptAnim->ptNext = ptDrlgRoom->ptTiles->ptAnimatedFirst;
    ptDrlgRoom->ptTiles->ptAnimatedFirst = ptAnim;

    // The cell's own tile may have been built from another rarity; it is switched to rarity 0 and
    // is not hidden here, so the animation opens on frame 0.
    ptTile->hTile = sDrlgFrameTile(tFound, nFound, 0, dwCell);
    pptFrames[0] = ptTile;
    // The frame count rises after each pointer is stored, so an early return below leaves a record
    // whose nFrames covers filled entries alone.
    ptAnim->nFrames = 1;
    // Four found tiles add records for frames 1, 2 and 3: the nFound - 1 that the counting pass
    // reserved.
    for (int32_t nFrame = 1; nFrame < nFound; ++nFrame)
    {
        if (*tList.pnUsed >= tList.nCapacity)
        {
            // More frames than were counted: the animation stops short.
            PaluAssertWarn("nUsed < nCapacity", __FILE__, __LINE__);
            return;
        }
        const HKACMPTILE hFrame = sDrlgFrameTile(tFound, nFound, nFrame, dwCell);
        // Frames are appended behind the built tiles of the same array. The record keeps raw
        // pointers into it, so the array must not move while the animation exists.
        SDRLGTILE* ptFrame = &tList.ptArray[(*tList.pnUsed)++];
        *ptFrame = *ptTile;
        // The copy also took over the source tile's link; without clearing it the frame would lead
        // into that tile's chain.
        ptFrame->ptNext = nullptr;
        ptFrame->hTile = hFrame;
        // These two flags describe the library tile, so the values copied from frame 0 are cleared
        // and set again from this frame's own tile.
        ptFrame->dwFlags &= ~(DRLGTILE_FLAG_LIBRARY0 | DRLGTILE_FLAG_LIBRARY2);
        const uint32_t dwLibraryFlags = KaCMPGetTileFlags(hFrame);
        ptFrame->dwFlags |= ((dwLibraryFlags & 0x1) != 0 ? DRLGTILE_FLAG_LIBRARY0 : 0) |
                            ((dwLibraryFlags & 0x4) != 0 ? DRLGTILE_FLAG_LIBRARY2 : 0) | DRLGTILE_FLAG_HIDDEN;
        pptFrames[nFrame] = ptFrame;
        ptAnim->nFrames = nFrame + 1;
    }
}

// The frame a counter shows, for any counter value.
int32_t sDrlgFrameOf(const SDRLGANIMTILE* ptAnim)
{
    // Counter 640 shows frame 2 (640 >> 8). A counter outside the frames falls back to frame 0, so
    // the result can index pptFrames whenever nFrames is above 0.
    const int32_t nFrame = ptAnim->nCounter >> DRLGANIM_FRAME_SHIFT;
    return nFrame >= 0 && nFrame < ptAnim->nFrames ? nFrame : 0;
}

// The counter brought into the frames the record has.
int32_t sDrlgWrapCounter(int64_t nCounter, int32_t nFrames)
{
    // Three frames span 768: a counter of 720 stepped by 80 gives 800 and wraps to 32, frame 0,
    // keeping the remainder. A negative one comes back from the end: -80 becomes 688, frame 2.
    // nFrames must not be 0, as the span is a divisor; the 64-bit sum keeps a large counter plus
    // rate from overflowing.
    const int64_t nSpan = static_cast<int64_t>(nFrames) << DRLGANIM_FRAME_SHIFT;
    const int64_t nWrapped = nCounter % nSpan;
    return static_cast<int32_t>(nWrapped < 0 ? nWrapped + nSpan : nWrapped);
}

void sDrlgClipToGrid(const SDRLGGRID* ptGrid, int32_t* pnColumns, int32_t* pnRows)
{
    // A grid without cells counts as 0 by 0, which leaves the caller's loops nothing to read.
    const int32_t nWidth = ptGrid->pnCells != nullptr ? ptGrid->nWidth : 0;
    const int32_t nHeight = ptGrid->pnCells != nullptr ? ptGrid->nHeight : 0;
    if (*pnColumns > nWidth || *pnRows > nHeight)
    {
        PaluAssertWarn("the grid holds the room's cells", __FILE__, __LINE__);
        *pnColumns = std::min(*pnColumns, nWidth);
        *pnRows = std::min(*pnRows, nHeight);
    }
}

// Null for a missing room, one not marked animated or one without tiles, so callers can loop over
// the result without checks of their own.
SDRLGANIMTILE* sDrlgRoomAnimations(const SDRLGROOM* ptDrlgRoom)
{
    if (ptDrlgRoom == nullptr || (ptDrlgRoom->dwFlags & DRLGROOM_FLAG_ANIMATED) == 0 ||
        ptDrlgRoom->ptTiles == nullptr)
    {
        return nullptr;
    }
    return ptDrlgRoom->ptTiles->ptAnimatedFirst;
}

} // namespace

void DrlgCountAnimatedTiles(SDRLGROOM* ptDrlgRoom, const SDRLGGRID* ptCells, const SDRLGGRID* ptOrientations,
                            int32_t nOrientation, BOOL bNoExtraColumn, BOOL bNoExtraRow)
{
    PALU_ASSERT(ptDrlgRoom);
    PALU_ASSERT(ptDrlgRoom->ptTiles);
    PALU_ASSERT(ptCells);
    SDRLGTILES* ptTiles = ptDrlgRoom->ptTiles;
    // A room 8 tiles wide covers 9 columns unless the extra one is refused.
    int32_t nColumns = ptDrlgRoom->tTileRect.nWidth + (bNoExtraColumn ? 0 : 1);
    int32_t nRows = ptDrlgRoom->tTileRect.nHeight + (bNoExtraRow ? 0 : 1);
    // Only the cells the grids hold are read.
    sDrlgClipToGrid(ptCells, &nColumns, &nRows);
    if (ptOrientations != nullptr)
    {
        // Clipping can only shrink the area, so after both calls each remaining cell exists in
        // both grids.
        sDrlgClipToGrid(ptOrientations, &nColumns, &nRows);
    }
    for (int32_t nY = 0; nY < nRows; ++nY)
    {
        for (int32_t nX = 0; nX < nColumns; ++nX)
        {
            const auto dwCell = static_cast<uint32_t>(DrlgGridGetCell(ptCells, nX, nY));
            if ((dwCell & (sgcCellWall | sgcCellFloor | sgcCellShadow)) == 0)
            {
                continue;
            }
            const int32_t nCellOrientation =
                ptOrientations != nullptr ? DrlgGridGetCell(ptOrientations, nX, nY) : nOrientation;
            TILEFOUND tFound{};
            const int nFound = sDrlgFindCellTiles(ptDrlgRoom, nCellOrientation, dwCell, &tFound);
            // The first found tile decides for the whole set whether the cell is animated.
            if (nFound <= 0 || !sDrlgIsAnimated(tFound[0]))
            {
                continue;
            }
            // A cell is charged to one list even when several bits are set: floor wins over wall,
            // and shadow is what remains. Five found tiles on a floor cell raise nFloors by 4, the
            // fifth being the cell's own tile.
            int32_t* pnCapacity = (dwCell & sgcCellFloor) != 0  ? &ptTiles->nFloors
                                  : (dwCell & sgcCellWall) != 0 ? &ptTiles->nWalls
                                                                : &ptTiles->nShadows;
            *pnCapacity += nFound - 1;
            // Without this flag sDrlgRoomAnimations would pass the room over when stepping and
            // synchronising.
            ptDrlgRoom->dwFlags |= DRLGROOM_FLAG_ANIMATED;
        }
    }
}

void DrlgAddAnimatedTiles(SDRLGROOM* ptDrlgRoom, int32_t nRate, const SDRLGGRID* ptWallGrids,
                          int32_t nWallGrids, const SDRLGGRID* ptFloorGrids, int32_t nFloorGrids,
                          const SDRLGGRID* ptShadowGrids, int32_t nShadowGrids)
{
    PALU_ASSERT(ptDrlgRoom);
    PALU_ASSERT(ptDrlgRoom->ptTiles);
    SDRLGTILES* ptTiles = ptDrlgRoom->ptTiles;
    const HPALUPOOL hPool = DrlgRoomGetDrlg(ptDrlgRoom)->hPool;
    const int32_t nStep = nRate != 0 ? nRate : DRLGANIM_DEFAULT_RATE;
    // Each list pairs its array with a pointer to the live used count but a copy of the capacity,
    // which no longer changes at this stage.
    const std::array<SANIMLIST, 3> atLists = {{
        {ptTiles->ptWalls, &ptTiles->nWallsUsed, ptTiles->nWalls, ptWallGrids, nWallGrids, false},
        {ptTiles->ptFloors, &ptTiles->nFloorsUsed, ptTiles->nFloors, ptFloorGrids, nFloorGrids, false},
        {ptTiles->ptShadows, &ptTiles->nShadowsUsed, ptTiles->nShadows, ptShadowGrids, nShadowGrids, true},
    }};
    for (const SANIMLIST& tList : atLists)
    {
        // Only the tiles built from the grids; the frames added here follow them.
        const int32_t nBuilt = *tList.pnUsed;
        // The bound is read before frames are appended. With the live count the loop would run on
        // into the new frames and animate those as well.
        for (int32_t nTile = 0; nTile < nBuilt; ++nTile)
        {
            SDRLGTILE* ptTile = &tList.ptArray[nTile];
            if (sDrlgIsAnimated(ptTile->hTile))
            {
                sDrlgAnimateTile(ptDrlgRoom, hPool, nStep, tList, ptTile);
            }
        }
    }
}

void DrlgAnimateRoomTiles(SDRLGROOM* ptDrlgRoom)
{
    if (ptDrlgRoom == nullptr)
    {
        return;
    }
    // Every room in the near list is stepped once per call, so calls for two rooms that share a
    // near room step that one twice.
    for (int32_t nNear = 0; nNear < ptDrlgRoom->nRoomsNear; ++nNear)
    {
        for (SDRLGANIMTILE* ptAnim = sDrlgRoomAnimations(ptDrlgRoom->pptRoomsNear[nNear]); ptAnim != nullptr;
             ptAnim = ptAnim->ptNext)
        {
            if (ptAnim->nFrames <= 0)
            {
                continue;
            }
            // The old frame can only be found from the old counter, so it is hidden before the
            // counter moves. At rate 80 from 0 the counter reads 80, 160, 240, 320, and frame 1
            // appears on the fourth step. While the frame stays the same, its flag is set and
            // cleared again.
            ptAnim->pptFrames[sDrlgFrameOf(ptAnim)]->dwFlags |= DRLGTILE_FLAG_HIDDEN;
            ptAnim->nCounter =
                sDrlgWrapCounter(static_cast<int64_t>(ptAnim->nCounter) + ptAnim->nRate, ptAnim->nFrames);
            ptAnim->pptFrames[sDrlgFrameOf(ptAnim)]->dwFlags &= ~DRLGTILE_FLAG_HIDDEN;
        }
    }
}

void DrlgSyncAnimatedTiles(SDRLGROOM* ptDrlgRoomOld, SDRLGROOM* ptDrlgRoomNew)
{
    if (ptDrlgRoomNew == nullptr)
    {
        return;
    }
    int32_t nCounter = 0;
    for (int32_t nNear = 0; ptDrlgRoomOld != nullptr && nNear < ptDrlgRoomOld->nRoomsNear; ++nNear)
    {
        // Looks just at the head of each room's list, and the first near room that has one settles
        // the counter.
        if (const SDRLGANIMTILE* ptAnim = sDrlgRoomAnimations(ptDrlgRoomOld->pptRoomsNear[nNear]))
        {
            nCounter = ptAnim->nCounter;
            break;
        }
    }
    for (int32_t nNear = 0; nNear < ptDrlgRoomNew->nRoomsNear; ++nNear)
    {
        for (SDRLGANIMTILE* ptAnim = sDrlgRoomAnimations(ptDrlgRoomNew->pptRoomsNear[nNear]);
             ptAnim != nullptr; ptAnim = ptAnim->ptNext)
        {
            // An empty record has no frame to hide and would make the wrap divide by zero.
            if (ptAnim->nFrames <= 0)
            {
                continue;
            }
            // A counter of a longer animation is brought into this one's
            // frames, and the frame shown follows the counter.
            ptAnim->pptFrames[sDrlgFrameOf(ptAnim)]->dwFlags |= DRLGTILE_FLAG_HIDDEN;
            // Counter 1280 from a longer animation becomes 512 in one of three frames, so frame 2
            // is shown.
            ptAnim->nCounter = sDrlgWrapCounter(nCounter, ptAnim->nFrames);
            ptAnim->pptFrames[sDrlgFrameOf(ptAnim)]->dwFlags &= ~DRLGTILE_FLAG_HIDDEN;
        }
    }
}

void DrlgFreeAnimatedTiles(HPALUPOOL hPool, SDRLGTILES* ptTiles)
{
    if (ptTiles == nullptr)
    {
        return;
    }
    SDRLGANIMTILE* ptAnim = ptTiles->ptAnimatedFirst;
    while (ptAnim != nullptr)
    {
        // Read before the record is freed, since the link lies inside it.
        SDRLGANIMTILE* ptNext = ptAnim->ptNext;
        PaluFreePoolMemory(hPool, ptAnim->pptFrames, __FILE__, __LINE__);
        PaluFreePoolMemory(hPool, ptAnim, __FILE__, __LINE__);
        ptAnim = ptNext;
    }
    // With the head cleared, a second call finds no records to free.
    ptTiles->ptAnimatedFirst = nullptr;
}
