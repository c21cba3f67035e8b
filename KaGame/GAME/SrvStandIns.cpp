// Stand-ins for the client exports (see SrvStandIns.h).
#include "KaGame/GAME/SrvStandIns.h"

void SrvPumpNetwork() {}

uint32_t SrvRecvDatabaseCharacter(uint32_t, const void*, uint32_t, uint32_t, BOOL, uint32_t, void*, uint32_t)
{
    return 0;
}

void SrvRemoveLeavingClient(uint32_t) {}

BOOL SrvDisconnectClientByName(const char*, uint8_t)
{
    return 0;
}
