// Unit footprints in the collision maps: the patterns of sizes and monster
// classes, stamping and lifting by unit kind, corpses and their return, and
// the collision the path stands on.
#include <algorithm>
#include <array>
#include <iterator>

#include "KaCommon/COLLISN/Collision.h"
#include "KaCommon/DATATBLS/MonStats.h"
#include "KaCommon/DATATBLS/MonStats2.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/Monsters/Monsters.h"
#include "KaCommon/PATH/Path.h"
#include "KaCommon/PATH/PathInternal.h"
#include "KaCommon/UNITS/UnitObject.h"
#include "KaCommon/UNITS/Units.h"

namespace
{

// Leaves out bit 0x8000, so a cell marked with nothing but that bit reads as free in
// PathGetPositionCollision.
constexpr uint32_t sgcAllButCorpseMask = 0x7FFF;
// Width and height, in cells, of the corpse rectangle that PathSetCorpseCollision stamps straight
// into the map.
constexpr int32_t sgcCorpseRect = 3;
// Monsters with these base ids get the plain plus back in PathRestoreMonsterCollision, whatever
// pattern their size would give.
constexpr int32_t sgcPlusFootprintBases[] = {MONSTER_CROSS_CRAWLER, MONSTER_BROAD_CRAWLER,
                                             MONSTER_SQUAT_CRAWLER, MONSTER_PLATED_CRAWLER};

// Sizes 0, 1, 2, 3 give patterns 0, 1, 1, 2; other sizes 1.
int32_t sPathPatternOfSize(int32_t nSize)
{
    constexpr std::array<int32_t, 4> sgcPatterns = {0, 1, 1, 2};
    // The range test comes before the cast, because a negative size turned into size_t would index
    // far past the table. Size 3 gives pattern 2, while -1 and 4 both give 1.
    return nSize >= 0 && nSize < static_cast<int32_t>(sgcPatterns.size())
               ? sgcPatterns[static_cast<size_t>(nSize)]
               : 1;
}

// The pattern that players walk through: the plus and the square mark their
// centre with 0x2000 (patterns 3 and 4) instead of 0x1000 (1 and 2).
int32_t sPathWalkThroughPattern(int32_t nPattern)
{
    return nPattern == 1 ? 3 : nPattern == 2 ? 4 : nPattern;
}

// The collision operations that stamp or lift a footprint.
struct SFOOTPRINTOPS
{
    void (*pfnRect)(HROOM, int32_t, int32_t, int32_t, int32_t, uint32_t);
    // This member and pfnPattern have the same signature, so the compiler would not notice if the
    // two were swapped in a table below.
    void (*pfnSize)(HROOM, int32_t, int32_t, int32_t, uint32_t);
    void (*pfnPattern)(HROOM, int32_t, int32_t, int32_t, uint32_t);
};

// Stamping and lifting share one code path and differ just in the table passed in, so both reach
// the same cells for the same path values.
constexpr SFOOTPRINTOPS sgcStamp{&CollisionSetMaskInRect, &CollisionSetMaskWithSize,
                                 &CollisionSetMaskWithPattern};
constexpr SFOOTPRINTOPS sgcLift{&CollisionResetMaskInRect, &CollisionResetMaskWithSize,
                                &CollisionResetMaskWithPattern};

// Stamps or lifts the path's footprint with the mask at its position:
// missiles by their size class, every other path by its pattern.
void sPathFootprint(const SPATH* ptPath, const SFOOTPRINTOPS& tOps, uint32_t dwMask)
{
    if (ptPath->hRoom == nullptr)
    {
        return;
    }
    // Positions are 16.16 fixed point and the upper half is the cell: 0x00058000 (5.5) gives cell
    // 5.
    const auto nX = static_cast<int32_t>(ptPath->dwFixedX >> 16);
    const auto nY = static_cast<int32_t>(ptPath->dwFixedY >> 16);
    if (ptPath->hUnit != nullptr && ptPath->hUnit->eType == UNIT_MISSILE)
    {
        tOps.pfnSize(ptPath->hRoom, nX, nY, ptPath->nSizeClass, dwMask);
    }
    else
    {
        tOps.pfnPattern(ptPath->hRoom, nX, nY, ptPath->nPattern, dwMask);
    }
}

// Stamps or lifts the unit's footprint; false when the unit stands in no
// room (or has no footprint of its kind), so nothing changed.
bool sPathUnitFootprint(HUNIT hUnit, const SFOOTPRINTOPS& tOps)
{
    const HROOM hRoom = UnitGetRoom(hUnit);
    if (hRoom == nullptr)
    {
        return false;
    }
    const int32_t nX = UnitGetPosX(hUnit);
    const int32_t nY = UnitGetPosY(hUnit);
    // Units that move on a path use the position, pattern and mask stored in the path; the other
    // kinds are asked for size and mask at the time of the call. A lift therefore undoes a stamp
    // only while those values are still the ones that were stamped.
    switch (hUnit->eType)
    {
    case UNIT_PLAYER:
    case UNIT_MONSTER:
    case UNIT_MISSILE:
        sPathFootprint(hUnit->hPath, tOps, hUnit->hPath->dwOwnMask);
        return true;
    case UNIT_OBJECT:
        tOps.pfnRect(hRoom, nX, nY, UnitGetSizeX(hUnit), UnitGetSizeY(hUnit), UnitGetCollisionMask(hUnit));
        return true;
    case UNIT_ITEM:
    case UNIT_TILE:
        // Items and tiles are stamped by their X size alone, unlike objects, which have a separate
        // extent on each axis.
        tOps.pfnSize(hRoom, nX, nY, UnitGetSizeX(hUnit), UnitGetCollisionMask(hUnit));
        return true;
    default:
        return false;
    }
}

// Dead players and monsters keep no footprint to clear; nor do objects whose
// mode has no collision.
bool sPathKeepsNoFootprint(HUNIT hUnit)
{
    switch (hUnit->eType)
    {
    case UNIT_PLAYER:
        return hUnit->nMode == PMODE_DEATH || hUnit->nMode == PMODE_DEAD;
    case UNIT_MONSTER:
        return hUnit->nMode == MONMODE_DEATH || hUnit->nMode == MONMODE_DEAD;
    case UNIT_OBJECT:
        return !UnitHasModeCollision(hUnit);
    default:
        return false;
    }
}

// The path of a unit that must have one.
SPATH* sPathOfUnitChecked(HUNIT hUnit)
{
    PALU_ASSERT(hUnit);
    SPATH* ptPath = PathGetUnitPath(hUnit);
    PALU_ASSERT(ptPath);
    return ptPath;
}

} // namespace

