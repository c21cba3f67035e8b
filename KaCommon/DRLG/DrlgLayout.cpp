// The act's outdoor layout: the rectangles of the outdoor and border levels
// of an act, placed against one another by a backtracking search over a rule
// table, their vis levels and the outdoor levels' links to the neighbours
// reached without a warp.
#include "KaCommon/DRLG/DrlgLayout.h"

#include <array>

#include "KaCommon/DATATBLS/Levels.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DRLG/DrlgOutdoor.h"
#include "KaCommon/DRLG/DrlgPresetLevel.h"
#include "KaCommon/DRLG/DrlgRoom.h"

// Places a table of levels row by row: a row's step puts its rectangle against an already placed
// base row, a validator accepts or refuses it, and a refused row's step is called again for its
// next option. A row that runs out of options is reset and the search falls back to the row
// before. The rectangles stay in one SLAYOUTSTATE until all rows stand, and are then written to
// the levels together with preset files, border flags and vis links. Act index 2 is stacked
// without a search. Outdoor links are made afterwards, because their directions come from the
// finished rectangles.
constexpr int32_t sgcLayoutMaxRows = 15;

// One row's rectangle and its place in the cycle of options. The first values mark where the cycle
// began, so a step knows it is exhausted when the current values match them again.
struct SLAYOUTROW
{
    SDRLGRECT tRect;
    // For most steps the side of the base the row lies on: 0 greater Y, 1 smaller X, 2 smaller Y,
    // 3 greater X. The octant steps hold 0 to 7 here and the act index 4 shapes 0 or 1.
    int32_t nChoice;
    // -1 means the row has not been entered since its last reset, so its step draws a new start.
    int32_t nFirstChoice;
    int32_t nAlt;
    int32_t nFirstAlt;
};

// The whole search state handed to steps, validators and after-row hooks. Steps find their level
// through eLevelId, so it has to be set before each call.
struct SLAYOUTSTATE
{
    SDRLG* ptDrlg;
    SSEED tSeed; // a copy: the search does not advance the act's seed
    // One entry more than the row limit, so that the entry behind the last level exists and holds
    // -1; sMarkBorders reads it as the next row of the last one.
    SLAYOUTROW atRows[sgcLayoutMaxRows + 1];
    const SLAYOUTRULE* ptTable;
    int32_t nRow;
    LEVELID eLevelId;
};

