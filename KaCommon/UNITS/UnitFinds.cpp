// Unit finds around a point: the search context, the filter test and the
// one-shot searches of the near rooms.
#include "KaCommon/UNITS/UnitFinds.h"

#include <cstdlib>

#include "KaCommon/COLLISN/Collision.h"
#include "KaCommon/DATATBLS/ExpField.h"
#include "KaCommon/DATATBLS/Missiles.h"
#include "KaCommon/Monsters/Monsters.h"

namespace
{

// Gathers the units around a point that pass a test. UnitFindsInit must run first, since it
// allocates the array that UnitFindsCollect fills and UnitFindsFree gives back to the same pool.
// Collecting walks the unit list of one room, or of the near rooms when the search square reaches
// past its edge. Without a test function each unit goes to UnitFindsTestUnit, and pData must then
// point to a SUNITFINDFILTER. The one-shot searches need no context and return a count, a unit or
// a yes or no.
constexpr int32_t sgcNearUnitAnyRange = 0x10000;
// The collision bit that blocks a walk-field path check.
constexpr uint32_t sgcWalkBlockMask = 0x4;

// Dead units with UNITFILTER_DEAD, else living ones (neither dying nor dead).
bool sPassesLifeRule(HUNIT hUnit, uint32_t dwFlags, int32_t nDeadMode, int32_t nDeathMode)
{
    if ((dwFlags & UNITFILTER_DEAD) != 0)
    {
        return hUnit->nMode == nDeadMode;
    }
    return hUnit->nMode != nDeathMode && hUnit->nMode != nDeadMode;
}

bool sPassesTypeRule(HUNIT hUnit, const SUNITFINDFILTER& tFilter)
{
    const uint32_t dwFlags = tFilter.dwFlags;
    switch (hUnit->eType)
    {
    case UNIT_PLAYER:
        // The source unit is excluded only here, among players; the other types are not compared
        // with it.
        return (dwFlags & UNITFILTER_PLAYERS) != 0 &&
               sPassesLifeRule(hUnit, dwFlags, PMODE_DEAD, PMODE_DEATH) && hUnit != tFilter.hSource;
    case UNIT_MONSTER:
        return (dwFlags & UNITFILTER_MONSTERS) != 0 &&
               sPassesLifeRule(hUnit, dwFlags, MONMODE_DEAD, MONMODE_DEATH) &&
               ((dwFlags & UNITFILTER_UNDEAD_ONLY) == 0 || MonsterIsUndead(hUnit) != 0);
    case UNIT_OBJECT:
        return (dwFlags & UNITFILTER_OBJECTS) != 0;
    case UNIT_MISSILE:
    {
        const SMISSILESTATS* ptRow = DataTablesGetMissileStats(hUnit->nClass);
        // A missile whose class has no row is rejected along with the explosions.
        return (dwFlags & UNITFILTER_MISSILES) != 0 && ptRow != nullptr &&
               (ptRow->dwFlags & MISSILEFLAG_EXPLOSION) == 0;
    }
    case UNIT_ITEM:
        return (dwFlags & UNITFILTER_ITEMS) != 0;
    default:
        return false;
    }
}

// Whether the walk from the unit's subtile toward the field's centre meets a
// subtile that blocks it; the unit's own subtile is not tested.
bool sWalkIsBlocked(SFIELDPOS* ptField, HROOM hRoom, int32_t nX, int32_t nY)
{
    const int32_t nLimit = DataTablesGetExpFieldStepLimit();
    for (int32_t nStep = 0; nStep <= nLimit; ++nStep)
    {
        // The step comes before the test, which is why the starting subtile is skipped, and the
        // last subtile is still tested when the step reports the end. The coordinates are copies,
        // so the unit does not move.
        const BOOL bGoesOn = DataTablesStepExpField(ptField, &nX, &nY);
        if (CollisionCheckMask(hRoom, nX, nY, sgcWalkBlockMask) == sgcWalkBlockMask)
        {
            return true;
        }
        if (!bGoesOn)
        {
            return false;
        }
    }
    return true; // a walk that does not end is taken as blocked
}

void sAssertTest(PFNUNITFINDTEST pfnUnitTest, const char* szExpression)
{
    // A null pointer fails this check as well.
    if (IsBadCodePtr(reinterpret_cast<const void*>(pfnUnitTest)))
    {
        PaluAssertFail(szExpression, __FILE__, __LINE__);
    }
}

// Tells whether one room is enough for the search. The comparisons are strict: in a room from 100
// with size 40, a search at 120 with range 19 spans 101 to 139 and fits, while range 20 reaches
// 100 and does not. The 64-bit sums cannot overflow.
bool sSquareInsideRoom(const SUNITFIND& tFind)
{
    SCOORDS tCoords{};
    DungeonGetRoomCoords(tFind.hRoom, &tCoords);
    const int64_t nX = tFind.nX;
    const int64_t nY = tFind.nY;
    const int64_t nRange = tFind.nRange;
    return tCoords.nX < nX - nRange && tCoords.nY < nY - nRange &&
           nX + nRange < static_cast<int64_t>(tCoords.nX) + tCoords.nSizeGameX &&
           nY + nRange < static_cast<int64_t>(tCoords.nY) + tCoords.nSizeGameY;
}

void sAppendUnit(SUNITFIND* ufData, HUNIT hUnit, int32_t* pnFound)
{
    if (*pnFound >= ufData->nCapacity)
    {
        const int32_t nCapacity = ufData->nCapacity + UNIT_FIND_ARRAY_SIZE;
        auto* phGrown = static_cast<HUNIT*>(
            PaluReallocPoolMemory(ufData->hPool, ufData->phUnitsArray,
                                  sizeof(HUNIT) * static_cast<size_t>(nCapacity), __FILE__, __LINE__));
        PALU_ASSERT(phGrown);
        // Growing can move the array, so a pointer taken from it earlier must not be used after an
        // append.
        ufData->phUnitsArray = phGrown;
        ufData->nCapacity = nCapacity;
    }
    ufData->phUnitsArray[(*pnFound)++] = hUnit;
}

void sCollectRoom(SUNITFIND* ufData, HROOM hRoom, int32_t* pnFound)
{
    if (hRoom == nullptr || ((ufData->dwFlags & UNITFIND_SKIP_TOWN) != 0 && DungeonIsRoomInTown(hRoom)))
    {
        return;
    }
    SUNIT* ptUnit = *DungeonGetRoomUnitListHead(hRoom);
    while (ptUnit != nullptr)
    {
        SUNIT* ptNext = ptUnit->ptRoomNext; // the test may take the unit out
        BOOL bAccept;
        if (ufData->pfnUnitTest != nullptr)
        {
            sAssertTest(ufData->pfnUnitTest, "ufData->pfnUnitTest");
            bAccept = ufData->pfnUnitTest(ptUnit, ufData->pData);
        }
        else
        {
            bAccept = UnitFindsTestUnit(ptUnit, static_cast<SUNITFINDFILTER*>(ufData->pData));
        }
        if (bAccept)
        {
            sAppendUnit(ufData, ptUnit, pnFound);
        }
        ptUnit = ptNext;
    }
}

} // namespace

