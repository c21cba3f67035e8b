#pragma once
// Unit finds: collecting the units of the rooms around a point that pass a
// caller's test, the ready-made test driven by a filter record, and a few
// one-shot searches.
//
// Null handles: the find record and the unit or room a search starts from
// must exist (they assert); the test and the room collector answer 0 for a
// null unit, filter or room, and UnitFindsFree ignores a null record.
#include <cstdint>

#include "KaCommon/DUNGEON/Dungeon.h"
#include "KaCommon/UNITS/Units.h"

struct SFIELDPOS;

// Accepts (nonzero) or rejects a candidate; data is the caller's.
using PFNUNITFINDTEST = BOOL (*)(HUNIT hUnit, void* pData);

constexpr int32_t UNIT_FIND_ARRAY_SIZE = 15;
// SUNITFIND flag: rooms of town levels are not searched.
constexpr uint32_t UNITFIND_SKIP_TOWN = 0x2000;

// A search around a point, owned by the caller; its unit array is the pool's.
struct SUNITFIND
{
    HPALUPOOL hPool;
    HUNIT* phUnitsArray;         // units found by the last collection
    HROOM hRoom;                 // room around which the search runs
    PFNUNITFINDTEST pfnUnitTest; // null: UnitFindsTestUnit
    void* pData;                 // second argument of the test
    uint32_t dwFlags;
    int32_t nCount;
    int32_t nCapacity;
    int32_t nX; // subtile centre of the search
    int32_t nY;
    int32_t nRange; // search range in subtiles
};

struct SUNITFINDFILTER;
// Rejects (nonzero) a candidate that passed the other filter steps.
using PFNUNITFINDREJECT = BOOL (*)(uint32_t dwFlags, SUNITFINDFILTER* ptFilter, HUNIT hUnit);

// Selection bits of a filter.
enum UNITFINDFILTERFLAG : uint32_t
{
    UNITFILTER_PLAYERS = 0x1,
    UNITFILTER_MONSTERS = 0x2,
    UNITFILTER_UNDEAD_ONLY = 0x4,
    UNITFILTER_MISSILES = 0x8,
    UNITFILTER_OBJECTS = 0x10,
    UNITFILTER_ITEMS = 0x20,
    UNITFILTER_LIMIT = 0x40,
    UNITFILTER_FLAG4_ONLY = 0x80,
    UNITFILTER_NOT_IN_TOWN = 0x100,
    UNITFILTER_WALK_PATH = 0x200,
    UNITFILTER_FLAG8_ONLY = 0x400,
    UNITFILTER_REJECT_TEST = 0x800,
    UNITFILTER_DEAD = 0x1000,
};

// The filter of UnitFindsTestUnit, owned by the caller.
struct SUNITFINDFILTER
{
    uint32_t dwFlags;
    int32_t nUnused;
    HUNIT hSource; // a player that is never accepted (the searcher itself)
    int32_t nX;    // centre in subtiles
    int32_t nY;
    int32_t nRadius;
    int32_t nMaximum;            // with UNITFILTER_LIMIT
    int32_t nCount;              // accepted units
    SFIELDPOS* ptField;          // with UNITFILTER_WALK_PATH
    PFNUNITFINDREJECT pfnReject; // with UNITFILTER_REJECT_TEST
};

// Visits the units of the room's near rooms, rooms in near-room order and
// units in list order, and answers the first unit for which the visitor
// answers true (null when none does). Each unit's successor is taken before
// the visitor runs. With bSolidOnly the missiles are passed without being
// read (the rooms' solid lists), the other units visited in the same order.
template <typename FN> HUNIT UnitFindsVisitNearRooms(HROOM hRoom, FN&& fnVisit, bool bSolidOnly = false)
{
    HROOM* phRooms = nullptr;
    int32_t nRooms = 0;
    DungeonGetNearRooms(hRoom, &phRooms, &nRooms);
    for (int32_t nRoom = 0; nRoom < nRooms; ++nRoom)
    {
        SUNIT* ptUnit = phRooms[nRoom] == nullptr ? nullptr
                        : bSolidOnly              ? phRooms[nRoom]->ptSolidFirst
                                                  : *DungeonGetRoomUnitListHead(phRooms[nRoom]);
        while (ptUnit != nullptr)
        {
            SUNIT* ptNext = bSolidOnly ? ptUnit->ptRoomSolidNext : ptUnit->ptRoomNext;
            if (fnVisit(ptUnit))
            {
                return ptUnit;
            }
            ptUnit = ptNext;
        }
    }
    return nullptr;
}

void UnitFindsInit(HPALUPOOL hPool, SUNITFIND* ufData, HROOM hRoom, int32_t nX, int32_t nY, int32_t nRange,
                   PFNUNITFINDTEST pfnUnitTest, void* pData);
void UnitFindsFree(SUNITFIND* ufData);
// Fills the array and the count with the accepted units of the room, or of
// its near rooms when the search square reaches the room's border.
void UnitFindsCollect(SUNITFIND* ufData);
BOOL UnitFindsTestUnit(HUNIT hUnit, SUNITFINDFILTER* ptFilter);
// Stores the accepted units of one room into the caller's array of
// UNIT_FIND_ARRAY_SIZE entries; answers how many (never more than fit).
int32_t UnitFindsCollectInRoom(HROOM hRoom, HUNIT* phUnits, PFNUNITFINDTEST pfnUnitTest, void* pData);
// The accepted unit of the near rooms closest to (x, y) within the range (0:
// any); the test gets the candidate and the unit.
HUNIT UnitFindsNearUnit(HUNIT hUnit, int32_t nX, int32_t nY, int32_t nRange, PFNUNITFINDTEST pfnUnitTest);
HUNIT UnitFindsFindInNearRooms(HROOM hRoom, int32_t eType, uint32_t dwUnitId);
BOOL UnitFindsIsInNearRoom(HUNIT hDestUnit, HUNIT hSrcUnit);
