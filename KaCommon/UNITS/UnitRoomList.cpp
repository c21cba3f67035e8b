// The rooms' lists of units: marking a unit as changed puts it on its room's
// changed-unit list, whose units the game sends to the clients of the room.
#include "KaCommon/DUNGEON/Dungeon.h"
#include "KaCommon/UNITS/Units.h"

void UnitMarkChanged(HUNIT hUnit)
{
    PALU_ASSERT(hUnit);
    SUNIT* ptUnit = hUnit;
    const HROOM hRoom = UnitGetRoom(ptUnit);
    if (hRoom == nullptr || DungeonTestRoomNoUpdates(hRoom) ||
        (ptUnit->dwFlags & UNITFLAG_ONCHANGEDLIST) != 0)
    {
        return;
    }
    ptUnit->dwFlags |= UNITFLAG_ONCHANGEDLIST;
    SUNIT** pptUnitFirst = DungeonGetRoomChangedList(hRoom, 1);
    PALU_ASSERT(pptUnitFirst);
    ptUnit->ptChangedNext = *pptUnitFirst;
    *pptUnitFirst = ptUnit;
}
