// Act and level rules asked by level id.
#include "KaCommon/DRLG/Drlg.h"

#include <array>

namespace
{

// The first level id of each act, then the end of the level ids.
constexpr std::array<LEVELID, 6> sgcActBounds = {1, 40, 75, 103, 109, 1024};
constexpr std::array<LEVELID, 5> sgcTownLevels = {1, 40, 75, 103, 109};

} // namespace

int32_t DrlgGetActNum(LEVELID eLevelId)
{
    for (size_t i = 1; i < sgcActBounds.size(); ++i)
    {
        if (eLevelId < sgcActBounds[i])
        {
            return static_cast<int32_t>(i - 1);
        }
    }
    return 0;
}

BOOL DrlgIsTownLevel(LEVELID eLevelId)
{
    for (const LEVELID eTown : sgcTownLevels)
    {
        if (eLevelId == eTown)
        {
            return 1;
        }
    }
    return 0;
}
