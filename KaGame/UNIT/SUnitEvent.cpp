// Unit event handlers: adding, finding, removing, firing and freeing.
#include "KaGame/UNIT/SUnitEvent.h"

#include "KaCommon/UNITS/Units.h"
#include "Platform/Palu/Palu.h"

namespace
{

void sUnlink(HUNIT hUnit, SUNITEVENT* ptEvent)
{
    if (ptEvent->ptPrev != nullptr)
    {
        ptEvent->ptPrev->ptNext = ptEvent->ptNext;
    }
    else
    {
        hUnit->ptUnitEvents = ptEvent->ptNext;
    }
    if (ptEvent->ptNext != nullptr)
    {
        ptEvent->ptNext->ptPrev = ptEvent->ptPrev;
    }
}

// Handlers come from the unit's pool, which is its game's.
void sUnlinkAndFree(HUNIT hUnit, SUNITEVENT* ptEvent)
{
    sUnlink(hUnit, ptEvent);
    PaluFreePoolMemory(hUnit->hPool, ptEvent, __FILE__, __LINE__);
}

} // namespace

SUNITEVENT* SUnitEventAddHandler(SGAMEDATA*, HUNIT hUnit, int32_t nKind, uint32_t dwValueA, uint32_t dwValueB,
                                 PFNUNITEVENT pfnCallback, uint32_t dwOwnerKind, uint32_t dwOwnerId)
{
    if (hUnit == nullptr)
    {
        return nullptr;
    }
    auto* ptEvent =
        static_cast<SUNITEVENT*>(PaluAllocPoolMemory(hUnit->hPool, sizeof(SUNITEVENT), __FILE__, __LINE__));
    PALU_ASSERT(ptEvent);
    *ptEvent = SUNITEVENT{};
    ptEvent->bKind = static_cast<uint8_t>(nKind);
    ptEvent->dwOwnerKind = dwOwnerKind;
    ptEvent->dwOwnerId = dwOwnerId;
    ptEvent->dwValueA = dwValueA;
    ptEvent->dwValueB = dwValueB;
    ptEvent->pfnCallback = pfnCallback;
    ptEvent->ptNext = hUnit->ptUnitEvents;
    if (ptEvent->ptNext != nullptr)
    {
        ptEvent->ptNext->ptPrev = ptEvent;
    }
    hUnit->ptUnitEvents = ptEvent;
    return ptEvent;
}

void SUnitEventRemoveHandler(SGAMEDATA*, HUNIT hUnit, uint32_t dwOwnerKind, uint32_t dwOwnerId)
{
    if (hUnit == nullptr)
    {
        return;
    }
    SUNITEVENT* ptNext = nullptr;
    for (SUNITEVENT* ptEvent = hUnit->ptUnitEvents; ptEvent != nullptr; ptEvent = ptNext)
    {
        ptNext = ptEvent->ptNext;
        if (ptEvent->dwOwnerKind != dwOwnerKind || ptEvent->dwOwnerId != dwOwnerId)
        {
            continue;
        }
        if ((ptEvent->wFlags & UNITEVENTFLAG_RUNNING) != 0)
        {
            ptEvent->wFlags |= UNITEVENTFLAG_REMOVED;
        }
        else
        {
            sUnlinkAndFree(hUnit, ptEvent);
        }
    }
}

SUNITEVENT* SUnitEventFindHandler(SGAMEDATA*, HUNIT hUnit, uint32_t dwOwnerKind, uint32_t dwOwnerId,
                                  uint32_t dwValueA)
{
    if (hUnit == nullptr)
    {
        return nullptr;
    }
    for (SUNITEVENT* ptEvent = hUnit->ptUnitEvents; ptEvent != nullptr; ptEvent = ptEvent->ptNext)
    {
        if (ptEvent->dwOwnerKind == dwOwnerKind && ptEvent->dwOwnerId == dwOwnerId &&
            ptEvent->dwValueA == dwValueA)
        {
            return ptEvent;
        }
    }
    return nullptr;
}

int32_t SUnitEventFire(SGAMEDATA* ptGame, int32_t nKind, HUNIT hUnit, HUNIT hOther, SDAMAGE* ptDamage)
{
    if (hUnit == nullptr)
    {
        return 0;
    }
    int32_t nResult = 0;
    SUNITEVENT* ptEvent = hUnit->ptUnitEvents;
    while (ptEvent != nullptr)
    {
        // A handler already running (this is a firing from inside its own
        // call) is passed over: the outer walk finishes and frees it.
        if (ptEvent->bKind != nKind || (ptEvent->wFlags & UNITEVENTFLAG_RUNNING) != 0)
        {
            ptEvent = ptEvent->ptNext;
            continue;
        }
        ptEvent->wFlags |= UNITEVENTFLAG_RUNNING;
        nResult = ptEvent->pfnCallback(ptGame, nKind, hUnit, hOther, ptDamage, ptEvent->dwValueA,
                                       ptEvent->dwValueB);
        ptEvent->wFlags &= ~UNITEVENTFLAG_RUNNING;
        // The next one is taken only now: the callback may have added or
        // removed other handlers.
        SUNITEVENT* ptNext = ptEvent->ptNext;
        if ((ptEvent->wFlags & UNITEVENTFLAG_REMOVED) != 0 || ptEvent->dwOwnerKind == UNITEVENT_OWNER_ONESHOT)
        {
            sUnlinkAndFree(hUnit, ptEvent);
        }
        ptEvent = ptNext;
    }
    return nResult;
}

void SUnitEventFreeAll(SGAMEDATA*, HUNIT hUnit)
{
    if (hUnit == nullptr)
    {
        return;
    }
    // A handler that is running (this may be called from inside its callback)
    // stays linked, marked removed, so the firing walk can finish with it and
    // free it; every other handler is freed now.
    SUNITEVENT* ptNext = nullptr;
    for (SUNITEVENT* ptEvent = hUnit->ptUnitEvents; ptEvent != nullptr; ptEvent = ptNext)
    {
        ptNext = ptEvent->ptNext;
        if ((ptEvent->wFlags & UNITEVENTFLAG_RUNNING) != 0)
        {
            ptEvent->wFlags |= UNITEVENTFLAG_REMOVED;
        }
        else
        {
            sUnlinkAndFree(hUnit, ptEvent);
        }
    }
}
