// Outdoor level borders: exits toward neighbours walked to, border presets
// along the outline and at its corners, gates, and the covered outside.
#include <array>
#include <cstdlib>

#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DRLG/DrlgOutdoor.h"
#include "KaCommon/DRLG/DrlgRoom.h"

namespace
{

// The rows are shared by edges and corners: OutdoorGetEdgePreset reads rows 0 to 3 by direction,
// and OutdoorGetCornerPreset reads whichever row the corner table names.
constexpr int sgcBorderRows = 12;
constexpr int sgcBorderStyles = 6;
// Each column is a style from OutdoorGetBorderStyle. An entry of 0 means no preset for that piece;
// OutdoorDrawBorders tests for a value above 0, so such a cell gets its line flag but no preset.
constexpr std::array<std::array<int32_t, sgcBorderStyles>, sgcBorderRows> sgcBorderPresets = {{
    /* 0 */ {0, 4, 364, 799, 881, 957},
    /* 1 */ {16, 5, 365, 800, 882, 958},
    /* 2 */ {17, 6, 366, 801, 883, 959},
    /* 3 */ {0, 7, 367, 802, 884, 960},
    /* 4 */ {18, 8, 368, 803, 885, 961},
    /* 5 */ {19, 9, 369, 804, 886, 962},
    /* 6 */ {22, 10, 370, 805, 887, 963},
    /* 7 */ {0, 11, 371, 806, 888, 964},
    /* 8 */ {0, 12, 372, 807, 889, 965},
    /* 9 */ {23, 13, 373, 808, 890, 966},
    /* 10 */ {0, 14, 374, 809, 891, 967},
    /* 11 */ {0, 15, 375, 810, 892, 968},
}};

// Corner rows + 1 by segment codes, read at (X + 4) + 9 x (Y + 4); -1 none.
constexpr int sgcCornerCodes = 9;
// X is the code of the segment arriving at the vertex and Y that of the segment leaving it. The
// entries are one higher than the row, which keeps 0 and -1 free to mean no corner.
constexpr std::array<int8_t, sgcCornerCodes* sgcCornerCodes> sgcCornerTable = {
    1,  9,  9,  -1, -1, 1,  8,  -1, -1, // Y -4
    12, -1, -1, -1, -1, 12, 4,  -1, -1, // Y -3
    5,  2,  2,  10, -1, -1, -1, -1, 10, // Y -2
    1,  9,  9,  -1, -1, -1, -1, -1, -1, // Y -1
    -1, -1, -1, -1, -1, -1, -1, -1, -1, // Y 0
    -1, -1, -1, -1, -1, -1, 11, 11, 3,  // Y 1
    12, -1, -1, -1, -1, 12, 4,  4,  7,  // Y 2
    -1, -1, 2,  10, -1, -1, -1, -1, 10, // Y 3
    -1, -1, 6,  3,  -1, -1, 11, 11, 3,  // Y 4
};

constexpr uint8_t sgcVertexOpen = DRLGVERTEX_EDGE_LINKED;
// An edge with this bit gets no presets, no line flags and no gate from OutdoorDrawBorders, and it
// counts as a narrow segment when the corners at its ends are chosen.
constexpr uint8_t sgcVertexNoBorder = DRLGVERTEX_EDGE_VALUE;
// This number occurs once in the preset table, at row 5 of style 0. OutdoorDrawBorders treats it
// as a placeholder and picks 19, 20 or 21 from the flags of the two edges.
constexpr int32_t sgcCornerFence = 19;
// The same bits as OUTDOOR_CELL_FILE. The two gate values below combine a file index in those bits
// with OUTDOOR_CELL_KEEP: 0x30400 is file 3 and 0x40400 is file 4, each with 0x400.
constexpr uint32_t sgcGateClear = 0xF0000;
constexpr uint32_t sgcGateLevel17 = 0x40400;
constexpr uint32_t sgcGateOther = 0x30400;

SOUTDOORLEVEL* sLevel(const SDRLGLEVEL* ptDrlgLevel)
{
    SOUTDOORLEVEL* ptOutdoor = OutdoorGetLevel(ptDrlgLevel);
    PALU_ASSERT(ptOutdoor);
    return ptOutdoor;
}

// Cells off the grid are skipped silently, so callers may pass computed positions without testing
// them. Despite the name, the operation can be another one, as the AND in sPlaceGate shows.
void sCellOr(SDRLGGRID& tGrid, int32_t nX, int32_t nY, uint32_t dwValue, int32_t eOp = DRLGGRIDOP_OR)
{
    if (DrlgGridContains(&tGrid, nX, nY))
    {
        DrlgGridCellOp(&tGrid, nX, nY, static_cast<int32_t>(dwValue), eOp);
    }
}

uint32_t sLineValue(uint8_t bKind)
{
    // Both values contain OUTDOOR_CELL_LINE, the bit at which OutdoorCoverOutside stops; a flagged
    // edge adds bit 0x2.
    return bKind != 0 ? 3 : 1;
}

// The code of a segment step for the corner table.
int32_t sCornerCode(int32_t nDX, int32_t nDY)
{
    // Steps along x give 3 or 4 and steps along y give 1 or 2, the larger number for a wide
    // segment, with the sign of the step. So (2, 0) is 4, (0, -1) is -1, and no step at all is 0.
    // The result stays within -4..4, which the table index relies on.
    if (nDX != 0)
    {
        const int32_t nSign = nDX > 0 ? 1 : -1;
        return std::abs(nDX) >= 2 ? 4 * nSign : 3 * nSign;
    }
    const int32_t nSign = nDY > 0 ? 1 : (nDY < 0 ? -1 : 0);
    return std::abs(nDY) >= 2 ? 2 * nSign : nSign;
}

// Opens the middle of the edge that starts at the vertex. It works on cells the edge loop of
// OutdoorDrawBorders has just filled, so it has to run after that loop.
void sPlaceGate(SDRLGLEVEL* ptDrlgLevel, const SDRLGVERTEX* ptVertex, int32_t nDX, int32_t nDY)
{
    SOUTDOORLEVEL* ptOutdoor = sLevel(ptDrlgLevel);
    const SDRLGVERTEX* ptNext = ptVertex->ptNext;
    const int32_t nLength = std::abs(ptNext->nX - ptVertex->nX) + std::abs(ptNext->nY - ptVertex->nY);
    // The smaller coordinate plus half the length gives the same cell whichever way the edge runs.
    // From (2, 0) to (8, 0) the length is 6 and the gate lies at (5, 0); an odd length of 5 would
    // move it by 2.
    const int32_t nX = std::min(ptVertex->nX, ptNext->nX) + std::abs(nDX) * nLength / 2;
    const int32_t nY = std::min(ptVertex->nY, ptNext->nY) + std::abs(nDY) * nLength / 2;
    switch (DrlgGetActNum(ptDrlgLevel->eLevelId))
    {
    case 0:
    case 4:
        // The file bits must be emptied first, because OR alone would mix the new index with the
        // old one: 4 combined with 3 would read as 7.
        sCellOr(ptOutdoor->tCellFlags, nX, nY, ~sgcGateClear, DRLGGRIDOP_AND);
        sCellOr(ptOutdoor->tCellFlags, nX, nY,
                ptDrlgLevel->eLevelId == LEVEL_DROWNED_CATACOMBS ? sgcGateLevel17 : sgcGateOther);
        break;
    case 3:
        sCellOr(ptOutdoor->tCellFlags, nX, nY, sgcGateOther);
        break;
    case 1:
    {
        // Here a gate is a pair of presets chosen by the edge's direction. A direction other than
        // the four below leaves nFirst at 0 and places nothing.
        int32_t nFirst = 0;
        int32_t nSecond = 0;
        if (nDX == 0 && nDY == -1)
        {
            nFirst = 373;
            nSecond = 372;
        }
        else if (nDX == -1 && nDY == 0)
        {
            nFirst = 372;
            nSecond = 375;
        }
        else if (nDX == 1 && nDY == 0)
        {
            nFirst = 373;
            nSecond = 374;
        }
        else if (nDX == 0 && nDY == 1)
        {
            nFirst = 374;
            nSecond = 375;
        }
        if (nFirst != 0)
        {
            OutdoorPlacePreset(ptDrlgLevel, nX, nY, nFirst, -1, 0);
            // The absolute step puts the second half on the next cell toward larger x or y, even
            // when the edge runs the other way; the pairs above are chosen to suit that.
            OutdoorPlacePreset(ptDrlgLevel, nX + std::abs(nDX), nY + std::abs(nDY), nSecond, -1, 0);
        }
        break;
    }
    default:
        break;
    }
}

} // namespace

