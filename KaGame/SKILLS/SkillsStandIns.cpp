// The skill services that are not built yet (see SkillsServices.h).
#include "KaGame/SKILLS/SkillsServices.h"

#include "KaCommon/DATATBLS/RowIds.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/GAME/Event.h"
#include "KaGame/GAME/Game.h"

namespace
{

constexpr uint32_t sgcTimedList = STATLIST_TIMED;
constexpr int32_t sgcStateEndEvent = 12;

} // namespace

int32_t SkillsSrvDo(SGAMEDATA*, HUNIT, int32_t, int32_t, BOOL, BOOL, BOOL)
{
    // Stand-in: performing a skill comes with the skill driver; nothing is
    // done (0).
    return 0;
}

void SkillsApplyState(SSTATEREQUEST* ptRequest)
{
    // Stand-in: a timed stat list of the state with its one stat, owned by
    // the source, expiring after the frames; a list of the state already
    // there just takes the new expiry and value. The real code also tells
    // the clients and runs the state's skill callbacks.
    HUNIT hTarget = ptRequest->hTarget;
    if (hTarget == nullptr || hTarget->ptGame == nullptr)
    {
        return;
    }
    SGAMEDATA* ptGame = hTarget->ptGame;
    const int32_t nExpire = static_cast<int32_t>(ptGame->dwFrame) + ptRequest->nFrames;
    SSTATLIST* ptList = StatsGetListByState(hTarget, ptRequest->nState);
    if (ptList == nullptr)
    {
        HUNIT hSource = ptRequest->hSource;
        ptList = StatsAllocList(hTarget->hPool, sgcTimedList, nExpire,
                                hSource != nullptr ? UnitGetType(hSource) : 6,
                                hSource != nullptr ? UnitGetId(hSource) : 0xFFFFFFFF);
        if (ptList == nullptr)
        {
            return;
        }
        StatsSetListState(ptList, ptRequest->nState);
        StatsSetListSkill(ptList, ptRequest->nSkill);
        StatsSetListSkillLevel(ptList, ptRequest->nLevel);
        StatsSetListRemoveCallback(ptList, ptRequest->pfnRemove);
        StatsAttachList(hTarget, ptList, 1);
        StatsSetState(hTarget, ptRequest->nState, 1);
    }
    StatsSetListExpireFrame(ptList, nExpire);
    StatsSetListStat(ptList, ptRequest->nStat, ptRequest->nValue, 0);
    EventAddUnitEvent(ptGame, hTarget, sgcStateEndEvent, nExpire, 0, 0);
}

void SkillsRemoveStateCallback(HUNIT hUnit, int32_t nState, SSTATLIST*)
{
    // Stand-in: the state goes from the unit; the real code also runs the
    // state's end callbacks and tells the clients.
    if (hUnit != nullptr)
    {
        StatsSetState(hUnit, nState, 0);
    }
}

void SkillsRemoveFlaggedStates(SGAMEDATA*, HUNIT)
{
    // Stand-in: no state ends on a hit yet.
}

void SkillsReturnDamage(SGAMEDATA*, HUNIT, HUNIT, SDAMAGE*)
{
    // Stand-in: no damage is returned yet.
}

void SkillsRollPhysicalDamage(HUNIT, int32_t, int32_t, SDAMAGE*)
{
    // Stand-in: skills add no physical damage yet; the real roll draws from
    // the unit's seed.
}

void SkillsRollElementalDamage(HUNIT, int32_t, int32_t, SDAMAGE*)
{
    // Stand-in: skills add no elemental damage yet; the real roll draws from
    // the unit's seed.
}
