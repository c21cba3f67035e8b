// The quest services that are not built yet (see QuestsServices.h).
#include "KaGame/QUESTS/QuestsServices.h"

#include "KaGame/GAME/Game.h"

void QUESTSInitGame(SGAMEDATA* ptGame)
{
    // Stand-in: a game has no quest records yet.
    ptGame->ptQuestHead = nullptr;
}

void QUESTSFreeGame(SGAMEDATA* ptGame)
{
    // Stand-in: a game has no quest records yet.
    ptGame->ptQuestHead = nullptr;
}

void QUESTSRunTimers(SGAMEDATA*)
{
    // Stand-in: a game has no quest timers yet.
}

void QUESTSDisablePickSet()
{
    // Stand-in: the quests keep no switch yet, so there is nothing to disable.
}

void QUESTSFreeUnitLinks(SGAMEDATA*, SQUESTUNITLINK*)
{
    // Stand-in: no unit carries quest links yet. The real code frees every
    // node; the caller clears the unit's link.
}

void QUESTSPresetObjectPlaced(SGAMEDATA*, HUNIT, SPRESETPATH*)
{
    // Stand-in: no quest takes preset scripts yet.
}

void A2Q3OnActCreated(SGAMEDATA*, int32_t)
{
    // Stand-in: acts have no quest hooks yet.
}

void QUESTSMonsterKilled(SGAMEDATA*, HUNIT, HUNIT)
{
    // Stand-in: no quest listens to kills yet.
}

BOOL QUESTSIsLevelEntryBlocked(SGAMEDATA*, HUNIT, int32_t, int32_t)
{
    // Stand-in: no quest runs yet, so no level is closed (FALSE).
    return 0;
}

void QUESTSUnitDeactivated(SGAMEDATA*, HUNIT)
{
    // Stand-in: no quest follows a unique monster yet.
}

BOOL A4Q2IsSpawnBlocked(SGAMEDATA*)
{
    // Stand-in: no quest blocks spawning yet (FALSE).
    return 0;
}

void QUESTSSendNpcQuestList(SGAMEDATA*, HUNIT, int32_t)
{
    // Stand-in: there are no quest records to list yet, so nothing is sent.
}

void A1Q4StartQuest(SGAMEDATA*, HUNIT)
{
    // Stand-in: there are no quest records to start yet.
}

void QUESTSAttachUnitToQuest(SGAMEDATA*, HUNIT, int32_t)
{
    // Stand-in: no quest records exist yet, so no unit is linked. The real
    // code adds the unit to the quest's unit links, which the unit's release
    // frees (QUESTSFreeUnitLinks).
}
