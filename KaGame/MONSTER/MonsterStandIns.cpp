// The monster services that are not built yet (see MonsterServices.h).
#include "KaGame/MONSTER/MonsterServices.h"

#include <algorithm>

#include "KaCommon/DATATBLS/Levels.h"
#include "KaCommon/DATATBLS/MonStats.h"
#include "KaCommon/DATATBLS/MonStats2.h"
#include "KaCommon/DATATBLS/SuperUniques.h"
#include "KaCommon/Monsters/MonsterData.h"
#include "KaCommon/Stats/Stats.h"
#include "KaCommon/UNITS/Units.h"
#include "KaGame/GAME/Game.h"
#include "KaGame/GAME/SCmd.h"
#include "KaGame/UNIT/SUnit.h"
#include "KaGame/UNIT/SUnitDmg.h"

void MonsterAIInteractRemove(SGAMEDATA*, HUNIT, SMONSTERINTERACT**)
{
    // Stand-in: no interaction lists are kept yet.
}

BOOL MonsterAIInteractIsDone(HUNIT, HUNIT)
{
    // Stand-in: no interaction lists are kept yet, so no player is done with
    // an NPC (FALSE, as for a monster without a list).
    return 0;
}

int32_t MonsterAIInteractCount(SMONSTERINTERACT** pptList)
{
    // Stand-in: a list whose head cell holds a node counts as one partner.
    // The real code counts the live partners of the list.
    return pptList != nullptr && *pptList != nullptr ? 1 : 0;
}

void MonsterAIUpdateHireling(SGAMEDATA*, HUNIT, HUNIT hHireling, int32_t nLevel)
{
    // Stand-in: the hireling's level stat takes the new level; the real code
    // also recomputes its life, defence, damage and skills from its row.
    if (hHireling != nullptr)
    {
        StatsSetUnitStat(hHireling, 12, nLevel, 0);
    }
}

void MonsterAISyncHirelingStats(SGAMEDATA*, HUNIT, BOOL)
{
    // Stand-in: the owner's client is not told of its hireling's stats yet.
}

SMONSTERINTERACT** MonsterAIInteractAllocList(SGAMEDATA* ptGame)
{
    // Stand-in: the empty head cell from the game's pool, as the real list
    // starts; it must go back through MonsterAIInteractFreeList.
    auto* pptHead =
        static_cast<SMONSTERINTERACT**>(SrvAllocGameMemory(ptGame, sizeof(SMONSTERINTERACT*), __LINE__));
    PALU_ASSERT(pptHead != nullptr);
    *pptHead = nullptr;
    return pptHead;
}

void MonsterAIInteractFreeList(SGAMEDATA* ptGame, SMONSTERINTERACT** pptHead)
{
    // Stand-in: the head cell goes back to the pool; no nodes are kept yet.
    // The real code frees every node first.
    if (pptHead != nullptr)
    {
        SrvFreeGameMemory(ptGame, pptHead, __LINE__);
    }
}

void MonsterAIClearCommand(HUNIT hMonster)
{
    // Stand-in: the pending command and its argument are cleared in the
    // monster data, as the real code does.
    SMONSTERDATA* ptData =
        hMonster != nullptr && hMonster->eType == UNIT_MONSTER ? hMonster->uTypeData.ptMonsterData : nullptr;
    if (ptData != nullptr)
    {
        ptData->nAiCommand = 0;
        ptData->nAiCommandArg = 0;
    }
}
