// Where a unit is and how large: positions of moving and static units, sizes
// and collision masks of footprints, targets and directions, distances
// between footprints, and the searches for units whose footprints overlap.
#include <algorithm>
#include <array>
#include <cstdlib>

#include "KaCommon/DATATBLS/CharStats.h"
#include "KaCommon/DATATBLS/Missiles.h"
#include "KaCommon/DATATBLS/MonStats.h"
#include "KaCommon/DATATBLS/MonStats2.h"
#include "KaCommon/DATATBLS/Objects.h"
#include "KaCommon/COLLISN/Collision.h"
#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/DUNGEON/Dungeon.h"
#include "KaCommon/PATH/Path.h"
#include "KaCommon/UNITS/UnitCombat.h"
#include "KaCommon/UNITS/UnitFinds.h"
#include "KaCommon/UNITS/Units.h"

namespace
{

// Footprints larger than this count as this size.
constexpr int32_t sgcMaxFootprint = 3;

// Players and items have one fixed size for all classes; sUnitSize reads the size of objects,
// missiles and monsters from their table rows.
constexpr int32_t sgcPlayerSize = 2;
constexpr int32_t sgcItemSize = 1;

constexpr uint32_t sgcItemMask = 0x200;
constexpr uint32_t sgcTileMask = 0x1;
// The object masks share bits: sgcBlocksMissileMask is this bit plus 0x4, and the two door masks
// both hold 0x804 but not this bit. A change to one value therefore changes which masks a line
// test meets.
constexpr uint32_t sgcObjectMask = 0x400;
constexpr uint32_t sgcDoorBlocksVisMask = 0x806;
constexpr uint32_t sgcDoorBlocksMissileMask = 0x804;
constexpr uint32_t sgcSubClass4Mask = 0x8000;
constexpr uint32_t sgcBlocksMissileMask = 0x404;

// Footprint distance of small units by |dy| (row) and |dx| (column), in half
// subtiles; -1 where the footprints overlap.
constexpr int sgcTableSpan = 8;
// Read as [dy][dx]. The table is symmetric, so swapping the axes gives the same distance; an entry
// that is changed needs its mirror changed too. For example [0][4] and [4][0] are both 2.
constexpr std::array<std::array<int8_t, sgcTableSpan>, sgcTableSpan> sgcDistanceTable = {{
    {-1, -1, -1, 0, 2, 4, 6, 8},
    {-1, -1, 0, 1, 2, 4, 6, 8},
    {-1, 0, 0, 2, 3, 5, 7, 8},
    {0, 1, 2, 2, 4, 5, 7, 8},
    {2, 2, 3, 4, 5, 6, 7, 9},
    {4, 4, 5, 5, 6, 7, 8, 9},
    {6, 6, 7, 7, 7, 8, 10, 10},
    {8, 8, 8, 8, 9, 9, 10, 11},
}};

// The path of a moving unit; null for static units and units without one.
HPATH sUnitPath(const SUNIT* ptUnit)
{
    // The unit's type decides which of hPath and ptStaticPath may be read. Setters that go through
    // this helper do nothing for a static unit, because they see null.
    return UnitIsStaticType(ptUnit->eType) ? nullptr : ptUnit->hPath;
}

// The static position of a static unit; null for moving units.
SSTATICPATH* sUnitStaticPath(const SUNIT* ptUnit)
{
    return UnitIsStaticType(ptUnit->eType) ? ptUnit->ptStaticPath : nullptr;
}

// Footprint size along x (or y with bSizeY); a class outside its table is 0.
int32_t sUnitSize(const SUNIT* ptUnit, bool bSizeY = false)
{
    // bSizeY matters for objects and monsters only. Players, items and missiles are as wide as
    // they are high, and a type without a case, such as a tile, has size 0.
    switch (ptUnit->eType)
    {
    case UNIT_PLAYER:
        return sgcPlayerSize;
    case UNIT_ITEM:
        return sgcItemSize;
    case UNIT_OBJECT:
    {
        const SOBJECTDATA* ptRow = DataTablesFindObjectData(ptUnit->nClass);
        return ptRow == nullptr ? 0 : bSizeY ? ptRow->nSizeY : ptRow->nSizeX;
    }
    case UNIT_MISSILE:
    {
        const SMISSILESTATS* ptRow = DataTablesGetMissileStats(ptUnit->nClass);
        return ptRow != nullptr ? ptRow->nSize : 0;
    }
    case UNIT_MONSTER:
    {
        // The display row named by the class's MonStatsEx.
        const SMONSTERSTATS2* ptRow = DataTablesGetMonStats2ByClass(ptUnit->nClass);
        return ptRow == nullptr ? 0 : bSizeY ? ptRow->nSizeY : ptRow->nSizeX;
    }
    default:
        return 0;
    }
}

// The collision bits of an object's footprint, told apart by its row's door
// and blocker columns.
uint32_t sObjectCollisionMask(const SUNIT* ptUnit)
{
    const SOBJECTDATA* ptRow = DataTablesFindObjectData(ptUnit->nClass);
    if (ptRow == nullptr)
    {
        return sgcObjectMask;
    }
    // Doors are settled before the other columns are looked at, so a door never gets the subclass
    // mask or sgcBlocksMissileMask.
    if (ptRow->nIsDoor != 0)
    {
        // Vision comes before missiles because 0x806 already contains the 0x804 of a door that
        // blocks missiles. A door with both columns set needs no further case.
        if (ptRow->nBlocksVis != 0)
        {
            return sgcDoorBlocksVisMask;
        }
        return ptRow->nBlockMissile != 0 ? sgcDoorBlocksMissileMask : sgcObjectMask;
    }
    // The subclass wins over nBlockMissile: an object with both gets 0x8000 alone, without the 0x4
    // bit.
    if ((ptRow->nSubClass & OBJECT_SUBCLASS_4) != 0)
    {
        return sgcSubClass4Mask;
    }
    return ptRow->nBlockMissile != 0 ? sgcBlocksMissileMask : sgcObjectMask;
}

// The longer axis counts twice: 2 dx + dy when dx is the longer, else dx + 2 dy.
int32_t sUnitWeightedDistance(int32_t nDX, int32_t nDY)
{
    // Distances of 5 and 2 give 2 * 5 + 2 = 12 whichever axis is the longer, and a tie of 3 and 3
    // gives 9 by either branch. Both arguments must be absolute values. The result is in half
    // subtiles, so callers that want whole ones halve it.
    return nDX > nDY ? 2 * nDX + nDY : nDX + 2 * nDY;
}

// Only moving units are found, and of them only those that are not dying or
// dead.
constexpr uint32_t sgcOverlapTypes =
    UnitTypeBit(UNIT_PLAYER) | UnitTypeBit(UNIT_MONSTER) | UnitTypeBit(UNIT_MISSILE);

bool sUnitPassedByOverlapSearch(const SUNIT* ptUnit)
{
    switch (ptUnit->eType)
    {
    case UNIT_PLAYER:
        return ptUnit->nMode == PMODE_DEATH || ptUnit->nMode == PMODE_DEAD;
    case UNIT_MONSTER:
        return ptUnit->nMode == MONMODE_DEATH || ptUnit->nMode == MONMODE_DEAD;
    // Of the types the search lets through, only missiles arrive here, and they are passed by in
    // no mode.
    default:
        return false;
    }
}

// Whether a footprint in the room may reach within nReach subtiles of the
// point: a unit stands in the room whose rectangle holds its position.
bool sRoomReaches(const SROOM* ptRoom, int32_t nX, int32_t nY, int32_t nReach)
{
    const SCOORDS& tCoords = ptRoom->tCoords;
    // The rectangle grows by nReach on each side and its far edge is exclusive. A room from x 100
    // that is 40 wide, with a reach of 2, takes x from 98 to 141.
    return nX >= tCoords.nX - nReach && nX < tCoords.nX + tCoords.nSizeGameX + nReach &&
           nY >= tCoords.nY - nReach && nY < tCoords.nY + tCoords.nSizeGameY + nReach;
}

// The first unit of the room's list (or of its list of units but missiles)
// whose footprint overlaps the one of the size at (x, y) and that the test
// accepts. Each unit's successor is taken before the test runs.
template <bool bSolidOnly>
HUNIT sRoomFindOverlap(const SROOM* ptRoom, int32_t nX, int32_t nY, int32_t nSize, PFNUNITOVERLAPTEST pfnTest,
                       void* pData, const SUNIT* ptExclude, uint32_t dwTypeMask)
{
    SUNIT* ptNext = bSolidOnly ? ptRoom->ptSolidFirst : ptRoom->ptUnitFirst;
    while (ptNext != nullptr)
    {
        SUNIT* const ptUnit = ptNext;
        // With the successor already in hand, the test may take its own unit out of the list
        // without breaking the walk. It must leave the next unit in place, since that one is read
        // afterwards.
        ptNext = bSolidOnly ? ptUnit->ptRoomSolidNext : ptUnit->ptRoomNext;
        // The types the search or the caller's test never accepts are passed
        // before anything else of the unit is read; the others move.
        const auto dwType = static_cast<uint32_t>(ptUnit->eType);
        // The cast to unsigned turns a negative type into a huge number, so the first comparison
        // rejects it and the shift stays in range.
        if (dwType >= NUM_UNITTYPE || ((dwTypeMask >> dwType) & 1) == 0 || ptUnit == ptExclude)
        {
            continue;
        }
        // No two footprints overlap further apart than this: most units are
        // passed before their size is read.
        const SPATH* ptPath = ptUnit->hPath;
        // The upper 16 bits are the whole subtile and the fraction is dropped: 0x00648000 is 100
        // and a half and gives 100. A unit without a path counts as standing at 0.
        const int32_t nUnitX = ptPath != nullptr ? static_cast<uint16_t>(ptPath->dwFixedX >> 16) : 0;
        const int32_t nDX = std::abs(nUnitX - nX);
        // Two footprints of the largest size still meet at an offset of 2, so 3 is the first
        // offset that rules out an overlap. This limit must grow if sgcMaxFootprint stops being
        // the largest size UnitFootprintsOverlap knows.
        if (nDX >= sgcMaxFootprint)
        {
            continue;
        }
        const int32_t nUnitY = ptPath != nullptr ? static_cast<uint16_t>(ptPath->dwFixedY >> 16) : 0;
        const int32_t nDY = std::abs(nUnitY - nY);
        if (nDY >= sgcMaxFootprint || sUnitPassedByOverlapSearch(ptUnit))
        {
            continue;
        }
        // Larger units are cut to the largest size because UnitFootprintsOverlap refuses anything
        // above it, which would leave them impossible to find.
        const int32_t nOtherSize = std::min(sUnitSize(ptUnit), sgcMaxFootprint);
        // The caller's test comes last, so it runs only for units that do overlap. A null test
        // accepts the first of them.
        if (nOtherSize > 0 && UnitFootprintsOverlap(nSize, nOtherSize, nDX, nDY) &&
            (pfnTest == nullptr || pfnTest(ptUnit, pData)))
        {
            return ptUnit;
        }
    }
    return nullptr;
}

// The first unit, rooms in near-room order and units in list order, whose
// footprint overlaps the one of the size at (x, y) and that the test accepts.
HUNIT sUnitFindOverlap(HROOM hRoom, int32_t nX, int32_t nY, int32_t nSize, PFNUNITOVERLAPTEST pfnTest,
                       void* pData, const SUNIT* ptExclude, uint32_t dwTypeMask = UNIT_TYPE_MASK_ALL)
{
    // A search for no missile walks the rooms' lists of units but missiles.
    const bool bSolidOnly = (dwTypeMask & UnitTypeBit(UNIT_MISSILE)) == 0;
    // Items, objects and tiles drop out whatever mask the caller gave. The room walk relies on
    // this, since it reads hPath from each unit that passes the mask.
    dwTypeMask &= sgcOverlapTypes;
    HROOM* phRooms = nullptr;
    int32_t nRooms = 0;
    DungeonGetNearRooms(hRoom, &phRooms, &nRooms);
    for (int32_t nRoom = 0; nRoom < nRooms; ++nRoom)
    {
        // A footprint reaches sgcMaxFootprint - 1 subtiles from its centre.
        const SROOM* ptRoom = phRooms[nRoom];
        // Rooms too far away are passed without walking their lists. A reach of 2 is enough
        // because units further off than that fail the offset test anyway.
        if (ptRoom == nullptr || !sRoomReaches(ptRoom, nX, nY, sgcMaxFootprint - 1))
        {
            continue;
        }
        // The list is fixed as a template argument, so the choice is made once per room and not
        // again for each unit.
        HUNIT hFound =
            bSolidOnly
                ? sRoomFindOverlap<true>(ptRoom, nX, nY, nSize, pfnTest, pData, ptExclude, dwTypeMask)
                : sRoomFindOverlap<false>(ptRoom, nX, nY, nSize, pfnTest, pData, ptExclude, dwTypeMask);
        if (hFound != nullptr)
        {
            return hFound;
        }
    }
    return nullptr;
}

} // namespace

