// The AI services that are not built yet (see AiServices.h).
#include "KaGame/Ai/AiServices.h"
#include "KaGame/PLAYER/PlayerServices.h"

#include <cstddef>

#include "KaCommon/UNITS/Units.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/UNIT/SUnit.h"
#include "Platform/Palu/Palu.h"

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

int32_t AIGetState(SAICONTROL*)
{
    // Stand-in: there is no AI record yet, so every monster is in state 0.
    return 0;
}

void AISetState(SGAMEDATA*, HUNIT, SAICONTROL*, int32_t)
{
    // Stand-in: there is no AI record to change. The real code refuses states
    // of 18 and above.
}

SAICOMMAND* AIGetCommand(SGAMEDATA*, HUNIT, int32_t, BOOL)
{
    // Stand-in: there is no command ring yet (NULL). The real code hands out a
    // new empty command of the kind when the monster has none.
    return nullptr;
}

int32_t AIGetParam(HUNIT, int32_t)
{
    // Stand-in: there are no AI parameters yet (0).
    return 0;
}

void AISetParam(HUNIT, int32_t, int32_t)
{
    // Stand-in: there are no AI parameters to set yet.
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

void AIDetachOwnerLinks(HUNIT hMonster, uint32_t* pdwOwnerId, int32_t* peOwnerType, BOOL* pbFlagA,
                        BOOL* pbFlagB, SAIMINION** pptMinions)
{
    // Stand-in: hands out the owner fields (see AIGetOwner) and clears them;
    // the flags are 0 and there is no minion list. The real code hands out a
    // link only for a monster owner and keeps the flags in the AI record.
    const bool bLinked = sHasOwnerLink(hMonster);
    *pdwOwnerId = bLinked ? hMonster->dwOwnerId : sgcNoOwner;
    *peOwnerType = bLinked ? hMonster->eOwnerType : NUM_UNITTYPE;
    *pbFlagA = 0;
    *pbFlagB = 0;
    *pptMinions = nullptr;
    if (bLinked)
    {
        UnitSetOwner(hMonster, nullptr);
    }
}

void AIAttachOwnerLinks(SGAMEDATA*, HUNIT hMonster, uint32_t dwOwnerId, int32_t eOwnerType, BOOL, BOOL,
                        SAIMINION*)
{
    // Stand-in: records the link in the unit's owner fields (see AIGetOwner).
    // The real code also installs the flags and the minion list, freeing the
    // list it held.
    if (hMonster != nullptr && dwOwnerId != sgcNoOwner)
    {
        UnitSetOwnerTypeAndId(hMonster, eOwnerType, dwOwnerId);
    }
}

void AIFreeMinionList(SGAMEDATA*, SAIMINION*)
{
    // Stand-in: no minion list is ever handed out yet, so there is nothing to
    // free. The real code frees every node to the game pool.
}

namespace
{

// What the control record holds until the AI builds it: owner id, owner type,
// forced-target id and state.
constexpr size_t sgcControlWords = 4;

} // namespace

SAICONTROL* AIAllocControl(SGAMEDATA* ptGame)
{
    // Stand-in: a zero-filled block from the game's pool with the owner and
    // forced-target ids at -1, as the real record starts; it must go back
    // through AIFreeControl.
    auto* pdwWords =
        static_cast<uint32_t*>(SrvAllocGameMemory(ptGame, sgcControlWords * sizeof(uint32_t), __LINE__));
    PALU_ASSERT(pdwWords != nullptr);
    pdwWords[0] = sgcNoOwner;
    pdwWords[1] = 0;
    pdwWords[2] = sgcNoOwner;
    pdwWords[3] = 0;
    return reinterpret_cast<SAICONTROL*>(pdwWords);
}

void AIFreeControl(SGAMEDATA* ptGame, HUNIT, SAICONTROL* ptAi)
{
    // Stand-in: the block goes back to the game's pool. The real code also
    // frees the script reference, the minion list and the pending commands.
    if (ptAi != nullptr)
    {
        SrvFreeGameMemory(ptGame, ptAi, __LINE__);
    }
}

void AIThink(SGAMEDATA*, HUNIT, int32_t, int32_t)
{
    // Stand-in: the monster does not think yet and schedules nothing. The
    // real think schedules its own next run.
}

void AIClearCommands(SGAMEDATA*, HUNIT)
{
    // Stand-in: no commands are queued yet.
}

void AIPushCommand(SGAMEDATA*, HUNIT, const SAICOMMAND*)
{
    // Stand-in: the command is not kept. The real code copies it and makes it
    // current.
}

BOOL AIDoSkill(SGAMEDATA*, HUNIT, int32_t, int32_t, HUNIT, int32_t, int32_t)
{
    // Stand-in: no skill is used (FALSE). The real code idles the monster 10
    // frames on failure.
    return 0;
}

void AIRemoveFromOwner(SGAMEDATA*, HUNIT)
{
    // Stand-in: no minion lists are kept yet.
}

void AIAddMinion(SGAMEDATA*, HUNIT, HUNIT)
{
    // Stand-in: no minion lists are kept yet.
}

void AIForEachMinion(HUNIT, void*, int32_t*, PFNAIMINIONCALLBACK)
{
    // Stand-in: there are no minions to visit.
}

void AIPassLeadership(SGAMEDATA*, HUNIT)
{
    // Stand-in: no groups are kept yet. The real code makes the first live
    // minion the owner of the others, or resets the links.
}

void AIMakeFlee(SGAMEDATA*, HUNIT hFrom, HUNIT hMonster, int32_t nSkill, int32_t nLength1, int32_t nLength2)
{
    // Stand-in: the monster does not flee yet; the request is only logged.
    if (hFrom != nullptr && hMonster != nullptr)
    {
        PaluWriteLog("flee: monster %u from unit %u, skill %d, %d/%d frames", UnitGetId(hMonster),
                     UnitGetId(hFrom), nSkill, nLength1, nLength2);
    }
}

void AISetFleeWhenHurt(HUNIT, BOOL)
{
    // Stand-in: there is no AI record to mark yet.
}

void AISetForcedTarget(HUNIT, HUNIT)
{
    // Stand-in: there is no AI record to hold a forced target yet.
}

void AIShowOverheadNumber(SGAMEDATA*, HUNIT, HUNIT, int32_t, int32_t)
{
    // Stand-in: nothing is shown yet.
}