int32_t OutdoorGetBorderStyle(const SDRLGLEVEL* ptDrlgLevel, const SDRLGVERTEX* ptVertex)
{
    switch (ptDrlgLevel->eLevelType)
    {
    case LVLTYPE_ACT_1_WILDERNESS:
        // The style varies along the outline only for this level type. A null vertex is accepted
        // and gives style 1, which lets OutdoorDrawBorders ask whether the type has borders before
        // it looks at any edge.
        return ptVertex != nullptr && ptVertex->bFlag != 0 ? 0 : 1;
    case LVLTYPE_ACT_2_DESERT:
        return 2;
    case LVLTYPE_ACT_4_MESA:
        return 3;
    case LVLTYPE_ACT_5_RUINS:
        return ptDrlgLevel->eLevelId == LEVEL_SHARDGLASS_CAVERNS_LEVEL_2 ? 5 : 4;
    default:
        return -1;
    }
}

// Only unit steps along one axis have a row; anything else, or a style outside the table, answers
// 0. For example (0, -1) in style 3 takes row 1 and gives 800.
int32_t OutdoorGetEdgePreset(int32_t nDX, int32_t nDY, int32_t nStyle)
{
    if (nStyle < 0 || nStyle >= sgcBorderStyles)
    {
        return 0;
    }
    int32_t nRow = -1;
    if (nDX == -1 && nDY == 0)
    {
        nRow = 0;
    }
    else if (nDX == 0 && nDY == -1)
    {
        nRow = 1;
    }
    else if (nDX == 1 && nDY == 0)
    {
        nRow = 2;
    }
    else if (nDX == 0 && nDY == 1)
    {
        nRow = 3;
    }
    return nRow >= 0 ? sgcBorderPresets[static_cast<size_t>(nRow)][static_cast<size_t>(nStyle)] : 0;
}