// ---------------------------------------------------------------------------
// Positions
// ---------------------------------------------------------------------------

void UnitGetCoords(HUNIT hUnit, SUNITPOINT* ptPoint)
{
    const SUNIT* ptUnit = hUnit;
    PALU_ASSERT(ptUnit);
    // The point is written without a test, so the caller must pass a valid one.
    ptPoint->nX = UnitGetPosX(ptUnit);
    ptPoint->nY = UnitGetPosY(ptUnit);
}

uint32_t UnitGetFixedX(HUNIT hUnit)
{
    const SUNIT* ptUnit = hUnit;
    PALU_ASSERT(ptUnit);
    if (UnitIsStaticType(ptUnit->eType))
    {
        // A static unit stands on whole subtiles, so the fraction is zero: x 100 becomes 0x640000.
        // Callers can thus compare it with the 16.16 position of a moving unit.
        return static_cast<uint32_t>(UnitGetPosX(ptUnit)) << 16;
    }
    return ptUnit->hPath != nullptr ? PathGetFixedX(ptUnit->hPath) : 0;
}

uint32_t UnitGetFixedY(HUNIT hUnit)
{
    const SUNIT* ptUnit = hUnit;
    PALU_ASSERT(ptUnit);
    if (UnitIsStaticType(ptUnit->eType))
    {
        return static_cast<uint32_t>(UnitGetPosY(ptUnit)) << 16;
    }
    return ptUnit->hPath != nullptr ? PathGetFixedY(ptUnit->hPath) : 0;
}