namespace
{

constexpr int32_t sgcMaxRows = sgcLayoutMaxRows;
constexpr int32_t sgcSideShift = 16;
constexpr int32_t sgcSideShiftSmall = 8;
constexpr uint32_t sgcLevel104FlagOdd = 0x800000;
constexpr uint32_t sgcLevel104FlagEven = 0x400000;
constexpr int32_t sgcStretch = 200;

uint32_t sDraw(SLAYOUTSTATE* ptState)
{
    return SeedNextRandom(&ptState->tSeed);
}

// The base must stand earlier in the table than the row itself, as its rectangle is read as it is
// now. The assert also stops a row with base -1 from using a step that needs a base.
SDRLGRECT& sBase(SLAYOUTSTATE* ptState, int32_t nRow)
{
    const int32_t nBase = ptState->ptTable[nRow].nBaseRow;
    PALU_ASSERT(nBase >= 0 && nBase < sgcMaxRows);
    return ptState->atRows[nBase].tRect;
}

// Puts tP against one side of tB with a fixed corner lined up: left edges on side 0, top edges on
// 1, right edges on 2, bottom edges on 3. Kind 1 pushes tP 16 tiles out past that corner. Kind 2
// pulls it 8 tiles inwards on sides 1 and 3 only, and kind 3 pushes it 8 tiles out on side 3 only.
// tP's size must be set before, since several sides subtract it.
void sPositionA(SDRLGRECT& tP, const SDRLGRECT& tB, int32_t nSide, int32_t nKind)
{
    switch (nSide)
    {
    case 0:
        tP.nX = tB.nX - (nKind == 1 ? sgcSideShift : 0);
        tP.nY = tB.nY + tB.nHeight;
        break;
    case 1:
        tP.nX = tB.nX - tP.nWidth;
        tP.nY = tB.nY + (nKind == 1 ? -sgcSideShift : (nKind == 2 ? sgcSideShiftSmall : 0));
        break;
    case 2:
        tP.nX = tB.nX + tB.nWidth - tP.nWidth + (nKind == 1 ? sgcSideShift : 0);
        tP.nY = tB.nY - tP.nHeight;
        break;
    default:
        tP.nX = tB.nX + tB.nWidth;
        tP.nY = tB.nY + tB.nHeight - tP.nHeight +
                (nKind == 1 ? sgcSideShift
                            : (nKind == 2 ? -sgcSideShiftSmall : (nKind == 3 ? sgcSideShiftSmall : 0)));
        break;
    }
}

// The mirror of sPositionA: the same four sides, but lined up at the other end of each, so right,
// bottom, left and top edges for sides 0 to 3. The shifts keep their sense, with kind 1 going
// outwards and kind 2 inwards. For a base at Y 100 and side 3, kind 1 gives Y 84, kind 2 gives 108
// and kind 3 gives 92.
void sPositionB(SDRLGRECT& tP, const SDRLGRECT& tB, int32_t nSide, int32_t nKind)
{
    switch (nSide)
    {
    case 0:
        tP.nX = tB.nX + tB.nWidth - tP.nWidth + (nKind == 1 ? sgcSideShift : 0);
        tP.nY = tB.nY + tB.nHeight;
        break;
    case 1:
        tP.nX = tB.nX - tP.nWidth;
        tP.nY = tB.nY + tB.nHeight - tP.nHeight +
                (nKind == 1 ? sgcSideShift : (nKind == 2 ? -sgcSideShiftSmall : 0));
        break;
    case 2:
        tP.nX = tB.nX - (nKind == 1 ? sgcSideShift : 0);
        tP.nY = tB.nY - tP.nHeight;
        break;
    default:
        tP.nX = tB.nX + tB.nWidth;
        tP.nY =
            tB.nY + (nKind == 1 ? -sgcSideShift
                                : (nKind == 2 ? sgcSideShiftSmall : (nKind == 3 ? -sgcSideShiftSmall : 0)));
        break;
    }
}

// Half the octant number is the side and its lowest bit the direction of the slide along it. With
// kind 1 a piece 80 wide on side 0 moves by 80 / 2 + 8 = 48 tiles, to the left for octant 0 and to
// the right for octant 1. With another kind nothing slides, so both octants of a side give the
// same place.
void sPositionOctant(SDRLGRECT& tP, const SDRLGRECT& tB, int32_t nOctant, int32_t nKind)
{
    const int32_t nSign = (nOctant & 1) != 0 ? 1 : -1;
    const int32_t nShiftX = nKind == 1 ? nSign * (tP.nWidth / 2 + sgcSideShiftSmall) : 0;
    const int32_t nShiftY = nKind == 1 ? nSign * (tP.nHeight / 2 + sgcSideShiftSmall) : 0;
    switch (nOctant / 2)
    {
    case 0:
        tP.nX = tB.nX + nShiftX;
        tP.nY = tB.nY + tB.nHeight;
        break;
    case 1:
        tP.nX = tB.nX - tP.nWidth;
        tP.nY = tB.nY + nShiftY;
        break;
    case 2:
        tP.nX = tB.nX + nShiftX;
        tP.nY = tB.nY - tP.nHeight;
        break;
    default:
        tP.nX = tB.nX + tB.nWidth;
        tP.nY = tB.nY + nShiftY;
        break;
    }
}

// The next choice of a cycle of nCount options that starts at a drawn one;
// false when the cycle is back at its first.
bool sNextCycle(SLAYOUTSTATE* ptState, SLAYOUTROW& tRow, uint32_t dwMask, int32_t nCount)
{
    if (tRow.nFirstChoice == -1)
    {
        // dwMask has to be nCount - 1 with nCount a power of two, so that the drawn start lies
        // inside the cycle. Starting at 2 of 4 the calls give 2, 3, 0, 1, and the fifth call is
        // back at 2 and returns false.
        tRow.nFirstChoice = tRow.nChoice = static_cast<int32_t>(sDraw(ptState) & dwMask);
        return true;
    }
    tRow.nChoice = (tRow.nChoice + 1) % nCount;
    return tRow.nChoice != tRow.nFirstChoice;
}

// Takes the position from the level's data row and leaves the size alone; a level without a data
// row lands at 0, 0.
void sSetOffset(SLAYOUTSTATE* ptState, SDRLGRECT& tRect)
{
    const SLEVELDEF* ptDef = DataTablesGetLevelDef(ptState->eLevelId);
    tRect.nX = ptDef != nullptr ? ptDef->nOffsetX : 0;
    tRect.nY = ptDef != nullptr ? ptDef->nOffsetY : 0;
}

// Has no alternatives and never reports exhaustion. When the search falls back to such a row it
// goes forward again, and the rows after it draw new starts from the advanced seed copy, until a
// layout fits or the step limit ends it.
BOOL sPlaceFixed(SLAYOUTSTATE* ptState, int32_t nRow)
{
    SLAYOUTROW& tRow = ptState->atRows[nRow];
    if (tRow.nFirstChoice == -1)
    {
        tRow.nChoice = -1;
    }
    sSetOffset(ptState, tRow.tRect);
    return 1;
}

// Tries the four sides in turn from a drawn one, each pushed 16 tiles out past the corner.
BOOL sPlaceSide(SLAYOUTSTATE* ptState, int32_t nRow)
{
    SLAYOUTROW& tRow = ptState->atRows[nRow];
    if (!sNextCycle(ptState, tRow, 3, 4))
    {
        return 0;
    }
    sPositionA(tRow.tRect, sBase(ptState, nRow), tRow.nChoice, 1);
    return 1;
}

// Runs through eight octants from a drawn one; nKind decides whether the piece slides along the
// side.
BOOL sPlaceOctantKind(SLAYOUTSTATE* ptState, int32_t nRow, int32_t nKind)
{
    SLAYOUTROW& tRow = ptState->atRows[nRow];
    if (!sNextCycle(ptState, tRow, 7, 8))
    {
        return 0;
    }
    sPositionOctant(tRow.tRect, sBase(ptState, nRow), tRow.nChoice, nKind);
    return 1;
}

BOOL sPlaceOctant(SLAYOUTSTATE* ptState, int32_t nRow)
{
    return sPlaceOctantKind(ptState, nRow, 1);
}

BOOL sPlaceOctantPlain(SLAYOUTSTATE* ptState, int32_t nRow)
{
    return sPlaceOctantKind(ptState, nRow, 0);
}

// Goes through four sides times two alignments, eight places in all, from a drawn pair. bSized
// also turns the piece with the side and picks the 16 tile outward shift instead of the 8 tile
// inward one.
BOOL sPlaceFlip(SLAYOUTSTATE* ptState, int32_t nRow, bool bSized)
{
    SLAYOUTROW& tRow = ptState->atRows[nRow];
    if (tRow.nFirstChoice == -1)
    {
        tRow.nFirstChoice = tRow.nChoice = static_cast<int32_t>(sDraw(ptState) & 3);
        tRow.nFirstAlt = tRow.nAlt = static_cast<int32_t>(sDraw(ptState) & 1);
    }
    else
    {
        const int32_t nAlt = tRow.nAlt;
        // The side moves on only when the alignment was 1, before the alignment flips. From side
        // 1, alignment 0 the order is 1/1, 2/0, 2/1, 3/0, 3/1, 0/0, 0/1, and then 1/0 matches the
        // start and ends the cycle.
        tRow.nChoice = (tRow.nChoice + nAlt) % 4;
        tRow.nAlt = (nAlt + 1) % 2;
        if (tRow.nChoice == tRow.nFirstChoice && tRow.nAlt == tRow.nFirstAlt)
        {
            return 0;
        }
    }
    if (bSized)
    {
        // The long side points away from the base: 96 wide when placed left or right of it, 96
        // high when placed above or below. This comes before positioning, which depends on the
        // size.
        const bool bOdd = (tRow.nChoice & 1) != 0;
        tRow.tRect.nWidth = bOdd ? 96 : 56;
        tRow.tRect.nHeight = bOdd ? 56 : 96;
    }
    const int32_t nKind = bSized ? 1 : 2;
    if (tRow.nAlt == 1)
    {
        sPositionA(tRow.tRect, sBase(ptState, nRow), tRow.nChoice, nKind);
    }
    else
    {
        sPositionB(tRow.tRect, sBase(ptState, nRow), tRow.nChoice, nKind);
    }
    return 1;
}

BOOL sPlaceSideFlip(SLAYOUTSTATE* ptState, int32_t nRow)
{
    return sPlaceFlip(ptState, nRow, false);
}

BOOL sPlaceSideFlipSized(SLAYOUTSTATE* ptState, int32_t nRow)
{
    return sPlaceFlip(ptState, nRow, true);
}

// The one place is side 0 with left edges flush, so repeated calls give the same rectangle and
// never end the cycle.
BOOL sPlaceSide0(SLAYOUTSTATE* ptState, int32_t nRow)
{
    SLAYOUTROW& tRow = ptState->atRows[nRow];
    tRow.nFirstChoice = tRow.nChoice = 0;
    sPositionA(tRow.tRect, sBase(ptState, nRow), 0, 0);
    return 1;
}

// Two options that meet at the base's corner of smallest X and Y: beside it with top edges flush,
// or above it with left edges flush. The first is drawn, the second call takes the other, and the
// third reports exhaustion.
BOOL sPlaceSide12(SLAYOUTSTATE* ptState, int32_t nRow)
{
    SLAYOUTROW& tRow = ptState->atRows[nRow];
    if (tRow.nFirstChoice == -1)
    {
        tRow.nFirstChoice = tRow.nChoice = static_cast<int32_t>(sDraw(ptState) & 1) + 1;
    }
    else
    {
        tRow.nChoice = tRow.nChoice == 1 ? 2 : 1;
        if (tRow.nChoice == tRow.nFirstChoice)
        {
            return 0;
        }
    }
    if (tRow.nChoice == 1)
    {
        sPositionA(tRow.tRect, sBase(ptState, nRow), 1, 0);
    }
    else
    {
        sPositionB(tRow.tRect, sBase(ptState, nRow), 2, 0);
    }
    return 1;
}

// Stays on side 3 and throws a coin at every call for which end sticks out by 8 tiles, so it never
// runs out.
BOOL sPlaceSide3Coin(SLAYOUTSTATE* ptState, int32_t nRow)
{
    SLAYOUTROW& tRow = ptState->atRows[nRow];
    tRow.nFirstChoice = tRow.nChoice = 3;
    if ((sDraw(ptState) & 1) != 0)
    {
        sPositionA(tRow.tRect, sBase(ptState, nRow), 3, 3);
        // Written to the act during the search itself. A later call overwrites it, so the flag
        // agrees with the last position tried, which is the one kept when the search succeeds.
        ptState->ptDrlg->dwLevel104Flags = sgcLevel104FlagOdd;
    }
    else
    {
        sPositionB(tRow.tRect, sBase(ptState, nRow), 3, 3);
        ptState->ptDrlg->dwLevel104Flags = sgcLevel104FlagEven;
    }
    return 1;
}

// Choice 0 is the upright shape, 64 by 160, and the other the flat one, 160 by 64.
void sAct5Size(SDRLGRECT& tRect, int32_t nChoice)
{
    tRect.nWidth = nChoice == 0 ? 64 : 160;
    tRect.nHeight = nChoice == 0 ? 160 : 64;
}

// Draws one of the two shapes at each call and puts it left of the base, its bottom edge 16 tiles
// above the base's. The size is set first because both coordinates subtract it.
BOOL sPlaceAct5Left(SLAYOUTSTATE* ptState, int32_t nRow)
{
    SLAYOUTROW& tRow = ptState->atRows[nRow];
    tRow.nFirstChoice = tRow.nChoice = static_cast<int32_t>(sDraw(ptState) & 1);
    sAct5Size(tRow.tRect, tRow.nChoice);
    const SDRLGRECT& tB = sBase(ptState, nRow);
    tRow.tRect.nX = tB.nX - tRow.tRect.nWidth;
    tRow.tRect.nY = tB.nY + tB.nHeight - tRow.tRect.nHeight - sgcSideShift;
    return 1;
}

// Draws the shape at each call but takes the position from the level's data row.
BOOL sPlaceAct5Fixed(SLAYOUTSTATE* ptState, int32_t nRow)
{
    SLAYOUTROW& tRow = ptState->atRows[nRow];
    tRow.nFirstChoice = tRow.nChoice = static_cast<int32_t>(sDraw(ptState) & 1);
    sAct5Size(tRow.tRect, tRow.nChoice);
    sSetOffset(ptState, tRow.tRect);
    return 1;
}

// Tries both shapes, a drawn one first, against a base that was itself sized by sAct5Size. The
// base's choice has to be 0 or 1, because the offsets are fixed for those two sizes.
BOOL sPlaceAct5Pair(SLAYOUTSTATE* ptState, int32_t nRow)
{
    static constexpr int32_t anOffsets[4][2] = {{0, -160}, {-96, -64}, {-64, -96}, {-160, 0}};
    SLAYOUTROW& tRow = ptState->atRows[nRow];
    if (tRow.nFirstChoice == -1)
    {
        tRow.nFirstChoice = tRow.nChoice = static_cast<int32_t>(sDraw(ptState) & 1);
    }
    else
    {
        tRow.nChoice = 1 - tRow.nChoice;
        if (tRow.nChoice == tRow.nFirstChoice)
        {
            return 0;
        }
    }
    sAct5Size(tRow.tRect, tRow.nChoice);
    const int32_t nBaseChoice = ptState->atRows[ptState->ptTable[nRow].nBaseRow].nChoice;
    // The base's shape picks the pair of offsets and the row's own shape the entry in it. An
    // upright base with a flat row gives 1, so -96, -64: the row spans X -96 to 64 and ends flush
    // with the right edge of the 64 wide base, directly above it. A flat base with an upright row
    // gives 2, which puts it to the left with bottom edges flush.
    const int32_t nK = (tRow.nChoice + 2 * nBaseChoice) & 3;
    const SDRLGRECT& tB = sBase(ptState, nRow);
    tRow.tRect.nX = tB.nX + anOffsets[nK][0];
    tRow.tRect.nY = tB.nY + anOffsets[nK][1];
    return 1;
}

using PFNLAYOUTSTEP = BOOL (*)(SLAYOUTSTATE* ptState, int32_t nRow);
constexpr int32_t sgcLayoutSteps = static_cast<int32_t>(LAYOUTSTEP_COUNT);
// Indexed by the eStep value of a rule, so the order must follow the LAYOUTSTEP constants. Entry 0
// belongs to the closing row of a table and is never called; DrlgLayoutSolve asserts this.
constexpr std::array<PFNLAYOUTSTEP, sgcLayoutSteps> sgcLayoutStepTable = {
    /* 0 */ nullptr,
    /* 1 */ sPlaceFixed,
    /* 2 */ sPlaceSide,
    /* 3 */ sPlaceOctant,
    /* 4 */ sPlaceOctantPlain,
    /* 5 */ sPlaceSideFlip,
    /* 6 */ sPlaceSideFlipSized,
    /* 7 */ sPlaceSide0,
    /* 8 */ sPlaceSide12,
    /* 9 */ sPlaceSide3Coin,
    /* 10 */ sPlaceAct5Left,
    /* 11 */ sPlaceAct5Fixed,
    /* 12 */ sPlaceAct5Pair,
};

// ---------------------------------------------------------------------------
// Validators and the after-step
// ---------------------------------------------------------------------------

BOOL sCheckOverlap(SLAYOUTSTATE* ptState, int32_t nRow)
{
    const int32_t nBase = ptState->ptTable[nRow].nBaseRow;
    for (int32_t i = 0; i < nRow; ++i)
    {
        // Only rows placed earlier are compared, as later ones hold no valid position yet. The
        // base is left out because the steps put the row directly against it.
        if (i != nBase && !DrlgTestRectsApart(&ptState->atRows[nRow].tRect, &ptState->atRows[i].tRect, 0))
        {
            return 0;
        }
    }
    return 1;
}

// Indexed by the sides and alignments of a row and its base together; sCheckAct1Main builds the
// index, and a zero refuses the pair.
constexpr std::array<uint8_t, 64> sgcLevel1Combinations = {
    1, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 1,
    0, 1, 0, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 1, 0, 0, 0, 0, 0, 1, 1,
};

BOOL sCheckAct1Main(SLAYOUTSTATE* ptState, int32_t nRow)
{
    if (!sCheckOverlap(ptState, nRow))
    {
        return 0;
    }
    const SLAYOUTROW& tRow = ptState->atRows[nRow];
    const int32_t nBase = ptState->ptTable[nRow].nBaseRow;
    if (ptState->eLevelId == LEVEL_HEARTHOLD && nBase >= 0)
    {
        const SLAYOUTROW& tBase = ptState->atRows[nBase];
        // The row's side takes values 0 to 3, its alignment adds 4, the base's side counts in
        // eights and the base's alignment adds 32. Side 3, alignment 1 on a base with side 2,
        // alignment 1 gives 3 + 4 + 16 + 32 = 55. A choice still at -1 can make the index
        // negative, hence the range test.
        const int32_t nIndex = tRow.nChoice + 4 * tRow.nAlt + 8 * tBase.nChoice + 32 * tBase.nAlt;
        return nIndex >= 0 && nIndex < static_cast<int32_t>(sgcLevel1Combinations.size()) &&
               sgcLevel1Combinations[static_cast<size_t>(nIndex)] != 0;
    }
    if (ptState->eLevelId == LEVEL_DROWNED_CATACOMBS)
    {
        for (int32_t i = 0; ptState->ptTable[i].eLevelId != 0; ++i)
        {
            // Rows sharing this row's base must lie on different sides of it. Comparing choices
            // works because the steps involved all store the side number there.
            if (i != nRow && ptState->ptTable[i].nBaseRow == nBase &&
                ptState->atRows[i].nChoice == tRow.nChoice)
            {
                return 0;
            }
        }
    }
    return 1;
}

// Besides the overlap test, keeps the strip of 200 tiles above row 0 free of the other rows.
BOOL sCheckAct1Second(SLAYOUTSTATE* ptState, int32_t nRow)
{
    if (!sCheckOverlap(ptState, nRow))
    {
        return 0;
    }
    if (nRow == 0)
    {
        return 1;
    }
    SDRLGRECT tStretched = ptState->atRows[0].tRect;
    // Moving the top up and growing the height by the same amount leaves the bottom edge in place:
    // Y 1000 and height 40 become 800 and 240, still ending at 1040.
    tStretched.nY -= sgcStretch;
    tStretched.nHeight += sgcStretch;
    return DrlgTestRectsApart(&ptState->atRows[nRow].tRect, &tStretched, 0);
}

// One pattern of two successive choices and the flag bits it gives to the outdoor level.
struct SBORDERMARK
{
    LEVELID eLevel; // 0: any
    // A zero here excludes no level.
    LEVELID eExcluded[2];
    // The choice of the level's own row.
    int32_t nA;
    // The choice of the row that follows it in the table, whatever that row's base is.
    int32_t nB;
    uint32_t dwBits;
};

constexpr std::array<SBORDERMARK, 15> sgcBorderMarks = {{
    {0, {LEVEL_THORNFIELD, LEVEL_ASHMOOR}, 1, 0, 4},
    {0, {LEVEL_THORNFIELD, LEVEL_ASHMOOR}, 2, 3, 4},
    {0, {LEVEL_ASHMOOR, LEVEL_DROWNED_CATACOMBS}, 2, 1, 8},
    {0, {LEVEL_ASHMOOR, LEVEL_DROWNED_CATACOMBS}, 3, 0, 8},
    {0, {LEVEL_ASHMOOR, LEVEL_DROWNED_CATACOMBS}, 1, 1, 16},
    {0, {LEVEL_ASHMOOR, LEVEL_DROWNED_CATACOMBS}, 3, 3, 16},
    {LEVEL_THORNFIELD, {0, 0}, 0, 0, 8},
    {LEVEL_THORNFIELD, {0, 0}, 2, 2, 8},
    {LEVEL_THORNFIELD, {0, 0}, 3, 0, 8},
    {LEVEL_THORNFIELD, {0, 0}, 3, 2, 8},
    {LEVEL_THORNFIELD, {0, 0}, 0, 1, 1024},
    {LEVEL_THORNFIELD, {0, 0}, 1, 1, 1024},
    {LEVEL_THORNFIELD, {0, 0}, 2, 1, 512},
    {LEVEL_THORNFIELD, {0, 0}, 2, 2, 128},
    {LEVEL_THORNFIELD, {0, 0}, 3, 2, 256},
}};

// Compares the row's choice and the next row's with every mark and adds the bits of all that
// match. LEVEL_THORNFIELD with choices 2 and 2 matches two marks and gets 8 + 128 = 136. A fixed
// row and the entry behind the last row have choice -1, which no mark contains. Levels without
// outdoor data are passed over.
void sMarkBorders(SLAYOUTSTATE* ptState, int32_t nRow, SDRLGLEVEL* ptDrlgLevel)
{
    SOUTDOORLEVEL* ptOutdoor = OutdoorGetLevel(ptDrlgLevel);
    if (ptOutdoor == nullptr)
    {
        return;
    }
    const int32_t nA = ptState->atRows[nRow].nChoice;
    const int32_t nB = ptState->atRows[nRow + 1].nChoice;
    const LEVELID eLevelId = ptDrlgLevel->eLevelId;
    for (const SBORDERMARK& tMark : sgcBorderMarks)
    {
        if ((tMark.eLevel == 0 || tMark.eLevel == eLevelId) && eLevelId != tMark.eExcluded[0] &&
            eLevelId != tMark.eExcluded[1] && tMark.nA == nA && tMark.nB == nB)
        {
            ptOutdoor->dwFlags |= tMark.dwBits;
        }
    }
}

void sSetPresetFile(SDRLGLEVEL* ptDrlgLevel, int32_t nFile)
{
    // The generator data is read as a SPRESETLEVEL only after the type test; for other levels the
    // call changes nothing.
    if (ptDrlgLevel != nullptr && ptDrlgLevel->eDrlgType == DRLGTYPE_PRESET &&
        ptDrlgLevel->pGeneratorData != nullptr)
    {
        static_cast<SPRESETLEVEL*>(ptDrlgLevel->pGeneratorData)->nFile = nFile;
    }
}

// Enters the link on both levels, as each vis info describes only its own side.
void sLinkVis(SDRLG* ptDrlg, LEVELID eFirst, LEVELID eSecond)
{
    DrlgSetVisInfoLink(DrlgGetVisInfo(ptDrlg, eFirst), eSecond, -1, -1);
    DrlgSetVisInfoLink(DrlgGetVisInfo(ptDrlg, eSecond), eFirst, -1, -1);
}

// Runs once after a complete search. Rows whose level does not exist are skipped together with
// their links.
void sWriteResults(SLAYOUTSTATE* ptState, PFNLAYOUTAFTERROW pfnAfter)
{
    SDRLG* ptDrlg = ptState->ptDrlg;
    const SLAYOUTRULE* ptTable = ptState->ptTable;
    for (int32_t i = 0; ptTable[i].eLevelId != 0; ++i)
    {
        SDRLGLEVEL* ptDrlgLevel = DrlgGetLevel(ptDrlg, ptTable[i].eLevelId);
        if (ptDrlgLevel == nullptr)
        {
            continue;
        }
        ptDrlgLevel->tTileRect = ptState->atRows[i].tRect;
        if (ptDrlgLevel->eLevelId == LEVEL_HEARTHOLD)
        {
            sSetPresetFile(ptDrlgLevel, ptState->atRows[i].nChoice);
        }
        else if (ptDrlgLevel->eLevelId == LEVEL_SANDREACH)
        {
            // This level's file follows from the side on which the next row was placed, so that
            // row must stay directly behind it in the table.
            sSetPresetFile(ptDrlgLevel, ptState->atRows[i + 1].nChoice);
        }
        if (ptDrlgLevel->eLevelId == LEVEL_OLD_MILL_ROAD)
        {
            const int32_t nChoice = ptState->atRows[i].nChoice;
            if (nChoice == 1)
            {
                // Drawn from the act's own seed, not the search's copy, so it moves later draws of
                // the act. It happens only for sides 1 and 3; sides 0 and 2 leave both the seed
                // and the preset file untouched.
                const bool bOdd = (SeedNextRandom(&ptDrlg->tSeed) & 1) != 0;
                sSetPresetFile(DrlgGetLevel(ptDrlg, LEVEL_HUSHED_SPIRE), bOdd ? 1 : 2);
            }
            else if (nChoice == 3)
            {
                const bool bOdd = (SeedNextRandom(&ptDrlg->tSeed) & 1) != 0;
                sSetPresetFile(DrlgGetLevel(ptDrlg, LEVEL_HUSHED_SPIRE), bOdd ? 0 : 1);
            }
        }
        if (pfnAfter != nullptr)
        {
            pfnAfter(ptState, i, ptDrlgLevel);
        }
        // In act index 4 a base row does not imply a vis link; DrlgLayoutActOutdoors links those
        // levels by touching rectangles instead.
        if (ptDrlg->bAct != 4 && ptTable[i].nBaseRow >= 0)
        {
            sLinkVis(ptDrlg, ptTable[i].eLevelId, ptTable[ptTable[i].nBaseRow].eLevelId);
        }
    }
}

void sLinkPairIfTouching(SDRLG* ptDrlg, LEVELID eFirst, LEVELID eSecond)
{
    SDRLGLEVEL* ptFirst = DrlgGetLevel(ptDrlg, eFirst);
    SDRLGLEVEL* ptSecond = DrlgGetLevel(ptDrlg, eSecond);
    if (ptFirst != nullptr && ptSecond != nullptr &&
        DrlgTestRectsTouch(&ptFirst->tTileRect, &ptSecond->tTileRect, -1))
    {
        sLinkVis(ptDrlg, eFirst, eSecond);
    }
}

// ---------------------------------------------------------------------------
// The rule tables
// ---------------------------------------------------------------------------

constexpr SLAYOUTRULE sgtAct1First[] = {
    {LAYOUTSTEP_FIXED, LEVEL_GREYWATER_FEN, -1, -1},       {LAYOUTSTEP_SIDE, LEVEL_ASHMOOR, 0, -1},
    {LAYOUTSTEP_SIDE_FLIP_SIZED, LEVEL_THORNFIELD, 1, -1}, {LAYOUTSTEP_SIDE_FLIP, LEVEL_HEARTHOLD, 2, -1},
    {LAYOUTSTEP_SIDE, LEVEL_DROWNED_CATACOMBS, 1, -1},     {LAYOUTSTEP_NONE, LEVEL_ID_NONE, -1, -1},
};
// Base numbers count rows of this same table, and the level id 0 ends it. Row 0 is nobody's base;
// it stands first because sCheckAct1Second measures its free strip from there.
constexpr SLAYOUTRULE sgtAct1Second[] = {
    {LAYOUTSTEP_FIXED, LEVEL_EMBER_CELLAR, -1, -1},
    {LAYOUTSTEP_FIXED, LEVEL_BLEAK_KEEP_VAULTS_LEVEL_3, -1, -1},
    {LAYOUTSTEP_SIDE0, LEVEL_TANGLEWOOD, 1, -1},
    {LAYOUTSTEP_SIDE, LEVEL_OLD_MILL_ROAD, 2, -1},
    {LAYOUTSTEP_SIDE, LEVEL_STONEBARROW_HILLS, 3, -1},
    {LAYOUTSTEP_NONE, LEVEL_ID_NONE, -1, -1},
};
// A chain in which each level hangs on the one before it. When a row runs out, the search moves
// the level before it to its next place.
constexpr SLAYOUTRULE sgtAct2First[] = {
    {LAYOUTSTEP_FIXED, LEVEL_SANDREACH, -1, -1},   {LAYOUTSTEP_SIDE12, LEVEL_DUNE_ROAD, 0, -1},
    {LAYOUTSTEP_OCTANT, LEVEL_GLASS_FLATS, 1, -1}, {LAYOUTSTEP_OCTANT, LEVEL_SCORPION_WASTES, 2, -1},
    {LAYOUTSTEP_OCTANT, LEVEL_BONE_OASIS, 3, -1},  {LAYOUTSTEP_OCTANT_PLAIN, LEVEL_SUNSCAR_CANYON, 4, -1},
    {LAYOUTSTEP_NONE, LEVEL_ID_NONE, -1, -1},
};
constexpr SLAYOUTRULE sgtAct2Second[] = {{LAYOUTSTEP_FIXED, LEVEL_MIRAGE_SEA, -1, -1},
                                         {LAYOUTSTEP_NONE, LEVEL_ID_NONE, -1, -1}};
// Row 1 throws the coin whose flag is later copied to that level's outdoor data.
constexpr SLAYOUTRULE sgtAct4First[] = {
    {LAYOUTSTEP_FIXED, LEVEL_ASHEN_GATE, -1, -1}, {LAYOUTSTEP_SIDE3_COIN, LEVEL_CINDER_PLAINS, 0, -1},
    {LAYOUTSTEP_SIDE, LEVEL_SLAG_VALLEY, 1, -1},  {LAYOUTSTEP_SIDE, LEVEL_RIVER_OF_ASH, 2, -1},
    {LAYOUTSTEP_NONE, LEVEL_ID_NONE, -1, -1},
};
constexpr SLAYOUTRULE sgtAct4Second[] = {{LAYOUTSTEP_FIXED, LEVEL_ASH_THRONE, -1, -1},
                                         {LAYOUTSTEP_NONE, LEVEL_ID_NONE, -1, -1}};
// Row 1 names a base but is placed from its own data row, as a fixed step ignores the base. Row 3
// must sit on row 2, whose shape selects its offsets.
constexpr SLAYOUTRULE sgtAct5First[] = {
    {LAYOUTSTEP_FIXED, LEVEL_FROSTHOLD, -1, -1},
    {LAYOUTSTEP_FIXED, LEVEL_SCARRED_PASS, 0, -1},
    {LAYOUTSTEP_ACT5_LEFT, LEVEL_WHITECAP_HEIGHTS, 1, -1},
    {LAYOUTSTEP_ACT5_PAIR, LEVEL_ICEFLOE_ROAD, 2, -1},
    {LAYOUTSTEP_NONE, LEVEL_ID_NONE, -1, -1},
};
constexpr SLAYOUTRULE sgtAct5Second[] = {{LAYOUTSTEP_ACT5_FIXED, LEVEL_SHARDGLASS_CAVERNS_LEVEL_2, -1, -1},
                                         {LAYOUTSTEP_NONE, LEVEL_ID_NONE, -1, -1}};

// Sets width and height only; the position is left to the caller. An out-of-range difficulty falls
// back to index 0.
void sRectFromDefs(SDRLG* ptDrlg, SDRLGLEVEL* ptDrlgLevel)
{
    const SLEVELDEF* ptDef = DataTablesGetLevelDef(ptDrlgLevel->eLevelId);
    PALU_ASSERT(ptDef);
    const int32_t nDifficulty = ptDrlg->bDifficulty < NUM_DIFFICULTIES ? ptDrlg->bDifficulty : 0;
    ptDrlgLevel->tTileRect.nWidth = ptDef->nSizeX[nDifficulty];
    ptDrlgLevel->tTileRect.nHeight = ptDef->nSizeY[nDifficulty];
}

// Needs no search: the town comes from its data row, DrlgPlaceJungleLevels builds on it, and the
// remaining levels are stacked upwards on the level it returns.
void sLayoutAct3(SDRLG* ptDrlg)
{
    SDRLGLEVEL* ptTown = DrlgGetLevel(ptDrlg, LEVEL_MOSSPORT);
    PALU_ASSERT(ptTown);
    const SLEVELDEF* ptTownDef = DataTablesGetLevelDef(LEVEL_MOSSPORT);
    ptTown->tTileRect.nX = ptTownDef->nOffsetX;
    ptTown->tTileRect.nY = ptTownDef->nOffsetY;
    sRectFromDefs(ptDrlg, ptTown);
    SDRLGLEVEL* ptPrevious = DrlgPlaceJungleLevels(ptTown);
    // Kept as a copy because ptPrevious moves on with every level while the centre line stays that
    // of the jungle.
    const SDRLGRECT tJungle = ptPrevious->tTileRect;
    for (LEVELID eLevelId = LEVEL_THORNMAW_BRAKE; eLevelId <= LEVEL_SERPENT_CAVE; ++eLevelId)
    {
        SDRLGLEVEL* ptDrlgLevel = DrlgGetLevel(ptDrlg, eLevelId);
        PALU_ASSERT(ptDrlgLevel);
        // The size comes before the position, which subtracts it: over a jungle rectangle at X
        // 1000 and width 64, a level 160 wide starts at 1000 + 32 - 80 = 952.
        sRectFromDefs(ptDrlg, ptDrlgLevel);
        SDRLGRECT& tRect = ptDrlgLevel->tTileRect;
        tRect.nX = tJungle.nX + tJungle.nWidth / 2 - tRect.nWidth / 2;
        tRect.nY = ptPrevious->tTileRect.nY - tRect.nHeight;
        ptPrevious = ptDrlgLevel;
    }
    // Vis links come first, because DrlgLayoutAddLevelLinks walks the vis ids.
    DrlgLayoutLinkTouching(ptDrlg, LEVEL_MOSSPORT, LEVEL_SERPENT_CAVE);
    DrlgLayoutAddLevelLinks(ptDrlg, LEVEL_MOSSPORT, LEVEL_SERPENT_CAVE);
}

} // namespace

