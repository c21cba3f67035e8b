// The NPC proxies that are not built yet (see Proxy.h).
#include "KaGame/UNIT/Proxy.h"

void ProxyPlayerChangedLevel(SGAMEDATA*, HUNIT, int32_t, int32_t)
{
    // Stand-in: levels have no proxies yet.
}

void ProxyRemovePlayerStores(SGAMEDATA*, HUNIT, HUNIT)
{
    // Stand-in: no stores exist yet, so there is nothing to drop.
}