int32_t UnitGetScreenX(HUNIT hUnit)
{
    const SUNIT* ptUnit = hUnit;
    PALU_ASSERT(ptUnit);
    if (UnitIsStaticType(ptUnit->eType))
    {
        // Static units store their screen position instead of working it out on each call.
        // UnitSetStaticPos keeps it in step with the subtile position.
        return ptUnit->ptStaticPath != nullptr ? ptUnit->ptStaticPath->nScreenX : 0;
    }
    return ptUnit->hPath != nullptr ? PathGetScreenX(ptUnit->hPath) : 0;
}

int32_t UnitGetScreenY(HUNIT hUnit)
{
    const SUNIT* ptUnit = hUnit;
    PALU_ASSERT(ptUnit);
    if (UnitIsStaticType(ptUnit->eType))
    {
        return ptUnit->ptStaticPath != nullptr ? ptUnit->ptStaticPath->nScreenY : 0;
    }
    return ptUnit->hPath != nullptr ? PathGetScreenY(ptUnit->hPath) : 0;
}

void UnitGetScreenCoords(HUNIT hUnit, int32_t* pnX, int32_t* pnY)
{
    const SUNIT* ptUnit = hUnit;
    PALU_ASSERT(ptUnit);
    *pnX = UnitGetScreenX(hUnit);
    *pnY = UnitGetScreenY(hUnit);
}

void UnitSetScreenX(HUNIT hUnit, int32_t nValue)
{
    const SUNIT* ptUnit = hUnit;
    PALU_ASSERT(ptUnit);
    // Only moving units can be changed this way. For a static unit sUnitPath gives null and the
    // call does nothing, although UnitGetScreenX reads static units too.
    if (const HPATH hPath = sUnitPath(ptUnit); hPath != nullptr)
    {
        PathSetScreenX(hPath, nValue);
    }
}

void UnitSetScreenY(HUNIT hUnit, int32_t nValue)
{
    const SUNIT* ptUnit = hUnit;
    PALU_ASSERT(ptUnit);
    if (const HPATH hPath = sUnitPath(ptUnit); hPath != nullptr)
    {
        PathSetScreenY(hPath, nValue);
    }
}

void UnitSetStaticX(HUNIT hUnit, int32_t nValue)
{
    const SUNIT* ptUnit = hUnit;
    PALU_ASSERT(ptUnit);
    if (!UnitIsStaticType(ptUnit->eType))
    {
        PaluAssertFail("0", __FILE__, __LINE__);
    }
    if (ptUnit->ptStaticPath != nullptr)
    {
        // Changes the subtile column alone. The stored screen position keeps its old value, so use
        // UnitSetStaticPos when both have to follow the move.
        ptUnit->ptStaticPath->nX = nValue;
    }
}

