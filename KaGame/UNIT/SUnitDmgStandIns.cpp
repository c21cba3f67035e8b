// The damage operations that are not built yet (see SUnitDmg.h).
#include "KaGame/UNIT/SUnitDmg.h"

#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/UNIT/SUnit.h"

void SUnitDmgFreeQueuedHits(SGAMEDATA*, HUNIT)
{
    // Stand-in: no hits are queued yet. The real code frees every queued hit
    // whose attacker is the unit.
}

void SUnitDmgApplyDamage(SGAMEDATA* ptGame, HUNIT hAttacker, HUNIT hTarget, SDAMAGE* ptDamage)
{
    // Stand-in: plays only the killing blow. A target that may not be
    // interrupted keeps it for later, as the real code does; any other dies
    // through SUnitDmgKillUnit with the attacker as killer.
    if (hTarget == nullptr || ptDamage == nullptr || (ptDamage->wResultFlags & HITFLAG_KILL) == 0)
    {
        return;
    }
    if (StatsGetState(hTarget, UNIT_STATE_UNINTERRUPTABLE))
    {
        StatsSetState(hTarget, UNIT_STATE_DEATH_PENDING, 1);
        return;
    }
    SUnitDmgKillUnit(ptGame, hTarget, hAttacker, 1);
}

void SUnitDmgKillUnit(SGAMEDATA* ptGame, HUNIT hVictim, HUNIT hKiller, BOOL)
{
    // Stand-in: a live player or monster enters its death mode with the
    // killer (or nobody) as the mode's unit. The real code also awards the
    // kill, tells the arena and the quests and plays the monster's death.
    if (hVictim == nullptr || SUnitIsDead(hVictim))
    {
        return;
    }
    SUnitSetMode(ptGame, hVictim,
                 UnitGetType(hVictim) == UNIT_PLAYER ? PLAYER_MODE_DEATH : MONSTER_MODE_DEATH);
    UnitSetTargetUnit(hVictim, hKiller);
}