int32_t OutdoorGetCornerPreset(int32_t nDX, int32_t nDY, int32_t nDX2, int32_t nDY2, int32_t nStyle)
{
    if (nStyle < 0 || nStyle >= sgcBorderStyles)
    {
        return 0;
    }
    const int32_t nX = sCornerCode(nDX, nDY);
    const int32_t nY = sCornerCode(nDX2, nDY2);
    // With codes in -4..4 the index runs from 0 to 80. A wide step (0, -2) followed by (2, 0) has
    // codes -2 and 4, so the index is 2 + 9 x 8 = 74, the entry is 6, and row 5 in style 2 gives
    // 369.
    const int32_t nValue = sgcCornerTable[static_cast<size_t>((nX + 4) + sgcCornerCodes * (nY + 4))];
    return nValue < 1 ? 0 : sgcBorderPresets[static_cast<size_t>(nValue - 1)][static_cast<size_t>(nStyle)];
}

uint32_t OutdoorGetExitFlag(SDRLGLEVEL* ptDrlgLevel, const SDRLGVERTEX* ptVertex)
{
    PALU_ASSERT(ptVertex);
    const SOUTDOORLEVEL* ptOutdoor = sLevel(ptDrlgLevel);
    const int32_t nW = ptOutdoor->nWidth;
    const int32_t nH = ptOutdoor->nHeight;
    // Sides are numbered 0 for smaller x, 1 for smaller y, 2 for larger x and 3 for larger y. A
    // corner vertex lies on two sides and takes the one that a clockwise outline follows from
    // there, so (0, 0) is side 1 and the opposite corner side 3.
    int32_t nSide = -1;
    if (ptVertex->nX == 0)
    {
        nSide = ptVertex->nY == 0 ? 1 : 0;
    }
    else if (ptVertex->nY == 0)
    {
        nSide = ptVertex->nX == nW - 1 ? 2 : 1;
    }
    else if (ptVertex->nX == nW - 1)
    {
        nSide = ptVertex->nY == nH - 1 ? 3 : 2;
    }
    else if (ptVertex->nY == nH - 1)
    {
        nSide = 3;
    }
    if (nSide < 0)
    {
        return 0;
    }
    // The probe lies half a cell beyond the side, level with the middle of the vertex's cell. For
    // a level at tile (100, 200) and vertex (0, 3) on side 0 it is (96, 228).
    static constexpr int32_t anProbe[4][2] = {{-4, 4}, {4, -4}, {12, 4}, {4, 12}};
    const int32_t nProbeX = ptDrlgLevel->tTileRect.nX + OUTDOOR_CELL_SIZE * ptVertex->nX + anProbe[nSide][0];
    const int32_t nProbeY = ptDrlgLevel->tTileRect.nY + OUTDOOR_CELL_SIZE * ptVertex->nY + anProbe[nSide][1];
    for (const SDRLGLINK* ptLink = ptOutdoor->ptLinkFirst; ptLink != nullptr; ptLink = ptLink->ptNext)
    {
        const auto* ptOther = static_cast<const SDRLGLEVEL*>(ptLink->ptOther);
        // Several neighbours can share a side, so the direction alone does not decide; the
        // neighbour's rectangle must also hold the probe.
        if (ptLink->nDir != nSide || !DrlgRectContains(&ptOther->tTileRect, nProbeX, nProbeY))
        {
            continue;
        }
        // A preset neighbour (a town) gets its exit like any other: plain
        // border cells beside its gate must link to its rooms, or the gate
        // leads nowhere.
        const LEVELID* peVis = DrlgGetLevelVisIds(ptDrlgLevel->ptDrlg, ptDrlgLevel->eLevelId);
        for (int32_t i = 0; i < DRLG_LEVEL_NEIGHBOURS; ++i)
        {
            if (peVis[i] == ptOther->eLevelId)
            {
                return DRLGROOM_FLAG_EXIT0 << i;
            }
        }
        // The neighbour was found but has no slot in the level's list, so there is no exit bit to
        // give, and the remaining links are not tried.
        return 0;
    }
    return 0;
}