void UnitSetStaticY(HUNIT hUnit, int32_t nValue)
{
    const SUNIT* ptUnit = hUnit;
    PALU_ASSERT(ptUnit);
    if (!UnitIsStaticType(ptUnit->eType))
    {
        PaluAssertFail("0", __FILE__, __LINE__);
    }
    if (ptUnit->ptStaticPath != nullptr)
    {
        ptUnit->ptStaticPath->nY = nValue;
    }
}

void UnitSetStaticPos(HUNIT hUnit, HROOM hRoom, int32_t nX, int32_t nY)
{
    const SUNIT* ptUnit = hUnit;
    PALU_ASSERT(ptUnit);
    SSTATICPATH* ptStatic = sUnitStaticPath(ptUnit);
    // Moving units and static units without a position record are left untouched, and the caller
    // is not told.
    if (ptStatic == nullptr)
    {
        return;
    }
    // DungeonGameToScreenCoords converts in place, so it works on copies and the subtile position
    // stays available for the record.
    int32_t nScreenX = nX;
    int32_t nScreenY = nY;
    DungeonGameToScreenCoords(&nScreenX, &nScreenY);
    // Placing a unit also resets its direction, so a caller that needs another one has to set it
    // after this call.
    ptStatic->bDirection = 0;
    ptStatic->hRoom = hRoom;
    ptStatic->nX = nX;
    ptStatic->nY = nY;
    ptStatic->nScreenX = nScreenX;
    ptStatic->nScreenY = nScreenY;
}

BOOL UnitGetStaticFlag(HUNIT hUnit)
{
    const SUNIT* ptUnit = hUnit;
    PALU_ASSERT(ptUnit);
    if (UnitIsStaticType(ptUnit->eType))
    {
        return ptUnit->ptStaticPath != nullptr ? ptUnit->ptStaticPath->bRoomChanged : 0;
    }
    return ptUnit->hPath != nullptr ? PathTestRoomChanged(ptUnit->hPath) : 0;
}

void UnitSetStaticFlag(HUNIT hUnit, BOOL bFlag)
{
    const SUNIT* ptUnit = hUnit;
    PALU_ASSERT(ptUnit);
    if (UnitIsStaticType(ptUnit->eType))
    {
        if (ptUnit->ptStaticPath != nullptr)
        {
            // Any non-zero flag is stored as 1, so the getter answers 0 or 1 for flags set here.
            ptUnit->ptStaticPath->bRoomChanged = bFlag != 0 ? 1 : 0;
        }
        return;
    }
    if (ptUnit->hPath != nullptr)
    {
        PathSetRoomChangedFlag(ptUnit->hPath, bFlag);
    }
}

HROOM UnitGetRoom(HUNIT hUnit)
{
    const SUNIT* ptUnit = hUnit;
    PALU_ASSERT(ptUnit);
    if (UnitIsStaticType(ptUnit->eType))
    {
        // Null stands both for a unit without a position record and for one that is in no room.
        // The overlap and line tests below treat either as nothing to find.
        return ptUnit->ptStaticPath != nullptr ? ptUnit->ptStaticPath->hRoom : nullptr;
    }
    return ptUnit->hPath != nullptr ? PathGetRoom(ptUnit->hPath) : nullptr;
}

void UnitClearRoom(HUNIT hUnit)
{
    PALU_ASSERT(hUnit);
    if (UnitIsStaticType(hUnit->eType))
    {
        if (hUnit->ptStaticPath != nullptr)
        {
            // Only the room pointer goes; the unit keeps its coordinates.
            hUnit->ptStaticPath->hRoom = nullptr;
        }
        return;
    }
    if (hUnit->hPath != nullptr)
    {
        PathSetRoom(hUnit->hPath, nullptr);
    }
}

// ---------------------------------------------------------------------------
// Sizes and collision masks
// ---------------------------------------------------------------------------

int32_t UnitGetSizeX(HUNIT hUnit)
{
    return hUnit != nullptr ? sUnitSize(hUnit) : 0;
}

int32_t UnitGetSizeY(HUNIT hUnit)
{
    const SUNIT* ptUnit = hUnit;
    PALU_ASSERT(ptUnit);
    // Unlike UnitGetSizeX, which answers 0 for null, this asserts that the unit exists. Code that
    // may hold a null handle must test it before asking for both sizes.
    return sUnitSize(ptUnit, true);
}

uint32_t UnitGetCollisionMask(HUNIT hUnit)
{
    const SUNIT* ptUnit = hUnit;
    PALU_ASSERT(ptUnit);
    switch (ptUnit->eType)
    {
    case UNIT_OBJECT:
        return sObjectCollisionMask(ptUnit);
    case UNIT_ITEM:
        return sgcItemMask;
    case UNIT_TILE:
        return sgcTileMask;
    default:
        // For moving units the mask comes from the path and not from a table row or a constant of
        // this file.
        return PathGetCollisionMask(ptUnit->hPath);
    }
}

void UnitResetCollision(HUNIT hUnit)
{
    // The rectangle and the mask come from the unit as it is now. Call this before its position,
    // room or class changes, or the old footprint stays behind and another area is cleared.
    CollisionResetMaskInRect(UnitGetRoom(hUnit), UnitGetPosX(hUnit), UnitGetPosY(hUnit), UnitGetSizeX(hUnit),
                             UnitGetSizeY(hUnit), UnitGetCollisionMask(hUnit));
}