// Searches a place for all rows and returns 1 once the results are written. On 0 no level
// rectangle has been changed. Without a validator every placement is accepted, and without an
// after-row hook only the standard results are written.
BOOL DrlgLayoutSolve(SDRLG* ptDrlg, const SLAYOUTRULE* ptTable, PFNLAYOUTVALIDATEROW pfnValidate,
                     PFNLAYOUTAFTERROW pfnAfter)
{
    PALU_ASSERT(ptDrlg);
    PALU_ASSERT(ptTable);
    SLAYOUTSTATE tState{};
    tState.ptDrlg = ptDrlg;
    tState.tSeed = ptDrlg->tSeed;
    tState.ptTable = ptTable;
    const int32_t nDifficulty = ptDrlg->bDifficulty < NUM_DIFFICULTIES ? ptDrlg->bDifficulty : 0;
    int32_t nRows = 0;
    for (; nRows <= sgcMaxRows; ++nRows)
    {
        SLAYOUTROW& tRow = tState.atRows[nRows];
        // Also done for the closing entry before the loop ends, so reading one row past the last
        // level finds -1.
        tRow.nChoice = tRow.nFirstChoice = tRow.nAlt = tRow.nFirstAlt = -1;
        if (nRows == sgcMaxRows || ptTable[nRows].eLevelId == 0)
        {
            break;
        }
        const SLEVELDEF* ptDef = DataTablesGetLevelDef(ptTable[nRows].eLevelId);
        tRow.tRect.nWidth = ptDef != nullptr ? ptDef->nSizeX[nDifficulty] : 0;
        tRow.tRect.nHeight = ptDef != nullptr ? ptDef->nSizeY[nDifficulty] : 0;
    }
    // Holds only for a table that closes within the limit, so at most 14 levels fit.
    PALU_ASSERT(nRows < sgcMaxRows);

    int32_t nRow = 0;
    int32_t nSteps = 0;
    // Each pass calls one step. When row 2 is exhausted, row 1 takes its next option and row 2
    // then starts over with a new draw, since its reset made it look unvisited.
    while (nRow >= 0 && nRow < nRows)
    {
        // Counts every step call, retries and fallbacks included. The bound is needed because
        // steps that always succeed can keep the search going.
        if (++nSteps > DRLG_LAYOUT_MAX_STEPS)
        {
            PaluWriteLog("Outdoor layout of act %d found no place for level %d after %d steps", ptDrlg->bAct,
                         ptTable[nRow].eLevelId, DRLG_LAYOUT_MAX_STEPS);
            return 0;
        }
        tState.nRow = nRow;
        tState.eLevelId = ptTable[nRow].eLevelId;
        const auto eStep = static_cast<size_t>(ptTable[nRow].eStep);
        PALU_ASSERT(eStep > 0 && eStep < sgcLayoutStepTable.size());
        if (!sgcLayoutStepTable[eStep](&tState, nRow))
        {
            SLAYOUTROW& tRow = tState.atRows[nRow];
            tRow.nChoice = tRow.nFirstChoice = tRow.nAlt = tRow.nFirstAlt = -1;
            --nRow;
            continue;
        }
        // A refused row keeps its number, so the next pass asks the same step for its next option.
        if (pfnValidate == nullptr || pfnValidate(&tState, nRow))
        {
            ++nRow;
        }
    }
    if (nRow < 0)
    {
        PaluWriteLog("Outdoor layout of act %d has no solution", ptDrlg->bAct);
        return 0;
    }
    sWriteResults(&tState, pfnAfter);
    return 1;
}