// Overwrites the array pointer without looking at it, so a context that still holds an array has
// to go through UnitFindsFree first.
void UnitFindsInit(HPALUPOOL hPool, SUNITFIND* ufData, HROOM hRoom, int32_t nX, int32_t nY, int32_t nRange,
                   PFNUNITFINDTEST pfnUnitTest, void* pData)
{
    PALU_ASSERT(ufData);
    ufData->phUnitsArray = static_cast<HUNIT*>(
        PaluAllocPoolMemory(hPool, sizeof(HUNIT) * UNIT_FIND_ARRAY_SIZE, __FILE__, __LINE__));
    PALU_ASSERT(ufData->phUnitsArray);
    ufData->hPool = hPool;
    ufData->hRoom = hRoom;
    ufData->pfnUnitTest = pfnUnitTest;
    ufData->pData = pData;
    // The flags are cleared here, so UNITFIND_SKIP_TOWN has to be set after this call and before
    // collecting.
    ufData->dwFlags = 0;
    ufData->nCount = 0;
    ufData->nCapacity = UNIT_FIND_ARRAY_SIZE;
    ufData->nX = nX;
    ufData->nY = nY;
    ufData->nRange = nRange;
}

void UnitFindsFree(SUNITFIND* ufData)
{
    if (ufData == nullptr || ufData->phUnitsArray == nullptr)
    {
        return;
    }
    PaluFreePoolMemory(ufData->hPool, ufData->phUnitsArray, __FILE__, __LINE__);
    // Clearing the pointer makes a second call do nothing.
    ufData->phUnitsArray = nullptr;
    ufData->nCapacity = 0;
    ufData->nCount = 0;
}