void UnitSetCollisionAt(HUNIT hUnit, HROOM hRoom, int32_t nX, int32_t nY)
{
    PALU_ASSERT(hUnit);
    const int32_t nSizeX = UnitGetSizeX(hUnit);
    const int32_t nSizeY = UnitGetSizeY(hUnit);
    // A footprint with no width or no height marks nothing. Position and room come from the
    // arguments and not from the unit, so the caller must see that the unit really ends up there
    // if UnitResetCollision is to clear the same area later.
    if (nSizeX != 0 && nSizeY != 0)
    {
        CollisionSetMaskInRect(hRoom, nX, nY, nSizeX, nSizeY, UnitGetCollisionMask(hUnit));
    }
}

void UnitGetClassVelocities(int32_t /*nIgnored*/, int32_t nClass, int32_t* pnWalk, int32_t* pnRun)
{
    const SCHARSTATS* ptRows = DataTablesGetCharStatsTable();
    const bool bRow = ptRows != nullptr && nClass >= 0 && nClass < sgtDataTables.nCharStats;
    // A class outside the table reads no row and answers 0 for both.
    *pnWalk = bRow ? ptRows[nClass].nWalkVelocity : 0;
    *pnRun = bRow ? ptRows[nClass].nRunVelocity : 0;
}

// ---------------------------------------------------------------------------
// Targets and directions
// ---------------------------------------------------------------------------

void UnitSetTargetUnit(HUNIT hUnit, HUNIT hTarget)
{
    const SUNIT* ptUnit = hUnit;
    PALU_ASSERT(ptUnit);
    PALU_ASSERT((ptUnit->eType == UNIT_PLAYER) || (ptUnit->eType == UNIT_MONSTER) ||
                (ptUnit->eType == UNIT_MISSILE));
    if (ptUnit->hPath != nullptr)
    {
        PathSetTargetUnit(ptUnit->hPath, hTarget);
    }
}

void UnitSetTargetUnitChecked(HUNIT hUnit, HUNIT hTarget)
{
    const SUNIT* ptUnit = hUnit;
    PALU_ASSERT(ptUnit);
    // Stricter than UnitSetTargetUnit: a missile fails this assertion, though the work done for
    // players and monsters is the same.
    PALU_ASSERT((ptUnit->eType == UNIT_PLAYER) || (ptUnit->eType == UNIT_MONSTER));
    if (ptUnit->hPath != nullptr)
    {
        PathSetTargetUnit(ptUnit->hPath, hTarget);
    }
}

int32_t UnitGetTargetType(HUNIT hUnit)
{
    const SUNIT* ptUnit = hUnit;
    PALU_ASSERT(ptUnit);
    PALU_ASSERT((ptUnit->eType == UNIT_PLAYER) || (ptUnit->eType == UNIT_MONSTER) ||
                (ptUnit->eType == UNIT_MISSILE));
    // Without a path the call below is skipped, so the answer needs a start value. NUM_UNITTYPE
    // lies past the last real type and cannot be taken for a target.
    int32_t eType = NUM_UNITTYPE;
    uint32_t dwId = 0;
    if (ptUnit->hPath != nullptr)
    {
        PathGetTargetTypeAndId(ptUnit->hPath, &eType, &dwId);
    }
    return eType;
}

uint32_t UnitGetTargetId(HUNIT hUnit)
{
    const SUNIT* ptUnit = hUnit;
    PALU_ASSERT(ptUnit);
    PALU_ASSERT((ptUnit->eType == UNIT_PLAYER) || (ptUnit->eType == UNIT_MONSTER) ||
                (ptUnit->eType == UNIT_MISSILE));
    int32_t eType = NUM_UNITTYPE;
    uint32_t dwId = 0;
    if (ptUnit->hPath != nullptr)
    {
        PathGetTargetTypeAndId(ptUnit->hPath, &eType, &dwId);
    }
    return dwId;
}

void UnitTurnToPoint(HUNIT hUnit, int32_t nX, int32_t nY)
{
    if (hUnit == nullptr)
    {
        return;
    }
    // Static units have no path and keep their direction.
    if (const HPATH hPath = sUnitPath(hUnit); hPath != nullptr)
    {
        PathSetDirectionToPoint(hPath, nX, nY, 0);
    }
}

int32_t UnitGetDirectionToPoint(HUNIT hUnit, int32_t nX, int32_t nY)
{
    if (hUnit == nullptr)
    {
        return 0;
    }
    // Needs only the two positions, so it works for static units as well and turns nothing.
    return PathComputeDirection(UnitGetPosX(hUnit), UnitGetPosY(hUnit), nX, nY);
}

int32_t UnitGetDirectionToTarget(HUNIT hUnit)
{
    PALU_ASSERT(hUnit);
    const HPATH hPath = sUnitPath(hUnit);
    if (hPath == nullptr)
    {
        return 0;
    }
    const int32_t nX = UnitGetPosX(hUnit);
    const int32_t nY = UnitGetPosY(hUnit);
    const int32_t nTargetX = PathGetTargetX(hPath);
    const int32_t nTargetY = PathGetTargetY(hPath);
    // Two equal points give no direction to compute, so a unit already standing on its target
    // takes the direction its path holds for the target.
    if (nX == nTargetX && nY == nTargetY)
    {
        return PathGetTargetDirection(hPath);
    }
    return PathComputeDirection(nX, nY, nTargetX, nTargetY);
}

// ---------------------------------------------------------------------------
// Distances
// ---------------------------------------------------------------------------

int32_t UnitGetDistanceX(HUNIT hUnit1, HUNIT hUnit2)
{
    // A null unit gives 0, the same answer as two units in one column. Callers to whom 0 means
    // close by must test the handles themselves.
    if (hUnit1 == nullptr || hUnit2 == nullptr)
    {
        return 0;
    }
    return std::abs(UnitGetPosX(hUnit2) - UnitGetPosX(hUnit1));
}