void PathSetCollisionMask(HPATH hPath, uint32_t dwMask)
{
    // The lift must come before the new mask is stored, since it clears the bits named by the old
    // one. Going from 0x100 to 0x80 clears 0x100 first and then stamps 0x80; in the other order
    // 0x100 would stay in the map.
    sPathFootprint(hPath, sgcLift, hPath->dwOwnMask);
    hPath->dwOwnMask = dwMask;
    sPathFootprint(hPath, sgcStamp, hPath->dwOwnMask);
}

uint16_t PathGetPositionCollision(HPATH hPath)
{
    // The map is read just for a path that stands still. A moving path gets the value that was
    // cached last, which need not describe the cell it is on now.
    if (hPath->nVelocity == 0)
    {
        hPath->wCachedCollision = static_cast<uint16_t>(CollisionCheckMaskWithSize(
            hPath->hRoom, PathGetX(hPath), PathGetY(hPath), hPath->nSizeClass, sgcAllButCorpseMask));
    }
    return hPath->wCachedCollision;
}

// ---------------------------------------------------------------------------
// Footprints
// ---------------------------------------------------------------------------

int32_t PathGetUnitSizePattern(HUNIT hUnit, int32_t nSize)
{
    const int32_t nPattern = sPathPatternOfSize(nSize);
    if (hUnit == nullptr || hUnit->eType != UNIT_MONSTER || !MonsterIsNpcOrInTown(hUnit))
    {
        return nPattern;
    }
    const SMONSTERSTATS* ptRow = DataTablesGetMonStats(hUnit->nClass);
    // An NPC that can be interacted with stays solid. Without that flag, or without a stats row, a
    // size 3 unit goes from pattern 2 to 4.
    if (ptRow != nullptr && DataTablesMonStatsHasFlag(*ptRow, MONSTATSFLAG_INTERACT))
    {
        return nPattern;
    }
    return sPathWalkThroughPattern(nPattern);
}

// Works from the class alone, for callers that have no unit. A class without a row counts as a
// plus, pattern 1.
int32_t PathGetMonsterClassPattern(int32_t nClass)
{
    const SMONSTERSTATS2* ptRow = DataTablesGetMonStats2ByClass(nClass);
    if (ptRow == nullptr)
    {
        return 1;
    }
    const int32_t nPattern = sPathPatternOfSize(ptRow->nSizeX);
    const bool bSmall = DataTablesMonStats2HasFlag(*ptRow, MONSTATS2FLAG_REVIVE) ||
                        DataTablesMonStats2HasFlag(*ptRow, MONSTATS2FLAG_SMALL);
    // The ISATT flag overrides the two flags above: a small class of size 2 gets pattern 3, but
    // with ISATT it keeps pattern 1.
    if (bSmall && !DataTablesMonStats2HasFlag(*ptRow, MONSTATS2FLAG_ISATT))
    {
        return sPathWalkThroughPattern(nPattern);
    }
    return nPattern;
}

