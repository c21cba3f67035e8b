// The outdoor levels of act index 4. Level 110 is a row of fifteen presets;
// the others are built on two-by-two cells: exits, borders with gates, an
// inner wall along the border, side gates, fixed pieces, the barricade, a
// grid substitution translated through tile styles, prisons and a chart of
// set pieces.
#include <array>
#include <cstdio>
#include <cstdlib>

#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DRLG/DrlgOutdoor.h"
#include "KaCommon/DRLG/DrlgOutdoorActs.h"
#include "KaCommon/DRLG/DrlgPresetLevel.h"
#include "KaCommon/DRLG/DrlgTileCells.h"
#include "KaCommon/UNITS/Seed.h"

namespace
{

constexpr int32_t sgcRowPieces = 15;
// A border style takes twelve consecutive preset rows, and its inner-wall versions are the twelve
// rows after them. The same number therefore sizes the step table and turns a border piece into
// its inner version.
constexpr int32_t sgcBorderRows = 12;
// A prison site becomes its prison: the row as many rows on.
constexpr int32_t sgcPrisonShift = PRESET_SIEGE_PRISON_0 - PRESET_SIEGE_PRISON_SITE_0;
constexpr int32_t sgcPrisons = 3;
constexpr int32_t sgcPrisonTries = 90;
constexpr int32_t sgcSubstKind = 12;
constexpr uint8_t sgcVertexOpen = DRLGVERTEX_EDGE_LINKED;
constexpr uint8_t sgcVertexNoBorder = DRLGVERTEX_EDGE_VALUE;

// Indexed by a border preset's row within its style, 0 to 11. Each entry is the direction from
// that piece to the next one along the wall, in units that sPlaceInnerWall doubles because pieces
// sit two cells apart. Row 3, {0, 1}, moves two cells down.
constexpr std::array<std::array<int32_t, 2>, sgcBorderRows> sgnSiegeWallSteps = {{
    {-1, 0},
    {0, -1},
    {1, 0},
    {0, 1},
    {0, -1},
    {1, 0},
    {0, 1},
    {-1, 0},
    {-1, 0},
    {0, -1},
    {1, 0},
    {0, 1},
}};

// A piece set near one end of the level's long axis. It goes by level id, so the caverns get two
// pieces, one at each end.
struct SSIEGESIDEPIECE
{
    LEVELID eLevel;
    int32_t nFile;
    // Chooses the end: column nWidth - 2 on a wide level or row nHeight - 2 on the others, instead
    // of column or row 0.
    bool bFar;
    int32_t nHigh; // the level is not wider than high
    int32_t nWide;
};

constexpr std::array<SSIEGESIDEPIECE, 3> sgtSiegeSidePieces = {{
    {LEVEL_ICEFLOE_ROAD, 0, false, 913, 914},
    {LEVEL_SHARDGLASS_CAVERNS_LEVEL_2, 0, true, 983, 984},
    {LEVEL_SHARDGLASS_CAVERNS_LEVEL_2, 0, false, 985, 986},
}};

// Maps a run of wall tile sequences to consecutive presets: the result is base - nFirst +
// sequence. Style 48, sequence 7 gives 893 - 6 + 7 = 894, or 970 with the high base.
struct SSIEGETILEMAP
{
    int32_t nStyle;
    int32_t nFirst;
    int32_t nLast;
    int32_t nBase;
    int32_t nBaseHigh; // level 117
};

// The ranges within a style do not overlap, so the order of rows does not matter. Both style 49
// runs lead to the same sixteen presets, 915 to 930. A sequence in no range, such as 9 to 29 of
// style 48, is noted as a fault.
constexpr std::array<SSIEGETILEMAP, 10> sgtSiegeTileMap = {{
    {49, 1, 16, 915, 987},
    {49, 31, 46, 915, 987},
    {48, 1, 1, 883, 959},
    {48, 2, 3, 881, 957},
    {48, 4, 4, 884, 960},
    {48, 5, 5, 895, 971},
    {48, 6, 7, 893, 969},
    {48, 8, 8, 896, 972},
    {48, 30, 30, 0, 0},
    {48, 31, 31, -5, -5},
}};

struct SSIEGECHART
{
    LEVELID eLevel;
    int32_t nNarrow; // the level is narrower than high
    int32_t nOther;
    int32_t nFile;
    int32_t nCount;
    // Fails the level when the piece finds no place. Only the last of nCount tries is tested,
    // which is enough here because the must-have rows have a count of 1.
    bool fMustHave;
};

// Rows are worked through from top to bottom, so a level's must-have pieces are tried before its
// optional ones. The order also decides how the level's pieces are drawn, so moving a row can
// change the layout of a given seed.
constexpr std::array<SSIEGECHART, 16> scppnPresetChart = {{
    {LEVEL_WHITECAP_HEIGHTS, PRESET_SIEGE_PILLAR_GAP_NARROW, PRESET_SIEGE_PILLAR_GAP_WIDE, 0, 1, true},
    {LEVEL_ICEFLOE_ROAD, PRESET_SIEGE_PILLAR_GAP_NARROW, PRESET_SIEGE_PILLAR_GAP_WIDE, 0, 1, true},
    {LEVEL_SHARDGLASS_CAVERNS_LEVEL_2, PRESET_SIEGE_PILLAR_GAP_NARROW, PRESET_SIEGE_PILLAR_GAP_WIDE, 1, 1,
     true},
    {LEVEL_ICEFLOE_ROAD, 953, 953, -1, 1, true},
    {LEVEL_SHARDGLASS_CAVERNS_LEVEL_2, 954, 954, -1, 1, true},
    {LEVEL_WHITECAP_HEIGHTS, 944, 947, -1, 1, false},
    {LEVEL_WHITECAP_HEIGHTS, 942, 945, -1, 4, false},
    {LEVEL_WHITECAP_HEIGHTS, 943, 946, -1, 4, false},
    {LEVEL_ICEFLOE_ROAD, 941, 941, -1, 1, false},
    {LEVEL_ICEFLOE_ROAD, 939, 939, -1, 1, false},
    {LEVEL_ICEFLOE_ROAD, 940, 940, -1, 5, false},
    {LEVEL_SHARDGLASS_CAVERNS_LEVEL_2, 948, 948, -1, 4, false},
    {LEVEL_SHARDGLASS_CAVERNS_LEVEL_2, 949, 949, -1, 4, false},
    {LEVEL_SHARDGLASS_CAVERNS_LEVEL_2, 950, 950, -1, 4, false},
    {LEVEL_SHARDGLASS_CAVERNS_LEVEL_2, 951, 951, -1, 3, false},
    {LEVEL_LOST_PASS, PRESET_SUMMIT_GATE, PRESET_SUMMIT_GATE, -1, 1,
     false}, // the summit gate and its way mark
}};

// The substitution's fault flag lives in the level's substitution integers.
constexpr int sgcFaultSlot = 1;

// Reports what stops the level, with the level and its seed; bFatal: the
// level is then left without rooms.
void sReport(const SDRLGLEVEL* ptDrlgLevel, const char* szText, bool bFatal, int nLine)
{
    char szMessage[320];
    std::snprintf(szMessage, sizeof(szMessage), "Outdoor level %d (level seed 0x%08X): %s%s",
                  static_cast<int>(ptDrlgLevel->eLevelId),
                  ptDrlgLevel->ptDrlg->dwLevelSeedBase + static_cast<uint32_t>(ptDrlgLevel->eLevelId), szText,
                  bFatal ? "; the level is left without rooms" : "");
    PaluAssertWarn(szMessage, __FILE__, nLine);
}

bool sHigh(const SDRLGLEVEL* ptDrlgLevel)
{
    return ptDrlgLevel->eLevelId == LEVEL_SHARDGLASS_CAVERNS_LEVEL_2;
}

int32_t sBorderBase(const SDRLGLEVEL* ptDrlgLevel)
{
    return sHigh(ptDrlgLevel) ? PRESET_TUNDRA_SNOW_BORDER_0 : PRESET_HIGHLAND_RIDGE_BORDER_0;
}

// Does no range check of its own; both callers test DrlgGridContains before they read.
int32_t sCellFlags(const SOUTDOORLEVEL* ptOutdoor, int32_t nX, int32_t nY)
{
    return DrlgGridGetCell(&ptOutdoor->tCellFlags, nX, nY);
}

// Cells outside the grid are skipped, so callers can pass computed positions, such as the end of a
// border walk, without testing them.
void sOrFlags(SOUTDOORLEVEL* ptOutdoor, int32_t nX, int32_t nY, uint32_t dwFlags)
{
    if (DrlgGridContains(&ptOutdoor->tCellFlags, nX, nY))
    {
        DrlgGridCellOp(&ptOutdoor->tCellFlags, nX, nY, static_cast<int32_t>(dwFlags), DRLGGRIDOP_OR);
    }
}

// Drops a piece whose cell is outside the grid without a report, so a caller cannot tell that
// nothing was placed.
void sPlace(SDRLGLEVEL* ptDrlgLevel, int32_t nX, int32_t nY, int32_t nPreset, int32_t nFile = -1)
{
    const SOUTDOORLEVEL* ptOutdoor = OutdoorGetLevel(ptDrlgLevel);
    if (DrlgGridContains(&ptOutdoor->tPresets, nX, nY))
    {
        OutdoorPlacePreset(ptDrlgLevel, nX, nY, nPreset, nFile, 0);
    }
}

// Fills the level from right to left: piece 0 goes in the rightmost column and each later one nW
// cells further left. The width must hold fifteen pieces; with nW = 2 that is 30 cells, at x = 28
// down to 0.
BOOL sPlaceRow(SDRLGLEVEL* ptDrlgLevel)
{
    const SOUTDOORLEVEL* ptOutdoor = OutdoorGetLevel(ptDrlgLevel);
    // Checked before the size is read, since the column width of the whole row comes from this one
    // definition.
    if (PresetFindDef(PRESET_SIEGE_COLUMN_0) == nullptr)
    {
        sReport(ptDrlgLevel, "ptPresetDef", true, __LINE__);
        return 0;
    }
    const int32_t nW = PresetGetSizeX(PRESET_SIEGE_COLUMN_0) / OUTDOOR_CELL_SIZE;
    int32_t nX = ptOutdoor->nWidth - nW;
    for (int32_t i = 0; i < sgcRowPieces; ++i)
    {
        if (nX < 0)
        {
            sReport(ptDrlgLevel, "Siege Level is the wrong size", true, __LINE__);
            return 0;
        }
        OutdoorPlacePreset(ptDrlgLevel, nX, 0, PRESET_SIEGE_COLUMN_0 + i, 0, 0);
        nX -= nW;
    }
    return 1;
}

// Clears the lowest bit to land on the two-cell lattice. It rounds down, also below zero: 7
// becomes 6 and -1 becomes -2.
int32_t sEven(int32_t nValue)
{
    return nValue & ~1;
}

// Goes once round the closed outline, placing edge pieces, flagging the cells of linked edges and
// setting a corner at the end of each edge. The later steps read the presets and flags it leaves.
void sDrawBorders(SDRLGLEVEL* ptDrlgLevel, int32_t nStyle)
{
    SOUTDOORLEVEL* ptOutdoor = OutdoorGetLevel(ptDrlgLevel);
    const SDRLGVERTEX* ptFirst = ptOutdoor->ptOutline;
    if (ptFirst == nullptr)
    {
        return;
    }
    const SDRLGVERTEX* ptVertex = ptFirst;
    do
    {
        const SDRLGVERTEX* ptNext = ptVertex->ptNext;
        int32_t nDX = 0;
        int32_t nDY = 0;
        int32_t nDX2 = 0;
        int32_t nDY2 = 0;
        DrlgGetVertexDirection(ptVertex, &nDX, &nDY);
        // The corner at the end of this edge depends on both directions, so the next edge's
        // direction is needed as well.
        DrlgGetVertexDirection(ptNext, &nDX2, &nDY2);
        const int32_t nEdge = OutdoorGetEdgePreset(nDX, nDY, nStyle);
        const int32_t nEndX = sEven(ptNext->nX);
        const int32_t nEndY = sEven(ptNext->nY);
        // An edge without a direction would never move the walk below, so it is left out along
        // with edges marked as having no border. The corner further down is still handled for
        // both.
        if ((ptVertex->bEdgeKind & sgcVertexNoBorder) == 0 && (nDX != 0 || nDY != 0))
        {
            int32_t nX = sEven(ptVertex->nX);
            int32_t nY = sEven(ptVertex->nY);
            // Bounded by the grid: a segment off the even lattice never
            // reaches its end exactly.
            while ((nX != nEndX || nY != nEndY) && DrlgGridContains(&ptOutdoor->tCellFlags, nX, nY))
            {
                // Steps before placing, so the start cell is left to the previous edge's corner.
                // An edge from x = 0 to 6 fills 2, 4 and 6, and the corner is then placed over the
                // piece at 6.
                nX += 2 * nDX;
                nY += 2 * nDY;
                if (nEdge != 0)
                {
                    sPlace(ptDrlgLevel, nX, nY, nEdge);
                }
                sOrFlags(ptOutdoor, nX, nY, OUTDOOR_CELL_LINE);
            }
        }
        if ((ptVertex->bEdgeKind & sgcVertexOpen) != 0)
        {
            // Taking the larger coordinate makes the result the same whichever way the edge runs.
            // For a horizontal edge between x = 0 and 10 this gives 10 - 4 = 6, and cells 6 and 8
            // are flagged to be kept.
            const int32_t nMX = sEven(std::max(ptVertex->nX, ptNext->nX) - 4 * std::abs(nDX));
            const int32_t nMY = sEven(std::max(ptVertex->nY, ptNext->nY) - 4 * std::abs(nDY));
            sOrFlags(ptOutdoor, nMX, nMY, OUTDOOR_CELL_KEEP);
            sOrFlags(ptOutdoor, nMX + 2 * std::abs(nDX), nMY + 2 * std::abs(nDY), OUTDOOR_CELL_KEEP);
        }
        const int32_t nCorner = OutdoorGetCornerPreset(2 * nDX, 2 * nDY, 2 * nDX2, 2 * nDY2, nStyle);
        if (nCorner != 0)
        {
            sPlace(ptDrlgLevel, nEndX, nEndY, nCorner);
            sOrFlags(ptOutdoor, nEndX, nEndY, OUTDOOR_CELL_LINE);
        }
        ptVertex = ptNext;
    } while (ptVertex != ptFirst);
}

// Follows the border from the top right to the bottom left, turning each
// border piece into its inner-wall version.
void sPlaceInnerWall(SDRLGLEVEL* ptDrlgLevel)
{
    SOUTDOORLEVEL* ptOutdoor = OutdoorGetLevel(ptDrlgLevel);
    const int32_t nBase = sBorderBase(ptDrlgLevel);
    const int32_t nW = ptOutdoor->nWidth;
    const int32_t nH = ptOutdoor->nHeight;
    int32_t nX = nW - 2;
    int32_t nY = 0;
    for (int32_t nSteps = 0; nX != 0 || nY != nH - 2; ++nSteps)
    {
        // The step limit ends a walk whose pieces lead round in a circle; the grid test ends one
        // that runs off the level before its cell is read.
        if (nSteps > nW * nH || !DrlgGridContains(&ptOutdoor->tPresets, nX, nY))
        {
            sReport(ptDrlgLevel, "the inner wall leaves the level; it stops", false, __LINE__);
            break;
        }
        const int32_t nPreset = DrlgGridGetCell(&ptOutdoor->tPresets, nX, nY);
        const int32_t nRow = nPreset - nBase;
        if (nRow < 0 || nRow >= sgcBorderRows)
        {
            sReport(ptDrlgLevel, "the inner wall meets a cell that is no border piece; it stops", false,
                    __LINE__);
            break;
        }
        // Adding twelve also takes the cell out of the range tested above, so a walk that returns
        // to it stops there. The row was read beforehand, so the step below still uses the border
        // piece's own direction.
        DrlgGridCellOp(&ptOutdoor->tPresets, nX, nY, nPreset + sgcBorderRows, DRLGGRIDOP_SET);
        nX += 2 * sgnSiegeWallSteps[static_cast<size_t>(nRow)][0];
        nY += 2 * sgnSiegeWallSteps[static_cast<size_t>(nRow)][1];
    }
    // The two end pieces are placed after the walk because it must still find a border piece in
    // the top right cell to start from. They are placed even when the walk stopped early.
    sPlace(ptDrlgLevel, nW - 2, 0, sHigh(ptDrlgLevel) ? 982 : 906);
    sPlace(ptDrlgLevel, 0, nH - 2, sHigh(ptDrlgLevel) ? 981 : 905);
}

// Puts at most one gate on each side, at the first cell of that row or column flagged
// OUTDOOR_CELL_KEEP. The flags must be set before this runs; a side without one gets no gate.
void sSiegePlaceSideGates(SDRLGLEVEL* ptDrlgLevel)
{
    const SOUTDOORLEVEL* ptOutdoor = OutdoorGetLevel(ptDrlgLevel);
    const int32_t nW = ptOutdoor->nWidth;
    const int32_t nH = ptOutdoor->nHeight;
    auto sGate = [&](bool bRow, int32_t nLine, int32_t nPreset)
    {
        const int32_t nCount = bRow ? nW : nH;
        for (int32_t i = 0; i < nCount; ++i)
        {
            const int32_t nX = bRow ? i : nLine;
            const int32_t nY = bRow ? nLine : i;
            if (DrlgGridContains(&ptOutdoor->tCellFlags, nX, nY) &&
                (sCellFlags(ptOutdoor, nX, nY) & static_cast<int32_t>(OUTDOOR_CELL_KEEP)) != 0)
            {
                sPlace(ptDrlgLevel, nX, nY, nPreset);
                return;
            }
        }
    };
    sGate(true, 0, 909);
    // The far sides are scanned at height - 2 and width - 2, since a border piece starts on the
    // last even cell pair and not on the last cell.
    sGate(true, nH - 2, 908);
    sGate(false, 0, 910);
    sGate(false, nW - 2, 907);
}

void sSiegePlaceSidePieces(SDRLGLEVEL* ptDrlgLevel)
{
    const SOUTDOORLEVEL* ptOutdoor = OutdoorGetLevel(ptDrlgLevel);
    // A square level counts as not wide here and takes nHigh, whereas the chart's test gives a
    // square level its nOther piece.
    const bool bWide = ptDrlgLevel->tTileRect.nWidth > ptDrlgLevel->tTileRect.nHeight;
    for (const SSIEGESIDEPIECE& tPiece : sgtSiegeSidePieces)
    {
        if (tPiece.eLevel != ptDrlgLevel->eLevelId)
        {
            continue;
        }
        if (bWide)
        {
            sPlace(ptDrlgLevel, tPiece.bFar ? ptOutdoor->nWidth - 2 : 0, 2, tPiece.nWide, tPiece.nFile);
        }
        else
        {
            sPlace(ptDrlgLevel, 2, tPiece.bFar ? ptOutdoor->nHeight - 2 : 0, tPiece.nHigh, tPiece.nFile);
        }
    }
}

// Flags two cells in the right-hand border column above the bottom corner. It must run before
// sSiegePlaceSideGates, which scans that column from the top and uses the first flagged cell, and
// before the substitution, which leaves flagged cells alone.
void sSiegeMarkBarricadeGate(SDRLGLEVEL* ptDrlgLevel)
{
    SOUTDOORLEVEL* ptOutdoor = OutdoorGetLevel(ptDrlgLevel);
    sOrFlags(ptOutdoor, ptOutdoor->nWidth - 2, ptOutdoor->nHeight - 4, OUTDOOR_CELL_KEEP);
    sOrFlags(ptOutdoor, ptOutdoor->nWidth - 2, ptOutdoor->nHeight - 3, OUTDOOR_CELL_KEEP);
}

// Fits the barricade into the bottom right corner by its own size in cells, then sets an
// inner-wall piece two cells above it in the barricade's left column.
void sSiegePlaceBarricade(SDRLGLEVEL* ptDrlgLevel)
{
    const SOUTDOORLEVEL* ptOutdoor = OutdoorGetLevel(ptDrlgLevel);
    const int32_t nW = PresetGetSizeX(PRESET_SIEGE_BARRICADE) / OUTDOOR_CELL_SIZE;
    const int32_t nH = PresetGetSizeY(PRESET_SIEGE_BARRICADE) / OUTDOOR_CELL_SIZE;
    sPlace(ptDrlgLevel, ptOutdoor->nWidth - nW, ptOutdoor->nHeight - nH, PRESET_SIEGE_BARRICADE);
    sPlace(ptDrlgLevel, ptOutdoor->nWidth - nW, ptOutdoor->nHeight - nH - 2, PRESET_SIEGE_INNER_WALL_3);
}

constexpr int32_t sgcFaultStyle = 1;
constexpr int32_t sgcFaultNoRow = 2;

// The translation is called back from the substitution and can only return a preset, so a fault is
// left here for sSiegeApplySubst to pick up. A later fault overwrites an earlier one.
void sNoteFault(SDRLGLEVEL* ptDrlgLevel, int32_t nFault)
{
    OutdoorGetLevel(ptDrlgLevel)->nSubst[sgcFaultSlot] = nFault;
}

int32_t sSiegeTranslateTile(SDRLGLEVEL* ptDrlgLevel, int32_t nStyle, int32_t nSequence)
{
    if (nStyle != 48 && nStyle != 49)
    {
        sNoteFault(ptDrlgLevel, sgcFaultStyle);
        return TILESUB_MAP_NONE;
    }
    for (const SSIEGETILEMAP& tRow : sgtSiegeTileMap)
    {
        if (tRow.nStyle == nStyle && nSequence >= tRow.nFirst && nSequence <= tRow.nLast)
        {
            return (sHigh(ptDrlgLevel) ? tRow.nBaseHigh : tRow.nBase) - tRow.nFirst + nSequence;
        }
    }
    sNoteFault(ptDrlgLevel, sgcFaultNoRow);
    return TILESUB_MAP_NONE;
}

// Tells the substitution whether one pattern cell matches the level. The preset must be the
// translated one and the cell must not be flagged to be kept, so flagged cells are not matched by
// a wall tile.
BOOL sSiegeTileFits(SDRLGLEVEL* ptDrlgLevel, int32_t nX, int32_t nY, int32_t nCell, uint32_t /*dwFloor*/,
                    uint32_t dwWall)
{
    if ((dwWall & TILECELL_WALL) == 0)
    {
        return 1; // nothing to match
    }
    const int32_t nPreset = sSiegeTranslateTile(ptDrlgLevel, TileCellStyle(dwWall), TileCellSequence(dwWall));
    if (nPreset == TILESUB_MAP_NONE)
    {
        // An untranslatable tile counts as a match, but the fault noted on the way fails the level
        // once the substitution is over.
        return 1;
    }
    const SOUTDOORLEVEL* ptOutdoor = OutdoorGetLevel(ptDrlgLevel);
    return nPreset == nCell && DrlgGridContains(&ptOutdoor->tCellFlags, nX, nY) &&
           (sCellFlags(ptOutdoor, nX, nY) & static_cast<int32_t>(OUTDOOR_CELL_KEEP)) == 0;
}

BOOL sSiegeApplySubst(SDRLGLEVEL* ptDrlgLevel)
{
    SOUTDOORLEVEL* ptOutdoor = OutdoorGetLevel(ptDrlgLevel);
    // Cleared before the run so that an old value is not taken for a fault, and again after
    // reading so that none is left behind.
    ptOutdoor->nSubst[sgcFaultSlot] = 0;
    OutdoorApplyGridSubstWith(ptDrlgLevel, sgcSubstKind, -1, sSiegeTileFits, sSiegeTranslateTile);
    const int32_t nFault = ptOutdoor->nSubst[sgcFaultSlot];
    ptOutdoor->nSubst[sgcFaultSlot] = 0;
    if (nFault != 0)
    {
        sReport(ptDrlgLevel,
                nFault == sgcFaultStyle ? "(nStyle == 48) || (nStyle == 49)"
                                        : "a tile outside the siege translation",
                true, __LINE__);
        return 0;
    }
    return 1;
}

// Turns a prison site into its prison and reports whether it did; other presets are left alone.
// The cell is read without a range test, so callers must pass one inside the grid.
bool sMakePrison(SOUTDOORLEVEL* ptOutdoor, int32_t nX, int32_t nY)
{
    const int32_t nPreset = DrlgGridGetCell(&ptOutdoor->tPresets, nX, nY);
    if (nPreset < PRESET_SIEGE_PRISON_SITE_0 || nPreset > PRESET_SIEGE_PRISON_SITE_7)
    {
        return false;
    }
    DrlgGridCellOp(&ptOutdoor->tPresets, nX, nY, nPreset + sgcPrisonShift, DRLGGRIDOP_SET);
    return true;
}

void sSiegePlacePrisons(SDRLGLEVEL* ptDrlgLevel)
{
    SOUTDOORLEVEL* ptOutdoor = OutdoorGetLevel(ptDrlgLevel);
    SSEED* ptSeed = &ptDrlgLevel->tSeed;
    const int32_t nW = ptOutdoor->nWidth;
    const int32_t nH = ptOutdoor->nHeight;
    // Keeps both ranges drawn below at one or more.
    if (nW < 2 || nH < 2)
    {
        return;
    }
    int32_t nMade = 0;
    for (int32_t nTry = 0; nTry < sgcPrisonTries && nMade < sgcPrisons; ++nTry)
    {
        // Draws even cells only: a width of 8 gives 0, 2, 4 or 6. X is drawn before y, and
        // swapping them would change the result for a given seed.
        const auto nX = 2 * static_cast<int32_t>(SeedRandomRange(ptSeed, nW / 2));
        const auto nY = 2 * static_cast<int32_t>(SeedRandomRange(ptSeed, nH / 2));
        nMade += sMakePrison(ptOutdoor, nX, nY) ? 1 : 0;
    }
    if (nMade < sgcPrisons)
    {
        // If the random tries fall short, every cell is visited once from a random even start,
        // wrapping at the edges. With a width of 8 and nBX = 3 the columns run 6, 7, 0, 1 and on
        // to 5. The two extra draws happen only in this case.
        const auto nBX = static_cast<int32_t>(SeedRandomRange(ptSeed, nW / 2));
        const auto nBY = static_cast<int32_t>(SeedRandomRange(ptSeed, nH / 2));
        for (int32_t k = 0; k < nH && nMade < sgcPrisons; ++k)
        {
            for (int32_t l = 0; l < nW && nMade < sgcPrisons; ++l)
            {
                nMade += sMakePrison(ptOutdoor, (l + 2 * nBX) % nW, (k + 2 * nBY) % nH) ? 1 : 0;
            }
        }
    }
    // Too few prisons only gives a warning; the level is kept and generation goes on.
    if (nMade < sgcPrisons)
    {
        PaluAssertWarn("Could not place enough prisons for quest 2. Please include seed in bug report.",
                       __FILE__, __LINE__);
    }
}

// Places the level's chart rows in table order and returns 0 as soon as a must-have piece fails. A
// failed optional piece is passed over without a report.
BOOL sSiegePlaceChart(SDRLGLEVEL* ptDrlgLevel)
{
    const bool bNarrow = ptDrlgLevel->tTileRect.nWidth < ptDrlgLevel->tTileRect.nHeight;
    for (const SSIEGECHART& tRow : scppnPresetChart)
    {
        if (tRow.eLevel != ptDrlgLevel->eLevelId)
        {
            continue;
        }
        BOOL fAdded = 0;
        for (int32_t i = 0; i < tRow.nCount; ++i)
        {
            fAdded = OutdoorPlacePresetRandom(ptDrlgLevel, bNarrow ? tRow.nNarrow : tRow.nOther, tRow.nFile,
                                              0, 15);
        }
        if (!fAdded && tRow.fMustHave)
        {
            sReport(ptDrlgLevel, "fAdded || !scppnPresetChart[i].fMustHave", true, __LINE__);
            return 0;
        }
    }
    return 1;
}

} // namespace

