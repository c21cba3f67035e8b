// The AI services that are not built yet (see AiServices.h).
#include "KaGame/Ai/AiServices.h"

#include "KaCommon/UNITS/Units.h"
#include "KaGame/UNIT/SUnit.h"

namespace
{

constexpr uint32_t sgcNoOwner = 0xFFFFFFFF;

bool sHasOwnerLink(HUNIT hUnit)
{
    return hUnit != nullptr && UnitGetType(hUnit) == UNIT_MONSTER &&
           (hUnit->dwFlags2 & UNITFLAG2_HASOWNER) != 0;
}

} // namespace

int32_t AIGetSpawnClass(HUNIT)
{
    // Stand-in: monsters have no AI record yet, so none summons (0).
    return 0;
}

SPRESETPATH** AIGetNpcScriptSlot(HUNIT)
{
    // Stand-in: monsters have no AI record to hold a script (NULL).
    return nullptr;
}

HUNIT AIGetOwner(SGAMEDATA* ptGame, HUNIT hMonster)
{
    // Stand-in: the owner link lives in the unit's owner fields until the AI
    // record keeps it; resolved by type and id, so a freed owner is null.
    if (!sHasOwnerLink(hMonster) || ptGame == nullptr)
    {
        return nullptr;
    }
    return SUnitFindUnit(ptGame, hMonster->eOwnerType, hMonster->dwOwnerId);
}

void AIGetOwnerId(HUNIT hMonster, uint32_t* pdwOwnerId, int32_t* peOwnerType)
{
    // Stand-in: reads the owner fields (see AIGetOwner); id -1 and type 6
    // without a link.
    const bool bLinked = sHasOwnerLink(hMonster);
    *pdwOwnerId = bLinked ? hMonster->dwOwnerId : sgcNoOwner;
    *peOwnerType = bLinked ? hMonster->eOwnerType : NUM_UNITTYPE;
}

void AISetOwner(SGAMEDATA*, HUNIT hUnit, uint32_t dwOwnerId, int32_t eOwnerType, BOOL, BOOL)
{
    // Stand-in: records the link in the unit's owner fields (see AIGetOwner);
    // the real code keeps it with the two flags in the AI record.
    if (hUnit == nullptr)
    {
        return;
    }
    if (dwOwnerId == sgcNoOwner)
    {
        UnitSetOwner(hUnit, nullptr);
        return;
    }
    UnitSetOwnerTypeAndId(hUnit, eOwnerType, dwOwnerId);
}