void PathUpdateSize(HUNIT hUnit)
{
    SPATH* ptPath = sPathOfUnitChecked(hUnit);
    const bool bInRoom = ptPath->hRoom != nullptr;
    if (bInRoom)
    {
        // Lifted with the old size and pattern, before they change below. It is forced so that a
        // dead unit's cells are lifted too.
        PathRemoveUnitCollision(hUnit, 1);
    }
    ptPath->nSizeClass = UnitGetSizeX(hUnit);
    // Reads the size class stored on the line above, so these two assignments cannot trade places.
    ptPath->nPattern = PathGetUnitSizePattern(hUnit, ptPath->nSizeClass);
    if (bInRoom)
    {
        PathAddUnitCollision(hUnit);
    }
}

void PathAddUnitCollision(HUNIT hUnit)
{
    PALU_ASSERT(hUnit);
    // The result is dropped: a unit that stands in no room is passed over silently.
    sPathUnitFootprint(hUnit, sgcStamp);
}

void PathAddUnitCollisionChecked(HUNIT hUnit)
{
    if (hUnit != nullptr)
    {
        PathAddUnitCollision(hUnit);
    }
}

BOOL PathRemoveUnitCollision(HUNIT hUnit, BOOL bForce)
{
    PALU_ASSERT(hUnit);
    // Without bForce, a unit that holds no footprint returns 0 and the map stays untouched. The
    // callers in this file pass 1 because they are about to change or replace the footprint.
    if (!bForce && sPathKeepsNoFootprint(hUnit))
    {
        return 0;
    }
    return sPathUnitFootprint(hUnit, sgcLift) ? 1 : 0;
}

void PathForceRemoveUnitCollision(HUNIT hUnit)
{
    // The lift goes through the path for players, monsters and missiles, so a unit without one is
    // left alone.
    if (PathGetUnitPath(hUnit) != nullptr)
    {
        PathRemoveUnitCollision(hUnit, 1);
    }
}

void PathSetCorpseCollision(HUNIT hUnit, BOOL bFlag)
{
    SPATH* ptPath = sPathOfUnitChecked(hUnit);
    // The living footprint goes first, while the path still holds the pattern and mask it was
    // stamped with.
    PathRemoveUnitCollision(hUnit, 1);
    if (bFlag || hUnit->eType != UNIT_MONSTER)
    {
        if (ptPath->hRoom != nullptr)
        {
            // Here the corpse exists in the map alone. The path keeps its old pattern and mask, so
            // PathRestoreMonsterCollision will not take this unit for a stamped corpse.
            CollisionSetMaskInRect(ptPath->hRoom, PathGetX(ptPath), PathGetY(ptPath), sgcCorpseRect,
                                   sgcCorpseRect, sgcCorpseMask);
        }
    }
    else
    {
        // Here the corpse becomes the path's own footprint, so the ordinary lift can remove it,
        // and the corpse mask marks the path for PathRestoreMonsterCollision.
        ptPath->nPattern = sgcPlainPlusPattern;
        ptPath->dwOwnMask = sgcCorpseMask;
        PathAddUnitCollision(hUnit);
    }
    PathCentreInSubtile(ptPath);
}

void PathRestoreMonsterCollision(HUNIT hUnit, BOOL bFlag)
{
    // With the flag set nothing is undone, matching the branch of PathSetCorpseCollision that
    // leaves the path's pattern and mask alone.
    if (bFlag)
    {
        return;
    }
    PALU_ASSERT(hUnit);
    if (hUnit->eType != UNIT_MONSTER)
    {
        PaluAssertFail("UnitGetType (hUnit) == UNIT_MONSTER", __FILE__, __LINE__);
    }
    SPATH* ptPath = hUnit->hPath;
    // The own mask tells whether the path is in the corpse state, so a second call finds the
    // monster mask and does nothing.
    if (ptPath == nullptr || ptPath->dwOwnMask != sgcCorpseMask)
    {
        return;
    }
    const bool bInRoom = ptPath->hRoom != nullptr;
    if (bInRoom)
    {
        // Takes the corpse's plus out of the map before pattern and mask are overwritten.
        PathRemoveUnitCollision(hUnit, 1);
    }
    // The size class was not touched when the corpse was stamped, so the living pattern can be
    // worked out from it again.
    ptPath->nPattern = PathGetUnitSizePattern(hUnit, ptPath->nSizeClass);
    const SMONSTERSTATS* ptRow = DataTablesGetMonStats(hUnit->nClass);
    if (ptRow != nullptr && std::find(std::begin(sgcPlusFootprintBases), std::end(sgcPlusFootprintBases),
                                      ptRow->nBaseId) != std::end(sgcPlusFootprintBases))
    {
        ptPath->nPattern = sgcPlainPlusPattern;
    }
    ptPath->dwOwnMask = sgcMonsterMask;
    if (bInRoom)
    {
        PathAddUnitCollision(hUnit);
    }
}
