#pragma once
// The act's outdoor layout: a rule table lists, row by row, a level and the
// row it is placed against; a backtracking search tries each row's placement
// options until every row fits. All draws of the search come from a copy of
// the act's seed.
#include <cstdint>

#include "KaCommon/DRLG/Drlg.h"

// Placement steps of a rule row.
enum LAYOUTSTEP : int32_t
{
    LAYOUTSTEP_NONE = 0,
    LAYOUTSTEP_FIXED = 1,
    LAYOUTSTEP_SIDE = 2,
    LAYOUTSTEP_OCTANT = 3,
    LAYOUTSTEP_OCTANT_PLAIN = 4,
    LAYOUTSTEP_SIDE_FLIP = 5,
    LAYOUTSTEP_SIDE_FLIP_SIZED = 6,
    LAYOUTSTEP_SIDE0 = 7,
    LAYOUTSTEP_SIDE12 = 8,
    LAYOUTSTEP_SIDE3_COIN = 9,
    LAYOUTSTEP_ACT5_LEFT = 10,
    LAYOUTSTEP_ACT5_FIXED = 11,
    LAYOUTSTEP_ACT5_PAIR = 12,
    LAYOUTSTEP_COUNT = 13,
};

// One rule row; a table ends with a row of level 0.
struct SLAYOUTRULE
{
    LAYOUTSTEP eStep;
    LEVELID eLevelId;
    int32_t nBaseRow;  // -1 none
    int32_t nBaseRow2; // -1 in every table
};

// A search gives up after this many placement steps (a table without a
// solution would search without end).
constexpr int32_t DRLG_LAYOUT_MAX_STEPS = 100000;

struct SLAYOUTSTATE;
using PFNLAYOUTVALIDATEROW = BOOL (*)(SLAYOUTSTATE* ptState, int32_t nRow);
using PFNLAYOUTAFTERROW = void (*)(SLAYOUTSTATE* ptState, int32_t nRow, SDRLGLEVEL* ptDrlgLevel);

// Lays out the outdoor levels of the act record's act.
void DrlgLayoutActOutdoors(SDRLG* ptDrlg);
// Solves one table and writes the rectangles, vis levels and preset files;
// 0 (reported, nothing written) when the table has no solution within the
// step bound.
BOOL DrlgLayoutSolve(SDRLG* ptDrlg, const SLAYOUTRULE* ptTable, PFNLAYOUTVALIDATEROW pfnValidate,
                     PFNLAYOUTAFTERROW pfnAfter);
// For every ordered pair of levels of the range that share a side over at
// least one tile, the second becomes a vis level of the first.
void DrlgLayoutLinkTouching(SDRLG* ptDrlg, LEVELID eFirst, LEVELID eLast);
// Level links of the outdoor levels of the range to the vis levels they
// touch and reach without a warp.
void DrlgLayoutAddLevelLinks(SDRLG* ptDrlg, LEVELID eFirst, LEVELID eLast);
// The three jungle levels beside the town of act index 2; answers the last.
SDRLGLEVEL* DrlgPlaceJungleLevels(SDRLGLEVEL* ptTown);
// A row's current choice and rectangle during a search (for validators).
int32_t DrlgLayoutGetRowChoice(const SLAYOUTSTATE* ptState, int32_t nRow);
SDRLGRECT DrlgLayoutGetRowRect(const SLAYOUTSTATE* ptState, int32_t nRow);
// The rule tables of an act (0..4), table 0 or 1; null where the act has none.
const SLAYOUTRULE* DrlgLayoutGetTable(int32_t nAct, int32_t nTable);
