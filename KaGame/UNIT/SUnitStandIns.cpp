// The server-unit operations of movement that are not built yet (see
// SUnit.h).
#include "KaGame/UNIT/SUnit.h"

BOOL SUnitWarpUnit(SGAMEDATA*, HUNIT, HROOM, int32_t, int32_t, BOOL, BOOL)
{
    // Stand-in: units are not warped yet (FALSE).
    return 0;
}

void SUnitUpdateRoomClients(SGAMEDATA*, HUNIT, HROOM)
{
    // Stand-in: no client is told of a room change yet.
}

HUNIT SUnitGetPortalPartner(SGAMEDATA*, HUNIT)
{
    // Stand-in: portals have no partner yet.
    return nullptr;
}
