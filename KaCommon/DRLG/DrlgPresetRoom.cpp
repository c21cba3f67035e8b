// The preset room build: a preset room's grids counted and built into tiles,
// its logical rooms and the marker points of level 17; and the pop areas of
// preset regions whose walls of one style fade while a position lies inside.
#include <algorithm>

#include "KaCommon/DATATBLS/LevelPresets.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DRLG/DrlgAnim.h"
#include "KaCommon/DRLG/DrlgLogic.h"
#include "KaCommon/DRLG/DrlgPresetLevel.h"
#include "KaCommon/DRLG/DrlgRoom.h"
#include "KaCommon/DRLG/DrlgRoomTile.h"
#include "KaCommon/DRLG/DrlgTileCells.h"
#include "KaCommon/DUNGEON/Dungeon.h"
#include "Platform/Win32/Win32.h"

namespace
{

HPALUPOOL sPool(const SDRLGROOM* ptDrlgRoom)
{
    return ptDrlgRoom->ptDrlgLevel->ptDrlg->hPool;
}

// The fade of the wall records of one pop style inside the area (grown by a
// tile on each side).
void sPresetFadeRoomTiles(SDRLGROOM* ptDrlgRoom, int32_t nStyle, const SPRESETPOPRECT& rtRect, int32_t nTime,
                          bool bFadeIn)
{
    // Works on the wall records of one room. A pop that spans several rooms needs one call for
    // each of them, which PresetUpdatePops makes.
    SDRLGTILES* ptTiles = ptDrlgRoom->ptTiles;
    if (ptTiles == nullptr)
    {
        PaluFatalError("ptRoom->ptDrlgTiles", __FILE__, __LINE__);
    }
    // Records hold positions relative to the room, so the room's corner is added before the test.
    // An area at tile 10 with width 4 grows to tiles 9 to 14.
    const SDRLGRECT tGrown{rtRect.nX - 1, rtRect.nY - 1, rtRect.nWidth + 2, rtRect.nHeight + 2};
    for (int32_t i = 0; i < ptTiles->nWalls; ++i)
    {
        SDRLGTILE& rtTile = ptTiles->ptWalls[i];
        if (!DrlgRectContains(&tGrown, ptDrlgRoom->tTileRect.nX + rtTile.nTileX,
                              ptDrlgRoom->tTileRect.nY + rtTile.nTileY))
        {
            continue;
        }
        // These records react whatever their style is. Fading in marks them shown and stamps the
        // time; fading out drops that mark and the hidden flag at once and leaves the old stamp.
        if ((rtTile.dwFlags & DRLGTILE_FLAG_POP_SHOWN) != 0)
        {
            if (bFadeIn)
            {
                rtTile.dwFadeFlags |= DRLGTILE_FADE_SHOWN;
                rtTile.nFadeStart = nTime;
            }
            else
            {
                rtTile.dwFadeFlags &= ~DRLGTILE_FADE_SHOWN;
                rtTile.dwFlags &= ~DRLGTILE_FLAG_HIDDEN;
            }
        }
        else if ((rtTile.dwFlags & DRLGTILE_FLAG_POP_STYLE) == 0 && rtTile.hTile != nullptr &&
                 KaCMPGetTileStyle(rtTile.hTile) == nStyle)
        {
            rtTile.dwFadeFlags |= DRLGTILE_FADE_FOLLOWS;
            const int32_t nAlpha = rtTile.bAlpha;
            if (bFadeIn)
            {
                rtTile.bFadeFrom = 0;
                rtTile.bFadeTo = 255;
                // On a fresh change the time passed in lies one full fade ahead of the clock, so a
                // wall caught midway moves it back by the share already covered. At alpha 51 that
                // share is 51 / 255, a fifth, and the stamp falls four fifths of a fade from now.
                // Multiplying before dividing keeps the integer division from giving 0.
                rtTile.nFadeStart = nAlpha == 0 ? nTime : nTime - nAlpha * DRLGTILE_FADE_TIME / 255;
            }
            else
            {
                rtTile.bFadeFrom = 255;
                rtTile.bFadeTo = 0;
                // The mirror case: at alpha 204 the difference is -51, so the stamp again moves
                // back by a fifth of the fade time.
                rtTile.nFadeStart = nAlpha == 255 ? nTime : nTime + (nAlpha - 255) * DRLGTILE_FADE_TIME / 255;
            }
        }
    }
}

// The pop the position lies in: its region and id (0 for none).
int32_t sCurrentPop(SDRLGROOM* ptDrlgRoom, int32_t nX, int32_t nY, SPRESETREGION** pptRegion)
{
    // The region is handed back even when the position hits no pop, and is null for a room without
    // preset data, so the returned id has to be looked at first.
    const SPRESETROOM* ptPreset = PresetGetRoom(ptDrlgRoom);
    *pptRegion = ptPreset != nullptr ? ptPreset->ptRegion : nullptr;
    const SPRESETREGION* ptRegion = *pptRegion;
    if (ptRegion == nullptr)
    {
        return 0;
    }
    const int32_t nPad = ptRegion->ptDef->nPopPad;
    for (int32_t nPop = 0; nPop < ptRegion->nPops; ++nPop)
    {
        const SPRESETPOPRECT& rtRect = ptRegion->ptPopRects[nPop];
        // Pop rectangles are in tiles, while the position counts five units to a tile. The pad is
        // in position units and extends the right and bottom ends only: tile 10, width 4 and pad 2
        // cover 50 to 71.
        const SDRLGRECT tArea{rtRect.nX * 5, rtRect.nY * 5, rtRect.nWidth * 5 + nPad,
                              rtRect.nHeight * 5 + nPad};
        if (DrlgRectContains(&tArea, nX, nY))
        {
            // The first area that contains the position wins, so the order of the rectangles
            // decides where areas overlap.
            return ptRegion->pnPopIds[nPop];
        }
    }
    return 0;
}

} // namespace