int32_t UnitGetDistanceY(HUNIT hUnit1, HUNIT hUnit2)
{
    if (hUnit1 == nullptr || hUnit2 == nullptr)
    {
        return 0;
    }
    return std::abs(UnitGetPosY(hUnit2) - UnitGetPosY(hUnit1));
}

int32_t UnitGetDistanceBySizes(int32_t nDX, int32_t nDY, int32_t nSize1, int32_t nSize2)
{
    // The table covers offsets 0 to 7 and sizes up to 3. Both offsets must be absolute values,
    // because a negative one would pass this test and index outside the table.
    if (nDX < sgcTableSpan && nDY < sgcTableSpan && nSize1 <= sgcMaxFootprint && nSize2 <= sgcMaxFootprint)
    {
        int32_t nDistance = sgcDistanceTable[nDY][nDX];
        if (nDistance < 0)
        {
            return 0;
        }
        // The table fits two units of size 2, and other sizes correct it: a size of 3 brings the
        // edges one half subtile closer, a size below 2 puts them one further apart. At dx 4, dy 0
        // the entry is 2, so sizes 2 and 2 give 2, sizes 3 and 2 give 1, and sizes 1 and 2 give 3.
        if (nSize1 == sgcMaxFootprint || nSize2 == sgcMaxFootprint)
        {
            nDistance = std::max(0, nDistance - 1);
        }
        return nSize1 > 1 && nSize2 > 1 ? nDistance : nDistance + 1;
    }
    // Beyond the table each unit takes half its size, rounded down, off both axes. With dx 10, dy
    // 3 and two units of size 2 the reach is 2, which leaves 8 and 1 and gives 2 * 8 + 1 = 17 half
    // subtiles.
    const int32_t nReach = nSize1 / 2 + nSize2 / 2;
    return sUnitWeightedDistance(std::max(0, nDX - nReach), std::max(0, nDY - nReach));
}

int32_t UnitGetDistance(HUNIT hUnit1, HUNIT hUnit2)
{
    if (hUnit1 == nullptr || hUnit2 == nullptr)
    {
        return 0;
    }
    // Each unit's x size stands for both axes, so an object that is longer along y is measured as
    // if it were square.
    return UnitGetDistanceBySizes(UnitGetDistanceX(hUnit1, hUnit2), UnitGetDistanceY(hUnit1, hUnit2),
                                  UnitGetSizeX(hUnit1), UnitGetSizeX(hUnit2));
}

int32_t UnitGetDistanceToUnit(HUNIT hUnit1, HUNIT hUnit2)
{
    if (hUnit1 == nullptr || hUnit2 == nullptr)
    {
        return 0;
    }
    const int32_t nReach = UnitGetSizeX(hUnit1) / 2 + UnitGetSizeX(hUnit2) / 2;
    const int32_t nDX = std::max(0, UnitGetDistanceX(hUnit1, hUnit2) - nReach);
    const int32_t nDY = std::max(0, UnitGetDistanceY(hUnit1, hUnit2) - nReach);
    // Halving gives whole subtiles where UnitGetDistance answers half ones. Offsets 10 and 3 with
    // two units of size 2 give 17 / 2 = 8 here and 17 there, so the two results must not be
    // compared with each other. This one also never uses the table, not even for near units.
    return sUnitWeightedDistance(nDX, nDY) / 2;
}

int32_t UnitGetDistanceToPoint(HUNIT hUnit, int32_t nX, int32_t nY)
{
    if (hUnit == nullptr)
    {
        return 0;
    }
    const int32_t nDX = std::abs(nX - UnitGetPosX(hUnit));
    const int32_t nDY = std::abs(nY - UnitGetPosY(hUnit));
    // Measured from the unit's position with no size taken off: offsets 5 and 2 give 12 / 2 = 6.
    return sUnitWeightedDistance(nDX, nDY) / 2;
}

BOOL UnitIsNearPoint(HUNIT hUnit, const SUNITPOINT* ptPoint, int32_t nRadius)
{
    if (hUnit == nullptr || ptPoint == nullptr)
    {
        return 0;
    }
    const int64_t nDX = ptPoint->nX - UnitGetPosX(hUnit);
    const int64_t nDY = ptPoint->nY - UnitGetPosY(hUnit);
    const int64_t nRange = nRadius;
    // Squares are compared in 64 bits, so large offsets cannot overflow and no root is needed. The
    // edge counts as near: offsets 3 and 4 are within a radius of 5, as 25 <= 25.
    return nDX * nDX + nDY * nDY <= nRange * nRange ? 1 : 0;
}

BOOL UnitCanOperateObject(HUNIT hUnit, HUNIT hObject)
{
    if (hUnit == nullptr || hObject == nullptr || hObject->eType != UNIT_OBJECT)
    {
        return 0;
    }
    // Units whose footprints touch or overlap may operate the object at once; the boxes below are
    // for those standing a little apart.
    if (UnitGetDistance(hUnit, hObject) == 0)
    {
        return 1;
    }
    const int32_t nWidth = UnitGetSizeX(hObject);
    const int32_t nHeight = UnitGetSizeY(hObject);
    // The position is the middle of the footprint, so half the size leads to its low corner. An
    // object at x 50 that is 3 wide has its corner at 49.
    const int32_t nCornerX = UnitGetPosX(hObject) - nWidth / 2;
    const int32_t nCornerY = UnitGetPosY(hObject) - nHeight / 2;
    const int32_t nX = UnitGetPosX(hUnit);
    const int32_t nY = UnitGetPosY(hUnit);
    // An object lacking a width or height is operated from the 3 by 3 subtiles around the corner.
    // When both are 0 that corner is the object's own position.
    if (nWidth < 1 || nHeight < 1)
    {
        return std::abs(nX - nCornerX) <= 1 && std::abs(nY - nCornerY) <= 1 ? 1 : 0;
    }
    // The outer box, both edges included: corner 49 and width 3 allow x from 47 to 54. Nothing
    // outside it can operate the object from here on.
    if (nX < nCornerX - 2 || nX > nCornerX + nWidth + 2 || nY < nCornerY - 2 || nY > nCornerY + nHeight + 2)
    {
        return 0;
    }
    const bool bLarge =
        (hUnit->eType == UNIT_MONSTER || hUnit->eType == UNIT_OBJECT || hUnit->eType == UNIT_MISSILE) &&
        UnitGetSizeX(hUnit) >= sgcMaxFootprint;
    // A large unit may stand anywhere in the outer box, its corners included. Players are not in
    // the list, so they go on to the narrower test.
    if (bLarge)
    {
        return 1;
    }
    const bool bInRows = nY >= nCornerY - 1 && nY <= nCornerY + nHeight + 1;
    const bool bInColumns = nX >= nCornerX - 1 && nX <= nCornerX + nWidth + 1;
    // One axis has to lie in the box that is a subtile smaller on each side. As the outer box has
    // already been passed, this refuses just its four corner subtiles.
    return bInRows || bInColumns ? 1 : 0;
}

