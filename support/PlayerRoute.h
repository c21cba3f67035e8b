#pragma once
// Routes for scripted players: the shortest way over subtiles free for a
// player, within the player's room and the rooms near it, to the first spot a
// given distance away along a direction. For tests that walk players by
// client commands.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <map>
#include <vector>

#include "KaCommon/COLLISN/Collision.h"
#include "KaCommon/DUNGEON/Dungeon.h"
#include "KaCommon/UNITS/Units.h"

namespace katest
{

struct SROUTEPOINT
{
    int32_t nX;
    int32_t nY;
    bool operator<(const SROUTEPOINT& t) const { return nX != t.nX ? nX < t.nX : nY < t.nY; }
    bool operator==(const SROUTEPOINT&) const = default;
};

// The subtiles from the player's next step to the first spot at least
// nDistance away along tDir (both axes counted), over subtiles whose collision
// has none of dwBlock; empty when there is no such spot or no room.
inline std::vector<SROUTEPOINT> PlayerRouteAway(HUNIT hPlayer, SROUTEPOINT tDir, int32_t nDistance,
                                                uint32_t dwBlock)
{
    std::vector<SROUTEPOINT> vRoute;
    HROOM hRoom = hPlayer != nullptr ? UnitGetRoom(hPlayer) : nullptr;
    if (hRoom == nullptr)
    {
        return vRoute;
    }
    HROOM* phNear = nullptr;
    int32_t nNear = 0;
    DungeonGetNearRooms(hRoom, &phNear, &nNear);
    std::vector<HROOM> vRooms(phNear, phNear + nNear);
    vRooms.push_back(hRoom);
    const auto fnFree = [&](SROUTEPOINT t)
    {
        for (HROOM h : vRooms)
        {
            if (h != nullptr && DungeonTestCoordsContain(&h->tCoords, t.nX, t.nY))
            {
                return CollisionCheckMask(h, t.nX, t.nY, dwBlock) == 0;
            }
        }
        return false;
    };
    const SROUTEPOINT tFrom{UnitGetPosX(hPlayer), UnitGetPosY(hPlayer)};
    std::map<SROUTEPOINT, SROUTEPOINT> mFrom{{tFrom, tFrom}};
    std::deque<SROUTEPOINT> vQueue{tFrom};
    while (!vQueue.empty())
    {
        const SROUTEPOINT tAt = vQueue.front();
        vQueue.pop_front();
        if (tDir.nX * (tAt.nX - tFrom.nX) + tDir.nY * (tAt.nY - tFrom.nY) >=
            nDistance * (std::abs(tDir.nX) + std::abs(tDir.nY)))
        {
            for (SROUTEPOINT t = tAt; !(t == tFrom); t = mFrom[t])
            {
                vRoute.push_back(t);
            }
            std::reverse(vRoute.begin(), vRoute.end());
            return vRoute;
        }
        for (const SROUTEPOINT tStep :
             {SROUTEPOINT{1, 0}, SROUTEPOINT{-1, 0}, SROUTEPOINT{0, 1}, SROUTEPOINT{0, -1}})
        {
            const SROUTEPOINT tNext{tAt.nX + tStep.nX, tAt.nY + tStep.nY};
            if (mFrom.count(tNext) == 0 && fnFree(tNext))
            {
                mFrom[tNext] = tAt;
                vQueue.push_back(tNext);
            }
        }
    }
    return vRoute;
}

} // namespace katest
