// Stand-ins for path creation and footprints (see PathStandIns.h).
#include "KaGame/UNIT/PathStandIns.h"

#include "KaCommon/DATATBLS/MonStats.h"
#include "KaCommon/DUNGEON/Dungeon.h"
#include "KaCommon/PATH/Path.h"
#include "KaCommon/UNITS/Units.h"

namespace
{

constexpr int32_t sgcDefaultVelocity = 2048;

// Starting values by unit type, which PathAlloc copies one by one into the new path.
struct SPATHDEFAULTS
{
    uint32_t dwOwnMask;
    uint32_t dwBlockMask;
    int32_t eType;
    uint8_t bDistMax;
    uint8_t bLimit;
};

SPATHDEFAULTS sDefaultsOf(HUNIT hUnit)
{
    // Unit types without a case of their own get zero masks and limits, so PathAlloc has a defined
    // set for any unit.
    switch (hUnit->eType)
    {
    case UNIT_PLAYER:
        return {0x0080, 0x1C09, PATH_TYPE_PLAYER, 73, 70};
    case UNIT_MONSTER:
    {
        const SMONSTERSTATS* ptRow = DataTablesGetMonStats(hUnit->nClass);
        // A monster without a monstats row keeps this mask. Flying is tested first, so a flier
        // that also opens doors gets 0x1804. The door opener's 0x3401 is this default less bit
        // 0x0800.
        uint32_t dwBlock = 0x3C01;
        if (ptRow != nullptr && DataTablesMonStatsHasFlag(*ptRow, MONSTATSFLAG_FLYING))
        {
            dwBlock = 0x1804;
        }
        else if (ptRow != nullptr && DataTablesMonStatsHasFlag(*ptRow, MONSTATSFLAG_OPENDOORS))
        {
            dwBlock = 0x3401;
        }
        return {0x0100, dwBlock, PATH_TYPE_TOWARD, 14, 0};
    }
    case UNIT_MISSILE:
        return {0, 0, PATH_TYPE_MISSILE, 0, 0};
    default:
        return {0, 0, PATH_TYPE_IDASTAR, 0, 0};
    }
}

int32_t sPatternOfSize(int32_t nSize)
{
    constexpr int32_t sgcPatterns[] = {0, 1, 1, 2};
    // Sizes 0 to 3 give 0, 1, 1, 2; a size outside that range gives 1 instead of reading past the
    // table.
    return nSize >= 0 && nSize < 4 ? sgcPatterns[nSize] : 1;
}

} // namespace

void PathAlloc(HPALUPOOL hPool, HROOM hRoom, int32_t nX, int32_t nY, HUNIT hUnit, BOOL bFlag)
{
    auto* ptPath = static_cast<SPATH*>(PaluAllocPoolMemory(hPool, sizeof(SPATH), __FILE__, __LINE__));
    PALU_ASSERT(ptPath);
    ptPath->hUnit = hUnit;
    hUnit->hPath = ptPath;
    ptPath->nSizeClass = UnitGetSizeX(hUnit);
    ptPath->nPattern = sPatternOfSize(ptPath->nSizeClass);
    ptPath->nVelocity = sgcDefaultVelocity;
    ptPath->nMaxVelocity = sgcDefaultVelocity;
    // 16.16 fixed point: the tile goes in the high half and 0x8000 puts the unit in its middle.
    // Tile 100 becomes 100 * 65536 + 32768 = 6586368.
    ptPath->dwFixedX = static_cast<uint32_t>(nX) * 0x10000 + 0x8000;
    ptPath->dwFixedY = static_cast<uint32_t>(nY) * 0x10000 + 0x8000;
    ptPath->hRoom = hRoom;
    ptPath->nSavedSteps = 1;
    ptPath->tSavedSteps[0] = SPATHPOINT{static_cast<uint16_t>(nX), static_cast<uint16_t>(nY)};
    const SPATHDEFAULTS tDefaults = sDefaultsOf(hUnit);
    ptPath->dwOwnMask = tDefaults.dwOwnMask;
    ptPath->dwBlockMask = tDefaults.dwBlockMask;
    PathSetType(ptPath, tDefaults.eType);
    ptPath->bDistMax = tDefaults.bDistMax;
    ptPath->bLimit = tDefaults.bLimit;
    // The path already hangs on the unit with its position and room set when the unit joins the
    // room. A null room skips the joining.
    if (hRoom != nullptr)
    {
        UnitAddToRoom(hUnit, hRoom);
    }
    // Dropping 11 of the 16 fraction bits leaves 32 steps to a tile: tile 100 gives 100 * 32 + 16
    // = 3216.
    int32_t nScreenX = static_cast<int32_t>(ptPath->dwFixedX >> 11);
    int32_t nScreenY = static_cast<int32_t>(ptPath->dwFixedY >> 11);
    DungeonPreciseToScreenCoords(&nScreenX, &nScreenY);
    ptPath->nScreenX = nScreenX;
    ptPath->nScreenY = nScreenY;
    if (bFlag)
    {
        ptPath->dwFlags |= PATH_CREATE_FLAG_MASK;
    }
}

BOOL PathRemoveUnitCollision(HUNIT, BOOL)
{
    // Reports success without touching the unit, as no footprint is stamped here.
    return 1;
}

void PathForceRemoveUnitCollision(HUNIT) {}

void PathSetCollisionMask(HPATH hPath, uint32_t dwMask)
{
    if (hPath != nullptr)
    {
        // Only the stored mask changes; there is no footprint to lift or stamp again.
        hPath->dwOwnMask = dwMask;
    }
}