void UnitFindsCollect(SUNITFIND* ufData)
{
    PALU_ASSERT(ufData);
    // Each collection starts again at index 0 and replaces the earlier result, though an array
    // that has grown keeps its size.
    int32_t nFound = 0;
    if (ufData->hRoom != nullptr && ufData->phUnitsArray != nullptr)
    {
        if (sSquareInsideRoom(*ufData))
        {
            sCollectRoom(ufData, ufData->hRoom, &nFound);
        }
        else
        {
            HROOM* phRooms = nullptr;
            int32_t nRooms = 0;
            DungeonGetNearRooms(ufData->hRoom, &phRooms, &nRooms);
            for (int32_t nRoom = 0; nRoom < nRooms; ++nRoom)
            {
                sCollectRoom(ufData, phRooms[nRoom], &nFound);
            }
        }
    }
    // Written only at the end, and also without a room or an array, when it becomes 0. A test
    // function that reads the count during the search sees the previous one.
    ufData->nCount = nFound;
}

// Runs the tests in order and counts the unit in the filter only once it has passed them all.
BOOL UnitFindsTestUnit(HUNIT hUnit, SUNITFINDFILTER* ptFilter)
{
    if (hUnit == nullptr || ptFilter == nullptr)
    {
        return 0;
    }
    const uint32_t dwFlags = ptFilter->dwFlags;
    // The count lives in the filter and goes on from call to call, so the caller must reset it
    // before a new search. With a maximum of 3 the fourth match is refused.
    if ((dwFlags & UNITFILTER_LIMIT) != 0 && ptFilter->nCount >= ptFilter->nMaximum)
    {
        return 0;
    }
    const int64_t nDX = static_cast<int64_t>(UnitGetPosX(hUnit)) - ptFilter->nX;
    const int64_t nDY = static_cast<int64_t>(UnitGetPosY(hUnit)) - ptFilter->nY;
    const int64_t nRadius = ptFilter->nRadius;
    // Compares squares, so no root is needed, and the edge belongs to the circle: with radius 5 an
    // offset of 3 and 4 gives 25 and passes, while 4 and 4 gives 32 and fails.
    if (nDX * nDX + nDY * nDY > nRadius * nRadius || !sPassesTypeRule(hUnit, *ptFilter))
    {
        return 0;
    }
    if (((dwFlags & UNITFILTER_FLAG4_ONLY) != 0 && (hUnit->dwFlags & UNITFLAG_FINDCLASSA) == 0) ||
        ((dwFlags & UNITFILTER_FLAG8_ONLY) != 0 && (hUnit->dwFlags & UNITFLAG_FINDCLASSB) == 0))
    {
        return 0;
    }
    const HROOM hRoom = UnitGetRoom(hUnit);
    // A unit without a room passes both this test and the walk test.
    if ((dwFlags & UNITFILTER_NOT_IN_TOWN) != 0 && hRoom != nullptr && DungeonIsRoomInTown(hRoom))
    {
        return 0;
    }
    if ((dwFlags & UNITFILTER_WALK_PATH) != 0 && hRoom != nullptr &&
        sWalkIsBlocked(ptFilter->ptField, hRoom, UnitGetPosX(hUnit), UnitGetPosY(hUnit)))
    {
        return 0;
    }
    // The reject function comes last and sees only units that passed everything else; a nonzero
    // answer drops the unit. A pointer that cannot be called is skipped, not asserted.
    if ((dwFlags & UNITFILTER_REJECT_TEST) != 0 && ptFilter->pfnReject != nullptr &&
        !IsBadCodePtr(reinterpret_cast<const void*>(ptFilter->pfnReject)) &&
        ptFilter->pfnReject(dwFlags, ptFilter, hUnit))
    {
        return 0;
    }
    ++ptFilter->nCount;
    return 1;
}

