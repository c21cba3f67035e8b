// The outdoor levels of act index 0: bends of the outline that take the
// second border style, exits and borders, grid substitutions, a river column
// with a bridge, the connection piece, set pieces, and paths from the
// entrances to a meeting point found by a bounded route search.
#include <algorithm>
#include <array>
#include <cstdlib>

#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DRLG/DrlgOutdoor.h"
#include "KaCommon/DRLG/DrlgOutdoorActs.h"
#include "KaCommon/DRLG/DrlgRoom.h"
#include "KaCommon/PATH/Path.h"
#include "KaCommon/UNITS/Seed.h"

namespace
{

// Level flag raised by sMarkBends when at least one run of vertices was marked.
// OutdoorWildGenerate reads it to decide whether a cliff border cell may be turned into a river
// end.
constexpr uint32_t sgcFlagBends = 0x20;
// Level flag saying that the connection has been dealt with. Three steps can provide it, and each
// is skipped once the flag is up: sWildSwapRiverEnd, then sPlaceConnectionCorner, then the
// fallback at the end of sWildPlaceCorners.
constexpr uint32_t sgcFlagConnection = 0x40;
constexpr uint32_t sgcCellSecondStyle = 0x2;
constexpr uint8_t sgcVertexOpen = DRLGVERTEX_EDGE_LINKED;
// Sides 0..3 are the directions +x, +y, -x and -y, as in sgnRouteSteps. The value 4 lies outside
// them, so sWildPathInnerPoint returns such a point unmoved and sWildSmoothPath leaves out its
// extra vertex.
constexpr int32_t sgcSideNone = 4;
// Size of the node pool and of the cell list, so a route that fits the pool also fits the list. A
// pass takes one node per step of depth, not one per cell visited.
constexpr int32_t sgcRouteNodes = 900;
constexpr int32_t sgcRouteGrowth = 5;
// With a growth of 5 the slack gives at most seven passes per route, their bounds rising by 0, 5,
// 10 and so on up to 30 above the first.
constexpr int32_t sgcRouteSlack = 35;
constexpr int32_t sgcRoadWidth = 2;
// Low bits of a road floor value; the tile sequence goes in from bit 8 up. Sequence 1, for
// instance, gives 0x182.
constexpr uint32_t sgcRoadFloor = 0x82;

// The tile sequence of a road tile by the mask of its road neighbours.
constexpr std::array<uint8_t, 256> sgbWildRoadTiles = {
    0,  0,  16, 16, 0,  0,  16, 16, 14, 14, 6,  19, 14, 14, 6,  19, // 0
    15, 15, 5,  5,  15, 15, 21, 21, 8,  8,  10, 38, 8,  8,  40, 20, // 1
    0,  0,  16, 16, 0,  0,  16, 16, 14, 14, 6,  19, 14, 14, 6,  19, // 2
    15, 15, 5,  5,  15, 15, 21, 21, 8,  8,  10, 38, 8,  8,  40, 20, // 3
    13, 13, 7,  7,  13, 13, 13, 7,  4,  4,  11, 37, 4,  4,  11, 43, // 4
    3,  3,  12, 12, 3,  3,  39, 39, 9,  9,  2,  43, 9,  9,  44, 26, // 5
    13, 13, 7,  7,  13, 13, 13, 7,  23, 23, 41, 17, 23, 23, 41, 17, // 6
    3,  3,  12, 12, 3,  3,  39, 39, 42, 42, 46, 42, 42, 42, 33, 31, // 7
    0,  0,  16, 16, 0,  0,  16, 16, 14, 14, 6,  19, 14, 14, 6,  19, // 8
    15, 15, 5,  5,  15, 15, 21, 21, 8,  8,  10, 38, 8,  8,  35, 20, // 9
    0,  0,  16, 16, 0,  0,  16, 16, 14, 14, 6,  19, 14, 14, 6,  19, // 10
    15, 15, 5,  5,  15, 15, 21, 21, 8,  8,  10, 38, 8,  8,  40, 20, // 11
    13, 13, 7,  7,  13, 13, 13, 7,  4,  4,  11, 37, 4,  4,  11, 37, // 12
    18, 18, 35, 35, 18, 18, 22, 22, 36, 36, 45, 34, 36, 36, 28, 29, // 13
    13, 13, 7,  7,  13, 13, 13, 7,  23, 23, 41, 17, 23, 23, 41, 17, // 14
    18, 18, 35, 35, 18, 18, 22, 22, 24, 24, 25, 32, 24, 24, 30, 1,  // 15
};

// Left and right river files by the preset already in the cell, presets 4..15.
constexpr std::array<std::array<int32_t, 2>, 12> sgnWildRiverFiles = {{
    {2, 2},
    {0, 3},
    {1, 1},
    {3, 0},
    {0, 2},
    {0, 1},
    {1, 0},
    {2, 0},
    {2, 3},
    {1, 3},
    {3, 1},
    {3, 2},
}};

// A point in the tile coordinates of the whole act, not relative to the level, with the side that
// tells in which direction the path runs on from it.
struct SWILDPOINT
{
    int32_t nX;
    int32_t nY;
    int32_t nSide;
};

// Parallel arrays: index i is the same path in all four, and entries from nCount on are unset. A
// path runs from atNear over atHub and the route cells to atInner and atEnd. sFindEnds fills the
// ends, sWildPlacePaths the inner points, and sWildPlaceHub the other two, which depend on the
// ends.
struct SWILDPATHS
{
    std::array<SWILDPOINT, OUTDOOR_PATHS> atEnd;   // A
    std::array<SWILDPOINT, OUTDOOR_PATHS> atInner; // B
    std::array<SWILDPOINT, OUTDOOR_PATHS> atHub;   // C
    std::array<SWILDPOINT, OUTDOOR_PATHS> atNear;  // D
    int32_t nCount;
};

// Fetches the outdoor data through a const level but hands it back writable, so the const of the
// argument does not protect it. A level without outdoor data trips the assertion.
SOUTDOORLEVEL* sLevel(const SDRLGLEVEL* ptDrlgLevel)
{
    SOUTDOORLEVEL* ptOutdoor = OutdoorGetLevel(ptDrlgLevel);
    PALU_ASSERT(ptOutdoor);
    return ptOutdoor;
}

// Each call advances the level's own seed. Adding, dropping or reordering draws therefore changes
// the later choices made from it, and with them the layout a given seed produces.
uint32_t sDraw(SDRLGLEVEL* ptDrlgLevel)
{
    return SeedNextRandom(&ptDrlgLevel->tSeed);
}

uint32_t sCellFlags(const SOUTDOORLEVEL* ptOutdoor, int32_t nX, int32_t nY)
{
    return static_cast<uint32_t>(DrlgGridGetCell(&ptOutdoor->tCellFlags, nX, nY));
}

// Reads the file number from the same flag word that holds the cell's state bits. The word is
// masked as unsigned before the shift, so a set top bit cannot smear into the result.
int32_t sCellFile(const SOUTDOORLEVEL* ptOutdoor, int32_t nX, int32_t nY)
{
    return static_cast<int32_t>((sCellFlags(ptOutdoor, nX, nY) & OUTDOOR_CELL_FILE) >>
                                OUTDOOR_CELL_FILE_SHIFT);
}

int32_t sCellPreset(const SOUTDOORLEVEL* ptOutdoor, int32_t nX, int32_t nY)
{
    return DrlgGridGetCell(&ptOutdoor->tPresets, nX, nY);
}

// The line comes from the caller, since __LINE__ in here would name this helper for every report.
// Callers carry on after the warning.
void sReport(const char* szText, int nLine)
{
    PaluAssertWarn(szText, __FILE__, nLine);
}

// ---------------------------------------------------------------------------
// Bends
// ---------------------------------------------------------------------------

bool sOpen(const SDRLGVERTEX* ptVertex)
{
    return (ptVertex->bEdgeKind & sgcVertexOpen) != 0;
}

// A run consists of edges that go right or up (y grows downwards). It stops at the first edge that
// goes down or left, and at an edge with an open vertex at either end.
bool sWildEndsRun(const SDRLGVERTEX* ptU)
{
    const SDRLGVERTEX* ptS = ptU->ptNext;
    return ptU->nY < ptS->nY || ptS->nX < ptU->nX || sOpen(ptU) || sOpen(ptS);
}

// Looks at two edges in a row, right then down or up then right. Three vertices are involved, but
// only the first two are tested for being open. The outline must be a closed ring, as both next
// pointers are followed without a null test.
bool sWildIsBend(const SDRLGVERTEX* ptW)
{
    const SDRLGVERTEX* ptS = ptW->ptNext;
    const SDRLGVERTEX* ptS2 = ptS->ptNext;
    return !sOpen(ptW) && !sOpen(ptS) &&
           ((ptW->nX < ptS->nX && ptS->nY < ptS2->nY) || (ptS->nY < ptW->nY && ptS->nX < ptS2->nX));
}

// Walks the outline ring once, finds runs of edges that go right or up, and sets bFlag on each run
// from its first vertex to its last bend. A run without a bend stays unmarked. An empty outline is
// left alone.
void sMarkBends(SDRLGLEVEL* ptDrlgLevel)
{
    SOUTDOORLEVEL* ptOutdoor = sLevel(ptDrlgLevel);
    SDRLGVERTEX* ptHead = ptOutdoor->ptOutline;
    if (ptHead == nullptr)
    {
        return;
    }
    int32_t nRing = 0;
    SDRLGVERTEX* ptPrev = ptHead;
    // Counts the ring and leaves ptPrev on the vertex before the head, which the start test below
    // needs for its first vertex. With a single vertex the count is 1 and ptPrev is the head
    // itself.
    do
    {
        ++nRing;
        if (ptPrev->ptNext == ptHead)
        {
            break;
        }
        ptPrev = ptPrev->ptNext;
    } while (ptPrev != ptHead);
    SDRLGVERTEX* ptV = ptHead;
    for (int32_t nSeen = 0; nSeen < nRing;)
    {
        const SDRLGVERTEX* ptN = ptV->ptNext;
        // A run starts where the outline turns from up to right or from left to up. The turn is
        // judged from the previous vertex, so ptPrev must trail ptV through both branches of the
        // loop.
        const bool bStarts =
            !sOpen(ptV) && !sOpen(ptPrev) &&
            ((ptV->nX < ptN->nX && ptPrev->nY > ptV->nY) || (ptV->nY > ptN->nY && ptPrev->nX > ptV->nX));
        if (!bStarts)
        {
            ptPrev = ptV;
            ptV = ptV->ptNext;
            ++nSeen;
            continue;
        }
        SDRLGVERTEX* ptU = ptV;
        SDRLGVERTEX* ptW = nullptr;
        SDRLGVERTEX* ptBeforeU = ptPrev;
        int32_t nRun = 0;
        // The count limits the run to one lap, so an outline that never meets an ending edge
        // cannot loop for ever. ptW is overwritten by each later bend and ends up as the last one.
        while (nRun < nRing && !sWildEndsRun(ptU))
        {
            if (sWildIsBend(ptU))
            {
                ptW = ptU;
            }
            ptBeforeU = ptU;
            ptU = ptU->ptNext;
            ++nRun;
        }
        if (ptW != nullptr)
        {
            // The loop has no end test of its own but is sure to stop: ptW was met while walking
            // forward from ptV, so following the next pointers reaches it. Both end vertices are
            // marked.
            for (SDRLGVERTEX* ptK = ptV;; ptK = ptK->ptNext)
            {
                ptK->bFlag = 1;
                if (ptK == ptW)
                {
                    break;
                }
            }
            ptOutdoor->dwFlags |= sgcFlagBends;
        }
        // Go on after the run; the vertex that ended it is looked at next.
        nSeen += std::max(nRun, 1);
        // nRun is 0 when the run ends on its first vertex, for example because the next vertex is
        // open. Stepping on by one vertex then keeps the loop moving; otherwise the walk resumes
        // at the vertex that ended the run, with its true predecessor.
        ptPrev = nRun > 0 ? ptBeforeU : ptV;
        ptV = nRun > 0 ? ptU : ptV->ptNext;
    }
}

// ---------------------------------------------------------------------------
// River, connection piece, set pieces
// ---------------------------------------------------------------------------

bool sWildColumnClear(const SOUTDOORLEVEL* ptOutdoor, int32_t nX)
{
    // A column outside the grid counts as not clear, so callers may pass nWidth - 2 or nWidth / 2
    // - 1 on a narrow level without a test of their own.
    if (nX < 0 || nX >= ptOutdoor->nWidth)
    {
        return false;
    }
    for (int32_t nY = 0; nY < ptOutdoor->nHeight; ++nY)
    {
        if ((sCellFlags(ptOutdoor, nX, nY) & sgcCellSecondStyle) != 0)
        {
            return false;
        }
    }
    return true;
}

// Presets 4..15 take the table's file; any other preset under the river
// takes file 3, like an open cell.
int32_t sRiverFile(const SOUTDOORLEVEL* ptOutdoor, int32_t nX, int32_t nY, int nSide)
{
    const int32_t nPreset = sCellPreset(ptOutdoor, nX, nY);
    if (nPreset == 0)
    {
        // An empty cell that is covered takes file 0 and an open one file 3. The bridge search
        // later asks for file 3 in both columns, so covered cells are ruled out there.
        return (sCellFlags(ptOutdoor, nX, nY) & OUTDOOR_CELL_COVERED) != 0 ? 0 : 3;
    }
    // This matters for the right column. The table row of this border is {3, 0}, so without the
    // test a right-hand cell with file 3 would get file 0; on the left the answer is 3 either way.
    if (nPreset == PRESET_FENCE_BORDER_3 && sCellFile(ptOutdoor, nX, nY) == 3)
    {
        return 3;
    }
    if (nPreset >= PRESET_FENCE_BORDER_0 && nPreset <= PRESET_FENCE_BORDER_11)
    {
        return sgnWildRiverFiles[static_cast<size_t>(nPreset - PRESET_FENCE_BORDER_0)]
                                [static_cast<size_t>(nSide)];
    }
    return 3;
}

// Lays the river down the two columns nX and nX + 1 over the full height, then tries to bridge it.
// Callers first check with sWildColumnClear that both columns exist and are free of the second
// style.
void sWildPlaceRiver(SDRLGLEVEL* ptDrlgLevel, int32_t nX)
{
    SOUTDOORLEVEL* ptOutdoor = sLevel(ptDrlgLevel);
    for (int32_t nY = 0; nY < ptOutdoor->nHeight; ++nY)
    {
        // Both files are worked out from the presets already in the row, so they have to be read
        // before the river pieces replace those presets.
        const int32_t nLeft = sRiverFile(ptOutdoor, nX, nY, 0);
        const int32_t nRight = sRiverFile(ptOutdoor, nX + 1, nY, 1);
        OutdoorPlacePreset(ptDrlgLevel, nX, nY, PRESET_WILD_RIVER_LEFT, nLeft, 0);
        OutdoorPlacePreset(ptDrlgLevel, nX + 1, nY, PRESET_WILD_RIVER_RIGHT, nRight, 0);
    }
    // A bridge is wanted when flag 0x4 or 0x10 is set. With 0x8 alone the river stays unbroken and
    // no number is drawn.
    if ((ptOutdoor->dwFlags & 0x14) == 0)
    {
        return;
    }
    // Leaves out the top and bottom rows, so bridges lie in rows 1 to nHeight - 2, the same range
    // sWildPlaceHub searches. A level of height 2 or less has no such row.
    const int32_t nH = ptOutdoor->nHeight - 2;
    if (nH <= 0)
    {
        return;
    }
    const auto nO = static_cast<int32_t>(SeedRandomRange(&ptDrlgLevel->tSeed, nH));
    for (int32_t i = 0; i < nH; ++i)
    {
        // Tries every inner row once, beginning at a drawn one and wrapping round. With height 10,
        // nH is 8; an offset of 5 gives rows 6, 7, 8, 1, 2, 3, 4, 5.
        const int32_t nL = (nO + i) % nH + 1;
        if (!OutdoorCellIsFree(ptDrlgLevel, nX - 1, nL))
        {
            continue;
        }
        // With flag 0x4 the cell beyond the right bank is not asked for. For a river in the last
        // two columns, nX + 2 would lie outside the grid.
        if ((ptOutdoor->dwFlags & 0x4) == 0 && !OutdoorCellIsFree(ptDrlgLevel, nX + 2, nL))
        {
            continue;
        }
        if (sCellFile(ptOutdoor, nX, nL) != 3 || sCellFile(ptOutdoor, nX + 1, nL) != 3)
        {
            continue;
        }
        // File 1 marks the left half of the bridge. sCellSide and sWildPlaceHub recognise a bridge
        // by that number, so it must stay in step with them.
        OutdoorPlacePreset(ptDrlgLevel, nX, nL, PRESET_WILD_BRIDGE, 1, 0);
        OutdoorPlacePreset(ptDrlgLevel, nX + 1, nL, PRESET_WILD_BRIDGE,
                           (ptOutdoor->dwFlags & 0x4) != 0 ? 3 : 2, 0);
        return;
    }
}

// Turns the first cliff border cell found into a river end, which sCellSide then treats as the
// start of a path. One draw picks whether columns or rows are scanned first, so a level with
// several candidates does not favour the same one for every seed.
void sWildSwapRiverEnd(SDRLGLEVEL* ptDrlgLevel)
{
    SOUTDOORLEVEL* ptOutdoor = sLevel(ptDrlgLevel);
    const bool bColumns = (sDraw(ptDrlgLevel) & 1) != 0;
    const int32_t nOuter = bColumns ? ptOutdoor->nWidth : ptOutdoor->nHeight;
    const int32_t nInner = bColumns ? ptOutdoor->nHeight : ptOutdoor->nWidth;
    for (int32_t i = 0; i < nOuter; ++i)
    {
        for (int32_t j = 0; j < nInner; ++j)
        {
            const int32_t nX = bColumns ? i : j;
            const int32_t nY = bColumns ? j : i;
            const int32_t nPreset = sCellPreset(ptOutdoor, nX, nY);
            if (nPreset == PRESET_CLIFF_BORDER_0 || nPreset == PRESET_CLIFF_BORDER_1)
            {
                // The numbers cross over: border 0 becomes end 1 and border 1 becomes end 0.
                // sCellSide gives end 1 the side 0 and end 0 the side 1.
                OutdoorPlacePreset(ptDrlgLevel, nX, nY,
                                   nPreset == PRESET_CLIFF_BORDER_0 ? PRESET_WILD_RIVER_END_1
                                                                    : PRESET_WILD_RIVER_END_0,
                                   -1, 0);
                ptOutdoor->dwFlags |= sgcFlagConnection;
                return;
            }
        }
    }
    // Reached when the level has no such border cell. The connection flag stays down, so the later
    // steps still place a connection.
    sReport("fAdded", __LINE__);
}

// Puts the connection near one of four corners, chosen by two bits of a single draw: bit 0 moves
// it to column 3, bit 1 to row 3. On a 10 by 10 level without flag 0x10, a draw of 0 gives cell
// (5, 6) and a draw of 2 gives (5, 3).
void sPlaceConnectionCorner(SDRLGLEVEL* ptDrlgLevel)
{
    SOUTDOORLEVEL* ptOutdoor = sLevel(ptDrlgLevel);
    int32_t nX = ptOutdoor->nWidth - ((ptOutdoor->dwFlags & 0x10) != 0 ? 4 : 5);
    int32_t nY = ptOutdoor->nHeight - 4;
    const uint32_t dwR = sDraw(ptDrlgLevel) & 3;
    if ((dwR & 1) != 0)
    {
        nX = 3;
    }
    if ((dwR & 2) != 0)
    {
        nY = 3;
    }
    // Thornfield's connection is the closed cave room (whose map has no exits).
    OutdoorPlacePreset(
        ptDrlgLevel, nX, nY,
        ptDrlgLevel->eLevelId == LEVEL_THORNFIELD ? PRESET_CAVE_CLOSED_ROOM : PRESET_WILD_CONNECTION, -1, 0);
    ptOutdoor->dwFlags |= sgcFlagConnection;
}

// Returns a pointer into the linked level itself, not a copy, so it is good only as long as that
// level lives. Null when no link leads to the level asked for.
const SDRLGRECT* sLinkedRect(const SOUTDOORLEVEL* ptOutdoor, LEVELID eLevel)
{
    for (const SDRLGLINK* ptLink = ptOutdoor->ptLinkFirst; ptLink != nullptr; ptLink = ptLink->ptNext)
    {
        const auto* ptOther = static_cast<const SDRLGLEVEL*>(ptLink->ptOther);
        if (ptOther != nullptr && ptOther->eLevelId == eLevel)
        {
            return &ptOther->tTileRect;
        }
    }
    return nullptr;
}

// Adds the middle river, the town pieces that the level flags ask for, and a connection if none
// has been placed. It must run before the paths, because sWildPlaceHub looks for the middle
// river's bridge and sCellSide for the connection.
void sWildPlaceCorners(SDRLGLEVEL* ptDrlgLevel)
{
    SOUTDOORLEVEL* ptOutdoor = sLevel(ptDrlgLevel);
    const int32_t nW = ptOutdoor->nWidth;
    const int32_t nH = ptOutdoor->nHeight;
    // The middle river takes the columns on both sides of the centre line: 4 and 5 for a width of
    // 10. If either has a second style cell, the level gets no middle river.
    if ((ptOutdoor->dwFlags & 0x10) != 0 && sWildColumnClear(ptOutdoor, nW / 2 - 1) &&
        sWildColumnClear(ptOutdoor, nW / 2))
    {
        sWildPlaceRiver(ptDrlgLevel, nW / 2 - 1);
    }
    if ((ptOutdoor->dwFlags & 0x80) != 0)
    {
        OutdoorPlacePreset(ptDrlgLevel, 0, 0, PRESET_WILD_TOWN_CORNER, 1, 0);
    }
    if ((ptOutdoor->dwFlags & 0x100) != 0)
    {
        OutdoorPlacePreset(ptDrlgLevel, nW - 7, 0, PRESET_WILD_TOWN_CORNER, 2, 0);
    }
    if ((ptOutdoor->dwFlags & 0x200) != 0)
    {
        OutdoorPlacePreset(ptDrlgLevel, 0, 1, PRESET_WILD_TOWN_SIDE, 1, 0);
    }
    if ((ptOutdoor->dwFlags & 0x400) != 0)
    {
        OutdoorPlacePreset(ptDrlgLevel, 0, nH - 6, PRESET_WILD_TOWN_SIDE, 1, 0);
    }
    // An earlier step has already provided the connection, and placing another here would give the
    // level two.
    if ((ptOutdoor->dwFlags & sgcFlagConnection) != 0)
    {
        return;
    }
    BOOL fAdded = 0;
    const SDRLGRECT* ptTown = sLinkedRect(ptOutdoor, 1);
    if (ptDrlgLevel->eLevelId == LEVEL_THORNFIELD && ptTown != nullptr)
    {
        // With a link to the town, the closed room is placed by the variant that takes the town's
        // rectangle; without one, the random placement below serves this level too.
        fAdded = OutdoorPlacePresetFar(ptDrlgLevel, ptTown, PRESET_CAVE_CLOSED_ROOM, -1, 1, 15);
    }
    else
    {
        fAdded = OutdoorPlacePresetRandom(ptDrlgLevel,
                                          ptDrlgLevel->eLevelId == LEVEL_THORNFIELD ? PRESET_CAVE_CLOSED_ROOM
                                                                                    : PRESET_WILD_CONNECTION,
                                          -1, 1, 15);
    }
    if (!fAdded)
    {
        sReport("fAdded", __LINE__);
    }
    ptOutdoor->dwFlags |= sgcFlagConnection;
}

void sNearMark(SDRLGLEVEL* ptDrlgLevel, int32_t nPreset, int32_t nTimes = 1)
{
    for (int32_t i = 0; i < nTimes; ++i)
    {
        OutdoorPlacePresetNearMark(ptDrlgLevel, nPreset, -1);
    }
}

void sRandom(SDRLGLEVEL* ptDrlgLevel, int32_t nPreset)
{
    OutdoorPlacePresetRandom(ptDrlgLevel, nPreset, -1, 0, 15);
}

// Places one piece, and a second when the low two bits of the draw are zero. Otherwise bExtra
// allows another draw that may add preset 49. With bExtra set the draws and placements match
// sPairOrExtra, without it sOneOrTwo.
void sWildPlacePair(SDRLGLEVEL* ptDrlgLevel, int32_t nPreset, bool bExtra)
{
    const uint32_t dwR = sDraw(ptDrlgLevel);
    sNearMark(ptDrlgLevel, nPreset);
    if ((dwR & 3) == 0)
    {
        sNearMark(ptDrlgLevel, nPreset);
    }
    else if (bExtra && (sDraw(ptDrlgLevel) & 1) != 0)
    {
        sNearMark(ptDrlgLevel, 49);
    }
}

// One of a pair, then either a second or, on an odd draw, preset 49.
void sPairOrExtra(SDRLGLEVEL* ptDrlgLevel, int32_t nPreset)
{
    if ((sDraw(ptDrlgLevel) & 3) != 0)
    {
        sNearMark(ptDrlgLevel, nPreset);
        if ((sDraw(ptDrlgLevel) & 1) != 0)
        {
            sNearMark(ptDrlgLevel, 49);
        }
    }
    else
    {
        sNearMark(ptDrlgLevel, nPreset, 2);
    }
}

// The count is settled by a draw taken before the first placement: two pieces when its low two
// bits are zero, else one.
void sOneOrTwo(SDRLGLEVEL* ptDrlgLevel, int32_t nPreset)
{
    sNearMark(ptDrlgLevel, nPreset, (sDraw(ptDrlgLevel) & 3) == 0 ? 2 : 1);
}

// The order within a case is part of the result: the pieces are placed one after another on the
// same grid, and the draws between them come from the same seed. Moving a line changes the layout
// for a given seed. Levels without a case get no set pieces.
void sPlaceLevelPresets(SDRLGLEVEL* ptDrlgLevel)
{
    switch (ptDrlgLevel->eLevelId)
    {
    case LEVEL_THORNFIELD:
        sNearMark(ptDrlgLevel, 46);
        sOneOrTwo(ptDrlgLevel, 47);
        sRandom(ptDrlgLevel, 29);
        sRandom(ptDrlgLevel, 30);
        break;
    case LEVEL_ASHMOOR:
        sPairOrExtra(ptDrlgLevel, 48);
        sRandom(ptDrlgLevel, 44);
        sRandom(ptDrlgLevel, 29);
        sRandom(ptDrlgLevel, 30);
        break;
    case LEVEL_GREYWATER_FEN:
        sNearMark(ptDrlgLevel, 160);
        sNearMark(ptDrlgLevel, 45);
        sRandom(ptDrlgLevel, 162);
        sPairOrExtra(ptDrlgLevel, 47);
        sOneOrTwo(ptDrlgLevel, 42);
        sRandom(ptDrlgLevel, 31);
        break;
    case LEVEL_STONEBARROW_HILLS:
        sRandom(ptDrlgLevel, 161);
        sRandom(ptDrlgLevel, 41);
        sRandom(ptDrlgLevel, 40);
        sNearMark(ptDrlgLevel, 160);
        sNearMark(ptDrlgLevel, 45);
        sRandom(ptDrlgLevel, 162);
        sPairOrExtra(ptDrlgLevel, 48);
        sOneOrTwo(ptDrlgLevel, 43);
        sRandom(ptDrlgLevel, 31);
        sRandom(ptDrlgLevel, 29);
        sRandom(ptDrlgLevel, 30);
        break;
    case LEVEL_OLD_MILL_ROAD:
        sRandom(ptDrlgLevel, 163);
        sRandom(ptDrlgLevel, 38);
        sRandom(ptDrlgLevel, 39);
        sNearMark(ptDrlgLevel, 160);
        sNearMark(ptDrlgLevel, 45);
        sRandom(ptDrlgLevel, 162);
        sPairOrExtra(ptDrlgLevel, 47);
        sOneOrTwo(ptDrlgLevel, 42);
        sRandom(ptDrlgLevel, 31);
        sRandom(ptDrlgLevel, 29);
        sRandom(ptDrlgLevel, 30);
        break;
    case LEVEL_TANGLEWOOD:
        sWildPlacePair(ptDrlgLevel, 48, true);
        sWildPlacePair(ptDrlgLevel, 43, false);
        sRandom(ptDrlgLevel, 31);
        break;
    case LEVEL_DROWNED_CATACOMBS:
        OutdoorPlacePreset(ptDrlgLevel, 1, 1, PRESET_STANDING_STONES, -1, 0);
        break;
    case LEVEL_EMBER_CELLAR:
        for (const int32_t nPreset : {50, 46, 31, 38, 39, 29, 30})
        {
            sRandom(ptDrlgLevel, nPreset);
        }
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------------------
// Paths
// ---------------------------------------------------------------------------

struct SROUTENODE
{
    int32_t nX;
    int32_t nY;
    // Cost from the start, 2 for each step.
    int32_t nG;
    int32_t nEstimate;
    int32_t nF;
    int32_t nHeading;
    // The direction being tried now, whereas nHeading stays the direction towards the goal for as
    // long as the node stands on its cell.
    int32_t nDir;
    // Row of sgnRouteOrders for the node, fixed when it is started; nPos is the column reached in
    // that row.
    int32_t nRow;
    int32_t nPos;
    int32_t nTries;
    SROUTENODE* ptParent;
    // The node for the next step, kept when the search backs out. A new try at the same depth
    // overwrites it instead of taking another from the pool.
    SROUTENODE* ptChild;
};

// The search's nodes: scratch of the thread, one set per search.
thread_local std::array<SROUTENODE, sgcRouteNodes> stRouteNodes;

// Turns for a node with a parent, by how far the parent's direction is from the heading. The first
// entry is added to the heading, each later one to the direction just tried. In row 2 with heading
// 0 the tries are 3, then 3 + 2 = 1, then 1 + 1 = 2, all modulo 4; direction 0, which leads back
// to the parent, is left out.
constexpr std::array<std::array<int32_t, 4>, 4> sgnRouteOrders = {{
    {0, 1, 2, 3},
    {0, 1, 1, 1},
    {3, 2, 1, 2},
    {0, 3, 2, 1},
}};
constexpr std::array<std::array<int32_t, 2>, 4> sgnRouteSteps = {{{1, 0}, {0, 1}, {-1, 0}, {0, -1}}};

// The longer distance counts double and the shorter once: 3 by 4 cells give 3 + 8 = 11, while the
// seven steps really cost 14. As the estimate never exceeds the true cost, a bound test with it
// cannot reject a route that would have fitted.
int32_t sEstimate(int32_t nX, int32_t nY, int32_t nGX, int32_t nGY)
{
    const int32_t nDX = std::abs(nGX - nX);
    const int32_t nDY = std::abs(nGY - nY);
    return std::min(nDX, nDY) + 2 * std::max(nDX, nDY);
}

// Halves the coarse direction to a quarter turn and wraps it to 0..3, so that it can index
// sgnRouteSteps.
int32_t sHeading(int32_t nX, int32_t nY, int32_t nGX, int32_t nGY)
{
    return (PathGetCoarseDirection(nX, nY, nGX, nGY) / 2) & 3;
}

struct SROUTE
{
    const SOUTDOORLEVEL* ptOutdoor;
    int32_t nGoalX;
    int32_t nGoalY;
};

// A cell can be entered when it is inside the grid, holds no preset and is not already on the
// current route. The last test walks the parents back to the start, which keeps the route from
// crossing itself.
bool sCellOpen(const SROUTE& tRoute, const SROUTENODE* ptNode, int32_t nX, int32_t nY)
{
    if (!DrlgGridContains(&tRoute.ptOutdoor->tCellFlags, nX, nY) ||
        (sCellFlags(tRoute.ptOutdoor, nX, nY) & OUTDOOR_CELL_PRESET) != 0)
    {
        return false;
    }
    for (const SROUTENODE* ptOn = ptNode; ptOn != nullptr; ptOn = ptOn->ptParent)
    {
        if (ptOn->nX == nX && ptOn->nY == nY)
        {
            return false;
        }
    }
    return true;
}

enum class ROUTEPASS
{
    FOUND,
    FAILED,
    FULL,
};

// Prepares a node whose position and cost are already set. It leaves ptChild alone on purpose, so
// that a reused node keeps the chain of nodes below it.
void sStartNode(SROUTENODE* ptNode, const SROUTE& tRoute, SROUTENODE* ptParent)
{
    const int32_t nHeading = sHeading(ptNode->nX, ptNode->nY, tRoute.nGoalX, tRoute.nGoalY);
    ptNode->nEstimate = sEstimate(ptNode->nX, ptNode->nY, tRoute.nGoalX, tRoute.nGoalY);
    ptNode->nF = ptNode->nG + ptNode->nEstimate;
    ptNode->nHeading = nHeading;
    ptNode->ptParent = ptParent;
    ptNode->nPos = 0;
    ptNode->nTries = 0;
    if (ptParent == nullptr)
    {
        ptNode->nRow = 0;
        ptNode->nDir = nHeading;
    }
    else
    {
        // The difference between the way the route arrived and the way it should go picks the row.
        // Arriving by direction 3 with the goal in direction 1 gives row 2, whose first entry 3
        // makes the first try (1 + 3) & 3 = 0.
        ptNode->nRow = (ptParent->nDir - nHeading) & 3;
        ptNode->nDir = (nHeading + sgnRouteOrders[static_cast<size_t>(ptNode->nRow)][0]) & 3;
    }
}

// Moves the node to its next direction; false when its tries are used up.
bool sNextTry(SROUTENODE* ptNode)
{
    ++ptNode->nTries;
    if (ptNode->ptParent == nullptr)
    {
        // Offsets from the heading, not from the last try as in the table: straight on, one turn,
        // the opposite turn, and back. The start has no cell behind it, so all four directions are
        // open to it.
        static constexpr std::array<int32_t, 4> anRoot = {0, 1, 3, 2};
        if (ptNode->nTries >= 4)
        {
            return false;
        }
        ptNode->nDir = (ptNode->nHeading + anRoot[static_cast<size_t>(ptNode->nTries)]) & 3;
        return true;
    }
    if (ptNode->nTries >= 3)
    {
        return false;
    }
    ++ptNode->nPos;
    ptNode->nDir = (ptNode->nDir +
                    sgnRouteOrders[static_cast<size_t>(ptNode->nRow)][static_cast<size_t>(ptNode->nPos)]) &
                   3;
    return true;
}

// One depth-first pass: steps forward while the next cell is open and within the bound, and
// otherwise turns or backs up. On success the goal node's parents form the route, valid until the
// next pass reuses the pool.
ROUTEPASS sRoutePass(const SROUTE& tRoute, int32_t nStartX, int32_t nStartY, int32_t nBound,
                     SROUTENODE** pptGoal)
{
    auto& atNodes = stRouteNodes;
    int32_t nUsed = 1;
    SROUTENODE* ptNode = &atNodes[0];
    *ptNode = SROUTENODE{};
    ptNode->nX = nStartX;
    ptNode->nY = nStartY;
    sStartNode(ptNode, tRoute, nullptr);
    while (true)
    {
        const auto& anStep = sgnRouteSteps[static_cast<size_t>(ptNode->nDir)];
        const int32_t nX = ptNode->nX + anStep[0];
        const int32_t nY = ptNode->nY + anStep[1];
        const bool bGoal = nX == tRoute.nGoalX && nY == tRoute.nGoalY;
        // The goal skips both the open test and the bound, so it is reached even when its cell
        // holds a preset or lies outside the grid.
        bool bTaken = bGoal || sCellOpen(tRoute, ptNode, nX, nY);
        if (bTaken && !bGoal && ptNode->nG + 2 + sEstimate(nX, nY, tRoute.nGoalX, tRoute.nGoalY) > nBound)
        {
            bTaken = false;
        }
        if (bTaken)
        {
            SROUTENODE* ptChild = ptNode->ptChild;
            if (ptChild == nullptr)
            {
                if (nUsed >= sgcRouteNodes)
                {
                    return ROUTEPASS::FULL;
                }
                ptChild = &atNodes[static_cast<size_t>(nUsed++)];
                *ptChild = SROUTENODE{};
                ptNode->ptChild = ptChild;
            }
            ptChild->nX = nX;
            ptChild->nY = nY;
            ptChild->nG = ptNode->nG + 2;
            sStartNode(ptChild, tRoute, ptNode);
            if (bGoal)
            {
                *pptGoal = ptChild;
                return ROUTEPASS::FOUND;
            }
            ptNode = ptChild;
            continue;
        }
        // Backs up until some node has a direction left to try. When the start itself runs out,
        // the pass is over.
        while (!sNextTry(ptNode))
        {
            if (ptNode->ptParent == nullptr)
            {
                return nUsed >= sgcRouteNodes ? ROUTEPASS::FULL : ROUTEPASS::FAILED;
            }
            ptNode = ptNode->ptParent;
        }
    }
}

SDRLGVERTEX* sAppend(HPALUPOOL hPool, SDRLGVERTEX** pptFirst, SDRLGVERTEX* ptLast, int32_t nX, int32_t nY)
{
    SDRLGVERTEX* ptVertex = DrlgAllocVertex(hPool, 0);
    ptVertex->nX = nX;
    ptVertex->nY = nY;
    if (ptLast == nullptr)
    {
        *pptFirst = ptVertex;
    }
    else
    {
        ptLast->ptNext = ptVertex;
    }
    return ptVertex;
}

// The route's cells from the hub end to the start; empty when none is found.
int32_t sWildRoutePath(const SOUTDOORLEVEL* ptOutdoor, int32_t nSX, int32_t nSY, int32_t nGX, int32_t nGY,
                       std::array<std::array<int32_t, 2>, sgcRouteNodes>* panCells)
{
    auto& anCells = *panCells;
    // For the same or a neighbouring cell no search is needed. The pair runs from start to goal,
    // unlike a searched route, but sWildSmoothPath replaces the first and last entry by exact
    // points, so the order makes no difference there.
    if (std::abs(nGX - nSX) + std::abs(nGY - nSY) < 2)
    {
        anCells[0] = {nSX, nSY};
        anCells[1] = {nGX, nGY};
        return 2;
    }
    const SROUTE tRoute{ptOutdoor, nGX, nGY};
    const int32_t nE = sEstimate(nSX, nSY, nGX, nGY);
    // Starts at one and a half times the estimate, which gives short routes the first chance, and
    // then loosens. An estimate of 11 gives the bounds 16, 21, 26, 31, 36, 41 and 46.
    for (int32_t nBound = nE + nE / 2; nBound < nE + nE / 2 + sgcRouteSlack; nBound += sgcRouteGrowth)
    {
        SROUTENODE* ptGoal = nullptr;
        const ROUTEPASS ePass = sRoutePass(tRoute, nSX, nSY, nBound, &ptGoal);
        // A fuller pool cannot be had by retrying, and a larger bound would only allow deeper
        // routes, so the search gives up.
        if (ePass == ROUTEPASS::FULL)
        {
            return 0;
        }
        if (ePass == ROUTEPASS::FOUND)
        {
            int32_t nCount = 0;
            // The nodes are copied from the goal back to the start, so entry 0 is the hub cell.
            // The copy is needed because the next search overwrites the pool.
            for (const SROUTENODE* ptOn = ptGoal; ptOn != nullptr && nCount < sgcRouteNodes;
                 ptOn = ptOn->ptParent)
            {
                anCells[static_cast<size_t>(nCount++)] = {ptOn->nX, ptOn->nY};
            }
            return nCount;
        }
    }
    return 0;
}

// Moves a point one cell along its side and onto tile 3 of that cell; the other coordinate is
// kept. Relative x 19 is in cell 2: side 0 gives 16 + 11 = 27 in cell 3, side 2 gives 16 - 5 = 11
// in cell 1. A point with no side is returned as it is.
SWILDPOINT sWildPathInnerPoint(const SDRLGLEVEL* ptDrlgLevel, const SWILDPOINT& tPoint)
{
    const int32_t nLX = ptDrlgLevel->tTileRect.nX;
    const int32_t nLY = ptDrlgLevel->tTileRect.nY;
    SWILDPOINT tInner = tPoint;
    const int32_t nRX = tPoint.nX - nLX;
    const int32_t nRY = tPoint.nY - nLY;
    switch (tPoint.nSide)
    {
    case 0:
        tInner.nX = nLX + nRX / 8 * 8 + 11;
        break;
    case 1:
        tInner.nY = nLY + nRY / 8 * 8 + 11;
        break;
    case 2:
        tInner.nX = nLX + nRX / 8 * 8 - 5;
        break;
    case 3:
        tInner.nY = nLY + nRY / 8 * 8 - 5;
        break;
    default:
        break;
    }
    return tInner;
}

// Drops ends beyond the fixed array size and warns once per level, with pbReported carrying the
// fact from call to call.
bool sAddEnd(SWILDPATHS* ptPaths, int32_t nX, int32_t nY, int32_t nSide, bool* pbReported)
{
    if (ptPaths->nCount >= OUTDOOR_PATHS)
    {
        if (!*pbReported)
        {
            sReport("More than six path end points; the rest get no path", __LINE__);
            *pbReported = true;
        }
        return false;
    }
    ptPaths->atEnd[static_cast<size_t>(ptPaths->nCount++)] = {nX, nY, nSide};
    return true;
}

// Says whether a cell is where a path begins and in which direction the path leaves it; -1 for all
// other cells. File 3 is what tells such a border cell from a plain one.
int32_t sCellSide(const SOUTDOORLEVEL* ptOutdoor, int32_t nX, int32_t nY)
{
    const int32_t nPreset = sCellPreset(ptOutdoor, nX, nY);
    const int32_t nFile = sCellFile(ptOutdoor, nX, nY);
    if (nPreset == PRESET_FENCE_BORDER_0 && nFile == 3)
    {
        return 3;
    }
    if ((nPreset == PRESET_FENCE_BORDER_1 && nFile == 3) || nPreset == PRESET_WILD_RIVER_END_1)
    {
        return 0;
    }
    if ((nPreset == PRESET_FENCE_BORDER_2 && nFile == 3) || nPreset == PRESET_WILD_RIVER_END_0)
    {
        return 1;
    }
    // Only a bridge in the second last column is an end. A bridge over the middle river is the
    // meeting point instead and is handled by sWildPlaceHub.
    if ((nPreset == PRESET_FENCE_BORDER_3 && nFile == 3) ||
        (nPreset == PRESET_WILD_BRIDGE && nFile == 1 && nX == ptOutdoor->nWidth - 2))
    {
        return 2;
    }
    if (nPreset == PRESET_WILD_CONNECTION || nPreset == PRESET_CAVE_CLOSED_ROOM)
    {
        return nFile != 0 ? 1 : 0;
    }
    return -1;
}

// Collects the ends from the links first and then from the grid, column by column. That order
// fixes the path numbers, and it means that linked levels get their place before grid cells when
// there are too many.
void sFindEnds(SDRLGLEVEL* ptDrlgLevel, SWILDPATHS* ptPaths)
{
    // Tile offsets within the town, indexed by the link's direction, which is why the direction is
    // checked to be 0..3 before use.
    static constexpr std::array<std::array<int32_t, 2>, 4> anTownPoints = {
        {{59, 19}, {29, 35}, {4, 22}, {29, 3}}};
    const SOUTDOORLEVEL* ptOutdoor = sLevel(ptDrlgLevel);
    bool bReported = false;
    for (const SDRLGLINK* ptLink = ptOutdoor->ptLinkFirst; ptLink != nullptr; ptLink = ptLink->ptNext)
    {
        const auto* ptOther = static_cast<const SDRLGLEVEL*>(ptLink->ptOther);
        if (ptOther == nullptr)
        {
            continue;
        }
        if (ptOther->eLevelId == LEVEL_HEARTHOLD && ptLink->nDir >= 0 && ptLink->nDir < 4)
        {
            const auto& anPoint = anTownPoints[static_cast<size_t>(ptLink->nDir)];
            sAddEnd(ptPaths, ptOther->tTileRect.nX + anPoint[0], ptOther->tTileRect.nY + anPoint[1],
                    ptLink->nDir, &bReported);
        }
        else if (ptOther->eLevelId == LEVEL_BLEAK_KEEP_VAULTS_LEVEL_3)
        {
            sAddEnd(ptPaths, ptOther->tTileRect.nX + 27, ptOther->tTileRect.nY + 13, 1, &bReported);
        }
    }
    for (int32_t nX = 0; nX < ptOutdoor->nWidth; ++nX)
    {
        for (int32_t nY = 0; nY < ptOutdoor->nHeight; ++nY)
        {
            const int32_t nSide = sCellSide(ptOutdoor, nX, nY);
            if (nSide >= 0)
            {
                // Tile 3 of the cell in act coordinates: cell 2 of a level at x 100 gives 119.
                sAddEnd(ptPaths, ptDrlgLevel->tTileRect.nX + 8 * nX + 3,
                        ptDrlgLevel->tTileRect.nY + 8 * nY + 3, nSide, &bReported);
            }
        }
    }
}

// Chooses where the paths meet: at the middle bridge if there is one, else at a free cell near the
// average of the ends. Returns false when no free cell is found, and the level then gets no paths.
bool sWildPlaceHub(SDRLGLEVEL* ptDrlgLevel, SWILDPATHS* ptPaths)
{
    const SOUTDOORLEVEL* ptOutdoor = sLevel(ptDrlgLevel);
    const int32_t nLX = ptDrlgLevel->tTileRect.nX;
    const int32_t nLY = ptDrlgLevel->tTileRect.nY;
    const int32_t nW = ptOutdoor->nWidth;
    const int32_t nH = ptOutdoor->nHeight;
    int32_t nBridge = -1;
    if ((ptOutdoor->dwFlags & 0x10) != 0)
    {
        for (int32_t nY = 1; nY <= nH - 2 && nBridge < 0; ++nY)
        {
            if (sCellPreset(ptOutdoor, nW / 2 - 1, nY) == PRESET_WILD_BRIDGE &&
                sCellFile(ptOutdoor, nW / 2 - 1, nY) == 1)
            {
                nBridge = nY;
            }
        }
    }
    const auto nCount = static_cast<size_t>(ptPaths->nCount);
    if (nBridge >= 0)
    {
        // Each path meets the bridge on its own side. With width 10 and origin 0, nF is 35: ends
        // further east get near point 43 and hub 51 in cell 6, the others near point 35 and hub 27
        // in cell 3.
        const int32_t nF = nLX + 8 * (nW / 2 - 1) + 3;
        for (size_t i = 0; i < nCount; ++i)
        {
            const bool bEast = nF < ptPaths->atEnd[i].nX;
            ptPaths->atNear[i] = {bEast ? nF + 8 : nF, nLY + 8 * nBridge + 3, bEast ? 0 : 2};
        }
    }
    else
    {
        int32_t nCX = nW / 2;
        int32_t nCY = nH / 2;
        // With a single end the average would be that end itself, so the middle of the grid is
        // kept. Ends at relative x 3 and 75 average to 39, which is column 4.
        if (nCount > 1)
        {
            int32_t nSumX = 0;
            int32_t nSumY = 0;
            for (size_t i = 0; i < nCount; ++i)
            {
                nSumX += ptPaths->atEnd[i].nX - nLX;
                nSumY += ptPaths->atEnd[i].nY - nLY;
            }
            nCX = nSumX / static_cast<int32_t>(nCount) / 8;
            nCY = nSumY / static_cast<int32_t>(nCount) / 8;
        }
        bool bFound = false;
        // Looks along the four arms of a cross, nearest cells first and up to 7 cells out;
        // distance 0 is the centre itself. Cells off the arms are not looked at.
        for (int32_t j = 0; j < 8 && !bFound; ++j)
        {
            for (const auto& anOffset :
                 {std::array{-1, 0}, std::array{0, 1}, std::array{0, -1}, std::array{1, 0}})
            {
                const int32_t nX = nCX + anOffset[0] * j;
                const int32_t nY = nCY + anOffset[1] * j;
                if (OutdoorCellIsFree(ptDrlgLevel, nX, nY))
                {
                    nCX = nX;
                    nCY = nY;
                    bFound = true;
                    break;
                }
            }
        }
        if (!bFound)
        {
            return false;
        }
        for (size_t i = 0; i < nCount; ++i)
        {
            ptPaths->atNear[i] = {nLX + 8 * nCX + 3, nLY + 8 * nCY + 3, sgcSideNone};
        }
    }
    for (size_t i = 0; i < nCount; ++i)
    {
        ptPaths->atHub[i] = sWildPathInnerPoint(ptDrlgLevel, ptPaths->atNear[i]);
    }
    return true;
}

// Converts a tile coordinate to a cell. The division rounds towards zero, so a point up to 7 tiles
// before the origin still counts as cell 0.
int32_t sCellOf(int32_t nPoint, int32_t nOrigin)
{
    return (nPoint - nOrigin) / OUTDOOR_CELL_SIZE;
}

// Builds the path's vertex list from the hub outwards and nudges the cells in between off their
// centre, so that the road does not run dead straight. The vertices come from the act's pool and
// are linked into the level's slot for this path.
void sWildSmoothPath(SDRLGLEVEL* ptDrlgLevel, const SWILDPATHS& tPaths, size_t nPath,
                     const std::array<std::array<int32_t, 2>, sgcRouteNodes>& anCells, int32_t nCells)
{
    static constexpr std::array<std::array<int32_t, 2>, 4> anJitter = {{{1, 0}, {0, 1}, {-1, 0}, {0, -1}}};
    SOUTDOORLEVEL* ptOutdoor = sLevel(ptDrlgLevel);
    const HPALUPOOL hPool = ptDrlgLevel->ptDrlg->hPool;
    auto nK = static_cast<int32_t>(sDraw(ptDrlgLevel) & 3);
    if (nCells <= 0)
    {
        return;
    }
    SDRLGVERTEX** pptFirst = &ptOutdoor->aptPathVertices[nPath];
    SDRLGVERTEX* ptLast = nullptr;
    // Present for a bridge, where the near point lies one cell before the hub. Without a side the
    // two points are equal, and the vertex would be doubled.
    if (tPaths.atNear[nPath].nSide != sgcSideNone)
    {
        ptLast = sAppend(hPool, pptFirst, ptLast, tPaths.atNear[nPath].nX, tPaths.atNear[nPath].nY);
    }
    const int32_t nLX = ptDrlgLevel->tTileRect.nX;
    const int32_t nLY = ptDrlgLevel->tTileRect.nY;
    for (int32_t i = 0; i < nCells; ++i)
    {
        int32_t nX = 0;
        int32_t nY = 0;
        if (i == 0)
        {
            nX = tPaths.atHub[nPath].nX;
            nY = tPaths.atHub[nPath].nY;
        }
        else if (i == nCells - 1)
        {
            nX = tPaths.atInner[nPath].nX;
            nY = tPaths.atInner[nPath].nY;
        }
        else
        {
            const auto& anCell = anCells[static_cast<size_t>(i)];
            const auto& anStep = anJitter[static_cast<size_t>(nK)];
            // Gives 2 or 3 tiles. Both draws are made though one axis of the step is zero;
            // skipping one would shift the seed. Cell 4 with step (1, 0) and an odd first draw
            // ends up at relative x 32 + 3 + 3 = 38.
            const auto nJX = static_cast<int32_t>((sDraw(ptDrlgLevel) & 1) | 2);
            const auto nJY = static_cast<int32_t>((sDraw(ptDrlgLevel) & 1) | 2);
            nX = 8 * anCell[0] + nLX + anStep[0] * nJX + 3;
            nY = 8 * anCell[1] + nLY + anStep[1] * nJY + 3;
            // Takes the four directions in turn, so neighbouring vertices are pushed different
            // ways.
            nK = (nK + 1) % 4;
        }
        ptLast = sAppend(hPool, pptFirst, ptLast, nX, nY);
    }
    sAppend(hPool, pptFirst, ptLast, tPaths.atEnd[nPath].nX, tPaths.atEnd[nPath].nY);
}

// Finds the ends, the meeting point and then a route for each end. The search goes from the inner
// cell to the hub cell. An end without a route keeps its index, but nothing is written to its
// vertex slot.
void sWildPlacePaths(SDRLGLEVEL* ptDrlgLevel)
{
    SOUTDOORLEVEL* ptOutdoor = sLevel(ptDrlgLevel);
    SWILDPATHS tPaths{};
    sFindEnds(ptDrlgLevel, &tPaths);
    for (size_t i = 0; i < static_cast<size_t>(tPaths.nCount); ++i)
    {
        tPaths.atInner[i] = sWildPathInnerPoint(ptDrlgLevel, tPaths.atEnd[i]);
    }
    if (tPaths.nCount == 0 || !sWildPlaceHub(ptDrlgLevel, &tPaths))
    {
        return;
    }
    ptOutdoor->nPaths = tPaths.nCount;
    const int32_t nLX = ptDrlgLevel->tTileRect.nX;
    const int32_t nLY = ptDrlgLevel->tTileRect.nY;
    // One list per thread, overwritten by each route, so a route's cells must be marked and
    // smoothed before the next search.
    static thread_local std::array<std::array<int32_t, 2>, sgcRouteNodes> stCells;
    for (size_t i = 0; i < static_cast<size_t>(tPaths.nCount); ++i)
    {
        const int32_t nCells =
            sWildRoutePath(ptOutdoor, sCellOf(tPaths.atInner[i].nX, nLX), sCellOf(tPaths.atInner[i].nY, nLY),
                           sCellOf(tPaths.atHub[i].nX, nLX), sCellOf(tPaths.atHub[i].nY, nLY), &stCells);
        for (int32_t c = 0; c < nCells; ++c)
        {
            const auto& anCell = stCells[static_cast<size_t>(c)];
            // The start and goal cells are not checked by the search and may lie outside the grid,
            // so each cell is tested before it is marked.
            if (DrlgGridContains(&ptOutdoor->tCellFlags, anCell[0], anCell[1]))
            {
                DrlgGridCellOp(&ptOutdoor->tCellFlags, anCell[0], anCell[1],
                               static_cast<int32_t>(OUTDOOR_CELL_LANDMARK), DRLGGRIDOP_OR);
            }
        }
        if (nCells > 0)
        {
            sWildSmoothPath(ptDrlgLevel, tPaths, i, stCells, nCells);
        }
    }
}

} // namespace

// Draws the level's paths into a grid around the room, then gives each road tile inside it a floor
// chosen by its eight neighbours. ptRoads is allocated here from the act's pool; ptFloors must
// already exist.
void OutdoorWildDrawRoads(SDRLGROOM* ptDrlgRoom, SDRLGGRID* ptRoads, SDRLGGRID* ptFloors)
{
    SDRLGLEVEL* ptDrlgLevel = ptDrlgRoom->ptDrlgLevel;
    const SOUTDOORLEVEL* ptOutdoor = sLevel(ptDrlgLevel);
    const HPALUPOOL hPool = ptDrlgLevel->ptDrlg->hPool;
    const SDRLGRECT& rtRoom = ptDrlgRoom->tTileRect;
    // One tile more on the left and top and two on the right and bottom. Room tile (x, y) is grid
    // cell (x + 1, y + 1), and all its neighbours are inside the grid, so roads match across the
    // room's edge.
    const SDRLGRECT tGrown{rtRoom.nX - 1, rtRoom.nY - 1, rtRoom.nWidth + 3, rtRoom.nHeight + 3};
    DrlgGridAlloc(hPool, ptRoads, tGrown.nWidth, tGrown.nHeight);
    // Slots without a path are null, and the inner loop passes over them.
    for (const SDRLGVERTEX* ptPath : ptOutdoor->aptPathVertices)
    {
        for (const SDRLGVERTEX* ptVertex = ptPath; ptVertex != nullptr && ptVertex->ptNext != nullptr;
             ptVertex = ptVertex->ptNext)
        {
            // The segment in the grown room's coordinates.
            SDRLGVERTEX tEnd{ptVertex->ptNext->nX - tGrown.nX, ptVertex->ptNext->nY - tGrown.nY, 0, 0,
                             nullptr};
            // The line call reads the end through the start's next pointer, so tEnd has to outlive
            // it. The stored vertices stay in act coordinates for the other rooms.
            const SDRLGVERTEX tStart{ptVertex->nX - tGrown.nX, ptVertex->nY - tGrown.nY, 0, 0, &tEnd};
            DrlgGridThickLineOp(ptRoads, &tStart, &tGrown, 1, DRLGGRIDOP_SET, sgcRoadWidth);
        }
    }
    // The position in this list is the bit number in the mask, and sgbWildRoadTiles is laid out
    // for exactly this order. Neighbours left and right alone set bits 1 and 6, which is index 66.
    static constexpr std::array<std::array<int32_t, 2>, 8> anNeighbours = {
        {{-1, 1}, {-1, 0}, {-1, -1}, {0, 1}, {0, -1}, {1, 1}, {1, 0}, {1, -1}}};
    for (int32_t nY = 0; nY < rtRoom.nHeight; ++nY)
    {
        for (int32_t nX = 0; nX < rtRoom.nWidth; ++nX)
        {
            if (DrlgGridGetCell(ptRoads, nX + 1, nY + 1) == 0)
            {
                continue;
            }
            uint32_t dwMask = 0;
            for (size_t k = 0; k < anNeighbours.size(); ++k)
            {
                if (DrlgGridGetCell(ptRoads, nX + 1 + anNeighbours[k][0], nY + 1 + anNeighbours[k][1]) != 0)
                {
                    dwMask |= 1u << k;
                }
            }
            const uint32_t dwSequence = sgbWildRoadTiles[dwMask];
            // Sequence 0 means that the road leaves this floor tile as it was, as happens for a
            // tile without road neighbours.
            if (dwSequence != 0 && DrlgGridContains(ptFloors, nX, nY))
            {
                DrlgGridCellOp(ptFloors, nX, nY, static_cast<int32_t>((dwSequence << 8) | sgcRoadFloor),
                               DRLGGRIDOP_SET);
            }
        }
    }
}

// Runs the steps in a fixed order, each building on the grid and flags left by those before it.
// Failed placements do not stop it, and it returns 1 in every case.
BOOL OutdoorWildGenerate(SDRLGLEVEL* ptDrlgLevel)
{
    SOUTDOORLEVEL* ptOutdoor = sLevel(ptDrlgLevel);
    const LEVELID eLevel = ptDrlgLevel->eLevelId;
    if (eLevel != LEVEL_THORNFIELD && eLevel != LEVEL_ASHMOOR && eLevel != LEVEL_DROWNED_CATACOMBS)
    {
        // Has to come before the borders are drawn, since the marked vertices are what asks for
        // the second style.
        sMarkBends(ptDrlgLevel);
    }
    OutdoorMarkExits(ptDrlgLevel);
    OutdoorDrawBorders(ptDrlgLevel);
    // Relies on the ids from LEVEL_THORNFIELD to LEVEL_TANGLEWOOD being consecutive; a level id
    // inserted between them would get the whole field treatment.
    const bool bFields = eLevel >= LEVEL_THORNFIELD && eLevel <= LEVEL_TANGLEWOOD;
    if (bFields)
    {
        OutdoorApplyGridSubst(ptDrlgLevel, 0, 4);
        // The edge river takes the last two columns, and only if neither has a second style cell.
        if ((ptOutdoor->dwFlags & 0xC) != 0 && sWildColumnClear(ptOutdoor, ptOutdoor->nWidth - 2) &&
            sWildColumnClear(ptOutdoor, ptOutdoor->nWidth - 1))
        {
            sWildPlaceRiver(ptDrlgLevel, ptOutdoor->nWidth - 2);
        }
        if ((ptOutdoor->dwFlags & sgcFlagBends) != 0 && (ptOutdoor->dwFlags & sgcFlagConnection) == 0)
        {
            sWildSwapRiverEnd(ptDrlgLevel);
        }
        if ((ptOutdoor->dwFlags & 0x1C) != 0 && (ptOutdoor->dwFlags & sgcFlagConnection) == 0)
        {
            sPlaceConnectionCorner(ptDrlgLevel);
        }
        OutdoorApplyGridSubst(ptDrlgLevel, 1, 4);
        OutdoorApplyGridSubst(ptDrlgLevel, 2, 4);
        sWildPlaceCorners(ptDrlgLevel);
        OutdoorApplyGridSubst(ptDrlgLevel, 3, 4);
        // Runs after the rivers and the connection, which supply ends and the bridge, and before
        // sPlaceLevelPresets, so the set pieces placed there are no obstacles to the route search.
        sWildPlacePaths(ptDrlgLevel);
    }
    else if (eLevel == LEVEL_EMBER_CELLAR)
    {
        for (int32_t nKind = 0; nKind <= 3; ++nKind)
        {
            OutdoorApplyGridSubst(ptDrlgLevel, nKind, 4);
        }
    }
    if (eLevel >= LEVEL_ASHMOOR && eLevel <= LEVEL_OLD_MILL_ROAD)
    {
        OutdoorPlaceSpecialPoint(ptDrlgLevel);
    }
    if (bFields)
    {
        OutdoorMarkRandomCells(ptDrlgLevel, 5);
    }
    sPlaceLevelPresets(ptDrlgLevel);
    return 1;
}