// ---------------------------------------------------------------------------
// Footprint overlaps
// ---------------------------------------------------------------------------

bool UnitFootprintsOverlap(int32_t nSize, int32_t nOtherSize, int32_t nDX, int32_t nDY)
{
    // Sorting the sizes makes the answer the same whichever unit is given first and halves the
    // cases below.
    const int32_t nSmall = std::min(nSize, nOtherSize);
    const int32_t nLarge = std::max(nSize, nOtherSize);
    // A size of 0 or above 3 overlaps nothing, so callers cut larger sizes down before they ask.
    if (nSmall < 1 || nLarge > sgcMaxFootprint)
    {
        return false;
    }
    if (nSmall == 1 && nLarge == 1)
    {
        return nDX == 0 && nDY == 0;
    }
    if (nSmall == 1 && nLarge == 3)
    {
        // Size 3 is a full square of 3 by 3 subtiles, so a point meets it up to one subtile away
        // on each axis, diagonals included.
        return nDX <= 1 && nDY <= 1;
    }
    // Size 2 is a plus: the centre and its four neighbours. A point meets it at a summed offset of
    // up to 1 and another plus at up to 2, so the smaller size serves as the limit.
    if (nLarge == 2)
    {
        return nDX + nDY <= nSmall; // a plus meets a point or another plus
    }
    if (nSmall == 2)
    {
        // Plus against square, the only case left with a size of 2. An arm of the plus reaches a
        // square 2 away on one axis while the other offset is at most 1: offset (2, 1) overlaps,
        // (2, 2) does not.
        return (nDX <= 2 && nDY <= 1) || (nDX <= 1 && nDY <= 2);
    }
    return nDX <= 2 && nDY <= 2;
}

HUNIT UnitFindAtPosition(HROOM hRoom, int32_t nX, int32_t nY, PFNUNITOVERLAPTEST pfnTest, void* pData,
                         int32_t nSize)
{
    // A size outside 1 to 3 finds nothing here, whereas UnitFindOverlappingUnit cuts a larger unit
    // down to 3.
    if (hRoom == nullptr || nSize < 1 || nSize > sgcMaxFootprint)
    {
        return nullptr;
    }
    return sUnitFindOverlap(hRoom, nX, nY, nSize, pfnTest, pData, nullptr);
}

HUNIT UnitFindAtPositionOfTypes(HROOM hRoom, int32_t nX, int32_t nY, uint32_t dwTypeMask,
                                PFNUNITOVERLAPTEST pfnTest, void* pData, int32_t nSize)
{
    if (hRoom == nullptr || nSize < 1 || nSize > sgcMaxFootprint)
    {
        return nullptr;
    }
    // The mask can only narrow the search to some of the moving types; bits of items, objects or
    // tiles have no effect. Leaving missiles out also makes the walk use the rooms' shorter lists.
    return sUnitFindOverlap(hRoom, nX, nY, nSize, pfnTest, pData, nullptr, dwTypeMask);
}

HUNIT UnitFindOverlappingUnit(HUNIT hUnit, PFNUNITOVERLAPTEST pfnTest, void* pData)
{
    if (hUnit == nullptr)
    {
        return nullptr;
    }
    const HROOM hRoom = UnitGetRoom(hUnit);
    const int32_t nSize = std::min(UnitGetSizeX(hUnit), sgcMaxFootprint);
    if (hRoom == nullptr || nSize < 1)
    {
        return nullptr;
    }
    // The unit is passed as the one to exclude, since it would otherwise overlap itself at offset
    // 0.
    return sUnitFindOverlap(hRoom, UnitGetPosX(hUnit), UnitGetPosY(hUnit), nSize, pfnTest, pData, hUnit);
}

