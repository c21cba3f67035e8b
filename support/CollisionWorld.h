#pragma once
// Hand-placed active rooms with collision maps, for tests and benchmarks of
// the collision services. Header-only, for programs that link KaCommon.
#include <deque>
#include <vector>

#include "KaCommon/COLLISN/Collision.h"
#include "KaCommon/DUNGEON/Dungeon.h"

namespace katest
{

// An act of active rooms placed by hand, each near every room (itself
// included, in the order added). Add the rooms, then Build() their maps.
class CollisionWorld
{
public:
    explicit CollisionWorld(const char* szPool) : m_hPool(PaluCreatePool(szPool)) { m_tAct.hPool = m_hPool; }
    ~CollisionWorld()
    {
        for (SROOM& tRoom : m_tRooms)
        {
            CollisionFreeRoomCollision(m_hPool, &tRoom);
        }
        PaluFreePool(m_hPool);
    }
    CollisionWorld(const CollisionWorld&) = delete;
    CollisionWorld& operator=(const CollisionWorld&) = delete;

    // A room over the game rectangle (subtiles, whole tiles) with the tile
    // lists, if any; linked first in the act.
    HROOM AddRoom(int32_t nX, int32_t nY, int32_t nWidth, int32_t nHeight, SDRLGTILES* ptTiles = nullptr)
    {
        SROOM& tRoom = m_tRooms.emplace_back();
        tRoom.tCoords = SCOORDS{nX, nY, nWidth, nHeight, nX / 5, nY / 5, nWidth / 5, nHeight / 5};
        tRoom.ptTiles = ptTiles;
        tRoom.ptAct = &m_tAct;
        tRoom.ptNextRoom = m_tAct.ptRoomFirst;
        m_tAct.ptRoomFirst = &tRoom;
        m_vNear.push_back(&tRoom);
        return &tRoom;
    }
    // Links the near rooms and builds every room's map.
    void Build()
    {
        for (SROOM& tRoom : m_tRooms)
        {
            tRoom.pptRoomsNear = m_vNear.data();
            tRoom.nRoomsNear = static_cast<int32_t>(m_vNear.size());
        }
        for (SROOM& tRoom : m_tRooms)
        {
            CollisionAllocRoomCollision(m_hPool, &tRoom);
        }
    }
    HROOM Room(size_t nIndex) { return m_vNear[nIndex]; }
    HPALUPOOL Pool() const { return m_hPool; }

private:
    HPALUPOOL m_hPool;
    SACT m_tAct{};
    std::deque<SROOM> m_tRooms;
    std::vector<HROOM> m_vNear;
};

} // namespace katest
