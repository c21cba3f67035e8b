// Stand-in for the path placement (see LevelNeighbours.h).
#include "KaGame/GAME/LevelNeighbours.h"

#include "KaCommon/PATH/Path.h"

BOOL PathPlaceUnit(HPATH hPath, HUNIT, HROOM hRoom, int32_t, int32_t)
{
    if (hPath != nullptr)
    {
        PathSetRoom(hPath, hRoom);
    }
    return 1;
}
