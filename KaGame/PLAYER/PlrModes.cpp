// Player modes: which mode a player may start.
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/PLAYER/PlayerServices.h"
#include "KaGame/UNIT/SUnit.h"

BOOL PlayerModeMayStart(SGAMEDATA*, HUNIT hPlayer, int32_t, BOOL, SSKILL*)
{
    if (hPlayer == nullptr || StatsGetState(hPlayer, UNIT_STATE_UNINTERRUPTABLE) != 0 ||
        hPlayer->nMode == PLAYER_MODE_DEATH || hPlayer->nMode == PLAYER_MODE_DEAD)
    {
        return 0;
    }
    // The skill in use does not hold a mode yet: skills are not run on the
    // server, so any other mode may start.
    return 1;
}