// ---------------------------------------------------------------------------
// The preset room build
// ---------------------------------------------------------------------------

void PresetBuildRoomTiles(SDRLGROOM* ptDrlgRoom)
{
    SPRESETROOM* ptPreset = PresetGetRoom(ptDrlgRoom);
    PALU_ASSERT(ptPreset);
    const SPRESETREGION* ptRegion = ptPreset->ptRegion;
    const SPRESETDEF* ptDef = ptRegion->ptDef;
    const SDRLGFILE* ptFile = ptRegion->ptFile;
    // A file that is not loaded counts as having no wall or floor layers; then only the shadow
    // grid is counted and built.
    const int32_t nWalls = PresetFileIsLoaded(ptFile) ? ptFile->nWalls : 0;
    const int32_t nFloors = PresetFileIsLoaded(ptFile) ? ptFile->nFloors : 0;
    RoomTileAllocTiles(ptDrlgRoom);

    const SDRLGRECT& rtRoom = ptDrlgRoom->tTileRect;
    const SDRLGRECT& rtRegion = ptRegion->tCoords;
    // The last column is left out only for a room that ends on the region's own right edge. In a
    // region at 100 with width 24, a room at 116 with width 8 ends at 124 as well and qualifies;
    // one at 108 does not.
    const BOOL bNoLastCol =
        ptDef->nKillEdge != 0 && rtRoom.nX + rtRoom.nWidth == rtRegion.nX + rtRegion.nWidth;
    const BOOL bNoLastRow =
        ptDef->nKillEdge != 0 && rtRoom.nY + rtRoom.nHeight == rtRegion.nY + rtRegion.nHeight;
    // Filling blank cells can apply to floor layer 0 only. Both passes ask this one function, so
    // they agree on it.
    auto bFill = [ptDef](int32_t i) -> BOOL { return i == 0 && ptDef->nFillBlanks != 0; };
    const bool bAnimate = ptDef->nAnimate != 0;

    // The extras of the floor and shadow grids: wall cells on their edges.
    for (int32_t i = 0; i < nFloors; ++i)
    {
        RoomTileCountExtras(ptDrlgRoom, &ptPreset->tFloors[i], nullptr, bNoLastCol, bNoLastRow);
        RoomTileCountCells(ptDrlgRoom, &ptPreset->tFloors[i], bFill(i), bNoLastCol, bNoLastRow);
        if (bAnimate)
        {
            DrlgCountAnimatedTiles(ptDrlgRoom, &ptPreset->tFloors[i], nullptr, DRLGTILE_ORIENTATION_FLOOR,
                                   bNoLastCol, bNoLastRow);
        }
    }
    for (int32_t i = 0; i < nWalls; ++i)
    {
        RoomTileCountExtras(ptDrlgRoom, &ptPreset->tWalls[i], &ptPreset->tOrientations[i], bNoLastCol,
                            bNoLastRow);
        RoomTileCountCells(ptDrlgRoom, &ptPreset->tWalls[i], 0, bNoLastCol, bNoLastRow);
        if (bAnimate)
        {
            DrlgCountAnimatedTiles(ptDrlgRoom, &ptPreset->tWalls[i], &ptPreset->tOrientations[i], 0,
                                   bNoLastCol, bNoLastRow);
        }
    }
    RoomTileCountExtras(ptDrlgRoom, &ptPreset->tShadow, nullptr, bNoLastCol, bNoLastRow);
    RoomTileCountCells(ptDrlgRoom, &ptPreset->tShadow, 0, bNoLastCol, bNoLastRow);
    if (bAnimate)
    {
        DrlgCountAnimatedTiles(ptDrlgRoom, &ptPreset->tShadow, nullptr, DRLGTILE_ORIENTATION_SHADOW,
                               bNoLastCol, bNoLastRow);
    }
    // The arrays are allocated between the two passes, once everything is counted. Each grid is
    // built below with the same fill and edge arguments it was counted with; a change to one pass
    // has to be made in the other too, or counts and records part ways.
    RoomTileAllocArrays(ptDrlgRoom);

    for (int32_t i = 0; i < nFloors; ++i)
    {
        RoomTileBuildFromGrid(ptDrlgRoom, &ptPreset->tFloors[i], nullptr, bFill(i), bNoLastCol, bNoLastRow);
    }
    for (int32_t i = 0; i < nWalls; ++i)
    {
        RoomTileBuildFromGrid(ptDrlgRoom, &ptPreset->tWalls[i], &ptPreset->tOrientations[i], 0, bNoLastCol,
                              bNoLastRow);
    }
    RoomTileBuildFromGrid(ptDrlgRoom, &ptPreset->tShadow, nullptr, 0, bNoLastCol, bNoLastRow);
    if (bAnimate)
    {
        // This has to come before the totals are copied below, so that records it adds are
        // included.
        DrlgAddAnimatedTiles(ptDrlgRoom, ptDef->nAnimateWord, ptPreset->tWalls, nWalls, ptPreset->tFloors,
                             nFloors, &ptPreset->tShadow, 1);
    }

    SDRLGTILES* ptTiles = ptDrlgRoom->ptTiles;
    // The totals become the used counts, so loops up to nWalls, such as the one in
    // sPresetFadeRoomTiles, stop at the last filled record.
    ptTiles->nWalls = ptTiles->nWallsUsed;
    ptTiles->nFloors = ptTiles->nFloorsUsed;
    ptTiles->nShadows = ptTiles->nShadowsUsed;

    if (ptDef->nLogicals != 0)
    {
        DrlgBuildLogicalRooms(ptDrlgRoom, &ptPreset->tOrientations[0], &ptPreset->tFloors[0],
                              &ptPreset->tWalls[0]);
    }
    else
    {
        DrlgBuildUniformLogicalRoom(ptDrlgRoom);
    }

    // The null test makes this a one-time scan: when the tiles are built again, the points found
    // earlier stay. The array is allocated even if no marker turns up, so an empty result is
    // remembered too.
    if (ptDrlgRoom->ptDrlgLevel->eLevelId == LEVEL_DROWNED_CATACOMBS && ptPreset->pnPoints == nullptr)
    {
        ptPreset->pnPoints = static_cast<int32_t*>(PaluAllocPoolMemory(
            sPool(ptDrlgRoom), sizeof(int32_t) * 2 * PRESET_MAX_ROOM_POINTS, __FILE__, __LINE__));
        ptPreset->nPoints = 0;
        SDRLGGRID* ptGrid = &ptPreset->tWalls[0];
        for (int32_t j = 0; j < rtRoom.nHeight && DrlgGridIsValid(ptGrid); ++j)
        {
            // The limit is tested before each cell because the array holds exactly
            // PRESET_MAX_ROOM_POINTS pairs; markers beyond it are ignored.
            for (int32_t i = 0; i < rtRoom.nWidth && ptPreset->nPoints < PRESET_MAX_ROOM_POINTS; ++i)
            {
                const uint32_t dwCell = RoomTileGetCell(ptGrid, i, j);
                const int32_t nSequence = TileCellSequence(dwCell);
                if (TileCellStyle(dwCell) == 10 && nSequence >= 23 && nSequence <= 27)
                {
                    // Points are x, y pairs in position units, at the middle of a five-unit tile:
                    // column 3 of a room at tile 40 gives 43 * 5 + 2 = 217.
                    ptPreset->pnPoints[2 * ptPreset->nPoints] = (rtRoom.nX + i) * 5 + 2;
                    ptPreset->pnPoints[2 * ptPreset->nPoints + 1] = (rtRoom.nY + j) * 5 + 2;
                    ++ptPreset->nPoints;
                }
            }
        }
    }
}