// Visits each pair in both orders and enters the link for eA only, so both directions come about.
// The rectangles must be final, and all ids from eFirst to eLast are walked, missing levels being
// passed over.
void DrlgLayoutLinkTouching(SDRLG* ptDrlg, LEVELID eFirst, LEVELID eLast)
{
    for (LEVELID eA = eFirst; eA <= eLast; ++eA)
    {
        SDRLGLEVEL* ptA = DrlgGetLevel(ptDrlg, eA);
        for (LEVELID eB = eFirst; eB <= eLast && ptA != nullptr; ++eB)
        {
            SDRLGLEVEL* ptB = eB != eA ? DrlgGetLevel(ptDrlg, eB) : nullptr;
            if (ptB != nullptr && DrlgTestRectsTouch(&ptA->tTileRect, &ptB->tTileRect, -1))
            {
                DrlgSetVisInfoLink(DrlgGetVisInfo(ptDrlg, eA), eB, -1, -1);
            }
        }
    }
}

// Turns vis entries that have no warp into links of the outdoor level, each with the direction of
// the neighbour. It needs both the vis links and the final rectangles. Levels without outdoor data
// get no links of their own but can be the target of one.
void DrlgLayoutAddLevelLinks(SDRLG* ptDrlg, LEVELID eFirst, LEVELID eLast)
{
    for (LEVELID eLevelId = eFirst; eLevelId <= eLast; ++eLevelId)
    {
        SDRLGLEVEL* ptDrlgLevel = DrlgGetLevel(ptDrlg, eLevelId);
        SOUTDOORLEVEL* ptOutdoor = ptDrlgLevel != nullptr ? OutdoorGetLevel(ptDrlgLevel) : nullptr;
        if (ptOutdoor == nullptr)
        {
            continue;
        }
        const LEVELID* peVis = DrlgGetLevelVisIds(ptDrlg, eLevelId);
        const int32_t* pnWarps = DrlgGetLevelWarpIds(ptDrlg, eLevelId);
        for (int32_t i = 0; i < DRLG_LEVEL_NEIGHBOURS; ++i)
        {
            // An id of 0 is an empty slot, and a warp other than -1 means the neighbour is reached
            // through that warp.
            if (peVis[i] == 0 || pnWarps[i] != -1)
            {
                continue;
            }
            SDRLGLEVEL* ptOther = DrlgGetLevel(ptDrlg, peVis[i]);
            if (ptOther == nullptr)
            {
                continue;
            }
            const int32_t nDir = DrlgGetAdjacentDirection(&ptDrlgLevel->tTileRect, &ptOther->tTileRect);
            // A neighbour that shares no side is reached some other way.
            if (nDir < 0 || !DrlgTestRectsTouch(&ptDrlgLevel->tTileRect, &ptOther->tTileRect, -1))
            {
                continue;
            }
            DrlgAddLevelLink(&ptOutdoor->ptLinkFirst, ptOther, nDir,
                             ptOther->eDrlgType == DRLGTYPE_PRESET ? 1 : 0);
        }
    }
}