// Builds the level in a fixed order, since each step reads the presets and cell flags left by
// those before it. Returns 0 when the row, the substitution or a must-have chart piece fails;
// pieces placed up to then stay in the grid.
BOOL OutdoorSiegeGenerate(SDRLGLEVEL* ptDrlgLevel)
{
    if (ptDrlgLevel->eLevelId == LEVEL_SCARRED_PASS)
    {
        return sPlaceRow(ptDrlgLevel);
    }
    SOUTDOORLEVEL* ptOutdoor = OutdoorGetLevel(ptDrlgLevel);
    OutdoorMarkExits(ptDrlgLevel);
    sDrawBorders(ptDrlgLevel, sHigh(ptDrlgLevel) ? 5 : 4);
    if (ptDrlgLevel->eLevelId == LEVEL_WHITECAP_HEIGHTS)
    {
        sSiegeMarkBarricadeGate(ptDrlgLevel);
    }
    // The wall starts at column width - 2 and ends at row height - 2, which a smaller level does
    // not have.
    if (ptOutdoor->nWidth >= 2 && ptOutdoor->nHeight >= 2)
    {
        sPlaceInnerWall(ptDrlgLevel);
    }
    sSiegePlaceSideGates(ptDrlgLevel);
    sSiegePlaceSidePieces(ptDrlgLevel);
    if (ptDrlgLevel->eLevelId == LEVEL_WHITECAP_HEIGHTS)
    {
        sSiegePlaceBarricade(ptDrlgLevel);
    }
    if (!sSiegeApplySubst(ptDrlgLevel))
    {
        return 0;
    }
    if (ptDrlgLevel->eLevelId == LEVEL_WHITECAP_HEIGHTS)
    {
        sSiegePlacePrisons(ptDrlgLevel);
    }
    return sSiegePlaceChart(ptDrlgLevel);
}