// Hands out the preset room's own array, not a copy, so the caller must not free it. The pointer
// stays null until a build has collected points.
void PresetGetRoomPoints(SDRLGROOM* ptDrlgRoom, int32_t** ppnPoints, int32_t* pnCount)
{
    const SPRESETROOM* ptPreset = PresetGetRoom(ptDrlgRoom);
    *ppnPoints = ptPreset != nullptr ? ptPreset->pnPoints : nullptr;
    *pnCount = ptPreset != nullptr ? ptPreset->nPoints : 0;
}

// ---------------------------------------------------------------------------
// Pops
// ---------------------------------------------------------------------------

void PresetUpdatePops(SDRLGROOM* ptDrlgRoom, int32_t nX, int32_t nY, BOOL bForce)
{
    PALU_ASSERT(ptDrlgRoom);
    // The stamp is the clock plus one full fade, which is what the midway arithmetic in
    // sPresetFadeRoomTiles counts back from.
    const auto nNow = static_cast<int32_t>(GetTickCount() + DRLGTILE_FADE_TIME);
    SPRESETREGION* ptCurrentRegion = nullptr;
    const int32_t nCurrent = sCurrentPop(ptDrlgRoom, nX, nY, &ptCurrentRegion);
    // An id counts only within its own region. Pops of that region that share the id are all
    // current together.
    auto bIsCurrent = [&](const SPRESETREGION* ptRegion, int32_t nPop)
    { return nCurrent != 0 && ptRegion == ptCurrentRegion && ptRegion->pnPopIds[nPop] == nCurrent; };
    auto fnForEachPop = [&](auto&& fnVisit)
    {
        for (int32_t n = 0; n < ptDrlgRoom->nRoomsNear; ++n)
        {
            SDRLGROOM* ptNear = ptDrlgRoom->pptRoomsNear[n];
            const SPRESETROOM* ptPreset = PresetGetRoom(ptNear);
            // Skipping rooms without tiles also keeps sPresetFadeRoomTiles from its fatal error.
            if (ptPreset == nullptr || ptNear->hRoom == nullptr || ptNear->ptTiles == nullptr)
            {
                continue;
            }
            for (int32_t nPop = 0; nPop < ptPreset->ptRegion->nPops; ++nPop)
            {
                fnVisit(ptNear, ptPreset->ptRegion, nPop);
            }
        }
    };
    // The pop times are left alone during the first pass. Near rooms can share a region, and a
    // time written for the first room would make the next one take the pop as already handled and
    // leave its walls as they were.
    bool bFaded = false;
    fnForEachPop(
        [&](SDRLGROOM* ptNear, SPRESETREGION* ptRegion, int32_t nPop)
        {
            // A time of 0 means the pop's walls are up; any other value means they were faded out
            // because the position was inside.
            const int32_t nStart = ptRegion->pnPopTimes[nPop];
            const int32_t nStyle = ptRegion->pnPopStyles[nPop];
            const SPRESETPOPRECT& rtRect = ptRegion->ptPopRects[nPop];
            if (!bIsCurrent(ptRegion, nPop))
            {
                if (nStart != 0)
                {
                    sPresetFadeRoomTiles(ptNear, nStyle, rtRect, nNow, true);
                    bFaded = true;
                }
            }
            else if (nStart == 0)
            {
                sPresetFadeRoomTiles(ptNear, nStyle, rtRect, nNow, false);
                bFaded = true;
            }
            else if (bForce)
            {
                // Applies the fade again with the stored time instead of a new one, for a pop that
                // is already faded out.
                sPresetFadeRoomTiles(ptNear, nStyle, rtRect, nStart, false);
                bFaded = true;
            }
        });
    if (bFaded)
    {
        // One fade anywhere rewrites the time of every pop visited: current ones get the new
        // stamp, all others go back to 0.
        fnForEachPop([&](SDRLGROOM*, SPRESETREGION* ptRegion, int32_t nPop)
                     { ptRegion->pnPopTimes[nPop] = bIsCurrent(ptRegion, nPop) ? nNow : 0; });
    }
}

int32_t RoomTileGetShadowCount(HROOM hRoom)
{
    if (hRoom == nullptr)
    {
        return 0;
    }
    const SDRLGROOM* ptDrlgRoom = DungeonGetRoomDrlgRoom(hRoom);
    // Reads the count of filled shadow records, and gives 0 for a room that has no tiles built.
    return ptDrlgRoom != nullptr && ptDrlgRoom->ptTiles != nullptr ? ptDrlgRoom->ptTiles->nShadowsUsed : 0;
}
