#pragma once
// Unit event handlers: reactions that skills, timed states and items hang on
// a unit, run when the event of their kind is fired at it. The newest handler
// runs first.
#include <cstdint>

#include "KaHeaders/KaTypes.h"

struct SGAMEDATA;
struct SDAMAGE;

// Flags of a handler.
constexpr uint16_t UNITEVENTFLAG_RUNNING = 0x1; // its callback is running now
constexpr uint16_t UNITEVENTFLAG_REMOVED = 0x2; // removed while it was running

// Owner kind of a handler that is freed after it has run once.
constexpr uint32_t UNITEVENT_OWNER_ONESHOT = 0;

using PFNUNITEVENT = int32_t (*)(SGAMEDATA* ptGame, int32_t nKind, HUNIT hUnit, HUNIT hOther,
                                 SDAMAGE* ptDamage, uint32_t dwValueA, uint32_t dwValueB);

// One handler, from the game's pool, on its unit's doubly linked list.
struct SUNITEVENT
{
    uint8_t bKind;
    uint8_t bSpare;
    uint16_t wFlags;
    uint32_t dwOwnerKind; // 0 one-shot; otherwise the class of the registering owner
    uint32_t dwOwnerId;
    uint32_t dwValueA;
    uint32_t dwValueB;
    PFNUNITEVENT pfnCallback;
    SUNITEVENT* ptPrev;
    SUNITEVENT* ptNext;
};

// A new handler at the head of the unit's list; null for a null unit.
SUNITEVENT* SUnitEventAddHandler(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nKind, uint32_t dwValueA,
                                 uint32_t dwValueB, PFNUNITEVENT pfnCallback, uint32_t dwOwnerKind,
                                 uint32_t dwOwnerId);
// Removes every handler of the owner, whatever its kind; a running handler is
// only marked and goes when its callback returns.
void SUnitEventRemoveHandler(SGAMEDATA* ptGame, HUNIT hUnit, uint32_t dwOwnerKind, uint32_t dwOwnerId);
// The first handler of the owner with the value A, or null (also for a null
// unit). The game argument is not read.
SUNITEVENT* SUnitEventFindHandler(SGAMEDATA* ptGame, HUNIT hUnit, uint32_t dwOwnerKind, uint32_t dwOwnerId,
                                  uint32_t dwValueA);
// Runs every handler of the kind, newest first; answers the result of the
// last callback that ran, 0 when none ran or the unit is null.
int32_t SUnitEventFire(SGAMEDATA* ptGame, int32_t nKind, HUNIT hUnit, HUNIT hOther, SDAMAGE* ptDamage);
// Frees every handler of the unit; a null unit is ignored.
void SUnitEventFreeAll(SGAMEDATA* ptGame, HUNIT hUnit);