void OutdoorMarkExits(SDRLGLEVEL* ptDrlgLevel)
{
    SOUTDOORLEVEL* ptOutdoor = sLevel(ptDrlgLevel);
    const SDRLGVERTEX* ptFirst = ptOutdoor->ptOutline;
    const SDRLGVERTEX* ptVertex = ptFirst;
    if (ptVertex == nullptr)
    {
        return;
    }
    // The outline must be a closed ring: the walk ends only on meeting the first vertex again.
    do
    {
        if ((ptVertex->bEdgeKind & sgcVertexOpen) != 0)
        {
            const uint32_t dwExit = OutdoorGetExitFlag(ptDrlgLevel, ptVertex);
            DrlgGridLineOp(&ptOutdoor->tRoomFlags, ptVertex, static_cast<int32_t>(dwExit), DRLGGRIDOP_OR, 1);
            // The line is marked even when the exit flag came back as 0. OutdoorCoverOutside stops
            // at these cells too, provided they were marked before it runs.
            DrlgGridLineOp(&ptOutdoor->tCellFlags, ptVertex,
                           static_cast<int32_t>(sLineValue(ptVertex->bFlag)), DRLGGRIDOP_OR, 1);
        }
        ptVertex = ptVertex->ptNext;
    } while (ptVertex != ptFirst);
}

