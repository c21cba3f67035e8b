// The server-unit operations of modes, movement and relations that are not
// built yet (see SUnit.h).
#include "KaCommon/UNITS/UnitCombat.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/UnitMode.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/UNIT/Party.h"
#include "KaGame/UNIT/SUnit.h"
#include "KaGame/UNIT/SUnitDmg.h"
#include "KaGame/UNIT/SUnitMsg.h"

namespace
{

constexpr uint32_t sgcUnitFlagDead = 0x10000;

} // namespace

BOOL SUnitWarpUnit(SGAMEDATA*, HUNIT, HROOM, int32_t, int32_t, BOOL, BOOL)
{
    // Stand-in: units are not warped yet (FALSE).
    return 0;
}

void SUnitUpdateRoomClients(SGAMEDATA*, HUNIT, HROOM)
{
    // Stand-in: no client is told of a room change yet.
}

uint32_t SUnitGetPortalPartner(SGAMEDATA*, HUNIT)
{
    // Stand-in: portals have no partner yet.
    return UNITMSG_NO_ID;
}

BOOL SUnitAreHostile(SGAMEDATA*, HUNIT hUnit, HUNIT hOther)
{
    // Stand-in: a player and a monster are hostile, no other pair is. The
    // real code follows owners and relations.
    if (hUnit == nullptr || hOther == nullptr)
    {
        return 0;
    }
    const UNITTYPE eFirst = UnitGetType(hUnit);
    const UNITTYPE eSecond = UnitGetType(hOther);
    return (eFirst == UNIT_PLAYER && eSecond == UNIT_MONSTER) ||
           (eFirst == UNIT_MONSTER && eSecond == UNIT_PLAYER);
}

uint16_t SUnitGetPartyId(HUNIT hUnit)
{
    // Stand-in: asks the party code, as the unit relations will answer it.
    if (hUnit == nullptr || hUnit->ptGame == nullptr || UnitGetType(hUnit) != UNIT_PLAYER)
    {
        return PARTY_NONE;
    }
    return PartyGetPartyId(hUnit->ptGame, hUnit);
}

BOOL SUnitIsDead(HUNIT hUnit)
{
    // Stand-in: reads the flag and the mode as the unit modes will answer it.
    if (hUnit == nullptr || (hUnit->dwFlags & sgcUnitFlagDead) != 0)
    {
        return 1;
    }
    switch (UnitGetType(hUnit))
    {
    case UNIT_PLAYER:
        return UnitGetMode(hUnit) == PLAYER_MODE_DEATH || UnitGetMode(hUnit) == PLAYER_MODE_DEAD;
    case UNIT_MONSTER:
        return UnitGetMode(hUnit) == MONSTER_MODE_DEATH || UnitGetMode(hUnit) == MONSTER_MODE_DEAD;
    default:
        return 1;
    }
}

HUNIT SUnitGetOwner(SGAMEDATA* ptGame, HUNIT hUnit)
{
    // Stand-in: the unit's owner fields, looked up by type and id, as the
    // unit relations will answer it.
    if (hUnit == nullptr || (hUnit->dwFlags2 & UNITFLAG2_HASOWNER) == 0 || ptGame == nullptr)
    {
        return nullptr;
    }
    return SUnitFindUnit(ptGame, hUnit->eOwnerType, hUnit->dwOwnerId);
}

void SUnitSetMode(SGAMEDATA* ptGame, HUNIT hUnit, int32_t nMode)
{
    // Stand-in: queued hits end and the mode changes; the unit modes will
    // also schedule the mode's events.
    SUnitDmgFreeQueuedHits(ptGame, hUnit);
    UnitSetMode(hUnit, nMode);
}

void sSUnitStateEndCb(HUNIT hUnit, int32_t nState, SSTATLIST*)
{
    // Stand-in: the freeze's state goes; the unit modes will also put the
    // unit back in its neutral mode and let a monster think again.
    if (hUnit != nullptr)
    {
        StatsSetState(hUnit, nState, 0);
    }
}
