// The act object lists. Each act's row of 150 object classes ends at its first
// 0; the rows begin with fixed classes and go on with ascending classes from a
// base of the act, leaving out those already at the start.
#include "KaCommon/DRLG/DrlgActObjects.h"

#include <array>
#include <span>

#include "KaCommon/DATATBLS/RowIds.h"

namespace
{

using ACTOBJECTROW = std::array<int32_t, DRLG_ACT_OBJECTS>;

struct SACTOBJECTSHAPE
{
    // Entries used, start classes included; at most DRLG_ACT_OBJECTS.
    int32_t nLength;
    // First class tried for the fill. It must be above 0, as a class 0 would end the list early.
    int32_t nFillBase;
    std::span<const int32_t> tStart;
};

constexpr int32_t sgcAct1Start[] = {OBJECT_RUBBLE_012,   OBJECT_RUBBLE_037,  OBJECT_RUBBLE_039,
                                    OBJECT_RUBBLE_035,   OBJECT_RUBBLE_036,  OBJECT_STONE_WALL,
                                    OBJECT_RING_STONE_1, OBJECT_RING_STONE_2};
constexpr int32_t sgcAct5Start[] = {OBJECT_RUBBLE_452,  OBJECT_RUBBLE_453, OBJECT_CONTAINER_A,
                                    OBJECT_ALTAR,       OBJECT_STASH,      OBJECT_RUBBLE_374,
                                    OBJECT_HOLD_BANNER, OBJECT_RUBBLE_039};

// The second row holds classes 120 to 254 in entries 0 to 134. The last one uses all 150 entries,
// so no closing 0 follows it.
constexpr SACTOBJECTSHAPE sgctActObjectShapes[DRLG_ACT_OBJECT_LISTS] = {
    {113, 1, sgcAct1Start}, {135, 120, {}}, {116, 260, {}}, {66, 380, {}}, {150, 300, sgcAct5Start},
};

constexpr bool sStartHolds(std::span<const int32_t> tStart, int32_t nClass)
{
    for (const int32_t nHeld : tStart)
    {
        if (nHeld == nClass)
        {
            return true;
        }
    }
    return false;
}

// The row starts zeroed, so whatever lies past nLength is already the closing 0.
constexpr ACTOBJECTROW sBuildRow(const SACTOBJECTSHAPE& tShape)
{
    ACTOBJECTROW anRow{};
    int32_t nAt = 0;
    for (const int32_t nClass : tShape.tStart)
    {
        anRow[static_cast<size_t>(nAt++)] = nClass;
    }
    // nClass moves on at each pass but nAt just when a class is stored, so a skipped class leaves
    // no gap and the row still reaches nLength.
    for (int32_t nClass = tShape.nFillBase; nAt < tShape.nLength; ++nClass)
    {
        if (!sStartHolds(tShape.tStart, nClass))
        {
            anRow[static_cast<size_t>(nAt++)] = nClass;
        }
    }
    return anRow;
}

constexpr std::array<ACTOBJECTROW, DRLG_ACT_OBJECT_LISTS> sBuildLists()
{
    std::array<ACTOBJECTROW, DRLG_ACT_OBJECT_LISTS> anLists{};
    for (size_t nAct = 0; nAct < anLists.size(); ++nAct)
    {
        anLists[nAct] = sBuildRow(sgctActObjectShapes[nAct]);
    }
    return anLists;
}

// Built at compile time: a shape longer than the row would index out of bounds and fail to
// compile.
constexpr std::array<ACTOBJECTROW, DRLG_ACT_OBJECT_LISTS> sgnActObjectLists = sBuildLists();

} // namespace

int32_t DrlgGetActObject(int32_t nAct, int32_t nIndex)
{
    // The mask also turns a negative act into 0..255 (-1 becomes 255), so the upper bound is the
    // one check needed.
    const int32_t nRow = nAct & 0xFF;
    if (nRow >= DRLG_ACT_OBJECT_LISTS || nIndex < 0 || nIndex >= DRLG_ACT_OBJECTS)
    {
        return 0;
    }
    return sgnActObjectLists[static_cast<size_t>(nRow)][static_cast<size_t>(nIndex)];
}

int32_t DrlgGetActObjectCount(int32_t nAct)
{
    const int32_t nRow = nAct & 0xFF;
    if (nRow >= DRLG_ACT_OBJECT_LISTS)
    {
        return 0;
    }
    int32_t nCount = 0;
    // The bound is tested before the read, because a full row has no 0 to stop at.
    while (nCount < DRLG_ACT_OBJECTS &&
           sgnActObjectLists[static_cast<size_t>(nRow)][static_cast<size_t>(nCount)] != 0)
    {
        ++nCount;
    }
    return nCount;
}