// Chooses tables, validators and link ranges for the act; an index outside 0 to 4 does nothing.
// Both tables of an act are searched from a copy of the same act seed, as writing the first one
// draws nothing from it.
void DrlgLayoutActOutdoors(SDRLG* ptDrlg)
{
    PALU_ASSERT(ptDrlg);
    switch (ptDrlg->bAct)
    {
    case 0:
        DrlgLayoutSolve(ptDrlg, sgtAct1First, sCheckAct1Main, sMarkBorders);
        DrlgLayoutSolve(ptDrlg, sgtAct1Second, sCheckAct1Second, sMarkBorders);
        DrlgLayoutAddLevelLinks(ptDrlg, LEVEL_HEARTHOLD, LEVEL_DROWNED_CATACOMBS);
        break;
    case 1:
        DrlgLayoutSolve(ptDrlg, sgtAct2First, sCheckOverlap, nullptr);
        DrlgLayoutSolve(ptDrlg, sgtAct2Second, sCheckOverlap, nullptr);
        DrlgLayoutAddLevelLinks(ptDrlg, LEVEL_SANDREACH, LEVEL_MIRAGE_SEA);
        break;
    case 2:
        sLayoutAct3(ptDrlg);
        break;
    case 3:
    {
        DrlgLayoutSolve(ptDrlg, sgtAct4First, sCheckOverlap, nullptr);
        DrlgLayoutSolve(ptDrlg, sgtAct4Second, sCheckOverlap, nullptr);
        SDRLGLEVEL* ptLevel104 = DrlgGetLevel(ptDrlg, LEVEL_CINDER_PLAINS);
        SOUTDOORLEVEL* ptOutdoor = ptLevel104 != nullptr ? OutdoorGetLevel(ptLevel104) : nullptr;
        if (ptOutdoor != nullptr)
        {
            // Copied only after the search, when the coin's last throw is the one that counts.
            ptOutdoor->dwFlags |= ptDrlg->dwLevel104Flags;
        }
        DrlgLayoutAddLevelLinks(ptDrlg, LEVEL_ASHEN_GATE, LEVEL_RIVER_OF_ASH);
        break;
    }
    case 4:
        // With no validator every first placement is kept, so each step runs once per row.
        DrlgLayoutSolve(ptDrlg, sgtAct5First, nullptr, nullptr);
        DrlgLayoutSolve(ptDrlg, sgtAct5Second, nullptr, nullptr);
        // The pair is linked before the outdoor links are built from the vis ids; the vis links
        // made below come after that and do not feed it.
        sLinkPairIfTouching(ptDrlg, LEVEL_WHITECAP_HEIGHTS, LEVEL_ICEFLOE_ROAD);
        DrlgLayoutAddLevelLinks(ptDrlg, LEVEL_WHITECAP_HEIGHTS, LEVEL_ICEFLOE_ROAD);
        sLinkPairIfTouching(ptDrlg, LEVEL_SCARRED_PASS, LEVEL_WHITECAP_HEIGHTS);
        DrlgLayoutLinkTouching(ptDrlg, LEVEL_FROSTHOLD, LEVEL_SCARRED_PASS);
        break;
    default:
        break;
    }
}

