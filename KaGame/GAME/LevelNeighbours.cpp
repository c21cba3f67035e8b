// Stand-ins for services of later subsystems (see LevelNeighbours.h).
#include "KaGame/GAME/LevelNeighbours.h"

#include "KaCommon/UNITS/Units.h"
#include "KaGame/UNIT/SUnitMsg.h"

BOOL SUnitWarpUnit(SGAMEDATA*, HUNIT, HROOM, int32_t, int32_t, BOOL, BOOL)
{
    return 0;
}

void SUnitUpdateRoomClients(SGAMEDATA*, HUNIT, HROOM) {}

BOOL SUnitAreHostile(SGAMEDATA*, HUNIT hUnit, HUNIT hOther)
{
    if (hUnit == nullptr || hOther == nullptr)
    {
        return 0;
    }
    const UNITTYPE eFirst = UnitGetType(hUnit);
    const UNITTYPE eSecond = UnitGetType(hOther);
    return (eFirst == UNIT_PLAYER && eSecond == UNIT_MONSTER) ||
           (eFirst == UNIT_MONSTER && eSecond == UNIT_PLAYER);
}

void PlayerMsgSendStatList(HUNIT, SCLIENT*) {}

void PlayerSendItems(HUNIT, SCLIENT*) {}

void PlayerMsgSendMode(SGAMEDATA*, HUNIT, SCLIENT*) {}

void PlayerSendUnitState(SGAMEDATA*, HUNIT, SCLIENT*, BOOL) {}

void MonMsgSendMode(SGAMEDATA*, HUNIT, SCLIENT*) {}

void MonMsgUpdateClient(SGAMEDATA*, HUNIT, SCLIENT*, BOOL) {}

void ObjModeUpdateClient(SGAMEDATA*, HUNIT, SCLIENT*) {}

void ITEMSSendGroundItem(HUNIT, SCLIENT*) {}

void ITEMSSendUpdatedGroundItem(HUNIT, SCLIENT*) {}

void MissileSendToClient(SCLIENT*, SGAMEDATA*, HUNIT, int32_t) {}

int32_t AIGetSpawnClass(HUNIT)
{
    return 0;
}

uint32_t SUnitGetPortalPartner(SGAMEDATA*, HUNIT)
{
    return UNITMSG_NO_ID;
}

void MonsterCancelEvents(SGAMEDATA*, HUNIT) {}

void PlayerPetsRemoveAll(SGAMEDATA*, HUNIT) {}

void PlayerPetsFollowOwner(SGAMEDATA*, HUNIT, int32_t, int32_t) {}

void ProxyPlayerChangedLevel(SGAMEDATA*, HUNIT, int32_t, int32_t) {}

void A2Q3OnActCreated(SACT*, uint8_t, SGAMEDATA*) {}