// Walks the closed outline once. For each edge it lays the border, then the gate, then the corner
// at the edge's far end, and after the last edge it covers what lies outside.
void OutdoorDrawBorders(SDRLGLEVEL* ptDrlgLevel)
{
    SOUTDOORLEVEL* ptOutdoor = sLevel(ptDrlgLevel);
    const SDRLGVERTEX* ptFirst = ptOutdoor->ptOutline;
    if (ptFirst == nullptr || OutdoorGetBorderStyle(ptDrlgLevel, nullptr) < 0)
    {
        return; // a level type without border presets
    }
    const SDRLGVERTEX* ptVertex = ptFirst;
    do
    {
        const SDRLGVERTEX* ptNext = ptVertex->ptNext;
        const int32_t nStyle = OutdoorGetBorderStyle(ptDrlgLevel, ptVertex);
        int32_t nDX = 0;
        int32_t nDY = 0;
        DrlgGetVertexDirection(ptVertex, &nDX, &nDY);
        const bool bNoBorder = (ptVertex->bEdgeKind & sgcVertexNoBorder) != 0;
        const uint32_t dwLine = sLineValue(ptVertex->bFlag);
        if (!bNoBorder && (nDX != 0 || nDY != 0))
        {
            const int32_t nEdge = OutdoorGetEdgePreset(nDX, nDY, nStyle);
            int32_t nX = ptVertex->nX;
            int32_t nY = ptVertex->nY;
            // The start cell is left to the corner of the edge before, and the end cell is filled
            // here and then overlaid by this edge's own corner. From (0, 0) to (3, 0) the cells
            // are x = 1, 2 and 3. Edges must run along one axis, or the loop would step past its
            // end.
            while (nX != ptNext->nX || nY != ptNext->nY)
            {
                nX += nDX;
                nY += nDY;
                if (nEdge > 0)
                {
                    OutdoorPlacePreset(ptDrlgLevel, nX, nY, nEdge, -1, 0);
                }
                sCellOr(ptOutdoor->tCellFlags, nX, nY, dwLine);
            }
        }
        if ((ptVertex->bEdgeKind & sgcVertexOpen) != 0 && !bNoBorder)
        {
            sPlaceGate(ptDrlgLevel, ptVertex, nDX, nDY);
        }
        int32_t nDX2 = 0;
        int32_t nDY2 = 0;
        DrlgGetVertexDirection(ptNext, &nDX2, &nDY2);
        // Doubling a unit step makes it a wide segment for the corner table, so a bordered edge
        // and a bare one meeting at the same angle can get different corners.
        const int32_t nWide = bNoBorder ? 1 : 2;
        const int32_t nWide2 = (ptNext->bEdgeKind & sgcVertexNoBorder) != 0 ? 1 : 2;
        int32_t nCorner =
            OutdoorGetCornerPreset(nDX * nWide, nDY * nWide, nDX2 * nWide2, nDY2 * nWide2, nStyle);
        const uint32_t dwCornerLine = ptVertex->bFlag != 0 || ptNext->bFlag != 0 ? 3 : 1;
        if (nCorner == sgcCornerFence)
        {
            // Style 0 implies a nonzero flag on the arriving edge, so 21 is for a flag other than
            // 1. With flag 1 on this edge, the next edge decides between 19 and 20.
            nCorner = ptVertex->bFlag != 1 ? 21 : (ptNext->bFlag == 1 ? 19 : 20);
        }
        if (nCorner > 0)
        {
            OutdoorPlacePreset(ptDrlgLevel, ptNext->nX, ptNext->nY, nCorner, -1, 0);
            sCellOr(ptOutdoor->tCellFlags, ptNext->nX, ptNext->nY, dwCornerLine);
        }
        ptVertex = ptNext;
    } while (ptVertex != ptFirst);
    // Comes last because the cover is bounded by the line flags set above.
    OutdoorCoverOutside(ptDrlgLevel);
}

// Fills inward from each grid corner: down the corner's column until a line cell, and along each
// of those rows until a line cell. In a row of five with its line at x = 2, the left corner covers
// 0 and 1 and the right one 4 and 3. Without any line cell the whole grid would be covered.
void OutdoorCoverOutside(SDRLGLEVEL* ptDrlgLevel)
{
    SOUTDOORLEVEL* ptOutdoor = sLevel(ptDrlgLevel);
    const int32_t nW = ptOutdoor->nWidth;
    const int32_t nH = ptOutdoor->nHeight;
    if (nW <= 0 || nH <= 0)
    {
        return;
    }
    const int32_t anCorners[4][2] = {{0, 0}, {nW - 1, 0}, {0, nH - 1}, {nW - 1, nH - 1}};
    auto sLine = [&](int32_t nX, int32_t nY) {
        return (static_cast<uint32_t>(DrlgGridGetCell(&ptOutdoor->tCellFlags, nX, nY)) & OUTDOOR_CELL_LINE) !=
               0;
    };
    for (const auto& anCorner : anCorners)
    {
        // The scan runs away from the corner on both axes. On a grid one cell wide or high the
        // corners coincide, which only sets the same bit again.
        const int32_t nStepX = anCorner[0] == 0 ? 1 : -1;
        const int32_t nStepY = anCorner[1] == 0 ? 1 : -1;
        for (int32_t nY = anCorner[1]; nY >= 0 && nY < nH && !sLine(anCorner[0], nY); nY += nStepY)
        {
            for (int32_t nX = anCorner[0]; nX >= 0 && nX < nW && !sLine(nX, nY); nX += nStepX)
            {
                DrlgGridCellOp(&ptOutdoor->tCellFlags, nX, nY, static_cast<int32_t>(OUTDOOR_CELL_COVERED),
                               DRLGGRIDOP_OR);
            }
        }
    }
}
