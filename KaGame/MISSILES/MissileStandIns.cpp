// The missile services that are not built yet (see MissileServices.h).
#include "KaGame/MISSILES/MissileServices.h"

#include "KaCommon/Stats/Stats.h"
#include "KaGame/UNIT/SUnit.h"
#include "KaGame/UNIT/SUnitDmg.h"

void MissModeDoFrame(SGAMEDATA*, HUNIT, int32_t)
{
    // Stand-in: missiles have no behaviour yet, so an event does nothing.
}

void MissileInitUnit(SGAMEDATA*, HUNIT, uint32_t)
{
    // Stand-in: missiles have no data of their own yet.
}

void MissileFreeUnit(SGAMEDATA*, HUNIT)
{
    // Stand-in: missiles have no data of their own yet. The real code frees
    // the missile data and cancels the unit's events.
}

void MissileFreeAll(SGAMEDATA* ptGame)
{
    // Stand-in: frees every missile with SUnitFreeUnit, as the real code
    // must.
    SUnitFreeAllOfType(ptGame, UNIT_MISSILE);
}

void MissileSendToClient(SCLIENT*, SGAMEDATA*, HUNIT, int32_t)
{
    // Stand-in: nothing is sent yet.
}

void MissModeApplyDamage(SGAMEDATA* ptGame, HUNIT hMissile, HUNIT hTarget, SDAMAGE* ptDamage)
{
    // Stand-in: the record hits on behalf of the missile's owner (or the
    // missile itself without one), resolved with resistances, and the target
    // reacts. The real code first rolls the hit chance and the blocks, and
    // runs the missile's hit table.
    HUNIT hOwner = SUnitGetOwner(ptGame, hMissile);
    HUNIT hAttacker = hOwner != nullptr ? hOwner : hMissile;
    ptDamage->wResultFlags |= HITFLAG_HIT;
    SUnitDmgResolveHit(ptGame, hAttacker, hTarget, 1, ptDamage);
    SUnitDmgApplyDamage(ptGame, hAttacker, hTarget, ptDamage);
}

void MissModeClearStateCallback(HUNIT hUnit, int32_t nState, SSTATLIST*)
{
    // Stand-in: the state ends on the unit, as the real callback must.
    StatsSetState(hUnit, nState, 0);
}