// Null for act index 2, which has no tables, and for any index out of range.
const SLAYOUTRULE* DrlgLayoutGetTable(int32_t nAct, int32_t nTable)
{
    static constexpr const SLAYOUTRULE* aptTables[5][2] = {{sgtAct1First, sgtAct1Second},
                                                           {sgtAct2First, sgtAct2Second},
                                                           {nullptr, nullptr},
                                                           {sgtAct4First, sgtAct4Second},
                                                           {sgtAct5First, sgtAct5Second}};
    return nAct >= 0 && nAct < 5 && nTable >= 0 && nTable < 2 ? aptTables[nAct][nTable] : nullptr;
}

// Gives hooks the row's current choice without access to the state's layout. -1 stands for a row
// out of range, not yet placed or fixed.
int32_t DrlgLayoutGetRowChoice(const SLAYOUTSTATE* ptState, int32_t nRow)
{
    PALU_ASSERT(ptState);
    return nRow >= 0 && nRow < sgcLayoutMaxRows ? ptState->atRows[nRow].nChoice : -1;
}

// Returns a copy, and an empty rectangle for a row out of range. Before a row is placed its size
// is already filled in but its position is still 0, 0.
SDRLGRECT DrlgLayoutGetRowRect(const SLAYOUTSTATE* ptState, int32_t nRow)
{
    PALU_ASSERT(ptState);
    return nRow >= 0 && nRow < sgcLayoutMaxRows ? ptState->atRows[nRow].tRect : SDRLGRECT{};
}
