#pragma once
// Hand-built world records for tests of the unit rules: an act with one room
// of a given rectangle, and units standing in it on a path or a static
// position. Header-only, for test programs that link KaCommon.
#include <array>
#include <vector>

#include "KaCommon/COLLISN/Collision.h"
#include "KaCommon/DUNGEON/Dungeon.h"
#include "KaCommon/PATH/Path.h"
#include "KaCommon/UNITS/Units.h"

namespace katest
{

// An act with one active room whose game rectangle is (x, y, width, height)
// in subtiles (the tile rectangle is a fifth of it), with a clear collision
// map. Records from the pool come back through the act's pool; the room is
// its own only near room.
class TestRoom
{
public:
    TestRoom(HPALUPOOL hPool, int32_t nX, int32_t nY, int32_t nWidth, int32_t nHeight)
    {
        m_tAct.hPool = hPool;
        m_tAct.ptRoomFirst = &m_tRoom;
        m_tRoom.tCoords = SCOORDS{nX, nY, nWidth, nHeight, nX / 5, nY / 5, nWidth / 5, nHeight / 5};
        m_tRoom.ptAct = &m_tAct;
        m_aphNear[0] = &m_tRoom;
        m_tRoom.pptRoomsNear = m_aphNear.data();
        m_tRoom.nRoomsNear = 1;
        m_vMasks.assign(static_cast<size_t>(nWidth) * static_cast<size_t>(nHeight), 0);
        m_tMap = SCOLLISIONMAP{m_tRoom.tCoords, m_vMasks.data()};
        m_tRoom.ptCollisionMap = &m_tMap;
    }
    TestRoom(const TestRoom&) = delete;
    TestRoom& operator=(const TestRoom&) = delete;
    ~TestRoom() { DungeonFreeRoomEvents(&m_tRoom); }

    HROOM Room() { return &m_tRoom; }
    SACT* Act() { return &m_tAct; }

private:
    SACT m_tAct{};
    SROOM m_tRoom{};
    std::array<HROOM, 1> m_aphNear{};
    std::vector<uint16_t> m_vMasks; // the map's masks, outside the pool
    SCOLLISIONMAP m_tMap{};
};

// Gives a moving unit a zero-filled path from its pool, standing at the
// centre of subtile (x, y) in the room (which may be null). The path is not
// linked into the room's unit list.
inline HPATH GivePath(HUNIT hUnit, HROOM hRoom, int32_t nX, int32_t nY)
{
    auto* ptPath = static_cast<SPATH*>(PaluAllocPoolMemory(hUnit->hPool, sizeof(SPATH), __FILE__, __LINE__));
    ptPath->hUnit = hUnit;
    PathSetFixedX(ptPath, static_cast<uint32_t>(nX) * 0x10000 + 0x8000);
    PathSetFixedY(ptPath, static_cast<uint32_t>(nY) * 0x10000 + 0x8000);
    PathSetRoom(ptPath, hRoom);
    hUnit->hPath = ptPath;
    return ptPath;
}

// Gives a static unit its static position at subtile (x, y) in the room.
inline SSTATICPATH* GiveStaticPath(HUNIT hUnit, HROOM hRoom, int32_t nX, int32_t nY)
{
    UnitAllocStaticPath(hUnit);
    SSTATICPATH* ptStatic = hUnit->ptStaticPath;
    ptStatic->hRoom = hRoom;
    ptStatic->nX = nX;
    ptStatic->nY = nY;
    return ptStatic;
}

// Frees the unit's path or static path and then the unit record.
// Links the unit at the head of the room's unit list by hand, and of its
// list of units but missiles, as adding it to the room would.
inline void LinkAtRoomHead(HROOM hRoom, HUNIT hUnit)
{
    hUnit->ptRoomNext = hRoom->ptUnitFirst;
    hRoom->ptUnitFirst = hUnit;
    if (hUnit->eType != UNIT_MISSILE)
    {
        hUnit->ptRoomSolidNext = hRoom->ptSolidFirst;
        hRoom->ptSolidFirst = hUnit;
    }
}

inline void FreeUnit(HUNIT hUnit)
{
    if (UnitIsStaticType(hUnit->eType))
    {
        UnitFreeStaticPath(hUnit);
    }
    else
    {
        PathFree(hUnit->hPool, hUnit->hPath);
    }
    UnitFreeRecord(hUnit);
}

// A pool and a room of the given rectangle in which units are placed; frees
// them all when it ends.
class UnitsInRoom
{
public:
    UnitsInRoom(const char* szPool, int32_t nX, int32_t nY, int32_t nWidth, int32_t nHeight)
        : m_hPool(PaluCreatePool(szPool)), m_tRoom(m_hPool, nX, nY, nWidth, nHeight)
    {
    }
    ~UnitsInRoom()
    {
        for (const HUNIT hUnit : m_vUnits)
        {
            FreeUnit(hUnit);
        }
        PaluFreePool(m_hPool);
    }
    UnitsInRoom(const UnitsInRoom&) = delete;
    UnitsInRoom& operator=(const UnitsInRoom&) = delete;

    // A unit of the type and class at (x, y), linked at the head of the
    // room's unit list (or standing in no room when hRoom is null).
    HUNIT Place(int32_t eType, int32_t nClass, int32_t nX, int32_t nY, int32_t nMode = 1)
    {
        return PlaceIn(m_tRoom.Room(), eType, nClass, nX, nY, nMode);
    }
    HUNIT PlaceIn(HROOM hRoom, int32_t eType, int32_t nClass, int32_t nX, int32_t nY, int32_t nMode = 1)
    {
        const HUNIT hUnit = UnitAllocRecord(m_hPool, eType);
        hUnit->nClass = nClass;
        hUnit->nMode = nMode;
        hUnit->dwUnitId = static_cast<uint32_t>(m_vUnits.size() + 1);
        if (UnitIsStaticType(eType))
        {
            GiveStaticPath(hUnit, hRoom, nX, nY);
        }
        else
        {
            GivePath(hUnit, hRoom, nX, nY);
        }
        if (hRoom != nullptr)
        {
            LinkAtRoomHead(hRoom, hUnit);
        }
        m_vUnits.push_back(hUnit);
        return hUnit;
    }
    HROOM Room() { return m_tRoom.Room(); }
    HPALUPOOL Pool() const { return m_hPool; }

private:
    HPALUPOOL m_hPool;
    TestRoom m_tRoom;
    std::vector<HUNIT> m_vUnits;
};

} // namespace katest