int32_t UnitFindsCollectInRoom(HROOM hRoom, HUNIT* phUnits, PFNUNITFINDTEST pfnUnitTest, void* pData)
{
    sAssertTest(pfnUnitTest, "pfnUnitTest");
    if (hRoom == nullptr || phUnits == nullptr)
    {
        return 0;
    }
    int32_t nUnitIndex = 0;
    // The next link is read after the test has run, so unlike in UnitFindsCollect the test must
    // leave the unit in the room's list.
    for (SUNIT* ptUnit = *DungeonGetRoomUnitListHead(hRoom); ptUnit != nullptr; ptUnit = ptUnit->ptRoomNext)
    {
        // The caller's array holds UNIT_FIND_ARRAY_SIZE units: a full array
        // ends the search.
        if (nUnitIndex >= UNIT_FIND_ARRAY_SIZE)
        {
            break;
        }
        if (pfnUnitTest(ptUnit, pData))
        {
            phUnits[nUnitIndex++] = ptUnit;
        }
    }
    return nUnitIndex;
}

HUNIT UnitFindsNearUnit(HUNIT hUnit, int32_t nX, int32_t nY, int32_t nRange, PFNUNITFINDTEST pfnUnitTest)
{
    PALU_ASSERT(hUnit);
    const HROOM hRoom = UnitGetRoom(hUnit);
    PALU_ASSERT(hRoom);
    sAssertTest(pfnUnitTest, "pfnUnitTest");
    HUNIT hBest = nullptr;
    // Range 0 stands for a limit of 65536. The limit itself is excluded: range 10 accepts
    // distances 0 to 9.
    int32_t nBest = nRange == 0 ? sgcNearUnitAnyRange : nRange;
    UnitFindsVisitNearRooms(hRoom,
                            [&](HUNIT hCandidate)
                            {
                                const int32_t nDistance = UnitGetDistanceToPoint(hCandidate, nX, nY);
                                // The distance is compared first, so the test runs only for units
                                // closer than the best so far, with hUnit as its data. At equal
                                // distance the unit found first stays.
                                if (nDistance < nBest && pfnUnitTest(hCandidate, hUnit))
                                {
                                    hBest = hCandidate;
                                    nBest = nDistance;
                                }
                                // False marks no final match, so the visit goes on and a later,
                                // closer unit can still win.
                                return false;
                            });
    return hBest;
}

HUNIT UnitFindsFindInNearRooms(HROOM hRoom, int32_t eType, uint32_t dwUnitId)
{
    PALU_ASSERT(hRoom);
    // Type and id must both match.
    return UnitFindsVisitNearRooms(hRoom, [&](HUNIT hUnit)
                                   { return hUnit->eType == eType && hUnit->dwUnitId == dwUnitId; });
}

BOOL UnitFindsIsInNearRoom(HUNIT hDestUnit, HUNIT hSrcUnit)
{
    PALU_ASSERT(hDestUnit);
    PALU_ASSERT(hSrcUnit);
    const HROOM hDestRoom = UnitGetRoom(hDestUnit);
    const HROOM hSrcRoom = UnitGetRoom(hSrcUnit);
    if (hDestRoom == nullptr || hSrcRoom == nullptr)
    {
        return 0;
    }
    HROOM* phRooms = nullptr;
    int32_t nRooms = 0;
    // The near rooms are those of the source unit's room; the destination's own list is not
    // consulted.
    DungeonGetNearRooms(hSrcRoom, &phRooms, &nRooms);
    for (int32_t nRoom = 0; nRoom < nRooms; ++nRoom)
    {
        if (phRooms[nRoom] == hDestRoom)
        {
            return 1;
        }
    }
    // Two units in the same room count as near even if the list does not name that room.
    return hDestRoom == hSrcRoom ? 1 : 0;
}
