// The rooms' lists of units: every active room lists the units standing in it
// and the units whose changes must be sent to the clients that see it, and
// counts the player units among them.
#include "KaCommon/DUNGEON/Dungeon.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/Units.h"

namespace
{

// Players, and monsters on the players' side, count as player units.
bool sUnitIsPlayerUnit(HUNIT hUnit)
{
    return hUnit->eType == UNIT_PLAYER ||
           (hUnit->eType == UNIT_MONSTER && StatsGetAlignment(hUnit) == ALIGNMENT_GOOD);
}

void sUnitCountPlayerUnit(HUNIT hUnit, HROOM hRoom, bool bCounted)
{
    if ((hUnit->bCountedPlayerUnit != 0) == bCounted)
    {
        return;
    }
    if (bCounted)
    {
        DungeonIncPlayerUnits(hRoom);
    }
    else
    {
        DungeonDecPlayerUnits(hRoom);
    }
    hUnit->bCountedPlayerUnit = bCounted ? 1 : 0;
}

// Puts the unit once on its room's changed list, unless the room keeps no updates.
void sUnitMarkChanged(SUNIT* ptUnit)
{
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

// The link that points at the unit in a list, or null when it is not listed.
SUNIT** sUnitFindLink(SUNIT** pptFirst, const SUNIT* ptUnit, SUNIT* SUNIT::*pNext)
{
    for (SUNIT** pptLink = pptFirst; *pptLink != nullptr; pptLink = &((*pptLink)->*pNext))
    {
        if (*pptLink == ptUnit)
        {
            return pptLink;
        }
    }
    return nullptr;
}

// The link that holds the unit in the room's list: its own back link when it
// is still sound (lists linked by hand leave it stale), else found by a walk.
SUNIT** sUnitRoomLink(SUNIT* ptUnit, HROOM hRoom)
{
    SUNIT** pptLink = ptUnit->pptRoomLink;
    if (ptUnit->hListedRoom == hRoom && pptLink != nullptr && *pptLink == ptUnit)
    {
        return pptLink;
    }
    return sUnitFindLink(DungeonGetRoomUnitListHead(hRoom), ptUnit, &SUNIT::ptRoomNext);
}

// Missiles are kept out of the rooms' solid lists.
bool sUnitIsSolid(const SUNIT* ptUnit)
{
    return ptUnit->eType != UNIT_MISSILE;
}

// Puts the unit at the head of the room's solid list.
void sUnitLinkSolid(HROOM hRoom, SUNIT* ptUnit)
{
    SUNIT** pptLink = &hRoom->ptSolidFirst;
    ptUnit->ptRoomSolidNext = *pptLink;
    *pptLink = ptUnit;
    ptUnit->pptRoomSolidLink = pptLink;
    if (ptUnit->ptRoomSolidNext != nullptr)
    {
        ptUnit->ptRoomSolidNext->pptRoomSolidLink = &ptUnit->ptRoomSolidNext;
    }
}

// Takes the unit out of the room's solid list, when it is on it.
void sUnitUnlinkSolid(HROOM hRoom, SUNIT* ptUnit)
{
    SUNIT** pptLink = ptUnit->pptRoomSolidLink;
    if (pptLink == nullptr || *pptLink != ptUnit)
    {
        pptLink = sUnitFindLink(&hRoom->ptSolidFirst, ptUnit, &SUNIT::ptRoomSolidNext);
    }
    if (pptLink != nullptr)
    {
        *pptLink = ptUnit->ptRoomSolidNext;
        if (ptUnit->ptRoomSolidNext != nullptr)
        {
            ptUnit->ptRoomSolidNext->pptRoomSolidLink = pptLink;
        }
    }
    ptUnit->ptRoomSolidNext = nullptr;
    ptUnit->pptRoomSolidLink = nullptr;
}

// Links the room's solid list anew in the order of its full list.
void sUnitRelinkSolid(HROOM hRoom)
{
    SUNIT** pptLink = &hRoom->ptSolidFirst;
    for (SUNIT* ptUnit = hRoom->ptUnitFirst; ptUnit != nullptr; ptUnit = ptUnit->ptRoomNext)
    {
        if (sUnitIsSolid(ptUnit))
        {
            *pptLink = ptUnit;
            ptUnit->pptRoomSolidLink = pptLink;
            pptLink = &ptUnit->ptRoomSolidNext;
        }
    }
    *pptLink = nullptr;
}

// Puts the unit into the link and keeps the back links of it and its successor.
void sUnitLinkAt(SUNIT** pptLink, SUNIT* ptUnit)
{
    ptUnit->ptRoomNext = *pptLink;
    *pptLink = ptUnit;
    ptUnit->pptRoomLink = pptLink;
    if (ptUnit->ptRoomNext != nullptr)
    {
        ptUnit->ptRoomNext->pptRoomLink = &ptUnit->ptRoomNext;
    }
}

} // namespace

BOOL UnitAddToRoom(HUNIT hUnit, HROOM hRoom)
{
    return UnitAddToRoomChecked(hUnit, hRoom, 1);
}

BOOL UnitAddToRoomChecked(HUNIT hUnit, HROOM hRoom, int32_t /*nIgnored*/)
{
    SUNIT* ptUnit = hUnit;
    PALU_ASSERT(ptUnit);
    PALU_ASSERT(hRoom);
    const int32_t nX = UnitGetPosX(ptUnit);
    const int32_t nY = UnitGetPosY(ptUnit);
    if (!DungeonTestCoordsContain(&hRoom->tCoords, nX, nY))
    {
        PaluAssertFail("DungeonTestRoomGame ( hRoom, nX, nY)", __FILE__, __LINE__);
    }
    SUNIT** pptUnitFirst = DungeonGetRoomUnitListHead(hRoom);
    PALU_ASSERT(pptUnitFirst);
    if (ptUnit->hListedRoom == hRoom && sUnitFindLink(pptUnitFirst, ptUnit, &SUNIT::ptRoomNext) != nullptr)
    {
        PaluAssertFail("Unit being added to a room it is already in", __FILE__, __LINE__);
    }
    sUnitLinkAt(pptUnitFirst, ptUnit);
    if (sUnitIsSolid(ptUnit))
    {
        sUnitLinkSolid(hRoom, ptUnit);
    }
    ptUnit->hListedRoom = hRoom;
    sUnitMarkChanged(ptUnit);
    if (sUnitIsPlayerUnit(ptUnit))
    {
        sUnitCountPlayerUnit(ptUnit, hRoom, true);
    }
    return 1;
}

void UnitRemoveFromRoom(HUNIT hUnit)
{
    SUNIT* ptUnit = hUnit;
    PALU_ASSERT(hUnit);
    const HROOM hRoom = UnitGetRoom(ptUnit);
    if (hRoom == nullptr)
    {
        if (ptUnit->ptRoomNext != nullptr)
        {
            PaluAssertFail("! ptUnit->ptRoomNext", __FILE__, __LINE__);
        }
        return;
    }
    SUNIT** pptLink = sUnitRoomLink(ptUnit, hRoom);
    if (pptLink != nullptr)
    {
        *pptLink = ptUnit->ptRoomNext;
        if (ptUnit->ptRoomNext != nullptr)
        {
            ptUnit->ptRoomNext->pptRoomLink = pptLink;
        }
        ptUnit->ptRoomNext = nullptr;
        ptUnit->hListedRoom = nullptr;
        ptUnit->pptRoomLink = nullptr;
        if (sUnitIsSolid(ptUnit))
        {
            sUnitUnlinkSolid(hRoom, ptUnit);
        }
        // Takes away exactly what entering the room added.
        sUnitCountPlayerUnit(ptUnit, hRoom, false);
    }
    UnitRemoveFromChangedList(ptUnit);
    ptUnit->dwFlags &= ~UNITFLAG_ONCHANGEDLIST;
    if (pptLink != nullptr)
    {
        UnitClearRoom(ptUnit);
    }
}

void UnitRemoveFromRoomAny(HUNIT hUnit)
{
    SUNIT* ptUnit = hUnit;
    PALU_ASSERT(ptUnit);
    if (!UnitIsStaticType(ptUnit->eType))
    {
        if (ptUnit->hPath != nullptr)
        {
            PathResetPosition(ptUnit->hPath);
        }
        return;
    }
    if (UnitGetRoom(ptUnit) != nullptr)
    {
        UnitRemoveFromRoom(ptUnit);
    }
    UnitClearRoom(ptUnit);
}

void UnitMarkChanged(HUNIT hUnit)
{
    PALU_ASSERT(hUnit);
    sUnitMarkChanged(hUnit);
}

void UnitRemoveFromChangedList(HUNIT hUnit)
{
    SUNIT* ptUnit = hUnit;
    PALU_ASSERT(hUnit);
    const HROOM hRoom = UnitGetRoom(ptUnit);
    if (hRoom == nullptr)
    {
        if (ptUnit->ptChangedNext != nullptr)
        {
            PaluAssertFail("! ptUnit->ptChangedNext", __FILE__, __LINE__);
        }
        return;
    }
    SUNIT** pptLink = sUnitFindLink(DungeonGetRoomChangedList(hRoom, 0), ptUnit, &SUNIT::ptChangedNext);
    if (pptLink != nullptr)
    {
        *pptLink = ptUnit->ptChangedNext;
        ptUnit->ptChangedNext = nullptr;
    }
}

void UnitClearChangedList(HROOM hRoom)
{
    if (hRoom == nullptr)
    {
        return;
    }
    SUNIT** pptUnitFirst = DungeonGetRoomChangedList(hRoom, 0);
    SUNIT* ptUnit = *pptUnitFirst;
    *pptUnitFirst = nullptr;
    while (ptUnit != nullptr)
    {
        SUNIT* ptNext = ptUnit->ptChangedNext;
        ptUnit->ptChangedNext = nullptr;
        ptUnit->dwFlags &= ~UNITFLAG_ONCHANGEDLIST;
        ptUnit = ptNext;
    }
}

void UnitSortRoomUnits(HROOM hRoom)
{
    if (hRoom == nullptr)
    {
        return;
    }
    SUNIT** pptUnitFirst = DungeonGetRoomUnitListHead(hRoom);
    bool bExchanged = true;
    while (bExchanged)
    {
        bExchanged = false;
        for (SUNIT** pptLink = pptUnitFirst; *pptLink != nullptr && (*pptLink)->ptRoomNext != nullptr;
             pptLink = &(*pptLink)->ptRoomNext)
        {
            SUNIT* ptFirst = *pptLink;
            SUNIT* ptSecond = ptFirst->ptRoomNext;
            if (UnitGetScreenY(ptSecond) < UnitGetScreenY(ptFirst))
            {
                *pptLink = ptSecond->ptRoomNext;
                sUnitLinkAt(pptLink, ptFirst);
                sUnitLinkAt(pptLink, ptSecond);
                bExchanged = true;
            }
        }
    }
    sUnitRelinkSolid(hRoom);
}

void UnitLeaveSolidList(HUNIT hUnit, HROOM hRoom)
{
    PALU_ASSERT(hUnit);
    PALU_ASSERT(hRoom);
    sUnitUnlinkSolid(hRoom, hUnit);
}

BOOL UnitIsInRoomList(HROOM hRoom, HUNIT hUnit)
{
    PALU_ASSERT(hUnit);
    if (hRoom == nullptr)
    {
        return 0;
    }
    return sUnitRoomLink(hUnit, hRoom) != nullptr ? 1 : 0;
}

void UnitUpdatePlayerUnitCount(HUNIT hUnit)
{
    if (hUnit == nullptr)
    {
        return;
    }
    const HROOM hRoom = UnitGetRoom(hUnit);
    if (hRoom == nullptr || !UnitIsInRoomList(hRoom, hUnit))
    {
        return;
    }
    sUnitCountPlayerUnit(hUnit, hRoom, sUnitIsPlayerUnit(hUnit));
}
