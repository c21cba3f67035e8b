// Stand-ins for the player and save services (see SrvStandIns.h).
#include "KaGame/GAME/SrvStandIns.h"

#include <cstring>

#include "KaGame/GAME/Client.h"
#include "KaGame/GAME/Game.h"

int32_t PLAYERSAVELoadPlayer(SGAMEDATA*, SCLIENT*, const char*, HUNIT* phUnit)
{
    *phUnit = nullptr;
    return 0;
}

BOOL PLAYERSAVESaveCharacter(SGAMEDATA*, SCLIENT* ptClient, BOOL)
{
    // TRUE only tells that the client has a unit; nothing is written here.
    return ClientGetPlayerUnit(ptClient, 0) != nullptr;
}

int32_t PlayerMsgDispatch(SGAMEDATA*, HUNIT, const uint8_t*, int32_t)
{
    return 0;
}

uint32_t PLAYERSAVEChecksum(const void* pData, int32_t nSize)
{
    const auto* pBytes = static_cast<const uint8_t*>(pData);
    uint32_t dwSum = 0;
    for (int32_t i = 0; i < nSize; ++i)
    {
        // Rotates the sum left one bit before adding, so byte order counts: bytes 1, 2 give 4, but
        // 2, 1 give 5.
        dwSum = (dwSum << 1 | dwSum >> 31) + pBytes[i];
    }
    return dwSum;
}