namespace
{

// Monster kinds that are hit from further away (their footprint outgrows their size).
constexpr int32_t sgcWideMonsterBases[] = {MONSTER_RESERVED258, MONSTER_RESERVED261};
// Has the same bits as sgcDoorBlocksMissileMask and shares 0x4 with sgcBlocksMissileMask, but has
// none in common with the plain sgcObjectMask of 0x400.
constexpr uint32_t sgcAttackLineMask = 0x804;

// Traces a line between two footprints: each size above 2 counts as 2; ends
// closer than the two sizes together never block; otherwise each end is moved
// toward the other by its size along the longer axis (both on a tie).
BOOL sUnitTestClippedLine(HROOM hRoom, int32_t nX1, int32_t nY1, int32_t nSize1, int32_t nX2, int32_t nY2,
                          int32_t nSize2, uint32_t dwMask)
{
    nSize1 = std::min(nSize1, 2);
    nSize2 = std::min(nSize2, 2);
    const int32_t nDX = std::abs(nX2 - nX1);
    const int32_t nDY = std::abs(nY2 - nY1);
    // Near ends skip the trace altogether: two units of size 2 at a summed offset of 3 count as
    // clear whatever lies between them.
    if (nDX + nDY < nSize1 + nSize2)
    {
        return 0;
    }
    const auto sClip = [nSize1, nSize2](int32_t& nFrom, int32_t& nTo)
    {
        // Moves both ends inward along one axis. From x 10 to x 20 with sizes 2 and 2 the trace
        // runs from 12 to 18, so the footprints at the two ends do not block their own line.
        if (nTo > nFrom)
        {
            nFrom += nSize1;
            nTo -= nSize2;
        }
        else
        {
            nFrom -= nSize1;
            nTo += nSize2;
        }
    };
    if (nSize1 != 0 || nSize2 != 0)
    {
        if (nDX >= nDY)
        {
            sClip(nX1, nX2);
        }
        // nDX and nDY were taken before any clipping, so the first clip cannot change this test
        // and a true diagonal is clipped on both axes.
        if (nDY >= nDX)
        {
            sClip(nY1, nY2);
        }
    }
    const SCOLLISIONPOINT tFrom{nX1, nY1};
    // The trace takes this end through a non-const pointer, so it gets a local copy and the
    // caller's values cannot change.
    SCOLLISIONPOINT tTo{nX2, nY2};
    return CollisionTraceLine(hRoom, &tFrom, &tTo, dwMask);
}

} // namespace

BOOL UnitTestLineToPoint(HUNIT hUnit, int32_t nX, int32_t nY, uint32_t dwMask)
{
    const HROOM hRoom = hUnit != nullptr ? UnitGetRoom(hUnit) : nullptr;
    // Without a unit or room there is nothing to trace, and the answer is the one for a clear
    // line.
    if (hRoom == nullptr)
    {
        return 0;
    }
    // The point counts as a footprint of size 2, so the trace stops 2 subtiles short of it. For a
    // player, also size 2, any point at a summed offset below 4 is clear without a trace.
    return sUnitTestClippedLine(hRoom, UnitGetPosX(hUnit), UnitGetPosY(hUnit), UnitGetSizeX(hUnit), nX, nY, 2,
                                dwMask);
}

BOOL UnitTestLineBetween(HUNIT hUnit1, HUNIT hUnit2, uint32_t dwMask)
{
    PALU_ASSERT(hUnit1);
    PALU_ASSERT(hUnit2);
    // The trace starts from the first unit's room; the second unit gives only its position and
    // size.
    const HROOM hRoom = UnitGetRoom(hUnit1);
    if (hRoom == nullptr)
    {
        return 0;
    }
    return sUnitTestClippedLine(hRoom, UnitGetPosX(hUnit1), UnitGetPosY(hUnit1), UnitGetSizeX(hUnit1),
                                UnitGetPosX(hUnit2), UnitGetPosY(hUnit2), UnitGetSizeX(hUnit2), dwMask);
}

BOOL UnitTestLineBetweenWithoutUnits(HUNIT hUnit1, HUNIT hUnit2, uint32_t dwMask)
{
    if (hUnit1 == nullptr || hUnit2 == nullptr)
    {
        return 0;
    }
    // Only a footprint that was lifted is stamped back: a dead unit keeps
    // none, and stamping it would leave one behind.
    const auto fnLift = [dwMask](HUNIT hUnit)
    { return (UnitGetCollisionMask(hUnit) & dwMask) != 0 && PathRemoveUnitCollision(hUnit, 0); };
    const bool bLifted1 = fnLift(hUnit1);
    // The second lift is skipped when both handles name one unit, so its footprint is lifted and
    // put back once at most.
    const bool bLifted2 = hUnit2 != hUnit1 && fnLift(hUnit2);
    // The trace has to run between lifting and putting back. An early return here would leave
    // units without their collision, so the result is kept until both are restored.
    const BOOL bBlocked = UnitTestLineBetween(hUnit1, hUnit2, dwMask);
    if (bLifted1)
    {
        PathAddUnitCollision(hUnit1);
    }
    if (bLifted2)
    {
        PathAddUnitCollision(hUnit2);
    }
    return bBlocked;
}

BOOL UnitIsInAttackRange(HUNIT hAttacker, HUNIT hTarget, int32_t nExtraRange)
{
    if (hAttacker == nullptr || hTarget == nullptr)
    {
        return 0;
    }
    const int32_t nMeleeRange = UnitGetMeleeRange(hAttacker);
    const int32_t nDistance = UnitGetDistance(hAttacker, hTarget);
    if (hTarget->eType == UNIT_MONSTER)
    {
        const SMONSTERSTATS* ptStats = DataTablesGetMonStats(UnitGetClass(hTarget));
        if (ptStats != nullptr && std::find(std::begin(sgcWideMonsterBases), std::end(sgcWideMonsterBases),
                                            ptStats->nBaseId) != std::end(sgcWideMonsterBases))
        {
            // For these monsters nExtraRange and the line test are both left out: the attacker's
            // range plus 8 decides alone. A range of 5 reaches distances up to 12, even past
            // something in the way.
            return nDistance < nMeleeRange + 8;
        }
    }
    // Touching or overlapping units are in range whatever the attacker's range, and no line is
    // traced.
    if (nDistance <= 0)
    {
        return 1;
    }
    // The sum is made in 64 bits so that a very large nExtraRange cannot wrap. A range of 5 with
    // no extra reaches a distance of 6 but not 7. The line is traced only once the distance fits,
    // which spares the trace for targets out of reach.
    return static_cast<int64_t>(nMeleeRange) + nExtraRange + 1 >= nDistance &&
           !UnitTestLineBetween(hAttacker, hTarget, sgcAttackLineMask);
}
